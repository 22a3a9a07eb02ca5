// What each page does when it is shown for the first time, entered and left;
// Change_Page, the tab handlers and the page history.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "client/main/kavo_form.h"

namespace {

// One row of the page table: grids built on first use (the first one named
// decides), the control that takes the focus ("" = Help, "-" = none), the
// panels hidden and the grids whose panels are closed when the page is left.
struct PageActs {
  int Nbr;
  const char* FirstUse;
  const char* Focus;
  const char* LeaveHide;
  const char* LeaveGrids;
};

const char* kAlarmPanels = "AC_RzPanel_Alarm AMT_RzPanel_MonitorTimes AAC_RzPanel_AlarmAction AEL_RzPanel_EmailLoc "
                           "AEG_RzPanel_EmailGroup";

const PageActs kActs[] = {
    {1, "", "", "", ""},
    {2, "", "", "", ""},
    {3, "FTPPC FTPNS FTPOS", "", "", "FTPPC FTPNS FTPOS"},
    {4, "", "", "", ""},
    {6, "", "", "", ""},
    {7, "", "", "", ""},
    {8, "", "", "", ""},
    {9, "", "", "", ""},
    {10, "", "", "", ""},
    {11, "", "", "", ""},
    {12, "", "", "", ""},
    {13, "", "TP_RadioButton_All", "", ""},
    {14, "", "", "", ""},
    {15, "AP", "", "AP_RzPanel_Config AP_RzPanel_Tree", "AP"},
    {16, "MPDE MPDO MPFE MPFE2 MPSFE MPSQS", "MP_RzComboBox_Name", "MP_RzPanel_Config", "MPFE MPFE2 MPDO MPDE MPSQS MPSFE"},
    {17, "", "MH_RzComboBox_Name", "", ""},
    {18, "PE", "PE_RzComboBox_Name", "PE_RzPanel_Config", "PE"},
    {19, "", "PG_RzComboBox_Name", "PG_RzPanel_Config", ""},
    {20, "FV", "FV_RzComboBox_Volume", "", "FV"},
    {21, "FS", "FS_RzComboBox_SubVolume", "", "FS"},
    {22, "FF", "FF_RzComboBox_FileName", "FF_RzPanel_Config", "FF"},
    {23, "FO", "FO_RzComboBox_FileName", "", "FO"},
    {24, "FDF FDA FDAF FDP", "FD_RzComboBox_FileName", "", ""},
    {25, "", "FVF_RzComboBox_FileName", "", ""},
    {26, "FC", "FC_RzComboBox_Volume", "FC_RzPanel_Cache", "FC"},
    {27, "SQCS SQCU", "SQC_Button_Clear", "", "SQCU"},
    {28, "SQB", "SQB_RzComboBox_Catalog", "", "SQB"},
    {29, "SQT", "SQT_RzComboBox_Catalog", "", "SQT"},
    {30, "SQF", "SQF_RzComboBox_Catalog", "", "SQF"},
    {31, "SQP", "SQP_RzComboBox_Catalog", "", "SQP"},
    {32, "SQI", "SQI_RzComboBox_Catalog", "", "SQI"},
    {33, "SQTDB SQTDI SQTDP SQTDT SQTDU", "SQTD_RzComboBox_Catalog", "", ""},
    {34, "SQPG", "SQPG_RzComboBox_Catalog", "", "SQPG"},
    {35, "SQU", "SQU_RzComboBox_Catalog", "", "SQU"},
    {36, "SQS", "SQS_RzComboBox_Name", "SQS_RzPanel_Config", "SQS"},
    {37, "DE", "DE_RzComboBox_Name", "DE_RzPanel_Config", "DE"},
    {38, "DF", "", "DF_RzPanel_Config", "DF"},
    {39, "DO", "", "DO_RzPanel_Config", "DO"},
    {40, "FE", "", "FE_RzPanel_Config", "FE"},
    {41, "", "", "", ""},
    {42, "SS", "SS_Button_Clear", "", "SS"},
    {43, "SC", "SC_Button_Clear", "", ""},
    {44, "SD", "SD_Button_Clear", "", "SD"},
    {45, "SJ", "SJ_Button_Clear", "", "SJ"},
    {46, "SL", "SL_Button_Clear", "", "SL"},
    {47, "SP", "SP_Button_Clear", "", "SP"},
    {48, "", "SV_Button_Clear", "", ""},
    {49, "TPI", "TPI_RzComboBox_Process", "", "TPI"},
    {50, "TPS", "TPS_RzComboBox_Process", "", "TPS"},
    {51, "TSI", "TSI_Button_Clear", "", "TSI"},
    {52, "TR", "TR_Button_Clear", "", "TR"},
    {53, "", "", "", "OC"},
    {54, "", "", "", "ON"},
    {55, "", "", "", ""},
    {56, "", "", "", ""},
    {57, "", "", "", ""},
    {58, "", "", "ED_RzPanel_ChangeSys ED_RzPanel_Config EDD_RzPanel_Detail", ""},
    {59, "", "", "", "EDS EDP EDL EDMC"},
    {60, "", "", "", ""},
    {61, "", "", "", ""},
    {62, "", "", "", "EPI"},
    {63, "", "", "", "EPS"},
    {64, "", "", "", "EPT"},
    {65, "", "", "", ""},
    {66, "", "", "", "ELI_ATM ELI_CSM ELI_NAM ELI_TCP"},
    {67, "", "", "", "ELS"},
    {68, "", "", "", "ELT_ATM ELT_CSM ELT_NAM ELT_NCSM ELT_TCP"},
    {69, "", "", "", ""},
    {70, "", "", "", ""},
    {71, "", "", "H1_RzPanel_Config", ""},
    {72, "HD", "", "HD_RzPanel_Config", "HD"},
    {73, "HC", "", "HC_RzPanel_Config", "HC"},
    {74, "HP", "", "HP_RzPanel_Config", "HP"},
    {75, "HOC", "", "HOC_RzPanel_Config", "HOC"},
    {76, "HON", "", "HON_RzPanel_Config", "HON"},
    {77, "", "", "HS_RzPanel_Config", ""},
    {78, "", "", "HE_RzPanel_Script", ""},
    {79, "AA", "", kAlarmPanels, "AA"},
    {80, "", "", kAlarmPanels, "AL"},
    {81, "", "", kAlarmPanels, "LF"},
    {82, "", "C_Button_ExportInfo", "", ""},
    {83, "", "C_Edit_Collector_Addr", "", ""},
    {84, "", "", "", ""},
    {85, "", "", "", ""},
    {86, "", "C_Edit_Base10", "", ""},
    {87, "CER", "-", "", ""},
};

const PageActs* ActsOf(int page) {
  for (const PageActs& a : kActs)
    if (a.Nbr == page) return &a;
  return nullptr;
}

QStringList Words(const char* s) { return QString(s).split(' ', Qt::SkipEmptyParts); }

// Grids that the page frames hold from the start.
const char* kDesignGrids[] = {"AL", "LF", "OC", "ON"};

}  // namespace

