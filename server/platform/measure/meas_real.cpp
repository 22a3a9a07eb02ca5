// The real backend: CPU, process and disk figures from /proc and /sys.
//
// Process identity: the process area's (CPU, PIN) rule of a pid; the records
// also carry the pid itself as the OSS process id.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "platform/auth/users.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/keyseq.h"
#include "platform/files/openers.h"
#include "platform/measure/meas_internal.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

int64_t ticks_to_us(int64_t ticks) {
  static const int64_t tck = std::max<long>(1, sysconf(_SC_CLK_TCK));
  return ticks * 1000000 / tck;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void put(uint8_t* rec, const MEAS_LAYOUT* l, const char* name, int64_t v) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  if (f != nullptr) MEAS_PUT(rec, *f, v);
}

void put_text(uint8_t* rec, const MEAS_LAYOUT* l, const char* name, const std::string& v) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  if (f == nullptr) return;
  std::memset(rec + f->offset, ' ', f->width);
  std::memcpy(rec + f->offset, v.data(), std::min<size_t>(v.size(), f->width));
}

void put_bytes(uint8_t* rec, const MEAS_LAYOUT* l, const char* name, const uint8_t* v, size_t n) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  if (f != nullptr) std::memcpy(rec + f->offset, v, std::min<size_t>(n, f->width));
}

// The 24-byte internal form of a name; false when it has none.
bool internal_of(const std::string& name, uint8_t out[24]) {
  if (name.empty() || name.size() > 47) return false;
  return FILENAME_TO_OLDFILENAME_(name.data(), static_cast<int16_t>(name.size()), out) == 0;
}

// The disk file name of a Linux path inside the node's volumes
// (<node>/vol/VOL/SUB/FILE -> $VOL.SUB.FILE); empty for any other path.
std::string node_file_of_path(const std::string& path) { return PLAT_PROC_NODE_FILE_OF_PATH(path); }

// The program file of a process as a disk file name of the node, by the
// process area's one rule.
std::string program_name_of(const PLAT_PROC_REC* reg, const std::string& exe) {
  return PLAT_PROC_PROGRAM_FILE(reg != nullptr ? reg->program : std::string(), exe);
}

// The home terminal of a process: the registered one, else its controlling
// terminal (the process information's rule: $TTY.#PTSn or $TTY.#TTYn).
std::string hometerm_name_of(const PLAT_PROC_REC* reg, int64_t tty) {
  if (reg != nullptr && !reg->hometerm.empty() && reg->hometerm[0] == '$') return reg->hometerm;
  if (tty == 0) return {};
  unsigned major = (static_cast<unsigned>(tty) >> 8) & 0xFFF;
  unsigned minor = (static_cast<unsigned>(tty) & 0xFF) | ((static_cast<unsigned>(tty) >> 12) & 0xFFF00);
  if (major >= 136 && major <= 143) return "$TTY.#PTS" + std::to_string(minor + (major - 136) * 256);
  return "$TTY.#TTY" + std::to_string(minor);
}

std::map<int32_t, PLAT_PROC_REC> registered_by_pid() {
  std::map<int32_t, PLAT_PROC_REC> m;
  for (PLAT_PROC_REC& r : PLAT_PROC_LIST()) m[r.pid] = r;
  return m;
}

int real_uid_of(const std::string& status) {
  size_t at = status.find("\nUid:");
  return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 5);
}

void put_identity_names(uint8_t* r, const MEAS_LAYOUT* l, const char* name_field, const char* program_field,
                        const PLAT_PROC_REC* reg, const std::string& exe) {
  if (reg != nullptr && !reg->name.empty()) put_text(r, l, name_field, reg->name);
  uint8_t in[24];
  if (internal_of(program_name_of(reg, exe), in)) put_bytes(r, l, program_field, in, 24);
}

