// The code-profile request (212): PROCESSH measurements of one process in
// windows of 60 s growing by 30 s up to 300 s; each finished window adds its
// samples per procedure to the profile, of which the reply lists the 50 with
// the most samples beside the process's current figures.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "collect/col_measure.h"
#include "collect/req_fields.h"
#include "collect/req_process.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/time/time.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_field.h"
#include "util/ut_measure.h"
#include "util/ut_parse.h"
#include "util/ut_procinfo.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

// Handles one polled request per call: the first builds the working state and starts a
// measurement, and later ones refresh the process figures and format the reply. When a call finds
// the current window over, it stops the sampling, merges the records into the profile and starts
// the next window before it answers. No timer drives this, so a window lasts until the first
// request after its end. The state sits in the request context and its work area, which the
// clean-up releases. Helpers return -1 for success and 0 for failure with the error in info, so a
// "!" on their result tests for failure.
constexpr int kProcessBuffer = 1764;
constexpr int kReadBuffer = 32000;
constexpr int16_t kVersionMissing = 63;
constexpr int16_t kBadSelection = 44;
constexpr int kRows = 50;

// PROCESSH counter-record fields; PROCESS record fields.
enum : int { H_WINDOW_SAMPLES = 82, H_CODE_RANGE = 86, H_PROCEDURE = 92, H_SAMPLES = 124,
             // The values are byte offsets into big-endian records. H_ offsets apply to the
             // records that read_data walks, P_ offsets to the saved process record that load
             // reads.
             P_ACCEL_FLAG = 218, P_NATIVE_FLAG = 248 };

// One line of the profile, added up over the windows so far. The name is a fixed 32-byte field
// compared whole, with no terminating zero to rely on.
struct PROCEDURE {
  int16_t code_range;
  char name[32];
  uint64_t samples;
};

// Window bounds are kept in local time while last_read and profile_start are GMT, so values of the
// two kinds must not be subtracted from each other.
int64_t now_lct() { return CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT); }

}  // namespace

// The context is handed out as zeroed bytes of a given size, so members that need constructors
// live here behind a pointer. The command creates this with new and KAVO_PROCESSH_CLEANUP deletes
// it.
struct PROCESSH_WORK {
  std::string text;      // the process as the request names it
  char selector = '0';
  std::string program, oss_path;
  uint8_t pinfo[UT_PROCSUMMARY_LEN] = {};
  INTV64 busy{};
  std::vector<PROCEDURE> profile;
  std::vector<uint8_t> process_record;  // empty until read
  // True from a successful start until stop_measurement; the command reads data only while it is
  // set.
  bool measuring = false;
};

