// The process detail request (203): a 24-hour measurement of one process
// and every file it opens; each request answers the process's figures and
// its 20 busiest files over the interval since the previous request of the
// context and since the first.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collect/col_busiest.h"
#include "collect/col_measure.h"
#include "collect/req_fields.h"
#include "collect/req_process.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/measure/meas.h"
#include "runtime/lb_logmsg.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_measure.h"
#include "util/ut_parse.h"
#include "util/ut_procinfo.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

// Keeps a measurement running in the request context and reports differences between its
// cumulative counters. The first request starts the measurement; it and each later one read the
// process record and then the file records. Both are compared with two baselines: one moves
// forward at every read, the other stays until the identity stamp changes. The file differences
// and busiest lists must be built before the file rows are written. A failed start or read stops
// the measurement and resets the state, so that the next request starts a new one.
constexpr int kProcessRecord = 588;   // the part of the PROCESS record kept
constexpr int kProcessBuffer = 1764;
constexpr int kFileRecord = 380;
constexpr int64_t kWindow = 86400000000LL;  // 24 hours
// Open file numbers can have gaps, so the scan ends only after this many failed reads in a row.
constexpr int kMissesAllowed = 5;
constexpr int kFileIndexLimit = 4096;

// Record offsets (PROCESS, entity type 2; FILE, entity type 5).
enum : int {
  // The R_ offsets hold for both record types, P_ for the process and F_ for the file record. All
  // P_ fields lie below 588 bytes, so a baseline cut to kProcessRecord still holds every counter
  // that is subtracted.
  R_STAMP = 2, R_DELTA = 18, P_PROGRAM = 56, P_BUSY = 82, P_READY = 90, P_MEMQ = 98, P_DISPATCHES = 106,
  P_FAULTS = 110, P_PRESENT_QT = 114, P_PRESENT_MAX = 122, P_EXTSEG_QT = 124, P_EXTSEG_MAX = 132, P_VSEMS = 134,
  P_RECEIVE_QT = 138, P_RECEIVE_MAX = 146, P_MSGS_SENT = 148, P_MSGS_RECEIVED = 160, P_MQC_ALLOC = 172,
  P_MQC_FAIL = 176, P_MQC_INUSE = 180, P_MQC_MAX = 188, P_CHECKPOINTS = 190, P_GROUP = 194, P_USER = 196,
  P_ACCEL_BUSY = 198, P_TNS_BUSY = 206, P_TRAPS = 214, P_ACCEL_FLAG = 218, P_NATIVE_BUSY = 240, P_NATIVE_FLAG = 248,
  P_PAGE_SIZE = 282, P_PAGES = 296, P_FILE_OPENS = 318, P_FILE_INFOS = 322, P_TX_BEGUN = 326, P_TX_ABORTED = 330,
  P_BYTES_SENT = 342, P_BYTES_RETURNED = 350, P_BYTES_RECEIVED = 358, P_REPLY_BYTES = 366,
  F_NUMBER = 48, F_NAME = 50, F_BUSY = 86,
};
// The file row's nine counters in row order: messages, reads, writes,
// updates, deletes, information calls, records used, records accessed,
// physical disk reads.
constexpr int kFileCounters[9] = {126, 94, 98, 102, 106, 110, 114, 118, 122};

using RECORD = std::vector<uint8_t>;

// The elapsed time is a divisor and must stay at least 1. The counters follow the order of
// kFileCounters.
struct FILE_DIFF {
  int16_t number = 0;
  uint8_t name[24] = {};
  int64_t elapsed = 1, busy = 0;
  int64_t counters[9] = {};
};

}  // namespace

// The state kept between requests, owned by the context through a plain pointer and freed by the
// clean-up. The zeroed process baselines differ from any non-zero stamp, so the first record read
// fills both. The file baselines are keyed by file number and come into being when a file is first
// seen.
struct PROCESS_DETAIL_WORK {
  RECORD current = RECORD(kProcessBuffer, 0);
  RECORD first = RECORD(kProcessRecord, 0), previous = RECORD(kProcessRecord, 0);
  std::map<int16_t, RECORD> file_first, file_previous;
  std::map<int16_t, FILE_DIFF> interval, since_start;
  uint8_t interval_list[BUSIEST_FILES_LEN] = {};
  uint8_t since_list[BUSIEST_FILES_LEN] = {};
};

