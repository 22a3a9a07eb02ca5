// The fields of the alarm replies' records: a fixed-width field (blank-filled
// past the record's end), its trimmed text and its count.
#pragma once

#include <QByteArray>
#include <QString>

#include "server/wire/layouts/wire_layouts.h"

namespace kavo_alarm_fields {

inline QByteArray Field(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return f;
}
inline QString Text(const QByteArray& rec, int off, int w) { return QString::fromLatin1(Field(rec, off, w)).trimmed(); }

// A count text of 412 (repetition i of its field): a decimal number, 0 when it is none.
inline qint64 Count(const QByteArray& rec, const WIRE_FIELD& f, int i = 0) {
  bool ok = false;
  const qint64 v = Field(rec, f.at(i), f.width).trimmed().toLongLong(&ok);
  return ok && v >= 0 ? v : 0;
}

}  // namespace kavo_alarm_fields
