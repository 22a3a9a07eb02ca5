// What the collectors hand to the history writer: CPU, process, TMF and the
// other kinds of records, packed and started afresh each interval.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collect/col_history.h"
#include "collect/col_process.h"
#include "collect/col_sample.h"
#include "history/hs_batch.h"
#include "history/hs_msg.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"

namespace {

// The 1008 entries of a message block: kind, the unpacked record, and the
// record as it travelled.
struct ENTRY {
  int16_t first;
  std::vector<uint8_t> second, sent;
};
std::vector<ENTRY> history_entries(MSG_BLOCK& block) {
  std::vector<ENTRY> out;
  void* b = nullptr;
  while (UT_MSG_BLOCK_READ(block, b) == -1) {
    int32_t pos = 0;
    const uint8_t* data = nullptr;
    int16_t type = 0, length = 0;
    while (UT_MSG_BLOCK_UNLOAD(b, pos, data, &type, &length) == -1) {
      if (type != ENTRY_HISTORY) continue;
      std::vector<uint8_t> u(HR_MAX_LENGTH, 0);
      int16_t got = 0;
      EXPECT_EQ(-1, KAVO_REC_HIST_DTM(data + HM_HEADER, u.data(), HR_MAX_LENGTH, &got, -1, length - HM_HEADER));
      u.resize(static_cast<size_t>(got));
      out.push_back(ENTRY{be_get_i16(data, HM_KIND), u,
                          std::vector<uint8_t>(data + HM_HEADER, data + length)});
    }
    LB_XMEM_PUT(b);
  }
  return out;
}

TEST(CollectorHistory, CpuRecordDividesTheCpuTimesByTheirOwnInterval) {
  TestNode node("BACKEND cpu sim\n");
  std::vector<uint8_t> sample(CPU_SAMPLE_LEN, 0);
  uint8_t* cc = sample.data() + CS_COUNTERS;
  be_put_i16(cc, CC_CPU, 3);
  // The node's clock ran four times as fast as the host's: 20 s of node
  // time between the samples, 5 s of real time for the CPU times.
  COL_INTV64_PUT(sample.data(), CS_ELAPSED, INTV64{20000000, 1, 20000000, 1});
  COL_INTV64_PUT(cc, CC_BUSY, INTV64{2500000, 1, 5000000, 1});
  be_put_i64(cc, CC_INTERRUPT, 100000);
  be_put_i64(cc, CC_IDLE, 2400000);
  be_put_i32(cc, CC_STARTED, 7);
  be_put_i32(cc, CC_STOPPED, 2);
  uint8_t hist[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(hist, 3);
  COL_CPU_HISTORY_SAMPLE(sample.data(), hist, 4096);
  COL_CPU_HISTORY_SAMPLE(sample.data(), hist, 4096);
  EXPECT_EQ(be_get_i16(hist, HC_CPU), 3);
  EXPECT_EQ(be_get_i32(hist, HC_SAMPLE_COUNT), 2);
  EXPECT_EQ(be_get_i64(hist, HC_ELAPSED), 10000000);
  EXPECT_EQ(be_get_i64(hist, HC_BUSY), 5000000);
  EXPECT_EQ(be_get_i64(hist, HC_INTERRUPT), 200000);
  EXPECT_EQ(be_get_i64(hist, HC_IDLE), 4800000);
  EXPECT_EQ(be_get_i64(hist, HC_PROCESSES_CREATED), 14);
  EXPECT_EQ(be_get_i64(hist, HC_PROCESSES_DELETED), 4);
  // No interval of its own yet: the sample's.
  COL_INTV64_PUT(cc, CC_BUSY, INTV64{0, 1, 0, 1});
  INIT_KAVO_REC_HIST_CPU(hist, 3);
  COL_CPU_HISTORY_SAMPLE(sample.data(), hist, 4096);
  EXPECT_EQ(be_get_i64(hist, HC_ELAPSED), 20000000);
}

// The memory, fault, queue and virtual-memory figures come from the sample as
// the CPU pages show them: a record without them read as a CPU with no free
// memory, no faults and no queue.
TEST(CollectorHistory, CpuRecordTakesTheSampleMemoryQueueAndSwapFigures) {
  TestNode node("BACKEND cpu sim\n");
  std::vector<uint8_t> sample(CPU_SAMPLE_LEN, 0);
  uint8_t* cc = sample.data() + CS_COUNTERS;
  uint8_t* peek = sample.data() + CS_PEEK;
  uint8_t* vm = sample.data() + CS_NSKCOM;
  be_put_i16(cc, CC_CPU, 1);
  COL_INTV64_PUT(sample.data(), CS_ELAPSED, INTV64{5000000, 1, 5000000, 1});
  COL_INTV64_PUT(cc, CC_BUSY, INTV64{1000000, 1, 5000000, 1});
  COL_INTV64_PUT(cc, CC_QUEUE, INTV64{750000, 1, 5000000, 1});
  be_put_i64(cc, CC_UNSPONSORED, 256);  // 1 MB of 4-KB pages
  // Megabytes: physical, swappable, free, locked, lockable, maximum locked.
  const int32_t mb[6] = {24102, 24083, 6231, 14, 24102, 14};
  for (int k = 0; k < 6; ++k) be_put_i32(peek, 4 + 4 * k, mb[k]);
  be_put_i32(peek, 28, 35);  // faults since the previous sample
  be_put_i16(peek, 36, 2);
  for (int k = 0; k < 4; ++k) be_put_i64(vm, 8 * k, 2560LL * (k + 1));  // 10, 20, 30, 40 MB
  uint8_t hist[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(hist, 1);
  COL_CPU_HISTORY_SAMPLE(sample.data(), hist, 4096);
  be_put_i32(peek, 4 + 4 * 2, 6000);
  be_put_i32(peek, 28, 5);
  COL_CPU_HISTORY_SAMPLE(sample.data(), hist, 4096);
  EXPECT_EQ(be_get_i32(hist, HC_SAMPLE_COUNT), 2);
  // Gauges are summed per sample (the reply averages them), counts added.
  EXPECT_EQ(be_get_i64(hist, HC_MEMORY_FREE), 6231 + 6000);
  EXPECT_EQ(be_get_i64(hist, HC_MEMORY_LOCKED), 2 * 14);
  EXPECT_EQ(be_get_i64(hist, HC_PAGE_FAULTS), 35 + 5);
  EXPECT_EQ(be_get_i64(hist, HC_MEMORY_PRESSURE), 2 * 2);
  EXPECT_EQ(be_get_i64(hist, HC_QUEUE_LENGTH), 2 * 750000);
  EXPECT_EQ(be_get_i64(hist, HC_UNSPONSORED_MEMORY), 2 * 10);
  EXPECT_EQ(be_get_i64(hist, HC_VM_ALLOCATED), 2 * 10);
  EXPECT_EQ(be_get_i64(hist, HC_VM_RESERVED_HW), 2 * 20);
  EXPECT_EQ(be_get_i64(hist, HC_VM_RESERVED), 2 * 30);
  EXPECT_EQ(be_get_i64(hist, HC_VM_AVAILABLE), 2 * 40);
}

// The queue time of a host without per-CPU scheduler statistics is no
// figure: each of its samples adds -1, so the record reads as not measured
// (the live CPU pages leave it blank too); with them it is the counter's.
TEST(CollectorHistory, CpuRecordMarksAQueueTimeTheHostDoesNotMeasure) {
  TestNode node("BACKEND cpu real\n");
  std::vector<uint8_t> sample(CPU_SAMPLE_LEN, 0);
  uint8_t* cc = sample.data() + CS_COUNTERS;
  be_put_i16(cc, CC_CPU, 0);
  COL_INTV64_PUT(sample.data(), CS_ELAPSED, INTV64{5000000, 1, 5000000, 1});
  COL_INTV64_PUT(cc, CC_QUEUE, INTV64{0, 1, 5000000, 1});
  uint8_t hist[HR_CPU_LENGTH];
  INIT_KAVO_REC_HIST_CPU(hist, 0);
  for (int k = 0; k < 3; ++k) COL_CPU_HISTORY_SAMPLE(sample.data(), hist, 4096);
  if (MEAS_CPU_QUEUE_MEASURED())
    EXPECT_EQ(be_get_i64(hist, HC_QUEUE_LENGTH), 0);
  else
    EXPECT_EQ(be_get_i64(hist, HC_QUEUE_LENGTH), -3);
}

TEST(CollectorHistory, EveryKindIsHandedOverPackedAndStartsAfresh) {
  TestNode node("");
  COLLECTOR_CPU c;
  c.cpu = 2;
  c.process.page_size = 4096;
  COLLECTOR_HISTORY_HOOKS(c);
  ASSERT_TRUE(c.hooks.consol_cpu && c.hooks.consol_osscpu && c.hooks.add_history && c.hooks.ossns.add);
  MSG_BLOCK block;
  UT_MSG_BLOCK_INIT(block, MSG_COLLECTOR_DATA, 2);

  // A name server: its record is the one-sample record the collector built.
  uint8_t ns[HR_OSSNS_LENGTH];
  c.hooks.ossns.init(ns, "$ZPNS", 5, 2, 40);
  uint8_t one[HR_OSSNS_LENGTH];
  INIT_KAVO_REC_HIST_OSSNS(one, "$ZPNS", 5, 2, 40);
  be_put_i32(one, HN_SAMPLE_COUNT, 1);
  be_put_i64(one, HN_ELAPSED, 5000000);
  be_put_i64(one, HN_COUNTERS + 8 * 3, 1234);
  c.hooks.ossns.consol(one, ns);
  c.hooks.ossns.consol(one, ns);
  c.hooks.ossns.add(HK_OSSNS, ns, HR_OSSNS_LENGTH, block);
  EXPECT_EQ(be_get_i32(ns, HN_SAMPLE_COUNT), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(ns) + HN_NAME, 5), "$ZPNS");

  // The OSS CPU summary: the running record takes its key from the first.
  uint8_t summary[HR_OSSCPU_LENGTH] = {};
  be_put_i16(summary, HO_CPU, 2);
  be_put_i32(summary, HO_SAMPLE_COUNT, 1);
  be_put_i64(summary, HO_ELAPSED, 5000000);
  be_put_i64(summary, HO_COUNTERS, 77);
  c.hooks.consol_osscpu(summary, c.hist_osscpu);
  c.hooks.add_history(HK_OSSCPU, c.hist_osscpu, HR_OSSCPU_LENGTH, block);
  // A kind the collector does not hand over this way.
  uint8_t sys[HR_SYSTEM_LENGTH];
  INIT_KAVO_REC_HIST_SYSTEM(sys);
  c.hooks.add_history(HK_SYSTEM, sys, HR_SYSTEM_LENGTH, block);

  auto entries = history_entries(block);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].first, HK_OSSNS);
  ASSERT_EQ(entries[0].second.size(), static_cast<size_t>(HR_OSSNS_LENGTH));
  EXPECT_EQ(be_get_i32(entries[0].second.data(), HN_SAMPLE_COUNT), 2);
  EXPECT_EQ(be_get_i64(entries[0].second.data(), HN_COUNTERS + 8 * 3), 2468);
  EXPECT_EQ(be_get_i16(entries[0].second.data(), HN_PIN), 40);
  EXPECT_EQ(entries[1].first, HK_OSSCPU);
  ASSERT_EQ(entries[1].second.size(), static_cast<size_t>(HR_OSSCPU_LENGTH));
  EXPECT_EQ(be_get_i16(entries[1].second.data(), HO_CPU), 2);
  EXPECT_EQ(be_get_i64(entries[1].second.data(), HO_COUNTERS), 77);
  UT_MSG_BLOCK_RELEASE(block);
}

