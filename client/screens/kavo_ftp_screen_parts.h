// What the FTP screen's files share: its settings' section names, the
// makers of its named controls, and the upper-case input of Guardian names.
#pragma once

#include <QApplication>
#include <QColor>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QString>
#include <QToolButton>
#include <QVariant>
#include <QWidget>

namespace kavo_ftp_screen_parts {

// Changing this text or the next one, spelling included, would name a different section of the
// settings.
inline constexpr char kUS[] = "User Settings";
inline constexpr char kExtSection[] = "FTP ASCII Extentions";
inline constexpr char kAsk[] = "KAVO FTP";

// Both forms accept a null control and give an empty string for it.
inline QString Trim(const QLineEdit* e) { return e ? e->text().trimmed() : QString(); }
inline QString Trim(const QComboBox* c) { return c ? c->currentText().trimmed() : QString(); }

// Hands back the pointer with its own type, so a control can be created, named and stored in one
// expression.
template <class T>
inline T* Named(T* w, const char* name) {
  w->setObjectName(name);
  return w;
}

inline QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* b = Named(new QToolButton(parent), name);
  b->setText(text);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

inline QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* b = Named(new QPushButton(text, parent), name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

inline QLineEdit* Edit(QWidget* parent, const char* name, const QString& hint = QString()) {
  auto* e = Named(new QLineEdit(parent), name);
  if (!hint.isEmpty()) e->setToolTip(hint);
  return e;
}

// The range must be set before the value: a new QSpinBox goes up to 99 only, so 978 would be cut
// to 99.
inline QSpinBox* Number(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = Named(new QSpinBox(parent), name);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

// Starts hidden, and its owner shows and raises it when needed. It fills its own background
// because it lies over other controls.
inline QFrame* Panel(QWidget* parent, const char* name, const QString& caption) {
  auto* p = Named(new QFrame(parent), name);
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setAutoFillBackground(true);
  p->setProperty("kavoCaption", caption);
  p->hide();
  return p;
}

// Upper-case input (the boxes of Guardian names).
class UpperFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    // Lets through keys without text and text already in upper case. The second case also ends the
    // recursion, as the event sent below passes through this filter again.
    if (t.isEmpty() || t.toUpper() == t) return false;
    QKeyEvent up(QEvent::KeyPress, k->key(), k->modifiers(), t.toUpper(), k->isAutoRepeat(), ushort(k->count()));
    QApplication::sendEvent(o, &up);
    // Swallows the original key; otherwise typing a would enter both "A" and "a".
    return true;
  }
};

// May be called repeatedly with the same value. The filter is kept in a property of the widget, so
// a second one is not installed and the existing one can be found for removal.
inline void SetUpper(QWidget* w, bool upper) {
  auto* f = w->property("kavoUpper").value<QObject*>();
  if (upper && !f) {
    f = new UpperFilter(w);
    w->installEventFilter(f);
    w->setProperty("kavoUpper", QVariant::fromValue(f));
  }
  if (!upper && f) {
    w->removeEventFilter(f);
    w->setProperty("kavoUpper", QVariant());
    delete f;
  }
}

inline void SetColor(QWidget* w, int r, int g, int b) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(r, g, b));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

inline QString Quoted(const QString& s) { return "\"" + s + "\""; }

}  // namespace kavo_ftp_screen_parts
