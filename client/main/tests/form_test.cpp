// The main window: every control of the settings and histories by name, the
// pages and tabs both ways, the automation hook by name and the actions log
// option.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>

#include "client/main/kavo_automation.h"
#include "client/main/tests/kavo_env.h"

namespace {

// Looks the controls up on a window that is only constructed: Main() is not run, so whatever is
// found here was made by the constructor.
TEST(Form, EveryControlOfTheSettingsAndHistoriesExistsByName) {
  // Must stand before the window: its constructor points HOME and the settings folders into a
  // temporary folder, and being destroyed last, it keeps that folder until the window is gone.
  KavoHome home;
  TForm_KAVO f({});
  // Driven by the table, so a new drop-down row is checked without a change here.
  for (const KavoDropDown& d : kKavoDropDowns) EXPECT_NE(f.Control(d.Box), nullptr) << d.Box;
  for (const char* n : {"C_RzSpinEdit_Rate", "C_RzSpinEdit_Cpu_Yellow", "C_CheckBox_SmallChart", "C_Panel_Path",
                        "C_Panel_Log", "C_StringAlignGrid_Collectors", "Main_Panel_Status", "Main_PageControl",
                        "Main_TabSheet_Alarm", "Process_TabSheet_PG", "CPB_RzSpinEdit_Pri", "H1_RzComboBox_IDData15",
                        "SO_RzLabel_Name18", "FrConfig", "MainTab_Panel_Files", "Config_PageControl"})
    EXPECT_NE(f.Control(n), nullptr) << n;
  // Control() and Qt's own object name search must give the same object.
  EXPECT_EQ(f.findChild<QObject*>("C_RzSpinEdit_Rate"), f.Control("C_RzSpinEdit_Rate"));
  EXPECT_EQ(f.G_Frames.size(), 9);
  auto* main = f.C<QTabWidget>("Main_PageControl");
  ASSERT_EQ(main->count(), 10);
  // The hidden tab 0 still counts among the ten, so the tab indexes start from it.
  EXPECT_FALSE(main->isTabVisible(0));
  EXPECT_EQ(main->currentIndex(), 2);
}

TEST(Form, PagesAndTabsMapBothWays) {
  KavoHome home;
  TForm_KAVO f({});
  // Start-up has not run here, so the current page is set by hand.
  f.G_Current_Page = 6;
  for (const KavoPage& p : kKavoPages) {
    f.Change_Page(p.Nbr, 0);
    EXPECT_EQ(f.G_Current_Page, p.Nbr);
    EXPECT_EQ(f.UT_GetPageNbr(), p.Nbr) << "page " << p.Nbr;
  }
  // The OSS sub-tabs are not in page order.
  f.Change_Page(54, 0);
  EXPECT_EQ(f.C<QTabWidget>("OSS_PageControl")->currentIndex(), 2);
  // Changing to the page shown records nothing.
  QList<int> h = f.PageHistory();
  f.Change_Page(54, 1);
  EXPECT_EQ(f.PageHistory(), h);
  // The blank first main tab lands on the Overview.
  f.C<QTabWidget>("Main_PageControl")->setCurrentIndex(0);
  // The tab widget was moved directly, not through Change_Page, so the window itself has to react
  // to the tab change and correct both the page and the tab.
  EXPECT_EQ(f.G_Current_Page, 6);
  EXPECT_EQ(f.C<QTabWidget>("Main_PageControl")->currentIndex(), 2);
}

TEST(Form, AutomationReadsAndDrivesByName) {
  KavoHome home;
  QWidget loose;  // outlives the window, which registers it below
  auto f = StartKavo();
  // Handle() is called directly, with no socket: one command line in, one reply out, "ok" with the
  // value if there is one, or "error".
  KavoAutomation a(f.get());
  EXPECT_EQ(a.Handle("get C_RzSpinEdit_Rate value"), "ok 5");
  EXPECT_EQ(a.Handle("page"), "ok 83");
  EXPECT_EQ(a.Handle("click VSF_TabSheet_Cache"), "ok");
  EXPECT_EQ(a.Handle("page"), "ok 26");
  EXPECT_EQ(a.Handle("set C_CheckBox_Smooth checked true"), "ok");
  EXPECT_TRUE(f->C<QCheckBox>("C_CheckBox_Smooth")->isChecked());
  // The box was just checked, so a click that toggles it must leave it unchecked.
  EXPECT_EQ(a.Handle("click C_CheckBox_Smooth"), "ok");
  EXPECT_FALSE(f->C<QCheckBox>("C_CheckBox_Smooth")->isChecked());
  EXPECT_TRUE(a.Handle("get NoSuchThing text").startsWith("error"));
  EXPECT_TRUE(a.Handle("names C_RzSpinEdit_Cpu").contains("C_RzSpinEdit_Cpu_Red"));
  // "place" of a control whose parent chain does not reach the window (it
  // crashed the client): its rectangle relative to the window.
  loose.setObjectName("Test_Panel_Loose");
  loose.setGeometry(40, 30, 120, 50);
  f->RegisterControl(&loose);
  QStringList p = a.Handle("place Test_Panel_Loose").split(' ');
  ASSERT_GE(p.size(), 6) << p.join(' ').toStdString();
  EXPECT_EQ(p[0], "ok");
  // The two widgets share no parent, so the offset is worked out through screen coordinates.
  const QPoint rel = loose.mapToGlobal(QPoint(0, 0)) - f->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(p[1].toInt(), rel.x());
  EXPECT_EQ(p[2].toInt(), rel.y());
  EXPECT_EQ(p[3], "120");
  EXPECT_EQ(p[4], "50");
  QStringList q = a.Handle("place Main_Panel_Status").split(' ');
  // The words are "ok", x, y, width and height, then one more, and the parent's name at index 6;
  // the assert guards the indexing below.
  ASSERT_EQ(q.size(), 7) << q.join(' ').toStdString();
  EXPECT_EQ(q[0], "ok");
  EXPECT_EQ(q[6], "Main_Panel_Top");
  QString png = home.Path("w.png");
  EXPECT_EQ(a.Handle("grab " + png), "ok");
  EXPECT_TRUE(QFile::exists(png));
}

TEST(Form, LogOptionWritesTheActionsLogOnTheDesktop) {
  KavoHome home;
  auto f = StartKavo({"log"});
  ASSERT_TRUE(f->Started());
  EXPECT_TRUE(f->windowTitle().endsWith(" - *** LOGGING ACTIONS ***"));
  // The log is read only after closing, as the "Stopped" entry is expected too.
  f->close();
  QByteArray log = KavoHome::Read(home.Desktop() + "KAVO-Actions.Log");
  EXPECT_TRUE(log.contains("User Started KAVO Client"));
  EXPECT_TRUE(log.contains("User Stopped KAVO Client"));
}

TEST(Form, SettingsFolderFromTheCommandLine) {
  KavoHome home;
  // Nothing has made cfg/a before this, so the ini file found there shows that start-up created
  // the folder as well.
  auto f = StartKavo({home.Path("cfg/a")});
  EXPECT_EQ(f->IniPath(), home.Path("cfg/a/KAVO.ini"));
  EXPECT_TRUE(QFile::exists(f->IniPath()));
  EXPECT_FALSE(QFile::exists(home.Windows() + "KAVO.ini"));
  EXPECT_EQ(f->C<QLabel>("C_Panel_Path")->text(), " " + home.Path("cfg/a/"));
  // A second window in the same home, while the first still exists. With "user" the ini path falls
  // under the data folder that KavoHome set.
  auto g = StartKavo({"zalarms", "script=Daily", "user"});
  EXPECT_TRUE(g->G_ZAlarms);
  EXPECT_EQ(g->G_Script_Name, "Daily");
  EXPECT_TRUE(g->IniPath().endsWith("/data/Greymarsh Systems/KAVO/KAVO.ini")) << g->IniPath().toStdString();
}

}  // namespace

TEST(Form, ALookupOfANameThatNoControlHasFailsTheTest) {
  KavoHome home;
  TForm_KAVO f({});
  static TForm_KAVO* form = nullptr;
  // Assigned on each run rather than in the static's initializer, which would run once and keep
  // pointing to the first run's destroyed window.
  form = &f;
  // Passes only if the lookup reports exactly one non-fatal failure with this text; the handler
  // installed in main() turns the message into that failure.
  EXPECT_NONFATAL_FAILURE(form->C("C_RzSpinEdit_CPUYellow"), "no control named C_RzSpinEdit_CPUYellow");
  // A control that exists but has another type is reported as well.
  EXPECT_NONFATAL_FAILURE(form->C<QSpinBox>("C_Button_Save"), "control C_Button_Save is a");
  EXPECT_EQ(form->FindControl("C_RzSpinEdit_CPUYellow"), nullptr);  // the lookup that may miss
  EXPECT_NE(form->C<QSpinBox>("C_RzSpinEdit_Cpu_Yellow"), nullptr);
}
