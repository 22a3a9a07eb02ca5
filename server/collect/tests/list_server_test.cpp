// The listings (301 to 305, 317, 302, 383, 318, 326) on the real server
// family (kavo-server) in a test node, asked with kavo-request on loopback,
// its re-send option taking the blocks that follow. Every block goes
// through the client's decoder of its code (field by field against its
// bytes), and the tests hold the decoded values against the node. One
// family serves every test of the program: the tests only read the node,
// except for the files and processes each makes for itself under names no
// other test lists.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collect/tests/req_list_cache.h"
#include "collect/tests/req_test_util.h"
#include "collect/tests/req_tool_blocks.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/proc/procinfo.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

// The client's decoders after the server's headers (Qt's "slots" is a macro).
#include "client/net/tests/list_columns.h"

namespace {

namespace fs = std::filesystem;
using namespace reqtool;
using reqtest::put;

// A block as the client's decoder of its code reads it (ask() has held
// every block's decoded fields against its bytes).
QByteArray q(const BLOCK& b) { return statuscheck::qb(b.bytes); }
std::string t(const QString& v) { return v.toStdString(); }
std::string field(const BLOCK& b, const WIRE_FIELD& f, int i = 0) { return reqtest::field(b.bytes, f, i); }

const char kSpoolConf[] =
    "SUPERVISOR $SPLS STANDARD\n"
    "COLLECTOR $SPLS $S 1000\n"
    "PRINT $SPLS $SPRT\n"
    "DEVICE $SPLS $LP1 $SPRT\n"
    "LOCATION $SPLS #DEFAULT.LP1 $LP1\n"
    "OPERATORS 255\n";

class ListServer : public ::testing::Test {
 public:
  static inline std::unique_ptr<TestProcNode> node;
  static inline TEST_KAVO_SERVER server;
  static inline uint16_t port = 0;
  static inline std::string log, home;
  static inline std::string start_error = "the family was not started";
  // How long kavo-request waits for a block. The general servers run at
  // the batch priority (nice 12): on a busy host they get a small share of
  // a core, so the wait is this host's own figure, measured once the family
  // answers: ten times what a listing of one file's openers takes here (it
  // reads every descriptor of the host, the costly part of every 317), and
  // at least 15 s. While the family starts it is a minute: a request that
  // is given up on would keep a general server busy for nothing.
  static inline int wait_ms = 60000;

  static void create(const std::string& name, size_t bytes) {
    ASSERT_EQ(0, FILE_CREATE_(name.data(), static_cast<int16_t>(name.size())));
    std::string path;
    ASSERT_EQ(0, PLAT_NAME_TO_PATH(name, path));
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'd');
  }

