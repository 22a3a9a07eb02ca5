// The text viewer of the screens that show a file or a job as lines (View File
// and the spooler's View Job).
#include "client/screens/kavo_text_viewer.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTableWidget>

#include "client/main/kavo_form.h"
#include "client/net/kavo_lib.h"
#include "client/platform/kavo_desktop.h"
#include "client/platform/kavo_mail.h"

namespace {

constexpr int kMinFont = 8, kMaxFont = 16;

// Cuts every kind of white space at the end, tabs included, for print and mail; export and copy
// take the rows as they are.
QString TrimRight(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s.at(n - 1).isSpace()) --n;
  return s.left(n);
}

}  // namespace

// One message object for the whole program, built at the first call. It keeps its content between
// calls, so a caller clears the text before filling it.
TKavoSendMessage& KavoMainSendMessage() {
  static TKavoSendMessage m;
  return m;
}

// Builds the controls on the page, connects them and leaves an empty grid. A load then runs
// BeginLines, AddLine for each line and EndLines. Search marks rows through SetRowFont, and
// Forward and Previous walk those marks from top_. Print, export, mail and copy read the text back
// from the grid through Rows. Clear_Grid comes last because it needs the grid and both count
// panels to exist.
TKavoTextViewer::TKavoTextViewer(TForm_KAVO& form, QWidget* page, const KavoTextViewerTexts& texts, QObject* parent)
    : QObject(parent), T(texts), F(form) {
  const QString x = T.Prefix;
  // Each control gets its prefixed name and its place before the form receives it. The rectangle
  // counts from the control's parent, so a button in a group box is placed from that box's corner.
  auto place = [&](QWidget* w, const QString& name, int l, int t, int wd, int h) {
    w->setObjectName(x + "_" + name);
    w->setGeometry(l, t, wd, h);
    F.ReplaceControl(w);
  };
  auto button = [&](QWidget* parent, const QString& name, const QString& caption, const QString& hint, QRect r) {
    auto* b = new QPushButton(caption, parent);
    place(b, name, r.x(), r.y(), r.width(), r.height());
    b->setToolTip(hint);
    return b;
  };
  auto label = [&](QWidget* parent, const QString& name, const QString& caption, QRect r) {
    auto* l = new QLabel(caption, parent);
    l->setTextFormat(Qt::PlainText);
    place(l, name, r.x(), r.y(), r.width(), r.height());
    return l;
  };
  StringAlignGrid = new QTableWidget(1, 1, page);
  place(StringAlignGrid, "StringAlignGrid", 0, 0, 765, 321);
  StringAlignGrid->setToolTip(T.GridHint);
  StringAlignGrid->horizontalHeader()->hide();
  StringAlignGrid->verticalHeader()->hide();
  StringAlignGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringAlignGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
  StringAlignGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // SetTopRow sets the scroll bar to a row number, which is right only while the bar counts rows
  // and not pixels.
  StringAlignGrid->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  StringAlignGrid->setShowGrid(false);
  StringAlignGrid->setWordWrap(false);
  StringAlignGrid->verticalHeader()->setMinimumSectionSize(4);
  StringAlignGrid->verticalHeader()->setDefaultSectionSize(17);
  // Mouse presses reach the viewport of a table, not the table itself, so the filter sits there.
  StringAlignGrid->viewport()->installEventFilter(this);

  // One row under the grid, above the name row.
  const int y = 323;
  Label_Count = label(page, "Label_Count", "Lines", {4, y + 8, 34, 18});
  Panel_Count = label(page, "Panel_Count", "", {38, y + 8, 80, 18});
  Panel_Count->setFrameShape(QFrame::Panel);
  Panel_Count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* l : {Label_Count, Panel_Count}) l->setToolTip(T.CountHint);

  auto* search = new QGroupBox("Search", page);
  place(search, "GroupBox_Search", 124, y, 420, 34);
  search->setToolTip(T.SearchHint);
  Edit_Search = new QLineEdit(search);
  place(Edit_Search, "Edit_Search", 50, 8, 120, 22);
  Edit_Search->setToolTip("Enter text to search for");
  Button_Search = button(search, "Button_Search", "Search", T.SearchHint, {174, 8, 56, 22});
  BitBtn_Forward = button(search, "BitBtn_Forward", ">", "Display Next", {234, 8, 26, 22});
  BitBtn_Previous = button(search, "BitBtn_Previous", "<", "Display Previous", {262, 8, 26, 22});
  BitBtn_SearchClear = button(search, "BitBtn_SearchClear", "Clear", "Clear Search", {292, 8, 46, 22});
  for (QPushButton* b : {Button_Search, BitBtn_Forward, BitBtn_Previous, BitBtn_SearchClear}) b->setEnabled(false);
  Label_Found = label(search, "Label_Found", "Found", {341, 10, 38, 18});
  Panel_Found = label(search, "Panel_Found", "", {380, 10, 37, 18});
  Panel_Found->setFrameShape(QFrame::Panel);
  Panel_Found->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (QLabel* l : {Label_Found, Panel_Found})
    l->setToolTip("This section will display the number of lines matching the search criteria");

  auto* font = new QGroupBox("Font", page);
  place(font, "GroupBox_Font", 548, y, 92, 34);
  Button_Bigger = button(font, "Button_Bigger", "+", "Make Display Font larger", {36, 8, 26, 22});
  Button_Smaller = button(font, "Button_Smaller", "-", "Make Display Font smaller", {64, 8, 26, 22});
  Button_Export = button(page, "Button_Export", "Export", T.ExportHint, {644, y + 8, 58, 24});
  Button_Export->setEnabled(false);
  Button_Config = button(page, "Button_Config", "Config", T.ConfigHint, {704, y + 8, 58, 24});

  // The export panel.
  RzPanel_ExportTools = new QFrame(page);
  place(RzPanel_ExportTools, "RzPanel_ExportTools", 440, 120, 300, 150);
  RzPanel_ExportTools->setFrameShape(QFrame::Panel);
  RzPanel_ExportTools->setAutoFillBackground(true);
  RzPanel_ExportTools->setToolTip("File export Tools");
  label(RzPanel_ExportTools, "Label_ExportTools", T.ExportPanel, {6, 4, 240, 18});
  Button_Print = button(RzPanel_ExportTools, "Button_Print", T.PrintCaption, "", {20, 30, 220, 24});
  Button_ExportFile = button(RzPanel_ExportTools, "Button_ExportFile", T.ExportFileCaption, "", {20, 58, 220, 24});
  Button_EMail = button(RzPanel_ExportTools, "Button_EMail", T.EMailCaption, T.EMailHint, {20, 86, 220, 24});
  auto* ex_x = button(RzPanel_ExportTools, "RzButton_ExportToolExit", "X", "", {272, 2, 24, 20});
  auto* ex_close = button(RzPanel_ExportTools, "RzButton_ExportToolClose", "Close", "", {220, 118, 70, 24});
  RzPanel_ExportTools->hide();

  // The config panel.
  RzPanel_Config = new QFrame(page);
  place(RzPanel_Config, "RzPanel_Config", 440, 180, 300, 96);
  RzPanel_Config->setFrameShape(QFrame::Panel);
  RzPanel_Config->setAutoFillBackground(true);
  RzPanel_Config->setToolTip("Display Options");
  label(RzPanel_Config, "Label_Config", T.ConfigPanel, {6, 4, 240, 18});
  RzCheckBox_Multi = new QCheckBox("Allow Multi-Byte Character Sets", RzPanel_Config);
  place(RzCheckBox_Multi, "RzCheckBox_Multi", 10, 30, 260, 22);
  RzCheckBox_Multi->setToolTip(
      "When checked will allow Multi-Byte Character sets in display.\rWhen NOT Checked will convert any non-printable "
      "character to ~.\r\rNote: Cannot be changed while screen is requesting data.");
  auto* cf_x = button(RzPanel_Config, "RzButton_ConfigExit", "X", "", {272, 2, 24, 20});
  auto* cf_close = button(RzPanel_Config, "RzButton_ConfigClose", "Close", "", {220, 66, 70, 24});
  RzPanel_Config->hide();

  PopupMenu = new QMenu(page);
  PopupMenu->setObjectName(x + "_PopupMenu");
  F.RegisterControl(PopupMenu);
  QAction* copy = PopupMenu->addAction("Copy to Clipboard");
  copy->setObjectName(x + "_PopupItem_CopytoClipboard");
  F.RegisterControl(copy);

  connect(Button_Search, &QPushButton::clicked, this, [this] { Button_SearchClick(); });
  connect(Edit_Search, &QLineEdit::textChanged, this, [this] { Edit_SearchChange(); });
  // Enter searches and goes no further.
  connect(Edit_Search, &QLineEdit::returnPressed, this, [this] { Button_SearchClick(); });
  connect(BitBtn_Forward, &QPushButton::clicked, this, [this] { BitBtn_ForwardClick(); });
  connect(BitBtn_Previous, &QPushButton::clicked, this, [this] { BitBtn_PreviousClick(); });
  connect(BitBtn_SearchClear, &QPushButton::clicked, this, [this] { BitBtn_SearchClearClick(); });
  connect(Button_Bigger, &QPushButton::clicked, this, [this] { Button_BiggerClick(); });
  connect(Button_Smaller, &QPushButton::clicked, this, [this] { Button_SmallerClick(); });
  connect(Button_Export, &QPushButton::clicked, this, [this] { Button_ExportClick(); });
  connect(Button_Config, &QPushButton::clicked, this, [this] { Button_ConfigClick(); });
  connect(Button_Print, &QPushButton::clicked, this, [this] { Button_PrintClick(); });
  connect(Button_ExportFile, &QPushButton::clicked, this, [this] { Button_ExportFileClick(); });
  connect(Button_EMail, &QPushButton::clicked, this, [this] { Button_EMailClick(); });
  for (QPushButton* b : {ex_x, ex_close})
    connect(b, &QPushButton::clicked, this, [this] { RzPanel_ExportTools->hide(); });
  for (QPushButton* b : {cf_x, cf_close})
    connect(b, &QPushButton::clicked, this, [this] { RzPanel_Config->hide(); });
  connect(copy, &QAction::triggered, this, [this] { PopupItem_CopytoClipboardClick(); });
  Clear_Grid();
}

