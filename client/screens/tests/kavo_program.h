// The built KAVO program for tests: started with its own home and settings
// folder on one system (address and port, 1-second refresh), read and
// driven through its automation hook.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QThread>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

// One request to the hook; the event loop of the test keeps running (an
// in-process fake server is served meanwhile). "error no hook" when the hook
// cannot be reached within 20 seconds.
inline QString KavoAsk(const QString& sock, const QString& line) {
  QLocalSocket s;
  QDeadlineTimer until(20000);
  while (!until.hasExpired()) {
    s.connectToServer(sock);
    if (s.waitForConnected(100)) break;
    QCoreApplication::processEvents();
  }
  if (s.state() != QLocalSocket::ConnectedState) return "error no hook";
  s.write((line + "\n").toUtf8());
  s.flush();
  while (!s.canReadLine() && !until.hasExpired()) {
    s.waitForReadyRead(20);
    QCoreApplication::processEvents();
  }
  return QString::fromUtf8(s.readLine()).trimmed();
}

// The value of a hook answer ("ok <value>"), a null string for an error.
inline QString KavoValue(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }

// A whole file (a server's log or home terminal), empty when unreadable.
inline std::string KavoSlurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Asks until ok() holds of the answer or ms have passed; the last answer.
inline QString KavoAskUntil(const QString& sock, const QString& line, int ms,
                            const std::function<bool(const QString&)>& ok) {
  QDeadlineTimer until(ms);
  QString a;
  while (!until.hasExpired()) {
    a = KavoAsk(sock, line);
    if (ok(a)) return a;
    QDeadlineTimer pause(200);
    while (!pause.hasExpired()) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
      QThread::msleep(5);
    }
  }
  // Said on stderr: a wait that runs out is a failure, or a slow host, to read back.
  fprintf(stderr, "wait ran out after %d ms: %s -> %s\n", ms, qPrintable(line), qPrintable(a.left(200)));
  return a;
}

// The same for the answer's value: asks until ok() holds of the value or ms
// have passed; the last value (a null string for an error answer).
inline QString KavoValueUntil(const QString& sock, const QString& line, int ms,
                              const std::function<bool(const QString&)>& ok) {
  return KavoValue(KavoAskUntil(sock, line, ms, [&](const QString& a) { return ok(KavoValue(a)); }));
}

// Waits, the test's event loop and the program's hook running, until ok()
// holds or ms have passed; whether it holds.
inline bool KavoWaitUntil(const QString& sock, int ms, const std::function<bool()>& ok) {
  bool held = false;
  KavoAskUntil(sock, "page", ms, [&](const QString&) { return held = ok(); });
  return held || ok();
}

// The window's start-up runs before its event loop, so on a busy host the
// hook answers only some time after the program starts: the first request
// of a test waits for it here, as long as the program runs (three minutes
// at most).
inline void KavoWaitForHook(QProcess& p, const QString& sock) {
  QDeadlineTimer ready(180000);
  while (!ready.hasExpired() && p.state() == QProcess::Running)
    if (KavoAsk(sock, "page").startsWith("ok")) break;
}

// Starts the program with dir as its home and settings folder, KAVO.ini
// holding ini, with the program's arguments args; the hook's socket is
// dir/kavo.sock. False when the settings cannot be written or the program
// does not start. program: another copy of the program to start. Without
// wait, it returns once the program has started, without waiting for its
// hook (a run the test never asks).
inline bool KavoStartWith(QProcess& p, const QString& dir, const QByteArray& ini_text, const QStringList& args,
                          QString* sock, const QString& program = QString(), bool wait = true) {
  QDir().mkpath(dir + "/windows");
  if (!ini_text.isNull()) {  // a null text: no settings file, the client's first start
    QFile ini(dir + "/windows/KAVO.ini");
    if (!ini.open(QIODevice::WriteOnly)) return false;
    ini.write(ini_text);
    ini.close();
  }
  *sock = dir + "/kavo.sock";
  QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
  e.insert("HOME", dir);
  e.insert("XDG_CONFIG_HOME", dir + "/config");
  e.insert("XDG_DATA_HOME", dir + "/data");
  e.insert("XDG_RUNTIME_DIR", dir);
  e.insert("KAVO_WINDOWS_DIR", dir + "/windows");
  // A person looking at screenshots runs the tests under xvfb-run with KAVO_TEST_QPA=xcb.
  e.insert("QT_QPA_PLATFORM", qEnvironmentVariable("KAVO_TEST_QPA", "offscreen"));
  e.insert("TZ", "UTC");
  e.insert("KAVO_DIALOG_AUTOCLOSE_MS", "50");
  e.insert("KAVO_AUTOMATION", *sock);
  e.remove("KAVO_NODE");  // the client is no process of a test's node
  p.setProcessEnvironment(e);
  p.start(program.isEmpty() ? QString(KAVO_BIN) : program, args);
  if (!p.waitForStarted(10000)) return false;
  if (wait) KavoWaitForHook(p, *sock);
  return true;
}

// Starts the program with dir as its home and settings folder, its default
// system at 127.0.0.1:port, with the program's arguments args; the hook's
// socket is dir/kavo.sock. False when the settings cannot be written or the
// program does not start. Without wait, it returns once the program has
// started (KavoWaitForHook waits for its hook).
inline bool KavoStart(QProcess& p, const QString& dir, int port, const QString& system, QString* sock,
                      const QStringList& args = {}, bool wait = true) {
  return KavoStartWith(p, dir,
                       QString("[User Settings]\r\nExist=TRUE\r\nRefresh Rate=1\r\nCPU Yellow=80\r\nCPU Red=90\r\n[Collector_Default]\r\n"
                               "Addr=127.0.0.1\r\nPort=%1\r\nName=%2\r\n")
                           .arg(port)
                           .arg(system)
                           .toLatin1(),
                       args, sock, QString(), wait);
}

// Ends a program the test started: "close" through the hook, killed when it
// has not ended within 20 seconds.
inline void KavoClose(QProcess& p, const QString& sock) {
  if (p.state() == QProcess::NotRunning) return;
  KavoAsk(sock, "close");
  if (!p.waitForFinished(20000)) p.kill();
  p.waitForFinished(5000);
}
