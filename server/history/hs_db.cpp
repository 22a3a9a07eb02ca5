// The history databases HST01DB to HST04DB: key-sequenced files of
// HSTXXDB_RECORDs, their opening, writes, age delete and writer role.
#include "history/hs_db.h"

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/time/time.h"
#include "platform/base/errors.h"
#include "platform/files/fsname.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"
#include "util/ut_fileinfo.h"
#include "util/ut_log.h"
#include "util/ut_time.h"

int16_t HISTORY_STARTED = 0;

namespace {

HISTORY_CONFIG g_config;
bool g_config_ready = false;
int32_t g_open_cs = 1000;
int32_t g_retry_cs = 1000;

constexpr int32_t kFreeAtLeast = 12288;

bool in_tds() { return TDS_CURRENT_TCB() != nullptr; }

void wait_cs(int32_t cs) {
  if (cs <= 0) return;
  if (in_tds())
    TDS_DELAY(cs);
  else
    DELAY(cs);
}

int16_t last_error(int16_t file) {
  int16_t e = 0;
  FILE_GETINFO_(file, &e);
  return e;
}

// Waited operations: they complete at issue, so the error is there at once.
int16_t do_write(int16_t file, const uint8_t* rec, int32_t n) {
  if (WRITEX(file, reinterpret_cast<const char*>(rec), n) == PLAT_CCE) return 0;
  return last_error(file);
}

int16_t do_read(int16_t file, uint8_t* buf, int32_t max, int32_t* got) {
  *got = 0;
  if (READX(file, reinterpret_cast<char*>(buf), max, got) == PLAT_CCE) return 0;
  int16_t e = last_error(file);
  return e == 0 ? int16_t(FEEOF) : e;
}

void kind_picture(int16_t kind, char* out, size_t n) {
  // ##,###
  int v = kind < 0 ? -kind : kind;
  if (v >= 1000)
    std::snprintf(out, n, "%2d,%03d", v / 1000, v % 1000);
  else
    std::snprintf(out, n, "%6d", v);
}

const int64_t kDefaultInterval[4] = {120000000LL, 600000000LL, 3600000000LL, 86400000000LL};
const int64_t kDefaultAge[4] = {14LL * 86400000000LL, 28LL * 86400000000LL, 60LL * 86400000000LL,
                                600LL * 86400000000LL};
const struct {
  int32_t primary, secondary;
  int16_t max;
} kExtents[4] = {{1200, 1200, 48}, {5000, 5000, 50}, {2500, 2500, 25}, {1200, 1200, 16}};

}  // namespace

// --- Configuration -------------------------------------------------------

HISTORY_CONFIG& HISTORY_CONFIG_BLOCK() {
  if (!g_config_ready) HISTORY_CONFIG_DEFAULTS();
  return g_config;
}

void HISTORY_CONFIG_DEFAULTS() {
  g_config_ready = true;
  std::memset(&g_config, 0, sizeof g_config);
  for (int i = 0; i < 4; ++i) {
    g_config.level[i].dump_interval = kDefaultInterval[i];
    g_config.level[i].delete_age = kDefaultAge[i];
  }
}

void HISTORY_CONFIG_SET_NAME(int16_t level, const char* name, int16_t length) {
  if (level < 1 || level > 4 || name == nullptr || length < 0) return;
  HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[level - 1];
  int16_t n = length > 47 ? int16_t(47) : length;
  std::memset(e.name, 0, sizeof e.name);
  std::memcpy(e.name, name, static_cast<size_t>(n));
  e.name_length = n;
}

