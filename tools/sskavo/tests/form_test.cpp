// The screen saver's window against the canned server on loopback.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>

#include "tools/sskavo/sskavo_form.h"
#include "tools/sskavo/tests/canned_server.h"
#include "tools/sskavo/tests/wait_for.h"

using namespace sskavo;
using sskavo_test::WaitFor;

namespace {

// Drives the real window against a CannedServer living in the same thread, so replies arrive only
// while the event loop runs, and tests wait for them with WaitFor. SetUp prepares the server's
// figures, WriteIni points a settings file at its port, and Start creates and shows the form.
// Results are read from the form's properties and from child widgets found by object name. A test
// that needs a settings file must write it before Start, because FormCreate reads it.
class SsKavoForm : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("KAVO_REGISTRY_FILE", (dir_.path() + "/registry.ini").toLocal8Bit());
    // The temporary directory itself is the settings folder, so a KAVO.ini written there is found
    // without any registry value.
    qputenv("KAVO_WINDOWS_DIR", dir_.path().toLocal8Bit());
    port_ = server_.Listen();
    ASSERT_NE(port_, 0);
    // Against the thresholds 70 and 90 written by WriteIni, the values 10, 75, 95 and 40 give
    // green, yellow, red and green.
    server_.SetCpu(0, '1', 10);
    server_.SetCpu(1, '1', 75);
    server_.SetCpu(2, '1', 95);
    server_.SetCpu(3, '1', 40);
    CannedProcess a;
    a.Cpu = 2;
    a.Pin = 301;
    a.Name = "$BUSY";
    a.Busy = "095.0";
    a.Object = "BURNER";
    a.ReadyList = true;
    CannedProcess b;
    b.Cpu = 1;
    b.Pin = 44;
    b.Busy = "003.2";
    b.Object = "MYAPP";
    server_.SetProcesses({a, b});
  }
  void TearDown() override {
    // The window goes first, while the server and the variables it relies on still exist.
    form_.reset();
    qunsetenv("KAVO_REGISTRY_FILE");
    qunsetenv("KAVO_WINDOWS_DIR");
  }
  // The extra text follows the [User Settings] keys directly, so keys for that section must come
  // first in it and further sections after them. A port given as text replaces the server's real
  // one.
  void WriteIni(const QByteArray& extra, const QByteArray& port = QByteArray()) {
    QFile f(dir_.path() + "/KAVO.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[User Settings]\nCPU Yellow=70\nCPU Red=90\n" + extra + "[Collector_Default]\nAddr=127.0.0.1\nPort=" +
            (port.isEmpty() ? QByteArray::number(port_) : port) + "\nName=\\ALPHA\n");
  }
  TMain_Form& Start(const QStringList& args = {"ASEXE"}) {
    // A second Start in the same test destroys the earlier window, so references to it must not be
    // used any more.
    form_ = std::make_unique<TMain_Form>(ParseCommandLine(args));
    form_->SetInterval(60000);  // the tests tick it themselves
    form_->show();
    form_->FormCreate();
    return *form_;
  }
  QString Text(const char* name) { return form_->findChild<QLabel*>(name)->text(); }
  // isHidden tells whether this widget itself was hidden, whatever the state of its parents.
  bool Hidden(const char* name) { return form_->findChild<QWidget*>(name)->isHidden(); }

  QTemporaryDir dir_;
  CannedServer server_;
  int port_ = 0;
  std::unique_ptr<TMain_Form> form_;
};

TEST_F(SsKavoForm, OneSystemBarsAndProcesses) {
  WriteIni("");
  TMain_Form& f = Start();
  // The chart starts with a span of 16, so 4 bars mean that the reply was shown. Bars and
  // processes come from separate requests, hence both conditions.
  ASSERT_TRUE(WaitFor([&] { return f.BarCount() == 4 && f.ProcessRows() == 2; })) << f.BarValues().toStdString();
  EXPECT_EQ(f.BarValues(), "10,75,95,40");
  EXPECT_EQ(f.BarColors(), "#00ff00,#ffff00,#ff0000,#00ff00");
  EXPECT_EQ(Text("Panel_System"), "\\ALPHA");
  EXPECT_EQ(Text("Proc_CpuPin1"), "02,00301");
  EXPECT_EQ(Text("Proc_Process1"), "$BUSY");
  EXPECT_EQ(Text("Proc_PFR1"), "    R");
  EXPECT_EQ(Text("Proc_Object1"), "BURNER");
  EXPECT_EQ(Text("Proc_Busy1"), "95.0 ");
  EXPECT_EQ(Text("Proc_Process2"), "");
  EXPECT_TRUE(Hidden("Proc_CpuPin3"));
  EXPECT_FALSE(Hidden("Panel_Chart"));
  EXPECT_TRUE(Hidden("Panel_Failure"));
  EXPECT_FALSE(Hidden("Button_Exit"));  // stand-alone: the exit button

  // A changed figure shows with the next tick; a CPU in a state without a
  // busy value keeps its bar.
  server_.SetCpu(0, '1', 50);
  server_.SetCpu(1, '4');
  // Taken before the tick, to show that one tick sends exactly one 207 request.
  const int asked = server_.Requests(207);
  f.TimerTimer();
  ASSERT_TRUE(WaitFor([&] { return f.BarValues().startsWith("50,"); }));
  EXPECT_EQ(server_.Requests(207), asked + 1);
  EXPECT_EQ(f.BarValues(), "50,75,95,40");
  // A CPU that the server stops reporting leaves the chart.
  server_.SetCpu(3, '0');
  f.TimerTimer();
  ASSERT_TRUE(WaitFor([&] { return f.BarCount() == 3; }));
}

