// The configuration screen's tools: the base converter typed into as a user
// does, the unit converter's families, the ASCII/EBCDIC chart's sort, the
// stopwatch and the calculator.
#include <gtest/gtest.h>

#include <QSet>
#include <QTest>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "client/main/kavo_tools.h"
#include "client/main/tests/kavo_env.h"

namespace {

// Gives the expected digits by a route separate from the screen's own conversion. The buffer has
// to hold 64 characters for the largest value in base 2, and std::to_chars adds no terminating
// zero, so the string is built up to r.ptr. It writes letters in lower case while the edits show
// capitals, hence the upper-casing: 255 in base 16 becomes "ff", then "FF".
std::string ToChars(quint64 v, int base) {
  char buf[80];
  auto r = std::to_chars(buf, buf + sizeof buf, (unsigned long long)v, base);
  std::string s(buf, r.ptr);
  for (char& c : s) c = char(std::toupper(c));
  return s;
}

// The order of the members matters: home is built before StartKavo runs and is destroyed after the
// window. T is a plain pointer into the window's children, null when no such child is found, so a
// test asserts it before use.
struct ToolsRig {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo();
  TKavoToolsScreen* T = f->findChild<TKavoToolsScreen*>("KavoToolsScreen");
  QLineEdit* Edit(int base) {
    switch (base) {
      case 2: return T->C_Edit_Base2;
      case 8: return T->C_Edit_Base8;
      case 10: return T->C_Edit_Base10;
      default: return T->C_Edit_Base16;
    }
  }
  // Sends single key presses, so each character passes through the edit's own input handling,
  // which setText would bypass. The keys add to the text already there; press Clear first for a
  // fresh number.
  void Type(int base, const QString& keys) {
    QLineEdit* e = Edit(base);
    e->setFocus();
    QTest::keyClicks(e, keys);
  }
};

TEST(Tools, EachBaseEditShowsTheSameNumberInTheOtherThreeUpToTheLargest64BitValue) {
  ToolsRig r;
  ASSERT_TRUE(r.T);
  r.f->Change_Page(86, 1);
  const quint64 max = std::numeric_limits<quint64>::max();
  // The values sit on the edges: the two around 4294967296 straddle 32 bits, 0x8000000000000000
  // has just the top bit set and does not fit a signed 64-bit integer, and the last two end the
  // unsigned range.
  const quint64 values[] = {0, 1, 7, 255, 4294967295ull, 4294967296ull, 0x8000000000000000ull, max - 1, max};
  for (int base : {2, 8, 10, 16})
    for (quint64 v : values) {
      r.T->C_RzButton_Base_Clear->click();
      QString typed = QString::fromStdString(ToChars(v, base));
      if (base == 16) typed = typed.toLower();  // lower-case hex digits are taken as upper case
      r.Type(base, typed);
      // The base typed into is checked too, so "ff" typed in base 16 must read "FF" in its own
      // edit.
      for (int other : {2, 8, 10, 16})
        EXPECT_EQ(r.Edit(other)->text().toStdString(), ToChars(v, other))
            << "typed " << typed.toStdString() << " in base " << base << ", shown in base " << other;
    }
  // Keys outside the base are dropped.
  const std::pair<int, const char*> junk[] = {{2, "1021x"}, {8, "1789"}, {10, "12a3-"}, {16, "fgz1"}};
  const char* kept[] = {"101", "17", "123", "F1"};
  // In base 2, "1021x" loses the 2 and the x and leaves "101"; in base 8, "1789" loses 8 and 9 and
  // leaves "17".
  for (int i = 0; i < 4; ++i) {
    r.T->C_RzButton_Base_Clear->click();
    r.Type(junk[i].first, junk[i].second);
    EXPECT_EQ(r.Edit(junk[i].first)->text(), kept[i]) << junk[i].second;
  }
  // "ff": FF, 255, 377 and eight ones; deleting the last character empties all four.
  r.T->C_RzButton_Base_Clear->click();
  r.Type(16, "ff");
  EXPECT_EQ(r.T->C_Edit_Base10->text(), "255");
  EXPECT_EQ(r.T->C_Edit_Base8->text(), "377");
  EXPECT_EQ(r.T->C_Edit_Base2->text(), "11111111");
  QTest::keyClick(r.T->C_Edit_Base16, Qt::Key_Backspace);
  QTest::keyClick(r.T->C_Edit_Base16, Qt::Key_Backspace);
  for (int b : {2, 8, 10, 16}) EXPECT_EQ(r.Edit(b)->text(), "");
  // A value one above the largest does not fit: the other edits empty, never wrong digits.
  r.T->C_RzButton_Base_Clear->click();
  // This is 2 to the power 64. Its first 19 digits still fit, so the last key is the one that
  // overflows and must clear what the other edits held until then.
  r.Type(10, "18446744073709551616");
  for (int b : {2, 8, 16}) EXPECT_EQ(r.Edit(b)->text(), "") << b;
  r.T->C_RzButton_Base_Clear->click();
  // The 65th key is refused, which leaves 64 ones, exactly the largest value; base 10 therefore
  // shows a number here instead of going empty.
  r.Type(2, QString(65, '1'));
  EXPECT_EQ(r.T->C_Edit_Base2->text(), QString(64, '1'));  // room for 64 binary digits, no more
  EXPECT_EQ(r.T->C_Edit_Base10->text(), "18446744073709551615");
}

TEST(Tools, EveryFamilyConvertsThereAndBackAndKeepsTheStandardDefinitions) {
  for (const KavoConvFamily& fam : KavoConvFamilies()) {
    const auto& units = KavoUnitsOf(fam.Id);
    ASSERT_EQ(units.size(), fam.Units.size()) << fam.Name;
    // KavoConvert takes units by position, so the family's name list and the unit table must agree
    // in order as well as in length.
    for (size_t u = 0; u < units.size(); ++u) EXPECT_STREQ(units[u].Name, fam.Units[u]) << fam.Name;
    for (int a = 0; a < int(units.size()); ++a)
      for (int b = 0; b < int(units.size()); ++b) {
        const double v = 12345.678;
        double there = 0, back = 0;
        ASSERT_TRUE(KavoConvert(fam.Id, a, b, v, &there));
        ASSERT_TRUE(KavoConvert(fam.Id, b, a, there, &back));
        // The tolerance is relative: for 12345.678 it allows about 0.012.
        EXPECT_NEAR(back, v, 1e-6 * std::fabs(v)) << fam.Name << " " << units[size_t(a)].Name << " -> "
                                                   << units[size_t(b)].Name;
      }
  }
  // Finds units by name, so the checks below do not depend on table order. The result starts as
  // NAN, which fails every EXPECT_NEAR, so a conversion that writes nothing cannot pass unnoticed.
  auto conv = [](int fam, const char* from, const char* to, double v) {
    const auto& u = KavoUnitsOf(fam);
    int a = -1, b = -1;
    for (int i = 0; i < int(u.size()); ++i) {
      if (QString(u[size_t(i)].Name) == from) a = i;
      if (QString(u[size_t(i)].Name) == to) b = i;
    }
    double r = NAN;
    EXPECT_TRUE(KavoConvert(fam, a, b, v, &r)) << from << " " << to;
    return r;
  };
  EXPECT_NEAR(conv(1, "Inches", "Millimeters", 1), 25.4, 1e-12);
  EXPECT_NEAR(conv(1, "Miles", "Feet", 1), 5280, 1e-9);
  EXPECT_NEAR(conv(1, "NauticalMiles", "Meters", 1), 1852, 1e-9);
  EXPECT_NEAR(conv(2, "Acres", "SquareFeet", 1), 43560, 1e-8);
  EXPECT_NEAR(conv(2, "Hectares", "SquareMeters", 1), 10000, 1e-9);
  EXPECT_NEAR(conv(3, "FluidGallons", "CubicInches", 1), 231, 1e-9);
  EXPECT_NEAR(conv(3, "Liters", "CubicCentimeters", 1), 1000, 1e-9);
  EXPECT_NEAR(conv(3, "UKGallons", "Liters", 1), 4.54609, 1e-12);
  EXPECT_NEAR(conv(4, "Pounds", "Grams", 1), 453.59237, 1e-12);
  EXPECT_NEAR(conv(4, "Pounds", "Ounces", 1), 16, 1e-12);
  EXPECT_NEAR(conv(4, "Pounds", "Grains", 1), 7000, 1e-9);
  EXPECT_NEAR(conv(5, "Celsius", "Kelvin", 0), 273.15, 1e-12);
  EXPECT_NEAR(conv(5, "Celsius", "Fahrenheit", 100), 212, 1e-12);
  // Temperature scales need an offset as well as a factor: 32 + 459.67 = 491.67.
  EXPECT_NEAR(conv(5, "Fahrenheit", "Rankine", 32), 491.67, 1e-9);
  EXPECT_NEAR(conv(5, "Reaumur", "Celsius", 80), 100, 1e-12);
  EXPECT_NEAR(conv(6, "Days", "Hours", 1), 24, 1e-12);
  EXPECT_NEAR(conv(6, "Weeks", "Days", 2), 14, 1e-12);
  EXPECT_NEAR(conv(6, "DateTime", "JulianDate", 0), 2415018.5, 1e-6);  // 30 December 1899
  // The modified date is the Julian date less 2400000.5. Doubles near 2.4 million lie about 5e-10
  // apart, so the tolerance is wider than for the small values above.
  EXPECT_NEAR(conv(6, "JulianDate", "ModifiedJulianDate", 2451544.5), 51544, 1e-6);  // 1 January 2000
}

TEST(Tools, TheResultsListHasItsFixedWidthFormAndItsErrors) {
  // 0 Celsius with precision 2.
  const QStringList l = KavoConvResults(5, 0, "0", 2);
  // One line for each unit, the base unit included.
  ASSERT_EQ(l.size(), 5);
  EXPECT_EQ(l[1], QString("273.15").rightJustified(32) + " Kelvin");
  EXPECT_EQ(l[2], QString("32.00").rightJustified(32) + " Fahrenheit");
  // Thousands separators, a value that is no number counts as 0, no unit chosen.
  EXPECT_EQ(KavoConvLine(1234567.891, 1, "Meters"), QString("1,234,567.9").rightJustified(32) + " Meters");
  EXPECT_EQ(KavoConvLine(-32000, 0, "Meters"), QString("-32,000").rightJustified(32) + " Meters");
  EXPECT_EQ(KavoConvResults(1, 7, "abc", 0)[7], QString("0").rightJustified(32) + " Meters");
  EXPECT_EQ(KavoConvResults(1, -1, "1", 2), QStringList{"Error - No base type"});
  // On the page: the up/down control's lower end converts -32000.
  KavoHome home;
  auto f = StartKavo();
  auto* T = f->findChild<TKavoToolsScreen*>("KavoToolsScreen");
  ASSERT_TRUE(T);
  f->FormShow();  // the first showing fills the family tabs
  f->Change_Page(87, 1);
  // A tab's position is not the family number: Area stands at tab 0, while the area units are
  // family 2 in the conversions above.
  T->Config_TabControl_ConvFamilies->setCurrentIndex(0);  // the families sorted by name: Area first
  EXPECT_EQ(T->Config_TabControl_ConvFamilies->tabText(0), "Area");
  T->C_UpDown_ConvValueIncDec->setValue(T->C_UpDown_ConvValueIncDec->minimum());
  EXPECT_EQ(T->C_Tedit_ConvValue->text(), "-32000");
  ASSERT_EQ(T->C_ListBox_ConvResults->count(), 16);
  // The amount comes back unchanged because SquareMillimeters is itself the base unit here.
  EXPECT_EQ(T->C_ListBox_ConvResults->item(0)->text(), QString("-32,000.00").rightJustified(32) + " SquareMillimeters");
}

TEST(Tools, EveryChartColumnSortsBothWaysNumbersAsNumbers) {
  // The rows themselves: 65 is "A" with EBCDIC 193/301/C1, 32 is "space" with 64/100/40.
  EXPECT_EQ(KavoAsciiRow(65), (QStringList{"65", "101", "41", "A", "A", "193", "301", "C1"}));
  EXPECT_EQ(KavoAsciiRow(32), (QStringList{"32", "040", "20", "space", "space", "64", "100", "40"}));
  QSet<QString> ebcdic;
  for (int c = 0; c < 256; ++c) ebcdic << KavoAsciiRow(c)[5];
  EXPECT_EQ(ebcdic.size(), 256);  // one code page: every code once
  KavoHome home;
  auto f = StartKavo();
  auto* T = f->findChild<TKavoToolsScreen*>("KavoToolsScreen");
  ASSERT_TRUE(T);
  f->Change_Page(86, 1);
  QTableWidget* g = T->C_StringAlignGrid_Ascii;
  // Row 0 holds the headings and the 256 codes follow, so the loops over the data start at row 1.
  ASSERT_EQ(g->rowCount(), 257);
  auto column = [g](int c) {
    QStringList v;
    for (int r = 1; r < g->rowCount(); ++r) v << g->item(r, c)->text();
    return v;
  };
  // Octal codes can be compared by reading their digits as decimal, since that keeps their order.
  // Hex codes contain letters and are compared as text.
  const bool numeric[8] = {true, true, false, false, false, true, true, false};
  for (int c = 0; c < 8; ++c)
    for (bool asc : {true, false}) {
      // A right press on the header opens the sort panel for that column.
      T->ChartMouseDown(Qt::RightButton, c, 0);
      // isVisibleTo tells whether the panel would show if its parent did, so the check does not
      // need the window on screen.
      ASSERT_TRUE(T->C_Panel_Sort->isVisibleTo(T->C_Panel_Sort->parentWidget()));
      (asc ? T->C_RzBitBtn_SortAscend : T->C_RzBitBtn_SortDescend)->click();
      EXPECT_FALSE(T->C_Panel_Sort->isVisibleTo(T->C_Panel_Sort->parentWidget()));
      const QStringList v = column(c);
      for (int i = 1; i < v.size(); ++i) {
        // Equal neighbours pass, so repeated cell texts do not count as disorder.
        const bool ordered = numeric[c] ? (asc ? v[i - 1].toLongLong() <= v[i].toLongLong()
                                               : v[i - 1].toLongLong() >= v[i].toLongLong())
                                        : (asc ? v[i - 1] <= v[i] : v[i - 1] >= v[i]);
        ASSERT_TRUE(ordered) << "column " << c << (asc ? " ascending" : " descending") << " at " << i;
      }
      // Rows stay whole: each row's ASCII code still matches its other cells.
      for (int r = 1; r < g->rowCount(); r += 37)
        EXPECT_EQ(KavoAsciiRow(g->item(r, 0)->text().toInt())[7], g->item(r, 7)->text());
    }
  // EBCDIC decimal ascending: code 9 before code 10.
  T->ChartMouseDown(Qt::RightButton, 5, 1);
  T->C_RzBitBtn_SortAscend->click();
  // Code n lands in row n + 1, below the headings. Sorted as text, "10" would come before "9".
  EXPECT_EQ(g->item(10, 5)->text(), "9");
  EXPECT_EQ(g->item(11, 5)->text(), "10");
  // A right press on a data row below row 1, or a left press, opens nothing.
  T->ChartMouseDown(Qt::RightButton, 3, 5);
  T->ChartMouseDown(Qt::LeftButton, 3, 0);
  EXPECT_FALSE(T->C_Panel_Sort->isVisibleTo(T->C_Panel_Sort->parentWidget()));
}

TEST(Tools, TheStopwatchCountsOnlyWhileStartedAndTheCalculatorComputes) {
  KavoHome home;
  auto f = StartKavo();
  TKavoManualClock clock;
  // Set before Start, so the time counted comes from Advance and the test never has to wait.
  f->SetClock(clock.Fn());
  auto* T = f->findChild<TKavoToolsScreen*>("KavoToolsScreen");
  ASSERT_TRUE(T);
  T->C_RzButton_TimerStart->click();
  clock.Advance(3723000);  // 1 h 2 min 3 s
  T->StopwatchTick();
  EXPECT_EQ(T->C_dxfTimer->text(), "01:02:03");
  T->C_RzButton_TimerStop->click();
  clock.Advance(60000);
  T->StopwatchTick();
  EXPECT_EQ(T->C_dxfTimer->text(), "01:02:03");  // stopped: no count
  T->C_RzButton_TimerStart->click();
  clock.Advance(2000);
  T->StopwatchTick();
  // 3723 s + 2 s = 3725 s; had the stopped minute been counted, this would read 01:03:05.
  EXPECT_EQ(T->C_dxfTimer->text(), "01:02:05");  // goes on from where it stopped
  // Pressed while the stopwatch is still running; the display must go to zero without another
  // tick.
  T->C_RzButton_TimerReset->click();
  EXPECT_EQ(T->C_dxfTimer->text(), "00:00:00");

  EXPECT_EQ(T->C_dxCalcDisplay->text(), "0");
  // Operators apply in the order pressed: 12 + 30 = 42, then 42 * 2 = 84. Multiplying first would
  // give 72.
  for (const char* k : {"1", "2", "+", "3", "0", "*", "2", "="}) T->C_dxCalculator->Press(k);
  EXPECT_EQ(T->C_dxCalcDisplay->text(), "84");
  for (const char* k : {"C", "1", "/", "0", "="}) T->C_dxCalculator->Press(k);
  EXPECT_EQ(T->C_dxCalcDisplay->text(), "Error");
  T->C_dxCalculator->Press("C");
  EXPECT_EQ(T->C_dxCalcDisplay->text(), "0");
}

}  // namespace
