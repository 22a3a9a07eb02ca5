// The settings file KAVO.ini: the defaults of a first start read back by the
// next, a prepared settings folder, and the values read and written.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QDir>
#include <QRectF>

#include <vector>

#include <QGuiApplication>
#include <QScreen>

#include <QCheckBox>
#include <QSpinBox>
#include <QSlider>
#include <QTableWidget>

#include "client/main/kavo_first_use.h"
#include "client/platform/kavo_ini.h"
#include "client/main/tests/kavo_env.h"

namespace {

const char kFirstUse[] =
    "[User Settings]\n"
    "Exist=TRUE\nRefresh Rate=5\nAutoUpdate Rate=10\nConnection Timeout=30\nDropDown Count=8\nCPU Yellow=80\n"
    "CPU Red=90\nCPU Queue=3\nMem Queue=1\nDisk Queue=100\nVolume Full Red=90\nVolume Full Yellow=80\n"
    "File Full Red=90\nFile Full Yellow=80\nTMF Yellow=70\nTMF Red=90\nVirtualMem Red=90\nVirtualMem Yellow=80\n"
    "Collector Count=0\nEMS Colors=TRUE\nFont=Verdana\nFontSize=Default\nEMS single line=TRUE\nEMS refresh=1\n"
    "EMS count=500\nEMS-Auto=TRUE\nScreenSaver=TRUE\nAutoLogon=FALSE\nDisable Confirm=FALSE\nChart Smoothing=FALSE\n"
    "Disable Hints=FALSE\nLP Split Horizontal=FALSE\nHS Split Horizontal=FALSE\nTab Style=BUTTONS\n"
    "VadAru Back=-2147483633\nVadAru Text=-2147483640\n"
    "\n[Optional Screens]\nVadAru=FALSE\nOSS=TRUE\n"
    "\n[DropDown-UserHelp]\nitem-0=https://help.greymarsh.example/kavo/\n";

TEST(Settings, FirstStartWritesTheDefaultsAndASecondStartReadsThemBack) {
  KavoHome home;
  auto f = StartKavo();
  ASSERT_TRUE(f->Started()) << f->LastFatalMessage.toStdString();
  EXPECT_EQ(f->IniPath(), home.Windows() + "KAVO.ini");
  QByteArray first = KavoHome::Read(f->IniPath());
  EXPECT_EQ(first.toStdString(), kFirstUse);
  EXPECT_FALSE(first.contains("%20"));
  // What the defaults set.
  EXPECT_EQ(f->Settings.RefreshMs, 5000);
  EXPECT_EQ(f->C<QSpinBox>("C_RzSpinEdit_Cpu_Red")->minimum(), 81);
  EXPECT_EQ(f->C<QSpinBox>("C_RzSpinEdit_Cpu_Yellow")->maximum(), 89);
  EXPECT_TRUE(f->C<QCheckBox>("C_CheckBox_SmallChart")->isChecked());  // follows AutoUpdate Reconnect
  // First use: the top left of the desktop, 796 by 568, normal state.
  EXPECT_EQ(f->pos(), QPoint(0, 0));
  EXPECT_EQ(f->size(), QSize(796, 568));
  EXPECT_FALSE(f->isMaximized());
  // No system defined yet: the Pause button shows the paused state.
  EXPECT_EQ(f->C<QPushButton>("Main_SpeedButton_Connect")->text(), "Resume");
  f.reset();  // no close: nothing more is written

  auto g = StartKavo();
  ASSERT_TRUE(g->Started());
  EXPECT_EQ(KavoHome::Read(g->IniPath()).toStdString(), kFirstUse);
  EXPECT_EQ(g->C<QSpinBox>("C_RzSpinEdit_Rate")->value(), 5);
  EXPECT_EQ(g->C<QSpinBox>("C_RzSpinEdit_Cpu_Yellow")->value(), 80);
  EXPECT_EQ(g->C<QSpinBox>("C_RzSpinEdit_EMSCount")->value(), 500);
}

// make run's settings folder: the first start's settings, byte for byte,
// then the default system; a later run moves only the system and keeps what
// the user changed. The client then starts on it connected and not paused.
TEST(Settings, PreparedFolderHoldsTheFirstUseSettingsThenTheDefaultSystem) {
  KavoHome home;
  const QString folder = home.Path("run/client");
  ASSERT_EQ(KavoPrepareSettings(folder, "host1", "127.0.0.1", 7001), QString());
  const QString ini = folder + "/KAVO.ini";
  // The system is defined and marked as Define Systems' Add and a mark leave it.
  std::string first = kFirstUse;
  const std::string count0 = "Collector Count=0\n";
  ASSERT_NE(first.find(count0), std::string::npos);
  first.replace(first.find(count0), count0.size(), "Collector Count=1\n");
  EXPECT_EQ(KavoHome::Read(ini).toStdString(),
            first + "\n[Collector_1]\nAddr=127.0.0.1\nPort=7001\nName=host1\nProbe=TRUE\n" +
                "\n[Collector_Default]\nAddr=127.0.0.1\nPort=7001\nName=host1\n");
  {
    TKavoIni user(ini);
    ASSERT_TRUE(user.WriteString("User Settings", "CPU Yellow", "60"));
  }
  ASSERT_EQ(KavoPrepareSettings(folder, "host1", "127.0.0.1", 7002), QString());
  TKavoIni check(ini);
  EXPECT_EQ(check.ReadString("User Settings", "CPU Yellow"), "60");
  EXPECT_EQ(check.ReadString("User Settings", "CPU Red"), "90");
  EXPECT_EQ(check.ReadString("Collector_Default", "Port"), "7002");
  // The previous run's system moves to the new port; one the user defined stays.
  EXPECT_EQ(check.ReadString("User Settings", "Collector Count"), "1");
  EXPECT_EQ(check.ReadString("Collector_1", "Port"), "7002");
  {
    TKavoIni user(ini);
    ASSERT_TRUE(user.WriteString("Collector_1", "Probe", "FALSE"));
  }
  ASSERT_EQ(KavoPrepareSettings(folder, "host1", "127.0.0.1", 7002), QString());
  EXPECT_EQ(TKavoIni(ini).ReadString("Collector_1", "Probe"), "FALSE");
  ASSERT_EQ(KavoPrepareSettings(folder, "other", "127.0.0.1", 7004), QString());
  EXPECT_EQ(TKavoIni(ini).ReadString("Collector_1", "Port"), "7002");
  EXPECT_EQ(TKavoIni(ini).ReadString("Collector_2", "Port"), "7004");
  EXPECT_EQ(TKavoIni(ini).ReadString("User Settings", "Collector Count"), "2");
  // A file without "Exist" (an older make run's) gets the first-use settings.
  KavoHome::Write(ini, "[User Settings]\r\n[Collector_Default]\r\nAddr=127.0.0.1\r\n");
  ASSERT_EQ(KavoPrepareSettings(folder, "host1", "127.0.0.1", 7003), QString());
  EXPECT_EQ(TKavoIni(ini).ReadString("User Settings", "TMF Yellow"), "70");

  auto f = StartKavo({folder});
  ASSERT_TRUE(f->Started()) << f->LastFatalMessage.toStdString();
  EXPECT_EQ(f->CurrentSystem, "127.0.0.1:7003");
  EXPECT_EQ(f->Probe_Info[1].AddrPort, "127.0.0.1:7003");
  EXPECT_TRUE(f->Probe_Info[1].Probe);
  EXPECT_EQ(f->C<QComboBox>("Main_RzComboBox_System")->findText("host1"), 0);
  EXPECT_EQ(f->Settings.CpuYellow, 80);
  EXPECT_NE(f->C<QPushButton>("Main_SpeedButton_Connect")->text(), "Resume");  // not paused
}

// The Expand diagram's places make run leaves for the node and the systems
// it reaches: no two boxes (100 by 110) closer than 40 points, every line
// from the node to another box clear of the rest; a box the user placed
// stays where it is.
TEST(Settings, ExpandLayoutKeepsEveryConnectorOfTheNodeClearOfTheBoxes) {
  for (const int others : {1, 2, 3, 12}) {
    SCOPED_TRACE(others);
    KavoHome home;
    const QString folder = home.Path("run/client");
    QList<int> remotes;
    for (int i = 0; i < others; ++i) remotes << 2 + i;
    ASSERT_EQ(KavoPrepareExpandLayout(folder, 1, remotes << 1 << 2), QString());
    TKavoIni ini(folder + "/KAVO.ini");
    auto box = [&ini](int n) {
      const QString sec = "ExpSys-" + QString::number(n) + "-";
      return QRectF(ini.ReadInteger(sec, "LocLeft", -1), ini.ReadInteger(sec, "LocTop", -1), 100, 110);
    };
    std::vector<QRectF> r;
    for (int n = 1; n <= others + 1; ++n) {
      r.push_back(box(n));
      EXPECT_GE(r.back().left(), 10);
      EXPECT_GE(r.back().top(), 10);
      EXPECT_EQ(int(r.back().left()) % 10, 0);
    }
    for (size_t i = 0; i < r.size(); ++i)
      for (size_t j = i + 1; j < r.size(); ++j) EXPECT_FALSE(r[i].adjusted(-40, -40, 40, 40).intersects(r[j])) << i << j;
    for (size_t j = 1; j < r.size(); ++j)
      for (int k = 0; k <= 100; ++k) {
        const QPointF p = r[0].center() + (r[j].center() - r[0].center()) * (k / 100.0);
        for (size_t o = 1; o < r.size(); ++o) EXPECT_TRUE(o == j || !r[o].contains(p)) << j << " crosses " << o;
      }
  }
  KavoHome home;
  const QString folder = home.Path("run/client");
  ASSERT_TRUE(QDir().mkpath(folder));
  {
    TKavoIni user(folder + "/KAVO.ini");
    ASSERT_TRUE(user.WriteInteger("ExpSys-2-", "LocLeft", 700));
    ASSERT_TRUE(user.WriteInteger("ExpSys-2-", "LocTop", 20));
  }
  ASSERT_EQ(KavoPrepareExpandLayout(folder, 1, {2, 3}), QString());
  EXPECT_EQ(TKavoIni(folder + "/KAVO.ini").ReadInteger("ExpSys-2-", "LocLeft", -1), 700);
  EXPECT_EQ(TKavoIni(folder + "/KAVO.ini").ReadInteger("ExpSys-2-", "LocTop", -1), 20);
  EXPECT_NE(TKavoIni(folder + "/KAVO.ini").ReadInteger("ExpSys-3-", "LocTop", -1), -1);
}

TEST(Settings, ReadsValuesAndTheirQuirks) {
  KavoHome home;
  KavoHome::Write(home.Windows() + "kavo.INI",
                  "[user settings]\nExist=TRUE\nrefresh rate = 7\nFile Full Red=95\nVolume Full Red=85\n"
                  "FontSize=large\nTab Style=flat\nCPU Queue=abc\nWindowLeft=-32000\nWindowTop=-32000\n"
                  "Collector Count=2\n[Collector_1]\nAddr=10.0.0.1\nPort=2001\nName=\\ONE\nProbe=TRUE\n"
                  "[Collector_2]\nAddr=10.0.0.2\nName=\\TWO\nProbe=true\n[Collector_3]\nAddr=left.over\n"
                  "[Collector_Default]\nAddr=10.0.0.1\nPort=x\nName=\\ONE\n[TraceLog]\nStartup=true\n");
  auto f = StartKavo();
  ASSERT_TRUE(f->Started());
  EXPECT_EQ(f->IniPath(), home.Windows() + "kavo.INI");  // the file's own spelling
  EXPECT_EQ(f->Settings.RefreshMs, 7000);
  EXPECT_EQ(f->C<QSpinBox>("C_RzSpinEdit_FileFullRED")->value(), 95);
  EXPECT_EQ(f->C<QSpinBox>("C_RzSpinEdit_VolFullRED")->value(), 85);
  EXPECT_EQ(f->C<QSlider>("C_RzTrackBar_FontSize")->value(), 0);  // compared exactly
  EXPECT_EQ(f->Settings.TabStyle, "FLAT");
  EXPECT_EQ(f->Settings.CpuQueue, 1);  // not a number: the missing value 0, held by its spin edit at its lowest
  EXPECT_EQ(f->pos(), QPoint(0, 0));   // off the desktop: put back
  EXPECT_EQ(f->MainPort, 2000);
  EXPECT_EQ(f->CurrentSystem, "10.0.0.1:2000");
  EXPECT_NE(f->G_Current_Page, 83);
  // Collector 2 lacks "Port": it stays empty, it does not take collector 1's.
  EXPECT_EQ(f->Probe_Info[1].AddrPort, "10.0.0.1:2001");
  EXPECT_TRUE(f->Probe_Info[1].Probe);
  EXPECT_EQ(f->Probe_Info[2].AddrPort, "10.0.0.2:");
  EXPECT_EQ(f->Probe_Info[2].Port, 0);
  EXPECT_FALSE(f->Probe_Info[2].Probe);  // "true" is not "TRUE" here
  auto* grid = f->C<QTableWidget>("C_StringAlignGrid_Collectors");
  EXPECT_EQ(grid->rowCount(), 3);  // collector 3 lies above the count
  EXPECT_EQ(f->Ini()->ReadString("TraceLog", "Startup"), "true");  // lower case does not export
}

// The saved bounds stand while the window lies within 10 pixels of the
// whole desktop on every side.
TEST(Settings, SavedWindowBoundsStandWithinTenPixelsOfTheDesktop) {
  const QRect one(0, 0, 1600, 1000), two(-1280, -200, 2880, 1224);  // a second monitor left of and above the first
  struct Case {
    const char* what;
    QRect desk, bounds;
    bool stands;
  } cases[] = {
      {"first use", one, {0, 0, 796, 568}, true},
      {"10 past the top left", one, {-10, -10, 800, 600}, true},
      {"11 past the left", one, {-11, 0, 800, 600}, false},
      {"11 past the top", one, {0, -11, 800, 600}, false},
      {"10 past the bottom right", one, {810, 410, 800, 600}, true},
      {"11 past the right", one, {811, 0, 800, 600}, false},
      {"11 past the bottom", one, {0, 411, 800, 600}, false},
      {"minimized", one, {-32000, -32000, 160, 28}, false},
      {"on the second monitor", two, {-1290, -210, 800, 600}, true},
      {"past the second monitor", two, {-1291, 0, 800, 600}, false},
      {"across both", two, {-400, 300, 800, 600}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(TForm_KAVO::Window_On_Desktop(c.bounds, c.desk), c.stands) << c.what;
}

// A start puts a window that does not stand at 0, 0 with 796 by 568, in
// normal state; a maximized one keeps its left.
TEST(Settings, AStartKeepsTheWindowOnTheDesktop) {
  const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
  struct Case {
    const char* what;
    QString state;
    QRect saved, opened;
    bool maximized;
  } cases[] = {
      {"off the right", "NORMAL", {desk.right() - 100, desk.top(), 800, 580}, {0, 0, 796, 568}, false},
      {"maximized", "Maximized", {desk.left() + 5, desk.top() + 300, 100, 100}, {desk.left() + 5, 0, 796, 568}, true},
      {"maximized off the left", "MAXIMIZED", {desk.left() - 11, desk.top(), 100, 100}, {0, 0, 796, 568}, false},
  };
  auto text = [](const QRect& r) {
    return QString("left %1 top %2 height %3 width %4").arg(r.left()).arg(r.top()).arg(r.height()).arg(r.width()).toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KavoHome home;
    KavoHome::Write(home.Windows() + "KAVO.ini", QString("[User Settings]\nExist=TRUE\nWindowState=%1\nWindowLeft=%2\n"
                                                         "WindowTop=%3\nWindowHeight=%4\nWindowWidth=%5\n")
                                                     .arg(c.state)
                                                     .arg(c.saved.left())
                                                     .arg(c.saved.top())
                                                     .arg(c.saved.height())
                                                     .arg(c.saved.width())
                                                     .toLatin1());
    auto f = StartKavo();
    ASSERT_TRUE(f->Started());
    EXPECT_EQ(f->isMaximized(), c.maximized);
    EXPECT_EQ(text(c.maximized ? f->normalGeometry() : QRect(f->pos(), f->size())), text(c.opened));
  }
}

TEST(Settings, NoSystemOpensDefineSystems) {
  KavoHome home;
  auto f = StartKavo();
  EXPECT_EQ(f->G_Current_Page, 83);
  EXPECT_EQ(f->UT_GetPageNbr(), 83);
  EXPECT_EQ(f->C<QLabel>("Main_Panel_Status")->text(), " No system defined yet - Add new system on Configure screen");
  EXPECT_EQ(f->PageHistory(), (QList<int>{6, 83}));
}

TEST(Settings, CollectorsAreAddedAndRenumberedInOneReplace) {
  KavoHome home;
  auto f = StartKavo();
  ASSERT_TRUE(f->Ini_Add_Collector("10.0.0.1", "2000", "\\A"));
  ASSERT_TRUE(f->Ini_Add_Collector("10.0.0.2", "2001", "\\B"));
  ASSERT_TRUE(f->Ini_Add_Collector("10.0.0.3", "2002", "\\C"));
  EXPECT_EQ(f->Ini()->ReadInteger("User Settings", "Collector Count", 0), 3);
  EXPECT_EQ(f->Ini()->ReadString("Collector_3", "Name"), "\\C");
  // Another program watching the file sees either the old or the new set.
  QByteArray before = KavoHome::Read(f->IniPath());
  ASSERT_TRUE(f->Ini_Rewrite_Collectors({{"10.0.0.3", "2002", "\\C"}, {"10.0.0.1", "2000", "\\A"}}));
  QByteArray after = KavoHome::Read(f->IniPath());
  EXPECT_NE(before, after);
  TKavoIni check(f->IniPath());
  EXPECT_EQ(check.ReadInteger("User Settings", "Collector Count", 0), 2);
  EXPECT_EQ(check.ReadString("Collector_1", "Name"), "\\C");
  EXPECT_EQ(check.ReadString("Collector_2", "Addr"), "10.0.0.1");
  EXPECT_FALSE(check.SectionExists("Collector_3"));
  EXPECT_EQ(f->CollectorCount, 2);
}

TEST(Settings, CloseWritesWindowKeysProbesAndHistories) {
  KavoHome home;
  KavoHome::Write(home.Windows() + "KAVO.ini",
                  "[User Settings]\nExist=TRUE\nCollector Count=1\n[Collector_1]\nAddr=h\nPort=1\nName=\\N\n");
  auto f = StartKavo();
  ASSERT_TRUE(f->Started());
  f->Probe_Info[1].Probe = true;
  f->C<QSpinBox>("CPB_RzSpinEdit_Pri")->setValue(120);
  auto* box = f->C<QComboBox>("FF_RzComboBox_FileName");
  box->setEditText("$data.sub.file");
  f->UT_Save_Item_NoWild(box, true);
  f->close();
  TKavoIni ini(f->IniPath());
  EXPECT_EQ(ini.ReadString("User Settings", "WindowState"), "NORMAL");  // no bounds in the file: the first-use ones
  EXPECT_EQ(ini.ReadInteger("User Settings", "WindowLeft", -1), 0);
  EXPECT_EQ(ini.ReadInteger("User Settings", "WindowTop", -1), 0);
  EXPECT_EQ(ini.ReadInteger("User Settings", "WindowHeight", -1), 568);
  EXPECT_EQ(ini.ReadInteger("User Settings", "WindowWidth", -1), 796);
  EXPECT_EQ(ini.ReadInteger("User Settings", "Priority Cutoff", 0), 120);
  EXPECT_EQ(ini.ReadString("User Settings", "Client Version"), "Version 3.79 - dated 2004/09/29");
  EXPECT_EQ(ini.ReadString("Collector_1", "Probe"), "TRUE");
  EXPECT_EQ(ini.ReadString("DropDown-FF", "item-0"), "$DATA.SUB.FILE");
  EXPECT_EQ(ini.ReadString("VT100", "HostName"), "localhost");
}

TEST(Settings, UnwritableFolderEndsStartUpWithTheMessage) {
  KavoHome home;
  KavoHome::Write(home.Path("plain"), "x");
  qputenv("KAVO_WINDOWS_DIR", home.Path("plain/sub").toUtf8());
  auto f = StartKavo();
  EXPECT_FALSE(f->Started());
  EXPECT_TRUE(f->LastFatalMessage.startsWith("Kavo is unable to Create/Initialize: \"")) << f->LastFatalMessage.toStdString();
  EXPECT_TRUE(f->LastFatalMessage.endsWith("KAVO shutting down..."));
}

TEST(Settings, CrashLogOlderThanFifteenDaysIsDeleted) {
  KavoHome home;
  QString log = home.Path("KAVO.LOG");
  KavoHome::Write(log, "old");
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QDateTime now = QDateTime::currentDateTime();
  ASSERT_TRUE(f.setFileTime(now.addDays(-14).addSecs(-3600), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_FALSE(TForm_KAVO::RemoveOldCrashLog(log, now));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(now.addDays(-15), QFileDevice::FileModificationTime));
  f.close();
  EXPECT_TRUE(TForm_KAVO::RemoveOldCrashLog(log, now));
  EXPECT_FALSE(QFile::exists(log));
}

}  // namespace
