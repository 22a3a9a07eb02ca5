// Process information of the server.
#include "util/ut_procinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_item.h"
#include "util/ut_log.h"
#include "util/ut_parse.h"

namespace {

// File-wide switch read by UT_PROCESSINFO_TYPE_1 and UT_PROCESSINFO_TYPE_3 to choose how many
// attributes they ask for. TYPE_3 tests it twice in one call, when building the request and when
// unpacking the answer, so it must not change in between or the byte offsets would no longer
// match.
bool g_d48 = false;

// Negative counts become 0 and large ones the maximum, so the result can serve as a memory length
// and fits the 16-bit lengths of the interface.
int16_t clamp(int n, int maximum) { return static_cast<int16_t>(n < 0 ? 0 : (n > maximum ? maximum : n)); }

// Copies at most maximum bytes and adds no terminator, so the returned count is the caller's only
// sign of where the text ends. A null out is allowed and gives 0.
int16_t copy_text(char* out, int16_t maximum, const char* text, int n) {
  int16_t c = clamp(n, maximum);
  if (out && c > 0) std::memmove(out, text, static_cast<size_t>(c));
  return out ? c : 0;
}

std::string local_node_name() { return NODE_CURRENT().node_name; }

// A name made local where possible: the local node's prefix is removed.
std::string make_local(std::string s) {
  // An empty text goes back at once, so the localising routine is not called with a length of 0.
  if (s.empty()) return s;
  char buf[64];
  int16_t n = clamp(static_cast<int>(s.size()), 63);
  std::memcpy(buf, s.data(), static_cast<size_t>(n));
  // n is both the input length and the place for the new one, so the string below is built from
  // the shortened text.
  UT_FILENAME_LOCALIFPOSSIBLE(buf, n, &n);
  return std::string(buf, static_cast<size_t>(n));
}

// Reads a decimal number of at most five digits, skipping leading characters
// that are neither digits nor a sign. nullptr when there is none.
const char* read_number(const char* p, const char* end, int32_t& value) {
  while (p < end && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '+') ++p;
  if (p >= end) return nullptr;
  bool neg = false;
  // A sign counts only when a digit follows directly; otherwise the digit count stays 0 and the
  // result is nullptr.
  if (*p == '-' || *p == '+') neg = *p++ == '-';
  int digits = 0;
  int32_t v = 0;
  // The limit of five digits keeps v at 99999 or less, well inside 32 bits. A sixth digit is left
  // unread: "123456" gives 12345 and a pointer to the "6".
  while (p < end && *p >= '0' && *p <= '9' && digits < 5) {
    v = v * 10 + (*p++ - '0');
    ++digits;
  }
  if (digits == 0) return nullptr;
  value = neg ? -v : v;
  // The pointer to the first unread character lets calls be chained. For "2,123" the first call
  // gives 2 and stops at the comma, and the second skips the comma and gives 123.
  return p;
}

// A null handle has -1 in each of its words; a single other word makes it a real one.
bool is_null_handle(const int16_t* h) {
  for (int i = 0; i < UT_PHANDLE_WORDS; ++i)
    if (h[i] != -1) return false;
  return true;
}

// Handles inside a process are native words; the platform's value lists are
// big-endian words.
void handle_from_values(const int16_t* values, int word, int16_t* handle) {
  const char* b = reinterpret_cast<const char*>(values);
  // word counts 16-bit words from the start of the list, hence the factor 2 for the byte offset.
  for (int i = 0; i < UT_PHANDLE_WORDS; ++i) handle[i] = be_get_i16(b, (word + i) * 2);
}

// Reads a length word followed by that many bytes. The length is taken from the list itself, so
// offset must point exactly at a text value.
std::string text_at(const char* b, int offset, int* words) {
  int len = be_get_u16(b, offset);
  // The size in words includes the length word and the pad byte of an odd text: 5 bytes of text
  // give 1 + 3 = 4 words. Callers step over the value with words * 2.
  if (words) *words = 1 + (len + 1) / 2;
  return std::string(b + offset + 2, static_cast<size_t>(len));
}

// The backup member of the pair a process belongs to (a null handle when it
// has none). A process without a name (5), a named one without a backup (4)
// and an unfinished pair (7) are no failure; nor is a process the registry
// does not hold (9: one of the simulated backend, or one that has just
// ended), which has no backup either.
int16_t backup_of(const int16_t* handle, int16_t* backup) {
  int16_t e = PROCESS_GETPAIRINFO_(handle, nullptr, 0, nullptr, nullptr, backup);
  // These four results mean "no backup", so the handle is made null and success returned; callers
  // tell the case apart with is_null_handle.
  if (e == 4 || e == 5 || e == 7 || e == 9) {
    PROCESSHANDLE_NULLIT_(backup);
    return FEOK;
  }
  // The handle is made null on a real error too, so the caller can test it without looking at the
  // error first.
  if (e != FEOK) PROCESSHANDLE_NULLIT_(backup);
  return e;
}

// The creator of a process: the platform's pair information names no
// ancestor, so the ancestor is the process that created it. 0 with the
// mother's handle, 4 when it has none, or the lookup's error.
int16_t creator_of(const char* name, int16_t length, int16_t* mom) {
  int16_t h[UT_PHANDLE_WORDS];
  // Two lookups are needed: the name gives the handle of the process, and the process information
  // of that handle gives its mother's.
  int16_t e = FILENAME_TO_PROCESSHANDLE_(name, length, h);
  if (e != FEOK) return e;
  e = PROCESS_GETINFO_(h, nullptr, 0, nullptr, nullptr, mom);
  if (e != FEOK) return e;
  // A process whose mother's handle is null is reported as PI_NOPROCESS, which
  // UT_PROCESSINFO_ANCESTOR turns into success with an empty text.
  if (is_null_handle(mom)) return PI_NOPROCESS;
  return FEOK;
}

// The descriptor of a handle; for a process that has gone, "\NODE.$:cpu:pin:seq" from the handle.
std::string descriptor_of(const int16_t* h) {
  char buf[64];
  int16_t n = 0;
  if (PROCESSHANDLE_TO_FILENAME_(h, buf, sizeof buf, &n) == FEOK) return std::string(buf, static_cast<size_t>(n));
  int16_t cpu = 0;
  int32_t pin = 0;
  int64_t seq = 0;
  // When the handle cannot be split either, the empty string stands for "no descriptor".
  if (PROCESSHANDLE_DECOMPOSE_(h, &cpu, &pin, nullptr, nullptr, 0, nullptr, &seq) != FEOK) return "";
  char t[64];
  // CPU 2, PIN 123 and sequence 4567 on the node \NODE give "\NODE.$:2:123:4567".
  std::snprintf(t, sizeof t, "%s.$:%d:%d:%lld", local_node_name().c_str(), cpu, pin, static_cast<long long>(seq));
  return t;
}

std::string node_prefixed(const std::string& text, const char* node, int16_t node_length) {
  if (node == nullptr || node_length <= 0) return text;
  std::string n(node, static_cast<size_t>(node_length));
  std::string local = local_node_name();
  // Node names are compared without regard to case, so "\node" counts as the local node "\NODE"
  // and gets no prefix.
  bool same = n.size() == local.size() && std::equal(n.begin(), n.end(), local.begin(), [](char a, char b) {
                return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
              });
  if (same) return text;
  // Only a foreign node is put in front, and the whole text is then cut to 50 bytes.
  return (n + "." + text).substr(0, 50);
}

std::string cpupin_text(int16_t cpu, int16_t pin) {
  char t[16];
  int16_t n = 0;
  UT_FORMAT_OUTPUT_CPUPIN5(cpu, pin, t, sizeof t, &n);
  return std::string(t, static_cast<size_t>(n));
}

// The ancestor's text with the sequence number removed and made local.
int16_t ancestor_text(const char* name, int16_t length, std::string& out) {
  char buf[64];
  int16_t n = 0;
  if (length <= 0) return 0;
  // A failed lookup and a process without an ancestor both end here with 0, leaving out as it was.
  if (UT_PROCESSINFO_ANCESTOR(name, length, buf, 48, n) != FEOK || n == 0) return 0;
  // A text that starts with "$:" keeps its sequence number; UT_PROCESSINFO_ANCESTOR_CP later reads
  // the CPU and PIN out of that form.
  if (!(n > 2 && buf[0] == '$' && buf[1] == ':')) UT_FILENAME_REMOVE_SEQNO(buf, 48, &n);
  out = make_local(std::string(buf, static_cast<size_t>(n)));
  return -1;
}

}  // namespace

