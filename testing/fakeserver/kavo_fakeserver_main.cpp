// kavo-fakeserver [--port N] [--user NAME] [--alarms]: a fake monitor server on
// loopback for trying the client by hand. The accepted password is read from
// the environment variable KAVO_FAKE_PASSWORD; without a user every logon is
// refused.
#include <QCoreApplication>
#include <QDateTime>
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
  // --alarms: the handshake's alarm flag set, a small entity catalogue, an
  // alarm log of 40 records over the last minutes before the start, and
  // each alarm definition alter written to the standard output.
  if (a.contains("--alarms")) {
    server.alarms_flag = true;
    server.alarms.AddType("01", "CPU", "Processor");
    server.alarms.AddType("02", "DISK", "Disk volume");
    server.alarms.AddSubType("01", "01", "Busy", "CPU busy percentage", "03");
    server.alarms.AddSubType("01", "02", "Running", "Process up or down", "02");
    server.alarms.AddSubType("02", "01", "Queue", "Request queue length", "04");
    server.alarms.SeedLog(QDateTime::currentDateTime(), 40);
    server.alarms.Log = [](const QString& line) { QTextStream(stdout) << "alter " << line << Qt::endl; };
  }
  if (!user.isEmpty()) server.SetUser(user, qgetenv("KAVO_FAKE_PASSWORD"));
  if (!server.Listen(port)) {
    QTextStream(stderr) << "kavo-fakeserver: cannot listen on port " << port << "\n";
    return 1;
  }
  QTextStream(stdout) << "listening on 127.0.0.1:" << server.Port() << Qt::endl;
  return app.exec();
}
