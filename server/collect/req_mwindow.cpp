// The measurement-window requests 216, 214 and 210: one design over the
// member table (entity type, reply and row lengths, the selection rule, the
// sort codes and the row writer of each request).
#include "collect/req_mwindow.h"

#include <algorithm>
#include <cstring>

#include "collect/col_measure.h"
#include "collect/req_fields.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/io/fileio.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_proc.h"
#include "util/ut_field.h"
#include "util/ut_measure.h"
#include "util/ut_parse.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

constexpr int16_t kResend = 442;          // request bytes copied into every block
constexpr int16_t kVersionMissing = 63;   // "MEASURE version/info not available"
// 15 seconds in microseconds. It is both the length of a window and the least time between two
// attempts to read one.
constexpr int64_t kWindowUs = 15000000;
// Sizes both record buffers and the selection, and limits the read loop; all of them take it from
// the context, so they stay in step.
constexpr int16_t kMaximumRecords = 3000;
constexpr int32_t kReadLimit = 32000;     // bytes of one MEASREAD_DIFF_
constexpr int32_t kForceSize = 2000000;   // a data file this large forces the window
// In hundredths of a second, so 5 seconds. The request that forces a window waits this long before
// it reads.
constexpr int32_t kForceWaitCs = 500;
constexpr int kRows = 50;

// Offset and width are in bytes within the Measure record, not within the reply row.
struct SORT_FIELD {
  int16_t code, offset, width;
};

// The sort codes of each request: the record field sorted by.
const SORT_FIELD kSort216[] = {
    {6, 48, 24},   {28, 44, 2},   {29, 46, 2},   {33, 72, 2},   {34, 106, 4},  {35, 110, 4},  {37, 118, 4},
    {38, 158, 4},  {39, 130, 4},  {40, 126, 4},  {41, 134, 8},  {42, 142, 8},  {43, 150, 4},  {44, 154, 4},
    {45, 122, 4},  {46, 166, 8},  {47, 174, 8},  {48, 182, 4},  {49, 186, 4},  {53, 72, 2},   {54, 76, 8},
    {55, 84, 8},   {56, 96, 8},   {57, 92, 4},   {59, 114, 4},  {60, 162, 4},  {61, 190, 4},  {62, 194, 4},
    {63, 198, 4},  {64, 202, 4},
};
const SORT_FIELD kSort214[] = {
    {6, 60, 24},   {28, 46, 2},   {29, 48, 2},   {30, 50, 2},   {31, 52, 8},   {33, 84, 2},   {34, 86, 4},
    {35, 90, 4},   {36, 94, 4},   {37, 98, 4},   {38, 102, 4},  {39, 106, 4},  {40, 112, 4},  {41, 116, 8},
    {42, 124, 8},  {43, 132, 4},  {44, 136, 4},  {45, 140, 4},  {46, 144, 8},  {47, 152, 8},  {48, 160, 4},
    {49, 164, 4},  {50, 46, 4},   {66, 164, 4},
};
// 16 (message bytes) is chosen by the record's length below.
const SORT_FIELD kSort210[] = {
    {5, 86, 8},    {6, 50, 24},   {7, 94, 4},    {8, 98, 4},    {9, 102, 4},   {10, 106, 4},  {11, 110, 4},
    {12, 114, 4},  {13, 118, 4},  {14, 122, 4},  {15, 126, 4},  {17, 134, 4},  {18, 138, 4},  {19, 142, 4},
    {20, 146, 8},  {21, 154, 24}, {22, 178, 8},  {23, 186, 8},  {24, 202, 4},  {25, 206, 4},  {26, 210, 8},
    {27, 218, 8},
};

enum class SELECT { COUNTERS, BUSY };

// What differs between the three requests; the functions below take the entry as a parameter and
// hold almost no code of their own per request. The counters array matters only with
// SELECT::COUNTERS, and its offsets refer to the raw record.
struct MEMBER {
  int16_t code;
  int16_t entity_type;  // MEASUREMENT_START kind and Measure entity type
  int16_t reply_length;
  int16_t row_length;
  SELECT select;
  int16_t counters[4];  // int32 counters of which one above 0 selects a record
  const SORT_FIELD* sorts;
  int16_t sort_count;
  void (*load_item)(uint8_t* record, char* row, int16_t record_length);
};

