// The built KAVO program against the real server family in a test node (the
// host's own CPU and process figures): the overview shows one CPU per logical
// CPU of this host, and a process of this test that burns a core of its CPU
// shows in that CPU's bar and heads the overview's process list and the Top
// Processes grid with its program file. Read through the automation hook.
// Runs alone (it burns a core).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "client/screens/tests/kavo_program.h"
#include "platform/proc/procinfo.h"
#include "testing/burner.h"
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QString Ask(const QString& sock, const QString& line) { return KavoAsk(sock, line); }

// The answer's value ("ok <value>"), or a null string on an error.
QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// Asks until ok() holds of the value or the time is up; the last answer.
QString AskUntil(const QString& sock, const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
  return KavoAskUntil(sock, line, ms, [&](const QString& a) { return ok(Value(a)); });
}

QString NN(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }
bool IsNumber(const QString& v) {
  bool ok = false;
  v.toInt(&ok);
  return ok;
}


struct FamilyScreens : ::testing::Test {
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\n"};
  QTemporaryDir dir;
  QString sock;
  QProcess client;
  std::string home;
  int port = 0;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
  }
  void TearDown() override {
    if (client.state() != QProcess::NotRunning) {
      Ask(sock, "close");
      if (!client.waitForFinished(20000)) client.kill();
      client.waitForFinished(5000);
    }
    node.stop_all();
  }
  // $KAVO on a free loopback port: 5-second intervals on a node clock four
  // times as fast (an interval every 1.25 s).
  void StartServer() {
    port = TEST_FREE_PORT();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(port), home)) << Slurp(home);
  }
  // The client with its own settings folder: this server, 1-second refresh.
  void StartClient() {
    ASSERT_TRUE(dir.isValid());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStart(client, dir.path(), port, "TEST1", &sock));
  }
  int Busy(int cpu) {
    QString v = Value(Ask(sock, "get SO_RzLabel_Busy" + NN(cpu) + " text"));
    return IsNumber(v) ? v.toInt() : -1;
  }
};

TEST_F(FamilyScreens, OverviewShowsTheHostsCpusAndTheBurningProcessFirst) {
  const int cpus = PI_CPU_COUNT();
  ASSERT_GE(cpus, 1);
  ASSERT_LE(cpus, 16);
  StartServer();
  StartClient();

  // One CPU label, bar and busy figure per logical CPU of this host, and
  // none past them.
  for (int c = 0; c < cpus; ++c) {
    SCOPED_TRACE(c);
    EXPECT_TRUE(IsNumber(Value(AskUntil(sock, "get SO_RzLabel_Busy" + NN(c) + " text", 120000, IsNumber))))
        << Slurp(home);
    EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy" + NN(c) + " visible"), "ok true");
  }
  for (int c = cpus; c < 16; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(Ask(sock, "get SO_RzLabel_Busy" + NN(c) + " visible"), "ok false");
  }
  QStringList bars = Value(Ask(sock, "get SO_Chart_CPU_Busy kavoSeries_CPU")).split(',');
  ASSERT_EQ(bars.size(), 16);
  for (int c = 0; c < cpus; ++c) EXPECT_TRUE(IsNumber(bars[c])) << bars.join(',').toStdString();
  // The process list has the host's processes with their program files.
  QString first = Value(AskUntil(sock, "get SO_RzLabel_CpuPin00 text", 30000, [](const QString& v) {
    return v.size() == 8 && v[2] == ',';
  }));
  EXPECT_EQ(first.size(), 8) << first.toStdString();
  EXPECT_FALSE(Value(Ask(sock, "get SO_RzLabel_OBJ00 text")).trimmed().isEmpty());

  // One CPU can only stand out on a host that is otherwise quiet.
  int loaded = 100;
  for (int tries = 0; tries < 10 && loaded > 50; ++tries) {
    QThread::msleep(1300);
    loaded = 0;
    for (int c = 0; c < cpus; ++c) loaded = std::max(loaded, Busy(c));
  }
  if (loaded > 50) GTEST_SKIP() << "the host is busy (a CPU at " << loaded << " %): no CPU can stand out";

  TEST_BURNER burn({}, 180);
  ASSERT_GT(burn.pid, 0);
  const pid_t burner = burn.pid;
  const int bcpu = PI_CPU_OF_PID(burner);
  ASSERT_TRUE(bcpu >= 0 && bcpu < cpus);
  const QString cpupin = NN(bcpu) + "," + QString("%1").arg(PI_PIN_OF_PID(burner), 5, 10, QChar('0'));
  const std::string exe = TEST_OWN_EXE();
  const QString object = QString::fromStdString(exe.substr(exe.rfind('/') + 1)).left(8);

  // Its CPU's label and bar go above 80; it heads the process list.
  QElapsedTimer since;
  since.start();
  QString label = AskUntil(sock, "get SO_RzLabel_Busy" + NN(bcpu) + " text", 60000,
                           [](const QString& v) { return IsNumber(v) && v.toInt() > 80; });
  EXPECT_GT(Value(label).toInt(), 80) << "CPU " << bcpu;
  // The first interval the burn shows in may have begun before it: the wait
  // is for the burner first with most of its core.
  QString head = AskUntil(sock, "get SO_RzLabel_CpuPin00 text", 60000, [&](const QString& v) {
    return v == cpupin && Value(Ask(sock, "get SO_RzLabel_Bsy00 text")).toDouble() > 50;
  });
  EXPECT_EQ(Value(head), cpupin);
  EXPECT_EQ(Value(Ask(sock, "get SO_RzLabel_OBJ00 text")).trimmed(), object);
  EXPECT_GT(Value(Ask(sock, "get SO_RzLabel_Bsy00 text")).toDouble(), 50);
  bars = Value(Ask(sock, "get SO_Chart_CPU_Busy kavoSeries_CPU")).split(',');
  ASSERT_EQ(bars.size(), 16);
  EXPECT_GT(bars[bcpu].toDouble(), 80) << bars.join(',').toStdString();
  std::cout << "burner " << cpupin.toStdString() << " on top after " << since.elapsed() << " ms\n";

  // The Top Processes grid names it first, with its program file.
  EXPECT_EQ(Ask(sock, "click Process_TabSheet_TP"), "ok");
  QString rows = Value(AskUntil(sock, "get TP_StringAlignGrid kavoRows", 60000,
                                [&](const QString& v) { return v.startsWith(cpupin + ";"); }));
  ASSERT_TRUE(rows.startsWith(cpupin + ";")) << rows.left(300).toStdString();
  QStringList cells = rows.section('|', 0, 0).split(';');
  ASSERT_GT(cells.size(), 13);
  EXPECT_EQ(cells[12].toStdString(), exe.substr(0, 47));

  EXPECT_EQ(Ask(sock, "close"), "ok");
  EXPECT_TRUE(client.waitForFinished(20000));
  // Every process of the family ends with the node.
  node.stop_all();
  std::string left;
  node.run(std::string("'") + KAVO_PS_PATH + "'", &left);
  EXPECT_EQ(left.find("JQKAVO"), std::string::npos) << left;
}

}  // namespace
