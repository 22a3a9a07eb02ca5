// The spooler status requests 224 to 229.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "collect/req_fields.h"
#include "collect/req_spool.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/spool/spooler.h"
#include "platform/time/time.h"
#include "util/ut_filename.h"
#include "util/ut_logon.h"
#include "util/ut_service.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

// Answers the status requests by walking over the supervisors that match a name pattern and
// returning one record per message. Each request goes through status_cmd, which calls
// KAVO_SPOOL_CMD_PROCESS until a record or the end is found and then has a loader format the
// record into the block. The walk's position, the current supervisor and its status buffer are
// kept in the request context, so the next message continues where the last stopped. The
// supervisors are reached through the hooks held here, which must be set before the first request;
// the job and command handlers use the same ones.
REQ_SPOOL_HOOKS g_spool_hooks;

constexpr int16_t kItemSpoolers = 1;
constexpr int32_t kOpenLimitCs = 1000;  // a supervisor takes its open within 10 s or is skipped

// ---- Text tables -------------------------------------------------------------------

struct TEXT_ROW {
  // One state with its long text and its short code. The code is copied without padding, so all
  // codes of one table need the same length.
  int16_t code;
  const char* text;
  const char* short_code;
};

// The field is always filled to its width and a longer text is cut: "No Translation" in 8 places
// becomes "No Trans". The return value is the length of the text without the padding.
int32_t table_text(const TEXT_ROW* rows, size_t n, const char* fallback, int16_t code, char* field, int32_t width) {
  const char* text = fallback;
  for (size_t i = 0; i < n; ++i)
    if (rows[i].code == code) text = rows[i].text;
  std::memset(field, ' ', static_cast<size_t>(width));
  int32_t len = static_cast<int32_t>(std::strlen(text));
  if (len > width) len = width;
  std::memcpy(field, text, static_cast<size_t>(len));
  return len;
}
// Writes just the code's own characters, so the field must have room for two, or for one with
// types and character maps.
void table_code(const TEXT_ROW* rows, size_t n, const char* fallback, int16_t code, char* field) {
  const char* c = fallback;
  for (size_t i = 0; i < n; ++i)
    if (rows[i].code == code) c = rows[i].short_code;
  std::memcpy(field, c, std::strlen(c));
}

// The two-digit codes are shared by the state tables: 01 is ACTIVE, 04 is DRAIN and 06 is
// PROCERROR wherever they occur. A new state needs a code that no other text uses.
const TEXT_ROW kSpooler[] = {{1, "ACTIVE", "01"}, {2, "WARM", "02"}, {3, "COLD", "03"}, {4, "DRAIN", "04"}};
const TEXT_ROW kType[] = {{1, "STANDARD", "1"}, {2, "PLUS", "2"}};
const TEXT_ROW kCollector[] = {{1, "ACTIVE", "01"}, {2, "DORMANT", "05"}, {3, "PROCERROR", "06"}, {4, "DRAIN", "04"}};
const TEXT_ROW kDevice[] = {{1, "WAITING", "07"},  {2, "BUSY", "08"},    {3, "SUSPENDED", "09"},
                            {4, "DEVERROR", "10"}, {5, "OFFLINE", "11"}, {6, "PROCERROR", "06"}};
const TEXT_ROW kJob[] = {{1, "OPEN", "12"}, {2, "READY", "13"}, {3, "HOLD", "14"}, {4, "PRINTING", "15"}};
const TEXT_ROW kPrint[] = {{1, "ACTIVE", "01"}, {2, "DORMANT", "05"}, {3, "PROCERROR", "06"}, {4, "DRAIN", "04"}};
const TEXT_ROW kCharmap[] = {
    {-1, "No Translation", "1"}, {2, "IBMKANJIKANA", "2"}, {5, "JEFKANJIKANA", "3"}, {8, "JISKANJIKANA", "4"}};

// Makes the text and the code function of one table. ROWS must be the array itself, because its
// row count is taken with sizeof.
#define KAVO_SPOOL_TABLE(TEXT_FN, CODE_FN, ROWS, FALLBACK, FALLBACK_CODE)                \
  int32_t TEXT_FN(int16_t code, char* field, int32_t width) {                            \
    return table_text(ROWS, sizeof ROWS / sizeof ROWS[0], FALLBACK, code, field, width); \
  }                                                                                      \
  void CODE_FN(int16_t code, char* field) { table_code(ROWS, sizeof ROWS / sizeof ROWS[0], FALLBACK_CODE, code, field); }

}  // namespace

KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_STATE, KAVO_SPOOL_UT_ASCII_STATE_CHAR, kSpooler, "unknown", "00")
KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_SPOOL_TYPE, KAVO_SPOOL_UT_ASCII_SPOOL_TYPEC, kType, "unknown", "0")
KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_STATE_COLL, KAVO_SPOOL_UT_ASCII_STATE_COLLC, kCollector, "unknown", "00")
KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_STATE_DEV, KAVO_SPOOL_UT_ASCII_STATE_DEVC, kDevice, "unknown", "00")
KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_STATE_JOB, KAVO_SPOOL_UT_ASCII_STATE_JOBC, kJob, "UNKNOWN", "00")
KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_STATE_PRT, KAVO_SPOOL_UT_ASCII_STATE_PRTC, kPrint, "UNKNOWN", "00")
KAVO_SPOOL_TABLE(KAVO_SPOOL_UT_ASCII_CHARMAP, KAVO_SPOOL_UT_ASCII_CHARMAPC, kCharmap, "unknown", "0")
#undef KAVO_SPOOL_TABLE

namespace {

// ---- Field helpers --------------------------------------------------------------------

std::string upto_zero(const char* p, size_t n) {
  // Ends at the first zero byte or at n, then drops trailing blanks: "AB", two blanks, a zero and
  // leftover bytes give "AB".
  size_t k = 0;
  while (k < n && p[k] != 0) ++k;
  std::string s(p, k);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void text(char* block, const WIRE_FIELD& f, const std::string& s) {
  REQ_TEXT(block, f, s.data(), static_cast<int32_t>(s.size()));
}

// A file name of a status record in the 24-byte internal form, external.
void file24(char* block, const WIRE_FIELD& f, const char* p) {
  bool blank = true;
  // A name of only zeros and blanks means no file; the field is then left as it is and nothing is
  // converted.
  for (int i = 0; i < 24 && blank; ++i) blank = p[i] == 0 || p[i] == ' ';
  if (blank) return;
  uint8_t in[24];
  std::memcpy(in, p, sizeof in);
  char out[64];
  int16_t n = 0;
  if (UT_OLDFILENAME_TO_FILENAME_LOC(in, out, static_cast<int16_t>(f.width), &n) == 0 && n > 0)
    REQ_TEXT(block, f, out, n);
}

std::string name32(const char* p) {
  bool blank = true;
  // An unused name gives an empty text instead of being passed to the conversion.
  for (int i = 0; i < 32 && blank; ++i) blank = p[i] == 0 || p[i] == ' ';
  if (blank) return {};
  uint8_t in[32];
  std::memcpy(in, p, sizeof in);
  char out[64];
  int16_t n = FNAME32COLLAPSE(in, out, sizeof out);
  return n > 0 ? std::string(out, static_cast<size_t>(n)) : std::string();
}

// A location of two 8-character names: "group.destination", blanks removed.
std::string location16(const char* p) {
  std::string g = upto_zero(p, 8), d = upto_zero(p + 8, 8), out;
  for (char c : g)
    if (c != ' ') out += c;
  std::string dd;
  for (char c : d)
    if (c != ' ') dd += c;
  return dd.empty() ? out : out + "." + dd;
}

char flag(bool on) { return on ? 'T' : 'F'; }

// A 48-bit timestamp (local centiseconds) as a GMT Julian timestamp; 0
// when its first word is not above 0.
int64_t julian48(const char* p) {
  // The caller takes 0 as "no time", for example for a job that is not closed yet.
  if (be_get_i16(p, 0) <= 0) return 0;
  int64_t cs = (static_cast<int64_t>(be_get_u16(p, 0)) << 32) | (static_cast<int64_t>(be_get_u16(p, 2)) << 16) |
               be_get_u16(p, 4);
  // One centisecond is 10000 microseconds. The base is added while the time is still local; the
  // change to GMT comes last.
  int64_t lct = JULIAN_TIMESTAMP48_BASE_US + cs * 10000;
  return CONVERTTIMESTAMP(lct, CT_LCT_TO_GMT);
}

// Writes 13 characters without a closing zero. For 3723450000 microseconds the result is
// "0001:02:03.45". A negative time counts as 0, and the hours stop at 9999 so that the width
// holds.
void duration(char* field, int64_t us) {
  if (us < 0) us = 0;
  int64_t cs = us / 10000;
  char b[32];
  std::snprintf(b, sizeof b, "%04lld:%02lld:%02lld.%02lld", static_cast<long long>(std::min<int64_t>(cs / 360000, 9999)),
                static_cast<long long>(cs / 6000 % 60), static_cast<long long>(cs / 100 % 60),
                static_cast<long long>(cs % 100));
  std::memcpy(field, b, 13);
}

// ---- The walk over the supervisors -----------------------------------------------

bool numeric5(const char* p, int32_t* value) {
  int32_t v = 0;
  for (int i = 0; i < 5; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *value = v;
  return true;
}

// The end position is included: 0 to 31 clears 32 bytes.
void blank(char* p, size_t from, size_t to) { std::memset(p + from, ' ', to - from + 1); }

// Prepares the buffer of one call; false for a command the walk does not know.
bool prepare(SPOOL_CONTEXT* cx, int16_t command, int16_t subtype, bool fresh, bool scanning, const char* object,
             int16_t object_length, const char* request, int32_t request_length, int16_t* scan_flags) {
  // The buffer is both question and answer. In a scan it still holds the previous record, from
  // which the supervisor finds the next one, so the names are blanked only when the buffer is
  // fresh.
  char* b = cx->status;
  *scan_flags = scanning ? 1 : 0;
  switch (command) {
    case PLAT_SPOOL_ST_DEVICE:
      if (fresh) {
        blank(b, 0, 31);
        blank(b, 38, 53);
        blank(b, 60, 65);
      }
      if (!scanning) {
        uint8_t in[32];
        // A name that cannot be expanded becomes all blanks, so no leftover of the buffer is used
        // as a device name.
        if (FNAME32EXPAND(object, object_length, in) == 0) std::memset(in, ' ', sizeof in);
        std::memcpy(b, in, sizeof in);
      }
      return true;
    case PLAT_SPOOL_ST_JOB: {
      bool plus = subtype == 2;
      // The selection fields, set on every call, in the supervisor's layout.
      size_t time_open = plus ? 68 : 64, time_close = plus ? 74 : 70, collector = plus ? 104 : 100;
      be_put_i16(b, 2, 0);
      be_put_i16(b, 56, 0);
      if (plus) be_put_i32(b, 60, 0);
      else be_put_i16(b, 60, 0);
      for (int i = 0; i < 3; ++i) {
        // Each time is three words: the opening time is set to zeros and the closing time to all
        // ones.
        be_put_i16(b, time_open + 2 * static_cast<size_t>(i), 0);
        be_put_i16(b, time_close + 2 * static_cast<size_t>(i), -1);
      }
      blank(b, 4, 51);
      blank(b, plus ? 80 : 76, plus ? 103 : 99);
      blank(b, collector, collector + 5);
      blank(b, plus ? 124 : 118, plus ? 155 : 149);
      // Only a fresh scan starts at job 0. Later calls must keep the number of the last job, or
      // the scan would begin again.
      if (fresh && scanning) be_put_i16(b, 0, 0);
      if (!scanning) {
        int32_t n = 0;
        for (int16_t i = 0; i < object_length && i < 5; ++i) {
          if (object[i] < '0' || object[i] > '9') return false;
          n = n * 10 + (object[i] - '0');
        }
        be_put_i16(b, 0, static_cast<int16_t>(n));
      }
      uint16_t filters = 0;
      if (request_length > 213 && request[213] == '1') {
        be_put_u16(b, 56, static_cast<uint16_t>(cx->owner_id));
        filters |= 0x8000;
      }
      char coll[8];
      // Eight bytes are read, but a collector name has six characters; only those are used, in
      // upper case. Blanks or a leading '*' select no collector.
      REQ_REQUEST_BYTES(request, request_length, 214, 8, coll);
      bool all_blank = true;
      for (char c : coll) all_blank = all_blank && c == ' ';
      if (coll[0] != '*' && !all_blank) {
        for (int i = 0; i < 6; ++i)
          b[collector + static_cast<size_t>(i)] =
              static_cast<char>(std::toupper(static_cast<unsigned char>(coll[i])));
        filters |= 0x4000;
      }
      // The larger layout takes the filters in the scan flags, the other in the top two bits of
      // the job number. Job 37 with both filters is sent as 0xC025, which leaves 14 bits for the
      // number.
      if (plus) *scan_flags = static_cast<int16_t>(*scan_flags | filters);
      else be_put_u16(b, 0, static_cast<uint16_t>((be_get_u16(b, 0) & 0x3FFF) | filters));
      return true;
    }
    case PLAT_SPOOL_ST_LOCATION:
      if (fresh) {
        blank(b, 0, 15);
        blank(b, 18, 49);
        blank(b, 50, 65);
      }
      if (!scanning) {
        std::string loc(object, static_cast<size_t>(object_length));
        size_t dot = loc.find('.');
        blank(b, 0, 15);
        // Without a dot the whole text is the group and the destination stays blank. Each part is
        // cut to eight characters.
        std::string g = loc.substr(0, dot), d = dot == std::string::npos ? std::string() : loc.substr(dot + 1);
        std::memcpy(b, g.data(), std::min<size_t>(g.size(), 8));
        std::memcpy(b + 8, d.data(), std::min<size_t>(d.size(), 8));
      }
      return true;
    case PLAT_SPOOL_ST_COLLECTOR:
    case PLAT_SPOOL_ST_PRINT:
      if (fresh) {
        blank(b, 0, 5);
        blank(b, 12, 35);
        if (command == PLAT_SPOOL_ST_COLLECTOR) blank(b, 40, 63);
      }
      if (!scanning) {
        blank(b, 0, 5);
        std::memcpy(b, object, static_cast<size_t>(std::min<int16_t>(object_length, 6)));
      }
      return true;
    case PLAT_SPOOL_ST_SPOOLER:
      *scan_flags = 0;
      return true;
    default:
      return false;
  }
}

// One call: 3 a record, 2 call again, 0 no supervisor left.
int16_t cmd_process2(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, bool first_call, SPOOL_CONTEXT* cx,
                     char* block, int16_t command, const char* pattern, int16_t pattern_length, const char* object,
                     int16_t object_length, char* item, int16_t* item_length, int16_t* subtype, char* object_out,
                     int16_t* object_out_length, char* status, int16_t status_size, const char* request,
                     int32_t request_length) {
  if (first_call) {
    cx->item_position = -1;
    cx->object_name_length = 0;
    cx->supervisor_file = -1;
    if (command == PLAT_SPOOL_ST_JOB && request_length > 213 && request[213] == '1') {
      // The own jobs: the owner is the logged-on user of the connection.
      int32_t g = 0, u = 0;
      // Own jobs need a usable logon. Without one the walk ends with no record instead of showing
      // everybody's jobs.
      if (logon == nullptr || logon->valid != -1 || !numeric5(logon->bytes + UT_LOGON_GROUP_OFFSET, &g) ||
          !numeric5(logon->bytes + UT_LOGON_USER_OFFSET, &u) || g > 255 || u > 255)
        return 0;
      cx->owner_id = static_cast<int16_t>(g << 8 | u);
    }
  }
  bool scanning = object_length > 0 && object[0] == '*';
  // The scan call moves the position on. The old one is kept so that a scan can return to the same
  // supervisor.
  int32_t before = cx->item_position;
  int16_t end = -1;
  if (!g_spool_hooks.item_name ||
      !g_spool_hooks.item_name(kItemSpoolers, pattern, pattern_length, &cx->item_position, item, 47, item_length,
                               subtype, &end))
    return 0;
  int16_t file = -1;
  if (!g_spool_hooks.open || g_spool_hooks.open(control, block, item, *item_length, &file, kOpenLimitCs) != 0) {
    cx->supervisor_file = -1;
    return 2;  // the open wrote its error into the header; the next supervisor
  }
  // A different file number means another supervisor, whose scan must not start from the previous
  // one's record.
  bool fresh = first_call || file != cx->supervisor_file;
  if (fresh) {
    std::memset(cx->status, 0, sizeof cx->status);
    cx->supervisor_file = file;
  }
  int16_t scan_flags = 0;
  if (!prepare(cx, command, *subtype, fresh, scanning, object, object_length, request, request_length, &scan_flags))
    return 0;
  // Callers ask for the plain job command; the supervisor's subtype decides which call and layout
  // are used.
  int16_t call = command == PLAT_SPOOL_ST_JOB && *subtype == 2 ? static_cast<int16_t>(PLAT_SPOOL_ST_JOB_PLUS) : command;
  char b[PLAT_SPOOL_STATUS_LENGTH];
  std::memcpy(b, cx->status, sizeof b);
  int16_t e = SPOOLERSTATUS2(file, call, scan_flags, b);
  // Kept as the supervisor returned it, because the next call of a scan continues from exactly
  // this record.
  std::memcpy(cx->status, b, sizeof b);
  if (e == PLAT_SPOOL_E_NO_MORE || e == PLAT_SPOOL_E_NOT_FOUND) {
    cx->supervisor_file = -1;  // the next supervisor starts from a fresh buffer
    return 2;
  }
  if (e == PLAT_SPOOL_E_BUSY) {
    if (scanning) cx->item_position = before;
    return 2;
  }
  if (e != 0) {
    // After any other error the supervisor is closed and the walk goes on, so one failing
    // supervisor does not end the request.
    if (g_spool_hooks.close) g_spool_hooks.close(control, block, &file);
    cx->supervisor_file = -1;
    return 2;
  }
  // In a scan the same supervisor is asked again until it has no more. A named object is asked for
  // once, and the next message turns to the next supervisor.
  if (scanning) cx->item_position = before;
  char rec[PLAT_SPOOL_STATUS_LENGTH];
  std::memcpy(rec, b, sizeof rec);
  std::string name;
  switch (command) {
    case PLAT_SPOOL_ST_DEVICE: name = upto_zero(b, 32); break;
    case PLAT_SPOOL_ST_LOCATION: name = upto_zero(b, 16); break;
    case PLAT_SPOOL_ST_COLLECTOR:
    case PLAT_SPOOL_ST_PRINT: name = upto_zero(b, 6); break;
    case PLAT_SPOOL_ST_JOB:
      // The conversion goes into rec and not into the context, whose buffer must keep the
      // supervisor's own layout for the next call.
      if (*subtype != 2) {
        uint8_t plus[160];
        UT_SPOOL_JOB_TO_JOBP(reinterpret_cast<const uint8_t*>(b), plus);
        std::memset(rec, 0, sizeof rec);
        std::memcpy(rec, plus, sizeof plus);
      }
      // The top two bits can carry the filters, so they are masked off to get the job number.
      name = std::to_string(be_get_u16(rec, 0) & 0x3FFF);
      break;
    default: break;
  }
  cx->object_name_length = static_cast<int16_t>(std::min<size_t>(name.size(), sizeof cx->object_name));
  std::memcpy(cx->object_name, name.data(), static_cast<size_t>(cx->object_name_length));
  if (object_out) std::memcpy(object_out, name.data(), static_cast<size_t>(cx->object_name_length));
  if (object_out_length) *object_out_length = cx->object_name_length;
  // The owner is checked again in the record itself; another user's job is skipped and the walk
  // goes on.
  if (command == PLAT_SPOOL_ST_JOB && request_length > 213 && request[213] == '1' &&
      be_get_u16(rec, 56) != static_cast<uint16_t>(cx->owner_id))
    return 2;
  // Copies no more than the loader of this command needs, so status_size must cover its last
  // field.
  std::memcpy(status, rec, static_cast<size_t>(std::min<int16_t>(status_size, PLAT_SPOOL_STATUS_LENGTH)));
  return 3;
}

// A request's name: its bytes up to the last non-blank one.
std::string name_at(const char* request, int32_t request_length, int32_t offset, int32_t width) {
  // No width may exceed this buffer; the widest name is the device's 47 bytes.
  char b[64];
  REQ_REQUEST_BYTES(request, request_length, offset, width, b);
  std::string s(b, static_cast<size_t>(width));
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

using LOAD_FN = void (*)(char* block, const char* item, int16_t item_length, int16_t subtype, const char* status);

int16_t status_cmd(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request, int32_t request_length,
                   char* block, int16_t* block_length, int16_t length, int16_t resend, int16_t command,
                   int32_t object_width, int16_t status_size, LOAD_FN load) {
  void* data = nullptr;
  int16_t new_context = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, sizeof(SPOOL_CONTEXT), nullptr, &new_context, block, block_length,
                                request, request_length, length, resend, block + length - 1))
    return 1;
  auto* cx = static_cast<SPOOL_CONTEXT*>(data);
  bool first = new_context == -1;
  std::string pattern = name_at(request, request_length, 200, 8);
  // The spooler request has no object. Its name stays empty, which is not a scan, so each
  // supervisor gives one record.
  std::string object = object_width > 0 ? name_at(request, request_length, 208, object_width) : std::string();
  if (command == PLAT_SPOOL_ST_JOB) {
    // 227 keeps the pattern and the job number of its first request.
    if (first) {
      cx->pattern_length = static_cast<int16_t>(pattern.size());
      std::memcpy(cx->pattern, pattern.data(), pattern.size());
      cx->job_text_length = static_cast<int16_t>(object.size());
      std::memcpy(cx->job_text, object.data(), object.size());
    }
    // Later messages use the stored texts, so the walk cannot change its target halfway. The other
    // requests read theirs from each message.
    pattern.assign(cx->pattern, static_cast<size_t>(cx->pattern_length));
    object.assign(cx->job_text, static_cast<size_t>(cx->job_text_length));
  }
  char item[48], name[256];
  int16_t item_length = 0, subtype = 0, name_length = 0;
  char status[PLAT_SPOOL_STATUS_LENGTH];
  int16_t r = KAVO_SPOOL_CMD_PROCESS(control, logon, first, cx, block, command, pattern.data(),
                                     static_cast<int16_t>(pattern.size()), object.data(),
                                     static_cast<int16_t>(object.size()), item, &item_length, &subtype, name,
                                     &name_length, status, status_size, request, request_length);
  if (r != 3) {
    // No record is left: the data part is blanked from the resend position on, and the block's
    // last byte is kept.
    std::memset(block + resend, ' ', static_cast<size_t>(length - 1 - resend));
    return 3;
  }
  // The supervisor's name is cut to the eight characters used for it in the requests.
  load(block, item, static_cast<int16_t>(std::min<int16_t>(item_length, 8)), subtype, status);
  return 5;
}

// These small functions give the loaders one common signature. Only the spooler's loader uses the
// subtype.
void load_item(char* b, const char* i, int16_t n, int16_t subtype, const char* s) {
  KAVO_SPOOL_STATUS_LOAD_ITEM(b, i, n, subtype, s);
}
void load_collect(char* b, const char* i, int16_t n, int16_t, const char* s) { KAVO_SPOOL_STATUS_COLLECT_LOAD(b, i, n, s); }
void load_device(char* b, const char* i, int16_t n, int16_t, const char* s) { KAVO_SPOOL_STATUS_DEVICE_LOAD(b, i, n, s); }
void load_job(char* b, const char* i, int16_t n, int16_t, const char* s) {
  // The current time is taken here, once per record, and serves as the end of a job that is still
  // open.
  KAVO_SPOOL_STATUS_JOB_LOAD(b, i, n, s, JULIANTIMESTAMP());
}
void load_loc(char* b, const char* i, int16_t n, int16_t, const char* s) { KAVO_SPOOL_STATUS_LOC_LOAD(b, i, n, s); }
void load_print(char* b, const char* i, int16_t n, int16_t, const char* s) { KAVO_SPOOL_STATUS_PRINT_LOAD(b, i, n, s); }

}  // namespace

// The hooks are copied, so the caller's structure need not live on; a later change to it has no
// effect until it is set again.
void REQ_SPOOL_SET_HOOKS(const REQ_SPOOL_HOOKS& hooks) { g_spool_hooks = hooks; }
const REQ_SPOOL_HOOKS& REQ_SPOOL_GET_HOOKS() { return g_spool_hooks; }

int16_t KAVO_SPOOL_CMD_PROCESS(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, bool first_call,
                               SPOOL_CONTEXT* context, char* block, int16_t command, const char* pattern,
                               int16_t pattern_length, const char* object, int16_t object_length, char* item,
                               int16_t* item_length, int16_t* subtype, char* object_out, int16_t* object_out_length,
                               char* status, int16_t status_size, const char* request,
                               int32_t request_length) {
  int16_t r;
  // Repeats while a pass says "call again", so callers see only 3 or 0. The first-call mark is
  // cleared after one pass; otherwise every pass would reset the walk to the first supervisor.
  do {
    r = cmd_process2(control, logon, first_call, context, block, command, pattern, pattern_length, object,
                     object_length, item, item_length, subtype, object_out, object_out_length, status, status_size,
                     request, request_length);
    first_call = false;
  } while (r == 2);
  return r;
}

int16_t KAVO_SPOOL_STATUS_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                              int16_t* bl) {
  // The status size follows from the loader's last field: here a word at 28, so 30 bytes. A loader
  // that reads further needs a larger size.
  return status_cmd(c, l, r, n, b, bl, L224::LENGTH, L224::RESEND, PLAT_SPOOL_ST_SPOOLER, 0, 30, load_item);
}
int16_t KAVO_SPOOL_STATUS_COLLECT_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                      int16_t* bl) {
  return status_cmd(c, l, r, n, b, bl, L225::LENGTH, L225::RESEND, PLAT_SPOOL_ST_COLLECTOR, 8, 76, load_collect);
}
int16_t KAVO_SPOOL_STATUS_DEVICE_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                     int16_t* bl) {
  return status_cmd(c, l, r, n, b, bl, L226::LENGTH, L226::RESEND, PLAT_SPOOL_ST_DEVICE, 47, 84, load_device);
}
int16_t KAVO_SPOOL_STATUS_JOB_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                  int16_t* bl) {
  // The job loader expects the larger layout, into which the walk has already converted records of
  // the other type.
  return status_cmd(c, l, r, n, b, bl, L227::LENGTH, L227::RESEND, PLAT_SPOOL_ST_JOB, 5, 166, load_job);
}
int16_t KAVO_SPOOL_STATUS_LOC_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                  int16_t* bl) {
  return status_cmd(c, l, r, n, b, bl, L228::LENGTH, L228::RESEND, PLAT_SPOOL_ST_LOCATION, 17, 66, load_loc);
}
int16_t KAVO_SPOOL_STATUS_PRINT_CMD(CONTEXT_CONTROL* c, const LOGON_BLOCK* l, const char* r, int32_t n, char* b,
                                    int16_t* bl) {
  return status_cmd(c, l, r, n, b, bl, L229::LENGTH, L229::RESEND, PLAT_SPOOL_ST_PRINT, 8, 42, load_print);
}