void load_216(uint8_t* r, char* row, int16_t rl) { KAVO_DISK_FILE_LOAD_ITEM(r, row, rl); }
void load_214(uint8_t* r, char* row, int16_t rl) { KAVO_DISK_OPEN_LOAD_ITEM(r, row, rl); }

// Takes the length from the array's type at compile time, so adding a sort code to a table needs
// no second change.
template <size_t N>
constexpr int16_t count_of(const SORT_FIELD (&)[N]) {
  return static_cast<int16_t>(N);
}

// Searched by code, so the order is free but each code may appear only once to be found.
const MEMBER kMembers[] = {
    {216, MEAS_KIND_DISK_FILE, L216::LENGTH, ROW403::LAYOUT.length, SELECT::COUNTERS, {106, 110, 114, 118}, kSort216,
     count_of(kSort216), load_216},
    {214, MEAS_KIND_DISK_OPEN, L214::LENGTH, ROW320::LAYOUT.length, SELECT::COUNTERS, {86, 90, 94, 98}, kSort214,
     count_of(kSort214), load_214},
    {210, MEAS_KIND_FILE, L210::LENGTH, ROW328::LAYOUT.length, SELECT::BUSY, {}, kSort210, count_of(kSort210),
     KAVO_FILE_LOAD_ITEM},
};

// Returns null for an unknown code. KAVO_MWINDOW_SORT_FIELD tests for that, but the three command
// functions dereference the result directly, so their codes must stay in the table.
const MEMBER* member_of(int16_t code) {
  for (const MEMBER& m : kMembers)
    if (m.code == code) return &m;
  return nullptr;
}

// Shared by all contexts of the process. The wait hook is optional; the memory hook has to be set
// before the first request, as a new context cannot get its buffers without it.
REQ_MWINDOW_HOOKS g_hooks;

void wait_cs(int32_t cs) {
  if (g_hooks.wait != nullptr)
    g_hooks.wait(cs);
  else
    DELAY(cs);
}

// Window bounds are kept in local civil time, while last_attempt and last_read are plain GMT
// timestamps from JULIANTIMESTAMP. The two kinds must not be subtracted from each other.
int64_t now_lct() { return CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT); }

char g_ctl[MEAS_CTL_AREA_LEN];
// Hands out the one static area, filled with 0xFF again on each call, so whatever an earlier call
// left in it is gone.
const char* ctl() {
  std::memset(g_ctl, 0xFF, sizeof g_ctl);
  return g_ctl;
}

// A data file name of nothing but blanks and zero bytes counts as no name, which covers both a
// cleared context and zeroed memory.
bool named(const MWINDOW_CONTEXT* c) {
  for (uint8_t b : c->data_file)
    if (b != ' ' && b != 0) return true;
  return false;
}

// Can be called repeatedly: blanking the name makes named() false, so a second call does not stop
// anything again. The forced restart and the context cleanup both rely on it.
void stop_measurement(MWINDOW_CONTEXT* c) {
  if (named(c)) UT_STOP_MEASUREMENT(c->data_file);
  std::memset(c->data_file, ' ', sizeof c->data_file);
  c->measurement_id = c->meas_filenum = -1;
  c->external_length = 0;
}

// KAVO_DISK_FILE_UT_MEASURE_START and its twins: -1 running (state 1), 0
// with the error of MEASUREMENT_START.
int16_t measure_start(const MEMBER& m, MWINDOW_CONTEXT* c, ERRMSG_INFO& info, const char* request,
                      int32_t request_length) {
  // The entity names are the 200 bytes from offset 200 of the request, ending just before the sort
  // code at offset 400.
  char names[200];
  REQ_REQUEST_BYTES(request, request_length, 200, sizeof names, names);
  if (MEASUREMENT_START(info, m.entity_type, names, sizeof names, c->window_length, &c->measurement_id,
                        &c->meas_filenum, c->data_file) != -1) {
    // Blanks whatever the failed start may have left in the name, so that stop_measurement does
    // not try to stop a measurement that never ran.
    std::memset(c->data_file, ' ', sizeof c->data_file);
    return 0;
  }
  int16_t el = 0;
  // The external name is kept because read_window asks for the size of the data file by that name.
  int16_t e = OLDFILENAME_TO_FILENAME_(c->data_file, c->external_name, sizeof c->external_name, &el);
  if (e != FEOK) return ERRMSG_INFO_SET(&info, ERRMSG_FS, e), 0;
  c->external_length = el;
  c->window_start = now_lct();
  c->window_end = c->window_start + c->window_length;
  // Setting last_attempt here holds back the first read until one window length has passed, as no
  // window can be complete before that.
  c->last_attempt = c->last_read = JULIANTIMESTAMP();
  c->state = 1;
  return -1;
}

