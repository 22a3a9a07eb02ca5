// The frame's tools panel: its pages, hidden and exported columns, column
// order and fonts, and the grid settings kept in the profile file.
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QStringListModel>
#include <QHeaderView>
#include <QMessageBox>

#include "client/grid/kavo_frame.h"
#include "client/platform/kavo_ini.h"

namespace {

// The font names of the View page: one list for every grid's two boxes (a
// box with a list of its own per grid cost a megabyte on a page of twenty
// grids). An edit box, so that a name this desktop has no font of still shows.
QComboBox* FontNameBox() {
  static QPointer<QStringListModel> families;
  // The model's parent is qApp and not a box, since a box that owned it would delete it on closing
  // while the boxes of other grids still use it. The QPointer turns null if the model goes, and
  // the next call then builds a new one.
  if (!families) families = new QStringListModel(QFontDatabase::families(), qApp);
  auto* box = new QComboBox;
  box->setEditable(true);
  // The model is shared, so a typed name that was inserted would turn up in the other boxes as
  // well.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setModel(families);
  return box;
}

}  // namespace

// Makes the panel, the tab widget and its empty pages; EnsureToolContents puts the controls on
// them at first use. Until then there are no lists, no sample label and no font boxes to touch.
void TFrKavoGrid::BuildToolPanel() {
  auto& o = owned_;
  Tool_Panel = new TKavoPanel(this, "Tool_Panel", "Grid Tools");
  o.emplace_back(Tool_Panel);
  Tool_Panel->setGeometry(0, 0, 541, 217);
  Tool_Panel->OnMouseDown = [this](TKavoPanel* p) { PanelMove(p); };
  // The page control and its pages are made with the panel (the window gives
  // every page control its tab look); what lies on the pages is built later.
  auto sheet = [&](const QString& name, const QString& caption) {
    auto* w = new QWidget;
    w->setObjectName(name);
    owned_.emplace_back(w);
    Tool_PageControl->addTab(w, caption);
    return w;
  };
  Tool_PageControl = new QTabWidget(Tool_Panel);
  Tool_PageControl->setObjectName("Tool_PageControl");
  // This leaves 6 pixels free at the left, right and bottom of the 541 by 217 panel: 6 + 529 = 535
  // and 28 + 183 = 211. The exit button fits above, as it ends at 6 + 20 = 26.
  Tool_PageControl->setGeometry(QRect(6, 28, 529, 183));
  owned_.emplace_back(Tool_PageControl);
  SetKavoTag(Tool_PageControl, 9999);
  TabSheet_Export = sheet("TabSheet_Export", "Export Grid");
  TabSheet_HideCol = sheet("TabSheet_HideCol", "Hide Grid Columns");
  TabSheet_ExportCols = sheet("TabSheet_ExportCols", "Set Export Columns");
  TabSheet_Order = sheet("TabSheet_Order", "Column Order");
  TabSheet_View = sheet("TabSheet_View", "View");
  Tool_Panel->hide();
}

void TFrKavoGrid::EnsureToolContents() {
  if (tool_built_) return;
  // FillColumnLists returns at once while this flag is false, so it has to be set before that
  // call. From here on SetColumnCheck, ChangeSampleFont and Process_FontName work on the controls
  // and no longer record.
  tool_built_ = true;
  const size_t from = owned_.size();
  BuildToolContents();
  // What was set before the build.
  FillColumnLists();
  // The changes are replayed in the order they were made, each on top of the last, so a recorded
  // family and a later size both end up in the sample font.
  for (const auto& change : sample_changes_) {
    QFont f = RzPanel_Sample->font();
    change(f);
    RzPanel_Sample->setFont(f);
  }
  sample_changes_.clear();
  if (font_name_set_) FontNameComboBox->setCurrentText(font_name_text_);
  AdoptBuiltControls(from);
}

