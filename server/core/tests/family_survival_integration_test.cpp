// The family survives the loss of any of its processes: each kind of process
// killed with SIGKILL in turn while a client asks 201 every half second and
// history is on. The main process answers all along, each killed kind comes
// back, the TMF figures say n/a only while no TMF server answers, the history
// keeps every CPU's intervals, and nothing of the node outlives the stop.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/tests/family_asker.h"
#include "core/tests/family_fixture.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include "testing/kavo_server.h"

using namespace familytest;

namespace {

// HST01DB's CPU entity records with figures (a sampled time span): by
// interval start, how many of each CPU. A record whose only sample is a
// collector's first look at a measurement has none.
std::map<std::string, std::map<int, int>> cpu_figures(const std::vector<KS_RECORD>& records) {
  std::map<std::string, std::map<int, int>> m;
  for (const KS_RECORD& r : records)
    if (kind_of(r) == HK_CPU)
      for (const std::vector<uint8_t>& e : entities_of(r))
        if (e.size() >= static_cast<size_t>(HC_ELAPSED + 8) && be_get_i64(e.data(), HC_ELAPSED) > 0)
          ++m[interval_of(r)][be_get_i16(e.data(), HC_CPU)];
  return m;
}
std::map<std::string, std::map<int, int>> cpu_figures(const TestProcNode& node) {
  return cpu_figures(ks_records(node, "$DATA.HIST.HST01DB"));
}

// The node's processes as its launcher lists them.
struct PS_ROW {
  pid_t pid = -1;
  std::string name, program;
  long priority = 0;
};
std::vector<PS_ROW> ps_rows(const TestProcNode& node) {
  std::string out;
  node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
  std::vector<PS_ROW> rows;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string cp;
    long pid = 0;
    PS_ROW r;
    if (!(w >> cp >> r.name >> pid >> r.priority >> r.program)) continue;
    r.pid = static_cast<pid_t>(pid);
    rows.push_back(r);
  }
  return rows;
}

// The time from now until a reply to one Expand request (346, the
// overview) on a connection made for it, as a client that has just been cut
// off asks again: a connection the family closes is made again and the
// request sent on it. -1 when none came within the minute.
int64_t expand_reply_ms(uint16_t port) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now(), until = t0 + std::chrono::seconds(60);
  std::string q = request(346, "", "EXPAND-KILLED");
  q.pop_back();  // the 200-byte header alone, as the client sends it
  q.replace(0, 6, digits(static_cast<long>(q.size()), 6));
  while (Clock::now() < until) {
    int s = connect_once(port);
    if (s >= 0) {
      READER r{s, {}};
      std::string body;
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
      READ_END end = send_all(s, frame(q)) ? r.next(&body, std::max(left, 1)) : CLOSED;
      close(s);
      if (end == GOT && !blocks_of(body).empty())
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
      if (end == TIMEOUT) return -1;
    }
    sleep_s(0.1);
  }
  return -1;
}