bool selected(const MEMBER& m, uint8_t* r) {
  if (m.select == SELECT::COUNTERS) {
    // One positive counter is enough; a record in which all four are 0 or below is left out of the
    // window.
    for (int16_t o : m.counters)
      if (be_get_i32(r, o) > 0) return true;
    return false;
  }
  // 210: busy time as a percentage of the record's interval (thousandths).
  int64_t busy = be_get_i64(r, 86);
  if (busy <= 0) return false;
  int64_t interval = be_get_i64(r, 18);
  // The percentage replaces the busy time inside the record, so sorting on offset 86 orders by
  // percentage. A busy time of 3000000 over 15000000 becomes 20000, that is 20.000 percent.
  // Because of the overwrite a record may pass through here only once per window. With no interval
  // the value is 0, yet the record is still selected.
  be_put_i64(r, 86, interval > 0 ? busy * 100000 / interval : 0);
  return true;
}

// S_READ: -1 (a window was read, or there is nothing new: the last rows
// stand), 0 with the error.
int16_t read_window(const MEMBER& m, MWINDOW_CONTEXT* c, ERRMSG_INFO& info, const char* request,
                    int32_t request_length) {
  const int64_t now = JULIANTIMESTAMP();
  // Measured from the last attempt and not the last successful read, so an attempt that found
  // nothing also holds off the next one for a full window. Until then the rows of the last window
  // are sorted and shown again.
  if (now - c->last_attempt < c->window_length) return -1;
  c->last_attempt = now;
  uint8_t filter[UT_MEAS_ONE_ENTITY_MAX];
  const int16_t fl = static_cast<int16_t>(UT_VMEAS_CB_DESCRIBE_Q2(m.entity_type, filter, sizeof filter));
  const char* f = reinterpret_cast<const char*>(filter);
  const int16_t rl = c->record_length;
  int32_t got = 0;
  int64_t cont = 0;
  // A probe with room for a single record, just to learn whether the window has data. It writes
  // into buffer_a, so the rows on show, which lie in buffer_b, are not disturbed.
  int16_t e = MEASREAD_DIFF_(c->meas_filenum, f, fl, reinterpret_cast<char*>(c->buffer_a), rl, &got, &cont,
                             c->window_start, c->window_end, c->window_length);
  if (e != 0) return ERRMSG_INFO_SET(&info, 3, e), 0;
  uint8_t size_bytes[4] = {};
  e = LB_FILE_GETINFOLISTBYNAME_ITEM(c->external_name, c->external_length, 136, size_bytes, sizeof size_bytes);
  if (e != 0) return ERRMSG_INFO_SET(&info, ERRMSG_FS, e), 0;
  const int32_t size = be_get_i32(size_bytes, 0);
  // The time left until a forced window is counted from last_read; 0 means it has run out.
  const bool overdue = UT_TIME_TO_FORCE(c->last_read) == 0;
  // Nothing to read and no reason to force: the previous selection stays as it is and the request
  // still succeeds.
  if (got == 0 && !overdue && size < kForceSize) return -1;
  bool restart = false;
  if (overdue || size >= kForceSize) {
    // Force the window: stop the measurement now, let its last sample land,
    // and start a new one on a new data file once the window is read.
    MEASCONTROL(ctl(), c->measurement_id, -1, now_lct());
    wait_cs(kForceWaitCs);
    restart = true;
  }
  // Set only when a window is really being read, because both the forcing above and the countdown
  // in the reply run from it.
  c->last_read = JULIANTIMESTAMP();
  // Must be taken before window_start moves on below, or the reply would carry the time of the
  // next window.
  c->data_time = CONVERTTIMESTAMP(c->window_start, CT_LCT_TO_GMT);
  c->records_read = 0;
  cont = 0;
  // Reads from the beginning again, including the record of the probe. The loop ends when no
  // continuation is left, when the buffer is full, or when a call brings nothing, which keeps it
  // from running forever.
  do {
    // With 400-byte records the first call is cut to 32000 bytes, or 80 records; with 2990 of 3000
    // already read, only 4000 bytes are left, so the read cannot run past the buffer.
    int32_t room = std::min<int32_t>((c->maximum_records - c->records_read) * rl, kReadLimit);
    got = 0;
    e = MEASREAD_DIFF_(c->meas_filenum, f, fl, reinterpret_cast<char*>(c->buffer_a) + c->records_read * rl, room,
                       &got, &cont, c->window_start, c->window_end, c->window_length, 0);
    if (e != 0) return ERRMSG_INFO_SET(&info, 3, e), 0;
    c->records_read = static_cast<int16_t>(c->records_read + got / rl);
  } while (cont != 0 && c->records_read < c->maximum_records && got > 0);
  // The next window begins exactly where this one ended, however late the request came, so no time
  // falls between the two.
  c->window_start += c->window_length;
  c->window_end = c->window_start + c->window_length;
  // The new records become buffer_b, and buffer_a is free for the next probe and read. The
  // selection holds pointers into buffer_b, which is why it is rebuilt right after the swap, and
  // why a read that fails earlier leaves the old rows intact.
  std::swap(c->buffer_a, c->buffer_b);
  c->records_kept = c->records_read;
  c->records_read = 0;
  c->selected_count = 0;
  for (int16_t i = 0; i < c->records_kept; ++i) {
    uint8_t* r = c->buffer_b + static_cast<int32_t>(i) * rl;
    if (selected(m, r)) c->selection[c->selected_count++] = r;
  }
  // Comes last because measure_start sets new window bounds and a new data file. The selected
  // records are already in memory and do not need the old file.
  if (restart) {
    stop_measurement(c);
    if (!measure_start(m, c, info, request, request_length)) return 0;
  }
  return -1;
}

