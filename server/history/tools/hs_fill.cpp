// The history test tool's parts, shared with the tests: fill a database with
// intervals of every kind and known figures, and read a database back unpacked.
#include "history/tools/hs_fill.h"

#include <cstdio>
#include <cstring>

#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/io/fileio.h"
#include "platform/files/kskind.h"

namespace {

// Builds a history database whose figures can be worked out beforehand, and turns such a database
// back into structures and text. HS_FILL walks the intervals and, for each kind, calls begin, then
// add for each entity, then flush(true); the writer packs entities into one open record and starts
// another when the next does not fit. HS_READ_ALL goes the other way, reading records in key order
// and unpacking their entities, and HS_DUMP_TEXT prints the result. The writer's kind and start
// hold from one begin to the next, so the records of a split batch differ by sequence.
struct Writer {
  const char* name;
  int16_t file = -1;
  int16_t kind = 0;
  // Exactly 14 characters with no terminating NUL, so it is copied by length and must not be used
  // as a C string.
  char start[14];
  std::vector<uint8_t> rec;
  int16_t sequence = 0;
  int32_t written = 0;

  void begin(int16_t k, int64_t s) {
    kind = k;
    HISTORY_INTERVAL_TEXT(s, start);
    sequence = 0;
    rec.clear();
  }
  // Zeroing the whole buffer gives the new record a data length of 0 and clear flags, which add
  // and flush rely on. The sequence is raised before use, so the records of one kind and interval
  // are numbered 1, 2, 3.
  void open_record() {
    rec.assign(HX_RECORD_MAX, 0);
    be_put_i16(rec.data(), HX_KIND, kind);
    std::memcpy(rec.data() + HX_INTERVAL_START, start, 14);
    be_put_i16(rec.data(), HX_SEQUENCE, ++sequence);
  }
  void flush(bool last) {
    // Nothing is open when a kind got no entities, and then no record is written for it.
    if (rec.empty()) return;
    if (last) be_put_u16(rec.data(), HX_RECORD_FLAGS, HX_FLAG_LAST);
    HSTXXDB_WRITE(name, static_cast<int16_t>(std::strlen(name)), file, rec.data());
    ++written;
    rec.clear();
  }
  // Flushes only when a further entity is waiting, so the record still open at the end holds data
  // and is the one flush(true) marks as last.
  void add(const uint8_t* unpacked) {
    uint8_t packed[HR_MAX_LENGTH + 64];
    KAVO_REC_HIST_MTD(kind, unpacked, packed);
    int16_t pl = be_get_i16(packed, HR_REC_LENGTH);
    int16_t dl = rec.empty() ? 0 : be_get_i16(rec.data(), HX_DATA_LENGTH);
    // An entity is never split: one that would take the data past HX_DATA_MAX goes to a new
    // record, while an exact fit stays.
    if (!rec.empty() && dl + pl > HX_DATA_MAX) {
      flush(false);
      dl = 0;
    }
    if (rec.empty()) open_record();
    std::memcpy(rec.data() + HX_DATA + dl, packed, static_cast<size_t>(pl));
    be_put_i16(rec.data(), HX_DATA_LENGTH, static_cast<int16_t>(dl + pl));
  }
};

}  // namespace

// Interval 2, entity 3, field 1 gives 3000 + 30 + 1 = 3031. Figures stay distinct while the entity
// is below 100 and the field below 10; field 1 of entity 100 in interval 0 gives 2001, the same as
// entity 0 in interval 1.
int64_t HS_FILL_VALUE(int32_t i, int32_t e, int32_t f) { return int64_t(i + 1) * 1000 + e * 10 + f; }

