// The data grid of the client: a string grid with a property object per cell,
// column, row, fixed column and fixed row; column definitions and ids; two
// valued cells; row ids; the row dataset of large lists; sorting and filter
// state; text and HTML exports and the clipboard; editing and keyboard moves.
//
// Row 0 is the header row (the one fixed row), drawn by the view's header;
// rows 1.. are the data rows. Texts and properties are kept in current-index
// order; column ids survive column moves. A hidden column or row has width or
// height -1.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QHeaderView>
#include <QIODevice>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <memory>
#include <vector>

#include "client/grid/kavo_cellprops.h"
#include "client/grid/kavo_memdata.h"

class TKavoIni;
class TKavoGrid;

using TFormatCellFunction = std::function<QString(TKavoGrid*, int colFmt, const QString& header, const QString& data)>;
using TLoadRowProc = std::function<bool(TKavoGrid*, int row, const QByteArray& rec, int recLen)>;
using TSignalProc = std::function<void(TKavoGrid*)>;
using TCellEvent = std::function<void(TKavoGrid*, int col, int row)>;
using TCellEventBool = std::function<void(TKavoGrid*, int col, int row, bool& result)>;
using TColRowEvent = std::function<void(TKavoGrid*, int col, int row, Qt::MouseButton)>;
using TShowHintCellProc = std::function<void(TKavoGrid*, int col, int row, QString& hint, bool& canShow)>;

// Private grid messages of the in-place editor (first parameter the column,
// second the row). They are queued calls on the grid's message loop, except
// edit show, which runs at once.
enum : int {
  KG_EDIT_CANCEL = 3024,
  KG_EDIT_RETURN = 3025,
  KG_EDIT_EXIT = 3026,
  KG_EDIT_SHOW = 3027,
  KG_EDIT_SHOWAGAIN = 3028,
  KG_EDIT_UPDATE = 3029,
};

// The in-place cell editor: one line, or several with EditMultiline; it takes
// the cell's alignment, font and colour and keeps the text it started with.
class TNewInplaceEdit : public QPlainTextEdit {
 public:
  TNewInplaceEdit(TKavoGrid* grid, QWidget* parent);
  bool Multiline = false;
  T_Align Alignment() const { return align_; }
  void SetAlignment(T_Align a);
  int Col = -1, Row = -1;  // the cell it edits, (-1, -1) when none
  bool Shown = false;
  QString SavedText;
  // The edit was ended by the editor itself (Enter, Escape) or by HideEdit:
  // closing it posts no edit exit.
  bool Ended = false;

  QString Text() const { return toPlainText(); }
  void SetText(const QString& t);
  void SelectAll();
  void Deselect();
  int SelStart() const;
  int SelLength() const;
  void SetSelection(int start, int length);  // length -1: all
  // Cell, alignment, font, colour and mode from the grid's current cell.
  void UpdateContents();

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TKavoGrid* grid_;
  T_Align align_ = al_Left;
};

// Model over the grid's data rows (row m of the model is grid row m + 1).
class TKavoGridModel : public QAbstractTableModel {
 public:
  explicit TKavoGridModel(TKavoGrid* g) : QAbstractTableModel(nullptr), g_(g) {}
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void InsertRowsAt(int first, int last, const std::function<void()>& change);
  void RemoveRowsAt(int first, int last, const std::function<void()>& change);
  void MoveRowAt(int source, int dest, const std::function<void()>& change);
  void InsertColsAt(int first, int last, const std::function<void()>& change);
  void RemoveColsAt(int first, int last, const std::function<void()>& change);

 private:
  TKavoGrid* g_;
};

class TKavoGridDelegate : public QStyledItemDelegate {
 public:
  explicit TKavoGridDelegate(TKavoGrid* g);
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 protected:
  // Keys reach the editor itself, which posts the editor messages.
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TKavoGrid* g_;
};

