// The listing requests on a test node's volumes: the name search of the
// platform, 301 with its forms, patterns and filters, 317 openers, 302
// volumes, 383 subvolumes, 318 statistics without a storage record, 326
// item lists, the errors of bad input and the clean-up of open searches.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/statvfs.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "collect/req_handlers.h"
#include "collect/req_list.h"
#include "collect/req_tcpip.h"
#include "subsys/znet/znet.h"
#include "util/ut_spi.h"
#include "collect/tests/req_list_cache.h"
#include "collect/tests/req_test_util.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/filefind.h"
#include "platform/files/openers.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_item.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

using namespace reqtest;
namespace fs = std::filesystem;

namespace {

using HANDLER = int16_t (*)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*);

// The fixture gives a test its own node with files of known size and type, and list() plays server
// and client for one request at a time. SetUp's files are relied on by exact size, code and name
// in many expectations, so a file added or resized here changes listings, totals and open counts
// further down.
class Listings : public ::testing::Test {
 protected:
  // The configuration line adds $WORK to the volumes the node already has. Tests that ask for "$*"
  // expect $DATA, $SYSTEM and $WORK, in that order.
  TestNode node{"VOLUME $WORK\n"};

  void SetUp() override {
    UT_NAMES_SET_LOCAL_NODE("\\TEST1", 6);
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    g_new = true;
    // create_directories accepts a folder that is already there, so this line holds whether or not
    // the node has made it.
    fs::create_directories(node.root() + "/vol/WORK");
    // $DATA.KS: a key-sequenced file with its sidecar attributes (file code
    // 700); $DATA.PLAIN: unstructured files of known sizes.
    ASSERT_EQ(0, FILE_CREATE_("$DATA.KS.ORDERS", 15, 700, 10, 10, 16, 3, 0, 100, 4096, 8, 0));
    // The three sizes differ on purpose of later sums: 5000 + 123 + 0 is the 5123 bytes the 383
    // test expects for PLAIN, and the empty GAMMA covers the zero case.
    create("$DATA.PLAIN.ALPHA", 5000);
    create("$DATA.PLAIN.BETA", 123);
    create("$DATA.PLAIN.GAMMA", 0);
    // What is never listed: a dot file, a lower-case name, a sidecar, a
    // link that leads out of the volume, a link to a folder outside.
    node.write_file("vol/DATA/PLAIN/.hidden", "x");
    node.write_file("vol/DATA/PLAIN/lower", "x");
    node.write_file("vol/DATA/PLAIN/BAD.NAME", "x");
    ::symlink("/etc/passwd", (node.root() + "/vol/DATA/PLAIN/PASSWD").c_str());
    ::symlink("/etc", (node.root() + "/vol/DATA/ETC").c_str());
    // A temporary file of the volume.
    node.write_file("vol/DATA/#1234", std::string(77, 'x'));
  }
  // The clean-up runs first, while the context hook and the local node name are still set. The
  // node member is destroyed only after TearDown, so its folders still exist at that point too.
  void TearDown() override {
    release();
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    UT_NAMES_RESET();
  }
  // Makes the file through the platform, then finds its host path and fills it with the wanted
  // number of bytes. An ASSERT in here leaves this helper only: the calling test is marked as
  // failed but goes on.
  void create(const std::string& name, size_t bytes) {
    ASSERT_EQ(0, FILE_CREATE_(name.data(), static_cast<int16_t>(name.size())));
    std::string path;
    ASSERT_EQ(0, PLAT_NAME_TO_PATH(name, path));
    // Mode "wb" cuts the file to nothing before writing, so its end of file is exactly the given
    // byte count, and a count of 0 leaves an empty file.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::string data(bytes, 'd');
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  // Runs the clean-up a handler registered on the context, if there is one, and forgets it. The
  // second condition keeps it from being called with an empty context. Because the pointer is
  // cleared, calling this again, as TearDown does after a test's own call, does nothing.
  void release() {
    if (g_cleanup && !g_context.empty()) g_cleanup(g_context.data());
    g_cleanup = nullptr;
  }

  // What one request produced, sorted by the handler's result codes. If the step limit is reached,
  // result stays 0 and last stays empty, so a check for result 3 fails as well.
  struct RUN {
    std::vector<std::string> blocks;  // the blocks of result 5
    // Kept apart from blocks because it closes the listing: it carries the error indicator and
    // text, not an entry.
    std::string last;                 // the final block
    int16_t result = 0;
    int limits = 0;  // results 8
    // One text for each result 8, in the order they came, so its size equals limits.
    std::vector<std::string> limit_texts;
  };
  // One request through to its final block, as the general server and the
  // client run it (result 8: the client echoes; 9: again at once).
  RUN list(HANDLER h, int code, int length, const std::string& params, int steps = 20000) {
    // A request that ended early may have left a search open in the context; it is finished here
    // so that its leftovers cannot reach the new request.
    release();
    g_new = true;
    RUN r;
    // The same request text goes in at each step, so the handler has to find its place in the
    // listing from what it kept between calls.
    std::string in = request(code, length, params);
    // The limit turns a handler that never ends into a failed test instead of a hang. Blocks,
    // results 8 and results 9 each use up one step, so a listing of 2500 entries needs more than
    // 2500 of them.
    for (int i = 0; i < steps; ++i) {
      std::string out;
      int16_t rc = run_general(h, in, out);
      if (rc == 5) {
        r.blocks.push_back(out);
        continue;
      }
      if (rc == 8) {
        ++r.limits;
        r.limit_texts.push_back(error_text(out));
        // A reply with result 8 must carry indicator '3', except for request 317, which is let
        // through with any indicator.
        EXPECT_EQ(out[HS_ERROR_INDICATOR] == '3' || code == 317, true);
        continue;
      }
      if (rc == 9) continue;
      // Any code other than 5, 8 and 9 ends the request, whether it is a normal end or an error;
      // the caller tells them apart by result and by the indicator in last.
      r.result = rc;
      r.last = out;
      return r;
    }
    ADD_FAILURE() << "no final block";
    return r;
  }
  // Takes one field from each block in the order of arrival, so comparing the vector checks the
  // entries, their order and the absence of extras in one go.
  static std::vector<std::string> names(const RUN& r, const WIRE_FIELD& f) {
    std::vector<std::string> v;
    for (const std::string& b : r.blocks) v.push_back(field(b, f));
    return v;
  }
};

// ---- The search ---------------------------------------------------------------------

TEST_F(Listings, TheSearchWalksTheVolumeFoldersInNameOrderAndListsOnlyValidEntries) {
  // The level decides where the returned name starts: -1 gives it with the node, 0 from the
  // volume, 1 from the subvolume and 2 the file name alone. So "$DATA.PLAIN.?ETA" at level 1 gives
  // "PLAIN.BETA". The number of parts in the pattern decides how deep the search goes: "$DATA.*"
  // stops at subvolumes, "$DATA.*.*" goes on to files.
  struct CASE {
    const char* pattern;
    int16_t level;
    int16_t options;
    std::vector<std::string> want;
  } cases[] = {
      {"$*", -1, 0, {"\\TEST1.$DATA", "\\TEST1.$SYSTEM", "\\TEST1.$WORK"}},
      {"$DATA.*", 0, 0, {"$DATA.KS", "$DATA.PLAIN"}},
      {"$DATA.*", 0, FILENAME_FIND_TEMPORARY, {"$DATA.#1234", "$DATA.KS", "$DATA.PLAIN"}},
      {"$DATA.*.*", 0, FILENAME_FIND_TEMPORARY,
       {"$DATA.#1234", "$DATA.KS.ORDERS", "$DATA.PLAIN.ALPHA", "$DATA.PLAIN.BETA", "$DATA.PLAIN.GAMMA"}},
      {"$DATA.*.*", 0, 0, {"$DATA.KS.ORDERS", "$DATA.PLAIN.ALPHA", "$DATA.PLAIN.BETA", "$DATA.PLAIN.GAMMA"}},
      {"$DATA.PLAIN.?ETA", 1, 0, {"PLAIN.BETA"}},
      {"$D*.P*.A*", 2, 0, {"ALPHA"}},
      {"\\OTHER.$DATA.*.*", 0, 0, {}},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.pattern);
    int16_t id = -1;
    // The start succeeds even for the pattern on another node; that such a search finds nothing
    // shows only at the first FINDNEXT, which gives FEEOF.
    ASSERT_EQ(0, FILENAME_FINDSTART_(&id, c.pattern, static_cast<int16_t>(std::strlen(c.pattern)), c.level, -1, -1,
                                     c.options));
    std::vector<std::string> got;
    char name[48];
    int16_t n = 0, info[5];
    int16_t e;
    // The result is kept in e because the loop ends on any error; the check after it makes sure
    // that the end was FEEOF and not a failure halfway.
    while ((e = FILENAME_FINDNEXT_(id, name, sizeof name, &n, info)) == 0) {
      got.emplace_back(name, static_cast<size_t>(n));
      // The first figure is 3 for volumes, subvolumes and files alike.
      EXPECT_EQ(info[0], 3);
    }
    EXPECT_EQ(e, FEEOF);
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(0, FILENAME_FINDFINISH_(id));
  }
  // Each case finished its own search, so a count above 0 means that FINDFINISH left something
  // behind.
  EXPECT_EQ(FILENAME_FIND_OPEN_COUNT(), 0);
}

