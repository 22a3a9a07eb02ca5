// kavo-hstwrite NAME COUNT [RECORDS]: the HST01DB writer on its own, for the
// crash test and by hand. Checks (makes) the database NAME of the node named
// by KAVO_NODE and writes COUNT history messages, one a line "written I" on
// standard output after each write is done ("duplicate I" when the records
// are there already). Message I holds RECORDS records (1 by default) of the
// 120-second interval I after 2024-05-01 00:00 GMT, as one interval's batch
// comes: record k (sequence k + 1) the CPU records of CPUs 4k to 4k + 3, CPU
// c with one sample of busy time I * 1000 + c.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "platform/base/bigendian.h"
#include "util/ut_time.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kavo-hstwrite NAME COUNT [RECORDS]\n");
    return 2;
  }
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_CONFIG_SET_NAME(1, argv[1], static_cast<int16_t>(std::strlen(argv[1])));
  if (HISTORY_CHECK_LEVELS() != -1) return 1;
  HISTORY_DB_SET_DELAYS(0, 100);
  HST01DB_WRITER w;
  HST01DB_WRITER_INIT(w);
  int64_t base = 0;
  UT_YYYYMMDDHHMMSSMMMUUU_JTIME("20240501000000", 14, base);
  long count = std::atol(argv[2]);
  const int records = argc > 3 ? std::atoi(argv[3]) : 1;
  if (records < 1 || records * HX_RECORD_MAX > HST01DB_MESSAGE_MAX + HX_RECORD_MAX) return 2;
  std::vector<uint8_t> message;
  for (long i = 0; i < count; ++i) {
    message.clear();
    for (int k = 0; k < records; ++k) {
      uint8_t rec[HX_RECORD_MAX];
      std::memset(rec, 0, sizeof rec);
      be_put_i16(rec, HX_KIND, HK_CPU);
      HISTORY_INTERVAL_TEXT(base + i * 120000000LL, reinterpret_cast<char*>(rec + HX_INTERVAL_START));
      be_put_i16(rec, HX_SEQUENCE, static_cast<int16_t>(k + 1));
      if (k + 1 == records) be_put_u16(rec, HX_RECORD_FLAGS, HX_FLAG_LAST);
      int dl = 0;
      for (int16_t cpu = static_cast<int16_t>(4 * k); cpu < 4 * k + 4; ++cpu) {
        uint8_t r[HR_CPU_LENGTH];
        INIT_KAVO_REC_HIST_CPU(r, cpu);
        HIST_CPU_FIGURES f{};
        f.cpu = cpu;
        f.elapsed_us = 120000000;
        f.busy_us = i * 1000 + cpu;
        f.page_size = 4096;
        HISTORY_CONSOL_DETAIL_CPU_S(f, r);
        KAVO_REC_HIST_MTD(HK_CPU, r, rec + HX_DATA + dl);
        dl += be_get_i16(rec + HX_DATA + dl, HR_REC_LENGTH);
      }
      be_put_i16(rec, HX_DATA_LENGTH, static_cast<int16_t>(dl));
      message.insert(message.end(), rec, rec + HX_DATA + dl);
    }
    int16_t o = HST01DB_WRITER_MESSAGE(w, message.data(), static_cast<int32_t>(message.size()));
    if (o != HX_WRITTEN && o != HX_DUPLICATE) return 1;
    std::printf("%s %ld\n", o == HX_WRITTEN ? "written" : "duplicate", i);
    std::fflush(stdout);
  }
  HST01DB_WRITER_CLOSE(w);
  return 0;
}
