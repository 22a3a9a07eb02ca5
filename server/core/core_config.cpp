// Defaults, PARAMs, configuration files and the run-mode words.
#include "core/core_config.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_number.h"
#include "runtime/lb_proc.h"
#include "runtime/lb_string.h"
#include "util/ut_item.h"

// Builds the server's settings in layers over two globals, the process settings and the big-endian
// byte block. CONFIG_SET_DEFAULTS clears both, so it has to run before the run words, the PARAMs
// and the configuration files, which then overwrite single fields in the order they are met. A
// CONFIG-FILE PARAM leads from INITIALIZE_PARAM into the file reader, which passes each line
// through the keyword table. The CONFIG_NORMALIZE functions come last: they bring the collected
// values into range and derive fields that depend on several others.
uint8_t SERVER_CONFIG[SERVER_CONFIG_LEN];
PROCESS_SETTINGS SETTINGS;

// Offsets count bytes from the start of the block. Going through these accessors keeps the stored
// byte order independent of the machine's own.
int16_t SC_GET16(int o) { return be_get_i16(SERVER_CONFIG, static_cast<size_t>(o)); }
void SC_PUT16(int o, int16_t v) { be_put_i16(SERVER_CONFIG, static_cast<size_t>(o), v); }
int32_t SC_GET32(int o) { return be_get_i32(SERVER_CONFIG, static_cast<size_t>(o)); }
void SC_PUT32(int o, int32_t v) { be_put_i32(SERVER_CONFIG, static_cast<size_t>(o), v); }
int64_t SC_GET64(int o) { return be_get_i64(SERVER_CONFIG, static_cast<size_t>(o)); }
void SC_PUT64(int o, int64_t v) { be_put_i64(SERVER_CONFIG, static_cast<size_t>(o), v); }

// The stored length is clamped to 0..48 before use, so a damaged length field cannot make the copy
// run past a 48-character text area.
std::string SC_GET_TEXT(int o) {
  int16_t n = SC_GET16(o);
  if (n < 0) n = 0;
  if (n > 48) n = 48;
  return std::string(reinterpret_cast<const char*>(SERVER_CONFIG) + o + 2, static_cast<size_t>(n));
}

// Only the length and the n characters are written. After a shorter text the tail of the older one
// stays in the block, so readers must go by the length. A negative length stores an empty text.
void SC_PUT_TEXT(int o, const char* text, int16_t length, int16_t max) {
  int16_t n = std::max<int16_t>(0, std::min(length, max));
  SC_PUT16(o, n);
  if (n > 0) std::memcpy(SERVER_CONFIG + o + 2, text, static_cast<size_t>(n));
}

// Levels count from 1 while TCP/IP entries count from 0: level 1 and entry 0 both lie at the start
// of their tables.
int SC_HISTORY_LEVEL(int level) { return SC_HISTORY_LEVELS + HL_LEN * (level - 1); }
int SC_TCPIP_ENTRY(int index) { return SC_TCPIP_INFO + TI_LEN * index; }

namespace {

constexpr int64_t SECOND_US = 1000000;
constexpr int64_t DAY_US = 86400LL * SECOND_US;

void put_cstr(int o, const char* s, int16_t max) { SC_PUT_TEXT(o, s, static_cast<int16_t>(std::strlen(s)), max); }

// Program lists between the block's big-endian form and the item routines'.
void list_get(int o, UT_PATTERN_LIST& l) {
  std::memset(&l, 0, sizeof l);
  l.count = std::clamp<int16_t>(SC_GET16(o), 0, PROGRAM_LIST_MAX);
  for (int i = 0; i < l.count; ++i) {
    int e = o + 2 + 50 * i;
    l.entries[i].length = std::clamp<int16_t>(SC_GET16(e), 0, 48);
    std::memcpy(l.entries[i].name, SERVER_CONFIG + e + 2, 48);
  }
}

// Slots beyond the count keep their old bytes; the count alone tells which entries are valid.
void list_put(int o, const UT_PATTERN_LIST& l) {
  SC_PUT16(o, l.count);
  for (int i = 0; i < l.count && i < PROGRAM_LIST_MAX; ++i) {
    int e = o + 2 + 50 * i;
    SC_PUT16(e, l.entries[i].length);
    std::memcpy(SERVER_CONFIG + e + 2, l.entries[i].name, 48);
  }
}

const char* skip_blanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

const char* skip_word(const char* p) {
  while (*p != 0 && *p != ' ' && *p != '\t') ++p;
  return p;
}

bool begins(const char* p, const char* word) { return std::strncmp(p, word, std::strlen(word)) == 0; }

}  // namespace

