// The monitor server's whole family on this host, in a test node, answering
// on a loopback port: a CPU collector per logical CPU pinned to that CPU's
// cores, the main process's CPU records, the entity requests on them, a
// burned core, a killed collector, the logon, the history road. The CPU and
// process figures are the host's own. Runs alone (a test burns a core).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/net/kavo_transport.h"
#include "core/tests/tcpip_test_client.h"
#include "platform/auth/auth.h"
#include "platform/proc/procinfo.h"
#include "testing/proc_fixture.h"
#include "util/ut_logon.h"

using namespace tcpiptest;

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(s * 1000))); }

// The cores of logical CPU k.
std::set<int> cores_of(int k) {
  std::set<int> out;
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  for (long c = k; c < n; c += 16) out.insert(static_cast<int>(c));
  return out;
}

std::set<int> affinity_of(pid_t pid) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::set<int> out;
  if (sched_getaffinity(pid, sizeof set, &set) != 0) return out;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &set)) out.insert(c);
  return out;
}

// A process that burns one core of its own CPU (pinned there) and ends with
// the test, at the latest after two minutes.
pid_t start_burner() {
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(0);
  alarm(120);
  int16_t cpu = PI_CPU_OF_PID(getpid());
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int c : cores_of(cpu)) CPU_SET(c, &set);
  sched_setaffinity(0, sizeof set, &set);
  volatile uint64_t x = 0;
  while (true) x = x + 1;
}

std::string own_exe() {
  char buf[512];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string two(int v) { return digits(v, 2); }

struct FamilyRun : ::testing::Test {
  TestProcNode node{"USER OPS.GUEST 100,2 nobody\nBACKEND cpu real\nBACKEND process real\n"};
  std::string home;
  uint16_t port = 0;
  int sock = -1;
  READER reader;
  int cpus = 0;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
    port = free_port();
    cpus = PI_CPU_COUNT();
  }
  void TearDown() override {
    if (sock >= 0) close(sock);
  }
  // Starts $KAVO (5-second intervals, the node clock four times as fast).
  void start(const std::string& conf = "") {
    node.write_file("vol/DATA/KAVO/CONF", "tcpip-info $ZTC0 " + std::to_string(port) + "\ninterval 5\n" + conf);
    std::string cmd = "KAVO_CLOCK_SCALE=4 KAVO_HOMETERM='" + home + "' '" + KAVO_RUN_PATH +
                      "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO' KAVO 2>>'" +
                      node.root() + "/stderr.txt'";
    ASSERT_EQ(node.run(cmd), 0);
    for (int i = 0; i < 400 && slurp(home).find("Started - ") == std::string::npos; ++i) sleep_s(0.05);
    ASSERT_NE(slurp(home).find("Started - "), std::string::npos) << slurp(home);
  }
  // One request on the test's connection; the reply's first block.
  std::string ask(const std::string& req) {
    std::string body;
    if (sock < 0) {
      sock = serve_once(port, frame(req), &body);
      reader = READER{sock, {}};
      if (sock < 0) return "";
    } else {
      if (!send_all(sock, frame(req)) || reader.next(&body, 20000) != GOT) {
        close(sock);
        sock = -1;
        return ask(req);
      }
    }
    std::vector<std::string> b = blocks_of(body);
    return b.empty() ? "" : b[0];
  }
  std::string cpu_row(int cpu) { return ask(request(202, two(cpu))); }
  // Waits until every CPU has its collector and its record is collecting
  // (state '1'); false on timeout.
  bool all_collecting(int seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
      bool all = sysconf(_SC_NPROCESSORS_ONLN) == 1 || static_cast<int>(collectors().size()) == cpus;
      for (int c = 0; c < cpus && all; ++c) {
        std::string r = cpu_row(c);
        all = r.size() == 1986 && r[243] == '1';
      }
      if (all) return true;
      sleep_s(1);
    }
    return false;
  }
  int busy(int cpu) {
    std::string r = cpu_row(cpu);
    return r.size() == 1986 ? std::atoi(r.substr(252, 3).c_str()) : -1;
  }
  // The node's JQKAVO processes by pid (from the launcher's process list).
  std::map<pid_t, std::string> family() {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    std::map<pid_t, std::string> m;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, name, prog;
      long pid = 0, pri = 0;
      if (!(w >> cp >> name >> pid >> pri >> prog)) continue;
      if (prog == "$SYSTEM.SYSTEM.JQKAVO" && name != "$KAVO") m[static_cast<pid_t>(pid)] = name;
    }
    return m;
  }
  // The collector of each CPU: the child pinned to exactly that CPU's cores.
  std::map<int, pid_t> collectors() {
    std::map<int, pid_t> out;
    for (auto& [pid, name] : family())
      for (int k = 0; k < cpus; ++k)
        if (affinity_of(pid) == cores_of(k) && cores_of(k).size() < static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN)))
          out[k] = pid;
    return out;
  }
};

