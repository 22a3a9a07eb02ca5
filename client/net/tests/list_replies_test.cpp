// The listing decoders (301 to 305, 317, 318, 326, 383): every field from
// its own place on made blocks, the final block, and the blocks the
// server's own handlers write on a test node, field by field.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The server's headers before Qt's (whose "slots" is a macro).
#include "collect/req_handlers.h"
#include "collect/req_list.h"
#include "collect/req_tcpip.h"
#include "collect/tests/req_list_cache.h"
#include "collect/tests/req_test_util.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "server/wire/layouts/wire_layouts.h"
#include "subsys/znet/znet.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_spi.h"
// Then the client's.
#include "client/net/tests/list_columns.h"

namespace {

using namespace statuscheck;
using reqtest::put;
namespace fs = std::filesystem;

// Unlike the final-block test, which walks WIRE_REPLY_LAYOUTS, this list names each form by hand,
// so a new form is tested on made blocks only once it is added here.
const WIRE_LAYOUT* const kLayouts[] = {&L301::LAYOUT,  &L301N::LAYOUT, &L301E::LAYOUT, &L302::LAYOUT, &L302N::LAYOUT,
                                       &L303::LAYOUT,  &L304::LAYOUT,  &L305::LAYOUT,  &L317::LAYOUT, &L318::LAYOUT,
                                       &L326::LAYOUT,  &L383::LAYOUT};

TEST(ListReplies, EveryFieldDecodesFromItsOwnPlaceInEachForm) {
  for (const WIRE_LAYOUT* l : kLayouts) {
    // 301 alone has more than twenty flags, so within one filling many of them must share a value,
    // and a flag read from another's place could pass. Several fillings make such a chance match
    // less likely.
    for (int pattern = 0; pattern < 4; ++pattern) {
      SCOPED_TRACE(std::string(l->name) + " pattern " + std::to_string(pattern));
      // The form is reduced to its code here: an L301E block goes through KavoDecode301 and is
      // compared with the whole L301 layout.
      EXPECT_FALSE(check_list_block(l->code, Distinct(*l, pattern)));
    }
  }
}

TEST(ListReplies, TheFinalBlockReadsBlankAndEnds) {
  for (const WIRE_LAYOUT* l : WIRE_REPLY_LAYOUTS) {
    // These are the codes check_list_block has a case for; letting another through would end in
    // its default failure.
    if (l->code != 301 && l->code != 302 && !(l->code >= 303 && l->code <= 305) && l->code != 317 &&
        l->code != 318 && l->code != 326 && l->code != 383)
      continue;
    SCOPED_TRACE(l->code);
    std::string b(static_cast<size_t>(l->length), ' ');
    b.back() = '<';
    // The length goes into the first six characters with leading zeros: for 1266 bytes, 1001266
    // loses its first digit and leaves "001266".
    b.replace(0, 6, std::to_string(1000000 + b.size()).substr(1));
    if (l->code == 326) b[200] = '2';  // the selector stays
    EXPECT_TRUE(check_list_block(l->code, b));
  }
}

// ---- The handlers' own blocks -------------------------------------------------------------

using HANDLER = int16_t (*)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*);

// Gives each test a fresh node with known files. The row counts and values expected below follow
// from what SetUp creates, so adding a file or volume here changes them.
class ListHandlerBlocks : public ::testing::Test {
 protected:
  TestNode node{"VOLUME $WORK\nSET NET-ADDRESS-ZTC1 127.0.0.1\n"};

