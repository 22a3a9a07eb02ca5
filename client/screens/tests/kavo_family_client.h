// The built KAVO program of a test against a real server family: its own
// home and settings folder, started on one system or with arguments of its
// own, read and driven through the automation hook, closed (or killed)
// when the object goes.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

#include "client/screens/tests/kavo_program.h"

struct KavoFamilyClient {
  QTemporaryDir dir;
  QString sock;
  QProcess client;

  KavoFamilyClient() { client.setProcessChannelMode(QProcess::ForwardedErrorChannel); }
  ~KavoFamilyClient() { Close(); }
  KavoFamilyClient(const KavoFamilyClient&) = delete;
  KavoFamilyClient& operator=(const KavoFamilyClient&) = delete;

  // Started on system name at 127.0.0.1:port (1-second refresh); without
  // wait, not waiting for the hook (WaitForHook does).
  bool Start(int port, const QString& system = "TEST1", bool wait = true) {
    return dir.isValid() && KavoStart(client, dir.path(), port, system, &sock, {}, wait);
  }
  void WaitForHook() { KavoWaitForHook(client, sock); }
  // Started with the settings ini and the arguments args, in the folder
  // sub of the temporary folder; without wait, not waiting for the hook.
  bool StartWith(const QString& sub, const QByteArray& ini, const QStringList& args, bool wait = true) {
    return dir.isValid() && KavoStartWith(client, dir.filePath(sub), ini, args, &sock, QString(), wait);
  }
  // The value of an "ok <value>" answer, empty for an error.
  static QString Value(const QString& answer) { return answer.startsWith("ok") ? answer.mid(3) : QString(); }
  QString Ask(const QString& line) { return KavoAsk(sock, line); }
  QString Get(const QString& what) { return Value(Ask("get " + what)); }
  QString Cell(const QString& grid, int col, int row) {
    return Value(Ask(QString("cell %1 %2 %3").arg(grid).arg(col).arg(row)));
  }
  int Rows(const QString& grid) { return Value(Ask("rows " + grid)).toInt(); }
  // Asks "get what" until ok() holds of its value or ms have passed; the last value.
  QString Until(const QString& what, int ms, const std::function<bool(const QString&)>& ok) {
    return KavoValueUntil(sock, "get " + what, ms, ok);
  }
  // True once the history lists are loaded (the chart's Config button enabled).
  bool HistoryListsLoaded(int ms = 90000) {
    return Until("H1_Button_Config enabled", ms, [](const QString& v) { return v == "true"; }) == "true";
  }
  // Closes the window (killed when it does not end in time).
  void Close() {
    if (client.state() == QProcess::NotRunning) return;
    KavoAsk(sock, "close");
    if (!client.waitForFinished(20000)) client.kill();
    client.waitForFinished(5000);
  }
  // Kills the program.
  void Kill() {
    if (client.state() == QProcess::NotRunning) return;
    client.kill();
    client.waitForFinished(5000);
  }
};
