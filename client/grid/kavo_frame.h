// The frame that every list screen puts around one grid: the counts of
// records held and shown, the total of one column, the "None Found" notice,
// the floating sort/filter panel opened from the column headers, the tools
// panel (exports, printed and clipboard reports, hidden and exported columns,
// column order, fonts) with the grid settings kept in the profile file, and
// in dataset mode the scroll bar that pages through the row dataset.
//
// The frame itself stays invisible (2 x 2): Grid_Initialize moves the grid and
// the panels onto the frame's parent; the frame still owns them (it deletes
// them with itself) and holds their state.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <functional>
#include <stdexcept>
#include <vector>

#include "client/grid/kavo_column_total.h"
#include "client/grid/kavo_grid.h"

class QPrinter;
class QPagedPaintDevice;
class TKavoIni;

class EConfigException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tag bits a control carries (a dynamic property "Tag" of the widget).
constexpr int kTagNoResize = 18;  // never registered or resized
constexpr int kTagKeepFont = 19;  // font never changed
int KavoTag(const QObject* o);
void SetKavoTag(QObject* o, int tag);

// Utility routines of the frame.
int UT_Bit_On(int v, int b);
int UT_Bit_Off(int v, int b);
void UT_Filter_Non_Ascii(QString& s);
int UT_TextWidth(const QFont& font, int size, bool bold, const QString& text);
QString UT_ValidFileName(const QString& s);
// Round to the nearest integer, halves to the even one.
int KavoRound(double v);

using TCharFunction = std::function<QString(QObject* sender)>;

struct TColArray_def {
  int ColWidth = 0;
  QString ColFmt;
};

// Named panel: a QFrame with a caption drawn at its top.
class TKavoPanel : public QFrame {
 public:
  explicit TKavoPanel(QWidget* parent, const QString& name, const QString& caption = QString());
  QString Caption() const { return caption_; }
  void SetCaption(const QString& c);
  // Pressed: the frame's PanelMove.
  std::function<void(TKavoPanel*)> OnMouseDown;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  QString caption_;
  bool dragging_ = false;
  QPoint drag_offset_;
};

class TFrKavoGrid : public QFrame {
 public:
  explicit TFrKavoGrid(QWidget* parent, const QString& name);
  ~TFrKavoGrid() override;

  // ---- controls (each has its name as object name)
  TKavoGrid* Grid;
  TKavoPanel* SortFilter_Panel;
  TKavoPanel* Tool_Panel;
  QPushButton* KavoGrid_RzBitBtn_Tools;
  TKavoPanel* RzPanel_Totals;
  QLabel* RzLabel_TotalCaption;
  QLabel* RzPanel_TotalCount;
  TKavoPanel* RzPanel_Counts;
  QLabel* RzPanel_Display;
  QLabel* RzLabel_Display;
  QLabel* RzPanel_Count;
  QLabel* RzLabel_Count;
  QPushButton* RzButton_NoFilter;
  QLabel* RzPanel_NotFound;
  QScrollBar* ScrollBar = nullptr;  // "KavoGrid_ScrollBar", dataset mode only

  // Sort/filter panel.
  QGroupBox* Sort_GroupBox = nullptr;
  QPushButton* Sort_RzBitBtn_Ascend = nullptr;
  QPushButton* Sort_RzBitBtn_Descend = nullptr;
  QPushButton* Filter_RzButton_Close = nullptr;
  QGroupBox* Filter_GroupBox_Str = nullptr;
  QLineEdit* Filter_Edit_Str = nullptr;
  QRadioButton* Filter_RadioButton_Str_Include = nullptr;
  QRadioButton* Filter_RadioButton_Str_Exclude = nullptr;
  QLabel* Filter_Label_Str_Status = nullptr;
  QGroupBox* Filter_GroupBox_Nbr = nullptr;
  QLineEdit* Filter_RzEdit_Nbr_Min = nullptr;
  QLineEdit* Filter_RzEdit_Nbr_Max = nullptr;
  QLabel* Filter_RzPanel_Nbr_Total = nullptr;
  QLabel* Filter_Label_Nbr_Status = nullptr;
  QGroupBox* Filter_GroupBox_Chr = nullptr;
  QRadioButton* Filter_RadioButton_Chr_Include = nullptr;
  QRadioButton* Filter_RadioButton_Chr_Exclude = nullptr;
  QLabel* Filter_Label_Chr_Status = nullptr;
  QGroupBox* Filter_GroupBox_Tim = nullptr;
  QCheckBox* Filter_CheckBox_Start = nullptr;
  QCheckBox* Filter_CheckBox_Stop = nullptr;
  QDateEdit* Filter_DatePicker_Start = nullptr;
  QTimeEdit* Filter_TimePicker_Start = nullptr;
  QDateEdit* Filter_DatePicker_Stop = nullptr;
  QTimeEdit* Filter_TimePicker_Stop = nullptr;
  QPushButton* Filter_Button_StartNow = nullptr;
  QPushButton* Filter_Button_StopNow = nullptr;
  QSpinBox* Filter_RzNumericEdit_Value = nullptr;
  QComboBox* Filter_RzComboBox_Type = nullptr;
  QRadioButton* Filter_RzRadioButton_Over = nullptr;
  QRadioButton* Filter_RzRadioButton_Under = nullptr;
  QLabel* Filter_Label_Tim_Status = nullptr;
  QPushButton* Filter_RzBitBtn_Str_Filter = nullptr;
  QPushButton* Filter_RzBitBtn_Nbr_Filter = nullptr;
  QPushButton* Filter_RzBitBtn_Chr_Filter = nullptr;
  QPushButton* Filter_RzBitBtn_Tim_Filter = nullptr;
  std::vector<QPushButton*> Filter_RzBitBtn_NoFilter;  // one "Clear Filter" per box

