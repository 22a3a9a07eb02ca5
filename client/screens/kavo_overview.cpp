#include "client/screens/kavo_overview.h"

#include <QClipboard>
#include <QDateTime>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QToolTip>
#include <cmath>
#include <qcustomplot.h>

#include "client/screens/kavo_chart_clipboard.h"
#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_cpu_pages.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/screens/kavo_top_processes.h"

using namespace kavo_screens;

TKavoOverviewScreen::TKavoOverviewScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Selected_Process(std_requests.Selected_Process), Std(std_requests), SO(std_requests.SO),
      PR(std_requests.PR) {
  if (SO) {
    SO->OnCpuPinEnter = [this](int r) { SO_RzLabel_CpuPinMouseEnter(r); };
    SO->OnCpuPinLeave = [this](int r) { SO_RzLabel_CpuPinMouseLeave(r); };
    SO->OnNamePress = [this](int r, Qt::MouseButton b, QPoint g) { SO_RzLabel_NameMouseDown(r, b, g); };
    SO->OnCpuPress = [this](int c, int k) { SO_CpuPress(c, k); };
    SO->OnHistChecks = [this] { Display_SO_BusyHist(); };
    SO->OnCiButton = [this] { SO_SpeedButton_CIClick(); };
    SO->OnMemButton = [this] { SO_SpeedButton_MemClick(); };
    SO->OnSNetButton = [this] { SO_SpeedButton_SNetClick(); };
    SO->OnTmfRadio = [this] { SO_RadioButton_TMFClick(); };
    WireOverviewCharts();
    Main_PopupMenu_Chart = new QMenu(SO);
    Main_PopupMenu_Chart->setObjectName("Main_PopupMenu_Chart");
    const char* items[4] = {"Copy Chart to Clipboard", "Goto History CPU Detail", "Goto History CPU",
                            "Goto History Process"};
    for (int i = 0; i < 4; ++i)
      connect(Main_PopupMenu_Chart->addAction(items[i]), &QAction::triggered, this,
              [this, i] { Main_PopupItem_Click(i); });
    for (QCustomPlot* c : {SO->SO_Chart_CPU_Busy, SO->SO_Chart_BusyHist, SO->SO_Chart_CpuInfo, SO->SO_Chart_SNet,
                           SO->SO_Chart_TMF, SO->SO_Chart_Memory})
      WireChart(c);
    SO_SpeedButton_SNetClick();
  }
  blink_timer_ = new QTimer(this);
  blink_timer_->setObjectName("SO_Timer_Blink");
  blink_timer_->setInterval(200);
  connect(blink_timer_, &QTimer::timeout, this, [this] { SO_BlinkTimer(); });
  blink_timer_->start();
  blink_timer_ = new QTimer(this);
  blink_timer_->setObjectName("SO_Timer_Blink");
  blink_timer_->setInterval(200);
  connect(blink_timer_, &QTimer::timeout, this, [this] { SO_BlinkTimer(); });
  blink_timer_->start();
  Mem1_Values.fill(std::nan(""));
}

void TKavoOverviewScreen::Enter(int) {
  Std.Refresh_Settings();
  Std.Request_Std_Request();
}

void TKavoOverviewScreen::Leave(int) { Std.Stop_Std_Request(); }

void TKavoOverviewScreen::Clear(const QString&, const QStringList&) {
  Std.Clear_No_Cpu();
  Clear_Screen_SO();
}

void TKavoOverviewScreen::TimerTick(const QString& timer) {
  if (timer != "Main_Timer_SO") return;
  Std.Refresh_Settings();
  Main_Timer_SOTimer();
}

void TKavoOverviewScreen::Process_System_Info(const TKavoSystemInfo& i) {
  if (!SO) return;
  SO->SO_Panel_Name->setText(i.SysName);
  SO->SO_Panel_SysNbr->setText(i.SerialNumber);
  SO->SO_Panel_OSVersion->setText(i.OSVersion);
}

void TKavoOverviewScreen::Process_System_Info_Dyn(const TKavoSystemDyn& d, const TKavoDynHistory& h, qint64 tandem_ms) {
  hist_ = &h;
  hist_now_ = tandem_ms;
  if (SO) {
    SO->SO_Panel_Rate->setText(d.TmfRateText);
    if (d.TmfRateText == "n/a") {
      SO->SO_Panel_State->setText("n/a");
      UT_SetWidgetColors(SO->SO_Panel_State, clBtnFace, clWindowText);
    } else {
      SO->SO_Panel_State->setText(d.TmfStateText);
      TColor c = d.TmfStateNumber != 9 ? clRed
                 : d.TmfPercent < UT_ScreenThresholds().tmf_yellow ? clBtnFace
                                                                    : UT_GetTMFColor(d.TmfPercent);
      UT_SetWidgetColors(SO->SO_Panel_State, c, clWindowText);
    }
  }
  for (int c = 0; c < 16; ++c) {
    Std.G_CpuData[size_t(c)].State = d.CpuState[size_t(c)];
    Std.G_CpuData[size_t(c)].Busy = d.CpuShown[size_t(c)];
    Display_Main_Cpu(c);
  }
  if (Std.Cpus) Std.Cpus->Display_CS_Totals();
  Display_SO_BusyHist();
}

// ------------------------------------------------------------ overview