// The fixed columns, painted over the left edge of the data area and the
// header: they stay while the other columns scroll. Mouse events pass through
// to the grid, which maps points over this pane to the fixed cells.
class TKavoGridFixedPane : public QWidget {
 public:
  explicit TKavoGridFixedPane(TKavoGrid* g);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  TKavoGrid* g_;
};

// Header row: paints row 0's cells (background, sort mark, text).
class TKavoGridHeader : public QHeaderView {
 public:
  explicit TKavoGridHeader(TKavoGrid* g);
  QSize sizeHint() const override;

 protected:
  void paintSection(QPainter* p, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  TKavoGrid* g_;
  bool fixed_press_ = false;
};

class TKavoGrid : public QTableView {
 public:
  explicit TKavoGrid(QWidget* parent = nullptr);
  ~TKavoGrid() override;

  // ---- size of the string grid
  int ColCount() const { return col_count_; }
  int RowCount() const { return int(cells_.size()); }
  void SetColCount(int n);
  void SetRowCount(int n);
  int FixedRows() const { return 1; }
  int FixedCols() const { return fixed_cols_; }
  void SetFixedCols(int n);
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);
  int ColWidths(int col) const;
  void SetColWidths(int col, int w);
  int RowHeights(int row) const;
  void SetRowHeights(int row, int h);
  int DefaultRowHeight() const { return default_row_height_; }
  int GridLineWidth() const { return grid_line_width_; }
  void SetGridLineWidth(int w);
  int CurrentCol() const { return cur_col_; }
  int CurrentRow() const { return cur_row_; }
  void SetCurrentCell(int col, int row);
  // Selection rectangle (left, top, right, bottom).
  QRect Selection() const;

  // ---- grid-wide properties
  TFormatCellFunction OnFormatCell;
  TLoadRowProc OnLoadRow;
  TSignalProc OnRowFilter, OnCountsChanged;
  TCellEvent OnAfterEdit, OnBeforeEdit, OnCancelEdit;
  TCellEventBool OnValidateEdit;
  TColRowEvent OnFixedColClick, OnFixedRowClick;
  TShowHintCellProc OnShowHintCell;
  std::function<void(TKavoGrid*)> OnColWidthsChanged, OnRowHeightsChanged;
  // After the user dragged a row from one place to another.
  std::function<void(TKavoGrid*, int from, int to)> OnRowMoved;

  T_Align Alignment() const { return alignment_; }
  void SetAlignment(T_Align a);
  T_Wordwrap Wordwrap() const { return wordwrap_; }
  void SetWordwrap(T_Wordwrap w);
  TColor Color() const { return color_; }
  void SetColor(TColor c);
  TColor FixedColor() const { return fixed_color_; }
  void SetFixedColor(TColor c);
  TColor SelectedCellColor() const { return sel_cell_color_; }
  void SetSelectedCellColor(TColor c);
  TColor SelectedFontColor() const { return sel_font_color_; }
  void SetSelectedFontColor(TColor c);
  bool DrawSelection() const { return draw_selection_; }
  void SetDrawSelection(bool b);
  bool DefaultDrawing = true;
  bool Editable = true;
  bool DisplayTools = true;
  bool ShowCellHints = true;
  bool EditMultiline = false;
  bool SelectEditText = true;
  bool AllowResizeFont = false, AllowResizeGrid = false;
  bool AutoAdjustLastCol() const { return auto_adjust_last_col_; }
  void SetAutoAdjustLastCol(bool b);
  bool DisplayCounts = false;
  bool HasXColumn = false;
  int TotalColO() const { return total_col_o_; }
  void SetTotalColO(int id);
  QString TotalColumnText() const { return total_column_text_; }
  void SetTotalColumnText(const QString& t);
  T_lastcell AfterLastCellEdit = lc_newcolrow, AfterLastCellTab = lc_first;
  bool AutoEditNextCell = false;
  T_nextcell NextCellEdit = nc_rightdown, NextCellTab = nc_rightdown;
  bool RedrawWhileScroll = false;
  // String grid options used by drawing.
  bool OptFixedVertLine = true, OptFixedHorzLine = true, OptVertLine = true, OptHorzLine = true;
  bool OptDrawFocusSelected = false, OptRowSelect = false, OptAlwaysShowEditor = false;
  // The user may drag a row by its fixed-column cells (the frames do not).
  bool OptRowMoving = false;
  bool OptEditing() const { return opt_editing_; }
  void SetOptEditing(bool b);
  // Cell texts are kept in the form stream (set by the form that holds the grid).
  bool StoreCells = false;

