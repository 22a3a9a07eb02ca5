// File view (306) and file alter (307) on the files of a test node, for a
// logged-on user whose Linux account the test chooses: the blocks of EDIT,
// binary, code-700 and empty files put together; a file the account may not
// read refused with 48 even though this process is root; the alter steps
// seen through the file's attributes, the refusals of bad input, the order
// in which the steps stop, and renames and purges that the folders' rights
// allow or refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "collect/req_file.h"
#include "collect/tests/req_test_util.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "testing/node_fixture.h"
#include "util/ut_fileinfo.h"
#include "util/ut_logon.h"
#include "wire/wire_errmsg.h"

namespace {

namespace fs = std::filesystem;
using namespace reqtest;

constexpr uid_t NOBODY = 65534;

std::string digits(long v, int width) {
  std::string d = std::to_string(v);
  return std::string(static_cast<size_t>(width) - d.size(), '0') + d;
}

// The opens the handler made through the request context, closed when the
// test releases the context.
std::vector<int16_t> g_opens;

struct FileRequests : ::testing::Test {
  TestNode node{"VOLUME $WORK\nUSER OPS.GUEST 100,2 nobody\nUSER OPS.ROOT 100,1 root\n"};
  std::string data = node.root() + "/vol/DATA";

  void SetUp() override {
    // The guest's account must reach the node's volumes.
    fs::permissions(node.root(), fs::perms(0755));
    fs::create_directories(data + "/SUB");
    fs::create_directories(node.root() + "/vol/WORK/SUB");
    // The guest may write the volume's folder and the subvolume SUB (so it
    // may make subvolumes and move its files about); ROOTSUB is root's.
    EXPECT_EQ(0, chown(data.c_str(), NOBODY, NOBODY));
    EXPECT_EQ(0, chown((data + "/SUB").c_str(), NOBODY, NOBODY));
    fs::create_directories(data + "/ROOTSUB");
    fs::permissions(data + "/ROOTSUB", fs::perms(0755));
    g_new = true;
    g_opens.clear();
    REQ_FILE_HOOKS h;
    h.context_open = [](CONTEXT_CONTROL*, char* block, const char* name, int16_t length, int16_t* file,
                        int16_t options) -> int16_t {
      int16_t e = FILE_OPEN_(name, length, file, 0, 0, 0, 0, options);
      if (e != 0) {
        ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, e);
        return 2;
      }
      g_opens.push_back(*file);
      return 0;
    };
    REQ_FILE_SET_HOOKS(h);
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
  }
  void TearDown() override {
    release();
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    REQ_FILE_SET_HOOKS(REQ_FILE_HOOKS{});
  }
  // The request context goes: its clean-up runs as the general server's would.
  void release() {
    if (g_cleanup != nullptr && !g_context.empty()) g_cleanup(g_context.data());
    g_cleanup = nullptr;
    g_new = true;
    for (int16_t f : g_opens) FILE_CLOSE_(f);
    g_opens.clear();
  }

  static LOGON_BLOCK logon_of(int group, int user) {
    LOGON_BLOCK b{};
    std::memset(b.bytes, ' ', sizeof b.bytes);
    std::snprintf(b.bytes + 66, 11, "%05d%05d", group, user);
    b.bytes[76] = ' ';
    b.valid = -1;
    return b;
  }

  // A file of the node with a file code and contents, owned by uid.
  std::string make(const std::string& file, int16_t code, const std::string& bytes, uid_t owner = 0,
                   mode_t mode = 0644) {
    std::string name = "$DATA.SUB." + file;
    EXPECT_EQ(FEOK, FILE_CREATE_(name.data(), static_cast<int16_t>(name.size()), code));
    std::string path = data + "/SUB/" + file;
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(0, chown(path.c_str(), owner, owner == 0 ? 0 : owner));
    EXPECT_EQ(0, chmod(path.c_str(), mode));
    return name;
  }

  using HANDLER = int16_t (*)(CONTEXT_CONTROL*, const LOGON_BLOCK*, const char*, int32_t, char*, int16_t*, int16_t*);
  int16_t call(HANDLER h, const LOGON_BLOCK* logon, const std::string& in, std::string& out) {
    std::vector<char> block(9000, '\x7f');
    int16_t length = 0, maximum = 0;
    int16_t r = h(reinterpret_cast<CONTEXT_CONTROL*>(&g_context), logon, in.data(), static_cast<int32_t>(in.size()),
                  block.data(), &length, &maximum);
    out.assign(block.data(), static_cast<size_t>(length));
    return r;
  }

