// SQL/MP catalog browsing (308 to 316) on the real server family
// (kavo-server) in a test node whose catalogs the test writes, asked with
// kavo-request on loopback, its re-send option taking the blocks that do
// not fit one reply.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "collect/tests/req_block_table.h"
#include "collect/tests/req_test_util.h"
#include "collect/tests/req_tool_blocks.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

namespace {

namespace fs = std::filesystem;
using namespace reqtool;
using reqtest::local_time;

// Four catalogs on $DATA (one whose TABLES table has no rows) and one on
// $WORK without a VERSIONS table; every catalog table has a row.
const char* kCatalogs =
    "SYSTEM-CATALOG $SYSTEM.SQL\n"
    "SYSTEM-VERSION 350\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATA|SQL/MP|350|2024-01-01 00:00:00|U\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATB|SQL/MP|340\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$DATA.CATC|SQL/MP|340\n"
    "ROW $SYSTEM.SQL CATALOGS \\TEST1.$WORK.OTHER|SQL/MP|330\n"
    "TABLE $DATA.CATA VERSIONS\n"
    "TABLE $DATA.CATB VERSIONS\n"
    "TABLE $DATA.CATC VERSIONS\n"
    "TABLE $DATA.CATC TABLES\n"
    "ROW $DATA.CATA TABLES \\TEST1.$DATA.APP.ORDERS|TA|0|3|100|1|2024-01-01 00:00:00|2024-02-01 12:30:00|OOOO|G|1\n"
    "ROW $DATA.CATA TABLES \\TEST1.$DATA.OTHER.T9|TA\n"
    "ROW $DATA.CATA TABLES \\TEST1.$DATA.APP.ITEMS|VI|0|7|255|255\n"
    "ROW $DATA.CATB TABLES \\TEST1.$DATA.APP.PARTS|TA|0|2|100|2\n"
    "ROW $WORK.OTHER TABLES \\TEST1.$DATA.APP.WORKT|TA\n"
    "ROW $DATA.CATA BASETABS \\TEST1.$DATA.APP.ORDERS|Y|N|\\TEST1.$DATA.APP.ORDERS|2024-01-01 00:00:00|123456|80|Y|N\n"
    "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.ORDERS|K|4096|16|32|900|0|N|Y|Y|N|Y|N|Y|Y||5000|7|80|N||1|16|32|5000|1\n"
    "ROW $DATA.CATA FILES \\TEST1.$DATA.APP.GONE|K|4096|16|32|900\n"
    "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ORDERS|N|\\TEST1.$WORK.APP.ORDERS|\\TEST1.$DATA.CATA|M\n"
    "ROW $DATA.CATA PARTNS \\TEST1.$DATA.APP.ORDERS|Y|\\TEST1.$DATA.APP.ORDERS|\\TEST1.$DATA.CATA|A\n"
    "ROW $DATA.CATA INDEXES \\TEST1.$DATA.APP.ORDERS|\\TEST1.$DATA.APP.ORDERX|0|2|2024-01-01 00:00:00|65|Y|Y|N|"
    "1|40|\\TEST1.$DATA.APP.ORDERX|OOOO|G|1\n"
    "ROW $DATA.CATA PROGRAMS \\TEST1.$DATA.APP.PROG|100|1|2024-01-01 00:00:00|NUNU|2024-03-01 00:00:00|Y|Y|N|Y|"
    "G|1|1|N|Y|ALL|UNCONDITIONAL|N|Y\n"
    "ROW $DATA.CATA USAGES \\TEST1.$DATA.APP.ORDERX|IN|IX|\\TEST1.$DATA.APP.ORDERS|TA|\\TEST1.$DATA.CATA|"
    "\\TEST1.$DATA.CATA\n"
    "ROW $DATA.CATA USAGES \\TEST1.$DATA.APP.ORDERS|TA|PU|\\TEST1.$DATA.APP.PROG|PG|\\TEST1.$DATA.CATA|"
    "\\TEST1.$DATA.CATA\n";

// Twelve partitions of one file in CATB, written in reverse: more blocks
// of 312 than one reply holds.
std::string catalogs() {
  std::string text = kCatalogs;
  for (int i = 11; i >= 0; --i)
    text += "ROW $DATA.CATB PARTNS \\TEST1.$DATA.BIG.F|N|\\TEST1.$DATA.BIG.P" + std::to_string(i) +
            "|\\TEST1.$DATA.CATB|K" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
  return text;
}

std::string patterns(const std::string& catalog, const std::string& object) {
  return padded(catalog, 47) + padded(object, 47);
}

std::string field(const BLOCK& b, const WIRE_FIELD& f) { return reqtest::field(b.bytes, f); }

class SqlmpServer : public ::testing::Test {
 protected:
  TestProcNode node{"VOLUME $WORK\n"};
  uint16_t port = 0;
  TEST_KAVO_SERVER server;
  std::string log, home;

