// The telnet session against the project's telnet peer on 127.0.0.1, and
// its parser fed directly.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "client/platform/kavo_tnemulvt.h"
#include "testing/telnet_peer.h"

namespace {

constexpr int kWaitMs = 15000;

QString Port(const TestTelnetPeer& p) { return QString::number(p.port()); }

bool HasCommand(const TestTelnetPeer& p, const std::string& c) {
  for (const std::string& x : p.Commands())
    if (x == c) return true;
  return false;
}

TEST(Telnet, ASessionNegotiatesTypeSizeAndEchoAndCarriesTheData) {
  TestTelnetPeer peer;
  TTnEmulVT vt;
  QSignalSpy connected(&vt, &TTnEmulVT::SessionConnected), echo(&vt, &TTnEmulVT::LocalEcho);
  vt.SetHostName("127.0.0.1");
  vt.SetPort(Port(peer));
  vt.Connect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return vt.ScreenText().contains("login:"); }, kWaitMs)) << vt.ScreenText().toStdString();
  EXPECT_EQ(connected.size(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.TerminalType() == "VT100"; }, kWaitMs));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.WindowSizes().empty(); }, kWaitMs));
  EXPECT_EQ(peer.WindowSizes().front(), std::make_pair(80, 25));
  // The peer offered to echo: the client accepted and echoes no more itself.
  ASSERT_TRUE(QTest::qWaitFor([&] { return echo.size() >= 1; }, kWaitMs));
  EXPECT_FALSE(vt.GetLocalEcho());
  EXPECT_TRUE(HasCommand(peer, "DO 1"));
  // Typed text reaches the peer, 0xFF doubled on the wire and single again there.
  // The peer's echo is what shows.
  vt.Terminal()->TypeText("ls");
  EXPECT_TRUE(QTest::qWaitFor([&] { return vt.ScreenText().contains("login: ls"); }, kWaitMs));
  vt.Terminal()->TypeText("\n");
  vt.Telnet()->Send(QByteArray("\xff!", 2));
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Data() == "ls\r\xff!"; }, kWaitMs)) << peer.Data();
  // A resize sends the new size.
  vt.Terminal()->SetSize(43, 132);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.WindowSizes().size() >= 2; }, kWaitMs));
  EXPECT_EQ(peer.WindowSizes().back(), std::make_pair(132, 43));
  // The echo requests: off asks the host to stop (DONT), on to echo again (DO).
  vt.RequestLocalEcho(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return HasCommand(peer, "DONT 1") && vt.GetLocalEcho(); }, kWaitMs));
  vt.RequestLocalEcho(false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !vt.GetLocalEcho(); }, kWaitMs));
  QSignalSpy closed(&vt, &TTnEmulVT::SessionClosed);
  vt.Disconnect();
  ASSERT_EQ(closed.size(), 1);
  EXPECT_EQ(closed[0].at(0).toString(), "");
}

TEST(Telnet, TheHostClosingEndsTheSession) {
  TestTelnetPeer peer;
  TTnEmulVT vt;
  QSignalSpy closed(&vt, &TTnEmulVT::SessionClosed);
  vt.SetHostName("127.0.0.1");
  vt.SetPort(Port(peer));
  vt.Connect();
  ASSERT_TRUE(QTest::qWaitFor([&] { return vt.ScreenText().contains("login:"); }, kWaitMs));
  peer.Drop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return closed.size() == 1; }, kWaitMs));
  EXPECT_FALSE(vt.Connected());
}

