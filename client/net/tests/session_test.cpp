// The session with the monitored system: the handshake and its periodic re-
// sends, logon without the password in any log, a refused password and the
// watchdog.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/net/kavo_headless.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_wire.h"
#include "qt_env.h"
#include "testing/fakeserver/kavo_fake_server.h"

using namespace kavo;

namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    ASSERT_TRUE(server.Listen(0));
    server.SetUser("OPER.ONE", "pa55 word");
    s.SetClock(clock.Fn());
    s.SetSystem("\\FAKE1", "127.0.0.1", server.Port());
  }
  bool Handshake() {
    s.KavoSocket_Main_Open();
    return WaitFor([&] { return s.Handshaken() && s.SystemDyn().MaxCpu >= 0; });
  }
  TKavoFakeServer server;
  TKavoManualClock clock;
  TKavoSession s;
};

TEST_F(SessionTest, HandshakeFiguresAndPeriodicReSend) {
  ASSERT_TRUE(Handshake());
  const TKavoSystemInfo& i = s.SystemInfo();
  EXPECT_EQ(i.SysName, "\\FAKE1");
  EXPECT_EQ(i.BufferVersion, "19.72");
  EXPECT_EQ(i.Gmt.Sign, "+");
  EXPECT_EQ(i.Gmt.Hours, 1);
  EXPECT_EQ(i.MaxCpu, 3);
  EXPECT_EQ(i.ExpandNumber, "42");
  EXPECT_TRUE(s.Warning().isEmpty());
  const TKavoSystemDyn& d = s.SystemDyn();
  EXPECT_EQ(d.TmfRateText, "1234.56");
  EXPECT_EQ(d.TmfStateText, "STARTED");
  EXPECT_EQ(d.CpuBusy[2], 20);
  EXPECT_EQ(d.CpuState[5], 0);
  EXPECT_EQ(d.CpuShown[5], 191);
  EXPECT_EQ(d.Top[1][0].Name(), "$KAVO");
  EXPECT_EQ(d.Top[1][1].Pin(), 101);
  EXPECT_EQ(d.ConnectionsConfigured, "10");
  EXPECT_EQ(s.History().TmfRate100[0], 123456);
  EXPECT_EQ(server.CountOf(207), 1);
  // End of list on a periodic request: the echo waits for the refresh interval.
  ASSERT_EQ(s.MsgCtrl().Queue().size(), 1);
  clock.Advance(s.RefreshMs() - 1);
  s.MsgCtrl().UT_MsgCtrl_Send_Delayed();
  Spin(50);
  EXPECT_EQ(server.CountOf(207), 1);
  clock.Advance(1);
  s.MsgCtrl().UT_MsgCtrl_Send_Delayed();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(207) == 2; }));
  QByteArray echo = server.Requests().last();
  EXPECT_EQ(echo.size(), 240);
  EXPECT_EQ(NumFieldOr(echo, 0, 6, 0), 240);
  ASSERT_TRUE(WaitFor([&] { return s.History().TmfRate100[1] == 123456; }));
}

TEST_F(SessionTest, LogonWithoutPasswordBytesInAnyLog) {
  QTemporaryDir dir;
  ASSERT_TRUE(s.TraceLog().OpenActionsLog(dir.filePath("KAVO-Actions.Log")));
  ASSERT_TRUE(s.TraceLog().Export_TraceLog(dir.filePath("trace.txt"), 1000, 0));
  ASSERT_TRUE(Handshake());
  bool ok = false;
  bool done = false;
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool k, const QString&) {
    ok = k;
    done = true;
  });
  ASSERT_TRUE(s.Logon("OPER.ONE", "pa55 word"));
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_TRUE(ok);
  EXPECT_TRUE(s.LogonActive());
  // What went over the wire, the trace rows, the export and the actions log.
  QByteArray req;
  for (const QByteArray& r : server.Requests())
    if (NumFieldOr(r, 12, 6, 0) == 240) req = r;
  ASSERT_EQ(req.size(), 561);
  QByteArray user_form = req.mid(200, 80), pass_form = req.mid(360, 80);
  EXPECT_EQ(req.mid(280, 80), QByteArray(80, ' '));
  QStringList all;
  for (int i = 0; i < s.TraceLog().RowCount(); ++i) all << s.TraceLog().Row(i);
  QFile ef(dir.filePath("trace.txt")), af(dir.filePath("KAVO-Actions.Log"));
  ASSERT_TRUE(ef.open(QIODevice::ReadOnly) && af.open(QIODevice::ReadOnly));
  all << QString::fromLatin1(ef.readAll()) << QString::fromLatin1(af.readAll());
  QString text = all.join("\n");
  EXPECT_TRUE(text.contains("Send> 000561000044000240"));
  EXPECT_TRUE(text.contains("Recv> 000582000044000240"));
  for (const QByteArray& secret : {QByteArray("pa55 word"), QByteArray("OPER.ONE"), user_form.left(12),
                                   pass_form.left(12), pass_form.mid(30, 12)})
    EXPECT_FALSE(text.contains(QString::fromLatin1(secret))) << secret.constData();
}

