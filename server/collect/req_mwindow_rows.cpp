// The rows of the measurement-window requests: one selected counter record
// (big-endian, as Measure writes it) into one reply row. Fields a record is
// too short for stay blank.
#include <algorithm>
#include <cstring>

#include "collect/req_mwindow.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "util/ut_procinfo.h"
#include "wire/layouts/wire_layouts.h"

namespace {

char* at(char* row, const WIRE_FIELD& f) { return row + f.offset; }

void dec16(char* row, const WIRE_FIELD& f, const uint8_t* rec, int offset) {
  UT_H16OUT(at(row, f), be_get_i16(rec, offset), static_cast<int16_t>(f.width));
}
void dec32(char* row, const WIRE_FIELD& f, const uint8_t* rec, int offset) {
  UT_H32OUT(at(row, f), be_get_i32(rec, offset), static_cast<int16_t>(f.width));
}
void dec64(char* row, const WIRE_FIELD& f, int64_t value) {
  UT_H64OUT(at(row, f), value, static_cast<int16_t>(f.width));
}
void decimal(char* row, const WIRE_FIELD& f, int16_t decimals, int64_t value) {
  UT_FORMAT_OUTPUT_DECIMAL(value, at(row, f), static_cast<int16_t>(f.width), decimals);
}
void text(char* row, const WIRE_FIELD& f, const uint8_t* source, int n) {
  std::memcpy(at(row, f), source, static_cast<size_t>(std::min<int>(n, f.width)));
}
int64_t divide(int64_t value, int64_t divisor) { return divisor == 0 ? 0 : value / divisor; }

// An internal file name in external form without the local node; a name
// that has no external form leaves the field blank.
void name(char* row, const WIRE_FIELD& f, const uint8_t* internal) {
  char buf[FILENAME_MAXLEN + 1];
  int16_t n = 0;
  if (OLDFILENAME_TO_FILENAME_(internal, buf, FILENAME_MAXLEN, &n) != FEOK || n <= 0) return;
  UT_FILENAME_LOCALIFPOSSIBLE(buf, FILENAME_MAXLEN, &n);
  std::memcpy(at(row, f), buf, static_cast<size_t>(std::min<int>(n, f.width)));
}

void type_text(char* row, const WIRE_FIELD& f, int16_t type) {
  static const char* const kTypes[] = {"Unstructured", "Relative", "Entry sequenced", "Key sequenced"};
  const char* t = type >= 0 && type <= 3 ? kTypes[type] : "unknown";
  std::memcpy(at(row, f), t, std::min<size_t>(std::strlen(t), static_cast<size_t>(f.width)));
}

int trimmed(const uint8_t* text8, int n) {
  while (n > 0 && (text8[n - 1] == ' ' || text8[n - 1] == 0)) --n;
  return n;
}

}  // namespace