  // Tools panel.
  QTabWidget* Tool_PageControl = nullptr;
  QLabel* RzLabel_Exporting = nullptr;
  QProgressBar* RzProgressBar_Export = nullptr;
  QLabel* RzPanel_DataLoc = nullptr;
  QPushButton* Tool_Button_Exit = nullptr;
  QWidget* TabSheet_Export = nullptr;
  QWidget* TabSheet_HideCol = nullptr;
  QWidget* TabSheet_ExportCols = nullptr;
  QWidget* TabSheet_Order = nullptr;
  QWidget* TabSheet_View = nullptr;
  QPushButton* Button_TDF = nullptr;
  QCheckBox* RzCheckBox_Headings = nullptr;
  QLineEdit* RzEdit_HTML = nullptr;
  QPushButton* Button_HTML = nullptr;
  QPushButton* Button_Print = nullptr;
  QPushButton* Button_Clipboard = nullptr;
  QLabel* RzPanel_Rows = nullptr;
  QListWidget* RzCheckList_Columns = nullptr;
  QListWidget* RzCheckList_ExportCols = nullptr;
  QComboBox* FontNameComboBox = nullptr;
  QComboBox* FontNameComboBox_Printer = nullptr;
  QLabel* RzPanel_Sample = nullptr;

  // ---- properties
  void SetSystemName(const QString& s) { SystemName = s; }
  void SetGridName(const QString& s) { GridName = s; }
  void SetExportPath(const QString& s) { ExportPath = s; }
  void SetIniFile(TKavoIni* ini) { IniFile = ini; }
  void SetGridColVersion(QChar c) { GridColVersion = c; }
  QString SystemName, GridName, ExportPath;
  TKavoIni* IniFile = nullptr;
  QChar GridColVersion = 'A';
  TCharFunction OnExportTDF;
  qint64 CountVal = 0, DisplayVal = 0, TotalVal = 0;
  int RecordsAvailable = 0;
  int RecordsShown = 0;
  qint64 ColumnTotal = 0;
  // The sum ColumnTotal is the whole units of (its decimals are shown).
  TKavoColumnTotal TotalSum;
  std::vector<int> ShownRecordList{0};
  std::vector<TColArray_def> ColArray;
  QString PrinterFontName = "Courier New";
  int SavedRowHeight = 18;
  // The grid's design geometry, font size and parent.
  int DesignLeft = 0, DesignTop = 0, DesignWidth = 0, DesignHeight = 0, DesignFontSize = 8;
  QWidget* DesignParent = nullptr;

  // The frame's own mouse events (a screen hooks them): the grid's clicks and
  // moves in grid coordinates.
  std::function<void(TFrKavoGrid*, Qt::MouseButton, Qt::MouseButtons, int x, int y)> OnMouseDown;
  std::function<void(TFrKavoGrid*, Qt::MouseButtons, int x, int y)> OnMouseMove;

  // Hooks the tests replace: the save dialog (empty = cancelled), the message
  // box, and the printer the print report goes to (none = no printer; the
  // default asks with a print dialog).
  std::function<QString(const QString& title, const QString& filter, const QString& ext, const QString& proposed)>
      AskSaveFileName;
  std::function<void(const QString& text)> ShowMessage;
  std::function<bool(QPrinter& printer)> AskPrinter;
  // The time stamp of exports and reports (tests pin it).
  std::function<QDateTime()> Now;

