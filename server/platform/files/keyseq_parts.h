// What the two halves of the key-sequenced files share: an open file's
// handle (its SQLite connection, its position and the records read ahead),
// a prepared statement for the length of a call, and the routines each half
// offers the other. Used inside server/platform/files only: keyseq.cpp
// creates, opens, writes and checks the files, keyseq_read.cpp positions
// and reads them.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/keyseq.h"

struct KS_FILE {
  sqlite3* db = nullptr;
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

// Forgets the records read ahead (after a positioning or a write).
void drop_read_ahead(KS_FILE* f);
// Back to the whole file, read forward from its start.
void reset_position(KS_FILE* f);

}  // namespace ks_parts
