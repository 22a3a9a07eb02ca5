// Code-to-text tables: device types, processor types, file structures, SQL
// object types, Expand and SPI states, stop modes, security codes.
#include "util/ut_codes.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/proc/procinfo.h"

namespace {

// Maps numeric codes to short display texts in caller-supplied fields, which get no terminating
// null. Device types are looked up in a table whose rows may point to a list of subtypes; the
// other routines choose by switch, array index or comparison. Most finish in text_only or
// blank_filled, which cut the text to the caller's maximum and give the length that set_len passes
// back. UT_CPU_DESCRIPTION tries UT_CPU_SHORT_NAME first and falls back to UT_CPU_TYPE. The tables
// are constant, so no call depends on an earlier one.
struct Sub {
  int16_t subtype;
  // A null text ends the list; the search tests this and not the -1 beside it, so every list needs
  // that last entry.
  const char* text;
};

struct Dev {
  int16_t type;
  // Used when the type has no subtype list or the subtype is not in it: type 3 with subtype 99
  // gives "Disk".
  const char* other;
  const Sub* subs;
};

// Subtype 0 is missing here because UT_ACTUAL_DEVICE_TYPE_ASCII settles it from the qualifier
// before it reads the list.
const Sub s0[] = {{1, "CMI"}, {2, "Security Monitor"}, {3, "Routermon"}, {5, "OSS Name Server"},
                  {6, "System configuration support"}, {7, "TFDS"}, {28, "NetBatch"}, {30, "Device simulation"},
                  {31, "Spool Collector"}, {48, "TFTP server process"}, {49, "SNMP trap multiplexor"}, {-1, nullptr}};
const Sub s1[] = {{1, "$0.#ZSPI ($0 opened for SPI)"}, {2, "Compatibility distributor"}, {-1, nullptr}};
const Sub s3[] = {{23, "Disk - 1GB (4240)"}, {29, "Disk - 2GB (4250)"}, {30, "Disk - 4GB (4260)"},
                  {36, "Disk - Virtual disk"}, {41, "Disk - 4GB  (4604)"}, {42, "Disk - 8GB  (4608/4609)"},
                  {43, "Disk - 18GB (4618/4619)"}, {44, "Disk - 36GB (4636/4637)"}, {45, "Disk - 72GB (4672)"},
                  {48, "Disk - 18GB with Servernet DA"}, {56, "Disk - Optical"}, {-1, nullptr}};
const Sub s4[] = {{6, "Tape - (5160/5170)"}, {9, "Tape - (5190/5194)"}, {11, "Tape - DAT (5142)"}, {-1, nullptr}};
const Sub s6[] = {{4, "Terminal (6526,6528,653x)"}, {-1, nullptr}};
const Sub s11[] = {{40, "EnvoyACP/XF - FRMEXF or SDLCXF"}, {41, "EnvoyACP/XF - HDLCXF"},
                   {42, "EnvoyACP/XF - ADCCP"}, {43, "EnvoyACP/XF - Frame protocol"}, {-1, nullptr}};
const Sub s19[] = {{0, "IPX/SPX - Manager process"}, {1, "IPX/SPX - Protocol process"}, {-1, nullptr}};
const Sub s20[] = {{4, "TMF TMP"}, {-1, nullptr}};
const Sub s24[] = {{0, "OSS Monitor"}, {-1, nullptr}};
const Sub s27[] = {{5, "FOX - $IPB1 TorusNet"}, {6, "FOX - TorusNet Service Manager"}, {-1, nullptr}};
const Sub s43[] = {{1, "SLSA Monitor process (LAN MON)"}, {-1, nullptr}};
const Sub s50[] = {{3, "WANMGR"}, {4, "WANBOOT"}, {63, "Subsystem Control Point (SCP)"}, {-1, nullptr}};
const Sub s51[] = {{0, "Line Interface unit (LIU)"}, {1, "Bisynchronous (BISYNC)"}, {2, "ADCCP"}, {3, "TINET"},
                   {4, "MPSB Burroughs multipoint"}, {-1, nullptr}};
const Sub s56[] = {{63, "PAM/PAMMAN"}, {-1, nullptr}};
const Sub s58[] = {{0, "SNAX - SDLC"}, {1, "SNAX - 6100"}, {2, "SNAX - SNAXLINK"}, {3, "SNAX - Over X.25"},
                   {4, "SNAX - TLAM Token Ring"}, {-1, nullptr}};
// The search is linear, so entries need no order and several subtypes can repeat one text.
const Sub s63[] = {{0, "Expand - Single Line handler"}, {5, "Expand - Single Line handler"},
                   {1, "Expand - Multi-line handler"}, {2, "Expand - Multi-line handler"},
                   {6, "Expand - Multi-line handler"}, {3, "Expand - NETCLUSTER FOX Line handler"},
                   {30, "Expand - Manager Process ($ZEXP)"}, {-1, nullptr}};

// The first row with a matching type decides, so a second row for the same type would never be
// reached.
const Dev devices[] = {
    {0, "Process", s0},
    {1, "$0 or alternate collector", s1},
    {3, "Disk", s3},
    {4, "Tape", s4},
    {6, "Terminal", s6},
    {8, "Open SCSI", nullptr},
    {9, "X25AM process-to-process", nullptr},
    {11, "EnvoyACP/XF", s11},
    {13, "SNAX Service Manager", nullptr},
    {14, "SNALU", nullptr},
    {19, "IPX/SPX", s19},
    {20, "TMF", s20},
    {21, "TMF", s20},
    {22, "TMF", s20},
    {23, "TMF", s20},
    {24, "OSS", s24},
    {25, "Storage Pool process(SMF)", nullptr},
    {27, "FOX - IPB Monitor", s27},
    {28, "Expand - $ZNUP (Network Utility Process)", nullptr},
    {29, "NonStop Kernel maintenance I/O process", nullptr},
    {31, "Nonstop SNMP Agent", nullptr},
    {43, "SLSA Manager process", s43},
    {45, "QIO Monitor Process", nullptr},
    {46, "Telnet Server Process", nullptr},
    {48, "TCP/IP", nullptr},
    {49, "SNAX/CDF", nullptr},
    {50, "CSM", s50},
    {51, "CSM", s51},
    {52, "SMF Master Process", nullptr},
    {53, "ATP6100", nullptr},
    {55, "Open Systems Interconnection (OSI)", nullptr},
    {56, "Multilan", s56},
    {57, "GDS", nullptr},
    {58, "SNAX", s58},
    {61, "X.25", nullptr},
    {62, "Expand - $NCP (Network Control Process)", nullptr},
    {63, "Expand - Line handler", s63},
    {65, "Storage - $ZZSTO (Subsystem Manager)", nullptr},
    {66, "Nonstop Kernel Management", nullptr},
    {67, "SCSI Lock Management", nullptr},
    {68, "Parallel TCP/IP V4", nullptr},
    {72, "TCP/IP V6", nullptr},
};

// Copies without a terminator and returns the bytes written; the rest of the field keeps its old
// content. "Process" with a maximum of 4 writes "Proc" and returns 4. A negative maximum writes
// nothing.
int16_t text_only(const char* text, char* field, int16_t maximum) {
  int n = static_cast<int>(std::strlen(text));
  if (maximum < n) n = maximum < 0 ? 0 : maximum;
  std::memcpy(field, text, static_cast<size_t>(n));
  return static_cast<int16_t>(n);
}

// The blanks must go in before the text, or they would wipe it out. The result counts the text
// only: "UP" in a field of 8 returns 2, followed by six blanks.
int16_t blank_filled(const char* text, char* field, int16_t maximum) {
  if (maximum > 0) std::memset(field, ' ', static_cast<size_t>(maximum));
  return text_only(text, field, maximum);
}

// buf must hold 16 bytes; the text takes 14 and its null one more. The cast to unsigned keeps the
// number at five digits, so -1 prints as 65535.
void fallback(int16_t code, char* buf) {
  std::snprintf(buf, 16, "Unknown  %05u", static_cast<unsigned>(static_cast<uint16_t>(code)));
}

void set_len(int16_t* length, int16_t n) {
  if (length) *length = n;
}

// One character per state: 9 gives '9', 10 gives 'a', 24 gives 'o'. Callers check the range first.
char state_code(int16_t state) {
  return state < 10 ? static_cast<char>('0' + state) : static_cast<char>('a' + state - 10);
}

}  // namespace

