// The node's process registry and this process's identity.
#include "platform/proc/registry.h"

#include "platform/proc/pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/ipc/ipc.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/node_looks.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"

namespace {

// A thread's hold of the registry's stamp (PLAT_PROC_REGISTRY_STAMP_HOLD):
// the stamp read at its first ask in the hold, and the node it is of. A
// change of the registry this thread makes drops it.
struct STAMP_HOLD {
  int depth = 0;
  bool held = false;
  int64_t stamp = 0;
  std::string root;
};
thread_local STAMP_HOLD stamp_hold;
void drop_held_stamp() { stamp_hold.held = false; }
// A change of the registry's folder is announced to the node's collectors
// that share their looks (node_looks.h) before and after it.
using REGISTRY_CHANGE = PI_NODE_LOOKS_CHANGING;
// The folder's stamp itself, whatever the hold.
int64_t folder_stamp();

struct SELF {
  bool identified = false;
  bool joined = false;
  PLAT_PROC_REC rec;
  int pid_fd = -1, name_fd = -1;
  // For the exit and signal handlers, which may only unlink.
  char rec_path[512] = {0};
  char pid_sock[512] = {0};
  char name_sock[512] = {0};
};

SELF& self() {
  static SELF s;
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

void copy_path(char* dst, const std::string& src) {
  std::snprintf(dst, 512, "%s", src.c_str());
}

std::string words_hex(const int16_t* w) {
  std::string s;
  char b[8];
  for (int i = 0; i < 10; ++i) {
    std::snprintf(b, sizeof b, "%s%04x", i ? "," : "", static_cast<uint16_t>(w[i]));
    s += b;
  }
  return s;
}

bool hex_words(const std::string& s, int16_t* w) {
  int16_t t[10];
  size_t pos = 0;
  for (int i = 0; i < 10; ++i) {
    if (pos + 4 > s.size()) return false;
    char* end = nullptr;
    std::string part = s.substr(pos, 4);
    unsigned long v = std::strtoul(part.c_str(), &end, 16);
    if (end != part.c_str() + 4) return false;
    t[i] = static_cast<int16_t>(static_cast<uint16_t>(v));
    pos += 5;
  }
  std::memcpy(w, t, sizeof t);
  return true;
}

std::string rec_path(int16_t cpu, int32_t pin) {
  return PLAT_PROC_DIR() + "/reg/" + std::to_string(cpu) + "." + std::to_string(pin);
}

void unlink_self_files() {
  SELF& s = self();
  if (s.rec_path[0]) unlink(s.rec_path);
  if (s.pid_sock[0]) unlink(s.pid_sock);
  if (s.name_sock[0]) unlink(s.name_sock);
}

void on_exit_cleanup() {
  if (self().joined && self().rec.pid == getpid()) unlink_self_files();
}

void on_term(int sig) {
  // Async-signal-safe: unlink, then die of the same signal.
  if (self().rec.pid == getpid()) unlink_self_files();
  signal(sig, SIG_DFL);
  raise(sig);
}

void remove_stale(const PLAT_PROC_REC& r) {
  REGISTRY_CHANGE change;
  drop_held_stamp();
  unlink(rec_path(r.cpu, r.pin).c_str());
  unlink(PLAT_PROC_PID_SOCK(r.cpu, r.pin).c_str());
  if (!r.name.empty()) {
    // Only when no live process holds the name now.
    PLAT_PROC_REC other;
    bool held = false;
    DIR* d = opendir((PLAT_PROC_DIR() + "/reg").c_str());
    if (d != nullptr) {
      while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        if (PLAT_PROC_READ(PLAT_PROC_DIR() + "/reg/" + e->d_name, &other) && other.name == r.name &&
            other.pid != r.pid && PLAT_PROC_ALIVE(other.pid, other.start))
          held = true;
      }
      closedir(d);
    }
    if (!held) unlink(PLAT_PROC_NAME_SOCK(r.name).c_str());
  }
}

}  // namespace

std::string PLAT_PROC_DIR() { return NODE_CURRENT().root + "/proc"; }

int16_t PLAT_PROC_CPU_COUNT() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  if (n < 1) n = 1;
  return static_cast<int16_t>(std::min<long>(n, 16));
}

// One of the node's CPUs: a node with fewer (simulated) CPUs than the host
// has cores must not see a process in a CPU it lacks (its process
// information would say that CPU is down, and a backup would take its
// primary's CPU for a failed one and end the primary).
int16_t PLAT_PROC_DEFAULT_CPU(int32_t pid) {
  int16_t n = PLAT_PROC_CPU_COUNT(), node = PI_CPU_COUNT();
  if (node >= 1 && node < n) n = node;
  return static_cast<int16_t>(pid % n);
}

