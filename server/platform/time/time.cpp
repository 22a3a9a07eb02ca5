// Time procedures of the platform.
#include "platform/time/time.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"

namespace {

constexpr int64_t US_PER_SEC = 1000000;
constexpr int64_t SEC_PER_DAY = 86400;
constexpr int64_t US_PER_DAY = SEC_PER_DAY * US_PER_SEC;
constexpr int64_t US_HALF_DAY = US_PER_DAY / 2;
// Julian day number of 1970-01-01.
constexpr int64_t JDN_1970 = 2440588;

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = floor_div(y, 400);
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = floor_div(z, 146097);
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

bool leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int64_t days_in_month(int64_t y, int64_t m) {
  static const int8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap_year(y) ? 29 : days[m - 1];
}

// The Julian timestamps of 0001-01-01 00:00 and just after 9999-12-31 24:00.
const int64_t JULIAN_MIN_US = (days_from_civil(1, 1, 1) + JDN_1970) * US_PER_DAY - US_HALF_DAY;
const int64_t JULIAN_END_US = (days_from_civil(10000, 1, 1) + JDN_1970) * US_PER_DAY - US_HALF_DAY;

bool in_range(int64_t julian) { return julian >= JULIAN_MIN_US && julian < JULIAN_END_US; }

// 0, or the number of the first bad field.
int16_t check_date(int64_t y, int64_t m, int64_t d) {
  if (y < 1 || y > 9999) return 1;
  if (m < 1 || m > 12) return 2;
  if (d < 1 || d > days_in_month(y, m)) return 3;
  return 0;
}

// The zone at an instant (seconds since 1970 GMT).
struct ZONE_AT {
  int64_t gmtoff = 0;
  bool dst = false;
};

ZONE_AT zone_at_plain(int64_t utc_sec) {
  time_t t = static_cast<time_t>(utc_sec);
  tm r{};
  ZONE_AT z;
  if (localtime_r(&t, &r) != nullptr) {
    z.gmtoff = r.tm_gmtoff;
    z.dst = r.tm_isdst > 0;
  }
  return z;
}

// The zones of the last seconds asked for, by the second: a reply's time
// stamps (now, the cold load, the system generation) ask for the same few
// seconds again and again, and the C library's zone lookup costs more than
// the rest of a conversion. Dropped when the zone may have changed (TZ, or
// what tzset() last set), so a process that changes its zone sees the new
// one as the library does.
struct ZONE_CACHE {
  static constexpr int SIZE = 8;
  struct ENTRY {
    int64_t sec = 0;
    ZONE_AT zone;
    bool used = false;
  };
  ENTRY entries[SIZE];
  // The environment as the entries were found: its array, TZ's slot and
  // string (-1: no TZ), and its last slot (a variable added goes there or
  // past it), so that an unchanged TZ costs no search of the environment.
  char** env = nullptr;
  long tz_slot = -1;
  const char* tz = nullptr;
  long count = -1;
  const char* first = nullptr;
  const char* last = nullptr;
  const char* names[2] = {nullptr, nullptr};
  long offset = 0;
  int dst_rule = 0;
};

bool env_unchanged(const ZONE_CACHE& c) {
  if (c.count < 0 || environ != c.env || environ == nullptr) return false;
  // (An array made anew in the same place begins with another entry.)
  if (environ[0] != c.first) return false;
  if (c.tz_slot >= 0) return environ[c.tz_slot] == c.tz;
  return environ[c.count] == nullptr && (c.count == 0 || environ[c.count - 1] == c.last);
}

void env_note(ZONE_CACHE& c) {
  c.env = environ;
  c.tz_slot = -1;
  c.tz = nullptr;
  c.count = 0;
  c.last = nullptr;
  c.first = environ != nullptr ? environ[0] : nullptr;
  if (environ == nullptr) {
    c.count = -1;
    return;
  }
  for (long i = 0; environ[i] != nullptr; ++i) {
    if (c.tz_slot < 0 && std::strncmp(environ[i], "TZ=", 3) == 0) {
      c.tz_slot = i;
      c.tz = environ[i];
    }
    c.last = environ[i];
    c.count = i + 1;
  }
}

bool zone_unchanged(ZONE_CACHE& c) {
  if (env_unchanged(c) && c.names[0] == tzname[0] && c.names[1] == tzname[1] && c.offset == timezone &&
      c.dst_rule == daylight)
    return true;
  for (auto& e : c.entries) e.used = false;
  env_note(c);
  return false;
}

ZONE_AT zone_at(int64_t utc_sec) {
  thread_local ZONE_CACHE c;
  ZONE_CACHE::ENTRY& e = c.entries[static_cast<uint64_t>(utc_sec) % ZONE_CACHE::SIZE];
  if (zone_unchanged(c) && e.used && e.sec == utc_sec) return e.zone;
  ZONE_AT z = zone_at_plain(utc_sec);
  // The lookup may have set the library's zone for the first time.
  c.names[0] = tzname[0];
  c.names[1] = tzname[1];
  c.offset = timezone;
  c.dst_rule = daylight;
  e.sec = utc_sec;
  e.zone = z;
  e.used = true;
  return z;
}

int64_t civil_offset(int64_t utc_sec) { return zone_at(utc_sec).gmtoff; }

// The standard offset at an instant. The daylight-saving offset is never
// negative: standard time is the lower of the civil offset at that instant
// and the civil offset of the nearest time (before it, else after it, looked
// for week by week over two years) whose daylight-saving flag is the
// opposite. So a zone whose database marks its winter time as the
// daylight-saving one (a negative offset) still has its winter time as
// standard time. A zone with no daylight-saving time has its civil offset; a
// zone that keeps daylight-saving time for good is taken one hour ahead.
int64_t standard_offset(int64_t utc_sec) {
  ZONE_AT z = zone_at(utc_sec);
  if (!z.dst && daylight == 0) return z.gmtoff;  // the zone has no summer time rule
  constexpr int64_t WEEK = 7 * SEC_PER_DAY;
  for (int64_t dir : {-1, 1}) {
    for (int64_t k = 1; k <= 104; ++k) {
      ZONE_AT o = zone_at(utc_sec + dir * k * WEEK);
      if (o.dst != z.dst) return o.gmtoff < z.gmtoff ? o.gmtoff : z.gmtoff;
    }
  }
  return z.dst ? z.gmtoff - 3600 : z.gmtoff;
}

using OFFSET_FN = int64_t (*)(int64_t);

// The GMT second whose local time (GMT + offset(GMT)) is local_sec, by the
// rules of the header: the first instance in an overlap, the offset before
// the change in a gap.
int64_t local_to_gmt(int64_t local_sec, OFFSET_FN offset) {
  const int64_t before = offset(local_sec - SEC_PER_DAY);
  const int64_t after = offset(local_sec + SEC_PER_DAY);
  const int64_t candidates[4] = {before, after, offset(local_sec - before), offset(local_sec - after)};
  bool found = false;
  int64_t best = 0;
  for (int64_t o : candidates) {
    int64_t g = local_sec - o;
    if (offset(g) == o && (!found || g < best)) {
      best = g;
      found = true;
    }
  }
  return found ? best : local_sec - before;
}

}  // namespace

