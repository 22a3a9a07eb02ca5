// Fixed columns that stay while the rest scrolls, and dragging rows by
// their fixed-column cells.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "client/grid/tests/grid_env.h"

namespace {

std::unique_ptr<TKavoGrid> WideGrid(int fixedCols) {
  auto g = MakeGrid({{"F0", 0, 1}, {"F1", 0, 1}, {"C2", 0, 1}, {"C3", 0, 1}, {"C4", 0, 1}, {"C5", 0, 1},
                     {"C6", 0, 1}, {"C7", 0, 1}, {"C8", 0, 1}, {"C9", 0, 1}},
                    30);
  for (int c = 0; c < g->ColCount(); ++c) g->SetColWidths(c, 80);
  for (int r = 1; r < g->RowCount(); ++r) {
    for (int c = 0; c < g->ColCount(); ++c) g->SetCells(c, r, QString("%1/%2").arg(c).arg(r));
    g->IdRowSet(r, QString::number(r));
  }
  g->SetFixedCols(fixedCols);
  g->SetFixedColor(clRed);
  g->SetColor(clWhite);
  g->resize(400, 200);
  g->show();
  QCoreApplication::processEvents();
  return g;
}

void Mouse(TKavoGrid* g, QEvent::Type t, QPoint at, Qt::MouseButton b, Qt::MouseButtons bs) {
  QMouseEvent e(t, QPointF(at), QPointF(g->viewport()->mapToGlobal(at)), b, bs, Qt::NoModifier);
  QApplication::sendEvent(g->viewport(), &e);
}

// Colour of a point of the data area, from a grab of the whole grid.
QColor ViewportPixel(TKavoGrid* g, QPoint at) {
  QImage img = g->grab().toImage();
  return img.pixelColor(g->viewport()->mapTo(g, at));
}

TEST(GridFixedCols, StayAtTheLeftWhileTheRestScrolls) {
  auto g = WideGrid(2);
  ASSERT_NE(g->FixedPane(), nullptr);
  EXPECT_TRUE(g->FixedPane()->isVisible());
  EXPECT_EQ(g->FixedWidth(), 160);
  const int y = g->rowViewportPosition(0) + 9;
  EXPECT_EQ(g->LeftCol(), 2);
  g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
  QCoreApplication::processEvents();
  EXPECT_GT(g->LeftCol(), 2);
  // The fixed cells are still painted at the left (fixed colour), the
  // scrolled cells after them are not.
  EXPECT_EQ(ViewportPixel(g.get(), QPoint(40, y)), QColor(Qt::red));
  EXPECT_EQ(ViewportPixel(g.get(), QPoint(120, y)), QColor(Qt::red));
  EXPECT_NE(ViewportPixel(g.get(), QPoint(200, y)), QColor(Qt::red));
  // Points over the pane are the fixed cells; beyond it the scrolled ones.
  EXPECT_EQ(g->indexAt(QPoint(40, y)).column(), 0);
  EXPECT_EQ(g->indexAt(QPoint(120, y)).column(), 1);
  EXPECT_EQ(g->indexAt(QPoint(165, y)).column(), g->LeftCol());
  EXPECT_EQ(g->visualRect(g->model()->index(0, 1)), QRect(80, g->rowViewportPosition(0), 80, g->rowHeight(0)));
  // Vertical scrolling moves the fixed cells with their rows.
  g->verticalScrollBar()->setValue(5);
  QCoreApplication::processEvents();
  EXPECT_EQ(g->indexAt(QPoint(40, g->rowViewportPosition(5) + 2)).row(), 5);

  // Going to a cell scrolls it out from behind the fixed columns.
  g->SetCurrentCell(2, 7);
  EXPECT_EQ(g->LeftCol(), 2);
  EXPECT_GE(g->columnViewportPosition(2), g->FixedWidth());
  // The keys never move the current cell into a fixed column.
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(g.get(), &left);
  EXPECT_EQ(g->CurrentCol(), 2);
  QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
  QApplication::sendEvent(g.get(), &home);
  EXPECT_EQ(g->CurrentCol(), 2);
  // A fixed cell is never edited.
  g->SetOptEditing(true);
  EXPECT_FALSE(g->model()->flags(g->model()->index(0, 1)) & Qt::ItemIsEditable);
  EXPECT_TRUE(g->model()->flags(g->model()->index(0, 2)) & Qt::ItemIsEditable);

  // Without fixed columns the pane goes and the view scrolls by columns.
  g->SetFixedCols(0);
  EXPECT_FALSE(g->FixedPane()->isVisible());
  EXPECT_EQ(g->FixedWidth(), 0);
  EXPECT_EQ(g->horizontalScrollMode(), QAbstractItemView::ScrollPerItem);
}

TEST(GridFixedCols, ClicksOnFixedCellsAndTheirHeaders) {
  auto g = WideGrid(1);
  std::vector<QPoint> fixedRow, fixedCol;
  g->OnFixedRowClick = [&](TKavoGrid*, int c, int r, Qt::MouseButton) { fixedRow.push_back({c, r}); };
  g->OnFixedColClick = [&](TKavoGrid*, int c, int r, Qt::MouseButton) { fixedCol.push_back({c, r}); };
  g->SetCurrentCell(3, 2);
  QPoint at(10, g->rowViewportPosition(3) + 5);
  Mouse(g.get(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
  Mouse(g.get(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(fixedRow, (std::vector<QPoint>{{0, 4}}));
  EXPECT_EQ(QPoint(g->CurrentCol(), g->CurrentRow()), QPoint(3, 2));  // the current cell stays
  // Header: the fixed column's header is the top-left corner (no event); a
  // right click there still selects the column for the sort/filter panel.
  QHeaderView* h = g->horizontalHeader();
  auto headerPress = [&](int x, Qt::MouseButton b) {
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, 5), QPointF(h->viewport()->mapToGlobal(QPoint(x, 5))), b, b,
                  Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &e);
    QMouseEvent r(QEvent::MouseButtonRelease, QPointF(x, 5), QPointF(h->viewport()->mapToGlobal(QPoint(x, 5))), b,
                  Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(h->viewport(), &r);
  };
  g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
  headerPress(10, Qt::LeftButton);
  EXPECT_TRUE(fixedCol.empty());
  headerPress(10, Qt::RightButton);
  EXPECT_EQ(g->GetSelectedCol(), 0);
  headerPress(100, Qt::LeftButton);
  ASSERT_EQ(fixedCol.size(), 1u);
  EXPECT_EQ(fixedCol[0], QPoint(g->ColumnAtX(100), 0));
  EXPECT_GE(fixedCol[0].x(), 1);
}

TEST(GridRowDrag, DraggingAFixedCellMovesTheRowWithItsProperties) {
  auto g = WideGrid(1);
  std::vector<QPoint> moved;
  g->OnRowMoved = [&](TKavoGrid*, int from, int to) { moved.push_back({from, to}); };
  g->SetColorCell(3, 1, clBlue);
  g->SetHintCell(3, 1, "first row");
  auto drag = [&](int fromRow, int toRow) {
    QPoint a(10, g->rowViewportPosition(fromRow - 1) + 5), b(10, g->rowViewportPosition(toRow - 1) + 5);
    Mouse(g.get(), QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    Mouse(g.get(), QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(g->DragTarget(), g->OptRowMoving ? toRow : -1);
    Mouse(g.get(), QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(g->DragRow(), -1);
  };
  // Not allowed by default: nothing moves.
  drag(1, 3);
  EXPECT_EQ(g->GetRowID(1), "1");
  EXPECT_TRUE(moved.empty());

  g->OptRowMoving = true;
  g->SetCurrentCell(2, 2);
  drag(1, 3);
  EXPECT_EQ(moved, (std::vector<QPoint>{{1, 3}}));
  EXPECT_EQ(g->GetRowID(3), "1");
  EXPECT_EQ(g->GetRowID(1), "2");
  EXPECT_EQ(g->Cells(5, 3), "5/1");
  EXPECT_EQ(g->GetColorCell(3, 3), clBlue);
  EXPECT_EQ(g->GetHintCell(3, 3), "first row");
  EXPECT_EQ(g->CurrentRow(), 1);  // the current row moved up with its row
  // And back up again.
  drag(3, 1);
  EXPECT_EQ(g->GetRowID(1), "1");
  EXPECT_EQ(g->Cells(5, 1), "5/1");
  EXPECT_EQ(g->GetColorCell(3, 1), clBlue);
  // Dropping on the same row moves nothing.
  drag(2, 2);
  EXPECT_EQ(moved.size(), 2u);
}

}  // namespace
