// sskavo-canned-server [port] [cpus]: answers 207 and 204 with steady figures
// that move a little every few seconds, for looking at the screen saver.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "tools/sskavo/tests/canned_server.h"

// Starts a CannedServer on the given or a free port, prints the port it got, and refills its CPU
// and process figures every five seconds until the process is stopped.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int port = argc > 1 ? atoi(argv[1]) : 0;
  const int cpus = argc > 2 ? std::clamp(atoi(argv[2]), 1, 16) : 8;
  CannedServer server;
  const int got = server.Listen(port);
  if (!got) {
    fprintf(stderr, "cannot listen on port %d\n", port);
    return 1;
  }
  printf("%d\n", got);
  // Piped output is buffered and exec does not return, so a script reading the port would wait
  // without this.
  fflush(stdout);
  int step = 0;
  auto fill = [&] {
    // At step 0 CPU 5 gets 115 % 101 = 14; the modulus keeps values within 0 to 100.
    for (int c = 0; c < cpus; ++c) server.SetCpu(c, '1', (c * 23 + step * 7) % 101);
    QList<CannedProcess> p;
    const char* names[] = {"$ZSSP", "$KAVO", "", "$TMP", "$ZTC0", "", "$SPLS", "$ZLOG"};
    const char* objs[] = {"ZSSPOBJ", "JQKAVO", "MYAPP", "TMFPRO", "TCPIP", "BATCH", "SPOOLER", "EMSCOLL"};
    for (int i = 0; i < 12; ++i) {
      CannedProcess q;
      q.Cpu = i % cpus;
      q.Pin = 200 + i * 17;
      q.Name = names[i % 8];
      q.Priority = 199 - i * 9;
      q.ReadyList = i % 3 == 0;
      q.Privileged = i % 4 == 1;
      // Zero-padded to the five characters of the busy field: 60.0 becomes "060.0".
      q.Busy = QString::asprintf("%05.1f", 60.0 / (i + 1) + (step % 5));
      q.Object = objs[i % 8];
      p << q;
    }
    server.SetProcesses(p);
    ++step;
  };
  fill();
  QTimer t;
  QObject::connect(&t, &QTimer::timeout, fill);
  t.start(5000);
  return app.exec();
}
