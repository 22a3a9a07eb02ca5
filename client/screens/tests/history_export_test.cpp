// The Export Data page in the window over reply blocks written through the
// shared reply layouts: a CPU export to text and HTML (rows, the stop, the
// day limit, escaping), Clear in the middle of an export (no partial file,
// an earlier file untouched), and scripts saved from the panel and run as
// the command line runs them (the file of the "<date>" rule, the exit
// status, bad values and an unknown system).
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_export.h"
#include "server/wire/layouts/wire_layouts.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

using Fields = std::vector<std::pair<int, QByteArray>>;

// The values are laid over the base reply at their layout offsets. Each one replaces just as many
// bytes as it has, so the block keeps its length, and a value shorter than its field leaves the
// rest of that field as ReplyBlock filled it. In these tests stream '0' carries a record with more
// to come and '2' ends the answer.
QByteArray Block(const QByteArray& req, const WIRE_LAYOUT& l, char stream, bool first, const Fields& f = {}) {
  QByteArray r = TKavoFakeServer::ReplyBlock(req, l.length, l.resend, '0', stream);
  r[37] = first ? 'T' : 'F';
  for (const auto& [o, v] : f) r.replace(o, v.size(), v);
  return r;
}
// Zero-filled on the left: Num(10, 10) gives "0000000010". A number with more than w digits is not
// cut and would run into the next field.
QByteArray Num(long long v, int w) { return QByteArray::number(v).rightJustified(w, '0'); }
// Blank-filled on the right and, unlike Num, cut at w, so a long text cannot spill into the field
// after it.
QByteArray Txt(const char* t, int w) { return QByteArray(t).leftJustified(w, ' ', true); }

// The "<missing>" text keeps a file that cannot be opened apart from an empty one when a check
// fails.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Runs the page without a network: each request the client sends lands in sent, the test answers
// it through Reply, and the effect is checked on the very next line. Exit statuses land in exits
// instead of ending the program, so a test can go on after a script's end and also see that
// nothing ended twice.
class HistoryExport : public ::testing::Test {
 protected:
  // The order matters: the export page takes the lists object of the history screens, and the
  // sender must be in place before Load, which counts the requests it causes.
  void SetUp() override {
    f = StartKavo({"log"});
    ASSERT_TRUE(f->Started());
    h = KavoHistory_Install(*f);
    e = KavoHistoryExport_Install(*f, h->Lists);
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    // Stands in for the save dialog. It reads target when the page asks for a name, so a test may
    // change target up to the click on Export.
    e->SaveFileName = [this](const QString&, const QString&, const QString&, const QString&) { return target; };
    e->EndClient = [this](int status) { exits << status; };
    target = dir.filePath("cpu.txt");
    Load();
  }
  // G_Export_File is no member of the fixture. A test that stops at a failed ASSERT can leave an
  // export under way, which must not reach into the next test.
  void TearDown() override { G_Export_File.Abandon(); }
  void Reply(const QByteArray& b) { f->Session().MsgCtrl().UT_MsgCtrl_Check(b); }
  // The message code is the six characters at offset 12, so "000245" gives 245; text that is no
  // number gives 0.
  static int Code(const QByteArray& m) { return m.mid(12, 6).toInt(); }

