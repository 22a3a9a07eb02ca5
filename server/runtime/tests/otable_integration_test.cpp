// A server process on the runtime answers status pages and repeated requests
// from its opener table.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/ipc/ipc.h"
#include "platform/node/node.h"
#include "platform/base/clock.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "testing/proc_fixture.h"

namespace {

struct OtableRun : ::testing::Test {
  TestProcNode node;
  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.TDSTEST", KAVO_TDSTEST_PATH);
    setenv("KAVO_TDSTEST_SCENARIO", "server", 1);
    int16_t h[10], detail = 0, dlen = 0;
    char desc[64];
    ASSERT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.TDSTEST", 22, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, h, &detail,
                              1, "$VTST", 5, desc, sizeof desc, &dlen),
              FEOK)
        << detail;
    unsetenv("KAVO_TDSTEST_SCENARIO");
    char st[600];
    int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "");
    ASSERT_EQ(PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0), FEOK);
  }
  // Opens the server, retrying while its main has not started.
  int16_t open(const char* name) {
    int16_t f = -1;
    for (int i = 0; i < 100; ++i) {
      if (FILE_OPEN_(name, static_cast<int16_t>(std::strlen(name)), &f, 0, 0, 0, 1) == FEOK) return f;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  std::string page(int16_t f, int16_t number, int16_t key = 1, int16_t pos = 0) {
    char buf[1600] = {};
    be_put_i16(buf, 0, 9);
    be_put_i16(buf, 2, number);
    be_put_i16(buf, 4, pos);
    be_put_i16(buf, 6, key);
    int32_t n = 0;
    int16_t e = WRITEREADX(f, buf, 68, 1504, &n);
    EXPECT_EQ(e, 0);
    return std::string(buf, static_cast<size_t>(n));
  }
};

std::string line(const std::string& p, int k) { return p.substr(134 + 76 * static_cast<size_t>(k - 1), 76); }

TEST_F(OtableRun, StatusPagesOfARunningServer) {
  int16_t f = open("$VTST.#VADARU");
  ASSERT_GE(f, 0);
  std::string menu = page(f, 1);
  ASSERT_EQ(menu.size(), 1504u);
  EXPECT_EQ(menu.substr(68, 30), "F1-Menu" + std::string(23, ' '));
  EXPECT_EQ(line(menu, 1).substr(0, 20), "Program start time  ");
  EXPECT_EQ(line(menu, 8).substr(0, 22), "     F6  - TDS Task(s)");
  EXPECT_EQ(be_get_i16(menu.data(), 98 + 34), 1) << "the 18th line attribute";

  std::string tasks = page(f, 41);
  ASSERT_EQ(tasks.size(), 1504u);
  EXPECT_EQ(tasks.substr(68, 14), "F6-TDS Task(s)");
  EXPECT_EQ(line(tasks, 1).substr(0, 6), "TDS : ");
  EXPECT_EQ(line(tasks, 1).substr(37, 4), "Wait");
  EXPECT_EQ(line(tasks, 3).substr(0, 14), " Nbr Task Name");
  EXPECT_EQ(be_get_i16(tasks.data(), 10), -1) << "all four keys offered";
  std::string all;
  for (int k = 5; k <= 18; ++k) all += line(tasks, k) + "\n";
  // Task 0 (the server) waits on its queue, the sleeper is suspended with its
  // text, and the $RECEIVE task builds the page: it is the one executing.
  EXPECT_NE(all.find("   0 SERVER"), std::string::npos) << all;
  EXPECT_NE(all.find("INTER-TASK"), std::string::npos) << all;
  EXPECT_NE(all.find("SLEEPER"), std::string::npos) << all;
  EXPECT_NE(all.find("NAPPING"), std::string::npos) << all;
  EXPECT_NE(all.find("TDS_TASK_RECEIVE"), std::string::npos) << all;
  EXPECT_NE(all.find("EXECUTING"), std::string::npos) << all;

  // A page built while tasks wait on the ready list (asked by a data opener,
  // which the server hands to the page service itself).
  int16_t d = open("$VTST.#KAVO");
  ASSERT_GE(d, 0);
  char req[1600] = "PAGE";
  be_put_i16(req, 4 + 2, 41);
  be_put_i16(req, 4 + 6, 1);
  int32_t got = 0;
  ASSERT_EQ(WRITEREADX(d, req, 72, 1504, &got), 0);
  ASSERT_EQ(got, 1504);
  std::string ready(req, 1504);
  all.clear();
  for (int k = 5; k <= 18; ++k) all += line(ready, k) + "\n";
  EXPECT_NE(all.find("READY LIST"), std::string::npos) << all;
  EXPECT_NE(all.find("EXECUTING"), std::string::npos) << all;
  // The receiver learns the opener table's result and data-opener number.
  char who[64] = "WHO";
  ASSERT_EQ(WRITEREADX(d, who, 3, sizeof who, &got), 0);
  EXPECT_EQ(std::string(who, static_cast<size_t>(got)).substr(0, 7), "RC 5 D ");
  EXPECT_GT(std::atoi(who + 7), 0);
  FILE_CLOSE_(d);

  std::string files = page(f, 43);
  EXPECT_EQ(files.substr(68, 12), "F8-TDS Files");
  all.clear();
  for (int k = 4; k <= 18; ++k) all += line(files, k) + "\n";
  EXPECT_NE(all.find("$RECEIVE"), std::string::npos) << all;

  std::string openers = page(f, 4);
  EXPECT_EQ(openers.substr(68, 10), "F3-Openers");
  EXPECT_NE(line(openers, 4).find("#VADARU"), std::string::npos) << line(openers, 4);

  std::string undefined = page(f, 30);
  EXPECT_EQ(line(undefined, 10).substr(29, 14), "UNDEFINED PAGE");
  FILE_CLOSE_(f);
}

// Raw frames on the server's socket: the platform's own opener never repeats
// a sync id, a restarted requester does.
TEST_F(OtableRun, RepeatedSyncIdGetsTheSavedReplyWithoutRunningAgain) {
  int16_t warm = open("$VTST.#VADARU");  // waits until the server runs
  ASSERT_GE(warm, 0);
  int s = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  ASSERT_GE(s, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::string path = node.root() + "/proc/names/VTST.sock";
  std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
  ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
  int16_t me[10];
  ASSERT_EQ(PROCESSHANDLE_GETMINE_(me), FEOK);
  char open_frame[PLAT_FRAME_OPEN_HDR + 16] = {};
  open_frame[0] = PLAT_FRAME_OPEN;
  for (int i = 0; i < 10; ++i) be_put_i16(open_frame, static_cast<size_t>(2 + 2 * i), me[i]);
  be_put_i16(open_frame, 22, 77);  // the opener's file number
  be_put_i16(open_frame, 24, 1);
  be_put_i16(open_frame, 26, 2);  // sync depth
  be_put_i16(open_frame, 52, 5);
  std::memcpy(open_frame + PLAT_FRAME_OPEN_HDR, "#KAVO", 5);
  ASSERT_GT(send(s, open_frame, PLAT_FRAME_OPEN_HDR + 5, 0), 0);
  char r[2048];
  ASSERT_GE(recv(s, r, sizeof r, 0), 12);
  EXPECT_EQ(be_get_i16(r, 8), 0) << "open accepted";
  auto ask = [&](int32_t sync_id, const char* text) {
    char d[64] = {};
    d[0] = PLAT_FRAME_DATA;
    be_put_i16(d, 2, 3);
    be_put_i32(d, 4, sync_id);
    be_put_i32(d, 8, 200);
    std::memcpy(d + 12, text, std::strlen(text));
    EXPECT_GT(send(s, d, 12 + std::strlen(text), 0), 0);
    ssize_t n = recv(s, r, sizeof r, 0);
    if (n < 12) return std::string("?");
    return std::to_string(be_get_i16(r, 8)) + ":" + std::string(r + 12, static_cast<size_t>(n - 12));
  };
  EXPECT_EQ(ask(1, "A"), "0:RUN 1 A");
  EXPECT_EQ(ask(2, "B"), "0:RUN 2 B");
  EXPECT_EQ(ask(2, "B"), "0:RUN 2 B") << "the saved reply, not a second run";
  EXPECT_EQ(ask(3, "C"), "0:RUN 3 C");
  EXPECT_EQ(ask(4, "D"), "0:RUN 4 D");
  EXPECT_EQ(ask(2, "B"), "39:") << "no longer saved with sync depth 2";
  close(s);
  FILE_CLOSE_(warm);
}

// Children of this process, through all its threads.
std::set<int32_t> own_children() {
  std::set<int32_t> kids;
  for (const auto& t : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream in(t.path() / "children");
    int32_t pid = 0;
    while (in >> pid) kids.insert(pid);
  }
  return kids;
}

void kill_now(int32_t pid) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return;
  syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0);
  close(fd);
}

