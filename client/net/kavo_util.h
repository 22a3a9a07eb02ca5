// Small client utilities shared by the grids and the screens: the threshold
// colours of busy and full figures, flag texts, the number keys of the grid's
// sorts and filters, the monitored system's clock, and colour values.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>
#include <cstdint>

// Colour values as the client stores them: 0x00BBGGRR, or a system colour
// 0x800000nn (nn the system colour index) resolved by UT_ColorToRGB.
using TColor = std::int32_t;
constexpr TColor UT_SysColor(int index) { return TColor(std::uint32_t(0x80000000u) | std::uint32_t(index)); }
constexpr TColor clActiveCaption = UT_SysColor(2);
constexpr TColor clWindow = UT_SysColor(5);
constexpr TColor clWindowText = UT_SysColor(8);
constexpr TColor clHighlight = UT_SysColor(13);
constexpr TColor clBtnFace = UT_SysColor(15);
constexpr TColor clBtnHighlight = UT_SysColor(20);
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clSilver = 0xC0C0C0;

// The colour as 0xRRGGBB (system colours resolved to the client's fixed
// palette), and as a QColor.
std::uint32_t UT_ColorToRGB(TColor c);
QColor UT_ColorToQColor(TColor c);
// The text colour that reads best on a background: black or white, whichever
// has the higher contrast with it (black on lime and yellow, black on red).
QColor UT_TextColorOn(const QColor& back);

// Thresholds of the threshold colours: the thirteen values of the
// configuration screen's colour triggers, set at start-up from the settings
// file and on every change of their spin edits.
struct UT_Thresholds {
  int cpu_yellow = 80, cpu_red = 90;
  int volume_full_yellow = 80, volume_full_red = 90;
  int file_full_yellow = 80, file_full_red = 90;
  int cpu_queue = 3, mem_queue = 1, disk_queue = 100, tmf_yellow = 70, tmf_red = 90;
  int vm_yellow = 80, vm_red = 90;  // "VirtualMem Yellow" / "VirtualMem Red"
};
UT_Thresholds& UT_CurrentThresholds();

TColor UT_GetBusyColor(int percent);        // 191: button face
TColor UT_GetVolumeFullColor(int percent);  // no 191 test
TColor UT_GetFileFullColor(int percent);    // no 191 test

// The text when the flag is "T" ("Y"), else empty.
QString UT_Display_Flag(QChar flag, const QString& text);
QString UT_Display_FlagYN(QChar flag, const QString& text);

// Numeric sort key: every ",", ".", "%" and blank becomes "0", the result read
// as a signed 64-bit integer (0 when it is not one).
std::int64_t UT_StrToInt64(const QString& text);
// Trimmed, cleaned of every ",", "%" and blank, read as a floating number (0
// when it is not one); the number of characters after the first ".".
double UT_StrToDouble(const QString& text);
int UT_StrDoubleDecimals(const QString& text);

// The monitored system's clock: the PC's time plus the difference set from the
// server's 20-digit date-time stamp.
QDateTime UT_TandemTime();
void UT_DateTime_Dif_Calc(const QByteArray& stamp);
double UT_ClockDifferenceDays();
void UT_SetClockDifferenceDays(double days);