TEST_F(SessionTest, WrongPasswordIsRefusedAndNotKept) {
  ASSERT_TRUE(Handshake());
  QString text;
  bool done = false, ok = true;
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool k, const QString& t) {
    ok = k;
    text = t;
    done = true;
  });
  ASSERT_TRUE(s.Logon("OPER.ONE", "wrong"));
  ASSERT_TRUE(WaitFor([&] { return done; }));
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "User does not exist or password is incorrect");
  EXPECT_FALSE(s.LogonActive());
  EXPECT_FALSE(s.HoldsPassword());
  EXPECT_FALSE(s.Logon("   ", "x"));
  EXPECT_FALSE(s.Logon(QString(40, 'u'), "x"));
}

TEST_F(SessionTest, SilentServerTripsTheWatchdog) {
  server.SetSilent(true);
  s.SetRefreshRate(5);
  s.SetConnectionTimeout(30);
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s.Socket().IsActive() && server.CountOf(201) == 1; }));
  EXPECT_EQ(s.WatchdogInterval(), 35000);
  clock.Advance(34999);
  s.Main_Timer_SocketTimer();
  EXPECT_TRUE(s.Socket().IsOpen());
  clock.Advance(1);
  s.Main_Timer_SocketTimer();
  EXPECT_EQ(s.MainPanelStatus(), " TCP/IP protection timer has expired");
  ASSERT_TRUE(WaitFor([&] { return !s.Socket().IsOpen(); }));
  bool traced = false;
  for (int i = 0; i < s.TraceLog().RowCount(); ++i)
    traced |= s.TraceLog().Row(i).contains("Error> TCP/IP protection timer has expired");
  EXPECT_TRUE(traced);
}

TEST_F(SessionTest, ReconnectsToAServerThatComesBackAndLogsOnAgain) {
  ASSERT_TRUE(Handshake());
  bool done = false;
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool, const QString&) { done = true; });
  ASSERT_TRUE(s.Logon("OPER.ONE", "pa55 word"));
  ASSERT_TRUE(WaitFor([&] { return done && s.LogonActive(); }));
  quint16 port = server.Port();
  server.Close();
  ASSERT_TRUE(WaitFor([&] { return s.Socket().IsReadyToStop(); }));
  // The main window's 1-second clock, driven by the test: while the server
  // is away the attempts fail; every fourth tick tries.
  for (int tick = 0; tick < 8; ++tick) {
    s.Main_Timer_1_second();
    Spin(20);
  }
  EXPECT_FALSE(s.Socket().IsActive());
  ASSERT_TRUE(server.Listen(port));
  int before = server.Connections();
  for (int tick = 0; tick < 8 && server.Connections() == before; ++tick) {
    s.Main_Timer_1_second();
    Spin(30);
  }
  ASSERT_TRUE(WaitFor([&] { return s.Handshaken(); }));
  // The kept logon goes out again by itself.
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(240) == 2 && s.LogonActive(); }));
}

