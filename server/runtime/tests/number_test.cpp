// The number writers and readers: fields, pictures, signs and overflow, 64-bit
// writers, status values and decimals.
#include "runtime/lb_number.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The fields follow the parameters of LB_NUMOUTX. A width of -1 writes as many digits as the value
// needs, up to max_width, and -2 fills a picture already in the buffer. Mode 1 writes a sign for
// negative values only, mode 2 for both; the sign comes on top of the width, so -42 in width 4
// takes 5 characters.
struct OutCase {
  int32_t value;
  int16_t base, width, fill, mode, max_width;
  const char* picture;  // the text before the call (mask mode), or ""
  const char* expect;   // the text after the call
  int used;             // characters up to the returned position
};

TEST(NumoutTest, FieldsPicturesSignsAndOverflow) {
  const int16_t O = LB_OMIT;
  // Pictures are filled from the right and high digits without a place are dropped: 1234567 in
  // "##.##" gives "45.67". Separators left of the number are overwritten too, so 3456 in
  // "##:##:##" becomes "00034:56". With a mask character the picture may stand inside other text,
  // and the returned position is just behind it.
  OutCase cases[] = {
      // Plain fields: zero fill, dropped high digits, blank fill with the last '0'.
      {42, 10, 5, O, O, O, "", "00042", 5},
      {12345, 10, 4, O, O, O, "", "2345", 4},
      {12345, 10, 3, O, O, O, "", "345", 3},
      {0, 10, 3, ' ', O, O, "", "  0", 3},
      {7, 10, 3, ' ', O, O, "", "  7", 3},
      {255, 16, 4, O, O, O, "", "00FF", 4},
      {5, 2, 4, O, O, O, "", "0101", 4},
      {7, 10, -1, O, O, O, "", "7", 1},
      {0, 10, -1, O, O, O, "", "0", 1},
      {123456, 10, -1, O, O, 4, "", "3456", 4},
      {-42, 10, 4, ' ', 1, O, "", "-  42", 5},
      {42, 10, 4, ' ', 1, O, "", "  42", 4},
      {42, 10, 3, O, 2, O, "", "+042", 4},
      {-42, 10, 3, O, 2, O, "", "-042", 4},
      {-42, 10, 4, O, O, O, "", "0042", 4},  // no sign mode: the magnitude
      {INT32_MIN, 10, -1, O, 1, O, "", "-2147483648", 11},
      // Bad base, bad sign mode, width 0: nothing written.
      {42, 1, 4, O, O, O, "xxxx", "xxxx", 0},
      {42, 17, 4, O, O, O, "xxxx", "xxxx", 0},
      {42, 10, 4, O, 3, O, "xxxx", "xxxx", 0},
      {-42, 10, 0, O, 1, O, "xxxx", "-xxx", 1},
      // Pictures.
      {1234567, 10, -2, O, O, O, "#,###,###", "1,234,567", 9},
      {1234, 10, -2, O, O, O, "#,###,###", "    1,234", 9},
      {0, 10, -2, O, O, O, "#,###,###", "        0", 9},
      {-42, 10, -2, O, O, O, "-####", "-0042", 5},
      {42, 10, -2, O, O, O, "-####", " 0042", 5},
      {42, 10, -2, O, O, O, "+####", "+0042", 5},
      {-42, 10, -2, O, O, O, "+####", "-0042", 5},
      {-42, 10, -2, O, O, O, "####-", "0042-", 5},
      {42, 10, -2, O, O, O, "####-", "0042 ", 5},
      {123456, 10, -2, O, O, O, "##:##:##", "12:34:56", 8},
      {3456, 10, -2, O, O, O, "##:##:##", "00034:56", 8},
      {5, 10, -2, ' ', O, O, "###.##", "  0.05", 6},
      {5, 10, -2, O, O, O, "###.##", "000.05", 6},
      {12345, 10, -2, ' ', O, O, "###.##", "123.45", 6},
      {1234567, 10, -2, O, O, O, "##.##", "45.67", 5},
      {42, 10, -2, O, '*', O, "at ***% x", "at 042% x", 6},
      {7, 10, -2, O, O, O, "no picture", "no picture", 0},
      {255, 16, -2, O, O, O, "##", "FF", 2},
  };
  for (const auto& c : cases) {
    char buf[32];
    // The buffer is cleared first so that the result ends in a zero byte without relying on the
    // writer for one.
    std::memset(buf, 0, sizeof buf);
    std::strcpy(buf, c.picture);
    char* end = LB_NUMOUTX(buf, c.value, c.base, c.width, c.fill, c.mode, c.max_width);
    EXPECT_EQ(std::string(buf), c.expect) << c.value << " in '" << c.picture << "' width " << c.width;
    EXPECT_EQ(end - buf, c.used) << c.value << " in '" << c.picture << "'";
  }
}