namespace {

// A level's file that exists but is not a sound key-sequenced file (error 59:
// torn, truncated, overwritten) is set aside under a name of its own in the
// same subvolume (the first five letters of its name, X and a number) with
// its log, index, attribute and lock files, so the start-up check makes a
// new one and history goes on; the old records stay in the set-aside file.
// Nothing is deleted. True when set aside (aside: its name).
bool set_aside_damaged(const HISTORY_DB_ENTRY& e, std::string& aside, int& error) {
  FS_NAME from;
  error = 0;
  if (FS_NAME_RESOLVE(e.name, e.name_length, from) != 0) return false;
  for (int n = 1; n <= 99; ++n) {
    char part[16];
    std::snprintf(part, sizeof part, "%.5sX%02d", from.file.c_str(), n);
    std::string name = from.volume + "." + from.subvol + "." + part;
    FS_NAME to;
    if (FS_NAME_RESOLVE(name, to) != 0) return false;
    if (::renameat2(AT_FDCWD, from.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno == EEXIST) continue;
      error = errno;
      return false;
    }
    for (const char* sfx : {"-wal", "-shm", ".klog"}) ::rename((from.path + sfx).c_str(), (to.path + sfx).c_str());
    ::rename(FS_ATTR_PATH(from).c_str(), FS_ATTR_PATH(to).c_str());
    ::rename(FS_LOCK_PATH(from).c_str(), FS_LOCK_PATH(to).c_str());
    aside = name;
    return true;
  }
  return false;
}

// A damaged level's file: set aside (true) or left, with what to do.
bool check_damaged(const HISTORY_DB_ENTRY& e) {
  int16_t f = -1;
  int16_t err = FILE_OPEN_(e.name, e.name_length, &f);
  if (err == 0) FILE_CLOSE_(f);
  if (err != FEBADFILE) return false;
  std::string aside;
  int why = 0;
  if (set_aside_damaged(e, aside, why)) {
    LB_LOGMSG(3, "History file damaged, not a sound database - set aside", -1, e.name, e.name_length, FEBADFILE);
    LB_LOGMSG(3, "History goes on in a new file; the old records stay in", -1, aside.c_str(),
              static_cast<int16_t>(aside.size()), 0);
    return true;
  }
  LB_LOGMSG(3, "History file damaged, not a sound database", -1, e.name, e.name_length, FEBADFILE);
  char text[120];
  std::snprintf(text, sizeof text, "Could not set it aside: %s", why != 0 ? std::strerror(why) : "no free name");
  LB_LOGMSG(3, text, -1, e.name, e.name_length, 0);
  LB_LOGMSG(3, "History off - move the damaged file away and restart", -1, e.name, e.name_length, 0);
  return false;
}

}  // namespace

int16_t HISTORY_CHECK_LEVELS() {
  HISTORY_CONFIG& c = HISTORY_CONFIG_BLOCK();
  static const char* const texts[4] = {"History disabled", "History disabled - HST02DB", "History disabled - HST03DB",
                                       "History disabled - HST04DB"};
  bool failed = false;
  for (int i = 0; i < 4; ++i) {
    HISTORY_DB_ENTRY& e = c.level[i];
    e.enabled = 0;
    if (failed || e.name_length <= 0) continue;
    check_damaged(e);
    if (UT_CHECK_FILE(0, e.name, e.name_length, e.name_length, 0, HX_KEY_LENGTH, HX_RECORD_MAX, kExtents[i].primary,
                      kExtents[i].secondary, kExtents[i].max)) {
      e.enabled = -1;
    } else {
      LB_LOGMSG(3, texts[i]);
      failed = true;
    }
  }
  c.history_flag = c.level[0].enabled;
  return c.history_flag;
}

void HISTORY_DB_SET_DELAYS(int32_t open_cs, int32_t retry_cs) {
  g_open_cs = open_cs;
  g_retry_cs = retry_cs;
}

int32_t HISTORY_DB_OPEN_DELAY() { return g_open_cs; }

void HISTORY_INTERVAL_TEXT(int64_t timestamp, char* text14) { UT_YYYYMMDDHHMMSSMMMUUU(timestamp, text14, 14); }

int64_t HISTORY_INTERVAL_TIME(const char* text14) {
  for (int i = 0; i < 14; ++i)
    if (text14[i] < '0' || text14[i] > '9') return 0;
  int64_t t = 0;
  if (UT_YYYYMMDDHHMMSSMMMUUU_JTIME(text14, 14, t) == 0) return 0;
  return t;
}

// --- Open, write -----------------------------------------------------------

