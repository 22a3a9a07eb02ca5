// The Measure interface of the server.
#include "util/ut_measure.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "util/ut_log.h"

namespace {

// The Measure version, asked for once. The later flag selects record layouts, header size and
// accepted types, so changing it between describing and constructing a list would mix the two.
struct VERSION {
  bool known = false;
  bool later = true;
};
VERSION g_version;
// The system library's file name for the ranges of types 103 and 104; while it is empty those
// ranges carry wildcards.
std::string g_syslib;

// A measurement this process started. The data file is kept in the 24-byte internal form, the key
// by which UT_STOP_MEASUREMENT finds it.
struct STARTED {
  int16_t filenum;
  uint8_t file[24];
};
std::vector<STARTED> g_started;

// For cases the code holds impossible. Callers rely on it not returning: UT_VMEAS_IF would go on
// with a null name.
void fault(const char* text) {
  UT_LOG_EVENT(text);
  PROCESS_STOP_(nullptr, 0, 1);
  std::abort();  // not reached: the stop ends the process
}

// Fills a fixed-width field, blank-padded and without a terminating null; a longer text is cut at
// the width.
void put_chars(uint8_t* rec, int offset, int width, const char* text) {
  std::memset(rec + offset, ' ', static_cast<size_t>(width));
  std::memcpy(rec + offset, text, std::min<size_t>(static_cast<size_t>(width), std::strlen(text)));
}

// Writes 24 bytes: volume, subvolume and file, 8 each. "$*" gives every volume with "*" for the
// other two.
void wild_file(uint8_t* rec, int offset, const char* first) {
  put_chars(rec, offset, 8, first);
  put_chars(rec, offset + 8, 8, "*");
  put_chars(rec, offset + 16, 8, "*");
}

// The 8-byte internal form of a process name: "$KAVO" blank-padded, any
// node prefix and qualifier left off.
void process_name8(uint8_t* rec, int offset, const char* name, int16_t length) {
  // A negative length counts as an empty name. "\NODE.$kavo.#x" becomes "$KAVO   ", while a node
  // name with no dot leaves nothing and gives eight blanks.
  std::string s(name, static_cast<size_t>(std::max<int16_t>(length, 0)));
  if (!s.empty() && s[0] == '\\') {
    size_t dot = s.find('.');
    s = dot == std::string::npos ? "" : s.substr(dot + 1);
  }
  size_t dot = s.find('.');
  if (dot != std::string::npos) s.resize(dot);
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::memset(rec + offset, ' ', 8);
  std::memcpy(rec + offset, s.data(), std::min<size_t>(8, s.size()));
}

// Writes the 24-byte internal form, through the converter where it takes the name and otherwise
// piece by piece.
void file_name24(uint8_t* rec, int offset, const char* name, int16_t length) {
  char out[24];
  if (UT_FILENAME_TO_OLDFILENAME(name, length, out, 24) == FEOK) {
    std::memcpy(rec + offset, out, 24);
    return;
  }
  // A name the converter does not take ($RECEIVE): its pieces, 8 bytes each.
  std::memset(rec + offset, ' ', 24);
  std::string s(name, static_cast<size_t>(std::max<int16_t>(length, 0)));
  if (!s.empty() && s[0] == '\\') {
    size_t dot = s.find('.');
    s = dot == std::string::npos ? "" : s.substr(dot + 1);
  }
  int part = 0;
  size_t at = 0;
  // Takes at most three pieces split at dots, each raised to upper case and cut at 8 characters;
  // missing pieces stay blank. "$receive" gives "$RECEIVE" and 16 blanks.
  while (part < 3 && at <= s.size()) {
    size_t dot = s.find('.', at);
    std::string p = s.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    for (size_t i = 0; i < p.size() && i < 8; ++i)
      rec[offset + part * 8 + static_cast<int>(i)] = static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(p[i])));
    ++part;
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
}

bool blank8(const uint8_t* p) {
  for (int i = 0; i < 8; ++i)
    if (p[i] != ' ') return false;
  return true;
}

// 1 only when the named file's code is 700. A failed lookup counts as 0, because
// UT_MEASURE_CODE_SPACE clears the flag before asking.
int16_t code_space_flag(const UT_MEAS_SPEC& s) {
  int16_t flag = 0;
  if (s.name_given) UT_MEASURE_CODE_SPACE(s.name, s.name_length, flag);
  return flag;
}