std::string exe_of(const std::string& base) {
  char buf[4096];
  ssize_t n = readlink((base + "/exe").c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

void blank_texts(uint8_t* rec, const MEAS_LAYOUT* l) {
  for (int i = 0; i < l->field_count; ++i)
    if (l->fields[i].kind == 'T') std::memset(rec + l->fields[i].offset, ' ', l->fields[i].width);
}

// A /proc file kept open and read whole with pread at each use. A file the
// kernel does not have (built without it: /proc/schedstat on many hosts) is
// looked for again after a minute, not at each use.
struct KEPT_FILE {
  explicit KEPT_FILE(const char* p) : path(p) {}
  const char* path;
  int fd = -1;
  int64_t missing_at = INT64_MIN;  // monotonic us of the last open that found no file
  std::string text;
  // The file's text now; false when it cannot be read.
  bool read() {
    text.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (fd < 0) {
        const int64_t now = PLAT_REAL_MONO_US();
        if (missing_at != INT64_MIN && now >= missing_at && now - missing_at < 60000000) return false;
        fd = open(path, O_RDONLY | O_CLOEXEC);
        missing_at = fd < 0 && errno == ENOENT ? now : INT64_MIN;
      }
      if (fd < 0) return false;
      size_t have = 0;
      if (text.size() < 8192) text.resize(8192);
      for (;;) {
        ssize_t n = pread(fd, text.data() + have, text.size() - have, static_cast<off_t>(have));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        have += static_cast<size_t>(n);
        if (n == 0 || have < text.size()) {
          text.resize(have);
          return true;
        }
        text.resize(text.size() * 2);
      }
      close(fd);
      fd = -1;
      have = 0;
    }
    text.clear();
    return false;
  }
};

// Unsigned decimal numbers of a text, one after the other.
int64_t next_number(const char*& s) {
  while (*s == ' ' || *s == '\t') ++s;
  int64_t v = 0;
  bool neg = *s == '-';
  if (neg) ++s;
  while (*s >= '0' && *s <= '9') v = v * 10 + (*s++ - '0');
  return neg ? -v : v;
}

// Whole block devices (no loop or RAM disks), by name; looked up once a
// minute.
bool whole_disk(const std::string& dev) {
  static std::map<std::string, bool> known;
  static time_t filled = 0;
  time_t now = time(nullptr);
  if (now - filled >= 60) {
    known.clear();
    filled = now;
  }
  auto it = known.find(dev);
  if (it != known.end()) return it->second;
  bool whole = access(("/sys/block/" + dev).c_str(), F_OK) == 0 && dev.compare(0, 4, "loop") != 0 &&
               dev.compare(0, 3, "ram") != 0;
  return known[dev] = whole;
}

bool cpu_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out, int16_t only_cpu) {
  static KEPT_FILE stat_file("/proc/stat"), sched_file("/proc/schedstat"), psi_file("/proc/pressure/cpu"),
      disk_file("/proc/diskstats"), loadavg_file("/proc/loadavg"), pid_max_file("/proc/sys/kernel/pid_max");
  int n = MEAS_CPU_COUNT();
  std::vector<int64_t> busy(n), irq(n), iowait(n), steal(n), qtime(n), disp(n), cores(n);
  // The CPU times of this process's own reading of the host's figures (a
  // collector reads them for its CPU just before), when it is under one
  // clock tick old: a reading of /proc/stat now would differ from it by at
  // most the tick that may have come meanwhile. Else /proc/stat itself.
  static const int64_t tick_us = 1000000 / std::max<long>(sysconf(_SC_CLK_TCK), 1);
  PI_CPU_TICKS recent[16];
  const bool have_recent = PI_RECENT_CPU_TICKS(tick_us, recent);
  if (have_recent) {
    for (int k = 0; k < n && k < 16; ++k) {
      busy[k] = static_cast<int64_t>(recent[k].busy);
      irq[k] = static_cast<int64_t>(recent[k].irq);
      iowait[k] = static_cast<int64_t>(recent[k].iowait);
      steal[k] = static_cast<int64_t>(recent[k].steal);
      cores[k] = recent[k].cores;
    }
  } else if (!stat_file.read()) {
    return false;
  }
  for (const char* line = have_recent ? "" : stat_file.text.c_str(); *line != '\0';) {
    const char* nl = std::strchr(line, '\n');
    if (line[0] == 'c' && line[1] == 'p' && line[2] == 'u' && std::isdigit(static_cast<unsigned char>(line[3]))) {
      const char* p = line + 3;
      int core = static_cast<int>(next_number(p));
      int k = core % 16;
      if (k < n) {
        int64_t v[10] = {};
        for (int64_t& x : v) x = next_number(p);
        // user nice system idle iowait irq softirq steal guest guest_nice
        busy[k] += v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
        ++cores[k];
        irq[k] += v[5] + v[6];
        iowait[k] += v[4];
        steal[k] += v[7];
      }
    }
    if (nl == nullptr) break;
    line = nl + 1;
  }
  bool have_sched = false;
  if (sched_file.read()) {
    for (const char* line = sched_file.text.c_str(); *line != '\0';) {
      const char* nl = std::strchr(line, '\n');
      if (std::strncmp(line, "cpu", 3) == 0 && std::isdigit(static_cast<unsigned char>(line[3]))) {
        const char* p = line + 3;
        int k = static_cast<int>(next_number(p)) % 16;
        int64_t v[9] = {};
        for (int64_t& x : v) x = next_number(p);
        if (k < n) {
          qtime[k] += v[7] / 1000;
          disp[k] += v[8];
          have_sched = true;
        }
      }
      if (nl == nullptr) break;
      line = nl + 1;
    }
  }
  std::string line;
  // System-wide figures, given on CPU 0 (read only when CPU 0 is asked for).
  bool want0 = only_cpu < 0 || only_cpu == 0;
  int64_t psi_some = -1;
  if (want0 && psi_file.read()) {
    const std::string& psi = psi_file.text;
    size_t at = psi.find("some");
    size_t tot = at == std::string::npos ? at : psi.find("total=", at);
    if (tot != std::string::npos) psi_some = std::atoll(psi.c_str() + tot + 6);
  }
  int64_t disk_ios = 0;
  if (want0 && disk_file.read()) {
    std::istringstream ds(disk_file.text);
    while (std::getline(ds, line)) {
      std::istringstream ls(line);
      int64_t major = 0, minor = 0, reads = 0, x = 0, writes = 0;
      std::string dev;
      ls >> major >> minor >> dev >> reads >> x >> x >> x >> writes;
      if (!whole_disk(dev)) continue;
      disk_ios += reads + writes;
    }
  }
  // The process identifiers still free: pid_max less the host's tasks (the
  // fourth field of loadavg, "running/total"), shared among the CPUs.
  // pid_max is the host's setting, changed by hand if ever: read again
  // after a minute.
  static std::mutex pid_max_mutex;
  static int64_t pid_max = -1, pid_max_read_us = INT64_MIN;
  int64_t max_pids = -1;
  {
    std::lock_guard<std::mutex> guard(pid_max_mutex);
    const int64_t now = PLAT_REAL_MONO_US();
    if (pid_max < 0 || pid_max_read_us == INT64_MIN || now < pid_max_read_us || now - pid_max_read_us >= 60000000) {
      pid_max = pid_max_file.read() ? std::atoll(pid_max_file.text.c_str()) : -1;
      pid_max_read_us = now;
    }
    max_pids = pid_max;
  }
  // The host's tasks of the same reading of the host's figures as the CPU
  // times, when there is one; else loadavg itself.
  int64_t free_pids = -1;
  int64_t tasks = -1;
  if (max_pids >= 0 && have_recent && PI_RECENT_HOST_TASKS(tick_us, &tasks)) {
    free_pids = std::max<int64_t>(0, max_pids - tasks);
  } else if (max_pids >= 0 && loadavg_file.read()) {
    const char* slash = std::strchr(loadavg_file.text.c_str(), '/');
    if (slash != nullptr) free_pids = std::max<int64_t>(0, max_pids - std::atoll(slash + 1));
  }
  // A logical CPU's times are those of one of its cores on average (cores
  // k, k+16, ...), so its busy share stays a share of the CPU.
  for (int k = 0; k < n; ++k) {
    int64_t per = std::max<int64_t>(cores[k], 1);
    busy[k] /= per;
    irq[k] /= per;
    iowait[k] /= per;
    steal[k] /= per;
  }
  for (int k = 0; k < n; ++k) {
    if (only_cpu >= 0 && k != only_cpu) continue;
    std::vector<uint8_t> rec(l->length, 0);
    uint8_t* r = rec.data();
    put(r, l, "CPU", k);
    if (k == 0) {
      if (psi_some >= 0) put(r, l, "QUEUE_TIME2", psi_some);
      put(r, l, "DISK_IOS", disk_ios);
    }
    if (free_pids >= 0) put(r, l, "FREE_CIDS", free_pids / n + (k == 0 ? free_pids % n : 0));
    put(r, l, "BUSY_TIME", ticks_to_us(busy[k]));
    put(r, l, "INTERRUPT_TIME", ticks_to_us(irq[k]));
    put(r, l, "IDLE_ADJUST", ticks_to_us(iowait[k]));
    put(r, l, "PCT_TIME", ticks_to_us(steal[k]));
    if (have_sched) {
      put(r, l, "QUEUE_TIME", qtime[k]);
      put(r, l, "DISPATCHES", disp[k]);
    }
    out.push_back(std::move(rec));
  }
  return true;
}

