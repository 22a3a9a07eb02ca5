// The Request button controller: every list screen's Request button goes
// through RzButton_ConnectClick, and the state routines show the result on
// the button, its state panel and the screen's tab.
#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>

#include "client/main/kavo_form.h"

namespace {

// Selects the state routine that draws a screen's button. The two differ in state 2: Stop shows
// Request again, because the next click starts afresh, while Pause shows Resume. What a click does
// is chosen separately, by code, in Screen_RzButton_ConnectClick, so the Pause rows (EM, H1, LF)
// must stay in step with the branches there.
enum class Kind { Stop, Pause };

struct ScreenDef {
  // Also the prefix of the screen's widget names: "FV" leads to FV_RzButton_Connect and
  // FV_RzPanel_Connect.
  const char* Code;
  Kind Generic;
  // The tab caption without the star; the state routines put "*" in front while the screen is
  // requesting.
  const char* Title;
  const char* Tab;
};

// AS has no row here: its button and tab follow rules of their own, so the routines that take a
// code test for AS before they search this table.
const ScreenDef kScreens[] = {
    {"AP", Kind::Stop, "All Processes", "Process_TabSheet_AP"},
    {"DE", Kind::Stop, "Disk Entity", "File_TabSheet_DE"},
    {"DF", Kind::Stop, "DiskFile Entity", "File_TabSheet_DF"},
    {"DO", Kind::Stop, "DiskOpen Entity", "File_TabSheet_DO"},
    {"EM", Kind::Pause, "EMS Msgs", "SubSys_TabSheet_EMS"},
    {"FC", Kind::Stop, "Cache", "VSF_TabSheet_Cache"},
    {"FD", Kind::Stop, "File Detail", "VSF_TabSheet_FileDetail"},
    {"FE", Kind::Stop, "File Entity", "File_TabSheet_FE"},
    {"FF", Kind::Stop, "Files", "VSF_TabSheet_Files"},
    {"FO", Kind::Stop, "File Opener", "VSF_TabSheet_FileOpener"},
    {"FS", Kind::Stop, "SubVolumes", "VSF_TabSheet_SubVolume"},
    {"FV", Kind::Stop, "Volumes", "VSF_TabSheet_Volume"},
    {"FVF", Kind::Stop, "View File", "VSF_TabSheet_View"},
    {"H1", Kind::Pause, "Chart", "History_TabSheet_H1"},
    {"HC", Kind::Stop, "CPU", "History_TabSheet_CPU"},
    {"HD", Kind::Stop, "CPU Detail", "History_TabSheet_Detail"},
    {"HOC", Kind::Stop, "OSS CPU", "History_TabSheet_OssCpu"},
    {"HON", Kind::Stop, "OSS Name Server", "History_TabSheet_OSSNS"},
    {"HP", Kind::Stop, "Process", "History_TabSheet_Process"},
    {"HS", Kind::Stop, "Process Start/Stop", "History_TabSheet_StartStop"},
    {"LF", Kind::Pause, "LogFile", "Alarm_TabSheet_LogFile"},
    {"MH", Kind::Stop, "ProcessH Entity", "Process_TabSheet_MH"},
    {"MP", Kind::Stop, "Process Detail", "Process_TabSheet_MP"},
    {"PE", Kind::Stop, "Process Entity", "Process_TabSheet_PE"},
    {"PG", Kind::Stop, "VadAru", "Process_TabSheet_PG"},
    {"SC", Kind::Stop, "Collector", "Spool_TabSheet_SC"},
    {"SD", Kind::Stop, "Device", "Spool_TabSheet_SD"},
    {"SJ", Kind::Stop, "Job", "Spool_TabSheet_SJ"},
    {"SL", Kind::Stop, "Loc", "Spool_TabSheet_SL"},
    {"SP", Kind::Stop, "Print", "Spool_TabSheet_SP"},
    {"SQB", Kind::Stop, "Base Table", "SQLMP_TabSheet_BaseTable"},
    {"SQC", Kind::Stop, "Catalog", "SQLMP_TabSheet_Catalog"},
    {"SQF", Kind::Stop, "File", "SQLMP_TabSheet_File"},
    {"SQI", Kind::Stop, "Index", "SQLMP_TabSheet_Indexes"},
    {"SQP", Kind::Stop, "Partition", "SQLMP_TabSheet_Partitions"},
    {"SQPG", Kind::Stop, "Program", "SQLMP_TabSheet_Programs"},
    {"SQS", Kind::Stop, "Statement", "SQLMP_TabSheet_Statement"},
    {"SQT", Kind::Stop, "Table", "SQLMP_TabSheet_Table"},
    {"SQTD", Kind::Stop, "Table Detail", "SQLMP_TabSheet_TableDetail"},
    {"SQU", Kind::Stop, "Usage", "SQLMP_TabSheet_Usages"},
    {"SS", Kind::Stop, "Spooler", "Spool_TabSheet_SS"},
    {"SV", Kind::Stop, "View Job", "Spool_TabSheet_SV"},
    {"TPI", Kind::Stop, "Process Info", "TCPIP_TabSheet_TPI"},
    {"TPS", Kind::Stop, "Process Status", "TCPIP_TabSheet_TPS"},
    {"TR", Kind::Stop, "Route", "TCPIP_TabSheet_TR"},
    {"TSI", Kind::Stop, "Subnet", "TCPIP_TabSheet_TSI"},
};

// Linear search with an exact, case-sensitive match. An unknown code gives null, and so does AS,
// so callers must check the result before using it.
const ScreenDef* ScreenOf(const QString& code) {
  for (const ScreenDef& d : kScreens)
    if (code == d.Code) return &d;
  return nullptr;
}

// Windows colour values, red in the low byte.
QColor WinColor(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
// Read by WinColor with red lowest: 0xB7 is red 183 with no green or blue, and 0xD200 is green 210
// alone.
const int kMaroon = 0xB7, kDarkGreen = 0xD200;

// Colours a state panel through its palette and keeps the raw number in the kavoColor property, so
// the colour can be read back without converting it. A null panel is skipped, so the button and
// tab still get their new state.
void PanelColour(QWidget* panel, int bgr) {
  if (!panel) return;
  QPalette p = panel->palette();
  p.setColor(QPalette::Window, WinColor(bgr));
  // A child widget does not paint its own Window colour unless this is on; without it the palette
  // change would not show.
  panel->setAutoFillBackground(true);
  panel->setPalette(p);
  panel->setProperty("kavoColor", bgr);
  panel->setToolTip("Dark Green = currently active / Maroon = currently not active");
}

void ButtonLook(QPushButton* b, const char* caption, const char* hint) {
  if (!b) return;
  b->setText(caption);
  b->setToolTip(hint);
}

}  // namespace

// Sets the caption of the tab that holds the sheet. QTabWidget keeps its pages in an inner stacked
// widget, so the tab widget is the sheet's grandparent, not its parent. A null sheet, or one that
// is not inside a tab widget, is left alone without any error.
void TForm_KAVO::SheetCaption(QWidget* sheet, const QString& text) {
  if (!sheet || !sheet->parentWidget()) return;
  if (auto* t = qobject_cast<QTabWidget*>(sheet->parentWidget()->parentWidget())) {
    // The same caption again would lay the tab row and the page out anew.
    int i = t->indexOf(sheet);
    if (i >= 0 && t->tabText(i) != text) t->setTabText(i, text);
  }
}

QStringList TForm_KAVO::ScreenCodes() {
  QStringList l;
  for (const ScreenDef& d : kScreens) l << d.Code;
  return l;
}

// Click logic for screens that start and stop. The state callback, not this routine, stores the
// new ctrl.State. States 0 (not yet requested) and 2 (stopped) both send a new request, so nothing
// is resumed. A click does nothing while the main Pause is on.
void TForm_KAVO::RzButton_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                       const std::function<void(int)>& state) {
  if (G_Paused) return;
  switch (ctrl.State) {
    case 0:
    case 2:
      request();
      state(1);
      break;
    case 1:
      session_->MsgCtrl().UT_MsgCtrl_State_Local(ctrl.Id, 0);
      state(2);
      break;
    default: break;
  }
}

