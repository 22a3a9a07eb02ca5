// Type-2 packing throughput on history-like records, against zlib level 1 on
// the same records. Counters report bytes per second and the packed share.
#include "util/ut_type2.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

// An entity history record: a plain header, blank-padded names, a few
// timestamps, and counter blocks that are mostly zero with small numbers.
std::vector<std::vector<uint8_t>> history_records() {
  // The fixed seed gives the same records on each run, so results can be compared.
  std::mt19937 rng(42);
  std::vector<std::vector<uint8_t>> recs;
  for (int r = 0; r < 512; ++r) {
    // The two names take 72 bytes and the timestamps 32; the remaining 1096 bytes hold 137
    // counters.
    std::vector<uint8_t> rec(1200, 0);
    size_t at = 0;
    auto put = [&](const void* p, size_t n) {
      std::memcpy(rec.data() + at, p, n);
      at += n;
    };
    char name[24];
    std::memset(name, ' ', sizeof name);
    int nl = std::snprintf(name, sizeof name, "$PROC%d", r % 97);
    // snprintf puts a zero byte behind the text; the blank replaces it so the field is padded
    // throughout.
    name[nl] = ' ';
    put(name, sizeof name);
    char prog[48];
    std::memset(prog, ' ', sizeof prog);
    // 19 is the length of the text without its closing zero.
    std::memcpy(prog, "$SYSTEM.SYSTEM.TACL", 19);
    put(prog, sizeof prog);
    for (int t = 0; t < 4; ++t) {
      uint64_t ts = 212000000000000000ULL + static_cast<uint64_t>(rng());
      // High byte first. The random part is below 2^32, so the leading bytes of the timestamps are
      // nearly alike.
      for (int b = 7; b >= 0; --b) rec[at++] = static_cast<uint8_t>(ts >> (8 * b));
    }
    // 130 counters of 8 bytes: 70 % zero, the rest small or medium.
    while (at + 8 <= rec.size()) {
      uint32_t pick = rng() % 10;
      // Picks 0 to 6 give zero, 7 and 8 a number below 1000, and 9 any 32-bit number.
      uint64_t v = pick < 7 ? 0 : pick < 9 ? rng() % 1000 : rng();
      for (int b = 7; b >= 0; --b) rec[at++] = static_cast<uint8_t>(v >> (8 * b));
    }
    recs.push_back(std::move(rec));
  }
  return recs;
}

// Built on the first call and then shared, so the three benchmarks work on the same data. They
// call it before their timed loops.
const std::vector<std::vector<uint8_t>>& records() {
  static auto recs = history_records();
  return recs;
}

void BM_Type2Pack(benchmark::State& state) {
  const auto& recs = records();
  std::vector<uint8_t> out(4000);
  int64_t in_bytes = 0, out_bytes = 0;
  for (auto _ : state) {
    for (const auto& r : recs) {
      int16_t len = 0;
      UT_TYPE_2_COMPRESS(r.data(), static_cast<int16_t>(r.size()), out.data(), static_cast<int16_t>(out.size()), len);
      // Keeps the compiler from dropping a result that is not otherwise needed.
      benchmark::DoNotOptimize(len);
      in_bytes += static_cast<int64_t>(r.size());
      out_bytes += len;
    }
  }
  state.SetBytesProcessed(in_bytes);
  // Both sums grow with the iterations, so their ratio does not depend on how many were run: 300
  // bytes out of 1200 give 25.
  state.counters["packed_pct"] = 100.0 * static_cast<double>(out_bytes) / static_cast<double>(in_bytes);
}
BENCHMARK(BM_Type2Pack);

void BM_Type2Unpack(benchmark::State& state) {
  const auto& recs = records();
  // Packing is done ahead of the timed loop, so only unpacking is measured.
  std::vector<std::vector<uint8_t>> packed;
  for (const auto& r : recs) {
    std::vector<uint8_t> p(4000);
    int16_t len = 0;
    UT_TYPE_2_COMPRESS(r.data(), static_cast<int16_t>(r.size()), p.data(), 4000, len);
    // The decompressor is given p.size() as its input length, so the buffer is cut to the packed
    // bytes.
    p.resize(static_cast<size_t>(len));
    packed.push_back(std::move(p));
  }
  std::vector<uint8_t> out(4000);
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& p : packed) {
      int16_t len = 0;
      UT_TYPE_2_DECOMPRESS(p.data(), static_cast<int16_t>(p.size()), out.data(), 4000, len);
      benchmark::DoNotOptimize(len);
      // Counts unpacked bytes, which makes the rate comparable with that of packing.
      bytes += len;
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Type2Unpack);

void BM_Zlib1(benchmark::State& state) {
  const auto& recs = records();
  std::vector<uint8_t> out(compressBound(4000));
  int64_t in_bytes = 0, out_bytes = 0;
  for (auto _ : state) {
    for (const auto& r : recs) {
      // compress2 takes the buffer's room in len and returns the packed size in it, so it must be
      // set again for each record.
      uLongf len = out.size();
      compress2(out.data(), &len, r.data(), r.size(), 1);
      benchmark::DoNotOptimize(len);
      in_bytes += static_cast<int64_t>(r.size());
      out_bytes += static_cast<int64_t>(len);
    }
  }
  state.SetBytesProcessed(in_bytes);
  state.counters["packed_pct"] = 100.0 * static_cast<double>(out_bytes) / static_cast<double>(in_bytes);
}
BENCHMARK(BM_Zlib1);

}  // namespace

BENCHMARK_MAIN();