// A server on the runtime held by a process pair (the opener table makes and
// follows the backup) survives its primary's abend.
//
// A member that outlives its partner makes a new one (the primary on the
// backup's end, the backup at its takeover), so the members are ended all
// at once, again until none is left: one at a time, each survivor would make
// a member that no list of the node had seen. This process adopts the
// members whose creator ended, so that one still being born (not yet in the
// node's registry) is ended too and nothing keeps this test's output open.
struct PairRun : ::testing::Test {
  TestProcNode node;
  bool started = false;
  void SetUp() override {
    if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    node.add_program("$SYSTEM.SYSTEM.TDSTEST", KAVO_TDSTEST_PATH);
    setenv("KAVO_TDSTEST_SCENARIO", "pair", 1);
    int16_t h[10], detail = 0, dlen = 0;
    char desc[64];
    ASSERT_EQ(PROCESS_CREATE_("$SYSTEM.SYSTEM.TDSTEST", 22, nullptr, 0, nullptr, 0, nullptr, 0, -1, 0, h, &detail,
                              1, "$VPAIR", 6, desc, sizeof desc, &dlen),
              FEOK)
        << detail;
    unsetenv("KAVO_TDSTEST_SCENARIO");
    char st[600];
    int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "");
    ASSERT_EQ(PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0), FEOK);
    started = true;
  }
  void TearDown() override {
    // Quiet for 300 ms (no member, no child) before the node goes.
    int64_t quiet_since = PLAT_REAL_MONO_US(), until = quiet_since + 20000000;
    while (PLAT_REAL_MONO_US() < until && PLAT_REAL_MONO_US() - quiet_since < 300000) {
      bool any = false;
      for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
        if (r.pid != getpid()) {
          kill_now(r.pid);
          any = true;
        }
      for (int32_t pid : own_children()) {
        kill_now(pid);
        any = true;
      }
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      if (any) quiet_since = PLAT_REAL_MONO_US();
      usleep(20000);
    }
    int others = 0;
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST()) others += r.pid != getpid();
    EXPECT_TRUE(others == 0 && own_children().empty()) << "members of the pair still run";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
};

