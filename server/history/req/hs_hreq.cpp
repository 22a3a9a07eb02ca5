#include "history/req/hs_hreq.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "history/hs_catalog.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/time/time.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_log.h"
#include "util/ut_parse.h"
#include "util/ut_procinfo.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

constexpr int16_t kBadCpu = 26;
constexpr int16_t kBadCounter = 28;
constexpr int16_t kNotFound = 33;
constexpr int16_t kBadQualifier = 35;
constexpr int16_t kBadQualifierType = 36;
constexpr int16_t kHistoryNotAvailable = 37;
constexpr int16_t kBadDbIndicator = 55;
constexpr int16_t kDbNotAvailable = 56;
constexpr int16_t kEveryCpu = 42;
constexpr uint16_t kSkipEqual = 0x8000;
constexpr uint16_t kReverse = 0x4000;

HIST_REQ_HOOKS g_hooks;

bool history_on() { return HISTORY_CONFIG_BLOCK().history_flag == -1; }

void close_file(void* data) {
  auto* c = static_cast<HIST_REQ_CONTEXT*>(data);
  if (c->file > 0) HSTXXDB_CLOSE(c->file);
}

// The reply block with its context; nullptr when the call ends at once (no
// context, or the responses are used up: return 1).
HIST_REQ_CONTEXT* begin(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                        int16_t* reply_length, int16_t block, int16_t n, bool& fresh) {
  void* data = nullptr;
  int16_t is_new = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, sizeof(HIST_REQ_CONTEXT), close_file, &is_new, reply, reply_length,
                               request, request_length, block, n, reply + block - 1) != -1)
    return nullptr;
  *reply_length = block;
  if (data == nullptr) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_RELEASED);
    return nullptr;
  }
  auto* c = static_cast<HIST_REQ_CONTEXT*>(data);
  fresh = is_new == -1;
  if (fresh) {
    std::memset(c, 0, sizeof *c);
    c->file = -1;
  }
  return c;
}

// The start key: the kind, the start time (local civil) as GMT, sequence 0.
// A time that does not convert leaves zero bytes, before every record.
void start_key(HIST_REQ_CONTEXT& c, int16_t kind, const char* start_time) {
  c.read_state = -1;
  c.kind = kind;
  std::memset(c.record, 0, HX_KEY_LENGTH);
  be_put_i16(c.record, HX_KIND, kind);
  int16_t n = 20;
  while (n > 0 && start_time[n - 1] == ' ') --n;
  char gmt[20];
  std::memset(gmt, 0, sizeof gmt);
  UT_TIMECONVERT_LCT_TO_GMT(start_time, n, gmt, 14);
  if (gmt[0] != 0) std::memcpy(c.record + HX_INTERVAL_START, gmt, 14);
}

int16_t open_database(HIST_REQ_CONTEXT& c, char* reply) {
  int16_t error = HSTXXDB_OPEN(c.db_name, c.db_name_length, c.file, 0);
  if (error == 0) return 0;
  c.file = -1;
  ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
  return error;
}

// The interval's start of the record's key: local civil time (20 digits)
// and the key's GMT text (14).
void write_times(HIST_REQ_CONTEXT& c, char* reply, int32_t local_at, int32_t gmt_at) {
  const char* key_time = reinterpret_cast<const char*>(c.record + HX_INTERVAL_START);
  UT_TIMECONVERT_GMT_TO_LCT_CACHED(c.lct, key_time, 14, reply + local_at, 20);
  if (gmt_at >= 0) std::memcpy(reply + gmt_at, key_time, 14);
}

void text_out(char* field, int32_t width, const void* text, int32_t length) {
  std::memset(field, ' ', static_cast<size_t>(width));
  if (length < 0) length = 0;
  if (length > width) length = width;
  std::memcpy(field, text, static_cast<size_t>(length));
}

// A counted text of an unpacked record: int16 length at `at`, then the text.
void counted_out(char* field, int32_t width, const uint8_t* e, int32_t at, int32_t maximum) {
  int32_t n = be_get_i16(e, static_cast<size_t>(at));
  if (n > maximum) n = maximum;
  text_out(field, width, e + at + 2, n);
}

// The text of a read that failed with a file error.
void read_error_out(char* reply, int16_t error) {
  if (error == FENOTFOUND)
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kNotFound);
  else
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
}

int64_t per_sample(int64_t sum, int32_t samples) { return samples == 0 ? 0 : sum / samples; }

// The reading of one record for the entity requests: 0 read, 8 a progress
// block (the record is current), 3 end of data or a read error.
int16_t KAVO_HIST_UT_READ(HIST_REQ_CONTEXT& c, char* reply) {
  int16_t rc = KAVO_HIST_REQ_READ_RECORD(c, reply);
  if (rc != 3) return 3;
  c.read_state = 0;
  c.next_entity = 0;
  if (++c.read_count < HIST_REQ_IO_LIMIT) return 0;
  c.read_count = 0;
  char text[40];
  int n = std::snprintf(text, sizeof text, "Reading record at ");
  int64_t gmt = HISTORY_INTERVAL_TIME(reinterpret_cast<const char*>(c.record + HX_INTERVAL_START));
  UT_FORMAT_YYYYMMDDHHMMSS(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), text + n, 19);
  text_out(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH, text, n + 19);
  reply[HS_ERROR_INDICATOR] = Const_kavo_ei_info;
  return 8;
}

