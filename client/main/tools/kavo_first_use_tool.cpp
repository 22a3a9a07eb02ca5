// Prepares a client settings folder as a first start of the client would,
// with one default system: kavo-settings <folder> <name> <address> <port>;
// then, with the node's number and the numbers of the systems it reaches,
// the places of their boxes on the Expand diagram:
// kavo-settings <folder> <name> <address> <port> <node> [<system>...]
#include <QCoreApplication>
#include <cstdio>

#include "client/main/kavo_first_use.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList a = app.arguments();
  bool ok = false;
  int port = a.size() >= 5 ? a[4].toInt(&ok) : 0;
  QList<int> systems;
  for (int i = 5; i < a.size() && ok; ++i) {
    systems << a[i].toInt(&ok);
    ok = ok && systems.last() >= 0 && systems.last() <= 254;
  }
  if (!ok || port <= 0 || port > 65535) {
    fprintf(stderr, "usage: kavo-settings <folder> <system name> <address> <port> [<node> [<system>...]]\n");
    return 2;
  }
  QString err = KavoPrepareSettings(a[1], a[2], a[3], port);
  if (err.isEmpty() && !systems.isEmpty()) err = KavoPrepareExpandLayout(a[1], systems.first(), systems.mid(1));
  if (!err.isEmpty()) {
    fprintf(stderr, "kavo-settings: %s\n", qPrintable(err));
    return 1;
  }
  return 0;
}
