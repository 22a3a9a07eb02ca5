// The history batching task of the main process: it receives every history
// message 1008, files each entity record under its history interval and
// packs the records of one kind and interval into HSTXXDB_RECORDs, which it
// hands to process control as history-write messages (type 7). It always
// drains its queue, also while history is off, so that its producers never
// wait for room. It keeps the lists of the latest started and stopped
// processes.
#pragma once

#include <cstdint>

#include "history/hs_db.h"
#include "history/hs_records.h"
#include "runtime/lb_queue.h"

constexpr int32_t HISTORY_TASK_QUEUE_DEPTH = 4000;
constexpr int32_t HISTORY_TASK_STACK = 128000;
constexpr int32_t HISTORY_IDLE_FLUSH_CS = 200;
constexpr int16_t HISTORY_PCTRL_TYPE_WRITE = 7;
constexpr int32_t HISTORY_STARTSTOP_KEEP = 60;

// Process control's queueing of a message with a copy of the data. The core
// installs its PCTRL_QUEUE_DATA; until then the data goes to the given
// inter-task queue as a copy, never waiting for room (inside a task
// runtime), and is dropped otherwise.
using HISTORY_QUEUE_DATA_HOOK = void (*)(int16_t queue, int16_t type, const void* data, int32_t length);
HISTORY_QUEUE_DATA_HOOK HISTORY_SET_QUEUE_DATA(HISTORY_QUEUE_DATA_HOOK hook);

constexpr int16_t HISTORY_KIND_SLOTS = 11;  // kinds 1 to 10
// The intervals of a kind whose blocks were handed on last, each with the
// last sequence it took: a late record that opens such an interval again
// goes on from there, so that its block does not come again under a key the
// file holds already (and get dropped as a second copy of it).
constexpr int HISTORY_RECENT_INTERVALS = 8;
struct HISTORY_DATA_ELEMENT {
  int64_t block_time;           // the interval start of the record being filled
  uint8_t record[HX_RECORD_MAX];
  int64_t recent_time[HISTORY_RECENT_INTERVALS];
  int16_t recent_sequence[HISTORY_RECENT_INTERVALS];
  int16_t recent_next;
};
// The process records of the interval being filled, one per process: a
// process that ran in two CPUs in one interval is reported by both CPUs'
// collectors, and its two parts become one record. They go into the blocks
// at the flush or when the next interval begins.
struct HISTORY_PENDING_PROCESSES;
// Of each CPU: the interval its last CPU record was filed under, and when
// (node clock and real clock) that record came; the interval its late
// process records since then were filed under (0: none).
constexpr int16_t HISTORY_CPU_SLOTS = 16;
struct HISTORY_CPU_SEEN {
  int64_t interval, node_at, real_at, processes_back;
};
struct HISTORY_DATA_CONTEXT {
  HISTORY_DATA_ELEMENT* element[HISTORY_KIND_SLOTS];  // by kind, nullptr until first used
  int16_t pctrl_queue;
  int64_t saved, flushed, ignored, refused;           // records saved, blocks handed on, messages
  HISTORY_PENDING_PROCESSES* pending;                 // nullptr until the first process record
  int64_t merged;                                     // process records that joined another
  HISTORY_CPU_SEEN cpu_seen[HISTORY_CPU_SLOTS];
  int64_t late;                                       // CPU records filed under the interval before
  int64_t checkpointed, replayed;                     // messages sent to the backup, filed again
  int64_t checkpoint_sends;                           // areas sent to the backup
  int16_t checkpoint_next;                            // the ring's next area (0-based)
};

HISTORY_DATA_CONTEXT* HISTORY_DATA_INIT_CONTEXT(int16_t pctrl_queue);
// Adds one packed entity record of length bytes.
void HISTORY_DATA_SAVE(HISTORY_DATA_CONTEXT& context, int64_t interval_start, int16_t kind, const uint8_t* record,
                       int16_t length);
void HISTORY_DATA_FLUSH(HISTORY_DATA_CONTEXT& context);
// The batching task's flush when its queue has been idle: the blocks, and
// the process records of an interval that has ended by now (a record that
// came now would be filed under a later one); those of the interval still
// being reported wait. True while process records wait.
bool HISTORY_DATA_FLUSH_IDLE(HISTORY_DATA_CONTEXT& context, int64_t now);
// Whether anything waits for a flush: a block holding records, or process
// records not yet in a block. The task sleeps without a timeout while
// nothing does (an idle flush then has nothing to hand on).
bool HISTORY_DATA_WAITING(const HISTORY_DATA_CONTEXT& context);
void HISTORY_DATA_UT_FLUSH_REC(HISTORY_DATA_CONTEXT& context, uint8_t* record);

// The interval a record received at now belongs to: the interval that ends
// at the boundary nearest to now.
int64_t HISTORY_INTERVAL_OF(int64_t now, int64_t interval);

