// The history writer's batching: records filed under their interval, late
// records, full blocks and idle flushes, and nothing kept while history is off.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "history/hs_batch.h"
#include "history/hs_db.h"
#include "history/hs_msg.h"
#include "platform/base/bigendian.h"
#include "testing/node_fixture.h"
#include "util/ut_time.h"

namespace {

std::vector<std::vector<uint8_t>> g_sent;
void capture(int16_t, int16_t type, const void* data, int32_t length) {
  EXPECT_EQ(7, type);
  const auto* d = static_cast<const uint8_t*>(data);
  g_sent.emplace_back(d, d + length);
}

int64_t at(const char* text14) {
  int64_t t = 0;
  UT_YYYYMMDDHHMMSSMMMUUU_JTIME(text14, 14, t);
  return t;
}
std::string start_of(const std::vector<uint8_t>& r) {
  return std::string(reinterpret_cast<const char*>(r.data() + HX_INTERVAL_START), 14);
}

class Batching : public ::testing::Test {
 protected:
  void SetUp() override {
    HISTORY_CONFIG_DEFAULTS();
    HISTORY_CONFIG_BLOCK().history_flag = -1;
    HISTORY_STARTED = -1;
    HISTORY_SET_QUEUE_DATA(capture);
    g_sent.clear();
    c = HISTORY_DATA_INIT_CONTEXT(1001);
  }
  void TearDown() override {
    HISTORY_SET_QUEUE_DATA(nullptr);
    HISTORY_STARTED = 0;
    HISTORY_CONFIG_DEFAULTS();
  }
  // A message holding a packed CPU record of that CPU with busy = value
  // (and the elapsed time it covers).
  std::vector<uint8_t> cpu_message(int16_t cpu, int64_t busy, int64_t elapsed_us = 0) {
    uint8_t r[HR_CPU_LENGTH];
    INIT_KAVO_REC_HIST_CPU(r, cpu);
    be_put_i32(r, HC_SAMPLE_COUNT, 1);
    be_put_i64(r, HC_ELAPSED, elapsed_us);
    be_put_i64(r, HC_BUSY, busy);
    std::vector<uint8_t> m(HM_MAX_LENGTH, 0);
    be_put_i16(m.data(), 0, 44);
    be_put_i16(m.data(), 2, 1008);
    be_put_i16(m.data(), HM_KIND, HK_CPU);
    KAVO_REC_HIST_MTD(HK_CPU, r, m.data() + 24);
    m.resize(static_cast<size_t>(24 + be_get_i16(m.data() + 24, 0)));
    return m;
  }
  // An unpacked (incompressible) OSS CPU record of about 1,300 bytes.
  std::vector<uint8_t> big_message() {
    std::vector<uint8_t> m(24 + HR_OSSCPU_LENGTH, 0);
    be_put_i16(m.data(), HM_KIND, HK_OSSCPU);
    uint8_t* r = m.data() + 24;
    INIT_KAVO_REC_HIST_OSSCPU(r, 0);
    for (int i = 12; i < HR_OSSCPU_LENGTH; ++i) r[i] = static_cast<uint8_t>(i * 7 + 1);
    return m;
  }
  int16_t feed(const std::vector<uint8_t>& m, int64_t now, HISTORY_STARTSTOP* lists = nullptr) {
    return HISTORY_PROCESS_MESSAGE(*c, lists, m.data(), static_cast<int32_t>(m.size()), now);
  }
  TestNode node;
  HISTORY_DATA_CONTEXT* c = nullptr;
};

}  // namespace

TEST_F(Batching, RecordsAreFiledUnderTheIntervalEndingAtTheNearestBoundary) {
  struct Case {
    const char* received;
    const char* interval;
  } cases[] = {{"20240501100905", "20240501100800"}, {"20240501100859", "20240501100600"},
               {"20240501100900", "20240501100800"}, {"20240501101000", "20240501100800"}};
  for (const Case& k : cases) {
    EXPECT_EQ(at(k.interval), HISTORY_INTERVAL_OF(at(k.received), 120000000)) << k.received;
  }
  feed(cpu_message(0, 5), at("20240501100905"));
  HISTORY_DATA_FLUSH(*c);
  ASSERT_EQ(1u, g_sent.size());
  EXPECT_EQ("20240501100800", start_of(g_sent[0]));
  EXPECT_EQ(1, be_get_i16(g_sent[0].data(), HX_SEQUENCE));
  EXPECT_EQ(HK_CPU, be_get_i16(g_sent[0].data(), HX_KIND));
  EXPECT_EQ(0, be_get_i16(g_sent[0].data(), HX_RECORD_FLAGS));
}

