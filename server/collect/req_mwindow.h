// The measurement-window requests of the general server: 216 the disk files,
// 214 the opens of disk files, 210 the open files and their openers. Each
// request owns a measurement of its entity type in windows of 15 seconds; a
// call reads the next finished window at most once per window length, keeps
// the records that show activity, sorts them by the field the request's
// two-digit code names and answers the 50 largest as rows. The three
// handlers are one design over a member table (req_mwindow.cpp); the row
// writers are in req_mwindow_rows.cpp.
//
// Request: the name list at 200 (200 bytes), the sort code at 400 (two
// digits), 402-441 echoed. Reply: the first 442 request bytes, a blank, the
// window status (40), the row count (2 digits) at 483 and the rows from 485.
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;

// What the handlers take from the server core.
struct REQ_MWINDOW_HOOKS {
  // CONTEXT_CONTROL_MEMORY_GET_STD: memory of the block's request context,
  // freed with it.
  void (*memory)(CONTEXT_CONTROL* control, const char* block, int32_t length, void** pointer) = nullptr;
  // A wait of the calling task (TDS_DELAY), so that the process goes on
  // taking messages; nullptr: the platform's DELAY.
  void (*wait)(int32_t centiseconds) = nullptr;
};
void REQ_MWINDOW_SET_HOOKS(const REQ_MWINDOW_HOOKS& hooks);

// The request context data (zero when created). The three buffers are
// context memory.
struct MWINDOW_CONTEXT {
  int16_t state;  // 0 measurement to start, 1 measurement running
  int16_t measurement_id, meas_filenum;
  int16_t external_length;
  int16_t maximum_records, record_length;
  int16_t records_read, records_kept, selected_count;
  uint8_t data_file[24];
  char external_name[47];
  int64_t window_start, window_end, window_length;  // local civil time, microseconds
  uint8_t* buffer_a;    // the window being read
  uint8_t* buffer_b;    // the last window read
  void** selection;     // records of buffer B that show activity
  int64_t last_attempt, last_read, data_time;  // GMT
};

// The handlers (form A): 1 the block is complete and the context stays, 3 an
// error reply (the context is released).
int16_t KAVO_DISK_FILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                           int16_t* reply_length);
int16_t KAVO_DISK_OPEN_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                           int16_t* reply_length);
int16_t KAVO_FILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                      int16_t* reply_length);
// The context's clean-up: stops the measurement and purges its data file.
void KAVO_MWINDOW_CLEANUP(void* context_data);

// The row writers: one selected counter record of record_length bytes into
// a row (blank before the call; bytes a row does not write stay blank). The
// 210 writer blanks a device name field of the record that starts with a
// zero byte.
void KAVO_DISK_FILE_LOAD_ITEM(const uint8_t* record, char* row, int16_t record_length);
void KAVO_DISK_OPEN_LOAD_ITEM(const uint8_t* record, char* row, int16_t record_length);
void KAVO_FILE_LOAD_ITEM(uint8_t* record, char* row, int16_t record_length);

// The record field a sort code of a request chooses: true with its offset
// and width, false when the code does not sort (the rows keep selection
// order). 210's code 16 follows the row's rule for the record length.
bool KAVO_MWINDOW_SORT_FIELD(int16_t request_code, int16_t sort_code, int16_t record_length, int16_t* offset,
                             int16_t* width);
