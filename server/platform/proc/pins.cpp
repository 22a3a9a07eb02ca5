// The node's table of PINs (see pins.h).
#include "platform/proc/pins.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/node/node.h"

constexpr uint32_t kPinMagic = 0x50494E31;  // "PIN1"
// Taken PINs come from 300 up first: below it lie the pids the kernel gives
// only at boot, which keep their own.
constexpr int32_t kTakenFrom = 300;

struct PIN_TABLE {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> generation;  // moves whenever a PIN is taken or released
  std::atomic<uint32_t> cursor;      // where the next search for a free PIN starts
  uint32_t pad;
  pthread_mutex_t lock;
  PIN_SLOT slot[PIN_COUNT];
  // The host's start (PIN_HOST_START_US): its whole seconds as the kernel
  // gives them, and the microseconds measured by the first process that
  // needed it. At the end, so that a table of an earlier build keeps its
  // slots where they were (its file grows by these, zero).
  std::atomic<int64_t> start_btime;
  std::atomic<int64_t> start_us;
  // Per PIN, the process time up to which the node's CPU collectors have
  // counted its process (PIN_COUNTED); after the host's start for the same
  // reason.
  std::atomic<int64_t> counted_us[PIN_COUNT];
};

namespace {

void init_lock(PIN_TABLE* t) {
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&t->lock, &a);
  pthread_mutexattr_destroy(&a);
}

struct LOCKED {
  explicit LOCKED(PIN_TABLE* t) : t_(t) {
    // A holder that died leaves the table as whole as its last store: slots
    // are written pid last.
    if (pthread_mutex_lock(&t_->lock) == EOWNERDEAD) pthread_mutex_consistent(&t_->lock);
  }
  ~LOCKED() { pthread_mutex_unlock(&t_->lock); }
  PIN_TABLE* t_;
};

bool slot_is(const PIN_SLOT& s, int32_t pid, uint64_t start) {
  if (s.pid.load(std::memory_order_acquire) != pid) return false;
  uint64_t st = s.start.load(std::memory_order_relaxed);
  return s.pid.load(std::memory_order_acquire) == pid && st == start;
}

void rebuild(PIN_MAP& m) {
  uint32_t gen = m.table->generation.load(std::memory_order_acquire);
  if (gen == m.generation) return;
  m.moved.clear();
  for (int32_t pin = 0; pin < PIN_COUNT; ++pin) {
    int32_t pid = m.table->slot[pin].pid.load(std::memory_order_relaxed);
    if (pid != 0 && pid != pin) m.moved[pid] = pin;
  }
  m.generation = gen;
}

// The PIN whose slot holds pid (whatever its start), -1 when none.
int32_t slot_of_pid(PIN_MAP& m, int32_t pid) {
  if (pid > 0 && pid < PIN_COUNT && m.table->slot[pid].pid.load(std::memory_order_acquire) == pid) return pid;
  rebuild(m);
  auto it = m.moved.find(pid);
  if (it != m.moved.end() && m.table->slot[it->second].pid.load(std::memory_order_acquire) == pid) return it->second;
  return -1;
}

// A change of the table by this process keeps its index current when the
// index was current before.
void changed(PIN_MAP& m, uint32_t before, int32_t pid, int32_t pin, bool taken) {
  if (m.generation != before) return;
  m.generation = before + 1;
  if (pid == pin) return;
  auto it = m.moved.find(pid);
  if (taken)
    m.moved[pid] = pin;
  else if (it != m.moved.end() && it->second == pin)
    m.moved.erase(it);
}

void release(PIN_MAP& m, int32_t pin) {
  PIN_TABLE* t = m.table;
  int32_t pid = t->slot[pin].pid.load(std::memory_order_relaxed);
  t->slot[pin].pid.store(0, std::memory_order_release);
  changed(m, t->generation.fetch_add(1, std::memory_order_acq_rel), pid, pin, false);
}

// The host's start in whole seconds after 1970 (-1 when unknown).
int64_t host_btime() {
  FILE* f = std::fopen("/proc/stat", "re");
  if (f == nullptr) return -1;
  char line[256];
  long long v = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "btime %lld", &v) == 1) break;
  std::fclose(f);
  return v;
}