TEST_F(Listings, SearchEntriesCarryTheFileTypeAndCodeAndBadPatternsAndIdsAreRefused) {
  int16_t id = -1;
  ASSERT_EQ(0, FILENAME_FINDSTART_(&id, "$DATA.KS.*", 10, 0));
  char name[48];
  int16_t n = 0, info[5];
  // "$DATA.KS.ORDERS" has 15 characters and the buffer here takes 5. The failed call must not move
  // the search on: the next call, with a large enough buffer, has to return this same entry.
  ASSERT_EQ(563, FILENAME_FINDNEXT_(id, name, 5, &n, info));  // does not fit: the search stays
  ASSERT_EQ(0, FILENAME_FINDNEXT_(id, name, sizeof name, &n, info));
  EXPECT_EQ(std::string(name, static_cast<size_t>(n)), "$DATA.KS.ORDERS");
  // The type 3 and the code 700 are the values SetUp gave to FILE_CREATE_ for this file.
  EXPECT_EQ(info[3], 3);
  EXPECT_EQ(info[4], 700);
  EXPECT_EQ(FEEOF, FILENAME_FINDNEXT_(id, name, sizeof name, &n, info));
  FILENAME_FINDFINISH_(id);
  // Once finished, the id is refused as not open, which differs from the FEEOF that the same id
  // gave a moment before.
  EXPECT_EQ(FENOTOPEN, FILENAME_FINDNEXT_(id, name, sizeof name, &n, info));
  // Three different refusals: a slash in the name, a name with empty parts, and a good name with
  // level 3, one above the highest level used in the search test.
  EXPECT_EQ(FEBADNAME, FILENAME_FINDSTART_(&id, "$DATA/../x", 10, 0));
  EXPECT_EQ(FEBADNAME, FILENAME_FINDSTART_(&id, "$DATA...", 8, 0));
  EXPECT_EQ(FEBADPARMVALUE, FILENAME_FINDSTART_(&id, "$DATA", 5, 3));
}

// ---- 301 ----------------------------------------------------------------------------

TEST_F(Listings, FileListOfIncludesAndAnOmitListsExactlyItsFilesInOrderWithTheirPieces) {
  // A request is built by laying texts over fixed positions: each put adds to the string passed as
  // its last argument. For 301, position 200 holds the form, 201 a single pattern and 265 a list
  // of patterns, where '-' marks an omit.
  std::string p = put(200, "0");
  p = put(265, "+$DATA.PLAIN.* $DATA.KS.* -$DATA.PLAIN.BETA", p);
  RUN r = list(KAVO_LIST_FILENAME_CMD, 301, 1266, p);
  EXPECT_EQ(r.result, 3);
  // The order is that of the includes, not of the alphabet: PLAIN was asked for first, so its
  // files come before those of KS. BETA matches the first include and is taken out by the omit.
  EXPECT_EQ(names(r, L301N::NAME),
            (std::vector<std::string>{"$DATA.PLAIN.ALPHA", "$DATA.PLAIN.GAMMA", "$DATA.KS.ORDERS"}));
  // An ASSERT and not an EXPECT, because the lines below index into blocks and would read past its
  // end if the listing were empty.
  ASSERT_EQ(r.blocks.size(), 3u);
  const std::string& b = r.blocks[0];
  EXPECT_EQ(b.size(), size_t(L301N::LENGTH));
  EXPECT_EQ(b.substr(0, 6), "000280");
  EXPECT_EQ(field(b, L301N::NODE), "\\TEST1");
  EXPECT_EQ(field(b, L301N::VOLUME), "$DATA");
  EXPECT_EQ(field(b, L301N::SUBVOL), "PLAIN");
  EXPECT_EQ(field(b, L301N::FILE), "ALPHA");
  EXPECT_EQ(field(r.last, L301N::NAME), "") << "the final block carries no name";
  // Only omits: nothing.
  RUN none = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(265, "-$DATA.PLAIN.*", put(200, "0")));
  EXPECT_TRUE(none.blocks.empty());
  // A list of omits alone is a valid request: it ends normally with no entries, not with an error.
  EXPECT_EQ(none.result, 3);
}

