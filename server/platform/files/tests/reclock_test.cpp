// Record locks of key-sequenced files: between two opens of one process,
// across processes, at the death of the holder, and as nowait operations
// collected by AWAITIOX.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "testing/node_fixture.h"

namespace {

const char* k_name = "$DATA.LOCKS.RECS";

int16_t len(const char* s) { return static_cast<int16_t>(strlen(s)); }

void make_file() {
  ASSERT_EQ(FEOK, FILE_CREATE_(k_name, len(k_name), 0, 10, 10, 16, 3, 0, 100, 4096, 4, 0));
  FS_DISK* d = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(k_name, len(k_name), &d));
  for (const char* r : {"K001one", "K002two", "K003three"}) ASSERT_EQ(FEOK, FS_DISK_WRITE(d, r, len(r)));
  FS_DISK_CLOSE(d);
}

std::string rec(const char* b, int32_t n) { return std::string(b, static_cast<size_t>(n)); }

TEST(RecordLocks, AnotherOpenWaitsOrIsRejectedReadsThroughAndLocksGoWithUnlockDeleteAndClose) {
  TestNode node;
  make_file();
  FS_DISK *a = nullptr, *b = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(k_name, len(k_name), &a));
  ASSERT_EQ(FEOK, FS_DISK_OPEN(k_name, len(k_name), &b));
  char buf[100];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READLOCK(a, buf, sizeof buf, &n));
  EXPECT_EQ("K001one", rec(buf, n));
  EXPECT_EQ(1, FS_DISK_LOCKS_HELD(a));
  // The other open: a lock waits (and leaves its position alone), a read reads through.
  EXPECT_EQ(FS_WOULD_WAIT, FS_DISK_READLOCK(b, buf, sizeof buf, &n));
  ASSERT_EQ(FEOK, FS_DISK_READ(b, buf, sizeof buf, &n));
  EXPECT_EQ("K001one", rec(buf, n)) << "the refused lock did not move the position";
  EXPECT_EQ(FS_WOULD_WAIT, FS_DISK_WRITEUPDATE(b, "K001BBB", 7));
  EXPECT_EQ(FS_WOULD_WAIT, FS_DISK_WRITEUPDATE(b, nullptr, 0)) << "nor may it delete the record";
  int16_t last = -1;
  ASSERT_EQ(FEOK, FS_DISK_SETMODE(b, 4, 1, 0, &last));
  EXPECT_EQ(0, last);
  EXPECT_EQ(FELOCKED, FS_DISK_READUPDATELOCK(b, buf, sizeof buf, &n)) << "reject mode";
  EXPECT_EQ(FEBADPARMVALUE, FS_DISK_SETMODE(b, 4, 8));
  ASSERT_EQ(FEOK, FS_DISK_SETMODE(b, 4, 0));
  // The holder may update its record and keeps the lock; the unlocking write releases it.
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(a, "K001AAA", 7));
  EXPECT_EQ(FS_WOULD_WAIT, FS_DISK_WRITEUPDATE(b, "K001BBB", 7));
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATEUNLOCK(a, "K001AA2", 7));
  EXPECT_EQ(0, FS_DISK_LOCKS_HELD(a));
  ASSERT_EQ(FEOK, FS_DISK_READUPDATELOCK(b, buf, sizeof buf, &n));
  EXPECT_EQ("K001AA2", rec(buf, n)) << "the lock re-reads the record";
  // Deleting a locked record releases its lock.
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(b, nullptr, 0));
  EXPECT_EQ(0, FS_DISK_LOCKS_HELD(b));
  // UNLOCKREC, UNLOCKFILE and close.
  ASSERT_EQ(FEOK, FS_DISK_READLOCK(a, buf, sizeof buf, &n));
  EXPECT_EQ("K002two", rec(buf, n)) << "the deleted record is passed over";
  ASSERT_EQ(FEOK, FS_DISK_UNLOCKREC(a));
  ASSERT_EQ(FEOK, FS_DISK_READLOCK(b, buf, sizeof buf, &n));
  EXPECT_EQ("K002two", rec(buf, n));
  ASSERT_EQ(FEOK, FS_DISK_READLOCK(b, buf, sizeof buf, &n));
  EXPECT_EQ(2, FS_DISK_LOCKS_HELD(b));
  ASSERT_EQ(FEOK, FS_DISK_UNLOCKFILE(b));
  EXPECT_EQ(0, FS_DISK_LOCKS_HELD(b));
  ASSERT_EQ(FEOK, FS_DISK_READLOCK(a, buf, sizeof buf, &n));
  EXPECT_EQ("K003three", rec(buf, n));
  FS_DISK_CLOSE(a);
  ASSERT_EQ(FEOK, FS_DISK_READUPDATELOCK(b, buf, sizeof buf, &n)) << "closing released the lock";
  FS_DISK_CLOSE(b);
}

TEST(RecordLocks, UnstructuredFilesHaveNone) {
  TestNode node;
  const char* u = "$DATA.LOCKS.PLAIN";
  ASSERT_EQ(FEOK, FILE_CREATE_(u, len(u)));
  FS_DISK* d = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(u, len(u), &d));
  char buf[8];
  int32_t n = 0;
  EXPECT_EQ(FEINVALOP, FS_DISK_READLOCK(d, buf, sizeof buf, &n));
  EXPECT_EQ(FEINVALOP, FS_DISK_UNLOCKREC(d));
  FS_DISK_CLOSE(d);
}