// S_SORT_DIFF: ascending by the chosen field, so that the largest is last.
// The list goes back to selection order (record order) first, so a code that
// does not sort shows the window as it was selected whatever came before.
void sort_selection(const MEMBER& m, MWINDOW_CONTEXT* c, const char* request, int32_t request_length) {
  // All pointers lead into buffer_b, so ordering them by address restores record order.
  std::sort(c->selection, c->selection + c->selected_count);
  char code_text[2];
  REQ_REQUEST_BYTES(request, request_length, 400, 2, code_text);
  int16_t code = 0, offset = 0, width = 0;
  // A code that cannot be parsed, or that has no field in this record, is not an error: the list
  // just stays in record order.
  if (UT_H16IN(code_text, 2, code) != 0) return;
  if (!KAVO_MWINDOW_SORT_FIELD(m.code, code, c->record_length, &offset, &width)) return;
  UT_MEMSORT2(c->selection, c->selected_count, offset, width);
}

// KAVO_DISK_FILE_LOAD and its twins: the largest first, at most 50.
void load_rows(const MEMBER& m, MWINDOW_CONTEXT* c, char* reply) {
  using namespace L216;  // the three replies share their fields but for the row length
  int rows = 0;
  // Walks back from the end, since the sort put the largest last. With 120 selected records it
  // takes 119 down to 70; with 20 it takes 19 down to 0, the lower bound keeping the index from
  // going negative.
  for (int32_t i = c->selected_count - 1; i >= std::max<int32_t>(c->selected_count - kRows, 0); --i, ++rows)
    m.load_item(static_cast<uint8_t*>(c->selection[i]), reply + ROWS.offset + rows * m.row_length,
                c->record_length);
  REQ_NUM(reply, ROW_COUNT, rows);
  UT_FORMAT_WINDOW_STATUS(c->data_time, UT_TIME_TO_FORCE(c->last_read, -1), REQ_AT(reply, WINDOW_STATUS),
                          static_cast<int16_t>(WINDOW_STATUS.width));
}