TEST(Telnet, AConnectionThatCannotStartEndsClosedWithItsReason) {
  // A port nobody listens on: one the peer had, after it went.
  quint16 dead = 0;
  {
    TestTelnetPeer gone;
    dead = gone.port();
  }
  struct Case {
    const char* Name;
    QString Host, Port;
  };
  const Case cases[] = {
      {"closed port", "127.0.0.1", QString::number(dead)},
      {"unknown service", "127.0.0.1", "no-such-service-kavo"},
      {"port out of range", "127.0.0.1", "70000"},
      {"unresolvable host", "no-such-host.invalid", "23"},
  };
  for (const Case& c : cases) {
    TTnEmulVT vt;
    QSignalSpy closed(&vt, &TTnEmulVT::SessionClosed), connected(&vt, &TTnEmulVT::SessionConnected);
    vt.SetHostName(c.Host);
    vt.SetPort(c.Port);
    vt.Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed.size() >= 1; }, kWaitMs)) << c.Name;
    EXPECT_EQ(closed.size(), 1) << c.Name;
    EXPECT_FALSE(closed[0].at(0).toString().isEmpty()) << c.Name;
    EXPECT_EQ(connected.size(), 0) << c.Name;
  }
}

TEST(Telnet, ServiceNamesComeFromTheSystemsServices) {
  QString why;
  EXPECT_EQ(TKavoTelnet::ResolvePort("telnet", &why), 23);
  EXPECT_EQ(TKavoTelnet::ResolvePort(" 2323 ", &why), 2323);
  EXPECT_EQ(TKavoTelnet::ResolvePort("0", &why), 0);
  EXPECT_EQ(TKavoTelnet::ResolvePort("", &why), 0);
  EXPECT_EQ(TKavoTelnet::ResolvePort("nonesuch-kavo", &why), 0);
  EXPECT_TRUE(why.contains("nonesuch-kavo"));
}

TEST(Telnet, TheParserStripsCommandsAndSurvivesAnyBytes) {
  TKavoTelnet t;
  QByteArray data, wrote;
  QObject::connect(&t, &TKavoTelnet::DataReceived, [&](const QByteArray& d) { data += d; });
  QObject::connect(&t, &TKavoTelnet::Written, [&](const QByteArray& d) { wrote += d; });
  // Data, a doubled IAC, a command split across two reads, a TTYPE SEND.
  t.Receive(QByteArray("ab\xff\xff" "c\xff", 6));
  t.Receive(QByteArray("\xfb\x01" "d\xff\xfa\x18\x01\xff\xf0" "e", 10));
  EXPECT_EQ(data, QByteArray("ab\xff" "cde", 6));
  EXPECT_TRUE(wrote.contains(QByteArray("\xff\xfd\x01", 3)));  // DO ECHO
  EXPECT_TRUE(wrote.contains(QByteArray("\xff\xfa\x18\x00VT100\xff\xf0", 10)));
  // An endless subnegotiation is dropped without growing, and data follows it.
  t.Receive(QByteArray("\xff\xfa\x18", 3) + QByteArray(100000, 'x') + QByteArray("\xff\xf0" "ok", 4));
  EXPECT_TRUE(data.endsWith("ok"));
  // Options this side does not know are refused.
  wrote.clear();
  t.Receive(QByteArray("\xff\xfd\x27\xff\xfb\x05", 6));
  EXPECT_EQ(wrote, QByteArray("\xff\xfc\x27\xff\xfe\x05", 6));
}

TEST(Telnet, OptionsTextRoundTripsAndIgnoresBadValues) {
  TTnEmulVTOptions o;
  o.Rows = 43;
  o.Cols = 132;
  o.Monochrome = true;
  const TTnEmulVTOptions back = TTnEmulVTOptions::FromText(o.ToText());
  EXPECT_EQ(back.ToText(), o.ToText());
  EXPECT_EQ(back.Rows, 43);
  const TTnEmulVTOptions bad = TTnEmulVTOptions::FromText("Rows=9999;Cols=abc;Xlat=7;Junk=1;LineHeight=20");
  EXPECT_EQ(bad.Rows, 25);
  EXPECT_EQ(bad.Cols, 80);
  EXPECT_TRUE(bad.Xlat);
  EXPECT_EQ(bad.LineHeight, 20);
}

}  // namespace
