#include "client/main/kavo_automation.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTabWidget>

#include "client/main/kavo_form.h"

KavoAutomation::KavoAutomation(TForm_KAVO* form, QObject* parent)
    : QObject(parent), form_(form), server_(new QLocalServer(this)) {
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, s, [this, s] {
        while (s->canReadLine()) {
          QString line = QString::fromUtf8(s->readLine()).trimmed();
          s->write((Handle(line) + "\n").toUtf8());
          s->flush();
        }
      });
      connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    }
  });
}

bool KavoAutomation::Listen(const QString& name) {
  QLocalServer::removeServer(name);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  return server_->listen(name);
}

QString KavoAutomation::Handle(const QString& line) {
  QString cmd = line.section(' ', 0, 0);
  QString a1 = line.section(' ', 1, 1), a2 = line.section(' ', 2, 2), rest = line.section(' ', 3);
  auto find = [this](const QString& n) -> QObject* {
    if (QObject* o = form_->Control(n)) return o;
    if (form_->objectName() == n) return form_;
    return form_->findChild<QObject*>(n);
  };
  if (cmd == "page") return "ok " + QString::number(form_->G_Current_Page);
  if (cmd == "names") {
    QStringList out;
    for (const QString& n : form_->ControlNames())
      if (n.startsWith(a1)) out << n;
    out.sort();
    return "ok " + out.join(' ');
  }
  if (cmd == "grab") {
    if (a1.isEmpty()) return "error no file";
    return form_->grab().save(line.section(' ', 1)) ? "ok" : "error cannot write";
  }
  if (cmd == "close") {
    QMetaObject::invokeMethod(form_, "close", Qt::QueuedConnection);
    return "ok";
  }
  QObject* o = find(a1);
  if (!o) return "error no object " + a1;
  if (cmd == "get") {
    if (a2 == "items")
      if (auto* c = qobject_cast<QComboBox*>(o)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return "ok " + items.join('|');
      }
    QVariant v = o->property(a2.toLatin1());
    if (!v.isValid()) return "error no property " + a2;
    return "ok " + v.toString();
  }
  if (cmd == "set") {
    QString value = line.section(' ', 3);
    return o->setProperty(a2.toLatin1(), value) ? "ok" : "error cannot set " + a2;
  }
  if (cmd == "click") {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      b->click();
      return "ok";
    }
    // A tab sheet: selected as the user would.
    if (auto* w = qobject_cast<QWidget*>(o))
      if (form_->SelectSheetByUser(w)) return "ok";
    return "error cannot click " + a1;
  }
  Q_UNUSED(rest);
  return "error unknown command";
}