int32_t pid_of(const int16_t* h) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) | static_cast<uint16_t>(h[4]));
}

// Waits until the pair has a live backup other than not_pid; its members.
bool wait_backup(int32_t not_pid, int16_t* primary, int16_t* backup) {
  int64_t until = PLAT_REAL_MONO_US() + 10000000;
  do {
    if (PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, primary, backup, "$VPAIR", 6) == 0 &&
        pid_of(backup) != not_pid && backup[0] != -1)
      return true;
    usleep(20000);
  } while (PLAT_REAL_MONO_US() < until);
  return false;
}

// Every wait on the pair is bounded: its files are nowait, each completion
// is awaited at most 10 s (a member that took the name and never answers
// fails the test instead of holding it).
constexpr int32_t k_answer_cs = 1000;

// Opens a name of the pair (nowait, depth 1); the file, or -1 with *error.
int16_t open_pair(const char* name, int16_t* error, int16_t sync_depth = 0) {
  int16_t f = -1;
  *error = FILE_OPEN_(name, static_cast<int16_t>(std::strlen(name)), &f, 0, 0, 1, sync_depth, PLAT_OPEN_NOWAIT);
  if (*error != FEOK) return -1;
  int16_t w = f;
  if (AWAITIOX(&w, nullptr, nullptr, nullptr, k_answer_cs) != PLAT_CCE) {
    FILE_GETINFO_(f, error);
    FILE_CLOSE_(f);
    return -1;
  }
  return f;
}

std::string ask_raw(int16_t f, std::string& b, int32_t write_count, int32_t read_count, int16_t* error) {
  int32_t n = 0;
  *error = 0;
  if (WRITEREADX(f, b.data(), write_count, read_count) != PLAT_CCE) {
    FILE_GETINFO_(f, error);
    return "";
  }
  int16_t w = f;
  if (AWAITIOX(&w, nullptr, &n, nullptr, k_answer_cs) != PLAT_CCE) FILE_GETINFO_(f, error);
  return b.substr(0, static_cast<size_t>(std::max(n, 0)));
}