// Each kind of process of the family and of the node killed with SIGKILL
// while a client asks 201 every half second and history is on, the family
// started as people start it (kavo-server, which keeps the node's
// persistent processes: the spooler's supervisor, the Expand manager, the
// FTP service and the session server). The main process answers all along,
// each killed kind comes back (the TMF figures say n/a meanwhile, an Expand
// request is answered within the client's time-out), HST01DB holds every
// interval of every CPU once but for the Measure collector's kill, which
// costs each CPU two intervals at most, and nothing of the node outlives
// the stop. Kinds whose kills touch one another's work go one after the
// other: NSKCOM comes back before the Measure collector (which starts it,
// and whose death ends it) is killed, the Expand provider's distributor
// before the Expand server, and the Measure collector goes last, once the
// other kinds of history (a CPU collector, the writer) are back.
TEST_F(FamilyRun, EachKindOfProcessKilledComesBackWhileTheServerAnswers) {
  using Clock = std::chrono::steady_clock;
  // The node clock eight times as fast: samples every 10 s of it (1.25 s),
  // history every 30 s (3.75 s), three samples an interval where the
  // defaults have twelve. The Measure collector and the general servers of
  // each role are told apart by priorities of their own.
  constexpr long kMeasure = 97, kExpand = 96, kWriter = 98, kConsolidation = 93, kGeneral = 94;
  const uint16_t ftp_port = TEST_FREE_PORT();
  ASSERT_NE(ftp_port, 0);
  node.write_file("node.conf", slurp(node.root() + "/node.conf") + "REMOTE-NODE 2 \\TEST2\n");
  node.write_file("spool/spooler.conf", "SUPERVISOR $SPLS STANDARD\nCOLLECTOR $SPLS $S 1000\n");
  node.write_file("expand/network",
                  "PATH $PTS2 LDEV 100 NODE \\TEST2\nLINE $LTS21 PATH $PTS2 LDEV 101 KIND CSM RATE 20 20\n");
  std::vector<std::string> args = {"--jqtcp", "--ftp-port", std::to_string(ftp_port)};
  for (const std::string& line : std::vector<std::string>{
           "interval 10", "hst01db $DATA.HIST.HST01DB", "history-dump-hst01db 30", "hst02db $DATA.HIST.HST02DB",
        "history-dump-hst02db 60", "priority-collector-mst " + std::to_string(kMeasure),
        "priority-expand " + std::to_string(kExpand), "priority-db-hst01db " + std::to_string(kWriter),
        "priority-db-hst01db-del 60", "priority-db-hstxxdb-con " + std::to_string(kConsolidation),
        "priority-batch " + std::to_string(kGeneral)})
    args.insert(args.end(), {"--conf", line});
  TEST_KAVO_SERVER server;
  server.clock_scale = scale = 8;
  struct STOPPER {
    TEST_KAVO_SERVER& server;
    ~STOPPER() { server.stop(); }
  } stopper{server};
  home = node.root() + "/log/home.txt";
  const std::string log = node.root() + "/kavo-server.log";
  ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), port, log, home, args), "");
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // A general server of a request context of its own.
  const std::string detail = request(203, "", "KILLED-SERVER");
  const size_t figures = ask(detail).size();
  ASSERT_GT(figures, 0u);
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });

  using ROWS = std::vector<PS_ROW>;
  auto named = [](const std::string& name) {
    return [name](const ROWS& rows) {
      for (const PS_ROW& r : rows)
        if (r.name == name) return r.pid;
      return pid_t{-1};
    };
  };
  auto running = [](const std::string& program) {
    return [program](const ROWS& rows) {
      for (const PS_ROW& r : rows)
        if (r.program == program) return r.pid;
      return pid_t{-1};
    };
  };
  auto at_priority = [](long priority) {
    return [priority](const ROWS& rows) {
      for (const PS_ROW& r : rows)
        if (r.program == "$SYSTEM.SYSTEM.JQKAVO" && r.name != "$KAVO" && r.priority == priority) return r.pid;
      return pid_t{-1};
    };
  };
  // A CPU collector is the child bound to its CPU's cores at none of the
  // priorities of the other roles: the Measure collector runs on the CPU of
  // the process that asked for it, CPU 0 at times, and is then listed
  // before CPU 0's collector when its PIN is the lower.
  const std::vector<long> role_priorities = {kMeasure, kExpand, kWriter, kConsolidation, kGeneral};
  auto collector_of_cpu_0 = [&role_priorities](const ROWS& rows) {
    for (const PS_ROW& r : rows)
      if (r.program == "$SYSTEM.SYSTEM.JQKAVO" && r.name != "$KAVO" &&
          std::find(role_priorities.begin(), role_priorities.end(), r.priority) == role_priorities.end() &&
          affinity_of(r.pid) == cores_of(0) && cores_of(0).size() < static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN)))
        return r.pid;
    return pid_t{-1};
  };
  // The Measure collector, and with it the master measurement, outlives
  // every other kind's death: it is the one that started with the family
  // until its own kill.
  const pid_t first_measure = at_priority(kMeasure)(ps_rows(node));
  ASSERT_GT(first_measure, 0) << "no Measure collector";
  struct KIND {
    const char* what;
    std::function<pid_t(const ROWS&)> find;
    std::function<bool()> ready;  // may be killed now
    pid_t victim = -1;
    Clock::time_point killed{};
    double back_s = -1;  // real seconds from the kill to a new one
  };
  // The newest interval of HST01DB while it is complete (every CPU), from
  // which on every interval is checked; the newest one written (looked at
  // every second), and the newest before the writer's and the Measure
  // collector's kills.
  std::string first, newest, last_before_writer, last_before_measure;
  std::vector<KIND> kinds;
  auto back = [&](const char* what, double for_s = 0) {
    for (const KIND& k : kinds)
      if (std::string(k.what) == what)
        return k.back_s >= 0 &&
               std::chrono::duration<double>(Clock::now() - k.killed).count() >= k.back_s + for_s;
    return false;
  };
  auto always = [] { return true; };
  auto with_history = [&] { return !first.empty(); };
  kinds = {
      {"TMFSERVE", running("$SYSTEM.SYSTEM.TMFSERVE"), always},
      {"NSKCOM", running("$SYSTEM.SYSTEM.NSKCOM"), always},
      {"$ZEXP", named("$ZEXP"), always},
      {"$SPLS", named("$SPLS"), always},
      {"$ZFTP", named("$ZFTP"), always},
      {"$JQT", named("$JQT"), always},
      {"a general server", at_priority(kGeneral), always},
      {"the Expand provider's EMS distributor", running("$SYSTEM.SYSTEM.EMSDIST"), always},
      // Once it has run a while (history is on a minute of the node clock
      // after the start), as a user's server has.
      {"the Expand server", at_priority(kExpand),
       [&] { return with_history() && back("the Expand provider's EMS distributor"); }},
      {"the CPU collector of CPU 0", collector_of_cpu_0, with_history},
      {"the history writer", at_priority(kWriter), with_history},
      {"the consolidation server", at_priority(kConsolidation), with_history},
      // Once the other kinds of history are back and the interval the
      // writer's kill found in flight has been written, that its kill's
      // lost intervals are told from theirs.
      {"the Measure collector", at_priority(kMeasure),
       [&] {
         return back("NSKCOM") && back("the CPU collector of CPU 0") && back("the history writer") &&
                !last_before_writer.empty() && seconds_of(newest) >= seconds_of(last_before_writer) + 60;
       }},
  };
  std::atomic<int64_t> expand_ms{-2};
  std::jthread expand_asker;
  auto history_at = Clock::now();
  const auto until = Clock::now() + std::chrono::seconds(240);
  for (bool all_back = false; !all_back && Clock::now() < until; sleep_s(0.25)) {
    if (Clock::now() >= history_at) {
      std::map<std::string, std::map<int, int>> h = cpu_entities(node);
      if (!h.empty()) newest = h.rbegin()->first;
      if (first.empty() && !h.empty() && static_cast<int>(h.rbegin()->second.size()) == cpus) first = newest;
      history_at = Clock::now() + std::chrono::seconds(1);
    }
    const ROWS rows = ps_rows(node);
    all_back = true;
    for (KIND& k : kinds) {
      all_back = all_back && k.back_s >= 0;
      if (k.victim < 0) {
        pid_t p = k.ready() ? k.find(rows) : -1;
        if (p <= 0) continue;
        const bool measure = std::string(k.what) == "the Measure collector",
                   writer = std::string(k.what) == "the history writer";
        const std::string written = measure || writer ? cpu_entities(node).rbegin()->first : "";
        if (measure) {
          EXPECT_EQ(p, first_measure) << "the Measure collector was started again before its own kill: another "
                                         "kind's death ended it and its master measurement";
        }
        if (kill(p, SIGKILL) != 0) continue;  // gone meanwhile: the next round
        if (measure) last_before_measure = written;
        if (writer) last_before_writer = written;
        k.victim = p;
        k.killed = Clock::now();
        if (std::string(k.what) == "TMFSERVE") {
          // The TMF figures say so until a new server answers.
          bool na = false;
          for (int i = 0; i < 40 && !na; ++i) {
            std::string r = ask(request(207));
            na = r.size() > 256 && r.substr(245, 3) == "n/a";
            if (!na) sleep_s(0.25);
          }
          EXPECT_TRUE(na) << "TMF figures after TMFSERVE's death";
        } else if (std::string(k.what) == "a general server") {
          // The context's next request goes to a new server.
          EXPECT_EQ(ask(detail).size(), figures) << "the killed general server's context";
        } else if (std::string(k.what) == "the Expand server") {
          expand_asker = std::jthread([&] { expand_ms = expand_reply_ms(port); });
        }
      } else if (k.back_s < 0) {
        pid_t p = k.find(rows);
        if (p > 0 && p != k.victim) k.back_s = std::chrono::duration<double>(Clock::now() - k.killed).count();
      }
    }
  }
  if (expand_asker.joinable()) expand_asker.join();
  std::string times;
  for (const KIND& k : kinds) {
    EXPECT_GT(k.victim, 0) << k.what << " did not run\n" << slurp(home);
    EXPECT_GE(k.back_s, 0) << k.what << " did not come back\n" << slurp(home) << slurp(log);
    times += std::string(" ") + k.what + " " + std::to_string(k.back_s).substr(0, 4) + " s,";
  }
  std::cout << "back after the kill:" << times << "\n";
  // Process control's own delays bound the returns: a persistent child
  // nobody asks for (the consolidation server) is started again at the
  // minute check once it has been down over a minute, so within two minutes
  // of the node clock; one with work queued for it (the history writer,
  // which gets each interval's records, every 30 s here) 15 s after that
  // work came. 10 s of the host's own for a process start on a busy host.
  for (const KIND& k : kinds) {
    const std::string what = k.what;
    if (what == "the consolidation server") {
      EXPECT_LT(k.back_s, real_s(120) + 10) << what << " came back later than two minute checks";
    }
    if (what == "the history writer") {
      EXPECT_LT(k.back_s, real_s(30 + 15) + 10) << what << " came back later than 15 s after its next records";
    }
  }
  // A request to the Expand server, which cut its clients off as it died,
  // answered within the client's time-out: 30 s of the node clock, on which
  // the waits for its restart, its start-up and its first pass run, and 4 s
  // of the host's own for a process start and a pass's exchanges when it is
  // busy.
  EXPECT_GE(expand_ms, 0) << "no reply to an Expand request after the Expand server's death";
  EXPECT_LT(expand_ms, real_s(30) * 1000 + 4000) << "the reply to an Expand request after the Expand server's death";
  std::cout << "an Expand request answered " << expand_ms << " ms after the Expand server's death\n";
  EXPECT_NE(slurp(home).find("Expand EMS distributor lost"), std::string::npos) << slurp(home);
  ASSERT_FALSE(first.empty()) << "no history";
  ASSERT_FALSE(last_before_measure.empty() || last_before_writer.empty()) << "a kind of history was not killed";
  // A new TMF server answers again, the new Measure collector has started
  // NSKCOM, and history goes on until it holds a complete interval after
  // the two the Measure collector's kill may cost.
  bool tmf = false;
  for (int i = 0; i < 80 && !tmf; ++i) {
    std::string r = ask(request(207));
    tmf = r.size() > 256 && r.substr(245, 3) != "n/a" && r.substr(245, 3) != "   ";
    if (!tmf) sleep_s(0.25);
  }
  EXPECT_TRUE(tmf) << "no TMF figures from the new TMF server";
  std::vector<KS_RECORD> records;
  std::map<std::string, std::map<int, int>> h;
  auto complete_after = [&] {
    for (auto& [at, by_cpu] : h)
      if (seconds_of(at) - seconds_of(last_before_measure) >= 90 && static_cast<int>(by_cpu.size()) == cpus)
        return true;
    return false;
  };
  for (auto end = Clock::now() + std::chrono::seconds(120); Clock::now() < end && !complete_after(); sleep_s(0.5)) {
    records = ks_records(node, "$DATA.HIST.HST01DB");
    h = cpu_figures(records);
  }
  EXPECT_GT(running("$SYSTEM.SYSTEM.NSKCOM")(ps_rows(node)), 0) << "no NSKCOM after the Measure collector's restart";
  asker.done = true;
  asker.thread.join();
  EXPECT_GT(asker.asked, 20);
  EXPECT_EQ(asker.unanswered, 0);
  EXPECT_LT(asker.longest_ms, 10000) << "the main process stopped answering for a while";
  // Each interval's time, and how many CPUs have figures in it and records.
  std::string intervals;
  const std::map<std::string, std::map<int, int>> held = cpu_entities(records);
  for (auto& [at, by_cpu] : held)
    if (at >= first)
      intervals += " " + at.substr(8) + ":" + std::to_string(h.count(at) != 0 ? h.at(at).size() : 0) + "/" +
                   std::to_string(by_cpu.size());
  ASSERT_TRUE(complete_after()) << "history did not go on:" << intervals << "\n" << slurp(home);
  // From the first complete interval on: each CPU at most once an interval,
  // and with figures in every interval up to the last complete one but two
  // at most of the three from the one the Measure collector's kill found in
  // progress; the writer's kill loses none (what it had taken and not yet
  // written goes again to the next writer).
  for (auto& [at, by_cpu] : held) {
    if (at < first) continue;
    for (auto& [cpu, n] : by_cpu) EXPECT_EQ(n, 1) << "CPU " << cpu << " in " << at;
  }
  std::string last_complete;
  for (auto& [at, by_cpu] : h)
    if (static_cast<int>(by_cpu.size()) == cpus) last_complete = at;
  const int64_t measure_at = seconds_of(last_before_measure), writer_at = seconds_of(last_before_writer);
  for (int cpu = 0; cpu < cpus; ++cpu) {
    int measure_lost = 0, writer_lost = 0;
    std::string lost;
    for (int64_t t = seconds_of(first); t <= seconds_of(last_complete); t += 30) {
      bool held = false;
      for (auto& [at, by_cpu] : h) held = held || (seconds_of(at) == t && by_cpu.count(cpu) != 0);
      if (held) continue;
      if (t > measure_at && t <= measure_at + 90) ++measure_lost;
      else if (t > writer_at && t <= writer_at + 60) ++writer_lost;
      else lost += " " + std::to_string(t - seconds_of(first));
    }
    EXPECT_EQ(lost, "") << "intervals (s after " << first << ") without CPU " << cpu << ":" << intervals;
    EXPECT_LE(measure_lost, 2) << "intervals without CPU " << cpu << " after the Measure collector's kill at "
                               << last_before_measure << ":" << intervals;
    EXPECT_EQ(writer_lost, 0) << "intervals without CPU " << cpu << " after the writer's kill at "
                              << last_before_writer << ":" << intervals;
  }
  // Nothing of the family or the node outlives the stop.
  EXPECT_TRUE(server.stop()) << "kavo-server did not end on SIGTERM\n" << slurp(log);
  std::vector<pid_t> left;
  for (int i = 0; i < 40; ++i) {
    left = TEST_NODE_PIDS(node.root());
    if (left.empty()) break;
    sleep_s(0.25);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the node left";
}

