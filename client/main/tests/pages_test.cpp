// The page changes of the main window: every page on its tab, the stand-ins'
// captions, the same page again and the page history.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_standins.h"
#include "client/main/tests/kavo_env.h"
#include "client/main/tests/kavo_recording_screen.h"

namespace {

// The innermost tab sheet of every page.
const std::pair<int, const char*> kPageSheets[] = {
    {1, "Systems_TabSheet_Basic"},       {2, "Systems_TabSheet_Detail"},      {3, "Systems_TabSheet_FTP"},
    {4, "Systems_TabSheet_Emulators"},   {6, "Main_TabSheet_Overview"},       {7, "Cpus_TabSheet_CS"},
    {8, "Cpus_TabSheet_MD"},             {9, "Cpus_TabSheet_PT"},             {10, "Cpus_TabSheet_CI"},
    {11, "CPB_TabSheet_Charts1"},        {12, "CPB_TabSheet_Charts2"},        {13, "Process_TabSheet_TP"},
    {14, "Process_TabSheet_LP"},         {15, "Process_TabSheet_AP"},         {16, "Process_TabSheet_MP"},
    {17, "Process_TabSheet_MH"},         {18, "Process_TabSheet_PE"},         {19, "Process_TabSheet_PG"},
    {20, "VSF_TabSheet_Volume"},         {21, "VSF_TabSheet_SubVolume"},      {22, "VSF_TabSheet_Files"},
    {23, "VSF_TabSheet_FileOpener"},     {24, "VSF_TabSheet_FileDetail"},     {25, "VSF_TabSheet_View"},
    {26, "VSF_TabSheet_Cache"},          {27, "SQLMP_TabSheet_Catalog"},      {28, "SQLMP_TabSheet_BaseTable"},
    {29, "SQLMP_TabSheet_Table"},        {30, "SQLMP_TabSheet_File"},         {31, "SQLMP_TabSheet_Partitions"},
    {32, "SQLMP_TabSheet_Indexes"},      {33, "SQLMP_TabSheet_TableDetail"},  {34, "SQLMP_TabSheet_Programs"},
    {35, "SQLMP_TabSheet_Usages"},       {36, "SQLMP_TabSheet_Statement"},    {37, "File_TabSheet_DE"},
    {38, "File_TabSheet_DF"},            {39, "File_TabSheet_DO"},            {40, "File_TabSheet_FE"},
    {41, "SubSys_TabSheet_EMS"},         {42, "Spool_TabSheet_SS"},           {43, "Spool_TabSheet_SC"},
    {44, "Spool_TabSheet_SD"},           {45, "Spool_TabSheet_SJ"},           {46, "Spool_TabSheet_SL"},
    {47, "Spool_TabSheet_SP"},           {48, "Spool_TabSheet_SV"},           {49, "TCPIP_TabSheet_TPI"},
    {50, "TCPIP_TabSheet_TPS"},          {51, "TCPIP_TabSheet_TSI"},          {52, "TCPIP_TabSheet_TR"},
    {53, "OSS_TabSheet_OC"},             {54, "OSS_TabSheet_ON"},             {55, "OSS_TabSheet_OCH"},
    {56, "OSS_TabSheet_OCN"},            {57, "OSS_TabSheet_VT"},             {58, "Expand_TabSheet_Diagram"},
    {59, "Expand_TabSheet_Connections"}, {60, "Expand_TabSheet_Overview"},    {61, "ExpandPath_TabSheet_Detail"},
    {62, "ExpandPath_TabSheet_Info"},        {63, "ExpandPath_TabSheet_Status"},        {64, "ExpandPath_TabSheet_Stats"},
    {65, "ExpandLine_TabSheet_Detail"},     {66, "ExpandLine_TabSheet_Info"},        {67, "ExpandLine_TabSheet_Status"},
    {68, "ExpandLine_TabSheet_Stats"},        {69, "Expand_TabSheet_NCP"},         {70, "Expand_TabSheet_ZEXP"},
    {71, "History_TabSheet_H1"},         {72, "History_TabSheet_Detail"},         {73, "History_TabSheet_CPU"},
    {74, "History_TabSheet_Process"},         {75, "History_TabSheet_OssCpu"},        {76, "History_TabSheet_OSSNS"},
    {77, "History_TabSheet_StartStop"},         {78, "History_TabSheet_Export"},         {79, "Alarm_TabSheet_Active"},
    {80, "Alarm_TabSheet_List"},         {81, "Alarm_TabSheet_LogFile"},      {82, "Config_TabSheet_Status"},
    {83, "Config_TabSheet_Systems"},     {84, "Config_TabSheet_Setting"},     {85, "Config_TabSheet_TraceLog"},
    {86, "Config_TabSheet_Tools"},       {87, "Config_TabSheet_Reference"},
};

// The sheet is the current page of every tab control that holds it.
bool SheetShown(TForm_KAVO& f, const char* name) {
  QWidget* sheet = f.C(name);
  if (!sheet) return false;
  for (QWidget* w = sheet; w; w = w->parentWidget()) {
    QWidget* stack = w->parentWidget();
    auto* t = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    if (t && t->indexOf(w) >= 0 && t->currentWidget() != w) return false;
  }
  return true;
}

QString TabCaption(TForm_KAVO& f, const char* sheet) {
  QWidget* s = f.C(sheet);
  auto* t = qobject_cast<QTabWidget*>(s->parentWidget()->parentWidget());
  return t->tabText(t->indexOf(s));
}

TEST(Pages, EveryPageLandsOnItsTab) {
  KavoHome home;
  TForm_KAVO f({});
  ASSERT_EQ(std::size(kPageSheets), 86u);  // 1 to 87 without 5
  for (const auto& [page, sheet] : kPageSheets) {
    f.Change_Page(page, 1);
    EXPECT_EQ(f.G_Current_Page, page);
    EXPECT_TRUE(SheetShown(f, sheet)) << "page " << page << " " << sheet;
    EXPECT_EQ(f.UT_GetPageNbr(), page);
  }
  // A number without a page still becomes the current page and selects no tab.
  f.Change_Page(87, 1);
  for (int odd : {5, 0, 99}) {
    f.Change_Page(odd, 0);
    EXPECT_EQ(f.G_Current_Page, odd);
    EXPECT_TRUE(SheetShown(f, "Config_TabSheet_Reference"));
  }
}

// An optional screen that is off has no tab, yet a drill-down (the
// overview's "View VadAru Screen") shows its page: its tab shows with it, as
// a tab row drew a piece of its hidden current tab over its first tab
// ("dATop Processes"), and goes again when the page is left; the Alarms
// keep the main row without their tab.
TEST(Pages, AHiddenTabShowsOnlyWhileItsPageIsShown) {
  KavoHome home;
  auto f = StartKavo();
  auto tab_shown = [&f](const char* name) {
    QWidget* sheet = f->C(name);
    QTabWidget* t = nullptr;
    for (QWidget* p = sheet ? sheet->parentWidget() : nullptr; p && !t; p = p->parentWidget())
      t = qobject_cast<QTabWidget*>(p);
    return t && t->indexOf(sheet) >= 0 && t->isTabVisible(t->indexOf(sheet));
  };
  f->Change_Page(13, 1);
  ASSERT_FALSE(tab_shown("Process_TabSheet_PG"));  // the VadAru screen is off at first use
  const bool alarms = tab_shown("Main_TabSheet_Alarm");
  f->Change_Page(19, 1);
  EXPECT_TRUE(SheetShown(*f, "Process_TabSheet_PG"));
  EXPECT_TRUE(tab_shown("Process_TabSheet_PG"));
  f->Change_Page(18, 1);
  EXPECT_TRUE(SheetShown(*f, "Process_TabSheet_PE"));
  EXPECT_FALSE(tab_shown("Process_TabSheet_PG"));
  f->Change_Page(19, 1);
  f->Change_Page(6, 1);
  EXPECT_FALSE(tab_shown("Process_TabSheet_PG"));
  f->Change_Page(79, 1);
  EXPECT_EQ(tab_shown("Main_TabSheet_Alarm"), alarms);
}

// A page's stand-in control keeps its caption only while it is on the page
// and not hidden: a screen that builds its own control of the name hides the
// stand-in, also before the page was ever shown, or takes it elsewhere.
TEST(Pages, AStandInsCaptionGoesWithItsControl) {
  KavoHome home;
  TForm_KAVO f({});
  f.show();
  auto caption_of = [&f](const char* name) -> QLabel* {
    for (QLabel* l : f.findChildren<QLabel*>())
      if (l->toolTip() == name) return l;
    return nullptr;
  };
  auto* start = qobject_cast<QWidget*>(f.FindControl("HE_DateTimePicker_ExportStartDate"));
  auto* stop = qobject_cast<QWidget*>(f.FindControl("HE_DateTimePicker_ExportStopDate"));
  ASSERT_TRUE(start && stop);
  QLabel* start_caption = caption_of("HE_DateTimePicker_ExportStartDate");
  QLabel* stop_caption = caption_of("HE_DateTimePicker_ExportStopDate");
  ASSERT_TRUE(start_caption && stop_caption);
  start->hide();  // before the page shows
  f.Change_Page(78, 1);
  EXPECT_FALSE(start_caption->isVisible());
  EXPECT_TRUE(stop_caption->isVisible());
  start->show();
  EXPECT_TRUE(start_caption->isVisible());
  QWidget elsewhere;
  stop->setParent(&elsewhere);
  EXPECT_FALSE(stop_caption->isVisible());
  // Another page and back: the captions keep following their controls.
  f.Change_Page(1, 1);
  f.Change_Page(78, 1);
  EXPECT_TRUE(start_caption->isVisible());
  EXPECT_FALSE(stop_caption->isVisible());
  stop->setParent(nullptr);
}

// The stand-ins that controls of their names replaced are freed with their
// captions, now and, once freeing has begun, when the event loop runs after
// a later replacement; a stand-in that a lookup answered while it stood in
// (whoever asked may keep it), one nothing replaced, and one a screen took
// as its own stay.
TEST(Pages, ReplacedStandInsAreFreed) {
  KavoHome home;
  TForm_KAVO f({});
  auto caption_of = [&f](const QString& name) -> QLabel* {
    for (QLabel* l : f.findChildren<QLabel*>())
      if (l->toolTip() == name) return l;
    return nullptr;
  };
  struct Case {
    const char* Name;
    bool LookedUp, Replaced, Taken, Later, Freed;
  };
  const Case cases[] = {
      {"HE_RzComboBox_Name", false, true, false, false, true},
      {"HE_RzComboBox_ScriptName", true, true, false, false, false},
      {"HE_RzPanel_Script", false, false, false, false, false},
      {"HE_RzSpinEdit_CPUNbr", false, false, true, false, false},
      {"HE_DateTimePicker_ExportStopDate", false, true, false, true, true},
  };
  struct Seen {
    QPointer<QWidget> StandIn;
    QPointer<QLabel> Caption;
    QWidget* Own = nullptr;
  };
  QHash<QString, Seen> seen;
  QWidget screen_page;
  auto replace = [&](const Case& c) {
    auto* own = new QLabel(&screen_page);
    own->setObjectName(c.Name);
    seen[c.Name].Own = own;
    f.RegisterControl(own);
  };
  for (const Case& c : cases) {
    Seen& s = seen[c.Name];
    s.StandIn = KavoStandIn(c.Name);
    ASSERT_TRUE(s.StandIn) << c.Name;
    s.Caption = caption_of(c.Name);
    if (c.LookedUp) {
      EXPECT_EQ(f.FindControl(c.Name), s.StandIn.data());
    }
    if (c.Taken) {
      s.StandIn->setParent(&screen_page);
      f.RegisterControl(s.StandIn);
    }
    if (c.Replaced && !c.Later) replace(c);
  }
  f.FreeReplacedStandIns();
  for (const Case& c : cases)
    if (c.Later) {
      replace(c);
      EXPECT_TRUE(seen[c.Name].StandIn) << c.Name << ": freed once the event loop runs";
    }
  QCoreApplication::processEvents();
  for (const Case& c : cases) {
    const Seen& s = seen[c.Name];
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(s.StandIn.isNull(), c.Freed);
    if (s.Caption) {
      EXPECT_EQ(s.Caption.isNull(), c.Freed);
    }
    EXPECT_EQ(f.FindControl(c.Name), c.Replaced ? s.Own : s.StandIn.data());
    if (!c.Freed && c.Replaced) {
      EXPECT_TRUE(s.StandIn->isHidden());
    }
  }
}

TEST(Pages, SamePageAgainDoesNothing) {
  KavoHome home;
  TRecordingScreen rec;
  TForm_KAVO f({});
  rec.Install(f);
  f.Change_Page(7, 1);
  QList<int> h = f.PageHistory();
  int calls = int(rec.Calls.size()), cur = f.G_History_Current;
  f.Change_Page(7, 1);
  EXPECT_EQ(f.PageHistory(), h);
  EXPECT_EQ(f.G_History_Current, cur);
  EXPECT_EQ(rec.Calls.size(), calls);  // no hook either
}

TEST(Pages, HistoryKeepsTheLastHundredPages) {
  KavoHome home;
  TForm_KAVO f({});
  auto* back = f.C<QPushButton>("Main_BitBtn_Back");
  auto* fwd = f.C<QPushButton>("Main_BitBtn_Forward");
  EXPECT_FALSE(back->isEnabled());
  EXPECT_FALSE(fwd->isEnabled());
  std::vector<int> visited;
  for (int i = 0; i < 150; ++i) {
    int page = kPageSheets[(i % 80) + 1].first;  // never the page shown
    f.Change_Page(page, 1);
    visited.push_back(page);
  }
  EXPECT_EQ(f.G_History_Current, 99);
  EXPECT_EQ(f.G_History_Last, 99);
  QList<int> h = f.PageHistory();
  ASSERT_EQ(h.size(), 100);
  EXPECT_EQ(h.last(), visited.back());
  EXPECT_EQ(h.first(), visited[50]);
  int steps = 0;
  while (back->isEnabled() && steps < 200) {
    back->click();
    ++steps;
  }
  EXPECT_EQ(steps, 99);
  EXPECT_EQ(f.G_Current_Page, visited[50]);
  // Back at slot 0 shows the same page and the button stays disabled.
  f.Main_BitBtn_BackClick();
  EXPECT_EQ(f.G_Current_Page, visited[50]);
  EXPECT_FALSE(back->isEnabled());
  // Two forward, then a new page: the forward part is cut off; the Forward
  // button stays enabled and a press only disables it.
  fwd->click();
  fwd->click();
  EXPECT_EQ(f.G_Current_Page, visited[52]);
  f.Change_Page(87, 1);
  EXPECT_EQ(f.G_History_Last, 3);
  EXPECT_TRUE(fwd->isEnabled());
  fwd->click();
  EXPECT_FALSE(fwd->isEnabled());
  EXPECT_EQ(f.G_Current_Page, 87);
}

TEST(Pages, BackToTheTopProcessesRequestsAgain) {
  KavoHome home;
  TRecordingScreen rec;
  TForm_KAVO f({});
  rec.Install(f);
  f.Change_Page(13, 1);
  f.Change_Page(14, 1);
  int entered = rec.Count("Enter_13"), asked = rec.Count("Request_TP");
  f.Main_BitBtn_BackClick();
  EXPECT_EQ(f.G_Current_Page, 13);
  EXPECT_EQ(rec.Count("Enter_13"), entered + 1);
  EXPECT_EQ(rec.Count("Request_TP"), asked + 1);  // the history asks again
}

TEST(Pages, TheRegistryCallsTheScreensOfTheLeftAndTheEnteredPage) {
  KavoHome home;
  TRecordingScreen rec;
  TForm_KAVO f({});
  rec.Install(f);
  f.Change_Page(82, 1);
  f.Change_Page(6, 1);
  rec.Calls.clear();
  f.Change_Page(7, 1);
  EXPECT_EQ(rec.Calls, (QStringList{"Leave_6", "BeforeTabs_7", "Enter_7"}));
  // A page without a screen of its own answers the placeholder: nothing.
  f.SetScreen("CS", nullptr);
  rec.Calls.clear();
  f.Change_Page(8, 1);
  f.Change_Page(7, 1);
  EXPECT_EQ(rec.Calls, (QStringList{"BeforeTabs_8", "Enter_8", "Leave_8"}));
  // Every page of the registry has its row; a family names the screen of
  // each of its pages.
  TRecordingScreen family;
  f.InstallScreen("CpuPages", &family);
  f.Change_Page(9, 1);
  EXPECT_EQ(family.Calls, (QStringList{"Leave_7", "BeforeTabs_9", "Enter_9"}));
  for (int p : {7, 8, 9, 10}) EXPECT_EQ(&f.ScreenOfPage(p), &family) << p;
  EXPECT_NE(KavoPageOf(84), nullptr);
  EXPECT_EQ(KavoPageOf(5), nullptr);
}

TEST(Pages, FirstUseBuildsTheGridsOnceAndLeaveClosesTheirPanels) {
  KavoHome home;
  TRecordingScreen rec;
  TForm_KAVO f({});
  rec.Install(f);
  f.Change_Page(26, 1);
  QWidget* fc = f.KavoGrid("FC");
  ASSERT_NE(fc, nullptr);
  EXPECT_EQ(fc->objectName(), "FC_KavoGrid");
  EXPECT_EQ(qobject_cast<QLabel*>(fc), nullptr);  // a grid frame of the kind's row
  EXPECT_EQ(fc->parentWidget()->objectName(), "VSF_TabSheet_Cache_Page");
  EXPECT_EQ(f.C<QLabel>("Main_Panel_ChangePage")->text(), "Initializing Screen for First Time use");
  EXPECT_TRUE(f.C("Main_Panel_ChangePage")->isHidden());
  EXPECT_EQ(f.LastFocusTarget, "Main_Button_Help");  // the name box cannot take the focus unshown
  f.C("FC_RzPanel_Cache")->show();
  f.Change_Page(24, 1);
  EXPECT_TRUE(f.C("FC_RzPanel_Cache")->isHidden());
  for (const char* g : {"FDF", "FDA", "FDAF", "FDP"}) EXPECT_NE(f.KavoGrid(g), nullptr) << g;
  f.Change_Page(26, 1);
  EXPECT_EQ(f.KavoGrid("FC"), fc);  // the second visit builds nothing
  // Any Expand page builds every Expand grid once.
  f.Change_Page(66, 1);
  EXPECT_TRUE(f.G_Expand_Loaded);
  QWidget* elt = f.KavoGrid("ELT_TCP");
  EXPECT_NE(elt, nullptr);
  f.Change_Page(58, 1);
  EXPECT_EQ(f.KavoGrid("ELT_TCP"), elt);
}

TEST(Pages, DesignTimeAndFirstUseKindsAreEngineFrames) {
  KavoHome home;
  TRecordingScreen rec;
  TForm_KAVO f({});
  rec.Install(f);
  ASSERT_TRUE(f.Initialize());
  // CPU Info is placed at start-up on its tab sheet; its notice is gone.
  auto* ci = dynamic_cast<TFrKavoGrid*>(f.KavoGrid("CI"));
  ASSERT_NE(ci, nullptr);
  EXPECT_EQ(ci->objectName(), "CI_KavoGrid");
  EXPECT_EQ(ci->Grid->ColCount(), 18);
  EXPECT_EQ(ci->Grid->parentWidget()->objectName(), "Cpus_TabSheet_CI_Page");
  for (QLabel* l : ci->Grid->parentWidget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!l->isHidden()) {
      EXPECT_NE(l->text(), "This screen is not available in this build.");
    }
  // A kind's sort/filter panel closes when its page is left.
  f.Change_Page(10, 1);
  ci->SortFilter_Panel->show();
  f.Change_Page(7, 1);
  EXPECT_TRUE(ci->SortFilter_Panel->isHidden());
}

TEST(Pages, EntryActionsOfSomePages) {
  KavoHome home;
  TRecordingScreen rec;
  TForm_KAVO f({});
  rec.Install(f);
  f.Change_Page(72, 1);
  EXPECT_EQ(f.C<QSpinBox>("HD_RzSpinEdit_CPU")->maximum(), 15);  // not reported yet
  f.Change_Page(79, 1);
  f.Change_Page(80, 1);
  f.C<QLabel>("Main_Panel_Status")->setText("x");
  f.Change_Page(84, 1);
  EXPECT_FALSE(f.C("C_Button_Save")->isHidden());
  f.Change_Page(85, 1);
  EXPECT_TRUE(f.C<QLabel>("Main_Panel_Status")->text().isEmpty());
  // Clicking the blank first main tab lands on the Overview.
  f.C<QTabWidget>("Main_PageControl")->setCurrentIndex(0);
  EXPECT_EQ(f.G_Current_Page, 6);
  EXPECT_EQ(f.PageHistory().last(), 6);
}

// ------------------------------------------------------------ request buttons

TEST(RequestButton, RequestStopRequestAndTheGlobalPause) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  rec.Install(*f);
  TKavoMsgCtrl& mc = f->Session().MsgCtrl();
  auto* b = f->C<QPushButton>("FV_RzButton_Connect");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->text(), "Request");
  b->click();
  EXPECT_EQ(rec.Count("Request_FV"), 1);
  EXPECT_EQ(b->text(), "Stop");
  EXPECT_EQ(b->toolTip(), "Stop Requesting");
  EXPECT_EQ(f->CtrlOf("FV").State, 1);
  QString first = f->CtrlOf("FV").Id;
  ASSERT_GE(mc.SlotIndex(first), 0);
  EXPECT_EQ(f->C("FV_RzPanel_Connect")->property("kavoColor").toInt(), 0xD200);
  EXPECT_EQ(TabCaption(*f, "VSF_TabSheet_Volume"), "*Volumes");
  // The group tabs get their star from the next 1-second tick.
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(TabCaption(*f, "File_TabSheet_Enscribe"), "*Enscribe");
  EXPECT_EQ(TabCaption(*f, "Main_TabSheet_Files"), "*Files");
  EXPECT_EQ(TabCaption(*f, "Main_TabSheet_Processes"), "Processes");
  b->click();
  EXPECT_EQ(b->text(), "Request");
  EXPECT_EQ(f->CtrlOf("FV").State, 2);
  EXPECT_TRUE(mc.Slots()[mc.SlotIndex(first)].Suspended);
  EXPECT_EQ(TabCaption(*f, "VSF_TabSheet_Volume"), "Volumes");
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(TabCaption(*f, "Main_TabSheet_Files"), "Files");
  // Request again: a fresh slot replaces the suspended one.
  b->click();
  EXPECT_EQ(rec.Count("Request_FV"), 2);
  EXPECT_LT(mc.SlotIndex(first), 0);
  EXPECT_GE(mc.SlotIndex(f->CtrlOf("FV").Id), 0);
  // While globally paused no Request button does anything. (Without a
  // system the button starts in the paused state: the first click resumes.)
  auto* pause = f->C<QPushButton>("Main_SpeedButton_Connect");
  EXPECT_EQ(pause->text(), "Resume");
  pause->click();
  EXPECT_EQ(pause->text(), "Pause...");
  pause->click();
  EXPECT_TRUE(f->G_Paused);
  EXPECT_EQ(pause->text(), "Resume");
  EXPECT_TRUE(pause->isChecked());
  EXPECT_TRUE(mc.Paused());
  b->click();
  auto* de = f->C<QPushButton>("DE_RzButton_Connect");
  de->click();
  EXPECT_EQ(b->text(), "Stop");
  EXPECT_EQ(f->CtrlOf("FV").State, 1);
  EXPECT_EQ(de->text(), "Request");
  EXPECT_EQ(rec.Count("Request_DE"), 0);
  pause->click();
  EXPECT_FALSE(f->G_Paused);
  EXPECT_EQ(pause->text(), "Pause...");
  de->click();
  EXPECT_EQ(de->text(), "Stop");
}

