// The process, file and environment routines and the Measure user counters,
// in a node of their own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/clock.h"

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/node/node.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_proc.h"
#include "testing/node_fixture.h"

// Named in a backtrace: the test program exports its symbols.
__attribute__((noinline)) void proc_name_probe(char* text31) {
  // LB_PROC_NAME writes the name of the function that calls it into text31, so this function needs
  // a frame of its own: inlined, it would not appear in the backtrace by name.
  LB_PROC_NAME(text31);
  asm volatile("" ::: "memory");  // keeps the call from becoming a jump
}
void proc_name_outer(char* text31, int16_t levels);
__attribute__((noinline)) void proc_name_outer(char* text31, int16_t levels) {
  // Called with levels 0, this yields the name of proc_name_outer itself, the same as leaving
  // levels out.
  LB_PROC_NAME(text31, levels);
  asm volatile("" ::: "memory");  // keeps the call from becoming a jump
}

namespace {

// Counter names are looked up as 16 blank-padded characters. The argument must not exceed 16: the
// unsigned subtraction would wrap and the string constructor would throw.
std::string pad16(const std::string& s) { return s + std::string(16 - s.size(), ' '); }

TEST(MeasUserCounters, FixedAndNamedCountersCountAndBadNamesDoNothing) {
  TestNode node;
  for (int i = 0; i < 3; ++i) LB_MEAS_BUMP_USER_COUNTER(1);
  LB_MEAS_BUMP_USER_COUNTER(2);
  LB_MEAS_BUMP_USER_COUNTER(3);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(pad16("TRANSACTIONS").c_str()), 3);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(pad16("CONNECTIVITY").c_str()), 1);
  LB_MEAS_CNAME("REQ", 3);
  LB_MEAS_CNAME("REQ", 3);
  // The prefix "ACCUM-" and 11 characters make 17, one more than a counter name holds. The lookup
  // under the name cut to 16 finds 0, so a name that is too long is dropped, not shortened.
  LB_MEAS_CNAME("ELEVENCHARS", 11);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(pad16("ACCUM-REQ").c_str()), 2);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(pad16("ACCUM-ELEVENCHAR").c_str()), 0);
  // The table holds 100 names: the 101st distinct one is not counted.
  for (int i = 0; i < 99; ++i) {
    // REQ and N0 to N98 make exactly 100 names. That N98 is still counted shows that the refused
    // ELEVENCHARS took no place in the table.
    std::string n = "N" + std::to_string(i);
    LB_MEAS_CNAME(n.data(), static_cast<int16_t>(n.size()));
  }
  LB_MEAS_CNAME("LATE", 4);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(pad16("ACCUM-N98").c_str()), 1);
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(pad16("ACCUM-LATE").c_str()), 0);
}

// Counts the attempts across the whole process and is not reset, so the expected values 1 and 2
// hold for one run of the test per process.
int g_init_calls = 0;
// Fails the first attempt with a nonzero result and leaves id alone; later attempts go to the real
// routine.
int16_t failing_first_init(const char* name16, int16_t* id) {
  if (++g_init_calls == 1) return 1;
  return MEASCOUNTERBUMPINIT(name16, id);
}

// A counter whose initialisation failed is tried again only after five
// minutes of the node clock (here run 1000 times as fast as real time).
TEST(MeasUserCounters, FailedInitialisationIsRetriedAfterFiveMinutes) {
  TestNode node;
  // The variable has to be set before the clock is reloaded; the end of the test keeps the same
  // order when it clears it.
  setenv("KAVO_CLOCK_SCALE", "1000", 1);
  PLAT_CLOCK_RELOAD();
  LB_MEAS_SET_INIT_HOOK(failing_first_init);
  const std::string name = pad16("ACCUM-RETRY");
  LB_MEAS_CNAME("RETRY", 5);
  // Real microseconds, taken after the failed attempt, so a wait measured from here is never
  // shorter than the time since that attempt.
  int64_t failed_at = PLAT_REAL_MONO_US();
  EXPECT_EQ(g_init_calls, 1);
  LB_MEAS_CNAME("RETRY", 5);
  EXPECT_EQ(g_init_calls, 1) << "no new attempt at once";
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // 150 s of node time
  LB_MEAS_CNAME("RETRY", 5);
  EXPECT_EQ(g_init_calls, 1) << "no new attempt before five minutes";
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(name.c_str()), 0);
  while (PLAT_REAL_MONO_US() - failed_at < 330000) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop waited 330000 real microseconds, which is 330 s of node time and so 30 s past the
  // five minutes.
  LB_MEAS_CNAME("RETRY", 5);
  EXPECT_EQ(g_init_calls, 2) << "tried again after five minutes";
  LB_MEAS_CNAME("RETRY", 5);
  EXPECT_EQ(g_init_calls, 2);
  // Five calls were made: the first failed, the next two came too early, and only the last two
  // counted.
  EXPECT_EQ(MEAS_USER_COUNTER_VALUE(name.c_str()), 2) << "counted from the successful attempt on";
  // The hook is not tied to the node, so it is taken out here before other tests count anything.
  LB_MEAS_SET_INIT_HOOK(nullptr);
  unsetenv("KAVO_CLOCK_SCALE");
  unsetenv("KAVO_CLOCK_EPOCH_US");
  PLAT_CLOCK_RELOAD();
}