// The trailing blank keeps the right-aligned number off the panel's frame.
QString TKavoTextViewer::CountText(int n) { return LB_IntToStr(n) + " "; }

// Leaves one row with an empty item, which AddLine fills without testing for it. font_size_ is not
// reset, so a size chosen by the user holds for the next text.
void TKavoTextViewer::Clear_Grid() {
  QTableWidget* g = StringAlignGrid;
  g->clearContents();
  g->setRowCount(1);
  g->setColumnCount(1);
  QFont f("Courier New");
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(font_size_);
  g->setFont(f);
  g->setItem(0, 0, new QTableWidgetItem);
  SetRowFont(0, false);
  top_ = 0;
  Panel_Count->clear();
  Panel_Found->clear();
}

// First step of a load. The grid stays hidden until EndLines, so added lines cause no drawing. The
// width goes back to 80 because FitWidth can only widen, and a long line of the last text would
// otherwise keep the column wide.
void TKavoTextViewer::BeginLines() {
  Clear_Grid();
  StringAlignGrid->setColumnWidth(0, 80);
  StringAlignGrid->hide();
  loading_ = true;
  EnableAfterLoad(false);
}

void TKavoTextViewer::FitWidth(const QString& text) {
  const int w = QFontMetrics(StringAlignGrid->font()).horizontalAdvance(text) + 8;
  if (w > StringAlignGrid->columnWidth(0)) StringAlignGrid->setColumnWidth(0, w);
}