TEST(RequestButton, PauseVariants) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  rec.Install(*f);
  TKavoMsgCtrl& mc = f->Session().MsgCtrl();
  // EMS: pause and resume use the same slot.
  auto* em = f->C<QPushButton>("EM_RzButton_Connect");
  em->click();
  QString id = f->CtrlOf("EM").Id;
  em->click();
  EXPECT_EQ(em->text(), "Resume");
  EXPECT_TRUE(mc.Slots()[mc.SlotIndex(id)].Suspended);
  em->click();
  EXPECT_EQ(em->text(), "Pause");
  EXPECT_EQ(f->CtrlOf("EM").Id, id);
  EXPECT_FALSE(mc.Slots()[mc.SlotIndex(id)].Suspended);
  EXPECT_EQ(rec.Count("Request_EM"), 1);
  // Alarm log playback: pausing stops its timer, resuming restores the speed.
  f->Main_Timer_LF->SetInterval(250);
  f->Main_Timer_LF->SetEnabled(true);
  auto* lf = f->C<QPushButton>("LF_RzButton_Connect");
  lf->click();
  EXPECT_EQ(TabCaption(*f, "Alarm_TabSheet_LogFile"), "*LogFile");
  lf->click();
  EXPECT_EQ(f->Main_Timer_LF->Interval(), 0);
  EXPECT_FALSE(f->Main_Timer_LF->Running());
  lf->click();
  EXPECT_EQ(f->Main_Timer_LF->Interval(), 250);
  EXPECT_TRUE(f->Main_Timer_LF->Running());
  // History chart: the playback steps only while it runs; the slot stays.
  auto* h1 = f->C<QPushButton>("H1_RzButton_Connect");
  h1->click();
  QString hid = f->CtrlOf("H1").Id;
  f->Main_Timer_MsgCtrl_H1->Fire();
  EXPECT_EQ(rec.Count("Tick_Main_Timer_MsgCtrl_H1"), 1);
  h1->click();
  f->Main_Timer_MsgCtrl_H1->Fire();
  EXPECT_EQ(rec.Count("Tick_Main_Timer_MsgCtrl_H1"), 1);
  EXPECT_FALSE(mc.Slots()[mc.SlotIndex(hid)].Suspended);
  EXPECT_EQ(f->Main_Timer_MsgCtrl_H1->Interval(), 1);
  // Systems screen: pausing the probing.
  f->C("AS_RzButton_Connect")->setEnabled(true);  // a system is chosen for probing
  f->Prober->Count = 1;
  f->Prober->SetSystem(1, "\\ONE", "127.0.0.1", 1);
  f->Probe_Info[1].Probe = true;
  f->Connect_Button_State_AS(1);
  f->C<QPushButton>("AS_RzButton_Connect")->click();
  EXPECT_TRUE(f->CtrlOf("AS").ProbePaused);
  f->Main_Timer_5_second->Fire();
  EXPECT_EQ(f->Probe_Info[1].ProbeTime, 0);  // no probe started
  EXPECT_EQ(rec.Count("Tick_Main_Timer_5_second"), 1);
  f->C<QPushButton>("AS_RzButton_Connect")->click();
  f->Main_Timer_5_second->Fire();
  EXPECT_EQ(f->Probe_Info[1].ProbeTime, -1);  // connecting
}

