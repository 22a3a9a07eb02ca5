// The simulated backend: counters driven by the rate file <node>/measure/rates.
//
// One entity a line: the layout key (CPU, PROCESS, SQLPROC, PROCESSH, FILE,
// DISK_OPEN, DISK, TMF, SQLSTMT, DISK_FILE, OSSCPU, OSSNS), then FIELD=value
// words. FIELD is a field name of the layout (layouts/*.md): identity fields
// take an integer, text fields a text (24-byte name fields an external file
// name), counters a rate per second, gauges a value; rate=N and gauge=N give
// every other counter and gauge. A counter's value t us after the
// measurement's start is rate x t / 1,000,000 (so a 4-byte counter does not
// wrap in any realistic run), and its difference over a window of W us is
// rate x W / 1,000,000 exactly when that is whole. '#' starts a comment.
//
// A DISK_FILE, DISK_OPEN or FILE line whose FILE_NAME has a wildcard part
// ("$DATA.HIST.*", "$*.*.*") is no entity of its own: it gives its figures
// to the host's records of the node's files that match it (the files of the
// volumes that processes hold open), each file's counters the line's rates
// scaled by a factor of 50 to 150 % fixed by the file's name (and opener),
// so that files differ, and a control block number fixed the same way.
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/measure/meas_internal.h"
#include "platform/measure/meas_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

namespace {

// A line's value of one field of its layout, resolved when the file is
// read: the collectors fill records from the lines at every read, so a fill
// neither looks a name up nor parses a number.
struct SIM_VALUE {
  bool given = false;
  int64_t number = 0;  // the value as an integer (0 when it is none)
  std::string text;
};

struct SIM_LINE {
  const MEAS_LAYOUT* layout = nullptr;
  std::map<std::string, std::string> values;
  int64_t rate = 0;
  int64_t gauge = 0;
  // A FILE_NAME with a wildcard: its parts, upper case (empty: none).
  std::vector<std::string> pattern;
  // values by the layout's field index.
  std::vector<SIM_VALUE> fields;
};

struct SIM_STATE {
  std::string path;
  int64_t mtime_ns = -1;
  std::vector<SIM_LINE> lines;
};

SIM_STATE& state() {
  static SIM_STATE s;
  return s;
}

const MEAS_LAYOUT* layout_by_key(const std::string& key) {
  int count = 0;
  const MEAS_LAYOUT* all = MEAS_LAYOUTS(&count);
  for (int i = 0; i < count; ++i)
    if (key == all[i].key) return &all[i];
  return nullptr;
}

int64_t to_int(const std::string& v) {
  try {
    return std::stoll(v, nullptr, 0);
  } catch (...) {
    return 0;
  }
}

// The dot-separated parts of an external file name, upper case, without a
// leading node name.
std::vector<std::string> name_parts(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (!name.empty() && name[0] == '\\') {
    const size_t dot = name.find('.');
    name = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  }
  std::vector<std::string> parts;
  std::istringstream in(name);
  for (std::string part; std::getline(in, part, '.');) parts.push_back(part);
  return parts;
}

bool parts_match(const std::vector<std::string>& pattern, const std::vector<std::string>& name) {
  if (pattern.empty() || pattern.size() != name.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i)
    if (fnmatch(pattern[i].c_str(), name[i].c_str(), 0) != 0) return false;
  return true;
}

void load() {
  SIM_STATE& s = state();
  std::string path = NODE_CURRENT().root + "/measure/rates";
  // A run of reads in a hold (a collector's interval) looks at the file once.
  if (meas_parts::rates_seen_in_hold(path) && path == s.path && s.mtime_ns != -1) return;
  struct stat st {};
  int64_t mt = stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec : -2;
  if (path == s.path && mt == s.mtime_ns) return;
  s.path = path;
  s.mtime_ns = mt;
  s.lines.clear();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream ws(line);
    std::string key;
    if (!(ws >> key)) continue;
    SIM_LINE l;
    l.layout = layout_by_key(key);
    if (l.layout == nullptr) continue;
    std::string w;
    while (ws >> w) {
      auto eq = w.find('=');
      if (eq == std::string::npos) continue;
      std::string n = w.substr(0, eq), v = w.substr(eq + 1);
      if (n == "rate") l.rate = to_int(v);
      else if (n == "gauge") l.gauge = to_int(v);
      else l.values[n] = v;
    }
    if (auto it = l.values.find("FILE_NAME"); it != l.values.end() && it->second.find_first_of("*?") != std::string::npos) {
      l.pattern = name_parts(it->second);
      l.values.erase(it);
    }
    s.lines.push_back(std::move(l));
    SIM_LINE& kept = s.lines.back();
    kept.fields.resize(static_cast<size_t>(std::max<int>(kept.layout->field_count, 0)));
    for (int i = 0; i < kept.layout->field_count; ++i) {
      auto it = kept.values.find(kept.layout->fields[i].name);
      if (it == kept.values.end()) continue;
      kept.fields[static_cast<size_t>(i)] = SIM_VALUE{true, to_int(it->second), it->second};
    }
  }
}