void TFrKavoGrid::BuildToolContents() {
  auto& o = owned_;
  auto make = [&](auto* w, QWidget* parent, const QString& name, const QRect& r) {
    w->setParent(parent);
    w->setObjectName(name);
    if (!r.isNull()) w->setGeometry(r);
    o.emplace_back(w);
    return w;
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& text, const QRect& r, void (TFrKavoGrid::*fn)()) {
    auto* b = make(new QPushButton(text), parent, name, r);
    connect(b, &QPushButton::clicked, this, [this, fn] { (this->*fn)(); });
    return b;
  };
  Tool_Button_Exit = button(Tool_Panel, "Tool_Button_Exit", "X", QRect(512, 6, 22, 20), &TFrKavoGrid::Button_ToolExitClick);
  RzPanel_DataLoc = make(new QLabel, Tool_Panel, "RzPanel_DataLoc", QRect(8, 6, 100, 20));
  RzLabel_Exporting = make(new QLabel("Exporting Grid"), Tool_Panel, "RzLabel_Exporting", QRect(20, 80, 500, 20));
  RzLabel_Exporting->hide();
  RzProgressBar_Export = make(new QProgressBar, Tool_Panel, "RzProgressBar_Export", QRect(20, 110, 500, 20));
  RzProgressBar_Export->setStyleSheet("QProgressBar::chunk { background: green; }");
  RzProgressBar_Export->hide();
  // The page control, made with the panel, stays above these as before.
  Tool_PageControl->raise();

  make(new QLabel("Create Tab Delimited File"), TabSheet_Export, "Label_TDF", QRect(8, 8, 160, 18));
  Button_TDF = button(TabSheet_Export, "Button_TDF", "Export TDF", QRect(8, 28, 100, 24), &TFrKavoGrid::Button_TDFClick);
  RzCheckBox_Headings = make(new QCheckBox("Exclude Headings"), TabSheet_Export, "RzCheckBox_Headings", QRect(116, 30, 130, 20));
  make(new QLabel("Create HTML file"), TabSheet_Export, "Label_HTML", QRect(8, 60, 160, 18));
  RzEdit_HTML = make(new QLineEdit, TabSheet_Export, "RzEdit_HTML", QRect(8, 80, 240, 22));
  RzEdit_HTML->setPlaceholderText("HTML Table Title");
  Button_HTML = button(TabSheet_Export, "Button_HTML", "Export HTML", QRect(256, 80, 100, 24), &TFrKavoGrid::Button_HTMLClick);
  make(new QLabel("Print Grid to:"), TabSheet_Export, "Label_Print", QRect(8, 112, 100, 18));
  Button_Print = button(TabSheet_Export, "Button_Print", "Printer", QRect(8, 132, 100, 24), &TFrKavoGrid::Button_PrintClick);
  Button_Clipboard = button(TabSheet_Export, "Button_Clipboard", "Clipboard", QRect(116, 132, 100, 24),
                            &TFrKavoGrid::Button_ClipboardClick);
  RzPanel_Rows = make(new QLabel, TabSheet_Export, "RzPanel_Rows", QRect(400, 8, 110, 20));
  RzPanel_Rows->setToolTip("Number of Rows displayed");
  RzPanel_Rows->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  make(new QLabel("Columns Exported/Printed are set in 'Set Export Columns'"), TabSheet_Export, "Label_ExportStatus",
       QRect(230, 132, 290, 24));

  RzCheckList_Columns = make(new QListWidget, TabSheet_HideCol, "RzCheckList_Columns", QRect(8, 8, 380, 140));
  button(TabSheet_HideCol, "Button_Save", "Save", QRect(400, 8, 110, 24), &TFrKavoGrid::Button_SaveClick);
  button(TabSheet_HideCol, "Button_ShowAll", "Show All", QRect(400, 40, 110, 24), &TFrKavoGrid::Button_ShowAllClick);
  button(TabSheet_HideCol, "Button_ShowNone", "Show None", QRect(400, 72, 110, 24), &TFrKavoGrid::Button_ShowNoneClick);
  // itemChanged also fires when code sets a check, so bulk changes block the list's signals and
  // tell the grid themselves. The row handed on is the column's id, not its present position in
  // the grid.
  connect(RzCheckList_Columns, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    CheckList_ColumnsChange(RzCheckList_Columns->row(it), it->checkState());
  });

  // The check has the opposite sense to the hide list: checked means exported, and unchecked sets
  // ColNonExport in the grid.
  RzCheckList_ExportCols = make(new QListWidget, TabSheet_ExportCols, "RzCheckList_ExportCols", QRect(8, 8, 380, 140));
  button(TabSheet_ExportCols, "Button_ExportSave", "Save", QRect(400, 8, 110, 24), &TFrKavoGrid::Button_ExportSaveClick);
  button(TabSheet_ExportCols, "Button_ExportAll", "Export All", QRect(400, 40, 110, 24), &TFrKavoGrid::Button_ExportAllClick);
  button(TabSheet_ExportCols, "Button_ExportHide", "Same as Hide", QRect(400, 72, 110, 24),
         &TFrKavoGrid::Button_ExportHideClick);
  button(TabSheet_ExportCols, "Button_ExportNone", "Export None", QRect(400, 104, 110, 24),
         &TFrKavoGrid::Button_ExportNoneClick);
  connect(RzCheckList_ExportCols, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
    CheckList_ExportColsChange(RzCheckList_ExportCols->row(it), it->checkState());
  });

  button(TabSheet_Order, "Button_OrderRestore", "Restore Original order", QRect(8, 8, 180, 24),
         &TFrKavoGrid::Button_OrderRestoreClick);
  button(TabSheet_Order, "Button_OrderSave", "Save Current order", QRect(8, 40, 180, 24), &TFrKavoGrid::Button_OrderSaveClick);

  make(new QLabel("Grid Font Name"), TabSheet_View, "Label_FontName", QRect(8, 4, 150, 18));
  FontNameComboBox = make(FontNameBox(), TabSheet_View, "FontNameComboBox", QRect(8, 22, 170, 22));
  button(TabSheet_View, "Button_FontDefault", "Default Font", QRect(184, 22, 90, 22), &TFrKavoGrid::Button_FontDefaultClick);
  make(new QLabel("Grid Font Size"), TabSheet_View, "Label_FontSize", QRect(8, 50, 150, 18));
  button(TabSheet_View, "Button_Bigger", "+", QRect(8, 68, 30, 22), &TFrKavoGrid::Button_BiggerClick);
  button(TabSheet_View, "Button_Smaller", "-", QRect(42, 68, 30, 22), &TFrKavoGrid::Button_SmallerClick);
  button(TabSheet_View, "Button_SizeDefault", "Default Size", QRect(76, 68, 90, 22), &TFrKavoGrid::Button_SizeDefaultClick);
  // The label's font is more than a preview: Button_FontSaveClick reads the size and family to
  // store from it, so a font change that did not reach the label would not be saved.
  RzPanel_Sample = make(new QLabel("Sample 001"), TabSheet_View, "RzPanel_Sample", QRect(290, 22, 220, 68));
  RzPanel_Sample->setAlignment(Qt::AlignCenter);
  button(TabSheet_View, "Button_FontSave", "Save", QRect(290, 96, 110, 24), &TFrKavoGrid::Button_FontSaveClick);
  make(new QLabel("Printer Font Name"), TabSheet_View, "Label_PrinterFont", QRect(8, 100, 150, 18));
  FontNameComboBox_Printer = make(FontNameBox(), TabSheet_View, "FontNameComboBox_Printer", QRect(8, 118, 170, 22));
  button(TabSheet_View, "Button_PrinterFontDefault", "Default Font", QRect(184, 118, 90, 22),
         &TFrKavoGrid::Button_PrinterFontDefaultClick);
  // activated is sent for a user's choice and not for setCurrentText, so Process_FontName can
  // write the name into the box without being called again.
  connect(FontNameComboBox, &QComboBox::activated, this, [this] { FontNameComboBoxChange(); });
  connect(FontNameComboBox_Printer, &QComboBox::activated, this,
          [this] { FontNameComboBox_PrinterChange(); });
}

