// The built KAVO program's all-systems screen against two real server
// families (kavo-server in two test nodes on loopback), a closed port and a
// listener of this test that accepts and never answers, driven and read
// through the automation hook as a user clicks: the probes, marking and
// unmarking, Pause/Resume of probing, the Detail page's frames and their top
// processes, and the change of monitored system from the grid, a frame and the
// system list. Each case starts two families of its own; the one with the
// Detail page burns a core and runs alone, the other shares the family pool.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTime>
#include <algorithm>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "client/screens/tests/kavo_program.h"
#include "platform/proc/procinfo.h"
#include "testing/burner.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }
QString NN(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }
int HostCpus() { return int(std::min<long>(sysconf(_SC_NPROCESSORS_ONLN), 16)); }

// Lets the test's own listener accept while the test waits.
void Pause(int ms) {
  QDeadlineTimer until(ms);
  while (!until.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
}

// Numbers as the client shows them: leading zeros and a trailing ".0" gone.
QString Number(const QByteArray& t) {
  bool ok = false;
  const double v = t.trimmed().toDouble(&ok);
  return ok ? QString::number(v) : QString();
}

// Asks a server for 207 with kavo-request, one run after the other, until
// stopped; keeps from each reply one CPU's busy figure and its six busiest
// processes in the form the client's top-process panel shows them:
// "busy|cpu,pin|name|object|priority|busy|..." (a blank entry stays blank).
struct Server207 {
  QProcess run;
  QStringList lists;
  bool stopping = false;
  Server207(int port, int cpu) {
    QObject::connect(&run, &QProcess::finished, [this, port, cpu] {
      for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("data ")) continue;
        const QByteArray r = QByteArray(200, ' ') + QByteArray::fromHex(line.mid(5));
        if (r.size() < 4362) continue;
        QString l = Number(r.mid(310 + 24 * cpu, 3));
        for (int k = 0; k < 6; ++k) {
          const QByteArray e = r.mid(712 + 218 * cpu + 36 * k, 33);
          const bool blank = e.left(2).trimmed().isEmpty();
          l += "|" + (blank ? QString() : QString::fromLatin1(e.left(2) + "," + e.mid(2, 5)));
          l += "|" + QString::fromLatin1(e.mid(7, 8)).trimmed() + "|" + QString::fromLatin1(e.mid(20, 8)).trimmed();
          l += "|" + (blank ? QString() : Number(e.mid(28, 5))) + "|" + Number(e.mid(15, 5));
        }
        if (!lists.contains(l)) lists << l;
      }
      QTimer::singleShot(100, &run, [this, port] {
        if (!stopping) Start(port);
      });
    });
    Start(port);
  }
  void Start(int port) {
    run.start(KAVO_REQUEST_PATH, {"--port", QString::number(port), "--code", "207", "--ascii", QString(40, ' '),
                                  "--wait", "5000", "--data-hex"});
  }
  // The run under way ends by itself (its output comes at its end).
  void Stop() {
    stopping = true;
    if (run.state() != QProcess::NotRunning && !run.waitForFinished(30000)) run.kill();
  }
};

struct Family {
  TestProcNode node;
  TEST_KAVO_SERVER server;
  int port = 0;
  std::string log, home;
  std::string name;
  explicit Family(const char* n) : node("BACKEND cpu real\nBACKEND process real\n", n), name(n) {}
  std::string Start() {
    log = node.root() + "/kavo-server.log";
    home = node.root() + "/log/home.txt";
    return server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node.root(), uint16_t(port), log, home,
                        {"--conf", "interval 5", "--conf", "system-description Test" + name.substr(1)});
  }
};

class AllSystemsAgainstTwoServers : public ::testing::Test {
 protected:
  Family a{"\\SYSA"}, b{"\\SYSB"};
  QTcpServer silent;  // accepts and never answers
  int closed = 0;
  QTemporaryDir dir;
  QProcess client;
  QString sock;
  QElapsedTimer clock;
  bool probed[4] = {true, true, true, true};  // the rows marked in the settings

