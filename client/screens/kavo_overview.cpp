// The overview page: its hooks, the CPU rows and the main window's CPU
// figures, the busy history, the busiest processes, the blink of a stopped
// CPU's labels, the charts' pop-up and the drill-downs from its labels.
#include "client/screens/kavo_overview.h"

#include <QClipboard>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMenu>
#include <QToolTip>
#include <cmath>
#include <utility>
#include <qcustomplot.h>

#include "client/screens/kavo_chart_clipboard.h"
#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_cpu_pages.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/screens/kavo_top_processes.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_screens;

namespace {

// A field of a top-process row (the 548-byte row of 381).
QString RowTrim(const QByteArray& r, const WIRE_FIELD& f) { return Trim(r, f.offset, f.width); }
QString RowZero(const QByteArray& r, const WIRE_FIELD& f) { return Zero(r, f.offset, f.width); }
QByteArray RowBytes(const QByteArray& r, const WIRE_FIELD& f) { return r.mid(f.offset, f.width); }
// A flag counts as set on the letter T alone. The byte is indexed directly, so the row must reach
// past the field's offset, while the mid() of RowBytes yields a shorter or empty result on a short
// row.
bool RowFlag(const QByteArray& r, const WIRE_FIELD& f) { return r[f.offset] == 'T'; }

}  // namespace

TKavoOverviewScreen::TKavoOverviewScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Selected_Process(std_requests.Selected_Process), Std(std_requests), SO(std_requests.SO),
      PR(std_requests.PR) {
  // Without an overview frame no hooks, charts or pop-up are set up. The timers further down are
  // made in either case, because Busy_Draw stops busy_timer_ without testing it.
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
    // Each item's position is its meaning: Main_PopupItem_Click switches on this index, so the
    // order of the texts and its cases must change together.
    for (int i = 0; i < 4; ++i)
      connect(Main_PopupMenu_Chart->addAction(items[i]), &QAction::triggered, this,
              [this, i] { Main_PopupItem_Click(i); });
    // Qt runs slots in the order they were connected. WireOverviewCharts ran before this loop, so
    // a press on the ServerNet or history chart runs its detail handler first and ChartMouseDown
    // after it.
    for (QCustomPlot* c : {SO->SO_Chart_CPU_Busy, SO->SO_Chart_BusyHist, SO->SO_Chart_CpuInfo, SO->SO_Chart_SNet,
                           SO->SO_Chart_TMF, SO->SO_Chart_Memory})
      WireChart(c);
    // The memory figures that came in while the chart was out of view wait for its Show event,
    // which eventFilter picks up.
    SO->SO_Chart_Memory->installEventFilter(this);
    SO_SpeedButton_SNetClick();
  }
  blink_timer_ = new QTimer(this);
  blink_timer_->setObjectName("SO_Timer_Blink");
  blink_timer_->setInterval(200);
  connect(blink_timer_, &QTimer::timeout, this, [this] { SO_BlinkTimer(); });
  // It runs while a label blinks (SetBlink).
  busy_timer_ = new QTimer(this);
  busy_timer_->setObjectName("SO_Timer_BusyDraw");
  // Starting a single-shot timer that already runs begins its interval again, so the 150 ms count
  // from the latest reply and not from the first.
  busy_timer_->setSingleShot(true);
  busy_timer_->setInterval(150);
  connect(busy_timer_, &QTimer::timeout, this, [this] { Busy_Draw(); });
  // The member's own initialiser leaves zeros, which would read as measured values; NaN marks each
  // point as null until one is set.
  Mem1_Values.fill(std::nan(""));
}

void TKavoOverviewScreen::Enter(int) {
  Std.Refresh_Settings();
  Std.Request_Std_Request();
}

void TKavoOverviewScreen::Leave(int) { Std.Stop_Std_Request(); }

void TKavoOverviewScreen::Settle() { Display_SO_Mem_Due(); }

// The filter just watches: the event is passed on to the base class, so the chart still receives
// its Show.
bool TKavoOverviewScreen::eventFilter(QObject* o, QEvent* e) {
  if (SO && o == SO->SO_Chart_Memory && e->type() == QEvent::Show) Display_SO_Mem_Due();
  return QObject::eventFilter(o, e);
}

