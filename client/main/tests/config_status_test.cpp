// The Status page: a 300 reply laid out on its panels and grids, the
// history fill of a database with and without a size, the logon-command
// flag showing and hiding the FTP tab, and the change of a database's
// maximum extents through the pop-up and the change-number panel (307).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QRegularExpression>
#include <QTest>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_config_report.h"
#include "client/main/kavo_config_status.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {

// The bytes at the offset are replaced by just as many, so the message keeps its length and the
// fields behind it do not move.
void Put(QByteArray& r, int at, const QByteArray& text) { r.replace(at, text.size(), text); }

// A 300 reply with two history databases: one 45 of 100 MB full, one of no size.
QByteArray Reply300(char logons_disabled = 'F') {
  QByteArray r = UT_Init_Msg(TKavoConfigStatusScreen::kReplyLength, 300);
  // '0' marks a good reply; the tests set this byte to '2' to get an error reply from the same
  // data.
  r[kHdrErrorIndicator] = '0';
  Put(r, 467, QByteArray(1, logons_disabled));
  Put(r, 3905, "T");
  Put(r, 3775, "00150");
  Put(r, 6003, "0000005.00");
  Put(r, 6021, "0000000000000250000");
  Put(r, 5946, "0000000000001048576");
  Put(r, 568, "$JQTCP");
  Put(r, 615, "$ZTC0");
  Put(r, 662, "0000002000");
  Put(r, 4978, "$SPLS");
  Put(r, 5824, "T");
  // History entries lie 268 bytes apart, so the second starts at 4174. Inside an entry the name is
  // at 0, the maximum size at +47, the current size at +57, the label at +67, the maximum extents
  // at +167 and the allocated extents at +177.
  const int h1 = 3906, h2 = 3906 + 268;
  // The final dot is wanted here: the grid and the report show the name with it, while request 307
  // must send it without.
  Put(r, h1, "$DATA.KAVOHIST.HST01DB.");
  Put(r, h1 + 47, "0000000100");
  Put(r, h1 + 57, "0000000045");
  Put(r, h1 + 67, "1 day");
  Put(r, h1 + 167, "0000000200");
  Put(r, h1 + 177, "0000000012");
  Put(r, h2, "$DATA.KAVOHIST.HST02DB");
  // A maximum of zero gives nothing to divide by, which is the case of a database with no size.
  Put(r, h2 + 47, "0000000000");
  Put(r, h2 + 57, "0000000000");
  Put(r, h2 + 167, "0000000016");
  return r;
}

TEST(ConfigStatus, FieldTextsAndTheFillPercent) {
  const QByteArray r = Reply300();
  // Leading zeros go, but one blank stays behind the number: "0000005.00" gives "5.00 ", and
  // "00150" gives "150 ". The panels show the same text, blank included.
  EXPECT_EQ(KavoCnfText(r, 6003, 10, KavoCnfFormat::TrimZero), "5.00 ");
  EXPECT_EQ(KavoCnfText(r, 3775, 5, KavoCnfFormat::TrimZero), "150 ");
  EXPECT_EQ(KavoCnfText(r, 467, 1, KavoCnfFormat::Char), "F");
  EXPECT_EQ(KavoCnfText(r.left(6000), 6003, 10, KavoCnfFormat::TrimZero), "");  // past the end
  struct Case {
    const char *Current, *Max;
    int Percent;
  };
  // The result is a whole number, so 1 of 3 gives 33, and commas in the numbers are ignored. A
  // maximum of zero, or a blank on either side, gives -1 for "no percentage". It is not capped:
  // 200 of 100 gives 200.
  for (const Case& c : {Case{"45", "100", 45}, Case{"45,000", "100,000", 45}, Case{"1", "3", 33},
                        Case{"5", "0", -1}, Case{"", "10", -1}, Case{"7", " ", -1}, Case{"200", "100", 200}})
    EXPECT_EQ(KavoHistoryFullPercent(c.Current, c.Max), c.Percent) << c.Current << " of " << c.Max;
}