namespace {

// The open; quiet_no_space: a volume without space (43) is not logged, its
// caller (the HST01DB writer) holds the record and says so once. The
// writer's open writes through the file's record log: an interval's batch
// is appended as its records' bytes and folded into the file in large
// steps, instead of a commit that rewrites the pages it lands in.
int16_t open_file(const char* name, int16_t length, int16_t& file, int32_t delay_cs, bool quiet_no_space) {
  if (file > 0) return 0;
  wait_cs(delay_cs);
  int16_t f = -1;
  int16_t err = FILE_OPEN_(name, length, &f);
  if (err != 0 || f < 0) {
    if (!(quiet_no_space && err == FENOSPACE)) LB_LOGMSG(0x2001, "UNABLE TO OPEN FILE", -1, name, length, err);
    if (err == FEBADFILE) {
      // Damaged since the start-up check: said in words, every ten minutes.
      static LB_LOG_BOUND bound{};
      if (LB_LOG_BOUND_EVENT(bound, JULIANTIMESTAMP(), 600000000, nullptr))
        LB_LOGMSG(3, "History file damaged - restart the monitor to set it aside", -1, name, length, err);
    }
    file = -1;
    return err != 0 ? err : int16_t(FEBADNAME);
  }
  if (in_tds()) TDS_FILE_OPEN_REGISTER(f);
  SETMODE(f, 91, 3);
  // When the log cannot be made (no space, no right in the folder) the
  // batches are committed into the file itself, as safe, at a page's cost.
  if (quiet_no_space) FILE_RECORD_LOG_(f);
  file = f;
  return 0;
}

}  // namespace

int16_t HSTXXDB_OPEN(const char* name, int16_t length, int16_t& file, int32_t delay_cs) {
  return open_file(name, length, file, delay_cs, false);
}

void HSTXXDB_CLOSE(int16_t& file) {
  if (file <= 0) {
    file = -1;
    return;
  }
  if (in_tds()) TDS_FILE_CLOSE_UNREGISTER(file);
  FILE_CLOSE_(file);
  file = -1;
}

int16_t HSTXXDB_WRITE(const char* name, int16_t length, int16_t& file, uint8_t* rec, int16_t* outcome,
                      bool hold_on_no_space) {
  auto done = [&](int16_t o) {
    if (outcome) *outcome = o;
    return int16_t(0);
  };
  if (HISTORY_CONFIG_BLOCK().history_flag != -1) return done(HX_HISTORY_OFF);
  int16_t dl = be_get_i16(rec, HX_DATA_LENGTH);
  if (dl < 0 || dl > HX_DATA_MAX || be_get_i16(rec, HX_KIND) <= 0) {
    LB_LOGMSG(0x4001, "BAD HISTORY RECORD - DROPPED", -1, name, length, 0);
    return done(HX_DROPPED);
  }
  be_put_i16(rec, HX_RECORD_LENGTH, static_cast<int16_t>(dl + HX_DATA));
  bool made_room = false;
  for (;;) {
    if (file <= 0) {
      // SQLite's open makes its log files: a volume without space refuses it.
      int16_t oe = open_file(name, length, file, g_open_cs, hold_on_no_space);
      if (oe == FENOSPACE && hold_on_no_space) return done(HX_NO_SPACE);
      if (oe != 0) continue;
    }
    int16_t err = do_write(file, rec, dl + HX_DATA);
    if (err == 0) return done(HX_WRITTEN);
    if (err == FEDUP) return done(HX_DUPLICATE);
    // A volume without space is a passing state: one round of delete-on-full
    // (the file's own room), then the caller keeps the record for later
    // rather than deleting history round after round.
    if (err == FENOSPACE && hold_on_no_space) {
      if (!made_room && HST01DB_DELETE_ON_FULL_FILE(file) > 0) {
        made_room = true;
        continue;
      }
      return done(HX_NO_SPACE);
    }
    if (err == FENOSPACE || err == FEFILEFULL) {
      if (HST01DB_DELETE_ON_FULL_FILE(file) > 0) continue;
      // Nothing could be freed: going round again would never end.
      LB_LOGMSG(0x4001, "HISTORY FILE FULL - RECORD DROPPED", file, name, length, err);
      return done(HX_DROPPED);
    }
    LB_LOGMSG(0x4001, "UNABLE TO WRITE", file, name, length, err);
    if (err == FEBADCOUNT || err == FEBOUNDSERR) return done(HX_DROPPED);  // the record itself is wrong
    wait_cs(g_retry_cs);
    HSTXXDB_CLOSE(file);
  }
}

