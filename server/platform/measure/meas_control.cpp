// Measure's control files: one a measurement, under the node's measure lock,
// and whether the measurement they hold still lives.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_parts.h"
#include "platform/node/node.h"
#include "platform/proc/node_looks.h"

namespace meas_parts {

namespace {

std::string control_path(int id) { return measure_dir() + "/m" + std::to_string(id); }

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

// Bumped by each change this process makes to a control file: a reader's
// kept control (live_for_read) is not used across one.
std::atomic<uint64_t> control_changes{0};

}  // namespace

std::string measure_dir() { return NODE_CURRENT().root + "/measure"; }

bool alive(int pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

namespace {

// The text of a control file as last read, and the file it was read from.
// A control file is made whole beside its place and linked or renamed
// there, or removed (a hand may write one over in place). While its path
// names the same file (device, inode, size, change and modification times),
// the text is as read, and a look at the path (one stat) stands for the
// opening and reading. A file changed within 50 ms of its reading is not
// kept: the file's times are coarse, and a change in the same tick (written
// over, or a new file whose inode is that of an earlier one) could show the
// same times; any change made later shows in them.
struct KEPT_CONTROL {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{}, ctime{};
  std::string text;
};

bool same_file(const KEPT_CONTROL& k, const struct stat& st) {
  return k.dev == st.st_dev && k.ino == st.st_ino && k.size == st.st_size && k.mtime.tv_sec == st.st_mtim.tv_sec &&
         k.mtime.tv_nsec == st.st_mtim.tv_nsec && k.ctime.tv_sec == st.st_ctim.tv_sec &&
         k.ctime.tv_nsec == st.st_ctim.tv_nsec;
}

// The control file's text now into buf (at most max - 1 bytes and a
// terminating 0); its length, or -1 when there is none.
ssize_t control_text(const std::string& path, char* buf, size_t max) {
  static std::mutex mutex;
  static std::vector<KEPT_CONTROL> kept;
  struct stat st {};
  {
    std::lock_guard<std::mutex> guard(mutex);
    for (const KEPT_CONTROL& k : kept)
      if (k.path == path) {
        if (stat(path.c_str(), &st) != 0) return -1;
        if (same_file(k, st) && k.text.size() < max) {
          std::memcpy(buf, k.text.data(), k.text.size());
          buf[k.text.size()] = '\0';
          return static_cast<ssize_t>(k.text.size());
        }
        break;
      }
  }
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool have_stat = fstat(fd, &st) == 0;
  ssize_t n;
  do {
    n = read(fd, buf, max - 1);
  } while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return -1;
  buf[n] = '\0';
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t age_ns = (int64_t{now.tv_sec} - st.st_ctim.tv_sec) * 1000000000 + (now.tv_nsec - st.st_ctim.tv_nsec);
  std::lock_guard<std::mutex> guard(mutex);
  std::erase_if(kept, [&](const KEPT_CONTROL& k) { return k.path == path; });
  if (have_stat && S_ISREG(st.st_mode) && st.st_size == n && age_ns >= 50000000) {
    if (kept.size() >= 2 * MEAS_MAX_MEASUREMENTS) kept.erase(kept.begin());
    kept.push_back(KEPT_CONTROL{path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim,
                                std::string(buf, static_cast<size_t>(n))});
  }
  return n;
}

}  // namespace

namespace {

// A control file's text (0-terminated) into c.
void parse_control(char* buf, CONTROL& c) {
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
}

// read_control, the file's text also into *text when asked.
bool read_control_text(int id, CONTROL& c, std::string* text) {
  // One read of the whole file: it is read at every Measure call (a look at
  // its path while it is the file read last).
  char buf[4096];
  const ssize_t n = control_text(control_path(id), buf, sizeof buf);
  if (n <= 0) return false;
  if (text != nullptr) text->assign(buf, static_cast<size_t>(n));
  parse_control(buf, c);
  return !c.path.empty();
}

// A change of a control file is announced to the node's collectors that
// share their looks (platform/proc/node_looks.h) before and after it.
using CONTROL_CHANGE = PI_NODE_LOOKS_CHANGING;

}  // namespace

bool read_control(int id, CONTROL& c) { return read_control_text(id, c, nullptr); }

struct MEASURE_LOCK::STATE {
  std::recursive_mutex mutex;
  int depth = 0;
  int fd = -1;
};

MEASURE_LOCK::STATE& MEASURE_LOCK::state() {
  static STATE* s = new STATE;  // lives until the process ends (the exit handler uses it)
  return *s;
}

MEASURE_LOCK::MEASURE_LOCK() {
  state().mutex.lock();
  if (state().depth++ == 0) {
    state().fd = open((measure_dir() + "/lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (state().fd >= 0)
      while (flock(state().fd, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
}

MEASURE_LOCK::~MEASURE_LOCK() {
  if (--state().depth == 0 && state().fd >= 0) {
    close(state().fd);
    state().fd = -1;
  }
  state().mutex.unlock();
}

// Makes the control file of a free number: false when the number is taken.
bool create_control(int id, const CONTROL& c) {
  MEASURE_LOCK lock;
  CONTROL_CHANGE change;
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
  CONTROL_CHANGE change;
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
  CONTROL_CHANGE change;
  control_changes.fetch_add(1, std::memory_order_relaxed);
  CONTROL cur;
  if (read_control(id, cur) && cur.serial == serial) unlink(control_path(id).c_str());
}

// True while the number's control file holds the measurement of serial.
bool control_still(int id, const std::string& serial, CONTROL* now) {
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
namespace {
bool control_live_text(int id, CONTROL& c, std::string* text) {
  if (!read_control_text(id, c, text)) return false;
  bool live = c.state == "running" && c.sampler > 0 ? alive(c.sampler) : alive(c.owner);
  if (!live) remove_control(id, c.serial);
  return live;
}
}  // namespace

bool control_live(int id, CONTROL& c) { return control_live_text(id, c, nullptr); }

// A thread's hold of its reads (MEAS_READS_HOLD): the live controls read in
// it, and the rate file looked at in it.
struct READS_HOLD {
  struct HELD {
    std::string root;
    int id = 0;
    uint64_t changes = 0;
    CONTROL c;
  };
  int depth = 0;
  std::vector<HELD> controls;
  std::string rates;  // the rate file looked at in the hold ("" none)
};
thread_local READS_HOLD reads_hold;

bool rates_seen_in_hold(const std::string& path) {
  READS_HOLD& h = reads_hold;
  if (h.depth == 0) return false;
  if (h.rates == path) return true;
  h.rates = path;
  return false;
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
namespace {
// The reads' control of id, kept in this thread's hold of its reads.
void hold_control(int id, const std::string& root, uint64_t changes, const CONTROL& c) {
  READS_HOLD& h = reads_hold;
  if (h.depth == 0) return;
  std::erase_if(h.controls, [&](const READS_HOLD::HELD& held) { return held.id == id && held.root == root; });
  h.controls.push_back(READS_HOLD::HELD{root, id, changes, c});
}

// live_for_read; with text, the control file is read now and its text
// given there.
bool live_for_read_text(int id, CONTROL& c, std::string* text) {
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
  READS_HOLD& h = reads_hold;
  if (h.depth > 0 && text == nullptr)
    for (const READS_HOLD::HELD& held : h.controls)
      if (held.id == id && held.changes == changes && held.root == root) {
        c = held.c;
        return true;
      }
  {
    std::lock_guard<std::mutex> guard(mutex);
    if (text == nullptr && kept.id == id && kept.changes == changes && now >= kept.at &&
        now - kept.at < kControlReadUs && kept.root == root) {
      c = kept.c;
      return true;
    }
  }
  if (!control_live_text(id, c, text)) return false;
  hold_control(id, root, changes, c);
  std::lock_guard<std::mutex> guard(mutex);
  kept = KEPT{root, id, now, changes, c};
  return true;
}
}  // namespace

bool live_for_read(int id, CONTROL& c) { return live_for_read_text(id, c, nullptr); }

void looks_make_control(int id, MEAS_LOOKS& looks) {
  looks.measurement_id = static_cast<int16_t>(id);
  looks.live = 0;
  looks.text_len = 0;
  CONTROL c;
  std::string text;
  if (id < 1 || id > MEAS_MAX_MEASUREMENTS || !live_for_read_text(id, c, &text) || text.size() >= sizeof looks.text)
    return;
  looks.live = 1;
  looks.text_len = static_cast<int32_t>(text.size());
  std::memcpy(looks.text, text.data(), text.size());
  looks.text[text.size()] = '\0';
}

void looks_seed_control(const MEAS_LOOKS& looks) {
  if (looks.live != 1 || reads_hold.depth == 0 || looks.text_len <= 0 ||
      static_cast<size_t>(looks.text_len) >= sizeof looks.text)
    return;
  char buf[sizeof looks.text];
  std::memcpy(buf, looks.text, static_cast<size_t>(looks.text_len));
  buf[looks.text_len] = '\0';
  CONTROL c;
  parse_control(buf, c);
  if (c.path.empty()) return;
  hold_control(looks.measurement_id, NODE_CURRENT().root, control_changes.load(std::memory_order_relaxed), c);
}

void rates_seen_mark(const std::string& path) {
  if (reads_hold.depth > 0) reads_hold.rates = path;
}

bool path_in_use(const std::string& path) {
  for (int id = 1; id <= MEAS_MAX_MEASUREMENTS; ++id) {
    CONTROL c;
    if (control_live(id, c) && c.path == path) return true;
  }
  return false;
}

}  // namespace meas_parts

void MEAS_READS_HOLD(bool hold) {
  meas_parts::READS_HOLD& h = meas_parts::reads_hold;
  if (hold) {
    ++h.depth;
  } else if (h.depth > 0 && --h.depth == 0) {
    h.controls.clear();
    h.rates.clear();
  }
}