  // Where the time goes: each step's start, said on stdout.
  void Step(const char* what) { std::cout << "[" << clock.elapsed() / 1000.0 << " s] " << what << std::endl; }

  void SetUp() override {
    clock.start();
    a.port = TEST_FREE_PORT();
    b.port = TEST_FREE_PORT();
    while (b.port == a.port) b.port = TEST_FREE_PORT();
    ASSERT_TRUE(a.port && b.port);
    ASSERT_EQ(a.Start(), "");
    Step("first family started");
    ASSERT_EQ(b.Start(), "");
    Step("second family started");
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    closed = TEST_FREE_PORT();
    while (closed == a.port || closed == b.port || closed == silent.serverPort()) closed = TEST_FREE_PORT();
    ASSERT_TRUE(dir.isValid());
    QString ini = "[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\nCollector Count=4\r\n";
    ini += QString("[Collector_Default]\r\nAddr=127.0.0.1\r\nPort=%1\r\nName=\\SYSA\r\n").arg(a.port);
    const int ports[] = {a.port, b.port, closed, int(silent.serverPort())};
    const char* names[] = {"\\SYSA", "\\SYSB", "\\CLOSED", "\\SILENT"};
    for (int i = 0; i < 4; ++i)
      ini += QString("[Collector_%1]\r\nAddr=127.0.0.1\r\nPort=%2\r\nName=%3\r\nProbe=%4\r\n")
                 .arg(i + 1)
                 .arg(ports[i])
                 .arg(names[i])
                 .arg(probed[i] ? "TRUE" : "FALSE");
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(KavoStartWith(client, dir.path(), ini.toLatin1(), {"log"}, &sock));
    Step("client started");
  }
  // The client is asked to close, and the two families stop side by side
  // while it ends.
  void TearDown() override {
    const bool running = client.state() != QProcess::NotRunning;
    if (running) KavoAsk(sock, "close");
    bool stopped[2] = {true, true};
    std::thread other([&] {
      if (b.server.pid > 0) stopped[1] = b.server.stop();
    });
    if (a.server.pid > 0) stopped[0] = a.server.stop();
    other.join();
    EXPECT_TRUE(stopped[0]) << Slurp(a.log);
    EXPECT_TRUE(stopped[1]) << Slurp(b.log);
    if (running && !client.waitForFinished(20000)) client.kill();
    client.waitForFinished(5000);
  }
  QString Ask(const QString& line) { return Value(KavoAsk(sock, line)); }
  // A command that answers plain "ok".
  void Do(const QString& line) { EXPECT_EQ(KavoAsk(sock, line), "ok") << line.toStdString(); }
  QString Until(const QString& line, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, line, ms, ok);
  }
  QString Cell(int col, int row) { return Ask(QString("cell AS_StringAlignGrid %1 %2").arg(col).arg(row)); }
  QString Fore(int row, int col = 1) {
    return Ask(QString("cellcolor AS_StringAlignGrid %1 %2").arg(col).arg(row)).section(' ', 1, 1);
  }
  QByteArray ActionsLog() {
    QFile f(dir.path() + "/Desktop/KAVO-Actions.Log");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Both servers answered: name, description, busy and version in the window-text colour.
  void ExpectAnswered(int row, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Until(QString("cell AS_StringAlignGrid 7 %1").arg(row), 120000,
                    [](const QString& v) { return !v.trimmed().isEmpty(); })
                  .trimmed()
                  .isEmpty(),
              false);
    EXPECT_EQ(Cell(1, row), name);
    EXPECT_EQ(Cell(3, row).trimmed(), "Test" + QString::fromStdString(name).mid(1));
    EXPECT_FALSE(Cell(5, row).trimmed().isEmpty());
    EXPECT_EQ(Cell(6, row), "");
    EXPECT_EQ(Fore(row), "#000000");
  }
};

