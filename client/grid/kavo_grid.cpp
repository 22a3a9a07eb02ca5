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
  if (g_->OptEditing() && index.column() >= g_->FixedCols() && g_->GetEditCell(index.column(), index.row() + 1))
    f |= Qt::ItemIsEditable;
  return f;
}
void TKavoGridModel::InsertRowsAt(int first, int last, const std::function<void()>& change) {
  beginInsertRows(QModelIndex(), first, last);
  change();
  endInsertRows();
}
void TKavoGridModel::MoveRowAt(int source, int dest, const std::function<void()>& change) {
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
  if (e->Col >= 0 && e->Row >= 0) g_->EditCommit(e->Col, e->Row, e->Text());
  else g_->EditCommit(index.column(), index.row() + 1, e->Text());
}

void TKavoGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const {
  editor->setGeometry(option.rect);
}

bool TKavoGridDelegate::eventFilter(QObject* o, QEvent* e) {
  if ((e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) && dynamic_cast<TNewInplaceEdit*>(o))
    return false;
  return QStyledItemDelegate::eventFilter(o, e);
}

// ==================================================================== header

TKavoGridHeader::TKavoGridHeader(TKavoGrid* g) : QHeaderView(Qt::Horizontal, g), g_(g) {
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
  if (x >= 0 && x < g_->FixedWidth()) {
    // Over the fixed pane: the fixed column's header, never moved or sized here.
    fixed_press_ = true;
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

void TKavoGrid::Repaint() {
  viewport()->update();
  if (header_) header_->viewport()->update();
  if (fixed_pane_) fixed_pane_->update();
}

QModelIndex TKavoGrid::ModelIndex(int col, int row) const { return model_->index(row - 1, col); }

void TKavoGrid::ViewRowChanged(int row) {
  if (row < 0 || row >= RowCount()) return;
  int h = row_heights_[size_t(row)];
  if (row == 0) {
    header_->setFixedHeight(std::max(0, h));
    return;
  }
  int m = row - 1;
  bool hidden = h < 0;
  if (isRowHidden(m) != hidden) setRowHidden(m, hidden);
  if (!hidden && verticalHeader()->sectionSize(m) != h) {
    moving_section_ = true;
    verticalHeader()->resizeSection(m, h);
    moving_section_ = false;
  }
}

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
  if (n > old) model_->InsertRowsAt(old - 1, n - 2, change);
  else model_->RemoveRowsAt(n - 1, old - 2, change);
  for (int r = old; r < n; ++r) ViewRowChanged(r);
  if (cur_row_ >= n) cur_row_ = n - 1;
  Repaint();
}


QString TKavoGrid::Cells(int col, int row) const {
  if (col < 0 || row < 0 || col >= col_count_ || row >= RowCount()) return QString();
  return cells_[size_t(row)][size_t(col)];
}

void TKavoGrid::SetCells(int col, int row, const QString& text) {
  if (col < 0 || row < 0 || col >= col_count_ || row >= RowCount()) return;
  cells_[size_t(row)][size_t(col)] = text;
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
  setCurrentIndex(ModelIndex(col, row));
}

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
  return i >= 0 && i < int(l.size()) ? l[size_t(i)].get() : nullptr;
}
TCellProperties* TKavoGrid::At(const std::vector<PropList>& l, int c, int r) {
  return c >= 0 && c < int(l.size()) ? At(l[size_t(c)], r) : nullptr;
}
TCellProperties& TKavoGrid::Ensure(PropList& l, int i) {
  i = std::max(0, i);
  if (int(l.size()) <= i) l.resize(size_t(i) + 1);
  if (!l[size_t(i)]) l[size_t(i)] = std::make_unique<TCellProperties>(this);
  return *l[size_t(i)];
}
TCellProperties& TKavoGrid::Ensure(std::vector<PropList>& l, int c, int r) {
  c = std::max(0, c);
  if (int(l.size()) <= c) l.resize(size_t(c) + 1);
  return Ensure(l[size_t(c)], r);
}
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