void UT_PROCINFO_SET_D48(bool on) { g_d48 = on; }

// Asks for one attribute of one process, given by text, by handle or by CPU and PIN. The values
// come back as the platform's big-endian words, so a handle among them must go through
// handle_from_values before use.
int16_t UT_PROCESS_GETINFOLIST_ITEM(const int16_t* cpu, const int16_t* pin, const char* node, int16_t node_length,
                                    const int16_t* handle, const char* text, int16_t text_length, int16_t attribute,
                                    int16_t* values, int16_t max_words, int16_t* values_words) {
  int16_t h[UT_PHANDLE_WORDS];
  int16_t c = cpu ? *cpu : -1;
  // The platform call takes the PIN by pointer, so it works on a copy and the caller's value stays
  // unchanged.
  int16_t p = pin ? *pin : -1;
  int16_t* pp = pin ? &p : nullptr;
  if (text != nullptr && text_length > 0) {
    // A text takes precedence: it is resolved to a handle, and CPU, PIN and node are cleared so
    // that the handle alone selects the process. The resolver calls back into this routine, but
    // without a text, so the recursion ends there.
    int16_t e = UT_CPUPINNAME_TO_PROCESSHANDLE(text, text_length, h);
    if (e != FEOK) return e;
    handle = h;
    c = -1;
    pp = nullptr;
    node = nullptr;
    node_length = 0;
  }
  int16_t len = 0;
  int16_t e = PROCESS_GETINFOLIST_(c, pp, node, node_length, handle, &attribute, 1, values, max_words, &len);
  if (values_words) *values_words = len;
  return e;
}

