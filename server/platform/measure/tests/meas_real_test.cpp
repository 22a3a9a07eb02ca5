// The real backend: a busy process over a two-second window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_layout.h"
#include "platform/proc/procinfo.h"
#include "platform/time/time.h"
#include "testing/node_fixture.h"

namespace {

std::vector<uint8_t> process_record(int16_t cpu, int16_t pin) {
  std::vector<uint8_t> r(40, ' ');
  be_put_i16(r.data(), 0, MEAS_INDEX_PROCESS);
  be_put_i16(r.data(), 2, 40);
  be_put_i16(r.data(), 4, cpu);
  be_put_i16(r.data(), 6, pin);
  return r;
}

TEST(MeasReal, BusyProcessShowsCpuTimeOverATwoSecondWindow) {
  TestNode node("VOLUME $DATA\nBACKEND cpu real\nBACKEND process real\n");
  pid_t busy = fork();
  ASSERT_GE(busy, 0);
  if (busy == 0) {
    volatile uint64_t x = 0;
    for (;;) x = x + 1;
  }
  struct Reap {
    pid_t pid;
    ~Reap() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{busy};
  auto rec = process_record(PI_CPU_OF_PID(busy), static_cast<int16_t>(PI_PIN_OF_PID(busy)));
  std::vector<uint8_t> buf(62, 0);
  be_put_i16(buf.data(), 0, 50);
  be_put_i16(buf.data(), 4 + 2 * MEAS_INDEX_PROCESS, 62);
  buf.insert(buf.end(), rec.begin(), rec.end());
  buf.resize(buf.size() + 4);
  be_put_i16(buf.data(), buf.size() - 4, 51);
  be_put_i16(buf.data(), buf.size() - 2, 4);
  be_put_i16(buf.data(), 2, static_cast<int16_t>(buf.size()));

  char ctl[200];
  std::memset(ctl, 0xFF, sizeof ctl);
  int16_t fn = -1, id = -1;
  ASSERT_EQ(MEASOPEN("$DATA.MEAS.DREAL", 16, &fn), 0);
  ASSERT_EQ(MEASCONFIGURE(ctl, fn, &id, reinterpret_cast<const char*>(buf.data())), 0);
  ASSERT_EQ(MEASCONTROL(ctl, id, 0, -1, 2000000), 0);
  char cur[1764];
  int32_t len = 0;
  ASSERT_EQ(MEASREADACTIVE(ctl, id, reinterpret_cast<const char*>(rec.data()), cur, sizeof cur, &len), 0);
  int64_t start_lct = CONVERTTIMESTAMP(be_get_i64(cur, MEAS_PROCESS_START_TIME), CT_GMT_TO_LCT);
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(MEASCONTROL(ctl, id, -1, 0), 0);

  char out[32000];
  int32_t got = 0;
  int64_t cont = 0;
  ASSERT_EQ(MEASREAD_DIFF_(fn, nullptr, 0, out, sizeof out, &got, &cont, start_lct, -1, 2000000, 1), 0);
  ASSERT_EQ(got, MEAS_LEN_PROCESS);
  EXPECT_EQ(be_get_i32(out, MEAS_PROCESS_OSS_PID), busy);
  EXPECT_GT(be_get_i64(out, MEAS_PROCESS_CPU_BUSY_TIME), 0);
  int64_t delta = be_get_i64(out, MEAS_PROCESS_DELTA_TIME);
  EXPECT_GT(delta, 1900000);
  EXPECT_LT(delta, 2100000);
  EXPECT_EQ(MEASCLOSE(fn), 0);
}

}  // namespace