TEST_F(FamilyRun, OneCollectorPerCpuFeedsTheRecordsTheRequestsRead) {
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);

  // One collector process per logical CPU, pinned to that CPU's cores (on a
  // one-core host every process runs on the one core).
  if (sysconf(_SC_NPROCESSORS_ONLN) > 1) {
    EXPECT_EQ(static_cast<int>(collectors().size()), cpus);
  }

  // 201: the node's name and the server's version.
  std::string sys = ask(request(201));
  ASSERT_EQ(sys.size(), 786u);
  EXPECT_EQ(sys.substr(0, 18), "000786000044000201");
  EXPECT_NE(sys.find("TEST1"), std::string::npos);
  EXPECT_NE(sys.find("1.00"), std::string::npos);

  // 207: one CPU row per logical CPU of this host; 202 for each, none past.
  std::string dyn = ask(request(207));
  ASSERT_EQ(dyn.size(), 4362u);
  EXPECT_EQ(dyn.substr(241, 2), two(cpus));
  std::string bad = cpu_row(cpus);
  if (cpus < 16) {
    EXPECT_EQ(bad[44], '2');
  }

  // The records advance every interval: each CPU's row changes from one
  // interval (5 node seconds, 1.25 s here) to the next.
  std::vector<std::string> before(static_cast<size_t>(cpus));
  for (int c = 0; c < cpus; ++c) before[static_cast<size_t>(c)] = cpu_row(c).substr(244);
  int changed = 0;
  for (int round = 0; round < 10 && changed < cpus; ++round) {
    sleep_s(1.5);
    changed = 0;
    for (int c = 0; c < cpus; ++c)
      if (cpu_row(c).substr(244) != before[static_cast<size_t>(c)]) ++changed;
  }
  EXPECT_EQ(changed, cpus);

  // A killed CPU collector is started again by process control at its next
  // check, and its CPU's record goes on.
  auto col = collectors();
  if (col.count(0) == 0) GTEST_SKIP() << "no pinned collector of CPU 0 found";
  pid_t victim = col[0];
  ASSERT_EQ(kill(victim, SIGKILL), 0);
  bool restarted = false;
  for (int i = 0; i < 120 && !restarted; ++i) {
    sleep_s(1);
    auto now = collectors();
    restarted = now.count(0) && now[0] != victim;
  }
  ASSERT_TRUE(restarted) << "no new collector of CPU 0";
  bool again = false;
  for (int i = 0; i < 90 && !again; ++i) {
    std::string r = cpu_row(0);
    again = r.size() == 1986 && r[243] == '1';
    if (!again) sleep_s(1);
  }
  EXPECT_TRUE(again);
}

TEST_F(FamilyRun, ABurnedCoreShowsInItsCpuAndHeadsTheBusiestProcesses) {
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // One CPU can only stand out on a host that is otherwise quiet.
  int loaded = 100;
  for (int tries = 0; tries < 8 && loaded > 50; ++tries) {
    sleep_s(1.3);
    loaded = 0;
    for (int c = 0; c < cpus; ++c) loaded = std::max(loaded, busy(c));
  }
  if (loaded > 50) GTEST_SKIP() << "the host is busy (a CPU at " << loaded << " %): no CPU can stand out";

  pid_t burner = start_burner();
  ASSERT_GT(burner, 0);
  struct KILLER {
    pid_t pid;
    ~KILLER() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } killer{burner};
  int bcpu = PI_CPU_OF_PID(burner);
  int pin = PI_PIN_OF_PID(burner);
  ASSERT_TRUE(bcpu >= 0 && bcpu < cpus);

  // Within a few intervals its CPU is above 80 % and the highest, and 204
  // names the burner first with its CPU, PIN and program file.
  bool highest = false, heads = false;
  std::string top;
  for (int i = 0; i < 12 && !(highest && heads); ++i) {
    sleep_s(1.3);
    int b = busy(bcpu);
    highest = b > 80;
    for (int c = 0; c < cpus && highest; ++c)
      if (c != bcpu && busy(c) >= b) highest = false;
    top = ask(request(204, "FF0100"));
    heads = top.size() == 8290 && top.substr(250, 7) == two(bcpu) + digits(pin, 5);
  }
  EXPECT_TRUE(highest) << "CPU " << bcpu << " busy " << busy(bcpu);
  ASSERT_TRUE(heads) << top.substr(240, 60);
  std::string exe = own_exe().substr(0, 47);
  EXPECT_EQ(top.substr(249 + 84, exe.size()), exe);
  // 381 lists it too.
  std::string top2 = ask(request(381, "FF0100"));
  ASSERT_EQ(top2.size(), 22214u);
  EXPECT_EQ(top2.substr(251, 7), two(bcpu) + digits(pin, 5));
}

