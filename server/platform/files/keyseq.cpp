// Key-sequenced files on SQLite: the file itself. Creating one (built aside
// and linked into place), opening and closing it (the database files open
// here are counted, so that none is opened and closed again behind SQLite's
// locks), its definition and quota, the writes of a record
// (insert, update and delete of the current one, purge) under that quota,
// and the check of a whole file. Positioning and reading: keyseq_read.cpp.
#include "platform/files/keyseq.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/errors.h"
#include "platform/files/keyseq_parts.h"

namespace ks_parts {

int16_t map_sqlite(sqlite3* db, int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK: case SQLITE_DONE: case SQLITE_ROW: return FEOK;
    case SQLITE_FULL: return FENOSPACE;
    case SQLITE_BUSY: case SQLITE_LOCKED: return FETIMEDOUT;
    case SQLITE_CONSTRAINT: return FEDUP;
    case SQLITE_PERM: case SQLITE_AUTH: case SQLITE_READONLY: return FESECVIOL;
    case SQLITE_CANTOPEN: return FENOTFOUND;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: case SQLITE_SCHEMA: return FEBADFILE;
    case SQLITE_IOERR: {
      int e = db ? sqlite3_system_errno(db) : 0;
      if (e == ENOSPC || e == EDQUOT || e == EFBIG) return FENOSPACE;
      return FEINVALOP;
    }
    default: return FEINVALOP;
  }
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

}  // namespace ks_parts

using namespace ks_parts;

namespace {

const char k_magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// A write transaction that rolls back unless committed; inside a write run
// a savepoint of the run's transaction.
struct TXN {
  sqlite3* db;
  int rc;
  bool open = false;
  bool nested = false;
  explicit TXN(sqlite3* d) : db(d) {
    nested = sqlite3_get_autocommit(db) == 0;
    rc = exec(db, nested ? "SAVEPOINT ks_op" : "BEGIN IMMEDIATE");
    open = rc == SQLITE_OK;
  }
  int commit() {
    rc = exec(db, nested ? "RELEASE ks_op" : "COMMIT");
    if (rc == SQLITE_OK) open = false;
    return rc;
  }
  ~TXN() {
    if (!open) return;
    if (!nested) exec(db, "ROLLBACK");
    else if (sqlite3_get_autocommit(db) == 0) exec(db, "ROLLBACK TO ks_op; RELEASE ks_op");
  }
};

// After a write of a run failed: SQLite may have undone the whole run.
int16_t run_checked(KS_FILE* f, int16_t e) {
  if (e != FEOK && f->write_run && f->run_lost == 0 && sqlite3_get_autocommit(f->db) != 0) f->run_lost = e;
  return e;
}

// A read transaction: every statement inside it sees the file as one
// moment left it, however other openers write meanwhile.
struct SNAPSHOT {
  sqlite3* db;
  bool open;
  explicit SNAPSHOT(sqlite3* d) : db(d), open(exec(db, "BEGIN") == SQLITE_OK) {}
  ~SNAPSHOT() {
    if (open) exec(db, "COMMIT");
  }
};

// The bytes and records in use. A file whose quota fits in 31 bits keeps
// them in the database header (user version and application id: bytes and
// records, ks_meta's columns -1), on page 1, which a commit that adds a page
// writes anyway: kept in ks_meta, their own page went whole into the log of
// every commit (one page in six of a history batch's commit). Files made
// before, and files without a quota or past 31 bits, keep them in ks_meta.
struct USAGE {
  int64_t used = 0, max = 0, records = 0;
  bool in_header = false;
};

constexpr const char* k_usage_sql =
    "SELECT used_bytes, max_bytes, records, (SELECT user_version FROM pragma_user_version()),"
    " (SELECT application_id FROM pragma_application_id()) FROM ks_meta WHERE id = 1";

bool header_counts_fit(int64_t max_bytes) { return max_bytes > 0 && max_bytes <= INT32_MAX; }

void usage_from(sqlite3_stmt* s, int first, USAGE& u) {
  u.used = sqlite3_column_int64(s, first);
  u.max = sqlite3_column_int64(s, first + 1);
  u.records = sqlite3_column_int64(s, first + 2);
  u.in_header = u.used < 0;
  if (u.in_header) {
    u.used = sqlite3_column_int64(s, first + 3);
    u.records = sqlite3_column_int64(s, first + 4);
  }
}

int read_usage(sqlite3* db, USAGE& u) {
  STMT q(db, k_usage_sql);
  if (q.rc != SQLITE_OK) return q.rc;
  int rc = q.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  usage_from(q.s, 0, u);
  return SQLITE_OK;
}

int write_header_counts(sqlite3* db, int64_t used, int64_t records) {
  if (used < 0 || used > INT32_MAX || records < 0 || records > INT32_MAX) return SQLITE_CORRUPT;
  return exec(db, ("PRAGMA user_version=" + std::to_string(used) + ";PRAGMA application_id=" +
                   std::to_string(records))
                      .c_str());
}

// Adds to the counts read in u (in the same transaction).
int add_usage(sqlite3* db, USAGE& u, int64_t bytes, int64_t records) {
  if (u.in_header) {
    int rc = write_header_counts(db, u.used + bytes, u.records + records);
    if (rc == SQLITE_OK) u.used += bytes, u.records += records;
    return rc;
  }
  STMT q(db, "UPDATE ks_meta SET used_bytes = used_bytes + ?1, records = records + ?2 WHERE id = 1");
  if (q.rc != SQLITE_OK) return q.rc;
  q.i64(1, bytes);
  q.i64(2, records);
  int rc = q.step();
  if (rc != SQLITE_DONE) return rc;
  u.used += bytes, u.records += records;
  return SQLITE_OK;
}

// The length of the record with key k: SQLITE_ROW with len set, or SQLITE_DONE.
int record_length_of(sqlite3* db, const std::string& k, int64_t& len) {
  STMT q(db, "SELECT length(r) FROM ks_rec WHERE k = ?1");
  if (q.rc != SQLITE_OK) return q.rc;
  q.blob(1, k);
  int rc = q.step();
  if (rc == SQLITE_ROW) len = sqlite3_column_int64(q.s, 0);
  return rc;
}

}  // namespace