// -1 when an interval has ended; updates the due time (see the README).
int32_t HISTORY_DUMP(int64_t& due);
int32_t HISTORY_DUMP_AT(int64_t& due, int64_t now);

// The lists of started and stopped processes (HISTORY_INFO_PROCESS
// elements, the latest 60 each, oldest first).
struct HISTORY_STARTSTOP {
  XQUEUE started;
  XQUEUE stopped;
};
void HISTORY_STARTSTOP_INIT(HISTORY_STARTSTOP& lists);
void HISTORY_UPDATE_STARTSTOP(HISTORY_STARTSTOP& lists, const uint8_t* record, int16_t length);
// Fills the information record back from a process record (packed or not).
void HISTORY_LOAD_INFO_PROCESS(const uint8_t* record, HISTORY_INFO_PROCESS& info, int16_t length = -1);

// One 1008 message: files it (or, while history is off, drops it). Returns
// -1 when the record went into a block.
int16_t HISTORY_PROCESS_MESSAGE(HISTORY_DATA_CONTEXT& context, HISTORY_STARTSTOP* lists, const uint8_t* message,
                                int32_t length, int64_t now);

// A main process with a backup: the batching task checkpoints the history
// messages to the backup before it files them, the messages it finds queued
// together (those of one collector message, or more) in one area of a ring
// with when they came, so that a backup that takes over files again the
// messages of the last intervals, which died in the primary's blocks and
// queues; the writer keeps each entity of an interval once, so what had been
// written already is left out there.
//
// An area: int64 sequence, int64 node time of arrival, then each message as
// an int16 length and its bytes, in the order they came.
constexpr int16_t HISTORY_CHECKPOINT_FIRST_AREA = 20000;
constexpr int16_t HISTORY_CHECKPOINT_AREAS = 2048;
constexpr int32_t HISTORY_CHECKPOINT_HEADER = 16;
constexpr int32_t HISTORY_CHECKPOINT_AREA_MAX = 16384;  // a backup holds 32 MB of them at most
// Sends an area's bytes to the backup (0 when sent).
using HISTORY_CHECKPOINT_WRITE = int16_t (*)(int16_t area, const void* data, int32_t length);
// The stored bytes of an area after a takeover: the length, -1 none.
using HISTORY_CHECKPOINT_READ = int32_t (*)(int16_t area, void* buffer, int32_t max);
// Installs the checkpoint of the messages (null: none) and, for a backup
// that took over, the reading of its primary's (the task files them again
// before its first message).
void HISTORY_SET_CHECKPOINT(HISTORY_CHECKPOINT_WRITE write, HISTORY_CHECKPOINT_READ read);
// The messages of one checkpoint being gathered.
struct HISTORY_CHECKPOINT_BATCH {
  int32_t length;    // the area's bytes so far (0: empty)
  int32_t messages;
  uint8_t area[HISTORY_CHECKPOINT_AREA_MAX];
};
void HISTORY_CHECKPOINT_BATCH_INIT(HISTORY_CHECKPOINT_BATCH& batch);
// Adds a message; false when the area has no room left for it. A message
// that is no history message by its length (none is filed) is passed over.
bool HISTORY_CHECKPOINT_ADD(HISTORY_CHECKPOINT_BATCH& batch, const uint8_t* message, int32_t length);
// Whether a message of any history message's length still fits.
bool HISTORY_CHECKPOINT_ROOM(const HISTORY_CHECKPOINT_BATCH& batch);
// Sends the batch's messages, which came at now, to the backup in one area
// (nothing without a write hook, or while history is off), and empties it.
void HISTORY_CHECKPOINT_SEND(HISTORY_DATA_CONTEXT& context, HISTORY_CHECKPOINT_BATCH& batch, int64_t now);
// Files again, in the order they came and under the times they came, the
// checkpointed messages of the three intervals before now. The count of
// messages.
int32_t HISTORY_REPLAY_CHECKPOINTS(HISTORY_DATA_CONTEXT& context, HISTORY_STARTSTOP* lists,
                                   HISTORY_CHECKPOINT_READ read, int64_t now);

// The task body. Startup messages: a 16-bit one, the process-control queue
// number; a 32-bit one whose first two values are the low and high halves of
// the start/stop lists' address. Its own queue (depth 4000) carries 1008
// messages, by pointer or copied; it frees each block after use. The
// server's TASK_COLLECTOR_HISTORY reads its own startup messages and runs
// TASK_HISTORY_BATCH_RUN with the process-control queue and the lists.
void TASK_HISTORY_BATCH();
[[noreturn]] void TASK_HISTORY_BATCH_RUN(int16_t pctrl_queue, HISTORY_STARTSTOP* lists);
// The running task's context (for status pages and tests); nullptr before.
HISTORY_DATA_CONTEXT* HISTORY_TASK_CONTEXT();
