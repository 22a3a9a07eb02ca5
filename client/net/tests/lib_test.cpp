// The client library's pure routines: registry strings, date-time texts, number
// fields and text operations.
#include <gtest/gtest.h>

#include "client/net/kavo_lib.h"
#include "client/platform/kavo_registry.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

// Calls the client library's routines one at a time with fixed inputs and compares the texts,
// numbers and buffers they give back. Many tests run through a table of cases in which ordinary
// values stand next to blank, malformed and overflowing ones. Routines that write into a caller's
// buffer get one filled with a mark character, so a byte written too far or a terminator shows up.
// The registry test is the only one that works with files: it points the registry to a temporary
// folder through environment variables, which it must set before the first access and removes at
// the end.
TEST(ClientLib, RegistryStringsOfTheStandIn) {
  QTemporaryDir dir;
  qputenv("KAVO_REGISTRY_FILE", dir.filePath("registry.ini").toUtf8());
  qputenv("KAVO_USER_AUTOSTART_DIR", dir.filePath("autostart").toUtf8());
  const QString key = "\\SOFTWARE\\Greymarsh Systems\\ssKAVO";
  EXPECT_EQ(LB_GetRegString(KavoRegRoot::CurrentUser, key, "Location"), "");  // no key
  {
    TKavoRegistry w;
    ASSERT_TRUE(w.OpenKey(key, true));
    ASSERT_TRUE(w.WriteString("Location", "/home/u/kavo/"));
    ASSERT_TRUE(w.WriteString("Long", QString(259, 'a')));
    ASSERT_TRUE(w.WriteString("TooLong", QString(260, 'a')));
    ASSERT_TRUE(w.OpenKey(TKavoRegistry::RunKey(), true));
    ASSERT_TRUE(w.WriteString("/work", "\"/opt/KAVO\" \"/home/u/kavo/\""));
  }
  EXPECT_EQ(LB_GetRegString(KavoRegRoot::CurrentUser, key, "location"), "/home/u/kavo/");
  EXPECT_EQ(LB_GetRegString(KavoRegRoot::CurrentUser, key, "Missing"), "");
  EXPECT_EQ(LB_GetRegString(KavoRegRoot::CurrentUser, key, "Long").size(), 259);
  EXPECT_EQ(LB_GetRegString(KavoRegRoot::CurrentUser, key, "TooLong"), "");  // does not fit the buffer
  QString run = LB_GetRegString(KavoRegRoot::CurrentUser, TKavoRegistry::RunKey(), "/work");
  EXPECT_EQ(LB_GetParamLoc(run), "/home/u/kavo/");
  qunsetenv("KAVO_REGISTRY_FILE");
  qunsetenv("KAVO_USER_AUTOSTART_DIR");
}

TEST(ClientLib, DateTimeText) {
  // Twenty digits: date, time to the second, then six digits of a second's fraction.
  QByteArray f = "20041214100507123456";
  EXPECT_EQ(LB_BBDateTimeToDateTimeDisplay(f), "2004/12/14 10:05:07");
  EXPECT_EQ(LB_BBDateTimeToDateTimeString(f), "20041214100507");
  // The exact form keeps the six fraction digits that the others drop.
  EXPECT_EQ(LB_BBDateTimeToTimeStringExact(f), "100507123456");
  EXPECT_EQ(LB_BBDateTimeToDayOfWeek("20041214000000000000"), "Tuesday");
  // Month 13 makes the date invalid, and the answer is then an empty text.
  EXPECT_EQ(LB_BBDateTimeToDayOfWeek("20041314000000000000"), "");
  QByteArray blank(20, ' ');
  // A blank field gives an empty text in the combined form, while the date and time forms below
  // keep their separators between blanks.
  EXPECT_EQ(LB_BBDateTimeToDateTimeDisplay(blank), "");
  EXPECT_EQ(LB_BBDateTimeToDateTimeStringFull(blank), "");
  EXPECT_EQ(LB_BBDateTimeToDateDisplay(blank), "    /  /  ");
  EXPECT_EQ(LB_BBDateTimeToTimeDisplay(blank), "  :  :  ");
  QByteArray out(20, ' ');
  LB_DateTimeToBBDateTime(out, QDateTime(QDate(2004, 12, 14), QTime(10, 5, 7, 123)));
  // The fraction is written as six zeros, so the 123 milliseconds of the input are lost.
  EXPECT_EQ(out, "20041214100507000000");
}