  void SetUp() override {
    node.write_file("sql/catalog.data", catalogs());
    // A real file of the node for the file-label fields of 311.
    node.write_file("vol/DATA/APP/ORDERS", std::string(5000, 'r'));
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    // The node clock four times as fast: the catalogs are simulated, no
    // figure is a rate, and a connection task's pause after a client (5 s
    // of the node clock, three tasks a listener) passes sooner.
    server.clock_scale = 4;
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home,
                           {"--conf", "interval 5"}),
              "");
    // The first request waits until process control has a general server.
    for (int i = 0; i < 60 && ask(314, "").empty(); ++i) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "--- kavo-server log\n" << slurp(log) << "--- home\n" << slurp(home);
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << slurp(log);
    }
  }

  std::vector<BLOCK> ask(int code, const std::string& params) {
    std::string pfile = node.root() + "/params.txt";
    std::ofstream(pfile, std::ios::binary) << params;
    std::string cmd = std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code " +
                      std::to_string(code) + " --file '" + pfile + "' --wait 15000 --continue 50 2>&1";
    // The listener is open only while a connection task waits: a quick
    // series of connections may find it closed for a moment.
    std::string out;
    for (int i = 0; i < 40; ++i) {
      out = TEST_COMMAND_OUTPUT(cmd);
      if (out.find("cannot connect") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return blocks_of(out);
  }
};

// Every block of a reply: the code's length, N, flags and the end mark.
void expect_blocks(const std::vector<BLOCK>& blocks, const REQ_BLOCK_CASE& c) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const BLOCK& b = blocks[i];
    const std::string length = std::to_string(c.block);
    EXPECT_EQ(b.f.at("msg_length"), std::string(6 - length.size(), '0') + length);
    EXPECT_EQ(b.f.at("sub_msg_nbr"), "000" + std::to_string(c.code));
    EXPECT_EQ(b.f.at("resend_length"), "000" + std::to_string(c.n));
    // '2': the reply is full, the client sends the request again.
    EXPECT_TRUE(b.f.at("flag_aio") == "0" || b.f.at("flag_aio") == "2") << b.f.at("flag_aio");
    // More follows after every row; the final block ends the stream.
    EXPECT_EQ(b.f.at("flag_stream"), i + 1 == blocks.size() ? "2" : "0");
    EXPECT_EQ(b.f.at("flag_repetition_used"), "F");
    EXPECT_EQ(b.f.at("error_indicator"), "0") << b.f.at("error_text");
    EXPECT_EQ(b.bytes.size(), static_cast<size_t>(c.block));
    EXPECT_EQ(b.bytes.back(), '<');
  }
}

const REQ_BLOCK_CASE& case_of(int code) {
  for (const REQ_BLOCK_CASE& c : REQ_SQLMP_BLOCK_CASES())
    if (c.code == code) return c;
  static REQ_BLOCK_CASE none{};
  ADD_FAILURE() << "no block case for " << code;
  return none;
}