namespace {

// A single static area shared by the callers and refilled with 0xFF on each call, so nothing
// written to it by an earlier call carries over.
char ctl_area[MEAS_CTL_AREA_LEN];
const char* ctl() {
  std::memset(ctl_area, 0xFF, sizeof ctl_area);
  return ctl_area;
}

// The shortest span the process's busy is figured over: its CPU time grows
// by whole clock ticks, so over the few milliseconds between two readings of
// one request it reads as 0 % or far over 100 %.
constexpr int64_t kBusySpanUs = 2000000;

// KAVO_PROCESSH_UT_UPDATE_PINFO.
int16_t update_pinfo(PROCESSH_CONTEXT* c, ERRMSG_INFO& info) {
  int16_t error = 0, detail = 0;
  if (!UT_PROCESSINFO_TYPE_1(nullptr, 0, c->cpu, c->pin, c->work->pinfo, error, &detail))
    return ERRMSG_INFO_SET(&info, 8, error, detail), 0;
  INTV64& busy = c->work->busy;
  const int64_t now = JULIANTIMESTAMP();
  // The first reading, a clock that went back, or a full span lets the interval advance. With
  // requests every 0.5 s after a reading at 0 s, those at 0.5, 1.0 and 1.5 s leave it alone and
  // the one at 2.0 s updates it.
  if (busy.last_time == 0 || now < busy.last_time || now - busy.last_time >= kBusySpanUs)
    UT_INTV64_UPDATE(busy, be_get_i64(c->work->pinfo, 14), now);
  return -1;
}

// KAVO_PROCESSH_CONFIG_MEAS: -1 measuring, 0 with the error.
int16_t config_meas(PROCESSH_CONTEXT* c, ERRMSG_INFO& info) {
  PROCESSH_WORK& w = *c->work;
  const char* text = w.text.data();
  int16_t tl = static_cast<int16_t>(w.text.size());
  int16_t cpu = 0, pin = 0;
  char program[48], path[1024];
  int16_t pl = 0, ol = 0;
  UT_TYPE2A_OUT o;
  o.cpu = &cpu;
  o.pin = &pin;
  o.program = program;
  o.program_max = 47;
  o.program_length = &pl;
  o.attr93 = path;
  o.attr93_max = sizeof path;
  o.attr93_length = &ol;
  // A cpu,pin goes through the resolver first, so that a PIN with no live process gives its "not
  // found" error. The full look-up then fills in the program and path. This runs for each new
  // window, so the CPU and PIN are looked up afresh each time.
  int16_t e = UT_INPUT_CPUPIN(text, tl) ? REQ_PROCESS_RESOLVE(text, tl, &cpu, &pin) : int16_t{FEOK};
  if (e == FEOK) e = UT_PROCESSINFO_TYPE_2(text, tl, o);
  // The look-up's file-system error, not an empty error.
  if (e != FEOK) return ERRMSG_INFO_SET(&info, ERRMSG_FS, e), 0;
  c->cpu = cpu;
  c->pin = pin;
  w.program.assign(program, static_cast<size_t>(pl));
  w.oss_path.assign(path, static_cast<size_t>(ol));
  // Must come before the switch, because selector '1' chooses its measurement kind by the first
  // word of pinfo.
  if (!update_pinfo(c, info)) return 0;
  int16_t kind = 0;
  switch (w.selector) {
    case '0': kind = 104; break;
    case '1': kind = be_get_i16(w.pinfo, 0) == 1 ? int16_t{105} : int16_t{MEAS_KIND_PROCESSH}; break;
    case '2': kind = 103; break;
    default: return ERRMSG_INFO_SET(&info, kBadSelection), 0;
  }
  if (MEASUREMENT_START(info, kind, text, tl, 0, &c->measurement_id, &c->meas_filenum, c->data_file) != -1) return 0;
  w.measuring = true;
  char external[64];
  int16_t el = 0;
  e = OLDFILENAME_TO_FILENAME_(c->data_file, external, 47, &el);
  if (e != FEOK) return ERRMSG_INFO_SET(&info, ERRMSG_FS, e), 0;
  c->window_start = now_lct();
  // The end uses the present length before the next line grows it. The first window lasts 60 s and
  // leaves 90 s for the second; the ninth reaches 300 s and later ones stay there.
  c->window_end = c->window_start + c->window_length;
  c->window_length = std::min(c->window_length + c->window_increment, c->window_maximum);
  return -1;
}

// Can be called repeatedly: the name is blanked after a stop, and a context that never started
// holds zeros or blanks, so neither case stops anything. The work area may be null when the
// clean-up runs on a context that was never set up.
void stop_measurement(PROCESSH_CONTEXT* c) {
  bool named = false;
  for (uint8_t b : c->data_file) named = named || (b != ' ' && b != 0);
  if (named) UT_STOP_MEASUREMENT(c->data_file);
  std::memset(c->data_file, ' ', sizeof c->data_file);
  c->measurement_id = -1;
  c->meas_filenum = -1;
  if (c->work) c->work->measuring = false;
}

int32_t describe(int16_t entity, PROCESSH_CONTEXT* c, uint8_t* out, int32_t size) {
  UT_MEAS_DESCRIBE d;
  d.cpu = &c->cpu;
  d.pin = &c->pin;
  return UT_VMEAS_CB_DESCRIBE_Q2(entity, out, size, d);
}

// KAVO_PROCESSH_READ_DATA: -1 (the profile is current), 0 with the error.
int16_t read_data(PROCESSH_CONTEXT* c, ERRMSG_INFO& info) {
  PROCESSH_WORK& w = *c->work;
  // The process figures are refreshed on each request, even when the window is still open and the
  // profile stays as it was.
  if (!update_pinfo(c, info)) return 0;
  int64_t now = now_lct();
  if (now < c->window_end) return -1;
  // A measurement that has already ended (its sampler gone, or stopped by
  // another process) gives what its data file holds, and the next window
  // starts: the profile goes on instead of each later request failing.
  int16_t e = MEASCONTROL(ctl(), c->measurement_id, -1, now);
  if (e != 0 && e != MEAS_E_BADID) return ERRMSG_INFO_SET(&info, 3, e), 0;
  c->last_read = JULIANTIMESTAMP();
  std::vector<uint8_t> buffer(kReadBuffer);
  uint8_t filter[UT_MEAS_ONE_ENTITY_MAX];
  // Read once and kept for the life of the context; an empty result leaves it to be tried again at
  // the end of the next window.
  if (w.process_record.empty()) {
    int32_t fl = describe(2, c, filter, sizeof filter);
    int32_t got = 0;
    int64_t cont = 0;
    e = MEASREAD_DIFF_(c->meas_filenum, reinterpret_cast<const char*>(filter), static_cast<int16_t>(fl),
                       reinterpret_cast<char*>(buffer.data()), kProcessBuffer, &got, &cont);
    if (e != 0) return ERRMSG_INFO_SET(&info, 3, e), 0;
    w.process_record.assign(buffer.begin(), buffer.begin() + std::min(got, kProcessBuffer));
  }
  int32_t fl = describe(102, c, filter, sizeof filter);
  uint8_t interface_block[UT_MEAS_IF_LEN];
  UT_VMEAS_IF(3, interface_block);
  int64_t cont = 0;
  bool first_chunk = true;
  // The floor of 128 bytes keeps the four-byte count at offset 124 inside each record and makes
  // sure that the walk below advances.
  int16_t rl = std::max<int16_t>(c->record_length, H_SAMPLES + 4);
  for (int chunk = 0; chunk < 100000; ++chunk) {
    int32_t got = 0;
    e = MEASREAD_DIFF_(c->meas_filenum, reinterpret_cast<const char*>(filter), static_cast<int16_t>(fl),
                       reinterpret_cast<char*>(buffer.data()), kReadBuffer, &got, &cont, -1, -1, -1, 0, 0,
                       reinterpret_cast<const char*>(interface_block));
    if (e != 0) return ERRMSG_INFO_SET(&info, 3, e), 0;
    // The window's total is taken from its first record only; adding it for each record would
    // count the same window many times and shrink the percentages.
    if (got >= rl && first_chunk) {
      c->total_samples += be_get_u32(buffer.data(), H_WINDOW_SAMPLES);
      first_chunk = false;
    }
    // Only whole records are taken. With 128-byte records a full buffer of 32000 bytes gives 250.
    for (int32_t at = 0; at + rl <= got; at += rl) {
      const uint8_t* r = buffer.data() + at;
      auto it = std::find_if(w.profile.begin(), w.profile.end(), [&](const PROCEDURE& p) {
        return std::memcmp(p.name, r + H_PROCEDURE, sizeof p.name) == 0;
      });
      // The first record seen for a name supplies its code range. The iterator is taken again
      // after push_back, which may move the vector's storage.
      if (it == w.profile.end()) {
        PROCEDURE p{};
        p.code_range = be_get_i16(r, H_CODE_RANGE);
        std::memcpy(p.name, r + H_PROCEDURE, sizeof p.name);
        w.profile.push_back(p);
        it = w.profile.end() - 1;
      }
      uint32_t samples = be_get_u32(r, H_SAMPLES);
      it->samples += samples;
      c->listed_samples += samples;
    }
    // A zero continuation value marks the last chunk; the loop's limit bounds the reading if that
    // never comes.
    if (cont == 0) break;
  }
  // Comes after the last read and before config_meas, which overwrites the file name and the ids
  // this call needs. It also clears measuring, so a failed restart is noticed by the next request.
  stop_measurement(c);
  // Ascending order, so load walks the profile backwards to list the largest counts first.
  std::stable_sort(w.profile.begin(), w.profile.end(),
                   [](const PROCEDURE& a, const PROCEDURE& b) { return a.samples < b.samples; });
  // The next window, one increment longer.
  return config_meas(c, info);
}

// Tenths of a percent, cut off rather than rounded: 1 of 8 gives 125, shown as 12.5. A whole of
// zero gives 0 instead of a division by zero.
int64_t percent_tenths(int64_t part, int64_t whole) { return whole > 0 ? part * 1000 / whole : 0; }

// KAVO_PROCESSH_LOAD.
void load(PROCESSH_CONTEXT* c, char* reply) {
  using namespace L212;
  PROCESSH_WORK& w = *c->work;
  REQ_TEXT(reply, PROGRAM, w.program.data(), static_cast<int32_t>(w.program.size()));
  REQ_NUM(reply, CPU, c->cpu);
  REQ_NUM(reply, PIN, c->pin);
  REQ_NUM(reply, PRIORITY, be_get_i16(w.pinfo, 2));
  // The process record is empty until the first window has been read, so the code type is not
  // filled in before then.
  if (static_cast<int>(w.process_record.size()) > P_NATIVE_FLAG + 2)
    UT_FORMAT_PROGRAM_CODE_TYPE(be_get_i16(w.process_record.data(), P_ACCEL_FLAG),
                                be_get_i16(w.process_record.data(), P_NATIVE_FLAG), REQ_AT(reply, CODE_TYPE),
                                REQ_AT(reply, CODE_TYPE) + 1);
  UT_FORMAT_USERID(be_get_u16(w.pinfo, 12), REQ_AT(reply, ACCESS_ID), ACCESS_ID.width);
  // A copy is passed by address, so the call cannot change the CPU held in the context.
  int16_t cpu = c->cpu;
  // Widened before the multiplication: 65,535 pages of 65,536 bytes would not fit in 32 bits.
  REQ_NUM(reply, MEMORY, static_cast<int64_t>(be_get_u16(w.pinfo, 6)) * UT_PROCESSOR_MEMPAGESIZE(&cpu));
  REQ_NUM(reply, PFS_IN_USE, be_get_u32(w.pinfo, 32));
  REQ_NUM(reply, PFS_MAXIMUM, be_get_u32(w.pinfo, 36));
  REQ_NUM(reply, PFS_CONFIGURED, be_get_u32(w.pinfo, 40));
  UT_FORMAT_ELAPSED_TIME(JULIANTIMESTAMP() - c->profile_start, REQ_AT(reply, PROFILE_TIME), PROFILE_TIME.width);
  // Blank until a span of its own has passed since the first reading.
  if (UT_INTV64_INTERVAL(w.busy) > 0) UT_INTV64_OUTPUT_PERCENT(w.busy, 1, REQ_AT(reply, BUSY), BUSY.width);
  if (c->total_samples > 0) {
    REQ_NUM(reply, TOTAL_SAMPLES, c->total_samples);
    REQ_NUM(reply, LISTED_SAMPLES, c->listed_samples);
    UT_FORMAT_OUTPUT_DECIMAL(percent_tenths(c->listed_samples, c->total_samples), REQ_AT(reply, LISTED_PERCENT),
                             LISTED_PERCENT.width, 1);
  }
  UT_PROCESS_TYPE(be_get_i16(w.pinfo, 0), reply[PROCESS_TYPE.offset]);
  // The window can run out between the check in read_data and this line, so the remaining time is
  // held at zero or above.
  UT_FORMAT_WINDOW_STATUS(c->last_read, std::max<int64_t>(c->window_end - now_lct(), 0), REQ_AT(reply, WINDOW_STATUS),
                          WINDOW_STATUS.width);
  static const char* const kClasses[8] = {"UC  ", "UCr ", "UL  ", "ULr ", "SC  ", "SCr ", "SL  ", "SLr "};
  int rows = 0;
  for (auto it = w.profile.rbegin(); it != w.profile.rend() && rows < kRows; ++it, ++rows) {
    char* row = REQ_AT(reply, ROWS, rows);
    // The top three bits of the code range pick the class: 0xA000 shifted right by 13 is 5, which
    // gives "SCr ".
    std::memcpy(REQ_AT(row, ROW56::CLASS), kClasses[(static_cast<uint16_t>(it->code_range) >> 13) & 7], 4);
    REQ_TEXT(row, ROW56::PROCEDURE, it->name, 32);
    int64_t samples = static_cast<int64_t>(it->samples);
    // With 30 samples in the row, 120 listed and 200 in total, the two shares are 25.0 and 15.0.
    // The listed sum covers the whole profile, including procedures beyond the 50 rows.
    UT_FORMAT_OUTPUT_DECIMAL(percent_tenths(samples, c->listed_samples), REQ_AT(row, ROW56::LISTED_PERCENT),
                             ROW56::LISTED_PERCENT.width, 1);
    UT_FORMAT_OUTPUT_DECIMAL(percent_tenths(samples, c->total_samples), REQ_AT(row, ROW56::TOTAL_PERCENT),
                             ROW56::TOTAL_PERCENT.width, 1);
    REQ_NUM(row, ROW56::SAMPLES, samples);
  }
  REQ_NUM(reply, ROW_COUNT, rows);
  REQ_TEXT(reply, OSS_PATH, w.oss_path.data(), static_cast<int32_t>(w.oss_path.size()));
}

}  // namespace

