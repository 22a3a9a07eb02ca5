// The Trace Log page: the decode of a traced row against the message bytes,
// rows it must not decode or read past, the request-code memo taken from the
// server's table, the grid fed from the ring with the logon secrets masked
// everywhere, the export panel and its start-up switch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "client/main/kavo_trace_page.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_trace.h"
#include "client/net/kavo_transport.h"
#include "client/net/kavo_wire.h"
#include "wire/wire_dispatch.h"

using namespace kavo;

namespace {

// A request of code with every header byte told apart and some data.
QByteArray Request(int code, int length = 300) {
  QByteArray m = UT_Init_Msg(length, code);
  PutText(m, kHdrRequestContext, 20, QByteArray("CTX-0123456789ABCDEF"));
  PutText(m, kHdrBlackBox, 42, QByteArray("black box text of forty two characters..."));
  PutText(m, kHdrErrorText, 80, QByteArray("no error"));
  for (int i = 200; i < length; ++i) m[i] = char('A' + i % 26);
  m[length - 1] = '<';
  return m;
}

// A trace row as the trace writer makes it once the clock difference is known.
QString Row(const QString& prefix, const QByteArray& message) {
  return "12:34:56.789000 " + prefix + QString::fromLatin1(message);
}

TEST(TracePage, DecodeGivesEachHeaderFieldOfTheTracedMessage) {
  const QByteArray m = Request(202);
  struct Case {
    const char* What;
    QString Row;
    int Shift;  // where the message header starts, minus 23
  };
  const Case cases[] = {
      {"send", Row("Send> ", m), 0},
      {"recv", Row("Recv> ", m), 0},
      {"probe", Row("Prob \\SYS1 10.0.0.1:2000 Send> ", m), int(QString("Prob \\SYS1 10.0.0.1:2000 ").size())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const KavoTraceDecoded d = KavoDecodeTraceRow(c.Row);
    ASSERT_TRUE(d.Decoded);
    EXPECT_EQ(d.Probe, QString(c.What) == "probe");
    EXPECT_EQ(d.RecordTime, "12:34:56.789000");
    EXPECT_EQ(d.Fields[0], c.Row.mid(16 + c.Shift, 4));
    for (int i = 1; i < kKavoTraceFieldCount; ++i) {
      const KavoTraceField& f = kKavoTraceFields[size_t(i)];
      EXPECT_EQ(d.Fields[size_t(i)], QString::fromLatin1(m.mid(f.First - 23, f.Length))) << f.Label;
    }
    EXPECT_EQ(d.StartOfData, QString::fromLatin1(m.mid(200, std::min(105, int(c.Row.size()) - 223))));
  }
  EXPECT_EQ(KavoDecodeTraceRow(Row("Send> ", m)).Fields[3], "000202");
}

TEST(TracePage, RowsThatAreNotMessagesOrTooShortDecodeNothingPastTheirEnd) {
  // Not a message row, a probe row without a message, a row written before
  // the clock difference was known (one blank in front).
  for (const QString& row : {Row("Info> ", Request(202)), QString("12:34:56.789000 Prob \\SYS1 no answer"),
                             " " + Row("Send> ", Request(202)), QString("12:34")})
    EXPECT_FALSE(KavoDecodeTraceRow(row).Decoded) << row.toStdString();
  // A row cut inside the header: the fields it reaches, the rest empty.
  const QByteArray m = Request(201);
  const QString cut = Row("Recv> ", m).left(70);
  const KavoTraceDecoded d = KavoDecodeTraceRow(cut);
  ASSERT_TRUE(d.Decoded);
  EXPECT_EQ(d.Fields[3], "000201");
  EXPECT_EQ(d.Fields[14], QString(m[kHdrErrorIndicator]));  // character 67
  EXPECT_EQ(d.Fields[15], "");                              // request context, 68 to 87
  EXPECT_EQ(d.Fields[20], "");
  EXPECT_EQ(d.StartOfData, "");
  // A probe row whose message is shifted past the row's end.
  EXPECT_EQ(KavoDecodeTraceRow("12:34:56.789000 Prob " + QString(200, 'x') + "Send> 000").Fields[2], "");
}

TEST(TracePage, TheMemoListsTheServersRequestCodes) {
  const QStringList lines = KavoSubMsgMemoLines();
  ASSERT_FALSE(lines.isEmpty());
  EXPECT_EQ(lines[0], " const_kavo_ +");
  EXPECT_TRUE(lines.contains("  201 = system_info"));
  EXPECT_TRUE(lines.contains("  017 = probe_v16"));
  int named = 0;
  for (int code = 0; code <= DISPATCH_GS_LAST; ++code) {
    const DISPATCH_ENTRY* e = code < 384 ? DISPATCH_LOOKUP(code) : DISPATCH_GS_LOOKUP(code);
    if (e && e->code == code && e->name) ++named;
  }
  EXPECT_EQ(lines.size() - 1, named);
  EXPECT_TRUE(std::is_sorted(lines.begin() + 1, lines.end()));
}

struct TracePageWindow : ::testing::Test {
  KavoHome home;
  std::unique_ptr<TForm_KAVO> f = StartKavo();
  TKavoTrace& trace = f->Session().TraceLog();
  TKavoConfigTraceScreen* screen = dynamic_cast<TKavoConfigTraceScreen*>(&f->ScreenOfPage(85));
  void SetUp() override {
    ASSERT_NE(screen, nullptr);
    trace.SetClockDifference(1000);
    f->resize(800, 572);
    f->show();
    f->Change_Page(85, 1);
  }
  QTableWidget* Grid() { return screen->C_StringAlignGrid_Log; }
  int FindRow(const QString& part) {
    for (int r = 0; r < Grid()->rowCount(); ++r)
      if (Grid()->item(r, 0)->text().contains(part)) return r;
    return -1;
  }
  void Click(int row, Qt::MouseButton b, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QRect cell = Grid()->visualItemRect(Grid()->item(row, 0));
    QTest::mouseClick(Grid()->viewport(), b, mods, cell.center());
  }
};

// A logon request with the user and password in plain and transport form.
QByteArray Logon(const QByteArray& user, const QByteArray& password) {
  QByteArray m = UT_Init_Msg(561, const_kavo_logon);
  const std::string eu = LB_Encrypt(user.constData(), int(user.size()));
  const std::string ep = LB_Encrypt(password.constData(), int(password.size()));
  m.replace(200, int(eu.size()), QByteArray::fromStdString(eu));
  m.replace(360, int(ep.size()), QByteArray::fromStdString(ep));
  m.replace(440, password.size(), password);  // a careless plain copy is masked too
  m[560] = '<';
  return m;
}

TEST_F(TracePageWindow, GridShowsTheRingInColourAndAButtonOtherThanLeftDecodes) {
  const QByteArray m = Request(207);
  trace.Add_Trace_with_buffer("Send> ", m);
  trace.Add_Trace("Info> connected");
  const int send = FindRow("Send> ");
  const int info = FindRow("Info> connected");
  ASSERT_GE(send, 0);
  ASSERT_GE(info, 0);
  EXPECT_EQ(Grid()->item(send, 0)->foreground().color(), TKavoTrace::KindColour("Send"));
  EXPECT_EQ(Grid()->item(info, 0)->foreground().color(), TKavoTrace::KindColour("Info"));
  // Left clicks decode nothing; Ctrl and left toggle the export panel.
  Click(send, Qt::LeftButton);
  EXPECT_FALSE(screen->C_RzPanel_Decode->isVisible());
  const bool exportShown = screen->C_RzPanel_ExportTraceLog->isVisible();
  Click(info, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_NE(screen->C_RzPanel_ExportTraceLog->isVisible(), exportShown);
  Click(info, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_EQ(screen->C_RzPanel_ExportTraceLog->isVisible(), exportShown);
  EXPECT_FALSE(screen->C_RzPanel_Decode->isVisible());
  // An Info row does not open the panel; a Send row shows its header.
  Click(info, Qt::RightButton);
  EXPECT_FALSE(screen->C_RzPanel_Decode->isVisible());
  Click(send, Qt::RightButton);
  ASSERT_TRUE(screen->C_RzPanel_Decode->isVisible());
  EXPECT_EQ(f->C<QLabel>("C_RzLabel_DC_Sub_Msg_Nbr")->text(), "000207");
  EXPECT_EQ(f->C<QLabel>("C_RzLabel_DC_Request_Context")->text(), "CTX-0123456789ABCDEF");
  EXPECT_EQ(f->C<QLabel>("C_RzLabel_DC_Type")->text(), "Send");
  EXPECT_EQ(Grid()->palette().color(QPalette::HighlightedText), TKavoTrace::KindColour("Send"));
  // The sub-message label shows the codes; Close hides both panels.
  QTest::mouseClick(f->C<QLabel>("C_RzLabel_DC_Sub_Msg_Nbr"), Qt::LeftButton);
  EXPECT_TRUE(screen->C_RzPanel_SubMsgHint->isVisible());
  EXPECT_TRUE(screen->C_RzMemo_SubMsg->toPlainText().contains("  207 = system_info_dyn"));
  screen->C_RzButton_DC_Exit->click();
  EXPECT_FALSE(screen->C_RzPanel_Decode->isVisible());
  EXPECT_FALSE(screen->C_RzPanel_SubMsgHint->isVisible());
  // The grid keeps as many lines as the ring, the newest last.
  for (int i = 0; i < trace.RowCount() + 5; ++i) trace.Add_Trace("Info> line " + QString::number(i));
  EXPECT_EQ(Grid()->rowCount(), trace.RowCount());
  EXPECT_TRUE(Grid()->item(Grid()->rowCount() - 1, 0)->text().endsWith("line " + QString::number(trace.RowCount() + 4)));
}

// The handshake's trace flag at 389: "F" stops the decode, a blank (as the
// server sends it) or "T" lets it, and "T" gives the right-click cursor. The
// run of "F" from 391 does not count.
TEST_F(TracePageWindow, TheHandshakesTraceFlagDecidesDecodeAndCursor) {
  trace.Add_Trace_with_buffer("Send> ", Request(207));
  const int send = FindRow("Send> ");
  ASSERT_GE(send, 0);
  struct Case {
    char flag;
    bool decodes, cursor;
  };
  for (Case c : {Case{'F', false, false}, Case{' ', true, false}, Case{'T', true, true}}) {
    SCOPED_TRACE(std::string(1, c.flag));
    QByteArray r = UT_Init_Msg(786, 201);
    PutText(r, 241, 8, QByteArray("\\TEST1"));
    PutText(r, 249, 5, QByteArray("19.72"));
    PutText(r, 391, 38, QByteArray(38, 'F'));
    r[389] = c.flag;
    r[785] = '<';
    f->Session().Process_System_Info(r);
    screen->C_RzButton_DC_Exit->click();
    Click(send, Qt::RightButton);
    EXPECT_EQ(screen->C_RzPanel_Decode->isVisible(), c.decodes);
    if (c.decodes) {
      EXPECT_EQ(f->C<QLabel>("C_RzLabel_DC_Sub_Msg_Nbr")->text(), "000207");
    }
    EXPECT_EQ(Grid()->viewport()->cursor().shape() == Qt::PointingHandCursor, c.cursor);
  }
}

TEST_F(TracePageWindow, TheLogonSecretsReachNeitherGridNorDecodeNorExport) {
  const QByteArray user = "SUPER.OPER", password = "Pa55word$x";
  const QByteArray eu = QByteArray::fromStdString(LB_Encrypt(user.constData(), int(user.size())));
  const QByteArray ep = QByteArray::fromStdString(LB_Encrypt(password.constData(), int(password.size())));
  const QString file = home.Path("trace.txt");
  screen->ChooseExportFile = [&](const QString&, const QString&) { return file; };
  screen->C_RzButton_ExportTraceLogClick();
  trace.Add_Trace_with_buffer("Send> ", Logon(user, password));
  const int row = FindRow("Send> ");
  ASSERT_GE(row, 0);
  Click(row, Qt::RightButton);
  ASSERT_TRUE(screen->C_RzPanel_Decode->isVisible());
  QString shown = Grid()->item(row, 0)->text();
  for (QLabel* l : screen->C_RzPanel_Decode->findChildren<QLabel*>()) shown += l->text();
  const QByteArray exported = KavoHome::Read(file);
  EXPECT_TRUE(exported.contains("000240"));
  for (const QByteArray& secret : {user, password, eu, ep}) {
    EXPECT_FALSE(shown.toLatin1().contains(secret)) << secret.toStdString();
    EXPECT_FALSE(exported.contains(secret)) << secret.toStdString();
  }
}

TEST_F(TracePageWindow, AnExportOfNRecordsOfOneCodeWritesExactlyThose) {
  const QString file = home.Path("out/trace 201.txt");
  QDir().mkpath(home.Path("out"));
  screen->ChooseExportFile = [&](const QString& title, const QString&) {
    EXPECT_EQ(title, "Save to what FileName?");
    return file;
  };
  screen->C_RzSpinEdit_ExportTraceLogCount->setValue(3);
  screen->C_RzSpinEdit_ExportTraceLogSubMsg->setValue(201);
  screen->C_RzButton_ExportTraceLogClick();
  for (int i = 0; i < 5; ++i) {
    trace.Add_Trace_with_buffer("Send> ", Request(201));
    trace.Add_Trace_with_buffer("Send> ", Request(202));
  }
  trace.Add_Trace("Info> after");
  QStringList lines = QString::fromLocal8Bit(KavoHome::Read(file)).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].startsWith("KAVO Trace Log ") && lines[0].endsWith(" SubMsg #: 201"));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(KavoDecodeTraceRow(lines[i]).Fields[3], "000201") << lines[i].toStdString();
  EXPECT_EQ(screen->C_RzPanel_ExportTraceLogStatus->text(), " Finished Logging 3 records logged");
  // A file that cannot be made says so and exports nothing.
  screen->ChooseExportFile = [&](const QString&, const QString&) { return home.Path("missing/folder/t.txt"); };
  screen->C_RzButton_ExportTraceLogClick();
  EXPECT_FALSE(trace.ExportActive());
  EXPECT_TRUE(screen->C_RzPanel_ExportTraceLogStatus->text().startsWith(" Unable to create "));
}

// The export panel is closed when a user first comes to the page (it lay
// over the log), and opens from the debug panel's "Log Export Visible".
TEST_F(TracePageWindow, TheExportPanelIsClosedUntilAskedFor) {
  ASSERT_NE(screen->C_RzPanel_ExportTraceLog, nullptr);
  EXPECT_TRUE(Grid()->isVisible());
  EXPECT_FALSE(screen->C_RzPanel_ExportTraceLog->isVisible());
  auto* ask = f->C<QCheckBox>("Debug_RzCheckBox_ExportLog");
  ASSERT_NE(ask, nullptr);
  ask->setChecked(true);
  EXPECT_TRUE(screen->C_RzPanel_ExportTraceLog->isVisible());
}

TEST_F(TracePageWindow, StartExportAtStartupIsWrittenAtOnceAndTheNextStartExports) {
  screen->C_RzSpinEdit_ExportTraceLogCount->setValue(7);
  screen->C_RzSpinEdit_ExportTraceLogSubMsg->setValue(215);
  screen->C_RzCheckBox_ExportTraceLogStartup->click();
  TKavoIni* ini = f->Ini();
  ASSERT_NE(ini, nullptr);
  const QString iniFile = ini->FileName();
  auto read = [&](const char* key) { return TKavoIni(iniFile).ReadString("TraceLog", key); };
  EXPECT_EQ(read("Startup"), "TRUE");
  EXPECT_EQ(read("Count"), "7");
  EXPECT_EQ(read("SubMsg"), "215");
  screen->C_RzCheckBox_ExportTraceLogStartup->click();
  EXPECT_EQ(read("Startup"), "FALSE");
  EXPECT_EQ(read("Count"), "100");
  EXPECT_EQ(read("SubMsg"), "0");
  screen->C_RzCheckBox_ExportTraceLogStartup->click();
  f.reset();
  // The next start shows the panel, exports once and writes FALSE back.
  auto next = std::make_unique<TForm_KAVO>(QStringList{});
  next->ShowMessage = [](const QString&, const QString&) {};
  auto* s = dynamic_cast<TKavoConfigTraceScreen*>(&next->ScreenOfPage(85));
  ASSERT_NE(s, nullptr);
  int asked = 0;
  const QString out = home.Path("startup.txt");
  s->ChooseExportFile = [&](const QString&, const QString&) {
    ++asked;
    return out;
  };
  next->G_Activated = true;
  next->Main();
  EXPECT_FALSE(s->C_RzPanel_ExportTraceLog->isHidden());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(next->Session().TraceLog().ExportActive());
  EXPECT_EQ(s->C_RzSpinEdit_ExportTraceLogCount->value(), 7);
  next.reset();
  EXPECT_TRUE(KavoHome::Read(out).startsWith("KAVO Trace Log ")) << KavoHome::Read(out).toStdString();
  EXPECT_EQ(read("Startup"), "FALSE");
}

}  // namespace

// The lines that come while the Trace Log page does not show wait in the
// ring, the grid as it was; they are in the grid, in their colours and the
// newest last, once the page shows again.
TEST_F(TracePageWindow, LinesThatComeWhileThePageIsHiddenShowWithThePage) {
  trace.Add_Trace("Info> before");
  ASSERT_GE(FindRow("Info> before"), 0);
  f->Change_Page(6, 1);
  ASSERT_FALSE(Grid()->isVisible());
  const int rows = Grid()->rowCount();
  trace.Add_Trace_with_buffer("Send> ", Request(207));
  for (int i = 0; i < 3; ++i) trace.Add_Trace("Info> hidden " + QString::number(i));
  EXPECT_EQ(Grid()->rowCount(), rows);
  EXPECT_LT(FindRow("Info> hidden"), 0);
  f->Change_Page(85, 1);
  QCoreApplication::processEvents();
  ASSERT_TRUE(Grid()->isVisible());
  const int send = FindRow("Send> ");
  ASSERT_GE(send, 0);
  EXPECT_EQ(Grid()->item(send, 0)->foreground().color(), TKavoTrace::KindColour("Send"));
  EXPECT_GE(FindRow("Info> before"), 0);
  EXPECT_TRUE(Grid()->item(Grid()->rowCount() - 1, 0)->text().endsWith("Info> hidden 2"));
  // Shown, a line goes straight in.
  trace.Add_Trace("Info> shown");
  EXPECT_TRUE(Grid()->item(Grid()->rowCount() - 1, 0)->text().endsWith("Info> shown"));
}
