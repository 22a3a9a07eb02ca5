// The grid of every list screen: its model, delegate and header, and the
// grid's shape, cell properties, their look-ups and its hidden rows and columns.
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

// ===================================================================== model

int TKavoGridModel::rowCount(const QModelIndex& parent) const {
  // A table has no child rows, so a valid parent gives 0. The header is row 0 of the grid but no
  // row of the model: model row 0 is grid row 1, and the row + 1 and row - 1 throughout this code
  // convert between the two.
  return parent.isValid() ? 0 : std::max(0, g_->ModelRows());
}
int TKavoGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : g_->ColCount(); }
QVariant TKavoGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (role == Qt::DisplayRole || role == Qt::EditRole) return g_->Cells(index.column(), index.row() + 1);
  return QVariant();
}
bool TKavoGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole) return false;
  // No dataChanged is sent from here; SetCells stores the text and asks for the repaint itself.
  g_->SetCells(index.column(), index.row() + 1, value.toString());
  return true;
}
QVariant TKavoGridModel::headerData(int section, Qt::Orientation o, int role) const {
  if (o == Qt::Horizontal && role == Qt::DisplayRole) return g_->Cells(section, 0);
  return QVariant();
}
Qt::ItemFlags TKavoGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Three things must agree before a cell can be edited: editing is on for the grid, the column is
  // not fixed, and GetEditCell allows it through the cell, its column, its row or the grid's
  // default.
  if (g_->OptEditing() && index.column() >= g_->FixedCols() && g_->GetEditCell(index.column(), index.row() + 1))
    f |= Qt::ItemIsEditable;
  return f;
}
// The change comes as a callback because Qt wants the data altered between the begin and end
// calls; a view that saw the new count too early or too late would lose step with the model. First
// and last are model rows, both included.
void TKavoGridModel::InsertRowsAt(int first, int last, const std::function<void()>& change) {
  beginInsertRows(QModelIndex(), first, last);
  change();
  endInsertRows();
}
void TKavoGridModel::MoveRowAt(int source, int dest, const std::function<void()>& change) {
  // beginMoveRows refuses a move that leads nowhere, when dest equals source or source + 1, and
  // endMoveRows must not follow then. The change runs in either case. dest is counted before the
  // move: to put row 2 behind row 5, pass 6.
  bool moving = beginMoveRows(QModelIndex(), source, source, QModelIndex(), dest);
  change();
  if (moving) endMoveRows();
}
void TKavoGridModel::RemoveRowsAt(int first, int last, const std::function<void()>& change) {
  beginRemoveRows(QModelIndex(), first, last);
  change();
  endRemoveRows();
}
void TKavoGridModel::InsertColsAt(int first, int last, const std::function<void()>& change) {
  beginInsertColumns(QModelIndex(), first, last);
  change();
  endInsertColumns();
}
void TKavoGridModel::RemoveColsAt(int first, int last, const std::function<void()>& change) {
  beginRemoveColumns(QModelIndex(), first, last);
  change();
  endRemoveColumns();
}

// ================================================================== delegate

TKavoGridDelegate::TKavoGridDelegate(TKavoGrid* g) : QStyledItemDelegate(g), g_(g) {}

void TKavoGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  bool selected = option.state & QStyle::State_Selected;
  // Focus is judged by the grid's own current cell and not by the view's focus flag, so the cell
  // stays marked while the keyboard is elsewhere.
  bool focused = index.row() + 1 == g_->CurrentRow() && index.column() == g_->CurrentCol();
  g_->DrawCell(p, index.column(), index.row() + 1, option.rect, selected, focused);
}

QWidget* TKavoGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* e = new TNewInplaceEdit(g_, parent);
  g_->EditorOpened(e, index.column(), index.row() + 1);
  return e;
}

void TKavoGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* e = static_cast<TNewInplaceEdit*>(editor);
  e->SetText(g_->Cells(index.column(), index.row() + 1));
  if (g_->SelectEditText) e->SelectAll();
  else e->Deselect();
}

void TKavoGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
  // The editor's own cell: it follows its cell when columns move.
  auto* e = static_cast<TNewInplaceEdit*>(editor);
  // The text goes to EditCommit in grid coordinates and does not pass through the model's setData.
  // The index serves while the editor has no cell of its own, that is, while Col or Row is
  // negative.
  if (e->Col >= 0 && e->Row >= 0) g_->EditCommit(e->Col, e->Row, e->Text());
  else g_->EditCommit(index.column(), index.row() + 1, e->Text());
}

void TKavoGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

// The base filter takes keys such as Tab, Enter and Escape for itself. Returning false here lets
// key presses reach the editor's own handling, while other events, focus changes among them, still
// get the base treatment.
bool TKavoGridDelegate::eventFilter(QObject* o, QEvent* e) {
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) && dynamic_cast<TNewInplaceEdit*>(o))
    return false;
  return QStyledItemDelegate::eventFilter(o, e);
}