void TKavoOverviewScreen::Display_SO_Cpu(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  if (Stateless(d.State)) {
    d.Busy = 0;
    d.Busy_Shown = 0;
  }
  // A stopped collector or a not-available code draws no busy value.
  bool na = d.State == 5 || UT_BusyNotAvailable(d.Busy);
  if (na) {
    SO->Series_CPU->SetPoint(cpu, 0, Q(clBtnFace));
  } else if (Std.Chart_Smoothing && d.Busy != 0) {
    SO->Series_CPU->SetPoint(cpu, std::floor(d.Busy_Shown), Q(UT_GetBusyColorNA(int(std::nearbyint(d.Busy_Shown)))));
  } else {
    SO->Series_CPU->SetPoint(cpu, d.Busy, Q(UT_GetBusyColorNA(d.Busy)));
  }
  SO->SO_Chart_CPU_Busy->replot(QCustomPlot::rpQueuedReplot);
  QLabel* l[4] = {SO->SO_RzLabel_Busy[size_t(cpu)], SO->SO_RzLabel_Que[size_t(cpu)], SO->SO_RzLabel_Mem[size_t(cpu)],
                  SO->SO_RzLabel_Disk[size_t(cpu)]};
  const char* hints[4] = {
      "CPU Busy percent\r\n\r\nLeft-click to jump to Top Processes (Busy) for this CPU",
      "CPU queue depth (Average)\r\n\r\nLeft-click to jump to Top Processes (Ready List) for this CPU",
      "Memory Pressure = frequency of page faults (0 = low / 7 = high)\r\n\r\nLeft-click to jump to Top Processes "
      "(Memory) for this CPU",
      "Physical Disk I/Os per second\r\n\r\nLeft-click to jump to Top Processes (Disks) for this CPU"};
  if (d.State >= 2 && d.State <= 5) {
    for (int k = 0; k < 4; ++k) {
      QFont f = l[k]->font();
      f.setBold(true);
      l[k]->setFont(f);
      l[k]->setText(QString(QChar(kStateLetters[d.State][k])));
      l[k]->setToolTip(kStateHints[d.State]);
      l[k]->setProperty("kavoBlink", true);
      UT_SetWidgetColors(l[k], clBlack, clWhite);
      l[k]->show();
    }
    return;
  }
  for (int k = 0; k < 4; ++k) {
    QFont f = l[k]->font();
    f.setBold(false);
    l[k]->setFont(f);
    l[k]->setProperty("kavoBlink", false);
    l[k]->setToolTip(hints[k]);
  }
  bool smooth = Std.Chart_Smoothing;
  int shown = int(std::nearbyint(d.Busy_Shown));
  UT_SetWidgetColors(l[0], smooth ? UT_GetBusyColorNA(shown) : UT_GetBusyColorNA(d.Busy), clWindowText);
  UT_SetWidgetColors(l[1], UT_GetQueColor(int(d.Cpu_Que)), clWindowText);
  UT_SetWidgetColors(l[2], UT_GetMemColor(d.Mem_Pressure), clWindowText);
  UT_SetWidgetColors(l[3], UT_GetDiskColor(int(std::min<long long>(d.Disk_IO, 1 << 30))), clWindowText);
  if (d.State == 0) {
    for (QLabel* x : l) x->hide();
    return;
  }
  for (QLabel* x : l) x->show();
  if (NoFiguresYet(d)) {
    for (QLabel* x : l) x->setText("n/a");
  } else {
    l[0]->setText(smooth ? QString::number(shown) : Zero(d.Entity, 252, 3));
    // A CPU queue the host does not measure comes blank and stays blank.
    l[1]->setText(Zero(d.Entity, 1930, 6).isEmpty() ? QString() : QString::number(int(d.Cpu_Que)));
    l[2]->setText(Zero(d.Entity, 403, 5));
    l[3]->setText(Zero(d.Entity, 273, 19));
  }
  // The queue and disk texts shrink until they fit (not below 6 points).
  for (QLabel* x : {l[1], l[3]}) {
    QFont f = x->font();
    f.setPointSize(std::max(6, l[0]->font().pointSize()));
    f.setBold(true);
    while (f.pointSize() > 6 && QFontMetrics(f).horizontalAdvance(x->text()) > x->width() - 2)
      f.setPointSize(f.pointSize() - 1);
    f.setBold(false);
    x->setFont(f);
  }
}

void TKavoOverviewScreen::Display_Main_Cpu(int cpu) {
  if (!Series_CpuTop || cpu < 0 || cpu > 15) return;
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  if (d.State == 0)
    Series_CpuTop->SetPoint(cpu, 0, QColor());
  else if (d.State >= 2 && d.State <= 5)
    Series_CpuTop->SetPoint(cpu, 100, Qt::black);
  else if (UT_BusyNotAvailable(d.Busy))
    Series_CpuTop->SetPoint(cpu, 0, Q(clBtnFace));
  else
    Series_CpuTop->SetPoint(cpu, d.Busy, Q(UT_GetBusyColorNA(d.Busy)));
  Series_CpuTop->Plot()->replot(QCustomPlot::rpQueuedReplot);
}

namespace {

// The CPU information views: title line, cursor (0 default, 5 left and
// right, 6 left, 7 right), the left axis maximum and the value's field.
enum CiAxis { kAuto, k100, kDiskQueue, k255, kHighPcbs, kTles };
enum CiValue { kInt, kCachePct, kQueue };
struct CiView {
  const char* Title;
  int Cursor;
  CiAxis Axis;
  int Off, W;
  CiValue Kind;
};
const CiView kCi[20] = {
    {"Dispatch Rate", 5, kAuto, 1701, 10, kInt},
    {"Interrupt Percent", 7, k100, 255, 3, kInt},
    {"Disk IOs/Sec", 5, kDiskQueue, 273, 19, kInt},
    {"Cache Hits/Sec", 6, kAuto, 292, 19, kInt},
    {"Cache Hits Percent", 6, k100, 292, 19, kCachePct},
    {"CPU Queue", 5, kAuto, 1930, 6, kQueue},
    {"Low PCBs", 7, k255, 423, 5, kInt},
    {"High PCBs", 7, kHighPcbs, 443, 5, kInt},
    {"TLEs", 7, kTles, 463, 5, kInt},
    {"Process Created", 5, kAuto, 1455, 10, kInt},
    {"Process Deleted", 5, kAuto, 1465, 10, kInt},
    {"Free CIDs", 7, kAuto, 1475, 10, kInt},
    {"ReadLink PrePush Messages", 7, kAuto, 1731, 19, kInt},
    {"ReadLink Messages", 7, kAuto, 1750, 19, kInt},
    {"ReadLink Large Messages", 7, kAuto, 1769, 19, kInt},
    {"ReadLink Cache All", 7, kAuto, 1788, 19, kInt},
    {"ReadLink Cache Control", 0, kAuto, 1807, 19, kInt},
    {"ReadLink Cache None", 0, kAuto, 1826, 19, kInt},
    {"Reply Control Cache", 7, kAuto, 1845, 19, kInt},
    {"Comp Traps/Sec", 6, kAuto, 1919, 11, kInt},
};

// A field as a value of at least 0 (a field that is no number is 0).
double NonNegative(const QByteArray& r, int off, int w) { return std::max(0.0, std::floor(KavoFloat(r, off, w))); }

void SetTitleLine(QCustomPlot* p, const QString& t) {
  if (auto* e = qobject_cast<QCPTextElement*>(p->plotLayout()->element(0, 0))) e->setText(t);
  p->setProperty("kavoTitle", t);
}

// Cursors 5 ("HANDPOINTLR"), 6 ("HANDPOINTL") and 7 ("HANDPOINTR") are
// hands; 0 the default arrow.
void SetCursorNumber(QWidget* w, int n) {
  w->setCursor(KavoHandCursor(n == 5 ? "HANDPOINTLR" : n == 6 ? "HANDPOINTL" : n == 7 ? "HANDPOINTR" : ""));
  w->setProperty("kavoCursor", n);
}

// "#,##0.##": thousands separated, at most two decimals.
QString HashFormat(double v) {
  QString t = QString::number(std::fabs(v), 'f', 2);
  while (t.endsWith('0')) t.chop(1);
  if (t.endsWith('.')) t.chop(1);
  QString whole = t.section('.', 0, 0), frac = t.contains('.') ? "." + t.section('.', 1) : QString();
  for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, ',');
  return (v < 0 ? "-" : "") + whole + frac;
}

// "0,": a whole number with thousands separated.
QString CommaFormat(double v) { return HashFormat(std::nearbyint(v)); }

}  // namespace