// ------------------------------------------------------------ timers

TEST(Timers, IntervalZeroStopsAndTheGuardSkipsATick) {
  KavoHome home;
  auto f = StartKavo();
  for (const char* n : {"Main_Timer_1_second", "Main_Timer_5_second", "Main_Timer_MsgCtrl", "Main_Timer_MsgCtrl_EMS",
                        "Main_Timer_MsgCtrl_H1", "Main_Timer_LF", "Main_Timer_Socket", "Main_Timer_Icons",
                        "Main_Timer_SO"})
    EXPECT_NE(f->Timer(n), nullptr) << n;
  EXPECT_TRUE(f->Main_Timer_1_second->Running());
  EXPECT_TRUE(f->Main_Timer_MsgCtrl->Enabled());
  EXPECT_FALSE(f->Main_Timer_MsgCtrl->Running());  // enabled, interval 0
  EXPECT_FALSE(f->Main_Timer_SO->Enabled());
  // The request layer sets the re-send timer's interval.
  TKavoMsgCtrl& mc = f->Session().MsgCtrl();
  QString id = mc.UT_MsgCtrl_Add(nullptr, nullptr, false, 3000, false, nullptr);
  mc.UT_MsgCtrl_Send(UT_Init_Msg(241, 207).replace(45, 20, id.toLatin1()), mc.SlotIndex(id), false);
  EXPECT_EQ(f->Main_Timer_MsgCtrl->Interval(), 3000);
  EXPECT_TRUE(f->Main_Timer_MsgCtrl->Running());
  // A tick inside a tick does nothing.
  f->Main_Timer_1_second->Tag = 1;
  f->C<QLabel>("Main_Panel_Time")->clear();
  f->Main_Timer_1_second->Fire();
  EXPECT_TRUE(f->C<QLabel>("Main_Panel_Time")->text().isEmpty());
  f->Main_Timer_1_second->Tag = 0;
  f->Main_Timer_1_second->Fire();
  EXPECT_FALSE(f->C<QLabel>("Main_Panel_Time")->text().isEmpty());
  EXPECT_EQ(f->Main_Timer_1_second->Tag, 0);
}

