// Request deblocking and dispatch: a connection task hands every complete
// frame body to the deblocker, which cuts it into requests, brings each
// header to 200 bytes, checks it and routes it by its code through the
// 384-entry dispatch table. Direct requests run their handler at once and
// their reply goes back to the connection as a PCTRL_MSG; queued requests go
// to process control with their type and routing key.
//
// Where replies and queued requests go is the route: the connection task's
// own queue and the process-control queue by default (WIRE_ROUTE_INIT), or
// any other receiver a caller puts there (tests, tools).
#pragma once

#include <cstdint>

struct LOGON_BLOCK;

// --- The dispatch table ---------------------------------------------------------
enum : int8_t {
  DISPATCH_NOT_SERVED = 0,
  DISPATCH_DIRECT = 1,   // runs in the connection task
  DISPATCH_QUEUED = 2,   // goes to process control
};
enum : int8_t {
  DISPATCH_KEY_NONE = 0,  // no routing key (the Expand server)
  DISPATCH_KEY_K1 = 1,    // client id, request_context
  DISPATCH_KEY_K2 = 2,    // request code
  DISPATCH_KEY_K3 = 3,    // request code, client id
  DISPATCH_KEY_K4 = 4,    // request code, client id, logon block (user id in the key)
};
enum : int8_t {
  DISPATCH_LOGON_NONE = 0,
  DISPATCH_LOGON_CHECK = 1,      // the general server checks the logged-on user first
  DISPATCH_LOGON_USER_ONLY = 2,  // the logon block travels, no check (the handler uses the user)
};

// The argument form of a general-server handler (queued codes).
//   A (context, request, block, block length)
//   B (context, request, block, block length, room)
//   C (context, logon block, request, block, block length, room)
//   D (request, block, block length)
//   E the Expand distribution form (the table's entity, block length, N 240)
enum : int8_t { GS_FORM_NONE = 0, GS_FORM_A = 1, GS_FORM_B = 2, GS_FORM_C = 3, GS_FORM_D = 4, GS_FORM_E = 5 };

struct DISPATCH_ENTRY {
  int16_t code;
  const char* name;          // the protocol's name of the code ("cpu_entity"); nullptr: none
  const char* handler;       // the handler's name; nullptr when not served
  int8_t run;                // DISPATCH_*
  int8_t key;                // DISPATCH_KEY_* (queued requests)
  int8_t logon;              // DISPATCH_LOGON_*
  int8_t variable;           // -1: the reply block has a variable length
  int16_t pctrl_type;        // 4 general, 5 Expand, 6 logon and alter (queued requests)
  int16_t block_length;      // reply block length; 0 when not served
  int16_t resend_length;     // N; -1 for the old-header codes and when not served
  int16_t ddf_entity;        // data-distribution entity of the Expand codes, else 0
  int8_t gs_form;            // GS_FORM_* of a code a general server answers; GS_FORM_NONE else
};

// The entry of a code 0 to 383 (not served codes have run DISPATCH_NOT_SERVED);
// nullptr for every other code.
const DISPATCH_ENTRY* DISPATCH_LOOKUP(int32_t code);
// -1 when the code is served (direct or queued).
int16_t DISPATCH_SERVED(int32_t code);
// The entry of a code that a general server's table holds (203 to 406):
// the queued codes of the table above and the general-server codes 400,
// 402, 404 and 406 that the dispatcher never routes (it answers every code
// of 384 and above with an error). nullptr for every other code.
constexpr int16_t DISPATCH_GS_FIRST = 203;
constexpr int16_t DISPATCH_GS_LAST = 406;
const DISPATCH_ENTRY* DISPATCH_GS_LOOKUP(int32_t code);

// --- Direct handlers ----------------------------------------------------------------
// A direct handler writes one complete reply block (or an error reply) into
// the reply area (room PCTRL_ROOM bytes) and its length into *reply_length.
// It gets the request with its length (the copy of a short request must not
// read past its end) and the main process's start/stop block (which only
// code 205 uses).
using WIRE_DIRECT_HANDLER = void (*)(void* startstop, const char* request, int32_t request_length, char* reply,
                                     int16_t* reply_length);
// Binds the handler of a direct code; -1 done, 0 the code is not direct.
// nullptr unbinds it.
int16_t WIRE_SET_DIRECT_HANDLER(int16_t code, WIRE_DIRECT_HANDLER handler);
WIRE_DIRECT_HANDLER WIRE_DIRECT_HANDLER_OF(int16_t code);
// The error a served code gets while no handler is bound to it.
constexpr int16_t WIRE_UNBUILT_HANDLER_ERROR = 70;  // "KAVO feature disabled"