void TKavoOverviewScreen::Display_SO_CpuInfo(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  int b = SO->CI_Down();
  const CiView& v = kCi[b];
  const QByteArray& r = d.Entity;
  double value = 0;
  if (!Stateless(d.State) && d.State != 5) {
    SetTitleLine(SO->SO_Chart_CpuInfo, v.Title);
    SetCursorNumber(SO->SO_Chart_CpuInfo, v.Cursor);
    if (v.Kind == kQueue) {
      value = KavoFloat(r, v.Off, v.W);
    } else if (v.Kind == kCachePct) {
      double cache = NonNegative(r, 292, 19), phys = NonNegative(r, 273, 19);
      double sum = cache + phys;
      value = std::floor(cache * 100 / (sum == 0 ? 1 : sum));
    } else {
      value = NonNegative(r, v.Off, v.W);
    }
  }
  SO->Series_CpuInfo->SetPoint(cpu, value, Q(clBlue));
  // The left axis: fixed where the view has a maximum, automatic otherwise
  // and as soon as any value exceeds the maximum.
  // A CPU that is not running leaves the axis as the last running one set it.
  if (!Stateless(d.State) && d.State != 5) {
    double fixed = -1;
    switch (v.Axis) {
      case k100: fixed = 100; break;
      case kDiskQueue: fixed = UT_ScreenThresholds().disk_queue; break;
      case k255: fixed = 255; break;
      case kHighPcbs: fixed = double(KavoInt(r, 443, 5) + KavoInt(r, 448, 5)); break;
      case kTles: fixed = double(KavoInt(r, 468, 5)); break;
      case kAuto: break;
    }
    ci_fixed_ = fixed;
  }
  double fixed = ci_fixed_;
  double top = 0;
  for (int i = 0; i < 16; ++i) top = std::max(top, SO->Series_CpuInfo->Y(i));
  bool automatic = fixed <= 0 || top > fixed;
  SO->SO_Chart_CpuInfo->yAxis->setRange(0, automatic ? std::max(1.0, top * 1.1) : fixed);
  SO->SO_Chart_CpuInfo->setProperty("kavoAxisAuto", automatic);
  SO->SO_Chart_CpuInfo->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoOverviewScreen::SO_SpeedButton_CIClick() {
  if (!SO) return;
  int b = SO->CI_Down();
  QString hint = b == 3 ? "Cache Hits/Sec" : b == 4 ? "Cache Hit Percentage" : b == 19 ? "Comp Traps/Sec" : "";
  SO->SO_Chart_CpuInfo->setToolTip(hint);
  for (int c = 0; c < 16; ++c) Display_SO_CpuInfo(c);
}

QString TKavoOverviewScreen::SO_Chart_CpuInfo_HintToolGetText(int cpu) const {
  if (!SO || cpu < 0 || cpu > 15) return QString();
  double v = SO->Series_CpuInfo->Y(cpu);
  return QStringList{QString(kCi[SO->CI_Down()].Title).trimmed() + " for this cpu = " + HashFormat(v), "",
                     "Left-click to jump to detail (if available)", "Right-click on background to send to Clipboard"}
      .join("\r\n");
}

void TKavoOverviewScreen::SO_Chart_CpuInfoClickSeries(int cpu, Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton || cpu < 0 || cpu > 15) return;
  int v = SO->CI_Down();
  QString where = "$* (" + QString::number(cpu) + ")";
  switch (v) {
    case 1: case 6: case 7: case 8: case 11: case 12: case 13: case 14: case 15: case 16: case 17: case 18:
      return;
    case 9:
    case 10:
      Std.Call("Change_Page", {"14"});
      return;
    case 2:
    case 3:
    case 4:
      Std.Call("Switch_Page_to_DE", {where});
      if (v == 2) Std.Call("SortDescending", {"DE", "14"});
      return;
    case 19:
      Std.Call("Switch_Page_to_PE", {where});
      Std.Call("SortDescending", {"PE", "12"});
      return;
    default: break;
  }
  if (!PR) return;
  PR->TP_StringAlignGrid->clearContents();
  if (v == 0) {
    Std.Top->Load_Grid_Buttons(9);
    Std.Top->TP_Sort = 3;
    Std.Top->TP_Type = 1;
    PR->TP_Type[1]->setChecked(true);
  }
  Std.Call("Change_Page", {"13"});
  UT_SetWidgetColors(PR->TP_Panel_Out, clBtnFace, clWindowText);
  PR->TP_RadioButton[size_t(cpu)]->setChecked(true);
  Std.Top->TP_RadioButton_CPUClick();
}

