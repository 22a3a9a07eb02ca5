// The header aids of the built KAVO program, connected to kavo-server's
// family in a test node on loopback and driven through the automation hook:
// a copy of the program in a folder of its own with a TimeZone.kav and a
// CALENDAR.new beside it. The time-zone panel's place and zone button, the
// calendar's item and label panels, the tools (base edits, a unit conversion
// there and back, a chart column's sort, the stopwatch), every page's hint
// and the lunch finder; then a second start on the same settings, where the
// zone choice, the calendar's items and labels come back. Runs alone (it
// starts a server family).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <charconv>
#include <limits>

#include "client/main/kavo_form.h"
#include "client/main/kavo_page_hints.h"
#include "client/platform/kavo_desktop.h"
#include "client/screens/tests/kavo_program.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

std::string ToChars(quint64 v, int base) {
  char buf[80];
  auto r = std::to_chars(buf, buf + sizeof buf, (unsigned long long)v, base);
  std::string s(buf, r.ptr);
  for (char& c : s) c = char(std::toupper(c));
  return s;
}

QByteArray ReadFile(const QString& p) {
  QFile f(p);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
bool WriteFile(const QString& p, const QByteArray& text) {
  QFile f(p);
  return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// The item lines of a CALENDAR.kav (those starting with a digit).
QStringList CalendarItems(const QString& file) {
  QStringList items;
  for (const QString& line : QString::fromLatin1(ReadFile(file)).split("\r\n"))
    if (!line.isEmpty() && line.at(0).isDigit()) items << line;
  return items;
}

class HeaderAidsAgainstTheServer : public ::testing::Test {
 protected:
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\n", "\\CHA1"};
  TEST_KAVO_SERVER server;
  QTemporaryDir dir;
  std::unique_ptr<QTemporaryDir> bin;
  QString exe;
  QProcess client;
  QString sock;
  std::string log;
  int port = 0;
  // The test's time from its start, and the time of the last mark: each
  // part says on stderr how long it took, so that a slow one is seen.
  QElapsedTimer clock;
  qint64 lastMark = 0;

  void Mark(const char* what) {
    const qint64 now = clock.elapsed();
    fprintf(stderr, "header aids %.1f s (+%.1f s) %s\n", now / 1000.0, (now - lastMark) / 1000.0, what);
    lastMark = now;
  }

  void SetUp() override {
    clock.start();
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    log = node.root() + "/kavo-server.log";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), uint16_t(port), log,
                           node.root() + "/log/home.txt", {"--conf", "interval 5"}),
              "");
    ASSERT_TRUE(dir.isValid());
    Mark("the family started");
    // The program in a folder of its own, with the files it reads beside it.
    bin = std::make_unique<QTemporaryDir>(QFileInfo(KAVO_BIN).absolutePath() + "/header-aids-XXXXXX");
    ASSERT_TRUE(bin->isValid());
    exe = bin->filePath("KAVO");
    if (::link(KAVO_BIN, QFile::encodeName(exe).constData()) != 0) {
      ASSERT_TRUE(QFile::copy(KAVO_BIN, exe));
    }
    QFile::copy(QFileInfo(KAVO_BIN).absolutePath() + "/ErrorCodes.kav", bin->filePath("ErrorCodes.kav"));
    ASSERT_TRUE(WriteFile(bin->filePath("TimeZone.kav"),
                          "== places of half hours\r\n  use map below\r\nAdelaide              +9.5   \r\n"
                          "==Comment  +3\r\nNewfoundland          -3.5\r\nBerlin                  +1\r\n"));
    ASSERT_TRUE(WriteFile(bin->filePath("CALENDAR.new"), "GREEN , Seeded label\r\n"));
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(Start(QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=2\r\n[Collector_Default]\r\n"
                              "Addr=127.0.0.1\r\nPort=%1\r\nName=HA1\r\n")
                          .arg(port)
                          .toLatin1()));
    Mark("the client's hook answers");
  }
  void TearDown() override {
    KavoClose(client, sock);
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << KavoSlurp(log);
    }
  }
  bool Start(const QByteArray& ini) { return KavoStartWith(client, dir.path(), ini, {}, &sock, exe); }
  QString Ask(const QString& line) { return KavoAsk(sock, line); }
  void Do(const QString& line) { ASSERT_EQ(Ask(line), "ok") << line.toStdString(); }
  QString Get(const QString& what) { return KavoValue(Ask("get " + what)); }
  QString Until(const QString& what, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValue(KavoAskUntil(sock, "get " + what, ms, [&](const QString& a) { return ok(KavoValue(a)); }));
  }
  // Seconds from the time-zone panel's GMT time to its selected zone's time,
  // read after the next tick of the clock (the panels change each second),
  // both of the same tick.
  qint64 ZoneShift() {
    const QString first = Get("TZ_RzPanel_GMTTime text");
    Until("TZ_RzPanel_GMTTime text", 10000, [&](const QString& v) { return v != first; });
    for (int i = 0; i < 10; ++i) {
      const QString g = Get("TZ_RzPanel_GMTTime text"), s = Get("TZ_RzPanel_SelectTime text");
      if (Get("TZ_RzPanel_GMTTime text") != g) continue;  // a tick between
      const QDateTime gmt = QDateTime::fromString(g, "yyyy/MM/dd hh:mm:ss");
      const QDateTime sel = QDateTime::fromString(s, "yyyy/MM/dd hh:mm:ss");
      if (gmt.isValid() && sel.isValid()) return gmt.secsTo(sel);
    }
    ADD_FAILURE() << "no time on the time-zone panel";
    return 0;
  }
  // The number at the front of a unit converter's result line for unit.
  double Result(const QString& unit) {
    for (const QString& l : Get("C_ListBox_ConvResults items").split('|'))
      if (l.trimmed().endsWith(" " + unit)) {
        const QRegularExpressionMatch m = QRegularExpression("^\\s*(-?[0-9.,]+)").match(l);
        if (m.hasMatch()) return QString(m.captured(1)).remove(',').toDouble();
      }
    ADD_FAILURE() << "no result for " << unit.toStdString() << ": " << Get("C_ListBox_ConvResults items").toStdString();
    return NAN;
  }
  // Chooses the family tab holding unit, and that unit as the value's unit.
  void ConvFrom(const QString& unit) {
    QStringList units;
    for (int tab = 0; tab < int(KavoConvFamilies().size()) && !units.contains(unit); ++tab) {
      Do(QString("set Config_TabControl_ConvFamilies currentIndex %1").arg(tab));
      units = Get("C_ListBox_ConvTypes items").split('|');
    }
    ASSERT_TRUE(units.contains(unit)) << units.join(',').toStdString();
    Do(QString("set C_ListBox_ConvTypes currentRow %1").arg(units.indexOf(unit)));
  }
};