  // The lists as a server with one database answers them.
  void Load() {
    // One request leads to the next: the 242 answer, an end block without data, makes the client
    // ask for the databases with 241. The tests need this done first, as their exports and scripts
    // pick database 0 of the list.
    sent.clear();
    h->Lists->Request_Hist_Item_Names();
    ASSERT_EQ(sent.size(), 1);
    Reply(Block(sent.last(), L242::LAYOUT, '2', true));
    ASSERT_EQ(sent.size(), 2);
    // Kept as a copy because both 241 replies must answer this same request, whatever is added to
    // sent in between.
    const QByteArray q241 = sent.last();
    Reply(Block(q241, L241::LAYOUT, '0', true,
                {{L241::DB_NBR.offset, "1"}, {L241::DB_INTERVAL_TEXT.offset, Txt("HST01DB 10 Seconds", 40)},
                 {L241::DB_INTERVAL_SECS.offset, Num(10, 10)}}));
    Reply(Block(q241, L241::LAYOUT, '2', false));
    // Leaves sent empty, so that a test counts its own requests only.
    sent.clear();
  }
  // The interval is 20 digits, yyyymmddhhmmss and six more for the fraction of a second; the GMT
  // field takes the first 14. Local time and GMT are thus the same here. The counters are the same
  // in each record, so rows differ only by time and CPU.
  static QByteArray Cpu(const QByteArray& req, const char* interval, const char* cpu) {
    using namespace L245;
    return Block(req, LAYOUT, '0', false,
                 {{INTERVAL_TIME.offset, interval},
                  {INTERVAL_GMT.offset, QByteArray(interval).left(14)},
                  {CPU.offset, cpu},
                  {ELAPSED.offset, Txt("0000000010.000000", 20)},
                  {BUSY.offset, Txt("0000000002.500000", 20)},
                  {PAGE_FAULTS.offset, Num(1000, 20)}});
  }
  // Starts a CPU export of 2026/03/02 (a Monday) 12:00:00 to 12:01:00.
  QByteArray StartCpuExport(bool html) {
    e->HE_Type[0]->click();
    (html ? e->HE_RzRadioButton_HTML : e->HE_RzRadioButton_TabDelimited)->setChecked(true);
    e->HE_DateTimePicker_ExportStartDate->setDate(QDate(2026, 3, 2));
    e->HE_DateTimePicker_ExportStartTime->setTime(QTime(12, 0));
    e->HE_DateTimePicker_ExportStopDate->setDate(QDate(2026, 3, 2));
    e->HE_DateTimePicker_ExportStopTime->setTime(QTime(12, 1));
    sent.clear();
    e->HE_RzButton_Export->click();
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    // The empty array returned on failure avoids calling last() on an empty list; the caller's
    // check of the code then fails.
    EXPECT_EQ(sent.size(), 1);
    return sent.isEmpty() ? QByteArray() : sent.last();
  }

  KavoHome home;  // the actions log on its desktop
  QTemporaryDir dir;
  QString target;
  std::unique_ptr<TForm_KAVO> f;
  TKavoHistoryScreens* h = nullptr;
  TKavoHistoryExport* e = nullptr;
  QList<QByteArray> sent;
  QList<int> exits;
};

TEST_F(HistoryExport, CpuExportToTextWritesOneRowPerRecordBeforeTheStop) {
  EXPECT_TRUE(e->HE_GroupBox_1st->isEnabled());
  const QByteArray q = StartCpuExport(false);
  ASSERT_EQ(Code(q), 245);
  EXPECT_EQ(q.mid(200, 20), "20260302120000000000");
  EXPECT_EQ(q.mid(220, 4), "21* ");
  // The page's state is 1 while the export waits for replies and 2 once it has finished.
  EXPECT_EQ(f->CtrlOf("HE").State, 1);
  // isVisible() is also false when a parent window is not shown, so the second half accepts a
  // button that is merely not hidden itself.
  EXPECT_TRUE(e->HE_Button_Cancel->isVisible() || !e->HE_Button_Cancel->isHidden());
  Reply(Cpu(q, "20260302120000000000", "00"));
  EXPECT_EQ(e->HE_Panel_Status->text(), " Exporting Record: 2026/03/02 12:00:00");
  Reply(Cpu(q, "20260302120030000000", "01"));
  // 12:00:30 is half of the one-minute range, so the bar follows the record's time and not the
  // number of records, which is unknown until the end.
  EXPECT_GT(e->HE_ProgressBar->value(), 400);
  // The record at the stop ends the export and is not written.
  Reply(Cpu(q, "20260302120100000000", "02"));
  EXPECT_EQ(e->HE_Panel_Status->text(), " Export finished to " + target);
  EXPECT_EQ(f->CtrlOf("HE").State, 2);
  const QList<QByteArray> lines = ReadAll(target).split('\n');
  ASSERT_EQ(lines.size(), 4);  // header, two rows, the rest after the last line end
  EXPECT_TRUE(lines[0].startsWith("System(rated/sec)\tDate\tTime\tLCT/GMT\tCPU\tBusy Time%(r)\t"));
  EXPECT_TRUE(lines[0].endsWith("\t\r"));
  // Splitting at '\n' leaves the '\r' of the line end on the row; chopped(1) takes it off before
  // the columns are split.
  const QList<QByteArray> c = lines[1].chopped(1).split('\t');
  ASSERT_EQ(c.size(), 32);
  EXPECT_EQ(c[1], "2026/03/02");
  EXPECT_EQ(c[2], "12:00:00");
  EXPECT_EQ(c[4], "0");
  EXPECT_EQ(c[5], "25.00");   // 2.5 s busy of 10 s
  EXPECT_EQ(c[10], "100.00");  // 1000 faults in 10 s
  EXPECT_TRUE(lines[2].contains("\t2026/03/02\t12:00:30\tLCT\t1\t"));
  EXPECT_TRUE(lines[3].isEmpty());
  // A late reply of the export finds no slot.
  Reply(Cpu(q, "20260302120010000000", "03"));
  // Still the three line ends of the header and two rows: the time 12:00:10 lies within the range,
  // so only the finished export keeps this record out.
  EXPECT_EQ(ReadAll(target).count('\n'), 3);
}

