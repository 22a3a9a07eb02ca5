// Interval counters and rates, the CPU choice and load thresholds, the 20-digit
// date-time stamp, 48-bit timestamps, interval alignment and delays.
#include "util/ut_time.h"

#include "platform/base/clock.h"
#include "platform/base/digits.h"
#include "platform/time/time.h"
#include "runtime/lb_number.h"
#include "runtime/lb_time.h"
#include "util/ut_field.h"
#include "util/ut_parse.h"

#include <cstring>

namespace {

// Turns counter samples into deltas and rates, picks and counts CPUs from their load records, and
// converts between microsecond timestamps and date-time text of up to 20 digits. A rate needs
// UT_INTV64_UPDATE first; the rate functions then divide the stored delta by the stored interval
// through scaled. The CPU functions share the array and offset that UT_INFO_CPU_SET stores, and
// without an array they report no CPU and no exceeded threshold. Text conversions parse to a
// timestamp, shift it between GMT and local time and write it back; the cached form keeps its
// state in a cache the caller owns.
constexpr int64_t kPow10[7] = {1, 10, 100, 1000, 10000, 100000, 1000000};
// UT_INTV64_UPDATE takes a sample at or beyond this size, of either sign, as 0, so that the
// differences it forms stay far inside 64 bits.
constexpr int64_t kCounterLimit = 1000000000000000000LL;

// a * 10^e / divisor, truncated; 0 for a divisor of 0 or an exponent
// outside 0..6; never negative; the largest int64 when it does not fit.
int64_t scaled(int64_t a, int e, int64_t divisor) {
  // Must come first: e indexes kPow10, which has seven entries, and the divisor is an interval
  // that is 0 whenever no rate can be given.
  if (e < 0 || e > 6 || divisor == 0) return 0;
  // The product is formed in 128 bits because a large delta times 1000000 passes int64. A delta of
  // 250000 with e 3 over 1000000 gives 250000000 / 1000000 = 250.
  __int128 v = static_cast<__int128>(a) * kPow10[e] / divisor;
  if (v < 0) return 0;
  if (v > INT64_MAX) return INT64_MAX;
  return static_cast<int64_t>(v);
}

// Borrowed, not owned: the array must stay alive for as long as the CPU functions may be called.
const AMS* g_cpus = nullptr;
// Bytes from the start of a CPU record to its INFO_CPU_LOAD.
int32_t g_load_offset = 0;

// The load figures of one CPU, or nullptr when no array is set or the array has no record for that
// number. The threshold functions take nullptr as "not exceeded".
const INFO_CPU_LOAD* load_of(int32_t cpu) {
  if (!g_cpus) return nullptr;
  void* rec = LB_AMS_ADDRESS(*g_cpus, cpu);
  if (!rec) return nullptr;
  return reinterpret_cast<const INFO_CPU_LOAD*>(static_cast<const char*>(rec) + g_load_offset);
}

// Gives -1 when the text is a date-time, else 0. A text that parses to timestamp 0 counts as
// unreadable, so callers can take 0 as "no time".
int16_t stamp_read(const char* text, int16_t length, int64_t& ts) {
  return UT_YYYYMMDDHHMMSSMMMUUU_JTIME(text, length, ts) != 0 && ts != 0 ? -1 : 0;
}

}  // namespace

// The three limits are passed, not reached: the comparisons use greater than, so a value equal to
// its limit reports 0. They are plain variables and can be changed while the program runs.
int16_t UT_CPUQ_THRESHOLD = 350;
int16_t UT_MEMQ_THRESHOLD = 100;
int16_t UT_DISK_IOS_THRESHOLD = 100;

// Works out growth and elapsed time against the previous sample, then stores this sample as the
// next baseline. The rate functions return 0 while the interval is 0, so a first sample without a
// known period yields no rate.
void UT_INTV64_UPDATE(INTV64& counter, int64_t value, int64_t now, int64_t first_interval) {
  int64_t c = value;
  if (c >= kCounterLimit || c <= -kCounterLimit) c = 0;
  // A first sample smaller than the known period is taken as growth since the period began. With
  // first_interval 1000000 and a value of 250000 the counter holds delta 250000 over 1000000 at
  // once, which is 25 percent.
  if (counter.last_time == 0 && c < first_interval) {
    counter.interval = first_interval;
    counter.delta = c;
  } else {
    counter.interval = counter.last_time != 0 && now >= counter.last_time ? now - counter.last_time : 0;
    // A last_counter of 0 means no baseline, so growth from 0 is not counted: samples 0, 500 and
    // 800 give deltas 0, 0 and 300.
    counter.delta = counter.last_counter != 0 && c >= counter.last_counter ? c - counter.last_counter : 0;
  }
  // Stored last, since the lines above still compare with the previous sample. They are stored
  // even when the counter or clock went back, which makes the lower value the new baseline.
  counter.last_time = now;
  counter.last_counter = c;
}

