// Logical CPUs: their number, which are up, and their figures, from /proc
// and /sys or from the simulated backend's fixture <node>/sim/cpu.
#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/timex.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/node/node.h"
#include "platform/proc/node_looks.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/proc/shared_sequence.h"

namespace {

constexpr int64_t JULIAN_1970_US = 210866760000000000LL;
// 31 December 1974 00:00 GMT as microseconds after 1970.
constexpr int64_t DEC31_1974_US = 157680000LL * 1000000LL;

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  if (!f) return {};
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A /proc file kept open and read whole with pread at each use (the CPU
// figures are read at every collector interval).
struct KEPT_FILE {
  explicit KEPT_FILE(const char* p) : path(p) {}
  const char* path;
  int fd = -1;
  std::string text;
  const std::string& read() {
    text.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd < 0) fd = open(path, O_RDONLY | O_CLOEXEC);
      if (fd < 0) break;
      size_t have = 0;
      text.resize(std::max<size_t>(text.capacity(), 8192));
      bool ok = false;
      for (;;) {
        ssize_t n = pread(fd, text.data() + have, text.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        have += static_cast<size_t>(n);
        if (n == 0 || have < text.size()) {
          ok = true;
          break;
        }
        text.resize(text.size() * 2);
      }
      if (ok) {
        text.resize(have);
        return text;
      }
      close(fd);
      fd = -1;
    }
    text.clear();
    return text;
  }
};

// The fixture of the simulated CPUs:
//   CPUS n
//   CPU k key=value ...
struct SIM_CPUS {
  int16_t count = 2;
  std::map<int, std::map<std::string, std::string>> cpu;
};

SIM_CPUS read_sim_cpus() {
  SIM_CPUS s;
  std::istringstream in(read_text(NODE_CURRENT().root + "/sim/cpu"));
  std::string line;
  while (std::getline(in, line)) {
    if (auto h = line.find_first_not_of(" \t"); h != std::string::npos && line[h] == '#') continue;
    std::istringstream w(line);
    std::string key;
    if (!(w >> key)) continue;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (key == "CPUS") {
      int n = 0;
      if (w >> n) s.count = static_cast<int16_t>(std::clamp(n, 1, 16));
    } else if (key == "CPU") {
      int k = -1;
      if (!(w >> k) || k < 0 || k > 15) continue;
      std::string kv;
      while (w >> kv) {
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string name = kv.substr(0, eq);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        s.cpu[k][name] = kv.substr(eq + 1);
      }
    }
  }
  return s;
}

bool cpu_sim() { return !NODE_BACKEND_REAL("cpu"); }

// The host's online cores. The file is read at every call (a change of the
// cores shows at once); its text is parsed again only when it changed.
const std::set<int>& online_cores() {
  static KEPT_FILE online("/sys/devices/system/cpu/online");
  static std::string parsed_text;
  static std::set<int> cores;
  static bool parsed = false;
  const std::string& t = online.read();
  if (parsed && !t.empty() && t == parsed_text) return cores;
  cores.clear();
  std::istringstream in(t);
  std::string part;
  while (std::getline(in, part, ',')) {
    int a = 0, b = 0;
    if (std::sscanf(part.c_str(), "%d-%d", &a, &b) == 2) {
      for (int c = a; c <= b; ++c) cores.insert(c);
    } else if (std::sscanf(part.c_str(), "%d", &a) == 1) {
      cores.insert(a);
    }
  }
  // Without the file's text the host's count of online processors serves,
  // asked again at the next call.
  parsed = !cores.empty();
  parsed_text = t;
  if (cores.empty()) {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    for (long c = 0; c < std::max<long>(n, 1); ++c) cores.insert(static_cast<int>(c));
  }
  return cores;
}

// The kept readings of the CPU files below are this process's, whatever
// thread asks: taken under this lock.
std::mutex& cpu_files_mutex() {
  static std::mutex m;
  return m;
}

// The node's file of CPUs marked down (its path made once per node).
const std::string& cpus_state_path() {
  static std::string root, path;
  const std::string& r = NODE_CURRENT().root;
  if (path.empty() || r != root) {
    root = r;
    path = r + "/sim/cpus";
  }
  return path;
}

// The CPUs marked down. The file is read again only when it changed (it is
// replaced whole, by rename): most nodes have none, which costs one stat.
const std::set<int>& sim_down() {
  struct SEEN {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    timespec mtime{}, ctime{};
    std::set<int> down;
  };
  static SEEN seen;
  static const std::set<int> none;
  const std::string& path = cpus_state_path();
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return none;
  if (seen.path == path && seen.dev == st.st_dev && seen.ino == st.st_ino && seen.size == st.st_size &&
      seen.mtime.tv_sec == st.st_mtim.tv_sec && seen.mtime.tv_nsec == st.st_mtim.tv_nsec &&
      seen.ctime.tv_sec == st.st_ctim.tv_sec && seen.ctime.tv_nsec == st.st_ctim.tv_nsec)
    return seen.down;
  std::set<int> down;
  std::istringstream in(read_text(path));
  std::string line;
  while (std::getline(in, line)) {
    int k = -1;
    if (std::sscanf(line.c_str(), "DOWN %d", &k) == 1) down.insert(k);
  }
  seen = SEEN{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, down};
  return seen.down;
}

struct CPU_TIMES {
  uint64_t busy = 0, idle = 0, intr = 0;  // clock ticks
  uint64_t iowait = 0, steal = 0;
  int32_t cores = 0;
};

// The /proc/meminfo figures (kB) of the keys asked for.
void meminfo(const char* const* keys, long long* values, int count) {
  static KEPT_FILE file("/proc/meminfo");
  for (int i = 0; i < count; ++i) values[i] = -1;
  for (const char* line = file.read().c_str(); *line != '\0';) {
    const char* colon = std::strchr(line, ':');
    const char* nl = std::strchr(line, '\n');
    if (colon != nullptr && (nl == nullptr || colon < nl)) {
      size_t n = static_cast<size_t>(colon - line);
      for (int i = 0; i < count; ++i)
        if (values[i] < 0 && std::strlen(keys[i]) == n && std::strncmp(line, keys[i], n) == 0)
          values[i] = std::atoll(colon + 1);
    }
    if (nl == nullptr) break;
    line = nl + 1;
  }
}

long long vmstat(const char* name) {
  static KEPT_FILE file("/proc/vmstat");
  const std::string& t = file.read();
  std::string key = std::string(name) + " ";
  size_t at = t.compare(0, key.size(), key) == 0 ? 0 : t.find("\n" + key);
  if (at == std::string::npos) return 0;
  if (at != 0) ++at;
  return std::atoll(t.c_str() + at + key.size());
}

int16_t memory_pressure() {
  static KEPT_FILE file("/proc/pressure/memory");
  const std::string& t = file.read();
  double avg10 = 0;
  if (std::sscanf(t.c_str(), "some avg10=%lf", &avg10) != 1) return 0;
  return static_cast<int16_t>(std::clamp(static_cast<int>(avg10 / 12.5), 0, 7));
}

// The host's tasks, every thread counted: loadavg's "running/total".
int64_t host_tasks() {
  static KEPT_FILE file("/proc/loadavg");
  const std::string& t = file.read();
  const char* slash = std::strchr(t.c_str(), '/');
  return slash != nullptr ? std::atoll(slash + 1) : -1;
}

int64_t boot_real_us() {
  timespec r{}, b{};
  clock_gettime(CLOCK_REALTIME, &r);
  clock_gettime(CLOCK_BOOTTIME, &b);
  return (int64_t{r.tv_sec} - b.tv_sec) * 1000000 + (r.tv_nsec - b.tv_nsec) / 1000;
}

// A field of the first processor in /proc/cpuinfo; the host's processors do
// not change while it runs, so each field is read once.
std::string cpuinfo_field(const char* name) {
  static std::map<std::string, std::string> known;
  auto it = known.find(name);
  if (it != known.end()) return it->second;
  std::string& v = known[name];
  std::istringstream in(read_text("/proc/cpuinfo"));
  std::string line;
  size_t n = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, name) == 0 && line.size() > n && (line[n] == '\t' || line[n] == ' ' || line[n] == ':')) {
      auto c = line.find(':');
      if (c == std::string::npos) continue;
      v = line.substr(c + 1);
      while (!v.empty() && v.front() == ' ') v.erase(v.begin());
      return v;
    }
  }
  return {};
}

