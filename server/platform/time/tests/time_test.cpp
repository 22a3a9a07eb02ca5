// The platform's time: the epoch, Julian timestamp types, the clock scale and
// offset, and GMT to local and back over a year.
#include "platform/time/time.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "testing/node_fixture.h"

namespace {

// Checks the time procedures by comparing them with fixed dates, with the C library's calendar and
// zone data, and with each other in round trips. The zone tests run in a fixture because TZ and
// the clock variables belong to the whole process: a test sets them, makes the library or the
// clock reread them, and teardown undoes that. Expected timestamps are mostly built from calendar
// fields with J, and Text turns results back into readable dates, so both lean on the procedures
// under test. Calendar, interval and 48-bit timestamp tests need no zone and use the plain
// TimeFields suite.
constexpr int64_t MIN_US = 60LL * 1000000;
constexpr int64_t HOUR_US = 60 * MIN_US;
constexpr int64_t DAY_US = 24 * HOUR_US;

// Fixes TZ for one test and puts the old value back afterwards.
class ZoneTest : public ::testing::Test {
 protected:
  // Notes whether TZ existed at all as well as its value, because an empty TZ and an unset one can
  // select different zones.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_tz_ = tz != nullptr;
    // The text is copied because a later setenv or unsetenv may invalidate the pointer that getenv
    // returned.
    if (had_tz_) saved_tz_ = tz;
  }
  // The environment is put back first and reread afterwards: tzset() makes the library take up the
  // restored TZ, and the reload makes the clock drop a scale or offset set by the test. The clock
  // variables are removed rather than restored, so values set before the run do not outlive the
  // first zone test.
  void TearDown() override {
    if (had_tz_)
      setenv("TZ", saved_tz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    unsetenv("KAVO_CLOCK_SCALE");
    unsetenv("KAVO_CLOCK_EPOCH_US");
    unsetenv("PLAT_CLOCK_OFFSET_US");
    PLAT_CLOCK_RELOAD();
  }
  // The tzset() call matters because localtime_r is not required to look at TZ again by itself. It
  // also refreshes tzname, timezone and daylight, which the conversion code compares to decide
  // whether its cached zones still hold.
  static void Zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }

 private:
  bool had_tz_ = false;
  std::string saved_tz_;
};

// Builds a Julian timestamp from calendar fields, with the time of day defaulting to midnight. The
// values are narrowed to 16 bits, so they must fit. A bad date records a test failure but does not
// stop the test, and the result is then 0.
int64_t J(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0) {
  const int16_t f[8] = {static_cast<int16_t>(y),  static_cast<int16_t>(mo), static_cast<int16_t>(d),
                        static_cast<int16_t>(h),  static_cast<int16_t>(mi), static_cast<int16_t>(s),
                        static_cast<int16_t>(ms), static_cast<int16_t>(us)};
  // Starts at a value that is no field number, so a call that fails to write the error is noticed.
  int16_t err = -99;
  int64_t ts = COMPUTETIMESTAMP(f, &err);
  EXPECT_EQ(0, err) << y << "-" << mo << "-" << d;
  return ts;
}

// Milliseconds and microseconds are printed side by side as six decimals: 250 ms and 7 us give
// ".250007". A timestamp outside years 1 to 9999 does not fail here; it prints as year -1 with
// zeros in the other fields.
std::string Text(int64_t ts) {
  int16_t f[8];
  INTERPRETTIMESTAMP(ts, f);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d%03d", f[0], f[1], f[2], f[3], f[4], f[5],
                f[6], f[7]);
  return buf;
}

// The zone's offset at a GMT instant, straight from the C library.
int64_t LibcOffsetUs(int64_t julian) {
  // Division truncates toward zero, which equals rounding down just for instants from 1970 on; the
  // callers here pass no earlier ones.
  time_t t = static_cast<time_t>((julian - JULIAN_1970_US) / 1000000);
  tm r{};
  localtime_r(&t, &r);
  return static_cast<int64_t>(r.tm_gmtoff) * 1000000;
}

}  // namespace

// Julian days begin at noon, so midnight lies half a day before the whole day number: 2440588 *
// 86400 s - 43200 s = 210866760000 s, the first expected value in microseconds.
TEST_F(ZoneTest, TheEpochAndTheCurrentTime) {
  EXPECT_EQ(210866760000000000LL, J(1970, 1, 1));
  EXPECT_EQ(JULIAN_1970_US, J(1970, 1, 1));
  EXPECT_EQ(JULIAN_TIMESTAMP48_BASE_US, J(1974, 12, 31));
  int16_t f[8];
  EXPECT_EQ(2440588, INTERPRETTIMESTAMP(JULIAN_1970_US, f));
  EXPECT_EQ(4, DAYOFWEEK(2440588));  // a Thursday

  int16_t error = -99;
  // std::time drops the fraction of the second, so this lower bound can be almost a second early.
  // The two-second upper limit below leaves room for that and for the call itself.
  int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000000 + JULIAN_1970_US;
  int64_t now = JULIANTIMESTAMP(JT_GMT, nullptr, &error);
  EXPECT_EQ(FEOK, error);
  EXPECT_GE(now, before);
  EXPECT_LT(now, before + 2000000);
}

