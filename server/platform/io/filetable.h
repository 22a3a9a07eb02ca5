// Inside the platform: how an area plugs a kind of file into the process's
// file table and its one epoll loop, and posts messages on $RECEIVE.
// Not for the layers above the platform (they use fileio.h).
//
// A file kind supplies a PLAT_FILE_OPS table. The table owns the PLAT_FILE and
// the PLAT_IO_OPs: it checks the depth and the common parameters, hands each
// operation to the kind's start procedure, and keeps it on the file until
// AWAITIOX collects its completion or it is cancelled. A kind completes an
// operation with PLAT_IO_COMPLETE, either inside start (disk files) or later
// from an epoll readiness callback it registered with PLAT_IO_WATCH (sockets,
// terminals, processes).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

enum PLAT_OP_KIND : int16_t {
  PLAT_OP_OPEN,  // the completion of a nowait open
  PLAT_OP_READ,
  PLAT_OP_READUPDATE,
  PLAT_OP_WRITE,
  PLAT_OP_WRITEUPDATE,
  PLAT_OP_WRITEREAD,
  PLAT_OP_CONTROL,
  PLAT_OP_SETMODE,
  PLAT_OP_OTHER,  // a kind's own operation
};

struct PLAT_FILE;

struct PLAT_IO_OP {
  PLAT_OP_KIND kind = PLAT_OP_OTHER;
  char* buffer = nullptr;  // returned with the completion
  int32_t write_count = 0;
  int32_t read_count = 0;
  int32_t tag = 0;
  int32_t param[4] = {0, 0, 0, 0};  // CONTROL operation and parameter; SETMODE function, p1, p2
  int16_t last_params[2] = {0, 0};  // SETMODE: the previous values
  void* priv = nullptr;             // the kind's own state of the operation
  // Set by PLAT_IO_COMPLETE.
  bool done = false;
  int32_t count = 0;
  int16_t error = 0;
  int16_t cc = 0;
  uint64_t seq = 0;  // completion order
};

struct PLAT_FILE_OPS {
  const char* kind;
  // Starts the operation. Returns 0 when it is under way or already completed
  // (PLAT_IO_COMPLETE called), else the error, and the operation is dropped.
  int16_t (*start)(PLAT_FILE* f, PLAT_IO_OP* op);
  // Forgets an operation that is under way (it will never complete). May be null.
  void (*cancel)(PLAT_FILE* f, PLAT_IO_OP* op);
  // Releases the kind's resources (f->priv) and unwatches its fds; the table
  // has cancelled the outstanding operations before and frees f afterwards.
  void (*close)(PLAT_FILE* f);
  // A nowait open (PLAT_OPEN_NOWAIT) whose completion comes later: called
  // with the open's operation (tag -1) already on the file; the kind completes
  // it with PLAT_IO_COMPLETE. May be null: the open then completes at once.
  int16_t (*start_open)(PLAT_FILE* f, PLAT_IO_OP* op) = nullptr;
};

struct PLAT_FILE {
  int16_t number = -1;
  const PLAT_FILE_OPS* ops = nullptr;
  void* priv = nullptr;
  std::string name;  // as opened, in upper case
  int16_t access = 0, exclusion = 0, nowait_depth = 0, sync_depth = 0, options = 0;
  int16_t type_info[5] = {0, 0, 0, 0, 0};  // device type, subtype, object type, file type, file code
  int16_t last_error = 0;
  // SETMODE 30, kept by the table for every kind: -1 never set (completions
  // are collected in the order they complete); a value with bit 0 clear
  // collects this file's completions in the order the operations were
  // issued, bit 0 set in any order.
  int16_t completion_order = -1;
  // Started and not yet collected, oldest first (a few at most: the
  // file's nowait depth).
  std::vector<PLAT_IO_OP*> ops_list;
};

// An opener tried by FILE_OPEN_ for names that are not $RECEIVE or the home
// terminal, before disk names. Returns -1 when the name is not its kind;
// otherwise 0 with *out set (a new PLAT_FILE with ops, priv, type_info, ...)
// or an error. The table fills number, name and the open parameters.
struct PLAT_OPEN_ARGS {
  std::string name;  // upper case
  int16_t access, exclusion, nowait_depth, sync_depth, options;
};
using PLAT_OPENER = int16_t (*)(const PLAT_OPEN_ARGS& args, PLAT_FILE** out);
void PLAT_IO_ADD_OPENER(PLAT_OPENER opener);

