// The CPU collector of one logical CPU: every interval it reads the Measure
// CPU, OSS CPU and TMF records of the master measurement, the peek area,
// the NSKCOM swap figures, all processes of the CPU and the OSS name
// servers, turns them into interval counters, builds the 15 busiest lists
// and the per-priority counts, and sends one batch of message blocks
// (message 1000) to the main process.
//
// The task body is TASK_COLLECTOR_CPU_RUN; the process that runs it (run
// mode COLLECTOR-CPU) supplies the send, the subscriptions and the waits.
#pragma once

#include <cstdint>
#include <functional>

#include "collect/col_ossns.h"
#include "collect/col_process.h"
#include "collect/col_sample.h"
#include "platform/measure/meas.h"
#include "platform/proc/node_looks.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_msgblock.h"

constexpr int CPU_HISTORY_LEN = 232;
constexpr int OSSCPU_HISTORY_LEN = 1296;
constexpr int MEAS_CTL_LEN = 200;

struct COLLECTOR_CPU_HOOKS {
  // Sends one block (MAIN_KAVO_WRITEREAD); an error other than 0 stops the
  // collector.
  std::function<int16_t(const uint8_t* block, int32_t length)> send;
  // The current data of a topic (1 the Measure master state, 4 bytes; 2 the
  // NSKCOM table, 512 bytes), or nullptr before the first publication.
  std::function<const uint8_t*(int16_t topic)> topic;
  // Waits (centiseconds); empty: UT_TDS_DELAY_EXACT.
  std::function<void(int32_t cs)> wait;
  // HISTORY_DUMP: whether a history dump is due now; empty: never.
  std::function<bool()> history_due;
  // The history store's CPU and OSS CPU records (each may be empty).
  std::function<void(uint8_t* hist, int16_t cpu)> init_cpu_history;
  std::function<void(const uint8_t* sample, uint8_t* hist)> consol_cpu;
  std::function<void(const uint8_t* summary, uint8_t* hist)> consol_osscpu;
  std::function<void(int16_t kind, const uint8_t* hist, int16_t length, MSG_BLOCK& block)> add_history;
  // Builds the OSS CPU summary from the interval record (empty: built here).
  std::function<void(const uint8_t* interval_record, const uint8_t* sample, uint8_t* out)> osscpu_summary;
  // Every process record passes here first (empty: COLLECTOR_ITEM_UPDATE).
  std::function<void(const uint8_t* rec)> item_update;
  COL_OSSNS_HOOKS ossns;
};

struct COLLECTOR_CPU {
  int16_t cpu = 0;
  int32_t interval_cs = 6000;      // the configured interval
  int16_t ossns_record_length = 0; // MEASURE_VERSION_INFO_GET_LENGTH of type 22
  COL_PROCESS_CONFIG process;
  COLLECTOR_CPU_HOOKS hooks;

  char ctl[MEAS_CTL_LEN];
  uint8_t sample[CPU_SAMPLE_LEN];
  uint8_t meas_cpu[2340];
  uint8_t meas_osscpu[2718];
  uint8_t meas_tmf[306];
  uint8_t osscpu_interval[OSSCPU_INTERVAL_LEN];
  uint8_t peek_prev[UT_PEEK_LEN];
  uint8_t peek_cur[UT_PEEK_LEN];
  uint8_t hist_cpu[CPU_HISTORY_LEN];
  uint8_t hist_osscpu[OSSCPU_HISTORY_LEN];
  MSG_BLOCK block;
  COL_OSSNS_READ ossns_read;
  COL_OSSNS ossns;
  COL_PROCESS_LIST processes;
  COL_READ_BUFFERS buffers;
  int64_t t0 = 0;
  bool osscpu_read = false;
  bool tmf_read = false;
  int16_t last_error = 0;          // the error that ended the interval loop
  bool measure_failed = false;     // that error said the master measurement is no more
};

// Set-up: the CPU number and the configuration are the caller's (cpu,
// interval_cs, process, hooks set before); clears the buffers.
void COLLECTOR_CPU_INIT(COLLECTOR_CPU& c);
// The status-only sample sent while the master measurement is not ready.
int16_t COLLECTOR_CPU_STATUS_SAMPLE(COLLECTOR_CPU& c);
// Starts the interval loop: releases the process records, notes T0.
void COLLECTOR_CPU_LOOP_START(COLLECTOR_CPU& c);
// One interval. with_wait false skips the wait to the interval boundary
// (the caller has waited). 0 success; otherwise the error that ends the
// interval loop (a Measure read of the CPU record, or the send).
int16_t COLLECTOR_CPU_INTERVAL(COLLECTOR_CPU& c, bool first_pass, int16_t measurement_id, bool with_wait = true);
// The fixed looks of an interval (the processors' status, the master
// measurement's control and sampler, the rate file, the registry's stamp):
// made by the node's first collector of the interval and taken by the
// others (platform/proc/node_looks.h). Called in the interval's holds of
// its readings and reads: a taken reading answers them; the token says
// whether the registry's stamp may answer the process search too.
struct COLLECTOR_LOOKS {
  int32_t status = 0;
  int32_t reserved = 0;
  int64_t registry_stamp = 0;
  MEAS_LOOKS meas;
};
PI_LOOKS_TOKEN COLLECTOR_INTERVAL_LOOKS(COLLECTOR_CPU& c, int16_t measurement_id, COLLECTOR_LOOKS& looks);
// The main loop: waits for the master measurement, then runs intervals.
// When a Measure read fails (the master measurement ended with its Measure
// collector) the collector goes on: a status-only sample each interval until
// the master measurement of the topic reads again, then intervals from a
// fresh start. Returns when a send fails (the process stops with
// UT_STOP_PROGRAM).
void TASK_COLLECTOR_CPU_RUN(COLLECTOR_CPU& c);

// Busiest lists and priority counts of one process record.
void COLLECTOR_CPU_LOAD_PROCESS(COLLECTOR_CPU& c, const uint8_t* rec);
// The item lists' update from one process record (its item kind and
// subkind, flags, name, creation time and pair): UT_ITEM_UPDATE. The
// collector runs it on each record of its CPU, and the main process on each
// record it receives, since the lists that request 326 and the children's
// item messages read are the main process's.
void COLLECTOR_ITEM_UPDATE(const uint8_t* rec);
// Percent of an INTV64 in tenths.
int32_t COL_BUSY_TENTHS(const uint8_t* area, int offset);
