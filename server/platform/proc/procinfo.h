// Process and processor information: every process of the host (or of the
// node's simulated backend), its attributes by number, the priority of a
// process, the figures of each logical CPU and which CPUs are up.
//
// Value lists are records: each attribute's value in request order, packed
// by 16-bit words, big-endian (an int32 or int64 most significant word
// first); a text is an int16 byte length and the bytes, padded to a whole
// word; a process handle ten words. Read them with the big-endian helpers.
// Lengths and maxima of value lists are in words.
//
// Where the figures come from (node.conf BACKEND process / BACKEND cpu):
//   real  /proc and /sys of the host: every Linux process, the host's
//         memory, and each logical CPU's cores;
//   sim   the fixture files <node>/sim/processes and <node>/sim/cpu (format
//         in server/platform/README.md); nothing of the host.
// Either way a logical CPU marked down in <node>/sim/cpus (kavo-probe
// cpu-down) is down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

// Results of PROCESS_GETINFOLIST_ and PROCESSOR_GETINFOLIST_.
enum : int16_t {
  PI_OK = 0,
  PI_PARAM = 2,       // a bad parameter; the detail is the bad attribute code (or 0)
  PI_BOUNDS = 3,      // a missing list or buffer
  PI_NOPROCESS = 4,   // no such process (single-process mode)
  PI_CPUDOWN = 5,     // the CPU is down or has no number on the node
  PI_NONODE = 6,      // another node
  PI_MORE = 7,        // the values buffer is full; a search goes on from the PIN given back
};

// Search options.
enum : int16_t { PI_SEARCH_NONE = 0, PI_SEARCH_ONE = 1, PI_SEARCH_ALL = 2 };

// Information about processes.
//
// Single process (search option 0): the process named by processhandle, or by
// cpu and *pin (cpu -1: the process with that PIN whatever its CPU; neither
// given: the calling process). error_detail is 1. With the simulated backend
// the fixture's processes are found, and besides them the caller and the
// node's registered platform processes (by handle), with their real figures.
//
// Search (options 1 and 2): the processes of that CPU (-1: the caller's) with
// a PIN at or above *pin, in ascending PIN order, that match every search
// attribute. Option 1 returns the first one, option 2 as many as fit. Then
// *pin is the PIN to go on from: -1 when no process of the CPU is left, else
// the first one not returned (result PI_MORE). error_detail gives the number
// of processes returned.
//
// Search attributes and their values (in srch_values, big-endian, in list
// order): 1 and 2 the creator / process access id (one word: group << 8 |
// user); 3 the highest current priority (255: all); 28 the process type; 4
// the program file, 5 the home terminal, 39 the process descriptor and 82
// the login name, each a text (length word and bytes padded to a word),
// compared without regard to case.
//
// Attributes (width in words):
//   1, 2   creator / process access id: the real / effective uid through the
//          node's USER lines, else group uid/256, user uid%256 (1)
//   4      program file: PLAT_PROC_PROGRAM_FILE of the registered program and
//          the executable (the node's name of it), else the executable's
//          path, empty for a kernel thread (text)
//   5      home terminal: "$TTY.#PTS<n>" or "$TTY.#TTY<n>", empty when none (text)
//   6      job ancestor: the handle of the session leader (10)
//   7      process subtype, 0 (1)
//   28     process type: 0 for a program the node names, 1 for a program of
//          the host (its program file is a path) (1)
//   30     process time: user + system CPU time, microseconds (4)
//   31     wait state: 0 running, 1 waiting for an event, 2 waiting for I/O (1)
//   32     state: low 5 bits 2 runnable, 3 suspended (stopped), 7 in debug
//          (traced), 1 ended (a zombie); bit 12 a system process (kernel
//          thread), bit 13 on the ready list (running), bit 14 page faulting
//          (major faults since the last look), bit 15 privileged (euid 0) (1)
//   36, 44, 45, 49, 50, 51, 57, 64, 119: constants (1)
//   63     stop mode: a platform process's own (SETSTOP), else 1 (1)
//   37, 38 CPU and PIN (1)
//   39     process descriptor "\NODE.$:cpu:pin:seq" (text)
//   40     the creator's (parent's) handle (10); 48 the process's handle (10)
//   41     default file security: the umask (1)
//   42, 43 current / initial priority: 150 - 5 x nice clamped to 1..199, a
//          real-time process 200 + its real-time priority (at most 255); the
//          initial priority is the first one this process saw (1)
//   47     pair word: 0 for the backup of a process pair, else 1 (1)
//   62     1 for a member of a process pair (primary or backup), else 0 (1)
//   53     creation time, Julian timestamp GMT (4)
//   54     resident pages, at most 32767 (1)
//   55, 56 message counters, 0 on the real backend (2); 59 page faults,
//          minor + major (2)
//   76, 77, 100  0 (2)
//   82     login name of the effective uid (text)
//   90, 94 OSS process id and its parent's: the Linux pid and parent pid;
//          0 (the null id) for a simulated Guardian process (type 0) (2)
//   93     program path: the executable's path (text)
//   102/103 stack origin / size, 104/105 global data origin / size, 106/107
//          heap origin / size (bytes; origins are the low 32 bits of the
//          address; the heap size is the data segment less global data),
//          108-113 0 (2)
// Result PI_OK, PI_MORE, or PI_PARAM with the attribute code in the detail.
int16_t PROCESS_GETINFOLIST_(int16_t cpu, int16_t* pin, const char* nodename, int16_t nodename_len,
                             const int16_t* processhandle, const int16_t* ret_attr_list, int16_t ret_attr_count,
                             int16_t* ret_values_list, int16_t ret_values_maxlen, int16_t* ret_values_len,
                             int16_t* error_detail = nullptr, int16_t srch_option = PI_SEARCH_NONE,
                             const int16_t* srch_attr_list = nullptr, int16_t srch_attr_count = 0,
                             const int16_t* srch_values_list = nullptr, int16_t srch_values_len = 0);