// --- Delete on full, age delete ---------------------------------------------

int16_t HST01DB_READ_FOR_DELETE(int16_t kind, int16_t file, int16_t mode, int16_t& error, uint8_t* buffer,
                                int32_t* count_read) {
  char key[2];
  be_put_i16(key, 0, kind);
  error = FILE_SETKEY_(file, key, 2, 0, mode, 0, mode == 1 ? 2 : 0);
  int32_t got = 0;
  if (error == 0) error = do_read(file, buffer, HX_RECORD_MAX, &got);
  if (count_read) *count_read = got;
  return error == 0 && got >= HX_KEY_LENGTH ? -1 : 0;
}

int16_t HST01DB_DELETE_RECORD(int16_t file, int16_t& error, uint8_t* buffer) {
  error = WRITEUPDATEX(file, reinterpret_cast<const char*>(buffer), 0) == PLAT_CCE ? 0 : last_error(file);
  return error == 0 || error == FENOTFOUND ? -1 : 0;
}

int32_t HST01DB_DELETE_ON_FULL_FILE(int16_t file) {
  static uint8_t buf[HX_RECORD_MAX];
  struct First {
    int16_t kind;
    char start[14];
  };
  std::vector<First> firsts;
  int32_t k = 1;
  int16_t err = 0;
  while (k <= 32767 && HST01DB_READ_FOR_DELETE(static_cast<int16_t>(k), file, 0, err, buf)) {
    First f;
    f.kind = be_get_i16(buf, HX_KIND);
    std::memcpy(f.start, buf + HX_INTERVAL_START, 14);
    firsts.push_back(f);
    if (f.kind < k) break;  // a key below the one asked for: never go back
    k = f.kind + 1;
  }
  if (firsts.empty()) return 0;
  size_t best = 0;
  for (size_t i = 1; i < firsts.size(); ++i)
    if (std::memcmp(firsts[i].start, firsts[best].start, 14) < 0) best = i;
  int32_t freed = 0;
  while (freed < kFreeAtLeast) {
    int32_t got = 0;
    if (!HST01DB_READ_FOR_DELETE(firsts[best].kind, file, 1, err, buf, &got)) break;
    if (!HST01DB_DELETE_RECORD(file, err, buf)) break;
    freed += got;
  }
  return freed;
}

int16_t HSTXXDB_DELETE(const HISTORY_DB_ENTRY& e, int16_t kind, int16_t& file, int64_t now) {
  if (file <= 0 || e.delete_age <= 0 || e.dump_interval <= 0) return -1;
  static uint8_t buf[HX_RECORD_MAX];
  char key[2];
  be_put_i16(key, 0, kind);
  if (FILE_SETKEY_(file, key, 2, 0, 1, 0, 2) != 0) {
    LB_LOGMSG(0x2001, "UNABLE TO READ", file, e.name, e.name_length, last_error(file));
    HSTXXDB_CLOSE(file);
    return 0;
  }
  for (;;) {
    int32_t got = 0;
    int16_t err = do_read(file, buf, HX_RECORD_MAX, &got);
    if (err == FEEOF) break;
    if (err != 0) {
      LB_LOGMSG(0x2001, "UNABLE TO READ", file, e.name, e.name_length, err);
      HSTXXDB_CLOSE(file);
      return 0;
    }
    int64_t t = HISTORY_INTERVAL_TIME(reinterpret_cast<const char*>(buf + HX_INTERVAL_START));
    if (t == 0) {
      char pic[16], text[64];
      kind_picture(be_get_i16(buf, HX_KIND), pic, sizeof pic);
      std::snprintf(text, sizeof text, "Bad time in record - ID %s (record is deleted)", pic);
      LB_LOGMSG(0x2001, text, file, e.name, e.name_length, 0);
    }
    int64_t n = now != 0 ? now : JULIANTIMESTAMP();
    if (n - t <= e.delete_age) break;
    if (WRITEUPDATEX(file, reinterpret_cast<const char*>(buf), 0) != PLAT_CCE) {
      LB_LOGMSG(0x2001, "UNABLE TO WRITEUPDATE", file, e.name, e.name_length, last_error(file));
      HSTXXDB_CLOSE(file);
      return 0;
    }
  }
  return -1;
}

