// Threshold colours of the monitoring screens and the bar series the charts
// draw with one coloured bar per index.
#include "client/screens/kavo_colors.h"

#include <QHash>
#include <QWidget>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

UT_ScreenThresholdsDef& UT_ScreenThresholds() { return UT_CurrentThresholds(); }

TColor UT_GetBusyColorNA(int busy) { return UT_BusyNotAvailable(busy) ? clBtnFace : UT_GetBusyColor(busy); }

TColor UT_GetBusyColorLite(int busy) {
  if (UT_BusyNotAvailable(busy)) return clBtnFace;
  const UT_Thresholds& t = UT_CurrentThresholds();
  if (busy < t.cpu_yellow) return 0xC4FFC4;
  if (busy < t.cpu_red) return 0xC1FFFF;
  return 0xC1C1FF;
}

TColor UT_GetDiskColor(int v) { return v == 191 || v < UT_ScreenThresholds().disk_queue ? clBtnFace : clYellow; }
TColor UT_GetQueColor(int v) { return v == 191 || v < UT_ScreenThresholds().cpu_queue ? clBtnFace : clYellow; }
TColor UT_GetMemColor(int v) { return v == 191 || v < UT_ScreenThresholds().mem_queue ? clBtnFace : clYellow; }

TColor UT_GetTMFColor(int v) {
  const UT_ScreenThresholdsDef& t = UT_ScreenThresholds();
  if (v < t.tmf_yellow) return clLime;
  if (v < t.tmf_red) return clYellow;
  return clRed;
}

QString UT_ColorName(TColor c) { return UT_ColorToQColor(c).name(); }

namespace {
// The two colours UT_SetWidgetColors gave each widget last (for the widget's
// life; the table lives as long as the program, past the last widget).
QHash<const QWidget*, std::pair<QRgb, QRgb>>& KavoColoursSet() {
  static auto* set = new QHash<const QWidget*, std::pair<QRgb, QRgb>>;
  return *set;
}
}  // namespace

void UT_SetWidgetColors(QWidget* w, TColor back, TColor fore) {
  if (!w) return;
  const QColor b = UT_ColorToQColor(back), f = UT_ColorToQColor(fore);
  // The same two colours again, the widget's palette and fill still as they
  // were set: its palette and the hook's properties stay as they are.
  auto& set = KavoColoursSet();
  const auto known = set.constFind(w);
  const QPalette& now = w->palette();
  if (known != set.constEnd() && *known == std::pair{b.rgba(), f.rgba()} && w->autoFillBackground() &&
      now.color(QPalette::Window) == b && now.color(QPalette::WindowText) == f)
    return;
  QPalette p = now;
  p.setColor(QPalette::Window, b);
  p.setColor(QPalette::WindowText, f);
  w->setAutoFillBackground(true);
  w->setPalette(p);
  w->setProperty("kavoBack", b.name());
  w->setProperty("kavoFore", f.name());
  if (known == set.constEnd())
    QObject::connect(w, &QObject::destroyed, [w] { KavoColoursSet().remove(w); });
  set.insert(w, {b.rgba(), f.rgba()});
}

void UT_Set_PopupColor(QWidget* w) { UT_SetWidgetColors(w, 0xE1FFFF, clBlack); }

TKavoBarSeries::TKavoBarSeries(QCustomPlot* plot, const QString& name, int points, QCPAxis* key, QCPAxis* value)
    : plot_(plot), name_(name), y_(size_t(points), 0.0), c_(size_t(points), QColor()), drawn_(size_t(points), false) {
  if (!key) key = plot->xAxis;
  if (!value) value = plot->yAxis;
  for (int i = 0; i < points; ++i) {
    auto* b = new QCPBars(key, value);
    b->setName(name);
    b->setWidth(0.7);
    b->setPen(Qt::NoPen);
    b->addData(i, 0);
    b->setVisible(false);
    if (i > 0) b->removeFromLegend();  // one legend entry per series
    bars_.push_back(b);
  }
  Publish();
}

bool TKavoBarSeries::SetPoint(int i, double y, const QColor& c) {
  if (i < 0 || i >= Count()) return false;
  // The same value in the same colour: the bar is drawn so already.
  if (drawn_[size_t(i)] && c_[size_t(i)] == c && (y_[size_t(i)] == y || (std::isnan(y) && std::isnan(y_[size_t(i)]))))
    return false;
  drawn_[size_t(i)] = true;
  y_[size_t(i)] = y;
  c_[size_t(i)] = c;
  QCPBars* b = bars_[size_t(i)];
  b->data()->clear();
  b->addData(i + offset_, y);
  b->setVisible(c.isValid());
  if (c.isValid()) {
    b->setBrush(c);
    b->setPen(outline_ ? QPen(c.darker(140)) : QPen(Qt::NoPen));
  }
  Publish();
  return true;
}

void TKavoBarSeries::SetLayout(double offset, double width) {
  offset_ = offset;
  outline_ = width >= 0.15;  // narrow bars are drawn without an outline
  // The outline goes with the next value of each bar.
  std::fill(drawn_.begin(), drawn_.end(), false);
  for (size_t i = 0; i < bars_.size(); ++i) {
    bars_[i]->setWidth(width);
    bars_[i]->data()->clear();
    bars_[i]->addData(double(i) + offset, y_[i]);
  }
}

void TKavoBarSeries::SetInLegend(bool on) {
  if (on)
    bars_[0]->addToLegend();
  else
    bars_[0]->removeFromLegend();
}

void TKavoBarSeries::SetTitle(const QString& t) {
  for (QCPBars* b : bars_) b->setName(t);
  plot_->setProperty(("kavoTitle" + name_).toLatin1(), t);
}

void TKavoBarSeries::Publish() {
  QStringList v, c;
  for (size_t i = 0; i < y_.size(); ++i) {
    // A whole value is written whole (a count of a million or more would
    // otherwise get six digits and an exponent); a fraction as before.
    const double y = y_[i];
    const bool whole = std::isfinite(y) && std::fabs(y) < 9.0e15 && y == std::trunc(y);
    v << (whole ? QString::number(qlonglong(y)) : QString::number(y));
    c << (c_[i].isValid() ? c_[i].name() : QString("-"));
  }
  plot_->setProperty(("kavo" + name_).toLatin1(), v.join(','));
  plot_->setProperty(("kavo" + name_ + "Colors").toLatin1(), c.join(','));
}