// Record sizes in bytes. 0 means the type has no record here, although UT_VMEAS_CTMC_CHECK may
// accept it (type 4, for one); such a spec adds nothing to the block. build_record must write
// within these sizes.
int record_length(int16_t type, bool later) {
  switch (type) {
    case 1: case 14: case 21: return 6;
    case 2: case 15: case 22: return 40;
    case 3: case 102: return 76;
    case 103: return 102;
    case 104: return 128;
    case 105: return 136;
    case 5: return 80;
    case 6: return 46;
    case 7: return later ? 116 : 36;
    case 10: return 36;
    case 16: return 74;
    case 20: return 32;
    default: return 0;
  }
}

// One code range takes 26 bytes: 2 of flags and 24 of file name. The offsets and record lengths of
// types 103 and 104 count on that.
void put_syslib_range(uint8_t* r, int flags_at, uint16_t flags) {
  be_put_u16(r, static_cast<size_t>(flags_at), flags);
  if (!g_syslib.empty())
    file_name24(r, flags_at + 2, g_syslib.data(), static_cast<int16_t>(g_syslib.size()));
  else
    wild_file(r, flags_at + 2, "$*");
}

// Writes the record of one spec at r (already cleared); returns its length.
int build_record(const UT_MEAS_SPEC& s, bool later, uint8_t* r) {
  int16_t type = s.entity_type;
  int len = record_length(type, later);
  if (len == 0) return 0;
  int16_t rtype = s.table_index;  // the record type is the table index
  // The top bit marks a spec with sign '-': table index 3 becomes 0x8003.
  be_put_u16(r, 0, static_cast<uint16_t>(rtype | (s.sign == '-' ? 0x8000 : 0)));
  be_put_i16(r, 2, static_cast<int16_t>(len));
  // Fills bytes 4 to 39 with the values that stand when nothing was given. It has to run before
  // the given CPU, PIN and name are written, or it would overwrite them.
  auto process_part = [&]() {  // CPU, PIN, process name, program file
    be_put_i16(r, 4, -1);
    be_put_i16(r, 6, -1);
    put_chars(r, 8, 8, "$*");
    wild_file(r, 16, "$*");
  };
  switch (type) {
    case 1: case 14: case 21:
      be_put_i16(r, 4, s.cpu_given ? s.cpu : -1);
      break;
    case 2: case 15: case 22: case 16:
      process_part();
      if (type == 16) {
        put_chars(r, 40, 32, "*");
        be_put_i16(r, 72, -1);
      }
      if (s.cpu_given) be_put_i16(r, 4, s.cpu);
      if (s.pin_given) be_put_i16(r, 6, s.pin);
      if (s.name_given) process_name8(r, 8, s.name, s.name_length);
      break;
    // Ranges start at byte 50 and their number goes into byte 48. Type 104 has three, 50 + 3 * 26
    // = 128 bytes; type 103 has two, 102 bytes; type 3 has one, 76 bytes.
    case 3: case 102: case 103: case 104: {
      process_part();
      be_put_i32(r, 40, 0);
      be_put_i32(r, 44, 0);
      int at = 50;
      int16_t ranges = 0;
      if (type == 3 || type == 104) {
        // The code space flag lands in bit 13: 0x20FF for a file of code 700, 0x00FF otherwise.
        be_put_u16(r, 50, static_cast<uint16_t>((code_space_flag(s) << 13) | 0xFF));
        if (s.name_given) file_name24(r, 52, s.name, s.name_length);
        at = 76;
        ++ranges;
      }
      if (type == 103 || type == 104) {
        // The same library file enters twice, under two flag words. For type 103 the ranges start
        // at bytes 50 and 76, for type 104 at 76 and 102, behind the range of the named file.
        put_syslib_range(r, at, 0xA0FF);
        put_syslib_range(r, at + 26, 0xE0FF);
        ranges = static_cast<int16_t>(ranges + 2);
      }
      be_put_i16(r, 48, ranges);
      if (s.cpu_given) be_put_i16(r, 4, s.cpu);
      if (s.pin_given) be_put_i16(r, 6, s.pin);
      break;
    }
    case 105:
      process_part();
      be_put_i16(r, 40, -1);
      be_put_i16(r, 64, -1);
      be_put_i32(r, 70, 0);
      be_put_i32(r, 74, 0);
      be_put_i16(r, 78, 1);
      be_put_u16(r, 80, 0x21FF);
      wild_file(r, 82, "$*");
      // 106 and 130: the Measure global name of the file's path, left zero
      // (the file system has no global names of disk files here).
      if (s.cpu_given) be_put_i16(r, 4, s.cpu);
      if (s.pin_given) be_put_i16(r, 6, s.pin);
      break;
    case 5:
      be_put_i16(r, 4, -1);
      be_put_i16(r, 6, -1);
      be_put_i16(r, 8, -1);
      wild_file(r, 10, "$*");
      be_put_u16(r, 34, later ? 0x01FF : 0xFFFF);
      be_put_i16(r, 36, -1);
      put_chars(r, 38, 8, "\\*");
      be_put_i16(r, 46, 0);
      put_chars(r, 48, 8, "$*");
      wild_file(r, 56, "$*");
      // An opener's name takes the place of its CPU and PIN: when a name is given, those two are
      // not written even if present.
      if (s.opener_name_given) {
        process_name8(r, 48, s.opener_name, s.opener_name_length);
      } else {
        if (s.opener_cpu_given) be_put_i16(r, 4, s.opener_cpu);
        if (s.opener_pin_given) be_put_i16(r, 6, s.opener_pin);
      }
      // Written after the opener's values into the same bytes 4 and 6, so a CPU or PIN given
      // directly wins over the opener's.
      if (s.cpu_given) be_put_i16(r, 4, s.cpu);
      if (s.pin_given) be_put_i16(r, 6, s.pin);
      if (s.file_number_given) be_put_i16(r, 8, s.file_number);
      // A node prefix in the file name goes into its own field: "\NODE.$DATA.A.B" puts "\NODE" at
      // byte 38, cut at 8 characters. Without a prefix the "\*" stays.
      if (s.name_given && s.name_length > 1 && s.name[0] == '\\') {
        const char* dot = static_cast<const char*>(std::memchr(s.name, '.', static_cast<size_t>(s.name_length)));
        int n = static_cast<int>((dot ? dot : s.name + s.name_length) - s.name);
        std::memset(r + 38, ' ', 8);
        std::memcpy(r + 38, s.name, static_cast<size_t>(std::min(n, 8)));
      }
      break;
    case 6:
      be_put_i16(r, 4, -1);
      be_put_i16(r, 6, -1);
      be_put_i16(r, 8, -1);
      wild_file(r, 10, "$*");
      be_put_i16(r, 34, -1);
      be_put_i16(r, 36, -1);
      put_chars(r, 38, 8, "\\*");
      if (s.opener_cpu_given) be_put_i16(r, 4, s.opener_cpu);
      if (s.opener_pin_given) be_put_i16(r, 6, s.opener_pin);
      break;
    case 7:
      be_put_i16(r, 4, s.cpu_given ? s.cpu : -1);
      be_put_i16(r, 6, -1);
      // The later layout has wider identifiers, which moves the file name from byte 10 to byte 20.
      // The offset chosen after the switch must agree with this.
      if (later) {
        be_put_i32(r, 8, -1);
        be_put_i32(r, 12, -1);
        be_put_i32(r, 16, -1);
        wild_file(r, 20, "$*");
        be_put_i32(r, 44, -1);
        be_put_i32(r, 48, -1);
        r[52] = '*';
        r[53] = 0;
      } else {
        be_put_i16(r, 8, -1);
        wild_file(r, 10, "$*");
        be_put_i16(r, 34, -1);
      }
      break;
    case 10:
      be_put_i16(r, 4, -1);
      be_put_i16(r, 6, -1);
      be_put_i16(r, 8, -1);
      wild_file(r, 10, "$*");
      be_put_i16(r, 34, -1);
      break;
    case 20:
      be_put_i16(r, 4, -1);
      be_put_i16(r, 6, -1);
      wild_file(r, 8, "$*");
      break;
    default:
      return 0;
  }
  // The file name of the file kinds; a volume alone means every file of it.
  int name_at = -1;
  // These offsets repeat where the switch put each type's wildcard name; a given name replaces it,
  // so this has to follow the switch.
  if (type == 5 || type == 6 || type == 10) name_at = 10;
  if (type == 7) name_at = later ? 20 : 10;
  if (type == 20) name_at = 8;
  if (name_at >= 0 && s.name_given) {
    file_name24(r, name_at, s.name, s.name_length);
    // A blank second piece means only a volume was named: "$DATA" becomes "$DATA" with "*" as
    // subvolume and file. Types 7 and 10 keep the blanks.
    if ((type == 5 || type == 6 || type == 20) && blank8(r + name_at + 8)) {
      // $RECEIVE also has a blank second piece but is no volume, so for type 5 it must not be
      // widened.
      bool receive = type == 5 && std::memcmp(r + name_at, "$RECEIVE", 8) == 0;
      if (!receive) {
        put_chars(r, name_at + 8, 8, "*");
        put_chars(r, name_at + 16, 8, "*");
      }
    }
  }
  return len;
}

