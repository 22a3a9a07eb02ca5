// The batching of process records: a process reported twice in one
// interval (by the collectors of two CPUs it ran in) is one record with both
// parts' figures; the same process in the next interval is a record of its
// own.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "history/hs_batch.h"
#include "history/hs_msg.h"
#include "platform/base/bigendian.h"
#include "testing/node_fixture.h"
#include "util/ut_time.h"

namespace {

std::vector<std::vector<uint8_t>> g_blocks;
void capture(int16_t, int16_t, const void* data, int32_t length) {
  const auto* d = static_cast<const uint8_t*>(data);
  g_blocks.emplace_back(d, d + length);
}

int64_t at(const char* text14) {
  int64_t t = 0;
  UT_YYYYMMDDHHMMSSMMMUUU_JTIME(text14, 14, t);
  return t;
}

// A message of a process record: $NAME (or unnamed), CPU, PIN, created,
// busy and elapsed microseconds, one sample.
// The message's sender is the collector of CPU sender (that of the
// record's CPU unless given).
std::vector<uint8_t> process_message(const char* name, int16_t cpu, int16_t pin, int64_t created, int64_t busy,
                                     int64_t elapsed, uint16_t marks = 0, int16_t sender = -1) {
  uint8_t r[HR_PROCESS_LENGTH];
  INIT_KAVO_REC_HIST_PROCESS(r, name, static_cast<int16_t>(std::strlen(name)), cpu, pin);
  be_put_u16(r, HP_FLAGS, marks);
  be_put_i32(r, HP_SAMPLE_COUNT, 1);
  be_put_i64(r, HP_ELAPSED, elapsed);
  be_put_i64(r, HP_CREATION_TIME, created);
  be_put_i64(r, HP_BUSY, busy);
  std::vector<uint8_t> m(HM_MAX_LENGTH, 0);
  be_put_i16(m.data(), 0, 44);
  be_put_i16(m.data(), 2, 1008);
  be_put_i16(m.data(), HM_CPU, sender >= 0 ? sender : cpu);
  be_put_i16(m.data(), HM_KIND, HK_PROCESS);
  KAVO_REC_HIST_MTD(HK_PROCESS, r, m.data() + HM_HEADER);
  m.resize(static_cast<size_t>(HM_HEADER + be_get_i16(m.data() + HM_HEADER, 0)));
  return m;
}

// A collector's CPU record covering elapsed microseconds.
std::vector<uint8_t> cpu_message(int16_t cpu, int64_t elapsed) {
  uint8_t r[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(r, cpu);
  be_put_i32(r, HC_SAMPLE_COUNT, 1);
  be_put_i64(r, HC_ELAPSED, elapsed);
  std::vector<uint8_t> m(HM_MAX_LENGTH, 0);
  be_put_i16(m.data(), 0, 44);
  be_put_i16(m.data(), 2, 1008);
  be_put_i16(m.data(), HM_CPU, cpu);
  be_put_i16(m.data(), HM_KIND, HK_CPU);
  KAVO_REC_HIST_MTD(HK_CPU, r, m.data() + HM_HEADER);
  m.resize(static_cast<size_t>(HM_HEADER + be_get_i16(m.data() + HM_HEADER, 0)));
  return m;
}

struct SEEN {
  int records = 0;
  int64_t busy = 0, elapsed = 0;
  int32_t samples = 0;
};

// The process records of the blocks handed on, by interval and PIN.
std::map<std::pair<std::string, int>, SEEN> seen_records() {
  std::map<std::pair<std::string, int>, SEEN> out;
  for (const auto& b : g_blocks) {
    if (be_get_i16(b.data(), HX_KIND) != HK_PROCESS) continue;
    std::string interval(reinterpret_cast<const char*>(b.data() + HX_INTERVAL_START), 14);
    int32_t pos = 0;
    const uint8_t* entity = nullptr;
    int16_t length = 0;
    while (HSTXXDB_NEXT_ENTITY(b.data(), pos, entity, &length, static_cast<int32_t>(b.size())) != 0) {
      uint8_t r[HR_MAX_LENGTH];
      KAVO_REC_HIST_DTM(entity, r, HR_MAX_LENGTH, nullptr, -1, length);
      SEEN& s = out[{interval, be_get_i16(r, HP_PIN)}];
      ++s.records;
      s.busy += be_get_i64(r, HP_BUSY);
      s.elapsed += be_get_i64(r, HP_ELAPSED);
      s.samples += be_get_i32(r, HP_SAMPLE_COUNT);
    }
  }
  return out;
}

class ProcessBatching : public ::testing::Test {
 protected:
  void SetUp() override {
    HISTORY_CONFIG_DEFAULTS();
    HISTORY_CONFIG_BLOCK().history_flag = -1;
    HISTORY_CONFIG_BLOCK().level[0].dump_interval = 120000000;
    HISTORY_STARTED = -1;
    HISTORY_SET_QUEUE_DATA(capture);
    g_blocks.clear();
    c = HISTORY_DATA_INIT_CONTEXT(1001);
  }
  void TearDown() override {
    HISTORY_SET_QUEUE_DATA(nullptr);
    HISTORY_STARTED = 0;
    HISTORY_CONFIG_DEFAULTS();
  }
  void feed(const std::vector<uint8_t>& m, int64_t now) {
    EXPECT_EQ(-1, HISTORY_PROCESS_MESSAGE(*c, nullptr, m.data(), static_cast<int32_t>(m.size()), now));
  }
  TestNode node;
  HISTORY_DATA_CONTEXT* c = nullptr;
};

}  // namespace

TEST_F(ProcessBatching, AProcessReportedByTwoCpusInOneIntervalIsOneRecord) {
  const int64_t t = at("20240501100905"), created = at("20240501090000");
  // Enough processes between the two parts that the first block fills.
  feed(process_message("", 5, 1, created, 3000000, 70000000), t);
  for (int16_t pin = 100; pin < 500; ++pin) feed(process_message("$P", 2, pin, created, 1000, 120000000), t);
  feed(process_message("", 5, 1, created, 2000000, 50000000), t + 400000);
  // Another process of the same PIN (a later creation) is not the same one.
  feed(process_message("", 5, 1, created + 1000000, 7, 1000000), t + 500000);
  // The next interval: a record of its own.
  feed(process_message("", 5, 1, created, 1000000, 120000000), t + 120000000);
  HISTORY_DATA_FLUSH(*c);
  auto seen = seen_records();
  const SEEN& both = seen[{"20240501100800", 1}];
  EXPECT_EQ(both.records, 2) << "the two parts and the later process of the PIN";
  EXPECT_EQ(both.busy, 5000007);
  EXPECT_EQ(both.elapsed, 121000000);
  EXPECT_EQ(both.samples, 3);
  EXPECT_EQ(c->merged, 1);
  for (int16_t pin = 100; pin < 500; ++pin) EXPECT_EQ(seen[std::make_pair(std::string("20240501100800"), int(pin))].records, 1);
  const SEEN& next = seen[{"20240501101000", 1}];
  EXPECT_EQ(next.records, 1);
  EXPECT_EQ(next.busy, 1000000);
  // Every block fits a database record.
  for (const auto& b : g_blocks) EXPECT_LE(b.size(), 4000u);
  EXPECT_GE(g_blocks.size(), 3u);
}

// The task's idle flush leaves the process records of the interval still
// being reported: a part that comes after it still joins its process.
TEST_F(ProcessBatching, AnIdleFlushWithinTheIntervalKeepsItsProcessRecords) {
  const int64_t t = at("20240501100905"), created = at("20240501090000");
  feed(process_message("$A", 3, 7, created, 100, 1000), t);
  EXPECT_TRUE(HISTORY_DATA_FLUSH_IDLE(*c, t + 2000000));
  EXPECT_TRUE(seen_records().empty());
  feed(process_message("$A", 3, 7, created, 50, 500), t + 3000000);
  // A record now would be filed under the next interval: this one has ended.
  EXPECT_FALSE(HISTORY_DATA_FLUSH_IDLE(*c, t + 120000000));
  auto seen = seen_records();
  const SEEN& a = seen[{"20240501100800", 7}];
  EXPECT_EQ(a.records, 1);
  EXPECT_EQ(a.busy, 150);
  EXPECT_EQ(a.samples, 2);
}

// The task arms its idle flush only while something waits for one: records
// in a block, or process records not yet in one. Nothing waits while history
// is off, nor once the flush has handed everything on.
TEST_F(ProcessBatching, SomethingWaitsForTheIdleFlushOnlyUntilItIsHandedOn) {
  const int64_t t = at("20240501100905"), created = at("20240501090000");
  EXPECT_FALSE(HISTORY_DATA_WAITING(*c));
  HISTORY_STARTED = 0;  // off: the records are dropped
  const auto off = process_message("$A", 3, 7, created, 100, 1000);
  HISTORY_PROCESS_MESSAGE(*c, nullptr, off.data(), static_cast<int32_t>(off.size()), t);
  EXPECT_FALSE(HISTORY_DATA_WAITING(*c));
  HISTORY_STARTED = -1;
  feed(process_message("$A", 3, 7, created, 100, 1000), t);
  EXPECT_TRUE(HISTORY_DATA_WAITING(*c));
  HISTORY_DATA_FLUSH_IDLE(*c, t + 2000000);  // the interval is still being reported
  EXPECT_TRUE(HISTORY_DATA_WAITING(*c));
  HISTORY_DATA_FLUSH_IDLE(*c, t + 120000000);
  EXPECT_FALSE(HISTORY_DATA_WAITING(*c));
  EXPECT_EQ(seen_records().size(), 1u);
  feed(cpu_message(3, 120000000), t + 120000000);
  EXPECT_TRUE(HISTORY_DATA_WAITING(*c));
  const size_t blocks = g_blocks.size();
  HISTORY_DATA_FLUSH_IDLE(*c, t + 122000000);
  EXPECT_FALSE(HISTORY_DATA_WAITING(*c));
  EXPECT_EQ(g_blocks.size(), blocks + 1);
}

// A collector sends a process's final record as soon as it finds the process
// gone. One that comes after the collector's CPU record of an interval, but
// before the next half interval (where the nearest boundary would file it
// under the interval just ended), belongs to the interval in progress: a
// process created after the end of an interval is never listed in it. The
// ended interval still takes what another CPU's collector sends of it late.
TEST_F(ProcessBatching, AFinalRecordAfterItsCollectorsIntervalEndIsTheNextIntervals) {
  const int64_t b = at("20240501101000"), old = at("20240501090000");
  const int64_t s = 1000000;
  // CPU 2 ends 10:08: process 7, then its CPU record.
  feed(process_message("", 2, 7, old, 500, 120 * s), b + s / 10);
  feed(cpu_message(2, 120 * s), b + s / 5);
  HISTORY_DATA_FLUSH_IDLE(*c, b + 2 * s);
  // CPU 2 finds two processes gone: 8, created after 10:10, and 9, which ran
  // long before; both stopped in 10:10 to 10:12.
  feed(process_message("", 2, 8, b + 5 * s, 80, 15 * s, HPF_STOPPED), b + 20 * s);
  feed(process_message("", 2, 9, old, 90, 25 * s, HPF_STOPPED), b + 25 * s);
  // CPU 3 ends 10:08 late: process 10, and a part of process 7, which ran
  // on CPU 3 too.
  feed(process_message("", 3, 10, old, 100, 120 * s), b + 30 * s);
  feed(process_message("", 2, 7, old, 70, 40 * s, 0, 3), b + 30 * s);
  feed(cpu_message(3, 120 * s), b + 30 * s);
  HISTORY_DATA_FLUSH_IDLE(*c, b + 32 * s);
  // Another gone process of CPU 3, and the end of 10:10.
  feed(process_message("", 3, 11, b + 40 * s, 110, 10 * s, HPF_STOPPED), b + 50 * s);
  feed(process_message("", 2, 7, old, 300, 120 * s), b + 120 * s);
  feed(cpu_message(2, 120 * s), b + 120 * s);
  HISTORY_DATA_FLUSH(*c);

  auto seen = seen_records();
  const std::map<std::pair<std::string, int>, int64_t> want = {
      {{"20240501100800", 7}, 570}, {{"20240501100800", 10}, 100}, {{"20240501101000", 8}, 80},
      {{"20240501101000", 9}, 90},  {{"20240501101000", 11}, 110}, {{"20240501101000", 7}, 300}};
  std::map<std::pair<std::string, int>, int64_t> got;
  for (const auto& [key, one] : seen) {
    got[key] = one.busy;
    EXPECT_EQ(one.records, 1) << key.first << " " << key.second;
  }
  EXPECT_EQ(want, got);
  // Each interval's blocks have their own sequence numbers: none is lost as
  // a second one of its key.
  std::map<std::pair<std::string, int16_t>, int> keys;
  for (const auto& blk : g_blocks) {
    if (be_get_i16(blk.data(), HX_KIND) != HK_PROCESS) continue;
    std::string interval(reinterpret_cast<const char*>(blk.data() + HX_INTERVAL_START), 14);
    int16_t sequence = be_get_i16(blk.data(), HX_SEQUENCE);
    EXPECT_EQ(++keys[std::make_pair(interval, sequence)], 1) << interval << " sequence " << sequence;
  }
}

// A collector late with an interval's records (past the half interval) has
// them filed under that interval, and so is its part of a process that came
// to its CPU from another one, whose record keeps the CPU it was first
// placed in: it joins the part that CPU's collector sent in time, and the
// interval after has one record of the process, not the late part beside
// its own.
TEST_F(ProcessBatching, ALateCollectorsPartOfAProcessThatMovedToItsCpuIsOneRecordOfItsInterval) {
  const int64_t b = at("20240501101000"), old = at("20240501090000");
  const int64_t s = 1000000;
  // Both CPUs ended 10:06 in time.
  feed(cpu_message(3, 120 * s), b - 120 * s + s / 5);
  feed(cpu_message(5, 120 * s), b - 120 * s + s / 5);
  // CPU 5 ends 10:08 in time: process 1, which went to CPU 3 during it, and
  // process 2.
  feed(process_message("", 5, 1, old, 3000, 60 * s), b + s / 10);
  feed(process_message("", 5, 2, old, 100, 120 * s), b + s / 10);
  feed(cpu_message(5, 120 * s), b + s / 5);
  // CPU 3 ends 10:08 65 s late: its processes 10 and 11, and its part of 1.
  feed(process_message("", 3, 10, old, 100, 185 * s), b + 65 * s);
  feed(process_message("", 5, 1, old, 2000, 60 * s, 0, 3), b + 65 * s);
  feed(process_message("", 3, 11, old, 100, 185 * s), b + 65 * s);
  feed(cpu_message(3, 185 * s), b + 65 * s);
  // 10:10 in time: process 1 ran in CPU 3 alone.
  feed(process_message("", 5, 1, old, 4000, 120 * s, 0, 3), b + 120 * s + s / 10);
  feed(process_message("", 3, 10, old, 100, 120 * s), b + 120 * s + s / 10);
  feed(cpu_message(3, 120 * s), b + 120 * s + s / 5);
  HISTORY_DATA_FLUSH(*c);

  auto seen = seen_records();
  const std::map<std::pair<std::string, int>, int64_t> want = {
      {{"20240501100800", 1}, 5000}, {{"20240501100800", 2}, 100},  {{"20240501100800", 10}, 100},
      {{"20240501100800", 11}, 100}, {{"20240501101000", 1}, 4000}, {{"20240501101000", 10}, 100}};
  std::map<std::pair<std::string, int>, int64_t> got;
  for (const auto& [key, one] : seen) {
    got[key] = one.busy;
    EXPECT_EQ(one.records, 1) << key.first << " PIN " << key.second;
  }
  EXPECT_EQ(want, got);
}