// The column lists from the entries the set-up made (the lists are the
// truth from then on).
void TFrKavoGrid::FillColumnLists() {
  if (!tool_built_) return;
  // Signals are blocked because setting flags and checks would otherwise send itemChanged and hide
  // or export columns while the list is still filling. The entries are emptied afterwards so that
  // there is one place left to ask.
  auto fill = [](QListWidget* list, std::vector<ColumnItem>& items) {
    list->blockSignals(true);
    list->clear();
    for (const ColumnItem& e : items) {
      auto* it = new QListWidgetItem(e.text, list);
      it->setFlags(e.flags);
      it->setCheckState(e.check);
    }
    list->blockSignals(false);
    items.clear();
  };
  // Before the set-up there may be nothing to show yet. Once initialized_ is set, a call without
  // new entries empties both lists, so make the entries first.
  if (!initialized_ && hide_items_.empty()) return;
  fill(RzCheckList_Columns, hide_items_);
  fill(RzCheckList_ExportCols, export_items_);
}

// Sets one check in the list, or in the recorded entries while the list is not built; an item out
// of range is ignored. After the build this sends itemChanged, so callers that tell the grid
// themselves block the list's signals first.
void TFrKavoGrid::SetColumnCheck(bool exportList, int item, Qt::CheckState state) {
  if (tool_built_) {
    QListWidget* list = exportList ? RzCheckList_ExportCols : RzCheckList_Columns;
    if (auto* it = list->item(item)) it->setCheckState(state);
    return;
  }
  auto& items = exportList ? export_items_ : hide_items_;
  if (item >= 0 && size_t(item) < items.size()) items[size_t(item)].check = state;
}

