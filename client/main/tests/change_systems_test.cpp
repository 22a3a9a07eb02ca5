// A change of the monitored system from the system list or a system button: the
// screens reset and the client connects to the new system.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include "client/main/kavo_config_status.h"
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

// The user fields of the logons a server received.
QList<QByteArray> LogonUsers(const TKavoFakeServer& s) {
  QList<QByteArray> users;
  for (const QByteArray& r : s.Requests())
    if (kavo::NumFieldOr(r, 12, 6, 0) == 240) users << r.mid(200, 80);
  return users;
}

class ChangeSystems : public ::testing::Test {
 protected:
  void SetUp() override {
    first.node_name = "\\FIRST";
    first.max_cpu = 3;
    first.SetUser("SUPER.USER", "pw1");
    second.node_name = "\\SECOND";
    second.max_cpu = 7;
    second.SetUser("OTHER.USER", "pw2");
    ASSERT_TRUE(first.Listen(0));
    ASSERT_TRUE(second.Listen(0));
    KavoHome::Write(home.Windows() + "KAVO.ini",
                    QString("[User Settings]\nExist=TRUE\nCollector Count=2\n"
                            "[Collector_Default]\nAddr=127.0.0.1\nPort=%1\nName=\\FIRST\n"
                            "[Collector_1]\nAddr=127.0.0.1\nPort=%1\nName=\\FIRST\nProbe=FALSE\n"
                            "[Collector_2]\nAddr=127.0.0.1\nPort=%2\nName=\\SECOND\nProbe=FALSE\n")
                        .arg(first.Port())
                        .arg(second.Port())
                        .toUtf8());
    f = StartKavo();
    if (record) rec.Install(*f);
    ASSERT_TRUE(f->Started());
    box = f->C<QComboBox>("Main_RzComboBox_System");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    f->C<QCheckBox>("C_CheckBox_AutoLogon")->setChecked(true);
    ASSERT_TRUE(WaitFor([&] { return f->Session().Handshaken() && f->Session().MaxCpu() == 3; }));
    EXPECT_EQ(f->G_Change_Count, 1);  // the start-up's reset
    resets = f->G_Change_Count;
  }
  void Choose(int i) {
    box->setCurrentIndex(i);
    emit box->activated(i);
  }
  // The main window's 1-second clock until the new system has answered twice
  // (the connect that ends in the reset, then the connect after it).
  bool RunUntilReconnected() {
    TKavoSession& s = f->Session();
    QDeadlineTimer d(8000);
    while (!(f->G_Change_Count > resets && s.Handshaken() && second.CountOf(201) >= 2)) {
      if (d.hasExpired()) return false;
      f->Main_Timer_1_second->Fire();
      WaitFor([&] { return false; }, 50);
    }
    return true;
  }
  KavoHome home;
  TKavoFakeServer first, second;
  TRecordingScreen rec;  // before the window, which it outlives
  std::unique_ptr<TForm_KAVO> f;
  QComboBox* box = nullptr;
  int resets = 0;
  bool record = true;  // the recording screen behind every screen code
};

TEST_F(ChangeSystems, TheSystemListResetsTheScreensAndConnectsToTheNewSystem) {
  TKavoSession& s = f->Session();
  // Logged on to the first system; the second system's row keeps its own.
  ASSERT_TRUE(f->Security_Logon("SUPER.USER", "pw1"));
  ASSERT_TRUE(WaitFor([&] { return s.LogonActive(); }));
  f->Prober->Keep_Logon(2, "OTHER.USER", "pw2");
  f->Probe_Info[2].LogonActive = true;
  // A measurement screen running, the client paused.
  f->Screen_RzButton_ConnectClick("PE");
  ASSERT_EQ(f->CtrlOf("PE").State, 1);
  f->Main_SpeedButton_ConnectClick();
  ASSERT_EQ(f->G_Running, 2);
  int cpu_at_reset = 99;
  rec.OnSystemChanged = [&] { cpu_at_reset = s.MaxCpu(); };

  // The system already monitored changes nothing.
  Choose(0);
  EXPECT_TRUE(s.Socket().IsOpen());
  EXPECT_FALSE(s.Socket().GetisChanging());
  EXPECT_EQ(f->G_Running, 2);

  Choose(1);
  EXPECT_FALSE(s.Socket().IsOpen());
  EXPECT_TRUE(s.Socket().GetisChanging());
  EXPECT_EQ(s.Socket().HostPort(), second.Port());
  EXPECT_EQ(s.Socket().SysName(), "\\SECOND");
  EXPECT_EQ(f->C<QLabel>("Main_Panel_System")->text(), "\\SECOND");
  EXPECT_FALSE(s.HoldsPassword());
  // The pause is over.
  EXPECT_EQ(f->G_Running, 1);
  EXPECT_FALSE(s.MsgCtrl().Paused());
  EXPECT_EQ(f->C<QPushButton>("Main_SpeedButton_Connect")->text(), "Pause...");

  ASSERT_TRUE(RunUntilReconnected());
  EXPECT_EQ(f->G_Change_Count, resets + 1);
  EXPECT_FALSE(s.Socket().GetisChanging());
  EXPECT_FALSE(s.ChangeRunning());
  // The per-CPU state was reset before the new system answered.
  EXPECT_EQ(cpu_at_reset, -1);
  ASSERT_TRUE(WaitFor([&] { return s.MaxCpu() == 7 && s.SystemDyn().MaxCpu == 7; }));
  EXPECT_EQ(f->CtrlOf("PE").State, 0);
  EXPECT_GE(rec.Count("Clear_Screen_PE"), 1);
  EXPECT_GE(rec.Count("Clear_Screen_HD"), 1);
  auto* grid = f->C<QTableWidget>("C_StringAlignGrid_Collectors");
  EXPECT_EQ(grid->currentRow(), 2);

  // Logged on to the second system with its own logon; the first system's
  // user never reached it.
  ASSERT_TRUE(WaitFor([&] { return s.LogonActive(); }));
  EXPECT_EQ(s.LogonUser(), "OTHER.USER");
  QList<QByteArray> at_first = LogonUsers(first), at_second = LogonUsers(second);
  ASSERT_EQ(at_first.size(), 1);
  ASSERT_FALSE(at_second.isEmpty());
  for (const QByteArray& u : at_second) EXPECT_NE(u, at_first[0]);
  for (const QByteArray& r : second.Requests()) EXPECT_FALSE(r.contains("SUPER.USER"));
}

