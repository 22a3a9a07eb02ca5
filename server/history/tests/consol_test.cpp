// The history consolidation: sums of complete intervals per entity, the limits
// of a round, split big intervals and an interrupted interval redone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "history/hs_consol.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "history/tools/hs_fill.h"
#include "platform/base/bigendian.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "testing/node_fixture.h"

namespace {

const char* kNames[4] = {"$DATA.HIST.HST01DB", "$DATA.HIST.HST02DB", "$DATA.HIST.HST03DB", "$DATA.HIST.HST04DB"};
constexpr int64_t kSec = 1000000;

int64_t at(const char* text14) { return HISTORY_INTERVAL_TIME(text14); }

std::string run(const std::string& cmd) { return TEST_COMMAND_OUTPUT(cmd); }

// Deletes every record of the kind and interval start whose sequence is at
// least from (an interrupted write of that interval).
void drop_tail(const char* name, int16_t kind, const std::string& start, int16_t from) {
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_(name, static_cast<int16_t>(strlen(name)), &f));
  char key[HX_KEY_LENGTH];
  be_put_i16(key, 0, kind);
  memcpy(key + 2, start.data(), 14);
  be_put_i16(key, HX_SEQUENCE, from);
  FILE_SETKEY_(f, key, HX_KEY_LENGTH, 0, 1, 0, 16);
  uint8_t buf[HX_RECORD_MAX];
  int32_t n = 0;
  while (READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n) == 0) WRITEUPDATEX(f, reinterpret_cast<char*>(buf), 0);
  FILE_CLOSE_(f);
}

class Consolidation : public ::testing::Test {
 protected:
  // intervals in seconds; 0 leaves the level unnamed.
  void configure(std::vector<int64_t> intervals, std::vector<int64_t> ages = {}) {
    HISTORY_CONFIG_DEFAULTS();
    for (int l = 0; l < 4; ++l) {
      if (intervals[l] == 0) continue;
      HISTORY_CONFIG_SET_NAME(static_cast<int16_t>(l + 1), kNames[l], static_cast<int16_t>(strlen(kNames[l])));
      HISTORY_CONFIG_BLOCK().level[l].dump_interval = intervals[l] * kSec;
      if (!ages.empty()) HISTORY_CONFIG_BLOCK().level[l].delete_age = ages[l] * kSec;
    }
    ASSERT_EQ(-1, HISTORY_CHECK_LEVELS());
    HISTORY_DB_SET_DELAYS(0, 0);
  }
  // The age delete's clock: by default just after the data of the test, so
  // only the delete ages decide.
  void round(int64_t now = 0) {
    HISTORY_CONSOL_ROUND(files, now != 0 ? now : now_);
    for (int16_t& f : files) HSTXXDB_CLOSE(f);
  }
  void TearDown() override {
    HISTORY_DB_SET_DELAYS(1000, 1000);
    HISTORY_CONFIG_DEFAULTS();
  }
  TestNode node;
  int16_t files[4] = {-1, -1, -1, -1};
  int64_t now_ = at("20240502000000");
};

// Sums of the filler's figures over source intervals [first, last].
int64_t sum_value(int first, int last, int entity, int field) {
  int64_t s = 0;
  for (int i = first; i <= last; ++i) s += HS_FILL_VALUE(i, entity, field);
  return s;
}

}  // namespace

