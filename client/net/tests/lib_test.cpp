#include <gtest/gtest.h>

#include "client/net/kavo_lib.h"

namespace {

TEST(ClientLib, DateTimeText) {
  QByteArray f = "20041214100507123456";
  EXPECT_EQ(LB_BBDateTimeToDateTimeDisplay(f), "2004/12/14 10:05:07");
  EXPECT_EQ(LB_BBDateTimeToDateTimeString(f), "20041214100507");
  EXPECT_EQ(LB_BBDateTimeToTimeStringExact(f), "100507123456");
  EXPECT_EQ(LB_BBDateTimeToDayOfWeek("20041214000000000000"), "Tuesday");
  EXPECT_EQ(LB_BBDateTimeToDayOfWeek("20041314000000000000"), "");
  QByteArray blank(20, ' ');
  EXPECT_EQ(LB_BBDateTimeToDateTimeDisplay(blank), "");
  EXPECT_EQ(LB_BBDateTimeToDateTimeStringFull(blank), "");
  EXPECT_EQ(LB_BBDateTimeToDateDisplay(blank), "    /  /  ");
  EXPECT_EQ(LB_BBDateTimeToTimeDisplay(blank), "  :  :  ");
  QByteArray out(20, ' ');
  LB_DateTimeToBBDateTime(out, QDateTime(QDate(2004, 12, 14), QTime(10, 5, 7, 123)));
  EXPECT_EQ(out, "20041214100507000000");
}

TEST(ClientLib, NumberFields) {
  struct {
    const char* in;
    const char* trimmed;
  } cases[] = {{"0000.50", "0.50"}, {"000", "0"}, {"012.5%", "12.5%"}, {"00120  ", "120"}, {"-0012", "-0012"}};
  for (auto c : cases) EXPECT_EQ(LB_TrimZero(c.in, int(strlen(c.in))), c.trimmed) << c.in;
  EXPECT_EQ(LB_TrimZeroComma("0001234567.89", 13), "1,234,567.89");
  EXPECT_EQ(LB_TrimZeroComma("000000", 6), "0");
  EXPECT_EQ(LB_StrToInt("12.9"), 12);
  EXPECT_EQ(LB_StrToInt("x"), 0);
  EXPECT_EQ(LB_StrToInt("99999999999"), 2147483647);
  EXPECT_EQ(LB_Base_DecToBase(16, 255), "FF");
  EXPECT_EQ(LB_Base_DecToBase(10, -42), "42");
  EXPECT_EQ(LB_Base_DecToBase(20, 5), "");
  EXPECT_EQ(LB_Base_BaseToDec(2, "1010"), 10u);
  EXPECT_EQ(LB_SecondsToShortText(307), "0 00:05:07");
  EXPECT_EQ(LB_SecondsToShortText(183600), "2 03:00:00");
  EXPECT_EQ(LB_IntToStr(1234567), "1,234,567");
}

TEST(ClientLib, Texts) {
  EXPECT_EQ(LB_Str_Pad_Right("ab", 4), "ab  ");
  EXPECT_EQ(LB_Str_Pad_Left("ab", 4), "  ab");
  EXPECT_EQ(LB_ValidFileName("$DATA.A:B"), "_DATA.A_B");
  EXPECT_TRUE(LB_AllSpaces(" \t "));
  QString a, p;
  LB_Breakdown_AddrPort("10.0.0.1:2000", &a, &p);
  EXPECT_EQ(a, "10.0.0.1");
  EXPECT_EQ(p, "2000");
  LB_Breakdown_AddrPort("2000", &a, &p);
  EXPECT_EQ(a, "");
  EXPECT_EQ(p, "2000");
  QString hundred(100, 'x');
  EXPECT_EQ(LB_Break_String(hundred, 40, false),
            QString(20, 'x') + "\r\n" + QString(20, 'x') + "\r\n" + QString(20, 'x') + "\r\n" + QString(40, 'x'));
  QString forty = QString(25, 'a') + " " + QString(14, 'b');
  EXPECT_EQ(LB_Break_String(forty, 30, false), QString(25, 'a') + " \r\n" + QString(14, 'b'));
  EXPECT_EQ(LB_Break_String(hundred, 10, false), hundred);  // no defined cut, no hang
  EXPECT_EQ(LB_GetFileErrorString(2), "File not found");
  EXPECT_EQ(LB_GetFileErrorString(999), " Error code 999");
}

}  // namespace