TEST_F(Batching, ALateCpuRecordIsFiledUnderTheIntervalItCovers) {
  // 120-s intervals. CPU 0's record of 10:08 came at 10:10:00; the next one
  // comes at the time given, covering the span given (the span since 10:10
  // when its collector sampled late, one interval when only its delivery
  // was late); then the on-time one at 10:14:00. The intervals each record is filed under, by busy value.
  struct Case {
    const char* what;
    const char* received;
    int64_t elapsed_s;
    const char* interval;
  } cases[] = {
      {"late by 70 s: the interval it covers", "20240501101310", 190, "20240501101000"},
      {"late by 110 s", "20240501101350", 230, "20240501101000"},
      {"on time", "20240501101200", 120, "20240501101000"},
      {"sampled on time, delivered 70 s late (a whole interval)", "20240501101310", 120, "20240501101000"},
      {"sampled on time, delivered 110 s late", "20240501101350", 118, "20240501101000"},
      {"a whole interval on time after a lost one", "20240501101400", 120, "20240501101200"},
      {"a new collector's first (a short span)", "20240501101310", 10, "20240501101200"},
      {"two intervals in one (most of it in the later)", "20240501101410", 250, "20240501101200"},
  };
  for (const Case& k : cases) {
    SetUp();
    feed(cpu_message(0, 1, 120000000), at("20240501101000"));
    feed(cpu_message(0, 2, k.elapsed_s * 1000000), at(k.received));
    if (std::string(k.received) < "20240501101400") feed(cpu_message(0, 3, 50000000), at("20240501101400"));
    HISTORY_DATA_FLUSH(*c);
    std::map<int64_t, std::string> filed;
    for (const auto& r : g_sent) {
      int32_t p = 0;
      const uint8_t* e = nullptr;
      int16_t n = 0;
      while (HSTXXDB_NEXT_ENTITY(r.data(), p, e, &n, static_cast<int32_t>(r.size())) == -1) {
        uint8_t u[HR_MAX_LENGTH];
        KAVO_REC_HIST_DTM(e, u, HR_MAX_LENGTH, nullptr, -1, n);
        filed[be_get_i64(u, HC_BUSY)] = start_of(r);
      }
    }
    EXPECT_EQ("20240501100800", filed[1]) << k.what;
    EXPECT_EQ(k.interval, filed[2]) << k.what;
    if (std::string(k.received) < "20240501101400" && std::string(k.interval) == "20240501101000") {
      EXPECT_EQ("20240501101200", filed[3]) << k.what << ": the next one keeps its own interval";
    }
  }
  // A record of an interval whose CPU has one already stays where it came.
  SetUp();
  feed(cpu_message(1, 1, 120000000), at("20240501101000"));
  feed(cpu_message(1, 2, 120000000), at("20240501101200"));
  feed(cpu_message(1, 3, 70000000), at("20240501101310"));
  HISTORY_DATA_FLUSH(*c);
  ASSERT_FALSE(g_sent.empty());
  EXPECT_EQ("20240501101200", start_of(g_sent.back()));
  EXPECT_EQ(0, c->late);
}

