// The record compression: worked cases, incompressible data, random round trips
// and invalid input.
#include "runtime/lb_compress.h"
#include "runtime/lb_xmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Returns just the out_len bytes that the call reports. An area one byte larger than the input is
// enough, because data that does not shrink comes out unchanged with state 0. The call gets a copy
// of the string, which is compared afterwards to prove that the source was not altered.
Bytes compress_to(const std::string& in, int16_t& state) {
  std::vector<char> out(in.size() + 1);
  int16_t len = static_cast<int16_t>(in.size());
  int16_t out_len = -1;
  std::string copy = in;
  LB_COMPRESS_TYPE_1(state, len, copy.data(), &out_len, out.data());
  EXPECT_EQ(copy, in) << "the data stays with an output area";
  return Bytes(out.begin(), out.begin() + out_len);
}

// len is taken before the extra zero byte is appended, so that byte is not part of the data. state
// comes in by value, so whatever the call does to it stays here.
std::string expand_of(const Bytes& b, int16_t state, int16_t cap = 32767) {
  std::vector<char> out(static_cast<size_t>(cap) + 1);
  int16_t len = static_cast<int16_t>(b.size());
  int16_t out_len = -1;
  std::vector<char> in(b.begin(), b.end());
  in.push_back(0);
  EXPECT_EQ(LB_DECOMPRESS(state, len, in.data(), cap, &out_len, out.data()), -1);
  return std::string(out.data(), static_cast<size_t>(out_len));
}

TEST(CompressTest, WorkedCases) {
  // The high half of a code byte gives the kind of run and the low half its count; a zero low half
  // means that the count follows in its own byte. Ten blanks are 0xBA, and 300 blanks are split
  // into 255 (0xFF) and 45 (0x2D). Numbers are packed in half bytes from 0xC to 0xF, with 0xB for
  // the point: "1234.50" becomes C 1 2 3 4 B 5 0 F and a 0 that fills the last byte.
  struct { std::string in; Bytes out; int16_t state; } cases[] = {
      {std::string(10, ' '), {0xBA}, 1},
      {std::string(300, ' '), {0xB0, 0xFF, 0xB0, 0x2D}, 1},
      {"AAAA", {0x94, 'A'}, 1},
      {"AA", {'A', 'A'}, 0},
      {"2024", {0xC2, 0x02, 0x4F}, 1},
      {"1234.50", {0xC1, 0x23, 0x4B, 0x50, 0xF0}, 1},
      {"12 3333", {'1', '2', ' ', 0x94, '3'}, 1},
      {std::string(20, '0'), {0xA0, 20}, 1},
      {"x00000y", {'x', 0xA5, 'y'}, 1},
      {std::string(40, 'Z'), {0x90, 40, 'Z'}, 1},
      {"\x81\x82\x83", {0x81, 0x82, 0x83}, 0},  // high bytes do not shrink
  };
  for (const auto& c : cases) {
    // 9 is neither of the two valid results, so a call that leaves state unset fails the check.
    int16_t state = 9;
    Bytes got = compress_to(c.in, state);
    EXPECT_EQ(state, c.state) << c.in;
    if (c.state == 1) {
      EXPECT_EQ(got, c.out) << c.in;
    } else {
      EXPECT_EQ(std::string(got.begin(), got.end()), c.in);
    }
    EXPECT_EQ(expand_of(got, state), c.in) << c.in;
  }
}

TEST(CompressTest, InPlaceLeavesIncompressibleDataAlone) {
  char data[] = "AB";
  int16_t len = 2, state = 7;
  LB_COMPRESS_TYPE_1(state, len, data);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(len, 2);
  EXPECT_STREQ(data, "AB");

  char text[64] = "TOTAL      12345.00      ";
  std::string orig = text;
  len = static_cast<int16_t>(orig.size());
  // Without an output area, state, len and the text are all rewritten, so the original is kept in
  // orig. The expansion afterwards may use the whole 64-byte array.
  LB_COMPRESS_TYPE_1(state, len, text);
  EXPECT_EQ(state, 1);
  EXPECT_LT(len, static_cast<int16_t>(orig.size()));
  EXPECT_EQ(LB_DECOMPRESS(state, len, text, sizeof text), -1);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(std::string(text, len), orig);
}

