// Timers as $RECEIVE system messages, and DELAY.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "testing/node_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int16_t fn = -1;
    ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &fn, 0, 0, 1, 1), FEOK);
  }
  void TearDown() override { PLAT_IO_RESET(); }

  // Posts a read on $RECEIVE and waits for its message with a limit.
  // Returns the error (6 for a system message, 40 when nothing came).
  int16_t receive(int32_t limit_cs, int32_t* count = nullptr) {
    int32_t n = 0;
    if (READUPDATEX(0, buf, sizeof buf) != PLAT_CCE) return -1;
    int16_t fn = 0;
    AWAITIOX(&fn, nullptr, &n, nullptr, limit_cs);
    int16_t err = 0;
    FILE_GETINFO_(0, &err);
    if (err == FESYSMESS) REPLYX();
    if (count) *count = n;
    return err;
  }

  TestNode node;
  char buf[64] = {};
};

TEST_F(TimerTest, ExpiryMessageCarriesParametersAndTag) {
  int marker = 0;
  int16_t tag = 0;
  // The 5 centiseconds count from the call: the clock is read before it, so
  // that a pause of this process after the call shortens nothing measured.
  auto t0 = Clock::now();
  ASSERT_EQ(SIGNALTIMEOUT(5, -1, reinterpret_cast<intptr_t>(&marker), &tag), PLAT_CCE);
  EXPECT_GT(tag, 0);
  int32_t count = 0;
  ASSERT_EQ(receive(-1, &count), FESYSMESS);
  EXPECT_GE(std::chrono::duration<double>(Clock::now() - t0).count(), 0.0499);
  ASSERT_EQ(count, PLAT_TIMEOUT_MSG_LEN);
  EXPECT_EQ(be_get_i16(buf, 0), -22);
  EXPECT_EQ(be_get_i16(buf, 2), -1);  // parameter 1 in word 1
  intptr_t p2 = 0;
  std::memcpy(&p2, buf + 4, sizeof p2);  // parameter 2, pointer-wide, from byte 4
  EXPECT_EQ(p2, reinterpret_cast<intptr_t>(&marker));

  int16_t number = 0, p1 = 0;
  int32_t mtag = 0;
  ASSERT_TRUE(PLAT_TIMEOUT_MSG_DECODE(buf, count, &number, &p1, &p2, &mtag));
  EXPECT_EQ(number, PLAT_MSG_TIMEOUT);
  EXPECT_EQ(p1, -1);
  EXPECT_EQ(p2, reinterpret_cast<intptr_t>(&marker));
  EXPECT_EQ(mtag, tag);
  EXPECT_FALSE(PLAT_TIMEOUT_MSG_DECODE(buf, count - 1, &number, &p1, &p2, &mtag));
}

TEST_F(TimerTest, TimersExpireInOrderOfTheirDeadlines) {
  int16_t late = 0, early = 0;
  ASSERT_EQ(SIGNALTIMEOUT(8, 2, 0, &late), PLAT_CCE);
  ASSERT_EQ(SIGNALTIMEOUT(3, 1, 0, &early), PLAT_CCE);
  ASSERT_EQ(receive(-1), FESYSMESS);
  EXPECT_EQ(be_get_i16(buf, 2), 1);
  ASSERT_EQ(receive(-1), FESYSMESS);
  EXPECT_EQ(be_get_i16(buf, 2), 2);
}

// The wait learns to wake sooner than a timer's deadline (wake-ups of an
// idle processor come late) and waits out the rest: no expiry ever comes
// before its deadline.
TEST_F(TimerTest, NoTimerExpiresBeforeItsDeadline) {
  for (int i = 0; i < 40; ++i) {
    int64_t deadline = PLAT_MONO_US() + 10000;
    ASSERT_EQ(SIGNALTIMEOUT(1, 1, 0), PLAT_CCE);
    ASSERT_EQ(receive(-1), FESYSMESS);
    ASSERT_GE(PLAT_MONO_US(), deadline) << "timer " << i;
  }
}

