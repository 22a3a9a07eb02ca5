// Process pairs with real processes: a counter held by a pair survives the
// primary's end (and its CPU's failure), the name moves to the backup, the
// backup is replaced; the primary's children wait for the new primary to
// adopt them; CPU and node events reach a process that asked for them; a
// process created in a CPU ends when that CPU goes down.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "testing/proc_fixture.h"

namespace {

struct MEMBERS {
  int16_t result = -1;
  int16_t primary[10], backup[10];
  int32_t primary_pid = -1, backup_pid = -1;
};

int32_t pid_of(const int16_t* h) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) | static_cast<uint16_t>(h[4]));
}

MEMBERS members(const char* name) {
  MEMBERS m;
  m.result = PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, m.primary, m.backup, name,
                                  static_cast<int16_t>(std::strlen(name)));
  m.primary_pid = pid_of(m.primary);
  m.backup_pid = pid_of(m.backup);
  return m;
}

// Waits (at most ms) until the pair has a live backup other than not_pid.
MEMBERS wait_backup(const char* name, int32_t not_pid, int ms) {
  int64_t until = PLAT_REAL_MONO_US() + int64_t{ms} * 1000;
  MEMBERS m;
  do {
    m = members(name);
    if (m.result == 0 && m.backup_pid != not_pid && m.backup_pid != -1) return m;
    usleep(20000);
  } while (PLAT_REAL_MONO_US() < until);
  return m;
}

// Waits until the name belongs to pid; the time it took in ms, or -1.
int64_t wait_name_moves(const char* name, int32_t pid, int ms) {
  int64_t start = PLAT_REAL_MONO_US(), until = start + int64_t{ms} * 1000;
  do {
    MEMBERS m = members(name);
    if (m.primary_pid == pid) {
      // Bound too: an open reaches it.
      int16_t fn = -1;
      if (FILE_OPEN_(name, static_cast<int16_t>(std::strlen(name)), &fn) == FEOK) {
        FILE_CLOSE_(fn);
        return (PLAT_REAL_MONO_US() - start) / 1000;
      }
    }
    usleep(10000);
  } while (PLAT_REAL_MONO_US() < until);
  return -1;
}

std::string ask(int16_t fn, const std::string& text, int16_t* error) {
  char b[256];
  std::memcpy(b, text.data(), text.size());
  int32_t n = 0;
  *error = FEOK;
  if (WRITEREADX(fn, b, static_cast<int32_t>(text.size()), sizeof b, &n) != PLAT_CCE) FILE_GETINFO_(fn, error);
  return std::string(b, static_cast<size_t>(std::max(n, 0)));
}

std::pair<int16_t, int16_t> pair_words(const int16_t* h) {
  const int16_t attrs[] = {47, 62};
  int16_t v[4] = {0, 0, 0, 0}, len = 0;
  int16_t r = PROCESS_GETINFOLIST_(-1, nullptr, nullptr, 0, h, attrs, 2, v, 4, &len);
  if (r != PI_OK) return {-9, r};
  return {be_get_i16(reinterpret_cast<char*>(v), 0), be_get_i16(reinterpret_cast<char*>(v), 2)};
}

void start_pair(TestProcNode& node) {
  node.add_program("$SYSTEM.SYSTEM.PAIRCTR", KAVO_PAIR_COUNTER_PATH);
  int16_t h[10], detail = 0, dlen = 0;
  char desc[64];
  ASSERT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.PAIRCTR", 22, nullptr, 0, nullptr, 0, nullptr, 0, -1, 0, h, &detail, 1,
                            "$PCTR", 5, desc, sizeof desc, &dlen),
            FEOK)
      << detail;
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "");
  ASSERT_EQ(PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0), FEOK);
}

