// Qt application object and event waits for the client tests.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <functional>

inline void EnsureCoreApp() {
  static int argc = 1;
  static char name[] = "kavo_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Runs the event loop until cond holds; false after ms without it.
inline bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  return true;
}

// Runs the event loop for ms (to show that something does NOT happen).
inline void Spin(int ms) {
  QDeadlineTimer d(ms);
  while (!d.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
