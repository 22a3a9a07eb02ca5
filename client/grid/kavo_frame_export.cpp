// The frame's exports: tab-delimited and HTML files, the fixed-width report on
// the clipboard and the printed report, each from the grid's rows (grid mode)
// or from every record of the row dataset (dataset mode, which puts the
// visible page back afterwards).
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include "client/grid/kavo_frame.h"

namespace {
// A column is left out when it is invisible, marked as non-export, or has a negative format.
// TdfLine and Report_BuildString both ask here, so the tab-delimited files and the reports leave
// out the same columns.
bool Exported(const TKavoGrid* g, int c) {
  return !g->ColIsInvisibleO(g->IdColGet(c)) && !g->ColIsNonExport(c) && g->GetColFormat(c) >= 0;
}
// Puts a cell on one line: "a\r\nb" becomes "a b". Trimming comes first, so line ends at the edges
// of the text leave no blank behind.
QString CleanCell(QString t) {
  t = t.trimmed();
  t.replace('\r', ' ');
  t.remove('\n');
  return t;
}
// "%-W.WS" / "%W.WS": padded with blanks to exactly W (on the left unless
// "-") and cut to W.
QString FormatCol(const QString& text, const TColArray_def& d) {
  // Only the start of ColFmt is read; the width comes from ColWidth. With width 5, "abc" becomes
  // "abc  " for "%-5.5S" and "  abc" for "%5.5S", and "abcdefg" is cut to "abcde".
  bool left = d.ColFmt.startsWith("%-");
  QString t = text.left(d.ColWidth);
  return left ? t.leftJustified(d.ColWidth, ' ') : t.rightJustified(d.ColWidth, ' ');
}
}  // namespace

// RowCount includes the heading row, so the grid holds nothing when there is at most one data row
// and that row is empty.
bool TFrKavoGrid::GridShowsNothing() const { return Grid->RowCount() <= 2 && Grid->RowIsEmpty(1); }

QString TFrKavoGrid::TimeStamp() const {
  return (Now ? Now() : QDateTime::currentDateTime()).toString("yyyy/MM/dd HH:mm:ss");
}

// Without a handler the prefix is a non-breaking space. TdfLine adds it outside trimmed(), which
// would strip it as white space.
QString TFrKavoGrid::ExportPrefix() const {
  return OnExportTDF ? OnExportTDF(const_cast<TFrKavoGrid*>(this)) : QString(QChar(0xA0));
}

// The file is opened without text mode, so each "\r\n" reaches it unchanged. A short write counts
// as a failure, just like a file that cannot be opened.
bool TFrKavoGrid::WriteLines(const QString& fileName, const QStringList& lines) {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray out;
  for (const QString& l : lines) out += l.toLatin1() + "\r\n";
  bool ok = f.write(out) == out.size();
  f.close();
  return ok;
}

// Swaps the tool pages for the progress label and bar. Each call needs a matching
// ExportProgressEnd, on failure paths too, or the pages stay hidden.
void TFrKavoGrid::ExportProgressBegin(int total) {
  EnsureToolContents();
  Tool_PageControl->hide();
  RzLabel_Exporting->setText("Exporting Grid");
  RzLabel_Exporting->show();
  // The maximum is kept at 1 or more because a range of 0 to 0 turns a Qt progress bar into a busy
  // indicator.
  RzProgressBar_Export->setRange(0, std::max(1, total));
  RzProgressBar_Export->setValue(0);
  RzProgressBar_Export->show();
}

void TFrKavoGrid::ExportProgressEnd() {
  EnsureToolContents();
  RzLabel_Exporting->hide();
  RzProgressBar_Export->hide();
  Tool_PageControl->show();
  Tool_Panel->hide();
}

// Shrinks the grid to a single data row and has the row handler fill it with record recNo. This
// destroys the visible page, so callers finish with PutPageBack. False means there is no handler
// or it refused the record, and the row must then not be used.
bool TFrKavoGrid::LoadRecordIntoFirstRow(int recNo) {
  Grid->SetRowCount(Grid->FixedRows() + 1);
  Grid->ClearFirstRow();
  return Grid->OnLoadRow && Grid->OnLoadRow(Grid, Grid->FixedRows(), QByteArray(), recNo);
}