TEST_F(Listings, TheFullFormShowsSizeOwnerAndSecurityAndTheEofFormAnOpenFile) {
  // Form '1' at position 200 gives the full block of L301, where form '0' gave the short L301N. A
  // second 'T' after the one at 248, as in the last request of this test, gives the L301E block
  // instead.
  RUN full = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(248, "T", put(201, "$DATA.PLAIN.ALPHA", put(200, "1"))));
  ASSERT_EQ(full.blocks.size(), 1u);
  const std::string& b = full.blocks[0];
  EXPECT_EQ(b.size(), size_t(L301::LENGTH));
  EXPECT_EQ(b.back(), '<');
  EXPECT_EQ(field(b, L301::NAME), "$DATA.PLAIN.ALPHA");
  EXPECT_EQ(field(b, L301::END_OF_FILE), "0000000000000005000");
  EXPECT_EQ(field(b, L301::FILE_TYPE_TEXT), "unstructured");
  EXPECT_EQ(field(b, L301::SQL_TYPE_TEXT), "Enscribe");
  EXPECT_EQ(field(b, L301::OPEN), "F");
  char owner[13] = {};
  int16_t id = 0;
  {
    // The owner and security the file has, as the platform reads them.
    const int16_t items[] = {58, 59};
    char res[8];
    int16_t rl = 0;
    ASSERT_LE(FILE_GETINFOLISTBYNAME_("$DATA.PLAIN.ALPHA", 17, items, 2, res, sizeof res, &rl), 2);
    // The first two bytes of the answer are the owner, high byte first. They are cast to unsigned
    // so that a byte above 127 does not spread its sign over the other one.
    id = static_cast<int16_t>((static_cast<uint8_t>(res[0]) << 8) | static_cast<uint8_t>(res[1]));
    // The masks undo the sign of the 16-bit value. For the bytes 255 and 3, id is -253; shifted
    // right by 8 it is -1, and masked it is 255 again, so the text is "255,3".
    std::snprintf(owner, sizeof owner, "%d,%d", (id >> 8) & 0xff, id & 0xff);
  }
  EXPECT_EQ(field(b, L301::OWNER), owner);
  EXPECT_EQ(field(b, L301::SECURITY).size(), 4u);
  EXPECT_EQ(field(b, L301::SECURITY_GUARDIAN), "T");
  // The key-sequenced file: its record length, key and file code text.
  RUN ks = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(248, "T", put(201, "$DATA.KS.ORDERS", put(200, "1"))));
  ASSERT_EQ(ks.blocks.size(), 1u);
  EXPECT_EQ(field(ks.blocks[0], L301::FILE_TYPE_TEXT), "key-sequenced");
  EXPECT_EQ(field(ks.blocks[0], L301::FILE_CODE), "00700");
  // Record length 100 and key length 8 come from SetUp's FILE_CREATE_. Numbers are filled with
  // zeros to the width of their field, so the expected text fixes the width as well as the value.
  EXPECT_EQ(field(ks.blocks[0], L301::RECORD_LENGTH), "0000000100");
  EXPECT_EQ(field(ks.blocks[0], L301::KEY_LENGTH), "0000000008");
  // End-of-file form while the test holds the file open.
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.BETA", 16, &f));
  RUN eof = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(248, "TT", put(201, "$DATA.PLAIN.*", put(200, "1"))));
  // Closed after the listing, which must see the open, and before the ASSERT below, which would
  // leave the test with the file still open if it failed.
  FILE_CLOSE_(f);
  ASSERT_EQ(eof.blocks.size(), 3u);
  EXPECT_EQ(eof.blocks[1].size(), size_t(L301E::LENGTH));
  EXPECT_EQ(field(eof.blocks[1], L301E::NAME), "$DATA.PLAIN.BETA");
  // The blocks come in name order, ALPHA, BETA, GAMMA. BETA shows 'T' and ALPHA 'F', so the flag
  // belongs to the single file and not to the whole subvolume.
  EXPECT_EQ(field(eof.blocks[1], L301E::OPEN), "T");
  EXPECT_EQ(field(eof.blocks[1], L301E::END_OF_FILE), "0000000000000000123");
  EXPECT_EQ(field(eof.blocks[0], L301E::OPEN), "F");
}

TEST_F(Listings, BadInputGetsItsErrorCodeAndNothingOutsideTheVolumesIsListed) {
  // The two lists stand on either side of the limit: 41 names are refused and 40 accepted. The
  // files F0 to F40 do not exist, so the limit concerns the names asked for and not the files
  // found.
  std::string many;
  for (int i = 0; i < 41; ++i) many += "$DATA.PLAIN.F" + std::to_string(i) + " ";
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "$DATA.PLAIN.F" + std::to_string(i) + " ";
  struct CASE {
    const char* what;
    std::string params;
    const char* text;  // the start of error_text
  } cases[] = {
      {"resolve level", put(201, "$DATA.*.*", put(200, "9")), "Invalid file name resolve level specified"},
      {"41 includes", put(265, many, put(200, "0")), "Maximum entities allowed has been exceeded"},
      {"file code", put(251, "T12X45", put(201, "$DATA.*.*", put(200, "0"))), "Internal error - Bad Data-type-code"},
      {"threshold", put(261, "1A0", put(201, "$DATA.*.*", put(200, "0"))), "Bad percentage value specified"},
      {"slash", put(201, "$DATA.PLAIN/../../etc", put(200, "0")), "File System error"},
      {"dot dot", put(201, "$DATA...PLAIN", put(200, "0")), "File System error"},
      {"unknown volume", put(201, "$NOVOL.A.B", put(200, "0")), "Process"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    RUN r = list(KAVO_LIST_FILENAME_CMD, 301, 1266, c.params);
    // An input error ends with the same result 3 as a good listing. Only the indicator, '2' here
    // against '0', and the text tell them apart.
    EXPECT_EQ(r.result, 3);
    EXPECT_TRUE(r.blocks.empty());
    EXPECT_EQ(r.last[HS_ERROR_INDICATOR], '2');
    // rfind with position 0 looks for the text at the very start only, so this is a prefix check;
    // the rest of the message may vary.
    EXPECT_EQ(error_text(r.last).rfind(c.text, 0), 0u) << error_text(r.last);
  }
  RUN ok = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(265, forty, put(200, "0")));
  EXPECT_EQ(ok.last[HS_ERROR_INDICATOR], '0') << "40 includes are accepted";
  // Every volume, as the Files page asks when no name is typed: its files
  // are listed, and the links out of the volume are never followed.
  RUN every = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(250, "T", put(201, "$*", put(200, "0"))));
  EXPECT_EQ(every.last[HS_ERROR_INDICATOR], '0') << error_text(every.last);
  EXPECT_FALSE(names(every, L301N::NAME).empty());
  RUN all = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(201, "$*.*.*", put(200, "0")));
  EXPECT_EQ(all.last[HS_ERROR_INDICATOR], '0') << error_text(all.last);
  // "$*" with the 'T' at position 250 must list the same files in the same order as the pattern
  // written out in full.
  EXPECT_EQ(names(all, L301N::NAME), names(every, L301N::NAME));
  // PASSWD and ETC are the links SetUp placed in $DATA. Their names would appear here if the
  // search took up a link to a file or went into a linked folder.
  for (const std::string& n : names(all, L301N::NAME)) {
    EXPECT_EQ(n.find("PASSWD"), std::string::npos);
    EXPECT_EQ(n.find("ETC"), std::string::npos);
  }
  EXPECT_EQ(FILENAME_FIND_OPEN_COUNT(), 0);
}

