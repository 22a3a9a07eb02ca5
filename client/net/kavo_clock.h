// Time source of the client's timers (request re-sends, the watchdog, the
// trace log). Programs use the PC clock; tests put a clock of their own in.
#pragma once

#include <QDateTime>
#include <functional>

// Milliseconds since 1970 (PC time).
using TKavoClock = std::function<qint64()>;

inline TKavoClock KavoPcClock() {
  return [] { return QDateTime::currentMSecsSinceEpoch(); };
}

// A clock that moves only when told.
struct TKavoManualClock {
  qint64 now_ms = 1102932307123;  // 2004-12-13, any fixed start
  void Advance(qint64 ms) { now_ms += ms; }
  TKavoClock Fn() {
    return [this] { return now_ms; };
  }
};