// The rows are refilled first, so that the counts, column widths and row heights are worked out
// with the page in place and not with the last single record.
void TFrKavoGrid::PutPageBack() {
  RefillPage(1);
  Grid_Display_Counts();
  Grid->AdjustColumnWides();
  Grid->AdjustRowHeights();
}

int TFrKavoGrid::ExportTotal() const { return Grid->DatasetMode ? RecordsAvailable : Grid->RowCount() - 1; }

// ------------------------------------------------------------ tab-delimited

namespace {
// Builds system name, tab, then each exported cell followed by a tab, so the line also ends in a
// tab. Cells of format 5 get the prefix in front, in the heading row as well.
QString TdfLine(const TKavoGrid* g, int r, const QString& system, const QString& prefix) {
  QString l = system.trimmed() + "\t";
  for (int c = 0; c < g->ColCount(); ++c) {
    if (!Exported(g, c)) continue;
    if (g->GetColFormat(c) == 5) l += prefix;
    l += g->Cells(c, r).trimmed() + "\t";
  }
  l.replace('\r', ' ');
  l.remove('\n');
  return l;
}
}  // namespace

bool TFrKavoGrid::ExportGridTDF_Grid(const QString& fileName) {
  EnsureToolContents();
  if (GridShowsNothing()) return false;
  QString prefix = ExportPrefix();
  QStringList lines;
  ExportProgressBegin(ExportTotal());
  // A checked box starts the loop at row 1 and so leaves the headings out; unchecked, row 0 is
  // written first.
  for (int r = RzCheckBox_Headings->isChecked() ? 1 : 0; r < Grid->RowCount(); ++r) {
    RzProgressBar_Export->setValue(r);
    // Row 0 is exempt from the empty test, so a heading line that was asked for is kept unless it
    // is hidden.
    if (Grid->RowIsHidden(r) || (r > 0 && Grid->RowIsEmpty(r))) continue;
    lines << TdfLine(Grid, r, SystemName, prefix);
  }
  bool ok = WriteLines(fileName, lines);
  ExportProgressEnd();
  return ok;
}

bool TFrKavoGrid::ExportGridTDF_mData(const QString& fileName) {
  EnsureToolContents();
  if (GridShowsNothing()) return false;
  QString prefix = ExportPrefix();
  QStringList lines;
  if (!RzCheckBox_Headings->isChecked()) lines << TdfLine(Grid, 0, SystemName, prefix);
  ExportProgressBegin(ExportTotal());
  // Painting stays off while single records pass through the first data row, and comes back only
  // after PutPageBack, so the user does not see them flicker by.
  Grid->setUpdatesEnabled(false);
  for (int i = 1; i <= RecordsAvailable; ++i) {
    RzProgressBar_Export->setValue(i);
    // The record was loaded at row FixedRows() and is read from row 1, so this relies on the grid
    // having exactly one fixed row.
    if (LoadRecordIntoFirstRow(i)) lines << TdfLine(Grid, 1, SystemName, prefix);
  }
  bool ok = WriteLines(fileName, lines);
  PutPageBack();
  Grid->setUpdatesEnabled(true);
  ExportProgressEnd();
  return ok;
}

// --------------------------------------------------------------------- HTML

bool TFrKavoGrid::ExportGridHTML_Grid(const QString& fileName) {
  EnsureToolContents();
  if (GridShowsNothing()) return false;
  QString t = RzEdit_HTML->text().trimmed();
  Grid->HtmlBorder = 1;
  Grid->HtmlTitle = t.isEmpty() ? "Created at " + TimeStamp() : t + " at " + TimeStamp();
  QByteArray page = Grid->Contents2HTML();
  QFile f(fileName);
  // The write is tried only if the open succeeded, and it must take the whole page for the export
  // to count as done.
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(page) == page.size();
  f.close();
  Tool_Panel->hide();
  return ok;
}

bool TFrKavoGrid::ExportGridHTML_mData(const QString& fileName) {
  EnsureToolContents();
  if (GridShowsNothing()) return false;
  QString t = RzEdit_HTML->text().trimmed();
  QString title = t.isEmpty() ? "Created at " + TimeStamp() : t + " at " + TimeStamp();
  ExportProgressBegin(ExportTotal());
  Grid->setUpdatesEnabled(false);
  // The grid walks the records through the row handler in its first data
  // row; the frame then puts its visible page back.
  Grid->SetRowCount(Grid->FixedRows() + 1);
  // Built while painting is off, and before PutPageBack, since the walk over the records
  // overwrites the first data row.
  QByteArray body = Grid->DatasetContents2HTML(title, clBtnFace);
  QFile f(fileName);
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(body) == body.size();
  f.close();
  PutPageBack();
  Grid->setUpdatesEnabled(true);
  ExportProgressEnd();
  return ok;
}

