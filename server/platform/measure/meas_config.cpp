// Configuration buffers and selections; matching records against them.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "platform/measure/meas_internal.h"
#include "platform/node/node.h"

void MEAS_PUT(uint8_t* rec, const MEAS_FIELD& f, int64_t v) {
  switch (f.width) {
    case 2: be_put_i16(rec, f.offset, static_cast<int16_t>(v)); break;
    case 4: be_put_i32(rec, f.offset, static_cast<int32_t>(v)); break;
    case 8: be_put_i64(rec, f.offset, v); break;
    default: break;
  }
}

int64_t MEAS_GET(const uint8_t* rec, const MEAS_FIELD& f) {
  switch (f.width) {
    case 2: return be_get_i16(rec, f.offset);
    case 4: return be_get_i32(rec, f.offset);
    case 8: return be_get_i64(rec, f.offset);
    default: return 0;
  }
}

void MEAS_VERSION(char& letter, int& number) {
  letter = 'G';
  number = 10;
  const auto& s = NODE_CURRENT().settings;
  auto it = s.find("MEASURE-VERSION");
  if (it == s.end() || it->second.size() < 2) return;
  char l = static_cast<char>(std::toupper(static_cast<unsigned char>(it->second[0])));
  int n = 0;
  for (size_t i = 1; i < it->second.size() && std::isdigit(static_cast<unsigned char>(it->second[i])); ++i)
    n = n * 10 + (it->second[i] - '0');
  if (l >= 'A' && l <= 'Z') {
    letter = l;
    number = n;
  }
}

bool MEAS_VERSION_G0617() {
  char l;
  int n;
  MEAS_VERSION(l, n);
  return l >= 'G' && n >= 10;
}

const MEAS_LAYOUT* MEAS_LAYOUT_OF_INDEX(int16_t table_index) {
  int count = 0;
  const MEAS_LAYOUT* all = MEAS_LAYOUTS(&count);
  bool g17 = MEAS_VERSION_G0617();
  for (int i = 0; i < count; ++i) {
    if (all[i].table_index != table_index) continue;
    if (!g17 && (all[i].entity_type == 21 || all[i].entity_type == 22)) return nullptr;
    return &all[i];
  }
  return nullptr;
}

namespace {

bool record_known(int16_t idx) { return idx == 10 || MEAS_LAYOUT_OF_INDEX(idx) != nullptr; }

int16_t parse_records(const uint8_t* p, int32_t len, bool stop_at_zero, std::vector<MEAS_SPEC>& out) {
  int32_t pos = 0;
  while (pos + 4 <= len) {
    uint16_t t = be_get_u16(p, pos);
    int16_t rl = be_get_i16(p, pos + 2);
    if (t == 0 && stop_at_zero) break;
    int16_t idx = static_cast<int16_t>(t & 0x7FFF);
    if (rl < 6 || pos + rl > len || !record_known(idx)) {
      if (stop_at_zero) break;
      return MEAS_E_BADFORMAT;
    }
    MEAS_SPEC s;
    s.table_index = idx;
    s.exclude = (t & 0x8000) != 0;
    s.rec.assign(p + pos, p + pos + rl);
    out.push_back(std::move(s));
    pos += rl;
  }
  return 0;
}

// One 8-byte part of a name in a spec: wildcard when "$*", "*", "\*" or blank.
bool part_matches(const uint8_t* spec, const uint8_t* have) {
  char s[9] = {}, h[9] = {};
  std::memcpy(s, spec, 8);
  std::memcpy(h, have, 8);
  std::string ss(s, 8), hh(h, 8);
  while (!ss.empty() && (ss.back() == ' ' || ss.back() == '\0')) ss.pop_back();
  while (!hh.empty() && (hh.back() == ' ' || hh.back() == '\0')) hh.pop_back();
  if (ss.empty() || ss == "$*" || ss == "*" || ss == "\\*") return true;
  if (ss.size() != hh.size()) return false;
  for (size_t i = 0; i < ss.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(ss[i])) != std::toupper(static_cast<unsigned char>(hh[i]))) return false;
  return true;
}

bool name_matches(const uint8_t* spec, const uint8_t* have, int parts) {
  for (int i = 0; i < parts; ++i)
    if (!part_matches(spec + 8 * i, have + 8 * i)) return false;
  return true;
}

bool int_matches(const MEAS_SPEC& s, int off, const MEAS_LAYOUT* l, const uint8_t* rec, const char* field) {
  if (static_cast<int>(s.rec.size()) < off + 2) return true;
  int16_t want = be_get_i16(s.rec.data(), off);
  if (want == -1) return true;
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, field);
  if (f == nullptr) return true;
  return MEAS_GET(rec, *f) == want;
}

bool text_matches(const MEAS_SPEC& s, int off, int parts, const MEAS_LAYOUT* l, const uint8_t* rec, const char* field) {
  if (static_cast<int>(s.rec.size()) < off + 8 * parts) return true;
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, field);
  if (f == nullptr) return true;
  return name_matches(s.rec.data() + off, rec + f->offset, parts);
}