TEST_F(Listings, AFilterNoFileMeetsGivesSearchingRepliesAndThenTheEnd) {
  for (int i = 0; i < 2500; ++i) {
    std::string path = node.root() + "/vol/WORK/MANY/F" + std::to_string(i);
    // The folder is made on the first pass, before the first fopen, which would fail without it.
    if (i == 0) fs::create_directories(node.root() + "/vol/WORK/MANY");
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  // The filter at position 251 is 'T' followed by a five-digit file code, here 9999, which none of
  // these files has. Each file is therefore looked at and dropped.
  RUN r = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(251, "T09999", put(201, "$WORK.MANY.*", put(200, "0"))));
  EXPECT_EQ(r.result, 3);
  EXPECT_TRUE(r.blocks.empty());
  // The handler hands back after each 501 files without a hit: at 501, 1002, 1503 and 2004. The
  // remaining 496 run into the final block, so there are 4 searching replies, which is what the
  // integer division gives.
  EXPECT_EQ(r.limits, 2500 / 501);
  ASSERT_FALSE(r.limit_texts.empty());
  EXPECT_EQ(r.limit_texts[0].rfind("Searching at file : $WORK.MANY.F", 0), 0u) << r.limit_texts[0];
}

TEST_F(Listings, FullnessAndStateFiltersKeepOnlyTheFilesTheyAsk) {
    // ALPHA holds 5000 of its 16 x 2048 bytes (15 percent), BETA and GAMMA 0.
  RUN above = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(261, "1000", put(201, "$DATA.PLAIN.*", put(200, "0"))));
  EXPECT_EQ(names(above, L301N::NAME), (std::vector<std::string>{"$DATA.PLAIN.ALPHA"}));
  // "2015" keeps files below 15 percent. ALPHA, at exactly 15 whole percent, is not below it, so
  // both directions leave out the limit itself.
  RUN below = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(261, "2015", put(201, "$DATA.PLAIN.*", put(200, "0"))));
  EXPECT_EQ(names(below, L301N::NAME), (std::vector<std::string>{"$DATA.PLAIN.BETA", "$DATA.PLAIN.GAMMA"}));
  // The 'T' at position 259 asks for broken files, and the node has none.
  RUN broken = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(259, "T", put(201, "$DATA.*.*", put(200, "0"))));
  EXPECT_TRUE(broken.blocks.empty());
  RUN code = list(KAVO_LIST_FILENAME_CMD, 301, 1266, put(251, "T00700", put(201, "$DATA.*.*", put(200, "0"))));
  EXPECT_EQ(names(code, L301N::NAME), (std::vector<std::string>{"$DATA.KS.ORDERS"}));
}

TEST_F(Listings, AnOpenSearchIsFinishedWhenTheContextIsReleased) {
  // The steps of list() are done by hand here, because list() would run the request to its end and
  // there would be no open search left to look at.
  release();
  g_new = true;
  std::string out;
  // Result 5 is the first block of several, so the handler has returned with its search still
  // open, and the count below is 1.
  ASSERT_EQ(5, run_general(KAVO_LIST_FILENAME_CMD, request(301, 1266, put(201, "$DATA.*.*", put(200, "0"))), out));
  EXPECT_EQ(FILENAME_FIND_OPEN_COUNT(), 1);
  release();  // as the idle release does
  EXPECT_EQ(FILENAME_FIND_OPEN_COUNT(), 0);
}

// ---- 317 ----------------------------------------------------------------------------

TEST_F(Listings, OpenersOfMatchingFilesAreListedWithTheirProcessAndAccess) {
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.GAMMA", 17, &f, 1));  // read only
  // The pattern covers all the files of the volume, but a file without an opener gives no block,
  // so the single open yields exactly one.
  RUN r = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$DATA.*.*", put(200, "0")));
  RUN one = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(248, "T", put(201, "$DATA.PLAIN.GAMMA", put(200, "1"))));
  // Both listings have to run while the file is open; the checks work on the copies in r and one
  // and can come after the close.
  FILE_CLOSE_(f);
  ASSERT_EQ(r.blocks.size(), 1u);
  const std::string& b = r.blocks[0];
  EXPECT_EQ(b.size(), size_t(L317::LENGTH));
  EXPECT_EQ(b.back(), '<');
  EXPECT_EQ(field(b, L317::NAME), "$DATA.PLAIN.GAMMA");
  EXPECT_EQ(field(b, L317::ACCESS), "read only");
  EXPECT_EQ(field(b, L317::EXCLUSION), "shared");
  EXPECT_EQ(field(b, L317::PRIMARY_PIN).size(), 5u);
  EXPECT_FALSE(field(b, L317::PRIMARY_PROCESS).empty());
  EXPECT_EQ(field(b, L317::BACKUP_PROCESS), "");
  ASSERT_EQ(one.blocks.size(), 1u);
  EXPECT_EQ(field(one.blocks[0], L317::ACCESS), "read only");
  // The form is checked for 317 as well, with the same error text as for 301.
  RUN bad = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$DATA.*.*", put(200, "X")));
  EXPECT_EQ(error_text(bad.last), "Invalid file name resolve level specified");
}

// A volume pattern alone asks for the open files of its volumes: "$*" those
// of every volume (the page's first request), "$WORK" those of one. An open
// registered without a name (as a measurement's data file is) is listed
// under the file's own name.
TEST_F(Listings, AVolumePatternListsTheOpenFilesOfItsVolumes) {
  create("$WORK.SUB.HELD", 1);
  int16_t d = -1, w = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.GAMMA", 17, &d, 1));
  ASSERT_EQ(0, FILE_OPEN_("$WORK.SUB.HELD", 14, &w));
  std::string beta;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.PLAIN.BETA", beta));
  FS_OPEN_ENTRY unnamed;
  // This open is registered by host path and without a platform name, so the listing has to work
  // the name out from the path. Nothing else holds BETA open, so its block can come only from this
  // entry.
  ASSERT_EQ(0, FS_OPENS_REGISTER(beta, 2, 0, unnamed));
  struct CASE {
    const char* pattern;
    std::vector<std::string> files;
  };
  const CASE cases[] = {
      {"$*", {"$DATA.PLAIN.BETA", "$DATA.PLAIN.GAMMA", "$WORK.SUB.HELD"}},
      {"$WORK", {"$WORK.SUB.HELD"}},
      {"$D*", {"$DATA.PLAIN.BETA", "$DATA.PLAIN.GAMMA"}},
      {"$NONE*", {}},
  };
  // Volumes come in name order, and files in name order within them. "$NONE*" matches no volume
  // and ends without an error text, unlike a 301 request that names an unknown volume outright.
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.pattern);
    RUN r = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, c.pattern, put(200, "0")));
    EXPECT_EQ(r.result, 3);
    EXPECT_EQ(error_text(r.last), "");
    EXPECT_EQ(names(r, L317::NAME), c.files);
  }
  // The registry entry has no open file behind it, so closing files does not remove it; it has to
  // be taken out by hand.
  FS_OPENS_UNREGISTER(unnamed);
  FILE_CLOSE_(w);
  FILE_CLOSE_(d);
}

