// Request 243 over a week of level-1 data: HST01DB filled with 10-second
// intervals as the writer packs them (16 CPUs, a few hundred processes),
// then CPU 0's busy percent over the whole week through the general
// server's handler loop with its block packing, every value produced and
// the client's walk of the blocks; then once more with the client's echo of
// every value. Prints elapsed and CPU time; bench/hreq_bench.sh runs it
// beside `rrdtool fetch` over the same figures.
// Usage: history_hreq_bench [INTERVALS [PROCESSES [VALUES_FILE]]]
//        history_hreq_bench --fill-only START14 INTERVALS PROCESSES [VALUES_FILE]
//        history_hreq_bench --walk-only
//   VALUES_FILE: the CPU 0 busy percent of each interval, "time:value" lines
//   for `rrdtool update` (written when given).
//   --fill-only: only the fill, into HST01DB of the node KAVO_NODE names,
//   from START14 (GMT), for a server of that node to answer
//   (bench/hreq_loopback.sh).
//   --walk-only: the walks and the bare scan over the HST01DB a fill from
//   20240501000000 left in the node KAVO_NODE names (for profiling).
#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_collect.h"
#include "core/core_config.h"
#include "core/core_context.h"
#include "core/core_general.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/files/fsname.h"
#include "platform/files/kskind.h"
#include "platform/time/time.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"
#include "util/ut_fileinfo.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"

