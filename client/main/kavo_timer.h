// A timer of the main window as the forms knew it: enabled and interval are
// separate settings, an interval of 0 means the timer does not fire, and Tag
// is the re-entry guard of its handler; setting a timer's current enabled
// state or interval again changes nothing (its next tick stays where it was).
// Tests call Fire() instead of waiting.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class TVclTimer : public QObject {
  Q_OBJECT
 public:
  explicit TVclTimer(const QString& name, int interval_ms, QObject* owner = nullptr);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  int Interval() const { return interval_; }
  void SetInterval(int ms);
  int Tag = 0;
  // The handler; it gets the timer as its sender.
  std::function<void(TVclTimer* sender)> OnTimer;
  // The Qt timer is running (enabled and an interval above 0).
  bool Running() const { return timer_.isActive(); }
  // Runs the handler once as a tick would.
  void Fire();

 private:
  void Apply();
  QTimer timer_;
  bool enabled_ = false;
  int interval_ = 0;
};

// The re-entry guard of a timer handler: takes the sender's Tag, or fails
// when the sender is missing or its Tag is set already.
class TTagGuard {
 public:
  explicit TTagGuard(TVclTimer* t) : t_(t), held_(t && t->Tag == 0) {
    if (held_) t_->Tag = 1;
  }
  ~TTagGuard() { Release(); }
  bool Held() const { return held_; }
  void Release() {
    if (held_) t_->Tag = 0;
    held_ = false;
  }
  TTagGuard(const TTagGuard&) = delete;
  TTagGuard& operator=(const TTagGuard&) = delete;

 private:
  TVclTimer* t_;
  bool held_;
};
