// The monitor server's whole family on this host, in a test node, answering
// on a loopback port: a CPU collector per logical CPU pinned to that CPU's
// cores, the main process's CPU records, the entity requests on them, a
// burned core, a killed collector, the logon, the history road, a killed
// Measure collector, idle general servers and a stop of the whole family.
// The CPU and process figures are the host's own. Runs alone (a test burns a
// core).
#include "core/tests/family_fixture.h"

using namespace familytest;

namespace {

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
  EXPECT_NE(sys.find("3.72"), std::string::npos);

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

  TEST_BURNER burn;
  ASSERT_GT(burn.pid, 0);
  const pid_t burner = burn.pid;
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
  std::string exe = TEST_OWN_EXE().substr(0, 47);
  EXPECT_EQ(top.substr(249 + 84, exe.size()), exe);
  // 381 lists it too.
  std::string top2 = ask(request(381, "FF0100"));
  ASSERT_EQ(top2.size(), 22214u);
  EXPECT_EQ(top2.substr(251, 7), two(bcpu) + digits(pin, 5));
}

// The top-process row of (cpu, pin) in a 204 (rows from 249) or 381 (rows
// from 250) reply: its slot, -1 when it is not there.
int row_of(const std::string& reply, size_t rows_at, size_t row_length, int cpu, int pin) {
  if (reply.size() < rows_at) return -1;
  int n = std::atoi(reply.substr(rows_at - 2, 2).c_str());
  for (int i = 0; i < n; ++i)
    if (reply.substr(rows_at + row_length * static_cast<size_t>(i) + 1, 7) == two(cpu) + digits(pin, 5)) return i;
  return -1;
}

// A 265 naming a process by CPU and PIN: stop it (a user who may not gets 48).
std::string stop_by_cpu_pin(int cpu, int pin) {
  std::string data(99, ' ');
  std::string who = std::to_string(cpu) + "," + std::to_string(pin);
  data.replace(0, who.size(), who);
  data[8] = 'F';
  data.replace(49, 5, "TFFFF");
  data.replace(54, 5, "00100");
  return request(265, data);
}

// A process pinned to one core is listed under that core's logical CPU and
// follows it to another core with the same PIN; the (CPU, PIN) it had still
// names it. The lists are checked against what the host says of the
// burner's CPU time in the same intervals.
TEST_F(FamilyRun, APinnedProcessIsListedUnderItsCpuAndFollowsItsMove) {
  // Two cores of the test's own (a busy host may give it only two) in
  // different logical CPUs.
  cpu_set_t own;
  ASSERT_EQ(sched_getaffinity(0, sizeof own, &own), 0);
  int core_a = -1, core_b = -1;
  for (int c = 0; c < CPU_SETSIZE && core_b < 0; ++c) {
    if (!CPU_ISSET(c, &own) || c % 16 >= cpus) continue;
    if (core_a < 0)
      core_a = c;
    else if (c % 16 != core_a % 16)
      core_b = c;
  }
  if (core_b < 0) GTEST_SKIP() << "the test may run on one logical CPU only";
  const int a = core_a % 16, b = core_b % 16;
  UT_TRANSPORT_TABLE_RELOAD();
  const char pw[] = "Guest-33";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", pw, std::strlen(pw)));
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);

  TEST_BURNER burn({a, b});
  ASSERT_GT(burn.pid, 0);
  auto pin_to = [&](int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    return sched_setaffinity(burn.pid, sizeof set, &set) == 0;
  };
  ASSERT_TRUE(pin_to(core_a));
  const int pin = PI_PIN_OF_PID(burn.pid);
  ASSERT_GT(pin, 0);
  ASSERT_LT(pin, 65535);
  // The burner's own CPU time as the host counts it.
  auto burned_us = [&] {
    std::string st = slurp("/proc/" + std::to_string(burn.pid) + "/stat");
    std::istringstream in(st.substr(st.rfind(')') + 2));
    std::string f;
    long long t = 0;
    for (int i = 3; i <= 15 && in >> f; ++i)
      if (i >= 14) t += std::atoll(f.c_str());
    return t * 1000000 / sysconf(_SC_CLK_TCK);
  };

  // It heads its CPU's busy list (204 and 381 for that CPU) within a few
  // intervals (1.25 s each), while the host says it burned.
  auto heads = [&](int cpu, std::string* why) {
    std::string t204 = ask(request(204, two(cpu) + "0100"));
    std::string t381 = ask(request(381, two(cpu) + "0100"));
    *why = t204.substr(240, 40) + " | " + t381.substr(240, 40);
    return row_of(t204, 249, 268, cpu, pin) == 0 && row_of(t381, 250, 548, cpu, pin) == 0;
  };
  std::string why;
  bool there = false;
  long long before = burned_us();
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < 20 && !there; ++i) {
    sleep_s(1.3);
    there = heads(a, &why);
  }
  double share = static_cast<double>(burned_us() - before) /
                 std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(there) << "CPU " << a << ": " << why << " (the host gave the burner " << share * 100 << " % of a core)";
  EXPECT_GT(share, 0.0);
  // Not listed under the other CPU meanwhile.
  EXPECT_EQ(row_of(ask(request(204, two(b) + "0100")), 249, 268, b, pin), -1);

  // Moved to a core of the other CPU: under that CPU with the same PIN.
  ASSERT_TRUE(pin_to(core_b));
  there = false;
  for (int i = 0; i < 20 && !there; ++i) {
    sleep_s(1.3);
    there = heads(b, &why);
  }
  ASSERT_TRUE(there) << "CPU " << b << ": " << why;
  EXPECT_EQ(PI_PIN_OF_PID(burn.pid), pin);
  bool left = false;
  for (int i = 0; i < 10 && !left; ++i) {
    left = row_of(ask(request(204, two(a) + "0100")), 249, 268, a, pin) == -1;
    if (!left) sleep_s(1.3);
  }
  EXPECT_TRUE(left) << "still listed under CPU " << a;

  // A 265 naming the old (CPU, PIN) finds the process: the guest (nobody)
  // is refused its stop (48), not told that no such process runs (14).
  std::string ok = ask(logon_request("ops.guest", pw));
  ASSERT_EQ(ok.size(), 582u);
  ASSERT_EQ(ok[44], '0') << ok.substr(113, 80);
  std::string r = ask(stop_by_cpu_pin(a, pin));
  ASSERT_EQ(r.size(), 562u) << r.substr(0, 200);
  EXPECT_NE(r.substr(113, 80).find("48"), std::string::npos) << r.substr(113, 80);
  EXPECT_EQ(waitpid(burn.pid, nullptr, WNOHANG), 0) << "the burner was stopped";
  // Once it has ended, its (CPU, PIN) names no process.
  burn.end();
  r = ask(stop_by_cpu_pin(b, pin));
  ASSERT_EQ(r.size(), 562u);
  EXPECT_EQ(r[44], '2');
  EXPECT_NE(r.substr(113, 80).find("14"), std::string::npos) << r.substr(113, 80);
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