TEST_F(SsKavoForm, ServerErrorAndConnectionError) {
  WriteIni("");
  TMain_Form& f = Start();
  ASSERT_TRUE(WaitFor([&] { return f.BarCount() == 4; }));
  // The error answers 207 and 204 alike, and both the chart and the process table must give way to
  // its text.
  server_.SetError("Collector is not running");
  f.TimerTimer();
  ASSERT_TRUE(WaitFor([&] { return Text("Panel_Failure") == "Collector is not running"; }));
  EXPECT_TRUE(Hidden("Panel_Chart"));
  EXPECT_TRUE(Hidden("Panel_Process"));
  EXPECT_FALSE(Hidden("Panel_Failure"));
  server_.SetError("");
  f.TimerTimer();
  ASSERT_TRUE(WaitFor([&] { return !Hidden("Panel_Chart"); }));
  // The hidden panel is back to its standard text, so an old server message cannot turn up with a
  // later failure.
  EXPECT_EQ(Text("Panel_Failure"), "Unable to obtain system info");
  EXPECT_FALSE(Hidden("Panel_Process"));

  // The server goes away: the connection error text, the display cleared.
  server_.Close();
  // The refusal can only come from a new connection attempt to the closed port, so every try ticks
  // the form and lets events run.
  ASSERT_TRUE(WaitFor([&] {
    f.TimerTimer();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return Text("Panel_Failure").contains("Connection refused");
  }));
  EXPECT_TRUE(Hidden("Panel_Chart"));
  // Clearing brings back the full span of 16 bars at zero, not the four last shown.
  EXPECT_EQ(f.BarValues(), "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
  EXPECT_EQ(f.ProcessRows(), 0);
}

TEST_F(SsKavoForm, BadPortIsAMessageNotACrash) {
  WriteIni("", "70a0");
  TMain_Form& f = Start();
  // No wait is needed: the port is checked during FormCreate, before any connection is tried.
  EXPECT_TRUE(Text("Panel_Failure").contains("\"70a0\"")) << Text("Panel_Failure").toStdString();
  EXPECT_TRUE(Text("Panel_Failure").contains("\\ALPHA"));
  EXPECT_TRUE(Hidden("Panel_Chart"));
  // A later tick must neither try to connect nor replace the message.
  f.TimerTimer();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
  EXPECT_EQ(server_.Connections(), 0);
  EXPECT_TRUE(Text("Panel_Failure").contains("\"70a0\""));
}

TEST_F(SsKavoForm, MissingSettingsFileIsAMessage) {
  TMain_Form& f = Start();
  EXPECT_TRUE(Text("Panel_Failure").contains("KAVO.ini")) << Text("Panel_Failure").toStdString();
  // No file was written, so there are no systems and no buttons to switch between.
  EXPECT_EQ(f.CurrentSettings().Systems.size(), 0);
}

TEST_F(SsKavoForm, SystemButtonsSwitchTheSystem) {
  CannedServer beta;
  const int beta_port = beta.Listen();
  ASSERT_NE(beta_port, 0);
  beta.SetCpu(0, '1', 33);
  beta.SetCpu(1, '1', 66);
  // Collector_1 repeats the default section, so its button comes up marked as the current system.
  // Collector_3 has a port that is not a number, for the last step.
  WriteIni("Collector Count=3\n[Collector_1]\nAddr=127.0.0.1\nPort=" + QByteArray::number(port_) +
           "\nName=\\ALPHA\n[Collector_2]\nAddr=127.0.0.1\nPort=" + QByteArray::number(beta_port) +
           "\nName=\\BETA\n[Collector_3]\nPort=notaport\nName=\\GAMMA\n");
  TMain_Form& f = Start();
  ASSERT_TRUE(WaitFor([&] { return f.BarCount() == 4; }));
  auto* b1 = f.findChild<QToolButton*>("SpeedButton1");
  auto* b2 = f.findChild<QToolButton*>("SpeedButton2");
  EXPECT_EQ(b1->text(), "\\ALPHA");
  EXPECT_TRUE(b1->styleSheet().contains("purple"));
  EXPECT_TRUE(f.findChild<QToolButton*>("SpeedButton4")->isHidden());
  EXPECT_TRUE(f.findChild<QWidget*>("Panel_Buttons2")->isHidden());  // 3 systems: one row

  // The current system's button changes nothing.
  const int conns = server_.Connections();
  b1->click();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
  EXPECT_EQ(server_.Connections(), conns);

  b2->click();
  // The name and the button marks change within the click itself; only the bars have to wait for
  // the new server's reply.
  EXPECT_EQ(Text("Panel_System"), "\\BETA");
  EXPECT_TRUE(b2->styleSheet().contains("purple"));
  EXPECT_FALSE(b1->styleSheet().contains("purple"));
  ASSERT_TRUE(WaitFor([&] { return f.BarCount() == 2; }));
  EXPECT_EQ(f.BarValues(), "33,66");
  EXPECT_EQ(beta.Connections(), 1);
  // The second server has no processes, so the two rows of the first system must be gone.
  EXPECT_EQ(f.ProcessRows(), 0);

  // A system whose port is not a number: the message, nothing else.
  f.findChild<QToolButton*>("SpeedButton3")->click();
  EXPECT_TRUE(Text("Panel_Failure").contains("notaport"));
  EXPECT_TRUE(Hidden("Panel_Chart"));
}

TEST_F(SsKavoForm, ConfigurationAsksForTheFolderThenShows) {
  // The settings file lies in another folder, chosen in the dialog.
  QDir(dir_.path()).mkdir("chosen");
  WriteIni("");
  // Moved, not copied: the default folder then has no settings file, which lets the two outcomes
  // of the dialog be told apart.
  ASSERT_TRUE(QFile::rename(dir_.path() + "/KAVO.ini", dir_.path() + "/chosen/KAVO.ini"));
  // Cancelling has to come first, because accepting stores the chosen folder and a later run would
  // start from it.
  for (bool ok : {false, true}) {
    TMain_Form& f = Start({"/c"});
    auto* dlg = f.findChild<QFileDialog*>("FolderDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Select KAVO.ini File Location");
    EXPECT_EQ(f.BarCount(), 16);  // nothing started yet
    EXPECT_EQ(server_.Connections(), 0);
    if (ok) {
      dlg->selectFile(dir_.path() + "/chosen");
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(dlg, "accept");
    } else {
      dlg->reject();
    }
    QCoreApplication::processEvents();
    if (!ok) {
      // Cancelled: the display runs on the folder it had.
      EXPECT_EQ(f.SettingsPath(), dir_.path() + "/KAVO.ini");
      EXPECT_TRUE(Text("Panel_Failure").contains("KAVO.ini"));
      continue;
    }
    EXPECT_EQ(SettingsFolder(), dir_.path() + "/chosen/");
    EXPECT_EQ(f.SettingsPath(), dir_.path() + "/chosen/KAVO.ini");
    ASSERT_TRUE(WaitFor([&] { return f.BarCount() == 4; }));
    EXPECT_TRUE(Hidden("Button_Exit"));  // not stand-alone
  }
}

TEST_F(SsKavoForm, TwentyButtonsAtMost) {
  // Only Collector_1 exists; the other systems repeat it, so all twenty buttons have something to
  // show.
  WriteIni("Collector Count=25\n[Collector_1]\nAddr=127.0.0.1\nPort=1\nName=\\S\n");
  TMain_Form& f = Start();
  EXPECT_EQ(f.CurrentSettings().Systems.size(), 20);
  for (int n = 1; n <= 20; ++n)
    EXPECT_FALSE(f.findChild<QToolButton*>("SpeedButton" + QString::number(n))->isHidden()) << n;
  EXPECT_FALSE(f.findChild<QWidget*>("Panel_Buttons4")->isHidden());
}

TEST_F(SsKavoForm, ClickClosesUnlessStandAlone) {
  WriteIni("");
  for (bool stay : {true, false}) {
    TMain_Form& f = Start(stay ? QStringList{"ASEXE"} : QStringList{"/S"});
    ASSERT_TRUE(f.isVisible());
    QWidget* panel = f.findChild<QWidget*>("Panel_System");
    // The press goes to a label inside the window, not to the window, so this also covers clicks
    // that land on a child.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), panel->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so visibility can be checked at once.
    QApplication::sendEvent(panel, &press);
    EXPECT_EQ(f.isVisible(), stay);
    if (stay) {
      // A stand-alone window ignores the click above and is closed with its exit button.
      qobject_cast<QAbstractButton*>(f.findChild<QWidget*>("Button_Exit"))->click();
      EXPECT_FALSE(f.isVisible());
    }
  }
}

}  // namespace
