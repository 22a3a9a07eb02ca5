// Program entry of the screen saver ssKAVO.
//   ssKAVO /S        the screen saver, full screen
//   ssKAVO /C        the settings folder, then the display
//   ssKAVO /P <win>  preview in a parent window: ends at once
//   ssKAVO ASEXE     a plain program: clicks and keys do not close it
#include <QApplication>
#include <QScreen>

#include "client/platform/kavo_automation_hook.h"
#include "tools/sskavo/sskavo_core.h"
#include "tools/sskavo/sskavo_form.h"
#include "tools/sskavo/sskavo_lock.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("ssKAVO");
  app.setApplicationDisplayName("KAVO ScreenSaver");
  SsKavoLock lock;
  if (!lock.Acquire()) return 0;  // one runs already
  const sskavo::StartAction action = sskavo::ParseCommandLine(app.arguments().mid(1));
  if (action.Preview) return 0;
  TMain_Form form(action);
  QObject::connect(&form, &TMain_Form::Closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
#ifdef KAVO_TEST_HOOKS
  const QString sock = qEnvironmentVariable("KAVO_AUTOMATION");
  if (!sock.isEmpty()) {
    auto* hook = new KavoAutomationHook(&form, &form);
    if (!hook->Listen(sock)) qWarning("automation: cannot listen on %s", qPrintable(sock));
  }
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("SSKAVO_TIMER_MS", &ok);
  if (ok && ms > 0) form.SetInterval(ms);
#endif
  // The display shows once the folder dialog (if any) is done. Without a
  // window manager a full-screen or maximised window keeps its own size, so
  // the screen's geometry is set first.
  form.ShowDisplay = [&form, full = action.FullScreen] {
    QScreen* sc = QGuiApplication::primaryScreen();
    if (full) {
      if (sc) form.setGeometry(sc->geometry());
      form.showFullScreen();
    } else {
      if (sc) form.setGeometry(sc->availableGeometry());
      form.showMaximized();
    }
  };
  form.FormCreate();
  return app.exec();
}
