// kavo-ftp: the FTP client component from the command line (no widgets),
// for tests and operators. Prints every log line of the component, and the
// parsed entries of each listing.
//
//   kavo-ftp --host H --port N --user GROUP.USER [--limit SECS] COMMAND...
//
// The password is read from the first line of standard input. Commands
// (each one argument, words separated by blanks) run one after the other:
//   "ls [DIR]"  "cd DIR"  "cdup"  "pwd"  "get REMOTE LOCAL"  "put LOCAL REMOTE"
//   "del NAME"  "ren OLD NEW"  "oss"  "guardian"  "type ascii|binary|auto"  "quit"
// After each: "=> <command> true|false". Listings print "NSK|name|code|eof|
// date|time|owner|security" or "OSS|name|size|date|time|owner|group|attrs".
// Exit status 0 when every operation answered true, 1 otherwise, 2 for usage.
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>
#include <cstdio>
#include <iostream>
#include <string>

#include "client/net/kavo_ftpclient.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: kavo-ftp --host H --port N --user GROUP.USER [--limit SECS] COMMAND...\n"
                       "       (the password on the first line of standard input)\n");
  return 2;
}

void Print(const QString& line) {
  std::fputs(line.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  QString host, user;
  int port = 21, limit = 60;
  while (!args.isEmpty() && args.first().startsWith("--")) {
    const QString o = args.takeFirst();
    if (args.isEmpty()) return Usage();
    const QString v = args.takeFirst();
    bool ok = true;
    if (o == "--host") host = v;
    else if (o == "--user") user = v;
    else if (o == "--port") port = v.toInt(&ok);
    else if (o == "--limit") limit = v.toInt(&ok);
    else return Usage();
    if (!ok) return Usage();
  }
  if (host.isEmpty() || user.isEmpty()) return Usage();
  std::string pw;
  std::getline(std::cin, pw);
  if (!pw.empty() && pw.back() == '\r') pw.pop_back();

  TKavoFTPClient ftp;
  ftp.WaitLimitMs = limit * 1000;
  ftp.BeepHandler = [] {};
  QObject::connect(&ftp, &TKavoFTPClient::OnInformation, [](QObject*, const QString& l) { Print(l); });
  QObject::connect(&ftp, &TKavoFTPClient::OnConnectionClosed, [] { Print("== connection closed"); });
  QObject::connect(&ftp, &TKavoFTPClient::OnError, [] { Print("== error event"); });

  QStringList queue = args;
  QString current = "open";
  bool all = true;
  auto printList = [&ftp] {
    if (ftp.GuardianMode()) {
      for (int i = 0; i <= ftp.ListFilesNSKHigh + 1; ++i)
        if (ftp.LoadNSKFileName(i)) {
          const NSK_Dir_def& e = ftp.CurrentNSK;
          Print(QStringList{"NSK", e.FileName, e.FileCode, e.Eof, e.ModDate, e.ModTime, e.Owner, e.Security}.join('|'));
        }
    } else {
      for (int i = 0; i <= ftp.ListFilesOSSHigh + 1; ++i)
        if (ftp.LoadOSSFileName(i)) {
          const OSS_Dir_def& e = ftp.CurrentOSS;
          Print(QStringList{"OSS", e.FileName, e.Size, e.ModDate, e.ModTime, e.Owner, e.Group, e.Attributes}.join(
              '|'));
        }
    }
  };
  std::function<void()> next = [&] {
    if (queue.isEmpty() || !ftp.Connected()) {
      QCoreApplication::exit(all ? 0 : 1);
      return;
    }
    current = queue.takeFirst();
    const QStringList w = current.split(' ', Qt::SkipEmptyParts);
    const QString verb = w.value(0).toLower();
    if (verb == "ls") ftp.LIST(w.value(1));
    else if (verb == "cd" && w.size() == 2) ftp.CWD(w[1]);
    else if (verb == "cdup") ftp.CDUP();
    else if (verb == "pwd") ftp.PWD();
    else if (verb == "get" && w.size() == 3) ftp.GET(w[1], w[2]);
    else if (verb == "put" && w.size() == 3) ftp.PUT(w[1], w[2]);
    else if (verb == "del" && w.size() == 2) ftp.DELETEFILE(w[1]);
    else if (verb == "ren" && w.size() == 3) ftp.RENAMEFILE(w[1], w[2]);
    else if (verb == "oss") ftp.OSS();
    else if (verb == "guardian") ftp.GUARDIAN();
    else if (verb == "quit") ftp.QUIT();
    else if (verb == "type" && w.size() == 2) {
      const QString t = w[1].toLower();
      ftp.DataType = t == "ascii" ? TTxTypes::ASCII : t == "binary" ? TTxTypes::Binary : TTxTypes::Auto;
      Print("=> " + current + " true");
      QMetaObject::invokeMethod(&app, next, Qt::QueuedConnection);
    } else {
      std::fprintf(stderr, "kavo-ftp: unknown command \"%s\"\n", current.toUtf8().constData());
      QCoreApplication::exit(2);
    }
  };
  QObject::connect(&ftp, &TKavoFTPClient::OperationDone,
                   [&](TKavoFTPClient::Operation op, bool result, const QString& text) {
                     if (op == TKavoFTPClient::OpPWD) Print("== directory " + text);
                     if (op == TKavoFTPClient::OpLIST || (op == TKavoFTPClient::OpOPEN && result)) printList();
                     Print("=> " + current + (result ? " true" : " false"));
                     if (!result) all = false;
                     if (op == TKavoFTPClient::OpOPEN && !result) {
                       QCoreApplication::exit(1);
                       return;
                     }
                     QMetaObject::invokeMethod(&app, next, Qt::QueuedConnection);
                   });
  ftp.OPEN(host, user, port, QString::fromStdString(pw));
  std::fill(pw.begin(), pw.end(), '\0');
  return app.exec();
}
