// Process identification numbers (PINs): one per live Linux process for its
// whole life, unique on the node, mapped back to its pid, by one rule that
// every process of the node uses:
//
//   PIN = pid where the pid is below 65535 and that PIN is free; otherwise a
//   PIN taken from the node's table, free until then, and released when its
//   process has ended. 65535 is no PIN.
//
// The table is one file of the node, <node>/proc/pins, mapped by every
// process that looks a PIN up: one slot per PIN with the pid and start time
// of its process, the logical CPU it ran on at its last reading and the CPU
// it was first seen in. Slots are taken and released under the table's
// lock (a robust process-shared mutex); they are read without it. The table
// also holds the host's start as the node's processes take it (see
// PIN_HOST_START_US).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <unordered_map>

constexpr int32_t PIN_COUNT = 65535;  // PINs 0 to 65534
constexpr int32_t PIN_NONE = 65535;

struct PIN_SLOT {
  std::atomic<int32_t> pid;        // 0: free
  std::atomic<int16_t> cpu;        // the logical CPU of its last reading
  std::atomic<int16_t> first_cpu;  // the logical CPU it was first seen in
  std::atomic<uint16_t> flags;     // PIN_MOVED: it has run in another CPU than its first; PIN_PLACED
  std::atomic<uint64_t> start;     // start time (clock ticks after the host's start)
};
constexpr uint16_t PIN_MOVED = 1;
// A CPU collector of the node has placed its process: the first to do so
// counts it new; the CPU of that collector is kept in PIN_PLACED_CPU.
constexpr uint16_t PIN_PLACED = 2;
constexpr uint16_t PIN_PLACED_CPU = 0x0F00;

struct PIN_TABLE;  // the mapped table (pins.cpp)

// A process's view of a table: the table and this process's index of the
// pids whose PIN is not their pid, rebuilt when the table's generation moved.
struct PIN_MAP {
  PIN_TABLE* table = nullptr;
  uint32_t generation = 0xFFFFFFFFu;
  std::unordered_map<int32_t, int32_t> moved;  // pid -> PIN, for PIN != pid
  uint32_t cursor = 0;
  int64_t host_start_us = 0;  // PIN_HOST_START_US, once read
};

// The table in memory of the caller's own (tests, a simulated pid space):
// a zeroed table, its lock set up. Free with PIN_TABLE_FREE.
PIN_TABLE* PIN_TABLE_NEW();
void PIN_TABLE_FREE(PIN_TABLE* t);

// The PIN of (pid, start), -1 when the table has none.
int32_t PIN_FIND(PIN_MAP& m, int32_t pid, uint64_t start);
// The PIN of (pid, start), taken when it has none (first_cpu and cpu := cpu).
// A slot of the same pid with another start time (the pid was used again)
// is released first. in_use(n): whether n is the pid of a live process, so
// that a taken PIN keeps away from pids that may want their own. -1 only
// when every PIN is taken.
int32_t PIN_ASSIGN(PIN_MAP& m, int32_t pid, uint64_t start, int16_t cpu,
                   const std::function<bool(int32_t pid)>& in_use);
// The PIN whose slot holds pid, whatever its start time; -1 when none.
int32_t PIN_FIND_PID(PIN_MAP& m, int32_t pid);
// The slot of a PIN (nullptr outside 0..65534), and its pid and start when
// it is taken (false when free).
PIN_SLOT* PIN_SLOT_OF(PIN_MAP& m, int32_t pin);
bool PIN_PID(PIN_MAP& m, int32_t pin, int32_t* pid, uint64_t* start);
// The placing of a slot's process by the CPU collector of cpu (0 to 15): the
// first call for the process marks it placed there and returns true; every
// later one returns false with *placed_cpu the CPU of the first. A free slot
// is marked by no call (true, *placed_cpu := cpu).
bool PIN_PLACE(PIN_MAP& m, int32_t pin, int16_t cpu, int16_t* placed_cpu);
// The process time (microseconds) up to which the node's CPU collectors
// have counted the process of a slot, raised to time_us when below it: its
// value before the call (0 for a process no collector has counted yet; -1
// for a free slot). A collector that counts a reading of time_us as
// time_us less that value (none when not above it) counts each span of the
// process's time once in the node, whichever CPU it ran in and whichever
// collector read it first: a process that moves between CPUs is read by
// the collector it left and by the one it came to in either order.
int64_t PIN_COUNTED(PIN_MAP& m, int32_t pin, int64_t time_us);
// Releases the slots whose process alive(pid, start) says has ended.
// Returns how many were released.
int PIN_RELEASE_ENDED(PIN_MAP& m, const std::function<bool(int32_t pid, uint64_t start)>& alive);

// The host's start, in real microseconds after 1970, one value for every
// process of the node: the start times of processes (ticks after the
// host's start) are instants on it, and a process is known by its start
// time in every process of the node that reads it. Each process measuring
// the start for itself (the real clock less the time since the start) would
// get values a microsecond or more apart (more when it is preempted between
// the two readings). The first process to need it measures it and keeps it
// in the table with the host's start in whole seconds (/proc/stat btime);
// a table of an earlier start of the host (or of a clock set since) is
// measured again. nullptr or a table that cannot be used: this process's
// own measurement, taken once.
int64_t PIN_HOST_START_US(PIN_MAP* m);

// The node's table, as the process information uses it (nullptr when the
// node's file cannot be mapped: then PIN = pid below 65535, else none).
PIN_MAP* PI_PINS();
