// Deaths that come together or a collector that stops without dying, as
// HST01DB tells them: several kinds of the family's processes killed with
// one SIGKILL each at the same moment, and a CPU collector stopped with
// SIGSTOP for a minute. Each CPU lacks figures in at most the history
// interval in which its collector died (or stopped), and no entity record
// is ever in the file twice.
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/tests/family_asker.h"
#include "core/tests/family_fixture.h"

using namespace familytest;

namespace {

using Clock = std::chrono::steady_clock;

// Sampling every 10 s of the node clock, history every 30 s: three samples
// an interval. The roles of the general servers are told apart by their
// priorities.
constexpr int64_t kHistory = 30;
constexpr long kMeasure = 97, kExpand = 96, kWriter = 98, kConsolidation = 93, kGeneral = 94;
const std::string kConf = "interval 10\nhst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 30\n"
                          "hst02db $DATA.HIST.HST02DB\nhistory-dump-hst02db 60\n"
                          "priority-collector-mst 97\npriority-expand 96\npriority-db-hst01db 98\n"
                          "priority-db-hstxxdb-con 93\npriority-batch 94\n";

// What HST01DB holds: by interval, the CPUs with figures (a record whose
// only sample is a collector's first look has none), and every entity key
// that is there more than once in an interval, told in words.
struct HISTORY_VIEW {
  std::map<int64_t, std::set<int>> figures;  // interval start (s) -> CPUs with figures
  std::vector<std::string> doubled;
  int64_t newest = -1;
  size_t processes = 0;  // process entity records
};

HISTORY_VIEW history_view(const TestProcNode& node) {
  HISTORY_VIEW v;
  std::map<std::pair<int64_t, int>, int> cpus;                                // (interval, CPU)
  std::map<std::tuple<int64_t, int, int64_t>, std::pair<int, std::string>> procs;  // (interval, PIN, created)
  std::set<std::vector<uint8_t>> keys;
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
    const int64_t at = seconds_of(interval_of(r));
    if (!keys.insert(r.key).second) v.doubled.push_back("the key of a record of " + interval_of(r));
    if (kind_of(r) == HK_CPU) {
      v.newest = std::max(v.newest, at);
      for (const std::vector<uint8_t>& e : entities_of(r)) {
        if (e.size() < static_cast<size_t>(HC_ELAPSED + 8)) continue;
        const int cpu = be_get_i16(e.data(), HC_CPU);
        ++cpus[{at, cpu}];
        if (be_get_i64(e.data(), HC_ELAPSED) > 0) v.figures[at].insert(cpu);
      }
    } else if (kind_of(r) == HK_PROCESS) {
      for (const std::vector<uint8_t>& e : entities_of(r)) {
        if (e.size() < static_cast<size_t>(HP_CREATION_TIME + 8)) continue;
        auto& [n, name] = procs[{at, static_cast<uint16_t>(be_get_i16(e.data(), HP_PIN)),
                                 be_get_i64(e.data(), HP_CREATION_TIME)}];
        ++n;
        ++v.processes;
        name = std::string(reinterpret_cast<const char*>(e.data()) + HP_NAME, 8) + " CPU " +
               std::to_string(be_get_i16(e.data(), HP_CPU));
      }
    }
  }
  for (auto& [k, n] : cpus)
    if (n > 1) v.doubled.push_back("CPU " + std::to_string(k.second) + " " + std::to_string(n) + " times in " +
                                   std::to_string(k.first));
  for (auto& [k, p] : procs)
    if (p.first > 1)
      v.doubled.push_back("process PIN " + std::to_string(std::get<1>(k)) + " (" + p.second + ") " +
                          std::to_string(p.first) + " times in " + std::to_string(std::get<0>(k)));
  return v;
}

struct DeathsRun : FamilyRun {
  HISTORY_VIEW h;

