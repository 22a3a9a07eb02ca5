// The grid's cell values and cell sets, its rows kept by id, the inserts,
// moves and removals of rows and columns, the cells' hints and the mouse.
#include "client/grid/kavo_grid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>
#include <cmath>

// ================================================================ cell values

void TKavoGrid::StoreValue(int which, int id, int row, const QString& value) {
  // A plain write (0) works only while no cell set is in use, and the set writes (1 to 3) only
  // while one is. A call for the other mode is dropped silently, as is one with a row or column
  // out of range below.
  if (which == 0 ? CellSetInUse != 0 : CellSetInUse == 0) return;
  if (row < 0 || row >= RowCount()) return;
  if (row < 1 && id >= 0 && id < col_count_) GetObjectCell(id, row).Align = GetAlignCol(id);
  int col = OrigCol(id);
  if (col < 0 || col >= col_count_) return;
  // OnFormatCell may rewrite the text, and from here on only the formatted text is stored and
  // measured. Without a handler the value goes in as given.
  QString v = OnFormatCell ? OnFormatCell(this, GetColFormat(col), GetColHeader(col), value) : value;
  auto& cell = cells_[size_t(row)][size_t(col)];
  switch (which) {
    case 0: cell = v; break;
    case 1: {
      // Both sets get the same text, so a later ChangeCellSet shows this value whichever set is
      // chosen.
      auto& e = GetObjectCell(col, row);
      e.PrimaryText = v;
      e.SecondaryText = v;
      cell = v;
      break;
    }
    default: {
      auto& e = GetObjectCell(col, row);
      (which == 2 ? e.PrimaryText : e.SecondaryText) = v;
      // The cell holds the new text while SetColumnWide runs, even if its set is not the one
      // shown; the old text then comes back. For instance, a secondary write (3) with CellSetInUse
      // 1 compares 1 with 2, finds them different and restores prev. With CellSetInUse 2 the new
      // text stays.
      QString prev = cell;
      cell = v;
      SetColumnWide(col, row);
      if (CellSetInUse != (which == 2 ? 1 : 2)) cell = prev;
      Repaint();
      return;
    }
  }
  SetColumnWide(col, row);
  // A caller filling many cells can switch updates off first and pay for one repaint at the end.
  if (updatesEnabled()) Repaint();
}

void TKavoGrid::SetCellSetOne(int id, int row, const QString& v) { StoreValue(0, id, row, v); }
void TKavoGrid::SetCellSetAll(int id, int row, const QString& v) { StoreValue(1, id, row, v); }
void TKavoGrid::SetCellSetPri(int id, int row, const QString& v) { StoreValue(2, id, row, v); }
void TKavoGrid::SetCellSetSec(int id, int row, const QString& v) { StoreValue(3, id, row, v); }
QString TKavoGrid::GetCellSetOne(int id, int row) const { return Cells(OrigCol(id), row); }
QString TKavoGrid::GetCellSetPri(int id, int row) const {
  int col = OrigCol(id);
  // A column without multiple sets has one text for all of them, kept in the cell itself, so that
  // text is the answer here.
  if (!GetColMultiCell(col)) return Cells(col, row);
  auto* e = CellEntry(col, row);
  return e ? e->PrimaryText : QString();
}
QString TKavoGrid::GetCellSetSec(int id, int row) const {
  int col = OrigCol(id);
  if (!GetColMultiCell(col)) return Cells(col, row);
  auto* e = CellEntry(col, row);
  return e ? e->SecondaryText : QString();
}
// Set 0 means the text now shown, 1 the primary and any other number the secondary. A multi-set
// cell without an entry gives an empty string, not its shown text.
QString TKavoGrid::GetCellSetData(int set, int col, int row) const {
  if (set == 0 || !GetColMultiCell(col)) return Cells(col, row);
  auto* e = CellEntry(col, row);
  if (!e) return QString();
  return set == 1 ? e->PrimaryText : e->SecondaryText;
}
// Writes only the stored text of the set and leaves the shown cell alone; ChangeCellSet brings it
// into view. Any set other than 1 or 2 is ignored.
void TKavoGrid::SetCellSetData(int set, int col, const QString& value, int row) {
  if (set == 1) GetObjectCell(col, row).PrimaryText = value;
  else if (set == 2) GetObjectCell(col, row).SecondaryText = value;
}
void TKavoGrid::ChangeCellSet(int set) {
  // Starts at row 1, so the header texts stay. Columns without multiple sets get their own text
  // back and do not change.
  for (int r = 1; r < RowCount(); ++r)
    for (int c = 0; c < col_count_; ++c) cells_[size_t(r)][size_t(c)] = GetCellSetData(set, c, r);
  Repaint();
}
void TKavoGrid::SetCellSetInUse(unsigned char m) {
  CellSetInUse = m;
  // Going to mode 0 leaves the texts of the last shown set in the cells. Other modes copy their
  // set in first, so that UpdateSortFilter works after the shown texts have changed.
  if (m == 0) return;
  ChangeCellSet(m);
  UpdateSortFilter();
  Repaint();
}