// Tries the text as a process name first and, when no name can be taken from it, as CPU and PIN
// with an optional node. On success the handle is in native words, whichever way was taken.
int16_t UT_CPUPINNAME_TO_PROCESSHANDLE(const char* text, int16_t length, int16_t* handle, int16_t* backup_handle) {
  char pname[64];
  int16_t plen = 0;
  int16_t e;
  if (length > 0 && UT_FILENAME_GET_PROCESS_NAME(text, length, pname, 47, &plen) == FEOK && plen > 0) {
    int16_t count = 0;
    // The scan gives the length of the name at the start of the text, and only that part is passed
    // on for the handle.
    e = FILENAME_SCAN_(text, length, &count);
    if (e != FEOK) return e;
    e = FILENAME_TO_PROCESSHANDLE_(text, count, handle);
    if (e != FEOK) return e;
  } else {
    // In the CPU and PIN form at most the first 30 characters are looked at.
    int16_t n = clamp(length, 30);
    const char* p = text;
    const char* end = text + n;
    const char* node = nullptr;
    int16_t node_length = 0;
    if (n > 0 && *p == '\\') {
      // For "\NODE.2,123" the dot is at position 5, so the node is "\NODE" and reading goes on at
      // "2,123". Without a dot the node takes the whole text, no number is left and the result is
      // FEBADNAME.
      const char* dot = static_cast<const char*>(std::memchr(p, '.', static_cast<size_t>(n)));
      node = p;
      node_length = static_cast<int16_t>((dot ? dot : end) - p);
      p = dot ? dot + 1 : end;
    }
    int32_t cpu = 0, pin = 0;
    p = read_number(p, end, cpu);
    if (!p) return FEBADNAME;
    if (!read_number(p, end, pin)) return FEBADNAME;
    int16_t values[UT_PHANDLE_WORDS];
    int16_t c = static_cast<int16_t>(cpu), q = static_cast<int16_t>(pin);
    // Attribute 48 is the process handle. Whatever error the lookup gives, the caller sees
    // FENOSUCHDEV.
    if (UT_PROCESS_GETINFOLIST_ITEM(&c, &q, node, node_length, nullptr, nullptr, 0, 48, values, UT_PHANDLE_WORDS) !=
        FEOK)
      return FENOSUCHDEV;
    // The answer is in big-endian words; the platform's handle routines called later need native
    // ones.
    handle_from_values(values, 0, handle);
  }
  if (backup_handle) return backup_of(handle, backup_handle);
  return FEOK;
}

int16_t UT_PROCESSINFO_TYPE_5(const char* name, int16_t length, int16_t& cpu, int16_t& pin) {
  int16_t h[UT_PHANDLE_WORDS];
  int16_t e = FILENAME_TO_PROCESSHANDLE_(name, length, h);
  if (e != FEOK) return e;
  int16_t c = 0;
  int32_t p = 0;
  // cpu and pin are written only after both steps have succeeded, so a failed call leaves the
  // caller's values alone.
  e = PROCESSHANDLE_DECOMPOSE_(h, &c, &p);
  if (e != FEOK) return e;
  cpu = c;
  pin = static_cast<int16_t>(p);
  return FEOK;
}

int16_t UT_PROCESS_RUNNING(const char* name, int16_t length, int64_t* sequence) {
  int16_t h[UT_PHANDLE_WORDS];
  // Running means here that the name resolves to a handle; a missing or empty name counts as not
  // running.
  if (name == nullptr || length <= 0 || FILENAME_TO_PROCESSHANDLE_(name, length, h) != FEOK) return 0;
  if (sequence && PROCESSHANDLE_DECOMPOSE_(h, nullptr, nullptr, nullptr, nullptr, 0, nullptr, sequence) != FEOK)
    return 0;
  return -1;
}

// The default process lookup of the item lists and the entity-list parser.
int16_t UT_PROCESS_LOOKUP(const char* name, int16_t length, int16_t* cpu, int16_t* pin) {
  int16_t c = 0, p = 0;
  if (name == nullptr || length <= 0 || UT_PROCESSINFO_TYPE_5(name, length, c, p) != FEOK) return 0;
  if (cpu) *cpu = c;
  if (pin) *pin = p;
  return -1;
}

int16_t UT_PROCESS_NAME_SCAN(const char* text, int16_t length) {
  // The first character must be "$", so a name with a node in front is refused here with
  // FEBADNAME.
  if (length < 1 || text == nullptr || text[0] != '$') return FEBADNAME;
  int16_t count = 0;
  return FILENAME_SCAN_(text, length, &count);
}

int16_t UT_PROCESS_STOP(const char* name, int16_t length) {
  int16_t h[UT_PHANDLE_WORDS];
  int16_t e = FILENAME_TO_PROCESSHANDLE_(name, length, h);
  if (e != FEOK) return e;
  return PROCESS_STOP_(h);
}

int16_t UT_PROCESSHANDLE_TO_PROCESSNAME(const int16_t* handle, char* out, int16_t maximum, int16_t* out_length) {
  char buf[64];
  int16_t n = 0;
  int16_t e = PROCESSHANDLE_TO_FILENAME_(handle, buf, 47, &n);
  // The length is cleared before the error test, so it is 0 after a failure and for an unnamed
  // process, which still returns success.
  if (out_length) *out_length = 0;
  if (e != FEOK) return e;
  std::string s = make_local(std::string(buf, static_cast<size_t>(n)));
  if (s.size() >= 2 && s[0] == '$' && s[1] == ':') return FEOK;  // an unnamed process
  int16_t c = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  if (out_length) *out_length = c;
  return FEOK;
}

void UT_PROCESS_NAME4(char* out, int16_t maximum, int16_t* out_length) {
  int16_t h[UT_PHANDLE_WORDS];
  char buf[64];
  int16_t n = 0;
  if (PROCESSHANDLE_GETMINE_(h) != FEOK || PROCESSHANDLE_TO_FILENAME_(h, buf, 47, &n) != FEOK) {
    UT_LOG_EVENT("UNEXPECTED OTHERWISE ELSE");
    // The process stops itself here; the return below only matters if that call comes back, and
    // then out and its length are not set.
    PROCESS_STOP_(nullptr, 0, 1);
    return;
  }
  int16_t c = copy_text(out, maximum, buf, n);
  if (out_length) *out_length = c;
}