  // Interval starts from the first complete one on, and the span of
  // complete intervals.
  int64_t first_complete() const {
    for (auto& [at, c] : h.figures)
      if (static_cast<int>(c.size()) == cpus) return at;
    return -1;
  }
  int64_t last_complete() const {
    int64_t last = -1;
    for (auto& [at, c] : h.figures)
      if (static_cast<int>(c.size()) == cpus) last = at;
    return last;
  }
  // Waits (real seconds at most) until HST01DB holds complete intervals up
  // to one at or after the interval start given.
  bool complete_until(int64_t at, int seconds) {
    for (auto end = Clock::now() + std::chrono::seconds(seconds); Clock::now() < end; sleep_s(0.5)) {
      h = history_view(node);
      if (first_complete() >= 0 && last_complete() >= at) return true;
    }
    return false;
  }
  // The intervals, from the first complete one to the last, that lack the
  // figures of a CPU, by CPU; and the picture of every interval.
  std::map<int, std::vector<int64_t>> missing(std::string* intervals) const {
    std::map<int, std::vector<int64_t>> out;
    const int64_t first = first_complete(), last = last_complete();
    for (int64_t t = first; t <= last; t += kHistory) {
      auto it = h.figures.find(t);
      *intervals += " " + std::to_string(t - first) + ":" +
                    std::to_string(it == h.figures.end() ? 0 : it->second.size());
      for (int cpu = 0; cpu < cpus; ++cpu)
        if (it == h.figures.end() || it->second.count(cpu) == 0) out[cpu].push_back(t);
    }
    return out;
  }
  // The process list's pid of a program ("" the family's own), -1 none.
  pid_t running(const std::string& program) {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
      std::istringstream w(line);
      std::string cp, name, prog;
      long pid = 0, pri = 0;
      if (w >> cp >> name >> pid >> pri >> prog && prog == program) return static_cast<pid_t>(pid);
    }
    return -1;
  }
  // A collector of the CPU (pinned to its cores) other than the one given.
  pid_t collector_besides(int cpu, pid_t other) {
    for (auto& [pid, name] : family(main_priority()))
      if (pid != other && affinity_of(pid) == cores_of(cpu) &&
          cores_of(cpu).size() < static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN)))
        return pid;
    return -1;
  }
  pid_t at_priority(long priority) {
    std::map<pid_t, std::string> f = family(priority);
    return f.empty() ? -1 : f.begin()->first;
  }
  // History on with complete intervals for over a minute (every collector
  // has run steadily that long).
  void start_steady() {
    // A collector is told from the other children by its CPU's cores.
    if (sysconf(_SC_NPROCESSORS_ONLN) < 2) GTEST_SKIP() << "the collectors need two cores to be told apart";
    start(kConf, 4);
    ASSERT_TRUE(all_collecting(150)) << slurp(home);
    ASSERT_TRUE(complete_until(0, 240)) << slurp(home);
    ASSERT_TRUE(complete_until(first_complete() + 60, 240)) << slurp(home);
  }
};

// Several kinds killed with SIGKILL in one moment: two CPU collectors, the
// Measure collector (whose master measurement every CPU collector reads),
// the history writer, the consolidation server, a general server with a
// request context, the Expand server, the TMF server and NSKCOM. Each
// comes back; every CPU lacks figures in the interval of the kills at
// most, and nothing is doubled.
TEST_F(DeathsRun, SeveralKindsKilledAtOnceLoseAtMostTheDyingInterval) {
  start_steady();
  if (IsSkipped() || HasFatalFailure()) return;
  // A general server of a request context of its own.
  const std::string detail = request(203, "", "KILLED-TOGETHER");
  ASSERT_GT(ask(detail).size(), 0u);
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  std::map<std::string, pid_t> victims;
  for (auto end = Clock::now() + std::chrono::seconds(120); Clock::now() < end; sleep_s(0.5)) {
    std::map<int, pid_t> c = collectors();
    victims = {{"the collector of CPU 0", c.count(0) != 0 ? c[0] : -1},
               {"the Measure collector", at_priority(kMeasure)},
               {"the history writer", at_priority(kWriter)},
               {"the consolidation server", at_priority(kConsolidation)},
               {"a general server", at_priority(kGeneral)},
               {"the Expand server", at_priority(kExpand)},
               {"the TMF server", running("$SYSTEM.SYSTEM.TMFSERVE")},
               {"NSKCOM", running("$SYSTEM.SYSTEM.NSKCOM")}};
    if (cpus > 1) victims["the collector of CPU 1"] = c.count(1) != 0 ? c[1] : -1;
    if (std::all_of(victims.begin(), victims.end(), [](auto& v) { return v.second > 0; })) break;
  }
  for (auto& [what, pid] : victims) ASSERT_GT(pid, 0) << what << " does not run\n" << slurp(home);
  h = history_view(node);
  const int64_t newest_before = h.newest;
  for (auto& [what, pid] : victims) EXPECT_EQ(kill(pid, SIGKILL), 0) << what;
  // History goes on until three complete intervals lie after the one the
  // kills came in (the newest written then, or the one after it).
  const bool went_on = complete_until(newest_before + 4 * kHistory, 300);
  asker.done = true;
  asker.thread.join();
  std::string intervals;
  const std::map<int, std::vector<int64_t>> lost = missing(&intervals);
  std::cout << "CPUs with figures by interval (s after the first complete one):" << intervals << "; "
            << h.processes << " process entity records\n";
  ASSERT_TRUE(went_on) << "history did not go on:" << intervals << "\n" << slurp(home);
  // Each comes back (the consolidation server at the minute check).
  EXPECT_GT(collector_besides(0, victims["the collector of CPU 0"]), 0) << "no new collector of CPU 0";
  if (cpus > 1) {
    EXPECT_GT(collector_besides(1, victims["the collector of CPU 1"]), 0) << "no new collector of CPU 1";
  }
  EXPECT_GT(at_priority(kWriter), 0) << "no history writer";
  const pid_t measure = at_priority(kMeasure);
  EXPECT_TRUE(measure > 0 && measure != victims["the Measure collector"]) << "no new Measure collector";
  for (int cpu = 0; cpu < cpus; ++cpu) {
    std::vector<int64_t> none;
    const std::vector<int64_t>& l = lost.count(cpu) != 0 ? lost.at(cpu) : none;
    EXPECT_LE(l.size(), 1u) << "intervals without figures of CPU " << cpu << ":" << intervals;
    for (int64_t t : l)
      EXPECT_TRUE(t == newest_before + kHistory || t == newest_before + 2 * kHistory)
          << "CPU " << cpu << " lacks " << t - first_complete() << ", not the interval of the kills:" << intervals;
  }
  std::string doubled;
  for (const std::string& d : h.doubled) doubled += "\n  " + d;
  EXPECT_EQ(doubled, "") << "in HST01DB more than once";
  EXPECT_EQ(asker.unanswered, 0);
}

