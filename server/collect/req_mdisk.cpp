// The disk request (320): one row per Measure disk record, or with the
// volume view one merged row per disk volume.
#include <algorithm>
#include <climits>
#include <cstring>

#include "collect/req_mentity.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas_layout.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "wire/layouts/wire_layouts.h"

namespace {

namespace R = L320;

// Turns Measure disk records into the text fields of a row and can first fold the records of one
// volume together. Merging works on raw counters and times and comes before formatting, because
// rates and percentages can't be added afterwards. KAVO_MDISK_BUILD_SHORTHAND fills the shared
// record array from the readings by way of KAVO_MDISK_MERGE; KAVO_MDISK_LOAD_ITEM formats one
// record, merged or not, through the helpers of ROW. KAVO_MDISK_CMD passes the request to the
// common entity handler.
constexpr int32_t kBlockSizes[4] = {512, 1024, 2048, 4096};
// The figures of one block size lie in three tables with different strides, so an offset must be
// moved by the stride of its own table. For 4096, index 3, that is 84, 48 or 36 bytes.
constexpr int kCacheStride = 28;  // record bytes from one block size's cache counters to the next
constexpr int kWriteStride = 16;  // the same for the cache-write counters
constexpr int kAllocStride = 12;  // the same for the long-form allocation counts

// Whole division that gives 0 for a zero divisor, so an empty interval or a counter group without
// activity shows zeros.
int64_t div0(int64_t a, int64_t b) { return b == 0 ? 0 : a / b; }

int16_t i16(const uint8_t* r, int offset) { return be_get_i16(r, static_cast<size_t>(offset)); }
int32_t i32(const uint8_t* r, int offset) { return be_get_i32(r, static_cast<size_t>(offset)); }
int64_t i64(const uint8_t* r, int offset) { return be_get_i64(r, static_cast<size_t>(offset)); }

// One row's figures, with the record's interval.
struct ROW {
  const uint8_t* r;
  char* b;
  // In microseconds. Busy times and queue depths are divided by it, so they stay exact for short
  // intervals.
  int64_t interval;
  // The interval in whole seconds, for the rates. An interval below one second makes it 0, and the
  // rates then show 0.
  int64_t seconds;