// Searches of the real backend list /proc at most once for every CPU's
// first call within 20 ms. With share true this process also takes a
// listing from the node's other processes that share theirs (one listing
// per node for a family of per-CPU collectors: each CPU's first call once,
// within 250 ms), and gives its own; the calls that go on from a PIN keep
// the listing of the search's first call.
void PI_SHARE_LISTING(bool share);
// Whether this process shares with the node's other processes (its CPU
// figures too: the host's are read once for the node's CPUs).
bool PI_SHARES_LISTING();

// The host's CPU times of this process's last reading of the host's
// figures (its own or the node's shared one, read for a CPU's figures), by
// logical CPU: /proc/stat's ticks summed over the CPU's cores. False when
// there is none made under max_age_us ago.
struct PI_CPU_TICKS {
  uint64_t busy = 0;  // user, nice, system, irq, softirq, steal
  uint64_t irq = 0;   // irq, softirq
  uint64_t iowait = 0;
  uint64_t steal = 0;
  int cores = 0;
};
bool PI_RECENT_CPU_TICKS(int64_t max_age_us, PI_CPU_TICKS out[16]);
// The host's tasks (every thread) of the same reading: false when there is
// none made under max_age_us ago, or it has no count.
bool PI_RECENT_HOST_TASKS(int64_t max_age_us, int64_t* tasks);

// How many listings the current node's processes have shared so far (0
// before the first): the collectors share one at each of their intervals.
uint32_t PI_SHARED_LISTINGS();

// The current node's file <node>/proc/NAME of size bytes mapped shared for
// reading and writing, made (zero-filled) when missing; nullptr when it
// cannot be. old (the mapping of another node's file of that size, or
// nullptr) is unmapped first.
void* PI_NODE_SHARED_MAP(const char* name, size_t size, void* old);
// A process's mapping of one such file, kept while the process stays in
// the same node.
struct PI_NODE_SHARED_SLOT {
  std::mutex mutex;
  std::string root;
  void* map = nullptr;
};
// The slot's mapping of <node>/proc/NAME for the current node, mapped
// again (the other node's unmapped) when the current node is another one.
// Safe to ask from any thread.
void* PI_NODE_SHARED_CURRENT(PI_NODE_SHARED_SLOT& slot, const char* name, size_t size);

