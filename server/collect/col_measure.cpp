// The Measure master measurement of the Measure collector (run mode COLLECTOR-
// MST), its state as topic 1, and the Measure version record.
#include "collect/col_measure.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_string.h"
#include "util/ut_cmeas.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"
#include "util/ut_procinfo.h"
#include "util/ut_server.h"

namespace {

// Control area handed to the Measure calls as their first argument, with every byte 0xFF before
// use. It carries nothing between functions here: the version lookup stops, with a new area, a
// measurement that MEASUREMENT_START configured with another.
struct CTL {
  char area[200];
  CTL() { std::memset(area, 0xFF, sizeof area); }
};

// The 24-byte internal names of the data files this process has registered. MEASUREMENT_REGISTER
// adds a name and stop_and_forget removes it, so a file is registered and secured once per use of
// its name.
std::set<std::string>& registered() {
  static std::set<std::string> r;
  return r;
}

bool g_sqlstmt_disabled = false;
// Replaces DELAY only for the pause after a failed start in MEASUREMENT_START; the version lookup
// and the master task are given their own waits.
std::function<void(int32_t)> g_wait;
// Asked first by MEASURE_VERSION_INFO_INIT; when it is empty or gives no valid record, the version
// is learned by a measurement.
std::function<bool(uint8_t*)> g_version_source;

// A record in MEASURE_VERSION_INFO_GET's layout taken as this process's own.
bool take_version(MEASURE_VERSION_INFO& v, const uint8_t rec[MEASURE_VERSION_INFO_LEN]) {
  // A record not marked valid leaves v untouched, and the caller goes on to measure for itself.
  if (be_get_i16(rec, 0) != -1) return false;
  v.letter = static_cast<char>(rec[2]);
  v.number = rec[3];
  v.count = be_get_i16(rec, 4);
  // The lengths start at byte 8, two bytes each: the one of index 3 is at 8 + 2 * 3 = 14. This
  // must match what MEASURE_VERSION_INFO_GET writes.
  for (int i = 0; i < 200; ++i) v.lengths[i] = be_get_i16(rec, static_cast<size_t>(8 + 2 * i));
  v.valid = -1;
  UT_VMEAS_SET_VERSION(v.letter, v.number);
  return true;
}

// Stops and purges the measurement of a data file; a name used again is
// registered again.
void stop_and_forget(const uint8_t internal[24]) {
  UT_STOP_MEASUREMENT(internal);
  // Without this, MEASUREMENT_REGISTER would take the reused name for a known one and return
  // before registering and securing the new file.
  registered().erase(std::string(reinterpret_cast<const char*>(internal), 24));
}

// Resolves the name to its full form first, then converts that to the 24-byte internal form; false
// if either step fails.
bool internal_name(const char* name, uint8_t out[24]) {
  char full[64];
  int16_t fl = 0;
  if (FILENAME_RESOLVE_(name, static_cast<int16_t>(std::strlen(name)), full, sizeof full, &fl) != 0) return false;
  return FILENAME_TO_OLDFILENAME_(full, fl, out) == 0;
}

// Opens the data file, then configures and starts the listed measurement; returns 0 or the first
// error. On success the measurement file is still open and the caller must close it; on failure
// nothing stays open.
int16_t start(const UT_MEAS_CBLIST& list, const char* data_file, int16_t& meas_filenum, int16_t& id,
              uint8_t internal[24]) {
  CTL ctl;
  meas_filenum = -1;
  id = -1;
  if (!internal_name(data_file, internal)) return MEAS_E_BADPARAM;
  stop_and_forget(internal);
  int16_t e = MEASOPEN(data_file, static_cast<int16_t>(std::strlen(data_file)), &meas_filenum);
  if (e != 0) return e;
  std::vector<uint8_t> buf(UT_MEAS_BLOCK_MAX);
  // Nothing is configured yet at this point, so closing is enough; a failure after MEASCONFIGURE
  // below also stops and purges the measurement.
  if (UT_VMEAS_CB_CONSTRUCT(list, -1, buf.data(), static_cast<int32_t>(buf.size())) <= 0) {
    MEASCLOSE(meas_filenum);
    return MEAS_E_BADFORMAT;
  }
  e = MEASCONFIGURE(ctl.area, meas_filenum, &id, reinterpret_cast<const char*>(buf.data()));
  // Start time now, in local civil time, and no stop time: the measurement runs until something
  // stops it.
  if (e == 0) e = MEASCONTROL(ctl.area, id, CONVERTTIMESTAMP(JULIANTIMESTAMP(0), 0));
  if (e != 0) {
    MEASCLOSE(meas_filenum);
    stop_and_forget(internal);
  }
  return e;
}

}  // namespace

