// The interval counters and rates, and the choice of the least used CPU.
#include "util/ut_time.h"

#include "platform/time/time.h"
#include "runtime/lb_ams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Checks the time helpers, mostly with fixed timestamps whose results can be worked out by hand.
// The counter tests feed INTV64 through UT_INTV64_UPDATE or fill its fields directly, then read
// rates from delta and interval. The CPU test registers a table of load records, compares the
// choices made from it and unregisters it again. The others cover stamp texts, conversion between
// GMT and local time, waits and 48-bit timestamps. The zone tests change TZ for the whole process,
// and their fixture restores it.
int64_t jts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0) {
  int16_t f[8] = {int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s), int16_t(ms), int16_t(us)};
  return COMPUTETIMESTAMP(f);
}

TEST(Intv64, UpdateSequence) {
  INTV64 c{};
  // A first sample has nothing to be compared with, so it only sets the starting point.
  UT_INTV64_UPDATE(c, 100, 1000);
  EXPECT_EQ(c.delta, 0);
  EXPECT_EQ(c.interval, 0);
  EXPECT_EQ(c.last_counter, 100);
  UT_INTV64_UPDATE(c, 150, 3000);
  EXPECT_EQ(UT_INTV64_VALUE(c), 50);
  EXPECT_EQ(UT_INTV64_INTERVAL(c), 2000);
  // 120 is below 150, so the growth is unknown and counts as 0, while the interval still runs from
  // 3000 to 4000.
  UT_INTV64_UPDATE(c, 120, 4000);  // reset counter
  EXPECT_EQ(c.delta, 0);
  EXPECT_EQ(c.interval, 1000);

  INTV64 f{};
  // With a known life the counter is taken to have grown from 0 in that time, so even the first
  // sample gives a delta.
  UT_INTV64_UPDATE(f, 500, 9000, 2000000);  // first sample over a known life
  EXPECT_EQ(f.delta, 500);
  EXPECT_EQ(f.interval, 2000000);

  INTV64 big{};
  UT_INTV64_UPDATE(big, 1000000000000000000LL, 1000);
  EXPECT_EQ(big.last_counter, 0);
  // The value before was too large to be kept, so this sample counts as a first one: the delta is
  // 0 and not 5.
  UT_INTV64_UPDATE(big, 5, 2000);
  EXPECT_EQ(big.delta, 0);

  INTV64 back{};
  UT_INTV64_UPDATE(back, 10, 5000);
  UT_INTV64_UPDATE(back, 20, 4000);  // the clock went back
  EXPECT_EQ(back.interval, 0);
  EXPECT_EQ(UT_INTV64_PERCENT(back, 1), 0);
}

TEST(Intv64, RatesAreNeverNegative) {
  // A counter that wrapped to a negative value or was reset to a small one.
  for (int64_t next : {int64_t{-5}, int64_t{0}, int64_t{3}, int64_t{-999999999999999999}}) {
    INTV64 c{};
    UT_INTV64_UPDATE(c, 900000000000LL, 1000000);
    // Ten seconds after the first sample, so the interval is valid and only the counter is odd.
    UT_INTV64_UPDATE(c, next, 11000000);
    for (int16_t d = 0; d <= 4; ++d) {
      EXPECT_GE(UT_INTV64_PERCENT(c, d), 0);
      EXPECT_GE(UT_INTV64_PERCENT_INT(c, d), 0);
      EXPECT_GE(UT_INTV64_QUEUE(c, d), 0);
      EXPECT_GE(UT_INTV64_OPS(c, d), 0);
    }
  }
  // A huge delta does not overflow into a negative rate.
  INTV64 h{999999999999999999LL, 0, 1, 0};
  // The scale for 4 decimals is 10 to the 6th; the product is beyond an int64 and is held at the
  // largest value.
  EXPECT_EQ(UT_INTV64_PERCENT(h, 4), INT64_MAX);
}

