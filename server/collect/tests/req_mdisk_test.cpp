// The disk rows of 320 and the volume view: fields of one record, the
// fields a merged row leaves blank, the C/D-series branch, the merge of two
// paths of a volume, sums held at their width's largest value and division
// by zero.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "collect/req_mentity.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas_layout.h"
#include "runtime/lb_ams.h"
#include "testing/node_fixture.h"
#include "wire/layouts/wire_layouts.h"

namespace {

namespace R = L320;

// Builds a record that is zero except for its name, series and interval, so a counter that a test
// doesn't set reads as 0. The name is blank-padded or cut to exactly 8 bytes, and series 'N' keeps
// the record out of the C/D branch. The interval is in microseconds: 4000000 is 4 seconds.
std::vector<uint8_t> disk(const char* volume, int64_t interval) {
  std::vector<uint8_t> r(MEAS_LEN_DISK, 0);
  std::string v(volume);
  v.resize(8, ' ');
  std::memcpy(r.data() + MEAS_DISK_VOLUME, v.data(), 8);
  r[MEAS_DISK_SERIES] = 'N';
  be_put_i64(r.data(), MEAS_DISK_DELTA_TIME, interval);
  return r;
}

// The block starts out as blanks, so a field the row writer skips can be told from one it wrote as
// zero. A volume_view of 0 writes the row of a single path and -1 the row of a merged volume.
std::string row(const std::vector<uint8_t>& r, int16_t volume_view = 0) {
  std::string b(L320::LENGTH, ' ');
  KAVO_MDISK_LOAD_ITEM(r.data(), volume_view, b.data());
  return b;
}

// Cuts out occurrence i of a field; for the cache fields i picks the block size, with 2 standing
// for 2048 bytes. The text keeps its padding, so a wanted value has to be written at full width.
std::string f(const std::string& b, const WIRE_FIELD& w, int i = 0) {
  return b.substr(static_cast<size_t>(w.at(i)), static_cast<size_t>(w.width));
}
std::string blank(const WIRE_FIELD& w) { return std::string(static_cast<size_t>(w.width), ' '); }

TEST(MdiskRow, FiguresOfALaterSeriesRecordOverItsInterval) {
  auto r = disk("$SDA", 4000000);  // 4 s
  uint8_t* p = r.data();
  be_put_i16(p, MEAS_DISK_CPU, 1);
  be_put_i16(p, MEAS_DISK_PIN, 77);
  // 410 requests over 4 seconds are 102.5 a second. The rate field has no decimals and the
  // fraction is dropped, hence 102 in the table below.
  be_put_i32(p, MEAS_DISK_REQUESTS, 410);
  be_put_i32(p, MEAS_DISK_PHYS_READS, 10);
  be_put_i32(p, MEAS_DISK_PHYS_WRITES, 400);
  be_put_i64(p, MEAS_DISK_BYTES_WRITTEN, 4096000);
  be_put_i64(p, MEAS_DISK_DISK_BUSY, 1000000);      // a quarter of the interval
  be_put_i64(p, MEAS_DISK_READ_BUSY, 300000);       // C/D series only
  be_put_i64(p, MEAS_DISK_REQUEST_QTIME, 6000000);  // 1.5 requests waiting on average
  be_put_i16(p, MEAS_DISK_ACCESS_PATH, 1);
  be_put_i64(p, MEAS_DISK_CAPACITY, 123456789);
  be_put_i32(p, MEAS_DISK_SN_GROUP, 2);
  // Copies 12 bytes: seven of text, the zero and "rest". The field has to end at the zero, so
  // nothing of "rest" may reach the row.
  std::memcpy(p + MEAS_DISK_LOGICAL_CONFIG, "Model X\0rest", 12);
  // Block size 2048: 6 hits, 2 misses, 3 allocated (long form), 4 in use.
  be_put_i32(p, MEAS_DISK_CACHE_HITS_2, 6);
  be_put_i32(p, MEAS_DISK_CACHE_MISSES_2, 2);
  be_put_i32(p, MEAS_DISK_CACHE_ALLOC_2, 3);
  be_put_i32(p, MEAS_DISK_CACHE_INUSE_2, 4);
  // 8000000 over the interval of 4000000 gives 2 dirty blocks, and 2 of the 4 in use gives the 50
  // percent expected below.
  be_put_i64(p, MEAS_DISK_DIRTY_TIME_2, 8000000);  // 2 dirty blocks on average
  // Block size 512: only the short form.
  be_put_i16(p, MEAS_DISK_CACHE_BLOCKS_SHORT_0, 9);
  std::string b = row(r);

  // want is compared as a prefix of the field, so a field wider than its wanted text is checked
  // only as far as that text goes.
  struct CASE {
    const WIRE_FIELD& field;
    int i;
    const char* want;
  } cases[] = {
      {R::DISK_NAME, 0, "$SDA    "},
      {R::DP_CPU, 0, "01"},
      {R::DP_PIN, 0, "00077"},
      {R::REQUESTS_RATE, 0, "00000000102"},
      {R::REQUESTS, 0, "00000000000000000410"},
      {R::WRITES_RATE, 0, "00000100.00"},
      {R::WRITE_BYTES_RATE, 0, "00001024000"},
      {R::DISK_BUSY_PCT, 0, "00000025.00"},
      {R::DISK_BUSY, 0, "0000000000001.000000"},
      {R::REQUEST_QTIME_DEPTH, 0, "00000001.50"},
      {R::READ_BUSY, 0, "                    "},  // later series: blank
      {R::CONTROLLER, 0, "     "},
      {R::ACCESS_PATH, 0, "00001"},
      {R::SN_PATH, 0, "Y"},
      {R::SN_GROUP, 0, "0000000002"},
      {R::CAPACITY, 0, "0000000000123456789"},
      {R::LOGICAL_CONFIG, 0, "Model X"},
      {R::CACHE_KB, 0, "0000000000000000006"},  // 3 x 2048 / 1024; the short form adds nothing
      {R::CACHE_BLOCK_SIZE, 2, "0000002048"},
      {R::CACHE_ALLOCATED, 2, "0000000000000000003"},
      {R::CACHE_ALLOCATED, 0, "0000000000000000009"},
      {R::CACHE_IN_USE, 2, "0000000000000000004"},
      {R::CACHE_DIRTY_AVG, 2, "00000000000000000002"},
      {R::CACHE_DIRTY_PCT, 2, "00000000050"},
      {R::CACHE_CALLS, 2, "00000000000000000008"},
      {R::CACHE_CALLS_RATE, 2, "00000000002"},
      {R::CACHE_HITS_PCT, 2, "00000000075"},
      {R::CACHE_MISSES_PCT, 2, "00000000025"},
      // No calls and no writes: every share is 0, not a fault.
      {R::CACHE_HITS_PCT, 1, "00000000000"},
      {R::WRITE_DIRTY_PCT, 3, "00000000000"},
      {R::CACHE_DIRTY_PCT, 1, "00000000000"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.field.name) + " " + std::to_string(c.i));
    EXPECT_EQ(f(b, c.field, c.i).substr(0, std::strlen(c.want)), c.want);
  }
  // The table compared only the first seven characters of this field. This checks its whole 64, so
  // a zero byte or a piece of "rest" after the name would show up here.
  EXPECT_EQ(b.substr(static_cast<size_t>(R::LOGICAL_CONFIG.at()), 64), "Model X" + std::string(57, ' '));
}