bool PLAT_PROC_KEPT_CORES(void* out) {
  auto* set = static_cast<cpu_set_t*>(out);
  CPU_ZERO(set);
  const char* v = std::getenv("KAVO_KEEP_CORES");
  if (v == nullptr || *v == '\0') return false;
  // A core list as taskset and /proc/PID/status write it: 2-3,5.
  for (const char* p = v; *p != '\0';) {
    char* end = nullptr;
    long a = std::strtol(p, &end, 10);
    if (end == p || a < 0) return false;
    long b = a;
    p = end;
    if (*p == '-') {
      b = std::strtol(p + 1, &end, 10);
      if (end == p + 1 || b < a) return false;
      p = end;
    }
    for (long c = a; c <= b && c < CPU_SETSIZE; ++c) CPU_SET(static_cast<int>(c), set);
    if (*p == ',') ++p;
    else if (*p != '\0') return false;
  }
  return CPU_COUNT(set) > 0;
}

bool PLAT_PROC_CPU_CORES(int cpu, void* out) {
  auto* set = static_cast<cpu_set_t*>(out);
  CPU_ZERO(set);
  long conf = sysconf(_SC_NPROCESSORS_CONF);
  for (long c = cpu; cpu >= 0 && c < conf && c < CPU_SETSIZE; c += 16) CPU_SET(static_cast<int>(c), set);
  if (CPU_COUNT(set) == 0) return false;
  // The family kept on the cores it was given: a CPU's cores among them,
  // else all of them.
  cpu_set_t kept;
  if (PLAT_PROC_KEPT_CORES(&kept)) {
    cpu_set_t both;
    CPU_AND(&both, set, &kept);
    *set = CPU_COUNT(&both) > 0 ? both : kept;
  }
  return true;
}

namespace {

// The logical CPUs a process of the node may be put in: every CPU of both
// the host and the node, or with kept cores those that have some of them.
std::vector<int16_t> usable_cpus() {
  int16_t n = PLAT_PROC_CPU_COUNT(), node = PI_CPU_COUNT();
  if (node >= 1 && node < n) n = node;
  cpu_set_t kept;
  const bool keep = PLAT_PROC_KEPT_CORES(&kept);
  long conf = sysconf(_SC_NPROCESSORS_CONF);
  std::vector<int16_t> out;
  for (int16_t k = 0; k < n; ++k) {
    bool any = !keep;
    for (long c = k; !any && c < conf && c < CPU_SETSIZE; c += 16) any = CPU_ISSET(static_cast<int>(c), &kept);
    if (any) out.push_back(k);
  }
  return out;
}

}  // namespace

int16_t PLAT_PROC_CPU_OF_MASK() {
  cpu_set_t mine;
  if (sched_getaffinity(0, sizeof mine, &mine) != 0) return -1;
  for (int16_t k : usable_cpus()) {
    cpu_set_t cores, out;
    if (!PLAT_PROC_CPU_CORES(k, &cores)) continue;
    CPU_AND(&out, &mine, &cores);
    if (CPU_COUNT(&out) > 0 && CPU_EQUAL(&out, &mine)) return k;  // it runs on k's cores only
  }
  return -1;
}

bool PLAT_PROC_CPU_BINDABLE(int cpu) {
  cpu_set_t cores;
  if (!PLAT_PROC_CPU_CORES(cpu, &cores)) return false;
  // Tried on a thread of its own, which ends with the try: the kernel
  // refuses a set that the process's cpuset leaves out entirely.
  bool ok = false;
  std::thread t([&] { ok = sched_setaffinity(0, sizeof cores, &cores) == 0; });
  t.join();
  return ok;
}

bool PLAT_PROC_BIND_TO_OWN_CPU() {
  cpu_set_t cores;
  return PLAT_PROC_CPU_CORES(PLAT_PROC_ME().cpu, &cores) && sched_setaffinity(0, sizeof cores, &cores) == 0;
}

int16_t PLAT_PROC_CHOOSE_CPU() {
  int16_t own = PLAT_PROC_CPU_OF_MASK();
  if (own >= 0) return own;
  std::vector<int16_t> candidates = usable_cpus();
  if (candidates.empty()) return PLAT_PROC_DEFAULT_CPU(getpid());
  static std::atomic<uint32_t> turn{static_cast<uint32_t>(getpid())};
  return candidates[turn++ % candidates.size()];
}