void TFrKavoGrid::ChangeSampleFont(const std::function<void(QFont&)>& change) {
  if (!tool_built_) {
    // The change runs after the caller has returned, so it must capture by value, as the lambdas
    // with name and size here do.
    sample_changes_.push_back(change);
    return;
  }
  QFont f = RzPanel_Sample->font();
  change(f);
  RzPanel_Sample->setFont(f);
}

QWidget* TFrKavoGrid::TopWindow() const { return Grid->window(); }

void TFrKavoGrid::CenterOn(QWidget* panel, QWidget* window) {
  // setParent hides a widget, so it is called just when the window differs. The move may give a
  // negative place: a panel 541 wide in a window 500 wide goes to -20.5 before rounding.
  if (panel->parentWidget() != window) panel->setParent(window);
  panel->move(KavoRound((window->width() - panel->width()) / 2.0), KavoRound((window->height() - panel->height()) / 2.0));
}

void TFrKavoGrid::Button_ToolsClick() {
  EnsureToolContents();
  CenterOn(Tool_Panel, TopWindow());
  Tool_Panel->SetCaption("Grid Tools for " + GridName);
  RzPanel_DataLoc->setText(Grid->DatasetMode ? "Data in DB" : "Data in Grid");
  RzEdit_HTML->setText(SystemName.trimmed() + " " + GridName.trimmed());
  RzPanel_Rows->setText(QString::number(DisplayVal));
  QFont f = Grid->GridFont().font;
  RzPanel_Sample->setFont(f);
  FontNameComboBox->setCurrentText(f.family());
  FontNameComboBox_Printer->setCurrentText(PrinterFontName);
  SortFilter_Panel->hide();
  Tool_PageControl->setCurrentWidget(TabSheet_Export);
  Tool_Panel->raise();
  // The same button opens and closes the panel. The captions, the HTML title and the sample font
  // above are set afresh on both presses, so a title typed earlier is replaced.
  Tool_Panel->setVisible(Tool_Panel->isHidden());
}

void TFrKavoGrid::Button_ToolExitClick() {
  EnsureToolContents();
  Tool_Panel->hide();
  Grid->Repaint();
}

// ---- hidden columns

void TFrKavoGrid::CheckList_ColumnsChange(int item, Qt::CheckState state) {
  Grid->SetHideColOrig(item, state != Qt::Unchecked);
  Tool_Panel->update();
}

namespace {
// Sets the check of the enabled items and calls apply with the row of each; disabled items keep
// their state. With signals blocked, itemChanged does not apply the same change a second time.
void SetAllEnabled(QListWidget* l, Qt::CheckState s, const std::function<void(int)>& apply) {
  l->blockSignals(true);
  for (int i = 0; i < l->count(); ++i)
    if (l->item(i)->flags() & Qt::ItemIsEnabled) {
      l->item(i)->setCheckState(s);
      apply(i);
    }
  l->blockSignals(false);
}
}  // namespace