namespace {

// The database files this process has open. SQLite's locks on a file are
// POSIX record locks, which the kernel drops for the whole process as soon
// as any descriptor of that file is closed: a file open here must never be
// opened and closed again behind SQLite's back, or another process takes
// this one's WAL for its own and removes it, and what this process writes
// from then on is lost.
std::mutex g_open_mutex;
std::map<std::pair<dev_t, ino_t>, int>& open_files() {
  static std::map<std::pair<dev_t, ino_t>, int> m;
  return m;
}

bool open_here(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::lock_guard<std::mutex> lock(g_open_mutex);
  return open_files().count({st.st_dev, st.st_ino}) != 0;
}

void count_open(KS_FILE* f, const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return;
  std::lock_guard<std::mutex> lock(g_open_mutex);
  f->id = {st.st_dev, st.st_ino};
  f->counted = true;
  ++open_files()[f->id];
}

void count_close(KS_FILE* f) {
  if (!f->counted) return;
  std::lock_guard<std::mutex> lock(g_open_mutex);
  auto it = open_files().find(f->id);
  if (it != open_files().end() && --it->second <= 0) open_files().erase(it);
}

}  // namespace

bool KS_IS_KEYSEQ_FILE(const std::string& path) {
  // Only a key-sequenced file is ever open through SQLite here.
  if (open_here(path)) return true;
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  char head[16];
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  return n == 16 && std::memcmp(head, k_magic, 16) == 0;
}

