// What the two halves of the key-sequenced files share: an open file's
// handle (its SQLite connection, its position and the records read ahead),
// a prepared statement for the length of a call, and the routines each half
// offers the other. Used inside server/platform/files only: keyseq.cpp
// creates, opens, writes, folds and checks the files, keyseq_read.cpp
// positions and reads them, keyseq_log.cpp keeps the record log beside a
// file.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/keyseq.h"

// The record log beside a file (`<file>.klog`): what one opener (the one
// that asked for it, KS_USE_LOG) writes is appended there, durable as a
// commit of the database is, and folded into the database in large steps.
// Every open of the file reads the log's records with the database's.
// The log: a header (magic, generation) and entries [length, crc, record];
// the generation changes whenever a fold empties it.
using LOG_MAP = std::map<std::string, std::string>;  // key -> record

// The records parsed from one generation of a log, up to its end. Once
// other opens may hold it (shared), it is never changed again: an open
// that parses more makes its own copy and offers that to the others.
struct LOG_PARSED {
  dev_t dev = 0;
  ino_t ino = 0;
  uint64_t gen = 0;
  int64_t end = 0;    // the bytes parsed
  int64_t bytes = 0;  // the bytes of the records in recs
  LOG_MAP recs;
};

struct KS_LOG {
  std::string path;
  int fd = -1;
  bool writer = false;         // this open appends its writes here
  int64_t fold_bytes = 0;      // the writer folds once the log holds this much
  int64_t retry_fold_at = 0;   // after a failed fold: the log's end to try again at
  // The records parsed, shared with the process's other opens of the same
  // log (the writer keeps its own copy, which its appends extend).
  std::shared_ptr<LOG_PARSED> parsed;
  bool shared = false;         // parsed may be held by other opens: never changed
  // Of parsed, kept here for the reads: its generation, end (0: no log
  // seen) and record bytes.
  uint64_t gen = 0;
  int64_t end = 0;
  int64_t bytes = 0;
  int64_t size = 0;            // the file's size at the last look
  const LOG_MAP& recs() const;
  int64_t looked_version = -2; // the data version at the last look for the file
  // The records and bytes of the log the database does not hold, as last
  // counted, and the log's generation and end and the data version then.
  int64_t counted_records = 0, counted_bytes = 0;
  uint64_t counted_gen = 0;
  int64_t counted_end = -1, counted_version = -1;
  // A write run of the writer: its records, appended at its end.
  std::vector<std::string> pending;
  std::set<std::string> pending_keys;
  int64_t pending_bytes = 0;
};

struct KS_FILE {
  sqlite3* db = nullptr;
  std::string path;
  KS_LOG log;
  bool read_only = false;
  int16_t key_offset = 0;
  int16_t key_length = 0;
  int32_t record_length = 0;
  // The position: bounds of the key range and the reading direction.
  bool reverse = false;
  bool lo_set = false, lo_incl = true;
  bool hi_set = false, hi_incl = true;
  std::string lo, hi;
  // The last key read (the next read starts after it); while there is a
  // current record, it is that record's key.
  bool have_last = false;
  std::string last;
  bool have_current = false;
  std::map<int, sqlite3_stmt*> reads;  // read statements by shape
  // Read-ahead: the records that follow the last key read, fetched by the
  // query that found it, kept only while nothing has been committed to the
  // file since (its data version) and this handle has neither positioned
  // nor written. The batch starts at one record after a positioning and
  // doubles with each refill (up to kAheadRecords records or kAheadBytes),
  // so a keyed lookup costs no more than before and a long scan queries
  // seldom.
  // The first ahead_count entries: where each key and record lies in
  // ahead_bytes (both kept for the next batch, so refilling does not
  // allocate).
  struct AHEAD {
    size_t key_at, key_length, record_at, record_length;
  };
  std::vector<AHEAD> ahead;
  std::vector<char> ahead_bytes;  // grows, never shrinks; ahead_used in use
  size_t ahead_used = 0;
  size_t ahead_count = 0;
  size_t ahead_next = 0;
  int ahead_limit = 1;
  bool ahead_fresh = true;  // no read since the last positioning or write
  int64_t ahead_version = -1;
  // The log's generation and end when the records ahead were read.
  uint64_t ahead_log_gen = 0;
  int64_t ahead_log_end = 0;
  // The read run (KS_READ_RUN_BEGIN) in which the records ahead were last
  // known current; 0 none.
  uint64_t ahead_run = 0;
  sqlite3_stmt* version = nullptr;
  // Reads take the key from the record (every record holds it at the key
  // offset); a record found shorter than that makes the reads of this open
  // ask for the key column as well.
  bool keyed_reads = false;
  // A write run (KS_WRITE_RUN_BEGIN) holds one transaction open over the
  // writes; run_lost: the error with which SQLite undid the whole run.
  bool write_run = false;
  int16_t run_lost = 0;
  // The database file's identity while this handle has it open.
  bool counted = false;
  std::pair<dev_t, ino_t> id{};
};

namespace ks_parts {

// One prepared statement for the length of a call.
struct STMT {
  sqlite3_stmt* s = nullptr;
  int rc = SQLITE_OK;
  STMT(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
  ~STMT() { sqlite3_finalize(s); }
  STMT(const STMT&) = delete;
  STMT& operator=(const STMT&) = delete;
  void blob(int i, const std::string& v) { sqlite3_bind_blob(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT); }
  void blob(int i, const char* p, int n) { sqlite3_bind_blob(s, i, p, n, SQLITE_TRANSIENT); }
  void i64(int i, int64_t v) { sqlite3_bind_int64(s, i, v); }
  int step() { return sqlite3_step(s); }
};

// A SQLite result code as a file-system error (0 for success).
int16_t map_sqlite(sqlite3* db, int rc);
// One or more statements without parameters.
int exec(sqlite3* db, const char* sql);

// The file's data version: it changes whenever another connection commits.
int64_t data_version(KS_FILE* f);

// The record log (keyseq_log.cpp). log_refresh brings the handle's copy of
// the log up to date (looking for the file again when the data version v
// moved while none was open); the writer's start makes the log and folds
// what a crash left in it.
void log_refresh(KS_FILE* f, int64_t v);
bool log_open_existing(KS_FILE* f);
int16_t log_append(KS_FILE* f, const std::vector<std::string>& records);
// Empties the log: a new generation, the entries gone.
int16_t log_reset(KS_FILE* f);
void log_close(KS_FILE* f);
// The log's lock (flock of the log file): appends, folds and writes of other
// opens that must see the log whole. held is false when there is no log.
struct LOG_LOCK {
  int fd = -1;
  bool held = false;
  explicit LOG_LOCK(KS_FILE* f);
  ~LOG_LOCK();
  LOG_LOCK(const LOG_LOCK&) = delete;
  LOG_LOCK& operator=(const LOG_LOCK&) = delete;
};
// Folds the log into the database (keyseq.cpp): one transaction inserting
// every logged record whose key is not there yet, then the log emptied. The
// caller holds the log's lock.
int16_t log_fold(KS_FILE* f);

// Forgets the records read ahead (after a positioning or a write).
void drop_read_ahead(KS_FILE* f);
// Back to the whole file, read forward from its start.
void reset_position(KS_FILE* f);

}  // namespace ks_parts
