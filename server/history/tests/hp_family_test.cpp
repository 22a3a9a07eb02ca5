// History Process records of the real family with history on: a child of
// the test that works a little and is moved from core to core during the
// intervals (so that two CPUs' collectors see it in one interval) has one
// record per interval, and so has every other process of the host; short
// children that start and end early in an interval are listed in that
// interval, never in the one before it.
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/tests/family_fixture.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/proc/procinfo.h"
#include "util/ut_time.h"

using namespace familytest;

namespace {

// Samples every 10 s of the node clock and a dump every 40 s: a process
// seen in two CPUs within one interval. The node clock runs sixteen times
// as fast (a sample every 0.625 s, a dump every 2.5 s of real time, the
// start-up's minute 3.75 s): what is checked is the records' keys and
// counts, not the host's rates.
const std::string kHistoryOn = "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 40\ninterval 10\n";

// A child that works about a fifth of the time until it is ended.
pid_t busy_child() {
  pid_t c = fork();
  if (c == 0) {
    alarm(300);
    for (;;) {
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
      while (std::chrono::steady_clock::now() < until) {
      }
      usleep(80000);
    }
  }
  return c;
}

// A child that works about 40 ms, lives about real_life seconds and ends.
pid_t short_child(double real_life) {
  pid_t c = fork();
  if (c == 0) {
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(40)) {
    }
    std::this_thread::sleep_until(start + std::chrono::milliseconds(static_cast<int>(real_life * 1000)));
    _exit(0);
  }
  return c;
}

}  // namespace

// A collector sends a process's last record as soon as it finds the process
// gone; a child that starts after an interval's end and ends before the
// next half interval belongs to the interval it ran in. Samples every 5 s
// and a dump every 60 s of the node clock, which runs eight times as fast.
TEST_F(FamilyRun, AShortProcessIsListedInTheIntervalItRanIn) {
  // The sample that ends an interval may come after the interval's end on a
  // busy host, and it counts what it saw up to then: up to a quarter of an
  // interval (15 s of the node clock, 1.875 s of real time) is allowed.
  const int64_t interval = 60000000, slack = interval / 4;
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 60\ninterval 5\n", 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // Children of 10 s of the node clock, a new one every 3.2 s.
  std::map<int32_t, pid_t> pins;
  int early = 0, wrong = 0;
  std::string which;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(150);
  while (std::chrono::steady_clock::now() < until && early < 3 && wrong < 3) {
    for (int k = 0; k < 10; ++k) {
      pid_t c = short_child(real_s(10));
      ASSERT_GT(c, 0);
      pins[static_cast<uint16_t>(PI_PIN_OF_PID(c))] = c;
      sleep_s(real_s(3.2));
    }
    for (auto& [pin, pid] : pins)
      if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == pid) pid = 0;
    // Each child's records: created and stopped within their interval (and
    // the slack); "early" children started and ended in the first half of
    // theirs.
    early = wrong = 0;
    which.clear();
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
      if (kind_of(r) != HK_PROCESS) continue;
      int64_t from = 0;
      const std::string text = interval_of(r);
      if (UT_YYYYMMDDHHMMSSMMMUUU_JTIME(text.c_str(), 14, from) == 0) continue;
      for (const std::vector<uint8_t>& e : entities_of(r)) {
        if (e.size() < static_cast<size_t>(HP_STOP_TIME + 8)) continue;
        if (pins.count(be_get_u16(e.data(), HP_PIN)) == 0) continue;
        const int64_t created = be_get_i64(e.data(), HP_CREATION_TIME), stopped = be_get_i64(e.data(), HP_STOP_TIME);
        if (created >= from + interval + slack || (stopped != 0 && stopped >= from + interval + slack)) {
          if (++wrong <= 5)
            which += " " + text + ": PIN " + std::to_string(be_get_u16(e.data(), HP_PIN)) + " created " +
                     std::to_string((created - from) / 1000000) + " s and stopped " +
                     std::to_string(stopped == 0 ? -1 : (stopped - from) / 1000000) + " s after its start;";
        } else if (stopped != 0 && created >= from && stopped < from + interval / 2) {
          ++early;
        }
      }
    }
  }
  for (auto& [pin, pid] : pins)
    if (pid > 0) waitpid(pid, nullptr, 0);
  EXPECT_EQ(wrong, 0) << "children listed in an interval that had ended before they ran:" << which;
  EXPECT_GE(early, 3) << "children that started and ended early in their interval";
}

