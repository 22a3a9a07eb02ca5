// The runtime's time routines: 20-digit timestamp texts, civil, standard and
// fixed zones, and minute and hour waits.
#include "runtime/lb_time.h"

#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

int64_t at(int y, int mo, int d, int h, int mi, int s, int ms = 0, int us = 0) {
  int16_t f[8] = {static_cast<int16_t>(y),  static_cast<int16_t>(mo), static_cast<int16_t>(d),
                  static_cast<int16_t>(h),  static_cast<int16_t>(mi), static_cast<int16_t>(s),
                  static_cast<int16_t>(ms), static_cast<int16_t>(us)};
  return COMPUTETIMESTAMP(f);
}

// A zone one hour east of Greenwich with summer time from the last Sunday
// of March to the last Sunday of October.
class ZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    had_ = tz != nullptr;
    if (had_) old_ = tz;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  void TearDown() override {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  bool had_ = false;
  std::string old_;
};

TEST(TimestampTextTest, WritesAndReadsTwentyDigits) {
  int64_t t = at(2024, 3, 5, 6, 7, 8, 9, 10);
  char text[21] = {};
  LB_YYYYMMDDHHMMSSMMMUUU(t, text);
  EXPECT_EQ(std::string(text, 20), "20240305060708009010");
  int64_t back = 0;
  EXPECT_EQ(LB_YYYYMMDDHHMMSSMMMUUU_JTIME(text, back), -1);
  EXPECT_EQ(back, t);

  LB_YYYYMMDDHHMMSSMMMUUU(-5, text);  // not a valid time
  EXPECT_EQ(std::string(text, 20), "00000000000000000000");
  EXPECT_EQ(LB_YYYYMMDDHHMMSSMMMUUU_JTIME("00000000000000000000", back), 0);
  EXPECT_EQ(LB_YYYYMMDDHHMMSSMMMUUU_JTIME("20241305060708009010", back), 0);  // month 13
  EXPECT_EQ(LB_YYYYMMDDHHMMSSMMMUUU_JTIME("2024030506x708009010", back), 0);
  EXPECT_EQ(LB_YYYYMMDDHHMMSSMMMUUU_JTIME("99991231235959999999", back), -1);
  // Every digit of every field, at both ends of the range.
  for (const char* digits : {"99991231235959999999", "00010101000000000000", "19700102030405060708"}) {
    ASSERT_EQ(LB_YYYYMMDDHHMMSSMMMUUU_JTIME(digits, back), -1) << digits;
    LB_YYYYMMDDHHMMSSMMMUUU(back, text);
    EXPECT_EQ(std::string(text, 20), digits);
  }
}

TEST(TimestampTextTest, StampsOfTheSameFewSecondsKeepTheirOwnDigits) {
  // The seconds of recent stamps are kept: stamps of one second with other
  // fractions, of seconds sharing a place among those kept, and a stamp out
  // of range between them each come out as their own fields say.
  const int64_t s0 = at(2024, 3, 5, 6, 7, 8);
  const int64_t end = at(9999, 12, 31, 23, 59, 59, 999, 999) + 1;
  for (int64_t t : {s0 + 9010, s0 + 999999, s0, s0 + 4000000 + 1, s0 + 9010, s0 + 8000000 + 123456, end, end + 5,
                    s0 + 4000000 + 1, s0 - 1, s0 + 1})
  {
    int16_t f[8] = {};
    std::string want(20, '0');
    if (INTERPRETTIMESTAMP(t, f) >= 0) {
      char w[64];
      std::snprintf(w, sizeof w, "%04d%02d%02d%02d%02d%02d%03d%03d", f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
      want = w;
    }
    char text[20];
    LB_YYYYMMDDHHMMSSMMMUUU(t, text);
    EXPECT_EQ(std::string(text, 20), want) << t;
  }
}

TEST_F(ZoneTest, FieldsInCivilStandardAndFixedZones) {
  int64_t summer = at(2024, 7, 1, 12, 0, 0);  // GMT
  int16_t f[8];
  int16_t dow = -1, doy = -1;
  int32_t day = 0;
  LB_TIME(summer, f, &dow, &day, 0, 0, &doy);
  EXPECT_EQ(f[TF_HOUR], 14);  // civil: GMT + 2 in summer
  EXPECT_EQ(dow, 1);          // a Monday
  EXPECT_EQ(doy, 183);
  LB_TIME(summer, f, nullptr, nullptr, 1, 0);
  EXPECT_EQ(f[TF_HOUR], 13);  // standard time
  LB_TIME(summer, f, nullptr, nullptr, 2, 0);
  EXPECT_EQ(f[TF_HOUR], 12);  // as given
  LB_TIME(summer, f, nullptr, nullptr, 1, 1);
  EXPECT_EQ(f[TF_HOUR], 6);
  LB_TIME(summer, f, nullptr, nullptr, 1, 3);
  EXPECT_EQ(f[TF_HOUR], 5);
  LB_TIME(summer, f, nullptr, nullptr, 0, 2);
  EXPECT_EQ(f[TF_HOUR], 8);  // less 5 hours, with the summer shift
  LB_TIME(0, f, &dow, &day, 2);
  for (int16_t x : f) EXPECT_EQ(x, 0);

  int64_t winter = at(2024, 1, 10, 12, 0, 0);
  LB_TIME(winter, f);
  EXPECT_EQ(f[TF_HOUR], 13);

  int16_t err = -1;
  int64_t g = LB_JTIME(2024, 7, 1, 14, 0, 0, 0, 0, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(g, summer);
  LB_JTIME(2024, 2, 30, 0, 0, 0, 0, 0, &err);
  EXPECT_EQ(err, 3);
  // Fields not given come from now.
  int16_t nowf[8];
  LB_TIME(LB_NOW, nowf);
  int64_t today_noon = LB_JTIME(LB_OMIT, LB_OMIT, LB_OMIT, 12, 0, 0, 0, 0);
  LB_TIME(today_noon, f);
  EXPECT_EQ(f[TF_YEAR], nowf[TF_YEAR]);
  EXPECT_EQ(f[TF_HOUR], 12);
}

TEST(WaitTest, MinuteAndHourWaits) {
  struct { int16_t second; int32_t now_cs, wait; } m[] = {
      {0, 1000, 5000}, {30, 1000, 2000}, {0, 5950, 6050}, {0, 0, 6000}, {10, 950, 6050},
      {60, 1000, 5000}, {-3, 1000, 5000}, {59, 5800, 100}};
  for (auto c : m) EXPECT_EQ(LB_UT_WAIT_MINUTE(c.second, c.now_cs), c.wait) << c.second << " " << c.now_cs;
  EXPECT_EQ(LB_UT_WAIT_HOUR(at(2024, 3, 5, 10, 59, 59)), 300);
  EXPECT_EQ(LB_UT_WAIT_HOUR(at(2024, 3, 5, 10, 0, 0)), 360200);
  EXPECT_EQ(LB_UT_WAIT_HOUR(at(2024, 12, 31, 23, 30, 0)), 180200);  // across the year
  int32_t w = LB_COMPUTE_WAIT_MINUTE(0);
  EXPECT_GE(w, 100);
  EXPECT_LE(w, 6099);
  int32_t h = LB_COMPUTE_WAIT_HOUR();
  EXPECT_GE(h, 100);
  EXPECT_LE(h, 360200);
}

}  // namespace
