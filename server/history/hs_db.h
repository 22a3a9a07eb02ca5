// The history databases HST01DB to HST04DB: key-sequenced files of
// HSTXXDB_RECORDs (key: kind, 14-digit GMT interval start, sequence; at most
// 4000 bytes), their configuration, the opening, the write with its retries
// and its delete-on-full rule, the age delete, and the HST01DB writer role.
#pragma once

#include <cstdint>

// HSTXXDB_RECORD (big-endian):
//   0 int16 kind   2 char[14] interval_start   16 int16 sequence
//   18 int16 record_length (= data_length + 24)  20 int16 record_flags
//   22 int16 data_length (at most 3976)          24 the packed entity records
constexpr int HX_KIND = 0, HX_INTERVAL_START = 2, HX_SEQUENCE = 16, HX_RECORD_LENGTH = 18, HX_RECORD_FLAGS = 20,
              HX_DATA_LENGTH = 22, HX_DATA = 24;
constexpr int HX_KEY_LENGTH = 18;
constexpr int HX_RECORD_MAX = 4000;
constexpr int HX_DATA_MAX = HX_RECORD_MAX - HX_DATA;  // 3976
constexpr uint16_t HX_FLAG_LAST = 0x8000;

// One level of the configuration block.
struct HISTORY_DB_ENTRY {
  int16_t enabled;        // -1 in use (named and its start-up check passed)
  int16_t name_length;
  char name[48];
  int64_t dump_interval;  // microseconds
  int64_t delete_age;     // microseconds
};

// What the history store reads of the server's configuration. The core fills
// it at start-up (names, intervals, ages, the check of each level with
// HISTORY_CHECK_LEVELS) and sets HISTORY_STARTED after its start-up wait.
struct HISTORY_CONFIG {
  HISTORY_DB_ENTRY level[4];
  int16_t history_flag;     // -1 when level 1 is enabled
  int16_t debug3;
  int64_t start_time;       // the main process's start timestamp
};
HISTORY_CONFIG& HISTORY_CONFIG_BLOCK();
// Defaults: no names, intervals 120 s, 600 s, 3600 s, 86400 s, ages 14, 28,
// 60, 600 days, every level disabled, the flag off.
void HISTORY_CONFIG_DEFAULTS();
// Names a level (1..4).
void HISTORY_CONFIG_SET_NAME(int16_t level, const char* name, int16_t length);
// The start-up check: each named level's file is checked and made when
// missing (UT_CHECK_FILE with that level's extents); a failure logs "History
// disabled" (level 1: all levels off) or "History disabled - HST0nDB" (that
// level and the coarser ones off). Sets history_flag. -1 when level 1 is on.
int16_t HISTORY_CHECK_LEVELS();
// -1 once the main process has declared history started.
extern int16_t HISTORY_STARTED;

// Delays of the open and of the retry after a write error, in centiseconds
// (1000 each, that is every open waits 10 seconds first).
void HISTORY_DB_SET_DELAYS(int32_t open_cs, int32_t retry_cs);
int32_t HISTORY_DB_OPEN_DELAY();

// Opens the database when file is not positive: waits delay_cs first, opens
// it, SETMODE 91 with 3. 0 or the file-system error (logged "UNABLE TO OPEN
// FILE"; file stays -1).
int16_t HSTXXDB_OPEN(const char* name, int16_t length, int16_t& file, int32_t delay_cs);
void HSTXXDB_CLOSE(int16_t& file);

// What HSTXXDB_WRITE did.
// HX_NO_SPACE: the volume has no space for the record (error 43) and one
// round of delete-on-full did not make room (only when asked to hold).
// HX_HELD: the writer role holds the record to write it when it can.
enum : int16_t { HX_WRITTEN = 0, HX_DUPLICATE = 1, HX_DROPPED = 2, HX_HISTORY_OFF = 3, HX_NO_SPACE = 4, HX_HELD = 5 };

// Writes one HSTXXDB_RECORD (its record_length becomes data_length + 24).
// Errors 43 and 45 make room by delete-on-full and try again; when that frees
// nothing the record is dropped and logged. Other errors log "UNABLE TO
// WRITE", wait, close and try again until the write is done, except errors
// of the record itself (21, 22), which drop it with a log line. A record that
// is not a sound HSTXXDB_RECORD is dropped. Returns 0.
// hold_on_no_space: a volume without space (error 43) gets one round of
// delete-on-full; when the write still finds no space the record is left
// to the caller (HX_NO_SPACE) instead of being dropped or retried here.
int16_t HSTXXDB_WRITE(const char* name, int16_t length, int16_t& file, uint8_t* record, int16_t* outcome = nullptr,
                      bool hold_on_no_space = false);