// Finds the name of the process now at a CPU and PIN. It returns 0 both for no process and for one
// without a name; time_given tells the two apart, being -1 as soon as the process was found.
int16_t UT_PROCESS_NAME(int16_t cpu, int16_t pin, const char* node, int16_t node_length, char* out, int16_t maximum,
                        int16_t* out_length, int16_t* time_given, int64_t* created) {
  // The order of the attributes fixes the layout of values: the handle (48) takes 10 words, bytes
  // 0 to 19, and the creation time (53) the 8 bytes from 20. That is 14 of the 16 words.
  const int16_t attrs[] = {48, 53};
  int16_t values[16];
  int16_t len = 0;
  int16_t p = pin;
  if (time_given) *time_given = 0;
  if (PROCESS_GETINFOLIST_(cpu, &p, node, node_length, nullptr, attrs, 2, values, 16, &len) != FEOK) return 0;
  int16_t h[UT_PHANDLE_WORDS];
  handle_from_values(values, 0, h);
  // Set before the name is looked at, because UT_PROCESS_NAME2 needs the creation time of an
  // unnamed process as well.
  if (time_given) *time_given = -1;
  if (created) *created = be_get_i64(reinterpret_cast<const char*>(values), 20);
  char name[64];
  int16_t n = 0;
  if (PROCESSHANDLE_DECOMPOSE_(h, nullptr, nullptr, nullptr, name, 47, &n) != FEOK || n == 0) return 0;
  std::string s(name, static_cast<size_t>(n));
  if (node != nullptr && node_length > 0) s = std::string(node, static_cast<size_t>(node_length)) + "." + s;
  s = make_local(s);
  int16_t c = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  if (out_length) *out_length = c;
  return -1;
}

void UT_PROCESS_NAME2(int16_t cpu, int16_t pin, const char* node, int16_t node_length, int64_t time, char* out,
                      int16_t maximum, int16_t* out_length) {
  char name[64];
  int16_t n = 0, given = 0;
  int64_t created = 0;
  std::string s;
  if (UT_PROCESS_NAME(cpu, pin, node, node_length, name, 47, &n, &given, &created)) {
    // A process created after the time of the measurement cannot be the one measured: its CPU and
    // PIN have been used again. With time 1000 and created 1500 the caller gets length 0 instead
    // of a wrong name.
    if (given == -1 && created > time) {
      if (out_length) *out_length = 0;
      return;
    }
    s.assign(name, static_cast<size_t>(n));
  } else {
    // The same test for a process without a name. If no process was found, given is still 0 and
    // the CPU and PIN are shown instead.
    if (given == -1 && created > time) {
      if (out_length) *out_length = 0;
      return;
    }
    s = node_prefixed(cpupin_text(cpu, pin), node, node_length);
  }
  int16_t c = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  if (out_length) *out_length = c;
}

// Builds the text from the caller's values alone, without asking the platform about the process. A
// given name wins over CPU and PIN, and a missing CPU or PIN is shown as 0.
void UT_PROCESS_NAME3(const int16_t* cpu, const int16_t* pin, const char* node, int16_t node_length, const char* name,
                      int16_t name_length, char* out, int16_t maximum, int16_t* out_length) {
  std::string s;
  if (name != nullptr && name_length > 0)
    s.assign(name, static_cast<size_t>(clamp(name_length, 47)));
  else
    s = cpupin_text(cpu ? *cpu : 0, pin ? *pin : 0);
  s = node_prefixed(s, node, node_length);
  int16_t c = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  if (out_length) *out_length = c;
}

int16_t UT_REFORMAT_CPUPIN(const char* text, int16_t length, char* out, int16_t maximum, int16_t& out_length) {
  int16_t cpu = 0, pin = 0;
  // Text that is not a CPU and PIN returns 0 with out and out_length untouched.
  if (!UT_INPUT_CPUPIN(text, length, &cpu, &pin)) return 0;
  std::string s = cpupin_text(cpu, pin);
  out_length = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  return -1;
}

void UT_PROCESS_TYPE(int16_t type, char& out) { out = type == 0 ? '1' : (type == 1 ? '2' : '0'); }
// Either condition is enough for "P". UT_BACKUP makes the same test and answers "F" where this
// gives "P", so the two must be changed together.
void UT_PRIMARYBACKUP(int16_t first, int16_t second, char& out) { out = (first == 0 || second == 1) ? 'P' : 'B'; }
void UT_BACKUP(int16_t first, int16_t second, char& out) { out = (first == 0 || second == 1) ? 'F' : 'T'; }

void UT_PROCESS_STATE_ASCII(int16_t state, char* out, int16_t maximum, int16_t* out_length) {
  // The position in the table is the state number, so entries must keep their order, the reserved
  // one included.
  static const char* const kTexts[] = {"Unallocated process",
                                       "Starting",
                                       "Runnable",
                                       "Suspended",
                                       "(reserved)",
                                       "Debug breakpoint",
                                       "Debug trap or signal",
                                       "Debug request",
                                       "Inspect memory-access breakpoint",
                                       "Inspect breakpoint",
                                       "Inspect trap or signal",
                                       "Inspect request",
                                       "Saveabend",
                                       "Terminating",
                                       "XIO initialization"};
  int s = state & 0x1F;
  const char* t = s <= 14 ? kTexts[s] : "???";
  // At least one byte is written even for a maximum of 0 or less, so out must have room for it.
  if (maximum < 1) maximum = 1;
  // The whole field is blanked first, so a short text is padded with spaces to the full maximum.
  std::memset(out, ' ', static_cast<size_t>(maximum));
  int16_t c = copy_text(out, maximum, t, static_cast<int>(std::strlen(t)));
  if (out_length) *out_length = c;
}

