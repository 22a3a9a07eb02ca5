// Probes of the configured systems against local listeners: one that
// accepts and never answers, one that answers the probe.
#include <gtest/gtest.h>

#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>

#include "client/net/kavo_probe.h"
#include "client/net/kavo_socket.h"
#include "client/net/kavo_wire.h"
#include "client/net/tests/qt_env.h"
#include "testing/fakeserver/kavo_fake_server.h"

namespace {

// A listener that accepts every connection and keeps what it receives.
struct Listener {
  QTcpServer server;
  QList<QTcpSocket*> peers;
  QByteArray received;
  Listener() {
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server.nextPendingConnection()) {
        peers << s;
        QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
      }
    });
  }
  int Port() const { return server.serverPort(); }
};

class ProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCoreApp();
    prober.Init_G_Probe_Info_Array();
    prober.SystemTime = clock.Fn();
    prober.Display_AS_Screen = [this] { ++displays; };
  }
  TKavoProber prober;
  TKavoManualClock clock;
  int displays = 0;
};

TEST_F(ProbeTest, ASilentServerTimesOutAfterTwoCyclesAndTheCycleMovesOn) {
  Listener silent, other;
  prober.Count = 2;
  prober.SetSystem(1, "SILENT", "127.0.0.1", silent.Port());
  prober.SetSystem(2, "OTHER", "127.0.0.1", other.Port());
  prober.G_Probe_Info[1].Probe = prober.G_Probe_Info[2].Probe = true;
  prober.G_Probe_Info[1].OldServer = false;

  prober.KavoSocket_Probe_Select();  // row 1 connects, the connect sends 215
  ASSERT_TRUE(WaitFor([&] { return silent.received.size() >= 241; }));
  EXPECT_TRUE(prober.G_Probe_Info[1].Waiting);
  EXPECT_TRUE(prober.G_Probe_InFlight);

  prober.KavoSocket_Probe_Select();  // one cycle unanswered: still waiting
  EXPECT_TRUE(prober.G_Probe_Info[1].Waiting);
  EXPECT_EQ(prober.G_Probe_Info[1].State, -1);
  EXPECT_TRUE(other.received.isEmpty());

  // The second unanswered cycle ends the probe: the row is unreachable, its
  // socket is closed, and the same cycle goes on to the next system.
  prober.KavoSocket_Probe_Select();
  EXPECT_EQ(prober.G_Probe_Info[1].State, -2);
  EXPECT_EQ(prober.G_Probe_Info[1].Busy, "0.0");
  EXPECT_EQ(prober.G_Probe_Info[1].ProbeTime, clock.now_ms);
  EXPECT_FALSE(prober.G_Probe_Info[1].Waiting);
  EXPECT_FALSE(prober.G_Probe_Info[1].Socket->IsOpen());
  EXPECT_GT(displays, 0);
  EXPECT_TRUE(WaitFor([&] { return other.received.size() >= 45; }));  // old-server probe 17 to row 2
  EXPECT_EQ(prober.G_Probe_Pos, 2);
}

