// ssKAVO stand-alone against the monitor server's whole family on this host
// (a test node, the host's own CPU and process figures), read through the
// automation hook: one bar per logical CPU, the busiest processes, and a
// burned core. Runs alone (a test burns a core).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <vector>

#include "platform/proc/procinfo.h"
#include "testing/burner.h"
#include "testing/proc_fixture.h"
#include "tools/sskavo/tests/sskavo_driver.h"

using sskavo_test::WaitFor;

namespace {

// The server's interval: 5 node seconds with the node clock four times as
// fast. The screen saver asks once an interval too.
constexpr int kIntervalMs = 1250;

QString Slurp(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

QList<int> Numbers(const QString& answer) {
  QList<int> out;
  if (!answer.startsWith("ok ")) return out;
  for (const QString& v : answer.mid(3).split(',')) out << v.toInt();
  return out;
}


class SsKavoRealServer : public ::testing::Test {
 protected:
  // One server family for the suite: its collectors take a while to start.
  static void SetUpTestSuite() {
    node_ = new TestProcNode("BACKEND cpu real\nBACKEND process real\n");
    node_->add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node_->add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node_->add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    port_ = TEST_FREE_PORT();
    home_ = node_->root() + "/home.txt";
    node_->write_file("vol/DATA/KAVO/CONF", "tcpip-info $ZTC0 " + std::to_string(port_) + "\ninterval 5\n");
    const std::string cmd = "KAVO_CLOCK_SCALE=4 KAVO_HOMETERM='" + home_ + "' '" + KAVO_RUN_PATH +
                            "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO' KAVO 2>>'" +
                            node_->root() + "/stderr.txt'";
    started_ = port_ != 0 && node_->run(cmd) == 0 &&
               WaitFor([] { return Slurp(home_).contains("Started - "); }, 20000);
  }
  // Every process of the family ends with the node.
  static void TearDownTestSuite() {
    delete node_;
    node_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(started_) << Slurp(home_).toStdString();
    ASSERT_TRUE(dir_.isValid());
    cpus_ = PI_CPU_COUNT();
    const QByteArray port = QByteArray::number(port_);
    // One system, shown first and on the one button.
    ASSERT_TRUE(run_.WriteIni("[User Settings]\nCPU Yellow=60\nCPU Red=85\nCollector Count=1\n"
                              "[Collector_1]\nAddr=127.0.0.1\nPort=" + port + "\nName=\\TEST1\n"
                              "[Collector_Default]\nAddr=127.0.0.1\nPort=" + port + "\nName=\\TEST1\n"));
    QProcess* p = run_.Launch({"ASEXE"});
    ASSERT_TRUE(p->waitForStarted());
    ASSERT_TRUE(run_.HookUp());
  }

  // Waits until the screen saver shows a bar per CPU, all of them drawn from
  // collecting CPUs, and the process table (the collectors take a while).
  bool ShowsEveryCpu() {
    return WaitFor(
        [&] {
          return run_.AskNumber("get Main_Form BarCount") == cpus_ &&
                 run_.AskNumber("get Main_Form DrawnBars") == cpus_ &&
                 run_.AskNumber("get Main_Form ProcessRows") > 0;
        },
        150000);
  }
  QList<int> Bars() { return Numbers(run_.Ask("get Main_Form BarValues")); }
  QString Cell(const char* column, int line) {
    return run_.Ask(QString("get Proc_%1%2 text").arg(column).arg(line)).mid(3);
  }
  struct Row {
    QString cpupin, busy, pri, object;
  };
  // The process table as one refresh left it: the hook reads a cell at a
  // time, so a read that a refresh overtook is taken again.
  std::vector<Row> Table() {
    for (int attempt = 0; attempt < 20; ++attempt) {
      const int before = run_.AskNumber("get Main_Form ProcessFills");
      std::vector<Row> rows;
      const int n = run_.AskNumber("get Main_Form ProcessRows");
      for (int k = 1; k <= n; ++k) rows.push_back({Cell("CpuPin", k), Cell("Busy", k), Cell("Pri", k), Cell("Object", k)});
      if (run_.AskNumber("get Main_Form ProcessFills") == before) return rows;
    }
    ADD_FAILURE() << "the table changed during every one of 20 reads";
    return {};
  }

  static TestProcNode* node_;
  static uint16_t port_;
  static std::string home_;
  static bool started_;
  QTemporaryDir dir_;
  sskavo_test::SsKavoDriver run_{dir_.path(), kIntervalMs};
  int cpus_ = 0;
};

TestProcNode* SsKavoRealServer::node_ = nullptr;
uint16_t SsKavoRealServer::port_ = 0;
std::string SsKavoRealServer::home_;
bool SsKavoRealServer::started_ = false;

TEST_F(SsKavoRealServer, OneBarPerLogicalCpuAndTheBusiestProcesses) {
  ASSERT_TRUE(ShowsEveryCpu()) << "bars " << run_.Ask("get Main_Form BarCount").toStdString() << " drawn "
                               << run_.Ask("get Main_Form DrawnBars").toStdString() << " of " << cpus_ << ": "
                               << run_.Ask("get Panel_Failure text").toStdString();
  EXPECT_EQ(run_.Ask("get Panel_System text"), "ok \\TEST1");
  EXPECT_EQ(run_.Ask("get Panel_Failure visible"), "ok false");
  // Every bar a busy percentage.
  const QList<int> bars = Bars();
  ASSERT_EQ(bars.size(), cpus_);
  for (int v : bars) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
  // The table: CPU,PIN of this host's CPUs, a program, the priority, the
  // busy % with one decimal, busiest first (the hook's answers are trimmed).
  const std::vector<Row> table = Table();
  ASSERT_GE(table.size(), 1u);
  EXPECT_LE(table.size(), 18u);
  const QRegularExpression cpupin("^(\\d\\d),(\\d{5})$"), busy("^\\d{1,3}\\.\\d$"), pri("^\\d{1,3}$");
  double previous = 1000;
  for (size_t n = 0; n < table.size(); ++n) {
    SCOPED_TRACE(n + 1);
    const Row& r = table[n];
    const auto m = cpupin.match(r.cpupin);
    ASSERT_TRUE(m.hasMatch()) << r.cpupin.toStdString();
    EXPECT_LT(m.captured(1).toInt(), cpus_);
    EXPECT_TRUE(busy.match(r.busy).hasMatch()) << r.busy.toStdString();
    EXPECT_TRUE(pri.match(r.pri).hasMatch()) << r.pri.toStdString();
    EXPECT_FALSE(r.object.isEmpty());
    const double b = r.busy.toDouble();
    EXPECT_LE(b, previous);
    previous = b;
  }
}

TEST_F(SsKavoRealServer, ABurnedCoreShowsWithinTwoIntervals) {
  ASSERT_TRUE(ShowsEveryCpu()) << run_.Ask("get Panel_Failure text").toStdString();
  // The burn goes to a CPU that is quiet over three refreshes.
  QList<int> peak(cpus_, 0);
  for (int k = 0; k < 3; ++k) {
    const int t = run_.AskNumber("get Main_Form Ticks");
    WaitFor([&] { return run_.AskNumber("get Main_Form Ticks") > t; });
    const QList<int> b = Bars();
    for (int c = 0; c < cpus_ && c < b.size(); ++c) peak[c] = std::max(peak[c], b[c]);
  }
  QList<int> quiet;
  for (int c = 0; c < cpus_; ++c)
    if (peak[c] <= 50) quiet << c;
  if (quiet.isEmpty()) GTEST_SKIP() << "every CPU of the host is busy: none can stand out";

  TEST_BURNER burner(std::vector<int>(quiet.begin(), quiet.end()));
  // The burner runs only on a quiet CPU this test may run on (its cores may
  // be bound to busy ones).
  if (burner.pid <= 0) GTEST_SKIP() << "no quiet CPU among the cores this test may run on";
  ASSERT_TRUE(quiet.contains(burner.cpu)) << burner.cpu;
  const int t0 = run_.AskNumber("get Main_Form Ticks");
  const QString pin =
      QString("%1,%2").arg(burner.cpu, 2, 10, QChar('0')).arg(PI_PIN_OF_PID(burner.pid), 5, 10, QChar('0'));
  // The burner's line of the table, 0 while it has none.
  auto line = [&] {
    const int rows = run_.AskNumber("get Main_Form ProcessRows");
    for (int n = 1; n <= rows; ++n)
      if (Cell("CpuPin", n) == pin) return n;
    return 0;
  };
  // Its CPU's bar above 80 % and the burner in the table with most of its
  // core. Other work on the host (tests run side by side) may load another
  // CPU as much, so the burn is not asked to stand alone; and an interval
  // the burn began in the middle of shows the CPU busy from that other work
  // while the burner's own share is still small, so the wait is for both.
  auto shows = [&] {
    const QList<int> b = Bars();
    if (b.size() != cpus_ || b[burner.cpu] <= 80) return false;
    const int n = line();
    return n > 0 && Cell("Busy", n).toDouble() > 40;
  };
  ASSERT_TRUE(WaitFor(shows, 12 * kIntervalMs)) << run_.Ask("get Main_Form BarValues").toStdString() << " row 1 "
                                                << Cell("CpuPin", 1).toStdString() << " burner " << pin.toStdString();
  const int t1 = run_.AskNumber("get Main_Form Ticks");
  // The server's figures are those of its last whole interval: the burn has
  // filled one at the latest two intervals after it began, and the next
  // refresh shows it.
  EXPECT_LE(t1 - t0, 3);
  EXPECT_EQ(run_.Ask("get Main_Form BarColors").mid(3).split(',').value(burner.cpu), "#ff0000");
  const int n = line();
  ASSERT_GT(n, 0);
  std::printf("burned CPU %d (%s, quiet CPUs %d of %d) seen after %d refreshes: bars %s, line %d: %s %s %s\n",
              burner.cpu, qPrintable(pin), int(quiet.size()), cpus_, t1 - t0,
              qPrintable(run_.Ask("get Main_Form BarValues").mid(3)), n, qPrintable(Cell("CpuPin", n)),
              qPrintable(Cell("Object", n)), qPrintable(Cell("Busy", n)));
}

}  // namespace