int16_t KS_CREATE(const std::string& path, int16_t key_offset, int16_t key_length, int32_t record_length,
                  int64_t max_bytes, unsigned mode) {
  if (key_length < 1 || key_length > 255 || key_offset < 0 || record_length < 1 ||
      key_offset + key_length > record_length)
    return FEBADCOUNT;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) return FEDUP;
  // Build the database under a temporary name and link it into place, so no
  // process ever sees a half-made file and two creators cannot both win.
  std::string tmp = path + "." + std::to_string(getpid()) + ".new";
  ::unlink(tmp.c_str());
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(tmp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  int16_t err = FEOK;
  // Pages large enough that a leaf holds a whole record of the longest
  // length with its key: a longer record would go on to overflow pages, a
  // further page read for every record a scan passes. Set before anything
  // is written; the file keeps it.
  if (rc == SQLITE_OK) {
    const int64_t payload = int64_t{key_length} + record_length + 16;
    int page = 4096;
    while (page < 65536 && (page - 12) * 64 / 255 - 23 < payload) page *= 2;
    rc = exec(db, ("PRAGMA page_size=" + std::to_string(page)).c_str());
  }
  if (rc == SQLITE_OK) rc = exec(db, "PRAGMA journal_mode=WAL");
  if (rc == SQLITE_OK)
    rc = exec(db,
              "BEGIN;"
              "CREATE TABLE ks_meta(id INTEGER PRIMARY KEY CHECK (id = 1), key_offset INTEGER NOT NULL,"
              " key_length INTEGER NOT NULL, record_length INTEGER NOT NULL, max_bytes INTEGER NOT NULL,"
              " used_bytes INTEGER NOT NULL, records INTEGER NOT NULL);"
              "CREATE TABLE ks_rec(k BLOB PRIMARY KEY, r BLOB NOT NULL) WITHOUT ROWID;");
  if (rc == SQLITE_OK) {
    const int64_t counts = header_counts_fit(max_bytes) ? -1 : 0;
    STMT ins(db, "INSERT INTO ks_meta VALUES (1, ?1, ?2, ?3, ?4, ?5, ?5)");
    rc = ins.rc;
    if (rc == SQLITE_OK) {
      ins.i64(1, key_offset);
      ins.i64(2, key_length);
      ins.i64(3, record_length);
      ins.i64(4, max_bytes);
      ins.i64(5, counts);
      rc = ins.step();
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
  if (rc != SQLITE_OK) err = map_sqlite(db, rc);
  sqlite3_close(db);
  if (err == FEOK) {
    ::chmod(tmp.c_str(), mode);
    // A record log without its file (the file removed behind the system's
    // back) belongs to no file: its records are not the new file's.
    ::unlink((path + ".klog").c_str());
    if (::link(tmp.c_str(), path.c_str()) != 0) err = errno == EEXIST ? FEDUP : FEINVALOP;
  }
  ::unlink(tmp.c_str());
  ::unlink((tmp + "-wal").c_str());
  ::unlink((tmp + "-shm").c_str());
  return err;
}

int16_t KS_OPEN(const std::string& path, bool read_only, KS_FILE** out) {
  *out = nullptr;
  if (!KS_IS_KEYSEQ_FILE(path)) return FEBADFILE;
  sqlite3* db = nullptr;
  // Opened read-write even for readers: a WAL reader needs to write the
  // shared-memory index. Read-only opens are enforced above SQLite.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK && read_only) {
    sqlite3_close(db);
    db = nullptr;
    rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  }
  if (rc != SQLITE_OK) {
    int16_t e = map_sqlite(db, rc);
    sqlite3_close(db);
    return e;
  }
  sqlite3_busy_timeout(db, 10000);
  exec(db, "PRAGMA synchronous=NORMAL");
  // The savepoint of a write inside a write run journals in memory (a few
  // pages), not in a temporary file written for every write.
  exec(db, "PRAGMA temp_store=MEMORY");
  // The log is folded into the file once it holds about 4 MB, whatever the
  // page size (SQLite's 1,000 pages are 16 MB of the history files' 16 KiB
  // pages), and cut back to that after a checkpoint has emptied it.
  {
    STMT q(db, "PRAGMA page_size");
    const int page = q.rc == SQLITE_OK && q.step() == SQLITE_ROW ? sqlite3_column_int(q.s, 0) : 4096;
    const int pages = std::max(64, (4 << 20) / std::max(512, page));
    exec(db, ("PRAGMA wal_autocheckpoint=" + std::to_string(pages)).c_str());
    exec(db, "PRAGMA journal_size_limit=4194304");
  }
  auto* f = new KS_FILE;
  f->db = db;
  f->read_only = read_only;
  f->path = path;
  f->log.path = path + ".klog";
  int16_t e = FEOK;
  {
    STMT q(db, "SELECT key_offset, key_length, record_length FROM ks_meta WHERE id = 1");
    rc = q.rc == SQLITE_OK ? q.step() : q.rc;
    if (rc == SQLITE_ROW) {
      f->key_offset = static_cast<int16_t>(sqlite3_column_int(q.s, 0));
      f->key_length = static_cast<int16_t>(sqlite3_column_int(q.s, 1));
      f->record_length = sqlite3_column_int(q.s, 2);
    } else {
      e = rc == SQLITE_DONE || rc == SQLITE_ERROR ? int16_t{FEBADFILE} : map_sqlite(db, rc);
    }
  }
  if (e != FEOK) {
    KS_CLOSE(f);
    return e;
  }
  count_open(f, path);
  log_refresh(f, -1);
  *out = f;
  return FEOK;
}

void KS_CLOSE(KS_FILE* f) {
  if (f == nullptr) return;
  if (f->log.writer) {
    // The log goes into the database at the writer's close; when it cannot
    // (no space), the next writer's open folds it.
    if (f->write_run) KS_WRITE_RUN_END(f, false);
    LOG_LOCK lock(f);
    if (lock.held) log_fold(f);
  }
  log_close(f);
  count_close(f);
  for (auto& [shape, s] : f->reads) sqlite3_finalize(s);
  sqlite3_finalize(f->version);
  sqlite3_close(f->db);
  delete f;
}

namespace {

// The definition and counts the database holds (the record log left out).
int16_t db_meta(KS_FILE* f, KS_META& m) {
  // One statement, so the size is of the same commit as the counts.
  STMT q(f->db,
         "SELECT key_offset, key_length, record_length, used_bytes, max_bytes, records,"
         " (SELECT user_version FROM pragma_user_version()), (SELECT application_id FROM pragma_application_id()),"
         " (SELECT page_count FROM pragma_page_count()) * (SELECT page_size FROM pragma_page_size())"
         " FROM ks_meta WHERE id = 1");
  int rc = q.rc == SQLITE_OK ? q.step() : q.rc;
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? int16_t{FEBADFILE} : map_sqlite(f->db, rc);
  USAGE u;
  usage_from(q.s, 3, u);
  m.key_offset = static_cast<int16_t>(sqlite3_column_int(q.s, 0));
  m.key_length = static_cast<int16_t>(sqlite3_column_int(q.s, 1));
  m.record_length = sqlite3_column_int(q.s, 2);
  m.max_bytes = u.max;
  m.used_bytes = u.used;
  m.records = u.records;
  m.file_bytes = sqlite3_column_int64(q.s, 8);
  return FEOK;
}

// Whether the database holds a record of key k (SQLITE_ROW yes, SQLITE_DONE no).
int db_has(sqlite3* db, const std::string& k) {
  STMT q(db, "SELECT 1 FROM ks_rec WHERE k = ?1");
  if (q.rc != SQLITE_OK) return q.rc;
  q.blob(1, k);
  return q.step();
}

}  // namespace

int16_t KS_GET_META(KS_FILE* f, KS_META& m) {
  // The log first: a fold commits before it empties the log, so a record
  // being folded is seen in one or both, never in neither.
  const int64_t version = data_version(f);
  log_refresh(f, version);
  KS_LOG& l = f->log;
  if (l.recs().empty()) return db_meta(f, m);
  SNAPSHOT snap(f->db);
  if (int16_t e = db_meta(f, m)) return e;
  // A record both in the log and in the database (a fold cut short) counts
  // once; counted again only when the log or the database changed.
  if (version < 0 || version != l.counted_version || l.gen != l.counted_gen || l.end != l.counted_end) {
    STMT q(f->db, "SELECT 1 FROM ks_rec WHERE k = ?1");
    if (q.rc != SQLITE_OK) return map_sqlite(f->db, q.rc);
    int64_t records = 0, bytes = 0;
    for (const auto& [k, r] : l.recs()) {
      q.blob(1, k);
      int rc = q.step();
      sqlite3_reset(q.s);
      if (rc == SQLITE_DONE) {
        records += 1;
        bytes += static_cast<int64_t>(r.size());
      } else if (rc != SQLITE_ROW) {
        return map_sqlite(f->db, rc);
      }
    }
    l.counted_records = records, l.counted_bytes = bytes;
    l.counted_gen = l.gen, l.counted_end = l.end, l.counted_version = version;
  }
  m.records += l.counted_records;
  m.used_bytes += l.counted_bytes;
  m.file_bytes += std::max<int64_t>(0, l.size - 16);
  return FEOK;
}

int16_t KS_SET_MAX_BYTES(KS_FILE* f, int64_t max_bytes) {
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  USAGE u;
  int rc = read_usage(f->db, u);
  if (rc != SQLITE_OK) return map_sqlite(f->db, rc);
  // A quota that no longer fits the header's counts takes them into ks_meta.
  const bool to_meta = u.in_header && !header_counts_fit(max_bytes);
  STMT q(f->db,
         to_meta ? "UPDATE ks_meta SET max_bytes = ?1, used_bytes = ?2, records = ?3 WHERE id = 1"
                 : "UPDATE ks_meta SET max_bytes = ?1 WHERE id = 1");
  if (q.rc != SQLITE_OK) return map_sqlite(f->db, q.rc);
  q.i64(1, max_bytes);
  if (to_meta) {
    q.i64(2, u.used);
    q.i64(3, u.records);
  }
  if ((rc = q.step()) != SQLITE_DONE) return map_sqlite(f->db, rc);
  if (to_meta && (rc = write_header_counts(f->db, 0, 0)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  return FEOK;
}

int16_t KS_KEY_LENGTH(KS_FILE* f) { return f->key_length; }

int16_t ks_parts::log_fold(KS_FILE* f) {
  KS_LOG& l = f->log;
  if (l.fd < 0) return FEOK;
  if (sqlite3_get_autocommit(f->db) == 0) return FEINVALOP;
  log_refresh(f, -1);
  if (l.end == 0) return FEOK;  // no sound header: nothing in it
  if (l.recs().empty()) return l.size > l.end ? log_reset(f) : int16_t{FEOK};
  // The records the log took were within the quota then: they go in
  // whatever it says now. One whose key is there already (a fold cut short
  // by a crash) is left out.
  // The commit is synced before the log is cut: the records are then on
  // the disk in the database or still in the log.
  exec(f->db, "PRAGMA synchronous=FULL");
  int16_t err = FEOK;
  {
    TXN t(f->db);
    USAGE u;
    int rc = t.open ? read_usage(f->db, u) : t.rc;
    STMT ins(f->db, "INSERT OR IGNORE INTO ks_rec(k, r) VALUES (?1, ?2)");
    if (rc == SQLITE_OK) rc = ins.rc;
    int64_t bytes = 0, records = 0;
    for (auto it = l.recs().begin(); rc == SQLITE_OK && it != l.recs().end(); ++it) {
      ins.blob(1, it->first);
      ins.blob(2, it->second);
      rc = ins.step();
      sqlite3_reset(ins.s);
      if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
        if (sqlite3_changes(f->db) > 0) bytes += static_cast<int64_t>(it->second.size()), ++records;
      }
    }
    if (rc == SQLITE_OK) rc = add_usage(f->db, u, bytes, records);
    if (rc == SQLITE_OK) rc = t.commit();
    if (rc != SQLITE_OK) err = map_sqlite(f->db, rc);
  }
  exec(f->db, "PRAGMA synchronous=NORMAL");
  if (err != FEOK) return err;
  drop_read_ahead(f);
  return log_reset(f);
}

namespace {

int16_t check_record(KS_FILE* f, const char* record, int32_t length) {
  if (f->read_only) return FESECVIOL;
  if (record == nullptr) return FEMISSPARM;
  if (length < f->key_offset + f->key_length || length > f->record_length) return FEBADCOUNT;
  return FEOK;
}

}  // namespace

namespace {

// The log writer folds once the log holds its fold size (after a fold that
// failed, a quarter of that later again). The caller holds the log's lock.
void maybe_fold(KS_FILE* f) {
  KS_LOG& l = f->log;
  if (l.end < l.fold_bytes || l.end < l.retry_fold_at) return;
  if (log_fold(f) != FEOK) l.retry_fold_at = l.end + l.fold_bytes / 4;
}

// An insert of the log's writer: checked against the database and the log
// (a duplicate key, the quota), then appended, or kept for the run's end.
int16_t log_insert(KS_FILE* f, const char* record, int32_t length) {
  drop_read_ahead(f);
  if (int16_t e = check_record(f, record, length)) return e;
  KS_LOG& l = f->log;
  if (!f->write_run) log_refresh(f, -1);
  std::string key(record + f->key_offset, static_cast<size_t>(f->key_length));
  if (l.recs().count(key) != 0 || l.pending_keys.count(key) != 0) return FEDUP;
  int rc = db_has(f->db, key);
  if (rc == SQLITE_ROW) return FEDUP;
  if (rc != SQLITE_DONE) return map_sqlite(f->db, rc);
  USAGE u;
  if ((rc = read_usage(f->db, u)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if (u.max > 0 && u.used + l.bytes + l.pending_bytes + length > u.max) return FEFILEFULL;
  if (f->write_run) {
    l.pending.emplace_back(record, static_cast<size_t>(length));
    l.pending_keys.insert(std::move(key));
    l.pending_bytes += length;
    return FEOK;
  }
  LOG_LOCK lock(f);
  if (!lock.held) return FEINVALOP;
  log_refresh(f, -1);
  if (int16_t e = log_append(f, {std::string(record, static_cast<size_t>(length))})) return e;
  maybe_fold(f);
  return FEOK;
}

void drop_pending(KS_LOG& l) {
  l.pending.clear();
  l.pending_keys.clear();
  l.pending_bytes = 0;
}

// Before a write of another open that changes the record of key k (empty:
// only reads the log): the log read under its lock, and folded first when
// it holds k, so the write acts on the database alone. Inside a transaction
// of this open's own a fold cannot commit apart from it: 2.
int16_t log_before_write(KS_FILE* f, const LOG_LOCK& lock, const std::string* k) {
  if (!lock.held) return FEOK;
  log_refresh(f, -1);
  if (k == nullptr || f->log.recs().count(*k) == 0) return FEOK;
  if (sqlite3_get_autocommit(f->db) == 0) return FEINVALOP;
  return log_fold(f);
}

}  // namespace

static int16_t KS_INSERT_OP(KS_FILE* f, const char* record, int32_t length) {
  if (f->log.writer) return log_insert(f, record, length);
  drop_read_ahead(f);
  if (int16_t e = check_record(f, record, length)) return e;
  LOG_LOCK lock(f);
  log_before_write(f, lock, nullptr);
  if (f->log.recs().count(std::string(record + f->key_offset, static_cast<size_t>(f->key_length))) != 0) return FEDUP;
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  USAGE u;
  if (int rc = read_usage(f->db, u); rc != SQLITE_OK) return map_sqlite(f->db, rc);
  STMT ins(f->db, "INSERT INTO ks_rec(k, r) VALUES (?1, ?2)");
  if (ins.rc != SQLITE_OK) return map_sqlite(f->db, ins.rc);
  ins.blob(1, record + f->key_offset, f->key_length);
  ins.blob(2, record, length);
  int rc = ins.step();
  if ((rc & 0xff) == SQLITE_CONSTRAINT) return FEDUP;
  if (rc != SQLITE_DONE) return map_sqlite(f->db, rc);
  // The quota is checked after the duplicate test, so a duplicate in a full
  // file still answers 10.
  if (u.max > 0 && u.used + f->log.bytes + length > u.max) return FEFILEFULL;
  if ((rc = add_usage(f->db, u, length, 1)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  return FEOK;
}

static int16_t KS_UPDATE_CURRENT_OP(KS_FILE* f, const char* record, int32_t length) {
  drop_read_ahead(f);
  if (int16_t e = check_record(f, record, length)) return e;
  if (!f->have_current) return FENOTFOUND;
  if (std::memcmp(record + f->key_offset, f->last.data(), f->last.size()) != 0) return FEINVALOP;
  LOG_LOCK lock(f);
  if (int16_t e = log_before_write(f, lock, &f->last)) return e;
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  int64_t old_len = 0;
  int rc = record_length_of(f->db, f->last, old_len);
  if (rc == SQLITE_DONE) return FENOTFOUND;
  if (rc != SQLITE_ROW) return map_sqlite(f->db, rc);
  USAGE u;
  if ((rc = read_usage(f->db, u)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if (u.max > 0 && length > old_len && u.used + f->log.bytes - old_len + length > u.max) return FEFILEFULL;
  STMT up(f->db, "UPDATE ks_rec SET r = ?2 WHERE k = ?1");
  if (up.rc != SQLITE_OK) return map_sqlite(f->db, up.rc);
  up.blob(1, f->last);
  up.blob(2, record, length);
  if ((rc = up.step()) != SQLITE_DONE) return map_sqlite(f->db, rc);
  if ((rc = add_usage(f->db, u, length - old_len, 0)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  return FEOK;
}

static int16_t KS_DELETE_CURRENT_OP(KS_FILE* f) {
  drop_read_ahead(f);
  if (f->read_only) return FESECVIOL;
  if (!f->have_current) return FENOTFOUND;
  LOG_LOCK lock(f);
  if (int16_t e = log_before_write(f, lock, &f->last)) return e;
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  int64_t old_len = 0;
  int rc = record_length_of(f->db, f->last, old_len);
  if (rc == SQLITE_DONE) {
    f->have_current = false;
    return FENOTFOUND;
  }
  if (rc != SQLITE_ROW) return map_sqlite(f->db, rc);
  USAGE u;
  if ((rc = read_usage(f->db, u)) != SQLITE_OK) return map_sqlite(f->db, rc);
  STMT del(f->db, "DELETE FROM ks_rec WHERE k = ?1");
  if (del.rc != SQLITE_OK) return map_sqlite(f->db, del.rc);
  del.blob(1, f->last);
  if ((rc = del.step()) != SQLITE_DONE) return map_sqlite(f->db, rc);
  if ((rc = add_usage(f->db, u, -old_len, -1)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  // The position stays after the deleted key: the next read gives the next record.
  f->have_current = false;
  return FEOK;
}

int16_t KS_WRITE_RUN_BEGIN(KS_FILE* f) {
  if (f->read_only) return FESECVIOL;
  if (f->write_run) return FEOK;
  drop_read_ahead(f);
  if (f->log.writer) {
    log_refresh(f, -1);
    drop_pending(f->log);
    f->write_run = true;
    f->run_lost = 0;
    return FEOK;
  }
  int rc = exec(f->db, "BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return map_sqlite(f->db, rc);
  f->write_run = true;
  f->run_lost = 0;
  return FEOK;
}

int16_t KS_WRITE_RUN_END(KS_FILE* f, bool commit) {
  if (!f->write_run) return FEOK;
  f->write_run = false;
  drop_read_ahead(f);
  if (f->log.writer) {
    // The run's records in one append: all of them in the log, or none.
    KS_LOG& l = f->log;
    std::vector<std::string> records;
    records.swap(l.pending);
    drop_pending(l);
    if (!commit || records.empty()) return FEOK;
    LOG_LOCK lock(f);
    if (!lock.held) return FEINVALOP;
    log_refresh(f, -1);
    if (int16_t e = log_append(f, records)) return e;
    maybe_fold(f);
    return FEOK;
  }
  const int16_t lost = f->run_lost;
  f->run_lost = 0;
  if (sqlite3_get_autocommit(f->db) != 0) return lost != 0 ? lost : int16_t{FEINVALOP};
  if (lost != 0 || !commit) {
    exec(f->db, "ROLLBACK");
    return lost;
  }
  int rc = exec(f->db, "COMMIT");
  if (rc == SQLITE_OK) return FEOK;
  const int16_t e = map_sqlite(f->db, rc);
  if (sqlite3_get_autocommit(f->db) == 0) exec(f->db, "ROLLBACK");
  return e;
}

int16_t KS_INSERT(KS_FILE* f, const char* record, int32_t length) {
  if (f->write_run && f->run_lost != 0) return f->run_lost;
  return run_checked(f, KS_INSERT_OP(f, record, length));
}

int16_t KS_UPDATE_CURRENT(KS_FILE* f, const char* record, int32_t length) {
  if (f->write_run && f->run_lost != 0) return f->run_lost;
  return run_checked(f, KS_UPDATE_CURRENT_OP(f, record, length));
}

int16_t KS_DELETE_CURRENT(KS_FILE* f) {
  if (f->write_run && f->run_lost != 0) return f->run_lost;
  return run_checked(f, KS_DELETE_CURRENT_OP(f));
}

int16_t KS_PURGE_DATA(KS_FILE* f) {
  if (f->read_only) return FESECVIOL;
  // The log emptied first: a crash before the database's purge leaves no
  // record of the log to come back.
  LOG_LOCK lock(f);
  if (lock.held) {
    if (sqlite3_get_autocommit(f->db) == 0) return FEINVALOP;
    if (int16_t e = log_reset(f)) return e;
  }
  drop_pending(f->log);
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  USAGE u;
  int rc = read_usage(f->db, u);
  if (rc == SQLITE_OK)
    rc = u.in_header ? exec(f->db, "DELETE FROM ks_rec") : exec(f->db, "DELETE FROM ks_rec; UPDATE ks_meta SET used_bytes = 0, records = 0 WHERE id = 1");
  if (rc == SQLITE_OK && u.in_header) rc = write_header_counts(f->db, 0, 0);
  if (rc != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  reset_position(f);
  // The pages the records took stay in the database as free pages; rebuilt,
  // the file is back to an empty file's size. The data is gone either way,
  // so a rebuild that cannot run now (another process writing) costs only
  // the space.
  exec(f->db, "VACUUM");
  return FEOK;
}

int16_t KS_CHECK(KS_FILE* f, std::string* problem) {
  auto fail = [&](const std::string& why) {
    if (problem) *problem = why;
    return FEBADFILE;
  };
  // The counts and the records of one moment, also while the file is written.
  SNAPSHOT snap(f->db);
  if (!snap.open) return map_sqlite(f->db, sqlite3_errcode(f->db));
  {
    STMT q(f->db, "PRAGMA integrity_check");
    if (q.rc != SQLITE_OK) return map_sqlite(f->db, q.rc);
    while (q.step() == SQLITE_ROW) {
      const char* t = reinterpret_cast<const char*>(sqlite3_column_text(q.s, 0));
      if (t && std::strcmp(t, "ok") != 0) return fail(std::string("database: ") + t);
    }
  }
  KS_META m;
  if (int16_t e = db_meta(f, m)) return e;
  STMT q(f->db, "SELECT k, r FROM ks_rec ORDER BY k");
  if (q.rc != SQLITE_OK) return map_sqlite(f->db, q.rc);
  int64_t bytes = 0, records = 0;
  int rc;
  while ((rc = q.step()) == SQLITE_ROW) {
    std::string k(static_cast<const char*>(sqlite3_column_blob(q.s, 0)), static_cast<size_t>(sqlite3_column_bytes(q.s, 0)));
    const char* r = static_cast<const char*>(sqlite3_column_blob(q.s, 1));
    int n = sqlite3_column_bytes(q.s, 1);
    ++records;
    bytes += n;
    if (n > m.record_length) return fail("record " + std::to_string(records) + " is longer than the record length");
    if (n < m.key_offset + m.key_length || k.size() != static_cast<size_t>(m.key_length) ||
        std::memcmp(r + m.key_offset, k.data(), k.size()) != 0)
      return fail("record " + std::to_string(records) + " does not hold its key");
  }
  if (rc != SQLITE_DONE) return map_sqlite(f->db, rc);
  if (bytes != m.used_bytes || records != m.records)
    return fail("counts: " + std::to_string(records) + " records of " + std::to_string(bytes) + " bytes, the file says " +
                std::to_string(m.records) + " of " + std::to_string(m.used_bytes));
  // The record log's entries are each checked as they are read (length,
  // CRC, the key at the key offset); a torn last entry is a writer killed
  // mid-append, not damage.
  log_refresh(f, -1);
  int64_t n = 0;
  for (const auto& [k, r] : f->log.recs()) {
    ++n;
    if (r.size() > static_cast<size_t>(m.record_length) || r.size() < static_cast<size_t>(m.key_offset + m.key_length) ||
        r.compare(static_cast<size_t>(m.key_offset), k.size(), k) != 0)
      return fail("log record " + std::to_string(n) + " does not fit the file");
  }
  if (problem) problem->clear();
  return FEOK;
}
