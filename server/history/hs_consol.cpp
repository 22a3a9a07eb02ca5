// Consolidation and age delete.
#include "history/hs_consol.h"

#include <cstdio>
#include <cstring>

#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "runtime/lb_base.h"
#include "runtime/lb_logmsg.h"
#include "util/ut_fileinfo.h"
#include "util/ut_log.h"
#include "util/ut_time.h"

namespace {

// Merges the history records of one level into longer intervals of the next level, then deletes
// aged records. The task waits for a period boundary and runs a round, which opens the files of
// each enabled pair of levels and handles the record kinds one after another. For a kind, the
// newest records of both files set the range to do. Source records are read in key order and their
// entities added to one set of accumulators, which is dumped when a record of a later interval
// turns up. Progress lives in the destination records, so the starting point is worked out again
// each time.
constexpr int64_t kDay = 86400000000LL;
// Approximate positioning at the whole key: the platform's generic mode
// starts at the compared prefix (the kind's first record), so the kind is
// checked on every record read instead.
constexpr int16_t kApproximate = 0;
constexpr int16_t kReverse = 0x4000;
constexpr int kMaxCpu = 256;

// Reads the next record of the file's current position. The byte count, or 0
// at the end or on an error.
int32_t read_next(int16_t file, uint8_t* buffer) {
  int32_t got = 0;
  if (READX(file, reinterpret_cast<char*>(buffer), HX_RECORD_MAX, &got) != PLAT_CCE) return 0;
  // A record too short to hold the fixed header counts as the end, so callers can read the header
  // fields without a length check of their own.
  return got >= HX_DATA ? got : 0;
}

// Positions at {kind, the start text (or 16 bytes of 0xFF), sequence 0} and
// reads one record of that kind, newest first when reverse. The byte count, or
// 0 when the kind has no record there.
int32_t position_and_read(int16_t file, int16_t kind, const char* start14, bool reverse, uint8_t* buffer) {
  char key[HX_KEY_LENGTH];
  be_put_i16(key, 0, kind);
  if (start14 != nullptr) {
    std::memcpy(key + HX_INTERVAL_START, start14, 14);
    // Dumped records are numbered from 1, so sequence 0 sorts before the first record of the
    // interval.
    be_put_i16(key, HX_SEQUENCE, 0);
  } else {
    // No real start text sorts above 0xFF bytes, so reading backwards from here meets the newest
    // record of the kind first.
    std::memset(key + HX_INTERVAL_START, 0xFF, 16);
  }
  UT_FILE_SETKEY(file, key, HX_KEY_LENGTH, 0, kApproximate, reverse ? kReverse : 0, 2);
  int32_t got = read_next(file, buffer);
  // The nearest key may belong to a neighbouring kind: a lower one in reverse, a higher one
  // forwards. That means this kind has nothing there.
  if (got == 0 || be_get_i16(buffer, HX_KIND) != kind) return 0;
  return got;
}

// Callers take a result of 0 as an unusable time and stop work on the kind.
int64_t record_time(const uint8_t* record) {
  return HISTORY_INTERVAL_TIME(reinterpret_cast<const char*>(record + HX_INTERVAL_START));
}

void broken_rule() { LB_FATAL_RULE("UNEXPECTED OTHERWISE EXECUTED"); }

// Unpacks the entity into the work record of the accumulators' kind. false
// for a damaged entity (logged by the unpacker).
bool unpack(const HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available, uint8_t* work) {
  int16_t got = 0;
  return KAVO_REC_HIST_DTM(entity, work, acc.record_length, &got, acc.record_length, available) == -1;
}

// The accumulator of a CPU kind or SYSTEM at index i, made and initialised
// when missing.
uint8_t* indexed(HISTORY_CONSOL_ACC& acc, int i) {
  if (static_cast<size_t>(i) >= acc.elements.size()) acc.elements.resize(static_cast<size_t>(i) + 1);
  std::vector<uint8_t>& e = acc.elements[static_cast<size_t>(i)];
  // A CPU not met before leaves an empty slot: after CPUs 0 and 2, slot 1 exists but stays empty,
  // and the dump passes over it.
  if (e.empty()) {
    e.assign(static_cast<size_t>(acc.record_length), 0);
    if (acc.kind == HK_SYSTEM) INIT_KAVO_REC_HIST_SYSTEM(e.data());
    if (acc.kind == HK_CPU) INIT_KAVO_REC_HIST_CPU(e.data(), static_cast<int16_t>(i));
    if (acc.kind == HK_OSSCPU) INIT_KAVO_REC_HIST_OSSCPU(e.data(), static_cast<int16_t>(i));
  }
  return e.data();
}

// Unpacks one entity and merges it into the accumulator at its index. A cpu_offset of 0 means the
// kind has no CPU field, so all its entities share index 0.
int16_t add_indexed(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available, int cpu_offset) {
  uint8_t work[HR_MAX_LENGTH];
  if (!unpack(acc, entity, available, work)) return 0;
  int i = 0;
  if (cpu_offset > 0) {
    i = be_get_i16(work, cpu_offset);
    // The check must come before indexed(), which grows the vector to whatever index it is given.
    if (i < 0 || i >= kMaxCpu) {
      UT_LOG_EVENT("Damaged history record - CPU number out of range (entity skipped)");
      return 0;
    }
  }
  HISTORY_CONSOL_DETAIL(acc.kind, work, indexed(acc, i));
  return -1;
}

// Finds the entity's accumulator through the sorted array, or makes one, and merges the entity
// into it. The two keyed kinds differ only in their field offsets, the primary flag and the
// initialiser.
int16_t add_keyed(HISTORY_CONSOL_ACC& acc, FARRAY& sorted, const uint8_t* entity, int32_t available) {
  uint8_t work[HR_MAX_LENGTH];
  if (!unpack(acc, entity, available, work)) return 0;
  const int name = acc.kind == HK_PROCESS ? HP_NAME : HN_NAME;
  const int cpu = acc.kind == HK_PROCESS ? HP_CPU : HN_CPU;
  const int pin = acc.kind == HK_PROCESS ? HP_PIN : HN_PIN;
  // Key layout: name in bytes 0 to 7, 'T' or 'F' in byte 8 for processes, byte 9 zero, CPU in 10
  // and 11, PIN in 12 and 13. Bytes not filled must be zero, or equal entities would not compare
  // equal.
  uint8_t key[HISTORY_CONSOL_KEY_LENGTH] = {};
  std::memcpy(key, work + name, 8);
  // Primary and non-primary records with the same name, CPU and PIN are kept in separate
  // accumulators.
  if (acc.kind == HK_PROCESS) key[8] = (be_get_u16(work, HP_FLAGS) & HPF_PRIMARY) ? 'T' : 'F';
  std::memcpy(key + 10, work + cpu, 2);
  std::memcpy(key + 12, work + pin, 2);
  void* found = nullptr;
  uint8_t* target = nullptr;
  if (UT_FARRAY_SEARCH(sorted, key, HISTORY_CONSOL_KEY_LENGTH, found) == -1) {
    target = static_cast<uint8_t*>(found);
  } else {
    // Growing the outer vector moves the inner vectors but not their heap buffers, so addresses of
    // earlier accumulators stay valid.
    acc.elements.emplace_back(static_cast<size_t>(acc.record_length + HISTORY_CONSOL_KEY_LENGTH), 0);
    target = acc.elements.back().data();
    const char* n = reinterpret_cast<const char*>(work + name);
    if (acc.kind == HK_PROCESS)
      INIT_KAVO_REC_HIST_PROCESS(target, n, 8, be_get_i16(work, cpu), be_get_i16(work, pin));
    else
      INIT_KAVO_REC_HIST_OSSNS(target, n, 8, be_get_i16(work, cpu), be_get_i16(work, pin));
    // The key sits right behind the record, at the offset given to UT_FARRAY_INIT, and must be in
    // place before the element is added to the sorted array.
    std::memcpy(target + acc.record_length, key, HISTORY_CONSOL_KEY_LENGTH);
    void* stored = nullptr;
    // The search has just missed this key, so a refused insert counts as a broken rule.
    if (UT_FARRAY_ADD(sorted, target, stored) != -1) broken_rule();
  }
  // A new accumulator takes its first record by the same merge as all later ones.
  HISTORY_CONSOL_DETAIL(acc.kind, work, target);
  return -1;
}

int16_t add_entity(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available) {
  switch (acc.kind) {
    case HK_SYSTEM: return HISTORY_CONSOL_ADD_SYSTEM(acc, entity, available);
    case HK_CPU: return HISTORY_CONSOL_ADD_CPU(acc, entity, available);
    case HK_OSSCPU: return HISTORY_CONSOL_ADD_OSSCPU(acc, entity, available);
    case HK_PROCESS: return HISTORY_CONSOL_ADD_PROCESS(acc, acc.sorted, entity, available);
    case HK_OSSNS: return HISTORY_CONSOL_ADD_OSSNS(acc, acc.sorted, entity, available);
    default: broken_rule();
  }
  return 0;
}

bool valid_kind(int16_t kind) {
  return kind == HK_SYSTEM || kind == HK_CPU || kind == HK_PROCESS || kind == HK_OSSCPU || kind == HK_OSSNS;
}

}  // namespace

