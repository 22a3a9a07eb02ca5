// A timer of the main window as the forms knew it: enabled and interval are
// separate settings, an interval of 0 means the timer does not fire, and Tag is
// the re-entry guard of its handler.
#include "client/main/kavo_timer.h"

TVclTimer::TVclTimer(const QString& name, int interval_ms, QObject* owner) : QObject(owner), interval_(interval_ms) {
  setObjectName(name);
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

// Setting the value a timer has already leaves it running as it was: a
// handler that sets another timer's interval on every tick must not keep
// pushing that timer's next tick away.
void TVclTimer::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  Apply();
}

void TVclTimer::SetInterval(int ms) {
  ms = ms < 0 ? 0 : ms;
  if (ms == interval_) return;
  interval_ = ms;
  Apply();
}

void TVclTimer::Apply() {
  // A Qt timer of 0 ms fires on every pass of the event loop: never start one.
  if (enabled_ && interval_ > 0)
    timer_.start(interval_);
  else
    timer_.stop();
}

void TVclTimer::Fire() {
  if (OnTimer) OnTimer(this);
}