// ------------------------------------------------------------ stubs

void TForm_KAVO::Stub(const QString& name, const QStringList& args) {
  StubCalls.push_back({name, args});
  auto it = StubRoutines.find(name);
  if (it != StubRoutines.end() && it.value()) it.value()(args);
}

int TForm_KAVO::StubCount(const QString& name) const {
  int n = 0;
  for (const KavoStubCall& c : StubCalls) n += c.Name == name;
  return n;
}

// ------------------------------------------------------------ grids

QWidget* TForm_KAVO::UT_KavoGrid_Create(const QString& code) {
  if (QWidget* g = grids_.value(code)) return g;
  Stub("UT_KavoGrid_" + code + "_Create");
  QWidget* g = nullptr;
  if (GridFactory) g = GridFactory(code, this);
  if (!g) {
    // Until the grid frame exists, an empty stand-in that keeps the state of
    // its two panels.
    g = new QWidget(this);
    g->setObjectName(code + "_KavoGrid");
    g->setProperty("kavoGridStub", true);
    g->setProperty("sortFilterVisible", false);
    g->setProperty("toolsVisible", false);
    g->hide();
  }
  grids_.insert(code, g);
  return g;
}

void TForm_KAVO::EnsureGrids(const QStringList& codes) {
  for (const QString& c : codes) UT_KavoGrid_Create(c);
}

void TForm_KAVO::HideGrids(const QStringList& codes) {
  for (const QString& c : codes) {
    QWidget* g = grids_.value(c);
    if (!g) continue;
    if (GridHideSortFilter)
      GridHideSortFilter(g);
    else
      g->setProperty("sortFilterVisible", false);
    if (GridHideTools)
      GridHideTools(g);
    else
      g->setProperty("toolsVisible", false);
  }
}

void TForm_KAVO::UT_HideSortFilter() {
  // The grid frames the page frames own; the ones made at run time belong to
  // the main window and are closed by the page table's leave column.
  QStringList design;
  for (const char* c : kDesignGrids) design << c;
  HideGrids(design);
}

