// The frame's paging through the row dataset (scroll bar and wheel), the
// grid's mouse handling for the frame (selection column, header hints and
// cursors, the sort/filter panel on a right click) and dragging the panels.
#include <QHeaderView>
#include <QScrollBar>

#include "client/grid/kavo_frame.h"

// Shows a window of dataset records in the grid and turns mouse input into paging, row marks and
// header actions. A wheel step reaches ScrollBarScroll, which turns a scroll position into a
// record number and has RefillPage rebuild the rows from there. Mouse handlers first resolve the
// pointer through CellAt, where row 0 is the header and data rows start at 1. Marks go to the grid
// cell and, in dataset mode, to the record's Col_0 as well, since paging discards the grid rows.
void TFrKavoGrid::RefillPage(int s) {
  // 1. Header row plus one cleared data row.
  Grid->SetRowCount(Grid->FixedRows() + 1);
  Grid->ClearFirstRow();
  // 2. The spare last row takes the next shown record.
  int n = Grid->mData()->RecordCount();
  // A record that OnLoadRow turns down adds no row, so the next one is tried in the same spare
  // row. With FixedRows 1 and PageRows 20 the count grows from 2 to 21: 19 loaded records and the
  // spare row at the end.
  for (int rec = std::max(1, s); Grid->RowCount() < Grid->FixedRows() + Grid->PageRows && rec <= n; ++rec) {
    if (Grid->OnLoadRow && Grid->OnLoadRow(Grid, Grid->RowCount() - 1, QByteArray(), rec)) {
      Grid->SetRowCount(Grid->RowCount() + 1);
      Grid->ClearRow(Grid->RowCount() - 1);
    }
  }
}

void TFrKavoGrid::ScrollBarScroll(int scrollCode, int p) {
  HideSortFilter();
  HideTools();
  if (!ScrollBar) return;
  int cur = ScrollBar->value();
  // An unchanged position refills nothing, so a caller that moves the bar itself must call this
  // before setValue, as WheelStep does.
  if (p == cur) {
    ScrollBar->update();
    return;
  }
  int start = p;
  if (scrollCode == QAbstractSlider::SliderSingleStepSub || scrollCode == QAbstractSlider::SliderPageStepSub)
    start = std::min(p, cur);
  Grid->setUpdatesEnabled(false);
  int rec = start;
  // Under a filter the position is a 0-based index into ShownRecordList, otherwise it is the
  // record number itself. With shown records 4, 9 and 15, position 1 gives record 9 and position 7
  // is clamped to 15.
  if (Grid->FilterActive) {
    int last = int(ShownRecordList.size()) - 1;
    rec = ShownRecordList.empty() ? 1 : ShownRecordList[size_t(std::clamp(start, 0, std::max(0, last)))];
  }
  // The inner max keeps the upper bound at 1 for an empty dataset, because std::clamp needs a
  // range that is not reversed.
  rec = std::clamp(rec, 1, std::max(1, Grid->mData()->RecordCount()));
  RefillPage(rec);
  Grid->AdjustRowHeights();
  Grid->setUpdatesEnabled(true);
  Grid->Repaint();
  ScrollBar->update();
}

void TFrKavoGrid::KeepSelectionVisible() {
  QRect s = Grid->Selection();
  int leftCol = Grid->LeftCol();
  // rowAt counts data rows from 0 and returns -1 when there is none, so adding 1 gives the grid
  // row and max keeps it off the header.
  int topRow = std::max(1, Grid->rowAt(0) + 1);
  int visibleCols = 0;
  for (int c = leftCol; c < Grid->ColCount(); ++c)
    if (!Grid->ColIsHidden(c) && Grid->columnViewportPosition(c) < Grid->viewport()->width()) ++visibleCols;
  if (s.left() < Grid->FixedCols() || s.right() < Grid->FixedCols() || s.top() < 1 || s.bottom() < 1) {
    Grid->SetCurrentCell(leftCol, topRow);
  } else if (s.left() < leftCol || s.right() > leftCol + visibleCols) {
    Grid->SetCurrentCell(leftCol, std::max(1, s.top()));
  }
}