  static void SetUpTestSuite() {
    // $VDISK: a virtual disk on the pool of $DATA and $WORK. $ZPNS: the
    // node's OSS name server.
    node = std::make_unique<TestProcNode>(
        "BACKEND cpu real\nBACKEND process real\nVOLUME $WORK\nVIRTUAL-DISK $VDISK POOL1 $DATA $WORK\n"
        "SET OSS-NAME-SERVERS $ZPNS\n");
    fs::create_directories(node->root() + "/vol/WORK");
    fs::create_directories(node->root() + "/vol/VDISK");
    create("$VDISK.SUB.HELD", 12);
    create("$WORK.NS.HELD", 1);
    // $DATA.KS: a key-sequenced file with its sidecar attributes (file
    // code 700); $DATA.PLAIN: unstructured files of known sizes.
    ASSERT_EQ(0, FILE_CREATE_("$DATA.KS.ORDERS", 15, 700, 10, 10, 16, 3, 0, 100, 4096, 8, 0));
    // $WORK.KEYS.KEYED: two alternate keys in one alternate-key file, two
    // secondary partitions.
    FS_KEY_DEFS keys;
    keys.alt_keys.resize(2);
    keys.alt_keys[0].specifier = 0x414B;  // "AK"
    keys.alt_keys[0].offset = 8;
    keys.alt_keys[0].length = 6;
    keys.alt_keys[1].specifier = 0x4E4D;  // "NM"
    keys.alt_keys[1].offset = 300;
    keys.alt_keys[1].length = 10;
    keys.alt_keys[1].null_defined = true;
    keys.alt_keys[1].null_value = 32;
    keys.alt_keys[1].unique = true;
    keys.alt_key_files = {"$WORK.KEYS.KEYALT"};
    keys.partitions = {{"$PART1", "G"}, {"$PART2", "P"}};
    std::string why;
    ASSERT_EQ(0, FS_CREATE_KEYED("$WORK.KEYS.KEYED", 16, 0, 10, 10, 16, 3, 0, 400, 4096, 8, 0, keys, &why)) << why;
    create("$DATA.PLAIN.ALPHA", 5000);
    create("$DATA.PLAIN.BETA", 123);
    create("$DATA.PLAIN.GAMMA", 0);
    create("$DATA.OPEN.SHARED", 30);
    // Never listed: a dot file, a lower-case name, a link out of the volume.
    node->write_file("vol/DATA/PLAIN/.hidden", "x");
    node->write_file("vol/DATA/PLAIN/lower", "x");
    ::symlink("/etc/passwd", (node->root() + "/vol/DATA/PLAIN/PASSWD").c_str());
    ::symlink("/etc", (node->root() + "/vol/DATA/ETC").c_str());
    node->write_file("vol/DATA/#1234", std::string(77, 'x'));
    // A subvolume of many files that a filter searches through.
    fs::create_directories(node->root() + "/vol/WORK/MANY");
    for (int i = 0; i < 3000; ++i) std::ofstream(node->root() + "/vol/WORK/MANY/F" + std::to_string(i));
    // $DATA has a line in the storage state file, $WORK none.
    node->write_file("storage/cache", reqtest::STORAGE_CACHE_LINE());
    node->write_file("spool/spooler.conf", kSpoolConf);
    node->add_program("$SYSTEM.SYSTEM.LISTOPEN", KAVO_LISTOPENER_PATH);
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    start_error = server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), port, log, home, {"--conf", "interval 5"});
    // The first request waits until process control has a general server
    // (five minutes at most).
    const auto begun = std::chrono::steady_clock::now();
    while (start_error.empty() && ask(302, 250, put(201, "$DATA", put(200, "0"))).empty()) {
      if (std::chrono::steady_clock::now() - begun > std::chrono::minutes(5)) start_error = "302 was not answered";
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (start_error.empty()) {
      const auto t0 = std::chrono::steady_clock::now();
      if (ask(317, 250, put(201, "$DATA.PLAIN.GAMMA", put(200, "1"))).empty()) start_error = "317 was not answered";
      const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
      wait_ms = std::max(15000, static_cast<int>(10 * took.count()));
      std::cerr << "one file's openers in " << took.count() << " ms: blocks are awaited " << wait_ms << " ms\n";
    }
    // The name server runs from the start (kavo-server starts the node's
    // OSS name servers), so that the collectors have seen it by the time the
    // name lists are asked.
    std::string out;
    if (start_error.empty()) {
      node->run(std::string("'") + KAVO_PS_PATH + "' list", &out);
      if (out.find("$ZPNS") == std::string::npos) start_error = "the name server does not run:\n" + out;
    }
  }
  static void TearDownTestSuite() {
    std::string out;  // the name lists' case has stopped it already
    if (server.pid > 0) node->run(std::string("'") + KAVO_PS_PATH + "' stop '$ZPNS'", &out);
    if (server.pid > 0 && !server.stop()) std::cerr << "kavo-server did not stop\n" << slurp(log);
    node.reset();
  }
  void SetUp() override { ASSERT_EQ(start_error, ""); }
  void TearDown() override {
    if (HasFailure()) std::cerr << "--- kavo-server log\n" << slurp(log) << "--- home\n" << slurp(home);
  }

  // One request of `length` bytes ('<' last) with its parameters from 200,
  // through to its final block.
  static std::vector<BLOCK> ask(int code, int length, std::string params, const std::string& extra = "") {
    params.resize(static_cast<size_t>(length - 201), ' ');
    std::string pfile = node->root() + "/params.txt";
    std::ofstream(pfile, std::ios::binary) << params;
    std::string cmd = std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code " +
                      std::to_string(code) + " --file '" + pfile + "' --wait " + std::to_string(wait_ms) +
                      " --continue 100 " + extra + " 2>&1";
    // The listener is open only while a connection task waits: a quick
    // series of connections may find it closed for a moment.
    std::string out;
    for (int i = 0; i < 100; ++i) {
      out = TEST_COMMAND_OUTPUT(cmd);
      if (out.find("cannot connect") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::vector<BLOCK> blocks = blocks_of(out);
    decode_all(code, blocks);
    return blocks;
  }
  // Every block through the client's decoder of its code, field by field
  // against its bytes; a row is no ending, the final block is one (the
  // error replies aside, and the hand-backs of a long search, which the
  // client sends again without showing them: flag_aio '1').
  static void decode_all(int code, const std::vector<BLOCK>& blocks) {
    for (size_t i = 0; i < blocks.size(); ++i) {
      SCOPED_TRACE("block " + std::to_string(i) + " of " + std::to_string(code) + ", as the client decodes it");
      const bool ending = statuscheck::check_list_block(code, blocks[i].bytes);
      auto e = blocks[i].f.find("error_indicator");
      if (e != blocks[i].f.end() && e->second == "0" && blocks[i].f.at("flag_aio") != "1") {
        EXPECT_EQ(ending, i + 1 == blocks.size());
      }
    }
  }
  // The names of a listing's rows as the client decodes them.
  static std::vector<std::string> names(const std::vector<BLOCK>& b, int code) {
    std::vector<std::string> v;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
      const QByteArray r = statuscheck::qb(b[i].bytes);
      const QString n = code == 301   ? KavoDecode301(r).Name
                        : code == 302 ? KavoDecode302(r).Name
                        : code == 317 ? KavoDecode317(r).Name
                        : code == 318 ? KavoDecode318(r).VolumeName
                                      : KavoDecode383(r).Name;
      v.push_back(n.toStdString());
    }
    return v;
  }
};

