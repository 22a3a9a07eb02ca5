// Test-only automation hook of the desktop programs.
#include "client/platform/kavo_automation_hook.h"

#include "client/platform/kavo_automation_widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <QListWidget>
#include <QLocalServer>
#include <QLocalSocket>
#include <QVariant>
#include <QWidget>

// Answers text requests about one window over a local socket, one line at a time. Each complete
// line a client sends goes through Handle, and its answer is written back on the same socket.
// Handle offers the request to HandleOwn first, so a derived program can add commands or replace
// built-in ones; then come the commands for the whole window, and last those for one object, which
// Find looks up. Nothing is served until Listen has opened the socket.
KavoAutomationHook::KavoAutomationHook(QWidget* form, QObject* parent)
    : QObject(parent), form_(form), server_(new QLocalServer(this)) {
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = server_->nextPendingConnection()) {
      connect(s, &QLocalSocket::readyRead, s, [this, s] {
        // One readyRead may bring several lines or only part of one. An unfinished line stays in
        // the socket's buffer until the rest arrives.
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

bool KavoAutomationHook::Listen(const QString& name) {
  // A socket file left by a run that crashed would make listen fail, so it is removed first. The
  // access option has to be set before listen to take effect.
  QLocalServer::removeServer(name);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  return server_->listen(name);
}

QObject* KavoAutomationHook::Find(const QString& name) const {
  // findChild looks only below the window, so the window's own name is compared first.
  if (form_->objectName() == name) return form_;
  return form_->findChild<QObject*>(name);
}

QStringList KavoAutomationHook::Names() const {
  QStringList out;
  for (QObject* o : form_->findChildren<QObject*>())
    if (!o->objectName().isEmpty() && !o->objectName().startsWith("qt_")) out << o->objectName();
  return out;
}

bool KavoAutomationHook::HandleOwn(const QString&, const QString&, QString*) { return false; }

bool KavoAutomationHook::ClickOther(QObject*) { return false; }

QString KavoAutomationHook::WidgetText(const QWidget* w) const { return kavo_hook::ShownText(w); }

QImage KavoAutomationHook::Picture() const {
  QImage out = form_->grab().toImage();
  // A control that draws through its own OpenGL window (a 3D chart) is not
  // in the window's picture: it gives its own.
  QPainter p(&out);
  for (QWidget* w : form_->findChildren<QWidget*>()) {
    // The method is looked up first because invoking one that does not exist logs a warning.
    if (w->metaObject()->indexOfMethod("KavoPicture()") < 0 || !kavo_hook::IsShown(form_, w)) continue;
    QImage own;
    // The direct connection runs the call at once, which the return value needs.
    if (QMetaObject::invokeMethod(w, "KavoPicture", Qt::DirectConnection, Q_RETURN_ARG(QImage, own)) && !own.isNull())
      p.drawImage(kavo_hook::WindowRect(form_, w).topLeft(), own);
  }
  return out;
}

kavo_hook::LayoutRules KavoAutomationHook::LayoutRules() const {
  kavo_hook::LayoutRules r;
  // Going through the virtual WidgetText lets a program's override serve "layout" as well as
  // "widgets".
  r.text_of = [this](const QWidget* w) { return WidgetText(w); };
  return r;
}

QString KavoAutomationHook::Handle(const QString& line) {
  // Words are split at each single blank, so two blanks in a row make an empty word.
  const QString cmd = line.section(' ', 0, 0);
  const QString a1 = line.section(' ', 1, 1), a2 = line.section(' ', 2, 2);
  QString own;
  if (HandleOwn(cmd, line, &own)) return own;
  if (cmd == "names") {
    QStringList out;
    for (const QString& n : Names())
      if (n.startsWith(a1)) out << n;
    out.sort();
    out.removeDuplicates();
    return "ok " + out.join(' ');
  }
  if (cmd == "widgets") {
    if (!a1.isEmpty()) return "error usage: widgets";
    const QStringList lines = kavo_hook::ShownWidgets(form_, [this](const QWidget* w) { return WidgetText(w); });
    // The window itself is always listed, so there is at least one line to follow the count;
    // "layout" may find nothing and then leaves out the line break.
    return "ok " + QString::number(lines.size()) + "\n" + lines.join('\n');
  }
  if (cmd == "layout") {
    if (!a1.isEmpty()) return "error usage: layout";
    const QStringList faults = kavo_hook::LayoutFaults(form_, LayoutRules());
    return "ok " + QString::number(faults.size()) + (faults.isEmpty() ? "" : "\n" + faults.join('\n'));
  }
  if (cmd == "grab") {
    if (a1.isEmpty()) return "error no file";
    // The rest of the line is the file name, so it may contain blanks.
    return Picture().save(line.section(' ', 1)) ? "ok" : "error cannot write";
  }
  if (cmd == "close") {
    // Queued, so that the answer is written before the window closes, which may end the program.
    QMetaObject::invokeMethod(form_, "close", Qt::QueuedConnection);
    return "ok";
  }
  if (cmd != "get" && cmd != "set" && cmd != "click") return "error unknown command";
  QObject* o = Find(a1);
  if (!o) return "error no object " + a1;
  if (cmd == "get") {
    if (a2 == "items") {
      if (auto* c = qobject_cast<QComboBox*>(o)) {
        QStringList items;
        for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
        return "ok " + items.join('|');
      } else if (auto* l = qobject_cast<QListWidget*>(o)) {
        QStringList items;
        for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
        return "ok " + items.join('|');
      }
    }
    // These come before the property lookup because QWidget has a "geometry" property of its own,
    // which is relative to the parent and not to the window.
    if (a2 == "geometry" || a2 == "shown") {
      auto* w = qobject_cast<QWidget*>(o);
      if (!w) return "error no widget " + a1;
      if (a2 == "shown") return QString("ok ") + (kavo_hook::IsShown(form_, w) ? "true" : "false");
      const QRect r = kavo_hook::WindowRect(form_, w);
      return QString("ok %1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    QVariant v = o->property(a2.toLatin1());
    if (!v.isValid()) return "error no property " + a2;
    return "ok " + v.toString();
  }
  // The value is the rest of the line, blanks included. It is passed as text, and Qt converts it
  // to the property's type.
  if (cmd == "set") return o->setProperty(a2.toLatin1(), line.section(' ', 3)) ? "ok" : "error cannot set " + a2;
  if (auto* b = qobject_cast<QAbstractButton*>(o)) {
    // click() runs the connected slots before it returns, so "ok" follows their work. A disabled
    // button ignores the click and still answers "ok".
    b->click();
    return "ok";
  }
  return ClickOther(o) ? "ok" : "error cannot click " + a1;
}
