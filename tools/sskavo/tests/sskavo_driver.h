// Starts the ssKAVO program as a user would, in a folder of its own (registry
// stand-in, settings folder, lock), and talks to it through its automation
// hook. Every program started is killed, if still running, when the driver goes.
#pragma once

#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tools/sskavo/tests/wait_for.h"

namespace sskavo_test {

// The event loop of the waits may already have seen the end, so the state is
// asked rather than waitForFinished.
bool Ended(QProcess* p);

class SsKavoDriver {
 public:
  // folder: where the registry stand-in, KAVO.ini, the lock and the hook's
  // socket live; timer_ms: the refresh interval.
  SsKavoDriver(const QString& folder, int timer_ms);
  ~SsKavoDriver();
  SsKavoDriver(const SsKavoDriver&) = delete;
  SsKavoDriver& operator=(const SsKavoDriver&) = delete;

  // Writes KAVO.ini of the folder.
  bool WriteIni(const QByteArray& text) const;
  // Starts the program, with the hook unless hook is false.
  QProcess* Launch(const QStringList& args, bool hook = true);
  // Waits until the hook answers.
  bool HookUp();
  // One line to the hook and its answer.
  QString Ask(const QString& line);
  // The hook's "widgets" lines (the "ok <n>" line first); empty when the
  // answer is not whole.
  QStringList Widgets();
  // The number after "ok " of an answer ("get Main_Form Ticks"); -1 otherwise.
  int AskNumber(const QString& line);
  // Drops the connection to the hook at once.
  void Abort() { hook_.abort(); }

 private:
  QString folder_, sock_;
  int timer_ms_;
  QLocalSocket hook_;
  QList<QProcess*> procs_;
};

}  // namespace sskavo_test
