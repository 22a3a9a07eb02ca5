// The grid frame: its named controls on their parent, the check for a missing
// handler, the count panels and the page and font resizing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "client/grid/kavo_resizer.h"
#include "client/grid/tests/frame_env.h"
#include "client/platform/kavo_ini.h"

namespace {

// Drives a grid frame the way a screen does: a test builds a form, gets a frame from MakeFrame,
// sets its options, calls Grid_Initialize and then works the frame's buttons, scroll bar and mouse
// handlers directly. Results are read back from the controls, the ini file, exported files, the
// clipboard or a printed PDF. The resizer tests add a TFormResizer_KAVO, whose ratios are globals
// that outlive a test, so they run ResizeAll before relying on them. ReadAll returns a file as
// Latin-1, one character per byte, and an empty string when it cannot be opened.
QString ReadAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromLatin1(f.readAll());
}

// Row 0 holds the headings, so rows[r] goes to grid row r + 1 and the row count is one more than
// the data. The height of 18 makes the rows count as shown; a test hides one afterwards by setting
// its height to -1.
void Fill(TKavoGrid* g, const std::vector<QStringList>& rows) {
  g->SetRowCount(int(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < rows[r].size(); ++c) g->SetCells(c, int(r) + 1, rows[r][c]);
  for (int r = 1; r < g->RowCount(); ++r) g->SetRowHeights(r, 18);
}

// ------------------------------------------------------------- set-up

TEST(GridFrame, ControlsCarryTheirNamesAndLieOnTheParent) {
  Form form;
  form.resize(900, 400);
  auto* f = MakeFrame(&form, "Processes_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}}, false, QPoint(10, 20));
  f->Grid->SetTotalColO(1);
  f->Grid->SetTotalColumnText("Busy");
  f->Grid_Initialize();
  // The panels' contents are built when the panels are first opened.
  EXPECT_FALSE(f->ToolContentsBuilt());
  EXPECT_FALSE(f->SortFilterContentsBuilt());
  // The controls are children of the form, not of the frame, so the search starts at the form. It
  // runs before the Ensure calls, which create what it looks for.
  EXPECT_EQ(form.findChild<QWidget*>("RzCheckList_Columns"), nullptr);
  EXPECT_EQ(form.findChild<QWidget*>("Filter_GroupBox_Str"), nullptr);
  f->EnsureToolContents();
  f->EnsureSortFilterContents();
  for (const char* n : {"Grid", "SortFilter_Panel", "Tool_Panel", "KavoGrid_RzBitBtn_Tools", "RzPanel_Totals",
                        "RzPanel_Counts", "RzPanel_Display", "RzPanel_Count", "RzButton_NoFilter", "RzPanel_NotFound",
                        "Tool_PageControl", "RzCheckList_Columns", "RzCheckList_ExportCols", "Filter_GroupBox_Str",
                        "Filter_RzEdit_Nbr_Min", "Filter_RzComboBox_Type", "RzEdit_HTML", "RzCheckBox_Headings"})
    EXPECT_NE(form.findChild<QWidget*>(n), nullptr) << n;
  // The frame itself is a hidden 2 by 2 widget that only stands for the group: the grid is a child
  // of the form and takes the frame's position. Code that needs the visible area must therefore
  // ask the grid, not the frame.
  EXPECT_EQ(f->Grid->parentWidget(), &form);
  EXPECT_EQ(f->Grid->pos(), QPoint(10, 20));
  EXPECT_EQ(f->size(), QSize(2, 2));
  EXPECT_FALSE(f->isVisible());
  // The totals row starts where the grid ends, and the counts row where the totals row ends, so a
  // change of the grid's height moves both.
  EXPECT_EQ(f->RzPanel_Totals->y(), f->Grid->y() + f->Grid->height());
  EXPECT_EQ(f->RzPanel_Counts->y(), f->RzPanel_Totals->y() + f->RzPanel_Totals->height());
  // AllowResizeGrid was left unset here. The bit makes Registrable refuse a control, so a form
  // resizer would leave this frame's controls at their design bounds.
  EXPECT_EQ(f->RzLabel_TotalCaption->text(), "Busy");
  // Not resizable: every control carries the no-resize bit.
  for (QWidget* w : f->OwnedControls()) EXPECT_TRUE(KavoTag(w) & (1 << kTagNoResize)) << w->objectName().toStdString();
  // Deleting the frame deletes the controls it moved.
  QPointer<TKavoGrid> grid = f->Grid;
  delete f;
  EXPECT_TRUE(grid.isNull());
}

TEST(GridFrame, CheckNamesTheMissingHandler) {
  Form form;
  auto* f = MakeFrame(&form, "Disk_KavoGrid", {{"Name", 1, 1}});
  f->Grid->OnFormatCell = nullptr;
  try {
    f->Grid_Check();
    FAIL();
  } catch (const EConfigException& e) {
    EXPECT_STREQ(e.what(), "Disk_KavoGrid.Grid.OnFormatCell NOT set");
  }
  // The first handler is put back before the second is removed, so the exception below can come
  // only from the missing OnLoadRow.
  f->Grid->OnFormatCell = KavoGridFormatCell;
  f->Grid->OnLoadRow = nullptr;
  EXPECT_THROW(f->Grid_Check(), EConfigException);
  f->Grid->OnLoadRow = [](TKavoGrid*, int, const QByteArray&, int) { return false; };
  EXPECT_NO_THROW(f->Grid_Check());
}

TEST(GridFrame, CountPanels) {
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}});
  f->Grid->SetTotalColO(1);
  f->Grid_Initialize();
  // Only the empty placeholder row: empty panels, not "1".
  f->Grid_Display_Counts();
  EXPECT_EQ(f->RzPanel_Count->text(), "");
  EXPECT_EQ(f->RzPanel_Display->text(), "");
  // Row 2 is hidden next, "x.5" is no number and the last row is blank, so just the 1000 of row 1
  // reaches the total.
  Fill(f->Grid, {{"a", "1000"}, {"b", "2500"}, {"c", "x.5"}, {"", ""}});
  f->Grid->SetRowHeights(2, -1);
  f->Grid_Display_Counts();
  EXPECT_EQ(f->RecordsAvailable, 4);
  // Three of the four rows keep a height of 18 and yet two are counted as shown: a positive height
  // alone does not make a row count.
  EXPECT_EQ(f->RecordsShown, 2);
  EXPECT_EQ(f->ColumnTotal, 1000);
  EXPECT_EQ(f->RzPanel_Count->text(), "4 ");
  EXPECT_EQ(f->RzPanel_TotalCount->text(), "1,000 ");
  // Setting the count directly also formats it, with thousands separators and the trailing blank
  // that keeps the digits off the panel's edge.
  f->SetCountVal(1234567890);
  EXPECT_EQ(f->RzPanel_Count->text(), "1,234,567,890 ");
  f->CountsCollecting();
  EXPECT_EQ(f->RzPanel_Display->text(), "Collecting ");
  // With nothing found, the two count panels are reused for words, and the notice over the grid is
  // unhidden. The form is not on screen, so isHidden is asked, because isVisible would be false
  // either way.
  f->CountsNoneFound();
  EXPECT_EQ(f->RzPanel_Display->text(), "None  ");
  EXPECT_EQ(f->RzPanel_Count->text(), "Found ");
  EXPECT_FALSE(f->RzPanel_NotFound->isHidden());
}