namespace {

// The (pid, CPU) of each record in the registry folder of the node at
// root, in listing order. False when the folder cannot be read.
bool list_entries(const std::string& root, std::vector<std::pair<int32_t, int16_t>>& entries) {
  DIR* d = opendir((root + "/proc/reg").c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    int cpu = -1, pid = -1;
    char tail = 0;
    if (std::sscanf(e->d_name, "%d.%d%c", &cpu, &pid, &tail) == 2)
      entries.emplace_back(static_cast<int32_t>(pid), static_cast<int16_t>(cpu));
  }
  closedir(d);
  return true;
}

// A registry stamp (the folder's modification time, ns) old enough that
// any later change of the folder shows as another stamp, however coarse the
// folder's times are: over 50 ms.
bool settled_stamp(int64_t stamp) { return stamp != 0 && PLAT_REAL_US() * 1000 - stamp >= 50000000; }

// The registry folder's (pid, CPU) pairs by pid (equal pids in listing
// order). Listed again whenever the folder's stamp has moved since it was
// listed, so that a process that joined a moment ago is a node process to
// the next look-up; and when its last change was too recent for the stamp
// to show the next one (50 ms), once more after that time.
const std::vector<std::pair<int32_t, int16_t>>& registered_entries() {
  static std::string root;
  static int64_t listed_at = 0;     // monotonic us of the listing
  static int64_t listed_stamp = 0;  // the stamp it was listed at
  static bool trusted = false;      // that stamp had settled and held during the listing
  static std::vector<std::pair<int32_t, int16_t>> entries;
  const std::string& r = NODE_CURRENT().root;
  const int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  const int64_t now = PLAT_REAL_MONO_US();
  if (r != root || stamp == 0 || stamp != listed_stamp || (!trusted && now - listed_at > 50000)) {
    root = r;
    listed_at = now;
    listed_stamp = stamp;
    entries.clear();
    list_entries(r, entries);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    trusted = settled_stamp(stamp) && folder_stamp() == stamp;
  }
  return entries;
}

int16_t registered_cpu_in(const std::vector<std::pair<int32_t, int16_t>>& entries, int32_t pid) {
  auto it = std::lower_bound(entries.begin(), entries.end(), pid,
                             [](const auto& e, int32_t p) { return e.first < p; });
  return it != entries.end() && it->first == pid ? it->second : int16_t{-1};
}

}  // namespace

namespace {
// This process's pid, asked of the kernel once and again only in a forked
// copy (it is asked at each process of a search).
std::atomic<int32_t> g_my_pid{0};
void my_pid_forget() { g_my_pid.store(0, std::memory_order_relaxed); }
int32_t my_pid() {
  int32_t pid = g_my_pid.load(std::memory_order_relaxed);
  if (pid != 0) return pid;
  static const bool registered = pthread_atfork(nullptr, nullptr, my_pid_forget) == 0;
  pid = static_cast<int32_t>(getpid());
  if (registered) g_my_pid.store(pid, std::memory_order_relaxed);
  return pid;
}
}  // namespace

int16_t PLAT_PROC_REGISTERED_CPU(int32_t pid) {
  // This process's own CPU, unless this is a forked copy (checked last: the
  // pid is asked for every process of a listing).
  const SELF& s = self();
  if (s.identified && s.rec.pid == pid && pid == my_pid()) return s.rec.cpu;
  return registered_cpu_in(registered_entries(), pid);
}

void PLAT_PROC_REGISTERED_CPUS(const int32_t* pids, size_t count, int16_t* cpus) {
  const SELF& s = self();
  bool me_known = s.identified && s.rec.pid == my_pid();
  const auto& entries = registered_entries();
  for (size_t i = 0; i < count; ++i)
    cpus[i] = me_known && pids[i] == s.rec.pid ? s.rec.cpu : registered_cpu_in(entries, pids[i]);
}

int16_t PLAT_PROC_PIN16(int32_t pid, uint64_t start, int16_t cpu) {
  return static_cast<int16_t>(static_cast<uint16_t>(PI_PIN_OF(pid, start, cpu)));
}

namespace {

// The start time in a /proc/<pid>/stat text (field 22), 0 for a zombie or
// a text that is not one; *text_pid gets its field 1.
uint64_t start_of_stat_text(char* buf, ssize_t n, int64_t* text_pid) {
  *text_pid = -1;
  if (n <= 0) return 0;
  buf[n] = '\0';
  *text_pid = std::strtoll(buf, nullptr, 10);
  // The first line only; the command name (field 2) may hold blanks and
  // parentheses: count from the last ')'.
  if (char* nl = std::strchr(buf, '\n')) *nl = '\0';
  const char* p = std::strrchr(buf, ')');
  if (p == nullptr || p[1] == '\0') return 0;
  p += 2;
  while (*p == ' ' || *p == '\t') ++p;
  const char state = *p;
  if (state == '\0') return 0;
  if (state == 'Z' || state == 'X') return 0;  // ended, not yet reaped
  ++p;
  // Fields 4 to 22; the start time is field 22.
  const char* field = nullptr;
  for (int i = 4; i <= 22; ++i) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == '\0') return 0;
    field = p;
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  return std::strtoull(field, nullptr, 10);
}

}  // namespace

