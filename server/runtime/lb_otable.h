// The opener table of a $RECEIVE server: one entry per opener (or opener
// pair), typed by the qualifier of the opened name; the request record of
// every outstanding message; the saved last replies of each opener, so a
// repeated request (same sync id) gets its reply again without running again;
// the nowait depth of all openers against the receive depth of $RECEIVE; the
// process pair of this process (backup creation, checkpoints, takeover).
//
// The $RECEIVE task hands every message first to LB_OTABLE_CHECK; every
// reply to a $RECEIVE message goes out through LB_OTABLE_REPLY.
#pragma once

#include <cstdint>

// Opener types.
enum : int16_t { OT_TYPE_DATA = 5, OT_TYPE_DATA_RAW = 6, OT_TYPE_VADARU = 7, OT_TYPE_SPECIAL = 8,
                 OT_TYPE_COMMAND = 13 };

// A PIN on this platform is the Linux pid, so it takes 32 bits.
struct OT_KEY {
  int32_t node;
  int16_t cpu;
  int32_t pin;
};

struct OT_SAVED_REPLY {
  int32_t sync_id;
  int16_t length;
  int16_t error;
  char* bytes;     // length bytes (pool block, nullptr for 0)
};

struct OT_ENTRY {
  int32_t number;
  int64_t open_time;
  int16_t in_progress;
  int16_t closed;
  int32_t nowait_depth;
  OT_KEY primary;
  OT_KEY backup;
  int16_t system_len;
  char system[8];
  int16_t process_len;
  char process[6];
  int16_t open_len;
  char open_msg[162];
  int16_t primary_file;
  int16_t backup_file;
  int32_t last_sync_id;
  int16_t sync_depth;
  OT_SAVED_REPLY* saved;   // sync_depth slots, a ring
  int16_t type;
  int32_t data_opener;
  int32_t next_slot;
  uint16_t max_reply;
  uint16_t max_request;
  int16_t value1;
  int32_t value2;
};

// The process-wide counters (shown on the general status page).
struct OT_COUNTERS {
  int32_t in_use, in_use_high;
  int32_t vadaru, vadaru_high;
  int32_t command, command_high;
  int32_t total_depth, total_depth_high;
  int32_t nowait_limit;
  int32_t sysmsg13;
  int64_t bad_reply_tags;
  int32_t entries_high, requests_high, data_openers_high;
};
const OT_COUNTERS* LB_OTABLE_COUNTERS();

// Result codes of LB_OTABLE_CHECK.
enum : int16_t { OT_RC_DONE = 0, OT_RC_SYSMSG = 1, OT_RC_TIME = 2, OT_RC_DATA_OPEN = 3, OT_RC_DATA_CLOSE = 4,
                 OT_RC_DATA = 5, OT_RC_RAW = 6, OT_RC_SPECIAL = 8, OT_RC_DATA_SYS = 9, OT_RC_RAW_SYS = 10,
                 OT_RC_SPECIAL_SYS = 12, OT_RC_COMMAND = 13 };

// Hands one $RECEIVE message to the table (info17: FILE_GETRECEIVEINFO_).
// *last_pass -1 when the result is final.
int16_t LB_OTABLE_CHECK(const char* msg, int16_t count, const int16_t* info17, int16_t read_error,
                        int32_t* data_opener, int16_t* last_pass);
// Answers a $RECEIVE message and keeps the reply as the opener's saved reply.
// Returns REPLYX's condition code; 0 and nothing sent for a negative tag. The
// tag is set to -1.
int16_t LB_OTABLE_REPLY(const char* reply, int16_t count, int32_t* written, int16_t* tag, int16_t error = 0);
// Whether the table still holds a request record for the tag (the message is
// not answered yet).
bool LB_OTABLE_TAG_OUTSTANDING(int16_t tag);

void LB_OTABLE_UT_OPENER_TYPE_ASCII(int16_t type, char* buf9);
int16_t LB_OTABLE_OPENER_INFO(int16_t tag, char* qual1 = nullptr, char* qual2 = nullptr, int64_t* open_time = nullptr);
int16_t LB_OTABLE_OPENER_INFO2(int32_t data_opener, char* name = nullptr, int16_t name_max = 0,
                               int16_t* name_len = nullptr, int16_t* value1 = nullptr, int32_t* value2 = nullptr);
int16_t LB_OTABLE_OPENER_SETINFO(int32_t data_opener, const int16_t* value1 = nullptr, const int32_t* value2 = nullptr);
int16_t LB_OTABLE_OPENERS();
int16_t LB_OTABLE_OPENERS_ACTUAL();
void LB_OTABLE_AUTOSTOP();

// Entries by number (1..LB_OTABLE_MAX_ENTRY()); nullptr for a free number.
OT_ENTRY* LB_OTABLE_ENTRY(int32_t number);
int32_t LB_OTABLE_MAX_ENTRY();
int32_t LB_OTABLE_ENTRIES_ALLOCATED();
int32_t LB_OTABLE_REQUESTS_ALLOCATED();
int32_t LB_OTABLE_DATA_OPENERS_ALLOCATED();
int32_t LB_OTABLE_INDEX_NODES();

// Index operations (key + the opener's file number).
int16_t LB_OTABLE_UT_ISEARCH(const OT_KEY* key, int16_t file, OT_ENTRY** entry);
int16_t LB_OTABLE_UT_IADD(const OT_KEY* key, int16_t file, OT_ENTRY* entry);
void LB_OTABLE_UT_IDELETE(const OT_KEY* key, int16_t file);
int16_t LB_OTABLE_UT_OPENER_REMOVE(OT_ENTRY* entry);

// Drops every entry and counter (tests), and sets the nowait limit used by
// the next first use (0: read the receive depth of $RECEIVE).
void LB_OTABLE_UT_RESET(int32_t nowait_limit = 0);
// The reply sender (tests): replaces REPLYX.
using OT_REPLY_FN = int16_t (*)(const char* buffer, int32_t count, int32_t* written, int16_t tag, int16_t error);
void LB_OTABLE_UT_SET_REPLY_FN(OT_REPLY_FN fn);

// The process pair.
struct OT_PAIR {
  int16_t backup_wanted;
  int16_t backup_running;
  int16_t primary_cpu;
  int16_t backup_cpu;
  int16_t autostop;
};
const OT_PAIR* LB_OTABLE_PAIR();
int16_t LB_OTABLE_BACKUPCPU(int16_t cpu = -3);  // -3: the parameter omitted
// -1 in a primary; in a backup it returns only at the takeover, with the
// checkpointed pair words, and gives 0.
int16_t LB_OTABLE_NORMAL_STARTUP();
int16_t LB_OTABLE_CREATE_BACKUP();
int16_t LB_OTABLE_CREATE_BACKUP2(const char* msg, int16_t count);
int16_t LB_OTABLE_CREATE_BACKUP_SM(const char* msg, int16_t count);
void LB_OTABLE_CHECKPOINT();
// Keeps this process's CPU use below percent (1..99; 0 ends the limit) by
// delaying the whole process. Returns the previous limit; without a value
// (-1) or with one above 99 nothing changes.
int16_t LB_OTABLE_CPU_LIMIT(int16_t percent = -1);
// When the limit was set (elapsed and CPU time, microseconds) and the time
// delayed since.
void LB_OTABLE_CPU_LIMIT_INFO(int64_t* start_elapsed, int64_t* start_cpu, int64_t* total_delay);
// Supplied by the program (weak default: nothing): called after the backup
// has its startup sequence, to checkpoint the program's own areas.
void LB_CHECKPOINT_BACKUP();
