// The overview's charts of a CPU's information (its twenty views), TMF,
// memory and ServerNet, with their clicks and the history point details.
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
#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_cursors.h"
#include "client/screens/kavo_cpu_pages.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/screens/kavo_top_processes.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_screens;

namespace {

// The CPU information views: title line, cursor (0 default, 5 left and
// right, 6 left, 7 right), the left axis maximum and the value's field.
enum CiAxis { kAuto, k100, kDiskQueue, k255, kHighPcbs, kTles };
// How Display_SO_CpuInfo turns a field into the bar's height: kInt rounds it down and lifts a
// negative to 0, kQueue takes what KavoFloat gives, fraction included, and kCachePct works out a
// percentage from two fields instead of showing one.
enum CiValue { kInt, kCachePct, kQueue };
// Kind decides whether Off and W are used at all: a kCachePct row carries them too, but its
// percentage reads the CACHE_HITS and DISK_IO fields directly.
struct CiView {
  const char* Title;
  int Cursor;
  CiAxis Axis;
  int Off, W;
  CiValue Kind;
};
// The row number identifies the view: CI_Down() indexes this table, SO_SpeedButton_CIClick picks
// its hints by 3, 4 and 19, and SO_Chart_CpuInfoClickSeries switches on the same numbers. Moving a
// row or putting one in the middle changes what those cases mean, so they must change with it.
// CI_Down() has to stay within 0 to 19.
const CiView kCi[20] = {
    {"Dispatch Rate", 5, kAuto, L202::DISPATCHES.offset, L202::DISPATCHES.width, kInt},
    {"Interrupt Percent", 7, k100, L202::INTERRUPT.offset, L202::INTERRUPT.width, kInt},
    {"Disk IOs/Sec", 5, kDiskQueue, L202::DISK_IO.offset, L202::DISK_IO.width, kInt},
    {"Cache Hits/Sec", 6, kAuto, L202::CACHE_HITS.offset, L202::CACHE_HITS.width, kInt},
    {"Cache Hits Percent", 6, k100, L202::CACHE_HITS.offset, L202::CACHE_HITS.width, kCachePct},
    {"CPU Queue", 5, kAuto, L202::CPU_QUEUE_AVERAGE.offset, L202::CPU_QUEUE_AVERAGE.width, kQueue},
    {"Low PCBs", 7, k255, L202::LOW_PCB.at(1), L202::LOW_PCB.width, kInt},
    {"High PCBs", 7, kHighPcbs, L202::HIGH_PCB.at(1), L202::HIGH_PCB.width, kInt},
    {"TLEs", 7, kTles, L202::TLE.at(1), L202::TLE.width, kInt},
    {"Process Created", 5, kAuto, L202::CREATED.offset, L202::CREATED.width, kInt},
    {"Process Deleted", 5, kAuto, L202::DELETED.offset, L202::DELETED.width, kInt},
    {"Free CIDs", 7, kAuto, L202::FREE_CIDS.offset, L202::FREE_CIDS.width, kInt},
    {"ReadLink PrePush Messages", 7, kAuto, L202::READLINK.at(0), L202::READLINK.width, kInt},
    {"ReadLink Messages", 7, kAuto, L202::READLINK.at(1), L202::READLINK.width, kInt},
    {"ReadLink Large Messages", 7, kAuto, L202::READLINK.at(2), L202::READLINK.width, kInt},
    {"ReadLink Cache All", 7, kAuto, L202::READLINK.at(3), L202::READLINK.width, kInt},
    {"ReadLink Cache Control", 0, kAuto, L202::READLINK.at(4), L202::READLINK.width, kInt},
    {"ReadLink Cache None", 0, kAuto, L202::READLINK.at(5), L202::READLINK.width, kInt},
    {"Reply Control Cache", 7, kAuto, L202::READLINK.at(6), L202::READLINK.width, kInt},
    {"Comp Traps/Sec", 6, kAuto, L202::COMPILER_TRAPS.offset, L202::COMPILER_TRAPS.width, kInt},
};

// A field as a value of at least 0 (a field that is no number is 0).
double NonNegative(const QByteArray& r, int off, int w) { return std::max(0.0, std::floor(KavoFloat(r, off, w))); }

// The visible title changes only if row 0, column 0 of the plot's layout holds a text element; for
// another kind of element the cast gives null. The kavoTitle property is set in both cases.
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
  // The sign comes off here and goes back on at the end, so that the grouping below counts digits
  // alone. 1234567.5 is first "1234567.50", then "1234567.5", and ends as "1,234,567.5".
  QString t = QString::number(std::fabs(v), 'f', 2);
  while (t.endsWith('0')) t.chop(1);
  // With two decimals printed there is a point in the text, which stops the loop above before it
  // can eat zeros of the whole part: "100.00" becomes "100." and here "100".
  if (t.endsWith('.')) t.chop(1);
  QString whole = t.section('.', 0, 0), frac = t.contains('.') ? "." + t.section('.', 1) : QString();
  // The commas go in from the right, so that an insertion does not shift the places still to come.
  // Seven digits give i = 4 and then 1; three digits or fewer skip the loop.
  for (int i = int(whole.size()) - 3; i > 0; i -= 3) whole.insert(i, ',');
  return (v < 0 ? "-" : "") + whole + frac;
}