TEST_F(Consolidation, FirstRoundSumsEveryCompleteIntervalPerEntityAndStopsAtTheLimit) {
  configure({120, 600, 0, 0});
  HS_FILL_SHAPE shape;
  // 10:00 .. 10:24: the newest source interval 10:24 lies in 10:20, the limit.
  HS_FILL(kNames[0], at("20240501100000"), 120 * kSec, 13, shape);
  round();
  auto cpu = HS_READ_ALL(kNames[1], HK_CPU);
  ASSERT_EQ(2u, cpu.size());
  EXPECT_EQ("20240501100000", cpu[0].start);
  EXPECT_EQ("20240501101000", cpu[1].start);
  for (int iv = 0; iv < 2; ++iv) {
    EXPECT_EQ(HX_FLAG_LAST, cpu[iv].flags);
    EXPECT_EQ(1, cpu[iv].sequence);
    ASSERT_EQ(4u, cpu[iv].entities.size());
    for (int c = 0; c < 4; ++c) {
      const uint8_t* e = cpu[iv].entities[c].data();
      EXPECT_EQ(c, be_get_i16(e, HC_CPU));
      EXPECT_EQ(5 * 12, be_get_i32(e, HC_SAMPLE_COUNT));
      EXPECT_EQ(5 * 120 * kSec, be_get_i64(e, HC_ELAPSED));
      EXPECT_EQ(sum_value(5 * iv, 5 * iv + 4, c, 1), be_get_i64(e, HC_BUSY));
      EXPECT_EQ(sum_value(5 * iv, 5 * iv + 4, c, 2), be_get_i64(e, HC_INTERRUPT));
      EXPECT_EQ(sum_value(5 * iv, 5 * iv + 4, c, 3), be_get_i64(e, HC_IDLE));
    }
  }
  // Processes: one record each, in the order of first appearance; the last
  // one is missing from source intervals 0 and 3 of the first window, and
  // each process p has its started bit in source interval p only.
  auto proc = HS_READ_ALL(kNames[1], HK_PROCESS);
  ASSERT_EQ(2u, proc.size());
  ASSERT_EQ(6u, proc[0].entities.size());
  for (int p = 0; p < 6; ++p) {
    const uint8_t* e = proc[0].entities[p].data();
    char name[9];
    snprintf(name, sizeof name, "$P%03d   ", p);
    EXPECT_EQ(0, memcmp(name, e + HP_NAME, 8));
    int present = p == 5 ? 3 : 5;
    EXPECT_EQ(present * 12, be_get_i32(e, HP_SAMPLE_COUNT)) << p;
    int64_t busy = p == 5 ? HS_FILL_VALUE(1, 5, 1) + HS_FILL_VALUE(2, 5, 1) + HS_FILL_VALUE(4, 5, 1)
                          : sum_value(0, 4, p, 1);
    EXPECT_EQ(busy, be_get_i64(e, HP_BUSY)) << p;
    bool started = p < 5;  // process 5 starts in source interval 5, in the second window
    EXPECT_EQ(started, (be_get_u16(e, HP_FLAGS) & HPF_STARTED) != 0) << p;
    EXPECT_NE(0, be_get_u16(e, HP_FLAGS) & HPF_PRIMARY);
  }
  for (int16_t k : {HK_SYSTEM, HK_OSSCPU, HK_OSSNS}) {
    auto r = HS_READ_ALL(kNames[1], k);
    ASSERT_EQ(2u, r.size()) << k;
    EXPECT_EQ("20240501101000", r[1].start);
  }
  auto sys = HS_READ_ALL(kNames[1], HK_SYSTEM);
  EXPECT_EQ(sum_value(5, 9, 0, 1), be_get_i64(sys[1].entities[0].data(), HS_TMF_RATE_SUM));
  // A second round finds nothing new; one more source interval completes 10:20.
  round();
  EXPECT_EQ(2u, HS_READ_ALL(kNames[1], HK_CPU).size());
  HS_FILL(kNames[0], at("20240501102600"), 120 * kSec, 2, shape);  // 10:26, 10:28: still no 10:30 record
  round();
  EXPECT_EQ(2u, HS_READ_ALL(kNames[1], HK_CPU).size());
  HS_FILL(kNames[0], at("20240501103000"), 120 * kSec, 1, shape);
  round();
  auto cpu3 = HS_READ_ALL(kNames[1], HK_CPU);
  ASSERT_EQ(3u, cpu3.size());
  EXPECT_EQ("20240501102000", cpu3[2].start);
  EXPECT_EQ(5 * 12, be_get_i32(cpu3[2].entities[0].data(), HC_SAMPLE_COUNT))
      << HS_DUMP_TEXT(cpu3) << HS_DUMP_TEXT(HS_READ_ALL(kNames[0], HK_CPU));
}