TCellProperties& TKavoGrid::GetObjectCell(int col, int row) { return Ensure(cell_props_, col, row); }
TCellProperties& TKavoGrid::GetObjectCol(int col) { return Ensure(col_props_, col); }
TCellProperties& TKavoGrid::GetObjectRow(int row) { return Ensure(row_props_, row); }
TCellProperties& TKavoGrid::GetObjectFixedCol(int col) { return Ensure(fixed_col_props_, col); }
TCellProperties& TKavoGrid::GetObjectFixedRow(int row) { return Ensure(fixed_row_props_, row); }

// ---- columns

void TKavoGrid::InitColumn(int col, const QString& header, unsigned char sortFilterType, T_Align align, int format,
                           bool multiCell, int fieldSize, const QString& hint) {
  SetFixedFont(&grid_font_);
  IdColSet(col);
  SetAlignCol(col, align);
  SetColHeader(col, header);
  SetSortFilterType(col, sortFilterType);
  SetColFormat(col, format);
  SetHintColumn(col, hint);
  SetColMultiCell(col, multiCell);
  if (DatasetMode) field_size_list_.push_back(fieldSize);
}

void TKavoGrid::IdColSet(int col) { GetObjectCol(col).IdCol = col; }
int TKavoGrid::IdColGet(int col) const {
  auto* e = ColEntry(col);
  return e ? e->IdCol : col;
}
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
  if (GetColNonExport(col) == b) return;
  GetObjectCol(col).ColNonExport = b;
}
bool TKavoGrid::GetColNonExport(int col) const { auto* e = ColEntry(col); return e && e->ColNonExport; }
void TKavoGrid::SetSortFilterType(int col, unsigned char t) { GetObjectCol(col).SortFilterType = t; Repaint(); }
unsigned char TKavoGrid::GetSortFilterType(int col) const { auto* e = ColEntry(col); return e ? e->SortFilterType : 0; }
void TKavoGrid::SetHintColumn(int col, const QString& t) { GetObjectCol(col).HintColumn = t; }
QString TKavoGrid::GetHintColumn(int col) const {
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
void TKavoGrid::SetFixAlignCol(int col, T_Align a) { GetObjectFixedCol(col).Align = a; Repaint(); }
void TKavoGrid::SetFixAlignRow(int row, T_Align a) { GetObjectFixedRow(row).Align = a; Repaint(); }
T_Align TKavoGrid::GetAlignCol(int col) const { auto* e = ColEntry(col); return e ? e->Align : alignment_; }
void TKavoGrid::SetEditCell(int col, int row, bool b) { GetObjectCell(col, row).EditState = b ? 2 : 1; }
void TKavoGrid::SetEditCol(int col, bool b) { GetObjectCol(col).EditState = b ? 2 : 1; }
void TKavoGrid::SetEditRow(int row, bool b) { GetObjectRow(row).EditState = b ? 2 : 1; }

void TKavoGrid::SetColorCell(int col, int row, TColor c) { GetBrushCell(col, row).SetColor(c); }
void TKavoGrid::SetColorCellOrig(int id, int row, TColor c) { SetColorCell(OrigCol(id), row, c); }
void TKavoGrid::SetColorRow(int row, TColor c) { GetBrushRow(row).SetColor(c); }
TColor TKavoGrid::GetColorCell(int col, int row) const { return GetBrushCellComplete(col, row).color; }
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
  for (int c = HasXColumn ? 1 : 0; c < col_count_; ++c)
    if (!Cells(c, row).trimmed().isEmpty()) return false;
  return true;
}
bool TKavoGrid::RowIsSelected(int row) const { return HasXColumn && Cells(0, row).trimmed() == "X"; }

// ================================================================== drawing

namespace {
QColor Q(TColor c) { return UT_ColorToQColor(c); }
}