// The Measure collector killed with SIGKILL while history is on, samples
// and history intervals both 20 s of the node clock: its master measurement
// goes with it, every CPU collector's next read fails, and a new Measure
// collector starts a new one. No CPU lacks figures in more than two history
// intervals (the one in progress at the kill and the next), and the later
// intervals hold every CPU's figures once.
TEST_F(FamilyRun, AfterTheMeasureCollectorIsKilledNoCpuMissesMoreThanTwoIntervals) {
  // The node clock eight times as fast: an interval is 2.5 s, the
  // start-up's minute and the Measure collector's restart take half as
  // long as at four times with 10-s intervals, and a busy host's delays
  // are as many intervals.
  constexpr int64_t kInterval = 20;
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 20\ninterval 20\npriority-collector-mst 97\n", 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  auto complete = [&](const std::map<int, int>& by_cpu) { return static_cast<int>(by_cpu.size()) == cpus; };
  // Complete intervals of history over a minute before the kill: the
  // Measure collector, which started before the first of them, has run
  // steadily that long.
  std::map<std::string, std::map<int, int>> h;
  auto complete_span = [&] {
    std::string first, last;
    for (auto& [at, by_cpu] : h)
      if (complete(by_cpu)) (first.empty() ? first : last) = at;
    return last.empty() ? int64_t{0} : seconds_of(last) - seconds_of(first);
  };
  for (int i = 0; i < 480 && complete_span() < 60; ++i) {
    sleep_s(0.5);
    h = cpu_figures(node);
  }
  ASSERT_GE(complete_span(), 60) << slurp(home);
  std::map<pid_t, std::string> mst = family(97);
  ASSERT_EQ(mst.size(), 1u) << "the Measure collector";
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  sleep_s(1);
  h = cpu_figures(node);
  const std::string last_before = h.rbegin()->first;
  ASSERT_EQ(kill(mst.begin()->first, SIGKILL), 0);
  // History goes on until it holds three complete intervals that lie at
  // least 60 s of the node clock after the last one written before the
  // kill (a generous real-time bound for a busy host).
  auto done = [&] {
    int n = 0;
    for (auto& [at, by_cpu] : h) n += seconds_of(at) - seconds_of(last_before) >= 60 && complete(by_cpu);
    return n >= 3;
  };
  for (int i = 0; i < 480 && !done(); ++i) {
    sleep_s(0.5);
    h = cpu_figures(node);
  }
  asker.done = true;
  asker.thread.join();
  std::string intervals;
  for (auto& [at, by_cpu] : h)
    if (at >= last_before) intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
  ASSERT_TRUE(done()) << "history did not go on:" << intervals << "\n" << slurp(home);
  std::map<pid_t, std::string> now = family(97);
  EXPECT_TRUE(now.size() == 1 && now.begin()->first != mst.begin()->first) << "no new Measure collector";
  // Up to the last complete interval: each CPU once an interval at most,
  // and never more than two intervals in a row without its figures.
  std::string last_complete;
  for (auto& [at, by_cpu] : h)
    if (complete(by_cpu)) last_complete = at;
  for (int cpu = 0; cpu < cpus; ++cpu) {
    int64_t previous = seconds_of(last_before), longest = 0;
    for (auto& [at, by_cpu] : h) {
      if (at <= last_before || at > last_complete) continue;
      auto it = by_cpu.find(cpu);
      if (it == by_cpu.end()) continue;
      EXPECT_EQ(it->second, 1) << "CPU " << cpu << " in " << at;
      longest = std::max<int64_t>(longest, (seconds_of(at) - previous) / kInterval - 1);
      previous = seconds_of(at);
    }
    EXPECT_LE(longest, 2) << "intervals in a row without figures of CPU " << cpu << ":" << intervals;
  }
  // The main process answered all along.
  EXPECT_EQ(asker.unanswered, 0);
  EXPECT_LT(asker.longest_ms, 10000) << "the main process stopped answering for a while";
}