void TForm_KAVO::UT_HidePopups() {
  for (const char* n : {"Main_RzPanel_ChangeNbr", "Main_RzPanel_ChangeOne", "Main_RzPanel_Confirm",
                        "Main_RzPanel_CopyJob", "PA_RzPanel_Action"})
    if (QWidget* w = C(n)) w->hide();
}

void TForm_KAVO::Clear_Grid(QTableWidget* grid) {
  if (!grid) return;
  for (int r = 0; r < grid->rowCount(); ++r)
    for (int c = 0; c < grid->columnCount(); ++c)
      if (QTableWidgetItem* it = grid->item(r, c)) it->setText(QString());
  grid->viewport()->update();
}

void TForm_KAVO::DeleteRequest(const QString& key) {
  auto it = RequestIds.find(key);
  if (it == RequestIds.end()) return;
  session_->MsgCtrl().UT_MsgCtrl_Delete(it.value());
  RequestIds.erase(it);
}

void TForm_KAVO::FocusOrHelp(const QString& name) {
  QWidget* w = name.isEmpty() ? nullptr : C(name);
  if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
    w->setFocus();
    LastFocusTarget = name;
    return;
  }
  if (QWidget* h = C("Main_Button_Help")) h->setFocus();
  LastFocusTarget = "Main_Button_Help";
}

void TForm_KAVO::SetSpinMaxFromCpu(const char* name) {
  int m = session_->MaxCpu();
  if (auto* s = C<QSpinBox>(name)) s->setMaximum(m < 0 ? 15 : m);
}

// ------------------------------------------------------------ leave, enter

void TForm_KAVO::PageLeave(int page) {
  switch (page) {
    case 6: case 7: case 8: case 9: case 10:
      for (const char* k : {"TP_SO", "TMF_System", "Std0", "Std1"}) DeleteRequest(k);
      break;
    case 11: case 12:
      for (int i = 0; i < 16; ++i) DeleteRequest("CPB" + QString::number(i));
      break;
    case 13: DeleteRequest("TP"); break;
    case 54: DeleteRequest("ON"); break;
    case 58:
      for (const char* n : {"ED_Button_PrintConfig", "ED_RzButton_Save", "ED_SpeedButton_State",
                            "ED_SpeedButton_Bytes", "ED_SpeedButton_Frames", "ED_SpeedButton_None"})
        if (QWidget* w = C(n)) w->setEnabled(true);
      break;
    case 82: case 84: case 87:
      if (auto* p = C<QLabel>("Main_Panel_Status")) p->clear();
      break;
    case 83:
      for (const char* n : {"C_RzPanel_ChangeName", "C_RzPanel_ConfirmName"})
        if (auto* p = C<QLabel>(n)) p->clear();
      break;
    case 85:
      for (const char* n : {"C_RzPanel_ExportTraceLog", "C_RzPanel_Decode"})
        if (auto* p = C<QLabel>(n)) p->clear();
      break;
    case 86:
      if (auto* p = C<QLabel>("C_Panel_Sort")) p->clear();
      break;
    default: break;
  }
  if (const PageActs* a = ActsOf(page)) {
    for (const QString& n : Words(a->LeaveHide))
      if (QWidget* w = C(n)) w->hide();
    HideGrids(Words(a->LeaveGrids));
  }
}

void TForm_KAVO::PageBeforeTabs(int page) {
  switch (page) {
    case 14: Stub("LP_Set_Split"); break;
    case 48:
      if (QWidget* g = C("SV_StringAlignGrid")) {
        QWidget* tab = C("Spool_TabSheet_SV");
        int w = tab ? tab->width() : 0, h = tab ? tab->height() : 0;
        g->resize(w - 2, h - h / 6);
      }
      break;
    case 77: Stub("HS_Set_Split"); break;
    default: break;
  }
}