// Writes only the text, with no blank fill. A type outside the table leaves the text empty, so the
// field is untouched and the length is 0.
void UT_ACTUAL_DEVICE_TYPE_ASCII(int16_t type, int16_t subtype, int16_t qualifier, char* field, int16_t maximum,
                                 int16_t* length) {
  const char* text = "";
  for (const auto& d : devices) {
    if (d.type != type) continue;
    text = d.other;
    // For type 0 with subtype 0 the qualifier alone decides, and the break after the switch leaves
    // the device loop. Qualifiers without a case, such as -1 or 3, give "Process".
    if (type == 0 && subtype == 0) {
      switch (qualifier) {
        case 0: text = "Monitor"; break;
        case 1: text = "Memory Manager"; break;
        case 2: text = "Messenger"; break;
        case 4: text = "TMF Monitor"; break;
        default: text = "Process"; break;
      }
      break;
    }
    for (const Sub* s = d.subs; s && s->text; ++s) {
      if (s->subtype == subtype) {
        text = s->text;
        break;
      }
    }
    break;
  }
  set_len(length, text_only(text, field, maximum));
}

// Writes at most seven characters, blank padded. In a wider field the bytes after the seventh stay
// as they were, so the caller has to blank them.
void UT_CPU_TYPE(int16_t type, int16_t subtype, char* field, int16_t maximum) {
  const char* text = "NEW";
  switch (type) {
    case 0: text = ""; break;
    case 1: text = "TNSII"; break;
    case 2: text = "TXP"; break;
    case 3: text = "VLX"; break;
    case 4: text = "CLX"; break;
    case 5: text = "CYCLONE"; break;
    case 6: text = "NSR-L"; break;
    case 7:
      text = subtype == 2 ? "K10,000" : subtype == 3 ? "K20,000" : subtype == 4 ? "NSR-K" : "NEW";
      break;
    case 8: text = subtype == 0 ? "S7000" : "NEW"; break;
    case 9:
      switch (subtype) {
        case 0: text = "S70,000"; break;
        case 1: text = "S72,000"; break;
        case 2: text = "S74,000"; break;
        case 3: text = "S76,000"; break;
        case 4: text = "S86,000"; break;
        case 5: text = "S88,000"; break;
        case 10: text = "S7400"; break;
        case 11: text = "S7600"; break;
        case 13: text = "S78,000"; break;
        case 14: text = "S7800"; break;
        default: text = "NEW"; break;
      }
      break;
    default: break;
  }
  // Exactly as long as the longest texts, such as "CYCLONE" and "K10,000". A longer text in the
  // switch would overrun it, so this size and the 7 below must grow with it.
  char t[7];
  std::memset(t, ' ', sizeof t);
  std::memcpy(t, text, std::strlen(text));
  int n = maximum < 7 ? (maximum < 0 ? 0 : maximum) : 7;
  std::memcpy(field, t, static_cast<size_t>(n));
}

