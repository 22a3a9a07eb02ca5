#include "client/main/kavo_timer.h"

TVclTimer::TVclTimer(const QString& name, int interval_ms, QObject* owner) : QObject(owner), interval_(interval_ms) {
  setObjectName(name);
  timer_.setSingleShot(false);
  connect(&timer_, &QTimer::timeout, this, [this] { Fire(); });
}

void TVclTimer::SetEnabled(bool e) {
  enabled_ = e;
  Apply();
}

void TVclTimer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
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