int64_t UT_INTV64_VALUE(const INTV64& counter) { return counter.delta; }
int64_t UT_INTV64_INTERVAL(const INTV64& counter) { return counter.interval; }

int64_t UT_INTV64_PERCENT(const INTV64& counter, int16_t decimals) {
  // Two more powers of ten turn the fraction into percent: delta 250000 over 1000000 with 1
  // decimal is 250, read as 25.0. Decimals above 4 push the exponent past 6 and give 0.
  return scaled(counter.delta, decimals + 2, counter.interval);
}

int16_t UT_INTV64_PERCENT_INT(const INTV64& counter, int16_t decimals) {
  int64_t v = UT_INTV64_PERCENT(counter, decimals);
  // A result that does not fit 16 bits becomes 0, not the largest value.
  return v > 32767 ? 0 : static_cast<int16_t>(v);
}

void UT_INTV64_OUTPUT_PERCENT(const INTV64& counter, int16_t decimals, char* field, int16_t width) {
  UT_FORMAT_OUTPUT_DECIMAL(UT_INTV64_PERCENT(counter, decimals), field, width, decimals);
}

int64_t UT_INTV64_QUEUE(const INTV64& counter, int16_t decimals) {
  // The delta is accumulated queue time, so dividing it by the interval gives the average length:
  // 3500000 over 1000000 with 1 decimal is 35, read as 3.5.
  return scaled(counter.delta, decimals, counter.interval);
}

int64_t UT_INTV64_OPS(const INTV64& counter, int16_t decimals) {
  // The interval is cut to whole seconds before the division. Below one second the divisor is 0
  // and so is the rate; 500 operations over 2500000 microseconds are divided by 2 and give 250.
  return scaled(counter.delta, decimals, counter.interval / 1000000);
}

int64_t UT_INTV64_ATPO(const INTV64& a, const int64_t* b, int16_t decimals) {
  if (!b) return 0;
  return scaled(*b, decimals, a.interval) / 1000000;
}

// Replaces the array and the offset together. Passing nullptr for the array puts the CPU functions
// back to their answers for no data.
void UT_INFO_CPU_SET(const AMS* array, int32_t load_offset) {
  g_cpus = array;
  g_load_offset = load_offset;
}

// Returns the number of the CPU with the most weighted idle time, or -1 when no array is set or no
// CPU is up.
int16_t UT_COMPUTE_LOWEST_CPU_USAGE() {
  if (!g_cpus) return -1;
  int16_t best_cpu = -1;
  __int128 best = 0;
  int32_t index = -1;
  void* rec = nullptr;
  // An index of -1 starts the walk before the first element; the call moves index and rec on
  // together.
  while (LB_AMS_GET_NEXT_ELEMENT(*g_cpus, index, rec)) {
    const auto* l = reinterpret_cast<const INFO_CPU_LOAD*>(static_cast<const char*>(rec) + g_load_offset);
    if (l->state != '1') continue;
    // Idle time is weighted by the CPU type: 400000 idle on type 3 scores 1200000 and beats 500000
    // idle on type 2 with 1000000. The product is 128 bits wide so that it cannot overflow.
    __int128 v = static_cast<__int128>(l->idle.delta) * l->cpu_type;
    // The first CPU that is up is taken whatever its score, even 0; after that a tie keeps the one
    // met earlier.
    if (best_cpu < 0 || v > best) {
      best = v;
      best_cpu = static_cast<int16_t>(index);
    }
  }
  return best_cpu;
}

int16_t UT_NUMBER_OF_CPUS() {
  if (!g_cpus) return 0;
  int16_t n = 0;
  int32_t index = -1;
  void* rec = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(*g_cpus, index, rec)) {
    const auto* l = reinterpret_cast<const INFO_CPU_LOAD*>(static_cast<const char*>(rec) + g_load_offset);
    // A CPU that is down is still counted; a record in another state is not.
    if (l->state == '1' || l->state == '2') ++n;
  }
  return n;
}