void TKavoOverviewScreen::Display_SO_TMF(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  bool begin = SO->SO_RadioButton_TMFHome->isChecked();
  double v = Stateless(Std.G_CpuData[size_t(cpu)].State) ? 0
             : begin                                  ? Std.G_TMF_Trans[size_t(cpu)].Begin
                                                      : Std.G_TMF_Trans[size_t(cpu)].Active;
  SO->SO_Chart_TMF->yAxis->setLabel(begin ? "BEGIN-TRANSACTIONS / sec                     "
                                          : "ACTIVE-TRANSACTIONS count                    ");
  SO->Series_TMFRate->SetPoint(cpu, v, Q(clBlue));
  double top = 0;
  for (int i = 0; i < 16; ++i) top = std::max(top, SO->Series_TMFRate->Y(i));
  SO->SO_Chart_TMF->yAxis->setRange(0, std::max(1.0, top * 1.1));
  SO->SO_Chart_TMF->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoOverviewScreen::SO_RadioButton_TMFClick() {
  for (int c = 0; c < 16; ++c) Display_SO_TMF(c);
}

void TKavoOverviewScreen::SO_Chart_TMFClickSeries(int cpu) {
  if (cpu < 0 || cpu > 15) return;
  Std.Call("Switch_Page_to_PE", {"$* (" + QString::number(cpu) + ")"});
  Std.Call("SortDescending", {"PE", "35"});
}

// ------------------------------------------------------------ memory chart

namespace {
struct MemSeries {
  const char* Title;
  int Off, W;
  const char* Label;
};
// Per view the series 4, 3, 2 and 1 (a title of nullptr: a null point).
const char* const kMemTitles[4] = {"Virtual Memory", "Physical Memory", "Locked Memory", "Miscellaneous Memory"};
const MemSeries kMem[4][4] = {
    {{"Allocated (Configured)", 1875, 11, " MBs Allocated (Configured) = "},
     {"Reserved Peak (High Water)", 1886, 11, " MBs Reserved Peak (High Water) ="},
     {"Reserved (In-use)", 1897, 11, " MBs Reserved (in-use) ="},
     {"Available (Free)", 1908, 11, " MBs Available (Free) ="}},
    {{"Total (Installed)", 321, 10, " MBs Total (Installed) = "},
     {"Swappable", 331, 10, " MBs Swappable ="},
     {"Free (Available)", 341, 10, " MBs Free (Available) ="},
     {nullptr, 0, 0, nullptr}},
    {{"Lockable (Available)", 361, 10, " MBs Lockable (Available) = "},
     {"Max Locked (High-water)", 371, 10, " MBs Max Locked (High-water) ="},
     {"Locked (Current)", 351, 10, " MBs Locked (Current) ="},
     {nullptr, 0, 0, nullptr}},
    {{"Unsponsored Memory", 1864, 11, " MBs Unsponsored Memory = "},
     {"Memory Queue", 408, 5, " Memory Queue = "},
     {"Memory Pressure", 403, 5, " Memory Pressure = "},
     {"Page Faults", 381, 10, " Page Faults = "}}};
const QColor kMemColors[3] = {QColor(0, 0, 160), QColor(200, 0, 0), QColor(0, 150, 0)};
}  // namespace

int TKavoOverviewScreen::Mem_View() const {
  if (!SO) return 0;
  return SO->SO_SpeedButton_Mem_Physical->isChecked() ? 1
         : SO->SO_SpeedButton_Mem_Locked->isChecked() ? 2
         : SO->SO_SpeedButton_Mem_Misc->isChecked()   ? 3
                                                      : 0;
}

void TKavoOverviewScreen::Mem1_SetPoint(int cpu, double v, bool null) {
  Mem1_Values[size_t(cpu)] = null ? std::nan("") : v;
  QVector<double> x, y;
  QStringList pub;
  for (int i = 0; i < 16; ++i) {
    double w = Mem1_Values[size_t(i)];
    pub << (std::isnan(w) ? QString("null") : QString::number(w));
    if (std::isnan(w)) continue;
    x << i + 0.3;
    y << w;
  }
  SO->Series_Mem1->setData(x, y, true);
  SO->SO_Chart_Memory->setProperty("kavoSeries_Mem1", pub.join(','));
}

void TKavoOverviewScreen::Display_SO_Mem(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  TKavoBarSeries* bars[3] = {SO->Series_Mem4.get(), SO->Series_Mem3.get(), SO->Series_Mem2.get()};
  int view = Mem_View();
  bool points = view == 0, narrow = view == 3;
  SO->Series_Mem1->setVisible(points);
  if (Stateless(d.State) || d.State == 5) {
    for (TKavoBarSeries* b : bars) b->SetNull(cpu);
    SO->Series_Mem1Bars->SetNull(cpu);
    Mem1_SetPoint(cpu, 0, true);
    for (auto& l : Mem_Labels) l[size_t(cpu)].clear();
    SO->SO_Chart_Memory->replot(QCustomPlot::rpQueuedReplot);
    return;
  }
  SetTitleLine(SO->SO_Chart_Memory, kMemTitles[view]);
  const QByteArray& r = d.Entity;
  double vals[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const MemSeries& m = kMem[view][k];
    QString& label = Mem_Labels[size_t(k)][size_t(cpu)];
    if (!m.Title) {
      label.clear();
      continue;
    }
    vals[k] = std::max(0.0, KavoFloat(r, m.Off, m.W));
    label = "CPU " + QString::number(cpu) + m.Label;
  }
  for (int k = 0; k < 3; ++k) {
    bars[k]->SetTitle(kMem[view][k].Title);
    bars[k]->SetPoint(cpu, vals[k], kMemColors[k]);
  }
  if (points) {
    SO->Series_Mem1->setName(kMem[0][3].Title);
    SO->Series_Mem1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDiamond, QPen(Qt::blue, 2), QBrush(Qt::cyan), 8));
    SO->Series_Mem1Bars->SetNull(cpu);
    Mem1_SetPoint(cpu, vals[3], false);
  } else if (narrow) {
    SO->Series_Mem1Bars->SetTitle(kMem[3][3].Title);
    SO->Series_Mem1Bars->SetPoint(cpu, vals[3], QColor(128, 128, 255));
    Mem1_SetPoint(cpu, 0, true);
  } else {
    SO->Series_Mem1Bars->SetNull(cpu);
    Mem1_SetPoint(cpu, 0, true);
  }
  SO->SO_Chart_Memory->setProperty("kavoMem1Kind", points ? "points" : narrow ? "bars" : "null");
  SO->Series_Mem1Bars->SetInLegend(narrow);
  if (points)
    SO->Series_Mem1->addToLegend();
  else
    SO->Series_Mem1->removeFromLegend();
  // The share of allocated virtual memory in use turns the "Mem" button
  // orange or red; only a restart of the standard requests turns it back.
  if (view == 0) {
    long long alloc = KavoInt(r, 1875, 11), used = KavoInt(r, 1897, 11);
    long long pct = alloc > 0 ? used * 100 / alloc : 0;
    const auto& t = UT_ScreenThresholds();
    if (pct >= t.vm_red)
      UT_SetWidgetColors(SO->SO_SpeedButton_Mem, clBtnFace, clRed);
    else if (pct > t.vm_yellow)
      UT_SetWidgetColors(SO->SO_SpeedButton_Mem, clBtnFace, 0x0080FF);
  }
  double top = 1;
  for (int i = 0; i < 16; ++i) {
    for (TKavoBarSeries* b : bars) top = std::max(top, b->Y(i));
    top = std::max(top, SO->Series_Mem1Bars->Y(i));
    if (!std::isnan(Mem1_Values[size_t(i)])) top = std::max(top, Mem1_Values[size_t(i)]);
  }
  SO->SO_Chart_Memory->yAxis->setRange(0, top * 1.1);
  SO->SO_Chart_Memory->legend->setVisible(true);
  SO->SO_Chart_Memory->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoOverviewScreen::SO_SpeedButton_MemClick() {
  for (int c = 0; c < 16; ++c) Display_SO_Mem(c);
}

QString TKavoOverviewScreen::SO_ChartTool_MemGetText(int series, int cpu) const {
  if (!SO || series < 1 || series > 4 || cpu < 0 || cpu > 15) return QString();
  int k = 4 - series;
  const QString& label = Mem_Labels[size_t(k)][size_t(cpu)];
  if (label.isEmpty()) return QString();
  double v = k < 3 ? (k == 0 ? SO->Series_Mem4 : k == 1 ? SO->Series_Mem3 : SO->Series_Mem2)->Y(cpu)
             : Mem_View() == 3 ? SO->Series_Mem1Bars->Y(cpu)
                               : Mem1_Values[size_t(cpu)];
  return QStringList{label + HashFormat(v), "", "Right-click on background to send to Clipboard"}.join("\r\n");
}

// ------------------------------------------------------------ ServerNet chart

int TKavoOverviewScreen::SNet_Quantity() const {
  if (!SO) return 0;
  return SO->SO_SpeedButton_SNetWriteReq->isChecked()     ? 1
         : SO->SO_SpeedButton_SNetReadBytes->isChecked()  ? 2
         : SO->SO_SpeedButton_SNetWriteBytes->isChecked() ? 3
                                                          : 0;
}