void TKavoGrid::DrawCell(QPainter* p, int col, int row, const QRect& rect, bool selected, bool focused) {
  int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
  auto topLine = [&] {
    if (OptHorzLine) {
      p->setPen(Q(clSilver));
      p->drawLine(L, T - 1 < rect.top() ? T : T - 1, R - 1, T - 1 < rect.top() ? T : T - 1);
    }
  };
  if (HasXColumn && col == 0) {
    // The X pictures: white square, a diagonal cross when the cell has text.
    p->fillRect(rect, Qt::white);
    if (!Cells(0, row).trimmed().isEmpty()) {
      p->setPen(QPen(Q(GetBrushCellComplete(col, row).color == clWindow ? clBlack : GetBrushCellComplete(col, row).color),
                     std::max(1, rect.height() / 13)));
      p->drawLine(L + 1, T + 1, R - 2, B - 2);
      p->drawLine(L + 1, B - 2, R - 2, T + 1);
    }
    topLine();
    return;
  }
  if (RowIsHidden(row) || row == 0 || GetColFormat(col) >= 0) {
    QRect r = rect;
    // Background.
    const TMyFont& font = GetFontCellComplete(col, row);
    TColor brush = GetBrushCellComplete(col, row).color;
    TColor fontColor = font.color;
    if (draw_selection_ && selected && (!focused || OptDrawFocusSelected || OptRowSelect)) {
      brush = GetSelColorCell(col, row);
      fontColor = GetSelFontColorCell(col, row);
    }
    if (DefaultDrawing) p->fillRect(r, Q(brush));
    if (row == 0) {
      int m = L + (R - L) / 2;
      unsigned char d = GetSortDirection(col);
      if (d == 1 || d == 2) {
        bool up = d == 1;
        int apexY = up ? T + 2 : B - 3, baseY = up ? B - 3 : T + 2, lineY = up ? B - 2 : T + 1;
        p->setPen(QPen(Q(clAqua), 1));
        p->setBrush(Q(brush));
        QPoint tri[3] = {QPoint(m, apexY), QPoint(L + 2, baseY), QPoint(R - 2, baseY)};
        p->drawPolygon(tri, 3);
        p->setBrush(Qt::NoBrush);
        p->setPen(Q(clBlue));
        p->drawLine(L + 1, lineY, R - 1, lineY);
        int s = up ? -1 : 1;  // towards the apex
        QPoint px[] = {{L + 2, baseY}, {L + 3, baseY + s}, {L + 4, baseY}, {R - 2, baseY}, {R - 3, baseY + s},
                       {R - 4, baseY}, {m, apexY + s}, {m - 1, apexY}, {m + 1, apexY}};
        for (auto& q : px) p->drawPoint(q);
      } else if (d == 3) {
        p->fillRect(r, Q(brush));
      }
    }
    topLine();
    // Text.
    if (!DefaultDrawing) return;
    QString text = row == 0 ? Cells(col, 0) : GetCellSetData(CellSetInUse, col, row);
    if (text.isEmpty()) return;
    QRect tr = r.adjusted(2, 2, -2, -2);
    T_Align a = GetAlignCell(col, row);
    int flags = Qt::AlignTop | (a == al_Right ? Qt::AlignRight : a == al_Center ? Qt::AlignHCenter : Qt::AlignLeft);
    T_Wordwrap w = GetWordwrapCell(col, row);
    p->setFont(font.font);
    p->setPen(Q(fontColor));
    if (w == ww_wordwrap) flags |= Qt::TextWordWrap;
    if (w == ww_ellipsis) text = QFontMetrics(font.font).elidedText(text, Qt::ElideRight, tr.width());
    p->drawText(tr, flags, text);
    return;
  }
  // A data cell of a graphic column: the gauge bar.
  p->fillRect(rect, Q(color_));
  QString t = Cells(col, row);
  if (!t.startsWith("GAUGE ")) return;
  bool ok = false;
  int pct = t.mid(6, 3).toInt(&ok);
  // A figure above 100 % (a busy figure over a whole interval) fills the
  // cell and no more.
  if (!ok) pct = 0;
  pct = std::clamp(pct, 0, 100);
  int color = t.mid(9, 10).trimmed().toInt(&ok);
  if (!ok) color = 65280;
  int right = L + int(std::nearbyint(double(pct) * double(R - L) / 100.0));
  if (right > L && B - T > 4) p->fillRect(QRect(L, T + 2, right - L, (B - 2) - (T + 2)), Q(color));
  topLine();
}

