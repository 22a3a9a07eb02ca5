// The Process Detail screen's own helpers, shared by its files: a reply
// field's text and the label colours of its header and entity panels.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QString>

#include "client/screens/kavo_process_detail.h"
#include "server/wire/layouts/wire_layouts.h"

namespace kavo_mp_parts {

inline QByteArray FieldBytes(const QByteArray& rec, int off, int w) { return KavoMpFieldBytes(rec, off, w); }
inline QString Plain(const QString& s) { return KavoMpPlain(s); }

inline QString Text(const QByteArray& rec, const WIRE_FIELD& f) {
  return Plain(QString::fromLatin1(FieldBytes(rec, f.offset, f.width))).trimmed();
}

inline void SetTextColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setProperty("kavoFore", c.name());
}

inline void SetBorderColour(QLabel* l, const QColor& c) {
  l->setProperty("kavoBorder", c.name());
  l->setStyleSheet("QLabel { border: 1px solid " + c.name() + "; }");
}

inline QColor WindowText() { return QPalette().color(QPalette::WindowText); }

}  // namespace kavo_mp_parts