TEST(Timers, ClockPanelsAndTheSelectedZone) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  rec.Install(*f);
  TKavoManualClock clock;
  clock.now_ms = QDateTime(QDate(2004, 12, 13), QTime(10, 0, 0), Qt::UTC).toMSecsSinceEpoch();
  f->SetClock(clock.Fn());
  f->G_TZ_Offset = -3;
  f->G_TZ_Half = true;
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(f->C<QGroupBox>("TZ_RzGroupBox_Local")->title(), "Local PC Time");
  EXPECT_EQ(f->C<QLabel>("TZ_RzPanel_GMTTime")->text(), "2004/12/13 10:00:00");
  EXPECT_EQ(f->C<QLabel>("TZ_RzPanel_SelectTime")->text(), "2004/12/13 06:30:00");
  EXPECT_EQ(f->C<QGroupBox>("TZ_RzGroupBox_Select")->title(), "Time in selected TimeZone (-3:30)");
  EXPECT_TRUE(f->C("Main_Panel_Time")->toolTip().startsWith("Time on Monitored System\nGMT Time = "));
  f->G_TZ_Offset = 5;
  f->G_TZ_Half = false;
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(f->C<QGroupBox>("TZ_RzGroupBox_Select")->title(), "Time in selected TimeZone (+5:00)");
  EXPECT_EQ(f->C<QLabel>("TZ_RzPanel_SelectTime")->text(), "2004/12/13 15:00:00");
  f->C<QRadioButton>("TZ_RzRadioButton_Tndm")->setChecked(true);
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(f->C<QGroupBox>("TZ_RzGroupBox_Local")->title(), "Tandem Time");
  // The Expand diagram is redrawn only while its page is shown.
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(rec.Count("Tick_Main_Timer_1_second"), 0);
  f->Change_Page(58, 1);
  f->Main_Timer_1_second->Fire();
  EXPECT_EQ(rec.Count("Tick_Main_Timer_1_second"), 1);
}