TEST(NumoutTest, SixtyFourBitWritersChainFields) {
  char buf[64] = {};
  // The returned pointer is the next free position, so fields can be joined without measuring
  // them.
  char* p = LB_I64OUTX(buf, 1234567890123LL, 10, -1);
  *p++ = '/';
  p = LB_I64OUTX(p, INT64_MIN, 10, -1, LB_OMIT, 1);
  EXPECT_EQ(std::string(buf, p), "1234567890123/-9223372036854775808");

  // These writers are decimal and drop the sign, so -42 appears as "0042".
  struct { int64_t v; int16_t w, fill; const char* expect; } h[] = {
      {7, 3, ' ', "  7"}, {0, 3, ' ', "  0"}, {7, 3, LB_OMIT, "007"}, {12345, 4, LB_OMIT, "2345"},
      {1005, 6, '*', "**1005"}, {-42, 4, LB_OMIT, "0042"}, {INT64_MAX, 20, LB_OMIT, "09223372036854775807"}};
  for (auto c : h) {
    char b[24] = {};
    char* e = LB_H64OUTX(b, c.v, c.w, c.fill);
    EXPECT_EQ(std::string(b, e), c.expect) << c.v;
  }
  char b[4] = "abc";
  // Widths 0 and 21 are outside the accepted range; the unchanged pointer shows that nothing was
  // written, and 21 characters would not fit into b.
  EXPECT_EQ(LB_H64OUT(b, 1, 0), b);
  EXPECT_EQ(LB_H64OUT(b, 1, 21), b);
}

// kind chooses which of the three outputs is passed. Status 0 is a number, 1 means none was found
// and -1 that it was too large. In the last two cases the returned position is the start of the
// text.
struct InCase {
  const char* text;
  int kind;  // 8, 16, 32
  int16_t base, width, mode;
  int16_t status;
  int32_t value;
  int used;
};

