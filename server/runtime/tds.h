// The task runtime: cooperative tasks on one thread of one process, each on
// its own stack, a last-in-first-out ready list, one process-wide completion
// wait, nowait file I/O with time limits, inter-task queues, the $RECEIVE
// task, startup messages, process creation, resource locks.
//
// A task runs until it waits (TDS_AWAITIOX, TDS_DELAY, a wrapper that waits,
// a full queue, a write-read, TDS_TASK_SUSPEND, ...). Every broken rule of the
// runtime ends the process with its "*TDS* " text (TDS_LOG_FATAL_MSG).
#pragma once


#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

#include "platform/task/task.h"
#include "runtime/lb_memframe.h"

struct TCB;
struct ITASK;

// Task states.
enum : int16_t {
  TDS_ST_ANY = -1,
  TDS_ST_EXECUTING = -10,
  TDS_ST_READY = -11,
  TDS_ST_STARTUP_READ = -12,
  TDS_ST_STARTUP_WRITE = -13,
  TDS_ST_ITASK_FULL = -14,
  TDS_ST_ITASK_WR = -15,
  TDS_ST_SUSPENDED = -16,
  TDS_ST_DELAY = -17,
  TDS_ST_STOPPED = -18,
  TDS_ST_PROCESS_CREATE = -19,
  TDS_ST_PATHSEND = -20,
};

// Fatal rules (TDS_LOG_FATAL_MSG).
enum : int16_t {
  TDS_RULE_BAD_FILE = 1, TDS_RULE_NOT_OWNER = 2, TDS_RULE_INTERNAL = 3, TDS_RULE_AWAIT_UNKNOWN = 4,
  TDS_RULE_NOT_NOWAIT = 5, TDS_RULE_COMPLETION_UNKNOWN = 6, TDS_RULE_NO_IO = 7, TDS_RULE_READ_OUTSTANDING = 8,
  TDS_RULE_NO_QUEUE = 9, TDS_RULE_BAD_REPLY_TAG = 10, TDS_RULE_BAD_QUEUE = 11, TDS_RULE_QUEUE_EXISTS = 12,
  TDS_RULE_FILE_ASSIGNED = 13, TDS_RULE_BAD_TASK = 14, TDS_RULE_BAD_ATTRIBUTE = 15,
  TDS_RULE_BAD_RESOURCE = 16, TDS_RULE_INIT = 17, TDS_RULE_STACK_OVERFLOW = 18, TDS_RULE_STARTUP_MSG = 19,
};
// The rule's text ("*TDS* UNABLE TO PRINT CORRECT ERROR MESSAGE" for a number
// not in the table).
const char* TDS_RULE_TEXT(int16_t rule);

// One completion: a file operation, or an inter-task message.
struct ICB {
  int16_t kind;        // 0 file, 1 inter-task message, 2 inter-task write-read
  int16_t file;        // file number, or queue number (1000 and above)
  char* buffer;        // buffer of the operation; for inter-task reads where the data is now
  int32_t count;
  int32_t tag;
  int16_t error;       // 40 for a time-out
  int16_t cc;          // 0, 1, -1
  ITASK* queue;        // the queue the message was queued on
  int32_t sender;      // sending task
  int32_t reply_limit;
  int16_t no_flow;     // -1: the writer never waits for queue space
  int16_t runtime_owned;  // -1: the data block is the runtime's, freed after a copying read
  int16_t sysmsg;
  int16_t timer_tag;   // the queued message's timer, -1 none
  int64_t queued_at;   // processor clock, microseconds
  int64_t time_in_queue;
  int64_t deadline;    // 0 the queue's default, -1 never
  char* data;
};

// A file registered to a task.
struct FCB {
  int16_t file;
  int32_t owner;
  TCB* owner_tcb;
  char name[47];
  int16_t name_len;
  int16_t type_info[5];
  int16_t last_error;
  int16_t last_nonzero_error;
  int64_t completions;
  std::deque<ICB> queued;  // completions that came while the owner waited elsewhere
};

struct TDS_STACK {
  int32_t total;       // bytes mapped (guard page included)
  int32_t usable;      // shown usable size: (requested + 256) raised to 8
  int32_t peak;        // peak bytes in use at a switch
  char* block;         // the mapping
  char* start;         // lowest usable address (above the guard page)
  char* top;           // one past the highest usable address
};