TEST_F(ProbeTest, RepliesFillTheRowAndAnOldServerSwitchesTo215) {
  prober.Count = 1;
  prober.SetSystem(1, "PRODUCTION1", "127.0.0.1", 1);
  prober.G_Probe_Info[1].Probe = true;
  prober.G_Probe_Info[1].Waiting = true;
  prober.G_Probe_InFlight = true;
  EXPECT_EQ(prober.G_Probe_Info[1].SysName, "PRODUCTI");

  // 17 with a server version that is not a number: ignored (the time-out ends it).
  QByteArray r17(200, ' ');
  kavo::PutNum(r17, 12, 6, 17);
  kavo::PutNum(r17, 18, 4, 0);
  kavo::PutText(r17, 58, 5, "x.yz");
  prober.Route_Msg_Probe(1, r17);
  EXPECT_TRUE(prober.G_Probe_Info[1].Waiting);
  EXPECT_TRUE(prober.G_Probe_Info[1].OldServer);
  // "2.10" keeps request 17; "3.72" switches to 215.
  kavo::PutText(r17, 58, 5, "2.10");
  kavo::PutText(r17, 65, 30, "Old system");
  kavo::PutText(r17, 95, 5, "12.5");
  kavo::PutText(r17, 45, 8, "\\OLD");
  prober.Route_Msg_Probe(1, r17);
  EXPECT_TRUE(prober.G_Probe_Info[1].OldServer);
  EXPECT_EQ(prober.G_Probe_Info[1].State, 0);
  EXPECT_EQ(prober.G_Probe_Info[1].Busy, "12.5 ");  // the field as sent
  EXPECT_EQ(prober.G_Probe_Info[1].SysName, "\\OLD");
  EXPECT_FALSE(prober.G_Probe_InFlight);
  kavo::PutText(r17, 58, 5, "3.72");
  prober.Route_Msg_Probe(1, r17);
  EXPECT_FALSE(prober.G_Probe_Info[1].OldServer);
  kavo::PutNum(r17, 18, 4, 305);
  prober.Route_Msg_Probe(1, r17);
  EXPECT_EQ(prober.G_Probe_Info[1].State, -3);

  // 215: an error reply with "F" at 298 is "no free thread".
  QByteArray r215(396, ' ');
  kavo::PutNum(r215, 12, 6, 215);
  r215[44] = '1';
  r215[298] = 'F';
  prober.Route_Msg_Probe(1, r215);
  EXPECT_EQ(prober.G_Probe_Info[1].State, -4);
  r215[44] = '0';
  kavo::PutText(r215, 241, 8, "\\PROD   ");
  kavo::PutText(r215, 254, 5, "3.79");
  kavo::PutText(r215, 261, 30, "Production node");
  kavo::PutText(r215, 291, 5, " 45.2");
  prober.Route_Msg_Probe(1, r215);
  EXPECT_EQ(prober.G_Probe_Info[1].State, 0);
  EXPECT_EQ(prober.G_Probe_Info[1].SysName, "\\PROD");
  EXPECT_EQ(prober.G_Probe_Info[1].ServerVersion, "3.79 ");
  EXPECT_EQ(prober.G_Probe_Info[1].Busy, " 45.2");

  // A flag_aio '1' notice is echoed only, never dispatched.
  QByteArray aio = r215;
  aio[34] = '1';
  kavo::PutText(aio, 254, 5, "9.99");
  prober.Route_Msg_Probe(1, aio);
  EXPECT_EQ(prober.G_Probe_Info[1].ServerVersion, "3.79 ");
}

// ------------------------------------------------------------ Expand probes

// A reply block of the Expand provider: the first 240 bytes of the request,
// the kind at 241, the item number at 242, data from 252, no end marker.
QByteArray ExpandBlock(const QByteArray& req, int length, char kind, long long item, char aio = '0',
                       char stream = '0') {
  QByteArray r = TKavoFakeServer::ReplyBlock(req, length, 240, aio, stream);
  r[241] = kind;
  kavo::PutNum(r, 242, 10, item);
  r[length - 1] = ' ';
  return r;
}

QList<QByteArray> Answer215(const QByteArray& req) {
  QByteArray r = TKavoFakeServer::ReplyBlock(req, 396, 241);
  kavo::PutText(r, 241, 8, "\\PROD");
  kavo::PutText(r, 254, 5, "3.79");
  kavo::PutText(r, 261, 30, "Production node");
  kavo::PutText(r, 291, 5, "045.2");
  return {TKavoFakeServer::Frame(r)};
}

// The overview of an Expand node \\PROD, number 7, in network NETA; the
// last block of a reply asks for the request again (flag_aio '3').
QList<QByteArray> Answer346(const QByteArray& req) {
  QByteArray r = ExpandBlock(req, 456, '0', 4294967295LL, '3');
  r[252] = r[253] = r[254] = 'T';
  kavo::PutNum(r, 275, 10, 7);
  kavo::PutText(r, 285, 8, "\\PROD");
  kavo::PutText(r, 323, 8, "NETA");
  return {TKavoFakeServer::Frame(r)};
}