TEST(NuminTest, ReadersStatusValueAndPosition) {
  const int16_t O = LB_OMIT;
  // Without a width, eight digits are read but nine give -1; width 9 accepts them. A negative
  // width demands exactly that many digits, so -3 refuses "12" and takes 123 from "1234". The
  // 16-bit output accepts 40000 and stores its bit pattern, which reads as -25536, while 70000 is
  // refused.
  InCase cases[] = {
      {"123456789", 32, 10, O, O, -1, 0, 0},
      {"123456789", 32, 10, 9, O, 0, 123456789, 9},
      {"12345678x", 32, 10, O, O, 0, 12345678, 8},
      {"  42", 32, 10, O, O, 1, 0, 0},
      {"  42", 32, 10, O, -1, 0, 42, 4},
      {"abc=42;", 32, 10, O, -1, 0, 42, 6},
      {"40000", 16, 10, O, O, 0, static_cast<int16_t>(40000), 5},
      {"70000", 16, 10, O, O, -1, 0, 0},
      {"12", 32, 10, -3, O, 1, 0, 0},
      {"123", 32, 10, -3, O, 0, 123, 3},
      {"1234", 32, 10, -3, O, 0, 123, 3},
      {"-17,", 32, 10, O, O, 0, -17, 3},
      {"+17", 16, 10, O, O, 0, 17, 3},
      {"FF", 32, 16, O, O, 0, 255, 2},
      {"ff", 8, 16, O, O, 0, 255, 2},
      {"256", 8, 10, O, O, -1, 0, 0},
      {"255", 8, 10, O, O, 0, 255, 3},
      {"102", 32, 2, O, O, 0, 2, 2},  // '2' is no binary digit
      {"x", 32, 10, O, O, 1, 0, 0},
      {"12", 32, 1, O, O, 1, 0, 0},
      {"12", 32, 17, O, O, 1, 0, 0},
      {"FFFFFFFFF", 32, 16, O, O, -1, 0, 0},  // leaves the 32-bit range
      {"00042", 32, 10, O, '0', 0, 42, 5},     // a character to skip
      {"**42", 32, 10, 3, '*', 0, 42, 4},
      {"ab42", 32, 10, 3, -2, 0, 42, 4},       // the limit moves on past the skip
      {"abc42", 32, 10, 3, -2, 1, 0, 0},       // nothing left within the width
      {"a-12", 32, 10, 3, -3, 0, -1, 3},       // the sign counts inside the width
      {"abcd", 32, 10, 3, -3, 1, 0, 0},
  };
  for (const auto& c : cases) {
    // These marker values show that an output stays untouched when no number is stored.
    uint8_t b = 0xEE;
    int16_t s16 = 0x7EEE;
    int32_t s32 = 0x7EEEEEEE;
    int16_t status = 9;
    const char* end = LB_NUMINX(c.text, c.kind == 8 ? &b : nullptr, c.kind == 16 ? &s16 : nullptr,
                                c.kind == 32 ? &s32 : nullptr, c.base, status, c.width, c.mode);
    EXPECT_EQ(status, c.status) << "'" << c.text << "'";
    EXPECT_EQ(end - c.text, c.used) << "'" << c.text << "'";
    if (c.status == 0) {
      int32_t got = c.kind == 8 ? b : (c.kind == 16 ? s16 : s32);
      EXPECT_EQ(got, c.value) << "'" << c.text << "'";
    } else {
      EXPECT_EQ(s32, 0x7EEEEEEE) << "output untouched: '" << c.text << "'";
      EXPECT_EQ(s16, 0x7EEE);
      EXPECT_EQ(b, 0xEE);
    }
  }
  // No output at all: no number.
  int16_t status = 0;
  const char* one = "1";
  EXPECT_EQ(LB_NUMIN(one, nullptr, nullptr, nullptr, 10, status), one);
  EXPECT_EQ(status, 1);
}

// Status values differ from those of LB_NUMINX: here 1 is overflow and -1 means that a character
// other than a digit ended the number early, with the value so far still stored.
TEST(NuminTest, DecimalReaders) {
  int16_t st = 9;
  uint8_t b = 0;
  const char* t = "300";
  EXPECT_EQ(LB_H8INX(t, b, 3, st), t + 3);
  // The 8-bit reader does store on overflow: 300 - 256 = 44. The 16-bit reader below keeps the old
  // value.
  EXPECT_EQ(b, 44);
  EXPECT_EQ(st, 1);

  int16_t v16 = 5;
  t = "40000";
  LB_H16INX(t, v16, 5, st);
  EXPECT_EQ(st, 1);
  EXPECT_EQ(v16, 5);  // nothing stored on overflow
  t = "123ab";
  EXPECT_EQ(LB_H16INX(t, v16, 5, st), t + 3);
  EXPECT_EQ(st, -1);
  EXPECT_EQ(v16, 123);

  int32_t v32 = 0;
  t = "2147483647";
  LB_H32INX(t, v32, 10, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v32, INT32_MAX);
  t = "2147483648";
  LB_H32IN(t, v32, 10, st);
  EXPECT_EQ(st, 1);

  int64_t v64 = 0;
  t = "-9223372036854775808";
  // The sign counts towards the width, so the 19 digits of the smallest value need 20.
  EXPECT_EQ(LB_H64INX(t, v64, 20, st), t + 20);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v64, INT64_MIN);
  t = "99999999999999999999";
  LB_H64IN(t, v64, 20, st);
  EXPECT_EQ(st, 1);
  // At most 20 characters are looked at.
  t = "0000000000000000000012";
  // The first 20 characters are all zeros, so the 12 behind them is not reached and the value is
  // 0.
  EXPECT_EQ(LB_H64INX(t, v64, 22, st), t + 20);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(v64, 0);
}