void UT_PROCESS_STATE_ASCII_CHAR(int16_t state, char out[2]) {
  int s = state & 0x1F;
  // The code is the state plus one, leaving 00 for an unknown state: state 2 gives "03" and state
  // 14 gives "15". The two digits get no terminator.
  int code = s <= 14 ? s + 1 : 0;
  out[0] = static_cast<char>('0' + code / 10);
  out[1] = static_cast<char>('0' + code % 10);
}

int16_t UT_PROCESSINFO_ANCESTOR(const char* name, int16_t length, char* out, int16_t maximum, int16_t& out_length) {
  out_length = 0;
  if (name == nullptr || length <= 0) return FEOK;
  int16_t mom[UT_PHANDLE_WORDS];
  int16_t e = creator_of(name, length, mom);
  // No ancestor and a CPU that is down are not errors for the caller: the result is success with
  // length 0. Callers must therefore test the length as well, as ancestor_text does.
  if (e == PI_NOPROCESS || e == PI_CPUDOWN) return FEOK;
  if (e != FEOK) return e;
  std::string d = descriptor_of(mom);
  out_length = copy_text(out, maximum, d.data(), static_cast<int>(d.size()));
  return FEOK;
}

int16_t UT_PROCESSINFO_ANCESTOR_NS(const char* name, int16_t length, char* out, int16_t maximum, int16_t* out_length) {
  if (out_length) *out_length = 0;
  std::string s;
  if (!ancestor_text(name, length, s)) return 0;
  int16_t c = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  if (out_length) *out_length = c;
  return -1;
}

// Like UT_PROCESSINFO_ANCESTOR_NS, except that an unnamed ancestor is shown by CPU and PIN instead
// of by its "$:" descriptor.
int16_t UT_PROCESSINFO_ANCESTOR_CP(const char* name, int16_t length, char* out, int16_t maximum, int16_t* out_length) {
  if (out_length) *out_length = 0;
  std::string s;
  if (!ancestor_text(name, length, s)) return 0;
  // From "$:2:123:4567" the reading starts after the first two characters, gives CPU 2, steps over
  // the colon and gives PIN 123; the sequence number is ignored.
  if (s.size() > 2 && s[0] == '$' && s[1] == ':') {
    const char* p = s.data() + 2;
    const char* end = s.data() + s.size();
    int32_t cpu = 0, pin = 0;
    const char* q = nullptr;
    // The digit is checked first because read_number would skip other characters and accept a
    // sign. A descriptor of another form returns 0 with length 0.
    if (p < end && *p >= '0' && *p <= '9') q = read_number(p, end, cpu);
    if (q == nullptr || q >= end) return 0;
    ++q;  // the separator
    if (q >= end || *q < '0' || *q > '9' || !read_number(q, end, pin)) return 0;
    s = cpupin_text(static_cast<int16_t>(cpu), static_cast<int16_t>(pin));
  }
  int16_t c = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  if (out_length) *out_length = c;
  return -1;
}

int16_t UT_PROCESSINFO_MOM_NS(int16_t cpu, int16_t pin, char* out, int16_t maximum, int16_t& out_length) {
  int16_t values[UT_PHANDLE_WORDS];
  int16_t c = cpu, p = pin;
  // Attribute 40 is the mother's handle, asked for by the CPU and PIN of the child.
  int16_t e = UT_PROCESS_GETINFOLIST_ITEM(&c, &p, nullptr, 0, nullptr, nullptr, 0, 40, values, UT_PHANDLE_WORDS);
  if (e != FEOK) return e;
  int16_t h[UT_PHANDLE_WORDS];
  handle_from_values(values, 0, h);
  int16_t mcpu = 0;
  int32_t mpin = 0, node_number = 0;
  int64_t seq = 0;
  char name[64];
  int16_t n = 0;
  e = PROCESSHANDLE_DECOMPOSE_(h, &mcpu, &mpin, &node_number, name, 47, &n, &seq);
  if (e != FEOK) return e;
  std::string s;
  if (n > 0) {
    s.assign(name, static_cast<size_t>(n));
  } else {
    char t[64];
    int16_t tl = 0;
    // A mother without a name is shown by CPU, PIN and sequence number.
    UT_FORMAT_OUTPUT_CPUPIN_EXT(mcpu, static_cast<int16_t>(mpin), seq, t, sizeof t, &tl);
    s.assign(t, static_cast<size_t>(tl));
  }
  // A mother on another node gets the node number, not its name, as prefix: $KAVO on node 12
  // becomes "\12.$KAVO".
  if (node_number != NODE_CURRENT().node_number) {
    char t[16];
    std::snprintf(t, sizeof t, "\\%d", static_cast<int>(node_number));
    s = std::string(t) + "." + s;
  }
  out_length = copy_text(out, maximum, s.data(), static_cast<int>(s.size()));
  return FEOK;
}