// ==================================================================== header

TKavoGridHeader::TKavoGridHeader(TKavoGrid* g) : QHeaderView(Qt::Horizontal, g), g_(g) {
  // The style's usual minimum would widen narrow columns and make the header disagree with
  // col_widths_.
  setMinimumSectionSize(0);
  setSectionResizeMode(QHeaderView::Interactive);
  setHighlightSections(false);
}

QSize TKavoGridHeader::sizeHint() const {
  QSize s = QHeaderView::sizeHint();
  s.setHeight(std::max(0, g_->RowHeights(0)));
  return s;
}

void TKavoGridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const {
  g_->DrawCell(p, logicalIndex, 0, rect, false, false);
}

void TKavoGridHeader::mousePressEvent(QMouseEvent* e) {
  int x = e->position().toPoint().x();
  // A press over the fixed pane is kept from QHeaderView, so it can start neither a move nor a
  // resize. fixed_press_ holds until the release, so the rest of that drag is swallowed even when
  // the pointer leaves the pane.
  if (x >= 0 && x < g_->FixedWidth()) {
    // Over the fixed pane: the fixed column's header, never moved or sized here.
    fixed_press_ = true;
    // Once the grid is scrolled, logicalIndexAt would name the section that has moved beneath the
    // pane, so the column is asked of the grid.
    int col = g_->ColumnAtX(x);
    if (col >= 0) g_->HeaderPressed(col, e->button());
    e->accept();
    return;
  }
  fixed_press_ = false;
  int col = logicalIndexAt(e->position().toPoint());
  if (col >= 0) g_->HeaderPressed(col, e->button());
  QHeaderView::mousePressEvent(e);
}

void TKavoGridHeader::mouseMoveEvent(QMouseEvent* e) {
  int x = e->position().toPoint().x();
  // Hovering over the pane is stopped too, or QHeaderView would offer a resize cursor for the
  // sections beneath it. A drag that began outside the pane has a button down and passes on.
  if (fixed_press_ || (e->buttons() == Qt::NoButton && x >= 0 && x < g_->FixedWidth())) {
    e->accept();
    return;
  }
  QHeaderView::mouseMoveEvent(e);
}

void TKavoGridHeader::mouseReleaseEvent(QMouseEvent* e) {
  if (fixed_press_) {
    fixed_press_ = false;
    e->accept();
    return;
  }
  QHeaderView::mouseReleaseEvent(e);
}

// ====================================================================== grid

TKavoGrid::TKavoGrid(QWidget* parent) : QTableView(parent) {
  grid_font_.font = QFont("DejaVu Sans", 9);
  grid_font_.owner = this;
  grid_brush_.color = color_;
  grid_brush_.owner = this;
  fixed_font_.font = grid_font_.font;
  fixed_font_.owner = this;
  fixed_brush_.color = fixed_color_;
  fixed_brush_.owner = this;
  setFont(grid_font_.font);

  // Two rows are the least the grid holds: the header in row 0 and one data row. These arrays are
  // filled before setModel, because the view and the header ask for counts and heights as soon as
  // they are connected.
  cells_.assign(2, std::vector<QString>(size_t(col_count_)));
  col_widths_.assign(size_t(col_count_), default_col_width_);
  row_heights_.assign(2, default_row_height_);

  model_ = new TKavoGridModel(this);
  model_->setParent(this);
  header_ = new TKavoGridHeader(this);
  setHorizontalHeader(header_);
  setModel(model_);
  setItemDelegate(new TKavoGridDelegate(this));
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(0);
  verticalHeader()->setDefaultSectionSize(default_row_height_);
  verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  header_->setDefaultSectionSize(default_col_width_);
  setShowGrid(false);
  setWordWrap(false);
  setTabKeyNavigation(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ContiguousSelection);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setMouseTracking(true);

  mdata_ = new TKavoMemData(this);
  mdata_->setObjectName("mData");

  // The header's move is undone and the grid moves its own column data, so visual and logical
  // order stay equal. The flag keeps the undoing move from entering here again. With two fixed
  // columns, dragging 4 to 1 puts the section back and then calls ColumnMoved(4, 2).
  connect(header_, &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
    if (moving_section_) return;
    // The view's visual move becomes a move of the grid's own columns.
    moving_section_ = true;
    header_->moveSection(newVisual, oldVisual);
    moving_section_ = false;
    // Fixed columns stay where they are, and nothing moves in among them.
    if (oldVisual < fixed_cols_) return;
    ColumnMoved(oldVisual, std::max(newVisual, fixed_cols_));
  });
  // The grid scrolled: an edit update for an open editor.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QScrollBar::valueChanged, this, [this] {
      if (auto* e = InplaceEditor()) PostEditMessage(KG_EDIT_UPDATE, e->Col, e->Row);
    });
  // The view follows the scroll box while it is dragged only with
  // RedrawWhileScroll; otherwise it moves when the box is released.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
    connect(bar, &QScrollBar::sliderPressed, this, [this, bar] { bar->setTracking(RedrawWhileScroll); });
  // Takes over a width the user dragged. ViewColChanged sets moving_section_ while it sizes or
  // hides a section itself, so those changes are not written back and OnColWidthsChanged does not
  // fire twice.
  connect(header_, &QHeaderView::sectionResized, this, [this](int col, int, int n) {
    if (moving_section_ || col < 0 || col >= col_count_) return;
    if (!header_->isSectionHidden(col) && col_widths_[size_t(col)] != n) {
      col_widths_[size_t(col)] = n;
      if (OnColWidthsChanged) OnColWidthsChanged(this);
    }
  });
  SyncView();
}

