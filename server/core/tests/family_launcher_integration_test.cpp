// The family as people start it (kavo-server), on what the launcher does
// beyond the main process: the process pair (--pair), whose backup the
// launcher keeps when the primary dies; the node's OSS name servers, which
// the node's configuration starts whichever launcher is used; and a
// restricted CPU set (taskset), under which every process the node places in
// a CPU runs on that CPU's cores, or with --keep-cores on the cores the
// launcher was given while every CPU is still monitored.
#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/tests/family_asker.h"
#include "core/tests/family_fixture.h"
#include "core/tests/family_strays.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "testing/kavo_server.h"
#include "util/ut_time.h"

using namespace familytest;

namespace {

std::set<int> cores_of_mask(pid_t pid) { return affinity_of(pid); }

// Every listed process runs on the cores of its CPU (or, with kept cores,
// on those of them); one line for each that does not.
std::string misplaced(const TestProcNode& node, const std::set<int>* kept) {
  std::string out;
  for (const ROW& r : listed(node)) {
    std::set<int> has = cores_of_mask(r.pid), want = cores_of(r.cpu);
    if (has.empty()) continue;  // ended meanwhile
    if (kept != nullptr) {
      std::set<int> both;
      for (int c : want)
        if (kept->count(c)) both.insert(c);
      want = both.empty() ? *kept : both;
    }
    if (has != want) {
      out += r.name + " " + r.program + " (pid " + std::to_string(r.pid) + ") listed in CPU " +
             std::to_string(r.cpu) + " runs on";
      for (int c : has) out += " " + std::to_string(c);
      out += "\n";
    }
  }
  return out;
}

// 327's request: every CPU's and name server's records from start on,
// forward, in the first history database.
std::string r327(int64_t start) {
  char t[20];
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(start, CT_GMT_TO_LCT), t, 20);
  std::string d(73, ' ');
  d.replace(0, 2, "* ");
  d.replace(2, 8, "*       ");
  d.replace(51, 20, std::string(t, 20));
  d[71] = '2';
  d[72] = '1';
  return request(327, d);
}

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The family started by kavo-server with this test's mask held to two
// cores (as under taskset), the node's OSS name server configured. Binds
// the test thread back to its own cores when it goes.
struct HELD_CORES {
  cpu_set_t was;
  std::set<int> cores;
  explicit HELD_CORES(size_t n) {
    sched_getaffinity(0, sizeof was, &was);
    cpu_set_t held;
    CPU_ZERO(&held);
    for (int c = CPU_SETSIZE - 1; c >= 0 && cores.size() < n; --c)
      if (CPU_ISSET(c, &was)) {
        CPU_SET(c, &held);
        cores.insert(c);
      }
    sched_setaffinity(0, sizeof held, &held);
  }
  ~HELD_CORES() { sched_setaffinity(0, sizeof was, &was); }
};

struct LauncherRun : FamilyRun {
  TEST_KAVO_SERVER server;
  std::string log;
  void SetUp() override {
    FamilyRun::SetUp();
    node.write_file("node.conf", slurp(node.root() + "/node.conf") + "SET OSS-NAME-SERVERS $ZPNS\n");
    node.write_file("measure/rates", slurp(node.root() + "/measure/rates") + "OSSNS NAME=$ZPNS rate=25 gauge=6\n");
    home = node.root() + "/log/home.txt";
    log = node.root() + "/kavo-server.log";
  }
  void TearDown() override {
    server.stop();
    FamilyRun::TearDown();
  }
  // kavo-server with 5-s intervals and HST01DB every 10 s of the node clock
  // (four times as fast), and extra arguments; its mask held to n cores.
  void launch(const std::vector<std::string>& extra, size_t n, std::set<int>* held_cores) {
    std::vector<std::string> args = extra;
    for (const char* line : {"interval 5", "hst01db $DATA.HIST.HST01DB", "history-dump-hst01db 10"})
      args.insert(args.end(), {"--conf", line});
    server.clock_scale = scale = 4;
    HELD_CORES held(n);
    *held_cores = held.cores;
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home, args), "");
  }
  // Every CPU's record collecting, with a sample of its collector's (the
  // collectors are not told by their masks here: they may run on other
  // cores than their CPU's), within 150 s; rows says which are.
  bool every_cpu_collecting(std::string* rows) {
    bool all = false;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
         !all && std::chrono::steady_clock::now() < until;) {
      all = true;
      rows->clear();
      for (int c = 0; c < cpus; ++c) {
        std::string r = cpu_row(c);
        const bool collecting = r.size() == 1986 && r[243] == '1' && std::atol(r.substr(311, 10).c_str()) > 0;
        all = all && collecting;
        *rows += " " + std::to_string(c) + (collecting ? ":yes" : ":no");
      }
      if (!all) sleep_s(1);
    }
    return all;
  }
  // The first block of 328's walk that names $ZPNS, within a minute.
  bool name_server_row() {
    for (int i = 0; i < 120; ++i) {
      for (const std::string& b : ask_blocks(request(328)))
        if (b.size() > 326 && trimmed(b.substr(318, 8)) == "$ZPNS") return true;
      sleep_s(0.5);
    }
    return false;
  }
};