// The figures of one CPU, gathered once per call.
struct CPU_FIGS {
  int64_t page_size = 4096;
  int64_t pages[6] = {0, 0, 0, 0, 0, 0};  // installed, swappable, free, locked, lockable, highest locked
  int64_t faults = 0;
  int16_t pressure = 0;
  int64_t since_load = 0, busy = 0, idle = 0, intr = 0;  // us
  int64_t clock_res_ns = 1, clock_adj_ns = 500000, clock_drift_ns = 0;
  int16_t clock_sets = 0, loads = 1;
  int64_t last_load_us = 0;  // after 31 December 1974
  std::string name, model_name;
  int16_t type = PI_HOST_CPU_TYPE, model = 0;
};

// ---- the host's figures, shared by a node's collectors ----
//
// Every CPU collector of a node reads the same host files for its CPU's
// figures at each interval (/proc/stat, meminfo, vmstat, memory pressure).
// A process that shares listings (PI_SHARE_LISTING) takes the reading of
// every CPU that another process of the node made under kHostFreshUs ago
// and that has not yet served its own CPU, from <node>/proc/hostfigs; else
// it reads the files itself and writes its reading there. Each keeps its own
// earlier values: the intervals' differences stay its own.

struct HOST_FIGS {
  long long kb[4];  // MemTotal, Unevictable, MemFree, Mlocked
  long long faults;
  int16_t pressure;
  CPU_TIMES times[16];  // by logical CPU: its cores' sums
  // The clock's tolerance and error bound (adjtimex), when the kernel told.
  bool have_clock;
  int64_t clock_adj_ns, clock_drift_ns;
  int64_t tasks;  // the host's tasks (loadavg's "running/total"), -1 unknown
};