// --- The members of the entity requests. ------------------------------------

struct MEMBER {
  int16_t code, kind, block, n;
  int32_t start_at, direction_at, db_at;
  int32_t local_at, gmt_at;
  int16_t unpacked;  // the unpacked entity's length
  int16_t open_fail_rc;
  bool read_count_per_entity;
  // Parses the selection into the context; false after the bad-CPU error.
  bool (*parse)(HIST_REQ_CONTEXT& c, const char* request);
  bool (*select)(const HIST_REQ_CONTEXT& c, const uint8_t* entity);
  void (*write)(const HIST_REQ_CONTEXT& c, char* reply);
};

// "*" every CPU (42), blank none (-1, where allowed), else two digits.
bool parse_cpu(const char* field, bool blank_allowed, int16_t& cpu) {
  if (field[0] == '*') {
    cpu = kEveryCpu;
    return true;
  }
  if (field[0] == ' ' && blank_allowed) {
    cpu = -1;
    return true;
  }
  if (!std::isdigit(static_cast<unsigned char>(field[0]))) return false;
  // A one-digit number is written left-aligned and blank-padded ("3 "), as
  // the client's CPU Detail and export requests write it.
  if (field[1] == ' ') {
    cpu = static_cast<int16_t>(field[0] - '0');
    return true;
  }
  if (!std::isdigit(static_cast<unsigned char>(field[1]))) return false;
  cpu = static_cast<int16_t>((field[0] - '0') * 10 + (field[1] - '0'));
  return true;
}

