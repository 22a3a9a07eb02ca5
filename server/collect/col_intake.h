// The main process's CPU records (INFO_CPU, one per CPU 0 to 15), the intake
// of the CPU collectors' message-1000 batches, the merged busiest lists and
// the busiest CPU.
//
// INFO_CPU (10,848 bytes, big-endian, kept in the main process):
//   0 int32 CPU   8 int64 sample time   16 int64 receive clock
//   64 INTV64 elapsed interval   96 CPU_COUNTERS (state at 96 + 6)
//   10480 PEEK_CPU   10816 NSKCOM row
// (The block queue and the two arrays of the element are kept beside it.)
//
// Collector data is accepted only from the server's own collector
// processes (the verifier decides by the sender's pid); every CPU number
// and entry length is checked, and a damaged entry is logged and skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "collect/col_busiest.h"
#include "collect/col_sample.h"

constexpr int INFO_CPU_LEN = 10848;
constexpr int IC_CPU = 0;
constexpr int IC_TIME = 8;
constexpr int IC_CLOCK = 16;
constexpr int IC_ELAPSED = 64;
constexpr int IC_COUNTERS = 96;
constexpr int IC_PEEK = 10480;
constexpr int IC_NSKCOM = 10816;
constexpr int INFO_CPU_MAX = 16;

struct INFO_CPU {
  uint8_t rec[INFO_CPU_LEN];
  std::vector<std::vector<uint8_t>> blocks;           // the batch being received
  std::map<int32_t, std::vector<uint8_t>> processes;  // 464-byte records by PIN
  std::map<int32_t, std::vector<uint8_t>> ossns;      // 282-byte records by key
};

struct BUSIEST_STORE {
  uint8_t cpu_lists[BUSIEST_CATEGORIES][INFO_CPU_MAX * BUSIEST_LIST_LEN];
  uint8_t system[BUSIEST_CATEGORIES][BUSIEST_LIST_LEN];
  int16_t busiest_cpu;  // -1 until one is chosen; the references are its per-CPU lists
  int16_t cpus_up;      // CPUs in state '1'
  int16_t busy_sum;
  int16_t busy_average;
};

struct INTAKE_HOOKS {
  // Whether the sender is one of this server's own collector processes.
  std::function<bool(int32_t sender_pid)> verify;
  // Answers the collector (empty reply) at the last block of a batch.
  std::function<void()> reply;
  // A history record (entry 1008) for the history collector task.
  std::function<void(const uint8_t* data, int16_t length)> history;
  // The backup process learns a raised highest CPU number.
  std::function<void(int16_t highest)> checkpoint_highest;
  // Whether a CPU is up (empty: UT_CPU_UP).
  std::function<bool(int16_t cpu)> cpu_up;
  // An entry of an unknown type from a verified collector: a broken rule
  // (empty: the event is logged and the process abends).
  std::function<void()> abend;
  // Every process record received (empty: COLLECTOR_ITEM_UPDATE, the item
  // lists of this process, whose items of ended processes then go after
  // each batch).
  std::function<void(const uint8_t* rec)> item_update;
};

struct INFO_CPU_STORE {
  std::unique_ptr<INFO_CPU> cpus[INFO_CPU_MAX];
  int16_t highest_cpu = 0;
  int64_t devfail_total = 0;
  int16_t devfail_last = 0;
  int64_t refused = 0;   // messages refused (unknown sender, bad block)
  int64_t damaged = 0;   // entries skipped
  BUSIEST_STORE busiest;
  INTAKE_HOOKS hooks;
  // The CPU whose table last took each PIN's record (-1: none yet): a
  // record that arrives from another CPU leaves that one table, not a
  // search of all of them.
  std::vector<int8_t> pin_cpu;
  // The CPUs whose batches came since the item lists were last checked
  // against what runs (bit n: CPU n).
  uint32_t batches_since_drop = 0;
};

// Results of LOAD_KAVO_COLLECTOR_CPU besides 0 (a block of an unfinished
// batch; the receive task answers it) and -1 (the batch was stored and the
// collector answered through the reply hook): an error number to answer the
// sender with.
constexpr int16_t INTAKE_E_SECURITY = 48;  // not one of our collectors
constexpr int16_t INTAKE_E_BADBLOCK = 2;   // not a message-1000 block, or its CPU outside 0 to 15

void INFO_CPU_STORE_INIT(INFO_CPU_STORE& store);
void INIT_INFO_CPU_FIRST_TIME(INFO_CPU_STORE& store);
INFO_CPU* INIT_INFO_CPU_ALLOCATE(INFO_CPU_STORE& store, int16_t cpu);
void INIT_INFO_CPU(uint8_t* counters, int16_t cpu);
void INIT_PEEK_CPU(uint8_t* peek);
int16_t LOAD_KAVO_COLLECTOR_CPU(INFO_CPU_STORE& store, const uint8_t* message, int32_t length, int32_t sender_pid);
void RESET_CPU_COUNTERS(INFO_CPU_STORE& store, int16_t cpu, int16_t state);
void COMPUTE_BUSIEST_CPU(INFO_CPU_STORE& store);

// Readers.
INFO_CPU* INFO_CPU_GET(INFO_CPU_STORE& store, int16_t cpu);
int16_t INFO_CPU_STATE(const INFO_CPU& info);
int32_t INFO_CPU_BUSY_TENTHS(const INFO_CPU& info);
// The process record of (cpu, pin); nullptr when missing or skipped by the
// process lists (flag 0x1000).
const uint8_t* UT_INFO_PROCESS(INFO_CPU_STORE& store, int16_t cpu, int32_t pin);