// --- Accumulators -------------------------------------------------------------

void HISTORY_CONSOL_ACC_INIT(HISTORY_CONSOL_ACC& acc, int16_t kind) {
  if (!valid_kind(kind)) broken_rule();
  acc.kind = kind;
  acc.record_length = KAVO_REC_HIST_KIND_LENGTH(kind);
  acc.elements.clear();
  acc.keyed = kind == HK_PROCESS || kind == HK_OSSNS;
  // Set up for every kind, so clear and release need not ask whether the kind is keyed.
  UT_FARRAY_INIT(acc.sorted, -HISTORY_CONSOL_KEY_LENGTH, acc.record_length, 0);
}

void HISTORY_CONSOL_ACC_CLEAR(HISTORY_CONSOL_ACC& acc) {
  // The sorted array is released before INIT drops the elements it was built over. The kind
  // carries over, so the accumulators are ready for the next interval.
  UT_FARRAY_RELEASE(acc.sorted);
  HISTORY_CONSOL_ACC_INIT(acc, acc.kind);
}

void HISTORY_CONSOL_ACC_RELEASE(HISTORY_CONSOL_ACC& acc) {
  UT_FARRAY_RELEASE(acc.sorted);
  acc.elements.clear();
  acc.elements.shrink_to_fit();
}