void TKavoOverviewScreen::Clear(const QString&, const QStringList&) {
  Std.Absent_Changed();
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
  // The history is kept by address, not copied. It must stay alive after this call, since a click
  // on one of the history check boxes reads it again through Display_SO_BusyHist.
  hist_ = &h;
  hist_now_ = tandem_ms;
  if (SO) {
    SO->SO_Panel_Rate->setText(d.TmfRateText);
    if (d.TmfRateText == "n/a") {
      SO->SO_Panel_State->setText("n/a");
      UT_SetWidgetColors(SO->SO_Panel_State, clBtnFace, clWindowText);
    } else {
      SO->SO_Panel_State->setText(d.TmfStateText);
      // The state number is tested first: any state but 9 is red whatever the percentage. In state
      // 9 a percentage below the yellow threshold keeps the plain face colour, and from there up
      // UT_GetTMFColor chooses.
      TColor c = d.TmfStateNumber != 9 ? clRed
                 : d.TmfPercent < UT_ScreenThresholds().tmf_yellow ? clBtnFace
                                                                    : UT_GetTMFColor(d.TmfPercent);
      UT_SetWidgetColors(SO->SO_Panel_State, c, clWindowText);
    }
  }
  for (int c = 0; c < 16; ++c) {
    CpuData_def& cd = Std.G_CpuData[size_t(c)];
    // The comparison has to come before the two assignments below; after them old and new would be
    // equal and no change would be reported.
    if (cd.State != d.CpuState[size_t(c)] || cd.Busy != d.CpuShown[size_t(c)]) Std.Absent_Changed(c);
    cd.State = d.CpuState[size_t(c)];
    cd.Busy = d.CpuShown[size_t(c)];
    Display_Main_Cpu(c);
  }
  // This stands after the loop so that all 16 entries already hold the probe's state and busy
  // value.
  if (Std.Cpus) Std.Cpus->Display_CS_Totals();
  Display_SO_BusyHist();
}

// ------------------------------------------------------------ overview