void TKavoGrid::CalcTextSize(int col, int row, int* height, int* width) const {
  const QFont& f = GetFontCellComplete(col, row).font;
  QString t1, t2;
  if (row == 0 || CellSetInUse == 0) {
    t1 = Cells(col, row);
  } else {
    auto* e = CellEntry(col, row);
    if (e) {
      t1 = e->PrimaryText;
      t2 = e->SecondaryText;
    }
  }
  int h = 0, w = 0;
  QFontMetrics fm(f);
  for (const QString* t : {&t1, &t2}) {
    if (t->isEmpty()) continue;
    int th, tw;
    if (!t->contains('\n') && !t->contains('\r')) {
      th = fm.height();
      tw = width ? fm.horizontalAdvance(*t) : 0;
    } else {
      QRect b = fm.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, *t);
      th = b.height();
      tw = b.width();
    }
    if (th > 0) h = std::max(h, th + 4);
    if (tw > 0) w = std::max(w, tw + 8);
  }
  if (height) *height = h;
  if (width) *width = w;
}
int TKavoGrid::textheight(int col, int row) const {
  int h = 0;
  CalcTextSize(col, row, &h, nullptr);
  return h;
}
int TKavoGrid::textwidth(int col, int row) const {
  int h = 0, w = 0;
  CalcTextSize(col, row, &h, &w);
  return w;
}

void TKavoGrid::AdjustColWidth(int col) {
  if (col < 0 || col >= col_count_ || ColIsHidden(col)) return;
  int w = textwidth(col, 0);
  if (GetColFormat(col) >= 0)
    for (int r = 1; r < RowCount(); ++r) w = std::max(w, textwidth(col, r));
  SetColWidths(col, std::max(0, w));
}
void TKavoGrid::AdjustColWidths() {
  for (int c = col_count_ - 1; c >= 0; --c) AdjustColWidth(c);
}
void TKavoGrid::AdjustRowHeight(int row) {
  if (row < 0 || row >= RowCount() || RowIsHidden(row)) return;
  int h = 0;
  for (int c = 0; c < col_count_; ++c)
    if (row == 0 || GetColFormat(c) >= 0) h = std::max(h, textheight(c, row));
  SetRowHeights(row, h);
}
void TKavoGrid::AdjustRowHeights() {
  for (int r = RowCount() - 1; r >= 0; --r) AdjustRowHeight(r);
}
void TKavoGrid::AdjustColumnWide(int col) {
  if (col < 0 || col >= col_count_ || ColIsHidden(col)) return;
  SetColWidths(col, GetColumnWide(col));
  Repaint();
}
void TKavoGrid::AdjustColumnWides() {
  for (int c = col_count_ - 1; c >= 0; --c) AdjustColumnWide(c);
}
void TKavoGrid::ChangeColumnWide(int col, int width) {
  GetObjectCol(col).ColumnWide = width;
  Repaint();
}
void TKavoGrid::SetColumnWide(int col, int row) {
  if (row == 0 && GetColFormat(col) < 0) return;
  int need = textwidth(col, row) + 6;
  auto& e = GetObjectCol(col);
  if (e.ColumnWide < need) e.ColumnWide = need;
}
void TKavoGrid::AdjustLastCol() {
  int a = 0, n = 0;
  for (int c = 0; c <= col_count_ - 2; ++c)
    if (!ColIsHidden(c)) {
      a += ColWidths(c);
      ++n;
    }
  int b = (OptVertLine || OptFixedVertLine) ? n * grid_line_width_ : 0;
  int cw = viewport()->width();
  if (a >= cw || n == 0) return;
  SetColWidths(col_count_ - 1, cw - a - b);
}

// ================================================================ cell values

void TKavoGrid::StoreValue(int which, int id, int row, const QString& value) {
  if (which == 0 ? CellSetInUse != 0 : CellSetInUse == 0) return;
  if (row < 0 || row >= RowCount()) return;
  if (row < 1 && id >= 0 && id < col_count_) GetObjectCell(id, row).Align = GetAlignCol(id);
  int col = OrigCol(id);
  if (col < 0 || col >= col_count_) return;
  QString v = OnFormatCell ? OnFormatCell(this, GetColFormat(col), GetColHeader(col), value) : value;
  auto& cell = cells_[size_t(row)][size_t(col)];
  switch (which) {
    case 0: cell = v; break;
    case 1: {
      auto& e = GetObjectCell(col, row);
      e.PrimaryText = v;
      e.SecondaryText = v;
      cell = v;
      break;
    }
    default: {
      auto& e = GetObjectCell(col, row);
      (which == 2 ? e.PrimaryText : e.SecondaryText) = v;
      QString prev = cell;
      cell = v;
      SetColumnWide(col, row);
      if (CellSetInUse != (which == 2 ? 1 : 2)) cell = prev;
      Repaint();
      return;
    }
  }
  SetColumnWide(col, row);
  if (updatesEnabled()) Repaint();
}

