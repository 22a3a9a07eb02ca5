// kavo-hsttool: the history test tool, on the node named by KAVO_NODE.
//   fill NAME START14 INTERVAL_S COUNT [CPUS PROCESSES]
//       writes COUNT intervals of every kind from START14 (GMT) with known
//       figures (see hs_fill.h)
//   dump NAME [KIND]
//       every record unpacked: key, flags, entities with counts and sums
//   round NOW14 LEVEL1 LEVEL2 LEVEL3 LEVEL4
//       one consolidation round with the given "now" for the age delete
//       (0: the clock); a level is NAME,INTERVAL_S,DELETE_AGE_S or "-"
//   delete NOW14 NAME,INTERVAL_S,DELETE_AGE_S
//       the age delete of one level alone
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

#include "history/hs_consol.h"
#include "history/hs_db.h"
#include "history/tools/hs_fill.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: kavo-hsttool fill NAME START14 INTERVAL_S COUNT [CPUS PROCESSES]\n"
               "       kavo-hsttool dump NAME [KIND]\n"
               "       kavo-hsttool round NOW14|0 LEVEL1 LEVEL2 LEVEL3 LEVEL4   (NAME,INTERVAL_S,AGE_S or -)\n"
               "       kavo-hsttool delete NOW14|0 NAME,INTERVAL_S,AGE_S\n");
  return 2;
}

int64_t at(const char* text) {
  if (std::strcmp(text, "0") == 0) return 0;
  int64_t t = HISTORY_INTERVAL_TIME(text);
  if (t == 0) {
    std::fprintf(stderr, "not a time: %s\n", text);
    std::exit(2);
  }
  return t;
}

bool set_level(int16_t level, const char* spec) {
  if (std::strcmp(spec, "-") == 0) return true;
  std::string s(spec);
  size_t a = s.find(','), b = a == std::string::npos ? a : s.find(',', a + 1);
  if (b == std::string::npos) return false;
  std::string name = s.substr(0, a);
  HISTORY_CONFIG_SET_NAME(level, name.data(), static_cast<int16_t>(name.size()));
  HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[level - 1];
  e.dump_interval = std::atoll(s.substr(a + 1, b - a - 1).c_str()) * 1000000LL;
  e.delete_age = std::atoll(s.substr(b + 1).c_str()) * 1000000LL;
  return e.dump_interval > 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  std::string cmd = argv[1];
  HISTORY_CONFIG_DEFAULTS();
  HISTORY_DB_SET_DELAYS(0, 100);
  if (cmd == "fill" && argc >= 6) {
    HISTORY_CONFIG_SET_NAME(1, argv[2], static_cast<int16_t>(std::strlen(argv[2])));
    if (HISTORY_CHECK_LEVELS() != -1) return 1;
    HS_FILL_SHAPE shape;
    if (argc >= 8) {
      shape.cpus = static_cast<int16_t>(std::atoi(argv[6]));
      shape.processes = static_cast<int16_t>(std::atoi(argv[7]));
    }
    int32_t n = HS_FILL(argv[2], at(argv[3]), std::atoll(argv[4]) * 1000000LL, std::atoi(argv[5]), shape);
    std::printf("written %d\n", n);
    return 0;
  }
  if (cmd == "dump") {
    std::fputs(HS_DUMP_TEXT(HS_READ_ALL(argv[2], argc >= 4 ? static_cast<int16_t>(std::atoi(argv[3])) : 0)).c_str(),
               stdout);
    return 0;
  }
  if (cmd == "round" && argc >= 7) {
    for (int16_t l = 1; l <= 4; ++l)
      if (!set_level(l, argv[2 + l])) return usage();
    if (HISTORY_CHECK_LEVELS() != -1) return 1;
    int16_t files[4] = {-1, -1, -1, -1};
    timespec w0, c0, w1, c1;
    clock_gettime(CLOCK_MONOTONIC, &w0);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    HISTORY_CONSOL_ROUND(files, at(argv[2]));
    clock_gettime(CLOCK_MONOTONIC, &w1);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    for (int16_t& f : files) HSTXXDB_CLOSE(f);
    auto ms = [](const timespec& a, const timespec& b) {
      return (b.tv_sec - a.tv_sec) * 1000.0 + (b.tv_nsec - a.tv_nsec) / 1e6;
    };
    std::printf("round done: %.1f ms elapsed, %.1f ms CPU\n", ms(w0, w1), ms(c0, c1));
    return 0;
  }
  if (cmd == "delete" && argc >= 4) {
    if (!set_level(1, argv[3])) return usage();
    if (HISTORY_CHECK_LEVELS() != -1) return 1;
    HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[0];
    int16_t f = -1;
    if (HSTXXDB_OPEN(e.name, e.name_length, f, 0) != 0) return 1;
    for (int16_t k : {1, 2, 3, 9, 10}) HSTXXDB_DELETE(e, k, f, at(argv[2]));
    HSTXXDB_CLOSE(f);
    std::printf("delete done\n");
    return 0;
  }
  return usage();
}