int32_t HS_FILL(const char* name, int64_t start, int64_t interval, int32_t count, const HS_FILL_SHAPE& shape) {
  Writer w;
  w.name = name;
  uint8_t r[HR_MAX_LENGTH];
  for (int32_t i = 0; i < count; ++i) {
    int64_t s = start + i * interval;
    w.begin(HK_SYSTEM, s);
    INIT_KAVO_REC_HIST_SYSTEM(r);
    be_put_i32(r, HS_SAMPLE_COUNT, shape.samples);
    be_put_i64(r, HS_ELAPSED, interval);
    be_put_i64(r, HS_TMF_RATE_SUM, HS_FILL_VALUE(i, 0, 1));
    w.add(r);
    w.flush(true);
    w.begin(HK_CPU, s);
    for (int16_t c = 0; c < shape.cpus; ++c) {
      INIT_KAVO_REC_HIST_CPU(r, c);
      be_put_i32(r, HC_SAMPLE_COUNT, shape.samples);
      be_put_i64(r, HC_ELAPSED, interval);
      be_put_i64(r, HC_BUSY, HS_FILL_VALUE(i, c, 1));
      be_put_i64(r, HC_INTERRUPT, HS_FILL_VALUE(i, c, 2));
      be_put_i64(r, HC_IDLE, HS_FILL_VALUE(i, c, 3));
      w.add(r);
    }
    w.flush(true);
    w.begin(HK_PROCESS, s);
    for (int16_t p = 0; p < shape.processes; ++p) {
      // With 6 processes, process 5 is absent from intervals 0, 3 and 6 and present in 1, 2, 4 and
      // 5.
      if (p == shape.processes - 1 && i % 3 == 0) continue;
      char n[16];
      // The blanks pad the name to the 8 characters passed below, and the remainder by 1000 keeps
      // the number at three digits.
      std::snprintf(n, sizeof n, "$P%03d   ", p % 1000);
      INIT_KAVO_REC_HIST_PROCESS(r, n, 8, static_cast<int16_t>(p % shape.cpus), static_cast<int16_t>(100 + p));
      // Process p carries the started flag in interval p alone: process 2 has it in interval 2 and
      // in no other.
      uint16_t flags = HPF_PRIMARY | (i == p ? HPF_STARTED : 0);
      be_put_u16(r, HP_FLAGS, flags);
      be_put_i32(r, HP_SAMPLE_COUNT, shape.samples);
      be_put_i64(r, HP_ELAPSED, interval);
      be_put_i64(r, HP_BUSY, HS_FILL_VALUE(i, p, 1));
      be_put_i64(r, HP_MESSAGES_SENT, HS_FILL_VALUE(i, p, 2));
      w.add(r);
    }
    w.flush(true);
    w.begin(HK_OSSCPU, s);
    for (int16_t c = 0; c < shape.cpus; ++c) {
      INIT_KAVO_REC_HIST_OSSCPU(r, c);
      be_put_i32(r, HO_SAMPLE_COUNT, shape.samples);
      be_put_i64(r, HO_ELAPSED, interval);
      be_put_i64(r, HO_COUNTERS, HS_FILL_VALUE(i, c, 1));
      w.add(r);
    }
    w.flush(true);
    w.begin(HK_OSSNS, s);
    for (int16_t c = 0; c < shape.cpus; ++c) {
      char n[16];
      std::snprintf(n, sizeof n, "$ZPN%d   ", c);
      INIT_KAVO_REC_HIST_OSSNS(r, n, 8, c, static_cast<int16_t>(200 + c));
      be_put_i32(r, HN_SAMPLE_COUNT, shape.samples);
      be_put_i64(r, HN_ELAPSED, interval);
      be_put_i64(r, HN_COUNTERS, HS_FILL_VALUE(i, c, 1));
      w.add(r);
    }
    w.flush(true);
  }
  HSTXXDB_CLOSE(w.file);
  return w.written;
}

std::vector<HS_DUMP_RECORD> HS_READ_ALL(const char* name, int16_t kind) {
  std::vector<HS_DUMP_RECORD> out;
  int16_t f = -1;
  if (FILE_OPEN_(name, static_cast<int16_t>(std::strlen(name)), &f) != 0) return out;
  char key[2];
  be_put_i16(key, 0, kind == 0 ? int16_t(1) : kind);
  // A given kind is sought by its two key bytes with a compare length of 2. Kind 0 starts from key
  // value 1 with no compare length and reads on through the kinds that follow.
  FILE_SETKEY_(f, key, 2, 0, kind == 0 ? 0 : 1, 0, kind == 0 ? 0 : 2);
  uint8_t buf[HX_RECORD_MAX];
  int32_t n = 0;
  while (READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n) == 0) {
    if (n < HX_DATA) continue;  // the version record
    HS_DUMP_RECORD d;
    d.kind = be_get_i16(buf, HX_KIND);
    // Records come in key order, so the first one of another kind ends the wanted range.
    if (kind != 0 && d.kind != kind) break;
    d.sequence = be_get_i16(buf, HX_SEQUENCE);
    d.flags = be_get_u16(buf, HX_RECORD_FLAGS);
    d.start.assign(reinterpret_cast<const char*>(buf + HX_INTERVAL_START), 14);
    int16_t len = KAVO_REC_HIST_KIND_LENGTH(d.kind);
    int32_t pos = 0;
    const uint8_t* e = nullptr;
    int16_t el = 0;
    // When the kind has no positive unpacked length, the loop is skipped and the record is kept
    // without entities.
    while (len > 0 && HSTXXDB_NEXT_ENTITY(buf, pos, e, &el, n) == -1) {
      std::vector<uint8_t> u(static_cast<size_t>(len), 0);
      KAVO_REC_HIST_DTM(e, u.data(), len, nullptr, len, el);
      d.entities.push_back(std::move(u));
    }
    out.push_back(std::move(d));
  }
  FILE_CLOSE_(f);
  return out;
}