// The pair from the launcher, under a restricted CPU set: kavo-server
// --pair runs primary and backup; every process the node places in a CPU
// runs on its cores whatever mask the launcher had (the collectors of CPUs
// outside it too); the OSS name server answers 328; the primary's kill
// leaves the backup answering within 2 s, the launcher keeps it, history
// goes on and 327 has the name server's rows; no process of the node is
// left unlisted or without its creator.
TEST_F(LauncherRun, ThePairFromTheLauncherUnderATasksetKeepsServing) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  std::set<int> held;
  launch({"--pair"}, 2, &held);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  int16_t p[10], b[10];
  bool paired = false;
  for (int i = 0; i < 200 && !paired; ++i) {
    paired = PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p, b, "$KAVO", 5) <= 4 && b[0] != -1;
    if (!paired) sleep_s(0.1);
  }
  ASSERT_TRUE(paired) << "no backup\n" << slurp(home);
  EXPECT_EQ(p[1], 0) << "the primary's CPU";
  EXPECT_EQ(b[1], 1) << "the backup's CPU";
  EXPECT_TRUE(name_server_row()) << "328 has no row of $ZPNS\n" << slurp(log);
  EXPECT_EQ(misplaced(node, nullptr), "") << "under the launcher's cores";
  EXPECT_EQ(strays(node, server.pid), "");

  std::map<std::string, std::map<int, int>> h;
  for (int i = 0; i < 240 && h.size() < 2; ++i) {
    sleep_s(0.5);
    h = cpu_entities(node);
  }
  ASSERT_GE(h.size(), 2u) << slurp(home);
  const std::string last_before = h.rbegin()->first;
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  sleep_s(1.5);
  const pid_t primary = static_cast<pid_t>((static_cast<uint32_t>(static_cast<uint16_t>(p[3])) << 16) |
                                           static_cast<uint16_t>(p[4]));
  const auto killed = std::chrono::steady_clock::now();
  asker.since = killed;
  ASSERT_EQ(kill(primary, SIGKILL), 0);
  // History goes on: two intervals after the last one before the kill.
  auto after = [&] {
    int n = 0;
    for (auto& [at, by_cpu] : h) n += at > last_before && static_cast<int>(by_cpu.size()) == cpus;
    return n;
  };
  for (int i = 0; i < 240 && after() < 2; ++i) {
    sleep_s(0.5);
    h = cpu_entities(node);
  }
  asker.done = true;
  asker.thread.join();
  EXPECT_GE(asker.first_after_ms, 0) << "no answer after the kill";
  EXPECT_LT(asker.first_after_ms, 2000) << "the backup's first answer after the kill";
  std::cout << "the backup answered " << asker.first_after_ms << " ms after the primary's kill\n";
  EXPECT_GE(after(), 2) << "history did not go on\n" << slurp(home);
  EXPECT_NE(slurp(home).find("Backup took over"), std::string::npos) << slurp(home);
  EXPECT_EQ(kill(server.pid, 0), 0) << "the launcher ended with the primary\n" << slurp(log);
  EXPECT_NE(slurp(log).find("its backup goes on"), std::string::npos) << slurp(log);
  // The name server's history.
  bool rows = false;
  for (int i = 0; i < 60 && !rows; ++i) {
    for (const std::string& blk : ask_blocks(r327(JULIANTIMESTAMP() - 600000000)))
      rows = rows || (blk.size() > 326 && trimmed(blk.substr(318, 8)) == "$ZPNS");
    if (!rows) sleep_s(0.5);
  }
  EXPECT_TRUE(rows) << "327 has no row of $ZPNS";
  EXPECT_TRUE(name_server_row()) << "328 after the takeover";
  EXPECT_EQ(strays(node, server.pid), "") << "after the takeover";
  EXPECT_TRUE(server.stop()) << slurp(log);
  std::vector<pid_t> left;
  for (int i = 0; i < 40; ++i) {
    left = TEST_NODE_PIDS(node.root());
    if (left.empty()) break;
    sleep_s(0.25);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the node left";
}

