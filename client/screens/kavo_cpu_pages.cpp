// The CPU pages (CPU Summary, Memory Detail, Process Table, CPU Info): the
// labels of every CPU from its CPU entity reply.
#include "client/screens/kavo_cpu_pages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>
#include <cmath>

#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/net/kavo_session.h"
#include "client/views/kavo_views.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo_screens;

TKavoCpuPagesScreen::TKavoCpuPagesScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Std(std_requests), CPUs(std_requests.CPUs) {}

void TKavoCpuPagesScreen::Enter(int page) {
  Display_Due(page);
  Std.Refresh_Settings();
  Std.Request_Std_Request();
}

void TKavoCpuPagesScreen::Display_Due(int page) {
  if (page == 7 && std::exchange(cs_totals_due_, false)) Display_CS_Totals();
  if (page == 9 && std::exchange(pt_totals_due_, false)) Display_PT_Totals();
  if (page < 7 || page > 10) return;
  const unsigned due = std::exchange(due_[size_t(page - 7)], 0u);
  for (int cpu = 0; cpu < 16; ++cpu)
    if (due & (1u << cpu)) {
      if (page == 10)
        Display_CI_Row(cpu);
      else
        Display_CPU_Page(cpu, page);
    }
}

void TKavoCpuPagesScreen::Settle() {
  for (int page = 7; page <= 10; ++page) Display_Due(page);
}

void TKavoCpuPagesScreen::SystemChanged() {
  ci_load_ = 0;
  ci_rows_ = {};
}

void TKavoCpuPagesScreen::Leave(int) { Std.Stop_Std_Request(); }

