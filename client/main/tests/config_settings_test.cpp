// The configuration screen's Settings page: its one table of keys for Save
// and the read at start-up, the coupled thresholds and the colour rules they
// set, the chart colours, the export folder with the crash log, and a Save
// that cannot write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include "client/main/kavo_config_screens.h"
#include "client/main/tests/kavo_env.h"
#include "client/net/kavo_util.h"

namespace {

// Drives a started KAVO form through its named controls and checks what reaches the ini file, the
// form's own fields and the thresholds behind UT_GetBusyColor. The table kKavoSettings supplies
// section, key, kind and control to the loops, so a new row is covered without a new test. Values
// that must survive a restart are written through one form and read by a second one started in the
// same KavoHome. The thresholds are shared by the whole process and outlive a form, so a test that
// checks their loading has to reset them first.
const char* const kUS = "User Settings";

TEST(ConfigSettings, EveryKeyOfTheTableHasItsControl) {
  KavoHome home;
  auto f = StartKavo();
  // Controls of the wrong kind or unknown names fail the test through the control fault handler.
  for (const KavoSettingRow& row : kKavoSettings) {
    SCOPED_TRACE(row.Key);
    if (row.Kind == KavoSettingKind::Radio) {
      // A Radio row lists several buttons in one string, separated by spaces, and the name is the
      // part before "=": "A=1 B=2" looks up A and B.
      for (const QString& w : QString(row.Control).split(' ')) EXPECT_NE(f->C<QRadioButton>(w.section('=', 0, 0)), nullptr);
    } else if (row.Kind == KavoSettingKind::Int) {
      EXPECT_NE(f->C<QSpinBox>(row.Control), nullptr);
    } else if (row.Kind == KavoSettingKind::Bool) {
      EXPECT_NE(f->C<QCheckBox>(row.Control), nullptr);
    } else {
      // The remaining kinds differ in control class, so only their presence is checked here.
      EXPECT_NE(f->C(row.Control), nullptr);
    }
  }
  auto* tabs = f->C<QTabWidget>("Config_PageControl_Settings");
  ASSERT_NE(tabs, nullptr);
  QStringList captions;
  for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
  EXPECT_EQ(captions, (QStringList{"System Wide", "Single Screen", "Misc. Settings", "Actions"}));
  EXPECT_EQ(f->C<QAbstractButton>("C_CheckBox_Hints")->text(), "Hide Hint Display");
  EXPECT_EQ(f->C<QComboBox>("C_RzComboBox_AlarmAction")->itemText(3), "Jump to Alarm Screen");
}

// A non-default value for each row of the table, set on its control.
void SetOtherValue(TForm_KAVO& f, const KavoSettingRow& row, const QString& folder) {
  switch (row.Kind) {
    case KavoSettingKind::Int: {
      auto* s = f.C<QSpinBox>(row.Control);
      // Picks a value near the low end that differs from the present one: with a minimum of 1, a
      // box at 5 goes to 2 and a box already at 2 goes to 3. The minimum is read at this moment
      // because a paired threshold may have moved it.
      s->setValue(s->value() == s->minimum() + 1 ? s->minimum() + 2 : s->minimum() + 1);
      break;
    }
    case KavoSettingKind::Bool: {
      auto* b = f.C<QCheckBox>(row.Control);
      b->setChecked(!b->isChecked());
      break;
    }
    case KavoSettingKind::Font: {
      auto* c = f.C<QComboBox>(row.Control);
      // Takes the first installed family that is not the current one. If there is no other family
      // the control stays as it was, and the caller's check that the text changed fails for this
      // row.
      for (const QString& fam : QFontDatabase::families())
        if (fam != c->currentText()) {
          c->setEditText(fam);
          break;
        }
      break;
    }
    // A fixed position counts as another value only while the slider does not already stand at 1;
    // the same holds for index 3 in the next case.
    case KavoSettingKind::FontSize: f.C<QSlider>(row.Control)->setValue(1); break;
    case KavoSettingKind::Index: f.C<QComboBox>(row.Control)->setCurrentIndex(3); break;
    case KavoSettingKind::Radio: {
      const QStringList choices = QString(row.Control).split(' ');
      for (const QString& c : choices)
        if (auto* r = f.C<QRadioButton>(c.section('=', 0, 0)); !r->isChecked()) {
          r->setChecked(true);
          // Stops after one change. With two choices and the second checked, going on would check
          // the first and then the second again, ending where it began.
          break;
        }
      break;
    }
    // Sets the path directly, so no folder chooser is involved; the caller has already created the
    // folder.
    case KavoSettingKind::ExportPath: f.Set_Export_Path(folder); break;
  }
}

TEST(ConfigSettings, EverySettingGoesRoundTheFileAndNothingElseChanges) {
  KavoHome home;
  QMap<QString, QString> saved;
  QString ini_path;
  const QString folder = home.Path("exports");
  QDir().mkpath(folder);
  {
    auto f = StartKavo();
    ini_path = f->IniPath();
    {
      TKavoIni& ini = *f->Ini();
      // Two sections outside the settings table: Save is expected to remove "Display Screens" and
      // to leave "Kept Section" alone.
      ini.WriteString("Display Screens", "Screen1", "6");
      ini.WriteString("Kept Section", "Key", "Value");
    }
    for (const KavoSettingRow& row : kKavoSettings) {
      const QString before = f->SettingText(row);
      SetOtherValue(*f, row, folder);
      // The text is recorded right after its own control is set. If setting a later row disturbed
      // this one, the comparison with the file after the Save would show it.
      saved.insert(QString(row.Section) + "/" + row.Key, f->SettingText(row));
      EXPECT_NE(f->SettingText(row), before) << row.Key;
    }
    // Sixteen different colours, 0x123400 to 0x12340F, so that two swapped entries would be
    // noticed.
    for (int i = 0; i < 16; ++i) f->UT_Set_ChartColor(i, 0x123400 + i);
    ASSERT_TRUE(f->C_Button_SaveClick());
    // Opens the file afresh instead of asking the form's own ini object, so the checks see what
    // was really written.
    TKavoIni ini(ini_path);
    for (const KavoSettingRow& row : kKavoSettings)
      EXPECT_EQ(ini.ReadString(row.Section, row.Key), saved.value(QString(row.Section) + "/" + row.Key)) << row.Key;
    // Colours are stored as "$" and eight upper-case hex digits: entry 10 is expected as
    // "$0012340A".
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(ini.ReadString("CPU Chart Color", QString::number(i)), "$001234" + QString("%1").arg(i, 2, 16, QChar('0')).toUpper());
    EXPECT_FALSE(ini.SectionExists("Display Screens"));
    EXPECT_EQ(ini.ReadString("Kept Section", "Key"), "Value");
    // Changed after the Save, so 123 can reach the file only through the writing done at close.
    f->C<QSpinBox>("CPB_RzSpinEdit_Pri")->setValue(123);
    f->close();
    // The keys written at the close, beside the saved ones.
    TKavoIni closed(ini_path);
    EXPECT_EQ(closed.ReadString(kUS, "Priority Cutoff"), "123");
    EXPECT_TRUE(closed.KeyExists(kUS, "WindowWidth"));
    EXPECT_FALSE(closed.ReadString(kUS, "Client Version").isEmpty());
    // Closing writes its own keys but must leave the saved settings as they were.
    for (const KavoSettingRow& row : kKavoSettings)
      EXPECT_EQ(closed.ReadString(row.Section, row.Key), saved.value(QString(row.Section) + "/" + row.Key)) << row.Key;
  }
  // The next start shows every value again, but for the help: no help
  // files are installed beside the test program, so the start-up's check
  // moves a chosen format that is missing to the user's own location.
  auto g = StartKavo();
  for (const KavoSettingRow& row : kKavoSettings)
    if (QString(row.Key) != "Help Type") {
      EXPECT_EQ(g->SettingText(row), saved.value(QString(row.Section) + "/" + row.Key)) << row.Key;
    }
  EXPECT_TRUE(g->C<QRadioButton>("C_RzRadioButton_User")->isChecked());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(g->G_Color_Table[size_t(i)], 0x123400 + i) << i;
  // The low byte of a stored colour is red and the third byte blue, so 0x123403 has red 03, green
  // 34 and blue 12, which gives "#033412".
  EXPECT_EQ(g->C("C_RzPanel_Color03")->property("kavoColor").toString(), "#033412");
  EXPECT_EQ(g->G_Export_Path, folder);
}

// Ties a yellow and a red spin box to the threshold fields they set. The pointers to members let
// one loop read the right field for each pair.
struct PairRow {
  const char* Yellow;
  const char* Red;
  int UT_Thresholds::*TY;
  int UT_Thresholds::*TR;
};
const PairRow kPairs[] = {
    {"C_RzSpinEdit_Cpu_Yellow", "C_RzSpinEdit_Cpu_Red", &UT_Thresholds::cpu_yellow, &UT_Thresholds::cpu_red},
    {"C_RzSpinEdit_TMF_Yellow", "C_RzSpinEdit_TMF_Red", &UT_Thresholds::tmf_yellow, &UT_Thresholds::tmf_red},
    {"C_RzSpinEdit_VolFullYellow", "C_RzSpinEdit_VolFullRED", &UT_Thresholds::volume_full_yellow,
     &UT_Thresholds::volume_full_red},
    {"C_RzSpinEdit_FileFullYellow", "C_RzSpinEdit_FileFullRED", &UT_Thresholds::file_full_yellow,
     &UT_Thresholds::file_full_red},
    {"C_RzSpinEdit_VMemYellow", "C_RzSpinEdit_VMemRed", &UT_Thresholds::vm_yellow, &UT_Thresholds::vm_red},
};

TEST(ConfigSettings, TheFivePairsKeepYellowBelowRedAndSetTheColourRules) {
  KavoHome home;
  auto f = StartKavo();
  // A reference, not a copy: each later read through t sees the threshold as the last setValue
  // left it.
  const UT_Thresholds& t = UT_CurrentThresholds();
  for (const PairRow& p : kPairs) {
    SCOPED_TRACE(p.Yellow);
    auto* y = f->C<QSpinBox>(p.Yellow);
    auto* r = f->C<QSpinBox>(p.Red);
    y->setValue(80);
    r->setValue(90);
    EXPECT_EQ(t.*p.TY, 80);
    EXPECT_EQ(t.*p.TR, 90);
    y->setValue(95);  // past red: one below it, within the range's 89
    EXPECT_EQ(y->value(), 89);
    r->setValue(50);  // below yellow: one above it
    EXPECT_EQ(r->value(), 90);
    // Lowering yellow from 89 to 80 also lowers red's minimum from 90 to 81, so the request for 50
    // now ends at 81.
    y->setValue(80);
    r->setValue(50);
    EXPECT_EQ(r->value(), 81);
    r->setValue(85);
    // Red at 85 limits yellow to 84, so 88 is cut to 84.
    y->setValue(88);
    EXPECT_EQ(y->value(), 84);
    y->setValue(60);
    // Yellow at 60 gives red a minimum of 61, and the threshold field must hold the corrected
    // value, not the 10 asked for.
    r->setValue(10);
    EXPECT_EQ(r->value(), 61);
    EXPECT_EQ(t.*p.TY, 60);
    EXPECT_EQ(t.*p.TR, 61);
    // Red's upper end does not depend on yellow: 101 is cut to 100.
    r->setValue(101);
    EXPECT_EQ(r->value(), 100);
    EXPECT_EQ(t.*p.TR, 100);
  }
  // The three single thresholds, each within its own range.
  struct Single {
    const char* Spin;
    int UT_Thresholds::*T;
    // Both ends are inclusive.
    int Lo, Hi;
  } singles[] = {{"C_RzSpinEdit_CpuQ", &UT_Thresholds::cpu_queue, 1, 99},
                 {"C_RzSpinEdit_MemQ", &UT_Thresholds::mem_queue, 1, 7},
                 {"C_RzSpinEdit_DiskQ", &UT_Thresholds::disk_queue, 1, 999}};
  for (const Single& s : singles) {
    SCOPED_TRACE(s.Spin);
    auto* b = f->C<QSpinBox>(s.Spin);
    // Asks for a value beyond each end and expects the end itself: for the range 1 to 7, 12 gives
    // 7 and 0 gives 1.
    b->setValue(s.Hi + 5);
    EXPECT_EQ(t.*s.T, s.Hi);
    b->setValue(s.Lo - 1);
    EXPECT_EQ(t.*s.T, s.Lo);
  }
  // The colour rules follow at once.
  f->C<QSpinBox>("C_RzSpinEdit_Cpu_Yellow")->setValue(10);
  // Yellow has to come down first. The loop left this pair at 60 and 100, so red's minimum was 61
  // and a request for 20 would have stopped there.
  f->C<QSpinBox>("C_RzSpinEdit_Cpu_Red")->setValue(20);
  // With 10 and 20 set, 15 lies between the two thresholds and 25 lies above red.
  EXPECT_EQ(UT_GetBusyColor(15), clYellow);
  EXPECT_EQ(UT_GetBusyColor(25), clRed);
}

TEST(ConfigSettings, TheThresholdsReadAtStartUpSetTheColourRules) {
  KavoHome home;
  {
    auto f = StartKavo();
    TKavoIni& ini = *f->Ini();
    ini.WriteInteger(kUS, "CPU Yellow", 61);
    ini.WriteInteger(kUS, "CPU Red", 70);
    ini.WriteInteger(kUS, "Volume Full Red", 50);
    ini.WriteInteger(kUS, "Volume Full Yellow", 40);
    ini.WriteInteger(kUS, "Mem Queue", 5);
  }
  // Puts the shared thresholds back to their initial values, so the figures checked below must
  // come from the second start and not from what the first form or an earlier test left behind.
  UT_CurrentThresholds() = UT_Thresholds{};
  auto g = StartKavo();
  const UT_Thresholds& t = UT_CurrentThresholds();
  EXPECT_EQ(t.cpu_yellow, 61);
  EXPECT_EQ(t.cpu_red, 70);
  EXPECT_EQ(t.volume_full_red, 50);
  EXPECT_EQ(t.volume_full_yellow, 40);
  EXPECT_EQ(t.mem_queue, 5);
  // The spin box limits must follow the loaded values too: red 70 gives yellow a maximum of 69,
  // and yellow 40 gives red a minimum of 41.
  EXPECT_EQ(g->C<QSpinBox>("C_RzSpinEdit_Cpu_Yellow")->maximum(), 69);
  EXPECT_EQ(g->C<QSpinBox>("C_RzSpinEdit_VolFullRED")->minimum(), 41);
  EXPECT_EQ(UT_GetBusyColor(65), clYellow);
}

TEST(ConfigSettings, ColourPanelsPickerAndReset) {
  KavoHome home;
  auto f = StartKavo();
  QList<QPair<int, int>> repainted;
  // Records each colour change the form reports, in order, so the test can tell one change from
  // none and from a full reset.
  f->ChartColorChanged = [&](int cpu, int colour) { repainted << qMakePair(cpu, colour); };
  auto* picker = qobject_cast<TKavoColorComboBox*>(f->C("C_RzColorComboBoxColor"));
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(picker->isHidden());
  f->C<QPushButton>("C_RzPanel_Color05")->click();
  EXPECT_FALSE(picker->isHidden());
  // The picker is shared by the colour panels; its Tag holds the index of the entry that the next
  // choice will change.
  EXPECT_EQ(picker->property("Tag").toInt(), 5);
  EXPECT_EQ(picker->SelectedColor(), f->G_Color_Table[5]);
  EXPECT_TRUE(repainted.isEmpty());  // opening chooses nothing
  // Setting the property counts as a choice: the picker closes, entry 5 and its panel take the
  // colour, and exactly one change is reported.
  picker->setProperty("SelectedColor", 0x00FF00);
  EXPECT_TRUE(picker->isHidden());
  EXPECT_EQ(f->G_Color_Table[5], 0x00FF00);
  EXPECT_EQ(f->C("C_RzPanel_Color05")->property("kavoColor").toString(), "#00ff00");
  EXPECT_EQ(repainted, (QList<QPair<int, int>>{{5, 0x00FF00}}));
  // A colour of no item of the list: the custom entry.
  f->C<QPushButton>("C_RzPanel_Color06")->click();
  picker->PickColor(0x123456);
  EXPECT_EQ(f->G_Color_Table[6], 0x123456);
  // Reset with the picker open closes it and restores the sixteen defaults in order.
  f->C<QPushButton>("C_RzPanel_Color07")->click();
  // Forgets the changes reported so far, so that the count of sixteen belongs to the reset alone.
  repainted.clear();
  f->C<QPushButton>("C_Button_ColorReset")->click();
  EXPECT_TRUE(picker->isHidden());
  // Must stop the test on a wrong count, because the loop below indexes the list up to 15.
  ASSERT_EQ(repainted.size(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(repainted[i], qMakePair(i, TForm_KAVO::DefaultChartColors()[size_t(i)]));
  EXPECT_EQ(f->C("C_RzPanel_Color06")->property("kavoColor").toString(), "#ff80ff");  // pink
  EXPECT_EQ(f->C("C_RzPanel_Color07")->property("kavoColor").toString(), "#ff8000");  // orange
}

TEST(ConfigSettings, ExportFolderMovesTheCrashLogAndDeleteRemovesOnlyIt) {
  KavoHome home;
  auto f = StartKavo();
  const QString folder = home.Path("exp");
  QDir().mkpath(folder);
  QStringList asked;
  QString answer;
  f->ChooseFolder = [&](const QString& title, const QString& start) {
    asked << title << start;
    return answer;
  };
  auto* log_panel = f->C<QLabel>("C_Panel_Log");
  const QString before = f->CrashLogPath();
  f->C<QPushButton>("C_Button_Export")->click();  // cancelled: nothing changes
  EXPECT_EQ(asked, (QStringList{"Select Default Export Folder", f->G_Data_Dir}));
  EXPECT_EQ(f->CrashLogPath(), before);
  answer = folder;
  f->C<QPushButton>("C_Button_Export")->click();
  EXPECT_EQ(f->G_Export_Path, folder);
  EXPECT_EQ(f->C<QLabel>("C_Panel_Export")->text(), " " + folder);
  // The crash log's path is derived from the export folder, so choosing a folder moves both the
  // path and the panel that shows it.
  EXPECT_EQ(f->CrashLogPath(), folder + "/KAVO.LOG");
  EXPECT_EQ(log_panel->text(), " " + folder + "/KAVO.LOG");
  // The panel's text names another file: only the crash log goes.
  KavoHome::Write(folder + "/KAVO.LOG", "crash");
  const QString other = home.Path("precious.txt");
  KavoHome::Write(other, "keep");
  // Deleting must go by the form's crash log path. If it went by the panel's text, precious.txt
  // would be lost.
  log_panel->setText(" " + other);
  f->C<QPushButton>("C_Button_DeleteLog")->click();
  EXPECT_FALSE(QFile::exists(folder + "/KAVO.LOG"));
  EXPECT_TRUE(QFile::exists(other));
}

TEST(ConfigSettings, ASaveThatCannotWriteSaysSoAndLeavesTheFile) {
  KavoHome home;
  auto f = StartKavo();
  // Taken before the change, as the byte-for-byte reference for the file after the failed Save.
  const QByteArray before = KavoHome::Read(f->IniPath());
  f->C<QSpinBox>("C_RzSpinEdit_Rate")->setValue(17);
  // No file may grow past a few bytes: the replace of KAVO.ini cannot be written.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write fails with an error that the Save can report.
  auto* prev = signal(SIGXFSZ, SIG_IGN);
  struct rlimit tiny = old;
  // Only the soft limit is lowered. The hard limit stays as copied from old, so an ordinary user
  // can raise the soft one again afterwards.
  tiny.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool ok = f->C_Button_SaveClick();
  // The limit is lifted before any check runs, since it holds for the whole process and would also
  // hit test output sent to a file.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, prev);
  EXPECT_FALSE(ok);
  EXPECT_EQ(KavoHome::Read(f->IniPath()), before);
  EXPECT_EQ(f->C<QLabel>("Main_Panel_Status")->text(), " Unable to save the configuration to " + f->IniPath());
  // The 17 from the spin box must not linger in the ini object after the failure; otherwise memory
  // and file would disagree.
  EXPECT_EQ(f->Ini()->ReadString(kUS, "Refresh Rate"), "5");  // the copy in memory is the file's again
}

TEST(ConfigSettings, TheUserHelpListKeepsOneTypedLocation) {
  KavoHome home;
  auto f = StartKavo();
  // The handler called below belongs to the settings screen, not to the form, so the screen is
  // fetched through its page number and checked for its type.
  auto* screen = dynamic_cast<TKavoConfigSettingsScreen*>(&f->ScreenOfPage(84));
  ASSERT_NE(screen, nullptr);
  auto* c = f->C<QComboBox>("C_RzComboBox_UserHelp");
  const QString first = c->itemText(0);
  screen->C_RzComboBox_UserHelpChange("/opt/help/a");
  screen->C_RzComboBox_UserHelpChange("/opt/help/b");
  // The second typed location replaces the first instead of joining it: the original entry stays
  // at index 0 and "/opt/help/b" takes the place of "/opt/help/a" at index 1.
  ASSERT_EQ(c->count(), 2);
  EXPECT_EQ(c->itemText(0), first);
  EXPECT_EQ(c->itemText(1), "/opt/help/b");
  // Only while "User-Defined Help location" is checked can it be changed.
  f->C<QRadioButton>("C_RzRadioButton_HTML")->setChecked(true);
  EXPECT_FALSE(c->isEnabled());
  f->C<QRadioButton>("C_RzRadioButton_User")->setChecked(true);
  EXPECT_TRUE(c->isEnabled());
}

}  // namespace