// --- Walking a stored record ------------------------------------------------

namespace {

// A big-endian int16 of a record, in line: the walk reads several per entity.
inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

}  // namespace

int16_t HSTXXDB_NEXT_ENTITY(const uint8_t* rec, int32_t& position, const uint8_t*& entity, int16_t* length,
                            int32_t available) {
  int32_t dl = get16(rec + HX_DATA_LENGTH);
  auto damaged = [&](const char* what) {
    char t[96];
    std::snprintf(t, sizeof t, "Damaged history record - %s at %d (kind %d)", what, static_cast<int>(position),
                  static_cast<int>(be_get_i16(rec, HX_KIND)));
    UT_LOG_EVENT(t);
    position = dl > 0 ? dl : 0;
    return int16_t(0);
  };
  if (dl < 0 || dl > HX_DATA_MAX || HX_DATA + dl > available) {
    position = 0;
    dl = 0;
    return damaged("data length");
  }
  if (position < 0 || position >= dl) return 0;
  int32_t left = dl - position;
  const uint8_t* p = rec + HX_DATA + position;
  if (left < HR_REC_FLAGS + 2) return damaged("entity header");
  int32_t rl = get16(p + HR_REC_LENGTH);
  if (rl < HR_REC_FLAGS + 2 || rl > left) return damaged("entity length");
  int16_t form = get16(p + HR_REC_FORM);
  if (form == HR_FORM_PACKED) {
    int32_t h = get16(p + HR_HEADER_LENGTH), pk = get16(p + HR_PACKED_LENGTH);
    if (h < HR_REC_FLAGS + 2 || pk < 0 || h + pk > rl) return damaged("packed length");
  } else if (form != HR_FORM_RAW) {
    return damaged("entity form");
  }
  entity = p;
  if (length) *length = static_cast<int16_t>(rl);
  position += rl;
  return -1;
}

// --- The HST01DB writer role --------------------------------------------------

// Records that found no space on the volume, oldest first.
struct HST01DB_HELD {
  std::deque<std::vector<uint8_t>> records;
  int64_t since = 0;          // node clock when writing stopped
  int64_t last_line = 0;      // node clock of the last "held" line
  int64_t written = 0;        // held records written since writing stopped
  int64_t dropped_now = 0;    // dropped since writing stopped
};

// What the file holds of one kind and interval.
struct HST01DB_INTERVAL {
  std::set<std::string> entities;
  std::set<int16_t> sequences;
};
// By the 16 bytes of kind and interval start; the latest intervals only.
struct HST01DB_SEEN {
  std::map<std::string, HST01DB_INTERVAL> intervals;
};

namespace {

constexpr size_t kSeenIntervals = 64;

// Reads what the file holds of the record's kind and interval. False when
// the file could not be read (the caller writes the record as it is).
bool read_interval(int16_t file, const uint8_t* rec, HST01DB_INTERVAL& out) {
  static uint8_t buf[HX_RECORD_MAX];
  int16_t kind = be_get_i16(rec, HX_KIND);
  if (FILE_SETKEY_(file, reinterpret_cast<const char*>(rec), HX_SEQUENCE, 0, 1, 0, HX_SEQUENCE) != 0) return false;
  for (;;) {
    int32_t got = 0;
    int16_t err = do_read(file, buf, HX_RECORD_MAX, &got);
    if (err == FEEOF) return true;
    if (err != 0 || got < HX_DATA) return false;
    out.sequences.insert(be_get_i16(buf, HX_SEQUENCE));
    int32_t at = 0;
    const uint8_t* e = nullptr;
    int16_t el = 0;
    char key[64];
    while (HSTXXDB_NEXT_ENTITY(buf, at, e, &el, got) == -1)
      out.entities.insert(std::string(key, static_cast<size_t>(HST01DB_ENTITY_KEY(kind, e, el, key, sizeof key))));
  }
}

}  // namespace

