// kavo-emulator <host page> [window name]: an emulator instance in a window
// of its own, as an external instance starts it. It runs on its own (the
// client starts it detached, in a session of its own) and ends when its
// window closes.
#include <QApplication>
#include <QTextStream>

#include "client/platform/kavo_cail_host.h"
#include "client/platform/kavo_tnemulvt.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("kavo-emulator");
  const QStringList args = app.arguments().mid(1);
  if (args.isEmpty() || args.size() > 2 || args[0].startsWith('-')) {
    QTextStream(stderr) << "usage: kavo-emulator <host page> [window name]\n";
    return 2;
  }
  TKavoCailHost host;
  host.SetWindowName(args.value(1));
  host.SetHelpPage(QCoreApplication::applicationDirPath() + "/Cail/help/CAIL_Emulator.htm");
  if (!host.Load(args[0])) {
    QTextStream(stderr) << "kavo-emulator:" << host.Status().mid(QString(" Disconnected -").size()) << "\n";
    return 1;
  }
  host.resize(host.sizeHint());
  host.show();
  host.Terminal()->setFocus();
  return app.exec();
}