TEST(GridFrame, FrameCanResizePagesAndCapsTheFont) {
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}});
  f->Grid->AllowResizeGrid = true;
  f->Grid->AllowResizeFont = true;
  f->Grid_Initialize();
  // With a heading of 20 and rows of 18, a height of 100 has room for (100 - 20) / 18 = 4 rows. A
  // height of 10 would give none, and the lower limit of FixedRows + 1 = 2 applies.
  f->Grid->SetRowHeights(0, 20);
  bool resize = false;
  f->FrameCanResize(f, 757, 100, resize);
  EXPECT_EQ(f->Grid->PageRows, 4);
  f->FrameCanResize(f, 757, 10, resize);
  EXPECT_EQ(f->Grid->PageRows, 2);  // FixedRows + 1
  // Three times the design height would take the 8 point font to 24, which is capped at 15. The
  // saved row height has no such cap: 18 x 3 = 54.
  f->FrameCanResize(f, 757, f->DesignHeight * 3, resize);
  EXPECT_EQ(f->Grid->GridFont().font.pointSize(), 15);
  EXPECT_EQ(f->SavedRowHeight, 54);
}

TEST(GridFrame, ValidFileName) {
  // Backslash, slash and colon each become an underscore, while blanks and letters stay. The
  // proposed export name is built this way from the system name, the grid name and the time.
  EXPECT_EQ(UT_ValidFileName("\\KAVO1 Processes at 2004/09/25 10:11:12"), "_KAVO1 Processes at 2004_09_25 10_11_12");
  EXPECT_EQ(UT_ValidFileName("$a*b?c\"d<e>f|g"), "_a_b_c_d_e_f_g");
}

// ------------------------------------------------------ saved settings

TEST(GridFrameSettings, SurviveARestartAndReadAsWritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("KAVO.ini");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A foreign section written by hand with CRLF line ends: the comparison of the whole file
    // below shows that the frame's writes leave it as it was.
    f.write("[Options]\r\nRefresh Rate=10\r\n");
  }
  TKavoIni ini(path);
  std::map<int, int> widths;
  {
    Form form;
    auto* f = MakeFrame(&form, "Processes_KavoGrid", {{"Name", 1, 1}, {"Cpu", 1, 2}, {"Pin", 1, 6}, {"Program", 1, 1}});
    f->SetIniFile(&ini);
    // Widths differ by column (50, 60, 70, 80), so a width that ended up on the wrong column after
    // the move is noticed.
    for (int c = 0; c < 4; ++c) f->Grid->ChangeColumnWide(c, 50 + 10 * c);
    f->Grid_Initialize();
    // The user moves the last column one place left and keeps the order.
    f->Grid->ColumnMoved(3, 2);
    f->Button_OrderSaveClick();
    // Hides "Pin" and keeps it.
    f->Button_ToolsClick();
    // In this list a check mark means hidden. In the export list further down it means exported,
    // so the two lists have opposite senses.
    f->RzCheckList_Columns->item(2)->setCheckState(Qt::Checked);
    EXPECT_TRUE(f->Grid->GetHideColOrig(2));
    f->Button_SaveClick();
    // Leaves "Cpu" out of exports and keeps it.
    f->RzCheckList_ExportCols->item(1)->setCheckState(Qt::Unchecked);
    f->Button_ExportSaveClick();
    // Widths are stored by definition number, before the font is made bigger. The second frame
    // starts with the saved size 9 and is expected to have these same widths.
    for (int id = 0; id < 4; ++id) widths[id] = f->Grid->ColWidths(f->Grid->OrigCol(id));
    f->Button_BiggerClick();
    f->Button_FontSaveClick();
    delete f;
  }
  // The file's bytes are compared because the same ini object serves both frames, and values held
  // in memory alone would also satisfy the second one.
  const QString text = ReadAll(path);
  // The leading A is the version given to SetGridColVersion. The order entry lists definition
  // numbers by position; the hide and export entries have one character per column in definition
  // order, so "..H." hides column 2 (Pin), although it is shown last. One click on the font's save
  // button writes the last three sections.
  EXPECT_EQ(text.toStdString(),
            "[Options]\r\nRefresh Rate=10\r\n\r\n"
            "[GridColOrder]\r\nProcesses_KavoGrid=A,0,1,3,2,\r\n\r\n"
            "[GridColHide]\r\nProcesses_KavoGrid=A..H.\r\n\r\n"
            "[GridColExport]\r\nProcesses_KavoGrid=AE.EE\r\n\r\n"
            "[GridFontSize]\r\nProcesses_KavoGrid=9\r\n\r\n"
            "[GridFontName]\r\nProcesses_KavoGrid=Verdana\r\n\r\n"
            "[GridPrinterFont]\r\nProcesses_KavoGrid=Courier New\r\n");

  Form form;
  auto* f = MakeFrame(&form, "Processes_KavoGrid", {{"Name", 1, 1}, {"Cpu", 1, 2}, {"Pin", 1, 6}, {"Program", 1, 1}});
  f->SetIniFile(&ini);
  for (int c = 0; c < 4; ++c) f->Grid->ChangeColumnWide(c, 50 + 10 * c);
  f->Grid_Initialize();
  std::vector<int> order;
  for (int c = 0; c < 4; ++c) order.push_back(f->Grid->IdColGet(c));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 2}));
  EXPECT_TRUE(f->Grid->GetHideColOrig(2));
  // OrigCol turns a definition number into the present position: column 2 is at position 3 here.
  // Passing 2 directly would ask about Program.
  EXPECT_TRUE(f->Grid->ColIsHidden(f->Grid->OrigCol(2)));
  EXPECT_FALSE(f->Grid->ColIsHidden(f->Grid->OrigCol(3)));
  // The lists show the stored values when the panel is opened.
  EXPECT_FALSE(f->ToolContentsBuilt());
  f->Button_ToolsClick();
  EXPECT_EQ(f->RzCheckList_Columns->item(2)->checkState(), Qt::Checked);
  EXPECT_TRUE(f->Grid->ColIsNonExport(f->Grid->OrigCol(1)));
  // The export list, too, is indexed by definition number, so item 1 is Cpu whatever the order on
  // screen.
  EXPECT_EQ(f->RzCheckList_ExportCols->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(f->Grid->GridFont().font.pointSize(), 9);
  EXPECT_EQ(f->PrinterFontName, "Courier New");
  for (int id = 0; id < 4; ++id) EXPECT_EQ(f->Grid->ColWidths(f->Grid->OrigCol(id)), widths[id]) << id;
  EXPECT_EQ(f->Grid->ColWidths(f->Grid->OrigCol(3)), 80);
  // Restoring the definition order removes the entry.
  f->Button_OrderRestoreClick();
  order.clear();
  for (int c = 0; c < 4; ++c) order.push_back(f->Grid->IdColGet(c));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
  // Restoring the order keeps the hidden state. Column 2 is back at position 2, so no OrigCol is
  // needed.
  EXPECT_TRUE(f->Grid->ColIsHidden(2));
  EXPECT_FALSE(ini.KeyExists("GridColOrder", "Processes_KavoGrid"));
  // No escaped blanks and no sections beyond the frame's own.
  const QString after = ReadAll(path);
  EXPECT_FALSE(after.contains("%20"));
  EXPECT_FALSE(after.contains("\\ "));
  // GridColOrder is still listed although its one key has just been deleted: removing a key leaves
  // its section behind.
  EXPECT_EQ(ini.Sections(), (QStringList{"Options", "GridColOrder", "GridColHide", "GridColExport", "GridFontSize",
                                         "GridFontName", "GridPrinterFont"}));
}