// ------------------------------------------------------------ keys and mouse

TEST(Events, AltArrowsAndSideButtonsStepThroughTheHistory) {
  KavoHome home;
  auto f = StartKavo();
  f->Change_Page(7, 1);
  f->Change_Page(8, 1);
  QWidget* help = f->C("Main_Button_Help");
  QTest::keyClick(help, Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(f->G_Current_Page, 7);
  QTest::keyClick(help, Qt::Key_Right, Qt::AltModifier);
  EXPECT_EQ(f->G_Current_Page, 8);
  QTest::keyClick(help, Qt::Key_Left, Qt::AltModifier | Qt::ControlModifier);
  EXPECT_EQ(f->G_Current_Page, 8);  // not exactly Alt
  // Inside a drop-down the key is the drop-down's.
  QTest::keyClick(f->C("FV_RzComboBox_Volume"), Qt::Key_Left, Qt::AltModifier);
  EXPECT_EQ(f->G_Current_Page, 8);
  QWidget* w = f->C("Main_Panel_Status");
  QMouseEvent back(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::BackButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &back);
  EXPECT_EQ(f->G_Current_Page, 7);
  QMouseEvent ctrl_fwd(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::ForwardButton, Qt::NoButton,
                       Qt::ControlModifier);
  QApplication::sendEvent(w, &ctrl_fwd);
  EXPECT_EQ(f->G_Current_Page, 7);
  QMouseEvent fwd(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::ForwardButton, Qt::NoButton,
                  Qt::NoModifier);
  QApplication::sendEvent(w, &fwd);
  EXPECT_EQ(f->G_Current_Page, 8);
}

TEST(Events, VadAruKeysAndTheSystemList) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  rec.Install(*f);
  f->Change_Page(19, 1);
  QWidget* help = f->C("Main_Button_Help");
  int sf1 = 0, f14 = 0, up = 0;
  QObject::connect(f->C<QAbstractButton>("PG_SpeedButton_SF1"), &QAbstractButton::clicked, [&] { ++sf1; });
  QObject::connect(f->C<QAbstractButton>("PG_SpeedButton_F14"), &QAbstractButton::clicked, [&] { ++f14; });
  QObject::connect(f->C<QAbstractButton>("PG_BitBtn_LineUp"), &QAbstractButton::clicked, [&] { ++up; });
  EXPECT_TRUE(f->FormKeyDown(help, Qt::Key_F1, Qt::ShiftModifier));
  EXPECT_EQ(sf1, 1);
  EXPECT_TRUE(f->FormKeyDown(help, Qt::Key_F14, Qt::ControlModifier));
  EXPECT_EQ(f14, 1);
  EXPECT_TRUE(f->FormKeyDown(help, Qt::Key_F3, Qt::NoModifier));  // a key without its button is taken too
  EXPECT_TRUE(f->FormKeyDown(help, Qt::Key_Up, Qt::NoModifier));
  EXPECT_EQ(up, 1);
  f->Change_Page(6, 1);
  auto* sys = f->C<QComboBox>("Main_RzComboBox_System");
  sys->clear();
  sys->addItems({"\\A", "\\B"});
  sys->setCurrentIndex(1);
  EXPECT_TRUE(f->FormKeyDown(sys, Qt::Key_Down, Qt::NoModifier));
  EXPECT_EQ(sys->currentIndex(), 1);
  EXPECT_TRUE(f->FormKeyDown(sys, Qt::Key_Up, Qt::NoModifier));
  EXPECT_EQ(sys->currentIndex(), 0);
  EXPECT_TRUE(f->FormKeyDown(sys, Qt::Key_Up, Qt::NoModifier));
  EXPECT_EQ(sys->currentIndex(), 0);
  EXPECT_FALSE(f->FormKeyDown(sys, Qt::Key_Return, Qt::NoModifier));
  EXPECT_TRUE(f->FormKeyDown(help, Qt::Key_PageDown, Qt::NoModifier));  // the frames do not scroll
  EXPECT_FALSE(f->FormKeyDown(help, Qt::Key_Left, Qt::NoModifier));
}