TEST(ClientLib, NumberFields) {
  // One zero is kept when nothing else would be left or a decimal point follows. A leading minus
  // sign stops the trimming, so "-0012" stays as it is.
  struct {
    const char* in;
    const char* trimmed;
  } cases[] = {{"0000.50", "0.50"}, {"000", "0"}, {"012.5%", "12.5%"}, {"00120  ", "120"}, {"-0012", "-0012"}};
  for (auto c : cases) EXPECT_EQ(LB_TrimZero(c.in, int(strlen(c.in))), c.trimmed) << c.in;
  EXPECT_EQ(LB_TrimZeroComma("0001234567.89", 13), "1,234,567.89");
  EXPECT_EQ(LB_TrimZeroComma("000000", 6), "0");
  // The fraction is cut, not rounded.
  EXPECT_EQ(LB_StrToInt("12.9"), 12);
  EXPECT_EQ(LB_StrToInt("x"), 0);
  // A number too large for an int gives the largest int instead of wrapping round.
  EXPECT_EQ(LB_StrToInt("99999999999"), 2147483647);
  // Plain digits, read without the general number reading, and the forms
  // around them that still take it.
  const std::pair<const char*, int> ints[] = {{" 0042 ", 42},     {"+7", 7},          {"-12", -12},
                                              {"123456789", 123456789}, {"-999999999", -999999999},
                                              {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
                                              {"1e3", 1000},     {"-", 0},           {"+", 0},
                                              {"", 0},           {"   ", 0},         {"12 3", 0},
                                              {"-0", 0},         {"0x10", 0},        {" -3.7", -3},
                                              {"00000000002147483648", 2147483647}, {"-0000000002147483649", -2147483647 - 1},
                                              {"0000000000000012.345", 12}, {"5.99999999999999999999", 6},
                                              {"12.", 12},       {"\t12\n", 12}};
  // The text with twenty nines after "5." gives 6 because the nearest double is exactly 6 before
  // the fraction is cut, while -3.7 gives -3. Inner blanks and hexadecimal forms make the whole
  // text unreadable and give 0.
  for (const auto& [in, v] : ints) EXPECT_EQ(LB_StrToInt(in), v) << '"' << in << '"';
  EXPECT_EQ(LB_Base_DecToBase(16, 255), "FF");
  // The sign is dropped and the magnitude converted, whereas a base of 20 gives an empty text.
  EXPECT_EQ(LB_Base_DecToBase(10, -42), "42");
  EXPECT_EQ(LB_Base_DecToBase(20, 5), "");
  EXPECT_EQ(LB_Base_BaseToDec(2, "1010"), 10u);
  // 307 s are 5 * 60 + 7, so 00:05:07 with 0 days in front. Below, 183600 s are 2 * 86400 + 3 *
  // 3600.
  EXPECT_EQ(LB_SecondsToShortText(307), "0 00:05:07");
  EXPECT_EQ(LB_SecondsToShortText(183600), "2 03:00:00");
  EXPECT_EQ(LB_IntToStr(1234567), "1,234,567");
}

TEST(ClientLib, Texts) {
  EXPECT_EQ(LB_Str_Pad_Right("ab", 4), "ab  ");
  EXPECT_EQ(LB_Str_Pad_Left("ab", 4), "  ab");
  // '$' and ':' each become an underscore, and the point stays.
  EXPECT_EQ(LB_ValidFileName("$DATA.A:B"), "_DATA.A_B");
  EXPECT_TRUE(LB_AllSpaces(" \t "));
  QString a, p;
  LB_Breakdown_AddrPort("10.0.0.1:2000", &a, &p);
  EXPECT_EQ(a, "10.0.0.1");
  EXPECT_EQ(p, "2000");
  // Without a colon the whole text is taken as the port, and the address is emptied, not left from
  // the call before.
  LB_Breakdown_AddrPort("2000", &a, &p);
  EXPECT_EQ(a, "");
  EXPECT_EQ(p, "2000");
  QString hundred(100, 'x');
  // Without a blank to break at, pieces of half the width are cut until the rest fits: 100, 80,
  // 60, then 40, which stays whole.
  EXPECT_EQ(LB_Break_String(hundred, 40, false),
            QString(20, 'x') + "\r\n" + QString(20, 'x') + "\r\n" + QString(20, 'x') + "\r\n" + QString(40, 'x'));
  QString forty = QString(25, 'a') + " " + QString(14, 'b');
  // The line is broken after the last blank that fits, and that blank stays at the end of the
  // first line.
  EXPECT_EQ(LB_Break_String(forty, 30, false), QString(25, 'a') + " \r\n" + QString(14, 'b'));
  EXPECT_EQ(LB_Break_String(hundred, 10, false), hundred);  // no defined cut, no hang
}

TEST(ClientLib, FileErrorTexts) {
  // Codes without a text of their own come back as " Error code n", with a leading blank. The
  // count below depends on that prefix.
  struct {
    int code;
    const char* text;
  } cases[] = {{1, "Invalid function number"},
               {2, "File not found"},
               {7, "Memory control blocks destroyed"},
               {19, "Attempt to write on write-protected disc"},
               {36, "Sharing buffer overflow"},
               {53, "Netork name not found"},
               {65, "Access denied"},
               {72, "Print or disc redirection is paused"},
               {87, "Invalid parameter (often SetLength or rewrite size)"},
               {88, "Network data fault"},
               {105, "File not open for output"},
               // Gaps in the numbering and numbers outside it.
               {14, " Error code 14"},
               {34, " Error code 34"},
               {81, " Error code 81"},
               {0, " Error code 0"},
               {-5, " Error code -5"},
               {999, " Error code 999"}};
  for (auto c : cases) EXPECT_EQ(LB_GetFileErrorString(c.code), c.text) << c.code;
  int known = 0;
  // Runs through the range around the table and counts the codes that do not get the fallback
  // text, so an entry lost or added shows even if no case above names it.
  for (int i = 0; i <= 110; ++i)
    if (!LB_GetFileErrorString(i).startsWith(" Error code ")) ++known;
  EXPECT_EQ(known, 70);  // every number of the table has its own text
}

TEST(ClientLib, DateTimeFromDisplayAndCalendarTexts) {
  // Parts are read by position, so the separators do not matter and a blank may stand for a
  // leading zero. An invalid QDateTime as the wanted value means the text is refused.
  struct {
    const char* in;
    QDateTime want;
  } conv[] = {{"2004/12/14 10:05:07", QDateTime(QDate(2004, 12, 14), QTime(10, 5, 7))},
              {"2004-12-14T10:05:07 ", QDateTime(QDate(2004, 12, 14), QTime(10, 5, 7))},  // any separators
              {"2004/ 2/ 9 01:02:03", QDateTime(QDate(2004, 2, 9), QTime(1, 2, 3))},
              {"2005/02/30 10:00:00", QDateTime()},  // no such day
              {"2004/12/14 24:00:00", QDateTime()},
              {"2004/12/14", QDateTime()},  // no time
              {"abcd/12/14 10:05:07", QDateTime()},
              {"", QDateTime()}};
  for (const auto& c : conv) EXPECT_EQ(LB_ConvertDateTime(c.in), c.want) << c.in;

  // The display text is filled even when the date is refused: 2/30/2005 is rearranged to
  // 2005/02/30 but returns false with an invalid date.
  struct {
    const char* in;
    const char* display;
    bool valid;
    QDate date;
  } mdy[] = {{"1/5/2005", "2005/01/05", true, QDate(2005, 1, 5)},
             {"12/25/2004", "2004/12/25", true, QDate(2004, 12, 25)},
             {"1/25/2004", "2004/01/25", true, QDate(2004, 1, 25)},
             {"12/5/2004", "2004/12/05", true, QDate(2004, 12, 5)},
             {"2/30/2005", "2005/02/30", false, QDate()},
             {"13/1/2005", "2005/13/01", false, QDate()},
             {"x/1/2005", "2005/0x/01", false, QDate()},
             {"1/5", "/01/5", false, QDate()}};
  for (const auto& c : mdy) {
    QString display;
    QDate date;
    EXPECT_EQ(LB_MDY_To_YMD(c.in, &display, &date), c.valid) << c.in;
    EXPECT_EQ(display, c.display) << c.in;
    EXPECT_EQ(date, c.date) << c.in;
  }
  QString untouched = "keep";
  // A text with no slash is refused before anything is written, so the caller's display text stays
  // as it was.
  EXPECT_FALSE(LB_MDY_To_YMD("1", &untouched, nullptr));
  EXPECT_EQ(untouched, "keep");
}

TEST(ClientLib, DigitFieldsAndNumberTexts) {
  // A number too long for its field keeps its last digits, so 1234567 in 4 places is 4567, and the
  // sign is dropped. The base0 form takes the last index instead of the count: 5 writes six
  // digits.
  struct {
    int value, n;
    bool base0;
    const char* want;
  } digits[] = {{44, 6, false, "000044"},      {44, 5, true, "000044"},     {1234567, 4, false, "4567"},
                {2147483647, 10, false, "2147483647"}, {7, 12, false, "000000000007"}, {-44, 6, false, "000044"},
                {5, 1, true, "05"},            {0, 0, false, ""}};
  for (auto c : digits) {
    char buf[16];
    // The marks must outlast the call right behind the field. With 16 bytes there is room for that
    // even after the widest case of 12 digits.
    memset(buf, '#', sizeof buf);
    if (c.base0)
      LB_IntToPCharBase0(c.value, buf, c.n);
    else
      LB_IntToPChar(c.value, buf, c.n);
    size_t len = strlen(c.want);
    EXPECT_EQ(QByteArray(buf, int(len)), c.want) << c.value << " " << c.n;
    EXPECT_EQ(buf[len], '#') << "no terminator, nothing past the field";
  }

  EXPECT_EQ(LB_FormatStr(0), "#,###,###,##0");
  EXPECT_EQ(LB_FormatStr(3), "#,###,###,###.000");
  EXPECT_EQ(LB_FormatStr(5), "#,###,###,###.00000");
  // Counts outside the supported range, here 6 and -1, fall back to the pattern without decimals.
  EXPECT_EQ(LB_FormatStr(6), "#,###,###,##0");
  EXPECT_EQ(LB_FormatStr(-1), "#,###,###,##0");

  // Commas, blanks and a percent sign are accepted around the number. "inf" gives 0, although a
  // general number reader may take it as infinity.
  struct {
    const char* in;
    double want;
  } dbl[] = {{"45.6%", 45.6}, {" 12,345 ", 12345}, {"1,234,567.25", 1234567.25}, {"-3", -3}, {"", 0}, {"n/a", 0},
             {"inf", 0}};
  for (auto c : dbl) EXPECT_DOUBLE_EQ(LB_StrToDouble(c.in), c.want) << c.in;

  // The last d digits become the fraction, with zeros supplied when there are too few: "5" with 2
  // decimals is 0.05. A text with a letter in it gives 0.
  struct {
    const char* in;
    int d;
    double want;
  } dec[] = {{"1234", 2, 12.34}, {"1234", 0, 1234}, {"5", 2, 0.05}, {"000150", 3, 0.15}, {"12x4", 1, 0}, {"", 2, 0}, {"-125", 2, -1.25}};
  for (auto c : dec) EXPECT_DOUBLE_EQ(LB_StrToFloatAddDecimals(c.in, c.d), c.want) << c.in << " " << c.d;

  // Halves go to the even neighbour, so 1234.5 gives 1234 but 1235.5 gives 1236. Only the first
  // length characters are read: "9,999" with 3 is "9,9", which gives 99.
  struct {
    const char* in;
    int length;
    int want;
  } comma[] = {{"1,234.5", 7, 1234},       {"1,235.5", 7, 1236},  {" 12,345,678 ", 12, 12345678},
               {"1,234.5xyz", 7, 1234},    {"9,999", 3, 99},       {"abc", 3, 0},
               {"99,999,999,999", 14, 2147483647}, {"-2.5", 4, -2}};
  for (auto c : comma) EXPECT_EQ(LB_StrCommaToInt(c.in, c.length), c.want) << c.in;
}

TEST(ClientLib, MessageBufferFillsAndCopies) {
  QByteArray buf(12, 'x');
  LB_SpaceFill(buf, 4);
  EXPECT_EQ(buf, "    xxxxxxxx");
  // The arguments are the length and the part already used, so positions 6 to 9 are blanked and
  // the last two bytes stay.
  LB_FillSpace(buf, 10, 6);
  EXPECT_EQ(buf, "    xx    xx");
  LB_FillSpace(buf.data(), 4, 4);  // used not below length: nothing
  // At most 3 characters are copied, and the byte after them is left alone because no terminator
  // is written.
  LB_StrPCopy("ABCDEF", buf.data() + 4, 3);
  EXPECT_EQ(buf, "    ABC   xx");
  LB_StrPCopy("AB", buf.data(), 5);  // shorter text: no fill, no terminator
  EXPECT_EQ(buf, "AB  ABC   xx");
  LB_StrPCopy("", buf.data(), 5);
  EXPECT_EQ(buf, "AB  ABC   xx");
  // The array forms stop at the array's end.
  LB_SpaceFill(buf, 100);
  EXPECT_EQ(buf, QByteArray(12, ' '));
  LB_StrPCopy("0123456789", buf, 8, 10);
  // Only four bytes are left from offset 8, so four of the ten characters are copied and the array
  // does not grow.
  EXPECT_EQ(buf, "        0123");
  // An offset behind the end copies nothing and must not make the array longer.
  LB_StrPCopy("zz", buf, 20, 2);
  EXPECT_EQ(buf.size(), 12);
  EXPECT_EQ(LB_Offset(buf.constData(), buf.constData() + 7), 7);
}

TEST(ClientLib, TextTestsAndWords) {
  EXPECT_TRUE(LB_FindString("CPU busy", "busy"));
  EXPECT_FALSE(LB_FindString("CPU busy", "Busy"));
  // An empty search text counts as not found, unlike a plain substring search, where it is found
  // at once.
  EXPECT_FALSE(LB_FindString("CPU busy", ""));
  // Leading blanks and tabs are skipped, but the blank that ends the word is returned with it.
  EXPECT_EQ(LB_FirstWord(" \t\tSYSTEM DATA"), "SYSTEM ");
  EXPECT_EQ(LB_FirstWord("alone"), "alone");
  EXPECT_EQ(LB_FirstWord("   "), "");

  // True means that the pattern names something. Blank texts and those made only of "*" parts,
  // with or without '$', give false, whereas "**" does not count as such a part.
  struct {
    const char* in;
    bool want;
  } wild[] = {{"", false}, {"  ", false}, {"*", false}, {"$*", false}, {" $*.* ", false}, {"$*.*.*", false},
              {"$DATA.*.*", true}, {"$DATA1.SUBV.*", true}, {"$*.SUBV.*", true}, {"**", true}};
  for (auto c : wild) EXPECT_EQ(LB_Not_Wildcards(c.in), c.want) << c.in;

  // The second quoted part is the location. When it is empty or not there, a fixed text is
  // returned in its place.
  struct {
    const char* in;
    const char* want;
  } loc[] = {{"\"/opt/kavo/KAVO\" \"/home/u/kavo\"", "/home/u/kavo"},
             {"\"/opt/kavo/KAVO\" \"\"", "Default File Locations"},
             {"", "Default File Locations"},
             {"\"/opt/kavo/KAVO\"", "Default File Locations"}};
  for (auto c : loc) EXPECT_EQ(LB_GetParamLoc(c.in), c.want) << c.in;

  std::uint32_t w = 0;
  w = LB_Bit_On(w, 0);
  w = LB_Bit_On(w, 16);
  w = LB_Bit_On(w, 31);
  // Bits 0, 16 and 31 are 1 + 0x10000 + 0x80000000, so the highest bit works without trouble from
  // a sign.
  EXPECT_EQ(w, 0x80010001u);
  EXPECT_EQ(LB_Bit_On(0, 33), 2u);  // bit numbers modulo 32
  EXPECT_TRUE(LB_Bit_IsSet(w, 16));
  EXPECT_TRUE(LB_Bit_IsNotSet(w, 15));
  EXPECT_FALSE(LB_Bit_IsNotSet(w, 31));
  // 63 modulo 32 is 31, which is set, so the answer matches the line above.
  EXPECT_FALSE(LB_Bit_IsNotSet(w, 63));
}

TEST(ClientLib, QueueOfBlocks) {
  LB_Queue_def q;
  // The queue has to be initialized before its first use.
  LB_Queue_Init(&q);
  char buf[8];
  memset(buf, '#', sizeof buf);
  EXPECT_FALSE(LB_Queue_Peek(&q, buf, 8));
  EXPECT_FALSE(LB_Queue_Pull(&q, buf, 8));
  // A false result leaves the caller's buffer unchanged.
  EXPECT_EQ(QByteArray(buf, 8), "########");  // untouched when empty

  LB_Queue_Push(&q, "first-block", 11);
  LB_Queue_Push(&q, "ab", 2);
  // A block of no bytes is still an entry and counts in the length.
  LB_Queue_Push(&q, "", 0);
  EXPECT_EQ(LB_Queue_Length(&q), 3);
  // Peek copies up to the buffer size and leaves the block in place, so the next Pull sees the
  // same block from its beginning.
  EXPECT_TRUE(LB_Queue_Peek(&q, buf, 5));
  EXPECT_EQ(QByteArray(buf, 8), "first###");
  EXPECT_EQ(LB_Queue_Length(&q), 3);
  // A smaller buffer takes only its size and the block still goes.
  EXPECT_TRUE(LB_Queue_Pull(&q, buf, 8));
  EXPECT_EQ(QByteArray(buf, 8), "first-bl");
  EXPECT_EQ(LB_Queue_Length(&q), 2);
  memset(buf, '#', sizeof buf);
  EXPECT_TRUE(LB_Queue_Pull(&q, buf, 8));
  EXPECT_EQ(QByteArray(buf, 8), "ab######");
  // This pulls the empty block. The result says that a block was there, not that bytes were
  // copied, so it is true here and false only on the next call.
  EXPECT_TRUE(LB_Queue_Pull(&q, buf, 8));
  EXPECT_EQ(LB_Queue_Length(&q), 0);
  EXPECT_FALSE(LB_Queue_Pull(&q, buf, 8));

  // The pushed bytes are a copy.
  char src[] = "live";
  LB_Queue_Push(&q, src, 4);
  src[0] = 'X';
  EXPECT_TRUE(LB_Queue_Pull(&q, buf, 4));
  EXPECT_EQ(QByteArray(buf, 4), "live");
  LB_Queue_Push(&q, "x", 1);
  // Initializing a queue that still holds a block leaves it empty.
  LB_Queue_Init(&q);
  EXPECT_EQ(LB_Queue_Length(&q), 0);
}


}  // namespace