// Load time is computed as the current time minus the processor time, so the types must agree with
// each other. The clock moves between the calls, hence the tolerance of 0.1 s; it also swamps the
// rounding of these large values to double.
TEST_F(ZoneTest, JulianTimestampTypes) {
  int16_t error = -99, tuid = -99;
  int64_t gmt = JULIANTIMESTAMP(JT_GMT, &tuid, &error);
  int64_t cpu = JULIANTIMESTAMP(JT_PROCESSOR);
  int64_t load = JULIANTIMESTAMP(JT_LOAD_GMT);
  EXPECT_EQ(0, tuid);
  EXPECT_GT(cpu, 0);
  EXPECT_LT(load, gmt);
  EXPECT_NEAR(static_cast<double>(gmt - cpu), static_cast<double>(load), 1e5);
  EXPECT_NEAR(static_cast<double>(load), static_cast<double>(JULIANTIMESTAMP(JT_CLOCK_SET_GMT)), 1e5);

  // An unknown type falls through to the default case, which returns -1 with an error instead of a
  // time.
  EXPECT_EQ(-1, JULIANTIMESTAMP(4, nullptr, &error));
  EXPECT_EQ(FEBADPARMVALUE, error);
  EXPECT_EQ(-1, JULIANTIMESTAMP(-1, nullptr, &error));

  TestNode node;  // node number 7
  EXPECT_GT(JULIANTIMESTAMP(JT_GMT, nullptr, &error, 7), 0);
  EXPECT_EQ(FEOK, error);
  // The node is checked before the type, and a number other than the current node's is refused.
  EXPECT_EQ(-1, JULIANTIMESTAMP(JT_GMT, nullptr, &error, 8));
  EXPECT_EQ(FENOSUCHDEV, error);
}

TEST_F(ZoneTest, TheClockScaleAndOffsetMoveTheTimestamps) {
  setenv("KAVO_CLOCK_SCALE", "100", 1);
  unsetenv("KAVO_CLOCK_EPOCH_US");
  // The reload makes the clock take up the changed variables; setting the environment alone is not
  // relied on here.
  PLAT_CLOCK_RELOAD();
  // The real clock is read before the first timestamps and again after the last, so the real
  // interval encloses both measured ones. The upper bound below depends on this order.
  int64_t r0 = PLAT_REAL_MONO_US();
  int64_t g0 = JULIANTIMESTAMP(JT_GMT);
  int64_t p0 = JULIANTIMESTAMP(JT_PROCESSOR);
  usleep(50000);
  int64_t g1 = JULIANTIMESTAMP(JT_GMT);
  int64_t p1 = JULIANTIMESTAMP(JT_PROCESSOR);
  int64_t real = PLAT_REAL_MONO_US() - r0;
  // 50 ms of real time are at least 5 s of node time, and no more than 100
  // times the real time that passed (with room for the wall clock's slewing).
  for (int64_t d : {g1 - g0, p1 - p0}) {
    // The sleep lasts at least 50000 us, so 5000000 us of node time are expected; one percent
    // less, 4950000, is accepted.
    EXPECT_GE(d, 100 * 50000 * 99 / 100);
    // If 51000 us really passed, the limit is 5151000 + 100000 = 5251000 us.
    EXPECT_LE(d, 100 * real * 101 / 100 + 100000);
  }

  // The offset moves the wall clock only.
  unsetenv("KAVO_CLOCK_SCALE");
  PLAT_CLOCK_RELOAD();
  int64_t plain = JULIANTIMESTAMP(JT_GMT);
  setenv("PLAT_CLOCK_OFFSET_US", std::to_string(3 * HOUR_US).c_str(), 1);
  PLAT_CLOCK_RELOAD();
  // The two readings are taken at different moments, so up to a second of difference is allowed,
  // little against an offset of three hours.
  EXPECT_NEAR(static_cast<double>(plain + 3 * HOUR_US), static_cast<double>(JULIANTIMESTAMP(JT_GMT)), 1e6);
  int64_t cpu = JULIANTIMESTAMP(JT_PROCESSOR);
  EXPECT_NEAR(static_cast<double>(PLAT_REAL_MONO_US()), static_cast<double>(cpu), 1e6);
}