// The single version record of the process. Its valid field is -1 once the version is known, and
// the other fields count only then.
MEASURE_VERSION_INFO& MEASURE_VERSION_INFO_RECORD() {
  static MEASURE_VERSION_INFO v;
  return v;
}

namespace {
// The version lookup cannot go on: the event, then the process stops (its
// measurements stopped and purged first).
[[noreturn]] void version_lookup_failed(const char* text, int16_t error) {
  LB_LOGMSG(0x2001, text, -1, nullptr, 0, error);
  UT_STOP_PROGRAM(0);
}
}  // namespace

// Learns the Measure version once per process: from the record already held, from the version
// source, or from a short measurement of this process whose data file tells it. Returns -1 when
// known. It returns 0 if that measurement cannot start, and a later call tries again; an error
// after the start ends the process.
int16_t MEASURE_VERSION_INFO_INIT(const std::function<void(int32_t cs)>& wait) {
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  if (v.valid == -1) return -1;
  if (g_version_source) {
    uint8_t rec[MEASURE_VERSION_INFO_LEN];
    if (g_version_source(rec) && take_version(v, rec)) return -1;
  }
  // Times are in hundredths of a second, so the 500 below is 5 seconds.
  auto pause = [&](int32_t cs) {
    if (wait) wait(cs); else DELAY(cs);
  };
  // A process measurement of this process by its CPU and PIN, on a data
  // file of this process's own name: two processes learning the version at
  // once never stop each other's measurement.
  int16_t handle[10], cpu = 0;
  int32_t pin = 0;
  PROCESSHANDLE_GETMINE_(handle);
  PROCESSHANDLE_DECOMPOSE_(handle, &cpu, &pin);
  char names[24];
  // For CPU 2 and PIN 317 the text is "2,317".
  int n = std::snprintf(names, sizeof names, "%d,%d", cpu, static_cast<int>(pin > 65535 ? 65535 : pin));
  ERRMSG_INFO info;
  int16_t id = -1, fn = -1;
  uint8_t internal[24];
  // Window 0 sets no end, so the measurement has to be stopped explicitly below.
  if (MEASUREMENT_START(info, MEAS_KIND_PROCESS, names, static_cast<int16_t>(n), 0, &id, &fn, internal) != -1)
    return 0;
  char data_file[64];
  int16_t dl = 0;
  int16_t e = OLDFILENAME_TO_FILENAME_(internal, data_file, 47, &dl);
  if (e != 0) version_lookup_failed("Bad file name on initial informational MEASURE", e);
  UT_SECURE_FILE(data_file, dl, 0);
  pause(500);
  CTL ctl;
  // The -1 stands in the place of the start time; only a stop time, now, is given.
  e = MEASCONTROL(ctl.area, id, -1, CONVERTTIMESTAMP(JULIANTIMESTAMP(0), 0));
  if (e != 0) version_lookup_failed("Unable to stop initial informational MEASURE", e);
  // Our own open is closed before the loop below, which asks every half second whether the file is
  // still open. The version is read only after that.
  MEASCLOSE(fn);
  while (UT_FILEISOPEN(data_file, dl) != 0) pause(50);
  char version[2] = {};
  int16_t count = 0;
  // The lengths go straight into the shared record, but valid is set only after this succeeds, so
  // a failed call never leaves a record that counts as known.
  e = MEASGETVERSION(data_file, dl, version, v.lengths, &count);
  if (e != 0) version_lookup_failed("Unable to obtain version from MEASGETVERSION", e);
  v.letter = version[0];
  v.number = static_cast<uint8_t>(version[1]);
  v.count = count;
  v.valid = -1;
  UT_VMEAS_SET_VERSION(v.letter, v.number);
  FILE_PURGE_(data_file, dl);
  return -1;
}