// "Model(R) X 1234 CPU @ 2GHz" becomes "Model X 1234", 12 characters. With a width of 8 that is
// too long, so the result is "1234". A name made up of dropped words gives an empty string.
std::string UT_CPU_SHORT_NAME(std::string_view model_name, size_t width) {
  // Without an '@', find returns npos and substr keeps the whole name.
  const std::string_view name = model_name.substr(0, model_name.find('@'));
  std::string s;
  for (size_t i = 0; i < name.size();) {
    // Length of the trademark mark starting at this position, or 0. The whole mark turns into one
    // blank, so words joined only by a mark stay apart.
    size_t mark = 0;
    for (std::string_view m : {"(R)", "(r)", "(TM)", "(tm)"})
      if (name.substr(i, m.size()) == m) mark = m.size();
    // isprint is undefined for negative values, so bytes above 127 must be cast to unsigned first.
    const bool shown = mark == 0 && std::isprint(static_cast<unsigned char>(name[i]));
    s += shown ? name[i] : ' ';
    i += mark == 0 ? 1 : mark;
  }
  // Works on a copy: comparisons ignore case while the words kept retain their spelling.
  auto lower = [](std::string w) {
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
  };
  std::vector<std::string> words;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = s.find(' ', i);
    if (j == std::string::npos) j = s.size();
    // Trailing blanks leave i and j both at the end of the string; no empty word may be stored
    // then.
    if (j > i) {
      const std::string w = s.substr(i, j - i), l = lower(w);
      if (l == "with") break;
      // The size test must come before the compare: for a shorter word the start position would
      // wrap around and compare would throw. "64-Core" is dropped, a bare "-core" stays.
      const bool noise = l == "intel" || l == "amd" || l == "genuineintel" || l == "authenticamd" || l == "cpu" ||
                         l == "processor" || (l.size() > 5 && l.compare(l.size() - 5, 5, "-core") == 0);
      if (!noise) words.push_back(w);
    }
    i = j;
  }
  std::string all;
  for (const std::string& w : words) all += (all.empty() ? "" : " ") + w;
  if (all.size() <= width) return all;
  // Points into words, which must not change from here on. Of equally long words with a digit the
  // first wins, because only a longer one replaces it.
  const std::string* number = nullptr;
  for (const std::string& w : words)
    if (std::any_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        (!number || w.size() > number->size()))
      number = &w;
  if (number && number->size() <= width) return *number;
  // Reached when no word holds a digit or the longest such word is itself wider than the field.
  return all.substr(0, width);
}