void KAVO_DISK_FILE_LOAD_ITEM(const uint8_t* r, char* row, int16_t record_length) {
  using namespace ROW403;
  const int64_t interval = be_get_i64(r, 18);
  // A file of the host (control block -1): its name, type, code and size;
  // no disk process counts it, so the rest stays blank.
  const bool host = be_get_i16(r, 46) == -1;
  if (!host) {
    dec16(row, MEAS_CPU, r, 44);
    dec16(row, FCB, r, 46);
  }
  name(row, FILE_NAME, r + 48);
  type_text(row, FILE_TYPE, be_get_i16(r, 72));
  dec16(row, FILE_CODE, r, 74);
  if (host) {
    dec64(row, FILE_SIZE, be_get_i64(r, 84));
    return;
  }
  dec64(row, SIZE_76, be_get_i64(r, 76));
  dec64(row, FILE_SIZE, be_get_i64(r, 84));
  dec32(row, TX_OPENS, r, 92);
  dec64(row, OPEN_QTIME, divide(be_get_i64(r, 96), interval));
  dec32(row, DRIVER_INPUTS, r, 106);
  dec32(row, DRIVER_OUTPUTS, r, 110);
  dec32(row, CACHE_READ_HITS, r, 114);
  dec32(row, CACHE_WRITE_HITS, r, 118);
  dec32(row, CACHE_WRITE_CLEANS, r, 122);
  dec32(row, REQUESTS, r, 126);
  dec32(row, REQUESTS_BLOCKED, r, 130);
  decimal(row, LOCK_WAIT_TIME, 6, divide(be_get_i64(r, 134), be_get_i32(r, 130)));
  decimal(row, LOCK_WAIT_MAX, 6, be_get_i64(r, 142));
  dec32(row, LOCK_TIMEOUTS, r, 150);
  dec32(row, LOCK_BOUNCES, r, 154);
  dec32(row, BLOCK_SPLITS, r, 158);
  dec32(row, EXTENTS, r, 162);
  if (record_length < 258) return;
  text(row, TEXT_166, r + 166, 8);
  text(row, STORAGE_POOL, r + 174, 8);
  dec32(row, DBIO_READS, r, 182);
  dec32(row, DBIO_WRITES, r, 186);
  dec32(row, INT_190, r, 190);
  dec32(row, INT_194, r, 194);
  dec32(row, INT_198, r, 198);
  dec32(row, SQL_ROWS, r, 202);
  dec16(row, FILE_FORMAT, r, 206);
}

void KAVO_DISK_OPEN_LOAD_ITEM(const uint8_t* r, char* row, int16_t record_length) {
  using namespace ROW320;
  const int16_t cpu = be_get_i16(r, 46), pin = be_get_i16(r, 48);
  dec16(row, OPENER_CPU, r, 46);
  dec16(row, OPENER_PIN, r, 48);
  // An opener of a file of the host (open control block -1): no disk
  // process counts the open, so its control block and counters stay blank.
  const bool host = be_get_i16(r, 50) == -1;
  if (!host) dec16(row, OCB, r, 50);
  // The opener: its process name on its system, else its cpu,pin, with the
  // system in front when that is not this one.
  const int sl = trimmed(r + 52, 8);
  const char* system = reinterpret_cast<const char*>(r + 52);
  char out[48];
  int16_t n = 0;
  if (!UT_PROCESS_NAME(cpu, pin, system, static_cast<int16_t>(sl), out, OPENER_NAME.width, &n) || n <= 0) {
    const std::string& local = NODE_CURRENT().node_name;
    bool remote = sl > 0 && (static_cast<size_t>(sl) != local.size() || std::memcmp(system, local.data(), local.size()) != 0);
    char cp[16];
    int16_t cl = 0;
    UT_FORMAT_OUTPUT_CPUPIN5(cpu, pin, cp, sizeof cp, &cl);
    n = 0;
    if (remote) {
      std::memcpy(out, system, static_cast<size_t>(sl));
      out[sl] = '.';
      n = static_cast<int16_t>(sl + 1);
      text(row, OPENER_SYSTEM, r + 52, 8);
    }
    std::memcpy(out + n, cp, static_cast<size_t>(cl));
    n = static_cast<int16_t>(n + cl);
  }
  std::memcpy(at(row, OPENER_NAME), out, static_cast<size_t>(std::min<int>(n, OPENER_NAME.width)));
  name(row, FILE_NAME, r + 60);
  type_text(row, FILE_TYPE, be_get_i16(r, 84));
  if (host) return;
  dec32(row, DRIVER_INPUTS, r, 86);
  dec32(row, DRIVER_OUTPUTS, r, 90);
  dec32(row, CACHE_READ_HITS, r, 94);
  dec32(row, CACHE_WRITE_HITS, r, 98);
  dec32(row, BLOCK_SPLITS, r, 102);
  dec32(row, REQUESTS_BLOCKED, r, 106);
  dec32(row, REQUESTS, r, 112);
  decimal(row, LOCK_WAIT_TIME, 6, divide(be_get_i64(r, 116), be_get_i32(r, 106)));
  decimal(row, LOCK_WAIT_MAX, 6, be_get_i64(r, 124));
  dec32(row, LOCK_TIMEOUTS, r, 132);
  dec32(row, LOCK_BOUNCES, r, 136);
  dec32(row, CACHE_WRITE_CLEANS, r, 140);
  if (record_length >= 152) text(row, DEVICE_NAME, r + 144, 8);
  if (record_length >= 160) text(row, STORAGE_POOL, r + 152, 8);
  if (record_length >= 164) dec32(row, DBIO_READS, r, 160);
  if (record_length >= 168) dec32(row, DBIO_WRITES, r, 164);
  if (record_length >= 176) decimal(row, SQL_OP_TIME, 6, be_get_i64(r, 168));
}

