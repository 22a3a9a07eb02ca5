// CPU time of one full scan of the host's process table with every attribute
// the process status search reads, beside `top -b -n 1` and a plain loop over
// /proc/*/stat. Each figure is the CPU time (user + system) of one run.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fstream>
#include <string>

#include "platform/node/node.h"
#include "platform/proc/procinfo.h"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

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
    double c0 = cpu_seconds();
    n = full_scan();
    state.SetIterationTime(cpu_seconds() - c0);
  }
  state.counters["processes"] = n;
}

void BM_Top(benchmark::State& state) {
  for (auto _ : state) {
    pid_t p = fork();
    if (p == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      execlp("top", "top", "-b", "-n", "1", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage ru{};
    wait4(p, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("top -b -n 1 did not run");
      return;
    }
    state.SetIterationTime(static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6);
  }
}

void BM_PlainStatLoop(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    double c0 = cpu_seconds();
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
    state.SetIterationTime(cpu_seconds() - c0);
  }
  state.counters["processes"] = n;
}

BENCHMARK(BM_ProcessTableScan)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Top)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainStatLoop)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

// A node of the host's real figures in a temporary folder.
int main(int argc, char** argv) {
  char dir[] = "/tmp/kavo-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  {
    std::ofstream conf(std::string(dir) + "/node.conf");
    conf << "NODE-NAME \\BENCH\nBACKEND process real\nBACKEND cpu real\n";
  }
  std::string error;
  if (NODE_SET_CURRENT(dir, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove((std::string(dir) + "/node.conf").c_str());
  rmdir(dir);
  return 0;
}