namespace {

// Counter differences: a counter that went back counts 0.
int64_t d64(const uint8_t* a, const uint8_t* b, int at) {
  int64_t d = be_get_i64(a, at) - be_get_i64(b, at);
  return d < 0 ? 0 : d;
}
int64_t d32(const uint8_t* a, const uint8_t* b, int at) {
  // Reading the counters as unsigned keeps values above 2,147,483,647 right. A counter that wraps
  // from 4,294,967,290 to 5 gives 0, not 11.
  int64_t d = static_cast<int64_t>(be_get_u32(a, at)) - static_cast<int64_t>(be_get_u32(b, at));
  return d < 0 ? 0 : d;
}

void process_block(const uint8_t* cur, const uint8_t* base, char* out) {
  using namespace ROW421;
  int64_t e = d64(cur, base, R_DELTA);
  // On the first read the baseline is the record itself and the difference is 0. Taking 1 avoids a
  // division by zero, and the counter differences are 0 anyway.
  if (e <= 0) e = 1;
  REQ_NUM(out, ELAPSED, e);
  UT_FORMAT_ELAPSED_TIME(e, REQ_AT(out, ELAPSED_TEXT), ELAPSED_TEXT.width);
  // A busy time of 1,500,000 in 60,000,000 microseconds gives 250, shown as 2.50 percent.
  auto percent = [&](const WIRE_FIELD& f, int at) { REQ_DEC(out, f, 2, d64(cur, base, at) * 10000 / e); };
  // A queue time is the sum of queue length over time, so dividing by the elapsed time gives the
  // mean length: 90,000,000 over 60,000,000 gives 150, shown as 1.50.
  auto average = [&](const WIRE_FIELD& f, int at) { REQ_DEC(out, f, 2, d64(cur, base, at) * 100 / e); };
  auto count32 = [&](const WIRE_FIELD& f, int at) { REQ_NUM(out, f, d32(cur, base, at)); };
  auto count64 = [&](const WIRE_FIELD& f, int at) { REQ_NUM(out, f, d64(cur, base, at)); };
  // A maximum cannot be subtracted. It is taken from the current record, so the interval and the
  // since-start block show the same value.
  auto maximum = [&](const WIRE_FIELD& f, int at) { REQ_NUM(out, f, be_get_i16(cur, at)); };
  percent(BUSY, P_BUSY);
  average(MEMQ, P_MEMQ);
  percent(READY, P_READY);
  percent(NATIVE_BUSY, P_NATIVE_BUSY);
  percent(TNS_BUSY, P_TNS_BUSY);
  count32(PAGE_FAULTS, P_FAULTS);
  percent(ACCEL_BUSY, P_ACCEL_BUSY);
  count32(DISPATCHES, P_DISPATCHES);
  average(PRESENT_QTIME, P_PRESENT_QT);
  maximum(PRESENT_MAX, P_PRESENT_MAX);
  average(EXTSEG_QTIME, P_EXTSEG_QT);
  maximum(EXTSEG_MAX, P_EXTSEG_MAX);
  count32(VSEM_WAITS, P_VSEMS);
  average(RECEIVE_QTIME, P_RECEIVE_QT);
  maximum(RECEIVE_QMAX, P_RECEIVE_MAX);
  count32(MESSAGES_SENT, P_MSGS_SENT);
  count64(BYTES_SENT, P_BYTES_SENT);
  count64(BYTES_RETURNED, P_BYTES_RETURNED);
  count32(MESSAGES_RECEIVED, P_MSGS_RECEIVED);
  count64(BYTES_RECEIVED, P_BYTES_RECEIVED);
  count64(REPLY_BYTES, P_REPLY_BYTES);
  count32(MQC_ALLOCATED, P_MQC_ALLOC);
  count32(MQC_FAILED, P_MQC_FAIL);
  average(MQC_INUSE_QTIME, P_MQC_INUSE);
  maximum(MQC_INUSE_MAX, P_MQC_MAX);
  count32(CHECKPOINTS, P_CHECKPOINTS);
  count32(FILE_OPENS, P_FILE_OPENS);
  count32(FILE_INFOS, P_FILE_INFOS);
  count32(TX_BEGUN, P_TX_BEGUN);
  count32(TX_ABORTED, P_TX_ABORTED);
  count32(COMPILER_TRAPS, P_TRAPS);
}

// One file record against its base of the same file number: the
// differences, and its place in the busiest-file list.
void calc_sintf(bool keep_previous, const uint8_t* rec, std::map<int16_t, RECORD>& bases,
                std::map<int16_t, FILE_DIFF>& diffs, uint8_t* list) {
  int16_t number = be_get_i16(rec, F_NUMBER);
  auto it = bases.find(number);
  // A file number seen for the first time becomes its own baseline, so its first differences are
  // 0.
  if (it == bases.end()) it = bases.emplace(number, RECORD(rec, rec + kFileRecord)).first;
  RECORD& base = it->second;
  // Another open under the same number: it starts again.
  if (std::memcmp(base.data() + R_STAMP, rec + R_STAMP, 8) != 0) base.assign(rec, rec + kFileRecord);
  FILE_DIFF& d = diffs[number];
  d.number = number;
  std::memcpy(d.name, rec + F_NAME, sizeof d.name);
  d.elapsed = d64(rec, base.data(), R_DELTA);
  if (d.elapsed <= 0) d.elapsed = 1;
  d.busy = d64(rec, base.data(), F_BUSY);
  for (int k = 0; k < 9; ++k) d.counters[k] = d32(rec, base.data(), kFileCounters[k]);
  // The list gets only the number and the busy time; file_rows uses the number to find the full
  // differences in the map.
  COMPUTE_BUSIEST_FILES(list, number, d.busy);
  // The interval baseline moves up to this record for the next request. The since-start baseline
  // stays, or its span would shrink to one interval.
  if (keep_previous) base.assign(rec, rec + kFileRecord);
}

void file_rows(const std::map<int16_t, FILE_DIFF>& diffs, const uint8_t* list, char* reply, const WIRE_FIELD& count,
               const WIRE_FIELD& rows) {
  // The list starts with its entry count, held here between 0 and the number of rows the list can
  // have.
  int16_t n = std::min<int16_t>(std::max<int16_t>(be_get_i16(list, 0), 0), BUSIEST_FILES_MAX);
  int16_t written = 0;
  for (int16_t i = 0; i < n; ++i) {
    // Entries are 16 bytes long behind a 16-byte head, with the file number first: entry 2 is read
    // at offset 48.
    auto it = diffs.find(static_cast<int16_t>(be_get_i32(list, 16 + 16 * i)));
    // A listed file without differences is skipped. Rows are placed by the written count, so no
    // gap is left.
    if (it == diffs.end()) continue;
    const FILE_DIFF& d = it->second;
    char* row = REQ_AT(reply, rows, written);
    using namespace ROW180;
    REQ_NUM(row, FILE_NUMBER, d.number);
    char name[96];
    int16_t nl = 0;
    UT_LOAD_FILE_NAME_MEASURE(d.name, nullptr, 0, name, 47, &nl);
    std::string text(name, static_cast<size_t>(nl));
    if (d.number == 0) {
      // The average response time of file 0.
      int64_t reads = d.counters[1];
      // The time file 0 was not busy is spread over its reads: 60,000,000 elapsed less 20,000,000
      // busy over 100 reads gives 400,000. Without reads, or with more busy than elapsed time, the
      // average is 0.
      int64_t average = reads > 0 ? (d.elapsed > d.busy ? d.elapsed - d.busy : 0) / reads : 0;
      char t[32];
      int16_t tl = 0;
      UT_FORMAT_ELAPSED_TIME3(average, t, sizeof t, &tl);
      text += " (Avg Resp=" + std::string(t, static_cast<size_t>(tl)) + ")";
    }
    REQ_TEXT(row, FILE_NAME, text.data(), static_cast<int32_t>(text.size()));
    REQ_DEC(row, BUSY, 2, d.busy * 10000 / d.elapsed);
    // The fields must stand in the order of kFileCounters, because index k links the two.
    const WIRE_FIELD* counters[9] = {&MESSAGES, &READS,        &WRITES,           &UPDATES,   &DELETES,
                                     &INFO_CALLS, &RECORDS_USED, &RECORDS_ACCESSED, &DISK_READS};
    for (int k = 0; k < 9; ++k) REQ_NUM(row, *counters[k], d.counters[k]);
    ++written;
  }
  REQ_NUM(reply, count, written);
}

// One area serves all contexts, so nothing in it may be relied on after the next call of ctl().
char ctl_area[MEAS_CTL_AREA_LEN];

const char* ctl() {
  // Each read gets the area freshly filled, so nothing from an earlier read is carried into it.
  std::memset(ctl_area, 0xFF, sizeof ctl_area);
  return ctl_area;
}

// Describes one entity and reads its current counters from the running measurement. The result is
// 0 or a Measure error, with MEAS_E_BADPARAM when the description cannot be built. The buffer is
// cleared first, so fields that a shorter record does not reach read as 0.
int16_t read_active(int16_t id, int16_t entity, const UT_MEAS_DESCRIBE& d, uint8_t* buffer, int32_t size) {
  uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
  if (UT_VMEAS_CB_DESCRIBE_Q2(entity, desc, sizeof desc, d) <= 0) return MEAS_E_BADPARAM;
  int32_t got = 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  return MEASREADACTIVE(ctl(), id, reinterpret_cast<const char*>(desc), reinterpret_cast<char*>(buffer), size, &got);
}

void read_files(PROCESS_DETAIL_CONTEXT* c) {
  PROCESS_DETAIL_WORK& w = *c->work;
  // Only the interval map is emptied. The since-start map may keep files that are closed by now,
  // but they get no row, because both lists are rebuilt from the files read in this pass.
  w.interval.clear();
  be_put_i16(w.interval_list, 0, 0);
  be_put_i16(w.since_list, 0, 0);
  uint8_t rec[kFileRecord];
  int misses = 0;
  // Any read error counts as a miss. With files 0, 1 and 4 open, 2 and 3 miss, 4 sets the count
  // back, and the scan ends after 5 to 9 have failed.
  for (int16_t i = 0; misses < kMissesAllowed && i < kFileIndexLimit; ++i) {
    UT_MEAS_DESCRIBE d;  // by the PIN, in whatever CPU the process runs now
    d.opener_pin = &c->pin;
    d.file_number = &i;
    if (read_active(c->measurement_id, 5, d, rec, sizeof rec) != 0) {
      ++misses;
      continue;
    }
    misses = 0;
    // The same record feeds both spans, each with its own baselines, differences and list; the
    // flag decides whether the baseline moves.
    calc_sintf(true, rec, w.file_previous, w.interval, w.interval_list);
    calc_sintf(false, rec, w.file_first, w.since_start, w.since_list);
  }
}

std::string request_text(const char* request, int32_t request_length) {
  char t[17];
  // The process name or cpu,pin stands in 17 bytes at request offset 200; trailing fill is cut
  // off.
  REQ_REQUEST_BYTES(request, request_length, 200, 17, t);
  return std::string(t, static_cast<size_t>(REQ_TRIMMED_LENGTH(t, 17)));
}

// KAVO_PROCESS_DETAIL_CONFIG_MEAS: -1 measuring, 0 with the error.
int16_t config_meas(PROCESS_DETAIL_CONTEXT* c, ERRMSG_INFO& info, const std::string& text) {
  int16_t cpu = 0, pin = 0;
  // Text in cpu,pin form is resolved before the measurement starts, so that a process that cannot
  // be found ends here with its error. The resolved numbers are not kept; the later look-up fills
  // the context.
  if (UT_INPUT_CPUPIN(text.data(), static_cast<int16_t>(text.size()))) {
    int16_t e = REQ_PROCESS_RESOLVE(text.data(), static_cast<int16_t>(text.size()), &cpu, &pin);
    if (e != FEOK) return ERRMSG_INFO_SET(&info, ERRMSG_FS, e), 0;
  }
  // On success the measurement's number, file number and data file are in the context. From here
  // on an error leaves a running measurement behind, which the caller has to stop.
  if (MEASUREMENT_START(info, MEAS_KIND_PROCESS_FILES, text.data(), static_cast<int16_t>(text.size()), kWindow,
                        &c->measurement_id, &c->meas_filenum, c->data_file) != -1)
    return 0;
  UT_TYPE2A_OUT o;
  o.cpu = &c->cpu;
  o.pin = &c->pin;
  o.backup_cpu = &c->backup_cpu;
  o.backup_pin = &c->backup_pin;
  // This look-up supplies the CPU and PIN with which read_data and read_files address the process,
  // and the backup pair for the reply.
  int16_t e = UT_PROCESSINFO_TYPE_2(text.data(), static_cast<int16_t>(text.size()), o);
  // The look-up's file-system error, not an empty error.
  if (e != FEOK) return ERRMSG_INFO_SET(&info, ERRMSG_FS, e), 0;
  return -1;
}

// KAVO_PROCESS_DETAIL_READ_DATA: -1 with the reply body, 0 with the error.
int16_t read_data(PROCESS_DETAIL_CONTEXT* c, ERRMSG_INFO& info, const std::string& text, char* reply) {
  using namespace L203;
  PROCESS_DETAIL_WORK& w = *c->work;
  // A process that moved is found by its PIN.
  char cp[16];
  int16_t cl = static_cast<int16_t>(std::snprintf(cp, sizeof cp, "%d,%d", c->cpu, c->pin));
  int16_t now_cpu = 0, now_pin = 0;
  // The new CPU is taken only when the look-up succeeds and returns the same PIN; otherwise the
  // last known CPU stays in use.
  if (REQ_PROCESS_RESOLVE(cp, cl, &now_cpu, &now_pin) == FEOK && now_pin == c->pin) c->cpu = now_cpu;
  UT_MEAS_DESCRIBE d;
  d.cpu = &c->cpu;
  d.pin = &c->pin;
  int16_t e = read_active(c->measurement_id, 2, d, w.current.data(), kProcessBuffer);
  // The comma sets the error and then returns 0; the command handler answers it and stops the
  // measurement.
  if (e != 0) return ERRMSG_INFO_SET(&info, 3, e), 0;
  read_files(c);
  uint8_t pinfo[UT_PROCSUMMARY_LEN];
  int16_t error = 0, detail = 0;
  if (!UT_PROCESSINFO_TYPE_1(nullptr, 0, c->cpu, c->pin, pinfo, error, &detail))
    return ERRMSG_INFO_SET(&info, 8, error, detail), 0;
  const uint8_t* cur = w.current.data();
  // A replaced process (another identity stamp) starts both spans again.
  if (std::memcmp(w.first.data() + R_STAMP, cur + R_STAMP, 8) != 0) {
    // Both spans then start at this record and show zero differences in this reply. The file
    // baselines need no reset here, since calc_sintf compares the stamp of each file itself.
    w.first.assign(cur, cur + kProcessRecord);
    w.previous.assign(cur, cur + kProcessRecord);
  }
  process_block(cur, w.previous.data(), REQ_AT(reply, INTERVAL));
  process_block(cur, w.first.data(), REQ_AT(reply, SINCE_START));
  // The baseline may move only after the interval block is written; moved earlier, each interval
  // would come out as zero.
  w.previous.assign(cur, cur + kProcessRecord);

  REQ_TEXT(reply, NAME, text.data(), static_cast<int32_t>(text.size()));
  char name[96];
  int16_t nl = 0;
  UT_LOAD_FILE_NAME_MEASURE(cur + P_PROGRAM, nullptr, 0, name, 47, &nl);
  REQ_TEXT(reply, PROGRAM, name, nl);
  REQ_NUM(reply, CPU, c->cpu);
  REQ_NUM(reply, PIN, c->pin);
  UT_SIGNEDN32OUT(REQ_AT(reply, BACKUP_CPU), c->backup_cpu, 10, BACKUP_CPU.width);
  UT_SIGNEDN32OUT(REQ_AT(reply, BACKUP_PIN), c->backup_pin, 10, BACKUP_PIN.width);
  REQ_NUM(reply, PRIORITY, be_get_i16(pinfo, 2));
  REQ_NUM(reply, INITIAL_PRIORITY, be_get_i16(pinfo, 4));
  UT_FORMAT_GROUPUSER_ID(be_get_i16(cur, P_GROUP), be_get_i16(cur, P_USER), REQ_AT(reply, USER_ID), USER_ID.width);
  UT_FORMAT_PROGRAM_CODE_TYPE(be_get_i16(cur, P_ACCEL_FLAG), be_get_i16(cur, P_NATIVE_FLAG), REQ_AT(reply, CODE_TYPE),
                              REQ_AT(reply, CODE_TYPE_TEXT));
  // One factor is widened before the multiplication, because the product of two 16-bit values can
  // exceed 32 bits.
  REQ_NUM(reply, MEMORY, static_cast<int64_t>(be_get_u16(cur, P_PAGES)) * be_get_u16(cur, P_PAGE_SIZE));
  REQ_NUM(reply, PFS_CURRENT, be_get_u32(pinfo, 32));
  REQ_NUM(reply, PFS_HIGH, be_get_u32(pinfo, 36));
  REQ_NUM(reply, PFS_CONFIGURED, be_get_u32(pinfo, 40));
  UT_FORMAT_WAIT_STATE_OCTAL(be_get_i16(pinfo, 8), REQ_AT(reply, WAIT_STATE));
  int16_t state = be_get_i16(pinfo, 10);
  // The flags are the top three bits of the state word: 15 privileged, 14 faulting, 13 ready. A
  // state of hexadecimal A000 gives T for privileged and ready and F for faulting.
  reply[PRIVILEGED.offset] = (state >> 15) & 1 ? 'T' : 'F';
  reply[READY.offset] = (state >> 13) & 1 ? 'T' : 'F';
  reply[FAULTING.offset] = (state >> 14) & 1 ? 'T' : 'F';
  UT_PROCESS_STATE_ASCII(state, REQ_AT(reply, STATE_TEXT), STATE_TEXT.width);
  UT_PROCESS_STATE_ASCII_CHAR(state, REQ_AT(reply, STATE_CODE));
  file_rows(w.interval, w.interval_list, reply, INTERVAL_FILE_COUNT, INTERVAL_FILES);
  file_rows(w.since_start, w.since_list, reply, SINCE_START_FILE_COUNT, SINCE_START_FILES);
  REQ_STAMP(reply, CREATED, be_get_i64(pinfo, 22));
  UT_STOP_MODE_ASCII(be_get_i16(pinfo, 30), REQ_AT(reply, STOP_MODE), STOP_MODE.width);
  return -1;
}

// Blanks and zero bytes both mean no data file: stop_measurement leaves blanks, and a zeroed
// context holds zeros.
bool has_data_file(const uint8_t* f) {
  for (int i = 0; i < 24; ++i)
    if (f[i] != ' ' && f[i] != 0) return true;
  return false;
}

// Can be called repeatedly and after a start that failed: without a data file name there is
// nothing to stop, and the name is blanked after the stop. State 0 makes the next request
// configure a new measurement.
void stop_measurement(PROCESS_DETAIL_CONTEXT* c) {
  if (has_data_file(c->data_file)) UT_STOP_MEASUREMENT(c->data_file);
  std::memset(c->data_file, ' ', sizeof c->data_file);
  c->measurement_id = -1;
  c->meas_filenum = -1;
  c->state = 0;
}

}  // namespace