namespace {

// How light a colour looks (relative luminance, 0 black to 1 white).
double Lightness(const QColor& c) {
  auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The reply field of each label slot (offset, width) in the CPU entity
// reply, and how it is shown: 'z' LB_TrimZero, 'c' LB_TrimZeroComma,
// 't' trimmed text, 0 computed.
struct SlotField {
  int Off, Width;
  char How;
};
constexpr SlotField S(const WIRE_FIELD& f, char how, int i = 0) { return {f.at(i), f.width, how}; }
using namespace L202;
const SlotField kField[43] = {
    {0, 0, 0},
    S(CPU_TYPE, 't'),
    S(IDLE, 'z'),
    S(INTERRUPT, 'z'),
    S(SEND, 'z'),
    S(OVERHEAD, 'z'),
    S(CREATED, 'z'),
    S(DELETED, 'c'),
    S(FREE_CIDS, 'c'),
    {0, 0, 0},
    S(CPU_QUEUE_AVERAGE, 'z'),
    S(MEMORY_QUEUE_AVERAGE, 'z'),
    {0, 0, 0},
    S(DISK_IO, 'c'),
    S(CACHE_HITS, 'c'),
    {0, 0, 0},
    S(CPU_QUEUE, 'z'),
    {0, 0, 0},
    S(MEMORY, 'c'),
    S(MEMORY, 'c', 1),
    S(MEMORY, 'c', 2),
    S(MEMORY, 'c', 3),
    S(MEMORY, 'c', 5),
    S(MEMORY, 'c', 4),
    S(PAGE_FAULTS, 'c'),
    S(CORRECTABLE_ERRORS, 'c'),
    S(UNCORRECTABLE_ERRORS, 'c'),
    S(MEMORY_PRESSURE, 'z'),
    S(MEMORY_QUEUE, 'z'),
    {0, 0, 0},
    {0, 0, 0},
    S(LOW_PCB, 'z', 1),
    S(LOW_PCB, 'z'),
    S(LOW_PCB, 'z', 2),
    S(LOW_PCB, 'z', 3),
    S(HIGH_PCB, 'z', 1),
    S(HIGH_PCB, 'z'),
    S(HIGH_PCB, 'z', 2),
    S(HIGH_PCB, 'z', 3),
    S(TLE, 'c', 1),
    S(TLE, 'c'),
    S(TLE, 'c', 2),
    S(TLE, 'c', 3),
};

bool IsCpuSlot(int s) { return s == 0 || s == 17 || s == 29; }
// The state label of each page: Type, Physical, Total PCBs.
bool IsStateSlot(int s) { return s == 1 || s == 18 || s == 30; }
const char* NormalHint(int s) {
  return s == 1 ? "CPU type" : s == 18 ? "Current Physical Memory" : "Current number of Total PCBs";
}

// A busy gauge's value; none (nullopt) leaves it without one, not at 0 %.
// A progress bar paints a new value at once, outside the event loop's pass,
// and all of the window that waits to be painted with it; with its updates
// held over the change the bar is painted in the window's next pass, with
// the labels of the same reply. The same value again changes nothing.
void CpuPagesGaugeValue(QProgressBar* g, std::optional<int> v) {
  const int now = v ? *v : g->minimum() - 1;
  if (g->value() == now) return;
  const bool hold = g->updatesEnabled();
  if (hold) g->setUpdatesEnabled(false);
  if (v)
    g->setValue(*v);
  else
    g->reset();
  if (hold) g->setUpdatesEnabled(true);
}

QString Grouped(long long v) {
  QString t = QString::number(v);
  for (int i = int(t.size()) - 3; i > (v < 0 ? 1 : 0); i -= 3) t.insert(i, ',');
  return t;
}

}  // namespace

void TKavoCpuPagesScreen::Display_CPU_Pages(int cpu) {
  if (!CPUs || cpu < 0 || cpu > 15) return;
  for (int page = 7; page <= 9; ++page)
    if (Shown(page))
      Display_CPU_Page(cpu, page);
    else
      due_[size_t(page - 7)] |= 1u << cpu;
  Display_CS_Totals();
  Display_PT_Totals();
}

void TKavoCpuPagesScreen::Display_CPU_Page(int cpu, int page) {
  if (!CPUs || cpu < 0 || cpu > 15) return;
  // The slots of each page: 0 to 16 the CPU Summary's, 17 to 28 Memory
  // Detail's, 29 to 42 the Process Table's.
  const int first = page == 7 ? 0 : page == 8 ? 17 : 29, end = page == 7 ? 17 : page == 8 ? 29 : 43;
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  const QByteArray& r = d.Entity;
  const bool stopped = d.State >= 2 && d.State <= 5;
  const bool waiting = NoFiguresYet(d);
  const long long io = KavoInt(r, L202::DISK_IO.offset, L202::DISK_IO.width),
                  cache = KavoInt(r, L202::CACHE_HITS.offset, L202::CACHE_HITS.width);
  for (int s = first; s < end; ++s) {
    QWidget* w = d.Controls[size_t(s)];
    if (!w) continue;
    // Not present: the whole row goes; not running: the CPU and its state word stay.
    const bool shown = d.State != 0 && (!stopped || IsCpuSlot(s) || IsStateSlot(s));
    w->setVisible(shown);
    if (!shown) continue;
    if (s == 9) {
      auto* g = static_cast<QProgressBar*>(w);
      if (waiting) {
        CpuPagesGaugeValue(g, std::nullopt);
      } else {
        const int busy = std::clamp(d.Busy, 0, 100);
        CpuPagesGaugeValue(g, busy);
        const QColor c = Q(UT_GetBusyColor(busy));
        QPalette p = g->palette();
        p.setColor(QPalette::Highlight, c);
        p.setColor(QPalette::HighlightedText, UT_TextColorOn(c));
        g->setPalette(p);
        g->setProperty("kavoColor", c.name());
      }
      continue;
    }
    auto* l = static_cast<TKavoSteadyLabel*>(w);
    if (IsCpuSlot(s)) {
      l->setText(QString::number(cpu));
      continue;
    }
    if (IsStateSlot(s)) l->setToolTip(NormalHint(s));
    if (stopped) {
      // Only the state label is left: the state's word, yellow on black.
      l->setText(d.State == 3 && s == 18 ? "MEASURE" : kStateLetters[d.State]);
      l->setToolTip(kStateHints[d.State]);
      UT_SetWidgetColors(l, clBlack, clYellow);
      continue;
    }
    TColor back = clBtnFace, fore = clWindowText;
    QString t;
    if (waiting && s != 1) {
      t = "n/a";
    } else if (s == 12) {
      t = Grouped(io + cache);
    } else if (s == 15) {
      t = QString::number(cache * 100 / std::max(1LL, io + cache));
    } else if (s == 30) {
      // No PCB figures (blank fields): no total either.
      // The current low and high PCBs.
      const SlotField low = S(L202::LOW_PCB, 'z', 1), high = S(L202::HIGH_PCB, 'z', 1);
      t = KavoField(r, low.Off, low.Width).trimmed().isEmpty() && KavoField(r, high.Off, high.Width).trimmed().isEmpty()
              ? QString()
              : LB_TrimZero(QByteArray::number(KavoInt(r, low.Off, low.Width) + KavoInt(r, high.Off, high.Width))
                                .rightJustified(5, '0'),
                            5);
    } else {
      const SlotField& f = kField[s];
      t = f.How == 't' ? Trim(r, f.Off, f.Width)
          : f.How == 'c' ? LB_TrimZeroComma(KavoField(r, f.Off, f.Width), f.Width)
                         : Zero(r, f.Off, f.Width);
    }
    if (!waiting) {
      if (s == 10) fore = UT_GetQueColor(int(d.Cpu_Que));
      else if (s == 13) fore = UT_GetDiskColor(int(std::min<long long>(d.Disk_IO, 1 << 30)));
      else if (s == 27) fore = UT_GetMemColor(d.Mem_Pressure);
      else if (s == 25 && t.trimmed() != "0") back = clYellow;
      else if (s == 26 && t.trimmed() != "0" && !t.trimmed().isEmpty()) back = clRed;
      else if ((s == 34 || s == 38 || s == 42) && KavoInt(r, kField[s].Off, kField[s].Width) > 0) back = clRed;
      // A colour that would not show on the label's face is drawn as text on black.
      if (fore == clBtnFace) fore = clWindowText;
      // A light figure (yellow, lime, aqua) does not read on the light face:
      // it is drawn on black, as the state words are.
      if (back == clBtnFace && fore != clWindowText && Lightness(Q(fore)) > 0.6) back = clBlack;
    }
    UT_SetWidgetColors(l, back, fore);
    l->setText(t);
  }
}

void TKavoCpuPagesScreen::Display_CI_KavoGrid(int cpu) {
  TFrKavoGrid* f = Views ? Views->Frame("CI") : nullptr;
  if (!f || cpu < 0 || cpu > 15) return;
  // A CPU that is down, hung, stopped or without Measure keeps its last row.
  if (Std.G_CpuData[size_t(cpu)].State == 1) {
    ci_rows_[size_t(cpu)] = Std.G_CpuData[size_t(cpu)].Entity;
    ci_load_ |= 1u << cpu;
  }
  if (Shown(10))
    Display_CI_Row(cpu);
  else
    due_[3] |= 1u << cpu;
}

void TKavoCpuPagesScreen::Display_CI_Row(int cpu) {
  TFrKavoGrid* f = Views ? Views->Frame("CI") : nullptr;
  if (!f || cpu < 0 || cpu > 15) return;
  TKavoGrid* g = f->Grid;
  const int cpus = std::clamp(std::max(Std.HighestCpu(), cpu) + 1, 1, 16);
  if (g->RowCount() != cpus + 1) g->SetRowCount(cpus + 1);
  for (int c = 0; c < cpus; ++c) g->SetCellSetOne(0, c + 1, QString::number(c));
  // Every CPU's row is shown: the frame starts with its first data row folded
  // away (a list's empty first row), and this grid fills no list.
  for (int r = 1; r <= cpus; ++r)
    if (g->RowHeights(r) == 0) g->SetRowHeights(r, g->DefaultRowHeight());
  if (ci_load_ & (1u << cpu)) {
    ci_load_ &= ~(1u << cpu);
    const QByteArray row = std::exchange(ci_rows_[size_t(cpu)], QByteArray());
    Views->KavoGrid_LoadRow("CI", cpu + 1, row, int(row.size()));
  }
}

void TKavoCpuPagesScreen::Display_CS_Totals() {
  // Over the running CPUs: the rounded averages of idle, interrupt, send and
  // overhead and the sums of created and deleted processes; a CPU whose
  // server has no whole interval yet has no figures to count.
  int n = 0, n_busy = 0, waiting = 0;
  long long sum_busy = 0, created = 0, deleted = 0;
  std::array<long long, 4> pct{};
  for (const CpuData_def& d : Std.G_CpuData) {
    if (d.State != 1) continue;
    if (NoFiguresYet(d)) {
      ++waiting;
      continue;
    }
    ++n;
    const QByteArray& r = d.Entity;
    auto value = [&r](const WIRE_FIELD& f) { return KavoInt(r, f.offset, f.width); };
    pct[0] += value(L202::IDLE);
    pct[1] += value(L202::INTERRUPT);
    pct[2] += value(L202::SEND);
    pct[3] += value(L202::OVERHEAD);
    created += value(L202::CREATED);
    deleted += value(L202::DELETED);
    if (!UT_BusyNotAvailable(d.Busy)) {
      ++n_busy;
      sum_busy += d.Busy;
    }
  }
  // The CPU Summary's own totals wait for its page; the overview's gauge
  // and button follow every reply.
  const bool summary = CPUs && Shown(7);
  cs_totals_due_ = CPUs && !summary;
  if (summary) {
    const char* names[4] = {"CS_RzLabel_Idle16", "CS_RzLabel_Intr16", "CS_RzLabel_Send16", "CS_RzLabel_Ovhd16"};
    for (int k = 0; k < 4; ++k)
      if (TKavoSteadyLabel* l = CPUs->Totals.value(names[k]))
        l->setText(n ? QString::number(std::nearbyint(double(pct[size_t(k)]) / n), 'f', 0) : QString());
    if (TKavoSteadyLabel* l = CPUs->Totals.value("CS_RzLabel_PCreate16")) l->setText(n ? QString::number(created) : QString());
    if (TKavoSteadyLabel* l = CPUs->Totals.value("CS_RzLabel_PDelete16")) l->setText(n ? Grouped(deleted) : QString());
  }
  std::vector<QProgressBar*> gauges;
  if (summary) gauges.push_back(CPUs->CS_Gauge16);
  if (Std.SO) gauges.push_back(Std.SO->SO_Gauge_SystemBusy);
  QColor font = Q(clWindowText);
  for (QProgressBar* g : gauges) {
    if (n_busy == 0 && waiting > 0) {
      CpuPagesGaugeValue(g, std::nullopt);  // running CPUs without figures yet
    } else if (n_busy == 0) {
      CpuPagesGaugeValue(g, 0);
    } else {
      const int avg = int(std::nearbyint(double(sum_busy) / n_busy));
      const TColor c = UT_GetBusyColor(avg);
      CpuPagesGaugeValue(g, std::clamp(avg, 0, 100));
      // The same colour again changes nothing (a new palette is sent to
      // the gauge and polished).
      if (g->property("kavoColor").toString() != Q(c).name()) {
        QPalette p = g->palette();
        p.setColor(QPalette::Highlight, Q(c));
        p.setColor(QPalette::HighlightedText, UT_TextColorOn(Q(c)));
        g->setPalette(p);
        g->setProperty("kavoColor", Q(c).name());
      }
      if (c == clYellow) font = QColor(255, 128, 0);
      else if (c == clRed) font = Qt::red;
    }
  }
  if (Std.SO) {
    QPalette bp = Std.SO->SO_SpeedButton_CpuBusy->palette();
    if (bp.color(QPalette::ButtonText) != font || !bp.isBrushSet(QPalette::Active, QPalette::ButtonText)) {
      bp.setColor(QPalette::ButtonText, font);
      Std.SO->SO_SpeedButton_CpuBusy->setPalette(bp);
    }
  }
}

void TKavoCpuPagesScreen::Display_PT_Totals() {
  if (!CPUs) return;
  pt_totals_due_ = !Shown(9);
  if (pt_totals_due_) return;
  long long lo = 0, hi = 0, tle = 0;
  bool pcbs = false, tles = false;  // a running CPU has the figures (not blank)
  for (const CpuData_def& d : Std.G_CpuData)
    if (d.State == 1) {
      lo += d.Low_Pcb;
      hi += d.High_Pcb;
      tle += d.Tle;
      const auto known = [&d](const WIRE_FIELD& f) { return !KavoField(d.Entity, f.at(1), f.width).trimmed().isEmpty(); };
      pcbs = pcbs || known(L202::LOW_PCB) || known(L202::HIGH_PCB);
      tles = tles || known(L202::TLE);
    }
  auto put = [this](const char* name, long long v, bool known) {
    if (TKavoSteadyLabel* l = CPUs->Totals.value(name))
      l->setText(known ? LB_TrimZeroComma(QByteArray::number(v).rightJustified(5, '0'), 5) + " " : QString());
  };
  put("PT_RzLabel_LoPCB", lo, pcbs);
  put("PT_RzLabel_HiPCB", hi, pcbs);
  put("PT_RzLabel_PCB", lo + hi, pcbs);
  put("PT_RzLabel_TLE", tle, tles);
}

void TKavoCpuPagesScreen::Create_CI_SystemLabels(QWidget* page) {
  if (!page || CI_RzLabel_Offset) return;
  // A strip below the grid: a caption before each value.
  auto* strip = new QWidget(page);
  strip->setObjectName("CI_Panel_System");
  strip->setGeometry(0, 356, 770, 24);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(6);
  auto pair = [strip, row](const char* caption, const char* name, const char* hint) {
    auto* cap = new QLabel(caption, strip);
    cap->setObjectName(QString(name) + "_Caption");
    auto* value = new QLabel(strip);
    value->setObjectName(name);
    value->setTextFormat(Qt::PlainText);
    value->setFrameShape(QFrame::Panel);
    value->setFrameShadow(QFrame::Sunken);
    value->setToolTip(hint);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance("0000/00/00 00:00:00") + 8);
    row->addWidget(cap);
    row->addWidget(value);
    row->addSpacing(8);
    return value;
  };
  CI_RzLabel_Offset = pair("GMT Offset:", "CI_RzLabel_Offset", "The system's offset from GMT");
  CI_RzLabel_Offset->setMinimumWidth(CI_RzLabel_Offset->fontMetrics().horizontalAdvance("+00:00") + 12);
  CI_RzLabel_Coldload = pair("Last Cold Load:", "CI_RzLabel_Coldload", "Time of the system's last cold load");
  CI_RzLabel_Sysgen = pair("Last SysGen:", "CI_RzLabel_Sysgen", "Time of the system's last system generation");
  CI_RzLabel_Expand = pair("Expand #:", "CI_RzLabel_Expand", "The system's Expand system number");
  CI_RzLabel_Expand->setMinimumWidth(CI_RzLabel_Expand->fontMetrics().horizontalAdvance("000000") + 12);
  row->addStretch(1);
  strip->show();
}