TEST_F(Consolidation, NewestSourceInsideTheFirstWindowWritesNothing) {
  configure({120, 600, 0, 0});
  HS_FILL(kNames[0], at("20240501100000"), 120 * kSec, 5, HS_FILL_SHAPE{});  // 10:00 .. 10:08
  round();
  EXPECT_TRUE(HS_READ_ALL(kNames[1]).empty());
}

TEST_F(Consolidation, BigIntervalsSplitAndAnInterruptedIntervalIsRedoneToTheSameRecords) {
  configure({120, 600, 0, 0});
  HS_FILL_SHAPE shape;
  shape.processes = 150;
  HS_FILL(kNames[0], at("20240501100000"), 120 * kSec, 11, shape);
  round();
  auto whole = HS_READ_ALL(kNames[1], HK_PROCESS);
  ASSERT_GE(whole.size(), 4u);  // two intervals of at least two records
  std::map<std::string, int> per_interval;
  for (size_t i = 0; i < whole.size(); ++i) {
    per_interval[whole[i].start]++;
    bool last = i + 1 == whole.size() || whole[i + 1].start != whole[i].start;
    EXPECT_EQ(last ? HX_FLAG_LAST : 0, whole[i].flags) << i;
    EXPECT_EQ(per_interval[whole[i].start], whole[i].sequence);
  }
  size_t entities = 0;
  for (auto& r : whole)
    if (r.start == "20240501100000") entities += r.entities.size();
  EXPECT_EQ(150u, entities);
  std::string before = HS_DUMP_TEXT(HS_READ_ALL(kNames[1]));
  // A server killed after the first record of the newest interval.
  drop_tail(kNames[1], HK_PROCESS, "20240501101000", 2);
  EXPECT_NE(before, HS_DUMP_TEXT(HS_READ_ALL(kNames[1])));
  round();
  EXPECT_EQ(before, HS_DUMP_TEXT(HS_READ_ALL(kNames[1])));
  std::string check = run(std::string(KSFILE) + " --node '" + node.root() + "' check '" + kNames[1] + "' 2>&1");
  EXPECT_EQ(std::string::npos, check.find("ERROR")) << check;
}

TEST_F(Consolidation, DailyIntervalsStartAtLocalStandardMidnightInSummerAndWinter) {
  const char* old = getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "America/New_York", 1);
  tzset();
  configure({120, 600, 3600, 86400});
  now_ = at("20241205000000");
  HS_FILL_SHAPE shape;
  shape.processes = 2;
  HS_FILL(kNames[2], at("20240701000000"), 3600 * kSec, 24 * 3, shape);
  HS_FILL(kNames[2], at("20241201000000"), 3600 * kSec, 24 * 3, shape);
  round();
  auto days = HS_READ_ALL(kNames[3], HK_CPU);
  if (old) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
  // Summer: 07-01 00:00 GMT lies in the day of 06-30 (EST midnight 05:00 GMT);
  // that day, 07-01 and 07-02 are written, 07-03 holds the limit... and the
  // winter days follow.
  ASSERT_GE(days.size(), 4u);
  for (auto& d : days) EXPECT_EQ("050000", d.start.substr(8)) << d.start;
  bool summer = false, winter = false;
  for (auto& d : days) {
    if (d.start == "20240701050000") {
      summer = true;
      EXPECT_EQ(24 * 12, be_get_i32(d.entities[0].data(), HC_SAMPLE_COUNT));
    }
    if (d.start == "20241201050000") {
      winter = true;
      EXPECT_EQ(24 * 12, be_get_i32(d.entities[0].data(), HC_SAMPLE_COUNT));
    }
  }
  EXPECT_TRUE(summer);
  EXPECT_TRUE(winter);
}

