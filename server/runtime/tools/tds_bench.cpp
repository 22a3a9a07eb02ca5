// Speed of the task runtime: a task switch through the dispatcher and an
// inter-task write-read round trip. The benchmarks run inside task 0.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "runtime/tds.h"

namespace {

int32_t g_main = 0;

void partner() {
  for (;;) {
    TDS_TASK_ACTIVATE(g_main);
    TDS_TASK_SUSPEND();
  }
}

// Each iteration is two switches: to the partner and back.
void BM_TaskSwitchPair(benchmark::State& state) {
  g_main = TDS_MYTASKNBR();
  static int32_t t = -1;
  if (t < 0) {
    t = TDS_TASK_START(partner);
    TDS_TASK_SUSPEND();  // the partner runs first and wakes us
  }
  for (auto _ : state) {
    TDS_TASK_ACTIVATE(t);
    TDS_TASK_SUSPEND();
  }
  state.counters["switches"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TaskSwitchPair);

void echo_server() {
  char buf[64];
  for (;;) {
    TDS_ITASK_READUPDATE(buf, sizeof buf);
    int16_t w = TDS_CURRENT_TCB()->own_queue;
    int32_t n = 0;
    TDS_AWAITIOX(&w, nullptr, &n);
    TDS_ITASK_REPLY(buf, n);
  }
}

void BM_ItaskWriteReadRoundTrip(benchmark::State& state) {
  static int16_t q = -1;
  if (q < 0) TDS_TASK_START(echo_server, &q);
  char buf[64] = "ping";
  for (auto _ : state) {
    int32_t n = 0;
    TDS_ITASK_WRITEREAD(q, buf, 4, sizeof buf, &n);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ItaskWriteReadRoundTrip);

}  // namespace

void TDS_USER_MAIN() {
  benchmark::Initialize(&TDS_MAIN_ARGC, TDS_MAIN_ARGV);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::exit(0);
}
