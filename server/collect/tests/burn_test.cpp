// The CPU collectors on the real host: a process that burns one core
// (pinned to the cores of its CPU) makes that CPU the busiest, above 80 %
// within two intervals, and heads the CPU-busy list with its CPU, PIN and
// program file. Runs alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collect/col_busiest.h"
#include "collect/col_cpu.h"
#include "collect/col_intake.h"
#include "collect/col_measure.h"
#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"
#include "testing/burner.h"
#include "testing/node_fixture.h"
#include "testing/proc_fixture.h"
#include "util/ut_measure.h"

namespace {


// The CPU and process figures are the host's own: a test node simulates
// them unless it says otherwise.
TEST(CollectorBurn, BurningCoreIsBusiestAndHeadsTheList) {
  TestNode node("BACKEND cpu real\nBACKEND process real");
  int16_t id = -1;
  ASSERT_EQ(MEASUREMENT_START_MST(id), 0);
  struct STOPPER {
    ~STOPPER() { UT_STOP_REGISTERED_MEASUREMENTS(); }
  } stopper;
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  int16_t n = PI_CPU_COUNT();
  ASSERT_GT(n, 0);

  INFO_CPU_STORE store;
  INFO_CPU_STORE_INIT(store);
  store.hooks.verify = [](int32_t pid) { return pid == getpid(); };
  INIT_INFO_CPU_FIRST_TIME(store);

  std::vector<std::unique_ptr<COLLECTOR_CPU>> cs;
  for (int16_t k = 0; k < n; ++k) {
    auto c = std::make_unique<COLLECTOR_CPU>();
    c->cpu = k;
    c->interval_cs = 100;
    c->hooks.send = [&store](const uint8_t* b, int32_t len) {
      int16_t r = LOAD_KAVO_COLLECTOR_CPU(store, b, len, getpid());
      return static_cast<int16_t>(r > 0 ? r : 0);
    };
    COLLECTOR_CPU_INIT(*c);
    COLLECTOR_CPU_LOOP_START(*c);
    cs.push_back(std::move(c));
  }
  auto interval = [&](bool first) {
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(UT_DTIME_UNTIL_INTERVAL(100, 300) * 10));
    for (auto& c : cs)
      if (COLLECTOR_CPU_INTERVAL(*c, first, id, false) != 0) return false;
    return true;
  };
  auto busy = [&](int16_t k) { return COL_BUSY_TENTHS(cs[k]->sample + CS_COUNTERS, CC_BUSY); };
  ASSERT_TRUE(interval(true));
  // One CPU can only stand out on a host that is otherwise quiet: wait a few
  // intervals for one where no CPU is more than half busy. Work outside the
  // test may load another CPU while the burn is measured: then the burn is
  // measured again from a quiet host (three tries at most).
  std::unique_ptr<TEST_BURNER> burn;
  pid_t burner = -1;
  int16_t bcpu = -1;
  const uint8_t* list = nullptr;
  bool seen = false, listed = false;
  std::string tries_seen;
  for (int attempt = 0; attempt < 3 && !(seen && listed); ++attempt) {
    burn.reset();
    bool quiet = false;
    int32_t loaded = 0;
    for (int tries = 0; tries < 8 && !quiet; ++tries) {
      ASSERT_TRUE(interval(false));
      loaded = 0;
      for (int16_t k = 0; k < n; ++k) loaded = std::max(loaded, busy(k));
      quiet = loaded <= 500;
    }
    // A later try that finds no quiet host has no burn to look at: the one
    // before was disturbed and its burner has ended.
    if (!quiet)
      GTEST_SKIP() << "the host is busy (a CPU at " << loaded / 10.0 << " %): no CPU can stand out"
                   << (attempt > 0 ? "; busy % of the CPUs after each try:" + tries_seen : std::string());

    burn = std::make_unique<TEST_BURNER>(std::vector<int>{}, 60);
    ASSERT_GT(burn->pid, 0);
    burner = burn->pid;
    bcpu = PI_CPU_OF_PID(burner);
    ASSERT_TRUE(bcpu >= 0 && bcpu < n);
    // The interval that was running when the burner started counts as the first.
    ASSERT_TRUE(interval(true));

    // Within two intervals the burner's CPU is the busiest and the burner heads
    // its collector's CPU-busy list with most of its core. A process first read before it has used
    // any CPU time has no last counter, so its first busy figure can come one
    // interval after its CPU's.
    list = cs[bcpu]->sample + CS_BUSIEST;
    auto heads_list = [&] {
      if (BUSIEST_COUNT(list) <= 0) return false;
      int16_t c0, p0;
      int32_t v0;
      BUSIEST_ENTRY(list, 0, &c0, &p0, &v0);
      return c0 == bcpu && p0 == PI_PIN_OF_PID(burner) && v0 > 800;
    };
    seen = listed = false;
    for (int k = 0; k < 2 && !(seen && listed); ++k) {
      ASSERT_TRUE(interval(false));
      bool highest = true;
      for (int16_t j = 0; j < n; ++j)
        if (j != bcpu && busy(j) >= busy(bcpu)) highest = false;
      seen = busy(bcpu) > 800 && highest;
      listed = heads_list();
    }
    tries_seen += " CPU " + std::to_string(bcpu) + ":";
    for (int16_t j = 0; j < n; ++j) tries_seen += " " + std::to_string(busy(j) / 10);
  }
  ASSERT_TRUE(seen) << "busy % of the CPUs after each try:" << tries_seen;

  // The collector's CPU-busy list names the burner first.
  ASSERT_GT(BUSIEST_COUNT(list), 0);
  int16_t lc, lp;
  int32_t lv;
  BUSIEST_ENTRY(list, 0, &lc, &lp, &lv);
  EXPECT_EQ(lc, bcpu);
  EXPECT_EQ(lp, PI_PIN_OF_PID(burner));
  EXPECT_GT(lv, 800);

  // The main process's records: the busiest CPU, the system list, the record.
  EXPECT_EQ(store.busiest.busiest_cpu, bcpu);
  // The system list ranks every CPU's processes: the burner is in it with
  // its collector's figure, behind only processes at least as busy (a
  // process with threads on several cores of another CPU can count more
  // than one core's time in an interval).
  const uint8_t* system = store.busiest.system[BUSIEST_K_BUSY];
  int16_t at = -1;
  for (int16_t k = 0; k < BUSIEST_COUNT(system) && at < 0; ++k) {
    int16_t c, p;
    int32_t v;
    BUSIEST_ENTRY(system, k, &c, &p, &v);
    if (c == bcpu && p == PI_PIN_OF_PID(burner)) {
      at = k;
      EXPECT_EQ(v, lv);
    } else {
      EXPECT_GE(v, lv) << "entry " << k << " (CPU " << c << ", PIN " << p << ") ranks ahead of the burner";
    }
  }
  EXPECT_GE(at, 0) << "the burner is not in the system's CPU-busy list";
  const uint8_t* rec = UT_INFO_PROCESS(store, bcpu, PI_PIN_OF_PID(burner));
  ASSERT_NE(rec, nullptr);
  std::string exe = TEST_OWN_EXE().substr(0, 47);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + PR_PROGRAM), static_cast<size_t>(be_get_i16(rec, PR_PROGRAM_LEN))), exe);
  EXPECT_EQ(INFO_CPU_STATE(*INFO_CPU_GET(store, bcpu)), CPU_STATE_COLLECTING);
  EXPECT_GT(INFO_CPU_BUSY_TENTHS(*INFO_CPU_GET(store, bcpu)), 800);
}

}  // namespace