TEST(MdiskRow, CAndDSeriesFillControllerUnitChannelAndSumBusyTimes) {
  for (char series : {'C', 'D'}) {
    SCOPED_TRACE(series);
    auto r = disk("$DATA", 2000000);
    r[MEAS_DISK_SERIES] = static_cast<uint8_t>(series);
    be_put_i16(r.data(), MEAS_DISK_CONTROLLER, 3);
    be_put_i16(r.data(), MEAS_DISK_UNIT, 4);
    // The same record field has two places in the row: for series C and D it is written as the
    // channel and the access path stays blank, while for the later series it is the access path.
    be_put_i16(r.data(), MEAS_DISK_ACCESS_PATH, 5);
    be_put_i64(r.data(), MEAS_DISK_READ_BUSY, 200000);
    be_put_i64(r.data(), MEAS_DISK_WRITE_BUSY, 300000);
    be_put_i64(r.data(), MEAS_DISK_DISK_BUSY, 1999999);  // replaced by read + write busy
    std::string b = row(r);
    EXPECT_EQ(f(b, R::CONTROLLER), "00003");
    EXPECT_EQ(f(b, R::UNIT), "00004");
    EXPECT_EQ(f(b, R::CHANNEL), "00005");
    EXPECT_EQ(f(b, R::ACCESS_PATH), blank(R::ACCESS_PATH));
    EXPECT_EQ(f(b, R::SN_PATH), " ");
    EXPECT_EQ(f(b, R::READ_BUSY_PCT), "00000010.00");
    EXPECT_EQ(f(b, R::WRITE_BUSY), "0000000000000.300000");
    // 200000 + 300000 microseconds give 0.5 s, which is 25 percent of the 2-second interval. Had
    // the record's own 1999999 been used, the share would be close to 100.
    EXPECT_EQ(f(b, R::DISK_BUSY), "0000000000000.500000");
    EXPECT_EQ(f(b, R::DISK_BUSY_PCT), "00000025.00");
    // The volume view leaves the per-path fields blank.
    std::string v = row(r, -1);
    for (const WIRE_FIELD* w : {&R::CONTROLLER, &R::UNIT, &R::CHANNEL, &R::SCSI_PORT, &R::LOGICAL_ADAPTER})
      EXPECT_EQ(f(v, *w), blank(*w)) << w->name;
    EXPECT_EQ(f(v, R::DISK_BUSY), "0000000000000.500000");
  }
}

