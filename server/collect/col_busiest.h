// Busiest lists: the processes of a CPU, or of the whole system, ranked by
// one figure each (15 categories), and the top-20 file list of a process.
//
// BUSIEST_LIST (244 bytes, big-endian, crosses processes inside CPU_SAMPLE):
//   0 int16 count (0 to 30)      2 int16 spare
//   4 + 8k int16 CPU, 6 + 8k int16 PIN, 8 + 8k int32 value (entry k)
// Entries are in descending order of value.
//
// Top-20 file list (328 bytes): 0 int16 count (0 to 20); from 8, 20
// entries of 16 bytes: int64 figure, int32 reference, 4 spare.
#pragma once

#include <cstdint>

constexpr int BUSIEST_LIST_LEN = 244;
constexpr int BUSIEST_MAX = 30;
constexpr int BUSIEST_CATEGORIES = 15;
constexpr int BUSIEST_FILES_LEN = 8 + 20 * 16;
constexpr int BUSIEST_FILES_MAX = 20;

// Categories k0 to k14 as the main process and the requests number them.
enum : int16_t {
  BUSIEST_K_BUSY = 0, BUSIEST_K_BUSY_PROCESS = 1, BUSIEST_K_BUSY_DISK = 2, BUSIEST_K_BUSY_TAPE = 3,
  BUSIEST_K_MEMORY = 4, BUSIEST_K_MEMORY_USER = 5, BUSIEST_K_MEMORY_DISK = 6, BUSIEST_K_READY = 7,
  BUSIEST_K_READY_USER = 8, BUSIEST_K_READY_DISK = 9, BUSIEST_K_FAULT = 10, BUSIEST_K_FAULT_USER = 11,
  BUSIEST_K_BELOW_INITIAL = 12, BUSIEST_K_DEBUG = 13, BUSIEST_K_SUSPENDED = 14,
};

// The category k of the collector's list j (j0 to j14 in sample order).
int16_t BUSIEST_CATEGORY_OF_LIST(int16_t j);

int16_t BUSIEST_COUNT(const uint8_t* list);
void BUSIEST_ENTRY(const uint8_t* list, int16_t k, int16_t* cpu, int16_t* pin, int32_t* value);

// Inserts one entry (a value of 0 never; equal values after the others).
void COMPUTE_BUSIEST(uint8_t* list, int16_t cpu, int16_t pin, int32_t value);
// Removes every entry of the CPU, keeping the order of the others.
void COMPUTE_BUSIEST_CLEAR(uint8_t* list, int16_t cpu);
// Stores a collector's list as the per-CPU list of the CPU (cpu_lists: 16
// lists of 244 bytes back to back), takes the CPU's entries out of the
// system list and inserts the collector's entries into it. A CPU outside
// 0 to 15 changes nothing.
void COMPUTE_BUSIEST_PROCESSES(uint8_t* cpu_lists, uint8_t* system_list, int16_t cpu, const uint8_t* collector_list);
// Inserts into a top-20 file list.
void COMPUTE_BUSIEST_FILES(uint8_t* list, int32_t reference, int64_t figure);