// Two nodes of a full pass and the end of the pass (no record), one frame.
QList<QByteArray> Answer340(const QByteArray& req) {
  QByteArray a = ExpandBlock(req, 314, '0', 7);
  kavo::PutNum(a, 252, 10, 7);
  kavo::PutText(a, 262, 8, "\\PROD");
  QByteArray b = ExpandBlock(req, 314, '0', 9);
  kavo::PutNum(b, 252, 10, 9);
  kavo::PutText(b, 262, 8, "\\BACKUP");
  QByteArray end = ExpandBlock(req, 314, '0', 0, '3', '1');
  return {TKavoFakeServer::Frame(a) + TKavoFakeServer::Frame(b) + TKavoFakeServer::Frame(end)};
}

QList<QByteArray> AnswerPath(const QByteArray& req) {
  QByteArray r = ExpandBlock(req, 370, '0', 1, '3');
  kavo::PutText(r, 252, 8, "PATH1");
  kavo::PutNum(r, 260, 10, 9);
  kavo::PutNum(r, 270, 10, 7);
  r[280] = '0';
  return {TKavoFakeServer::Frame(r)};
}

QList<QByteArray> AnswerLine(const QByteArray& req) {
  QByteArray r = ExpandBlock(req, 344, '0', 1, '3');
  kavo::PutText(r, 252, 8, "$LINE1");
  kavo::PutText(r, 260, 8, "PATH1");
  r[268] = '0';
  return {TKavoFakeServer::Frame(r)};
}

QList<QByteArray> AnswerRates(const QByteArray& req) {
  QByteArray r = ExpandBlock(req, 454, '0', 1, '3');
  kavo::PutText(r, 252, 8, "$LINE1");
  return {TKavoFakeServer::Frame(r)};
}

// The server holds a request sent back after a reply (the 240-byte echo)
// until its data changes: here, for ever.
TKavoFakeServer::Answer Held(TKavoFakeServer::Answer a) {
  return [a](const QByteArray& req) { return req.size() == 240 ? QList<QByteArray>{} : a(req); };
}

class ExpandProbeTest : public ProbeTest {
 protected:
  void SetUp() override {
    ProbeTest::SetUp();
    ASSERT_TRUE(server.Listen(0));
    server.SetAnswer(215, Answer215);
    server.SetAnswer(346, Held(Answer346));
    server.SetAnswer(340, Held(Answer340));
    server.SetAnswer(341, Held(AnswerPath));
    server.SetAnswer(348, Held(AnswerLine));
    server.SetAnswer(361, Held(AnswerRates));
    prober.Count = 1;
    prober.SetSystem(1, "\\PROD", "127.0.0.1", server.Port());
    prober.G_Probe_Info[1].Probe = true;
    prober.G_Probe_Info[1].OldServer = false;
    prober.ExpandProbing = [this] { return expand_on; };
    prober.Display_Expand = [this](int code, int row) {
      shown << qMakePair(code, row);
      const QByteArray& rec = prober.ExpandRecord(code);
      records << rec;
      EXPECT_EQ(prober.ExpandRow(code), row);
      EXPECT_EQ(rec.size(), TKavoProber::ExpandReplyLength(code));
    };
  }
  // The request codes the server got, in order.
  QList<int> Codes() const {
    QList<int> c;
    for (const QByteArray& r : server.Requests()) c << int(kavo::NumFieldOr(r, 12, 6, -1));
    return c;
  }
  bool expand_on = true;
  TKavoFakeServer server;
  QList<QPair<int, int>> shown;
  QList<QByteArray> records;
};