int64_t JULIANTIMESTAMP(int16_t type, int16_t* tuid, int16_t* error, int16_t node) {
  if (tuid != nullptr) *tuid = 0;
  auto fail = [&](int16_t e) {
    if (error != nullptr) *error = e;
    return int64_t{-1};
  };
  if (node != -1 && node != NODE_CURRENT().node_number) return fail(FENOSUCHDEV);
  int64_t result = 0;
  switch (type) {
    case JT_GMT:
      result = PLAT_NOW_US() + JULIAN_1970_US;
      break;
    case JT_LOAD_GMT:
    case JT_CLOCK_SET_GMT: {
      int64_t mono = PLAT_MONO_US();
      result = PLAT_NOW_US() + JULIAN_1970_US - mono;
      break;
    }
    case JT_PROCESSOR:
      result = PLAT_MONO_US();
      break;
    default:
      return fail(FEBADPARMVALUE);
  }
  if (error != nullptr) *error = FEOK;
  return result;
}

int64_t CONVERTTIMESTAMP(int64_t julian, int16_t direction, int16_t node, int16_t* error) {
  auto done = [&](int16_t e, int64_t v) {
    if (error != nullptr) *error = e;
    return v;
  };
  if (direction < CT_GMT_TO_LCT || direction > CT_LST_TO_GMT) return done(CT_ERR_DIRECTION, julian);
  if (node != -1 && node != NODE_CURRENT().node_number) return done(CT_ERR_NODE, julian);
  if (!in_range(julian)) return done(CT_ERR_RANGE, julian);
  const int64_t us = julian - JULIAN_1970_US;
  const int64_t sec = floor_div(us, US_PER_SEC);
  const int64_t frac = us - sec * US_PER_SEC;
  int64_t out_sec = sec;
  switch (direction) {
    case CT_GMT_TO_LCT:
      out_sec = sec + civil_offset(sec);
      break;
    case CT_GMT_TO_LST:
      out_sec = sec + standard_offset(sec);
      break;
    case CT_LCT_TO_GMT:
      out_sec = local_to_gmt(sec, civil_offset);
      break;
    default:
      out_sec = local_to_gmt(sec, standard_offset);
      break;
  }
  return done(FEOK, out_sec * US_PER_SEC + frac + JULIAN_1970_US);
}