  // Every block of a view, each call given the block before as the request
  // (as the general server packs them); the last block's return code too.
  std::vector<std::string> view(const std::string& name, const LOGON_BLOCK& logon, int16_t* last = nullptr) {
    std::vector<std::string> blocks;
    std::string params = name;
    params.resize(47, ' ');
    std::string in = request(306, 248, params);
    for (int i = 0; i < 100; ++i) {
      std::string out;
      int16_t r = call(KAVO_FILE_VIEW_CMD, &logon, in, out);
      blocks.push_back(out);
      if (r != 5) {
        if (last) *last = r;
        release();
        return blocks;
      }
      in = out;
    }
    ADD_FAILURE() << "the view does not end";
    return blocks;
  }

  static std::string data_of(const std::string& b) {
    int n = std::atoi(b.substr(static_cast<size_t>(L306::COUNT.offset), 5).c_str());
    return b.substr(static_cast<size_t>(L306::DATA), static_cast<size_t>(n));
  }
};

// ---- 306 ------------------------------------------------------------------

TEST_F(FileRequests, ViewGivesEachKindOfFileInItsBlocksUntilTheBareEndBlock) {
  std::string zeros(5000, 'a');
  for (size_t i = 0; i < zeros.size(); i += 7) zeros[i] = '\0';
  std::string seven(300, 'x');
  for (size_t i = 0; i < seven.size(); ++i) seven[i] = static_cast<char>('A' + i % 26);
  struct CASE {
    const char* file;
    int16_t code;
    std::string bytes;
    std::vector<std::string> pieces;  // the data of each block, in order
    char edit;
  };
  const std::vector<CASE> cases = {
      {"EDITF", 101, "first line\nsecond\n\nlast without end", {"first line", "second", "", "last without end"}, 'T'},
      {"ZEROS", 0, zeros, {zeros.substr(0, 4096), zeros.substr(4096)}, 'F'},
      {"SEVEN", 700, seven, {seven.substr(0, 132), seven.substr(132, 132), seven.substr(264)}, 'F'},
      {"EMPTY", 0, "", {}, 'F'},
      // A text file of the host (code 0): its lines, CR LF one line end.
      {"LINUXTXT", 0, "one\r\ntwo\n\tthree \xc3\xa9\f\n", {"one", "two", "\tthree \xc3\xa9\f"}, 'T'},
      // Control bytes, or bytes that are no UTF-8: records.
      {"CONTROL", 0, "a\x01b\nc\n", {"a\x01b\nc\n"}, 'F'},
      {"LATIN1", 0, "caf\xe9\n", {"caf\xe9\n"}, 'F'},
  };
  const LOGON_BLOCK guest = logon_of(100, 2);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.file);
    std::string name = make(c.file, c.code, c.bytes);
    int16_t last = 0;
    std::vector<std::string> blocks = view(name, guest, &last);
    EXPECT_EQ(last, 3);
    ASSERT_EQ(blocks.size(), c.pieces.size() + 1);
    for (size_t i = 0; i < c.pieces.size(); ++i) {
      SCOPED_TRACE(i);
      const std::string& b = blocks[i];
      ASSERT_EQ(b[HS_ERROR_INDICATOR], '0') << error_text(b);
      std::string want = c.pieces[i];
      for (char& ch : want)
        if (ch == '\0') ch = '~';
      EXPECT_EQ(data_of(b), want);
      size_t length = 259 + want.size();
      length += length & 1;
      EXPECT_EQ(b.size(), length);
      EXPECT_EQ(b.substr(0, 6), digits(static_cast<long>(length), 6));
      EXPECT_EQ(b[L306::EDIT_FLAG.offset], c.edit);
      std::string line = c.edit == 'T' ? digits(static_cast<long>(i + 1), 7) + ".000" : "0000000.000";
      EXPECT_EQ(field(b, L306::LINE_NUMBER), line);
      EXPECT_EQ(b.find('<', 200), std::string::npos) << "no end mark after the data";
    }
    // The end of the file: the bare block, the view's context released.
    const std::string& end = blocks.back();
    EXPECT_EQ(end.size(), 259u);
    EXPECT_EQ(end[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(end.substr(200), std::string(59, ' '));
  }
}