void KAVO_PROCESSH_CLEANUP(void* context_data) {
  auto* c = static_cast<PROCESSH_CONTEXT*>(context_data);
  if (c == nullptr) return;
  stop_measurement(c);
  delete c->work;
  c->work = nullptr;
}

int16_t KAVO_PROCESSH_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length) {
  using namespace L212;
  void* data = nullptr;
  int16_t fresh = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(PROCESSH_CONTEXT)), KAVO_PROCESSH_CLEANUP,
                               &fresh, reply, reply_length, request, request_length, LENGTH, RESEND,
                               reply + LENGTH - 1) != -1)
    return 1;
  auto* c = static_cast<PROCESSH_CONTEXT*>(data);
  ERRMSG_INFO info{};
  // A new context arrives zeroed, so the delete below then acts on a null pointer.
  if (fresh == -1 || c->work == nullptr) {
    delete c->work;
    c->work = new PROCESSH_WORK;
    c->measurement_id = c->meas_filenum = -1;
    std::memset(c->data_file, ' ', sizeof c->data_file);
    // Lengths are in microseconds, the unit of the timestamps they are added to.
    c->window_length = 60000000;
    c->window_increment = 30000000;
    c->window_maximum = 300000000;
    c->last_read = c->total_samples = c->listed_samples = 0;
    char text[18];
    // Of the 18 bytes, the first 17 hold the process text and the last is the selector that
    // config_meas switches on.
    REQ_REQUEST_BYTES(request, request_length, 200, 18, text);
    c->work->text.assign(text, static_cast<size_t>(REQ_TRIMMED_LENGTH(text, 17)));
    c->work->selector = text[17];
    int16_t length = 0;
    if (MEASURE_VERSION_INFO_GET_LENGTH(3, length) != -1 || length <= 0) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kVersionMissing);
      // The context ends here, and the clean-up frees the work area just created.
      return 3;
    }
    c->record_length = length;
    c->profile_start = JULIANTIMESTAMP();
    // Returning 1 keeps the context, so a later request does not run this set-up again and is
    // answered by the measuring check below.
    if (!config_meas(c, info)) {
      ERRMSG_LOAD_INFO(info, reply);
      return 1;
    }
  }
  // A context whose measurement could not be started answers the error of
  // the read (its stop finds no measurement).
  if (!c->work->measuring) {
    // info starts empty on each request, so the error of the failed start is reported only by the
    // request that met it and later ones get this code.
    if (info.code == 0) ERRMSG_INFO_SET(&info, 3, MEAS_E_BADID);
    ERRMSG_LOAD_INFO(info, reply);
    return 1;
  }
  // On the first request the window has only just opened, so this normally returns at once and the
  // reply carries the process figures with no procedure rows.
  if (!read_data(c, info)) {
    ERRMSG_LOAD_INFO(info, reply);
    return 1;
  }
  load(c, reply);
  return 1;
}