TEST_F(FamilyRun, HistoryOnWritesARecordPerIntervalOffDrainsTheQueue) {
  // 10-second history intervals at eight times the speed: a record every
  // 1.25 s, after the writer's minute of start-up (7.5 s).
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\n", 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // The file is read every other interval only until the records are
  // there (a reader polling it often holds the writer up).
  std::map<std::string, std::map<int, int>> recs;
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
       recs.size() < 5 && std::chrono::steady_clock::now() < until;) {
    sleep_s(real_s(20));
    recs = cpu_entities(node);
  }
  std::string dump;
  node.run(std::string("'") + KAVO_KSFILE_PATH + "' dump '$DATA.HIST.HST01DB' | grep ^record", &dump);
  // Each CPU's figures once per interval, keyed by its GMT start (a
  // collector late by more than the batching's 2 seconds puts its record
  // into a second database record of the interval).
  for (auto& [start, by_cpu] : recs)
    for (auto& [cpu, count] : by_cpu) EXPECT_EQ(count, 1) << start << " CPU " << cpu;
  EXPECT_GE(recs.size(), 5u) << "intervals with a CPU record\n" << dump << slurp(node.root() + "/ems/collector.log");
}

// The sample time of a CPU's record (14 digits, local civil time), "" when
// the CPU is not collecting.
std::string sample_time(FamilyRun& f, int cpu) {
  std::string r = f.cpu_row(cpu);
  return r.size() == 1986 && r[243] == '1' ? r.substr(1942, 14) : "";
}

