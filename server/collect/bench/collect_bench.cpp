// CPU time of the CPU collectors' sampling, one interval of every logical
// CPU on this host (real CPU and process figures), next to `top -b -n 1`
// over the same processes. Each figure is CPU time (user + system) per run:
// the collectors' from the process CPU clock, top's from wait4.
// BM_FamilyBesideTop runs the family and top by turns, so that both see the
// same host load, and gives their ratio.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <memory>
#include <utility>
#include <vector>

#include "collect/col_cpu.h"
#include "collect/col_measure.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/tests/bench_support.h"
#include "testing/node_fixture.h"
#include "util/ut_measure.h"

namespace {

struct FAMILY {
  std::unique_ptr<TestNode> node;
  int16_t id = -1;
  std::vector<std::unique_ptr<COLLECTOR_CPU>> cs;
};

FAMILY& family() {
  static FAMILY f = [] {
    FAMILY f;
    f.node = std::make_unique<TestNode>("BACKEND cpu real\nBACKEND process real");
    MEASUREMENT_START_MST(f.id);
    for (int16_t k = 0; k < PI_CPU_COUNT(); ++k) {
      auto c = std::make_unique<COLLECTOR_CPU>();
      c->cpu = k;
      c->hooks.send = [](const uint8_t*, int32_t) { return int16_t{0}; };
      c->hooks.item_update = [](const uint8_t*) {};
      COLLECTOR_CPU_INIT(*c);
      COLLECTOR_CPU_LOOP_START(*c);
      COLLECTOR_CPU_INTERVAL(*c, true, f.id, false);
      f.cs.push_back(std::move(c));
    }
    return f;
  }();
  return f;
}

// One interval of every CPU collector (what the family costs per interval).
void BM_CollectorInterval(benchmark::State& state) {
  FAMILY& f = family();
  double cpu = 0;
  for (auto _ : state) {
    double a = BENCH_CPU_NOW();
    for (auto& c : f.cs)
      if (COLLECTOR_CPU_INTERVAL(*c, false, f.id, false) != 0) state.SkipWithError("interval failed");
    cpu += BENCH_CPU_NOW() - a;
  }
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
  state.counters["cpus"] = static_cast<double>(f.cs.size());
}

// Sleeps until the next multiple of kTickNs of the monotonic clock: the
// collector processes start their intervals together, as the family's do
// at each interval's boundary.
constexpr int64_t kTickNs = 50000000;
void wait_tick() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t t = (int64_t{now.tv_sec} * 1000000000 + now.tv_nsec) / kTickNs * kTickNs + kTickNs;
  timespec at{static_cast<time_t>(t / 1000000000), static_cast<long>(t % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
  }
}

// The family as it runs: each CPU collector in a process of its own (its own
// kept-open files), each running kIntervals intervals after a first one,
// all at the same ticks; the CPU time of the steady intervals of all of
// them, per interval, in seconds (each process's own CPU clock). -1 when a
// process failed.
double family_interval_cpu(FAMILY& f) {
  constexpr int kIntervals = 20;
  std::vector<std::pair<pid_t, int>> kids;
  for (auto& c : f.cs) {
    int p[2];
    if (pipe(p) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      COLLECTOR_CPU mine = *c;
      COLLECTOR_CPU_INTERVAL(mine, false, f.id, false);  // the process's first: opens its files
      double a = BENCH_CPU_NOW();
      for (int i = 0; i < kIntervals; ++i) {
        wait_tick();
        COLLECTOR_CPU_INTERVAL(mine, false, f.id, false);
      }
      double used = (BENCH_CPU_NOW() - a) / kIntervals;
      (void)!write(p[1], &used, sizeof used);
      _exit(0);
    }
    close(p[1]);
    kids.emplace_back(pid, p[0]);
  }
  double cpu = 0;
  bool failed = false;
  for (auto& [pid, fd] : kids) {
    double used = 0;
    if (read(fd, &used, sizeof used) != static_cast<ssize_t>(sizeof used)) failed = true;
    close(fd);
    waitpid(pid, nullptr, 0);
    cpu += used;
  }
  return failed ? -1 : cpu;
}

void BM_CollectorFamilyProcesses(benchmark::State& state) {
  FAMILY& f = family();
  double cpu = 0;
  for (auto _ : state) {
    double used = family_interval_cpu(f);
    if (used < 0) state.SkipWithError("a collector process failed");
    cpu += used;
  }
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
  state.counters["cpus"] = static_cast<double>(f.cs.size());
}

void BM_Top(benchmark::State& state) { BENCH_TOP(state); }

// The family's interval and top by turns: ratio = family / top over all turns.
void BM_FamilyBesideTop(benchmark::State& state) {
  FAMILY& f = family();
  double family_cpu = 0, top_cpu = 0;
  for (auto _ : state) {
    double used = family_interval_cpu(f), top = BENCH_TOP_CPU();
    if (used < 0 || top < 0) {
      state.SkipWithError(used < 0 ? "a collector process failed" : "top -b -n 1 did not run");
      return;
    }
    family_cpu += used;
    top_cpu += top;
  }
  double n = static_cast<double>(state.iterations());
  state.counters["family_ms"] = family_cpu * 1000 / n;
  state.counters["top_ms"] = top_cpu * 1000 / n;
  state.counters["ratio"] = top_cpu > 0 ? family_cpu / top_cpu : 0;
  state.counters["processes"] = BENCH_HOST_PROCESSES();
  state.counters["cpus"] = static_cast<double>(f.cs.size());
}

BENCHMARK(BM_CollectorInterval)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CollectorFamilyProcesses)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Top)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FamilyBesideTop)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