namespace {

constexpr int64_t kHeldLineUs = 60000000;  // the "held" line at most once a minute (node clock)

const HISTORY_DB_ENTRY& level1() { return HISTORY_CONFIG_BLOCK().level[0]; }

// One line of the held records' story, to the event log and the home
// terminal (whose line keeps 60 characters of the text), with the file.
void held_line(const char* text, int16_t error = 0) {
  LB_LOGMSG(3, text, -1, level1().name, level1().name_length, error);
}

long long seconds_since(int64_t t) { return static_cast<long long>((JULIANTIMESTAMP() - t) / 1000000); }

// Keeps a record that found no space; past the bound the oldest go.
void hold(HST01DB_WRITER& w, const uint8_t* rec) {
  if (w.held == nullptr) w.held = new HST01DB_HELD;
  HST01DB_HELD& h = *w.held;
  const int32_t n = HX_DATA + be_get_i16(rec, HX_DATA_LENGTH);
  char line[320];
  if (h.records.empty() && h.written == 0 && h.dropped_now == 0) {
    h.since = JULIANTIMESTAMP();
    h.last_line = h.since;
    held_line("History writes held in memory - no space on the volume", FENOSPACE);
  }
  h.records.emplace_back(rec, rec + n);
  int64_t bytes = w.held_bytes + n;
  while (bytes > HST01DB_HELD_MAX_BYTES && h.records.size() > 1) {
    bytes -= static_cast<int64_t>(h.records.front().size());
    h.records.pop_front();
    if (h.dropped_now++ == 0) {
      std::snprintf(line, sizeof line, "History held past 16 MB - oldest dropped, %lld wait",
                    static_cast<long long>(h.records.size()));
      held_line(line);
    }
    w.held_dropped++;
  }
  w.held_records = static_cast<int64_t>(h.records.size());
  w.held_bytes = bytes;
}

// Writes the held records, oldest first, until one finds no space again.
// True when none waits.
bool write_held(HST01DB_WRITER& w) {
  if (w.held == nullptr || w.held->records.empty()) return true;
  HST01DB_HELD& h = *w.held;
  const HISTORY_DB_ENTRY& e = level1();
  // The held records go in as one write run: all of them, or (the volume
  // still full) none, so a batch is never part in the file and part held.
  // (Without an open file, the first is written alone and opens it.)
  for (bool more = true; more && !h.records.empty();) {
    const bool run = w.file > 0 && FILE_WRITE_RUN_BEGIN_(w.file) == 0;
    std::vector<int16_t> outcomes;
    for (std::vector<uint8_t>& r : h.records) {
      int16_t outcome = HX_WRITTEN;
      HSTXXDB_WRITE(e.name, e.name_length, w.file, r.data(), &outcome, true);
      if (outcome == HX_NO_SPACE) break;
      outcomes.push_back(outcome);
      if (!run) break;
    }
    if (run && FILE_WRITE_RUN_END_(w.file, -1) != 0) outcomes.clear();
    for (int16_t outcome : outcomes) {
      if (outcome == HX_WRITTEN) w.written++, h.written++;
      if (outcome == HX_DUPLICATE) w.duplicates++;
      if (outcome == HX_DROPPED) w.dropped++;
      w.held_bytes -= static_cast<int64_t>(h.records.front().size());
      h.records.pop_front();
    }
    more = !run && !outcomes.empty();
  }
  w.held_records = static_cast<int64_t>(h.records.size());
  const int64_t now = JULIANTIMESTAMP();
  char line[320];
  if (h.records.empty()) {
    w.held_bytes = 0;
    std::snprintf(line, sizeof line, "History caught up - %lld held written after %lld s, %lld dropped",
                  static_cast<long long>(h.written), seconds_since(h.since), static_cast<long long>(h.dropped_now));
    held_line(line);
    h = HST01DB_HELD{};
    return true;
  }
  if (now - h.last_line >= kHeldLineUs) {
    h.last_line = now;
    std::snprintf(line, sizeof line, "History held - %lld records, %lld bytes wait for %lld s",
                  static_cast<long long>(w.held_records), static_cast<long long>(w.held_bytes),
                  seconds_since(h.since));
    held_line(line);
  }
  return false;
}

}  // namespace

