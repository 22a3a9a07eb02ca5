// Process identity, handles, the registry and the startup-sequence messages,
// inside one process.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "testing/node_fixture.h"

namespace {

// A folder's modification time in ns (the registry's stamp is its
// folder's); 0 when it is not there.
int64_t folder_mtime_ns(const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return 0;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

// Writes a file into a folder, past the grain of the folder's times.
void write_after_grain(const std::string& folder, const char* file) {
  usleep(20000);
  std::ofstream(folder + "/" + file) << "x";
}

// A child that runs until *release is closed; -1 when none could be made.
pid_t waiting_child(int* release) {
  int go[2];
  if (pipe(go) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(go[1]);
    char c;
    while (read(go[0], &c, 1) < 0) {
    }
    _exit(0);
  }
  close(go[0]);
  if (child < 0) close(go[1]);
  *release = go[1];
  return child;
}

TEST(ProcIdentity, PinIsPidAndCpuFollowsThePid) {
  TestNode node;
  int16_t h[10];
  ASSERT_EQ(PROCESSHANDLE_GETMINE_(h), FEOK);
  int16_t cpu = -1;
  int32_t pin = -1, nodeno = -1;
  int64_t seq = 0;
  ASSERT_EQ(PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin, &nodeno, nullptr, 0, nullptr, &seq), FEOK);
  EXPECT_EQ(pin, getpid());
  // A process no process of the node created: the CPU whose cores it runs
  // on when its mask holds one CPU's only (a test under taskset), else the
  // pid's among the node's CPUs (the host's, or the simulated ones where
  // they are fewer).
  const int16_t own = PLAT_PROC_CPU_OF_MASK();
  EXPECT_EQ(cpu, own >= 0 ? own : getpid() % std::min(PLAT_PROC_CPU_COUNT(), PI_CPU_COUNT()));
  EXPECT_EQ(nodeno, 7);
  EXPECT_EQ(static_cast<uint64_t>(seq), PLAT_PROC_START_TIME(getpid()));
  EXPECT_GT(PLAT_PROC_CPU_COUNT(), 0);
  EXPECT_LE(PLAT_PROC_CPU_COUNT(), 16);
}

TEST(ProcIdentity, UnnamedDescriptorRoundTripsAndNullHandlesMatchNothing) {
  TestNode node;
  int16_t h[10], back[10], null_h[10];
  PROCESSHANDLE_GETMINE_(h);
  char name[64];
  int16_t len = 0;
  ASSERT_EQ(PROCESSHANDLE_TO_FILENAME_(h, name, sizeof name, &len), FEOK);
  std::string d(name, static_cast<size_t>(len));
  EXPECT_EQ(d.rfind("\\TEST1.$:", 0), 0u) << d;
  ASSERT_EQ(FILENAME_TO_PROCESSHANDLE_(name, len, back), FEOK);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(h, back), 2);
  PROCESSHANDLE_NULLIT_(null_h);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(h, null_h), 0);
  EXPECT_EQ(PROCESSHANDLE_COMPARE_(null_h, null_h), 0);
  EXPECT_EQ(PROCESSHANDLE_DECOMPOSE_(null_h), FEBADPARMVALUE);
  // Too small a buffer.
  EXPECT_EQ(PROCESSHANDLE_TO_FILENAME_(h, name, 4, &len), FEBUFTOOSMALL);
  // A handle whose sequence number is not the live process's is gone.
  back[8] = static_cast<int16_t>(back[8] + 1);
  EXPECT_EQ(PROCESSHANDLE_TO_FILENAME_(back, name, sizeof name, &len), FENOSUCHDEV);
  EXPECT_EQ(FILENAME_TO_PROCESSHANDLE_("$NOPE", 5, back), FENOSUCHDEV);
  EXPECT_EQ(FILENAME_TO_PROCESSHANDLE_("$1BAD", 5, back), FEBADNAME);
  EXPECT_EQ(FILENAME_TO_PROCESSHANDLE_("\\OTHER.$X", 9, back), FENOSUCHDEV);
}

TEST(ProcNames, ProcessNameCheck) {
  struct {
    const char* in;
    const char* out;
  } cases[] = {{"$kavo", "$KAVO"}, {"$A", "$A"}, {"$ABCDE", "$ABCDE"}, {"$ABCDEF", ""}, {"$", ""},
               {"KAVO", ""},       {"$1AB", ""}, {"$A-B", ""},         {"$A.B", ""}};
  for (const auto& c : cases) EXPECT_EQ(PLAT_PROC_CHECK_NAME(c.in), c.out) << c.in;
}