// Every block of a listing: its form's length, the code, N, the flags and
// the last byte. Rows say more follows ('0'), the final block ends the
// stream ('2') and is the code's whole block with its '<'; a full form's
// row ends with '<' too, a short form's row ends after its last field.
// "Searching at" replies (error 3) and 317's hand-backs without a text ask
// the client to send again ('1').
void expect_blocks(const std::vector<BLOCK>& blocks, const WIRE_LAYOUT& whole, const WIRE_LAYOUT& row) {
  ASSERT_FALSE(blocks.empty());
  for (size_t i = 0; i < blocks.size(); ++i) {
    SCOPED_TRACE(i);
    const BLOCK& b = blocks[i];
    const bool last = i + 1 == blocks.size();
    // A hand-back of a long search: "Searching at" (error 3), or 317's
    // without a text.
    const bool progress = b.f.at("error_indicator") == "3" || (!last && b.f.at("flag_aio") == "1");
    const WIRE_LAYOUT& l = last || progress ? whole : row;
    const std::string length = std::to_string(l.length);
    EXPECT_EQ(b.f.at("msg_length"), std::string(6 - length.size(), '0') + length);
    EXPECT_EQ(b.f.at("sub_msg_nbr"), "000" + std::to_string(whole.code));
    EXPECT_EQ(b.f.at("resend_length"), "000" + std::to_string(whole.resend));
    EXPECT_EQ(b.f.at("flag_repetition_used"), "F");
    EXPECT_EQ(b.bytes.size(), static_cast<size_t>(l.length));
    if (progress) {
      EXPECT_EQ(b.f.at("flag_aio"), "1");
      continue;
    }
    EXPECT_EQ(b.f.at("flag_stream"), last ? "2" : "0");
    if (!last) {
      EXPECT_EQ(b.f.at("error_indicator"), "0") << b.f.at("error_text");
    }
    if (&l == &whole) {
      EXPECT_EQ(b.bytes.back(), '<');
    }
  }
}
void expect_blocks(const std::vector<BLOCK>& blocks, const WIRE_LAYOUT& whole) { expect_blocks(blocks, whole, whole); }

// The owner "group,user" and the security of a file as the platform reads them.
std::string owner_of(const std::string& name) {
  const int16_t items[] = {58};
  char res[4] = {};
  int16_t rl = 0;
  if (FILE_GETINFOLISTBYNAME_(name.data(), static_cast<int16_t>(name.size()), items, 1, res, sizeof res, &rl) > 2)
    return "?";
  const int id = (static_cast<uint8_t>(res[0]) << 8) | static_cast<uint8_t>(res[1]);
  return std::to_string((id >> 8) & 0xff) + "," + std::to_string(id & 0xff);
}

// ---- 301 ----------------------------------------------------------------------------

void files_of_two_subvolumes_by_includes_and_an_omit() {
  using S = ListServer;
  // Names only: the includes' files in their order, the omit left out,
  // each with its name pieces.
  std::vector<BLOCK> b = S::ask(301, 1266, put(265, "+$DATA.PLAIN.* $DATA.KS.* -$DATA.PLAIN.BETA", put(200, "0")));
  expect_blocks(b, L301::LAYOUT, L301N::LAYOUT);
  EXPECT_EQ(S::names(b, 301), (std::vector<std::string>{"$DATA.PLAIN.ALPHA", "$DATA.PLAIN.GAMMA", "$DATA.KS.ORDERS"}));
  ASSERT_EQ(b.size(), 4u);
  const TKavoListFile alpha = KavoDecode301(q(b[0]));
  EXPECT_EQ(t(alpha.Node), "\\TEST1");
  EXPECT_EQ(t(alpha.Volume), "$DATA");
  EXPECT_EQ(t(alpha.Subvol), "PLAIN");
  EXPECT_EQ(t(alpha.File), "ALPHA");
  EXPECT_EQ(t(KavoDecode301(q(b[2])).Subvol), "KS");
  EXPECT_TRUE(KavoDecode301(q(b.back())).Ending);

  // The full form: the size on disk, the owner and security of the file.
  std::vector<BLOCK> full = S::ask(301, 1266, put(248, "T", put(201, "$DATA.PLAIN.ALPHA", put(200, "1"))));
  expect_blocks(full, L301::LAYOUT);
  ASSERT_EQ(full.size(), 2u);
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.PLAIN.ALPHA", path));
  const TKavoListFile file = KavoDecode301(q(full[0]));
  EXPECT_EQ(file.EndOfFile, static_cast<long long>(fs::file_size(path)));
  EXPECT_EQ(t(file.FileTypeText), "unstructured");
  EXPECT_EQ(t(file.Owner), owner_of("$DATA.PLAIN.ALPHA"));
  EXPECT_EQ(file.Security.size(), 4);
  EXPECT_TRUE(file.SecurityGuardian);
  EXPECT_FALSE(file.Open);
  std::vector<BLOCK> ks = S::ask(301, 1266, put(248, "T", put(201, "$DATA.KS.ORDERS", put(200, "1"))));
  ASSERT_EQ(ks.size(), 2u);
  const TKavoListFile orders = KavoDecode301(q(ks[0]));
  EXPECT_EQ(t(orders.FileTypeText), "key-sequenced");
  EXPECT_EQ(orders.FileCode, 700);
  EXPECT_EQ(orders.RecordLength, 100);
  EXPECT_EQ(orders.KeyLength, 8);

  // The end-of-file form while this test holds BETA open.
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.BETA", 16, &f));
  std::vector<BLOCK> eof = S::ask(301, 1266, put(248, "TT", put(201, "$DATA.PLAIN.*", put(200, "1"))));
  FILE_CLOSE_(f);
  expect_blocks(eof, L301::LAYOUT, L301E::LAYOUT);
  ASSERT_EQ(eof.size(), 4u);
  EXPECT_EQ(S::names(eof, 301),
            (std::vector<std::string>{"$DATA.PLAIN.ALPHA", "$DATA.PLAIN.BETA", "$DATA.PLAIN.GAMMA"}));
  EXPECT_FALSE(KavoDecode301(q(eof[0])).Open);
  EXPECT_TRUE(KavoDecode301(q(eof[1])).Open);
  EXPECT_EQ(KavoDecode301(q(eof[1])).EndOfFile, 123);
  EXPECT_EQ(KavoDecode301(q(eof[1])).FileCode, -1) << "not in the end-of-file form";
}