  void number(const WIRE_FIELD& f, int64_t v, int i = 0) const { UT_FORMAT_OUTPUT_DECIMAL(v, b + f.at(i), f.width, 0); }
  // The value comes in already scaled by the number of decimals: 1234 with d = 2 shows as 12.34.
  void decimal(const WIRE_FIELD& f, int64_t v, int16_t d) const { UT_FORMAT_OUTPUT_DECIMAL(v, b + f.at(), f.width, d); }
  // rate(c) and count(c).
  void rate(const WIRE_FIELD& rf, const WIRE_FIELD& cf, int64_t c) const {
    // Scaled by 100 before dividing to keep two decimals: 45 events in 60 seconds give 4500 / 60 =
    // 75, shown as 0.75.
    decimal(rf, div0(c * 100, seconds), 2);
    number(cf, c);
  }
  // whole rate(c) and count(c).
  void whole(const WIRE_FIELD& rf, const WIRE_FIELD& cf, int64_t c, int i = 0) const {
    // No decimals here: 150 in 60 seconds show as 2, and 45 in 60 as 0.
    number(rf, div0(c, seconds), i);
    number(cf, c, i);
  }
  // busy(t) and time(t).
  void busy(const WIRE_FIELD& pf, const WIRE_FIELD& tf, int64_t t) const {
    // The factor 10000 is 100 for the percentage and 100 for two decimals. 15,000,000 of
    // 60,000,000 microseconds give 2500, shown as 25.00, and the time itself as 15.000000.
    decimal(pf, div0(t * 10000, interval), 2);
    decimal(tf, t, 6);
  }
  // depth(t) and time(t).
  void depth(const WIRE_FIELD& df, const WIRE_FIELD& tf, int64_t t) const {
    // Queue time divided by the interval is the average number waiting: 90,000,000 over 60,000,000
    // gives 150, shown as 1.50.
    decimal(df, div0(t * 100, interval), 2);
    decimal(tf, t, 6);
  }
  // part x 100 / whole, a whole percentage, and count(part).
  void share(const WIRE_FIELD& pf, const WIRE_FIELD& cf, int64_t part, int64_t all, int i) const {
    number(pf, div0(part * 100, all), i);
    number(cf, part, i);
  }
  // A zero-terminated (or full) name, when its first byte is not zero.
  void name(const WIRE_FIELD& f, int offset) const {
    const auto* p = reinterpret_cast<const char*>(r + offset);
    if (p[0] == 0) return;
    size_t n = 0;
    while (n < static_cast<size_t>(f.width) && p[n] != 0) ++n;
    // Copies the bytes before the zero and no terminator, so the rest of the field keeps what the
    // row held.
    std::memcpy(b + f.at(), p, n);
  }
};

// Writes one block size's set of cache fields, with i choosing both the place in the record and
// the repetition in the row.
void cache_section(const ROW& w, int i) {
  const uint8_t* r = w.r;
  int c = kCacheStride * i, k = kWriteStride * i, a = kAllocStride * i;
  int32_t allocated = i32(r, MEAS_DISK_CACHE_ALLOC_0 + a);
  int32_t in_use = i32(r, MEAS_DISK_CACHE_INUSE_0 + a);
  w.number(R::CACHE_BLOCK_SIZE, kBlockSizes[i], i);
  // The 32-bit allocation count is preferred; when it is 0, the 16-bit one stands in.
  w.number(R::CACHE_ALLOCATED, allocated != 0 ? allocated : i16(r, MEAS_DISK_CACHE_BLOCKS_SHORT_0 + c), i);
  w.number(R::CACHE_IN_USE, in_use, i);
  // Dirty time over the interval gives the average number of dirty blocks: 600,000,000 /
  // 60,000,000 = 10, which is 25 percent of 40 blocks in use. The average is cut to a whole number
  // first, so one below 1 shows 0 in both fields.
  int64_t dirty = div0(i64(r, MEAS_DISK_DIRTY_TIME_0 + c), w.interval);
  w.number(R::CACHE_DIRTY_PCT, div0(dirty * 100, in_use), i);
  w.number(R::CACHE_DIRTY_AVG, dirty, i);
  // Calls aren't stored but derived as hits plus misses, added in 64 bits. 75 hits and 25 misses
  // make 100 calls, 75 and 25 percent.
  int64_t hits = i32(r, MEAS_DISK_CACHE_HITS_0 + c), misses = i32(r, MEAS_DISK_CACHE_MISSES_0 + c);
  w.whole(R::CACHE_CALLS_RATE, R::CACHE_CALLS, hits + misses, i);
  w.share(R::CACHE_HITS_PCT, R::CACHE_HITS, hits, hits + misses, i);
  w.share(R::CACHE_MISSES_PCT, R::CACHE_MISSES, misses, hits + misses, i);
  int64_t wd = i32(r, MEAS_DISK_WRITES_DIRTY_0 + k), wc = i32(r, MEAS_DISK_WRITES_CLEAN_0 + k),
          wm = i32(r, MEAS_DISK_WRITES_MISSED_0 + k);
  // The three write percentages share one total and are each rounded down, so they may not reach
  // 100: one write of each kind gives 33 three times.
  w.share(R::WRITE_DIRTY_PCT, R::WRITE_DIRTY, wd, wd + wc + wm, i);
  w.share(R::WRITE_CLEAN_PCT, R::WRITE_CLEAN, wc, wd + wc + wm, i);
  w.share(R::WRITE_MISSES_PCT, R::WRITE_MISSES, wm, wd + wc + wm, i);
  w.whole(R::CACHE_FAULTS_RATE, R::CACHE_FAULTS, i32(r, MEAS_DISK_CACHE_FAULTS_0 + c), i);
  w.whole(R::AUDIT_FORCES_RATE, R::AUDIT_FORCES, i32(r, MEAS_DISK_AUDIT_FORCES_0 + c), i);
  // Block splits lie in the cache-write table and take its stride, unlike the faults and audit
  // forces above.
  w.whole(R::BLOCK_SPLITS_RATE, R::BLOCK_SPLITS, i32(r, MEAS_DISK_BLOCK_SPLITS_0 + k), i);
}

// Sums that are held at the largest value of their width instead of wrapping.
void add_i16(uint8_t* m, const uint8_t* r, int offset) {
  // Added in the wider type and then limited: 30000 + 10000 is stored as 32767, where a 16-bit sum
  // would turn negative.
  int32_t v = std::clamp<int32_t>(int32_t{i16(m, offset)} + i16(r, offset), INT16_MIN, INT16_MAX);
  be_put_i16(m, static_cast<size_t>(offset), static_cast<int16_t>(v));
}
void add_i32(uint8_t* m, const uint8_t* r, int offset) {
  int64_t v = std::clamp<int64_t>(int64_t{i32(m, offset)} + i32(r, offset), INT32_MIN, INT32_MAX);
  be_put_i32(m, static_cast<size_t>(offset), static_cast<int32_t>(v));
}
void add_i64(uint8_t* m, const uint8_t* r, int offset) {
  int64_t v = 0;
  // Two numbers overflow only when they have the same sign, so the sign of the added one tells
  // which limit to use.
  if (__builtin_add_overflow(i64(m, offset), i64(r, offset), &v)) v = i64(r, offset) > 0 ? INT64_MAX : INT64_MIN;
  be_put_i64(m, static_cast<size_t>(offset), v);
}
void take_if_zero_i16(uint8_t* m, const uint8_t* r, int offset) {
  // For values that describe the volume and must not be added: the first one that isn't zero
  // stays.
  if (i16(m, offset) == 0) be_put_i16(m, static_cast<size_t>(offset), i16(r, offset));
}

}  // namespace