struct SHARED_HOST {
  std::atomic<uint64_t> state;  // sequence << 32 | the CPUs served; odd while written
  std::atomic<int64_t> read_us;  // monotonic
  HOST_FIGS figs;
};
constexpr int64_t kHostFreshUs = 250000;

const char* const kMemKeys[4] = {"MemTotal", "Unevictable", "MemFree", "Mlocked"};

// The clock's tolerance and error bound move slowly (the bound by at most
// half a millisecond a second): asked of the kernel once a second.
void clock_bounds(HOST_FIGS& h) {
  static std::mutex timex_mutex;
  static int64_t timex_at = INT64_MIN;
  static timex kept_tx{};
  static bool have_tx = false;
  timex tx{};
  {
    std::lock_guard<std::mutex> guard(timex_mutex);
    const int64_t mono = PLAT_REAL_MONO_US();
    if (timex_at == INT64_MIN || mono < timex_at || mono - timex_at >= 1000000) {
      timex_at = mono;
      kept_tx = timex{};
      have_tx = adjtimex(&kept_tx) >= 0;
    }
    tx = kept_tx;
    h.have_clock = have_tx;
  }
  h.clock_adj_ns = tx.tolerance > 0 ? (tx.tolerance >> 16) * 1000 : 500000;  // ppm -> ns per s
  h.clock_drift_ns = tx.maxerror * 1000;
}