void a_file_code_no_file_has() {
  using S = ListServer;
  std::vector<BLOCK> b = S::ask(301, 1266, put(251, "T09999", put(201, "$WORK.MANY.*", put(200, "0"))));
  expect_blocks(b, L301::LAYOUT);
  ASSERT_EQ(b.size(), 3000u / 501 + 1);
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    EXPECT_EQ(b[i].f.at("error_indicator"), "3");
    EXPECT_EQ(b[i].f.at("error_text").rfind("Searching at file : $WORK.MANY.F", 0), 0u) << b[i].f.at("error_text");
  }
  EXPECT_EQ(b.back().f.at("error_indicator"), "0");
  EXPECT_TRUE(KavoDecode301(q(b.back())).Ending);
}

void bad_input() {
  using S = ListServer;
  std::string many;
  for (int i = 0; i < 41; ++i) many += "$DATA.PLAIN.F" + std::to_string(i) + " ";
  struct CASE {
    const char* what;
    int code, length;
    std::string params;
    const char* text;  // the start of error_text
  } cases[] = {
      {"resolve level", 301, 1266, put(201, "$DATA.*.*", put(200, "9")), "Invalid file name resolve level specified"},
      {"41 includes", 301, 1266, put(265, many, put(200, "0")), "Maximum entities allowed has been exceeded"},
      {"file code", 301, 1266, put(251, "T12X45", put(201, "$DATA.*.*", put(200, "0"))),
       "Internal error - Bad Data-type-code"},
      {"threshold", 301, 1266, put(261, "1A0", put(201, "$DATA.*.*", put(200, "0"))), "Bad percentage value specified"},
      {"slash", 301, 1266, put(201, "$DATA.PLAIN/../../etc", put(200, "0")), "File System error (13)"},
      {"dot dot", 301, 1266, put(201, "$DATA...PLAIN", put(200, "0")), "File System error (13)"},
      {"317 resolve level", 317, 250, put(201, "$DATA.*.*", put(200, "X")), "Invalid file name resolve level specified"},
      {"318 resolve level", 318, 250, put(201, "$*", put(200, "4")), "Invalid file name resolve level specified"},
      {"303 slash", 303, 248, put(200, "$DATA.PLAIN/../x"), "File System error (13)"},
  };
  const WIRE_LAYOUT* whole[] = {&L301::LAYOUT, &L317::LAYOUT, &L318::LAYOUT, &L303::LAYOUT};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BLOCK> b = S::ask(c.code, c.length, c.params);
    ASSERT_EQ(b.size(), 1u);
    for (const WIRE_LAYOUT* l : whole)
      if (l->code == c.code) expect_blocks(b, *l);
    EXPECT_EQ(b[0].f.at("error_indicator"), "2");
    EXPECT_EQ(b[0].f.at("error_text").rfind(c.text, 0), 0u) << b[0].f.at("error_text");
  }
  // Every name of every volume: none from the links out of the volume.
  std::vector<BLOCK> all = S::ask(301, 1266, put(201, "$DATA.*.*", put(200, "0")));
  expect_blocks(all, L301::LAYOUT, L301N::LAYOUT);
  std::vector<std::string> n = S::names(all, 301);
  EXPECT_NE(std::find(n.begin(), n.end(), "$DATA.PLAIN.ALPHA"), n.end());
  for (const std::string& name : n) {
    EXPECT_EQ(name.find("PASSWD"), std::string::npos) << name;
    EXPECT_EQ(name.find("ETC"), std::string::npos) << name;
    EXPECT_EQ(name.find("hidden"), std::string::npos) << name;
    EXPECT_EQ(name.find("lower"), std::string::npos) << name;
  }
}

// ---- 303, 304, 305 -------------------------------------------------------------------

void a_file_without_partitions_or_alternate_keys() {
  using S = ListServer;
  const std::pair<int, const WIRE_LAYOUT*> codes[] = {{303, &L303::LAYOUT}, {304, &L304::LAYOUT}, {305, &L305::LAYOUT}};
  for (const auto& [code, l] : codes) {
    SCOPED_TRACE(code);
    std::vector<BLOCK> b = S::ask(code, 248, put(200, "$DATA.KS.ORDERS"));
    ASSERT_EQ(b.size(), 1u);
    expect_blocks(b, *l);
    EXPECT_EQ(b[0].f.at("error_indicator"), "0") << b[0].f.at("error_text");
  }
}