int16_t HST01DB_ENTITY_KEY(int16_t kind, const uint8_t* entity, int16_t length, char* key, int16_t key_max) {
  uint8_t r[HR_MAX_LENGTH];
  KAVO_REC_HIST_DTM(entity, r, HR_MAX_LENGTH, nullptr, -1, length);
  int16_t n = 0;
  auto add = [&](int from, int count) {
    for (int i = 0; i < count && n < key_max; ++i) key[n++] = static_cast<char>(r[from + i]);
  };
  switch (kind) {
    case HK_SYSTEM: break;
    case HK_CPU: add(HC_CPU, 2); break;
    case HK_OSSCPU: add(HO_CPU, 2); break;
    case HK_PROCESS: add(HP_NAME, HP_FLAGS - HP_NAME), add(HP_CREATION_TIME, 8); break;
    case HK_OSSNS: add(HN_NAME, HN_SAMPLE_COUNT - HN_NAME); break;
    default: add(0, std::min<int>(length, HR_MAX_LENGTH)); break;  // only the very same record
  }
  return n;
}

void HST01DB_WRITER_INIT(HST01DB_WRITER& w) { std::memset(&w, 0, sizeof w), w.file = -1; }

namespace {

// Writes one sound record of a message (dl its data length): what the
// interval holds already is left out, a sequence in use moves on. In a
// write run (in_run set) the records written go into *in_run as written, so
// that a run that does not commit can hold or write them again.
int16_t write_record(HST01DB_WRITER& w, const uint8_t* d, int32_t dl, std::vector<std::vector<uint8_t>>* in_run) {
  static uint8_t rec[HX_RECORD_MAX];
  std::memcpy(rec, d, static_cast<size_t>(HX_DATA + dl));
  const HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[0];
  int16_t outcome = HX_WRITTEN;
  // What the file holds of this interval: read once per interval.
  if (w.seen == nullptr) w.seen = new HST01DB_SEEN;
  std::string which(reinterpret_cast<const char*>(rec), HX_SEQUENCE);
  auto it = w.seen->intervals.find(which);
  if (it == w.seen->intervals.end()) {
    int16_t oe = 0;
    while (w.file <= 0 && (oe = open_file(e.name, e.name_length, w.file, g_open_cs, true)) != 0 && oe != FENOSPACE) {
    }
    if (oe == FENOSPACE) {
      // No space even to open: held as it came, after those waiting.
      hold(w, rec);
      return HX_HELD;
    }
    HST01DB_INTERVAL held;
    if (!read_interval(w.file, rec, held)) held = HST01DB_INTERVAL{};
    while (w.seen->intervals.size() >= kSeenIntervals) w.seen->intervals.erase(w.seen->intervals.begin());
    it = w.seen->intervals.emplace(which, std::move(held)).first;
  }
  HST01DB_INTERVAL& in = it->second;
  // The entity records the interval does not hold yet, in their order.
  int16_t kind = be_get_i16(rec, HX_KIND);
  std::vector<std::string> keys;
  std::vector<uint8_t> kept;
  bool left_out = false;
  int32_t at = 0;
  const uint8_t* ent = nullptr;
  int16_t el = 0;
  char key[64];
  std::set<std::string> in_this;  // a late entity and the next one of the same CPU can share a record
  while (HSTXXDB_NEXT_ENTITY(rec, at, ent, &el, HX_DATA + dl) == -1) {
    std::string k(key, static_cast<size_t>(HST01DB_ENTITY_KEY(kind, ent, el, key, sizeof key)));
    if (in.entities.count(k) != 0 || !in_this.insert(k).second) {
      left_out = true;
      continue;
    }
    keys.push_back(k);
    kept.insert(kept.end(), ent, ent + el);
  }
  if (keys.empty() && dl > 0 && left_out) {
    w.duplicates++;
    return HX_DUPLICATE;
  }
  if (left_out) {
    std::memcpy(rec + HX_DATA, kept.data(), kept.size());
    be_put_i16(rec, HX_DATA_LENGTH, static_cast<int16_t>(kept.size()));
  }
  int16_t seq = be_get_i16(rec, HX_SEQUENCE);
  if (in.sequences.count(seq) != 0) {
    seq = static_cast<int16_t>(*in.sequences.rbegin() + 1);
    be_put_i16(rec, HX_SEQUENCE, seq);
  }
  // While records wait for space, later ones wait behind them: the file
  // gets them in the order they came. (A run starts only when none waits.)
  const bool behind = in_run != nullptr ? w.held != nullptr && !w.held->records.empty() : !write_held(w);
  if (!behind) HSTXXDB_WRITE(e.name, e.name_length, w.file, rec, &outcome, true);
  else outcome = HX_NO_SPACE;
  if (outcome == HX_NO_SPACE) {
    hold(w, rec);
    outcome = HX_HELD;
  }
  if (outcome == HX_WRITTEN || outcome == HX_DUPLICATE || outcome == HX_HELD) {
    in.sequences.insert(seq);
    in.entities.insert(keys.begin(), keys.end());
  }
  if (outcome == HX_WRITTEN) {
    w.written++;
    if (in_run != nullptr) in_run->emplace_back(rec, rec + HX_DATA + be_get_i16(rec, HX_DATA_LENGTH));
  }
  if (outcome == HX_DUPLICATE) w.duplicates++;
  if (outcome == HX_DROPPED) w.dropped++;
  return outcome;
}

bool sound_record(const uint8_t* d, int32_t left) {
  if (left < HX_DATA) return false;
  int32_t dl = be_get_i16(d, HX_DATA_LENGTH);
  return dl >= 0 && dl <= HX_DATA_MAX && HX_DATA + dl <= left && be_get_i16(d, HX_KIND) > 0;
}

}  // namespace

