// The window's probes of the configured systems: the rows come from the
// settings file at start-up, the 5-second timer starts the probes, and the
// all-systems grid shows what they found.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTcpServer>
#include <qcustomplot.h>
#include <QLabel>
#include <QThread>

#include "client/main/kavo_fras2.h"
#include "client/main/tests/kavo_env.h"
#include "client/main/tests/kavo_recording_screen.h"
#include "client/net/kavo_wire.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

void Settle(int ms = 200) {
  QDeadlineTimer d(ms);
  while (!d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A loopback port with nobody listening on it.
int ClosedPort() {
  QTcpServer s;
  s.listen(QHostAddress::LocalHost, 0);
  int p = s.serverPort();
  s.close();
  return p;
}

QString Text(QTableWidget* g, int r, int c) {
  QTableWidgetItem* it = g->item(r, c);
  return it ? it->text() : QString();
}

// The old probe reply 17 (its own 44-byte header layout) of a current server.
QList<QByteArray> Answer17(const QByteArray&) {
  QByteArray r(200, ' ');
  kavo::PutNum(r, 0, 6, 200);
  kavo::PutNum(r, 6, 6, 44);
  kavo::PutNum(r, 12, 6, 17);
  kavo::PutNum(r, 18, 4, 0);
  kavo::PutText(r, 45, 8, "\\PROD");
  kavo::PutText(r, 58, 5, "3.79");
  kavo::PutText(r, 65, 30, "Production node");
  kavo::PutText(r, 95, 5, "045.2");
  r[199] = '<';
  return {TKavoFakeServer::Frame(r)};
}

// The probe reply 215 of a current server.
QList<QByteArray> Answer215(const QByteArray& req) {
  QByteArray r = TKavoFakeServer::ReplyBlock(req, 396, 241);
  kavo::PutText(r, 241, 8, "\\PROD");
  kavo::PutText(r, 254, 5, "3.79");
  kavo::PutText(r, 261, 30, "Production node");
  kavo::PutText(r, 291, 5, "045.2");
  return {TKavoFakeServer::Frame(r)};
}

class ProbeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Listen(0));
    server.SetAnswer(17, Answer17);
    server.SetAnswer(215, Answer215);
    down_port = ClosedPort();
    KavoHome::Write(home.Windows() + "KAVO.ini",
                    QString("[User Settings]\nExist=TRUE\nCPU Yellow=80\nCPU Red=90\nCollector Count=3\n"
                            "[Collector_1]\nAddr=127.0.0.1\nPort=%1\nName=\\PROD\nProbe=TRUE\n"
                            "[Collector_2]\nAddr=127.0.0.1\nPort=%2\nName=\\DOWN\nProbe=TRUE\n"
                            "[Collector_3]\nAddr=127.0.0.1\nPort=%1\nName=\\QUIET\nProbe=FALSE\n")
                        .arg(server.Port())
                        .arg(down_port)
                        .toUtf8());
    f = StartKavo();
    rec.Install(*f);
    ASSERT_TRUE(f->Started());
    grid = f->C<QTableWidget>("AS_StringAlignGrid");
    ASSERT_NE(grid, nullptr);
  }
  KavoHome home;
  TKavoFakeServer server;
  int down_port = 0;
  TRecordingScreen rec;  // before the window, which it outlives
  std::unique_ptr<TForm_KAVO> f;
  QTableWidget* grid = nullptr;
};

TEST_F(ProbeWindow, RowsComeFromTheSettingsWithTheirProbeSockets) {
  EXPECT_EQ(f->Prober->Count, 3);
  for (int r = 1; r <= 49; ++r) {
    TKavoSocket* s = f->Probe_Info[r].Socket;
    ASSERT_NE(s, nullptr) << r;
    EXPECT_EQ(s->objectName(), QString("KavoSocket_Probe%1").arg(r));
  }
  EXPECT_EQ(f->findChild<TKavoSocket*>("KavoSocket_Probe2"), f->Probe_Info[2].Socket);
  EXPECT_EQ(f->Probe_Info[1].Socket->HostPort(), server.Port());
  EXPECT_EQ(f->Probe_Info[2].AddrPort, QString("127.0.0.1:%1").arg(down_port));
  EXPECT_EQ(f->Probe_Info[1].SysName, "\\PROD");
  EXPECT_TRUE(f->Probe_Info[1].Probe);
  EXPECT_FALSE(f->Probe_Info[3].Probe);
  // A marked system makes the Systems screen's probing run.
  EXPECT_TRUE(f->C("AS_RzButton_Connect")->isEnabled());
  EXPECT_EQ(f->CtrlOf("AS").State, 1);
  EXPECT_EQ(f->C<QPushButton>("AS_RzButton_Connect")->text(), "Pause");
}