TEST(MdiskRow, AZeroIntervalGivesZeroRatesPercentagesAndDepths) {
  auto r = disk("$IDLE", 0);
  be_put_i32(r.data(), MEAS_DISK_PHYS_READS, 50);
  be_put_i64(r.data(), MEAS_DISK_DISK_BUSY, 700);
  be_put_i64(r.data(), MEAS_DISK_REQUEST_QTIME, 900);
  be_put_i64(r.data(), MEAS_DISK_DIRTY_TIME_0, 900);
  // With two blocks in use the second divisor of the dirty percentage isn't zero, so the 0
  // expected for it below comes from the interval alone.
  be_put_i32(r.data(), MEAS_DISK_CACHE_INUSE_0, 2);
  std::string b = row(r);
  for (const WIRE_FIELD* w : {&R::READS_RATE, &R::DISK_BUSY_PCT, &R::REQUEST_QTIME_DEPTH})
    EXPECT_EQ(f(b, *w), "00000000.00") << w->name;
  EXPECT_EQ(f(b, R::CACHE_DIRTY_PCT, 0), "00000000000");
  // Totals don't depend on the interval, so the 50 reads still appear although their rate is 0.
  EXPECT_EQ(f(b, R::READS), "00000000000000000050");
}

// The entity array of a window with these records, as the shared context
// holds it (in a node: a volume without free bytes is asked for its own).
struct WINDOW {
  TestNode node;
  UT_CMEAS shared{};
  explicit WINDOW(const std::vector<std::vector<uint8_t>>& records) {
    LB_AMS_INIT(shared.readings_a);
    // The merged array is keyed on the 8 bytes of the volume name. Two paths of one volume
    // therefore share a record, and the records come out in name order.
    UT_FARRAY_INIT(shared.records, -8, MEAS_DISK_VOLUME, MEAS_LEN_DISK);
    for (const auto& r : records) {
      int32_t index = -2;
      void* p = nullptr;
      LB_AMS_ALLOCATE(shared.readings_a, index, MEAS_LEN_DISK, p);
      std::memcpy(p, r.data(), r.size());
    }
    // Has to run after the loop, because it builds the merged records from the readings stored so
    // far.
    KAVO_MDISK_BUILD_SHORTHAND(shared);
  }
  // Both arrays are released here, in the destructor's body, while the node is still alive:
  // members are destroyed only after the body has run.
  ~WINDOW() {
    UT_FARRAY_RELEASE(shared.records);
    LB_AMS_RELEASE(shared.readings_a);
  }
  // Copies each merged record into a vector, since row() takes one, and writes it with the volume
  // view's flag.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (int32_t at = 0; at < shared.records.record_count; ++at)
      out.push_back(row(std::vector<uint8_t>(
                            static_cast<const uint8_t*>(UT_FARRAY_UT_RECORD_ADDRESS(shared.records, at)),
                            static_cast<const uint8_t*>(UT_FARRAY_UT_RECORD_ADDRESS(shared.records, at)) +
                                MEAS_LEN_DISK),
                        -1));
    return out;
  }
};