// Cuts at 47 characters and adds no terminating null; readers go by the stored length. A negative
// length gives an empty name.
void copy_name(char* dst, int16_t& dst_len, const char* src, int16_t len) {
  dst_len = static_cast<int16_t>(std::clamp<int>(len, 0, 47));
  std::memcpy(dst, src, static_cast<size_t>(dst_len));
}

// A null pointer means the value was not given, which keeps CPU 0 or PIN 0 apart from no CPU or
// PIN. Names are copied, so the spec does not depend on the caller's memory; any sign but '-'
// counts as '+'.
UT_MEAS_SPEC make_spec(int16_t entity_type, int16_t index, const UT_MEAS_DESCRIBE& d) {
  UT_MEAS_SPEC s;
  s.entity_type = entity_type;
  s.table_index = index;
  s.sign = d.sign == '-' ? '-' : '+';
  if (d.cpu) s.cpu_given = -1, s.cpu = *d.cpu;
  if (d.pin) s.pin_given = -1, s.pin = *d.pin;
  if (d.name && d.name_length > 0) s.name_given = -1, copy_name(s.name, s.name_length, d.name, d.name_length);
  if (d.file_number) s.file_number_given = -1, s.file_number = *d.file_number;
  if (d.opener_cpu) s.opener_cpu_given = -1, s.opener_cpu = *d.opener_cpu;
  if (d.opener_pin) s.opener_pin_given = -1, s.opener_pin = *d.opener_pin;
  if (d.opener_name && d.opener_name_length > 0)
    s.opener_name_given = -1, copy_name(s.opener_name, s.opener_name_length, d.opener_name, d.opener_name_length);
  return s;
}

