// Process information: the processes of a logical CPU from /proc (every
// Linux process of the host) or from the simulated backend's fixture
// <node>/sim/processes, and their attributes by number.
#include "platform/proc/procinfo.h"
#include "platform/proc/pair.h"
#include "platform/proc/pins.h"
#include "platform/proc/registry.h"

#include <dirent.h>
#include <linux/futex.h>
#include <pthread.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <list>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/node/node.h"

namespace {

constexpr int64_t JULIAN_1970_US = 210866760000000000LL;

// The text of /proc/<pid>/schedstat (run time, wait time, run count), held
// in place: it is read and compared for every process of every search.
struct SCHED_TEXT {
  uint8_t n = 0;
  char s[95];
  bool empty() const { return n == 0; }
  void clear() { n = 0; }
  void set(const char* text) {
    size_t len = std::strlen(text);
    n = static_cast<uint8_t>(std::min(len, sizeof s));
    std::memcpy(s, text, n);
  }
  // Without the wait time: what moves only when the process has run.
  SCHED_TEXT ran() const {
    SCHED_TEXT r = *this;
    const char* sp1 = static_cast<const char*>(std::memchr(r.s, ' ', r.n));
    if (sp1 == nullptr) return r;
    size_t a = static_cast<size_t>(sp1 - r.s);
    const char* sp2 = static_cast<const char*>(std::memchr(r.s + a + 1, ' ', r.n - a - 1));
    if (sp2 == nullptr) return r;
    size_t b = static_cast<size_t>(sp2 - r.s);
    std::memmove(r.s + a, r.s + b, r.n - b);
    r.n = static_cast<uint8_t>(r.n - (b - a));
    return r;
  }
  bool operator==(const SCHED_TEXT& o) const { return n == o.n && std::memcmp(s, o.s, n) == 0; }
};

// One process's figures, from /proc or from the fixture.
struct PI_PROC {
  int32_t pid = 0;
  int16_t cpu = 0;
  int32_t pin = 0;
  int32_t core = -1;  // the core it last ran on (field 39 of stat)
  uint64_t seq = 0;  // start time in clock ticks after the host's start (fixture: its creation time)
  char state = 'S';
  int32_t ppid = 0, sid = 0, tty = 0;
  uint32_t flags = 0;
  uint64_t minflt = 0, majflt = 0;
  int64_t time_us = 0;
  int32_t nice = 0;
  uint32_t rt_prio = 0, policy = 0;
  int64_t created = 0;  // Julian timestamp
  int64_t rss = 0;
  uint64_t startstack = 0, start_data = 0, end_data = 0, start_brk = 0;
  SCHED_TEXT sched;  // /proc/<pid>/schedstat as read with stat (when it was)
  bool status_read = false;
  int32_t ruid = -1, euid = -1;
  int16_t umask = 0;
  int64_t vm_data = 0, vm_stk = 0;  // bytes
  bool exe_read = false;
  std::string exe;
  // Fixture processes carry these directly.
  bool sim = false;
  std::string name, hometerm, login;
  bool registered_read = false;
  std::string registered_program;  // the program file of its registry record
  int16_t pair_member = 0;  // attribute 62
  int16_t stop_mode = 1;    // attribute 63
  int16_t priority = 0, initial = 0, type = 1, pair = 1, wait = -1, process_id = 0, creator_id = 0;
  int32_t c55 = 0, c56 = 0;
  int16_t c57 = 0;
  int16_t parent_cpu = -1, sid_cpu = -1;
  int32_t parent_pin = -1, sid_pin = -1;
};

bool real_process(int32_t pid, PI_PROC* p, bool may_reuse = false);

// ---- small readers ----

int64_t boot_real_us() {
  static int64_t boot = 0;
  if (boot == 0) {
    timespec r{}, b{};
    clock_gettime(CLOCK_REALTIME, &r);
    clock_gettime(CLOCK_BOOTTIME, &b);
    boot = (int64_t{r.tv_sec} - b.tv_sec) * 1000000 + (r.tv_nsec - b.tv_nsec) / 1000;
  }
  return boot;
}

long clk_tck() {
  static long t = sysconf(_SC_CLK_TCK);
  return t > 0 ? t : 100;
}

// ---- /proc files of processes kept open ----
//
// The stat and status files of the processes a process reads again and
// again (a collector reads its CPU's processes every interval) stay open and
// are read with pread. A kept file of a process that has ended reads as an
// error (the pid may be someone else's by now), so it is opened afresh.
// As many files are kept as the process's file limit leaves room for (the
// soft limit is raised to the hard one at the first use); beyond that they
// are opened for each read.

struct KEPT_PROC {
  int stat_fd = -1;
  int status_fd = -1;
  int sched_fd = -1;
  // The stat figures of a process of one thread and the schedstat they were
  // read at: while its run time, wait time and run count stay as they were
  // it has not been on a CPU (nor waited for one), so nothing it does itself
  // has changed them. What others can change (its priority, its resident
  // memory as pages are reclaimed, its parent when that ends) is read again
  // after kStatMaxAgeUs at the latest.
  int64_t stat_read_us = 0;
  int32_t threads = 0;  // at the last reading of stat
  PI_PROC stat;  // its schedstat in stat.sched (none: nothing kept)
  // The status figures and when they were read: they change only by what
  // the process itself does, so they are read again when it has been on a
  // CPU since (its run time or run count in schedstat moved), or at the
  // latest after kStatusOneMaxAgeUs (one thread) or kStatusMaxAgeUs
  // (schedstat is its first thread's only).
  bool status_known = false;
  uint64_t status_seq = 0;
  SCHED_TEXT status_sched;
  int64_t status_read_us = 0;
  int32_t ruid = -1, euid = -1;
  int16_t umask = 0;
  int64_t vm_data = 0, vm_stk = 0;
};
// Descriptors left for everything else the process opens.
constexpr long kKeptReserve = 256;
size_t kept_max() {
  static size_t max = [] {
    rlimit l{};
    if (getrlimit(RLIMIT_NOFILE, &l) != 0) return size_t{384};
    if (l.rlim_cur < l.rlim_max) {
      rlimit raised = l;
      raised.rlim_cur = l.rlim_max;
      if (setrlimit(RLIMIT_NOFILE, &raised) == 0) l = raised;
    }
    long room = l.rlim_cur == RLIM_INFINITY ? 1L << 20 : static_cast<long>(l.rlim_cur) - kKeptReserve;
    return static_cast<size_t>(std::clamp(room, 64L, 1L << 20));
  }();
  return max;
}
constexpr int64_t kStatusMaxAgeUs = 10000000;
constexpr int64_t kStatusOneMaxAgeUs = 300000000;
constexpr int64_t kStatMaxAgeUs = 30000000;
// PF_KTHREAD of the flags in /proc/<pid>/stat.
constexpr uint32_t kKernelThreadFlag = 0x00200000;

struct KEPT_TABLE {
  std::unordered_map<int32_t, KEPT_PROC> procs;
  size_t files = 0;
};
KEPT_TABLE& kept() {
  static KEPT_TABLE t;
  return t;
}

void kept_close(int& fd) {
  if (fd < 0) return;
  close(fd);
  fd = -1;
  --kept().files;
}

void kept_forget(int32_t pid) {
  auto it = kept().procs.find(pid);
  if (it == kept().procs.end()) return;
  kept_close(it->second.stat_fd);
  kept_close(it->second.status_fd);
  kept_close(it->second.sched_fd);
  kept().procs.erase(it);
}

// This process's pid, asked for at every process search: kept, and taken
// afresh in a forked child.
std::atomic<int32_t> g_own_pid{0};
void own_pid_forget() { g_own_pid.store(0, std::memory_order_relaxed); }
int32_t own_pid() {
  int32_t pid = g_own_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool registered = pthread_atfork(nullptr, nullptr, own_pid_forget) == 0;
  pid = static_cast<int32_t>(getpid());
  if (registered) g_own_pid.store(pid, std::memory_order_relaxed);
  return pid;
}

int64_t mono_us() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// Reads a file of /proc/<pid> (what names "stat" or "status") into buf,
// through the kept descriptor when there is one. -1 when it cannot be read.
// *opened: whether the file was opened for this read.
int read_proc_file(int32_t pid, const char* what, int& fd, char* buf, size_t max, bool* opened = nullptr) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    bool kept_fd = fd >= 0;
    int f = fd;
    if (opened) *opened = !kept_fd;
    if (!kept_fd) {
      char path[48];
      std::snprintf(path, sizeof path, "/proc/%d/%s", pid, what);
      f = open(path, O_RDONLY | O_CLOEXEC);
      if (f < 0) return -1;
    }
    ssize_t n;
    do {
      n = pread(f, buf, max - 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n > 0) {
      buf[n] = '\0';
      if (!kept_fd) {
        if (kept().files < kept_max()) {
          fd = f;
          ++kept().files;
        } else {
          close(f);
        }
      }
      return static_cast<int>(n);
    }
    if (kept_fd) {
      kept_close(fd);  // the process it was opened for has gone: try the pid afresh
      continue;
    }
    close(f);
    return -1;
  }
  return -1;
}