TEST_F(HeaderAidsAgainstTheServer, TimeZonesCalendarToolsPageHintsAndLunchThroughTheHook) {
  ASSERT_EQ(Until("Main_Panel_System text", 120000, [](const QString& v) { return v == "HA1"; }), "HA1");
  const QString iniPath = dir.filePath("windows/KAVO.ini"), calPath = dir.filePath("windows/CALENDAR.kav");
  Mark("connected");

  // ---- Time zones: TimeZone.kav beside the program is the cities list, its
  // "==" lines skipped. A half-hour place resets the zone buttons; a whole-hour
  // button resets the place; each moves GMT by exactly its offset.
  EXPECT_EQ(Get("TZ_RzComboBox_Cities items"),
            "  use map below|Adelaide              +9.5|Newfoundland          -3.5|Berlin                  +1");
  Do("press Main_Panel_Time left");
  ASSERT_EQ(Get("TZ_RzPanel_TimeZone visible"), "true");
  Do("click TZ_RzRadioButton_a05");
  EXPECT_EQ(ZoneShift(), 5 * 3600);
  Do("set TZ_RzComboBox_Cities currentIndex 2");  // Newfoundland
  EXPECT_EQ(Get("TZ_RzRadioButton_a05 checked"), "false");
  EXPECT_EQ(ZoneShift(), -(3 * 3600 + 1800));
  EXPECT_EQ(Get("TZ_RzGroupBox_Select title"), "Time in selected TimeZone (-3:30)");
  Do("click TZ_RzRadioButton_s03");
  EXPECT_EQ(Get("TZ_RzComboBox_Cities currentIndex"), "0");
  EXPECT_EQ(ZoneShift(), -3 * 3600);
  Do("set TZ_RzComboBox_Cities currentIndex 1");  // Adelaide
  EXPECT_EQ(Get("TZ_RzRadioButton_s03 checked"), "false");
  EXPECT_EQ(ZoneShift(), 9 * 3600 + 1800);
  // "X" writes [TimeZone].
  Do("click TZ_RzButton_Close");
  EXPECT_EQ(Get("TZ_RzPanel_TimeZone visible"), "false");
  {
    const QString ini = QString::fromLatin1(ReadFile(iniPath)).remove('\r');
    EXPECT_TRUE(ini.contains("[TimeZone]\nList Index=1\nSelected=100\n")) << ini.toStdString();
  }
  Mark("time zones");

  // ---- Calendar: the first start copied CALENDAR.new; the Date panel opens it.
  EXPECT_EQ(ReadFile(calPath), "GREEN , Seeded label\r\n");
  EXPECT_EQ(Get("Calendar_Panel_Green text"), "Seeded label");
  Do("press Main_Panel_Date left");
  ASSERT_EQ(Get("Main_Panel_Calendar visible"), "true");
  Do("calendar year 2004");
  // The item panel by a right press; the refusals' message boxes.
  Do("calendar press 3 1 right");
  ASSERT_EQ(Get("Calendar_RzPanel_Edit visible"), "true");
  EXPECT_EQ(Get("Calendar_Panel_Date text"), "2004/03/01");
  EXPECT_EQ(Get("Calendar_Panel_DOW text"), "Monday");
  Ask("messages");
  Do("click Calendar_Button_Add");
  Do("set Calendar_Edit text Release");
  Do("click Calendar_Button_Add");
  EXPECT_EQ(Get("Calendar_Panel_Date text"), "2004/03/01");  // still editing
  EXPECT_EQ(Ask("messages"), "ok Text Error: Must enter Text - Try again?|Color Error: Must select Color - Try again?");
  // Items of two colours on 1 March, and one on 20 January.
  Do("press Calendar_Panel_Choose_Green left");
  Do("click Calendar_Button_Add");
  EXPECT_EQ(Get("Calendar_RzPanel_Edit visible"), "false");
  Do("calendar press 3 1 right");
  Do("click Calendar_RadioButton_02");
  Do("set Calendar_Edit text Audit");
  Do("press Calendar_Panel_Choose_Blue left");
  Do("click Calendar_Button_Add");
  Do("calendar press 1 20 right");
  Do("set Calendar_Edit text First");
  Do("press Calendar_Panel_Choose_Yellow left");
  Do("click Calendar_Button_Add");
  EXPECT_EQ(Ask("calendar color 3 1"), "ok #ff0000 marked");  // the conflict colour
  EXPECT_TRUE(Ask("calendar color 1 20").endsWith(" marked"));
  EXPECT_EQ(Ask("calendar color 3 2"), Ask("calendar color 3 3"));  // a day without items
  EXPECT_EQ(CalendarItems(calPath),
            (QStringList{"1/20/2004 , YELLOW , First", "3/1/2004 , GREEN , Release", "3/1/2004 , BLUE , Audit"}));
  // One deleted through the item panel: the file rewritten, the day green again.
  Do("calendar press 3 1 right");
  Do("click Calendar_RadioButton_02");
  EXPECT_EQ(Get("Calendar_Edit text"), "Audit");
  Do("click Calendar_Button_Delete");
  EXPECT_EQ(CalendarItems(calPath), (QStringList{"1/20/2004 , YELLOW , First", "3/1/2004 , GREEN , Release"}));
  EXPECT_EQ(Ask("calendar color 3 1"), "ok #008000 marked");
  // A label edited and saved on the label panel.
  Do("press Calendar_Panel_Yellow right");
  ASSERT_EQ(Get("Calendar_RzPanel_Labels visible"), "true");
  Do("set Calendar_Edit_Label_Pink text Change freeze");
  Do("click Calendar_Button_LabelSave");
  EXPECT_EQ(Get("Calendar_Panel_Pink text"), "Change freeze");
  Do("press Main_Panel_Date left");
  EXPECT_EQ(Get("Main_Panel_Calendar visible"), "false");
  Mark("calendar");

  // ---- Tools: values in the base edits, up to the largest 64-bit value.
  Do("page 86");
  const quint64 max = std::numeric_limits<quint64>::max();
  const std::pair<int, quint64> typed[] = {{10, max}, {16, 0x8000000000000000ull}, {2, 5}, {8, 4294967296ull}};
  for (const auto& [base, v] : typed) {
    Do("click C_RzButton_Base_Clear");
    Do(QString("set C_Edit_Base%1 text %2").arg(base).arg(QString::fromStdString(ToChars(v, base))));
    for (int other : {2, 8, 10, 16})
      EXPECT_EQ(Get(QString("C_Edit_Base%1 text").arg(other)).toStdString(), ToChars(v, other))
          << v << " typed in base " << base;
  }
  // Keys outside the base are dropped.
  Do("click C_RzButton_Base_Clear");
  for (const char* k : {"1", "9", "7", "X"}) Do(QString("key C_Edit_Base8 %1 %2").arg(k, QString(k).toLower()));
  EXPECT_EQ(Get("C_Edit_Base8 text"), "17");
  EXPECT_EQ(Get("C_Edit_Base10 text"), "15");
  // A chart column sorted by its right-click panel, numbers as numbers.
  for (bool asc : {true, false}) {
    Do("rightclick C_StringAlignGrid_Ascii 5 0");
    ASSERT_EQ(Get("C_Panel_Sort visible"), "true");
    Do(asc ? "click C_RzBitBtn_SortAscend" : "click C_RzBitBtn_SortDescend");
    EXPECT_EQ(Get("C_Panel_Sort visible"), "false");
    const int rows = KavoValue(Ask("rows C_StringAlignGrid_Ascii")).toInt();
    ASSERT_EQ(rows, 257);
    // Ascending every row; descending a row in 15 (each cell is one request).
    int prev = asc ? -1 : 256, bad = 0;
    for (int r = 1; r < rows; r += asc ? 1 : 15) {
      const int v = KavoValue(Ask(QString("cell C_StringAlignGrid_Ascii 5 %1").arg(r))).toInt();
      if (asc ? v < prev : v > prev) ++bad;
      prev = v;
    }
    EXPECT_EQ(bad, 0) << (asc ? "ascending" : "descending");
  }
  // The stopwatch counts while started, and not once stopped.
  Do("click C_RzButton_TimerReset");
  EXPECT_EQ(Get("C_dxfTimer text"), "00:00:00");
  Do("click C_RzButton_TimerStart");
  EXPECT_EQ(Until("C_dxfTimer text", 30000, [](const QString& v) { return v >= "00:00:02"; }).left(6), "00:00:");
  Do("click C_RzButton_TimerStop");
  const QString stopped = Get("C_dxfTimer text");
  EXPECT_GE(stopped, QString("00:00:02"));
  QThread::msleep(1500);
  EXPECT_EQ(Get("C_dxfTimer text"), stopped);
  // A unit conversion there and back, and the definitions of the inch and the pound.
  Do("click Config_TabSheet_Ref_Conversions");
  Do("set C_RzSpinEdit_Precision value 6");
  ConvFrom("Inches");
  Do("set C_Tedit_ConvValue text 12.5");
  EXPECT_NEAR(Result("Millimeters"), 317.5, 1e-6);
  const double cm = Result("Centimeters");
  ConvFrom("Centimeters");
  Do(QString("set C_Tedit_ConvValue text %1").arg(cm, 0, 'f', 6));
  EXPECT_NEAR(Result("Inches"), 12.5, 1e-6);
  ConvFrom("Pounds");
  Do("set C_Tedit_ConvValue text 1");
  EXPECT_NEAR(Result("Grams"), 453.59237, 1e-6);
  Mark("tools");

  // ---- Page hints: every page's panel on hover, with its title, its items
  // list only where it has items, hidden by the next page switch (the mouse
  // still on the "?" panel).
  std::vector<int> wrong;
  Do("page 1");
  for (int p = 1; p <= 87; ++p) {
    if (p > 1) Do(QString("page %1").arg(p));
    const bool hidden = Get("Main_RzPanel_Hint visible") == "false" && Ask("page") == QString("ok %1").arg(p);
    Do("hintenter");
    const KavoPageHint* h = KavoPageHintOf(p);
    ASSERT_TRUE(h) << p;
    const bool ok = hidden && Get("Main_RzPanel_Hint visible") == "true" &&
                    Get("Main_Label_HintCaption text") == " " + h->Title &&
                    Get("Main_RzMemo_Hint plainText").section('\n', 0, 0) == h->Lines.value(0) &&
                    Get("Main_RzListView_Hint visible") == (h->Items.empty() ? "false" : "true");
    if (!ok) wrong.push_back(p);
  }
  Do("hintleave");
  EXPECT_TRUE(wrong.empty()) << "pages with a wrong hint: " << ::testing::PrintToString(wrong);
  // Click mode: hovering shows nothing, clicks toggle, a page switch hides.
  Do("set C_CheckBox_PageHelp checked true");
  EXPECT_EQ(Get("Main_RzPanel_HintDisplay toolTip"), "Click to toggle Page Hint on/off");
  Do("hintenter");
  EXPECT_EQ(Get("Main_RzPanel_Hint visible"), "false");
  Do("press Main_RzPanel_HintDisplay left");
  EXPECT_EQ(Get("Main_RzPanel_Hint visible"), "true");
  Do("hintleave");
  EXPECT_EQ(Get("Main_RzPanel_Hint visible"), "true");
  Do("press Main_RzPanel_HintDisplay left");
  EXPECT_EQ(Get("Main_RzPanel_Hint visible"), "false");
  Do("press Main_RzPanel_HintDisplay left");
  EXPECT_EQ(Get("Main_RzPanel_Hint visible"), "true");
  Do("page 84");
  EXPECT_EQ(Get("Main_RzPanel_Hint visible"), "false");
  Do("set C_CheckBox_PageHelp checked false");
  Mark("page hints");

  // ---- Lunch: the logo's right press opens it; a list with blank lines
  // saved gives dense keys.
  Do("page 1");
  Do("press Main_Image_Greymarsh right");
  ASSERT_EQ(Get("Lunch_Panel_Lunch visible"), "true");
  Do("click Lunch_Button_Config");
  Do("settext Lunch_Memo_Lunch \\n   \\nPizza Place\\n\\n  Noodle Bar  \\n");
  Do("click Lunch_Button_Save");
  {
    const QString ini = QString::fromLatin1(ReadFile(iniPath)).remove('\r');
    EXPECT_TRUE(ini.contains("[Lunch]\n0=Pizza Place\n1=Noodle Bar\n")) << ini.toStdString();
  }
  QSet<QString> seen;
  for (int i = 0; i < 40; ++i) {
    Do("click Lunch_Button_Find");
    seen << Get("Lunch_Panel_Where text");
  }
  EXPECT_EQ(seen, (QSet<QString>{"Pizza Place", "Noodle Bar"}));
  // A long name in a smaller font that fits, never below 4 points.
  const int width = Get("Lunch_Panel_Where width").toInt();
  for (const QString& name : {QString("The Very Long Name Of A Restaurant Down The Road"), QString(400, 'W')}) {
    Do("settext Lunch_Memo_Lunch " + name);
    Do("click Lunch_Button_Find");
    ASSERT_EQ(Get("Lunch_Panel_Where text"), name);
    const QStringList font = Get("Lunch_Panel_Where font").split(',');
    ASSERT_GE(font.size(), 2);
    const int size = font[1].toInt();
    EXPECT_GE(size, 4) << name.toStdString();
    EXPECT_LT(size, 12) << name.toStdString();
    if (name.size() == 400) {
      EXPECT_EQ(size, 4);
    } else {
      EXPECT_LE(LB_TextWidth(font[0], size, true, name), width - 2);
    }
  }
  // An empty list: an empty result.
  Do("settext Lunch_Memo_Lunch");
  Do("click Lunch_Button_Find");
  EXPECT_EQ(Get("Lunch_Panel_Where text"), "");
  Do("click Lunch_Button_Close");
  EXPECT_EQ(Get("Lunch_Panel_Lunch visible"), "false");
  Mark("lunch");

  // ---- The next start: the zone's place, the calendar's items and label back.
  KavoClose(client, sock);
  ASSERT_EQ(client.state(), QProcess::NotRunning);
  Mark("closed");
  ASSERT_TRUE(Start(QByteArray()));
  Mark("the second start's hook answers");
  ASSERT_EQ(Until("Main_Panel_System text", 120000, [](const QString& v) { return v == "HA1"; }), "HA1");
  Mark("connected again");
  EXPECT_EQ(Get("TZ_RzComboBox_Cities currentIndex"), "1");
  Do("press Main_Panel_Time left");
  EXPECT_EQ(ZoneShift(), 9 * 3600 + 1800);
  EXPECT_EQ(CalendarItems(calPath), (QStringList{"1/20/2004 , YELLOW , First", "3/1/2004 , GREEN , Release"}));
  EXPECT_EQ(Get("Calendar_Panel_Pink text"), "Change freeze");
  Do("press Main_Panel_Date left");
  Do("calendar year 2004");
  EXPECT_EQ(Ask("calendar color 3 1"), "ok #008000 marked");
  EXPECT_TRUE(Ask("calendar color 1 20").endsWith(" marked"));
  Mark("the second start");
  KavoClose(client, sock);  // before its folder goes
}

}  // namespace