TEST_F(FileRequests, ViewOfAFileTheUsersAccountMayNotReadIsRefusedWith48AndNoData) {
  std::string name = make("SECRET", 0, "not for the guest", 0, 0600);
  std::vector<std::string> blocks = view(name, logon_of(100, 2));
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0][HS_ERROR_INDICATOR], '2');
  EXPECT_NE(error_text(blocks[0]).find("48"), std::string::npos) << error_text(blocks[0]);
  EXPECT_EQ(blocks[0].find("not for"), std::string::npos);
  EXPECT_EQ(UT_FILEISOPEN(name.data(), static_cast<int16_t>(name.size())), 0);
  // The same file for an account that may read it.
  blocks = view(name, logon_of(100, 1));
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(data_of(blocks[0]), "not for the guest");
}

TEST_F(FileRequests, TheViewsOpenIsClosedWhenItsContextIsReleasedMidView) {
  std::string name = make("LONG", 0, std::string(10000, 'q'));
  LOGON_BLOCK guest = logon_of(100, 2);
  std::string params = name;
  params.resize(47, ' ');
  std::string out;
  ASSERT_EQ(call(KAVO_FILE_VIEW_CMD, &guest, request(306, 248, params), out), 5);
  int16_t n = static_cast<int16_t>(name.size());
  EXPECT_NE(UT_FILEISOPEN(name.data(), n), 0);
  release();  // the client went away
  EXPECT_EQ(UT_FILEISOPEN(name.data(), n), 0);
}

TEST_F(FileRequests, ViewWithoutALogonOrOfABadNameGetsAnErrorReply) {
  std::string params = "$DATA.SUB.NONE";
  params.resize(47, ' ');
  std::string out;
  EXPECT_EQ(call(KAVO_FILE_VIEW_CMD, nullptr, request(306, 248, params), out), 3);
  EXPECT_EQ(out[HS_ERROR_INDICATOR], '2');
  release();
  const LOGON_BLOCK guest = logon_of(100, 2);
  for (const char* bad : {"$DATA.SUB.NONE", "$DATA.../ETC", "$NOVOL.SUB.F"}) {
    SCOPED_TRACE(bad);
    std::vector<std::string> blocks = view(bad, guest);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][HS_ERROR_INDICATOR], '2');
    EXPECT_EQ(blocks[0].size(), 259u);
  }
}

// ---- 307 ------------------------------------------------------------------

struct ALTER_REQUEST {
  std::string r = request(307, 723);
  ALTER_REQUEST(const std::string& name) { put(200, name); }
  ALTER_REQUEST& put(int at, const std::string& text) {
    r.replace(static_cast<size_t>(at), text.size(), text);
    return *this;
  }
  ALTER_REQUEST& flag(int at, bool value) { return put(at, "T").put(at + 1, value ? "T" : "F"); }
};

int16_t item_of(const std::string& name, int16_t item) {
  char v[2] = {};
  int16_t got = 0;
  FILE_GETINFOLISTBYNAME_(name.data(), static_cast<int16_t>(name.size()), &item, 1, v, 2, &got);
  return be_get_i16(v, 0);
}

TEST_F(FileRequests, AlterSetsTheAttributesThatTheFileInformationThenShows) {
  std::string name = make("MINE", 0, "abc", NOBODY);
  std::string path = data + "/SUB/MINE";
  // PROGID and clear-on-purge first, so that the security keeps them.
  ALTER_REQUEST a(name);
  a.put(355, "T00123").put(336, "T00040").put(350, "Tnnnn").flag(346, true).flag(348, true);
  a.flag(330, true).flag(332, true).flag(334, true).flag(342, true).flag(344, true).flag(361, true).flag(363, true);
  a.put(249, "TOPS.GUEST");
  LOGON_BLOCK guest = logon_of(100, 2);
  std::string out;
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, a.r, out), 3);
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  EXPECT_EQ(out.size(), 724u);
  EXPECT_EQ(out.back(), '<');
  release();
  EXPECT_EQ(item_of(name, 42), 123);
  EXPECT_EQ(item_of(name, 52), 40);
  EXPECT_EQ(item_of(name, 59), 04444);  // NNNN
  EXPECT_EQ(item_of(name, 58), 100 << 8 | 2);
  for (int16_t it : {60, 61, 62, 63, 65, 66, 67, 70}) EXPECT_EQ(item_of(name, it), 1) << it;
  EXPECT_EQ(item_of(name, 73), 0) << "buffered writes: SETMODE 90 with 0";
  struct stat st{};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(st.st_uid, NOBODY);
}