TEST(ProcessPair, CounterSurvivesThePrimarysAbendAndANewBackupIsMade) {
  TestProcNode node;
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  start_pair(node);
  MEMBERS m = wait_backup("$PCTR", -1, 60000);
  ASSERT_EQ(m.result, 0) << "the primary made its backup";
  EXPECT_NE(m.primary[1], m.backup[1]) << "the backup runs in another CPU";
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(m.primary, m.backup), 1);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(m.backup, m.primary), 1);
  EXPECT_EQ(pair_words(m.primary), std::make_pair(int16_t{1}, int16_t{1}));
  EXPECT_EQ(pair_words(m.backup), std::make_pair(int16_t{0}, int16_t{1}));
  int16_t by_name[10];
  ASSERT_EQ(FILENAME_TO_PROCESSHANDLE_("$PCTR", 5, by_name), FEOK);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(by_name, m.primary), 2) << "the name is the primary's";

  int16_t fn = -1, e = 0;
  ASSERT_EQ(FILE_OPEN_("$PCTR", 5, &fn), FEOK);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ask(fn, "INC", &e), std::to_string(i));

  // The primary abends.
  ASSERT_EQ(kill(m.primary_pid, SIGKILL), 0);
  int64_t took = wait_name_moves("$PCTR", m.backup_pid, 2000);
  ASSERT_GE(took, 0) << "the backup took the name within 2 s";
  // The old opener reconnects once and is unknown there until it opens again.
  ask(fn, "GET", &e);
  EXPECT_EQ(e, 60);
  FILE_CLOSE_(fn);
  ASSERT_EQ(FILE_OPEN_("$PCTR", 5, &fn), FEOK);
  EXPECT_EQ(ask(fn, "GET", &e), "3 1 1 " + std::to_string(m.backup_pid)) << "value, takeovers, reason, pid";
  EXPECT_EQ(ask(fn, "INC", &e), "4");

  // The new primary made a new backup; when that one ends, another comes.
  MEMBERS m2 = wait_backup("$PCTR", m.primary_pid, 60000);
  ASSERT_EQ(m2.result, 0);
  EXPECT_EQ(m2.primary_pid, m.backup_pid);
  ASSERT_EQ(kill(m2.backup_pid, SIGKILL), 0);
  MEMBERS m3 = wait_backup("$PCTR", m2.backup_pid, 60000);
  ASSERT_EQ(m3.result, 0) << "the primary replaced its backup after -101";
  EXPECT_EQ(m3.primary_pid, m.backup_pid);

  // A second takeover, now by the failure of the primary's CPU.
  EXPECT_EQ(ask(fn, "INC", &e), "5");
  ASSERT_EQ(PI_CPU_SET_DOWN(m3.primary[1], true), 0);
  took = wait_name_moves("$PCTR", m3.backup_pid, 3000);
  PI_CPU_SET_DOWN(m3.primary[1], false);
  ASSERT_GE(took, 0);
  FILE_CLOSE_(fn);
  ASSERT_EQ(FILE_OPEN_("$PCTR", 5, &fn), FEOK);
  EXPECT_EQ(ask(fn, "GET", &e), "5 1 2 " + std::to_string(m3.backup_pid));
  FILE_CLOSE_(fn);
}

// Ended, or a zombie waiting for its creator.
bool ended(int32_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (f == nullptr) return true;
  char line[512] = {};
  size_t n = std::fread(line, 1, sizeof line - 1, f);
  std::fclose(f);
  const char* close = std::strrchr(line, ')');
  return n == 0 || close == nullptr || close[1] == '\0' || close[2] == 'Z';
}

TEST(ProcessPair, AProcessCreatedInACpuEndsWhenTheCpuGoesDown) {
  TestProcNode node;
  if (PI_CPU_COUNT() < 2) GTEST_SKIP() << "needs two logical CPUs";
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  const int16_t down = static_cast<int16_t>(PI_CPU_COUNT() - 1), other = 0;
  int32_t pid[2] = {-1, -1};
  const int16_t cpus[2] = {down, other};
  const char* names[2] = {"$ECHD", "$ECHO"};
  for (int i = 0; i < 2; ++i) {
    int16_t h[10], detail = 0, dlen = 0;
    char desc[64];
    ASSERT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, cpus[i], h, &detail, 1,
                              names[i], 5, desc, sizeof desc, &dlen),
              FEOK)
        << detail;
    pid[i] = pid_of(h);
    // Joined once its name answers an open.
    int16_t fn = -1;
    for (int t = 0; t < 250 && FILE_OPEN_(names[i], 5, &fn) != FEOK; ++t) usleep(20000);
    ASSERT_GE(fn, 0) << names[i];
    FILE_CLOSE_(fn);
  }
  ASSERT_EQ(PI_CPU_SET_DOWN(down, true), 0);
  int64_t until = PLAT_REAL_MONO_US() + 10000000;
  while (!ended(pid[0]) && PLAT_REAL_MONO_US() < until) usleep(20000);
  const bool down_ended = ended(pid[0]), other_ended = ended(pid[1]);
  PI_CPU_SET_DOWN(down, false);
  EXPECT_TRUE(down_ended) << "the process of the CPU that went down";
  EXPECT_FALSE(other_ended) << "a process of another CPU";
  kill(pid[1], SIGKILL);
  if (!down_ended) kill(pid[0], SIGKILL);
}