// Both areas are zeroed first, so a field not set below starts as 0 or as an empty text. That
// matters for the main, Measure collector, expand and PA priorities, whose 0 makes
// CONFIG_NORMALIZE_PRIORITIES derive them, and for the history level names, which stay empty and
// so keep the levels off until a name is configured.
void CONFIG_SET_DEFAULTS() {
  std::memset(&SETTINGS, 0, sizeof SETTINGS);
  SETTINGS.receive_depth = 750;
  SETTINGS.cpu_queue_threshold = 350;
  SETTINGS.memory_queue_threshold = 100;
  SETTINGS.disk_io_threshold = 100;
  std::memset(SERVER_CONFIG, 0, sizeof SERVER_CONFIG);
  // Held in hundredths of a second, so 1000 is 10 seconds. The microsecond copy stays 0 until
  // CONFIG_NORMALIZE_INTERVAL fills it.
  SC_PUT32(SC_INTERVAL_CS, 1000);
  SC_PUT16(SC_TCPIP_THREADS, 100);
  SC_PUT32(SC_TCPIP_FRAME_TIMEOUT, TCPIP_FRAME_TIMEOUT_DEFAULT_S);
  SC_PUT16(SC_CPU_LIMIT_CONSOL, 4);
  SC_PUT16(SC_CLIENT_ACC, -1);
  SC_PUT16(SC_PRIORITY_BATCH, 90);
  SC_PUT16(SC_PRIORITY_EMS, 91);
  SC_PUT16(SC_PRIORITY_HST_WRITE, 95);
  SC_PUT16(SC_PRIORITY_HST_READ, 85);
  SC_PUT16(SC_PRIORITY_HST_DELETE, 80);
  SC_PUT16(SC_PRIORITY_HST_CONSOL, 80);
  // The two update intervals are in hundredths of a second, as their keywords store them: 6000 is
  // 60 seconds and 3000 is 30.
  SC_PUT32(SC_EXPAND_IO_DELAY, 50);
  SC_PUT32(SC_EXPAND_UPDATE, 6000);
  SC_PUT32(SC_EXPAND_UPDATE_ERR, 3000);
  // Level 1 gets a dump every 120 seconds and a delete time of 14 days, level 4 a dump once a day
  // and 600 days. The block holds both in microseconds.
  const int64_t dump_s[4] = {120, 600, 3600, 86400};
  const int64_t delete_days[4] = {14, 28, 60, 600};
  for (int l = 1; l <= 4; ++l) {
    SC_PUT64(SC_HISTORY_LEVEL(l) + HL_DUMP_US, dump_s[l - 1] * SECOND_US);
    SC_PUT64(SC_HISTORY_LEVEL(l) + HL_DELETE_US, delete_days[l - 1] * DAY_US);
  }
  put_cstr(SC_CNF01DB, "CNF01DB", 47);
  put_cstr(SC_LOG01DB, "LOG01DB", 47);
}

// ---- the run-mode words ----

int16_t CONFIG_PARSE_RUN_TEXT(const char* text, int16_t length) {
  int16_t i = 0;
  // The length is tested before the character, so the text needs no zero byte at its end.
  auto at_end = [&](int16_t k) { return k >= length || text[k] == 0; };
  while (!at_end(i)) {
    while (!at_end(i) && (text[i] == ',' || text[i] == ' ')) ++i;
    if (at_end(i)) break;
    int16_t start = i;
    while (!at_end(i) && text[i] != ',' && text[i] != ' ') ++i;
    const char* w = text + start;
    int16_t n = static_cast<int16_t>(i - start);
    // Compares only the beginning of the word, so a longer word with a known start is accepted
    // too. DB-HST01DB therefore also needs its exact length of 10; otherwise it would take
    // DB-HST01DB-DEL, which is accepted but sets nothing.
    auto is = [&](const char* word) {
      auto k = static_cast<int16_t>(std::strlen(word));
      return n >= k && std::memcmp(w, word, static_cast<size_t>(k)) == 0;
    };
    if (is("COLLECTOR-CPU")) SETTINGS.run_mode = RUN_COLLECTOR_CPU;
    else if (is("COLLECTOR-MST")) SETTINGS.run_mode = RUN_COLLECTOR_MST;
    else if (n == 10 && is("DB-HST01DB")) SETTINGS.role_history_writer = -1;
    else if (is("DB-HST01DB-DEL")) {
    } else if (is("DB-HSTXX-CON")) SETTINGS.role_consolidation = -1;
    else if (is("EXPAND")) SETTINGS.role_expand = -1;
    else if (is("RESTARTED")) SETTINGS.restarted = -1;
    else if (is("KAVO")) SETTINGS.run_mode = RUN_KAVO;
    else if (is("SERVER-GENERAL")) SETTINGS.run_mode = RUN_SERVER_GENERAL;
    else if (is("TEST") || is("test")) SETTINGS.run_mode = RUN_TEST;
    else return 0;
  }
  return -1;
}

