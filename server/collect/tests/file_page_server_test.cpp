// File view (306), file alter (307), status pages (247) and the test request
// (382) on the real server family (kavo-server) in a test node, asked with
// kavo-request on loopback, logged on as a node user whose Linux account is
// `nobody` while the server runs as root. Runs alone: a node process burns a
// core for the CPU-use check.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collect/tests/req_block_table.h"
#include "collect/tests/req_tool_blocks.h"
#include "platform/auth/auth.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

namespace {

namespace fs = std::filesystem;
using namespace reqtool;
using Clock = std::chrono::steady_clock;

constexpr uid_t NOBODY = 65534;
const char kPassword[] = "Files-and-Pages:7";

class FilePageServer : public ::testing::Test {
 protected:
  TestProcNode node{"AUTH FILE\nVOLUME $WORK\nUSER OPS.GUEST 100,2 nobody\nBACKEND cpu real\nBACKEND process real\n"};
  uint16_t port = 0;
  TEST_KAVO_SERVER server;
  std::string log, home, sub;

  void SetUp() override {
    ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", kPassword, std::strlen(kPassword)));
    // nobody must reach the node's volumes to read anything at all.
    fs::permissions(node.root(), fs::perms(0755));
    sub = node.root() + "/vol/DATA/SUB";
    fs::create_directories(sub);
    fs::create_directories(node.root() + "/vol/WORK/SUB");
    // Alters act as the logged-on user: the guest may write the volume's
    // folder and SUB, so it may make subvolumes and move its files about.
    EXPECT_EQ(0, chown((node.root() + "/vol/DATA").c_str(), NOBODY, NOBODY));
    EXPECT_EQ(0, chown(sub.c_str(), NOBODY, NOBODY));
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    setenv("KAVO_PASSWORD", kPassword, 1);
  }
  // Starts the family with its node clock clock_scale times as fast: four
  // for the tests of files and blocks (a connection task's pause after a
  // client, 5 s of the node clock, passes sooner), the real clock where a
  // CPU use is held against the host's own figures.
  void start(double clock_scale) {
    server.clock_scale = clock_scale;
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home, {"--conf", "interval 5", "--conf", "tcpip-threads 20"}),
              "");
    // The first request waits until process control has a general server.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (ask(382, "").empty() && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  void TearDown() override {
    unsetenv("KAVO_PASSWORD");
    if (HasFailure()) std::cerr << "--- kavo-server log\n" << slurp(log) << "--- home\n" << slurp(home);
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << slurp(log);
    }
  }

  // kavo-request's output for one request (logged on first unless not).
  // A block is awaited a minute: the general servers run at the batch
  // priority (nice 12), and on a busy host they get a small share of a core.
  std::string run(int code, const std::string& params, bool logon = true, const std::string& more = "") {
    std::string pfile = node.root() + "/params.txt";
    std::ofstream(pfile, std::ios::binary) << params;
    std::string cmd = std::string("'") + KAVO_REQUEST_PATH + "' --port " + std::to_string(port) + " --code " +
                      std::to_string(code) + " --file '" + pfile + "' --wait 60000 " + more +
                      (logon ? " --logon ops.guest" : "") + " 2>&1";
    // Each connection task pauses before it takes the next client, and the
    // listener is open only while one waits: a quick series of connections
    // may find it closed for a moment.
    std::string out;
    for (int i = 0; i < 40; ++i) {
      out = TEST_COMMAND_OUTPUT(cmd);
      if (out.find("cannot connect") == std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return out;
  }
  std::vector<BLOCK> ask(int code, const std::string& params, bool logon = true, const std::string& more = "") {
    return blocks_of(run(code, params, logon, more));
  }
  std::string probe(const std::string& args) {
    std::string out;
    node.run(std::string("'") + KAVO_PROBE_PATH + "' " + args, &out);
    return out;
  }
  // A file of $DATA.SUB (contents written by this root process), its owner
  // and mode, and its file code set through the platform tool.
  std::string make(const std::string& file, const std::string& bytes, uid_t owner, mode_t mode = 0644) {
    std::string path = sub + "/" + file;
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_EQ(0, chown(path.c_str(), owner, owner));
    EXPECT_EQ(0, chmod(path.c_str(), mode));
    return "$DATA.SUB." + file;
  }
  std::string alter(const std::string& name, const std::vector<std::pair<int, std::string>>& fields) {
    std::string r = padded(name, 522);
    for (auto& [at, text] : fields) r.replace(static_cast<size_t>(at - 200), text.size(), text);
    std::vector<BLOCK> b = ask(307, r);
    if (b.size() != 1) return "no block";
    return b[0].f["error_indicator"] == "0" ? "" : b[0].f["error_text"];
  }
  std::vector<BLOCK> view(const std::string& name, bool logon = true) {
    return ask(306, padded(name, 47), logon, "--continue 50");
  }
};

TEST_F(FilePageServer, ViewReadsEditBinarySevenHundredAndEmptyFilesForTheUser) {
  ASSERT_NO_FATAL_FAILURE(start(4));
  // Code 101 by the user's own alter (nobody owns the file).
  std::string edit = make("EDITF", "alpha\nbeta gamma\nlast", NOBODY);
  ASSERT_EQ(alter(edit, {{355, "T00101"}}), "");
  std::vector<BLOCK> b = view(edit);
  ASSERT_EQ(b.size(), 4u);
  const char* lines[] = {"alpha", "beta gamma", "last"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b[i].bytes[242], 'T');
    EXPECT_EQ(b[i].bytes.substr(243, 11), "000000" + std::to_string(i + 1) + ".000");
    // 259 + n raised to even.
    EXPECT_EQ(b[i].bytes.substr(259), lines[i] + std::string(std::strlen(lines[i]) % 2 == 0 ? " " : ""));
  }
  EXPECT_EQ(b[3].f["msg_length"], "000259");

  // A binary file with zero bytes: 4096-byte blocks, "~" for each zero.
  std::string bin(9000, 'b');
  for (size_t i = 0; i < bin.size(); i += 5) bin[i] = '\0';
  std::string binary = make("BIN", bin, 0);
  b = view(binary);
  ASSERT_EQ(b.size(), 4u);
  std::string joined;
  for (size_t i = 0; i + 1 < b.size(); ++i) {
    int n = std::atoi(b[i].bytes.substr(254, 5).c_str());
    EXPECT_EQ(n, i < 2 ? 4096 : 9000 - 8192);
    EXPECT_EQ(b[i].f["msg_length"], (i < 2 ? std::string("004356") : std::string("001068")));
    joined += b[i].bytes.substr(259, static_cast<size_t>(n));
  }
  std::string want = bin;
  for (char& c : want)
    if (c == '\0') c = '~';
  EXPECT_EQ(joined, want);

  // Code 700: 132 bytes a block; an empty file: one bare block.
  std::string seven = make("SEVEN", std::string(300, 's'), NOBODY);
  ASSERT_EQ(alter(seven, {{355, "T00700"}}), "");
  b = view(seven);
  ASSERT_EQ(b.size(), 4u);
  EXPECT_EQ(b[0].f["msg_length"], "000392");
  EXPECT_EQ(b[2].f["msg_length"], "000296");
  b = view(make("EMPTY", "", 0));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].f["msg_length"], "000259");
  EXPECT_EQ(b[0].f["error_indicator"], "0");

  // Without a logon: the logon check's error reply.
  b = view(binary, false);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].f["error_indicator"], "2");
  EXPECT_EQ(b[0].data.find("bbbb"), std::string::npos);
  // A file nobody may not read: 2 with 48, no data, though the server is root.
  b = view(make("SECRET", "root only", 0, 0600));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].f["error_indicator"], "2");
  EXPECT_NE(b[0].f["error_text"].find("48"), std::string::npos) << b[0].f["error_text"];
  EXPECT_EQ(b[0].data.find("root only"), std::string::npos);
}