TEST_F(HistoryExport, DayLimitSearchesAndHtmlEscapesTheServersTexts) {
  e->HE_RzCheckBox_SetLimits->click();
  e->HE_CheckBox_AllDays->click();
  e->HE_CheckBox_Day[1]->setChecked(false);  // Monday
  target = dir.filePath("proc.html");
  e->HE_Type[2]->click();
  e->HE_RzRadioButton_HTML->setChecked(true);
  // The range of 2 to 4 March takes in both records below, so only the day limit can hold back the
  // one of Monday the 2nd.
  e->HE_DateTimePicker_ExportStartDate->setDate(QDate(2026, 3, 2));
  e->HE_DateTimePicker_ExportStartTime->setTime(QTime(0, 0));
  e->HE_DateTimePicker_ExportStopDate->setDate(QDate(2026, 3, 4));
  e->HE_DateTimePicker_ExportStopTime->setTime(QTime(0, 0));
  sent.clear();
  e->HE_RzButton_Export->click();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray q = sent.last();
  ASSERT_EQ(Code(q), 246);
  using namespace L246;
  // The program name carries tags of its own, so that escaping is tested in more than one column.
  auto proc = [&](const char* at, const char* name) {
    return Block(q, LAYOUT, '0', false,
                 {{INTERVAL_TIME.offset, at}, {PROCESS_NAME.offset, Txt(name, 8)}, {CPU.offset, "01"},
                  {PIN.offset, "00042"}, {PROGRAM_FILE.offset, Txt("/bin/<b>x</b>", 47)}});
  };
  Reply(proc("20260302100000000000", "$MON"));
  // A record outside the day limit is still read and moves the status on, as "Searching" instead
  // of "Exporting", but leaves no row.
  EXPECT_EQ(e->HE_Panel_Status->text(), " Searching Record: 2026/03/02 10:00:00");
  Reply(proc("20260303100000000000", "$<b>"));
  EXPECT_EQ(e->HE_Panel_Status->text(), " Exporting Record: 2026/03/03 10:00:00");
  // The end block has a time but no process. It closes the table, and the count of two rows below
  // shows that it is not written as a record.
  Reply(Block(q, LAYOUT, '2', false, {{INTERVAL_TIME.offset, "20260303100010000000"}}));
  const QByteArray html = ReadAll(target);
  EXPECT_TRUE(html.startsWith("<table border=1>\r\n <tr>\r\n  <th align=left> System(rated/sec) </th>\r\n"));
  EXPECT_TRUE(html.endsWith(" </tr>\r\n\r\n </table>\r\n\r\n"));
  EXPECT_FALSE(html.contains("$MON"));
  EXPECT_TRUE(html.contains("   <td align=left> $&lt;b&gt; </td>\r\n"));
  EXPECT_TRUE(html.contains("> /bin/&lt;b&gt;x&lt;/b&gt; </td>"));
  // The page's own markup has no <b>, so one found here could only come from a server text written
  // unescaped.
  EXPECT_FALSE(html.contains("<b>"));
  EXPECT_EQ(html.count(" <tr>\r\n"), 2);  // the header and one row
}

