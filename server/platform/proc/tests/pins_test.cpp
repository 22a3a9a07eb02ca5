// The node's PINs over a simulated pid space that runs far above 65535:
// processes start and end at random, and every live one keeps one PIN of
// its own for its life.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <set>

#include "platform/proc/pins.h"

namespace {

struct SIM_PIDS {
  std::map<int32_t, uint64_t> live;  // pid -> start
  uint64_t clock = 1;
  bool alive(int32_t pid, uint64_t start) const {
    auto it = live.find(pid);
    return it != live.end() && it->second == start;
  }
};

struct TABLE {
  PIN_MAP map;
  TABLE() { map.table = PIN_TABLE_NEW(); }
  ~TABLE() { PIN_TABLE_FREE(map.table); }
};

TEST(Pins, PidIsThePinWherePossibleAndEveryOtherProcessGetsAFreeOne) {
  TABLE t;
  SIM_PIDS sim;
  auto in_use = [&](int32_t n) { return sim.live.count(n) > 0; };
  sim.live[700] = 1;
  sim.live[70000] = 2;
  sim.live[4194000] = 3;
  EXPECT_EQ(PIN_ASSIGN(t.map, 700, 1, 0, in_use), 700);
  int32_t a = PIN_ASSIGN(t.map, 70000, 2, 1, in_use);
  int32_t b = PIN_ASSIGN(t.map, 4194000, 3, 1, in_use);
  EXPECT_GE(a, 300);
  EXPECT_LT(a, PIN_COUNT);
  EXPECT_NE(a, b);
  EXPECT_NE(a, 700);
  EXPECT_EQ(PIN_FIND(t.map, 70000, 2), a) << "the same PIN at every look";
  EXPECT_EQ(PIN_FIND(t.map, 70000, 99), -1) << "a later process of the pid is another process";
  int32_t pid = 0;
  uint64_t start = 0;
  ASSERT_TRUE(PIN_PID(t.map, a, &pid, &start));
  EXPECT_EQ(pid, 70000);
  EXPECT_EQ(start, 2u);
  EXPECT_EQ(PIN_SLOT_OF(t.map, a)->first_cpu.load(), 1);

  // A small pid whose PIN a big one holds gets another one.
  sim.live[a] = 4;
  int32_t c = PIN_ASSIGN(t.map, a, 4, 0, in_use);
  EXPECT_NE(c, a);
  EXPECT_NE(c, b);
  // The pid used again by a new process: the old one's PIN is released first.
  sim.live[700] = 5;
  EXPECT_EQ(PIN_ASSIGN(t.map, 700, 5, 0, in_use), 700);
  EXPECT_EQ(PIN_FIND(t.map, 700, 1), -1);
}

TEST(Pins, OnlyTheFirstPlacingOfAProcessCountsAndANewProcessOfThePinIsUnplaced) {
  TABLE t;
  auto none = [](int32_t) { return false; };
  ASSERT_EQ(PIN_ASSIGN(t.map, 900, 1, 2, none), 900);
  int16_t placed = -1;
  EXPECT_TRUE(PIN_PLACE(t.map, 900, 5, &placed));
  EXPECT_EQ(placed, 5);
  // A reading in another CPU meanwhile keeps the placing.
  PIN_SLOT_OF(t.map, 900)->flags.fetch_or(PIN_MOVED);
  EXPECT_FALSE(PIN_PLACE(t.map, 900, 3, &placed));
  EXPECT_EQ(placed, 5);
  EXPECT_FALSE(PIN_PLACE(t.map, 900, 5, &placed)) << "nor twice in the same CPU";
  EXPECT_EQ(PIN_SLOT_OF(t.map, 900)->flags.load() & PIN_MOVED, PIN_MOVED);
  // The pid used again: the new process has not been placed.
  ASSERT_EQ(PIN_ASSIGN(t.map, 900, 2, 3, none), 900);
  EXPECT_TRUE(PIN_PLACE(t.map, 900, 15, &placed));
  EXPECT_FALSE(PIN_PLACE(t.map, 900, 0, &placed));
  EXPECT_EQ(placed, 15);
  // A free PIN marks nothing.
  EXPECT_TRUE(PIN_PLACE(t.map, 901, 4, &placed));
  EXPECT_EQ(PIN_SLOT_OF(t.map, 901)->flags.load(), 0);
}

// Readings of a process's time by the collectors of two CPUs, in either
// order: each span is counted by the first reading that reaches past it.
TEST(Pins, EachSpanOfAProcessTimeIsCountedOnceWhicheverReadingComesFirst) {
  TABLE t;
  auto none = [](int32_t) { return false; };
  ASSERT_EQ(PIN_ASSIGN(t.map, 910, 1, 0, none), 910);
  EXPECT_EQ(PIN_COUNTED(t.map, 910, 5000), 0) << "nothing counted yet";
  EXPECT_EQ(PIN_COUNTED(t.map, 910, 9000), 5000);
  EXPECT_EQ(PIN_COUNTED(t.map, 910, 7000), 9000) << "an older reading counts none and lowers nothing";
  EXPECT_EQ(PIN_COUNTED(t.map, 910, 9000), 9000);
  EXPECT_EQ(PIN_COUNTED(t.map, 910, 12000), 9000);
  // A new process of the PIN starts from none; a free PIN keeps no count.
  ASSERT_EQ(PIN_ASSIGN(t.map, 910, 2, 1, none), 910);
  EXPECT_EQ(PIN_COUNTED(t.map, 910, 300), 0);
  EXPECT_EQ(PIN_COUNTED(t.map, 911, 300), -1);
  EXPECT_EQ(PIN_COUNTED(t.map, PIN_NONE, 300), -1);
}

TEST(Pins, LivePinsNeverRepeatAndAreReusedOnlyAfterTheirProcessEnded) {
  TABLE t;
  SIM_PIDS sim;
  std::mt19937 rng(33);
  // Pids from 60000 to 4,194,304, as on a host with a large pid_max.
  std::uniform_int_distribution<int32_t> pick(60000, 4194304);
  std::map<int32_t, std::pair<int32_t, uint64_t>> holder;  // PIN -> the process that last had it
  std::map<std::pair<int32_t, uint64_t>, int32_t> pin_of;   // process -> its PIN
  auto in_use = [&](int32_t n) { return sim.live.count(n) > 0; };
  for (int round = 0; round < 400; ++round) {
    // Up to 200 processes start, some end.
    for (int i = 0; i < 60; ++i) {
      int32_t pid = pick(rng);
      if (sim.live.count(pid) == 0 && sim.live.size() < 3000) sim.live[pid] = ++sim.clock;
    }
    for (auto it = sim.live.begin(); it != sim.live.end();)
      it = (rng() % 20 == 0) ? sim.live.erase(it) : std::next(it);
    if (round % 3 == 0)
      PIN_RELEASE_ENDED(t.map, [&](int32_t pid, uint64_t start) { return sim.alive(pid, start); });
    std::set<int32_t> seen;
    for (const auto& [pid, start] : sim.live) {
      int32_t pin = PIN_ASSIGN(t.map, pid, start, 0, in_use);
      ASSERT_GE(pin, 0);
      ASSERT_LT(pin, PIN_COUNT);
      ASSERT_TRUE(seen.insert(pin).second) << "PIN " << pin << " of two live processes";
      auto known = pin_of.find({pid, start});
      if (known != pin_of.end()) {
        ASSERT_EQ(known->second, pin) << "a process's PIN changed during its life";
        continue;
      }
      auto h = holder.find(pin);
      if (h != holder.end()) {
        ASSERT_FALSE(sim.alive(h->second.first, h->second.second))
            << "PIN " << pin << " taken again while its process lives";
      }
      holder[pin] = {pid, start};
      pin_of[{pid, start}] = pin;
    }
  }
  EXPECT_GT(holder.size(), 3000u) << "PINs were reused after their processes ended";
}

}  // namespace