// The name selection: "cpu,pin" in the records' form of a process without a
// name, or the text up to its last non-blank, upshifted and made local.
void parse_name(HIST_REQ_CONTEXT& c, const char* field, int16_t width) {
  std::memset(c.name_selection, ' ', sizeof c.name_selection);
  c.name_length = 0;
  int16_t n = width;
  while (n > 0 && field[n - 1] == ' ') --n;
  if (n == 0) return;
  int16_t out = 0;
  if (UT_REFORMAT_CPUPIN(field, n, c.name_selection, sizeof c.name_selection, out)) {
    c.name_length = out;
    return;
  }
  char name[48];
  std::memset(name, ' ', sizeof name);
  if (n > 47) n = 47;
  for (int16_t i = 0; i < n; ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
  int16_t length = n;
  if (name[0] == '\\') UT_FILENAME_LOCALIFPOSSIBLE(name, 47, &length);
  if (length > 47) length = 47;
  std::memcpy(c.name_selection, name, static_cast<size_t>(length));
  c.name_length = length;
}

bool cpu_matches(const HIST_REQ_CONTEXT& c, int16_t cpu) {
  return c.cpu_selection == kEveryCpu || (c.cpu_selection >= 0 && c.cpu_selection == cpu);
}

// CPU or name (246, 327): alternatives.
bool cpu_or_name(const HIST_REQ_CONTEXT& c, const uint8_t* e, int32_t cpu_at) {
  if (cpu_matches(c, be_get_i16(e, static_cast<size_t>(cpu_at)))) return true;
  if (c.name_length == 0) return false;
  return c.name_selection[0] == '*' || std::memcmp(c.name_selection, e + 10, 8) == 0;
}

// 244.
bool parse_none(HIST_REQ_CONTEXT&, const char*) { return true; }
bool select_all(const HIST_REQ_CONTEXT&, const uint8_t*) { return true; }
void write_system(const HIST_REQ_CONTEXT& c, char* reply) {
  const uint8_t* e = c.entity;
  UT_FORMAT_OUTPUT_DECIMAL(per_sample(be_get_i64(e, HS_TMF_RATE_SUM), be_get_i32(e, HS_SAMPLE_COUNT)),
                           reply + L244::TMF_RATE.offset, static_cast<int16_t>(L244::TMF_RATE.width), 2);
}

// 245 and 329: one CPU or every CPU.
bool parse_cpu_at_222(HIST_REQ_CONTEXT& c, const char* request) { return parse_cpu(request + 222, false, c.cpu_selection); }
bool parse_cpu_at_200(HIST_REQ_CONTEXT& c, const char* request) { return parse_cpu(request + 200, false, c.cpu_selection); }
bool select_cpu(const HIST_REQ_CONTEXT& c, const uint8_t* e) { return cpu_matches(c, be_get_i16(e, HC_CPU)); }

void dec(char* reply, const WIRE_FIELD& f, int64_t v, int16_t decimals = 0) {
  UT_FORMAT_OUTPUT_DECIMAL(v, reply + f.offset, static_cast<int16_t>(f.width), decimals);
}

void write_cpu(const HIST_REQ_CONTEXT& c, char* reply) {
  using namespace L245;
  const uint8_t* e = c.entity;
  int32_t n = be_get_i32(e, HC_SAMPLE_COUNT);
  auto sum = [&](int at) { return be_get_i64(e, static_cast<size_t>(at)); };
  auto avg = [&](int at) { return per_sample(sum(at), n); };
  UT_H16OUT_LIMITED(reply + CPU.offset, be_get_i16(e, HC_CPU), static_cast<int16_t>(CPU.width));
  dec(reply, ELAPSED, sum(HC_ELAPSED), 6);
  dec(reply, BUSY, sum(HC_BUSY), 6);
  dec(reply, INTERRUPT, sum(HC_INTERRUPT), 6);
  dec(reply, IDLE, sum(HC_IDLE), 6);
  dec(reply, MEMORY_FREE, avg(HC_MEMORY_FREE));
  dec(reply, MEMORY_LOCKED, avg(HC_MEMORY_LOCKED));
  dec(reply, PAGE_FAULTS, sum(HC_PAGE_FAULTS));
  dec(reply, MEMORY_PRESSURE, avg(HC_MEMORY_PRESSURE));
  dec(reply, PROCESSES_CREATED, sum(HC_PROCESSES_CREATED));
  dec(reply, PROCESSES_DELETED, sum(HC_PROCESSES_DELETED));
  dec(reply, DISK_IOS, sum(HC_DISK_IOS));
  dec(reply, DISK_CACHE_HITS, sum(HC_DISK_CACHE_HITS));
  dec(reply, DISPATCHES, sum(HC_DISPATCHES));
  dec(reply, QUEUE_LENGTH, sum(HC_QUEUE_LENGTH), 6);
  for (int k = 0; k < PCB.count; ++k)
    UT_FORMAT_OUTPUT_DECIMAL(avg(HC_PCB + 8 * k), reply + PCB.at(k), static_cast<int16_t>(PCB.width), 0);
  dec(reply, UNSPONSORED_MEMORY, avg(HC_UNSPONSORED_MEMORY), 1);
  dec(reply, VM_ALLOCATED, avg(HC_VM_ALLOCATED));
  dec(reply, VM_RESERVED_HW, avg(HC_VM_RESERVED_HW));
  dec(reply, VM_RESERVED, avg(HC_VM_RESERVED));
  dec(reply, VM_AVAILABLE, avg(HC_VM_AVAILABLE));
}

// 246.
bool parse_process(HIST_REQ_CONTEXT& c, const char* request) {
  if (!parse_cpu(request + L246::CPU_SELECTION.offset, true, c.cpu_selection)) return false;
  parse_name(c, request + L246::PROCESS_SELECTION.offset, static_cast<int16_t>(L246::PROCESS_SELECTION.width));
  c.single_interval = request[L246::SINGLE_INTERVAL.offset];
  c.started_only = request[L246::STARTED_ONLY.offset];
  c.stopped_only = request[L246::STOPPED_ONLY.offset];
  return true;
}
bool select_process(const HIST_REQ_CONTEXT& c, const uint8_t* e) {
  if (!cpu_or_name(c, e, HP_CPU)) return false;
  uint16_t flags = be_get_u16(e, HP_FLAGS);
  bool started = (flags & HPF_STARTED) != 0, stopped = (flags & HPF_STOPPED) != 0;
  bool want_started = c.started_only == 'T', want_stopped = c.stopped_only == 'T';
  if (want_started && want_stopped) return started || stopped;
  if (want_started) return started;
  if (want_stopped) return stopped;
  return true;
}
void write_process(const HIST_REQ_CONTEXT& c, char* reply) {
  using namespace L246;
  const uint8_t* e = c.entity;
  int32_t n = be_get_i32(e, HP_SAMPLE_COUNT);
  uint16_t flags = be_get_u16(e, HP_FLAGS);
  auto flag = [&](const WIRE_FIELD& f, uint16_t bit) { reply[f.offset] = (flags & bit) ? 'T' : 'F'; };
  auto number = [&](const WIRE_FIELD& f, int64_t v) {
    UT_FORMAT_OUTPUT_DECIMAL(v, reply + f.offset, static_cast<int16_t>(f.width), 0);
  };
  if (e[HP_NAME] == '$') text_out(reply + PROCESS_NAME.offset, PROCESS_NAME.width, e + HP_NAME, 8);
  int16_t pin = be_get_i16(e, HP_PIN);
  UT_H16OUT_LIMITED(reply + CPU.offset, be_get_i16(e, HP_CPU), static_cast<int16_t>(CPU.width));
  number(PIN, static_cast<uint16_t>(pin));
  dec(reply, ELAPSED, be_get_i64(e, HP_ELAPSED), 6);
  dec(reply, BUSY, be_get_i64(e, HP_BUSY), 6);
  flag(NEW, HPF_NEW);
  flag(GONE, HPF_GONE);
  flag(PAGE_FAULTING, HPF_PAGE_FAULTING);
  flag(PRIVILEGED, HPF_PRIVILEGED);
  flag(READY_LIST, HPF_READY_LIST);
  flag(IN_INSPECT, HPF_IN_INSPECT);
  flag(STATE_3, HPF_STATE_3);
  reply[BACKUP.offset] = (flags & HPF_PRIMARY) ? 'F' : 'T';
  dec(reply, MEMORY_USED, per_sample(be_get_i64(e, HP_MEMORY_USED), n), 1);
  int32_t p_current = be_get_i32(e, HP_PRIORITY_CURRENT_SUM), p_initial = be_get_i32(e, HP_PRIORITY_INITIAL_SUM);
  number(PRIORITY_CURRENT, n == 0 ? 0 : p_current / n);
  number(PRIORITY_INITIAL, n == 0 ? 0 : p_initial / n);
  std::memset(reply + USER_ID.offset, ' ', USER_ID.width);
  UT_FORMAT_USERID(be_get_u16(e, HP_USER_ID), reply + USER_ID.offset, static_cast<int16_t>(USER_ID.width));
  counted_out(reply + PROGRAM_FILE.offset, PROGRAM_FILE.width, e, HP_PROGRAM_FILE, HP_PROGRAM_FILE_MAX);
  int16_t program_length = be_get_i16(e, HP_PROGRAM_FILE);
  if (program_length > HP_PROGRAM_FILE_MAX) program_length = HP_PROGRAM_FILE_MAX;
  char piece[16];
  int16_t piece_length = 0;
  if (program_length > 0 &&
      FILENAME_DECOMPOSE_(reinterpret_cast<const char*>(e + HP_PROGRAM_FILE + 2), program_length, piece,
                          sizeof piece, &piece_length, 2) == 0)
    text_out(reply + PROGRAM_FILE_ID.offset, PROGRAM_FILE_ID.width, piece, piece_length);
  counted_out(reply + HOME_TERMINAL.offset, HOME_TERMINAL.width, e, HP_HOME_TERMINAL, HP_HOME_TERMINAL_MAX);
  counted_out(reply + ANCESTOR.offset, ANCESTOR.width, e, HP_ANCESTOR, HP_ANCESTOR_MAX);
  reply[PROCESS_TYPE.offset] = static_cast<char>('0' + ((flags & HPF_TYPE_MASK) >> HPF_TYPE_SHIFT));
  auto when = [&](const WIRE_FIELD& f, int at) {
    int64_t t = be_get_i64(e, static_cast<size_t>(at));
    if (t > 0) UT_KAVO_DATETIME_SET(CONVERTTIMESTAMP(t, CT_GMT_TO_LCT), reply + f.offset);
  };
  when(CREATION_TIME, HP_CREATION_TIME);
  when(STOP_TIME, HP_STOP_TIME);
  auto device = [&](const WIRE_FIELD& type, const WIRE_FIELD& subtype, const WIRE_FIELD& text, int at) {
    int16_t t = be_get_i16(e, static_cast<size_t>(at)), s = be_get_i16(e, static_cast<size_t>(at + 2));
    number(type, t);
    number(subtype, s);
    std::memset(reply + text.offset, ' ', static_cast<size_t>(text.width));
    UT_ACTUAL_DEVICE_TYPE_ASCII(t, s, pin, reply + text.offset, static_cast<int16_t>(text.width));
  };
  device(STARTED_DEVICE_TYPE, STARTED_DEVICE_SUBTYPE, STARTED_DEVICE_TEXT, HP_STARTED_DEVICE_TYPE);
  device(DEVICE_TYPE, DEVICE_SUBTYPE, DEVICE_TEXT, HP_DEVICE_TYPE);
  number(MESSAGES_SENT, be_get_i64(e, HP_MESSAGES_SENT));
  number(MESSAGES_RECEIVED, be_get_i64(e, HP_MESSAGES_RECEIVED));
  number(RECEIVE_QUEUE, be_get_i64(e, HP_RECEIVE_QUEUE));
  counted_out(reply + LOGIN_NAME.offset, LOGIN_NAME.width, e, HP_LOGIN_NAME, HP_LOGIN_NAME_MAX);
  number(JOB_ID, static_cast<uint16_t>(be_get_i16(e, HP_JOB_ID)));
}

// 327.
bool parse_ossns(HIST_REQ_CONTEXT& c, const char* request) {
  if (!parse_cpu(request + L327::CPU_SELECTION.offset, true, c.cpu_selection)) return false;
  parse_name(c, request + L327::NAME_SELECTION.offset, static_cast<int16_t>(L327::NAME_SELECTION.width));
  return true;
}
bool select_ossns(const HIST_REQ_CONTEXT& c, const uint8_t* e) { return cpu_or_name(c, e, HN_CPU); }
void write_ossns(const HIST_REQ_CONTEXT& c, char* reply) {
  if (g_hooks.ossns_load) g_hooks.ossns_load(c.entity, reply);
}

// 329.
void write_osscpu(const HIST_REQ_CONTEXT& c, char* reply) {
  if (g_hooks.osscpu_load) g_hooks.osscpu_load(c.entity, reply);
}

const MEMBER kSystem{244, HK_SYSTEM, L244::LENGTH, L244::RESEND, 200, 220, 221,
                     L244::INTERVAL_TIME.offset, L244::INTERVAL_GMT.offset, HR_SYSTEM_LENGTH, 1, false,
                     parse_none, select_all, write_system};
const MEMBER kCpu{245, HK_CPU, L245::LENGTH, L245::RESEND, 200, 220, 221,
                  L245::INTERVAL_TIME.offset, L245::INTERVAL_GMT.offset, HR_CPU_LENGTH, 1, false,
                  parse_cpu_at_222, select_cpu, write_cpu};
const MEMBER kProcess{246, HK_PROCESS, L246::LENGTH, L246::RESEND, 200, 221, 222,
                      L246::INTERVAL_TIME.offset, L246::INTERVAL_GMT.offset, HR_PROCESS_LENGTH, 3, true,
                      parse_process, select_process, write_process};
const MEMBER kOssNs{327, HK_OSSNS, L327::LENGTH, L327::RESEND, L327::START_TIME_AT, L327::DIRECTION_AT,
                    L327::DB_INDICATOR_AT, L327::INTERVAL_TIME.offset, L327::INTERVAL_GMT.offset, HR_OSSNS_LENGTH,
                    3, true, parse_ossns, select_ossns, write_ossns};
const MEMBER kOssCpu{329, HK_OSSCPU, L329::LENGTH, L329::RESEND, L329::START_TIME_AT, L329::DIRECTION_AT,
                     L329::DB_INDICATOR_AT, L329::INTERVAL_TIME.offset, L329::INTERVAL_GMT.offset,
                     HR_OSSCPU_LENGTH, 1, false, parse_cpu_at_200, select_cpu, write_osscpu};

int16_t entity_request(const MEMBER& m, CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                       char* reply, int16_t* reply_length) {
  bool fresh = false;
  HIST_REQ_CONTEXT* cp = begin(control, request, request_length, reply, reply_length, m.block, m.n, fresh);
  if (cp == nullptr) return 1;
  HIST_REQ_CONTEXT& c = *cp;
  if (!history_on()) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kHistoryNotAvailable);
    return 3;
  }
  // The request's own fields: a short request reads as blanks.
  char fields[300];
  std::memset(fields, ' ', sizeof fields);
  std::memcpy(fields, request, static_cast<size_t>(request_length < 300 ? (request_length > 0 ? request_length : 0) : 300));
  if (fresh) {
    start_key(c, m.kind, fields + m.start_at);
    c.direction = fields[m.direction_at];
    if (!m.parse(c, fields)) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadCpu);
      return 3;
    }
    if (!KAVO_HIST_REQ_DB_INDICATOR(c, fields[m.db_at], reply)) return 3;
    if (open_database(c, reply) != 0) return m.open_fail_rc;
    KAVO_HIST_UT_SETKEY(c.file, c.direction, c.record);
  }
  if (c.read_state != 0) {
    int16_t rc = KAVO_HIST_UT_READ(c, reply);
    if (rc != 0) return rc;
  }
  // The scan: entities are selected on their packed form (the selection
  // fields lie in the header, which packing keeps).
  const uint8_t* entity = nullptr;
  int16_t length = 0;
  for (;;) {
    if (HSTXXDB_NEXT_ENTITY(c.record, c.next_entity, entity, &length) == -1) {
      if (m.select(c, entity)) break;
      continue;
    }
    int16_t rc = KAVO_HIST_UT_READ(c, reply);
    if (rc != 0) return rc;
  }
  if (m.read_count_per_entity) c.read_count = 0;
  write_times(c, reply, m.local_at, m.gmt_at);
  if (m.code == 246 && c.single_interval == 'T') {
    const char* start = fields + m.start_at;
    int n = 20;
    while (n > 0 && start[n - 1] == ' ') --n;
    if (std::memcmp(reply + m.local_at, start, static_cast<size_t>(n)) != 0) return 3;
  }
  KAVO_REC_HIST_DTM(entity, c.entity, m.unpacked, nullptr, m.unpacked, length);
  m.write(c, reply);
  return 5;
}

