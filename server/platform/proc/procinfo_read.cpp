// Process information read from /proc: the small readers, the files of each
// process kept open between searches, and a process's stat, status and program.
#include "platform/proc/procinfo_parts.h"

namespace pi_parts {

// ---- small readers ----

// The node's one value of the host's start (see PIN_HOST_START_US).
int64_t boot_real_us() { return PIN_HOST_START_US(PI_PINS()); }

long clk_tck() {
  static long t = sysconf(_SC_CLK_TCK);
  return t > 0 ? t : 100;
}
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
  kept_close(it->second.dir_fd);
  kept().procs.erase(it);
}
void own_pid_forget() { g_own_pid.store(0, std::memory_order_relaxed); }
int32_t own_pid() {
  int32_t pid = g_own_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool registered = pthread_atfork(nullptr, nullptr, own_pid_forget) == 0;
  pid = static_cast<int32_t>(getpid());
  if (registered) g_own_pid.store(pid, std::memory_order_relaxed);
  return pid;
}


// Reads a file of /proc/<pid> (what names "stat" or "status") into buf,
// through the kept descriptor when there is one. -1 when it cannot be read.
// *opened: whether the file was opened for this read.
int read_proc_file(int32_t pid, const char* what, int& fd, char* buf, size_t max, bool* opened) {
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

// The figures a reading keeps of a status text: identity, umask, data and
// stack sizes (buf is cut into lines).
void status_figures(char* buf, KEPT_PROC& k) {
  for (char* line = buf; line && *line;) {
    char* nl = std::strchr(line, '\n');
    if (nl) *nl = '\0';
    if (*line != 'U' && *line != 'V') {
      // not a line of interest
    } else if (std::strncmp(line, "Uid:", 4) == 0) {
      std::sscanf(line + 4, "%d %d", &k.ruid, &k.euid);
    } else if (std::strncmp(line, "Umask:", 6) == 0) {
      k.umask = static_cast<int16_t>(std::strtol(line + 6, nullptr, 8));
    } else if (std::strncmp(line, "VmData:", 7) == 0) {
      k.vm_data = std::atoll(line + 7) * 1024;
    } else if (std::strncmp(line, "VmStk:", 6) == 0) {
      k.vm_stk = std::atoll(line + 6) * 1024;
    }
    line = nl ? nl + 1 : nullptr;
  }
}

// Whether pid is a process (the leader of its thread group) and not another
// thread of one: /proc/<tid> answers for any thread, with the figures of its
// whole process, though no listing of /proc names it. A pid that a listing
// named may be a new thread's by the time it is read (the host hands out
// pids and thread ids from one space). The status text read to tell them
// apart holds the status figures too: they are taken, for read_status, as
// read at that moment. (Where pidfds can be had, group_leader_only tells.)
bool group_leader(int32_t pid, KEPT_PROC& k) {
  char buf[4096];
  if (read_proc_file(pid, "status", k.status_fd, buf, sizeof buf) <= 0) return false;
  const char* t = std::strstr(buf, "\nTgid:");
  if (t == nullptr || std::strtol(t + 6, nullptr, 10) != pid) return false;
  k.status_known = false;
  k.ruid = k.euid = -1;
  k.umask = 0;
  k.vm_data = k.vm_stk = 0;
  status_figures(buf, k);
  k.status_read_us = PLAT_REAL_MONO_US();
  k.status_taken = true;
  return true;
}

// group_leader asked of the kernel without the status text: a pidfd opens
// only for the leader of a thread group (EINVAL for another thread, ESRCH
// once it has gone). Where pidfds cannot be had, the status text tells, as
// always. The kernel makes a status text of some 50 lines for each asking,
// and of the figures it holds a reading mostly needs none (a collector's
// search only the effective user, which the folder's owner gives:
// read_euid): read_status reads it when a figure of it is asked.
bool group_leader_only(int32_t pid, KEPT_PROC& k) {
  int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    close(fd);
    // Nothing known of this process's status yet (as group_leader leaves it).
    k.status_known = false;
    k.ruid = k.euid = -1;
    k.umask = 0;
    k.vm_data = k.vm_stk = 0;
    return true;
  }
  if (errno == EINVAL || errno == ESRCH) return false;
  return group_leader(pid, k);
}

// Reads /proc/<pid>/stat. False when the process has gone, or pid is
// another thread's.
// may_reuse: the figures of the last reading serve while the process has
// not run since (KEPT_PROC::stat).
namespace {
bool read_stat_now(int32_t pid, PI_PROC* p, bool may_reuse);
}  // namespace