void TForm_KAVO::PageEnter(int page, bool first_use_panel) {
  const PageActs* a = ActsOf(page);
  if (!a) return;
  // First use: the page's first grid does not exist yet.
  QStringList first = Words(a->FirstUse);
  bool first_use = !first.isEmpty() && !grids_.value(first[0]);
  bool expand_first = page >= 58 && page <= 70 && !G_Expand_Loaded;
  if (first_use || expand_first) {
    if (first_use_panel)
      if (auto* p = C<QLabel>("Main_Panel_ChangePage")) {
        p->setText("Initializing Screen for First Time use");
        p->show();
        p->raise();
      }
    if (expand_first) {
      Stub("UT_KavoGrid_Expand_Create");
      for (const char* g : {"EDS", "EDP", "EDL", "EDMC", "EPI", "EPS", "EPT", "ELI_ATM", "ELI_CSM", "ELI_NAM",
                            "ELI_TCP", "ELS", "ELT_ATM", "ELT_CSM", "ELT_NAM", "ELT_NCSM", "ELT_TCP"})
        UT_KavoGrid_Create(g);
      G_Expand_Loaded = true;
    }
    EnsureGrids(first);
  }
  if (main_tabs_->currentWidget()) main_tabs_->currentWidget()->update();
  switch (page) {
    case 1: case 2:
      for (const char* n : {"AS_RzButton_Connect", "AS_RzPanel_Connect"})
        if (QWidget* w = C(n)) w->show();
      break;
    case 3:
      if (first_use)
        if (auto* box = C<QComboBox>("FTP_RzComboBox_PC")) {
          if (box->count() == 0)
            box->setEditText(Folders.Desktop);
          else
            box->setCurrentIndex(0);
          Stub("FTP_RzComboBox_PCSelect");
        }
      break;
    case 6: case 7: case 8: case 9: case 10: case 53: case 55:
      Stub("Request_Std_Request");
      break;
    case 11: case 12:
      Stub("Request_Process_Priority");
      Stub("Request_CPB");
      break;
    case 13:
      FocusOrHelp(a->Focus);
      Stub("Request_TP");
      Stub("Clear_No_Cpu");
      return;
    case 14: Stub("Request_LP"); break;
    case 16: {
      auto* simple = C<QCheckBox>("MP_RzCheckBox_Simple");
      const char* box = simple && simple->isChecked() ? "MP_GroupBox_Simple" : "MP_GroupBox_ProcessEntity";
      if (!CtrlOf("MP").Flag)
        if (QWidget* g = C(box)) g->show();
      break;
    }
    case 54: Stub("Request_ON"); break;
    case 56:
      Stub("Display_OCN_Chart");
      Stub("Request_Std_Request");
      break;
    case 72: SetSpinMaxFromCpu("HD_RzSpinEdit_CPU"); break;
    case 78:
      SetSpinMaxFromCpu("HE_RzSpinEdit_ExportCPU");
      SetSpinMaxFromCpu("HE_RzSpinEdit_CPUNbr");
      break;
    case 79: case 80: case 81:
      if (!G_Alarm_Definitions_Received) Stub("Request_Alarm_Definitions");
      if (page == 79) Stub("AA_Mark_New_Records");
      break;
    case 84: {
      auto* t = qobject_cast<QTabWidget*>(Control("Config_PageControl_Settings"));
      bool actions = t && t->currentIndex() == 1;
      if (QWidget* b = C("C_Button_Save")) b->setVisible(!actions);
      if (actions)
        for (const char* n : {"C_Panel_ExportStatus1", "C_Panel_ExportStatus2"})
          if (auto* p = C<QLabel>(n)) p->clear();
      Stub("UT_CheckForHelp");
      break;
    }
    case 85:
      if (auto* g = C<QTableWidget>("C_StringAlignGrid_Log")) g->sortItems(0);
      break;
    default: break;
  }
  if (QString(a->Focus) != "-") FocusOrHelp(a->Focus);
}

// ------------------------------------------------------------ Change_Page

void TForm_KAVO::Change_Page(int page, int record) {
  if (page == G_Current_Page) return;
  // 2. Panels of the page being left.
  if (QWidget* h = C("Main_Button_Help")) h->setEnabled(true);
  for (const char* n : {"Main_RzPanel_Hint", "Main_RzPanel_Working", "DED_RzPanel_Detail", "FL_RzPanel_LocateFile",
                        "FN_RzPanel_Select", "AS_RzButton_Connect", "AS_RzPanel_Connect"})
    if (QWidget* w = C(n)) w->hide();
  UT_HideSortFilter();
  if (record == 1 && page != 5) History_Save_Page(false);
  PageLeave(G_Current_Page);
  G_Current_Page = page;
  for (const char* n : {"Main_RzPanel_Confirm", "Main_RzPanel_ChangeOne", "Main_RzPanel_ChangeNbr",
                        "Main_RzPanel_CopyJob", "Main_RzPanel_Location"})
    if (QWidget* w = C(n)) w->hide();
  if (QWidget* chart = C("Main_Chart_Top")) {
    auto* cpu = qobject_cast<QAbstractButton*>(Control("SO_SpeedButton_CpuBusy"));
    auto* small = C<QCheckBox>("C_CheckBox_SmallChart");
    if (page == 6 && cpu && cpu->isChecked())
      chart->hide();
    else
      chart->setVisible(small && small->isChecked());
  }
  PageBeforeTabs(page);
  for (const KavoPage& p : kKavoPages) {
    if (p.Nbr != page) continue;
    std::vector<int> prefix;
    for (int idx : p.Path) {
      QTabWidget* t = TabsAt(prefix);
      if (!t) break;
      QSignalBlocker block(t);
      t->setCurrentIndex(idx);
      prefix.push_back(idx);
    }
    break;
  }
  PageEnter(page, true);
  if (QWidget* p = C("Main_Panel_ChangePage")) p->hide();
  if (record == 1) History_Save_Page(true);
}