  // Public fields other parts read or write.
  bool DatasetMode = false;
  bool FilterActive = false;
  int PageRows = 0;
  QString HtmlTitle;
  int HtmlBorder = 0;
  unsigned char CellSetInUse = 0;
  QString HelpKeyword;

  TMyFont& GridFont() { return grid_font_; }
  TMyBrush& GridBrush() { return grid_brush_; }
  TMyFont& FixedFont() { return fixed_font_; }
  TMyBrush& FixedBrush() { return fixed_brush_; }
  TKavoMemData* mData() const { return mdata_; }

  // ---- shared change flag
  void SetisChangingPtr(bool* p) { is_changing_ = p ? p : &own_changing_; }
  bool GetisChanging() const { return *is_changing_; }
  // Runs every 1000 steps of a sort and filter pass (in place of letting the
  // message loop run: no nested event loop here); tests use it to raise the
  // change flag in the middle of a pass.
  std::function<void()> StepHook;
  // The "Sorting Data" notice while UpdateSortFilter sorts (none otherwise).
  QWidget* SortingNotice() const { return sorting_notice_; }

  // ---- columns
  void InitColumn(int col, const QString& header, unsigned char sortFilterType, T_Align align, int format,
                  bool multiCell, int fieldSize, const QString& hint);
  void IdColSet(int col);
  int IdColGet(int col) const;
  int OrigCol(int id) const;
  void SetColFormat(int col, int f);
  int GetColFormat(int col) const;
  void SetColHeader(int col, const QString& t);
  QString GetColHeader(int col) const;
  void SetColMultiCell(int col, bool b);
  bool GetColMultiCell(int col) const;
  void SetColNonExport(int col, bool b);
  bool GetColNonExport(int col) const;
  bool ColIsNonExport(int col) const { return GetColNonExport(col); }
  void SetSortFilterType(int col, unsigned char t);
  unsigned char GetSortFilterType(int col) const;
  void SetHintColumn(int col, const QString& t);
  QString GetHintColumn(int col) const;
  void SetHintFilter(int col, const QString& t);
  QString GetHintFilter(int col) const;
  int GetColumnWide(int col) const;
  void SetAlignCell(int col, int row, T_Align a);
  void SetAlignCol(int col, T_Align a);
  void SetAlignRow(int row, T_Align a);
  void SetFixAlignCol(int col, T_Align a);
  void SetFixAlignRow(int row, T_Align a);
  T_Align GetAlignCol(int col) const;
  void SetEditCell(int col, int row, bool b);
  void SetEditCol(int col, bool b);
  void SetEditRow(int row, bool b);
  void SetColorCell(int col, int row, TColor c);
  void SetColorCellOrig(int id, int row, TColor c);
  void SetColorRow(int row, TColor c);
  TColor GetColorCell(int col, int row) const;
  TColor GetColorRow(int row) const;
  void SetFontCell(int col, int row, const TMyFont& f);
  void SetFontRow(int row, const TMyFont& f);
  TMyFont& GetFontCell(int col, int row);
  TMyFont& GetFontCellOrig(int id, int row);
  TMyFont& GetFontCol(int col);
  TMyFont& GetFontRow(int row);
  TMyFont& GetFontFixedCol(int col);
  TMyFont& GetFontFixedRow(int row);
  TMyBrush& GetBrushCell(int col, int row);
  TMyBrush& GetBrushCol(int col);
  TMyBrush& GetBrushRow(int row);
  TMyBrush& GetBrushFixedCol(int col);
  TMyBrush& GetBrushFixedRow(int row);
  void SetSelColorCell(int col, int row, TColor c);
  void SetSelColorCol(int col, TColor c);
  void SetSelColorRow(int row, TColor c);
  void SetFixedFont(const TMyFont* f = nullptr);
  TCellProperties& GetObjectCell(int col, int row);
  TCellProperties& GetObjectCol(int col);
  TCellProperties& GetObjectRow(int row);
  TCellProperties& GetObjectFixedCol(int col);
  TCellProperties& GetObjectFixedRow(int row);
  void SetOldRowHeight(int row, int h);
  int GetOldRowHeight(int row) const;