TEST_F(HistoryExport, ClearInTheMiddleLeavesTheEarlierFileAsItWas) {
  {
    // The target exists before the export starts, which shows that the rows do not go into it
    // before the export has finished.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier export\r\n");
  }
  const QByteArray q = StartCpuExport(false);
  Reply(Cpu(q, "20260302120000000000", "00"));
  e->HE_Button_Clear->click();
  EXPECT_EQ(e->HE_Panel_Status->text(), " Error occured - Export stopped prematurely");
  EXPECT_EQ(ReadAll(target), "earlier export\r\n");
  // The folder holds nothing but the earlier file, so no working file of the stopped export stays
  // behind either.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cpu.txt"});
  // Clear with nothing under way shows nothing.
  e->HE_Button_Clear->click();
  EXPECT_EQ(e->HE_Panel_Status->text(), "");
  // Cancel stops the same way.
  const QByteArray q2 = StartCpuExport(false);
  Reply(Cpu(q2, "20260302120000000000", "00"));
  e->HE_Button_Cancel->click();
  EXPECT_EQ(ReadAll(target), "earlier export\r\n");
  EXPECT_TRUE(e->HE_RzButton_Export->isEnabled());
}

TEST_F(HistoryExport, ScriptSavedFromThePanelRunsLikeTheCommandLine) {
  e->HE_Button_Script->click();
  e->HE_Date[0]->click();  // Today
  e->HE_SType[0]->click();  // CPU
  e->HE_DateTimePicker_Start->setTime(QTime(0, 0));
  e->HE_DateTimePicker_Stop->setTime(QTime(23, 59, 59));
  e->HE_RzCheckBox_ScriptItemsLimit->click();
  // Items count from 0, so item 3 is the LCT/GMT column. It is saved as the '.' at position 3 of
  // "EEE.E", and the header then goes from Time straight to CPU.
  e->HE_RzCheckList_ScriptItems->item(3)->setCheckState(Qt::Unchecked);
  // Both parts of the name rule in one: "<date>" becomes the day as yyyymmdd and the ':' becomes
  // '_', so on 2 March 2026 the file is CPU20260302_x.txt.
  e->HE_Edit_OutputName->setText(dir.filePath("CPU<date>:x.txt"));
  // The section name is the upper case form with '_' for the blank, "Script-DAILY_CPU"; the run
  // below finds it by the lower case "daily_cpu".
  e->HE_Edit_Save_Script->setText("daily cpu");
  ASSERT_TRUE(e->HE_RzButton_SaveScript->isEnabled());
  e->HE_RzButton_SaveScript->click();
  EXPECT_EQ(f->Ini()->ReadString("Script-DAILY_CPU", "CPU"), "ALL");
  EXPECT_EQ(f->Ini()->ReadString("Script-DAILY_CPU", "ExportItems").left(5), "EEE.E");
  // The command line's run.
  f->G_Script_Name = "daily_cpu";
  sent.clear();
  e->DrillDown("Run_Script", {"daily_cpu"});
  ASSERT_EQ(sent.size(), 1);
  const QByteArray q = sent.last();
  ASSERT_EQ(Code(q), 245);
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  EXPECT_EQ(q.mid(200, 20), today.toLatin1() + "000000000000");
  Reply(Cpu(q, (today + "010000000000").toLatin1().constData(), "00"));
  EXPECT_EQ(e->HE_RzPanel_InfoDate->text(), "Date=" + QDate::currentDate().toString("yyyy/MM/dd"));
  Reply(Block(q, L245::LAYOUT, '2', false, {{L245::INTERVAL_TIME.offset, (today + "020000000000").toLatin1()}}));
  EXPECT_EQ(exits, QList<int>{0});
  EXPECT_EQ(e->HE_RzPanel_Info->text(), "Finished");
  const QByteArray file = ReadAll(dir.filePath("CPU" + today + "_x.txt"));
  const QList<QByteArray> lines = file.split('\n');
  // The header, one row and the empty rest after the last line end.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].startsWith("System(rated/sec)\tDate\tTime\tCPU\t"));  // column 3 left out
}