// ---- PARAMs ----

namespace {

// Appends one entry made of the value's first word (process) and second word (port). OMIT, a full
// table or a missing word leaves the table unchanged, without a message.
void tcpip_info_param(const char* value) {
  if (begins(value, "OMIT") || begins(value, "omit")) return;
  int16_t count = SC_GET16(SC_TCPIP_INFO_COUNT);
  if (count < 0 || count >= TI_MAX) return;
  const char* p = skip_blanks(value);
  const char* e = skip_word(p);
  if (e == p) return;
  std::string process(p, static_cast<size_t>(e - p));
  p = skip_blanks(e);
  e = skip_word(p);
  if (e == p) return;
  std::string port(p, static_cast<size_t>(e - p));
  int o = SC_TCPIP_ENTRY(count);
  // Clearing the slot also sets its large-I/O flag to 0; the PARAM form has no word for it, unlike
  // the configuration line.
  std::memset(SERVER_CONFIG + o, 0, TI_LEN);
  SC_PUT_TEXT(o + TI_PROCESS, process.data(), static_cast<int16_t>(process.size()), 47);
  SC_PUT_TEXT(o + TI_ADDRESS, "*", 1, 20);
  SC_PUT_TEXT(o + TI_PORT, port.data(), static_cast<int16_t>(port.size()), 20);
  // The count is raised last, once the entry is complete.
  SC_PUT16(SC_TCPIP_INFO_COUNT, static_cast<int16_t>(count + 1));
}

// The caller adds a blank to the name, so a pattern ending in a blank matches the whole name only.
// CONFIG-FILE and TCPIP-INFO have no such blank and match any name that begins with them, so
// several PARAMs of each can be given. Unknown names are ignored.
void apply_param(const std::string& name_blank, const std::string& value) {
  auto is = [&](const char* n) { return name_blank.compare(0, std::strlen(n), n) == 0; };
  const char* v = value.c_str();
  int16_t status = 0, v16 = 0;
  if (is("ARMTRAP ")) {
  } else if (is("BACKUPCPU ")) {
    const char* p = LB_NUMIN(v, nullptr, &v16, nullptr, 10, status);
    (void)p;
    // A backup is wanted only if the CPU number could be read; otherwise both settings keep their
    // values.
    if (status == 0) {
      SETTINGS.backup_wanted = -1;
      SETTINGS.backup_cpu = v16;
    }
  } else if (is("CONFIG-FILE")) {
    // The file is read at this point of the message, so its lines override earlier PARAMs and are
    // overridden by later ones.
    CONFIG_FILE_READ(v, static_cast<int16_t>(value.size()));
  } else if (is("DEBUG1 ") || is("DEBUG2 ") || is("DEBUG3 ")) {
    // The digit in the name picks the flag: DEBUG2 gives 2 * 1, the second int16. The value is not
    // looked at.
    SC_PUT16(SC_DEBUG1 + 2 * (name_blank[5] - '1'), -1);
  } else if (is("PRIORITY-BATCH ") || is("PRIORITY-EMS ")) {
    LB_NUMIN(v, nullptr, &v16, nullptr, 10, status);
    // A number outside 1..199 is dropped and the earlier priority stays.
    if (status == 0 && v16 >= 1 && v16 <= 199) SC_PUT16(is("PRIORITY-EMS ") ? SC_PRIORITY_EMS : SC_PRIORITY_BATCH, v16);
  } else if (is("RECEIVE-DEPTH ")) {
    v16 = SETTINGS.receive_depth;
    LB_NUMIN(v, nullptr, &v16, nullptr, 10, status);
    SETTINGS.receive_depth = v16;
  } else if (is("SETSTOP-ZERO ")) {
    if (begins(v, "ON")) SETTINGS.stop_on_request = -1;
  } else if (is("SYSTEM-DESCRIPTION ")) {
    SC_PUT_TEXT(SC_SYSTEM_DESCRIPTION, v, static_cast<int16_t>(value.size()), 30);
  } else if (is("TCPIP-INFO")) {
    tcpip_info_param(v);
  } else if (is("JQTCP-NAME ") || is("TCPIP-PROCESS-NAME ")) {
    SC_PUT_TEXT(SC_JQTCP_NAME, v, static_cast<int16_t>(value.size()), 47);
  } else if (is("TCPIP-THREADS ")) {
    v16 = SC_GET16(SC_TCPIP_THREADS);
    LB_NUMIN(v, nullptr, &v16, nullptr, 10, status);
    SC_PUT16(SC_TCPIP_THREADS, v16);
  }
}

}  // namespace