// "0,": a whole number with thousands separated.
QString CommaFormat(double v) { return HashFormat(std::nearbyint(v)); }

}  // namespace

// Draws one CPU's bar in the chosen view from its stored record, then fits the axis to all sixteen
// bars. The title, the cursor and ci_fixed_ belong to the chart as a whole, so a CPU that is
// stateless or in state 5 leaves them alone and just gets a bar of 0.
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
      // The queue is an average, so its fraction is kept, while the other views show whole
      // numbers.
      value = KavoFloat(r, v.Off, v.W);
    } else if (v.Kind == kCachePct) {
      double cache = NonNegative(r, L202::CACHE_HITS.offset, L202::CACHE_HITS.width),
             phys = NonNegative(r, L202::DISK_IO.offset, L202::DISK_IO.width);
      // Cache hits and disk IOs together are taken as all the reads, and the result is rounded
      // down: 90 hits and 30 IOs give 9000 / 120 = 75. With both at 0 the divisor becomes 1, which
      // makes the result 0 instead of dividing zero by zero.
      double sum = cache + phys;
      value = std::floor(cache * 100 / (sum == 0 ? 1 : sum));
    } else {
      value = NonNegative(r, v.Off, v.W);
    }
  }
  // The new bar must be in the series before the axis is worked out, because the search for the
  // highest value below reads it back from there.
  SO->Series_CpuInfo->SetPoint(cpu, value, Q(clBlue));
  // The left axis: fixed where the view has a maximum, automatic otherwise
  // and as soon as any value exceeds the maximum.
  // A CPU that is not running leaves the axis as the last running one set it.
  if (!Stateless(d.State) && d.State != 5) {
    // A view without a maximum keeps the -1, which the test on fixed <= 0 further down takes as
    // automatic.
    double fixed = -1;
    switch (v.Axis) {
      case k100: fixed = 100; break;
      case kDiskQueue: fixed = UT_ScreenThresholds().disk_queue; break;
      case k255: fixed = 255; break;
      case kHighPcbs:
        // The maximum is the sum of two HIGH_PCB entries, the first of which is the charted value.
        // It comes from this CPU's record, yet the axis serves all sixteen bars, so the running
        // CPU drawn last sets it.
        fixed = double(KavoInt(r, L202::HIGH_PCB.at(1), L202::HIGH_PCB.width) +
                       KavoInt(r, L202::HIGH_PCB.at(2), L202::HIGH_PCB.width));
        break;
      case kTles: fixed = double(KavoInt(r, L202::TLE.at(2), L202::TLE.width)); break;
      case kAuto: break;
    }
    // Kept in a member because a later call for a CPU that is not running has no record to take
    // the maximum from.
    ci_fixed_ = fixed;
  }
  double fixed = ci_fixed_;
  double top = 0;
  for (int i = 0; i < 16; ++i) top = std::max(top, SO->Series_CpuInfo->Y(i));
  // A maximum of 0, as from an empty TLE field, also counts as automatic, since a range from 0 to
  // 0 could not be drawn. With a maximum of 100 a highest bar of 80 leaves the axis at 100, while
  // 120 makes it 132, a tenth above the bar. When all bars are 0 the automatic axis ends at 1.
  bool automatic = fixed <= 0 || top > fixed;
  SO->SO_Chart_CpuInfo->yAxis->setRange(0, automatic ? std::max(1.0, top * 1.1) : fixed);
  SO->SO_Chart_CpuInfo->setProperty("kavoAxisAuto", automatic);
  KavoReplot(SO->SO_Chart_CpuInfo);
}