  // ---- frame (set-up, counts, resizing)
  void Grid_Initialize();
  void Grid_Check() const;
  void Grid_Reset();
  void Grid_ClearData();
  void ClearmData();
  void CountsCollecting();
  void CountsClear();
  void CountsNoneFilter();
  void CountsNoneFound();
  void Grid_Display_Counts();
  void Grid_Display_NoCount();
  void SetCountVal(qint64 v);
  void SetDisplayVal(qint64 v);
  void SetTotalVal(qint64 v);
  // The total column's sum becomes the frame's total and is shown.
  void SetTotalSum(const TKavoColumnTotal& sum);
  // A saved record's total-column text added to the frame's total.
  void AddToTotal(const QString& cell);
  void SetCountText(const QString& t);
  void SetDisplayText(const QString& t);
  void SetTotalText(const QString& t);
  void HideSortFilter();
  void HideTools();
  void FrameCanResize(QObject* sender, int newWidth, int newHeight, bool& resize);
  // For a frame laid out in a box of its page (a page built with layouts):
  // called after Grid_Initialize, it takes the grid, its scroll bar and the
  // rows below it (tools button, totals, counts) back into the frame and
  // shows the frame, which then fills what the box's layout gives it: the
  // grid above, the counts row under it, the pages following the grid's
  // height. The window's resizer leaves these controls to the frame; it
  // still scales the grid's font by the window's height ratio.
  void FollowBox();
  bool FollowsBox() const { return follows_box_; }
  // Every control the frame owns (the grid included), wherever it lies.
  std::vector<QWidget*> OwnedControls() const;

  // ---- the floating panels' contents
  // The panels themselves exist from the start; what lies on them is built
  // when they are first opened or reached (a page of twenty grids would
  // otherwise hold twenty of each that are rarely opened). Whatever was set
  // before (the column lists, the font names, the Order page) is applied then.
  void EnsureToolContents();
  void EnsureSortFilterContents();
  bool ToolContentsBuilt() const { return tool_built_; }
  bool SortFilterContentsBuilt() const { return sort_built_; }
  // Applies a font change to the frame's controls (the grid excepted): those
  // built later get it when they are built.
  void ChangeControlFonts(const std::function<void(QFont&)>& change);
  // Called with the controls built on a panel after the frame's set-up (the
  // window's resizer registers them).
  std::function<void(TFrKavoGrid*, const std::vector<QWidget*>&)> OnControlsBuilt;

  // ---- sort and filter panels
  void OpenSortFilter(int col);  // prepares the panel for column c
  void Grid_Filter_Set(int kind);
  void Grid_Filter_Display();
  void Button_NoFilterClick();
  void Click_NoFilterButton() { Button_NoFilterClick(); }
  void Sort_RzBitBtn_AscendClick() { SortSelected(true); }
  void Sort_RzBitBtn_DescendClick() { SortSelected(false); }
  void SortAscending(int col);
  void SortDescending(int col);
  void Filter_RzButton_CloseClick() { HideSortFilter(); }
  void Filter_CheckBox_StartClick();
  void Filter_CheckBox_StopClick();
  void Filter_Button_StartNowClick();
  void Filter_Button_StopNowClick();
  void Filter_RzRadioButton_OverUnderClick();
  // The notice shown while a sort runs (tests read what it showed).
  QLabel* SortNotice() const { return sort_notice_; }
  QLabel* FilterNotice() const { return filter_notice_; }
  std::function<void()> OnNoticeShown;  // called while a notice is up

  // ---- exports, clipboard and printed reports
  void Button_TDFClick();
  void Button_HTMLClick();
  void Button_PrintClick();
  void Button_ClipboardClick();
  // The writers behind the buttons (false when nothing was written).
  bool ExportGridTDF_Grid(const QString& fileName);
  bool ExportGridTDF_mData(const QString& fileName);
  bool ExportGridHTML_Grid(const QString& fileName);
  bool ExportGridHTML_mData(const QString& fileName);
  // The report's lines (pages begin with a form feed after the first).
  QStringList Report_Lines(bool clipboard);
  void Report_Clipboard_Grid();
  void Report_Clipboard_mData();
  // Prints the report to a printer set up by the caller; false when the grid
  // shows nothing.
  bool Report_Print(QPrinter& printer);
  void Report_ResizeColumns_Grid();
  void Report_ResizeColumns_mData();
  int Report_BuildString(int row, QString& out) const;
  int Report_BuildString_Clip(int row, QString& out) const;
  QString Report_BuildFilterHdr() const;
  bool GridShowsNothing() const;
  QString TimeStamp() const;
  QString ExportPrefix() const;