int16_t HISTORY_CONSOL_ADD_SYSTEM(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available) {
  return add_indexed(acc, entity, available, 0);
}
int16_t HISTORY_CONSOL_ADD_CPU(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available) {
  return add_indexed(acc, entity, available, HC_CPU);
}
int16_t HISTORY_CONSOL_ADD_OSSCPU(HISTORY_CONSOL_ACC& acc, const uint8_t* entity, int32_t available) {
  return add_indexed(acc, entity, available, HO_CPU);
}
int16_t HISTORY_CONSOL_ADD_PROCESS(HISTORY_CONSOL_ACC& acc, FARRAY& sorted, const uint8_t* entity,
                                   int32_t available) {
  return add_keyed(acc, sorted, entity, available);
}
int16_t HISTORY_CONSOL_ADD_OSSNS(HISTORY_CONSOL_ACC& acc, FARRAY& sorted, const uint8_t* entity, int32_t available) {
  return add_keyed(acc, sorted, entity, available);
}

// --- Writing one interval -------------------------------------------------------

int16_t HISTORY_CONSOL_DUMP(const char* name, int16_t length, int16_t& file, HISTORY_CONSOL_ACC& acc, int64_t start,
                            int16_t kind) {
  // The records are built in memory first, because which one is the last is known only after all
  // elements are packed.
  std::vector<std::vector<uint8_t>> out;
  char text[14];
  HISTORY_INTERVAL_TEXT(start, text);
  uint8_t packed[HR_MAX_LENGTH + 64];
  for (const std::vector<uint8_t>& x : acc.elements) {
    if (x.empty()) continue;
    int32_t dl = out.empty() ? 0 : be_get_i16(out.back().data(), HX_DATA_LENGTH);
    // The unpacked length stands in for the packed one, which is not known yet. With a
    // record_length of 200, an entity still goes in at dl = HX_DATA_MAX - 200, and one byte
    // further it opens a new record.
    if (out.empty() || dl + acc.record_length >= HX_DATA_MAX + 1) {
      out.emplace_back(HX_RECORD_MAX, 0);
      uint8_t* r = out.back().data();
      be_put_i16(r, HX_KIND, kind);
      std::memcpy(r + HX_INTERVAL_START, text, 14);
      // The size already counts the record just added, so the sequence starts at 1.
      be_put_i16(r, HX_SEQUENCE, static_cast<int16_t>(out.size()));
      dl = 0;
    }
    KAVO_REC_HIST_MTD(kind, x.data(), packed);
    // Only the packed length is copied and counted, so entities lie back to back in the data area.
    int16_t pl = be_get_i16(packed, HR_REC_LENGTH);
    uint8_t* r = out.back().data();
    std::memcpy(r + HX_DATA + dl, packed, static_cast<size_t>(pl));
    be_put_i16(r, HX_DATA_LENGTH, static_cast<int16_t>(dl + pl));
  }
  // Cleared before the empty check, so the accumulators are ready for the next interval on either
  // return.
  HISTORY_CONSOL_ACC_CLEAR(acc);
  if (out.empty()) return 0;
  be_put_u16(out.back().data(), HX_RECORD_FLAGS, HX_FLAG_LAST);
  // Written in sequence order, so the flagged record goes last. HISTORY_CONSOL_PROCESS relies on
  // this: a newest record without the flag marks an interval to redo.
  for (std::vector<uint8_t>& r : out) HSTXXDB_WRITE(name, length, file, r.data());
  return static_cast<int16_t>(out.size());
}

