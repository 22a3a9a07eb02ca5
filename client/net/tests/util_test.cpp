// The client utilities: threshold colours, flags and number keys, the clock
// difference and the grid's format routines.
#include <gtest/gtest.h>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"

namespace {

// Calls the client helpers directly and compares what they return with fixed values. Two things
// they work on outlive a call: the colour thresholds and the clock difference. The first test
// therefore resets the thresholds before it reads a colour, and the clock test sets the difference
// back to 0 at its end.
TEST(ClientUtil, ThresholdColours) {
  UT_CurrentThresholds() = UT_Thresholds{};
  struct {
    int v;
    // The file column is expected of both the file and the volume colour. The rows sit on the
    // steps, 79 to 80 and 89 to 90; at 191 only the busy colour turns to clBtnFace.
    TColor busy, file;
  } cases[] = {{79, clLime, clLime}, {80, clYellow, clYellow}, {89, clYellow, clYellow},
               {90, clRed, clRed},   {191, clBtnFace, clRed},  {0, clLime, clLime}};
  for (auto c : cases) {
    EXPECT_EQ(UT_GetBusyColor(c.v), c.busy) << c.v;
    EXPECT_EQ(UT_GetFileFullColor(c.v), c.file) << c.v;
    EXPECT_EQ(UT_GetVolumeFullColor(c.v), c.file) << c.v;
  }
  // Red is the lowest byte of a TColor: 255 is pure red and 65535 (0x00FFFF) is red plus green.
  // UT_ColorToRGB moves red to the top byte.
  EXPECT_EQ(clLime, 65280);
  EXPECT_EQ(clYellow, 65535);
  EXPECT_EQ(clRed, 255);
  EXPECT_EQ(UT_ColorToRGB(clRed), 0xFF0000u);
}

TEST(ClientUtil, FlagsAndNumberKeys) {
  EXPECT_EQ(UT_Display_Flag('T', "Audited"), "Audited");
  EXPECT_EQ(UT_Display_Flag('F', "Audited"), "");
  EXPECT_EQ(UT_Display_FlagYN('Y', "x"), "x");
  EXPECT_EQ(UT_Display_FlagYN('T', "x"), "");
  // The result is a key, not the number's value: a comma or percent sign counts as a digit 0, so
  // "1,234" gives 10234 and "5%" gives 50.
  EXPECT_EQ(UT_StrToInt64("1,234"), 10234);
  EXPECT_EQ(UT_StrToInt64("999"), 999);
  EXPECT_EQ(UT_StrToInt64("45%"), 450);
  EXPECT_EQ(UT_StrToInt64("5%"), 50);
  EXPECT_EQ(UT_StrToInt64("abc"), 0);
  EXPECT_EQ(UT_StrToInt64(""), 0);
  EXPECT_EQ(UT_StrToInt64("-12"), -12);
  // Here blanks, comma and percent sign are dropped instead, so the true value comes back.
  EXPECT_DOUBLE_EQ(UT_StrToDouble(" 1,234.5% "), 1234.5);
  EXPECT_DOUBLE_EQ(UT_StrToDouble("x"), 0);
  EXPECT_EQ(UT_StrDoubleDecimals("1,234.567"), 3);
  EXPECT_EQ(UT_StrDoubleDecimals("12"), 0);
}

TEST(ClientUtil, ClockDifference) {
  QDateTime ahead = QDateTime::currentDateTime().addSecs(90);
  QByteArray f(20, '0');
  LB_DateTimeToBBDateTime(f, ahead);
  UT_DateTime_Dif_Calc(f);
  // The stamp has whole seconds, so the difference is 89 or 90 seconds.
  double secs = UT_ClockDifferenceDays() * 86400;
  EXPECT_GE(secs, 89.0);
  EXPECT_LE(secs, 90.0);
  // A stamp that cannot be read must leave the last difference in place.
  UT_DateTime_Dif_Calc("garbage");
  EXPECT_DOUBLE_EQ(UT_ClockDifferenceDays() * 86400, secs);
  UT_SetClockDifferenceDays(0);
}

TEST(ClientLib, GridFormatRoutines) {
  EXPECT_EQ(LB_StrToStrPercent("7"), "007");
  EXPECT_EQ(LB_StrToStrPercent("45"), "045");
  EXPECT_EQ(LB_StrToStrPercent("100"), "100");
  EXPECT_EQ(LB_StrToStrPercent("12345"), "123");
  EXPECT_EQ(LB_StrToStrPercent("x"), "000");
  // The number is taken as two bytes: 16706 is 0x4142, "AB". 300 is 0x012C, whose high byte is no
  // printable character, so it stays a number.
  EXPECT_EQ(LB_ConvertIntToAscii("16706"), "\"AB\"");
  EXPECT_EQ(LB_ConvertIntToAscii("17747"), "\"ES\"");
  EXPECT_EQ(LB_ConvertIntToAscii("300"), "300");
  EXPECT_EQ(LB_ConvertIntToAscii("7"), "7");
  EXPECT_EQ(LB_ConvertIntToAscii("0"), "0");
  EXPECT_EQ(LB_ConvertIntToAscii("abc"), "abc");
  QString p50(50, 'a'), p51 = QString(50, 'a') + "b";
  EXPECT_EQ(LB_GetShortPathName(p50, 50), p50);
  // The limit includes the dots: 3 plus the last 47 characters make 50.
  EXPECT_EQ(LB_GetShortPathName(p51, 50), "..." + p51.right(47));
  EXPECT_EQ(LB_GetShortPathName("  /a/b  ", 50), "/a/b");
  EXPECT_EQ(LB_BBDateTimeStringToDateTimeDisplay("20040925101112000000"), "2004/09/25 10:11:12");
  EXPECT_EQ(LB_BBDateTimeStringToDateDisplay("20040925101112000000"), "2004/09/25");
  EXPECT_EQ(LB_BBDateTimeStringToTimeDisplay("20040925101112000000"), "10:11:12");
  EXPECT_EQ(LB_BBDateTimeStringToTimeDisplayExact("101112123456"), "10:11:12.123456");
  EXPECT_EQ(LB_BBDateTimeStringToDateTimeDisplay("   "), "");
  EXPECT_EQ(LB_BBDateTimeStringToTimeDisplayExact(""), "");
}

}  // namespace