// --- 243. -----------------------------------------------------------------

inline bool match(const uint8_t* entity, int16_t length, const HIST_COUNTER_ACCESS& a) {
  if (a.compare_length > 0) {
    if (a.key_offset + a.compare_length > length) return false;
    // Byte by byte: the keys are short and most entities differ at once.
    const uint8_t* k = entity + a.key_offset;
    for (int16_t i = 0; i < a.compare_length; ++i)
      if (k[i] != static_cast<uint8_t>(a.key_value[i])) return false;
  }
  if (a.flag_bit != 0) {
    int32_t byte = a.flag_bit / 8;
    if (byte >= length) return false;
    int bit = (entity[byte] >> (7 - a.flag_bit % 8)) & 1;
    if (bit != a.flag_value) return false;
  }
  return true;
}

inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// HSTXXDB_NEXT_ENTITY in line for a sound entity; the end of the record and
// every damaged length go to it (it logs and ends the walk).
inline int16_t next_entity(const uint8_t* rec, int32_t& position, const uint8_t*& entity, int16_t* length) {
  const int32_t dl = get16(rec + HX_DATA_LENGTH);
  if (dl >= 0 && dl <= HX_DATA_MAX && position >= 0 && position < dl && dl - position >= HR_REC_FLAGS + 2) {
    const uint8_t* p = rec + HX_DATA + position;
    const int32_t rl = get16(p + HR_REC_LENGTH);
    const int16_t form = get16(p + HR_REC_FORM);
    if (rl >= HR_REC_FLAGS + 2 && rl <= dl - position &&
        (form == HR_FORM_RAW ||
         (form == HR_FORM_PACKED && get16(p + HR_HEADER_LENGTH) >= HR_REC_FLAGS + 2 &&
          get16(p + HR_PACKED_LENGTH) >= 0 && get16(p + HR_HEADER_LENGTH) + get16(p + HR_PACKED_LENGTH) <= rl))) {
      entity = p;
      *length = static_cast<int16_t>(rl);
      position += rl;
      return -1;
    }
  }
  return HSTXXDB_NEXT_ENTITY(rec, position, entity, length);
}