TEST(ConfigStatus, Request307NamesTheFileWithoutAFinalDotAndHoldsTheExtents) {
  struct Case {
    const char* File;
    int Extents;
    const char *Name, *Number;
  };
  // Blanks around the name are dropped first, then one final dot. The extents are held between 16
  // and 978, so 5 is sent as 00016 and 5000 as 00978, while 300 passes unchanged.
  for (const Case& c : {Case{" $DATA.KAVOHIST.HST01DB. ", 300, "$DATA.KAVOHIST.HST01DB", "00300"},
                        Case{"$DATA.H.F", 5, "$DATA.H.F", "00016"}, Case{"$DATA.H.F", 5000, "$DATA.H.F", "00978"}}) {
    const QByteArray m = KavoRequest307("ID-7", c.File, c.Extents);
    // A wrong length ends the test here, before the checks below index up to byte 722.
    ASSERT_EQ(m.size(), 723);
    EXPECT_EQ(m.mid(kHdrSubMsgNbr, 6), "000307");
    EXPECT_EQ(m.mid(kHdrRequestContext, 4), "ID-7");
    EXPECT_EQ(m.mid(200, 47).trimmed(), c.Name);
    // The 'T' at 336 stands directly before the five digits at 337 to 341. Blanks fill 342 to 721,
    // and '<' closes the message at 722.
    EXPECT_EQ(m[336], 'T');
    EXPECT_EQ(m.mid(337, 5), c.Number);
    EXPECT_EQ(m[722], '<');
    EXPECT_EQ(m.mid(342, 380).trimmed(), "");
  }
}

// Members are built in the order written and destroyed in reverse, so home exists before the form
// starts and until after it is gone. Keep home above f, and f above screen, which is looked up
// through it.
struct StatusPage : ::testing::Test {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo();
  // The cast gives null if page 82 holds another kind of screen; SetUp checks this before a test
  // body uses the pointer.
  TKavoConfigStatusScreen* screen = dynamic_cast<TKavoConfigStatusScreen*>(&f->ScreenOfPage(82));
  QList<QByteArray> sent;
  void SetUp() override {
    ASSERT_NE(screen, nullptr);
    // Outgoing messages are collected in sent and reported as delivered. No reply comes by itself:
    // each test hands one to Process_SC1 or Process_FFAH directly.
    f->Session().MsgCtrl().SetSender([this](const QByteArray& m) {
      sent << m;
      return true;
    });
    f->resize(800, 572);
    // Qt calls a widget visible only when its parents are shown too, so the later isVisible checks
    // on the change panel need the form on screen.
    f->show();
    f->Change_Page(82, 1);
  }
  QString Text(const char* panel) { return f->C<QLabel>(panel)->text(); }
  // A cell without an item reads as an empty text, so the tests need not tell a missing item from
  // a blank one.
  QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
  bool FtpTabShown() {
    QWidget* s = f->C("Systems_TabSheet_FTP");
    // The sheet's direct parent need not be the tab widget, so the search climbs until it meets
    // one. With no tab widget above the sheet the answer is false.
    for (QWidget* p = s->parentWidget(); p; p = p->parentWidget())
      if (auto* t = qobject_cast<QTabWidget*>(p)) return t->isTabVisible(t->indexOf(s));
    return false;
  }
};

