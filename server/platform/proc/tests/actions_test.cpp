// Process actions for a requester: the own user's process suspended,
// activated and stopped; another user's refused with 48; a reused pid never
// reached.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/base/errors.h"
#include "platform/proc/actions.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "testing/node_fixture.h"

namespace {

constexpr uid_t NOBODY = 65534;

std::string own_account() {
  passwd* pw = getpwuid(geteuid());
  return pw ? pw->pw_name : "";
}

// A child that waits for signals, as `uid` when one is given (root only);
// killed and reaped at the end unless the test reaped it.
struct Target {
  pid_t pid = -1;
  bool reaped = false;
  std::string ended;  // how it ended, once reaped (for a failure's message)
  explicit Target(uid_t uid = static_cast<uid_t>(-1), bool ignore_term = false) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      if (ignore_term) signal(SIGTERM, SIG_IGN);
      if (uid != static_cast<uid_t>(-1) && (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)) _exit(3);
      char c = 1;
      if (write(fds[1], &c, 1) != 1) _exit(4);
      for (;;) pause();
    }
    close(fds[1]);
    char c = 0;
    if (pid > 0 && read(fds[0], &c, 1) != 1) pid = -1;  // the child is ready (with its uid)
    close(fds[0]);
  }
  ~Target() {
    if (pid > 0 && !reaped) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  void handle(int16_t* h) const {
    PLAT_PROC_REC r;
    r.pid = pid;
    // As PROCESS_GETINFOLIST_ gives the handle of a process nobody placed.
    r.pin = PI_PIN_OF_PID(pid);
    r.cpu = PI_CPU_OF_PID(pid);
    r.start = PLAT_PROC_START_TIME(pid);
    PLAT_PROC_HANDLE_OF(r, h);
  }
  // The next state change: 's' stopped, 'c' continued, 'S' ended by signal
  // (sig receives it), 0 none within the wait.
  char next(int* sig = nullptr, int wait_ms = 3000) {
    for (int waited = 0; waited <= wait_ms; waited += 10) {
      int status = 0;
      pid_t r = waitpid(pid, &status, WUNTRACED | WCONTINUED | WNOHANG);
      if (r == pid) {
        if (WIFSTOPPED(status)) return 's';
        if (WIFCONTINUED(status)) return 'c';
        reaped = true;
        ended = WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                    : "exited with " + std::to_string(WEXITSTATUS(status));
        if (sig) *sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return 'S';
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
  }
};

class ProcessActions : public ::testing::Test {
 protected:
  TestNode node{"USER OPS.SELF 100,1 " + own_account() + "\nUSER OPS.GUEST 100,2 nobody\n" +
                "USER OPS.NOACCT 100,3 no-such-account-here\nBACKEND process real\n"};
};

TEST_F(ProcessActions, OwnProcessSuspendedActivatedStopped) {
  PROCESS_REQUESTER self;
  ASSERT_EQ(FEOK, PROCESS_REQUESTER_OF_USER(100 << 8 | 1, &self));
  EXPECT_EQ(self.uid, geteuid());
  Target t;
  ASSERT_GT(t.pid, 0);
  int16_t h[10];
  t.handle(h);
  EXPECT_EQ(FEOK, PROCESS_SUSPEND_(h, 0, &self));
  EXPECT_EQ('s', t.next());
  EXPECT_EQ(FEOK, PROCESS_ACTIVATE_(h, 0, &self));
  EXPECT_EQ('c', t.next());
  EXPECT_EQ(FEOK, PROCESS_SET_PRIORITY_(h, 0, 100, &self));
  EXPECT_EQ(10, getpriority(PRIO_PROCESS, static_cast<id_t>(t.pid)));
  EXPECT_EQ(2, PROCESS_SET_PRIORITY_(h, 0, 200, &self));
  // A suspended process is stopped all the same.
  EXPECT_EQ(FEOK, PROCESS_SUSPEND_(h, 0, &self));
  EXPECT_EQ('s', t.next());
  EXPECT_EQ(FEOK, PROCESS_STOP_(h, 0, 0, &self));
  int sig = 0;
  char c = t.next(&sig);
  while (c == 'c') c = t.next(&sig);
  EXPECT_EQ('S', c);
  EXPECT_EQ(SIGTERM, sig);
  // Gone: every action answers 11.
  EXPECT_EQ(FENOTFOUND, PROCESS_STOP_(h, 0, 0, &self));
  EXPECT_EQ(FENOTFOUND, PROCESS_SUSPEND_(h, 0, &self));
  EXPECT_EQ(FENOTFOUND, PROCESS_ACTIVATE_(h, 0, &self));
  EXPECT_EQ(FENOTFOUND, PROCESS_SET_PRIORITY_(h, 0, 100, &self));
  int16_t null_handle[10];
  PROCESSHANDLE_NULLIT_(null_handle);
  EXPECT_EQ(FEBADPARMVALUE, PROCESS_SUSPEND_(null_handle, 0, &self));
  EXPECT_EQ(FEBADPARMVALUE, PROCESS_STOP_(null_handle, 0, 0, &self));
}

TEST_F(ProcessActions, AbendKillsAtOnceAndStopKillsAfterTheGrace) {
  PROCESS_REQUESTER self;
  ASSERT_EQ(FEOK, PROCESS_REQUESTER_OF_USER(100 << 8 | 1, &self));
  Target a;
  Target stubborn(static_cast<uid_t>(-1), true);
  ASSERT_GT(a.pid, 0);
  ASSERT_GT(stubborn.pid, 0);
  int16_t h[10];
  a.handle(h);
  EXPECT_EQ(FEOK, PROCESS_STOP_(h, 0, 1, &self));
  int sig = 0;
  EXPECT_EQ('S', a.next(&sig));
  EXPECT_EQ(SIGKILL, sig);
  stubborn.handle(h);
  EXPECT_EQ(FEOK, PROCESS_STOP_(h, 0, 0, &self));
  EXPECT_EQ('S', stubborn.next(&sig));
  EXPECT_EQ(SIGKILL, sig);
}

TEST_F(ProcessActions, RequesterWithoutAnAccountOrNotTheServersIsRefused) {
  PROCESS_REQUESTER who;
  EXPECT_EQ(FESECVIOL, PROCESS_REQUESTER_OF_USER(100 << 8 | 3, &who));
  EXPECT_EQ(FESECVIOL, PROCESS_REQUESTER_OF_USER(100 << 8 | 9, &who));
  if (geteuid() == 0) GTEST_SKIP() << "a server that is not root";
  // A server that is not root lends nobody its own rights.
  Target t;
  ASSERT_GT(t.pid, 0);
  int16_t h[10];
  t.handle(h);
  PROCESS_REQUESTER other{geteuid() + 1, getegid()};
  EXPECT_EQ(FESECVIOL, PROCESS_SUSPEND_(h, 0, &other));
  EXPECT_EQ(FESECVIOL, PROCESS_STOP_(h, 0, 0, &other));
  EXPECT_EQ(0, t.next(nullptr, 100));
  EXPECT_EQ(0, kill(t.pid, 0));
}

TEST_F(ProcessActions, AnotherUsersProcessIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run processes as other users";
  PROCESS_REQUESTER guest;
  ASSERT_EQ(FEOK, PROCESS_REQUESTER_OF_USER(100 << 8 | 2, &guest));
  ASSERT_EQ(guest.uid, NOBODY);
  PROCESS_REQUESTER stranger{NOBODY - 1, NOBODY - 1};
  struct Case {
    const char* what;
    uid_t target_uid;  // -1: the server's own account
    const PROCESS_REQUESTER* who;
    bool allowed;
  };
  const Case cases[] = {
      {"guest on the server's process", static_cast<uid_t>(-1), &guest, false},
      {"another user on guest's process", NOBODY, &stranger, false},
      {"guest on its own process", NOBODY, &guest, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target t(c.target_uid);
    ASSERT_GT(t.pid, 0);
    int16_t h[10];
    t.handle(h);
    if (c.allowed) {
      EXPECT_EQ(FEOK, PROCESS_SUSPEND_(h, 0, c.who));
      EXPECT_EQ('s', t.next());
      EXPECT_EQ(FEOK, PROCESS_ACTIVATE_(h, 0, c.who));
      EXPECT_EQ('c', t.next());
      EXPECT_EQ(FEOK, PROCESS_SET_PRIORITY_(h, 0, 100, c.who));
      EXPECT_EQ(10, getpriority(PRIO_PROCESS, static_cast<id_t>(t.pid)));
      // An ordinary user lowers a priority but does not raise it.
      EXPECT_EQ(FESECVIOL, PROCESS_SET_PRIORITY_(h, 0, 199, c.who));
      EXPECT_EQ(10, getpriority(PRIO_PROCESS, static_cast<id_t>(t.pid)));
      EXPECT_EQ(FEOK, PROCESS_STOP_(h, 0, 1, c.who));
      EXPECT_EQ('S', t.next());
      continue;
    }
    EXPECT_EQ(FESECVIOL, PROCESS_SUSPEND_(h, 0, c.who));
    EXPECT_EQ(FESECVIOL, PROCESS_STOP_(h, 0, 0, c.who));
    EXPECT_EQ(FESECVIOL, PROCESS_STOP_(h, 0, 1, c.who));
    EXPECT_EQ(FESECVIOL, PROCESS_SET_PRIORITY_(h, 0, 100, c.who));
    EXPECT_EQ(0, t.next(nullptr, 100));
    // Suspended with the server's own rights, it stays suspended: a process
    // of the server's session is not the requester's to wake either.
    EXPECT_EQ(FEOK, PROCESS_SUSPEND_(h));
    EXPECT_EQ('s', t.next());
    EXPECT_EQ(FESECVIOL, PROCESS_ACTIVATE_(h, 0, c.who));
    EXPECT_EQ(0, t.next(nullptr, 100));
    EXPECT_EQ(0, kill(t.pid, 0));
  }
}

// Two targets registered in the node as the primary and backup of $PAIR.
struct FakePair {
  Target primary, backup;
  int16_t primary_handle[10], backup_handle[10];
  FakePair() {
    std::filesystem::create_directories(PLAT_PROC_DIR() + "/reg");
    PLAT_PROC_REC p, b;
    for (auto [rec, t] : {std::pair{&p, &primary}, std::pair{&b, &backup}}) {
      rec->name = "$PAIR";
      rec->pid = t->pid;
      rec->pin = PI_PIN_OF_PID(t->pid);
      rec->cpu = PI_CPU_OF_PID(t->pid);
      rec->start = PLAT_PROC_START_TIME(t->pid);
      rec->uid = static_cast<int32_t>(geteuid());
    }
    PLAT_PROC_HANDLE_OF(p, primary_handle);
    PLAT_PROC_HANDLE_OF(b, backup_handle);
    p.pair_role = 1;
    std::copy(backup_handle, backup_handle + 10, p.pair_other);
    b.pair_role = 2;
    std::copy(primary_handle, primary_handle + 10, b.pair_other);
    PLAT_PROC_WRITE(p);
    PLAT_PROC_WRITE(b);
  }
};

TEST_F(ProcessActions, SpecifierOneActsOnBothMembersOfAPair) {
  PROCESS_REQUESTER self;
  ASSERT_EQ(FEOK, PROCESS_REQUESTER_OF_USER(100 << 8 | 1, &self));
  FakePair pair;
  ASSERT_GT(pair.primary.pid, 0);
  ASSERT_GT(pair.backup.pid, 0);
  // The process alone.
  EXPECT_EQ(FEOK, PROCESS_SUSPEND_(pair.primary_handle, 0, &self));
  EXPECT_EQ('s', pair.primary.next()) << pair.primary.ended;
  EXPECT_EQ(0, pair.backup.next(nullptr, 100)) << pair.backup.ended;
  EXPECT_EQ(FEOK, PROCESS_ACTIVATE_(pair.primary_handle, 0, &self));
  EXPECT_EQ('c', pair.primary.next()) << pair.primary.ended;
  // Both members, named by either.
  EXPECT_EQ(FEOK, PROCESS_SUSPEND_(pair.backup_handle, 1, &self));
  EXPECT_EQ('s', pair.primary.next()) << pair.primary.ended;
  EXPECT_EQ('s', pair.backup.next()) << pair.backup.ended;
  EXPECT_EQ(FEOK, PROCESS_ACTIVATE_(pair.primary_handle, 1, &self));
  EXPECT_EQ('c', pair.primary.next()) << pair.primary.ended;
  EXPECT_EQ('c', pair.backup.next()) << pair.backup.ended;
  // A stop of the primary alone leaves the backup running.
  EXPECT_EQ(FEOK, PROCESS_STOP_(pair.primary_handle, 0, 1, &self));
  EXPECT_EQ('S', pair.primary.next()) << pair.primary.ended;
  EXPECT_EQ(0, pair.backup.next(nullptr, 100)) << pair.backup.ended;
  // With the primary gone, specifier 1 on the backup acts on the backup.
  EXPECT_EQ(FEOK, PROCESS_STOP_(pair.backup_handle, 1, 1, &self));
  EXPECT_EQ('S', pair.backup.next()) << pair.backup.ended;
}

TEST_F(ProcessActions, StopOfBothMembersWithTheProcessesOwnRights) {
  FakePair pair;
  ASSERT_GT(pair.primary.pid, 0);
  EXPECT_EQ(FEOK, PROCESS_STOP_(pair.primary_handle, 1));
  EXPECT_EQ('S', pair.primary.next());
  EXPECT_EQ('S', pair.backup.next());
}

TEST_F(ProcessActions, SpecifierTwoStopsOnlyThePairsOtherMember) {
  FakePair pair;
  ASSERT_GT(pair.primary.pid, 0);
  // What a server does before it ends itself: its backup goes, and it stays
  // until it stops itself, so no takeover follows.
  EXPECT_EQ(FEOK, PROCESS_STOP_(pair.primary_handle, 2));
  EXPECT_EQ('S', pair.backup.next());
  EXPECT_EQ(0, pair.primary.next(nullptr, 100));
  EXPECT_EQ(FEOK, PROCESS_STOP_(pair.primary_handle));
  EXPECT_EQ('S', pair.primary.next());
}

// Makes the next fork get `pid` (root, where the kernel allows it); false
// when it could not be arranged.
bool next_pid_is(pid_t pid) {
  std::ofstream f("/proc/sys/kernel/ns_last_pid");
  if (!f) return false;
  f << (pid - 1);
  f.close();
  return f.good();
}

TEST_F(ProcessActions, ReusedPidIsNotHit) {
  PROCESS_REQUESTER self;
  ASSERT_EQ(FEOK, PROCESS_REQUESTER_OF_USER(100 << 8 | 1, &self));
  int16_t old_handle[10];
  pid_t old_pid = -1;
  {
    Target a;
    ASSERT_GT(a.pid, 0);
    a.handle(old_handle);
    old_pid = a.pid;
  }
  // The next process starts at a later clock tick.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Where the kernel lets us, the ended target's pid really is reused;
  // otherwise the old handle is aimed at a live process's pid, which is what
  // a reused pid looks like to it.
  Target b;
  for (int attempt = 0; attempt < 20 && geteuid() == 0 && b.pid != old_pid; ++attempt) {
    if (!next_pid_is(old_pid)) break;
    Target again;
    if (again.pid == old_pid) std::swap(b.pid, again.pid);
  }
  ASSERT_GT(b.pid, 0);
  int16_t h[10];
  std::copy(old_handle, old_handle + 10, h);
  h[3] = static_cast<int16_t>(static_cast<uint32_t>(b.pid) >> 16);
  h[4] = static_cast<int16_t>(static_cast<uint32_t>(b.pid) & 0xffff);
  if (b.pid != old_pid) h[2] = static_cast<int16_t>(PI_PIN_OF_PID(b.pid));
  RecordProperty("pid_really_reused", b.pid == old_pid ? "yes" : "no");
  const PROCESS_REQUESTER* requesters[] = {&self, nullptr};
  for (const PROCESS_REQUESTER* who : requesters) {
    EXPECT_EQ(FENOTFOUND, PROCESS_SUSPEND_(h, 0, who));
    EXPECT_EQ(FENOTFOUND, PROCESS_STOP_(h, 0, 1, who));
    EXPECT_EQ(FENOTFOUND, PROCESS_SET_PRIORITY_(h, 0, 100, who));
  }
  EXPECT_EQ(0, b.next(nullptr, 100));
  EXPECT_EQ(0, kill(b.pid, 0));
}

}  // namespace