// A change of view changes what each bar means, so all sixteen are drawn again. Until the last
// call some bars still hold figures of the former view, so only that call's search for the highest
// bar sees the new view alone, and its axis is the one that stays.
void TKavoOverviewScreen::SO_SpeedButton_CIClick() {
  if (!SO) return;
  int b = SO->CI_Down();
  // The numbers are rows of kCi. The other views get an empty string, which takes away the hint
  // left by the view before.
  QString hint = b == 3 ? "Cache Hits/Sec" : b == 4 ? "Cache Hit Percentage" : b == 19 ? "Comp Traps/Sec" : "";
  SO->SO_Chart_CpuInfo->setToolTip(hint);
  for (int c = 0; c < 16; ++c) Display_SO_CpuInfo(c);
}

QString TKavoOverviewScreen::SO_Chart_CpuInfo_HintToolGetText(int cpu) const {
  if (!SO || cpu < 0 || cpu > 15) return QString();
  // The figure is read back from the series, not from the CPU's record, so the hint agrees with
  // the bar on screen even if a newer record has arrived without being drawn.
  double v = SO->Series_CpuInfo->Y(cpu);
  return QStringList{QString(kCi[SO->CI_Down()].Title).trimmed() + " for this cpu = " + HashFormat(v), "",
                     "Left-click to jump to detail (if available)", "Right-click on background to send to Clipboard"}
      .join("\r\n");
}

// Takes a left click on a CPU's bar to the page with the matching detail. The case numbers are
// rows of kCi. Views 0 and 5 have no case of their own and go on below the switch to page 13.
void TKavoOverviewScreen::SO_Chart_CpuInfoClickSeries(int cpu, Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton || cpu < 0 || cpu > 15) return;
  int v = SO->CI_Down();
  // The name pattern and CPU that the two Switch_Page calls are given; CPU 3 makes "$* (3)".
  QString where = "$* (" + QString::number(cpu) + ")";
  switch (v) {
    // These views have no detail page, so the click ends here without touching another page.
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
      // Views 2, 3 and 4 share the page, but only the disk IO view asks for an order as well.
      if (v == 2) Std.Call("SortDescending", {"DE", "14"});
      return;
    case 19:
      Std.Call("Switch_Page_to_PE", {where});
      Std.Call("SortDescending", {"PE", "12"});
      return;
    default: break;
  }
  if (!PR) return;
  // The old rows go first, so that the grid does not show the former CPU's processes under the new
  // choice.
  PR->TP_StringAlignGrid->clearContents();
  // Only Dispatch Rate sets the sort and type of the list; from CPU Queue the page opens with
  // whatever was chosen there before. TP_Type and its radio button are set together because
  // checking the button from code does not run a click handler.
  if (v == 0) {
    Std.Top->Load_Grid_Buttons(9);
    Std.Top->TP_Sort = 3;
    Std.Top->TP_Type = 1;
    PR->TP_Type[1]->setChecked(true);
  }
  Std.Call("Change_Page", {"13"});
  UT_SetWidgetColors(PR->TP_Panel_Out, clBtnFace, clWindowText);
  // setChecked does not emit clicked, so the handler is called by hand on the next line. It has to
  // come second, once the button for the new CPU is down.
  PR->TP_RadioButton[size_t(cpu)]->setChecked(true);
  Std.Top->TP_RadioButton_CPUClick();
}