int64_t ns_of(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// The real clock less the time since the host's start, from the closest
// pair of real-clock readings around a reading of the time since the start.
int64_t measured_start_us() {
  int64_t best_gap = INT64_MAX, best = 0;
  for (int i = 0; i < 8; ++i) {
    timespec r1{}, b{}, r2{};
    clock_gettime(CLOCK_REALTIME, &r1);
    clock_gettime(CLOCK_BOOTTIME, &b);
    clock_gettime(CLOCK_REALTIME, &r2);
    const int64_t gap = ns_of(r2) - ns_of(r1);
    if (gap < 0 || gap >= best_gap) continue;
    best_gap = gap;
    best = (ns_of(r1) + gap / 2 - ns_of(b)) / 1000;
  }
  return best;
}

void take(PIN_MAP& m, int32_t pin, int32_t pid, uint64_t start, int16_t cpu) {
  PIN_TABLE* t = m.table;
  PIN_SLOT& s = t->slot[pin];
  s.start.store(start, std::memory_order_relaxed);
  s.cpu.store(cpu, std::memory_order_relaxed);
  s.first_cpu.store(cpu, std::memory_order_relaxed);
  s.flags.store(0, std::memory_order_relaxed);
  t->counted_us[pin].store(0, std::memory_order_relaxed);
  s.pid.store(pid, std::memory_order_release);
  changed(m, t->generation.fetch_add(1, std::memory_order_acq_rel), pid, pin, true);
}

}  // namespace

PIN_TABLE* PIN_TABLE_NEW() {
  void* mem = std::calloc(1, sizeof(PIN_TABLE));
  if (mem == nullptr) return nullptr;
  auto* t = static_cast<PIN_TABLE*>(mem);
  init_lock(t);
  t->magic.store(kPinMagic);
  return t;
}

void PIN_TABLE_FREE(PIN_TABLE* t) {
  if (t == nullptr) return;
  pthread_mutex_destroy(&t->lock);
  std::free(t);
}

int32_t PIN_FIND(PIN_MAP& m, int32_t pid, uint64_t start) {
  if (m.table == nullptr || pid <= 0) return -1;
  if (pid < PIN_COUNT && slot_is(m.table->slot[pid], pid, start)) return pid;
  rebuild(m);
  auto it = m.moved.find(pid);
  if (it != m.moved.end() && slot_is(m.table->slot[it->second], pid, start)) return it->second;
  return -1;
}

int32_t PIN_ASSIGN(PIN_MAP& m, int32_t pid, uint64_t start, int16_t cpu,
                   const std::function<bool(int32_t pid)>& in_use) {
  if (m.table == nullptr || pid <= 0) return -1;
  int32_t pin = PIN_FIND(m, pid, start);
  if (pin >= 0) return pin;
  PIN_TABLE* t = m.table;
  LOCKED hold(t);
  // Another process may have taken it meanwhile.
  pin = PIN_FIND(m, pid, start);
  if (pin >= 0) return pin;
  // The pid's earlier process has ended: its PIN is free again.
  if (int32_t old = slot_of_pid(m, pid); old >= 0) release(m, old);
  if (pid < PIN_COUNT && t->slot[pid].pid.load(std::memory_order_acquire) == 0) {
    take(m, pid, pid, start, cpu);
    return pid;
  }
  // A free PIN from the cursor on; one that is a live process's pid is kept
  // for it while another is free.
  int32_t span = PIN_COUNT - kTakenFrom;
  int32_t fallback = -1;
  uint32_t at = t->cursor.load(std::memory_order_relaxed);
  for (int32_t i = 0; i < span; ++i) {
    int32_t n = kTakenFrom + static_cast<int32_t>((at + static_cast<uint32_t>(i)) % static_cast<uint32_t>(span));
    if (t->slot[n].pid.load(std::memory_order_acquire) != 0) continue;
    if (in_use && in_use(n)) {
      if (fallback < 0) fallback = n;
      continue;
    }
    pin = n;
    break;
  }
  if (pin < 0) pin = fallback;
  for (int32_t n = 1; pin < 0 && n < kTakenFrom; ++n)
    if (t->slot[n].pid.load(std::memory_order_acquire) == 0) pin = n;
  if (pin < 0) return -1;
  // The next search starts after it, so that a released PIN is taken again
  // as late as possible.
  if (pin >= kTakenFrom) t->cursor.store(static_cast<uint32_t>(pin - kTakenFrom + 1), std::memory_order_relaxed);
  take(m, pin, pid, start, cpu);
  return pin;
}

int32_t PIN_FIND_PID(PIN_MAP& m, int32_t pid) {
  if (m.table == nullptr || pid <= 0) return -1;
  return slot_of_pid(m, pid);
}

PIN_SLOT* PIN_SLOT_OF(PIN_MAP& m, int32_t pin) {
  if (m.table == nullptr || pin < 0 || pin >= PIN_COUNT) return nullptr;
  return &m.table->slot[pin];
}

