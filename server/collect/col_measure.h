// The Measure master measurement of the Measure collector (run mode
// COLLECTOR-MST), its state as topic 1, and the Measure version record.
//
// Topic 1 (4 bytes, big-endian): int16 state (-1 starting, 0 ready), int16
// the master measurement's id.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

constexpr int MEASURE_VERSION_INFO_LEN = 408;

struct MEASURE_VERSION_INFO {
  int16_t valid = 0;        // -1 once filled
  char letter = 0;
  uint8_t number = 0;
  int16_t count = 0;
  int16_t reserved = 0;
  int16_t lengths[200] = {};
};

// The process's version record (learned once).
MEASURE_VERSION_INFO& MEASURE_VERSION_INFO_RECORD();
// Learns the version from a short process measurement of this process, on a
// data file named for this process as every measurement it starts
// (MEASUREMENT_START). -1 when the record is valid, 0 when the measurement
// could not be started (a later call tries again). When the data file's
// name cannot be formed, the measurement cannot be stopped or its file
// gives no version, the event "Bad file name on initial informational
// MEASURE", "Unable to stop initial informational MEASURE" or "Unable to
// obtain version from MEASGETVERSION" is logged with the error and the
// process stops. wait: the 5-second wait and the 0.5-second polls (empty:
// DELAY).
int16_t MEASURE_VERSION_INFO_INIT(const std::function<void(int32_t cs)>& wait = {});
int16_t MEASURE_VERSION_INFO_GET(uint8_t out[MEASURE_VERSION_INFO_LEN]);
// Where a version already learned by another process of the family can be
// had (the configuration the main process hands its children): the hook
// fills a record in MEASURE_VERSION_INFO_GET's layout and answers true when
// it has one. MEASURE_VERSION_INFO_INIT takes that record and measures
// nothing.
void MEASURE_VERSION_INFO_SET_SOURCE(const std::function<bool(uint8_t rec[MEASURE_VERSION_INFO_LEN])>& source);
// -1 with the counter-record length of the entity type, 0 when unknown.
int16_t MEASURE_VERSION_INFO_GET_LENGTH(int16_t entity_type, int16_t& length);

// Adds a measurement to the process's registry (stopped and purged when the
// program stops); a data file already registered is not added again.
void MEASUREMENT_REGISTER(const uint8_t data_file[24], int16_t meas_filenum, int16_t secure_mode);

struct ERRMSG_INFO;

// Kinds of MEASUREMENT_START.
enum : int16_t {
  MEAS_KIND_PROCESS = 2, MEAS_KIND_PROCESSH = 3, MEAS_KIND_FILE = 5, MEAS_KIND_DISK_OPEN = 6, MEAS_KIND_DISK = 7,
  MEAS_KIND_SQLSTMT = 16, MEAS_KIND_DISK_FILE = 20, MEAS_KIND_PROCESS_FILES = 100, MEAS_KIND_PROCESSES = 101,
};

// Starts a measurement of a kind on a list of names ("+$DATA.SUB.F1 -2,34
// $*.*.PAYROLL", items as UT_GET_NEXT_FILENAME reads them; kinds 3, 100,
// 103 to 105 take one process name). window_us > 0: a window boundary
// every window_us. -1 when it runs (id, file number and data file given,
// the measurement registered); 0 with the error information: 51 nothing
// named, 52 every volume not allowed for the kind, 53 a local name not
// running (detail: the name), 70 SQL statements disabled, {2, e} a
// file-system error (13 a bad name, 179 an unknown kind), {3, e} Measure's.
// The data file is always written. Names are only parsed and looked up,
// never used to build paths or commands.
int16_t MEASUREMENT_START(ERRMSG_INFO& info, int16_t kind, const char* names, int16_t length, int64_t window_us,
                          int16_t* measurement_id, int16_t* meas_filenum, uint8_t data_file[24]);
// The form the shared Measure reading contexts call (no window).
int16_t MEASUREMENT_START_NO_WINDOW(ERRMSG_INFO& info, int16_t kind, const char* names, int16_t length,
                                    int16_t* measurement_id, int16_t* meas_filenum, uint8_t data_file[24]);
// The configuration keyword disable-meas-sqlstmt.
void MEASUREMENT_SET_SQLSTMT_DISABLED(bool disabled);
// The wait after a failed configuration or start (empty: DELAY).
void MEASUREMENT_SET_WAIT(const std::function<void(int32_t cs)>& wait);

// Starts the master measurement on the data file ("DCPUS" in the default
// subvolume): CPU, OSS CPU, SQL process, TMF, process, OSS name server and
// type 10 entities. 0 with the id, else the Measure error.
int16_t MEASUREMENT_START_MST(int16_t& measurement_id, const char* data_file = "DCPUS");

struct COLLECTOR_MST_HOOKS {
  std::function<void(int16_t topic, const uint8_t* data, int16_t length)> publish;
  std::function<const uint8_t*(int16_t topic)> topic;
  std::function<void(int32_t cs)> wait;
  // Ends the process: abend (the topic came back changed) or stop with an error.
  std::function<void(bool abend, int16_t error)> end;
};

struct COLLECTOR_MST {
  COLLECTOR_MST_HOOKS hooks;
  std::string data_file = "DCPUS";
  int16_t cpu = 0;
  uint8_t topic[4] = {};
  int16_t measurement_id = -1;
  int32_t reads = 0;          // regular reads of the master measurement
  int32_t max_reads = -1;     // tests: stop after so many reads (-1 never)
};

// The Measure collector's task body: starts the master measurement (every
// 5 s until it runs), publishes topic 1, then reads it every 60 s. Returns
// after the end hook (or when max_reads is reached).
void TASK_COLLECTOR_MST_RUN(COLLECTOR_MST& m);
