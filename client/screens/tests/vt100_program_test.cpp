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

// Runs the program as a child process while the fake server and the telnet peer live in the test
// itself. Text commands sent through sock set controls, click buttons and read properties, and the
// peer's records show what reached the host. The steps form one long session: connect, type,
// resize, switch echo, disconnect, then reconnect by name and fail on purpose. Each step starts
// from the state the previous one left, so their order matters.
TEST(Vt100Program, ConnectsTypesAndDisconnectsThroughTheHook) {
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  TestTelnetPeer peer;
  QTemporaryDir d;
  QString sock;
  // Declared after the directory and the servers, so it is destroyed before them: if an ASSERT
  // leaves the test early, QProcess kills the running program first.
  QProcess p;
  ASSERT_TRUE(KavoStart(p, d.path(), server.Port(), "FAKE1", &sock));
  // The wait ends on a matching prefix, and an EXPECT_EQ around the call then compares the whole
  // answer. "ok 570" would end the wait for "ok 57" but still fail the test.
  auto until = [&sock](const QString& line, const QString& want) {
    return KavoAskUntil(sock, line, 30000, [want](const QString& a) { return a.startsWith(want); });
  };
  // The host field follows the monitored system.
  EXPECT_EQ(until("get OV_RzComboBox_Host currentText", "ok 127.0.0.1"), "ok 127.0.0.1");
  // Each string is a control name and a tab index, split at the space: "Main_PageControl 6" is
  // sent as "set Main_PageControl currentIndex 6".
  for (const char* tab : {"Main_PageControl 6", "SubSys_PageControl 3", "OSS_PageControl 4"})
    EXPECT_EQ(KavoAsk(sock, QString("set ") + QString(tab).section(' ', 0, 0) + " currentIndex " + QString(tab).section(' ', 1)), "ok");
  EXPECT_EQ(until("page", "ok 57"), "ok 57");
  // Two spaces: one ends the "ok " of the answer, the other is the first character of the status
  // text.
  EXPECT_EQ(KavoAsk(sock, "get OV_Panel_Status text"), "ok  Disconnected");
  EXPECT_EQ(KavoAsk(sock, "set OV_Edit_Port text " + QString::number(peer.port())), "ok");
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_Connect"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Remote will echo"), "ok  Remote will echo");
  EXPECT_EQ(until("get OV_TnEmulVT_Screen kavoScreenText", "ok KAVO telnet peer"), "ok KAVO telnet peer");
  EXPECT_EQ(KavoAsk(sock, "set OV_TnEmulVT_Screen kavoType ls"), "ok");
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Data() == "ls"; }, 15000)) << peer.Data();
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.TerminalType() == "VT100" && !peer.WindowSizes().empty(); }, 15000));
  // The wait above only records a failure, so this stops the test before front() is called on an
  // empty list.
  ASSERT_FALSE(peer.WindowSizes().empty());
  // The peer reports columns before rows, while kavoSize takes rows first: 43x132 below arrives as
  // (132, 43).
  EXPECT_EQ(peer.WindowSizes().front(), std::make_pair(80, 25));
  EXPECT_EQ(KavoAsk(sock, "get OV_RzComboBox_Host items").section('|', 0, 0), "ok 127.0.0.1");
  // A new size goes to the host at once.
  EXPECT_EQ(KavoAsk(sock, "set OV_TnEmulVT_Screen kavoSize 43x132"), "ok");
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.WindowSizes().size() >= 2; }, 15000));
  EXPECT_EQ(peer.WindowSizes().back(), std::make_pair(132, 43));
  EXPECT_EQ(KavoAsk(sock, "get OV_TnEmulVT_Screen kavoSize"), "ok 43x132");
  // The echo buttons: On asks the host not to echo (DONT ECHO), Off to echo (DO ECHO).
  const auto count = [&peer](const std::string& c) {
    int n = 0;
    for (const std::string& x : peer.Commands()) n += x == c;
    return n;
  };
  // Connecting may already have sent DO 1, so the later check asks for exactly one more than this
  // count.
  const int dos = count("DO 1");
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_RequestLocalEchoOn"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Remote will not echo"), "ok  Remote will not echo");
  EXPECT_TRUE(QTest::qWaitFor([&] { return count("DONT 1") == 1; }, 15000));
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_RequestLocalEchoOff"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Remote will echo"), "ok  Remote will echo");
  EXPECT_TRUE(QTest::qWaitFor([&] { return count("DO 1") == dos + 1; }, 15000));
  const QString shot = qEnvironmentVariable("KAVO_SCREENSHOT");
  if (!shot.isEmpty()) {
    EXPECT_EQ(KavoAsk(sock, "grab " + shot), "ok");
  }
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_Disconnect"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Disconnected"), "ok  Disconnected");
  // A host typed in lower case is kept in upper case at the top of the list, once.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(KavoAsk(sock, "set OV_RzComboBox_Host currentText localhost"), "ok");
    EXPECT_EQ(KavoAsk(sock, "click OV_Button_Connect"), "ok");
    EXPECT_EQ(until("get OV_Panel_Status text", "ok  Remote will echo"), "ok  Remote will echo") << round;
    const QStringList items = KavoAsk(sock, "get OV_RzComboBox_Host items").mid(3).split('|');
    EXPECT_EQ(items.value(0), "LOCALHOST") << round;
    EXPECT_EQ(items.count("LOCALHOST"), 1) << round;
  }
  EXPECT_EQ(KavoAsk(sock, "click OV_Button_Disconnect"), "ok");
  EXPECT_EQ(until("get OV_Panel_Status text", "ok  Disconnected"), "ok  Disconnected");
  // A closed port and an unknown service name: disconnected, with the reason.
  quint16 dead = 0;
  {
    TestTelnetPeer gone;
    dead = gone.port();
  }
  for (const QString& port : {QString::number(dead), QString("no-such-service-kavo")}) {
    EXPECT_EQ(KavoAsk(sock, "set OV_RzComboBox_Host currentText 127.0.0.1"), "ok");
    EXPECT_EQ(KavoAsk(sock, "set OV_Edit_Port text " + port), "ok");
    EXPECT_EQ(KavoAsk(sock, "click OV_Button_Connect"), "ok");
    // The " - " belongs to the prefix because the plain status left by the Disconnect click above
    // must not end the wait.
    const QString st = until("get OV_Panel_Status text", "ok  Disconnected - ");
    EXPECT_TRUE(st.startsWith("ok  Disconnected - ")) << st.toStdString();
    // The reason differs between the two ports, so only its presence is checked.
    EXPECT_GT(st.size(), QString("ok  Disconnected - ").size()) << port.toStdString();
    EXPECT_EQ(KavoAsk(sock, "get OV_Button_Connect enabled"), "ok true") << port.toStdString();
  }
  KavoAsk(sock, "close");
  EXPECT_TRUE(p.waitForFinished(20000));
}

}  // namespace