// The next entity from position that matches: true with it, false at the
// end of the record. The sound entities are walked here, in one pass over
// the record's lengths with the match on each header; the end of the data
// and any damaged length go through next_entity (logged there).
bool find_entity(const uint8_t* rec, int32_t& position, const HIST_COUNTER_ACCESS& a, const uint8_t*& entity,
                 int16_t* length) {
  const int32_t dl = get16(rec + HX_DATA_LENGTH);
  if (dl >= 0 && dl <= HX_DATA_MAX) {
    const uint8_t* data = rec + HX_DATA;
    // The match's constant parts, out of the loop: an entity can match only
    // when it reaches past the key (and the flag byte) it is compared on.
    const int32_t key_at = a.key_offset, key_length = a.compare_length > 0 ? a.compare_length : 0;
    int32_t need = key_length > 0 ? key_at + key_length : 0;
    if (a.flag_bit != 0 && a.flag_bit / 8 + 1 > need) need = a.flag_bit / 8 + 1;
    // The key's last byte tells the entities apart soonest (a CPU or PIN
    // number's high bytes are mostly zero).
    const int32_t last_at = key_at + key_length - 1;
    const uint8_t last = key_length > 0 ? static_cast<uint8_t>(a.key_value[key_length - 1]) : 0;
    int32_t at = position;
    // Each entity's four header words (length, form, packed length, header
    // length) in one load; a sound entity's length lies in [10, left].
    while (at >= 0 && dl - at >= HR_REC_FLAGS + 2) {
      const uint8_t* p = data + at;
      const uint64_t words = be_get_u64(p, 0);
      const int32_t rl = static_cast<int16_t>(words >> 48);
      const int32_t form = static_cast<int16_t>(words >> 32);
      // Sound: 10 <= length <= left, and a packed entity's header and packed
      // bytes within its length (each pair of bounds in one unsigned test).
      constexpr int32_t kMin = HR_REC_FLAGS + 2;
      if (static_cast<uint32_t>(rl - kMin) > static_cast<uint32_t>(dl - at - kMin)) break;
      if (form == HR_FORM_PACKED) {
        const int32_t pk = static_cast<int16_t>(words >> 16), h = static_cast<int16_t>(words);
        if (static_cast<uint32_t>(h - kMin) > static_cast<uint32_t>(rl - kMin) ||
            static_cast<uint32_t>(pk) > static_cast<uint32_t>(rl - h))
          break;
      } else if (form != HR_FORM_RAW) {
        break;
      }
      at += rl;
      if (rl >= need && (key_length == 0 || p[last_at] == last) && match(p, static_cast<int16_t>(rl), a)) {
        position = at;
        entity = p;
        *length = static_cast<int16_t>(rl);
        return true;
      }
    }
    position = at;
  }
  for (;;) {
    if (next_entity(rec, position, entity, length) != -1) return false;
    if (match(entity, *length, a)) return true;
  }
}