void TFrKavoGrid::Button_ShowAllClick() {
  EnsureToolContents();
  SetAllEnabled(RzCheckList_Columns, Qt::Unchecked, [this](int i) { Grid->SetHideColOrig(i, false); });
  Grid->AdjustColWidths();
}
void TFrKavoGrid::Button_ShowNoneClick() {
  EnsureToolContents();
  SetAllEnabled(RzCheckList_Columns, Qt::Checked, [this](int i) { Grid->SetHideColOrig(i, true); });
  Grid->AdjustColWidths();
}
void TFrKavoGrid::Button_SaveClick() {
  if (!IniFile) return;
  EnsureToolContents();
  // One version character, then one character for each list row in id order. With five columns of
  // which ids 1 and 3 are hidden, the text after the version is .H.H. and Process_ColHideString
  // reads it back by position.
  QString s(GridColVersion);
  for (int i = 0; i < RzCheckList_Columns->count(); ++i)
    s += RzCheckList_Columns->item(i)->checkState() == Qt::Checked ? 'H' : '.';
  IniFile->WriteString("GridColHide", objectName(), s);
}

// ---- exported columns

void TFrKavoGrid::CheckList_ExportColsChange(int item, Qt::CheckState state) {
  Grid->SetColNonExport(Grid->OrigCol(item), state == Qt::Unchecked);
}
void TFrKavoGrid::Button_ExportAllClick() {
  EnsureToolContents();
  SetAllEnabled(RzCheckList_ExportCols, Qt::Checked, [this](int i) { Grid->SetColNonExport(Grid->OrigCol(i), false); });
}
void TFrKavoGrid::Button_ExportNoneClick() {
  EnsureToolContents();
  SetAllEnabled(RzCheckList_ExportCols, Qt::Unchecked, [this](int i) { Grid->SetColNonExport(Grid->OrigCol(i), true); });
}
void TFrKavoGrid::Button_ExportHideClick() {
  EnsureToolContents();
  RzCheckList_ExportCols->blockSignals(true);
  // Row i means the same column in both lists, so the shorter one ends the loop. A column checked
  // as hidden becomes unchecked for export; disabled export items are left alone, and nothing is
  // stored until Save.
  for (int i = 0; i < RzCheckList_ExportCols->count() && i < RzCheckList_Columns->count(); ++i) {
    QListWidgetItem* e = RzCheckList_ExportCols->item(i);
    if (!(e->flags() & Qt::ItemIsEnabled)) continue;
    bool shown = RzCheckList_Columns->item(i)->checkState() == Qt::Unchecked;
    e->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    Grid->SetColNonExport(Grid->OrigCol(i), !shown);
  }
  RzCheckList_ExportCols->blockSignals(false);
}
void TFrKavoGrid::Button_ExportSaveClick() {
  if (!IniFile) return;
  EnsureToolContents();
  QString s(GridColVersion);
  for (int i = 0; i < RzCheckList_ExportCols->count(); ++i)
    s += RzCheckList_ExportCols->item(i)->checkState() == Qt::Checked ? 'E' : '.';
  IniFile->WriteString("GridColExport", objectName(), s);
}

// ---- column order

QString TFrKavoGrid::CurrentOrderText() const {
  // Writes the version, then the id of the column at each position, with a comma after each. Three
  // columns with the last moved to the front give ids 2,0,1, and the closing comma counts when the
  // text is split again.
  QString s = QString(GridColVersion) + ",";
  for (int c = 0; c < Grid->ColCount(); ++c) s += QString::number(Grid->IdColGet(c)) + ",";
  return s;
}
QString TFrKavoGrid::DefinitionOrderText() const {
  QString s = QString(GridColVersion) + ",";
  for (int i = 0; i < Grid->ColCount(); ++i) s += QString::number(i) + ",";
  return s;
}

void TFrKavoGrid::Button_OrderRestoreClick() {
  // The numbers are present positions, not ids: entry i is where id i stands now. From the id
  // order 2,0,1 the loop gets OrigCol(0) = 1, OrigCol(1) = 2 and OrigCol(2) = 0, so SetColOrder
  // receives 1,2,0.
  QString s = QString(GridColVersion) + ",";
  for (int i = 0; i < Grid->ColCount(); ++i) s += QString::number(Grid->OrigCol(i)) + ",";
  Grid->SetColOrder(s);
  Grid->AdjustColumnWides();
  if (IniFile) IniFile->EraseKey("GridColOrder", objectName());
}