TEST_F(ProbeWindow, TheTimerProbesEachMarkedSystemInTurnAndTheGridShowsIt) {
  // The first probe of a system is the old request 17; its answer names a
  // current server, so later probes use 215.
  f->Main_Timer_5_second->Fire();
  ASSERT_TRUE(WaitFor([&] { return f->Probe_Info[1].State == 0 && !f->Prober->G_Probe_InFlight; }));
  EXPECT_EQ(server.CountOf(17), 1);
  EXPECT_FALSE(f->Probe_Info[1].OldServer);
  EXPECT_EQ(grid->rowCount(), 4);
  EXPECT_EQ(Text(grid, 0, 1), "System Name");
  EXPECT_EQ(Text(grid, 1, 0), "X");
  EXPECT_EQ(Text(grid, 1, 1), "\\PROD");
  EXPECT_EQ(Text(grid, 1, 2), QString("127.0.0.1:%1").arg(server.Port()));
  EXPECT_EQ(Text(grid, 1, 3), "Production node");
  EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(Text(grid, 1, 4)).hasMatch())
      << Text(grid, 1, 4).toStdString();
  EXPECT_EQ(Text(grid, 1, 5), "45.2 ");  // leading zero gone, a blank behind
  EXPECT_EQ(Text(grid, 1, 6), "");
  EXPECT_EQ(Text(grid, 1, 7), "3.79 ");
  EXPECT_EQ(grid->item(1, 1)->foreground().color(), f->palette().color(QPalette::WindowText));
  EXPECT_TRUE(grid->item(1, 0)->toolTip().startsWith("If checked will probe this system"));
  EXPECT_TRUE(grid->item(1, 1)->toolTip().startsWith("Remote Systems\r\n\r\n"));
  // An unmarked system is not probed and shows grey.
  EXPECT_EQ(Text(grid, 3, 0), "");
  EXPECT_EQ(Text(grid, 3, 4), "");
  EXPECT_EQ(grid->item(3, 1)->foreground().color(), QColor(Qt::gray));
  QTabWidget* main_tabs = f->findChild<QTabWidget*>("Main_PageControl");
  ASSERT_NE(main_tabs, nullptr);
  EXPECT_EQ(main_tabs->tabText(main_tabs->indexOf(f->C("Main_TabSheet_Systems"))), "*Systems");

  // The next tick moves on to the second marked system, which nobody answers.
  f->Main_Timer_5_second->Fire();
  ASSERT_TRUE(WaitFor([&] { return f->Probe_Info[2].State == -2; }));
  EXPECT_EQ(Text(grid, 2, 6), "Unable to reach System");
  EXPECT_EQ(grid->item(2, 6)->foreground().color(), QColor(Qt::red));
  EXPECT_NE(Text(grid, 2, 4), "Requesting");
  // Then back to the first, whose probe socket stayed open: 215, and the CPU
  // figures on the same socket end the probe.
  int connections = server.Connections();
  f->Main_Timer_5_second->Fire();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(207) == 1 && !f->Prober->G_Probe_InFlight; }));
  EXPECT_EQ(server.CountOf(215), 1);
  EXPECT_EQ(server.Connections(), connections);
  EXPECT_EQ(f->Probe_Info[1].CpuBusy[1], 15);  // the fixture's CPU 1
  EXPECT_EQ(f->Probe_Info[1].CpuState[1], 1);
  // The system's detail frame draws the CPU figures.
  ASSERT_EQ(f->G_SysFrames.size(), 3);
  EXPECT_FALSE(f->G_SysFrames[0]->Chart->isHidden());
  EXPECT_EQ(f->G_SysFrames[0]->BarValue(1), 15);
  EXPECT_EQ(f->G_SysFrames[0]->BarColor(1), clLime);
  EXPECT_EQ(f->G_SysFrames[1]->RzPanel_Comment->text(), "Unable to reach System");
  EXPECT_EQ(Text(grid, 1, 3), "Production node");
}

TEST_F(ProbeWindow, PausedProbingOrAGlobalPauseStartsNoProbe) {
  f->AS_RzButton_ConnectClick();
  EXPECT_EQ(f->CtrlOf("AS").State, 2);
  f->Main_Timer_5_second->Fire();
  Settle();
  EXPECT_EQ(server.Connections(), 0);
  EXPECT_EQ(rec.Count("Tick_Main_Timer_5_second"), 1);  // the tick itself ran
  f->AS_RzButton_ConnectClick();
  EXPECT_EQ(f->CtrlOf("AS").State, 1);
  // No default system: the Pause button starts in its paused state, and
  // its first press only shows the running state.
  ASSERT_EQ(f->G_Running, 2);
  f->Main_SpeedButton_ConnectClick();
  ASSERT_FALSE(f->G_Paused);
  f->Main_SpeedButton_ConnectClick();  // global pause
  f->Main_Timer_5_second->Fire();
  Settle();
  EXPECT_EQ(server.Connections(), 0);
  f->Main_SpeedButton_ConnectClick();
  f->Main_Timer_5_second->Fire();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(17) == 1; }));
}

