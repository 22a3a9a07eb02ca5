// What the benchmarks that set a figure beside `top -b -n 1` share: CPU
// time, a process's run time, top's CPU time as a child, the host's process
// count, and a main that runs the benchmarks in a node of the host's real
// figures.
#pragma once

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/node/node.h"

// CPU time (user + system) of this process so far, in seconds.
inline double BENCH_CPU_NOW() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double BENCH_RUSAGE_SECONDS(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs `top -b -n 1` as a child (output thrown away); its CPU time in
// seconds from wait4, or -1 when it did not run.
inline double BENCH_TOP_CPU() {
  pid_t p = fork();
  if (p == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("top", "top", "-b", "-n", "1", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (p < 0) return -1;
  int status = 0;
  rusage ru{};
  if (wait4(p, &status, 0, &ru) != p || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return BENCH_RUSAGE_SECONDS(ru);
}

// The sum over a process's threads of one figure of their schedstat (0 run
// time in ns, 2 turns on a processor); 0 when it is gone.
inline long long BENCH_SCHEDSTAT_SUM(pid_t pid, int figure) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  long long total = 0;
  if (DIR* d = opendir(tasks.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
      long long v[3] = {0, 0, 0};
      if (in >> v[0] >> v[1] >> v[2]) total += v[figure];
    }
    closedir(d);
  }
  return total;
}

// CPU time of a process so far in ns, every thread counted (each one's
// schedstat); 0 when it is gone.
inline long long BENCH_RUN_NS(pid_t pid) { return BENCH_SCHEDSTAT_SUM(pid, 0); }

// How many times a process has been given a processor so far (a wake-up,
// or a turn after being put back), every thread counted.
inline long long BENCH_RUN_TURNS(pid_t pid) { return BENCH_SCHEDSTAT_SUM(pid, 2); }

// top run once at the start of each of `intervals` intervals of
// `interval_s` seconds, returning when the last has passed: its mean CPU
// time in ms, or -1 when it never ran.
inline double BENCH_TOP_MS_EACH_INTERVAL(int intervals, double interval_s) {
  double top = 0;
  int tops = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < intervals; ++i) {
    double t = BENCH_TOP_CPU();
    if (t >= 0) {
      top += t;
      ++tops;
    }
    std::this_thread::sleep_until(start + std::chrono::duration<double>(interval_s * (i + 1)));
  }
  return tops > 0 ? top * 1000 / tops : -1;
}

// The benchmark of top itself: its CPU time is the iteration time (with
// UseManualTime) and the counter cpu_ms.
inline void BENCH_TOP(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    double used = BENCH_TOP_CPU();
    if (used < 0) {
      state.SkipWithError("top -b -n 1 did not run");
      return;
    }
    state.SetIterationTime(used);
    total += used;
  }
  state.counters["cpu_ms"] = total * 1000 / static_cast<double>(state.iterations());
}

// The number of processes of the host (the pids /proc lists).
inline int BENCH_HOST_PROCESSES() {
  int n = 0;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] >= '1' && e->d_name[0] <= '9') ++n;
    closedir(d);
  }
  return n;
}

// Runs the registered benchmarks in a node made for them in a temporary
// folder, whose node.conf is conf, and removes the folder after.
inline int BENCH_MAIN_IN_NODE(int argc, char** argv, const char* conf) {
  char dir[] = "/tmp/kavo-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  {
    std::ofstream out(std::string(dir) + "/node.conf");
    out << conf;
  }
  std::string error;
  if (NODE_SET_CURRENT(dir, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