void TFrKavoGrid::Button_OrderSaveClick() {
  if (!IniFile) return;
  QString s = CurrentOrderText();
  // The definition order is stored as no key at all, the same state that Button_OrderRestoreClick
  // leaves behind.
  if (s == DefinitionOrderText()) IniFile->EraseKey("GridColOrder", objectName());
  else IniFile->WriteString("GridColOrder", objectName(), s);
}

// ---- fonts

void TFrKavoGrid::Process_FontName(const QString& name) {
  Grid->GridFont().font.setFamily(name);
  Grid->FixedFont().font.setFamily(name);
  Grid->setFont(Grid->GridFont().font);
  ChangeSampleFont([name](QFont& f) { f.setFamily(name); });
  if (tool_built_) {
    FontNameComboBox->setCurrentText(name);
  } else {
    // There is no box yet, so the name waits here and EnsureToolContents writes it into the box.
    // The flag tells a recorded name from none.
    font_name_text_ = name;
    font_name_set_ = true;
  }
  Grid->AdjustColWidths();
  Grid->AdjustRowHeights();
  Grid->Repaint();
}
void TFrKavoGrid::FontNameComboBoxChange() {
  EnsureToolContents(); Process_FontName(FontNameComboBox->currentText()); }
void TFrKavoGrid::Button_FontDefaultClick() {
  EnsureToolContents();
  // Process_FontName writes Verdana into the box, and the kept text is then put back. The box
  // therefore shows the earlier name while the grid and the sample use Verdana, and Save takes the
  // sample's family.
  QString keep = FontNameComboBox->currentText();
  Process_FontName("Verdana");
  FontNameComboBox->setCurrentText(keep);
}

namespace {
// Gives the grid font, the fixed font, the view and the sample one size. Column widths and row
// heights still fit the old size afterwards, so the callers adjust both.
void SetGridFontSize(TKavoGrid* g, const std::function<void(const std::function<void(QFont&)>&)>& sample, int size) {
  g->GridFont().font.setPointSize(size);
  g->FixedFont().font.setPointSize(size);
  g->setFont(g->GridFont().font);
  sample([size](QFont& f) { f.setPointSize(size); });
}
}  // namespace

void TFrKavoGrid::Process_FontSize(int n) {
  auto sample = [this](const std::function<void(QFont&)>& c) { ChangeSampleFont(c); };
  SetGridFontSize(Grid, sample, std::clamp(n, 1, 72));
  Grid->AdjustColWidths();
  Grid->AdjustRowHeights();
}
void TFrKavoGrid::Button_BiggerClick() {
  auto sample = [this](const std::function<void(QFont&)>& c) { ChangeSampleFont(c); };
  EnsureToolContents();
  // The size comes from the first cell that is not fixed, with the font in force there. A cell,
  // column or row font of its own therefore decides the starting point, and not the grid font.
  int s = Grid->GetFontCellComplete(Grid->FixedCols(), 1).font.pointSize();
  if (s >= 72) return;
  SetGridFontSize(Grid, sample, s + 1);
  Grid->verticalHeader()->setDefaultSectionSize(Grid->DefaultRowHeight() + 1);
  Grid->AdjustColWidths();
  Grid->AdjustRowHeights();
}
void TFrKavoGrid::Button_SmallerClick() {
  auto sample = [this](const std::function<void(QFont&)>& c) { ChangeSampleFont(c); };
  EnsureToolContents();
  int s = Grid->GetFontCellComplete(Grid->FixedCols(), 1).font.pointSize();
  // The button stops at 8, though Process_FontSize accepts sizes from 1 to 72. A grid set to 6
  // stays at 6 here, while 10 goes to 9.
  if (s <= 8) return;
  SetGridFontSize(Grid, sample, s - 1);
  Grid->AdjustColWidths();
  Grid->AdjustRowHeights();
}
void TFrKavoGrid::Button_SizeDefaultClick() {
  auto sample = [this](const std::function<void(QFont&)>& c) { ChangeSampleFont(c); };
  EnsureToolContents();
  SetGridFontSize(Grid, sample, 8);
  Grid->AdjustColWidths();
  Grid->AdjustRowHeights();
}
void TFrKavoGrid::Button_FontSaveClick() {
  if (!IniFile) return;
  EnsureToolContents();
  TKavoIni::Batch batch(*IniFile);
  // Size and family come from the sample label, the printer font from PrinterFontName, which the
  // printer box changes without touching the grid. The batch spans the three writes and ends with
  // the function.
  IniFile->WriteInteger("GridFontSize", objectName(), RzPanel_Sample->font().pointSize());
  IniFile->WriteString("GridFontName", objectName(), RzPanel_Sample->font().family());
  IniFile->WriteString("GridPrinterFont", objectName(), PrinterFontName);
}
void TFrKavoGrid::FontNameComboBox_PrinterChange() {
  EnsureToolContents(); PrinterFontName = FontNameComboBox_Printer->currentText(); }