// The open-file search over a subvolume of 1,500 files of which one is
// open: every file looked at is a counted step, so the handler hands back
// after each 501 (result 8, twice) and still lists the open file once.
TEST_F(Listings, AnOpenFileSearchOverManyClosedFilesHandsBackEvery501Files) {
  fs::create_directories(node.root() + "/vol/WORK/MANY");
  // F7 is left out here because create() makes it next, through the platform, which refuses
  // nothing as long as the name is still free.
  for (int i = 0; i < 1500; ++i)
    if (i != 7) node.write_file("vol/WORK/MANY/F" + std::to_string(i), "");
  create("$WORK.MANY.F7", 1);
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_("$WORK.MANY.F7", 13, &f, 1));
  RUN r = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$WORK.MANY.*", put(200, "0")));
  FILE_CLOSE_(f);
  EXPECT_EQ(r.result, 3);
  EXPECT_EQ(r.limits, 1500 / 501);
  ASSERT_EQ(r.blocks.size(), 1u);
  EXPECT_EQ(field(r.blocks[0], L317::NAME), "$WORK.MANY.F7");
}

// A host process (no opener the node registered) that holds twenty files
// of a subvolume open among 3,000 other descriptors: the listing of their
// openers reads the host's descriptors once for the whole request, not once
// more for each file it finds (on a busy host each reading looks at tens of
// thousands of descriptors), and a single file's listing reads it once too.
TEST_F(Listings, TheOpenersOfManyFilesComeFromOneReadingOfTheHost) {
  constexpr int kFiles = 20;
  std::vector<std::string> paths, names_held;
  for (int i = 0; i < kFiles; ++i) {
    // The numbers run from 10 to 29, so they all have two digits and name order equals creation
    // order. That lets names_held be compared directly with the listing.
    const std::string name = "$WORK.HOSTS.F" + std::to_string(i + 10);
    create(name, 1);
    std::string path;
    ASSERT_EQ(0, PLAT_NAME_TO_PATH(name, path));
    paths.push_back(path);
    names_held.push_back(name);
  }
  // The child writes one byte to this pipe once its files are open, so the parent does not list
  // too early.
  int ready[2];
  ASSERT_EQ(0, ::pipe(ready));
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    // The soft limit on descriptors is often lower than the 3000 and more needed here, so the
    // child raises it to the hard limit, which needs no special rights.
    rlimit l{};
    ::getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &l);
    // The node's files are opened before the fillers, so a low limit costs fillers and not the
    // files the test is about. For the same reason a failure here ends the child, while a failure
    // on /dev/null only stops the loop.
    for (const std::string& p : paths)
      if (::open(p.c_str(), O_RDONLY) < 0) ::_exit(3);
    for (int i = 0; i < 3000; ++i)
      if (::open("/dev/null", O_RDONLY) < 0) break;
    if (::write(ready[1], "k", 1) != 1) ::_exit(4);
    ::alarm(300);
    // The child must not return into the test framework or destroy its copy of the node, so it
    // waits here to be killed, and leaves by _exit on errors. The alarm ends it after 300 seconds
    // if the parent dies first.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char k = 0;
  // If the child ends early, its end of the pipe closes and read returns 0, so held becomes false.
  // That works because the parent has closed its own write end; otherwise read would wait for
  // ever.
  const bool held = ::read(ready[0], &k, 1) == 1;
  ::close(ready[0]);
  // A guard that kills and reaps the child however the test ends. It has to stand before the
  // ASSERT below, since a failing ASSERT returns from the test at once.
  const std::unique_ptr<const pid_t, void (*)(const pid_t*)> end_holder(&holder, [](const pid_t* p) {
    ::kill(*p, SIGKILL);
    ::waitpid(*p, nullptr, 0);
  });
  ASSERT_TRUE(held);
  const int64_t before = FS_HOST_READINGS_MADE();
  RUN r = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$WORK.HOSTS.*", put(200, "0")));
  // The counter is compared by difference, because earlier requests in this process may already
  // have raised it.
  EXPECT_EQ(FS_HOST_READINGS_MADE() - before, 1);
  EXPECT_EQ(r.result, 3);
  EXPECT_EQ(names(r, L317::NAME), names_held);
  // The field holds five digits, so a longer process id keeps its last five: 123456 shows as
  // 23456.
  for (const std::string& b : r.blocks) EXPECT_EQ(std::stol(field(b, L317::PRIMARY_PIN)), holder % 100000);
  const int64_t between = FS_HOST_READINGS_MADE();
  RUN one = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$WORK.HOSTS.F12", put(200, "0")));
  EXPECT_EQ(FS_HOST_READINGS_MADE() - between, 1);
  EXPECT_EQ(names(one, L317::NAME), std::vector<std::string>{"$WORK.HOSTS.F12"});
}

// ---- 302, 383, 318 -------------------------------------------------------------------

TEST_F(Listings, VolumesWithInformationShowTheirFileSystemsFigures) {
  RUN r = list(KAVO_LIST_VOLUMENAME_CMD, 302, 250, put(248, "T", put(201, "$*", put(200, "1"))));
  EXPECT_EQ(names(r, L302::NAME), (std::vector<std::string>{"$DATA", "$SYSTEM", "$WORK"}));
  ASSERT_EQ(r.blocks.size(), 3u);
  // The capacity as df counts it: the used blocks and those free to users
  // (the blocks kept for root are neither).
  struct statvfs sv {};
  ASSERT_EQ(0, ::statvfs((node.root() + "/vol/DATA").c_str(), &sv));
  // The blocks are counted in units of f_frsize. With 1,000,000 blocks, 100,000 free, 50,000 of
  // them for users, and units of 4096 bytes, this is 950,000 x 4096 / 1048576 = 3710 MB.
  const long long mb = static_cast<long long>(sv.f_blocks - sv.f_bfree + sv.f_bavail) *
                       static_cast<long long>(sv.f_frsize) / 1048576;
  const std::string& b = r.blocks[0];
  EXPECT_EQ(b.size(), size_t(L302::LENGTH));
  EXPECT_EQ(b.back(), '<');
  // The listing and the statvfs call read a live file system at different moments, so a difference
  // of 1 MB is allowed.
  EXPECT_NEAR(std::stoll(field(b, L302::CAPACITY_MB)), mb, 1);
  EXPECT_EQ(field(b, L302::DISK_TYPE_TEXT), "Magnetic");
  EXPECT_EQ(field(b, L302::LDEV), "0000000002");
  // % Full is what the host's df says of the volume's folder (df rounds up,
  // the listing down).
  const std::string out = TEST_COMMAND_OUTPUT("df -P '" + node.root() + "/vol/DATA'");
  // With -P the heading of this column is "Capacity" and has no percent sign, so the first '%'
  // belongs to the figure. The search back to the last blank before it then finds where the digits
  // start.
  const size_t pct = out.rfind('%');
  ASSERT_NE(pct, std::string::npos) << out;
  const size_t from = out.find_last_of(" \t", pct) + 1;
  const long long df_use = std::stoll(out.substr(from, pct - from));
  EXPECT_NEAR(std::stoll(field(b, L302::PERCENT_FULL)), df_use, 1) << out;
  RUN names_only = list(KAVO_LIST_VOLUMENAME_CMD, 302, 250, put(201, "$SYS*", put(200, "0")));
  ASSERT_EQ(names_only.blocks.size(), 1u);
  EXPECT_EQ(names_only.blocks[0].size(), size_t(L302N::LENGTH));
  EXPECT_EQ(field(names_only.blocks[0], L302N::VOLUME), "$SYSTEM");
  RUN none = list(KAVO_LIST_VOLUMENAME_CMD, 302, 250, put(201, "$NONE*", put(200, "0")));
  EXPECT_TRUE(none.blocks.empty());
  EXPECT_EQ(none.result, 3);
}