bool PIN_PLACE(PIN_MAP& m, int32_t pin, int16_t cpu, int16_t* placed_cpu) {
  *placed_cpu = cpu;
  PIN_SLOT* s = PIN_SLOT_OF(m, pin);
  if (s == nullptr || s->pid.load(std::memory_order_acquire) == 0) return true;
  const uint16_t mark = static_cast<uint16_t>(PIN_PLACED | ((cpu & 15) << 8));
  uint16_t f = s->flags.load(std::memory_order_acquire);
  // The CPU number and the moved mark may be set meanwhile by other readers.
  while (!(f & PIN_PLACED))
    if (s->flags.compare_exchange_weak(f, static_cast<uint16_t>(f | mark), std::memory_order_acq_rel,
                                       std::memory_order_acquire))
      return true;
  *placed_cpu = static_cast<int16_t>((f & PIN_PLACED_CPU) >> 8);
  return false;
}

int64_t PIN_COUNTED(PIN_MAP& m, int32_t pin, int64_t time_us) {
  PIN_SLOT* s = PIN_SLOT_OF(m, pin);
  if (s == nullptr || s->pid.load(std::memory_order_acquire) == 0) return -1;
  std::atomic<int64_t>& counted = m.table->counted_us[pin];
  int64_t before = counted.load(std::memory_order_acquire);
  while (before < time_us && !counted.compare_exchange_weak(before, time_us, std::memory_order_acq_rel,
                                                            std::memory_order_acquire)) {
  }
  return before;
}

bool PIN_PID(PIN_MAP& m, int32_t pin, int32_t* pid, uint64_t* start) {
  PIN_SLOT* s = PIN_SLOT_OF(m, pin);
  if (s == nullptr) return false;
  int32_t p = s->pid.load(std::memory_order_acquire);
  uint64_t st = s->start.load(std::memory_order_relaxed);
  if (p == 0 || s->pid.load(std::memory_order_acquire) != p) return false;
  if (pid) *pid = p;
  if (start) *start = st;
  return true;
}

int PIN_RELEASE_ENDED(PIN_MAP& m, const std::function<bool(int32_t pid, uint64_t start)>& alive) {
  if (m.table == nullptr) return 0;
  PIN_TABLE* t = m.table;
  LOCKED hold(t);
  int released = 0;
  for (int32_t pin = 0; pin < PIN_COUNT; ++pin) {
    PIN_SLOT& s = t->slot[pin];
    int32_t pid = s.pid.load(std::memory_order_acquire);
    if (pid == 0 || alive(pid, s.start.load(std::memory_order_relaxed))) continue;
    release(m, pin);
    ++released;
  }
  return released;
}

int64_t PIN_HOST_START_US(PIN_MAP* m) {
  if (m != nullptr && m->host_start_us != 0) return m->host_start_us;
  const int64_t btime = host_btime();
  if (m == nullptr || m->table == nullptr || btime < 0) {
    static const int64_t own = measured_start_us();
    return own;
  }
  PIN_TABLE* t = m->table;
  int64_t us = 0;
  if (t->start_btime.load(std::memory_order_acquire) == btime) {
    us = t->start_us.load(std::memory_order_relaxed);
  } else {
    LOCKED hold(t);
    if (t->start_btime.load(std::memory_order_acquire) == btime) {
      us = t->start_us.load(std::memory_order_relaxed);
    } else {
      us = measured_start_us();
      t->start_us.store(us, std::memory_order_relaxed);
      t->start_btime.store(btime, std::memory_order_release);
    }
  }
  m->host_start_us = us;
  return us;
}

PIN_MAP* PI_PINS() {
  static std::string root;
  static PIN_MAP map;
  const std::string& r = NODE_CURRENT().root;
  if (r == root) return map.table != nullptr ? &map : nullptr;
  if (map.table != nullptr) munmap(map.table, sizeof(PIN_TABLE));
  map = PIN_MAP{};
  root = r;
  mkdir((r + "/proc").c_str(), 0755);  // as the node's processes make it
  std::string path = r + "/proc/pins";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  // The first process to map the table sets it up, under the file's lock.
  flock(fd, LOCK_EX);
  struct stat st {};
  void* mem = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (static_cast<size_t>(st.st_size) >= sizeof(PIN_TABLE) || ftruncate(fd, sizeof(PIN_TABLE)) == 0))
    mem = mmap(nullptr, sizeof(PIN_TABLE), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mem != MAP_FAILED) {
    auto* t = static_cast<PIN_TABLE*>(mem);
    if (t->magic.load() != kPinMagic) {
      std::memset(static_cast<void*>(t), 0, sizeof(PIN_TABLE));
      init_lock(t);
      t->magic.store(kPinMagic);
    }
    map.table = t;
  }
  flock(fd, LOCK_UN);
  close(fd);
  return map.table != nullptr ? &map : nullptr;
}