// Produces at most one value: 0 end of data, 1 end of data while
// following, 2 the record is used up, 3 a value was written, 5 a read error.
int16_t KAVO_HIST_REQ_LOOP(HIST_REQ_CONTEXT& c, bool follow, char* reply) {
  if (c.read_state == -1) {
    int16_t rc = KAVO_HIST_REQ_READ_RECORD(c, reply);
    if (rc == 0) return follow ? 1 : 0;
    if (rc == 5) return 5;
    c.next_entity = 0;
    c.read_state = 0;
  }
  const uint8_t* entity = nullptr;
  int16_t length = 0;
  const HIST_COUNTER_ACCESS& a = c.access;
  if (!find_entity(c.record, c.next_entity, a, entity, &length)) {
    c.read_state = -1;
    return 2;
  }
  // Nothing further of this record can match: the next value is in the next.
  if (a.one_per_interval == -1) c.read_state = -1;
  int32_t reach = a.value_offset + a.value_length;
  if (a.divisor_offset + a.divisor_length > reach) reach = a.divisor_offset + a.divisor_length;
  if (reach > HX_RECORD_MAX) reach = HX_RECORD_MAX;
  // Unpacked as far as the value and divisor reach, the packed item that
  // holds their last bytes in full (cut at the reach, an item running past
  // it would be left out and the value read as zeros).
  KAVO_REC_HIST_DTM(entity, c.entity, HX_RECORD_MAX, nullptr, static_cast<int16_t>(reach), length,
                    static_cast<int16_t>(reach));
  UT_TIMECONVERT_GMT_TO_LCT_CACHED(c.lct, reinterpret_cast<const char*>(c.record + HX_INTERVAL_START), 14,
                                   reply + L243::INTERVAL_TIME.offset, 20);
  std::memcpy(reply + L243::UNITS_NBR.offset, a.units_nbr, 2);
  std::memcpy(reply + L243::UNITS_TEXT.offset, a.units_text, 16);
  const HIST_COUNTER_DEF* def = HIST_COUNTER(a.counter_nbr);
  int64_t value = 0;
  char text[24];
  int16_t text_length = 0;
  if (def != nullptr && HIST_COUNTER_COMPUTE(*def, c.entity, value, text, text_length) == 2)
    text_out(reply + L243::VALUE.offset, L243::VALUE.width, text, text_length);
  else
    UT_FORMAT_OUTPUT_DECIMAL(value, reply + L243::VALUE.offset, static_cast<int16_t>(L243::VALUE.width), a.decimals);
  return 3;
}