// ---- Loaders --------------------------------------------------------------------------

void KAVO_SPOOL_STATUS_LOAD_ITEM(char* b, const char* item, int16_t item_length, int16_t subtype, const char* s) {
  REQ_TEXT(b, L224::SUPERVISOR, item, item_length);
  // The record has no name in it for this request; the supervisor itself is the object and its
  // name comes from the walk.
  int16_t state = be_get_i16(s, 0);
  KAVO_SPOOL_UT_ASCII_STATE_CHAR(state, REQ_AT(b, L224::STATE_CODE));
  KAVO_SPOOL_UT_ASCII_STATE(state, REQ_AT(b, L224::STATE), L224::STATE.width);
  file24(b, L224::LOG_FILE, s + 4);
  REQ_NUM(b, L224::LAST_ERROR, be_get_i16(s, 28));
  KAVO_SPOOL_UT_ASCII_SPOOL_TYPEC(subtype, REQ_AT(b, L224::TYPE_CODE));
  KAVO_SPOOL_UT_ASCII_SPOOL_TYPE(subtype, REQ_AT(b, L224::TYPE), L224::TYPE.width);
}

void KAVO_SPOOL_STATUS_COLLECT_LOAD(char* b, const char* item, int16_t item_length, const char* s) {
  REQ_TEXT(b, L225::SUPERVISOR, item, item_length);
  text(b, L225::COLLECTOR, upto_zero(s, 6));
  int16_t state = be_get_i16(s, 6);
  KAVO_SPOOL_UT_ASCII_STATE_COLLC(state, REQ_AT(b, L225::STATE_CODE));
  KAVO_SPOOL_UT_ASCII_STATE_COLL(state, REQ_AT(b, L225::STATE), L225::STATE.width);
  REQ_NUM(b, L225::LAST_ERROR, be_get_i16(s, 10));
  file24(b, L225::PROGRAM_FILE, s + 12);
  // One word holds both processors, the primary one in the high byte: 0x0203 is primary 2 and
  // backup 3.
  REQ_NUM(b, L225::PRIMARY_CPU, be_get_u16(s, 36) >> 8);
  REQ_NUM(b, L225::BACKUP_CPU, be_get_u16(s, 36) & 0xFF);
  REQ_NUM(b, L225::PRIORITY, be_get_i16(s, 38));
  file24(b, L225::DATA_FILE, s + 40);
  REQ_NUM(b, L225::UNITS_PER_JOB, be_get_i16(s, 64));
  REQ_NUM(b, L225::PAGE_SIZE, be_get_i16(s, 74));
  if (state == 2) return;  // DORMANT: no unit figures
  int32_t allocated = be_get_i32(s, 66), total = be_get_i32(s, 70);
  REQ_NUM(b, L225::UNITS_ALLOCATED, allocated);
  REQ_NUM(b, L225::UNITS_TOTAL, total);
  // Tenths of a percent, rounded down: 1 of 8 units gives 125, that is 12.5. The product is made
  // in 64 bits because a large unit count times 1000 would overflow 32, and a total of 0 gives 0.
  REQ_DEC(b, L225::PERCENT_FULL, 1, total > 0 ? static_cast<int64_t>(allocated) * 1000 / total : 0);
}