TEST_F(HistoryExport, AfterAScriptRunsThePageTellsOfTheScriptsFileAndRows) {
  // The page's own export first: two rows to cpu.txt.
  const QByteArray q = StartCpuExport(false);
  Reply(Cpu(q, "20260302120000000000", "00"));
  Reply(Cpu(q, "20260302120010000000", "01"));
  Reply(Cpu(q, "20260302120100000000", "02"));
  ASSERT_EQ(e->HE_Panel_Status->text(), " Export finished to " + target);
  ASSERT_EQ(e->HE_Label_Rows->text(), "Rows written: 2");
  // Then a saved script of three rows to its own file.
  KavoHeScript s;
  // The script must name the monitored system; one that names a system not configured ends with a
  // failure before any request.
  s.System = e->HE_RzPanel_System->text();
  s.Date = KavoHeDateRule::Today;
  s.Type = KavoHeScriptType::CPU;
  s.TypeValue = "ALL";
  s.Db = 0;
  s.File = dir.filePath("script.txt");
  ASSERT_TRUE(KavoHeSaveScript(*f->Ini(), "THREE", s));
  // KavoHeSaveScript writes only to the settings, so the name must be added to the list by hand
  // before it can be chosen.
  e->HE_RzComboBox_ScriptName->addItem("THREE");
  e->HE_RzComboBox_ScriptName->setCurrentIndex(e->HE_RzComboBox_ScriptName->findText("THREE"));
  // Called directly for its result: false means the script's values were refused, with the reason
  // in Script_Error.
  ASSERT_TRUE(e->HE_RzComboBox_ScriptNameChange()) << e->Script_Error.toStdString();
  sent.clear();
  e->HE_RzButton_ExecuteClick();
  ASSERT_EQ(sent.size(), 1);
  const QByteArray qs = sent.last();
  // The count starts again with the script's export, so the two rows of the page's export are not
  // added to its three.
  EXPECT_EQ(e->HE_Label_Rows->text(), "Rows written: 0");
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  for (const char* at : {"010000", "011000", "012000"})
    Reply(Cpu(qs, (today + at + "000000").toLatin1().constData(), "00"));
  EXPECT_EQ(e->HE_Label_Rows->text(), "Rows written: 3");
  Reply(Block(qs, L245::LAYOUT, '2', false, {{L245::INTERVAL_TIME.offset, (today + "020000000000").toLatin1()}}));
  EXPECT_EQ(e->HE_RzPanel_Info->text(), "Finished");
  EXPECT_EQ(e->HE_Panel_Status->text(), " Export finished to " + dir.filePath("script.txt"));
  EXPECT_EQ(e->HE_Label_Rows->text(), "Rows written: 3");
  EXPECT_EQ(ReadAll(dir.filePath("script.txt")).count('\n'), 4);  // the header and three rows
  EXPECT_TRUE(exits.isEmpty()) << "a script run from the panel leaves the client open";
}

TEST_F(HistoryExport, CommandLineScriptsWithBadValuesOrAnotherSystemEndWithAFailure) {
  TKavoIni& ini = *f->Ini();
  KavoHeScript s;
  s.Type = KavoHeScriptType::CPU;
  s.TypeValue = "ALL";
  s.Db = 0;
  s.File = dir.filePath("x.txt");
  ASSERT_TRUE(KavoHeSaveScript(ini, "BADCPU", s));
  // The script is saved whole first and then one value is overwritten, as an edit of the settings
  // file would do, so the CPU value is the only thing wrong.
  ini.WriteString("Script-BADCPU", "CPU", "seven");
  s.System = "\\ELSEWHERE";
  ASSERT_TRUE(KavoHeSaveScript(ini, "OTHER", s));
  e->HE_RzComboBox_ScriptName->addItem("BADCPU");
  e->HE_RzComboBox_ScriptName->addItem("OTHER");
  f->G_Script_Name = "BADCPU";
  sent.clear();
  e->DrillDown("Run_Script", {"BADCPU"});
  EXPECT_EQ(exits, QList<int>{2});
  EXPECT_TRUE(e->Script_Error.contains("seven"));
  EXPECT_TRUE(sent.isEmpty());
  // Another helper instance for the second script.
  auto* e2 = new TKavoHistoryExport(*f, h->Lists, f.get());
  e2->CreateControls();
  // EndClient belongs to each instance and must be set again. Both add to the same exits, hence
  // the 2 of the first script followed by the 3 of this one.
  e2->EndClient = [this](int status) { exits << status; };
  e2->HE_RzComboBox_ScriptName->addItem("OTHER");
  f->G_Script_Name = "OTHER";
  e2->DrillDown("Run_Script", {"OTHER"});
  EXPECT_EQ(exits, (QList<int>{2, 3}));
  EXPECT_TRUE(e2->Script_Error.contains("not configured"));
  // Both scripts name this file, so one check shows that neither got as far as writing it.
  EXPECT_FALSE(QFile::exists(dir.filePath("x.txt")));
}