TEST(CollectorHistory, ProcessRecordCarriesWhatTheStartStopListsShow) {
  TestNode node("");
  std::vector<uint8_t> rec(PROCESS_RECORD_LEN, 0);
  be_put_i32(rec.data(), PR_KEY, 4321);
  be_put_i16(rec.data(), PR_CPU, 1);
  be_put_u16(rec.data(), PR_PIN, 4321);
  rec[PR_TYPE] = '1';
  be_put_u16(rec.data(), PR_FLAGS, PRF_NEW | PRF_TRACK);
  const std::string program = "/usr/lib/kavo/a-test-program";
  be_put_i16(rec.data(), PR_PROGRAM_LEN, static_cast<int16_t>(program.size()));
  std::memcpy(rec.data() + PR_PROGRAM, program.data(), program.size());
  COL_INTV64_PUT(rec.data(), PR_BUSY, INTV64{300000, 1, 1000000, 1});
  be_put_i64(rec.data(), PR_ENTRY + GE_CREATED, 211000000000000000LL);
  be_put_i16(rec.data(), PR_ENTRY + GE_PRIORITY, 150);
  be_put_i16(rec.data(), PR_ENTRY + GE_INITIAL, 148);

  HISTORY_INFO_PROCESS info;
  COL_INFO_FROM_PROCESS(rec.data(), info);
  EXPECT_EQ(info.cpu, 1);
  EXPECT_EQ(info.pin, 4321);
  EXPECT_EQ(info.flags & (HIP_NEW | HIP_TRACKED), HIP_NEW | HIP_TRACKED);
  EXPECT_EQ(info.busy_us, 300000);
  EXPECT_EQ(info.elapsed_us, 1000000);
  EXPECT_EQ(info.primary, 1);

  // The raw copy of a new process, marked started by the start counting.
  COL_PROCESS_HISTORY h = COLLECTOR_PROCESS_HISTORY();
  uint8_t hist[PROCESS_HISTORY_LEN];
  h.init(hist, reinterpret_cast<const char*>(rec.data() + PR_NAME), 0, 1, 4321);
  h.consol(rec.data(), hist);
  be_put_u16(hist, HP_FLAGS, static_cast<uint16_t>(be_get_u16(hist, HP_FLAGS) | HPF_STARTED));
  MSG_BLOCK block;
  UT_MSG_BLOCK_INIT(block, MSG_COLLECTOR_DATA, 1);
  h.ap(rec.data(), hist, -1, block);
  h.ap(rec.data(), hist, 0, block);
  auto entries = history_entries(block);
  ASSERT_EQ(entries.size(), 2u);
  // The raw copy (for the started list), then the interval's record.
  EXPECT_EQ(be_get_u16(entries[0].second.data(), HR_REC_FLAGS) & HR_FLAG_RAW_COPY, HR_FLAG_RAW_COPY);
  HISTORY_INFO_PROCESS back;
  HISTORY_LOAD_INFO_PROCESS(entries[1].sent.data(), back, static_cast<int16_t>(entries[1].sent.size()));
  EXPECT_EQ(back.cpu, 1);
  EXPECT_EQ(back.pin, 4321);
  EXPECT_EQ(std::string(back.program_file.text, static_cast<size_t>(back.program_file.length)), program);
  EXPECT_EQ(back.history_flags, HPF_STARTED);
  EXPECT_EQ(back.priority_current, 150);
  EXPECT_EQ(be_get_i64(entries[1].second.data(), HP_BUSY), 300000);
  EXPECT_EQ(be_get_u16(hist, HP_FLAGS), 0) << "the running record starts afresh";
  UT_MSG_BLOCK_RELEASE(block);
}

