// The node clock: the real clock with an offset, the scaled clock from a shared
// epoch, and real instants read as the node's clock.
#include "platform/base/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct ClockEnv : ::testing::Test {
  void TearDown() override {
    unsetenv("KAVO_CLOCK_SCALE");
    unsetenv("KAVO_CLOCK_EPOCH_US");
    unsetenv("PLAT_CLOCK_OFFSET_US");
    PLAT_CLOCK_RELOAD();
  }
};

}  // namespace

TEST_F(ClockEnv, UnscaledClockIsTheRealClockPlusTheOffset) {
  setenv("PLAT_CLOCK_OFFSET_US", "-3600000000", 1);
  PLAT_CLOCK_RELOAD();
  EXPECT_EQ(1.0, PLAT_CLOCK_SCALE());
  int64_t real = PLAT_REAL_US();
  int64_t node = PLAT_NOW_US();
  EXPECT_NEAR(static_cast<double>(real - 3600000000LL), static_cast<double>(node), 1e6);
  EXPECT_EQ(1234, PLAT_NODE_TO_REAL_US(1234));
}

TEST_F(ClockEnv, ScaledClockCountsFromASharedEpoch) {
  setenv("KAVO_CLOCK_SCALE", "60", 1);
  unsetenv("KAVO_CLOCK_EPOCH_US");
  PLAT_CLOCK_RELOAD();
  int64_t before = PLAT_REAL_US();
  int64_t node = PLAT_NOW_US();
  // The first reader publishes the epoch for the processes it starts.
  const char* epoch = std::getenv("KAVO_CLOCK_EPOCH_US");
  ASSERT_NE(nullptr, epoch);
  int64_t e = std::atoll(epoch);
  EXPECT_LE(e, before + 1000000);
  EXPECT_GE(node, e);
  // A minute of node time is a second of real time.
  EXPECT_EQ(1000000, PLAT_NODE_TO_REAL_US(60000000));
  EXPECT_EQ(60000000, PLAT_REAL_TO_NODE_US(1000000));
  // Bad scales are ignored.
  setenv("KAVO_CLOCK_SCALE", "-2", 1);
  PLAT_CLOCK_RELOAD();
  EXPECT_EQ(1.0, PLAT_CLOCK_SCALE());
}

TEST_F(ClockEnv, ARealInstantReadsAsTheNodesClockShowedIt) {
  setenv("KAVO_CLOCK_SCALE", "4", 1);
  setenv("KAVO_CLOCK_EPOCH_US", "1000000000000000", 1);
  setenv("PLAT_CLOCK_OFFSET_US", "-7000000", 1);
  PLAT_CLOCK_RELOAD();
  const int64_t epoch = 1000000000000000LL;
  struct {
    int64_t real, node;
  } cases[] = {
      {epoch - 86400000000LL, epoch - 86400000000LL - 7000000},  // before the epoch: the real clock, offset
      {epoch, epoch - 7000000},
      {epoch + 10000000, epoch + 40000000 - 7000000},  // ten real seconds on: forty of the node's
  };
  for (const auto& c : cases) EXPECT_EQ(PLAT_REAL_TO_NODE_TIME_US(c.real), c.node) << c.real;
  // Now, read both ways.
  EXPECT_NEAR(static_cast<double>(PLAT_REAL_TO_NODE_TIME_US(PLAT_REAL_US())), static_cast<double>(PLAT_NOW_US()), 1e6);
  unsetenv("KAVO_CLOCK_SCALE");
  PLAT_CLOCK_RELOAD();
  EXPECT_EQ(PLAT_REAL_TO_NODE_TIME_US(5000000), 5000000 - 7000000);
}