TEST_F(Listings, SubvolumesWithSizesSumTheirFilesAndGroupTemporaryFiles) {
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.ALPHA", 17, &f));
  // For 383 the volume stands at position 200. The 'T' at 247 asks for sizes and the one at 248
  // for temporary files; the second request of this test sets only the latter.
  RUN r = list(KAVO_LIST_SUBVOL_CMD, 383, 250, put(247, "TT", put(200, "$DATA")));
  FILE_CLOSE_(f);
  EXPECT_EQ(r.result, 3);
  EXPECT_EQ(names(r, L383::NAME), (std::vector<std::string>{"$DATA.#*", "$DATA.KS", "$DATA.PLAIN"}));
  ASSERT_EQ(r.blocks.size(), 3u);
  // The 77 bytes are those of #1234. Temporary files have no subvolume, so they share one entry
  // named "#*" with a blank subvolume field.
  EXPECT_EQ(field(r.blocks[0], L383::TOTAL_EOF), "0000000000000000077");
  EXPECT_EQ(field(r.blocks[0], L383::SUBVOL), "");
  EXPECT_EQ(field(r.blocks[2], L383::SUBVOL), "PLAIN");
  EXPECT_EQ(field(r.blocks[2], L383::TOTAL_EOF), "0000000000000005123");
  // The folder also holds .hidden, lower, BAD.NAME and the PASSWD link. They count neither here
  // nor in the total of 5123 bytes.
  EXPECT_EQ(field(r.blocks[2], L383::FILE_COUNT), "0000000000000000003");
  EXPECT_EQ(field(r.blocks[2], L383::ANY_OPEN), "T");
  EXPECT_EQ(field(r.blocks[2], L383::OPEN_COUNT), "0000000000000000001");
  EXPECT_EQ(field(r.blocks[1], L383::ANY_OPEN), "F");
  // Without sizes the search stops at the subvolumes.
  RUN plain = list(KAVO_LIST_SUBVOL_CMD, 383, 250, put(248, "T", put(200, "$DATA")));
  EXPECT_EQ(names(plain, L383::NAME), (std::vector<std::string>{"$DATA.#*", "$DATA.KS", "$DATA.PLAIN"}));
  // Blank, not zero: without the sizes no total is worked out.
  EXPECT_EQ(field(plain.blocks[1], L383::TOTAL_EOF), "");
}

TEST_F(Listings, StatisticsWithoutAStorageRecordLeaveTheCacheGroupsBlank) {
  RUN r = list(KAVO_STATS_VOLUME_CMD, 318, 250, put(201, "$*", put(200, "1")));
  EXPECT_EQ(names(r, L318::VOLUME_NAME), (std::vector<std::string>{"$DATA", "$SYSTEM", "$WORK"}));
  for (const std::string& b : r.blocks) {
    EXPECT_EQ(b.size(), size_t(L318::LENGTH));
    EXPECT_EQ(b.back(), '<');
    // Missing cache figures are no error: the volume is still listed with indicator '0', and the
    // fields stay blank.
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(field(b, L318::BLOCK_SIZE, 0), "");
    EXPECT_EQ(field(b, L318::STATS_TIME), "");
  }
  RUN bad = list(KAVO_STATS_VOLUME_CMD, 318, 250, put(201, "$*", put(200, "4")));
  EXPECT_EQ(error_text(bad.last), "Invalid file name resolve level specified");
}

TEST(ListingLoads, AStatisticsSectionLeavesZeroBlocksRequestedBlank) {
  char block[1208];
  // Filled with spaces first, so a field that the load routine does not write reads as blank in
  // the checks below.
  std::memset(block, ' ', sizeof block);
  // The group is 14 figures of 4 bytes, high byte first. Byte 7 is thus the low byte of the second
  // figure and byte 55 that of the last one; the first figure, blocks requested, stays 0.
  char group[56] = {};
  group[7] = 9;    // blocks allocated
  group[55] = 3;   // audit forces
  KAVO_STATS_VOLUME_LOAD(block, 2, group, 2048);
  std::string b(block, sizeof block);
  EXPECT_EQ(field(b, L318::BLOCK_SIZE, 2), "0000002048");
  EXPECT_EQ(field(b, L318::BLOCKS_REQUESTED, 2), "");
  EXPECT_EQ(field(b, L318::BLOCKS_ALLOCATED, 2), "0000000000000000009");
  EXPECT_EQ(field(b, L318::AUDIT_FORCES, 2), "0000000000000000003");
  // Only section 2 was loaded, so its neighbour must still be blank; a wrong section offset would
  // show here.
  EXPECT_EQ(field(b, L318::BLOCK_SIZE, 1), "");
}

TEST(ListingLoads, PercentFullAndExtentsDivideByZeroAsZero) {
  // A record of zeros with two bytes set gives the divisions a maximum size and an extent size of
  // 0.
  char rec[UT_FILEINFO_TYPE_1_LENGTH] = {};
  char block[2954];
  std::memset(block, ' ', sizeof block);
  rec[25] = 2;    // extents allocated
  rec[249] = 10;  // end of file 10 bytes, maximum size 0, extents of 0 pages
  KAVO_LIST_FILENAME_LOAD(block, rec);
  std::string b(block, sizeof block);
  // With a maximum size of 0 the percentage is left blank, while the size itself is written out as
  // zeros. The load must get through this without dividing by zero.
  EXPECT_EQ(field(b, L301::PERCENT_FULL), "");
  EXPECT_EQ(field(b, L301::MAX_FILE_SIZE), "0000000000000000000");
  EXPECT_EQ(field(b, L301::PAGES_ALLOCATED), "0000000000000000000");
  EXPECT_EQ(field(b, L301::EXTENTS_RELEASABLE), "0000000000000000001");
}