  // Effective look-ups (never create entries).
  bool is_fixed(int col, int row) const { return col < fixed_cols_ || row < 1; }
  T_Align GetAlignCell(int col, int row) const;
  T_Wordwrap GetWordwrapCell(int col, int row) const;
  bool GetEditCell(int col, int row) const;
  const TMyFont& GetFontCellComplete(int col, int row) const;
  const TMyBrush& GetBrushCellComplete(int col, int row) const;
  TColor GetSelColorCell(int col, int row) const;
  TColor GetSelFontColorCell(int col, int row) const;
  // Whether the effective font is one the grid made for an entry (or FixedFont).
  bool FontCellIsOwn(int col, int row) const;

  // Visibility.
  void SetHideCol(int col, bool hide);
  void SetHideColOrig(int id, bool hide);
  bool GetHideColOrig(int id) const;
  void SetHideRow(int row, bool hide);
  void SetInvisibleColO(int id);
  bool GetInvisibleCol(int id) const;
  bool ColIsInvisibleO(int id) const { return GetInvisibleCol(id); }
  bool ColIsHidden(int col) const { return ColWidths(col) == -1; }
  bool RowIsHidden(int row) const { return RowHeights(row) == -1; }
  bool ColIsGraphic(int col) const { return GetColFormat(col) < 0 || (col == 0 && HasXColumn); }
  bool RowIsEmpty(int row) const;
  bool RowIsSelected(int row) const;

  // ---- drawing and sizing
  void DrawCell(QPainter* p, int col, int row, const QRect& rect, bool selected, bool focused);
  void CalcTextSize(int col, int row, int* height, int* width) const;
  int textheight(int col, int row) const;
  int textwidth(int col, int row) const;
  void AdjustColWidth(int col);
  void AdjustColWidths();
  void AdjustRowHeight(int row);
  void AdjustRowHeights();
  void AdjustColumnWide(int col);
  void AdjustColumnWides();
  void ChangeColumnWide(int col, int width);
  void SetColumnWide(int col, int row);
  void AdjustLastCol();

  // ---- cell values, two-valued cells, row ids
  void SetCellSetOne(int id, int row, const QString& value);
  void SetCellSetAll(int id, int row, const QString& value);
  void SetCellSetPri(int id, int row, const QString& value);
  void SetCellSetSec(int id, int row, const QString& value);
  QString GetCellSetOne(int id, int row) const;
  QString GetCellSetAll(int id, int row) const { return GetCellSetOne(id, row); }
  QString GetCellSetPri(int id, int row) const;
  QString GetCellSetSec(int id, int row) const;
  void SetCellSetInUse(unsigned char m);
  QString GetCellSetData(int set, int col, int row) const;
  void SetCellSetData(int set, int col, const QString& value, int row);
  void ChangeCellSet(int set);
  void IdRowSet(int row, const QString& id);
  QString GetRowID(int row) const;
  int IdRowGetRow(const QString& id) const;
  bool IdRowInsert(const QByteArray& rec, int recLen);
  bool IdRowUpdate(const QString& id, const QByteArray& rec, int recLen);
  bool IdRowUpdateCreate(const QString& id, const QByteArray& rec, int recLen);
  bool IdRowDelete(const QString& id);