// Frees at least 12,288 bytes of whole records of the kind whose oldest
// record is the oldest of the file. Returns the bytes freed (0 nothing).
int32_t HST01DB_DELETE_ON_FULL_FILE(int16_t file);
// Positions at {kind} (mode 0 approximate, 1 generic; compare length 2) and
// reads one record. -1 when read.
int16_t HST01DB_READ_FOR_DELETE(int16_t kind, int16_t file, int16_t mode, int16_t& error, uint8_t* buffer,
                                int32_t* count_read = nullptr);
// Deletes the record just read. -1 when the error is 0 or 11.
int16_t HST01DB_DELETE_RECORD(int16_t file, int16_t& error, uint8_t* buffer);
// Deletes the records of one kind older than the entry's delete age. -1 when
// the file is still open (or nothing was to be done), 0 when an error closed
// it. now: the current Julian timestamp (0: read the clock for each record).
int16_t HSTXXDB_DELETE(const HISTORY_DB_ENTRY& entry, int16_t kind, int16_t& file, int64_t now = 0);

// Walks the entity records of one HSTXXDB_RECORD from position 0 (the
// caller's; start with 0). -1 with the next entity (entity points into the
// record, length its rec_length), 0 at the end. A record whose data length
// passes its 3976 bytes, or an entity whose rec_length is below 10, passes
// the data, or whose packed lengths pass it ends the walk with 0 and is
// logged once: the walk over that record never loops.
int16_t HSTXXDB_NEXT_ENTITY(const uint8_t* record, int32_t& position, const uint8_t*& entity,
                            int16_t* length = nullptr, int32_t available = HX_RECORD_MAX);

// --- The HST01DB writer role ("DB-HST01DB") of a general server. ---------
struct HST01DB_SEEN;
struct HST01DB_HELD;
// The most record bytes the writer holds while the volume has no space: at
// 4000 bytes a record at least 4,194 records; the development host's family
// stores about 3.3 KB an interval, so 16 MB hold hours of 5-s intervals.
constexpr int64_t HST01DB_HELD_MAX_BYTES = 16LL * 1024 * 1024;
struct HST01DB_WRITER {
  int16_t file;            // -1 while not open
  int64_t written, duplicates, dropped, refused;
  HST01DB_SEEN* seen;      // what the file holds of the latest intervals
  HST01DB_HELD* held;      // records waiting for space, oldest first
  int64_t held_records, held_bytes;  // waiting now
  int64_t held_dropped;    // dropped, oldest first, past HST01DB_HELD_MAX_BYTES
};
void HST01DB_WRITER_INIT(HST01DB_WRITER& writer);
// The longest history-write message: up to seven whole records.
constexpr int32_t HST01DB_MESSAGE_MAX = 30000;
// One history-write message (process-control type 7): data is one
// HSTXXDB_RECORD or several back to back (the records of one interval's
// batch), length the bytes received. The records of one message are written
// in one transaction of the file: a writer that dies before its reply has
// written none of them. A message that is not a sound
// record is refused (logged, counted) and nothing is written. Returns the
// outcome (HX_WRITTEN, HX_DUPLICATE, HX_DROPPED, HX_HISTORY_OFF) or -1 refused.
//
// The write is idempotent: an interval holds each entity record once. The
// writer knows what the file holds of each kind and interval it writes (read
// from the file at its first record of that interval): entity records that
// an earlier record of the interval holds already (the same CPU; the same
// process by name, CPU, PIN and creation time; the interval's one system
// record) are left out, and a record whose sequence number the file holds
// already takes the next free one. So a record sent again after a writer
// died is written once, and a main process that took over, whose sequence
// numbers begin again at 1, adds only what is new.
//
// A volume without space loses nothing: a record that finds no space is held
// in memory (HX_HELD), as is every later one while any waits, and the held
// records are written, oldest first, at the next messages once there is
// room. Past HST01DB_HELD_MAX_BYTES the oldest held records are dropped and
// counted. The home terminal hears when writing stopped, how many records
// wait (at most once a minute), the first drop, and when it caught up.
int16_t HST01DB_WRITER_MESSAGE(HST01DB_WRITER& writer, const void* data, int32_t length);
// The identity of an entity record within its kind and interval, as bytes
// (empty for the system record, of which an interval has one). Returns its
// length.
int16_t HST01DB_ENTITY_KEY(int16_t kind, const uint8_t* entity, int16_t length, char* key, int16_t key_max);
void HST01DB_WRITER_CLOSE(HST01DB_WRITER& writer);

// The 14-digit GMT text of a timestamp and back (0 when not a valid time).
void HISTORY_INTERVAL_TEXT(int64_t timestamp, char* text14);
int64_t HISTORY_INTERVAL_TIME(const char* text14);
