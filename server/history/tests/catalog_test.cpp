// The history counter catalogue: every counter's name, kind, unit, format and
// fields, numbers outside it, and the text outputs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "history/hs_catalog.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"

namespace {

// number|name|kind unit format value-offset value-length divisor-offset divisor-length decimals
const char* const kExpected[] = {
    "1|TMF transaction rate|1 10 31 22 8 10 4 2",
    "2|Busy percent|2 3 24 24 8 16 8 2",
    "3|Idle percent|2 3 24 40 8 16 8 2",
    "4|Interrupt percent|2 3 24 32 8 16 8 2",
    "5|Memory free|2 5 30 48 8 12 4 0",
    "6|Memory locked|2 5 30 56 8 12 4 0",
    "7|Page faults (per second)|2 2 25 64 8 16 8 0",
    "8|Memory pressure|2 1 30 72 8 12 4 0",
    "9|Processes created|2 2 30 80 8 12 4 0",
    "10|Processes deleted|2 2 30 88 8 12 4 0",
    "11|Disk I/Os (per second)|2 2 25 96 8 16 8 0",
    "12|Disk cache hits (per second)|2 2 25 104 8 16 8 0",
    "13|Dispatches (per second)|2 2 25 112 8 16 8 0",
    "14|Qlength (average per second)|2 1 23 120 8 16 8 2",
    "15|PCB Low - high water|2 1 30 128 8 12 4 2",
    "16|PCB Low - inuse|2 1 30 136 8 12 4 2",
    "17|PCB Low - free|2 1 30 144 8 12 4 2",
    "18|PCB Low - failures|2 1 30 152 8 12 4 2",
    "19|PCB High - high water|2 1 30 160 8 12 4 2",
    "20|PCB High - inuse|2 1 30 168 8 12 4 2",
    "21|PCB High - free|2 1 30 176 8 12 4 2",
    "22|PCB High - failures|2 1 30 184 8 12 4 2",
    "23|Unsponsored memory|2 5 31 192 8 12 4 1",
    "24|Virtual memory allocated|2 5 30 200 8 12 4 0",
    "25|Virtual memory reserved high water|2 5 30 208 8 12 4 0",
    "26|Virtual memory reserved|2 5 30 216 8 12 4 0",
    "27|Virtual memory available|2 5 30 224 8 12 4 0",
    "28|Busy percent|3 3 24 72 8 30 8 2",
    "29|Memory used|3 5 31 80 8 26 4 1",
    "30|Priority current|3 1 28 64 4 26 4 0",
    "31|Priority initial|3 1 28 68 4 26 4 0",
    "32|Messages sent|3 2 25 88 8 30 8 0",
    "33|Messages received|3 2 25 96 8 30 8 0",
    "34|Qlength $RECEIVE (average per second)|3 2 25 104 8 30 8 2",
    "35|POSIX extended segment maximum size|9 4 30 24 8 12 4 0",
    "36|Cache block size|9 4 30 32 8 12 4 0",
    "37|Cache blocks allowed|9 1 30 40 8 12 4 0",
    "38|Pipe pool block size|9 4 30 48 8 12 4 0",
    "39|Pipe pool blocks allowed|9 1 30 56 8 12 4 0",
    "40|POSIX extended segment current size|9 4 30 64 8 12 4 0",
    "41|POSIX extended segment failures|9 2 30 72 8 12 4 0",
    "42|Noncached disk read requests to DP2|9 2 30 80 8 12 4 0",
    "43|Noncached disk read bytes|9 4 30 88 8 12 4 0",
    "44|Noncached disk write requests to DP2|9 2 30 96 8 12 4 0",
    "45|Noncached disk write bytes|9 4 30 104 8 12 4 0",
    "46|OSS system cache reads|9 2 30 112 8 12 4 0",
    "47|OSS system cache read bytes|9 4 30 120 8 12 4 0",
    "48|OSS system cache writes|9 2 30 128 8 12 4 0",
    "49|OSS system cache bytes written|9 4 30 136 8 12 4 0",
    "50|Cache blocks valid|9 2 23 144 8 16 8 2",
    "51|Cache blocks valid maximum|9 2 30 152 8 12 4 0",
    "52|OSS FS cache blocks present|9 2 23 160 8 16 8 2",
    "53|OSS FS cache blocks present maximum|9 2 30 168 8 12 4 0",
    "54|OSS FS cache blocks dirty|9 2 23 176 8 16 8 2",
    "55|OSS FS cache blocks dirty maximum|9 2 30 184 8 12 4 0",
    "56|Block read requests to DP2 read API|9 2 30 192 8 12 4 0",
    "57|Block read requests to DP2 write API|9 2 30 200 8 12 4 0",
    "58|Blocks read from DP2 to OSS FS cache|9 2 30 208 8 12 4 0",
    "59|Block writes to DP2 from OSS FS cache|9 2 30 216 8 12 4 0",
    "60|Blocks written to DP2 from OSS FS cache|9 2 30 224 8 12 4 0",
    "61|Blocks prefetched by OSS FS cache|9 2 30 232 8 12 4 0",
    "62|Blocks prefetched and actually used|9 2 30 240 8 12 4 0",
    "63|Blocks reread into cache(memory stolen)|9 2 30 248 8 12 4 0",
    "64|Failure to get a map buffer - prefetching|9 2 30 256 8 12 4 0",
    "65|OSS FM cache info requests from DP2|9 2 30 264 8 12 4 0",
    "66|Cache callback requests from DP2|9 2 30 272 8 12 4 0",
    "67|Cache write requests due to DP2 callbacks|9 2 30 280 8 12 4 0",
    "68|Blocks written due to DP2 callbacks|9 2 30 288 8 12 4 0",
    "69|Cache block writes due to memory manager|9 2 30 296 8 12 4 0",
    "70|Pipe pool blocks in use|9 2 23 304 8 16 8 2",
    "71|Pipe pool blocks in use maximum|9 2 30 312 8 12 4 0",
    "72|Pipe resize or allocate failures|9 2 30 320 8 12 4 0",
    "73|Requests from name server GETTIME|9 2 30 328 8 12 4 0",
    "74|Requests from name server SETTIME|9 2 30 336 8 12 4 0",
    "75|CPU busy|10 3 24 34 8 26 8 2",
    "76|Inode cache records configured|10 1 30 42 8 22 4 0",
    "77|Link cache records configured|10 1 30 50 8 22 4 0",
    "78|Resolution requests processed|10 2 30 58 8 22 4 0",
    "79|Name resolution requests redirected|10 2 30 66 8 22 4 0",
    "80|Redirected name resolution requested processed|10 2 30 74 8 22 4 0",
    "81|Inode cache lookups performed|10 2 30 82 8 22 4 0",
    "82|Inode cache hits|10 2 30 90 8 22 4 0",
    "83|Inode cache misses|10 2 30 98 8 22 4 0",
    "84|Inode cache entries dirty|10 2 30 106 8 22 4 0",
    "85|Link cache lookups performed|10 2 30 114 8 22 4 0",
    "86|Link cache hits|10 2 30 122 8 22 4 0",
    "87|Link cache misses|10 2 30 130 8 22 4 0",
    "88|Link cache entries in use|10 2 30 138 8 22 4 0",
    "89|Checkpoint requests sent|10 2 30 146 8 22 4 0",
    "90|Checkpoint blocks|10 2 30 154 8 22 4 0",
    "91|Semaphore wait encounters|10 2 30 162 8 22 4 0",
    "92|Semaphore wait time|10 9 30 170 8 22 4 0",
    "93|Semaphore wait encounters maximum|10 2 30 178 8 22 4 0",
    "94|Definition requests sent to DP2|10 2 30 186 8 22 4 0",
    "95|Messages sent to DP2|10 2 30 194 8 22 4 0",
    "96|Service time waiting for DP2 messages|10 9 30 202 8 22 4 0",
    "97|Messages sent to DP2 maximum|10 2 30 210 8 22 4 0",
    "98|Messages sent to pipe server|10 2 30 218 8 22 4 0",
    "99|Time pipe server messages were outstanding|10 9 30 226 8 22 4 0",
    "100|Messages sent to pipe server maximum|10 2 30 234 8 22 4 0",
    "101|Messages sent to local server|10 2 30 242 8 22 4 0",
    "102|Time spent waiting on local server|10 9 30 250 8 22 4 0",
    "103|Messages sent to local server maximum|10 2 30 258 8 22 4 0",
    "104|Gettime requests sent to pipe server|10 2 30 266 8 22 4 0",
    "105|Settime requests sent to pipe server|10 2 30 274 8 22 4 0",
};

// What a counter's record kind alone decides: every counter of a kind must carry the same group
// and the same key and flag fields. Keeping them here leaves each kExpected row with only what
// belongs to its own counter.
struct KindRow {
  int kind, group;
  char key_needed;
  int key_kind, key_type, key_offset, key_length, flag_bit;
};
// Kind 1 is the only row without a key: key_needed is 'F' and key_kind 0. Only kind 3 names a flag
// bit other than 0. A counter of a kind not listed here stops the catalogue test, so a new kind
// needs its row first.
const KindRow kKinds[] = {{1, 1, 'F', 0, 1, 0, 1, 0}, {2, 2, 'T', 1, 4, 10, 2, 0}, {3, 3, 'T', 2, 2, 10, 8, 183},
                          {9, 4, 'T', 1, 4, 10, 2, 0}, {10, 5, 'T', 2, 2, 10, 8, 0}};

// Points the twelve numeric outputs at f[0] to f[11], in the order the tests read them back by
// index. f must have at least twelve elements and must outlive the returned struct, which holds
// pointers into it. The text outputs and key_needed are left for the caller to set.
HIST_DTC_OUT all_numbers(int16_t* f) {
  HIST_DTC_OUT o;
  o.record_kind = &f[0], o.key_type = &f[1], o.key_offset = &f[2], o.key_length = &f[3], o.format = &f[4];
  o.value_offset = &f[5], o.value_length = &f[6], o.divisor_offset = &f[7], o.divisor_length = &f[8];
  o.decimals = &f[9], o.flag_bit = &f[10], o.flag_value = &f[11];
  return o;
}

}  // namespace