// Every quarter hour of 2024 (plus a few microseconds, which must survive):
// GMT -> local civil -> GMT gives the instant back, except in the second
// instance of the autumn overlap, which comes back as the first instance.
// GMT -> local standard -> GMT is exact everywhere.
TEST_F(ZoneTest, GmtToLocalAndBackForEveryQuarterHourOfAYear) {
  struct Case {
    const char* tz;
    // What must be added to GMT for local standard time, the lower of the zone's two offsets,
    // whichever one the database flags as daylight saving.
    int64_t standard_offset_us;
    // Size of the summer shift, not the offset itself; 0 marks a zone without one.
    int64_t dst_us;
  };
  const Case cases[] = {
      {"Europe/Berlin", HOUR_US, HOUR_US},
      {"America/New_York", -5 * HOUR_US, HOUR_US},
      {"Australia/Sydney", 10 * HOUR_US, HOUR_US},          // summer time across the new year
      {"Australia/Lord_Howe", 10 * HOUR_US + 30 * MIN_US, 30 * MIN_US},  // half an hour of summer time
      {"Europe/Dublin", 0, HOUR_US},  // the database marks winter time as the daylight-saving time
      {"UTC", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    Zone(c.tz);
    int overlap_instants = 0;
    int changes = 0;
    // Primed with the offset at the start of the year, so the first pass of the loop does not
    // count as a change.
    int64_t last_offset = LibcOffsetUs(J(2024, 1, 1));
    // 2024 has 366 days of 96 quarter hours, so the loop visits 35136 instants.
    for (int64_t g = J(2024, 1, 1) + 123457; g < J(2025, 1, 1); g += 15 * MIN_US) {
      int16_t e1 = -99, e2 = -99, e3 = -99, e4 = -99;
      int64_t lct = CONVERTTIMESTAMP(g, CT_GMT_TO_LCT, -1, &e1);
      int64_t back = CONVERTTIMESTAMP(lct, CT_LCT_TO_GMT, -1, &e2);
      int64_t lst = CONVERTTIMESTAMP(g, CT_GMT_TO_LST, -1, &e3);
      int64_t back_std = CONVERTTIMESTAMP(lst, CT_LST_TO_GMT, -1, &e4);
      // The OR is 0 just when all four errors are 0; a -99 left unwritten would show too.
      ASSERT_EQ(0, e1 | e2 | e3 | e4);
      int64_t offset = LibcOffsetUs(g);
      if (offset != last_offset) ++changes;
      last_offset = offset;
      ASSERT_EQ(g + offset, lct) << Text(g);
      ASSERT_EQ(g + c.standard_offset_us, lst) << Text(g);
      ASSERT_EQ(g, back_std) << Text(g);
      // The same local time was reached one daylight-saving offset earlier.
      bool second_instance = c.dst_us != 0 && CONVERTTIMESTAMP(g - c.dst_us, CT_GMT_TO_LCT) == lct;
      // In Berlin on 27 October 2024, 00:00 and 01:00 GMT both read 02:00 local. Converting back
      // from 02:00 finds that both offsets fit and takes the earlier instant, so 01:00 GMT comes
      // back as 00:00.
      if (second_instance) {
        ++overlap_instants;
        ASSERT_EQ(g - c.dst_us, back) << Text(g);
      } else {
        ASSERT_EQ(g, back) << Text(g);
      }
    }
    // Each listed zone with summer time changes twice in 2024, also Sydney and Lord Howe, which
    // begin the year in it.
    EXPECT_EQ(c.dst_us == 0 ? 0 : 2, changes);
    // The repeated stretch is as long as the shift: one hour holds 4 quarter-hour instants, Lord
    // Howe's half hour holds 2.
    EXPECT_EQ(c.dst_us / (15 * MIN_US), overlap_instants);
  }
}

// Local civil times around the changes of 2024: in the spring gap the offset
// before the change is used (the time moves forward); in the autumn overlap
// the first (daylight-saving) instance is taken.
TEST_F(ZoneTest, GapAndOverlapTimes) {
  struct Case {
    const char* tz;
    // Both arrays hold year, month, day, hour, minute and second.
    int local[6];
    int gmt[6];
    const char* what;
  };
  // For Berlin's 02:30 on 31 March, the day before has +1 h and the day after +2 h. 01:30 GMT
  // already has +2 h and 00:30 GMT still has +1 h, so neither candidate confirms itself and the
  // conversion falls back to the earlier offset: 01:30 GMT. For New York's 01:30 on 3 November,
  // 05:30 and 06:30 GMT both fit and the smaller wins.
  const Case cases[] = {
      {"Europe/Berlin", {2024, 3, 31, 1, 59, 59}, {2024, 3, 31, 0, 59, 59}, "last second before the gap"},
      {"Europe/Berlin", {2024, 3, 31, 2, 0, 0}, {2024, 3, 31, 1, 0, 0}, "start of the gap"},
      {"Europe/Berlin", {2024, 3, 31, 2, 30, 0}, {2024, 3, 31, 1, 30, 0}, "in the gap"},
      {"Europe/Berlin", {2024, 3, 31, 2, 59, 59}, {2024, 3, 31, 1, 59, 59}, "end of the gap"},
      {"Europe/Berlin", {2024, 3, 31, 3, 0, 0}, {2024, 3, 31, 1, 0, 0}, "after the gap"},
      {"Europe/Berlin", {2024, 10, 27, 1, 59, 59}, {2024, 10, 26, 23, 59, 59}, "before the overlap"},
      {"Europe/Berlin", {2024, 10, 27, 2, 0, 0}, {2024, 10, 27, 0, 0, 0}, "start of the overlap"},
      {"Europe/Berlin", {2024, 10, 27, 2, 30, 0}, {2024, 10, 27, 0, 30, 0}, "in the overlap"},
      {"Europe/Berlin", {2024, 10, 27, 2, 59, 59}, {2024, 10, 27, 0, 59, 59}, "end of the overlap"},
      {"Europe/Berlin", {2024, 10, 27, 3, 0, 0}, {2024, 10, 27, 2, 0, 0}, "after the overlap"},
      {"America/New_York", {2024, 3, 10, 1, 59, 0}, {2024, 3, 10, 6, 59, 0}, "before the gap"},
      {"America/New_York", {2024, 3, 10, 2, 30, 0}, {2024, 3, 10, 7, 30, 0}, "in the gap"},
      {"America/New_York", {2024, 3, 10, 3, 0, 0}, {2024, 3, 10, 7, 0, 0}, "after the gap"},
      {"America/New_York", {2024, 11, 3, 0, 59, 0}, {2024, 11, 3, 4, 59, 0}, "before the overlap"},
      {"America/New_York", {2024, 11, 3, 1, 30, 0}, {2024, 11, 3, 5, 30, 0}, "in the overlap"},
      {"America/New_York", {2024, 11, 3, 2, 0, 0}, {2024, 11, 3, 7, 0, 0}, "after the overlap"},
      {"Australia/Sydney", {2024, 10, 6, 2, 30, 0}, {2024, 10, 5, 16, 30, 0}, "in the gap"},
      {"Australia/Sydney", {2024, 4, 7, 2, 30, 0}, {2024, 4, 6, 15, 30, 0}, "in the overlap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tz) + " " + c.what);
    Zone(c.tz);
    const int* l = c.local;
    const int* g = c.gmt;
    int16_t error = -99;
    // The 250 ms and 7 us ride along because the conversion splits off the fraction, shifts whole
    // seconds and adds the fraction back unchanged.
    int64_t got = CONVERTTIMESTAMP(J(l[0], l[1], l[2], l[3], l[4], l[5], 250, 7), CT_LCT_TO_GMT, -1, &error);
    EXPECT_EQ(0, error);
    EXPECT_EQ(Text(J(g[0], g[1], g[2], g[3], g[4], g[5], 250, 7)), Text(got));
  }
}

// Checks civil and standard time of the same instant side by side. They differ by the summer shift
// in summer and agree in winter.
TEST_F(ZoneTest, LocalStandardTime) {
  struct Case {
    const char* tz;
    int gmt[5];
    int civil[5];
    int standard[5];
  };
  // Berlin's 10:00 GMT in July is 12:00 civil but 11:00 standard. Dublin must give GMT as standard
  // time in both seasons although its daylight-saving flag is set in winter, because the lower
  // offset is chosen and not the unflagged one.
  const Case cases[] = {
      {"Europe/Berlin", {2024, 7, 1, 10, 0}, {2024, 7, 1, 12, 0}, {2024, 7, 1, 11, 0}},
      {"Europe/Berlin", {2024, 1, 15, 10, 0}, {2024, 1, 15, 11, 0}, {2024, 1, 15, 11, 0}},
      {"America/New_York", {2024, 7, 1, 3, 0}, {2024, 6, 30, 23, 0}, {2024, 6, 30, 22, 0}},
      {"America/New_York", {2024, 12, 31, 23, 0}, {2024, 12, 31, 18, 0}, {2024, 12, 31, 18, 0}},
      {"Australia/Lord_Howe", {2024, 1, 15, 0, 0}, {2024, 1, 15, 11, 0}, {2024, 1, 15, 10, 30}},
      {"Australia/Lord_Howe", {2024, 7, 15, 0, 0}, {2024, 7, 15, 10, 30}, {2024, 7, 15, 10, 30}},
      {"Europe/Dublin", {2024, 1, 15, 12, 0}, {2024, 1, 15, 12, 0}, {2024, 1, 15, 12, 0}},
      {"Europe/Dublin", {2024, 7, 1, 12, 0}, {2024, 7, 1, 13, 0}, {2024, 7, 1, 12, 0}},
      {"Asia/Tokyo", {2024, 7, 1, 12, 0}, {2024, 7, 1, 21, 0}, {2024, 7, 1, 21, 0}},
      // Standard-time midnight of a summer day in a zone of standard time GMT-7 is 07:00 GMT.
      {"America/Denver", {2024, 7, 1, 7, 0}, {2024, 7, 1, 1, 0}, {2024, 7, 1, 0, 0}},
      {"America/Denver", {2024, 7, 1, 12, 34}, {2024, 7, 1, 6, 34}, {2024, 7, 1, 5, 34}},
  };
  for (const Case& c : cases) {
    Zone(c.tz);
    int64_t g = J(c.gmt[0], c.gmt[1], c.gmt[2], c.gmt[3], c.gmt[4]);
    int64_t civil = J(c.civil[0], c.civil[1], c.civil[2], c.civil[3], c.civil[4]);
    int64_t standard = J(c.standard[0], c.standard[1], c.standard[2], c.standard[3], c.standard[4]);
    SCOPED_TRACE(std::string(c.tz) + " " + Text(g));
    EXPECT_EQ(Text(civil), Text(CONVERTTIMESTAMP(g, CT_GMT_TO_LCT)));
    EXPECT_EQ(Text(standard), Text(CONVERTTIMESTAMP(g, CT_GMT_TO_LST)));
    EXPECT_EQ(Text(g), Text(CONVERTTIMESTAMP(standard, CT_LST_TO_GMT)));
    // The way back from civil time is exact here because none of these times falls in an overlap.
    EXPECT_EQ(Text(g), Text(CONVERTTIMESTAMP(civil, CT_LCT_TO_GMT)));
  }
}

// The same instants asked for again after the zone changed get the new
// zone's time, also between zones with the same names and offsets (Berlin
// kept no summer time in 1970; the rule form applies its rule to every
// year), whether TZ is set anew, set where it was unset, or unset.
TEST_F(ZoneTest, TheSameInstantsAfterAChangeOfZone) {
  const int64_t summer_1970 = J(1970, 7, 1, 12, 0);
  const int64_t summer_2024 = J(2024, 7, 1, 12, 0);
  struct Step {
    const char* tz;  // nullptr: TZ unset
    // Expected offset in July 1970, in hours. The value -99 means no fixed expectation, since with
    // TZ unset the zone depends on the machine.
    int64_t hours_1970;
  };
  // In the rule form the sign is reversed: CET-1 is one hour ahead of GMT, with summer time from
  // the last Sunday of March to the last Sunday of October. Names and offsets alone need not tell
  // it from Berlin, so the zone cache also compares TZ's entry in the environment.
  const Step steps[] = {{"Europe/Berlin", 1}, {"CET-1CEST,M3.5.0,M10.5.0/3", 2}, {"Europe/Berlin", 1},
                        {"UTC", 0},           {nullptr, -99},                  {"Asia/Tokyo", 9}};
  for (const Step& step : steps) {
    if (step.tz != nullptr) {
      Zone(step.tz);
    } else {
      unsetenv("TZ");
      tzset();
    }
    SCOPED_TRACE(step.tz != nullptr ? step.tz : "(unset)");
    // Both instants are multiples of 8 seconds, such as 15681600 for 1970, so they share one slot
    // of the eight-entry zone cache and displace each other. With a fixed expectation the first
    // round ends on the 1970 instant, so the second can begin with a cached answer.
    for (int round = 0; round < 2; ++round) {
      for (int64_t g : {summer_1970, summer_2024}) {
        EXPECT_EQ(LibcOffsetUs(g), CONVERTTIMESTAMP(g, CT_GMT_TO_LCT) - g) << Text(g);
      }
      if (step.hours_1970 != -99) {
        EXPECT_EQ(step.hours_1970 * HOUR_US, CONVERTTIMESTAMP(summer_1970, CT_GMT_TO_LCT) - summer_1970);
      }
    }
  }
}

// A failed conversion returns its input unchanged, so the error must be examined to tell it from a
// zero offset. In year 1 the library uses Berlin's local mean time, 53 min 28 s ahead of GMT,
// which is why midnight becomes 00:53:28.
TEST_F(ZoneTest, ConversionErrorsLeaveTheTimestamp) {
  Zone("Europe/Berlin");
  const int64_t ts = J(2024, 7, 1, 12, 0);
  int16_t error = 0;
  EXPECT_EQ(ts, CONVERTTIMESTAMP(ts, 4, -1, &error));
  EXPECT_EQ(CT_ERR_DIRECTION, error);
  EXPECT_EQ(ts, CONVERTTIMESTAMP(ts, -1, -1, &error));
  EXPECT_EQ(CT_ERR_DIRECTION, error);
  // Timestamp 0 lies long before year 1, the earliest the conversions accept.
  EXPECT_EQ(0, CONVERTTIMESTAMP(0, CT_GMT_TO_LCT, -1, &error));
  EXPECT_EQ(CT_ERR_RANGE, error);
  EXPECT_EQ(-5, CONVERTTIMESTAMP(-5, CT_LCT_TO_GMT, -1, &error));
  EXPECT_EQ(CT_ERR_RANGE, error);
  // The first and last representable days convert.
  EXPECT_EQ(Text(J(1, 1, 1, 0, 53, 28)), Text(CONVERTTIMESTAMP(J(1, 1, 1), CT_GMT_TO_LCT, -1, &error)));
  EXPECT_EQ(0, error);
  // The range check applies to the input alone, so the last microsecond of 9999 is accepted even
  // though the offset lookup also reaches a day further, into the year 10000.
  CONVERTTIMESTAMP(J(9999, 12, 31, 23, 59, 59, 999, 999), CT_LCT_TO_GMT, -1, &error);
  EXPECT_EQ(0, error);

  TestNode node;  // node number 7
  EXPECT_EQ(ts + 2 * HOUR_US, CONVERTTIMESTAMP(ts, CT_GMT_TO_LCT, 7, &error));
  EXPECT_EQ(0, error);
  // The node is compared before any conversion, so the timestamp stays as it was.
  EXPECT_EQ(ts, CONVERTTIMESTAMP(ts, CT_GMT_TO_LCT, 3, &error));
  EXPECT_EQ(CT_ERR_NODE, error);
}

TEST(TimeFields, ComputeAndInterpretRoundTrip) {
  // The dates sit at the edges of the leap rule: 1600 and 2000 have a 29 February, 1900 and 2100
  // do not. The Gregorian rule is applied back to year 1, also before its introduction in 1582.
  const int cases[][8] = {
      {1, 1, 1, 0, 0, 0, 0, 0},           {1582, 10, 15, 0, 0, 0, 0, 0},    {1600, 2, 29, 12, 0, 0, 0, 0},
      {1900, 2, 28, 23, 59, 59, 999, 999}, {1900, 3, 1, 0, 0, 0, 0, 0},      {1974, 12, 31, 0, 0, 0, 0, 0},
      {2000, 2, 29, 12, 34, 56, 789, 12},  {2024, 2, 29, 23, 59, 59, 0, 1}, {2100, 3, 1, 1, 2, 3, 4, 5},
      {9999, 12, 31, 23, 59, 59, 999, 999},
  };
  for (const auto& c : cases) {
    int64_t ts = J(c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    int16_t f[8];
    int32_t jdn = INTERPRETTIMESTAMP(ts, f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[i], f[i]) << c[0] << "-" << c[1] << "-" << c[2] << " field " << i;
    int16_t error = -99;
    EXPECT_EQ(jdn, COMPUTEJULIANDAYNO(f[0], f[1], f[2], &error));
    EXPECT_EQ(0, error);
  }
  EXPECT_EQ(2451545, COMPUTEJULIANDAYNO(2000, 1, 1));
  EXPECT_EQ(1721426, COMPUTEJULIANDAYNO(1, 1, 1));
  EXPECT_EQ(6, DAYOFWEEK(2451545));  // a Saturday
  EXPECT_EQ(1, DAYOFWEEK(COMPUTEJULIANDAYNO(2024, 1, 1)));
  EXPECT_EQ(0, DAYOFWEEK(COMPUTEJULIANDAYNO(2024, 3, 31)));
  // Sunday counts as 0, so the weekday is (day number + 1) % 7, here 1.
  EXPECT_EQ(1, DAYOFWEEK(0));  // the first Julian day was a Monday
}

// Every day from 1890 to 2110 against the C library's calendar, with
// consecutive day numbers and weekdays.
TEST(TimeFields, EveryDayAgreesWithTheCLibrary) {
  int32_t last_jdn = COMPUTEJULIANDAYNO(1889, 12, 31);
  // Seconds since 1970, negative for the days before it. The day after last_jdn is where the loop
  // starts.
  const int64_t first = (static_cast<int64_t>(last_jdn) + 1 - 2440588) * 86400;
  const int64_t end = (static_cast<int64_t>(COMPUTEJULIANDAYNO(2111, 1, 1)) - 2440588) * 86400;
  for (int64_t s = first; s < end; s += 86400) {
    time_t t = static_cast<time_t>(s);
    tm r{};
    gmtime_r(&t, &r);
    // The time of day is not midnight, so a mistake in the half-day shift would show in the hour
    // or the date.
    int64_t ts = JULIAN_1970_US + (s + 3723) * 1000000;  // 01:02:03
    int16_t f[8];
    int32_t jdn = INTERPRETTIMESTAMP(ts, f);
    ASSERT_EQ(last_jdn + 1, jdn);
    last_jdn = jdn;
    ASSERT_EQ(r.tm_year + 1900, f[0]);
    ASSERT_EQ(r.tm_mon + 1, f[1]);
    ASSERT_EQ(r.tm_mday, f[2]);
    ASSERT_EQ(1, f[3]);
    ASSERT_EQ(2, f[4]);
    ASSERT_EQ(3, f[5]);
    ASSERT_EQ(r.tm_wday, DAYOFWEEK(jdn));
    ASSERT_EQ(ts, J(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]));
  }
}

TEST(TimeFields, BadFields) {
  struct Case {
    int16_t f[8];
    // One-based number of the first bad field, from 1 for the year to 8 for the microseconds. The
    // date is checked first, with the day tested against the length of its month.
    int16_t error;
  };
  const Case cases[] = {
      {{0, 1, 1, 0, 0, 0, 0, 0}, 1},      {{10000, 1, 1, 0, 0, 0, 0, 0}, 1}, {{-1, 1, 1, 0, 0, 0, 0, 0}, 1},
      {{2024, 0, 1, 0, 0, 0, 0, 0}, 2},   {{2024, 13, 1, 0, 0, 0, 0, 0}, 2}, {{2024, 1, 0, 0, 0, 0, 0, 0}, 3},
      {{2024, 1, 32, 0, 0, 0, 0, 0}, 3},  {{2024, 4, 31, 0, 0, 0, 0, 0}, 3}, {{2023, 2, 29, 0, 0, 0, 0, 0}, 3},
      {{1900, 2, 29, 0, 0, 0, 0, 0}, 3},  {{2024, 2, 30, 0, 0, 0, 0, 0}, 3}, {{2024, 1, 1, 24, 0, 0, 0, 0}, 4},
      {{2024, 1, 1, -1, 0, 0, 0, 0}, 4},  {{2024, 1, 1, 0, 60, 0, 0, 0}, 5}, {{2024, 1, 1, 0, 0, 60, 0, 0}, 6},
      {{2024, 1, 1, 0, 0, 0, 1000, 0}, 7}, {{2024, 1, 1, 0, 0, 0, 0, -1}, 8}, {{2024, 1, 1, 0, 0, 0, 0, 1000}, 8},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 1},  // an all-zero date is no date
  };
  for (const Case& c : cases) {
    int16_t error = -99;
    // A bad date gives 0 here but -1 from COMPUTEJULIANDAYNO. Neither can be mistaken for a good
    // result, as both lie outside the accepted range.
    EXPECT_EQ(0, COMPUTETIMESTAMP(c.f, &error)) << c.f[0] << "-" << c.f[1] << "-" << c.f[2];
    EXPECT_EQ(c.error, error) << c.f[0] << "-" << c.f[1] << "-" << c.f[2];
  }
  int16_t error = -99;
  EXPECT_EQ(-1, COMPUTEJULIANDAYNO(2023, 2, 29, &error));
  EXPECT_EQ(3, error);

  // Timestamps outside years 1 to 9999 are not interpreted.
  for (int64_t ts : {int64_t{0}, int64_t{-1}, J(1, 1, 1) - 1, J(9999, 12, 31, 23, 59, 59, 999, 999) + 1}) {
    // Filled with nines so that a field left unwritten fails the checks below.
    int16_t f[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(-1, INTERPRETTIMESTAMP(ts, f)) << ts;
    EXPECT_EQ(-1, f[0]);
    for (int i = 1; i < 8; ++i) EXPECT_EQ(0, f[i]);
  }
}

TEST(TimeFields, Intervals) {
  struct Case {
    int64_t us;
    int32_t days;
    int16_t h, m, s, ms, u;
  };
  // 90061001001 us is 86400 + 3600 + 60 + 1 seconds plus 1 ms and 1 us, so each part is 1. A
  // negative interval has its sign in every nonzero part, because the divisions truncate toward
  // zero. The largest 64-bit value still gives a day count that fits 32 bits.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0, 0},
      {1, 0, 0, 0, 0, 0, 1},
      {90061001001LL, 1, 1, 1, 1, 1, 1},
      {86399999999LL, 0, 23, 59, 59, 999, 999},
      {86400000000LL, 1, 0, 0, 0, 0, 0},
      {7200000000LL, 0, 2, 0, 0, 0, 0},
      {-3723004005LL, 0, -1, -2, -3, -4, -5},
      {1000000000000000LL, 11574, 1, 46, 40, 0, 0},
      {INT64_MAX, 106751991, 4, 0, 54, 775, 807},
  };
  for (const Case& c : cases) {
    int16_t h = -9, m = -9, s = -9, ms = -9, u = -9;
    EXPECT_EQ(c.days, INTERPRETINTERVAL(c.us, &h, &m, &s, &ms, &u)) << c.us;
    EXPECT_EQ(c.h, h) << c.us;
    EXPECT_EQ(c.m, m) << c.us;
    EXPECT_EQ(c.s, s) << c.us;
    EXPECT_EQ(c.ms, ms) << c.us;
    EXPECT_EQ(c.u, u) << c.us;
  }
  int16_t minutes = -9;
  // Parts with a null pointer are not stored, but the division goes on, so the minutes and days
  // still come out right.
  EXPECT_EQ(2, INTERPRETINTERVAL(2 * DAY_US + 3 * HOUR_US + 4 * MIN_US, nullptr, &minutes));
  EXPECT_EQ(4, minutes);
}

TEST(TimeFields, ContimeSplitsThe48BitTimestamp) {
  // Splits the low 48 bits into three words, the most significant first, as CONTIME expects them.
  auto words = [](int64_t cs, int16_t w[3]) {
    w[0] = static_cast<int16_t>((cs >> 32) & 0xFFFF);
    w[1] = static_cast<int16_t>((cs >> 16) & 0xFFFF);
    w[2] = static_cast<int16_t>(cs & 0xFFFF);
  };
  struct Case {
    // Hundredths of a second since the start of 31 December 1974.
    int64_t cs;
    int16_t f[7];
  };
  // 8640000 hundredths are exactly one day, and 120 ms become 12 in the last field. In -1 the top
  // bit of the 48 is set, so the value is read as negative and rejected. The largest positive
  // value lies over 44000 years ahead, beyond what INTERPRETTIMESTAMP accepts. Both give year -1
  // and zeros.
  const Case cases[] = {
      {0, {1974, 12, 31, 0, 0, 0, 0}},
      {99, {1974, 12, 31, 0, 0, 0, 99}},
      {8640000, {1975, 1, 1, 0, 0, 0, 0}},
      {(J(2004, 9, 25, 13, 5, 7, 120) - JULIAN_TIMESTAMP48_BASE_US) / 10000, {2004, 9, 25, 13, 5, 7, 12}},
      {(J(2038, 1, 19, 3, 14, 8) - JULIAN_TIMESTAMP48_BASE_US) / 10000, {2038, 1, 19, 3, 14, 8, 0}},
      {-1, {-1, 0, 0, 0, 0, 0, 0}},                   // the three words -1
      {0x7FFFFFFFFFFFLL, {-1, 0, 0, 0, 0, 0, 0}},     // past year 9999
  };
  for (const Case& c : cases) {
    int16_t w[3];
    words(c.cs, w);
    int16_t f[7] = {9, 9, 9, 9, 9, 9, 9};
    CONTIME(f, w[0], w[1], w[2]);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(c.f[i], f[i]) << c.cs << " field " << i;
  }
}

// The time cannot be known exactly, so both results are held between a reading taken before the
// calls and one taken after them.
TEST_F(ZoneTest, TimeAndTimestampGiveLocalCivilTime) {
  Zone("America/New_York");
  int16_t before[8], after[8], now[7], stamp[7], w[3];
  INTERPRETTIMESTAMP(CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT), before);
  TIME(now);
  TIMESTAMP(w);
  INTERPRETTIMESTAMP(CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT), after);
  CONTIME(stamp, w[0], w[1], w[2]);
  // Packs the fields into one number that sorts like the time itself. Each factor exceeds the
  // largest value of what is added after it: 59 s and 99 hundredths make 5999, below the 6000 of a
  // minute.
  auto key = [](const int16_t* f, int16_t hundredths) {
    return ((((static_cast<int64_t>(f[0]) * 13 + f[1]) * 32 + f[2]) * 24 + f[3]) * 60 + f[4]) * 6000 + f[5] * 100 +
           hundredths;
  };
  // Element 6 holds milliseconds here but already hundredths in now and stamp, hence the division
  // by 10.
  int64_t lo = key(before, static_cast<int16_t>(before[6] / 10));
  int64_t hi = key(after, static_cast<int16_t>(after[6] / 10));
  EXPECT_LE(lo, key(now, now[6]));
  EXPECT_LE(key(now, now[6]), hi);
  EXPECT_LE(lo, key(stamp, stamp[6]));
  EXPECT_LE(key(stamp, stamp[6]), hi);
}

TEST(ProcessTime, CountsThisProcessesCpuTime) {
  int64_t t0 = MYPROCESSTIME();
  // Volatile keeps the compiler from removing the counting loop, which would leave little CPU time
  // to measure.
  volatile uint64_t x = 0;
  // Spin until the CPU time moves on by 10 ms; on a loaded machine that can take
  // far longer than 10 ms of wall time, so the wall limit is only a safety stop.
  int64_t start = PLAT_REAL_MONO_US();
  int64_t t1 = t0;
  while (t1 - t0 < 10000 && PLAT_REAL_MONO_US() - start < 20000000) {
    for (int i = 0; i < 100000; ++i) x = x + 1;
    t1 = MYPROCESSTIME();
  }
  EXPECT_GT(t0, 0);
  // If the 20-second wall limit ended the loop first, this check fails instead of the test
  // hanging.
  EXPECT_GE(t1 - t0, 10000);
  // CPU time of one thread cannot run ahead of the wall clock.
  EXPECT_LE(t1 - t0, PLAT_REAL_MONO_US() - start + 20000);
}