TKavoGrid::~TKavoGrid() = default;

// The cells, the header and the fixed pane are separate widgets and each needs its own update.
// Updates are merged until the next paint, so setters can call this freely.
void TKavoGrid::Repaint() {
  viewport()->update();
  if (header_) header_->viewport()->update();
  if (fixed_pane_) fixed_pane_->update();
}

QModelIndex TKavoGrid::ModelIndex(int col, int row) const { return model_->index(row - 1, col); }

// Brings the view in line with row_heights_ for one row; store the height before calling. Row 0
// has no section in the view and sets the height of the header widget instead.
void TKavoGrid::ViewRowChanged(int row) {
  if (row < 0 || row >= RowCount()) return;
  int h = row_heights_[size_t(row)];
  if (row == 0) {
    header_->setFixedHeight(std::max(0, h));
    return;
  }
  int m = row - 1;
  // A row of no height (a cleared row, the empty first row of a grid with
  // no answer yet) shows nothing: the view hides it as it hides a filtered
  // row, so that what a user sees first is the first row that has a height.
  bool hidden = h <= 0;
  if (isRowHidden(m) != hidden) setRowHidden(m, hidden);
  if (!hidden && verticalHeader()->sectionSize(m) != h) {
    moving_section_ = true;
    verticalHeader()->resizeSection(m, h);
    moving_section_ = false;
  }
}

// A negative width hides the column, as SetHideCol uses it. Unlike a row of height 0, a column of
// width 0 is not hidden but has a section without width. A fixed column also changes the size of
// the pane.
void TKavoGrid::ViewColChanged(int col) {
  if (col < 0 || col >= col_count_) return;
  int w = col_widths_[size_t(col)];
  bool hidden = w < 0;
  moving_section_ = true;
  if (isColumnHidden(col) != hidden) setColumnHidden(col, hidden);
  if (!hidden && header_->sectionSize(col) != w) header_->resizeSection(col, w);
  moving_section_ = false;
  if (col < fixed_cols_) FixedPaneGeometry();
}

void TKavoGrid::SyncView() {
  for (int c = 0; c < col_count_; ++c) ViewColChanged(c);
  for (int r = 0; r < RowCount(); ++r) ViewRowChanged(r);
  Repaint();
}

void TKavoGrid::SetColCount(int n) {
  n = std::max(1, n);
  if (n == col_count_) return;
  // Runs between the model's begin and end calls, so col_count_ and the cell rows change together
  // there. Going from 5 to 8 columns inserts 5 to 7; going back removes the same range.
  auto change = [&] {
    for (auto& r : cells_) r.resize(size_t(n));
    col_widths_.resize(size_t(n), default_col_width_);
    col_count_ = n;
  };
  int old = col_count_;
  if (n > old) model_->InsertColsAt(old, n - 1, change);
  else model_->RemoveColsAt(n, old - 1, change);
  for (int c = old; c < n; ++c) ViewColChanged(c);
  if (cur_col_ >= n) cur_col_ = n - 1;
  Repaint();
}

void TKavoGrid::SetRowCount(int n) {
  n = std::max(2, n);
  int old = RowCount();
  if (n == old) return;
  auto change = [&] {
    cells_.resize(size_t(n), std::vector<QString>(size_t(col_count_)));
    row_heights_.resize(size_t(n), default_row_height_);
  };
  // Model rows lie one below grid rows. Growing from 2 to 5 rows inserts model rows 1 to 3, and
  // shrinking from 5 to 2 removes 1 to 3 again.
  if (n > old) model_->InsertRowsAt(old - 1, n - 2, change);
  else model_->RemoveRowsAt(n - 1, old - 2, change);
  for (int r = old; r < n; ++r) ViewRowChanged(r);
  if (cur_row_ >= n) cur_row_ = n - 1;
  Repaint();
}


