// Probes of the configured systems against local listeners: one that
// accepts and never answers, one that answers the probe.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "client/net/kavo_probe.h"
#include "client/net/kavo_socket.h"
#include "client/net/kavo_wire.h"
#include "client/net/tests/qt_env.h"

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
  kavo::PutText(r215, 241, 8, "\\PROD  ");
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

}  // namespace