void KAVO_FILE_LOAD_ITEM(uint8_t* r, char* row, int16_t record_length) {
  using namespace ROW328;
  const bool long_form = record_length >= 380;
  if (long_form) {
    for (int device : {178, 186})
      if (r[device] == 0) std::memset(r + device, ' ', 8);
  }
  dec16(row, FILE_NUMBER, r, 48);
  char fname[96];
  int16_t fl = 0;
  UT_LOAD_FILE_NAME_MEASURE(r + 50, reinterpret_cast<const char*>(r + 74), static_cast<int16_t>(trimmed(r + 74, 8)),
                            fname, FILE_NAME.width, &fl);
  std::memcpy(at(row, FILE_NAME), fname, static_cast<size_t>(std::clamp<int>(fl, 0, FILE_NAME.width)));
  decimal(row, BUSY, 3, be_get_i64(r, 86));
  dec32(row, READS, r, 94);
  dec32(row, WRITES, r, 98);
  dec32(row, UPDATES, r, 102);
  dec32(row, DELETES, r, 106);
  dec32(row, INFO_CALLS, r, 110);
  dec32(row, RECORDS_USED, r, 114);
  dec32(row, RECORDS_ACCESSED, r, 118);
  dec32(row, DISK_READS, r, 122);
  dec32(row, MESSAGES, r, 126);
  dec64(row, MESSAGE_BYTES, long_form ? be_get_i64(r, 194) : static_cast<int64_t>(be_get_i32(r, 130)));
  dec32(row, LOCK_WAITS, r, 134);
  dec32(row, TIMEOUTS, r, 138);
  dec32(row, ESCALATIONS, r, 142);
  // The opener: its cpu,pin for an unnamed or a system opener, or when the
  // record does not hold the whole name; else its name.
  bool by_number = record_length < 154;
  if (!by_number) {
    static const char* const kSystem[] = {"$MONITOR", "$VIRTUAL", "$MSENGER"};
    by_number = trimmed(r + 146, 8) == 0;
    for (const char* s : kSystem) by_number = by_number || std::memcmp(r + 146, s, 8) == 0;
  }
  if (by_number) {
    // A PIN of five digits keeps them all (the field has room for them).
    const int16_t cpu = be_get_i16(r, 44), pin = be_get_i16(r, 46);
    if (static_cast<uint16_t>(pin) <= 9999)
      UT_FORMAT_OUTPUT_CPUPIN(cpu, pin, at(row, OPENER), OPENER.width);
    else
      UT_FORMAT_OUTPUT_CPUPIN5(cpu, pin, at(row, OPENER), OPENER.width);
  } else if (long_form) {
    text(row, OPENER, r + 146, 8);
  }
  // The program name only when the record holds all of it.
  if (record_length >= 178) name(row, OPENER_PROGRAM, r + 154);
  if (!long_form) return;
  text(row, DEVICE_NAME, r + 178, 8);
  text(row, OPENER_DEVICE, r + 186, 8);
  dec32(row, DBIO_READS, r, 202);
  dec32(row, DBIO_WRITES, r, 206);
  dec64(row, DBIO_READ_BYTES, be_get_i64(r, 210));
  dec64(row, DBIO_WRITE_BYTES, be_get_i64(r, 218));
}