// Folds record r into m, which already holds an earlier record of the volume; r is not changed.
// Fields not named here, such as the capacity or the device type, keep the values of the first
// record.
void KAVO_MDISK_MERGE(uint8_t* m, const uint8_t* r) {
  // The lists are split by width. An offset in the wrong list would add neighbouring bytes and
  // write over them.
  for (int offset : {MEAS_DISK_REQUEST_QTIME, MEAS_DISK_READ_BUSY, MEAS_DISK_WRITE_BUSY, MEAS_DISK_VSEM_QTIME,
                     MEAS_DISK_READQ_BUSY, MEAS_DISK_READQ_TIME, MEAS_DISK_WRITEQ_BUSY, MEAS_DISK_WRITEQ_TIME,
                     MEAS_DISK_DISK_BUSY, MEAS_DISK_BYTES_READ, MEAS_DISK_BYTES_WRITTEN, MEAS_DISK_DEFERRAL_QTIME,
                     MEAS_DISK_DEFERRED_QTIME})
    add_i64(m, r, offset);
  for (int offset : {MEAS_DISK_REQUESTS, MEAS_DISK_PHYS_READS, MEAS_DISK_PHYS_WRITES, MEAS_DISK_SWAPS,
                     MEAS_DISK_CONTROL_POINTS, MEAS_DISK_CONTROL_WRITES, MEAS_DISK_FREESPACE_IOS,
                     MEAS_DISK_REQUESTS_BLOCKED, MEAS_DISK_FREE_ENTRIES, MEAS_DISK_BULK_READS, MEAS_DISK_BULK_WRITES,
                     MEAS_DISK_DEFERRALS})
    add_i32(m, r, offset);
  // Queue maxima are added too: 3 and 4 give 7, the most the queues can have held together.
  for (int offset : {MEAS_DISK_REQUEST_QMAX, MEAS_DISK_READQ_MAX, MEAS_DISK_WRITEQ_MAX, MEAS_DISK_DEFERRAL_QMAX,
                     MEAS_DISK_DEFERRED_QMAX})
    add_i16(m, r, offset);
  for (int i = 0; i < 4; ++i) {
    int c = kCacheStride * i, k = kWriteStride * i, a = kAllocStride * i;
    for (int offset : {MEAS_DISK_CACHE_HITS_0, MEAS_DISK_CACHE_MISSES_0, MEAS_DISK_CACHE_FAULTS_0,
                       MEAS_DISK_AUDIT_FORCES_0})
      add_i32(m, r, offset + c);
    for (int offset : {MEAS_DISK_WRITES_DIRTY_0, MEAS_DISK_WRITES_CLEAN_0, MEAS_DISK_WRITES_MISSED_0,
                       MEAS_DISK_BLOCK_SPLITS_0})
      add_i32(m, r, offset + k);
    add_i64(m, r, MEAS_DISK_DIRTY_TIME_0 + c);
    take_if_zero_i16(m, r, MEAS_DISK_CACHE_BLOCKS_SHORT_0 + c);
    if (i32(m, MEAS_DISK_CACHE_ALLOC_0 + a) == 0)
      be_put_i32(m, static_cast<size_t>(MEAS_DISK_CACHE_ALLOC_0 + a), i32(r, MEAS_DISK_CACHE_ALLOC_0 + a));
    // Blocks in use take the larger value, 40 and 55 giving 55, while the hits, misses and dirty
    // times of the same block size are summed.
    int32_t in_use = std::max(i32(m, MEAS_DISK_CACHE_INUSE_0 + a), i32(r, MEAS_DISK_CACHE_INUSE_0 + a));
    be_put_i32(m, static_cast<size_t>(MEAS_DISK_CACHE_INUSE_0 + a), in_use);
  }
  if (i64(m, MEAS_DISK_FREE_BYTES) == 0) be_put_i64(m, MEAS_DISK_FREE_BYTES, i64(r, MEAS_DISK_FREE_BYTES));
  take_if_zero_i16(m, r, MEAS_DISK_VSEM_QMAX);
  // Looks at r alone. A record without disk activity leaves the processor and pin in m as they
  // are; among several active records the last one merged decides.
  bool active = i64(r, MEAS_DISK_DISK_BUSY) > 0 || i64(r, MEAS_DISK_READ_BUSY) > 0 || i64(r, MEAS_DISK_WRITE_BUSY) > 0;
  if (active) {
    // The interval is replaced and not added, so summed times relate to one interval: 20 and 10
    // busy seconds in 60 show as 50.00 percent.
    if (i64(m, MEAS_DISK_DELTA_TIME) != 0) be_put_i64(m, MEAS_DISK_DELTA_TIME, i64(r, MEAS_DISK_DELTA_TIME));
    be_put_i16(m, MEAS_DISK_CPU, i16(r, MEAS_DISK_CPU));
    be_put_i16(m, MEAS_DISK_PIN, i16(r, MEAS_DISK_PIN));
  }
}

