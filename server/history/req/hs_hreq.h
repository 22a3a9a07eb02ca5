// The history requests that read the databases: 243 (one counter of one
// entity, one value per interval, with follow mode) and the entity history
// requests 244 (system), 245 (CPUs), 246 (processes), 327 (OSS name
// servers) and 329 (OSS CPUs). They run in a general server, keep their
// position in one request context (HIST_REQ_CONTEXT) with the database
// opened under it, and produce at most one block per call.
#pragma once

#include <cstdint>

#include "history/hs_db.h"
#include "util/ut_time.h"

struct CONTEXT_CONTROL;

// What the handlers need of the general server and of the live OSS
// replies; the server core installs them with the handlers.
struct HIST_REQ_HOOKS {
  // The saved state of the message in work (the follow key of 243).
  void (*isave)(CONTEXT_CONTROL* control, const char* data, int16_t length) = nullptr;
  int16_t (*irestore)(CONTEXT_CONTROL* control, char* buffer, int16_t maximum, int16_t* length) = nullptr;
  // The request's wait key: a parked request is woken by writes of this kind.
  void (*wait_key)(CONTEXT_CONTROL* control, int16_t kind) = nullptr;
  // Marks the block's context as waiting for new data (-1; exempt from the
  // idle release) or in use again (0).
  void (*waiting)(CONTEXT_CONTROL* control, const char* block, int16_t waiting) = nullptr;
  // The live replies' field writers over an unpacked OSS record.
  void (*ossns_load)(const uint8_t* record, char* reply) = nullptr;
  void (*osscpu_load)(const uint8_t* record, char* reply) = nullptr;
  // Packing in one call: how many further blocks of `length` bytes may
  // follow the block written (0 none), and how many the call wrote.
  int32_t (*further_blocks)(const CONTEXT_CONTROL* control, const char* block, int16_t length) = nullptr;
  void (*blocks)(CONTEXT_CONTROL* control, int16_t count) = nullptr;
};
void HIST_REQ_SET_HOOKS(const HIST_REQ_HOOKS& hooks);

// The access block of 243's counter.
struct HIST_COUNTER_ACCESS {
  int16_t key_type, key_offset, key_length, format, value_offset, value_length, divisor_offset, divisor_length;
  char units_nbr[2];
  char units_text[16];
  int16_t decimals, flag_bit, flag_value, compare_length;
  char key_value[20];
  int16_t counter_nbr;
  // -1: the match covers the whole key by which the history writer keeps
  // one entity of the kind per interval (a system record's, a CPU's), so a
  // record holds at most one matching entity.
  int16_t one_per_interval;
};

// The request context of every history request (a new one is all zero).
struct HIST_REQ_CONTEXT {
  int16_t read_state;   // -1 read the next record; 0 entities of the record remain
  int16_t reposition;   // -1 position by the key before the next read
  int16_t waiting;      // -1 the context is marked as waiting for new data
  int16_t db_name_length;
  char db_name[48];
  int16_t file;         // opened under the context; -1 none
  int16_t kind;         // the record kind read
  char direction;       // '2' forward
  char single_interval, started_only, stopped_only;
  int32_t next_entity;  // offset of the next entity in the record's data
  int32_t io_count;     // reads of the search for the value in work (243)
  int32_t read_count;   // reads since the last progress block or selected entity
  // What ended the search for a further block of a call (243): the next
  // call answers it as the search's own call would have (0 none).
  int16_t pending;
  int16_t pending_error;  // the file error of a pending read error
  HIST_COUNTER_ACCESS access;
  int16_t cpu_selection;  // 42 every CPU, -1 none
  int16_t name_length;
  char name_selection[47];
  UT_LCT_CACHE lct;  // the interval times' local offset
  uint8_t record[HX_RECORD_MAX];  // the last record read; before the first read its key
  uint8_t entity[HX_RECORD_MAX];  // the selected entity, unpacked
};

// The I/O limit: a call reads at most this many records without a reply.
constexpr int32_t HIST_REQ_IO_LIMIT = 501;

// The handlers (general-server return codes 1, 3, 5, 6 (243 only) and 8).
int16_t KAVO_HIST_REQ_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length);
int16_t KAVO_HIST_SYSTEM_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length);
int16_t KAVO_HIST_CPU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length);
int16_t KAVO_HIST_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length);
int16_t KAVO_HIST_OSSNS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                            int16_t* reply_length);
int16_t KAVO_HIST_OSSCPU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length);

// The shared road.
// '1'..'4' pick the configuration's level (its name into the context); false
// after an error reply ("Bad database indicator specified", "Requested
// database is not available").
bool KAVO_HIST_REQ_DB_INDICATOR(HIST_REQ_CONTEXT& context, char indicator, char* reply);
// Positions at the 18-byte key of the record kind: ascending for '2',
// descending otherwise; extra options 0x8000 passes over a record whose key
// equals the key. Reading ends where the kind ends.
void KAVO_HIST_UT_SETKEY(int16_t file, char direction, const uint8_t* key, uint16_t extra = 0);
// Reads the next record of the context's kind: 3 read, 0 end of the kind, 5
// read error (its error reply written).
int16_t KAVO_HIST_REQ_READ_RECORD(HIST_REQ_CONTEXT& context, char* reply);
// True when the packed entity is the one 243 asks for.
bool KAVO_HIST_REQ_MATCH(const uint8_t* entity, int16_t length, const HIST_COUNTER_ACCESS& access);
// Turns 243's counter and entity key into the key's kind and the access
// block; false after an error reply.
bool KAVO_HIST_REQ_COMPUTE_ACCESS2(char* reply, const char* counter_field, uint8_t* key, HIST_COUNTER_ACCESS& access);
