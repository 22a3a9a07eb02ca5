// SQL/MP catalog browsing (308 to 316) on a test node's simulated catalogs:
// the browse loop over catalogs and rows, every code's fields where its
// layout puts them, the file-label fields of 311 and 313, and the errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "collect/req_sqlmp.h"
#include "collect/tests/req_test_util.h"
#include "platform/base/bigendian.h"
#include "platform/sql/sql.h"
#include "platform/time/time.h"
#include "testing/node_fixture.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"

using namespace reqtest;

namespace {

using HANDLER = int16_t (*)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*);

// Three catalogs listed in the system catalog, one of them on $WORK
// without a VERSIONS table, and one whose name is no subvolume name.
const char* kCatalogs =
    "SYSTEM-CATALOG $SYSTEM.SQL\n"
    "SYSTEM-VERSION 350\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATA|SQL/MP|350|2024-01-01 00:00:00|U\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATB|SQL/MP|340||S\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$WORK.OTHER|SQL/MP|330\n"
    "ROW $SYSTEM.SQL CATALOGS $DATA.X';DROP|SQL/MP|1\n"
    "TABLE $DATA.CATA VERSIONS\n"
    "ROW $DATA.CATB VERSIONS SQL/MP|340\n"
    // Tables: two of CATA under $DATA.APP, one elsewhere; one of CATB; one of
    // the catalog on $WORK.
    "ROW $DATA.CATA TABLES \\TEST1.$DATA.APP.ORDERS|TA|0|3|100|1|2024-01-01 00:00:00|2024-02-01 12:30:00|"
    "OOOO|G|1|SIMILAR\n"
    "ROW $DATA.CATA TABLES \\TEST1.$DATA.APP.ITEMS|TA|0|7|255|255\n"
    "ROW $DATA.CATA TABLES \\TEST1.$DATA.OTHER.T9|VI\n"
    "ROW $DATA.CATB TABLES \\TEST1.$DATA.APP.PARTS|TA|0|2\n"
    "ROW $WORK.OTHER TABLES \\TEST1.$DATA.APP.WORKT|TA\n"
    "TABLE $DATA.CATB BASETABS\n"
    "ROW $DATA.CATA BASETABS \\TEST1.$DATA.APP.ORDERS|Y|N|\\TEST1.$DATA.APP.ORDERS|2024-01-01 00:00:00|123456|"
    "80|Y|N\n"
    "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.ORDERS|K|4096|16|32|900|0|N|Y|Y|N|Y|N|Y|Y||-1|777|80|Y|YES|1|16|32|"
    "-5|2\n"
    "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.ZEROMAX|K|4096|0|0|0\n"
    "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.NOFILE|K\n"
    "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ORDERS|N|\\TEST1.$WORK.APP.ORDERS|\\TEST1.$DATA.CATA|M\n"
    "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ITEMS|Y|\\TEST1.$DATA.APP.ITEMS|\\TEST1.$DATA.CATA|\n"
    "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ORDERS|Y|\\TEST1.$DATA.APP.ORDERS|\\TEST1.$DATA.CATA|A\n"
    "ROW $DATA.CATA INDEXES \\TEST1.$DATA.APP.ORDERS|\\TEST1.$DATA.APP.ORDERS|0|2|2024-01-01 00:00:00|65|Y|Y|N|"
    "0|40|\\TEST1.$DATA.APP.ORDERX|OOOO|G|1\n"
    "ROW $DATA.CATA PROGRAMS \\TEST1.$DATA.APP.PROG|100|1|2024-01-01 00:00:00|NUNU|2024-03-01 00:00:00|Y|Y|N|Y|"
    "G|1|1|N|Y|ALL|UNCONDITIONAL|N|Y\n"
    "ROW $DATA.CATA USAGES \\TEST1.$DATA.APP.ORDERX|IN|IX|\\TEST1.$DATA.APP.ORDERS|TA|\\TEST1.$DATA.CATA|"
    "\\TEST1.$DATA.CATA\n"
    "ROW $DATA.CATA USAGES \\TEST1.$DATA.APP.ORDERS|TA|PU|\\TEST1.$DATA.APP.PROG|PG|\\TEST1.$DATA.CATA|"
    "\\TEST1.$DATA.CATA\n";