// An opener of a single named process that dies hears of it at its next
// operation: nobody takes the name over, so there is nothing to wait for
// (the wait for a pair's new primary would hold up the whole opener).
TEST(ProcessPair, AnOpenerOfASingleProcessThatDiedGetsItsErrorAtOnce) {
  TestProcNode node;
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  int16_t h[10], detail = 0, dlen = 0;
  char desc[64];
  ASSERT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.ECHO", 19, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, h, &detail, 1,
                            "$ECHS", 5, desc, sizeof desc, &dlen),
            FEOK)
      << detail;
  char st[600];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "");
  ASSERT_EQ(PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0), FEOK);
  int16_t fn = -1, e = 0;
  for (int t = 0; t < 250 && FILE_OPEN_("$ECHS", 5, &fn) != FEOK; ++t) usleep(20000);
  ASSERT_GE(fn, 0);
  EXPECT_EQ(ask(fn, "hello", &e), "hello") << "error " << e;
  const int32_t pid = pid_of(h);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  int64_t until = PLAT_REAL_MONO_US() + 10000000;
  while (!ended(pid) && PLAT_REAL_MONO_US() < until) usleep(20000);
  // The first operation finds the path down, the next one would reconnect.
  const int64_t t0 = PLAT_REAL_MONO_US();
  for (int i = 0; i < 2; ++i) {
    ask(fn, "again", &e);
    EXPECT_NE(e, FEOK);
  }
  const int64_t waited_ms = (PLAT_REAL_MONO_US() - t0) / 1000;
  // The takeover wait is 2 s; an answer from the path itself is immediate.
  EXPECT_LT(waited_ms, 1000) << "the opener waited for a new holder of the name";
  FILE_CLOSE_(fn);
}

TEST(ProcessPair, CheckpointsAndPairInfoOfASingleProcess) {
  TestProcNode node;
  char area[8] = {0};
  EXPECT_EQ(PLAT_CHECKPOINT_AREA(0, area, 8), FEINVALOP);
  EXPECT_EQ(PLAT_CHECKPOINT_AREA(1, area, PAIR_AREA_MAX + 1), FEINVALOP);
  ASSERT_EQ(PLAT_CHECKPOINT_AREA(1, area, 8), FEOK);
  EXPECT_EQ(CHECKPOINTX(2), FEINVALOP) << "an area never registered";
  EXPECT_EQ(CHECKPOINTX(1), FEPATHDOWN) << "no backup";
  EXPECT_EQ(CHECKMONITOR(), -1) << "not a backup";
  int16_t p[10], b[10];
  EXPECT_EQ(PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p, b), 5) << "unnamed";
  EXPECT_EQ(PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p, b, "$NONE", 5), 9);
  int16_t d = 0;
  EXPECT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.X", 16, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, nullptr, &d, 3), 2)
      << "an unnamed process has no pair";
  EXPECT_EQ(d, 9);
}

// The next message of a kind on $RECEIVE within 3 s (empty when none); the
// messages before it are answered and dropped.
std::vector<char> next_message(int16_t rcv, int16_t kind) {
  int64_t until = PLAT_REAL_MONO_US() + 3000000;
  while (PLAT_REAL_MONO_US() < until) {
    char b[64];
    READUPDATEX(rcv, b, sizeof b, nullptr, 1);
    int16_t f = rcv;
    int32_t n = 0, tag = 0;
    AWAITIOX(&f, nullptr, &n, &tag, 300);
    int16_t e = 0;
    FILE_GETINFO_(rcv, &e);
    if (e == FESYSMESS || e == FEOK) {
      REPLYX();
      if (n >= 2 && be_get_i16(b, 0) == kind) return std::vector<char>(b, b + n);
    }
  }
  return {};
}

