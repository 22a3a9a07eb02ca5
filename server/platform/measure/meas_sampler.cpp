// Measure's sampler: the data file's blocks, the records of a sample, the
// sampler process that writes a measurement's samples to its data file, and
// the samplers this process started and reaps.
#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_parts.h"
#include "platform/node/node.h"
#include "platform/time/time.h"

namespace meas_parts {

// ---- data file blocks: u32 length (header included), u16 kind, payload
void put_block(std::string& out, uint16_t kind, const std::string& payload) {
  uint8_t h[6];
  be_put_u32(h, 0, static_cast<uint32_t>(payload.size() + 6));
  be_put_u16(h, 4, kind);
  out.append(reinterpret_cast<char*>(h), 6);
  out += payload;
}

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
      if (q + 4 <= plen && s.recs.size() == n) {
        const uint32_t shared = be_get_u32(p, q);
        q += 4;
        s.same_open.assign(s.recs.size(), -1);
        for (uint32_t i = 0; i < shared && q + 8 <= plen; ++i, q += 8) {
          uint32_t rec = be_get_u32(p, q), first = be_get_u32(p, q + 4);
          if (rec < n && first < rec) s.same_open[rec] = static_cast<int32_t>(first);
        }
      }
      d.samples.push_back(std::move(s));
    }
    pos += len;
  }
  return true;
}

namespace {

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

}  // namespace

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

namespace {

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
  std::string shared;
  uint32_t shared_count = 0;
  for (const MEAS_LAYOUT* l : layouts_of(specs)) {
    std::vector<std::vector<uint8_t>> recs;
    MEAS_SCOPE scope = MEAS_WANTED_SCOPE(specs, l);
    MEAS_COLLECT(l, t, start_node, recs, -1, &scope);
    std::vector<std::vector<uint8_t>> chosen;
    for (auto& r : recs)
      if (MEAS_SELECTED(specs, l, r.data())) chosen.push_back(std::move(r));
    if (l->entity_type == 5 && MEAS_LAYOUT_REAL(l)) {
      std::vector<int32_t> same_as;
      MEAS_REAL_SHARED_OPENS(l, chosen, same_as);
      for (size_t i = 0; i < same_as.size(); ++i) {
        if (same_as[i] < 0) continue;
        char e[8];
        be_put_u32(e, 0, static_cast<uint32_t>(all.size() + i));
        be_put_u32(e, 4, static_cast<uint32_t>(all.size() + static_cast<size_t>(same_as[i])));
        shared.append(e, 8);
        ++shared_count;
      }
    }
    for (auto& r : chosen) all.push_back(std::move(r));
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
  // After the records: the open records that share an open file, when any
  // do (a reader that knows nothing of them stops at the records).
  if (shared_count > 0) {
    char n[4];
    be_put_u32(n, 0, shared_count);
    p.append(n, 4);
    p += shared;
  }
  std::string out;
  put_block(out, BLOCK_SAMPLE, p);
  return out;
}

}  // namespace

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

namespace {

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

}  // namespace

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
  // Each block is written under the data file's lock, while the control
  // still holds the measurement: a stopper that found this sampler slow may
  // write the last samples itself (stop_sampler_late), and then this one
  // writes nothing more.
  off_t written = lseek(fd, 0, SEEK_END);
  auto taken_over = [&] {
    return !control_still(id, c.serial) && lseek(fd, 0, SEEK_END) != written;
  };
  auto write_block = [&](int64_t node_us, int16_t reason) {
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    const bool ended = taken_over();
    if (!ended) {
      write_all(fd, sample_block(specs, node_us, start, reason));
      written = lseek(fd, 0, SEEK_END);
    }
    flock(fd, LOCK_UN);
    return !ended;
  };
  auto leave = [&] {
    close(fd);
    FS_OPENS_UNREGISTER(entry);
    _exit(0);
  };
  write_block(start, 0);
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
        if (!write_block(stop, 2)) leave();
        break;
      }
      if (!write_block(next, 1)) leave();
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