QString TKavoGrid::Cells(int col, int row) const {
  // A cell outside the grid reads as empty text, and SetCells ignores it, so neither enlarges the
  // grid.
  if (col < 0 || row < 0 || col >= col_count_ || row >= RowCount()) return QString();
  return cells_[size_t(row)][size_t(col)];
}

void TKavoGrid::SetCells(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col >= col_count_ || row >= RowCount()) return;
  cells_[size_t(row)][size_t(col)] = text;
  // With updates switched off, a bulk load stores its texts without asking for a repaint each
  // time. The fixed pane is a widget of its own and has to be asked separately.
  if (updatesEnabled()) {
    if (row == 0) header_->viewport()->update();
    else viewport()->update();
    if (fixed_pane_ && col < fixed_cols_) fixed_pane_->update();
  }
}

int TKavoGrid::ColWidths(int col) const {
  return col >= 0 && col < col_count_ ? col_widths_[size_t(col)] : default_col_width_;
}
void TKavoGrid::SetColWidths(int col, int w) {
  if (col < 0 || col >= col_count_) return;
  if (col_widths_[size_t(col)] == w) return;
  col_widths_[size_t(col)] = w;
  // ViewColChanged reads the width from the array, so the store comes first. The callback follows
  // a real change only, as an equal width has already returned.
  ViewColChanged(col);
  if (OnColWidthsChanged) OnColWidthsChanged(this);
}
int TKavoGrid::RowHeights(int row) const {
  return row >= 0 && row < RowCount() ? row_heights_[size_t(row)] : default_row_height_;
}
void TKavoGrid::SetRowHeights(int row, int h) {
  if (row < 0 || row >= RowCount()) return;
  if (row_heights_[size_t(row)] == h) return;
  row_heights_[size_t(row)] = h;
  ViewRowChanged(row);
  if (OnRowHeightsChanged) OnRowHeightsChanged(this);
}

void TKavoGrid::SetGridLineWidth(int w) {
  grid_line_width_ = std::max(0, w);
  if (auto_adjust_last_col_) AdjustLastCol();
  Repaint();
}

void TKavoGrid::SetCurrentCell(int col, int row) {
  if (col < 0 || col >= col_count_ || row < 1 || row >= RowCount()) return;
  cur_col_ = col;
  cur_row_ = row;
  // The header row was refused above, since row 0 has no model index. The fields are set before
  // this call because Qt sends no currentChanged when the index is already the current one.
  setCurrentIndex(ModelIndex(col, row));
}

// Keeps cur_col_ and cur_row_ in step with moves by mouse and keyboard; an invalid index leaves
// them as they are. The editor is opened by a queued call, after Qt has finished changing the
// cell, and not when one is open by then.
void TKavoGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
  QTableView::currentChanged(current, previous);
  if (current.isValid()) {
    cur_col_ = current.column();
    cur_row_ = current.row() + 1;
    // With the editor always shown it follows the current cell.
    if (OptAlwaysShowEditor && opt_editing_)
      QMetaObject::invokeMethod(this, [this] { if (!InplaceEditor()) ShowEdit(); }, Qt::QueuedConnection);
  }
}

// Returns the smallest rectangle around the selected cells in grid coordinates, or the current
// cell when nothing is selected. Columns 2 to 3 with model rows 0 to 4 give the corners (2, 1) and
// (3, 5), both included.
QRect TKavoGrid::Selection() const {
  QModelIndexList l = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
  if (l.isEmpty()) return QRect(QPoint(cur_col_, cur_row_), QPoint(cur_col_, cur_row_));
  int left = col_count_, top = RowCount(), right = -1, bottom = -1;
  for (const auto& i : l) {
    left = std::min(left, i.column());
    right = std::max(right, i.column());
    top = std::min(top, i.row() + 1);
    bottom = std::max(bottom, i.row() + 1);
  }
  return QRect(QPoint(left, top), QPoint(right, bottom));
}

void TKavoGrid::SetOptEditing(bool b) {
  opt_editing_ = b;
  setEditTriggers(b ? (QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed)
                    : QAbstractItemView::NoEditTriggers);
}

// ---- grid-wide properties

void TKavoGrid::SetAlignment(T_Align a) { if (a != alignment_) { alignment_ = a; Repaint(); } }
void TKavoGrid::SetWordwrap(T_Wordwrap w) { if (w != wordwrap_) { wordwrap_ = w; Repaint(); } }
// The colour is kept twice: GetColorRow falls back on color_ and GetBrushCellComplete on
// grid_brush_, so both must change together.
void TKavoGrid::SetColor(TColor c) { color_ = c; grid_brush_.color = c; Repaint(); }
void TKavoGrid::SetFixedColor(TColor c) { fixed_color_ = c; fixed_brush_.color = c; Repaint(); }
void TKavoGrid::SetSelectedCellColor(TColor c) { sel_cell_color_ = c; Repaint(); }
void TKavoGrid::SetSelectedFontColor(TColor c) { sel_font_color_ = c; Repaint(); }
void TKavoGrid::SetDrawSelection(bool b) { draw_selection_ = b; Repaint(); }
void TKavoGrid::SetAutoAdjustLastCol(bool b) {
  auto_adjust_last_col_ = b;
  if (b) AdjustLastCol();
}
void TKavoGrid::SetTotalColO(int id) { if (id != total_col_o_) { total_col_o_ = id; Repaint(); } }
void TKavoGrid::SetTotalColumnText(const QString& t) { if (t != total_column_text_) { total_column_text_ = t; Repaint(); } }