int16_t UT_THRESHOLD_CPUQ(int16_t cpu) {
  const INFO_CPU_LOAD* l = load_of(cpu);
  // The average is truncated to a whole number before the comparison, so 350.9 counts as 350 and
  // does not exceed a limit of 350.
  return l && UT_INTV64_QUEUE(l->cpu_queue, 0) > UT_CPUQ_THRESHOLD ? -1 : 0;
}

int16_t UT_THRESHOLD_MEMQ(int16_t cpu) {
  const INFO_CPU_LOAD* l = load_of(cpu);
  return l && UT_INTV64_QUEUE(l->memory_queue, 0) > UT_MEMQ_THRESHOLD ? -1 : 0;
}

int16_t UT_THRESHOLD_DISK_IOS(int16_t cpu) {
  const INFO_CPU_LOAD* l = load_of(cpu);
  // Compares the number of I/Os of the last interval, not a rate per second, so its meaning
  // depends on how long the interval is.
  return l && l->disk_ios.delta > UT_DISK_IOS_THRESHOLD ? -1 : 0;
}

int32_t UT_COMPUTE_DIFF32U(uint32_t a, uint32_t b) {
  // Subtracts in 64 bits, so a smaller a gives a negative number instead of wrapping: 10 and 3
  // give 7, while 3 and 10 give 0. A difference past the int32 maximum gives 0 as well.
  int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
  return d >= 0 && d <= 2147483647 ? static_cast<int32_t>(d) : 0;
}

// Writes the first length digits of the stamp: 14 gives the time to the second, 8 the date. A
// length over 20 writes 20 bytes and leaves the rest of the field as it was.
void UT_YYYYMMDDHHMMSSMMMUUU(int64_t timestamp, char* text, int16_t length) {
  char t[20];
  LB_YYYYMMDDHHMMSSMMMUUU(timestamp, t);
  int n = length < 0 ? 0 : (length > 20 ? 20 : length);
  std::memcpy(text, t, static_cast<size_t>(n));
}

int16_t UT_YYYYMMDDHHMMSSMMMUUU_JTIME(const char* text, int16_t length, int64_t& timestamp) {
  timestamp = 0;
  char w[20];
  // Digits the text does not supply are taken as '0', so "20240315" reads as midnight of that day.
  std::memset(w, '0', sizeof w);
  int n = length < 0 ? 0 : (length > 20 ? 20 : length);
  std::memcpy(w, text, static_cast<size_t>(n));
  // The widths of year, month, day, hour, minute, second, millisecond and microsecond; they add up
  // to the 20 bytes of w.
  static const int widths[8] = {4, 2, 2, 2, 2, 2, 3, 3};
  int16_t f[8];
  int at = 0;
  for (int i = 0; i < 8; ++i) {
    // On a failure here or below, timestamp keeps the 0 set at the start.
    if (UT_H16IN(w + at, static_cast<int16_t>(widths[i]), f[i]) != 0) return 0;
    at += widths[i];
  }
  int16_t err = 0;
  int64_t ts = COMPUTETIMESTAMP(f, &err);
  if (err != 0) return 0;
  timestamp = ts;
  return -1;
}

void UT_KAVO_DATETIME_SET(int64_t timestamp, char* text20) { UT_YYYYMMDDHHMMSSMMMUUU(timestamp, text20, 20); }

void UT_KAVO_DATETIME_GMT_TO_LCT(char* text20) {
  int64_t ts = 0;
  // An unreadable text is left exactly as it came. Otherwise the 20 bytes are overwritten in
  // place.
  if (!stamp_read(text20, 20, ts)) return;
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(ts, CT_GMT_TO_LCT), text20, 20);
}

int16_t UT_TIMECONVERT_GMT_TO_LCT(const char* text, int16_t length, char* out, int16_t out_length) {
  int64_t ts = 0;
  // On 0 the output has not been touched, so the caller decides what to show.
  if (!stamp_read(text, length, ts)) return 0;
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(ts, CT_GMT_TO_LCT), out, out_length);
  return -1;
}