  // ---- sorting and filter state
  void SortColumn(int col, bool ascending, bool numeric);
  void SetSortDirection(int col, unsigned char dir);
  unsigned char GetSortDirection(int col) const;
  unsigned char GridSortDirection() const { return sort_dir_; }
  void SetSortColumn(int col) { sort_col_ = col; }
  int GetSortColumn() const { return sort_col_; }
  bool LastSortNumeric() const { return last_sort_numeric_; }
  void UpdateSortFilter();
  void ResetGrid();
  int GetSelectedCol() const { return selected_col_; }
  void SetSelectedCol(int c) { selected_col_ = c; }

  // Filter fields of a column (the getters give the cleared state without entry).
  void SetFilterInUse(int c, bool v);
  bool GetFilterInUse(int c) const;
  void SetFilterInclude(int c, bool v);
  bool GetFilterInclude(int c) const;
  void SetFilterMin(int c, double v);
  double GetFilterMin(int c) const;
  void SetFilterMax(int c, double v);
  double GetFilterMax(int c) const;
  void SetFilterString(int c, const QString& v);
  QString GetFilterString(int c) const;
  void SetFilterStartCheck(int c, bool v);
  bool GetFilterStartCheck(int c) const;
  void SetFilterStartDate(int c, double v);
  double GetFilterStartDate(int c) const;
  void SetFilterStartTime(int c, double v);
  double GetFilterStartTime(int c) const;
  void SetFilterStopCheck(int c, bool v);
  bool GetFilterStopCheck(int c) const;
  void SetFilterStopDate(int c, double v);
  double GetFilterStopDate(int c) const;
  void SetFilterStopTime(int c, double v);
  double GetFilterStopTime(int c) const;
  void SetFilterOverCheck(int c, bool v);
  bool GetFilterOverCheck(int c) const;
  void SetFilterUnderCheck(int c, bool v);
  bool GetFilterUnderCheck(int c) const;
  void SetFilterOUValue(int c, int v);
  int GetFilterOUValue(int c) const;
  void SetFilterOUType(int c, int v);
  int GetFilterOUType(int c) const;
  // Every filter field of the column back to the cleared state.
  void ClearFilter(int c);

  // The filter pass over the rows (grid mode: hidden rows) or the records
  // (dataset mode: show flags); each column is checked against its own stored
  // filter. Rows that pass get passHeight (the default row height when < 0).
  // False when the change flag ended the pass.
  bool ApplyFilters(int passHeight = -1);
  bool FilterPassCell(int col, const QString& text) const;      // grid mode
  bool FilterPassRecord(int col, int recNo) const;               // dataset mode
  QString DatasetFieldName(int col) const;                       // field rule
  std::vector<int> ShownRecordList() const;
  // The time "now" of the date-time filters (tests pin it).
  std::function<QDateTime()> FilterNow;

  // ---- dataset mode
  void ClearmDataBase();
  void SetMdataField(int n, int size);
  void AddNewRec();
  bool GetShowRec(int recNo) const;
  void SetShowRec(int recNo, bool shown);
  const std::vector<int>& FieldSizeList() const { return field_size_list_; }
  // Standard row handler body of dataset mode: copies record recNo into row.
  bool LoadDatasetRow(int row, int recNo);

  // ---- exports and clipboard
  QByteArray Contents2CSV(QChar sep, int left, int top, int right, int bottom) const;
  void Contents2CSV(QIODevice* out, QChar sep, int left, int top, int right, int bottom) const;
  void Contents2CSVClipboard(QChar sep, int left, int top, int right, int bottom) const;
  QByteArray Contents2HTML();
  void CSV2Contents(QIODevice* in, QChar sep, int left, int top, int right, int bottom);
  void ClipboardCSV2Contents(QChar sep, int left, int top, int right, int bottom);
  void LoadFromFile(const QString& fileName);  // throws std::runtime_error when it cannot be opened
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  // Dataset mode: every record accepted by OnLoadRow, loaded into the first
  // data row, as an HTML fragment with title (escaped) and header rows.
  QByteArray DatasetContents2HTML(const QString& title, TColor tableColor);
  static QString Text2Html(const QString& text);
  static QString Color2Text(TColor c);

