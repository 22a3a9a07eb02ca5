// Data distribution inside a general server: a provider task registers data
// sets by distribution id and pushes notices when records change; each
// request context that reads an id has a client context that keeps the
// notices not yet sent and the requests waiting for one. A waiting request
// goes back to the general-server task's queue when the provider pushes.
#pragma once

#include <cstdint>

#include "runtime/lb_ams.h"
#include "runtime/lb_queue.h"

struct CONTEXT_CONTROL;

// The root (one per process).
struct DDF_ROOT {
  int16_t initialised;  // -1
  int16_t queue;        // the general-server task's queue: held requests go back there
  AMS controls;         // DDF_CTRL at the index equal to the id
};

struct DDF_CTRL {
  int32_t id;
  int16_t pushed;       // -1 once the provider pushed for this id
  int16_t data_kind;    // 1 one record, 2 an AMS of records
  void* data;           // nullptr until registered
  AMS groups;           // DDF_CLIENT_GROUP
};

struct DDF_CLIENT_GROUP {
  int32_t index;
  char zero[4];
  int64_t client_id;
  AMS contexts;         // DDF_CLIENT_CONTEXT
};

// The 32 bytes from state to context index are the handle a request
// context keeps; every use compares them whole.
struct DDF_CLIENT_CONTEXT {
  int32_t index;
  char zero[4];
  int16_t state;        // -1
  char zero2[2];
  int32_t id;
  int64_t client_id;
  int64_t creation_time;
  int32_t group_index;
  int32_t context_index;
  XQUEUE notices;       // DDF_NOTICE
  MQUEUE held;          // copies of waiting requests
};
constexpr int32_t DDF_HANDLE_OFFSET = 8;
constexpr int32_t DDF_HANDLE_LENGTH = 32;

enum : int16_t { DDF_CHANGED = 1, DDF_REMOVED = 2, DDF_RESET = 3, DDF_SEND_ALL = 4 };
struct DDF_NOTICE {
  int16_t code;
  int16_t zero;
  int32_t item;   // -1 none
  int32_t value;  // -1 none
};
constexpr int32_t DDF_NOTICE_LIMIT = 101;

// The reading state of a request (its context's 20-byte work area).
struct DDF_READ_STATE {
  int16_t mode;   // 0 sending all, -1 sending notices
  int16_t pad;
  int32_t cursor;
  int16_t data_kind;
  int16_t pad2;
  void* data;     // (native pointer; the work area is 24 bytes here)
  int32_t last_value;
};
constexpr int16_t DDF_WORK_AREA_SIZE = static_cast<int16_t>(sizeof(DDF_READ_STATE));

// The start-up's block: int16 -1, int16 queue, then the address of the root
// (the root itself is made here). The root is also the process's root.
void DDF_INIT(char* block, int16_t queue);
// The root DDF_INIT made, or nullptr.
DDF_ROOT* DDF_PROCESS_ROOT();
void DDF_ROOT_INIT(DDF_ROOT* root, int16_t queue);

void DDF_PROVIDER_REGISTER_DATA(DDF_ROOT* root, int32_t id, int16_t data_kind, void* data);
void DDF_PROVIDER_COMMAND_PUSH(DDF_ROOT* root, int32_t id, int16_t code, int32_t item = -1, int32_t value = -1);
// The notice filter: -1 queue the notice, 0 do not (it may change the queue).
int16_t DDF_PROVIDER_COMMAND_PUSH2(DDF_CLIENT_CONTEXT* context, const DDF_NOTICE& notice);

void DDF_UT_INIT_CTRL_ID(DDF_ROOT* root, int32_t id, DDF_CTRL** control);
void DDF_UT_INIT_CLIENT_CONTEXT(DDF_ROOT* root, int32_t id, int64_t client_id, int64_t creation_time,
                                DDF_CLIENT_CONTEXT** context);
void DDF_CLIENT_CONNECT(DDF_ROOT* root, int32_t id, int64_t client_id, int64_t creation_time, char* handle32);
void DDF_CLIENT_DISCONNECT(DDF_ROOT* root, int64_t client_id);

// 0 a notice was taken, 1 nothing to send now, 2 the handle names no client context.
int16_t DDF_CLIENT_REQUEST(DDF_ROOT* root, const char* handle32, int16_t* code, int16_t* data_kind, void** data,
                           int32_t* item, int32_t* value);
// -1 held (a copy of total_length bytes), 0 the handle names no client context.
int16_t DDF_CLIENT_REQUEST_QUEUE(DDF_ROOT* root, const char* handle32, const char* message, int32_t total_length);
// -1 with a new transient 31440-byte copy (reply tag -1), 0 none held.
int16_t DDF_CLIENT_REQUEST_DEQUEUE(DDF_CLIENT_CONTEXT* context, char** message);

// Where a request woken by a push goes (by pointer to the general-server
// queue, then a delay of 20 centiseconds); tests put their own receiver here.
using DDF_REQUEUE_FN = void (*)(DDF_ROOT* root, char* message, int32_t length);
void DDF_SET_REQUEUE(DDF_REQUEUE_FN fn);

// A record loader writes one reply block behind the header already in the
// block: action '0' the record, '1' the item was removed, '2' reset.
using DDF_RECORD_LOADER = void (*)(char action, int32_t item, int32_t value, const void* record, char* block);

// The handler of the requests that read a distribution id (return codes of
// the general server).
int16_t DDF_COMMON_CMD(CONTEXT_CONTROL* control, DDF_RECORD_LOADER loader, int32_t id, const char* request,
                       char* block, int16_t resend_length, int16_t block_length, int16_t* block_length_out,
                       int16_t* room);