int16_t UT_PROCESSINFO_TYPE_1(const char* text, int16_t text_length, int16_t& cpu, int16_t& pin,
                              uint8_t record[UT_PROCSUMMARY_LEN], int16_t& error, int16_t* error_detail) {
  // Cleared first, so the record is all zero after a failure and attributes not asked for read as
  // zero.
  std::memset(record, 0, UT_PROCSUMMARY_LEN);
  // With a text, cpu and pin are outputs and are filled from the process it names; without one
  // they are the input that selects the process.
  if (text != nullptr && text_length > 0) {
    int16_t h[UT_PHANDLE_WORDS];
    int16_t e = UT_CPUPINNAME_TO_PROCESSHANDLE(text, text_length, h);
    if (e == FEOK) {
      int32_t p = 0;
      e = PROCESSHANDLE_DECOMPOSE_(h, &cpu, &p);
      if (e == FEOK) pin = static_cast<int16_t>(p);
    }
    if (e != FEOK) {
      error = e;
      return 0;
    }
  }
  // The order is the layout of the record. The last three belong to the later releases and must
  // stay at the end, because count drops them by asking for only the first 10.
  const int16_t attrs[] = {28, 42, 43, 54, 31, 32, 2, 30, 53, 63, 76, 77, 100};
  int16_t count = g_d48 ? 13 : 10;
  int16_t values[UT_PROCSUMMARY_LEN / 2];
  int16_t len = 0, detail = 0, p = pin;
  int16_t e = PROCESS_GETINFOLIST_(cpu, &p, nullptr, 0, nullptr, attrs, count, values, UT_PROCSUMMARY_LEN / 2, &len,
                                   &detail);
  error = e;
  if (error_detail) *error_detail = detail;
  if (e != FEOK) return 0;
  std::memcpy(record, values, static_cast<size_t>(std::min(len * 2, UT_PROCSUMMARY_LEN)));
  // A value with its high bit set reads as negative in a signed word and is shown as the largest
  // one instead: 40000 would read as -25536 and becomes 32767.
  if (be_get_i16(record, 6) < 0) be_put_i16(record, 6, 32767);
  return -1;
}

int16_t UT_PROCESSINFO_TYPE_2(const char* text, int16_t length, const UT_TYPE2A_OUT& out) {
  int16_t h[UT_PHANDLE_WORDS];
  int16_t e = UT_CPUPINNAME_TO_PROCESSHANDLE(text, length, h);
  // When the text cannot be resolved, none of the caller's output fields is touched.
  if (e != FEOK) return e;
  return UT_PROCESSINFO_TYPE_2A(h, out);
}

// Fills just the groups whose pointers are set, each on its own, so a failure in one does not stop
// the others. The result is the first error met, and a group after it may still hold good values.
int16_t UT_PROCESSINFO_TYPE_2A(const int16_t* handle, const UT_TYPE2A_OUT& out) {
  int16_t first = FEOK;
  auto note = [&](int16_t e) {
    if (first == FEOK) first = e;
  };
  if (out.cpu && out.pin) {
    int16_t c = 0;
    int32_t p = 0;
    int16_t e = PROCESSHANDLE_DECOMPOSE_(handle, &c, &p);
    if (e == FEOK) {
      *out.cpu = c;
      *out.pin = static_cast<int16_t>(p);
    }
    note(e);
  }
  if (out.backup_cpu && out.backup_pin) {
    int16_t b[UT_PHANDLE_WORDS];
    note(backup_of(handle, b));
    int16_t c = -1;
    int32_t p = -1;
    // No backup, or one that cannot be split, is reported as CPU -1 and PIN -1. The first of these
    // is no error, as backup_of has already returned success for it.
    if (is_null_handle(b) || PROCESSHANDLE_DECOMPOSE_(b, &c, &p) != FEOK) c = -1, p = -1;
    *out.backup_cpu = c;
    *out.backup_pin = static_cast<int16_t>(p);
  }
  if (out.program && out.program_length) {
    char buf[64];
    int16_t n = 0;
    int16_t e = PROCESS_GETINFO_(handle, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, buf, 47, &n);
    *out.program_length = 0;
    std::string s;
    if (e == FEOK) {
      s.assign(buf, static_cast<size_t>(n));
    } else if (e == FENOTFOUND) {
      // A process the platform did not create (any process of the host):
      // its program file from its attributes.
      std::vector<int16_t> values(514);
      int16_t words = 0;
      // Attribute 4 is the program file as a counted text. Its result replaces FENOTFOUND in e, so
      // a successful second try leaves no error behind.
      e = UT_PROCESS_GETINFOLIST_ITEM(nullptr, nullptr, nullptr, 0, handle, nullptr, 0, 4, values.data(), 514, &words);
      if (e == FEOK) s = text_at(reinterpret_cast<const char*>(values.data()), 0, nullptr);
    }
    if (e == FEOK) {
      s = make_local(s);
      *out.program_length = copy_text(out.program, out.program_max, s.data(), static_cast<int>(s.size()));
    }
    note(e);
  }
  if (out.attr93 && out.attr93_length) {
    // 514 words are 1028 bytes: the length word and up to 1026 bytes of text.
    std::vector<int16_t> values(514);
    int16_t words = 0;
    int16_t e = UT_PROCESS_GETINFOLIST_ITEM(nullptr, nullptr, nullptr, 0, handle, nullptr, 0, 93, values.data(), 514,
                                            &words);
    *out.attr93_length = 0;
    if (e == FEOK) {
      std::string s = text_at(reinterpret_cast<const char*>(values.data()), 0, nullptr);
      *out.attr93_length = copy_text(out.attr93, out.attr93_max, s.data(), static_cast<int>(s.size()));
    }
    note(e);
  }
  return first;
}