void KAVO_SPOOL_STATUS_DEVICE_LOAD(char* b, const char* item, int16_t item_length, const char* s) {
  REQ_TEXT(b, L226::SUPERVISOR, item, item_length);
  text(b, L226::DEVICE, name32(s));
  int16_t state = be_get_i16(s, 32);
  KAVO_SPOOL_UT_ASCII_STATE_DEVC(state, REQ_AT(b, L226::STATE_CODE));
  KAVO_SPOOL_UT_ASCII_STATE_DEV(state, REQ_AT(b, L226::STATE), L226::STATE.width);
  REQ_NUM(b, L226::LAST_ERROR, be_get_i16(s, 34));
  uint16_t bits = be_get_u16(s, 36) & 0xFF;
  // The highest of the eight bits goes into the first flag: 0x81 sets the first and the last to
  // 'T' and the rest to 'F'.
  for (int i = 0; i < 8; ++i) *REQ_AT(b, L226::FLAGS, i) = flag((bits >> (7 - i)) & 1);
  text(b, L226::FORM, upto_zero(s + 38, 16));
  REQ_NUM(b, L226::RETRY_INTERVAL, be_get_i16(s, 54));
  REQ_NUM(b, L226::TIMEOUT_ATTEMPTS, be_get_i16(s, 56));
  REQ_NUM(b, L226::SPEED, be_get_i16(s, 58));
  text(b, L226::PRINT_PROCESS, upto_zero(s + 60, 6));
  // A value of 0 or less means there is none, so the field is left unwritten and shows no 0.
  if (be_get_i16(s, 66) > 0) REQ_NUM(b, L226::JOB, be_get_i16(s, 66));
  REQ_NUM(b, L226::PARAMETER, be_get_i16(s, 68));
  if (be_get_i16(s, 70) > 0) REQ_NUM(b, L226::WIDTH, be_get_i16(s, 70));
  REQ_NUM(b, L226::RETRIES, be_get_i16(s, 72));
  REQ_NUM(b, L226::SECONDS_LEFT, be_get_i32(s, 74));
  REQ_NUM(b, L226::RESTART_INTERVAL, be_get_i16(s, 78));
  int16_t map = be_get_i16(s, 80);
  KAVO_SPOOL_UT_ASCII_CHARMAPC(map, REQ_AT(b, L226::CHARMAP_CODE));
  KAVO_SPOOL_UT_ASCII_CHARMAP(map, REQ_AT(b, L226::CHARMAP), L226::CHARMAP.width);
  *REQ_AT(b, L226::PRETRANSLATE) = flag((be_get_u16(s, 82) >> 14) & 1);
}