// Whether pid is a process (the leader of its thread group) and not another
// thread of one: /proc/<tid> answers for any thread, with the figures of its
// whole process, though no listing of /proc names it. A pid that a listing
// named may be a new thread's by the time it is read (the host hands out
// pids and thread ids from one space).
bool group_leader(int32_t pid, KEPT_PROC& k) {
  char buf[512];
  if (read_proc_file(pid, "status", k.status_fd, buf, sizeof buf) <= 0) return false;
  const char* t = std::strstr(buf, "\nTgid:");
  return t != nullptr && std::strtol(t + 6, nullptr, 10) == pid;
}

// Reads /proc/<pid>/stat. False when the process has gone, or pid is
// another thread's.
// may_reuse: the figures of the last reading serve while the process has
// not run since (KEPT_PROC::stat).
bool read_stat(int32_t pid, PI_PROC* p, bool may_reuse = false) {
  char buf[1024];
  KEPT_PROC& k = kept().procs[pid];
  int64_t now = 0;
  if (may_reuse) {
    // Read before stat: a run between the two shows as a change at the next
    // reading. Through the descriptor kept for this very process, a pid
    // reused since reads as an error, never as the new process's figures.
    char sched[96];
    bool reopened = false;
    now = mono_us();
    p->sched.clear();
    if (read_proc_file(pid, "schedstat", k.sched_fd, sched, sizeof sched, &reopened) > 0) {
      p->sched.set(sched);
      if (!reopened && !k.stat.sched.empty() && k.threads == 1 && k.stat.sched == p->sched &&
          now - k.stat_read_us < kStatMaxAgeUs) {
        *p = k.stat;
        return true;
      }
    }
  }
  bool opened = false;
  if (read_proc_file(pid, "stat", k.stat_fd, buf, sizeof buf, &opened) <= 0 || (opened && !group_leader(pid, k))) {
    kept_forget(pid);
    return false;
  }
  char* rp = std::strrchr(buf, ')');
  if (rp == nullptr || rp[1] == '\0') return false;
  p->state = rp[2];
  // Fields from 4 (ppid) on, numbered as in proc(5).
  char* s = rp + 3;
  unsigned long long f[53] = {};
  for (int i = 4; i <= 52 && *s; ++i) {
    while (*s == ' ') ++s;
    char* end = nullptr;
    if (*s == '-') {
      f[i] = static_cast<unsigned long long>(std::strtoll(s, &end, 10));
    } else {
      f[i] = std::strtoull(s, &end, 10);
    }
    if (end == s) break;
    s = end;
  }
  p->pid = pid;
  p->ppid = static_cast<int32_t>(f[4]);
  p->sid = static_cast<int32_t>(f[6]);
  p->tty = static_cast<int32_t>(f[7]);
  p->flags = static_cast<uint32_t>(f[9]);
  p->minflt = f[10];
  p->majflt = f[12];
  p->time_us = static_cast<int64_t>((f[14] + f[15]) * 1000000ULL / static_cast<unsigned long long>(clk_tck()));
  p->nice = static_cast<int32_t>(static_cast<long long>(f[19]));
  p->seq = f[22];
  // The start is a real instant: on the node's clock, like every other
  // time of the node (under a test clock scale the two part).
  p->created = JULIAN_1970_US + PLAT_REAL_TO_NODE_TIME_US(
                                    boot_real_us() + static_cast<int64_t>(f[22] * 1000000ULL /
                                                                          static_cast<unsigned long long>(clk_tck())));
  p->rss = static_cast<int64_t>(f[24]);
  p->startstack = f[28];
  p->rt_prio = static_cast<uint32_t>(f[40]);
  p->policy = static_cast<uint32_t>(f[41]);
  p->core = static_cast<int32_t>(f[39]);
  p->start_data = f[45];
  p->end_data = f[46];
  p->start_brk = f[47];
  k.threads = static_cast<int32_t>(f[20]);
  if (may_reuse) {
    k.stat_read_us = now != 0 ? now : mono_us();
    k.stat = *p;
  }
  return true;
}

void read_status(PI_PROC* p) {
  if (p->status_read || p->sim) return;
  p->status_read = true;
  KEPT_PROC& k = kept().procs[p->pid];
  int64_t now = mono_us();
  auto known = [&] {
    p->ruid = k.ruid;
    p->euid = k.euid;
    p->umask = k.umask;
    p->vm_data = k.vm_data;
    p->vm_stk = k.vm_stk;
  };
  // A kernel thread has no user memory and keeps the identity and umask it
  // was made with: its first reading serves its life, however often it
  // runs (an exec would make it a user process and clear the flag).
  if ((p->flags & kKernelThreadFlag) != 0 && k.status_known && k.status_seq == p->seq) {
    known();
    return;
  }
  // Run time (ns), wait time, run count: the first and last move whenever
  // the process has been on a CPU.
  SCHED_TEXT ran = p->sched;
  char sched[96];
  if (ran.empty() && read_proc_file(p->pid, "schedstat", k.sched_fd, sched, sizeof sched) > 0) ran.set(sched);
  ran = ran.ran();
  // Of a process of one thread, nothing else changes them (its identity,
  // umask and data and stack sizes are its own doing; kStatusOneMaxAgeUs
  // for a process that shares its memory with another); another thread of
  // a process may have run unseen.
  const int64_t max_age = k.threads == 1 ? kStatusOneMaxAgeUs : kStatusMaxAgeUs;
  if (k.status_known && !ran.empty() && k.status_seq == p->seq && k.status_sched == ran &&
      now - k.status_read_us < max_age) {
    known();
    return;
  }
  char buf[4096];
  if (read_proc_file(p->pid, "status", k.status_fd, buf, sizeof buf) <= 0) return;
  for (char* line = buf; line && *line;) {
    char* nl = std::strchr(line, '\n');
    if (nl) *nl = '\0';
    if (*line != 'U' && *line != 'V') {
      // not a line of interest
    } else if (std::strncmp(line, "Uid:", 4) == 0) {
      std::sscanf(line + 4, "%d %d", &p->ruid, &p->euid);
    } else if (std::strncmp(line, "Umask:", 6) == 0) {
      p->umask = static_cast<int16_t>(std::strtol(line + 6, nullptr, 8));
    } else if (std::strncmp(line, "VmData:", 7) == 0) {
      p->vm_data = std::atoll(line + 7) * 1024;
    } else if (std::strncmp(line, "VmStk:", 6) == 0) {
      p->vm_stk = std::atoll(line + 6) * 1024;
    }
    line = nl ? nl + 1 : nullptr;
  }
  k.status_known = true;
  k.status_seq = p->seq;
  k.status_sched = ran;
  k.status_read_us = now;
  k.ruid = p->ruid;
  k.euid = p->euid;
  k.umask = p->umask;
  k.vm_data = p->vm_data;
  k.vm_stk = p->vm_stk;
}

void read_exe(PI_PROC* p) {
  if (p->exe_read || p->sim) return;
  p->exe_read = true;
  char path[40], buf[4096];
  std::snprintf(path, sizeof path, "/proc/%d/exe", p->pid);
  ssize_t n = readlink(path, buf, sizeof buf - 1);
  if (n > 0) p->exe.assign(buf, static_cast<size_t>(n));
}

uint64_t start_of(int32_t pid, std::unordered_map<int32_t, uint64_t>& cache) {
  auto it = cache.find(pid);
  if (it != cache.end()) return it->second;
  PI_PROC q;
  uint64_t s = read_stat(pid, &q) ? q.seq : 0;
  cache[pid] = s;
  return s;
}

// ---- users ----

int16_t access_id_of(int32_t uid) {
  if (uid < 0) return 0;
  static std::string root;
  static std::unordered_map<int32_t, int16_t> mapped;
  const NODE_DESC& n = NODE_CURRENT();
  if (root != n.root) {
    root = n.root;
    mapped.clear();
    for (const NODE_USER& u : n.users) {
      if (u.linux_user.empty()) continue;
      passwd pw{}, *res = nullptr;
      char buf[4096];
      if (getpwnam_r(u.linux_user.c_str(), &pw, buf, sizeof buf, &res) == 0 && res != nullptr &&
          !mapped.count(static_cast<int32_t>(pw.pw_uid)))
        mapped[static_cast<int32_t>(pw.pw_uid)] = static_cast<int16_t>((u.group_id << 8) | (u.user_id & 0xFF));
    }
  }
  auto it = mapped.find(uid);
  if (it != mapped.end()) return it->second;
  uint32_t low = static_cast<uint32_t>(uid) & 0xFFFF;
  return static_cast<int16_t>(((low / 256) << 8) | (low % 256));
}