// In a hold of the readings (PI_READINGS_HOLD), a reading made there before
// serves all but a search's own (may_reuse), which is made afresh and held.
bool read_stat(int32_t pid, PI_PROC* p, bool may_reuse) {
  READINGS_HOLD& h = readings_hold;
  if (h.depth == 0 || h.root != NODE_CURRENT().root) return read_stat_now(pid, p, may_reuse);
  if (!may_reuse) {
    auto it = h.stats.find(pid);
    if (it != h.stats.end()) {
      *p = it->second;
      return true;
    }
  }
  if (!read_stat_now(pid, p, may_reuse)) {
    h.stats.erase(pid);
    return false;
  }
  h.stats[pid] = *p;
  return true;
}

namespace {

bool read_stat_now(int32_t pid, PI_PROC* p, bool may_reuse) {
  char buf[1024];
  KEPT_PROC& k = kept().procs[pid];
  int64_t now = 0;
  if (may_reuse) {
    // Read before stat: a run between the two shows as a change at the next
    // reading. Through the descriptor kept for this very process, a pid
    // reused since reads as an error, never as the new process's figures.
    char sched[96];
    bool reopened = false;
    now = PLAT_REAL_MONO_US();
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
  if (read_proc_file(pid, "stat", k.stat_fd, buf, sizeof buf, &opened) <= 0 ||
      (opened && !group_leader_only(pid, k))) {
    kept_forget(pid);
    return false;
  }
  const bool status_taken = k.status_taken;
  k.status_taken = false;
  char* rp = std::strrchr(buf, ')');
  if (rp == nullptr || rp[1] == '\0') return false;
  p->state = rp[2];
  // Fields from 4 (ppid) on, numbered as in proc(5).
  char* s = rp + 3;
  // Decimal numbers, some negative (priority, nice): read digit by digit
  // (the text of every process that has run is read at every interval).
  unsigned long long f[53] = {};
  for (int i = 4; i <= 52 && *s; ++i) {
    while (*s == ' ') ++s;
    const bool negative = *s == '-';
    const char* d = negative ? s + 1 : s;
    if (*d < '0' || *d > '9') break;
    unsigned long long v = 0;
    for (; *d >= '0' && *d <= '9'; ++d) v = v * 10 + static_cast<unsigned long long>(*d - '0');
    f[i] = negative ? 0ULL - v : v;
    s = const_cast<char*>(d);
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
  // The status read with this stat's opening is its process's figures now,
  // for the schedstat read just before (none read: read_status reads them
  // again).
  if (status_taken) {
    k.status_known = may_reuse && !p->sched.empty();
    k.status_seq = p->seq;
    k.status_sched = p->sched.ran();
  }
  if (may_reuse) {
    k.stat_read_us = now != 0 ? now : PLAT_REAL_MONO_US();
    k.stat = *p;
  }
  return true;
}

// Whether the status figures kept of p's process are its figures now. A
// kernel thread has no user memory and keeps the identity and umask it was
// made with: its first reading serves its life, however often it runs (an
// exec would make it a user process and clear the flag). *ran: its run
// figures now (for another process).
// Whether figures of a process read at (seq, sched, read_us) are still its
// figures (known: there are some). *ran: its run figures now, read once.
bool kept_figures_serve(PI_PROC* p, KEPT_PROC& k, bool known, uint64_t seq, const SCHED_TEXT& sched,
                        int64_t read_us, int64_t now, SCHED_TEXT* ran) {
  // Run time (ns), wait time, run count: the first and last move whenever
  // the process has been on a CPU.
  if (ran->empty()) {
    *ran = p->sched;
    char text[96];
    if (ran->empty() && read_proc_file(p->pid, "schedstat", k.sched_fd, text, sizeof text) > 0) ran->set(text);
    *ran = ran->ran();
  }
  // Of a process of one thread, nothing else changes them (its identity,
  // umask and data and stack sizes are its own doing; kStatusOneMaxAgeUs
  // for a process that shares its memory with another); another thread of
  // a process may have run unseen.
  const int64_t max_age = k.threads == 1 ? kStatusOneMaxAgeUs : kStatusMaxAgeUs;
  return known && !ran->empty() && seq == p->seq && sched == *ran && now - read_us < max_age;
}

bool kept_status_serves(PI_PROC* p, KEPT_PROC& k, int64_t now, SCHED_TEXT* ran) {
  if ((p->flags & kKernelThreadFlag) != 0 && k.status_known && k.status_seq == p->seq) return true;
  return kept_figures_serve(p, k, k.status_known, k.status_seq, k.status_sched, k.status_read_us, now, ran);
}

void status_known_of(PI_PROC* p, const KEPT_PROC& k) {
  p->ruid = k.ruid;
  p->euid = k.euid;
  p->umask = k.umask;
  p->vm_data = k.vm_data;
  p->vm_stk = k.vm_stk;
}

// Whether the process of a kept entry is still there: a file of its own
// kept open reads (it reads as an error once the process has gone, whoever
// has its pid since).
bool kept_process_there(const KEPT_PROC& k) {
  char buf[1024];
  const int fd = k.sched_fd >= 0 ? k.sched_fd : k.stat_fd;
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = pread(fd, buf, sizeof buf, 0);
  } while (n < 0 && errno == EINTR);
  return n > 0;
}

}  // namespace

void read_status(PI_PROC* p) {
  if (p->status_read || p->sim) return;
  p->status_read = true;
  KEPT_PROC& k = kept().procs[p->pid];
  int64_t now = PLAT_REAL_MONO_US();
  SCHED_TEXT ran;
  if (kept_status_serves(p, k, now, &ran)) {
    status_known_of(p, k);
    return;
  }
  char buf[4096];
  if (read_proc_file(p->pid, "status", k.status_fd, buf, sizeof buf) <= 0) return;
  k.ruid = p->ruid;
  k.euid = p->euid;
  k.umask = p->umask;
  k.vm_data = p->vm_data;
  k.vm_stk = p->vm_stk;
  status_figures(buf, k);
  k.status_known = true;
  k.status_seq = p->seq;
  k.status_sched = ran;
  k.status_read_us = now;
  status_known_of(p, k);
}

// The effective user alone (the privileged state, the process access id):
// the kept status figures while they serve (read_status), else the owner of
// the process's /proc folder, which is its effective user (whatever it may
// dump, unlike its files'), so that a process that has run since costs an
// fstat instead of the making and parsing of its whole status text. A
// process that has gone shows as root's: a root owner is its effective user
// only while the process is still there after the fstat; else, and without
// a folder kept, read_status decides.
void read_euid(PI_PROC* p) {
  if (p->status_read || p->euid_read || p->sim) return;
  KEPT_PROC& k = kept().procs[p->pid];
  SCHED_TEXT ran;
  const int64_t now = PLAT_REAL_MONO_US();
  if ((p->flags & kKernelThreadFlag) != 0 || kept_status_serves(p, k, now, &ran)) {
    read_status(p);
    return;
  }
  if (kept_figures_serve(p, k, k.euid_known, k.euid_seq, k.euid_sched, k.euid_read_us, now, &ran)) {
    p->euid = k.folder_euid;
    p->euid_read = true;
    return;
  }
  bool opened = false;
  if (k.dir_fd < 0 && kept().files < kept_max()) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d", p->pid);
    k.dir_fd = open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    opened = k.dir_fd >= 0;
    if (opened) ++kept().files;
  }
  struct stat st {};
  if (k.dir_fd < 0 || fstat(k.dir_fd, &st) != 0) {
    read_status(p);
    return;
  }
  // A folder opened by its pid is the folder of the process read only if
  // that process is still there after the opening; one look after the fstat
  // tells both that and the root owner's truth. Of a kept folder whose
  // process was root's at its last reading a root owner needs no look: the
  // process is root's still, or it has gone since its stat was read, and
  // root was then its last effective user too.
  const bool was_root = !opened && k.euid_known && k.euid_seq == p->seq && k.folder_euid == 0;
  if ((opened || (st.st_uid == 0 && !was_root)) && !kept_process_there(k)) {
    if (opened) kept_close(k.dir_fd);
    read_status(p);
    return;
  }
  p->euid = static_cast<int32_t>(st.st_uid);
  p->euid_read = true;
  k.folder_euid = p->euid;
  k.euid_known = true;
  k.euid_seq = p->seq;
  k.euid_sched = ran;
  k.euid_read_us = now;
}

void read_exe(PI_PROC* p) {
  if (p->exe_read || p->sim) return;
  p->exe_read = true;
  // A kernel thread has no program file (its link never reads): no look.
  if ((p->flags & kKernelThreadFlag) != 0) return;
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

}  // namespace pi_parts