// The model name counts only for PI_HOST_CPU_TYPE, with a non-null pointer and a positive length.
// A width of 0 or less writes nothing.
void UT_CPU_DESCRIPTION(int16_t type, int16_t subtype, const char* model_name, int length, char* field,
                        int16_t width) {
  if (width <= 0) return;
  const std::string d = type == PI_HOST_CPU_TYPE && model_name && length > 0
                            ? UT_CPU_SHORT_NAME(std::string_view(model_name, static_cast<size_t>(length)),
                                                static_cast<size_t>(width))
                            : std::string();
  // Empty either because the model name does not apply or because shortening left no words. The
  // blanks are needed first, since UT_CPU_TYPE fills no more than seven characters.
  if (d.empty()) {
    std::memset(field, ' ', static_cast<size_t>(width));
    UT_CPU_TYPE(type, subtype, field, width);
    return;
  }
  std::memset(field, ' ', static_cast<size_t>(width));
  // Fits, because UT_CPU_SHORT_NAME returns no more than width characters.
  std::memcpy(field, d.data(), d.size());
}

void UT_ASCII_ES(int16_t state, char* field, int16_t maximum, int16_t* length) {
  const char* text = "????";
  switch (state) {
    case '0': text = "UP"; break;
    case '1': text = "DOWN"; break;
    case '2': text = "DEGRADED"; break;
    case '3': text = "CONNECTING"; break;
    default: break;
  }
  set_len(length, blank_filled(text, field, maximum));
}

void UT_ASCII_FILE_TYPE(int16_t structure, char* field, int16_t maximum, int16_t* length) {
  static const char* const names[] = {"unstructured", "relative", "entry-sequenced", "key-sequenced"};
  char buf[16];
  // Points to buf before buf is filled; each path either replaces the pointer or calls fallback,
  // so unset bytes are not read.
  const char* text = buf;
  if (structure >= 0 && structure <= 3) {
    text = names[structure];
  } else {
    fallback(structure, buf);
  }
  set_len(length, blank_filled(text, field, maximum));
}

