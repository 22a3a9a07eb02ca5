// Small client utilities shared by the grids and the screens.
#include "client/net/kavo_util.h"

#include "client/net/kavo_lib.h"

#include <cmath>

// Converts stored colour values for display, picks threshold colours for percentages, parses
// displayed figures into numbers and keeps the monitored system's clock offset. Two pieces of
// state outlive a call: the limits behind UT_CurrentThresholds, which the colour choosers read
// afresh each time, and g_clock_dif. UT_TandemTime equals PC time until UT_DateTime_Dif_Calc or
// UT_SetClockDifferenceDays has set that offset.
std::uint32_t UT_ColorToRGB(TColor c) {
  std::uint32_t v = std::uint32_t(c);
  if (v & 0x80000000u) {
    switch (v & 0xFF) {
      case 2: return 0x99B4D1;   // active caption
      case 5: return 0xFFFFFF;   // window
      case 8: return 0x000000;   // window text
      case 13: return 0x0078D7;  // highlight
      case 15: return 0xF0F0F0;  // button face
      case 20: return 0xFFFFFF;  // button highlight
      default: return 0x808080;
    }
  }
  // Swaps red and blue: clYellow, stored as 0x00FFFF, comes out as 0xFFFF00.
  return ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

QColor UT_ColorToQColor(TColor c) {
  std::uint32_t rgb = UT_ColorToRGB(c);
  return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

QColor UT_TextColorOn(const QColor& back) {
  // Relative luminance (sRGB); the contrast of two colours is
  // (lighter + 0.05) / (darker + 0.05).
  auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  const double l = 0.2126 * lin(back.redF()) + 0.7152 * lin(back.greenF()) + 0.0722 * lin(back.blueF());
  // Pure red has l = 0.2126: black gives 0.2626 / 0.05 = 5.25, white 1.05 / 0.2626 = 4.0, so black
  // wins. A tie also gives black.
  return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

UT_Thresholds& UT_CurrentThresholds() {
  static UT_Thresholds t;
  return t;
}

namespace {
// Each limit belongs to the higher colour: with 80 and 90, 79 is lime, 80 yellow and 90 red.
TColor ThreeWay(int v, int yellow, int red) {
  if (v < yellow) return clLime;
  if (v < red) return clYellow;
  return clRed;
}
QString Cleaned(const QString& text) {
  QString t = text.trimmed();
  t.remove(',');
  t.remove('%');
  t.remove(' ');
  return t;
}
// In days, positive when the monitored system is ahead of the PC.
double g_clock_dif = 0;
}  // namespace

TColor UT_GetBusyColor(int percent) {
  // Must come before ThreeWay, which would show 191 as red at the default limits.
  if (percent == 191) return clBtnFace;
  auto& t = UT_CurrentThresholds();
  return ThreeWay(percent, t.cpu_yellow, t.cpu_red);
}

TColor UT_GetVolumeFullColor(int percent) {
  auto& t = UT_CurrentThresholds();
  return ThreeWay(percent, t.volume_full_yellow, t.volume_full_red);
}

TColor UT_GetFileFullColor(int percent) {
  auto& t = UT_CurrentThresholds();
  return ThreeWay(percent, t.file_full_yellow, t.file_full_red);
}

QString UT_Display_Flag(QChar flag, const QString& text) { return flag == 'T' ? text : QString(); }
QString UT_Display_FlagYN(QChar flag, const QString& text) { return flag == 'Y' ? text : QString(); }

std::int64_t UT_StrToInt64(const QString& text) {
  QString t = text;
  // Replacing keeps the digit positions: "12.5%" becomes 12050, so keys compare properly only
  // between texts with equally many decimals.
  for (QChar& ch : t)
    if (ch == ',' || ch == '.' || ch == '%' || ch == ' ') ch = '0';
  bool ok = false;
  qlonglong v = t.toLongLong(&ok);
  return ok ? v : 0;
}

double UT_StrToDouble(const QString& text) {
  bool ok = false;
  double v = Cleaned(text).toDouble(&ok);
  return ok && std::isfinite(v) ? v : 0;
}

int UT_StrDoubleDecimals(const QString& text) {
  QString t = Cleaned(text);
  int dot = int(t.indexOf('.'));
  // "1,234.50%" is cleaned to "1234.50": 7 - 4 - 1 = 2.
  return dot < 0 ? 0 : int(t.size()) - dot - 1;
}

QDateTime UT_TandemTime() {
  return QDateTime::currentDateTime().addMSecs(qint64(std::llround(g_clock_dif * 86400000.0)));
}

void UT_DateTime_Dif_Calc(const QByteArray& stamp) {
  QDateTime server;
  // An unreadable stamp leaves the earlier difference in force.
  if (!LB_BBDateTimeToTDateTime(stamp, &server)) return;
  QDateTime now = QDateTime::currentDateTime();
  // Fractions of a second are dropped from the magnitude, and the sign is put back below: a server
  // 90.7 s behind gives -90 s.
  qint64 secs = std::llabs(now.msecsTo(server)) / 1000;
  double d = double(secs) / 86400.0;
  g_clock_dif = server >= now ? d : -d;
}

double UT_ClockDifferenceDays() { return g_clock_dif; }
void UT_SetClockDifferenceDays(double days) { g_clock_dif = days; }