// One write-read on a nowait file; its reply, the error in *error.
std::string ask(int16_t f, const char* text, int16_t* error, int32_t read_count = 256) {
  std::string b(static_cast<size_t>(std::max<int32_t>(read_count, 256)), '\0');
  std::memcpy(b.data(), text, std::strlen(text));
  return ask_raw(f, b, static_cast<int32_t>(std::strlen(text)), read_count, error);
}

TEST_F(PairRun, OpenersReconnectToTheNewPrimaryAfterTheAbend) {
  ASSERT_TRUE(started);
  int16_t p[10], b[10];
  ASSERT_TRUE(wait_backup(-1, p, b)) << "the primary made its backup";
  EXPECT_NE(p[1], b[1]) << "in another CPU";
  int32_t old_primary = pid_of(p), old_backup = pid_of(b);
  int16_t e = 0;
  int16_t f = open_pair("$VPAIR.#KAVO", &e);
  ASSERT_GE(f, 0) << e;
  EXPECT_EQ(ask(f, "one", &e), "RUN 1 " + std::to_string(old_primary));
  EXPECT_EQ(ask(f, "two", &e), "RUN 2 " + std::to_string(old_primary));

  ASSERT_EQ(kill(old_primary, SIGKILL), 0);
  // The opener reconnects at its next request; the new primary has no entry
  // for it until it opens again.
  std::string r;
  int64_t until = PLAT_REAL_MONO_US() + 5000000;
  do {
    r = ask(f, "three", &e);
    if (e == FEPATHDOWN) usleep(100000);  // the old connection broke; the name moves
  } while (e == FEPATHDOWN && PLAT_REAL_MONO_US() < until);
  EXPECT_EQ(e, 60) << r;
  FILE_CLOSE_(f);
  f = open_pair("$VPAIR.#KAVO", &e);
  ASSERT_GE(f, 0) << e;
  EXPECT_EQ(ask(f, "four", &e), "RUN 3 " + std::to_string(old_backup)) << "the count came by checkpoint";

  // The new primary made its own backup, in the CPU where the old one ran.
  int16_t p2[10], b2[10];
  ASSERT_TRUE(wait_backup(old_primary, p2, b2));
  EXPECT_EQ(pid_of(p2), old_backup);
  EXPECT_EQ(b2[1], p[1]);
  int16_t v = open_pair("$VPAIR.#VADARU", &e, 1);
  ASSERT_GE(v, 0) << e;
  std::string page(1600, '\0');
  be_put_i16(page.data(), 2, 41);
  be_put_i16(page.data(), 6, 1);
  std::string tasks = ask_raw(v, page, 68, 1504, &e);
  EXPECT_EQ(e, 0);
  EXPECT_NE(tasks.find("PAIRSRV"), std::string::npos);
  FILE_CLOSE_(v);
  FILE_CLOSE_(f);
}

TEST_F(PairRun, AServerThatEndsItselfEndsItsPairWithoutATakeover) {
  ASSERT_TRUE(started);
  int16_t p[10], b[10];
  ASSERT_TRUE(wait_backup(-1, p, b)) << "the primary made its backup";
  int16_t e = 0;
  int16_t f = open_pair("$VPAIR.#KAVO", &e);
  ASSERT_GE(f, 0) << e;
  EXPECT_EQ(ask(f, "one", &e), "RUN 1 " + std::to_string(pid_of(p)));
  ask(f, "END", &e);  // no answer: the server ends
  FILE_CLOSE_(f);
  // Neither member runs, and none comes back: a backup left running would
  // have taken over and made a new one.
  auto members = [] {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }  // this process adopts the members (see PairRun)
    int n = 0;
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
      if (r.name == "$VPAIR" && kill(r.pid, 0) == 0) ++n;
    return n;
  };
  int64_t until = PLAT_REAL_MONO_US() + 10000000;
  while (members() > 0 && PLAT_REAL_MONO_US() < until) usleep(50000);
  EXPECT_EQ(members(), 0) << "a member of the pair still runs";
  usleep(2000000);
  EXPECT_EQ(members(), 0) << "a member came back";
  EXPECT_NE(kill(pid_of(b), 0), 0) << "the backup ended";
  EXPECT_NE(kill(pid_of(p), 0), 0) << "the primary ended";
}

}  // namespace
