// The top-process rows: the 268-byte row (requests 204 and 205), the
// 548-byte extended row (381) and the 33-byte short row (inside 207).
//
// A row is written from REQ_ROW, which is filled either from a collector's
// PROCESS_RECORD or from the start/stop lists' HISTORY_INFO_PROCESS. Texts
// are cut to their field, numbers zero-padded; times are local civil time
// (a time of 0 leaves its field blank).
#pragma once

#include <cstdint>

struct HISTORY_INFO_PROCESS;
struct INFO_CPU_STORE;

constexpr int32_t TOP_ROW_LEN = 268;
constexpr int32_t TOP_ROW2_LEN = 548;
constexpr int32_t TOP_ROW_SHORT_LEN = 33;

struct REQ_TEXT_FIELD {
  int16_t length;
  char text[48];
};

struct REQ_ROW {
  char pair;               // 'P' or 'B'
  int16_t cpu;
  int32_t pin;
  REQ_TEXT_FIELD name;     // the measured name
  char class_code[2];      // "02", "03", "04"
  int16_t priority, initial_priority;
  bool privileged, ready, faulting, inspect, suspended;
  char process_type;       // '1' Guardian, '2' OSS
  int16_t wait_state;
  int64_t busy_tenths;     // busy % of the last interval, one decimal
  int64_t process_time_us;
  int64_t memory_tenths;   // megabytes, one decimal
  uint16_t user_id;
  REQ_TEXT_FIELD login, short_object, object, oss_path, home_terminal, ancestor;
  int64_t created, last_active, stopped;  // GMT Julian timestamps, 0 none
};

void REQ_ROW_FROM_RECORD(const uint8_t* process_record, REQ_ROW& row);
void REQ_ROW_FROM_INFO(const HISTORY_INFO_PROCESS& info, REQ_ROW& row);

void REQ_ROW_WRITE(const REQ_ROW& row, char* out);         // 268 bytes
void REQ_ROW2_WRITE(const REQ_ROW& row, char* out);        // 548 bytes
void REQ_ROW_SHORT_WRITE(const REQ_ROW& row, char* out);   // 33 bytes

// The row writers on a process record.
void KAVO_TOP_PROCESS_INFO_OUTPUT(const uint8_t* process_record, char* row);
void KAVO_TOP_PROCESS_INFO2_OUTPUT(const uint8_t* process_record, char* row);
// Looks the process up in the CPU records: 0 and nothing written when it has
// no usable record of that CPU (stopped, or gone to another CPU), else the
// short row and -1.
int16_t KAVO_TOP_PROCESS_SHORT2_OUTPUT(INFO_CPU_STORE& store, int16_t cpu, int32_t pin, char* row);