void TKavoOverviewScreen::Display_SO_SNet(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  int q = SNet_Quantity();
  static const char* const kAxis[4] = {"Read Requests per second                    ",
                                       "Write Requests per second                   ",
                                       "Read Bytes per second                       ",
                                       "Write Bytes per second                       "};
  SO->SO_Chart_SNet->yAxis->setLabel(kAxis[q]);
  bool off = Stateless(Std.G_CpuData[size_t(cpu)].State);
  TKavoBarSeries* series = SO->Series_SNet[size_t(cpu)].get();
  for (int i = 0; i < 16; ++i) {
    const SNet_def& n = Std.G_SNet_Data[size_t(cpu)][size_t(i)];
    long long v = off ? 0 : q == 1 ? n.Write_Req : q == 2 ? n.Read_Bytes : q == 3 ? n.Write_Bytes : n.Read_Req;
    TColor c = Std.Cpu_Colors[size_t(cpu)];
    series->SetPoint(i, double(v), v > 0 && c != Std.Cpu_Colors[16] ? Q(c) : QColor());
  }
  double top = 1;
  for (const auto& s : SO->Series_SNet)
    for (int i = 0; i < 16; ++i) top = std::max(top, s->Y(i));
  SO->SO_Chart_SNet->yAxis->setRange(0, top * 1.1);
  SO->SO_Chart_SNet->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoOverviewScreen::SO_SpeedButton_SNetClick() {
  if (!SO) return;
  QToolButton* b[4] = {SO->SO_SpeedButton_SNetReadReq, SO->SO_SpeedButton_SNetWriteReq,
                       SO->SO_SpeedButton_SNetReadBytes, SO->SO_SpeedButton_SNetWriteBytes};
  SO->SO_Chart_SNet->setToolTip(QStringList{b[SNet_Quantity()]->toolTip(), "", "Left-click on bar to get detail",
                                            "Right-click on background to send to Clipboard"}
                                    .join("\r\n"));
  for (int c = 0; c < 16; ++c) Display_SO_SNet(c);
}

void TKavoOverviewScreen::SO_Chart_SNetClickSeries(int series_cpu, int x, Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton || series_cpu < 0 || series_cpu > 15 || x < 0 || x > 15) return;
  UT_SetWidgetColors(SO->SO_Panel_Hist2, Std.Cpu_Colors[size_t(series_cpu)], clBlack);
  UT_Set_PopupColor(SO->SO_Panel_Hist2_Info);
  SO->SO_Panel_Hist2_Info->setText(" From CPU " + TwoDigits(x) + " To CPU " + TwoDigits(series_cpu) +
                                   " reported : " + CommaFormat(SO->Series_SNet[size_t(series_cpu)]->Y(x)));
  SO->SO_Panel_Hist2->adjustSize();
}

void TKavoOverviewScreen::SO_Chart_SNetMouseDown(Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton) return;
  hint_off(SO->SO_Chart_SNet);
  SO->SO_Panel_Hist2->raise();
  SO->SO_Panel_Hist2->show();
}

void TKavoOverviewScreen::SO_Chart_SNetMouseUp() {
  if (!SO) return;
  SO->SO_Panel_Hist->hide();
  SO->SO_Panel_Hist2->hide();
  hint_on(SO->SO_Chart_SNet);
  Reset_Hist2();
}

void TKavoOverviewScreen::Reset_Hist2() {
  UT_SetWidgetColors(SO->SO_Panel_Hist2, clBtnHighlight, clWindowText);
  UT_Set_PopupColor(SO->SO_Panel_Hist2_Info);
  SO->SO_Panel_Hist2_Info->setText("Missed");
  SO->SO_Panel_Hist2->adjustSize();
}

void TKavoOverviewScreen::hint_off(QCustomPlot* c) {
  if (c->property("kavoHintOff").toBool()) return;
  c->setProperty("kavoHintSaved", c->toolTip());
  c->setProperty("kavoHintOff", true);
  c->setToolTip(QString());
}

void TKavoOverviewScreen::hint_on(QCustomPlot* c) {
  if (!c->property("kavoHintOff").toBool()) return;
  c->setToolTip(c->property("kavoHintSaved").toString());
  c->setProperty("kavoHintOff", false);
}

// ------------------------------------------------------------ history detail

void TKavoOverviewScreen::SO_Chart_BusyHistMouseDown(Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton) return;
  hint_off(SO->SO_Chart_BusyHist);
  SO->SO_Panel_Hist2->raise();
  SO->SO_Panel_Hist2->show();
}

void TKavoOverviewScreen::SO_Chart_BusyHistClickSeries(int series, int a, Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton || series < 0 || series > 16 || a < 0 || a > 200) return;
  SO->SO_Panel_Hist->hide();
  SO->SO_Panel_Hist2->hide();
  qint64 t = hist_ ? hist_->TimeMs[size_t(a)] : 0;
  QString when = t ? QDateTime::fromMSecsSinceEpoch(t).toString("hh:mm:ss") : QString();
  double v = Hist_Shown[size_t(series)][size_t(a)];
  if (series == 16) {
    QString text = t == 0 ? QString("Not yet measured")
                   : v > 0 ? " TMF at " + when + " reported " + HashFormat(v) + " TPS "
                           : " TMF at " + when + " reported" + " 0 TPS ";
    SO->SO_Panel_Hist2_Info->setText(text);
    UT_Set_PopupColor(SO->SO_Panel_Hist2_Info);
    UT_SetWidgetColors(SO->SO_Panel_Hist2, clBlack, clWhite);
    SO->SO_Panel_Hist2->adjustSize();
    SO->SO_Panel_Hist2->raise();
    SO->SO_Panel_Hist2->show();
    return;
  }
  if (v == 0) {
    Reset_Hist2();
    return;
  }
  UT_SetWidgetColors(SO->SO_Panel_Hist, Std.Cpu_Colors[size_t(series)], clBlack);
  UT_Set_PopupColor(SO->SO_Panel_Hist_Info);
  UT_Set_PopupColor(SO->SO_Panel_Hist_Data);
  SO->SO_Panel_Hist_Info->setText(" CPU " + TwoDigits(series) + " at " + when + " reported " + HashFormat(v) +
                                  "% busy ");
  for (int k = 0; k < 6; ++k) {
    QByteArray e = hist_ ? hist_->Top[size_t(series)][size_t(a)][size_t(k)] : QByteArray();
    e = e.leftJustified(33, ' ');
    auto& row = SO->SO_Panel_HistRow[size_t(k)];
    bool blank_cpu = e.mid(0, 2).trimmed().isEmpty();
    row[0]->setText(blank_cpu ? QString() : QString::fromLatin1(e.mid(0, 2)) + "," + QString::fromLatin1(e.mid(2, 5)));
    row[1]->setText(QString::fromLatin1(e.mid(7, 8)).trimmed());
    row[2]->setText(QString::fromLatin1(e.mid(20, 8)).trimmed());
    row[3]->setText(LB_TrimZero(e.mid(15, 5), 5));
    row[4]->setText(e.mid(28, 5).trimmed().isEmpty() ? QString() : LB_TrimZero(e.mid(28, 5), 5));
  }
  SO->SO_Panel_Hist->adjustSize();
  SO->SO_Panel_Hist->raise();
  SO->SO_Panel_Hist->show();
}