TEST(ProcRegistry, JoinWritesARecordAndStaleRecordsAreRemoved) {
  TestNode node;
  ASSERT_EQ(PLAT_PROC_JOIN(), FEOK);
  PLAT_PROC_REC me;
  ASSERT_TRUE(PLAT_PROC_FIND_PID(getpid(), &me));
  EXPECT_EQ(me.start, PLAT_PROC_START_TIME(getpid()));
  EXPECT_TRUE(std::filesystem::exists(PLAT_PROC_PID_SOCK(me.cpu, me.pin)));
  // A record of a process that has ended (same pid, other start time).
  PLAT_PROC_REC dead = me;
  dead.cpu = static_cast<int16_t>((me.cpu + 1) % 16);
  dead.start = me.start + 1;
  dead.name = "$GONE";
  ASSERT_EQ(PLAT_PROC_WRITE(dead), 0);
  std::string path = PLAT_PROC_DIR() + "/reg/" + std::to_string(dead.cpu) + "." + std::to_string(dead.pin);
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_FALSE(PLAT_PROC_FIND_NAME("$GONE", nullptr));
  EXPECT_FALSE(std::filesystem::exists(path));
  PLAT_PROC_LEAVE();
  EXPECT_FALSE(PLAT_PROC_FIND_PID(getpid(), nullptr));
}

// A name is answered as a listing of the registry would answer it: at once
// after a change, and again once the registry has stood still long enough
// for a look to be kept (the first look after that and the next, which
// reads only the record it kept).
TEST(ProcRegistry, ANameIsFoundAsTheRegistryNowHoldsIt) {
  TestNode node;
  ASSERT_EQ(PLAT_PROC_JOIN(), FEOK);
  PLAT_PROC_REC me;
  ASSERT_TRUE(PLAT_PROC_FIND_PID(getpid(), &me));
  auto put = [&](int16_t cpu, int32_t pin, int32_t pid, uint64_t start, const char* name, int16_t role) {
    PLAT_PROC_REC r = me;
    r.cpu = cpu;
    r.pin = pin;
    r.pid = pid;
    r.start = start;
    r.name = name;
    r.pair_role = role;
    ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
  };
  auto expect = [](const char* name, int32_t pin, const char* step) {
    for (int look = 0; look < 3; ++look) {
      if (look == 1) usleep(60000);
      PLAT_PROC_REC r;
      bool found = PLAT_PROC_FIND_NAME(name, &r);
      EXPECT_EQ(found ? r.pin : -1, pin) << step << ": " << name << ", look " << look;
    }
  };
  put(1, 61001, me.pid, me.start, "$NA", 0);
  expect("$NA", 61001, "written");
  expect("$na", 61001, "written");
  expect("$NB", -1, "never written");
  put(2, 61002, me.pid, me.start, "$NB", 2);
  expect("$NB", -1, "only a backup");
  put(3, 61003, me.pid, me.start, "$NB", 0);
  expect("$NB", 61003, "a primary beside the backup");
  put(1, 61001, me.pid, me.start, "$NC", 0);
  expect("$NA", -1, "renamed");
  expect("$NC", 61001, "renamed");

  // A process that ends while the registry stands still: its name goes with
  // it, and so does its record.
  int release = -1;
  pid_t child = waiting_child(&release);
  ASSERT_GT(child, 0);
  put(4, 61004, child, PLAT_PROC_START_TIME(child), "$ND", 0);
  expect("$ND", 61004, "running");
  close(release);
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  EXPECT_FALSE(PLAT_PROC_FIND_NAME("$ND", nullptr));
  EXPECT_FALSE(std::filesystem::exists(PLAT_PROC_DIR() + "/reg/4.61004"));
  expect("$ND", -1, "ended");
  expect("$NC", 61001, "after the end of another");

  // A record written again in its place is found as it is now, before and
  // after the registry has settled again: the answer is never the record
  // as an earlier listing read it.
  for (int16_t priority : {int16_t{91}, int16_t{92}}) {
    PLAT_PROC_REC r = me;
    r.cpu = 1;
    r.pin = 61001;
    r.name = "$NC";
    r.pair_role = 0;
    r.priority = priority;
    ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
    for (int look = 0; look < 3; ++look) {
      if (look == 1) usleep(60000);
      PLAT_PROC_REC got;
      ASSERT_TRUE(PLAT_PROC_FIND_NAME("$NC", &got)) << "priority " << priority << ", look " << look;
      EXPECT_EQ(got.priority, priority) << "look " << look;
      EXPECT_EQ(got.pid, me.pid);
    }
  }
  PLAT_PROC_LEAVE();
}