void TForm_KAVO::OnMainTabChanged(int index) {
  // There is no "changing" signal: the page being left is saved here, while
  // G_Current_Page still names it.
  History_Save_Page(false);
  if (index == 0) {
    QSignalBlocker block(main_tabs_);
    main_tabs_->setCurrentIndex(2);
  }
  Change_Page(UT_GetPageNbr(), 1);
}

void TForm_KAVO::OnSubTabChanged() {
  if (G_Initializing) return;
  if (QWidget* b = C("Main_BitBtn_Back")) b->setEnabled(true);
  History_Save_Page(false);
  Change_Page(UT_GetPageNbr(), 1);
}

bool TForm_KAVO::SelectSheetByUser(QWidget* sheet) {
  std::vector<std::pair<QTabWidget*, QWidget*>> chain;
  for (QWidget* w = sheet; w; w = w->parentWidget()) {
    QWidget* stack = w->parentWidget();
    if (auto* t = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
      if (t->indexOf(w) >= 0) chain.push_back({t, w});
  }
  if (chain.empty()) return false;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    QSignalBlocker block(it->first);
    it->first->setCurrentWidget(it->second);
  }
  if (chain.size() == 1)
    OnMainTabChanged(main_tabs_->currentIndex());
  else
    OnSubTabChanged();
  return true;
}

// ------------------------------------------------------------ history

QList<int> TForm_KAVO::PageHistory() const {
  QList<int> h;
  for (int i = 0; i <= G_History_Last; ++i) h << G_History_Pages[size_t(i)];
  return h;
}

void TForm_KAVO::History_Init_Current_Item() { G_History_Pages[size_t(G_History_Current)] = -1; }

void TForm_KAVO::History_Next_Ptr() {
  if (G_History_Current < G_History_Last) ++G_History_Current;
}

void TForm_KAVO::History_Prev_Ptr() {
  if (G_History_Current >= 1) --G_History_Current;
}

void TForm_KAVO::Set_History_Current_Ptr() {
  if (G_History_Current < kHistorySlots - 1) {
    ++G_History_Current;
  } else {
    std::copy(G_History_Pages.begin() + 1, G_History_Pages.end(), G_History_Pages.begin());
  }
  History_Init_Current_Item();
  G_History_Last = G_History_Current;
}

void TForm_KAVO::History_Save_Page(bool advance) {
  if (advance) {
    if (QWidget* b = C("Main_BitBtn_Back")) b->setEnabled(true);
    Set_History_Current_Ptr();
  }
  G_History_Pages[size_t(G_History_Current)] = G_Current_Page;
}

void TForm_KAVO::History_Show_Page() {
  int page = G_History_Pages[size_t(G_History_Current)];
  Change_Page(page, 0);
  if (page == 11 || page == 12) {
    Stub("Request_Process_Priority");
    Stub("Request_CPB");
    Stub("Clear_No_Cpu");
  } else if (page == 13) {
    Stub("Request_TP");
    Stub("Clear_No_Cpu");
  }
}

void TForm_KAVO::Main_BitBtn_BackClick() {
  History_Save_Page(false);
  History_Prev_Ptr();
  if (G_History_Current <= 0)
    if (QWidget* b = C("Main_BitBtn_Back")) b->setEnabled(false);
  if (QWidget* f = C("Main_BitBtn_Forward")) f->setEnabled(true);
  History_Show_Page();
}

void TForm_KAVO::Main_BitBtn_ForwardClick() {
  History_Save_Page(false);
  History_Next_Ptr();
  if (G_History_Current >= G_History_Last)
    if (QWidget* f = C("Main_BitBtn_Forward")) f->setEnabled(false);
  if (QWidget* b = C("Main_BitBtn_Back")) b->setEnabled(true);
  History_Show_Page();
}
