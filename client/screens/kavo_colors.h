// Threshold colours of the monitoring screens and the bar series the charts
// draw with one coloured bar per index.
#pragma once

#include <QColor>
#include <QString>
#include <array>
#include <vector>

#include "client/net/kavo_util.h"

class QCustomPlot;
class QCPBars;
class QCPAxis;
class QWidget;

// The thresholds of the screens' colour rules: the one table the
// configuration screen sets (UT_CurrentThresholds).
using UT_ScreenThresholdsDef = UT_Thresholds;
UT_ScreenThresholdsDef& UT_ScreenThresholds();

// 191 to 195 in a busy field mean "not available" (no CPU, down, no Measure,
// silent or stopped collector): never a busy value.
constexpr bool UT_BusyNotAvailable(int v) { return v >= 191 && v <= 195; }
// UT_GetBusyColor with every not-available code in button face.
TColor UT_GetBusyColorNA(int busy);
TColor UT_GetBusyColorLite(int busy);
TColor UT_GetDiskColor(int v);
TColor UT_GetQueColor(int v);
TColor UT_GetMemColor(int v);
TColor UT_GetTMFColor(int v);
// "#rrggbb" of a colour value.
QString UT_ColorName(TColor c);
// Background and text colour of a label (kept in its "kavoBack" and
// "kavoFore" properties for the automation hook).
void UT_SetWidgetColors(QWidget* w, TColor back, TColor fore);
// The colour of the pop-up detail panels (the hint colour) with black text.
void UT_Set_PopupColor(QWidget* w);

// A bar series of a fixed number of indexes: each index has its own value and
// colour, or no colour (nothing drawn). The values and colours are also kept
// in the chart's properties "kavo<name>" ("v,v,...") and "kavo<name>Colors"
// ("#rrggbb,...", "-" for none) for the automation hook.
class TKavoBarSeries {
 public:
  TKavoBarSeries(QCustomPlot* plot, const QString& name, int points, QCPAxis* key = nullptr, QCPAxis* value = nullptr);
  // An invalid colour: no colour. Whether the bar changed (the same value in
  // the same colour is drawn so already).
  bool SetPoint(int i, double y, const QColor& c);
  bool SetNull(int i) { return SetPoint(i, 0, QColor()); }
  // Bars at index + offset, of the given width (several series side by side).
  void SetLayout(double offset, double width);
  // The series' legend title (also in the chart's "kavoTitle<name>").
  void SetTitle(const QString& t);
  double Y(int i) const { return y_[size_t(i)]; }
  QColor Color(int i) const { return c_[size_t(i)]; }
  int Count() const { return int(y_.size()); }
  const QString& Name() const { return name_; }
  QCPBars* Bars(int i) const { return bars_[size_t(i)]; }
  QCustomPlot* Plot() const { return plot_; }
  // Whether the series has its entry in the chart's legend.
  void SetInLegend(bool on);

 private:
  void Publish();
  QCustomPlot* plot_;
  QString name_;
  std::vector<QCPBars*> bars_;
  std::vector<double> y_;
  std::vector<QColor> c_;
  std::vector<bool> drawn_;  // the bar shows y_ and c_ (its first value is set in full)
  double offset_ = 0;
  bool outline_ = true;
};
