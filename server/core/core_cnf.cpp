// The configuration database record and the configuration requests.
#include "core/core_cnf.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "collect/col_measure.h"
#include "core/core.h"
#include "core/core_config.h"
#include "core/core_context.h"
#include "core/core_general.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/proc/proc.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_item.h"
#include "util/ut_time.h"

namespace {

// Counts items of a kind for request 300. The main process counts its own lists; a child sends
// message 1002, and the answer comes back in the same buffer. The static file number keeps the
// opening to the main process between calls, so only the first call has to open it. An error in
// the exchange stops this process rather than giving a wrong count.
int32_t count_default(int16_t kind, int16_t subtype) {
  if (SETTINGS.run_mode == RUN_KAVO) return UT_ITEM_COUNT(kind, subtype);
  static int16_t file = -1;
  uint8_t msg[UT_ITEM_MSG_1002_LENGTH + 4] = {};
  UT_ITEM_MSG_1002_REQUEST(msg, kind, subtype);
  MAIN_KAVO_WRITEREAD(&file, reinterpret_cast<char*>(msg), UT_ITEM_MSG_1002_LENGTH, UT_ITEM_MSG_1002_LENGTH);
  return UT_ITEM_MSG_1002_COUNT(msg);
}

CNF_ITEM_COUNT_FN g_count = count_default;

// A negative value goes out as 0, so a setting of -1 never puts a sign into a numeric field.
void num(char* field, int32_t width, int64_t value) { WIRE_NUM_OUT(field, width, value < 0 ? 0 : value); }

// Copies at most width characters and adds no padding: a 5-character name in a wider field changes
// 5 bytes, and the rest keeps what the block held before.
void text(char* field, int32_t width, const std::string& s) {
  std::memcpy(field, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(width)));
}

// Only -1 counts as true here; a setting of 1 would be shown as 'F'.
char flag(int offset) { return SC_GET16(offset) == -1 ? 'T' : 'F'; }

// The name of entry i of a program list (int16 count, 10 x {int16, 48}).
std::string list_name(int list, int i) {
  // Entries from the count on may hold anything, so they read as empty. An entry takes 50 bytes
  // after the 2-byte count: entry 2 starts at list + 102.
  if (i >= SC_GET16(list)) return "";
  return SC_GET_TEXT(list + 2 + 50 * i);
}

// The display record of an enabled history level (its file's sizes, extents
// and first and last record times included); a disabled level stays blank.
void history_display(char* slot, int level) {
  // Levels count from 1, while the slots of the reply count from 0; the caller passes k + 1.
  int o = SC_HISTORY_LEVEL(level);
  if (SC_GET16(o + HL_ENABLED) != -1) return;
  UT_HISTORY_DB_ENTRY entry;
  entry.enabled = -1;
  std::string name = SC_GET_TEXT(o + HL_NAME);
  entry.name_length = static_cast<int16_t>(std::min<size_t>(name.size(), 47));
  std::memcpy(entry.name, name.data(), static_cast<size_t>(entry.name_length));
  entry.dump_interval = SC_GET64(o + HL_DUMP_US);
  entry.delete_age = SC_GET64(o + HL_DELETE_US);
  UT_SET_KAVO_CONFIG1_FILE_INFO(entry, slot);
}

// The Measure version, once known (this process's record, else the one the
// main process put into the configuration): its letter and two-digit number.
// The platform names no Measure release, so the release positions stay blank.
void measure_version(char* field) {
  // This process's own record wins over the configuration, which is used only when both its state
  // and the valid word of the stored record are -1.
  const MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  char letter = 0;
  int number = 0;
  if (v.valid == -1) {
    letter = v.letter;
    number = v.number;
  } else if (SC_GET16(SC_MEAS_VERSION_STATE) == -1 && SC_GET16(SC_MEAS_VERSION) == -1) {
    // In the configuration the record is kept as bytes: the valid word first, then the letter at
    // byte 2 and the number at byte 3.
    letter = static_cast<char>(SERVER_CONFIG[SC_MEAS_VERSION + 2]);
    number = SERVER_CONFIG[SC_MEAS_VERSION + 3];
  }
  // The letter is still 0 when neither source knows the version, so this test also leaves the
  // field untouched in that case.
  if (letter < 'A' || letter > 'Z') return;
  field[0] = letter;
  WIRE_NUM_OUT(field + 1, 2, number % 100);
}