// A stop of a measurement whose sampler is slow to write its last samples
// (a host too busy to run it, or a stopped sampler): the stopper writes
// them, the window samples still due before the stop and the stop sample,
// as the sampler would have, ends the measurement and ends the sampler,
// which its owner reaps. Under the data file's lock, so never in the middle
// of one of the sampler's blocks. True when the measurement has ended (here,
// or by its sampler meanwhile); false when the sampler is writing a block
// now or has not written its start sample yet.
bool stop_sampler_late(int id, const CONTROL& stopped) {
  if (stopped.sampler <= 0 || stopped.stop == 0) return false;
  int fd = open(stopped.path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return false;
  bool ended = false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    CONTROL now_c;
    DATA d;
    if (!control_still(id, stopped.serial, &now_c)) {
      ended = true;
    } else if (now_c.sampler == stopped.sampler && now_c.stop != 0 && read_data(now_c.path, d) &&
               !d.samples.empty()) {
      kill(now_c.sampler, SIGKILL);
      std::vector<MEAS_SPEC> specs;
      MEAS_PARSE_CONFIG(reinterpret_cast<const uint8_t*>(d.config.data()), static_cast<int32_t>(d.config.size()),
                        specs);
      if (d.samples.back().reason != 2) {
        std::string blocks;
        if (now_c.window > 0) {
          const int64_t last = d.samples.back().node_us;
          int64_t k = std::max<int64_t>(1, (last - now_c.start) / now_c.window + 1);
          for (int64_t next = now_c.start + k * now_c.window; next < now_c.stop; next += now_c.window)
            blocks += sample_block(specs, next, now_c.start, 1);
        }
        blocks += sample_block(specs, now_c.stop, now_c.start, 2);
        write_all(fd, blocks);
      }
      remove_control(id, now_c.serial);
      ended = true;
    }
    flock(fd, LOCK_UN);
  }
  close(fd);
  return ended;
}

// ---- the samplers this process started
//
// Each sampler is reaped by a thread of its owner that waits for it. When the
// owner ends normally its running measurements are stopped and their
// samplers waited for, so none is left without a parent.
namespace {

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

}  // namespace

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

// Whether a real layout's counters are the host's, counted over real time:
// the disk files and opens of the host have none (their counters are the
// rate file's, over the node's clock like every simulated figure).
bool counts_real_time(const MEAS_LAYOUT* l) {
  return MEAS_LAYOUT_REAL(l) && l->entity_type != 6 && l->entity_type != 20;
}

}  // namespace meas_parts

using meas_parts::counts_real_time;
using meas_parts::set_head;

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
    // A line with a file-name pattern gives its figures to the host's
    // records of the node's files it matches (disk files, disk opens and
    // the opens of node files), so the files that exist and are open count.
    const bool disk_files = l->entity_type == 6 || l->entity_type == 20;
    if (disk_files) {
      for (size_t i = first; i < out.size(); ++i) MEAS_SIM_FILL_BY_NAME(l, since_start, out[i].data());
      MEAS_SIM_ENTITIES(l, since_start, out);
    } else {
      for (size_t i = first; i < out.size(); ++i)
        if (!MEAS_SIM_FILL(l, since_start, out[i].data(), false, named_only) && named_only)
          MEAS_SIM_FILL_BY_NAME(l, since_start, out[i].data());
    }
    // Code-range samples of a process the rate file names come from there
    // (the host's records leave such a process out).
    if (l->entity_type == 3) MEAS_SIM_ENTITIES(l, since_start, out);
  } else {
    MEAS_SIM_ENTITIES(l, since_start, out, only_cpu);
  }
  for (size_t i = first; i < out.size(); ++i) set_head(l, out[i].data(), start_node_us, t.node_us);
}