// Draws one CPU's TMF bar, with the radio button choosing between the begin rate and the active
// count. Here only a stateless CPU is forced to 0; state 5 still shows its stored figure, unlike
// in Display_SO_CpuInfo.
void TKavoOverviewScreen::Display_SO_TMF(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  bool begin = SO->SO_RadioButton_TMFHome->isChecked();
  double v = Stateless(Std.G_CpuData[size_t(cpu)].State) ? 0
             : begin                                  ? Std.G_TMF_Trans[size_t(cpu)].Begin
                                                      : Std.G_TMF_Trans[size_t(cpu)].Active;
  SO->SO_Chart_TMF->yAxis->setLabel(begin ? "BEGIN-TRANSACTIONS / sec                     "
                                          : "ACTIVE-TRANSACTIONS count                    ");
  SO->Series_TMFRate->SetPoint(cpu, v, Q(clBlue));
  // The new point is already in the series, so the highest of the sixteen includes it. A top of 50
  // gives an axis to 55, and all zeros give an axis to 1.
  double top = 0;
  for (int i = 0; i < 16; ++i) top = std::max(top, SO->Series_TMFRate->Y(i));
  SO->SO_Chart_TMF->yAxis->setRange(0, std::max(1.0, top * 1.1));
  KavoReplot(SO->SO_Chart_TMF);
}

// Both quantities are stored for each CPU, so switching between them needs no new request, just a
// redraw. SO is checked in the method called.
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
// Title is the name in the legend, and a null one means the view has no such series. Label is the
// hint's text between the CPU number and the value, which is why each one starts with a blank.
struct MemSeries {
  const char* Title;
  int Off, W;
  const char* Label;
};
// Per view the series 4, 3, 2 and 1 (a title of nullptr: a null point).
const char* const kMemTitles[4] = {"Virtual Memory", "Physical Memory", "Locked Memory", "Miscellaneous Memory"};
// The first index is Mem_View(), the second is k = 4 - series, the same k as in Mem_Labels.
// Columns 0 to 2 are drawn as bars; column 3 is series 1, which is drawn as points in view 0, as
// bars in view 3 and not at all in views 1 and 2.
const MemSeries kMem[4][4] = {
    {{"Allocated (Configured)", L202::VIRTUAL_MEMORY.at(0), L202::VIRTUAL_MEMORY.width, " MBs Allocated (Configured) = "},
     {"Reserved Peak (High Water)", L202::VIRTUAL_MEMORY.at(1), L202::VIRTUAL_MEMORY.width, " MBs Reserved Peak (High Water) ="},
     {"Reserved (In-use)", L202::VIRTUAL_MEMORY.at(2), L202::VIRTUAL_MEMORY.width, " MBs Reserved (in-use) ="},
     {"Available (Free)", L202::VIRTUAL_MEMORY.at(3), L202::VIRTUAL_MEMORY.width, " MBs Available (Free) ="}},
    {{"Total (Installed)", L202::MEMORY.at(0), L202::MEMORY.width, " MBs Total (Installed) = "},
     {"Swappable", L202::MEMORY.at(1), L202::MEMORY.width, " MBs Swappable ="},
     {"Free (Available)", L202::MEMORY.at(2), L202::MEMORY.width, " MBs Free (Available) ="},
     {nullptr, 0, 0, nullptr}},
    {{"Lockable (Available)", L202::MEMORY.at(4), L202::MEMORY.width, " MBs Lockable (Available) = "},
     {"Max Locked (High-water)", L202::MEMORY.at(5), L202::MEMORY.width, " MBs Max Locked (High-water) ="},
     {"Locked (Current)", L202::MEMORY.at(3), L202::MEMORY.width, " MBs Locked (Current) ="},
     {nullptr, 0, 0, nullptr}},
    {{"Unsponsored Memory", L202::UNSPONSORED.offset, L202::UNSPONSORED.width, " MBs Unsponsored Memory = "},
     {"Memory Queue", L202::MEMORY_QUEUE.offset, L202::MEMORY_QUEUE.width, " Memory Queue = "},
     {"Memory Pressure", L202::MEMORY_PRESSURE.offset, L202::MEMORY_PRESSURE.width, " Memory Pressure = "},
     {"Page Faults", L202::PAGE_FAULTS.offset, L202::PAGE_FAULTS.width, " Page Faults = "}}};
