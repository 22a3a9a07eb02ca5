// The code tables: blank-filled fallbacks, device types, host processors and
// CPU types, states and codes.
#include "util/ut_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Starts as 64 bytes of '~', so a byte the writer left alone can be told from one it set to a
// blank or a zero. upto takes the bytes as they lie, without looking for a terminator; n must stay
// within 0 to 64.
struct Field {
  char b[64];
  Field() { std::memset(b, '~', sizeof b); }
  std::string upto(int n) const { return std::string(b, static_cast<size_t>(n)); }
};

TEST(Codes, BlankFilledFallbacks) {
  Field f;
  int16_t n = -1;
  UT_ASCII_FILE_TYPE(4, f.b, 20, &n);
  // 14 characters of text, then blanks up to the maximum of 20; the '~' at offset 20 shows that
  // nothing went past it. n counts the text without the blanks.
  EXPECT_EQ(f.upto(21), "Unknown  00004      ~");
  EXPECT_EQ(n, 14);
  Field g;
  UT_ASCII_FILE_TYPE(4, g.b, 10, &n);
  // Cut to the maximum, and n is then the cut length, 10, not the 14 of the whole text.
  EXPECT_EQ(g.upto(11), "Unknown  0~");
  EXPECT_EQ(n, 10);
  Field h;
  UT_ASCII_SQL_TYPE(-1, h.b, 20, &n);
  // The unknown code is shown as an unsigned 16-bit number, so -1 reads 65535.
  EXPECT_EQ(h.upto(14), "Unknown  65535");
  Field k;
  UT_ASCII_FILE_TYPE(3, k.b, 15, &n);
  EXPECT_EQ(k.upto(15), "key-sequenced  ");
  EXPECT_EQ(n, 13);
}

TEST(Codes, DeviceTypes) {
  // The qualifier tells apart texts of one type and subtype: 0/0 is Process with -1 and Memory
  // Manager with 1. A subtype without its own text falls back to its type's, as 0/99 does; types 2
  // and -1 give an empty text of length 0.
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
    // The byte after the text must still be '~': this writer, unlike the ones above, does not
    // blank-fill to the maximum.
    EXPECT_EQ(f.upto(n + 1), std::string(c.text) + "~") << c.type << "/" << c.subtype;
  }
}

// The host's processors are named by the short form of their model name,
// fitted to the field; the platform's types keep their table texts, and a
// host processor without a model name its type's.
TEST(Codes, HostProcessorsAreDescribedByTheirModelName) {
  // With room for 8, the model number wins over maker and family; a name without one is cut, as
  // "Common K" is. A tab ends a word just as a blank does.
  const struct {
    const char* Name;
    const char* Short;
  } names[] = {
      {"AMD EPYC", "EPYC"},
      {"AMD EPYC 7763 64-Core Processor", "7763"},
      {"Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz", "8375C"},
      {"Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz", "E5-2680"},
      {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", "i7-8700"},
      {"AMD Ryzen 9 5950X 16-Core Processor", "5950X"},
      {"AMD Ryzen 7 PRO 4750U with Radeon Graphics", "4750U"},
      {"KAVO-SIM processor", "KAVO-SIM"},
      {"Common KVM processor", "Common K"},
      {"ARMv8\tcore", "ARMv8"},
      {"", ""},
  };
  for (const auto& n : names) EXPECT_EQ(UT_CPU_SHORT_NAME(n.Name, 8), n.Short) << n.Name;
  // With room for 20 the family words stay, since "Xeon Gold 6230" needs only 14.
  EXPECT_EQ(UT_CPU_SHORT_NAME("Intel(R) Xeon(R) Gold 6230 CPU", 20), "Xeon Gold 6230");

  const std::string model = "Intel(R) Xeon(R) Platinum 8375C CPU @ 2.90GHz";
  Field f;
  UT_CPU_DESCRIPTION(10, 0, model.data(), static_cast<int>(model.size()), f.b, 8);
  EXPECT_EQ(f.upto(9), "8375C   ~");
  Field g;
  UT_CPU_DESCRIPTION(9, 0, model.data(), static_cast<int>(model.size()), g.b, 8);
  EXPECT_EQ(g.upto(9), "S70,000 ~");
  Field h;
  UT_CPU_DESCRIPTION(10, 0, "", 0, h.b, 8);
  EXPECT_EQ(h.upto(9), "NEW     ~");
  Field k;
  // A name of blanks only counts as no name, so the text of type 10 appears.
  UT_CPU_DESCRIPTION(10, 0, "   ", 3, k.b, 8);
  EXPECT_EQ(k.upto(9), "NEW     ~");
}

TEST(Codes, CpuTypesStatesAndCodes) {
  Field f;
  UT_CPU_TYPE(9, 0, f.b, 3);
  EXPECT_EQ(f.upto(4), "S70~");
  Field g;
  UT_CPU_TYPE(1, 0, g.b, 20);
  // Seven bytes are written although 20 are allowed: the maximum cuts the text but does not widen
  // it.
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
  // Codes go on from the digits into letters: 10 is 'a' in the summary states below, and 24 is
  // 'o', fourteen letters later.
  UT_ASCII_ZEXP_DETAILSTATE(24, &code, d2.b, 20, &n);
  EXPECT_EQ(d2.upto(15), "REGISTER FILTER");
  EXPECT_EQ(code, 'o');
  UT_ASCII_ZEXP_DETAILSTATE(-1, &code, d2.b, 20, &n);
  EXPECT_EQ(code, '8');
  Field s;
  // -1 is a state of its own here, TOTAL with code 'b', while the detail states give '8' for it.
  // 11 is past the table and gets '8' with the numbered fallback.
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
  // This fallback carries no number and no blanks, unlike the one for file types.
  UT_STOP_MODE_ASCII(5, m.b, 20, &n);
  EXPECT_EQ(m.upto(8), "Unknown~");
  char c3 = 0, c7 = 0, c9 = 0;
  UT_ID_CODE_ASCII(3, &c3);
  UT_ID_CODE_ASCII(7, &c7);
  UT_ID_CODE_ASCII(9, &c9);
  EXPECT_EQ(c3, '-');
  EXPECT_EQ(c7, '-');
  EXPECT_EQ(c9, '?');
  // Exactly two characters come back without a terminator, so the length has to be given when the
  // string is built.
  char dt[2];
  UT_KAVO_DEVICE_TYPE(4, 0, dt);
  EXPECT_EQ(std::string(dt, 2), "04");
  UT_KAVO_DEVICE_TYPE(63, 0, dt);
  EXPECT_EQ(std::string(dt, 2), "02");
}

}  // namespace