// The object types have gaps: 1, 3 and 6 also go to the fallback, so 3 gives "Unknown  00003".
void UT_ASCII_SQL_TYPE(int16_t object_type, char* field, int16_t maximum, int16_t* length) {
  char buf[16];
  const char* text = buf;
  switch (object_type) {
    case 0: text = "Enscribe"; break;
    case 2: text = "SQL table"; break;
    case 4: text = "SQL index"; break;
    case 5: text = "SQL protection view"; break;
    case 7: text = "SQL shorthand view"; break;
    default: fallback(object_type, buf); break;
  }
  set_len(length, blank_filled(text, field, maximum));
}

// Also sets a one-character code: '0' to '9' and 'a' for states 0 to 10, then 'b' for the total,
// passed as -1. States outside the table get '8', the code of state 8, "UNKNOWN".
void UT_ASCII_ZCOM_SUMSTATE(int16_t state, char* code, char* field, int16_t maximum, int16_t* length) {
  static const char* const names[] = {"ABORTING", "DEF",     "DIAG",      "STARTED", "STARTING",  "STOPPED",
                                      "STOPPING", "SUSPENDED", "UNKNOWN", "SUSPENDING", "SERVICE"};
  char buf[16];
  const char* text = buf;
  if (state == -1) {
    text = "TOTAL";
    *code = 'b';
  } else if (state >= 0 && state <= 10) {
    text = names[state];
    *code = state_code(state);
  } else {
    fallback(state, buf);
    *code = '8';
  }
  set_len(length, blank_filled(text, field, maximum));
}

void UT_ASCII_ZEXP_DETAILSTATE(int16_t state, char* code, char* field, int16_t maximum, int16_t* length) {
  // Indexed by state, so the order is fixed and the upper limit of 24 below must follow the last
  // entry. State 0 has an empty text: the field is all blanks, the length 0 and the code '0'.
  static const char* const names[] = {"",
                                      "UNUSABLE",
                                      "DOWN",
                                      "SOCKET SETUP",
                                      "BINDING",
                                      "CONNECTING",
                                      "PASSIVE",
                                      "CONNECTED",
                                      "SHUTTING DOWN",
                                      "DOWN WAIT",
                                      "DOWN SOCKET",
                                      "WAIT",
                                      "SOCKET REUSE",
                                      "SOCKET_SPACE",
                                      "QUERY",
                                      "SETOPT_LISTEN",
                                      "SETOPT_CALLING",
                                      "CALLING",
                                      "LISTEN",
                                      "ACCEPT",
                                      "DISCONNECTING",
                                      "INACTIVE",
                                      "RECONNECTING",
                                      "REPASSIVE",
                                      "REGISTER FILTER"};
  char buf[16];
  const char* text = buf;
  if (state >= 0 && state <= 24) {
    text = names[state];
    *code = state_code(state);
  } else {
    fallback(state, buf);
    *code = '8';
  }
  set_len(length, blank_filled(text, field, maximum));
}

// Writes only the text; a caller reusing a field must blank it or use the length.
void UT_STOP_MODE_ASCII(int16_t mode, char* field, int16_t maximum, int16_t* length) {
  const char* text = mode == 0 ? "Anyone" : mode == 1 ? "Normal" : mode == 2 ? "Unstoppable" : "Unknown";
  set_len(length, text_only(text, field, maximum));
}

// Writes a single character without a null. Codes 3 and 7 both give '-', codes outside 0 to 7 give
// '?'.
void UT_ID_CODE_ASCII(int16_t code, char* out) {
  static const char codes[] = "AGO-NCU-";
  *out = code >= 0 && code <= 7 ? codes[code] : '?';
}

// Writes exactly two characters without a null: "03" for type 3, "04" for type 4, "02" for all
// others.
void UT_KAVO_DEVICE_TYPE(int16_t type, int16_t subtype, char* out) {
  out[0] = '0';
  out[1] = type == 3 ? '3' : type == 4 ? '4' : '2';
}