// The 44-byte trailer at the end of a $RECEIVE message block (big-endian).
constexpr int TDS_TRAILER_LEN = 44;

struct TCB {
  int32_t number;
  int16_t name_len;
  char name[31];
  int16_t state;
  int16_t target_queue;
  int16_t timer_tag;           // -1 none
  char suspend_text[14];
  int64_t deadline;
  char* process_create_result; // 90-byte copy of -102, nullptr none
  int32_t last_started;
  int32_t parent;
  int32_t group_leader;
  int32_t next_startup;        // from 1
  std::vector<struct TDS_STARTUP_MSG*>* startup_queue;
  int16_t instance;            // 0 first or alone, -1 a further instance
  PLAT_TASK_CONTEXT ctx;
  int16_t stack_kind;          // 0 static, 1 swapped (shown only: every task has its own stack)
  TDS_STACK stack;
  ICB current;                 // the completion received last
  std::deque<int16_t> file_list;  // files holding queued completions, in order of arrival
  // inter-task part
  int16_t own_queue;           // -1 none
  ITASK* queue;
  int16_t ordered_readers;
  int16_t read_kind;           // 0 none, 1 read, 2 read-update
  int32_t read_tag;
  int32_t read_max;
  char* read_buffer;           // nullptr for a read by pointer
  char trailer[TDS_TRAILER_LEN];
  int16_t last_reply_tag;
  std::vector<ICB*> reply_slots;
  // server-class part
  int16_t sc_error, sc_pathway_error, sc_detail, sc_reply_len;
  int64_t sc_time;
  MEMFRAME frame;
  void (*proc)();
};

struct ITASK {
  int16_t number;
  int16_t receive;
  int32_t depth;
  std::deque<ICB> messages;
  std::vector<TCB*> readers;
  std::deque<TCB*> writers;
  int32_t time_limit;     // centiseconds, 0 none
  int16_t timeout_queue;
  int64_t peak;
  int64_t timeouts;
  int64_t period_start;
  int64_t busy_since;
  int64_t delivered;
  int64_t delivered_from_queue;
  int64_t queue_time;
  int64_t busy_periods;
  int64_t busy_time;
};

struct TDS_STARTUP_MSG {
  int32_t sender;
  int16_t length;
  char* data;
};

// The program's first task (the program supplies it).
void TDS_USER_MAIN();
// The runtime's entry: sets up and runs TDS_USER_MAIN as task 0; never returns.
[[noreturn]] void TDS_INITIALIZE();

using TDS_TASK_PROC = void (*)();
int32_t TDS_TASK_START(TDS_TASK_PROC proc, int16_t* queue = nullptr, int32_t depth = 0, int16_t flags = 0,
                       int16_t further = 0, int16_t stack_kind = 1, int32_t stack_size = 65535);
int32_t TDS_TASK_START2(TDS_TASK_PROC proc, int32_t parent, int32_t group_leader, int16_t instance,
                        std::vector<TDS_STARTUP_MSG*>* startup_queue = nullptr, int16_t* queue = nullptr,
                        int32_t depth = 0, int16_t flags = 0, int16_t stack_kind = 1, int32_t stack_size = 65535);
[[noreturn]] void TDS_TASK_STOP();
void TDS_TASK_SUSPEND(const char* text = nullptr, int16_t length = 0);
void TDS_TASK_ACTIVATE(int32_t task);
void TDS_TASK_ON_READY(int32_t task);
void TDS_TASK_SETNAME(const char* name = nullptr, int16_t length = 0);
#define TDS_TASK_SETNAME_HERE() TDS_TASK_SETNAME(__func__, static_cast<int16_t>(sizeof(__func__) - 1))
void TDS_MYTASKNAME(char* name31);
int32_t TDS_MYTASKNBR();
int16_t TDS_INTERNAL_WAIT_FILE_IDENT();
FCB* TDS_TASK_GET_FCB(int16_t file);
// Gives up control (the caller has set its state); returns when resumed.
void TDS_SAVE_CONTEXT();
void TDS_OPERATING_MAIN();
// One completion wait; -1 when a task can run.
int16_t TDS_OPERATING_AWAITIO();
[[noreturn]] void TDS_LOG_FATAL_MSG(int16_t rule, int16_t file = -1);
void TDS_MOVEMEM(const void* source, void* destination, uint16_t count);
void TDS_MOVEMEM32(const void* source, void* destination, int32_t count);

