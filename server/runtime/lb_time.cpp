// Time conversions of the base library: local date and time fields, Julian
// timestamps from date fields, the 20-digit timestamp text and the waits up to
// the next full minute or hour.
#include "runtime/lb_time.h"

#include "platform/base/digits.h"
#include "platform/time/time.h"
#include "runtime/lb_number.h"

#include <cstring>

void LB_TIME(int64_t timestamp, int16_t* fields, int16_t* day_of_week, int32_t* julian_day, int16_t zone_mode,
             int16_t zone, int16_t* day_of_year) {
  int64_t t = timestamp == LB_NOW ? JULIANTIMESTAMP() : timestamp;
  if (zone_mode != 2) {
    int64_t lct = CONVERTTIMESTAMP(t, CT_GMT_TO_LCT);
    int64_t lst = CONVERTTIMESTAMP(t, CT_GMT_TO_LST);
    int64_t shift = lct - lst;
    switch (zone) {
      case 0: t = lst; break;
      case 1: t -= 6LL * 3600 * 1000000; break;
      case 2: t -= 5LL * 3600 * 1000000; break;
      case 3: t -= 7LL * 3600 * 1000000; break;
      default: break;
    }
    if (zone_mode == 0) t += shift;
  }
  int16_t f[8] = {};
  int32_t day = 0;
  if (t != 0) {
    day = INTERPRETTIMESTAMP(t, f);
    if (day < 0) std::memset(f, 0, sizeof f);
  }
  if (fields) std::memcpy(fields, f, sizeof f);
  if (julian_day) *julian_day = day;
  if (day_of_week) *day_of_week = day > 0 ? DAYOFWEEK(day) : 0;
  if (day_of_year) {
    int32_t jan1 = f[TF_YEAR] > 0 ? COMPUTEJULIANDAYNO(f[TF_YEAR], 1, 1) : -1;
    *day_of_year = jan1 >= 0 && day > 0 ? static_cast<int16_t>(day - jan1 + 1) : 0;
  }
}

int64_t LB_JTIME(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute, int16_t second,
                 int16_t millisecond, int16_t microsecond, int16_t* error) {
  int16_t f[8];
  LB_TIME(LB_NOW, f);
  const int16_t given[8] = {year, month, day, hour, minute, second, millisecond, microsecond};
  for (int i = 0; i < 8; ++i)
    if (given[i] != LB_OMIT) f[i] = given[i];
  int16_t err = 0;
  int64_t local = COMPUTETIMESTAMP(f, &err);
  if (error) *error = err;
  return CONVERTTIMESTAMP(local, CT_LCT_TO_GMT);
}

namespace {
const int kPos[8] = {0, 4, 6, 8, 10, 12, 14, 17};
const int kWidth[8] = {4, 2, 2, 2, 2, 2, 3, 3};
}  // namespace

void LB_YYYYMMDDHHMMSSMMMUUU(int64_t timestamp, char* text) {
  // A reply's stamps are of the same few seconds (now, the cold load, the
  // system generation): the date and time of the second of each of the
  // last ones written are kept, and only its milli- and microseconds are
  // written anew.
  struct SECOND {
    int64_t sec = -1;
    char text[14];
  };
  thread_local SECOND seconds[4];
  const char* pairs = digits_detail::kPairs;
  const auto sub_second = [&](int64_t us) {
    const unsigned ms = static_cast<unsigned>(us / 1000), u = static_cast<unsigned>(us % 1000);
    text[14] = static_cast<char>('0' + ms / 100);
    std::memcpy(text + 15, pairs + 2 * (ms % 100), 2);
    text[17] = static_cast<char>('0' + u / 100);
    std::memcpy(text + 18, pairs + 2 * (u % 100), 2);
  };
  SECOND* kept = nullptr;
  const int64_t sec = timestamp / 1000000;
  if (timestamp > 0) {
    kept = &seconds[static_cast<uint64_t>(sec) % 4];
    if (kept->sec == sec) {
      std::memcpy(text, kept->text, 14);
      sub_second(timestamp % 1000000);
      return;
    }
  }
  int16_t f[8] = {};
  if (INTERPRETTIMESTAMP(timestamp, f) < 0) {
    std::memset(f, 0, sizeof f);
    kept = nullptr;
  }
  // Every reply's time stamps come through here: fields that fit their
  // widths (all of a real date) are written two digits a step in place.
  const auto fits = [&f] {
    if (f[0] < 0 || f[0] > 9999 || f[6] < 0 || f[6] > 999 || f[7] < 0 || f[7] > 999) return false;
    for (int i = 1; i < 6; ++i)
      if (f[i] < 0 || f[i] > 99) return false;
    return true;
  };
  if (!fits()) {
    for (int i = 0; i < 8; ++i) DIGITS_OUT(text + kPos[i], static_cast<uint16_t>(f[i]), kWidth[i]);
    return;
  }
  const unsigned year = static_cast<unsigned>(f[0]);
  std::memcpy(text, pairs + 2 * (year / 100), 2);
  std::memcpy(text + 2, pairs + 2 * (year % 100), 2);
  for (int i = 1; i < 6; ++i) std::memcpy(text + 2 + 2 * i, pairs + 2 * f[i], 2);
  sub_second(int64_t{f[6]} * 1000 + f[7]);
  if (kept != nullptr) {
    kept->sec = sec;
    std::memcpy(kept->text, text, 14);
  }
}

int16_t LB_YYYYMMDDHHMMSSMMMUUU_JTIME(const char* text, int64_t& timestamp) {
  int16_t f[8];
  for (int i = 0; i < 8; ++i) {
    int16_t status = 0;
    LB_NUMINX(text + kPos[i], nullptr, &f[i], nullptr, 10, status, static_cast<int16_t>(kWidth[i]));
    if (status != 0) return 0;
  }
  int16_t err = 0;
  timestamp = COMPUTETIMESTAMP(f, &err);
  return err ? 0 : -1;
}

int32_t LB_UT_WAIT_MINUTE(int16_t second, int32_t now_cs) {
  int32_t target = second < 0 ? 0 : (second >= 60 ? 6000 : second * 100);
  int32_t wait = now_cs < target ? target - now_cs : 6000 - (now_cs - target);
  if (wait < 100) wait += 6000;
  return wait;
}

int32_t LB_COMPUTE_WAIT_MINUTE(int16_t second) {
  int16_t t[7];
  TIME(t);
  return LB_UT_WAIT_MINUTE(second, t[5] * 100 + t[6]);
}

int32_t LB_UT_WAIT_HOUR(int64_t now) {
  int16_t f[8];
  if (INTERPRETTIMESTAMP(now, f) < 0) return 360000;
  f[TF_MINUTE] = f[TF_SECOND] = f[TF_MILLISECOND] = f[TF_MICROSECOND] = 0;
  int64_t hour = COMPUTETIMESTAMP(f);
  int64_t wait = (hour + 3600000000LL - now + 2000000) / 10000;
  if (wait < 100) wait += 360000;
  return static_cast<int32_t>(wait);
}

int32_t LB_COMPUTE_WAIT_HOUR() { return LB_UT_WAIT_HOUR(JULIANTIMESTAMP()); }