// ------------------------------------------------------------------ reports

void TFrKavoGrid::Report_ResizeColumns_Grid() {
  // ColArray is indexed by grid column and also has entries for columns that are not exported, so
  // Report_BuildString can look up a width by the same index it uses for the cell.
  ColArray.assign(size_t(Grid->ColCount()), TColArray_def());
  for (int c = 0; c < Grid->ColCount(); ++c) {
    // The width is that of the longest cleaned text in the rows that will be printed, heading
    // included. A left-aligned column whose longest text has 12 characters gets "%-12.12S".
    int w = 0;
    for (int r = 0; r < Grid->RowCount(); ++r)
      if (!Grid->RowIsHidden(r) && (r == 0 || !Grid->RowIsEmpty(r))) w = std::max(w, int(CleanCell(Grid->Cells(c, r)).size()));
    ColArray[size_t(c)].ColWidth = w;
    ColArray[size_t(c)].ColFmt =
        QString("%") + (Grid->GetAlignCol(c) == al_Left ? "-" : "") + QString::number(w) + "." + QString::number(w) + "S";
  }
}

// The widths must be known before the first line is built, so the records are walked once here
// just to measure them. Report_Lines then loads each one a second time to print it.
void TFrKavoGrid::Report_ResizeColumns_mData() {
  EnsureToolContents();
  ColArray.assign(size_t(Grid->ColCount()), TColArray_def());
  std::vector<int> w(size_t(Grid->ColCount()), 0);
  for (int c = 0; c < Grid->ColCount(); ++c) w[size_t(c)] = int(CleanCell(Grid->Cells(c, 0)).size());
  RzLabel_Exporting->setText("Formatting Grid Data");
  for (int i = 1; i <= RecordsAvailable; ++i) {
    RzProgressBar_Export->setValue(i);
    if (!LoadRecordIntoFirstRow(i)) continue;
    for (int c = 0; c < Grid->ColCount(); ++c) w[size_t(c)] = std::max(w[size_t(c)], int(Grid->Cells(c, 1).trimmed().size()));
  }
  RzLabel_Exporting->setText("Exporting Grid");
  for (int c = 0; c < Grid->ColCount(); ++c) {
    int n = w[size_t(c)];
    ColArray[size_t(c)].ColWidth = n;
    ColArray[size_t(c)].ColFmt =
        QString("%") + (Grid->GetAlignCol(c) == al_Left ? "-" : "") + QString::number(n) + "." + QString::number(n) + "S";
  }
}

// Each exported cell takes its column width plus one blank, so widths of 5 and 8 give 15
// characters in every row and the columns line up. The result is the number of 158-character lines
// the text counts for: 300 characters give 300 / 158 + 1 = 2.
int TFrKavoGrid::Report_BuildString(int row, QString& out) const {
  out.clear();
  for (int c = 0; c < Grid->ColCount() && c < int(ColArray.size()); ++c) {
    if (!Exported(Grid, c)) continue;
    QString t = CleanCell(Grid->Cells(c, row));
    // Blanks inside a heading become underscores, so "Unit Price" reads as one word, "Unit_Price",
    // in the blank-separated report.
    if (row < Grid->FixedRows()) t.replace(' ', '_');
    out += FormatCol(t, ColArray[size_t(c)]) + " ";
  }
  return int(out.size()) / 158 + 1;
}

// Cuts the line into pieces of 160 joined by "\r\n". A line of 400 gives pieces of 160, 160 and
// 80, in all 404 characters with the breaks, and 404 / 161 + 1 = 3 lines.
int TFrKavoGrid::Report_BuildString_Clip(int row, QString& out) const {
  QString line;
  Report_BuildString(row, line);
  out.clear();
  for (int i = 0; i < line.size(); i += 160) {
    if (i > 0) out += "\r\n";
    out += line.mid(i, 160);
  }
  return int(out.size()) / 161 + 1;
}