// Task table lookups (nullptr for a number that names no task).
TCB* TDS_TCB(int32_t task);
TCB* TDS_CURRENT_TCB();
int32_t TDS_TASK_COUNT();

// Nowait file I/O.
int16_t TDS_AWAITIOX(int16_t* file, char** buffer = nullptr, int32_t* count = nullptr, int32_t* tag = nullptr,
                     int32_t time_limit = -1);
void TDS_DELAY(int32_t centiseconds);
// A delay counted from an instant of the node clock at most
// TDS_DELAY_FROM_MAX_US ago (else from now): it ends that many centiseconds
// after the instant, at once when that has passed.
constexpr int64_t TDS_DELAY_FROM_MAX_US = 1000;
void TDS_DELAY_FROM(int64_t since_node_us, int32_t centiseconds);
void TDS_FILE_OPEN_REGISTER(int16_t file);  // registers an open file (the "file open" of the runtime)
void TDS_FILE_CLOSE_UNREGISTER(int16_t file);
int16_t TDS_FILE_OPEN(const char* name, int16_t length, int16_t* file, int16_t access = 0, int16_t exclusion = 0,
                      int16_t nowait = 1, int16_t sync_or_receive_depth = 0, int16_t options = 0);
int16_t TDS_FILE_OPEN_NOWAIT(int32_t open_limit, const char* name, int16_t length, int16_t* file,
                             int16_t access = 0, int16_t exclusion = 0, int16_t nowait = 1,
                             int16_t sync_or_receive_depth = 0, int16_t options = 0);
int16_t TDS_FILE_OPEN_CHECK(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                            int16_t exclusion = 0, int16_t nowait = 1, int16_t sync_or_receive_depth = 0,
                            int16_t options = 0);
// Opens only when *file is negative (result 0 at once otherwise), with a
// time limit for the open's completion as TDS_FILE_OPEN_NOWAIT.
int16_t TDS_FILE_OPEN_CHECK_NOWAIT(int32_t open_limit, const char* name, int16_t length, int16_t* file,
                                   int16_t access = 0, int16_t exclusion = 0, int16_t nowait = 1,
                                   int16_t sync_or_receive_depth = 0, int16_t options = 0);
int16_t TDS_FILE_OPEN_ABEND(const char* name, int16_t length, int16_t* file, int16_t access = 0,
                            int16_t exclusion = 0, int16_t nowait = 1, int16_t sync_or_receive_depth = 0,
                            int16_t options = 0);
int16_t TDS_FILE_CLOSE(int16_t* file);
int16_t TDS_FILE_GETINFO(int16_t file, int16_t* last_error = nullptr, char* name = nullptr, int16_t name_max = 0,
                         int16_t* name_len = nullptr, int16_t* type_info = nullptr);