// ------------------------------------------------------------ drill-downs

TEST(DrillDown, FillsTheNameAndRequests) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  rec.Install(*f);
  EXPECT_TRUE(f->Switch_Page("Switch_Page_to_DE", "  $DATA1 "));
  EXPECT_EQ(f->G_Current_Page, 37);
  EXPECT_NE(f->KavoGrid("DE"), nullptr);
  EXPECT_EQ(f->C<QComboBox>("DE_RzComboBox_Name")->currentText(), "$DATA1");
  EXPECT_EQ(f->CtrlOf("DE").Items[0], "$DATA1");
  // The grid's first creation clears the screen, then the drill-down does.
  EXPECT_EQ(rec.Count("Clear_Screen_DE"), 2);
  EXPECT_EQ(rec.Count("Request_DE"), 1);
  EXPECT_EQ(f->C<QPushButton>("DE_RzButton_Connect")->text(), "Stop");
  // Again from another page while running: cleared and requested anew.
  f->Change_Page(6, 1);
  f->Switch_Page("Switch_Page_to_DE", "   ");
  EXPECT_EQ(f->G_Current_Page, 37);
  EXPECT_EQ(rec.Count("Request_DE"), 1);
  EXPECT_EQ(f->CtrlOf("DE").State, 0);
  EXPECT_TRUE(f->CtrlOf("DE").Id.isEmpty());
  // An empty file name asks for every file.
  f->Switch_Page("Switch_Page_To_FF", "");
  EXPECT_EQ(f->C<QComboBox>("FF_RzComboBox_FileName")->currentText(), " *");
  EXPECT_EQ(rec.Count("Request_FF"), 1);
  // Two texts, one empty: stops after the clear.
  f->Switch_Page("Switch_Page_to_SD", "$SPLS", " ");
  EXPECT_EQ(f->G_Current_Page, 44);
  // As for DE: the grid's first creation clears, then the drill-down.
  EXPECT_EQ(rec.Count("Clear_Screen_SD"), 2);
  EXPECT_EQ(rec.Count("Request_SD"), 0);
  f->Switch_Page("Switch_Page_to_SQU_Used", "\\S.$D.C.T");
  EXPECT_EQ(f->C<QComboBox>("SQU_RzComboBox_Type")->currentText(), "Used By");
  EXPECT_EQ(f->C<QComboBox>("SQU_RzComboBox_Catalog")->currentText(), " $*.*");
  EXPECT_EQ(f->C<QComboBox>("SQU_RzComboBox_Object")->currentText(), "\\S.$D.C.T");
  f->Switch_Page("Switch_Page_to_SV_Limit", "$SPLS", "12");
  EXPECT_FALSE(f->C("SV_RzPanel_Config")->isHidden());
  EXPECT_EQ(rec.Count("Request_SV"), 0);
  EXPECT_FALSE(f->Switch_Page("Switch_Page_to_Nothing", "x"));
  f->Switch_Page_to_AP(31, " OPER.ONE ");
  EXPECT_EQ(f->G_Current_Page, 15);
  EXPECT_TRUE(f->C<QRadioButton>("AP_RzRadioButton_User")->isChecked());
  EXPECT_EQ(f->C<QComboBox>("AP_RzComboBox_ID")->currentText(), "OPER.ONE");
  EXPECT_EQ(f->CtrlOf("AP").Code, 31);
  EXPECT_EQ(rec.Count("Request_AP"), 1);
}