// Rebuilds the merged records from the readings. The old ones are released first, or a second run
// would add the same counters again.
void KAVO_MDISK_BUILD_SHORTHAND(UT_CMEAS& shared) {
  UT_FARRAY_RELEASE(shared.records);
  int32_t index = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(shared.readings_a, index, p)) {
    void* stored = nullptr;
    // A result of 0 with an address means that the array already has a record for this key, and
    // the reading is merged into it. Of three readings of one volume, the first is stored and the
    // other two are merged.
    if (UT_FARRAY_ADD(shared.records, p, stored) == 0 && stored != nullptr)
      KAVO_MDISK_MERGE(static_cast<uint8_t*>(stored), static_cast<const uint8_t*>(p));
  }
  // Runs after the merging, when it is known which volumes got no free space from their readings.
  // Just those are looked up.
  for (int32_t at = 0; at < shared.records.record_count; ++at) {
    auto* m = static_cast<uint8_t*>(UT_FARRAY_UT_RECORD_ADDRESS(shared.records, at));
    if (i64(m, MEAS_DISK_FREE_BYTES) != 0) continue;
    const auto* name = reinterpret_cast<const char*>(m + MEAS_DISK_VOLUME);
    // The name field has eight bytes, filled up with blanks or zeros. A name that is empty after
    // trimming is not looked up.
    int16_t n = 8;
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == 0)) --n;
    char info[72];
    int16_t error = 0;
    // If the lookup fails, the free space stays 0.
    if (n > 0 && UT_FILEINFO_TYPE_2(name, n, info, &error) == -1) {
      int64_t pages = be_get_i64(info, 16);  // free space, 2048-byte pages
      be_put_i64(m, MEAS_DISK_FREE_BYTES, pages * 2048);
    }
  }
}