TEST_F(SqlmpServer, BrowseTablesOfTwoCatalogsOneWithoutRowsThenTheEmptyFinalBlock) {
  std::vector<BLOCK> b = ask(309, patterns("$DATA.CAT*", "$DATA.APP.*"));
  ASSERT_EQ(b.size(), 4u);
  expect_blocks(b, case_of(309));
  const char* expect[][3] = {{"$DATA.CATA", "$DATA.APP.ORDERS", "100,1"},
                             {"$DATA.CATA", "$DATA.APP.ITEMS", "255,255"},
                             {"$DATA.CATB", "$DATA.APP.PARTS", "100,2"}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(field(b[i], L309::CATALOG), expect[i][0]);
    EXPECT_EQ(field(b[i], L309::TABLE_NAME), expect[i][1]);
    EXPECT_EQ(field(b[i], L309::OWNER), expect[i][2]);
  }
  EXPECT_EQ(field(b[0], L309::CREATE_TIME), local_time("2024-01-01 00:00"));
  EXPECT_EQ(field(b[0], L309::REDEF_TIME), local_time("2024-02-01 12:30"));
  EXPECT_EQ(field(b[1], L309::TABLE_TYPE), "VI");
  EXPECT_EQ(b[3].data.substr(0, static_cast<size_t>(L309::LENGTH - 201)), std::string(L309::LENGTH - 201, ' '));
}

