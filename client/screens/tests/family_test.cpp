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
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>
#include <pwd.h>
#include <cstring>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iostream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "client/screens/tests/kavo_program.h"
#include "client/screens/tests/request_relay.h"
#include "platform/auth/auth.h"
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
  // OPS.GUEST acts as the Linux account nobody.
  TestProcNode node{"AUTH FILE\nUSER OPS.GUEST 100,2 nobody\nBACKEND cpu real\nBACKEND process real\n"};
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

// A child that burns the core it starts on as the Linux account nobody (the
// account of the node's OPS.GUEST); it ends with the test process, or after
// its time.
pid_t NobodyBurner(unsigned seconds) {
  const struct passwd* pw = getpwnam("nobody");
  if (!pw) return -1;
  const uid_t uid = pw->pw_uid;
  const gid_t gid = pw->pw_gid;
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    sched_setaffinity(0, sizeof here, &here);
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(3);
    alarm(seconds);
    (void)!write(ready[1], "r", 1);
    close(ready[1]);
    volatile unsigned long n = 0;
    for (;;) {
      unsigned long next = n + 1;
      n = next;
    }
  }
  close(ready[1]);
  char c = 0;
  if (pid > 0 && read(ready[0], &c, 1) != 1) pid = -1;
  close(ready[0]);
  return pid;
}

// The state letter and nice value of a process (/proc/PID/stat), '?' when gone.
std::pair<char, int> StateAndNice(pid_t pid) {
  std::string s = Slurp("/proc/" + std::to_string(pid) + "/stat");
  size_t close = s.rfind(')');
  if (close == std::string::npos) return {'?', 0};
  std::istringstream in(s.substr(close + 2));
  std::string f[17];
  for (auto& x : f) in >> x;
  return {f[0].empty() ? '?' : f[0][0], std::atoi(f[16].c_str())};
}