// The fixed seed gives the same records on each run, so the record number in a failure message is
// enough to find it again.
TEST(CompressTest, RandomRecordsRoundTrip) {
  std::mt19937 rng(12345);
  const char alphabet[] = "0123456789 .   000ABCxyz,-";
  int32_t blocks0 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks0);
  for (int rec = 0; rec < 2000; ++rec) {
    int n = 1 + static_cast<int>(rng() % 600);
    std::string in(static_cast<size_t>(n), ' ');
    int kind = rec % 3;
    // The third kind mostly repeats the first character. That is a blank, unless the first draw
    // replaces it with a digit.
    for (auto& ch : in) {
      if (kind == 0) ch = static_cast<char>(rng() & 0xFF);               // any bytes
      else if (kind == 1) ch = alphabet[rng() % (sizeof alphabet - 1)];  // text and numbers
      else ch = (rng() % 8) ? in.front() : static_cast<char>('0' + rng() % 10);  // long runs
    }
    std::vector<char> buf(in.begin(), in.end());
    // The spare room serves the expansion, which gets the buffer size as its limit.
    buf.resize(static_cast<size_t>(n) * 2 + 8);
    int16_t len = static_cast<int16_t>(n), state = 0;
    LB_COMPRESS_TYPE_1(state, len, buf.data());
    if (state != 1) {
      ASSERT_EQ(len, n);
      ASSERT_EQ(std::string(buf.data(), static_cast<size_t>(n)), in);
      continue;
    }
    ASSERT_LT(len, n);
    ASSERT_EQ(LB_DECOMPRESS(state, len, buf.data(), static_cast<int16_t>(buf.size())), -1) << rec;
    ASSERT_EQ(len, n);
    ASSERT_EQ(std::string(buf.data(), static_cast<size_t>(n)), in) << rec;
  }
  int32_t blocks1 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  EXPECT_EQ(blocks1, blocks0) << "the borrowed blocks went back";
}

TEST(DecompressTest, InvalidDataAndShortOutputChangeNothing) {
  // Each entry breaks off or is invalid in its own way: an unknown code, a literal followed by a
  // bad code, a zero count, a missing run character or count, a packed number without its 0xF end.
  // The 'A' in the second entry shows that a valid start does not lead to a partial result.
  struct { Bytes in; } bad[] = {{{0xD5}}, {{'A', 0xFF}}, {{0x90, 0, 'A'}}, {{0xA0, 0}}, {{0x95}}, {{0xB0}},
                                {{0xC1, 0x23}}, {{0x80}}};
  for (const auto& c : bad) {
    std::vector<char> data(c.in.begin(), c.in.end());
    std::vector<char> before = data;
    int16_t state = 1, len = static_cast<int16_t>(data.size());
    EXPECT_EQ(LB_DECOMPRESS(state, len, data.data(), 100), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(len, static_cast<int16_t>(data.size()));
    EXPECT_EQ(data, before);
  }
  // Plain data is copied as it is.
  char d[] = "\xD5";
  char out[4] = {};
  int16_t state = 0, len = 1, out_len = -1;
  // With state 0 no codes are interpreted, so 0xD5, refused above, passes through.
  EXPECT_EQ(LB_DECOMPRESS(state, len, d, sizeof out, &out_len, out), -1);
  EXPECT_EQ(out_len, 1);
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 0xD5);

  // An expansion longer than the output area stops at its end.
  char big[2] = {static_cast<char>(0xB0), static_cast<char>(200)};
  // The 16 '#' bytes behind the 64 allowed ones reveal any write past the limit when 200 blanks
  // are expanded.
  std::vector<char> area(64 + 16, '#');
  state = 1;
  len = 2;
  out_len = -1;
  EXPECT_EQ(LB_DECOMPRESS(state, len, big, 64, &out_len, area.data()), 0);
  EXPECT_EQ(out_len, -1);
  for (size_t i = 64; i < area.size(); ++i) ASSERT_EQ(area[i], '#');
  // In place the data's own area is the limit.
  char small[8] = {static_cast<char>(0xB0), static_cast<char>(200)};
  state = 1;
  len = 2;
  EXPECT_EQ(LB_DECOMPRESS(state, len, small, sizeof small), 0);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(static_cast<uint8_t>(small[1]), 200);
}

TEST(ChecksumTest, XorAndPrintableText) {
  const uint8_t b[] = {1, 2, 3};
  EXPECT_EQ(LB_COMPUTE_CHECKSUM(b, 3), 0);
  EXPECT_EQ(LB_COMPUTE_CHECKSUM(b, 0), 0);
  const uint8_t c[] = {0xFF, 0x0F};
  EXPECT_EQ(LB_COMPUTE_CHECKSUM(c, 2), 0xF0);

  const char in[] = {'A', 7, 'B'};
  // An escape is written whole or not at all. "A<007>" needs 6 characters, so room 5 keeps only
  // "A", and the result is 0 because the input was not finished.
  struct { int16_t base, room, result; const char* expect; } cases[] = {
      {10, LB_OMIT, -1, "A<007>B"}, {16, LB_OMIT, -1, "A<%h07>B"}, {10, 6, 0, "A<007>"}, {10, 5, 0, "A"},
      {16, 7, 0, "A<%h07>"}};
  for (auto t : cases) {
    char out[32] = {};
    int16_t len = -1;
    EXPECT_EQ(LB_EXPAND_DATA(in, 3, t.base, t.room, out, len), t.result);
    EXPECT_EQ(std::string(out, len), t.expect);
  }
  // 255 is negative where char is signed, and must still come out as an unsigned code.
  const char hi[] = {static_cast<char>(255), 10};
  char out[16];
  int16_t len = 0;
  LB_EXPAND_DATA(hi, 2, 10, LB_OMIT, out, len);
  EXPECT_EQ(std::string(out, len), "<255><010>");
  LB_EXPAND_DATA(hi, 2, 16, LB_OMIT, out, len);
  EXPECT_EQ(std::string(out, len), "<%hFF><%h0A>");
}

}  // namespace