TEST_F(FamilyRun, AKilledMeasureCollectorIdleServersAndAStopOfTheWholeFamily) {
  // The node clock sixteen times as fast, 10-second intervals (0.625 s),
  // history on with the same interval: the restarts (two minutes) and the
  // release of idle servers (three) take seconds.
  start("interval 10\nhst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\n", 16);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  const double interval = 10;

  // kill -9 of the Measure collector: the CPU collectors live on, the same
  // processes, and a new Measure collector comes within the two minutes of
  // a persistent child's restart.
  pid_t mst = with_task("TASK_COLLECTOR_MST");
  ASSERT_GT(mst, 0);
  // The CPU collectors: pinned to one CPU's cores, and not the Measure
  // collector (which runs in the main process's CPU).
  std::map<int, pid_t> before;
  for (auto& [pid, name] : family())
    for (int k = 0; k < cpus; ++k)
      if (pid != mst && affinity_of(pid) == cores_of(k) && tasks_of(name).count("TASK_COLLECTOR_CPU") != 0)
        before[k] = pid;
  ASSERT_EQ(static_cast<int>(before.size()), cpus);
  ASSERT_EQ(kill(mst, SIGKILL), 0);
  pid_t again = -1;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(real_s(120) * 1500) + 20000);
  while (std::chrono::steady_clock::now() < until && (again <= 0 || again == mst)) {
    sleep_s(0.5);
    again = with_task("TASK_COLLECTOR_MST");
  }
  ASSERT_GT(again, 0) << "no new Measure collector";
  ASSERT_NE(again, mst);
  for (auto& [cpu, pid] : before) EXPECT_EQ(kill(pid, 0), 0) << "the collector of CPU " << cpu << " ended";
  // Figures again within two intervals of the new master measurement (ready
  // 10 s after its collector's start): every CPU's sample goes on.
  std::map<int, std::string> last;
  for (int c = 0; c < cpus; ++c) last[c] = sample_time(*this, c);
  std::map<std::string, std::map<int, int>> hist_before = cpu_entities(node);
  int fresh = 0;
  until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(real_s(10 + 2 * interval) * 1500) + 10000);
  while (std::chrono::steady_clock::now() < until && fresh < cpus) {
    sleep_s(0.25);
    fresh = 0;
    for (int c = 0; c < cpus; ++c) {
      std::string t = sample_time(*this, c);
      fresh += !t.empty() && t != last[c];
    }
  }
  EXPECT_EQ(fresh, cpus) << "CPUs with a new sample after the Measure collector came back";
  for (auto& [cpu, pid] : before) EXPECT_EQ(kill(pid, 0), 0) << "the collector of CPU " << cpu << " ended";
  // History goes on: a later interval with every CPU's record, once each.
  bool history = false;
  until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(real_s(4 * interval) * 1000) + 10000);
  while (std::chrono::steady_clock::now() < until && !history) {
    sleep_s(1);
    std::map<std::string, std::map<int, int>> now = cpu_entities(node);
    for (auto& [start, by_cpu] : now)
      if ((hist_before.empty() || start > hist_before.rbegin()->first) && static_cast<int>(by_cpu.size()) == cpus)
        history = true;
  }
  EXPECT_TRUE(history) << "no interval with every CPU's record after the restart";

  // A burst of queued requests, each with its own request context, starts
  // transient general servers; a prober connects and leaves every second
  // meanwhile. None of them is left 180 s after the last request.
  std::set<pid_t> known;
  for (auto& [pid, name] : family()) known.insert(pid);
  for (int i = 0; i < 5; ++i) ask(request(203, "", "BURST" + std::to_string(i)));
  std::set<pid_t> transient;
  for (auto& [pid, name] : family()) {
    if (known.count(pid) != 0) continue;
    std::set<std::string> t = tasks_of(name);
    if (t.count("TASK_KAVO_GENERAL_SERVER_BODY") != 0 && t.count("TASK_EXPAND") == 0 &&
        t.count("TASK_DB_HSTXXDB_CONSOLIDATE") == 0)
      transient.insert(pid);
  }
  EXPECT_GE(transient.size(), 5u) << "general servers the burst started";
  auto last_request = std::chrono::steady_clock::now();
  // The release comes at the first minute check after 180 s idle.
  until = last_request + std::chrono::milliseconds(static_cast<int>(real_s(180 + 60) * 1000 * 1.5) + 10000);
  size_t left = transient.size();
  while (std::chrono::steady_clock::now() < until && left > 0) {
    std::string body;
    int probe = serve_once(port, frame(request(384)), &body, 20);
    if (probe >= 0) close(probe);
    sleep_s(1);
    left = 0;
    for (pid_t pid : transient) left += kill(pid, 0) == 0;
  }
  double idle = std::chrono::duration<double>(std::chrono::steady_clock::now() - last_request).count() * scale;
  EXPECT_EQ(left, 0u) << "transient general servers still running " << idle << " node seconds after the burst";
  EXPECT_GE(idle, 170) << "released before they were idle 180 s";

  // kill -TERM of every process of the family at once, as a stop does:
  // nothing is left, and the event log tells of no failure.
  if (sock >= 0) close(sock);
  sock = -1;
  const std::string log = node.root() + "/ems/collector.log";
  size_t logged = slurp(log).size();
  std::vector<pid_t> all = TEST_NODE_PIDS(node.root());
  ASSERT_FALSE(all.empty());
  for (pid_t pid : all) kill(pid, SIGTERM);
  bool gone = false;
  for (int i = 0; i < 200 && !gone; ++i) {
    sleep_s(0.1);
    gone = TEST_NODE_PIDS(node.root()).empty();
  }
  EXPECT_TRUE(gone) << TEST_NODE_PIDS(node.root()).size() << " processes left";
  sleep_s(0.5);
  std::string after = slurp(log).substr(std::min(logged, slurp(log).size()));
  for (const char* word : {"failed", "FAILED", "ABEND", "ended"})
    EXPECT_EQ(after.find(word), std::string::npos) << "logged at the stop:\n" << after;
}

}  // namespace
