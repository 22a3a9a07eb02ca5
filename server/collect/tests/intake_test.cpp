// The main process's intake: only our own collectors, CPU numbers and entry
// lengths checked, damaged entries skipped, batches stored at their last
// block, resets.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collect/col_busiest.h"
#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"
#include "util/ut_item.h"
#include "util/ut_msgblock.h"

namespace {

std::vector<std::vector<uint8_t>> batch(int32_t cpu, const std::vector<std::pair<int16_t, std::vector<uint8_t>>>& entries,
                                        int32_t block_size = UT_MSG_BLOCK_SIZE_DEFAULT) {
  MSG_BLOCK mb;
  UT_MSG_BLOCK_INIT(mb, MSG_COLLECTOR_DATA, cpu, block_size);
  for (auto& [t, d] : entries) UT_MSG_BLOCK_LOAD(mb, t, d.data(), static_cast<int16_t>(d.size()));
  std::vector<std::vector<uint8_t>> out;
  void* b = nullptr;
  while (UT_MSG_BLOCK_READ(mb, b) == -1) {
    auto* p = static_cast<uint8_t*>(b);
    out.emplace_back(p, p + be_get_u16(p, 4));
    LB_XMEM_PUT(b);
  }
  return out;
}

std::vector<uint8_t> sample(int16_t cpu, int16_t state, int16_t pin, int32_t busy) {
  std::vector<uint8_t> s(CPU_SAMPLE_LEN, 0);
  be_put_i16(s.data(), CS_CPU, cpu);
  be_put_i16(s.data(), CS_COUNTERS + CC_STATE, state);
  // Busy 50 % over one second.
  be_put_i64(s.data(), CS_COUNTERS + CC_BUSY, 500000);
  be_put_i64(s.data(), CS_COUNTERS + CC_BUSY + 16, 1000000);
  COMPUTE_BUSIEST(s.data() + CS_BUSIEST, cpu, pin, busy);
  return s;
}

std::vector<uint8_t> process(int16_t cpu, int16_t pin, uint8_t mark) {
  std::vector<uint8_t> r(PROCESS_RECORD_LEN, mark);
  be_put_i16(r.data(), PR_CPU, cpu);
  be_put_i16(r.data(), PR_PIN, pin);
  be_put_u16(r.data(), PR_FLAGS, 0);
  return r;
}

struct Intake : ::testing::Test {
  INFO_CPU_STORE s;
  int replies = 0, abends = 0;
  void SetUp() override {
    INFO_CPU_STORE_INIT(s);
    s.hooks.verify = [](int32_t pid) { return pid == 100; };
    s.hooks.reply = [this] { ++replies; };
    s.hooks.cpu_up = [](int16_t cpu) { return cpu != 7; };
    s.hooks.abend = [this] { ++abends; };
  }
  int16_t feed(const std::vector<std::vector<uint8_t>>& blocks, int32_t pid = 100) {
    int16_t r = 0;
    for (auto& b : blocks) r = LOAD_KAVO_COLLECTOR_CPU(s, b.data(), static_cast<int32_t>(b.size()), pid);
    return r;
  }
};

TEST_F(Intake, RefusesStrangersAndBadBlocks) {
  auto b = batch(2, {{ENTRY_CPU_SAMPLE, sample(2, '1', 5, 100)}});
  EXPECT_EQ(feed(b, 555), INTAKE_E_SECURITY);
  EXPECT_EQ(INFO_CPU_GET(s, 2), nullptr);
  for (int32_t cpu : {16, -1, 40000}) EXPECT_EQ(feed(batch(cpu, {{ENTRY_CPU_SAMPLE, sample(0, '1', 5, 1)}})), INTAKE_E_BADBLOCK);
  std::vector<uint8_t> junk(10, 0);
  EXPECT_EQ(LOAD_KAVO_COLLECTOR_CPU(s, junk.data(), 10, 100), INTAKE_E_BADBLOCK);
  EXPECT_EQ(replies, 0);
}

TEST_F(Intake, DamagedEntriesAreSkipped) {
  std::vector<uint8_t> short_sample(100, 0);
  auto b = batch(3, {{ENTRY_CPU_SAMPLE, short_sample},
                     {ENTRY_CPU_SAMPLE, sample(4, '1', 5, 100)},   // another CPU's sample
                     {ENTRY_PROCESS, std::vector<uint8_t>(10, 0)},
                     {ENTRY_PROCESS, process(3, 9, 1)},
                     {ENTRY_OSSNS, std::vector<uint8_t>(20, 0)}});
  EXPECT_EQ(feed(b), -1);
  EXPECT_EQ(replies, 1);
  EXPECT_EQ(s.damaged, 4);
  EXPECT_EQ(INFO_CPU_STATE(*INFO_CPU_GET(s, 3)), CPU_STATE_DOWN);  // no sample stored
  EXPECT_NE(UT_INFO_PROCESS(s, 3, 9), nullptr);
  EXPECT_EQ(abends, 0);
  feed(batch(3, {{999, std::vector<uint8_t>(4, 0)}}));  // unknown type from our own collector
  EXPECT_EQ(abends, 1);
}

TEST_F(Intake, BatchStoredAtItsLastBlock) {
  std::vector<std::pair<int16_t, std::vector<uint8_t>>> e;
  for (int16_t pin = 10; pin < 80; ++pin) e.push_back({ENTRY_PROCESS, process(5, pin, static_cast<uint8_t>(pin))});
  e.push_back({ENTRY_CPU_SAMPLE, sample(5, '1', 10, 700)});
  auto b = batch(5, e);
  ASSERT_GT(b.size(), 1u);
  for (size_t i = 0; i + 1 < b.size(); ++i)
    EXPECT_EQ(LOAD_KAVO_COLLECTOR_CPU(s, b[i].data(), static_cast<int32_t>(b[i].size()), 100), 0);
  EXPECT_EQ(UT_INFO_PROCESS(s, 5, 10), nullptr);  // nothing before the last block
  EXPECT_EQ(LOAD_KAVO_COLLECTOR_CPU(s, b.back().data(), static_cast<int32_t>(b.back().size()), 100), -1);
  EXPECT_EQ(INFO_CPU_GET(s, 5)->processes.size(), 70u);
  EXPECT_EQ(s.highest_cpu, 5);
  EXPECT_EQ(INFO_CPU_BUSY_TENTHS(*INFO_CPU_GET(s, 5)), 500);
  EXPECT_EQ(s.busiest.busiest_cpu, 5);
  int16_t c, p;
  BUSIEST_ENTRY(s.busiest.system[BUSIEST_K_BUSY], 0, &c, &p, nullptr);
  EXPECT_EQ(c, 5);
  EXPECT_EQ(p, 10);
  // A record for an existing PIN overwrites it whole.
  feed(batch(5, {{ENTRY_PROCESS, process(5, 10, 0xAB)}}));
  EXPECT_EQ(UT_INFO_PROCESS(s, 5, 10)[20], 0xAB);
}

// A PIN is one process of the node: whatever CPUs its records come from,
// and whichever CPU tables were reset or filled directly meanwhile, only the
// table of its latest record holds it.
TEST_F(Intake, AProcessRecordIsHeldOnlyByTheCpuOfItsLatestRecord) {
  auto holders = [this](int32_t pin) {
    std::vector<int16_t> h;
    for (int16_t c = 0; c < INFO_CPU_MAX; ++c)
      if (INFO_CPU* i = INFO_CPU_GET(s, c); i != nullptr && i->processes.count(pin) != 0) h.push_back(c);
    return h;
  };
  using V = std::vector<int16_t>;
  // Moves: 2, 5, 2 again, 9, then back to 2 after 9's table was reset.
  feed(batch(2, {{ENTRY_PROCESS, process(2, 300, 1)}, {ENTRY_PROCESS, process(2, 301, 1)}}));
  EXPECT_EQ(holders(300), V{2});
  feed(batch(5, {{ENTRY_PROCESS, process(5, 300, 2)}}));
  EXPECT_EQ(holders(300), V{5});
  EXPECT_EQ(holders(301), V{2});
  feed(batch(2, {{ENTRY_PROCESS, process(2, 300, 3)}}));
  EXPECT_EQ(holders(300), V{2});
  EXPECT_EQ(UT_INFO_PROCESS(s, 5, 300)[20], 3);  // found by its PIN from its old CPU
  feed(batch(9, {{ENTRY_PROCESS, process(9, 300, 4)}}));
  RESET_CPU_COUNTERS(s, 9, CPU_STATE_COLLECTOR_DOWN);
  EXPECT_EQ(holders(300), V{});
  feed(batch(2, {{ENTRY_PROCESS, process(2, 300, 5)}}));
  EXPECT_EQ(holders(300), V{2});
  // A PIN this intake never took, put in a table directly, still goes from
  // it when its record comes from another CPU.
  INFO_CPU_GET(s, 5)->processes[302] = process(5, 302, 6);
  feed(batch(2, {{ENTRY_PROCESS, process(2, 302, 7)}}));
  EXPECT_EQ(holders(302), V{2});
  // The highest PIN (its field is unsigned).
  feed(batch(3, {{ENTRY_PROCESS, process(3, -1, 8)}}));
  feed(batch(4, {{ENTRY_PROCESS, process(4, -1, 9)}}));
  EXPECT_EQ(holders(65535), V{4});
}

TEST_F(Intake, ResetGivesDownForADownCpu) {
  feed(batch(7, {{ENTRY_CPU_SAMPLE, sample(7, '1', 3, 50)}}));
  feed(batch(6, {{ENTRY_CPU_SAMPLE, sample(6, '1', 4, 40)}}));
  RESET_CPU_COUNTERS(s, 7, CPU_STATE_COLLECTOR_DOWN);
  EXPECT_EQ(INFO_CPU_STATE(*INFO_CPU_GET(s, 7)), CPU_STATE_DOWN);
  RESET_CPU_COUNTERS(s, 6, CPU_STATE_COLLECTOR_DOWN);
  EXPECT_EQ(INFO_CPU_STATE(*INFO_CPU_GET(s, 6)), CPU_STATE_COLLECTOR_DOWN);
  EXPECT_EQ(BUSIEST_COUNT(s.busiest.system[BUSIEST_K_BUSY]), 0);
}

// The item lists that request 326 reads are this process's: a received
// record of a kind enters its list when first seen and leaves it when it
// ended and its name no longer runs. A backup never enters.
bool g_running = true;
int16_t lookup(const char*, int16_t, int16_t* cpu, int16_t* pin) {
  *cpu = 1;
  *pin = 20;
  return g_running ? -1 : 0;
}

std::vector<uint8_t> named(int16_t cpu, int16_t pin, const char* name, int16_t kind, uint16_t flags,
                           int16_t pair = 1) {
  std::vector<uint8_t> r = process(cpu, pin, 0);
  be_put_u16(r.data(), PR_FLAGS, flags);
  be_put_i16(r.data(), PR_NAME_LEN, static_cast<int16_t>(std::strlen(name)));
  std::memcpy(r.data() + PR_NAME, name, std::strlen(name));
  be_put_i16(r.data(), PR_ITEM_KIND, kind);
  be_put_i16(r.data(), PR_ENTRY + GE_PAIR, pair);
  return r;
}

TEST_F(Intake, ReceivedRecordsFillAndEmptyThisProcesssItemLists) {
  UT_ITEM_RESET();
  UT_ITEM_PROCESS_LOOKUP old = UT_ITEM_SET_PROCESS_LOOKUP(lookup);
  g_running = true;
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "$ZPNS", UT_ITEM_KIND_OSSNS, PRF_NEW | PRF_SEND)},
                 {ENTRY_PROCESS, named(1, 21, "$ZPNB", UT_ITEM_KIND_OSSNS, PRF_NEW | PRF_SEND, 2)},
                 {ENTRY_PROCESS, named(1, 22, "$PLAIN", 0, PRF_NEW | PRF_SEND)}}));
  int32_t position = -1;
  char name[48];
  int16_t nl = 0, subtype = 0, end = 0;
  UT_ITEM_GET_NEXT(UT_ITEM_KIND_OSSNS, position, name, sizeof name, nl, subtype, end);
  ASSERT_EQ(end, 0);
  EXPECT_EQ(std::string(name, static_cast<size_t>(nl)), "$ZPNS");
  UT_ITEM_GET_NEXT(UT_ITEM_KIND_OSSNS, position, name, sizeof name, nl, subtype, end);
  EXPECT_EQ(end, -1) << "one name";
  // Ended while its name still runs (a takeover): it stays; gone: it leaves.
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "$ZPNS", UT_ITEM_KIND_OSSNS, PRF_ENDED | PRF_SEND)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1);
  g_running = false;
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "$ZPNS", UT_ITEM_KIND_OSSNS, PRF_ENDED | PRF_SEND)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 0);
  UT_ITEM_SET_PROCESS_LOOKUP(old);
  UT_ITEM_RESET();
}

