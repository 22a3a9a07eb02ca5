#include "platform/files/keyseq.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/errors.h"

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
  // The database file's identity while this handle has it open.
  bool counted = false;
  std::pair<dev_t, ino_t> id{};
};

namespace {

const char k_magic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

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

// A write transaction that rolls back unless committed.
struct TXN {
  sqlite3* db;
  int rc;
  bool open = false;
  explicit TXN(sqlite3* d) : db(d) {
    rc = exec(db, "BEGIN IMMEDIATE");
    open = rc == SQLITE_OK;
  }
  int commit() {
    rc = exec(db, "COMMIT");
    if (rc == SQLITE_OK) open = false;
    return rc;
  }
  ~TXN() {
    if (open) exec(db, "ROLLBACK");
  }
};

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

struct USAGE {
  int64_t used = 0, max = 0;
};

int read_usage(sqlite3* db, USAGE& u) {
  STMT q(db, "SELECT used_bytes, max_bytes FROM ks_meta WHERE id = 1");
  if (q.rc != SQLITE_OK) return q.rc;
  int rc = q.step();
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? SQLITE_CORRUPT : rc;
  u.used = sqlite3_column_int64(q.s, 0);
  u.max = sqlite3_column_int64(q.s, 1);
  return SQLITE_OK;
}

int add_usage(sqlite3* db, int64_t bytes, int64_t records) {
  STMT u(db, "UPDATE ks_meta SET used_bytes = used_bytes + ?1, records = records + ?2 WHERE id = 1");
  if (u.rc != SQLITE_OK) return u.rc;
  u.i64(1, bytes);
  u.i64(2, records);
  int rc = u.step();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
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

// A batch read ahead: at most this many records, and it ends after the
// record that takes its bytes to the second limit.
constexpr int kAheadRecords = 1024;
constexpr size_t kAheadBytes = 256 * 1024;

// The read run of this thread: its number while one is on, else 0.
thread_local uint64_t t_run = 0;
thread_local uint64_t t_runs = 0;

// Appends n bytes to the records ahead; the area only grows (doubling), so
// a long scan allocates a few times at its start and then not at all.
void append_ahead(KS_FILE* f, const char* p, size_t n) {
  std::vector<char>& b = f->ahead_bytes;
  if (b.size() < f->ahead_used + n) b.resize(std::max(b.size() * 2, f->ahead_used + n));
  if (n > 0) std::memcpy(b.data() + f->ahead_used, p, n);
  f->ahead_used += n;
}

void drop_read_ahead(KS_FILE* f) {
  f->ahead_count = 0;
  f->ahead_run = 0;
  f->ahead_next = 0;
  f->ahead_limit = 1;
  f->ahead_fresh = true;
}

// The file's data version: it changes whenever another connection commits.
int64_t data_version(KS_FILE* f) {
  if (f->version == nullptr &&
      sqlite3_prepare_v3(f->db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &f->version, nullptr) !=
          SQLITE_OK) {
    sqlite3_finalize(f->version);
    f->version = nullptr;
    return -1;
  }
  int64_t v = sqlite3_step(f->version) == SQLITE_ROW ? sqlite3_column_int64(f->version, 0) : -1;
  sqlite3_reset(f->version);
  return v;
}

void reset_position(KS_FILE* f) {
  drop_read_ahead(f);
  f->reverse = false;
  f->lo_set = f->hi_set = false;
  f->lo_incl = f->hi_incl = true;
  f->lo.clear();
  f->hi.clear();
  f->have_last = f->have_current = false;
  f->last.clear();
}

// The next key up from a prefix (the first key no longer starting with it);
// false when every byte is 0xFF.
bool successor(std::string p, std::string& out) {
  while (!p.empty()) {
    unsigned char c = static_cast<unsigned char>(p.back());
    if (c != 0xFF) {
      p.back() = static_cast<char>(c + 1);
      out = p;
      return true;
    }
    p.pop_back();
  }
  return false;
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
    STMT ins(db, "INSERT INTO ks_meta VALUES (1, ?1, ?2, ?3, ?4, 0, 0)");
    rc = ins.rc;
    if (rc == SQLITE_OK) {
      ins.i64(1, key_offset);
      ins.i64(2, key_length);
      ins.i64(3, record_length);
      ins.i64(4, max_bytes);
      rc = ins.step();
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  if (rc == SQLITE_OK) rc = exec(db, "COMMIT");
  if (rc != SQLITE_OK) err = map_sqlite(db, rc);
  sqlite3_close(db);
  if (err == FEOK) {
    ::chmod(tmp.c_str(), mode);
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
  auto* f = new KS_FILE;
  f->db = db;
  f->read_only = read_only;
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
  *out = f;
  return FEOK;
}

void KS_CLOSE(KS_FILE* f) {
  if (f == nullptr) return;
  count_close(f);
  for (auto& [shape, s] : f->reads) sqlite3_finalize(s);
  sqlite3_finalize(f->version);
  sqlite3_close(f->db);
  delete f;
}

int16_t KS_GET_META(KS_FILE* f, KS_META& m) {
  STMT q(f->db, "SELECT key_offset, key_length, record_length, max_bytes, used_bytes, records FROM ks_meta WHERE id = 1");
  int rc = q.rc == SQLITE_OK ? q.step() : q.rc;
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? int16_t{FEBADFILE} : map_sqlite(f->db, rc);
  m.key_offset = static_cast<int16_t>(sqlite3_column_int(q.s, 0));
  m.key_length = static_cast<int16_t>(sqlite3_column_int(q.s, 1));
  m.record_length = sqlite3_column_int(q.s, 2);
  m.max_bytes = sqlite3_column_int64(q.s, 3);
  m.used_bytes = sqlite3_column_int64(q.s, 4);
  m.records = sqlite3_column_int64(q.s, 5);
  return FEOK;
}

int16_t KS_SET_MAX_BYTES(KS_FILE* f, int64_t max_bytes) {
  STMT u(f->db, "UPDATE ks_meta SET max_bytes = ?1 WHERE id = 1");
  if (u.rc != SQLITE_OK) return map_sqlite(f->db, u.rc);
  u.i64(1, max_bytes);
  int rc = u.step();
  return rc == SQLITE_DONE ? int16_t{FEOK} : map_sqlite(f->db, rc);
}

int16_t KS_SETKEY(KS_FILE* f, const char* key, int16_t key_length, int16_t mode, uint16_t options,
                  int16_t compare_length) {
  if (key_length < 0 || key_length > f->key_length) return FEBADCOUNT;
  if (compare_length < 0 || compare_length > key_length) return FEBADCOUNT;
  if (mode != 0 && mode != 1 && mode != 2) return FEBADPARMVALUE;
  if (key_length > 0 && key == nullptr) return FEMISSPARM;
  std::string k(key ? key : "", static_cast<size_t>(key_length));
  reset_position(f);
  f->reverse = (options & 0x4000) != 0;
  bool skip_exact = (options & 0x8000) != 0;
  // A partial exact key is the generic range of that key.
  if (mode == 2 && key_length < f->key_length) {
    mode = 1;
    compare_length = key_length;
  }
  if (mode == 1 && compare_length == 0) compare_length = key_length;
  if (mode == 0) {
    if (k.empty()) return FEOK;
    if (!f->reverse) {
      f->lo_set = true;
      f->lo = k;
      f->lo_incl = !skip_exact;
    } else {
      f->hi_set = true;
      f->hi = k + std::string(static_cast<size_t>(f->key_length - key_length), '\xFF');
      f->hi_incl = !skip_exact;
    }
  } else if (mode == 1) {
    std::string p = k.substr(0, static_cast<size_t>(compare_length));
    if (p.empty()) return FEOK;
    f->lo_set = true;
    f->lo = p;
    f->lo_incl = true;
    if (!f->reverse) {
      std::string s;
      if (successor(p, s)) {
        f->hi_set = true;
        f->hi = s;
        f->hi_incl = false;
      }
    } else {
      f->hi_set = true;
      f->hi = p + std::string(static_cast<size_t>(f->key_length) - p.size(), '\xFF');
      f->hi_incl = true;
    }
  } else {
    f->lo_set = f->hi_set = true;
    f->lo = f->hi = k;
    f->lo_incl = f->hi_incl = true;
  }
  return FEOK;
}

namespace {

void take_record(KS_FILE* f, const char* kp, int kn, const char* rp, int rn, char* buffer, int32_t count,
                 int32_t* count_read) {
  int32_t n = rn < count ? rn : count;
  if (n > 0 && buffer) std::memcpy(buffer, rp, static_cast<size_t>(n));
  if (count_read) *count_read = n;
  // The key kept in place (a key of the same length as the last one, as in
  // any scan, costs no allocation and no general assignment).
  const size_t k = kp ? static_cast<size_t>(kn) : 0;
  f->last.resize(k);
  if (k > 0) std::memcpy(f->last.data(), kp, k);
  f->have_last = true;
  f->have_current = true;
}

}  // namespace

int16_t KS_READ(KS_FILE* f, char* buffer, int32_t count, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (count < 0) return FEBADCOUNT;
  if (f->ahead_next < f->ahead_count) {
    // Within a read run the file is asked once whether anyone has committed
    // since the records ahead were read; outside one, at every read.
    bool current = t_run != 0 && f->ahead_run == t_run;
    if (!current) {
      int64_t v = data_version(f);
      current = v >= 0 && v == f->ahead_version;
      if (current) f->ahead_run = t_run;
    }
    if (current) {
      const KS_FILE::AHEAD& a = f->ahead[f->ahead_next++];
      const char* bytes = f->ahead_bytes.data();
      take_record(f, bytes + a.key_at, static_cast<int>(a.key_length), bytes + a.record_at,
                  static_cast<int>(a.record_length), buffer, count, count_read);
      return FEOK;
    }
  }
  const int limit = f->ahead_fresh ? 1 : std::min(f->ahead_limit * 2, kAheadRecords);
  f->ahead_count = 0;
  f->ahead_used = 0;
  f->ahead_run = 0;
  f->ahead_next = 0;
  f->ahead_limit = limit;
  f->ahead_fresh = false;
  // Taken before the query: a commit between the two only makes the next
  // read query again.
  f->ahead_version = limit > 1 ? data_version(f) : -1;
  // The range for this read: the positioned bounds, with the side we read
  // from moved past the last key read.
  bool lo_set = f->lo_set, lo_incl = f->lo_incl, hi_set = f->hi_set, hi_incl = f->hi_incl;
  const std::string* lo = &f->lo;
  const std::string* hi = &f->hi;
  if (f->have_last) {
    if (!f->reverse) {
      lo_set = true;
      lo_incl = false;
      lo = &f->last;
    } else {
      hi_set = true;
      hi_incl = false;
      hi = &f->last;
    }
  }
  int shape = (lo_set ? (lo_incl ? 1 : 2) : 0) * 6 + (hi_set ? (hi_incl ? 1 : 2) : 0) * 2 + (f->reverse ? 1 : 0);
  const bool keyed = f->keyed_reads;
  if (keyed) shape += 100;
  sqlite3_stmt*& s = f->reads[shape];
  if (s == nullptr) {
    std::string sql = keyed ? "SELECT r, k FROM ks_rec WHERE 1" : "SELECT r FROM ks_rec WHERE 1";
    if (lo_set) sql += lo_incl ? " AND k >= ?1" : " AND k > ?1";
    if (hi_set) sql += hi_incl ? " AND k <= ?2" : " AND k < ?2";
    sql += f->reverse ? " ORDER BY k DESC LIMIT ?3" : " ORDER BY k ASC LIMIT ?3";
    int rc = sqlite3_prepare_v3(f->db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      s = nullptr;
      return map_sqlite(f->db, rc);
    }
  }
  if (lo_set) sqlite3_bind_blob(s, 1, lo->data(), static_cast<int>(lo->size()), SQLITE_TRANSIENT);
  if (hi_set) sqlite3_bind_blob(s, 2, hi->data(), static_cast<int>(hi->size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 3, limit);
  int rc = sqlite3_step(s);
  int16_t err = FEOK;
  const size_t key_end = static_cast<size_t>(f->key_offset) + static_cast<size_t>(f->key_length);
  if (rc == SQLITE_ROW) {
    const char* rp = static_cast<const char*>(sqlite3_column_blob(s, 0));
    int rn = sqlite3_column_bytes(s, 0);
    const char* kp = nullptr;
    int kn = 0;
    if (keyed) {
      kp = static_cast<const char*>(sqlite3_column_blob(s, 1));
      kn = sqlite3_column_bytes(s, 1);
    } else if (rp != nullptr && static_cast<size_t>(rn) >= key_end) {
      kp = rp + f->key_offset;
      kn = f->key_length;
    } else {
      // A record without its key: this read again, asking for the key.
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
      f->keyed_reads = true;
      f->ahead_fresh = limit == 1;
      f->ahead_limit = limit > 1 ? limit / 2 : 1;
      return KS_READ(f, buffer, count, count_read);
    }
    take_record(f, kp, kn, rp, rn, buffer, count, count_read);
    if (f->ahead_version >= 0) {
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        rp = static_cast<const char*>(sqlite3_column_blob(s, 0));
        rn = sqlite3_column_bytes(s, 0);
        if (!keyed && (rp == nullptr || static_cast<size_t>(rn) < key_end)) {
          // Ahead, a record without its key ends the batch; the next read
          // queries from there asking for keys.
          f->keyed_reads = true;
          rc = SQLITE_DONE;
          break;
        }
        if (f->ahead_count == f->ahead.size()) f->ahead.emplace_back();
        KS_FILE::AHEAD& a = f->ahead[f->ahead_count++];
        a.record_at = f->ahead_used;
        a.record_length = rp ? static_cast<size_t>(rn) : 0;
        append_ahead(f, rp, a.record_length);
        if (a.record_length >= key_end) {
          // Every record holds its key at the key offset (the insert takes
          // the key from there and an update may not change it).
          a.key_at = a.record_at + static_cast<size_t>(f->key_offset);
          a.key_length = static_cast<size_t>(f->key_length);
        } else {
          kp = static_cast<const char*>(sqlite3_column_blob(s, 1));
          kn = kp ? sqlite3_column_bytes(s, 1) : 0;
          a.key_at = f->ahead_used;
          a.key_length = kp ? static_cast<size_t>(kn) : 0;
          append_ahead(f, kp, a.key_length);
        }
        if (f->ahead_used >= kAheadBytes) {
          rc = SQLITE_DONE;
          break;
        }
      }
      // A failed step only loses the records ahead: the next read queries.
      if (rc != SQLITE_DONE) f->ahead_count = 0;
      // Read by this run's own query: current for the rest of the run.
      f->ahead_run = t_run;
    }
  } else if (rc == SQLITE_DONE) {
    err = FEEOF;
    f->have_current = false;
  } else {
    err = map_sqlite(f->db, rc);
  }
  // Reset at once: no read transaction stays open between calls.
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return err;
}

void KS_READ_RUN_BEGIN() {
  if (t_run == 0) t_run = ++t_runs;
}

void KS_READ_RUN_END() { t_run = 0; }

int16_t KS_READUPDATE(KS_FILE* f, char* buffer, int32_t count, int32_t* count_read) {
  if (!f->have_current) return KS_READ(f, buffer, count, count_read);
  if (count_read) *count_read = 0;
  STMT q(f->db, "SELECT r FROM ks_rec WHERE k = ?1");
  if (q.rc != SQLITE_OK) return map_sqlite(f->db, q.rc);
  q.blob(1, f->last);
  int rc = q.step();
  if (rc == SQLITE_DONE) {
    f->have_current = false;
    return FENOTFOUND;
  }
  if (rc != SQLITE_ROW) return map_sqlite(f->db, rc);
  int rn = sqlite3_column_bytes(q.s, 0);
  int32_t n = rn < count ? rn : count;
  if (n > 0 && buffer) std::memcpy(buffer, sqlite3_column_blob(q.s, 0), static_cast<size_t>(n));
  if (count_read) *count_read = n;
  return FEOK;
}

bool KS_CURRENT_KEY(KS_FILE* f, std::string& key) {
  if (!f->have_current) return false;
  key = f->last;
  return true;
}

void KS_SAVE_POSITION(KS_FILE* f, KS_POSITION& p) {
  p.have_last = f->have_last;
  p.have_current = f->have_current;
  p.last = f->last;
}

void KS_RESTORE_POSITION(KS_FILE* f, const KS_POSITION& p) {
  drop_read_ahead(f);
  f->have_last = p.have_last;
  f->have_current = p.have_current;
  f->last = p.last;
}

int16_t KS_KEY_LENGTH(KS_FILE* f) { return f->key_length; }

namespace {

int16_t check_record(KS_FILE* f, const char* record, int32_t length) {
  if (f->read_only) return FESECVIOL;
  if (record == nullptr) return FEMISSPARM;
  if (length < f->key_offset + f->key_length || length > f->record_length) return FEBADCOUNT;
  return FEOK;
}

}  // namespace

int16_t KS_INSERT(KS_FILE* f, const char* record, int32_t length) {
  drop_read_ahead(f);
  if (int16_t e = check_record(f, record, length)) return e;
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
  if (u.max > 0 && u.used + length > u.max) return FEFILEFULL;
  if ((rc = add_usage(f->db, length, 1)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  return FEOK;
}

int16_t KS_UPDATE_CURRENT(KS_FILE* f, const char* record, int32_t length) {
  drop_read_ahead(f);
  if (int16_t e = check_record(f, record, length)) return e;
  if (!f->have_current) return FENOTFOUND;
  if (std::memcmp(record + f->key_offset, f->last.data(), f->last.size()) != 0) return FEINVALOP;
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  int64_t old_len = 0;
  int rc = record_length_of(f->db, f->last, old_len);
  if (rc == SQLITE_DONE) return FENOTFOUND;
  if (rc != SQLITE_ROW) return map_sqlite(f->db, rc);
  USAGE u;
  if ((rc = read_usage(f->db, u)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if (u.max > 0 && length > old_len && u.used - old_len + length > u.max) return FEFILEFULL;
  STMT up(f->db, "UPDATE ks_rec SET r = ?2 WHERE k = ?1");
  if (up.rc != SQLITE_OK) return map_sqlite(f->db, up.rc);
  up.blob(1, f->last);
  up.blob(2, record, length);
  if ((rc = up.step()) != SQLITE_DONE) return map_sqlite(f->db, rc);
  if ((rc = add_usage(f->db, length - old_len, 0)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  return FEOK;
}

int16_t KS_DELETE_CURRENT(KS_FILE* f) {
  drop_read_ahead(f);
  if (f->read_only) return FESECVIOL;
  if (!f->have_current) return FENOTFOUND;
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  int64_t old_len = 0;
  int rc = record_length_of(f->db, f->last, old_len);
  if (rc == SQLITE_DONE) {
    f->have_current = false;
    return FENOTFOUND;
  }
  if (rc != SQLITE_ROW) return map_sqlite(f->db, rc);
  STMT del(f->db, "DELETE FROM ks_rec WHERE k = ?1");
  if (del.rc != SQLITE_OK) return map_sqlite(f->db, del.rc);
  del.blob(1, f->last);
  if ((rc = del.step()) != SQLITE_DONE) return map_sqlite(f->db, rc);
  if ((rc = add_usage(f->db, -old_len, -1)) != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  // The position stays after the deleted key: the next read gives the next record.
  f->have_current = false;
  return FEOK;
}

int16_t KS_PURGE_DATA(KS_FILE* f) {
  if (f->read_only) return FESECVIOL;
  TXN t(f->db);
  if (!t.open) return map_sqlite(f->db, t.rc);
  int rc = exec(f->db, "DELETE FROM ks_rec; UPDATE ks_meta SET used_bytes = 0, records = 0 WHERE id = 1");
  if (rc != SQLITE_OK) return map_sqlite(f->db, rc);
  if ((rc = t.commit()) != SQLITE_OK) return map_sqlite(f->db, rc);
  reset_position(f);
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
  if (int16_t e = KS_GET_META(f, m)) return e;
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
  if (problem) problem->clear();
  return FEOK;
}