// ==================================================================== row ids

void TKavoGrid::IdRowSet(int row, const QString& id) { GetObjectRow(row).RowID = id; }
QString TKavoGrid::GetRowID(int row) const { auto* e = RowEntry(row); return e ? e->RowID : QString(); }
// The search runs through to the end, so with duplicate ids the lowest row on the grid wins, and
// -1 means not found. A row without an entry counts as having an empty id.
int TKavoGrid::IdRowGetRow(const QString& id) const {
  int found = -1;
  for (int r = 0; r < RowCount(); ++r)
    if (GetRowID(r) == id) found = r;
  return found;
}

// Loads the record into the last row, then moves that row to its sorted place. The row's id is not
// set here: IdRowGetRow finds the new row only if OnLoadRow or the caller stores one.
bool TKavoGrid::IdRowInsert(const QByteArray& rec, int recLen) {
  if (!OnLoadRow) return false;
  int last = RowCount() - 1;
  // A last row with nothing but blanks is filled instead of adding another. This is how the empty
  // row left by ClearFirstRow or ClearRow gets used again.
  bool used = false;
  for (int c = 0; c < col_count_; ++c)
    if (!Cells(c, last).trimmed().isEmpty()) used = true;
  if (used) {
    SetRowCount(RowCount() + 1);
    last = RowCount() - 1;
  }
  OnLoadRow(this, last, rec, recLen);
  for (int i = 0; i < col_count_; ++i) {
    auto& e = GetObjectCol(i);
    // Columns only grow here; a shorter text never narrows one.
    int need = textwidth(i, last) + 2;
    if (e.ColumnWide < need) e.ColumnWide = need;
  }
  for (int j = 0; j < fixed_cols_; ++j) GetObjectCell(j, last).Align = GetAlignCol(j);
  if (sort_col_ == -1) {
    AdjustRowHeight(last);
  } else if (sort_dir_ == 1 || sort_dir_ == 2) {
    int k = OrigCol(sort_col_);
    QString newKey = Cells(k, last);
    std::int64_t newNum = UT_StrToInt64(newKey);
    QString newTrim = newKey.trimmed();
    // Walks the rows above the new one and stops at the first that does not sort before it.
    // Ascending keys 10, 20, 20, 30 with a new 20 in row 5: row 1 passes, row 2 stops, so the row
    // moves from 5 to 2, ahead of its equals. If no row stops the walk, p ends equal to last and
    // nothing moves. The result is right only if the rows above are already in order.
    int p = 1;
    while (p <= RowCount() - 2) {
      bool before;
      if (last_sort_numeric_) {
        // The comparison must be of the same kind as the last sort: as numbers 9 comes before 10,
        // as text after it.
        std::int64_t v = UT_StrToInt64(Cells(k, p));
        before = sort_dir_ == 1 ? v < newNum : v > newNum;
      } else {
        QString v = Cells(k, p).trimmed();
        before = sort_dir_ == 1 ? v < newTrim : v > newTrim;
      }
      if (!before) break;
      ++p;
    }
    if (p < last) RowMoved(last, p);
    // Done again for the landing row, which need not be the row aligned above.
    for (int j = 0; j < fixed_cols_; ++j) GetObjectCell(j, p).Align = GetAlignCol(j);
  }
  // The new row has not been through the filter yet, so an active filter is run again.
  if (FilterActive && OnRowFilter) OnRowFilter(this);
  if (OnCountsChanged) OnCountsChanged(this);
  return true;
}

