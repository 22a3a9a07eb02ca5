// The reply field writers: digits, dates and zero times, elapsed times and
// intervals, and window states.
#include "util/ut_field.h"

#include "platform/time/time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

namespace {

// Runs a writer on a field of '~' and gives what it wrote (up to the last
// changed byte).
std::string w(const std::function<void(char*)>& fn) {
  // 64 bytes hold the widest field used here, 60. Trailing blanks and zero bytes count as written
  // and stay in the result; only a '~' written at the very end would go unnoticed.
  char buf[64];
  std::memset(buf, '~', sizeof buf);
  fn(buf);
  int n = 63;
  while (n >= 0 && buf[n] == '~') --n;
  return std::string(buf, static_cast<size_t>(n + 1));
}

// Builds a timestamp from the date and time parts, midnight by default; the eighth word, below the
// milliseconds, stays 0.
int64_t jts(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  int16_t f[8] = {int16_t(y), int16_t(mo), int16_t(d), int16_t(h), int16_t(mi), int16_t(s), int16_t(ms), 0};
  return COMPUTETIMESTAMP(f);
}

TEST(Field, Digits) {
  // The unsigned writers fill with zeros and keep the low digits when the width is short: 12345 in
  // 4 places is "2345". A negative argument is read as its unsigned bit pattern, so a 16-bit -1 is
  // 65535 and 0xB669FD2E is 3060399406.
  struct {
    // UT_SIGNEDN32OUT gives the first place to a minus sign and the rest to digits: -123 in 3
    // places is "-23", and in a single place the sign is dropped. A blank fill goes between sign
    // and digits, "-  12". For UT_FORMAT_OUTPUT_DECIMAL the width includes the point: 123 with one
    // decimal in 4 places is "12.3".
    std::string got, want;
  } cases[] = {
      {w([](char* f) { UT_H16OUT(f, 12345, 5); }), "12345"},
      {w([](char* f) { UT_H16OUT(f, 12345, 4); }), "2345"},
      {w([](char* f) { UT_H16OUT(f, -1, 5); }), "65535"},
      {w([](char* f) { UT_H16OUT_LIMITED(f, 7, 6); }), "000007"},
      {w([](char* f) { UT_H32OUT(f, static_cast<int32_t>(0xB669FD2E), 10); }), "3060399406"},
      {w([](char* f) { UT_H64OUT(f, 1234567890123456789LL, 18); }), "234567890123456789"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, -5, LB_OMIT, 2); }), "-5"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, 7, LB_OMIT, 2); }), "07"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, -123, LB_OMIT, 3); }), "-23"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, -5, LB_OMIT, 1); }), "5"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, -1, LB_OMIT, 5); }), "-0001"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, -12, LB_OMIT, 5, ' '); }), "-  12"},
      {w([](char* f) { UT_SIGNEDN32OUT(f, 0, LB_OMIT, 5, ' '); }), "    0"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(123, f, 4, 0); }), "0123"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(123, f, 4, 1); }), "12.3"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(123, f, 4, 2); }), "1.23"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(123456789012345LL, f, 16, 3); }), "123456789012.345"},
      // The low digits when the value has more than fit; the magnitude of a
      // negative value; a point in the first place; the rarer decimals.
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(1234567, f, 6, 2); }), "345.67"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(-2500, f, 8, 2); }), "00025.00"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(0, f, 4, 3); }), ".000"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(1500000, f, 10, 6); }), "001.500000"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(12345, f, 9, 4); }), "0001.2345"},
      {w([](char* f) { UT_FORMAT_OUTPUT_DECIMAL(98765, f, 20, 2); }), "00000000000000987.65"},
      {w([](char* f) { UT_FORMAT_HEX(0xABC, 6, f); }), "000ABC"},
      {w([](char* f) { UT_FORMAT_HEX(0xFFFFFABC, 2, f); }), "BC"},
      {w([](char* f) { UT_SETBOOL(0, f); }), "F"},
      {w([](char* f) { UT_SETBOOL(-1, f); }), "T"},
  };
  // The writers have already run while the table was built; the loop only compares the texts.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Field, DatesAndZeroTimes) {
  int64_t t = jts(2004, 9, 25, 13, 5, 7, 450);
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_HHMMSS(t, f); }), "13:05:07");
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_YYYYMMDD(t, f); }), "2004/09/25");
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_MMDDYYYYHHMMSS(t, f, 19); }), "09/25/2004 13:05:07");
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_YYYYMMDDHHMMSS(t, f); }), "2004/09/25 13:05:07");
  // The last argument cuts the text: 4 leaves only the year.
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_YYYYMMDDHHMMSS(t, f, 4); }), "2004");
  // A timestamp of 0 stands for no time and is written as zeros in the layout of each form, not as
  // a calendar date.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_HHMMSS(0, f); }), "00:00:00");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_YYYYMMDD(0, f); }), "0000/00/00");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_MMDDYYYY(0, f); }), "00/00/0000");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_MMDDYYYYHHMMSS(0, f, 19); }), "00/00/0000 00:00:00");
  // In the 48-bit form 0 is a real moment, the start of 12/31/1974, from which hundredths of a
  // second are counted. Here -1 is the value written as zeros.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_MMDDYYYYHHMMSSMM_48(0, f, 22); }), "12/31/1974 00:00:00.00");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_MMDDYYYYHHMMSSMM_48(-1, f, 22); }), "00/00/0000 00:00:00.00");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_YYYYMMDDHHMMSS(0, f); }), "0000/00/00 00:00:00");
  // One day and 1.23 seconds in hundredths, 8640123, which lands on 01/01/1975 00:00:01.23. Split
  // high word first it is 0, 131 and 54907; the last is negative as an int16, so the reader must
  // join the words as unsigned.
  int64_t cs = 100LL * 86400 + 123;
  int16_t words[3] = {int16_t(cs >> 32), int16_t(cs >> 16), int16_t(cs)};
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_MMDDYYYYHHMMSSMM_48_I(words, f, 22); }), "01/01/1975 00:00:01.23");
  // 19 places end after the seconds, so the hundredths are cut off.
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_YYYYMMDDHHMMSSMM_48_I(words, f, 19); }), "1975/01/01 00:00:01");
}