// Names in the 24-byte internal form compare without regard to case.
bool same_file(const uint8_t* a, const uint8_t* b) {
  for (int i = 0; i < 24; ++i)
    if (std::toupper(a[i]) != std::toupper(b[i])) return false;
  return true;
}

}  // namespace

// G10 selects the later layout, G09 does not. Once this has been called, Measure is no longer
// asked for its version.
void UT_VMEAS_SET_VERSION(char letter, int16_t number) {
  g_version.known = true;
  g_version.later = letter >= 'G' && number >= 10;
}

bool UT_VMEAS_LATER_LAYOUT() {
  if (!g_version.known) {
    char v[2] = {'G', 10};
    int16_t lengths[200];
    int16_t count = 0;
    if (MEASGETVERSION(nullptr, 0, v, lengths, &count) == 0) UT_VMEAS_SET_VERSION(v[0], v[1]);
    else UT_VMEAS_SET_VERSION('G', 10);
  }
  return g_version.later;
}

void UT_VMEAS_SET_SYSLIB(const char* name, int16_t length) {
  g_syslib.assign(name, static_cast<size_t>(std::max<int16_t>(length, 0)));
}

// Maps an entity type to its table index, which is also its record type. Several types share one:
// 18 and 19 give 18, and 3 and 102 to 105 give 3. Types 21, 22 and 105 need the later layout. A
// refused type leaves index unchanged.
int16_t UT_VMEAS_CTMC_CHECK(int16_t t, int16_t& index) {
  bool later = UT_VMEAS_LATER_LAYOUT();
  int16_t i = -1;
  if (t >= 1 && t <= 18) i = t;
  else if (t == 19) i = 18;
  else if (t == 20) i = 19;
  else if (later && t == 21) i = 20;
  else if (later && t == 22) i = 21;
  else if (t >= 102 && t <= 104) i = 3;
  else if (later && t == 105) i = 3;
  if (i < 0) return 0;
  index = i;
  return -1;
}

void UT_VMEAS_CB_INIT(UT_MEAS_CBLIST& list) {
  list.marker = -1;
  list.types.clear();
}

void UT_VMEAS_CB_RELEASE(UT_MEAS_CBLIST& list) { list.types.clear(); }

