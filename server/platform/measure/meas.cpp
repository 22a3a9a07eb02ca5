// Measure procedures, the data files and the sampler.
#include "platform/measure/meas.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <sstream>
#include <thread>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/measure/meas_internal.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/time/time.h"

namespace {

constexpr int64_t JULIAN_1970 = 210866760000000000LL;
constexpr uint16_t BLOCK_CONFIG = 1;
constexpr uint16_t BLOCK_SAMPLE = 2;
constexpr int64_t MIN_WINDOW_US = 1000000;
constexpr int64_t MAX_WINDOW_US = 31LL * 86400 * 1000000;

// ---- control files: <node>/measure/m<id>, "key value" lines
//
// A number is reused as soon as its control file goes, possibly by another
// process at once. So a control file is made whole (written aside and linked
// into place), and it is changed or removed only under the node's measure
// lock and only while it still holds the same measurement (its serial).
struct CONTROL {
  std::string serial;     // this measurement's own, unique on the node
  std::string path;       // data file path
  std::string name;       // data file name, external form
  std::string state;      // configured | running
  int64_t start = 0;      // node GMT us
  int64_t start_real = 0;
  int64_t stop = 0;       // 0: none
  int64_t window = 0;
  int owner = 0;
  int sampler = 0;
};

std::string measure_dir() { return NODE_CURRENT().root + "/measure"; }
std::string control_path(int id) { return measure_dir() + "/m" + std::to_string(id); }

bool alive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

bool read_control(int id, CONTROL& c) {
  // One read of the whole file: it is read at every Measure call.
  int fd = open(control_path(id).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  for (char* line = buf; line != nullptr && *line != '\0';) {
    char* nl = std::strchr(line, '\n');
    if (nl != nullptr) *nl = '\0';
    char* sp = std::strchr(line, ' ');
    if (sp != nullptr) {
      *sp = '\0';
      std::string_view k(line);
      const char* v = sp + 1;
      if (k == "serial") c.serial = v;
      else if (k == "path") c.path = v;
      else if (k == "name") c.name = v;
      else if (k == "state") c.state = v;
      else if (k == "start") c.start = std::atoll(v);
      else if (k == "start-real") c.start_real = std::atoll(v);
      else if (k == "stop") c.stop = std::atoll(v);
      else if (k == "window") c.window = std::atoll(v);
      else if (k == "owner") c.owner = std::atoi(v);
      else if (k == "sampler") c.sampler = std::atoi(v);
    }
    line = nl != nullptr ? nl + 1 : nullptr;
  }
  return !c.path.empty();
}

// The control file's text, written beside it; "" when it cannot be written.
std::string write_aside(int id, const CONTROL& c) {
  std::string tmp = control_path(id) + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << "serial " << c.serial << "\npath " << c.path << "\nname " << c.name << "\nstate " << c.state
        << "\nstart " << c.start << "\nstart-real " << c.start_real << "\nstop " << c.stop << "\nwindow "
        << c.window << "\nowner " << c.owner << "\nsampler " << c.sampler << "\n";
    if (!out.flush()) {
      unlink(tmp.c_str());
      return "";
    }
  }
  chmod(tmp.c_str(), 0600);
  return tmp;
}

// The node's measure lock (an flock on <node>/measure/lock), held by this
// process while any of its threads holds a guard; guards nest.
class MEASURE_LOCK {
 public:
  MEASURE_LOCK() {
    state().mutex.lock();
    if (state().depth++ == 0) {
      state().fd = open((measure_dir() + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
      if (state().fd >= 0)
        while (flock(state().fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
  }
  ~MEASURE_LOCK() {
    if (--state().depth == 0 && state().fd >= 0) {
      close(state().fd);
      state().fd = -1;
    }
    state().mutex.unlock();
  }
  MEASURE_LOCK(const MEASURE_LOCK&) = delete;
  MEASURE_LOCK& operator=(const MEASURE_LOCK&) = delete;

 private:
  struct STATE {
    std::recursive_mutex mutex;
    int depth = 0;
    int fd = -1;
  };
  static STATE& state() {
    static STATE* s = new STATE;  // lives until the process ends (the exit handler uses it)
    return *s;
  }
};

// Bumped by each change this process makes to a control file: a reader's
// kept control (live_for_read) is not used across one.
std::atomic<uint64_t> control_changes{0};

// Makes the control file of a free number: false when the number is taken.
bool create_control(int id, const CONTROL& c) {
  MEASURE_LOCK lock;
  control_changes.fetch_add(1, std::memory_order_relaxed);
  std::string tmp = write_aside(id, c);
  if (tmp.empty()) return false;
  bool made = link(tmp.c_str(), control_path(id).c_str()) == 0;
  unlink(tmp.c_str());
  return made;
}

// Replaces the control file while it still holds the measurement of serial.
bool replace_control(int id, const std::string& serial, CONTROL c) {
  MEASURE_LOCK lock;
  control_changes.fetch_add(1, std::memory_order_relaxed);
  CONTROL cur;
  if (!read_control(id, cur) || cur.serial != serial) return false;
  c.serial = serial;
  std::string tmp = write_aside(id, c);
  return !tmp.empty() && std::rename(tmp.c_str(), control_path(id).c_str()) == 0;
}

// Removes the control file while it still holds the measurement of serial.
void remove_control(int id, const std::string& serial) {
  MEASURE_LOCK lock;
  control_changes.fetch_add(1, std::memory_order_relaxed);
  CONTROL cur;
  if (read_control(id, cur) && cur.serial == serial) unlink(control_path(id).c_str());
}

// True while the number's control file holds the measurement of serial.
bool control_still(int id, const std::string& serial, CONTROL* now = nullptr) {
  CONTROL cur;
  if (!read_control(id, cur) || cur.serial != serial) return false;
  if (now != nullptr) *now = cur;
  return true;
}

std::string new_serial() {
  static uint64_t count = 0;
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return std::to_string(getpid()) + "." + std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec) + "." +
         std::to_string(++count);
}

// A measurement whose processes are gone is forgotten. A running one lives
// with its sampler; until the starting process has written the sampler's
// pid (it is 0 from the start request until the sampler has taken its
// first sample) it lives with its owner.
bool control_live(int id, CONTROL& c) {
  if (!read_control(id, c)) return false;
  bool live = c.state == "running" && c.sampler > 0 ? alive(c.sampler) : alive(c.owner);
  if (!live) remove_control(id, c.serial);
  return live;
}

// control_live for a read of the measurement's figures. A collector reads
// several entities of one measurement in a row (a CPU's figures, its OSS and
// TMF figures, its OSS name server), each a read of the control file and a
// look at the sampler: a live control this process read under
// kControlReadUs ago serves the next reads, unless this process changed a
// control file since. (A stop made meanwhile by another process is seen by
// the next read after that; the figures read in between are as they were
// when it was read.)
constexpr int64_t kControlReadUs = 2000;
bool live_for_read(int id, CONTROL& c) {
  struct KEPT {
    std::string root;
    int id = 0;
    int64_t at = 0;
    uint64_t changes = 0;
    CONTROL c;
  };
  static std::mutex mutex;
  static KEPT kept;
  const std::string& root = NODE_CURRENT().root;
  const int64_t now = PLAT_REAL_MONO_US();
  const uint64_t changes = control_changes.load(std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (kept.id == id && kept.changes == changes && now >= kept.at && now - kept.at < kControlReadUs &&
        kept.root == root) {
      c = kept.c;
      return true;
    }
  }
  if (!control_live(id, c)) return false;
  std::lock_guard<std::mutex> guard(mutex);
  kept = KEPT{root, id, now, changes, c};
  return true;
}

// ---- data file blocks: u32 length (header included), u16 kind, payload
void put_block(std::string& out, uint16_t kind, const std::string& payload) {
  uint8_t h[6];
  be_put_u32(h, 0, static_cast<uint32_t>(payload.size() + 6));
  be_put_u16(h, 4, kind);
  out.append(reinterpret_cast<char*>(h), 6);
  out += payload;
}

struct SAMPLE {
  int64_t node_us = 0;
  int64_t real_us = 0;
  int16_t reason = 0;  // 0 start, 1 window boundary, 2 stop
  std::vector<std::vector<uint8_t>> recs;
};

struct DATA {
  std::string config;
  std::vector<SAMPLE> samples;
};

bool read_data(const std::string& path, DATA& d) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string b = ss.str();
  size_t pos = 0;
  while (pos + 6 <= b.size()) {
    uint32_t len = be_get_u32(b.data(), pos);
    uint16_t kind = be_get_u16(b.data(), pos + 4);
    if (len < 6 || pos + len > b.size()) break;  // a block being written
    const char* p = b.data() + pos + 6;
    size_t plen = len - 6;
    if (kind == BLOCK_CONFIG) {
      d.config.assign(p, plen);
    } else if (kind == BLOCK_SAMPLE && plen >= 22) {
      SAMPLE s;
      s.node_us = be_get_i64(p, 0);
      s.real_us = be_get_i64(p, 8);
      s.reason = be_get_i16(p, 16);
      uint32_t n = be_get_u32(p, 18);
      size_t q = 22;
      for (uint32_t i = 0; i < n && q + 2 <= plen; ++i) {
        uint16_t rl = be_get_u16(p, q);
        if (q + 2 + rl > plen) break;
        s.recs.emplace_back(p + q + 2, p + q + 2 + rl);
        q += 2 + rl;
      }
      d.samples.push_back(std::move(s));
    }
    pos += len;
  }
  return true;
}

// The configuration block alone (the data file's first block): what a read
// of the active figures needs, without the samples.
bool read_config(const std::string& path, std::string& config) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint8_t h[6];
  bool ok = pread(fd, h, 6, 0) == 6 && be_get_u16(h, 4) == BLOCK_CONFIG && be_get_u32(h, 0) >= 6;
  if (ok) {
    config.assign(be_get_u32(h, 0) - 6, '\0');
    ok = pread(fd, config.data(), config.size(), 6) == static_cast<ssize_t>(config.size());
  }
  close(fd);
  return ok;
}

// The parsed configuration of a running measurement, kept by the process
// that reads it: it cannot change while the measurement runs (the same id,
// data file, start and sampler).
const std::vector<MEAS_SPEC>& running_specs(int id, const CONTROL& c) {
  struct KEPT {
    std::string path;
    int64_t start = 0;
    int sampler = 0;
    std::vector<MEAS_SPEC> specs;
  };
  static std::map<int, KEPT> kept;
  KEPT& k = kept[id];
  if (k.path != c.path || k.start != c.start || k.sampler != c.sampler || k.specs.empty()) {
    k.path = c.path;
    k.start = c.start;
    k.sampler = c.sampler;
    k.specs.clear();
    std::string config;
    if (read_config(c.path, config))
      MEAS_PARSE_CONFIG(reinterpret_cast<const uint8_t*>(config.data()), static_cast<int32_t>(config.size()), k.specs);
  }
  return k.specs;
}

void set_head(const MEAS_LAYOUT* l, uint8_t* r, int64_t start_node, int64_t to_node) {
  be_put_i16(r, 0, l->table_index);
  be_put_i64(r, 2, start_node + JULIAN_1970);
  be_put_i64(r, 10, to_node + JULIAN_1970);
  be_put_i64(r, 18, 0);
  be_put_i64(r, 26, start_node + JULIAN_1970);
  be_put_u16(r, 34, static_cast<uint16_t>('N' << 8));
  be_put_i64(r, 36, start_node + JULIAN_1970);
}

std::vector<const MEAS_LAYOUT*> layouts_of(const std::vector<MEAS_SPEC>& specs) {
  std::vector<const MEAS_LAYOUT*> out;
  for (const MEAS_SPEC& s : specs) {
    if (s.exclude) continue;
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF_INDEX(s.table_index);
    if (l != nullptr && std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
  }
  return out;
}

std::string sample_block(const std::vector<MEAS_SPEC>& specs, int64_t node_us, int64_t start_node, int16_t reason) {
  MEAS_SAMPLE_TIME t{node_us, PLAT_REAL_US()};
  std::vector<std::vector<uint8_t>> all;
  for (const MEAS_LAYOUT* l : layouts_of(specs)) {
    std::vector<std::vector<uint8_t>> recs;
    MEAS_SCOPE scope = MEAS_WANTED_SCOPE(specs, l);
    MEAS_COLLECT(l, t, start_node, recs, -1, &scope);
    for (auto& r : recs)
      if (MEAS_SELECTED(specs, l, r.data())) all.push_back(std::move(r));
  }
  std::string p(22, '\0');
  be_put_i64(p.data(), 0, t.node_us);
  be_put_i64(p.data(), 8, t.real_us);
  be_put_i16(p.data(), 16, reason);
  be_put_u32(p.data(), 18, static_cast<uint32_t>(all.size()));
  for (auto& r : all) {
    char h[2];
    be_put_u16(h, 0, static_cast<uint16_t>(r.size()));
    p.append(h, 2);
    p.append(reinterpret_cast<const char*>(r.data()), r.size());
  }
  std::string out;
  put_block(out, BLOCK_SAMPLE, p);
  return out;
}

bool write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

void sleep_node_until(int64_t node_target, int64_t max_real_us) {
  int64_t now = PLAT_NOW_US();
  if (now >= node_target) return;
  double scale = PLAT_CLOCK_SCALE();
  int64_t real = static_cast<int64_t>(std::ceil(static_cast<double>(node_target - now) / scale));
  real = std::clamp<int64_t>(real, 1, max_real_us);
  std::this_thread::sleep_for(std::chrono::microseconds(real));
}

// What wakes a sampler that waits for its stop: a change of a control file
// of the node's measurements (a stop is written by replacing the file, an
// end by removing it) and the end of the measurement's owner. Without them
// (no inotify or pidfd here) it looks four times a second.
struct STOP_WATCH {
  int changes = -1;
  int owner = -1;
  STOP_WATCH(int32_t owner_pid) {
    changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (changes >= 0 && inotify_add_watch(changes, measure_dir().c_str(), IN_MOVED_TO | IN_DELETE) < 0) {
      close(changes);
      changes = -1;
    }
    owner = owner_pid > 0 ? static_cast<int>(syscall(SYS_pidfd_open, owner_pid, 0)) : -1;
  }
  ~STOP_WATCH() {
    if (changes >= 0) close(changes);
    if (owner >= 0) close(owner);
  }
  // Until node_target, a change or the owner's end.
  void wait(int64_t node_target) {
    if (changes < 0 || owner < 0) {
      sleep_node_until(node_target, 250000);
      return;
    }
    int64_t now = PLAT_NOW_US();
    if (now >= node_target) return;
    double scale = PLAT_CLOCK_SCALE();
    double real_ms = std::ceil(static_cast<double>(node_target - now) / scale / 1000.0);
    // At most a second, for a node clock set meanwhile. A measurement with
    // no stop time has nothing the node clock can bring due: it sleeps until
    // a control file changes (a stop is written so) or its owner ends, and
    // looks again at least once a minute.
    const double most_ms = node_target == INT64_MAX ? 60000.0 : 1000.0;
    int timeout = static_cast<int>(std::clamp(real_ms, 1.0, most_ms));
    pollfd fds[2] = {{changes, POLLIN, 0}, {owner, POLLIN, 0}};
    if (poll(fds, 2, timeout) > 0 && (fds[0].revents & POLLIN)) {
      char buf[4096];
      while (read(changes, buf, sizeof buf) > 0) {
      }
    }
    // The owner's end stays readable: from here on, look four times a second.
    if (fds[1].revents != 0) {
      close(owner);
      owner = -1;
    }
  }
};

// The sampler process: start sample, a sample at each window boundary, the
// stop sample; then the data file is closed and the measurement forgotten.
[[noreturn]] void sampler_main(int id, int pipe_fd) {
  setsid();
  signal(SIGPIPE, SIG_IGN);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != pipe_fd) close(fd);
  CONTROL c;
  if (!read_control(id, c)) _exit(1);
  int fd = open(c.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) _exit(1);
  FS_OPEN_ENTRY entry;
  FS_OPENS_REGISTER(c.path, 2, 0, entry);
  DATA d;
  read_data(c.path, d);
  std::vector<MEAS_SPEC> specs;
  MEAS_PARSE_CONFIG(reinterpret_cast<const uint8_t*>(d.config.data()), static_cast<int32_t>(d.config.size()), specs);
  int32_t pid = getpid();
  (void)!write(pipe_fd, &pid, sizeof pid);
  int64_t start = c.start;
  while (PLAT_NOW_US() < start) {
    sleep_node_until(start, 50000);
    CONTROL now_c;
    if (!control_still(id, c.serial, &now_c) || (now_c.stop != 0 && now_c.stop <= start) || !alive(c.owner)) {
      FS_OPENS_UNREGISTER(entry);
      close(fd);
      remove_control(id, c.serial);
      _exit(0);
    }
  }
  write_all(fd, sample_block(specs, start, start, 0));
  int64_t times[2] = {start, PLAT_REAL_US()};
  (void)!write(pipe_fd, times, sizeof times);
  close(pipe_fd);
  STOP_WATCH watch(c.owner);
  for (int64_t k = 1;; ) {
    CONTROL now_c;
    bool have = control_still(id, c.serial, &now_c);
    int64_t now = PLAT_NOW_US();
    int64_t stop = have ? now_c.stop : now;
    if (!alive(c.owner) && (stop == 0 || stop > now)) stop = now;
    int64_t next = c.window > 0 ? start + k * c.window : INT64_MAX;
    int64_t target = std::min(next, stop != 0 ? stop : INT64_MAX);
    if (now >= target) {
      if (stop != 0 && target == stop && stop <= next) {
        write_all(fd, sample_block(specs, stop, start, 2));
        break;
      }
      write_all(fd, sample_block(specs, next, start, 1));
      ++k;
      continue;
    }
    // A measurement without windows only waits for its stop: it looks for
    // one four times a second (one with windows every 20 ms, for the
    // window's sample on time).
    if (c.window > 0)
      sleep_node_until(target, 20000);
    else
      watch.wait(target);
  }
  fsync(fd);
  close(fd);
  FS_OPENS_UNREGISTER(entry);
  remove_control(id, c.serial);
  _exit(0);
}

// ---- the samplers this process started
//
// Each sampler is reaped by a thread of its owner that waits for it. When the
// owner ends normally its running measurements are stopped and their
// samplers waited for, so none is left without a parent.
struct OWNED {
  int id = 0;
  pid_t pid = 0;
};
struct OWNED_SAMPLERS {
  std::mutex lock;
  pid_t owner = 0;  // the process the list belongs to (not a forked copy)
  std::vector<OWNED> running;
};
OWNED_SAMPLERS& owned() {
  static OWNED_SAMPLERS* o = new OWNED_SAMPLERS;  // lives until the process ends
  return *o;
}

void samplers_at_exit() {
  OWNED_SAMPLERS& o = owned();
  std::vector<OWNED> left;
  {
    std::lock_guard<std::mutex> g(o.lock);
    if (o.owner != getpid()) return;
    left = o.running;
  }
  int64_t now = PLAT_NOW_US();
  for (const OWNED& s : left) {
    CONTROL c;
    if (read_control(s.id, c) && c.sampler == s.pid && (c.stop == 0 || c.stop > now)) {
      c.stop = std::max(now, c.start);
      replace_control(s.id, c.serial, c);
    }
  }
  // Each ends within a sampling; the reaper threads (or this wait) reap it.
  int64_t until = PLAT_REAL_MONO_US() + 5000000;
  for (const OWNED& s : left) {
    while (PLAT_REAL_MONO_US() < until) {
      pid_t r = waitpid(s.pid, nullptr, WNOHANG);
      if (r == s.pid || (r < 0 && errno == ECHILD)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

void sampler_started(int id, pid_t pid) {
  OWNED_SAMPLERS& o = owned();
  {
    std::lock_guard<std::mutex> g(o.lock);
    if (o.owner != getpid()) {
      // First sampler of this process (or of a forked copy of its owner).
      if (o.owner == 0) std::atexit(samplers_at_exit);
      o.owner = getpid();
      o.running.clear();
    }
    o.running.push_back(OWNED{id, pid});
  }
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    OWNED_SAMPLERS& w = owned();
    std::lock_guard<std::mutex> g(w.lock);
    w.running.erase(std::remove_if(w.running.begin(), w.running.end(), [pid](const OWNED& s) { return s.pid == pid; }),
                    w.running.end());
  }).detach();
}

// ---- the process's Measure file numbers
struct MFILE {
  std::string path;
  std::string name;
  FS_OPEN_ENTRY entry;
  int id = 0;
};
std::map<int16_t, MFILE>& mfiles() {
  static std::map<int16_t, MFILE> m;
  return m;
}

bool ctl_ok(const char* ctl) {
  if (ctl == nullptr) return false;
  for (int i = 0; i < MEAS_CTL_AREA_LEN; ++i)
    if (static_cast<uint8_t>(ctl[i]) != 0xFF) return false;
  return true;
}

int64_t lct_to_node(int64_t lct) {
  int16_t err = 0;
  int64_t gmt = CONVERTTIMESTAMP(lct, CT_LCT_TO_GMT, -1, &err);
  return gmt - JULIAN_1970;
}

bool path_in_use(const std::string& path) {
  for (int id = 1; id <= MEAS_MAX_MEASUREMENTS; ++id) {
    CONTROL c;
    if (control_live(id, c) && c.path == path) return true;
  }
  return false;
}

}  // namespace

namespace {

// Whether a real layout's counters are the host's, counted over real time:
// the disk files and opens of the host have none (their counters are the
// rate file's, over the node's clock like every simulated figure).
bool counts_real_time(const MEAS_LAYOUT* l) {
  return MEAS_LAYOUT_REAL(l) && l->entity_type != 6 && l->entity_type != 20;
}

}  // namespace

bool MEAS_LAYOUT_REAL(const MEAS_LAYOUT* l) {
  switch (l->entity_type) {
    case 1: return NODE_BACKEND_REAL("cpu");
    case 2: return NODE_BACKEND_REAL("process");
    case 3: return NODE_BACKEND_REAL("process");
    case 5: return NODE_BACKEND_REAL("file");
    case 6: return NODE_BACKEND_REAL("file");
    case 20: return NODE_BACKEND_REAL("file");
    case 7: return NODE_BACKEND_REAL("disk");
    default: return false;
  }
}

void MEAS_COLLECT(const MEAS_LAYOUT* l, const MEAS_SAMPLE_TIME& t, int64_t start_node_us,
                  std::vector<std::vector<uint8_t>>& out, int16_t only_cpu, const MEAS_SCOPE* scope) {
  size_t first = out.size();
  // Simulated counters count from the measurement's start, so that 4-byte
  // counters do not wrap in any realistic run. On the host's own records,
  // whose interval is the real time between their readings, they count up
  // to the moment of the reading (a busy host samples after the sample's
  // time), so that they divide by the same span.
  bool real = MEAS_LAYOUT_REAL(l) && MEAS_REAL_ENTITIES(l, out, only_cpu, scope);
  int64_t since_start = (real && counts_real_time(l) ? PLAT_REAL_TO_NODE_TIME_US(t.real_us) : t.node_us) - start_node_us;
  if (real) {
    // The host's opens are many and Linux counts nothing per open but the
    // position: an open's simulated counters come only from a line that
    // names it, never one line's figures given to every open of the host.
    const bool named_only = l->entity_type == 5;
    // The host's disk files and opens have no disk-process counters (their
    // rows leave them blank); the files the rate file names are its own
    // entities besides them.
    const bool disk_files = l->entity_type == 6 || l->entity_type == 20;
    if (disk_files) MEAS_SIM_ENTITIES(l, since_start, out);
    else
      for (size_t i = first; i < out.size(); ++i) MEAS_SIM_FILL(l, since_start, out[i].data(), false, named_only);
    // Code-range samples of a process the rate file names come from there
    // (the host's records leave such a process out).
    if (l->entity_type == 3) MEAS_SIM_ENTITIES(l, since_start, out);
  } else {
    MEAS_SIM_ENTITIES(l, since_start, out);
  }
  for (size_t i = first; i < out.size(); ++i) set_head(l, out[i].data(), start_node_us, t.node_us);
}

int16_t MEASOPEN(const char* name, int16_t length, int16_t* meas_filenum, int16_t, int16_t) {
  if (meas_filenum != nullptr) *meas_filenum = -1;
  if (name == nullptr || length <= 0 || meas_filenum == nullptr) return MEAS_E_BADPARAM;
  char full[64];
  int16_t full_len = 0;
  if (FILENAME_RESOLVE_(name, length, full, sizeof full, &full_len) != 0) return MEAS_E_BADPARAM;
  std::string ext(full, full_len);
  std::string path;
  if (PLAT_NAME_TO_PATH(ext, path) != 0) return MEAS_E_BADPARAM;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::filesystem::create_directories(measure_dir(), ec);
  if (path_in_use(path)) return MEAS_E_FILEOPEN;
  // Owner-only: measurement data is nobody else's business.
  int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return MEAS_E_BADPARAM;
  fchmod(fd, 0600);
  close(fd);
  MFILE f;
  f.path = path;
  f.name = ext;
  if (FS_OPENS_REGISTER(path, 0, 0, f.entry) != 0) return MEAS_E_FILEOPEN;
  int16_t n = 1;
  while (mfiles().count(n) != 0) ++n;
  mfiles()[n] = std::move(f);
  *meas_filenum = n;
  return 0;
}

int16_t MEASCLOSE(int16_t meas_filenum) {
  auto it = mfiles().find(meas_filenum);
  if (it == mfiles().end()) return MEAS_E_BADPARAM;
  FS_OPENS_UNREGISTER(it->second.entry);
  mfiles().erase(it);
  return 0;
}

int16_t MEASCONFIGURE(const char* ctl_area, int16_t meas_filenum, int16_t* measurement_id, const char* buffer) {
  if (measurement_id != nullptr) *measurement_id = -1;
  if (!ctl_ok(ctl_area)) return MEAS_E_CTLBLOCK;
  auto it = mfiles().find(meas_filenum);
  if (it == mfiles().end() || measurement_id == nullptr || buffer == nullptr) return MEAS_E_BADPARAM;
  int32_t total = be_get_i16(buffer, 2);
  std::vector<MEAS_SPEC> specs;
  int16_t e = MEAS_PARSE_CONFIG(reinterpret_cast<const uint8_t*>(buffer), std::max<int32_t>(total, 0), specs);
  if (e != 0) return e;
  if (path_in_use(it->second.path)) return MEAS_E_FILEOPEN;
  std::string data;
  put_block(data, BLOCK_CONFIG, std::string(buffer, total));
  int fd = open(it->second.path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0 || !write_all(fd, data)) {
    if (fd >= 0) close(fd);
    return MEAS_E_BADPARAM;
  }
  close(fd);
  CONTROL c;
  c.serial = new_serial();
  c.path = it->second.path;
  c.name = it->second.name;
  c.state = "configured";
  c.owner = getpid();
  // The lowest free number, its control file made whole in one step.
  int id = 0;
  {
    MEASURE_LOCK lock;
    for (int i = 1; i <= MEAS_MAX_MEASUREMENTS && id == 0; ++i) {
      CONTROL old;
      if (!control_live(i, old) && create_control(i, c)) id = i;
    }
  }
  if (id == 0) return MEAS_E_TABLEFULL;
  it->second.id = id;
  *measurement_id = static_cast<int16_t>(id);
  return 0;
}

int16_t MEASCONTROL(const char* ctl_area, int16_t measurement_id, int64_t start_lct, int64_t stop_lct,
                    int64_t window_us) {
  if (!ctl_ok(ctl_area)) return MEAS_E_CTLBLOCK;
  CONTROL c;
  if (measurement_id < 1 || measurement_id > MEAS_MAX_MEASUREMENTS || !control_live(measurement_id, c))
    return MEAS_E_BADID;
  int64_t now = PLAT_NOW_US();
  if (start_lct != -1) {
    if (c.state != "configured") return MEAS_E_BADID;
    if (window_us != 0 && (window_us < MIN_WINDOW_US || window_us > MAX_WINDOW_US)) return MEAS_E_INTERVAL;
    int64_t start = start_lct > 0 ? std::max(now, lct_to_node(start_lct)) : now;
    c.start = start;
    c.window = window_us > 0 ? window_us : 0;
    c.stop = stop_lct > 0 ? std::max(start, lct_to_node(stop_lct)) : 0;
    c.state = "running";
    if (!replace_control(measurement_id, c.serial, c)) return MEAS_E_BADID;
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
      remove_control(measurement_id, c.serial);
      return MEAS_E_STOPPED;
    }
    // The sampler is this process's child, and this process reaps it: an
    // orphan would be left to the host's first process, which may never
    // reap it.
    pid_t child = fork();
    if (child < 0) {
      close(p[0]);
      close(p[1]);
      remove_control(measurement_id, c.serial);
      return MEAS_E_STOPPED;
    }
    if (child == 0) {
      close(p[0]);
      sampler_main(measurement_id, p[1]);
    }
    close(p[1]);
    sampler_started(measurement_id, child);
    int32_t pid = 0;
    if (read(p[0], &pid, sizeof pid) != static_cast<ssize_t>(sizeof pid)) {
      close(p[0]);
      remove_control(measurement_id, c.serial);
      return MEAS_E_STOPPED;
    }
    c.sampler = pid;
    if (start <= now) {
      int64_t times[2] = {0, 0};
      if (read(p[0], times, sizeof times) == static_cast<ssize_t>(sizeof times)) c.start_real = times[1];
    }
    close(p[0]);
    CONTROL cur;
    if (control_still(measurement_id, c.serial, &cur)) {
      cur.sampler = pid;
      cur.start_real = c.start_real;
      replace_control(measurement_id, c.serial, cur);
    }
    return 0;
  }
  if (stop_lct == -1) return MEAS_E_BADPARAM;
  int64_t stop = stop_lct > 0 ? lct_to_node(stop_lct) : now;
  if (c.state != "running") {
    remove_control(measurement_id, c.serial);
    return 0;
  }
  stop = std::max(stop, c.start);
  bool at_once = stop <= now;
  c.stop = stop;
  if (!replace_control(measurement_id, c.serial, c)) return 0;  // it has just ended
  if (!at_once) return 0;
  // Stopped now: return once the sampler has written the stop sample and
  // closed the data file. The number may be another measurement's by then.
  int64_t until = PLAT_REAL_MONO_US() + 10000000;
  while (control_still(measurement_id, c.serial) && PLAT_REAL_MONO_US() < until) {
    if (!alive(c.sampler)) {
      remove_control(measurement_id, c.serial);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return 0;
}

int16_t MEASMONSTATUS(int16_t* count, uint8_t (*names)[24], int16_t max_names) {
  if (count == nullptr) return MEAS_E_BADPARAM;
  *count = 0;
  for (int id = 1; id <= MEAS_MAX_MEASUREMENTS; ++id) {
    CONTROL c;
    bool live = control_live(id, c);
    if (names != nullptr && id <= max_names) {
      std::memset(names[id - 1], ' ', 24);
      if (live) FILENAME_TO_OLDFILENAME_(c.name.c_str(), static_cast<int16_t>(c.name.size()), names[id - 1]);
    }
    if (live) *count = static_cast<int16_t>(id);
  }
  return 0;
}

int16_t MEASREADACTIVE(const char* ctl_area, int16_t measurement_id, const char* descriptor, char* buffer,
                       int32_t buffer_len, int32_t* length_out, int16_t descriptor_len) {
  if (length_out != nullptr) *length_out = 0;
  if (!ctl_ok(ctl_area)) return MEAS_E_CTLBLOCK;
  CONTROL c;
  if (measurement_id < 1 || measurement_id > MEAS_MAX_MEASUREMENTS || !live_for_read(measurement_id, c) ||
      c.state != "running")
    return MEAS_E_BADID;
  if (descriptor == nullptr || buffer == nullptr || length_out == nullptr) return MEAS_E_BADPARAM;
  std::vector<MEAS_SPEC> want;
  int32_t dlen = descriptor_len >= 0 ? descriptor_len : be_get_i16(descriptor, 2);
  if (MEAS_PARSE_SELECTION(reinterpret_cast<const uint8_t*>(descriptor), dlen, want) != 0 || want.empty())
    return MEAS_E_BADFORMAT;
  const std::vector<MEAS_SPEC>& specs = running_specs(measurement_id, c);
  const MEAS_LAYOUT* l = MEAS_LAYOUT_OF_INDEX(want[0].table_index);
  if (l == nullptr) return MEAS_E_BADPARAM;
  MEAS_SAMPLE_TIME t{PLAT_NOW_US(), PLAT_REAL_US()};
  std::vector<std::vector<uint8_t>> recs;
  // Only the described entity's records are built when it names a CPU, or
  // a process and file.
  MEAS_SCOPE scope = MEAS_WANTED_SCOPE(want, l);
  MEAS_COLLECT(l, t, c.start, recs, MEAS_WANTED_CPU(want, l), &scope);
  for (auto& r : recs) {
    if (!MEAS_SELECTED(specs, l, r.data()) || !MEAS_SELECTED(want, l, r.data())) continue;
    if (buffer_len < l->length) return MEAS_E_BADPARAM;
    be_put_i64(r.data(), 18, counts_real_time(l) && c.start_real > 0 ? t.real_us - c.start_real : t.node_us - c.start);
    std::memcpy(buffer, r.data(), l->length);
    *length_out = l->length;
    return 0;
  }
  bool process = l->entity_type == 2 || l->entity_type == 15 || l->entity_type == 3 || l->entity_type == 16;
  return process ? MEAS_E_PROCSTOPPED : MEAS_E_BADPARAM;
}

int16_t MEASREAD_DIFF_(int16_t meas_filenum, const char* filter, int16_t filter_len, char* buffer,
                       int32_t buffer_bytes, int32_t* bytes_read, int64_t* continuation, int64_t window_start_lct,
                       int64_t window_end_lct, int64_t window_us, int16_t all_records, int16_t,
                       const char* interface_block) {
  if (bytes_read != nullptr) *bytes_read = 0;
  auto it = mfiles().find(meas_filenum);
  if (it == mfiles().end() || buffer == nullptr || bytes_read == nullptr || continuation == nullptr ||
      buffer_bytes < 0)
    return MEAS_E_BADPARAM;
  if (interface_block != nullptr) {
    std::string n(interface_block, 32);
    while (!n.empty() && (n.back() == ' ' || n.back() == '\0')) n.pop_back();
    if (n != "REQUESTS" && n != "FILE-BUSY-TIME" && n != "CODE-RANGE-BUSY-SAMPLES") return MEAS_E_IFNAME;
  }
  std::vector<MEAS_SPEC> sel;
  if (filter != nullptr &&
      MEAS_PARSE_SELECTION(reinterpret_cast<const uint8_t*>(filter), filter_len, sel) != 0)
    return MEAS_E_BADFORMAT;
  DATA d;
  if (!read_data(it->second.path, d)) return MEAS_E_BADPARAM;
  const int64_t cont = *continuation;
  *continuation = 0;
  if (d.samples.size() < 2) return 0;
  // The bounding samples: the whole measurement, or the window nearest the
  // times given. A window that has not ended yet has no records.
  size_t a = 0, b = d.samples.size() - 1;
  auto nearest = [&](int64_t t) {
    size_t best = 0;
    for (size_t i = 1; i < d.samples.size(); ++i)
      if (std::llabs(d.samples[i].node_us - t) < std::llabs(d.samples[best].node_us - t)) best = i;
    return best;
  };
  if (window_start_lct != -1) a = nearest(lct_to_node(window_start_lct));
  if (window_end_lct != -1) {
    int64_t we = lct_to_node(window_end_lct);
    b = nearest(we);
    if (d.samples[b].node_us < we - std::max<int64_t>(window_us, 0) / 2 && b == d.samples.size() - 1 &&
        d.samples[b].reason != 2 && d.samples[b].node_us < we)
      return 0;
  } else if (window_start_lct != -1 && window_us > 0) {
    int64_t target = d.samples[a].node_us + window_us;
    b = nearest(target);
    if (d.samples[b].node_us < target - window_us / 2) return 0;
  }
  if (b <= a) return 0;
  const SAMPLE& s0 = d.samples[a];
  const SAMPLE& s1 = d.samples[b];
  std::map<std::string, const std::vector<uint8_t>*> before;
  for (const auto& r : s0.recs) {
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF_INDEX(be_get_i16(r.data(), 0));
    if (l != nullptr) before[std::to_string(l->table_index) + ":" + MEAS_ENTITY_KEY(l, r.data())] = &r;
  }
  std::vector<std::vector<uint8_t>> out;
  for (const auto& r : s1.recs) {
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF_INDEX(be_get_i16(r.data(), 0));
    if (l == nullptr || static_cast<int>(r.size()) < l->length) continue;
    if (!sel.empty() && !MEAS_SELECTED(sel, l, r.data())) continue;
    auto f = before.find(std::to_string(l->table_index) + ":" + MEAS_ENTITY_KEY(l, r.data()));
    const uint8_t* old = f != before.end() ? f->second->data() : nullptr;
    std::vector<uint8_t> diff(r.begin(), r.begin() + l->length);
    bool moved = false;
    for (int i = 0; i < l->field_count; ++i) {
      const MEAS_FIELD& fd = l->fields[i];
      if (fd.kind != 'C') continue;
      uint64_t nv = static_cast<uint64_t>(MEAS_GET(r.data(), fd));
      uint64_t ov = old != nullptr ? static_cast<uint64_t>(MEAS_GET(old, fd)) : 0;
      uint64_t dv = nv - ov;
      MEAS_PUT(diff.data(), fd, static_cast<int64_t>(dv));
      if (MEAS_GET(diff.data(), fd) != 0) moved = true;
    }
    be_put_i64(diff.data(), 2, s0.node_us + JULIAN_1970);
    be_put_i64(diff.data(), 10, s1.node_us + JULIAN_1970);
    be_put_i64(diff.data(), 18, counts_real_time(l) ? s1.real_us - s0.real_us : s1.node_us - s0.node_us);
    if (!moved && all_records == 0) continue;
    out.push_back(std::move(diff));
  }
  int32_t used = 0;
  size_t i = cont > 0 ? static_cast<size_t>(cont) : 0;
  for (; i < out.size(); ++i) {
    if (used + static_cast<int32_t>(out[i].size()) > buffer_bytes) break;
    std::memcpy(buffer + used, out[i].data(), out[i].size());
    used += static_cast<int32_t>(out[i].size());
  }
  if (used == 0 && i < out.size()) return MEAS_E_BADPARAM;  // not even one record fits
  *bytes_read = used;
  *continuation = i < out.size() ? static_cast<int64_t>(i) : 0;
  return 0;
}

int16_t MEASGETVERSION(const char* data_file, int16_t length, char version[2], int16_t lengths[200], int16_t* count) {
  if (data_file == nullptr || version == nullptr || lengths == nullptr || count == nullptr) return MEAS_E_BADPARAM;
  std::string path;
  if (PLAT_NAME_TO_PATH(std::string(data_file, length), path) != 0 || access(path.c_str(), F_OK) != 0)
    return MEAS_E_BADPARAM;
  char letter;
  int number;
  MEAS_VERSION(letter, number);
  version[0] = letter;
  version[1] = static_cast<char>(number);
  std::fill(lengths, lengths + 200, int16_t{0});
  int n = 0, high = 0;
  const MEAS_LAYOUT* all = MEAS_LAYOUTS(&n);
  for (int i = 0; i < n; ++i) {
    if (MEAS_LAYOUT_OF_INDEX(all[i].table_index) != &all[i]) continue;
    lengths[all[i].table_index] = all[i].length;
    high = std::max<int>(high, all[i].table_index);
  }
  *count = static_cast<int16_t>(high + 1);
  return 0;
}

int16_t MEASLISTGNAME(const char* path, int16_t length, char gname[48]) {
  if (path == nullptr || length <= 0 || length > 1024 || gname == nullptr || path[0] != '/') return MEAS_E_BADPARAM;
  uint64_t h = 1469598103934665603ULL;
  for (int i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(path[i])) * 1099511628211ULL;
  char text[49];
  std::snprintf(text, sizeof text, "G%016llX", static_cast<unsigned long long>(h));
  std::memset(gname, ' ', 48);
  std::memcpy(gname, text, std::strlen(text));
  return 0;
}

// ---- user counters: <node>/measure/counters/<name>, an 8-byte big-endian value
namespace {
struct UCOUNTER {
  std::string path;
};
std::vector<UCOUNTER>& ucounters() {
  static std::vector<UCOUNTER> v;
  return v;
}
bool counter_path(const char* name16, std::string& path) {
  if (name16 == nullptr) return false;
  std::string n(name16, 16);
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (n.empty()) return false;
  for (char ch : n)
    if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_' || ch == '^')) return false;
  path = measure_dir() + "/counters/" + n;
  return true;
}
}  // namespace

int16_t MEASCOUNTERBUMPINIT(const char* name16, int16_t* counter_id) {
  std::string path;
  if (counter_id == nullptr || !counter_path(name16, path)) return MEAS_E_BADPARAM;
  std::error_code ec;
  std::filesystem::create_directories(measure_dir() + "/counters", ec);
  for (size_t i = 0; i < ucounters().size(); ++i)
    if (ucounters()[i].path == path) {
      *counter_id = static_cast<int16_t>(i + 1);
      return 0;
    }
  ucounters().push_back({path});
  *counter_id = static_cast<int16_t>(ucounters().size());
  return 0;
}

int16_t MEASCOUNTERBUMP(int16_t counter_id, int32_t amount) {
  if (counter_id < 1 || counter_id > static_cast<int16_t>(ucounters().size())) return MEAS_E_BADID;
  int fd = open(ucounters()[counter_id - 1].path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return MEAS_E_STOPPED;
  flock(fd, LOCK_EX);
  uint8_t b[8] = {};
  int64_t v = pread(fd, b, 8, 0) == 8 ? be_get_i64(b, 0) : 0;
  be_put_i64(b, 0, v + amount);
  bool ok = pwrite(fd, b, 8, 0) == 8;
  close(fd);
  return ok ? 0 : MEAS_E_STOPPED;
}

int64_t MEAS_USER_COUNTER_VALUE(const char* name16) {
  std::string path;
  if (!counter_path(name16, path)) return 0;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  uint8_t b[8] = {};
  int64_t v = pread(fd, b, 8, 0) == 8 ? be_get_i64(b, 0) : 0;
  close(fd);
  return v;
}

bool MEAS_CPU_QUEUE_MEASURED() {
  return !NODE_BACKEND_REAL("cpu") || access("/proc/schedstat", R_OK) == 0;
}

bool MEAS_CPU_QUEUE2_MEASURED(int16_t cpu) {
  return !NODE_BACKEND_REAL("cpu") || (cpu == 0 && access("/proc/pressure/cpu", R_OK) == 0);
}