void TKavoOverviewScreen::Display_SO_Cpu(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  // This is a reference into the figures shared through Std, so the zeros written below for a
  // stateless CPU stay there for other readers as well.
  CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  if (Stateless(d.State)) {
    d.Busy = 0;
    d.Busy_Shown = 0;
  }
  // A stopped collector or a not-available code draws no busy value.
  bool na = d.State == 5 || UT_BusyNotAvailable(d.Busy);
  bool changed;
  if (na) {
    changed = SO->Series_CPU->SetPoint(cpu, 0, Q(clBtnFace));
  } else if (Std.Chart_Smoothing && d.Busy != 0) {
    // The bar takes the whole part while its colour takes the rounded value: at 41.7 the bar
    // stands at 41 in the colour of 42, and 42 is also the number the busy label shows.
    changed = SO->Series_CPU->SetPoint(cpu, std::floor(d.Busy_Shown),
                                       Q(UT_GetBusyColorNA(int(std::nearbyint(d.Busy_Shown)))));
  } else {
    // A busy value of 0 comes here even with smoothing on, so the bar drops to the ground at once
    // instead of stepping down.
    changed = SO->Series_CPU->SetPoint(cpu, d.Busy, Q(UT_GetBusyColorNA(d.Busy)));
  }
  // The mark is joined with the earlier one: another CPU's changed bar may still wait for the
  // drawing, and an unchanged bar here must not cancel it.
  busy_so_owed_ = busy_so_owed_ || changed;
  Busy_Replot();
  TKavoSteadyLabel* l[4] = {SO->SO_RzLabel_Busy[size_t(cpu)], SO->SO_RzLabel_Que[size_t(cpu)],
                            SO->SO_RzLabel_Mem[size_t(cpu)], SO->SO_RzLabel_Disk[size_t(cpu)]};
  const char* hints[4] = {
      "CPU Busy percent\r\n\r\nLeft-click to jump to Top Processes (Busy) for this CPU",
      "CPU queue depth (Average)\r\n\r\nLeft-click to jump to Top Processes (Ready List) for this CPU",
      "Memory Pressure = frequency of page faults (0 = low / 7 = high)\r\n\r\nLeft-click to jump to Top Processes "
      "(Memory) for this CPU",
      "Physical Disk I/Os per second\r\n\r\nLeft-click to jump to Top Processes (Disks) for this CPU"};
  // A label's font, hint and mark set again as they are change nothing: only
  // a new one is set (a hint set sends its change event even when the same).
  const auto bold = [](QLabel* x, bool on) {
    if (x->testAttribute(Qt::WA_SetFont) && x->font().bold() == on) return;
    QFont f = x->font();
    f.setBold(on);
    x->setFont(f);
  };
  const auto hint = [](QLabel* x, const char* h) {
    if (x->toolTip() != QLatin1String(h)) x->setToolTip(QLatin1String(h));
  };
  // In states 2 to 5 the four labels spell the state, one letter each, in white on black and
  // blinking. The return below keeps the figures from writing over the letters.
  if (d.State >= 2 && d.State <= 5) {
    for (int k = 0; k < 4; ++k) {
      bold(l[k], true);
      l[k]->setText(QString(QChar(kStateLetters[d.State][k])));
      hint(l[k], kStateHints[d.State]);
      SetBlink(l[k], 4 * cpu + k, true);
      UT_SetWidgetColors(l[k], clBlack, clWhite);
      l[k]->show();
    }
    return;
  }
  // Blinking ends before the colours are set, as SO_BlinkTimer repaints each label whose bit is
  // still on and would turn it black again. This also covers state 0, whose labels are hidden
  // further down.
  for (int k = 0; k < 4; ++k) {
    bold(l[k], false);
    SetBlink(l[k], 4 * cpu + k, false);
    hint(l[k], hints[k]);
  }
  bool smooth = Std.Chart_Smoothing;
  int shown = int(std::nearbyint(d.Busy_Shown));
  UT_SetWidgetColors(l[0], smooth ? UT_GetBusyColorNA(shown) : UT_GetBusyColorNA(d.Busy), clWindowText);
  UT_SetWidgetColors(l[1], UT_GetQueColor(int(d.Cpu_Que)), clWindowText);
  UT_SetWidgetColors(l[2], UT_GetMemColor(d.Mem_Pressure), clWindowText);
  // The disk rate is capped at 2 to the power of 30 before it is narrowed, so that a huge count
  // cannot overflow the int and come out negative.
  UT_SetWidgetColors(l[3], UT_GetDiskColor(int(std::min<long long>(d.Disk_IO, 1 << 30))), clWindowText);
  if (d.State == 0) {
    for (QLabel* x : l) x->hide();
    return;
  }
  for (QLabel* x : l) x->show();
  if (NoFiguresYet(d)) {
    for (TKavoSteadyLabel* x : l) x->setText("n/a");
  } else {
    // The texts come from the fields of the raw reply, whereas the colours above use the parsed
    // numbers.
    const auto zero = [&d](const WIRE_FIELD& f) { return Zero(d.Entity, f.offset, f.width); };
    l[0]->setText(smooth ? QString::number(shown) : zero(L202::BUSY));
    // A CPU queue the host does not measure comes blank and stays blank.
    l[1]->setText(zero(L202::CPU_QUEUE_AVERAGE).isEmpty() ? QString() : QString::number(int(d.Cpu_Que)));
    l[2]->setText(zero(L202::MEMORY_PRESSURE));
    l[3]->setText(zero(L202::DISK_IO));
  }
  // The queue and disk texts shrink until they fit (not below 6 points); a
  // label of the text, width and font it was last fitted to is left as it is.
  const int base = l[0]->font().pointSize();
  for (int k : {1, 3}) {
    QLabel* x = l[k];
    FittedFont& was = fitted_[size_t(2 * cpu + (k == 3 ? 1 : 0))];
    // The font is part of the comparison, so a label whose font was changed elsewhere since its
    // last fit is measured again.
    if (was.Text == x->text() && was.Width == x->width() && was.Base == base && was.Font == x->font()) continue;
    QFont f = x->font();
    f.setPointSize(std::max(6, base));
    // The width is measured in bold, which usually runs wider than the plain face, and bold is
    // taken off before the font is set. With a base of 9 points, a text too wide at 9 and 8 but
    // fitting at 7 gets 7; at 6 the loop ends even if the text is still too wide.
    f.setBold(true);
    while (f.pointSize() > 6 && QFontMetrics(f).horizontalAdvance(x->text()) > x->width() - 2)
      f.setPointSize(f.pointSize() - 1);
    f.setBold(false);
    x->setFont(f);
    // The font is read back from the label instead of taken from f, because Qt may resolve a font
    // as it is set, and the next comparison is made with what font() returns.
    was = {x->text(), x->width(), base, x->font()};
  }
}

void TKavoOverviewScreen::Display_Main_Cpu(int cpu) {
  if (!Series_CpuTop || cpu < 0 || cpu > 15) return;
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  // The state decides before the busy value: state 0 has an empty bar without colour, and states 2
  // to 5 a full black one, where the overview's own chart shows no such black bar.
  bool changed;
  if (d.State == 0)
    changed = Series_CpuTop->SetPoint(cpu, 0, QColor());
  else if (d.State >= 2 && d.State <= 5)
    changed = Series_CpuTop->SetPoint(cpu, 100, Qt::black);
  else if (UT_BusyNotAvailable(d.Busy))
    changed = Series_CpuTop->SetPoint(cpu, 0, Q(clBtnFace));
  else
    changed = Series_CpuTop->SetPoint(cpu, d.Busy, Q(UT_GetBusyColorNA(d.Busy)));
  busy_top_owed_ = busy_top_owed_ || changed;
  Busy_Replot();
}