  // ---- tools panel and saved settings
  void Button_ToolsClick();
  void Button_ToolExitClick();
  void CheckList_ColumnsChange(int item, Qt::CheckState state);
  void Button_SaveClick();
  void Button_ShowAllClick();
  void Button_ShowNoneClick();
  void CheckList_ExportColsChange(int item, Qt::CheckState state);
  void Button_ExportSaveClick();
  void Button_ExportAllClick();
  void Button_ExportHideClick();
  void Button_ExportNoneClick();
  void Button_OrderRestoreClick();
  void Button_OrderSaveClick();
  void FontNameComboBoxChange();
  void Button_FontDefaultClick();
  void Button_BiggerClick();
  void Button_SmallerClick();
  void Button_SizeDefaultClick();
  void Button_FontSaveClick();
  void FontNameComboBox_PrinterChange();
  void Button_PrinterFontDefaultClick();
  void Process_ColHideString(const QString& s);
  void Process_ColExportString(const QString& s);
  void Process_ColOrderString(const QString& s);
  void Process_FontSize(int n);
  void Process_FontName(const QString& name);
  QString CurrentOrderText() const;
  QString DefinitionOrderText() const;

  // ---- paging, scrolling and mouse
  void RefillPage(int startRecord);
  void ScrollBarScroll(int scrollCode, int newPosition);
  void GridMouseWheelDown(Qt::KeyboardModifiers shift, QPoint pos, bool& handled);
  void GridMouseWheelUp(Qt::KeyboardModifiers shift, QPoint pos, bool& handled);
  void GridTopLeftChanged();
  void GridMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
  void GridMouseMove(Qt::MouseButtons buttons, int x, int y);
  void PanelMove(TKavoPanel* panel);
  // The cell under a point of the grid (grid coordinates: the header row
  // included); (-1, -1) outside every cell.
  QPoint CellAt(int x, int y) const;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void BuildSortFilterPanel();
  void BuildToolPanel();
  void BuildSortFilterContents();
  void BuildToolContents();
  // The controls from owned_[from] on, built on a panel: the set-up's tags,
  // the font changes so far, the resizer.
  void AdoptBuiltControls(size_t from);
  // One entry of the hidden or exported column lists.
  struct ColumnItem {
    QString text;
    Qt::ItemFlags flags;
    Qt::CheckState check;
  };
  void FillColumnLists();
  void SetColumnCheck(bool exportList, int item, Qt::CheckState state);
  void ChangeSampleFont(const std::function<void(QFont&)>& change);
  void BuildCountPanels();
  void ResetFilterControls();
  void SortSelected(bool ascending);
  void ShowNotice(QLabel* notice);
  void HideNotice(QLabel* notice);
  void ShowNoneFound();
  int PageRowsAt(int height) const;
  void PageRowsFor(int height);
  void WheelStep(int delta, bool& handled);
  void KeepSelectionVisible();
  void ExportProgressBegin(int total);
  void ExportProgressEnd();
  void PutPageBack();
  bool LoadRecordIntoFirstRow(int recNo);
  void SetXMark(int row, const QString& mark);
  QWidget* TopWindow() const;
  void CenterOn(QWidget* panel, QWidget* window);
  bool WriteLines(const QString& fileName, const QStringList& lines);
  QString FilterDescriptionTime(int col) const;
  int ExportTotal() const;
  QStringList ReportLinesFor(bool clipboard, const std::function<void(const std::function<void(int)>&)>& rows);

  std::vector<QPointer<QWidget>> owned_;
  bool tool_built_ = false, sort_built_ = false;
  // Until the tools panel is built: its column lists, the changes to its
  // sample's font, the font name shown.
  std::vector<ColumnItem> hide_items_, export_items_;
  std::vector<std::function<void(QFont&)>> sample_changes_;
  QString font_name_text_;
  bool font_name_set_ = false;
  // The font changes applied to the frame's controls so far, and the
  // set-up's resize mode (-1 before the set-up, else AllowResizeGrid).
  std::vector<std::function<void(QFont&)>> font_changes_;
  int resize_mode_ = -1;
  QLabel* sort_notice_ = nullptr;
  QLabel* filter_notice_ = nullptr;
  bool initialized_ = false;
  bool follows_box_ = false;
  // The design sizes of the row below the grid (tools button, totals,
  // counts), which a frame that follows its box scales by the window's ratios.
  QSize design_row_[3];
  void SizeBottomRow(double wr, double hr);
};