// The pair's takeover: the primary killed with SIGKILL while a client asks
// 201 every half second and history is on. The backup answers within 2 s,
// says in the event log that it took over, has the overview's TMF figures
// again within a refresh, and HST01DB goes on with every CPU once an
// interval, with no interval lost; then a Measure collector started anew
// reaches the adopted CPU collectors.
TEST_F(FamilyRun, AfterThePrimaryIsKilledTheBackupAnswersAtOnceAndHistoryGoesOn) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  // The node clock four times as fast: samples every 5 s of it, history
  // every 10 s (2.5 s real), the connection tasks' pause 1.25 s.
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\ninterval 5\npriority-collector-mst 97\n", 4,
        "--cpu 0 --param 'BACKUPCPU=1'");
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  int16_t p[10], b[10];
  bool paired = false;
  for (int i = 0; i < 200 && !paired; ++i) {
    paired = PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p, b, "$KAVO", 5) <= 4 && b[0] != -1;
    if (!paired) sleep_s(0.1);
  }
  ASSERT_TRUE(paired) << "no backup";
  auto pid_of = [](const int16_t* h) {
    return static_cast<pid_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) |
                              static_cast<uint16_t>(h[4]));
  };
  const pid_t primary = pid_of(p);
  // Three intervals of history before the kill.
  std::map<std::string, std::map<int, int>> h;
  for (int i = 0; i < 240 && h.size() < 3; ++i) {
    sleep_s(0.5);
    h = cpu_entities(node);
  }
  ASSERT_GE(h.size(), 3u) << slurp(home);
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  sleep_s(1.5);
  // The primary's children of process control (its collectors, the writer,
  // its general servers; not its backup nor the node's stand-ins it runs).
  std::vector<pid_t> children;
  std::string listing;
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST()) {
    listing += std::to_string(r.pid) + " " + r.name + " " + r.program + " mom " + std::to_string(r.mom[4]) + "\n";
    if (PROCESSHANDLE_COMPARE_(r.mom, p) == 2 && r.name != "$KAVO" && r.program == "$SYSTEM.SYSTEM.JQKAVO")
      children.push_back(r.pid);
  }
  ASSERT_GE(static_cast<int>(children.size()), cpus + 1) << "a collector per CPU and the Measure collector";
  // The overview's TMF figures, as request 207 gives them: the primary's
  // TMF task reads its server before the kill.
  auto tmf_figures = [&] {
    std::string r = ask(request(207));
    return r.size() > 256 && r.substr(245, 3) != "n/a" && r.substr(245, 3) != "   ";
  };
  bool tmf = false;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<int>(real_s(120)) + 10);
       !(tmf = tmf_figures()) && std::chrono::steady_clock::now() < end;)
    sleep_s(0.25);
  ASSERT_TRUE(tmf) << "no TMF figures before the kill\n" << slurp(home);
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(primary, SIGKILL), 0);
  asker.since = killed;
  // The new primary's TMF server answers within a refresh of the overview:
  // its TMF task starts it and asks it at once, not after the start-up's
  // minute and the next interval mark. Bound: 20 s of the node clock and 6 s
  // of the host's own for the takeover and a process start on a busy host.
  int64_t tmf_ms = -1;
  for (auto end = killed + std::chrono::seconds(static_cast<int>(real_s(60))); std::chrono::steady_clock::now() < end;
       sleep_s(0.25))
    if (tmf_figures()) {
      tmf_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed).count();
      break;
    }
  EXPECT_GE(tmf_ms, 0) << "no TMF figures after the takeover\n" << slurp(home);
  EXPECT_LT(tmf_ms, static_cast<int64_t>(real_s(20) * 1000) + 6000) << "TMF figures after the takeover";
  std::cout << "TMF figures " << tmf_ms << " ms after the primary's kill\n";
  // Six intervals after the kill.
  std::this_thread::sleep_until(killed + std::chrono::milliseconds(static_cast<int64_t>(real_s(60) * 1000)));
  asker.done = true;
  asker.thread.join();
  EXPECT_GE(asker.first_after_ms, 0) << "no answer after the kill";
  EXPECT_LT(asker.first_after_ms, 2000) << "the backup's first answer after the kill";
  EXPECT_NE(slurp(home).find("Backup took over"), std::string::npos) << slurp(home);
  // The same processes go on, as the backup's children.
  for (pid_t child : children) {
    PLAT_PROC_REC r;
    EXPECT_TRUE(PLAT_PROC_FIND_PID(child, &r) && PROCESSHANDLE_COMPARE_(r.mom, b) == 2)
        << "child " << child << " was not taken over: " << (kill(child, 0) == 0 ? "alive" : "gone") << "\n"
        << listing << slurp(home);
  }
  // Every interval holds each CPU once, before the kill and after it: the
  // backup adopted the children the primary left (the collectors, the
  // writer), so the interval in their hands at the kill is no gap.
  const std::string last_before = h.rbegin()->first;
  h = cpu_entities(node);
  std::string intervals;
  int gaps = 0;
  int64_t previous = -1;
  for (auto it = std::next(h.begin()); it != h.end(); ++it) {
    const auto& [at, by_cpu] = *it;
    intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
    for (auto& [cpu, n] : by_cpu) EXPECT_EQ(n, 1) << "CPU " << cpu << " in " << at;
    int64_t t = seconds_of(at);
    bool after_gap = previous >= 0 && t - previous != 10;
    gaps += after_gap;
    previous = t;
    if (std::next(it) == h.end()) continue;  // the last one may still be on its way
    EXPECT_EQ(static_cast<int>(by_cpu.size()), cpus) << "CPUs in " << at << ":" << intervals;
  }
  EXPECT_EQ(gaps, 0) << intervals;
  EXPECT_GE(seconds_of(h.rbegin()->first) - seconds_of(last_before), 40) << "history went on:" << intervals;

  // The adopted collectors subscribed again with the new primary: a new
  // Measure collector (the adopted one killed) reaches them, and every CPU
  // is in history again.
  std::map<pid_t, std::string> mst = family(97);
  ASSERT_EQ(mst.size(), 1u) << "the Measure collector";
  const std::string last_adopted = h.rbegin()->first;
  ASSERT_EQ(kill(mst.begin()->first, SIGKILL), 0);
  auto again = [&] {
    int n = 0;
    for (auto& [at, by_cpu] : h) n += at > last_adopted && static_cast<int>(by_cpu.size()) == cpus;
    return n >= 2;
  };
  for (int i = 0; i < 480 && !again(); ++i) {
    sleep_s(0.5);
    h = cpu_entities(node);
  }
  intervals.clear();
  for (auto& [at, by_cpu] : h)
    if (at >= last_adopted) intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
  EXPECT_TRUE(again()) << "no CPU figures after the new Measure collector:" << intervals << "\n" << slurp(home);
}


