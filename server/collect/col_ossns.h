// OSS name-server collection of a CPU collector: one Measure record (entity
// type 22) per configured name server each interval, turned into interval
// counters and sent as entry 1007 (int32 key and the 284-byte record).
//
// Elements are matched to name servers by (CPU, PIN, name), not by the
// position in the read order, so a failed read or a changed list never
// differences one name server's counters against another's; elements of
// name servers no longer read are dropped. The key is fixed when the
// element is made (the lowest key not in use), so the main process's
// record of a name server stays the same record.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "collect/col_process.h"
#include "util/ut_msgblock.h"

constexpr int OSSNS_ELEMENT_LEN = 1200;
constexpr int OSSNS_ENTRY_LEN = 288;
constexpr int OSSNS_RECORD_LEN = 282;
constexpr int OSSNS_HISTORY_DATA = 260;

struct COL_OSSNS_READ {
  std::vector<std::vector<uint8_t>> records;  // Measure records in read order
};

using COL_OSSNS_ID = std::tuple<int16_t, int16_t, std::string>;  // CPU, PIN, name
struct COL_OSSNS {
  std::map<COL_OSSNS_ID, std::vector<uint8_t>> elements;  // 1,200 bytes each
};

struct COL_OSSNS_HOOKS {
  // Builds the 284-byte record from an element (empty: the record built here
  // holds name at 10, CPU 18, PIN 20, sample count 22, elapsed 26 and the
  // element's 31 figures as int64 from 34, gauges as they are and counters
  // as their interval deltas).
  std::function<void(const uint8_t* element, uint8_t* out284)> build;
  std::function<void(uint8_t* hist, const char* name, int16_t length, int16_t cpu, int16_t pin)> init;
  std::function<void(const uint8_t* record, uint8_t* hist)> consol;
  std::function<void(int16_t kind, const uint8_t* hist, int16_t length, MSG_BLOCK& block)> add;
};

// Reads the records of the configured name servers (item list 4) from the
// master measurement. record_length: MEASURE_VERSION_INFO_GET_LENGTH of
// entity type 22 (0: none are read).
void COLLECTOR_GET_OSSNS(COL_OSSNS_READ& read, const char* ctl_area, int16_t measurement_id, int16_t record_length);

void COLLECTOR_COMPUTE_OSSNS(const COL_OSSNS_READ& read, const COL_PROCESS_LIST& processes, bool history_due,
                             int64_t clock, COL_OSSNS& state, MSG_BLOCK& block, const COL_OSSNS_HOOKS& hooks = {});
