// The TMF task of the main process and the SPI dialogue with the TMF
// server, and the node's simulated TMF state that the stand-in TMF server
// (tmf/tmfserve_main.cpp, program $SYSTEM.SYSTEM.TMFSERVE) answers from.
//
// The dialogue: command 68 with object type 60 (status), 52 (audit trails)
// and 68 (disabled transactions). A response carries its return code, then
// per data list a return code, and the structures: the 34-byte status, per
// audit trail its number and 10-byte status, the 104-byte disabled
// structure (all big-endian).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "collect/req_sources.h"

// SPI token codes of the dialogue (16-bit type, 16-bit number).
constexpr uint32_t TMF_TKN_USED_LENGTH = 0x0902FE08;
constexpr uint32_t TMF_TKN_MAX_RESPONSE = 0x0902FE4C;
constexpr uint32_t TMF_TKN_RETCODE = 0x0B02FE05;
constexpr uint32_t TMF_TKN_POSITION = 0x0A02FE4A;
constexpr uint32_t TMF_TKN_DATALIST = 0x2500FF03;
constexpr uint32_t TMF_TKN_LIST_RETCODE = 0x0B020000;
constexpr uint32_t TMF_TKN_TRAIL_NUMBER = 0x0B02004A;
constexpr uint32_t TMF_TKN_STATUS = 0x08FF001D;     // 34 bytes
constexpr uint32_t TMF_TKN_TRAIL_STATUS = 0x08FF001A;  // 10 bytes
constexpr uint32_t TMF_TKN_DISABLED = 0x08FF025B;   // 104 bytes
constexpr int16_t TMF_CMD_STATUS = 68;
constexpr int16_t TMF_OBJ_STATUS = 60, TMF_OBJ_TRAILS = 52, TMF_OBJ_DISABLED = 68;
constexpr int32_t TMF_SPI_BUFFER_LEN = 28678;
constexpr int32_t TMF_SPI_REQUEST_LEN = 2048;
constexpr int16_t TMF_SSID_NUMBER = 10;

// The simulated TMF state of a node (file sim/tmf of the node folder):
//   STATE n  STARTING-STEP n  STOPPING-STEP n  HUNG 0|1  TRANSACTIONS n
//   TRAIL number fill overflow(0|1) cannot-rollover(0|1)   (one per trail)
//   DISABLED THRESHOLDS | OPERATOR | TRAIL n | LIBMEM cpu | TMPMEM cpu
// A node without the file has no TMF configured (state 1).
struct TMF_SIM_STATE {
  uint8_t status[34];
  int16_t trail_count;
  int16_t trail_number[16];
  uint8_t trail_status[16][10];
  uint8_t disabled[104];
};
// 0, or the line number of the first bad line (the state is then that of a
// node without TMF).
int32_t TMF_SIM_PARSE(const std::string& text, TMF_SIM_STATE& state);
void TMF_SIM_LOAD(TMF_SIM_STATE& state);  // the current node's file

// The TMF server's answer to one SPI request in buffer (of room bytes):
// the response replaces it. Answers the response's length.
int32_t TMF_SERVE_ANSWER(const TMF_SIM_STATE& state, char* buffer, int32_t request_length, int32_t room);

// The name of audit trail n: "MAT", "AUX01".."AUX15", "?????".
void TMF_TRAIL_NAME(int16_t n, char name[5], int16_t* length);
// The state code and text from the status structure and the selected audit
// trail (status nullptr: none), then the disabled reasons (nullptr: none).
void TMF_STATE_SET(const uint8_t* status34, const uint8_t* trail10, int16_t trail_number,
                   REQ_TMF_STATUS& out);
void TMF_DISABLED_SET(const uint8_t* disabled104, REQ_TMF_STATUS& out);

// One SPI write-read on the TMF server's SPI open: 0 or a file-system error.
using TMF_EXCHANGE = std::function<int16_t(char* buffer, int32_t write_count, int32_t read_max)>;
// One reading of TMF (the task's S_PROCESS): 0, or not 0 when TMF cannot be
// asked (the transaction count is then -1).
int16_t TMF_PROCESS(const TMF_EXCHANGE& exchange, char* buffer, REQ_TMF_STATUS& out);

// The task as procedures over hooks the core fills (TDS waits, process
// creation and opens, the history record).
struct TMF_TASK_HOOKS {
  std::function<void(int32_t cs)> delay;
  // Creates $SYSTEM.SYSTEM.TMFSERVE (name chosen by the system), sends it its
  // startup message with "AUTOSTOP 0 SECS" and opens it with ".#ZSPI":
  // 0 and the exchange over that open, or an error (tried again an interval
  // later, the first start's as a later one's; without stop_server the first
  // start's error ends the task).
  std::function<int16_t(TMF_EXCHANGE* exchange)> start_server;
  // Closes the open and stops the server that could not be asked (none:
  // such a failure ends the task).
  std::function<void()> stop_server;
  // Centiseconds until the next interval boundary, at least 300 ahead.
  std::function<int32_t()> until_interval;
  // After each reading: the history record (elapsed time and count).
  std::function<void(const REQ_TMF_STATUS& status)> history;
  // -1: go on; 0: stop (for tests).
  std::function<int16_t()> go_on;
};
// Runs until go_on says stop; the status block keeps the last reading, with
// the count -1 while TMF cannot be asked and its server is started again.
void TASK_TMF_RUN(const TMF_TASK_HOOKS& hooks, REQ_TMF_STATUS& status);