// Unlike the stop variant, state 2 resumes: it passes 1 for the same ctrl.Id and does not call
// request, so the slot made by the first click stays in use through pause and resume.
void TForm_KAVO::RzButton_EMS_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                           const std::function<void(int)>& state) {
  if (G_Paused) return;
  switch (ctrl.State) {
    case 0:
      request();
      state(1);
      break;
    case 1:
      session_->MsgCtrl().UT_MsgCtrl_State_Local(ctrl.Id, 0);
      state(2);
      break;
    case 2:
      session_->MsgCtrl().UT_MsgCtrl_State_Local(ctrl.Id, 1);
      state(1);
      break;
    default: break;
  }
}

// After the first request, pause and resume change only the state and what is shown for it;
// neither the message slot nor a timer is touched here.
void TForm_KAVO::RzButton_H1_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                          const std::function<void(int)>& state) {
  if (G_Paused) return;
  switch (ctrl.State) {
    case 0:
      request();
      state(1);
      break;
    case 1: state(2); break;
    case 2: state(1); break;
    default: break;
  }
}

// Pauses through the timer instead of the message slot. The running interval is parked in
// ctrl.Interval and put back on resume: with 5000, the pause saves 5000 and sets 0, and the resume
// sets 5000 again.
void TForm_KAVO::RzButton_LF_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                          const std::function<void(int)>& state) {
  if (G_Paused) return;
  switch (ctrl.State) {
    case 0:
      request();
      state(1);
      break;
    case 1:
      // Must come before the interval is set to 0, or the value to restore would be lost.
      ctrl.Interval = Main_Timer_LF->Interval();
      Main_Timer_LF->SetInterval(0);
      state(2);
      break;
    case 2:
      Main_Timer_LF->SetInterval(ctrl.Interval);
      state(1);
      break;
    default: break;
  }
}

