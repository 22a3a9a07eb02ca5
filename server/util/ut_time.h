// Interval counters and rates, the CPU choice and load thresholds, the
// 20-digit date-time stamp, 48-bit timestamps, interval alignment and delays.
#pragma once
#include "runtime/lb_ams.h"

#include <cstdint>

// An ever-growing counter seen at intervals. All zeros at the start.
struct INTV64 {
  int64_t delta;         // growth over the last interval (0: not computed)
  int64_t last_counter;  // 0: none yet
  int64_t interval;      // µs (0: not computed)
  int64_t last_time;     // µs timestamp of the last update (0: none yet)
};

// A counter that went back (wrapped or reset) or a first sample gives delta
// 0; a clock that went back gives interval 0. first_interval: the known
// period a first sample covers (0 for none).
void UT_INTV64_UPDATE(INTV64& counter, int64_t value, int64_t now, int64_t first_interval = 0);
int64_t UT_INTV64_VALUE(const INTV64& counter);
int64_t UT_INTV64_INTERVAL(const INTV64& counter);
// Rates. The scale exponent (decimals; decimals + 2 for percentages) must
// lie in 0..6, else the rate is 0. No rate is negative; a rate too large for
// 64 bits is the largest int64.
int64_t UT_INTV64_PERCENT(const INTV64& counter, int16_t decimals);
int16_t UT_INTV64_PERCENT_INT(const INTV64& counter, int16_t decimals);
void UT_INTV64_OUTPUT_PERCENT(const INTV64& counter, int16_t decimals, char* field, int16_t width);
int64_t UT_INTV64_QUEUE(const INTV64& counter, int16_t decimals);
int64_t UT_INTV64_OPS(const INTV64& counter, int16_t decimals);
int64_t UT_INTV64_ATPO(const INTV64& a, const int64_t* b, int16_t decimals);

// The figures of a CPU record that the CPU choice and thresholds read; the
// main process's per-CPU records hold one at a fixed offset.
struct INFO_CPU_LOAD {
  char state;        // '1' up, '2' down, others set by the collector data handling
  int16_t cpu_type;
  INTV64 idle;
  INTV64 cpu_queue;
  INTV64 memory_queue;
  INTV64 disk_ios;
};
// The element array of per-CPU records (indexed by CPU number) and the
// offset of their INFO_CPU_LOAD; nullptr: none.
void UT_INFO_CPU_SET(const AMS* array, int32_t load_offset = 0);

extern int16_t UT_CPUQ_THRESHOLD;      // 350
extern int16_t UT_MEMQ_THRESHOLD;      // 100
extern int16_t UT_DISK_IOS_THRESHOLD;  // 100

int16_t UT_COMPUTE_LOWEST_CPU_USAGE();
int16_t UT_NUMBER_OF_CPUS();
int16_t UT_THRESHOLD_CPUQ(int16_t cpu);
int16_t UT_THRESHOLD_MEMQ(int16_t cpu);
int16_t UT_THRESHOLD_DISK_IOS(int16_t cpu);
int32_t UT_COMPUTE_DIFF32U(uint32_t a, uint32_t b);

// Stamps YYYYMMDDHHMMSSMMMUUU.
void UT_YYYYMMDDHHMMSSMMMUUU(int64_t timestamp, char* text, int16_t length);
int16_t UT_YYYYMMDDHHMMSSMMMUUU_JTIME(const char* text, int16_t length, int64_t& timestamp);
void UT_KAVO_DATETIME_SET(int64_t timestamp, char* text20);
void UT_KAVO_DATETIME_GMT_TO_LCT(char* text20);
int16_t UT_TIMECONVERT_GMT_TO_LCT(const char* text, int16_t length, char* out, int16_t out_length);
void UT_TIMECONVERT_LCT_TO_GMT(const char* text, int16_t length, char* out, int16_t out_length);

// UT_TIMECONVERT_GMT_TO_LCT for a reader that converts many times in a row
// (a history request's interval times): the same text, with the zone's
// offset kept over a stretch of seconds where it is known not to change.
// After a lookup the cache reaches UT_LCT_CACHE_SPAN seconds on, in the
// direction the reader goes (from the previous lookup); where the offset at
// the far end differs, the change is found to the second by halving, so the
// stretch ends just before it. This holds while the zone changes its offset
// at most once in any UT_LCT_CACHE_SPAN seconds (no zone changes twice
// within a quarter of an hour). A sparse reader (lookups further apart than
// the span) costs one lookup per time, as without the cache. All zeros is an
// empty cache; keep one per reader (a context) and clear it when the zone
// is set again.
inline constexpr int64_t UT_LCT_CACHE_SPAN = 900;
struct UT_LCT_CACHE {
  int8_t valid;      // -1: [lo, hi] holds offset
  int8_t have_last;  // -1: last is the previous lookup's second
  int64_t lo, hi;    // GMT seconds since 1970
  int64_t offset;    // microseconds, local civil minus GMT
  int64_t last;
  // The GMT date of the last text read and the local date last written.
  int8_t have_gmt_day, have_local_day;
  char gmt_day[8], local_day[8];
  int64_t gmt_day_start, local_day_start;  // seconds since 1970 of their 00:00
};
int16_t UT_TIMECONVERT_GMT_TO_LCT_CACHED(UT_LCT_CACHE& cache, const char* text, int16_t length, char* out,
                                         int16_t out_length);
int64_t UT_CONVERT_TIMESTAMP_48_TO_64(const int16_t* words);
int64_t UT_ROUND_INTERVAL(int64_t timestamp, int64_t interval);

// Centiseconds until the next boundary of the interval (cs), at least
// minimum (cs) ahead. The _AT form takes the current Julian timestamp.
int32_t UT_DTIME_UNTIL_INTERVAL(int32_t interval, int32_t minimum);
int32_t UT_DTIME_UNTIL_INTERVAL_AT(int32_t interval, int32_t minimum, int64_t now);
void UT_ELAPSED_JTIME_INIT(int64_t* mark);
int64_t UT_ELAPSED_JTIME(int64_t* mark);
// flag -1: 15 s more. The _AT form takes the current Julian timestamp.
int64_t UT_TIME_TO_FORCE(int64_t window_start, int16_t flag = 0);
int64_t UT_TIME_TO_FORCE_AT(int64_t window_start, int16_t flag, int64_t now);
