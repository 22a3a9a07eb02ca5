// The CPU collector's history records: the hooks that build the running
// history records of its CPU, OSS CPU figures, OSS name servers and
// processes sample by sample and hand them over (message 1008 entries of the
// collector's blocks) when a history interval ends; and the TMF task's
// system record, written to the batching task's queue.
#pragma once

#include <cstdint>
#include <functional>

#include "collect/col_cpu.h"
#include "collect/req_sources.h"
#include "history/hs_records.h"

// The process information record of a collector's process record (one
// sample: busy time and elapsed time of the last interval).
void COL_INFO_FROM_PROCESS(const uint8_t* rec, HISTORY_INFO_PROCESS& info);

// One CPU sample (CPU_SAMPLE) into the CPU's running history record.
void COL_CPU_HISTORY_SAMPLE(const uint8_t* sample, uint8_t* hist, int32_t page_size);

// The hooks of process history: init (the record's key), consol (one
// sample), ap (the raw copy of a new process, the interval's record).
COL_PROCESS_HISTORY COLLECTOR_PROCESS_HISTORY();

// Fills every history hook of a CPU collector: the CPU record (with the
// page size of c.process), the OSS CPU and OSS name-server records, the
// processes, and the hand-over of every kind.
void COLLECTOR_HISTORY_HOOKS(COLLECTOR_CPU& c);

// The TMF task's system record.
struct TMF_HISTORY {
  uint8_t running[HR_SYSTEM_LENGTH];
  int64_t last_time;       // JULIANTIMESTAMP of the previous reading, 0 none
  int64_t due;             // HISTORY_DUMP's due time, 0 before the first
  int64_t sent;            // messages handed over
};
void TMF_HISTORY_INIT(TMF_HISTORY& h);
// One TMF reading: the rate becomes the system sample's; when due() says a
// history interval ended, the record goes to write(message, 56 bytes) and
// starts afresh. now: the reading's timestamp.
void TMF_HISTORY_SAMPLE(TMF_HISTORY& h, const REQ_TMF_STATUS& status, int64_t now, const std::function<bool()>& due,
                        const std::function<void(const uint8_t* message, int16_t length)>& write);