// The Server Info page with its own screen: a change of system on the
// system box clears what the old system's request 300 put there (its
// interval, the "data collected" line, the grids), and the page is filled
// from the new system (its handshake's name at once, the rest with Update).
struct ServerInfoChange : ChangeSystems {
  ServerInfoChange() { record = false; }
  static TKavoFakeServer::Answer Reply300(const char* interval, const char* tcpip) {
    return [interval, tcpip](const QByteArray& req) {
      QByteArray r = TKavoFakeServer::ReplyBlock(req, TKavoConfigStatusScreen::kReplyLength, 241);
      kavo::PutText(r, 6003, 10, interval);
      kavo::PutText(r, 615, 8, tcpip);
      return QList<QByteArray>{TKavoFakeServer::Frame(r)};
    };
  }
};

TEST_F(ServerInfoChange, TheSystemBoxClearsTheServerInfoPageAndTheNewSystemFillsIt) {
  first.SetAnswer(300, Reply300("0000005.00", "$ZTC0"));
  second.SetAnswer(300, Reply300("0000009.00", "$ZTC9"));
  f->resize(800, 572);
  f->show();
  f->Change_Page(82, 1);
  auto* status = dynamic_cast<TKavoConfigStatusScreen*>(&f->ScreenOfPage(82));
  ASSERT_NE(status, nullptr);
  auto text = [&](const char* panel) { return f->C<QLabel>(panel)->text(); };
  auto tcpip = [&] {
    QTableWidgetItem* it = status->C_StringAlignGrid_TCPIP->item(0, 0);
    return it ? it->text() : QString();
  };
  status->C_RzButton_Update->click();
  ASSERT_TRUE(WaitFor([&] { return text("C_Panel_Interval") == "5.00 "; })) << text("C_Panel_Interval").toStdString();
  EXPECT_TRUE(text("C_Panel_ServerStatus").startsWith(" data collected "));
  EXPECT_EQ(tcpip(), "$ZTC0");
  EXPECT_EQ(text("C_Panel_SysName").trimmed(), "\\FIRST");

  Choose(1);
  ASSERT_TRUE(RunUntilReconnected());
  // Cleared by the reset; the new handshake names the new system.
  EXPECT_EQ(text("C_Panel_Interval"), "");
  EXPECT_EQ(text("C_Panel_ServerStatus"), "");
  EXPECT_EQ(tcpip(), "");
  EXPECT_EQ(second.CountOf(300), 0);
  ASSERT_TRUE(WaitFor([&] { return text("C_Panel_SysName").trimmed() == "\\SECOND"; }))
      << text("C_Panel_SysName").toStdString();
  status->C_RzButton_Update->click();
  ASSERT_TRUE(WaitFor([&] { return text("C_Panel_Interval") == "9.00 "; })) << text("C_Panel_Interval").toStdString();
  EXPECT_TRUE(text("C_Panel_ServerStatus").startsWith(" data collected "));
  EXPECT_EQ(tcpip(), "$ZTC9");
  EXPECT_EQ(first.CountOf(300), 1);
}

// A change made while the main socket is still open on the old system (as
// the Systems screen's button does) resets at the end of the next read batch.
TEST_F(ChangeSystems, ASystemButtonWithTheSocketOpenResetsAfterTheNextBatch) {
  TKavoSession& s = f->Session();
  ASSERT_TRUE(f->Security_Logon("SUPER.USER", "pw1"));
  ASSERT_TRUE(WaitFor([&] { return s.LogonActive(); }));
  s.SetSystem("\\SECOND", "127.0.0.1", second.Port());
  EXPECT_FALSE(s.HoldsPassword());
  s.Socket().SetisChanging(true);
  s.Request_System_Info_Dyn();  // the old system answers: the batch ends the change
  ASSERT_TRUE(WaitFor([&] { return f->G_Change_Count == resets + 1; }));
  ASSERT_TRUE(WaitFor([&] { return s.Handshaken() && second.CountOf(201) == 1; }));
  EXPECT_EQ(s.MaxCpu(), 7);
  EXPECT_EQ(second.CountOf(240), 0);  // the second row keeps no logon
}

}  // namespace
