// The process requests: 249 the top-process row of one process (direct, in
// the main process), and the general server's 217 process status (one block
// per process), 203 process detail (a measurement of the process and its
// files) and 212 code profile (windows of PROCESSH samples).
//
// A process is named by its name ("$KAVO") or by "cpu,pin". A PIN names one
// live process of the node whatever CPU it runs in now; a cpu,pin whose PIN
// names no live process is refused with file-system error 11.
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;

// Resolves a request's process text (trailing blanks ignored): 0 with the
// CPU and PIN the process runs at now, else the file-system error.
int16_t REQ_PROCESS_RESOLVE(const char* text, int16_t length, int16_t* cpu, int16_t* pin);
// The text's length without trailing blanks and zero bytes.
int16_t REQ_TRIMMED_LENGTH(const char* text, int16_t length);

// 249 (direct).
void KAVO_PROCESS_INFO_L1_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length);

// 217: block codes 5 a block (more may follow), 9 an entry skipped (run
// again at once), 3 the end or an error reply (the context is released),
// 1 no block could be set up.
int16_t KAVO_PSTATUS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                         int16_t* block_length);
// One 328-byte status record (UT_PROCESSINFO_TYPE_3) into a block.
void KAVO_PSTATUS_LOAD_ITEM(const uint8_t* record, char* block);

// 203: the request context (owned by the request context of the general
// server; created zeroed). The samples live in the work area, which the
// clean-up frees with the measurement.
struct PROCESS_DETAIL_WORK;
struct PROCESS_DETAIL_CONTEXT {
  int16_t state;  // 0 no measurement, 1 measuring
  int16_t measurement_id, meas_filenum;
  uint8_t data_file[24];
  int16_t cpu, pin, backup_cpu, backup_pin;
  PROCESS_DETAIL_WORK* work;
};
// Always 1 (the final block; the client asks again with the block).
int16_t KAVO_PROCESS_DETAIL_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                                int16_t* reply_length);
// The request context's clean-up: stops the measurement, purges its data
// file and frees the samples.
void KAVO_PROCESS_DETAIL_CLEANUP(void* context_data);

// 212: the request context (created zeroed); the profile lives in the work
// area, which the clean-up frees with the measurement.
struct PROCESSH_WORK;
struct PROCESSH_CONTEXT {
  int16_t measurement_id, meas_filenum;
  uint8_t data_file[24];
  int16_t cpu, pin;
  int64_t window_start, window_end;  // local civil time, microseconds
  int64_t window_length, window_increment, window_maximum;
  int64_t last_read, profile_start;  // GMT
  int64_t total_samples, listed_samples;
  int16_t record_length;
  PROCESSH_WORK* work;
};
// 1 (a block; the context stays), 3 (no record length: the context ends).
int16_t KAVO_PROCESSH_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length);
void KAVO_PROCESSH_CLEANUP(void* context_data);
