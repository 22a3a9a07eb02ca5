// CPU time of one sample of every process of the host by the real backend
// (the PROCESS records a measurement's sampler writes), and of every open
// file, beside `top -b -n 1`. Each figure is the CPU time (user + system) of
// one run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/measure/meas_internal.h"
#include "platform/measure/meas_layout.h"
#include "platform/node/node.h"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void sample(benchmark::State& state, int16_t entity_type) {
  const MEAS_LAYOUT* l = MEAS_LAYOUT_OF(entity_type);
  size_t n = 0;
  for (auto _ : state) {
    std::vector<std::vector<uint8_t>> recs;
    double c0 = cpu_seconds();
    if (!MEAS_REAL_ENTITIES(l, recs)) {
      state.SkipWithError("no /proc");
      return;
    }
    state.SetIterationTime(cpu_seconds() - c0);
    n = recs.size();
  }
  state.counters["records"] = static_cast<double>(n);
}

void BM_SampleProcesses(benchmark::State& state) { sample(state, 2); }
void BM_SampleOpenFiles(benchmark::State& state) { sample(state, 5); }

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

BENCHMARK(BM_SampleProcesses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleOpenFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Top)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// A node of the host's real figures in a temporary folder.
int main(int argc, char** argv) {
  char dir[] = "/tmp/kavo-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  {
    std::ofstream conf(std::string(dir) + "/node.conf");
    conf << "NODE-NAME \\BENCH\nBACKEND process real\nBACKEND file real\n";
  }
  std::string error;
  if (NODE_SET_CURRENT(dir, &error) != 0) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