// States 0 and 2 look the same because a click in either sends a new request. State 1 stars the
// tab, so "Cache" becomes "*Cache". The state is stored even when it is none of these, but the
// look then stays as it was.
void TForm_KAVO::Connect_Button_State_Stop(Ctrl_def& ctrl, int state, QPushButton* button, const QString& title,
                                           QWidget* tab, QWidget* panel) {
  ctrl.State = state;
  if (state == 0 || state == 2) {
    ButtonLook(button, "Request", "Start Requesting");
    PanelColour(panel, kMaroon);
    SheetCaption(tab, title);
  } else if (state == 1) {
    ButtonLook(button, "Stop", "Stop Requesting");
    PanelColour(panel, kDarkGreen);
    SheetCaption(tab, "*" + title);
  }
}

void TForm_KAVO::Connect_Button_State_Pause(Ctrl_def& ctrl, int state, QPushButton* button, const QString& title,
                                            QWidget* tab, QWidget* panel) {
  ctrl.State = state;
  switch (state) {
    case 0:
      ButtonLook(button, "Request", "Start Requesting");
      PanelColour(panel, kMaroon);
      SheetCaption(tab, title);
      break;
    case 1:
      ButtonLook(button, "Pause", "Suspend Requesting");
      PanelColour(panel, kDarkGreen);
      SheetCaption(tab, "*" + title);
      break;
    case 2:
      ButtonLook(button, "Resume", "Resume Requesting");
      PanelColour(panel, kMaroon);
      SheetCaption(tab, title);
      break;
    default: break;
  }
}