void TKavoCpuPagesScreen::Display_CI_SystemLabels(const TKavoSystemInfo& si) {
  if (!CI_RzLabel_Offset) return;
  CI_RzLabel_Offset->setText(si.Gmt.Sign.trimmed() + QString::asprintf("%02d:%02d", si.Gmt.Hours, si.Gmt.Minutes));
  CI_RzLabel_Coldload->setText(si.ColdLoad);
  CI_RzLabel_Sysgen->setText(si.SysGen);
  CI_RzLabel_Expand->setText(si.ExpandNumber);
}

void TKavoCpuPagesScreen::Clear(const QString& code, const QStringList&) {
  if (code == "CI") {
    for (QLabel* l : {CI_RzLabel_Offset, CI_RzLabel_Coldload, CI_RzLabel_Sysgen, CI_RzLabel_Expand})
      if (l) l->clear();
    return;
  }
  if (!CPUs) return;
  Std.Absent_Changed();
  if (code == "CS") {
    cs_totals_due_ = false;
    CPUs->CS_Gauge16->setValue(0);
    for (const char* n : {"CS_RzLabel_Idle16", "CS_RzLabel_Intr16", "CS_RzLabel_Send16", "CS_RzLabel_Ovhd16",
                          "CS_RzLabel_PCreate16", "CS_RzLabel_PDelete16"})
      if (TKavoSteadyLabel* l = CPUs->Totals.value(n)) l->clear();
  } else if (code == "PT") {
    pt_totals_due_ = false;
    for (const char* n : {"PT_RzLabel_PCB", "PT_RzLabel_LoPCB", "PT_RzLabel_HiPCB", "PT_RzLabel_TLE"})
      if (TKavoSteadyLabel* l = CPUs->Totals.value(n)) l->clear();
  }
}