// --keep-cores: the family's processes stay on the cores the launcher was
// given, while every CPU of the host has its collector and figures.
TEST_F(LauncherRun, KeptCoresHoldTheFamilyAndEveryCpuIsMonitored) {
  if (PLAT_PROC_CPU_COUNT() < 3) GTEST_SKIP() << "kept cores need a CPU outside them";
  std::set<int> held;
  launch({"--keep-cores"}, 1, &held);
  std::string rows;
  ASSERT_TRUE(every_cpu_collecting(&rows)) << "CPUs collecting:" << rows << "\n" << slurp(home);
  EXPECT_EQ(misplaced(node, &held), "") << "outside the kept cores";
  EXPECT_TRUE(name_server_row());
  EXPECT_EQ(strays(node, server.pid), "");
}

// A CPU set of the host's (a cpuset cgroup of this test's, two cores) that
// the family is started in: the cores of the other CPUs cannot be bound.
// The family starts, monitors every CPU, and says once which it could not
// bind. Needs a writable cpuset hierarchy (root); skipped without one.
TEST_F(LauncherRun, InACpusetTheFamilyStartsMonitorsEveryCpuAndSaysWhichItCannotBind) {
  if (PLAT_PROC_CPU_COUNT() < 3) GTEST_SKIP() << "a cpuset of two cores leaves no CPU out";
  const std::string top = "/sys/fs/cgroup/cpuset";
  const std::string set = top + "/kavo-test-" + std::to_string(getpid());
  if (mkdir(set.c_str(), 0755) != 0) GTEST_SKIP() << "no writable cpuset hierarchy at " << top;
  // The family stopped first: a set with processes in it cannot go.
  struct REMOVE {
    std::string set;
    TEST_KAVO_SERVER& server;
    ~REMOVE() {
      server.stop();
      for (int i = 0; i < 80 && rmdir(set.c_str()) != 0; ++i) sleep_s(0.25);
    }
  } remove{set, server};
  auto put = [](const std::string& file, const std::string& value) {
    std::ofstream out(file);
    out << value << "\n";
    out.flush();
    return static_cast<bool>(out);
  };
  // The two highest cores this test may use, and the memory nodes of the
  // whole hierarchy.
  cpu_set_t mine;
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  std::vector<int> two;
  for (int c = CPU_SETSIZE - 1; c >= 0 && two.size() < 2; --c)
    if (CPU_ISSET(c, &mine)) two.push_back(c);
  ASSERT_EQ(two.size(), 2u);
  std::string mems = slurp(top + "/cpuset.mems");
  while (!mems.empty() && mems.back() == '\n') mems.pop_back();
  ASSERT_TRUE(put(set + "/cpuset.cpus", std::to_string(two[1]) + "," + std::to_string(two[0])));
  ASSERT_TRUE(put(set + "/cpuset.mems", mems));
  // The launcher starts inside the set (this test goes in for the start and
  // comes out again; what it started stays in).
  ASSERT_TRUE(put(set + "/cgroup.procs", std::to_string(getpid())));
  std::set<int> held;
  launch({}, 2, &held);
  const bool out = put(top + "/cgroup.procs", std::to_string(getpid()));
  sched_setaffinity(0, sizeof mine, &mine);
  ASSERT_TRUE(out);
  std::string rows;
  ASSERT_TRUE(every_cpu_collecting(&rows)) << "CPUs collecting:" << rows << "\n" << slurp(home);
  // Once, naming the CPUs whose cores lie outside the set.
  const std::string text = slurp(home);
  const size_t at = text.find("cannot be bound here (CPU set)");
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find("cannot be bound", at + 1), std::string::npos) << "said more than once\n" << text;
  // The CPUs named, as ranges: every CPU none of whose cores is in the set.
  std::string expected;
  for (int k = 0; k < cpus;) {
    auto outside = [&](int cpu) {
      for (int c : cores_of(cpu))
        if (c == two[0] || c == two[1]) return false;
      return true;
    };
    if (!outside(k)) {
      ++k;
      continue;
    }
    int last = k;
    while (last + 1 < cpus && outside(last + 1)) ++last;
    expected += (expected.empty() ? "" : ",") + std::to_string(k) + (last > k ? "-" + std::to_string(last) : "");
    k = last + 1;
  }
  EXPECT_NE(text.find("CPU " + expected + " cannot be bound"), std::string::npos) << expected << "\n" << text;
  EXPECT_TRUE(name_server_row());
  EXPECT_EQ(strays(node, server.pid), "");
}

}  // namespace