void TKavoGrid::SetCellSetOne(int id, int row, const QString& v) { StoreValue(0, id, row, v); }
void TKavoGrid::SetCellSetAll(int id, int row, const QString& v) { StoreValue(1, id, row, v); }
void TKavoGrid::SetCellSetPri(int id, int row, const QString& v) { StoreValue(2, id, row, v); }
void TKavoGrid::SetCellSetSec(int id, int row, const QString& v) { StoreValue(3, id, row, v); }
QString TKavoGrid::GetCellSetOne(int id, int row) const { return Cells(OrigCol(id), row); }
QString TKavoGrid::GetCellSetPri(int id, int row) const {
  int col = OrigCol(id);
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
QString TKavoGrid::GetCellSetData(int set, int col, int row) const {
  if (set == 0 || !GetColMultiCell(col)) return Cells(col, row);
  auto* e = CellEntry(col, row);
  if (!e) return QString();
  return set == 1 ? e->PrimaryText : e->SecondaryText;
}
void TKavoGrid::SetCellSetData(int set, int col, const QString& value, int row) {
  if (set == 1) GetObjectCell(col, row).PrimaryText = value;
  else if (set == 2) GetObjectCell(col, row).SecondaryText = value;
}
void TKavoGrid::ChangeCellSet(int set) {
  for (int r = 1; r < RowCount(); ++r)
    for (int c = 0; c < col_count_; ++c) cells_[size_t(r)][size_t(c)] = GetCellSetData(set, c, r);
  Repaint();
}
void TKavoGrid::SetCellSetInUse(unsigned char m) {
  CellSetInUse = m;
  if (m == 0) return;
  ChangeCellSet(m);
  UpdateSortFilter();
  Repaint();
}

// ==================================================================== row ids

void TKavoGrid::IdRowSet(int row, const QString& id) { GetObjectRow(row).RowID = id; }
QString TKavoGrid::GetRowID(int row) const { auto* e = RowEntry(row); return e ? e->RowID : QString(); }
int TKavoGrid::IdRowGetRow(const QString& id) const {
  int found = -1;
  for (int r = 0; r < RowCount(); ++r)
    if (GetRowID(r) == id) found = r;
  return found;
}

bool TKavoGrid::IdRowInsert(const QByteArray& rec, int recLen) {
  if (!OnLoadRow) return false;
  int last = RowCount() - 1;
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
    int p = 1;
    while (p <= RowCount() - 2) {
      bool before;
      if (last_sort_numeric_) {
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
    for (int j = 0; j < fixed_cols_; ++j) GetObjectCell(j, p).Align = GetAlignCol(j);
  }
  if (FilterActive && OnRowFilter) OnRowFilter(this);
  if (OnCountsChanged) OnCountsChanged(this);
  return true;
}

bool TKavoGrid::IdRowUpdate(const QString& id, const QByteArray& rec, int recLen) {
  int r = IdRowGetRow(id);
  if (!OnLoadRow || r == -1) return false;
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

bool TKavoGrid::IdRowUpdateCreate(const QString& id, const QByteArray& rec, int recLen) {
  if (IdRowUpdate(id, rec, recLen)) return false;
  return IdRowInsert(rec, recLen);
}

bool TKavoGrid::IdRowDelete(const QString& id) {
  int r = IdRowGetRow(id);
  bool ok = false;
  if (r != -1) {
    if (RowCount() == 2 && r == 1) ClearRow(r);
    else RemoveRow(r);
    ok = true;
  }
  if (OnCountsChanged) OnCountsChanged(this);
  return ok;
}

// ======================================================= rows, columns, hints

void TKavoGrid::EmptyRowValues(int row) {
  for (int c = 0; c < col_count_; ++c) {
    cells_[size_t(row)][size_t(c)].clear();
    if (auto* e = CellEntry(c, row)) {
      e->PrimaryText.clear();
      e->SecondaryText.clear();
    }
  }
}

void TKavoGrid::InsertRow(int index) {
  index = std::clamp(index, 1, RowCount());
  model_->InsertRowsAt(index - 1, index - 1, [&] {
    cells_.insert(cells_.begin() + index, std::vector<QString>(size_t(col_count_)));
    row_heights_.insert(row_heights_.begin() + index, default_row_height_);
    if (int(row_props_.size()) >= index) row_props_.insert(row_props_.begin() + index, nullptr);
    for (auto& l : cell_props_)
      if (int(l.size()) >= index) l.insert(l.begin() + index, nullptr);
    for (auto& l : hints_)
      if (int(l.size()) >= index) l.insert(l.begin() + index, QString());
  });
  ViewRowChanged(index);
  if (cur_row_ >= index) ++cur_row_;
  Repaint();
}

void TKavoGrid::InsertCol(int index) {
  index = std::clamp(index, fixed_cols_, col_count_);
  model_->InsertColsAt(index, index, [&] {
    for (auto& r : cells_) r.insert(r.begin() + index, QString());
    col_widths_.insert(col_widths_.begin() + index, default_col_width_);
    ++col_count_;
    if (int(col_props_.size()) >= index) col_props_.insert(col_props_.begin() + index, nullptr);
    if (int(cell_props_.size()) >= index) cell_props_.insert(cell_props_.begin() + index, PropList());
    if (int(hints_.size()) >= index) hints_.insert(hints_.begin() + index, std::vector<QString>());
  });
  for (int c = index; c < col_count_; ++c) ViewColChanged(c);
  if (cur_col_ >= index) ++cur_col_;
  Repaint();
}

void TKavoGrid::RemoveRow(int index) {
  if (index < 1 || index >= RowCount()) return;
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
  if (index < cur_row_) --cur_row_;
  if (cur_row_ >= RowCount()) cur_row_ = RowCount() - 1;
  Repaint();
}

void TKavoGrid::ClearFirstRow() {
  EmptyRowValues(1);
  if (auto* e = RowEntry(1)) e->RowID.clear();
  SetRowHeights(1, 0);
}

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
    model_->RemoveRowsAt(1, n - 2, [&] {
      cells_.resize(2);
      row_heights_.resize(2);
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
  if (from < i && i <= to) return i - 1;
  if (to <= i && i < from) return i + 1;
  return i;
}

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
  for (int c = std::min(from, to); c <= std::max(from, to); ++c) ViewColChanged(c);
  Repaint();
}

void TKavoGrid::RowMoved(int from, int to) {
  if (from == to || from < 1 || to < 1 || from >= RowCount() || to >= RowCount()) return;
  // The model moves the row too, so an open editor stays on its cell.
  int s = from - 1, t = to - 1;
  model_->MoveRowAt(s, t > s ? t + 1 : t, [&] {
    MoveItem(row_props_, from, to);
    for (auto& l : cell_props_) MoveItem(l, from, to);
    for (auto& l : hints_) MoveItem(l, from, to);
    MoveItem(cells_, from, to);
    MoveItem(row_heights_, from, to);
  });
  if (auto* e = InplaceEditor(); e && e->Row >= 0) e->Row = Follow(e->Row, from, to);
  cur_row_ = Follow(cur_row_, from, to);
  for (int r = std::min(from, to); r <= std::max(from, to); ++r) ViewRowChanged(r);
  Repaint();
}

void TKavoGrid::SetColOrder(const QString& text) {
  QStringList items = text.split(',');
  if (items.size() < 2) return;
  items = items.mid(1, items.size() - 2);  // version character first, empty last item
  std::vector<int> order;
  for (const QString& s : items) {
    bool ok = false;
    int k = s.trimmed().toInt(&ok);
    order.push_back(ok ? k : -1);
  }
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
    int k = i < int(order.size()) ? order[size_t(i)] : i;
    if (k < 0 || k >= col_count_) k = i;  // an invalid item leaves the position unchanged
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
  if (FixedPress(e)) return;
  QTableView::mousePressEvent(e);
}

void TKavoGrid::mouseMoveEvent(QMouseEvent* e) {
  if (FixedDrag(e)) return;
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
    hint_cell_ = QPoint(col, row);
    QString text = GetHintCell(col, row);
    if (OnShowHintCell) OnShowHintCell(this, col, row, text, canShow);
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
