// The Measure procedures: a process's Measure files, configuring, starting
// and stopping a measurement, reading its figures (active or from the data
// file), and the user counters. The control files are meas_control.cpp's,
// the sampler and the data file's blocks meas_sampler.cpp's.
#include "platform/measure/meas.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/measure/meas_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/time/time.h"

using namespace meas_parts;

namespace {

constexpr int64_t MIN_WINDOW_US = 1000000;
constexpr int64_t MAX_WINDOW_US = 31LL * 86400 * 1000000;
// How long a stop leaves the stop sample to the sampler.
constexpr int64_t kSamplerStopUs = 200000;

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

// The counters of an open record that come from its open file's position.
bool open_position_field(const MEAS_LAYOUT* l, const MEAS_FIELD& f) {
  return l->entity_type == 5 && (&f == MEAS_FIELD_NAMED(l, "BYTES_READ") || &f == MEAS_FIELD_NAMED(l, "BYTES_WRITTEN"));
}

// A record of the host's own that no disk process counts for (its control
// block -1): it has no counters to show activity by, so it is no idle
// record, and a read of the active records keeps it.
bool without_counters(const MEAS_LAYOUT* l, const uint8_t* r) {
  for (const char* name : {"FCB", "OCB"})
    if (const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name); f != nullptr && MEAS_GET(r, *f) == -1) return true;
  return false;
}

// For each record of a sample, the record that counts the position of its
// open file: of the records of one open file of the host, the first that
// the earlier sample had (old non-null), else the first of them; a record
// of an open file of its own counts its own.
std::vector<size_t> shared_open_counted(const SAMPLE& s, const std::vector<const uint8_t*>& old) {
  std::vector<size_t> counted(s.recs.size());
  for (size_t j = 0; j < counted.size(); ++j) counted[j] = j;
  if (s.same_open.size() != s.recs.size()) return counted;
  std::map<size_t, size_t> by_first;  // first record of an open file -> its counting record
  for (size_t j = 0; j < s.recs.size(); ++j) {
    if (s.same_open[j] < 0) continue;
    size_t first = static_cast<size_t>(s.same_open[j]);
    auto it = by_first.try_emplace(first, first).first;
    if (old[it->second] == nullptr && old[j] != nullptr) it->second = j;
  }
  for (size_t j = 0; j < s.recs.size(); ++j) {
    size_t first = s.same_open[j] >= 0 ? static_cast<size_t>(s.same_open[j]) : j;
    auto it = by_first.find(first);
    if (it != by_first.end()) counted[j] = it->second;
  }
  return counted;
}

int64_t lct_to_node(int64_t lct) {
  int16_t err = 0;
  int64_t gmt = CONVERTTIMESTAMP(lct, CT_LCT_TO_GMT, -1, &err);
  return gmt - JULIAN_1970;
}

}  // namespace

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
  // Stopped now: return once the stop sample is in the data file. The
  // sampler writes it at once on a host that runs it; one that has not
  // after a moment leaves it to this call (a busy host, a stopped sampler),
  // so that the caller, a server with other clients, is not held while the
  // sampler waits for a processor. The number may be another measurement's
  // by then.
  const int64_t called = PLAT_REAL_MONO_US();
  const int64_t until = called + 10000000;
  while (control_still(measurement_id, c.serial) && PLAT_REAL_MONO_US() < until) {
    if (!alive(c.sampler)) {
      remove_control(measurement_id, c.serial);
      break;
    }
    if (PLAT_REAL_MONO_US() - called >= kSamplerStopUs && stop_sampler_late(measurement_id, c)) break;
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
  std::vector<const uint8_t*> olds(s1.recs.size(), nullptr);
  for (size_t j = 0; j < s1.recs.size(); ++j) {
    const std::vector<uint8_t>& r = s1.recs[j];
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF_INDEX(be_get_i16(r.data(), 0));
    if (l == nullptr || static_cast<int>(r.size()) < l->length) continue;
    auto f = before.find(std::to_string(l->table_index) + ":" + MEAS_ENTITY_KEY(l, r.data()));
    if (f != before.end()) olds[j] = f->second->data();
  }
  const std::vector<size_t> counted = shared_open_counted(s1, olds);
  std::vector<std::vector<uint8_t>> out;
  for (size_t j = 0; j < s1.recs.size(); ++j) {
    const std::vector<uint8_t>& r = s1.recs[j];
    const MEAS_LAYOUT* l = MEAS_LAYOUT_OF_INDEX(be_get_i16(r.data(), 0));
    if (l == nullptr || static_cast<int>(r.size()) < l->length) continue;
    if (!sel.empty() && !MEAS_SELECTED(sel, l, r.data())) continue;
    const uint8_t* old = olds[j];
    // An open new in the window on an open file another of its opens counts
    // (a descriptor a fork inherited): the file's one position is not
    // counted again.
    const bool position_counted = old == nullptr && counted[j] != j;
    std::vector<uint8_t> diff(r.begin(), r.begin() + l->length);
    bool moved = false;
    for (int i = 0; i < l->field_count; ++i) {
      const MEAS_FIELD& fd = l->fields[i];
      if (fd.kind != 'C') continue;
      uint64_t nv = static_cast<uint64_t>(MEAS_GET(r.data(), fd));
      uint64_t ov = old != nullptr ? static_cast<uint64_t>(MEAS_GET(old, fd)) : 0;
      if (position_counted && open_position_field(l, fd)) ov = nv;
      uint64_t dv = nv - ov;
      MEAS_PUT(diff.data(), fd, static_cast<int64_t>(dv));
      if (MEAS_GET(diff.data(), fd) != 0) moved = true;
    }
    be_put_i64(diff.data(), 2, s0.node_us + JULIAN_1970);
    be_put_i64(diff.data(), 10, s1.node_us + JULIAN_1970);
    be_put_i64(diff.data(), 18, counts_real_time(l) ? s1.real_us - s0.real_us : s1.node_us - s0.node_us);
    if (!moved && all_records == 0 && !without_counters(l, r.data())) continue;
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

namespace {
// Whether the host has a file of its kernel's figures: which the kernel
// gives is settled when it starts, so the answer is asked again only after a
// minute (a history sample asks at every interval of every CPU).
bool host_has_file(const char* path, std::atomic<int64_t>& asked_us, std::atomic<bool>& has) {
  const int64_t now = PLAT_REAL_MONO_US();
  const int64_t at = asked_us.load(std::memory_order_acquire);
  if (at != 0 && now >= at && now - at < 60000000) return has.load(std::memory_order_relaxed);
  has.store(access(path, R_OK) == 0, std::memory_order_relaxed);
  asked_us.store(now == 0 ? 1 : now, std::memory_order_release);
  return has.load(std::memory_order_relaxed);
}
}  // namespace

bool MEAS_CPU_QUEUE_MEASURED() {
  static std::atomic<int64_t> asked_us{0};
  static std::atomic<bool> has{false};
  return !NODE_BACKEND_REAL("cpu") || host_has_file("/proc/schedstat", asked_us, has);
}

bool MEAS_CPU_QUEUE2_MEASURED(int16_t cpu) {
  static std::atomic<int64_t> asked_us{0};
  static std::atomic<bool> has{false};
  return !NODE_BACKEND_REAL("cpu") || (cpu == 0 && host_has_file("/proc/pressure/cpu", asked_us, has));
}
