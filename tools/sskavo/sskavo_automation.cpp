/*
 * Lets another program drive the given window by text lines over a local socket. Listen opens the
 * socket; each complete line that arrives goes through Handle, and its answer is written back on
 * the same connection. Handle finds its target by object name and works on it through Qt
 * properties, keeping nothing between requests.
 */
#include "tools/sskavo/sskavo_automation.h"

#include <QAbstractButton>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <QWidget>

SsKavoAutomation::SsKavoAutomation(QWidget* form, QObject* parent)
    : QObject(parent), form_(form), server_(new QLocalServer(this)) {
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, s, [this, s] {
        // One signal may bring several lines or only part of one; a part stays buffered until its
        // line end arrives.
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

bool SsKavoAutomation::Listen(const QString& name) {
  // On Unix a run that crashed leaves its socket file behind, and listen would then fail on that
  // name.
  QLocalServer::removeServer(name);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  return server_->listen(name);
}

QString SsKavoAutomation::Handle(const QString& line) {
  const QString cmd = line.section(' ', 0, 0);
  const QString a1 = line.section(' ', 1, 1), a2 = line.section(' ', 2, 2);
  if (cmd == "names") {
    QStringList out;
    for (QObject* o : form_->findChildren<QObject*>())
      if (!o->objectName().isEmpty() && o->objectName().startsWith(a1) && !o->objectName().startsWith("qt_"))
        out << o->objectName();
    out.sort();
    out.removeDuplicates();
    return "ok " + out.join(' ');
  }
  if (cmd == "grab") {
    if (a1.isEmpty()) return "error no file";
    return form_->grab().save(line.section(' ', 1)) ? "ok" : "error cannot write";
  }
  if (cmd == "close") {
    // Queued, so the answer is written before the window closes.
    QMetaObject::invokeMethod(form_, "close", Qt::QueuedConnection);
    return "ok";
  }
  // findChild looks only below the form, so the form's own name is compared first.
  QObject* o = form_->objectName() == a1 ? form_ : form_->findChild<QObject*>(a1);
  if (!o) return "error no object " + a1;
  if (cmd == "get") {
    QVariant v = o->property(a2.toLatin1());
    if (!v.isValid()) return "error no property " + a2;
    return "ok " + v.toString();
  }
  // The value is the rest of the line, so it may contain blanks.
  if (cmd == "set") return o->setProperty(a2.toLatin1(), line.section(' ', 3)) ? "ok" : "error cannot set " + a2;
  if (cmd == "click") {
    if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      b->click();
      return "ok";
    }
    return "error cannot click " + a1;
  }
  return "error unknown command";
}