// Lists each filtered column with the hint text that Grid_Filter_Set stored for it, for example
// "Qty=Min=none / Max=500 / ".
QString TFrKavoGrid::Report_BuildFilterHdr() const {
  QString s = "     Filters: ";
  bool any = false;
  for (int c = 0; c < Grid->ColCount(); ++c)
    if (Grid->GetFilterInUse(c)) {
      any = true;
      s += Grid->GetColHeader(c).trimmed() + "=" + Grid->GetHintFilter(c).trimmed() + " / ";
    }
  return any ? s : s + "NONE";
}

// Does the paging for both modes. The caller passes a walker that calls back with the grid row to
// print, so this code need not know whether the row is a real one or a record just loaded.
// ColArray must be filled beforehand, because the heading is built at once.
QStringList TFrKavoGrid::ReportLinesFor(bool clipboard, const std::function<void(const std::function<void(int)>&)>& rows) {
  EnsureToolContents();
  QStringList lines;
  QString heading;
  int headLines = clipboard ? Report_BuildString_Clip(0, heading) : Report_BuildString(0, heading);
  QString title = "KAVO " + GridName.trimmed() + " for " + SystemName.trimmed() + QString(30, ' ') + TimeStamp() +
                  QString(30, ' ') + "Page: ";
  QString filter = Report_BuildFilterHdr();
  const QString eq(158, '='), dash(158, '-');
  // Starting at 100 forces a page heading before the first row. If the walker delivers no row, the
  // result stays empty.
  int counter = 100, page = 0;
  rows([&](int r) {
    // A row adds its own lines plus one for the dashes. With a one-line heading and one-line rows
    // the counter runs 5, 7, 9 and reaches the limit of 59 after 27 rows, which starts the next
    // page.
    if (counter >= 60 - headLines) {
      ++page;
      // Later pages open with a form feed on a line of its own; Report_Print turns it into a new
      // page.
      lines << (page == 1 ? QString() : QString(QChar(12)));
      lines << title + QString::number(page) << filter << QString() << heading << eq;
      counter = 5;
    }
    QString line;
    int n = clipboard ? Report_BuildString_Clip(r, line) : Report_BuildString(r, line);
    lines << line << dash;
    counter += n + 1;
  });
  return lines;
}

// Widths come first in both modes, then the lines. In dataset mode both steps overwrite the first
// data row, so the page is put back once, after the second.
QStringList TFrKavoGrid::Report_Lines(bool clipboard) {
  if (Grid->DatasetMode) {
    Grid->setUpdatesEnabled(false);
    Report_ResizeColumns_mData();
    QStringList l = ReportLinesFor(clipboard, [&](const std::function<void(int)>& each) {
      for (int i = 1; i <= RecordsAvailable; ++i) {
        RzProgressBar_Export->setValue(i);
        if (LoadRecordIntoFirstRow(i)) each(1);
      }
    });
    PutPageBack();
    Grid->setUpdatesEnabled(true);
    return l;
  }
  Report_ResizeColumns_Grid();
  return ReportLinesFor(clipboard, [&](const std::function<void(int)>& each) {
    for (int r = 1; r < Grid->RowCount(); ++r) {
      RzProgressBar_Export->setValue(r);
      if (!Grid->RowIsHidden(r) && !Grid->RowIsEmpty(r)) each(r);
    }
  });
}

// Serves both modes, because Report_Lines itself looks at DatasetMode.
void TFrKavoGrid::Report_Clipboard_Grid() {
  if (GridShowsNothing()) return;
  ExportProgressBegin(ExportTotal());
  QApplication::clipboard()->setText(Report_Lines(true).join("\r\n"));
  ExportProgressEnd();
}
void TFrKavoGrid::Report_Clipboard_mData() { Report_Clipboard_Grid(); }

