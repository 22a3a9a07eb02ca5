// The configuration screen's settings: immediate effects, the save, fonts,
// hints, the screen saver switch and the start-with-the-desktop entries.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>

#include "client/main/tests/kavo_env.h"
#include "client/platform/kavo_registry.h"
#include "client/platform/kavo_screensaver.h"

namespace {

// Drives a started client form through its controls, found by object name, and checks the outcome
// in the form's Settings, in other widgets and in what reaches the disk. Each test creates a
// KavoHome before it calls StartKavo, and the file checks read KAVO.ini through a TKavoIni built
// after the save. FakeSaver replaces the screen saver control and logs each request in a list that
// belongs to the test, so the order of requests can still be examined once the form is gone.
struct FakeSaver : TKavoScreenSaver {
  // Not owned: the list has to outlive this object, since SetDisabled writes through the pointer.
  QList<bool>* calls;
  explicit FakeSaver(QList<bool>* c) : calls(c) {}
  bool SetDisabled(bool off) override {
    *calls << off;
    // The inherited cookie_ follows the last request, nonzero while the saver is held off, and the
    // result reports success for either direction.
    cookie_ = off ? 1 : 0;
    return true;
  }
  // Clears the state without logging, so destroying the object cannot pass for a release requested
  // by the form.
  ~FakeSaver() override { cookie_ = 0; }
};

TEST(ConfigScreen, ImmediateEffectsAndTheSave) {
  KavoHome home;
  auto f = StartKavo();
  // The control counts seconds and the setting milliseconds: 7 becomes 7 * 1000 = 7000 at once,
  // while the save below writes the control's own 7.
  f->C<QSpinBox>("C_RzSpinEdit_Rate")->setValue(7);
  EXPECT_EQ(f->Settings.RefreshMs, 7000);
  // The two boxes exclude each other across pages: ticking this one has to clear the one on the DE
  // page.
  f->C<QCheckBox>("C_CheckBox_NonRated")->setChecked(true);
  EXPECT_FALSE(f->C<QCheckBox>("DE_CheckBox_Rated")->isChecked());
  f->C<QCheckBox>("C_CheckBox_VadAru")->setChecked(true);
  EXPECT_TRUE(f->C<QTabWidget>("Process_PageControl")->isTabVisible(6));
  f->C<QCheckBox>("C_CheckBox_Minimize")->setChecked(true);
  EXPECT_TRUE(f->G_Forced_Minimize);
  // Typed export characters: one user entry at most, as the third item.
  f->C_RzComboBox_ExportCharChange("#");
  // The second character has to take the first one's place; appending it would give four items and
  // leave "#" at index 2.
  f->C_RzComboBox_ExportCharChange("~");
  auto* ec = f->C<QComboBox>("C_RzComboBox_ExportChar");
  ASSERT_EQ(ec->count(), 3);
  EXPECT_EQ(ec->itemText(2), "~");

  f->Settings.FontSizeStep = 2;  // out of range: saved as "Default"
  // An assertion, because the reads below would say nothing about the save if it had failed.
  ASSERT_TRUE(f->C_Button_SaveClick());
  TKavoIni ini(f->IniPath());
  EXPECT_EQ(ini.ReadString("User Settings", "Refresh Rate"), "7");
  EXPECT_EQ(ini.ReadString("User Settings", "NonRated"), "TRUE");
  EXPECT_EQ(ini.ReadString("User Settings", "Force Minimize"), "TRUE");
  EXPECT_EQ(ini.ReadString("User Settings", "FontSize"), "Default");
  EXPECT_EQ(ini.ReadString("Optional Screens", "VadAru"), "TRUE");
  EXPECT_FALSE(ini.KeyExists("User Settings", "Export Path"));  // no export folder chosen
  EXPECT_FALSE(ini.SectionExists("Display Screens"));
  EXPECT_TRUE(ini.KeyExists("CPU Chart Color", "15"));
}

TEST(ConfigScreen, FontsFollowTheChoiceExceptWhereTheTagKeepsThem) {
  KavoHome home;
  auto f = StartKavo();
  auto* keep = f->C<QLabel>("C_Panel_Client");
  auto* label = f->C<QLabel>("C_Panel_Path");
  // Bit 16 of the Tag property (65536) marks a widget whose font is kept. It is set before
  // Change_Font runs, so that the first pass already skips the label.
  keep->setProperty("Tag", 1 << 16);
  QFont kf = keep->font();
  // The baseline for the size steps, taken before any font change.
  int size0 = label->font().pointSize();
  f->Settings.Font = "DejaVu Sans Mono";
  f->Change_Font();
  // QFont::family() gives the family that was requested, so this holds even on a host where that
  // font is not installed.
  EXPECT_EQ(label->font().family(), "DejaVu Sans Mono");
  EXPECT_EQ(keep->font().family(), kf.family());
  auto* track = f->C<QSlider>("C_RzTrackBar_FontSize");
  // Steps count from the original size, not from the current one. With a size0 of 9 the three
  // positions give 10, 9 and 8; if steps accumulated, going back to 0 would leave 10.
  track->setValue(1);
  EXPECT_EQ(label->font().pointSize(), size0 + 1);
  track->setValue(0);
  EXPECT_EQ(label->font().pointSize(), size0);
  track->setValue(-1);
  EXPECT_EQ(label->font().pointSize(), size0 - 1);
  EXPECT_EQ(keep->font().pointSize(), kf.pointSize());
}

TEST(ConfigScreen, HiddenHintsShowNowhere) {
  KavoHome home;
  auto f = StartKavo();
  QWidget* w = f->C("C_Button_Save");
  QHelpEvent ev(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
  f->C<QCheckBox>("C_CheckBox_Hints")->setChecked(true);
  // True means the filter consumed the tooltip event, so the widget never gets it; false below
  // lets it through.
  EXPECT_TRUE(f->eventFilter(w, &ev));
  f->C<QCheckBox>("C_CheckBox_Hints")->setChecked(false);
  EXPECT_FALSE(f->eventFilter(w, &ev));
  // In milliseconds, so ten seconds. Qt's default is -1, which means the form has set this itself.
  EXPECT_EQ(w->toolTipDuration(), 10000);
}

TEST(ConfigScreen, ScreenSaverIsHeldOffWhileTickedAndReleasedAtClose) {
  KavoHome home;
  QList<bool> calls;
  // Installed before the form starts, because the start itself already makes the first request.
  KavoSetScreenSaver(std::make_unique<FakeSaver>(&calls));
  {
    auto f = StartKavo();  // the default settings tick the box
    EXPECT_TRUE(KavoScreenSaver().Disabled());
    EXPECT_TRUE(f->G_Screen_Saver_Active);
    f->C<QCheckBox>("C_CheckBox_ScreenSaver")->setChecked(false);
    EXPECT_FALSE(KavoScreenSaver().Disabled());
    // Ticked again so that close() has a hold to release; otherwise the check after it would pass
    // without any work done at close.
    f->C<QCheckBox>("C_CheckBox_ScreenSaver")->setChecked(true);
    f->close();
    // Checked while the form still exists: closing has to release the saver, without waiting for
    // the destructor.
    EXPECT_FALSE(KavoScreenSaver().Disabled());
  }
  // last() needs a non-empty list. A final false shows that nothing held the saver off again while
  // the form was destroyed.
  EXPECT_FALSE(calls.isEmpty());
  EXPECT_FALSE(calls.last());
  KavoSetScreenSaver(nullptr);
}

TEST(ConfigScreen, StartWithTheDesktopWritesTheEntryOnceAndReportsTheMachineFailure) {
  KavoHome home;
  qputenv("KAVO_USER_AUTOSTART_DIR", home.Path("autostart").toUtf8());
  // A regular file stands where a parent folder would be needed, so "plain/autostart" cannot be
  // created whatever rights the test runs with.
  KavoHome::Write(home.Path("plain"), "x");
  qputenv("KAVO_SYSTEM_AUTOSTART_DIR", home.Path("plain/autostart").toUtf8());
  auto f = StartKavo();
  auto* user = f->C<QCheckBox>("C_CheckBox_Start_User");
  auto* all = f->C<QCheckBox>("C_CheckBox_Start_All");
  f->C<QLineEdit>("C_Edit_Start_User")->setText("  Default File Locations");
  user->setChecked(true);
  f->C_CheckBox_StartClick();
  QString entry = KavoAutoStart::EntryPath(KavoRegRoot::CurrentUser);
  ASSERT_TRUE(QFile::exists(entry));
  // The settings folder is written, not the words.
  EXPECT_TRUE(KavoHome::Read(entry).contains(("X-KAVO-Run=\"" + QCoreApplication::applicationFilePath() +
                                               "\" \"" + f->G_Data_Dir + "\"").toUtf8()));
  EXPECT_TRUE(f->C<QLabel>("C_RzPanel_RegUser")->text().endsWith(f->G_Data_Dir + "\""));
  // Unchanged location: nothing written the second time.
  QFile::setPermissions(entry, QFile::ReadOwner);
  // The same folder as before, now spelled out instead of given by the default words, so it has to
  // count as unchanged.
  f->C<QLineEdit>("C_Edit_Start_User")->setText("  " + f->G_Data_Dir);
  f->C_CheckBox_StartClick();
  // With the entry read-only, an attempt to write it would normally fail and leave a message here.
  EXPECT_EQ(f->C<QLabel>("Main_Panel_Status")->text(), "");
  QFile::setPermissions(entry, QFile::ReadOwner | QFile::WriteOwner);
  // "When anyone logs on" removes the user's entry; the machine entry cannot
  // be written here, which the status panel says.
  all->setChecked(true);
  f->C_CheckBox_StartClick();
  EXPECT_FALSE(user->isChecked());
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_EQ(f->C<QLabel>("Main_Panel_Status")->text(), " Machine Auto-Start Registry entry failed(Security/Admin Only)");
  EXPECT_EQ(f->C<QLabel>("C_RzPanel_RegAll")->text(), "");
  // The environment belongs to the whole process, so later tests would otherwise inherit these
  // folders.
  qunsetenv("KAVO_USER_AUTOSTART_DIR");
  qunsetenv("KAVO_SYSTEM_AUTOSTART_DIR");
}

}  // namespace

namespace {

// Every value the configuration screen's Save writes, from its control: set
// the control, Save, read KAVO.ini back.
TEST(ConfigScreen, SaveWritesEveryValueOfItsControls) {
  KavoHome home;
  auto f = StartKavo();
  const char* us = "User Settings";
  struct SpinRow {
    const char* key;
    const char* spin;
    int value;
  } spins[] = {{"Refresh Rate", "C_RzSpinEdit_Rate", 7},
               {"AutoUpdate Rate", "C_RzSpinEdit_AutoUpdate", 12},
               {"Connection Timeout", "C_RzSpinEdit_SocketTimer", 40},
               {"DropDown Count", "C_RzSpinEdit_DropDown", 9},
               {"CPU Yellow", "C_RzSpinEdit_Cpu_Yellow", 61},
               {"CPU Red", "C_RzSpinEdit_Cpu_Red", 87},
               {"CPU Queue", "C_RzSpinEdit_CpuQ", 4},
               {"Mem Queue", "C_RzSpinEdit_MemQ", 2},
               {"Disk Queue", "C_RzSpinEdit_DiskQ", 55},
               {"Volume Full Red", "C_RzSpinEdit_VolFullRED", 93},
               {"Volume Full Yellow", "C_RzSpinEdit_VolFullYellow", 71},
               {"File Full Red", "C_RzSpinEdit_FileFullRED", 94},
               {"File Full Yellow", "C_RzSpinEdit_FileFullYellow", 72},
               {"TMF Yellow", "C_RzSpinEdit_TMF_Yellow", 65},
               {"TMF Red", "C_RzSpinEdit_TMF_Red", 85},
               {"VirtualMem Red", "C_RzSpinEdit_VMemRed", 92},
               {"VirtualMem Yellow", "C_RzSpinEdit_VMemYellow", 78},
               {"EMS count", "C_RzSpinEdit_EMSCount", 600}};
  for (const SpinRow& r : spins) {
    auto* s = f->C<QSpinBox>(r.spin);
    ASSERT_NE(s, nullptr) << r.spin;
    // With signals blocked the immediate effects do not run, so the saved value has to come from
    // the control itself.
    QSignalBlocker block(s);
    s->setValue(r.value);
    // QSpinBox clamps to its range; this tells a row value outside the range apart from a faulty
    // save.
    ASSERT_EQ(s->value(), r.value) << r.spin << " takes the value";
  }
  // Rows name their section, since the last two go to "Optional Screens" and not to "User
  // Settings".
  struct BoxRow {
    const char* section;
    const char* key;
    const char* box;
  } boxes[] = {{us, "EMS-Auto", "C_CheckBox_AutoEMS"},
               {us, "ScreenSaver", "C_CheckBox_ScreenSaver"},
               {us, "AutoLogon", "C_CheckBox_AutoLogon"},
               {us, "Disable Confirm", "C_CheckBox_DisableConfirm"},
               {us, "Chart Smoothing", "C_CheckBox_Smooth"},
               {us, "Click Page Help", "C_CheckBox_PageHelp"},
               {us, "NonRated", "C_CheckBox_NonRated"},
               {us, "AutoUpdate Reconnect", "C_CheckBox_AutoUpdate"},
               {us, "Small Chart", "C_CheckBox_SmallChart"},
               {us, "Disable hints", "C_CheckBox_Hints"},
               {us, "Reverse Scroll", "C_CheckBox_HistoryScroll"},
               {us, "Process Detail Hint", "C_CheckBox_ProcessHint"},
               {us, "LP Split Horizontal", "C_CheckBox_LPSplit"},
               {us, "HS Split Horizontal", "C_CheckBox_HSSplit"},
               {us, "Probe Simultaneous", "C_CheckBox_Systems"},
               {us, "Simple Process Detail", "C_CheckBox_SimpleView"},
               {us, "Process Detail AllRecs", "C_CheckBox_AllRecs"},
               {us, "Process Detail Continue", "C_CheckBox_ContinueErrs"},
               {us, "VT100 Disconnect", "C_CheckBox_VT100"},
               {us, "Expand Connected Only", "C_CheckBox_ConnectedOnly"},
               {us, "Force Minimize", "C_CheckBox_Minimize"},
               {us, "Display MultiByte", "C_CheckBox_FileViewMulti"},
               {"Optional Screens", "VadAru", "C_CheckBox_VadAru"},
               {"Optional Screens", "OSS", "C_CheckBox_OSS"}};
  // Each box the other way round from its first-use state.
  QHash<QString, bool> want;
  for (const BoxRow& r : boxes) {
    auto* b = f->C<QCheckBox>(r.box);
    ASSERT_NE(b, nullptr) << r.box;
    // Blocking also keeps linked boxes from changing each other, which could undo a state already
    // recorded in want.
    QSignalBlocker block(b);
    b->setChecked(!b->isChecked());
    want.insert(r.box, b->isChecked());
  }
  struct RadioRow {
    const char* key;
    const char* radio;
    const char* text;
  } radios[] = {{"Tab Style", "C_RadioButton_FlatTab", "FLAT"},
                {"Date Selection", "C_RadioButton_DateRoll", "UPDOWN"},
                {"Help Type", "C_RzRadioButton_Flash", "FLASH"}};
  for (const RadioRow& r : radios) {
    auto* b = f->C<QRadioButton>(r.radio);
    ASSERT_NE(b, nullptr) << r.radio;
    QSignalBlocker block(b);
    b->setChecked(true);
  }
  f->C<QComboBox>("C_RzComboBox_AlarmAction")->setCurrentIndex(1);
  // These two keep their signals, and the expected text is taken from Settings afterwards, so the
  // file is compared with the setting and not with the box.
  f->C<QCheckBox>("C_CheckBox_EMSColors")->setChecked(!f->Settings.EmsColors);
  f->C<QCheckBox>("C_CheckBox_EMSSingle")->setChecked(!f->Settings.EmsSingle);
  const bool ems_colors = f->Settings.EmsColors, ems_single = f->Settings.EmsSingle;

  ASSERT_TRUE(f->C_Button_SaveClick());
  TKavoIni ini(f->IniPath());
  for (const SpinRow& r : spins) EXPECT_EQ(ini.ReadString(us, r.key), QString::number(r.value)) << r.key;
  for (const BoxRow& r : boxes)
    EXPECT_EQ(ini.ReadString(r.section, r.key), want.value(r.box) ? "TRUE" : "FALSE") << r.key;
  for (const RadioRow& r : radios) EXPECT_EQ(ini.ReadString(us, r.key), r.text) << r.key;
  EXPECT_EQ(ini.ReadString(us, "Alarm Action"), "1");
  EXPECT_EQ(ini.ReadString(us, "EMS Colors"), ems_colors ? "TRUE" : "FALSE");
  EXPECT_EQ(ini.ReadString(us, "EMS single line"), ems_single ? "TRUE" : "FALSE");

  // A second start reads the thresholds back into the client's settings.
  f.reset();
  // The first form is destroyed by now, so values such as 61 and 87 can only come from the saved
  // file.
  auto g = StartKavo();
  EXPECT_EQ(g->Settings.CpuYellow, 61);
  EXPECT_EQ(g->Settings.CpuRed, 87);
  EXPECT_EQ(g->Settings.CpuQueue, 4);
  EXPECT_EQ(g->Settings.MemQueue, 2);
  EXPECT_EQ(g->Settings.DiskQueue, 55);
  // The control is filled as well as the setting, so another save would write 87 again.
  EXPECT_EQ(g->C<QSpinBox>("C_RzSpinEdit_Cpu_Red")->value(), 87);
}

}  // namespace