TEST_F(Batching, FullBlocksOtherIntervalsAndIdleFlushesTakeTheirSequences) {
  int64_t t = at("20240501100905");
  // Four records of 1,296 bytes pass 3,976 together: two database records.
  for (int i = 0; i < 4; ++i) feed(big_message(), t);
  HISTORY_DATA_FLUSH(*c);
  ASSERT_EQ(2u, g_sent.size());
  EXPECT_EQ(1, be_get_i16(g_sent[0].data(), HX_SEQUENCE));
  EXPECT_EQ(2, be_get_i16(g_sent[1].data(), HX_SEQUENCE));
  for (const auto& r : g_sent) {
    EXPECT_LE(r.size(), 4000u);
    EXPECT_EQ(be_get_i16(r.data(), HX_DATA_LENGTH) + 24, be_get_i16(r.data(), HX_RECORD_LENGTH));
  }
  // A later message of the same interval after the idle flush: sequence 3.
  feed(cpu_message(1, 9), t);
  feed(big_message(), t + 1000000);
  // A message of the next interval flushes the OSS block first and starts at 1.
  feed(big_message(), t + 120000000);
  ASSERT_EQ(3u, g_sent.size());
  EXPECT_EQ(3, be_get_i16(g_sent[2].data(), HX_SEQUENCE));
  HISTORY_DATA_FLUSH(*c);
  ASSERT_EQ(5u, g_sent.size());
  EXPECT_EQ(HK_CPU, be_get_i16(g_sent[3].data(), HX_KIND)) << "flushed in kind order";
  EXPECT_EQ(1, be_get_i16(g_sent[4].data(), HX_SEQUENCE));
  EXPECT_EQ("20240501101000", start_of(g_sent[4]));
}

TEST_F(Batching, AnIntervalOpenedAgainGoesOnWithItsSequence) {
  // Records of two intervals that come in turns (a late collector's beside
  // the next interval's first ones): each block of an interval takes the
  // next sequence of that interval, so that no key comes twice and the
  // writer drops none as a copy of one it has.
  const int64_t a = at("20240501100905"), b = a + 120000000;
  for (int64_t now : {a, b, a, b, a, b, b}) feed(big_message(), now);
  HISTORY_DATA_FLUSH(*c);
  std::map<std::string, std::vector<int>> sequences;
  for (const auto& r : g_sent) sequences[start_of(r)].push_back(be_get_i16(r.data(), HX_SEQUENCE));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), sequences["20240501100800"]);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), sequences["20240501101000"]);
}

TEST_F(Batching, NothingIsKeptWhileHistoryIsOffOrNotStarted) {
  HISTORY_CONFIG_BLOCK().history_flag = 0;
  for (int i = 0; i < 100; ++i) feed(cpu_message(0, i), at("20240501100905"));
  HISTORY_CONFIG_BLOCK().history_flag = -1;
  HISTORY_STARTED = 0;
  feed(cpu_message(0, 1), at("20240501100905"));
  HISTORY_CONFIG_BLOCK().level[0].dump_interval = 0;
  HISTORY_STARTED = -1;
  feed(cpu_message(0, 1), at("20240501100905"));
  HISTORY_DATA_FLUSH(*c);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(0, c->saved);
  EXPECT_EQ(102, c->ignored);
}

