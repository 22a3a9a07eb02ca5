// CPU information of the server: one attribute of a CPU, the memory page
// size, whether a CPU is up, the peek area (the per-interval snapshot of its
// own CPU that a CPU collector sends to the main process) and the rate of a
// count over an interval.
#pragma once

#include <cstdint>

constexpr int UT_PEEK_LEN = 274;

// Peek area offsets (bytes, big-endian).
enum : int {
  UT_PEEK_PAGESIZE = 0,   // int32 bytes
  UT_PEEK_MEMORY = 4,     // six int32, megabytes
  UT_PEEK_VALUES = 28,    // 170 bytes of further figures
  UT_PEEK_NAME = 198,     // int16 length (at most 12) + 12 bytes
  UT_PEEK_MODEL = 212,    // int16 length (at most 60) + 60 bytes
};

// The node and the CPU are passed on only when given (nullptr: the caller's).
int16_t UT_PROCESSOR_GETINFOLIST_ITEM(const char* node, int16_t node_length, const int16_t* cpu, int16_t attribute,
                                      int16_t* values, int16_t max_words, int16_t* values_words = nullptr);
// The page size in bytes of the CPU (nullptr: the own CPU); 2048 when it
// cannot be read.
int32_t UT_PROCESSOR_MEMPAGESIZE(const int16_t* cpu = nullptr);
int16_t UT_CPU_UP(int16_t cpu);
// Fills the area for the calling process's CPU; on a refusal the area keeps
// what it held.
void UT_PEEK_CPU(uint8_t area[UT_PEEK_LEN]);
int64_t UT_OPERATIONS_PER_SECOND(int64_t count, int64_t interval_us);