uint64_t PLAT_PROC_START_TIME(pid_t pid) {
  // One read of /proc/<pid>/stat into a buffer: this is asked for every
  // record of every registry listing.
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t n;
  do {
    n = read(fd, buf, sizeof buf - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  int64_t text_pid = -1;
  return start_of_stat_text(buf, n, &text_pid);
}

int PLAT_PROC_STAT_OPEN(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  return open(path, O_RDONLY | O_CLOEXEC);
}

uint64_t PLAT_PROC_START_TIME_FD(int fd, pid_t pid) {
  if (fd < 0 || pid <= 0) return 0;
  char buf[1024];
  ssize_t n;
  do {
    n = pread(fd, buf, sizeof buf - 1, 0);
  } while (n < 0 && errno == EINTR);
  int64_t text_pid = -1;
  uint64_t start = start_of_stat_text(buf, n, &text_pid);
  return text_pid == pid ? start : 0;
}

bool PLAT_PROC_ALIVE(int32_t pid, uint64_t start) {
  return pid > 0 && start != 0 && PLAT_PROC_START_TIME(pid) == start;
}

const PLAT_PROC_REC& PLAT_PROC_ME() {
  SELF& s = self();
  pid_t pid = my_pid();
  if (s.identified && s.rec.pid == pid) return s.rec;
  // A forked copy starts a new identity.
  s = SELF{};
  PLAT_PROC_REC& r = s.rec;
  r.pid = pid;
  r.pin = pid;
  r.start = PLAT_PROC_START_TIME(pid);
  r.uid = static_cast<int32_t>(getuid());
  // A process that no process of the node created (a launcher, a tool) is
  // in the CPU whose cores it runs on when its mask holds one CPU's only.
  r.cpu = PLAT_PROC_CPU_OF_MASK();
  if (r.cpu < 0) r.cpu = PLAT_PROC_DEFAULT_CPU(pid);
  r.created_us = PLAT_NOW_US();
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) r.program.assign(exe, static_cast<size_t>(n));
  // A platform creator passes the identity it chose. It is ours only when the
  // creator is our parent (a program we start ourselves does not inherit it).
  const char* mom_pid = std::getenv("KAVO_PROC_MOM_PID");
  if (mom_pid != nullptr && std::strtol(mom_pid, nullptr, 10) == getppid()) {
    if (const char* v = std::getenv("KAVO_PROC_CPU")) {
      long c = std::strtol(v, nullptr, 10);
      if (c >= 0 && c < PLAT_PROC_CPU_COUNT()) {
        r.cpu = static_cast<int16_t>(c);
        r.placed = std::getenv("KAVO_PROC_CPU_CHOSEN") == nullptr;
      }
    }
    if (const char* v = std::getenv("KAVO_PROC_NAME")) r.name = PLAT_PROC_CHECK_NAME(v);
    if (const char* v = std::getenv("KAVO_PROC_PRIORITY")) r.priority = static_cast<int16_t>(std::atoi(v));
    if (const char* v = std::getenv("KAVO_PROC_PROGRAM")) r.program = v;
    if (const char* v = std::getenv("KAVO_PROC_MOM")) hex_words(v, r.mom);
    if (const char* v = std::getenv("KAVO_PROC_PAIR"); v != nullptr && std::atoi(v) == 2 && !r.name.empty()) {
      r.pair_role = 2;
      std::memcpy(r.pair_other, r.mom, sizeof r.mom);
    }
  }
  if (const char* v = std::getenv("KAVO_HOMETERM")) r.hometerm = v;
  if (r.priority == 0) r.priority = 150;
  s.identified = true;
  return r;
}

bool PLAT_PROC_JOINED() { return self().joined && self().rec.pid == my_pid(); }

int16_t PLAT_PROC_JOIN() {
  const PLAT_PROC_REC& me = PLAT_PROC_ME();
  SELF& s = self();
  if (s.joined) return FEOK;
  plat_ipc_init();
  std::string dir = PLAT_PROC_DIR();
  for (const char* sub : {"", "/reg", "/names", "/pids"}) mkdir((dir + sub).c_str(), 0755);
  std::string pid_sock = PLAT_PROC_PID_SOCK(me.cpu, me.pin);
  int fd = plat_ipc_listen(pid_sock);
  if (fd < 0) return FEINUSE;
  int nfd = -1;
  if (!me.name.empty() && me.pair_role != 2) {
    nfd = plat_ipc_listen(PLAT_PROC_NAME_SOCK(me.name));
    if (nfd < 0) {
      plat_ipc_unlisten(fd);
      unlink(pid_sock.c_str());
      return FEINUSE;
    }
  }
  s.pid_fd = fd;
  s.name_fd = nfd;
  copy_path(s.pid_sock, pid_sock);
  if (nfd >= 0) copy_path(s.name_sock, PLAT_PROC_NAME_SOCK(me.name));
  copy_path(s.rec_path, rec_path(me.cpu, me.pin));
  if (PLAT_PROC_WRITE(me) != 0) {
    REGISTRY_CHANGE change;
    unlink_self_files();
    plat_ipc_unlisten(fd);
    if (nfd >= 0) plat_ipc_unlisten(nfd);
    return FENOSPACE;
  }
  s.joined = true;
  if (me.placed) PLAT_PROC_FAIL_WITH_CPU(me.cpu);
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    std::atexit(on_exit_cleanup);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
      struct sigaction old {};
      sigaction(sig, nullptr, &old);
      if (old.sa_handler == SIG_DFL) signal(sig, on_term);
    }
  }
  return FEOK;
}

int PLAT_PROC_SET_PAIR(int16_t role, const int16_t* other) {
  PLAT_PROC_ME();
  SELF& s = self();
  s.rec.pair_role = role;
  if (other != nullptr)
    std::memcpy(s.rec.pair_other, other, sizeof s.rec.pair_other);
  else
    std::fill(s.rec.pair_other, s.rec.pair_other + 10, int16_t{-1});
  return s.joined ? PLAT_PROC_WRITE(s.rec) : 0;
}

