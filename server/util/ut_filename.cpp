// File and process names of the server.
#include "util/ut_filename.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "runtime/lb_string.h"
#include "util/ut_field.h"
#include "util/ut_parse.h"

namespace {

// State shared by the routines here, changed by the UT_NAMES_SET_ procedures and by the two
// sequence steps. Each *_set flag says whether its value was given (or already fetched); while it
// is false the platform is asked instead. There is no lock around it.
struct NAMES_STATE {
  bool node_set = false;
  std::string local_node;
  bool location_set = false;
  // Volume in bytes 0-7 and subvolume in bytes 8-15, each blank-padded without a terminator. It
  // holds a usable value only while location_set is true, so read it through default_location().
  uint8_t location[16];
  std::string subvol;
  std::string process_name;  // "$KAVO"
  int16_t cpu = 0;
  // The last number handed out, 0 before the first; UT_GENERATE_MEASF_NAME steps it before use.
  int16_t measf_seq = 0;
};
NAMES_STATE g;

// Kept outside NAMES_STATE, so UT_NAMES_RESET leaves a replaced lookup in place.
UT_ITEM_PROCESS_LOOKUP g_lookup = UT_PROCESS_LOOKUP;

// The platform's answer is not cached here, while a name that was set wins until UT_NAMES_RESET,
// even an empty one.
std::string local_node() {
  if (g.node_set) return g.local_node;
  return NODE_CURRENT().node_name;
}

// Longer texts are cut to 8 bytes, shorter ones keep the blanks of the memset.
void blank8(uint8_t* dst, const std::string& s) {
  std::memset(dst, ' ', 8);
  std::memcpy(dst, s.data(), std::min<size_t>(8, s.size()));
}

// The platform's defaults are fetched at the first use and then kept, so a later change of them is
// not seen until UT_NAMES_RESET or UT_NAMES_SET_DEFAULT_LOCATION. The pointer leads into the
// shared state: copy the 16 bytes, do not hold on to it.
const uint8_t* default_location() {
  if (!g.location_set) {
    PLAT_DEFAULTS d = PLAT_DEFAULTS_GET();
    blank8(g.location, d.volume);
    blank8(g.location + 8, d.subvolume);
    g.location_set = true;
  }
  return g.location;
}

// A negative length counts as 0, which keeps the casts to size_t at the callers from turning it
// into a huge count. The maximum itself must not be negative.
int16_t clamp_len(int16_t n, int16_t maximum) { return n < 0 ? 0 : (n > maximum ? maximum : n); }

// Copies a text into the buffer (cut to the maximum) and blank-pads it.
void put_padded(char* buf, int16_t maximum, const char* text, int16_t n, int16_t* length) {
  n = clamp_len(n, maximum);
  // memmove, so the text may lie inside the buffer it is copied to.
  std::memmove(buf, text, static_cast<size_t>(n));
  UT_SPACE_PAD(buf, n, maximum);
  if (length) *length = n;
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed: toupper is undefined for negative char values.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// One level of a name without defaults ("" when it has none).
std::string piece(const char* name, int16_t len, int16_t level, int16_t options = FILENAME_DECOMPOSE_NODEFAULTS,
                  int16_t subpart = 0, int16_t* err = nullptr) {
  char buf[FILENAME_MAXLEN + 1];
  int16_t n = 0;
  int16_t e = FILENAME_DECOMPOSE_(name, len, buf, FILENAME_MAXLEN, &n, level, options, subpart);
  // An empty result alone is ambiguous: the level may be absent or the name malformed. Callers
  // that must tell the two apart pass err.
  if (err) *err = e;
  if (e != FEOK) return std::string();
  return std::string(buf, static_cast<size_t>(n));
}

}  // namespace

void UT_NAMES_SET_LOCAL_NODE(const char* name, int16_t length) {
  // Folded to upper case here because UT_FILENAME_LOCALIFPOSSIBLE compares the node byte by byte.
  g.local_node = upper(std::string(name, static_cast<size_t>(clamp_len(length, 8))));
  g.node_set = true;
}
void UT_NAMES_SET_DEFAULT_LOCATION(const uint8_t location[16]) {
  std::memcpy(g.location, location, 16);
  g.location_set = true;
}
void UT_NAMES_SET_SERVER_SUBVOL(const char* subvol, int16_t length) {
  // An empty subvolume brings back the platform's default in UT_QUALIFY_TO_KAVO_SUBVOL.
  g.subvol.assign(subvol, static_cast<size_t>(clamp_len(length, 8)));
}
void UT_NAMES_SET_PROCESS(const char* name, int16_t length, int16_t cpu) {
  g.process_name.assign(name, static_cast<size_t>(clamp_len(length, FILENAME_MAXLEN)));
  g.cpu = cpu;
}
// Also restarts the measurement sequence, so names generated earlier can come again.
void UT_NAMES_RESET() { g = NAMES_STATE(); }
// Returns the lookup that was in use, so a caller can put it back afterwards; nullptr selects
// UT_PROCESS_LOOKUP.
UT_ITEM_PROCESS_LOOKUP UT_NAMES_SET_PROCESS_LOOKUP(UT_ITEM_PROCESS_LOOKUP fn) {
  UT_ITEM_PROCESS_LOOKUP old = g_lookup;
  g_lookup = fn ? fn : UT_PROCESS_LOOKUP;
  return old;
}

// ---------------------------------------------------------------------------
// Byte and text routines.

void UT_FILL_BYTE(void* destination, int16_t count, uint8_t value) {
  // Without this a negative count would become an enormous size_t in the memset.
  if (count <= 0) return;
  std::memset(destination, value, static_cast<size_t>(count));
}

// Only trailing blanks are dropped: "A B  " with length 5 gives 3, an all-blank text gives 0.
int16_t UT_FIND_ACTUAL_LENGTH(const char* text, int16_t length) {
  while (length > 0 && text[length - 1] == ' ') --length;
  return length < 0 ? 0 : length;
}

// The limit is tested before the byte is read, so the text needs no terminator within its limit
// bytes.
int16_t UT_FIND_LENGTH_LIMIT(const char* text, uint16_t limit) {
  uint16_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return static_cast<int16_t>(n);
}

void UT_FILTER(char* text, int16_t length) {
  for (int16_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Blank (0x20) to 0x7E stay. Bytes from 0x7F up are replaced too, so multi-byte characters
    // become one '~' per byte.
    if (c < 0x20 || c >= 0x7F) text[i] = '~';
  }
}

// Milder than UT_FILTER: other control bytes and high bytes stay as they are.
void UT_FILTER_NULL(char* text, int16_t length) {
  for (int16_t i = 0; i < length; ++i)
    if (text[i] == '\0') text[i] = '~';
}

// ---------------------------------------------------------------------------
// Conversions.

int16_t UT_FILENAME_LOCALIFPOSSIBLE(char* name, int16_t maximum, int16_t* length) {
  // Without a length pointer the name is taken to fill the buffer up to its trailing blanks.
  int16_t len = length ? *length : UT_FIND_ACTUAL_LENGTH(name, maximum);
  len = clamp_len(len, maximum);
  std::string node = local_node();
  int16_t nlen = static_cast<int16_t>(node.size());
  if (len <= nlen) return 0;  // a node alone (or shorter) stays as it is
  // The test for '.' keeps a node from matching a longer one that starts alike. The length check
  // above makes name[nlen] a byte of the name. With node "\NY", "\NY.$DATA1.A.B" (14) becomes
  // "$DATA1.A.B" (14 - 3 - 1 = 10).
  if (std::memcmp(name, node.data(), node.size()) == 0 && name[nlen] == '.') {
    std::memmove(name, name + nlen + 1, static_cast<size_t>(len - nlen - 1));
    len = static_cast<int16_t>(len - nlen - 1);
  }
  // Overwrites what the shift left behind: everything from the new length up to maximum becomes
  // blank.
  UT_SPACE_PAD(name, len, maximum);
  if (length) *length = len;
  return 0;
}

namespace {

int16_t resolve_common(char* name, int16_t maximum, int16_t* length, int16_t scan_opt, int16_t resolve_opt) {
  // An empty name is no error and is left as it is.
  if (*length < 1) return 0;
  // All steps work on copies; name and *length change only in put_padded at the end, so after an
  // error the caller still has its input.
  char work[FILENAME_MAXLEN];
  int16_t n = clamp_len(*length, FILENAME_MAXLEN);
  n = std::min<int16_t>(n, maximum);
  std::memcpy(work, name, static_cast<size_t>(n));
  LB_SHIFTSTRING(work, n, 0);
  int16_t count = 0;
  int16_t e = FILENAME_SCAN_(work, n, &count, nullptr, nullptr, scan_opt);
  if (e != FEOK) return e;
  // The scan stops where the name ends, so this demands that nothing but blanks follows: "$A.B.C
  // " passes (6 and 6), "$A.B.C X" does not (6 and 8).
  if (count != UT_FIND_ACTUAL_LENGTH(work, n)) return FEBADNAME;
  char full[FILENAME_MAXLEN + 1];
  int16_t flen = 0;
  e = FILENAME_RESOLVE_(work, count, full, FILENAME_MAXLEN, &flen, resolve_opt);
  if (e != FEOK) return e;
  // A name that does not fit is refused rather than cut, since a shortened name could be that of
  // another file.
  if (flen > maximum) return FEBUFTOOSMALL;
  put_padded(name, maximum, full, flen, length);
  return 0;
}

}  // namespace

int16_t UT_FILENAME_RESOLVE(char* name, int16_t maximum, int16_t* length, int16_t patterns) {
  // -1 is the true value in these interfaces; any other value of patterns means that patterns are
  // refused.
  return resolve_common(name, maximum, length, patterns == -1 ? FILENAME_SCAN_PATTERNS : 0, 0);
}

int16_t UT_FILENAME_RESOLVE_SUBVOL(char* name, int16_t maximum, int16_t* length, int16_t patterns) {
  // Scan and resolve both get their subvolume option, so that they read the same text by the same
  // rules.
  int16_t scan = FILENAME_SCAN_SUBVOL | (patterns == -1 ? FILENAME_SCAN_PATTERNS : 0);
  return resolve_common(name, maximum, length, scan, FILENAME_RESOLVE_SUBVOL);
}

int16_t UT_FILENAME_PATTERN_TO_FULL(char* name, int16_t maximum, int16_t* length) {
  int16_t len = clamp_len(*length, maximum);
  int16_t count = 0, kind = 0, level = 0;
  int16_t e = FILENAME_SCAN_(name, len, &count, &kind, &level, FILENAME_SCAN_PATTERNS | FILENAME_SCAN_SUBVOL);
  if (e != FEOK) return e;
  std::string second = piece(name, len, 1);
  if (second.size() >= 2 && second[0] == '#') return 0;  // a process qualifier: nothing to complete
  int16_t n = count;
  // Completes the missing levels from left to right: "$DATA1" becomes "$DATA1.*" and then
  // "$DATA1.*.*", "$DATA1.SUB" becomes "$DATA1.SUB.*". A name that already reaches level 2 keeps
  // its text.
  if (level <= 0) {
    e = FILENAME_EDIT_(name, maximum, &n, "*", 1, 1, FILENAME_EDIT_PATTERNS);
    if (e != FEOK) return e;
    // Lets the next step run as well, which adds the file level.
    level = 1;
  }
  if (level == 1) {
    e = FILENAME_EDIT_(name, maximum, &n, "*", 1, 2, FILENAME_EDIT_PATTERNS);
    if (e != FEOK) return e;
  }
  *length = n;
  return 0;
}

void UT_FILENAME_REMOVE_SEQNO(char* name, int16_t maximum, int16_t* length) {
  // Edits name and *length in place. The error is not passed on, so callers get no sign of a
  // failed edit.
  FILENAME_EDIT_(name, maximum, length, "", 0, 0, 0, FILENAME_SUBPART_SEQNO);
}

int16_t UT_FILENAME_GET_PROCESS_NAME(const char* text, int16_t length, char* out, int16_t maximum,
                                     int16_t* out_length) {
  int16_t count = 0;
  // Only the part the scan accepts is decomposed, so text after the name does no harm.
  int16_t e = FILENAME_SCAN_(text, length, &count, nullptr, nullptr, FILENAME_SCAN_PATTERNS);
  if (e != FEOK) return e;
  std::string p = piece(text, count, 0, FILENAME_DECOMPOSE_NODEFAULTS, FILENAME_SUBPART_NAME, &e);
  if (e != FEOK) return e;
  // The decompose can succeed and still give nothing, which is no process name either.
  if (p.empty()) return FEBADNAME;
  int16_t n = clamp_len(static_cast<int16_t>(p.size()), maximum);
  std::memcpy(out, p.data(), static_cast<size_t>(n));
  *out_length = n;
  return 0;
}

int16_t UT_FILENAME_TO_OLDLOCAL(const char* name, int16_t length, uint8_t out[24]) {
  int16_t count = 0;
  int16_t e = FILENAME_SCAN_(name, length, &count, nullptr, nullptr, FILENAME_SCAN_PATTERNS);
  if (e != FEOK) return e;
  char work[FILENAME_MAXLEN + 1];
  int16_t n = clamp_len(count, FILENAME_MAXLEN);
  // The edit changes its text in place, and name belongs to the caller, hence the copy.
  std::memcpy(work, name, static_cast<size_t>(n));
  e = FILENAME_EDIT_(work, FILENAME_MAXLEN, &n, "", 0, -1);
  if (e != FEOK) return e;
  return FILENAME_TO_OLDFILENAME_(work, n, out);
}

int16_t UT_FILENAME_TO_OLDFILENAME(const char* name, int16_t length, char* out, int16_t maximum) {
  uint8_t old[24];
  int16_t e = UT_FILENAME_TO_OLDLOCAL(name, length, old);
  if (e != FEOK) return e;
  // The internal form is 24 bytes long: a maximum of 30 gives these and 6 blanks, a smaller
  // maximum than 24 cuts it.
  int16_t n = std::min<int16_t>(24, maximum);
  std::memcpy(out, old, static_cast<size_t>(clamp_len(n, maximum)));
  UT_SPACE_PAD(out, clamp_len(n, maximum), maximum);
  return 0;
}

int16_t UT_OLDFILENAME_TO_FILENAME_LOC(const uint8_t internal[24], char* out, int16_t maximum, int16_t* out_length) {
  char buf[FILENAME_MAXLEN + 1];
  int16_t n = 0;
  int16_t e = OLDFILENAME_TO_FILENAME_(internal, buf, FILENAME_MAXLEN, &n);
  if (e != FEOK) return e;
  // A maximum of 0 or less means that the caller's buffer holds FILENAME_MAXLEN bytes.
  if (maximum <= 0) maximum = FILENAME_MAXLEN;
  int16_t m = clamp_len(n, maximum);
  std::memcpy(out, buf, static_cast<size_t>(m));
  // m serves as both maximum and length, so the padding stays within the bytes just copied and
  // nothing beyond them in out is touched.
  UT_FILENAME_LOCALIFPOSSIBLE(out, m, &m);
  if (out_length) *out_length = m;
  return 0;
}

int16_t UT_FILENAME_TO_PATHNAME_OLD(const uint8_t internal[24], char* out, int16_t maximum, int16_t* out_length) {
  char buf[FILENAME_MAXLEN + 1];
  int16_t n = 0;
  int16_t e = OLDFILENAME_TO_FILENAME_(internal, buf, FILENAME_MAXLEN, &n);
  if (e != FEOK) return e;
  int16_t plen = 0;
  e = FILENAME_TO_PATHNAME_(buf, n, out, maximum, &plen);
  if (e != FEOK) return e;
  if (out_length) *out_length = plen;
  return 0;
}

int16_t UT_EXTRACT_OSS_PATH_NAME_LAST(const char* name, int16_t length, char* last, int16_t last_maximum,
                                      int16_t* last_length, char* tail, int16_t tail_maximum, int16_t* tail_length) {
  char path[1024];
  int16_t plen = 0;
  int16_t e = FILENAME_TO_PATHNAME_(name, length, path, sizeof path, &plen);
  if (e != FEOK) return e;
  std::string p(path, static_cast<size_t>(plen));
  if (last && last_maximum > 0) {
    // The part keeps its leading slash: "/home/u/report" gives "/report". If it is too long its
    // right end is kept, so a maximum of 4 gives "port".
    size_t slash = p.rfind('/');
    std::string part = slash == std::string::npos ? p : p.substr(slash);
    if (part.size() > static_cast<size_t>(last_maximum)) part = part.substr(part.size() - size_t(last_maximum));
    std::memcpy(last, part.data(), part.size());
    if (last_length) *last_length = static_cast<int16_t>(part.size());
  }
  // Shows the end of a path that is too long: "/home/u/report" (14) with a maximum of 10 keeps the
  // last 7 characters behind three dots, ".../report". As with last, the result is neither padded
  // nor terminated; its length tells where it ends.
  if (tail && tail_maximum > 0) {
    std::string t;
    if (p.size() <= static_cast<size_t>(tail_maximum))
      t = p;
    else if (tail_maximum <= 3)
      t = std::string(static_cast<size_t>(tail_maximum), '.');
    else
      t = "..." + p.substr(p.size() - size_t(tail_maximum - 3));
    std::memcpy(tail, t.data(), t.size());
    if (tail_length) *tail_length = static_cast<int16_t>(t.size());
  }
  return 0;
}

int16_t UT_FNAME32COLLAPSE_LOC(const uint8_t internal[32], char* out, int16_t maximum, int16_t* out_length) {
  bool blank = true;
  for (int i = 0; i < 32; ++i)
    if (internal[i] != ' ') blank = false;
  // An all-blank name is a valid "no name": success with length 0, and out is not written.
  if (blank) {
    if (out_length) *out_length = 0;
    return 0;
  }
  uint8_t work[32];
  std::memcpy(work, internal, 32);
  // A blank node is replaced by the local one in the copy only; UT_FILENAME_LOCALIFPOSSIBLE takes
  // it off again below.
  if (work[0] == ' ') blank8(work, local_node());
  char buf[64];
  int16_t n = FNAME32COLLAPSE(work, buf, sizeof buf);
  if (n < 1) return FEBADNAME;
  if (maximum <= 0) maximum = FILENAME_MAXLEN;
  int16_t m = clamp_len(n, maximum);
  std::memcpy(out, buf, static_cast<size_t>(m));
  UT_FILENAME_LOCALIFPOSSIBLE(out, m, &m);
  if (out_length) *out_length = m;
  return 0;
}

int16_t UT_FNAME32EXPAND(const char* name, int16_t length, uint8_t internal[32]) {
  char text[36];
  // 35 is the longest external form: four parts of 8 characters and three dots. Longer input is
  // cut, shorter input blank-padded to the fixed length passed on.
  int16_t n = clamp_len(length, 35);
  std::memcpy(text, name, static_cast<size_t>(n));
  std::memset(text + n, ' ', static_cast<size_t>(35 - n));
  // With blank defaults, nothing of this process's own default volume or subvolume gets into the
  // result.
  uint8_t blank_defaults[16];
  std::memset(blank_defaults, ' ', sizeof blank_defaults);
  return FNAME32EXPAND(text, 35, internal, blank_defaults);
}

int16_t UT_QUALIFY_TO_KAVO_SUBVOL(char* name, int16_t maximum, int16_t* length) {
  // The subvolume set for the server goes first; without one the platform's default is used.
  std::string sv = g.subvol.empty() ? PLAT_DEFAULTS_GET().subvolume : g.subvol;
  return FILENAME_EDIT_(name, maximum, length, sv.data(), static_cast<int16_t>(sv.size()), 1);
}

void UT_MEASF_SEQUENCE_RESET() { g.measf_seq = 0; }

namespace {

// The process's own name ("$X0AB", "\NODE.$X0AB", or "$:cpu:pin:seq" for
// a process without one), read once per process.
std::string own_process_name() {
  static pid_t read_by = 0;
  static std::string name;
  // Comparing pids makes a forked child read its own name instead of using its parent's. A failed
  // read is remembered as an empty name.
  if (read_by != getpid()) {
    int16_t h[10];
    char buf[64];
    int16_t n = 0;
    name.clear();
    if (PROCESSHANDLE_GETMINE_(h) == FEOK && PROCESSHANDLE_TO_FILENAME_(h, buf, 47, &n) == FEOK)
      name.assign(buf, static_cast<size_t>(std::clamp<int16_t>(n, 0, 47)));
    read_by = getpid();
  }
  return name;
}

// The five characters that make a request measurement's data file this
// process's own: those after the '$' of its name (the one set for it, else
// its own). Every process of the node takes names from the same subvolume
// and the same sequence numbers, and a start stops whatever measurement
// uses its new name, so two processes must never make the same one: a
// process whose name is no name of one to five letters and digits (an
// unnamed process, a longer name) takes its pid in five base-36 digits
// instead, which start with a digit (a pid stays below 3 x 36^4), as no
// process name does.
std::string measf_owner() {
  std::string pn = g.process_name.empty() ? own_process_name() : g.process_name;
  // The last '$' skips a node in front: "\NODE.$X0AB" gives "X0AB". An unnamed "$:cpu:pin:seq"
  // leaves a part starting with ':', which fails the letter test and leads to the pid.
  size_t dollar = pn.rfind('$');
  std::string part = dollar == std::string::npos ? std::string() : pn.substr(dollar + 1);
  bool named = !part.empty() && part.size() <= 5 && std::isalpha(static_cast<unsigned char>(part[0]));
  for (char c : part) named = named && std::isalnum(static_cast<unsigned char>(c));
  if (named) {
    for (char& c : part) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return part;
  }
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  unsigned long v = static_cast<unsigned long>(getpid());
  std::string out(5, '0');
  // Fills from the right and leaves zeros in front: pid 12345 is 9, 18, 33 in base 36 and gives
  // "009IX".
  for (int i = 4; i >= 0 && v > 0; --i, v /= 36) out[static_cast<size_t>(i)] = digits[v % 36];
  return out;
}

}  // namespace

void UT_GENERATE_MEASF_NAME(int16_t kind, uint8_t out[24]) {
  // The result is the 24-byte internal form: 16 bytes of volume and subvolume, then 8 of file
  // name.
  std::memcpy(out, default_location(), 16);
  char id[9];
  std::memset(id, ' ', 8);
  static const char hex[] = "0123456789ABCDEF";
  if (kind == UT_MEASF_MASTER) {
    std::memcpy(id, "DCPUS", 5);
  } else if (kind == UT_MEASF_CPU) {
    // The name has room for two digits, so the number is taken modulo 100: CPU 7 gives "DCPU07".
    int cpu = g.cpu < 0 ? 0 : g.cpu % 100;
    id[0] = 'D', id[1] = 'C', id[2] = 'P', id[3] = 'U';
    id[4] = static_cast<char>('0' + cpu / 10);
    id[5] = static_cast<char>('0' + cpu % 10);
  } else {
    // 1 to 255, then 1 again: a name never carries sequence number 00.
    g.measf_seq = static_cast<int16_t>(g.measf_seq >= 255 ? 1 : g.measf_seq + 1);
    // One letter, two hexadecimal digits and up to five owner characters fill the 8 bytes exactly.
    // Sequence 26 of process "$X0AB" gives "D1AX0AB" and a blank. The third character is a
    // hexadecimal digit, so these names cannot meet the "DCPU" names, which have a 'P' there.
    id[0] = 'D';
    id[1] = hex[(g.measf_seq >> 4) & 15];
    id[2] = hex[g.measf_seq & 15];
    const std::string five = measf_owner();
    std::memcpy(id + 3, five.data(), std::min<size_t>(five.size(), 5));
  }
  std::memcpy(out + 16, id, 8);
}

// ---------------------------------------------------------------------------
// Tests.

int16_t UT_FILENAME_EXACT(const char* name, int16_t length) {
  // Starts as 1, so only a scan that reports kind 0, a name without patterns, gives -1. Subvolume
  // names are accepted as well.
  int16_t count = 0, kind = 1;
  if (FILENAME_SCAN_(name, length, &count, &kind, nullptr, FILENAME_SCAN_PATTERNS | FILENAME_SCAN_SUBVOL) != FEOK)
    return 0;
  return kind == 0 ? -1 : 0;
}

int16_t UT_IN_SAME_SUBVOL(const char* name1, int16_t length1, const char* name2, int16_t length2) {
  if (length1 <= 0 || length2 <= 0) return 0;
  int16_t e1 = 0, e2 = 0;
  // Compares everything up to the volume, node included. The no-defaults option is left out here,
  // so a name without a node can match one that spells it out.
  std::string a = piece(name1, length1, 0, FILENAME_DECOMPOSE_PREFIX, 0, &e1);
  std::string b = piece(name2, length2, 0, FILENAME_DECOMPOSE_PREFIX, 0, &e2);
  if (e1 != FEOK || e2 != FEOK || upper(a) != upper(b)) return 0;
  // Now without defaults: two names that both lack this level give two empty texts and count as
  // equal.
  a = piece(name1, length1, 1, FILENAME_DECOMPOSE_NODEFAULTS, 0, &e1);
  b = piece(name2, length2, 1, FILENAME_DECOMPOSE_NODEFAULTS, 0, &e2);
  if (e1 != FEOK || e2 != FEOK) return 0;
  // Both parts start with '#', as for temporary files: on one volume they count as the same
  // subvolume, whatever follows the '#'.
  if (!a.empty() && !b.empty() && a[0] == '#' && b[0] == '#') return -1;
  return upper(a) == upper(b) ? -1 : 0;
}

int16_t UT_TEMPORARY_FILE_NAME(const char* name, int16_t length) {
  if (length <= 0) return 0;
  std::string s = piece(name, length, 1);
  // The digit separates temporary files from process qualifiers: "$DATA1.#0012345" gives -1,
  // "$X0AB.#REQ" gives 0.
  if (s.size() >= 2 && s[0] == '#' && std::isdigit(static_cast<unsigned char>(s[1]))) return -1;
  return 0;
}

// ---------------------------------------------------------------------------
// Entity list items.

int16_t UT_GET_NEXT_FILENAME(UT_ENTITY_SPEC& spec, int16_t& kind, int16_t& error, int16_t& position,
                             const char* text, int16_t text_length, int16_t all_volumes, int16_t patterns,
                             int16_t& found, UT_ENTITY_NAME& item, int16_t& sign, const UT_NEXT_FILENAME_OPT* opt) {
  // Each call takes one item and moves position past it for the next call. A result of -1 with
  // found 0 means no item was there; -1 with found -1 means the item needs nothing further. A
  // result of 0 means either an error, or that kind tells the caller what is left to do.
  kind = 0;
  error = 0;
  found = 0;
  UT_NEXT_FILENAME_OPT none;
  const UT_NEXT_FILENAME_OPT& o = opt ? *opt : none;
  int16_t p = position < 0 ? 0 : position;
  auto skip = [&] {
    while (p < text_length && text[p] == ' ') ++p;
  };
  skip();
  if (p >= text_length) {
    position = p;
    return -1;
  }
  // The sign holds for one item and falls back to '+' for the next. Blanks may stand between it
  // and the name; a sign with nothing behind it counts as the end of the list.
  sign = '+';
  if (text[p] == '+' || text[p] == '-') {
    sign = text[p++];
    skip();
    if (p >= text_length) {
      position = p;
      return -1;
    }
  }
  int16_t start = p;
  while (p < text_length && text[p] != ' ' && text[p] != '(') ++p;
  int16_t ilen = static_cast<int16_t>(p - start);
  position = p;
  // Happens when a '(' stands where a name should be. position then stays on it, so a caller must
  // stop on found 0 and not wait for position to reach the end.
  if (ilen == 0) return -1;
  const char* it = text + start;

  int16_t c = 0, q = 0;
  // Tried before the name check, because a cpu,pin item does not start with '$' or '\' and would
  // be refused there.
  int16_t is_cpupin = UT_INPUT_CPUPIN(it, ilen, &c, &q);
  if (o.cpupin_result) *o.cpupin_result = is_cpupin;
  if (is_cpupin) {
    if (o.item_cpu) *o.item_cpu = c;
    if (o.item_pin) *o.item_pin = q;
  } else {
    int16_t count = 0;
    if ((it[0] != '$' && it[0] != '\\') ||
        FILENAME_SCAN_(it, ilen, &count, nullptr, nullptr, FILENAME_SCAN_PATTERNS) != FEOK || count != ilen) {
      // position is already behind the item, so the caller can report the error and go on with the
      // next one.
      error = FEBADNAME;
      return 0;
    }
  }
  item.length = clamp_len(ilen, FILENAME_MAXLEN);
  std::memcpy(item.name, it, static_cast<size_t>(item.length));
  found = -1;
  // Allows blanks between the name and its qualifier.
  skip();
  bool qual_file = false, qual_cpupin = false;
  if (p < text_length && text[p] == '(') {
    int16_t qs = ++p;
    while (p < text_length && text[p] != ')') ++p;
    int16_t qlen = static_cast<int16_t>(p - qs);
    // A missing ')' is tolerated: the qualifier then runs to the end of the text.
    if (p < text_length) ++p;
    const char* qt = text + qs;
    // The same qualifier text is tried as a CPU, as cpu,pin and as a file name, each only when the
    // caller supplied places for the result. More than one reading can succeed.
    if (o.qual_cpu_result && o.qual_cpu) *o.qual_cpu_result = UT_INPUT_CPU(qt, qlen, *o.qual_cpu);
    if (o.qual_cpupin_result) {
      int16_t pc = 0, pp = 0;
      int16_t r = UT_INPUT_CPUPIN(qt, qlen, &pc, &pp);
      if (r) {
        if (o.qual_pcpu) *o.qual_pcpu = pc;
        if (o.qual_ppin) *o.qual_ppin = pp;
        qual_cpupin = true;
      }
      *o.qual_cpupin_result = r;
    }
    if (o.qual_file_result && o.qual_file) {
      UT_FILE_NAME fn;
      *o.qual_file_result = 0;
      if (qlen > 0 && UT_INPUT_FILE_NAME(qt, qlen, fn) == FEOK) {
        o.qual_file->length = fn.length;
        std::memcpy(o.qual_file->name, fn.name, static_cast<size_t>(fn.length));
        *o.qual_file_result = -1;
        qual_file = true;
        int16_t pc = 0, pp = 0;
        // A qualifier naming a process the lookup finds also fills cpu and pin, as if these had
        // been typed.
        if (fn.name[0] == '$' && g_lookup(fn.name, fn.length, &pc, &pp)) {
          if (o.qual_pcpu) *o.qual_pcpu = pc;
          if (o.qual_ppin) *o.qual_ppin = pp;
          if (o.qual_cpupin_result) *o.qual_cpupin_result = -1;
          qual_cpupin = true;
        }
      }
    }
  }
  position = p;
  // These items are complete as they stand. A qualifier that was only a CPU does not end here; its
  // name still goes through the checks below.
  if (is_cpupin || qual_file || qual_cpupin) return -1;

  std::string node = upper(piece(item.name, item.length, -1));
  std::string l0 = piece(item.name, item.length, 0);
  std::string l1 = piece(item.name, item.length, 1);
  std::string l2 = piece(item.name, item.length, 2);
  // The local node spelled out is treated like no node. Items of another node are accepted without
  // further checks, since the lookups below concern this one.
  if (node == upper(local_node())) node.clear();
  if (!node.empty()) return -1;
  if (l0 == "$*") {
    // With a particular file wanted, as in "$*.*.FILE" or "$*.SUB.FILE", the pattern stays an
    // ordinary item. "$*", "$*.*.*" and "$*.SUB.*" go on and become all volumes if the caller
    // allows it. A partial pattern such as "A*" counts as particular.
    auto other = [](const std::string& s) { return !s.empty() && s != "*"; };
    if ((l1 == "*" && other(l2)) || (other(l1) && other(l2))) return -1;
    if (all_volumes == 0) return -1;
    kind = UT_ENTITY_ALL_VOLUMES;
    return 0;
  }
  int16_t count = 0, pkind = 0;
  FILENAME_SCAN_(item.name, item.length, &count, &pkind, nullptr, FILENAME_SCAN_PATTERNS);
  // A caller that takes patterns gets them back as they are, without the lookups meant for single
  // names.
  if (patterns == -1 && pkind == 1) return -1;
  int16_t pc = 0, pp = 0;
  if (g_lookup(item.name, item.length, &pc, &pp)) return -1;
  // A name on one of the node's volumes: its disk is running.
  if (!NODE_VOLUME_PATH(upper(l0)).empty()) return -1;
  // Neither a process the lookup finds nor a name on a known volume: the name goes into spec for
  // the caller to deal with, and error stays 0.
  kind = UT_ENTITY_NAMED;
  spec.length = item.length;
  std::memcpy(spec.name, item.name, static_cast<size_t>(item.length));
  return 0;
}