void TKavoOverviewScreen::SO_Chart_BusyHistMouseUp() {
  if (!SO) return;
  SO->SO_Panel_Hist->hide();
  SO->SO_Panel_Hist2->hide();
  hint_on(SO->SO_Chart_BusyHist);
  Reset_Hist2();
}

// ------------------------------------------------------------ blink, pop-up, logo

void TKavoOverviewScreen::SO_BlinkTimer() {
  if (!SO) return;
  Blink_On = !Blink_On;
  for (int c = 0; c < 16; ++c)
    for (QLabel* l : {SO->SO_RzLabel_Busy[size_t(c)], SO->SO_RzLabel_Que[size_t(c)], SO->SO_RzLabel_Mem[size_t(c)],
                      SO->SO_RzLabel_Disk[size_t(c)]}) {
      if (!l->property("kavoBlink").toBool()) continue;
      // The text shows and hides on its black face.
      UT_SetWidgetColors(l, clBlack, Blink_On ? clBlack : clWhite);
    }
}

void TKavoOverviewScreen::WireChart(QCustomPlot* chart) {
  if (!chart) return;
  connect(chart, &QCustomPlot::mousePress, this, [this, chart](QMouseEvent* e) {
    ChartMouseDown(chart);
    if (e->button() == Qt::RightButton && !chart->plottableAt(e->position(), false))
      ChartClickBackground(chart, e->button(), e->globalPosition().toPoint());
  });
}

void TKavoOverviewScreen::ChartMouseDown(QCustomPlot*) { Chart_Time_Ms = TandemNow(); }

void TKavoOverviewScreen::ChartClickBackground(QCustomPlot* chart, Qt::MouseButton b, const QPoint& global) {
  if (b != Qt::RightButton || !Main_PopupMenu_Chart) return;
  Chart_Remembered = chart;
  Main_PopupMenu_Chart->popup(global);
}

void TKavoOverviewScreen::Main_PopupItem_Click(int item) {
  QString at = QDateTime::fromMSecsSinceEpoch(Chart_Time_Ms).toString("yyyy/MM/dd hh:mm:ss");
  switch (item) {
    case 0:
      if (Chart_Remembered) {
        UT_CopyChartToClipboard(Chart_Remembered, SystemName(), QDateTime::fromMSecsSinceEpoch(TandemNow()));
        Chart_Remembered->setProperty("kavoCopied", true);
      }
      break;
    case 1: Std.Call("Switch_Page_To_HD", {at}); break;
    case 2: Std.Call("Switch_Page_To_HC", {at}); break;
    case 3: Std.Call("Switch_Page_To_HP", {at}); break;
    default: break;
  }
}

void TKavoOverviewScreen::Main_Image_GreymarshMouseDown(Qt::MouseButton b) {
  if (b == Qt::LeftButton && AlarmState() != 0) {
    Std.Call("Change_Page", {"79"});
    return;
  }
  if (b != Qt::LeftButton && b != Qt::RightButton) return;
  if (!Lunch_Panel_Lunch) {
    Std.Call("Lunch_Panel_Lunch", {"toggle"});
    return;
  }
  Lunch_Panel_Lunch->resize(int(std::lround(310 * ScaleFactor)), Lunch_Panel_Lunch->height());
  if (auto* w = Lunch_Panel_Lunch->findChild<QLabel*>("Lunch_Panel_Where")) w->clear();
  Lunch_Panel_Lunch->raise();
  Lunch_Panel_Lunch->setVisible(!Lunch_Panel_Lunch->isVisible());
}

void TKavoOverviewScreen::Main_Chart_TopClickSeries(int cpu, Qt::MouseButton b) {
  if (b != Qt::LeftButton || !PR || cpu < 0 || cpu > 15 || !PR->TP_RadioButton[size_t(cpu)]->isEnabled()) return;
  SO_CpuPress(cpu, 0);
}

void TKavoOverviewScreen::WireOverviewCharts() {
  // The CPU information bars: their drill-down and mark tip.
  connect(SO->SO_Chart_CpuInfo, &QCustomPlot::plottableClick, this,
          [this](QCPAbstractPlottable* p, int, QMouseEvent* e) {
            for (int c = 0; c < 16; ++c)
              if (SO->Series_CpuInfo->Bars(c) == p) SO_Chart_CpuInfoClickSeries(c, e->button());
          });
  connect(SO->SO_Chart_CpuInfo, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    QCPAbstractPlottable* p = SO->SO_Chart_CpuInfo->plottableAt(e->position(), false);
    for (int c = 0; c < 16; ++c)
      if (p && SO->Series_CpuInfo->Bars(c) == p) {
        QToolTip::showText(e->globalPosition().toPoint(), SO_Chart_CpuInfo_HintToolGetText(c), SO->SO_Chart_CpuInfo);
        return;
      }
  });
  connect(SO->SO_Chart_Memory, &QCustomPlot::mouseMove, this, [this](QMouseEvent* e) {
    QCPAbstractPlottable* p = SO->SO_Chart_Memory->plottableAt(e->position(), false);
    if (!p) return;
    int cpu = int(std::lround(SO->SO_Chart_Memory->xAxis->pixelToCoord(e->position().x())));
    int series = p == SO->Series_Mem1 ? 1 : 0;
    for (int c = 0; c < 16 && !series; ++c) {
      if (SO->Series_Mem4->Bars(c) == p) series = 4;
      if (SO->Series_Mem3->Bars(c) == p) series = 3;
      if (SO->Series_Mem2->Bars(c) == p) series = 2;
      if (SO->Series_Mem1Bars->Bars(c) == p) series = 1;
    }
    QString t = SO_ChartTool_MemGetText(series, std::clamp(cpu, 0, 15));
    if (!t.isEmpty()) QToolTip::showText(e->globalPosition().toPoint(), t, SO->SO_Chart_Memory);
  });
  connect(SO->SO_Chart_TMF, &QCustomPlot::plottableClick, this, [this](QCPAbstractPlottable* p, int, QMouseEvent*) {
    for (int c = 0; c < 16; ++c)
      if (SO->Series_TMFRate->Bars(c) == p) SO_Chart_TMFClickSeries(c);
  });
  // ServerNet and history details show while the button is held.
  auto at_mouse = [this](QWidget* panel, QMouseEvent* e, QWidget* chart) {
    QPoint p = chart->mapTo(SO, e->position().toPoint()) + QPoint(12, 12);
    panel->move(std::clamp(p.x(), 0, std::max(0, SO->width() - panel->width())),
                std::clamp(p.y(), 0, std::max(0, SO->height() - panel->height())));
  };
  connect(SO->SO_Chart_SNet, &QCustomPlot::mousePress, this, [this, at_mouse](QMouseEvent* e) {
    SO_Chart_SNetMouseDown(e->button());
    QCPAbstractPlottable* p = SO->SO_Chart_SNet->plottableAt(e->position(), false);
    for (int c = 0; c < 16 && p; ++c)
      for (int i = 0; i < 16; ++i)
        if (SO->Series_SNet[size_t(c)]->Bars(i) == p) SO_Chart_SNetClickSeries(c, i, e->button());
    at_mouse(SO->SO_Panel_Hist2, e, SO->SO_Chart_SNet);
  });
  connect(SO->SO_Chart_SNet, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { SO_Chart_SNetMouseUp(); });
  connect(SO->SO_Chart_BusyHist, &QCustomPlot::mousePress, this, [this, at_mouse](QMouseEvent* e) {
    SO_Chart_BusyHistMouseDown(e->button());
    auto* g = qobject_cast<QCPGraph*>(SO->SO_Chart_BusyHist->plottableAt(e->position(), false));
    if (g) {
      int series = -1;
      for (int i = 0; i < 17; ++i)
        if (SO->Series_Hist[size_t(i)] == g) series = i;
      int a = int(std::lround(SO->SO_Chart_BusyHist->xAxis->pixelToCoord(e->position().x())));
      if (series >= 0) SO_Chart_BusyHistClickSeries(series, std::clamp(a, 0, 200), e->button());
    }
    at_mouse(SO->SO_Panel_Hist, e, SO->SO_Chart_BusyHist);
    at_mouse(SO->SO_Panel_Hist2, e, SO->SO_Chart_BusyHist);
  });
  connect(SO->SO_Chart_BusyHist, &QCustomPlot::mouseRelease, this,
          [this](QMouseEvent*) { SO_Chart_BusyHistMouseUp(); });
}

