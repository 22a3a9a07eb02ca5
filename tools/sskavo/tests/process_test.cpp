// The ssKAVO program itself, started as a user would, read through its
// automation hook while it shows the canned server's figures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "tools/sskavo/tests/canned_server.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The event loop of the waits may already have seen the end, so the state is
// asked rather than waitForFinished.
bool Ended(QProcess* p) { return WaitFor([p] { return p->state() == QProcess::NotRunning; }, 10000); }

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
    server_.SetProcesses({p, p});
    QFile f(dir_.path() + "/KAVO.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[User Settings]\nCPU Yellow=50\nCPU Red=75\nCollector Count=1\n"
            "[Collector_1]\nAddr=127.0.0.1\nPort=" + QByteArray::number(port_) + "\nName=\\ONE\n"
            "[Collector_Default]\nAddr=127.0.0.1\nPort=" + QByteArray::number(port_) + "\nName=\\ONE\n");
    f.close();
    sock_ = dir_.path() + "/hook";
  }
  void TearDown() override {
    for (QProcess* p : procs_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
      delete p;
    }
  }
  QProcess* Launch(const QStringList& args, bool hook = true) {
    auto* p = new QProcess;
    procs_ << p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KAVO_REGISTRY_FILE", dir_.path() + "/registry.ini");
    env.insert("KAVO_WINDOWS_DIR", dir_.path());
    env.insert("XDG_RUNTIME_DIR", dir_.path());
    env.insert("SSKAVO_TIMER_MS", "300");
    if (hook) env.insert("KAVO_AUTOMATION", sock_);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(SSKAVO_BIN, args);
    return p;
  }
  // One line to the hook and its answer; the canned server keeps answering
  // meanwhile.
  QString Ask(const QString& line) {
    if (hook_.state() != QLocalSocket::ConnectedState) {
      hook_.connectToServer(sock_);
      if (!WaitFor([&] { return hook_.state() == QLocalSocket::ConnectedState; }, 3000)) return "no hook";
    }
    hook_.write((line + "\n").toUtf8());
    hook_.flush();
    if (!WaitFor([&] { return hook_.canReadLine(); }, 5000)) return "no answer";
    return QString::fromUtf8(hook_.readLine()).trimmed();
  }
  bool HookUp() {
    return WaitFor([&] {
      if (hook_.state() == QLocalSocket::ConnectedState) return true;
      hook_.connectToServer(sock_);
      hook_.waitForConnected(100);
      return hook_.state() == QLocalSocket::ConnectedState;
    });
  }

  QTemporaryDir dir_;
  CannedServer server_;
  int port_ = 0;
  QString sock_;
  QLocalSocket hook_;
  QList<QProcess*> procs_;
};

TEST_F(SsKavoProgram, StandAloneShowsTheServersCpusAndFollowsABusyChange) {
  QProcess* p = Launch({"ASEXE"});
  ASSERT_TRUE(p->waitForStarted());
  ASSERT_TRUE(HookUp());
  ASSERT_TRUE(WaitFor([&] { return Ask("get Main_Form BarCount") == "ok 3" && Ask("get Main_Form ProcessRows") == "ok 2"; }))
      << Ask("get Panel_Failure text").toStdString();
  EXPECT_EQ(Ask("get Main_Form BarValues"), "ok 20,21,22");
  EXPECT_EQ(Ask("get Proc_Process1 text"), "ok $HOT");
  EXPECT_EQ(Ask("get Main_Form StayOpen"), "ok true");

  // A CPU gets busy: the bar follows within two intervals.
  server_.SetCpu(1, '1', 97);
  const int t0 = Ask("get Main_Form Ticks").mid(3).toInt();
  ASSERT_TRUE(WaitFor([&] { return Ask("get Main_Form BarValues") == "ok 20,97,22"; }));
  const int t1 = Ask("get Main_Form Ticks").mid(3).toInt();
  EXPECT_LE(t1 - t0, 2);
  EXPECT_EQ(Ask("get Main_Form BarColors"), "ok #00ff00,#ff0000,#00ff00");

  const QString png = dir_.path() + "/shot.png";
  EXPECT_EQ(Ask("grab " + png), "ok");
  EXPECT_FALSE(QImage(png).isNull());

  EXPECT_EQ(Ask("close"), "ok");
  ASSERT_TRUE(Ended(p));
  EXPECT_EQ(p->exitCode(), 0);
}

TEST_F(SsKavoProgram, PreviewEndsAtOnceWithoutAWindow) {
  QProcess* p = Launch({"/p", "12345"});
  ASSERT_TRUE(Ended(p));
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(server_.Connections(), 0);
}

TEST_F(SsKavoProgram, OneAtATimeAndACrashFreesTheNext) {
  QProcess* first = Launch({"ASEXE"});
  ASSERT_TRUE(HookUp());
  ASSERT_TRUE(WaitFor([&] { return Ask("get Main_Form BarCount") == "ok 3"; }));
  QProcess* second = Launch({"ASEXE"}, false);
  ASSERT_TRUE(Ended(second));  // ends at once
  EXPECT_EQ(second->exitCode(), 0);

  // The first dies without any clean-up: the next start runs.
  hook_.abort();
  first->kill();
  ASSERT_TRUE(Ended(first));
  QProcess* third = Launch({"ASEXE"});
  ASSERT_TRUE(HookUp());
  EXPECT_TRUE(WaitFor([&] { return Ask("get Main_Form BarCount") == "ok 3"; }));
  EXPECT_EQ(third->state(), QProcess::Running);
}

}  // namespace