TEST(Field, ElapsedAndIntervals) {
  // These forms take microseconds. UT_FORMAT_ELAPSED_TIME drops whole days: 400000 seconds are 4
  // days and 15:06:40, and only the time is shown, while UT_FORMAT_ELAPSED_TIME2 puts the days in
  // front. UT_FORMAT_ELAPSED_TIME3 leaves out leading parts that are zero, down to "00.000".
  // UT_FORMAT_INTERVAL_HHMMSSMM cuts 456 milliseconds to 45 hundredths and shows a negative
  // interval as zero.
  struct {
    // UT_FORMAT_HHHHMMSSMM_48 takes hundredths: 12345 is 123.45 seconds, "02:03.45", and hours
    // appear only when there are some. UT_FORMAT_INTERVAL picks the largest unit that divides the
    // time evenly, so 60 seconds are 1 Minute but 90 stay seconds. Its number has 9 places with
    // commas, and 12,345,678 loses its leading 1. Mode 1 adds "interval"; mode 2 puts "After" in
    // front and adds the plural s above 1.
    std::string got, want;
  } cases[] = {
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME(3723450000LL, f, 9); }), "  1:02:03"},
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME(400000000000LL, f, 9); }), " 15:06:40"},
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME2(90061010000LL, f, 13); }), "   1 01:01:01"},
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME3(0, f, 17); }), "00.000"},
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME3(5678000, f, 17); }), "05.678"},
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME3(3723450000LL, f, 17); }), "01:02:03.450"},
      {w([](char* f) { UT_FORMAT_ELAPSED_TIME3(90061010000LL, f, 17); }), "0001 01:01:01.010"},
      {w([](char* f) { UT_FORMAT_INTERVAL_HHMMSSMM(3723456000LL, f, 11); }), "01:02:03.45"},
      {w([](char* f) { UT_FORMAT_INTERVAL_HHMMSSMM(-5, f, 11); }), "00:00:00.00"},
      {w([](char* f) { UT_FORMAT_MMSS_INTERVAL(125000000, f); }), "02:05"},
      {w([](char* f) { UT_FORMAT_HHHHMMSSMM_48(12345, f, 20); }), "02:03.45"},
      {w([](char* f) { UT_FORMAT_HHHHMMSSMM_48(1104506, f, 20); }), "3:04:05.06"},
      {w([](char* f) { UT_FORMAT_HHHHMMSSMM_48(44280001, f, 20); }), "123:00:00.01"},
      {w([](char* f) { UT_FORMAT_HHHHMMSSMM_48(0, f, 20); }), "00:00.00"},
      {w([](char* f) { UT_FORMAT_INTERVAL(60000000, 1, f, 60); }), "        1 Minute interval"},
      {w([](char* f) { UT_FORMAT_INTERVAL(7200000000LL, 2, f, 60); }), "After         2 Hours"},
      {w([](char* f) { UT_FORMAT_INTERVAL(90000000, 0, f, 60); }), "       90 Second"},
      {w([](char* f) { UT_FORMAT_INTERVAL(74074020000000LL, 0, f, 60); }), "1,234,567 Minute"},
      {w([](char* f) { UT_FORMAT_INTERVAL(12345678000000LL, 0, f, 60); }), "2,345,678 Second"},
      {w([](char* f) { UT_FORMAT_INTERVAL(0, 2, f, 60); }), "*Inactive*"},
      {w([](char* f) { UT_FORMAT_INTERVAL(1000000, 2, f, 60); }), "After         1 Second"},
      {w([](char* f) { UT_FORMAT_INTERVAL(2000000, 2, f, 60); }), "After         2 Seconds"},
      {w([](char* f) { UT_FORMAT_INTERVAL(2000000, 2, f, 5); }), "After"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  int16_t n = 0;
  // The whole text "01:02:03.450" has 12 characters; n gives the 5 that fit.
  w([&](char* f) { UT_FORMAT_ELAPSED_TIME3(3723450000LL, f, 5, &n); });
  EXPECT_EQ(n, 5);
}

