// Helpers shared by the configuration pages' files: a named control of the
// window placed at its design place, a plain caption and a group box.
#pragma once

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "client/main/kavo_form.h"

namespace kavo_config_parts {

// A named control of the window placed on parent at a design place.
template <class T>
T* Place(TForm_KAVO& f, const char* name, QWidget* parent, int x, int y, int w, int h, const QString& caption = QString(),
         const QString& hint = QString()) {
  T* c = f.C<T>(name);
  if (!c) return nullptr;
  c->setParent(parent);
  c->setGeometry(x, y, w, h);
  c->setToolTip(hint);
  if (!caption.isNull()) {
    if (auto* b = qobject_cast<QAbstractButton*>(c)) b->setText(caption);
    if (auto* g = qobject_cast<QGroupBox*>(c)) g->setTitle(caption);
  }
  c->show();
  return c;
}

inline QLabel* Caption(QWidget* parent, const QString& text, int x, int y, int w, int h = 20) {
  auto* l = new QLabel(text, parent);
  l->setTextFormat(Qt::PlainText);
  l->setGeometry(x, y, w, h);
  return l;
}

inline QGroupBox* Group(QWidget* parent, const QString& title, int x, int y, int w, int h) {
  auto* g = new QGroupBox(title, parent);
  g->setGeometry(x, y, w, h);
  return g;
}

}  // namespace kavo_config_parts