int PLAT_PROC_SET_MOM(const int16_t* mom) {
  PLAT_PROC_ME();
  SELF& s = self();
  std::memcpy(s.rec.mom, mom, sizeof s.rec.mom);
  return s.joined ? PLAT_PROC_WRITE(s.rec) : 0;
}

int16_t SETSTOP(int16_t mode) {
  PLAT_PROC_ME();
  SELF& s = self();
  int16_t old = s.rec.stop_mode;
  if (mode < 0 || mode > 2) return old;
  s.rec.stop_mode = mode;
  if (s.joined) PLAT_PROC_WRITE(s.rec);
  return old;
}

int PLAT_PROC_SET_DEVICE_TYPE(int16_t type, int16_t subtype, int32_t ldev) {
  PLAT_PROC_ME();
  SELF& s = self();
  s.rec.device_type = type;
  s.rec.device_subtype = subtype;
  s.rec.device_ldev = ldev > 0 && ldev <= 32767 ? ldev : 0;
  return s.joined ? PLAT_PROC_WRITE(s.rec) : 0;
}

int16_t PLAT_PROC_ADMIT_NODE_USERS() {
  int16_t e = PLAT_PROC_JOIN();
  if (e != FEOK) return e;
  plat_ipc_admit_node_users(true);
  SELF& s = self();
  // Connecting needs write permission on the socket file; who may talk is
  // decided at the connection, by its credentials.
  for (const char* path : {s.pid_sock, s.name_sock})
    if (path[0] != 0) chmod(path, 0666);
  return FEOK;
}

int16_t PLAT_PROC_TAKE_NAME() {
  PLAT_PROC_ME();
  SELF& s = self();
  if (s.rec.name.empty()) return FEBADNAME;
  if (s.name_fd < 0) {
    std::string path = PLAT_PROC_NAME_SOCK(s.rec.name);
    int nfd = plat_ipc_listen(path);
    if (nfd < 0) return FEINUSE;
    s.name_fd = nfd;
    copy_path(s.name_sock, path);
  }
  s.rec.pair_role = 1;
  return s.joined && PLAT_PROC_WRITE(s.rec) != 0 ? int16_t{FENOSPACE} : int16_t{FEOK};
}

void PLAT_PROC_LEAVE() {
  SELF& s = self();
  if (!s.joined) return;
  drop_held_stamp();
  {
    REGISTRY_CHANGE change;
    unlink_self_files();
  }
  if (s.pid_fd >= 0) plat_ipc_unlisten(s.pid_fd);
  if (s.name_fd >= 0) plat_ipc_unlisten(s.name_fd);
  s.pid_fd = s.name_fd = -1;
  s.rec_path[0] = s.pid_sock[0] = s.name_sock[0] = 0;
  s.joined = false;
}

bool PLAT_PROC_READ(const std::string& path, PLAT_PROC_REC* out) {
  // The whole record in one buffer (a listing reads every record).
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string text;
  char buf[2048];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  PLAT_PROC_REC r;
  std::string line;
  bool have_pid = false;
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    line.assign(text, at, nl - at);
    at = nl + 1;
    size_t sp = line.find(' ');
    std::string k = line.substr(0, sp), v = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (k == "NAME") r.name = v;
    else if (k == "CPU") r.cpu = static_cast<int16_t>(std::atoi(v.c_str()));
    else if (k == "PIN") r.pin = std::atoi(v.c_str());
    else if (k == "PID") { r.pid = std::atoi(v.c_str()); have_pid = true; }
    else if (k == "START") r.start = std::strtoull(v.c_str(), nullptr, 10);
    else if (k == "PRIORITY") r.priority = static_cast<int16_t>(std::atoi(v.c_str()));
    else if (k == "UID") r.uid = std::atoi(v.c_str());
    else if (k == "PROGRAM") r.program = v;
    else if (k == "HOMETERM") r.hometerm = v;
    else if (k == "MOM") hex_words(v, r.mom);
    else if (k == "CREATED") r.created_us = std::strtoll(v.c_str(), nullptr, 10);
    else if (k == "PAIR") r.pair_role = static_cast<int16_t>(std::atoi(v.c_str()));
    else if (k == "OTHER") hex_words(v, r.pair_other);
    else if (k == "STOPMODE") r.stop_mode = static_cast<int16_t>(std::atoi(v.c_str()));
    else if (k == "DEVTYPE") r.device_type = static_cast<int16_t>(std::atoi(v.c_str()));
    else if (k == "DEVSUBTYPE") r.device_subtype = static_cast<int16_t>(std::atoi(v.c_str()));
    else if (k == "DEVLDEV") r.device_ldev = std::atoi(v.c_str());
  }
  if (!have_pid) return false;
  *out = r;
  return true;
}