namespace {

double now_s(clockid_t id) {
  timespec t{};
  clock_gettime(id, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int64_t g_values = 0;
void count_main(char*, int32_t) {}
void count_reply(char*, int32_t, int16_t) {}

}  // namespace

int main(int argc, char** argv) {
  const bool fill_only = argc > 1 && std::strcmp(argv[1], "--fill-only") == 0;
  const bool walk_only = argc > 1 && std::strcmp(argv[1], "--walk-only") == 0;
  if (fill_only && argc < 5) {
    std::fprintf(stderr, "usage: history_hreq_bench --fill-only START14 INTERVALS PROCESSES [VALUES_FILE]\n");
    return 2;
  }
  const char* fill_start = fill_only ? argv[2] : "20240501000000";
  if (fill_only) {
    argv += 2;
    argc -= 2;
  }
  const int32_t intervals = argc > 1 ? std::atoi(argv[1]) : 60480;
  const int32_t processes = argc > 2 ? std::atoi(argv[2]) : 300;
  const char* values_file = !walk_only && argc > 3 ? argv[3] : nullptr;
  // The bench's own node, or for --fill-only the one KAVO_NODE names.
  std::unique_ptr<TestNode> node;
  if (!fill_only && !walk_only) node = std::make_unique<TestNode>();
  const char* name = "$DATA.HIST.HST01DB";
  CONFIG_SET_DEFAULTS();
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, name, static_cast<int16_t>(std::strlen(name)));
  // A file with room for the week (the default extents hold about a day of
  // this many processes; delete-on-full would take the oldest intervals).
  UT_CHECK_FILE(0, name, 64, static_cast<int16_t>(std::strlen(name)), 0, HX_KEY_LENGTH, HX_RECORD_MAX, 50000, 50000,
                16);
  HISTORY_CHECK_LEVELS();
  HISTORY_DB_SET_DELAYS(0, 0);
  int64_t base = HISTORY_INTERVAL_TIME(fill_start);
  if (base == 0) {
    std::fprintf(stderr, "not a time: %s\n", fill_start);
    return 2;
  }
  const int64_t step = 10000000;

  // The fill: per interval one CPU record (16 CPUs) and the process records.
  std::FILE* vf = values_file ? std::fopen(values_file, "w") : nullptr;
  std::mt19937 rng(1);
  int16_t file = -1;
  uint8_t rec[HX_RECORD_MAX];
  uint8_t entity[HR_MAX_LENGTH], packed[HR_MAX_LENGTH + 64];
  double f0 = now_s(CLOCK_MONOTONIC);
  int64_t records = 0;
  // KAVO_BENCH_LOGGED=N: the fill's last N intervals stay in the file's
  // record log (written through it, the fill ending without the fold), as
  // the writer leaves its newest records between folds.
  const char* logged_env = std::getenv("KAVO_BENCH_LOGGED");
  const int32_t logged = logged_env ? std::atoi(logged_env) : 0;
  for (int32_t i = 0; i < (walk_only ? 0 : intervals); ++i) {
    if (logged > 0 && i == intervals - logged) {
      HSTXXDB_CLOSE(file);
      if (HSTXXDB_OPEN(name, static_cast<int16_t>(std::strlen(name)), file, 0) != 0 ||
          FILE_RECORD_LOG_(file, 1 << 30) != 0)
        return 1;
    }
    char start[14];
    HISTORY_INTERVAL_TEXT(base + i * step, start);
    int16_t sequence = 0, dl = 0;
    auto open = [&](int16_t kind) {
      std::memset(rec, 0, HX_DATA);
      be_put_i16(rec, HX_KIND, kind);
      std::memcpy(rec + HX_INTERVAL_START, start, 14);
      be_put_i16(rec, HX_SEQUENCE, ++sequence);
      dl = 0;
    };
    auto flush = [&](bool last) {
      if (last) be_put_u16(rec, HX_RECORD_FLAGS, HX_FLAG_LAST);
      be_put_i16(rec, HX_DATA_LENGTH, dl);
      HSTXXDB_WRITE(name, static_cast<int16_t>(std::strlen(name)), file, rec);
      ++records;
    };
    auto add = [&](int16_t kind) {
      KAVO_REC_HIST_MTD(kind, entity, packed);
      int16_t pl = be_get_i16(packed, HR_REC_LENGTH);
      if (dl + pl > HX_DATA_MAX) {
        flush(false);
        open(kind);
      }
      std::memcpy(rec + HX_DATA + dl, packed, static_cast<size_t>(pl));
      dl = static_cast<int16_t>(dl + pl);
    };
    open(HK_CPU);
    for (int16_t c = 0; c < 16; ++c) {
      INIT_KAVO_REC_HIST_CPU(entity, c);
      int64_t busy = static_cast<int64_t>(rng() % step);
      be_put_i32(entity, HC_SAMPLE_COUNT, 2);
      be_put_i64(entity, HC_ELAPSED, step);
      be_put_i64(entity, HC_BUSY, busy);
      be_put_i64(entity, HC_IDLE, step - busy);
      be_put_i64(entity, HC_MEMORY_FREE, static_cast<int64_t>(rng() % 100000));
      if (c == 0 && vf) std::fprintf(vf, "%lld:%.6f\n", static_cast<long long>(1714521600 + 10LL * i),
                                     static_cast<double>(busy) * 100.0 / static_cast<double>(step));
      add(HK_CPU);
    }
    flush(true);
    sequence = 0;
    open(HK_PROCESS);
    for (int32_t p = 0; p < processes; ++p) {
      char n[16];
      std::snprintf(n, sizeof n, "$P%04d  ", p);
      INIT_KAVO_REC_HIST_PROCESS(entity, n, 8, static_cast<int16_t>(p % 16), static_cast<int16_t>(100 + p));
      be_put_u16(entity, HP_FLAGS, HPF_PRIMARY);
      be_put_i32(entity, HP_SAMPLE_COUNT, 2);
      be_put_i64(entity, HP_ELAPSED, step);
      be_put_i64(entity, HP_BUSY, static_cast<int64_t>(rng() % 100000));
      add(HK_PROCESS);
    }
    flush(true);
  }
  if (logged <= 0) HSTXXDB_CLOSE(file);
  if (vf) std::fclose(vf);
  double f1 = now_s(CLOCK_MONOTONIC);
  std::printf("fill intervals %d processes %d records %lld seconds %.1f\n", intervals, processes,
              static_cast<long long>(records), f1 - f0);
  if (fill_only && logged > 0) {
    std::fflush(stdout);
    _exit(0);  // the log writer's open is left, not closed: no fold
  }
  if (fill_only) return 0;

  // 243 over the whole week through the handler loop.
  static CONTEXT_CONTROL gs;
  SC_PUT16(SC_CLIENT_REP, 0);
  S_INIT(&gs, nullptr);
  CORE_HANDLERS_GENERAL_BIND();
  GS_SET_OUTPUT(count_reply, count_main);
  char local[21];
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(base, CT_GMT_TO_LCT), local, 20);
  // Three turns of the server's loop with the client's walk of each reply
  // (its blocks cut by their lengths, the values counted, the last block
  // resent while it asks again), then one turn with the client's echo as
  // well: every value read back as a number (the checksum).
  for (int turn = 0; turn < 4; ++turn) {
  const bool echo = turn == 3;
  g_values = 0;
  std::string rq(300, ' ');
  WIRE_NUM_OUT(rq.data() + HS_MSG_LENGTH, 6, 300);
  WIRE_NUM_OUT(rq.data() + HS_MSG_NBR, 6, 44);
  WIRE_NUM_OUT(rq.data() + HS_SUB_MSG_NBR, 6, 243);
  WIRE_NUM_OUT(rq.data() + HS_HEADER_LENGTH, 6, 200);
  WIRE_NUM_OUT(rq.data() + HS_RESEND_LENGTH, 6, 300);
  rq[HS_FLAG_SINGLE_RESPONSE] = 'F';
  rq.replace(200, 20, local, 20);
  rq.replace(220, 8, "2 100002");
  rq[228] = '0';
  rq[299] = '<';
  char* m = ALLOCATE_PCTRL_MSG();
  auto* reply = static_cast<char*>(LB_XMEM_GET_TRANSIENT(GS_REPLY_SIZE));
  double w0 = now_s(CLOCK_MONOTONIC), c0 = now_s(CLOCK_PROCESS_CPUTIME_ID);
  int64_t trips = 0;
  double checksum = 0;
  for (;;) {
    PCTRL_MSG_SET_I16(m, PM_TYPE, PCTRL_TYPE_GENERAL);
    PCTRL_MSG_SET_CLIENT_ID(m, 1);
    PCTRL_MSG_SET_DATA(m, rq.data(), static_cast<int32_t>(rq.size()));
    S_PROCESS_GS_CLIENT(&gs, m, reply);
    ++trips;
    const char* d = PCTRL_MSG_DATA(reply);
    int32_t n = PCTRL_MSG_DATA_LENGTH(reply);
    const char* last = nullptr;
    for (int32_t p = 0; p + 6 <= n;) {
      int32_t len = 0;
      if (!HEADER_STD_MSG_LENGTH(d + p, &len) || len <= 0) break;
      // Each value, as the client reads it.
      if (d[p + L243::INTERVAL_TIME.offset] != ' ') {
        ++g_values;
        if (echo) {
          const char* v = d + p + L243::VALUE.offset;
          const char* end = v + 20;
          while (v < end && *v == ' ') ++v;
          double value = 0;
          std::from_chars(v, end, value);
          checksum += value;
        }
      }
      last = d + p;
      p += len;
    }
    if (last == nullptr || last[HS_FLAG_AIO] != Const_kavo_aio_request_again) {
      if (last != nullptr && last[HS_ERROR_INDICATOR] != Const_kavo_ei_none)
        std::printf("hreq ended with error %.80s\n", last + HS_ERROR_TEXT);
      break;
    }
    rq.assign(last, 300);
  }
  double w1 = now_s(CLOCK_MONOTONIC), c1 = now_s(CLOCK_PROCESS_CPUTIME_ID);
  if (echo)
    std::printf("hreq+echo values %lld round_trips %lld elapsed_s %.4f cpu_s %.4f checksum %.2f\n",
                static_cast<long long>(g_values), static_cast<long long>(trips), w1 - w0, c1 - c0, checksum);
  else
    std::printf("hreq values %lld round_trips %lld elapsed_s %.4f cpu_s %.4f\n", static_cast<long long>(g_values),
                static_cast<long long>(trips), w1 - w0, c1 - c0);
  FREE_PCTRL_MSG(m);
  LB_XMEM_PUT(reply);
  }
  // The floor under any reading of these records: every CPU record of the
  // week read straight from the database file in key order, each record's
  // bytes touched, with no positioning, matching, unpacking or reply.
  FS_NAME fs;
  if (FS_NAME_RESOLVE(name, fs) == 0) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(fs.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      for (int turn = 0; turn < 3; ++turn) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT r FROM ks_rec WHERE k >= ?1 AND k < ?2 ORDER BY k", -1, &q, nullptr);
        const uint8_t lo[2] = {0, static_cast<uint8_t>(HK_CPU)}, hi[2] = {0, static_cast<uint8_t>(HK_CPU + 1)};
        sqlite3_bind_blob(q, 1, lo, 2, SQLITE_STATIC);
        sqlite3_bind_blob(q, 2, hi, 2, SQLITE_STATIC);
        double w0 = now_s(CLOCK_MONOTONIC), c0 = now_s(CLOCK_PROCESS_CPUTIME_ID);
        int64_t rows = 0, bytes = 0;
        unsigned sum = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
          const auto* r = static_cast<const uint8_t*>(sqlite3_column_blob(q, 0));
          const int n = sqlite3_column_bytes(q, 0);
          for (int i = 0; i < n; i += 64) sum += r[i];
          ++rows;
          bytes += n;
        }
        sqlite3_finalize(q);
        double w1 = now_s(CLOCK_MONOTONIC), c1 = now_s(CLOCK_PROCESS_CPUTIME_ID);
        std::printf("bare scan records %lld bytes %lld elapsed_s %.4f cpu_s %.4f (%u)\n", static_cast<long long>(rows),
                    static_cast<long long>(bytes), w1 - w0, c1 - c0, sum & 1u);
      }
      sqlite3_close(db);
    }
  }
  return 0;
}