namespace {

// The first cores the test may run on, one in each of n CPUs (fewer when
// it may not run in n CPUs).
std::vector<int> cores_of_cpus(size_t n) {
  std::vector<int> out;
  std::set<int16_t> taken;
  for (int core : affinity_of(0))
    if (out.size() < n && taken.insert(PI_CPU_OF_CORE(0, core)).second) out.push_back(core);
  return out;
}

// A child that works a fifth of the time, moved from core to core of n CPUs
// in turn every `every_node_s` of the node clock, has one record in each of
// six intervals, and every process one per interval.
void moved_child_has_one_record_per_interval(FamilyRun& f, double every_node_s, size_t n) {
  const std::vector<int> cores = cores_of_cpus(n);
  if (f.cpus < static_cast<int>(n) || cores.size() < n)
    GTEST_SKIP() << "the test runs in fewer than " << n << " CPUs";
  f.start(kHistoryOn, 16);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_TRUE(f.all_collecting(150)) << slurp(f.home);
  TestProcNode& node = f.node;
  pid_t child = busy_child();
  ASSERT_GT(child, 0);
  const int32_t pin = PI_PIN_OF_PID(child);
  const auto every = std::chrono::milliseconds(static_cast<int>(f.real_s(every_node_s) * 1000));
  std::atomic<bool> stop{false};
  std::thread mover([&] {
    for (int k = 0; !stop; ++k) {
      cpu_set_t one;
      CPU_ZERO(&one);
      CPU_SET(cores[static_cast<size_t>(k) % cores.size()], &one);
      sched_setaffinity(child, sizeof one, &one);
      std::this_thread::sleep_for(every);
    }
  });
  // Wait for six intervals with the child's records after its start.
  std::map<std::string, std::map<std::string, int>> by_interval;  // interval -> process key -> records
  std::map<std::string, int> child_records;
  for (int i = 0; i < 240; ++i) {
    sleep_s(0.5);
    by_interval.clear();
    child_records.clear();
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
      if (kind_of(r) != HK_PROCESS) continue;
      for (const std::vector<uint8_t>& e : entities_of(r)) {
        if (e.size() < static_cast<size_t>(HP_STOP_TIME)) continue;
        char key[HR_MAX_LENGTH];
        int16_t n = HST01DB_ENTITY_KEY(HK_PROCESS, e.data(), static_cast<int16_t>(e.size()), key, sizeof key);
        ++by_interval[interval_of(r)][std::string(key, static_cast<size_t>(n))];
        if (be_get_i16(e.data(), HP_PIN) == static_cast<int16_t>(pin)) ++child_records[interval_of(r)];
      }
    }
    if (child_records.size() >= 6) break;
  }
  stop = true;
  mover.join();
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  std::string seen;
  for (auto& [interval, keys] : by_interval)
    seen += interval + ":" + std::to_string(keys.size()) + (child_records.count(interval) ? "*" : "") + " ";
  ASSERT_GE(child_records.size(), 6u) << "the child's intervals in the history: " << seen;
  for (auto& [interval, n] : child_records) EXPECT_EQ(n, 1) << "the child in interval " << interval;
  // The key: name (8), CPU, PIN (12 bytes), creation time. One process is
  // one key, and one name, CPU and PIN in an interval: two creation times
  // of it within a second are one process read differently.
  int twice = 0, all = 0;
  std::string which;
  auto say = [&](const std::string& interval, const std::string& key, const std::string& what) {
    if (++twice > 5 || key.size() < 20) return;
    const auto* k = reinterpret_cast<const uint8_t*>(key.data());
    which += " " + interval + " " + key.substr(0, 8) + " " + std::to_string(be_get_i16(k, 8)) + "," +
             std::to_string(be_get_u16(k, 10)) + " " + what + ";";
  };
  for (auto& [interval, keys] : by_interval) {
    std::map<std::string, int64_t> created;  // name, CPU, PIN -> creation time
    for (auto& [key, n] : keys) {
      ++all;
      if (n != 1) say(interval, key, "x" + std::to_string(n));
      if (key.size() < 20) continue;
      const int64_t c = be_get_i64(reinterpret_cast<const uint8_t*>(key.data()), 12);
      auto [it, fresh] = created.emplace(key.substr(0, 12), c);
      if (!fresh && std::llabs(it->second - c) < 1000000)
        say(interval, key, "created " + std::to_string(it->second) + " and " + std::to_string(c));
    }
  }
  EXPECT_EQ(twice, 0) << "of " << all << " process records:" << which;
}

}  // namespace

// Moved between two CPUs every 13.6 s of the node clock: between samples
// (10 s) and within each interval (40 s).
TEST_F(FamilyRun, AProcessMovedBetweenCpusHasOneHistoryRecordPerInterval) {
  moved_child_has_one_record_per_interval(*this, 13.6, 2);
}

// Moved between two CPUs every 2.7 s of the node clock: several times in
// each sample, so that a sample often finds it in another CPU than the one
// before, and each collector's part of an interval is a short one.
TEST_F(FamilyRun, AProcessMovedSeveralTimesPerSampleHasOneHistoryRecordPerInterval) {
  moved_child_has_one_record_per_interval(*this, 2.7, 2);
}

// Moved around three CPUs every 6.7 s of the node clock: once or twice
// between two samples, so that no sample finds it in the CPU of the sample
// before. Each collector's first reading of a process that came from
// another CPU counts none of its time; the time it ran between its last
// reading in the CPU it left and its move is counted there.
TEST_F(FamilyRun, AProcessInAnotherCpuAtEverySampleHasOneHistoryRecordPerInterval) {
  moved_child_has_one_record_per_interval(*this, 6.7, 3);
}
