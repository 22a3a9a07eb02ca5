// What the process screens' files share: the status panel's fixed hint, a
// reply field read as text and a label for text from the server.
#pragma once

#include <QByteArray>
#include <QLabel>
#include <QString>

namespace kavo_process {

inline constexpr char kStatusHint[] = "This section will display detail about any error that occurs on this page";

inline QString Field(const QByteArray& rec, int off, int w) { return QString::fromLatin1(rec.mid(off, w)); }
inline QString Trim(const QByteArray& rec, int off, int w) { return Field(rec, off, w).trimmed(); }
// Text from a reply shown as it stands: control characters become blanks.
inline QString Plain(QString s) {
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = ' ';
  return s;
}

inline QLabel* PlainLabel(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace kavo_process