// Walks the length-prefixed pairs with a bounds check before each read. A message cut short ends
// the walk, but the PARAMs before the cut stay applied.
void INITIALIZE_PARAM(const char* m, int16_t length) {
  if (m == nullptr || length < 4 || be_get_i16(m, 0) != -3) return;
  int16_t count = be_get_i16(m, 2);
  int p = 4;
  for (int16_t k = 0; k < count; ++k) {
    if (p >= length) return;
    // Length bytes are taken as unsigned, so names and values may have up to 255 characters.
    int nl = static_cast<uint8_t>(m[p++]);
    // At least one byte must follow the name, the value's length, hence >= here. The value itself
    // may end exactly at the message's end, so its check uses >.
    if (p + nl >= length) return;
    std::string name(m + p, static_cast<size_t>(nl));
    p += nl;
    int vl = static_cast<uint8_t>(m[p++]);
    if (p + vl > length) return;
    std::string value(m + p, static_cast<size_t>(vl));
    p += vl;
    apply_param(name + " ", value);
  }
}

// ---- configuration lines ----

namespace {

// The kind decides how a value is read, which range it must keep and in which unit it is stored.
enum KIND : int16_t { K_V16_LIMIT, K_TF, K_TEXT47, K_TEXT30, K_DEBUG, K_V32_MIN0, K_V32_SECONDS_CS1, K_ITEM,
                      K_DUMP, K_DELETE, K_INTERVAL, K_PRIORITY, K_TCPIP_INFO, K_WRITE_LIMIT };

struct KEYWORD {
  const char* word;
  KIND kind;
  // Byte offset in the block, except for K_DUMP and K_DELETE, where it is the history level 1..4.
  int offset;
};

// Searched from the top, and the first entry that begins the line wins. An entry that is the start
// of another must come after it, as fname-spooler- does after fname-spooler-plus-, or end in a
// blank, as "cpu-limit " does. Words must be in lower case, because they are compared with the
// lowered line.
const KEYWORD KEYWORDS[] = {
    {"cpu-limit ", K_V16_LIMIT, SC_CPU_LIMIT},
    {"cpu-limit-hstxxdb-consol ", K_V16_LIMIT, SC_CPU_LIMIT_CONSOL},
    {"client-acc", K_TF, SC_CLIENT_ACC},
    {"client-rep", K_TF, SC_CLIENT_REP},
    {"cnf01db ", K_TEXT47, SC_CNF01DB},
    {"debug1", K_DEBUG, SC_DEBUG1},
    {"debug2", K_DEBUG, SC_DEBUG1 + 2},
    {"debug3", K_DEBUG, SC_DEBUG1 + 4},
    {"debug4", K_DEBUG, SC_DEBUG1 + 6},
    {"disable-meas-sqlstmt", K_TF, SC_DISABLE_MEAS_SQLSTMT},
    {"disable-logon-commands", K_TF, SC_DISABLE_LOGON_COMMANDS},
    {"expand-io-delay ", K_V32_MIN0, SC_EXPAND_IO_DELAY},
    {"expand-update-interval ", K_V32_SECONDS_CS1, SC_EXPAND_UPDATE},
    {"expand-update-interval-err ", K_V32_SECONDS_CS1, SC_EXPAND_UPDATE_ERR},
    {"expand-network-name ", K_TEXT47, SC_EXPAND_NETWORK},
    {"fname-spooler-plus-", K_ITEM, SC_SPOOLER_PLUS_LIST},
    {"fname-spooler-", K_ITEM, SC_SPOOLER_LIST},
    {"d47-or-later", K_TF, SC_D47_OR_LATER},
    {"d48-or-later", K_TF, SC_D48_OR_LATER},
    {"g0612-or-later", K_TF, SC_G0612_OR_LATER},
    {"history-dump-hst01db ", K_DUMP, 1},
    {"hst01db-history-dump ", K_DUMP, 1},
    {"history-dump-hst02db ", K_DUMP, 2},
    {"hst02db-history-dump ", K_DUMP, 2},
    {"history-dump-hst03db ", K_DUMP, 3},
    {"hst03db-history-dump ", K_DUMP, 3},
    {"history-dump-hst04db ", K_DUMP, 4},
    {"hst04db-history-dump ", K_DUMP, 4},
    {"log01db ", K_TEXT47, SC_LOG01DB},
    {"hst01db ", K_TEXT47, SC_HISTORY_LEVELS + HL_NAME},
    {"hst02db ", K_TEXT47, SC_HISTORY_LEVELS + HL_LEN + HL_NAME},
    {"hst03db ", K_TEXT47, SC_HISTORY_LEVELS + 2 * HL_LEN + HL_NAME},
    {"hst04db ", K_TEXT47, SC_HISTORY_LEVELS + 3 * HL_LEN + HL_NAME},
    {"hst01db-delete-time ", K_DELETE, 1},
    {"hst02db-delete-time ", K_DELETE, 2},
    {"hst03db-delete-time ", K_DELETE, 3},
    {"hst04db-delete-time ", K_DELETE, 4},
    {"interval ", K_INTERVAL, SC_INTERVAL_CS},
    {"priority-batch ", K_PRIORITY, SC_PRIORITY_BATCH},
    {"priority-collector-mst ", K_PRIORITY, SC_PRIORITY_COLLECTOR_MST},
    {"priority-db-hst01db ", K_PRIORITY, SC_PRIORITY_HST_WRITE},
    {"priority-db-hst01db-r ", K_PRIORITY, SC_PRIORITY_HST_READ},
    {"priority-db-hstxxdb-r ", K_PRIORITY, SC_PRIORITY_HST_READ},
    {"priority-db-hst01db-del ", K_PRIORITY, SC_PRIORITY_HST_DELETE},
    {"priority-db-hstxxdb-del ", K_PRIORITY, SC_PRIORITY_HST_DELETE},
    {"priority-db-hstxxdb-con ", K_PRIORITY, SC_PRIORITY_HST_CONSOL},
    {"priority-ems ", K_PRIORITY, SC_PRIORITY_EMS},
    {"priority-expand ", K_PRIORITY, SC_PRIORITY_EXPAND},
    {"priority-kavo ", K_PRIORITY, SC_PRIORITY_MAIN},
    {"priority-pa ", K_PRIORITY, SC_PRIORITY_PA},
    {"system-description ", K_TEXT30, SC_SYSTEM_DESCRIPTION},
    {"tcpip-frame-timeout ", K_V32_MIN0, SC_TCPIP_FRAME_TIMEOUT},
    {"tcpip-info", K_TCPIP_INFO, SC_TCPIP_INFO},
    {"tcpip-threads ", K_PRIORITY, SC_TCPIP_THREADS},
    {"tcpip-write-bytes-sec ", K_WRITE_LIMIT, SC_TCPIP_WRITE_LIMIT},
};

bool read16(const char* p, int16_t* v) {
  int16_t status = 0;
  LB_NUMIN(skip_blanks(p), nullptr, v, nullptr, 10, status);
  return status == 0;
}

bool read32(const char* p, int32_t* v) {
  int16_t status = 0;
  LB_NUMIN(skip_blanks(p), nullptr, nullptr, v, 10, status);
  return status == 0;
}

// A quoted text may contain blanks and ends at the next quote of either sort, or at the line's end
// if there is none. Unquoted, system-description My system stores just My. A missing value stores
// an empty text and still counts as accepted.
bool read_text(const char* p, int offset, int16_t max) {
  p = skip_blanks(p);
  const char* e;
  if (*p == '"' || *p == '\'') {
    ++p;
    e = p;
    while (*e != 0 && *e != '"' && *e != '\'') ++e;
  } else {
    e = skip_word(p);
  }
  SC_PUT_TEXT(offset, p, static_cast<int16_t>(e - p), max);
  return true;
}

// Gets the lowered line just behind the keyword, so omit and large-ios match in any case and the
// process and port are stored in lower case. Unlike the PARAM form, a full table or a missing word
// makes the line bad.
bool read_tcpip_info(const char* p) {
  // Drops the rest of the keyword's own word, so tcpip-info-1 works like tcpip-info.
  p = skip_blanks(skip_word(p));
  if (begins(p, "omit")) return true;
  int16_t count = SC_GET16(SC_TCPIP_INFO_COUNT);
  if (count < 0 || count >= TI_MAX) return false;
  const char* e = skip_word(p);
  if (e == p) return false;
  std::string process(p, static_cast<size_t>(e - p));
  p = skip_blanks(e);
  e = skip_word(p);
  if (e == p) return false;
  std::string port(p, static_cast<size_t>(e - p));
  p = skip_blanks(e);
  bool large = begins(p, "large-ios");
  int o = SC_TCPIP_ENTRY(count);
  std::memset(SERVER_CONFIG + o, 0, TI_LEN);
  SC_PUT_TEXT(o + TI_PROCESS, process.data(), static_cast<int16_t>(process.size()), 47);
  SC_PUT_TEXT(o + TI_ADDRESS, "*", 1, 20);
  SC_PUT_TEXT(o + TI_PORT, port.data(), static_cast<int16_t>(port.size()), 20);
  SC_PUT16(o + TI_LARGE_IOS, large ? -1 : 0);
  SC_PUT16(SC_TCPIP_INFO_COUNT, static_cast<int16_t>(count + 1));
  return true;
}

// Both pointers start at the keyword, in the lowered and in the original line. Returning false
// makes the line bad, which ends the reading of its file.
bool apply_keyword(const KEYWORD& k, const char* lower, const char* raw) {
  const size_t kl = std::strlen(k.word);
  // A keyword that only begins its word (no trailing blank) has its value
  // after the rest of that word.
  const bool whole = k.word[kl - 1] == ' ';
  // For example, client-access on matches client-acc; skip_word passes over "ess" and leaves "on"
  // as the value.
  const char* lv = whole ? lower + kl : skip_word(lower + kl);
  // Both copies have the same length, so the same distance finds the value in its original case.
  const char* rv = raw + (lv - lower);
  int16_t v16 = 0;
  int32_t v32 = 0;
  switch (k.kind) {
    case K_V16_LIMIT:
      if (!read16(rv, &v16)) return false;
      // A number outside 1..99 is accepted but stored as 0: cpu-limit 120 gives 0. Only an
      // unreadable number makes the line bad.
      SC_PUT16(k.offset, v16 >= 1 && v16 <= 99 ? v16 : 0);
      return true;
    case K_TF: {
      const char* p = skip_blanks(lv);
      if (begins(p, "true") || begins(p, "on")) SC_PUT16(k.offset, -1);
      else if (begins(p, "false") || begins(p, "off")) SC_PUT16(k.offset, 0);
      else return false;
      return true;
    }
    case K_TEXT47: return read_text(rv, k.offset, 47);
    case K_TEXT30: return read_text(rv, k.offset, 30);
    case K_DEBUG: SC_PUT16(k.offset, -1); return true;
    case K_V32_MIN0:
      if (!read32(rv, &v32)) return false;
      SC_PUT32(k.offset, std::max(v32, 0));
      return true;
    case K_V32_SECONDS_CS1: {
      if (!read32(rv, &v32)) return false;
      int64_t cs = int64_t{v32} * 100;
      // Seconds become hundredths, computed in 64 bits so the product cannot overflow: 60 gives
      // 6000. Zero, negative and too large values all become 1.
      SC_PUT32(k.offset, cs > 0 && cs <= INT32_MAX ? static_cast<int32_t>(cs) : 1);
      return true;
    }
    case K_ITEM: {
      const char* p = skip_blanks(rv);
      const char* e = skip_word(p);
      UT_PATTERN_LIST l;
      list_get(k.offset, l);
      // The item routine works on a copy of the list, so a refused value leaves the block as it
      // was.
      if (UT_ITEM_INPUT(p, static_cast<int16_t>(e - p), l) != -1) return false;
      list_put(k.offset, l);
      return true;
    }
    case K_DUMP:
      if (!read32(rv, &v32)) return false;
      // No lower limit is applied here; CONFIG_NORMALIZE_REST switches a level off if its interval
      // is under 10 seconds.
      SC_PUT64(SC_HISTORY_LEVEL(k.offset) + HL_DUMP_US, int64_t{v32} * SECOND_US);
      return true;
    case K_DELETE:
      if (!read32(rv, &v32)) return false;
      // Zero or a negative number of days is accepted but leaves the earlier delete time in force.
      if (v32 > 0) SC_PUT64(SC_HISTORY_LEVEL(k.offset) + HL_DELETE_US, int64_t{v32} * DAY_US);
      return true;
    case K_INTERVAL:
      if (!read32(rv, &v32)) return false;
      if (v32 > 0) SC_PUT32(k.offset, static_cast<int32_t>(std::min<int64_t>(int64_t{v32} * 100, INT32_MAX)));
      return true;
    case K_PRIORITY:
      // Out-of-range numbers make the line bad here, whereas a CPU limit falls back to 0. The
      // tcpip-threads keyword shares this kind and so its range 1..199.
      if (!read16(rv, &v16) || v16 < 1 || v16 > 199) return false;
      SC_PUT16(k.offset, v16);
      return true;
    case K_TCPIP_INFO: return read_tcpip_info(lower + kl);
    case K_WRITE_LIMIT:
      if (!read32(rv, &v32)) return false;
      SC_PUT64(k.offset, std::max<int64_t>(v32, 0));
      return true;
  }
  return false;
}

}  // namespace