// The attribute lister of 311 and 313: $DATA.APP.ORDERS (and its index
// file) is a file with extents 16 + 32 x 899 pages, 3 allocated, 2 index
// levels and 81920 bytes; ZEROMAX has no extents at all; any other name
// is not there.
int16_t lister(const char* name, int16_t length, const int16_t*, int16_t, char* result, int16_t, int16_t* rl,
               int16_t*) {
  // The name comes with a length and is not taken to end in a null byte, so the string is built
  // from exactly that many characters.
  std::string n(name, static_cast<size_t>(length));
  auto* r = reinterpret_cast<uint8_t*>(result);
  // The 22 bytes are cleared first, so positions that a branch does not set read as zero. ZEROMAX
  // relies on this for its extents and index levels.
  std::memset(result, 0, 22);
  // The match is on part of the name, so ORDERS and ORDERX, the index's file, both get these
  // values. The numbers go in big-endian: four-byte end of file at offset 10, two-byte values
  // before it.
  if (n.find("ORDER") != std::string::npos) {
    be_put_i16(r, 0, 16);
    be_put_i16(r, 2, 32);
    be_put_i16(r, 4, 900);
    be_put_i16(r, 6, 3);
    be_put_i16(r, 8, 2);
    be_put_i32(r, 10, 81920);
  } else if (n.find("ZEROMAX") != std::string::npos) {
    // Only the end of file is set. With all three extent values zero the maximum size comes to 0,
    // which makes the handler work out a percentage that has nothing to divide by.
    be_put_i32(r, 10, 4096);
  } else {
    // A non-zero return leaves the result length untouched. The NOFILE case of 311 depends on it:
    // the catalog's row is still listed, with its label fields blank.
    return 11;
  }
  if (rl) *rl = 22;
  return 0;
}