// The tools panel built when first opened shows what one built with the frame
// shows: the column lists as the set-up and the stored values left them, the
// font names, the sample's font, the Order page hidden for fixed columns.
TEST(GridFrameSettings, ToolsBuiltOnFirstUseShowWhatTheSetUpAndTheStoredValuesSet) {
  QTemporaryDir dir;
  TKavoIni ini(dir.filePath("KAVO.ini"));
  // After the version letter there is one character per column, so column 1 (Name) is hidden here
  // and left out of exports in the next entry.
  ini.WriteString("GridColHide", "P_KavoGrid", "A.H..");
  ini.WriteString("GridColExport", "P_KavoGrid", "AE.EE");
  ini.WriteInteger("GridFontSize", "P_KavoGrid", 11);
  ini.WriteString("GridFontName", "P_KavoGrid", "Courier New");
  ini.WriteString("GridPrinterFont", "P_KavoGrid", "Verdana");
  struct Shown {
    std::vector<std::tuple<QString, int, int>> hide, exp;
    QString fontName, printerName, sampleFamily;
    int sampleSize = 0;
    bool orderTab = false;
    QString page;
  };
  // Builds a frame, opens its tools panel and returns what the panel shows. With early set, the
  // contents exist before Grid_Initialize reads the stored values, which must then reach lists
  // already built; otherwise the lists are filled from the grid's state when the panel opens.
  auto make = [&](Form& form, bool early, bool movable) {
    auto* f = MakeFrame(&form, "P_KavoGrid", {{"Sel", 1, 0}, {"Name", 1, 1}, {"Gauge", -1, 0}, {"Cpu", 1, 2}});
    f->SetIniFile(&ini);
    f->Grid->SetFixedCols(1);
    // Fixed headings make the Order page pointless, so the page's visibility is expected to follow
    // this setting in both ways of building.
    f->Grid->horizontalHeader()->setSectionsMovable(movable);
    if (early) f->EnsureToolContents();  // as the frame was built before
    f->Grid_Initialize();
    EXPECT_EQ(f->ToolContentsBuilt(), early);
    f->Button_ToolsClick();
    // The form is not shown in this test, so isVisible would be false for every child. isVisibleTo
    // tells whether the panel would be seen once the form is.
    EXPECT_TRUE(f->Tool_Panel->isVisibleTo(&form));
    Shown s;
    for (int i = 0; i < f->RzCheckList_Columns->count(); ++i) {
      QListWidgetItem* h = f->RzCheckList_Columns->item(i);
      // Flags are compared along with the text and the check mark, so an entry the user may not
      // change has to be locked in both versions.
      s.hide.emplace_back(h->text(), int(h->flags()), int(h->checkState()));
      QListWidgetItem* e = f->RzCheckList_ExportCols->item(i);
      s.exp.emplace_back(e->text(), int(e->flags()), int(e->checkState()));
    }
    s.fontName = f->FontNameComboBox->currentText();
    s.printerName = f->FontNameComboBox_Printer->currentText();
    s.sampleFamily = f->RzPanel_Sample->font().family();
    s.sampleSize = f->RzPanel_Sample->font().pointSize();
    s.orderTab = f->Tool_PageControl->isTabVisible(f->Tool_PageControl->indexOf(f->TabSheet_Order));
    s.page = f->Tool_PageControl->currentWidget()->objectName();
    // Saving the lists as shown writes the stored values back (the graphic
    // column is never exported).
    f->Button_SaveClick();
    f->Button_ExportSaveClick();
    EXPECT_EQ(ini.ReadString("GridColHide", "P_KavoGrid"), "A.H..");
    EXPECT_EQ(ini.ReadString("GridColExport", "P_KavoGrid"), "AE..E");
    // Saving turned the graphic column's E into a dot. The original text is put back because the
    // four calls share one ini, and the next frame has to start from the same stored values.
    ini.WriteString("GridColExport", "P_KavoGrid", "AE.EE");
    return s;
  };
  for (bool movable : {true, false}) {
    Form a, b;
    // The early frame is finished before the late one starts, since initializers in one
    // declaration run from left to right. They must not overlap, as both write the same ini keys.
    Shown early = make(a, true, movable), late = make(b, false, movable);
    EXPECT_EQ(late.hide, early.hide);
    EXPECT_EQ(late.exp, early.exp);
    EXPECT_EQ(late.fontName, early.fontName);
    EXPECT_EQ(late.printerName, early.printerName);
    EXPECT_EQ(late.sampleFamily, early.sampleFamily);
    EXPECT_EQ(late.sampleSize, early.sampleSize);
    EXPECT_EQ(late.orderTab, movable);
    EXPECT_EQ(early.orderTab, movable);
    EXPECT_EQ(late.page, "TabSheet_Export");
    ASSERT_EQ(late.hide.size(), 4u);
    EXPECT_EQ(std::get<0>(late.hide[0]), "Sel (Fixed)");
    EXPECT_EQ(std::get<2>(late.hide[1]), int(Qt::Checked));
    EXPECT_EQ(std::get<0>(late.exp[2]), "Gauge (Graphic)");
    EXPECT_EQ(std::get<2>(late.exp[1]), int(Qt::Unchecked));
    EXPECT_EQ(late.sampleSize, 11);
    EXPECT_EQ(late.fontName, "Courier New");
  }
}

// Controls built on a panel after the window's resizer registered the frame
// are tagged and placed as those of a frame that built them with itself.
TEST(GridFrameTools, ContentsBuiltLateAreResizedAsThoseBuiltWithTheFrame) {
  // Both frames have the same columns and options and differ just in when their panels are filled,
  // so every geometry compared below must match.
  Form form;
  form.resize(800, 600);
  auto* early = MakeFrame(&form, "A_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}});
  auto* late = MakeFrame(&form, "B_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}});
  // Set before Grid_Initialize: without it the controls carry the no-resize bit, and the resizer
  // would register none of them, leaving the test nothing to compare.
  for (TFrKavoGrid* f : {early, late}) f->Grid->AllowResizeGrid = true;
  early->EnsureToolContents();
  early->EnsureSortFilterContents();
  for (TFrKavoGrid* f : {early, late}) f->Grid_Initialize();
  TFormResizer_KAVO r(&form);
  // Records the bounds at 800 by 600 and hooks each frame's OnControlsBuilt. That hook is how the
  // resizer hears of controls the late frame has not created yet.
  r.InitializeForm();
  form.resize(1200, 900);
  r.ResizeAll(0);
  // Opening the late panels builds their controls, and AddBuilt appends an entry for each and
  // scales it at once by the last ratios, without waiting for another ResizeAll.
  const size_t before = r.Entries().size();
  late->OpenSortFilter(0);
  late->Button_ToolsClick();
  EXPECT_GT(r.Entries().size(), before);
  early->OpenSortFilter(0);
  early->Button_ToolsClick();
  auto geometry = [](TFrKavoGrid* f, const char* name) {
    QWidget* w = nullptr;
    // Both frames put controls of the same names on the one form, so a search from the form could
    // return the other frame's. The frame's own list keeps them apart.
    for (QWidget* c : f->OwnedControls())
      if (c->objectName() == name) w = c;
    EXPECT_NE(w, nullptr) << name;
    if (w) {
      EXPECT_FALSE(KavoTag(w) & (1 << kTagNoResize)) << name;
    }
    return w ? w->geometry() : QRect();
  };
  for (const char* n : {"Tool_PageControl", "RzCheckList_Columns", "Button_FontSave", "RzPanel_DataLoc", "Sort_GroupBox",
                        "Filter_RzButton_Close", "Filter_GroupBox_Nbr", "Filter_RzEdit_Nbr_Min"})
    EXPECT_EQ(geometry(late, n), geometry(early, n)) << n;
  // Designed at (6, 28, 529, 183); the window grew by 1.5.
  EXPECT_EQ(late->Tool_PageControl->geometry(), QRect(9, 42, 794, 274));
  // Resized again, the late ones follow too.
  form.resize(800, 600);
  r.ResizeAll(0);
  // The bounds come from the recorded design values times 1, not from dividing the present ones,
  // so the rounding of the larger size does not pile up.
  EXPECT_EQ(late->Tool_PageControl->geometry(), QRect(6, 28, 529, 183));
}

// A panel shown directly before its contents were built shows them once
// they are, as a panel built with the frame would.
TEST(GridFrameTools, ContentsBuiltOnAShownPanelShowAsThoseBuiltWithIt) {
  Form form;
  form.resize(1000, 600);
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}});
  f->Grid_Initialize();
  // The form is shown first because Qt leaves a child created on an already visible parent hidden
  // until it is shown explicitly. That is the case in which late contents could stay invisible.
  form.show();
  f->SortFilter_Panel->show();
  f->Tool_Panel->show();
  // Column 0 holds text (type 1), so the text filter's box belongs on the panel and the number
  // filter's box stays hidden.
  f->OpenSortFilter(0);
  f->EnsureToolContents();
  EXPECT_TRUE(f->Sort_GroupBox->isVisible());
  EXPECT_TRUE(f->Filter_GroupBox_Str->isVisible());
  EXPECT_FALSE(f->Filter_GroupBox_Nbr->isVisible());
  // Status line, export label and progress bar start hidden by design. Showing the late contents
  // must not simply show everything on the panel.
  EXPECT_FALSE(f->Filter_Label_Str_Status->isVisible());
  EXPECT_TRUE(f->Button_TDF->isVisible());
  EXPECT_TRUE(f->Tool_Button_Exit->isVisible());
  EXPECT_FALSE(f->RzLabel_Exporting->isVisible());
  EXPECT_FALSE(f->RzProgressBar_Export->isVisible());
}