// Formats record r into the row at b and leaves r as it is. Fields that don't apply are skipped
// and not blanked, so the caller has to prepare the row beforehand.
void KAVO_MDISK_LOAD_ITEM(const uint8_t* r, int16_t volume_view, char* b) {
  int64_t interval = i64(r, MEAS_DISK_DELTA_TIME);
  ROW w{r, b, interval, interval / 1000000};
  // Series C and D use some fields in their own way: they have a controller, unit and channel and
  // separate read and write busy times, where the others have an access path, group, module and
  // slot.
  bool cd = r[MEAS_DISK_SERIES] == 'C' || r[MEAS_DISK_SERIES] == 'D';
  bool own = volume_view == 0;  // the fields a merged record leaves blank
  std::memcpy(b + R::DISK_NAME.at(), r + MEAS_DISK_VOLUME, R::DISK_NAME.width);
  w.number(R::DP_CPU, i16(r, MEAS_DISK_CPU));
  w.number(R::DP_PIN, i16(r, MEAS_DISK_PIN));
  w.number(R::LDEV, i16(r, MEAS_DISK_LDEV));
  if (cd && own) {
    w.number(R::CONTROLLER, i16(r, MEAS_DISK_CONTROLLER));
    w.number(R::UNIT, i16(r, MEAS_DISK_UNIT));
  }
  w.number(R::DEVICE_TYPE, i16(r, MEAS_DISK_DEVICE_TYPE));
  w.number(R::DEVICE_SUBTYPE, i16(r, MEAS_DISK_DEVICE_SUBTYPE));
  UT_ACTUAL_DEVICE_TYPE_ASCII(i16(r, MEAS_DISK_DEVICE_TYPE), i16(r, MEAS_DISK_DEVICE_SUBTYPE), i16(r, MEAS_DISK_PIN),
                              b + R::DEVICE_TEXT.at(), static_cast<int16_t>(R::DEVICE_TEXT.width));
  w.number(R::DP_TYPE, i16(r, MEAS_DISK_DP_TYPE));
  w.depth(R::REQUEST_QTIME_DEPTH, R::REQUEST_QTIME, i64(r, MEAS_DISK_REQUEST_QTIME));
  w.number(R::REQUEST_QMAX, i16(r, MEAS_DISK_REQUEST_QMAX));
  w.whole(R::REQUESTS_RATE, R::REQUESTS, i32(r, MEAS_DISK_REQUESTS));
  if (cd) {
    w.busy(R::READ_BUSY_PCT, R::READ_BUSY, i64(r, MEAS_DISK_READ_BUSY));
    w.busy(R::WRITE_BUSY_PCT, R::WRITE_BUSY, i64(r, MEAS_DISK_WRITE_BUSY));
  }
  w.rate(R::READS_RATE, R::READS, i32(r, MEAS_DISK_PHYS_READS));
  w.rate(R::WRITES_RATE, R::WRITES, i32(r, MEAS_DISK_PHYS_WRITES));
  w.whole(R::READ_BYTES_RATE, R::READ_BYTES, i64(r, MEAS_DISK_BYTES_READ));
  w.whole(R::WRITE_BYTES_RATE, R::WRITE_BYTES, i64(r, MEAS_DISK_BYTES_WRITTEN));
  w.rate(R::SWAPS_RATE, R::SWAPS, i32(r, MEAS_DISK_SWAPS));
  int64_t cache_kb = 0;
  // Multiplied in 64 bits, since a large block count times 4096 doesn't fit in 32. The bytes are
  // summed first and divided once, so four blocks of 512 count as 2 KB.
  for (int i = 0; i < 4; ++i) cache_kb += int64_t{i32(r, MEAS_DISK_CACHE_ALLOC_0 + kAllocStride * i)} * kBlockSizes[i];
  w.number(R::CACHE_KB, cache_kb / 1024);
  for (int i = 0; i < 4; ++i) cache_section(w, i);
  w.rate(R::CONTROL_POINTS_RATE, R::CONTROL_POINTS, i32(r, MEAS_DISK_CONTROL_POINTS));
  w.rate(R::CONTROL_WRITES_RATE, R::CONTROL_WRITES, i32(r, MEAS_DISK_CONTROL_WRITES));
  w.rate(R::FREESPACE_IOS_RATE, R::FREESPACE_IOS, i32(r, MEAS_DISK_FREESPACE_IOS));
  w.rate(R::REQUESTS_BLOCKED_RATE, R::REQUESTS_BLOCKED, i32(r, MEAS_DISK_REQUESTS_BLOCKED));
  // One record field with two uses: the channel for series C and D, otherwise the access path,
  // which is also shown as a letter, 0 as X and 1 as Y.
  int16_t path = i16(r, MEAS_DISK_ACCESS_PATH);
  if (own && cd) w.number(R::CHANNEL, path);
  if (own && !cd) {
    w.number(R::ACCESS_PATH, path);
    b[R::SN_PATH.at()] = path == 0 ? 'X' : path == 1 ? 'Y' : '?';
  }
  w.number(R::CAPACITY, i64(r, MEAS_DISK_CAPACITY));
  w.number(R::SPACE_288, i64(r, MEAS_DISK_SPACE_288));
  w.number(R::FREE_BYTES, i64(r, MEAS_DISK_FREE_BYTES));
  w.number(R::SPACE_304, i32(r, MEAS_DISK_SPACE_304));
  w.number(R::FREE_ENTRIES, i32(r, MEAS_DISK_FREE_ENTRIES));
  w.depth(R::VSEM_QTIME_DEPTH, R::VSEM_QTIME, i64(r, MEAS_DISK_VSEM_QTIME));
  w.number(R::VSEM_QMAX, i16(r, MEAS_DISK_VSEM_QMAX));
  w.name(R::STORAGE_POOL, MEAS_DISK_STORAGE_POOL);
  w.name(R::LOGICAL_CONFIG, MEAS_DISK_LOGICAL_CONFIG);
  if (own) {
    w.name(R::LOGICAL_ADAPTER, MEAS_DISK_LOGICAL_ADAPTER);
    w.name(R::LOGICAL_SAC, MEAS_DISK_LOGICAL_SAC);
  }
  if (own && !cd) {
    w.number(R::SN_GROUP, i32(r, MEAS_DISK_SN_GROUP));
    w.number(R::SN_MODULE, i32(r, MEAS_DISK_SN_MODULE));
    w.number(R::SN_SLOT, i32(r, MEAS_DISK_SN_SLOT));
  }
  w.busy(R::READQ_BUSY_PCT, R::READQ_BUSY, i64(r, MEAS_DISK_READQ_BUSY));
  w.depth(R::READQ_TIME_DEPTH, R::READQ_TIME, i64(r, MEAS_DISK_READQ_TIME));
  w.number(R::READQ_MAX, i16(r, MEAS_DISK_READQ_MAX));
  w.busy(R::WRITEQ_BUSY_PCT, R::WRITEQ_BUSY, i64(r, MEAS_DISK_WRITEQ_BUSY));
  w.depth(R::WRITEQ_TIME_DEPTH, R::WRITEQ_TIME, i64(r, MEAS_DISK_WRITEQ_TIME));
  w.number(R::WRITEQ_MAX, i16(r, MEAS_DISK_WRITEQ_MAX));
  // For series C and D the disk's busy time is the sum of reading and writing: 10 and 5 seconds in
  // 60 give 25.00 percent. Other series bring the total in a field of its own.
  int64_t disk_busy = cd ? i64(r, MEAS_DISK_READ_BUSY) + i64(r, MEAS_DISK_WRITE_BUSY) : i64(r, MEAS_DISK_DISK_BUSY);
  w.busy(R::DISK_BUSY_PCT, R::DISK_BUSY, disk_busy);
  if (own) w.number(R::SCSI_PORT, i64(r, MEAS_DISK_SCSI_PORT));
  w.rate(R::DBIO_READS_RATE, R::DBIO_READS, i32(r, MEAS_DISK_BULK_READS));
  w.rate(R::DBIO_WRITES_RATE, R::DBIO_WRITES, i32(r, MEAS_DISK_BULK_WRITES));
  w.rate(R::DEFERRALS_RATE, R::DEFERRALS, i32(r, MEAS_DISK_DEFERRALS));
  w.depth(R::DEFERRAL_QTIME_DEPTH, R::DEFERRAL_QTIME, i64(r, MEAS_DISK_DEFERRAL_QTIME));
  w.number(R::DEFERRAL_QMAX, i16(r, MEAS_DISK_DEFERRAL_QMAX));
  w.depth(R::DEFERRED_QTIME_DEPTH, R::DEFERRED_QTIME, i64(r, MEAS_DISK_DEFERRED_QTIME));
  w.number(R::DEFERRED_QMAX, i16(r, MEAS_DISK_DEFERRED_QMAX));
}

int16_t KAVO_MDISK_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                       int16_t* block_length) {
  // The entry for 320 is dereferenced at once, so the member table must contain it.
  return KAVO_MENTITY_CMD(*MENTITY_MEMBER_OF(320), control, request, request_length, block, block_length);
}
