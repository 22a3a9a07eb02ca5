#include "util/ut_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct Field {
  char b[64];
  Field() { std::memset(b, '~', sizeof b); }
  std::string upto(int n) const { return std::string(b, static_cast<size_t>(n)); }
};

TEST(Codes, BlankFilledFallbacks) {
  Field f;
  int16_t n = -1;
  UT_ASCII_FILE_TYPE(4, f.b, 20, &n);
  EXPECT_EQ(f.upto(21), "Unknown  00004      ~");
  EXPECT_EQ(n, 14);
  Field g;
  UT_ASCII_FILE_TYPE(4, g.b, 10, &n);
  EXPECT_EQ(g.upto(11), "Unknown  0~");
  EXPECT_EQ(n, 10);
  Field h;
  UT_ASCII_SQL_TYPE(-1, h.b, 20, &n);
  EXPECT_EQ(h.upto(14), "Unknown  65535");
  Field k;
  UT_ASCII_FILE_TYPE(3, k.b, 15, &n);
  EXPECT_EQ(k.upto(15), "key-sequenced  ");
  EXPECT_EQ(n, 13);
}

TEST(Codes, DeviceTypes) {
  struct {
    int16_t type, subtype, qualifier;
    int16_t maximum;
    const char* text;
  } cases[] = {
      {3, 23, -1, 10, "Disk - 1GB"},     {0, 0, -1, 40, "Process"},          {0, 0, 1, 40, "Memory Manager"},
      {0, 31, -1, 40, "Spool Collector"}, {0, 99, -1, 40, "Process"},        {2, 0, -1, 40, ""},
      {22, 4, -1, 40, "TMF TMP"},        {21, 1, -1, 40, "TMF"},             {63, 5, -1, 40, "Expand - Single Line handler"},
      {63, 6, -1, 40, "Expand - Multi-line handler"}, {72, 0, -1, 40, "TCP/IP V6"}, {-1, 0, -1, 40, ""},
      {48, 0, -1, 40, "TCP/IP"},         {3, 41, -1, 40, "Disk - 4GB  (4604)"},
  };
  for (const auto& c : cases) {
    Field f;
    int16_t n = -1;
    UT_ACTUAL_DEVICE_TYPE_ASCII(c.type, c.subtype, c.qualifier, f.b, c.maximum, &n);
    EXPECT_EQ(n, static_cast<int16_t>(std::strlen(c.text))) << c.type << "/" << c.subtype;
    EXPECT_EQ(f.upto(n + 1), std::string(c.text) + "~") << c.type << "/" << c.subtype;
  }
}

TEST(Codes, CpuTypesStatesAndCodes) {
  Field f;
  UT_CPU_TYPE(9, 0, f.b, 3);
  EXPECT_EQ(f.upto(4), "S70~");
  Field g;
  UT_CPU_TYPE(1, 0, g.b, 20);
  EXPECT_EQ(g.upto(8), "TNSII  ~");
  Field z;
  UT_CPU_TYPE(-1, 0, z.b, 7);
  EXPECT_EQ(z.upto(7), "NEW    ");

  char code = 0;
  int16_t n = -1;
  Field d;
  UT_ASCII_ZEXP_DETAILSTATE(0, &code, d.b, 8, &n);
  EXPECT_EQ(d.upto(9), "        ~");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(code, '0');
  Field d2;
  UT_ASCII_ZEXP_DETAILSTATE(24, &code, d2.b, 20, &n);
  EXPECT_EQ(d2.upto(15), "REGISTER FILTER");
  EXPECT_EQ(code, 'o');
  UT_ASCII_ZEXP_DETAILSTATE(-1, &code, d2.b, 20, &n);
  EXPECT_EQ(code, '8');
  Field s;
  UT_ASCII_ZCOM_SUMSTATE(-1, &code, s.b, 10, &n);
  EXPECT_EQ(s.upto(10), "TOTAL     ");
  EXPECT_EQ(code, 'b');
  UT_ASCII_ZCOM_SUMSTATE(10, &code, s.b, 10, &n);
  EXPECT_EQ(code, 'a');
  UT_ASCII_ZCOM_SUMSTATE(11, &code, s.b, 20, &n);
  EXPECT_EQ(code, '8');
  EXPECT_EQ(s.upto(14), "Unknown  00011");
  Field e;
  UT_ASCII_ES('2', e.b, 10, &n);
  EXPECT_EQ(e.upto(10), "DEGRADED  ");
  UT_ASCII_ES('9', e.b, 10, &n);
  EXPECT_EQ(e.upto(10), "????      ");
  Field m;
  UT_STOP_MODE_ASCII(5, m.b, 20, &n);
  EXPECT_EQ(m.upto(8), "Unknown~");
  char c3 = 0, c7 = 0, c9 = 0;
  UT_ID_CODE_ASCII(3, &c3);
  UT_ID_CODE_ASCII(7, &c7);
  UT_ID_CODE_ASCII(9, &c9);
  EXPECT_EQ(c3, '-');
  EXPECT_EQ(c7, '-');
  EXPECT_EQ(c9, '?');
  char dt[2];
  UT_KAVO_DEVICE_TYPE(4, 0, dt);
  EXPECT_EQ(std::string(dt, 2), "04");
  UT_KAVO_DEVICE_TYPE(63, 0, dt);
  EXPECT_EQ(std::string(dt, 2), "02");
}

}  // namespace