TEST_F(ExpandProbeTest, TheOverviewSendsEachExpandProbeOnceAndTheRepliesReachTheDiagram) {
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return shown.size() >= 5; }));
  const Probe_Info_def& p = prober.G_Probe_Info[1];
  EXPECT_EQ(p.ExpName1, "NETA");
  EXPECT_EQ(p.ExpName2, "\\PROD");
  EXPECT_EQ(p.ExpNode, 7);
  EXPECT_TRUE(p.ExpSent && p.EDSSent && p.EDPSent && p.EDLSent && p.EMCSent);
  // 215, then 207 and the overview; the overview's reply sends the four
  // others in their order. The echoes of flag_aio '3' are the re-sent requests.
  QList<int> c = Codes();
  ASSERT_GE(c.size(), 7);
  EXPECT_EQ(c.mid(0, 3), (QList<int>{215, 207, 346}));
  QList<int> first_of_each;
  for (int code : c)
    if ((code == 340 || code == 341 || code == 348 || code == 361) && !first_of_each.contains(code)) first_of_each << code;
  EXPECT_EQ(first_of_each, (QList<int>{340, 341, 348, 361}));
  int echoes = 0;
  for (const QByteArray& r : server.Requests()) {
    int code = int(kavo::NumFieldOr(r, 12, 6, -1));
    if (code < 340) continue;
    if (r.size() == 240) {  // a reply's first 240 bytes sent back, length set
      ++echoes;
      EXPECT_EQ(kavo::NumFieldOr(r, 0, 6, -1), 240);
      continue;
    }
    EXPECT_EQ(r.size(), 282) << code;
    EXPECT_EQ(r[281], '<');
    EXPECT_EQ(kavo::Field(r, 45, 20), QByteArray(20, ' '));  // no slot id
  }
  EXPECT_EQ(echoes, 5);  // one per reply with flag_aio '3'
  for (int code : {346, 340, 341, 348, 361}) EXPECT_EQ(server.CountOf(code), 2) << code;
  // The two nodes of the pass reach the diagram; the end of the pass does not.
  QList<QPair<int, int>> nodes;
  for (int i = 0; i < shown.size(); ++i)
    if (shown[i].first == 340) nodes << shown[i];
  ASSERT_EQ(nodes.size(), 2);
  EXPECT_EQ(nodes[0].second, 1);
  int i340 = int(shown.indexOf(qMakePair(340, 1)));
  EXPECT_EQ(kavo::Field(records[i340], 262, 8), "\\PROD   ");
  EXPECT_EQ(kavo::Field(records[i340 + 1], 262, 8), "\\BACKUP ");
  for (int code : {341, 348, 361}) EXPECT_TRUE(shown.contains(qMakePair(code, 1))) << code;
  EXPECT_EQ(kavo::Field(prober.ExpandRecord(348), 252, 8), "$LINE1  ");

  // The next cycles probe the system again but send no Expand probe: the
  // server holds the echoed requests and answers them on its own.
  int overviews = server.CountOf(346);
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(215) == 2 && !prober.G_Probe_InFlight; }));
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(215) == 3 && !prober.G_Probe_InFlight; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(server.CountOf(346), overviews);
  EXPECT_EQ(server.Connections(), 1);

  // A new connection of the monitored system closes the probe socket and
  // drops the system's nodes, paths and lines from the diagram; the next
  // connection of the probe socket sends the Expand probes again.
  shown.clear();
  records.clear();
  prober.Set_Probe_CurrentSystem(QString("127.0.0.1:%1").arg(server.Port()));
  EXPECT_TRUE(p.Current);
  EXPECT_FALSE(p.Socket->IsOpen());
  EXPECT_FALSE(p.ExpSent || p.EDSSent || p.EDPSent || p.EDLSent || p.EMCSent || p.Waiting);
  ASSERT_EQ(shown, (QList<QPair<int, int>>{{340, 1}, {341, 1}, {348, 1}}));
  for (const QByteArray& r : records) EXPECT_EQ(r[241], '2');
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(346) > overviews && shown.size() >= 8; }));
  EXPECT_EQ(server.Connections(), 2);
}

TEST_F(ExpandProbeTest, TheMonitoredSystemUnmarkedOnlyCarriesTheExpandProbing) {
  Probe_Info_def& p = prober.G_Probe_Info[1];
  p.Probe = false;
  p.Current = true;
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return shown.size() >= 5; }));
  EXPECT_EQ(server.CountOf(207), 0);  // no CPU figures for an unmarked row
  EXPECT_EQ(p.State, -1);
  EXPECT_EQ(p.ExpNode, 7);
  EXPECT_FALSE(prober.G_Probe_InFlight);
}