// The words of /proc/<pid>/stat after the command (t[0] is field 3); false
// when the process has gone.
bool stat_fields(int pid, std::vector<std::string>& t) {
  t.clear();
  std::string st = slurp("/proc/" + std::to_string(pid) + "/stat");
  auto rp = st.rfind(')');
  if (rp == std::string::npos || rp + 2 > st.size()) return false;
  std::istringstream ts(st.substr(rp + 2));
  std::string w;
  while (ts >> w) t.push_back(w);
  return t.size() >= 40;
}

int64_t stat_field(const std::vector<std::string>& t, int n) { return std::atoll(t[static_cast<size_t>(n - 3)].c_str()); }

// The CPU and PIN of a pid from a reading of its stat now (opened and closed
// here: nothing of another process is kept open for it). False when it has gone.
bool identity_now(int pid, int16_t& cpu, int32_t& pin) {
  std::vector<std::string> t;
  if (!stat_fields(pid, t)) return false;
  cpu = PI_CPU_OF_CORE(pid, static_cast<int32_t>(stat_field(t, 39)));
  pin = PI_PIN_OF(pid, static_cast<uint64_t>(stat_field(t, 22)), cpu);
  return true;
}

// The pids a reading looks at: the processes of the scope's PINs, else every
// process of the host.
std::vector<int> pids_to_read(const MEAS_SCOPE* scope) {
  std::vector<int> pids;
  if (scope != nullptr && !scope->pins.empty()) {
    for (int32_t pin : scope->pins) {
      int32_t pid = PI_PID_OF_PIN(pin);
      if (pid > 0) pids.push_back(pid);
    }
    return pids;
  }
  DIR* d = opendir("/proc");
  if (d == nullptr) return pids;
  while (dirent* e = readdir(d))
    if (std::isdigit(static_cast<unsigned char>(e->d_name[0]))) pids.push_back(std::atoi(e->d_name));
  closedir(d);
  return pids;
}