TEST_F(FamilyScreens, ProcessActionsNeedALogonAndActWithTheUsersIdentity) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the test's child as the node user's account";
  const char* password = "Guest-pw-4711";
  ASSERT_EQ(0, AUTH_SET_PASSWORD("OPS.GUEST", password, std::strlen(password)));
  StartServer();
  StartClient();
  // The row of the overview's process list that shows a process (-1 when
  // it does not show within 90 s).
  auto row_of = [&](pid_t pid) {
    const QString cpupin = NN(PI_CPU_OF_PID(pid)) + "," + QString("%1").arg(PI_PIN_OF_PID(pid), 5, 10, QChar('0'));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 90000) {
      for (int r = 0; r < 19; ++r)
        if (Value(Ask(sock, "get SO_RzLabel_CpuPin" + NN(r) + " text")) == cpupin) return r;
      QThread::msleep(300);
    }
    return -1;
  };
  auto requests = [&] { return Value(Ask(sock, "get PA_RzPanel_Action kavoRequests")).toInt(); };
  auto visible = [&](const QString& n) { return Ask(sock, "get " + n + " visible") == "ok true"; };
  auto until_hidden = [&](const QString& n) {
    return AskUntil(sock, "get " + n + " visible", 30000, [](const QString& v) { return v == "false"; }) == "ok false";
  };

  // A process of the server's own account (root), which OPS.GUEST may not stop.
  TEST_BURNER other({}, 180);
  ASSERT_GT(other.pid, 0);
  int row = row_of(other.pid);
  ASSERT_GE(row, 0) << "the root burner never showed in the process list";
  ASSERT_EQ(Ask(sock, "press SO_RzLabel_Name" + NN(row) + " right"), "ok");
  // Not logged on: the Security panel opens instead, and nothing is sent.
  ASSERT_EQ(Ask(sock, "click SO_PopupItem_SubItem_Stop"), "ok");
  EXPECT_TRUE(visible("Security_Panel"));
  EXPECT_FALSE(visible("PA_RzPanel_Action"));
  EXPECT_TRUE(Value(Ask(sock, "get Security_Panel_Status text")).contains("Logon required"));
  EXPECT_EQ(requests(), 0);
  // A wrong password: the server's refusal in red, still not logged on.
  ASSERT_EQ(Ask(sock, "set Security_Edit_UserId text OPS.GUEST"), "ok");
  ASSERT_EQ(Ask(sock, "set Security_Edit_Password text wrong-password"), "ok");
  ASSERT_EQ(Ask(sock, "click Security_Button_Logon"), "ok");
  QString refused = Value(AskUntil(sock, "get Security_Panel_Status text", 30000, [](const QString& v) {
    return !v.trimmed().isEmpty() && !v.contains("Logon required");
  }));
  EXPECT_FALSE(refused.trimmed().isEmpty());
  EXPECT_FALSE(refused.contains("wrong-password"));
  EXPECT_EQ(Ask(sock, "get Security_Panel_Status kavoFore"), "ok #ff0000");
  EXPECT_EQ(Ask(sock, "get Main_Button_Security text"), "ok Not Logged On");
  // The right one: the user on the button.
  ASSERT_EQ(Ask(sock, "set Security_Edit_Password text " + QString(password)), "ok");
  ASSERT_EQ(Ask(sock, "click Security_Button_Logon"), "ok");
  EXPECT_EQ(AskUntil(sock, "get Main_Button_Security text", 30000, [](const QString& v) { return v == "OPS.GUEST"; }),
            "ok OPS.GUEST");
  EXPECT_TRUE(until_hidden("Security_Panel"));

  // The stop of the other account's process: refused, the panel stays with
  // the server's text, the process lives.
  ASSERT_EQ(Ask(sock, "click SO_PopupItem_SubItem_Stop"), "ok");
  ASSERT_TRUE(visible("PA_RzPanel_Action"));
  ASSERT_EQ(Ask(sock, "click PA_RzButton_Doit"), "ok");
  QString why = Value(AskUntil(sock, "get PA_Panel_Status text", 30000, [](const QString& v) { return !v.trimmed().isEmpty(); }));
  EXPECT_TRUE(why.contains("48")) << why.toStdString();
  EXPECT_TRUE(visible("PA_RzPanel_Action"));
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(kill(other.pid, 0), 0);
  ASSERT_EQ(Ask(sock, "click PA_RzButton_Cancel"), "ok");
  other.end();

  // The test's own child as nobody: suspend, activate, alter priority, stop.
  pid_t mine = NobodyBurner(180);
  ASSERT_GT(mine, 0);
  row = row_of(mine);
  ASSERT_GE(row, 0) << "the nobody burner never showed in the process list";
  ASSERT_EQ(Ask(sock, "press SO_RzLabel_Name" + NN(row) + " right"), "ok");
  auto act = [&](const char* item, const QString& new_pri = QString()) {
    SCOPED_TRACE(item);
    const int before = requests();
    EXPECT_EQ(Ask(sock, QString("click ") + item), "ok");
    EXPECT_TRUE(visible("PA_RzPanel_Action"));
    if (!new_pri.isEmpty()) {
      EXPECT_EQ(Ask(sock, "set PA_RzSpinEdit_NewPri value " + new_pri), "ok");
    }
    EXPECT_EQ(Ask(sock, "click PA_RzButton_Doit"), "ok");
    EXPECT_TRUE(until_hidden("PA_RzPanel_Action")) << Value(Ask(sock, "get PA_Panel_Status text")).toStdString();
    EXPECT_EQ(requests(), before + 1);
  };
  act("SO_PopupItem_SubItem_Suspend");
  EXPECT_EQ(StateAndNice(mine).first, 'T');
  act("SO_PopupItem_SubItem_Activate");
  EXPECT_TRUE(StateAndNice(mine).first == 'R' || StateAndNice(mine).first == 'S') << StateAndNice(mine).first;
  const int nice_before = StateAndNice(mine).second;
  act("SO_PopupItem_SubItem_AlterPriority", "20");
  EXPECT_GT(StateAndNice(mine).second, nice_before);
  act("SO_PopupItem_SubItem_Stop");
  int status = 0;
  EXPECT_EQ(waitpid(mine, &status, 0), mine);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_NE(kill(mine, 0), 0);

  EXPECT_EQ(Ask(sock, "close"), "ok");
  EXPECT_TRUE(client.waitForFinished(20000));
}