// --- One kind, one pair ------------------------------------------------------------

int64_t HISTORY_CONSOL_INTERVAL_START(int64_t t, int64_t interval) {
  if (interval != kDay) return UT_ROUND_INTERVAL(t, interval);
  // Local standard time has no summer jumps: a day is always D long, so the
  // last boundary found serves every t of its day.
  static int64_t day_start = 0;
  // With midnight M kept, a time of M + 23 h reuses it, while M + 24 h or any time before M rounds
  // anew. 0 means no boundary is kept yet.
  if (day_start == 0 || t < day_start || t >= day_start + kDay) day_start = UT_ROUND_INTERVAL(t, interval);
  return day_start;
}

int32_t HISTORY_CONSOL_PROCESS(int16_t kind, const char* source, int16_t source_length, int16_t& source_file,
                               const char* destination, int16_t destination_length, int16_t& destination_file,
                               int64_t interval) {
  (void)source;
  (void)source_length;
  if (!valid_kind(kind)) broken_rule();
  const int64_t D = interval;
  if (D <= 0 || source_file <= 0 || destination_file <= 0) return 0;
  // One buffer serves both files, so each time or flag needed is taken out before the next read
  // overwrites it.
  static uint8_t buf[HX_RECORD_MAX];
  // The limit: the interval that holds the newest source record is incomplete.
  if (position_and_read(source_file, kind, nullptr, true, buf) == 0) return 0;
  int64_t t_last = record_time(buf);
  if (t_last == 0) return 0;
  const int64_t L = HISTORY_CONSOL_INTERVAL_START(t_last, D);
  // Where to start: after the newest destination interval, or that interval
  // again when its last record is missing.
  int64_t S = 0;
  if (position_and_read(destination_file, kind, nullptr, true, buf) != 0) {
    int64_t t = record_time(buf);
    if (t == 0) return 0;
    S = (be_get_u16(buf, HX_RECORD_FLAGS) & HX_FLAG_LAST) ? t + D : t;
  }
  // The next interval must end no later than L. With D one hour and S 11:00, a newest source
  // record at 11:40 gives L 11:00 and nothing is done; one at 13:25 gives L 13:00, so 11:00 and
  // 12:00 are due.
  if (S + D > L) return 0;
  char text[14];
  HISTORY_INTERVAL_TEXT(S, text);
  // S is 0 when the destination has no record of this kind; the all-zero text then starts at the
  // oldest source record.
  int32_t got = position_and_read(source_file, kind, S == 0 ? "00000000000000" : text, false, buf);
  if (got == 0) return 0;
  HISTORY_CONSOL_ACC acc;
  HISTORY_CONSOL_ACC_INIT(acc, kind);
  int32_t written = 0;
  if (S == 0) {
    // The first interval of an empty destination is the one that holds the oldest source record.
    int64_t t = record_time(buf);
    if (t != 0) S = HISTORY_CONSOL_INTERVAL_START(t, D);
  }
  while (got != 0) {
    int64_t t = record_time(buf);
    if (t == 0) break;
    // The first record past the interval closes it. The dump must use the old S, so S moves on
    // afterwards, straight to this record's interval; gaps in the source therefore produce no
    // records.
    if (t - S >= D) {
      if (HISTORY_CONSOL_DUMP(destination, destination_length, destination_file, acc, S, kind) > 0) ++written;
      S = HISTORY_CONSOL_INTERVAL_START(t, D);
    }
    // Tested after the dump, so that the record which reaches L still gets the last complete
    // interval written.
    if (t >= L) break;
    int32_t position = 0;
    const uint8_t* entity = nullptr;
    int16_t el = 0;
    while (HSTXXDB_NEXT_ENTITY(buf, position, entity, &el, got) == -1) add_entity(acc, entity, el);
    got = read_next(source_file, buf);
    // The file holds the kinds one after another in key order, so another kind means this one is
    // exhausted.
    if (got != 0 && be_get_i16(buf, HX_KIND) != kind) break;
  }
  // Whatever is still accumulated here is dropped unwritten; a later round finds that interval
  // missing and builds it again.
  HISTORY_CONSOL_ACC_RELEASE(acc);
  return written;
}