TEST(Intv64, Rates) {
  // delta comes first and interval third: 5000000 of 10000000 is 50.0 per cent, or 500 with one
  // decimal.
  INTV64 c{5000000, 0, 10000000, 0};
  EXPECT_EQ(UT_INTV64_PERCENT(c, 1), 500);
  EXPECT_EQ(UT_INTV64_PERCENT_INT(c, 1), 500);
  // 328 times the interval is 32800 per cent, above the 32767 an int16 can hold; the result is 0
  // and not a wrapped number.
  INTV64 over{10000000 * 328LL, 0, 10000000, 0};
  EXPECT_EQ(UT_INTV64_PERCENT_INT(over, 0), 0);
  EXPECT_EQ(UT_INTV64_PERCENT(c, 5), 0);  // scale exponent 7 is outside the table
  char f[6];
  UT_INTV64_OUTPUT_PERCENT(c, 1, f, 5);
  EXPECT_EQ(std::string(f, 5), "050.0");
  INTV64 q{30000000, 0, 10000000, 0};
  EXPECT_EQ(UT_INTV64_QUEUE(q, 0), 3);
  EXPECT_EQ(UT_INTV64_QUEUE(q, 2), 300);
  // An interval just short of one second gives no rate. Over ten seconds the same 50 operations
  // are 5.0 a second, or 50 with one decimal.
  INTV64 ops{50, 0, 999999, 0};
  EXPECT_EQ(UT_INTV64_OPS(ops, 0), 0);
  ops.interval = 10000000;
  EXPECT_EQ(UT_INTV64_OPS(ops, 1), 50);
  INTV64 zero{};
  EXPECT_EQ(UT_INTV64_QUEUE(zero, 0), 0);
  INTV64 a{0, 0, 2000000, 0};
  int64_t b = 4000000000000LL;
  EXPECT_EQ(UT_INTV64_ATPO(a, &b, 2), 200);  // (4e12 x 100 / 2e6) / 1e6
  EXPECT_EQ(UT_INTV64_ATPO(zero, &b, 2), 0);
}

TEST(CpuChoice, LowestUsageAndThresholds) {
  // pad keeps load away from offset 0, so the test fails if the registered offset is ignored.
  struct Rec {
    int64_t pad;
    INFO_CPU_LOAD load;
  };
  AMS cpus;
  LB_AMS_INIT(cpus);
  EXPECT_EQ(UT_COMPUTE_LOWEST_CPU_USAGE(), -1);
  UT_INFO_CPU_SET(&cpus, offsetof(Rec, load));
  // A registered table without entries gives the same -1 as no table.
  EXPECT_EQ(UT_COMPUTE_LOWEST_CPU_USAGE(), -1);
  struct {
    char state;
    int16_t type;
    int64_t idle, cpuq;
  } rows[] = {{'1', 2, 100, 0}, {'2', 9, 900, 0}, {'1', 1, 200, 4000 * 1000000LL}, {'4', 9, 999, 0}, {'1', 4, 50, 0}};
  // The usage is judged by idle time multiplied by CPU type. Rows 1 and 3 would win with 8100 and
  // 8991, but their state is not '1', so they are passed over.
  for (int i = 0; i < 5; ++i) {
    int32_t index = i;
    void* a = nullptr;
    LB_AMS_ALLOCATE(cpus, index, sizeof(Rec), a);
    auto* r = static_cast<Rec*>(a);
    std::memset(r, 0, sizeof *r);
    r->load.state = rows[i].state;
    r->load.cpu_type = rows[i].type;
    r->load.idle.delta = rows[i].idle;
    r->load.cpu_queue = {rows[i].cpuq, 0, 10000000, 0};
    r->load.disk_ios.delta = i * 60;
  }
  // 200, 200 and 200: equal products give the lowest CPU number.
  EXPECT_EQ(UT_COMPUTE_LOWEST_CPU_USAGE(), 0);
  EXPECT_EQ(UT_NUMBER_OF_CPUS(), 4);
  // CPU 2 has a queue of 4000000000 / 10000000 = 400. CPU 9 is not in the table and is treated as
  // being under the threshold.
  EXPECT_EQ(UT_THRESHOLD_CPUQ(2), -1);
  EXPECT_EQ(UT_THRESHOLD_CPUQ(0), 0);
  EXPECT_EQ(UT_THRESHOLD_CPUQ(9), 0);
  EXPECT_EQ(UT_THRESHOLD_DISK_IOS(1), 0);
  EXPECT_EQ(UT_THRESHOLD_DISK_IOS(2), -1);
  // The table is a local variable, so the helpers must let go of it before it is released.
  UT_INFO_CPU_SET(nullptr);
  LB_AMS_RELEASE(cpus);
  EXPECT_EQ(UT_COMPUTE_DIFF32U(10, 3), 7);
  // Plain unsigned subtraction would wrap to 4294967289. The last case shows that a very large
  // difference also counts as none.
  EXPECT_EQ(UT_COMPUTE_DIFF32U(3, 10), 0);
  EXPECT_EQ(UT_COMPUTE_DIFF32U(0xFFFFFFFFu, 0), 0);
}