// Three colours for k = 0 to 2; series 1 gets its look where it is drawn.
const QColor kMemColors[3] = {QColor(0, 0, 160), QColor(200, 0, 0), QColor(0, 150, 0)};
}  // namespace

// Virtual memory, view 0, is the answer when none of the other three buttons is down, and also
// without a screen. The result indexes kMemTitles and kMem.
int TKavoOverviewScreen::Mem_View() const {
  if (!SO) return 0;
  return SO->SO_SpeedButton_Mem_Physical->isChecked() ? 1
         : SO->SO_SpeedButton_Mem_Locked->isChecked() ? 2
         : SO->SO_SpeedButton_Mem_Misc->isChecked()   ? 3
                                                      : 0;
}

// Stores one CPU's point, or NaN for none, and builds the whole graph again from the sixteen
// stored values, as the graph holds no entry for a CPU without a point. When null is true, v is
// ignored.
void TKavoOverviewScreen::Mem1_SetPoint(int cpu, double v, bool null) {
  Mem1_Values[size_t(cpu)] = null ? std::nan("") : v;
  QVector<double> x, y;
  QStringList pub;
  for (int i = 0; i < 16; ++i) {
    double w = Mem1_Values[size_t(i)];
    pub << (std::isnan(w) ? QString("null") : QString::number(w));
    // The CPU is left out of the graph's data but still appears as "null" in the published list,
    // so a position in that list remains the CPU number.
    if (std::isnan(w)) continue;
    x << i + 0.3;
    y << w;
  }
  // The last argument says that the keys are already in ascending order. They are, since i only
  // grows; adding points in another order would break this.
  SO->Series_Mem1->setData(x, y, true);
  SO->SO_Chart_Memory->setProperty("kavoSeries_Mem1", pub.join(','));
}

// The button's colour is brought up to date even while the chart is hidden. Drawing is put off
// instead: the CPU's bit is set in mem_due_ and stays until the chart is visible. With CPUs 0 and
// 3 waiting the mask is 1 + 8 = 9.
void TKavoOverviewScreen::Display_SO_Mem(int cpu) {
  if (!SO || cpu < 0 || cpu > 15) return;
  Mem_Button_Color(cpu);
  // Off its view (or page) the chart waits: each CPU's figures are drawn
  // from its stored reply when the chart shows.
  mem_due_ |= 1u << cpu;
  if (SO->SO_Chart_Memory->isVisible()) Display_SO_Mem_Due();
}

void TKavoOverviewScreen::Display_SO_Mem_Due() {
  if (!SO || !mem_due_) return;
  // The mask is taken and emptied in one step before any drawing, so a bit set while the loop runs
  // is kept for the next call and not wiped at the end.
  const unsigned due = std::exchange(mem_due_, 0u);
  for (int cpu = 0; cpu < 16; ++cpu)
    if (due & (1u << cpu)) Display_SO_Mem_Cpu(cpu);
}