TEST_F(FilePageServer, AlterChangesTheFileAsTheFileInformationShowsAndRefusesBadInput) {
  ASSERT_NO_FATAL_FAILURE(start(4));
  std::string name = make("ALT", "abc", NOBODY);
  ASSERT_EQ(alter(name, {{355, "T00222"}, {336, "T00050"}, {346, "TT"}, {350, "Tnnnn"}, {249, "TOPS.GUEST"},
                         {330, "TT"}, {332, "TT"}, {342, "TT"}, {344, "TT"}, {361, "TT"}}),
            "");
  std::string info = probe("fileinfo '" + name + "' 42 52 59 60 58 63 65 66 62 67");
  std::istringstream in(info);
  std::string line;
  std::vector<long> values;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon != std::string::npos && line.find("0x") != std::string::npos)
      values.push_back(std::atol(line.substr(colon + 1).c_str()));
  }
  ASSERT_EQ(values.size(), 10u) << info;
  EXPECT_EQ(values[0], 222);
  EXPECT_EQ(values[1], 50);
  EXPECT_EQ(values[2], 04444);
  EXPECT_EQ(values[3], 1) << "PROGID kept by the security";
  EXPECT_EQ(values[4], 100 * 256 + 2);
  for (int i = 5; i < 10; ++i) EXPECT_EQ(values[i], 1) << i;

  // A rename within the volume moves the file and its attributes.
  ASSERT_EQ(alter(name, {{373, "TOTHER.MOVED"}}), "");
  EXPECT_TRUE(fs::exists(node.root() + "/vol/DATA/OTHER/MOVED"));
  EXPECT_TRUE(fs::exists(node.root() + "/vol/DATA/OTHER/.MOVED.attr"));
  EXPECT_FALSE(fs::exists(sub + "/ALT"));
  // Purge with rename only purges.
  std::string gone = make("GONE", "x", NOBODY);
  ASSERT_EQ(alter(gone, {{248, "T"}, {373, "TKEPT"}}), "");
  EXPECT_FALSE(fs::exists(sub + "/GONE"));
  EXPECT_FALSE(fs::exists(sub + "/KEPT"));

  // Bad input.
  std::string bad = make("BAD", "x", NOBODY);
  EXPECT_EQ(alter(bad, {{355, "T12A45"}}).rfind("Bad maximum number of extents specified", 0), 0u);
  EXPECT_EQ(alter(bad, {{350, "TQQQQ"}}).rfind("Bad security string specified", 0), 0u);
  EXPECT_EQ(alter(bad, {{249, "TNO.ONE"}}).rfind("A bad User ID was specified", 0), 0u);
  EXPECT_NE(alter(bad, {{373, "T$WORK.SUB.BAD"}}).find("13"), std::string::npos);
  EXPECT_TRUE(fs::exists(sub + "/BAD"));
  // A file the user does not own: 48, unchanged; the step before a failing
  // one stays done.
  std::string roots = make("ROOTS", "keep", 0);
  EXPECT_NE(alter(roots, {{355, "T00009"}}).find("48"), std::string::npos);
  EXPECT_NE(alter(roots, {{248, "T"}}).find("48"), std::string::npos);
  EXPECT_TRUE(fs::exists(sub + "/ROOTS"));
  EXPECT_EQ(slurp(sub + "/ROOTS"), "keep");
  EXPECT_NE(alter(bad, {{361, "TT"}, {350, "TQQQQ"}}), "");
  EXPECT_NE(probe("fileinfo '$DATA.SUB.BAD' 67").find("1  0x0001"), std::string::npos);
}