// The main process (the OUT file of this process's start) or this process.
void main_priority_and_user(int16_t* priority, int16_t* user) {
  int16_t h[10];
  *priority = 0;
  *user = 0;
  // A null handle makes PROCESS_GETINFO_ describe the calling process. That is right in the main
  // process, and it is also the fallback in a child whose OUT name is empty or cannot be turned
  // into a handle.
  const int16_t* handle = nullptr;
  if (SETTINGS.run_mode != RUN_KAVO && SETTINGS.out_file_len > 0 &&
      FILENAME_TO_PROCESSHANDLE_(SETTINGS.out_file, SETTINGS.out_file_len, h) == 0)
    handle = h;
  PROCESS_GETINFO_(handle, nullptr, 0, nullptr, priority, nullptr, nullptr, 0, nullptr, nullptr, nullptr, user);
}

// The common part of requests 400 to 406: builds the reply header, and for a new context stores
// the database name and opens the file through the context. The handlers differ only in the two
// lengths they pass.
int16_t access_cmd(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length,
                   int16_t reply_length, int16_t resend_length) {
  void* data = nullptr;
  int16_t is_new = 0;
  int16_t r = INIT_HEADER_RESPONSE_STD(gs, &data, 4056, nullptr, &is_new, block, block_length, request,
                                       gs->request_length, reply_length, resend_length);
  // A block the header completed (an error, the end of the count) is final;
  // a context found again has nothing more to send either.
  if (!r || !is_new) return 1;
  std::string name = SC_GET_TEXT(SC_CNF01DB);
  auto* d = static_cast<char*>(data);
  // The context data starts with the name's length as a native int16, followed by the name from
  // byte 2, cut to 48 characters. The open below takes the name from there.
  int16_t nl = static_cast<int16_t>(std::min<size_t>(name.size(), 48));
  std::memcpy(d, &nl, sizeof nl);
  std::memcpy(d + 2, name.data(), static_cast<size_t>(nl));
  int16_t file = -1;
  if (CONTEXT_CONTROL_FILE_OPEN_STD(gs, block, 0, d + 2, nl, &file) == 2) return 3;
  return 1;
}

}  // namespace

void CNF_SET_ITEM_COUNTER(CNF_ITEM_COUNT_FN fn) { g_count = fn ? fn : count_default; }

void INIT_KAVO_REC_CNF01(char* record, int16_t type, const char* key1, int16_t key1_length, const char* key2,
                         int16_t key2_length, const char* data, int16_t data_length) {
  // Only the first 72 bytes are cleared; bytes after the copied data keep their old contents.
  // Without data both length fields stay 0.
  std::memset(record, 0, CNF01_DATA);
  be_put_i16(record, 0, type);
  // The two keys lie side by side, so one fill blanks both. Shorter keys are thus padded with
  // blanks, which the exact search over all 66 key bytes depends on.
  std::memset(record + CNF01_KEY1, ' ', 2 * CNF01_KEY_WIDTH);
  if (key1 && key1_length > 0)
    std::memcpy(record + CNF01_KEY1, key1, static_cast<size_t>(std::min<int16_t>(key1_length, CNF01_KEY_WIDTH)));
  if (key2 && key2_length > 0)
    std::memcpy(record + CNF01_KEY2, key2, static_cast<size_t>(std::min<int16_t>(key2_length, CNF01_KEY_WIDTH)));
  if (data && data_length > 0) {
    // At most 4000 - 72 = 3928 data bytes fit. With 10 bytes of data the data length is 10 and the
    // record length 82.
    int16_t n = std::min<int16_t>(data_length, CNF01_RECORD_MAX - CNF01_DATA);
    be_put_i16(record, CNF01_DATA_LENGTH, n);
    std::memcpy(record + CNF01_DATA, data, static_cast<size_t>(n));
    be_put_i16(record, CNF01_RECORD_LENGTH, static_cast<int16_t>(n + CNF01_DATA));
  }
}

int16_t CNF01DB_CREATE(const char* name, int16_t length) {
  // Error 10 means that the file exists already, which counts as success, so the call can be
  // repeated. The layout of an existing file is not compared with the one given here.
  int16_t e = FILE_CREATE_(name, length, 0, 16, 64, 16, 3, 0, CNF01_RECORD_MAX, 4096, CNF01_KEY_LENGTH, 0);
  return e == 10 ? 0 : e;
}