// Probing one by one and all at once, marking and unmarking, Pause and
// Resume. Burns no core: shares the family pool.
TEST_F(AllSystemsAgainstTwoServers, ProbesMarksPauseAndSimultaneousProbing) {
  Step("sequential probing");
  // ---- sequential probing: the servers answer, the other two end red.
  ASSERT_EQ(Until("page", 30000, [](const QString& v) { return v == "6"; }), "6");
  ExpectAnswered(1, "\\SYSA");
  ExpectAnswered(2, "\\SYSB");
  for (int row : {3, 4}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Until(QString("cell AS_StringAlignGrid 6 %1").arg(row), 120000,
                    [](const QString& v) { return v == "Unable to reach System"; }),
              "Unable to reach System");
    EXPECT_EQ(Fore(row), "#ff0000");
  }
  Step("red rows shown");
  // The servers are probed on meanwhile.
  const QString t1 = Cell(4, 1), t2 = Cell(4, 2);
  EXPECT_NE(Until("cell AS_StringAlignGrid 4 1", 60000, [&](const QString& v) { return v != t1 && !v.isEmpty(); }),
            t1);
  EXPECT_NE(Until("cell AS_StringAlignGrid 4 2", 60000, [&](const QString& v) { return v != t2 && !v.isEmpty(); }),
            t2);
  EXPECT_EQ(Ask("tabtext Main_TabSheet_Systems"), "*Systems");

  Step("probed again");
  // ---- marking and unmarking by clicks on column 0.
  Do("click Systems_TabSheet_Basic");
  ASSERT_EQ(Until("get AS_StringAlignGrid enabled", 30000, [](const QString& v) { return v == "true"; }), "true");
  Do("leftclick AS_StringAlignGrid 0 2");
  for (int c : {0, 4, 5, 6, 7}) EXPECT_EQ(Cell(c, 2), "") << c;
  EXPECT_EQ(Fore(2), "#a0a0a4");
  for (int row : {3, 4, 1}) Do(QString("leftclick AS_StringAlignGrid 0 %1").arg(row));
  EXPECT_EQ(Ask("tabtext Main_TabSheet_Systems"), "Systems");
  EXPECT_EQ(Ask("get AS_RzButton_Connect enabled"), "false");
  for (int row : {1, 2}) Do(QString("leftclick AS_StringAlignGrid 0 %1").arg(row));
  EXPECT_EQ(Cell(0, 1), "X");
  EXPECT_EQ(Ask("tabtext Main_TabSheet_Systems"), "*Systems");
  EXPECT_EQ(Ask("get AS_RzButton_Connect enabled"), "true");
  Until("cell AS_StringAlignGrid 7 2", 60000, [](const QString& v) { return !v.trimmed().isEmpty(); });

  Step("marked");
  // ---- Pause stops every probe, Resume starts them again; the global pause holds the button.
  EXPECT_EQ(Ask("get AS_RzButton_Connect text"), "Pause");
  Do("click AS_RzButton_Connect");
  EXPECT_EQ(Ask("get AS_RzButton_Connect text"), "Resume");
  Pause(7000);  // a probe under way ends
  const QString p1 = Cell(4, 1), p2 = Cell(4, 2);
  Pause(12000);
  EXPECT_EQ(Cell(4, 1), p1);
  EXPECT_EQ(Cell(4, 2), p2);
  Do("click AS_RzButton_Connect");
  EXPECT_EQ(Ask("get AS_RzButton_Connect text"), "Pause");
  EXPECT_NE(Until("cell AS_StringAlignGrid 4 1", 60000, [&](const QString& v) { return v != p1; }), p1);
  Do("click Main_SpeedButton_Connect");  // the global pause
  Do("click AS_RzButton_Connect");
  EXPECT_EQ(Ask("get AS_RzButton_Connect text"), "Pause");
  Do("click Main_SpeedButton_Connect");

  Step("paused and resumed");
  // ---- "Simultaneous update requests": every marked row is probed in each
  // 5-second cycle, so the second server's last update moves on by about 5
  // seconds at a time (one after the other, by 10: every other cycle). The
  // median step allows for a cycle missed on a busy host. The first change
  // may come from a cycle begun before the box was checked: the steps are
  // counted from it, until there are four (31 seconds at most).
  Do("set C_CheckBox_Systems checked true");
  QStringList updates{Cell(4, 2)};
  for (QDeadlineTimer window(31000); !window.hasExpired() && updates.size() < 6;) {
    Pause(250);
    const QString t = Cell(4, 2);
    if (!t.isEmpty() && t != updates.last()) updates << t;
  }
  Do("set C_CheckBox_Systems checked false");
  std::vector<int> steps;  // "MM/DD hh:mm:ss"
  for (int i = 2; i < updates.size(); ++i) {
    auto secs = [](const QString& t) { return QTime::fromString(t.section(' ', 1, 1), "hh:mm:ss").msecsSinceStartOfDay() / 1000; };
    steps.push_back((secs(updates[i]) - secs(updates[i - 1]) + 86400) % 86400);
  }
  ASSERT_GE(steps.size(), 3u) << updates.join(' ').toStdString();
  std::sort(steps.begin(), steps.end());
  EXPECT_LE(steps[steps.size() / 2], 7) << updates.join(' ').toStdString();

  Step("simultaneous window");
}