// Writes the record in the layout take_version reads: valid at 0, letter at 2, number at 3, count
// at 4 and 200 lengths from 8; bytes 6 and 7 stay zero. The first call may run the whole lookup
// and so block for seconds. If it returns 0, out is not written.
int16_t MEASURE_VERSION_INFO_GET(uint8_t out[MEASURE_VERSION_INFO_LEN]) {
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  if (v.valid != -1 && MEASURE_VERSION_INFO_INIT() != -1) return 0;
  std::memset(out, 0, MEASURE_VERSION_INFO_LEN);
  be_put_i16(out, 0, v.valid);
  out[2] = static_cast<uint8_t>(v.letter);
  out[3] = v.number;
  be_put_i16(out, 4, v.count);
  for (int i = 0; i < 200; ++i) be_put_i16(out, 8 + 2 * i, v.lengths[i]);
  return -1;
}

// Translates the type to an index into the 200 lengths. Returns -1 only for a length above zero;
// an unknown type, an index out of range or an unknown version gives 0.
int16_t MEASURE_VERSION_INFO_GET_LENGTH(int16_t type, int16_t& length) {
  length = 0;
  MEASURE_VERSION_INFO& v = MEASURE_VERSION_INFO_RECORD();
  if (v.valid != -1 && MEASURE_VERSION_INFO_INIT() != -1) return 0;
  int16_t index = 0;
  if (UT_VMEAS_CTMC_CHECK(type, index) != -1 || index < 0 || index >= 200) return 0;
  length = v.lengths[index];
  return length > 0 ? -1 : 0;
}

void MEASUREMENT_REGISTER(const uint8_t data_file[24], int16_t meas_filenum, int16_t secure_mode) {
  std::string key(reinterpret_cast<const char*>(data_file), 24);
  // The insert fails for a name already held, so a second call for the same file does nothing,
  // even with another secure_mode.
  if (!registered().insert(key).second) return;
  UT_MEAS_REGISTER(meas_filenum, data_file);
  char name[64];
  int16_t n = 0;
  if (OLDFILENAME_TO_FILENAME_(data_file, name, 47, &n) == 0) UT_SECURE_FILE(name, n, secure_mode);
}

void MEASURE_VERSION_INFO_SET_SOURCE(const std::function<bool(uint8_t rec[MEASURE_VERSION_INFO_LEN])>& source) {
  g_version_source = source;
}

void MEASUREMENT_SET_SQLSTMT_DISABLED(bool disabled) { g_sqlstmt_disabled = disabled; }
void MEASUREMENT_SET_WAIT(const std::function<void(int32_t cs)>& wait) { g_wait = wait; }

