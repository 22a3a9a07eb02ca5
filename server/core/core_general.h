// The general server: the task that runs the client requests process
// control sends to a general-server child (PCTRL_MSG types 4 to 6), writes
// history records (type 7) and drops what it keeps for a client that went
// away (type 12).
//
// Handlers are registered by request code (203 to 406) in the table of
// this process, which the dispatch table makes (name, form, logon check); a code of the table that has no handler yet is answered
// with error 70 "KAVO feature disabled". The return code of a handler
// decides what happens to the block it wrote:
//   1 final block         2 block, the client asks again   3 block, context finished
//   4 no block, more later   5 block, continue at once (packing)
//   6 must wait / go to the history writer   7 waits for distribution data
//   8 the I/O limit of this pass: the client re-sends at once   9 context changed: run again
#pragma once

#include <cstdint>

#include "core/core_context.h"
#include "core/core_ddf.h"
#include "wire/wire_dispatch.h"

struct LOGON_BLOCK;

// Argument forms: GS_FORM_* of the dispatch table.
using GS_HANDLER_A = int16_t (*)(CONTEXT_CONTROL* context, const char* request, char* block, int16_t* block_length);
using GS_HANDLER_B = int16_t (*)(CONTEXT_CONTROL* context, const char* request, char* block, int16_t* block_length,
                                 int16_t* room);
using GS_HANDLER_C = int16_t (*)(CONTEXT_CONTROL* context, const LOGON_BLOCK* logon, const char* request, char* block,
                                 int16_t* block_length, int16_t* room);
using GS_HANDLER_D = int16_t (*)(const char* request, char* block, int16_t* block_length);

constexpr int16_t GS_CODE_FIRST = 203;
constexpr int16_t GS_CODE_LAST = 406;
constexpr int32_t GS_REPLY_SIZE = 31440;         // a reply message: 1432 header + data
constexpr int32_t GS_PACK_LIMIT = 28672;         // data of one packed reply
constexpr int16_t GS_ROOM_DEFAULT = 30000;

// One entry of the table: the handler's name, its form, whether the logon
// check runs first, and the handler once registered.
struct GS_ENTRY {
  int16_t code;
  const char* name;
  int8_t form;
  int8_t logon;  // -1: the logon check runs first
  void* handler;  // nullptr: not registered (error 70)
  DDF_RECORD_LOADER loader;  // form E
  int32_t ddf_id;            // form E
  int16_t block_length;      // form E
};
// The entry of a code, nullptr when the code has none.
const GS_ENTRY* GS_LOOKUP(int32_t code);
// Registers a handler for a code of the table: -1 done, 0 the code has no
// entry or its form is another. nullptr unregisters it.
int16_t GS_REGISTER_A(int16_t code, GS_HANDLER_A fn);
int16_t GS_REGISTER_B(int16_t code, GS_HANDLER_B fn);
int16_t GS_REGISTER_C(int16_t code, GS_HANDLER_C fn);
int16_t GS_REGISTER_D(int16_t code, GS_HANDLER_D fn);
// Form E: the request reads distribution id `id` through DDF_COMMON_CMD
// with this loader and block length (resend length 240); left out, both are
// the dispatch table's entity and block length of the code.
int16_t GS_REGISTER_E(int16_t code, DDF_RECORD_LOADER loader, int32_t id = -1, int16_t block_length = -1);
// Tests: a handler of form B for any code 203..406, with or without the
// logon check, made an entry when the table has none.
void GS_REGISTER_TEST(int16_t code, GS_HANDLER_B fn, int8_t logon = 0);
// Tests: called at the end of S_INIT, after the built-in handlers are
// registered, so a test build of the program can put its own in their place.
using GS_INIT_HOOK_FN = void (*)();
void GS_SET_INIT_HOOK(GS_INIT_HOOK_FN fn);

// Where replies go. reply: the write-read's reply with its tag; main: a
// reply outside the write-read (to the main process). Tests put their own
// receivers here; nullptr restores UT_REPLYX and MAIN_KAVO_WRITEREAD.
using GS_REPLY_FN = void (*)(char* message, int32_t length, int16_t tag);
using GS_MAIN_FN = void (*)(char* message, int32_t length);
void GS_SET_OUTPUT(GS_REPLY_FN reply, GS_MAIN_FN main);
// The history writer's record write (type 7); until one is set the record
// is dropped.
using GS_HISTORY_WRITE_FN = void (*)(const char* record, int32_t length);
void GS_SET_HISTORY_WRITER(GS_HISTORY_WRITE_FN fn);

// The counters of the status page: replies that could be accelerated, and
// first, second and third continuations computed.
extern int64_t GS_ACCELERATED[4];
// Blocks a handler wrote after the first of its call (packing in one call),
// and its switch (on by default; off, every handler call writes one block).
extern int64_t GS_GROUPED_BLOCKS;
void GS_SET_BLOCK_GROUPS(bool on);
// How many further blocks of `length` bytes the handler in work may write
// after its first (0 none): as many as the general server would ask for
// one at a time, while the reply has room for them, the block asks for
// more than one response and its context counts no maximum of responses.
int32_t GS_FURTHER_BLOCKS(const CONTEXT_CONTROL* context, const char* block, int16_t length);

// The task and its parts.
void TASK_KAVO_GENERAL_SERVER_BODY();
// Sets the task's state up (the context, the park queues); done by the task.
void S_INIT(CONTEXT_CONTROL* context, DDF_ROOT* ddf);
// One message (types 4, 5, 6, 7, 12); the message stays the caller's.
void S_PROCESS(CONTEXT_CONTROL* context, char* message);
// One client request: reply (GS_REPLY_SIZE bytes) gets the message's header
// and the reply blocks.
void S_PROCESS_GS_CLIENT(CONTEXT_CONTROL* context, char* message, char* reply);
// Dispatch and packing; answers the reply's data length.
int32_t S_BRANCH(CONTEXT_CONTROL* context, char* message, char* request, int32_t request_length, char* reply);
int16_t S_MORE_REQUESTS(const char* block);
// Leaves out the bytes of block that repeat first from offset 44 on.
// Answers the number of bytes removed; *block_length shrinks by it.
int16_t S_CHECK_REPETITION(char* first, int16_t first_length, char* block, int16_t* block_length);
void S_PROCESS_GS_CLIENT_ACC(CONTEXT_CONTROL* context, char* reply);
void S_SEND_TO_KAVO(char* reply);
void S_QUEUE_REQUEST(char* reply, int16_t park_queue);
void S_PROCESS_QUEUED(CONTEXT_CONTROL* context);
void S_PROCESS_CLEANUP_CLIENT(CONTEXT_CONTROL* context, int64_t client_id);
// Number of parked requests (all park queues; tests and pages).
int32_t GS_PARKED_COUNT();