void TKavoOverviewScreen::Busy_Replot() {
  // Between Begin_Cpu_Reply and End_Cpu_Reply the drawing is just noted and End_Cpu_Reply decides
  // when it happens. Callers outside a reply, such as the smoothing tick and the probe, draw at
  // once.
  if (in_reply_ > 0) {
    busy_owed_ = true;
    return;
  }
  Busy_Draw();
}

void TKavoOverviewScreen::Busy_Draw() {
  // Whichever way a drawing comes about, it settles what was held: the timer is stopped and the
  // set of answered CPUs starts empty for the next round.
  busy_timer_->stop();
  busy_owed_ = false;
  answered_ = 0;
  // A chart none of whose bars changed is drawn so already.
  if (SO && std::exchange(busy_so_owed_, false)) KavoReplot(SO->SO_Chart_CPU_Busy);
  if (Series_CpuTop && std::exchange(busy_top_owed_, false)) KavoReplot(Series_CpuTop->Plot());
}

// A count and not a flag, so that nested replies hold the drawing until the outermost one ends.
void TKavoOverviewScreen::Begin_Cpu_Reply() { ++in_reply_; }

void TKavoOverviewScreen::End_Cpu_Reply(int cpu) {
  // An End without its Begin leaves the count at zero; a negative count would let the next reply
  // through as if none were open.
  if (in_reply_ > 0) --in_reply_;
  if (in_reply_ > 0 || !busy_owed_) return;
  // A CPU number outside 0 to 15 gives no bit: it cannot count as an answer, yet its drawing is
  // still held and made.
  const unsigned bit = cpu >= 0 && cpu < 16 ? 1u << cpu : 0;
  const int top = std::min(Std.HighestCpu(), 15);
  // One bit for each CPU up to the highest: with top 3, 2 shifted by 3 is 16, less 1 is 15, the
  // bits of CPUs 0 to 3. Without any CPU the mask is 0, which the test further down takes as
  // complete, so the drawing is made at once.
  const unsigned all = top < 0 ? 0 : (2u << top) - 1;
  // A CPU answering again starts the next refresh: the last one is drawn.
  if ((answered_ & bit) != 0) {
    Busy_Draw();
    // This has to follow Busy_Draw, which empties the set; the answering CPU is then the first one
    // of the new round.
    answered_ = bit;
    return;
  }
  // With CPUs 0 to 3 the mask is 15: after answers of 0, 1 and 2 the set is 7, and the answer of
  // CPU 3 makes it 15 and draws without waiting for the timer.
  if (((answered_ | bit) & all) == all) {
    Busy_Draw();
    return;
  }
  answered_ |= bit;
  busy_timer_->start();
}

// ------------------------------------------------------------ blink, pop-up, logo

void TKavoOverviewScreen::SetBlink(QLabel* l, int bit, bool on) {
  // The bits run up to 4 * 15 + 3 = 63, so the 1 must be 64 bits wide before it is shifted.
  const quint64 b = quint64(1) << bit;
  // A label without its mark passes this test even when it is to be off, so that the property is
  // set once for every label handled here.
  if ((blink_marked_ & b) && ((blinking_ & b) != 0) == on) return;
  blink_marked_ |= b;
  blinking_ = on ? blinking_ | b : blinking_ & ~b;
  l->setProperty("kavoBlink", on);
  // A running timer is left alone: starting it again would begin its 200 ms anew, and frequent
  // calls could hold the blink still.
  if (blinking_ && !blink_timer_->isActive())
    blink_timer_->start();
  else if (!blinking_)
    blink_timer_->stop();
}

void TKavoOverviewScreen::SO_BlinkTimer() {
  if (!SO) return;
  // One phase serves all labels, so they blink in step whenever each of them began.
  Blink_On = !Blink_On;
  for (int c = 0; c < 16 && blinking_; ++c) {
    QLabel* l[4] = {SO->SO_RzLabel_Busy[size_t(c)], SO->SO_RzLabel_Que[size_t(c)], SO->SO_RzLabel_Mem[size_t(c)],
                    SO->SO_RzLabel_Disk[size_t(c)]};
    for (int k = 0; k < 4; ++k) {
      if (!(blinking_ & (quint64(1) << (4 * c + k)))) continue;
      // The text shows and hides on its black face.
      UT_SetWidgetColors(l[k], clBlack, Blink_On ? clBlack : clWhite);
    }
  }
}