// The deletion message -101 of the process pid within ms (empty when none);
// the messages before it are answered and dropped.
std::vector<char> deletion_of(int16_t rcv, int32_t pid, int ms) {
  int64_t until = PLAT_REAL_MONO_US() + int64_t{ms} * 1000;
  while (PLAT_REAL_MONO_US() < until) {
    char b[128];
    READUPDATEX(rcv, b, sizeof b, nullptr, 1);
    int16_t f = rcv;
    int32_t n = 0, tag = 0;
    AWAITIOX(&f, nullptr, &n, &tag, 300);
    int16_t e = 0;
    FILE_GETINFO_(rcv, &e);
    if (e != FESYSMESS && e != FEOK) continue;
    REPLYX();
    if (n < 22 || be_get_i16(b, 0) != PLAT_MSG_DELETION) continue;
    int16_t h[10];
    for (int i = 0; i < 10; ++i) h[i] = be_get_i16(b, 2 + 2 * static_cast<size_t>(i));
    if (pid_of(h) == pid) return std::vector<char>(b, b + n);
  }
  return {};
}

bool wait_ended(int32_t pid, int ms) {
  int64_t until = PLAT_REAL_MONO_US() + int64_t{ms} * 1000;
  while (!ended(pid) && PLAT_REAL_MONO_US() < until) usleep(20000);
  return ended(pid);
}

// "<pid> <descriptor>" of a CHILD answer.
std::pair<int32_t, std::string> child_of(const std::string& answer) {
  size_t sp = answer.find(' ');
  if (sp == std::string::npos) return {-1, answer};
  return {std::atoi(answer.c_str()), answer.substr(sp + 1)};
}

// Children of a pair's primary outlive its end for their wait: the one the
// new primary opens is adopted (its creator is the new primary, whose watch
// hears of its end, as any process's watch of a process not its child
// does); the one nobody opens ends after its wait; and when the whole pair
// ends, its children end at once, whatever their wait.
TEST(ProcessPair, ChildrenOfAPrimaryWaitForItsPairsNewPrimaryToAdoptThem) {
  TestProcNode node;
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  node.add_program("$SYSTEM.SYSTEM.ECHO", KAVO_ECHO_PATH);
  int16_t rcv = -1;
  ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 1, 4), FEOK);
  start_pair(node);
  MEMBERS m = wait_backup("$PCTR", -1, 60000);
  ASSERT_EQ(m.result, 0);
  int16_t fn = -1, e = 0;
  ASSERT_EQ(FILE_OPEN_("$PCTR", 5, &fn), FEOK);
  auto [adopted, adopted_desc] = child_of(ask(fn, "CHILD 60000", &e));
  auto [left, left_desc] = child_of(ask(fn, "CHILD 3000", &e));
  ASSERT_GT(adopted, 0) << adopted_desc;
  ASSERT_GT(left, 0) << left_desc;
  int16_t adopted_h[10], me[10];
  ASSERT_EQ(FILENAME_TO_PROCESSHANDLE_(adopted_desc.data(), static_cast<int16_t>(adopted_desc.size()), adopted_h),
            FEOK);
  // This process watches a process that is no child of its own.
  EXPECT_EQ(PLAT_PROC_WATCH_END(adopted_h), FEOK);
  EXPECT_EQ(PLAT_PROC_WATCH_END(adopted_h), FEOK) << "watched once";
  EXPECT_EQ(PLAT_PROC_WATCH_END(m.primary), FEOK) << "its own child";
  PROCESSHANDLE_GETMINE_(me);
  EXPECT_EQ(PLAT_PROC_WATCH_END(me), FEINVALOP);

  ASSERT_EQ(kill(m.primary_pid, SIGKILL), 0);
  ASSERT_GE(wait_name_moves("$PCTR", m.backup_pid, 2000), 0);
  EXPECT_FALSE(ended(adopted)) << "a child outlives its creator while the pair takes over";
  EXPECT_FALSE(ended(left));
  FILE_CLOSE_(fn);
  ASSERT_EQ(FILE_OPEN_("$PCTR", 5, &fn), FEOK);
  EXPECT_EQ(ask(fn, "ADOPT " + adopted_desc, &e), "0 0");
  EXPECT_TRUE(wait_ended(left, 15000)) << "nobody adopted it: it ends after its wait";
  EXPECT_FALSE(ended(adopted));
  int16_t mom[10];
  ASSERT_EQ(PROCESS_GETINFO_(adopted_h, nullptr, 0, nullptr, nullptr, mom), FEOK);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(mom, m.backup), 2) << "the new primary is its creator";

  ASSERT_EQ(kill(adopted, SIGKILL), 0);
  std::vector<char> d = deletion_of(rcv, adopted, 5000);
  ASSERT_GE(d.size(), 28u) << "this process's watch";
  EXPECT_EQ(be_get_i16(d.data(), 22), 1);
  EXPECT_EQ(be_get_i32(d.data(), 24), -1) << "not our child: its status is its parent's";
  std::string ends;
  for (int t = 0; t < 250 && (ends = ask(fn, "ENDS", &e)) != "1"; ++t) usleep(20000);
  EXPECT_EQ(ends, "1") << "the new primary's watch of its adopted child";

  // The whole pair ends: nobody holds the name, the child does not wait.
  MEMBERS m2 = wait_backup("$PCTR", m.primary_pid, 60000);
  ASSERT_EQ(m2.result, 0);
  auto [orphan, orphan_desc] = child_of(ask(fn, "CHILD 60000", &e));
  ASSERT_GT(orphan, 0) << orphan_desc;
  FILE_CLOSE_(fn);
  kill(m2.backup_pid, SIGSTOP);
  kill(m2.primary_pid, SIGSTOP);
  kill(m2.backup_pid, SIGKILL);
  kill(m2.primary_pid, SIGKILL);
  EXPECT_TRUE(wait_ended(orphan, 10000)) << "a child of a pair that has ended";
  if (!ended(orphan)) kill(orphan, SIGKILL);
  FILE_CLOSE_(rcv);
}