TEST_F(ExpandProbeTest, NoExpandProbeWhileTheDiagramIsOffOrPaused) {
  bool paused = false;
  prober.Paused = &paused;
  expand_on = false;
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return server.CountOf(207) == 1 && !prober.G_Probe_InFlight; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(server.CountOf(346), 0);
  EXPECT_FALSE(prober.G_Probe_Info[1].ExpSent);
  // Switched on, the next probe reply sends the overview.
  expand_on = true;
  prober.KavoSocket_Probe_Select();
  ASSERT_TRUE(WaitFor([&] { return shown.size() >= 5; }));
  // Paused, an overview reply sends nothing.
  Probe_Info_def& p = prober.G_Probe_Info[1];
  p.EDSSent = p.EDPSent = false;
  int before = int(server.Requests().size());
  paused = true;
  QByteArray ov = Answer346(TKavoProber::Probe_Request_Expand(346)).first().mid(0);
  prober.Process_Probe_Exp(1, ov.mid(ov.size() - 456));
  EXPECT_FALSE(p.EDSSent || p.EDPSent);
  QCoreApplication::processEvents();
  EXPECT_EQ(server.Requests().size(), before);
}

TEST_F(ExpandProbeTest, ErrorRepliesAndPassEndsAreDroppedAndABadNodeNumberIsMinusOne) {
  QByteArray req = TKavoProber::Probe_Request_Expand(346);
  QByteArray ov = ExpandBlock(req, 456, '0', 4294967295LL);
  kavo::PutText(ov, 275, 10, "12x");
  kavo::PutText(ov, 285, 8, "\\SYS");
  kavo::PutText(ov, 323, 8, "NET");
  ov[44] = '2';
  prober.Route_Msg_Probe(1, ov);
  EXPECT_EQ(prober.G_Probe_Info[1].ExpName2, "");
  ov[44] = '0';
  ov[35] = '1';
  prober.Route_Msg_Probe(1, ov);
  EXPECT_EQ(prober.G_Probe_Info[1].ExpName2, "");
  ov[35] = '0';
  prober.Route_Msg_Probe(1, ov);
  EXPECT_EQ(prober.G_Probe_Info[1].ExpName2, "\\SYS");
  EXPECT_EQ(prober.G_Probe_Info[1].ExpName1, "NET");
  EXPECT_EQ(prober.G_Probe_Info[1].ExpNode, -1);
  // The socket is not open: nothing is sent and no flag is set.
  EXPECT_FALSE(prober.G_Probe_Info[1].EDSSent);

  for (int code : {340, 341, 348, 361}) {
    QByteArray r = ExpandBlock(TKavoProber::Probe_Request_Expand(code), TKavoProber::ExpandReplyLength(code), '0', 3);
    r[44] = '2';
    prober.Route_Msg_Probe(1, r);
    r[44] = '0';
    r[35] = '1';
    prober.Route_Msg_Probe(1, r);
    EXPECT_EQ(prober.ExpandRow(code), -1) << code;
    r[35] = '0';
    // A short reply is taken into a record of the code's full size.
    prober.Route_Msg_Probe(1, r.left(260));
    EXPECT_EQ(prober.ExpandRow(code), 1) << code;
    EXPECT_EQ(prober.ExpandRecord(code).size(), TKavoProber::ExpandReplyLength(code)) << code;
  }
  EXPECT_EQ(shown.size(), 4);
  EXPECT_EQ(TKavoProber::ExpandDisplayName(341), "Display_EDP2_KavoGrid");
}

// ------------------------------------------------------------ logon per system

