// kavo-fakeserver [--port N] [--user NAME]: a fake monitor server on
// loopback for trying the client by hand. The accepted password is read from
// the environment variable KAVO_FAKE_PASSWORD; without a user every logon is
// refused.
#include <QCoreApplication>
#include <QTextStream>

#include "testing/fakeserver/kavo_fake_server.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList a = app.arguments();
  quint16 port = 0;
  QString user;
  for (int i = 1; i + 1 < a.size(); ++i) {
    if (a[i] == "--port") port = quint16(a[i + 1].toUInt());
    if (a[i] == "--user") user = a[i + 1];
  }
  TKavoFakeServer server;
  if (!user.isEmpty()) server.SetUser(user, qgetenv("KAVO_FAKE_PASSWORD"));
  if (!server.Listen(port)) {
    QTextStream(stderr) << "kavo-fakeserver: cannot listen on port " << port << "\n";
    return 1;
  }
  QTextStream(stdout) << "listening on 127.0.0.1:" << server.Port() << Qt::endl;
  return app.exec();
}