TEST(ProcessPair, CpuAndNodeEventsAfterMonitorCalls) {
  TestProcNode node;
  int16_t rcv = -1;
  ASSERT_EQ(FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 1, 4), FEOK);
  MONITORCPUS(0xFFFF);
  MONITORNET(1);
  int16_t cpu = static_cast<int16_t>(PI_CPU_COUNT() - 1);
  ASSERT_EQ(PI_CPU_SET_DOWN(cpu, true), 0);
  std::vector<char> m = next_message(rcv, PLAT_MSG_CPU_DOWN);
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_CPU_DOWN);
  EXPECT_EQ(be_get_i16(m.data(), 2), cpu);
  ASSERT_EQ(PI_CPU_SET_DOWN(cpu, false), 0);
  m = next_message(rcv, PLAT_MSG_CPU_UP);
  ASSERT_GE(m.size(), 4u);
  EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_CPU_UP);
  EXPECT_EQ(be_get_i16(m.data(), 2), cpu);
  ASSERT_EQ(PLAT_SIM_NET_EVENT(PLAT_MSG_REMOTE_CPU_DOWN, 7, 3), 0);
  ASSERT_EQ(PLAT_SIM_NET_EVENT(PLAT_MSG_NODE_DOWN, 9, 0), 0);
  EXPECT_EQ(PLAT_SIM_NET_EVENT(-5, 9, 0), -1);
  m = next_message(rcv, PLAT_MSG_REMOTE_CPU_DOWN);
  ASSERT_GE(m.size(), 8u);
  EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_REMOTE_CPU_DOWN);
  EXPECT_EQ(be_get_i32(m.data(), 2), 7);
  EXPECT_EQ(be_get_i16(m.data(), 6), 3);
  m = next_message(rcv, PLAT_MSG_NODE_DOWN);
  ASSERT_GE(m.size(), 12u);
  EXPECT_EQ(be_get_i16(m.data(), 0), PLAT_MSG_NODE_DOWN);
  EXPECT_EQ(be_get_i32(m.data(), 8), 9);
  // Stopped: no more events.
  MONITORCPUS(0);
  MONITORNET(0);
  ASSERT_EQ(PI_CPU_SET_DOWN(cpu, true), 0);
  ASSERT_EQ(PI_CPU_SET_DOWN(cpu, false), 0);
  FILE_CLOSE_(rcv);
}

}  // namespace