void TKavoOverviewScreen::Main_Timer_SOTimer() {
  ++blink_;
  for (int c = 0; c < 16; ++c) {
    CpuData_def& d = Std.G_CpuData[size_t(c)];
    if (Std.Chart_Smoothing) {
      d.Busy_Shown += d.Busy_Step;
      double lo = std::min(d.Busy, d.Busy_Prev), hi = std::max(d.Busy, d.Busy_Prev);
      d.Busy_Shown = std::clamp(d.Busy_Shown, lo, hi);
      Display_SO_Cpu(c);
    }
  }
}

void TKavoOverviewScreen::UT_Set_ChartColor(int cpu, TColor c) {
  if (cpu < 0 || cpu > 16) return;
  if (cpu < 16 && SO) {
    QLabel* l = SO->SO_Label[size_t(cpu)];
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Q(c));
    l->setPalette(p);
    l->setProperty("kavoFore", UT_ColorName(c));
    SO->Series_Hist[size_t(cpu)]->setPen(QPen(Q(c), 2));
  }
  Std.Cpu_Colors[size_t(cpu)] = c;
}

void TKavoOverviewScreen::Display_SO_BusyHist() {
  if (!SO || !hist_) return;
  const TKavoDynHistory& h = *hist_;
  QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
  for (int i = 0; i <= 200; i += 40)
    ticks->addTick(i, h.TimeMs[size_t(i)] ? QDateTime::fromMSecsSinceEpoch(h.TimeMs[size_t(i)]).toString("hh:mm")
                                          : QString(6, ' '));
  SO->SO_Chart_BusyHist->xAxis->setTicker(ticks);
  for (int c = 0; c < 16; ++c) {
    QCPGraph* g = SO->Series_Hist[size_t(c)];
    g->setPen(QPen(Q(Std.Cpu_Colors[size_t(c)]), 1.5));
    bool on = SO->SO_CheckBox[size_t(c)]->isChecked();
    for (int i = 0; i <= 200; ++i) {
      int v = on ? h.Busy[size_t(c)][size_t(i)] : 0;
      // A not-available value leaves the point as it was.
      if (UT_BusyNotAvailable(v)) continue;
      Hist_Shown[size_t(c)][size_t(i)] = v;
    }
    QVector<double> x(201), y(201);
    for (int i = 0; i <= 200; ++i) {
      x[i] = i;
      y[i] = Hist_Shown[size_t(c)][size_t(i)];
    }
    g->setData(x, y, true);
    g->setVisible(!SO->SO_Label[size_t(c)]->isHidden() || Std.G_CpuData[size_t(c)].State != 0);
  }
  QCPGraph* tmf = SO->Series_Hist[16];
  tmf->setPen(QPen(Qt::black, 1.5));
  bool tmf_on = SO->SO_CheckBox_TMF->isChecked();
  double top = 0;
  QVector<double> x(201), y(201);
  for (int i = 0; i <= 200; ++i) {
    double v = tmf_on ? h.TmfRate100[size_t(i)] / 100.0 : 0;
    Hist_Shown[16][size_t(i)] = v;
    x[i] = i;
    y[i] = v;
    top = std::max(top, v);
  }
  tmf->setData(x, y, true);
  tmf->setVisible(tmf_on);
  SO->SO_Chart_BusyHist->yAxis2->setVisible(tmf_on);
  SO->SO_Chart_BusyHist->yAxis2->setRange(0, std::max(4.0, top) + 1);
  SO->SO_Chart_BusyHist->replot(QCustomPlot::rpQueuedReplot);
}

void TKavoOverviewScreen::Display_SO_Process() {
  if (!SO) return;
  for (int i = 0; i < 19; ++i) {
    const ProcData_SO_def& p = Std.G_ProcData_SO[size_t(i)];
    const auto& L = p.Labels;
    if (!p.Used) {
      for (QLabel* l : L)
        if (l) l->hide();
      continue;
    }
    const QByteArray& r = p.Row;
    for (QLabel* l : L) l->show();
    L[0]->setCursor(Qt::PointingHandCursor);
    L[1]->setCursor(Qt::PointingHandCursor);
    L[0]->setText(QString::fromLatin1(r.mid(1, 2)) + "," + QString::fromLatin1(r.mid(3, 5)));
    L[1]->setText(Trim(r, 8, 8));
    L[2]->setText(Zero(r, 18, 5));
    L[3]->setText(QString(r[28] == 'T' ? "P" : "  ") + (r[30] == 'T' ? "F" : "  ") + (r[29] == 'T' ? "R" : "  "));
    L[4]->setText(QString::fromLatin1(r.mid(118, 8)));
    L[5]->setText(Zero(r, 37, 6));
    QString frame = r.mid(23, 5) == r.mid(18, 5) ? "black" : p.Type == 3 ? "yellow" : "red";
    L[2]->setStyleSheet("QLabel { border: 1px solid " + frame + "; }");
    L[2]->setProperty("kavoFrame", frame);
    QByteArray t = r.mid(16, 2);
    QString what = t == "03" ? "Disk File Measurement" : "Process Detail Measurement";
    QString kind = t == "03" ? "Disk Name" : t == "04" ? "Tape Name" : "Process Name";
    L[1]->setToolTip(kind + "\r\n\r\nLeft-click to jump to " + what + "\r\nRight-click to display Actions Menu");
    L[0]->setToolTip("Cpu,Pin\r\n\r\nLeft-click to jump to " + what + "\r\nRight-click to display Actions Menu");
  }
  int tag = SO->SO_RzPanel_ProcDetail->property("Tag").toInt();
  if (SO->SO_RzPanel_ProcDetail->isVisible() && tag >= 0 && tag <= 18) SO_RzLabel_CpuPinMouseEnter(tag);
}