// Works on two copies, one lowered for matching keywords and one unchanged for values. Characters
// beyond 239 are cut off.
int16_t CONFIG_LINE_PROCESS(const char* line, int16_t length) {
  char raw[256], lower[256];
  int16_t n = std::clamp<int16_t>(length, 0, 239);
  std::memcpy(raw, line, static_cast<size_t>(n));
  raw[n] = 0;
  // A zero byte inside the line ends it.
  n = static_cast<int16_t>(std::strlen(raw));
  std::memcpy(lower, raw, static_cast<size_t>(n) + 1);
  for (int16_t i = 0; i < n; ++i) lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
  const char* l = skip_blanks(lower);
  // Empty lines, lines starting with ! or ==, and lines starting with "comment" in any case count
  // as accepted.
  if (*l == 0 || *l == '!' || begins(l, "comment") || begins(l, "==")) return -1;
  const char* r = raw + (l - lower);
  for (const KEYWORD& k : KEYWORDS)
    if (begins(l, k.word)) return apply_keyword(k, l, r) ? -1 : 0;
  // A line with an unknown keyword is accepted without effect, so a misspelt keyword gives no
  // error; only a known keyword with a bad value does.
  return -1;
}

// Stops at the first failure and closes the file on each way out once it is open. Lines before the
// failing one have already changed the block and are not undone.
int16_t CONFIG_FILE_READ_CHECK(const char* name, int16_t length, std::string* message) {
  std::string shown(name, static_cast<size_t>(std::max<int16_t>(length, 0)));
  int16_t f = -1;
  if (LB_FILE_OPEN(name, length, &f, 1) != 0 || f < 0) {
    *message = "UNABLE TO OPEN FILE  {File = " + shown + "}";
    return 1;
  }
  int16_t r = EDITREADINIT(f, 2048);
  if (r < 0) {
    FILE_CLOSE_(f);
    *message = "UNABLE TO EDITREADINIT  {File = " + shown + "  Err = " + std::to_string(r) + "}";
    return 1;
  }
  for (;;) {
    char line[240];
    int32_t seq = 0;
    int16_t n = EDITREAD(f, line, 239, &seq);
    // -1 is the normal end of the file; lower values are read errors.
    if (n == -1) break;
    if (n < -1) {
      FILE_CLOSE_(f);
      *message = "UNABLE TO EDITREAD  {File = " + shown + "  Err = " + std::to_string(n) + "}";
      return 1;
    }
    if (CONFIG_LINE_PROCESS(line, n) == 0) {
      FILE_CLOSE_(f);
      *message = "Line of data in Config file bad : " + std::string(line, static_cast<size_t>(n));
      return 1;
    }
  }
  FILE_CLOSE_(f);
  return 0;
}