// A lock of another process holds until that process dies (SIGKILL, no
// close); a waited READLOCKX of this process returns then.
TEST(RecordLocks, AnotherProcessesLockHoldsUntilItDiesAndAWaitedReadLockThenReturns) {
  TestNode node;
  make_file();
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FS_DISK* d = nullptr;
    char buf[100];
    int32_t n = 0;
    if (FS_DISK_OPEN(k_name, len(k_name), &d) != FEOK || FS_DISK_READLOCK(d, buf, sizeof buf, &n) != FEOK) _exit(1);
    (void)!write(ready[1], "x", 1);
    for (;;) pause();
  }
  char c;
  ASSERT_EQ(1, read(ready[0], &c, 1));
  int16_t fn = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(k_name, len(k_name), &fn));  // waited
  FS_DISK* probe = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(k_name, len(k_name), &probe));
  char buf[100];
  int32_t n = 0;
  EXPECT_EQ(FS_WOULD_WAIT, FS_DISK_READLOCK(probe, buf, sizeof buf, &n));
  FS_DISK_CLOSE(probe);
  // The holder is killed 300 ms from now.
  int64_t start = PLAT_REAL_MONO_US();
  pid_t killer = fork();
  if (killer == 0) {
    usleep(300000);
    kill(child, SIGKILL);
    _exit(0);
  }
  ASSERT_EQ(PLAT_CCE, READLOCKX(fn, buf, sizeof buf, &n));
  int64_t waited = PLAT_REAL_MONO_US() - start;
  EXPECT_EQ("K001one", rec(buf, n));
  EXPECT_GE(waited, 250000) << "the waited lock returned only when the holder had gone";
  int st = 0;
  waitpid(killer, &st, 0);
  waitpid(child, &st, 0);
  EXPECT_TRUE(WIFSIGNALED(st));
  FILE_CLOSE_(fn);
  close(ready[0]);
  close(ready[1]);
}

TEST(RecordLocks, NowaitLockCompletesThroughAwaitioxWhenReleasedAndAGivenUpWaitTakesNothing) {
  TestNode node;
  make_file();
  int16_t f1 = -1, f2 = -1, f3 = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(k_name, len(k_name), &f1, 0, 0, 1));
  ASSERT_EQ(FEOK, FILE_OPEN_(k_name, len(k_name), &f2, 0, 0, 1));
  ASSERT_EQ(FEOK, FILE_OPEN_(k_name, len(k_name), &f3, 0, 0, 1));
  char b1[100], b2[100], b3[100];
  ASSERT_EQ(PLAT_CCE, READLOCKX(f1, b1, sizeof b1));
  int16_t w = f1;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w));
  // f2's lock waits: a poll finds nothing, and it completes once f1 unlocks.
  ASSERT_EQ(PLAT_CCE, READLOCKX(f2, b2, sizeof b2, nullptr, 77));
  w = f2;
  EXPECT_EQ(PLAT_CCL, AWAITIOX(&w, nullptr, nullptr, nullptr, 0));
  int16_t err = 0;
  FILE_GETINFO_(f2, &err);
  EXPECT_EQ(FETIMEDOUT, err);
  EXPECT_EQ(PLAT_CCL, READLOCKX(f2, b2, sizeof b2)) << "the nowait depth counts the waiting lock";
  FILE_GETINFO_(f2, &err);
  EXPECT_EQ(FETOOMANY, err);
  ASSERT_EQ(PLAT_CCE, UNLOCKREC(f1));
  w = f2;
  char* addr = nullptr;
  int32_t count = 0, tag = 0;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w, &addr, &count, &tag, 100));
  EXPECT_EQ(77, tag);
  EXPECT_EQ("K001one", rec(addr, count));
  // f1 now waits for f2's lock with a time limit: the wait is given up and f1
  // takes no lock when f2 lets go afterwards.
  ASSERT_EQ(PLAT_CCE, KEYPOSITIONX_KEY(f1, "K001"));
  ASSERT_EQ(PLAT_CCE, READUPDATELOCKX(f1, b1, sizeof b1));
  w = f1;
  EXPECT_EQ(PLAT_CCL, AWAITIOX(&w, nullptr, nullptr, nullptr, 5));
  FILE_GETINFO_(f1, &err);
  EXPECT_EQ(FETIMEDOUT, err);
  ASSERT_EQ(PLAT_CCE, WRITEUPDATEUNLOCKX(f2, "K001new", 7));
  w = f2;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w));
  ASSERT_EQ(PLAT_CCE, READLOCKX(f3, b3, sizeof b3, &count));
  w = f3;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w, &addr, &count, nullptr, 100)) << "f1's abandoned wait holds nothing";
  EXPECT_EQ("K001new", rec(addr, count));
  // A plain WRITEUPDATEX of f2 on f3's record waits too, until f3 closes.
  ASSERT_EQ(PLAT_CCE, KEYPOSITIONX_KEY(f2, "K001"));
  ASSERT_EQ(PLAT_CCE, READX(f2, b2, sizeof b2));
  w = f2;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w));
  ASSERT_EQ(PLAT_CCE, WRITEUPDATEX(f2, "K001two", 7));
  w = f2;
  EXPECT_EQ(PLAT_CCL, AWAITIOX(&w, nullptr, nullptr, nullptr, 0));
  FILE_CLOSE_(f3);
  w = f2;
  EXPECT_EQ(PLAT_CCE, AWAITIOX(&w, nullptr, nullptr, nullptr, 100));
  // Unstructured files and files of other kinds refuse the lock operations.
  EXPECT_EQ(PLAT_CCL, READLOCKX(-5, b1, sizeof b1));
  FILE_CLOSE_(f1);
  FILE_CLOSE_(f2);
}

}  // namespace
