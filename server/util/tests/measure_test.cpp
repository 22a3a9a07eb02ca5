// Measure configuration blocks and selections in both layouts, the
// counter-selection block, the difference of two readings and the stop of a
// measurement on the simulated backend.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"
#include "util/ut_measure.h"

namespace {

// Does no range check: off + n must lie inside the block, so the tests establish the size before
// they read text from it.
std::string chars(const std::vector<uint8_t>& b, int off, int n) {
  return std::string(reinterpret_cast<const char*>(b.data()) + off, static_cast<size_t>(n));
}

// A header of -1 gives the full block with header and trailer, and 0 gives the bare records. A
// negative result becomes an empty vector, since converting it to size_t would ask for an enormous
// resize.
std::vector<uint8_t> build(const UT_MEAS_CBLIST& l, int16_t header) {
  std::vector<uint8_t> out(UT_MEAS_BLOCK_MAX);
  int32_t n = UT_VMEAS_CB_CONSTRUCT(l, header, out.data(), static_cast<int32_t>(out.size()));
  out.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return out;
}

class MeasBlocks : public ::testing::Test {
 protected:
  // The node member is complete before this body runs, so the names are reset with the test's node
  // already in place.
  MeasBlocks() { UT_NAMES_RESET(); }
  // The version is shared by the whole process, so it goes back to G 10 for later tests, even when
  // an ASSERT ended this one early.
  ~MeasBlocks() override { UT_VMEAS_SET_VERSION('G', 10); }
  TestNode node;
};

TEST_F(MeasBlocks, OneProcessSpecInBothLayouts) {
  // The header is 52 bytes up to G 9 and 62 from G 10 on. The total adds one 40-byte record and
  // the 4-byte trailer: 52 + 40 + 4 = 96 and 62 + 40 + 4 = 106.
  struct {
    char letter;
    int16_t number;
    int32_t total;
    int16_t header;
  } cases[] = {{'G', 9, 96, 52}, {'F', 40, 96, 52}, {'G', 10, 106, 62}, {'H', 12, 106, 62}};
  for (const auto& c : cases) {
    UT_VMEAS_SET_VERSION(c.letter, c.number);
    UT_MEAS_CBLIST l;
    UT_VMEAS_CB_INIT(l);
    ASSERT_EQ(UT_VMEAS_CB_DESCRIBE(l, 2), -1);
    auto b = build(l, -1);
    ASSERT_EQ(static_cast<int32_t>(b.size()), c.total) << c.letter << c.number;
    EXPECT_EQ(be_get_i16(b.data(), 0), 50);
    EXPECT_EQ(be_get_i16(b.data(), 2), c.total);
    // The header has one 16-bit slot per index, starting at byte 4, so index 2 is at 4 + 2 * 2 =
    // 8. It holds the offset of the first record of that type, which here follows directly after
    // the header.
    EXPECT_EQ(be_get_i16(b.data(), 8), c.header);  // index 2
    // Slots of types that were not described must be 0, which is how a missing type differs from a
    // record offset.
    for (int slot = 4; slot < c.header; slot += 2)
      if (slot != 8) {
        EXPECT_EQ(be_get_i16(b.data(), static_cast<size_t>(slot)), 0) << slot;
      }
    int r = c.header;
    EXPECT_EQ(be_get_i16(b.data(), static_cast<size_t>(r)), 2);
    EXPECT_EQ(be_get_i16(b.data(), static_cast<size_t>(r + 2)), 40);
    // With no CPU or process number given, both fields hold -1, and the names below become
    // wildcards padded with blanks.
    EXPECT_EQ(be_get_i16(b.data(), static_cast<size_t>(r + 4)), -1);
    EXPECT_EQ(be_get_i16(b.data(), static_cast<size_t>(r + 6)), -1);
    EXPECT_EQ(chars(b, r + 8, 8), "$*      ");
    EXPECT_EQ(chars(b, r + 16, 24), "$*      *       *       ");
    // The trailer closes the block with its own code, 51, and its own length, 4.
    EXPECT_EQ(be_get_i16(b.data(), b.size() - 4), 51);
    EXPECT_EQ(be_get_i16(b.data(), b.size() - 2), 4);
    // The same list as a bare selection.
    EXPECT_EQ(build(l, 0).size(), 40u);
    UT_VMEAS_CB_RELEASE(l);
  }
}

TEST_F(MeasBlocks, RecordsByEntityType) {
  UT_VMEAS_SET_VERSION('G', 10);
  int16_t cpu3 = 3, pin = 77;
  // The record type need not equal the entity type: 20 is written as 19, 21 as 20, and 102 to 105
  // all as 3 with different lengths. A '-' sign sets the top bit, so type 1 becomes 0x8001.
  struct {
    int16_t type;
    char sign;
    const int16_t* cpu;
    const char* name;
    uint16_t rtype;
    int16_t length;
  } cases[] = {{1, '-', &cpu3, nullptr, 0x8001, 6}, {20, '+', nullptr, "$DATA.SUB.F", 19, 32},
               {102, '+', nullptr, nullptr, 3, 76},  {103, '+', nullptr, nullptr, 3, 102},
               {104, '+', nullptr, nullptr, 3, 128}, {105, '+', nullptr, nullptr, 3, 136},
               {21, '+', &cpu3, nullptr, 20, 6},     {7, '+', nullptr, "$DATA", 7, 116},
               {16, '+', nullptr, nullptr, 16, 74},  {6, '+', nullptr, "$DATA", 6, 46}};
  for (const auto& c : cases) {
    UT_MEAS_DESCRIBE d;
    d.sign = c.sign;
    d.cpu = c.cpu;
    // The description keeps a pointer and a length, so both are set under the one condition; an
    // entry without a name keeps the defaults.
    if (c.name) d.name = c.name, d.name_length = static_cast<int16_t>(std::strlen(c.name));
    std::vector<uint8_t> b(UT_MEAS_ONE_ENTITY_MAX);
    int32_t n = UT_VMEAS_CB_DESCRIBE_Q2(c.type, b.data(), UT_MEAS_ONE_ENTITY_MAX, d);
    ASSERT_EQ(n, c.length) << c.type;
    EXPECT_EQ(be_get_u16(b.data(), 0), c.rtype) << c.type;
    EXPECT_EQ(be_get_i16(b.data(), 2), c.length) << c.type;
    if (c.cpu) {
      EXPECT_EQ(be_get_i16(b.data(), 4), *c.cpu) << c.type;
    }
  }
  // CPU, process number and name are given together here, to show that each lands in its own
  // field: the process number at 6 and the name, padded to eight characters, at 8.
  std::vector<uint8_t> b(UT_MEAS_ONE_ENTITY_MAX);
  UT_MEAS_DESCRIBE d;
  d.cpu = &cpu3;
  d.pin = &pin;
  d.name = "$KAVO";
  d.name_length = 5;
  ASSERT_EQ(UT_VMEAS_CB_DESCRIBE_Q2(2, b.data(), 202, d), 40);
  EXPECT_EQ(be_get_i16(b.data(), 6), 77);
  EXPECT_EQ(chars(b, 8, 8), "$KAVO   ");
  // Types 21, 22 and 105 exist only in the later layout; 23 in none.
  UT_VMEAS_SET_VERSION('G', 9);
  // Receives the slot index of an accepted type. Entity type 19 gives 18, so type and index are
  // not the same number and must not be interchanged.
  int16_t index = 0;
  UT_MEAS_CBLIST l;
  EXPECT_EQ(UT_VMEAS_CB_DESCRIBE(l, 21), 0);
  EXPECT_EQ(UT_VMEAS_CB_DESCRIBE(l, 105), 0);
  EXPECT_EQ(UT_VMEAS_CB_DESCRIBE(l, 23), 0);
  EXPECT_EQ(UT_VMEAS_CTMC_CHECK(19, index), -1);
  EXPECT_EQ(index, 18);
  // The same entity type has a different length in each layout: type 7 takes 36 bytes here and 116
  // under G 10.
  EXPECT_EQ(UT_VMEAS_CB_DESCRIBE_Q2(7, b.data(), 202), 36);
}

TEST_F(MeasBlocks, FileSpecsWildcardTheRestOfAVolume) {
  UT_VMEAS_SET_VERSION('G', 10);
  // A name that is only a volume gets '*' for the two parts after it, while $RECEIVE keeps them
  // blank and a full name is taken as it stands. Each part fills eight characters.
  struct {
    const char* name;
    const char* file;
  } cases[] = {{"$DATA", "$DATA   *       *       "},
               {"$RECEIVE", "$RECEIVE                "},
               {"$DATA.SUB.F1", "$DATA   SUB     F1      "}};
  for (const auto& c : cases) {
    UT_MEAS_DESCRIBE d;
    d.name = c.name;
    d.name_length = static_cast<int16_t>(std::strlen(c.name));
    int16_t fnum = 5;
    // The description holds only the address, so fnum has to live until the call below has built
    // the record.
    d.file_number = &fnum;
    std::vector<uint8_t> b(UT_MEAS_ONE_ENTITY_MAX);
    ASSERT_EQ(UT_VMEAS_CB_DESCRIBE_Q2(5, b.data(), 202, d), 80);
    EXPECT_EQ(chars(b, 10, 24), c.file) << c.name;
    EXPECT_EQ(be_get_i16(b.data(), 8), 5);
    EXPECT_EQ(be_get_u16(b.data(), 34), 0x01FF);
    EXPECT_EQ(chars(b, 38, 8), "\\*      ");
    EXPECT_EQ(chars(b, 48, 8), "$*      ");
  }
  // Types sorted by entity type, the header slots at their records.
  UT_MEAS_CBLIST l;
  // The types are added out of order and type 1 twice. The block must come out as 62 bytes of
  // header, two records of 6, one of 116 and the trailer of 4, 194 in all.
  UT_VMEAS_CB_DESCRIBE(l, 7);
  UT_VMEAS_CB_DESCRIBE(l, 1);
  UT_VMEAS_CB_DESCRIBE(l, 1);
  auto b = build(l, -1);
  ASSERT_EQ(b.size(), 62u + 6 + 6 + 116 + 4);
  // The slot of type 1 points at the first of its two records, at 62. Type 7 begins after both, at
  // 62 + 6 + 6 = 74.
  EXPECT_EQ(be_get_i16(b.data(), 4 + 2 * 1), 62);
  EXPECT_EQ(be_get_i16(b.data(), 4 + 2 * 7), 74);
}

TEST(MeasInterface, CounterSelectionBlocks) {
  struct {
    int16_t kind;
    const char* name;
  } cases[] = {{1, "REQUESTS"}, {2, "FILE-BUSY-TIME"}, {3, "CODE-RANGE-BUSY-SAMPLES"}};
  for (const auto& c : cases) {
    // Filled with 0xAA so that a byte the call leaves untouched fails the check for zeros below.
    std::vector<uint8_t> b(UT_MEAS_IF_LEN, 0xAA);
    UT_VMEAS_IF(c.kind, b.data());
    std::string name(c.name);
    name.resize(32, ' ');
    EXPECT_EQ(chars(b, 0, 32), name);
    EXPECT_EQ(be_get_i16(b.data(), 32), 4);
    for (int i = 34; i < UT_MEAS_IF_LEN; ++i) EXPECT_EQ(b[static_cast<size_t>(i)], 0) << i;
  }
}

TEST(MeasInterface, DifferenceOfTwoReadings) {
  // The output is longer than the readings and starts as 0xEE, so the check of its last byte shows
  // that the tail is cleared as well.
  std::vector<uint8_t> now(588, 0), before(588, 0), out(600, 0xEE);
  be_put_i64(now.data(), 10, 5000000);
  be_put_i64(before.data(), 10, 2000000);
  be_put_i16(now.data(), 34, 12);          // identity, copied
  be_put_u64(now.data(), 82, 1000);        // 64-bit counter
  be_put_u64(before.data(), 82, 400);
  // The counter went from 0xFFFFFFFE through zero to 3. Unsigned subtraction gives 5: two steps to
  // reach zero and three more.
  be_put_u32(now.data(), 106, 3);          // 32-bit counter that wrapped
  be_put_u32(before.data(), 106, 0xFFFFFFFEu);
  UT_CMEAS_READ_DATA_INTERVAL2(2, 600, now.data(), before.data(), out.data());
  // The result holds the earlier stamp at 2, the later one at 10 and the time between them at 18,
  // here 5000000 - 2000000 = 3000000.
  EXPECT_EQ(be_get_i64(out.data(), 2), 2000000);
  EXPECT_EQ(be_get_i64(out.data(), 10), 5000000);
  EXPECT_EQ(be_get_i64(out.data(), 18), 3000000);
  EXPECT_EQ(be_get_i16(out.data(), 34), 12);
  EXPECT_EQ(be_get_u64(out.data(), 82), 600u);
  EXPECT_EQ(be_get_u32(out.data(), 106), 5u);
  EXPECT_EQ(out[599], 0);
  // No previous reading: counters and the delta time stay 0.
  UT_CMEAS_READ_DATA_INTERVAL2(2, 600, now.data(), nullptr, out.data());
  // With no earlier reading the interval starts and ends at the same stamp, so its length is 0.
  EXPECT_EQ(be_get_i64(out.data(), 2), 5000000);
  EXPECT_EQ(be_get_i64(out.data(), 18), 0);
  EXPECT_EQ(be_get_u64(out.data(), 82), 0u);
  // Readings that carry the time the measurement had run (real time, while
  // the stamps run on a clock three times as fast) give that time's
  // difference; readings without a usable one fall back on the stamps.
  struct {
    int64_t ran_before, ran_now, delta;
  } ran[] = {{700000, 1700000, 1000000}, {0, 1700000, 3000000}, {1700000, 1700000, 3000000},
             {1700000, 700000, 3000000}};
  for (const auto& c : ran) {
    SCOPED_TRACE(c.ran_before);
    be_put_i64(before.data(), 18, c.ran_before);
    be_put_i64(now.data(), 18, c.ran_now);
    UT_CMEAS_READ_DATA_INTERVAL2(2, 600, now.data(), before.data(), out.data());
    EXPECT_EQ(be_get_i64(out.data(), 18), c.delta);
    EXPECT_EQ(be_get_i64(out.data(), 2), 2000000);
    EXPECT_EQ(be_get_i64(out.data(), 10), 5000000);
  }
  // The companion record has 16-bit counters.
  std::vector<uint8_t> a(212, 0), p(212, 0), r(212);
  // The same wrap in 16 bits: from 65535 it is one step to 0 and two more to 2, which makes 3.
  be_put_u16(a.data(), 84, 2);
  be_put_u16(p.data(), 84, 65535);
  UT_CMEAS_READ_DATA_INTERVAL2(15, 212, a.data(), p.data(), r.data());
  EXPECT_EQ(be_get_u16(r.data(), 84), 3);
}

TEST(MeasStop, StopsCloseAndPurgesAndAFileNobodyMeasuresIsStillPurged) {
  TestNode node("BACKEND cpu sim\nBACKEND process sim\n");
  node.write_file("measure/rates", "CPU cpu=0 rate=10\n");
  UT_NAMES_RESET();
  std::string data = NODE_VOLUME_PATH("$DATA");
  std::filesystem::create_directories(data + "/KAVO");
  const char* name = "$DATA.KAVO.DTEST01";
  uint8_t internal[24];
  ASSERT_EQ(FILENAME_TO_OLDFILENAME_(name, static_cast<int16_t>(std::strlen(name)), internal), 0);
  int16_t fnum = -1, id = -1;
  // The steps build on each other: the open gives fnum, configuring with the constructed block
  // gives id, and control needs that id. Each is an ASSERT because the next would work on an unset
  // number.
  ASSERT_EQ(MEASOPEN(name, static_cast<int16_t>(std::strlen(name)), &fnum), 0);
  UT_MEAS_CBLIST l;
  UT_VMEAS_CB_DESCRIBE(l, 1);
  std::vector<uint8_t> cfg(UT_MEAS_BLOCK_MAX);
  ASSERT_GT(UT_VMEAS_CB_CONSTRUCT(l, -1, cfg.data(), UT_MEAS_BLOCK_MAX), 0);
  char ctl[MEAS_CTL_AREA_LEN];
  std::memset(ctl, 0xFF, sizeof ctl);
  ASSERT_EQ(MEASCONFIGURE(ctl, fnum, &id, reinterpret_cast<const char*>(cfg.data())), 0);
  ASSERT_EQ(MEASCONTROL(ctl, id, 0, -1, 1000000), 0);
  // Pairs the open file number with the internal name; the stop below is given nothing but that
  // name.
  UT_MEAS_REGISTER(fnum, internal);
  std::string path = data + "/KAVO/DTEST01";
  // The file must exist at this point, or its absence after the stop would prove nothing.
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  UT_STOP_MEASUREMENT(internal);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(UT_MEAS_REGISTERED_COUNT(), 0);
  int16_t count = 0;
  uint8_t names[MEAS_MAX_MEASUREMENTS][24];
  ASSERT_EQ(MEASMONSTATUS(&count, names, MEAS_MAX_MEASUREMENTS), 0);
  // Measurements under other names may be listed, so the names are compared and the count is not
  // required to be 0.
  for (int i = 0; i < count; ++i) EXPECT_NE(std::memcmp(names[i], internal, 24), 0);

  // A file that no measurement writes is purged all the same.
  node.write_file("vol/DATA/KAVO/DOLD", "x");
  const char* old = "$DATA.KAVO.DOLD";
  ASSERT_EQ(FILENAME_TO_OLDFILENAME_(old, static_cast<int16_t>(std::strlen(old)), internal), 0);
  UT_STOP_MEASUREMENT(internal);
  EXPECT_FALSE(std::filesystem::exists(data + "/KAVO/DOLD"));
}

}  // namespace