// Reads each expected row back into numbers, asks the catalogue for that counter and compares the
// two. The row's kind then selects the KindRow that supplies the remaining expectations. The
// counter number is added to the failures inside the loop, as one loop covers them all.
TEST(HistoryCatalog, EveryCounterHasItsNameKindUnitFormatFieldsAndKindFields) {
  ASSERT_EQ(105u, sizeof kExpected / sizeof kExpected[0]);
  for (const char* line : kExpected) {
    std::string s(line);
    // The name may hold blanks and brackets, so it is cut out between the two bars, and only the
    // rest goes to sscanf. Row 2 gives n = 2, the name "Busy percent", then kind 2, unit 3, format
    // 24, value at 24 for 8 bytes, divisor at 16 for 8 bytes, and 2 decimals.
    size_t a = s.find('|'), b = s.find('|', a + 1);
    int n = std::stoi(s.substr(0, a));
    std::string name = s.substr(a + 1, b - a - 1);
    int kind, unit, fmt, vo, vl, dof, dl, dec;
    ASSERT_EQ(8, sscanf(s.c_str() + b + 1, "%d %d %d %d %d %d %d %d", &kind, &unit, &fmt, &vo, &vl, &dof, &dl, &dec));
    int16_t f[12];
    // No expected field is -99, so an output that the call leaves unwritten fails its comparison
    // below.
    for (int16_t& x : f) x = -99;
    // 46 characters is the length of the longest name, that of counter 80, so no name is cut here.
    // The 47th byte lies outside the length given to the call.
    char nm[47], kn = '?';
    memset(nm, ' ', sizeof nm);
    HIST_DTC_OUT o = all_numbers(f);
    o.name = nm, o.name_length = 46, o.key_needed = &kn;
    // The flag passed is 3, so that the flag_value of 1 expected below can't come from copying the
    // argument: 3 has its two lowest bits set, and the lowest alone is 1.
    ASSERT_TRUE(KAVO_HIST_REQ_UT_DTC(static_cast<int16_t>(n), o, 3)) << n;
    std::string got(nm, 46);
    // Takes off the blanks behind the name. For an all-blank field find_last_not_of returns npos,
    // and npos + 1 wraps to 0, so the whole string is erased and the comparison fails with an
    // empty name.
    got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(name, got) << n;
    EXPECT_EQ(kind, f[0]) << n;
    EXPECT_EQ(fmt, f[4]) << n;
    EXPECT_EQ(vo, f[5]) << n;
    EXPECT_EQ(vl, f[6]) << n;
    EXPECT_EQ(dof, f[7]) << n;
    EXPECT_EQ(dl, f[8]) << n;
    EXPECT_EQ(dec, f[9]) << n;
    EXPECT_EQ(1, f[11]) << n;  // the lowest bit of the given flag
    // The unit, group and key kind have no numeric output in all_numbers, so they are compared
    // through the counter's definition itself. The null check has to end the test before the
    // pointer is used.
    const HIST_COUNTER_DEF* d = HIST_COUNTER(static_cast<int16_t>(n));
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(unit, d->units_nbr) << n;
    const KindRow* k = nullptr;
    for (const KindRow& r : kKinds)
      if (r.kind == kind) k = &r;
    ASSERT_NE(nullptr, k) << n;
    EXPECT_EQ(k->group, d->group_nbr) << n;
    EXPECT_EQ(k->key_needed, kn) << n;
    EXPECT_EQ(k->key_kind, d->key_kind) << n;
    EXPECT_EQ(k->key_type, f[1]) << n;
    EXPECT_EQ(k->key_offset, f[2]) << n;
    EXPECT_EQ(k->key_length, f[3]) << n;
    EXPECT_EQ(k->flag_bit, f[10]) << n;
  }
}