TEST_F(Batching, DamagedMessagesAreRefused) {
  std::vector<uint8_t> m = cpu_message(0, 1);
  std::vector<uint8_t> cut(m.begin(), m.end() - 4);  // the record's length passes the message
  EXPECT_EQ(0, feed(cut, at("20240501100905")));
  std::vector<uint8_t> zero = m;
  be_put_i16(zero.data() + 24, 0, 0);
  EXPECT_EQ(0, feed(zero, at("20240501100905")));
  std::vector<uint8_t> kind = m;
  be_put_i16(kind.data(), HM_KIND, 40);
  EXPECT_EQ(0, feed(kind, at("20240501100905")));
  EXPECT_EQ(3, c->refused);
  HISTORY_DATA_FLUSH(*c);
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(Batching, StartAndStopListsKeepTheLatestSixty) {
  HISTORY_STARTSTOP lists;
  HISTORY_STARTSTOP_INIT(lists);
  for (int i = 0; i < 61; ++i) {
    std::vector<uint8_t> m(HM_PROCESS_LENGTH, 0);
    be_put_i16(m.data(), HM_KIND, HK_PROCESS);
    uint8_t* r = m.data() + 24;
    INIT_KAVO_REC_HIST_PROCESS(r, "$P", 2, 1, static_cast<int16_t>(100 + i));
    be_put_u16(r, HP_FLAGS, HPF_STARTED | HPF_NEW | HPF_TRACKED);
    be_put_u16(r, HR_REC_FLAGS, HR_FLAG_RAW_COPY);
    EXPECT_EQ(0, feed(m, at("20240501100905"), &lists)) << "raw copies are never stored";
  }
  EXPECT_EQ(60, LB_XQUEUE_INFO_QLEN(lists.started));
  void* first = nullptr;
  ASSERT_TRUE(LB_XQUEUE_PEEK(lists.started, 1, first));
  const auto* info = static_cast<const HISTORY_INFO_PROCESS*>(first);
  EXPECT_EQ(101, info->pin) << "the oldest went";
  EXPECT_EQ(-1, info->lead);
  EXPECT_EQ(2, info->name_length);
  EXPECT_EQ(HIP_NEW, info->flags);
  EXPECT_EQ(0, LB_XQUEUE_INFO_QLEN(lists.stopped));
  // A final record with stopped goes on the stopped list and is stored.
  uint8_t r[HR_PROCESS_LENGTH];
  INIT_KAVO_REC_HIST_PROCESS(r, "$P", 2, 1, 7);
  be_put_u16(r, HP_FLAGS, HPF_STOPPED | HPF_GONE);
  be_put_i32(r, HP_SAMPLE_COUNT, 2);
  be_put_i32(r, HP_PRIORITY_CURRENT_SUM, 300);
  std::vector<uint8_t> m(HM_PROCESS_LENGTH, 0);
  be_put_i16(m.data(), HM_KIND, HK_PROCESS);
  KAVO_REC_HIST_MTD(HK_PROCESS, r, m.data() + 24);
  EXPECT_EQ(-1, feed(m, at("20240501100905"), &lists));
  ASSERT_EQ(1, LB_XQUEUE_INFO_QLEN(lists.stopped));
  ASSERT_TRUE(LB_XQUEUE_PEEK(lists.stopped, 1, first));
  EXPECT_EQ(150, static_cast<const HISTORY_INFO_PROCESS*>(first)->priority_current);
  EXPECT_EQ(HIP_GONE, static_cast<const HISTORY_INFO_PROCESS*>(first)->flags);
  LB_XQUEUE_RELEASE(lists.started);
  LB_XQUEUE_RELEASE(lists.stopped);
}

TEST_F(Batching, HistoryDumpDueTimes) {
  int64_t d = 0;
  EXPECT_EQ(0, HISTORY_DUMP_AT(d, at("20240501123456")));
  EXPECT_EQ(at("20240501123400"), d);
  EXPECT_EQ(-1, HISTORY_DUMP_AT(d, at("20240501123500")));
  EXPECT_EQ(at("20240501123600"), d);
  EXPECT_EQ(0, HISTORY_DUMP_AT(d, at("20240501123550")) ) << "more than 3 s before";
  EXPECT_EQ(-1, HISTORY_DUMP_AT(d, at("20240501123558"))) << "2 s before ends it early";
  EXPECT_EQ(at("20240501123800"), d);
  d = -(at("20240501090012") + 345);
  EXPECT_EQ(0, HISTORY_DUMP_AT(d, at("20240501123456")));
  EXPECT_EQ(at("20240501090000"), d);
  // Started in an odd minute: the first due time is the boundary of the
  // 2-minute interval before it, so that the interval ends where the
  // batching files it, not half way between two boundaries.
  d = -at("20240501090112");
  EXPECT_EQ(0, HISTORY_DUMP_AT(d, at("20240501090113")));
  EXPECT_EQ(at("20240501090000"), d);
  EXPECT_EQ(-1, HISTORY_DUMP_AT(d, at("20240501090114")));
  EXPECT_EQ(at("20240501090200"), d);
  EXPECT_EQ(-1, HISTORY_DUMP_AT(d, at("20240501090359")));
  EXPECT_EQ(at("20240501090400"), d);
  EXPECT_EQ(at("20240501090200"), HISTORY_INTERVAL_OF(at("20240501090359"), 120000000))
      << "the interval that ended there";
  HISTORY_CONFIG_BLOCK().level[0].dump_interval = 0;
  EXPECT_EQ(-1, HISTORY_DUMP_AT(d, at("20240501123456")));
}