// A general server stuck inside a request (here stopped with SIGSTOP before
// it gets one) answers nothing, not even the open of its status pages: the
// main process's minute check finds its write-read out for minutes, stops
// it, answers the request with an error and starts a new server for what
// comes next.
TEST_F(FamilyRun, AGeneralServerStuckInARequestIsStoppedAndReplaced) {
  // The node clock sixteen times as fast: the two minutes and the minute
  // check in 7.5 and 3.75 s (the 10-s open is the host's own time), a
  // sample every 20 s of it (1.25 s).
  start("interval 20\n", 16);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // A request with a context of its own starts a general server for it;
  // the context's next request goes to the same server.
  std::set<pid_t> known;
  for (auto& [pid, name] : family()) known.insert(pid);
  const std::string detail = request(203, "", "STUCK");
  const size_t figures = ask(detail).size();
  ASSERT_GT(figures, 0u);
  pid_t stuck = -1;
  for (auto& [pid, name] : family())
    if (known.count(pid) == 0 && tasks_of(name).count("TASK_KAVO_GENERAL_SERVER_BODY") != 0) stuck = pid;
  ASSERT_GT(stuck, 0) << "no general server for the context";
  ASSERT_EQ(kill(stuck, SIGSTOP), 0);
  // Its next request waits: after two minutes and the next minute check
  // (and the 10-s open that it does not answer) the client gets an error.
  const auto asked = std::chrono::steady_clock::now();
  std::vector<std::string> b = ask_blocks(detail);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_FALSE(b.empty()) << "no reply to the stuck server's request";
  EXPECT_GE(waited, real_s(120) - 1) << "answered before the two minutes";
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {
    std::vector<pid_t> live = TEST_NODE_PIDS(node.root());
    gone = std::find(live.begin(), live.end(), stuck) == live.end();
    if (!gone) sleep_s(0.25);
  }
  if (!gone) kill(stuck, SIGKILL);
  EXPECT_TRUE(gone) << "the stuck server was not stopped";
  EXPECT_NE(slurp(home).find("General server stuck in a request - stopped"), std::string::npos) << slurp(home);
  // A new server answers the context's next request with its figures.
  EXPECT_EQ(ask(detail).size(), figures) << "the next request's reply";
}

}  // namespace
