// The members of the history entity requests (244 system, 245 CPU, 246
// process, 327 OSS name server, 329 OSS CPU): each one's selection parsed
// from its request, its records selected and written into the reply.
#include "history/req/hs_hreq_parts.h"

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

namespace hs_hreq_parts {

namespace {

// "*" every CPU (42), blank none (-1, where allowed), else two digits.
bool parse_cpu(const char* field, bool blank_allowed, int16_t& cpu) {
  // The first byte picks the case. A blank where blanks are not allowed reaches the digit test
  // below and is refused there, so the caller gets false and cpu keeps its old value.
  if (field[0] == '*') {
    cpu = kEveryCpu;
    return true;
  }
  if (field[0] == ' ' && blank_allowed) {
    cpu = -1;
    return true;
  }
  // The cast matters: isdigit is undefined for a negative char, which a request byte above 127 can
  // be.
  if (!std::isdigit(static_cast<unsigned char>(field[0]))) return false;
  // A one-digit number is written left-aligned and blank-padded ("3 "), as
  // the client's CPU Detail and export requests write it.
  if (field[1] == ' ') {
    cpu = static_cast<int16_t>(field[0] - '0');
    return true;
  }
  if (!std::isdigit(static_cast<unsigned char>(field[1]))) return false;
  // "12" gives 1 * 10 + 2 = 12, and "07" gives 7.
  cpu = static_cast<int16_t>((field[0] - '0') * 10 + (field[1] - '0'));
  return true;
}

// The name selection: "cpu,pin" in the records' form of a process without a
// name, or the text up to its last non-blank, upshifted and made local.
void parse_name(HIST_REQ_CONTEXT& c, const char* field, int16_t width) {
  // Blank padding is part of the result: cpu_or_name compares a fixed 8 bytes, so a short name
  // matches only if the rest of the selection is blank like the record's. An all-blank field
  // leaves name_length 0, which selects nothing by name.
  std::memset(c.name_selection, ' ', sizeof c.name_selection);
  c.name_length = 0;
  int16_t n = width;
  while (n > 0 && field[n - 1] == ' ') --n;
  if (n == 0) return;
  int16_t out = 0;
  // The cpu,pin form is tried first. When the text is accepted as one, the reformatted text is the
  // selection and the upshift and node handling below are skipped.
  if (UT_REFORMAT_CPUPIN(field, n, c.name_selection, sizeof c.name_selection, out)) {
    c.name_length = out;
    return;
  }
  char name[48];
  std::memset(name, ' ', sizeof name);
  // The work buffer holds 48 bytes; the cap at 47 keeps the copy inside it, and the length is
  // capped again after the localizing call because that call may change it.
  if (n > 47) n = 47;
  for (int16_t i = 0; i < n; ++i) name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(field[i])));
  int16_t length = n;
  // Only a name that starts with a node name is offered for localizing; any other is used as
  // upshifted.
  if (name[0] == '\\') UT_FILENAME_LOCALIFPOSSIBLE(name, 47, &length);
  if (length > 47) length = 47;
  std::memcpy(c.name_selection, name, static_cast<size_t>(length));
  c.name_length = length;
}

// The test for a selection of at least 0 keeps "none" (-1) from matching a record whose CPU field
// happens to hold -1.
bool cpu_matches(const HIST_REQ_CONTEXT& c, int16_t cpu) {
  return c.cpu_selection == kEveryCpu || (c.cpu_selection >= 0 && c.cpu_selection == cpu);
}

// CPU or name (246, 327): alternatives.
bool cpu_or_name(const HIST_REQ_CONTEXT& c, const uint8_t* e, int32_t cpu_at) {
  // A CPU match is enough by itself, so the name is looked at only when the CPU fails. With CPU
  // blank and name "$ABC", only the name decides; with CPU "*", each record passes whatever the
  // name.
  if (cpu_matches(c, be_get_i16(e, static_cast<size_t>(cpu_at)))) return true;
  if (c.name_length == 0) return false;
  // A leading asterisk selects all names. Otherwise the 8 bytes at offset 10 of the unpacked
  // record are compared, so the record kinds that use this routine must both keep their name
  // there.
  return c.name_selection[0] == '*' || std::memcmp(c.name_selection, e + 10, 8) == 0;
}

// 244.
bool parse_none(HIST_REQ_CONTEXT&, const char*) { return true; }
bool select_all(const HIST_REQ_CONTEXT&, const uint8_t*) { return true; }
void write_system(const HIST_REQ_CONTEXT& c, char* reply) {
  const uint8_t* e = c.entity;
  // The record holds a sum over its samples. A sum of 1250 over 5 samples is passed on as 250 with
  // 2 decimals; with no samples per_sample gives 0 instead of dividing by zero.
  UT_FORMAT_OUTPUT_DECIMAL(per_sample(be_get_i64(e, HS_TMF_RATE_SUM), be_get_i32(e, HS_SAMPLE_COUNT)),
                           reply + L244::TMF_RATE.offset, static_cast<int16_t>(L244::TMF_RATE.width), 2);
}