bool scoped(const MEAS_SCOPE* scope) { return scope != nullptr && !scope->pins.empty(); }

// The node's registration of the processes read: looked up one by one for
// a scoped reading, else listed once.
struct REGISTERED {
  explicit REGISTERED(const MEAS_SCOPE* scope, bool few = false) : one_by_one(few || scoped(scope)) {
    if (!one_by_one) all = registered_by_pid();
  }
  const PLAT_PROC_REC* of(int pid) {
    if (!one_by_one) {
      auto it = all.find(pid);
      return it != all.end() ? &it->second : nullptr;
    }
    auto it = all.find(pid);
    if (it == all.end()) {
      PLAT_PROC_REC r;
      bool found = PLAT_PROC_FIND_PID(pid, &r);
      it = all.emplace(pid, r).first;
      if (!found) it->second.pid = -1;
    }
    return it->second.pid == pid ? &it->second : nullptr;
  }
  bool one_by_one;
  std::map<int32_t, PLAT_PROC_REC> all;
};

bool process_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out, int16_t only_cpu,
                     const MEAS_SCOPE* scope) {
  static const int64_t page = sysconf(_SC_PAGESIZE);
  REGISTERED regs(scope);
  uint8_t node_text[8];
  std::memset(node_text, ' ', sizeof node_text);
  const std::string& nn = NODE_CURRENT().node_name;
  std::memcpy(node_text, nn.data(), std::min<size_t>(8, nn.size()));
  std::map<int32_t, std::pair<int16_t, int32_t>> ancestors;
  std::vector<std::string> t;
  for (int pid : pids_to_read(scope)) {
    std::string base = "/proc/" + std::to_string(pid);
    if (!stat_fields(pid, t)) continue;
    auto fld = [&](int n1) { return stat_field(t, n1); };
    // The identity from this reading: the CPU of the core it ran on, the PIN.
    int16_t cpu = PI_CPU_OF_CORE(pid, static_cast<int32_t>(fld(39)));
    if (only_cpu >= 0 && cpu != only_cpu) continue;
    std::vector<uint8_t> rec(l->length, 0);
    uint8_t* r = rec.data();
    blank_texts(r, l);
    put(r, l, "CPU", cpu);
    put(r, l, "PIN", PI_PIN_OF(pid, static_cast<uint64_t>(fld(22)), cpu));
    put(r, l, "OSS_PID", pid);
    put(r, l, "CPU_BUSY_TIME", ticks_to_us(fld(14) + fld(15)));
    put(r, l, "NATIVE_BUSY_TIME", ticks_to_us(fld(14) + fld(15)));
    put(r, l, "PAGE_FAULTS", fld(10) + fld(12));
    put(r, l, "MEMQ_TIME", ticks_to_us(fld(42)));
    // The node's one priority mapping, from the nice value and scheduling
    // policy.
    put(r, l, "INITIAL_PRIORITY",
        PI_PRIORITY_OF(static_cast<int>(fld(19)), static_cast<uint32_t>(fld(41)), static_cast<uint32_t>(fld(40))));
    put(r, l, "NATIVE_FLAG", -1);
    put(r, l, "PAGE_SIZE", page);
    const PLAT_PROC_REC* reg = regs.of(pid);
    put_identity_names(r, l, "PROCESS_NAME", "PROGRAM_FILE", reg, exe_of(base));
    std::string status = slurp(base + "/status");
    int uid = real_uid_of(status);
    if (uid >= 0) {
      uint16_t id = AUTH_USER_ID_OF_UID(static_cast<uid_t>(uid));
      put(r, l, "GROUP_ID", id >> 8);
      put(r, l, "USER_ID", id & 0xFF);
    }
    uint8_t ht[24];
    if (internal_of(hometerm_name_of(reg, fld(7)), ht)) {
      put_bytes(r, l, "HOMETERM", ht, 24);
      put_bytes(r, l, "HOMETERM_NODE", node_text, 8);
    }
    int ppid = static_cast<int>(fld(4));
    // Parents are few: each is read once per reading.
    auto anc = ppid > 0 ? ancestors.find(ppid) : ancestors.end();
    if (ppid > 0 && anc == ancestors.end()) {
      std::pair<int16_t, int32_t> id{int16_t{-1}, -1};
      if (!identity_now(ppid, id.first, id.second)) id = {int16_t{-1}, -1};
      anc = ancestors.emplace(ppid, id).first;
    }
    put(r, l, "ANCESTOR_CPU", ppid > 0 ? anc->second.first : -1);
    put(r, l, "ANCESTOR_PIN", ppid > 0 ? anc->second.second : -1);
    std::istringstream ss(slurp(base + "/schedstat"));
    int64_t run = 0, wait = 0, slices = 0;
    if (ss >> run >> wait >> slices) {
      put(r, l, "READY_TIME", wait / 1000);
      put(r, l, "DISPATCHES", slices);
    } else {
      std::istringstream sts(status);
      std::string line;
      int64_t cs = 0;
      while (std::getline(sts, line))
        if (line.find("ctxt_switches:") != std::string::npos) cs += std::atoll(line.c_str() + line.find(':') + 1);
      put(r, l, "DISPATCHES", cs);
    }
    std::istringstream sm(slurp(base + "/statm"));
    int64_t size = 0, resident = 0;
    if (sm >> size >> resident) put(r, l, "CURRENT_PAGES", resident);
    out.push_back(std::move(rec));
  }
  return true;
}

