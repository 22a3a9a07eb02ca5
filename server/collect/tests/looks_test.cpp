// The interval's fixed looks of a node's collectors, made by the first of
// them and taken by the others: every collector sees what a look of its own
// would find, whatever changed between two intervals or between the first
// collector's look and its own, and a first collector that dies while it
// makes the reading, or a change announced by a process that died before
// it ended, leaves nobody on old figures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "collect/col_cpu.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_parts.h"
#include "platform/proc/node_looks.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "testing/node_fixture.h"

namespace {

int64_t mono_us() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the collector of one CPU found at its interval's looks, and what its
// interval's asks then answer.
struct SEEN {
  int32_t status = 0;       // the looks' processors' status
  int32_t asked_status = 0;  // PROCESSORSTATUS in the interval's hold
  bool live = false;        // the master measurement's control held a live one
  std::string control;      // its text
  bool taken = false;       // from another collector's reading
  int64_t at_us = 0;        // when it looked (monotonic)
};

SEEN look(int16_t cpu, int16_t measurement_id = 1) {
  auto c = std::make_unique<COLLECTOR_CPU>();
  c->cpu = cpu;
  PI_READINGS_HOLD(true);
  MEAS_READS_HOLD(true);
  COLLECTOR_LOOKS looks;
  SEEN s;
  s.at_us = mono_us();
  const PI_LOOKS_TOKEN token = COLLECTOR_INTERVAL_LOOKS(*c, measurement_id, looks);
  s.status = looks.status;
  s.asked_status = PROCESSORSTATUS();
  s.live = looks.meas.live == 1;
  s.control.assign(looks.meas.text, static_cast<size_t>(std::max(looks.meas.text_len, 0)));
  s.taken = token.taken;
  MEAS_READS_HOLD(false);
  PI_READINGS_HOLD(false);
  return s;
}

// The status of four CPUs with those of down (bit k: CPU k) marked down.
int32_t status_of(unsigned down) {
  uint32_t mask = 0;
  for (int k = 0; k < 4; ++k)
    if ((down & (1u << k)) == 0) mask |= 0x8000u >> k;
  return static_cast<int32_t>((4u << 16) | mask);
}

class NodeLooks : public ::testing::Test {
 protected:
  NodeLooks() : node_("BACKEND cpu sim\n") {
    node_.write_file("sim/cpu", "CPUS 4\n");
    mkdir((node_.root() + "/measure").c_str(), 0755);
    PI_SHARE_LISTING(true);
  }
  ~NodeLooks() override { PI_SHARE_LISTING(false); }
  // A taken reading is expected when the taker came within the reading's
  // time after the maker (a host that stalled this test longer makes the
  // taker look itself, which is right too).
  static void expect_taken(const SEEN& maker, const SEEN& taker, const char* what) {
    if (taker.at_us - maker.at_us < kNodeLooksFreshUs / 2) {
      EXPECT_TRUE(taker.taken) << what;
    }
  }
  TestNode node_;
};

TEST_F(NodeLooks, EveryCollectorSeesAChangeMadeBetweenIntervalsOrAfterTheFirstLook) {
  // An interval: the first collector makes the looks, the others take them.
  SEEN first = look(0);
  EXPECT_FALSE(first.taken);
  EXPECT_EQ(first.status, status_of(0));
  for (int16_t k = 1; k < 4; ++k) {
    SEEN s = look(k);
    expect_taken(first, s, "a collector of the same interval");
    EXPECT_EQ(s.status, status_of(0));
    EXPECT_EQ(s.asked_status, status_of(0)) << "the interval's asks answer the taken status";
  }

  // Between two intervals CPU 2 goes down: the next interval's looks see it
  // in every collector.
  ASSERT_EQ(PI_CPU_SET_DOWN(2, true), 0);
  first = look(0);
  EXPECT_EQ(first.status, status_of(1u << 2));
  for (int16_t k = 1; k < 4; ++k) {
    SEEN s = look(k);
    EXPECT_EQ(s.status, status_of(1u << 2)) << "CPU " << k;
    EXPECT_EQ(s.asked_status, status_of(1u << 2)) << "CPU " << k;
  }

  // Each change that the looks see, made after the first collector's look
  // and before the others': none of them takes the reading made before it.
  struct CHANGE {
    const char* what;
    void (*make)(const std::string& root);
    int32_t status;  // as seen after it
    bool live;       // the control of measurement 1 after it
  };
  const CHANGE changes[] = {
      {"a CPU marked down", [](const std::string&) { ASSERT_EQ(PI_CPU_SET_DOWN(1, true), 0); },
       status_of((1u << 2) | (1u << 1)), false},
      {"a registry record written",
       [](const std::string&) {
         PLAT_PROC_REC r;
         r.cpu = 0;
         r.pin = 901;
         r.pid = getpid();
         ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
       },
       status_of((1u << 2) | (1u << 1)), false},
      {"a control file made",
       [](const std::string& root) {
         meas_parts::CONTROL c;
         c.serial = "looks.1";
         c.path = root + "/measure/looks.data";
         c.name = "$DATA.LOOKS.M1";
         c.state = "running";
         c.owner = getpid();
         ASSERT_TRUE(meas_parts::create_control(1, c));
       },
       status_of((1u << 2) | (1u << 1)), true},
      {"a CPU marked up again", [](const std::string&) { ASSERT_EQ(PI_CPU_SET_DOWN(2, false), 0); },
       status_of(1u << 1), true},
  };
  mkdir((PLAT_PROC_DIR()).c_str(), 0755);
  mkdir((PLAT_PROC_DIR() + "/reg").c_str(), 0755);
  for (const CHANGE& change : changes) {
    // The first collector looks before the change, the others after it: the
    // second makes the reading anew and the others take that one.
    first = look(0);
    change.make(node_.root());
    SEEN second;
    for (int16_t k = 1; k < 4; ++k) {
      SEEN s = look(k);
      if (k == 1) {
        EXPECT_FALSE(s.taken) << change.what << ": a reading made before it serves nobody";
        second = s;
      } else {
        expect_taken(second, s, change.what);
        EXPECT_EQ(s.control, second.control) << change.what << ": the control's text reaches a taker whole";
      }
      EXPECT_EQ(s.status, change.status) << change.what << ", CPU " << k;
      EXPECT_EQ(s.asked_status, change.status) << change.what << ", CPU " << k;
      EXPECT_EQ(s.live, change.live) << change.what << ", CPU " << k;
      if (change.live) {
        EXPECT_NE(s.control.find("serial looks.1"), std::string::npos) << change.what;
      }
    }
  }
}

TEST_F(NodeLooks, AFirstCollectorThatDiesMidWayOrAChangeThatNeverEndsLeavesNobodyOnOldFigures) {
  SEEN first = look(0);
  ASSERT_EQ(first.status, status_of(0));
  // A collector claims the next reading and dies before it writes it.
  PI_NODE_LOOKS_CLAIM_FOR_TEST();
  ASSERT_EQ(PI_CPU_SET_DOWN(3, true), 0);
  const int64_t before = mono_us();
  SEEN s = look(1);
  EXPECT_LT(mono_us() - before, 500000) << "the dead writer is waited for a few milliseconds at most";
  EXPECT_FALSE(s.taken);
  EXPECT_EQ(s.status, status_of(1u << 3));
  // A second later its claim is taken over: the node's reading is shared
  // again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  first = look(0);
  s = look(2);
  expect_taken(first, s, "after a dead writer's claim was taken over");
  EXPECT_EQ(s.status, status_of(1u << 3));

  // A process announces a change and dies before it ends it: no reading
  // serves while it is under way; after a second it is taken as ended.
  PI_NODE_LOOKS_CHANGE(true);
  ASSERT_EQ(PI_CPU_SET_DOWN(3, false), 0);
  first = look(0);
  s = look(1);
  EXPECT_FALSE(s.taken);
  EXPECT_EQ(first.status, status_of(0));
  EXPECT_EQ(s.status, status_of(0));
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  look(0);  // the count under way for over a second is ended
  first = look(0);
  s = look(2);
  expect_taken(first, s, "after a change that never ended");
  EXPECT_EQ(s.status, status_of(0));
}

}  // namespace