namespace {

// Fills the caller's error record. fail returns 0, the failure result of MEASUREMENT_START, which
// can therefore return it directly; build needs -1 and drops the 0 with the comma operator.
struct START_ERROR {
  ERRMSG_INFO& info;
  int16_t fail(int16_t code, int16_t num1 = 0, const char* detail = nullptr, int16_t detail_length = 0) {
    // Clears everything first, so no detail text of an earlier error remains.
    std::memset(&info, 0, sizeof info);
    info.code = code;
    info.num1 = num1;
    if (detail != nullptr) {
      // A longer detail is cut: of 60 characters the first 47 are kept.
      info.detail_length = std::min<int16_t>(detail_length, 47);
      std::memcpy(info.detail, detail, static_cast<size_t>(info.detail_length));
    }
    return 0;
  }
};

// The CPU and PIN of a running process by name (0 or its file-system error).
int16_t look_up(const char* name, int16_t length, int16_t& cpu, int16_t& pin, char* program = nullptr,
                int16_t* program_length = nullptr) {
  UT_TYPE2A_OUT o;
  o.cpu = &cpu;
  o.pin = &pin;
  o.program = program;
  // One less than the 48-byte buffer that build passes; 0 when no program name is wanted.
  o.program_max = program ? 47 : 0;
  o.program_length = program_length;
  return UT_PROCESSINFO_TYPE_2(name, length, o);
}

// Builds the list of the kind from the names; 0, or -1 with the error set.
int16_t build(START_ERROR& err, int16_t kind, const char* text, int16_t length, UT_MEAS_CBLIST& list) {
  auto describe = [&](int16_t type, const UT_MEAS_DESCRIBE& d) { UT_VMEAS_CB_DESCRIBE(list, type, d); };
  // The kinds of one process: the whole list is its name.
  if (kind == MEAS_KIND_PROCESS_FILES || kind == 3 || (kind >= 103 && kind <= 105)) {
    int16_t cpu = 0, pin = 0, pl = 0;
    char program[48];
    int16_t e = look_up(text, length, cpu, pin, program, &pl);
    if (e != 0) return err.fail(2, e), -1;
    UT_MEAS_DESCRIBE d;
    // This kind needs two entries, type 2 for the process itself and type 5 for its files. The
    // other kinds of this branch use the kind number itself as the entity type and add the program
    // name.
    if (kind == MEAS_KIND_PROCESS_FILES) {
      d.cpu = &cpu;
      d.pin = &pin;
      describe(2, d);
      // Its files by the opener's PIN alone: a process keeps its PIN when it
      // moves to another CPU.
      UT_MEAS_DESCRIBE f;
      f.opener_pin = &pin;
      describe(5, f);
    } else {
      d.cpu = &cpu;
      d.pin = &pin;
      d.name = program;
      d.name_length = pl;
      describe(kind, d);
    }
    return 0;
  }
  bool primary = false;
  int16_t position = 0;
  // The prefix is nine characters with its blank, so the names start at position 9. For other
  // kinds the text is left as it is and parsed as a name.
  if ((kind == MEAS_KIND_PROCESS || kind == MEAS_KIND_PROCESSES) && length >= 9 &&
      std::memcmp(text, "*primary ", 9) == 0) {
    primary = true;
    position = 9;
  }
  // Every volume ($* in any form) only for disks and processes.
  bool any_volume = kind == MEAS_KIND_DISK || kind == MEAS_KIND_PROCESS || kind == MEAS_KIND_PROCESSES;
  // Each turn takes one name and moves position past it, until none is found. The result variables
  // are declared inside the loop so that a qualifier of one name cannot carry over to the next.
  while (true) {
    UT_ENTITY_SPEC refused{};
    UT_ENTITY_NAME item{}, qfile{};
    int16_t ekind = 0, error = 0, found = 0, sign = '+';
    int16_t item_cpupin = 0, icpu = 0, ipin = 0, qcpu_r = 0, qcpu = 0, qcp_r = 0, qpcpu = 0, qppin = 0, qfile_r = 0;
    UT_NEXT_FILENAME_OPT o;
    o.cpupin_result = &item_cpupin;
    o.item_cpu = &icpu;
    o.item_pin = &ipin;
    o.qual_cpu_result = &qcpu_r;
    o.qual_cpu = &qcpu;
    o.qual_cpupin_result = &qcp_r;
    o.qual_pcpu = &qpcpu;
    o.qual_ppin = &qppin;
    o.qual_file_result = &qfile_r;
    o.qual_file = &qfile;
    int16_t r = UT_GET_NEXT_FILENAME(refused, ekind, error, position, text, length, any_volume ? 0 : -1, -1, found,
                                     item, sign, &o);
    if (r == 0) {
      // A file-system error is reported before the two refusals: 52 for all volumes where the kind
      // does not allow it, 53 with the refused text for the rest.
      if (error != 0) return err.fail(2, error), -1;
      if (ekind == UT_ENTITY_ALL_VOLUMES) return err.fail(52), -1;
      return err.fail(53, 0, refused.name, refused.length), -1;
    }
    if (!found) break;
    UT_MEAS_DESCRIBE d;
    d.sign = sign;
    int16_t cpu = 0, pin = 0;
    switch (kind) {
      case MEAS_KIND_DISK:
        d.name = item.name;
        d.name_length = item.length;
        if (qcpu_r) d.cpu = &qcpu;
        describe(7, d);
        break;
      case MEAS_KIND_DISK_FILE:
        d.name = item.name;
        d.name_length = item.length;
        describe(20, d);
        break;
      case MEAS_KIND_DISK_OPEN:
        d.name = item.name;
        d.name_length = item.length;
        // The opener's file is looked at only when the opener's CPU and PIN were given.
        if (qcp_r) {
          d.opener_cpu = &qpcpu;
          d.opener_pin = &qppin;
          if (qfile_r) d.opener_name = qfile.name, d.opener_name_length = qfile.length;
        }
        describe(6, d);
        break;
      case MEAS_KIND_FILE:
        // The most specific form wins: an opener file, then an opener's CPU and PIN, then a
        // process given as CPU and PIN, and last the plain name.
        if (qfile_r) {
          d.name = item.name;
          d.name_length = item.length;
          d.opener_name = qfile.name;
          d.opener_name_length = qfile.length;
        } else if (qcp_r) {
          d.name = item.name;
          d.name_length = item.length;
          d.opener_cpu = &qpcpu;
          d.opener_pin = &qppin;
        } else if (item_cpupin) {
          d.cpu = &icpu;
          d.pin = &ipin;
        } else {
          d.name = item.name;
          d.name_length = item.length;
        }
        describe(5, d);
        break;
      case MEAS_KIND_PROCESS:
      case MEAS_KIND_PROCESSES:
        if (item_cpupin) {
          d.cpu = &icpu;
          d.pin = &ipin;
        } else if (primary) {
          // The name is turned into the CPU and PIN it has now. These numbers are fixed in the
          // measurement, so a later move of the name to another process is not followed.
          int16_t e = look_up(item.name, item.length, cpu, pin);
          if (e != 0) return err.fail(2, e), -1;
          d.cpu = &cpu;
          d.pin = &pin;
        } else if (qcpu_r) {
          d.cpu = &qcpu;
        } else {
          d.name = item.name;
          d.name_length = item.length;
        }
        // Every name is described twice with the same selection, once for each of the two entity
        // types.
        describe(2, d);
        describe(15, d);
        break;
      case MEAS_KIND_SQLSTMT:
        if (item_cpupin) {
          d.cpu = &icpu;
          d.pin = &ipin;
        } else {
          // This entity is always selected by CPU and PIN, so a name must belong to a running
          // process; otherwise the lookup error is reported.
          int16_t e = look_up(item.name, item.length, cpu, pin);
          if (e != 0) return err.fail(2, e), -1;
          d.cpu = &cpu;
          d.pin = &pin;
        }
        describe(16, d);
        break;
      default:
        return err.fail(2, 179), -1;
    }
  }
  return 0;
}

// Must be kept in step with the cases of build: a kind missing here is refused before the names
// are read.
bool known_kind(int16_t kind) {
  switch (kind) {
    case 2: case 101: case 3: case 103: case 104: case 105: case 5: case 6: case 7: case 16: case 20: case 100:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Starts a measurement of one kind for a list of names on a newly generated data file. Returns -1
// with the measurement running, its file open and registered, or 0 with the reason in info.
int16_t MEASUREMENT_START(ERRMSG_INFO& info, int16_t kind, const char* names, int16_t length, int64_t window_us,
                          int16_t* measurement_id, int16_t* meas_filenum, uint8_t data_file[24]) {
  START_ERROR err{info};
  int16_t id = -1, fn = -1;
  if (measurement_id) *measurement_id = -1;
  if (meas_filenum) *meas_filenum = -1;
  uint8_t internal[24];
  // A request refused for an empty name list gives the caller a blank file name.
  std::memset(internal, ' ', sizeof internal);
  auto give_file = [&] {
    if (data_file) std::memcpy(data_file, internal, 24);
  };
  int16_t len = names ? LB_FIND_LENGTH(names, std::max<int16_t>(length, 0)) : 0;
  if (len <= 0) {
    give_file();
    return err.fail(51);
  }
  UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, internal);
  // Given out before the remaining checks, so the caller has the name even when the start fails
  // later.
  give_file();
  stop_and_forget(internal);
  if (!known_kind(kind)) return err.fail(2, 179);
  if (kind == MEAS_KIND_SQLSTMT && g_sqlstmt_disabled) return err.fail(70);
  UT_MEAS_CBLIST list;
  UT_VMEAS_CB_INIT(list);
  if (build(err, kind, names, len, list) != 0) return 0;
  // Text in which no name was found gets the same error as empty text.
  if (list.types.empty()) return err.fail(51);
  char external[64];
  int16_t el = 0;
  if (OLDFILENAME_TO_FILENAME_(internal, external, 47, &el) != 0) return err.fail(2, 13);
  int16_t e = MEASOPEN(external, el, &fn);
  if (meas_filenum) *meas_filenum = fn;
  if (e != 0) return err.fail(3, e);
  std::vector<uint8_t> buf(UT_MEAS_BLOCK_MAX);
  // The failure goes into e rather than returning, so that it skips the steps below and reaches
  // the common cleanup.
  if (UT_VMEAS_CB_CONSTRUCT(list, -1, buf.data(), static_cast<int32_t>(buf.size())) <= 0) e = MEAS_E_BADFORMAT;
  CTL ctl;
  if (e == 0) e = MEASCONFIGURE(ctl.area, fn, &id, reinterpret_cast<const char*>(buf.data()));
  buf.clear();
  if (e == 0 && measurement_id) *measurement_id = id;
  if (e == 0) {
    int64_t now = CONVERTTIMESTAMP(JULIANTIMESTAMP(0), 0);
    // With a window of 60,000,000 microseconds the measurement is limited to one minute; 0 or less
    // leaves it running until it is stopped.
    e = window_us > 0 ? MEASCONTROL(ctl.area, id, now, -1, window_us) : MEASCONTROL(ctl.area, id, now);
  }
  if (e != 0) {
    // The file is closed first, then after 5 seconds the measurement is stopped and the name
    // forgotten, so that nothing of the failed start remains registered.
    MEASCLOSE(fn);
    if (g_wait) g_wait(500); else DELAY(500);
    stop_and_forget(internal);
    return err.fail(3, e);
  }
  MEASUREMENT_REGISTER(internal, fn, 0);
  UT_VMEAS_CB_RELEASE(list);
  return -1;
}

int16_t MEASUREMENT_START_NO_WINDOW(ERRMSG_INFO& info, int16_t kind, const char* names, int16_t length,
                                    int16_t* measurement_id, int16_t* meas_filenum, uint8_t data_file[24]) {
  return MEASUREMENT_START(info, kind, names, length, 0, measurement_id, meas_filenum, data_file);
}

// Starts the master measurement on a fixed data file, with seven entity types and no selection in
// any of them. Returns 0 or the error, after which it can simply be called again, since start has
// cleaned up.
int16_t MEASUREMENT_START_MST(int16_t& measurement_id, const char* data_file) {
  UT_MEAS_CBLIST list;
  UT_VMEAS_CB_INIT(list);
  for (int16_t type : {1, 21, 15, 14, 2, 22, 10}) UT_VMEAS_CB_DESCRIBE(list, type, UT_MEAS_DESCRIBE{});
  int16_t fn = -1;
  uint8_t internal[24];
  int16_t e = start(list, data_file, fn, measurement_id, internal);
  UT_VMEAS_CB_RELEASE(list);
  if (e != 0) return e;
  // The measurement goes on without this open, as it is reached by its id; the registration below
  // therefore has no file number to pass.
  MEASCLOSE(fn);
  MEASUREMENT_REGISTER(internal, -1, -1);
  return 0;
}

// Starts the master measurement, publishes it as topic 1 and then watches it. The four topic bytes
// are a state, -1 while it cannot start and 0 when it runs, followed by the measurement id.
// Returns after a mismatch of the topic, a read error or max_reads reads.
void TASK_COLLECTOR_MST_RUN(COLLECTOR_MST& m) {
  auto wait = [&](int32_t cs) {
    if (m.hooks.wait) m.hooks.wait(cs); else DELAY(cs);
  };
  auto publish = [&] {
    if (m.hooks.publish) m.hooks.publish(1, m.topic, 4);
  };
  bool retried = false;
  int16_t id = -1;
  // Tries without limit every 5 seconds, publishing state -1 after each failure so that readers do
  // not use an old id.
  while (MEASUREMENT_START_MST(id, m.data_file.c_str()) != 0) {
    retried = true;
    be_put_i16(m.topic, 0, -1);
    publish();
    wait(500);
  }
  m.measurement_id = id;
  // The id is set now but published only 10 seconds later together with state 0, so readers never
  // see the running state without its id.
  be_put_i16(m.topic, 2, id);
  wait(1000);
  be_put_i16(m.topic, 0, 0);
  publish();
  // Only after a start at the first try is the topic read back. If it is absent or differs from
  // the four bytes just published, the task ends through the hook with true and error 0.
  if (!retried && m.hooks.topic) {
    const uint8_t* back = m.hooks.topic(1);
    if (back == nullptr || std::memcmp(back, m.topic, 4) != 0) {
      if (m.hooks.end) m.hooks.end(true, 0);
      return;
    }
  }
  CTL ctl;
  uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
  UT_VMEAS_CB_DESCRIBE_Q2(1, desc, sizeof desc, UT_MEAS_DESCRIBE{});
  std::vector<char> buf(2340);
  // A negative max_reads means no limit. With 3 there are three reads, each followed by the
  // one-minute wait, the last one too.
  while (m.max_reads < 0 || m.reads < m.max_reads) {
    int32_t got = 0;
    // The read only tests that the measurement still answers: the data in buf is not used, and the
    // first error ends the task.
    int16_t e = MEASREADACTIVE(ctl.area, id, reinterpret_cast<const char*>(desc), buf.data(),
                               static_cast<int32_t>(buf.size()), &got);
    ++m.reads;
    if (e != 0) {
      if (m.hooks.end) m.hooks.end(false, e);
      return;
    }
    wait(6000);
  }
}