TEST(GridFrameSettings, StoredValuesOfAnotherVersionAreDeletedWithAWarning) {
  QTemporaryDir dir;
  TKavoIni ini(dir.filePath("KAVO.ini"));
  // Three ways a stored value can fail to fit: a version other than A, a string with one character
  // for two columns, and an order that names column 0 twice and column 1 not at all. Each is
  // dropped with its own warning, and the grid falls back to its defaults.
  ini.WriteString("GridColHide", "P_KavoGrid", "B..");    // another version
  ini.WriteString("GridColExport", "P_KavoGrid", "AE");   // one short
  ini.WriteString("GridColOrder", "P_KavoGrid", "A,0,0,");  // a column twice
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Cpu", 1, 2}});
  f->SetIniFile(&ini);
  QStringList warnings;
  // Replaces the silent handler from MakeFrame before Grid_Initialize, because the warnings are
  // raised during that call.
  f->ShowMessage = [&](const QString& t) { warnings << t; };
  f->Grid_Initialize();
  EXPECT_EQ(warnings, (QStringList{"WARNING: Grid Version changed for Processes\r\nHIDE GRID COLUMNS has reverted to hide none",
                                   "WARNING: Grid Version changed for Processes\r\nSET EXPORT COLUMNS has reverted to export all",
                                   "WARNING: Grid Version changed for Grid: Processes\r\nCOLUMN ORDER has reverted to original order"}));
  EXPECT_FALSE(ini.KeyExists("GridColHide", "P_KavoGrid"));
  EXPECT_FALSE(ini.KeyExists("GridColExport", "P_KavoGrid"));
  EXPECT_FALSE(ini.KeyExists("GridColOrder", "P_KavoGrid"));
  EXPECT_EQ(f->Grid->IdColGet(0), 0);
  EXPECT_EQ(f->Grid->IdColGet(1), 1);
  // Keeping the definition order writes nothing.
  f->Button_OrderSaveClick();
  EXPECT_FALSE(ini.KeyExists("GridColOrder", "P_KavoGrid"));
}

TEST(GridFrameTools, ButtonsAndCheckLists) {
  Form form;
  form.resize(1000, 600);
  // Format -1 marks a graphic column. Together with the fixed column 0 and the internal column 3,
  // this covers the three suffixes the lists put after a heading.
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Sel", 1, 0}, {"Name", 1, 1}, {"Gauge", -1, 0}, {"Id", 1, 1}});
  f->Grid->SetFixedCols(1);
  f->Grid->SetInvisibleColO(3);
  f->Grid_Initialize();
  f->EnsureToolContents();
  EXPECT_EQ(f->RzCheckList_Columns->item(0)->text(), "Sel (Fixed)");
  EXPECT_EQ(f->RzCheckList_ExportCols->item(2)->text(), "Gauge (Graphic)");
  EXPECT_EQ(f->RzCheckList_Columns->item(3)->text(), "Id (Internal-Use)");
  f->Button_ShowNoneClick();
  EXPECT_FALSE(f->Grid->ColIsHidden(0));  // fixed stays shown
  f->Button_ShowAllClick();
  EXPECT_TRUE(f->Grid->ColIsHidden(3));  // internal-use stays hidden
  f->Button_ExportHideClick();
  EXPECT_FALSE(f->Grid->ColIsNonExport(1));
  f->Button_ToolsClick();
  EXPECT_TRUE(f->Tool_Panel->isVisibleTo(&form));
  EXPECT_EQ(f->Tool_Panel->Caption(), "Grid Tools for Processes");
  EXPECT_EQ(f->RzEdit_HTML->text(), "\\KAVO1 Processes");
  // Centred on the form: (1000 - 541) / 2 = 229.5 and (600 - 217) / 2 = 191.5 round to 230 and
  // 192.
  EXPECT_EQ(f->Tool_Panel->pos(), QPoint(KavoRound((1000 - 541) / 2.0), KavoRound((600 - 217) / 2.0)));
  // The same button opens and closes the panel, so a test that wants it open must know its present
  // state.
  f->Button_ToolsClick();
  EXPECT_FALSE(f->Tool_Panel->isVisibleTo(&form));
  f->Button_SizeDefaultClick();
  f->Button_SmallerClick();
  EXPECT_EQ(f->Grid->GridFont().font.pointSize(), 8);
}

// An empty grid shows no row of no height, and its "None Found" lies over
// the fixed columns too.
TEST(GridFrameTools, AnEmptyGridHidesItsBlankRowAndShowsNoneFoundOverTheFixedColumns) {
  Form form;
  form.resize(1000, 600);
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Sel", 1, 0}, {"Name", 1, 1}, {"Id", 1, 1}});
  f->Grid->SetFixedCols(1);
  f->Grid_Initialize();
  // A fixed column this wide makes its pane reach under the notice. Without an overlap the
  // stacking order would not matter, and the check further down would prove nothing.
  f->Grid->SetColWidths(0, 200);
  form.show();
  QCoreApplication::processEvents();
  ASSERT_EQ(f->Grid->RowHeights(1), 0);
  // The view counts data rows from 0 and the grid counts the heading as row 0, so view row 0 is
  // grid row 1.
  EXPECT_TRUE(f->Grid->isRowHidden(0));
  f->CountsNoneFound();
  // Resizing moves the pane of the fixed columns, which is the moment it could come to lie over
  // the notice.
  f->Grid->resize(f->Grid->width() - 10, f->Grid->height());  // the pane is placed again
  QCoreApplication::processEvents();
  // Drawn above the pane of the fixed columns (later in the stacking order).
  ASSERT_NE(f->Grid->FixedPane(), nullptr);
  ASSERT_TRUE(f->RzPanel_NotFound->geometry().intersects(f->Grid->FixedPane()->geometry()));
  // Qt draws siblings in the order of the children list, with later ones on top, so comparing the
  // two indexes compares which is in front.
  const QObjectList& stack = f->Grid->children();
  EXPECT_GT(stack.indexOf(f->RzPanel_NotFound), stack.indexOf(f->Grid->FixedPane()));
  // A row with a height is shown again.
  f->Grid->SetCells(1, 1, "A");
  f->Grid->SetRowHeights(1, f->Grid->DefaultRowHeight());
  EXPECT_FALSE(f->Grid->isRowHidden(0));
  EXPECT_EQ(f->Grid->rowHeight(0), f->Grid->DefaultRowHeight());
}