TEST_F(StatusPage, UpdateSendsA300AndTheReplyFillsThePage) {
  screen->C_RzButton_Update->click();
  ASSERT_EQ(sent.size(), 1);
  // The request is 241 bytes long, so the '<' at index 240 is its last byte.
  EXPECT_EQ(sent[0].size(), 241);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000300");
  EXPECT_EQ(sent[0][240], '<');
  screen->Process_SC1(Reply300());
  EXPECT_EQ(Text("C_Panel_Interval"), "5.00 ");
  EXPECT_EQ(Text("C_Panel_PriBatch"), "150 ");
  EXPECT_EQ(Text("C_Panel_HistoryActive"), "T");
  EXPECT_EQ(Text("C_Panel_JQTCPName"), "$JQTCP");
  EXPECT_TRUE(Text("C_Panel_ServerStatus").startsWith(" data collected "));
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_TCPIP, 0, 0), "$ZTC0");
  // The grid text has no blank behind it, unlike the panels: "0000002000" becomes "2000".
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_TCPIP, 0, 1), "2000");
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_Spooler, 0, 0), "$SPLS");
  EXPECT_EQ(Cell(screen->C_StringAlignGrid_Spooler, 0, 1), "T");
  QTableWidget* h = screen->C_StringAlignGrid_History;
  EXPECT_EQ(Cell(h, 0, 0), "$DATA.KAVOHIST.HST01DB.");
  // 45 of 100 from the first entry; columns 4 and 5 hold the two numbers the percentage is made
  // from.
  EXPECT_EQ(Cell(h, 0, 2), "45%");
  EXPECT_EQ(Cell(h, 0, 4), "45");
  EXPECT_EQ(Cell(h, 0, 5), "100");
  EXPECT_EQ(Cell(h, 0, 6), "12");
  EXPECT_EQ(Cell(h, 0, 7), "200");
  EXPECT_EQ(Cell(h, 0, 1), "1 day");
  // A database of no size: 0 per cent and no bar.
  EXPECT_EQ(Cell(h, 1, 2), "0%");
  // The cell says 0%, yet the same two cell texts give -1, which tells "no size" apart from a
  // database that is really empty.
  EXPECT_EQ(KavoHistoryFullPercent(Cell(h, 1, 4), Cell(h, 1, 5)), -1);
  // The reply carries two databases, so the third row must stay blank.
  EXPECT_EQ(Cell(h, 2, 0), "");
  // An error reply leaves the page as it was.
  QByteArray err = Reply300();
  err[kHdrErrorIndicator] = '2';
  // The interval differs from the one on show, so a page wrongly filled from the error reply would
  // read 9.00.
  Put(err, 6003, "0000009.00");
  screen->Process_SC1(err);
  EXPECT_EQ(Text("C_Panel_Interval"), "5.00 ");
  // Clearing empties the fields that come from the reply, but the client panel keeps its text.
  screen->Clear_Screen_C();
  EXPECT_EQ(Text("C_Panel_Interval"), "");
  EXPECT_EQ(Cell(h, 0, 0), "");
  EXPECT_FALSE(Text("C_Panel_Client").isEmpty());
}

TEST_F(StatusPage, DisabledLogonCommandsHideTheFtpTabUntilAReplyWithout) {
  // The flag is byte 467 of the reply. The second reply differs only in that byte, which shows
  // that hiding the tab is undone and not kept for the session.
  screen->Process_SC1(Reply300('T'));
  EXPECT_FALSE(FtpTabShown());
  screen->Process_SC1(Reply300('F'));
  EXPECT_TRUE(FtpTabShown());
}