bool spec_matches(const MEAS_SPEC& s, const MEAS_LAYOUT* l, const uint8_t* rec) {
  switch (l->entity_type) {
    case 1: case 14: case 21:
      return int_matches(s, 4, l, rec, "CPU");
    case 2: {
      // The PIN of a host process is the node's own: a process named by it is
      // found in the CPU it runs in now (simulated PINs are per CPU).
      bool by_pin = MEAS_LAYOUT_REAL(l) && s.rec.size() >= 8 && be_get_i16(s.rec.data(), 6) != -1;
      return (by_pin || int_matches(s, 4, l, rec, "CPU")) && int_matches(s, 6, l, rec, "PIN") &&
             text_matches(s, 8, 1, l, rec, "PROCESS_NAME");
    }
    case 15: case 16:
      return int_matches(s, 4, l, rec, "CPU") && int_matches(s, 6, l, rec, "PIN") &&
             text_matches(s, 8, 1, l, rec, "PROCESS_NAME");
    case 22:
      return int_matches(s, 4, l, rec, "CPU") && int_matches(s, 6, l, rec, "PIN") && text_matches(s, 8, 1, l, rec, "NAME");
    case 3:
      return int_matches(s, 4, l, rec, "CPU") && int_matches(s, 6, l, rec, "PIN");
    case 5: {
      // Opens of a host process named by its PIN, in whatever CPU it runs now.
      bool by_pin = MEAS_LAYOUT_REAL(l) && s.rec.size() >= 8 && be_get_i16(s.rec.data(), 6) != -1;
      return (by_pin || int_matches(s, 4, l, rec, "OPENER_CPU")) && int_matches(s, 6, l, rec, "OPENER_PIN") &&
             int_matches(s, 8, l, rec, "FILE_NUMBER") && text_matches(s, 10, 3, l, rec, "FILE_NAME") &&
             text_matches(s, 48, 1, l, rec, "OPENER_NAME");
    }
    case 6: {
      // An opener of the host named by its PIN, in whatever CPU it runs now.
      bool by_pin = MEAS_LAYOUT_REAL(l) && s.rec.size() >= 8 && be_get_i16(s.rec.data(), 6) != -1;
      return (by_pin || int_matches(s, 4, l, rec, "OPENER_CPU")) && int_matches(s, 6, l, rec, "OPENER_PIN") &&
             text_matches(s, 10, 3, l, rec, "FILE_NAME");
    }
    case 7: {
      int off = s.rec.size() >= 116 ? 20 : 10;
      return int_matches(s, 4, l, rec, "CPU") && text_matches(s, off, 1, l, rec, "VOLUME");
    }
    case 20:
      return text_matches(s, 8, 3, l, rec, "FILE_NAME");
    default:
      return false;
  }
}

}  // namespace

int16_t MEAS_PARSE_CONFIG(const uint8_t* buf, int32_t len, std::vector<MEAS_SPEC>& out) {
  if (buf == nullptr || len < 8) return MEAS_E_BADFORMAT;
  if (be_get_i16(buf, 0) != 50) return MEAS_E_BADFORMAT;
  int32_t total = be_get_i16(buf, 2);
  if (total < 8 || total > len) return MEAS_E_BADFORMAT;
  if (be_get_i16(buf, total - 4) != 51 || be_get_i16(buf, total - 2) != 4) return MEAS_E_BADFORMAT;
  int32_t header = MEAS_VERSION_G0617() ? 62 : 52;
  if (total < header + 4) return MEAS_E_BADFORMAT;
  return parse_records(buf + header, total - 4 - header, false, out);
}

int16_t MEAS_PARSE_SELECTION(const uint8_t* buf, int32_t len, std::vector<MEAS_SPEC>& out) {
  if (buf == nullptr) return 0;
  if (len < 0) return parse_records(buf, 32000, true, out);
  return parse_records(buf, len, false, out);
}

bool MEAS_SELECTED(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l, const uint8_t* rec) {
  bool in = false;
  for (const MEAS_SPEC& s : specs) {
    if (s.table_index != l->table_index) continue;
    if (!spec_matches(s, l, rec)) continue;
    if (s.exclude) return false;
    in = true;
  }
  return in;
}

int16_t MEAS_WANTED_CPU(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l) {
  switch (l->entity_type) {
    // A host process (2) is found by its PIN wherever it runs now: no CPU
    // narrows it.
    case 2: if (MEAS_LAYOUT_REAL(l)) return -1; break;
    case 1: case 14: case 21: case 15: case 16: case 22: case 3: case 7: break;
    default: return -1;
  }
  int16_t cpu = -1;
  int including = 0;
  for (const MEAS_SPEC& s : specs) {
    if (s.table_index != l->table_index || s.exclude) continue;
    if (++including > 1 || s.rec.size() < 6) return -1;
    cpu = be_get_i16(s.rec.data(), 4);
  }
  return including == 1 && cpu >= 0 ? cpu : int16_t{-1};
}