// ---------------------------------------------------- sort and filter

TEST(GridFrameFilter, PanelSetsFiltersAndNoFilterClearsThem) {
  Form form;
  form.resize(1000, 600);
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}, {"Flag", 1, 3}});
  f->Grid_Initialize();
  Fill(f->Grid, {{"$SYSTEM", "10", "Y"}, {"$data", "20.5", ""}, {"$DATA2", "30", "Y"}, {"abc", "-5", ""}});
  f->Grid->SetRowHeights(0, 20);
  form.show();
  // A right click on the "Name" header opens the panel on that column.
  QRect hr = QRect(f->Grid->horizontalHeader()->sectionViewportPosition(0), 0, 10, 10);
  f->GridMouseDown(Qt::RightButton, Qt::RightButton, hr.x() + 3 + f->Grid->horizontalHeader()->x(),
                   3 + f->Grid->horizontalHeader()->y());
  ASSERT_EQ(f->Grid->GetSelectedCol(), 0);
  EXPECT_TRUE(f->SortFilter_Panel->isVisibleTo(&form));
  EXPECT_TRUE(f->Filter_GroupBox_Str->isVisibleTo(f->SortFilter_Panel));
  EXPECT_EQ(f->Filter_GroupBox_Str->title(), "Filter Name");
  // The text is raised to upper case and matched anywhere without regard to case, so "da" finds
  // $data and $DATA2 but neither $SYSTEM nor abc.
  f->Filter_Edit_Str->setText("da");
  f->Filter_RzBitBtn_Str_Filter->click();
  EXPECT_EQ(f->Filter_Edit_Str->text(), "DA");
  EXPECT_EQ(f->Grid->GetHintFilter(0), "Include DA");
  EXPECT_FALSE(f->SortFilter_Panel->isVisibleTo(&form));
  EXPECT_EQ(f->RecordsShown, 2);
  EXPECT_TRUE(f->RzButton_NoFilter->isEnabled());
  EXPECT_EQ(f->Report_BuildFilterHdr(), "     Filters: Name=Include DA / ");
  // Number filter on top: min above max is refused with the status line.
  f->OpenSortFilter(1);
  // A minimum of 25 above a maximum of 21 can match nothing, so the filter is not set and the
  // panel explains why. An emptied maximum means no upper limit.
  f->Filter_RzEdit_Nbr_Min->setText("25");
  f->Filter_RzEdit_Nbr_Max->setText("21");
  f->Grid_Filter_Set(2);
  EXPECT_TRUE(f->Filter_Label_Nbr_Status->isVisibleTo(f->Filter_GroupBox_Nbr));
  f->Filter_RzEdit_Nbr_Max->setText("");
  f->Grid_Filter_Set(2);
  EXPECT_EQ(f->Grid->GetHintFilter(1), "Min=25 / Max=none");
  // Filters on different columns combine: of the two names containing DA, 20.5 fails the minimum
  // and 30 passes.
  EXPECT_EQ(f->RecordsShown, 1);
  f->RzButton_NoFilter->click();
  EXPECT_EQ(f->RecordsShown, 4);
  EXPECT_FALSE(f->Grid->FilterActive);
  EXPECT_FALSE(f->RzButton_NoFilter->isEnabled());
}

TEST(GridFrameFilter, SortShowsTheNoticeWhileItRuns) {
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}, {"None", 1, 0}});
  f->Grid_Initialize();
  Fill(f->Grid, {{"b", "10"}, {"c", "9"}, {"a", "100"}});
  QStringList seen;
  // The notice is hidden again before SortDescending returns, so this callback is the one place
  // where the test can see it.
  f->OnNoticeShown = [&] {
    if (f->SortNotice()->isVisibleTo(f->Grid)) seen << f->SortNotice()->text();
  };
  f->SortDescending(1);
  EXPECT_EQ(seen, QStringList{"Sorting Data"});
  EXPECT_FALSE(f->SortNotice()->isVisibleTo(f->Grid));
  EXPECT_EQ(f->Grid->HelpKeyword, "D");
  // As text, 9 would come before 100 and 10 in descending order. Column type 2 makes the sort
  // compare numbers: 100, 10, 9.
  EXPECT_EQ(f->Grid->Cells(0, 1), "a");  // numeric: 100 first
  EXPECT_EQ(f->Grid->Cells(0, 3), "c");
  // HelpKeyword keeps the direction of the last sort, so an unchanged D shows that the call for a
  // column of type 0 did nothing at all.
  f->SortAscending(2);  // type 0: nothing
  EXPECT_EQ(f->Grid->HelpKeyword, "D");
}

// ------------------------------------------------------------ exports

TEST(GridFrameExport, TabDelimitedFileGridMode) {
  QTemporaryDir dir;
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Vol", 5, 1}, {"Gauge", -1, 0}});
  f->Grid_Initialize();
  QString file = dir.filePath("out.txt");
  // Nothing shown: no dialog, no file.
  int asked = 0;
  // Stands in for the file dialog and counts its calls. The time in the proposed name is fixed
  // because MakeFrame sets the frame's clock.
  f->AskSaveFileName = [&](const QString&, const QString&, const QString&, const QString& proposed) {
    ++asked;
    EXPECT_EQ(proposed, "_KAVO1 Processes at 2004_09_25 10_11_12");
    return file;
  };
  f->Button_TDFClick();
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(QFile::exists(file));
  // A carriage return inside a cell would split the exported line in two, so it is written as a
  // blank. The second row is hidden and must not reach the file.
  Fill(f->Grid, {{"a\rb", "$DATA", "50"}, {"c", "$X", "1"}});
  f->Grid->SetRowHeights(2, -1);
  f->Button_TDFClick();
  EXPECT_EQ(asked, 1);
  QFile in(file);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  // Lines start with the system name and end with a tab before the CRLF. The format 5 column gets
  // a no-break space (0xA0) in front, and the graphic column is left out along with its heading.
  EXPECT_EQ(in.readAll(), QByteArray("\\KAVO1\tName\t\xA0Vol\t\r\n\\KAVO1\ta b\t\xA0$DATA\t\r\n"));
}