// Returns 1 when the reply is complete, or when the header step has ended the request, and 3 when
// an error was put in the reply. The first request of a context starts the measurement and later
// ones read its windows, so the context's state decides the path.
int16_t mwindow_cmd(const MEMBER& m, CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                    char* reply, int16_t* reply_length) {
  ERRMSG_INFO info{};
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(MWINDOW_CONTEXT)), KAVO_MWINDOW_CLEANUP,
                               &fresh, reply, reply_length, request, request_length, m.reply_length, kResend,
                               reply + m.reply_length - 1) != -1)
    return 1;
  auto* c = static_cast<MWINDOW_CONTEXT*>(data);
  if (fresh == -1) {
    c->state = 0;
    c->measurement_id = c->meas_filenum = -1;
    std::memset(c->data_file, ' ', sizeof c->data_file);
    c->window_length = kWindowUs;
    c->maximum_records = kMaximumRecords;
    int16_t length = 0;
    // The record length has to be known before the buffers are allocated, since it sets their size
    // and later the step from record to record.
    if (MEASURE_VERSION_INFO_GET_LENGTH(m.entity_type, length) != -1 || length <= 0) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kVersionMissing);
      return 3;
    }
    c->record_length = length;
    if (g_hooks.memory == nullptr) {
      LB_LOGMSG(1, "Measurement windows: no context memory");
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, 0);
      return 3;
    }
    const int32_t bytes = static_cast<int32_t>(c->maximum_records) * length;
    void* a = nullptr;
    void* b = nullptr;
    void* s = nullptr;
    // Two buffers of equal size, because read_window swaps them. The selection gets one pointer
    // per possible record, so it cannot overflow even if all are selected.
    g_hooks.memory(control, reply, bytes, &a);
    g_hooks.memory(control, reply, bytes, &b);
    g_hooks.memory(control, reply, static_cast<int32_t>(c->maximum_records * sizeof(void*)), &s);
    c->buffer_a = static_cast<uint8_t*>(a);
    c->buffer_b = static_cast<uint8_t*>(b);
    c->selection = static_cast<void**>(s);
  }
  int16_t ok = 0;
  switch (c->state) {
    case 0:
      ok = measure_start(m, c, info, request, request_length);
      if (ok) load_rows(m, c, reply);
      break;
    case 1:
      ok = read_window(m, c, info, request, request_length);
      if (ok) {
        sort_selection(m, c, request, request_length);
        load_rows(m, c, reply);
      }
      break;
    default:
      // A broken invariant of this context alone: the process serves others.
      LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED");
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, 0);
      return 3;
  }
  // Success is -1 and failure 0 in the functions above, so any nonzero value counts as success; on
  // failure info holds the error to send.
  if (!ok) {
    ERRMSG_LOAD_INFO(info, reply);
    return 3;
  }
  return 1;
}

}  // namespace

void REQ_MWINDOW_SET_HOOKS(const REQ_MWINDOW_HOOKS& hooks) { g_hooks = hooks; }

// Registered with the context when the request header is set up. Accepts null, and stops a
// measurement that is still running. The buffers came from the memory hook and are not released
// here.
void KAVO_MWINDOW_CLEANUP(void* context_data) {
  auto* c = static_cast<MWINDOW_CONTEXT*>(context_data);
  if (c == nullptr) return;
  stop_measurement(c);
  c->state = 0;
}

bool KAVO_MWINDOW_SORT_FIELD(int16_t request_code, int16_t sort_code, int16_t record_length, int16_t* offset,
                             int16_t* width) {
  const MEMBER* m = member_of(request_code);
  if (m == nullptr) return false;
  if (request_code == 210 && sort_code == 16) {
    // Message bytes as the row shows them.
    *offset = record_length >= 380 ? 194 : 130;
    *width = record_length >= 380 ? 8 : 4;
    return true;
  }
  for (int16_t i = 0; i < m->sort_count; ++i) {
    const SORT_FIELD& s = m->sorts[i];
    if (s.code != sort_code) continue;
    // Records can be shorter than the table assumes. Code 64 of request 216 needs 202 + 4 = 206
    // bytes; below that the sort is refused so that no bytes of the next record are compared. The
    // outputs are set only when true is returned.
    if (s.offset + s.width > record_length) return false;  // not in this record
    *offset = s.offset;
    *width = s.width;
    return true;
  }
  return false;
}

int16_t KAVO_DISK_FILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                           int16_t* reply_length) {
  return mwindow_cmd(*member_of(216), control, request, request_length, reply, reply_length);
}

int16_t KAVO_DISK_OPEN_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                           int16_t* reply_length) {
  return mwindow_cmd(*member_of(214), control, request, request_length, reply, reply_length);
}

int16_t KAVO_FILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                      int16_t* reply_length) {
  return mwindow_cmd(*member_of(210), control, request, request_length, reply, reply_length);
}
