// Process control: the main process's pool of child processes (CPU
// collectors, the Measure collector, general servers), one task that owns
// it, TASK_PCTRL (declared in core_tasks.h). Other tasks hand it PCTRL_MSG
// messages by pointer; it finds or starts the child a message is for, keeps
// one write-read outstanding per child, passes each reply to the task that
// waits for it, restarts children that die and releases idle ones.
#pragma once

#include <cstdint>

#include "runtime/lb_ams.h"
#include "runtime/lb_queue.h"

// Kinds, roles and lifetimes of an entry.
enum : int16_t { PCTRL_KIND_MST = 2, PCTRL_KIND_CPU = 3, PCTRL_KIND_GENERAL = 4 };
enum : int16_t { PCTRL_ROLE_NONE = 1, PCTRL_ROLE_HISTORY = 2, PCTRL_ROLE_HISTORY_DELETE = 4,
                 PCTRL_ROLE_CONSOLIDATE = 5, PCTRL_ROLE_EXPAND = 6 };
enum : int16_t { PCTRL_PERSISTENT = 1, PCTRL_TRANSIENT = 2 };

constexpr int32_t PCTRL_CHILD_QUEUE_MAX = 1000;          // messages waiting for one child
constexpr int64_t PCTRL_IDLE_LIMIT_US = 180000000;       // a transient child idle longer is released
constexpr int64_t PCTRL_DOWN_RESTART_US = 60000000;      // the minute check restarts a child down longer
constexpr int32_t PCTRL_RETRY_CS = 1500;                 // a child that did not start is tried again after 15 s
constexpr int32_t PCTRL_QUICK_RETRY_CS = 100;            // ... a collector that died after a steady run after 1 s
constexpr int64_t PCTRL_STEADY_US = 60000000;            // ... when it had run this long since its last start
constexpr int64_t PCTRL_STUCK_US = 120000000;            // a general server's write-read out longer is looked at
constexpr int64_t PCTRL_PROBE_REAL_US = 10000000;        // ... and the open of its status pages waited for (real time)
constexpr int32_t PCTRL_NAME_MAX = 47;

// One child.
struct PCTRL_ENTRY {
  int32_t index;           // element index; the tag of every write-read to the child
  int16_t type;            // request type of the creating message
  int16_t request_code;
  int16_t kind;
  int16_t role;
  int16_t cpu;             // as asked: -2 chosen at each start, -1 none named, 0..15
  char key[600];
  int16_t key_length;
  int16_t lifetime;
  int16_t notice;          // -1: gets a type-12 message when a client disconnects
  int16_t name_length;
  char name[PCTRL_NAME_MAX];
  int16_t handle[10];
  int16_t priority;
  int64_t client_id;       // -1 once a transient child served another client
  int64_t last_use;        // processor clock, microseconds
  int16_t down;            // -1 while a persistent child is dead and not restarted
  int64_t down_time;
  int16_t file;            // open to the child, -1 none
  int16_t write_outstanding;
  int64_t sent_at;         // processor clock of the outstanding write-read
  int16_t last_error;
  int64_t retry_at;        // processor clock of the next start of a child that is not open; 0 none due
  int64_t starts;          // starts of this entry (the first one included)
  int64_t started_at;      // processor clock of its last successful start
  int16_t silenced;        // -1 once ended for its silence (a collector): its end is no stop it was asked for
  MQUEUE queue;            // the child's messages in arrival order; the head is in work
};

// The task's state.
struct PCTRL_CONTROL {
  int16_t own_queue;
  char* start_stop;        // the main process's start/stop block (first 8 bytes: Expand server failure time)
  AMS entries;
};

// Counters of this process (status page and tests).
struct PCTRL_COUNTERS {
  int64_t dropped;          // messages refused because their child's queue was full
  int64_t start_failures;   // child starts that failed
  int64_t restarts;         // starts of an entry after its first
  int64_t resent;           // requests sent again after a failed write-read
  int64_t error_replies;    // requests answered with an error reply by process control
};
extern PCTRL_COUNTERS PCTRL_STATS;

