// The ssKAVO program itself, started as a user would, read through its
// automation hook while it shows the canned server's figures.
#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tools/sskavo/tests/canned_server.h"
#include "tools/sskavo/tests/sskavo_driver.h"

using sskavo_test::Ended;
using sskavo_test::WaitFor;

namespace {

// Runs the program as a separate process and checks, through its hook, what it makes of figures
// held by a server object in the test. SetUp must get the port from Listen first, because both
// collector sections of KAVO.ini carry it, and the ini must be written before a test calls Launch.
// The tests then cover a normal run up to a clean close, a start that ends without connecting, and
// the rule that one instance at a time runs in a folder.
class SsKavoProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    port_ = server_.Listen();
    ASSERT_NE(port_, 0);
    for (int c = 0; c < 3; ++c) server_.SetCpu(c, '1', 20 + c);
    CannedProcess p;
    p.Cpu = 1;
    p.Pin = 99;
    p.Name = "$HOT";
    p.Busy = "021.0";
    p.Object = "HOTAPP";
    // The same process twice gives two table rows, which is what the wait for "ok 2" relies on.
    server_.SetProcesses({p, p});
    const QByteArray port = QByteArray::number(port_);
    ASSERT_TRUE(run_.WriteIni("[User Settings]\nCPU Yellow=50\nCPU Red=75\nCollector Count=1\n"
                              "[Collector_1]\nAddr=127.0.0.1\nPort=" + port + "\nName=\\ONE\n"
                              "[Collector_Default]\nAddr=127.0.0.1\nPort=" + port + "\nName=\\ONE\n"));
  }

  QTemporaryDir dir_;
  CannedServer server_;
  int port_ = 0;
  // Declared after dir_ because it takes its path, and therefore destroyed first: the programs are
  // killed before their folder is removed.
  sskavo_test::SsKavoDriver run_{dir_.path(), 300};
};

TEST_F(SsKavoProgram, StandAloneShowsTheServersCpusAndFollowsABusyChange) {
  QProcess* p = run_.Launch({"ASEXE"});
  ASSERT_TRUE(p->waitForStarted());
  ASSERT_TRUE(run_.HookUp());
  ASSERT_TRUE(WaitFor([&] {
    return run_.Ask("get Main_Form BarCount") == "ok 3" && run_.Ask("get Main_Form ProcessRows") == "ok 2";
  })) << run_.Ask("get Panel_Failure text").toStdString();
  EXPECT_EQ(run_.Ask("get Main_Form BarValues"), "ok 20,21,22");
  EXPECT_EQ(run_.Ask("get Proc_Process1 text"), "ok $HOT");
  EXPECT_EQ(run_.Ask("get Main_Form StayOpen"), "ok true");
  // The window's shown widgets: the window first, the process's name among
  // them.
  const QStringList shown = run_.Widgets();
  ASSERT_GT(shown.size(), 2);
  EXPECT_TRUE(shown[1].startsWith("Main_Form - ")) << shown[1].toStdString();
  EXPECT_TRUE(shown.filter(QRegularExpression("^Proc_Process1 \\S+ QLabel [-0-9,]+ \\w+ \\$HOT$")).size() == 1)
      << shown.join('\n').toStdString();
  EXPECT_EQ(run_.Ask("get Proc_Process1 shown"), "ok true");

  // A CPU gets busy: the bar follows within two intervals.
  server_.SetCpu(1, '1', 97);
  const int t0 = run_.AskNumber("get Main_Form Ticks");
  ASSERT_TRUE(WaitFor([&] { return run_.Ask("get Main_Form BarValues") == "ok 20,97,22"; }));
  const int t1 = run_.AskNumber("get Main_Form Ticks");
  // Counts the program's own refreshes, not time: the wait may last seconds, yet the change must
  // show by the second tick.
  EXPECT_LE(t1 - t0, 2);
  // With yellow at 50 and red at 75, 20 and 22 stay green and 97 turns red.
  EXPECT_EQ(run_.Ask("get Main_Form BarColors"), "ok #00ff00,#ff0000,#00ff00");

  const QString png = dir_.path() + "/shot.png";
  EXPECT_EQ(run_.Ask("grab " + png), "ok");
  EXPECT_FALSE(QImage(png).isNull());

  EXPECT_EQ(run_.Ask("close"), "ok");
  ASSERT_TRUE(Ended(p));
  EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(SsKavoProgram, PreviewEndsAtOnceWithoutAWindow) {
  QProcess* p = run_.Launch({"/p", "12345"});
  ASSERT_TRUE(Ended(p));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(server_.Connections(), 0);
}

TEST_F(SsKavoProgram, OneAtATimeAndACrashFreesTheNext) {
  QProcess* first = run_.Launch({"ASEXE"});
  ASSERT_TRUE(run_.HookUp());
  ASSERT_TRUE(WaitFor([&] { return run_.Ask("get Main_Form BarCount") == "ok 3"; }));
  QProcess* second = run_.Launch({"ASEXE"}, false);
  ASSERT_TRUE(Ended(second));  // ends at once
  EXPECT_EQ(second->exitCode(), 0);

  // The first dies without any clean-up: the next start runs.
  run_.Abort();
  first->kill();
  ASSERT_TRUE(Ended(first));
  QProcess* third = run_.Launch({"ASEXE"});
  ASSERT_TRUE(run_.HookUp());
  EXPECT_TRUE(WaitFor([&] { return run_.Ask("get Main_Form BarCount") == "ok 3"; }));
  EXPECT_EQ(third->state(), QProcess::Running);
}

}  // namespace