  void SetUp() override {
    UT_NAMES_SET_LOCAL_NODE("\\TEST1", 6);
    INIT_HEADER_SET_CONTEXT_HOOK(reqtest::context_hook);
    fs::create_directories(node.root() + "/vol/WORK");
    // Names are passed with their length, 15 for $DATA.KS.ORDERS and 17 for $DATA.PLAIN.ALPHA; a
    // renamed file needs its number changed too.
    ASSERT_EQ(0, FILE_CREATE_("$DATA.KS.ORDERS", 15, 700, 10, 10, 16, 3, 0, 100, 4096, 8, 0));
    ASSERT_EQ(0, FILE_CREATE_("$DATA.PLAIN.ALPHA", 17));
    std::string path;
    ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.PLAIN.ALPHA", path));
    // write_file takes a path relative to the node's root, so the root and the slash after it are
    // cut off. The 5000 bytes are the EndOfFile checked later.
    node.write_file(path.substr(node.root().size() + 1), std::string(5000, 'd'));
    node.write_file("vol/DATA/#1234", std::string(77, 'x'));
    node.write_file("storage/cache", reqtest::STORAGE_CACHE_LINE());
  }
  // The last request's context is cleaned up first, while the hook and the names are still in
  // place. Both are global and would otherwise carry over into the next test.
  void TearDown() override {
    release();
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    UT_NAMES_RESET();
  }
  // Clearing g_cleanup makes a second call harmless, which matters because both blocks() and
  // TearDown call this.
  static void release() {
    if (reqtest::g_cleanup && !reqtest::g_context.empty()) reqtest::g_cleanup(reqtest::g_context.data());
    reqtest::g_cleanup = nullptr;
  }
  // Every block of one request through to its final block.
  static std::vector<std::string> blocks(HANDLER h, int code, int length, const std::string& params) {
    release();
    reqtest::g_new = true;
    std::vector<std::string> out;
    const std::string in = reqtest::request(code, length, params);
    // The bound keeps a handler that never finishes from hanging the test; repeated calls count
    // towards it too.
    for (int i = 0; i < 1000; ++i) {
      std::string b;
      const int16_t rc = reqtest::run_general(h, in, b);
      // On 8 or 9 the handler is called again and nothing is kept. A 5 means the block is kept and
      // more follow; any other code keeps the block and ends the list.
      if (rc == 8 || rc == 9) continue;
      out.push_back(b);
      if (rc != 5) break;
    }
    return out;
  }
};