namespace {

// The code ranges of a PROCESSH spec: {word, 24-byte file} from offset 50
// (their count at 48), or the one range at 80 of the OSS form (136 bytes).
void code_ranges_of(const MEAS_SPEC& s, MEAS_SCOPE::CODE_RANGES& out) {
  std::vector<uint16_t> words;
  const size_t n = s.rec.size();
  if (n == 136) {
    words.push_back(be_get_u16(s.rec.data(), 80));
  } else if (n >= 50) {
    int16_t count = be_get_i16(s.rec.data(), 48);
    for (int16_t i = 0; i < count && 50 + 26 * static_cast<size_t>(i) + 2 <= n; ++i)
      words.push_back(be_get_u16(s.rec.data(), 50 + 26 * static_cast<size_t>(i)));
  }
  for (uint16_t w : words) {
    int32_t& slot = (w >> 13) < 4 ? out.user_word : out.system_word;
    if (slot < 0) slot = w;
  }
}

// The files the including open specs (type 5) name whole, by their 24-byte
// internal names; empty when one of them may select any file (a wildcard
// part, or no name).
std::vector<std::string> named_files(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l) {
  std::vector<std::string> names;
  uint8_t blank[8];
  std::memset(blank, ' ', sizeof blank);
  for (const MEAS_SPEC& s : specs) {
    if (s.table_index != l->table_index || s.exclude) continue;
    if (s.rec.size() < 34) return {};
    for (int part = 0; part < 3; ++part)
      if (part_matches(s.rec.data() + 10 + 8 * part, blank)) return {};
    std::string n(reinterpret_cast<const char*>(s.rec.data() + 10), 24);
    for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

}  // namespace

MEAS_SCOPE MEAS_WANTED_SCOPE(const std::vector<MEAS_SPEC>& specs, const MEAS_LAYOUT* l) {
  MEAS_SCOPE scope;
  // Code-range samples of the named processes only.
  if (l->entity_type == 3) {
    if (!MEAS_LAYOUT_REAL(l)) return scope;
    for (const MEAS_SPEC& s : specs) {
      if (s.table_index != l->table_index || s.exclude || s.rec.size() < 8) continue;
      MEAS_SCOPE::CODE_RANGES r;
      r.cpu = be_get_i16(s.rec.data(), 4);
      int16_t pin = be_get_i16(s.rec.data(), 6);
      if (pin == -1) continue;
      r.pin = static_cast<uint16_t>(pin);
      code_ranges_of(s, r);
      scope.code_ranges.push_back(r);
      if (std::find(scope.pins.begin(), scope.pins.end(), r.pin) == scope.pins.end()) scope.pins.push_back(r.pin);
    }
    return scope;
  }
  // A host process is named by its PIN (type 2), a file by its opener's PIN
  // and its number (type 5).
  bool file = l->entity_type == 5;
  if (!MEAS_LAYOUT_REAL(l) || (l->entity_type != 2 && !file)) return scope;
  std::vector<int32_t> pins;
  int16_t number = -1;
  int including = 0;
  if (file) scope.file_names = named_files(specs, l);
  for (const MEAS_SPEC& s : specs) {
    if (s.table_index != l->table_index || s.exclude) continue;
    if (s.rec.size() < 8) return scope;
    int16_t pin = be_get_i16(s.rec.data(), 6);
    if (pin == -1) return scope;  // any process
    int32_t want = static_cast<uint16_t>(pin);
    if (std::find(pins.begin(), pins.end(), want) == pins.end()) pins.push_back(want);
    int16_t n = file && s.rec.size() >= 10 ? be_get_i16(s.rec.data(), 8) : int16_t{-1};
    number = ++including == 1 || n == number ? n : int16_t{-1};
  }
  scope.pins = std::move(pins);
  scope.file_number = number;
  return scope;
}

// The ancestor's CPU and PIN describe another process (whose CPU is the one
// it last ran on): they are no part of the entity's identity, so a record
// whose parent moved between two samples is still differenced. Likewise the CPU of a host process that opened a file: the open is the
// same one after its opener moved to another CPU (its PIN stays).
std::string MEAS_ENTITY_KEY(const MEAS_LAYOUT* l, const uint8_t* rec) {
  std::string k;
  // A host process is one entity by its PIN, the node's own, whatever CPU
  // it runs in at each sample; so is an open by its opener's PIN.
  const bool host_opens = (l->entity_type == 5 || l->entity_type == 6) && MEAS_LAYOUT_REAL(l);
  const bool host_process = l->entity_type == 2 && MEAS_LAYOUT_REAL(l);
  for (int i = 0; i < l->field_count; ++i) {
    const MEAS_FIELD& f = l->fields[i];
    if (host_opens && std::strcmp(f.name, "OPENER_CPU") == 0) continue;
    if (host_process && std::strcmp(f.name, "CPU") == 0) continue;
    bool key = (f.kind == 'I' && f.offset != 0 && f.offset != 34 && std::strncmp(f.name, "ANCESTOR_", 9) != 0) ||
               (f.kind == 'T' && (std::strcmp(f.name, "VOLUME") == 0 || std::strcmp(f.name, "FILE_NAME") == 0 ||
                                  std::strcmp(f.name, "PROCEDURE_NAME") == 0));
    if (key) k.append(reinterpret_cast<const char*>(rec + f.offset), f.width);
  }
  return k;
}