bool disk_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out) {
  std::ifstream in("/proc/diskstats");
  if (!in) return false;
  std::string mounts = slurp("/proc/mounts");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int64_t major = 0, minor = 0;
    std::string name;
    int64_t v[11] = {};
    ls >> major >> minor >> name;
    for (int64_t& x : v) ls >> x;
    // Whole devices only, without loop and RAM disks.
    if (access(("/sys/block/" + name).c_str(), F_OK) != 0) continue;
    if (name.compare(0, 4, "loop") == 0 || name.compare(0, 3, "ram") == 0) continue;
    std::vector<uint8_t> rec(l->length, 0);
    uint8_t* r = rec.data();
    blank_texts(r, l);
    std::string vol = "$";
    for (char c : name)
      if (std::isalnum(static_cast<unsigned char>(c))) vol += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    put_text(r, l, "VOLUME", vol.substr(0, 8));
    put(r, l, "LDEV", minor);
    put(r, l, "CONTROLLER", major);
    put(r, l, "DEVICE_TYPE", 3);
    std::string rot = slurp("/sys/block/" + name + "/queue/rotational");
    put(r, l, "DEVICE_SUBTYPE", rot.empty() || rot[0] == '1' ? 0 : 1);
    // reads rmerged sectors_read ms_read writes wmerged sectors_written ms_write inflight io_ticks weighted
    put(r, l, "REQUESTS", v[0] + v[4]);
    put(r, l, "PHYS_READS", v[0]);
    put(r, l, "PHYS_WRITES", v[4]);
    put(r, l, "BYTES_READ", v[2] * 512);
    put(r, l, "BYTES_WRITTEN", v[6] * 512);
    put(r, l, "READ_BUSY", v[3] * 1000);
    put(r, l, "WRITE_BUSY", v[7] * 1000);
    put(r, l, "READQ_BUSY", v[3] * 1000);
    put(r, l, "READQ_TIME", v[3] * 1000);
    put(r, l, "WRITEQ_BUSY", v[7] * 1000);
    put(r, l, "WRITEQ_TIME", v[7] * 1000);
    put(r, l, "DISK_BUSY", v[9] * 1000);
    put(r, l, "REQUEST_QTIME", v[10] * 1000);
    // The highest number of requests in flight seen at the samples so far.
    static std::map<std::string, int64_t> highest;
    int64_t& hi = highest[name];
    hi = std::max(hi, v[8]);
    put(r, l, "REQUEST_QMAX", hi);
    put(r, l, "CAPACITY", std::atoll(slurp("/sys/block/" + name + "/size").c_str()) * 512);
    std::string model = slurp("/sys/block/" + name + "/device/model");
    while (!model.empty() && std::isspace(static_cast<unsigned char>(model.back()))) model.pop_back();
    put_text(r, l, "LOGICAL_CONFIG", model);
    std::istringstream ms(mounts);
    std::string mline;
    while (std::getline(ms, mline)) {
      std::istringstream mls(mline);
      std::string dev, dir;
      mls >> dev >> dir;
      if (dev.compare(0, 5 + name.size(), "/dev/" + name) != 0) continue;
      struct statvfs sv {};
      if (statvfs(dir.c_str(), &sv) != 0) continue;
      put(r, l, "SPACE_288", static_cast<int64_t>(sv.f_blocks) * sv.f_frsize);
      put(r, l, "FREE_BYTES", static_cast<int64_t>(sv.f_bavail) * sv.f_frsize);
      put(r, l, "SPACE_304", static_cast<int64_t>(sv.f_files));
      put(r, l, "FREE_ENTRIES", static_cast<int64_t>(sv.f_favail));
      break;
    }
    out.push_back(std::move(rec));
  }
  return true;
}