// One call's search for a value: 3 a value was written, 8 the I/O limit,
// or what ended it (KAVO_HIST_REQ_LOOP).
int16_t next_value(HIST_REQ_CONTEXT& c, bool follow, char* reply) {
  c.io_count = 0;
  int16_t rc = 2;
  while (rc == 2) {
    if (c.io_count >= HIST_REQ_IO_LIMIT) return 8;
    ++c.io_count;
    rc = KAVO_HIST_REQ_LOOP(c, follow, reply);
  }
  return rc;
}

}  // namespace

void HIST_REQ_SET_HOOKS(const HIST_REQ_HOOKS& hooks) { g_hooks = hooks; }

bool KAVO_HIST_REQ_DB_INDICATOR(HIST_REQ_CONTEXT& c, char indicator, char* reply) {
  if (indicator < '1' || indicator > '4') {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadDbIndicator);
    return false;
  }
  const HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[indicator - '1'];
  int16_t n = e.name_length < 0 ? int16_t(0) : (e.name_length > 48 ? int16_t(48) : e.name_length);
  std::memcpy(c.db_name, e.name, static_cast<size_t>(n));
  c.db_name_length = n;
  if (e.enabled != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kDbNotAvailable);
    return false;
  }
  return true;
}

void KAVO_HIST_UT_SETKEY(int16_t file, char direction, const uint8_t* key, uint16_t extra) {
  // Approximate positioning at the whole key; the reader ends where the kind
  // ends (the file's generic mode would start at the kind's first record).
  uint16_t options = static_cast<uint16_t>((direction == '2' ? 0 : kReverse) | extra);
  int16_t e = FILE_SETKEY_(file, reinterpret_cast<const char*>(key), HX_KEY_LENGTH, 0, 0,
                           static_cast<int16_t>(options), 0);
  if (e != 0) {
    char t[80];
    std::snprintf(t, sizeof t, "UNABLE TO FILE_SETKEY_ file %d error %d", file, e);
    UT_LOG_EVENT(t);
  }
}

int16_t KAVO_HIST_REQ_READ_RECORD(HIST_REQ_CONTEXT& c, char* reply) {
  uint8_t key[HX_KEY_LENGTH];
  std::memcpy(key, c.record, HX_KEY_LENGTH);
  int32_t got = 0;
  int16_t error = 0;
  if (READX(c.file, reinterpret_cast<char*>(c.record), HX_RECORD_MAX, &got) != PLAT_CCE) {
    FILE_GETINFO_(c.file, &error);
    if (error == 0) error = FEEOF;
  }
  if (error == 0 && (got < HX_DATA || be_get_i16(c.record, HX_KIND) != c.kind)) error = FEEOF;
  if (error == 0) return 3;
  // The key of the last record of the kind stays (the follow key).
  std::memcpy(c.record, key, HX_KEY_LENGTH);
  be_put_i16(c.record, HX_DATA_LENGTH, 0);
  c.read_state = -1;
  if (error == FEEOF) return 0;
  c.pending_error = error;
  read_error_out(reply, error);
  return 5;
}

bool KAVO_HIST_REQ_MATCH(const uint8_t* entity, int16_t length, const HIST_COUNTER_ACCESS& a) {
  return match(entity, length, a);
}


bool KAVO_HIST_REQ_COMPUTE_ACCESS2(char* reply, const char* counter_field, uint8_t* key, HIST_COUNTER_ACCESS& a) {
  int16_t n = 0;
  const HIST_COUNTER_DEF* d = nullptr;
  if (UT_H16IN(counter_field, 5, n) == 0) d = HIST_COUNTER(n);
  if (d == nullptr) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadCounter);
    return false;
  }
  be_put_i16(key, HX_KIND, d->record_kind);
  a.counter_nbr = n;
  a.key_type = d->key_type, a.key_offset = d->key_offset, a.key_length = d->key_length;
  a.format = d->format, a.value_offset = d->value_offset, a.value_length = d->value_length;
  a.divisor_offset = d->divisor_offset, a.divisor_length = d->divisor_length;
  a.decimals = d->decimals, a.flag_bit = d->flag_bit, a.flag_value = 1;
  UT_H16OUT(a.units_nbr, d->units_nbr, 2);
  KAVO_UNITS_ASCII(d->units_nbr, a.units_text, 16);
  const char* ek = reply + L243::ENTITY_KEY.offset;
  int16_t ekn = static_cast<int16_t>(L243::ENTITY_KEY.width);
  while (ekn > 0 && ek[ekn - 1] == ' ') --ekn;
  std::memset(a.key_value, 0, sizeof a.key_value);
  a.compare_length = 0;
  auto number = [&](int64_t limit, int bytes) {
    int64_t v = 0;
    int16_t i = 0;
    while (i < ekn && ek[i] == ' ') ++i;
    if (i == ekn) return false;
    for (; i < ekn; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(ek[i]))) return false;
      v = v * 10 + (ek[i] - '0');
      if (v >= limit) return false;
    }
    for (int b = 0; b < bytes; ++b) a.key_value[b] = static_cast<char>((v >> (8 * (bytes - 1 - b))) & 0xFF);
    a.compare_length = static_cast<int16_t>(bytes);
    return true;
  };
  switch (a.key_type) {
    case 1: return true;
    case 3:
    case 4:
    case 5: {
      int bytes = a.key_type == 3 ? 1 : (a.key_type == 4 ? 2 : 4);
      int64_t limit = a.key_type == 3 ? 256 : (a.key_type == 4 ? 65536 : 4294967296LL);
      if (!number(limit, bytes)) {
        ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadQualifier);
        return false;
      }
      return true;
    }
    case 2: {
      std::memset(a.key_value, ' ', sizeof a.key_value);
      int16_t out = 0;
      if (ekn > 0 && UT_REFORMAT_CPUPIN(ek, ekn, a.key_value, sizeof a.key_value, out)) {
        a.compare_length = out;
      } else {
        for (int16_t i = 0; i < ekn; ++i)
          a.key_value[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ek[i])));
        a.compare_length = ekn;
      }
      if (a.compare_length < a.key_length) a.compare_length = a.key_length;
      return true;
    }
    default: ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadQualifierType); return false;
  }
}