void CONFIG_FILE_READ(const char* name, int16_t length) {
  std::string message;
  if (CONFIG_FILE_READ_CHECK(name, length, &message) != 0) LB_LOGMSG(3, message.c_str(), -1, nullptr, 0, LB_OMIT, 1);
}

// ---- normalisation after the layers ----

void CONFIG_NORMALIZE_INTERVAL() {
  int32_t cs = SC_GET32(SC_INTERVAL_CS);
  if (cs != 500) {
    cs = cs / 1000 * 1000;
    cs = std::clamp(cs, 1000, 18000);
  }
  SC_PUT32(SC_INTERVAL_CS, cs);
  // One hundredth of a second is 10000 microseconds, so 1000 gives 10,000,000. Both fields are
  // written together to stay in step.
  SC_PUT64(SC_INTERVAL_US, int64_t{cs} * 10000);
}

// Settles the main priority first, since the others are measured against it. A missing or
// out-of-range main priority is replaced by the process's current one.
void CONFIG_NORMALIZE_PRIORITIES(int16_t current) {
  int16_t main = SC_GET16(SC_PRIORITY_MAIN);
  if (main < 1 || main > 199) main = current;
  // With at least 10 here, the largest distance used below, 8, still leaves a priority of 2.
  if (main < 10) main = 10;
  SC_PUT16(SC_PRIORITY_MAIN, main);
  // Replaces only a missing or out-of-range value, so a configured priority may lie above the main
  // one.
  auto near = [&](int o, int16_t minus) {
    int16_t v = SC_GET16(o);
    if (v < 1 || v > 199) SC_PUT16(o, static_cast<int16_t>(main - minus));
  };
  near(SC_PRIORITY_COLLECTOR_MST, 1);
  near(SC_PRIORITY_EXPAND, 3);
  near(SC_PRIORITY_PA, 2);
  // These must also stay under the main priority. With main at 90, the history write default of 95
  // is over 89 and becomes 84, while the read default of 85 stays.
  auto below = [&](int o, int16_t minus) {
    int16_t v = SC_GET16(o);
    if (v < 1 || v > main - 1) SC_PUT16(o, static_cast<int16_t>(main - minus));
  };
  below(SC_PRIORITY_BATCH, 5);
  below(SC_PRIORITY_EMS, 3);
  below(SC_PRIORITY_HST_WRITE, 6);
  below(SC_PRIORITY_HST_READ, 7);
  below(SC_PRIORITY_HST_DELETE, 8);
  below(SC_PRIORITY_HST_CONSOL, 8);
}