TEST_F(FileRequests, AlterRenamesWithinTheVolumeAndPurgeWithRenameOnlyPurges) {
  LOGON_BLOCK guest = logon_of(100, 2);
  std::string out;
  std::string name = make("OLD", 42, "data", NOBODY);
  // A partial new name takes the current volume and subvolume.
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(name).put(373, "TNEW").r, out), 3);
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  release();
  EXPECT_FALSE(fs::exists(data + "/SUB/OLD"));
  EXPECT_TRUE(fs::exists(data + "/SUB/NEW"));
  EXPECT_EQ(item_of("$DATA.SUB.NEW", 42), 42) << "the attributes went with the file";
  // Another subvolume of the volume.
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST("$DATA.SUB.NEW").put(373, "TOTHER.NEWER").r, out), 3);
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  release();
  EXPECT_TRUE(fs::exists(data + "/OTHER/NEWER"));
  // Purge and rename: only the purge.
  std::string gone = make("GONE", 0, "x", NOBODY);
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(gone).put(248, "T").put(373, "TKEPT").r, out), 3);
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  release();
  EXPECT_FALSE(fs::exists(data + "/SUB/GONE"));
  EXPECT_FALSE(fs::exists(data + "/SUB/KEPT"));
}

TEST_F(FileRequests, AlterByNameAloneNeverOpensTheFile) {
  std::string name = make("BYNAME", 0, "x", NOBODY);
  LOGON_BLOCK guest = logon_of(100, 2);
  std::string out;
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(name).flag(361, true).put(355, "T00007").r, out), 3);
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  EXPECT_TRUE(g_opens.empty());
  EXPECT_EQ(item_of(name, 67), 1);
  EXPECT_EQ(item_of(name, 42), 7);
}

TEST_F(FileRequests, AlterRefusesBadInputAndKeepsTheStepsDoneBeforeIt) {
  LOGON_BLOCK guest = logon_of(100, 2);
  struct CASE {
    const char* what;
    int at;
    std::string text;
    const char* error;  // the start of the error text
    int audited;        // the audited flag (361, step 5) after the request
  };
  // The file code (step 4) fails before the audited flag is set; every other
  // step comes after it.
  const std::vector<CASE> cases = {
      {"file code", 355, "T12A45", "Bad maximum number of extents specified", 0},
      {"maximum extents", 336, "T0004x", "Bad maximum number of extents specified", 1},
      {"allocate extents", 366, "T-0001", "Bad maximum number of extents specified", 1},
      {"security", 350, "TNNXN", "Bad security string specified", 1},
      {"owner", 249, "TNO.SUCHUSER", "A bad User ID was specified", 1},
      {"owner blank", 249, "T", "A bad User ID was specified", 1},
      {"another volume", 373, "T$WORK.SUB.F", "", 1},
      {"a bad new name", 373, "T../X", "", 1},
  };
  int k = 0;
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = make("BAD" + std::to_string(k++), 0, "x", NOBODY);
    std::string out;
    EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(name).flag(361, true).put(c.at, c.text).r, out), 3);
    release();
    ASSERT_EQ(out[HS_ERROR_INDICATOR], '2');
    std::string text = error_text(out);
    EXPECT_EQ(text.rfind(c.error, 0), 0u) << text;
    EXPECT_EQ(item_of(name, 67), c.audited) << "the steps before stay done, the later ones are not done";
  }
  // The other volume is file-system error 13; the file stays where it was.
  std::string name = make("STAY", 0, "x", NOBODY);
  std::string out;
  call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(name).put(373, "T$WORK.SUB.STAY").r, out);
  release();
  EXPECT_NE(error_text(out).find("13"), std::string::npos) << error_text(out);
  EXPECT_TRUE(fs::exists(data + "/SUB/STAY"));
  EXPECT_FALSE(fs::exists(node.root() + "/vol/WORK/SUB/STAY"));
}

