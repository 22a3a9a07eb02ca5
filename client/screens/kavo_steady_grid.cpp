// A grid layout that a control's new text leaves as it is laid out when
// none of what its pass reads changed.
#include "client/screens/kavo_steady_grid.h"

#include <QWidget>

void TKavoSteadyGridLayout::Read(std::vector<int>& out) const {
  out.clear();
  const auto size = [&out](QSize s) {
    out.push_back(s.width());
    out.push_back(s.height());
  };
  const QMargins m = contentsMargins();
  out.insert(out.end(), {m.left(), m.top(), m.right(), m.bottom(), horizontalSpacing(), verticalSpacing(),
                         int(sizeConstraint()), isEnabled() ? 1 : 0, rowCount(), columnCount(), count()});
  if (const QWidget* w = parentWidget()) {
    const QMargins wm = w->contentsMargins();
    out.insert(out.end(), {wm.left(), wm.top(), wm.right(), wm.bottom(), int(w->layoutDirection())});
  }
  for (int r = 0; r < rowCount(); ++r) out.insert(out.end(), {rowStretch(r), rowMinimumHeight(r)});
  for (int c = 0; c < columnCount(); ++c) out.insert(out.end(), {columnStretch(c), columnMinimumWidth(c)});
  for (int i = 0; i < count(); ++i) {
    QLayoutItem* it = itemAt(i);
    int row = 0, column = 0, rows = 0, columns = 0;
    getItemPosition(i, &row, &column, &rows, &columns);
    out.insert(out.end(), {row, column, rows, columns, int(it->alignment()), int(it->expandingDirections()),
                           it->isEmpty() ? 1 : 0, it->hasHeightForWidth() ? 1 : 0});
    size(it->sizeHint());
    size(it->minimumSize());
    size(it->maximumSize());
  }
}

void TKavoSteadyGridLayout::invalidate() {
  if (laid_valid_) {
    Read(now_);
    if (now_ == laid_) return;
  }
  laid_valid_ = false;
  QGridLayout::invalidate();
}

void TKavoSteadyGridLayout::setGeometry(const QRect& r) {
  QGridLayout::setGeometry(r);
  // A height for width follows the width the parent gives, read by no
  // pass above: such a grid is laid out whenever Qt asks.
  laid_valid_ = !hasHeightForWidth();
  if (laid_valid_) Read(laid_);
}