std::string logon_request(const std::string& user, const std::string& password) {
  std::string q = request(240, std::string(360, ' '));
  std::string u = LB_Encrypt(user.data(), int(user.size()));
  std::string p = LB_Encrypt(password.data(), int(password.size()));
  q.replace(200, u.size(), u);
  q.replace(360, p.size(), p);
  return q;
}

TEST_F(FamilyRun, LogonAndTheQueuedRequestsAnswerFromGeneralServers) {
  UT_TRANSPORT_TABLE_RELOAD();
  const char pw[] = "Right-1";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", pw, std::strlen(pw)));
  start();
  std::string ok = ask(logon_request("ops.guest", "Right-1"));
  ASSERT_EQ(ok.size(), 582u) << ok.substr(0, 200);
  EXPECT_EQ(ok.substr(12, 6), "000240");
  EXPECT_EQ(ok[44], '0') << ok.substr(113, 80);
  // The password never comes back.
  EXPECT_EQ(ok.find("Right-1"), std::string::npos);
  std::string bad = ask(logon_request("ops.guest", "wrong"));
  ASSERT_GE(bad.size(), 200u);
  EXPECT_EQ(bad[44], '2');
  EXPECT_NE(bad.substr(113, 10), std::string(10, ' '));
  // 242 goes to the Expand server, which has no history counters: code 37.
  std::string h = ask(request(242));
  ASSERT_GE(h.size(), 200u);
  EXPECT_EQ(h[44], '2');
  EXPECT_NE(h.find("Feature not available - history"), std::string::npos) << h.substr(113, 80);
}

// HST01DB's records of kind 2 (CPU) by interval start.
std::map<std::string, int> cpu_records(const TestProcNode& node) {
  std::string out;
  node.run(std::string("'") + KAVO_KSFILE_PATH + "' dump '$DATA.HIST.HST01DB'", &out);
  std::map<std::string, int> m;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("record ", 0) != 0) continue;
    size_t at = line.find(" key");
    if (at == std::string::npos) continue;
    std::istringstream hex(line.substr(at + 4));
    std::vector<int> key;
    std::string byte;
    while (hex >> byte) key.push_back(std::stoi(byte, nullptr, 16));
    // Kind (2 bytes), the 14 digits of the interval start, the sequence.
    if (key.size() < 16 || key[0] != 0 || key[1] != 2) continue;
    std::string start;
    for (size_t i = 2; i < 16; ++i) start += static_cast<char>(key[i]);
    ++m[start];
  }
  return m;
}

TEST_F(FamilyRun, HistoryOnWritesARecordPerIntervalOffDrainsTheQueue) {
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\n");
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // 10-second history intervals at four times the speed: a record every 2.5 s.
  // The file is read once the writer has had time for several intervals
  // (a reader polling it every second holds the writer up).
  sleep_s(20);
  std::map<std::string, int> recs = cpu_records(node);
  std::string dump;
  node.run(std::string("'") + KAVO_KSFILE_PATH + "' dump '$DATA.HIST.HST01DB' | grep ^record", &dump);
  // One record of CPU figures per interval, keyed by its GMT start.
  for (auto& [start, count] : recs) EXPECT_EQ(count, 1) << start;
  EXPECT_GE(recs.size(), 5u) << "intervals with a CPU record\n" << dump << slurp(node.root() + "/ems/collector.log");
}

TEST_F(FamilyRun, HistoryOffTheServerRunsManyIntervals) {
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // Twenty intervals (1.25 s each) with history off: still answering.
  sleep_s(25);
  for (int c = 0; c < cpus; ++c) EXPECT_EQ(cpu_row(c)[243], '1');
}

}  // namespace