// The procedures of the task (for the task and tests).
void PCTRL_INIT(PCTRL_CONTROL& control, int16_t own_queue, char* start_stop);
void PCTRL_STORE_DATA(PCTRL_CONTROL& control, char* message);
// Starts the entry's child and opens it ("#KAVO"); 0 or the error.
int16_t PCTRL_START(PCTRL_ENTRY& entry);
void PCTRL_PUSH_ON_QUEUE(PCTRL_CONTROL& control, PCTRL_ENTRY& entry, char* message);
// Sends the head message when the child is open and idle. A child that is not
// open is started when its retry time has come; otherwise the entry waits
// for its timer and the other entries go on being served.
void PCTRL_WRITE_ISSUE(PCTRL_CONTROL& control, PCTRL_ENTRY& entry);
void PCTRL_WRITE_COMPLETE(PCTRL_CONTROL& control, int16_t file, int32_t count, int16_t error, int32_t tag);
// abnormal: the child's end was not a stop asked for (SIGTERM or exit 0); only
// such an end of the Expand server is logged as its failure.
void PCTRL_MARK_DOWN(PCTRL_CONTROL& control, PCTRL_ENTRY& entry, bool abnormal = true);
void PCTRL_RELEASE(PCTRL_CONTROL& control, PCTRL_ENTRY& entry);
int16_t PCTRL_STOP_COLLECTOR(PCTRL_CONTROL& control, const char* message);
// Whether the CPU's collector runs and is stopped by a signal (SIGSTOP):
// it answers nothing and sends nothing until it is told to go on.
bool PCTRL_COLLECTOR_SUSPENDED(const PCTRL_CONTROL& control, int16_t cpu);
int16_t PCTRL_SYSTEM_MESSAGE(PCTRL_CONTROL& control, const char* message);
void PCTRL_FREE_IDLE_PROCESSES(PCTRL_CONTROL& control, int64_t idle_limit_us);
void PCTRL_FREE_DISCONNECT(PCTRL_CONTROL& control, int64_t client_id);
// Starts the entries whose retry time has come; answers the centiseconds to
// the next retry time (at least 1), or -1 when none is set.
int32_t PCTRL_RUN_TIMERS(PCTRL_CONTROL& control);

// In a process pair: with a wait set, the children process control starts
// outlive this process's end by that wait (real time, milliseconds; see
// PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR) for the backup to adopt them; 0 (the
// default) they end with it at once.
void PCTRL_SET_ADOPTION_WAIT(int32_t wait_ms);
int32_t PCTRL_ADOPTION_WAIT();
// In a process pair (core_pctrl_pair.cpp): with a wait set, the child table
// sent to the backup (checkpoint area PCTRL_CHECKPOINT_AREA_ID; nothing
// without a backup), and at the takeover the table rebuilt from it: each
// live child is opened, which adopts it, and its end watched; the entries of
// children that have gone are dropped. Answers the children adopted.
constexpr int16_t PCTRL_CHECKPOINT_AREA_ID = 20;
void PCTRL_CHECKPOINT(const PCTRL_CONTROL& control);
int32_t PCTRL_ADOPT_CHILDREN(PCTRL_CONTROL& control);

// The state of the running TASK_PCTRL (nullptr before it started), for the
// status pages and tests in the same process.
const PCTRL_CONTROL* PCTRL_TASK_CONTROL();

// The entry of a live child by index (nullptr none) and the entry count.
PCTRL_ENTRY* PCTRL_ENTRY_AT(const PCTRL_CONTROL& control, int32_t index);
// The run text of a kind and role ("SERVER-GENERAL,EXPAND"); nullptr for a
// pair outside the table.
const char* PCTRL_RUN_TEXT(int16_t kind, int16_t role);
