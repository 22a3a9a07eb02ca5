// The built KAVO's history chart against the real server family in a test
// node with history on (10-second history intervals on a node clock four
// times as fast): "Chart All CPUs for CPU Busy" fills one element per logical
// CPU of this host with its stored busy values, and a forward stream follows
// the database while a core of one CPU burns. Read through the automation
// hook. Runs alone (it burns a core).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>
#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <fstream>
#include <sstream>

#include "client/screens/tests/kavo_family_client.h"
#include "testing/burner.h"
#include "testing/proc_fixture.h"

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
QString NN(int n) { return QString("%1").arg(n, 2, 10, QChar('0')); }

struct HistoryChartFamily : ::testing::Test {
  TestProcNode node{"BACKEND cpu real\nBACKEND process real\n"};
  KavoFamilyClient kavo;
  std::string home;
  int port = 0;

  void SetUp() override {
    node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
    node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
    node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
    home = node.root() + "/home.txt";
  }
  void TearDown() override {
    kavo.Close();
    node.stop_all();
  }
  QString Get(const QString& what) { return kavo.Get(what); }
  QString Until(const QString& what, int ms, const std::function<bool(const QString&)>& ok) {
    return kavo.Until(what, ms, ok);
  }
  QStringList Series(int n) { return Get("H1_Chart kavoSeries_H1_DE" + NN(n)).split(',', Qt::SkipEmptyParts); }
};

TEST_F(HistoryChartFamily, AllCpusChartShowsTheStoredBusyAndAForwardStreamFollowsABurnedCore) {
  port = TEST_FREE_PORT();
  ASSERT_NE(port, 0);
  ASSERT_TRUE(node.start_kavo(KAVO_RUN_PATH, static_cast<uint16_t>(port), home,
                              "hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\n"))
      << Slurp(home);
  ASSERT_TRUE(kavo.Start(port));
  ASSERT_TRUE(kavo.HistoryListsLoaded());
  const int cpus = std::min<int>(int(sysconf(_SC_NPROCESSORS_ONLN)), 16);
  ASSERT_GE(cpus, 1);
  EXPECT_EQ(kavo.Ask("click Main_TabSheet_History"), "ok");
  EXPECT_EQ(kavo.Ask("click History_TabSheet_H1"), "ok");

  // Charted again until each CPU has three stored intervals on the chart.
  int count = 0;
  for (int tries = 0; tries < 30 && count < 3; ++tries) {
    kavo.Ask("click H1_Button_Clear");
    ASSERT_EQ(kavo.Ask("click H1_Button_AllCpu"), "ok");
    Until("H1_Panel_Status text", 20000, [](const QString& v) { return v.contains("Record reached"); });
    count = Get("H1_Chart kavoCount00").toInt();
    if (count < 3) QThread::msleep(1000);
  }
  ASSERT_GE(count, 3) << "no three history intervals stored in time";
  for (int c = 0; c < 16; ++c) {
    const QStringList v = Series(c);
    if (c >= cpus) {
      EXPECT_TRUE(v.isEmpty()) << c;
      continue;
    }
    EXPECT_GE(v.size(), 2) << c;
    for (const QString& x : v) {
      bool ok = false;
      const double b = x.toDouble(&ok);
      EXPECT_TRUE(ok && b >= 0 && b <= 100.5) << c << " " << x.toStdString();
    }
  }
  // The end panels show the ends of the series drawn last: the highest CPU
  // of those that reached the newest interval. Each CPU's element has a
  // request of its own, read when the server takes it: an interval stored
  // while the requests are read is in those read after it only, and a CPU
  // whose record of an interval went into a later block of it (its
  // collector sampled late) may lack it in all. Such a CPU's series ends an
  // interval before the others, which the chart draws on without it; which
  // CPUs those are depends on the host's timing.
  int drawn_last = 0;
  QString newest, ends;
  for (int c = 0; c < cpus; ++c) {
    const QString l = Get("H1_Chart kavoLast" + NN(c));
    ends += QString(" %1:%2..%3(%4)").arg(c).arg(Get("H1_Chart kavoFirst" + NN(c)), l, Get("H1_Chart kavoCount" + NN(c)));
    if (l >= newest) newest = l, drawn_last = c;
  }
  EXPECT_EQ(Get("H1_Panel_FirstRec text"), "First= " + Get("H1_Chart kavoFirst" + NN(drawn_last))) << ends.toStdString();
  EXPECT_EQ(Get("H1_Panel_LastRec text"), "Last= " + newest) << ends.toStdString();
  const QString shots = qEnvironmentVariable("KAVO_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    EXPECT_EQ(kavo.Ask("grab " + shots + "/history_chart.png"), "ok");
  }

  // The quietest CPU of the chart that this test may run on burns while
  // the chart streams forward.
  std::vector<std::pair<double, int>> by_busy;
  for (int c = 0; c < cpus; ++c) {
    const QStringList v = Series(c);
    by_busy.emplace_back(v.isEmpty() ? 1000.0 : v.last().toDouble(), c);
  }
  std::sort(by_busy.begin(), by_busy.end());
  std::vector<int> wanted;
  for (const auto& [busy, c] : by_busy) wanted.push_back(c);
  TEST_BURNER burn(wanted, 120);
  ASSERT_GT(burn.pid, 0);
  const int quiet = burn.cpu;
  double least = 1000;
  for (const auto& [busy, c] : by_busy)
    if (c == quiet) least = busy;
  const QString last = Get("H1_Chart kavoLast" + NN(quiet));
  ASSERT_EQ(kavo.Ask("set H1_RzTrackBar_Speed value 10"), "ok");
  // The forward stream from the chart's last point keeps delivering the
  // intervals the writer stores, without a new Request.
  const QString later = Until("H1_Chart kavoLast" + NN(quiet), 60000, [&](const QString& v) { return v > last; });
  EXPECT_GT(later, last);
  EXPECT_EQ(Get("H1_RzButton_Connect text"), "Pause");
  if (!shots.isEmpty()) {
    EXPECT_EQ(kavo.Ask("grab " + shots + "/history_chart_follow.png"), "ok");
  }
  // A burned core is told apart by its climb to 80 % and 30 points above
  // where it stood: on a host whose every CPU this test may use is busier
  // (a loaded two-core machine) there is no such climb to see.
  if (least > 50)
    GTEST_SKIP() << "the host is busy: the quietest CPU this test may use, CPU " << quiet << ", was " << least
                 << " % busy in its last stored interval (above 50 %), so a burned core cannot climb to be seen";
  const QString climbed = Until("H1_Chart kavoSeries_H1_DE" + NN(quiet), 90000, [&](const QString& v) {
    const QStringList l = v.split(',', Qt::SkipEmptyParts);
    return l.size() > 0 && l.last().toDouble() > std::max(80.0, least + 30);
  });
  const QStringList l = climbed.split(',', Qt::SkipEmptyParts);
  ASSERT_FALSE(l.isEmpty());
  EXPECT_GT(l.last().toDouble(), std::max(80.0, least + 30)) << climbed.toStdString();
  if (!shots.isEmpty()) {
    EXPECT_EQ(kavo.Ask("grab " + shots + "/history_chart_burned.png"), "ok");
  }
}

}  // namespace
