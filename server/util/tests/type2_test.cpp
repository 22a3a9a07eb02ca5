// The type-2 packing: worked cases, literal items, the self-test cases and
// random round trips within the bound.
#include "util/ut_type2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes rep(uint8_t b, int n) { return Bytes(static_cast<size_t>(n), b); }
// Order matters here: a case joins its parts into one byte string, so a run may begin right where
// a literal ends.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Returns just the bytes the packer reports. Source and maximum both travel as int16, so a test
// must stay within 32767 bytes.
Bytes pack(const Bytes& src, int16_t maximum = 32767) {
  // A guard zone behind the maximum shows any write past it.
  Bytes out(static_cast<size_t>(maximum) + 64, 0xEE);
  // The callee has to set the length. If it did not, -1 would turn into a huge size_t and the
  // resize below would throw.
  int16_t len = -1;
  UT_TYPE_2_COMPRESS(src.data(), static_cast<int16_t>(src.size()), out.data(), maximum, len);
  // The 64 guard bytes show a stray write only when it stores something other than 0xEE.
  for (size_t i = static_cast<size_t>(maximum); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "write past the maximum";
  out.resize(static_cast<size_t>(len));
  return out;
}

// The mirror of pack with the same guard zone. The stop argument is left out here, so these calls
// run with its default.
Bytes unpack(const Bytes& src, int16_t maximum = 32767) {
  Bytes out(static_cast<size_t>(maximum) + 64, 0xEE);
  int16_t len = -1;
  UT_TYPE_2_DECOMPRESS(src.data(), static_cast<int16_t>(src.size()), out.data(), maximum, len);
  for (size_t i = static_cast<size_t>(maximum); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "write past the maximum";
  out.resize(static_cast<size_t>(len));
  return out;
}

struct PackCase {
  const char* name;
  Bytes source;
  Bytes packed;  // empty with packed_length set: only the length is known
  // Compared in each case, even where the packed bytes are not given.
  int packed_length;
};

// The cases show the item format. The top two bits of a control byte choose literal (00), zeros
// (01), blanks (10) or a repeated byte (11), and the low six bits hold the count. So 0x84 is four
// blanks, and 100 blanks become 0xBF for 63 and 0xA5 for 37.
TEST(Type2Pack, WorkedCases) {
  std::vector<PackCase> cases = {
      {"empty", {}, {}, 0},
      {"hello world", bytes("HELLO    WORLD"),
       {0x05, 'H', 'E', 'L', 'L', 'O', 0x84, 0x05, 'W', 'O', 'R', 'L', 'D'}, 13},
      {"four A and B", bytes("AAAAB"), {0xC4, 0x41, 0x01, 0x42}, 4},
      {"ten zeros", rep(0, 10), {0x4A}, 1},
      {"100 blanks", rep(' ', 100), {0xBF, 0xA5}, 2},
      {"pair stays literal", rep('a', 2), {0x02, 'a', 'a'}, 3},
      {"three a", rep('a', 3), {0xC3, 'a'}, 2},
      {"three a three b", cat({rep('a', 3), rep('b', 3)}), {0xC3, 'a', 0xC3, 'b'}, 4},
      {"64 a", rep('a', 64), {0xFF, 'a', 0x01, 'a'}, 4},
      {"130 a", rep('a', 130), {0xFF, 'a', 0xFF, 'a', 0xC4, 'a'}, 6},
      {"zero run of 3", rep(0, 3), {0x43}, 1},
      {"blank run of 3", rep(' ', 3), {0x83}, 1},
  };
  for (const auto& c : cases) {
    Bytes p = pack(c.source);
    EXPECT_EQ(static_cast<int>(p.size()), c.packed_length) << c.name;
    // The empty source also has empty packed bytes, so its length of 0 is the whole check on the
    // packed side.
    if (!c.packed.empty()) {
      EXPECT_EQ(p, c.packed) << c.name;
    }
    EXPECT_EQ(unpack(p), c.source) << c.name;
  }
}

TEST(Type2Pack, LiteralItemsSplitAt63) {
  // Neighbours always differ, so no run forms and the 126 bytes need two full literal items: 1 +
  // 63 + 1 + 63 = 128. The second control byte is therefore at index 64.
  Bytes distinct;
  for (int i = 0; i < 126; ++i) distinct.push_back(static_cast<uint8_t>(i));
  Bytes p = pack(distinct);
  EXPECT_EQ(p.size(), 128u);
  EXPECT_EQ(p[0], 63);
  EXPECT_EQ(p[64], 63);

  // Pairs are too short to become runs. The 200 bytes stay literal with four control bytes, hence
  // 204. The first item holds 62 bytes (0x3E) and not 63, so it ends between two pairs.
  Bytes pairs;
  for (int i = 0; i < 50; ++i) {
    for (uint8_t b : {0x61, 0x61, 0x62, 0x62}) pairs.push_back(b);
  }
  p = pack(pairs);
  EXPECT_EQ(p.size(), 204u);
  EXPECT_EQ(p[0], 0x3E);
  EXPECT_EQ(unpack(p), pairs);
}

TEST(Type2Pack, SelfTestCases) {
  // The seven cases of the self-test with their packed sizes.
  std::vector<std::pair<Bytes, int>> cases;
  Bytes digits = bytes("1234567890");
  Bytes many;
  for (int i = 0; i < 100; ++i) many.insert(many.end(), digits.begin(), digits.end());
  cases.push_back({digits, 11});
  // 1000 literal bytes need 16 items of at most 63, which gives 1000 + 16 = 1016.
  cases.push_back({many, 1016});
  cases.push_back({rep(0, 10), 1});
  cases.push_back({rep(' ', 10), 1});
  cases.push_back({cat({bytes("abcdefghi"), rep(0, 10)}), 11});
  // Four zeros take one byte. The two 0xFF are too few for a run and share a literal with "fred":
  // 1 + 1 + 6 = 8.
  cases.push_back({cat({rep(0, 4), rep(0xFF, 2), bytes("fred")}), 8});
  // The four leading runs take 6 bytes, because each run of 100 needs two items. The later runs of
  // A, blanks and z take 2 + 1 + 1 + 2, and the literals between them take 9 + 9 + 2 + 2 + 48,
  // which makes 82. The single zero near the end stays inside the last literal.
  cases.push_back({cat({rep(' ', 10), rep(0, 10), rep(' ', 100), rep(0, 100), bytes("$ZT0.#PTAAAJE"),
                        bytes("@ @  @   @    @"), bytes("zzzzzfghijk"), bytes("$SYSTEM.SYS55.OSIMAGE"),
                        bytes("abcdefghijk"), rep(0, 1), bytes("lmnopqrs")}),
                   82});
  for (size_t i = 0; i < cases.size(); ++i) {
    Bytes p = pack(cases[i].first);
    EXPECT_EQ(static_cast<int>(p.size()), cases[i].second) << "case " << i + 1;
    EXPECT_EQ(unpack(p), cases[i].first) << "case " << i + 1;
  }
  // Guards the test data itself: a mistyped string would change the source length.
  EXPECT_EQ(cases[6].first.size(), 300u);
  int16_t failed = -1;
  // The built-in self-test answers -1 for success and then reports 0 as the failed case.
  EXPECT_EQ(UT_TEST_TYPE_2_COMPRESS(&failed), -1);
  EXPECT_EQ(failed, 0);
}

// Records like the history store's: counters that are mostly zero, small
// numbers, blank-padded names, and sometimes noise.
Bytes random_record(std::mt19937& rng) {
  // Runs reach 140 bytes, so some of them cross the 63-byte item limit twice.
  std::uniform_int_distribution<int> len_d(0, 4000), kind_d(0, 5), run_d(1, 140), byte_d(0, 255);
  int length = len_d(rng);
  Bytes r;
  while (static_cast<int>(r.size()) < length) {
    int run = run_d(rng);
    switch (kind_d(rng)) {
      case 0: r.insert(r.end(), static_cast<size_t>(run), 0); break;
      case 1: r.insert(r.end(), static_cast<size_t>(run), ' '); break;
      case 2: r.insert(r.end(), static_cast<size_t>(run), static_cast<uint8_t>(byte_d(rng))); break;
      case 3:
        for (int i = 0; i < run; ++i) r.push_back(static_cast<uint8_t>(byte_d(rng)));
        break;
      // Pairs work against the packer: they save nothing as runs and must not break up the
      // literals around them.
      case 4:  // pairs
        for (int i = 0; i < run; ++i) {
          uint8_t b = static_cast<uint8_t>(byte_d(rng));
          r.push_back(b);
          r.push_back(b);
        }
        break;
      default:
        // Only the values 0, 1 and 2 occur, so short runs of zeros and other bytes mix closely
        // with literals.
        for (int i = 0; i < run; ++i) r.push_back(static_cast<uint8_t>(byte_d(rng) % 3));
        break;
    }
  }
  // The last run usually overshoots, so the record is cut back to the length drawn. That can also
  // leave a run or pair cut short at the end.
  r.resize(static_cast<size_t>(length));
  return r;
}

TEST(Type2Pack, RandomRecordsRoundTripWithinTheBound) {
  // The fixed seed makes a failing record number repeatable.
  std::mt19937 rng(20240611);
  for (int i = 0; i < 3000; ++i) {
    Bytes rec = random_record(rng);
    int32_t bound = UT_TYPE_2_MAX_PACKED(static_cast<int32_t>(rec.size()));
    // With exactly the bound as maximum everything is packed.
    Bytes p = pack(rec, static_cast<int16_t>(bound));
    ASSERT_LE(static_cast<int32_t>(p.size()), bound);
    // Unpacking gets exactly the record's size as maximum, so the last item has to fit with no
    // room to spare.
    ASSERT_EQ(unpack(p, static_cast<int16_t>(rec.size())), rec) << "record " << i;
  }
}

TEST(Type2Pack, SmallMaximumGivesAPrefix) {
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    Bytes rec = random_record(rng);
    // The range goes from no room at all to slightly more than the source size, so both cut and
    // complete results occur.
    std::uniform_int_distribution<int> max_d(0, static_cast<int>(rec.size()) + 10);
    int16_t maximum = static_cast<int16_t>(max_d(rng));
    Bytes p = pack(rec, maximum);
    ASSERT_LE(p.size(), static_cast<size_t>(maximum));
    Bytes u = unpack(p);
    // This has to hold before the comparison below, which reads as many bytes from the record as
    // were unpacked.
    ASSERT_LE(u.size(), rec.size());
    ASSERT_TRUE(std::equal(u.begin(), u.end(), rec.begin())) << "record " << i;
  }
}

TEST(Type2Unpack, MaximumStopsBeforeTheItem) {
  EXPECT_EQ(unpack({0xC4, 0x41, 0x01, 0x42}, 4), rep('A', 4));
  // The run of four does not fit in three bytes and is dropped whole, not cut to three.
  EXPECT_EQ(unpack({0xC4, 0x41, 0x01, 0x42}, 3), Bytes{});
  EXPECT_EQ(unpack({}), Bytes{});
}

TEST(Type2Unpack, EnoughStopsAfterTheItemThatReachesIt) {
  const Bytes packed{0xC4, 0x41, 0x01, 0x42};  // four A, then a literal B
  struct Case {
    int16_t enough;
    Bytes expected;
  } cases[] = {{0, {}}, {2, rep('A', 4)}, {4, rep('A', 4)}, {5, bytes("AAAAB")}, {-1, bytes("AAAAB")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enough);
    uint8_t out[16];
    int16_t len = -1;
    UT_TYPE_2_DECOMPRESS(packed.data(), static_cast<int16_t>(packed.size()), out, 16, len, c.enough);
    EXPECT_EQ(Bytes(out, out + len), c.expected);
  }
  // The maximum still rules: an item past it is left out.
  uint8_t out[3];
  int16_t len = -1;
  // Two bytes would be enough, but the item reaching that point produces four and the buffer holds
  // three, so nothing is written.
  UT_TYPE_2_DECOMPRESS(packed.data(), static_cast<int16_t>(packed.size()), out, 3, len, 2);
  EXPECT_EQ(0, len);
}

TEST(Type2Unpack, DamagedDataStopsInBounds) {
  // Heap copies of exactly the source length, so a read past the end is seen
  // by the sanitizers and valgrind.
  struct Damaged {
    Bytes data;
    // What was decoded before the damage is kept. In the third case the first zero stays, the
    // count of 0 ends the work, and the valid item after it is not decoded.
    Bytes expected;
  } cases[] = {
      {{0x05, 'a', 'b'}, {}},                       // literal past the end
      {{0x02, 'a', 'b', 0xC5}, bytes("ab")},       // repeated byte missing
      {{0x41, 0x40, 0x41}, rep(0, 1)},             // zero run of count 0
      {{0x80}, {}},                                // blank run of count 0
      {{0xC0, 'x', 0x41}, {}},                     // byte run of count 0
      {{0x00, 0x42}, rep(0, 2)},                   // empty literal: no bytes, goes on
  };
  for (const auto& c : cases) {
    auto* src = new uint8_t[c.data.size() ? c.data.size() : 1];
    std::memcpy(src, c.data.data(), c.data.size());
    uint8_t out[80];
    std::memset(out, 0xEE, sizeof out);
    int16_t len = -1;
    UT_TYPE_2_DECOMPRESS(src, static_cast<int16_t>(c.data.size()), out, 16, len);
    EXPECT_EQ(Bytes(out, out + len), c.expected);
    // The decoder was told 16 bytes, so the other 64 of the buffer act as the guard zone.
    for (int i = 16; i < 80; ++i) EXPECT_EQ(out[i], 0xEE);
    delete[] src;
  }
  // Random garbage: never past the maximum, never a crash.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> b(0, 255), l(0, 300);
  for (int i = 0; i < 2000; ++i) {
    Bytes junk(static_cast<size_t>(l(rng)));
    for (auto& x : junk) x = static_cast<uint8_t>(b(rng));
    // The guard check inside unpack runs for each of these inputs too.
    Bytes u = unpack(junk, 200);
    ASSERT_LE(u.size(), 200u);
  }
}

}  // namespace