void TFrKavoGrid::WheelStep(int delta, bool& handled) {
  KeepSelectionVisible();
  if (!Grid->DatasetMode || !ScrollBar) return;
  int cur = ScrollBar->value();
  int next = cur;
  if (delta > 0 && cur < ScrollBar->maximum()) next = cur + 1;
  if (delta < 0 && cur > ScrollBar->minimum()) next = cur - 1;
  if (next != cur) {
    ScrollBarScroll(delta > 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub, next);
    ScrollBar->setValue(next);
  }
  // At either end of the bar the wheel still counts as handled, though nothing moves. Without
  // dataset mode or a scroll bar the flag is left as the caller set it.
  handled = true;
}

void TFrKavoGrid::GridMouseWheelDown(Qt::KeyboardModifiers, QPoint, bool& handled) { WheelStep(+1, handled); }
void TFrKavoGrid::GridMouseWheelUp(Qt::KeyboardModifiers, QPoint, bool& handled) { WheelStep(-1, handled); }

void TFrKavoGrid::GridTopLeftChanged() {
  RzPanel_NotFound->hide();
  if (Grid->horizontalScrollBar()->value() == 0 && RzPanel_Display->text().trimmed() == "None") RzPanel_NotFound->show();
}

QPoint TFrKavoGrid::CellAt(int x, int y) const {
  QHeaderView* h = Grid->horizontalHeader();
  QPoint hp = h->mapFrom(Grid, QPoint(x, y));
  if (!h->isHidden() && h->rect().contains(hp)) {
    int c = Grid->ColumnAtX(hp.x());
    return c < 0 ? QPoint(-1, -1) : QPoint(c, 0);
  }
  QPoint vp = Grid->viewport()->mapFrom(Grid, QPoint(x, y));
  if (!Grid->viewport()->rect().contains(vp)) return QPoint(-1, -1);
  QModelIndex i = Grid->indexAt(vp);
  // The model has no header row, so model row 0 becomes grid row 1. A point outside any cell gives
  // (-1, -1), which callers test for.
  return i.isValid() ? QPoint(i.column(), i.row() + 1) : QPoint(-1, -1);
}

void TFrKavoGrid::SetXMark(int row, const QString& mark) {
  Grid->SetCells(0, row, mark);
  if (!Grid->DatasetMode) return;
  // Column 1 holds the record number as text. If it is blank or not a number, only the grid cell
  // is changed.
  QString recText = Grid->Cells(1, row).trimmed();
  bool ok = false;
  int rec = recText.toInt(&ok);
  if (recText.isEmpty() || !ok) return;
  auto* m = Grid->mData();
  if (m->SetRecNo(rec)) {
    m->SetField("Col_0", mark);
    m->Post();
  }
}