// ---- property stores

TCellProperties* TKavoGrid::At(const PropList& l, int i) {
  // Returns null for an index out of range and for a slot not filled yet. Look-ups go through here
  // so that reading creates no entries.
  return i >= 0 && i < int(l.size()) ? l[size_t(i)].get() : nullptr;
}
TCellProperties* TKavoGrid::At(const std::vector<PropList>& l, int c, int r) {
  return c >= 0 && c < int(l.size()) ? At(l[size_t(c)], r) : nullptr;
}
// Makes the list long enough and creates the entry if it is missing; a negative index counts as 0.
// The entry is held by pointer, so a reference to it stays good when the list grows later.
TCellProperties& TKavoGrid::Ensure(PropList& l, int i) {
  i = std::max(0, i);
  if (int(l.size()) <= i) l.resize(size_t(i) + 1);
  if (!l[size_t(i)]) l[size_t(i)] = std::make_unique<TCellProperties>(this);
  return *l[size_t(i)];
}
// Cells are stored by column, then by row. Setting cell (3, 10) first gives four column lists, the
// last with eleven slots of which one is filled.
TCellProperties& TKavoGrid::Ensure(std::vector<PropList>& l, int c, int r) {
  c = std::max(0, c);
  if (int(l.size()) <= c) l.resize(size_t(c) + 1);
  return Ensure(l[size_t(c)], r);
}
// The new font is a copy of the grid font as it is now. A later change to the grid font does not
// reach it.
std::unique_ptr<TMyFont> TKavoGrid::NewFont() const {
  auto f = std::make_unique<TMyFont>();
  f->font = grid_font_.font;
  f->color = grid_font_.color;
  f->changed = false;
  f->owner = const_cast<TKavoGrid*>(this);
  return f;
}
std::unique_ptr<TMyBrush> TKavoGrid::NewBrush() const {
  auto b = std::make_unique<TMyBrush>();
  b->color = grid_brush_.color;
  b->style = grid_brush_.style;
  b->changed = false;
  b->owner = const_cast<TKavoGrid*>(this);
  return b;
}

// These accessors create what they do not find and take the present column position, not the id.
// To look without creating, use ColEntry, RowEntry or CellEntry.
TCellProperties& TKavoGrid::GetObjectCell(int col, int row) { return Ensure(cell_props_, col, row); }
TCellProperties& TKavoGrid::GetObjectCol(int col) { return Ensure(col_props_, col); }
TCellProperties& TKavoGrid::GetObjectRow(int row) { return Ensure(row_props_, row); }
TCellProperties& TKavoGrid::GetObjectFixedCol(int col) { return Ensure(fixed_col_props_, col); }
TCellProperties& TKavoGrid::GetObjectFixedRow(int row) { return Ensure(fixed_row_props_, row); }

// ---- columns

void TKavoGrid::InitColumn(int col, const QString& header, unsigned char sortFilterType, T_Align align, int format,
                           bool multiCell, int fieldSize, const QString& hint) {
  SetFixedFont(&grid_font_);
  // The id is set to the present position, so InitColumn belongs to the time before columns are
  // moved; afterwards the id travels as the column's lasting name.
  IdColSet(col);
  SetAlignCol(col, align);
  SetColHeader(col, header);
  SetSortFilterType(col, sortFilterType);
  SetColFormat(col, format);
  SetHintColumn(col, hint);
  SetColMultiCell(col, multiCell);
  // Sizes are appended, not stored by column, so the list matches the columns only if this runs
  // once for each, in order.
  if (DatasetMode) field_size_list_.push_back(fieldSize);
}

void TKavoGrid::IdColSet(int col) { GetObjectCol(col).IdCol = col; }
int TKavoGrid::IdColGet(int col) const {
  auto* e = ColEntry(col);
  return e ? e->IdCol : col;
}
// The reverse of IdColGet: finds where the column with this id stands now. With the ids 2,0,1 from
// left to right, OrigCol(0) gives 1. An unknown id comes back unchanged, so the result may lie
// outside the grid.
int TKavoGrid::OrigCol(int id) const {
  if (IdColGet(id) == id) return id;
  for (int i = 0; i < col_count_; ++i)
    if (IdColGet(i) == id) return i;
  return id;
}