TEST_F(TimerTest, CancelledTimerIsNotDeliveredEvenWhenItsExpiryIsQueued) {
  int16_t a = 0, b = 0, c = 0;
  ASSERT_EQ(SIGNALTIMEOUT(1, 1, 0, &a), PLAT_CCE);
  ASSERT_EQ(SIGNALTIMEOUT(2, 2, 0, &b), PLAT_CCE);
  ASSERT_EQ(SIGNALTIMEOUT(3000, 3, 0, &c), PLAT_CCE);
  DELAY(5);
  // Both expiries are queued at the first wait; the read takes the first.
  ASSERT_EQ(receive(-1), FESYSMESS);
  EXPECT_EQ(be_get_i16(buf, 2), 1);
  EXPECT_EQ(CANCELTIMEOUT(b), PLAT_CCE);  // queued, not yet read: withdrawn
  EXPECT_EQ(CANCELTIMEOUT(c), PLAT_CCE);  // still running
  EXPECT_EQ(receive(20), FETIMEDOUT);
  EXPECT_EQ(CANCELTIMEOUT(b), PLAT_CCG);  // gone
  EXPECT_EQ(CANCELTIMEOUT(a), PLAT_CCG);  // already read
  EXPECT_EQ(SIGNALTIMEOUT(0), PLAT_CCG);  // a bad value
  EXPECT_EQ(SIGNALTIMEOUT(-5), PLAT_CCG);
}

// Timers that expire by a call: in deadline order among the message timers
// (and among each other, many set and cancelled out of order), never early,
// a cancelled one never called; a call that readied work ends the wait on
// any file, even one without a limit and with nothing outstanding, while a
// wait on one file goes on.
struct CALLS {
  std::vector<int32_t> order;  // ctx of each call
  std::vector<int64_t> late;   // node us past the deadline
  std::vector<int64_t> deadline = std::vector<int64_t>(64, 0);
};
CALLS* calls = nullptr;
bool note_call(intptr_t ctx, int32_t) {
  calls->order.push_back(static_cast<int32_t>(ctx));
  calls->late.push_back(PLAT_MONO_US() - calls->deadline[static_cast<size_t>(ctx)]);
  return true;
}

TEST_F(TimerTest, CallTimersExpireInOrderWithoutAMessageAndEndTheWaitOnAnyFile) {
  CALLS c;
  calls = &c;
  // Set out of order, some cancelled: the heap gives the rest in order.
  const int32_t cs[] = {7, 2, 9, 4, 4, 1, 12, 3, 6, 5};
  int16_t tags[10] = {};
  for (int i = 0; i < 10; ++i) {
    c.deadline[static_cast<size_t>(i)] = PLAT_MONO_US() + cs[i] * 10000;
    ASSERT_EQ(PLAT_TIMER_CALL(cs[i], note_call, i, &tags[i]), PLAT_CCE);
  }
  int16_t message = 0;
  ASSERT_EQ(SIGNALTIMEOUT(8, 77, 0, &message), PLAT_CCE);
  EXPECT_EQ(CANCELTIMEOUT(tags[2]), PLAT_CCE);
  EXPECT_EQ(CANCELTIMEOUT(tags[7]), PLAT_CCE);
  // Nothing outstanding: the wait on any file waits for the call timers,
  // and each wait ends with at least one call (two of them share 4 cs).
  for (int waits = 0; c.order.size() < 8 && waits < 8; ++waits) {
    size_t before = c.order.size();
    int16_t fn = -1;
    EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, -1), PLAT_CCL);
    EXPECT_EQ(fn, -1);
    int16_t err = 0;
    FILE_GETINFO_(-1, &err);
    EXPECT_EQ(err, FETIMEDOUT);
    EXPECT_GT(c.order.size(), before);
  }
  EXPECT_EQ(c.order, (std::vector<int32_t>{5, 1, 3, 4, 9, 8, 0, 6}));
  for (int64_t l : c.late) EXPECT_GE(l, 0);
  EXPECT_EQ(CANCELTIMEOUT(tags[5]), PLAT_CCG);  // called already
  // The message timer came as a message, between the calls of 7 and 12 cs.
  ASSERT_EQ(receive(0), FESYSMESS);
  EXPECT_EQ(be_get_i16(buf, 2), 77);
  // No timer and nothing outstanding: no wait.
  int16_t fn = -1;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, -1), PLAT_CCL);
  int16_t err = 0;
  FILE_GETINFO_(-1, &err);
  EXPECT_EQ(err, FENONEOUT);
  // A wait on $RECEIVE is not ended by a call; its message still comes.
  c.deadline[20] = PLAT_MONO_US() + 10000;
  ASSERT_EQ(PLAT_TIMER_CALL(1, note_call, 20, nullptr), PLAT_CCE);
  ASSERT_EQ(SIGNALTIMEOUT(4, 5, 0), PLAT_CCE);
  ASSERT_EQ(receive(-1), FESYSMESS);
  EXPECT_EQ(be_get_i16(buf, 2), 5);
  EXPECT_EQ(c.order.back(), 20);
  EXPECT_EQ(PLAT_TIMER_CALL(0, note_call, 0, nullptr), PLAT_CCG);
  calls = nullptr;
}