int32_t INTERPRETTIMESTAMP(int64_t julian, int16_t fields[8]) {
  if (!in_range(julian)) {
    fields[TF_YEAR] = -1;
    for (int i = 1; i < 8; ++i) fields[i] = 0;
    return -1;
  }
  const int64_t shifted = julian + US_HALF_DAY;  // days start at midnight
  const int64_t jdn = floor_div(shifted, US_PER_DAY);
  int64_t t = shifted - jdn * US_PER_DAY;
  // The date of the last day asked for is kept: a reply's stamps are of
  // the same few days.
  struct DAY {
    int64_t jdn = -1;
    int16_t y = 0, m = 0, d = 0;
  };
  thread_local DAY day;
  if (day.jdn != jdn) {
    int64_t y = 0, m = 0, d = 0;
    civil_from_days(jdn - JDN_1970, y, m, d);
    day = DAY{jdn, static_cast<int16_t>(y), static_cast<int16_t>(m), static_cast<int16_t>(d)};
  }
  fields[TF_YEAR] = day.y;
  fields[TF_MONTH] = day.m;
  fields[TF_DAY] = day.d;
  fields[TF_MICROSECOND] = static_cast<int16_t>(t % 1000);
  t /= 1000;
  fields[TF_MILLISECOND] = static_cast<int16_t>(t % 1000);
  t /= 1000;
  fields[TF_SECOND] = static_cast<int16_t>(t % 60);
  t /= 60;
  fields[TF_MINUTE] = static_cast<int16_t>(t % 60);
  fields[TF_HOUR] = static_cast<int16_t>(t / 60);
  return static_cast<int32_t>(jdn);
}

int64_t COMPUTETIMESTAMP(const int16_t fields[8], int16_t* error) {
  int16_t e = check_date(fields[TF_YEAR], fields[TF_MONTH], fields[TF_DAY]);
  static const int16_t limits[5] = {23, 59, 59, 999, 999};
  for (int i = 0; e == 0 && i < 5; ++i)
    if (fields[TF_HOUR + i] < 0 || fields[TF_HOUR + i] > limits[i]) e = static_cast<int16_t>(TF_HOUR + i + 1);
  if (error != nullptr) *error = e;
  if (e != 0) return 0;
  const int64_t days = days_from_civil(fields[TF_YEAR], fields[TF_MONTH], fields[TF_DAY]);
  const int64_t tod = ((static_cast<int64_t>(fields[TF_HOUR]) * 60 + fields[TF_MINUTE]) * 60 + fields[TF_SECOND]) *
                          US_PER_SEC +
                      static_cast<int64_t>(fields[TF_MILLISECOND]) * 1000 + fields[TF_MICROSECOND];
  return (days + JDN_1970) * US_PER_DAY - US_HALF_DAY + tod;
}

