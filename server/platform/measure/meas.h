// Measure: measurements of CPUs, processes, files, disks and the simulated
// subsystems, written to data files in the caller's default subvolume and
// read back as counter records (layouts in meas_layout.h and layouts/*.md).
//
// A measurement is configured on a data file (MEASOPEN, MEASCONFIGURE) and
// started (MEASCONTROL); from then on a sampler process records every
// configured entity into the data file at the start, at each window
// boundary and at the stop, and then closes the file. The measurements of a
// node are listed in <node>/measure/ (one control file per measurement id,
// 1 to 64), so any process of the node can see, read and stop them.
//
// Figures come from /proc and /sys for the entity kinds whose backend is real
// (node.conf BACKEND cpu|process|disk|file real) and from the simulated
// backend's rate file <node>/measure/rates otherwise (format in the README).
//
// Results are 0 or a Measure error number.
#pragma once

#include <cstdint>

// Measure error numbers.
constexpr int16_t MEAS_E_CTLBLOCK = 3200;     // control area not all 255s
constexpr int16_t MEAS_E_BADPARAM = 3203;     // bad parameter value
constexpr int16_t MEAS_E_NOCPU = 3213;        // no such CPU
constexpr int16_t MEAS_E_STOPPED = 3219;      // the measure subsystem is stopped
constexpr int16_t MEAS_E_BADFORMAT = 3251;    // configuration or selection badly formed
constexpr int16_t MEAS_E_FILEOPEN = 3255;     // the data file is in use
constexpr int16_t MEAS_E_IFNAME = 3281;       // counter-selection name not known
constexpr int16_t MEAS_E_BADID = 3301;        // measurement number invalid
constexpr int16_t MEAS_E_TABLEFULL = 3306;    // 64 measurements already
constexpr int16_t MEAS_E_INTERVAL = 3308;     // window length too small or too large
constexpr int16_t MEAS_E_PROCSTOPPED = 3404;  // the described process stopped

constexpr int MEAS_MAX_MEASUREMENTS = 64;
constexpr int MEAS_CTL_AREA_LEN = 200;

// Opens a new data file (a disk file name, completed from the process
// defaults) and gives its Measure file number. The file is created owner-only;
// an existing file that no running measurement uses is emptied.
int16_t MEASOPEN(const char* name, int16_t length, int16_t* meas_filenum, int16_t p3 = -1, int16_t p4 = -1);

// Configures a measurement on the data file from a configuration buffer
// (header 50, length, 24 or 29 index slots, entity records, trailer 51, 4)
// and gives its measurement id.
int16_t MEASCONFIGURE(const char* ctl_area, int16_t meas_filenum, int16_t* measurement_id, const char* buffer);

// Starts a measurement at a local civil time (0 or a time not after now:
// at once), with window_us > 0 a window boundary every window_us, or, with
// start_lct -1 and a stop time, stops it at that time (not after now: at
// once; the call then returns once the stop sample is in the data file:
// a sampler that has not written it a moment after the stop leaves it to
// the call, which ends that sampler).
int16_t MEASCONTROL(const char* ctl_area, int16_t measurement_id, int64_t start_lct = -1, int64_t stop_lct = -1,
                    int64_t window_us = 0);

// Closes a Measure file number.
int16_t MEASCLOSE(int16_t meas_filenum);

// The running measurements: names[i] (24-byte internal name) is the data file
// of measurement id i + 1, blank for a free id; *count is the highest id in
// use. At most max_names entries are written.
int16_t MEASMONSTATUS(int16_t* count, uint8_t (*names)[24], int16_t max_names);

// The current cumulative counter record of the first entity of a running
// measurement that the descriptor (a selection of one record) describes.
// descriptor_len -1: the descriptor's own record length.
int16_t MEASREADACTIVE(const char* ctl_area, int16_t measurement_id, const char* descriptor, char* buffer,
                       int32_t buffer_len, int32_t* length_out, int16_t descriptor_len = -1);