void TKavoGrid::SetColFormat(int col, int f) { GetObjectCol(col).ColFormat = f; }
int TKavoGrid::GetColFormat(int col) const { auto* e = ColEntry(col); return e ? e->ColFormat : 0; }
void TKavoGrid::SetColHeader(int col, const QString& t) {
  GetObjectCol(col).ColHeader = t;
  SetCellSetOne(col, 0, t);
  SetCellSetPri(col, 0, t);
  SetCellSetSec(col, 0, t);
  Repaint();
}
QString TKavoGrid::GetColHeader(int col) const {
  auto* e = ColEntry(col);
  return e ? e->ColHeader : Cells(col, 0);
}
void TKavoGrid::SetColMultiCell(int col, bool b) { GetObjectCol(col).ColMultiCell = b; }
bool TKavoGrid::GetColMultiCell(int col) const { auto* e = ColEntry(col); return e && e->ColMultiCell; }
void TKavoGrid::SetColNonExport(int col, bool b) {
  if (col >= col_count_) return;
  // An unchanged value returns before GetObjectCol, so switching off what was not on leaves no
  // entry behind.
  if (GetColNonExport(col) == b) return;
  GetObjectCol(col).ColNonExport = b;
}
bool TKavoGrid::GetColNonExport(int col) const { auto* e = ColEntry(col); return e && e->ColNonExport; }
void TKavoGrid::SetSortFilterType(int col, unsigned char t) { GetObjectCol(col).SortFilterType = t; Repaint(); }
unsigned char TKavoGrid::GetSortFilterType(int col) const { auto* e = ColEntry(col); return e ? e->SortFilterType : 0; }
void TKavoGrid::SetHintColumn(int col, const QString& t) { GetObjectCol(col).HintColumn = t; }
QString TKavoGrid::GetHintColumn(int col) const {
  // The header serves as the hint when the column has none of its own or a blank one. Its line
  // breaks become spaces: Net, a carriage return and line feed, then Price gives Net Price.
  QString h = Cells(col, 0);
  h.replace('\n', ' ');
  h.remove('\r');
  h = h.trimmed();
  auto* e = ColEntry(col);
  if (e && !e->HintColumn.trimmed().isEmpty()) return e->HintColumn;
  return h;
}
void TKavoGrid::SetHintFilter(int col, const QString& t) { GetObjectCol(col).HintFilter = t; }
QString TKavoGrid::GetHintFilter(int col) const { auto* e = ColEntry(col); return e ? e->HintFilter : QString(); }
int TKavoGrid::GetColumnWide(int col) const { auto* e = ColEntry(col); return e ? e->ColumnWide : -1; }

void TKavoGrid::SetAlignCell(int col, int row, T_Align a) { GetObjectCell(col, row).Align = a; Repaint(); }
void TKavoGrid::SetAlignCol(int col, T_Align a) { GetObjectCol(col).Align = a; Repaint(); }
void TKavoGrid::SetAlignRow(int row, T_Align a) { GetObjectRow(row).Align = a; Repaint(); }
// Fixed columns and rows have stores of their own. Chain reads these for fixed cells, so
// SetAlignCol does not align a header.
void TKavoGrid::SetFixAlignCol(int col, T_Align a) { GetObjectFixedCol(col).Align = a; Repaint(); }
void TKavoGrid::SetFixAlignRow(int row, T_Align a) { GetObjectFixedRow(row).Align = a; Repaint(); }
T_Align TKavoGrid::GetAlignCol(int col) const { auto* e = ColEntry(col); return e ? e->Align : alignment_; }
// EditState has three values: 0 for not set, 1 for no and 2 for yes. Chain passes over 0, which
// lets a no on the cell outrank a yes on its column.
void TKavoGrid::SetEditCell(int col, int row, bool b) { GetObjectCell(col, row).EditState = b ? 2 : 1; }
void TKavoGrid::SetEditCol(int col, bool b) { GetObjectCol(col).EditState = b ? 2 : 1; }
void TKavoGrid::SetEditRow(int row, bool b) { GetObjectRow(row).EditState = b ? 2 : 1; }

void TKavoGrid::SetColorCell(int col, int row, TColor c) { GetBrushCell(col, row).SetColor(c); }
void TKavoGrid::SetColorCellOrig(int id, int row, TColor c) { SetColorCell(OrigCol(id), row, c); }
void TKavoGrid::SetColorRow(int row, TColor c) { GetBrushRow(row).SetColor(c); }
TColor TKavoGrid::GetColorCell(int col, int row) const { return GetBrushCellComplete(col, row).color; }
// Looks at the row's own brush and the grid colour; a brush on a cell or column is left out,
// unlike in GetColorCell.
TColor TKavoGrid::GetColorRow(int row) const {
  auto* e = RowEntry(row);
  return e && e->Brush ? e->Brush->color : color_;
}
void TKavoGrid::SetFontCell(int col, int row, const TMyFont& f) { GetFontCell(col, row).Assign(f); }
void TKavoGrid::SetFontRow(int row, const TMyFont& f) { GetFontRow(row).Assign(f); }