// Builds the whole reply in one call, so it returns 1 on both paths and keeps no state for a next
// one. Fields that do not apply are skipped and keep what the header step left in the block.
// Without a context the standard header length stands in for the request length.
int16_t KAVO_CONFIG_1_CMD(CONTEXT_CONTROL* gs, const char* request, char* b, int16_t* block_length, int16_t* room) {
  (void)room;
  if (!INIT_HEADER_RESPONSE_STD(b, block_length, request, gs ? gs->request_length : HEADER_STD_LENGTH,
                                KAVO_CONFIG_1_LENGTH, 240))
    return 1;
  using namespace L300;
  char stamp[20];
  // The start time is formatted as GMT first and then turned into local time in place, so the
  // order of the two calls matters.
  UT_KAVO_DATETIME_SET(SC_GET64(SC_MAIN_START_TIME), stamp);
  UT_KAVO_DATETIME_GMT_TO_LCT(stamp);
  std::memcpy(b + START_TIME.offset, stamp, START_TIME.width);
  b[D48_OR_LATER.offset] = flag(SC_D48_OR_LATER);
  // The debug switches are consecutive int16 settings, hence the step of 2 bytes.
  for (int i = 0; i < DEBUG.count; ++i) b[DEBUG.at(i)] = flag(SC_DEBUG1 + 2 * i);
  b[CLIENT_ACCELERATION.offset] = flag(SC_CLIENT_ACC);
  b[CLIENT_REPETITION.offset] = flag(SC_CLIENT_REP);
  b[DISABLE_LOGONS.offset] = flag(SC_DISABLE_LOGON_COMMANDS);
  b[D47_OR_LATER.offset] = flag(SC_D47_OR_LATER);
  b[G0612_OR_LATER.offset] = flag(SC_G0612_OR_LATER);
  b[DISABLE_SQL.offset] = flag(SC_DISABLE_MEAS_SQLSTMT);
  text(b + JQTCP_NAME.offset, JQTCP_NAME.width, SC_GET_TEXT(SC_JQTCP_NAME));
  static_assert(TI_MAX == TCPIP_PROCESS.count, "a listener for every configured TCP/IP entry");
  // The count comes from the configuration block. Clamping it keeps the loop within the configured
  // entries and, by the assertion above, within the fields of the reply.
  int16_t listeners = std::clamp<int16_t>(SC_GET16(SC_TCPIP_INFO_COUNT), 0, TI_MAX);
  for (int16_t i = 0; i < listeners; ++i) {
    int o = SC_TCPIP_ENTRY(i);
    text(b + TCPIP_PROCESS.at(i), TCPIP_PROCESS.width, SC_GET_TEXT(o + TI_PROCESS));
    text(b + TCPIP_PORT.at(i), TCPIP_PORT.width, SC_GET_TEXT(o + TI_PORT));
  }
  // Pairs each priority setting with its reply field; a new priority needs only a new pair.
  const std::pair<int, const WIRE_FIELD&> priorities[] = {
      {SC_PRIORITY_BATCH, PRIORITY_BATCH},           {SC_PRIORITY_EMS, PRIORITY_EMS},
      {SC_PRIORITY_HST_WRITE, PRIORITY_HST_WRITE},   {SC_PRIORITY_HST_READ, PRIORITY_HST_READ},
      {SC_PRIORITY_HST_DELETE, PRIORITY_HST_DELETE}, {SC_PRIORITY_HST_CONSOL, PRIORITY_HST_CONSOLIDATE},
      {SC_PRIORITY_COLLECTOR_MST, PRIORITY_COLLECTOR}, {SC_PRIORITY_EXPAND, PRIORITY_EXPAND}};
  for (const auto& [setting, field] : priorities) num(b + field.offset, field.width, SC_GET16(setting));
  b[HISTORY_ENABLED.offset] = flag(SC_HISTORY_ENABLED);
  for (int k = 0; k < HISTORY_FILE.count; ++k) history_display(b + HISTORY_FILE.at(k), k + 1);
  // The two lists are independent but share the index, so position i may be filled in one and
  // empty in the other. The files are looked up at each request, so the found flags show the
  // present state.
  for (int i = 0; i < SPOOLER.count; ++i) {
    std::string s = list_name(SC_SPOOLER_LIST, i);
    std::string p = list_name(SC_SPOOLER_PLUS_LIST, i);
    if (!s.empty()) {
      text(b + SPOOLER.at(i), SPOOLER.width, s);
      b[SPOOLER_FOUND.at(i)] = UT_FILE_EXISTS(s.data(), static_cast<int16_t>(s.size())) ? 'T' : 'F';
    }
    if (!p.empty()) {
      text(b + SPOOLER_PLUS.at(i), SPOOLER_PLUS.width, p);
      b[SPOOLER_PLUS_FOUND.at(i)] = UT_FILE_EXISTS(p.data(), static_cast<int16_t>(p.size())) ? 'T' : 'F';
    }
  }
  const auto put = [b](const WIRE_FIELD& f, int64_t value) { num(b + f.offset, f.width, value); };
  // In a child each of the five g_count calls in this handler is a separate exchange with the main
  // process, and the request waits for each in turn.
  put(SPOOLER_PROCESSES, g_count(UT_ITEM_KIND_SPOOLER, 1));
  put(SPOOLER_PLUS_PROCESSES, g_count(UT_ITEM_KIND_SPOOLER, 2));
  put(TCPIP_PROCESSES, g_count(UT_ITEM_KIND_TCPIP, 0));
  // GSTATS belongs to the process, so these are the errors counted by the process that answers, as
  // are the pool figures further down.
  put(COLLECTOR_ERRORS, GSTATS.collector_errors);
  put(COLLECTOR_LAST_ERROR, GSTATS.collector_last_error);
  int16_t priority = 0, user = 0;
  main_priority_and_user(&priority, &user);
  put(PRIORITY_NOW, priority);
  put(PRIORITY_START, SC_GET16(SC_PRIORITY_MAIN));
  char uid[16];
  std::memset(uid, ' ', sizeof uid);
  // The user number is made unsigned before it is formatted: 255,255 is held as -1 in an int16 and
  // has to be taken as 65535.
  UT_FORMAT_USERID(static_cast<uint16_t>(user), uid, USER_ID.width);
  std::memcpy(b + USER_ID.offset, uid, USER_ID.width);
  measure_version(b + MEASURE_VERSION.offset);
  put(COLLECTOR_PROCESSES, g_count(UT_ITEM_KIND_COLLECTOR, 0));
  put(OSS_NAME_SERVERS, g_count(UT_ITEM_KIND_OSSNS, 0));
  int32_t total = 0, in_use = 0, blocks = 0;
  LB_XMEM_INFO(&total, &in_use, &blocks);
  put(XMEM_SIZE, total);
  put(XMEM_BYTES, in_use);
  put(XMEM_BLOCKS, blocks);
  char interval[10];
  std::memset(interval, ' ', sizeof interval);
  UT_FORMAT_OUTPUT_DECIMAL(SC_GET32(SC_INTERVAL_CS), interval, INTERVAL.width, 2);
  std::memcpy(b + INTERVAL.offset, interval, INTERVAL.width);
  text(b + EXPAND_NETWORK.offset, EXPAND_NETWORK.width, SC_GET_TEXT(SC_EXPAND_NETWORK));
  put(TCPIP_WRITE_LIMIT, SC_GET64(SC_TCPIP_WRITE_LIMIT));
  return 1;
}

