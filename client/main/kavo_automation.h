// Test-only automation hook: with KAVO_AUTOMATION set to a socket name the
// client listens on a local socket and answers one line per request:
//   get <object> <property>       -> "ok <value>"
//   set <object> <property> <v>   -> "ok"
//   click <object>                -> "ok" (a button is clicked, a tab sheet selected)
//   grab <file.png>               -> "ok" (a picture of the main window)
//   page                          -> "ok <current page>"
//   names [prefix]                -> "ok <name> <name> ..."
//   close                         -> "ok" (closes the main window)
// Anything else answers "error ...".
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class TForm_KAVO;

class KavoAutomation : public QObject {
 public:
  KavoAutomation(TForm_KAVO* form, QObject* parent = nullptr);
  bool Listen(const QString& name);
  QString Handle(const QString& line);

 private:
  TForm_KAVO* form_;
  QLocalServer* server_;
};