// A search of the real backend made of several calls (CPU after CPU, each
// going on from a PIN) sees one listing of the host's processes from its
// first call to its last, however long it takes, when its caller names it
// here before each call: *pass 0 for a new search (its first call lists and
// writes the listing's number there), the number kept with the search for
// the calls that go on. A process that moves to a CPU the search has passed
// is thus listed once, under the CPU it had at the listing. The process
// keeps the listings of its last 16 searches; a search whose listing was
// dropped gets a new one. nullptr: the calls that follow are on their own.
void PI_SEARCH_PASS(uint64_t* pass);

// A thread's hold of its readings of the real backend (nested holds count):
// while it holds, a process's stat read again (for its identity, its
// creator, its program) is the reading made first in the hold, and the
// processors' status (PROCESSORSTATUS) the one read first in it, so that a
// pass that reads a process for several of its attributes, and asks whether
// its CPU is up at each, reads each once. A search's own reading of a
// process (which follows what it does) is made afresh and held from then on.
void PI_READINGS_HOLD(bool hold);

// Sets an attribute of a process (named as for PROCESS_GETINFOLIST_'s single
// mode): 42, the current priority (1 to 199, one word), carried out as the
// nice value of the inverse mapping. old_value receives the priority before.
// 0; 2 a bad attribute or value; 4 no such process; 48 not allowed.
int16_t PROCESS_SETINFO_(int16_t cpu, int16_t pin, const char* nodename, int16_t nodename_len,
                         const int16_t* processhandle, int16_t set_attr_code, const int16_t* set_value,
                         int16_t set_value_len, int16_t* old_value = nullptr);
// The priority of a host process, the one mapping every figure of the node
// uses (process lists, process information, Measure records): a normal
// process's is 150 - 5 x nice (nice -20 to 19: 199 down to 55, nice 0 is
// 150), within 1 to 199; a real-time one's (policy other than 0 with a
// real-time priority) is 200 + its real-time priority, at most 255.
int16_t PI_PRIORITY_OF(int nice, uint32_t policy, uint32_t rt_prio);
// The nice value that carries out a priority (1 to 199): the inverse of
// priority = 150 - 5 x nice.
int PI_NICE_OF_PRIORITY(int16_t priority);

// The processor type every CPU of the host reports: no processor of the
// platform's own type table, so it is described by its model name.
constexpr int16_t PI_HOST_CPU_TYPE = 10;

// Figures of a logical CPU (cpu -1: the caller's). Attributes (words):
//   2 processor type PI_HOST_CPU_TYPE, 47 processor model 0 (1)
//   3 version word: the release id's letter << 8 | its major number (1);
//     60 its minor number (1)
//   4 memory page size in bytes (2)
//   5, 7, 8, 9, 10, 11 memory pages: installed, swappable, free, locked now,
//     lockable, highest locked (2 each; the host's memory)
//   12 major page faults since the host started (2; the host's)
//   15 memory pressure 0-7 from the kernel's pressure figures (1)
//   16, 39, 22, 24, 25, 26, 36, 37 (1 each), 44, 42 (5 each), 17 (9), 18, 19,
//     20 (4 each), 21 (2), 28 (4), 55 (1): no counterpart on Linux, 0
//   51 time since the host started, 52 busy, 53 idle, 54 interrupt time since
//     then, summed over the CPU's cores (4 each, microseconds)
//   56 clock: resolution (4, nanoseconds), maximum adjust rate (4,
//     nanoseconds per second), maximum drift (4, nanoseconds), times set (1,
//     0: Linux keeps no count), loads (1, always 1), last load time (4:
//     microseconds after 31 December 1974 00:00 GMT) -- 18 words
//   48 CPU name "CPU<k>" (text); 49 the processor's model name (text; the
//     simulated backend's default "KAVO-SIM processor")
// Result 0, PI_PARAM (detail: the attribute code), PI_CPUDOWN, PI_NONODE,
// PI_MORE when the values do not fit.
int16_t PROCESSOR_GETINFOLIST_(const char* nodename, int16_t nodename_len, int16_t cpu,
                               const int16_t* ret_attr_list, int16_t ret_attr_count, int16_t* ret_values_list,
                               int16_t ret_values_maxlen, int16_t* ret_values_len,
                               int16_t* error_detail = nullptr);