bool TKavoGrid::IdRowUpdate(const QString& id, const QByteArray& rec, int recLen) {
  int r = IdRowGetRow(id);
  if (!OnLoadRow || r == -1) return false;
  // In a sorted grid the new record may belong elsewhere, so the row is deleted and inserted
  // afresh, and its row number can change. Unsorted, it is reloaded in place.
  if (sort_dir_ == 1 || sort_dir_ == 2) {
    bool a = IdRowDelete(id);
    bool b = IdRowInsert(rec, recLen);
    if (a && b) {
      if (OnCountsChanged) OnCountsChanged(this);
      return true;
    }
    return false;
  }
  OnLoadRow(this, r, rec, recLen);
  for (int c = 0; c < col_count_; ++c) {
    auto& e = GetObjectCol(c);
    int need = textwidth(c, r) + 2;
    if (e.ColumnWide < need) e.ColumnWide = need;
  }
  return true;
}

// True means that a row was added. A successful update returns false, so false alone does not tell
// failure.
bool TKavoGrid::IdRowUpdateCreate(const QString& id, const QByteArray& rec, int recLen) {
  if (IdRowUpdate(id, rec, recLen)) return false;
  return IdRowInsert(rec, recLen);
}

bool TKavoGrid::IdRowDelete(const QString& id) {
  int r = IdRowGetRow(id);
  bool ok = false;
  if (r != -1) {
    // The grid keeps one data row under the header, so the last one is emptied, not removed.
    if (RowCount() == 2 && r == 1) ClearRow(r);
    else RemoveRow(r);
    ok = true;
  }
  // Called even when the id was not found.
  if (OnCountsChanged) OnCountsChanged(this);
  return ok;
}

// ======================================================= rows, columns, hints

void TKavoGrid::EmptyRowValues(int row) {
  for (int c = 0; c < col_count_; ++c) {
    cells_[size_t(row)][size_t(c)].clear();
    // The entry itself stays, with its other properties; only its texts go.
    if (auto* e = CellEntry(c, row)) {
      e->PrimaryText.clear();
      e->SecondaryText.clear();
    }
  }
}

void TKavoGrid::InsertRow(int index) {
  // Row 0 is the header, so the first possible place is 1, and RowCount() appends. The model does
  // not count the header, hence index - 1 in the call below.
  index = std::clamp(index, 1, RowCount());
  model_->InsertRowsAt(index - 1, index - 1, [&] {
    cells_.insert(cells_.begin() + index, std::vector<QString>(size_t(col_count_)));
    row_heights_.insert(row_heights_.begin() + index, default_row_height_);
    // The property and hint lists may be shorter than the grid, a missing tail meaning nothing is
    // set there. With 3 entries and index 5 there is nothing to shift, so the list is left alone.
    if (int(row_props_.size()) >= index) row_props_.insert(row_props_.begin() + index, nullptr);
    for (auto& l : cell_props_)
      if (int(l.size()) >= index) l.insert(l.begin() + index, nullptr);
    for (auto& l : hints_)
      if (int(l.size()) >= index) l.insert(l.begin() + index, QString());
  });
  ViewRowChanged(index);
  // The current cell stays on the same data, which has moved down by one.
  if (cur_row_ >= index) ++cur_row_;
  Repaint();
}

void TKavoGrid::InsertCol(int index) {
  // The lower limit keeps a new column from landing among the fixed ones.
  index = std::clamp(index, fixed_cols_, col_count_);
  model_->InsertColsAt(index, index, [&] {
    for (auto& r : cells_) r.insert(r.begin() + index, QString());
    col_widths_.insert(col_widths_.begin() + index, default_col_width_);
    ++col_count_;
    if (int(col_props_.size()) >= index) col_props_.insert(col_props_.begin() + index, nullptr);
    if (int(cell_props_.size()) >= index) cell_props_.insert(cell_props_.begin() + index, PropList());
    if (int(hints_.size()) >= index) hints_.insert(hints_.begin() + index, std::vector<QString>());
  });
  // Each column from index on now stands at a new position, so the view is told about all of them,
  // not only the new one.
  for (int c = index; c < col_count_; ++c) ViewColChanged(c);
  if (cur_col_ >= index) ++cur_col_;
  Repaint();
}

