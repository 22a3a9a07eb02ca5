#include "client/screens/kavo_cpu_pages.h"

#include <QProgressBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_screen_fields.h"
#include "client/views/kavo_views.h"

using namespace kavo_screens;

TKavoCpuPagesScreen::TKavoCpuPagesScreen(TKavoStdRequests& std_requests, QObject* parent)
    : QObject(parent), Std(std_requests), CPUs(std_requests.CPUs) {}

void TKavoCpuPagesScreen::Enter(int) {
  Std.Refresh_Settings();
  Std.Request_Std_Request();
}

void TKavoCpuPagesScreen::Leave(int) { Std.Stop_Std_Request(); }

void TKavoCpuPagesScreen::Display_CPU_Pages(int cpu) {
  if (!CPUs || cpu < 0 || cpu > 15) return;
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  const QByteArray& r = d.Entity;
  static const int kOff[43][2] = {{200, 2},   {244, 8},   {258, 3},   {255, 3},   {261, 3},   {264, 3},  {1455, 10},
                                  {1465, 10}, {1475, 10}, {252, 3},   {1930, 6},  {1936, 6},  {0, 0},    {273, 19},
                                  {292, 19},  {0, 0},     {413, 5},   {200, 2},   {321, 10},  {331, 10}, {341, 10},
                                  {351, 10},  {371, 10},  {361, 10},  {381, 10},  {1445, 10}, {1721, 10}, {403, 5},
                                  {408, 5},   {200, 2},   {0, 0},     {423, 5},   {418, 5},   {428, 5},  {433, 5},
                                  {443, 5},   {438, 5},   {448, 5},   {453, 5},   {463, 5},   {458, 5},  {0, 0},
                                  {473, 5}};
  for (int s = 0; s < 43; ++s) {
    QWidget* w = d.Controls[size_t(s)];
    if (!w) continue;
    w->setVisible(d.State != 0);
    if (d.State == 0) continue;
    if (s == 9) {
      auto* g = static_cast<QProgressBar*>(w);
      if (NoFiguresYet(d)) g->reset();  // no value, not 0 %
      else g->setValue(d.State == 1 ? std::clamp(d.Busy, 0, 100) : 0);
      continue;
    }
    QString t;
    long long io = KavoInt(r, 273, 19), cache = KavoInt(r, 292, 19);
    if (s == 0 || s == 17 || s == 29) t = QString::number(cpu);
    else if (NoFiguresYet(d)) t = "n/a";
    else if (d.State >= 2 && d.State <= 5 && (s == 1 || s == 18 || s == 30)) t = kStateLetters[d.State];
    else if (s == 12) t = QString::number(io + cache);
    else if (s == 15) t = QString::number(io + cache > 0 ? cache * 100 / (io + cache) : 0);
    else if (s == 30) t = QString::number(KavoInt(r, 423, 5) + KavoInt(r, 443, 5));
    else if (s == 41) t = QString::number(std::max(0LL, KavoInt(r, 468, 5) - KavoInt(r, 463, 5)));
    else if (s == 1) t = Trim(r, 244, 8);
    else t = Zero(r, kOff[s][0], kOff[s][1]);
    static_cast<QLabel*>(w)->setText(t);
  }
  Display_CS_Totals();
}

void TKavoCpuPagesScreen::Display_CI_KavoGrid(int cpu) {
  TFrKavoGrid* f = Views ? Views->Frame("CI") : nullptr;
  if (!f || cpu < 0 || cpu > 15) return;
  TKavoGrid* g = f->Grid;
  const int cpus = std::clamp(std::max(Std.HighestCpu(), cpu) + 1, 1, 16);
  if (g->RowCount() != cpus + 1) g->SetRowCount(cpus + 1);
  for (int c = 0; c < cpus; ++c) g->SetCellSetOne(0, c + 1, QString::number(c));
  const CpuData_def& d = Std.G_CpuData[size_t(cpu)];
  // A CPU that is down, hung, stopped or without Measure keeps its last row.
  if (d.State == 1) Views->KavoGrid_LoadRow("CI", cpu + 1, d.Entity, int(d.Entity.size()));
}

void TKavoCpuPagesScreen::Display_CS_Totals() {
  TFrOverview* so = Std.SO;
  if (!so) return;
  int n = 0, sum = 0, waiting = 0;
  for (const CpuData_def& d : Std.G_CpuData)
    if (NoFiguresYet(d)) {
      ++waiting;
    } else if (d.State == 1 && !UT_BusyNotAvailable(d.Busy)) {
      ++n;
      sum += d.Busy;
    }
  QProgressBar* g = so->SO_Gauge_SystemBusy;
  QColor font = Q(clWindowText);
  if (n == 0 && waiting > 0) {
    g->reset();  // running CPUs without figures yet: no value, not 0 %
  } else if (n == 0) {
    g->setValue(0);
  } else {
    const int avg = int(std::lround(double(sum) / n));
    const TColor c = UT_GetBusyColor(avg);
    g->setValue(std::clamp(avg, 0, 100));
    QPalette p = g->palette();
    p.setColor(QPalette::Highlight, Q(c));
    g->setPalette(p);
    g->setProperty("kavoColor", Q(c).name());
    if (c == clYellow) font = QColor(255, 128, 0);
    else if (c == clRed) font = Qt::red;
  }
  QPalette bp = so->SO_SpeedButton_CpuBusy->palette();
  bp.setColor(QPalette::ButtonText, font);
  so->SO_SpeedButton_CpuBusy->setPalette(bp);
}