TEST_F(ProbeWindow, SimultaneousProbesEveryMarkedSystemInOneTick) {
  f->C<QCheckBox>("C_CheckBox_Systems")->setChecked(true);
  f->Main_Timer_5_second->Fire();
  ASSERT_TRUE(WaitFor([&] { return f->Probe_Info[1].State == 0 && f->Probe_Info[2].State == -2; }));
  EXPECT_EQ(server.CountOf(17), 1);  // the unmarked third system was left alone
}

TEST_F(ProbeWindow, TheMonitoredSystemIsMarkedCurrentOnConnect) {
  TKavoSession& s = f->Session();
  s.SetSystem("\\PROD", "127.0.0.1", server.Port());
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s.Socket().IsActive() && server.CountOf(201) >= 1; }));
  ASSERT_TRUE(WaitFor([&] { return f->Probe_Info[1].Current; }));
  EXPECT_TRUE(f->Probe_Info[3].Current);  // the same address and port
  EXPECT_FALSE(f->Probe_Info[2].Current);
}

TEST_F(ProbeWindow, UpdateTakesTheConfiguredSystemsAgain) {
  auto* from = f->C<QTableWidget>("C_StringAlignGrid_Collectors");
  from->setRowCount(3);
  from->setItem(1, 0, new QTableWidgetItem(QString("127.0.0.1:%1").arg(down_port)));
  from->setItem(1, 1, new QTableWidgetItem("\\DOWN"));
  from->setItem(2, 0, new QTableWidgetItem("10.1.1.1:2001"));
  from->setItem(2, 1, new QTableWidgetItem("\\LONGSYSTEMNAME"));
  f->Update_AS_Screen();
  EXPECT_EQ(f->Prober->Count, 2);
  EXPECT_EQ(f->CollectorCount, 2);
  EXPECT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(Text(grid, 2, 2), "10.1.1.1:2001");
  EXPECT_EQ(f->Probe_Info[2].SysName, "\\LONGSYS");
  EXPECT_EQ(f->Probe_Info[2].Socket->HostAddr(), "10.1.1.1");
  EXPECT_EQ(f->Ini()->ReadString("Collector_2", "Name"), "\\LONGSYSTEMNAME");
  EXPECT_EQ(f->Ini()->ReadString("Collector_1", "Port"), QString::number(down_port));
  ASSERT_EQ(f->G_SysFrames.size(), 2);
  EXPECT_EQ(f->G_SysFrames[1]->objectName(), "G_SysFrame1");
}

// The Expand provider's answers: a reply block with the kind at 241, the
// last block asking for the request again; the request sent back is held.
QList<QByteArray> ExpandAnswer(const QByteArray& req, int length) {
  if (req.size() == 240) return {};  // held until the data changes
  QByteArray r = TKavoFakeServer::ReplyBlock(req, length, 240, '3', '0');
  r[241] = '0';
  kavo::PutNum(r, 242, 10, 1);
  r[length - 1] = ' ';
  if (length == 456) {
    kavo::PutNum(r, 275, 10, 12);
    kavo::PutText(r, 285, 8, "\\PROD");
    kavo::PutText(r, 323, 8, "NETA");
  }
  return {TKavoFakeServer::Frame(r)};
}