// A close the client starts right after a request (the logoff at the end of
// a session) still delivers the request: the socket's buffer is written out
// before the connection goes.
TEST_F(SessionTest, TheLogoffJustBeforeACloseReachesTheServer) {
  ASSERT_TRUE(Handshake());
  bool done = false;
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool, const QString&) { done = true; });
  ASSERT_TRUE(s.Logon("OPER.ONE", "pa55 word"));
  ASSERT_TRUE(WaitFor([&] { return done; }));
  ASSERT_EQ(server.CountOf(240), 1);
  s.Logoff();
  s.KavoSocket_Main_Close();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(240) == 2; }, 2000));
  const QByteArray& off = server.Requests().last();
  EXPECT_EQ(NumFieldOr(off, kHdrSubMsgNbr, 6, -1), 240);
  EXPECT_EQ(off.mid(200, 160).trimmed(), QByteArray());  // no user: a logoff
}

TEST_F(SessionTest, ASessionStartedBeforeItsServerConnectsWhenTheServerComes) {
  quint16 port = server.Port();
  server.Close();
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return !s.Socket().IsOpening(); }));
  EXPECT_FALSE(s.Socket().IsActive());
  EXPECT_TRUE(s.Socket().IsReadyToStop());
  ASSERT_TRUE(server.Listen(port));
  for (int tick = 0; tick < 8 && !s.Socket().IsActive(); ++tick) {
    s.Main_Timer_1_second();
    Spin(30);
  }
  ASSERT_TRUE(WaitFor([&] { return s.Handshaken(); }));
}

TEST_F(SessionTest, FatalReplyClosesAndPauses) {
  server.SetAnswer(207, [&](const QByteArray& req) {
    QByteArray r = TKavoFakeServer::ReplyBlock(req, 4362, 240);
    r[44] = '1';
    PutText(r, 113, 80, "Server is stopping");
    return QList<QByteArray>{TKavoFakeServer::Frame(r)};
  });
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s.MsgCtrl().Paused(); }));
  EXPECT_EQ(s.MainPanelStatus().trimmed(), "Server is stopping");
  EXPECT_EQ(s.MainState(), 2);
  ASSERT_TRUE(WaitFor([&] { return !s.Socket().IsOpen(); }));
}

TEST_F(SessionTest, IncompatibleServerAndOldVersionWarning) {
  server.buffer_version = "18.00";
  s.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return !s.MainPanelStatus().isEmpty(); }));
  EXPECT_EQ(s.MainPanelStatus(), " This version of the KAVO Client is incompatable with the Server version");
  EXPECT_EQ(s.MainState(), 2);
  EXPECT_TRUE(s.Socket().IsOpen());  // left connected, paused
  s.KavoSocket_Main_Close();
  ASSERT_TRUE(WaitFor([&] { return !s.Socket().IsOpen(); }));

  server.buffer_version = "19.72";
  server.server_version = "3.50";
  TKavoSession s2;
  s2.SetSystem("x", "127.0.0.1", server.Port());
  s2.KavoSocket_Main_Open();
  ASSERT_TRUE(WaitFor([&] { return s2.Handshaken(); }));
  ASSERT_EQ(s2.Warning().size(), 3);
  EXPECT_EQ(s2.Warning()[1], "Have your System Administrator update the KAVO Server on \\FAKE1");
}

TEST_F(SessionTest, HeadlessCommandPrintsTheFigures) {
  TKavoHeadlessOptions o;
  o.port = server.Port();
  o.user = "OPER.ONE";
  o.password = "pa55 word";
  o.replies = 2;
  QString text;
  QTextStream out(&text);
  EXPECT_EQ(KavoHeadlessRun(o, out), 0) << text.toStdString();
  EXPECT_TRUE(text.contains("system \\FAKE1")) << text.toStdString();
  EXPECT_TRUE(text.contains("logon: Currently Logged on as: OPER.ONE"));
  EXPECT_TRUE(text.contains("figures #2: TMF 1234.56 tps"));
  EXPECT_TRUE(text.contains("cpu 3 state 1 busy 25%"));
  EXPECT_FALSE(text.contains("pa55"));
  EXPECT_EQ(o.password, QByteArray(9, '\0'));  // cleared by the run

  TKavoHeadlessOptions bad = o;
  bad.password = "nope";
  bad.replies = 1;
  QString t2;
  QTextStream out2(&t2);
  EXPECT_EQ(KavoHeadlessRun(bad, out2), 4);
  EXPECT_TRUE(t2.contains("logon refused: User does not exist or password is incorrect"));
}

}  // namespace