void TKavoGrid::RemoveRow(int index) {
  if (index < 1 || index >= RowCount()) return;
  // Removing the only data row would leave just the header, so it is emptied and given height 0
  // instead.
  if (RowCount() == 2) {
    ClearFirstRow();
    return;
  }
  model_->RemoveRowsAt(index - 1, index - 1, [&] {
    cells_.erase(cells_.begin() + index);
    row_heights_.erase(row_heights_.begin() + index);
    if (int(row_props_.size()) > index) row_props_.erase(row_props_.begin() + index);
    for (auto& l : cell_props_)
      if (int(l.size()) > index) l.erase(l.begin() + index);
    for (auto& l : hints_)
      if (int(l.size()) > index) l.erase(l.begin() + index);
  });
  // If the current row itself goes, the number stays and means the row that moved up. Only at the
  // end does it step back: with 5 rows and row 4 both current and removed, RowCount() is 4 and the
  // current row becomes 3.
  if (index < cur_row_) --cur_row_;
  if (cur_row_ >= RowCount()) cur_row_ = RowCount() - 1;
  Repaint();
}

void TKavoGrid::ClearFirstRow() {
  EmptyRowValues(1);
  if (auto* e = RowEntry(1)) e->RowID.clear();
  SetRowHeights(1, 0);
}

// Does more than ClearFirstRow: it takes any data row and also puts its brush and font back to the
// defaults.
void TKavoGrid::ClearRow(int row) {
  if (row < 1 || row >= RowCount()) return;
  EmptyRowValues(row);
  if (auto* e = RowEntry(row)) e->RowID.clear();
  SetRowHeights(row, 0);
  GetBrushRow(row).color = clBtnFace;
  auto& f = GetFontRow(row);
  f.font = grid_font_.font;
  f.color = clWindowText;
  f.changed = false;
  Repaint();
}

void TKavoGrid::ClearData() {
  setUpdatesEnabled(false);
  int n = RowCount();
  if (n > 2) {
    // Keeps the header and row 1. With n = 5, model rows 1 to 3 go, which are grid rows 2 to 4.
    model_->RemoveRowsAt(1, n - 2, [&] {
      cells_.resize(2);
      row_heights_.resize(2);
      // The size test matters because resize(2) would lengthen a shorter list.
      if (row_props_.size() > 2) row_props_.resize(2);
      for (auto& l : cell_props_)
        if (l.size() > 2) l.resize(2);
      for (auto& l : hints_)
        if (l.size() > 2) l.resize(2);
    });
    if (cur_row_ > 1) cur_row_ = 1;
  }
  ClearFirstRow();
  AdjustColWidths();
  for (int c = 0; c < col_count_; ++c) ChangeColumnWide(c, ColWidths(c));
  setUpdatesEnabled(true);
  Repaint();
}

namespace {
template <class V>
void MoveItem(V& v, int from, int to) {
  using T = typename V::value_type;
  // Short lists are padded first so that both positions exist. The item is taken out before it is
  // put back, so to is its final index: moving 0 to 2 turns A, B, C, D into B, C, A, D.
  int need = std::max(from, to) + 1;
  if (int(v.size()) < need) v.resize(size_t(need));
  T item = std::move(v[size_t(from)]);
  v.erase(v.begin() + from);
  v.insert(v.begin() + to, std::move(item));
}
}  // namespace

// Where an index stands after the item at from moved to to.
int TKavoGrid::Follow(int i, int from, int to) {
  if (i == from) return to;
  // Matches MoveItem. After a move from 2 to 5, index 4 becomes 3; after one from 5 to 2, index 3
  // becomes 4. Indexes outside the range stay.
  if (from < i && i <= to) return i - 1;
  if (to <= i && i < from) return i + 1;
  return i;
}

