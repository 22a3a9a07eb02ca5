// Sends one request to a running client's automation hook and prints the
// answer: kavo-automate <socket> <request words...>. The answer is one line,
// or for "widgets" and "layout" an "ok <n>" line and n more.
#include <QCoreApplication>
#include <QLocalSocket>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    fprintf(stderr, "usage: kavo-automate <socket> <request...>\n");
    return 2;
  }
  QLocalSocket s;
  for (int i = 0; i < 100; ++i) {
    s.connectToServer(argv[1]);
    if (s.waitForConnected(100)) break;
  }
  if (s.state() != QLocalSocket::ConnectedState) {
    fprintf(stderr, "cannot reach %s\n", argv[1]);
    return 1;
  }
  QByteArray req;
  for (int i = 2; i < argc; ++i) req += (i > 2 ? " " : "") + QByteArray(argv[i]);
  s.write(req + "\n");
  s.flush();
  while (!s.canReadLine())
    if (!s.waitForReadyRead(10000)) return 1;
  QByteArray line = s.readLine();
  fwrite(line.constData(), 1, size_t(line.size()), stdout);
  const QByteArray cmd(argv[2]);
  if ((cmd == "widgets" || cmd == "layout") && line.startsWith("ok ")) {
    for (int n = line.mid(3).trimmed().toInt(); n > 0; --n) {
      while (!s.canReadLine())
        if (!s.waitForReadyRead(10000)) return 1;
      const QByteArray more = s.readLine();
      fwrite(more.constData(), 1, size_t(more.size()), stdout);
    }
  }
  return line.startsWith("ok") ? 0 : 1;
}