namespace {

constexpr int64_t kUsPerSec = 1000000;

int64_t second_of(int64_t julian) {
  int64_t us = julian - JULIAN_1970_US;
  int64_t s = us / kUsPerSec;
  // Rounds toward the past where the division rounds toward zero: 1 microsecond before 1970 is
  // second -1, and -1500000 gives -2.
  if (us % kUsPerSec != 0 && us < 0) --s;
  return s;
}

// The offset (microseconds) local civil time has at a GMT second.
int64_t civil_offset_at(int64_t second) {
  int64_t julian = second * kUsPerSec + JULIAN_1970_US;
  return CONVERTTIMESTAMP(julian, CT_GMT_TO_LCT) - julian;
}

// Answers from the cached stretch when it covers the second; otherwise looks the offset up and
// builds a new stretch around it.
int64_t cached_offset(UT_LCT_CACHE& c, int64_t second) {
  // A hit leaves c.last alone, so last is the second of the last real lookup, not of the last
  // call.
  if (c.valid == -1 && second >= c.lo && second <= c.hi) return c.offset;
  const int64_t offset = civil_offset_at(second);
  c.valid = -1;
  c.offset = offset;
  // The new stretch starts as this one second and grows below if the reader turns out to be dense.
  // A sparse reader thus pays for one zone lookup, not for the search.
  c.lo = c.hi = second;
  if (c.have_last == -1 && c.last != second && c.last - second <= UT_LCT_CACHE_SPAN &&
      second - c.last <= UT_LCT_CACHE_SPAN) {
    // A dense reader: the stretch ahead of it, in its direction.
    const int64_t step = second > c.last ? 1 : -1;
    // A reader that goes from 990 to 1000 probes 1900; one that goes from 1010 to 1000 probes 100.
    int64_t same = second, far = second + step * UT_LCT_CACHE_SPAN;
    if (civil_offset_at(far) == offset) {
      same = far;
    } else {
      // same keeps the offset, far does not: halve down to adjacent seconds.
      while ((far - same) * step > 1) {
        // The difference is signed, so the same step works backward: same 1000 and far 100 give
        // 550.
        int64_t mid = same + (far - same) / 2;
        if (civil_offset_at(mid) == offset)
          same = mid;
        else
          far = mid;
      }
    }
    // A stretch found backward has its far end below second, so the ends are put in order for the
    // range test at the top.
    c.lo = same < second ? same : second;
    c.hi = same < second ? second : same;
  }
  c.last = second;
  c.have_last = -1;
  return offset;
}

// Writes the low width digits of a value, which must not be negative; digits that do not fit are
// dropped from the front.
void digits(char* out, int32_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace

// Run once for every value a history read returns: marked hot so that its
// divisions by constants stay multiplications.
__attribute__((hot)) int16_t UT_TIMECONVERT_GMT_TO_LCT_CACHED(UT_LCT_CACHE& cache, const char* text,
                                                              int16_t length, char* out, int16_t out_length) {
  // Exactly 14 digits take the quick way. Any other length or content goes through the general
  // parser, which pads short texts.
  bool plain = length == 14;
  if (plain) {
    // Fourteen digits, eight bytes at a time (the two words overlap).
    uint64_t a = 0, b = 0;
    std::memcpy(&a, text, 8);
    // Bytes 6 to 13, so together with bytes 0 to 7 the whole text is covered and nothing past it
    // is read.
    std::memcpy(&b, text + 6, 8);
    plain = DIGITS_WORD(a) && DIGITS_WORD(b);
  }
  if (!plain) {
    int64_t ts = 0;
    if (!stamp_read(text, length, ts)) return 0;
    // The offset is looked up for the whole second and added to the full timestamp, so
    // milliseconds and microseconds survive the conversion.
    const int64_t local = ts + cached_offset(cache, second_of(ts));
    int16_t f[8] = {};
    if (INTERPRETTIMESTAMP(local, f) < 0) std::memset(f, 0, sizeof f);
    static const int pos[8] = {0, 4, 6, 8, 10, 12, 14, 17};
    static const int width[8] = {4, 2, 2, 2, 2, 2, 3, 3};
    char t[20];
    for (int i = 0; i < 8; ++i) digits(t + pos[i], f[i], width[i]);
    int n = out_length < 0 ? 0 : (out_length > 20 ? 20 : out_length);
    std::memcpy(out, t, static_cast<size_t>(n));
    return -1;
  }
  // A whole second, YYYYMMDDHHMMSS: the date part of the last one read, and
  // of the last one written, is kept.
  auto num = [&](int at, int width) {
    int16_t v = 0;
    for (int i = 0; i < width; ++i) v = static_cast<int16_t>(v * 10 + (text[at + i] - '0'));
    return v;
  };
  const int16_t hour = num(8, 2), minute = num(10, 2), second_of_minute = num(12, 2);
  // Seconds since midnight: 13:45:10 is 46800 + 2700 + 10 = 49510.
  const int64_t time_of_day = hour * 3600 + minute * 60 + second_of_minute;
  int64_t gmt = 0;
  if (cache.have_gmt_day == -1 && std::memcmp(text, cache.gmt_day, 8) == 0) {
    // The kept date skips COMPUTETIMESTAMP, which would otherwise refuse such a time, so the
    // ranges are checked here. The date itself was accepted when it was stored.
    if (hour > 23 || minute > 59 || second_of_minute > 59) return 0;
    gmt = cache.gmt_day_start + time_of_day;
  } else {
    const int16_t f[8] = {num(0, 4), num(4, 2), num(6, 2), hour, minute, second_of_minute, 0, 0};
    int16_t err = 0;
    int64_t ts = COMPUTETIMESTAMP(f, &err);
    // Returns before the kept date is replaced, so a text that cannot be converted does not
    // disturb the cache.
    if (err != 0 || ts == 0) return 0;
    gmt = second_of(ts);
    std::memcpy(cache.gmt_day, text, 8);
    // Keeps the midnight of the date, so a later time of the same day needs one addition.
    cache.gmt_day_start = gmt - time_of_day;
    cache.have_gmt_day = -1;
  }
  // Repeats the range test of cached_offset so that the usual case needs no call.
  const int64_t offset = __builtin_expect(cache.valid == -1 && gmt >= cache.lo && gmt <= cache.hi, 1)
                             ? cache.offset
                             : cached_offset(cache, gmt);
  // From here on whole seconds are enough, as a 14-digit text has no fraction.
  const int64_t local = gmt + offset / kUsPerSec;
  // Written straight into the output when it takes the whole text (the
  // text was read to the end by now); a shorter output gets its part.
  char t[20];
  char* d = out_length >= 20 ? out : t;
  // (The kept day is the common case.)
  if (__builtin_expect(cache.have_local_day == -1 && local >= cache.local_day_start &&
                           local < cache.local_day_start + 86400,
                       1)) {
    std::memcpy(d, cache.local_day, 8);
    const uint32_t in_day = static_cast<uint32_t>(local - cache.local_day_start);
    // Splits the second of the day: 3661 gives hour 1 with 61 seconds left, then minute 1 and
    // second 1.
    const uint32_t h = in_day / 3600u, in_hour = in_day - h * 3600u, m = in_hour / 60u, sec = in_hour - m * 60u;
    // Each number below 100 has its two characters at twice its value in the table, which saves a
    // division per digit.
    std::memcpy(d + 8, digits_detail::kPairs + 2 * h, 2);
    std::memcpy(d + 10, digits_detail::kPairs + 2 * m, 2);
    std::memcpy(d + 12, digits_detail::kPairs + 2 * sec, 2);
    std::memcpy(d + 14, "000000", 6);
  } else {
    int16_t f[8] = {};
    // A time that cannot be split into fields is written as 20 zeros, and the kept local date
    // stays as it was.
    if (INTERPRETTIMESTAMP(local * kUsPerSec + JULIAN_1970_US, f) < 0) {
      std::memset(d, '0', 20);
    } else {
      static const int pos[8] = {0, 4, 6, 8, 10, 12, 14, 17};
      static const int width[8] = {4, 2, 2, 2, 2, 2, 3, 3};
      for (int i = 0; i < 8; ++i) digits(d + pos[i], f[i], width[i]);
      std::memcpy(cache.local_day, d, 8);
      // The local midnight as a second count: the local second less its time of day. The quick way
      // above tests the next time against this value and the 86400 seconds after it.
      cache.local_day_start = local - (f[TF_HOUR] * 3600 + f[TF_MINUTE] * 60 + f[TF_SECOND]);
      cache.have_local_day = -1;
    }
  }
  // Here out_length is below 20, so the copy stays inside t.
  if (d == t && out_length > 0) std::memcpy(out, t, static_cast<size_t>(out_length));
  return -1;
}

void UT_TIMECONVERT_LCT_TO_GMT(const char* text, int16_t length, char* out, int16_t out_length) {
  int64_t ts = 0;
  // There is no return value: an unreadable text leaves the output unchanged.
  if (!stamp_read(text, length, ts)) return;
  UT_YYYYMMDDHHMMSSMMMUUU(CONVERTTIMESTAMP(ts, CT_LCT_TO_GMT), out, out_length);
}

// Expands a timestamp of three 16-bit words through its calendar fields. A time that cannot be
// expanded or rebuilt gives -1.
int64_t UT_CONVERT_TIMESTAMP_48_TO_64(const int16_t* words) {
  int16_t d[7];
  CONTIME(d, words[0], words[1], words[2]);
  if (d[0] < 0) return -1;
  // The seventh field of CONTIME is hundredths of a second, while this place takes milliseconds:
  // 37 becomes 370.
  int16_t f[8] = {d[0], d[1], d[2], d[3], d[4], d[5], static_cast<int16_t>(d[6] * 10), 0};
  int16_t err = 0;
  int64_t ts = COMPUTETIMESTAMP(f, &err);
  return err ? -1 : ts;
}

int64_t UT_ROUND_INTERVAL(int64_t timestamp, int64_t interval) {
  // A whole day is aligned to midnight of local standard time, not to a multiple of the interval.
  // Standard time is used both ways, so a change to summer time does not move the boundary.
  if (interval == 86400000000LL) {
    int64_t lst = CONVERTTIMESTAMP(timestamp, CT_GMT_TO_LST);
    int16_t f[8];
    INTERPRETTIMESTAMP(lst, f);
    f[TF_HOUR] = f[TF_MINUTE] = f[TF_SECOND] = f[TF_MILLISECOND] = f[TF_MICROSECOND] = 0;
    return CONVERTTIMESTAMP(COMPUTETIMESTAMP(f), CT_LST_TO_GMT);
  }
  if (interval <= 0) return timestamp;
  // Other intervals are aligned to multiples counted from timestamp 0: 7300000000 with an interval
  // of 3600000000 gives 7200000000. An interval of 0 or less has returned before the division.
  return (timestamp / interval) * interval;
}

int32_t UT_DTIME_UNTIL_INTERVAL_AT(int32_t interval, int32_t minimum, int64_t now) {
  if (interval < 1) interval = 1;
  // A centisecond is 10000 microseconds. With an interval of 6000 and a time 30 seconds past a
  // boundary, the wait is 30000000 microseconds, or 3000.
  int64_t I = static_cast<int64_t>(interval) * 10000;
  // A time exactly on a boundary gets the next one, a whole interval away, never a wait of 0.
  int64_t next = (now / I) * I + I;
  int64_t wait = next - now;
  // When the boundary is nearer than the minimum, one more interval is added: a 30-second wait
  // with a 60-second interval and a 40-second minimum becomes 90 seconds.
  if (wait < static_cast<int64_t>(minimum) * 10000) wait += I;
  // Rounded up, so the delay does not end just before the boundary.
  return static_cast<int32_t>((wait + 9999) / 10000);
}

int32_t UT_DTIME_UNTIL_INTERVAL(int32_t interval, int32_t minimum) {
  return UT_DTIME_UNTIL_INTERVAL_AT(interval, minimum, JULIANTIMESTAMP());
}

// The mark is a reading of the monotonic clock, so it can be compared with UT_ELAPSED_JTIME but
// not with a calendar timestamp.
void UT_ELAPSED_JTIME_INIT(int64_t* mark) { *mark = PLAT_MONO_US(); }

// Returns the microseconds since the mark and moves the mark to now, so successive calls measure
// adjoining spans.
int64_t UT_ELAPSED_JTIME(int64_t* mark) {
  int64_t now = PLAT_MONO_US();
  int64_t d = now - *mark;
  *mark = now;
  return d;
}

int64_t UT_TIME_TO_FORCE_AT(int64_t window_start, int16_t flag, int64_t now) {
  // The window is due 60 seconds after its start, or 75 with the flag. A window that began 50
  // seconds ago has 10000000 microseconds left, or 25000000 with the flag; one already due gives
  // 0.
  int64_t due = window_start + 60000000 + (flag == -1 ? 15000000 : 0);
  return due > now ? due - now : 0;
}

int64_t UT_TIME_TO_FORCE(int64_t window_start, int16_t flag) {
  return UT_TIME_TO_FORCE_AT(window_start, flag, JULIANTIMESTAMP());
}