void a_file_with_partitions_and_alternate_keys() {
  using S = ListServer;
  auto num = [](const std::string& t) { return t.empty() ? std::string() : std::to_string(std::stol(t)); };
  std::vector<BLOCK> p = S::ask(303, 248, put(200, "$WORK.KEYS.KEYED"));
  ASSERT_EQ(p.size(), 3u) << "two partitions and the end block";
  expect_blocks(p, L303::LAYOUT);
  const char* parts[][2] = {{"$PART1", "G"}, {"$PART2", "P"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(field(p[i], L303::NAME), parts[i][0]);
    EXPECT_EQ(field(p[i], L303::VOLUME), parts[i][0]);
    EXPECT_EQ(num(field(p[i], L303::PARTITION)), std::to_string(i + 1));
    EXPECT_EQ(field(p[i], L303::PARTIAL_KEY).substr(0, 1), parts[i][1]);
  }
  std::vector<BLOCK> k = S::ask(305, 248, put(200, "$WORK.KEYS.KEYED"));
  ASSERT_EQ(k.size(), 3u);
  expect_blocks(k, L305::LAYOUT);
  struct KEY {
    const char* spec;
    const char* length;
    const char* offset;
    const char* null_value;
    const char* flags;  // null defined, unique, no auto update, insertion order
  };
  const KEY keys[] = {{"16715", "6", "8", "", "FFFF"}, {"20045", "10", "300", "32", "TTFF"}};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(num(field(k[i], L305::KEY_SPECIFIER)), keys[i].spec);
    EXPECT_EQ(num(field(k[i], L305::KEY_LENGTH)), keys[i].length);
    EXPECT_EQ(num(field(k[i], L305::KEY_OFFSET)), keys[i].offset);
    EXPECT_EQ(num(field(k[i], L305::KEY_FILE)), "0");
    EXPECT_EQ(num(field(k[i], L305::NULL_VALUE)), keys[i].null_value);
    EXPECT_EQ(field(k[i], L305::NULL_DEFINED) + field(k[i], L305::UNIQUE) + field(k[i], L305::NO_AUTO_UPDATE) +
                  field(k[i], L305::INSERTION_ORDER),
              keys[i].flags);
  }
  std::vector<BLOCK> f = S::ask(304, 248, put(200, "$WORK.KEYS.KEYED"));
  ASSERT_EQ(f.size(), 2u);
  expect_blocks(f, L304::LAYOUT);
  EXPECT_EQ(field(f[0], L304::NAME), "$WORK.KEYS.KEYALT");
  EXPECT_EQ(field(f[0], L304::FILE), "KEYALT");
  EXPECT_EQ(num(field(f[0], L304::ENTRY)), "0");
}

// ---- 317 ----------------------------------------------------------------------------