// The two servers marked, the other two not (as the case above leaves
// them): the Detail page's frames with a burned core, and the change of
// monitored system. Burns a core: runs alone.
struct AllSystemsTwoMarked : AllSystemsAgainstTwoServers {
  AllSystemsTwoMarked() { probed[2] = probed[3] = false; }
};

TEST_F(AllSystemsTwoMarked, DetailFramesTopProcessesAndTheChangeOfSystem) {
  ASSERT_EQ(Until("page", 30000, [](const QString& v) { return v == "6"; }), "6");
  ExpectAnswered(1, "\\SYSA");
  ExpectAnswered(2, "\\SYSB");
  for (int row : {3, 4}) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(0, row), "");
    EXPECT_EQ(Fore(row), "#a0a0a4");
  }
  ASSERT_EQ(Until("get AS_StringAlignGrid enabled", 30000, [](const QString& v) { return v == "true"; }), "true");
  Step("both servers answered");
  // ---- Detail: one frame per marked system, two per line; one bar per host CPU.
  Do("click Systems_TabSheet_Detail");
  EXPECT_EQ(Ask("page"), "2");
  const int cpus = HostCpus();
  TEST_BURNER burn({}, 180);
  ASSERT_GT(burn.pid, 0);
  const int bcpu = PI_CPU_OF_PID(burn.pid);
  ASSERT_TRUE(bcpu >= 0 && bcpu < cpus);
  const QString cpupin = NN(bcpu) + "," + QString("%1").arg(PI_PIN_OF_PID(burn.pid), 5, 10, QChar('0'));
  QString frame = Until("frame G_SysFrame0", 90000, [&](const QString& v) {
    const QStringList f = v.split(' ');
    return f.size() == 18 && f[2 + bcpu].section(':', 0, 0).toDouble() > 50;
  });
  QStringList f0 = frame.split(' ');
  ASSERT_EQ(f0.size(), 18) << frame.toStdString();
  EXPECT_EQ(f0[0], "1");
  EXPECT_EQ(f0[1], "0,0");
  for (int c = 0; c < 16; ++c) {
    const QStringList bar = f0[2 + c].split(':');
    SCOPED_TRACE(c);
    EXPECT_EQ(bar[2], "1");  // the CPU chart is shown
    if (c >= cpus) {
      EXPECT_EQ(bar[0], "0");  // no CPU: no bar to see
      EXPECT_TRUE(bar[1] == "-" || bar[1] == "#f0f0f0") << bar[1].toStdString();
    } else if (bar[0].toDouble() > 0) {
      EXPECT_NE(bar[1], "-");  // drawn in its busy colour
    }
  }
  QStringList f1 = Ask("frame G_SysFrame1").split(' ');
  ASSERT_GE(f1.size(), 2);
  EXPECT_EQ(f1[0], "1");
  EXPECT_NE(f1[1], "0,0");
  EXPECT_EQ(f1[1].section(',', 1), "0");  // beside the first
  EXPECT_EQ(Ask("frame G_SysFrame2").section(' ', 0, 0), "0");  // unmarked: no frame shown
  Step("burner in its frame");
  // A left press on the burned CPU's bar shows its busiest processes until
  // the release. The burner is among them; it heads them only on a host
  // where nothing else of that CPU is as busy (a loaded host's own
  // spinners are): which process heads the list is the server's, compared
  // entry by entry below.
  Do(QString("cpupress G_SysFrame0 %1 right").arg(bcpu));
  EXPECT_EQ(Ask("get AS_Panel_TProc visible"), "false");
  int at = -1;
  const auto listed = [&] {
    for (int k = 0; k < 6; ++k)
      if (Ask(QString("get AS_Panel_TProcCpuPin%1 text").arg(NN(k))) == cpupin) return k;
    return -1;
  };
  Until("get AS_Panel_TProcCpuPin00 text", 60000, [&](const QString&) {
    KavoAsk(sock, QString("cpupress G_SysFrame0 %1 left").arg(bcpu));
    return (at = listed()) >= 0;
  });
  ASSERT_GE(at, 0) << "the burner " << cpupin.toStdString() << " is not in its CPU's list";
  EXPECT_EQ(Ask("get AS_Panel_TProc visible"), "true");
  EXPECT_TRUE(Ask("get AS_Panel_TProc_CPU text").startsWith("\\SYSA CPU " + QString::number(bcpu) + " reports "));
  // The burner's entry with its name and program file.
  EXPECT_FALSE(Ask("get AS_Panel_TProcObject" + NN(at) + " text").isEmpty());
  EXPECT_FALSE(Ask("get AS_Panel_TProcPri" + NN(at) + " text").isEmpty());
  EXPECT_GT(Ask("get AS_Panel_TProcBusy" + NN(at) + " text").toDouble(), 0);
  Do("cpurelease G_SysFrame0");
  EXPECT_EQ(Ask("get AS_Panel_TProc visible"), "false");

  Step("burner listed");
  // ---- the pressed bar's list is the server's own for that CPU, entry by
  // entry. The server's lists change from one collection interval to the
  // next, so kavo-request asks 207 again and again while the client probes;
  // the list the client shows is that of one of those replies. Every marked
  // row is probed in each cycle meanwhile; after two probes of the first
  // server since the first answer to kavo-request, the list shown comes from
  // one of them.
  {
    Server207 server(a.port, bcpu);
    Do("set C_CheckBox_Systems checked true");
    for (QDeadlineTimer until(60000); server.lists.isEmpty() && !until.hasExpired();) Pause(100);
    for (int probe = 0; probe < 2; ++probe) {
      const QString t = Cell(4, 1);
      Until("cell AS_StringAlignGrid 4 1", 60000, [&](const QString& v) { return v != t && !v.isEmpty(); });
    }
    Pause(1500);  // the probe's 207 follows its 215 (the last update)
    Do(QString("cpupress G_SysFrame0 %1 left").arg(bcpu));
    // Figures compared as numbers.
    QString shown = Number(Ask("get AS_Panel_TProc_CPU text").section(" reports ", 1).section('%', 0, 0).toLatin1());
    for (int k = 0; k < 6; ++k)
      for (const QString c : {"CpuPin", "Process", "Object", "Pri", "Busy"}) {
        const QString v = Ask(QString("get AS_Panel_TProc%1%2 text").arg(c).arg(NN(k)));
        shown += "|" + (c == "Pri" || c == "Busy" ? Number(v.toLatin1()) : v);
      }
    Do("cpurelease G_SysFrame0");
    server.Stop();
    Do("set C_CheckBox_Systems checked false");
    ASSERT_FALSE(server.lists.isEmpty());
    EXPECT_TRUE(server.lists.contains(shown)) << "shown:  " << shown.toStdString() << "\nserver: "
                                               << server.lists.join("\n        ").toStdString();
  }
  burn.end();

  Step("server's list compared");
  // ---- a click on the other server's name switches to it.
  Do("click Systems_TabSheet_Basic");
  Do("leftclick AS_StringAlignGrid 1 1");  // the system already monitored
  EXPECT_EQ(Ask("page"), "1");
  EXPECT_FALSE(ActionsLog().contains("User Changed"));
  Do("leftclick AS_StringAlignGrid 1 2");
  EXPECT_EQ(Ask("page"), "6");
  EXPECT_EQ(Ask("get Main_Panel_System text"), "\\SYSB");
  EXPECT_TRUE(ActionsLog().contains(
      QString("User Changed from 127.0.0.1:%1 to 127.0.0.1:%2").arg(a.port).arg(b.port).toLatin1()));
  EXPECT_EQ(Until("get SO_Panel_Name text", 60000, [](const QString& v) { return v == "\\SYSB"; }), "\\SYSB");
  EXPECT_EQ(Until("get AS_StringAlignGrid enabled", 60000, [](const QString& v) { return v == "true"; }), "true");
  const QString busy = "get SO_RzLabel_Busy" + NN(cpus - 1) + " text";
  EXPECT_FALSE(Until(busy, 60000, [](const QString& v) { return !v.trimmed().isEmpty(); }).trimmed().isEmpty());

  Step("switched to the second");
  // ---- the first server's frame button switches back.
  Do("click Systems_TabSheet_Detail");
  EXPECT_TRUE(Ask("systemhint G_SysFrame0").startsWith("Left-click to jump to this System"));
  Do("systemclick G_SysFrame0");
  EXPECT_EQ(Until("get SO_Panel_Name text", 60000, [](const QString& v) { return v == "\\SYSA"; }), "\\SYSA");
  EXPECT_EQ(ActionsLog().count("User Changed"), 2);

  Step("switched back");
  // ---- the system list: the other server while globally paused resumes and reconnects.
  Do("click Main_SpeedButton_Connect");
  Do("activate Main_RzComboBox_System 0");  // the monitored one: nothing
  EXPECT_EQ(ActionsLog().count("User Changed"), 2);
  Do("activate Main_RzComboBox_System 1");
  EXPECT_EQ(ActionsLog().count("User Changed"), 3);
  EXPECT_EQ(Ask("get Main_SpeedButton_Connect text"), "Pause...");
  EXPECT_EQ(Until("get SO_Panel_Name text", 60000, [](const QString& v) { return v == "\\SYSB"; }), "\\SYSB");
  EXPECT_EQ(Ask("get Main_Panel_System text"), "\\SYSB");

  Step("system list");
  // ---- the monitored family stopped and started again: the client reconnects by itself.
  ASSERT_TRUE(b.server.stop()) << Slurp(b.log);
  b.node.stop_all();
  // The connection goes (the status panel shows the error), and comes back by itself.
  EXPECT_FALSE(Until("get Main_Panel_Status text", 60000, [](const QString& v) {
                 return !v.trimmed().isEmpty();
               }).trimmed().isEmpty());
  Step("connection gone");
  ASSERT_EQ(b.Start(), "");
  EXPECT_EQ(Until("get Main_Panel_Status text", 120000, [](const QString& v) { return v.trimmed().isEmpty(); })
                .trimmed(),
            "");
  EXPECT_EQ(Until("get SO_Panel_Name text", 60000, [](const QString& v) { return v == "\\SYSB"; }), "\\SYSB");
  const QString cpu0 = "get SO_RzLabel_Busy00 text";
  EXPECT_FALSE(Until(cpu0, 60000, [](const QString& v) { return !v.trimmed().isEmpty(); }).trimmed().isEmpty());
  Step("reconnected after the restart");
}

}  // namespace