// Entry point for setting a screen's state by its code: finds the row and the widgets, then lets
// the row's Kind pick the routine. Returns false, with nothing changed, for a code that is neither
// AS nor in the table.
bool TForm_KAVO::Connect_Button_State(const QString& code, int state) {
  if (code == "AS") {
    Connect_Button_State_AS(state);
    return true;
  }
  const ScreenDef* d = ScreenOf(code);
  if (!d) return false;
  auto* b = C<QPushButton>(code + "_RzButton_Connect");
  QWidget* panel = C(code + "_RzPanel_Connect");
  QWidget* tab = C(d->Tab);
  if (d->Generic == Kind::Stop)
    Connect_Button_State_Stop(CtrlOf(code), state, b, d->Title, tab, panel);
  else
    Connect_Button_State_Pause(CtrlOf(code), state, b, d->Title, tab, panel);
  // The process-detail statistics request follows the screen.
  if (code == "MP") CtrlOf("MPS").State = state;
  return true;
}

// Here the star needs more than state 1: a grid row must also have "X" in column 0. With no row
// chosen, the panel is green and the button says Pause, yet the tab stays "Systems".
void TForm_KAVO::Connect_Button_State_AS(int state) {
  Ctrl_def& c = CtrlOf("AS");
  c.State = state;
  QWidget* tab = Main_TabSheet_Systems;
  // The plain caption goes on first, so a star from an earlier call is gone in every state unless
  // the check below puts it back.
  SheetCaption(tab, "Systems");
  QPushButton* b = AS_RzButton_Connect;
  QWidget* panel = AS_RzPanel_Connect;
  switch (state) {
    case 0:
      ButtonLook(b, "Request", "Start Requesting");
      PanelColour(panel, kMaroon);
      break;
    case 1: {
      ButtonLook(b, "Pause", "Suspend Requesting");
      PanelColour(panel, kDarkGreen);
      bool chosen = false;
      if (QTableWidget* g = AS_StringAlignGrid)
        for (int r = 0; r < g->rowCount(); ++r)
          if (QTableWidgetItem* it = g->item(r, 0); it && it->text() == "X") chosen = true;
      if (chosen) SheetCaption(tab, "*Systems");
      break;
    }
    case 2:
      ButtonLook(b, "Resume", "Resume Requesting");
      PanelColour(panel, kMaroon);
      break;
    default: break;
  }
}

// Only switches between running and paused; a click in state 0 does nothing. No request is sent
// and no slot is changed, ProbePaused carries the pause.
void TForm_KAVO::AS_RzButton_ConnectClick() {
  if (G_Paused) return;
  Ctrl_def& c = CtrlOf("AS");
  if (c.State == 1) {
    c.ProbePaused = true;
    Connect_Button_State_AS(2);
  } else if (c.State == 2) {
    c.ProbePaused = false;
    Connect_Button_State_AS(1);
  }
}

void TForm_KAVO::Connect_Button_State_SO() {
  auto* b = Main_SpeedButton_Connect;
  if (!b) return;
  b->setCheckable(true);
  // setChecked would otherwise emit toggled and could set off slots meant for the user's own
  // click.
  QSignalBlocker block(b);
  b->setText(G_Running == 1 ? "Pause..." : "Resume");
  b->setChecked(G_Running != 1);
  b->setToolTip(G_Running == 1 ? "Stop Requesting updates" : "Start Requesting updates");
}

// Main pause and resume for the whole client. G_Paused makes the screens' click routines return at
// once, while their own states stay as they are. G_Running goes from 1 to 2 on pause and back to 1
// on resume.
void TForm_KAVO::Main_SpeedButton_ConnectClick() {
  bool pause = G_Running == 1;
  G_Paused = pause;
  session_->Main_SpeedButton_ConnectClick(pause);
  G_Running = pause ? 2 : 1;
  Add_Actions_Trace(pause ? "Main Pause button pressed" : "Main Resume button pressed");
  // Has to follow the change of G_Running, which it reads to choose the text and the checked
  // state.
  Connect_Button_State_SO();
}