TEST_F(ListHandlerBlocks, EveryBlockOfEveryCodeDecodesFieldByField) {
  reqtest::STORAGE_ANSWER_IN_PROCESS answers;
  int16_t f = -1;
  // Held open while the blocks are collected, so that 317 has an opener to report and 301 shows
  // ALPHA as open.
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.ALPHA", 17, &f, 1));
  struct CASE {
    HANDLER handler;
    int code, length;
    std::string params;
    size_t rows;  // blocks before the final one
  } cases[] = {
      {KAVO_LIST_FILENAME_CMD, 301, 1266, put(201, "$DATA.*.*", put(200, "0")), 3},
      {KAVO_LIST_FILENAME_CMD, 301, 1266, put(248, "T", put(201, "$DATA.*.*", put(200, "1"))), 3},
      {KAVO_LIST_FILENAME_CMD, 301, 1266, put(248, "TT", put(201, "$DATA.*.*", put(200, "1"))), 3},
      {KAVO_LIST_VOLUMENAME_CMD, 302, 250, put(248, "T", put(201, "$*", put(200, "1"))), 3},
      {KAVO_LIST_VOLUMENAME_CMD, 302, 250, put(201, "$*", put(200, "0")), 3},
      {KAVO_LIST_PARTNAME_CMD, 303, 248, put(200, "$DATA.KS.ORDERS"), 0},
      {KAVO_LIST_ALTKEYNAME_CMD, 304, 248, put(200, "$DATA.KS.ORDERS"), 0},
      {KAVO_LIST_ALTKEY_CMD, 305, 248, put(200, "$DATA.KS.ORDERS"), 0},
      {KAVO_LIST_OPENINFO_CMD, 317, 250, put(201, "$DATA.PLAIN.ALPHA", put(200, "1")), 1},
      {KAVO_STATS_VOLUME_CMD, 318, 250, put(201, "$*", put(200, "1")), 3},
      {KAVO_LIST_SUBVOL_CMD, 383, 250, put(247, "TT", put(200, "$DATA")), 3},
  };
  // All requests run before any check, so a failed ASSERT below cannot leave the file open. Later
  // lookups such as got[8][0] go by position in cases, so a new case belongs at the end.
  std::vector<std::vector<std::string>> got;
  for (const CASE& c : cases) got.push_back(blocks(c.handler, c.code, c.length, c.params));
  FILE_CLOSE_(f);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const CASE& c = cases[k];
    SCOPED_TRACE(std::to_string(c.code) + " case " + std::to_string(k));
    const std::vector<std::string>& b = got[k];
    // Fatal on purpose: the fixed indexes after the loop are reached only if every case returned
    // its full count.
    ASSERT_EQ(b.size(), c.rows + 1);
    for (size_t i = 0; i < b.size(); ++i) {
      SCOPED_TRACE(i);
      // With three rows, blocks 0 to 2 must not read as final and block 3 must.
      EXPECT_EQ(check_list_block(c.code, b[i]), i == c.rows);
    }
  }
  // What the decoders read of a few of them.
  const TKavoListFile full = KavoDecode301(qb(got[1][2]));
  EXPECT_EQ(s(full.Name), "$DATA.PLAIN.ALPHA");
  EXPECT_EQ(s(full.Subvol), "PLAIN");
  EXPECT_EQ(full.EndOfFile, 5000);
  EXPECT_EQ(s(full.FileTypeText), "unstructured");
  EXPECT_TRUE(full.SecurityGuardian);
  const TKavoListFile eof = KavoDecode301(qb(got[2][2]));
  EXPECT_TRUE(eof.Open);
  EXPECT_EQ(eof.FileCode, -1) << "not in the end-of-file form";
  const TKavoListOpener opener = KavoDecode317(qb(got[8][0]));
  EXPECT_EQ(s(opener.Access), "read only");
  const TKavoListVolumeStats stats = KavoDecode318(qb(got[9][0]));
  EXPECT_EQ(s(stats.VolumeName), "$DATA");
  EXPECT_EQ(stats.TotalCacheKb, 4096);
  EXPECT_EQ(s(stats.WritesPerCp), "00000000000000001.50");
  EXPECT_EQ(stats.Sections[1].BlocksRequested, 200);
  const TKavoListVolumeStats blank = KavoDecode318(qb(got[9][1]));
  EXPECT_EQ(s(blank.VolumeName), "$SYSTEM");
  // A blank number decodes as -1, which keeps it apart from a real zero.
  EXPECT_EQ(blank.Sections[0].BlockSize, -1);
  const TKavoListSubvol temp = KavoDecode383(qb(got[10][0]));
  EXPECT_EQ(s(temp.Name), "$DATA.#*");
  EXPECT_EQ(temp.TotalEof, 77);
}

TEST_F(ListHandlerBlocks, NameListRepliesDecodeFieldByFieldToTheEnd) {
  std::string in = reqtest::request(326, 294, "2");
  std::vector<std::string> names;
  // Each reply is sent back as the next request, which is how this list moves on. The loop stops
  // before the final block's blank name is collected.
  for (int i = 0; i < 10; ++i) {
    char reply[294];
    int16_t length = 0;
    KAVO_LIST_NAMES_CMD(nullptr, in.data(), static_cast<int32_t>(in.size()), reply, &length);
    const std::string b(reply, static_cast<size_t>(length));
    const bool ending = check_list_block(326, b);
    const TKavoListItemName n = KavoDecode326(qb(b));
    EXPECT_EQ(n.Selector, QChar('2'));
    if (ending) break;
    names.push_back(s(n.ProcessName));
    in = b;
  }
  EXPECT_EQ(names, PLAT_TCPIP_PROCESS_NAMES());
}

}  // namespace
