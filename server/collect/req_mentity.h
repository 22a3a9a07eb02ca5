// The Measure entity requests (320 disks, 321 disk files, 322 disk opens,
// 323 files, 324 SQL statements, 325 processes): one handler procedure for
// all six, driven by a table of members. Each request context keeps its
// Measure request state in its user area; request contexts whose keys are
// equal share one measurement context (util/ut_cmeas.h) of the general
// server, which runs one measurement per window. Per window a client gets
// status-only blocks (row flag "F") while the window runs, then one block
// per row of the finished window (row flag "T", return 5) and a final
// block (return 1).
//
// The 325 rows look each process up in the SQL process cross-reference of
// the window: the shared context's sorted array, rebuilt from the window's
// SQL process records (copied, first record of a CPU and PIN kept) each
// time a window is read, so that every request context that walks a
// window's rows finds that same window's SQL records.
#pragma once

#include <cstdint>

#include "collect/req_mentity_cmd.h"
#include "util/ut_cmeas.h"
#include "util/ut_farray.h"

struct CONTEXT_CONTROL;

// The reply block's common fields (offsets from the block's start).
constexpr int32_t MENTITY_STATUS = 201;       // 80: window status text
constexpr int32_t MENTITY_STATUS_WIDTH = 80;
constexpr int32_t MENTITY_ROW_FLAG = 281;     // "T" a row block, "F" status only
constexpr int32_t MENTITY_WINDOW_SIZE = 282;  // 20: the record's interval, 6 decimals
constexpr int32_t MENTITY_ROW = 302;          // the row fields of the member

// The Measure request state (the request context's 1088-byte user area).
// The key's first five fields are the measurement key.
struct MENTITY_STATE {
  UT_CMEAS_KEY key;      // window class, source, all records, key length, key text
  int16_t volume_view;   // -1: one row per volume (320)
  int16_t all_flag;      // -1: the all-records byte was "T"
  int16_t counted;       // -1 once this context is one of the shared context's users
  int64_t last_sent;     // data time of the last window sent completely; 0 at first
  int16_t sending;       // -1 while a window's rows are being sent
  int64_t sending_window; // data time of the window whose rows are being sent
  int32_t position;      // the last row sent in the array walked; -1 before the first
  AMS* anchor;           // the general server's list of shared contexts
};
constexpr int16_t MENTITY_STATE_LENGTH = 1088;
static_assert(sizeof(MENTITY_STATE) <= MENTITY_STATE_LENGTH);

struct MENTITY_MEMBER;

// Writes one row of a record into the reply block (the fields from 302 on).
// window_length: the finished window's length (microseconds); shared: the
// window's arrays (325 looks its SQL process records up there).
using MENTITY_ROW_WRITER = void (*)(const uint8_t* record, UT_CMEAS& shared, const MENTITY_STATE& state,
                                    int64_t window_length, char* block);
// Runs once per window after the read: builds what the rows are walked
// from (320: the volume view). 0 with the error information set on failure.
using MENTITY_POST_READ = int16_t (*)(const MENTITY_MEMBER& member, UT_CMEAS& shared, MENTITY_STATE& state,
                                      ERRMSG_INFO& info);

struct MENTITY_MEMBER {
  int16_t code;
  int16_t kind;            // the Measure entity kind started
  int16_t read_kind;       // the entity type read into the entity array
  int16_t second_kind;     // 0 none; else read into the second array (325: 15)
  int16_t block_length;
  int16_t all_offset;      // "T": all records
  int16_t selection_offset;
  int16_t selection_width;
  int16_t volume_offset;   // 0 none; else "T": the volume view (320: 603)
  int16_t primary_offset;  // 0 none; else "T": "*primary " before the selection (325: 202)
  int16_t source_offset;   // 0 none; else the source byte (325: 623)
  int16_t read_option;     // 0 none; else the read option's entity kind (321: 1, "REQUESTS")
  // The sorted array of the shared context: key rule, key offset and record
  // length for UT_CMEAS_ALLOCATE (key rule 0: none).
  int16_t sorted_key_rule;
  int16_t sorted_key_offset;
  int16_t sorted_record_length;
  MENTITY_ROW_WRITER row;  // nullptr: not built yet
  MENTITY_POST_READ post_read;  // nullptr: none
};

// The member of a request code (nullptr outside 320 to 325).
const MENTITY_MEMBER* MENTITY_MEMBER_OF(int16_t code);

// The one handler: answers one request block of a member (return 1 final
// block, 3 error block, 5 a row block, more follow).
int16_t KAVO_MENTITY_CMD(const MENTITY_MEMBER& member, CONTEXT_CONTROL* control, const char* request,
                         int32_t request_length, char* block, int16_t* block_length);

// The clean-up of a request context: its share of the measurement ends; the
// last user's release stops the measurement and frees the shared context.
void MENTITY_CLEANUP(void* state);

// The disk request (320): the volume view and the row writer.
// Rebuilds the shared context's volume view (its sorted array) from the
// entity array: one merged record per volume name.
void KAVO_MDISK_BUILD_SHORTHAND(UT_CMEAS& shared);
// Merges one disk record into a volume's merged record (both 746 bytes).
void KAVO_MDISK_MERGE(uint8_t* merged, const uint8_t* record);
// volume_view other than 0 leaves the fields that do not apply to a
// merged record blank.
void KAVO_MDISK_LOAD_ITEM(const uint8_t* record, int16_t volume_view, char* block);

// The other members' row writers.
// 325: rebuilds the shared context's SQL process cross-reference from its
// second array; looks a process record's SQL process record up there
// (nullptr: none); writes one row (found -1: sql is the process's SQL
// process record).
void KAVO_MPROCESS_BUILD_XREF(UT_CMEAS& shared);
const uint8_t* KAVO_MPROCESS_SQL_RECORD(UT_CMEAS& shared, const uint8_t* process);
void KAVO_MPROCESS_LOAD_ITEM(const uint8_t* record, int16_t found, const uint8_t* sql, int64_t window_length,
                             char* block);
// 323, 321, 322: each row from the record alone.
void KAVO_MFILE_LOAD_ITEM(const uint8_t* record, char* block);
void KAVO_MDISK_FILE_LOAD_ITEM(const uint8_t* record, char* block);
void KAVO_MDISK_OPEN_LOAD_ITEM(const uint8_t* record, char* block);
// 324: the busy percentage over the window length.
void KAVO_MSQLSTMT_LOAD_ITEM(const uint8_t* record, int64_t window_length, char* block);