void TFrKavoGrid::Button_PrinterFontDefaultClick() {
  EnsureToolContents();
  PrinterFontName = "Courier New";
  FontNameComboBox_Printer->setCurrentText(PrinterFontName);
}

// ---- reading the stored values

void TFrKavoGrid::Process_ColHideString(const QString& s) {
  // A grid of five columns needs exactly six characters, the first being the version. Anything
  // else was saved for another set of columns, so the key is erased and no column is hidden. The
  // empty test comes first because s[0] needs a character.
  if (s.isEmpty() || s[0] != GridColVersion || s.size() != Grid->ColCount() + 1) {
    if (IniFile) IniFile->EraseKey("GridColHide", objectName());
    if (ShowMessage) ShowMessage("WARNING: Grid Version changed for " + GridName + "\r\nHIDE GRID COLUMNS has reverted to hide none");
    return;
  }
  // The loop tells the grid itself, so the list must not do it again through
  // CheckList_ColumnsChange. Before the build there is no list to block.
  if (tool_built_) RzCheckList_Columns->blockSignals(true);
  for (int i = 1; i < s.size(); ++i)
    if (s[i] == 'H') {
      SetColumnCheck(false, i - 1, Qt::Checked);
      Grid->SetHideColOrig(i - 1, true);
    }
  if (tool_built_) RzCheckList_Columns->blockSignals(false);
}

void TFrKavoGrid::Process_ColExportString(const QString& s) {
  if (s.isEmpty() || s[0] != GridColVersion || s.size() != Grid->ColCount() + 1) {
    if (IniFile) IniFile->EraseKey("GridColExport", objectName());
    if (ShowMessage)
      ShowMessage("WARNING: Grid Version changed for " + GridName + "\r\nSET EXPORT COLUMNS has reverted to export all");
    return;
  }
  if (tool_built_) RzCheckList_ExportCols->blockSignals(true);
  // Index 0 holds the version, so character i belongs to id i - 1. Here every character but E
  // switches the export off, whereas the hide text acts on H alone.
  for (int i = 1; i < s.size(); ++i)
    if (s[i] != 'E') {
      SetColumnCheck(true, i - 1, Qt::Unchecked);
      Grid->SetColNonExport(Grid->OrigCol(i - 1), true);
    }
  if (tool_built_) RzCheckList_ExportCols->blockSignals(false);
}

void TFrKavoGrid::Process_ColOrderString(const QString& s) {
  // The closing comma yields an empty last item: three columns give the version, three ids and the
  // empty one, five items in all, hence ColCount() + 2.
  QStringList items = s.split(',');
  bool valid = !s.isEmpty() && s[0] == GridColVersion && items.size() == Grid->ColCount() + 2;
  if (valid) {
    // Every id once: an order that names a column twice would lose one.
    std::vector<bool> seen(size_t(Grid->ColCount()), false);
    for (int i = 1; i <= Grid->ColCount() && valid; ++i) {
      bool ok = false;
      // Text that is no number, an id out of range or a repeated one rejects the whole order. With
      // three columns, 2,0,2 fails at the last number because 2 is already marked as seen.
      int k = items[i].trimmed().toInt(&ok);
      if (!ok || k < 0 || k >= Grid->ColCount() || seen[size_t(k)]) valid = false;
      else seen[size_t(k)] = true;
    }
  }
  if (!valid) {
    if (IniFile) IniFile->EraseKey("GridColOrder", objectName());
    if (ShowMessage)
      ShowMessage("WARNING: Grid Version changed for Grid: " + GridName + "\r\nCOLUMN ORDER has reverted to original order");
    return;
  }
  Grid->SetColOrder(s);
}
