// A reconnection: self-updating screens restart or are cleared, and the system
// list marks the shown system.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "client/main/tests/kavo_env.h"
#include "client/main/tests/kavo_recording_screen.h"

namespace {

// After a reconnect the screens that were updating themselves start again
// when the option says so, else they are cleared; the H1 screen is cleared
// either way.
TEST(Reconnect, SelfUpdatingScreensRestartOrAreCleared) {
  struct {
    bool restart;
  } const cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.restart);
    KavoHome home;
    TRecordingScreen rec;
    auto f = StartKavo({"log"});
    rec.Install(*f);
    ASSERT_TRUE(f->Started());
    f->C<QCheckBox>("C_CheckBox_AutoUpdate")->setChecked(c.restart);
    auto* ap = f->C<QCheckBox>("AP_CheckBox_AutoUpdate");
    ASSERT_NE(ap, nullptr);
    ap->setChecked(true);
    int toggles = 0;
    QObject::connect(ap, &QCheckBox::toggled, [&](bool) { ++toggles; });
    f->Screen_RzButton_ConnectClick("PE");  // a measurement screen running
    ASSERT_EQ(f->CtrlOf("PE").State, 1);
    f->Screen_RzButton_ConnectClick("DE");
    f->Screen_RzButton_ConnectClick("DE");  // stopped again: left alone
    ASSERT_NE(f->CtrlOf("DE").State, 1);
    const int pe_requests = rec.Count("Request_PE"), de_requests = rec.Count("Request_DE");

    f->UT_CheckForAutoUpdates();

    EXPECT_EQ(rec.Count("Clear_Screen_H1"), 1);
    EXPECT_EQ(rec.Count("Request_DE"), de_requests);
    EXPECT_EQ(rec.Count("Clear_Screen_DE"), 0);
    if (c.restart) {
      EXPECT_EQ(toggles, 2);  // off and on again
      EXPECT_TRUE(ap->isChecked());
      EXPECT_EQ(rec.Count("Request_PE"), pe_requests + 1);
      EXPECT_EQ(f->CtrlOf("PE").State, 1);
      EXPECT_EQ(rec.Count("Clear_Screen_PE"), 0);
    } else {
      EXPECT_EQ(toggles, 0);
      EXPECT_EQ(rec.Count("Request_PE"), pe_requests);
      EXPECT_EQ(rec.Count("Clear_Screen_PE"), 1);
      EXPECT_EQ(rec.Count("Clear_Screen_AP"), 1);
      EXPECT_EQ(f->CtrlOf("PE").State, 0);
    }
    f->close();
    QByteArray log = KavoHome::Read(home.Desktop() + "KAVO-Actions.Log");
    EXPECT_EQ(log.contains("All-Process: Reconnect with AutoUpdate ON"), c.restart);
    EXPECT_EQ(log.contains("Process Entity: Reconnect with Measure Active"), c.restart);
    EXPECT_FALSE(log.contains("Disk Entity: Reconnect"));
  }
}

// Opening the system list marks the system shown in the main panel; a
// system without a usable port in its row is not taken.
TEST(Reconnect, TheSystemListMarksTheShownSystemAndIgnoresABadRow) {
  KavoHome home;
  KavoHome::Write(home.Windows() + "KAVO.ini", QByteArray("[User Settings]\nExist=TRUE\nCollector Count=2\n"
                                                          "[Collector_1]\nAddr=10.0.0.1\nPort=2001\nName=\\ONE\n"
                                                          "[Collector_2]\nAddr=10.0.0.2\nPort=x\nName=\\TWO\n"));
  auto f = StartKavo();
  ASSERT_TRUE(f->Started());
  auto* box = f->C<QComboBox>("Main_RzComboBox_System");
  ASSERT_EQ(box->count(), 2);
  f->C<QLabel>("Main_Panel_System")->setText("\\TWO");
  f->Main_RzComboBox_SystemDropDown();
  EXPECT_EQ(box->currentIndex(), 1);
  const int resets = f->G_Change_Count;
  f->Main_RzComboBox_SystemChange(1);  // port "x"
  EXPECT_NE(f->Session().Socket().HostAddr(), "10.0.0.2");
  EXPECT_FALSE(f->Session().Socket().GetisChanging());
  f->Main_RzComboBox_SystemChange(5);  // no such row
  f->Main_RzComboBox_SystemChange(0);
  EXPECT_EQ(f->Session().Socket().HostAddr(), "10.0.0.1");
  EXPECT_EQ(f->Session().Socket().HostPort(), 2001);
  EXPECT_TRUE(f->Session().Socket().GetisChanging());
  EXPECT_EQ(f->C<QLabel>("Main_Panel_System")->text(), "\\ONE");
  EXPECT_EQ(f->G_Change_Count, resets);  // the reset waits for the socket
}

}  // namespace