TEST_F(StatusPage, MaxExtentsPopupOpensTheChangePanelAndApplySends307ThenUpdates) {
  // The grid must be filled first, because both the hint and the menu depend on the cell under the
  // mouse having a value.
  screen->Process_SC1(Reply300());
  f->C<QTabWidget>("C_PageControl_ServerInfo")->setCurrentIndex(1);
  QTableWidget* h = screen->C_StringAlignGrid_History;
  // The hint only over a Max Ext. cell with a value.
  screen->C_StringAlignGrid_HistoryMouseMove(0, 6);
  EXPECT_EQ(h->viewport()->toolTip(), "");
  screen->C_StringAlignGrid_HistoryMouseMove(0, 7);
  EXPECT_EQ(h->viewport()->toolTip(), "Maximum number of extents\n\nRight-click to display Action Menu");
  screen->C_StringAlignGrid_HistoryMouseDown(2, 7, QPoint(10, 10));  // an empty row
  EXPECT_FALSE(screen->C_PopupMenu->isVisible());
  // This is a real right click in the middle of row 0, column 7, so it also tests that the grid's
  // mouse events reach the handler, which the direct calls above do not.
  QTest::mouseClick(h->viewport(), Qt::RightButton, Qt::NoModifier, h->visualItemRect(h->item(0, 7)).center());
  // The file name is kept as the grid shows it, final dot included; the dot is dropped only when
  // the 307 is built.
  EXPECT_EQ(screen->AlterFile(), "$DATA.KAVOHIST.HST01DB.");
  EXPECT_EQ(screen->C_PopupItem_SetMaxExtents->text(), "$DATA.KAVOHIST.HST01DB. - Set File Max Extents ...");
  screen->C_PopupItem_SetMaxExtents->trigger();
  TKavoChangePanels& cp = KavoChangePanels(*f);
  ASSERT_TRUE(cp.Main_RzPanel_ChangeNbr->isVisible());
  EXPECT_EQ(cp.Main_Label_ActionNbr->text(), "Max Extents");
  // The panel starts from the database's present maximum, 200, and its bounds are the same 16 and
  // 978 that KavoRequest307 holds to.
  EXPECT_EQ(cp.Main_RzSpinEdit_ChangeNbr->value(), 200);
  EXPECT_EQ(cp.Main_RzSpinEdit_ChangeNbr->minimum(), 16);
  EXPECT_EQ(cp.Main_RzSpinEdit_ChangeNbr->maximum(), 978);
  EXPECT_EQ(cp.Pending_Change, 65);
  // A value other than 200 proves that the request carries the edited number and not the one the
  // panel opened with.
  cp.Main_RzSpinEdit_ChangeNbr->setValue(321);
  sent.clear();
  cp.Main_RzButton_ChangeNbr->click();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000307");
  EXPECT_EQ(sent[0].mid(200, 47).trimmed(), "$DATA.KAVOHIST.HST01DB");
  EXPECT_EQ(sent[0].mid(337, 5), "00321");
  // Its good reply presses Update; an error reply does not.
  QByteArray ok = UT_Init_Msg(200, 307);
  sent.clear();
  // A good answer to the 307 asks for a new 300, so the page gets the changed maximum from the
  // server.
  screen->Process_FFAH(ok);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000300");
  ok[kHdrErrorIndicator] = '2';
  screen->Process_FFAH(ok);
  // Still the one message from the good reply: the error reply added none.
  EXPECT_EQ(sent.size(), 1);
}