void TFrKavoGrid::GridMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y) {
  QPoint cell = CellAt(x, y);
  int c = cell.x(), r = cell.y();
  if (c < 0 || r < 0) {
    Grid->SetCurrentCell(Grid->LeftCol(), std::max(1, Grid->rowAt(0) + 1));
    return;
  }
  if (Grid->RowIsHidden(r)) return;
  HideSortFilter();
  HideTools();
  Grid->Repaint();
  auto passOn = [&] {
    if (OnMouseDown) OnMouseDown(this, button, buttons, x, y);
  };
  if (Grid->HasXColumn && c == 0) {
    if (r == 0) {
      QString mark = button == Qt::LeftButton ? "X" : "";
      for (int row = 1; row < Grid->RowCount(); ++row) Grid->SetCells(0, row, Grid->RowIsHidden(row) ? QString() : mark);
      if (Grid->DatasetMode) {
        auto* m = Grid->mData();
        m->SetActive(true);
        int steps = 0;
        for (int i = 1; i <= m->RecordCount(); ++i) {
          // With a filter active, GetisChanging is asked at records 100, 200 and so on. If it
          // returns true, the records already posted keep their new marks and OnMouseDown is not
          // called.
          if (Grid->FilterActive && ++steps % 100 == 0 && Grid->GetisChanging()) return;
          m->SetRecNo(i);
          // Records the filter hides are blanked, so marking all reaches only the shown ones.
          m->SetField("Col_0", !Grid->FilterActive || Grid->GetShowRec(i) ? mark : QString());
          m->Post();
        }
      }
      passOn();
      return;
    }
    if (button == Qt::LeftButton) SetXMark(r, "X");
    else if (button == Qt::RightButton) SetXMark(r, "");
  }
  // Only a right click on a header gets past this point; the header of the X column has already
  // returned above.
  if (button != Qt::RightButton || r > 0) {
    passOn();
    return;
  }
  OpenSortFilter(c);
  // Only the low seven bits decide: 0x80 alone counts as no sort or filter, while 0x81 shows the
  // panel.
  if ((Grid->GetSortFilterType(c) & 0x7F) == 0) {
    SortFilter_Panel->hide();
  } else {
    CenterOn(SortFilter_Panel, TopWindow());
    Tool_Panel->hide();
    SortFilter_Panel->raise();
    SortFilter_Panel->show();
  }
  passOn();
}

void TFrKavoGrid::GridMouseMove(Qt::MouseButtons buttons, int x, int y) {
  QPoint cell = CellAt(x, y);
  int c = cell.x(), r = cell.y();
  if (c < 0 || r < 0 || Grid->RowIsHidden(r)) return;
  if (Grid->HasXColumn && c == 0) {
    if (r == 0) {
      Grid->SetHintCell(0, 0,
                        "\r\nSelect Rows to perform Action\r\n X = Perform actions on these Rows\r\n\r\n Left Mouse = "
                        "Select ALL\r\n Right Mouse = Clear ALL");
      Grid->viewport()->setCursor(Qt::PointingHandCursor);
      return;
    }
    Grid->SetHintCell(0, r,
                      "\r\nSelect Rows to perform Action\r\n X = Perform actions on these Rows\r\n\r\n Left Mouse = "
                      "Select\r\n Right Mouse = Clear\r\n\r\n Hold Button down to affect multiple Rows");
    // The comparison is exact, so dragging marks or clears rows only while a single button is
    // held.
    if (buttons == Qt::LeftButton) SetXMark(r, "X");
    else if (buttons == Qt::RightButton) SetXMark(r, "");
  }
  Grid->viewport()->unsetCursor();
  auto passOn = [&] {
    if (OnMouseMove) OnMouseMove(this, buttons, x, y);
  };
  if (r > 0) {
    passOn();
    return;
  }
  bool movable = Grid->horizontalHeader()->sectionsMovable() && c >= Grid->FixedCols();
  bool sortable = (Grid->GetSortFilterType(c) & 0x7F) != 0;
  QString move = movable ? "\r\nLeft-Click to Move Column" : QString();
  QString hint = "\r\n" + Grid->GetHintColumn(c) + "\r\n\r\n" +
                 (sortable ? "Right-Click to Sort/Filter" : "Sort/Filter NOT available") + move;
  if (Grid->GetFilterInUse(c)) hint += "\r\n\r\nFilter = " + Grid->GetHintFilter(c);
  Grid->SetHintCell(c, 0, hint);
  // The hand cursors: both actions, move only, sort/filter only.
  QHeaderView* h = Grid->horizontalHeader();
  if (sortable || movable) h->viewport()->setCursor(Qt::PointingHandCursor);
  else h->viewport()->unsetCursor();
  h->viewport()->setProperty("KavoCursor", sortable && movable ? 5 : movable ? 6 : sortable ? 7 : 0);
  passOn();
}

void TFrKavoGrid::PanelMove(TKavoPanel* panel) {
  // The grid lets go of the mouse; the panel then follows it (TKavoPanel).
  if (QWidget* g = QWidget::mouseGrabber(); g && g != panel) g->releaseMouse();
  panel->raise();
}