// A CPU collector stopped (SIGSTOP) for a minute of the node clock answers
// nothing and sends nothing: the main process finds its CPU silent within
// about an interval, ends it (so that it can never send its stale interval
// when it goes on) and starts a new one. Its CPU lacks figures in the
// interval it stopped in at most, and nothing is doubled, also after the
// stopped process is told to go on.
TEST_F(DeathsRun, ACollectorStoppedForAMinuteIsReplacedLosingAtMostOneInterval) {
  start_steady();
  if (IsSkipped() || HasFatalFailure()) return;
  const pid_t stopped = collectors()[0];
  ASSERT_GT(stopped, 0) << "no collector of CPU 0";
  h = history_view(node);
  const int64_t newest_before = h.newest;
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  const auto at = Clock::now();
  double replaced_s = -1;
  for (; Clock::now() < at + std::chrono::milliseconds(static_cast<int>(real_s(60) * 1000)); sleep_s(0.25)) {
    if (replaced_s < 0 && collector_besides(0, stopped) > 0)
      replaced_s = std::chrono::duration<double>(Clock::now() - at).count();
  }
  // Told to go on: a collector that was only stopped would send now what
  // it had of its interval.
  const bool alive =
      kill(stopped, 0) == 0 && slurp("/proc/" + std::to_string(stopped) + "/stat").find(") Z") == std::string::npos;
  kill(stopped, SIGCONT);
  const bool went_on = complete_until(newest_before + 5 * kHistory, 300);
  std::string intervals;
  const std::map<int, std::vector<int64_t>> lost = missing(&intervals);
  std::cout << "the stopped collector replaced after " << replaced_s << " s; CPUs with figures by interval:"
            << intervals << "\n";
  ASSERT_TRUE(went_on) << "history did not go on:" << intervals << "\n" << slurp(home);
  EXPECT_GE(replaced_s, 0) << "the stopped collector was not replaced within the minute\n" << slurp(home);
  EXPECT_FALSE(alive) << "the stopped collector still lived after the minute";
  for (int cpu = 0; cpu < cpus; ++cpu) {
    std::vector<int64_t> none;
    const std::vector<int64_t>& l = lost.count(cpu) != 0 ? lost.at(cpu) : none;
    EXPECT_LE(l.size(), cpu == 0 ? 1u : 0u) << "intervals without figures of CPU " << cpu << ":" << intervals;
    for (int64_t t : l)
      EXPECT_TRUE(t == newest_before + kHistory || t == newest_before + 2 * kHistory)
          << "CPU " << cpu << " lacks " << t - first_complete() << ", not the interval it stopped in:" << intervals;
  }
  std::string doubled;
  for (const std::string& d : h.doubled) doubled += "\n  " + d;
  EXPECT_EQ(doubled, "") << "in HST01DB more than once";
}

}  // namespace