TEST(GridFrameExport, DatasetExportsPutTheFirstPageBack) {
  QTemporaryDir dir;
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Rec", 1, 1}, {"Name", 1, 1}}, true);
  f->Grid_Initialize();
  f->Grid->ClearmDataBase();
  for (int i = 1; i <= 30; ++i) {
    f->Grid->mData()->Append();
    f->Grid->mData()->SetField("Col_0", QString("%1").arg(i, 3, 10, QChar('0')));
    // Record 7 carries the characters HTML gives a meaning to, so the export has to write them as
    // entities or the table would break.
    f->Grid->mData()->SetField("Col_1", i == 7 ? "<b&>" : "n" + QString::number(i));
    f->Grid->AddNewRec();
    f->RecordsAvailable = f->RecordsShown = i;
  }
  bool resize = true;
  // Heading plus six rows of 18 gives PageRows = 6, far fewer than the 30 records, so an export
  // that read just the rows on screen would come out short.
  f->FrameCanResize(f, 757, f->Grid->RowHeights(0) + 18 * 6, resize);
  f->Grid_Filter_Display();
  // The export starts from the second page. Finding record 001 in the first row afterwards shows
  // that the grid was put back at the start rather than left where the export ended.
  f->ScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  QString tdf = dir.filePath("d.txt"), html = dir.filePath("d.html");
  ASSERT_TRUE(f->ExportGridTDF_mData(tdf));
  QStringList lines = ReadAll(tdf).split("\r\n");
  EXPECT_EQ(lines.size(), 32);  // heading, 30 records, empty after the last line end
  EXPECT_EQ(lines[1], "\\KAVO1\t001\tn1\t");
  EXPECT_EQ(f->Grid->Cells(0, 1), "001");
  ASSERT_TRUE(f->ExportGridHTML_mData(html));
  QString h = ReadAll(html);
  EXPECT_TRUE(h.startsWith("<b>Created at 2004/09/25 10:11:12</b>\r\n<table bgcolor=#")) << h.left(80).toStdString();
  EXPECT_TRUE(h.contains("&lt;b&amp;&gt;"));
  EXPECT_EQ(f->Grid->Cells(0, 1), "001");
  EXPECT_EQ(f->Grid->RowCount(), f->Grid->FixedRows() + f->Grid->PageRows);
}

TEST(GridFrameReport, ClipboardPagesAndLineBreaks) {
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Name", 1, 1}, {"Long Text", 1, 1}, {"Empty", 1, 1}});
  f->Grid_Initialize();
  std::vector<QStringList> rows;
  // 28 rows are one more than a page holds, the smallest number that brings a page break.
  for (int i = 0; i < 28; ++i) rows.push_back({"row" + QString::number(i), "t", ""});
  Fill(f->Grid, rows);
  QStringList l = f->Report_Lines(true);
  EXPECT_EQ(f->ColArray[2].ColFmt, "%-5.5S");  // the header is the widest text
  EXPECT_EQ(l[0], "");
  EXPECT_TRUE(l[1].startsWith("KAVO Processes for \\KAVO1" + QString(30, ' ') + "2004/09/25 10:11:12"));
  EXPECT_TRUE(l[1].endsWith("Page: 1"));
  EXPECT_EQ(l[2], "     Filters: NONE");
  // Blanks inside header texts become "_"; the padding stays blanks.
  EXPECT_EQ(l[4], "Name  Long_Text Empty ");
  EXPECT_EQ(l[5], QString(158, '='));
  EXPECT_EQ(l[6], "row0  " "t         " "      ");
  // 27 rows a page: the 28th starts page 2 with a form feed.
  int ff = int(l.indexOf(QString(QChar(12))));
  // Six lines come before the first row and each row takes two, so the form feed is at index 6 +
  // 54 = 60.
  EXPECT_EQ(ff, 6 + 27 * 2);
  EXPECT_TRUE(l[ff + 1].endsWith("Page: 2"));
  f->Report_Clipboard_Grid();
  EXPECT_EQ(QApplication::clipboard()->text(), l.join("\r\n"));
  // A line of 200 characters breaks once, after character 160.
  f->Grid->SetCells(1, 1, QString(195, 'x'));
  // The widths were measured while the longest text in this column was its heading of 9
  // characters. They have to be taken again before a line is built from the longer cell.
  f->Report_ResizeColumns_Grid();
  QString out;
  EXPECT_EQ(f->Report_BuildString_Clip(1, out), 2);
  EXPECT_EQ(out.indexOf("\r\n"), 160);
}

TEST(GridFrameReport, PrintedReportRendersToPdf) {
  const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
  // The PDF can be read back only with the external tool, so the test is skipped, not failed,
  // where it is missing.
  if (pdftotext.isEmpty()) GTEST_SKIP() << "pdftotext (poppler-utils) not installed";
  QTemporaryDir dir;
  Form form;
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"Process", 1, 1}, {"Cpu", 1, 2, al_Right}, {"Program", 1, 1}});
  f->Grid_Initialize();
  Fill(f->Grid, {{"$KAVO", "3", "JQKAVO"}, {"$TCP1", "12", "JQTCP"}, {"$ZZ", "0", "HIDDEN"}});
  f->Grid->SetRowHeights(3, -1);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("report.pdf"));
  printer.setPageOrientation(QPageLayout::Landscape);
  ASSERT_TRUE(f->Report_Print(printer));
  QProcess p;
  // The layout option keeps the columns side by side as printed, and the final dash sends the text
  // to standard output, where it is read below.
  p.start(pdftotext, {"-layout", dir.filePath("report.pdf"), "-"});
  ASSERT_TRUE(p.waitForFinished(30000));
  QString text = QString::fromUtf8(p.readAllStandardOutput());
  EXPECT_TRUE(text.contains("KAVO Processes for \\KAVO1")) << text.toStdString();
  EXPECT_TRUE(text.contains("2004/09/25 10:11:12"));
  EXPECT_TRUE(text.contains("Page: 1"));
  EXPECT_TRUE(text.contains("Filters: NONE"));
  EXPECT_TRUE(text.contains("Process Cpu Program"));
  // Process is 7 wide and Cpu 3, aligned right: two blanks of padding, one between the columns and
  // two before the 3 make the five blanks here. The two-digit 12 leaves four.
  EXPECT_TRUE(text.contains("$KAVO     3 JQKAVO"));
  EXPECT_TRUE(text.contains("$TCP1    12 JQTCP"));
  EXPECT_LT(text.indexOf("$KAVO"), text.indexOf("$TCP1"));
  EXPECT_FALSE(text.contains("HIDDEN"));
}

// ------------------------------------------------------------ resizer

