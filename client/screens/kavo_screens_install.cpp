#include "client/screens/kavo_screens_install.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include "client/main/kavo_form.h"
#include "client/main/kavo_security.h"
#include "client/screens/kavo_oss.h"
#include "client/screens/kavo_file_detail.h"
#include "client/screens/kavo_file_lists.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_screens.h"
#include "client/screens/kavo_history.h"
#include "client/screens/kavo_ftp_screen.h"
#include "client/screens/kavo_screens.h"
#include "client/screens/kavo_systems_screen.h"
#include "client/terminal/kavo_vt100_screen.h"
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

bool LpSplit(TForm_KAVO& f) {
  auto* b = f.C<QCheckBox>("C_CheckBox_LPSplit");
  return b && b->isChecked();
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
    f.GridCreated.insert(kind, [&f, oss, kind](TFrKavoGrid* frame) {
      const QString name = QString(kind) + "_KavoGrid";
      if (auto* old = qobject_cast<QWidget*>(f.FindControl(name)); old && old != frame) old->hide();
      frame->move(0, 28);
      f.RegisterControl(frame);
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
    } else if (routine == "Switch_Page_To_HC") {
      f.ScreenFor("HC").DrillDown(routine, a);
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

  for (int c = 0; c < 16; ++c) so_screen.UT_Set_ChartColor(c, f.G_Color_Table[size_t(c)]);
  // A colour chosen on the configuration screen repaints CPU c's series.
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
  so_screen.Lunch_Panel_Lunch = qobject_cast<QWidget*>(f.FindControl("Lunch_Panel_Lunch"));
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
  for (const char* n : {"Main_Image_Greymarsh", "Main_Panel_Picture"})
    if (QWidget* w = f.C(n)) w->installEventFilter(logo);
  TKavoLastStartStopScreen& lp = s->Last;
  lp.SplitHorizontal = [&f] { return LpSplit(f); };
  procs->OnLpResize = [&lp] { lp.Set_LP_Split(lp.SplitHorizontal()); };
  if (auto* box = f.C<QCheckBox>("C_CheckBox_LPSplit"))
    QObject::connect(box, &QCheckBox::toggled, s, [&lp](bool on) { lp.Set_LP_Split(on); });

  // The screens behind the pages their registry rows give them.
  f.InstallScreen("StdRequests", &s->Std);
  f.InstallScreen("Overview", &s->Overview);
  f.InstallScreen("CpuPages", &s->Cpus);
  s->Cpus.Views = &f.Views();
  f.InstallScreen("TopProcesses", &s->Top);
  f.InstallScreen("LastStartStop", &s->Last);
  KavoSystemsScreen_Install(f);
  KavoFilesScreens_Install(f);
  KavoFileDetailScreen_Install(f, *KavoFileListScreens_Install(f));
  KavoFtpScreen_Install(f);

  // The priority charts on the two pages of their sub-tab.
  Host(f.C("CPB_TabSheet_Charts1"), s->CpbFrame->CPB_TabSheet_Charts1);
  Host(f.C("CPB_TabSheet_Charts2"), s->CpbFrame->CPB_TabSheet_Charts2);
  RegisterAll(f, s->CpbFrame->CPB_TabSheet_Charts1);
  RegisterAll(f, s->CpbFrame->CPB_TabSheet_Charts2);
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
  std_req.VadAru = [&f] {
    auto* b = qobject_cast<QCheckBox*>(f.FindControl("C_CheckBox_VadAru"));
    return b && b->isChecked();
  };
  KavoTerminals_Install(f);
  KavoOss_Install(f, std_req);
  KavoProcessScreens_Install(f, std_req);
  KavoHistory_Install(f);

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
  return s;
}
