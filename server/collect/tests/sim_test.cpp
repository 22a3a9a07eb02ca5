// The CPU collector on a simulated node (fixture processes, rate-file
// Measure figures): the process records of one CPU, one interval's batch
// of message 1000 decoded back, and the OSS name servers matched by who
// they are.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "collect/col_busiest.h"
#include "collect/col_cpu.h"
#include "collect/col_history.h"
#include "collect/col_measure.h"
#include "collect/col_ossns.h"
#include "collect/col_process.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_internal.h"
#include "history/hs_msg.h"
#include "history/hs_records.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"
#include "util/ut_item.h"
#include "util/ut_measure.h"
#include "util/ut_msgblock.h"

namespace {

constexpr int64_t kCreated = 212000000000000000LL;

std::string text(const uint8_t* rec, int len_at, int at) {
  return std::string(reinterpret_cast<const char*>(rec + at), static_cast<size_t>(be_get_i16(rec, len_at)));
}

struct ProcessPass {
  COL_PROCESS_CONFIG cfg;
  COL_PROCESS_LIST records;
  uint8_t sample[CPU_SAMPLE_LEN] = {};
  MSG_BLOCK block;
  ProcessPass() { UT_MSG_BLOCK_INIT(block, MSG_COLLECTOR_DATA, 0); }
  ~ProcessPass() { UT_MSG_BLOCK_RELEASE(block); }
  void run(bool first, int64_t clock) {
    COL_READ_BUFFERS buffers;
    UT_COLLECTOR_PROCESSINFO_GET(cfg, buffers);
    // The loop started (T0) after the processes of the first fixture.
    UT_COLLECTOR_PROCESSINFO(cfg, first, kCreated + clock, clock, 1000000, kCreated + 50, buffers, records, false,
                             sample, block);
  }
  const uint8_t* rec(int32_t pin) {
    auto it = records.find(pin);
    return it == records.end() ? nullptr : it->second.rec;
  }
};

TEST(CollectorSim, ProcessRecordsOfOneCpu) {
  TestNode node("");
  auto fixture = [&](int64_t burner_time, bool with_system, int64_t reused_created) {
    std::string s =
        "cpu=0 pin=20 name=$BURN program=$DATA.APPS.BURNER state=R priority=160 time=" + std::to_string(burner_time) +
        " created=" + std::to_string(kCreated + 1) + "\n";
    if (with_system) s += "cpu=0 pin=21 program=$SYSTEM.SYS01.OSIMAGE priority=200 time=0 created=" +
                          std::to_string(kCreated + 2) + "\n";
    s += "cpu=0 pin=22 program=/usr/bin/worker priority=100 time=0 created=" + std::to_string(reused_created) + "\n";
    s += "cpu=1 pin=30 name=$OTHER program=$DATA.APPS.OTHER time=0 created=" + std::to_string(kCreated + 4) + "\n";
    node.write_file("sim/processes", s);
  };
  ProcessPass p;
  p.cfg.cpu = 0;

  // First pass: every process of CPU 0, none of CPU 1, nothing busy yet.
  fixture(100000, true, kCreated + 3);
  p.run(true, 1000000);
  ASSERT_EQ(p.records.size(), 3u);
  EXPECT_EQ(p.rec(30), nullptr);
  const uint8_t* b = p.rec(20);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(be_get_i16(b, PR_CPU), 0);
  EXPECT_EQ(be_get_i16(b, PR_PIN), 20);
  EXPECT_EQ(text(b, PR_NAME_LEN, PR_NAME), "$BURN");
  EXPECT_EQ(text(b, PR_PROGRAM_LEN, PR_PROGRAM), "$DATA.APPS.BURNER");
  EXPECT_EQ(text(b, PR_OBJECT_LEN, PR_OBJECT), "BURNER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + PR_CLASS), 2), "02");
  EXPECT_TRUE(be_get_u16(b, PR_FLAGS) & PRF_NEW);
  EXPECT_TRUE(be_get_u16(b, PR_FLAGS) & PRF_READY);
  EXPECT_FALSE(be_get_u16(b, PR_FLAGS) & PRF_SYSNN);
  EXPECT_EQ(be_get_i16(b, PR_ENTRY + GE_PRIORITY), 160);
  EXPECT_TRUE(be_get_u16(p.rec(21), PR_FLAGS) & PRF_SYSNN);
  // A path program: kept as the OSS path too, its last component the object.
  EXPECT_EQ(text(p.rec(22), PR_OSSPATH_LEN, PR_OSSPATH), "/usr/bin/worker");
  EXPECT_EQ(text(p.rec(22), PR_OBJECT_LEN, PR_OBJECT), "worker");

  // One second later the burner used half a second: 50.0 % busy.
  fixture(600000, true, kCreated + 3);
  p.run(false, 2000000);
  b = p.rec(20);
  EXPECT_EQ(COL_BUSY_TENTHS(b, PR_BUSY), 500);
  EXPECT_FALSE(be_get_u16(b, PR_FLAGS) & PRF_NEW);
  EXPECT_EQ(COL_BUSY_TENTHS(p.rec(21), PR_BUSY), 0);

  // The system process stops and PIN 22 is a new process: the stopped record
  // is ended and sent once, then dropped; the reused PIN gets a fresh record.
  // Two stops (the system process, PIN 22's former process), one start.
  fixture(600000, false, kCreated + 99);
  p.run(false, 3000000);
  ASSERT_NE(p.rec(21), nullptr);
  EXPECT_TRUE(be_get_u16(p.rec(21), PR_FLAGS) & PRF_ENDED);
  EXPECT_TRUE(be_get_u16(p.rec(21), PR_FLAGS) & PRF_SEND);
  EXPECT_EQ(be_get_i32(p.sample, CS_COUNTERS + CC_STOPPED), 2);
  EXPECT_TRUE(be_get_u16(p.rec(22), PR_FLAGS) & PRF_NEW);
  EXPECT_EQ(be_get_i64(p.rec(22), PR_ENTRY + GE_CREATED), kCreated + 99);
  EXPECT_EQ(be_get_i32(p.sample, CS_COUNTERS + CC_STARTED), 1);
  // The burner did not run: no busy time, and its unchanged entry is not resent.
  EXPECT_EQ(COL_BUSY_TENTHS(p.rec(20), PR_BUSY), 0);
  p.run(false, 4000000);
  EXPECT_EQ(p.rec(21), nullptr);
  EXPECT_FALSE(be_get_u16(p.rec(20), PR_FLAGS) & PRF_SEND);
}

// Every entry of a batch of message-1000 blocks, by type.
struct BATCH {
  std::multimap<int16_t, std::vector<uint8_t>> entries;
  int blocks = 0;
  bool last_flag_on_last = false;
};

BATCH decode(const std::vector<std::vector<uint8_t>>& blocks) {
  BATCH out;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const auto& b = blocks[i];
    EXPECT_EQ(be_get_i16(b.data(), 0), UT_MSG_BLOCK_MSGNO);
    EXPECT_EQ(be_get_i16(b.data(), 2), MSG_COLLECTOR_DATA);
    EXPECT_EQ(be_get_u16(b.data(), 4), b.size());
    if (i + 1 == blocks.size()) out.last_flag_on_last = be_get_i16(b.data(), 6) == -1;
    int32_t pos = 0;
    const uint8_t* data = nullptr;
    int16_t type = 0, length = 0;
    while (UT_MSG_BLOCK_UNLOAD(b.data(), pos, data, &type, &length, static_cast<int32_t>(b.size())) == -1)
      out.entries.emplace(type, std::vector<uint8_t>(data, data + length));
    ++out.blocks;
  }
  return out;
}

// CPU 0's collector at a 1-second interval, its blocks kept in sent.
std::unique_ptr<COLLECTOR_CPU> cpu0_collector(std::vector<std::vector<uint8_t>>& sent) {
  auto c = std::make_unique<COLLECTOR_CPU>();
  c->cpu = 0;
  c->interval_cs = 100;
  c->hooks.send = [&sent](const uint8_t* b, int32_t len) {
    sent.emplace_back(b, b + len);
    return int16_t{0};
  };
  c->hooks.item_update = [](const uint8_t*) {};
  return c;
}

// Runs CPU 0's collector through a first and a second interval (0.3 s
// apart) under the node's master measurement; the blocks of the second.
std::vector<std::vector<uint8_t>> second_interval_of_cpu0() {
  int16_t id = -1;
  EXPECT_EQ(MEASUREMENT_START_MST(id), 0);
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;
  std::vector<std::vector<uint8_t>> sent;
  auto c = cpu0_collector(sent);
  COLLECTOR_CPU_INIT(*c);
  COLLECTOR_CPU_LOOP_START(*c);
  EXPECT_EQ(COLLECTOR_CPU_INTERVAL(*c, true, id, false), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sent.clear();
  EXPECT_EQ(COLLECTOR_CPU_INTERVAL(*c, false, id, false), 0);
  return sent;
}

TEST(CollectorSim, OneIntervalBatchCarriesTheCpuFigures) {
  TestNode node("");
  // CPU 0: busy a quarter of the time, interrupts 5 %, 1,000 dispatches a
  // second; its TMF and OSS CPU figures; two processes.
  node.write_file("measure/rates",
                  "CPU CPU=0 BUSY_TIME=250000 INTERRUPT_TIME=50000 DISPATCHES=1000 FREE_CIDS=0 rate=0 gauge=7\n"
                  "CPU CPU=1 BUSY_TIME=900000 rate=0\n"
                  "TMF CPU=0 rate=100000\n"
                  "OSSCPU CPU=0 rate=10\n");
  node.write_file("sim/processes",
                  "cpu=0 pin=20 name=$BURN program=$DATA.APPS.BURNER state=R time=10000 created=" +
                      std::to_string(kCreated) + "\n"
                      "cpu=0 pin=21 program=$DATA.APPS.IDLE time=10 created=" + std::to_string(kCreated) + "\n");
  MEAS_SIM_RELOAD();
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;

  std::vector<std::vector<uint8_t>> sent;
  auto c = cpu0_collector(sent);
  COLLECTOR_CPU_INIT(*c);
  COLLECTOR_CPU_LOOP_START(*c);
  ASSERT_EQ(COLLECTOR_CPU_INTERVAL(*c, true, id, false), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sent.clear();
  ASSERT_EQ(COLLECTOR_CPU_INTERVAL(*c, false, id, false), 0);

  BATCH batch = decode(sent);
  ASSERT_GE(batch.blocks, 1);
  EXPECT_TRUE(batch.last_flag_on_last);
  for (const auto& b : sent) EXPECT_EQ(be_get_i32(b.data(), 8), 0) << "the block's identifier is the CPU";
  ASSERT_EQ(batch.entries.count(ENTRY_CPU_SAMPLE), 1u);
  const std::vector<uint8_t>& s = batch.entries.find(ENTRY_CPU_SAMPLE)->second;
  ASSERT_EQ(s.size(), static_cast<size_t>(CPU_SAMPLE_LEN));
  const uint8_t* cc = s.data() + CS_COUNTERS;
  EXPECT_EQ(be_get_i16(s.data(), CS_CPU), 0);
  EXPECT_EQ(be_get_i16(cc, CC_CPU), 0);
  EXPECT_EQ(be_get_i16(cc, CC_STATE), CPU_STATE_COLLECTING);
  EXPECT_NEAR(COL_BUSY_TENTHS(cc, CC_BUSY), 250, 1);
  EXPECT_NEAR(COL_BUSY_TENTHS(cc, CC_INTERRUPT), 50, 1);
  // Idle is the rest of the period.
  EXPECT_NEAR(COL_BUSY_TENTHS(cc, CC_IDLE), 750, 1);
  INTV64 d = COL_INTV64_GET(cc, CC_DISPATCHES);
  ASSERT_GT(d.interval, 0);
  EXPECT_NEAR(static_cast<double>(d.delta) * 1e6 / static_cast<double>(d.interval), 1000.0, 10.0);
  EXPECT_EQ(be_get_i32(cc, CC_GAUGE194), 7);
  // TMF and OSS CPU were read: their counters and the OSS CPU summary.
  INTV64 tmf = COL_INTV64_GET(cc, CC_TMF + 32);
  ASSERT_GT(tmf.interval, 0);
  EXPECT_NEAR(static_cast<double>(tmf.delta) * 1e6 / static_cast<double>(tmf.interval), 100000.0, 1000.0);
  EXPECT_EQ(be_get_i16(cc, CC_OSSCPU_VALID), -1);
  // The process records of the CPU, and the burner heading the busy lists
  // once it runs (nothing ran yet: the lists are empty).
  ASSERT_EQ(batch.entries.count(ENTRY_PROCESS), 2u);
  for (auto [it, end] = batch.entries.equal_range(ENTRY_PROCESS); it != end; ++it) {
    ASSERT_EQ(it->second.size(), static_cast<size_t>(PROCESS_RECORD_LEN));
    EXPECT_EQ(be_get_i16(it->second.data(), PR_CPU), 0);
  }

  // The burner runs for half of the next interval (0.3 s).
  node.write_file("sim/processes",
                  "cpu=0 pin=20 name=$BURN program=$DATA.APPS.BURNER state=R time=160000 created=" +
                      std::to_string(kCreated) + "\n"
                      "cpu=0 pin=21 program=$DATA.APPS.IDLE time=10 created=" + std::to_string(kCreated) + "\n");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  sent.clear();
  ASSERT_EQ(COLLECTOR_CPU_INTERVAL(*c, false, id, false), 0);
  batch = decode(sent);
  const uint8_t* lists = batch.entries.find(ENTRY_CPU_SAMPLE)->second.data() + CS_BUSIEST;
  ASSERT_EQ(BUSIEST_COUNT(lists), 1);
  int16_t lc = -1, lp = -1;
  int32_t lv = 0;
  BUSIEST_ENTRY(lists, 0, &lc, &lp, &lv);
  EXPECT_EQ(lc, 0);
  EXPECT_EQ(lp, 20);
  EXPECT_GT(lv, 0);
  // Only the changed record is sent again.
  EXPECT_EQ(batch.entries.count(ENTRY_PROCESS), 1u);
}

// Busy time counted in ticks can run a little past the exactly measured
// period; the CPU's figures never pass 100 %.
TEST(CollectorSim, BusyAndInterruptTimeNeverPassThePeriod) {
  TestNode node("");
  node.write_file("measure/rates", "CPU CPU=0 BUSY_TIME=1030000 INTERRUPT_TIME=1020000 rate=0\n");
  MEAS_SIM_RELOAD();
  BATCH batch = decode(second_interval_of_cpu0());
  ASSERT_EQ(batch.entries.count(ENTRY_CPU_SAMPLE), 1u);
  const uint8_t* cc = batch.entries.find(ENTRY_CPU_SAMPLE)->second.data() + CS_COUNTERS;
  EXPECT_EQ(COL_BUSY_TENTHS(cc, CC_BUSY), 1000);
  EXPECT_EQ(COL_BUSY_TENTHS(cc, CC_INTERRUPT), 1000);
  EXPECT_EQ(COL_BUSY_TENTHS(cc, CC_IDLE), 0);
}

TEST(CollectorSim, CpuWithoutTmfFiguresGoesOn) {
  TestNode node("");
  node.write_file("measure/rates", "CPU CPU=0 BUSY_TIME=100000 rate=0\n");
  node.write_file("sim/processes", "");
  MEAS_SIM_RELOAD();
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;
  auto c = std::make_unique<COLLECTOR_CPU>();
  c->cpu = 0;
  int sends = 0;
  c->hooks.send = [&](const uint8_t*, int32_t) {
    ++sends;
    return int16_t{0};
  };
  COLLECTOR_CPU_INIT(*c);
  COLLECTOR_CPU_LOOP_START(*c);
  EXPECT_EQ(COLLECTOR_CPU_INTERVAL(*c, true, id, false), 0);
  EXPECT_FALSE(c->tmf_read);
  EXPECT_FALSE(c->osscpu_read);
  EXPECT_GT(sends, 0);
  // A CPU the node does not have ends the loop with the read's error.
  c->cpu = 1;
  COLLECTOR_CPU_INIT(*c);
  EXPECT_EQ(COLLECTOR_CPU_INTERVAL(*c, true, id, false), MEAS_E_BADPARAM);
}

// The master measurement ends (its Measure collector was killed) and a new
// one starts: the collector goes on, status-only samples while there is
// none, and samples again from the new one.
TEST(CollectorSim, CollectorOutlivesItsMasterMeasurement) {
  TestNode node("");
  node.write_file("measure/rates", "CPU CPU=0 BUSY_TIME=250000 rate=0\n");
  node.write_file("sim/processes", "");
  MEAS_SIM_RELOAD();
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;
  uint8_t topic[4] = {};
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  be_put_i16(topic, 0, 0);
  be_put_i16(topic, 2, id);
  auto c = std::make_unique<COLLECTOR_CPU>();
  c->cpu = 0;
  c->interval_cs = 1000;  // several looks at the topic between two waiting samples
  // What each batch said: '1' a collecting sample, '3' waiting; 'w' an
  // interval wait.
  std::string states;
  int sends = 0;
  c->hooks.send = [&](const uint8_t* b, int32_t len) {
    BATCH blocks = decode({std::vector<uint8_t>(b, b + len)});
    auto it = blocks.entries.find(1000);
    if (it != blocks.entries.end()) {
      states += static_cast<char>(be_get_i16(it->second.data(), CS_COUNTERS + CC_STATE));
      ++sends;
    }
    // Two samples, the measurement ends; three waiting samples, a new one.
    if (sends == 2) {
      UT_STOP_REGISTERED_MEASUREMENTS();
    } else if (sends == 5) {
      int16_t again = -1;
      EXPECT_EQ(MEASUREMENT_START_MST(again), 0);
      be_put_i16(topic, 2, again);
    }
    return static_cast<int16_t>(sends >= 9 ? 1 : 0);
  };
  c->hooks.topic = [&](int16_t t) -> const uint8_t* { return t == 1 ? topic : nullptr; };
  c->hooks.wait = [&](int32_t) {
    states += 'w';
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  c->hooks.item_update = [](const uint8_t*) {};
  COLLECTOR_CPU_INIT(*c);
  TASK_COLLECTOR_CPU_RUN(*c);
  // The first sample of a measurement that reads at the start is taken at
  // once (or at an interval under 4 s ahead). The interval whose read fails
  // sends a waiting sample at once; between
  // the waiting samples the topic is looked at every second, and the first
  // sample of the new measurement is taken at the first look that reads it.
  // (A measurement just started may need a moment before its first read.)
  EXPECT_TRUE(std::regex_match(states, std::regex("w?1w1w3w{3,}3w{3,}3w{1,2}1w1w1w1"))) << states;
  EXPECT_EQ(c->last_error, 1) << "the run ended by the send";
  // Collecting again, with figures of the new measurement.
  EXPECT_EQ(be_get_i16(c->sample, CS_COUNTERS + CC_STATE), '1');
}

// The master measurement goes (its Measure collector killed, or a new one
// started) just as a history interval ends: the pass that ends it cannot
// read, yet the interval's CPU and OSS CPU records go, with the figures of
// the samples taken in it before.
TEST(CollectorSim, AnIntervalWhoseLastReadFailsKeepsItsCpuRecord) {
  TestNode node("");
  node.write_file("measure/rates", "CPU CPU=0 BUSY_TIME=250000 rate=0\nOSSCPU CPU=0 rate=10\n");
  node.write_file("sim/processes", "");
  MEAS_SIM_RELOAD();
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;
  std::vector<std::vector<uint8_t>> sent;
  auto c = cpu0_collector(sent);
  COLLECTOR_HISTORY_HOOKS(*c);
  bool due = false;
  c->hooks.history_due = [&] { return due; };
  COLLECTOR_CPU_INIT(*c);
  COLLECTOR_CPU_LOOP_START(*c);
  ASSERT_EQ(COLLECTOR_CPU_INTERVAL(*c, true, id, false), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(COLLECTOR_CPU_INTERVAL(*c, false, id, false), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  UT_STOP_REGISTERED_MEASUREMENTS();
  sent.clear();
  due = true;
  const int16_t e = COLLECTOR_CPU_INTERVAL(*c, false, id, false);
  EXPECT_TRUE(e == MEAS_E_BADID || e == MEAS_E_STOPPED) << e;
  BATCH batch = decode(sent);
  std::map<int16_t, std::vector<uint8_t>> by_kind;
  for (auto [it, end] = batch.entries.equal_range(KAVO_MSG_REC_HIST_CODE); it != end; ++it) {
    const std::vector<uint8_t>& m = it->second;
    ASSERT_GT(m.size(), static_cast<size_t>(HM_HEADER));
    std::vector<uint8_t> r(HR_MAX_LENGTH);
    KAVO_REC_HIST_DTM(m.data() + HM_HEADER, r.data(), HR_MAX_LENGTH, nullptr, -1,
                      static_cast<int16_t>(m.size() - HM_HEADER));
    EXPECT_TRUE(by_kind.emplace(be_get_i16(m.data(), HM_KIND), r).second) << "one record of each kind";
  }
  ASSERT_EQ(by_kind.count(HK_CPU), 1u) << "the interval's CPU record";
  EXPECT_EQ(be_get_i16(by_kind[HK_CPU].data(), HC_CPU), 0);
  EXPECT_GT(be_get_i64(by_kind[HK_CPU].data(), HC_ELAPSED), 0) << "the figures of the samples before the failed read";
  ASSERT_EQ(by_kind.count(HK_OSSCPU), 1u) << "the interval's OSS CPU record";
  const uint8_t* o = by_kind[HK_OSSCPU].data();
  EXPECT_EQ(be_get_i16(o, HO_CPU), 0);
  EXPECT_EQ(be_get_i32(o, HO_SAMPLE_COUNT), 2) << "the samples before the failed read";
  EXPECT_GT(be_get_i64(o, HO_ELAPSED), 0);
  EXPECT_EQ(by_kind.size(), 2u);
  // No sample of the failed pass: the CPU's figures were not read.
  EXPECT_EQ(batch.entries.count(ENTRY_CPU_SAMPLE), 0u);
}

// A collector started while there is no master measurement (the Measure
// collector down or still starting it): a waiting sample at once and then
// one a minute, the topic looked at every second in between, and the first
// sample within seconds of the measurement's being ready, not at the next
// minute's look.
TEST(CollectorSim, CollectorStartedBeforeItsMasterMeasurementSamplesOnceItIsReady) {
  TestNode node("");
  node.write_file("measure/rates", "CPU CPU=0 BUSY_TIME=250000 rate=0\n");
  node.write_file("sim/processes", "");
  MEAS_SIM_RELOAD();
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  struct CASE {
    int32_t ready_after_cs;  // the collector's waits before the topic says ready
    int waiting_samples;     // the waiting samples sent before it
  };
  for (const CASE& k : {CASE{250, 1}, CASE{13050, 3}}) {
    SCOPED_TRACE(k.ready_after_cs);
    uint8_t topic[4] = {};
    be_put_i16(topic, 0, -1);
    auto c = std::make_unique<COLLECTOR_CPU>();
    c->cpu = 0;
    c->interval_cs = 1000;
    int32_t waited_cs = 0, ready_at_cs = -1;
    std::string states;
    c->hooks.send = [&](const uint8_t* b, int32_t len) {
      BATCH blocks = decode({std::vector<uint8_t>(b, b + len)});
      auto it = blocks.entries.find(1000);
      if (it == blocks.entries.end()) return int16_t{0};
      const char state = static_cast<char>(be_get_i16(it->second.data(), CS_COUNTERS + CC_STATE));
      states += state;
      return static_cast<int16_t>(state == '1' ? 1 : 0);  // the first collecting sample ends the run
    };
    c->hooks.topic = [&](int16_t t) -> const uint8_t* { return t == 1 ? topic : nullptr; };
    // The topic says ready once the waits have passed that time (within
    // the wait that passes it).
    c->hooks.wait = [&](int32_t cs) {
      waited_cs += cs;
      if (ready_at_cs < 0 && waited_cs >= k.ready_after_cs) {
        be_put_i16(topic, 0, 0);
        be_put_i16(topic, 2, id);
        ready_at_cs = k.ready_after_cs;
      }
    };
    c->hooks.item_update = [](const uint8_t*) {};
    COLLECTOR_CPU_INIT(*c);
    TASK_COLLECTOR_CPU_RUN(*c);
    EXPECT_EQ(states, std::string(static_cast<size_t>(k.waiting_samples), '3') + "1");
    ASSERT_GE(ready_at_cs, 0);
    // A look within a second, and at most the wait for the next interval
    // (the first sample is taken at once, or at an interval under 4 s ahead).
    EXPECT_LE(waited_cs - ready_at_cs, 100 + c->interval_cs) << "waited after the measurement was ready";
  }
}

// The configured name servers and their (CPU, PIN).
int16_t lookup(const char* name, int16_t length, int16_t* cpu, int16_t* pin) {
  std::string n(name, static_cast<size_t>(length));
  if (n == "$ZPNS") return *cpu = 0, *pin = 20, -1;
  if (n == "$ZPN2") return *cpu = 0, *pin = 22, -1;
  if (n == "$GONE") return *cpu = 0, *pin = 23, -1;
  return 0;
}

TEST(CollectorSim, NameServersAreMatchedByWhoTheyAre) {
  TestNode node("");
  // Two name servers counting at very different rates.
  node.write_file("measure/rates",
                  "OSSNS CPU=0 PIN=20 NAME=$ZPNS COUNTER_108=1000 GAUGE_80=3 rate=0\n"
                  "OSSNS CPU=0 PIN=22 NAME=$ZPN2 COUNTER_108=1000000 GAUGE_80=5 rate=0\n");
  MEAS_SIM_RELOAD();
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  struct STOPPER {
    ~STOPPER() {
      UT_STOP_REGISTERED_MEASUREMENTS();
      UT_ITEM_RESET();
    }
  } stopper;
  UT_ITEM_RESET();
  UT_ITEM_PROCESS_LOOKUP old = UT_ITEM_SET_PROCESS_LOOKUP(lookup);
  for (const char* n : {"$ZPNS", "$ZPN2", "$GONE"}) {
    UT_ITEM_PROCESS p{UT_ITEM_FIRST_SEEN, static_cast<int16_t>(std::strlen(n)), n, 4, 0, kCreated, 1};
    UT_ITEM_LOAD_NEW(p);
  }
  char ctl[MEAS_CTL_AREA_LEN];
  std::memset(ctl, 0xFF, sizeof ctl);

  COL_OSSNS state;
  COL_PROCESS_LIST processes;
  MSG_BLOCK block;
  UT_MSG_BLOCK_INIT(block, MSG_COLLECTOR_DATA, 0);
  // Entry 1007 by name: key, a counter's delta per second, a gauge.
  struct SEEN {
    int32_t key;
    int16_t cpu, pin;
    double per_second;
    int64_t gauge;
  };
  int64_t last_clock = 0;
  auto pass = [&](bool reverse) {
    COL_OSSNS_READ read;
    COLLECTOR_GET_OSSNS(read, ctl, id, 208);
    if (reverse) std::swap(read.records.front(), read.records.back());
    int64_t clock = PLAT_MONO_US(), elapsed = last_clock > 0 ? clock - last_clock : 0;
    last_clock = clock;
    COLLECTOR_COMPUTE_OSSNS(read, processes, false, clock, state, block);
    std::map<std::string, SEEN> out;
    void* b = nullptr;
    while (UT_MSG_BLOCK_READ(block, b) == -1) {
      int32_t pos = 0;
      const uint8_t* data = nullptr;
      int16_t type = 0, length = 0;
      while (UT_MSG_BLOCK_UNLOAD(b, pos, data, &type, &length) == -1) {
        if (type != ENTRY_OSSNS) continue;
        EXPECT_EQ(length, OSSNS_ENTRY_LEN);
        const uint8_t* r = data + 4;
        std::string name(reinterpret_cast<const char*>(r + 10), 8);
        name.erase(name.find_last_not_of(' ') + 1);
        // Figures from 34 in element order: busy, the gauges of 80 and 84,
        // then the counters; the 64-bit counter of 108 is the tenth.
        double ps = elapsed > 0 ? static_cast<double>(be_get_i64(r, 34 + 8 * 9)) * 1e6 / static_cast<double>(elapsed) : 0;
        out[name] = SEEN{be_get_i32(data, 0), be_get_i16(r, 18), be_get_i16(r, 20), ps, be_get_i64(r, 34 + 8)};
      }
      LB_XMEM_PUT(b);
    }
    return out;
  };
  auto first = pass(false);
  ASSERT_EQ(first.size(), 2u) << "a configured name server Measure does not know is skipped";
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // Read in the other order: each still differences against itself.
  auto second = pass(true);
  ASSERT_EQ(second.size(), 2u);
  for (const auto& [name, s] : second) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.key, first[name].key) << "a name server keeps its key";
    EXPECT_EQ(s.cpu, 0);
  }
  EXPECT_EQ(second["$ZPNS"].pin, 20);
  EXPECT_EQ(second["$ZPN2"].pin, 22);
  EXPECT_EQ(second["$ZPNS"].gauge, 3);
  EXPECT_EQ(second["$ZPN2"].gauge, 5);
  EXPECT_NEAR(second["$ZPNS"].per_second, 1000.0, 100.0);
  EXPECT_NEAR(second["$ZPN2"].per_second, 1000000.0, 100000.0);

  // A name server no longer read loses its element.
  node.write_file("measure/rates", "OSSNS CPU=0 PIN=22 NAME=$ZPN2 COUNTER_108=1000000 GAUGE_80=5 rate=0\n");
  MEAS_SIM_RELOAD();
  auto third = pass(false);
  EXPECT_EQ(third.size(), 1u);
  EXPECT_EQ(state.elements.size(), 1u);
  UT_MSG_BLOCK_RELEASE(block);
  UT_ITEM_SET_PROCESS_LOOKUP(old);
}

}  // namespace