void put_text(uint8_t* rec, const MEAS_FIELD& f, const std::string& v) {
  if (f.width == 24) {
    uint8_t old[24];
    std::memset(old, ' ', 24);
    if (FILENAME_TO_OLDFILENAME_(v.c_str(), static_cast<int16_t>(v.size()), old) != 0) {
      std::memset(old, ' ', 24);
      std::memcpy(old, v.data(), std::min<size_t>(v.size(), 24));
    }
    std::memcpy(rec + f.offset, old, 24);
    return;
  }
  std::memset(rec + f.offset, ' ', f.width);
  std::memcpy(rec + f.offset, v.data(), std::min<size_t>(v.size(), f.width));
}

int64_t counter_value(int64_t rate, int64_t node_us) {
  __int128 v = static_cast<__int128>(rate) * node_us / 1000000;
  return static_cast<int64_t>(static_cast<unsigned __int128>(v) & 0xFFFFFFFFFFFFFFFFULL);
}

void fill(const SIM_LINE& sl, int64_t node_us, uint8_t* rec, bool identity, bool all_fields, int64_t percent = 100) {
  const MEAS_LAYOUT* l = sl.layout;
  for (int i = 0; i < l->field_count; ++i) {
    const MEAS_FIELD& f = l->fields[i];
    if (f.kind == 'H' || f.offset == 0) continue;
    if (!all_fields && f.source != 'S') continue;
    const SIM_VALUE& v = sl.fields[static_cast<size_t>(i)];
    switch (f.kind) {
      case 'I':
        if (identity && v.given) MEAS_PUT(rec, f, v.number);
        break;
      case 'T':
        if (identity && v.given) put_text(rec, f, v.text);
        else if (identity) std::memset(rec + f.offset, ' ', f.width);
        break;
      case 'C':
        // A file's share scales the count, not the rate, so that close
        // shares of a small rate still differ.
        MEAS_PUT(rec, f, counter_value((v.given ? v.number : sl.rate) * percent, node_us) / 100);
        break;
      case 'G':
        MEAS_PUT(rec, f, v.given ? v.number : sl.gauge);
        break;
      default:
        break;
    }
  }
}

// True when every identity value the line gives is the record's; with
// named_only the line must also give at least one.
bool line_matches(const SIM_LINE& sl, const uint8_t* rec, bool named_only) {
  const MEAS_LAYOUT* l = sl.layout;
  bool named = false;
  for (int i = 0; i < l->field_count; ++i) {
    const MEAS_FIELD& f = l->fields[i];
    if (f.kind != 'I' || f.offset == 0) continue;
    const SIM_VALUE& v = sl.fields[static_cast<size_t>(i)];
    if (!v.given) continue;
    if (v.number != MEAS_GET(rec, f)) return false;
    named = true;
  }
  return named || !named_only;
}

}  // namespace

void MEAS_SIM_RELOAD() { state().mtime_ns = -1; }

void MEAS_SIM_ENTITIES(const MEAS_LAYOUT* l, int64_t node_us, std::vector<std::vector<uint8_t>>& out,
                       int16_t only_cpu) {
  load();
  // The layout's CPU field, when the reader takes one CPU's record: a line
  // that gives another CPU would make a record it never selects (the
  // node's OSS CPU lines, one a CPU, read by every CPU's collector).
  // The field is the one the reader's selection compares (MEAS_FIELD_NAMED).
  int cpu_field = -1;
  if (const MEAS_FIELD* f = only_cpu >= 0 ? MEAS_FIELD_NAMED(l, "CPU") : nullptr;
      f != nullptr && f->kind == 'I' && f->offset != 0)
    cpu_field = static_cast<int>(f - l->fields);
  for (const SIM_LINE& sl : state().lines) {
    if (sl.layout != l || !sl.pattern.empty()) continue;
    if (cpu_field >= 0) {
      const SIM_VALUE& v = sl.fields[static_cast<size_t>(cpu_field)];
      if (v.given && v.number >= INT16_MIN && v.number <= INT16_MAX && v.number != only_cpu) continue;
    }
    std::vector<uint8_t> rec(l->length, 0);
    fill(sl, node_us, rec.data(), true, true);
    out.push_back(std::move(rec));
  }
}