TEST_F(SqlmpServer, EveryCodeAnswersItsFixtureRowsInBlocksOfItsLength) {
  struct CASE {
    int code;
    std::string params;
    size_t rows;
    std::vector<std::pair<const WIRE_FIELD*, std::string>> first;  // fields of the first block
  };
  const std::string all = patterns("$DATA.CATA", "$DATA.APP.*");
  const std::vector<CASE> cases = {
      {308, "", 4,
       {{&L308::CATALOG, "$DATA.CATA"},
        {&L308::SUBSYSTEM, "SQL/MP"},
        {&L308::VERSION, "0350"},
        {&L308::UPGRADE_TIME, local_time("2024-01-01 00:00")},
        {&L308::CATALOG_CLASS, "U"},
        {&L308::VERSIONS_ERROR, ""}}},
      {310, all, 1,
       {{&L310::TABLE_NAME, "$DATA.APP.ORDERS"},
        {&L310::CONSTRAINTS, "Y"},
        {&L310::ALL_INDEXES_HERE, ""},
        {&L310::ROW_COUNT, "0000000000000123456"},
        {&L310::ROW_SIZE, "0000000080"}}},
      {311, all, 2,
       {{&L311::FILE_NAME, "$DATA.APP.ORDERS"},
        {&L311::CATALOG_EOF, "0000005000"},
        {&L311::EOF_NOW, "0000000000000005000"},
        {&L311::FILE_FORMAT, "1"}}},
      {312, all, 2,
       {{&L312::FILE_NAME, "$DATA.APP.ORDERS"},
        {&L312::PRIMARY_PARTITION, "Y"},
        {&L312::PARTITION_NAME, "$DATA.APP.ORDERS"},
        {&L312::FIRST_KEY, "A"}}},
      {313, all, 1,
       {{&L313::INDEX_NAME, "$DATA.APP.ORDERX"}, {&L313::KEY_TAG, "00065"}, {&L313::INDEX_LEVELS, "00001"}}},
      {314, "", 0, {}},
      {315, all, 1,
       {{&L315::PROGRAM_NAME, "$DATA.APP.PROG"},
        {&L315::OWNER, "100,1"},
        {&L315::RECOMPILE_TIME, local_time("2024-03-01 00:00")},
        {&L315::CHECK_MODE, "UNCONDITIONAL"},
        {&L315::OSS_FILE, "Y"}}},
      {316, padded("$DATA.CATA", 47) + "1" + padded("$DATA.APP.ORDERS", 47), 1,
       {{&L316::USED_NAME, "$DATA.APP.ORDERS"}, {&L316::USING_NAME, "$DATA.APP.PROG"}, {&L316::USING_TYPE, "PG"}}},
      {316, padded("$DATA.CATA", 47) + "2" + padded("$DATA.APP.ORDERS", 47), 1,
       {{&L316::USED_NAME, "$DATA.APP.ORDERX"}, {&L316::RELATIONSHIP, "IX"}}},
      {316, padded("$DATA.CATA", 47) + "0" + padded("$DATA.NO.*", 47), 2, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<BLOCK> b = ask(c.code, c.params);
    ASSERT_EQ(b.size(), c.rows + 1);
    expect_blocks(b, case_of(c.code));
    for (const auto& [f, value] : c.first) EXPECT_EQ(field(b[0], *f), value) << f->name;
    // The final block carries no row.
    if (c.code != 314) {
      EXPECT_EQ(field(b.back(), L309::CATALOG), "");
    }
  }
  // Partitions past what one reply holds: the client sends again, the
  // order stays by first key.
  std::vector<BLOCK> p = ask(312, patterns("$DATA.CATB", "$DATA.BIG.F"));
  ASSERT_EQ(p.size(), 13u);
  expect_blocks(p, case_of(312));
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(field(p[size_t(i)], L312::FIRST_KEY), std::string(i < 10 ? "K0" : "K") + std::to_string(i));
  int asked_again = 0;
  for (const BLOCK& b : p) asked_again += b.f.at("flag_aio") == "2";
  EXPECT_GE(asked_again, 1);
  // 314: the node's version; 311: the real file's label, a missing file's
  // fields blank.
  std::vector<BLOCK> v = ask(314, "");
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(field(v[0], L314::VERSION), "00350");
  std::vector<BLOCK> f = ask(311, patterns("$DATA.CATA", "$DATA.APP.*"));
  ASSERT_EQ(f.size(), 3u);
  EXPECT_NE(field(f[0], L311::EXTENTS_NOW), "");
  EXPECT_NE(field(f[0], L311::MAX_SIZE_NOW), "");
  EXPECT_NE(field(f[0], L311::PERCENT_FULL_NOW), "");
  EXPECT_EQ(field(f[1], L311::FILE_NAME), "$DATA.APP.GONE");
  EXPECT_EQ(field(f[1], L311::EXTENTS_NOW), "");
  EXPECT_EQ(field(f[1], L311::EOF_NOW), "");
}

TEST_F(SqlmpServer, ErrorsOfTheCatalogsTheRequestAndTheDataFile) {
  // The catalog without VERSIONS is listed with its error.
  std::vector<BLOCK> b = ask(308, "");
  ASSERT_EQ(b.size(), 5u);
  EXPECT_EQ(field(b[3], L308::CATALOG), "$WORK.OTHER");
  EXPECT_EQ(field(b[3], L308::VERSIONS_ERROR).rfind("Error SQL/MP (", 0), 0u) << field(b[3], L308::VERSIONS_ERROR);
  struct CASE {
    int code;
    std::string params;
    std::string error;  // the start of the error text ("-": no error reply)
  };
  const std::vector<CASE> cases = {
      {316, padded("$DATA.*", 47) + "7" + padded("*", 47), "An invalid selection was made"},
      {309, patterns("$DATA.CAT*.X.Y", "*"), ""},  // the file-system error's text
      {310, patterns("$DATA.*", "$DATA.A.B.C.D"), ""},
      // An exact name with a quote: no block and no SQL/MP error.
      {309, patterns("$DATA.*", "$DATA.APP.O'X"), "-"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.code);
    std::vector<BLOCK> r = ask(c.code, c.params);
    ASSERT_EQ(r.size(), 1u);
    const std::string text = r[0].f["error_text"];
    EXPECT_EQ(text.find("SQL/MP"), std::string::npos) << text;
    if (c.error != "-") {
      EXPECT_EQ(r[0].f["error_indicator"], "2");
      EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
    }
  }
  // A data file the stand-in refuses: read again by the running server.
  node.write_file("sql/catalog.data", catalogs() + "ROW $DATA.CATA NOSUCH x\n");
  for (int code : {308, 309, 314}) {
    SCOPED_TRACE(code);
    std::vector<BLOCK> r = ask(code, code == 309 ? patterns("$DATA.*", "*") : "");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].f["error_indicator"], "2");
    EXPECT_EQ(r[0].f["error_text"], "Error SQL/MP (-1002)");
  }
}

}  // namespace