// 247 for a process: its title, flags, CPU use and lines; the request's
// fields with the new position words.
std::string page_request(const std::string& who, const std::string& key, char scroll = ' ') {
  std::string r = padded(who, 47) + key + scroll + "  0000000000";
  return padded(r, 143);
}

TEST_F(FilePageServer, StatusPagesOfTheFamilyAndOfABurningProcessAndTheirErrors) {
  // On the real clock: a burner's CPU use over the server's window is held
  // against its own kernel figures over the same real span.
  ASSERT_NO_FATAL_FAILURE(start(1));
  // Each function-key code gives the page kavo-page shows for its page.
  const std::vector<std::pair<std::string, int>> keys = {{"01", 1}, {"02", 2}, {"03", 4}, {"04", 3},
                                                         {"06", 41}, {"13", 20}, {"17", 6}};
  for (auto& [key, page] : keys) {
    SCOPED_TRACE(key);
    std::vector<BLOCK> b = ask(247, page_request("$KAVO", key), false);
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].f["error_indicator"], "0") << b[0].f["error_text"];
    std::string shown;
    node.run(std::string("'") + KAVO_PAGE_PATH + "' '$KAVO' " + std::to_string(page), &shown);
    std::string title = shown.substr(0, shown.find('\n'));
    EXPECT_EQ(b[0].bytes.substr(344, 30), padded(title, 30));
    // The first lines of a page that does not change between two reads.
    std::istringstream in(shown);
    std::string l;
    std::getline(in, l);
    std::getline(in, l);
    EXPECT_EQ(b[0].bytes.substr(399, 76), padded(l, 76).substr(0, 76));
    EXPECT_EQ(b[0].bytes.size(), 1768u);
    EXPECT_EQ(b[0].bytes.back(), '<');
  }
  // Scrolling the task page moves the position words (252-261).
  std::vector<BLOCK> b = ask(247, page_request("$KAVO", "06", '2'), false);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_NE(b[0].bytes.substr(252, 10), "0000000000") << b[0].bytes.substr(200, 143);

  // A burning process of the node: its CPU use against its own figures.
  std::string burner_out = node.root() + "/burner.out";
  node.add_program("$SYSTEM.SYSTEM.TDSTEST", KAVO_TDSTEST_PATH);
  // The node's process list: the pid of a named process, -1 when none.
  auto pid_of = [&](const std::string& wanted) -> pid_t {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, name;
      long pid = 0;
      if (w >> cp >> name >> pid && name == wanted) return static_cast<pid_t>(pid);
    }
    return -1;
  };
  ASSERT_EQ(0, node.run("KAVO_TDSTEST_SCENARIO=pageburn '" + std::string(KAVO_RUN_PATH) +
                        "' --name '$BURN' '$SYSTEM.SYSTEM.TDSTEST'"));
  pid_t burner = -1;
  for (int i = 0; i < 100 && burner < 0; ++i) {
    burner = pid_of("$BURN");
    if (burner < 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_GT(burner, 0);
  struct KILL {
    pid_t p;
    ~KILL() {
      if (p > 0) kill(p, SIGKILL);
    }
  } stop_burner{burner};
  // The burner's own CPU time (from its kernel figures) over the span of
  // the two requests of one context, the second 2 s after the first.
  auto cpu_us = [&]() -> long long {
    std::string stat = slurp("/proc/" + std::to_string(burner) + "/stat");
    if (stat.empty()) return -1;
    std::istringstream f(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> v((std::istream_iterator<std::string>(f)), std::istream_iterator<std::string>());
    return v.size() > 13 ? (std::atoll(v[11].c_str()) + std::atoll(v[12].c_str())) * 1000000 / sysconf(_SC_CLK_TCK)
                         : -1;
  };
  std::vector<BLOCK> first;
  long long c0 = -1, c1 = -1;
  Clock::time_point w0, w1;
  for (int i = 0; i < 50; ++i) {
    c0 = cpu_us();
    w0 = Clock::now();
    first = ask(247, page_request("$BURN", "02"), false, "--resend 1 --pause 2000");
    c1 = cpu_us();
    w1 = Clock::now();
    if (first.size() == 2 && first[1].f["error_indicator"] == "0" && c0 >= 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_EQ(first.size(), 2u);
  ASSERT_GE(c0, 0);
  double use = std::atof(first[1].bytes.substr(378, 6).c_str());
  // The server's window (the 2-s pause between its two readings, a little
  // more on a busy host) lies inside the span the kernel's figures cover:
  // the burner's time in it is at most its time over the span, and at least
  // that less the span's time outside the window (the burner's tasks share
  // one thread: one core at most). On a busy host the burner's share moves
  // within the span, so its busy times are compared, not its percentages.
  const double span_s =
      static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(w1 - w0).count()) / 1e6;
  const double own_s = static_cast<double>(c1 - c0) / 1e6;
  const double tick_s = 2.0 / static_cast<double>(sysconf(_SC_CLK_TCK)) + 0.05;
  EXPECT_LE(use / 100 * 2.0, own_s + tick_s)
      << first[1].bytes.substr(378, 6) << " % of the window; the kernel: " << own_s << " s of " << span_s << " s";
  EXPECT_GE(use / 100 * span_s, own_s - (span_s - 2.0) - tick_s)
      << first[1].bytes.substr(378, 6) << " % of the window; the kernel: " << own_s << " s of " << span_s << " s";
  EXPECT_GT(use, 0.0);
  std::vector<BLOCK> idle = ask(247, page_request("$KAVO", "02"), false, "--resend 1 --pause 2000");
  ASSERT_EQ(idle.size(), 2u);
  EXPECT_LT(std::atof(idle[1].bytes.substr(378, 6).c_str()), use);

  // The burner stops between two requests of one context: its error, in time.
  kill(burner, SIGKILL);
  stop_burner.p = -1;
  for (int i = 0; i < 100 && pid_of("$BURN") > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto t0 = Clock::now();
  b = ask(247, page_request("$BURN", "02"), false);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].f["error_indicator"], "2");
  // A host process that offers no status pages.
  pid_t host = fork();
  if (host == 0) {
    for (;;) pause();
  }
  struct REAP {
    pid_t p;
    ~REAP() {
      kill(p, SIGKILL);
      waitpid(p, nullptr, 0);
    }
  } reap_host{host};
  b = ask(247, page_request("0," + std::to_string(host), "02"), false);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].f["error_indicator"], "2");
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 25.0);
}