// ---- 326 ----------------------------------------------------------------------------

std::string names_request(char selector, const std::string& black_box = "") {
  // The text for position 65 overwrites as many characters as it has, so the request keeps its
  // length. It stands for the list position that a client sends back from an earlier reply.
  std::string r = request(326, 294, std::string(1, selector));
  if (!black_box.empty()) r.replace(65, black_box.size(), black_box);
  return r;
}

TEST(ListNames, AListIsWalkedNameByNameAndEndsWithAReplyWithoutAName) {
  TestNode node{"SET NET-ADDRESS-ZTC1 127.0.0.1\nSET NET-ADDRESS-ZTC2 127.0.0.1\n"};
  std::vector<std::string> got;
  std::string in = names_request('2');
  char reply[294];
  int16_t length = 0;
  int replies = 0;
  // Ten rounds are more than the list needs, so a list that never ends stops here and fails the
  // count of replies below.
  for (int i = 0; i < 10; ++i) {
    KAVO_LIST_NAMES_CMD(nullptr, in.data(), static_cast<int32_t>(in.size()), reply, &length);
    ++replies;
    std::string b(reply, static_cast<size_t>(length));
    ASSERT_EQ(length, 294);
    EXPECT_EQ(b.back(), '<');
    EXPECT_EQ(b[200], '2');
    // '2' in this flag means that the reply carries a name and the client should ask again. Any
    // other value is the end, and that reply has no name.
    if (b[HS_FLAG_AIO] != '2') {
      EXPECT_EQ(field(b, L326::PROCESS_NAME), "");
      EXPECT_EQ(b[HS_FLAG_STREAM], '2');
      break;
    }
    EXPECT_EQ(b[HS_FLAG_STREAM], '0');
    got.push_back(field(b, L326::PROCESS_NAME));
    in = b;  // the client sends the reply's first bytes back
  }
  const std::vector<std::string> want = PLAT_TCPIP_PROCESS_NAMES();
  EXPECT_EQ(got, want);
  // One more reply than names, because the end comes in a reply of its own and not together with
  // the last name.
  EXPECT_EQ(replies, static_cast<int>(want.size()) + 1);
}

TEST(ListNames, ABadSelectorEndsAtOnceAndABadPositionIsRefused) {
  TestNode node;
  char reply[294];
  int16_t length = 0;
  std::string in = names_request('4');
  KAVO_LIST_NAMES_CMD(nullptr, in.data(), static_cast<int32_t>(in.size()), reply, &length);
  std::string b(reply, static_cast<size_t>(length));
  EXPECT_EQ(b[HS_FLAG_AIO], '0');
  EXPECT_EQ(b[HS_FLAG_STREAM], '2');
  EXPECT_EQ(field(b, L326::PROCESS_NAME), "");
  in = names_request('2', "I00A12");
  // "I00A12" has a letter among its digits, so the position cannot be read, and the reply is an
  // error. The later "I99990" is well formed but too large, and simply ends the list.
  KAVO_LIST_NAMES_CMD(nullptr, in.data(), static_cast<int32_t>(in.size()), reply, &length);
  b.assign(reply, static_cast<size_t>(length));
  EXPECT_EQ(b[HS_ERROR_INDICATOR], '2');
  EXPECT_EQ(error_text(b), "Resources have been released (Reissue request)");
  // A position past the list's end: the end at once.
  in = names_request('2', "I99990");
  KAVO_LIST_NAMES_CMD(nullptr, in.data(), static_cast<int32_t>(in.size()), reply, &length);
  b.assign(reply, static_cast<size_t>(length));
  EXPECT_EQ(b[HS_FLAG_AIO], '0');
}


// ---- 318 with the control point answering in this process ----------------------------

TEST_F(Listings, StatisticsShowTheStateFilesCacheAndTheHostsBootAndAVolumeWithoutALineStaysBlank) {
  // The state file has a line for $DATA only, so the other two volumes show what happens when the
  // control point answers but has no figures.
  node.write_file("storage/cache", STORAGE_CACHE_LINE());
  RUN r;
  {
    // The inner block limits the life of the hooks: they are gone before the checks, and r is
    // declared outside so that it outlives them.
    STORAGE_ANSWER_IN_PROCESS answers;
    r = list(KAVO_STATS_VOLUME_CMD, 318, 250, put(201, "$*", put(200, "1")));
  }
  ASSERT_EQ(r.blocks.size(), 3u);
  const std::string& data = r.blocks[0];
  EXPECT_EQ(field(data, L318::VOLUME_NAME), "$DATA");
  // The expected values follow from the state line's rule: section 2, figure 5 is 100 x 3 + 5 =
  // 305, shown as "00305", and section 3, figure 13 is 413.
  for (const CACHE_FIGURE& f : CACHE_FIGURES()) EXPECT_EQ(field(data, f.field, f.section), f.value) << f.field.name;
  // The reset time is the host's start (btime), written as it is.
  long long btime = 0;
  {
    std::string t = TEST_COMMAND_OUTPUT("awk '/^btime/ {print $2}' /proc/stat");
    btime = std::stoll(t);
  }
  char want[21] = {};
  // btime is in seconds. It is turned into microseconds and moved from the 1970 epoch to the
  // platform's own by adding the constant.
  UT_KAVO_DATETIME_SET(btime * 1000000 + FS_JULIAN_EPOCH_US, want);
  // The array has 21 bytes and starts as zeros; the field takes the first 20.
  EXPECT_EQ(field(data, L318::RESET_TIME), std::string(want, 20));
  EXPECT_FALSE(field(data, L318::STATS_TIME).empty());
  EXPECT_FALSE(field(data, L318::ELAPSED).empty());
  // $SYSTEM has no line: blank, not $DATA's figures.
  const std::string& blank = r.blocks[1];
  EXPECT_EQ(field(blank, L318::VOLUME_NAME), "$SYSTEM");
  EXPECT_EQ(field(blank, L318::TOTAL_CACHE_KB), "");
  EXPECT_EQ(field(blank, L318::BLOCK_SIZE, 0), "");
  EXPECT_EQ(field(blank, L318::RESET_TIME), "");
  EXPECT_EQ(blank[HS_ERROR_INDICATOR], '0');
}