// Adds one spec under its entity type, behind those already described for it; 0 means the type was
// refused and the list is as before.
int16_t UT_VMEAS_CB_DESCRIBE(UT_MEAS_CBLIST& list, int16_t entity_type, const UT_MEAS_DESCRIBE& d) {
  int16_t index = 0;
  if (!UT_VMEAS_CTMC_CHECK(entity_type, index)) return 0;
  list.types[entity_type].push_back(make_spec(entity_type, index, d));
  return -1;
}

// With header flag -1 the block is header, records and a 4-byte end record; with another value it
// is the records alone. One type 1 spec in the later layout gives 62 + 6 + 4 = 72 bytes. The
// return value is -1 when the records don't fit the maximum block.
int32_t UT_VMEAS_CB_CONSTRUCT(const UT_MEAS_CBLIST& list, int16_t header_flag, uint8_t* out, int32_t maximum,
                              std::vector<uint8_t>* block) {
  bool later = UT_VMEAS_LATER_LAYOUT();
  int header = later ? 62 : 52;
  // Zeroed at full size, because build_record leaves some bytes unwritten and expects them to be
  // zero.
  std::vector<uint8_t> b(UT_MEAS_BLOCK_MAX, 0);
  int at = 0;
  if (header_flag == -1) {
    be_put_i16(b.data(), 0, 50);
    at = header;
  }
  for (const auto& [type, specs] : list.types) {
    if (specs.empty()) continue;
    if (header_flag == -1) {
      // The header holds an offset for each table index, at byte 4 + 2 * index: index 3 uses byte
      // 10. The first record's offset is kept when types share an index; 0 can mark an empty slot
      // because no record starts at byte 0 behind a header.
      int slot = 4 + 2 * specs.front().table_index;
      if (slot + 2 <= header && be_get_i16(b.data(), static_cast<size_t>(slot)) == 0)
        be_put_i16(b.data(), static_cast<size_t>(slot), static_cast<int16_t>(at));
    }
    for (const auto& s : specs) {
      int need = record_length(s.entity_type, later);
      // The build refuses a list whose records would pass the block.
      if (at + need + (header_flag == -1 ? 4 : 0) > UT_MEAS_BLOCK_MAX) return -1;
      at += build_record(s, later, b.data() + at);
    }
  }
  if (header_flag == -1) {
    // The end record: type 51, length 4. Its room was reserved in the size test of every record
    // above.
    be_put_i16(b.data(), static_cast<size_t>(at), 51);
    be_put_i16(b.data(), static_cast<size_t>(at + 2), 4);
    at += 4;
    // The total length is known only now, so this header field is filled last.
    be_put_i16(b.data(), 2, static_cast<int16_t>(at));
  }
  b.resize(static_cast<size_t>(at));
  // Copies no more than the caller's buffer takes, while the full length is returned, so a result
  // above maximum tells the caller the copy was cut.
  if (out && maximum > 0) std::memcpy(out, b.data(), static_cast<size_t>(std::min(maximum, at)));
  if (block) *block = std::move(b);
  return at;
}

int32_t UT_VMEAS_CB_DESCRIBE_Q1(int16_t entity_type, uint8_t* buffer, int32_t maximum) {
  return UT_VMEAS_CB_DESCRIBE_Q2(entity_type, buffer, maximum);
}

// Builds the bare record of a single spec through a temporary list, without header or end record.
// 0 means the type was refused or has no record.
int32_t UT_VMEAS_CB_DESCRIBE_Q2(int16_t entity_type, uint8_t* buffer, int32_t maximum, const UT_MEAS_DESCRIBE& d) {
  UT_MEAS_CBLIST list;
  if (!UT_VMEAS_CB_DESCRIBE(list, entity_type, d)) return 0;
  return UT_VMEAS_CB_CONSTRUCT(list, 0, buffer, maximum);
}

// Takes kinds 1 to 3; any other stops the process. The counter name fills the first 32 bytes,
// blank-padded, and the numeric fields follow it.
void UT_VMEAS_IF(int16_t kind, uint8_t block[UT_MEAS_IF_LEN]) {
  const char* name = kind == 1 ? "REQUESTS" : kind == 2 ? "FILE-BUSY-TIME" : kind == 3 ? "CODE-RANGE-BUSY-SAMPLES"
                                                                                        : nullptr;
  if (name == nullptr) fault("UNEXPECTED OTHERWISE EXECUTED");
  std::memset(block, 0, UT_MEAS_IF_LEN);
  put_chars(block, 0, 32, name);
  be_put_i16(block, 32, 4);
  be_put_i32(block, 34, 0);
  be_put_i16(block, 38, 0);
}

