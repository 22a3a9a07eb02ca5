// Puts the overview, CPU and top-process screens into the main window.
#include "client/screens/kavo_screens_install.h"

#include "client/screens/kavo_alarm_log.h"
#include "client/screens/kavo_ems_screen.h"
#include "client/screens/kavo_emulators_screen.h"

#include <QCheckBox>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_resizer.h"
#include "client/main/kavo_automation.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_lunch.h"
#include "client/main/kavo_security.h"
#include "client/screens/kavo_alarm_panels.h"
#include "client/screens/kavo_alarms.h"
#include "client/screens/kavo_expand_detail.h"
#include "client/screens/kavo_expand_diagram.h"
#include "client/screens/kavo_expand_screens.h"
#include "client/screens/kavo_oss.h"
#include "client/screens/kavo_file_detail.h"
#include "client/screens/kavo_file_lists.h"
#include "client/screens/kavo_file_openers.h"
#include "client/screens/kavo_file_view.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_detail.h"
#include "client/screens/kavo_process_screens.h"
#include "client/screens/kavo_design_place.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_history_startstop.h"
#include "client/screens/kavo_history_chart.h"
#include "client/screens/kavo_history_export.h"
#include "client/screens/kavo_ftp_screen.h"
#include "client/screens/kavo_screens.h"
#include "client/screens/kavo_spool_actions.h"
#include "client/screens/kavo_sqlmp_screens.h"
#include "client/screens/kavo_subsys_lists.h"
#include "client/screens/kavo_systems_screen.h"
#include "client/screens/kavo_vt100_screen.h"
#include "client/views/kavo_views.h"