const std::string& login_of(int32_t uid) {
  static std::unordered_map<int32_t, std::string> names;
  auto it = names.find(uid);
  if (it != names.end()) return it->second;
  std::string name;
  passwd pw{}, *res = nullptr;
  char buf[4096];
  if (uid >= 0 && getpwuid_r(static_cast<uid_t>(uid), &pw, buf, sizeof buf, &res) == 0 && res != nullptr)
    name = pw.pw_name;
  return names[uid] = name;
}

// ---- derived figures ----

int16_t priority_of(const PI_PROC& p) {
  if (p.sim) return p.priority;
  return PI_PRIORITY_OF(p.nice, p.policy, p.rt_prio);
}

struct SEEN {
  uint64_t seq;
  int16_t initial;
  uint64_t majflt;
};
std::unordered_map<int32_t, SEEN>& seen() {
  static std::unordered_map<int32_t, SEEN> m;
  return m;
}

// The initial priority and whether the process took major faults since the
// last look.
void note_seen(const PI_PROC& p, int16_t* initial, bool* faulting) {
  if (p.sim) {
    *initial = p.initial;
    *faulting = false;
    return;
  }
  auto& m = seen();
  auto it = m.find(p.pid);
  if (it == m.end() || it->second.seq != p.seq) {
    m[p.pid] = SEEN{p.seq, priority_of(p), p.majflt};
    *initial = priority_of(p);
    *faulting = false;
    return;
  }
  *initial = it->second.initial;
  *faulting = p.majflt > it->second.majflt;
  it->second.majflt = p.majflt;
}

int16_t state_word(PI_PROC& p, bool faulting) {
  int16_t code;
  switch (p.state) {
    case 'T': code = 3; break;
    case 't': code = 7; break;
    case 'Z': code = 1; break;
    case 'X': code = 13; break;
    default: code = 2; break;
  }
  uint16_t w = static_cast<uint16_t>(code);
  if (p.flags & 0x00200000u) w |= 1u << 12;  // a kernel thread
  if (p.state == 'R') w |= 1u << 13;
  if (faulting) w |= 1u << 14;
  if (p.sim) {
    if (p.process_id == static_cast<int16_t>(0xFFFF)) w |= 1u << 15;
  } else {
    read_status(&p);
    if (p.euid == 0) w |= 1u << 15;
  }
  return static_cast<int16_t>(w);
}

int16_t wait_state(const PI_PROC& p) {
  if (p.wait >= 0) return p.wait;
  switch (p.state) {
    case 'R': return 0;
    case 'D': return 2;
    default: return 1;
  }
}

std::string hometerm_of(const PI_PROC& p) {
  if (p.sim) return p.hometerm;
  if (p.tty == 0) return {};
  unsigned major = (static_cast<unsigned>(p.tty) >> 8) & 0xFFF;
  unsigned minor = (static_cast<unsigned>(p.tty) & 0xFF) | ((static_cast<unsigned>(p.tty) >> 12) & 0xFFF00);
  if (major >= 136 && major <= 143) return "$TTY.#PTS" + std::to_string(minor + (major - 136) * 256);
  return "$TTY.#TTY" + std::to_string(minor);
}

std::string program_of(PI_PROC& p) {
  if (p.sim) return p.exe;
  read_exe(&p);
  return p.exe;
}

std::string descriptor_of(const PI_PROC& p) {
  const std::string& node = NODE_CURRENT().node_name;
  if (!p.name.empty()) return node + "." + p.name;
  return node + ".$:" + std::to_string(p.cpu) + ":" + std::to_string(p.pin) + ":" + std::to_string(p.seq);
}

// ---- value lists ----

