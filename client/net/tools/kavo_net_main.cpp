// kavo-net --port N [--host H] [--user U] [--replies N] [--trace FILE]:
// connects to a monitor server, shakes hands, logs on and prints the decoded
// replies; --trace writes the run's trace log to FILE. The
// password comes from the environment variable KAVO_PASSWORD (never from the
// command line, where every user of the machine could read it).
#include <QCoreApplication>
#include <QTextStream>

#include "client/net/kavo_headless.h"
#include "client/net/kavo_transport.h"

namespace {
const char kUsage[] = "usage: kavo-net --port N [--host H] [--user U] [--replies N] [--trace FILE]\n";
}

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList a = app.arguments();
  TKavoHeadlessOptions o;
  for (int i = 1; i < a.size(); i += 2) {
    if (i + 1 >= a.size()) {  // an option without its value
      QTextStream(stderr) << kUsage;
      return 1;
    }
    if (a[i] == "--host") o.host = a[i + 1];
    else if (a[i] == "--port") o.port = a[i + 1].toInt();
    else if (a[i] == "--user") o.user = a[i + 1];
    else if (a[i] == "--replies") o.replies = a[i + 1].toInt();
    else if (a[i] == "--trace") o.trace_file = a[i + 1];
    else {
      QTextStream(stderr) << kUsage;
      return 1;
    }
  }
  if (o.port <= 0) {
    QTextStream(stderr) << kUsage;
    return 1;
  }
  if (!o.user.isEmpty()) {
    const char* p = getenv("KAVO_PASSWORD");
    if (p) {
      o.password = QByteArray(p);
      LB_SecureZero(const_cast<char*>(p), strlen(p));
    }
  }
  QTextStream out(stdout);
  return KavoHeadlessRun(o, out);
}