  // ---- rows, columns, hints
  void InsertRow(int index);
  void InsertCol(int index);
  void RemoveRow(int index);
  void ClearRow(int row);
  void ClearFirstRow();
  void ClearData();
  void ColumnMoved(int from, int to);
  void RowMoved(int from, int to);
  void SetColOrder(const QString& text);
  void SetHintCell(int col, int row, const QString& t);
  void SetHintCellOrig(int id, int row, const QString& t);
  QString GetHintCell(int col, int row) const;
  QPoint HintCell() const { return hint_cell_; }

  // ---- fixed columns
  // Width of the visible fixed columns (the frozen pane), 0 without them.
  int FixedWidth() const;
  // First non-fixed column shown after the fixed ones.
  int LeftCol() const;
  // Column under an x of the data area or the header (-1 when none); points
  // over the fixed pane give the fixed column there.
  int ColumnAtX(int x) const;
  QModelIndex indexAt(const QPoint& p) const override;
  QRect visualRect(const QModelIndex& index) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  TKavoGridFixedPane* FixedPane() const { return fixed_pane_; }
  // Row being dragged (-1 when none) and the row it would land on.
  int DragRow() const { return drag_row_; }
  int DragTarget() const { return drag_target_; }
  // Presses, moves and releases over the fixed cells (true when handled).
  bool FixedPress(QMouseEvent* e);
  bool FixedDrag(QMouseEvent* e);
  bool FixedRelease(QMouseEvent* e);

  // ---- editing and keyboard moves
  void NextCell(T_nextcell dir, T_lastcell afterLast, int& row, int& col);
  bool NextEditableCell(int& col, int& row);
  bool Editing() const { return editing_; }
  void ShowEdit();
  void HideEdit(bool cancel = true);
  // The open in-place editor (none when no cell is being edited).
  TNewInplaceEdit* InplaceEditor() const;
  // Handling of one editor message; PostEditMessage queues it.
  void EditMessage(int msg, int col, int row);
  void PostEditMessage(int msg, int col, int row);
  // Sees every editor message as it is handled (tests trace them).
  std::function<void(int msg, int col, int row)> OnEditMessage;
  std::function<bool(int col)> TabStop;  // column is a tab stop (all when unset)

  // ---- form persistence (through the profile file)
  // Writes HintCell, Cells, PropCell, PropCol, PropRow, PropFixedCol and
  // PropFixedRow; LoadFromIni reads them and also the older per-kind keys
  // (AlignCell .. SelectedColorRow), which are never written.
  void SaveToIni(TKavoIni& ini, const QString& section) const;
  void LoadFromIni(const TKavoIni& ini, const QString& section);
  void LoadOldKeys(const TKavoIni& ini, const QString& section);

  // Internals used by the model, delegate and header.
  int ModelRows() const { return RowCount() - 1; }
  void Repaint();
  void SyncView();
  // From the editor and the delegate.
  void EditorOpened(TNewInplaceEdit* e, int col, int row);
  void EditCommit(int col, int row, const QString& text);
  void EndInplaceEdit(TNewInplaceEdit* e);
  void EditorKeyToGrid(QKeyEvent* e);
  void HeaderPressed(int col, Qt::MouseButton b);
  void FixedPaneGeometry();

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  void focusInEvent(QFocusEvent* e) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void updateGeometries() override;