// The open file with that number, or null.
PLAT_FILE* PLAT_IO_FILE(int16_t filenum);

// Completes an operation of f: count transferred and error; the condition
// code follows from the error (0 -> CCE, 1 or 6 -> as below, other -> CCL)
// unless cc is given. For a waited file the caller of the operation gets the
// result; otherwise it is queued for AWAITIOX.
//   error 1 (end of file) gives CCG; error 6 (system message) gives CCL.
void PLAT_IO_COMPLETE(PLAT_FILE* f, PLAT_IO_OP* op, int32_t count, int16_t error, int16_t cc = 2);

// The process's epoll set (one thread: the process's timers and callbacks
// belong to the thread that runs AWAITIOX). The callback runs from inside AWAITIOX (or a
// waited operation) when fd is ready. One watch per fd; PLAT_IO_WATCH again
// changes the events. Returns 0 or -1 (errno).
using PLAT_WATCH_FN = void (*)(void* ctx, int fd, uint32_t events);
int PLAT_IO_WATCH(int fd, uint32_t events, PLAT_WATCH_FN fn, void* ctx);
void PLAT_IO_UNWATCH(int fd);

// $RECEIVE messages. Any area may post one; the table owns it from then on.
// A message waits in the process's receive queue (even while $RECEIVE is not
// open) until a read takes it.
struct PLAT_RECEIVE_MSG {
  std::vector<char> data;
  int16_t error = 0;  // 6 for a system message, 0 for a data message
  // Receive information (see FILE_GETRECEIVEINFO_); word 2, the message tag,
  // is filled in when the message is read.
  int16_t receive_info[17] = {0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0};
  // Called once with the reply (REPLYX, an automatic empty reply to a message
  // read with READX, or error 201 when $RECEIVE is closed first). Null when
  // nobody waits for a reply.
  void (*on_reply)(PLAT_RECEIVE_MSG* m, const char* data, int32_t count, int16_t error) = nullptr;
  void* ctx = nullptr;
  int32_t timer_tag = -1;  // an expiry message: the timer's tag
  // The Linux identity of the sending process (taken from the connection's
  // credentials); -1 for a message of this process or of the system.
  int32_t sender_uid = -1, sender_pid = -1;
};
void PLAT_RECEIVE_POST(PLAT_RECEIVE_MSG* msg);
// Withdraws the queued, unread messages with that ctx (a sender that gave up);
// returns how many. Their on_reply is not called.
int PLAT_RECEIVE_WITHDRAW(void* ctx);

// Runs fn at the start of every round of the loop, before it waits (an area
// that holds work back until the process would wait). fn returns whether it
// completed an operation: the round then only polls.
void PLAT_IO_ADD_PREWAIT(bool (*fn)());
// Runs fn when the wait on any file has no completion to give, before the
// round (an area that holds work back until every completion that is there
// has been collected). fn returns whether it started an operation: the wait
// then looks for completions again.
void PLAT_IO_ADD_IDLE(bool (*fn)());

// One round of the process's loop: waits for readiness until the node
// monotonic instant (INT64_MAX: no limit, else at least one poll) or the next
// timer, runs the callbacks and posts the timer expiries that are due. For
// areas that must wait for their own fds outside an operation.
void PLAT_IO_ROUND(int64_t until_node_us);

// Tests: closes every file, stops every timer and empties the receive queue.
void PLAT_IO_RESET();

// Inside the io area.
void plat_timers_due();                 // posts the expiries that are due
int64_t plat_timers_next_deadline();    // node monotonic us of the next expiry, INT64_MAX none
bool plat_timer_calls_pending();        // a timer of PLAT_TIMER_CALL is set
void PLAT_IO_WAKE();                    // the wait on any file under way returns
void plat_timers_reset();
int16_t plat_open_receive(const PLAT_OPEN_ARGS& a, PLAT_FILE** out);
int16_t plat_open_hometerm(const PLAT_OPEN_ARGS& a, PLAT_FILE** out);
// Disk files, the last opener FILE_OPEN_ tries: the files area's disk kind
// (files/diskkind.cpp), so every disk open is in the node's opener registry.
int16_t plat_open_disk(const PLAT_OPEN_ARGS& a, PLAT_FILE** out);
void plat_receive_reset();
int16_t plat_receive_withdraw_timer(int32_t tag);  // 1 when a queued expiry was withdrawn
