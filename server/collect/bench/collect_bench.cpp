// CPU time of the CPU collectors' sampling, one interval of every logical
// CPU on this host (real CPU and process figures), next to `top -b -n 1`
// over the same processes. Each figure is CPU time (user + system) per run:
// the collectors' from getrusage of this process, top's from wait4.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "collect/col_cpu.h"
#include "collect/col_measure.h"
#include "platform/proc/procinfo.h"
#include "testing/node_fixture.h"
#include "util/ut_measure.h"

namespace {

double cpu_seconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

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
    rusage a{}, b{};
    getrusage(RUSAGE_SELF, &a);
    for (auto& c : f.cs)
      if (COLLECTOR_CPU_INTERVAL(*c, false, f.id, false) != 0) state.SkipWithError("interval failed");
    getrusage(RUSAGE_SELF, &b);
    cpu += cpu_seconds(b) - cpu_seconds(a);
  }
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
  state.counters["cpus"] = static_cast<double>(f.cs.size());
}

// The family as it runs: each CPU collector in a process of its own (its own
// listing of /proc, its own kept-open files), each running kIntervals
// intervals after a first one; the CPU time of the steady intervals of all
// of them, per interval, from each process's getrusage.
void BM_CollectorFamilyProcesses(benchmark::State& state) {
  constexpr int kIntervals = 40;
  FAMILY& f = family();
  double cpu = 0;
  for (auto _ : state) {
    std::vector<std::pair<pid_t, int>> kids;
    for (auto& c : f.cs) {
      int p[2];
      if (pipe(p) != 0) state.SkipWithError("pipe");
      pid_t pid = fork();
      if (pid == 0) {
        close(p[0]);
        COLLECTOR_CPU mine = *c;
        COLLECTOR_CPU_INTERVAL(mine, false, f.id, false);  // the process's first: opens its files
        rusage a{}, b{};
        getrusage(RUSAGE_SELF, &a);
        for (int i = 0; i < kIntervals; ++i) COLLECTOR_CPU_INTERVAL(mine, false, f.id, false);
        getrusage(RUSAGE_SELF, &b);
        double used = (cpu_seconds(b) - cpu_seconds(a)) / kIntervals;
        (void)!write(p[1], &used, sizeof used);
        _exit(0);
      }
      close(p[1]);
      kids.emplace_back(pid, p[0]);
    }
    for (auto& [pid, fd] : kids) {
      double used = 0;
      if (read(fd, &used, sizeof used) != static_cast<ssize_t>(sizeof used)) state.SkipWithError("child failed");
      close(fd);
      waitpid(pid, nullptr, 0);
      cpu += used;
    }
  }
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
  state.counters["cpus"] = static_cast<double>(f.cs.size());
}

// top -b -n 1 as a child, its CPU time from wait4.
void BM_Top(benchmark::State& state) {
  double cpu = 0;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("top", "top", "-b", "-n", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("top failed");
    cpu += cpu_seconds(u);
  }
  state.counters["cpu_ms"] = cpu * 1000 / static_cast<double>(state.iterations());
}

BENCHMARK(BM_CollectorInterval)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CollectorFamilyProcesses)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Top)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