bool TFrKavoGrid::Report_Print(QPrinter& printer) {
  if (GridShowsNothing()) return false;
  ExportProgressBegin(ExportTotal());
  QStringList lines = Report_Lines(false);
  QPainter p;
  // The progress display is already up, so it has to be taken down before giving up.
  if (!p.begin(&printer)) {
    ExportProgressEnd();
    return false;
  }
  QRect page = p.viewport();
  // A fixed-pitch font sized so that a report line of 158 characters and a
  // page of 62 lines fit the page.
  QFont f(PrinterFontName);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  // A page 4960 pixels high gives 4960 / 62 = 80. If 158 characters then take 7584 pixels on a
  // page 7000 wide, the size shrinks to 80 * 7000 / 7584, cut to 73. It does not go below 4.
  f.setPixelSize(std::max(4, page.height() / 62));
  p.setFont(f);
  double adv = QFontMetricsF(f, &printer).horizontalAdvance(QString(158, 'M'));
  if (adv > page.width()) {
    f.setPixelSize(std::max(4, int(f.pixelSize() * page.width() / adv)));
    p.setFont(f);
  }
  int lh = QFontMetrics(f, &printer).lineSpacing();
  int y = lh;
  // Set to 5 at a title line to cover the title, filter, blank, heading and "=" lines, then
  // counted down by one for each report line.
  int titleLeft = 0;  // lines still to print in bold
  for (const QString& l : lines) {
    QString text = l;
    if (text.startsWith(QChar(12))) {
      printer.newPage();
      y = lh;
      text = text.mid(1);
    }
    if (text.startsWith("KAVO ") && titleLeft == 0) titleLeft = 5;
    QFont lf = f;
    lf.setBold(titleLeft > 0);
    p.setFont(lf);
    for (const QString& part : text.split("\r\n")) {
      p.drawText(0, y, part);
      y += lh;
    }
    if (titleLeft > 0) --titleLeft;
  }
  p.end();
  ExportProgressEnd();
  return true;
}

// ------------------------------------------------------------------ buttons

namespace {
// Returns an empty string when the user cancels, which the buttons take as "do nothing".
QString DefaultAsk(QWidget* owner, const QString& folder, const QString& title, const QString& filter,
                   const QString& ext, const QString& proposed) {
  QFileDialog d(owner, title, folder + "/" + proposed, filter);
  d.setAcceptMode(QFileDialog::AcceptSave);
  d.setDefaultSuffix(ext);
  if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return QString();
  return d.selectedFiles().first();
}
}  // namespace

void TFrKavoGrid::Button_TDFClick() {
  if (GridShowsNothing()) return;
  // The time stamp contains "/" and ":", so the proposal goes through UT_ValidFileName before it
  // is used as a file name.
  QString proposed = UT_ValidFileName(SystemName.trimmed() + " " + GridName.trimmed() + " at " + TimeStamp());
  QString folder = ExportPath.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : ExportPath;
  // AskSaveFileName, when set, replaces the file dialog; the export folder is then not used.
  QString name = AskSaveFileName ? AskSaveFileName("Save to what Tab-separated FileName?", "Text files (*.txt)", "TXT", proposed)
                                 : DefaultAsk(this, folder, "Save to what Tab-separated FileName?", "Text files (*.txt)",
                                              "TXT", proposed);
  if (name.isEmpty()) return;
  bool ok = Grid->DatasetMode ? ExportGridTDF_mData(name) : ExportGridTDF_Grid(name);
  if (!ok && ShowMessage) ShowMessage("Data Export Failed");
}

void TFrKavoGrid::Button_HTMLClick() {
  if (GridShowsNothing()) return;
  QString proposed = UT_ValidFileName(SystemName.trimmed() + " " + GridName.trimmed() + " at " + TimeStamp());
  QString folder = ExportPath.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : ExportPath;
  QString name = AskSaveFileName ? AskSaveFileName("Save to what HTML format FileName?", "HTML files (*.html)", "HTML", proposed)
                                 : DefaultAsk(this, folder, "Save to what HTML format FileName?", "HTML files (*.html)",
                                              "HTML", proposed);
  if (name.isEmpty()) return;
  bool ok = Grid->DatasetMode ? ExportGridHTML_mData(name) : ExportGridHTML_Grid(name);
  if (!ok && ShowMessage) ShowMessage("Data Export Failed");
}

void TFrKavoGrid::Button_PrintClick() {
  if (GridShowsNothing()) return;
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setCopyCount(1);
  // Without an AskPrinter hook the lambda runs on the spot. It answers false when no printer is
  // installed, so no dialog opens and nothing is printed.
  bool go = AskPrinter ? AskPrinter(printer) : [&] {
    if (QPrinterInfo::availablePrinters().isEmpty()) return false;
    QPrintDialog d(&printer, this);
    return d.exec() == QDialog::Accepted;
  }();
  if (go) Report_Print(printer);
}

void TFrKavoGrid::Button_ClipboardClick() {
  if (Grid->DatasetMode) Report_Clipboard_mData();
  else Report_Clipboard_Grid();
}