TEST_F(Consolidation, AgeDeleteKeepsEveryYoungerRecordOfEveryLevel) {
  // Level 1 keeps 1 hour, level 2 two hours.
  configure({120, 600, 0, 0}, {3600, 7200, 0, 0});
  HS_FILL(kNames[0], at("20240501100000"), 120 * kSec, 90, HS_FILL_SHAPE{});  // 10:00 .. 12:58
  int64_t now = at("20240501130000");
  round(now);
  for (int l = 0; l < 2; ++l) {
    int64_t age = HISTORY_CONFIG_BLOCK().level[l].delete_age;
    auto all = HS_READ_ALL(kNames[l]);
    ASSERT_FALSE(all.empty());
    int64_t oldest = INT64_MAX;
    for (auto& r : all) {
      int64_t t = at(r.start.c_str());
      EXPECT_LE(now - t, age) << l << " " << r.start;
      oldest = std::min(oldest, t);
    }
    // Every younger one is there: the oldest kept is the first one within the age.
    int64_t step = HISTORY_CONFIG_BLOCK().level[l].dump_interval;
    EXPECT_GT(now - (oldest - step), age) << l;
  }
  // Level 1 kept 12:00 .. 12:58 (30 intervals) of each kind.
  EXPECT_EQ(30u, HS_READ_ALL(kNames[0], HK_CPU).size());
  // Level 2 is consolidated before level 1 is age-deleted: 11:00 .. 12:40.
  auto l2 = HS_READ_ALL(kNames[1], HK_CPU);
  ASSERT_FALSE(l2.empty());
  EXPECT_EQ("20240501110000", l2.front().start);
  EXPECT_EQ("20240501124000", l2.back().start);
}

TEST_F(Consolidation, WithLevel2DisabledLevel1IsStillAgeDeletedAndSetsThePeriod) {
  configure({120, 0, 0, 0}, {3600, 0, 0, 0});
  EXPECT_EQ(120 * kSec, HISTORY_CONSOL_PERIOD());
  HS_FILL(kNames[0], at("20240501100000"), 120 * kSec, 60, HS_FILL_SHAPE{});
  round(at("20240501120000"));
  auto all = HS_READ_ALL(kNames[0], HK_CPU);
  ASSERT_FALSE(all.empty());
  EXPECT_EQ("20240501110000", all.front().start);
  configure({120, 600, 0, 0});
  EXPECT_EQ(600 * kSec, HISTORY_CONSOL_PERIOD());
}

TEST_F(Consolidation, DamagedEntityLengthEndsThatRecordOnlyAndTheRoundGoesOn) {
  configure({120, 600, 0, 0});
  HS_FILL(kNames[0], at("20240501100000"), 120 * kSec, 11, HS_FILL_SHAPE{});
  // Damage the second CPU entity of the 10:02 record: a length of 3.
  int16_t f = -1;
  ASSERT_EQ(0, FILE_OPEN_(kNames[0], static_cast<int16_t>(strlen(kNames[0])), &f));
  char key[HX_KEY_LENGTH];
  be_put_i16(key, 0, HK_CPU);
  memcpy(key + 2, "20240501100200", 14);
  be_put_i16(key, HX_SEQUENCE, 1);
  FILE_SETKEY_(f, key, HX_KEY_LENGTH, 0, 2, 0, HX_KEY_LENGTH);
  uint8_t buf[HX_RECORD_MAX];
  int32_t n = 0;
  ASSERT_EQ(0, READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n));
  int16_t first = be_get_i16(buf, HX_DATA + HR_REC_LENGTH);
  be_put_i16(buf, HX_DATA + first + HR_REC_LENGTH, 3);
  ASSERT_EQ(0, WRITEUPDATEX(f, reinterpret_cast<char*>(buf), n));
  FILE_CLOSE_(f);
  round();
  auto cpu = HS_READ_ALL(kNames[1], HK_CPU);
  ASSERT_EQ(2u, cpu.size());
  EXPECT_EQ(5 * 12, be_get_i32(cpu[0].entities[0].data(), HC_SAMPLE_COUNT));
  EXPECT_EQ(4 * 12, be_get_i32(cpu[0].entities[1].data(), HC_SAMPLE_COUNT));  // lost from the damaged one on
  EXPECT_EQ(5 * 12, be_get_i32(cpu[1].entities[1].data(), HC_SAMPLE_COUNT));
}