// The registry's stamp is its folder's as it is now: through a change, a
// removal of the folder, a folder made again in its place and the folder of
// another node.
TEST(ProcRegistry, TheStampIsThatOfTheFolderNowInPlace) {
  TestNode node;
  const std::string reg = PLAT_PROC_DIR() + "/reg";
  auto folder_stamp = [&reg] { return folder_mtime_ns(reg); };
  auto touch = [&reg](const char* file) { write_after_grain(reg, file); };
  EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), 0) << "no folder yet";
  std::filesystem::create_directories(reg);
  EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp());
  const int64_t made = PLAT_PROC_REGISTRY_STAMP();
  touch("1.100");
  EXPECT_NE(PLAT_PROC_REGISTRY_STAMP(), made);
  EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp());
  std::filesystem::remove_all(reg);
  EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), 0) << "removed";
  std::filesystem::create_directories(reg);
  touch("1.200");
  EXPECT_NE(folder_stamp(), 0);
  EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp()) << "made again";
  {
    TestNode other;
    const std::string other_reg = PLAT_PROC_DIR() + "/reg";
    std::filesystem::create_directories(other_reg);
    struct stat st {};
    ASSERT_EQ(stat(other_reg.c_str(), &st), 0);
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec);
  }
}

// Within a hold the stamp is the one of the pass's first look: a change
// made meanwhile shows once the outermost hold has ended, a record this
// thread writes at once, and a look at another node reads that node's.
TEST(ProcRegistry, AHeldStampIsThatOfThePassFirstLookUntilThisThreadWrites) {
  TestNode node;
  const std::string reg = PLAT_PROC_DIR() + "/reg";
  std::filesystem::create_directories(reg);
  auto folder_stamp = [](const std::string& folder) { return folder_mtime_ns(folder); };
  auto touch = [&reg](const char* file) { write_after_grain(reg, file); };
  const int64_t first = PLAT_PROC_REGISTRY_STAMP();
  ASSERT_NE(first, 0);
  {
    PLAT_PROC_REGISTRY_STAMP_HELD hold;
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), first);
    touch("1.100");
    ASSERT_NE(folder_stamp(reg), first);
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), first) << "changed by another, inside the hold";
    {
      PLAT_PROC_REGISTRY_STAMP_HELD inner;
      EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), first) << "a hold inside the hold";
    }
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), first) << "the inner hold ended, the outer one holds";
    {
      TestNode other;
      const std::string other_reg = PLAT_PROC_DIR() + "/reg";
      std::filesystem::create_directories(other_reg);
      EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp(other_reg)) << "another node";
    }
    ASSERT_EQ(NODE_SET_CURRENT(node.root()), 0);
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp(reg)) << "back at the first node";
    const int64_t before_write = PLAT_PROC_REGISTRY_STAMP();
    usleep(20000);
    PLAT_PROC_REC r;
    r.cpu = 1;
    r.pin = 61001;
    r.pid = getpid();
    r.start = PLAT_PROC_START_TIME(getpid());
    r.name = "$HOLD";
    ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
    EXPECT_NE(PLAT_PROC_REGISTRY_STAMP(), before_write) << "this thread's own write";
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp(reg));
    const int64_t written = PLAT_PROC_REGISTRY_STAMP();
    touch("1.200");
    EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), written) << "held again after the write";
  }
  EXPECT_EQ(PLAT_PROC_REGISTRY_STAMP(), folder_stamp(reg)) << "after the hold";
}

