// A burst of replies painted in one pass of the window.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QWidget;

// The server answers a refresh's requests one by one, each a few
// milliseconds after the last (the pause before each send), and every reply
// changes a few figures. Painted as each comes, every reply is a paint pass
// of its own, and each pass waits for the display server and flushes the
// window. While replies come, the window's paint waits: it is painted once
// no other reply has come for `quiet_ms`, and at the latest `longest_ms`
// after the burst's first reply. What changed and how it is painted stay
// the same; only the passes are fewer. The user's input (a key, a button of
// the mouse, its wheel) ends the wait.
class TKavoPaintHold final : public QObject {
 public:
  TKavoPaintHold(QWidget* window, int quiet_ms, int longest_ms);
  ~TKavoPaintHold() override;
  // A reply came.
  void Hold();
  // The window is painted now (with the next turn of the event loop) with
  // all that waits.
  void Release();
  bool Held() const { return held_; }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  QWidget* window_;
  const int quiet_ms_, longest_ms_;
  QTimer quiet_;
  QElapsedTimer since_;
  bool held_ = false, owed_ = false;
};