TEST(Field, WindowStatus) {
  const char* o = std::getenv("TZ");
  // Copied before setenv, which may overwrite the string that getenv points to. The null pointer
  // is kept in o, since an unset TZ and an empty one must be restored differently.
  std::string old = o ? o : "";
  // The status shows the data time in local time, so the zone is fixed to make 13:05:07 come out
  // the same on each host. tzset makes the C library take up the change.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(w([](char* f) { UT_FORMAT_WINDOW_STATUS(jts(2004, 9, 25, 13, 5, 7), 125000000, f, 40); }),
            "  Data Time 13:05:07 - Next 02:05");
  // With a data time of 0 there is no clock time to show, only the wait: 125000000 microseconds
  // are 02:05.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_WINDOW_STATUS(0, 125000000, f, 40); }), "  Time until data 02:05");
  if (o) {
    setenv("TZ", old.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Needed again after the restore, or later tests in this process could still run with UTC.
  tzset();
}

TEST(Field, IdentifiersAndAddresses) {
  int16_t n = 0;
  // The process number has four places, so 12345 first becomes 2345; "13,2345" is then cut to the
  // 5 characters allowed. UT_FORMAT_OUTPUT_CPUPIN5 below has five places.
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_OUTPUT_CPUPIN(13, 12345, f, 5, &n); }), "13,23");
  EXPECT_EQ(n, 5);
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_OUTPUT_CPUPIN(3, 45, f, 20, &n); }), "03,0045");
  EXPECT_EQ(n, 7);
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_OUTPUT_CPUPIN5(3, 45, f, 20, &n); }), "03,00045");
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_OUTPUT_CPUPIN_EXT(3, 45, 987654321, f, 40, &n); }), "$:3:45:987654321");
  // The high byte is the group and the low byte the user: FF is 255 and 03 is 3.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_USERID(0xFF03, f, 10); }), "255,3");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_GROUPUSER_ID(-1, -2, f, 20); }), "65535,65534");
  // One byte for each part, the highest first: C0, A8, 0A, 01.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_IP_ADDRESS(0xC0A80A01, f, 20); }), "192.168.10.1");
  uint8_t v6[16] = {};
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_IP_ADDRESS_V6(v6, f, 40); }), "::");
  v6[0] = 0xFE;
  v6[1] = 0x80;
  v6[15] = 1;
  // Only the all-zero address is shortened to "::"; otherwise each of the eight groups is written,
  // without leading zeros and with capital letters.
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_IP_ADDRESS_V6(v6, f, 40); }), "FE80:0:0:0:0:0:0:1");
  // Only the low three octal digits are written, so the leading 1 is lost.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_WAIT_STATE_OCTAL(01234, f); }), "234");
  // The name comes as two halves of 8 characters, each blank-filled; the blanks are dropped and a
  // point is put between.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_SUBVOLFILE("SUBV    FILE1   ", 16, f, 20); }), "SUBV.FILE1");
  EXPECT_EQ(w([](char* f) { UT_FORMAT_SUBVOLFILE("SUBV    FILE1   ", 16, f, 3); }), "SUB");
  // A blank file half leaves the subvolume and one blank, without a point.
  EXPECT_EQ(w([](char* f) { UT_FORMAT_SUBVOLFILE("SUBV            ", 16, f, 20); }), "SUBV ");
  char code = 0;
  // The first two arguments choose the text and the code: a first one of -1 gives accelerated, a
  // second one of 1 gives native, and both 0 give plain TNS. The blanks at the end belong to what
  // is written.
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_PROGRAM_CODE_TYPE(-1, 0, &code, f); }), "Accelerated        ");
  EXPECT_EQ(code, '2');
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_PROGRAM_CODE_TYPE(0, 0, &code, f); }), "TNS - 16-bit CISC  ");
  EXPECT_EQ(code, '1');
  EXPECT_EQ(w([&](char* f) { UT_FORMAT_PROGRAM_CODE_TYPE(0, 1, &code, f); }), "TNSR - Native RISC  ");
  EXPECT_EQ(code, '3');
}

TEST(Field, Buffers) {
  char b[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  // The two numbers are the start offset and the end offset, the end not included: bytes 3, 4 and
  // 5 become blanks and 'g' at 6 stays.
  UT_SPACE_PAD(b, 3, 6);
  EXPECT_EQ(std::string(b, 8), "abc   gh");
  UT_NULL_PAD(b, 7, 8);
  EXPECT_EQ(b[7], 0);
  // Start equal to end must write nothing; offset 8 is already outside the array.
  UT_SPACE_PAD(b, 8, 8);
  std::string big(100000, 'x');
  // The length is beyond 16 bits, and one byte is left out so that the surviving 'x' at 99999
  // marks where the clearing stopped.
  UT_NULL_INIT32(big.data(), 99999);
  EXPECT_EQ(big.find('x'), 99999u);
  // A negative length must do nothing; taken as an unsigned size it would run far past the string.
  UT_NULL_INIT32(big.data(), -1);
}

}  // namespace
