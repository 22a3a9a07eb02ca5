// A burst of replies painted in one pass of the window.
#include "client/main/kavo_paint_hold.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <utility>

TKavoPaintHold::TKavoPaintHold(QWidget* window, int quiet_ms, int longest_ms)
    : QObject(window), window_(window), quiet_ms_(quiet_ms), longest_ms_(longest_ms) {
  quiet_.setSingleShot(true);
  connect(&quiet_, &QTimer::timeout, this, [this] { Release(); });
}

TKavoPaintHold::~TKavoPaintHold() {
  if (held_) QCoreApplication::instance()->removeEventFilter(this);
}

void TKavoPaintHold::Hold() {
  if (!held_) {
    held_ = true;
    since_.start();
    // While it holds, it sees the application's events: the window's paint
    // waits, and the user's input lets it paint at once.
    QCoreApplication::instance()->installEventFilter(this);
  }
  const qint64 left = longest_ms_ - since_.elapsed();
  if (left <= 0) {
    Release();
    return;
  }
  quiet_.start(int(std::min<qint64>(quiet_ms_, left)));
}

void TKavoPaintHold::Release() {
  quiet_.stop();
  if (std::exchange(held_, false)) QCoreApplication::instance()->removeEventFilter(this);
  // The window's repaint manager asked for its pass once and waits for it:
  // the pass held back is asked for again.
  if (std::exchange(owed_, false))
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool TKavoPaintHold::eventFilter(QObject* o, QEvent* e) {
  if (!held_) return false;
  switch (e->type()) {
    case QEvent::UpdateRequest:
      if (o != window_) return false;
      owed_ = true;
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
      // What the user does shows as it happens.
      Release();
      return false;
    default:
      return false;
  }
}