TEST(MdiskVolumeView, TwoPathsOfAVolumeMergeIntoOneRowInNameOrder) {
  // $AUDIT is added last but expected first, which shows that the rows follow the names and not
  // the order of arrival.
  auto x = disk("$DATA", 10000000), y = disk("$DATA", 10000000), other = disk("$AUDIT", 10000000);
  be_put_i16(x.data(), MEAS_DISK_CPU, 0);
  be_put_i16(x.data(), MEAS_DISK_PIN, 11);
  be_put_i16(y.data(), MEAS_DISK_CPU, 1);
  be_put_i16(y.data(), MEAS_DISK_PIN, 22);
  be_put_i32(x.data(), MEAS_DISK_REQUESTS, 100);
  be_put_i32(y.data(), MEAS_DISK_REQUESTS, 50);
  be_put_i64(x.data(), MEAS_DISK_BYTES_READ, 1 << 20);
  be_put_i64(y.data(), MEAS_DISK_BYTES_READ, 1 << 21);
  // The queue maxima of the two paths are added, 3 + 4 = 7; the larger one isn't taken.
  be_put_i16(x.data(), MEAS_DISK_REQUEST_QMAX, 3);
  be_put_i16(y.data(), MEAS_DISK_REQUEST_QMAX, 4);
  // Blocks in use are not added: the merged row shows the larger value, 90, and not 160.
  be_put_i32(x.data(), MEAS_DISK_CACHE_INUSE_1, 70);
  be_put_i32(y.data(), MEAS_DISK_CACHE_INUSE_1, 90);
  be_put_i32(y.data(), MEAS_DISK_CACHE_ALLOC_1, 8);  // x has none: y's is taken
  // Any busy time will do to mark a path as active. It makes the row show CPU 1 and PIN 22
  // although x came first.
  be_put_i64(y.data(), MEAS_DISK_DISK_BUSY, 5);     // y is the active path
  be_put_i64(y.data(), MEAS_DISK_FREE_BYTES, 4096);
  WINDOW w({x, y, other});
  std::vector<std::string> rows = w.rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(f(rows[0], R::DISK_NAME), "$AUDIT  ");
  const std::string& m = rows[1];
  EXPECT_EQ(f(m, R::DISK_NAME), "$DATA   ");
  EXPECT_EQ(f(m, R::REQUESTS), "00000000000000000150");
  EXPECT_EQ(f(m, R::READ_BYTES), "00000000000003145728");
  EXPECT_EQ(f(m, R::REQUEST_QMAX), "00007");
  EXPECT_EQ(f(m, R::CACHE_IN_USE, 1), "0000000000000000090");
  EXPECT_EQ(f(m, R::CACHE_ALLOCATED, 1), "0000000000000000008");
  EXPECT_EQ(f(m, R::FREE_BYTES), "0000000000000004096");
  EXPECT_EQ(f(m, R::DP_CPU) + f(m, R::DP_PIN), "0100022");
  // 150 requests over 10 seconds are 15 a second. The interval isn't added up like the counters,
  // or the 20 seconds would halve the rate.
  EXPECT_EQ(f(m, R::REQUESTS_RATE), "00000000015");
}

TEST(MdiskVolumeView, AnIdleVolumeKeepsItsFirstPathsProcessAndSumsAreHeld) {
  // Neither path has free bytes: they come from the node's volume $DATA.
  auto x = disk("$DATA", 1000000), y = disk("$DATA", 1000000);
  // Neither path has busy time, so there is no active one to prefer and the first path's PIN 11
  // stays.
  be_put_i16(x.data(), MEAS_DISK_PIN, 11);
  be_put_i16(y.data(), MEAS_DISK_PIN, 22);
  // The sum would be 95 above the 32-bit maximum, and it is held at 2147483647 instead of wrapping
  // to a negative number. The 16-bit queue maximum below is held at 32767 in the same way.
  be_put_i32(x.data(), MEAS_DISK_REQUESTS, INT32_MAX - 5);
  be_put_i32(y.data(), MEAS_DISK_REQUESTS, 100);
  be_put_i16(x.data(), MEAS_DISK_WRITEQ_MAX, INT16_MAX);
  be_put_i16(y.data(), MEAS_DISK_WRITEQ_MAX, 9);
  be_put_i32(x.data(), MEAS_DISK_CACHE_ALLOC_3, INT32_MAX);
  be_put_i32(y.data(), MEAS_DISK_CACHE_ALLOC_3, INT32_MAX);
  WINDOW w({x, y});
  std::vector<std::string> rows = w.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(f(rows[0], R::DP_PIN), "00011");
  EXPECT_EQ(f(rows[0], R::REQUESTS), "00000000002147483647");
  EXPECT_EQ(f(rows[0], R::WRITEQ_MAX), "0000032767");
  // The cache kilobytes are a 64-bit sum: 2^31 - 1 blocks of 4 KiB.
  EXPECT_EQ(f(rows[0], R::CACHE_KB), "0000000008589934588");
  // The amount depends on the machine the test runs on, so only its sign and its being a multiple
  // of 2048 bytes are checked.
  int64_t free_bytes = std::stoll(f(rows[0], R::FREE_BYTES));
  EXPECT_GT(free_bytes, 0);
  EXPECT_EQ(free_bytes % 2048, 0);
}

TEST(MdiskVolumeView, AMergedIntervalOfZeroStaysZero) {
  // The record with the zero interval comes first. If y's 3 seconds were taken over, the write
  // rate would be 30 / 3 = 10.00 instead of 0.
  auto x = disk("$DATA", 0), y = disk("$DATA", 3000000);
  be_put_i64(y.data(), MEAS_DISK_DISK_BUSY, 1000);  // active, but the merged interval is 0
  be_put_i32(y.data(), MEAS_DISK_PHYS_WRITES, 30);
  WINDOW w({x, y});
  std::vector<std::string> rows = w.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(f(rows[0], R::WINDOW_SIZE), blank(R::WINDOW_SIZE));  // the framework writes it
  EXPECT_EQ(f(rows[0], R::WRITES_RATE), "00000000.00");
  EXPECT_EQ(f(rows[0], R::DISK_BUSY_PCT), "00000000.00");
  EXPECT_EQ(f(rows[0], R::WRITES), "00000000000000000030");
}

}  // namespace