namespace {

// The host's placeholder contents go; the new page fills it.
void Host(QWidget* host, QWidget* page) {
  if (!host) return;
  for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
  QLayout* l = host->layout();
  if (!l) l = new QVBoxLayout(host);
  page->setParent(host);
  l->addWidget(page);
  page->show();
}

void RegisterAll(TForm_KAVO& f, QWidget* root) {
  for (QObject* o : root->findChildren<QObject*>()) {
    QString n = o->objectName();
    if (n.isEmpty() || n.startsWith("qt_")) continue;
    f.RegisterControl(o);
  }
}

// The Expand screens: the overview, $NCP and $ZEXP pages, the line types'
// tabs, the detail pages' name boxes when their screens have not made them,
// the group creator on the first visit of any Expand page, the standing
// requests after every handshake, and the Expand rows of the Perform Action
// panel.
TKavoExpandScreens* KavoExpand_Install(TForm_KAVO& f, TKavoProcessActions* pa, TKavoSecurity* security,
                                       TKavoExpandDetail* detail) {
  auto* ex = new TKavoExpandScreens(f.Session().MsgCtrl(), &f);
  ex->setObjectName("KavoExpandScreens");
  ex->Views = &f.Views();
  ex->Control = [&f](const QString& n) { return f.FindControl(n); };
  ex->DynamicReady = [&f] { return f.Started(); };
  ex->ChangePage = [&f](int page) { f.Change_Page(page, 1); };
  ex->ActionsLog = [&f](const QString& line) { f.Add_Actions_Trace(line); };
  ex->HidePopups = [&f] { f.UT_HidePopups(); };
  ex->CreateGrid = [&f](const QString& kind) { f.UT_KavoGrid_Create(kind); };
  ex->ClearOther = [&f](const QString& code) { f.ScreenFor(code).Clear(code, {}); };
  ex->DetailScreen = [&f](const QString& routine) {
    const QString code = routine.contains("ELD") ? "ELD" : "EPD";
    if (routine.startsWith("Clear_")) f.ScreenFor(code).Clear(code, {routine});
    else f.ScreenFor(code).DrillDown(routine, {});
  };
  auto host = [&f](const char* sheet) -> QWidget* {
    QWidget* h = f.GridHost(sheet);
    if (h)
      for (QLabel* l : h->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) l->hide();
    return h;
  };
  ex->Create_Pages(host("Expand_TabSheet_Overview"), host("Expand_TabSheet_NCP"), host("Expand_TabSheet_ZEXP"),
                   f.GridHost("ExpandLine_TabSheet_Info"), f.GridHost("ExpandLine_TabSheet_Stats"));
  for (QWidget* w : {ex->EO_Page, ex->EN_Page, ex->EZ_Page, static_cast<QWidget*>(ex->SubSys_dxPageControl_ELI),
                     static_cast<QWidget*>(ex->SubSys_dxPageControl_ELT)})
    if (w) {
      RegisterAll(f, w);
      f.RegisterControl(w);
    }
  for (QMenu* m : ex->EN_PopupMenu) RegisterAll(f, m);
  for (QMenu* m : {ex->EL_PopupMenu, ex->EP_PopupMenu}) {
    f.RegisterControl(m);
    for (QAction* a : m->actions()) f.RegisterControl(a);
  }
  // The detail pages' name boxes (their screens fill the pages).
  struct Box {
    const char* Name;
    const char* Sheet;
    QPointer<QComboBox>* Field;
    QPointer<QComboBox>* FormField;
    QComboBox* Made;  // the detail screen's own
  };
  for (const Box& b : {Box{"ELD_RzComboBox_LineName", "ExpandLine_TabSheet_Detail", &ex->ELD_RzComboBox_LineName, &f.ELD_RzComboBox_LineName,
                           detail ? detail->Line.Combo : nullptr},
                       Box{"EPD_RzComboBox_PathName", "ExpandPath_TabSheet_Detail", &ex->EPD_RzComboBox_PathName, &f.EPD_RzComboBox_PathName,
                           detail ? detail->Path.Combo : nullptr}}) {
    QComboBox* box = b.Made;
    if (!box) {
      QWidget* h = f.GridHost(b.Sheet);
      box = new QComboBox(h ? h : static_cast<QWidget*>(&f));
      box->setObjectName(b.Name);
      box->setGeometry(8, 32, 200, 22);
      if (!h) box->hide();
      f.RegisterControl(box);
    }
    *b.Field = box;
    *b.FormField = box;
  }
  f.ExpandGroupCreate = [ex] { ex->UT_KavoGrid_Expand_Create(); };
  f.InstallScreen("Expand", ex);
  // The Perform Action panel's Expand rows and the logon they need.
  ex->LoggedOn = [security] { return security->LoggedOn(); };
  ex->OpenSecurity = [security](const QString& why) { security->Security_Panel_Show(why); };
  ex->OpenAction = [pa](int code, const QString& caption, const QString& info) { pa->Open_Other(code, caption, info); };
  ex->ActionStatus = [pa](const QString& text, bool error) { pa->ShowStatus(text, error); };
  ex->ActionDone = [pa] { pa->PA_RzPanel_Action->hide(); };
  ex->PA_Panel_Out = pa->PA_Panel_Out;
  ex->PA_Panel_Status = pa->PA_Panel_Status;
  pa->OtherDoit = [ex](int code) { return ex->PA_Doit(code); };
  TKavoSession* session = &f.Session();
  QObject::connect(session, &TKavoSession::SystemInfoReceived, ex, [ex, session] {
    if (session->Handshaken()) ex->Request_Expand();
  });
  return ex;
}

// The Expand diagram (page 58) and the Connections grids' probe feed: the
// probe layer's Expand replies, the row decoders' probe rows, "Hidden"
// settings and frames, the all-systems screen's unmark, the model dump.
void KavoExpandDiagram_Install(TForm_KAVO& f, TKavoExpandScreens* expand, TKavoSystemsScreen* systems) {
  auto* d = new TKavoExpandDiagram(&f);
  d->setObjectName("KavoExpandDiagram");
  d->Prober = f.Prober;
  d->Expand = expand;
  d->Frame = [&f](const QString& kind) { return dynamic_cast<TFrKavoGrid*>(f.KavoGrid(kind)); };
  // The group's grids exist once the group creator has made them (it resets
  // the diagram before the window marks the group loaded).
  d->GridsExist = [&f, d] { return f.G_Expand_Loaded || (d->Expand && d->Expand->G_Expand_Created); };
  d->SetReady = [&f](bool ready) { f.G_Expand_Ready = ready; };
  d->SystemName = [&f] { return f.G_Main_Socket().SysName(); };
  d->Status = [&f](const QString& text) {
    f.Main_Panel_Status->setProperty("text", text);
  };
  d->ActionsLog = [&f](const QString& line) { f.Add_Actions_Trace(line); };
  d->ShowMessage = [&f](const QString& text) {
    auto* m = new QMessageBox(QMessageBox::Information, "KAVO", text, QMessageBox::Ok, &f);
    m->setAttribute(Qt::WA_DeleteOnClose);
    m->show();  // no loop of its own
  };
  QWidget* host = f.GridHost("Expand_TabSheet_Diagram");
  if (host) {
    for (QLabel* l : host->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) l->hide();
    d->Create(host);
    RegisterAll(f, d->Page);
    f.RegisterControl(d->Page);
    if (d->ED_RzPanel_ChangeSys) f.ED_RzPanel_ChangeSys = d->ED_RzPanel_ChangeSys;
    f.ED_TrackBar = d->ED_TrackBar;
  }
  if (QWidget* connections = f.GridHost("Expand_TabSheet_Connections")) {
    for (QLabel* l : connections->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) l->hide();
    QWidget* tabs = d->CreateConnections(connections);
    RegisterAll(f, tabs);
    f.RegisterControl(tabs);
  }
  f.InstallScreen("ExpandDiagram", d);
  d->IniOf = [&f] { return f.Ini(); };
  d->BindSources(f.Ini());
  if (systems)
    systems->Delete_Expand_Rows = [d](const QString& prefix) { d->Delete_Expand_Rows(prefix); };
  // A new main connection resets the diagram.
  TKavoSession* session = &f.Session();
  QObject::connect(session, &TKavoSession::SystemInfoReceived, d, [d, session] {
    if (session->Handshaken()) d->Clear_Screen_ED();
  });
  // expanddump <file>: the panel's caption ("panel caption=<text>"), then
  // every box and connector of the diagram, one line each; the answer counts
  // the boxes and connectors.
  KavoAutomation::AddCommand("expanddump", [d](const QStringList& a, QString* answer) {
    QFile out(a.value(1));
    if (a.size() < 2 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      *answer = "error cannot write";
      return;
    }
    const QString dump = d->Model.Dump();
    const QString caption = d->ED_RzPanel_Resize_Caption ? d->ED_RzPanel_Resize_Caption->text() : QString();
    out.write(("panel caption=" + caption + '\n').toUtf8());
    if (!dump.isEmpty()) out.write((dump + '\n').toUtf8());
    *answer = "ok " + QString::number(dump.isEmpty() ? 0 : dump.count('\n') + 1);
  });
  // systempress <box>: a right press on a system's picture in the diagram
  // (its box's name, "ED_Sys_<n>_<net>", or the first shown box's), which
  // opens Change System; "ok none" when no shown box has that name.
  KavoAutomation::AddCommand("systempress", [d](const QStringList& a, QString* answer) {
    QString name = a.value(1);
    for (const auto& net : d->Model.Sys)
      for (const Ctrl_Expand_Sys_def& s : net)
        if (name.isEmpty() && d->BoxItem("ED_Sys_" + QString::number(s.Nbr) + "_" + s.NetName) &&
            d->BoxItem("ED_Sys_" + QString::number(s.Nbr) + "_" + s.NetName)->isVisible())
          name = "ED_Sys_" + QString::number(s.Nbr) + "_" + s.NetName;
    QGraphicsObject* box = d->BoxItem(name);
    if (!box || !box->isVisible()) {
      *answer = "ok none";
      return;
    }
    d->ED_ImageMouseDown(name);
    *answer = "ok";
  });
}

// A grid handed to its sheet by its frame begins lower (design pixels of the
// window), its bottom where it was: in the form resizer's design places too,
// so that every later size keeps it there.
void KavoGridTopAtDesign(TForm_KAVO& f, QWidget* grid, int top) {
  bool registered = false;
  if (f.FormResizer)
    for (const auto& e : f.FormResizer->Entries())
      if (e->Control == grid) {
        const int bottom = e->OrigTop + e->OrigHeight;
        e->OrigTop = std::max(e->OrigTop, top);
        e->OrigHeight = std::max(1, bottom - e->OrigTop);
        registered = true;
      }
  const double hr = registered ? f.G_Resizer_Height_Ratio : 1.0;
  const int y = KavoRound(top * hr);
  if (grid->y() < y) grid->setGeometry(grid->x(), y, grid->width(), std::max(1, grid->y() + grid->height() - y));
}

// The OSS screens: their chart pages on the CPU Charts and Name Server
// Charts sheets, the grids on CPU Info and Name Servers below the window's
// "Rated Values" boxes.
void KavoOss_Install(TForm_KAVO& f, TKavoStdRequests& std_req) {
  auto* oss = new TKavoOssScreen(std_req, &f);
  oss->setObjectName("KavoOssScreen");
  oss->Views = &f.Views();
  oss->NonRatedDefault = [&f] { return f.Settings.NonRated; };
  oss->UseRatedBoxes(f.C<QCheckBox>("OC_CheckBox_Rated"), f.C<QCheckBox>("ON_CheckBox_Rated"));
  oss->CurrentPage = [&f] { return f.G_Current_Page; };
  oss->TimersReady = [&f] { return f.Started(); };
  oss->ChartColor = [&f](int cpu) { return cpu >= 0 && cpu < 17 ? TColor(f.G_Color_Table[size_t(cpu)]) : clBtnFace; };
  oss->HidePopups = [&f] { f.UT_HidePopups(); };
  Host(f.C("OSS_TabSheet_OCH"), oss->OCH_Page);
  Host(f.C("OSS_TabSheet_OCN"), oss->OCN_Page);
  RegisterAll(f, oss->OCH_Page);
  RegisterAll(f, oss->OCN_Page);
  f.InstallScreen("Oss", oss);
  // The designed grids when Init_Grids makes them: below their Rated box, in
  // the registry in place of the page's placeholder frame.
  for (const char* kind : {"OC", "ON"}) {
    f.OnGridCreated(kind, [&f, oss, kind](TFrKavoGrid* frame) {
      // The frame has handed its grid to the sheet: the grid's top goes
      // below the box, its bottom (and the tools row under it) stays.
      KavoGridTopAtDesign(f, frame->Grid, 28);
      f.ReplaceControl(frame);
      if (QString(kind) == "ON") {
        frame->OnMouseDown = [oss](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
          oss->ON_KavoGridGridMouseDown(g, b, x, y);
        };
        frame->OnMouseMove = [oss](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) {
          oss->ON_KavoGridGridMouseMove(g, x, y);
        };
      }
    });
  }
  // The name servers are asked after each handshake.
  TKavoSession* session = &f.Session();
  QObject::connect(session, &TKavoSession::SystemInfoReceived, oss, [oss, session] {
    if (session->Handshaken()) oss->Request_ON();
  });
}

// The Alarms page: its screen on pages 79 and 80, its controls on the
// window's tab sheets, the indicator's controls and timer, and the
// handshake's alarm flag.
// An alarm grid below its sheet's row of buttons (the frame hands its grid
// to the page, so the grid itself moves); its frame's row keeps its place.
void BelowTheButtons(TForm_KAVO& f, TFrKavoGrid* frame) {
  if (!frame || !frame->Grid) return;
  const QRect d = KavoDesignPlace(f, frame->Grid);
  const int top = 28;
  if (d.y() >= top) return;
  KavoPlaceGridAtDesign(f, frame, QRect(d.x(), top, d.width(), d.height() - (top - d.y())));
}

TKavoAlarmsScreen* KavoAlarms_Install(TForm_KAVO& f, TKavoNameEditor* editor) {
  auto* a = new TKavoAlarmsScreen(f.Session().MsgCtrl(), &f.Views(), &f);
  a->setObjectName("KavoAlarmsScreen");
  a->CurrentPage = [&f] { return f.G_Current_Page; };
  a->ChangePage = [&f](int page) { f.Change_Page(page, 1); };
  a->AlarmAction = [&f] { return f.Settings.AlarmAction; };
  a->TandemTime = [&f] { return f.Session().UT_TandemTime(); };
  a->IconsTimer = [&f](bool on) {
    if (f.Main_Timer_Icons) f.Main_Timer_Icons->SetEnabled(on);
  };
  a->SetWindowIcon = [&f](const QIcon& icon) { f.setWindowIcon(icon); };
  a->StatusLog = [&f](const QString& text) {
    f.Main_Panel_Status->setText(text);
  };
  a->ShowPanel = [&f](const QString& name) {
    if (auto* w = qobject_cast<QWidget*>(f.FindControl(name))) {
      w->show();
      w->raise();
    }
  };
  a->HidePanels = [&f](const QString& names) {
    for (const QString& n : names.split(' ', Qt::SkipEmptyParts))
      if (auto* w = qobject_cast<QWidget*>(f.FindControl(n))) w->hide();
  };
  a->Main_Panel_Picture = f.Main_Panel_Picture;
  a->Main_Image_Greymarsh = f.Main_Image_Greymarsh;
  a->ShowAlarmTab = [&f](bool shown) {
    if (auto* t = qobject_cast<QTabWidget*>(f.FindControl("Main_PageControl"))) t->setTabVisible(8, shown);
  };
  a->Alarm_TabSheet_Active = qobject_cast<QWidget*>(f.FindControl("Alarm_TabSheet_Active"));
  a->Alarm_TabSheet_List = qobject_cast<QWidget*>(f.FindControl("Alarm_TabSheet_List"));
  // The filter buttons above the active alarms, the Define buttons above the list.
  int x = 4;
  for (QPushButton* b : {a->AA_SpeedButton_Display, a->AA_SpeedButton_All, a->AA_SpeedButton_TempOff}) {
    if (a->Alarm_TabSheet_Active) b->setParent(a->Alarm_TabSheet_Active);
    b->setGeometry(x, 2, 110, 22);
    b->show();
    x += 114;
  }
  x = 4;
  for (QPushButton* b : {a->AL_RzButton_DefAlarm, a->AL_RzButton_DefMonitorTimes, a->AL_RzButton_DefAlarmAction,
                         a->AL_RzButton_DefEmailLocations, a->AL_RzButton_DefEmailGroups}) {
    if (a->Alarm_TabSheet_List) b->setParent(a->Alarm_TabSheet_List);
    b->setGeometry(x, 2, 150, 22);
    b->show();
    x += 154;
  }
  if (a->Alarm_TabSheet_Active) a->ATO_RzPanel_AlarmOff->setParent(a->Alarm_TabSheet_Active);
  a->ATO_RzPanel_AlarmOff->hide();
  RegisterAll(f, a->Lists);
  RegisterAll(f, a->ATO_RzPanel_AlarmOff);
  f.RegisterControl(a->ATO_RzPanel_AlarmOff);
  for (QPushButton* b : {a->AA_SpeedButton_Display, a->AA_SpeedButton_All, a->AA_SpeedButton_TempOff,
                         a->AL_RzButton_DefAlarm, a->AL_RzButton_DefMonitorTimes, a->AL_RzButton_DefAlarmAction,
                         a->AL_RzButton_DefEmailLocations, a->AL_RzButton_DefEmailGroups})
    f.RegisterControl(b);
  a->PopupAtMouse = [](QMenu* m) { m->popup(QCursor::pos()); };
  for (const char* kind : {"AA", "AL"}) {
    f.OnGridCreated(kind, [&f, a](TFrKavoGrid* frame) {
      frame->move(0, 28);
      frame->show();  // made after its sheet was shown
      BelowTheButtons(f, frame);
      f.ReplaceControl(frame);
      a->WireGrid(frame);
    });
  }
  if (TFrKavoGrid* al = f.Views().Frame("AL")) {
    al->move(0, 28);
    BelowTheButtons(f, al);
    f.RegisterControl(al);
    a->WireGrid(al);
  }
  // The definition panels on the List of Alarms tab, in place of the placeholders.
  if (a->Alarm_TabSheet_List) {
    auto* panels = new TKavoAlarmPanels(*a, a->Alarm_TabSheet_List, a);
    panels->setObjectName("KavoAlarmPanels");
    panels->PopupColor = [&f] { return f.UT_Set_PopupColor(); };
    panels->OpenNameEditor = [editor](QLineEdit* target) {
      if (editor) editor->OpenFor(target, 80, "Include or Exclude File/Process Names");
    };
    for (QWidget* p : panels->Panels()) {
      RegisterAll(f, p);
      f.ReplaceControl(p);
    }
  }
  f.InstallScreen("Alarms", a);
  // The hook reads the indicator's state, not its pixels: "alarms" answers
  // the tab's visibility, Alarm_State, the icon shown, the blink timer, the
  // caption colour, the alarm requests sent and the active-alarm rows (column 0 and name, shown rows only).
  // "alarmhint": the caption panel's hint, its lines joined by "|".
  KavoAutomation::AddCommand("alarmhint", [a](const QStringList&, QString* answer) {
    *answer = "ok " + (a->Main_Panel_Picture ? a->Main_Panel_Picture->toolTip().replace("\r\n", "|") : QString());
  });
  KavoAutomation::AddCommand("alarms", [&f, a](const QStringList&, QString* answer) {
    auto* tabs = qobject_cast<QTabWidget*>(f.FindControl("Main_PageControl"));
    QStringList rows;
    if (TFrKavoGrid* g = a->AA_KavoGrid())
      for (int r = 1; r < g->Grid->RowCount(); ++r)
        if (!g->Grid->Cells(0, r).isEmpty() && g->Grid->RowHeights(r) > 0)
          rows << g->Grid->Cells(0, r) + "|" + g->Grid->Cells(2, r).trimmed() + "|" + g->Grid->Cells(5, r);
    QStringList sent;
    for (int c : a->SentCodes) sent << QString::number(c);
    *answer = QString("ok tab=%1 state=%2 icon=%3 blink=%4 caption=%5 sent=%6 rows=%7")
                  .arg(tabs && tabs->isTabVisible(8) ? 1 : 0)
                  .arg(a->Alarm_State)
                  .arg(a->ShownIcon)
                  .arg(f.Main_Timer_Icons && f.Main_Timer_Icons->Enabled() ? 1 : 0)
                  .arg(a->CaptionColor().name())
                  .arg(sent.join(','))
                  .arg(rows.join(';'));
  });
  TKavoSession* session = &f.Session();
  QObject::connect(session, &TKavoSession::SystemInfoReceived, a, [a, session, &f] {
    if (session->Handshaken()) a->SystemInfo(session->SystemInfo().AlarmsFlag, f.G_ZAlarms);
  });
  return a;
}

}  // namespace

