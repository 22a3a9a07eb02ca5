// Key-sequenced files on SQLite: positioning and reading. A positioning
// (KS_SETKEY) sets the bounds of a key range and the direction; every read
// positions again from the last key read, so a reader sees what other
// openers commit and no read transaction stays open between calls; a
// sequential reader is served from records read ahead in growing batches
// while the file's data version says nobody has committed since (asked at
// every read, or once per read run). The file itself: keyseq.cpp.
#include "platform/files/keyseq.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/files/keyseq_parts.h"

namespace ks_parts {

void drop_read_ahead(KS_FILE* f) {
  f->ahead_count = 0;
  f->ahead_run = 0;
  f->ahead_next = 0;
  f->ahead_limit = 1;
  f->ahead_fresh = true;
}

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

}  // namespace ks_parts

using namespace ks_parts;

namespace {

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

// A read's key range and direction.
struct RANGE {
  bool lo_set, lo_incl, hi_set, hi_incl;
  const std::string* lo;
  const std::string* hi;
  bool reverse;
  bool above_lo(const std::string& k) const { return !lo_set || (lo_incl ? k >= *lo : k > *lo); }
  bool below_hi(const std::string& k) const { return !hi_set || (hi_incl ? k <= *hi : k < *hi); }
};

// The query of a range's shape, prepared once per open.
int16_t read_statement(KS_FILE* f, const RANGE& g, bool keyed, sqlite3_stmt*& out) {
  int shape = (g.lo_set ? (g.lo_incl ? 1 : 2) : 0) * 6 + (g.hi_set ? (g.hi_incl ? 1 : 2) : 0) * 2 + (g.reverse ? 1 : 0);
  if (keyed) shape += 100;
  sqlite3_stmt*& s = f->reads[shape];
  if (s == nullptr) {
    std::string sql = keyed ? "SELECT r, k FROM ks_rec WHERE 1" : "SELECT r FROM ks_rec WHERE 1";
    if (g.lo_set) sql += g.lo_incl ? " AND k >= ?1" : " AND k > ?1";
    if (g.hi_set) sql += g.hi_incl ? " AND k <= ?2" : " AND k < ?2";
    sql += g.reverse ? " ORDER BY k DESC LIMIT ?3" : " ORDER BY k ASC LIMIT ?3";
    int rc = sqlite3_prepare_v3(f->db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(s);
      s = nullptr;
      return map_sqlite(f->db, rc);
    }
  }
  out = s;
  return FEOK;
}

using LOG_RECS = std::map<std::string, std::string>;

// The first record of the log in the range, in the reading direction (end
// when there is none).
LOG_RECS::const_iterator log_first(const LOG_RECS& recs, const RANGE& g) {
  if (!g.reverse) {
    auto it = !g.lo_set ? recs.begin() : g.lo_incl ? recs.lower_bound(*g.lo) : recs.upper_bound(*g.lo);
    return it != recs.end() && g.below_hi(it->first) ? it : recs.end();
  }
  auto it = !g.hi_set ? recs.end() : g.hi_incl ? recs.upper_bound(*g.hi) : recs.lower_bound(*g.hi);
  if (it == recs.begin()) return recs.end();
  --it;
  return g.above_lo(it->first) ? it : recs.end();
}

void take_record(KS_FILE* f, const char* kp, int kn, const char* rp, int rn, char* buffer, int32_t count,
                 int32_t* count_read);

// A read whose next record is the log's: the database has none before it in
// the reading direction (its query up to the log's record found none). The
// database's next record of the range says how far the log's records follow
// one another: those before it (and one equal to it, a copy left by a fold
// cut short, taken once) are the record read and the records read ahead.
int16_t logged_read(KS_FILE* f, const RANGE& g, LOG_RECS::const_iterator it, int64_t version, char* buffer,
                    int32_t count, int32_t* count_read) {
  sqlite3_stmt* s = nullptr;
  if (int16_t e = read_statement(f, g, true, s)) return e;
  if (g.lo_set) sqlite3_bind_blob(s, 1, g.lo->data(), static_cast<int>(g.lo->size()), SQLITE_TRANSIENT);
  if (g.hi_set) sqlite3_bind_blob(s, 2, g.hi->data(), static_cast<int>(g.hi->size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 3, 1);
  const int rc = sqlite3_step(s);
  const bool have_next = rc == SQLITE_ROW;
  std::string next;
  if (have_next) {
    const char* kp = static_cast<const char*>(sqlite3_column_blob(s, 1));
    next.assign(kp ? kp : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
  }
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return map_sqlite(f->db, rc);
  const LOG_RECS& recs = f->log.recs();
  const auto first = it;
  size_t bytes = 0;
  for (;;) {
    if (it != first) {
      if (f->ahead_count == f->ahead.size()) f->ahead.emplace_back();
      KS_FILE::AHEAD& e = f->ahead[f->ahead_count++];
      e.record_at = f->ahead_used;
      e.record_length = it->second.size();
      append_ahead(f, it->second.data(), e.record_length);
      e.key_at = f->ahead_used;
      e.key_length = it->first.size();
      append_ahead(f, it->first.data(), e.key_length);
      bytes += e.record_length;
    }
    if (have_next && it->first == next) break;
    if (f->ahead_count >= static_cast<size_t>(kAheadRecords) || bytes >= kAheadBytes) break;
    if (g.reverse) {
      if (it == recs.begin()) break;
      --it;
    } else if (++it == recs.end()) {
      break;
    }
    if (!(g.reverse ? g.above_lo(it->first) : g.below_hi(it->first))) break;
    if (have_next && (g.reverse ? it->first < next : it->first > next)) break;
  }
  f->ahead_version = version;
  f->ahead_run = t_run;
  take_record(f, first->first.data(), static_cast<int>(first->first.size()), first->second.data(),
              static_cast<int>(first->second.size()), buffer, count, count_read);
  return FEOK;
}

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
      if (current) {
        // Nor has the record log changed (a writer appends, a fold empties it).
        log_refresh(f, v);
        current = f->log.gen == f->ahead_log_gen && f->log.end == f->ahead_log_end;
      }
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
  // read query again. The record log is read before the database too: a
  // fold commits its records before it empties the log, so a record being
  // folded is found in one or both (taken once), never in neither.
  // (The version is wanted for records read ahead, and to look for a log
  // not seen yet; a keyed lookup after a positioning needs neither.)
  const int64_t version = limit > 1 || f->log.fd < 0 ? data_version(f) : -1;
  log_refresh(f, version);
  f->ahead_log_gen = f->log.gen;
  f->ahead_log_end = f->log.end;
  f->ahead_version = limit > 1 ? version : -1;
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
  const RANGE whole{lo_set, lo_incl, hi_set, hi_incl, lo, hi, f->reverse};
  RANGE range = whole;
  const auto first = f->log.recs().empty() ? f->log.recs().end() : log_first(f->log.recs(), whole);
  const bool logged = first != f->log.recs().end();
  if (logged) {
    // The database's records before the log's first of the range are read
    // as if there were no log; from there on the two are merged.
    if (!f->reverse) {
      range.hi_set = true, range.hi_incl = false, range.hi = &first->first;
    } else {
      range.lo_set = true, range.lo_incl = false, range.lo = &first->first;
    }
  }
  const bool keyed = f->keyed_reads;
  sqlite3_stmt* s = nullptr;
  if (int16_t e = read_statement(f, range, keyed, s)) return e;
  if (range.lo_set) sqlite3_bind_blob(s, 1, range.lo->data(), static_cast<int>(range.lo->size()), SQLITE_TRANSIENT);
  if (range.hi_set) sqlite3_bind_blob(s, 2, range.hi->data(), static_cast<int>(range.hi->size()), SQLITE_TRANSIENT);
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
  } else if (rc == SQLITE_DONE && logged) {
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return logged_read(f, whole, first, version, buffer, count, count_read);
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
  // The log first, as every read reads it (see KS_READ).
  log_refresh(f, data_version(f));
  STMT q(f->db, "SELECT r FROM ks_rec WHERE k = ?1");
  if (q.rc != SQLITE_OK) return map_sqlite(f->db, q.rc);
  q.blob(1, f->last);
  int rc = q.step();
  if (rc == SQLITE_DONE) {
    auto it = f->log.recs().find(f->last);
    if (it != f->log.recs().end()) {
      const int32_t n = std::min<int32_t>(static_cast<int32_t>(it->second.size()), count);
      if (n > 0 && buffer) std::memcpy(buffer, it->second.data(), static_cast<size_t>(n));
      if (count_read) *count_read = n;
      return FEOK;
    }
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