TEST(CollectorHistory, TmfReadingsMakeTheSystemRecord) {
  TestNode node("");
  TMF_HISTORY h;
  TMF_HISTORY_INIT(h);
  REQ_TMF_STATUS status{};
  status.transaction_count = 1250;
  std::vector<std::vector<uint8_t>> sent;
  bool due = false;
  auto sample = [&](int64_t now) {
    TMF_HISTORY_SAMPLE(
        h, status, now, [&] { return due; },
        [&](const uint8_t* m, int16_t length) { sent.emplace_back(m, m + length); });
  };
  sample(1000000000);
  sample(1005000000);
  status.transaction_count = -1;  // TMF could not be asked: rate 0
  due = true;
  sample(1010000000);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].size(), static_cast<size_t>(HM_SYSTEM_LENGTH));
  EXPECT_EQ(be_get_i16(sent[0].data(), 2), KAVO_MSG_REC_HIST_CODE);
  EXPECT_EQ(be_get_i16(sent[0].data(), HM_KIND), HK_SYSTEM);
  uint8_t rec[HR_SYSTEM_LENGTH];
  ASSERT_EQ(-1, KAVO_REC_HIST_DTM(sent[0].data() + HM_HEADER, rec, HR_SYSTEM_LENGTH));
  EXPECT_EQ(be_get_i32(rec, HS_SAMPLE_COUNT), 3);
  EXPECT_EQ(be_get_i64(rec, HS_ELAPSED), 10000000);
  EXPECT_EQ(be_get_i64(rec, HS_TMF_RATE_SUM), 2500);
  EXPECT_EQ(be_get_i32(h.running, HS_SAMPLE_COUNT), 0);
}

}  // namespace
