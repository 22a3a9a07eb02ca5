// Children that outlive their creator's end while its pair takes over: the
// wait for adoption by the pair's new primary, bounded, and the end of a
// child that nobody adopts.
//
// A process created by a named process that asked for it
// (PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR) gets SIG_ORPHAN from the kernel
// when its creator ends, in place of the SIGTERM of a plain bound child. It
// then waits: at most the creator's wait (a real-time timer whose end stops
// the process with SIGTERM, as the bond would have), and only while another
// live process holds the creator's name (the backup, taking over). The first
// open by the process that holds the name as a primary adopts the child: the
// timer is cleared, the new primary becomes its creator (its record says so)
// and its end is watched as the first creator's was.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/io/filetable.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

namespace {

struct ADOPT {
  bool armed = false;
  int32_t wait_ms = 0;
  std::string pair_name;  // the creator's name, which the pair keeps
  int32_t mom_pid = -1;
  uint64_t mom_start = 0;
  int mom_pidfd = -1;     // an adopter's end (no kernel bond to it)
  int holder_pidfd = -1;  // while orphaned: the process that holds the name
  int32_t holder_pid = -1;
  int pipe_r = -1, pipe_w = -1;
};

ADOPT& ad() {
  static ADOPT a;
  return a;
}

volatile sig_atomic_t g_orphaned = 0;
int32_t g_adoptions = 0;

int orphan_signal() { return SIGRTMIN + 8; }

void set_timer(int32_t ms) {
  itimerval t{};
  t.it_value.tv_sec = ms / 1000;
  t.it_value.tv_usec = (ms % 1000) * 1000;
  setitimer(ITIMER_REAL, &t, nullptr);
}

// The creator ended: the wait starts (async-signal-safe only).
void on_orphan_signal(int) {
  if (g_orphaned) return;
  g_orphaned = 1;
  set_timer(ad().wait_ms);
  char b = 'o';
  ssize_t w = write(ad().pipe_w, &b, 1);
  (void)w;
}

// Nobody adopted the child in time: it ends as a bound child does.
void on_wait_over(int) { kill(getpid(), SIGTERM); }

void end_now() { kill(getpid(), SIGTERM); }

void unwatch(int* fd) {
  if (*fd < 0) return;
  PLAT_IO_UNWATCH(*fd);
  close(*fd);
  *fd = -1;
}

void check_holder();

void holder_ended(void*, int, uint32_t) {
  unwatch(&ad().holder_pidfd);
  ad().holder_pid = -1;
  check_holder();
}

// A pidfd of a process that has not ended (a zombie has), or -1.
int open_running(int32_t pid) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return -1;
  pollfd q{fd, POLLIN, 0};
  if (poll(&q, 1, 0) != 0) {
    close(fd);
    return -1;
  }
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

// While orphaned: a running process other than the ended creator must hold
// the pair's name, else there is no pair to adopt the child and it ends now.
void check_holder() {
  ADOPT& a = ad();
  if (!g_orphaned || !a.armed) return;
  if (a.holder_pidfd >= 0) return;  // still running
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST()) {
    if (r.name != a.pair_name || r.pid == a.mom_pid || r.pid == getpid()) continue;
    int fd = open_running(r.pid);
    if (fd < 0) continue;
    a.holder_pidfd = fd;
    a.holder_pid = r.pid;
    PLAT_IO_WATCH(fd, EPOLLIN, holder_ended, nullptr);
    return;
  }
  end_now();
}

void pipe_ready(void*, int fd, uint32_t) {
  char b[16];
  while (read(fd, b, sizeof b) > 0) {
  }
  check_holder();
}

// An adopter ended: as the first creator's end.
void adopter_ended(void*, int, uint32_t) {
  unwatch(&ad().mom_pidfd);
  on_orphan_signal(0);
}


// Whether a process has ended or is ending (its exit under way: its open
// files close before its end is posted).
bool ending(int32_t pid, uint64_t start) {
  if (!PLAT_PROC_ALIVE(pid, start)) return true;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return true;
  char buf[1024] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  const char* close = std::strrchr(buf, ')');
  if (n == 0 || close == nullptr || close[1] == '\0') return true;
  char state = close[2];
  if (state == 'Z' || state == 'X' || state == 'x') return true;
  // Fields after the state: ppid pgrp session tty tpgid flags.
  unsigned long long v[6] = {};
  if (std::sscanf(close + 3, "%llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) != 6)
    return false;
  constexpr unsigned long long PF_EXITING_FLAG = 0x4;
  return (v[5] & PF_EXITING_FLAG) != 0;
}

}  // namespace

bool PLAT_PROC_AWAITS_ADOPTION() {
  ADOPT& a = ad();
  return a.armed && (g_orphaned || ending(a.mom_pid, a.mom_start));
}


bool plat_proc_adopt_arm() {
  const char* wait = std::getenv("KAVO_PROC_ADOPT_WAIT_MS");
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  PLAT_PROC_REC mom;
  ADOPT& a = ad();
  int p[2];
  if (wait == nullptr || std::atoi(wait) <= 0 || !PLAT_PROC_OF_HANDLE(me.mom, &mom) || mom.name.empty() ||
      pipe2(p, O_NONBLOCK | O_CLOEXEC) != 0)
    return false;
  a.wait_ms = std::atoi(wait);
  a.pair_name = mom.name;
  a.mom_pid = mom.pid;
  a.mom_start = mom.start;
  a.pipe_r = p[0];
  a.pipe_w = p[1];
  if (PLAT_IO_WATCH(a.pipe_r, EPOLLIN, pipe_ready, nullptr) != 0) return false;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_wait_over;
  sigaction(SIGALRM, &sa, nullptr);
  sa.sa_handler = on_orphan_signal;
  sigaction(orphan_signal(), &sa, nullptr);
  a.armed = true;
  prctl(PR_SET_PDEATHSIG, orphan_signal());
  return true;
}

void plat_proc_opened_by(int32_t pid) {
  ADOPT& a = ad();
  if (!a.armed || pid == a.mom_pid) return;
  if (!g_orphaned && PLAT_PROC_ALIVE(a.mom_pid, a.mom_start)) return;
  PLAT_PROC_REC r;
  if (!PLAT_PROC_FIND_PID(pid, &r) || r.name != a.pair_name || r.pair_role == 2) return;
  int fd = open_running(r.pid);
  if (fd < 0) return;
  // Adopted: the wait ends and the new creator's end is watched.
  set_timer(0);
  unwatch(&a.holder_pidfd);
  a.holder_pid = -1;
  unwatch(&a.mom_pidfd);
  a.mom_pid = r.pid;
  a.mom_start = r.start;
  a.mom_pidfd = fd;
  PLAT_IO_WATCH(fd, EPOLLIN, adopter_ended, nullptr);
  int16_t h[10];
  PLAT_PROC_HANDLE_OF(r, h);
  PLAT_PROC_SET_MOM(h);
  ++g_adoptions;
  g_orphaned = 0;
}

int32_t PLAT_PROC_ADOPTIONS() { return g_adoptions; }
