// Bytes on disk per stored CPU sample and the write cost of one history
// interval in HST01DB: 16 CPUs, one packed CPU record each, batched into one
// database record per interval and written by the HST01DB writer.
// bench/rrd_bench.sh keeps the same figures with rrdtool.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <random>

#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "platform/base/bigendian.h"
#include "testing/node_fixture.h"
#include "util/ut_time.h"

namespace {

// Sums the entries directly in the folder whose names begin with HST01DB, so files kept beside the
// database under that prefix count too.
int64_t disk_bytes(const std::string& folder) {
  int64_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("HST01DB", 0) == 0) n += static_cast<int64_t>(e.file_size());
  return n;
}

void BM_WriteInterval(benchmark::State& state) {
  TestNode node;
  const char* name = "$DATA.HIST.HST01DB";
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  HISTORY_CHECK_LEVELS();
  HISTORY_DB_SET_DELAYS(0, 0);
  HST01DB_WRITER w;
  HST01DB_WRITER_INIT(w);
  int64_t base = 0;
  UT_YYYYMMDDHHMMSSMMMUUU_JTIME("20240501000000", 14, base);
  // The fixed seed gives every run the same sequence of figures, so sizes on disk can be compared
  // between runs.
  std::mt19937 rng(1);
  int64_t interval = 0;
  uint8_t rec[HX_RECORD_MAX];
  for (auto _ : state) {
    // Only the header is cleared: the packed records overwrite the data area from HX_DATA on, and
    // just HX_DATA + dl bytes go to the writer.
    std::memset(rec, 0, HX_DATA);
    be_put_i16(rec, HX_KIND, HK_CPU);
    HISTORY_INTERVAL_TEXT(base + interval * 120000000LL, reinterpret_cast<char*>(rec + HX_INTERVAL_START));
    be_put_i16(rec, HX_SEQUENCE, 1);
    int dl = 0;
    for (int16_t cpu = 0; cpu < 16; ++cpu) {
      uint8_t r[HR_CPU_LENGTH];
      INIT_KAVO_REC_HIST_CPU(r, cpu);
      for (int s = 0; s < 12; ++s) {  // 12 samples of 10 s
        HIST_CPU_FIGURES f{};
        f.cpu = cpu;
        f.elapsed_us = 10000000;
        // Busy time stays below the 10 s elapsed, so the idle time derived from it is never
        // negative.
        f.busy_us = static_cast<int64_t>(rng() % 10000000);
        f.interrupt_us = static_cast<int64_t>(rng() % 100000);
        f.idle_us = 10000000 - f.busy_us;
        f.memory_free = static_cast<int32_t>(rng() % 100000);
        f.page_faults = rng() % 500;
        f.disk_ios = rng() % 2000;
        f.disk_cache_hits = rng() % 1000;
        f.dispatches = rng() % 50000;
        f.queue_length_us = static_cast<int64_t>(rng() % 20000000);
        f.pcb[1] = static_cast<int16_t>(200 + rng() % 50);
        f.pcb[2] = static_cast<int16_t>(800 - f.pcb[1]);
        f.vm_allocated_pages = 1000000 + rng() % 1000;
        f.vm_available_pages = 3000000;
        f.page_size = 4096;
        HISTORY_CONSOL_DETAIL_CPU_S(f, r);
      }
      // Packed lengths vary, so each record's own length field tells where the next one starts; dl
      // ends as the total for the header.
      KAVO_REC_HIST_MTD(HK_CPU, r, rec + HX_DATA + dl);
      dl += be_get_i16(rec + HX_DATA + dl, HR_REC_LENGTH);
    }
    be_put_i16(rec, HX_DATA_LENGTH, static_cast<int16_t>(dl));
    HST01DB_WRITER_MESSAGE(w, rec, HX_DATA + dl);
    ++interval;
  }
  HST01DB_WRITER_CLOSE(w);
  int64_t bytes = disk_bytes(node.root() + "/vol/DATA/HIST");
  // The divisor counts one record per CPU and interval, 720 * 16 = 11520 for the one-day run; the
  // 12 readings of 10 s consolidated into each record are not counted separately.
  state.counters["bytes_per_sample"] = static_cast<double>(bytes) / static_cast<double>(interval * 16);
  state.counters["bytes_on_disk"] = static_cast<double>(bytes);
  state.counters["written"] = static_cast<double>(w.written);
}
// Intervals are 120 s apart, so 720 make 86400 s. The count is fixed because the size on disk
// depends on it.
BENCHMARK(BM_WriteInterval)->Iterations(720)->Unit(benchmark::kMicrosecond);   // one day
BENCHMARK(BM_WriteInterval)->Iterations(7200)->Unit(benchmark::kMicrosecond);  // ten days

}  // namespace

BENCHMARK_MAIN();