// The report's lines: rules of 79, the CPU, TCP/IP and spooler fields under
// the words of their heading lines, and the PC's memory from meminfo.
TEST(ConfigReport, LinesStandUnderTheirHeadingWords) {
  // The title is 12 characters long, so 67 dashes bring the rule to 79.
  EXPECT_EQ(KavoReportRule("-System Info"), "-System Info" + QString(79 - 12, '-'));
  EXPECT_EQ(QString(kKavoReportCpuHeading).size(), 79);
  EXPECT_EQ(QString(kKavoReportTcpHeading).size(), 79);
  EXPECT_EQ(QString(kKavoReportSpoolerHeading).size(), 79);
  const QString cpuHead = kKavoReportCpuHeading;
  // One number of one digit and one of two: the number is right-aligned in two places, so the
  // columns behind it do not shift.
  for (int cpu : {3, 12}) {
    SCOPED_TRACE(cpu);
    // The blanks around the description are trimmed before it is padded to its 11 places.
    const QString l = KavoReportCpuLine(cpu, " NSR-X  ", "1", "33", "4096", "1024", "2");
    EXPECT_EQ(l.mid(25, 2), QString::number(cpu).rightJustified(2));
    EXPECT_EQ(l.mid(30, 11), "NSR-X      ");
    // Each field starts under its heading word (positions counted from 1).
    const struct {
      const char* Word;
      int Column;
      const char* Value;
    } at[] = {{"Description", 31, "NSR-X"}, {"Type", 44, "1"}, {"Model", 50, "33"},
              {"Memory", 57, "4096"},       {"Free", 65, "1024"}, {"MPressure", 75, "2"}};
    for (const auto& a : at) {
      // Under the word: the pressure within "MPressure", the others at its start.
      const int word = int(cpuHead.indexOf(a.Word));
      if (QString(a.Word) == "MPressure") {
        EXPECT_GT(a.Column - 1, word);
        EXPECT_LT(a.Column - 1, word + int(strlen(a.Word)));
      } else {
        EXPECT_EQ(word, a.Column - 1) << a.Word;
      }
      EXPECT_EQ(l.mid(a.Column - 1, int(strlen(a.Value))), a.Value) << a.Word;
    }
  }
  // Long values are cut to their columns.
  EXPECT_EQ(KavoReportCpuLine(0, "ABCDEFGHIJKLMN", "123456", "1", "1", "1", "0").mid(30, 14), "ABCDEFGHIJK  1");
  const QString tcpHead = kKavoReportTcpHeading;
  const QString t1 = KavoReportTcpLine(1, "$ZTC0", " 2000 ");
  EXPECT_EQ(tcpHead.indexOf("Name"), 30);
  EXPECT_EQ(tcpHead.indexOf("Port"), 42);
  EXPECT_EQ(t1.indexOf("$ZTC0"), 30);
  EXPECT_EQ(t1.indexOf("2000"), 42);
  EXPECT_TRUE(t1.endsWith("2000"));
  // The listener's number is not padded as the CPU's is, so a second digit pushes the name from 30
  // to 31.
  EXPECT_EQ(KavoReportTcpLine(12, "$ZTC0", "2000").indexOf("$ZTC0"), 31);  // one further right
  const QString spHead = kKavoReportSpoolerHeading;
  for (const char* label : {"Spooler", "SpoolerPlus"}) {
    const QString l = KavoReportSpoolerLine(label, 1, "$SPLS", "T");
    EXPECT_EQ(l.indexOf("$SPLS"), spHead.indexOf("Name")) << label;
    EXPECT_EQ(l.lastIndexOf("T"), spHead.indexOf("Found")) << label;
    // The blanks in front shrink as the label grows: 16 for "Spooler" and 12 for "SpoolerPlus".
    // With the seven characters of " # 1 : " both reach 30, where the name starts.
    EXPECT_TRUE(l.startsWith(QString(" ").repeated(26 - int(strlen(label)) - 3) + label + " # 1 : ")) << l.toStdString();
  }
  KavoHome home;
  // MemFree and MemAvailable differ on purpose: the available memory must come from the 4000 line.
  // The file counts in kB and the results are in bytes, hence the factor 1024 below.
  KavoHome::Write(home.Path("meminfo"), "MemTotal:       16000 kB\nMemFree:  100 kB\nMemAvailable:    4000 kB\n"
                                        "SwapTotal:       2048 kB\nSwapFree:        1024 kB\n");
  const KavoPcMemory m = KavoReadPcMemory(home.Path("meminfo"));
  EXPECT_TRUE(m.ok);
  EXPECT_EQ(m.Total, 16000 * 1024);
  EXPECT_EQ(m.Available, 4000 * 1024);
  EXPECT_EQ(m.SwapTotal, 2048 * 1024);
  EXPECT_EQ(m.SwapFree, 1024 * 1024);
  EXPECT_FALSE(KavoReadPcMemory(home.Path("none")).ok);
}