// --- The route -----------------------------------------------------------------------
struct WIRE_ROUTE {
  void* startstop;               // the main process's start/stop block
  int64_t client_id;             // CLIENT_ID of the connection
  int16_t own_queue;             // the connection task's queue (replies)
  int16_t pctrl_queue;           // the process-control queue; 0 or less: none
  const LOGON_BLOCK* logon;      // the connection's logon block
  // A reply PCTRL_MSG (client id and data set); the receiver owns it.
  void (*reply)(WIRE_ROUTE* route, char* message);
  // A queued request: -1 accepted, 0 refused (the request then gets the full
  // error reply code 16).
  int16_t (*queue)(WIRE_ROUTE* route, const DISPATCH_ENTRY* entry, const char* request, int32_t length);
  void* user;                    // for the receivers
  // Set when a request of the frames handed on got the bare error header
  // (error_indicator '1': the connection cannot go on).
  int16_t rejected;
  // The block for the next reply, initialised as ALLOCATE_PCTRL_MSG leaves
  // one (a receiver may keep its sent blocks for it); nullptr: a new one.
  char* (*block)(WIRE_ROUTE* route);
};

// The connection task's route: replies by pointer to own_queue without flow
// control (a slow client never holds up its writer), queued requests through
// PCTRL_QUEUE_DATA to pctrl_queue.
void WIRE_ROUTE_INIT(WIRE_ROUTE* route, void* startstop, int64_t client_id, int16_t own_queue,
                     int16_t pctrl_queue, const LOGON_BLOCK* logon);

// --- Deblocking and routing -------------------------------------------------------------
// Cuts a frame body into requests and routes each in order. A message
// length that is not numeric, below 24 or past the body's end, or a header
// that cannot be normalised, gets the bare error header ('1', code 12) and
// ends the body.
void PROCESS_CLIENT_REQUEST_DEBLOCK_R(WIRE_ROUTE* route, const char* body, int32_t length);
// The same on the connection task's route.
void PROCESS_CLIENT_REQUEST_DEBLOCK(void* startstop, int64_t client_id, int16_t own_queue, int16_t pctrl_queue,
                                    const LOGON_BLOCK* logon, const char* body, int32_t length);

// Brings a message of length m to the 200-byte header. 0: used unchanged;
// -1: *new_message (a transient pool block the caller frees with
// WIRE_FREE_NORMALISED) of *new_length bytes; 1: refused (header_length
// above m, or fewer than 200 bytes).
int16_t PROCESS_CLIENT_REQUEST_DEBLOCKH(const char* message, int32_t m, char** new_message, int32_t* new_length);
void WIRE_FREE_NORMALISED(char* message);

// Checks and routes one request (normalised, at least 200 bytes).
void PROCESS_CLIENT_REQUEST_BRANCH_R(WIRE_ROUTE* route, const char* request, int32_t length);
void PROCESS_CLIENT_REQUEST_BRANCH(void* startstop, int64_t client_id, int16_t own_queue, int16_t pctrl_queue,
                                   const LOGON_BLOCK* logon, const char* request, int32_t length);

// The connection task's receive step: `*buffered` bytes at buffer (room for
// 30006). Every complete frame is deblocked and removed (the rest moves to
// the buffer's start). -1: the frame length is broken, or a frame held a
// request refused with the bare error header (the frames after it are not
// looked at), and the connection ends; 0: go on (post the next receive).
int16_t TCPIP_RECEIVED_BYTES(WIRE_ROUTE* route, char* buffer, int32_t* buffered);

// --- Messages to the connection and to process control --------------------------------------
// The bare error header as a reply PCTRL_MSG to a connection task's queue
// (by pointer, no flow control).
void ERRMSG_DIRECT_TO_CLIENT(int16_t queue, int64_t client_id, char error_class, int16_t code,
                             int32_t num1 = INT32_MIN, int32_t num2 = INT32_MIN);
// The bare error header to a route's reply receiver.
void ERRMSG_DIRECT_TO_ROUTE(WIRE_ROUTE* route, char error_class, int16_t code, int32_t num1 = INT32_MIN,
                            int32_t num2 = INT32_MIN);

// Builds a PCTRL_MSG (PCTRL_BUILD_QUEUE_MSG) and writes it by pointer to the
// process-control queue, which waits while that queue is full. Omitted
// fields take PCTRL_OMIT / PCTRL_OMIT_ID.
void PCTRL_QUEUE_DATA(int16_t pctrl_queue, int16_t type, int16_t request_code, int16_t reply_task,
                      int64_t client_id, int16_t cpu, const char* key1, int32_t key1_length, const char* key2,
                      int32_t key2_length, const char* key3, int32_t key3_length, const LOGON_BLOCK* logon,
                      const char* data, int32_t data_length);
// A connection's end (PCTRL_TYPE_DISCONNECT for the client) to process
// control, queued past the queue's depth when the queue is full: a
// connection task never waits for room to say its client has gone, since
// process control may be held up by the process creations that other
// connections' requests asked for, and the waiting tasks would be lost to
// every client meanwhile. Each connection ends once, so the queue grows by
// at most the connections the tasks take while process control is held.
void PCTRL_QUEUE_DISCONNECT(int16_t pctrl_queue, int64_t client_id);
// The routing key parts of a queued request by its table entry: up to three
// parts into parts[] / lengths[] (key bytes in scratch, at least 32 bytes),
// and whether the logon block goes with it. Answers the number of parts.
int16_t DISPATCH_KEY_PARTS(const DISPATCH_ENTRY* entry, int64_t client_id, const char* request,
                           char* scratch, const char* parts[3], int32_t lengths[3], int16_t* with_logon);

// Makes the logon check answer with this catalogue's full error reply.
void WIRE_INSTALL_ERROR_WRITERS();