struct OUT {
  std::vector<char> b;
  void w16(int64_t v) {
    size_t at = b.size();
    b.resize(at + 2);
    be_put_i16(b.data(), static_cast<int>(at), static_cast<int16_t>(v));
  }
  void w32(int64_t v) {
    size_t at = b.size();
    b.resize(at + 4);
    be_put_i32(b.data(), static_cast<int>(at), static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
  }
  void w64(int64_t v) {
    size_t at = b.size();
    b.resize(at + 8);
    be_put_i64(b.data(), static_cast<int>(at), v);
  }
  void text(const std::string& t) {
    size_t n = std::min<size_t>(t.size(), 1024);
    size_t at = b.size();
    b.resize(at + 2 + ((n + 1) & ~size_t{1}), 0);
    be_put_u16(b.data(), static_cast<int>(at), static_cast<uint16_t>(n));
    std::memcpy(b.data() + at + 2, t.data(), n);
  }
  void zero(int words) { b.resize(b.size() + 2 * static_cast<size_t>(words), 0); }
  // A process handle: type (1 unnamed, 2 named), CPU, PIN, pid (2 words),
  // sequence number (4 words), node number.
  void handle(bool named, int16_t cpu, int32_t pin, int32_t pid, uint64_t seq) {
    w16(named ? 2 : 1);
    w16(cpu);
    w16(static_cast<int16_t>(static_cast<uint16_t>(pin)));
    w32(pid);
    w64(static_cast<int64_t>(seq));
    w16(NODE_CURRENT().node_number);
  }
  void null_handle() {
    for (int i = 0; i < 10; ++i) w16(-1);
  }
};

// Start times of parents and session leaders, for their handles; kept for
// a second so that a scan of every CPU reads each one once.
struct CTX {
  std::unordered_map<int32_t, uint64_t>& starts;
  int32_t me;  // this process's pid
  // The registry's stamp, asked for at the first record a call reads, and
  // whether it had settled then.
  int64_t registry_stamp = -1;
  bool registry_settled = false;
};
std::unordered_map<int32_t, uint64_t>& start_cache() {
  static std::unordered_map<int32_t, uint64_t> m;
  static timespec filled{};
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  if (now.tv_sec - filled.tv_sec >= 1) {
    m.clear();
    filled = now;
  }
  return m;
}

void related_handle(OUT& o, PI_PROC& p, bool session, CTX& ctx) {
  if (p.sim) {
    int16_t c = session ? p.sid_cpu : p.parent_cpu;
    int32_t n = session ? p.sid_pin : p.parent_pin;
    if (c < 0 || n < 0)
      o.null_handle();
    else
      o.handle(false, c, n, n, 0);
    return;
  }
  int32_t pid = session ? p.sid : p.ppid;
  uint64_t s = pid > 0 ? start_of(pid, ctx.starts) : 0;
  if (pid <= 0 || s == 0)
    o.null_handle();
  else
  {
    PI_PROC q;
    if (real_process(pid, &q) && q.seq == s)
      o.handle(false, q.cpu, q.pin, pid, s);
    else
      o.null_handle();
  }
}

// What a platform process's record says: the pair words (47 is 0 for the
// backup of a pair, else 1; 62 is 1 for a member of a pair, primary or
// backup, else 0) and its stop mode (63).
std::string upper(std::string s);

// The registry records of registered processes as read while the registry
// stood still: they hold while its stamp stays, since every record written
// or removed moves it. (That a process has no record costs no reading: the
// registry's pids are known.)
struct REGISTERED_SEEN {
  uint64_t start;
  PLAT_PROC_REC rec;
};
struct REGISTERED_KEPT {
  std::string root;
  int64_t stamp = 0;
  std::unordered_map<int32_t, REGISTERED_SEEN> by_pid;
};

bool read_record_of(const PI_PROC& p, PLAT_PROC_REC* r) {
  int16_t cpu = PLAT_PROC_REGISTERED_CPU(p.pid);
  return cpu >= 0 && PLAT_PROC_READ(PLAT_PROC_DIR() + "/reg/" + std::to_string(cpu) + "." + std::to_string(p.pid), r) &&
         r->pid == p.pid && r->start == p.seq;
}

void read_registered(PI_PROC* p, CTX& ctx) {
  if (p->registered_read) return;
  p->registered_read = true;
  if (p->sim) {
    p->pair_member = p->pair == 0 ? 1 : 0;
    return;
  }
  PLAT_PROC_REC r;
  bool found = false;
  if (p->pid == ctx.me) {
    r = PLAT_PROC_ME();
    found = true;
  } else {
    static REGISTERED_KEPT k;
    if (ctx.registry_stamp < 0) {
      ctx.registry_stamp = PLAT_PROC_REGISTRY_STAMP();
      ctx.registry_settled = PLAT_PROC_REGISTRY_SETTLED(ctx.registry_stamp);
    }
    const int64_t stamp = ctx.registry_stamp;
    const std::string& root = NODE_CURRENT().root;
    if (stamp == 0 || stamp != k.stamp || root != k.root) {
      k.by_pid.clear();
      k.stamp = 0;
    }
    auto it = k.by_pid.find(p->pid);
    if (it != k.by_pid.end() && it->second.start == p->seq) {
      found = true;
      r = it->second.rec;
    } else {
      found = read_record_of(*p, &r);
      // Kept only when the registry had settled before this call asked for
      // its stamp and has not moved since.
      if (found && ctx.registry_settled && PLAT_PROC_REGISTRY_STAMP() == stamp) {
        k.root = root;
        k.stamp = stamp;
        k.by_pid[p->pid] = REGISTERED_SEEN{p->seq, r};
      }
    }
  }
  if (!found) return;
  p->registered_program = r.program;
  // A named process (and the backup of a named pair) goes by its name.
  if (!r.name.empty()) p->name = upper(r.name);
  if (r.stop_mode >= 0 && r.stop_mode <= 2) p->stop_mode = r.stop_mode;
  if (r.pair_role == 2 && !(p->pid == ctx.me && !PLAT_PAIR_IS_BACKUP())) {
    p->pair = 0;
    p->pair_member = 1;
  } else if (r.pair_role != 0) {
    p->pair = 1;
    p->pair_member = 1;
  }
}

// The program file (attribute 4) by the process area's one rule
// (PLAT_PROC_PROGRAM_FILE), else the executable's path; the process type
// (28) 0 for a program the node names, 1 for a program of the host.
std::string program_file_of(PI_PROC& p, CTX& ctx) {
  if (p.sim) return p.exe;
  read_registered(&p, ctx);
  std::string named = PLAT_PROC_PROGRAM_FILE(p.registered_program, program_of(p));
  return named.empty() ? p.exe : named;
}
int16_t type_of(PI_PROC& p, CTX& ctx) {
  if (p.sim) return p.type;
  const std::string f = program_file_of(p, ctx);
  return !f.empty() && f[0] == '$' ? int16_t{0} : int16_t{1};
}

// Appends one attribute; false for a code it does not know.
bool encode(OUT& o, PI_PROC& p, int16_t code, CTX& ctx, int16_t initial, bool faulting) {
  switch (code) {
    case 1:
      if (p.sim) {
        o.w16(p.creator_id);
      } else {
        read_status(&p);
        o.w16(access_id_of(p.ruid));
      }
      return true;
    case 2:
      if (p.sim) {
        o.w16(p.process_id);
      } else {
        read_status(&p);
        o.w16(access_id_of(p.euid));
      }
      return true;
    case 4: o.text(program_file_of(p, ctx)); return true;
    case 93: o.text(program_of(p)); return true;
    case 5: o.text(hometerm_of(p)); return true;
    case 6: related_handle(o, p, true, ctx); return true;
    case 40: related_handle(o, p, false, ctx); return true;
    case 28: o.w16(type_of(p, ctx)); return true;
    case 30: o.w64(p.time_us); return true;
    case 31: o.w16(wait_state(p)); return true;
    case 32: o.w16(state_word(p, faulting)); return true;
    case 63: read_registered(&p, ctx); o.w16(p.stop_mode); return true;
    case 7: case 36: case 44: case 45: case 49: case 50: case 51: case 64: case 119: o.w16(0); return true;
    case 57: o.w16(p.c57); return true;
    case 37: o.w16(p.cpu); return true;
    case 38: o.w16(static_cast<int16_t>(static_cast<uint16_t>(p.pin))); return true;
    case 39: read_registered(&p, ctx); o.text(descriptor_of(p)); return true;
    case 41:
      read_status(&p);
      o.w16(p.umask);
      return true;
    case 42: o.w16(priority_of(p)); return true;
    case 43: o.w16(initial); return true;
    case 47: read_registered(&p, ctx); o.w16(p.pair); return true;
    case 62: read_registered(&p, ctx); o.w16(p.pair_member); return true;
    case 48: read_registered(&p, ctx); o.handle(!p.name.empty(), p.cpu, p.pin, p.pid, p.seq); return true;
    case 53: o.w64(p.created); return true;
    case 54: o.w16(std::clamp<int64_t>(p.rss, 0, 32767)); return true;
    case 55: o.w32(p.c55); return true;
    case 56: o.w32(p.c56); return true;
    case 59: o.w32(static_cast<int64_t>(p.minflt + p.majflt)); return true;
    case 76: case 77: case 100: o.w32(0); return true;
    case 82:
      if (p.sim) {
        o.text(p.login);
      } else {
        read_status(&p);
        o.text(login_of(p.euid));
      }
      return true;
    case 90: o.w32(p.pid); return true;
    case 94: o.w32(p.ppid); return true;
    case 102: o.w32(static_cast<int64_t>(p.startstack & 0xFFFFFFFFu)); return true;
    case 103: read_status(&p); o.w32(p.vm_stk); return true;
    case 104: o.w32(static_cast<int64_t>(p.start_data & 0xFFFFFFFFu)); return true;
    case 105: o.w32(static_cast<int64_t>(p.end_data - std::min(p.start_data, p.end_data))); return true;
    case 106: o.w32(static_cast<int64_t>(p.start_brk & 0xFFFFFFFFu)); return true;
    case 107: {
      read_status(&p);
      int64_t global = static_cast<int64_t>(p.end_data - std::min(p.start_data, p.end_data));
      o.w32(std::max<int64_t>(p.vm_data - global, 0));
      return true;
    }
    case 108: case 109: case 110: case 111: case 112: case 113: o.w32(0); return true;
    default: return false;
  }
}

bool known_attr(int16_t code) {
  static const int16_t known[] = {1,  2,  4,  5,  6,  7,  28, 30, 31, 32, 36, 37, 38,  39,  40,  41,  42,  43,  44,
                                  45, 47, 48, 49, 50, 51, 53, 62, 54, 55, 56, 57, 59, 63,  64,  76,  77,  82,  90,  93,
                                  94, 100, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 119};
  return std::find(std::begin(known), std::end(known), code) != std::end(known);
}

// ---- search criteria ----

struct CRITERION {
  int16_t code;
  int16_t value = 0;
  std::string text;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads the search list. PI_OK or PI_PARAM (detail the code).
int16_t parse_criteria(const int16_t* list, int16_t count, const int16_t* values, int16_t values_len,
                       std::vector<CRITERION>* out, int16_t* detail) {
  const char* v = reinterpret_cast<const char*>(values);
  int at = 0, max = 2 * values_len;
  for (int i = 0; i < count; ++i) {
    CRITERION c;
    c.code = list[i];
    bool text = c.code == 4 || c.code == 5 || c.code == 39 || c.code == 82;
    bool word = c.code == 1 || c.code == 2 || c.code == 3 || c.code == 28;
    if ((!text && !word) || values == nullptr || at + 2 > max) {
      *detail = c.code;
      return PI_PARAM;
    }
    if (word) {
      c.value = be_get_i16(v, at);
      at += 2;
    } else {
      int n = be_get_u16(v, at);
      if (at + 2 + n > max) {
        *detail = c.code;
        return PI_PARAM;
      }
      c.text = upper(std::string(v + at + 2, static_cast<size_t>(n)));
      at += 2 + ((n + 1) & ~1);
    }
    out->push_back(c);
  }
  return PI_OK;
}

bool matches(PI_PROC& p, const std::vector<CRITERION>& cs, CTX& ctx) {
  for (const CRITERION& c : cs) {
    switch (c.code) {
      case 1:
      case 2: {
        int16_t id;
        if (p.sim) {
          id = c.code == 1 ? p.creator_id : p.process_id;
        } else {
          read_status(&p);
          id = access_id_of(c.code == 1 ? p.ruid : p.euid);
        }
        if (id != c.value) return false;
        break;
      }
      case 3:
        if (priority_of(p) > c.value) return false;
        break;
      case 28:
        if (type_of(p, ctx) != c.value) return false;
        break;
      case 4:  // the program file, or the executable's path
        if (upper(program_file_of(p, ctx)) != c.text && upper(program_of(p)) != c.text) return false;
        break;
      case 5:
        if (upper(hometerm_of(p)) != c.text) return false;
        break;
      case 39:
        read_registered(&p, ctx);
        if (upper(descriptor_of(p)) != c.text && upper(p.name) != c.text) return false;
        break;
      case 82: {
        std::string l;
        if (p.sim) {
          l = p.login;
        } else {
          read_status(&p);
          l = login_of(p.euid);
        }
        if (upper(l) != c.text) return false;
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// ---- the simulated backend ----

bool process_sim() { return !NODE_BACKEND_REAL("process"); }

std::string sim_path() { return NODE_CURRENT().root + "/sim/processes"; }

bool parse_pair(const std::string& v, int32_t* a, int32_t* b) {
  return std::sscanf(v.c_str(), "%d,%d", a, b) == 2;
}

bool parse_sim_line(const std::string& raw, PI_PROC* p) {
  // A line whose first word starts with # is a comment.
  std::string line = raw;
  if (auto h = line.find_first_not_of(" \t"); h != std::string::npos && line[h] == '#') return false;
  std::istringstream w(line);
  std::string kv;
  bool any = false, have_cpu = false, have_pin = false;
  p->sim = true;
  p->type = 0;
  p->priority = 150;
  p->initial = -1;
  p->state = 'S';
  while (w >> kv) {
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    std::string k = kv.substr(0, eq), v = kv.substr(eq + 1);
    for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    long long n = std::strtoll(v.c_str(), nullptr, 10);
    int32_t a = 0, b = 0;
    any = true;
    if (k == "cpu") { p->cpu = static_cast<int16_t>(n); have_cpu = true; }
    else if (k == "pin") { p->pin = static_cast<int32_t>(n); have_pin = true; }
    else if (k == "name") p->name = upper(v);
    else if (k == "program") p->exe = v;
    else if (k == "hometerm") p->hometerm = v;
    else if (k == "login") p->login = v;
    else if (k == "priority") p->priority = static_cast<int16_t>(n);
    else if (k == "initial") p->initial = static_cast<int16_t>(n);
    else if (k == "time") p->time_us = n;
    else if (k == "created") p->created = n;
    else if (k == "pages") p->rss = n;
    else if (k == "faults") p->minflt = static_cast<uint64_t>(n);
    else if (k == "state" && !v.empty()) p->state = v[0];
    else if (k == "wait") p->wait = static_cast<int16_t>(n);
    else if (k == "type") p->type = static_cast<int16_t>(n);
    else if (k == "pair") p->pair = static_cast<int16_t>(n);
    else if (k == "umask") p->umask = static_cast<int16_t>(std::strtol(v.c_str(), nullptr, 8));
    else if (k == "user" && parse_pair(v, &a, &b)) p->process_id = static_cast<int16_t>((a << 8) | (b & 0xFF));
    else if (k == "creator" && parse_pair(v, &a, &b)) p->creator_id = static_cast<int16_t>((a << 8) | (b & 0xFF));
    else if (k == "parent" && parse_pair(v, &a, &b)) { p->parent_cpu = static_cast<int16_t>(a); p->parent_pin = b; }
    else if (k == "session" && parse_pair(v, &a, &b)) { p->sid_cpu = static_cast<int16_t>(a); p->sid_pin = b; }
    else if (k == "c55") p->c55 = static_cast<int32_t>(n);
    else if (k == "c56") p->c56 = static_cast<int32_t>(n);
    else if (k == "c57") p->c57 = static_cast<int16_t>(n);
  }
  if (!any || !have_cpu || !have_pin) return false;
  if (p->initial < 0) p->initial = p->priority;
  p->pid = p->pin;
  p->seq = static_cast<uint64_t>(p->created);
  p->ppid = p->parent_pin;
  if (p->name.empty() && p->state == 'S' && p->wait < 0) p->wait = 1;
  return true;
}

std::vector<PI_PROC> sim_processes() {
  std::vector<PI_PROC> v;
  std::ifstream in(sim_path());
  std::string line;
  while (std::getline(in, line)) {
    PI_PROC p;
    if (parse_sim_line(line, &p)) v.push_back(p);
  }
  std::sort(v.begin(), v.end(), [](const PI_PROC& a, const PI_PROC& b) {
    return a.cpu != b.cpu ? a.cpu < b.cpu : a.pin < b.pin;
  });
  return v;
}

// ---- candidates ----

// ---- identity: the CPU a process runs on, its PIN ----

// The logical CPU of a core: k for the cores k, k+16, ... (folded into the
// node's CPUs when the node has fewer).
int16_t logical_of_core(int32_t core) {
  int16_t n = PI_CPU_COUNT();
  if (core < 0) core = 0;
  int k = core % 16;
  return static_cast<int16_t>(k < n ? k : k % n);
}

bool pid_live(int32_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

// The PIN of a process read at this moment on cpu; its slot learns the CPU.
int32_t identity_of(int32_t pid, uint64_t seq, int16_t cpu) {
  PIN_MAP* m = PI_PINS();
  if (m == nullptr) return pid < PIN_COUNT ? pid : PIN_NONE;
  int32_t pin = PIN_FIND(*m, pid, seq);
  if (pin < 0) pin = PIN_ASSIGN(*m, pid, seq, cpu, pid_live);
  if (pin < 0) return PIN_NONE;
  PIN_SLOT* s = PIN_SLOT_OF(*m, pin);
  if (s->cpu.load(std::memory_order_relaxed) != cpu) {
    s->cpu.store(cpu, std::memory_order_relaxed);
    s->flags.fetch_or(PIN_MOVED, std::memory_order_relaxed);
  }
  return pin;
}

struct LISTED;
void identify(std::vector<LISTED>& pids);
struct SHARED_LISTING;
void release_unlisted(const std::vector<LISTED>& pids, int64_t now_us, SHARED_LISTING* sh);

// ---- the listing of /proc shared by a node's processes ----
//
// <node>/proc/listing holds the last listing one of the node's processes
// made, for the others that share listings (PI_SHARE_LISTING): a state word
// (sequence number << 32 | the CPUs whose first call it served; an odd
// sequence number while a listing is written), when it was made, and the
// pids. A process takes a listing not yet served a first call of the same
// CPU and at most kSharedFreshUs old, else lists and writes its listing
// there when no other process is writing one. The calls of a search that go
// on from a PIN use the listing its first call had (kListingPassUs).

constexpr int64_t kListingFreshUs = 20000;
// The collectors of a node start their intervals together, but each reads
// its CPU's figures first and on a busy host wakes late: a listing serves
// the first calls of the other CPUs for this long (each CPU's once).
constexpr int64_t kSharedFreshUs = 250000;
// A search goes from CPU to CPU upwards: a process's own listing also
// serves the rest of its pass (first calls above every CPU it served, and
// the calls that go on from a PIN) up to this age, so that a process that
// moves to a CPU the pass has already done is not missed.
constexpr int64_t kListingPassUs = 1000000;
constexpr uint32_t kSharedPidsMax = 65536;

// One process of a listing: its pid, PIN and the logical CPU it ran on at
// its last reading (the CPU it is listed under until the next listing).
struct LISTED {
  int32_t pid;
  int16_t cpu;
  uint16_t pin;
};

struct SHARED_LISTING {
  std::atomic<uint64_t> state;
  std::atomic<int64_t> listed_us;
  std::atomic<uint32_t> count;
  // When one of the node's processes last released the PINs of processes
  // no listing names (monotonic seconds).
  std::atomic<uint32_t> released_s;
  LISTED pids[kSharedPidsMax];
};

bool share_listing = false;

SHARED_LISTING* shared_listing() {
  static std::string root;
  static SHARED_LISTING* map = nullptr;
  const std::string& r = NODE_CURRENT().root;
  if (r == root) return map;
  root = r;
  map = static_cast<SHARED_LISTING*>(PI_NODE_SHARED_MAP("listing", sizeof(SHARED_LISTING), map));
  return map;
}

// Takes the node's last listing into pids when the rule allows it (and, for
// a first call, marks the CPU served). *listed_at: when it was made.
bool take_shared(SHARED_LISTING* sh, uint32_t bit, bool first_call, int64_t now_us, std::vector<LISTED>& pids,
                 int64_t* listed_at) {
  uint64_t st = sh->state.load(std::memory_order_acquire);
  for (;;) {
    uint32_t seq = static_cast<uint32_t>(st >> 32);
    if ((seq & 1) != 0 || seq == 0) return false;
    if (first_call && (st & bit)) return false;
    int64_t at = sh->listed_us.load(std::memory_order_relaxed);
    uint32_t n = sh->count.load(std::memory_order_relaxed);
    if (now_us - at >= kSharedFreshUs || now_us < at || n > kSharedPidsMax) return false;
    *listed_at = at;
    pids.assign(sh->pids, sh->pids + n);
    std::atomic_thread_fence(std::memory_order_acquire);
    uint64_t again = sh->state.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(again >> 32) != seq) return false;  // written meanwhile
    for (size_t i = 1; i < pids.size(); ++i)
      if (pids[i].pid <= pids[i - 1].pid) return false;  // not a whole listing
    if (!first_call) return true;
    if (sh->state.compare_exchange_weak(again, again | bit, std::memory_order_acq_rel)) return true;
    st = again;  // another CPU was marked meanwhile: check again
  }
}

// Claims the writing of the next listing: false when another process is
// writing one (a writer that has not finished within a second is taken to
// have died) or claimed it first. *writing is the odd sequence number held.
bool claim_shared(SHARED_LISTING* sh, int64_t now_us, uint32_t* writing) {
  uint64_t st = sh->state.load(std::memory_order_relaxed);
  uint32_t seq = static_cast<uint32_t>(st >> 32);
  *writing = seq + 1;
  if ((seq & 1) != 0) {
    if (now_us - sh->listed_us.load(std::memory_order_relaxed) < 1000000) return false;
    *writing = seq + 2;
  }
  if (!sh->state.compare_exchange_strong(st, static_cast<uint64_t>(*writing) << 32, std::memory_order_acquire))
    return false;
  sh->listed_us.store(now_us, std::memory_order_relaxed);  // when the claim was made, while it is odd
  std::atomic_thread_fence(std::memory_order_release);
  return true;
}

// The sequence half of the state word, for futex waits on it.
uint32_t* sequence_word(SHARED_LISTING* sh) {
  static_assert(sizeof(std::atomic<uint64_t>) == sizeof(uint64_t));
  return reinterpret_cast<uint32_t*>(&sh->state) + (std::endian::native == std::endian::little ? 1 : 0);
}

// Writes the claimed listing for the others (too many pids: none).
void publish_shared(SHARED_LISTING* sh, uint32_t writing, uint32_t served, int64_t listed_us,
                    const std::vector<LISTED>& pids) {
  uint32_t n = pids.size() > kSharedPidsMax ? 0 : static_cast<uint32_t>(pids.size());
  sh->listed_us.store(pids.size() > kSharedPidsMax ? 0 : listed_us, std::memory_order_relaxed);
  sh->count.store(n, std::memory_order_relaxed);
  std::memcpy(sh->pids, pids.data(), n * sizeof(LISTED));
  uint32_t next = writing + 1 == 0 ? 2 : writing + 1;
  sh->state.store((static_cast<uint64_t>(next) << 32) | served, std::memory_order_release);
  syscall(SYS_futex, sequence_word(sh), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

// True while another process is writing a listing (claimed under a second ago).
bool being_written(SHARED_LISTING* sh, int64_t now_us) {
  uint64_t st = sh->state.load(std::memory_order_acquire);
  return ((st >> 32) & 1) != 0 && now_us - sh->listed_us.load(std::memory_order_relaxed) < 1000000;
}

// Waits up to us for the listing being written to be published (the writer
// wakes the waiters): one wake-up, not a look every half millisecond.
void wait_published(SHARED_LISTING* sh, int64_t us) {
  const uint32_t seq = static_cast<uint32_t>(sh->state.load(std::memory_order_acquire) >> 32);
  if ((seq & 1) == 0 || us <= 0) return;
  timespec t{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
  if (syscall(SYS_futex, sequence_word(sh), FUTEX_WAIT, seq, &t, nullptr, 0) == 0 || errno == EAGAIN ||
      errno == EINTR || errno == ETIMEDOUT)
    return;
  timespec pause{0, 500000};  // no futex here: a look every half millisecond
  nanosleep(&pause, nullptr);
}

int64_t now_mono_us() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

// The kept files of processes a listing (ascending by pid) no longer names
// are closed.
void forget_unlisted(const std::vector<LISTED>& pids) {
  KEPT_TABLE& t = kept();
  std::vector<int32_t> gone;
  for (auto& [pid, k] : t.procs)
    if (!std::binary_search(pids.begin(), pids.end(), LISTED{pid, 0, 0},
                            [](const LISTED& a, const LISTED& b) { return a.pid < b.pid; }))
      gone.push_back(pid);
  for (int32_t pid : gone) kept_forget(pid);
}

// The PIN and CPU of every listed pid: those of its slot (the CPU of its
// last reading); a pid the table does not know yet is read now.
void identify(std::vector<LISTED>& pids) {
  PIN_MAP* m = PI_PINS();
  for (LISTED& l : pids) {
    int32_t pin = m != nullptr ? PIN_FIND_PID(*m, l.pid) : -1;
    if (pin >= 0) {
      l.pin = static_cast<uint16_t>(pin);
      l.cpu = PIN_SLOT_OF(*m, pin)->cpu.load(std::memory_order_relaxed);
      continue;
    }
    PI_PROC q;
    if (!real_process(l.pid, &q)) continue;  // gone meanwhile: cpu -1
    l.pin = static_cast<uint16_t>(q.pin);
    l.cpu = q.cpu;
  }
}

// The PINs of processes a whole listing no longer names are released: at
// most once a second by a process of its own, at most every kReleaseEveryS
// by one of the processes that share listings (the walk of the whole table
// is what costs).
constexpr uint32_t kReleaseEveryS = 10;
void release_unlisted(const std::vector<LISTED>& pids, int64_t now_us, SHARED_LISTING* sh) {
  static int64_t last = 0;
  PIN_MAP* m = PI_PINS();
  if (m == nullptr || (last != 0 && now_us - last < 1000000)) return;
  if (sh != nullptr) {
    const uint32_t now_s = static_cast<uint32_t>(now_us / 1000000);
    uint32_t was = sh->released_s.load(std::memory_order_relaxed);
    if ((was != 0 && now_s - was < kReleaseEveryS && now_s >= was) ||
        !sh->released_s.compare_exchange_strong(was, now_s == 0 ? 1 : now_s, std::memory_order_relaxed))
      return;
  }
  last = now_us;
  PIN_RELEASE_ENDED(*m, [&](int32_t pid, uint64_t) {
    return std::binary_search(pids.begin(), pids.end(), LISTED{pid, 0, 0},
                              [](const LISTED& a, const LISTED& b) { return a.pid < b.pid; });
  });
}

// The listings of this process's named searches (PI_SEARCH_PASS), the most
// recently used first; a search keeps its listing from its first call to
// its last, however long it takes, while it is among the last kPassesKept.
struct PASS_LISTING {
  uint64_t id;
  std::vector<LISTED> pids;
};
constexpr size_t kPassesKept = 16;
std::list<PASS_LISTING>& pass_listings() {
  static std::list<PASS_LISTING> passes;
  return passes;
}
thread_local uint64_t* current_pass = nullptr;

const std::vector<LISTED>& host_pids_listed(int16_t cpu, bool first_call, bool anew = false);

// The listing of the current search: the one it was given at its first
// call, else a listing of /proc made now that becomes its own.
const std::vector<LISTED>& host_pids(int16_t cpu, bool first_call) {
  if (current_pass == nullptr) return host_pids_listed(cpu, first_call);
  std::list<PASS_LISTING>& passes = pass_listings();
  if (*current_pass != 0)
    for (auto it = passes.begin(); it != passes.end(); ++it)
      if (it->id == *current_pass) {
        passes.splice(passes.begin(), passes, it);
        return passes.front().pids;
      }
  static uint32_t made = 0;
  const std::vector<LISTED>& now = host_pids_listed(cpu, first_call, true);
  if (++made == 0) made = 1;
  // The process's own pid in the number: a search carried on by another
  // process of the node finds no listing of this one under it.
  *current_pass = (static_cast<uint64_t>(static_cast<uint32_t>(getpid())) << 32) | made;
  passes.push_front(PASS_LISTING{*current_pass, now});
  while (passes.size() > kPassesKept) passes.pop_back();
  return passes.front().pids;
}

// The host's pids, ascending, each with its PIN and CPU. A listing serves
// the next 20 ms: the first call of each CPU and the calls that go on from a
// PIN, so that one pass over every CPU reads /proc once; a process's own
// listing serves the rest of a longer pass too (kListingPassUs). A second
// first call for a CPU lists again. A process that shares listings takes
// them from the node's other processes under the 20 ms rule. anew: a new
// listing whatever the rule.
const std::vector<LISTED>& host_pids_listed(int16_t cpu, bool first_call, bool anew) {
  static std::vector<LISTED> pids;
  static int64_t listed_us = 0;
  static bool listed = false;
  static uint32_t served = 0;  // CPUs whose first call this listing served
  int64_t now_us = now_mono_us();
  uint32_t bit = 1u << (cpu & 15);
  SHARED_LISTING* sh = share_listing ? shared_listing() : nullptr;
  uint32_t writing = 0;
  bool claimed = false;
  if (sh != nullptr) {
    // The calls that go on from a PIN keep the listing of the search's
    // first call (its PIN order is theirs).
    if (!anew && !first_call && listed && now_us >= listed_us && now_us - listed_us < kListingPassUs) return pids;
    // The node's listing; while another process writes one (the family's
    // collectors start their intervals together), it is waited for, up to
    // 5 ms.
    for (const int64_t wait_until = now_us + 5000;;) {
      if (!anew && take_shared(sh, bit, first_call, now_us, pids, &listed_us)) {
        listed = true;
        forget_unlisted(pids);
        return pids;
      }
      claimed = claim_shared(sh, now_us, &writing);
      if (claimed || now_us >= wait_until || !being_written(sh, now_us)) break;
      wait_published(sh, wait_until - now_us);
      now_us = now_mono_us();
    }
  } else {
    const int64_t age = now_us - listed_us;
    const bool again = first_call && (served & bit) != 0;
    const bool onward = !first_call || (served & ~(bit - 1)) == 0;
    bool fresh = !anew && listed && age >= 0 && !again && (age < kListingFreshUs || (onward && age < kListingPassUs));
    if (first_call) served = fresh ? served | bit : bit;
    if (fresh) return pids;
  }
  pids.clear();
  listed = true;
  listed_us = now_us;
  if (sh != nullptr) served = bit;
  DIR* d = opendir("/proc");
  if (d != nullptr) {
    while (dirent* e = readdir(d)) {
      const char* s = e->d_name;
      if (*s < '1' || *s > '9') continue;
      char* end = nullptr;
      long pid = std::strtol(s, &end, 10);
      if (*end != '\0') continue;
      pids.push_back(LISTED{static_cast<int32_t>(pid), -1, 0});
    }
    closedir(d);
    std::sort(pids.begin(), pids.end(), [](const LISTED& a, const LISTED& b) { return a.pid < b.pid; });
    forget_unlisted(pids);
    release_unlisted(pids, now_us, sh);
    identify(pids);
  }
  if (claimed) {
    if (d == nullptr) pids.clear();
    publish_shared(sh, writing, first_call ? bit : 0, d == nullptr ? 0 : now_us, pids);
  }
  return pids;
}

// The pids of the CPU with a PIN at or above from, in PIN order.
std::vector<int32_t> real_candidates(int16_t cpu, int32_t from) {
  const std::vector<LISTED>& all = host_pids(cpu, from == 0);
  std::vector<LISTED> mine;
  for (const LISTED& l : all)
    if (l.cpu == cpu && l.pin >= from && l.pin < PIN_NONE) mine.push_back(l);
  std::sort(mine.begin(), mine.end(), [](const LISTED& a, const LISTED& b) { return a.pin < b.pin; });
  std::vector<int32_t> pids;
  pids.reserve(mine.size());
  for (const LISTED& l : mine) pids.push_back(l.pid);
  return pids;
}

// A process read from /proc: its CPU the one it ran on, its PIN the node's.
bool real_process(int32_t pid, PI_PROC* p, bool may_reuse) {
  if (!read_stat(pid, p, may_reuse)) return false;
  // A process created in a CPU runs on that CPU's cores (whatever number of
  // CPUs a simulated node has).
  p->cpu = PI_CPU_OF_CORE(pid, p->core);
  p->pin = identity_of(pid, p->seq, p->cpu);
  p->type = 1;
  return true;
}

bool cpu_up(int16_t cpu) {
  int32_t st = PI_PROCESSORSTATUS_RECENT();
  return cpu >= 0 && cpu < (st >> 16) && (st & (0x8000 >> cpu)) != 0;
}

bool other_node(const char* nodename, int16_t len) {
  if (nodename == nullptr || len <= 0) return false;
  return upper(std::string(nodename, static_cast<size_t>(len))) != NODE_CURRENT().node_name;
}

// Finds the process of single-process mode.
int16_t find_one(int16_t cpu, const int16_t* pin, const int16_t* handle, PI_PROC* out) {
  int32_t want_pid = -1, want_pin = -1;
  int16_t want_cpu = cpu;
  uint64_t want_seq = 0;
  if (handle != nullptr) {
    if (handle[0] != 1 && handle[0] != 2) return PI_NOPROCESS;
    want_cpu = handle[1];
    want_pin = static_cast<uint16_t>(handle[2]);
    want_pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(handle[3])) << 16) |
                                    static_cast<uint16_t>(handle[4]));
    for (int i = 5; i < 9; ++i) want_seq = (want_seq << 16) | static_cast<uint16_t>(handle[i]);
  } else if (pin != nullptr) {
    want_pin = static_cast<uint16_t>(*pin);
  } else {
    want_pid = static_cast<int32_t>(getpid());
    want_cpu = -1;
  }
  if (process_sim()) {
    for (PI_PROC& p : sim_processes()) {
      if (p.pin != want_pin && p.pid != want_pid) continue;
      if (want_cpu >= 0 && p.cpu != want_cpu) continue;
      if (handle != nullptr && want_seq != 0 && p.seq != want_seq) continue;
      *out = p;
      return PI_OK;
    }
    // The node's own platform processes (this one, a pair's members) are
    // found by handle or as the caller even with the simulated backend.
    if (want_pid < 0 || (want_pid != getpid() && PLAT_PROC_REGISTERED_CPU(want_pid) < 0)) return PI_NOPROCESS;
  }
  // A process is found by its PIN (or its handle) in whatever CPU it runs
  // now; a PIN that names no live process finds nothing.
  if (want_pid < 0) want_pid = PI_PID_OF_PIN(want_pin);
  if (want_pid <= 0 || !real_process(want_pid, out)) return PI_NOPROCESS;
  if (handle == nullptr && pin != nullptr && out->pin != want_pin) return PI_NOPROCESS;
  if (handle != nullptr && want_seq != 0 && out->seq != want_seq) return PI_NOPROCESS;
  return PI_OK;
}

int16_t encode_all(PI_PROC& p, const int16_t* attrs, int16_t count, CTX& ctx, OUT& o, int16_t* detail) {
  int16_t initial = 0;
  bool faulting = false;
  note_seen(p, &initial, &faulting);
  for (int i = 0; i < count; ++i) {
    if (!encode(o, p, attrs[i], ctx, initial, faulting)) {
      *detail = attrs[i];
      return PI_PARAM;
    }
  }
  return PI_OK;
}

}  // namespace

int16_t PROCESS_GETINFOLIST_(int16_t cpu, int16_t* pin, const char* nodename, int16_t nodename_len,
                             const int16_t* processhandle, const int16_t* ret_attr_list, int16_t ret_attr_count,
                             int16_t* ret_values_list, int16_t ret_values_maxlen, int16_t* ret_values_len,
                             int16_t* error_detail, int16_t srch_option, const int16_t* srch_attr_list,
                             int16_t srch_attr_count, const int16_t* srch_values_list, int16_t srch_values_len) {
  int16_t detail_local = 0;
  int16_t* detail = error_detail ? error_detail : &detail_local;
  *detail = 0;
  if (ret_values_len) *ret_values_len = 0;
  if (ret_attr_list == nullptr || ret_values_list == nullptr || ret_attr_count <= 0 || ret_values_maxlen < 0)
    return PI_BOUNDS;
  for (int i = 0; i < ret_attr_count; ++i)
    if (!known_attr(ret_attr_list[i])) {
      *detail = ret_attr_list[i];
      return PI_PARAM;
    }
  if (srch_option < PI_SEARCH_NONE || srch_option > PI_SEARCH_ALL) return PI_PARAM;
  if (other_node(nodename, nodename_len)) return PI_NONODE;
  size_t max_bytes = 2 * static_cast<size_t>(ret_values_maxlen);
  CTX ctx{start_cache(), own_pid()};
  OUT o;
  o.b.reserve(std::min<size_t>(max_bytes + 64, 65536));

  if (srch_option == PI_SEARCH_NONE) {
    PI_PROC p;
    int16_t err = find_one(cpu, pin, processhandle, &p);
    if (err != PI_OK) return err;
    if (!cpu_up(p.cpu)) return PI_CPUDOWN;
    err = encode_all(p, ret_attr_list, ret_attr_count, ctx, o, detail);
    if (err != PI_OK) return err;
    if (o.b.size() > max_bytes) return PI_MORE;
    std::memcpy(ret_values_list, o.b.data(), o.b.size());
    if (ret_values_len) *ret_values_len = static_cast<int16_t>(o.b.size() / 2);
    *detail = 1;
    return PI_OK;
  }

  std::vector<CRITERION> criteria;
  int16_t err = parse_criteria(srch_attr_list, srch_attr_count, srch_values_list, srch_values_len, &criteria, detail);
  if (err != PI_OK) return err;
  if (cpu < 0) cpu = PI_MYCPU();
  if (!cpu_up(cpu)) return PI_CPUDOWN;
  int32_t from = pin != nullptr && *pin >= 0 ? static_cast<uint16_t>(*pin) : 0;
  if (pin != nullptr && *pin == -1) from = 0;

  std::vector<PI_PROC> sims;
  std::vector<int32_t> pids;
  bool sim = process_sim();
  if (sim) {
    for (PI_PROC& p : sim_processes())
      if (p.cpu == cpu && p.pin >= from) sims.push_back(p);
  } else {
    pids = real_candidates(cpu, from);
  }
  size_t total = sim ? sims.size() : pids.size();
  int16_t returned = 0;
  int32_t next_pin = -1;
  int16_t result = PI_OK;
  for (size_t i = 0; i < total; ++i) {
    PI_PROC p;
    if (sim) {
      p = sims[i];
    } else if (!real_process(pids[i], &p, true)) {
      continue;  // gone meanwhile
    } else {
      p.cpu = cpu;  // listed under the CPU of its last reading until the next listing
    }
    if (!matches(p, criteria, ctx)) continue;
    if (srch_option == PI_SEARCH_ONE && returned == 1) {
      next_pin = p.pin;
      break;
    }
    size_t before = o.b.size();
    err = encode_all(p, ret_attr_list, ret_attr_count, ctx, o, detail);
    if (err != PI_OK) return err;
    if (o.b.size() > max_bytes) {
      o.b.resize(before);
      next_pin = p.pin;
      result = PI_MORE;
      break;
    }
    ++returned;
  }
  std::memcpy(ret_values_list, o.b.data(), o.b.size());
  if (ret_values_len) *ret_values_len = static_cast<int16_t>(o.b.size() / 2);
  *detail = returned;
  if (pin != nullptr) *pin = static_cast<int16_t>(next_pin < 0 ? -1 : static_cast<int16_t>(static_cast<uint16_t>(next_pin)));
  return result;
}

void PI_SHARE_LISTING(bool share) { share_listing = share; }

bool PI_SHARES_LISTING() { return share_listing; }

uint32_t PI_SHARED_LISTINGS() {
  SHARED_LISTING* sh = shared_listing();
  if (sh == nullptr) return 0;
  // The sequence number goes up by one as a listing is claimed and by one
  // as it is written.
  return static_cast<uint32_t>(sh->state.load(std::memory_order_acquire) >> 32) / 2;
}

void PI_SEARCH_PASS(uint64_t* pass) { current_pass = pass; }

int16_t PI_PRIORITY_OF(int nice, uint32_t policy, uint32_t rt_prio) {
  if (policy != 0 && rt_prio > 0) return static_cast<int16_t>(std::min<uint32_t>(200 + rt_prio, 255));
  return static_cast<int16_t>(std::clamp(150 - 5 * nice, 1, 199));
}

int PI_NICE_OF_PRIORITY(int16_t priority) {
  return std::clamp(static_cast<int>(std::lround((150 - priority) / 5.0)), -20, 19);
}

int16_t PROCESS_SETINFO_(int16_t cpu, int16_t pin, const char* nodename, int16_t nodename_len,
                         const int16_t* processhandle, int16_t set_attr_code, const int16_t* set_value,
                         int16_t set_value_len, int16_t* old_value) {
  if (set_attr_code != 42 || set_value == nullptr || set_value_len < 1) return PI_PARAM;
  int16_t prio = *set_value;
  if (prio < 1 || prio > 199) return PI_PARAM;
  if (other_node(nodename, nodename_len)) return PI_NONODE;
  PI_PROC p;
  int16_t pin_in = pin;
  int16_t err = find_one(cpu, processhandle == nullptr && pin >= 0 ? &pin_in : nullptr, processhandle, &p);
  if (err != PI_OK) return err;
  if (old_value) *old_value = priority_of(p);
  if (p.sim) {
    // The fixture's line of the process gets the new priority.
    std::ifstream in(sim_path());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
      PI_PROC q;
      if (parse_sim_line(line, &q) && q.cpu == p.cpu && q.pin == p.pin) {
        std::istringstream w(line);
        std::string kv, out;
        bool set = false;
        while (w >> kv) {
          std::string k = kv.substr(0, kv.find('='));
          for (char& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          if (k == "priority") {
            kv = "priority=" + std::to_string(prio);
            set = true;
          }
          out += (out.empty() ? "" : " ") + kv;
        }
        if (!set) out += " priority=" + std::to_string(prio);
        if (q.initial == q.priority && line.find("initial=") == std::string::npos)
          out += " initial=" + std::to_string(q.priority);
        line = out;
      }
      lines.push_back(line);
    }
    std::string tmp = sim_path() + ".tmp" + std::to_string(getpid());
    {
      std::ofstream o(tmp, std::ios::trunc);
      for (const std::string& l : lines) o << l << "\n";
      if (!o) return PI_PARAM;
    }
    return std::rename(tmp.c_str(), sim_path().c_str()) == 0 ? int16_t{PI_OK} : int16_t{PI_PARAM};
  }
  int nice = PI_NICE_OF_PRIORITY(prio);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(p.pid), nice) != 0) {
    if (errno == ESRCH) return PI_NOPROCESS;
    return 48;
  }
  return PI_OK;
}

int16_t PI_CPU_OF_PID(int32_t pid) {
  PI_PROC p;
  if (!real_process(pid, &p)) return static_cast<int16_t>(pid > 0 ? pid % PI_CPU_COUNT() : 0);
  return p.cpu;
}

void PI_CPU_OF_PIDS(const int32_t* pids, size_t count, int16_t* cpus) {
  PIN_MAP* m = PI_PINS();
  for (size_t i = 0; i < count; ++i) {
    int32_t pin = m != nullptr ? PIN_FIND_PID(*m, pids[i]) : -1;
    cpus[i] = pin >= 0 ? PIN_SLOT_OF(*m, pin)->cpu.load(std::memory_order_relaxed) : PI_CPU_OF_PID(pids[i]);
  }
}

int32_t PI_PIN_OF_PID(int32_t pid) {
  PI_PROC p;
  if (pid > 0 && real_process(pid, &p)) return p.pin;
  return pid >= 0 && pid < PIN_COUNT ? pid : PIN_NONE;
}

int32_t PI_PIN_OF(int32_t pid, uint64_t start, int16_t cpu) { return identity_of(pid, start, cpu); }

int32_t PI_PID_OF_PIN(int32_t pin) {
  if (pin < 0 || pin >= PIN_COUNT) return -1;
  PIN_MAP* m = PI_PINS();
  int32_t pid = 0;
  if (m != nullptr && PIN_PID(*m, pin, &pid, nullptr)) return pid;
  return pin;  // a free PIN is the pid's own
}

int16_t PI_MYCPU() {
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  if (me.placed) return me.cpu;
  int core = sched_getcpu();
  return logical_of_core(core);
}

bool PI_PIN_ORIGIN(int16_t cpu, int32_t pin, int64_t created, int16_t* first_cpu, bool* moved) {
  *first_cpu = cpu;
  *moved = false;
  if (process_sim()) return false;
  PIN_MAP* m = PI_PINS();
  PIN_SLOT* s = m != nullptr ? PIN_SLOT_OF(*m, pin) : nullptr;
  int32_t pid = 0;
  if (s == nullptr || !PIN_PID(*m, pin, &pid, nullptr)) return false;
  PI_PROC p;
  if (!real_process(pid, &p) || p.pin != pin || (created != 0 && p.created != created)) return false;
  *first_cpu = s->first_cpu.load(std::memory_order_relaxed);
  *moved = (s->flags.load(std::memory_order_relaxed) & PIN_MOVED) != 0;
  return true;
}

bool PI_PIN_PLACE(int16_t cpu, int32_t pin, int64_t created, int16_t* placed_cpu) {
  *placed_cpu = cpu;
  if (process_sim()) return true;
  PIN_MAP* m = PI_PINS();
  int32_t pid = 0;
  if (m == nullptr || !PIN_PID(*m, pin, &pid, nullptr)) return true;
  PI_PROC p;
  if (!real_process(pid, &p) || p.pin != pin || (created != 0 && p.created != created)) return true;
  return PIN_PLACE(*m, pin, cpu, placed_cpu);
}

int16_t PI_CPU_OF_CORE(int32_t pid, int32_t core) {
  // A process created in a CPU runs on that CPU's cores (whatever number of
  // CPUs a simulated node has).
  int16_t placed = PLAT_PROC_REGISTERED_CPU(pid);
  return placed >= 0 && core >= 0 && core % 16 == placed ? placed : logical_of_core(core);
}

void* PI_NODE_SHARED_MAP(const char* name, size_t size, void* old) {
  if (old != nullptr) munmap(old, size);
  const std::string& r = NODE_CURRENT().root;
  mkdir((r + "/proc").c_str(), 0755);  // as the node's processes make it
  int fd = open((r + "/proc/" + name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  void* map = nullptr;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (static_cast<size_t>(st.st_size) >= size || ftruncate(fd, static_cast<off_t>(size)) == 0)) {
    void* m = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m != MAP_FAILED) map = m;
  }
  close(fd);
  return map;
}