int PLAT_PROC_WRITE(const PLAT_PROC_REC& r) {
  // The record is made beside its place, in the folder: both moves change it.
  REGISTRY_CHANGE change;
  drop_held_stamp();
  std::string path = rec_path(r.cpu, r.pin);
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    if (!out) return -1;
    out << "NAME " << r.name << "\nCPU " << r.cpu << "\nPIN " << r.pin << "\nPID " << r.pid << "\nSTART "
        << r.start << "\nPRIORITY " << r.priority << "\nUID " << r.uid << "\nPROGRAM " << r.program
        << "\nHOMETERM " << r.hometerm << "\nMOM " << words_hex(r.mom) << "\nCREATED " << r.created_us << "\nPAIR " << r.pair_role
        << "\nOTHER " << words_hex(r.pair_other) << "\nSTOPMODE " << r.stop_mode << "\nDEVTYPE " << r.device_type << "\nDEVSUBTYPE " << r.device_subtype << "\nDEVLDEV " << r.device_ldev << "\n";
    out.flush();
    if (!out) {
      unlink(tmp.c_str());
      return -1;
    }
  }
  if (rename(tmp.c_str(), path.c_str()) != 0) {
    unlink(tmp.c_str());
    return -1;
  }
  return 0;
}

namespace {

// The registry folder, kept open by each thread that asks for its stamp: it
// is asked for at each process of a search, and an fstat of the folder
// kept open costs no walk of its path. A folder removed since it was opened
// (no links left) is opened again by its path, as is the folder of another
// node, and so is a descriptor that is no longer the folder opened (closed
// and its number reused).
struct REGISTRY_FOLDER {
  std::string root;
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  REGISTRY_FOLDER() = default;
  REGISTRY_FOLDER(const REGISTRY_FOLDER&) = delete;
  REGISTRY_FOLDER& operator=(const REGISTRY_FOLDER&) = delete;
  ~REGISTRY_FOLDER() {
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == dev && st.st_ino == ino) close(fd);
  }
};

}  // namespace

void PLAT_PROC_REGISTRY_STAMP_HOLD(bool hold) {
  STAMP_HOLD& h = stamp_hold;
  if (hold) {
    ++h.depth;
  } else if (h.depth > 0 && --h.depth == 0) {
    h.held = false;
  }
}

void PLAT_PROC_REGISTRY_STAMP_SEED(int64_t stamp) {
  STAMP_HOLD& h = stamp_hold;
  if (h.depth == 0 || stamp == 0) return;
  h.stamp = stamp;
  h.root = NODE_CURRENT().root;
  h.held = true;
}

int64_t PLAT_PROC_REGISTRY_STAMP() {
  STAMP_HOLD& h = stamp_hold;
  if (h.depth == 0) return folder_stamp();
  const std::string& root = NODE_CURRENT().root;
  if (h.held && h.root == root) return h.stamp;
  h.stamp = folder_stamp();
  h.root = root;
  h.held = true;
  return h.stamp;
}