std::string HS_DUMP_TEXT(const std::vector<HS_DUMP_RECORD>& records) {
  std::string s;
  char line[256];
  for (const HS_DUMP_RECORD& r : records) {
    std::snprintf(line, sizeof line, "kind %d %s seq %d flags %04x entities %zu\n", r.kind, r.start.c_str(),
                  r.sequence, r.flags, r.entities.size());
    s += line;
    for (const std::vector<uint8_t>& e : r.entities) {
      const uint8_t* p = e.data();
      switch (r.kind) {
        case HK_SYSTEM:
          std::snprintf(line, sizeof line, "  system samples %d elapsed %lld tmf %lld\n", be_get_i32(p, HS_SAMPLE_COUNT),
                        (long long)be_get_i64(p, HS_ELAPSED), (long long)be_get_i64(p, HS_TMF_RATE_SUM));
          break;
        case HK_CPU:
          std::snprintf(line, sizeof line, "  cpu %d samples %d elapsed %lld busy %lld interrupt %lld idle %lld\n",
                        be_get_i16(p, HC_CPU), be_get_i32(p, HC_SAMPLE_COUNT), (long long)be_get_i64(p, HC_ELAPSED),
                        (long long)be_get_i64(p, HC_BUSY), (long long)be_get_i64(p, HC_INTERRUPT),
                        (long long)be_get_i64(p, HC_IDLE));
          break;
        case HK_PROCESS:
          // The precision of 8 ends the print at the end of the name field, which therefore needs
          // no terminating NUL.
          std::snprintf(line, sizeof line,
                        "  process %.8s cpu %d pin %d flags %04x samples %d elapsed %lld busy %lld created %lld "
                        "stopped %lld\n",
                        reinterpret_cast<const char*>(p + HP_NAME), be_get_i16(p, HP_CPU), be_get_i16(p, HP_PIN),
                        be_get_u16(p, HP_FLAGS), be_get_i32(p, HP_SAMPLE_COUNT), (long long)be_get_i64(p, HP_ELAPSED),
                        (long long)be_get_i64(p, HP_BUSY), (long long)be_get_i64(p, HP_CREATION_TIME),
                        (long long)be_get_i64(p, HP_STOP_TIME));
          break;
        case HK_OSSCPU:
          std::snprintf(line, sizeof line, "  osscpu %d samples %d elapsed %lld first %lld\n", be_get_i16(p, HO_CPU),
                        be_get_i32(p, HO_SAMPLE_COUNT), (long long)be_get_i64(p, HO_ELAPSED),
                        (long long)be_get_i64(p, HO_COUNTERS));
          break;
        case HK_OSSNS:
          std::snprintf(line, sizeof line, "  ossns %.8s cpu %d pin %d samples %d elapsed %lld first %lld\n",
                        reinterpret_cast<const char*>(p + HN_NAME), be_get_i16(p, HN_CPU), be_get_i16(p, HN_PIN),
                        be_get_i32(p, HN_SAMPLE_COUNT), (long long)be_get_i64(p, HN_ELAPSED),
                        (long long)be_get_i64(p, HN_COUNTERS));
          break;
        // Empties the buffer, which still holds the previous line and would otherwise be added a
        // second time below.
        default: line[0] = 0;
      }
      s += line;
    }
  }
  return s;
}