// Sockets of the host by inode: family, local address and port, open type.
struct SOCKET_INFO {
  int16_t family = 0, port = 0, open_type = 8;
  std::string address;
};

void read_inet(const char* path, int16_t family, int16_t open_type, std::map<uint64_t, SOCKET_INFO>& out) {
  std::istringstream in(slurp(path));
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string sl, local, remote, st, q, tr, rt, uid, to;
    uint64_t inode = 0;
    if (!(ls >> sl >> local >> remote >> st >> q >> tr >> rt >> uid >> to >> inode)) continue;
    size_t colon = local.find(':');
    if (colon == std::string::npos) continue;
    SOCKET_INFO s;
    s.family = family;
    s.open_type = open_type;
    s.port = static_cast<int16_t>(std::strtol(local.c_str() + colon + 1, nullptr, 16));
    std::string hex = local.substr(0, colon);
    if (family == 2 && hex.size() == 8) {
      // The kernel writes the address as a host-order word.
      uint32_t a = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
      s.address = std::to_string(a & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) + "." +
                  std::to_string((a >> 16) & 0xFF) + "." + std::to_string(a >> 24);
    } else {
      s.address = hex.substr(0, 16);
    }
    out[inode] = s;
  }
}

std::map<uint64_t, SOCKET_INFO> host_sockets() {
  std::map<uint64_t, SOCKET_INFO> m;
  read_inet("/proc/net/tcp", 2, 1057, m);
  read_inet("/proc/net/tcp6", 10, 1057, m);
  read_inet("/proc/net/udp", 2, 1058, m);
  read_inet("/proc/net/udp6", 10, 1058, m);
  std::istringstream in(slurp("/proc/net/unix"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string num, refs, proto, flags, type, st;
    uint64_t inode = 0;
    if (!(ls >> num >> refs >> proto >> flags >> type >> st >> inode)) continue;
    SOCKET_INFO s;
    s.family = 1;
    s.open_type = type == "0002" ? 1042 : 1041;  // datagram, else stream (and sequenced packets)
    m[inode] = s;
  }
  return m;
}

std::atomic<int64_t> g_opens_read{0};

// The descriptors of the host that hold the node files of 24-byte internal
// names open, by pid, from one reading of the host's descriptors (which
// looks at each descriptor's link and stats only those that name a file):
// what a read of those files' opens by any process need look at in full.
std::map<int, std::vector<std::string>> descriptors_of_files(const std::vector<std::string>& internal_names) {
  std::map<int, std::vector<std::string>> out;
  std::shared_ptr<const FS_HOST_READING> reading;
  for (const std::string& internal : internal_names) {
    char name[64];
    int16_t n = 0;
    std::string path;
    struct stat want {};
    if (OLDFILENAME_TO_FILENAME_(reinterpret_cast<const uint8_t*>(internal.data()), name, 47, &n) != 0 ||
        PLAT_NAME_TO_PATH(std::string(name, static_cast<size_t>(n)), path) != 0 || stat(path.c_str(), &want) != 0)
      continue;  // no such file: no opens
    if (reading == nullptr) reading = FS_HOST_READING_IN_USE();
    if (reading == nullptr) reading = FS_HOST_READ();
    auto it = reading->files.find({static_cast<uint64_t>(want.st_dev), static_cast<uint64_t>(want.st_ino)});
    if (it == reading->files.end()) continue;
    for (const auto& [pid, fd] : it->second) {
      std::vector<std::string>& fds = out[pid];
      const std::string number = std::to_string(fd);
      if (std::find(fds.begin(), fds.end(), number) == fds.end()) fds.push_back(number);
    }
  }
  return out;
}

// The open files of the host's processes, or of the scope's processes only
// (and its one file), or the opens of the one file the scope names. The
// sockets of the host are read at the first socket.
bool file_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out, const MEAS_SCOPE* scope) {
  const bool one = scoped(scope);
  if (!one && access("/proc", R_OK) != 0) return false;
  const bool by_file = !one && scope != nullptr && !scope->file_names.empty();
  std::map<int, std::vector<std::string>> file_fds;
  std::vector<int> pids;
  if (by_file) {
    file_fds = descriptors_of_files(scope->file_names);
    for (const auto& [pid, fds] : file_fds) pids.push_back(pid);
  } else {
    pids = pids_to_read(scope);
  }
  REGISTERED regs(scope, by_file);
  std::map<uint64_t, SOCKET_INFO> sockets;
  bool have_sockets = false;
  const std::string& nn = NODE_CURRENT().node_name;
  const int16_t only_file = scope != nullptr ? scope->file_number : int16_t{-1};
  std::vector<std::string> fd_names;
  for (int pid : pids) {
    std::string base = "/proc/" + std::to_string(pid);
    int16_t opener_cpu = 0;
    int32_t opener_pin = 0;
    if (!identity_now(pid, opener_cpu, opener_pin)) continue;  // gone
    if (one && std::find(scope->pins.begin(), scope->pins.end(), opener_pin) == scope->pins.end()) continue;
    fd_names.clear();
    if (by_file) {
      fd_names = file_fds[pid];
    } else if (only_file >= 0) {
      fd_names.push_back(std::to_string(only_file));
    } else {
      DIR* fds = opendir((base + "/fd").c_str());
      if (fds == nullptr) continue;  // another user's process
      while (dirent* fe = readdir(fds))
        if (std::isdigit(static_cast<unsigned char>(fe->d_name[0]))) fd_names.emplace_back(fe->d_name);
      closedir(fds);
    }
    const PLAT_PROC_REC* reg = regs.of(pid);
    std::string exe;
    bool have_exe = false;
    for (const std::string& fd_name : fd_names) {
      int fd = std::atoi(fd_name.c_str());
      if (fd > 32767) continue;
      std::string fdpath = base + "/fd/" + fd_name;
      char target[4096];
      ssize_t tn = readlink(fdpath.c_str(), target, sizeof target - 1);
      if (tn <= 0) continue;
      if (!have_exe) exe = exe_of(base), have_exe = true;
      std::string link(target, static_cast<size_t>(tn));
      struct stat st {};
      bool have_stat = stat(fdpath.c_str(), &st) == 0;
      std::string info = slurp(base + "/fdinfo/" + fd_name);
      int64_t pos = 0;
      long flags = 0;
      size_t at = info.find("pos:");
      if (at != std::string::npos) pos = std::atoll(info.c_str() + at + 4);
      at = info.find("flags:");
      if (at != std::string::npos) flags = std::strtol(info.c_str() + at + 6, nullptr, 8);

      ++g_opens_read;
      std::vector<uint8_t> rec(l->length, 0);
      uint8_t* r = rec.data();
      blank_texts(r, l);
      put(r, l, "OPENER_CPU", opener_cpu);
      put(r, l, "OPENER_PIN", opener_pin);
      put(r, l, "OSS_PID", pid);
      put(r, l, "FILE_NUMBER", fd);
      put_identity_names(r, l, "OPENER_NAME", "OPENER_PROGRAM", reg, exe);
      int16_t device = 0, file_type = 0, open_type = 8;
      std::string node_file;
      if (have_stat && S_ISREG(st.st_mode)) {
        device = 3;
        node_file = node_file_of_path(link);
        if (!node_file.empty()) {
          file_type = KS_IS_KEYSEQ_FILE(link) ? 3 : 0;
          open_type = file_type;
        } else {
          open_type = 513;  // a file outside the node's volumes
        }
        // The position moved: what was read, or written on a write-only open.
        put(r, l, (flags & O_ACCMODE) == O_WRONLY ? "BYTES_WRITTEN" : "BYTES_READ", pos);
      } else if (have_stat && S_ISCHR(st.st_mode) && (link.compare(0, 9, "/dev/pts/") == 0 || link.compare(0, 8, "/dev/tty") == 0)) {
        device = 6;
      } else if (have_stat && S_ISFIFO(st.st_mode)) {
        open_type = link.compare(0, 5, "pipe:") == 0 ? 258 : 257;
      } else if (link.compare(0, 8, "socket:[") == 0) {
        uint64_t inode = std::strtoull(link.c_str() + 8, nullptr, 10);
        if (!have_sockets) sockets = host_sockets(), have_sockets = true;
        auto sk = sockets.find(inode);
        if (sk != sockets.end()) {
          open_type = sk->second.open_type;
          if (sk->second.family != 1) {
            device = 48;
            put(r, l, "TCP_FAMILY", sk->second.family);
            put(r, l, "TCP_PORT", static_cast<uint16_t>(sk->second.port));
            put_text(r, l, "TCP_ADDRESS", sk->second.address);
          }
        }
      }
      uint8_t in[24];
      if (internal_of(node_file, in)) {
        put_bytes(r, l, "FILE_NAME", in, 24);
        put_text(r, l, "FILE_NODE", nn);
      }
      put(r, l, "FILE_TYPE", file_type);
      put(r, l, "DEVICE_TYPE", device);
      put(r, l, "OPEN_TYPE", open_type);
      out.push_back(std::move(rec));
    }
  }
  return true;
}