void KAVO_SPOOL_STATUS_JOB_LOAD(char* b, const char* item, int16_t item_length, const char* s, int64_t now) {
  REQ_TEXT(b, L227::SUPERVISOR, item, item_length);
  text(b, L227::JOB, std::to_string(be_get_u16(s, 0) & 0x3FFF));
  int16_t state = be_get_i16(s, 2);
  KAVO_SPOOL_UT_ASCII_STATE_JOBC(state, REQ_AT(b, L227::STATE_CODE));
  KAVO_SPOOL_UT_ASCII_STATE_JOB(state, REQ_AT(b, L227::STATE), L227::STATE.width);
  text(b, L227::LOCATION, location16(s + 4));
  text(b, L227::FORM, upto_zero(s + 20, 16));
  text(b, L227::REPORT, upto_zero(s + 36, 16));
  // Flags and priority share this word. 0x0264 has bits 9, 6 and 5 set, so all three flags are
  // 'T', and its low three bits give priority 4.
  uint16_t bits = be_get_u16(s, 52);
  *REQ_AT(b, L227::ABNORMAL) = flag((bits >> 9) & 1);
  *REQ_AT(b, L227::HOLD) = flag((bits >> 6) & 1);
  *REQ_AT(b, L227::HOLD_AFTER) = flag((bits >> 5) & 1);
  REQ_NUM(b, L227::PRIORITY, bits & 7);
  REQ_NUM(b, L227::PAGE_SIZE, be_get_i16(s, 54));
  uint16_t owner = be_get_u16(s, 56);
  // The owner is packed like the logged-on user: 0x0A03 is shown as "10,3".
  text(b, L227::OWNER, std::to_string(owner >> 8) + "," + std::to_string(owner & 0xFF));
  REQ_NUM(b, L227::COPIES, be_get_i16(s, 58));
  // Read as unsigned, like the lines and units, so a very large count does not turn negative.
  REQ_NUM(b, L227::PAGES, be_get_u32(s, 60));
  REQ_NUM(b, L227::LINES, be_get_u32(s, 64));
  // A job still open has 0 as its closing time, and the two lines for closing and duration depend
  // on that.
  int64_t opened = julian48(s + 68), closed = julian48(s + 74);
  REQ_STAMP(b, L227::OPENED, opened);
  if (closed > 0) REQ_STAMP(b, L227::CLOSED, closed);
  // An open job's duration runs up to now. Without an opening time there is no starting point, so
  // the field stays unwritten.
  if (opened > 0) duration(REQ_AT(b, L227::DURATION), (closed > 0 ? closed : now) - opened);
  file24(b, L227::DATA_FILE, s + 80);
  text(b, L227::COLLECTOR, upto_zero(s + 104, 6));
  REQ_NUM(b, L227::UNITS, be_get_u32(s, 110));
  // From here on several numbers are optional and are written only when above 0.
  if (be_get_i16(s, 114) > 0) REQ_NUM(b, L227::JOB_ID, be_get_i16(s, 114));
  if (be_get_i32(s, 116) > 0) REQ_NUM(b, L227::MAX_LINES, be_get_i32(s, 116));
  if (be_get_i32(s, 120) > 0) REQ_NUM(b, L227::MAX_PAGES, be_get_i32(s, 120));
  text(b, L227::BATCH_NAME, upto_zero(s + 124, 32));
  if (be_get_i16(s, 156) > 0) REQ_NUM(b, L227::BATCH_ID, be_get_i16(s, 156));
}

