// Program entry of the KAVO client.
#include <QMessageBox>
#include <QTimer>
#include <cstdint>
#include <stdexcept>

#include "client/main/kavo_automation.h"
#include "client/main/kavo_crash.h"
#include "client/main/kavo_form.h"
#include "client/main/kavo_splash.h"
#include "client/main/kavo_version.h"
#include "client/screens/kavo_chart_replot.h"
#include "client/screens/kavo_screens_install.h"

#ifdef KAVO_TEST_HOOKS
// Recursion that runs out of stack and cannot become a loop.
volatile bool kavo_test_overflow_stop = false;
[[gnu::noinline]] int KavoTestOverflow(int depth) {
  volatile char frame[4096];
  frame[0] = char(depth);
  if (kavo_test_overflow_stop) return frame[0];
  return KavoTestOverflow(depth + 1) + frame[0];
}
#endif

int main(int argc, char** argv) {
  KavoApplication app(argc, argv);
  KavoCrash::InstallHandlers();
  KavoQuietEmptyCharts(&app);
  app.setApplicationName("KAVO");
  // No display name: the desktop would add it to the window's own title.
  auto* splash = new TForm_Splash;
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  splash->repaint();
  QStringList args = app.arguments().mid(1);
  TForm_KAVO form(args, splash);
  KavoScreens_Install(form);
#ifdef KAVO_TEST_HOOKS
  // The message boxes shown, for the hook's "messages".
  static QStringList shown_messages;
#endif
  form.ShowMessage = [&form](const QString& title, const QString& text) {
#ifdef KAVO_TEST_HOOKS
    shown_messages << title + ": " + text;
#endif
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, &form);
    bool ok = false;
    int ms = qEnvironmentVariableIntValue("KAVO_DIALOG_AUTOCLOSE_MS", &ok);
    if (ok) QTimer::singleShot(ms, &box, [&box] { box.done(0); });
    box.exec();
  };
  KavoAutomation* hook = nullptr;
#ifdef KAVO_TEST_HOOKS
  QString sock = qEnvironmentVariable("KAVO_AUTOMATION");
  if (!sock.isEmpty()) {
    hook = new KavoAutomation(&form, &form);
    if (!hook->Listen(sock)) qWarning("automation: cannot listen on %s", qPrintable(sock));
    // "messages": the titles and texts of the message boxes shown since the
    // last ask, joined by '|', their line breaks written as "\n".
    KavoAutomation::AddCommand("messages", [](const QStringList&, QString* answer) {
      *answer = "ok " + shown_messages.join('|').replace("\r", "").replace("\n", "\\n");
      shown_messages.clear();
    });
    // Hook commands that must hold before the window's start-up, one a line:
    // the answer of a save dialog that start-up opens, say.
    for (const QString& line : qEnvironmentVariable("KAVO_AUTOMATION_FIRST").split('\n', Qt::SkipEmptyParts))
      if (const QString answer = hook->Handle(line.trimmed()); !answer.startsWith("ok"))
        qWarning("automation: %s: %s", qPrintable(line), qPrintable(answer));
  }
  // A test can force an unexpected exception once start-up is done.
  if (qEnvironmentVariableIsSet("KAVO_TEST_FORCE_EXCEPTION"))
    QTimer::singleShot(0, &form, [&form] {
      auto* t = new QTimer(&form);
      QObject::connect(t, &QTimer::timeout, &form, [&form, t] {
        if (!form.Started()) return;
        t->stop();
        throw std::runtime_error("forced test exception");
      });
      t->start(20);
    });
  // A test can make the client fault once start-up is done: "segv" writes
  // through a wild pointer, "overflow" runs out of stack.
  if (const QString how = qEnvironmentVariable("KAVO_TEST_FORCE_SIGNAL"); !how.isEmpty())
    QTimer::singleShot(0, &form, [&form, how] {
      auto* t = new QTimer(&form);
      QObject::connect(t, &QTimer::timeout, &form, [&form, t, how] {
        if (!form.Started()) return;
        t->stop();
        if (how == "overflow") KavoTestOverflow(0);
        static volatile std::uintptr_t wild = 16;
        *reinterpret_cast<volatile int*>(wild) = 1;
      });
      t->start(20);
    });
#endif
  Q_UNUSED(hook);
  form.show();
  return app.exec();
}