TEST(Stamp, WriteAndRead) {
  int64_t t = jts(2004, 9, 25, 13, 5, 7, 123, 450);
  char s[21] = {};
  UT_YYYYMMDDHHMMSSMMMUUU(t, s, 20);
  EXPECT_STREQ(s, "20040925130507123450");
  char shorter[9] = {};
  // The length cuts the stamp from the right: 8 characters leave just the date.
  UT_YYYYMMDDHHMMSSMMMUUU(t, shorter, 8);
  EXPECT_STREQ(shorter, "20040925");
  struct {
    const char* text;
    int16_t result;
    int64_t ts;
  } cases[] = {
      {"2004092513050712345", -1, jts(2004, 9, 25, 13, 5, 7, 123, 450)},
      {"20040925", -1, jts(2004, 9, 25)},
      {"2004X925130507123450", 0, 0},
      {"00000000000000000000", 0, 0},
      {"20041325000000000000", 0, 0},
  };
  // The first text has 19 digits; the missing last one counts as 0, so 45 is read as 450
  // microseconds.
  for (const auto& c : cases) {
    // The 77 shows that a text that is refused sets ts to 0 and does not leave it alone.
    int64_t ts = 77;
    EXPECT_EQ(UT_YYYYMMDDHHMMSSMMMUUU_JTIME(c.text, static_cast<int16_t>(std::strlen(c.text)), ts), c.result) << c.text;
    EXPECT_EQ(ts, c.ts) << c.text;
  }
}