void KAVO_SPOOL_STATUS_LOC_LOAD(char* b, const char* item, int16_t item_length, const char* s) {
  REQ_TEXT(b, L228::SUPERVISOR, item, item_length);
  text(b, L228::LOCATION, location16(s));
  *REQ_AT(b, L228::BROADCAST) = flag((be_get_u16(s, 16) >> 7) & 1);
  // The device name is in its 32-byte form here too and takes the same conversion as in the device
  // status.
  text(b, L228::DEVICE, name32(s + 18));
  text(b, L228::FONT, upto_zero(s + 50, 16));
}

void KAVO_SPOOL_STATUS_PRINT_LOAD(char* b, const char* item, int16_t item_length, const char* s) {
  REQ_TEXT(b, L229::SUPERVISOR, item, item_length);
  text(b, L229::PRINT_PROCESS, upto_zero(s, 6));
  int16_t state = be_get_i16(s, 6);
  KAVO_SPOOL_UT_ASCII_STATE_PRTC(state, REQ_AT(b, L229::STATE_CODE));
  KAVO_SPOOL_UT_ASCII_STATE_PRT(state, REQ_AT(b, L229::STATE), L229::STATE.width);
  // The two lowest bits are separate flags: 2 sets only the first field, 1 only the second.
  uint16_t bits = be_get_u16(s, 8);
  *REQ_AT(b, L229::ASSOCIATE) = flag((bits >> 1) & 1);
  *REQ_AT(b, L229::DEBUG) = flag(bits & 1);
  file24(b, L229::PROGRAM_FILE, s + 12);
  REQ_NUM(b, L229::PRIMARY_CPU, be_get_u16(s, 36) >> 8);
  REQ_NUM(b, L229::BACKUP_CPU, be_get_u16(s, 36) & 0xFF);
  REQ_NUM(b, L229::PRIORITY, be_get_i16(s, 38));
  REQ_NUM(b, L229::PARAMETER, be_get_i16(s, 40));
}