// Holds this thread's reads of running measurements for a run of them (a
// collector's reads of one interval; holds nest): inside a hold, a
// measurement's control, read and found live at the first read of it, and
// the rate file as looked at first, serve every later read until the
// outermost hold ends, so the run sees each measurement and the rate file as
// at its first look, and a change made meanwhile by another process shows
// at the first read after the hold. A change this process makes to a
// control file is seen at once, as outside a hold.
void MEAS_READS_HOLD(bool hold);
struct MEAS_READS_HELD {
  MEAS_READS_HELD() { MEAS_READS_HOLD(true); }
  ~MEAS_READS_HELD() { MEAS_READS_HOLD(false); }
  MEAS_READS_HELD(const MEAS_READS_HELD&) = delete;
  MEAS_READS_HELD& operator=(const MEAS_READS_HELD&) = delete;
};

// The fixed looks of a collector's run of reads of one measurement: its
// control file (and, when it runs, its sampler's liveness) and the rate
// file, made once for a node's collectors and shared between them
// (platform/proc/node_looks.h).
struct MEAS_LOOKS {
  int16_t measurement_id = 0;
  int16_t live = 0;  // 1: the control file holds a live measurement, its text below
  int32_t text_len = 0;
  int64_t rates_mtime_ns = -1;  // the rate file's modification time (-2 none, -1 not looked at)
  char text[2048] = {};
};
// Makes the looks in this thread's hold of its reads (MEAS_READS_HOLD), as
// its first read of the measurement would: the reads of the hold use them.
void MEAS_LOOKS_MAKE(int16_t measurement_id, MEAS_LOOKS& looks);
// Gives this thread's hold of its reads the looks another process of the
// node made: its reads use them as if it had made them.
void MEAS_LOOKS_SEED(const MEAS_LOOKS& looks);

// The counter records of one finished window (the window whose start is
// window_start_lct, or that contains it) or, with -1 and -1, of the whole
// measurement, as differences between the samples that bound it, for the
// entities the filter (a selection, filter_len bytes; -1: up to a zero word)
// selects. Records with no counter change are left out unless all_records
// is 1. At most buffer_bytes whole records per call; the continuation (0 at
// the first call) is 0 again once the last record was returned. An interface
// block names a counter selection ("REQUESTS", "FILE-BUSY-TIME",
// "CODE-RANGE-BUSY-SAMPLES"); another name gives 3281.
int16_t MEASREAD_DIFF_(int16_t meas_filenum, const char* filter, int16_t filter_len, char* buffer, int32_t buffer_bytes,
                       int32_t* bytes_read, int64_t* continuation, int64_t window_start_lct = -1,
                       int64_t window_end_lct = -1, int64_t window_us = -1, int16_t all_records = 0,
                       int16_t p12 = 0, const char* interface_block = nullptr);

// The Measure version (letter, number) and the counter-record length of each
// table index (lengths[index], 200 entries; *count = highest index + 1).
// The version is "G" and 10 unless node.conf sets SET MEASURE-VERSION Fnn/Gnn.
int16_t MEASGETVERSION(const char* data_file, int16_t length, char version[2], int16_t lengths[200], int16_t* count);

// The Measure global name (48 bytes) of an OSS path name.
int16_t MEASLISTGNAME(const char* path, int16_t length, char gname[48]);

// User counters: a 16-byte blank-padded name gives a counter id; a bump adds
// to the node-wide counter of that name.
int16_t MEASCOUNTERBUMPINIT(const char* name16, int16_t* counter_id);
int16_t MEASCOUNTERBUMP(int16_t counter_id, int32_t amount);
// The current value of a user counter (0 for one never bumped).
int64_t MEAS_USER_COUNTER_VALUE(const char* name16);

// Whether the CPU records' queue time (QUEUE_TIME, the time processes spent
// waiting on the CPU's run queue) is measured: always on the simulated
// backend; on the real one where the host keeps per-CPU scheduler
// statistics (/proc/schedstat, a kernel built with them). Without them the
// CPU queue is no figure of this host.
bool MEAS_CPU_QUEUE_MEASURED();
// The same for the second queue time (QUEUE_TIME2): always on the simulated
// backend; on the real one only in CPU 0's records (the host-wide
// /proc/pressure/cpu "some" total, where the kernel has it).
bool MEAS_CPU_QUEUE2_MEASURED(int16_t cpu);
