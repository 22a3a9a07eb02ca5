// The built KAVO program's Emulators page through its automation hook, with
// the project's telnet peer: an internal instance's files against the golden
// files, its page connecting and sending a function key, "X" closing page and
// session; an external instance's kavo-emulator connecting on its own and
// outliving the client; the instances back at their places after a restart.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "client/screens/tests/kavo_program.h"
#include "testing/fakeserver/kavo_fake_server.h"
#include "testing/telnet_peer.h"

namespace {

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The session id of a process (field 6 of /proc/<pid>/stat), -1 when none.
long SessionOf(long pid) {
  const QByteArray stat = Read(QString("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  if (close < 0) return -1;
  const QList<QByteArray> f = stat.mid(close + 2).split(' ');
  return f.size() > 3 ? f[3].toLong() : -1;
}

bool Alive(long pid) {
  // A zombie is no longer running.
  const QByteArray stat = Read(QString("/proc/%1/stat").arg(pid));
  const qsizetype close = stat.lastIndexOf(')');
  return close >= 0 && stat.mid(close + 2, 1) != "Z";
}

// The viewer is started detached: a test that stops early still ends it.
struct EndViewer {
  long Pid = 0;
  ~EndViewer() {
    if (Pid > 0 && Alive(Pid)) ::kill(pid_t(Pid), SIGTERM);
  }
};

TEST(EmulatorsProgram, InstancesStartConnectCloseAndComeBackAfterARestart) {
  EndViewer viewer;
  TKavoFakeServer server;
  ASSERT_TRUE(server.Listen());
  TestTelnetPeer peer;
  QTemporaryDir d;
  const QString port = QString::number(peer.port());
  const QString data = d.path() + "/windows/KavoData/Cail/";
  const QString control = QFileInfo(KAVO_BIN).canonicalPath() + "/Cail/";
  QString sock;
  QProcess p;
  ASSERT_TRUE(KavoStart(p, d.path(), server.Port(), "FAKE1", &sock));
  auto ask = [&sock](const QString& line) { return KavoAsk(sock, line); };
  auto until = [&sock](const QString& line, const QString& want) {
    return KavoAskUntil(sock, line, 30000, [want](const QString& a) { return a.startsWith(want); });
  };
  EXPECT_EQ(ask("tabvisible Systems_TabSheet_Emulators"), "ok true");
  EXPECT_EQ(ask("set Main_PageControl currentIndex 1"), "ok");
  EXPECT_EQ(ask("set Systems_PageControl currentIndex 3"), "ok");
  EXPECT_EQ(until("page", "ok 4"), "ok 4");
  auto create = [&](const QString& name, bool external) {
    EXPECT_EQ(ask("click SE_RzButton_New"), "ok");
    if (external) {
      EXPECT_EQ(ask("click SE_RzRadioButton_External"), "ok");
    }
    EXPECT_EQ(ask("set SE_RzComboBox_Address currentText 127.0.0.1"), "ok");
    EXPECT_EQ(ask("set SE_RzNumericEdit_Port value " + port), "ok");
    EXPECT_EQ(ask("set SE_RzEdit_Name text " + name), "ok");
    EXPECT_EQ(ask("click SE_RzButton_Create"), "ok");
    EXPECT_EQ(ask("get SE_RzPanel_Create visible"), "ok false") << ask("get SE_RzPanel_Error text").toStdString();
  };
  create("MY_SYS", false);

  // The files equal the golden ones, with this run's address, port and folders.
  QByteArray ini = Read(QString(KAVO_GOLDEN_DIR) + "/CAIL_MY_SYS_INTERNAL.ini");
  ini.replace("=kavo-host.example\r\n", "=127.0.0.1\r\n").replace("=2323\r\n", "=" + port.toLatin1() + "\r\n");
  EXPECT_EQ(Read(data + "CAIL_MY_SYS_INTERNAL.ini"), ini);
  QByteArray page = Read(QString(KAVO_GOLDEN_DIR) + "/KAVO_MY_SYS_INTERNAL.htm");
  page.replace("/home/kavo/KavoData/Cail/", data.toLatin1()).replace("/opt/kavo/Cail/", control.toLatin1());
  EXPECT_EQ(Read(data + "KAVO_MY_SYS_INTERNAL.htm"), page);
  const QByteArray settings = Read(d.path() + "/windows/KAVO.ini");
  EXPECT_TRUE(settings.contains("[Cail-Emulator-MY-SYS-INTERNAL]\r\nType=INTERNAL\r\nBtnLocation=1\r\nSysName=MY_SYS\r\n"
                                "Description=\r\n"))
      << settings.toStdString();

  // Refused, the dialog left open with its message: the same key again, a pasted "#".
  auto refused = [&](const QString& name) {
    EXPECT_EQ(ask("click SE_RzButton_New"), "ok");
    EXPECT_EQ(ask("set SE_RzComboBox_Address currentText 127.0.0.1"), "ok");
    EXPECT_EQ(ask("set SE_RzEdit_Name text " + name), "ok");
    EXPECT_EQ(ask("click SE_RzButton_Create"), "ok");
    EXPECT_EQ(ask("get SE_RzPanel_Create visible"), "ok true");
    const QString why = ask("get SE_RzPanel_Error text");
    EXPECT_EQ(ask("click SE_RzButton_Cancel"), "ok");
    return why;
  };
  EXPECT_EQ(refused("MY_SYS"), "ok INI File already exists for MY_SYS_INTERNAL");
  EXPECT_EQ(refused("A#B"), "ok Allowable chars are A-Z , a-z , 0-9 , _");
  EXPECT_EQ(ask("get SE_RzBitBtn_MY_SYS_INTERNAL x"), "ok 14");
  EXPECT_EQ(ask("get SE_RzBitBtn_A#B_INTERNAL x"), "error no object SE_RzBitBtn_A#B_INTERNAL");

  // Its button opens a page captioned with the name, connected to the peer.
  EXPECT_EQ(ask("click SE_RzBitBtn_MY_SYS_INTERNAL"), "ok");
  EXPECT_EQ(until("page", "ok 5"), "ok 5");
  EXPECT_EQ(ask("tabtext SE_TabSheet_MY_SYS_INTERNAL"), "ok MY_SYS");
  EXPECT_EQ(until("get Act6530x1_Status text", "ok  Connected"), "ok  Connected");
  EXPECT_EQ(until("get Act6530x1_Screen kavoScreenText", "ok KAVO telnet peer"), "ok KAVO telnet peer");
  EXPECT_EQ(ask("click FTWO"), "ok");
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.Data() == "\x1bOQ"; }, 15000)) << peer.Data();
  // "X" closes the page and its session.
  EXPECT_EQ(ask("click SE_RzButton_Free"), "ok");
  EXPECT_EQ(until("page", "ok 4"), "ok 4");
  EXPECT_EQ(until("tabtext SE_TabSheet_MY_SYS_INTERNAL", "error"), "error no tab sheet SE_TabSheet_MY_SYS_INTERNAL");
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closed() == 1; }, 15000)) << peer.closed();

  // An external instance: kavo-emulator connects on its own and outlives the client.
  create("OUT", true);
  create("NEVER", true);
  EXPECT_EQ(ask("click SE_RzBitBtn_OUT_EXTERNAL"), "ok");
  const long pid = KavoValue(ask("get KavoEmulatorsScreen kavoLastViewerPid")).toLong();
  ASSERT_GT(pid, 0);
  viewer.Pid = pid;
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.connections() == 2 && peer.WindowSizes().size() >= 2; }, 30000))
      << peer.connections();
  EXPECT_NE(SessionOf(pid), SessionOf(long(p.processId())));
  EXPECT_TRUE(QFile::exists(data + "KAVO_OUT_EXTERNAL.htm"));
  KavoClose(p, sock);
  EXPECT_TRUE(Alive(pid));
  EXPECT_EQ(peer.closed(), 1);

  // After a restart every instance is back at its place, the external one never started too.
  ASSERT_TRUE(KavoStartWith(p, d.path(), QByteArray(), {}, &sock));
  const char* const keys[] = {"MY_SYS_INTERNAL", "OUT_EXTERNAL", "NEVER_EXTERNAL"};
  const QPoint places[] = {{14, 40}, {266, 40}, {518, 40}};
  for (int i = 0; i < 3; ++i) {
    const QString b = QString("SE_RzBitBtn_") + keys[i];
    EXPECT_EQ(ask("get " + b + " x"), "ok " + QString::number(places[i].x())) << keys[i];
    EXPECT_EQ(ask("get " + b + " y"), "ok " + QString::number(places[i].y())) << keys[i];
  }
  // Deleting the middle one moves the last into its place.
  EXPECT_EQ(ask("set KavoEmulatorsScreen kavoMenuOn SE_RzBitBtn_OUT_EXTERNAL"), "ok");
  EXPECT_EQ(ask("click SE_PopupItem_DeletethisEmulator"), "ok");
  EXPECT_EQ(ask("get SE_RzBitBtn_NEVER_EXTERNAL x"), "ok 266");
  EXPECT_EQ(ask("get SE_RzBitBtn_OUT_EXTERNAL x"), "error no object SE_RzBitBtn_OUT_EXTERNAL");
  EXPECT_FALSE(Read(d.path() + "/windows/KAVO.ini").contains("Cail-Emulator-OUT-EXTERNAL"));
  EXPECT_TRUE(Read(d.path() + "/windows/KAVO.ini").contains("SysName=NEVER\r\nDescription=\r\n"));
  KavoClose(p, sock);

  EXPECT_TRUE(Alive(pid));
  ::kill(pid_t(pid), SIGTERM);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !Alive(pid); }, 15000));
}

}  // namespace