TEST(HistoryCatalog, NumbersOutsideTheCatalogueWriteNothing) {
  // 0 and 106 lie directly beside the valid range of 1 to 105. The others are a small negative
  // number and both ends of int16_t, where a careless index calculation would go wrong.
  for (int16_t n : {0, 106, -1, -32768, 32767}) {
    int16_t f[12];
    for (int16_t& x : f) x = -99;
    // The word fills nine characters and its terminator the tenth. With a name_length of 9 the
    // terminator is outside the output field, so the string comparison below stays valid even if
    // the call did write a name.
    char nm[10] = "unchanged";
    char kn = '?';
    HIST_DTC_OUT o = all_numbers(f);
    o.name = nm, o.name_length = 9, o.key_needed = &kn;
    EXPECT_FALSE(KAVO_HIST_REQ_UT_DTC(n, o, 1)) << n;
    for (int16_t x : f) EXPECT_EQ(-99, x);
    EXPECT_STREQ("unchanged", nm);
    EXPECT_EQ('?', kn);
  }
}

TEST(HistoryCatalog, TextOutputsAreCutOrPaddedToTheCallersFields) {
  // The fields have no room for a terminator and are compared by explicit length. The '#' filling
  // marks the bytes behind the 40 given as the name's length: the 46-character name of counter 80
  // must lose its last six characters and leave name[40] alone.
  char name[48], group[16], gnum[2], unit[10], unum[2], kk[2];
  memset(name, '#', sizeof name);
  memset(kk, ' ', 2);
  HIST_DTC_OUT o;
  o.name = name, o.name_length = 40;
  o.key_kind = kk, o.key_kind_width = 2;
  ASSERT_TRUE(KAVO_HIST_REQ_UT_DTC(80, o));
  EXPECT_EQ(std::string("Redirected name resolution requested processed").substr(0, 40), std::string(name, 40));
  EXPECT_EQ('#', name[40]);  // nothing behind the caller's length
  EXPECT_EQ("02", std::string(kk, 2));
  // Counter 1 has no key: its key_kind stays blank.
  memset(kk, ' ', 2);
  // Starting from an empty struct drops the name pointer of the first call, so this call writes
  // only the fields set here.
  o = HIST_DTC_OUT{};
  o.key_kind = kk, o.key_kind_width = 2;
  o.group_text = group, o.group_text_width = 16, o.group_nbr = gnum, o.group_nbr_width = 2;
  o.units_text = unit, o.units_text_width = 10, o.units_nbr = unum, o.units_nbr_width = 2;
  ASSERT_TRUE(KAVO_HIST_REQ_UT_DTC(1, o));
  EXPECT_EQ("  ", std::string(kk, 2));
  EXPECT_EQ("SYSTEM          ", std::string(group, 16));
  EXPECT_EQ("01", std::string(gnum, 2));
  EXPECT_EQ("TPS       ", std::string(unit, 10));
  EXPECT_EQ("10", std::string(unum, 2));
  int16_t count = -1;
  KAVO_UNITS_ASCII(7, unit, 10, &count);
  EXPECT_EQ("pages of m", std::string(unit, 10));
  EXPECT_EQ(10, count);
  // The groups run from 1 to 5, so these are the neighbours on both sides and a negative number.
  // An unknown number still yields a filled field, unlike an unknown counter, which writes
  // nothing.
  for (int16_t g : {0, 6, -1}) {
    KAVO_GROUP_ASCII(g, group, 16, &count);
    EXPECT_EQ("???             ", std::string(group, 16)) << g;
    EXPECT_EQ(3, count);
  }
  // Unit 11 is one past the highest unit used in kExpected. The count can be left out, as here.
  KAVO_UNITS_ASCII(11, unit, 10);
  EXPECT_EQ("???       ", std::string(unit, 10));
  KAVO_GROUP_ASCII(5, group, 16);
  EXPECT_EQ("OSS Name Server ", std::string(group, 16));
}

