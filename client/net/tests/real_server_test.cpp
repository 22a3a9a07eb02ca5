// kavo-net against the real server family on loopback: a node with a user
// and its password file, the family started the way people start it
// (kavo-server), the headless command run with the right and a wrong
// password, its trace searched for the password, and every process of the
// family gone after SIGTERM to the server's process group. Runs alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/net/kavo_transport.h"
#include "platform/auth/auth.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kUser[] = "OPS.GUEST";
const char kPassword[] = "Night-Owl:73";

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }


// Logical CPUs of this host: one per online core, at most 16.
int host_cpus() { return static_cast<int>(std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 16)); }

// Processes that carry this node in their environment (every process of the
// family inherits it), the test process itself left out.
std::set<pid_t> node_processes(const std::string& node) {
  const std::vector<pid_t> pids = TEST_NODE_PIDS(node);
  return std::set<pid_t>(pids.begin(), pids.end());
}

struct RunResult {
  int status = -1;  // exit status, -1 when it did not exit normally
  std::string out;  // standard output and error
};

// Runs a program with the environment of the test, KAVO_PASSWORD replaced
// by password (none when null); never through a shell, so the password is
// on no command line.
RunResult run_program(const std::vector<std::string>& argv, const char* password) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "KAVO_PASSWORD=", 14) != 0) env.emplace_back(*e);
  if (password != nullptr) env.push_back(std::string("KAVO_PASSWORD=") + password);
  std::vector<char*> a, v;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (auto& s : env) v.push_back(s.data());
  v.push_back(nullptr);
  int fd[2];
  RunResult r;
  if (pipe(fd) != 0) return r;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fd[1], 1);
    dup2(fd[1], 2);
    close(fd[0]);
    close(fd[1]);
    execve(a[0], a.data(), v.data());
    _exit(127);
  }
  close(fd[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(fd[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  for (auto& s : env) std::fill(s.begin(), s.end(), '\0');
  return r;
}

// The CPU rows of the last figures block kavo-net printed: CPU number to
// its state digit and whether a busy figure came with it. An idle CPU on
// which no process used any time in the interval has a busy of 0 and no
// busiest process, which a client cannot tell from a CPU without a whole
// interval: kavo-net prints "n/a" for both.
struct CpuRow {
  int state = 0;
  bool figures = false;
};

std::map<int, CpuRow> last_cpu_rows(const std::string& out) {
  std::map<int, CpuRow> rows;
  std::istringstream in(out);
  std::string line;
  static const std::regex cpu_line("^  cpu ([0-9]+) state ([0-9]) busy ([0-9]+%|n/a \\(no whole interval yet\\)).*");
  std::smatch m;
  while (std::getline(in, line)) {
    if (line.rfind("figures #", 0) == 0) rows.clear();
    if (std::regex_match(line, m, cpu_line))
      rows[std::stoi(m[1])] = {std::stoi(m[2]), m[3].str().back() == '%'};
  }
  return rows;
}

// True when text holds the password in transport form: its characters
// through the transport table at every second byte.
bool holds_transport_form(const std::string& text, const std::string& password) {
  const unsigned char* t = KAVO_TRANSPORT_TABLE();
  size_t span = 2 * (password.size() - 1) + 1;
  for (size_t i = 0; i + span <= text.size(); ++i) {
    bool all = true;
    for (size_t k = 0; k < password.size() && all; ++k) {
      unsigned char c = static_cast<unsigned char>(password[k]);
      unsigned char want = t[c] == ' ' ? c : t[c];
      all = static_cast<unsigned char>(text[i + 2 * k]) == want;
    }
    if (all) return true;
  }
  return false;
}

class KavoNetRealServer : public ::testing::Test {
 protected:
  // The host's CPU and process figures; a user with a Linux account.
  TestProcNode node{"AUTH FILE\nUSER OPS.GUEST 100,2 nobody\nBACKEND cpu real\nBACKEND process real\n",
                    "\\NETT1"};
  uint16_t port = 0;
  TEST_KAVO_SERVER server;  // kavo-server, leader of its own process group
  std::string log, home;

  void SetUp() override {
    ASSERT_EQ(0, AUTH_SET_PASSWORD(kUser, kPassword, std::strlen(kPassword)));
    struct stat st{};
    ASSERT_EQ(0, stat((node.root() + "/passwd").c_str(), &st));
    ASSERT_EQ(st.st_mode & 077, 0u) << "the password file must be the owner's only";
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    StartServer();
  }

  void TearDown() override {
    if (server.pid > 0) StopServer();
  }

  void StartServer() {
    // The logon, the handshake and the figures' rows, whatever the rates:
    // the node clock runs four times as fast (the collectors' start-up in a
    // quarter of the time), its 20-second intervals one every 5 s, so that
    // the records collect soon.
    server.clock_scale = 4;
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home,
                           {"--conf", "interval 20"}),
              "");
    // The search the stop relies on sees the family.
    ASSERT_FALSE(node_processes(node.root()).empty());
  }

  // SIGTERM to the server's process group; then the script ends and no
  // process of the node is left, in the group or out of it.
  void StopServer() {
    EXPECT_TRUE(server.stop()) << "kavo-server did not end on SIGTERM\n" << slurp(log);
    std::set<pid_t> left = node_processes(node.root());
    for (int i = 0; i < 100 && !left.empty(); ++i) {
      sleep_ms(100);
      left = node_processes(node.root());
    }
    std::string pids;
    for (pid_t p : left) pids += " " + std::to_string(p) + " " + slurp("/proc/" + std::to_string(p) + "/comm");
    EXPECT_TRUE(left.empty()) << "still running:" << pids;
  }

  // The family starts its children one after the other; until then a
  // request may find no listener or wait in process control. Runs kavo-net
  // with the right password until it logs on and every CPU's row says
  // collecting ('1'); the last run's result.
  RunResult WaitUntilCollecting() {
    const int cpus = host_cpus();
    RunResult r;
    auto until = Clock::now() + std::chrono::seconds(180);
    do {
      r = Net(kPassword);
      std::map<int, CpuRow> rows = last_cpu_rows(r.out);
      bool all = static_cast<int>(rows.size()) == cpus;
      bool figures = false;
      for (auto& [c, row] : rows) {
        all = all && row.state == 1;
        figures = figures || row.figures;
      }
      if (r.status == 0 && all && figures) break;
      sleep_ms(1000);
    } while (Clock::now() < until);
    return r;
  }

  // One kavo-net run. The server listens only while one of its connection
  // tasks waits for a client, and a task pauses five seconds after each
  // connection: a run right after another may be refused, and is tried
  // again, as clients do, for up to 30 s.
  RunResult Net(const char* password, const std::string& trace = "", int replies = 1) {
    std::vector<std::string> a = {KAVO_NET_PATH, "--port", std::to_string(port), "--user", "ops.guest",
                                  "--replies", std::to_string(replies)};
    if (!trace.empty()) {
      a.push_back("--trace");
      a.push_back(trace);
    }
    auto until = Clock::now() + std::chrono::seconds(30);
    RunResult r = run_program(a, password);
    while (r.status == 2 && r.out.find("Connection refused") != std::string::npos && Clock::now() < until) {
      sleep_ms(500);
      r = run_program(a, password);
    }
    return r;
  }
};

TEST_F(KavoNetRealServer, LogsOnAndPrintsTheFiguresOfEveryCpu) {
  const int cpus = host_cpus();
  RunResult r = WaitUntilCollecting();
  std::map<int, CpuRow> rows = last_cpu_rows(r.out);
  ASSERT_EQ(r.status, 0) << r.out << slurp(log);

  // Handshake: the node's name, the server's layout version and its CPUs.
  EXPECT_NE(r.out.find("connected 127.0.0.1:" + std::to_string(port)), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("system \\NETT1 "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("buffer version 19.72"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("highest CPU " + std::to_string(cpus - 1) + ","), std::string::npos) << r.out;
  // Logon accepted for the user of the password file, with the group and
  // user numbers of its USER line.
  EXPECT_NE(r.out.find("logon: Currently Logged on as: ops.guest (user id 100,2)"), std::string::npos) << r.out;
  // One row per logical CPU, each collecting, and figures of the busy ones
  // (this very program runs on one of them).
  ASSERT_EQ(static_cast<int>(rows.size()), cpus) << r.out;
  int with_figures = 0;
  for (int c = 0; c < cpus; ++c) {
    ASSERT_EQ(rows.count(c), 1u) << "no row of CPU " << c << "\n" << r.out;
    EXPECT_EQ(rows[c].state, 1) << "CPU " << c << "\n" << r.out;
    with_figures += rows[c].figures ? 1 : 0;
  }
  EXPECT_GT(with_figures, 0) << r.out;

  // Two replies more, traced: the password is in neither the plain nor the
  // transport form, while the logon request itself is in the trace.
  std::string trace = node.root() + "/trace.txt";
  r = Net(kPassword, trace, 2);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("figures #2:"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(kPassword), std::string::npos);
  std::string t = slurp(trace);
  EXPECT_NE(t.find("Send> 000561"), std::string::npos) << t.substr(0, 2000);
  EXPECT_NE(t.find(std::string(100, '*')), std::string::npos) << "no masked logon fields";
  EXPECT_EQ(t.find(kPassword), std::string::npos);
  EXPECT_FALSE(holds_transport_form(t, kPassword));
  EXPECT_FALSE(holds_transport_form(t, "OPS.GUEST"));
  EXPECT_FALSE(holds_transport_form(t, "ops.guest"));
}

TEST_F(KavoNetRealServer, AWrongPasswordShowsTheServersText) {
  ASSERT_EQ(WaitUntilCollecting().status, 0);
  std::string trace = node.root() + "/trace-wrong.txt";
  const char wrong[] = "Night-Owl:74";
  RunResult r = Net(wrong, trace);
  EXPECT_EQ(r.status, 4) << r.out;  // the logon was refused
  EXPECT_NE(r.out.find("connected 127.0.0.1:"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("system \\NETT1 "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Currently Logged on"), std::string::npos) << r.out;
  // The refusal shows the text of the server's reply, as the trace has it.
  static const std::regex refused("logon refused: ([^\n]*[A-Za-z][^\n]*)\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, refused)) << r.out;
  const std::string text = m[1].str();
  EXPECT_NE(text.find("password"), std::string::npos) << text;
  std::string t = slurp(trace);
  bool in_reply = false;
  std::istringstream lines(t);
  std::string line;
  while (std::getline(lines, line))
    if (line.find("Recv> 000582000044000240") != std::string::npos && line.find(text) != std::string::npos)
      in_reply = true;
  EXPECT_TRUE(in_reply) << t;
  EXPECT_EQ(t.find(wrong), std::string::npos);
  EXPECT_FALSE(holds_transport_form(t, wrong));

  // No password at all: the server refuses as well.
  r = Net(nullptr);
  EXPECT_EQ(r.status, 4) << r.out;
  EXPECT_EQ(r.out.find("Currently Logged on"), std::string::npos) << r.out;
}

}  // namespace