int16_t KAVO_HIST_REQ_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length) {
  bool fresh = false;
  HIST_REQ_CONTEXT* cp =
      begin(control, request, request_length, reply, reply_length, L243::LENGTH, L243::RESEND, fresh);
  if (cp == nullptr) return 1;
  HIST_REQ_CONTEXT& c = *cp;
  if (!history_on()) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kHistoryNotAvailable);
    return 3;
  }
  const bool follow = reply[L243::DIRECTION.offset] == '2' && reply[L243::FOLLOW.offset] == '2';
  if (fresh) {
    c.io_count = 0;
    start_key(c, 0, reply + L243::START_TIME.offset);
    if (!KAVO_HIST_REQ_COMPUTE_ACCESS2(reply, reply + L243::COUNTER_NBR.offset, c.record, c.access)) return 3;
    c.kind = be_get_i16(c.record, HX_KIND);
    const HIST_COUNTER_ACCESS& a = c.access;
    const bool whole_key = (c.kind == HK_SYSTEM && a.compare_length == 0) ||
                           (c.kind == HK_CPU && a.key_offset == HC_CPU && a.compare_length == 2) ||
                           (c.kind == HK_OSSCPU && a.key_offset == HO_CPU && a.compare_length == 2);
    c.access.one_per_interval = whole_key ? int16_t{-1} : int16_t{0};
    if (!KAVO_HIST_REQ_DB_INDICATOR(c, reply[L243::DB_INDICATOR.offset], reply)) return 3;
    if (open_database(c, reply) != 0) return 3;
    // A request that waited elsewhere carries the key of its last record.
    char saved[HX_KEY_LENGTH];
    int16_t saved_length = 0;
    if (g_hooks.irestore && g_hooks.irestore(control, saved, HX_KEY_LENGTH, &saved_length) &&
        saved_length == HX_KEY_LENGTH && be_get_i16(saved, HX_KIND) == c.kind)
      std::memcpy(c.record, saved, HX_KEY_LENGTH);
    c.reposition = -1;
  }
  if (c.reposition == -1) {
    KAVO_HIST_UT_SETKEY(c.file, reply[L243::DIRECTION.offset], c.record, kSkipEqual);
    c.read_state = -1;
    c.reposition = 0;
  }
  if (g_hooks.wait_key) g_hooks.wait_key(control, c.kind);
  // A context marked as waiting (a follow that parked) is in use again; the
  // others are in use already.
  if (g_hooks.waiting && c.waiting == -1) g_hooks.waiting(control, reply, 0);
  c.waiting = 0;
  int16_t rc = 2;
  if (c.pending != 0) {
    // The search of the last call's further block ended here: its answer.
    rc = c.pending;
    c.pending = 0;
    if (rc == 5) read_error_out(reply, c.pending_error);
  } else {
    rc = next_value(c, follow, reply);
  }
  if (rc == 8) return 8;
  if (rc == 3 && g_hooks.further_blocks && g_hooks.blocks) {
    // Further values in blocks of their own, each a copy of the one before
    // with its own interval and value (the first-response flag off, as the
    // general server's next call would have it), while the reply takes
    // them. A search that ends otherwise is kept for the next call.
    int32_t further = g_hooks.further_blocks(control, reply, L243::LENGTH);
    int16_t count = 1;
    for (; further > 0; --further) {
      char* next = reply + count * L243::LENGTH;
      std::memcpy(next, next - L243::LENGTH, L243::LENGTH);
      next[HS_FLAG_FIRST_RESPONSE] = 'F';
      int16_t r = next_value(c, follow, next);
      if (r != 3) {
        c.pending = r;
        break;
      }
      ++count;
    }
    *reply_length = static_cast<int16_t>(count * L243::LENGTH);
    g_hooks.blocks(control, count);
  }
  switch (rc) {
    case 1:
      if (g_hooks.isave) g_hooks.isave(control, reinterpret_cast<const char*>(c.record), HX_KEY_LENGTH);
      c.reposition = -1;
      if (g_hooks.waiting) {
        g_hooks.waiting(control, reply, -1);
        c.waiting = -1;
      }
      return 6;
    case 3: return 5;
    default: return 3;
  }
}

int16_t KAVO_HIST_SYSTEM_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length) {
  return entity_request(kSystem, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_CPU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length) {
  return entity_request(kCpu, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  return entity_request(kProcess, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_OSSNS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                            int16_t* reply_length) {
  return entity_request(kOssNs, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_OSSCPU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length) {
  return entity_request(kOssCpu, control, request, request_length, reply, reply_length);
}