void read_host(HOST_FIGS& h) {
  clock_bounds(h);
  meminfo(kMemKeys, h.kb, 4);
  h.faults = vmstat("pgmajfault");
  h.pressure = memory_pressure();
  h.tasks = host_tasks();
  for (int16_t k = 0; k < 16; ++k) h.times[k] = CPU_TIMES{};
  static KEPT_FILE stat_file("/proc/stat");
  for (const char* line = stat_file.read().c_str(); *line != '\0';) {
    const char* nl = std::strchr(line, '\n');
    int core = -1;
    unsigned long long v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    if (std::strncmp(line, "cpu", 3) == 0 && std::isdigit(static_cast<unsigned char>(line[3])) &&
        std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &core, &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) >= 5 &&
        core >= 0) {
      CPU_TIMES& t = h.times[core % 16];
      // user nice system idle iowait irq softirq steal
      t.busy += v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
      t.idle += v[3] + v[4];
      t.intr += v[5] + v[6];
      t.iowait += v[4];
      t.steal += v[7];
      ++t.cores;
    }
    if (nl == nullptr) break;
    line = nl + 1;
  }
}

SHARED_HOST* shared_host() {
  static PI_NODE_SHARED_SLOT slot;
  return static_cast<SHARED_HOST*>(PI_NODE_SHARED_CURRENT(slot, "hostfigs", sizeof(SHARED_HOST)));
}

// This process's last reading of the host's CPU times and when it was made.
struct RECENT_TIMES {
  std::mutex mutex;
  int64_t read_us = INT64_MIN;  // monotonic
  CPU_TIMES times[16];
  int64_t tasks = -1;
};
RECENT_TIMES& recent_times() {
  static RECENT_TIMES* r = new RECENT_TIMES;
  return *r;
}
void keep_recent(const HOST_FIGS& h, int64_t read_us) {
  RECENT_TIMES& r = recent_times();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.read_us = read_us;
  std::copy(h.times, h.times + 16, r.times);
  r.tasks = h.tasks;
}

// Takes the node's last reading for cpu (and marks it served) when the rule
// allows it.
bool take_host(SHARED_HOST* sh, uint32_t bit, int64_t now_us, HOST_FIGS& h) {
  uint64_t st = sh->state.load(std::memory_order_acquire);
  for (;;) {
    uint32_t seq = static_cast<uint32_t>(st >> 32);
    if ((seq & 1) != 0 || seq == 0 || (st & bit) != 0) return false;
    int64_t at = sh->read_us.load(std::memory_order_relaxed);
    if (now_us < at || now_us - at >= kHostFreshUs) return false;
    std::memcpy(static_cast<void*>(&h), &sh->figs, sizeof h);
    std::atomic_thread_fence(std::memory_order_acquire);
    uint64_t again = sh->state.load(std::memory_order_relaxed);
    if (static_cast<uint32_t>(again >> 32) != seq) return false;  // written meanwhile
    if (sh->state.compare_exchange_weak(again, again | bit, std::memory_order_acq_rel)) {
      keep_recent(h, at);
      return true;
    }
    st = again;  // another CPU was marked meanwhile: check again
  }
}

// Waits up to us for the reading another process is writing (odd sequence
// number seq) to be published: its writer wakes the waiters.
void wait_host_published(SHARED_HOST* sh, uint32_t seq, int64_t us) { SHARED_SEQUENCE_WAIT(&sh->state, seq, us); }