TEST_F(FileRequests, AlterOfAFileTheUserDoesNotOwnIs48AndChangesNothing) {
  std::string name = make("ROOTS", 5, "x");
  std::string path = data + "/SUB/ROOTS";
  LOGON_BLOCK guest = logon_of(100, 2);
  struct CASE {
    const char* what;
    int at;
    std::string text;
  };
  const std::vector<CASE> cases = {{"file code", 355, "T00009"}, {"security", 350, "TNNNN"},
                                   {"owner", 249, "TOPS.GUEST"}, {"purge data", 372, "T"},
                                   {"rename", 373, "TTAKEN"},    {"purge", 248, "T"}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(name).put(c.at, c.text).r, out), 3);
    release();
    ASSERT_EQ(out[HS_ERROR_INDICATOR], '2');
    EXPECT_NE(error_text(out).find("48"), std::string::npos) << error_text(out);
    struct stat st{};
    ASSERT_EQ(0, stat(path.c_str(), &st));
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_size, 1);
    EXPECT_EQ(item_of(name, 42), 5);
  }
  // The guest may not give its own file away either: the kernel decides.
  std::string mine = make("GIVE", 0, "x", NOBODY);
  std::string out;
  call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(mine).put(249, "TOPS.ROOT").r, out);
  release();
  EXPECT_NE(error_text(out).find("48"), std::string::npos) << error_text(out);
  struct stat st{};
  ASSERT_EQ(0, stat((data + "/SUB/GIVE").c_str(), &st));
  EXPECT_EQ(st.st_uid, NOBODY);
}

// A rename or purge is the user's own: its own file cannot be moved into,
// out of, or purged from a folder the user may not write, and can where the
// user may.
TEST_F(FileRequests, AlterMovesAndPurgesOnlyWhereTheUsersFolderRightsAllow) {
  LOGON_BLOCK guest = logon_of(100, 2);
  auto in_rootsub = [&](const std::string& file) {
    const std::string path = data + "/ROOTSUB/" + file;
    std::ofstream(path) << "kept";
    EXPECT_EQ(0, chown(path.c_str(), NOBODY, NOBODY));
    return "$DATA.ROOTSUB." + file;
  };
  struct CASE {
    const char* what;
    std::string name;
    int at;
    std::string text;
    std::string stays;  // the file that must still be there, unchanged
  };
  const std::vector<CASE> refused = {
      {"moved into root's subvolume", make("INTO", 0, "kept", NOBODY), 373, "TROOTSUB.INTO", data + "/SUB/INTO"},
      {"moved out of root's subvolume", in_rootsub("OUTOF"), 373, "TSUB.OUTOF", data + "/ROOTSUB/OUTOF"},
      {"renamed within root's subvolume", in_rootsub("WITHIN"), 373, "TOTHER", data + "/ROOTSUB/WITHIN"},
      {"purged from root's subvolume", in_rootsub("PURGED"), 248, "T", data + "/ROOTSUB/PURGED"},
  };
  for (const CASE& c : refused) {
    SCOPED_TRACE(c.what);
    std::string out;
    EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(c.name).put(c.at, c.text).r, out), 3);
    release();
    ASSERT_EQ(out[HS_ERROR_INDICATOR], '2');
    EXPECT_NE(error_text(out).find("48"), std::string::npos) << error_text(out);
    std::ifstream in(c.stays);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "kept");
  }
  EXPECT_FALSE(fs::exists(data + "/ROOTSUB/INTO"));
  EXPECT_FALSE(fs::exists(data + "/SUB/OUTOF"));
  EXPECT_FALSE(fs::exists(data + "/ROOTSUB/OTHER"));

  // In the guest's own folders both are done; a clear-on-purge file's data
  // is overwritten as it goes (seen through a second name of it).
  std::string out;
  std::string moved = make("MOVED", 0, "data", NOBODY);
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(moved).put(373, "TNEWSUB.MOVED").r, out), 3);
  release();
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  EXPECT_TRUE(fs::exists(data + "/NEWSUB/MOVED"));
  EXPECT_FALSE(fs::exists(data + "/SUB/MOVED"));
  std::string purged = make("CLEARED", 0, "secret data", NOBODY);
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(purged).flag(348, true).r, out), 3);
  release();
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  const std::string second = node.root() + "/second-name";
  ASSERT_EQ(0, link((data + "/SUB/CLEARED").c_str(), second.c_str()));
  EXPECT_EQ(call(KAVO_FILE_ALTER_CMD, &guest, ALTER_REQUEST(purged).put(248, "T").r, out), 3);
  release();
  ASSERT_EQ(out[HS_ERROR_INDICATOR], '0') << error_text(out);
  EXPECT_FALSE(fs::exists(data + "/SUB/CLEARED"));
  std::ifstream in(second, std::ios::binary);
  const std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(left, std::string(11, '\0'));
}

}  // namespace