TEST_F(FamilyScreens, CpuPagesAndPriorityChartsFollowABurner) {
  const int cpus = PI_CPU_COUNT();
  StartServer();
  // The client talks to the server through a relay that counts its requests.
  TRequestRelay relay(port);
  ASSERT_NE(relay.Port(), 0);
  port = relay.Port();
  StartClient();
  auto gauge = [&](int cpu) {
    QString v = Value(Ask(sock, "get CS_Gauge" + NN(cpu) + " value"));
    return IsNumber(v) ? v.toInt() : -1;
  };
  // One row per logical CPU on each of the label pages, none past them.
  ASSERT_EQ(Ask(sock, "click Cpus_TabSheet_CS"), "ok");
  for (int c = 0; c < cpus; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(AskUntil(sock, "get CS_RzLabel_Idle" + NN(c) + " text", 120000, IsNumber).left(3), "ok ");
    EXPECT_EQ(Ask(sock, "get CS_RzLabel_Cpu" + NN(c) + " visible"), "ok true");
  }
  for (int c = cpus; c < 16; ++c) EXPECT_EQ(Ask(sock, "get CS_RzLabel_Cpu" + NN(c) + " visible"), "ok false") << c;
  EXPECT_EQ(Ask(sock, "get CS_RzLabel_CpuAll text"), "ok All");
  // The other pages' rows, filled from the stored replies when their page
  // shows; the PCB count the host has no counterpart of stays blank, never
  // a 0, and so does the TLE total.
  ASSERT_EQ(Ask(sock, "click Cpus_TabSheet_MD"), "ok");
  for (int c = 0; c < cpus; ++c)
    EXPECT_FALSE(Value(AskUntil(sock, "get MD_RzLabel_Phy" + NN(c) + " text", 20000, [](const QString& v) {
                   return !v.trimmed().isEmpty();
                 })).trimmed().isEmpty())
        << c;
  ASSERT_EQ(Ask(sock, "click Cpus_TabSheet_PT"), "ok");
  for (int c = 0; c < cpus; ++c) {
    EXPECT_FALSE(Value(AskUntil(sock, "get PT_RzLabel_Cpu" + NN(c) + " text", 20000, [](const QString& v) {
                   return !v.trimmed().isEmpty();
                 })).trimmed().isEmpty())
        << c;
    EXPECT_EQ(Value(Ask(sock, "get PT_RzLabel_T" + NN(c) + " text")).trimmed(), "") << c;
  }
  EXPECT_EQ(Value(Ask(sock, "get PT_RzLabel_TLE text")).trimmed(), "");
  ASSERT_EQ(Ask(sock, "click Cpus_TabSheet_CS"), "ok");

  // The burner takes the quietest CPU this test may run on; only a CPU that
  // is quiet otherwise can show the burner's priority alone (screenshots
  // are taken anyway).
  const QString shots = qEnvironmentVariable("KAVO_SCREENSHOT_DIR");
  std::vector<int> lowest(size_t(cpus), 101);
  int least = 101;
  for (int tries = 0; tries < 10 && least > 50; ++tries) {
    QThread::msleep(1300);
    for (int c = 0; c < cpus; ++c)
      if (int g = gauge(c); g >= 0 && g < lowest[size_t(c)]) lowest[size_t(c)] = g;
    least = *std::min_element(lowest.begin(), lowest.end());
  }
  if (least > 50 && shots.isEmpty()) GTEST_SKIP() << "the host is busy (every CPU above 50 %): no CPU can stand out";
  std::vector<int> by_quiet(static_cast<size_t>(cpus));
  std::iota(by_quiet.begin(), by_quiet.end(), 0);
  std::stable_sort(by_quiet.begin(), by_quiet.end(), [&](int a, int b) { return lowest[size_t(a)] < lowest[size_t(b)]; });
  TEST_BURNER burn(by_quiet, 180);
  ASSERT_GT(burn.pid, 0);
  // The burner is pinned to that CPU (a child just forked may still report
  // its parent's CPU).
  const int bcpu = burn.cpu;
  QElapsedTimer since;
  since.start();
  EXPECT_GT(Value(AskUntil(sock, "get CS_Gauge" + NN(bcpu) + " value", 60000,
                           [](const QString& v) { return v.toInt() > 80; }))
                .toInt(),
            80);
  std::cout << "CPU " << bcpu << " busy on the CPU Summary after " << since.elapsed() << " ms\n";
  // The "All" gauge is the rounded average of the running CPUs' gauges (read
  // again when a reply came between the reads).
  bool agrees = false;
  for (int tries = 0; tries < 20 && !agrees; ++tries) {
    int sum = 0;
    for (int c = 0; c < cpus; ++c) sum += gauge(c);
    const int all = Value(Ask(sock, "get CS_Gauge16 value")).toInt();
    agrees = std::abs(all - int(std::nearbyint(double(sum) / cpus))) <= 1;
    if (!agrees) QThread::msleep(200);
  }
  EXPECT_TRUE(agrees);

  // Charts 1: the burner's busy stands on the side of the split its priority belongs to.
  ASSERT_EQ(Ask(sock, "click CPB_TabSheet_Charts1"), "ok");
  ASSERT_EQ(Ask(sock, "page"), "ok 11");
  auto bar = [&](const char* series) {
    return Value(Ask(sock, QString("get CPB_Chart_HiLo kavoCPB_Series_") + series)).split(',').value(bcpu).toDouble();
  };
  // With the client paused (no reply between the reads), the split moved
  // from the burner's priority to one above moves its busy from the high
  // bar to the low one, and the CPU's total stays.
  auto split_holds = [&](int pri) {
    SCOPED_TRACE(pri);
    QThread::msleep(3500);  // replies of the burner at this priority
    // On a busy host the replies after a pause can be late, and the first
    // one of a CPU after a resume may not have the burner yet: wait until
    // the burner's priority shows before pausing.
    QElapsedTimer ready;
    ready.start();
    for (;;) {
      EXPECT_EQ(Ask(sock, "set CPB_RzSpinEdit_Pri value " + QString::number(pri)), "ok");
      const double at = bar("Hi");
      EXPECT_EQ(Ask(sock, "set CPB_RzSpinEdit_Pri value " + QString::number(pri + 1)), "ok");
      if (at > bar("Hi") || ready.elapsed() > 60000) break;
      QThread::msleep(500);
    }
    EXPECT_EQ(Ask(sock, "click Main_SpeedButton_Connect"), "ok");
    QThread::msleep(2500);
    EXPECT_EQ(Ask(sock, "set CPB_RzSpinEdit_Pri value " + QString::number(pri)), "ok");
    const double hi1 = bar("Hi"), lo1 = bar("Lo");
    EXPECT_EQ(Ask(sock, "set CPB_RzSpinEdit_Pri value " + QString::number(pri + 1)), "ok");
    const double hi2 = bar("Hi"), lo2 = bar("Lo");
    EXPECT_EQ(Ask(sock, "click Main_SpeedButton_Connect"), "ok");
    EXPECT_EQ(hi1 + lo1, hi2 + lo2);
    EXPECT_GT(hi1, hi2);
    EXPECT_GT(lo2, lo1);
    std::cout << "split at " << pri << ": high " << hi1 << " low " << lo1 << "; at " << pri + 1 << ": high " << hi2
              << " low " << lo2 << "\n";
  };
  // The server's priority of a process is 150 - 5 x nice: priorities that
  // nothing else on the host is likely to run at, a high and a low one.
  ASSERT_EQ(setpriority(PRIO_PROCESS, id_t(burn.pid), 3), 0);
  split_holds(135);
  ASSERT_EQ(setpriority(PRIO_PROCESS, id_t(burn.pid), 12), 0);
  split_holds(90);
  if (!shots.isEmpty()) {
    EXPECT_EQ(Ask(sock, "set CPB_RzSpinEdit_Pri value 150"), "ok");
    QThread::msleep(2500);
    EXPECT_EQ(Ask(sock, "grab " + shots + "/charts1.png"), "ok");
  }
  // Charts 2: the burner's CPU has its line, highest at priority 1 (its whole busy).
  ASSERT_EQ(Ask(sock, "click CPB_TabSheet_Charts2"), "ok");
  QString line = Value(AskUntil(sock, "get CPB_Chart_All_2D kavoSeries_2dCpu" + NN(bcpu), 30000,
                                [](const QString& v) { return v.split(',').value(0).toDouble() > 10; }));
  EXPECT_GT(line.split(',').value(0).toDouble(), 10);
  // The surface: the burner's CPU a ridge of two rows over the 255 priorities
  // (flat offscreen, in 3D on a display with OpenGL), its totals the line's.
  EXPECT_EQ(Value(Ask(sock, "get CPB_Series_All" + NN(bcpu) + " zs")),
            QString("%1,%2").arg(bcpu - 0.3, 0, 'g', 15).arg(bcpu + 0.3, 0, 'g', 15));
  EXPECT_EQ(Value(Ask(sock, "get CPB_Series_All" + NN(bcpu) + " columns")), "255");
  EXPECT_GT(Value(Ask(sock, "get CPB_Series_All" + NN(bcpu) + " values")).split(',').value(0).toDouble(), 10);
  if (!shots.isEmpty()) {
    QThread::msleep(1500);
    EXPECT_EQ(Ask(sock, "grab " + shots + "/charts2.png"), "ok");
    EXPECT_EQ(Ask(sock, "click Cpus_TabSheet_CS"), "ok");
    QThread::msleep(2500);
    EXPECT_EQ(Ask(sock, "grab " + shots + "/cpu_summary.png"), "ok");
    EXPECT_EQ(Ask(sock, "click Cpus_TabSheet_PT"), "ok");
    QThread::msleep(1500);
    EXPECT_EQ(Ask(sock, "grab " + shots + "/pcbs.png"), "ok");
  }
  // Pages 11 and 12 keep a 213 stream per CPU; leaving them ends every
  // stream: the server is asked no more.
  auto asked_213_beyond = [&](long n) {
    QElapsedTimer t;
    t.start();
    while (relay.Count(213) <= n && t.elapsed() < 30000) QThread::msleep(100);
    return relay.Count(213) > n;
  };
  ASSERT_EQ(Ask(sock, "click CPB_TabSheet_Charts1"), "ok");
  EXPECT_TRUE(asked_213_beyond(relay.Count(213)));
  ASSERT_EQ(Ask(sock, "click CPB_TabSheet_Charts2"), "ok");
  EXPECT_TRUE(asked_213_beyond(relay.Count(213)));
  ASSERT_EQ(Ask(sock, "click Cpus_TabSheet_CS"), "ok");
  QThread::msleep(2000);  // a request already on its way
  const long after_leaving = relay.Count(213);
  QThread::msleep(5000);  // five refresh intervals
  EXPECT_EQ(relay.Count(213), after_leaving);
  EXPECT_EQ(Ask(sock, "close"), "ok");
  EXPECT_TRUE(client.waitForFinished(20000));
}

}  // namespace