// All lists kept by column must move together, or texts, widths, properties and hints would end up
// under different columns.
void TKavoGrid::ColumnMoved(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= col_count_ || to >= col_count_) return;
  MoveItem(col_props_, from, to);
  MoveItem(cell_props_, from, to);
  MoveItem(hints_, from, to);
  if (sort_col_ == from) sort_col_ = to;
  else if (from < sort_col_ && sort_col_ <= to) --sort_col_;
  else if (to <= sort_col_ && sort_col_ < from) ++sort_col_;
  for (auto& r : cells_) MoveItem(r, from, to);
  MoveItem(col_widths_, from, to);
  if (selected_col_ == from) selected_col_ = to;
  if (auto* e = InplaceEditor(); e && e->Col >= 0) e->Col = Follow(e->Col, from, to);
  // Only columns between the two positions have changed place.
  for (int c = std::min(from, to); c <= std::max(from, to); ++c) ViewColChanged(c);
  Repaint();
}

void TKavoGrid::RowMoved(int from, int to) {
  // The header can neither be moved nor be a target; such calls do nothing.
  if (from == to || from < 1 || to < 1 || from >= RowCount() || to >= RowCount()) return;
  // The model moves the row too, so an open editor stays on its cell.
  int s = from - 1, t = to - 1;
  // Qt names a move's destination as the row to insert before, counted before the move, so going
  // down needs one more. Grid row 2 to 5 gives s = 1, t = 4 and passes 5; row 5 to 2 passes 1.
  model_->MoveRowAt(s, t > s ? t + 1 : t, [&] {
    MoveItem(row_props_, from, to);
    for (auto& l : cell_props_) MoveItem(l, from, to);
    for (auto& l : hints_) MoveItem(l, from, to);
    MoveItem(cells_, from, to);
    MoveItem(row_heights_, from, to);
  });
  if (auto* e = InplaceEditor(); e && e->Row >= 0) e->Row = Follow(e->Row, from, to);
  // The current row follows its data, whether it was moved itself or only pushed aside.
  cur_row_ = Follow(cur_row_, from, to);
  for (int r = std::min(from, to); r <= std::max(from, to); ++r) ViewRowChanged(r);
  Repaint();
}

void TKavoGrid::SetColOrder(const QString& text) {
  QStringList items = text.split(',');
  if (items.size() < 2) return;
  // Item i names the old column that goes to position i. "1,2,0,1," leaves 2, 0, 1, so position 0
  // shows old column 2, position 1 old column 0 and position 2 old column 1.
  items = items.mid(1, items.size() - 2);  // version character first, empty last item
  std::vector<int> order;
  for (const QString& s : items) {
    bool ok = false;
    int k = s.trimmed().toInt(&ok);
    order.push_back(ok ? k : -1);
  }
  // The old state is set aside first, because the loop below overwrites positions that later steps
  // still have to read.
  PropList oldCol(static_cast<size_t>(col_count_));
  std::vector<PropList> oldCells(static_cast<size_t>(col_count_));
  for (int c = 0; c < col_count_; ++c) {
    if (c < int(col_props_.size())) oldCol[size_t(c)] = std::move(col_props_[size_t(c)]);
    if (c < int(cell_props_.size())) oldCells[size_t(c)] = std::move(cell_props_[size_t(c)]);
  }
  std::vector<std::vector<QString>> oldTexts = cells_;
  std::vector<int> oldWidths = col_widths_;
  if (int(col_props_.size()) < col_count_) col_props_.resize(size_t(col_count_));
  if (int(cell_props_.size()) < col_count_) cell_props_.resize(size_t(col_count_));
  for (int i = 0; i < col_count_; ++i) {
    // A list shorter than the grid leaves the remaining positions with their own columns.
    int k = i < int(order.size()) ? order[size_t(i)] : i;
    if (k < 0 || k >= col_count_) k = i;  // an invalid item leaves the position unchanged
    // Cloned rather than moved, because the text may name one column twice and each position needs
    // properties of its own.
    col_props_[size_t(i)] = oldCol[size_t(k)] ? oldCol[size_t(k)]->Clone() : nullptr;
    PropList l(oldCells[size_t(k)].size());
    for (size_t r = 0; r < l.size(); ++r)
      if (oldCells[size_t(k)][r]) l[r] = oldCells[size_t(k)][r]->Clone();
    cell_props_[size_t(i)] = std::move(l);
    for (int r = 0; r < RowCount(); ++r) cells_[size_t(r)][size_t(i)] = oldTexts[size_t(r)][size_t(k)];
    // The width (and with it a hidden column's -1) goes with its column.
    col_widths_[size_t(i)] = oldWidths[size_t(k)];
  }
  for (int c = 0; c < col_count_; ++c) ViewColChanged(c);
  Repaint();
}