TKavoScreens* KavoScreens_Install(TForm_KAVO& f) {
  auto* so = new TFrOverview;
  auto* cpus = new TFrCpus;
  auto* procs = new TFrProcesses;
  Host(f.C("FrOverview"), so);
  Host(f.C("Cpus_TabSheet_CS"), cpus->Cpus_TabSheet_CS);
  Host(f.C("Cpus_TabSheet_MD"), cpus->Cpus_TabSheet_MD);
  Host(f.C("Cpus_TabSheet_PT"), cpus->Cpus_TabSheet_PT);
  cpus->setParent(&f);
  cpus->hide();
  Host(f.C("Process_TabSheet_TP"), procs->TP_Page);
  Host(f.C("Process_TabSheet_LP"), procs->LP_Page);
  procs->setParent(&f);
  procs->hide();

  auto* s = new TKavoScreens(f.Session().MsgCtrl(), so, cpus, procs, &f);
  s->setObjectName("KavoScreens");
  TKavoStdRequests& std_req = s->Std;
  TKavoOverviewScreen& so_screen = s->Overview;
  std_req.RequestIds = &f.RequestIds;
  std_req.HighestCpu = [&f] { return f.Session().MaxCpu(); };
  std_req.ClientPaused = [&f] { return f.G_Paused || f.Session().MsgCtrl().Paused(); };
  std_req.ReadSettings = [&std_req, &f] {
    std_req.RefreshMs = f.Settings.RefreshMs;
    std_req.Chart_Smoothing = f.Settings.Smoothing;
  };
  std_req.MainCall = [&f](const QString& routine, const QStringList& a) {
    if (routine == "Change_Page") {
      f.Change_Page(a.value(0).toInt(), 0);
    } else if (routine == "History_Save_Page") {
      f.History_Save_Page(a.value(0) != "0");
    } else if (routine == "Switch_Page_to_AP") {
      f.Switch_Page_to_AP(a.value(0).toInt(), a.value(1));
    } else if (routine == "Switch_Page_To_HC" || routine == "Switch_Page_To_HD" || routine == "Switch_Page_To_HP") {
      f.ScreenFor(routine.right(2)).DrillDown(routine, a);
    } else if (routine == "Switch_Page_to_H1") {
      // The live process screens' "View Process History": backward from now, first database.
      f.ScreenFor("H1").DrillDown(routine, {a.value(0), "<", "0", QString()});
    } else if (routine == "SortDescending") {
      // The sort of the screen just drilled into (code, column).
      f.ScreenFor(a.value(0)).DrillDown(routine, a);
    } else {
      f.Switch_Page(routine, a.value(0), a.value(1));
    }
  };

  // The title box's copy of the CPU busy chart.
  QWidget* old_top = f.C("Main_Chart_Top");
  auto* top = new QCustomPlot(old_top ? old_top->parentWidget() : &f);
  top->setObjectName("Main_Chart_Top");
  top->xAxis->setRange(-0.6, 15.6);
  top->yAxis->setRange(0, 100);
  top->xAxis->setTicks(false);
  top->yAxis->setTicks(false);
  top->axisRect()->setAutoMargins(QCP::msNone);
  top->axisRect()->setMargins(QMargins(1, 1, 1, 1));
  if (old_top) {
    top->setGeometry(old_top->geometry());
    old_top->hide();
  }
  static std::unique_ptr<TKavoBarSeries> keep;  // lives with the one main window
  keep = std::make_unique<TKavoBarSeries>(top, "Series_CpuTop", 16);
  so_screen.Series_CpuTop = keep.get();
  // Where the window's layout puts it (LayoutTop, the placeholder's place),
  // shown by the "Small Chart" setting.
  top->hide();

  RegisterAll(f, so);
  RegisterAll(f, cpus->Cpus_TabSheet_CS);
  RegisterAll(f, cpus->Cpus_TabSheet_MD);
  RegisterAll(f, cpus->Cpus_TabSheet_PT);
  RegisterAll(f, procs->TP_Page);
  RegisterAll(f, procs->LP_Page);
  f.RegisterControl(top);
  f.Main_Chart_Top = top;
  f.SO_SpeedButton_CpuBusy = so->SO_SpeedButton_CpuBusy;

  for (int c = 0; c < 16; ++c) so_screen.UT_Set_ChartColor(c, f.G_Color_Table[size_t(c)]);
  // A colour chosen on the configuration screen repaints CPU c's series.
  f.CpuEntity = [&std_req](int cpu) {
    return cpu >= 0 && cpu < 16 ? std_req.G_CpuData[size_t(cpu)].Entity : QByteArray();
  };
  f.ChartColorChanged = [&so_screen](int c, int colour) {
    so_screen.UT_Set_ChartColor(c, TColor(colour));
    so_screen.Display_SO_BusyHist();
  };
  // The title box chart: its bars lead to Top Processes; its background to
  // the chart pop-up like every chart of the overview.
  so_screen.WireChart(top);
  QObject::connect(top, &QCustomPlot::plottableClick, s, [&so_screen](QCPAbstractPlottable* p, int, QMouseEvent* e) {
    for (int c = 0; c < 16; ++c)
      if (so_screen.Series_CpuTop->Bars(c) == p) so_screen.Main_Chart_TopClickSeries(c, e->button());
  });
  so_screen.TandemNow = [&f] { return f.Session().UT_TandemTime(); };
  so_screen.SystemName = [&f] { return f.G_Main_Socket().SysName(); };
  so_screen.Lunch_Panel_Lunch = f.Lunch ? f.Lunch->Lunch_Panel_Lunch : nullptr;
  // A press on the logo or its "ALARMS" panel.
  struct LogoPress : QObject {
    TKavoOverviewScreen* screen;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) screen->Main_Image_GreymarshMouseDown(static_cast<QMouseEvent*>(e)->button());
      return false;
    }
  };
  auto* logo = new LogoPress;
  logo->screen = &so_screen;
  logo->setParent(s);
  for (QWidget* w : {f.Main_Image_Greymarsh, f.Main_Panel_Picture})
    if (w) w->installEventFilter(logo);
  TKavoLastStartStopScreen& lp = s->Last;
  // The configuration page's "Split screen Horizontally" box.
  QPointer<QCheckBox> split = f.C_CheckBox_LPSplit;
  lp.SplitHorizontal = [split] { return split && split->isChecked(); };
  procs->OnLpResize = [&lp] { lp.Set_LP_Split(lp.SplitHorizontal()); };
  if (split) QObject::connect(split, &QCheckBox::toggled, s, [&lp](bool on) { lp.Set_LP_Split(on); });

  // The screens behind the pages their registry rows give them.
  f.InstallScreen("StdRequests", &s->Std);
  f.InstallScreen("Overview", &s->Overview);
  f.InstallScreen("CpuPages", &s->Cpus);
  s->Cpus.Views = &f.Views();
  s->Cpus.PageShown = [&f](int page) { return f.G_Current_Page == page; };
  s->Cpus.Create_CI_SystemLabels(f.GridHost("Cpus_TabSheet_CI"));
  for (QLabel* l : {s->Cpus.CI_RzLabel_Offset, s->Cpus.CI_RzLabel_Coldload, s->Cpus.CI_RzLabel_Sysgen,
                    s->Cpus.CI_RzLabel_Expand})
    if (l) f.RegisterControl(l);
  {
    TKavoSession* session = &f.Session();
    QObject::connect(session, &TKavoSession::SystemInfoReceived, s,
                     [cpus = &s->Cpus, session] { cpus->Display_CI_SystemLabels(session->SystemInfo()); });
  }
  f.InstallScreen("TopProcesses", &s->Top);
  f.InstallScreen("LastStartStop", &s->Last);
  TKavoSystemsScreen* systems = KavoSystemsScreen_Install(f);
  TKavoFilesScreens* files = KavoFilesScreens_Install(f);
  KavoFileDetailScreen_Install(f, *KavoFileListScreens_Install(f, files));
  KavoFileOpenerScreens_Install(f);
  KavoFileViewScreen_Install(f);
  KavoSqlmpScreens_Install(f, files);
  KavoFtpScreen_Install(f);
  TKavoAlarmsScreen* alarms = KavoAlarms_Install(f, files->NameEditor);
  so_screen.AlarmState = [alarms] { return alarms->Alarm_State; };

  // The priority charts on the two pages of their sub-tab.
  Host(f.C("CPB_TabSheet_Charts1"), s->CpbFrame->CPB_TabSheet_Charts1);
  Host(f.C("CPB_TabSheet_Charts2"), s->CpbFrame->CPB_TabSheet_Charts2);
  RegisterAll(f, s->CpbFrame->CPB_TabSheet_Charts1);
  RegisterAll(f, s->CpbFrame->CPB_TabSheet_Charts2);
  f.CPB_RzSpinEdit_Pri = s->CpbFrame->CPB_RzSpinEdit_Pri;
  f.InstallScreen("PriorityCharts", &s->Priority);
  cpus->OnIoClick = [&std_req](const QString& cpu) { std_req.Call("Switch_Page_to_DE", {"$* (" + cpu + ")"}); };

  // Process actions: the Perform Action panel, which needs a logged-on user
  // (the Security panel opens instead while there is none).
  TKavoSecurity* security = KavoSecurity_Install(f);
  auto* pa = new TKavoProcessActions(f.Session().MsgCtrl(), std_req.Selected_Process,
                                     f.centralWidget() ? f.centralWidget() : &f, s);
  RegisterAll(f, pa->PA_RzPanel_Action);
  f.RegisterControl(pa->PA_RzPanel_Action);
  std_req.Actions = pa;
  std_req.RegisterControl = [&f](QObject* o) { f.RegisterControl(o); };
  pa->LoggedOn = [security] { return security->LoggedOn(); };
  pa->OpenSecurity = [security](const QString& why) { security->Security_Panel_Show(why); };
  std_req.VadAru = [&f] { return f.C_CheckBox_VadAru && f.C_CheckBox_VadAru->isChecked(); };
  TKavoExpandDetail* detail = KavoExpandDetail_Install(f);  // before the Expand screens, which take its drop-downs
  TKavoExpandScreens* expand = KavoExpand_Install(f, pa, security, detail);
  detail->GridsCreated = [expand] { return expand->G_Expand_Created; };
  KavoExpandDiagram_Install(f, expand, systems);
  KavoTerminals_Install(f);
  KavoEmulatorsScreen_Install(f);
  KavoOss_Install(f, std_req);
  KavoProcessScreens_Install(f, std_req, files);
  KavoProcessDetail_Install(f, std_req, files);
  TKavoHistoryScreens* history = KavoHistory_Install(f);
  KavoHistoryChart_Install(f, *history);
  KavoHistoryExport_Install(f, history->Lists);
  KavoSpoolJobs_Install(f, *KavoSubsysLists_Install(f));
  KavoEmsScreen_Install(f);
  KavoAlarmLogScreen_Install(f, alarms);
  history->StartStop->BindExportDbBox();

  TKavoSession* session = &f.Session();
  std_req.CpuHasFigures = [session](int cpu) { session->NoteCpuFigures(cpu); };
  QObject::connect(session, &TKavoSession::SystemInfoReceived, s, [&so_screen, &std_req, session, &f] {
    // The chart colours are read with the settings after the install.
    for (int c = 0; c < 16; ++c) so_screen.UT_Set_ChartColor(c, f.G_Color_Table[size_t(c)]);
    so_screen.Process_System_Info(session->SystemInfo());
    if (session->Handshaken()) {
      std_req.Refresh_Settings();
      std_req.Request_Std_Request();
    }
  });
  QObject::connect(session, &TKavoSession::SystemInfoDynReceived, s, [&so_screen, session] {
    so_screen.Process_System_Info_Dyn(session->SystemDyn(), session->History(), session->UT_TandemTime());
  });
  // Every screen has its controls in place: the stand-ins they replaced go.
  f.FreeReplacedStandIns();
  return s;
}