TEST_F(ProbeTest, AKeptLogonBelongsToItsSystemAndIsDroppedWithTheRow) {
  prober.Count = 2;
  prober.SetSystem(1, "\\A", "10.0.0.1", 2000);
  prober.SetSystem(2, "\\B", "10.0.0.2", 2000);
  EXPECT_EQ(prober.UT_Find_SystemIndex("10.0.0.2:2000"), 2);
  EXPECT_EQ(prober.UT_Find_SystemIndex("10.0.0.2:2001"), -1);
  EXPECT_EQ(prober.UT_Find_SystemIndex("10.0.0.2:2000", false), -1);  // auto-logon off
  prober.Count = 1;
  EXPECT_EQ(prober.UT_Find_SystemIndex("10.0.0.2:2000"), -1);  // beyond the configured systems
  prober.Count = 2;

  QByteArray secret("s3cret");
  prober.Keep_Logon(2, "SUPER.USER", secret);
  secret.fill('x');  // the row keeps its own copy
  Probe_Info_def& b = prober.G_Probe_Info[2];
  EXPECT_FALSE(b.LogonActive);
  EXPECT_EQ(b.LogonUser, "SUPER.USER");
  EXPECT_EQ(b.LogonPassword, "s3cret");
  EXPECT_TRUE(prober.G_Probe_Info[1].LogonUser.isEmpty());
  b.LogonActive = true;
  // A reset of a row's probe figures keeps its logon; a new logon replaces it.
  prober.Init_G_Probe_Info(2);
  EXPECT_TRUE(b.LogonActive);
  prober.Keep_Logon(2, "OTHER.USER", "pw2");
  EXPECT_FALSE(b.LogonActive);
  EXPECT_EQ(b.LogonPassword, "pw2");
  prober.Clear_Logon(2);
  EXPECT_TRUE(b.LogonUser.isEmpty());
  EXPECT_TRUE(b.LogonPassword.isEmpty());
  prober.Keep_Logon(1, "U", "p");
  prober.Init_G_Probe_Info_Array();
  EXPECT_TRUE(prober.G_Probe_Info[1].LogonUser.isEmpty());
  EXPECT_TRUE(prober.G_Probe_Info[1].LogonPassword.isEmpty());
}

TEST_F(ProbeTest, DeletingASystemMovesTheRowsUpAndEveryRowKeepsItsOwnSocket) {
  Listener a, b, c;
  prober.Count = 3;
  prober.SetSystem(1, "\\A", "127.0.0.1", a.Port());
  prober.SetSystem(2, "\\B", "127.0.0.1", b.Port());
  prober.SetSystem(3, "\\C", "127.0.0.1", c.Port());
  for (int r = 1; r <= 3; ++r) prober.G_Probe_Info[size_t(r)].Probe = true;
  prober.Simultaneous = true;
  prober.KavoSocket_Probe_Select();  // every row connects
  ASSERT_TRUE(WaitFor([&] { return a.peers.size() == 1 && b.peers.size() == 1 && c.peers.size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return prober.G_Probe_Info[3].Socket->IsOpen(); }));
  prober.Keep_Logon(1, "GONE.USER", "pw");
  std::array<TKavoSocket*, TKavoProber::kRows> before{};
  for (int r = 1; r < TKavoProber::kRows; ++r) before[size_t(r)] = prober.G_Probe_Info[size_t(r)].Socket;

  prober.UT_Delete_G_Probe_Info_Item(1);
  prober.Count = 2;
  EXPECT_EQ(prober.G_Probe_Info[1].Name, "\\B");
  EXPECT_EQ(prober.G_Probe_Info[2].Name, "\\C");
  EXPECT_TRUE(prober.G_Probe_Info[1].LogonUser.isEmpty());
  QSet<TKavoSocket*> seen;
  for (int r = 1; r < TKavoProber::kRows; ++r) {
    TKavoSocket* s = prober.G_Probe_Info[size_t(r)].Socket;
    EXPECT_EQ(s, before[size_t(r)]) << r;
    EXPECT_FALSE(seen.contains(s)) << r;
    seen.insert(s);
  }
  // The moved rows' old connections are gone; the next probe of row 1 goes to B.
  EXPECT_FALSE(prober.G_Probe_Info[1].Socket->IsOpen());
  EXPECT_EQ(prober.G_Probe_Info[1].Socket->HostPort(), b.Port());
  const int b_before = int(b.peers.size());
  prober.KavoSocket_Probe_Open_Check(1);
  EXPECT_TRUE(WaitFor([&] { return int(b.peers.size()) == b_before + 1; }));
  EXPECT_EQ(prober.KavoSocket_Probe_Get_Index(prober.G_Probe_Info[1].Socket), 1);
}

}  // namespace