// The host's figures for cpu: the node's shared reading or one of this
// process's own (written for the others when no other process is writing).
// The node's collectors start their intervals together: while another
// process is reading the host's files, its reading is waited for (up to
// 5 ms) instead of each of them reading the same files at once.
void host_figs(int16_t cpu, HOST_FIGS& h) {
  SHARED_HOST* sh = PI_SHARES_LISTING() ? shared_host() : nullptr;
  if (sh == nullptr) {
    read_host(h);
    keep_recent(h, PLAT_REAL_MONO_US());
    return;
  }
  const uint32_t bit = 1u << (cpu & 15);
  int64_t now_us = PLAT_REAL_MONO_US();
  for (const int64_t wait_until = now_us + 5000;;) {
    if (take_host(sh, bit, now_us, h)) return;
    const uint64_t st = sh->state.load(std::memory_order_acquire);
    const uint32_t seq = static_cast<uint32_t>(st >> 32);
    const int64_t claimed_at = sh->read_us.load(std::memory_order_relaxed);
    const bool being_written = (seq & 1) != 0 && now_us >= claimed_at && now_us - claimed_at < 1000000;
    if (!being_written || now_us >= wait_until) break;
    wait_host_published(sh, seq, wait_until - now_us);
    now_us = PLAT_REAL_MONO_US();
  }
  uint64_t st = sh->state.load(std::memory_order_relaxed);
  uint32_t seq = static_cast<uint32_t>(st >> 32);
  // A writer that has not finished within a second is taken to have died.
  const bool stale_writer = (seq & 1) != 0 && now_us - sh->read_us.load(std::memory_order_relaxed) >= 1000000;
  uint32_t writing = (seq & 1) != 0 ? seq + 2 : seq + 1;
  bool claimed = ((seq & 1) == 0 || stale_writer) &&
                 sh->state.compare_exchange_strong(st, static_cast<uint64_t>(writing) << 32, std::memory_order_acquire);
  if (claimed) {
    sh->read_us.store(now_us, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
  }
  read_host(h);
  keep_recent(h, now_us);
  if (!claimed) return;
  std::memcpy(static_cast<void*>(&sh->figs), &h, sizeof h);
  sh->read_us.store(now_us, std::memory_order_relaxed);
  uint32_t next = writing + 1 == 0 ? 2 : writing + 1;
  sh->state.store((static_cast<uint64_t>(next) << 32) | bit, std::memory_order_release);
  SHARED_SEQUENCE_WAKE(&sh->state);
}

CPU_FIGS real_figs(int16_t cpu) {
  CPU_FIGS f;
  f.page_size = sysconf(_SC_PAGESIZE);
  HOST_FIGS host;
  host_figs(cpu, host);
  const long long* kb = host.kb;
  int64_t kb_per_page = f.page_size / 1024;
  auto pg = [&](int i) { return kb[i] > 0 ? kb[i] / kb_per_page : 0; };
  f.pages[0] = pg(0);
  f.pages[1] = pg(0) - pg(1);
  f.pages[2] = pg(2);
  f.pages[3] = pg(3);
  f.pages[4] = pg(0);
  f.pages[5] = pg(3);
  f.faults = host.faults;
  f.pressure = host.pressure;
  long tck = sysconf(_SC_CLK_TCK);
  CPU_TIMES t = cpu >= 0 && cpu < 16 ? host.times[cpu] : CPU_TIMES{};
  f.busy = static_cast<int64_t>(t.busy) * 1000000 / tck;
  f.idle = static_cast<int64_t>(t.idle) * 1000000 / tck;
  f.intr = static_cast<int64_t>(t.intr) * 1000000 / tck;
  int64_t boot = boot_real_us();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  f.since_load = (int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000) - boot;
  f.last_load_us = boot - DEC31_1974_US;
  timespec res{};
  if (clock_getres(CLOCK_REALTIME, &res) == 0) f.clock_res_ns = int64_t{res.tv_sec} * 1000000000 + res.tv_nsec;
  // The clock's bounds of the host's reading (the node's shared one is
  // under a quarter of a second old: the bounds move by at most half a
  // millisecond a second).
  if (host.have_clock) {
    f.clock_adj_ns = host.clock_adj_ns;
    f.clock_drift_ns = host.clock_drift_ns;
  }
  f.name = "CPU" + std::to_string(cpu);
  f.model_name = cpuinfo_field("model name");
  f.model = static_cast<int16_t>(std::atoi(cpuinfo_field("model").c_str()));
  return f;
}

CPU_FIGS sim_figs(const SIM_CPUS& s, int16_t cpu) {
  CPU_FIGS f;
  auto it = s.cpu.find(cpu);
  static const std::map<std::string, std::string> none;
  const auto& kv = it == s.cpu.end() ? none : it->second;
  auto num = [&](const char* k, int64_t d) {
    auto j = kv.find(k);
    return j == kv.end() ? d : std::strtoll(j->second.c_str(), nullptr, 10);
  };
  auto text = [&](const char* k, const std::string& d) {
    auto j = kv.find(k);
    return j == kv.end() ? d : j->second;
  };
  f.page_size = num("pagesize", 16384);
  const char* pk[6] = {"memory", "swappable", "free", "locked", "lockable", "highlocked"};
  for (int i = 0; i < 6; ++i) f.pages[i] = num(pk[i], 0);
  f.faults = num("faults", 0);
  f.pressure = static_cast<int16_t>(num("pressure", 0));
  f.since_load = num("uptime", 0);
  f.busy = num("busy", 0);
  f.idle = num("idle", 0);
  f.intr = num("interrupt", 0);
  f.last_load_us = num("loaded", 0);
  f.type = static_cast<int16_t>(num("type", PI_HOST_CPU_TYPE));
  f.model = static_cast<int16_t>(num("model", 0));
  f.name = text("name", "CPU" + std::to_string(cpu));
  f.model_name = text("modelname", "KAVO-SIM processor");
  return f;
}

void put_text(std::vector<char>& out, const std::string& t) {
  size_t n = std::min<size_t>(t.size(), 4096);
  size_t at = out.size();
  out.resize(at + 2 + ((n + 1) & ~size_t{1}), 0);
  be_put_u16(out.data(), static_cast<int>(at), static_cast<uint16_t>(n));
  std::memcpy(out.data() + at + 2, t.data(), n);
}
void put16(std::vector<char>& out, int64_t v) {
  size_t at = out.size();
  out.resize(at + 2);
  be_put_i16(out.data(), static_cast<int>(at), static_cast<int16_t>(v));
}
void put32(std::vector<char>& out, int64_t v) {
  size_t at = out.size();
  out.resize(at + 4);
  be_put_i32(out.data(), static_cast<int>(at), static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}
void put64(std::vector<char>& out, int64_t v) {
  size_t at = out.size();
  out.resize(at + 8);
  be_put_i64(out.data(), static_cast<int>(at), v);
}
void zeros(std::vector<char>& out, int words) { out.resize(out.size() + 2 * static_cast<size_t>(words), 0); }

// The release id's letter, major and minor numbers ("H06.28").
void release_numbers(char* letter, int* major, int* minor) {
  std::string r = NODE_RELEASE_ID();
  *letter = '?';
  *major = 0;
  *minor = 0;
  auto dot = r.find('.');
  if (dot == std::string::npos || dot < 3) return;
  *letter = r[dot - 3];
  *major = std::atoi(r.substr(dot - 2, 2).c_str());
  *minor = std::atoi(r.substr(dot + 1).c_str());
}

bool encode_cpu(const CPU_FIGS& f, int16_t code, std::vector<char>& out) {
  switch (code) {
    case 2: put16(out, f.type); return true;
    case 47: put16(out, f.model); return true;
    case 3: {
      char l;
      int ma, mi;
      release_numbers(&l, &ma, &mi);
      put16(out, (static_cast<unsigned char>(l) << 8) | (ma & 0xFF));
      return true;
    }
    case 60: {
      char l;
      int ma, mi;
      release_numbers(&l, &ma, &mi);
      put16(out, mi);
      return true;
    }
    case 4: put32(out, f.page_size); return true;
    case 5: put32(out, f.pages[0]); return true;
    case 7: put32(out, f.pages[1]); return true;
    case 8: put32(out, f.pages[2]); return true;
    case 9: put32(out, f.pages[3]); return true;
    case 10: put32(out, f.pages[4]); return true;
    case 11: put32(out, f.pages[5]); return true;
    case 12: put32(out, f.faults); return true;
    case 15: put16(out, f.pressure); return true;
    case 16: case 39: case 22: case 24: case 25: case 26: case 36: case 37: case 55:
      zeros(out, 1);
      return true;
    case 44: case 42: zeros(out, 5); return true;
    case 17: zeros(out, 9); return true;
    case 18: case 19: case 20: case 28: zeros(out, 4); return true;
    case 21: zeros(out, 2); return true;
    case 51: put64(out, f.since_load); return true;
    case 52: put64(out, f.busy); return true;
    case 53: put64(out, f.idle); return true;
    case 54: put64(out, f.intr); return true;
    case 56:
      put64(out, f.clock_res_ns);
      put64(out, f.clock_adj_ns);
      put64(out, f.clock_drift_ns);
      put16(out, f.clock_sets);
      put16(out, f.loads);
      put64(out, f.last_load_us);
      return true;
    case 48: put_text(out, f.name); return true;
    case 49: put_text(out, f.model_name); return true;
    default: return false;
  }
}

bool other_node(const char* nodename, int16_t len) {
  if (nodename == nullptr || len <= 0) return false;
  std::string n(nodename, static_cast<size_t>(len));
  for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return n != NODE_CURRENT().node_name;
}

}  // namespace

bool PI_RECENT_CPU_TICKS(int64_t max_age_us, PI_CPU_TICKS out[16]) {
  RECENT_TIMES& r = recent_times();
  const int64_t now = PLAT_REAL_MONO_US();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (r.read_us == INT64_MIN || now < r.read_us || now - r.read_us >= max_age_us) return false;
  for (int k = 0; k < 16; ++k) {
    const CPU_TIMES& t = r.times[k];
    out[k] = PI_CPU_TICKS{t.busy, t.intr, t.iowait, t.steal, t.cores};
  }
  return true;
}

bool PI_RECENT_HOST_TASKS(int64_t max_age_us, int64_t* tasks) {
  RECENT_TIMES& r = recent_times();
  const int64_t now = PLAT_REAL_MONO_US();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (r.read_us == INT64_MIN || now < r.read_us || now - r.read_us >= max_age_us || r.tasks < 0) return false;
  *tasks = r.tasks;
  return true;
}

int16_t PI_CPU_COUNT() {
  static std::string root;
  static int16_t count = 0;
  static bool sim = false;
  const NODE_DESC& n = NODE_CURRENT();
  bool s = cpu_sim();
  if (count == 0 || root != n.root || s != sim) {
    root = n.root;
    sim = s;
    if (s) {
      count = read_sim_cpus().count;
    } else {
      long online = sysconf(_SC_NPROCESSORS_ONLN);
      count = static_cast<int16_t>(std::clamp<long>(online, 1, 16));
    }
  }
  return count;
}

namespace {
// The last status and when it was taken: a process search asks for it for
// each process it reads, so a figure of the last 2 ms serves it
// (PI_PROCESSORSTATUS_RECENT). PROCESSORSTATUS itself always looks afresh:
// a change of the CPUs is noticed once, and must be read as it is then.
constexpr int64_t kStatusFreshUs = 2000;
struct STATUS_SEEN {
  std::string root;
  int64_t at_us = 0;
  bool known = false;
  int32_t status = 0;
};
STATUS_SEEN& status_seen() {
  static STATUS_SEEN s;
  return s;
}
}  // namespace

int32_t PI_PROCESSORSTATUS_RECENT() {
  STATUS_SEEN& seen = status_seen();
  const std::string& root = NODE_CURRENT().root;
  const int64_t now = PLAT_REAL_MONO_US();
  if (seen.known && seen.root == root && now - seen.at_us >= 0 && now - seen.at_us < kStatusFreshUs)
    return seen.status;
  return PROCESSORSTATUS();
}

namespace {
// A thread's hold of the processors' status (PI_READINGS_HOLD): the status
// read first in it, and the node it is of.
struct STATUS_HOLD {
  int depth = 0;
  bool held = false;
  std::string root;
  int32_t status = 0;
};
thread_local STATUS_HOLD status_hold;
}  // namespace

namespace pi_parts {
void processor_status_seed(int32_t status) {
  STATUS_HOLD& h = status_hold;
  if (h.depth == 0) return;
  h.held = true;
  h.root = NODE_CURRENT().root;
  h.status = status;
}

void processor_status_hold(bool hold) {
  STATUS_HOLD& h = status_hold;
  if (hold) {
    ++h.depth;
  } else if (h.depth > 0 && --h.depth == 0) {
    h.held = false;
  }
}
}  // namespace pi_parts

void PI_PROCESSORSTATUS_SEED(int32_t status) { pi_parts::processor_status_seed(status); }

int32_t PROCESSORSTATUS() {
  STATUS_SEEN& seen = status_seen();
  const std::string& root = NODE_CURRENT().root;
  STATUS_HOLD& hold = status_hold;
  if (hold.depth > 0 && hold.held && hold.root == root) return hold.status;
  const int64_t now = PLAT_REAL_MONO_US();
  int16_t n = PI_CPU_COUNT();
  std::lock_guard<std::mutex> guard(cpu_files_mutex());
  const std::set<int>& down = sim_down();
  uint32_t mask = 0;
  if (cpu_sim()) {
    for (int k = 0; k < n; ++k)
      if (!down.count(k)) mask |= 0x8000u >> k;
  } else {
    for (int c : online_cores()) {
      int k = c % 16;
      if (k < n && !down.count(k)) mask |= 0x8000u >> k;
    }
  }
  const int32_t status = static_cast<int32_t>((static_cast<uint32_t>(n) << 16) | mask);
  seen = STATUS_SEEN{root, now, true, status};
  if (hold.depth > 0) {
    hold.held = true;
    hold.root = root;
    hold.status = status;
  }
  return status;
}

int PI_CPU_SET_DOWN(int16_t cpu, bool down) {
  if (cpu < 0 || cpu >= PI_CPU_COUNT()) return -1;
  status_seen().known = false;  // this process sees its own change at once
  status_hold.held = false;
  std::set<int> d;
  std::string path;
  {
    std::lock_guard<std::mutex> guard(cpu_files_mutex());
    d = sim_down();
    path = cpus_state_path();
  }
  if (down)
    d.insert(cpu);
  else
    d.erase(cpu);
  std::error_code ec;
  std::filesystem::create_directories(NODE_CURRENT().root + "/sim", ec);
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  {
    std::ofstream o(tmp, std::ios::trunc);
    o << "# logical CPUs marked down by a simulated event\n";
    for (int k : d) o << "DOWN " << k << "\n";
    if (!o) return -1;
  }
  // The node's collectors that share their looks see the change at their
  // next look (node_looks.h).
  PI_NODE_LOOKS_CHANGING change;
  return std::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : -1;
}

int16_t PROCESSOR_GETINFOLIST_(const char* nodename, int16_t nodename_len, int16_t cpu, const int16_t* ret_attr_list,
                               int16_t ret_attr_count, int16_t* ret_values_list, int16_t ret_values_maxlen,
                               int16_t* ret_values_len, int16_t* error_detail) {
  if (error_detail) *error_detail = 0;
  if (ret_values_len) *ret_values_len = 0;
  if (ret_attr_list == nullptr || ret_values_list == nullptr || ret_attr_count <= 0 || ret_values_maxlen < 0)
    return PI_BOUNDS;
  if (other_node(nodename, nodename_len)) return PI_NONODE;
  if (cpu < 0) cpu = PI_MYCPU();
  int32_t st = PROCESSORSTATUS();
  if (cpu >= (st >> 16) || !(st & (0x8000 >> cpu))) return PI_CPUDOWN;
  CPU_FIGS f = cpu_sim() ? sim_figs(read_sim_cpus(), cpu) : real_figs(cpu);
  std::vector<char> out;
  for (int i = 0; i < ret_attr_count; ++i) {
    if (!encode_cpu(f, ret_attr_list[i], out)) {
      if (error_detail) *error_detail = ret_attr_list[i];
      return PI_PARAM;
    }
  }
  if (out.size() > 2 * static_cast<size_t>(ret_values_maxlen)) return PI_MORE;
  std::memcpy(ret_values_list, out.data(), out.size());
  if (ret_values_len) *ret_values_len = static_cast<int16_t>(out.size() / 2);
  return PI_OK;
}