void TKavoOverviewScreen::Mem_Button_Color(int cpu) {
  // The share of allocated virtual memory in use turns the "Mem" button
  // orange or red; only a restart of the standard requests turns it back.
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  // The figures are virtual memory's, so the colour is judged only while that view is chosen.
  if (Stateless(d.State) || d.State == 5 || Mem_View() != 0) return;
  const QByteArray& r = d.Entity;
  long long alloc = KavoInt(r, L202::VIRTUAL_MEMORY.at(0), L202::VIRTUAL_MEMORY.width),
            used = KavoInt(r, L202::VIRTUAL_MEMORY.at(2), L202::VIRTUAL_MEMORY.width);
  // A whole percentage, rounded down: 799 of 1000 gives 79. An allocation of 0 counts as 0 percent
  // and avoids the division.
  long long pct = alloc > 0 ? used * 100 / alloc : 0;
  const auto& t = UT_ScreenThresholds();
  // The two limits differ at the edge: a share equal to vm_red is already red, while one equal to
  // vm_yellow changes nothing. Below both limits the colour is left as it was, so there is no
  // branch that sets it back.
  if (pct >= t.vm_red)
    UT_SetWidgetColors(SO->SO_SpeedButton_Mem, clBtnFace, clRed);
  else if (pct > t.vm_yellow)
    UT_SetWidgetColors(SO->SO_SpeedButton_Mem, clBtnFace, 0x0080FF);
}

// Draws one CPU's four memory figures in the current view. Series 1 exists in two forms, the graph
// Series_Mem1 and the bars Series_Mem1Bars, and each path through the method clears or sets both
// for this CPU, so that a change of view leaves no remains of the other form.
void TKavoOverviewScreen::Display_SO_Mem_Cpu(int cpu) {
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  // The order matches the columns of kMem: entry k is series 4 - k.
  TKavoBarSeries* bars[3] = {SO->Series_Mem4.get(), SO->Series_Mem3.get(), SO->Series_Mem2.get()};
  int view = Mem_View();
  bool points = view == 0, narrow = view == 3;
  SO->Series_Mem1->setVisible(points);
  if (Stateless(d.State) || d.State == 5) {
    for (TKavoBarSeries* b : bars) b->SetNull(cpu);
    SO->Series_Mem1Bars->SetNull(cpu);
    Mem1_SetPoint(cpu, 0, true);
    // An empty label is what makes SO_ChartTool_MemGetText give no hint, so a CPU without a record
    // has none.
    for (auto& l : Mem_Labels) l[size_t(cpu)].clear();
    KavoReplot(SO->SO_Chart_Memory);
    return;
  }
  SetTitleLine(SO->SO_Chart_Memory, kMemTitles[view]);
  const QByteArray& r = d.Entity;
  double vals[4] = {0, 0, 0, 0};
  for (int k = 0; k < 4; ++k) {
    const MemSeries& m = kMem[view][k];
    QString& label = Mem_Labels[size_t(k)][size_t(cpu)];
    // A series missing from this view keeps the 0 in vals and loses its label, so no hint from the
    // former view is left behind.
    if (!m.Title) {
      label.clear();
      continue;
    }
    vals[k] = std::max(0.0, KavoFloat(r, m.Off, m.W));
    // The value itself is added only when the hint is shown. For CPU 3 the label " MBs Total
    // (Installed) = " and a value of 4096 read "CPU 3 MBs Total (Installed) = 4,096".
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
    // The 0 is only a placeholder: with the last argument true the point is stored as missing.
    Mem1_SetPoint(cpu, 0, true);
  } else {
    SO->Series_Mem1Bars->SetNull(cpu);
    Mem1_SetPoint(cpu, 0, true);
  }
  SO->SO_Chart_Memory->setProperty("kavoMem1Kind", points ? "points" : narrow ? "bars" : "null");
  SO->Series_Mem1Bars->SetInLegend(narrow);
  // Both calls may be repeated for each CPU drawn: QCustomPlot does not add an entry that is
  // already in the legend, and removing one that is absent does nothing.
  if (points)
    SO->Series_Mem1->addToLegend();
  else
    SO->Series_Mem1->removeFromLegend();
  // One axis serves all series and CPUs, so the highest value is looked for in both forms of
  // series 1 as well. Starting at 1 keeps the range from being empty when all values are 0.
  double top = 1;
  for (int i = 0; i < 16; ++i) {
    for (TKavoBarSeries* b : bars) top = std::max(top, b->Y(i));
    top = std::max(top, SO->Series_Mem1Bars->Y(i));
    if (!std::isnan(Mem1_Values[size_t(i)])) top = std::max(top, Mem1_Values[size_t(i)]);
  }
  SO->SO_Chart_Memory->yAxis->setRange(0, top * 1.1);
  SO->SO_Chart_Memory->legend->setVisible(true);
  KavoReplot(SO->SO_Chart_Memory);
}