void a_shell_and_a_node_program_as_openers() {
  using S = ListServer;
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.OPEN.SHARED", path));
  // A file only the shell holds open: no process of the node does.
  S::create("$WORK.HOSTOPEN.ONLY", 10);
  std::string host_only;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$WORK.HOSTOPEN.ONLY", host_only));
  const std::string ready = S::node->root() + "/shell.ready";
  // Kept on one core, so that the CPU the node reads of it holds; it stays
  // until this case has done with it (however long the listings take).
  const int shell = std::stoi(TEST_COMMAND_OUTPUT("taskset -c " + std::to_string(sched_getcpu()) + " sh -c 'exec 3<" +
                                                  path + " 4<" + host_only + "; touch " + ready +
                                                  "; exec sleep 3600' >/dev/null 2>&1 & echo $!"));
  const std::unique_ptr<const int, void (*)(const int*)> end_shell(&shell, [](const int* pid) { ::kill(*pid, SIGKILL); });
  std::string out;
  ASSERT_EQ(0, S::node->run(std::string("'") + KAVO_RUN_PATH + "' --name '$WOPN' '$SYSTEM.SYSTEM.LISTOPEN' '$DATA.OPEN.SHARED'",
                         &out))
      << out;
  for (int i = 0; i < 500 && ::access(ready.c_str(), F_OK) != 0; ++i) ::usleep(10000);
  // The writer is listed once its open is registered.
  std::vector<BLOCK> b;
  for (int i = 0; i < 20; ++i) {
    b = S::ask(317, 250, put(201, "$DATA.OPEN.SHARED", put(200, "1")));
    if (b.size() >= 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  // A pattern finds the file only the shell holds open, through the search
  // of the subvolume's files and through the volume's open files: a host
  // process is no opener the node has registered.
  for (const char* pattern : {"$WORK.HOSTOPEN.*", "$WORK.*"}) {
    SCOPED_TRACE(pattern);
    std::vector<BLOCK> p = S::ask(317, 250, put(201, pattern, put(200, "1")));
    expect_blocks(p, L317::LAYOUT);
    int shells = 0, handbacks = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i) {
      const TKavoListOpener o = KavoDecode317(q(p[i]));
      if (t(o.Name) == "$WORK.HOSTOPEN.ONLY" && o.PrimaryPin == shell % 100000) ++shells;
      handbacks += p[i].f.at("flag_aio") == "1" ? 1 : 0;
    }
    EXPECT_EQ(shells, 1);
    // The volume's 3,000 files nobody opened are looked at 501 a request.
    if (std::string(pattern) == "$WORK.*") {
      EXPECT_GE(handbacks, 3000 / 501);
    }
  }
  // A virtual disk's name alone: every file of it, the one this test holds
  // open listed with its opener.
  {
    int16_t f = -1;
    ASSERT_EQ(0, FILE_OPEN_("$VDISK.SUB.HELD", 15, &f));
    std::vector<BLOCK> v = S::ask(317, 250, put(201, "$VDISK", put(200, "1")));
    FILE_CLOSE_(f);
    expect_blocks(v, L317::LAYOUT);
    EXPECT_EQ(S::names(v, 317), (std::vector<std::string>{"$VDISK.SUB.HELD"}));
    if (v.size() == 2) {
      EXPECT_EQ(KavoDecode317(q(v[0])).PrimaryPin, ::getpid() % 100000);
      EXPECT_EQ(t(KavoDecode317(q(v[0])).Access), "read/write");
    }
  }
  std::string ps;
  S::node->run(std::string("'") + KAVO_PS_PATH + "' list", &ps);
  S::node->run(std::string("'") + KAVO_PS_PATH + "' stop '$WOPN'");
  expect_blocks(b, L317::LAYOUT);
  ASSERT_EQ(b.size(), 3u) << ps;
  EXPECT_EQ(S::names(b, 317), (std::vector<std::string>{"$DATA.OPEN.SHARED", "$DATA.OPEN.SHARED"}));
  // First the node's own open: the program's process name, CPU and PIN as
  // the node lists them, write only, its program file.
  const TKavoListOpener w = KavoDecode317(q(b[0]));
  EXPECT_EQ(t(w.Access), "write only");
  EXPECT_EQ(t(w.Exclusion), "shared");
  EXPECT_EQ(t(w.PrimaryProcess).rfind("$WOPN", 0), 0u) << t(w.PrimaryProcess);
  const std::string cpu_pin = std::to_string(w.PrimaryCpu) + "," + std::to_string(w.PrimaryPin);
  std::string wopn_line;
  std::istringstream lines(ps);
  for (std::string l; std::getline(lines, l);)
    if (l.find("$WOPN") != std::string::npos) wopn_line = l;
  EXPECT_EQ(wopn_line.rfind(cpu_pin + " ", 0), 0u) << cpu_pin << " in\n" << ps;
  EXPECT_EQ(t(w.Program), "$SYSTEM.SYSTEM.LISTOPEN");
  // Then the shell, a host process: its PIN its pid, read only, no backup,
  // its program the executable it runs.
  const TKavoListOpener sh = KavoDecode317(q(b[1]));
  EXPECT_EQ(sh.PrimaryPin, shell % 100000);
  EXPECT_EQ(sh.PrimaryCpu, PI_CPU_OF_PID(shell));  // as the process screens give it
  EXPECT_EQ(t(sh.PrimaryProcess), "");
  EXPECT_EQ(t(sh.Access), "read only");
  EXPECT_EQ(t(sh.Exclusion), "shared");
  EXPECT_EQ(sh.SyncDepth, 0);
  EXPECT_EQ(t(sh.BackupProcess), "");
  EXPECT_EQ(sh.BackupPin, -1);
  EXPECT_NE(t(sh.Program).find("sleep"), std::string::npos) << t(sh.Program);
}

// More openers of one file than a reply holds: the server sends the later
// replies of the listing ahead of the client's next continuation, and every
// opener is listed, each once.
void more_openers_than_a_reply_holds() {
  using S = ListServer;
  S::create("$WORK.MANYOPEN.HELD", 10);
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$WORK.MANYOPEN.HELD", path));
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<pid_t> children;
  for (int i = 0; i < 150; ++i) {
    const pid_t c = ::fork();
    if (c == 0) {
      ::alarm(600);
      for (;;) ::pause();
    }
    if (c > 0) children.push_back(c);
  }
  ::close(fd);
  std::vector<BLOCK> b = S::ask(317, 250, put(201, "$WORK.MANYOPEN.HELD", put(200, "1")));
  for (pid_t c : children) ::kill(c, SIGKILL);
  for (pid_t c : children) ::waitpid(c, nullptr, 0);
  ASSERT_EQ(children.size(), 150u);
  expect_blocks(b, L317::LAYOUT);
  std::map<int, int> listed;
  for (size_t i = 0; i + 1 < b.size(); ++i) ++listed[KavoDecode317(q(b[i])).PrimaryPin];
  int each_once = 0;
  for (pid_t c : children) each_once += listed[c % 100000] == 1 ? 1 : 0;
  EXPECT_EQ(each_once, 150) << b.size() << " blocks";
}

// ---- 302, 383 ------------------------------------------------------------------------

// df's capacity (its used and available space, as its Use% counts them:
// the blocks kept for root are neither) and available space of a folder in
// MB (1048576 bytes).
std::pair<long long, long long> df_mb(const std::string& folder) {
  std::istringstream in(TEST_COMMAND_OUTPUT("df -B1M --output=used,avail '" + folder + "' | tail -1"));
  long long used = -1, avail = -1;
  in >> used >> avail;
  return {used + avail, avail};
}

void volumes_and_subvolumes() {
  using S = ListServer;
  const std::string folder = S::node->root() + "/vol/DATA";
  // df rounds its sizes up, the server's megabytes are whole ones: within
  // one MB (two for the capacity, df's used and available each rounded). The free space moves with the host's other writers: asked again
  // (a few times at most) until df says the same before and after, then
  // within one MB of it.
  std::vector<BLOCK> b;
  std::pair<long long, long long> before, after;
  for (int i = 0; i < 10; ++i) {
    before = df_mb(folder);
    b = S::ask(302, 250, put(248, "T", put(201, "$*", put(200, "1"))));
    after = df_mb(folder);
    if (std::abs(before.second - after.second) <= 1) break;
  }
  expect_blocks(b, L302::LAYOUT);
  EXPECT_EQ(S::names(b, 302), (std::vector<std::string>{"$DATA", "$SYSTEM", "$VDISK", "$WORK"}));
  ASSERT_EQ(b.size(), 5u);
  const TKavoListVolume data = KavoDecode302(q(b[0])), vd = KavoDecode302(q(b[2])), work = KavoDecode302(q(b[3]));
  EXPECT_LE(std::abs(data.CapacityMb - before.first), 2);
  EXPECT_GE(data.FreeMb, std::min(before.second, after.second) - 1);
  EXPECT_LE(data.FreeMb, std::max(before.second, after.second) + 1);
  EXPECT_EQ(t(data.DiskTypeText), "Magnetic");
  // The product is the model of the block device holding the folder.
  struct stat st {};
  ASSERT_EQ(0, ::stat(folder.c_str(), &st));
  std::string model;
  for (const char* at : {"/device/model", "/../device/model"}) {
    std::ifstream m("/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) + at);
    if (m && std::getline(m, model)) break;
  }
  model = reqtest::field(padded(model, 8), WIRE_FIELD{"M", 0, 8, 'T', 1, 0});
  EXPECT_EQ(t(data.PrimaryProduct), model);
  EXPECT_EQ(data.ActualCapacityMb, data.CapacityMb);
  // The virtual disk: its pool's sums ($DATA and $WORK, each summed in
  // pages before the megabytes are taken), its own logical device, no
  // product and no actual capacity.
  EXPECT_EQ(vd.DiskType, QChar('2'));
  EXPECT_EQ(t(vd.DiskTypeText), "Virtual");
  const long long pool_capacity = data.CapacityMb + work.CapacityMb;
  EXPECT_LE(std::abs(vd.CapacityMb - pool_capacity), 1);
  const long long pool_free = data.FreeMb + work.FreeMb;
  EXPECT_LE(std::abs(vd.FreeMb - pool_free), 2 + std::abs(before.second - after.second) * 2);
  EXPECT_LE(std::abs(vd.PrimaryCapacityMb - pool_capacity), 1);
  EXPECT_NE(vd.Ldev, data.Ldev);
  EXPECT_EQ(t(vd.PrimaryProduct), "");
  EXPECT_EQ(vd.ActualCapacityMb, -1);
  EXPECT_EQ(t(work.DiskTypeText), "Magnetic");
  // Names only: the shorter form.
  std::vector<BLOCK> n = S::ask(302, 250, put(201, "$*", put(200, "0")));
  expect_blocks(n, L302::LAYOUT, L302N::LAYOUT);
  EXPECT_EQ(S::names(n, 302), (std::vector<std::string>{"$DATA", "$SYSTEM", "$VDISK", "$WORK"}));

  // 383 with sizes while this test holds ALPHA open: each subvolume's
  // bytes, files and open files, the temporary files under the volume.
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.PLAIN.ALPHA", 17, &f));
  std::vector<BLOCK> s = S::ask(383, 250, put(247, "TT", put(200, "$DATA")));
  FILE_CLOSE_(f);
  expect_blocks(s, L383::LAYOUT);
  EXPECT_EQ(S::names(s, 383),
            (std::vector<std::string>{"$DATA.#*", "$DATA.KAVO", "$DATA.KS", "$DATA.OPEN", "$DATA.PLAIN"}));
  ASSERT_EQ(s.size(), 6u);
  const TKavoListSubvol temp = KavoDecode383(q(s[0])), plain = KavoDecode383(q(s[4]));
  EXPECT_EQ(temp.TotalEof, 77);
  EXPECT_EQ(t(temp.Subvol), "");
  EXPECT_EQ(t(plain.Subvol), "PLAIN");
  EXPECT_EQ(plain.TotalEof, 5123);
  EXPECT_EQ(plain.FileCount, 3);
  EXPECT_TRUE(plain.AnyOpen);
  EXPECT_EQ(plain.OpenCount, 1);
  EXPECT_FALSE(KavoDecode383(q(s[2])).AnyOpen);
  EXPECT_EQ(KavoDecode383(q(s[3])).TotalEof, 30);
  EXPECT_EQ(KavoDecode383(q(s[3])).FileCount, 1);
}

// ---- 318 ----------------------------------------------------------------------------

void statistics_with_and_without_a_cache_line() {
  using S = ListServer;
  std::vector<BLOCK> b = S::ask(318, 250, put(201, "$*", put(200, "1")));
  expect_blocks(b, L318::LAYOUT);
  EXPECT_EQ(S::names(b, 318), (std::vector<std::string>{"$DATA", "$SYSTEM", "$WORK"}));
  ASSERT_EQ(b.size(), 4u);
  const TKavoListVolumeStats data = KavoDecode318(q(b[0])), work = KavoDecode318(q(b[2]));
  // The storage state file's figures (reqtest::STORAGE_CACHE_LINE).
  EXPECT_EQ(data.TotalCacheKb, 4096);
  EXPECT_EQ(t(data.WritesPerCp), "00000000000000001.50");
  EXPECT_EQ(data.Sections[0].BlockSize, 512);
  EXPECT_EQ(data.Sections[1].BlocksRequested, 200);
  EXPECT_EQ(data.Sections[2].PctHits, 305);
  EXPECT_EQ(data.Sections[3].AuditForces, 413);
  // The reset time is this host's start (btime of /proc/stat), in the
  // node's local time as the server writes its times.
  const long long btime = std::stoll(TEST_COMMAND_OUTPUT("awk '/^btime/ {print $2}' /proc/stat"));
  char want[32] = {};
  const time_t boot = static_cast<time_t>(btime);
  struct tm tm {};
  ::localtime_r(&boot, &tm);
  std::strftime(want, sizeof want, "%Y%m%d%H%M%S", &tm);
  EXPECT_EQ(t(data.ResetTime).substr(0, 14), want);
  EXPECT_FALSE(data.StatsTime.isEmpty());
  EXPECT_FALSE(data.Elapsed.isEmpty());
  // $WORK has no line: its cache groups blank, not $DATA's figures.
  EXPECT_EQ(t(work.VolumeName), "$WORK");
  EXPECT_EQ(b[2].f.at("error_indicator"), "0");
  EXPECT_EQ(work.TotalCacheKb, -1);
  EXPECT_EQ(t(work.WritesPerCp), "");
  for (const TKavoCacheSection& c : work.Sections) {
    EXPECT_EQ(c.BlockSize, -1);
    EXPECT_EQ(c.CacheCalls, -1);
    EXPECT_EQ(c.AuditForces, -1);
  }
}

// ---- 326 ----------------------------------------------------------------------------

void name_lists() {
  using S = ListServer;
  struct CASE {
    char selector;
    std::vector<std::string> names;
  } cases[] = {
      {'0', {"$SPLS"}},  // list 1: the spooler supervisors
      {'1', {"$S"}},     // list 2: the collectors
      {'2', {"$ZTC0"}},  // list 3: the node's TCP/IP processes
      {'3', {"$ZPNS"}},  // list 4: the OSS name servers that run
      {'9', {}},         // no list
  };
  // List 4 holds what the collectors have seen: the name server started
  // with the family enters it within an interval or two.
  auto list = [](char selector) { return S::ask(326, 294, std::string(1, selector)); };
  for (int i = 0; i < 120 && list('3').size() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.selector);
    std::vector<BLOCK> b = list(c.selector);
    std::string ps;
    if (b.size() != c.names.size() + 1) S::node->run(std::string("'") + KAVO_PS_PATH + "' list", &ps);
    ASSERT_EQ(b.size(), c.names.size() + 1) << "the node's processes:\n" << ps;
    for (size_t i = 0; i < b.size(); ++i) {
      SCOPED_TRACE(i);
      const bool last = i + 1 == b.size();
      EXPECT_EQ(b[i].f.at("msg_length"), "000294");
      EXPECT_EQ(b[i].f.at("resend_length"), "000201");
      EXPECT_EQ(b[i].f.at("flag_aio"), last ? "0" : "2");
      EXPECT_EQ(b[i].f.at("flag_stream"), last ? "2" : "0");
      EXPECT_EQ(b[i].f.at("error_indicator"), "0");
      EXPECT_EQ(b[i].bytes.size(), 294u);
      EXPECT_EQ(b[i].bytes.back(), '<');
      const TKavoListItemName n = KavoDecode326(q(b[i]));
      EXPECT_EQ(n.Selector, QChar(c.selector));
      EXPECT_EQ(t(n.ProcessName), last ? "" : c.names[i]);
    }
  }
  // Stopped, the name server leaves list 4.
  S::node->run(std::string("'") + KAVO_PS_PATH + "' stop '$ZPNS'");
  std::vector<BLOCK> after;
  for (int i = 0; i < 120 && (after = list('3')).size() != 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(KavoDecode326(q(after[0])).Ending);
  EXPECT_EQ(after[0].f.at("flag_stream"), "2");
  // A position that is no number is refused.
  std::vector<BLOCK> bad = S::ask(326, 294, "0", "--black-box I00A12");
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].f.at("error_indicator"), "2");
  EXPECT_EQ(bad[0].f.at("error_text"), "Resources have been released (Reissue request)");
}

// One family serves every case; ctest runs each case of the program as a
// test of its own, so the cases are two: the file listings, and the rest.
struct PART {
  const char* what;
  void (*run)();
};

TEST_F(ListServer, FilesByPatternsTheirFormsAFilterBadInputAndOneFilesLists) {
  const PART parts[] = {{"files", files_of_two_subvolumes_by_includes_and_an_omit},
                        {"filter", a_file_code_no_file_has},
                        {"bad input", bad_input},
                        {"303 to 305", a_file_without_partitions_or_alternate_keys},
                        {"303 to 305 with keys", a_file_with_partitions_and_alternate_keys}};
  for (const PART& p : parts) {
    SCOPED_TRACE(p.what);
    p.run();
  }
}

TEST_F(ListServer, OpenersVolumesSubvolumesStatisticsAndNameLists) {
  const PART parts[] = {{"openers", a_shell_and_a_node_program_as_openers},
                        {"many openers", more_openers_than_a_reply_holds},
                        {"volumes", volumes_and_subvolumes},
                        {"statistics", statistics_with_and_without_a_cache_line},
                        {"name lists", name_lists}};
  for (const PART& p : parts) {
    SCOPED_TRACE(p.what);
    p.run();
  }
}

}  // namespace