bool MEAS_SIM_FILL(const MEAS_LAYOUT* l, int64_t node_us, uint8_t* rec, bool all_fields, bool named_only) {
  load();
  for (const SIM_LINE& sl : state().lines) {
    if (sl.layout != l || !sl.pattern.empty() || !line_matches(sl, rec, named_only)) continue;
    fill(sl, node_us, rec, false, all_fields);
    return true;
  }
  return false;
}

bool MEAS_SIM_FILL_BY_NAME(const MEAS_LAYOUT* l, int64_t node_us, uint8_t* rec) {
  load();
  const MEAS_FIELD* name_field = MEAS_FIELD_NAMED(l, "FILE_NAME");
  if (name_field == nullptr || name_field->width != 24) return false;
  bool any = false;
  for (const SIM_LINE& sl : state().lines) any = any || (sl.layout == l && !sl.pattern.empty());
  if (!any) return false;
  char text[64];
  int16_t n = 0;
  if (OLDFILENAME_TO_FILENAME_(rec + name_field->offset, text, 47, &n) != 0 || n <= 0) return false;
  const std::vector<std::string> parts = name_parts(std::string(text, static_cast<size_t>(n)));
  for (const SIM_LINE& sl : state().lines) {
    if (sl.layout != l || !parts_match(sl.pattern, parts)) continue;
    // The file's own factor and control block: from its name, and for an
    // open also its opener (FNV-1a, the same in every process and run).
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](const uint8_t* p, size_t k) {
      for (size_t i = 0; i < k; ++i) h = (h ^ p[i]) * 1099511628211ULL;
    };
    mix(rec + name_field->offset, 24);
    for (const char* who : {"OPENER_PIN", "FILE_NUMBER"})
      if (const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, who)) mix(rec + f->offset, static_cast<size_t>(f->width));
    const int64_t percent = 50 + static_cast<int64_t>(h % 101);
    fill(sl, node_us, rec, false, false, percent);
    // The identity values and texts the line gives (the disk process's CPU,
    // its device and pool); the record's own (name, opener) stay.
    for (int i = 0; i < l->field_count; ++i) {
      const MEAS_FIELD& f = l->fields[i];
      const SIM_VALUE& v = sl.fields[static_cast<size_t>(i)];
      if (!v.given || f.offset == 0) continue;
      if (f.kind == 'I') MEAS_PUT(rec, f, v.number);
      else if (f.kind == 'T') put_text(rec, f, v.text);
    }
    for (const char* block : {"FCB", "OCB"})
      if (const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, block); f != nullptr && !sl.values.count(block))
        MEAS_PUT(rec, *f, static_cast<int64_t>(1 + (h >> 16) % 4000));
    return true;
  }
  return false;
}

bool MEAS_SIM_NAMES_PROCESS(const MEAS_LAYOUT* l, int16_t cpu, int32_t pin) {
  load();
  for (const SIM_LINE& sl : state().lines) {
    if (sl.layout != l || !sl.pattern.empty()) continue;
    auto c = sl.values.find("CPU"), p = sl.values.find("PIN");
    if (c != sl.values.end() && p != sl.values.end() && to_int(c->second) == cpu && to_int(p->second) == pin)
      return true;
  }
  return false;
}

void MEAS_LOOKS_MAKE(int16_t measurement_id, MEAS_LOOKS& looks) {
  meas_parts::looks_make_control(measurement_id, looks);
  const SIM_STATE& s = state();
  const std::string path = NODE_CURRENT().root + "/measure/rates";
  struct stat st {};
  looks.rates_mtime_ns = stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec : -2;
  // The reads of the hold use this look (a file changed since its last
  // reading is read again at the first of them).
  if (path == s.path && looks.rates_mtime_ns == s.mtime_ns) meas_parts::rates_seen_mark(path);
}

void MEAS_LOOKS_SEED(const MEAS_LOOKS& looks) {
  meas_parts::looks_seed_control(looks);
  const SIM_STATE& s = state();
  if (looks.rates_mtime_ns == -1 || looks.rates_mtime_ns != s.mtime_ns) return;
  const std::string path = NODE_CURRENT().root + "/measure/rates";
  if (path == s.path) meas_parts::rates_seen_mark(path);
}