void TKavoOverviewScreen::SO_RzLabel_CpuPinMouseEnter(int row) {
  if (!SO || !ProcessDetailHint) return;
  QWidget* panel = SO->SO_RzPanel_ProcDetail;
  panel->setProperty("Tag", -1);
  if (row < 0 || row > 18) return;
  const ProcData_SO_def& p = Std.G_ProcData_SO[size_t(row)];
  const QByteArray& r = p.Row;
  if (r.mid(1, 2).trimmed().isEmpty()) return;
  panel->setProperty("Tag", row);
  auto set = [&](const char* n, const QString& t) { SO->Detail.value(QString("SO_RzLabel_") + n)->setText(t); };
  set("cpupin", Trim(r, 1, 2) + "," + Trim(r, 3, 5));
  set("Name", Trim(r, 8, 8));
  set("Busy", Zero(r, 37, 6) + "%");
  set("PFR", QString(r[28] == 'T' ? "P" : "   ") + (r[30] == 'T' ? "F" : "   ") + (r[29] == 'T' ? "R" : "   "));
  set("Type", p.PT.trimmed());
  set("Wait", "%" + Trim(r, 34, 3));
  set("Owner", Trim(r, 74, 12));
  set("Login", Trim(r, 86, 32));
  set("Memory", Zero(r, 63, 11) + " MB");
  set("File", r[33] == '2' ? Trim(r, 173, 47) : Trim(r, 126, 47));
  set("Create", LB_BBDateTimeToDateTimeDisplay(r.mid(267, 20)));
  set("Ancestor", Trim(r, 327, 18));
  set("HomeTerm", Trim(r, 220, 47));
  set("Primary", r[0] == 'P' ? "X" : "");
  set("Backup", r[0] == 'P' ? "" : "X");
  set("IPri", Zero(r, 23, 5));
  set("CPri", Zero(r, 18, 5));
  UT_SetWidgetColors(panel, 0xE1FFFF, clBlack);
  QLabel* anchor = SO->ProcRow[size_t(row)][0];
  panel->adjustSize();
  QPoint at = anchor->mapTo(SO, QPoint(anchor->width() + 4, 0));
  panel->move(std::min(at.x(), SO->width() - panel->width()), std::max(0, at.y() - panel->height() / 2));
  panel->raise();
  panel->show();
}

void TKavoOverviewScreen::SO_RzLabel_CpuPinMouseLeave(int) {
  if (SO) SO->SO_RzPanel_ProcDetail->hide();
}

void TKavoOverviewScreen::SO_RzLabel_NameMouseDown(int row, Qt::MouseButton b, const QPoint& global) {
  if (!SO || row < 0 || row > 18) return;
  SO->SO_RzPanel_ProcDetail->hide();
  const ProcData_SO_def& p = Std.G_ProcData_SO[size_t(row)];
  const QByteArray& r = p.Row;
  QString name = p.Labels[1]->text().trimmed();
  if (name.isEmpty() || name == "$MONITOR" || name == "$VIRTUAL" || name == "$MSENGER") name = p.Labels[0]->text();
  name = name.trimmed();
  bool ok = false;
  int pri = p.Labels[2]->text().trimmed().toInt(&ok);
  Selected_Process = {name, Trim(r, 1, 2), Trim(r, 220, 47), Trim(r, 74, 12), Trim(r, 126, 47), Trim(r, 327, 18),
                      ok ? pri : 0};
  Std.Call("History_Save_Page", {"0"});
  bool disk = p.Type == 3;
  if (b == Qt::LeftButton) {
    Std.Call(disk ? "Switch_Page_to_DF" : "Switch_Page_to_MP", {name});
    return;
  }
  const auto items = KavoPrepareProcessPopup(
      SO->SO_PopupMenu, name, disk ? TKavoPopupRow::DiskTop : TKavoPopupRow::Process, Std.VadAru(), true,
      [this](const QString& routine) { Popup_Go(routine); },
      [this](int action) {
        if (Std.Actions) Std.Actions->Open_Action(action);
      });
  if (Std.RegisterControl)
    for (QAction* a : items) Std.RegisterControl(a);
  SO->SO_PopupMenu->popup(global);
}

void TKavoOverviewScreen::Popup_Go(const QString& routine) {
  KavoProcessPopupGo(Selected_Process, routine, [this](const QString& r, const QStringList& a) { Std.Call(r, a); });
}

void TKavoOverviewScreen::SO_CpuPress(int cpu, int kind) {
  if (!PR || cpu < 0 || cpu > 15) return;
  static const int kCol[4] = {13, 9, 8, 13}, kSort[4] = {0, 3, 4, 0}, kType[4] = {1, 1, 1, 3};
  PR->TP_StringAlignGrid->clearContents();
  Std.Top->Load_Grid_Buttons(kCol[kind]);
  Std.Call("Change_Page", {"13"});
  Std.Top->TP_Sort = kSort[kind];
  Std.Top->TP_Type = kType[kind];
  PR->TP_Type[size_t(Std.Top->TP_Type)]->setChecked(true);
  PR->TP_RadioButton[size_t(cpu)]->setChecked(true);
  Std.Top->TP_RadioButton_CPUClick();
}

void TKavoOverviewScreen::Clear_Screen_SO() {
  if (!SO) return;
  for (QLabel* l : {SO->SO_Panel_Name, SO->SO_Panel_SysNbr, SO->SO_Panel_OSVersion, SO->SO_Panel_State, SO->SO_Panel_Rate})
    l->clear();
  UT_SetWidgetColors(SO->SO_Panel_State, clBtnFace, clWindowText);
  for (int c = 0; c < 16; ++c)
    for (QLabel* l : {SO->SO_RzLabel_Busy[size_t(c)], SO->SO_RzLabel_Que[size_t(c)], SO->SO_RzLabel_Mem[size_t(c)],
                      SO->SO_RzLabel_Disk[size_t(c)]}) {
      l->clear();
      UT_SetWidgetColors(l, clBtnFace, clWindowText);
      l->show();
    }
  for (auto& row : SO->ProcRow) {
    for (QLabel* l : row) l->clear();
    row[2]->setProperty("kavoFrame", "black");
  }
}
