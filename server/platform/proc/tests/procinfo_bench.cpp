// CPU time of one full scan of the host's process table with every attribute
// the process status search reads, beside `top -b -n 1` and a plain loop over
// /proc/*/stat. Each figure is the CPU time (user + system) of one run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/proc/procinfo.h"
#include "platform/proc/tests/bench_support.h"

namespace {

// The attributes of the process status search, with the later releases' ones.
const int16_t kAttrs[] = {1,  2,  7,  28, 30, 31, 32, 36, 37, 38, 41,  42,  43,  44,  45,  47,  48,  49,  50,  51,
                          53, 54, 57, 59, 63, 64, 40, 6,  90, 94, 4,   5,   82,  76,  77,  100, 102, 103, 104, 105,
                          106, 107, 108, 109, 110, 111, 112, 113, 119};
constexpr int16_t kCount = sizeof kAttrs / sizeof kAttrs[0];

int full_scan() {
  static int16_t buf[16000];
  int processes = 0;
  for (int16_t cpu = 0; cpu < PI_CPU_COUNT(); ++cpu) {
    int16_t pin = 0;
    for (;;) {
      int16_t len = 0, detail = 0;
      int16_t err = PROCESS_GETINFOLIST_(cpu, &pin, nullptr, 0, nullptr, kAttrs, kCount, buf, 16000, &len, &detail,
                                         PI_SEARCH_ALL);
      processes += detail;
      if (err != PI_MORE) break;
    }
  }
  return processes;
}

void BM_ProcessTableScan(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    double c0 = BENCH_CPU_NOW();
    n = full_scan();
    state.SetIterationTime(BENCH_CPU_NOW() - c0);
  }
  state.counters["processes"] = n;
}

void BM_Top(benchmark::State& state) { BENCH_TOP(state); }

void BM_PlainStatLoop(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    double c0 = BENCH_CPU_NOW();
    n = 0;
    DIR* d = opendir("/proc");
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
      char path[300], buf[1024];
      std::snprintf(path, sizeof path, "/proc/%s/stat", e->d_name);
      int fd = open(path, O_RDONLY);
      if (fd < 0) continue;
      ssize_t r = read(fd, buf, sizeof buf);
      close(fd);
      if (r > 0) ++n;
      benchmark::DoNotOptimize(buf);
    }
    closedir(d);
    state.SetIterationTime(BENCH_CPU_NOW() - c0);
  }
  state.counters["processes"] = n;
}

BENCHMARK(BM_ProcessTableScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Top)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainStatLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// A node of the host's real figures in a temporary folder.
int main(int argc, char** argv) {
  return BENCH_MAIN_IN_NODE(argc, argv, "NODE-NAME \\BENCH\nBACKEND process real\nBACKEND cpu real\n");
}