// The last row is the empty one waiting for text. It is filled and a new empty row is put below,
// so n lines make n + 1 rows.
void TKavoTextViewer::AddLine(const QString& text) {
  QTableWidget* g = StringAlignGrid;
  const int last = g->rowCount() - 1;
  g->item(last, 0)->setText(text);
  FitWidth(text);
  // The row being filled is already counted: the 100th line finds 99 lines and the empty row, so
  // the panel shows 100.
  if (g->rowCount() % 100 == 0) {
    Panel_Count->setText(CountText(g->rowCount()));
    Panel_Count->repaint();
  }
  g->setRowCount(last + 2);
  g->setItem(last + 1, 0, new QTableWidgetItem);
  SetRowFont(last + 1, false);
}

void TKavoTextViewer::EndLines() {
  QTableWidget* g = StringAlignGrid;
  Panel_Count->setText(CountText(g->rowCount() - 1));
  g->show();
  loading_ = false;
  EnableAfterLoad(true);
  SetTopRow(0);
  Panel_Found->clear();
  g->clearSelection();
  g->setCurrentItem(nullptr);
  g->viewport()->setCursor(Qt::PointingHandCursor);
  g->viewport()->update();
}

void TKavoTextViewer::EnableAfterLoad(bool on) {
  Button_Export->setEnabled(on);
  Button_Config->setEnabled(on);
  if (ConfigMulti) ConfigMulti->setEnabled(on);
}

