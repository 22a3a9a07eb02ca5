// What the process screens' files share: the status panel (its maker, its
// fixed hint and its text), a reply field read as text and a label for text
// from the server.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QLabel>
#include <QPalette>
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

// A screen's status panel: plain text in a panel frame, the fixed hint.
inline QLabel* StatusPanel(QWidget* parent) {
  QLabel* l = PlainLabel(parent);
  l->setFrameShape(QFrame::Panel);
  l->setToolTip(kStatusHint);
  return l;
}

// A status text, red for an error, else in the normal colour; the hint adds it.
inline void ShowStatus(QLabel* panel, const QString& text, bool error, const QColor& normal) {
  QPalette pal = panel->palette();
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : normal);
  panel->setPalette(pal);
  panel->setText(text);
  panel->setToolTip(text.trimmed().isEmpty() ? QString(kStatusHint) : kStatusHint + QString("\n\n") + text.trimmed());
}

}  // namespace kavo_process