void TKavoOverviewScreen::WireChart(QCustomPlot* chart) {
  if (!chart) return;
  connect(chart, &QCustomPlot::mousePress, this, [this, chart](QMouseEvent* e) {
    ChartMouseDown(chart);
    // The pop-up opens just for a right press beside the plotted items. The false asks plottableAt
    // to find items that cannot be selected too, so a press on such a bar does not count as
    // background.
    if (e->button() == Qt::RightButton && !chart->plottableAt(e->position(), false))
      ChartClickBackground(chart, e->button(), e->globalPosition().toPoint());
  });
}

void TKavoOverviewScreen::ChartMouseDown(QCustomPlot*) { Chart_Time_Ms = TandemNow(); }

void TKavoOverviewScreen::ChartClickBackground(QCustomPlot* chart, Qt::MouseButton b, const QPoint& global) {
  if (b != Qt::RightButton || !Main_PopupMenu_Chart) return;
  // popup() returns while the menu is still open; the chosen item is handled later and finds its
  // chart through this member.
  Chart_Remembered = chart;
  Main_PopupMenu_Chart->popup(global);
}

void TKavoOverviewScreen::Main_PopupItem_Click(int item) {
  // The history pages get the time of the press that opened the menu, however long it stayed open.
  // The chart copy below is stamped with the time at which it is made instead.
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
  // An alarm takes over the left button alone; a right press still toggles the panel below.
  if (b == Qt::LeftButton && AlarmState() != 0) {
    Std.Call("Change_Page", {"79"});
    return;
  }
  if (b != Qt::LeftButton && b != Qt::RightButton) return;
  if (!Lunch_Panel_Lunch) {
    Std.Call("Lunch_Panel_Lunch", {"toggle"});
    return;
  }
  // The width follows the scale and the height stays: at a factor of 1.25, 310 becomes 387.5 and
  // is rounded to 388.
  Lunch_Panel_Lunch->resize(int(std::lround(310 * ScaleFactor)), Lunch_Panel_Lunch->height());
  if (auto* w = Lunch_Panel_Lunch->findChild<QLabel*>("Lunch_Panel_Where")) w->clear();
  Lunch_Panel_Lunch->raise();
  Lunch_Panel_Lunch->setVisible(!Lunch_Panel_Lunch->isVisible());
}

void TKavoOverviewScreen::Main_Chart_TopClickSeries(int cpu, Qt::MouseButton b) {
  // A CPU whose button on the processes page is disabled cannot be chosen there, so its bar does
  // not react here either.
  if (b != Qt::LeftButton || !PR || cpu < 0 || cpu > 15 || !PR->TP_RadioButton[size_t(cpu)]->isEnabled()) return;
  SO_CpuPress(cpu, 0);
}

