// The listing requests of the general server: 301 files by name patterns
// (with their information and filters), 303 partitions, 304 alternate-key
// files and 305 alternate keys of one file, 317 the openers of matching
// files (req_list_file.cpp); 302 volumes, 383 subvolumes with their sums,
// 318 volume statistics (req_list_vol.cpp); and 326, the item lists of the
// main process, answered directly in its connection task.
//
// Every general-server handler answers one item per block and keeps its
// place in its request context: 1 no block could be set up (or 304/305's
// end), 3 the final block (the context is released and its clean-up ends an
// open search), 5 a block and more to come, 8 the I/O limit (the client
// echoes the request and the search goes on), 9 run again at once.
#pragma once

#include <cstdint>

#include "util/ut_fileinfo.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

// The I/O counter and search of a listing's context data area; 301 and 383
// begin with it, so one clean-up serves both.
struct CONTEXT_LIST_SEARCH {
  int32_t io_counter;
  int16_t search_open;   // -1 while a search is open
  int16_t next_pattern;  // 301: -1 finish the search and start the next include
  int16_t search_id;
};

struct CONTEXT_LIST_NAME {
  int16_t length;
  char name[48];
};

// 301's context data area (4400 bytes).
struct CONTEXT_LIST_FILENAME {
  CONTEXT_LIST_SEARCH search;
  int16_t resolve_level;
  int16_t want_info;
  int16_t want_eof;
  char file_info[UT_FILEINFO_TYPE_1_LENGTH];
  int16_t code_filter;
  int16_t file_code;
  int16_t crash_open, rollforward, broken, corrupt;
  int16_t full_operator;  // '1' above, '2' below, ' ' none
  int16_t full_threshold;
  int16_t pattern_index;
  int16_t include_count;
  CONTEXT_LIST_NAME includes[40];
  int16_t omit_count;
  CONTEXT_LIST_NAME omits[40];
};
static_assert(sizeof(CONTEXT_LIST_FILENAME) <= 4400);

// 383's context data area (4400 bytes).
struct CONTEXT_LIST_SUBVOL {
  CONTEXT_LIST_SEARCH search;  // next_pattern stays 0
  int16_t finished;
  int16_t want_sizes;
  CONTEXT_LIST_NAME current;  // the first file found in the current subvolume
  int64_t total_eof;
  int64_t files;
  int64_t open_files;
  int16_t block_ready;
};
static_assert(sizeof(CONTEXT_LIST_SUBVOL) <= 4400);

// 317's context data area (80 bytes).
struct CONTEXT_LIST_OPENINFO {
  int32_t io_counter;
  int16_t check_open_first;
  int16_t device_type;
  int16_t search_open;
  int16_t search_id;
  int16_t next_file;
  int64_t position;
  int16_t name_length;
  char name[48];
};
static_assert(sizeof(CONTEXT_LIST_OPENINFO) <= 80);

// 302's and 318's context data area (334 bytes).
struct CONTEXT_LIST_VOLUME {
  int16_t search_open;
  int16_t search_id;
  int16_t want_info;
  char record[256];  // 302: the volume record; 318: the statistics record
};
static_assert(sizeof(CONTEXT_LIST_VOLUME) <= 334);

void KAVO_LIST_FILENAME_CLEANUP(void* context_data);
void KAVO_LIST_OPENINFO_CLEANUP(void* context_data);
void KAVO_LIST_VOLUMENAME_CLEANUP(void* context_data);
void KAVO_STATS_VOLUME_CLEANUP(void* context_data);

int16_t KAVO_LIST_FILENAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                               int16_t* block_length);
int16_t KAVO_LIST_PARTNAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                               int16_t* block_length);
int16_t KAVO_LIST_ALTKEYNAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                 char* block, int16_t* block_length);
int16_t KAVO_LIST_ALTKEY_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                             int16_t* block_length);
int16_t KAVO_LIST_OPENINFO_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                               int16_t* block_length);
int16_t KAVO_LIST_VOLUMENAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                 char* block, int16_t* block_length);
int16_t KAVO_LIST_SUBVOL_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                             int16_t* block_length);
int16_t KAVO_STATS_VOLUME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                              int16_t* block_length);

// The full form's fields from a UT_FILEINFO_TYPE_1 record.
void KAVO_LIST_FILENAME_LOAD(char* block, const char* record);
// One section of 318 from a 56-byte cache group.
void KAVO_STATS_VOLUME_LOAD(char* block, int32_t section, const char* group, int32_t block_size);

// The resolve level of request byte 200: -1 to 2, or -2 for a bad byte.
int16_t REQ_LIST_RESOLVE_LEVEL(char code);
// The name and its pieces (through the volume piece only when with_lower
// is false) at 201..; the name local where possible.
void REQ_LIST_NAME_PIECES(char* block, const char* name, int16_t length, bool with_lower);
// A name in local form where possible, blank-padded to its field.
void REQ_LIST_LOCAL_NAME(char* block, const WIRE_FIELD& field, const char* name, int16_t length);