// Includes the empty last row, so three loaded lines give four entries, the last of them empty. A
// missing item counts as an empty text, which keeps the index equal to the row number.
QStringList TKavoTextViewer::Rows() const {
  QStringList r;
  for (int i = 0; i < StringAlignGrid->rowCount(); ++i) {
    const QTableWidgetItem* it = StringAlignGrid->item(i, 0);
    r << (it ? it->text() : QString());
  }
  return r;
}

// More than one row means a line was added, even an empty one; with a single row its text decides.
bool TKavoTextViewer::HasLines() const {
  return StringAlignGrid->rowCount() > 1 ||
         (StringAlignGrid->item(0, 0) && !StringAlignGrid->item(0, 0)->text().trimmed().isEmpty());
}

// top_ keeps the wanted row even when the scroll bar cannot go that far. With 100 rows and 20 in
// view the bar ends near 80, yet a match in row 95 sets top_ to 95, and the next Forward begins at
// 96. The inner max keeps the clamp's range valid for a grid without rows.
void TKavoTextViewer::SetTopRow(int row) {
  top_ = std::clamp(row, 0, std::max(0, StringAlignGrid->rowCount() - 1));
  StringAlignGrid->verticalScrollBar()->setValue(top_);
}

// A mark is bold and blue for the eye and a flag in UserRole for Marked, so the search needs no
// list of its own. The size comes from the grid's font, which has to be set before this is called.
void TKavoTextViewer::SetRowFont(int row, bool mark) {
  QTableWidgetItem* it = StringAlignGrid->item(row, 0);
  if (!it) return;
  QFont f = StringAlignGrid->font();
  f.setBold(mark);
  it->setFont(f);
  it->setForeground(mark ? QBrush(Qt::blue) : QApplication::palette().brush(QPalette::WindowText));
  it->setData(Qt::UserRole, mark);
}

bool TKavoTextViewer::Marked(int row) const {
  const QTableWidgetItem* it = StringAlignGrid->item(row, 0);
  return it && it->data(Qt::UserRole).toBool();
}

int TKavoTextViewer::FontSize() const {
  const QTableWidgetItem* it = StringAlignGrid->item(0, 0);
  return it ? it->font().pointSize() : StringAlignGrid->font().pointSize();
}

void TKavoTextViewer::Button_SearchClick() {
  const QString text = Edit_Search->text().trimmed().toUpper();
  // Enter gets here even with the button disabled, so a blank text is caught again. The marks of
  // the last search then stay.
  if (text.isEmpty()) return;
  int found = 0, first = -1;
  for (int r = 0; r < StringAlignGrid->rowCount(); ++r) {
    const QTableWidgetItem* it = StringAlignGrid->item(r, 0);
    const bool hit = it && it->text().toUpper().contains(text);
    // Called for misses too, which takes off the marks of the last search.
    SetRowFont(r, hit);
    if (hit) {
      ++found;
      if (first < 0) first = r;
    }
  }
  SetTopRow(first < 0 ? 0 : first);
  Panel_Found->setText(QString::number(found));
}