// Returns the file system's error when the lookup fails, with flag already 0, so a caller that
// ignores the error sees an ordinary file.
int16_t UT_MEASURE_CODE_SPACE(const char* name, int16_t length, int16_t& flag) {
  flag = 0;
  const int16_t items[] = {42};
  char result[8];
  int16_t rl = 0;
  int16_t e = FILE_GETINFOLISTBYNAME_(name, length, items, 1, result, sizeof result, &rl);
  if (e != FEOK) return e;
  if (be_get_i16(result, 0) == 700) flag = 1;
  return FEOK;
}

// Remembers a started measurement until it is stopped. Registering the same file twice makes two
// entries, and each stop takes out one.
void UT_MEAS_REGISTER(int16_t meas_filenum, const uint8_t data_file[24]) {
  STARTED s{meas_filenum, {}};
  std::memcpy(s.file, data_file, 24);
  g_started.push_back(s);
}

int UT_MEAS_REGISTERED_COUNT() { return static_cast<int>(g_started.size()); }

// Works in three steps: close and forget this process's own entry, stop the measurement if the
// monitor still lists it, then purge the data file.
void UT_STOP_MEASUREMENT(const uint8_t data_file[24]) {
  bool found = false;
  for (auto it = g_started.begin(); it != g_started.end(); ++it) {
    if (!same_file(it->file, data_file)) continue;
    if (it->filenum > 0) MEASCLOSE(it->filenum);
    g_started.erase(it);
    found = true;
    // Leaving the loop here is required, since erase has made the iterator invalid.
    break;
  }
  static uint8_t names[MEAS_MAX_MEASUREMENTS][24];
  int16_t count = 0;
  if (MEASMONSTATUS(&count, names, MEAS_MAX_MEASUREMENTS) == 0) {
    for (int i = 0; i < std::min<int>(count, MEAS_MAX_MEASUREMENTS); ++i) {
      if (!same_file(names[i], data_file)) continue;
      char ctl[MEAS_CTL_AREA_LEN];
      std::memset(ctl, 0xFF, sizeof ctl);
      int64_t now = CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT);
      // Measurement numbers count from 1, the name table from 0, hence i + 1: the file found in
      // entry 0 is measurement 1.
      MEASCONTROL(ctl, static_cast<int16_t>(i + 1), -1, now);
      found = true;
      break;
    }
  }
  // Comes between the stop and the purge, and is skipped when neither the registry nor the monitor
  // knew the file.
  if (found) UT_OPENERS_CLOSED_DELAY_OLD(data_file, 0);
  char name[64];
  int16_t n = 0;
  // The purge is tried even when no measurement was found, so a data file left behind goes too.
  // Its result is ignored: a file that is already gone is no error here.
  if (OLDFILENAME_TO_FILENAME_(data_file, name, 47, &n) == FEOK) FILE_PURGE_(name, n);
}

void UT_STOP_REGISTERED_MEASUREMENTS() {
  while (!g_started.empty()) {
    uint8_t file[24];
    // A copy is needed because UT_STOP_MEASUREMENT erases the entry, and a pointer into it would
    // dangle while still in use.
    std::memcpy(file, g_started.front().file, 24);
    size_t before = g_started.size();
    UT_STOP_MEASUREMENT(file);
    // Makes each pass shorten the list by at least one entry, so the loop is certain to end.
    if (g_started.size() == before) g_started.erase(g_started.begin());
  }
}