TEST_F(FilePageServer, EveryCodesBlockLengthResendLengthAndLastByteOnTheFamily) {
  ASSERT_NO_FATAL_FAILURE(start(4));
  make("LEN", "", 0);
  for (const REQ_BLOCK_CASE& c : REQ_FILE_PAGE_BLOCK_CASES()) {
    SCOPED_TRACE(c.code);
    std::string params = c.params;
    if (c.code == 306 || c.code == 307) params = "$DATA.SUB.LEN";
    if (c.code == 247) params = page_request(c.params, "02");
    std::string out = run(c.code, padded(params, static_cast<size_t>(c.request_length - 201)));
    std::vector<BLOCK> b = blocks_of(out);
    ASSERT_EQ(b.size(), 1u) << out;
    EXPECT_EQ(b[0].f["msg_length"], std::string(6 - std::to_string(c.block).size(), '0') + std::to_string(c.block));
    EXPECT_EQ(std::atoi(b[0].f["resend_length"].c_str()), c.n);
    EXPECT_EQ(b[0].f["flag_aio"] + b[0].f["flag_stream"], "02");
    char last = b[0].data.empty() ? ' ' : b[0].data.back();
    EXPECT_EQ(last, c.code == 306 ? ' ' : '<');
    EXPECT_EQ(b[0].f["error_indicator"], c.code == 382 ? "1" : "0") << b[0].f["error_text"];
  }
  std::vector<BLOCK> t = ask(382, "", false);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_EQ(t[0].f["error_text"], "This is a test fatal error message");
}

}  // namespace