// The transitions a CPU's records may never show on this host: a process
// first read before its start-up gave it its name (its first record has no
// kind; a later one has it, without the first-seen mark), and a process
// that went to another CPU and ended there before that CPU's collector read
// it (no record ever says it stopped). The lists still follow what runs.
TEST_F(Intake, ItemListsFollowProcessesWhoseStartOrStopNoRecordShows) {
  UT_ITEM_RESET();
  UT_ITEM_PROCESS_LOOKUP old = UT_ITEM_SET_PROCESS_LOOKUP(lookup);
  g_running = true;
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "", 0, PRF_NEW | PRF_SEND)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 0);
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "$ZPNS", UT_ITEM_KIND_OSSNS, PRF_SEND)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1) << "named after its first reading";
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "$ZPNS", UT_ITEM_KIND_OSSNS, PRF_SEND)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1) << "once";
  // CPU 1's collector finds it away, CPU 2's never read it: it ends with no
  // record of its stop. While it runs, a batch keeps it; once it has ended,
  // the next round of the collectors' batches drops it (at its first batch:
  // here CPU 2's second).
  feed(batch(2, {{ENTRY_CPU_SAMPLE, sample(2, '1', 5, 100)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1);
  g_running = false;
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1);
  feed(batch(2, {{ENTRY_CPU_SAMPLE, sample(2, '1', 5, 100)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 0);
  // A record of a process that runs on enters again (its name runs anew).
  g_running = true;
  feed(batch(1, {{ENTRY_PROCESS, named(1, 20, "$ZPNS", UT_ITEM_KIND_OSSNS, PRF_SEND)}}));
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1);
  UT_ITEM_SET_PROCESS_LOOKUP(old);
  UT_ITEM_RESET();
}

}  // namespace
