// Test-only automation hook of the screen saver, with the same lines as the
// client's: with KAVO_AUTOMATION set to a socket name the program listens on
// a local socket and answers one line per request:
//   get <object> <property>       -> "ok <value>"
//   set <object> <property> <v>   -> "ok"
//   click <object>                -> "ok" (a button is clicked)
//   grab <file.png>               -> "ok" (a picture of the window)
//   names [prefix]                -> "ok <name> <name> ..." (named objects)
//   close                         -> "ok" (closes the window)
// Anything else answers "error ...".
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

class SsKavoAutomation : public QObject {
 public:
  explicit SsKavoAutomation(QWidget* form, QObject* parent = nullptr);
  bool Listen(const QString& name);
  QString Handle(const QString& line);

 private:
  QWidget* form_;
  QLocalServer* server_;
};
