// Process pairs: a named process (the primary) and its backup, a second
// process of the same program with the same name, created in another CPU
// with PROCESS_CREATE_ name option 3.
//
// The pair channel is a SOCK_SEQPACKET socket pair made at the backup's
// creation (the backup's end is its fd 4 at start). The primary sends
// checkpoints on it; the backup keeps the latest bytes of each area id.
// Memory layouts differ between the two processes, so areas are named by an
// id: each member registers its areas (PLAT_CHECKPOINT_AREA) and the backup's
// CHECKMONITOR copies the stored bytes into them at the takeover.
//
// Takeover. The backup watches the primary's pidfd. When the primary ends, or
// its CPU is marked down (then the backup ends it first: Linux has one
// failure domain, so a CPU failure is simulated by ending the pair members
// placed in that CPU), the backup takes the name lock (flock on
// <node>/proc/names/<NAME>.lock, held by a primary from its first backup on),
// binds the name socket again, rewrites its record as a primary and returns
// from CHECKMONITOR. A backup whose own CPU is marked down ends abnormally, so
// its primary sees -101.
//
// Openers of the name reconnect once after a takeover, at their next I/O. The
// new primary gets their messages without an open message (their sender has
// no opener entry there, so they are answered with error 60 until they open
// again).
#pragma once

#include <cstdint>

// Takeover reasons of CHECKMONITOR (low byte).
enum : int16_t { PAIR_TAKEOVER_PRIMARY_DIED = 1, PAIR_TAKEOVER_CPU_DOWN = 2 };

// The most bytes one checkpoint area holds.
constexpr int32_t PAIR_AREA_MAX = 65536;

// Registers an area of this process under an id (1..32767): CHECKPOINTX with
// no buffer sends it, CHECKMONITOR fills it. 0, or 2 for a bad id or length.
int16_t PLAT_CHECKPOINT_AREA(int16_t area_id, void* address, int32_t length);
// In the primary: sends the bytes of an area to the backup (buffer null: the
// registered area). 0; 2 a bad id, length or an unregistered area; 201 there
// is no backup (or it has gone); 40 the backup took nothing for 5 s.
int16_t CHECKPOINTX(int16_t area_id, const void* buffer = nullptr, int32_t count = -1);
// In the backup: returns only at the takeover, with the reason. The stored
// areas are copied into the registered ones (at most their length; an area
// checkpointed but never registered stays readable with
// PLAT_CHECKPOINT_STORED). -1 at once in a process that is no backup.
int16_t CHECKMONITOR();
// The stored bytes of an area in a backup (or after its takeover): the length
// copied, -1 none stored.
int32_t PLAT_CHECKPOINT_STORED(int16_t area_id, void* buffer, int32_t max);

// Whether this process is the backup of a pair (and has not taken over).
bool PLAT_PAIR_IS_BACKUP();

// The members of a pair, named by a handle (null: this process) or by the
// pair's name ("$NAME", when handle is null and name given). pair receives
// the name; primary and backup their handles (null when there is none).
// 0 a pair with a live backup, 4 a named process without a backup, 5 an
// unnamed process, 9 no such process or name, 2 a bad parameter.
int16_t PROCESS_GETPAIRINFO_(const int16_t* processhandle, char* pair = nullptr, int16_t maxlen = 0,
                             int16_t* pair_len = nullptr, int16_t* primary = nullptr, int16_t* backup = nullptr,
                             const char* name = nullptr, int16_t name_len = 0);

// System messages of CPUs and nodes (big-endian words, null sender):
//   -2 CPU down, -3 CPU up: word 1 the CPU
//   -100 remote CPU down: words 1-2 node number, word 3 CPU
//   -110 loss of communication with a node: words 4-5 node number
enum : int16_t { PLAT_MSG_CPU_DOWN = -2, PLAT_MSG_CPU_UP = -3, PLAT_MSG_REMOTE_CPU_DOWN = -100,
                 PLAT_MSG_NODE_DOWN = -110 };
// Asks for -2 / -3 of the CPUs whose bit is set (bit 15 - k for CPU k, -1 all;
// 0 stops). Events are the simulated ones (<node>/sim/cpus, kavo-probe
// cpu-down / cpu-up) and any change of the CPUs' up state.
void MONITORCPUS(uint16_t cpu_mask);
// A process created in a CPU (PROCESS_CREATE_ with a processor) ends when
// that CPU is marked down (kavo-probe cpu-down), as the processes of a
// failed CPU do; a pair member is left to its pair. Called at joining.
void PLAT_PROC_FAIL_WITH_CPU(int16_t cpu);
// 1 asks for -100 and -110 (simulated events of other nodes), 0 stops.
void MONITORNET(int16_t enable);
// Simulated network events, appended to <node>/sim/net: kind -100 (node,
// cpu) or -110 (node). 0, or -1 for another kind or a write error.
int PLAT_SIM_NET_EVENT(int16_t kind, int32_t node_number, int16_t cpu);

// Inside proc (creation of a backup).
// Checks that the caller may create its backup and makes the pair channel;
// *child_end becomes the backup's end. 0 or the error detail.
int16_t plat_pair_prepare(int* child_end, int* own_end);
// The backup runs (it has reported ready): own_end is the channel to it.
void plat_pair_started(int own_end, const int16_t* backup_handle);
// The backup's creation failed or the backup ended.
void plat_pair_ended(int own_end);
