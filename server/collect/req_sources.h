// What the request handlers of the main process read: the CPU records and
// busiest lists of the collector intake, the configuration block, the
// figures the start-up keeps about the node and the server, the connection
// counts and the TMF task's status block. The main process fills one
// REQ_SOURCES and hands it over with REQ_SET_SOURCES before the first
// connection is accepted; the handlers only read through it.
#pragma once

#include <cstdint>

struct INFO_CPU_STORE;
struct HISTORY_STARTSTOP;

// The TMF task's status block (written by the task, read by request 207).
struct REQ_TMF_STATUS {
  char state_code[2];           // "01" to "24"; blanks before the first reading
  char trail_name[5];           // "MAT", "AUX01".."AUX15", "?????"
  int16_t trail_name_length;
  char state_text[61];          // blank-padded
  int16_t state_text_length;
  int16_t fill_percent;         // of the selected audit trail
  int16_t trail_number;         // the selected audit trail
  int32_t transaction_count;    // -1 when TMF cannot be asked
};
void REQ_TMF_STATUS_INIT(REQ_TMF_STATUS& status);

struct REQ_SOURCES {
  INFO_CPU_STORE* store = nullptr;         // the main process's CPU records
  const uint8_t* config = nullptr;         // SERVER_CONFIG (4396 bytes)
  const char* node_name = nullptr;         // "\NAME" of this node
  int16_t node_name_length = 0;
  int32_t node_number = 0;
  char version[5] = {' ', ' ', ' ', ' ', ' '};  // the server's version text
  int64_t local_offset_us = 0;             // local civil time minus GMT, measured at start
  const int16_t* connected = nullptr;      // client connections connected now
  const int16_t* connected_hw = nullptr;   // the highest number connected at once
  REQ_TMF_STATUS* tmf = nullptr;           // nullptr: no TMF task
  HISTORY_STARTSTOP* startstop = nullptr;  // the start/stop lists (request 205)
};

void REQ_SET_SOURCES(REQ_SOURCES* sources);
REQ_SOURCES* REQ_GET_SOURCES();