namespace {

int64_t folder_stamp() {
  thread_local REGISTRY_FOLDER kept;
  const std::string& root = NODE_CURRENT().root;
  struct stat st {};
  bool read = kept.fd >= 0 && kept.root == root && fstat(kept.fd, &st) == 0 && st.st_nlink > 0 &&
              st.st_dev == kept.dev && st.st_ino == kept.ino;
  if (!read) {
    if (kept.fd >= 0 && fstat(kept.fd, &st) == 0 && st.st_dev == kept.dev && st.st_ino == kept.ino) close(kept.fd);
    kept.root = root;
    kept.fd = open((PLAT_PROC_DIR() + "/reg").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    read = kept.fd >= 0 && fstat(kept.fd, &st) == 0;
    if (read) {
      kept.dev = st.st_dev;
      kept.ino = st.st_ino;
    } else if (kept.fd >= 0) {
      close(kept.fd);
      kept.fd = -1;
    }
  }
  if (!read) return 0;
  return int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

bool PLAT_PROC_REGISTRY_SETTLED(int64_t stamp) { return settled_stamp(stamp); }

std::vector<PLAT_PROC_REC> PLAT_PROC_LIST() {
  std::vector<PLAT_PROC_REC> live, stale;
  std::string dir = PLAT_PROC_DIR() + "/reg";
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return live;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' || std::strstr(e->d_name, ".tmp") != nullptr) continue;
    PLAT_PROC_REC r;
    if (!PLAT_PROC_READ(dir + "/" + e->d_name, &r)) continue;
    (PLAT_PROC_ALIVE(r.pid, r.start) ? live : stale).push_back(r);
  }
  closedir(d);
  for (const auto& r : stale) remove_stale(r);
  std::sort(live.begin(), live.end(), [](const PLAT_PROC_REC& a, const PLAT_PROC_REC& b) {
    return a.cpu != b.cpu ? a.cpu < b.cpu : a.pin < b.pin;
  });
  return live;
}

namespace {

// Every live record that answers to a name, in listing order, as a listing
// read them while the registry's stamp was settled (over 50 ms old, so that
// a later change shows in it however coarse the folder's times are) and
// unchanged while it was listed. A record is written whole beside and
// renamed into place, and removed by unlink: either moves the stamp, and
// with it the index goes. While it stays, the records are as read.
struct NAME_INDEX {
  std::mutex lock;  // a process's threads may look names up too
  std::string root;
  int64_t stamp = 0;  // 0: none kept
  std::multimap<std::string, PLAT_PROC_REC> names;
};

NAME_INDEX& name_index() {
  static NAME_INDEX ix;
  return ix;
}

}  // namespace

bool PLAT_PROC_FIND_NAME(const std::string& name, PLAT_PROC_REC* out) {
  std::string n = upper(name);
  NAME_INDEX& ix = name_index();
  std::lock_guard<std::mutex> guard(ix.lock);
  const std::string& root = NODE_CURRENT().root;
  const int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  if (stamp != 0 && stamp == ix.stamp && root == ix.root) {
    // The registry is as listed: no record has the name unless the index
    // holds it, and the first of its records that still runs is the answer
    // a listing would give (its record as the listing read it: the files
    // are as they were). When none runs any more, the listing decides.
    auto [lo, hi] = ix.names.equal_range(n);
    if (lo == hi) return false;
    for (auto it = lo; it != hi; ++it) {
      const PLAT_PROC_REC& r = it->second;
      if (PLAT_PROC_ALIVE(r.pid, r.start)) {
        if (out) *out = r;
        return true;
      }
    }
  }
  const bool settled = settled_stamp(stamp);
  std::vector<PLAT_PROC_REC> live = PLAT_PROC_LIST();
  ix.stamp = 0;
  ix.names.clear();
  if (settled && PLAT_PROC_REGISTRY_STAMP() == stamp) {
    ix.root = root;
    ix.stamp = stamp;
    // The name is the primary's: a backup answers to it only after a takeover.
    for (const auto& r : live)
      if (!r.name.empty() && r.pair_role != 2) ix.names.emplace(r.name, r);
  }
  for (const auto& r : live)
    if (r.name == n && r.pair_role != 2) {
      if (out) *out = r;
      return true;
    }
  return false;
}

namespace {

// The registry folder's (pid, CPU) pairs by pid while they are known to be
// all the folder holds: read when its last change (its stamp) was over
// 50 ms old, so that a later change shows in the stamp however coarse the
// folder's times are, and the stamp unchanged since. Null otherwise.
const std::vector<std::pair<int32_t, int16_t>>* settled_entries() {
  static std::string root;
  static int64_t read_stamp = 0;
  static std::vector<std::pair<int32_t, int16_t>> entries;
  const std::string& r = NODE_CURRENT().root;
  const int64_t stamp = PLAT_PROC_REGISTRY_STAMP();
  if (stamp == 0) return nullptr;
  if (r == root && stamp == read_stamp) return &entries;
  if (!settled_stamp(stamp)) return nullptr;
  root = r;
  read_stamp = 0;
  entries.clear();
  if (!list_entries(r, entries)) return nullptr;
  std::sort(entries.begin(), entries.end());
  // Changed while it was read: not to be trusted.
  if (PLAT_PROC_REGISTRY_STAMP() != stamp) return nullptr;
  read_stamp = stamp;
  return &entries;
}

}  // namespace

bool PLAT_PROC_FIND_PID(int32_t pid, PLAT_PROC_REC* out) {
  // Looked up by the folder's entries when they are settled: a pid they do
  // not name has no record, and one they name is read alone (the lowest CPU
  // first, as a listing gives them).
  if (const auto* entries = settled_entries()) {
    auto lo = std::lower_bound(entries->begin(), entries->end(), std::make_pair(pid, int16_t{-32768}));
    if (lo == entries->end() || lo->first != pid) return false;
    for (auto it = lo; it != entries->end() && it->first == pid; ++it) {
      PLAT_PROC_REC r;
      if (PLAT_PROC_READ(rec_path(it->second, pid), &r) && r.pid == pid && PLAT_PROC_ALIVE(r.pid, r.start)) {
        if (out) *out = r;
        return true;
      }
    }
    // Not as the folder said (a record ended meanwhile): the whole listing.
  }
  for (const auto& r : PLAT_PROC_LIST())
    if (r.pid == pid) {
      if (out) *out = r;
      return true;
    }
  return false;
}

void PLAT_PROC_HANDLE_OF(const PLAT_PROC_REC& r, int16_t* h) {
  h[0] = r.name.empty() ? 1 : 2;
  h[1] = r.cpu;
  h[2] = PLAT_PROC_PIN16(r.pid, r.start, r.cpu);
  h[3] = static_cast<int16_t>(static_cast<uint32_t>(r.pid) >> 16);
  h[4] = static_cast<int16_t>(static_cast<uint32_t>(r.pid) & 0xffff);
  for (int i = 0; i < 4; ++i) h[5 + i] = static_cast<int16_t>((r.start >> (48 - 16 * i)) & 0xffff);
  h[9] = static_cast<int16_t>(NODE_CURRENT().node_number);
}

bool PLAT_PROC_OF_HANDLE(const int16_t* h, PLAT_PROC_REC* out) {
  if (h == nullptr || (h[0] != 1 && h[0] != 2)) return false;
  int32_t pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) |
                                     static_cast<uint16_t>(h[4]));
  uint64_t start = 0;
  for (int i = 0; i < 4; ++i) start = (start << 16) | static_cast<uint16_t>(h[5 + i]);
  if (h[9] != static_cast<int16_t>(NODE_CURRENT().node_number)) return false;
  if (pid == getpid() && start == PLAT_PROC_ME().start) {
    if (out) *out = PLAT_PROC_ME();
    return true;
  }
  // The handle's CPU is where the process ran when the handle was made; its
  // record is filed under the CPU of its registration.
  PLAT_PROC_REC r;
  bool read = PLAT_PROC_READ(rec_path(h[1], pid), &r);
  if (!read) {
    int16_t cpu = PLAT_PROC_REGISTERED_CPU(pid);
    read = cpu >= 0 && cpu != h[1] && PLAT_PROC_READ(rec_path(cpu, pid), &r);
  }
  if (!read || r.start != start || !PLAT_PROC_ALIVE(r.pid, r.start)) return false;
  if (out) *out = r;
  return true;
}

