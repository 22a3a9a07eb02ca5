// Small helpers shared by the Expand diagram's files (boxes and connectors,
// the screen, its print and its probe feed).
#pragma once

#include <QByteArray>
#include <QColor>
#include <QCursor>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <cmath>

#include "client/net/kavo_util.h"
#include "client/screens/kavo_expand_model.h"
#include "server/wire/layouts/wire_layouts.h"

namespace kavo_expand_diagram {

inline QColor Rgb(KavoRgb c) { return QColor(KavoRed(c), KavoGreen(c), KavoBlue(c)); }

inline QCursor Hand(const char* name, Qt::CursorShape fallback) {
  const QPixmap p(QString(":/cursors/") + name + ".png");
  return p.isNull() ? QCursor(fallback) : QCursor(p, 0, 0);
}

inline QString Field(const QByteArray& r, int off, int w) {
  QByteArray f = r.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}
inline QString Field(const QByteArray& r, const WIRE_FIELD& f) { return Field(r, f.offset, f.width); }

constexpr TColor kOrange = 0x0080FF;  // RGB(255,128,0) as stored

inline TColor FlagColor(const QString& flag) {
  const QString f = flag.trimmed();
  return f == "0" ? clWindowText : f == "2" ? kOrange : clRed;
}

// The point where the line from a box's centre towards p leaves the box.
inline QPointF Edge(const QRectF& r, const QPointF& p) {
  const QPointF c = r.center();
  const double dx = p.x() - c.x(), dy = p.y() - c.y();
  if (dx == 0 && dy == 0) return c;
  const double sx = dx != 0 ? (r.width() / 2) / std::abs(dx) : 1e9;
  const double sy = dy != 0 ? (r.height() / 2) / std::abs(dy) : 1e9;
  const double s = std::min(sx, sy);
  return {c.x() + dx * s, c.y() + dy * s};
}

}  // namespace kavo_expand_diagram