namespace {
template <class P, class Make>
auto& OwnFont(P& e, Make make) {
  if (!e.Font) e.Font = make();
  return *e.Font;
}
template <class P, class Make>
auto& OwnBrush(P& e, Make make) {
  if (!e.Brush) e.Brush = make();
  return *e.Brush;
}
}  // namespace

// Asking for the font already gives the cell one of its own, which from then on outranks its
// column and row. Code that just wants to know the font in force should call GetFontCellComplete.
// The accessors below do the same for their fonts and brushes.
TMyFont& TKavoGrid::GetFontCell(int col, int row) { return OwnFont(GetObjectCell(col, row), [this] { return NewFont(); }); }
TMyFont& TKavoGrid::GetFontCellOrig(int id, int row) { return GetFontCell(OrigCol(id), row); }
TMyFont& TKavoGrid::GetFontCol(int col) { return OwnFont(GetObjectCol(col), [this] { return NewFont(); }); }
TMyFont& TKavoGrid::GetFontRow(int row) { return OwnFont(GetObjectRow(row), [this] { return NewFont(); }); }
TMyFont& TKavoGrid::GetFontFixedCol(int col) { return OwnFont(GetObjectFixedCol(col), [this] { return NewFont(); }); }
TMyFont& TKavoGrid::GetFontFixedRow(int row) { return OwnFont(GetObjectFixedRow(row), [this] { return NewFont(); }); }
TMyBrush& TKavoGrid::GetBrushCell(int col, int row) { return OwnBrush(GetObjectCell(col, row), [this] { return NewBrush(); }); }
TMyBrush& TKavoGrid::GetBrushCol(int col) { return OwnBrush(GetObjectCol(col), [this] { return NewBrush(); }); }
TMyBrush& TKavoGrid::GetBrushRow(int row) { return OwnBrush(GetObjectRow(row), [this] { return NewBrush(); }); }
TMyBrush& TKavoGrid::GetBrushFixedCol(int col) { return OwnBrush(GetObjectFixedCol(col), [this] { return NewBrush(); }); }
TMyBrush& TKavoGrid::GetBrushFixedRow(int row) { return OwnBrush(GetObjectFixedRow(row), [this] { return NewBrush(); }); }

void TKavoGrid::SetSelColorCell(int col, int row, TColor c) {
  auto b = NewBrush();
  b->color = c;
  GetObjectCell(col, row).SelBrush = std::move(b);
  Repaint();
}
void TKavoGrid::SetSelColorCol(int col, TColor c) {
  auto b = NewBrush();
  b->color = c;
  GetObjectCol(col).SelBrush = std::move(b);
  Repaint();
}
void TKavoGrid::SetSelColorRow(int row, TColor c) {
  auto b = NewBrush();
  b->color = c;
  GetObjectRow(row).SelBrush = std::move(b);
  Repaint();
}
// Null means the grid font. The fields are copied one by one so that the fixed font keeps its own
// owner.
void TKavoGrid::SetFixedFont(const TMyFont* f) {
  const TMyFont& src = f ? *f : grid_font_;
  if (&src != &fixed_font_) {
    fixed_font_.font = src.font;
    fixed_font_.color = src.color;
    fixed_font_.changed = src.changed;
  }
  Repaint();
}
void TKavoGrid::SetOldRowHeight(int row, int h) { GetObjectRow(row).OldRowHeight = h; }
int TKavoGrid::GetOldRowHeight(int row) const {
  auto* e = RowEntry(row);
  return e ? e->OldRowHeight : default_row_height_;
}

// ---- effective look-ups

template <class F>
const TCellProperties* TKavoGrid::Chain(int col, int row, F has) const {
  // Asks the cell first, then its column, then its row, and returns the first entry for which has
  // is true. Each property is looked up alone: a cell with a font but no brush still takes the
  // brush of its column, and that one wins over the row's.
  bool fixed = is_fixed(col, row);
  const TCellProperties* e = CellEntry(col, row);
  if (e && has(*e)) return e;
  e = fixed ? At(fixed_col_props_, col) : ColEntry(col);
  if (e && has(*e)) return e;
  e = fixed ? At(fixed_row_props_, row) : RowEntry(row);
  if (e && has(*e)) return e;
  return nullptr;
}