TEST(FormResizer, FramesCreatedLaterTakeTheCurrentRatios) {
  EnsureGuiApp();
  Form form;
  form.resize(800, 600);
  auto* label = new QLabel("Status", &form);
  label->setGeometry(10, 10, 100, 20);
  QFont lf = label->font();
  lf.setPointSize(8);
  label->setFont(lf);
  auto* fixed = new QLabel("Fixed", &form);
  fixed->setGeometry(200, 10, 50, 20);
  // The tag has to be set before InitializeForm, because Registrable is asked when a control is
  // registered, not at each resize.
  SetKavoTag(fixed, 1 << kTagNoResize);
  TFormResizer_KAVO rs(&form);
  rs.ResizeFonts = true;
  // Bounds and font sizes are recorded now, so the labels must already have their design places. A
  // second call would do nothing, which is why a later frame goes through InitializeControl.
  rs.InitializeForm();
  form.resize(1200, 900);
  rs.ResizeAll(0);
  EXPECT_DOUBLE_EQ(ResizeHeightRatio, 1.5);
  EXPECT_EQ(label->geometry(), QRect(15, 15, 150, 30));
  EXPECT_EQ(label->font().pointSize(), 12);
  EXPECT_EQ(fixed->geometry(), QRect(200, 10, 50, 20));
  // The delta is added before scaling: 1.5 x (8 + 4) = 18, then lowered to MaxFontSize. Adding it
  // afterwards would give 12 + 4 = 16.
  rs.ResizeAll(4);
  EXPECT_EQ(label->font().pointSize(), 15);  // 18 lowered to the largest size

  // A frame created now, at its design place.
  auto* f = MakeFrame(&form, "Later_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}}, false, QPoint(20, 40));
  f->Grid->AllowResizeGrid = true;
  f->Grid->AllowResizeFont = true;
  f->Grid_Initialize();
  // Taken before InitializeControl, which scales the controls at once; read afterwards, the
  // expected values would be scaled twice.
  QRect tools = f->KavoGrid_RzBitBtn_Tools->geometry();
  const int header = f->Grid->RowHeights(0);
  // Derives the form's design size from the present one, 900 / 1.5 = 600 by 1200 / 1.5 = 800, then
  // registers the frame and its controls and places them with the current ratios.
  rs.InitializeControl(f);
  // The grid leaves the frame's bottom 20 pixels to its tools row: 150 high.
  EXPECT_EQ(f->Grid->geometry(), QRect(30, 60, 1136, 225));  // 757 x 1.5 rounds to the even 1136
  EXPECT_EQ(f->KavoGrid_RzBitBtn_Tools->geometry(),
            QRect(KavoRound(tools.x() * 1.5), KavoRound(tools.y() * 1.5), KavoRound(tools.width() * 1.5),
                  KavoRound(tools.height() * 1.5)));
  EXPECT_EQ(f->Grid->PageRows, (225 - header) / 18);
  // 8 x 1.5 = 12, although the font delta is still 4: the resizer's entry leaves a grid's font
  // alone, and the frame sets it from its own design size.
  EXPECT_EQ(f->Grid->GridFont().font.pointSize(), 12);
  // Back at the reference size: every control at its recorded bounds.
  form.resize(800, 600);
  rs.ResizeAll(0);
  // At the reference size the label's recorded bounds are set as they are, without multiplying, so
  // no rounding is left from the larger sizes.
  EXPECT_EQ(label->geometry(), QRect(10, 10, 100, 20));
  EXPECT_EQ(label->font().pointSize(), 8);
  EXPECT_EQ(f->Grid->geometry(), QRect(20, 40, 757, 150));
  // A control deleted while registered is skipped from then on.
  delete label;
  form.resize(1000, 750);
  rs.ResizeAll(0);
  // 150 x 1.25 = 187.5 rounds to the even 188, and 757 x 1.25 = 946.25 to 946.
  EXPECT_EQ(f->Grid->geometry(), QRect(25, 50, KavoRound(757 * 1.25), KavoRound(150 * 1.25)));
}

// A frame laid out in a box of a layout-built page: whatever the window's
// ratios, the grid and its counts row lie inside the box, and a page holds
// the rows the grid's height has room for; the resizer's pass over the
// window does not put the grid back at its scaled design size.
TEST(FormResizer, AFrameThatFollowsItsBoxStaysInsideItThroughResizes) {
  EnsureGuiApp();
  Form form;
  form.resize(800, 600);
  auto* box = new QWidget(&form);
  box->setObjectName("Box");
  box->setGeometry(10, 10, 400, 300);
  TFormResizer_KAVO rs(&form);
  rs.InitializeForm();
  form.resize(1200, 900);
  rs.ResizeAll(0);
  ASSERT_EQ(box->geometry(), QRect(15, 15, 600, 450));
  // The layout comes after the box was registered and scaled once. The box itself is not managed
  // by a layout, so the resizer still sets its bounds on later passes.
  auto* l = new QVBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  auto* f = MakeFrame(box, "Box_KavoGrid", {{"Name", 1, 1}, {"Busy", 1, 2}});
  f->Grid->AllowResizeGrid = true;
  f->Grid->AllowResizeFont = true;
  f->Grid->DisplayTools = true;
  f->Grid_Initialize();
  rs.InitializeControl(f);
  ASSERT_GT(f->Grid->width(), box->width());  // the design size scaled by 1.5 overruns the box
  // FollowBox is called once InitializeControl has scaled the frame to its design size. From then
  // on the box decides the size, and the resizer leaves the frame to the layout that manages it.
  f->FollowBox();
  l->addWidget(f);
  form.show();
  auto inside = [&](const char* when) {
    // Layout changes and the resizes that follow arrive as events. They are carried out here
    // first, or the rectangles below would be those of the previous window size.
    l->activate();
    QApplication::processEvents();
    const QRect inBox(QPoint(0, 0), box->size());
    // The controls are mapped into the box's coordinates, so the comparison does not depend on
    // which widget is their parent.
    const QRect grid(f->Grid->mapTo(box, QPoint(0, 0)), f->Grid->size());
    const QRect counts(f->RzPanel_Counts->mapTo(box, QPoint(0, 0)), f->RzPanel_Counts->size());
    const QRect tools(f->KavoGrid_RzBitBtn_Tools->mapTo(box, QPoint(0, 0)), f->KavoGrid_RzBitBtn_Tools->size());
    EXPECT_TRUE(inBox.contains(grid)) << when << " grid " << grid.x() << "," << grid.y() << " " << grid.width() << "x"
                                      << grid.height() << " box " << box->width() << "x" << box->height();
    EXPECT_TRUE(inBox.contains(counts)) << when;
    EXPECT_TRUE(inBox.contains(tools)) << when;
    EXPECT_TRUE(f->RzPanel_Counts->isVisible() && f->Grid->isVisible() && f->KavoGrid_RzBitBtn_Tools->isVisible())
        << when;
    // QRect's bottom is the last row inside the rectangle, so a counts row directly below the grid
    // starts one pixel after it.
    EXPECT_GE(counts.top(), grid.bottom()) << when;
    EXPECT_GE(grid.width(), box->width() - 2) << when;  // the grid takes the box's width
    EXPECT_EQ(f->Grid->PageRows, std::max((grid.height() - f->Grid->RowHeights(0)) / f->Grid->DefaultRowHeight(), 2))
        << when;
  };
  inside("at 1.5");
  form.resize(800, 600);
  rs.ResizeAll(0);
  ASSERT_EQ(box->geometry(), QRect(10, 10, 400, 300));
  inside("back at the design size");
  // Different ratios for width and height, 0.8 and 0.5, make the box 320 by 150. A mix-up of the
  // two would push the grid out of it.
  form.resize(640, 300);
  rs.ResizeAll(0);
  inside("at 0.8 by 0.5");
  // The grid's font still follows the window's height ratio.
  form.resize(1600, 1200);
  rs.ResizeAll(0);
  inside("at 2");
  // Twice the design size of 8 would be 16, so the upper limit of 15 decides.
  EXPECT_EQ(f->Grid->GridFont().font.pointSize(), std::min(15, KavoRound(f->DesignFontSize * 2.0)));
}

TEST(FormResizer, OwnerChecks) {
  EnsureGuiApp();
  EXPECT_THROW(TFormResizer_KAVO(nullptr), EResizerException);
  QObject notAControl;
  // The braces are needed: with parentheses this would declare a reference named notAControl
  // instead of constructing a resizer. The owner is not null here, so it is the cast to a widget
  // that fails.
  EXPECT_THROW(TFormResizer_KAVO{&notAControl}, EResizerException);
}

// ------------------------------------------------------------- paging

struct PagedFrame {
  // A dataset-mode frame filled with numbered records and paged ten at a time. The form owns the
  // frame, so destroying this struct deletes both.
  Form form;
  TFrKavoGrid* f;
  explicit PagedFrame(int records) {
    f = MakeFrame(&form, "P_KavoGrid", {{"Rec", 1, 1}, {"Name", 1, 1}}, true);
    f->Grid_Initialize();
    f->Grid->ClearmDataBase();
    auto* m = f->Grid->mData();
    for (int i = 1; i <= records; ++i) {
      m->Append();
      // Zero padding makes the text order equal the numeric order, so sorting this text column in
      // descending order really starts with the highest record.
      m->SetField("Col_0", QString("%1").arg(i, 5, 10, QChar('0')));
      m->SetField("Col_1", i % 3 == 0 ? "three" : "other");
      m->Post();
      f->Grid->AddNewRec();
    }
    f->RecordsAvailable = f->RecordsShown = records;
    bool resize = true;
    // Room for eleven rows of 18 below the heading. One of them is the spare row, which leaves ten
    // records on a page.
    f->FrameCanResize(f, 757, f->Grid->RowHeights(0) + 18 * 11, resize);
    f->Grid_Filter_Display();
  }
  // The records a page shows (the last grid row is the spare one).
  std::vector<int> Page() const {
    // A blank row would read as 0, so a short last page must come with fewer grid rows for its
    // list to match.
    std::vector<int> v;
    for (int r = 1; r < f->Grid->RowCount() - 1; ++r) v.push_back(f->Grid->Cells(0, r).toInt());
    return v;
  }
};

TEST(GridFramePaging, PagingThroughTenThousandRowsShowsEachPageInOrder) {
  PagedFrame p(10000);
  TFrKavoGrid* f = p.f;
  const int per = f->Grid->PageRows - 1;
  ASSERT_EQ(per, 10);
  // The scroll bar counts records, not pages: its value is the number, from 1, of the record in
  // the first row, and a page step moves it by ten.
  EXPECT_EQ(f->ScrollBar->maximum(), 10000);
  EXPECT_EQ(f->ScrollBar->pageStep(), per);
  EXPECT_EQ(f->RzPanel_Count->text(), "10,000 ");
  int pos = 1;
  std::vector<int> seen;
  while (true) {
    std::vector<int> page = p.Page();
    std::vector<int> want;
    for (int r = pos; r < pos + per && r <= 10000; ++r) want.push_back(r);
    ASSERT_EQ(page, want) << "page at " << pos;
    seen.insert(seen.end(), page.begin(), page.end());
    // The last page starts at 9991, where 9991 + 10 passes the end. Stopping before another step
    // leaves pos there for the checks after the loop.
    if (pos + per > 10000) break;
    f->ScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    pos += per;
    ASSERT_EQ(f->ScrollBar->value(), pos);
  }
  EXPECT_EQ(seen.size(), 10000u);
  EXPECT_EQ(seen.back(), 10000);
  EXPECT_EQ(f->Grid->RowHeights(f->Grid->RowCount() - 1), 0);  // the spare row
  // Back up one page, and one row with the wheel.
  f->ScrollBar->triggerAction(QAbstractSlider::SliderPageStepSub);
  EXPECT_EQ(p.Page().front(), pos - per);
  bool handled = false;
  f->GridMouseWheelDown(Qt::NoModifier, QPoint(), handled);
  EXPECT_TRUE(handled);
  // One wheel notch moves by a single record, from 9981 to 9982, and the next one up takes it
  // back.
  EXPECT_EQ(p.Page().front(), pos - per + 1);
  f->GridMouseWheelUp(Qt::NoModifier, QPoint(), handled);
  EXPECT_EQ(p.Page().front(), pos - per);
}

TEST(GridFramePaging, WithAFilterThePagesHoldTheShownRecords) {
  PagedFrame p(1000);
  TFrKavoGrid* f = p.f;
  f->OpenSortFilter(1);
  f->Filter_Edit_Str->setText("three");
  f->Grid_Filter_Set(1);
  ASSERT_TRUE(f->Grid->FilterActive);
  EXPECT_EQ(f->RecordsShown, 333);
  // Entry 0 is unused so that the scroll bar's value indexes the list directly: 333 matches need
  // 334 entries, and shown record 1 is record 3.
  EXPECT_EQ(f->ShownRecordList.size(), 334u);
  EXPECT_EQ(f->ShownRecordList[1], 3);
  EXPECT_EQ(f->ScrollBar->maximum(), 333);
  EXPECT_EQ(p.Page(), (std::vector<int>{3, 6, 9, 12, 15, 18, 21, 24, 27, 30}));
  f->ScrollBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(p.Page(), (std::vector<int>{33, 36, 39, 42, 45, 48, 51, 54, 57, 60}));
  f->ScrollBar->setSliderPosition(333);
  f->ScrollBar->triggerAction(QAbstractSlider::SliderMove);
  // Shown record 333 is record 999, the last match, so the page holds one row.
  EXPECT_EQ(p.Page(), (std::vector<int>{999}));
  // Sorting with a filter active re-applies it and goes back to the start.
  f->SortDescending(0);
  EXPECT_EQ(f->ScrollBar->value(), 1);
  EXPECT_EQ(p.Page().front(), 999);
  EXPECT_EQ(p.Page()[1], 996);
}

TEST(GridFrameMouse, SelectionColumnMarksRowsAndRecords) {
  Form form;
  form.resize(900, 400);
  auto* f = MakeFrame(&form, "P_KavoGrid", {{"X", 1, 0}, {"Rec", 1, 1}}, true);
  f->Grid->HasXColumn = true;
  f->Grid_Initialize();
  f->Grid->ClearmDataBase();
  for (int i = 1; i <= 5; ++i) {
    f->Grid->mData()->Append();
    f->Grid->mData()->SetField("Col_1", QString::number(i));
    f->Grid->AddNewRec();
  }
  f->RecordsAvailable = f->RecordsShown = 5;
  bool resize = true;
  f->FrameCanResize(f, 757, 170, resize);
  f->Grid_Filter_Display();
  form.show();
  QHeaderView* h = f->Grid->horizontalHeader();
  // The handlers expect grid coordinates, so points of the header and of the viewport are mapped
  // to the grid before use.
  QPoint head = h->mapTo(f->Grid, QPoint(h->sectionViewportPosition(0) + 3, 3));
  int passed = 0;
  // The screen's own handler has to be called as well when the frame deals with the click itself.
  f->OnMouseDown = [&](TFrKavoGrid*, Qt::MouseButton, Qt::MouseButtons, int, int) { ++passed; };
  f->GridMouseDown(Qt::LeftButton, Qt::LeftButton, head.x(), head.y());
  EXPECT_EQ(passed, 1);
  QString mark;
  for (int i = 1; i <= 5; ++i) {
    // The mark is read from the records too, not just from the cells: a page loaded later takes
    // its marks from the dataset.
    f->Grid->mData()->SetRecNo(i);
    f->Grid->mData()->FieldByName("Col_0", &mark);
    EXPECT_EQ(mark, "X") << i;
  }
  EXPECT_EQ(f->Grid->Cells(0, 1), "X");
  // A right click on a data cell of the column clears that row and its record.
  QRect cell = f->Grid->visualRect(f->Grid->model()->index(1, 0));
  QPoint at = f->Grid->viewport()->mapTo(f->Grid, cell.center());
  ASSERT_EQ(f->CellAt(at.x(), at.y()), QPoint(0, 2));
  f->GridMouseDown(Qt::RightButton, Qt::RightButton, at.x(), at.y());
  EXPECT_EQ(f->Grid->Cells(0, 2), "");
  // With this grid unfiltered and on its first page, grid row 2 shows record 2, so the cleared
  // mark is looked up there.
  f->Grid->mData()->SetRecNo(2);
  f->Grid->mData()->FieldByName("Col_0", &mark);
  EXPECT_EQ(mark, "");
  // Hint of the header of the selection column.
  f->GridMouseMove(Qt::NoButton, head.x(), head.y());
  EXPECT_TRUE(f->Grid->GetHintCell(0, 0).contains("Left Mouse = Select ALL"));
}

}  // namespace