void CONFIG_NORMALIZE_REST() {
  if (SC_GET16(SC_TCPIP_THREADS) > 250) SC_PUT16(SC_TCPIP_THREADS, 250);
  UT_PATTERN_LIST l;
  list_get(SC_SPOOLER_LIST, l);
  // The default program is entered only when no layer has named one, so this must run after the
  // PARAMs and files; a configured list replaces the default instead of extending it.
  if (l.count == 0) {
    UT_ITEM_INPUT("$SYSTEM.SYSTEM.SPOOL", 20, l);
    list_put(SC_SPOOLER_LIST, l);
  }
  for (int lv = 1; lv <= 4; ++lv) {
    int o = SC_HISTORY_LEVEL(lv);
    // A level needs both a name and a dump interval of at least 10 seconds. With the default
    // intervals, giving a name is enough to switch it on.
    bool on = SC_GET16(o + HL_NAME) > 0 && SC_GET64(o + HL_DUMP_US) >= 10 * SECOND_US;
    SC_PUT16(o + HL_ENABLED, on ? -1 : 0);
  }
  // The overall flag follows level 1 alone: with only level 2 named, that level's flag is on but
  // history as a whole counts as off.
  SC_PUT16(SC_HISTORY_ENABLED, SC_GET16(SC_HISTORY_LEVEL(1) + HL_ENABLED));
}