// "Save Config Info to File": the chosen name, a 300, and the report with
// the next good reply (an error reply keeps the ask); a report that cannot
// be written shows "Data Export Failed" and the page goes on.
TEST_F(StatusPage, SaveConfigInfoWritesTheReportWithTheNextGoodReply) {
  QString title, folder, name;
  const QString target = home.Path("out/KAVO System Info.TXT");
  QDir().mkpath(home.Path("out"));
  // This takes the place of the file dialog: it records what the dialog would be offered and
  // answers with the target path.
  screen->ChooseReportFile = [&](const QString& t, const QString& d, const QString& n, const QString&) {
    title = t, folder = d, name = n;
    return target;
  };
  // Two CPUs with a description, one without.
  f->CpuEntity = [](int cpu) {
    QByteArray e(1986, ' ');
    // CPUs 0 and 10 cover a number of one digit and of two. The others return only blanks and must
    // not appear in the report.
    if (cpu == 0 || cpu == 10) {
      Put(e, 244, "NSR-X   ");
      Put(e, 391, "000001");
      Put(e, 397, "000033");
      Put(e, 321, "0000004096");
      Put(e, 341, "0000001024");
      Put(e, 403, "00003");
    }
    return e;
  };
  QStringList shown;
  f->ShowMessage = [&](const QString& t, const QString& m) { shown << t + ": " + m; };
  // With the box off, the report shows "n/a" for the user but still names the folder, trimmed of
  // the blanks typed around it.
  f->C<QCheckBox>("C_CheckBox_Start_User")->setChecked(false);
  f->C<QLineEdit>("C_Edit_Start_User")->setText("  /some/folder ");
  // The click asks for the file name and sends a 300; the report is written only when a good reply
  // arrives.
  screen->C_Button_ExportInfo->click();
  EXPECT_EQ(title, "Save to what FileName?");
  EXPECT_EQ(name, "KAVO System Info");
  EXPECT_EQ(folder, f->G_Export_Path.isEmpty() ? f->Folders.Desktop : f->G_Export_Path);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].mid(kHdrSubMsgNbr, 6), "000300");
  QByteArray err = Reply300();
  err[kHdrErrorIndicator] = '2';
  screen->Process_SC1(err);
  EXPECT_FALSE(QFile::exists(target));
  EXPECT_TRUE(screen->ReportRequested);
  QByteArray r = Reply300();
  Put(r, 5906, "SUPER.SUPER ");
  Put(r, 5918, "G07");
  Put(r, 5921, "AAB  ");
  Put(r, 5842, "0000000001");
  Put(r, 5891, "00012");
  // This count has 19 digits and ends at 5890, directly before the error number at 5891. The
  // report joins the two as "12   count : 7".
  Put(r, 5872, "0000000000000000007");
  screen->Process_SC1(r);
  // The ask is used up by one good reply, so later updates do not write the file again.
  EXPECT_FALSE(screen->ReportRequested);
  // The bytes are kept as read, to prove further down that failed exports leave this report
  // untouched.
  const QByteArray raw = KavoHome::Read(target);
  ASSERT_FALSE(raw.isEmpty());
  EXPECT_TRUE(raw.endsWith("\r\n"));
  const QStringList lines = QString::fromLatin1(raw).split("\r\n");
  EXPECT_TRUE(lines[0].startsWith("KAVO Configuration Info       "));
  // The sections in their order, each rule 79 long.
  QStringList rules;
  for (const QString& l : lines)
    if (l.startsWith("-")) {
      // A rule is its title filled up with dashes, so the text before the first double dash is the
      // title with its single leading dash.
      rules << l.left(l.indexOf("--"));
      EXPECT_EQ(l.size(), 79) << l.toStdString();
    }
  const QStringList order = {"-System Info", "-PC Info", "-Client Info", "-CPU Info", "-Server Info",
                             "-Server TCP/IP Info", "-Server History Info", "-Server Spooler Info",
                             "-Server Process Counts", "-Client Debug Info", "-Client KAVO.INI file"};
  // Only as many rules as the list holds are compared, so further lines starting with a dash at
  // the end of the report do no harm.
  EXPECT_EQ(rules.mid(0, order.size()), order);
  auto line = [&](const QString& label) {
    for (const QString& l : lines)
      if (l.startsWith(label)) return l.mid(30);
    return QString("<none>");
  };
  EXPECT_EQ(line("  Measure Version/Release   : "), "G07 / AAB");
  EXPECT_EQ(line("  KAVO UserID               : "), "SUPER.SUPER");
  EXPECT_EQ(line("  KAVO Collect Interval     : "), "5.00");
  EXPECT_EQ(line("    - Batch                 : "), "150");
  EXPECT_EQ(line("  Auto-Start User           : "), "n/a  using ini at /some/folder");
  EXPECT_EQ(line("  Spooler Processes         : "), "1");
  EXPECT_EQ(line("  SubType 30 Error Last     : "), "12   count : 7");
  EXPECT_EQ(line("  HST01DB File Name         : "), "$DATA.KAVOHIST.HST01DB.");
  // Both databases can have a line with this label, and the first one found belongs to HST01DB: 12
  // allocated of 200.
  EXPECT_EQ(line("          Extents(Alloc/Max): "), "12 / 200");
  // These values depend on the PC running the test, so only their form is checked.
  EXPECT_TRUE(line("  Total Physical Memory     : ").contains(QRegularExpression("^[0-9][0-9,]*$")));
  EXPECT_TRUE(line("  Resources Free(Sys or Mem): ").contains(QRegularExpression("^[0-9]+% \\([0-9,]+kb\\)$")));
  EXPECT_TRUE(line("  Screen Size       (Pixels): ").contains(" x "));
  // CPUs 0 and 10; the listener and the spooler.
  QStringList cpus;
  for (const QString& l : lines)
    if (l.startsWith("                     CPU ")) cpus << l;
  ASSERT_EQ(cpus.size(), 2);
  EXPECT_EQ(cpus[0], KavoReportCpuLine(0, "NSR-X", "1", "33", "4096", "1024", "3"));
  EXPECT_EQ(cpus[1].mid(25, 2), "10");
  EXPECT_TRUE(lines.contains(KavoReportTcpLine(1, "$ZTC0", "2000")));
  EXPECT_TRUE(lines.contains(KavoReportSpoolerLine("Spooler", 1, "$SPLS", "T")));
  // The settings file's lines: sections by 2 blanks, the rest by 4.
  EXPECT_TRUE(lines.contains("  [User Settings]"));
  EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
  // Into a folder that cannot be written: the message, and the page goes on.
  KavoHome::Write(home.Path("plain"), "x");
  const QString bad = home.Path("plain/sub/report.txt");
  screen->ChooseReportFile = [&](const QString&, const QString&, const QString&, const QString&) { return bad; };
  screen->C_Button_ExportInfo->click();
  screen->Process_SC1(Reply300());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("Data Export Failed: PC File I/O Error occured:")) << shown[0].toStdString();
  // The ask is dropped after a failed write too; otherwise each later reply would try again and
  // show the message again.
  EXPECT_FALSE(screen->ReportRequested);
  EXPECT_EQ(KavoHome::Read(target), raw);
  EXPECT_TRUE(Text("C_Panel_ServerStatus").startsWith(" data collected "));
  // Where the folder's mode stops the write, the earlier report stays whole.
  if (geteuid() != 0) {
    // Root is left out because it may write whatever the mode says. A folder without write
    // permission refuses new and renamed entries but still lets an existing file be overwritten,
    // so the message expected below also shows that the old report is not written over in place.
    QFile::setPermissions(home.Path("out"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    screen->ChooseReportFile = [&](const QString&, const QString&, const QString&, const QString&) { return target; };
    screen->C_Button_ExportInfo->click();
    screen->Process_SC1(Reply300());
    // Write permission is given back so that the files in the folder can be deleted afterwards.
    QFile::setPermissions(home.Path("out"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(KavoHome::Read(target), raw);
  }
  // Cancelled: nothing is asked for.
  sent.clear();
  // An empty name means that the dialog was cancelled: no 300 goes out and no report stays
  // pending.
  screen->ChooseReportFile = [](const QString&, const QString&, const QString&, const QString&) { return QString(); };
  screen->C_Button_ExportInfo->click();
  EXPECT_TRUE(sent.isEmpty());
  EXPECT_FALSE(screen->ReportRequested);
}

}  // namespace