int16_t HST01DB_WRITER_MESSAGE(HST01DB_WRITER& w, const void* data, int32_t length) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  if (d == nullptr || length > HST01DB_MESSAGE_MAX || !sound_record(d, length)) {
    UT_LOG_EVENT("History write refused - not a history database record");
    w.refused++;
    return -1;
  }
  if (HISTORY_CONFIG_BLOCK().history_flag != -1) return HX_HISTORY_OFF;
  // The records of the message, back to back.
  std::vector<std::pair<const uint8_t*, int32_t>> parts;
  for (int32_t at = 0; at < length;) {
    if (!sound_record(d + at, length - at)) {
      UT_LOG_EVENT("History write refused - not a history database record");
      w.refused++;
      break;
    }
    const int32_t dl = be_get_i16(d + at, HX_DATA_LENGTH);
    parts.emplace_back(d + at, dl);
    at += HX_DATA + dl;
  }
  if (parts.size() == 1) return write_record(w, parts[0].first, parts[0].second, nullptr);
  // Several: one transaction of the file for all of them. A writer killed
  // before the commit has written none of them, and its message goes again.
  const HISTORY_DB_ENTRY& e = level1();
  if (w.file <= 0) open_file(e.name, e.name_length, w.file, g_open_cs, true);
  const bool run = w.file > 0 && write_held(w) && FILE_WRITE_RUN_BEGIN_(w.file) == 0;
  std::vector<std::vector<uint8_t>> in_run;
  int16_t result = HX_DUPLICATE;
  auto note = [&](int16_t o) {
    if (o == HX_HELD || result == HX_HELD) result = HX_HELD;
    else if (o == HX_WRITTEN || result == HX_WRITTEN) result = HX_WRITTEN;
    else if (o == HX_DROPPED) result = HX_DROPPED;
  };
  for (const auto& [p, dl] : parts) note(write_record(w, p, dl, run ? &in_run : nullptr));
  if (!run) return result;
  const int16_t err = FILE_WRITE_RUN_END_(w.file, -1);
  if (err == 0) return result;
  // Not committed: none of the run's records is in the file. Without space
  // they wait with the held ones; else each is written again alone, by the
  // write's own rules.
  w.written -= static_cast<int64_t>(in_run.size());
  for (std::vector<uint8_t>& r : in_run) {
    int16_t o = HX_NO_SPACE;
    if (err != FENOSPACE) HSTXXDB_WRITE(e.name, e.name_length, w.file, r.data(), &o, true);
    if (o == HX_NO_SPACE) {
      hold(w, r.data());
      o = HX_HELD;
    }
    if (o == HX_WRITTEN) w.written++;
    if (o == HX_DUPLICATE) w.duplicates++;
    if (o == HX_DROPPED) w.dropped++;
    note(o);
  }
  return result;
}

void HST01DB_WRITER_CLOSE(HST01DB_WRITER& w) { HSTXXDB_CLOSE(w.file); }