// Gives the text expected in an OWNER field. Group and user are packed into one 16-bit number,
// group in the high byte: 100,1 becomes 100 x 256 + 1 = 25601. The trailing blanks of the 12-byte
// buffer are cut because the values compared with it carry no padding.
std::string user_text(int group, int user) {
  char f[12];
  std::memset(f, ' ', sizeof f);
  UT_FORMAT_USERID(static_cast<uint16_t>((group << 8) | user), f, 12);
  std::string s(f, 12);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Fixture that gives each test its own node and catalog file, and drives handlers through the
// shared g_new, g_context and g_cleanup. Those globals, the lister and the context hook outlive a
// test, so TearDown has to put them back.
class Sqlmp : public ::testing::Test {
 protected:
  // User 100,1 is the owner given in the rows of ORDERS and PROG, and $WORK is the volume of the
  // catalog that has no VERSIONS table.
  TestNode node{"VOLUME $WORK\nUSER OPS.GUEST 100,1 nobody\n"};
  // The lister that was installed before the test. TearDown restores it, and the sample-catalog
  // test switches back to it early to read real files.
  UT_FILEINFO_LISTER saved = nullptr;

  void SetUp() override {
    node.write_file("sql/catalog.data", kCatalogs);
    // The reload must follow the write, so that the queries work on this test's text and not on
    // catalogs read earlier.
    SQL_CATALOG_RELOAD();
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    saved = UT_FILEINFO_SET_LISTER(lister);
    g_new = true;
  }
  // The context is released first, while its buffer and the hook are still in place. The reload
  // comes last, so the catalogs of this node are not carried into the next test.
  void TearDown() override {
    release();
    UT_FILEINFO_SET_LISTER(saved);
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    SQL_CATALOG_RELOAD();
  }
  // Runs the clean-up at most once per context: the pointer is cleared afterwards, so a test may
  // call this itself and list() or TearDown may call it again without a second clean-up.
  void release() {
    if (g_cleanup && !g_context.empty()) g_cleanup(g_context.data());
    g_cleanup = nullptr;
  }
  // Views the shared context buffer as this module's structure. release() does not clear or shrink
  // the buffer, so tests can look at the pointers after a clean-up and at the last statement after
  // a finished list.
  CONTEXT_SQLMP* context() { return reinterpret_cast<CONTEXT_SQLMP*>(g_context.data()); }

  // What one request produced over all its calls. The result stays 0 if no final block came, which
  // the tests' check for 3 then reports.
  struct RUN {
    std::vector<std::string> blocks;  // the blocks of result 5
    std::string last;                 // the final block
    int16_t result = 0;
    int reruns = 0;  // results 9
  };
  // One request through to its final block, as the general server runs it.
  RUN list(HANDLER h, int code, const std::string& params) {
    // A context left by an earlier list() is cleaned up before g_new asks for a fresh one;
    // otherwise its result lists would be lost. Nothing is released at the end, so the caller can
    // still examine the context.
    release();
    g_new = true;
    RUN r;
    // The request length is 201 plus the parameters: 201 for the codes without any, 295 for the 94
    // bytes of patterns().
    std::string in = request(code, 201 + static_cast<int>(params.size()), params);
    // The bound keeps a handler that never finishes from hanging the test. The same request text
    // is sent on each turn, and progress is held in the context alone.
    for (int i = 0; i < 200; ++i) {
      std::string out;
      int16_t rc = run_general(h, in, out);
      // Result 9 means call again, with no block to keep. It is counted because the first test
      // wants proof that such turns happen.
      if (rc == 9) {
        ++r.reruns;
        continue;
      }
      if (rc == 5) {
        r.blocks.push_back(out);
        continue;
      }
      // Whatever is neither 9 nor 5 ends the request. Errors arrive here too, so the last block
      // has to be looked at as well as the result.
      r.result = rc;
      r.last = out;
      break;
    }
    return r;
  }
};

// Builds the parameters of 309 to 313 and 315: two blank-padded fields of 47 bytes, catalog
// pattern at 0 and object pattern at 47. Neither may be longer than 47, or it would run out of its
// field.
std::string patterns(const std::string& catalog, const std::string& object) {
  std::string p(94, ' ');
  p.replace(0, catalog.size(), catalog);
  p.replace(47, object.size(), object);
  return p;
}
// Builds the parameters of 316, which has a one-byte selector at 47 between the two patterns. That
// moves the object pattern to 48 and makes the whole 95 bytes.
std::string usages(const std::string& catalog, char selector, const std::string& object) {
  std::string p(95, ' ');
  p.replace(0, catalog.size(), catalog);
  p[47] = selector;
  p.replace(48, object.size(), object);
  return p;
}

TEST_F(Sqlmp, TablesOfTheMatchingCatalogsCatalogAfterCatalogThenTheEmptyFinalBlock) {
  // CATA and CATB match the catalog pattern. CATA has three tables, of which T9 lies outside
  // $DATA.APP, and CATB has one, so three blocks are due.
  RUN r = list(KAVO_LIST_SQLMP_TABLES_CMD, 309, patterns("$DATA.CAT*", "$DATA.APP.*"));
  ASSERT_EQ(r.result, 3) << error_text(r.last);
  ASSERT_EQ(r.blocks.size(), 3u);
  // ORDERS comes before ITEMS because that is the order of the rows in the data file; the tables
  // are not sorted by name.
  const char* expect[][2] = {{"$DATA.CATA", "$DATA.APP.ORDERS"}, {"$DATA.CATA", "$DATA.APP.ITEMS"},
                             {"$DATA.CATB", "$DATA.APP.PARTS"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string& b = r.blocks[i];
    // The length is asserted before the block is indexed, since the checks below read at fixed
    // offsets.
    ASSERT_EQ(b.size(), size_t(L309::LENGTH));
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(b.back(), '<');
    EXPECT_EQ(field(b, L309::CATALOG), expect[i][0]);
    EXPECT_EQ(field(b, L309::TABLE_NAME), expect[i][1]);
  }
  const std::string& o = r.blocks[0];
  EXPECT_EQ(field(o, L309::TABLE_TYPE), "TA");
  EXPECT_EQ(field(o, L309::TABLE_CODE), "00000");
  EXPECT_EQ(field(o, L309::COLUMN_COUNT), "00003");
  EXPECT_EQ(field(o, L309::OWNER), user_text(100, 1));
  // The highest group and user fill all 16 bits (65535), so a number treated as signed on the way
  // would show here.
  EXPECT_EQ(field(r.blocks[1], L309::OWNER), user_text(255, 255));
  EXPECT_EQ(field(o, L309::CREATE_TIME), local_time("2024-01-01 00:00"));
  EXPECT_EQ(field(o, L309::REDEF_TIME), local_time("2024-02-01 12:30"));
  EXPECT_EQ(field(o, L309::SECURITY_VECTOR), "OOOO");
  EXPECT_EQ(field(o, L309::SECURITY_MODE), "G");
  EXPECT_EQ(field(o, L309::OBJECT_VERSION), "00001");
  EXPECT_EQ(field(o, L309::SIMILARITY_CHECK), "SIMILAR");
  // Nulls leave their fields blank.
  EXPECT_EQ(field(r.blocks[1], L309::CREATE_TIME), "");
  EXPECT_EQ(field(r.blocks[2], L309::OWNER), "");
  // The final block carries nothing; $DATA.OTHER.T9 was passed over row by
  // row, and the catalog on $WORK never read.
  EXPECT_EQ(r.last.size(), size_t(L309::LENGTH));
  EXPECT_EQ(r.last[HS_ERROR_INDICATOR], '0');
  // The 200 bytes of header and the closing character are left out of the comparison; everything
  // between them must be blank.
  EXPECT_EQ(r.last.substr(200, L309::LENGTH - 201), std::string(L309::LENGTH - 201, ' '));
  EXPECT_GE(r.reruns, 1);
  // The context released its lists at the end.
  release();
  // The clean-up must null the pointers as well as free the lists, because the context bytes stay
  // in use after it.
  EXPECT_EQ(context()->catalogs, nullptr);
  EXPECT_EQ(context()->result, nullptr);

  // One exact name: only that table, read with the name as a literal.
  r = list(KAVO_LIST_SQLMP_TABLES_CMD, 309, patterns("$DATA.*", "$DATA.APP.PARTS"));
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(field(r.blocks[0], L309::CATALOG), "$DATA.CATB");
  // The request named the table without a node; the statement holds it with the node's name in
  // front. The text is taken by its length, not up to a null byte.
  EXPECT_NE(std::string(context()->statement, size_t(context()->statement_length)).find("= '\\TEST1.$DATA.APP.PARTS'"),
            std::string::npos);
  // A catalog pattern that matches no catalog: the empty final block at once.
  r = list(KAVO_LIST_SQLMP_TABLES_CMD, 309, patterns("$NONE.*", "*"));
  EXPECT_EQ(r.result, 3);
  EXPECT_TRUE(r.blocks.empty());
  EXPECT_EQ(r.last[HS_ERROR_INDICATOR], '0');
}

TEST_F(Sqlmp, EveryCodePutsItsFixtureRowsFieldsWhereItsLayoutSays) {
  // One reply to check: the request to send, how many blocks must come back, and the fields
  // expected in one of them. Fields not listed are not compared.
  struct CASE {
    const char* what;
    HANDLER h;
    int code;
    std::string params;
    size_t block;  // which block of the reply
    size_t blocks;
    std::vector<std::pair<const WIRE_FIELD*, std::string>> fields;
  };
  // CATA alone, so the block counts below are the numbers of its rows under $DATA.APP. For 311
  // these are ORDERS, ZEROMAX and NOFILE, in that order.
  const std::string all = patterns("$DATA.CATA", "$DATA.APP.*");
  // An N in a row becomes a blank field and a Y stays. Partitions come sorted: the file has ORDERS
  // M, ITEMS, ORDERS A, and the reply has ITEMS, ORDERS A, ORDERS M. For usages, selector 0
  // ignores the object pattern, so $DATA.NONE.* still yields both rows; 1 compares it with the
  // used object and 2 with the using one.
  const std::vector<CASE> cases = {
      {"base table", KAVO_LIST_SQLMP_BASETABS_CMD, 310, all, 0, 1,
       {{&L310::CATALOG, "$DATA.CATA"},
        {&L310::TABLE_NAME, "$DATA.APP.ORDERS"},
        {&L310::CONSTRAINTS, "Y"},
        {&L310::ALL_INDEXES_HERE, ""},
        {&L310::FILE_NAME, "$DATA.APP.ORDERS"},
        {&L310::STATISTICS_TIME, local_time("2024-01-01 00:00")},
        {&L310::ROW_COUNT, "0000000000000123456"},
        {&L310::ROW_SIZE, "0000000080"},
        {&L310::VALID_DEF, "Y"},
        {&L310::VALID_DATA, ""}}},
      {"file with its label", KAVO_LIST_SQLMP_FILES_CMD, 311, all, 0, 3,
       {{&L311::FILE_NAME, "$DATA.APP.ORDERS"},
        {&L311::FILE_TYPE, "K"},
        {&L311::BLOCK_SIZE, "04096"},
        {&L311::PRIMARY_EXTENT, "00016"},
        {&L311::SECONDARY_EXTENT, "00032"},
        {&L311::MAX_EXTENTS, "00900"},
        {&L311::LOCK_LENGTH, "00000"},
        {&L311::FLAGS, " YY Y YY"},  // the eight flags as one run
        {&L311::NO_PURGE_UNTIL, ""},
        {&L311::CATALOG_EOF, ""},  // -1: non-negative only
        {&L311::NONEMPTY_BLOCKS, "0000000000000000777"},
        {&L311::RECORD_SIZE, "00080"},
        {&L311::AUDIT_COMPRESS, "Y"},
        {&L311::PARTITION_ARRAY, "YES"},
        {&L311::DCOMPRESS_TYPE, "1"},
        {&L311::PRIMARY_EXTENT_32, "0000000016"},
        {&L311::SECONDARY_EXTENT_32, "0000000032"},
        {&L311::EOF_64, ""},
        {&L311::FILE_FORMAT, "2"},
        {&L311::EXTENTS_NOW, "0000000003"},
        {&L311::EOF_NOW, "0000000000000081920"},
        // (16 + 32 x 899) x 2048 bytes, 81920 of them used.
        {&L311::MAX_SIZE_NOW, "0000000000058949632"},
        {&L311::PERCENT_FULL_NOW, "000"},
        {&L311::INDEX_LEVELS_NOW, "00002"}}},
      {"file with a maximum size of 0", KAVO_LIST_SQLMP_FILES_CMD, 311, all, 1, 3,
       {{&L311::FILE_NAME, "$DATA.APP.ZEROMAX"},
        {&L311::EOF_NOW, "0000000000000004096"},
        {&L311::MAX_SIZE_NOW, "0000000000000000000"},
        {&L311::PERCENT_FULL_NOW, "000"},
        {&L311::INDEX_LEVELS_NOW, ""}}},
      {"file the node has not got", KAVO_LIST_SQLMP_FILES_CMD, 311, all, 2, 3,
       {{&L311::FILE_NAME, "$DATA.APP.NOFILE"},
        {&L311::EXTENTS_NOW, ""},
        {&L311::EOF_NOW, ""},
        {&L311::PERCENT_FULL_NOW, ""},
        {&L311::MAX_SIZE_NOW, ""}}},
      {"partitions by file and first key", KAVO_LIST_SQLMP_PARTNS_CMD, 312, all, 1, 3,
       {{&L312::FILE_NAME, "$DATA.APP.ORDERS"},
        {&L312::PRIMARY_PARTITION, "Y"},
        {&L312::PARTITION_NAME, "$DATA.APP.ORDERS"},
        {&L312::PARTITION_CATALOG, "$DATA.CATA"},
        {&L312::FIRST_KEY, "A"}}},
      {"the second partition", KAVO_LIST_SQLMP_PARTNS_CMD, 312, all, 2, 3,
       {{&L312::PARTITION_NAME, "$WORK.APP.ORDERS"}, {&L312::PRIMARY_PARTITION, ""}, {&L312::FIRST_KEY, "M"}}},
      {"index", KAVO_LIST_SQLMP_INDEXES_CMD, 313, all, 0, 1,
       {{&L313::TABLE_NAME, "$DATA.APP.ORDERS"},
        {&L313::INDEX_NAME, "$DATA.APP.ORDERS"},
        {&L313::TABLE_CODE, "00000"},
        {&L313::COLUMN_COUNT, "00002"},
        {&L313::CREATE_TIME, local_time("2024-01-01 00:00")},
        {&L313::KEY_TAG, "00065"},
        {&L313::UNIQUE_VALUE, "Y"},
        {&L313::VALID_DEF, "Y"},
        {&L313::VALID_DATA, ""},
        {&L313::INDEX_LEVELS, ""},  // 0: positive only
        {&L313::ROW_SIZE, "00040"},
        {&L313::FILE_NAME, "$DATA.APP.ORDERX"},
        {&L313::SECURITY_VECTOR, "OOOO"},
        {&L313::SECURITY_MODE, "G"},
        {&L313::OBJECT_VERSION, "00001"},
        {&L313::INDEX_LEVELS_NOW, "00002"}}},
      {"program", KAVO_LIST_SQLMP_PROGRAMS_CMD, 315, all, 0, 1,
       {{&L315::PROGRAM_NAME, "$DATA.APP.PROG"},
        {&L315::OWNER, user_text(100, 1)},
        {&L315::CREATE_TIME, local_time("2024-01-01 00:00")},
        {&L315::SECURITY_VECTOR, "NUNU"},
        {&L315::RECOMPILE_TIME, local_time("2024-03-01 00:00")},
        {&L315::AUTO_COMPILE, "Y"},
        {&L315::VALID, "Y"},
        {&L315::PROGID, ""},
        {&L315::CLEAR_ON_PURGE, "Y"},
        {&L315::SECURITY_MODE, "G"},
        {&L315::FORMAT_VERSION, "00001"},
        {&L315::CATALOG_VERSION, "00001"},
        {&L315::FORCE, ""},
        {&L315::SIMILARITY_INFO, "Y"},
        {&L315::RECOMPILE_MODE, "ALL"},
        {&L315::CHECK_MODE, "UNCONDITIONAL"},
        {&L315::REGISTER_ONLY, ""},
        {&L315::OSS_FILE, "Y"}}},
      {"usages, all", KAVO_LIST_SQLMP_USAGES_CMD, 316, usages("$DATA.CATA", '0', "$DATA.NONE.*"), 0, 2,
       {{&L316::USED_NAME, "$DATA.APP.ORDERX"},
        {&L316::USED_TYPE, "IN"},
        {&L316::RELATIONSHIP, "IX"},
        {&L316::USING_NAME, "$DATA.APP.ORDERS"},
        {&L316::USING_TYPE, "TA"},
        {&L316::USED_CATALOG, "$DATA.CATA"},
        {&L316::USING_CATALOG, "$DATA.CATA"}}},
      {"usages by the used object", KAVO_LIST_SQLMP_USAGES_CMD, 316, usages("$DATA.CATA", '1', "$DATA.APP.ORDERS"), 0,
       1, {{&L316::USED_NAME, "$DATA.APP.ORDERS"}, {&L316::USING_NAME, "$DATA.APP.PROG"}}},
      {"usages by the using object", KAVO_LIST_SQLMP_USAGES_CMD, 316, usages("$DATA.CATA", '2', "$DATA.APP.ORDERS"),
       0, 1, {{&L316::USED_NAME, "$DATA.APP.ORDERX"}, {&L316::USING_NAME, "$DATA.APP.ORDERS"}}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    RUN r = list(c.h, c.code, c.params);
    ASSERT_EQ(r.result, 3) << error_text(r.last);
    // The count must be asserted before the block is picked by its index. A failure here also ends
    // the test, so the later cases do not run.
    ASSERT_EQ(r.blocks.size(), c.blocks);
    const std::string& b = r.blocks[c.block];
    for (const auto& [f, value] : c.fields) {
      // The flags are recognised by the address of their layout entry and read raw, so that the
      // position of each one counts. The row's N Y Y N Y N Y Y gives a blank, YY, a blank, Y, a
      // blank, YY; only blanks at the end are cut.
      if (f == &L311::FLAGS) {
        std::string run = b.substr(size_t(f->at()), 8);
        while (!run.empty() && run.back() == ' ') run.pop_back();
        EXPECT_EQ(run, value) << f->name;
      } else {
        EXPECT_EQ(field(b, *f), value) << f->name;
      }
    }
  }
}

TEST_F(Sqlmp, CatalogsWithTheirVersionsErrorAndTheNodesVersion) {
  RUN r = list(KAVO_LIST_SQLMP_CATALOG_CMD, 308, "");
  ASSERT_EQ(r.result, 3) << error_text(r.last);
  ASSERT_EQ(r.blocks.size(), 4u);
  // The errors are gathered by catalog name, so these checks do not depend on the order of the
  // blocks.
  std::map<std::string, std::string> error;
  for (const std::string& b : r.blocks) error[field(b, L308::CATALOG)] = field(b, L308::VERSIONS_ERROR);
  EXPECT_EQ(error["$DATA.CATA"], "");  // a VERSIONS table without rows can be read
  EXPECT_EQ(error["$DATA.CATB"], "");
  // A catalog that cannot be read does not end the list: its error goes into its own block and the
  // request still finishes with 3.
  EXPECT_EQ(error["$WORK.OTHER"], "Error SQL/MP (-4060) Table or view could not be found");
  // A name that is no subvolume name is listed, never opened.
  EXPECT_EQ(error["$DATA.X';DROP"], "Error SQL/MP (-3025) Invalid file name");
  const std::string& a = r.blocks[0];
  EXPECT_EQ(field(a, L308::SUBSYSTEM), "SQL/MP");
  EXPECT_EQ(field(a, L308::VERSION), "0350");
  EXPECT_EQ(field(a, L308::UPGRADE_TIME), local_time("2024-01-01 00:00"));
  EXPECT_EQ(field(a, L308::CATALOG_CLASS), "U");
  // CATB has an empty column where the upgrade time belongs, and an empty column is a null.
  EXPECT_EQ(field(r.blocks[1], L308::UPGRADE_TIME), "");

  r = list(KAVO_SQLMP_INFO_CMD, 314, "");
  // 314 has a single answer, which comes in the final block itself, so no block with result 5
  // precedes it.
  EXPECT_TRUE(r.blocks.empty());
  EXPECT_EQ(r.result, 3);
  EXPECT_EQ(r.last.size(), size_t(L314::LENGTH));
  EXPECT_EQ(field(r.last, L314::VERSION), "00350");
  // The same context found again: the request ends at once.
  std::string again;
  // This goes around list(), which would release the context and ask for a new one. The second
  // call therefore meets the finished context and answers with a blank version.
  EXPECT_EQ(3, run_general(KAVO_SQLMP_INFO_CMD, request(314, 201), again));
  EXPECT_EQ(field(again, L314::VERSION), "");
}

TEST_F(Sqlmp, ErrorsOfPatternsSelectorsAndTheDataFile) {
  // A bad selector of 316.
  RUN r = list(KAVO_LIST_SQLMP_USAGES_CMD, 316, usages("$DATA.*", '7', "*"));
  EXPECT_TRUE(r.blocks.empty());
  // A refused request also ends with 3, as a good one does. Only the error indicator in the
  // header, 2 instead of 0, tells them apart.
  EXPECT_EQ(r.result, 3);
  EXPECT_EQ(r.last[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(r.last), "An invalid selection was made");
  // Patterns that cannot be resolved: the file-system error.
  for (const std::string& p : {patterns("$DATA.CAT*.X.Y", "*"), patterns("$DATA.*", "$DATA.A.B.C.D")}) {
    r = list(KAVO_LIST_SQLMP_TABLES_CMD, 309, p);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(r.last[HS_ERROR_INDICATOR], '2') << p;
    // The text must not be an SQL/MP error: the pattern has to fail while it is being resolved,
    // before a query is made from it.
    EXPECT_EQ(error_text(r.last).find("Error SQL/MP"), std::string::npos) << error_text(r.last);
  }
  // An exact name holding a quote never becomes statement text.
  r = list(KAVO_LIST_SQLMP_TABLES_CMD, 309, patterns("$DATA.*", "$DATA.APP.O'X"));
  EXPECT_TRUE(r.blocks.empty());
  EXPECT_EQ(error_text(r.last).find("Error SQL/MP"), std::string::npos) << error_text(r.last);
  // A data file the stand-in refuses: the SQL/MP error of the first query.
  node.write_file("sql/catalog.data", std::string(kCatalogs) + "ROW $DATA.CATA NOSUCH x\n");
  // One row for a table that is not known spoils the whole file, not just its own catalog. That is
  // why 308 and 314, which never ask for NOSUCH, fail below as well.
  SQL_CATALOG_RELOAD();
  struct ASK {
    HANDLER h;
    int code;
    std::string params;
  };
  for (const ASK& a : {ASK{KAVO_LIST_SQLMP_TABLES_CMD, 309, patterns("$DATA.*", "*")},
                       ASK{KAVO_LIST_SQLMP_CATALOG_CMD, 308, ""}, ASK{KAVO_SQLMP_INFO_CMD, 314, ""}}) {
    SCOPED_TRACE(a.code);
    r = list(a.h, a.code, a.params);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(r.last[HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(error_text(r.last), "Error SQL/MP (-1002)");
  }
}

TEST_F(Sqlmp, TheResultListsGoWithTheContextAlsoInTheMiddleOfAList) {
  std::string in = request(309, 295, patterns("$DATA.*", "$*.*.*"));
  std::string out;
  int16_t rc = 9;
  // Steps past the results 9 and stops at the first block, which leaves the list open with its
  // catalogs and tables still held.
  for (int i = 0; i < 20 && rc == 9; ++i) rc = run_general(KAVO_LIST_SQLMP_TABLES_CMD, in, out);
  ASSERT_EQ(rc, 5);
  ASSERT_NE(context()->catalogs, nullptr);
  ASSERT_NE(context()->result, nullptr);
  ASSERT_NE(g_cleanup, nullptr);
  // The idle release runs the clean-up as the final block does.
  g_cleanup(g_context.data());
  EXPECT_EQ(context()->catalogs, nullptr);
  EXPECT_EQ(context()->result, nullptr);
  EXPECT_EQ(context()->current_row, nullptr);
  // The clean-up was run by hand above, so the pointer is cleared to keep release() in TearDown
  // from running it again.
  g_cleanup = nullptr;
}

TEST_F(Sqlmp, TheDefaultNodesSampleCatalogsAreReadWhole) {
  std::ifstream in(std::string(KAVO_DEFAULT_NODE) + "/sql/catalog.data");
  std::stringstream text;
  text << in.rdbuf();
  std::string data = text.str();
  // A file that could not be opened gives an empty text, and without this check the test would go
  // on with no catalogs at all.
  ASSERT_FALSE(data.empty());
  // Its node's name is this node's.
  for (size_t at = data.find("\\KAVO1."); at != std::string::npos; at = data.find("\\KAVO1.", at))
    data.replace(at, 7, "\\TEST1.");
  // Replaces the file that SetUp wrote. Both node names are seven characters long, so the renaming
  // changed no lengths in the text.
  node.write_file("sql/catalog.data", data);
  SQL_CATALOG_RELOAD();
  RUN r = list(KAVO_LIST_SQLMP_CATALOG_CMD, 308, "");
  ASSERT_EQ(r.result, 3) << error_text(r.last);
  ASSERT_EQ(r.blocks.size(), 3u);
  EXPECT_EQ(field(r.blocks[1], L308::VERSIONS_ERROR), "");
  // Searching backwards from position 0 only tests how the text starts, so the wording after the
  // error number is left open.
  EXPECT_EQ(field(r.blocks[2], L308::VERSIONS_ERROR).rfind("Error SQL/MP (-4060)", 0), 0u);
  const std::pair<HANDLER, int> codes[] = {
      {KAVO_LIST_SQLMP_TABLES_CMD, 309}, {KAVO_LIST_SQLMP_FILES_CMD, 311}, {KAVO_LIST_SQLMP_PROGRAMS_CMD, 315}};
  for (const auto& [h, code] : codes) {
    r = list(h, code, patterns("$DATA.SALESCAT", "$DATA.SALES.*"));
    EXPECT_EQ(r.result, 3) << error_text(r.last);
    EXPECT_FALSE(r.blocks.empty()) << code;
  }
  // The catalog's files are files of the node's $DATA volume: each has its
  // size on disk as its end of file, a percentage of the maximum its
  // extents give, and the catalog's size of it is that size.
  namespace fs = std::filesystem;
  // ORDERS's second partition is in $SYSTEM, the same way.
  for (const char* vol : {"DATA", "SYSTEM"})
    fs::copy(fs::path(KAVO_DEFAULT_NODE) / "vol" / vol / "SALES", fs::path(node.root()) / "vol" / vol / "SALES",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  // The fixture's lister knows only made-up files. The one saved in SetUp is put back so that the
  // sizes come from the files just copied.
  UT_FILEINFO_SET_LISTER(saved);
  // The volume is a wildcard because one partition lies on $SYSTEM; with $DATA alone its file
  // would be left out.
  r = list(KAVO_LIST_SQLMP_FILES_CMD, 311, patterns("$DATA.SALESCAT", "$*.SALES.*"));
  ASSERT_EQ(r.result, 3) << error_text(r.last);
  ASSERT_EQ(r.blocks.size(), 4u);
  for (const std::string& b : r.blocks) {
    const std::string name = field(b, L311::FILE_NAME);
    SCOPED_TRACE(name);
    const size_t dollar = name.find('$');
    ASSERT_NE(dollar, std::string::npos);
    // Turns the file's name into its place under the node's root: $DATA.SALES.ORDERS gives volume
    // DATA, the text between the dollar sign and the first dot after it, and file ORDERS, the text
    // after the last dot.
    const std::string vol = name.substr(dollar + 1, name.find('.', dollar) - dollar - 1);
    const fs::path file = fs::path(node.root()) / "vol" / vol / "SALES" / name.substr(name.rfind('.') + 1);
    ASSERT_TRUE(fs::exists(file));
    // Blank fields are ruled out first, because std::stoll throws on an empty string.
    ASSERT_NE(field(b, L311::EOF_NOW), "");
    ASSERT_NE(field(b, L311::MAX_SIZE_NOW), "");
    const int64_t eof = std::stoll(field(b, L311::EOF_NOW)), max = std::stoll(field(b, L311::MAX_SIZE_NOW));
    EXPECT_EQ(eof, static_cast<int64_t>(fs::file_size(file)));
    EXPECT_EQ(std::stoll(field(b, L311::CATALOG_EOF)), eof);
    // The first extent has the primary size and the remaining ones the secondary size, in pages of
    // 2048 bytes. With the figures of the made-up ORDERS: (16 + 32 x 899) x 2048 = 58949632.
    EXPECT_EQ(max, (std::stoll(field(b, L311::PRIMARY_EXTENT)) +
                    std::stoll(field(b, L311::SECONDARY_EXTENT)) * (std::stoll(field(b, L311::MAX_EXTENTS)) - 1)) *
                       2048);
    // The percentage is cut, not rounded: 81920 of 58949632 bytes would give 0. The sample files
    // must fill at least one percent, so that the next check can tell a real figure from a field
    // left at zero.
    EXPECT_EQ(std::stoll(field(b, L311::PERCENT_FULL_NOW)), eof * 100 / max);
    EXPECT_GT(eof * 100 / max, 0) << "a file that holds its records";
    EXPECT_EQ(field(b, L311::FILE_TYPE), "K");
  }
}

}  // namespace