void TKavoTextViewer::Edit_SearchChange() {
  const bool on = !Edit_Search->text().trimmed().isEmpty();
  for (QPushButton* b : {Button_Search, BitBtn_Forward, BitBtn_Previous, BitBtn_SearchClear}) b->setEnabled(on);
}

// Starts below top_, so right after a search it goes to the second match. There is no wrap: after
// the last match nothing moves.
void TKavoTextViewer::BitBtn_ForwardClick() {
  for (int r = top_ + 1; r < StringAlignGrid->rowCount(); ++r)
    if (Marked(r)) {
      SetTopRow(r);
      return;
    }
}

void TKavoTextViewer::BitBtn_PreviousClick() {
  for (int r = top_ - 1; r >= 0; --r)
    if (Marked(r)) {
      SetTopRow(r);
      return;
    }
}

void TKavoTextViewer::BitBtn_SearchClearClick() {
  for (int r = 0; r < StringAlignGrid->rowCount(); ++r) SetRowFont(r, false);
  SetTopRow(0);
  {
    // Keeps clear() from reaching Edit_SearchChange; the buttons are disabled by hand below.
    const QSignalBlocker b(Edit_Search);
    Edit_Search->clear();
  }
  Panel_Found->clear();
  for (QPushButton* b : {Button_Search, BitBtn_Forward, BitBtn_Previous, BitBtn_SearchClear}) b->setEnabled(false);
}

// Changes the size by delta points and the row height by as many pixels: from 17 pixels, two steps
// up give 19. A step past 8 or 16 points changes nothing. font_size_ carries the new size over to
// the next Clear_Grid, which leaves the row height alone too, so the two stay in step.
void TKavoTextViewer::StepFont(int delta) {
  const int size = FontSize();
  if ((delta > 0 && size >= kMaxFont) || (delta < 0 && size <= kMinFont)) return;
  font_size_ = size + delta;
  QFont f = StringAlignGrid->font();
  f.setPointSize(font_size_);
  StringAlignGrid->setFont(f);
  // Each item has a font of its own, which the grid's font does not override, so all are set again
  // with their marks kept.
  for (int r = 0; r < StringAlignGrid->rowCount(); ++r) SetRowFont(r, Marked(r));
  QHeaderView* v = StringAlignGrid->verticalHeader();
  v->setDefaultSectionSize(v->defaultSectionSize() + delta);
  StringAlignGrid->resizeColumnToContents(0);
}

void TKavoTextViewer::Button_BiggerClick() { StepFont(1); }

void TKavoTextViewer::Button_SmallerClick() { StepFont(-1); }

// The two panels overlap: this one covers 120 to 270 from the page's top, the config panel 180 to
// 276. Raising puts the one just opened in front.
void TKavoTextViewer::Button_ExportClick() {
  RzPanel_ExportTools->raise();
  RzPanel_ExportTools->setVisible(!RzPanel_ExportTools->isVisible());
}

void TKavoTextViewer::Button_ConfigClick() {
  RzPanel_Config->raise();
  RzPanel_Config->setVisible(!RzPanel_Config->isVisible());
}

// Draws the whole text afresh each time and changes nothing in the grid, so the preview can call
// it as often as it needs. False when the painter cannot start or end on the printer.
bool TKavoTextViewer::PrintRows(QPrinter& printer) const {
  QPainter p;
  if (!p.begin(&printer)) return false;
  QFont f(F.Settings.FontPrinter);
  f.setStyleHint(QFont::TypeWriter);
  f.setPointSize(8);
  p.setFont(f);
  const int lh = QFontMetrics(f, &printer).lineSpacing();
  const int bottom = p.viewport().height();
  // y is a baseline, not a top edge, so the first line sits one line height down. With a line
  // height of 50 and a page of 120, baselines fall at 50 and 100, and the third line, at 150,
  // opens a new page.
  int y = lh;
  QStringList lines{" "};
  for (const QString& r : Rows()) lines << TrimRight(r);
  for (const QString& l : lines) {
    if (y > bottom) {
      printer.newPage();
      y = lh;
    }
    p.drawText(0, y, l);
    y += lh;
  }
  return p.end();
}

