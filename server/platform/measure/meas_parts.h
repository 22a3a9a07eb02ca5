// What the parts of Measure share (meas.cpp, meas_control.cpp,
// meas_sampler.cpp): a measurement's control record and the routines that
// keep its control file, the data file's blocks, and the sampler's start.
// Used inside server/platform/measure only.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/measure/meas.h"
#include "platform/measure/meas_internal.h"

namespace meas_parts {

constexpr int64_t JULIAN_1970 = 210866760000000000LL;
constexpr uint16_t BLOCK_CONFIG = 1;
// A sample block's payload: i64 node time, i64 real time, i16 reason, u32
// record count, then each record (u16 length, bytes); after them, when some
// open records are descriptors of one open file of the host, u32 count and
// that many pairs of u32 (record, first record of its open file).
constexpr uint16_t BLOCK_SAMPLE = 2;

// ---- control files: <node>/measure/m<id>, "key value" lines
//
// A number is reused as soon as its control file goes, possibly by another
// process at once. So a control file is made whole (written aside and linked
// into place), and it is changed or removed only under the node's measure
// lock and only while it still holds the same measurement (its serial).
struct CONTROL {
  std::string serial;     // this measurement's own, unique on the node
  std::string path;       // data file path
  std::string name;       // data file name, external form
  std::string state;      // configured | running
  int64_t start = 0;      // node GMT us
  int64_t start_real = 0;
  int64_t stop = 0;       // 0: none
  int64_t window = 0;
  int owner = 0;
  int sampler = 0;
};

std::string measure_dir();
bool alive(int pid);

bool read_control(int id, CONTROL& c);

// The node's measure lock (an flock on <node>/measure/lock), held by this
// process while any of its threads holds a guard; guards nest.
class MEASURE_LOCK {
 public:
  MEASURE_LOCK();
  ~MEASURE_LOCK();
  MEASURE_LOCK(const MEASURE_LOCK&) = delete;
  MEASURE_LOCK& operator=(const MEASURE_LOCK&) = delete;

 private:
  struct STATE;
  static STATE& state();
};

// Makes the control file of a free number: false when the number is taken.
bool create_control(int id, const CONTROL& c);
// Replaces the control file while it still holds the measurement of serial.
bool replace_control(int id, const std::string& serial, CONTROL c);
// Removes the control file while it still holds the measurement of serial.
void remove_control(int id, const std::string& serial);
// True while the number's control file holds the measurement of serial.
bool control_still(int id, const std::string& serial, CONTROL* now = nullptr);
std::string new_serial();
// Reads the control file of a live measurement; one whose processes are gone
// is forgotten (false).
bool control_live(int id, CONTROL& c);
// control_live for a read of the measurement's figures (a live control read
// a moment ago serves).
bool live_for_read(int id, CONTROL& c);
// In a hold of this thread's reads (MEAS_READS_HOLD): true when the rate file
// of path was looked at already in the hold (its look then serves), else
// marks it looked at. Outside a hold always false.
bool rates_seen_in_hold(const std::string& path);
// The control's part of a collector's looks (MEAS_LOOKS): made in this
// thread's hold of its reads, or given to it.
void looks_make_control(int id, MEAS_LOOKS& looks);
void looks_seed_control(const MEAS_LOOKS& looks);
// In a hold of this thread's reads: marks the rate file of path looked at.
void rates_seen_mark(const std::string& path);
// True when a live measurement writes the data file.
bool path_in_use(const std::string& path);

// ---- data file blocks: u32 length (header included), u16 kind, payload
void put_block(std::string& out, uint16_t kind, const std::string& payload);

struct SAMPLE {
  int64_t node_us = 0;
  int64_t real_us = 0;
  int16_t reason = 0;  // 0 start, 1 window boundary, 2 stop
  std::vector<std::vector<uint8_t>> recs;
  // Of an open record, the first record of the same open file of the host
  // when that is another one, else -1 (empty: none shared).
  std::vector<int32_t> same_open;
};

struct DATA {
  std::string config;
  std::vector<SAMPLE> samples;
};

bool read_data(const std::string& path, DATA& d);
// The parsed configuration of a running measurement (kept while it runs).
const std::vector<MEAS_SPEC>& running_specs(int id, const CONTROL& c);
bool write_all(int fd, const std::string& s);

// Whether a real layout's counters are the host's, counted over real time.
bool counts_real_time(const MEAS_LAYOUT* l);

// ---- the sampler
// The sampler process of measurement id: never returns. It writes its pid,
// then (once the start sample is written) the start's node and real times to
// pipe_fd.
[[noreturn]] void sampler_main(int id, int pipe_fd);
// Ends a stopped measurement whose sampler has not written its last samples
// yet: writes them here and ends the sampler. True when the measurement has
// ended; false when the sampler is writing or has not started sampling.
bool stop_sampler_late(int id, const CONTROL& stopped);
// Notes the sampler this process started (it is reaped by a thread of this
// process; at a normal end, the running ones are stopped and waited for).
void sampler_started(int id, pid_t pid);

}  // namespace meas_parts