// Code-range samples of the named processes. Linux samples a process at
// each clock tick and counts the tick as user or system time: the samples
// of its user-code range are its user ticks, those of its system range its
// system ticks, out of every tick of the host (the window's total). Each
// record keeps the CPU the process was named in, so that one process is one
// series wherever it runs.
bool processh_records(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out, const MEAS_SCOPE* scope) {
  if (scope == nullptr) return true;
  static const int64_t tck = std::max<long>(1, sysconf(_SC_CLK_TCK));
  timespec boot{};
  clock_gettime(CLOCK_BOOTTIME, &boot);
  const int64_t host_ticks = boot.tv_sec * tck + boot.tv_nsec / (1000000000 / tck);
  REGISTERED regs(scope);
  std::vector<std::string> t;
  for (const MEAS_SCOPE::CODE_RANGES& want : scope->code_ranges) {
    if (MEAS_SIM_NAMES_PROCESS(l, want.cpu, want.pin)) continue;
    int32_t pid = PI_PID_OF_PIN(want.pin);
    if (pid <= 0 || !stat_fields(pid, t)) continue;
    const int16_t cpu = PI_CPU_OF_CORE(pid, static_cast<int32_t>(stat_field(t, 39)));
    if (PI_PIN_OF(pid, static_cast<uint64_t>(stat_field(t, 22)), cpu) != want.pin) continue;
    const PLAT_PROC_REC* reg = regs.of(pid);
    const std::string exe = exe_of("/proc/" + std::to_string(pid));
    const std::string program = program_name_of(reg, exe);
    std::string procedure = program.empty() ? std::string() : program.substr(program.rfind('.') + 1);
    if (procedure.empty()) {
      procedure = exe.substr(exe.rfind('/') + 1);
      for (char& c : procedure) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    auto record = [&](int32_t word, const std::string& name, bool user, int64_t ticks) {
      std::vector<uint8_t> rec(l->length, 0);
      uint8_t* r = rec.data();
      blank_texts(r, l);
      put(r, l, "CPU", want.cpu >= 0 ? want.cpu : cpu);
      put(r, l, "PIN", want.pin);
      if (reg != nullptr && !reg->name.empty()) put_text(r, l, "PROCESS_NAME", reg->name);
      uint8_t in[24];
      if (user && internal_of(program, in)) put_bytes(r, l, "CODE_FILE", in, 24);
      put(r, l, "WINDOW_SAMPLES", host_ticks);
      put(r, l, "CODE_RANGE", static_cast<int16_t>(word));
      put_text(r, l, "PROCEDURE_NAME", name);
      put(r, l, "SAMPLES", ticks);
      out.push_back(std::move(rec));
    };
    if (want.user_word >= 0) record(want.user_word, procedure, true, stat_field(t, 14));
    if (want.system_word >= 0) record(want.system_word, "LINUX-KERNEL", false, stat_field(t, 15));
  }
  return true;
}

}  // namespace

int64_t MEAS_REAL_OPENS_READ() { return g_opens_read.load(); }

int MEAS_CPU_COUNT() { return std::max<int>(1, PI_CPU_COUNT()); }

bool MEAS_REAL_ENTITIES(const MEAS_LAYOUT* l, std::vector<std::vector<uint8_t>>& out, int16_t only_cpu,
                        const MEAS_SCOPE* scope) {
  switch (l->entity_type) {
    case 1: return cpu_records(l, out, only_cpu);
    case 2: return process_records(l, out, only_cpu, scope);
    case 3: return processh_records(l, out, scope);
    case 5: return file_records(l, out, scope);
    case 6: case 20: return MEAS_REAL_DISK_FILES(l, out);
    case 7: return disk_records(l, out);
    default: return false;
  }
}
