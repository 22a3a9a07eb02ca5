// Helpers shared by the file list screens' files: a text put into a request
// at its offset, and a count in five zero-padded digits.
#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>

namespace kavo_file_lists_parts {

inline void Put(QByteArray& m, int off, const QString& text, int width) {
  const QByteArray t = text.toLatin1().left(width);
  m.replace(off, t.size(), t);
}

inline QString Zero5(qint32 n) { return QString::asprintf("%05d", std::clamp(n, 0, 99999)); }

}  // namespace kavo_file_lists_parts