// Which CPUs are up: the high word is the number of logical CPUs, the low
// word has bit 15 - k set for an up CPU k (CPU 0 the most significant bit).
int32_t PROCESSORSTATUS();
// The same, or the status this process read within the last 2 ms (for a
// search that asks for each process it reads).
int32_t PI_PROCESSORSTATUS_RECENT();
// In a hold of this thread's readings (PI_READINGS_HOLD): the status that
// the node's looks found (node_looks.h) answers the hold's asks, as though
// this thread had read it.
void PI_PROCESSORSTATUS_SEED(int32_t status);

// The number of logical CPUs of the node, min(online cores, 16) (sim: the
// fixture's CPUS line), and the CPU the caller runs in (the one it was
// created in, else the one of the core it runs on now).
int16_t PI_CPU_COUNT();
int16_t PI_MYCPU();
// The identity of a Linux pid (see pins.h for the PIN): its CPU is the
// logical CPU of the core it ran on last (a process created in CPU k runs
// on k's cores only), read now; a pid that cannot be read gets pid mod the
// number of CPUs. Its PIN is the node's (65535 when it has none).
int16_t PI_CPU_OF_PID(int32_t pid);
// The CPUs of count pids at once (cpus[i] for pids[i]): the CPU of each
// one's last reading where the node's table has it, else read now.
void PI_CPU_OF_PIDS(const int32_t* pids, size_t count, int16_t* cpus);
int32_t PI_PIN_OF_PID(int32_t pid);
// The PIN of a process whose start time is known (taken when it has none;
// cpu is where it runs now).
int32_t PI_PIN_OF(int32_t pid, uint64_t start, int16_t cpu);
// The CPU of a pid that ran last on that core (as PI_CPU_OF_PID, from a
// reading of its stat the caller made).
int16_t PI_CPU_OF_CORE(int32_t pid, int32_t core);
// The pid a PIN names (the PIN itself when the table has no process for it,
// whose own pid it then is), -1 outside 0..65534.
int32_t PI_PID_OF_PIN(int32_t pin);
// Whether the process of a PIN (created at that Julian time; 0: any) still
// runs: then first_cpu is the CPU it was first seen in and moved tells
// whether it has run in another CPU since, and time_us (when given) its
// process time now. False (first_cpu := cpu) when it has ended, and always
// with the simulated backend, whose processes stay.
bool PI_PIN_ORIGIN(int16_t cpu, int32_t pin, int64_t created, int16_t* first_cpu, bool* moved,
                   int64_t* time_us = nullptr);
// The placing of the process of a PIN (created at that Julian time; 0: any)
// by the CPU collector of cpu. True for the node's first placing of it (that
// collector counts it new), false for every later one, in whatever CPU, with
// placed_cpu the CPU of the first. True (placed_cpu := cpu) when it has ended,
// and always with the simulated backend.
bool PI_PIN_PLACE(int16_t cpu, int32_t pin, int64_t created, int16_t* placed_cpu);
// The process time up to which the node's CPU collectors have counted the
// process of a PIN, raised to time_us (PIN_COUNTED): its value before; -1
// when the node keeps no such count (no PIN table, a free PIN, and always
// with the simulated backend).
int64_t PI_PIN_COUNTED(int32_t pin, int64_t time_us);

// Simulated CPU events: marks a logical CPU down or up again (kept in
// <node>/sim/cpus). 0, or -1 for a CPU the node does not have.
int PI_CPU_SET_DOWN(int16_t cpu, bool down);