int16_t KAVO_ACCESS_ALARM_ACTION_CMD(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length,
                                     int16_t* room) {
  (void)room;
  return access_cmd(gs, request, block, block_length, 944, 512);
}
int16_t KAVO_ACCESS_EMAIL_CMD(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length,
                              int16_t* room) {
  (void)room;
  return access_cmd(gs, request, block, block_length, 1008, 501);
}
int16_t KAVO_ACCESS_MONITOR_TIMES_CMD(CONTEXT_CONTROL* gs, const char* request, char* block,
                                      int16_t* block_length, int16_t* room) {
  (void)room;
  return access_cmd(gs, request, block, block_length, 1232, 512);
}
int16_t KAVO_ACCESS_ALARM_CMD(CONTEXT_CONTROL* gs, const char* request, char* block, int16_t* block_length,
                              int16_t* room) {
  (void)room;
  return access_cmd(gs, request, block, block_length, 1004, 512);
}

// Checks the key and the action before the file is touched, then builds one record that serves
// both as the search key and as the new contents.
int16_t KAVO_ACCESS_UT_ACTION(char* block, int16_t file, const KAVO_UT_ACTION_ARGS& a, char* record,
                              int32_t* record_length, int16_t* positioned) {
  *record_length = 0;
  // Starting from true makes a null or zero-length key count as blank too.
  bool blank = true;
  for (int16_t i = 0; a.key1 != nullptr && i < a.key1_length; ++i) blank = blank && a.key1[i] == ' ';
  if (blank) {
    ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, 51);
    return 3;
  }
  if (a.action < '1' || a.action > '5') {
    ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, 57);
    return 3;
  }
  // The record of the request: its first 66 bytes are the key.
  std::vector<char> own(CNF01_RECORD_MAX);
  INIT_KAVO_REC_CNF01(own.data(), a.type, a.key1, a.key1_length, a.key2, a.key2_length, a.data, a.data_length);
  // The length is read back from the record because the data may have been cut: 10 bytes give 82,
  // no data gives 72.
  int32_t own_length = CNF01_DATA + be_get_i16(own.data(), CNF01_DATA_LENGTH);
  // Fetches the last error of the file, so it has to run before any other operation on that file
  // replaces the error.
  auto failed = [&]() -> int16_t {
    int16_t error = 0;
    TDS_FILE_GETINFO(file, &error);
    ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
    return 3;
  };
  const int16_t key_length = CNF01_KEY_LENGTH;
  // Mode 2 asks for an exact match over the 66 bytes; action '4' uses mode 0, which accepts the
  // next higher key as well.
  auto exact = [&] { return TDS_KEYPOSITIONX(file, own.data(), 0, &key_length, 2) == 0; };
  auto done_text = [&](const char* what) {
    std::string t = std::string(what) + std::string(a.key1, static_cast<size_t>(std::min<int16_t>(
                                                                   a.key1_length, CNF01_KEY_WIDTH)));
    // The text field is blanked first so that a short message leaves no rest of an earlier one.
    std::memset(block + HS_ERROR_TEXT, ' ', HS_ERROR_TEXT_LENGTH);
    std::memcpy(block + HS_ERROR_TEXT, t.data(), std::min<size_t>(t.size(), HS_ERROR_TEXT_LENGTH));
  };
  std::vector<char> old(CNF01_RECORD_MAX);
  int32_t n = 0;
  switch (a.action) {
    case '1':
      // A record with the same key is not overwritten: the write fails and the file error goes
      // into the reply.
      if (TDS_WRITEX(file, own.data(), own_length) != 0) return failed();
      done_text("Record successfully added : ");
      return 1;
    case '2':
      // The steps depend on each other: the read for update makes the record current, and the
      // write replaces that record. The old contents are not used. A missing record ends in an
      // error instead of being added.
      if (!exact() || TDS_READUPDATEX(file, old.data(), CNF01_RECORD_MAX, &n) != 0 ||
          TDS_WRITEUPDATEX(file, own.data(), own_length) != 0)
        return failed();
      done_text("Record successfully changed : ");
      return 1;
    case '3':
      // An update with a length of 0 deletes the current record of a key-sequenced file.
      if (!exact() || TDS_READUPDATEX(file, old.data(), CNF01_RECORD_MAX, &n) != 0 ||
          TDS_WRITEUPDATEX(file, own.data(), 0) != 0)
        return failed();
      done_text("Record successfully deleted : ");
      return 1;
    case '4': {
      // Only the first call positions; later ones read on from where the file stands. The flag is
      // set only after success, so a failed start is tried again. Nothing here stops at the end of
      // a type or key 1, so the caller has to compare the keys of what it gets.
      if (*positioned == 0) {
        if (TDS_KEYPOSITIONX(file, own.data(), 0, &key_length, 0) != 0) return failed();
        *positioned = -1;
      }
      if (TDS_READX(file, record, CNF01_RECORD_MAX, &n) != 0) {
        int16_t error = 0;
        TDS_FILE_GETINFO(file, &error);
        // The end of the file is no error: the block gets no error text, and the record length of
        // 0 tells the caller that nothing was read.
        if (error == 1) return 3;  // the end of the file
        return failed();
      }
      *record_length = n;
      return 5;
    }
    default:
      // Only '5' arrives here, since the range check above refused all other characters.
      if (!exact() || TDS_READX(file, record, CNF01_RECORD_MAX, &n) != 0) return failed();
      *record_length = n;
      return 3;
  }
}

// Ties the request numbers to their handlers. Clients send these numbers, so changing one here
// alone would cut them off from its handler.
void CNF_REGISTER_HANDLERS() {
  GS_REGISTER_B(300, KAVO_CONFIG_1_CMD);
  GS_REGISTER_B(400, KAVO_ACCESS_ALARM_ACTION_CMD);
  GS_REGISTER_B(402, KAVO_ACCESS_EMAIL_CMD);
  GS_REGISTER_B(404, KAVO_ACCESS_MONITOR_TIMES_CMD);
  GS_REGISTER_B(406, KAVO_ACCESS_ALARM_CMD);
}