// A kept /proc stat file speaks for its own process only: its start time
// while it runs, nothing once it is a zombie or reaped, nothing for another
// pid and nothing from a file that is not a stat file.
TEST(ProcIdentity, AKeptStatFileGivesItsProcessStartOnlyWhileItRuns) {
  int release = -1;
  pid_t child = waiting_child(&release);
  ASSERT_GT(child, 0);
  const uint64_t start = PLAT_PROC_START_TIME(child);
  ASSERT_NE(start, 0u);
  int fd = PLAT_PROC_STAT_OPEN(child);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(fd, child), start);
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(fd, child), start);  // read again from the start
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(fd, getpid()), 0u);
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(-1, child), 0u);
  int status_fd = open(("/proc/" + std::to_string(child) + "/status").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(status_fd, 0);
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(status_fd, child), 0u);
  close(status_fd);
  // Ended, not yet reaped; then reaped.
  close(release);
  for (int i = 0; i < 2000 && PLAT_PROC_START_TIME(child) != 0; ++i) usleep(1000);
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(fd, child), 0u);
  int st = 0;
  ASSERT_EQ(waitpid(child, &st, 0), child);
  EXPECT_EQ(PLAT_PROC_START_TIME_FD(fd, child), 0u);
  close(fd);
}

TEST(ProcStartup, MessagesAreBuiltAndServedByPortion) {
  char st[594];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$KAVO", "MODE 3 ROLE X");
  EXPECT_EQ(sl, 66 + 13 + 2);
  EXPECT_EQ(be_get_i16(st, 0), -1);
  char as[108];
  EXPECT_EQ(PLAT_BUILD_ASSIGN_MSG(as, "CONFIG", "$DATA.KAVO.CONF"), 108);
  const char* names[] = {"TRACE", "CONFIG-FILE"};
  const char* values[] = {"ON", "$DATA.KAVO.CFG"};
  char pm[1028];
  int pl = PLAT_BUILD_PARAM_MSG(pm, 2, names, values);
  EXPECT_EQ(pl, 4 + 1 + 5 + 1 + 2 + 1 + 11 + 1 + 14);
  std::string big(300, 'x');
  const char* bigv[] = {big.c_str()};
  EXPECT_EQ(PLAT_BUILD_PARAM_MSG(pm + 0, 1, names, bigv), -1);
  pl = PLAT_BUILD_PARAM_MSG(pm, 2, names, values);

  EXPECT_EQ(SMU_MESSAGE_CHECKNUMBER_(-1), 0);
  EXPECT_EQ(SMU_STARTUP_GETTEXT_("STRING", 6, st, 10), -1);
  EXPECT_EQ(plat_startup_take(st, sl), FEOK);
  EXPECT_EQ(plat_startup_take(as, 108), FEOK);
  EXPECT_EQ(plat_startup_take(pm, pl), FEOK);
  char big_msg[600] = {};
  be_put_i16(big_msg, 0, -1);
  EXPECT_EQ(plat_startup_take(big_msg, 600), FEBADCOUNT);  // too long: refused, the first one kept

  char out[700];
  int16_t n = SMU_STARTUP_GETTEXT_("string", 6, out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "MODE 3 ROLE X");
  n = SMU_STARTUP_GETTEXT_("OUT", 3, out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "$KAVO");
  EXPECT_EQ(SMU_STARTUP_GETTEXT_("*ALL*", 5, out, sizeof out), sl);
  EXPECT_EQ(SMU_STARTUP_GETTEXT_("*ALL*", 5, out, 10), -3);
  EXPECT_EQ(SMU_STARTUP_GETTEXT_("NOSUCH", 6, out, sizeof out), -2);
  n = SMU_PARAM_GETTEXT_("config-file", 11, out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "$DATA.KAVO.CFG");
  EXPECT_EQ(SMU_PARAM_GETTEXT_("CONFIG", 6, out, sizeof out), -1);  // a name must match whole
  EXPECT_EQ(SMU_PARAM_GETTEXT_("*ALL*", 5, out, sizeof out), pl);
  EXPECT_EQ(SMU_ASSIGN_CHECKNAME_("config", 6), 1);
  EXPECT_EQ(SMU_ASSIGN_CHECKNAME_("OTHER", 5), 0);
  n = SMU_ASSIGN_GETTEXT_("TANDEMNAME", 10, 1, out, sizeof out);
  EXPECT_EQ(std::string(out, static_cast<size_t>(n)), "$DATA.KAVO.CONF");
  EXPECT_EQ(SMU_ASSIGN_GETTEXT_("TANDEMNAME", 10, 2, out, sizeof out), -1);
  EXPECT_EQ(SMU_MESSAGE_CHECKNUMBER_(-1), 1);
  EXPECT_EQ(SMU_MESSAGE_CHECKNUMBER_(-2), 1);
  EXPECT_EQ(SMU_MESSAGE_CHECKNUMBER_(-3), 1);
}

}  // namespace