TEST_F(ProbeWindow, TheMonitoredSystemsRowCarriesTheExpandProbesToTheDiagram) {
  for (int code : {340, 341, 346, 348, 361}) {
    int len = TKavoProber::ExpandReplyLength(code);
    server.SetAnswer(code, [len](const QByteArray& req) { return ExpandAnswer(req, len); });
  }
  f->G_Expand_Loaded = f->G_Expand_Ready = true;
  TKavoSession& s = f->Session();
  s.SetSystem("\\PROD", "127.0.0.1", server.Port());
  s.KavoSocket_Main_Open();
  // The handshake starts the probe of the monitored system's unmarked row
  // (row 3 has the same address and port). Its first probe is the old
  // request 17, whose answer names a current server; from the next probe on
  // (215), the reply sends the overview, whose reply sends the four others.
  // Each reply reaches the diagram with the row it came from.
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(17) == 1 && !f->Prober->G_Probe_InFlight; }));
  EXPECT_EQ(f->Prober->G_Probe_Pos, 3);
  EXPECT_EQ(server.CountOf(346), 0);
  // What the Expand screens' display routines get: routine, row, kind.
  QList<QStringList> shown;
  f->Prober->Display_Expand = [&](int code, int row) {
    const QByteArray& rec = f->Prober->ExpandRecord(code);
    shown.push_back({TKavoProber::ExpandDisplayName(code), QString::number(row),
                     rec.size() > 241 ? QString(QChar(rec[241])) : QString()});
  };
  auto row3 = [&](const char* name) { return int(shown.count(QStringList{name, "3", "0"})); };
  for (int tick = 0; tick < 6 && row3("Display_EDMC_KavoGrid") == 0; ++tick) {
    f->Main_Timer_5_second->Fire();
    WaitFor([&] { return !f->Prober->G_Probe_InFlight; }, 2000);
    WaitFor([&] { return row3("Display_EDMC_KavoGrid") > 0; }, 100);
  }
  ASSERT_EQ(row3("Display_EDMC_KavoGrid"), 1);
  const Probe_Info_def& q = f->Probe_Info[3];
  EXPECT_EQ(q.ExpName1, "NETA");
  EXPECT_EQ(q.ExpName2, "\\PROD");
  EXPECT_EQ(q.ExpNode, 12);
  EXPECT_TRUE(q.ExpSent && q.EDSSent && q.EDPSent && q.EDLSent && q.EMCSent);
  EXPECT_EQ(q.State, -1);  // an unmarked row shows no probe figures
  for (const char* n : {"Display_EDS_KavoGrid", "Display_EDP2_KavoGrid", "Display_EDL2_KavoGrid"})
    EXPECT_EQ(row3(n), 1) << n;
  EXPECT_EQ(f->Prober->ExpandRow(361), 3);
}

TEST_F(ProbeWindow, WithoutTheExpandDiagramNoExpandProbeIsSent) {
  TKavoSession& s = f->Session();
  s.SetSystem("\\PROD", "127.0.0.1", server.Port());
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(17) == 1 && !f->Prober->G_Probe_InFlight; }));
  Settle();
  EXPECT_EQ(server.CountOf(346), 0);
  EXPECT_FALSE(f->Probe_Info[3].ExpSent);
}

TEST_F(ProbeWindow, ALogonIsKeptInTheSystemsRowAndUsedAfterTheNextConnect) {
  server.SetUser("SUPER.USER", "pw1");
  f->C<QCheckBox>("C_CheckBox_AutoLogon")->setChecked(true);
  TKavoSession& s = f->Session();
  s.SetSystem("\\PROD", "127.0.0.1", server.Port());
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s.Handshaken(); }));
  EXPECT_EQ(f->UT_Find_SystemIndex(), 1);

  // A refused logon keeps nothing.
  EXPECT_TRUE(f->Security_Logon("SUPER.USER", "wrong"));
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(240) == 1 && !s.HoldsPassword(); }));
  EXPECT_FALSE(f->Probe_Info[1].LogonActive);
  EXPECT_TRUE(f->Probe_Info[1].LogonPassword.isEmpty());
  // An accepted one is kept in the row.
  EXPECT_TRUE(f->Security_Logon(" SUPER.USER ", "pw1 "));
  ASSERT_TRUE(WaitFor([&] { return s.LogonActive(); }));
  EXPECT_TRUE(f->Probe_Info[1].LogonActive);
  EXPECT_EQ(f->Probe_Info[1].LogonUser, "SUPER.USER");
  EXPECT_EQ(f->Probe_Info[1].LogonPassword, "pw1");
  EXPECT_FALSE(f->Probe_Info[2].LogonActive);

  // A session that holds no logon (as after a change of system) logs on
  // with the row's at the next handshake.
  s.Logoff();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(240) == 3; }));
  EXPECT_TRUE(f->Probe_Info[1].LogonUser.isEmpty());  // a logoff drops it
  f->Prober->Keep_Logon(1, "SUPER.USER", "pw1");
  f->Probe_Info[1].LogonActive = true;
  s.KavoSocket_Main_Close();
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(201) == 2; }));
  ASSERT_TRUE(WaitFor([&] { return s.LogonActive(); }));
  EXPECT_EQ(server.CountOf(240), 4);
  EXPECT_EQ(s.LogonUser(), "SUPER.USER");

  // A fatal reply logs off and drops the kept logon.
  emit s.MsgCtrl().FatalReply(" The server ended the session");
  EXPECT_FALSE(f->Probe_Info[1].LogonActive);
  EXPECT_TRUE(f->Probe_Info[1].LogonUser.isEmpty());
  EXPECT_TRUE(f->Probe_Info[1].LogonPassword.isEmpty());

  // With the auto-logon option off no row is found and nothing is kept.
  f->C<QCheckBox>("C_CheckBox_AutoLogon")->setChecked(false);
  EXPECT_EQ(f->UT_Find_SystemIndex(), -1);
}

}  // namespace