void TKavoTextViewer::Button_PrintClick() {
  if (!HasLines()) return;
  QPrinter printer;
  printer.setCopyCount(1);
  printer.setPageOrientation(QPageLayout::Landscape);
  // A set AskPrinter takes the place of the preview and of the test for printers; false from it
  // prints nothing.
  if (AskPrinter) {
    if (AskPrinter(printer)) PrintRows(printer);
    return;
  }
  if (QPrinterInfo::availablePrinters().isEmpty()) return;
  QPrintPreviewDialog d(&printer, StringAlignGrid->window());
  connect(&d, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* pr) { PrintRows(*pr); });
  d.exec();
}

void TKavoTextViewer::Button_ExportFileClick() {
  const QString proposed = T.ProposedFile + (ProposedName ? ProposedName().trimmed() : QString());
  QString folder = F.G_Export_Path;
  if (folder.isEmpty()) folder = LB_GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY);
  const QString title = "Save to what FileName?", filter = "Text files (*.txt)";
  QString name = AskSaveFileName
                     ? AskSaveFileName(title, proposed, filter, folder)
                     : QFileDialog::getSaveFileName(StringAlignGrid->window(), title, folder + "/" + proposed, filter);
  if (name.isEmpty()) return;
  // REPORT becomes REPORT.TXT, while REPORT.LST keeps its ending.
  if (QFileInfo(name).suffix().isEmpty()) name += ".TXT";
  QFile out(name);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    LB_ShowMessage("Could not write the file", name);
    return;
  }
  const bool multi = RzCheckBox_Multi->isChecked();
  // UTF-8 can hold every character; Latin-1 writes one byte for each and loses those outside its
  // range. The rows keep their trailing blanks here.
  for (const QString& r : Rows()) out.write((multi ? r.toUtf8() : r.toLatin1()) + "\r\n");
}

void TKavoTextViewer::Button_EMailClick() {
  RzPanel_ExportTools->hide();
  if (!HasLines()) return;
  TKavoSendMessage& m = KavoMainSendMessage();
  // The message object is shared and may still hold the lines of an earlier mail.
  m.MessageText.clear();
  QStringList rows;
  for (const QString& r : Rows()) rows << TrimRight(r);
  m.MessageText = MailLines ? MailLines(rows) : rows;
  m.Send();
}

void TKavoTextViewer::PopupItem_CopytoClipboardClick() {
  QTableWidget* g = StringAlignGrid;
  const QList<QTableWidgetSelectionRange> sel = g->selectedRanges();
  const QStringList rows = Rows();
  int top = 0, bottom = int(rows.size()) - 1;
  if (!sel.isEmpty()) {
    // The grid allows one contiguous block, so the first range is the whole selection. Without
    // one, all rows are copied, the empty last one included.
    top = sel.first().topRow();
    bottom = sel.first().bottomRow();
  }
  QString text;
  for (int r = top; r <= bottom && r < rows.size(); ++r) text += rows[r] + "\r\n";
  QApplication::clipboard()->setText(text);
  g->clearSelection();
}

bool TKavoTextViewer::eventFilter(QObject* o, QEvent* e) {
  if (o == StringAlignGrid->viewport() && e->type() == QEvent::MouseButtonPress) {
    const auto* me = static_cast<QMouseEvent*>(e);
    // True ends the event here, so the table does not see the press and the selection to be copied
    // stays. A left press goes on to the table.
    if (me->button() != Qt::LeftButton) {
      PopupMenu->popup(me->globalPosition().toPoint());
      return true;
    }
  }
  return QObject::eventFilter(o, e);
}