int16_t TDS_FILE_GETRECEIVEINFO(int16_t* info17);
int16_t TDS_FILE_GETRECEIVEINFO_TAG();
void TDS_INFO_COMPLETION(int16_t* cc);
int16_t TDS_READX(int16_t file, char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_READUPDATEX(int16_t file, char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_WRITEX(int16_t file, const char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_WRITEUPDATEX(int16_t file, const char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_WRITEREADX(int16_t file, char* buffer, int32_t write_count, int32_t read_count,
                       int32_t* done = nullptr);
// The record-lock forms (key-sequenced files): the wait for another open's
// lock is the task's wait; other tasks run meanwhile.
int16_t TDS_READLOCKX(int16_t file, char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_READUPDATELOCKX(int16_t file, char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_WRITEUPDATEUNLOCKX(int16_t file, const char* buffer, int32_t count, int32_t* done = nullptr);
// KEYPOSITIONX (LB_KEYPOSITIONX: without a length word the key is the whole
// key field); never gives up control. The condition code.
int16_t TDS_KEYPOSITIONX(int16_t file, const char* key = nullptr, int16_t specifier = 0,
                         const int16_t* length_word = nullptr, int16_t mode = 0);
int16_t TDS_READX_FUNC(int16_t file, char* buffer, int32_t count, int32_t* done = nullptr);
int16_t TDS_CONTROL(int16_t file, int16_t operation, int32_t param = 0);
int16_t TDS_SETMODE(int16_t file, int16_t function, int16_t param1 = 0, int16_t param2 = 0);
int16_t TDS_SETMODENOWAIT(int16_t file, int16_t function, int16_t param1 = 0, int16_t param2 = 0,
                          int16_t* last_params = nullptr);
int16_t TDS_CANCEL(int16_t file);
int16_t TDS_CANCELREQ(int16_t file, const int32_t* tag = nullptr);

// Inter-task queues. Queue numbers are 1000 and above.
void TDS_ITASK_INIT(int16_t* queue, uint16_t depth = 0, int16_t flags = 0);
void TDS_ITASK_INIT2(TCB* tcb, int16_t* queue, int32_t depth = 0, int16_t flags = 0);
int16_t TDS_ITASK_INIT_RECEIVE(uint16_t buffer_size, int16_t receive_depth = 0, int32_t block_size = 0);
// The attribute list: a word above 0 is the queue number; otherwise codes
// (-1 queue, -2 no flow control, -3 system message, -4 time-out cs (int32 in
// two words), -5 deadline (int64 in four words), -6 by pointer, -7 end).
void TDS_ITASK_WRITE(const int16_t* queue_or_attributes, char* buffer, int32_t count);
void TDS_ITASK_WRITE_PTR(int16_t queue, char* block, int32_t count);
void TDS_ITASK_WRITE_SYSMSG(int16_t queue, const char* buffer, int32_t count);
int16_t TDS_ITASK_WRITEREAD(int16_t queue, char* buffer, int32_t write_count, int32_t reply_limit = 0,
                            int32_t* reply_count = nullptr);
void TDS_ITASK_READ(char* buffer, int32_t max, int32_t tag = 0);
void TDS_ITASK_READ_PTR(int32_t tag = 0);
void TDS_ITASK_READUPDATE(char* buffer, int32_t max, int32_t tag = 0);
void TDS_ITASK_READUPDATE_PTR(int32_t tag = 0);
void TDS_ITASK_REPLY(const char* buffer = nullptr, int32_t count = -1, int32_t* written = nullptr,
                     int16_t reply_tag = -1, int16_t error = 0);
void TDS_ITASK_READ_CANCEL(TCB* tcb);
int16_t TDS_ITASK_PEEK(char** data, int32_t* count);
void TDS_ITASK_TIMER(int32_t limit, int16_t timeout_queue);
void TDS_ITASK_TIMER2(int16_t queue, int32_t limit, int16_t timeout_queue);
int16_t TDS_INFO_ITASK_NBR(int32_t task = -1);
int16_t TDS_INFO_ITASK_PFULL(int16_t queue = -1);
int16_t TDS_INFO_ITASK_READ_POSTED(int16_t queue = -1);
int16_t TDS_INFO_TASK_ITASK_READ_POSTED();
// Queue figures (queue -1: the caller's own). Busy: the queue held
// messages; a busy period ends when it becomes empty. The period is the time
// since the queue was made or last reset.
void TDS_INFO_ITASK(int16_t queue, int32_t* queued = nullptr, int32_t* peak = nullptr, int32_t* depth = nullptr,
                    int32_t* timeouts = nullptr, int32_t* delivered = nullptr, int32_t* from_queue = nullptr,
                    int64_t* avg_queue_time = nullptr, int32_t* busy_periods = nullptr,
                    int64_t* busy_time = nullptr, int64_t* period_length = nullptr);
// The messages waiting on a queue (-1: the caller's own); 0 for no queue.
// The look a connection task takes at every request, without the figures.
int32_t TDS_ITASK_QUEUED(int16_t queue);
// Resets the peak, the time-outs and the delivery and busy figures, and
// starts a new period.
void TDS_INFO_ITASK_RESET(int16_t queue = -1);
void TDS_INFO_ITASK_LASTMSG(int16_t* reply_tag = nullptr, int32_t* sender = nullptr, int64_t* queued_at = nullptr,
                            int32_t* reply_limit = nullptr, int16_t* sysmsg = nullptr,
                            int16_t* sender_queue = nullptr, int64_t* time_in_queue = nullptr);
// The opener table's result code and data-opener number of the last
// $RECEIVE message the calling task received.
void TDS_INFO_OTABLE(int16_t* result = nullptr, int32_t* data_opener = nullptr);
int16_t TDS_INFO_OTABLE_OCOMMAND();
ITASK* TDS_ITASK_FIND(int16_t queue);
void TDS_TASK_RECEIVE();
void TDS_TASK_RECEIVE_THROWAWAY();

// Startup messages.
void TDS_STARTUP_MSG_WRITE(std::initializer_list<int16_t> values);
void TDS_STARTUP_MSG_WRITE32(std::initializer_list<int32_t> values);
void TDS_STARTUP_MSG_WRITE_STRING(const char* buffer, int16_t length);
// Outputs: nullptr entries are skipped.
void TDS_STARTUP_MSG_READ(std::initializer_list<int16_t*> values);
void TDS_STARTUP_MSG_READ32(std::initializer_list<int32_t*> values);
int16_t TDS_STARTUP_MSG_READ_STRING(char* buffer, int16_t max);

// Process creation: waits (other tasks run) for the -102 completion. A
// processor of 0 or more creates the process in that CPU (on its cores); a
// priority of 1 to 199 is the new process's (-1: the creator's).
int16_t TDS_PROCESS_CREATE(const char* program_file, int16_t program_len, int16_t* handle = nullptr,
                           int16_t* error_detail = nullptr, int16_t name_option = 0, const char* name = nullptr,
                           int16_t name_len = 0, char* descriptor = nullptr, int16_t descriptor_max = 0,
                           int16_t* descriptor_len = nullptr, const char* hometerm = nullptr,
                           int16_t hometerm_len = 0, int16_t processor = -1, int16_t priority = -1);

// Resource locks between the tasks of the process.
void TDS_RESOURCE_LOCK(const char* name, int16_t name_len, const char* text = nullptr, int16_t text_len = 0,
                       int32_t tag = -1);
int16_t TDS_RESOURCE_LOCK_CHECK(const char* name, int16_t name_len);
int16_t TDS_RESOURCE_UNLOCK(const char* name, int16_t name_len);
struct TDS_RESOURCE_INFO {
  int32_t index;    // its place in the resource table
  int32_t owner;    // the task holding the lock
  int16_t name_len;
  int32_t waiters;  // tasks waiting for it
};
// -1 with the record of a lock of exactly that name, else 0.
int16_t TDS_RESOURCE_FIND(const char* name, int16_t name_len, TDS_RESOURCE_INFO* record = nullptr);

// Server-class sends: no server-class facility exists on this platform; a
// send fails at once with error 14 (no such device) and is counted.
int16_t TDS_SERVERCLASS_SEND(const char* monitor, int16_t monitor_len, const char* server_class,
                             int16_t class_len, char* buffer, int32_t request_len, int32_t reply_max,
                             int32_t timeout = -1, int16_t flags = 0, int32_t* reply_len = nullptr);
int16_t TDS_SERVERCLASS_SEND_INFO(int16_t* pathway_error = nullptr, int16_t* fs_error = nullptr);
// The time (processor clock, microseconds) of the calling task's last send.
void TDS_INFO_PATHSEND_LAST(int64_t* time = nullptr);
void TDS_INFO_PATHSEND(int16_t reset = 0, int16_t* in_progress = nullptr, int16_t* peak_since_reset = nullptr,
                       int16_t* peak_ever = nullptr);

// The process stops (with its pair) when its last data opener closes.
void TDS_AUTOSTOP();

// Thin forms of the run-time library's routines. C_HEAP_CHECK: 0 when the
// heap is sound (this platform's allocator checks itself at every call and
// ends the process on damage, so there is nothing to report).
void* C_MALLOC(size_t size);
const void* C_MEMCHR(const void* area, int c, size_t n);
int C_HEAP_CHECK();

// The program's arguments, kept by the runtime's main.
extern int TDS_MAIN_ARGC;
extern char** TDS_MAIN_ARGV;