namespace {

TEST_F(SessionTest, AChangeOfSystemNeverTakesTheLogonAlong) {
  ASSERT_TRUE(Handshake());
  bool done = false;
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool, const QString&) { done = true; });
  ASSERT_TRUE(s.Logon("OPER.ONE", "pa55 word"));
  ASSERT_TRUE(WaitFor([&] { return done && s.LogonActive(); }));
  // The same system under another name keeps its logon.
  s.SetSystem("\\FAKE1A", "127.0.0.1", server.Port());
  EXPECT_TRUE(s.LogonActive());
  EXPECT_TRUE(s.HoldsPassword());

  TKavoFakeServer second;  // no user: it would accept nobody's logon anyway
  second.node_name = "\\FAKE2";
  ASSERT_TRUE(second.Listen(0));
  s.KavoSocket_Main_Close();
  s.SetSystem("\\FAKE2", "127.0.0.1", second.Port());
  EXPECT_FALSE(s.LogonActive());
  EXPECT_FALSE(s.HoldsPassword());
  EXPECT_TRUE(s.LogonUser().isEmpty());
  EXPECT_EQ(s.LogonGroup(), -1);
  ASSERT_TRUE(WaitFor([&] { return s.Socket().IsReadyToStop(); }));
  for (int tick = 0; tick < 8 && !s.Socket().IsActive(); ++tick) {
    s.Main_Timer_1_second();
    Spin(30);
  }
  ASSERT_TRUE(WaitFor([&] { return s.Handshaken() && second.CountOf(201) >= 1; }));
  Spin(200);
  EXPECT_EQ(second.CountOf(240), 0);
  for (const QByteArray& r : second.Requests()) {
    EXPECT_FALSE(r.contains("pa55 word"));
    EXPECT_FALSE(r.contains("OPER.ONE"));
  }
  EXPECT_EQ(server.CountOf(240), 1);
}

}  // namespace

namespace {

// A server whose replies are broken is tried again less and less often (1,
// 2, 4 ... s, up to the cap), not once a second; a good reply ends the
// back-off, so a later failure is tried at once again.
TEST_F(SessionTest, BrokenRepliesBackOffTheReconnectsAndAGoodReplyEndsIt) {
  bool broken = true;
  server.SetAnswer(201, [&](const QByteArray& req) {
    if (broken) return QList<QByteArray>{QByteArray("000020XXXXXXXXXXXXXX")};
    return QList<QByteArray>{TKavoFakeServer::Frame(server.Reply201(req))};
  });
  // The main window's 1-second clock, driven by the test: the tick at which
  // each connection came.
  std::vector<int> came;
  s.KavoSocket_Main_Open();
  for (int tick = 0; tick < 140; ++tick) {
    if (tick > 0) s.Main_Timer_1_second();
    if (!s.Socket().IsOpening() && !s.Socket().IsOpen()) continue;
    // A try: it has its broken answer and its close before the next tick.
    came.push_back(tick);
    ASSERT_TRUE(WaitFor([&] { return !s.Socket().IsOpening() && !s.Socket().IsOpen() && s.Socket().IsReadyToStop(); },
                        10000))
        << tick;
  }
  ASSERT_GE(came.size(), 5u);
  // 140 s at one try a second would be 140 tries; backing off, 9 at most.
  EXPECT_LE(came.size(), 10u);
  std::vector<int> gaps;
  for (size_t i = 1; i < came.size(); ++i) gaps.push_back(came[i] - came[i - 1]);
  for (size_t i = 1; i < gaps.size(); ++i) EXPECT_GE(gaps[i], gaps[i - 1]) << "the waits only grow";
  EXPECT_EQ(gaps.back(), TKavoSession::kReconnectCapSeconds) << "up to the cap, and no further";
  EXPECT_GE(s.FailedConnections(), 5);

  // Good replies again: the next try handshakes and the back-off is over.
  broken = false;
  for (int tick = 0; tick < 40 && !s.Handshaken(); ++tick) {
    s.Main_Timer_1_second();
    WaitFor([&] { return s.Handshaken(); }, 200);
  }
  ASSERT_TRUE(s.Handshaken());
  EXPECT_EQ(s.FailedConnections(), 0);
}

}  // namespace