namespace {

// Writes a length word and the text without padding. The rest of the field keeps its content, so
// the record must be zeroed beforehand. A login of 32 bytes at offset 232 ends at 266, exactly
// where the further attributes begin.
void put_text_field(uint8_t* rec, int offset, int maximum, const std::string& s) {
  int16_t n = clamp(static_cast<int>(s.size()), maximum);
  be_put_i16(rec, offset, n);
  std::memcpy(rec + offset + 2, s.data(), static_cast<size_t>(n));
}

}  // namespace

// Returns one batch of status records, 0 with count set or 1 when there is nothing more or the
// search cannot be made. cpu and pin hold the position: the caller passes them back unchanged for
// the next batch, and a CPU of 16 marks the end. A batch can return 0 with a count of 0, so only
// the result 1 ends the loop.
int16_t UT_PROCESSINFO_TYPE_3(int16_t& cpu, int16_t& pin, const char* node, int16_t node_length, int16_t& batch_cpu,
                              uint8_t* records, int16_t max_records, int16_t& count, const UT_TYPE3_SEARCH* search) {
  count = 0;
  // Must come before the search options are applied. Searches for one CPU or one process end by
  // setting cpu to 16, and would start again if s.cpu were put in first.
  if (cpu >= 16) return 1;
  UT_TYPE3_SEARCH none;
  const UT_TYPE3_SEARCH& s = search ? *search : none;
  int n = std::clamp<int>(max_records, 0, UT_PROCSTATUS_MAX);
  if (n == 0) return 1;
  // 164 words are one full record of 328 bytes. The buffer holds three quarters of the batch at
  // full size, as the texts are often shorter: for 49 records, 37 * 164 = 6068 words, which fits
  // the 16-bit length of the call.
  int value_words = (n - n / 4) * 164;
  std::vector<int16_t> values(static_cast<size_t>(value_words));

  // The order must match the unpacking below: first the attributes that fill the 132 fixed bytes,
  // then the counted texts 4, 5 and 82.
  std::vector<int16_t> attrs = {1,  2,  7,  28, 30, 31, 32, 36, 37, 38, 41, 42, 43, 44, 45, 47, 48,
                                49, 50, 51, 53, 54, 57, 59, 63, 64, 40, 6,  90, 94, 4,  5,  82};
  if (g_d48) {
    // These 16 attributes follow the texts and make up the 62 bytes copied to UT_PS_FURTHER; a
    // change here needs the same change there and in the record length.
    for (int16_t a : {76, 77, 100}) attrs.push_back(a);
    for (int16_t a = 102; a <= 113; ++a) attrs.push_back(a);
    attrs.push_back(119);
  }

  // The search list: the priority (all) first, then each search asked for.
  std::vector<int16_t> srch = {3};
  // sv holds the search values in the same order as the attribute numbers in srch, so the two must
  // grow together.
  std::vector<uint8_t> sv(2);
  be_put_i16(sv.data(), 0, 255);
  auto add_text = [&](int16_t attr, const char* t, int16_t len) {
    len = clamp(len, 1024);
    srch.push_back(attr);
    size_t at = sv.size();
    // The text is padded to an even length because the list is passed as words: 5 bytes take 6, or
    // 8 with the length. Resizing can move the buffer, so its address is taken again afterwards.
    sv.resize(at + 2 + static_cast<size_t>((len + 1) & ~1), 0);
    be_put_i16(sv.data(), static_cast<int>(at), len);
    std::memcpy(sv.data() + at + 2, t, static_cast<size_t>(len));
  };
  auto add_word = [&](int16_t attr, int16_t v) {
    srch.push_back(attr);
    size_t at = sv.size();
    sv.resize(at + 2);
    be_put_i16(sv.data(), static_cast<int>(at), v);
  };
  if (s.hometerm && s.hometerm_length > 0) add_text(5, s.hometerm, s.hometerm_length);
  if (s.program && s.program_length > 0) add_text(4, s.program, s.program_length);
  if (s.access_flag == -1) add_word(2, s.access_value);
  if (s.type_flag == -1) add_word(28, s.type_value);

  int16_t option = PI_SEARCH_ALL;
  bool single_cpu = s.cpu_flag == -1;
  if (s.process_flag == -1 && s.process_text != nullptr) {
    int16_t tl = 0;
    // The length in front of the text is copied bytewise, since a char pointer need not be aligned
    // for a 16-bit read.
    std::memcpy(&tl, s.process_text, sizeof tl);
    int16_t c = 0, p = 0;
    UT_TYPE2A_OUT o;
    o.cpu = &c;
    o.pin = &p;
    if (UT_PROCESSINFO_TYPE_2(s.process_text + 2, tl, o) != FEOK) return 1;
    cpu = c;
    pin = p;
    // A single process is fetched directly by CPU and PIN, so the search list built above is not
    // sent.
    option = PI_SEARCH_NONE;
    single_cpu = true;
  }
  // Comes after the process lookup, so a CPU asked for replaces the one found there.
  if (s.cpu_flag == -1) cpu = s.cpu;

  int16_t len = 0, detail = 0, e = 0;
  // Every batch of the search on the listing of its first.
  struct PASS_SCOPE {
    // The listing is set for the life of this object and taken away by the destructor, which
    // covers the early returns inside the loop as well.
    explicit PASS_SCOPE(uint64_t* pass) { PI_SEARCH_PASS(pass); }
    ~PASS_SCOPE() { PI_SEARCH_PASS(nullptr); }
  } pass_scope(s.pass);
  for (;;) {
    // Kept apart because cpu may already point to the next CPU on return, while the records belong
    // to this one.
    batch_cpu = cpu;
    len = 0;
    detail = 0;
    if (option == PI_SEARCH_NONE) {
      int16_t p = pin;
      e = PROCESS_GETINFOLIST_(cpu, &p, node, node_length, nullptr, attrs.data(), static_cast<int16_t>(attrs.size()),
                               values.data(), static_cast<int16_t>(value_words), &len, &detail);
    } else {
      // The caller's pin is passed itself, so the platform can leave the place to go on from; -1
      // there means this CPU is finished.
      e = PROCESS_GETINFOLIST_(cpu, &pin, node, node_length, nullptr, attrs.data(),
                               static_cast<int16_t>(attrs.size()), values.data(), static_cast<int16_t>(value_words),
                               &len, &detail, option, srch.data(), static_cast<int16_t>(srch.size()),
                               reinterpret_cast<const int16_t*>(sv.data()), static_cast<int16_t>(sv.size() / 2));
    }
    // PI_MORE counts as a result only if at least one process was returned. Other errors are taken
    // as a CPU with nothing to give, and the loop tries the next one from PIN 0.
    if (e == FEOK || e == PI_NOPROCESS || (e == PI_MORE && detail > 0)) break;
    if (single_cpu) return 1;
    pin = 0;
    if (++cpu >= 16) return 1;
  }
  if (e == PI_NOPROCESS) detail = 0;
  if (option == PI_SEARCH_NONE) {
    // One process: nothing follows it.
    pin = 0;
    if (++cpu >= 16 || single_cpu) cpu = 16;
  } else if (pin == -1) {
    // The CPU is finished: the next batch starts at PIN 0 of the following one, or ends the search
    // when only this CPU was wanted.
    pin = 0;
    if (single_cpu)
      cpu = 16;
    else
      ++cpu;
  }

  const char* b = reinterpret_cast<const char*>(values.data());
  int at = 0;  // bytes
  int returned = detail;
  // Short texts can let more processes into the buffer than the caller has room for; the surplus
  // is fetched again by the next batch.
  int taken = std::min(returned, n);
  for (int i = 0; i < taken; ++i) {
    uint8_t* rec = records + i * UT_PROCSTATUS_LEN;
    std::memset(rec, 0, UT_PROCSTATUS_LEN);
    std::memcpy(rec, b + at, 132);
    at += 132;
    // Program, home terminal and login vary in size, so the place of each later value is known
    // only after the one before it has been read.
    int w = 0;
    put_text_field(rec, UT_PS_PROGRAM, 47, make_local(text_at(b, at, &w)));
    at += w * 2;
    put_text_field(rec, UT_PS_HOMETERM, 47, make_local(text_at(b, at, &w)));
    at += w * 2;
    put_text_field(rec, UT_PS_LOGIN, 32, text_at(b, at, &w));
    at += w * 2;
    if (g_d48) {
      std::memcpy(rec + UT_PS_FURTHER, b + at, 62);
      at += 62;
    }
    // A page count with the high bit set would read as negative; it is shown as 32767.
    if (be_get_i16(rec, UT_PS_PAGES_WORD * 2) < 0) be_put_i16(rec, UT_PS_PAGES_WORD * 2, 32767);
  }
  count = static_cast<int16_t>(taken);
  if (taken < returned) {
    // Resume at the first process not taken.
    pin = be_get_i16(b, at + UT_PS_PIN_WORD * 2);
    cpu = batch_cpu;
  }
  return 0;
}