// The handlers use SO without testing it, so this may be called only with an overview frame
// present, as the constructor does.
void TKavoOverviewScreen::WireOverviewCharts() {
  // The CPU information bars: their drill-down and mark tip.
  connect(SO->SO_Chart_CpuInfo, &QCustomPlot::plottableClick, this,
          [this](QCPAbstractPlottable* p, int, QMouseEvent* e) {
            // Each CPU has a bars object of its own, so the clicked object itself tells the CPU
            // and its data index is not needed.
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
    // The CPU is the whole number nearest to the mouse on the axis, 4.6 giving 5. At the edges
    // this can fall just outside the range, hence the clamp where it is used.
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
    // The panel stays inside the overview. The inner maximum keeps the upper bound from going
    // below zero when the panel is larger than the overview, since std::clamp needs its bounds in
    // order.
    panel->move(std::clamp(p.x(), 0, std::max(0, SO->width() - panel->width())),
                std::clamp(p.y(), 0, std::max(0, SO->height() - panel->height())));
  };
  connect(SO->SO_Chart_SNet, &QCustomPlot::mousePress, this, [this, at_mouse](QMouseEvent* e) {
    SO_Chart_SNetMouseDown(e->button());
    QCPAbstractPlottable* p = SO->SO_Chart_SNet->plottableAt(e->position(), false);
    // The search yields both numbers the handler needs: c is the CPU the series belongs to and i
    // the bar within that series.
    for (int c = 0; c < 16 && p; ++c)
      for (int i = 0; i < 16; ++i)
        if (SO->Series_SNet[size_t(c)]->Bars(i) == p) SO_Chart_SNetClickSeries(c, i, e->button());
    // The panel is placed last, because its position depends on its size, which the handlers
    // before may have changed.
    at_mouse(SO->SO_Panel_Hist2, e, SO->SO_Chart_SNet);
  });
  connect(SO->SO_Chart_SNet, &QCustomPlot::mouseRelease, this, [this](QMouseEvent*) { SO_Chart_SNetMouseUp(); });
  connect(SO->SO_Chart_BusyHist, &QCustomPlot::mousePress, this, [this, at_mouse](QMouseEvent* e) {
    SO_Chart_BusyHistMouseDown(e->button());
    // The cast gives null both for a press on empty space and for an item that is not a graph, so
    // one test covers the two.
    auto* g = qobject_cast<QCPGraph*>(SO->SO_Chart_BusyHist->plottableAt(e->position(), false));
    if (g) {
      int series = -1;
      for (int i = 0; i < 17; ++i)
        if (SO->Series_Hist[size_t(i)] == g) series = i;
      // The press is taken to the nearest of the 201 history points and clamped to 0 to 200, as
      // the position can round to a number outside them.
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
      // The clamp stops the steps at the new value. Going from 20 to 50 in steps of 8, the shown
      // value runs 28, 36, 44, and then 52 is held at 50; further ticks leave it there.
      d.Busy_Shown = std::clamp(d.Busy_Shown, lo, hi);
      Display_SO_Cpu(c);
    }
  }
}

void TKavoOverviewScreen::UT_Set_ChartColor(int cpu, TColor c) {
  // Index 16 is allowed but reaches just the colour table: it has no CPU label, and
  // Display_SO_BusyHist draws that line in black.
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
  // The check boxes can call this before the first probe has delivered a history.
  if (!SO || !hist_) return;
  const TKavoDynHistory& h = *hist_;
  QSharedPointer<QCPAxisTickerText> ticks(new QCPAxisTickerText);
  // The ticks stand at every fortieth point, six in all. A point whose time is 0 gets blanks, as
  // it would otherwise be labelled with the start of the epoch.
  for (int i = 0; i <= 200; i += 40)
    ticks->addTick(i, h.TimeMs[size_t(i)] ? QDateTime::fromMSecsSinceEpoch(h.TimeMs[size_t(i)]).toString("hh:mm")
                                          : QString(6, ' '));
  SO->SO_Chart_BusyHist->xAxis->setTicker(ticks);
  for (int c = 0; c < 16; ++c) {
    QCPGraph* g = SO->Series_Hist[size_t(c)];
    g->setPen(QPen(Q(Std.Cpu_Colors[size_t(c)]), 1.5));
    bool on = SO->SO_CheckBox[size_t(c)]->isChecked();
    for (int i = 0; i <= 200; ++i) {
      // An unticked CPU is not hidden: its points are taken as 0. Its real values come back from
      // the history when it is ticked again.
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
    // The true tells the plot that the keys are already sorted, which holds because x runs from 0
    // to 200.
    g->setData(x, y, true);
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the whole page is out of view, and the lines would vanish with it.
    g->setVisible(!SO->SO_Label[size_t(c)]->isHidden() || Std.G_CpuData[size_t(c)].State != 0);
  }
  QCPGraph* tmf = SO->Series_Hist[16];
  tmf->setPen(QPen(Qt::black, 1.5));
  bool tmf_on = SO->SO_CheckBox_TMF->isChecked();
  double top = 0;
  QVector<double> x(201), y(201);
  for (int i = 0; i <= 200; ++i) {
    // The rate is stored in hundredths: 250 is drawn as 2.5.
    double v = tmf_on ? h.TmfRate100[size_t(i)] / 100.0 : 0;
    Hist_Shown[16][size_t(i)] = v;
    x[i] = i;
    y[i] = v;
    top = std::max(top, v);
  }
  tmf->setData(x, y, true);
  tmf->setVisible(tmf_on);
  SO->SO_Chart_BusyHist->yAxis2->setVisible(tmf_on);
  // The axis ends one above the highest rate and not below 5: a top of 2.5 gives 0 to 5, a top of
  // 12 gives 0 to 13.
  SO->SO_Chart_BusyHist->yAxis2->setRange(0, std::max(4.0, top) + 1);
  KavoReplot(SO->SO_Chart_BusyHist);
}

void TKavoOverviewScreen::Display_SO_Process() {
  if (!SO) return;
  for (int i = 0; i < 19; ++i) {
    const ProcData_SO_def& p = Std.G_ProcData_SO[size_t(i)];
    const auto& L = p.Labels;
    // An unused row may lack labels, so each is tested here; a row marked as used must have all of
    // them, since the code below does not test.
    if (!p.Used) {
      for (TKavoSteadyLabel* l : L)
        if (l) l->SetShown(false);
      continue;
    }
    using namespace ROW548;
    const QByteArray& r = p.Row;
    for (TKavoSteadyLabel* l : L) l->SetShown(true);
    // A cursor or hint set again as it is changes nothing: only a new one is
    // set (either sends its change event even when the same).
    for (QLabel* l : {L[0], L[1]})
      if (!l->testAttribute(Qt::WA_SetCursor) || l->cursor().shape() != Qt::PointingHandCursor)
        l->setCursor(Qt::PointingHandCursor);
    // The fields go in with their padding, unlike in the hover panel, which trims them.
    L[0]->setText(QString::fromLatin1(RowBytes(r, CPU)) + "," + QString::fromLatin1(RowBytes(r, PIN)));
    L[1]->setText(RowTrim(r, NAME));
    L[2]->setText(RowZero(r, PRIORITY));
    // Blanks stand in for a flag that is off, so that the letters after it keep roughly their
    // place.
    L[3]->setText(QString(RowFlag(r, PRIVILEGED) ? "P" : "  ") + (RowFlag(r, FAULTING) ? "F" : "  ") +
                  (RowFlag(r, READY) ? "R" : "  "));
    L[4]->setText(QString::fromLatin1(RowBytes(r, SHORT_OBJECT)));
    L[5]->setText(RowZero(r, BUSY));
    // A black frame means the priority is still the initial one. The raw bytes are compared, so a
    // difference in padding alone counts as a change.
    QString frame = RowBytes(r, INITIAL_PRIORITY) == RowBytes(r, PRIORITY) ? "black" : p.Type == 3 ? "yellow" : "red";
    // A sheet set again is polished again: only a new frame colour is set.
    const QString sheet = "QLabel { border: 1px solid " + frame + "; }";
    if (L[2]->styleSheet() != sheet) L[2]->setStyleSheet(sheet);
    L[2]->setProperty("kavoFrame", frame);
    QByteArray t = RowBytes(r, CLASS);
    QString what = t == "03" ? "Disk File Measurement" : "Process Detail Measurement";
    QString kind = t == "03" ? "Disk Name" : t == "04" ? "Tape Name" : "Process Name";
    const QString hints[2] = {"Cpu,Pin\r\n\r\nLeft-click to jump to " + what + "\r\nRight-click to display Actions Menu",
                              kind + "\r\n\r\nLeft-click to jump to " + what + "\r\nRight-click to display Actions Menu"};
    for (int k = 0; k < 2; ++k)
      if (L[k]->toolTip() != hints[k]) L[k]->setToolTip(hints[k]);
  }
  int tag = SO->SO_RzPanel_ProcDetail->property("Tag").toInt();
  // The open hover panel is filled again from its row, which may now hold another process; its Tag
  // tells which row that is.
  if (SO->SO_RzPanel_ProcDetail->isVisible() && tag >= 0 && tag <= 18) SO_RzLabel_CpuPinMouseEnter(tag);
}

void TKavoOverviewScreen::SO_RzLabel_CpuPinMouseEnter(int row) {
  if (!SO || !ProcessDetailHint) return;
  QWidget* panel = SO->SO_RzPanel_ProcDetail;
  // The tag is taken back first, so that a return for an empty row leaves no old row for
  // Display_SO_Process to refresh.
  panel->setProperty("Tag", -1);
  if (row < 0 || row > 18) return;
  const ProcData_SO_def& p = Std.G_ProcData_SO[size_t(row)];
  using namespace ROW548;
  const QByteArray& r = p.Row;
  if (RowBytes(r, CPU).trimmed().isEmpty()) return;
  panel->setProperty("Tag", row);
  // The name must be a key of SO->Detail: value() returns a null pointer for a missing one, and
  // the text is set without a test.
  auto set = [&](const char* n, const QString& t) { SO->Detail.value(QString("SO_RzLabel_") + n)->setText(t); };
  set("cpupin", RowTrim(r, CPU) + "," + RowTrim(r, PIN));
  set("Name", RowTrim(r, NAME));
  set("Busy", RowZero(r, BUSY) + "%");
  set("PFR", QString(RowFlag(r, PRIVILEGED) ? "P" : "   ") + (RowFlag(r, FAULTING) ? "F" : "   ") +
                 (RowFlag(r, READY) ? "R" : "   "));
  set("Type", p.PT.trimmed());
  set("Wait", "%" + RowTrim(r, WAIT_STATE));
  set("Owner", RowTrim(r, USER_ID));
  set("Login", RowTrim(r, LOGIN));
  set("Memory", RowZero(r, MEMORY) + " MB");
  set("File", r[PROCESS_TYPE.offset] == '2' ? RowTrim(r, OSS_PATH) : RowTrim(r, OBJECT));
  set("Create", LB_BBDateTimeToDateTimeDisplay(RowBytes(r, CREATED)));
  set("Ancestor", RowTrim(r, ANCESTOR));
  set("HomeTerm", RowTrim(r, HOME_TERMINAL));
  set("Primary", r[PAIR.offset] == 'P' ? "X" : "");
  set("Backup", r[PAIR.offset] == 'P' ? "" : "X");
  set("IPri", RowZero(r, INITIAL_PRIORITY));
  set("CPri", RowZero(r, PRIORITY));
  UT_SetWidgetColors(panel, 0xE1FFFF, clBlack);
  QLabel* anchor = SO->ProcRow[size_t(row)][0];
  // The size has to follow the new texts before the position is worked out from it below.
  panel->adjustSize();
  QPoint at = anchor->mapTo(SO, QPoint(anchor->width() + 4, 0));
  // The panel stands to the right of the row's first label, moved left if it would pass the right
  // edge, and is centred on the label's top without rising above the overview.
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
  // A blank name or one of these three is replaced by the first label's text, so the process is
  // then called by its CPU and PIN.
  if (name.isEmpty() || name == "$MONITOR" || name == "$VIRTUAL" || name == "$MSENGER") name = p.Labels[0]->text();
  name = name.trimmed();
  bool ok = false;
  int pri = p.Labels[2]->text().trimmed().toInt(&ok);
  // This writes through a reference to the family's shared record. It must be filled before the
  // pop-up opens, as Popup_Go reads it when an item is chosen.
  Selected_Process = {name,
                      RowTrim(r, ROW548::CPU),
                      RowTrim(r, ROW548::HOME_TERMINAL),
                      RowTrim(r, ROW548::USER_ID),
                      RowTrim(r, ROW548::OBJECT),
                      RowTrim(r, ROW548::ANCESTOR),
                      ok ? pri : 0};
  Std.Call("History_Save_Page", {"0"});
  bool disk = p.Type == 3;
  // A left press goes straight to the measurement page, while every other button opens the pop-up.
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
  // The tables are indexed by the label pressed: 0 busy, 1 queue, 2 memory, 3 disk. Kind 3, for
  // example, loads column 13 and sets sort 0 and type 3. The kind is not checked, so callers must
  // keep it within 0 to 3.
  static const int kCol[4] = {13, 9, 8, 13}, kSort[4] = {0, 3, 4, 0}, kType[4] = {1, 1, 1, 3};
  PR->TP_StringAlignGrid->clearContents();
  Std.Top->Load_Grid_Buttons(kCol[kind]);
  Std.Call("Change_Page", {"13"});
  Std.Top->TP_Sort = kSort[kind];
  Std.Top->TP_Type = kType[kind];
  PR->TP_Type[size_t(Std.Top->TP_Type)]->setChecked(true);
  PR->TP_RadioButton[size_t(cpu)]->setChecked(true);
  // Setting a radio button from code does not send its clicked signal, so the handler is called
  // directly, after sort, type and CPU are in place.
  Std.Top->TP_RadioButton_CPUClick();
}

void TKavoOverviewScreen::Clear_Screen_SO() {
  if (!SO) return;
  Std.Absent_Changed();  // their labels too
  for (QLabel* l : {SO->SO_Panel_Name, SO->SO_Panel_SysNbr, SO->SO_Panel_OSVersion, SO->SO_Panel_State, SO->SO_Panel_Rate})
    l->clear();
  UT_SetWidgetColors(SO->SO_Panel_State, clBtnFace, clWindowText);
  for (int c = 0; c < 16; ++c)
    for (QLabel* l : {SO->SO_RzLabel_Busy[size_t(c)], SO->SO_RzLabel_Que[size_t(c)], SO->SO_RzLabel_Mem[size_t(c)],
                      SO->SO_RzLabel_Disk[size_t(c)]}) {
      l->clear();
      UT_SetWidgetColors(l, clBtnFace, clWindowText);
      // A CPU in state 0 had its labels hidden, so they are shown again, empty and in the plain
      // colours.
      l->show();
    }
  for (auto& row : SO->ProcRow) {
    for (QLabel* l : row) l->clear();
    row[2]->setProperty("kavoFrame", "black");
  }
}