TEST(ReadFile, ModesAtEndOfFileAndCountRead) {
  TestNode node;
  std::string vol = NODE_VOLUME_PATH("$DATA");
  std::filesystem::create_directories(vol + "/SUB");
  // The temporary stream is closed at the end of this statement, so the five bytes are in the file
  // before it is opened.
  std::ofstream(vol + "/SUB/FILE") << "hello";
  int16_t f = -1;
  ASSERT_EQ(FILE_OPEN_("$DATA.SUB.FILE", 14, &f), FEOK);
  char b[16];
  int16_t n = -1;
  // The result -1 means that data was read. This call takes all five bytes and leaves the file at
  // its end for the calls below.
  EXPECT_EQ(LB_READFILE(0, nullptr, f, b, sizeof b, &n), -1);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(b, 5), "hello");
  EXPECT_EQ(LB_READFILE(0, nullptr, f, b, sizeof b), 0) << "end of file in mode 0";
  EXPECT_EQ(LB_READFILE(1, nullptr, f, b, sizeof b), 1) << "end of file in mode 1";
  // A mode other than 0 and 1 gives the same result at end of file as mode 0.
  EXPECT_EQ(LB_READFILE(7, nullptr, f, b, sizeof b), 0);
  int16_t item = 0, len = 0;
  EXPECT_EQ(LB_FILE_GETINFOLIST_ITEM(f, 1, &item, sizeof item, &len), FEOK);
  EXPECT_GT(item, 0) << "the name's length";
  FILE_CLOSE_(f);
}

TEST(ProcRoutines, NamesProcessesAndTheCaller) {
  TestNode node;
  EXPECT_EQ(LB_PROCESS_EXISTS("$NOSUCH", 7), 0);
  // Six characters, blank-padded, and the zero byte. The name carries no system part, so the
  // conversion has to leave it as it is.
  char name[7] = "$KAVO ";
  LB_PNAMETOLOCAL(name);
  EXPECT_EQ(std::string(name, 6), "$KAVO ");
  uint8_t internal[24];
  ASSERT_GT(LB_FNAMEEXPANDX("$DATA.SUB.FILE", internal), 0);
  char text[40];
  int16_t len = LB_FNAMECOLLAPSEX(internal, text);
  // The text is searched, not compared, because the collapsed name may carry more than the part
  // that was given; len bounds it, so no zero byte is relied on.
  EXPECT_NE(std::string(text, static_cast<size_t>(len)).find("$DATA.SUB.FILE"), std::string::npos);
  char who[32] = {};
  proc_name_probe(who);
  // The name has 15 characters and is padded with 16 blanks to 31; the last byte of the array
  // stays zero.
  EXPECT_EQ(std::string(who, 31), "proc_name_probe" + std::string(16, ' '));
  char up[32] = {};
  proc_name_outer(up, 0);
  EXPECT_EQ(std::string(up, 15), "proc_name_outer");
  // The same buffer brings the name in, with its length in alen, and is the area for the result; 0
  // says that there is no such assign.
  char assign[64] = "NOSUCH";
  int16_t alen = 6;
  EXPECT_EQ(LB_GET_ASSIGN(assign, sizeof assign, &alen), 0);
  int16_t f = 3;
  EXPECT_EQ(LB_FILE_OPEN_CHECK_ABEND("X", 1, &f), 0) << "an open file number opens nothing";
}

}  // namespace