int32_t HISTORY_CONSOL_START(const char* source, int16_t source_length, int16_t& source_file,
                             const char* destination, int16_t destination_length, int16_t& destination_file,
                             int64_t interval) {
  static const int16_t kinds[] = {HK_SYSTEM, HK_CPU, HK_PROCESS, HK_OSSCPU, HK_OSSNS};
  int32_t n = 0;
  // Each kind finds its own starting point, so one with nothing to do does not hold back the
  // others.
  for (int16_t k : kinds)
    n += HISTORY_CONSOL_PROCESS(k, source, source_length, source_file, destination, destination_length,
                                destination_file, interval);
  return n;
}

// --- Rounds -------------------------------------------------------------------------

namespace {

void age_delete(const HISTORY_DB_ENTRY& e, int16_t& file, int64_t now) {
  static const int16_t kinds[] = {HK_SYSTEM, HK_CPU, HK_PROCESS, HK_OSSCPU, HK_OSSNS};
  for (int16_t k : kinds) HSTXXDB_DELETE(e, k, file, now);
}

bool open_level(const HISTORY_DB_ENTRY& e, int16_t& file) {
  return HSTXXDB_OPEN(e.name, e.name_length, file, HISTORY_DB_OPEN_DELAY()) == 0 && file > 0;
}

}  // namespace

void HISTORY_CONSOL_ROUND(int16_t files[4], int64_t now) {
  HISTORY_CONFIG& c = HISTORY_CONFIG_BLOCK();
  // Levels run upwards, so intervals just written to one level can feed the next pair within the
  // same round.
  for (int s = 0; s < 3; ++s) {
    const HISTORY_DB_ENTRY& src = c.level[s];
    const HISTORY_DB_ENTRY& dst = c.level[s + 1];
    if (src.enabled != -1) continue;
    if (!open_level(src, files[s])) continue;
    // Without an enabled destination the source is still age-deleted, just not consolidated.
    if (dst.enabled == -1 && dst.dump_interval >= 0) {
      // Leaving here also skips the age delete, so source records are not removed before they
      // could be consolidated.
      if (!open_level(dst, files[s + 1])) continue;
      HISTORY_CONSOL_START(src.name, src.name_length, files[s], dst.name, dst.name_length, files[s + 1],
                           dst.dump_interval);
    }
    // Comes after the consolidation, which still needs the old records.
    age_delete(src, files[s], now);
  }
  // The last level has no destination, so only its age delete remains.
  const HISTORY_DB_ENTRY& last = c.level[3];
  if (last.enabled == -1 && open_level(last, files[3])) age_delete(last, files[3], now);
}

int64_t HISTORY_CONSOL_PERIOD() {
  const HISTORY_CONFIG& c = HISTORY_CONFIG_BLOCK();
  int64_t p = c.level[1].enabled == -1 && c.level[1].dump_interval > 0 ? c.level[1].dump_interval
                                                                        : c.level[0].dump_interval;
  if (c.history_flag != -1 || c.level[0].enabled != -1 || p <= 0) return 0;
  return p;
}

void HISTORY_CONSOL_TASK_RUN(const HISTORY_CONSOL_HOOKS& hooks) {
  int64_t p = HISTORY_CONSOL_PERIOD();
  if (p <= 0) return;
  // Microseconds to centiseconds: one hour, 3600000000, becomes 360000.
  int32_t p_cs = static_cast<int32_t>(p / 10000);
  // Kept outside the loop, so the file numbers last from round to round. The period is also read
  // just once, whereas each round looks at the configuration again.
  int16_t files[4] = {-1, -1, -1, -1};
  for (;;) {
    hooks.delay(UT_DTIME_UNTIL_INTERVAL(p_cs, 300));
    // Moves the round past the boundary: a measurement interval of 6000 cs gives 18000 cs, three
    // minutes.
    hooks.delay(3 * hooks.measurement_interval_cs);
    HISTORY_CONSOL_ROUND(files);
  }
}