int32_t COMPUTEJULIANDAYNO(int16_t year, int16_t month, int16_t day, int16_t* error) {
  int16_t e = check_date(year, month, day);
  if (error != nullptr) *error = e;
  if (e != 0) return -1;
  return static_cast<int32_t>(days_from_civil(year, month, day) + JDN_1970);
}

int16_t DAYOFWEEK(int32_t julian_day) {
  // Julian day 0 was a Monday.
  int64_t r = (static_cast<int64_t>(julian_day) + 1) % 7;
  return static_cast<int16_t>(r < 0 ? r + 7 : r);
}

int32_t INTERPRETINTERVAL(int64_t interval_us, int16_t* hours, int16_t* minutes, int16_t* seconds,
                          int16_t* milliseconds, int16_t* microseconds) {
  int64_t t = interval_us;
  if (microseconds != nullptr) *microseconds = static_cast<int16_t>(t % 1000);
  t /= 1000;
  if (milliseconds != nullptr) *milliseconds = static_cast<int16_t>(t % 1000);
  t /= 1000;
  if (seconds != nullptr) *seconds = static_cast<int16_t>(t % 60);
  t /= 60;
  if (minutes != nullptr) *minutes = static_cast<int16_t>(t % 60);
  t /= 60;
  if (hours != nullptr) *hours = static_cast<int16_t>(t % 24);
  return static_cast<int32_t>(t / 24);
}

void TIMESTAMP(int16_t words[3]) {
  const int64_t lct = CONVERTTIMESTAMP(JULIANTIMESTAMP(JT_GMT), CT_GMT_TO_LCT);
  const uint64_t cs = static_cast<uint64_t>(floor_div(lct - JULIAN_TIMESTAMP48_BASE_US, 10000));
  words[0] = static_cast<int16_t>((cs >> 32) & 0xFFFF);
  words[1] = static_cast<int16_t>((cs >> 16) & 0xFFFF);
  words[2] = static_cast<int16_t>(cs & 0xFFFF);
}

void CONTIME(int16_t date_and_time[7], int16_t t0, int16_t t1, int16_t t2) {
  uint64_t bits = (static_cast<uint64_t>(static_cast<uint16_t>(t0)) << 32) |
                  (static_cast<uint64_t>(static_cast<uint16_t>(t1)) << 16) | static_cast<uint16_t>(t2);
  int64_t cs = static_cast<int64_t>(bits);
  if (bits & (uint64_t{1} << 47)) cs -= int64_t{1} << 48;
  int16_t f[8] = {-1, 0, 0, 0, 0, 0, 0, 0};
  if (cs >= 0) INTERPRETTIMESTAMP(JULIAN_TIMESTAMP48_BASE_US + cs * 10000, f);
  if (f[TF_YEAR] < 0) {
    date_and_time[0] = -1;
    for (int i = 1; i < 7; ++i) date_and_time[i] = 0;
    return;
  }
  for (int i = 0; i < 6; ++i) date_and_time[i] = f[i];
  date_and_time[6] = static_cast<int16_t>(f[TF_MILLISECOND] / 10);
}

void TIME(int16_t date_and_time[7]) {
  int16_t f[8];
  INTERPRETTIMESTAMP(CONVERTTIMESTAMP(JULIANTIMESTAMP(JT_GMT), CT_GMT_TO_LCT), f);
  for (int i = 0; i < 6; ++i) date_and_time[i] = f[i];
  date_and_time[6] = static_cast<int16_t>(f[TF_MILLISECOND] / 10);
}

int64_t MYPROCESSTIME() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<int64_t>(ts.tv_sec) * US_PER_SEC + ts.tv_nsec / 1000;
}
