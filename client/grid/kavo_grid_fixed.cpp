// Fixed columns that stay while the other columns scroll, and dragging rows
// by their fixed-column cells.
//
// The fixed columns stay in the view's own columns (so every index keeps its
// meaning); a pane painted over the left edge of the header and the data area
// shows them at the left while the view scrolls by pixels underneath. Mouse
// events pass through the pane; indexAt and visualRect give the fixed cells
// for points over it.
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "client/grid/kavo_grid.h"

TKavoGridFixedPane::TKavoGridFixedPane(TKavoGrid* g) : QWidget(g), g_(g) {
  setObjectName("FixedPane");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TKavoGridFixedPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), UT_ColorToQColor(g_->Color()));
  QHeaderView* h = g_->horizontalHeader();
  const int hh = h->isHidden() ? 0 : h->height();
  auto eachCol = [&](const std::function<void(int col, int x, int w)>& f) {
    int x = 0;
    for (int c = 0; c < g_->FixedCols(); ++c) {
      int w = g_->ColWidths(c);
      if (w <= 0) continue;
      f(c, x, w);
      x += w;
    }
  };
  if (hh > 0) eachCol([&](int c, int x, int w) { g_->DrawCell(&p, c, 0, QRect(x, 0, w, hh), false, false); });
  QWidget* vp = g_->viewport();
  p.setClipRect(QRect(0, hh, width(), vp->height()));
  p.translate(0, hh);
  int first = g_->rowAt(0);
  if (first >= 0) {
    int last = g_->rowAt(vp->height() - 1);
    if (last < 0) last = g_->ModelRows() - 1;
    for (int m = first; m <= last; ++m) {
      if (g_->isRowHidden(m)) continue;
      int y = g_->rowViewportPosition(m), rh = g_->rowHeight(m);
      if (rh <= 0) continue;
      eachCol([&](int c, int x, int w) { g_->DrawCell(&p, c, m + 1, QRect(x, y, w, rh), false, false); });
    }
  }
  // Where a dragged row would land: a line at the top of that row.
  if (g_->DragRow() >= 0 && g_->DragTarget() >= 1) {
    int m = g_->DragTarget() - 1;
    int y = g_->rowViewportPosition(m);
    if (g_->DragTarget() > g_->DragRow()) y += g_->rowHeight(m);
    p.fillRect(QRect(0, y - 1, width(), 2), Qt::black);
  }
}

int TKavoGrid::FixedWidth() const {
  int w = 0;
  for (int c = 0; c < fixed_cols_ && c < col_count_; ++c) w += std::max(0, col_widths_[size_t(c)]);
  return w;
}

int TKavoGrid::ColumnAtX(int x) const {
  if (fixed_cols_ > 0 && x >= 0 && x < FixedWidth()) {
    int left = 0;
    for (int c = 0; c < fixed_cols_; ++c) {
      int w = std::max(0, col_widths_[size_t(c)]);
      if (x < left + w) return c;
      left += w;
    }
  }
  return columnAt(x);
}

int TKavoGrid::LeftCol() const {
  int c = columnAt(FixedWidth());
  if (c < fixed_cols_) c = fixed_cols_;
  return std::min(c, col_count_ - 1);
}

QModelIndex TKavoGrid::indexAt(const QPoint& p) const {
  if (fixed_cols_ > 0 && p.x() >= 0 && p.x() < FixedWidth()) {
    int c = ColumnAtX(p.x()), m = rowAt(p.y());
    return c < 0 || m < 0 ? QModelIndex() : model_->index(m, c);
  }
  return QTableView::indexAt(p);
}

QRect TKavoGrid::visualRect(const QModelIndex& index) const {
  if (fixed_cols_ > 0 && index.isValid() && index.column() < fixed_cols_) {
    int x = 0;
    for (int c = 0; c < index.column(); ++c) x += std::max(0, col_widths_[size_t(c)]);
    return QRect(x, rowViewportPosition(index.row()), std::max(0, col_widths_[size_t(index.column())]),
                 rowHeight(index.row()));
  }
  return QTableView::visualRect(index);
}

void TKavoGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (fixed_cols_ == 0 || !index.isValid()) {
    QTableView::scrollTo(index, hint);
    return;
  }
  // A fixed cell is always in view sideways; only its row may need scrolling.
  QModelIndex target = index.column() < fixed_cols_ ? model_->index(index.row(), LeftCol()) : index;
  QTableView::scrollTo(target, hint);
  if (index.column() < fixed_cols_) return;
  // Not behind the fixed pane.
  int x = columnViewportPosition(index.column()), w = FixedWidth();
  if (x < w) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (w - x));
}

QModelIndex TKavoGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  QModelIndex i = QTableView::moveCursor(action, modifiers);
  if (!i.isValid() || i.column() >= fixed_cols_) return i;
  // The current cell stays out of the fixed columns.
  for (int c = fixed_cols_; c < col_count_; ++c)
    if (!isColumnHidden(c)) return model_->index(i.row(), c);
  return currentIndex();
}

void TKavoGrid::FixedPaneGeometry() {
  if (!fixed_pane_) return;
  if (fixed_cols_ == 0) {
    fixed_pane_->hide();
    return;
  }
  QRect vg = viewport()->geometry();
  int top = header_->isHidden() ? vg.top() : header_->geometry().top();
  fixed_pane_->setGeometry(vg.left(), top, std::min(FixedWidth(), vg.width()), vg.bottom() + 1 - top);
  fixed_pane_->show();
  fixed_pane_->raise();
  // The notices put over the grid ("None Found", sorting, filtering) stay
  // over the fixed columns too.
  for (QLabel* notice : findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (!notice->isHidden()) notice->raise();
  fixed_pane_->update();
}

void TKavoGrid::updateGeometries() {
  QTableView::updateGeometries();
  FixedPaneGeometry();
}

void TKavoGrid::SetFixedCols(int n) {
  fixed_cols_ = std::clamp(n, 0, col_count_ - 1);
  if (fixed_cols_ > 0 && !fixed_pane_) {
    fixed_pane_ = new TKavoGridFixedPane(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, fixed_pane_, qOverload<>(&QWidget::update));
    connect(verticalHeader(), &QHeaderView::sectionResized, fixed_pane_, qOverload<>(&QWidget::update));
    connect(header_, &QHeaderView::sectionResized, this, [this] { FixedPaneGeometry(); });
    connect(model_, &QAbstractItemModel::rowsInserted, fixed_pane_, qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::rowsRemoved, fixed_pane_, qOverload<>(&QWidget::update));
    connect(model_, &QAbstractItemModel::modelReset, fixed_pane_, qOverload<>(&QWidget::update));
  }
  // The view scrolls by pixels under the pane, so every column can come out
  // right behind the fixed ones.
  setHorizontalScrollMode(fixed_cols_ > 0 ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
  if (cur_col_ < fixed_cols_ && fixed_cols_ < col_count_ && RowCount() > 1) SetCurrentCell(fixed_cols_, cur_row_);
  FixedPaneGeometry();
  Repaint();
}

// ================================================================ row drag

bool TKavoGrid::FixedPress(QMouseEvent* e) {
  QModelIndex i = indexAt(e->position().toPoint());
  if (!i.isValid() || i.column() >= fixed_cols_) return false;
  int col = i.column(), row = i.row() + 1;
  if (e->button() == Qt::LeftButton) {
    if (OnFixedRowClick) OnFixedRowClick(this, col, row, e->button());
    if (OptRowMoving) {
      drag_row_ = row;
      drag_target_ = row;
    }
  }
  // A fixed cell never becomes the current cell.
  e->accept();
  return true;
}

bool TKavoGrid::FixedDrag(QMouseEvent* e) {
  if (drag_row_ < 0) return false;
  int m = rowAt(e->position().toPoint().y());
  int target = m < 0 ? (e->position().y() < 0 ? 1 : RowCount() - 1) : m + 1;
  if (target != drag_target_) {
    drag_target_ = target;
    if (fixed_pane_) fixed_pane_->update();
  }
  e->accept();
  return true;
}

bool TKavoGrid::FixedRelease(QMouseEvent* e) {
  if (drag_row_ < 0) return false;
  FixedDrag(e);
  int from = drag_row_, to = drag_target_;
  drag_row_ = drag_target_ = -1;
  if (to >= 1 && to < RowCount() && to != from) {
    RowMoved(from, to);
    if (OnRowMoved) OnRowMoved(this, from, to);
  }
  if (fixed_pane_) fixed_pane_->update();
  e->accept();
  return true;
}