void TKavoGrid::SetHintCell(int col, int row, const QString& t) {
  if (col < 0 || row < 0) return;
  // The hint lists grow only as far as needed, and GetHintCell answers with an empty string beyond
  // them.
  if (int(hints_.size()) <= col) hints_.resize(size_t(col) + 1);
  auto& l = hints_[size_t(col)];
  if (int(l.size()) <= row) l.resize(size_t(row) + 1);
  l[size_t(row)] = t;
  hints_stored_ = true;
}
void TKavoGrid::SetHintCellOrig(int id, int row, const QString& t) { SetHintCell(OrigCol(id), row, t); }
QString TKavoGrid::GetHintCell(int col, int row) const {
  if (col < 0 || col >= int(hints_.size()) || row < 0 || row >= int(hints_[size_t(col)].size())) return QString();
  return hints_[size_t(col)][size_t(row)];
}

// ===================================================================== mouse

void TKavoGrid::HeaderPressed(int col, Qt::MouseButton b) {
  if (b == Qt::RightButton) SetSelectedCol(col);
  else if (b == Qt::LeftButton && col >= fixed_cols_) {
    if (col < fixed_cols_ && OnFixedRowClick) OnFixedRowClick(this, col, 0, b);
    else if (OnFixedColClick) OnFixedColClick(this, col, 0, b);
  }
}

void TKavoGrid::mousePressEvent(QMouseEvent* e) {
  // A press on a fixed cell ends here, so QTableView never sees it and cannot move the current
  // cell there.
  if (FixedPress(e)) return;
  QTableView::mousePressEvent(e);
}

void TKavoGrid::mouseMoveEvent(QMouseEvent* e) {
  // While a row is being dragged, moves only update its target; selection and hints are left out.
  if (FixedDrag(e)) return;
  // An x of -1 means that no hint cell is remembered. Otherwise the hint goes as soon as the mouse
  // is over another cell or none, with rows counted as grid rows on both sides.
  if (hint_cell_.x() >= 0) {
    QModelIndex i = indexAt(e->position().toPoint());
    QPoint cell = i.isValid() ? QPoint(i.column(), i.row() + 1) : QPoint(-1, -1);
    if (cell != hint_cell_) {
      QToolTip::hideText();
      hint_cell_ = QPoint(-1, -1);
    }
  }
  QTableView::mouseMoveEvent(e);
}

void TKavoGrid::mouseReleaseEvent(QMouseEvent* e) {
  // The release goes to QTableView only if no row drag was under way.
  if (!FixedRelease(e)) QTableView::mouseReleaseEvent(e);
  if (auto_adjust_last_col_) AdjustLastCol();
}

void TKavoGrid::resizeEvent(QResizeEvent* e) {
  QTableView::resizeEvent(e);
  if (auto_adjust_last_col_) AdjustLastCol();
}

bool TKavoGrid::viewportEvent(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* he = static_cast<QHelpEvent*>(e);
    QModelIndex i = indexAt(he->pos());
    bool canShow = true;
    if (!ShowCellHints || !i.isValid()) {
      QToolTip::hideText();
      return true;
    }
    int col = i.column(), row = i.row() + 1;
    // Remembered before the text is known, so mouseMoveEvent can tell when the mouse leaves this
    // cell.
    hint_cell_ = QPoint(col, row);
    QString text = GetHintCell(col, row);
    // The stored hint is only the starting value. What text and canShow hold after the handler
    // decides whether a hint appears.
    if (OnShowHintCell) OnShowHintCell(this, col, row, text, canShow);
    // For a fixed cell this is where the pane paints it, not its scrolled place. bottom() is the
    // cell's last pixel line, so a cell at y 20 with height 18 has bottom 37 and its hint starts
    // at 44, six pixels below the cell.
    QRect r = visualRect(i);
    if (canShow && !text.isEmpty())
      // Hints carry texts of the monitored system: always plain text.
      QToolTip::showText(viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 1 + 6)),
                         Qt::convertFromPlainText(text, Qt::WhiteSpacePre), viewport());
    else
      QToolTip::hideText();
    return true;
  }
  return QTableView::viewportEvent(e);
}
