// The built KAVO program's VT100 page against the project's telnet peer,
// driven through the automation hook.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "client/screens/tests/kavo_program.h"
#include "testing/fakeserver/kavo_fake_server.h"
#include "testing/telnet_peer.h"

namespace {

// Takes the program through one plain telnet session: start it against the fake server, open the
// page by its tabs, connect to the peer, type, disconnect and close. Commands go to the child
// process through sock, and the peer in the test process shows what arrived. The port must be set
// before Connect is clicked, and typing waits until the peer's greeting is on the screen.
TEST(Vt100Program, ConnectsTypesAndDisconnectsThroughTheHook) {
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  TestTelnetPeer peer;
  QTemporaryDir d;
  QString sock;
  QProcess p;
  ASSERT_TRUE(KavoStart(p, d.path(), server.Port(), "FAKE1", &sock));
  // Polls for a prefix; the caller then compares the full answer, so a longer text ends the wait
  // but fails the check.
  auto until = [&sock](const QString& line, const QString& want) {
    return KavoAskUntil(sock, line, 30000, [want](const QString& a) { return a.startsWith(want); });
  };
  // The host field follows the monitored system.
  EXPECT_EQ(until("get OV_RzComboBox_Host currentText", "ok 127.0.0.1"), "ok 127.0.0.1");
  for (const char* tab : {"Main_PageControl 6", "SubSys_PageControl 3", "OSS_PageControl 4"})
    EXPECT_EQ(KavoAsk(sock, QString("set ") + QString(tab).section(' ', 0, 0) + " currentIndex " + QString(tab).section(' ', 1)), "ok");
  EXPECT_EQ(until("page", "ok 57"), "ok 57");
  EXPECT_EQ(KavoAsk(sock, "get OV_Panel_Status text"), "ok  Disconnected");
  EXPECT_EQ(KavoAsk(sock, "set OV_Edit_Port text " + QString::number(peer.port())), "ok");
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_Connect"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Remote will echo"), "ok  Remote will echo");
  EXPECT_EQ(until("get OV_TnEmulVT_Screen kavoScreenText", "ok KAVO telnet peer"), "ok KAVO telnet peer");
  EXPECT_EQ(KavoAsk(sock, "set OV_TnEmulVT_Screen kavoType ls"), "ok");
  // The "ok" above answers the command only; the bytes reach the peer over a separate connection,
  // hence the wait.
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Data() == "ls"; }, 15000)) << peer.Data();
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.TerminalType() == "VT100" && !peer.WindowSizes().empty(); }, 15000));
  ASSERT_FALSE(peer.WindowSizes().empty());
  EXPECT_EQ(peer.WindowSizes().front(), std::make_pair(80, 25));
  EXPECT_EQ(KavoAsk(sock, "get OV_RzComboBox_Host items").section('|', 0, 0), "ok 127.0.0.1");
  const QString shot = qEnvironmentVariable("KAVO_SCREENSHOT");
  // With the variable unset the string is empty and no picture is taken.
  if (!shot.isEmpty()) {
    EXPECT_EQ(KavoAsk(sock, "grab " + shot), "ok");
  }
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_Disconnect"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Disconnected"), "ok  Disconnected");
  KavoAsk(sock, "close");
  EXPECT_TRUE(p.waitForFinished(20000));
}

}  // namespace