TEST_F(HistoryExport, ACommandLineScriptsExportCutOffEndsTheClientWithAFailure) {
  // The ways a script's export can be stopped before its end, with the
  // status and reason the client ends with.
  struct Way {
    const char* name;
    // Run after the first record was answered, so each way hits an export that already has a row.
    std::function<void()> cut;
    int status;
    const char* why;
  } ways[] = {
      {"Clear", [this] { e->HE_Button_Clear->click(); }, 6, "the export was cleared"},
      {"Cancel", [this] { e->HE_Button_Cancel->click(); }, 6, "the export was cancelled"},
      {"an export of the page", [this] { StartCpuExport(false); }, 6, "an export started from the page took its place"},
      // Last: the change of system empties the history lists.
      {"a change of system", [this] { f->Clear_Change_Systems(); }, 5, "the monitored system changed during the export"},
  };
  {
    QFile old(dir.filePath("cpu.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("earlier export\r\n");
  }
  KavoHeScript s;
  s.System = e->HE_RzPanel_System->text();
  s.Date = KavoHeDateRule::Today;
  s.Type = KavoHeScriptType::CPU;
  s.TypeValue = "ALL";
  s.Db = 0;
  s.File = dir.filePath("cpu.txt");
  ASSERT_TRUE(KavoHeSaveScript(*f->Ini(), "DAILY", s));
  e->HE_RzComboBox_ScriptName->addItem("DAILY");
  e->HE_RzComboBox_ScriptName->setCurrentIndex(e->HE_RzComboBox_ScriptName->findText("DAILY"));
  // The page's own export gets another file than the script. Otherwise the third way would have
  // both exports aim at cpu.txt, and its text would not show which one left it alone.
  target = dir.filePath("page.txt");
  const QString today = QDate::currentDate().toString("yyyyMMdd");
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    // Loads the script anew in each round, since the way before may have changed the page's
    // fields, as StartCpuExport does with its dates.
    ASSERT_TRUE(e->HE_RzComboBox_ScriptNameChange()) << e->Script_Error.toStdString();
    exits.clear();
    sent.clear();
    f->G_Script_Name = "DAILY";
    e->HE_RzButton_ExecuteClick();
    ASSERT_EQ(sent.size(), 1);
    Reply(Cpu(sent.last(), (today + "010000000000").toLatin1().constData(), "00"));
    ASSERT_TRUE(exits.isEmpty());
    w.cut();
    // Exactly one status per cut: the client must be told to end once, although a cut may touch
    // both the script's export and the page.
    ASSERT_EQ(exits, QList<int>{w.status});
    const QString reason = QString("Script DAILY: ") + w.why + "; " + dir.filePath("cpu.txt") + " was not written";
    EXPECT_EQ(e->Script_Error, reason);
    EXPECT_TRUE(KavoHome::Read(home.Desktop() + "KAVO-Actions.Log").contains(reason.toUtf8()));
    EXPECT_EQ(e->HE_RzPanel_Info->text(), "Export Failed");
    EXPECT_EQ(ReadAll(dir.filePath("cpu.txt")), "earlier export\r\n");
    // What follows (the screens' clear, the page's own export) ends nothing more.
    e->HE_Button_Clear->click();
    // In the round where the page's export took over, that export is still under way here.
    // Clearing it must neither end the client again nor leave page.txt behind.
    EXPECT_EQ(exits.size(), 1);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"cpu.txt"});
    // Back to the panel's state, so the next round loads its script without counting as a command
    // line run until the name is set again.
    f->G_Script_Name.clear();
  }
}

TEST(HistoryExportDialog, TheDefaultSuffixFollowsTheChosenFilter) {
  QFileDialog d;
  // Qt's own dialog is used, so the test does not depend on the platform's; it is never shown, and
  // emitting filterSelected takes the place of a user's choice.
  d.setOption(QFileDialog::DontUseNativeDialog);
  TKavoHistoryExport::PrepareSaveDialog(d, "HTML files (*.html)");
  EXPECT_EQ(d.defaultSuffix(), "html");
  emit d.filterSelected("Text files (*.txt)");
  EXPECT_EQ(d.defaultSuffix(), "txt");
  emit d.filterSelected("HTML files (*.html)");
  EXPECT_EQ(d.defaultSuffix(), "html");
  EXPECT_EQ(TKavoHistoryExport::DefaultSuffixOf("Text files (*.txt)"), "txt");
  // The pattern "*" has no suffix to take, so the text export's "txt" is used.
  EXPECT_EQ(TKavoHistoryExport::DefaultSuffixOf("All files (*)"), "txt");
}

}  // namespace
