// The hand cursors of the clickable cells, labels and charts, by name:
// "HANDPOINTLR" (a left or right click acts), "HANDPOINTL" (a left click),
// "HANDPOINTR" (a right click).
#include "client/screens/kavo_cursors.h"

#include <QHash>
#include <QPixmap>

// The pictures are resources of this library; a static library's resources
// are registered by hand before their first use.
static void KavoCursorResources() { Q_INIT_RESOURCE(kavo_cursors); }

QCursor KavoHandCursor(const QString& name) {
  static QHash<QString, QCursor> cache;
  if (name.isEmpty()) return QCursor(Qt::ArrowCursor);
  auto it = cache.find(name);
  if (it == cache.end()) {
    static const bool registered = (KavoCursorResources(), true);
    (void)registered;
    // The hot spot is the tip of the pointing finger.
    QPixmap pm(":/cursors/" + name + ".png");
    it = cache.insert(name, pm.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(pm, 9, 1));
  }
  return *it;
}
