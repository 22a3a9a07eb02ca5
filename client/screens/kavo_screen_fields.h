// What the monitoring screens share to read reply fields and CPU states.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_util.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

namespace kavo_screens {

inline QByteArray F(const QByteArray& r, int off, int w) { return KavoField(r, off, w); }
inline QString Zero(const QByteArray& r, int off, int w) { return LB_TrimZero(F(r, off, w), w); }
inline QString Trim(const QByteArray& r, int off, int w) { return QString::fromLatin1(F(r, off, w)).trimmed(); }
// A CPU state without figures: none, down, no Measure, silent collector.
inline bool Stateless(int s) { return s == 0 || s == 2 || s == 3 || s == 4; }
inline QColor Q(TColor c) { return UT_ColorToQColor(c); }
inline const char* const kStateLetters[6] = {"", "", "DOWN", "MEAS", "HUNG", "STOP"};
inline const char* const kStateHints[6] = {
    "", "", "CPU is down",
    "Measure Subsystem Not Available\r\n (KAVO will automatically retry once a minute)",
    "KAVO Collector is not reporting\r\n (Check CPU for looping High-Priority process)",
    "KAVO Collector has been stopped or abended\r\n (KAVO will automatically attempt to restart a collector once a "
    "minute)"};

// The two-digit CPU of a reply (its CPU field), or -1 when it is no CPU of the tables.
inline int CpuOf(const QByteArray& r, const WIRE_FIELD& cpu) {
  QByteArray f = F(r, cpu.offset, cpu.width);
  if (!isdigit(uchar(f[0])) || !isdigit(uchar(f[1]))) return -1;
  int c = f.toInt();
  return c <= 15 ? c : -1;
}

inline QString TwoDigits(int v) { return QString::asprintf("%02d", v); }

// An echoed selection that is blank (not echoed) or the one asked.
inline bool EchoAgrees(const QByteArray& echo, const QByteArray& asked) {
  return echo.trimmed().isEmpty() || echo == asked;
}

}  // namespace kavo_screens