std::string PLAT_PROC_DESCRIPTOR(const PLAT_PROC_REC& r) {
  std::string node = NODE_CURRENT().node_name;
  if (!r.name.empty() && r.pair_role != 2) return node + "." + r.name;
  return node + ".$:" + std::to_string(r.cpu) + ":" +
         std::to_string(static_cast<uint16_t>(PLAT_PROC_PIN16(r.pid, r.start, r.cpu))) + ":" + std::to_string(r.start);
}

std::string PLAT_PROC_CHECK_NAME(const std::string& name) {
  std::string n = upper(name);
  if (n.size() < 2 || n.size() > 6 || n[0] != '$' || !std::isalpha(static_cast<unsigned char>(n[1]))) return {};
  for (size_t i = 2; i < n.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(n[i]))) return {};
  return n;
}

std::string PLAT_PROC_NAME_SOCK(const std::string& name) {
  return PLAT_PROC_DIR() + "/names/" + upper(name).substr(1) + ".sock";
}

std::string PLAT_PROC_PID_SOCK(int16_t cpu, int32_t pin) {
  return PLAT_PROC_DIR() + "/pids/" + std::to_string(cpu) + "." + std::to_string(pin) + ".sock";
}

int16_t PLAT_PROC_KILL(const PLAT_PROC_REC& r, int grace_ms) {
  if (!PLAT_PROC_ALIVE(r.pid, r.start)) return FENOTFOUND;
  // A pidfd pins the process: the signals cannot reach a later process with a reused pid.
  int pfd = static_cast<int>(syscall(SYS_pidfd_open, r.pid, 0));
  if (pfd < 0) return errno == EPERM ? FESECVIOL : FENOTFOUND;
  if (!PLAT_PROC_ALIVE(r.pid, r.start)) {
    close(pfd);
    return FENOTFOUND;
  }
  if (syscall(SYS_pidfd_send_signal, pfd, SIGTERM, nullptr, 0) != 0) {
    int e = errno;
    close(pfd);
    return e == EPERM ? FESECVIOL : FENOTFOUND;
  }
  pollfd p{pfd, POLLIN, 0};
  int64_t until = PLAT_REAL_MONO_US() + int64_t{grace_ms} * 1000;
  bool ended = false;
  for (;;) {
    int64_t left = (until - PLAT_REAL_MONO_US()) / 1000;
    if (left < 0) break;
    int n = poll(&p, 1, static_cast<int>(left));
    if (n > 0) {
      ended = true;
      break;
    }
    if (n < 0 && errno != EINTR) break;
  }
  if (!ended) syscall(SYS_pidfd_send_signal, pfd, SIGKILL, nullptr, 0);
  close(pfd);
  // Its files, unless its own exit already took them.
  if (!ended) remove_stale(r);
  return FEOK;
}

std::string PLAT_PROC_NODE_FILE_OF_PATH(const std::string& path) {
  const std::string base = NODE_CURRENT().root + "/vol/";
  if (path.compare(0, base.size(), base) != 0) return {};
  const std::string rest = path.substr(base.size());
  std::string name = "$";
  int parts = 0;
  size_t at = 0;
  while (at <= rest.size()) {
    size_t sl = rest.find('/', at);
    std::string piece = rest.substr(at, sl == std::string::npos ? std::string::npos : sl - at);
    if (!PLAT_NAME_IDENTIFIER_VALID(piece)) return {};
    name += (parts > 0 ? "." : "") + piece;
    ++parts;
    if (sl == std::string::npos) break;
    at = sl + 1;
  }
  return parts == 3 ? name : std::string();
}

std::string PLAT_PROC_PROGRAM_FILE(const std::string& registered, const std::string& exe) {
  if (!registered.empty() && registered[0] == '$') return registered;
  return PLAT_PROC_NODE_FILE_OF_PATH(exe);
}