TEST(DrillDown, ExpandLinesHistoryAndDiskDetail) {
  KavoHome home;
  TRecordingScreen rec;
  auto f = StartKavo();
  rec.Install(*f);
  auto* lines = f->C<QComboBox>("ELD_RzComboBox_LineName");
  lines->addItems({"L1", "L2"});
  lines->setCurrentIndex(0);
  f->Switch_Page_to_ELD("L9");
  EXPECT_EQ(f->G_Current_Page, 65);
  EXPECT_EQ(lines->currentIndex(), -1);
  EXPECT_EQ(rec.Count("Switch_Page_to_ELD"), 1);
  // History drill-downs wait for the list of history databases.
  f->Switch_Page_To_History("HC");
  EXPECT_EQ(f->G_Current_Page, 65);
  f->G_History_DBs_Received = true;
  f->H_Date = QDate(2004, 12, 1);
  f->H_Time = QTime(8, 30);
  f->C<QComboBox>("H1_RzComboBox_db")->addItems({"Current A", "Archive B"});
  f->C<QComboBox>("H1_RzComboBox_db")->setCurrentIndex(1);
  f->C<QComboBox>("HC_RzComboBox_DB")->addItems({"Current A", "Archive B"});
  f->Switch_Page_To_History("HC");
  EXPECT_EQ(f->G_Current_Page, 73);
  EXPECT_EQ(f->C<QDateTimeEdit>("HC_DateTimePicker_Date")->date(), QDate(2004, 12, 1));
  EXPECT_EQ(f->H_DB_Code, "B");
  EXPECT_EQ(rec.Count("Request_HC"), 1);
  // Disk entity detail: cells by original column.
  f->DE_RowCount = [] { return 3; };
  f->DE_Cell = [](int row, int col) { return QString(" r%1c%2 ").arg(row).arg(col); };
  f->Switch_Page_to_DED_From_DE(4);
  EXPECT_TRUE(f->C("DED_RzPanel_Detail")->isHidden());
  f->Switch_Page_to_DED_From_DE(2);
  EXPECT_FALSE(f->C("DED_RzPanel_Detail")->isHidden());
  EXPECT_EQ(f->C<QLabel>("DED_RzPanel_Disk")->text(), "r2c0");
  EXPECT_EQ(f->C<QLabel>("DED_RzPanel_GMS")->text(), "r2c45");
  auto* g = f->C<QTableWidget>("DED_StringAlignGrid");
  EXPECT_EQ(g->item(15, 2)->text(), "r2c76");  // 1 Kbyte blocks, block splits
  EXPECT_EQ(g->item(14, 1)->text(), "r2c63");  // 512-byte blocks, audit forces
  EXPECT_EQ(g->item(0, 4)->text(), "4096");
  EXPECT_EQ(f->G_Current_Page, 73);  // no page change
}

}  // namespace