 private:
  friend class TKavoGridModel;
  using PropPtr = std::unique_ptr<TCellProperties>;
  using PropList = std::vector<PropPtr>;
  static TCellProperties* At(const PropList& l, int i);
  static TCellProperties* At(const std::vector<PropList>& l, int c, int r);
  TCellProperties& Ensure(PropList& l, int i);
  TCellProperties& Ensure(std::vector<PropList>& l, int c, int r);
  std::unique_ptr<TMyFont> NewFont() const;
  std::unique_ptr<TMyBrush> NewBrush() const;
  TCellProperties* ColEntry(int col) const { return At(col_props_, col); }
  TCellProperties* RowEntry(int row) const { return At(row_props_, row); }
  TCellProperties* CellEntry(int col, int row) const { return At(cell_props_, col, row); }
  template <class F>
  const TCellProperties* Chain(int col, int row, F has) const;
  void StoreValue(int which, int id, int row, const QString& value);
  bool IsChangingStep(int& steps);
  bool TimeFilterPass(int col, const QDateTime& t) const;
  void CopyRowLook(int from, int to);
  static int Follow(int i, int from, int to);
  void EmptyRowValues(int row);
  void ViewRowChanged(int row);
  void ViewColChanged(int col);
  QModelIndex ModelIndex(int col, int row) const;
  QSize ExtentOf(const QFont& f, const QString& text) const;

  TKavoGridModel* model_;
  TKavoGridHeader* header_;
  int col_count_ = 5;
  int fixed_cols_ = 0;
  std::vector<std::vector<QString>> cells_;  // [row][col]
  std::vector<int> col_widths_, row_heights_;
  int default_col_width_ = 64, default_row_height_ = 18;
  int grid_line_width_ = 1;
  int cur_col_ = 0, cur_row_ = 1;

  std::vector<PropList> cell_props_;  // [col][row]
  PropList col_props_, row_props_, fixed_col_props_, fixed_row_props_;
  std::vector<std::vector<QString>> hints_;  // [col][row]

  T_Align alignment_ = al_Left;
  T_Wordwrap wordwrap_ = ww_none;
  TColor color_ = clWindow;
  TColor fixed_color_ = clBtnFace;
  TColor sel_cell_color_ = clActiveCaption;
  TColor sel_font_color_ = clWhite;
  bool draw_selection_ = true;
  bool auto_adjust_last_col_ = false;
  int total_col_o_ = -1;
  QString total_column_text_;
  TMyFont grid_font_, fixed_font_;
  TMyBrush grid_brush_, fixed_brush_;

  bool own_changing_ = false;
  bool* is_changing_ = &own_changing_;
  int sort_col_ = -1;
  unsigned char sort_dir_ = 0;
  bool last_sort_numeric_ = false;
  int selected_col_ = -1;
  QPoint hint_cell_{-1, -1};
  bool hints_stored_ = false, cells_stored_ = false;
  bool editing_ = false;
  bool reshow_ = false;
  int saved_sel_start_ = 0, saved_sel_len_ = -1;
  bool grew_ = false;  // the last NextCell grew the grid
  QPointer<TNewInplaceEdit> editor_;
  TKavoGridFixedPane* fixed_pane_ = nullptr;
  int drag_row_ = -1, drag_target_ = -1;
  bool opt_editing_ = false;
  bool moving_section_ = false;

  TKavoMemData* mdata_;
  QWidget* sorting_notice_ = nullptr;
  std::vector<int> field_size_list_;
  std::vector<unsigned char> show_rec_list_{0};
  // Sizes of texts already measured, per font (see ExtentOf).
  struct TExtentCache {
    QFont font;
    QHash<QString, QSize> sizes;
    int line_height = -1;  // the height of one line, once measured
  };
  // The height of one line of text in a font (from the same cache).
  int LineHeightOf(const QFont& f) const;
  mutable std::vector<TExtentCache> extent_cache_;
};

// The width a text needs in a grid's canvas font, in pixels, with 4 to spare:
// an align grid's (any grid widget) and the client's own grid's. Columns are
// widened to it when their new text is wider.
int UT_GetTextWidth_onGrid(const QWidget* grid, const QString& text);
int UT_GetTextWidth_onKavoGrid(const TKavoGrid* grid, const QString& text);