void TKavoOverviewScreen::SO_SpeedButton_MemClick() {
  if (!SO) return;
  for (int c = 0; c < 16; ++c) Mem_Button_Color(c);
  // Sixteen bits, one for each CPU. If the chart is hidden they simply wait, and the new view is
  // drawn once Display_SO_Mem_Due runs with the chart visible.
  mem_due_ = 0xFFFFu;
  if (SO->SO_Chart_Memory->isVisible()) Display_SO_Mem_Due();
}

QString TKavoOverviewScreen::SO_ChartTool_MemGetText(int series, int cpu) const {
  if (!SO || series < 1 || series > 4 || cpu < 0 || cpu > 15) return QString();
  // Series count down while columns count up: series 4 is column 0 and series 1 is column 3.
  int k = 4 - series;
  const QString& label = Mem_Labels[size_t(k)][size_t(cpu)];
  if (label.isEmpty()) return QString();
  // Column 3 is read from the form it was drawn in, the bars in view 3 and the stored points
  // otherwise. When views 1 and 2 are drawn, its label is emptied, so for them the method has
  // already returned.
  double v = k < 3 ? (k == 0 ? SO->Series_Mem4 : k == 1 ? SO->Series_Mem3 : SO->Series_Mem2)->Y(cpu)
             : Mem_View() == 3 ? SO->Series_Mem1Bars->Y(cpu)
                               : Mem1_Values[size_t(cpu)];
  return QStringList{label + HashFormat(v), "", "Right-click on background to send to Clipboard"}.join("\r\n");
}

// ------------------------------------------------------------ ServerNet chart

int TKavoOverviewScreen::SNet_Quantity() const {
  if (!SO) return 0;
  // Read requests, 0, is the answer when none of the other three buttons is down. The same numbers
  // index kAxis and the button list in SO_SpeedButton_SNetClick.
  return SO->SO_SpeedButton_SNetWriteReq->isChecked()     ? 1
         : SO->SO_SpeedButton_SNetReadBytes->isChecked()  ? 2
         : SO->SO_SpeedButton_SNetWriteBytes->isChecked() ? 3
                                                          : 0;
}

// Draws the sixteen bars of one series. The CPU passed in picks the series and the row of
// G_SNet_Data, while i is the place on the x axis; the click handler names i as the "From" CPU and
// the series as the "To" CPU.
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
    // A bar gets its CPU's colour only with a value above 0 and a colour that differs from entry
    // 16 of Cpu_Colors; otherwise an invalid QColor is passed.
    series->SetPoint(i, double(v), v > 0 && c != Std.Cpu_Colors[16] ? Q(c) : QColor());
  }
  double top = 1;
  // All 256 values are searched, not just the series drawn, because a smaller series must not
  // shrink the axis under the others.
  for (const auto& s : SO->Series_SNet)
    for (int i = 0; i < 16; ++i) top = std::max(top, s->Y(i));
  SO->SO_Chart_SNet->yAxis->setRange(0, top * 1.1);
  KavoReplot(SO->SO_Chart_SNet);
}

void TKavoOverviewScreen::SO_SpeedButton_SNetClick() {
  if (!SO) return;
  // The order must be that of SNet_Quantity(), as its result picks the button whose own hint
  // becomes the first line of the chart's.
  QToolButton* b[4] = {SO->SO_SpeedButton_SNetReadReq, SO->SO_SpeedButton_SNetWriteReq,
                       SO->SO_SpeedButton_SNetReadBytes, SO->SO_SpeedButton_SNetWriteBytes};
  SO->SO_Chart_SNet->setToolTip(QStringList{b[SNet_Quantity()]->toolTip(), "", "Left-click on bar to get detail",
                                            "Right-click on background to send to Clipboard"}
                                    .join("\r\n"));
  for (int c = 0; c < 16; ++c) Display_SO_SNet(c);
}