// Starts a screen afresh: the old message slot is replaced, the screen sends its request, and the
// state becomes 1. A click handler then sets state 1 a second time, which changes nothing; a
// direct caller relies on the call here.
void TForm_KAVO::Request_Screen(const QString& code) {
  Ctrl_def& c = CtrlOf(code);
  TKavoMsgCtrl& mc = session_->MsgCtrl();
  // The old slot goes first, since its Id is overwritten by the next step and could not be deleted
  // afterwards.
  mc.UT_MsgCtrl_Delete(c.Id);
  // The slot's replies go to the screen, which reads them through its own
  // request routine's slots; a placeholder screen sends nothing.
  c.Id = mc.UT_MsgCtrl_Add(C(code + "_RzPanel_Connect"), nullptr, code == "EM", 0, false, [](const QByteArray&) {});
  if (code == "EM") mc.SetEmsScreenId(c.Id);
  ScreenFor(code).Request(code);
  Connect_Button_State(code, 1);
}

// Sends a click to the handler for its screen. EM, H1 and LF can pause and have handlers of their
// own; the other table screens share the start/stop one. Unknown codes are ignored.
void TForm_KAVO::Screen_RzButton_ConnectClick(const QString& code) {
  if (code == "AS") {
    AS_RzButton_ConnectClick();
    return;
  }
  if (!ScreenOf(code)) return;
  Ctrl_def& c = CtrlOf(code);
  auto request = [this, code] { Request_Screen(code); };
  auto state = [this, code](int s) { Connect_Button_State(code, s); };
  if (code == "EM")
    RzButton_EMS_ConnectClick(c, request, state);
  else if (code == "H1")
    RzButton_H1_ConnectClick(c, request, state);
  else if (code == "LF")
    RzButton_LF_ConnectClick(c, request, state);
  else
    RzButton_ConnectClick(c, request, state);
  if (code == "SJ") {
    auto* all = C<QCheckBox>("SJ_CheckBox_AllJobs");
    if (all && all->isVisible()) {
      c.Code = 0;
    } else {
      if (all) all->setChecked(true);
      c.Code = 15;
    }
  }
}

// Works out the stars of the parent tabs from the states of the screens below them. If only SQT is
// running, SQL/MP and Files get a star and Enscribe stays plain. It can be called often, as
// SheetCaption skips captions that have not changed.
void TForm_KAVO::Update_Tabs() {
  // Only state 1 counts, so a paused or stopped screen does not star its parent tab.
  auto running = [this](const QStringList& codes) {
    for (const QString& c : codes)
      if (ctrl_.value(c).State == 1) return true;
    return false;
  };
  const QStringList enscribe{"FD", "FF", "FS", "FV", "FVF", "FO", "FC"};
  const QStringList sqlmp{"SQB", "SQC", "SQF", "SQI", "SQP", "SQPG", "SQT", "SQTD", "SQU", "SQS"};
  const QStringList tcpip{"TPI", "TPS", "TR", "TSI"};
  const QStringList spool{"SS", "SC", "SD", "SJ", "SL", "SV"};
  auto mark = [&](const char* sheet, const QString& caption, bool on) {
    SheetCaption(C(sheet), on ? "*" + caption : caption);
  };
  mark("Main_TabSheet_Processes", "Processes", running({"MP", "MH", "AP", "PE", "PG"}));
  mark("File_TabSheet_Enscribe", "Enscribe", running(enscribe));
  mark("File_TabSheet_SQLMP", "SQL/MP", running(sqlmp));
  mark("Main_TabSheet_Files", "Files", running(QStringList{"DE", "DF", "DO", "FE"} + enscribe + sqlmp));
  mark("SubSys_TabSheet_TCPIP", "TCP/IP", running(tcpip));
  mark("SubSys_TabSheet_Spool", "Spool", running(spool));
  mark("Main_TabSheet_SubSystems", "SubSystems", running(QStringList{"EM"} + spool + tcpip));
  mark("Main_TabSheet_History", "History", running({"H1", "HD", "HDP", "HC", "HOC", "HON", "HP", "HS", "HE"}));
  bool lf = running({"LF"});
  mark("Main_TabSheet_Alarm", "Alarms", lf);
  // Only adds the star; the plain LogFile caption comes back through Connect_Button_State when LF
  // leaves state 1.
  if (lf) mark("Alarm_TabSheet_LogFile", "LogFile", true);
}