// 245 and 329: one CPU or every CPU.
bool parse_cpu_at_222(HIST_REQ_CONTEXT& c, const char* request) { return parse_cpu(request + 222, false, c.cpu_selection); }
// The selection follows the fixed fields of each request, so its offset differs between the two.
// Blank is refused in both, as these requests have no name to select by instead.
bool parse_cpu_at_200(HIST_REQ_CONTEXT& c, const char* request) { return parse_cpu(request + 200, false, c.cpu_selection); }
// Serves 329 as well as 245, so the OSS CPU record must hold its CPU number at the same offset as
// the CPU record.
bool select_cpu(const HIST_REQ_CONTEXT& c, const uint8_t* e) { return cpu_matches(c, be_get_i16(e, HC_CPU)); }

void dec(char* reply, const WIRE_FIELD& f, int64_t v, int16_t decimals = 0) {
  UT_FORMAT_OUTPUT_DECIMAL(v, reply + f.offset, static_cast<int16_t>(f.width), decimals);
}

// Two kinds of figures are written: times and event counts go out as totals over the interval,
// while levels such as free memory are summed once per sample and so go out as averages. Using the
// wrong one of sum and avg for a field would scale it by the number of samples.
void write_cpu(const HIST_REQ_CONTEXT& c, char* reply) {
  using namespace L245;
  const uint8_t* e = c.entity;
  int32_t n = be_get_i32(e, HC_SAMPLE_COUNT);
  auto sum = [&](int at) { return be_get_i64(e, static_cast<size_t>(at)); };
  // The division truncates: a sum of 1000 over 3 samples gives 333.
  auto avg = [&](int at) { return per_sample(sum(at), n); };
  UT_H16OUT_LIMITED(reply + CPU.offset, be_get_i16(e, HC_CPU), static_cast<int16_t>(CPU.width));
  // Times are kept in microseconds and written with 6 decimals, which makes them seconds:
  // 120000000 stands for 120 seconds.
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
  // A negative queue time is a host that does not measure it: blank.
  if (sum(HC_QUEUE_LENGTH) >= 0) dec(reply, QUEUE_LENGTH, sum(HC_QUEUE_LENGTH), 6);
  // The record keeps these sums as consecutive 8-byte integers, hence the step of 8, while the
  // reply positions come from the layout.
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
  // The CPU is checked first, so a bad one ends the parse before the name and the flags are
  // stored.
  if (!parse_cpu(request + L246::CPU_SELECTION.offset, true, c.cpu_selection)) return false;
  parse_name(c, request + L246::PROCESS_SELECTION.offset, static_cast<int16_t>(L246::PROCESS_SELECTION.width));
  c.single_interval = request[L246::SINGLE_INTERVAL.offset];
  c.started_only = request[L246::STARTED_ONLY.offset];
  c.stopped_only = request[L246::STOPPED_ONLY.offset];
  return true;
}
// The started and stopped filters narrow what the CPU or name selection let through. Asked for
// together they form a union: a process that only stopped in the interval passes when both are
// 'T', but not when only started_only is. Any value other than 'T' switches a filter off.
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
  // A process without a name has no '$' here, and its name field in the reply is then left as the
  // caller prepared it.
  if (e[HP_NAME] == '$') text_out(reply + PROCESS_NAME.offset, PROCESS_NAME.width, e + HP_NAME, 8);
  int16_t pin = be_get_i16(e, HP_PIN);
  UT_H16OUT_LIMITED(reply + CPU.offset, be_get_i16(e, HP_CPU), static_cast<int16_t>(CPU.width));
  // The PIN is stored signed but shown unsigned: a stored -25536 is written as 40000.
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
  // This flag is inverted: the record marks the primary, the reply asks for the backup, so a
  // process without the primary bit is shown as 'T'.
  reply[BACKUP.offset] = (flags & HPF_PRIMARY) ? 'F' : 'T';
  dec(reply, MEMORY_USED, per_sample(be_get_i64(e, HP_MEMORY_USED), n), 1);
  int32_t p_current = be_get_i32(e, HP_PRIORITY_CURRENT_SUM), p_initial = be_get_i32(e, HP_PRIORITY_INITIAL_SUM);
  // The priorities are 32-bit sums over the samples and need their own guard against a record with
  // none.
  number(PRIORITY_CURRENT, n == 0 ? 0 : p_current / n);
  number(PRIORITY_INITIAL, n == 0 ? 0 : p_initial / n);
  std::memset(reply + USER_ID.offset, ' ', USER_ID.width);
  UT_FORMAT_USERID(be_get_u16(e, HP_USER_ID), reply + USER_ID.offset, static_cast<int16_t>(USER_ID.width));
  counted_out(reply + PROGRAM_FILE.offset, PROGRAM_FILE.width, e, HP_PROGRAM_FILE, HP_PROGRAM_FILE_MAX);
  int16_t program_length = be_get_i16(e, HP_PROGRAM_FILE);
  // The same limit as in counted_out is applied again, because the decomposition below reads the
  // record's text directly and must not run past its field.
  if (program_length > HP_PROGRAM_FILE_MAX) program_length = HP_PROGRAM_FILE_MAX;
  char piece[16];
  int16_t piece_length = 0;
  // An empty program name is never decomposed. On an error from the call the file id field stays
  // as it was, while the full name above is still written.
  if (program_length > 0 &&
      FILENAME_DECOMPOSE_(reinterpret_cast<const char*>(e + HP_PROGRAM_FILE + 2), program_length, piece,
                          sizeof piece, &piece_length, 2) == 0)
    text_out(reply + PROGRAM_FILE_ID.offset, PROGRAM_FILE_ID.width, piece, piece_length);
  counted_out(reply + HOME_TERMINAL.offset, HOME_TERMINAL.width, e, HP_HOME_TERMINAL, HP_HOME_TERMINAL_MAX);
  counted_out(reply + ANCESTOR.offset, ANCESTOR.width, e, HP_ANCESTOR, HP_ANCESTOR_MAX);
  // The type is a small number packed in the flag word; masking and shifting bring it down to a
  // single digit, so 2 is written as '2'.
  reply[PROCESS_TYPE.offset] = static_cast<char>('0' + ((flags & HPF_TYPE_MASK) >> HPF_TYPE_SHIFT));
  // A time of zero or less counts as not set and leaves its field untouched. Others are converted
  // from GMT to local time before they are formatted.
  auto when = [&](const WIRE_FIELD& f, int at) {
    int64_t t = be_get_i64(e, static_cast<size_t>(at));
    if (t > 0) UT_KAVO_DATETIME_SET(CONVERTTIMESTAMP(t, CT_GMT_TO_LCT), reply + f.offset);
  };
  when(CREATION_TIME, HP_CREATION_TIME);
  when(STOP_TIME, HP_STOP_TIME);
  // The subtype must directly follow the type in the record, as it is read 2 bytes after it. The
  // text field is blanked before the call that fills it.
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
// Works as for 246, with the CPU taken from this record's own offset.
bool select_ossns(const HIST_REQ_CONTEXT& c, const uint8_t* e) { return cpu_or_name(c, e, HN_CPU); }
void write_ossns(const HIST_REQ_CONTEXT& c, char* reply) {
  // The formatting belongs to the installed hook. Without one the reply keeps what the caller put
  // there.
  if (g_hooks.ossns_load) g_hooks.ossns_load(c.entity, reply);
}