struct ZoneTest : ::testing::Test {
  std::string old;
  bool had = false;
  // Call this once in a test: a second call would save the test's own zone as the old one. The
  // loop over the zones therefore uses setenv directly.
  void use(const char* tz) {
    const char* o = std::getenv("TZ");
    had = o != nullptr;
    if (had) old = o;
    setenv("TZ", tz, 1);
    tzset();
  }
  void TearDown() override {
    // A TZ that was not set is removed again, since an empty one is not the same as none.
    if (had) {
      setenv("TZ", old.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
};

TEST_F(ZoneTest, ConversionsAndRounding) {
  use("America/Denver");  // standard time GMT-7, summer time GMT-6
  char s[21] = "20040715120000000000";
  UT_KAVO_DATETIME_GMT_TO_LCT(s);
  EXPECT_EQ(std::string(s, 20), "20040715060000000000");
  char z[21] = "00000000000000000000";
  // A stamp of zeros stands for no time and is not shifted.
  UT_KAVO_DATETIME_GMT_TO_LCT(z);
  EXPECT_EQ(std::string(z, 20), "00000000000000000000");
  char out[21] = {};
  EXPECT_EQ(UT_TIMECONVERT_GMT_TO_LCT("20040115120000000000", 20, out, 20), -1);
  EXPECT_STREQ(out, "20040115050000000000");
  EXPECT_EQ(UT_TIMECONVERT_GMT_TO_LCT("bad", 3, out, 20), 0);
  UT_TIMECONVERT_LCT_TO_GMT("20040115050000000000", 20, out, 20);
  EXPECT_STREQ(out, "20040115120000000000");

  EXPECT_EQ(UT_ROUND_INTERVAL(jts(2004, 7, 15, 12, 34), 3600000000LL), jts(2004, 7, 15, 12));
  // Days begin at local standard-time midnight, summer or not.
  EXPECT_EQ(UT_ROUND_INTERVAL(jts(2004, 7, 15, 12, 34), 86400000000LL), jts(2004, 7, 15, 7));
  // 03:00 GMT is 20:00 on the 14th in Denver, so the day began on the 14th at 07:00 GMT.
  EXPECT_EQ(UT_ROUND_INTERVAL(jts(2004, 1, 15, 3, 0), 86400000000LL), jts(2004, 1, 14, 7));
}

// The cached conversion gives what the plain one gives for every time a
// reader meets: dense and sparse, forward and backward, across each change
// of the year in zones with whole-hour, half-hour and 30-minute shifts.
TEST_F(ZoneTest, CachedConversionMatchesThePlainOneAcrossEveryZoneChange) {
  const char* zones[] = {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "UTC"};
  use(zones[0]);
  const int64_t year = jts(2026, 1, 1);
  auto text = [](int64_t ts) {
    char t[20];
    UT_YYYYMMDDHHMMSSMMMUUU(ts, t, 20);
    return std::string(t, 20);
  };
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    auto offset = [](int64_t ts) { return CONVERTTIMESTAMP(ts, CT_GMT_TO_LCT) - ts; };
    // The hours of 2026 in which the offset changes.
    std::vector<int64_t> changes;
    // An entry is the last full hour before a change. 366 days cover the year with one to spare.
    for (int64_t h = 0; h < 366 * 24; ++h)
      if (offset(year + h * 3600000000LL) != offset(year + (h + 1) * 3600000000LL))
        changes.push_back(year + h * 3600000000LL);
    // This also shows that the zone data is installed: an unknown zone would have no changes, and
    // the walks below would prove nothing.
    EXPECT_EQ(std::string(zone) == "UTC" ? 0u : 2u, changes.size());
    struct Walk {
      int64_t from, step_s, count;
    };
    // One walk goes forward through the year in ten-minute steps, the other back through it by the
    // hour.
    std::vector<Walk> walks = {{year, 600, 366 * 144}, {year + 366 * 86400000000LL, -3600, 366 * 24}};
    // Around each change a forward walk starts two hours before and a backward one three hours
    // after. The count is 18000 seconds divided by the step, so both cover about the same five
    // hours.
    for (int64_t c : changes)
      for (int64_t step : {1, 10, -10, 7, -599, 900, 901, 1800})
        walks.push_back({step > 0 ? c - 7200000000LL : c + 10800000000LL, step, 18000 / (step > 0 ? step : -step)});
    for (const Walk& w : walks) {
      SCOPED_TRACE(w.step_s);
      // One cache serves a whole walk, so a kept offset used beyond a change shows up. It must not
      // outlast the zone it was filled in.
      UT_LCT_CACHE cache{};
      int failures = 0;
      // Three differences are enough to see a pattern; more would only flood the log.
      for (int64_t i = 0; i < w.count && failures < 3; ++i) {
        const std::string gmt = text(w.from + i * w.step_s * 1000000LL);
        char plain[21] = {}, cached[21] = {};
        // The key form (14 digits) and the whole stamp both.
        const int16_t length = i % 5 == 4 ? 20 : 14;
        ASSERT_EQ(-1, UT_TIMECONVERT_GMT_TO_LCT(gmt.data(), length, plain, 20));
        ASSERT_EQ(-1, UT_TIMECONVERT_GMT_TO_LCT_CACHED(cache, gmt.data(), length, cached, 20));
        if (std::string(plain) != std::string(cached)) {
          ++failures;
          ADD_FAILURE() << gmt << ": " << plain << " but cached " << cached;
        }
      }
    }
  }
  // Texts that do not convert leave the output as the plain one does, also
  // after a good time of the same date was kept.
  UT_LCT_CACHE cache{};
  char out[21] = "xxxxxxxxxxxxxxxxxxxx";
  ASSERT_EQ(-1, UT_TIMECONVERT_GMT_TO_LCT_CACHED(cache, "20260301235950", 14, out, 20));
  for (const char* bad : {"20260301240000", "20260301236000", "20260230120000", "2026030112000x", "00000000000000"}) {
    SCOPED_TRACE(bad);
    // The same filler in both buffers shows whether the two functions write, or leave alone, the
    // same characters.
    char plain[21] = "pppppppppppppppppppp", cached[21] = "pppppppppppppppppppp";
    EXPECT_EQ(UT_TIMECONVERT_GMT_TO_LCT(bad, 14, plain, 20), UT_TIMECONVERT_GMT_TO_LCT_CACHED(cache, bad, 14, cached, 20));
    EXPECT_STREQ(plain, cached);
  }
}

TEST(Delays, IntervalsAndForce) {
  // The interval is 30000 centiseconds and the shortest wait 300. The next boundary is only 150
  // away, so one more interval is added: 30150.
  EXPECT_EQ(UT_DTIME_UNTIL_INTERVAL_AT(30000, 300, jts(2004, 9, 25, 12, 4, 58, 500)), 30150);
  EXPECT_EQ(UT_DTIME_UNTIL_INTERVAL_AT(30000, 300, jts(2004, 9, 25, 12, 0, 0, 0, 1)), 30000);
  // This form reads the real clock, so only the range is known: the shortest wait up to that plus
  // one interval.
  int32_t w = UT_DTIME_UNTIL_INTERVAL(1000, 300);
  EXPECT_GE(w, 300);
  EXPECT_LE(w, 1300);
  int64_t start = jts(2004, 9, 25, 12);
  EXPECT_EQ(UT_TIME_TO_FORCE_AT(start, 0, start + 70000000), 0);
  EXPECT_EQ(UT_TIME_TO_FORCE_AT(start, -1, start + 70000000), 5000000);
  int64_t mark = 0;
  UT_ELAPSED_JTIME_INIT(&mark);
  EXPECT_GE(UT_ELAPSED_JTIME(&mark), 0);
}

TEST(Stamp48, ToJulian) {
  // 48-bit timestamps count centiseconds of local civil time from their origin.
  int64_t cs = 100LL * 86400 + 123;  // one day, 1.23 s later
  // The high word comes first. The count is one day and 1.23 seconds and the wanted date is 1
  // January 1975, so the origin is the day before.
  int16_t w[3] = {int16_t(cs >> 32), int16_t(cs >> 16), int16_t(cs)};
  EXPECT_EQ(UT_CONVERT_TIMESTAMP_48_TO_64(w), jts(1975, 1, 1, 0, 0, 1, 230));
  // All bits set stands for no timestamp and comes back as -1.
  int16_t none[3] = {-1, -1, -1};
  EXPECT_EQ(UT_CONVERT_TIMESTAMP_48_TO_64(none), -1);
}

}  // namespace
