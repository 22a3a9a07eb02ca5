// EMS event retrieval: requests 206 (KAVO_EMS_CMD) and 380 (KAVO_EMS2_CMD)
// of the general server, and the operations on a conversation with the
// node's event distributor (KAVO_EMS_CONTEXT), which the Expand provider's
// event wait uses too.
//
// Each request context starts its own distributor ($SYSTEM.SYSTEM.EMSDIST,
// a name chosen by the system, the PRIORITY-EMS priority), adds the
// collector (and for 380 the filter), sets the start time and then takes
// one event per reply block. The context's clean-up (its release for any
// reason: an error reply, the idle release, the client's disconnect) stops
// the distributor; a distributor also ends by itself when its consumer's
// open goes away. A consumer claim per context caps the distributors of a
// client and of the server (the node settings below).
//
// Settings (node.conf SET lines):
//   EMS-WAIT n               the longest wait of a reply's first block, in
//                            seconds (default 10); then 501: the reply ends
//                            with the events packed, or is an information
//                            reply that the client sends again
//   EMS-CONSUMERS-CLIENT n   distributors of one client connection (default 4)
//   EMS-CONSUMERS n          distributors of the server (default 32)
#pragma once

#include <cstdint>

#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

constexpr int32_t KAVO_EMS_SPI_LENGTH = 4206;
constexpr int32_t KAVO_EMS_TEXT_LENGTH = 2000;
constexpr int32_t KAVO_EMS_TEXT_MAX = 640;

// One conversation with a distributor (zero-filled, then
// KAVO_EMS_CONTEXT_EMS_INIT).
struct KAVO_EMS_CONTEXT {
  int16_t occurrence;            // of the event token: 0
  ERRMSG_INFO error;             // the last failure of an operation
  int16_t file;                  // the open distributor (#ZSPI); -1 none
  int16_t startup_length;
  char startup[594];
  char spi[KAVO_EMS_SPI_LENGTH];  // 4200 formatted, replies read with 4206
  int16_t name_length;
  char name[47];                 // the distributor's process name
  int16_t program_length;
  char program[22];              // "$SYSTEM.SYSTEM.EMSDIST"
  int16_t control[9];            // the text formatter's control words
  char text[KAVO_EMS_TEXT_LENGTH];
  char formatter_ssid[12];
  int32_t formatter_token;
  int32_t formatter_value;
  int16_t start_length;
  char start[20];
  int16_t collector_length;
  char collector[47];
  // Kept beside the fields of the conversation:
  int16_t handle[10];            // the distributor's process handle (type -1: none)
  int32_t claim;                 // the consumer claim, -1 none
  int32_t wait_cs;               // the longest wait of a first block
  int16_t last_had_event;        // -1: the previous reply brought an event
};

// What the operations take from the server and the platform. Defaults
// create the process through the task runtime, write-read through
// TDS_AWAITIOX, stop it with PROCESS_STOP_; tests put their own.
struct KAVO_EMS_HOOKS {
  // Creates, starts and opens the distributor (the context's name, handle
  // and file set): true, or false with the error record set.
  bool (*start)(KAVO_EMS_CONTEXT* c) = nullptr;
  // One write-read of the context's SPI buffer: the file-system error.
  int16_t (*exchange)(KAVO_EMS_CONTEXT* c, int32_t write_count, int32_t time_limit_cs) = nullptr;
  // Closes the open and stops the distributor.
  void (*stop)(KAVO_EMS_CONTEXT* c) = nullptr;
  // CONTEXT_CONTROL_IO_MARK_STD of the block's context.
  void (*mark)(CONTEXT_CONTROL* control, const char* block, int16_t state) = nullptr;
  // The consumer claim of a new context: 0, or the catalogue error code of
  // the refusal (46 past a cap).
  int16_t (*claim)(CONTEXT_CONTROL* control, KAVO_EMS_CONTEXT* c) = nullptr;
};
void KAVO_EMS_SET_HOOKS(const KAVO_EMS_HOOKS& hooks);  // a field left nullptr keeps the default
void KAVO_EMS_RESET_HOOKS();

void KAVO_EMS_CONTEXT_EMS_INIT(KAVO_EMS_CONTEXT* c);
// The request context's clean-up: closes, stops and releases.
void KAVO_EMS_CLEANUP(void* context_data);

// The operations: -1 true, 0 false with c->error set.
int16_t KAVO_EMS_START_EMSDIST(KAVO_EMS_CONTEXT* c);
int16_t KAVO_EMS_ADDCOLLECTOR(KAVO_EMS_CONTEXT* c, const char* name, int16_t length);
int16_t KAVO_EMS_ADDFILTER(KAVO_EMS_CONTEXT* c, const char* name, int16_t length);
// The time text (up to 20 digits YYYYMMDDHHMMSSMMMUUU of local civil time,
// missing digits 0, not numeric: time 0) converted to GMT.
int16_t KAVO_EMS_COLLECTORSETTIME(KAVO_EMS_CONTEXT* c, const char* time_text, int16_t length);
// wait not 0: the distributor waits for the next event (at most
// c->wait_cs); error code 1 value 501 when there is none.
int16_t KAVO_EMS_GETEVENTBUF(KAVO_EMS_CONTEXT* c, int16_t wait);
// Formats the fetched event into a 206 or a 380 block: -1 with the block's
// length (the 380 length made even) in *length.
int16_t KAVO_EMS_FORMATEVENT(KAVO_EMS_CONTEXT* c, char* block, int16_t* length);
int16_t KAVO_EMS_FORMATEVENT2(KAVO_EMS_CONTEXT* c, char* block, int16_t* length);
// Sends the command in the context's buffer and checks the reply's return
// code (number 0).
int16_t KAVO_EMS_IO(KAVO_EMS_CONTEXT* c, int32_t time_limit_cs);

// The handlers (general-server codes: 1 a block (the information reply
// when the first block found no event), 3 an error reply (the context and
// its distributor released), 4 no event now, more to come, 5 an event block).
int16_t KAVO_EMS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                     int16_t* block_length);
int16_t KAVO_EMS2_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                      int16_t* block_length);

// The settings.
int32_t KAVO_EMS_WAIT_CS();
int32_t KAVO_EMS_CONSUMERS_CLIENT();
int32_t KAVO_EMS_CONSUMERS();