namespace {

// How the fields of a record turn into an interval: copied lists offset and width of fields taken
// from the current reading, and d64, d32 and d16 list the offsets of counters to subtract, by
// width in bits.
struct DIFF_TABLE {
  std::vector<std::pair<int, int>> copied;
  std::vector<int> d64, d32, d16;
};

// Only entity types 2 and 15 have a table; any other stops the process. A field in none of the
// lists comes out as zero, so a new record field has to be entered here.
const DIFF_TABLE& diff_table(int16_t type) {
  static const DIFF_TABLE process = {
      {{26, 8},  {34, 2},  {36, 8},  {44, 2},  {46, 2},  {48, 8},  {56, 24}, {80, 2},  {122, 2}, {132, 2},
       {146, 2}, {188, 2}, {194, 2}, {196, 2}, {218, 2}, {220, 2}, {222, 2}, {224, 8}, {232, 8}, {248, 2},
       {250, 8}, {258, 24}, {282, 2}, {296, 2}, {306, 2}, {316, 2}, {334, 8}, {374, 4}, {378, 4}, {390, 2},
       {392, 4}, {396, 4}, {408, 2}, {442, 4}, {446, 30}},
      {82,  90,  98,  114, 124, 138, 180, 198, 206, 240, 288, 298, 308, 342, 350, 358,
       366, 382, 400, 410, 418, 426, 434, 508, 516, 524, 532, 548, 556, 572, 580},
      {106, 110, 134, 148, 152, 156, 160, 164, 168, 172, 176, 190,
       214, 284, 318, 322, 326, 330, 500, 504, 540, 544, 564, 568},
      {}};
  static const DIFF_TABLE companion = {
      {{26, 8}, {34, 2}, {36, 8}, {44, 2}, {46, 2}, {48, 8}, {56, 24}, {80, 2}, {82, 2}, {124, 2}, {126, 2},
       {128, 2}, {130, 8}, {138, 8}, {146, 8}, {154, 4}, {158, 30}},
      {86, 96, 106, 116},
      {},
      {84, 94, 104, 114}};
  if (type == 2) return process;
  if (type == 15) return companion;
  fault("UNEXPECTED OTHERWISE ELSE");
  return process;
}

}  // namespace

// Turns two cumulative readings into one interval record: start time at byte 2, end time at 10,
// elapsed time at 18, then the fields of the type's table. These first 26 bytes are written
// without a length test, so element_length must be at least 26.
void UT_CMEAS_READ_DATA_INTERVAL2(int16_t entity_type, int32_t element_length, const uint8_t* reading,
                                  const uint8_t* previous, uint8_t* result) {
  const DIFF_TABLE& t = diff_table(entity_type);
  std::memset(result, 0, static_cast<size_t>(element_length));
  // Skips fields beyond a shorter record: with element_length 500 the counter at 508 is left out,
  // while the 30 bytes at 446 still fit.
  auto fits = [&](int off, int width) { return off + width <= element_length; };
  int64_t to = be_get_i64(reading, 10);
  be_put_i64(result, 2, to);
  be_put_i64(result, 10, to);
  for (const auto& [off, width] : t.copied)
    if (fits(off, width)) std::memcpy(result + off, reading + off, static_cast<size_t>(width));
  // A first reading has nothing to subtract: start and end are equal, and elapsed time and
  // counters stay zero, but the copied fields are there.
  if (previous == nullptr) return;
  int64_t from = be_get_i64(previous, 10);
  be_put_i64(result, 2, from);
  // The interval in the clock the counters were counted in: each reading
  // carries the time the measurement had run when it was taken (the host's
  // real time for the host's processes), while its stamps are node time,
  // which a test clock scale runs faster. Readings without that time take
  // the stamps' difference.
  int64_t ran_then = be_get_i64(previous, 18), ran_now = be_get_i64(reading, 18);
  // Run times 500 and 800 give 300. A previous run time of 0, or one that did not grow, falls back
  // to the stamps.
  be_put_i64(result, 18, ran_now > ran_then && ran_then > 0 ? ran_now - ran_then : to - from);
  // Unsigned subtraction stays right when a counter has wrapped once between the readings: 32-bit
  // 0xFFFFFFF0 then 0x10 gives 32.
  for (int off : t.d64)
    if (fits(off, 8))
      be_put_u64(result, static_cast<size_t>(off), be_get_u64(reading, static_cast<size_t>(off)) -
                                                       be_get_u64(previous, static_cast<size_t>(off)));
  for (int off : t.d32)
    if (fits(off, 4))
      be_put_u32(result, static_cast<size_t>(off),
                 be_get_u32(reading, static_cast<size_t>(off)) - be_get_u32(previous, static_cast<size_t>(off)));
  // 16-bit values are widened to int before subtracting, so the cast in the loop brings a wrapped
  // difference back into range: 65530 then 4 gives 10.
  for (int off : t.d16)
    if (fits(off, 2))
      be_put_u16(result, static_cast<size_t>(off),
                 static_cast<uint16_t>(be_get_u16(reading, static_cast<size_t>(off)) -
                                       be_get_u16(previous, static_cast<size_t>(off))));
}
