// kavo-hstwrite NAME COUNT: the HST01DB writer on its own, for the crash
// test and by hand. Checks (makes) the database NAME of the node named by
// KAVO_NODE and writes COUNT history records, one a line "written I" on
// standard output after each write is done
// ("duplicate I" when the record is there already). Record I holds the CPU records
// of CPUs 0 to 3 for the 120-second interval I after 2024-05-01 00:00 GMT,
// CPU c with one sample of busy time I * 1000 + c.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "platform/base/bigendian.h"
#include "util/ut_time.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kavo-hstwrite NAME COUNT\n");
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
  for (long i = 0; i < count; ++i) {
    uint8_t rec[HX_RECORD_MAX];
    std::memset(rec, 0, sizeof rec);
    be_put_i16(rec, HX_KIND, HK_CPU);
    HISTORY_INTERVAL_TEXT(base + i * 120000000LL, reinterpret_cast<char*>(rec + HX_INTERVAL_START));
    be_put_i16(rec, HX_SEQUENCE, 1);
    int dl = 0;
    for (int16_t cpu = 0; cpu < 4; ++cpu) {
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
    int16_t o = HST01DB_WRITER_MESSAGE(w, rec, HX_DATA + dl);
    if (o != HX_WRITTEN && o != HX_DUPLICATE) return 1;
    std::printf("%s %ld\n", o == HX_WRITTEN ? "written" : "duplicate", i);
    std::fflush(stdout);
  }
  HST01DB_WRITER_CLOSE(w);
  return 0;
}