// The disk cache of make run's node: each volume has figures of its own,
// and each block size's percentages split their whole (reads and writes of
// the calls, hits and misses of the reads, dirty, clean and missed of the
// writes), so a read hit is never more than a read.
TEST_F(Listings, TheDefaultNodesCacheGivesEachVolumeItsOwnWholeFigures) {
  std::ifstream in(KAVO_SOURCE_DIR "/node/default/storage/cache");
  // Without this check a missing file would give an empty state file, and the failure would show
  // up much later as blank figures.
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  node.write_file("storage/cache", text.str());
  RUN r;
  {
    STORAGE_ANSWER_IN_PROCESS answers;
    r = list(KAVO_STATS_VOLUME_CMD, 318, 250, put(201, "$*", put(200, "1")));
  }
  ASSERT_EQ(r.blocks.size(), 3u);
  std::vector<std::string> seen;
  // Only the first two blocks, $DATA and $SYSTEM, are checked; $WORK is an extra volume of this
  // fixture.
  for (int v = 0; v < 2; ++v) {
    const std::string& b = r.blocks[static_cast<size_t>(v)];
    SCOPED_TRACE(field(b, L318::VOLUME_NAME));
    std::string figures;
    for (int k = 0; k < 4; ++k) {
      // The leading "0" makes a blank field read as 0. stoll would throw on an empty string and
      // hide which percentage was missing.
      auto n = [&](const WIRE_FIELD& f) { return std::stoll("0" + field(b, f, k)); };
      EXPECT_EQ(n(L318::PCT_READS) + n(L318::PCT_WRITES), 100) << k;
      EXPECT_EQ(n(L318::PCT_HITS) + n(L318::PCT_MISSES), 100) << k;
      EXPECT_EQ(n(L318::PCT_WRITE_DIRTY) + n(L318::PCT_WRITE_CLEAN) + n(L318::PCT_WRITE_MISSES), 100) << k;
      // With 60 percent reads and 90 percent hits this compares 5400 with 6000; a hit percentage
      // above 100 would break it as soon as there are reads.
      EXPECT_LE(n(L318::PCT_READS) * n(L318::PCT_HITS), n(L318::PCT_READS) * 100) << k;
      for (const WIRE_FIELD* f : {&L318::PCT_DIRTY, &L318::PCT_READS, &L318::PCT_HITS, &L318::PCT_WRITES,
                                  &L318::PCT_WRITE_DIRTY})
        figures += field(b, *f, k) + " ";
    }
    // One string per volume with the percentages of its four sections, so that a single comparison
    // below shows whether the volumes share their figures.
    seen.push_back(figures);
  }
  EXPECT_NE(seen[0], seen[1]) << "both volumes show the same cache figures";
}

// ---- 317: host processes ---------------------------------------------------------------

TEST_F(Listings, AShellThatHoldsAVolumeFileOpenIsAnOpener) {
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.PLAIN.BETA", path));
  const std::string ready = node.root() + "/ready";
  // The shell opens the file as descriptor 3, touches the ready file and then becomes sleep by
  // exec, which keeps both the descriptor and the process id. Output goes to /dev/null so that
  // reading the command's output ends at once and does not wait for the sleep; echo $! hands back
  // the id.
  std::string cmd = "sh -c 'exec 3<" + path + "; touch " + ready + "; exec sleep 30' >/dev/null 2>&1 & echo $!";
  const int pid = std::stoi(TEST_COMMAND_OUTPUT(cmd));
  // Waits up to 500 x 10 ms, 5 seconds, for the ready file, which appears only after the
  // descriptor is open.
  for (int i = 0; i < 500 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(10000);
  RUN r = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$DATA.PLAIN.BETA", put(200, "1")));
  ::kill(pid, SIGKILL);
  ASSERT_EQ(r.blocks.size(), 1u);
  const std::string& b = r.blocks[0];
  EXPECT_EQ(field(b, L317::NAME), "$DATA.PLAIN.BETA");
  EXPECT_EQ(std::stoi(field(b, L317::PRIMARY_PIN)), pid % 100000);
  EXPECT_EQ(field(b, L317::ACCESS), "read only");
  EXPECT_EQ(field(b, L317::EXCLUSION), "shared");
  EXPECT_EQ(field(b, L317::SYNC_DEPTH), "00000");
  EXPECT_EQ(field(b, L317::ACCESS_ID), "");
  // The program is "sleep" and not "sh", because exec replaced the shell before the listing looked
  // at it.
  EXPECT_NE(field(b, L317::PROGRAM).find("sleep"), std::string::npos) << field(b, L317::PROGRAM);
}

// The openers of the files of a whole volume: the search over many files
// that nobody opened writes nothing to the node's open registry (a look
// is no registration), a shell's two descriptors are two openers, and a
// walk begun after the shell has gone reads the host afresh.
TEST_F(Listings, LookingAtTheOpenersOfManyFilesWritesNothingAndEachWalkReadsTheHostAfresh) {
  fs::create_directories(node.root() + "/vol/WORK/MANY");
  for (int i = 0; i < 300; ++i) node.write_file("vol/WORK/MANY/F" + std::to_string(i), "");
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$WORK.MANY.F7", path));
  // Counts the entries of the open registry. If the folder does not exist, ec is set and the count
  // is 0, so a folder made by a mere look, with entries in it, would also show as a change.
  const auto registry = [&] {
    size_t n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(node.root() + "/run/opens", ec); !ec && it != fs::directory_iterator(); ++it)
      ++n;
    return n;
  };
  const size_t before = registry();
  // Starts a shell with the given redirections and returns its process id once the ready file
  // exists, or after 10 seconds at the latest. Each call needs a ready file name of its own, since
  // one left by an earlier shell would end the wait too soon.
  const auto shell = [&](const std::string& fds, const std::string& ready) {
    const int pid =
        std::stoi(TEST_COMMAND_OUTPUT("sh -c '" + fds + "; touch " + ready + "; exec sleep 30' >/dev/null 2>&1 & echo $!"));
    for (int i = 0; i < 1000 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(10000);
    return pid;
  };
  // Two descriptors on the same file in one process must give two blocks with the same name and
  // the same process number.
  const int two = shell("exec 3<" + path + " 4<" + path, node.root() + "/two.ready");
  RUN all = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$WORK.*", put(200, "1")));
  ::kill(two, SIGKILL);
  // Until its descriptors have closed (a zombie holds none).
  for (int i = 0; i < 1000; ++i) {
    // The shell is not a child of this process, so waitpid cannot be used; its descriptor folder
    // is watched instead. An error means the process is gone, an empty folder that it has closed
    // its files.
    std::error_code ec;
    fs::directory_iterator fds("/proc/" + std::to_string(two) + "/fd", ec);
    if (ec || fds == fs::directory_iterator()) break;
    ::usleep(10000);
  }
  EXPECT_EQ(registry(), before);
  ASSERT_EQ(all.blocks.size(), 2u);
  for (const std::string& b : all.blocks) {
    EXPECT_EQ(field(b, L317::NAME), "$WORK.MANY.F7");
    EXPECT_EQ(std::stoi(field(b, L317::PRIMARY_PIN)), two % 100000);
  }
  // At once another shell with one descriptor: only it, once.
  const int one = shell("exec 5<" + path, node.root() + "/one.ready");
  RUN again = list(KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$WORK.MANY.F7", put(200, "1")));
  ::kill(one, SIGKILL);
  // A reading kept from the first walk would bring back the two opens of the killed shell and miss
  // the new one, so both the count and the process number matter here.
  ASSERT_EQ(again.blocks.size(), 1u);
  EXPECT_EQ(std::stoi(field(again.blocks[0], L317::PRIMARY_PIN)), one % 100000);
}

}  // namespace