TEST_F(TimerTest, ProcessTimeoutCountsThisProcessesCpuTime) {
  int32_t tag = 0;
  ASSERT_EQ(SIGNALPROCESSTIMEOUT(2, 9, 77, &tag), PLAT_CCE);
  ASSERT_EQ(READUPDATEX(0, buf, sizeof buf), PLAT_CCE);
  auto t0 = Clock::now();
  bool got = false;
  volatile uint64_t spin = 0;
  while (!got && Clock::now() - t0 < std::chrono::seconds(20)) {
    for (int i = 0; i < 1000000; ++i) spin = spin + static_cast<uint64_t>(i);
    int16_t fn = 0;
    got = AWAITIOX(&fn, nullptr, nullptr, nullptr, 0) != PLAT_CCL || [] {
      int16_t e = 0;
      FILE_GETINFO_(0, &e);
      return e == FESYSMESS;
    }();
  }
  ASSERT_TRUE(got);
  int16_t number = 0, p1 = 0;
  intptr_t p2 = 0;
  int32_t mtag = 0;
  ASSERT_TRUE(PLAT_TIMEOUT_MSG_DECODE(buf, sizeof buf, &number, &p1, &p2, &mtag));
  EXPECT_EQ(number, PLAT_MSG_PROCESSTIMEOUT);
  EXPECT_EQ(p1, 9);
  EXPECT_EQ(p2, 77);
  EXPECT_EQ(mtag, tag);
  REPLYX();

  // Cancelled before it expires: nothing comes.
  ASSERT_EQ(SIGNALPROCESSTIMEOUT(1, 0, 0, &tag), PLAT_CCE);
  EXPECT_EQ(CANCELPROCESSTIMEOUT(tag), PLAT_CCE);
  for (int i = 0; i < 20000000; ++i) spin = spin + static_cast<uint64_t>(i);
  EXPECT_EQ(receive(5), FETIMEDOUT);
}

TEST_F(TimerTest, TheTestClockScaleSpeedsTimersUp) {
  setenv("KAVO_CLOCK_SCALE", "20", 1);
  PLAT_CLOCK_RELOAD();
  auto t0 = Clock::now();
  ASSERT_EQ(SIGNALTIMEOUT(200), PLAT_CCE);  // two seconds of node time
  int16_t err = receive(-1);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  unsetenv("KAVO_CLOCK_SCALE");
  PLAT_CLOCK_RELOAD();
  EXPECT_EQ(err, FESYSMESS);
  EXPECT_GE(s, 0.09);
  EXPECT_LT(s, 1.5);
}

TEST_F(TimerTest, DelayBlocksForItsTime) {
  auto t0 = Clock::now();
  DELAY(10);
  double s = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_GE(s, 0.095);
  EXPECT_LT(s, 10.0);
  t0 = Clock::now();
  DELAY(0);
  DELAY(-3);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - t0).count(), 0.05);
}

}  // namespace
