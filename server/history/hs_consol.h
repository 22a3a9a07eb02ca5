// Consolidation and age delete: the records of each level's complete
// intervals are merged per entity into one interval of the next level
// (HST01DB -> HST02DB -> HST03DB -> HST04DB), kind by kind, and every level is
// then age-deleted.
//
// Where to start is found anew each round from the newest destination record:
// with its last-record flag (0x8000) the interval after it, without it that
// interval again (records already there are dropped as duplicates by the
// write). A redone interval gives the same records in the same order: the
// accumulators of the keyed kinds are walked in the order of first appearance
// and packing is deterministic, so an interrupted round never leaves a half
// interval behind nor rewrites a record differently.
#pragma once

#include <cstdint>
#include <vector>

#include "util/ut_farray.h"

// The accumulators of one destination interval and kind: unpacked entity
// records (CPU kinds at the CPU's index, SYSTEM at 0, the keyed kinds in the
// order of first appearance, each followed by its 14-byte key) and, for the
// keyed kinds, the sorted array that finds them by key.
struct HISTORY_CONSOL_ACC {
  int16_t kind;
  int16_t record_length;
  std::vector<std::vector<uint8_t>> elements;  // an empty element is a free slot
  FARRAY sorted;
  bool keyed;
};
constexpr int HISTORY_CONSOL_KEY_LENGTH = 14;

void HISTORY_CONSOL_ACC_INIT(HISTORY_CONSOL_ACC& acc, int16_t kind);
void HISTORY_CONSOL_ACC_CLEAR(HISTORY_CONSOL_ACC& acc);
void HISTORY_CONSOL_ACC_RELEASE(HISTORY_CONSOL_ACC& acc);

// Add one entity record (packed or not) of a source record. 0 when the entity
// was damaged or named a CPU outside 0..255 (logged, skipped).
int16_t HISTORY_CONSOL_ADD_SYSTEM(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available);
int16_t HISTORY_CONSOL_ADD_CPU(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available);
int16_t HISTORY_CONSOL_ADD_OSSCPU(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available);
int16_t HISTORY_CONSOL_ADD_PROCESS(HISTORY_CONSOL_ACC& acc, FARRAY& sorted, const uint8_t* entity, int32_t available);
int16_t HISTORY_CONSOL_ADD_OSSNS(HISTORY_CONSOL_ACC& acc, FARRAY& sorted, const uint8_t* entity, int32_t available);

// Writes the accumulated interval starting at S as records of sequence 1, 2,
// ... (split before 3977 data bytes; only the last carries 0x8000) and
// empties the accumulators. Returns the number of records written.
int16_t HISTORY_CONSOL_DUMP(const char* name, int16_t length, int16_t& file, HISTORY_CONSOL_ACC& acc, int64_t start,
                            int16_t kind);

// Consolidates one kind from the source file to the destination file with
// destination interval D (microseconds). Returns the number of destination
// intervals written.
int32_t HISTORY_CONSOL_PROCESS(int16_t kind, const char* source, int16_t source_length, int16_t& source_file,
                               const char* destination, int16_t destination_length, int16_t& destination_file,
                               int64_t interval);
// Kinds 1, 2, 3, 9 and 10 in this order. Returns the intervals written.
int32_t HISTORY_CONSOL_START(const char* source, int16_t source_length, int16_t& source_file,
                             const char* destination, int16_t destination_length, int16_t& destination_file,
                             int64_t interval);

// The start of the destination interval that holds t: t rounded down to a
// multiple of D, a one-day D at local standard-time midnight (in GMT). The
// day boundary is kept between calls, so the zone is looked up once a day.
int64_t HISTORY_CONSOL_INTERVAL_START(int64_t t, int64_t interval);

// One round over the configuration's levels: pairs 1->2, 2->3, 3->4, each
// followed by the age delete of its source; then the age delete of level 4.
// files: the task's open file numbers (all -1 at first), kept across rounds.
// now: the clock of the age delete (0: read it). A pair whose source or
// destination cannot be opened is skipped with its age delete.
void HISTORY_CONSOL_ROUND(int16_t files[4], int64_t now = 0);

// P: level 2's dump interval when level 2 is enabled and its interval is above
// 0, else level 1's. 0 when the task has nothing to do (history off, level 1
// not enabled, P not above 0).
int64_t HISTORY_CONSOL_PERIOD();

// The task body: every multiple of P plus 3 x the measurement interval, one
// round. Returns when there is nothing to do. delay waits centiseconds.
struct HISTORY_CONSOL_HOOKS {
  void (*delay)(int32_t cs);
  int32_t measurement_interval_cs;
};
void HISTORY_CONSOL_TASK_RUN(const HISTORY_CONSOL_HOOKS& hooks);