T_Align TKavoGrid::GetAlignCell(int col, int row) const {
  auto* e = Chain(col, row, [](const TCellProperties& p) { return p.Align != al_Default; });
  if (e) return e->Align;
  // The default value means not set, so it has to be turned into a real alignment at the end:
  // left, unless the grid names another.
  return alignment_ == al_Default ? al_Left : alignment_;
}
T_Wordwrap TKavoGrid::GetWordwrapCell(int col, int row) const {
  auto* e = Chain(col, row, [](const TCellProperties& p) { return p.Wordwrap != ww_default; });
  if (e) return e->Wordwrap;
  return wordwrap_ == ww_default ? ww_none : wordwrap_;
}
bool TKavoGrid::GetEditCell(int col, int row) const {
  auto* e = Chain(col, row, [](const TCellProperties& p) { return p.EditState != 0; });
  if (e) return e->EditState == 2;
  return Editable;
}
const TMyFont& TKavoGrid::GetFontCellComplete(int col, int row) const {
  auto* e = Chain(col, row, [](const TCellProperties& p) { return bool(p.Font); });
  if (e) return *e->Font;
  return is_fixed(col, row) ? fixed_font_ : grid_font_;
}
// True unless the cell is drawn in the plain grid font: some level has a font of its own, or the
// cell is fixed and takes the fixed font.
bool TKavoGrid::FontCellIsOwn(int col, int row) const {
  auto* e = Chain(col, row, [](const TCellProperties& p) { return bool(p.Font); });
  return e || is_fixed(col, row);
}
const TMyBrush& TKavoGrid::GetBrushCellComplete(int col, int row) const {
  auto* e = Chain(col, row, [](const TCellProperties& p) { return bool(p.Brush); });
  if (e) return *e->Brush;
  return is_fixed(col, row) ? fixed_brush_ : grid_brush_;
}
TColor TKavoGrid::GetSelColorCell(int col, int row) const {
  // The order is cell, column, row as in Chain, but the fixed stores are not asked for selection
  // colours.
  for (auto* e : {CellEntry(col, row), ColEntry(col), RowEntry(row)})
    if (e && e->SelBrush) return e->SelBrush->color;
  return sel_cell_color_;
}
TColor TKavoGrid::GetSelFontColorCell(int col, int row) const {
  for (auto* e : {CellEntry(col, row), ColEntry(col), RowEntry(row)})
    if (e && e->SelFont) return e->SelFont->color;
  return sel_font_color_;
}

// ---- visibility

void TKavoGrid::SetHideCol(int col, bool hide) {
  if (col < 0 || col >= col_count_) return;
  auto& e = GetObjectCol(col);
  // Hiding a hidden column again would save the width -1 over the real one, so an unchanged state
  // ends here. A column 80 wide keeps 80 in HiddenColWidth, goes to -1 and returns to 80 when
  // shown.
  if (e.HideCol == hide) return;
  e.HideCol = hide;
  if (hide) {
    e.HiddenColWidth = ColWidths(col);
    SetColWidths(col, -1);
  } else {
    SetColWidths(col, e.HiddenColWidth);
  }
  Repaint();
}
void TKavoGrid::SetHideColOrig(int id, bool hide) {
  SetHideCol(OrigCol(id), hide);
  AdjustColumnWide(OrigCol(id));
}
bool TKavoGrid::GetHideColOrig(int id) const { auto* e = ColEntry(OrigCol(id)); return e && e->HideCol; }
void TKavoGrid::SetHideRow(int row, bool hide) {
  if (row < 0 || row >= RowCount()) return;
  auto* cur = RowEntry(row);
  // A row without an entry counts as shown, so showing it again creates nothing. The test also
  // protects OldRowHeight from being overwritten with -1.
  if ((cur ? cur->HideRow : false) == hide) return;
  auto& e = GetObjectRow(row);
  e.HideRow = hide;
  if (hide) {
    e.OldRowHeight = RowHeights(row);
    SetRowHeights(row, -1);
  } else {
    SetRowHeights(row, e.OldRowHeight);
  }
  Repaint();
}
// Takes the column away by its id, apart from HideCol and without keeping its width; a second call
// does nothing.
void TKavoGrid::SetInvisibleColO(int id) {
  int col = OrigCol(id);
  if (col < 0 || col >= col_count_) return;
  auto& e = GetObjectCol(col);
  if (e.InvisibleCol) return;
  e.InvisibleCol = true;
  SetColWidths(col, -1);
  Repaint();
}
bool TKavoGrid::GetInvisibleCol(int id) const { auto* e = ColEntry(OrigCol(id)); return e && e->InvisibleCol; }
bool TKavoGrid::RowIsEmpty(int row) const {
  // The first column is left out when it carries the X mark, so a row with a mark and nothing else
  // still counts as empty.
  for (int c = HasXColumn ? 1 : 0; c < col_count_; ++c)
    if (!Cells(c, row).trimmed().isEmpty()) return false;
  return true;
}
// This is the X mark in column 0, a capital letter with spaces around it ignored, and not the
// view's selection.
bool TKavoGrid::RowIsSelected(int row) const { return HasXColumn && Cells(0, row).trimmed() == "X"; }