TEST(RatioTest, PercentDivideModulosIncrement) {
  int32_t r = 7;
  char pic[] = "##.##%";
  // The arguments are the whole, the part and the number of decimals. The result is scaled by
  // those decimals: 1 of 3 with two is 100 * 100 / 3 = 3333, and the picture supplies the point. A
  // whole of 0 gives result 0 and no division.
  EXPECT_EQ(LB_PERCENT(3, 1, 2, r, pic), -1);
  EXPECT_EQ(r, 3333);
  EXPECT_STREQ(pic, "33.33%");
  EXPECT_EQ(LB_PERCENT(0, 1, 2, r), 0);
  EXPECT_EQ(r, 0);
  char z[] = "###";
  // Six decimals are refused, and the picture is then filled with zero.
  EXPECT_EQ(LB_PERCENT(10, 1, 6, r, z), 0);
  EXPECT_STREQ(z, "  0");
  EXPECT_EQ(LB_PERCENT(4, 1, 0, r), -1);
  EXPECT_EQ(r, 25);
  EXPECT_EQ(LB_PERCENT(1, INT32_MAX, 5, r), 0);  // 2^32 or more

  EXPECT_EQ(LB_DIVIDE_32(7, 0), 0);
  EXPECT_EQ(LB_DIVIDE_32(-7, 2), -3);
  EXPECT_EQ(LB_DIVIDE_16(7, 2), 3);
  // The true quotient, 32768, does not fit into 16 bits, so the largest value is returned. A
  // divisor of 0 gives 0 in these functions.
  EXPECT_EQ(LB_DIVIDE_16(INT16_MIN, -1), INT16_MAX);
  EXPECT_EQ(LB_DIVIDE_32(INT32_MIN, -1), INT32_MAX);
  EXPECT_EQ(LB_DIVIDE_64(-9, 4), -2);
  EXPECT_EQ(LB_DIVIDE_64(5, 0), 0);
  // The remainder takes the sign of the first operand, as with the % operator, and a divisor of 0
  // gives 0.
  struct { int32_t a, b, r; } m[] = {{-7, 3, -1}, {7, -3, 1}, {7, 3, 1}, {-7, -3, -1}, {7, 1, 0},
                                     {7, 7, 0},   {-7, 7, 0}, {7, 0, 0}, {INT32_MIN, 3, -2}};
  for (auto c : m) EXPECT_EQ(LB_MODULOS(c.a, c.b), c.r) << c.a << " " << c.b;

  int16_t c16 = 4, hw16 = 4;
  LB_INCREMENT_WITH_HW_16(&c16, &hw16);
  EXPECT_EQ(c16, 5);
  EXPECT_EQ(hw16, 5);
  c16 = 1;
  // The counter goes from 1 to 2, below the high-water mark of 5, so the mark stays.
  LB_INCREMENT_WITH_HW_16(&c16, &hw16);
  EXPECT_EQ(hw16, 5);
  c16 = INT16_MAX;
  LB_INCREMENT_WITH_HW_16(&c16, &hw16);
  EXPECT_EQ(c16, INT16_MAX);
  int32_t c32 = INT32_MAX, hw32 = 0;
  // A counter at its maximum stays there and does not wrap, but the mark is still raised to it.
  LB_INCREMENT_WITH_HW_32(&c32, &hw32);
  EXPECT_EQ(c32, INT32_MAX);
  EXPECT_EQ(hw32, INT32_MAX);
}

}  // namespace
