// CPU time of one sample of every process of the host by the real backend
// (the PROCESS records a measurement's sampler writes), and of every open
// file, beside `top -b -n 1`. Each figure is the CPU time (user + system) of
// one run.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/measure/meas_internal.h"
#include "platform/measure/meas_layout.h"
#include "platform/proc/tests/bench_support.h"

namespace {

void sample(benchmark::State& state, int16_t entity_type) {
  const MEAS_LAYOUT* l = MEAS_LAYOUT_OF(entity_type);
  size_t n = 0;
  for (auto _ : state) {
    std::vector<std::vector<uint8_t>> recs;
    double c0 = BENCH_CPU_NOW();
    if (!MEAS_REAL_ENTITIES(l, recs)) {
      state.SkipWithError("no /proc");
      return;
    }
    state.SetIterationTime(BENCH_CPU_NOW() - c0);
    n = recs.size();
  }
  state.counters["records"] = static_cast<double>(n);
}

void BM_SampleProcesses(benchmark::State& state) { sample(state, 2); }
void BM_SampleOpenFiles(benchmark::State& state) { sample(state, 5); }

void BM_Top(benchmark::State& state) { BENCH_TOP(state); }

BENCHMARK(BM_SampleProcesses)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SampleOpenFiles)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Top)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

// A node of the host's real figures in a temporary folder.
int main(int argc, char** argv) {
  return BENCH_MAIN_IN_NODE(argc, argv, "NODE-NAME \\BENCH\nBACKEND process real\nBACKEND file real\n");
}