// 329.
void write_osscpu(const HIST_REQ_CONTEXT& c, char* reply) {
  if (g_hooks.osscpu_load) g_hooks.osscpu_load(c.entity, reply);
}

}  // namespace

// The initializers are positional and must follow the order of MEMBER: after the resend value come
// the request offsets of start time, direction and database, then the reply offsets of local and
// GMT time.
const MEMBER kSystem{244, HK_SYSTEM, L244::LENGTH, L244::RESEND, 200, 220, 221,
                     L244::INTERVAL_TIME.offset, L244::INTERVAL_GMT.offset, HR_SYSTEM_LENGTH, 1, false,
                     parse_none, select_all, write_system};
const MEMBER kCpu{245, HK_CPU, L245::LENGTH, L245::RESEND, 200, 220, 221,
                  L245::INTERVAL_TIME.offset, L245::INTERVAL_GMT.offset, HR_CPU_LENGTH, 1, false,
                  parse_cpu_at_222, select_cpu, write_cpu};
// Direction and database lie one byte further on here than in 244 and 245. The members that can
// select by name, this one and 327, also differ in open_fail_rc (3, not 1) and read the count per
// entity.
const MEMBER kProcess{246, HK_PROCESS, L246::LENGTH, L246::RESEND, 200, 221, 222,
                      L246::INTERVAL_TIME.offset, L246::INTERVAL_GMT.offset, HR_PROCESS_LENGTH, 3, true,
                      parse_process, select_process, write_process};
const MEMBER kOssNs{327, HK_OSSNS, L327::LENGTH, L327::RESEND, L327::START_TIME_AT, L327::DIRECTION_AT,
                    L327::DB_INDICATOR_AT, L327::INTERVAL_TIME.offset, L327::INTERVAL_GMT.offset, HR_OSSNS_LENGTH,
                    3, true, parse_ossns, select_ossns, write_ossns};
const MEMBER kOssCpu{329, HK_OSSCPU, L329::LENGTH, L329::RESEND, L329::START_TIME_AT, L329::DIRECTION_AT,
                     L329::DB_INDICATOR_AT, L329::INTERVAL_TIME.offset, L329::INTERVAL_GMT.offset,
                     HR_OSSCPU_LENGTH, 1, false, parse_cpu_at_200, select_cpu, write_osscpu};

}  // namespace hs_hreq_parts
