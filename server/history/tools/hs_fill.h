// The history test tool's parts, shared with the tests: fill a database with
// intervals of every kind and known figures, and read a database back
// unpacked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HS_FILL_SHAPE {
  int16_t cpus = 4;       // CPU and OSS CPU records, one OSS name server per CPU
  int16_t processes = 6;  // the last one only in intervals whose index is not a multiple of 3
  int16_t samples = 12;   // sample count of every entity
};

// Writes N intervals of the given length from start (each kind 1, 2, 3, 9,
// 10). The figures of interval i follow HS_FILL_VALUE. Returns the records
// written.
int32_t HS_FILL(const char* name, int64_t start, int64_t interval, int32_t count, const HS_FILL_SHAPE& shape);
// The figure the filler gives field f of entity e in interval i.
int64_t HS_FILL_VALUE(int32_t interval_index, int32_t entity, int32_t field);

struct HS_DUMP_RECORD {
  int16_t kind, sequence;
  uint16_t flags;
  std::string start;                           // 14 digits
  std::vector<std::vector<uint8_t>> entities;  // unpacked
};
// Every record of the kind (all kinds when 0), in key order.
std::vector<HS_DUMP_RECORD> HS_READ_ALL(const char* name, int16_t kind = 0);
// One line per record and entity (key, flags, sample count, sums).
std::string HS_DUMP_TEXT(const std::vector<HS_DUMP_RECORD>& records);