void KAVO_PROCESS_DETAIL_CLEANUP(void* context_data) {
  auto* c = static_cast<PROCESS_DETAIL_CONTEXT*>(context_data);
  if (c == nullptr) return;
  // The measurement is stopped before the work area goes. The context block itself is not freed
  // here.
  stop_measurement(c);
  delete c->work;
  c->work = nullptr;
}

int16_t KAVO_PROCESS_DETAIL_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                                int16_t* reply_length) {
  using namespace L203;
  void* data = nullptr;
  int16_t fresh = 0;
  // Any result other than -1 ends the request with the reply as it stands. The clean-up handed
  // over here belongs to the context and releases what this handler puts into it.
  if (INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(PROCESS_DETAIL_CONTEXT)),
                               KAVO_PROCESS_DETAIL_CLEANUP, &fresh, reply, reply_length, request, request_length,
                               LENGTH, RESEND, reply + LENGTH - 1) != -1)
    return 1;
  auto* c = static_cast<PROCESS_DETAIL_CONTEXT*>(data);
  // A context without a work area is set up like a fresh one. The delete requires the pointer to
  // be null or to own a work area, which a zero-filled new context meets.
  if (fresh == -1 || c->work == nullptr) {
    c->state = 0;
    c->measurement_id = -1;
    c->meas_filenum = -1;
    std::memset(c->data_file, ' ', sizeof c->data_file);
    delete c->work;
    c->work = new PROCESS_DETAIL_WORK;
  }
  std::string text = request_text(request, request_length);
  ERRMSG_INFO info{};
  if (c->state == 0) {
    // The start can fail after the measurement is already running, when the process look-up
    // returns an error, so the stop is needed on this path too.
    if (!config_meas(c, info, text)) {
      stop_measurement(c);
      ERRMSG_LOAD_INFO(info, reply);
      return 1;
    }
    // The same request goes on to read. Its reply holds the first figures, with zero differences,
    // since the baselines are taken from that read.
    c->state = 1;
  } else if (c->state != 1) {
    // A broken context is logged and answered; the server goes on.
    LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED");
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_UNEXPECTED);
    return 1;
  }
  // After a failed read, such as for a process that has ended, the stop sets the state to 0. The
  // context stays, and the next request in it configures a new measurement.
  if (!read_data(c, info, text, reply)) {
    stop_measurement(c);
    ERRMSG_LOAD_INFO(info, reply);
  }
  return 1;
}