// The offsets are chosen for the test and the one record is reused throughout, so the order of the
// steps matters. The text stored at 10 later runs over the sample count at 12 and the start of the
// divisor at 16, and the bit word at 22 over that divisor's end.
TEST(HistoryCatalog, FormatsComputeFromTheUnpackedRecord) {
  uint8_t r[HR_MAX_LENGTH] = {};
  // Fields not passed stay zero, divisor_length among them. The results below therefore rely on
  // the format to settle the divisor's width: 4 bytes at 12 for formats 30 and 31, 8 bytes at 16
  // for 23 to 25.
  auto with = [](int16_t format, int16_t vo, int16_t vl, int16_t dof, int16_t dec) {
    HIST_COUNTER_DEF d{};
    d.format = format, d.value_offset = vo, d.value_length = vl, d.divisor_offset = dof, d.decimals = dec;
    return d;
  };
  // The return value tells which output counts: 1 for a number in v, 2 for tl characters in text,
  // 0 for a format that can't be computed.
  int64_t v = -1;
  char text[24];
  int16_t tl = 0;
  // 31 and 30 over a sample count: 12345 over 100 samples.
  be_put_i64(r, 100, 12345);
  be_put_i32(r, 12, 100);
  // Format 31 gives the plain quotient, 12345 / 100 = 123, although 2 decimals are asked for.
  // Format 30 scales by the decimals first: 12345 * 100 / 100 = 12345, that is 123.45.
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(31, 100, 8, 12, 2), r, v, text, tl));
  EXPECT_EQ(123, v);
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(30, 100, 8, 12, 2), r, v, text, tl));
  EXPECT_EQ(12345, v);
  be_put_i32(r, 12, 0);  // no samples: 0, not a failure
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(30, 100, 8, 12, 2), r, v, text, tl));
  EXPECT_EQ(0, v);
  // 24: a percentage of the elapsed time; 25: a rate per whole second.
  be_put_i64(r, 24, 2500000);   // busy 2.5 s
  be_put_i64(r, 16, 10000000);  // of 10 s
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(24, 24, 8, 16, 2), r, v, text, tl));
  EXPECT_EQ(2500, v);  // 25.00 percent
  be_put_i64(r, 64, 4321);
  // The elapsed 10,000,000 microseconds are 10 whole seconds, and 4321 / 10 is cut to 432.
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(25, 64, 8, 16, 0), r, v, text, tl));
  EXPECT_EQ(432, v);
  be_put_i64(r, 16, 999999);  // less than a second: 0
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(25, 64, 8, 16, 0), r, v, text, tl));
  EXPECT_EQ(0, v);
  // 23 with a signed value, truncating toward zero.
  be_put_i64(r, 120, -7);
  be_put_i64(r, 16, 2);
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(23, 120, 8, 16, 0), r, v, text, tl));
  EXPECT_EQ(-3, v);
  // A huge value does not overflow the scaled product.
  be_put_i64(r, 120, INT64_MAX / 2);
  be_put_i64(r, 16, INT64_MAX / 2);
  // The value times 10^6 is far beyond 64 bits, so the product needs a wider intermediate. Value
  // and divisor are equal, which makes the exact answer 1 with six decimals.
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(23, 120, 8, 16, 6), r, v, text, tl));
  EXPECT_EQ(1000000, v);
  // 26..29 read their own widths; a zero divisor gives 0.
  be_put_u16(r, 200, 50000), be_put_u16(r, 202, 4);
  // 50000 / 4 = 12500, and one decimal makes it 125000. 50000 is above the signed 16-bit maximum,
  // so a signed read would turn it negative. The value_length of 8 must be ignored, or the read
  // would take in the divisor at 202.
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(26, 200, 8, 202, 1), r, v, text, tl));
  EXPECT_EQ(125000, v);
  be_put_i32(r, 210, -100), be_put_i32(r, 214, 0);
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(with(28, 210, 8, 214, 0), r, v, text, tl));
  EXPECT_EQ(0, v);
  // 3..6: unsigned of value_length bytes; 2: text; 7..22: one bit.
  r[300] = 0xFF, r[301] = 0x01;
  // The high byte comes first and the top bit is set, so 0xFF01 must come out as 65281 and not as
  // a negative number.
  HIST_COUNTER_DEF u = with(4, 300, 2, 0, 0);
  EXPECT_EQ(1, HIST_COUNTER_COMPUTE(u, r, v, text, tl));
  EXPECT_EQ(0xFF01, v);
  memcpy(r + 10, "$ZABC   ", 8);
  EXPECT_EQ(2, HIST_COUNTER_COMPUTE(with(2, 10, 8, 0, 0), r, v, text, tl));
  EXPECT_EQ("$ZABC   ", std::string(text, tl));
  be_put_u16(r, 22, 0x0100);
  // Format 7 + n tests bit n, counted from the highest bit of a 16-bit word. 0x0100 is bit 7, so
  // format 14 gives "1" and format 15, which tests 0x0080, gives "0".
  EXPECT_EQ(2, HIST_COUNTER_COMPUTE(with(7 + 7, 22, 2, 0, 0), r, v, text, tl));
  EXPECT_EQ("1", std::string(text, tl));
  EXPECT_EQ(2, HIST_COUNTER_COMPUTE(with(7 + 8, 22, 2, 0, 0), r, v, text, tl));
  EXPECT_EQ("0", std::string(text, tl));
  r[40] = 0x80;  // one byte is the low half of the word
  // The byte 0x80 is taken as the word 0x0080, whose set bit is number 8. The same format 15 that
  // gave "0" above now gives "1".
  EXPECT_EQ(2, HIST_COUNTER_COMPUTE(with(7 + 8, 40, 1, 0, 0), r, v, text, tl));
  EXPECT_EQ("1", std::string(text, tl));
  // 32 is one past the highest format used in kExpected, and the result says that there is neither
  // a number nor a text.
  EXPECT_EQ(0, HIST_COUNTER_COMPUTE(with(32, 40, 1, 0, 0), r, v, text, tl));
}