// Only fills the panel; SO_Chart_SNetMouseDown shows it and SO_Chart_SNetMouseUp hides it. The
// text set here replaces the "Missed" that stands there when no bar is hit.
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
  // The chart's own hint is taken away for as long as the panel is up, and comes back with the
  // release.
  hint_off(SO->SO_Chart_SNet);
  SO->SO_Panel_Hist2->raise();
  SO->SO_Panel_Hist2->show();
}

void TKavoOverviewScreen::SO_Chart_SNetMouseUp() {
  if (!SO) return;
  SO->SO_Panel_Hist->hide();
  SO->SO_Panel_Hist2->hide();
  hint_on(SO->SO_Chart_SNet);
  // Done after hiding, so that "Missed" does not show for a moment, and so that the next press
  // starts from it.
  Reset_Hist2();
}

// Puts the panel back to its text for a press that hits nothing. SO is not tested here, so a
// caller must have done that.
void TKavoOverviewScreen::Reset_Hist2() {
  UT_SetWidgetColors(SO->SO_Panel_Hist2, clBtnHighlight, clWindowText);
  UT_Set_PopupColor(SO->SO_Panel_Hist2_Info);
  SO->SO_Panel_Hist2_Info->setText("Missed");
  SO->SO_Panel_Hist2->adjustSize();
}

void TKavoOverviewScreen::hint_off(QCustomPlot* c) {
  // A second call without hint_on in between must do nothing, or it would save the hint that is
  // already empty over the real one.
  if (c->property("kavoHintOff").toBool()) return;
  c->setProperty("kavoHintSaved", c->toolTip());
  c->setProperty("kavoHintOff", true);
  c->setToolTip(QString());
}

void TKavoOverviewScreen::hint_on(QCustomPlot* c) {
  // The mouse up handlers take no button, so they also run after a press that
  // SO_Chart_SNetMouseDown or SO_Chart_BusyHistMouseDown ignored. Without this test the hint would
  // then be replaced by an old or empty saved text.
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

// Shows the detail of point a. Series 0 to 15 are the CPUs, which fill SO_Panel_Hist with the top
// processes of that moment; 16 is TMF, which needs just a line of text in SO_Panel_Hist2.
void TKavoOverviewScreen::SO_Chart_BusyHistClickSeries(int series, int a, Qt::MouseButton b) {
  if (!SO || b != Qt::LeftButton || series < 0 || series > 16 || a < 0 || a > 200) return;
  // Both panels go first, as at most one of them is shown again below, and none for a CPU value of
  // 0.
  SO->SO_Panel_Hist->hide();
  SO->SO_Panel_Hist2->hide();
  // A time of 0 marks a point that holds no measurement yet; it is also used when there is no
  // history at all.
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
    using namespace ROW33;
    QByteArray e = hist_ ? hist_->Top[size_t(series)][size_t(a)][size_t(k)] : QByteArray();
    // Padding an entry with blanks to the full record length lets the fields be cut out of an
    // empty or short one without further tests: they come out blank.
    e = e.leftJustified(LENGTH, ' ');
    auto bytes = [&e](const WIRE_FIELD& f) { return e.mid(f.offset, f.width); };
    auto& row = SO->SO_Panel_HistRow[size_t(k)];
    // Without this test an unused row would show the comma between two blank fields.
    bool blank_cpu = bytes(CPU).trimmed().isEmpty();
    row[0]->setText(blank_cpu ? QString() : QString::fromLatin1(bytes(CPU)) + "," + QString::fromLatin1(bytes(PIN)));
    row[1]->setText(QString::fromLatin1(bytes(NAME)).trimmed());
    row[2]->setText(QString::fromLatin1(bytes(SHORT_OBJECT)).trimmed());
    row[3]->setText(LB_TrimZero(bytes(BUSY), BUSY.width));
    row[4]->setText(bytes(PRIORITY).trimmed().isEmpty() ? QString() : LB_TrimZero(bytes(PRIORITY), PRIORITY.width));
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