int16_t UT_PROCESSINFO_TYPE_4(int16_t cpu, int16_t pin, UT_TYPE4_OUT& out) {
  // The order is the layout read below: a text, two single words, then three texts. Adding or
  // moving an attribute shifts everything after it.
  const int16_t attrs[] = {4, 7, 28, 39, 5, 82};
  int16_t values[70];
  int16_t len = 0, p = pin;
  int16_t e = PROCESS_GETINFOLIST_(cpu, &p, nullptr, 0, nullptr, attrs, 6, values, 70, &len);
  // On failure out is left as it was, lengths included.
  if (e != FEOK) return e;
  const char* b = reinterpret_cast<const char*>(values);
  int at = 0, w = 0;
  std::string program = make_local(text_at(b, at, &w));
  at += w * 2;
  out.subtype = be_get_i16(b, at);
  out.type = be_get_i16(b, at + 2);
  at += 4;
  std::string desc = text_at(b, at, &w);
  at += w * 2;
  std::string home = make_local(text_at(b, at, &w));
  at += w * 2;
  std::string login = text_at(b, at, &w);
  char dev[64];
  int16_t dl = 0;
  // When no device can be taken from the descriptor its length is 0, and the other fields are
  // still returned.
  if (FILENAME_DECOMPOSE_(desc.data(), static_cast<int16_t>(desc.size()), dev, sizeof dev, &dl, 0, 0, 4) != FEOK)
    dl = 0;
  out.device_length = copy_text(out.device, out.device_max, dev, dl);
  out.program_length = copy_text(out.program, out.program_max, program.data(), static_cast<int>(program.size()));
  out.hometerm_length = copy_text(out.hometerm, out.hometerm_max, home.data(), static_cast<int>(home.size()));
  out.login_length = copy_text(out.login, out.login_max, login.data(), static_cast<int>(login.size()));
  return FEOK;
}
