// The error lookup of the configuration screen's "Error Lookup" tab.
#include "client/main/kavo_errors.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSaveFile>
#include <QTextStream>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"

namespace {
// The grid's top on the tab, below the edits and buttons (design pixels).
constexpr int kGridTop = 78;

// Digits only: a sign, a point or an inner blank makes it a keyword, and so does an empty string.
bool WholeNumber(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (!c.isDigit()) return false;
  return true;
}
// The form in which keys and systems are compared: case and outer blanks do not count, so a key
// padded by ErrorKey() still equals what was typed.
QString Norm(const QString& s) { return s.trimmed().toUpper(); }
}  // namespace

// Prepares the edits and buttons only. The grid arrives later through CER_Created(), which is why
// the button handlers test CER first. If one of the nine controls is missing, nothing is laid out
// or connected.
TKavoErrorLookup::TKavoErrorLookup(TForm_KAVO& form) : QObject(&form), form_(form) {
  CER_RzEdit_Error = form.C<QLineEdit>("CER_RzEdit_Error");
  CER_RzEdit_System = form.C<QLineEdit>("CER_RzEdit_System");
  CER_RzEdit_Text = form.C<QLineEdit>("CER_RzEdit_Text");
  CER_RzButton_Get_Errors = form.C<QPushButton>("CER_RzButton_Get_Errors");
  CER_RzButton_All_Errors = form.C<QPushButton>("CER_RzButton_All_Errors");
  CER_RzButton_Update = form.C<QPushButton>("CER_RzButton_Update");
  CER_RzButton_Delete = form.C<QPushButton>("CER_RzButton_Delete");
  CER_RzButton_Clear = form.C<QPushButton>("CER_RzButton_Clear");
  CER_RzPanel_Loading = form.C<QLabel>("CER_RzPanel_Loading");
  if (!CER_RzEdit_Error || !CER_RzEdit_System || !CER_RzEdit_Text || !CER_RzButton_Get_Errors ||
      !CER_RzButton_All_Errors || !CER_RzButton_Update || !CER_RzButton_Delete || !CER_RzButton_Clear ||
      !CER_RzPanel_Loading)
    return;
  CER_RzButton_Get_Errors->setText("Show Error");
  CER_RzButton_Get_Errors->setToolTip("show all errors the same as \"Error / Keyword\" above");
  CER_RzButton_All_Errors->setText("Show All Errors");
  CER_RzButton_All_Errors->setToolTip("Display all errors in both System and User error files");
  CER_RzButton_Update->setText("Update/Add");
  CER_RzButton_Delete->setText("Delete");
  CER_RzButton_Clear->setText("Clear");
  CER_RzButton_Clear->setToolTip("Clear screen");
  CER_RzEdit_Error->setToolTip("Error Number or KeyWord");
  CER_RzEdit_Text->setToolTip("Description of the error");
  CER_RzPanel_Loading->setText("Loading Errors ...");
  CER_RzPanel_Loading->hide();
  // The controls above the grid: the edits under their labels, the buttons
  // below them.
  const int y = 20, h = 22;
  const struct {
    QLineEdit* edit;
    const char* label;
    int x, w;
  } edits[] = {{CER_RzEdit_Error, "Error / Keyword", 8, 120},
               {CER_RzEdit_System, "System", 136, 120},
               {CER_RzEdit_Text, " Error Text", 264, 488}};
  for (const auto& e : edits) {
    e.edit->setGeometry(e.x, y, e.w, h);
    e.edit->setProperty("kavoOwnCaption", true);
    // The caption is a sibling of the edit, placed 16 pixels above it, and needs its own show() in
    // case the parent is already visible.
    auto* l = new QLabel(e.label, e.edit->parentWidget());
    l->setGeometry(e.x, y - 16, e.w, 15);
    l->show();
  }
  int x = 8;
  for (QPushButton* b : {CER_RzButton_Get_Errors, CER_RzButton_All_Errors, CER_RzButton_Update, CER_RzButton_Delete,
                         CER_RzButton_Clear}) {
    // The buttons start at 20 + 22 + 6 = 48 and are 24 high, so they end at 72, just above the
    // grid's top at 78. The step of 120 leaves 8 pixels between them.
    b->setGeometry(x, y + h + 6, 112, h + 2);
    x += 120;
  }
  CER_RzPanel_Loading->setGeometry(300, 160, 160, 30);
  // The edits start these off: Show Error needs a key, the other two need all three edits filled.
  CER_RzButton_Get_Errors->setEnabled(false);
  CER_RzButton_Update->setEnabled(false);
  CER_RzButton_Delete->setEnabled(false);
  connect(CER_RzButton_Get_Errors, &QPushButton::clicked, this, [this] { CER_RzButton_Get_ErrorsClick(); });
  connect(CER_RzButton_All_Errors, &QPushButton::clicked, this, [this] { CER_RzButton_All_ErrorsClick(); });
  connect(CER_RzButton_Clear, &QPushButton::clicked, this, [this] { CER_RzButton_ClearClick(); });
  connect(CER_RzButton_Update, &QPushButton::clicked, this, [this] { CER_RzButton_UpdateClick(); });
  connect(CER_RzButton_Delete, &QPushButton::clicked, this, [this] { CER_RzButton_DeleteClick(); });
  // The key counts for both rules, that of Show Error and that of Update and Delete, so both are
  // checked.
  connect(CER_RzEdit_Error, &QLineEdit::textChanged, this, [this] {
    CER_RzEdit_ErrorChange();
    CER_RzEdit_SystemTextChange();
  });
  connect(CER_RzEdit_System, &QLineEdit::textChanged, this, [this] { CER_RzEdit_SystemTextChange(); });
  connect(CER_RzEdit_Text, &QLineEdit::textChanged, this, [this] { CER_RzEdit_SystemTextChange(); });
  // Lets eventFilter() see the Enter key in this edit.
  CER_RzEdit_Error->installEventFilter(this);
}

// The shipped table, which is only read here; the user's own records are in UserFile().
QString TKavoErrorLookup::ExeFile() const { return KavoWithSlash(form_.Folders.Exe) + "ErrorCodes.kav"; }
QString TKavoErrorLookup::UserFile() const { return KavoWithSlash(form_.G_Data_Dir) + "CustErrors.kav"; }

// Pads a whole number to ten places plus a blank, so that keys compared as text fall in numeric
// order: "12" gets eight leading blanks and "100" seven, which puts 12 first. Longer numbers are
// not cut, and keywords come back unchanged.
QString TKavoErrorLookup::ErrorKey(const QString& key) {
  const QString t = key.trimmed();
  if (!WholeNumber(t)) return key;
  return t.rightJustified(10, ' ') + " ";
}

// Row 0 is the heading and is not counted; without a grid the result is 0.
int TKavoErrorLookup::DataRows() const { return CER ? CER->Grid->RowCount() - 1 : 0; }

// Must run once the grid exists: it hooks up the mouse, sets the first sort and loads both files.
// A null frame just leaves the lookup without a grid.
void TKavoErrorLookup::CER_Created(TFrKavoGrid* frame) {
  CER = frame;
  if (!CER) return;
  CER->Grid->move(CER->Grid->x(), kGridTop);
  CER->Grid->SetWordwrap(ww_wordwrap);
  CER->OnMouseDown = [this](TFrKavoGrid*, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
    CER_KavoGridGridMouseDown(b, x, y);
  };
  CER->OnMouseMove = [this](TFrKavoGrid*, Qt::MouseButtons, int x, int y) { CER_KavoGridGridMouseMove(x, y); };
  CER->SortAscending(1);
  UT_Load_CER_from_File();
}

// Appends one line of the user file as a row: kind, key, system, text. Fewer than three tabs and
// the line is skipped. Trimming takes trailing tabs too, so a line with an empty text is also
// skipped; fields after the fourth are ignored.
void TKavoErrorLookup::S_Load_CER_Row(const QString& line) {
  const QString t = line.trimmed();
  if (t.isEmpty() || t.count('\t') < 3) return;
  const QStringList p = t.split('\t');
  TKavoGrid* g = CER->Grid;
  const int row = g->RowCount();
  g->SetRowCount(row + 1);
  for (int c = 0; c < 4; ++c) g->SetCells(c, row, p.value(c));
}

// Rebuilds the table from the shipped file followed by the user's records. Changes in the grid
// that were not written are lost here. Afterwards all rows are hidden, until one of the Show
// buttons picks what to display.
void TKavoErrorLookup::UT_Load_CER_from_File() {
  if (!CER) return;
  TKavoGrid* g = CER->Grid;
  // 1. (No message pumping: the panel repaints at once.)
  CER_RzPanel_Loading->raise();
  CER_RzPanel_Loading->show();
  // Painted at once, because the load that follows does not return to the event loop.
  CER_RzPanel_Loading->repaint();
  // 2, 3.
  g->ClearData();
  if (QFile::exists(ExeFile())) {
    try {
      g->LoadFromFile(ExeFile());
    } catch (const std::exception&) {
      // unreadable: the system part of the table stays empty
    }
  }
  // The shipped file's last line may leave an empty row behind.
  while (g->RowCount() > 2 && g->RowIsEmpty(g->RowCount() - 1)) g->SetRowCount(g->RowCount() - 1);
  // With no shipped rows, the blank data row is dropped so that the user's records start at row 1.
  if (g->RowCount() == 2 && g->RowIsEmpty(1) && QFile::exists(UserFile())) g->SetRowCount(1);
  // 4.
  QFile u(UserFile());
  // Without a user file the open fails and only the shipped rows remain.
  if (u.open(QIODevice::ReadOnly | QIODevice::Text)) {
    QTextStream in(&u);
    while (!in.atEnd()) S_Load_CER_Row(in.readLine());
  }
  // Keeps at least one data row below the heading, even if it is blank.
  if (g->RowCount() < 2) g->SetRowCount(2);
  // 5.
  for (int r = 1; r < g->RowCount(); ++r) {
    // Done on each load, for the rows of both files, because the user file stores its keys without
    // the padding.
    g->SetCells(1, r, ErrorKey(g->Cells(1, r)));
    g->SetHideRow(r, true);
  }
  // 6, 7.
  Set_Width_CER();
  CER_RzPanel_Loading->hide();
  // Sorts again by the column in use, or by the key if there is none; a HelpKeyword of "D" means
  // descending.
  const int col = g->GetSortColumn() >= 0 ? g->GetSortColumn() : 1;
  if (g->HelpKeyword == "D")
    CER->SortDescending(col);
  else
    CER->SortAscending(col);
}

// Fits the columns to their contents, then gives the text column what is left. With a viewport of
// 760, columns of 40, 90 and 100 and lines of 1, used is 233 and the text gets 760 - 233 - 1 =
// 526. With 40 or less to spare it keeps its fitted width.
void TKavoErrorLookup::Set_Width_CER() {
  if (!CER) return;
  TKavoGrid* g = CER->Grid;
  g->AdjustColWidths();
  int used = 0;
  for (int c = 0; c < 3; ++c) used += std::max(0, g->ColWidths(c)) + g->GridLineWidth();
  const int rest = g->viewport()->width() - used - g->GridLineWidth();
  if (rest > 40) g->SetColWidths(3, rest);
  g->SetWordwrap(ww_wordwrap);
}

void TKavoErrorLookup::SetSortType(unsigned char type) {
  for (int c = 0; c < 4; ++c) CER->Grid->SetSortFilterType(c, type);
}

// Shows the rows whose key equals the one typed, shipped and user records alike, and hides the
// others. Part of a key finds nothing.
void TKavoErrorLookup::CER_RzButton_Get_ErrorsClick() {
  if (!CER) return;
  // One data row or none is taken as a table not loaded yet, so the files are read again.
  if (DataRows() <= 1) UT_Load_CER_from_File();
  // Clearing a filled edit fires its change handler, which disables Update and Delete.
  CER_RzEdit_System->clear();
  CER_RzEdit_Text->clear();
  SetSortType(0);
  const QString want = Norm(CER_RzEdit_Error->text());
  TKavoGrid* g = CER->Grid;
  for (int r = 1; r < g->RowCount(); ++r) g->SetHideRow(r, Norm(g->Cells(1, r)) != want);
}

void TKavoErrorLookup::CER_RzButton_All_ErrorsClick() {
  if (!CER) return;
  if (DataRows() <= 1) UT_Load_CER_from_File();
  CER_RzEdit_Error->clear();
  CER_RzEdit_System->clear();
  CER_RzEdit_Text->clear();
  SetSortType(5);
  TKavoGrid* g = CER->Grid;
  for (int r = 1; r < g->RowCount(); ++r) g->SetHideRow(r, false);
  // Comes after the rows are shown, as wrapped texts need rows of different heights.
  g->AdjustRowHeights();
}

// The edits are emptied even without a grid. The rows are only hidden, not removed, so the Show
// buttons need no new load.
void TKavoErrorLookup::CER_RzButton_ClearClick() {
  CER_RzEdit_Error->clear();
  CER_RzEdit_System->clear();
  CER_RzEdit_Text->clear();
  if (!CER) return;
  TKavoGrid* g = CER->Grid;
  for (int r = 1; r < g->RowCount(); ++r) g->SetHideRow(r, true);
  CER->SortAscending(1);
}

void TKavoErrorLookup::CER_RzEdit_ErrorChange() {
  CER_RzButton_Get_Errors->setEnabled(!CER_RzEdit_Error->text().trimmed().isEmpty());
}

// Blanks alone count as empty, so a record cannot be started with a blank key, system or text.
void TKavoErrorLookup::CER_RzEdit_SystemTextChange() {
  const bool all = !CER_RzEdit_Error->text().trimmed().isEmpty() && !CER_RzEdit_System->text().trimmed().isEmpty() &&
                   !CER_RzEdit_Text->text().trimmed().isEmpty();
  CER_RzButton_Update->setEnabled(all);
  CER_RzButton_Delete->setEnabled(all);
}

// Enter acts as Show Error, but only while that button is enabled. True tells eventFilter() to
// swallow the key; otherwise the edit handles it as usual.
bool TKavoErrorLookup::CER_RzEdit_ErrorKeyPress(int key) {
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !CER_RzButton_Get_Errors->isEnabled()) return false;
  CER_RzButton_Get_ErrorsClick();
  return true;
}

bool TKavoErrorLookup::eventFilter(QObject* o, QEvent* e) {
  if (o == CER_RzEdit_Error && e->type() == QEvent::KeyPress)
    return CER_RzEdit_ErrorKeyPress(static_cast<QKeyEvent*>(e)->key());
  return QObject::eventFilter(o, e);
}

// Key and system identify a record; its text is not compared. Shipped rows are left out, so Update
// and Delete cannot touch them. Needs CER to be set.
QList<int> TKavoErrorLookup::MatchingUserRows() const {
  QList<int> rows;
  TKavoGrid* g = CER->Grid;
  const QString key = Norm(CER_RzEdit_Error->text()), sys = Norm(CER_RzEdit_System->text());
  for (int r = 1; r < g->RowCount(); ++r)
    if (g->Cells(0, r).trimmed() == "Usr" && Norm(g->Cells(1, r)) == key && Norm(g->Cells(2, r)) == sys) rows << r;
  return rows;
}

// Writes the whole user file anew from the "Usr" rows, in the four-field form S_Load_CER_Row()
// reads. QSaveFile replaces the old file only on commit, so a failed write leaves it as it was.
bool TKavoErrorLookup::Write_CustErrors() {
  TKavoGrid* g = CER->Grid;
  QSaveFile f(UserFile());
  bool ok = f.open(QIODevice::WriteOnly | QIODevice::Text);
  if (ok) {
    QTextStream out(&f);
    for (int r = 1; r < g->RowCount(); ++r)
      if (g->Cells(0, r).trimmed() == "Usr")
        out << "Usr\t" << g->Cells(1, r).trimmed() << '\t' << g->Cells(2, r).trimmed() << '\t'
            << g->Cells(3, r).trimmed() << '\n';
    // The stream has its own buffer, which must reach the file before the commit.
    out.flush();
    ok = f.commit();
  }
  if (!ok && form_.ShowMessage)
    form_.ShowMessage("Data Export Failed", "PC File I/O Error occured:\n" + UserFile() + ": " + f.errorString());
  return ok;
}

// Changes the text of the matching user records, or adds a record if there is none, then saves,
// reloads and shows the whole table.
void TKavoErrorLookup::CER_RzButton_UpdateClick() {
  if (!CER) return;
  TKavoGrid* g = CER->Grid;
  // Kept now, because the Show All step below empties the edits and the key is needed for the
  // scroll after it.
  const QString key = CER_RzEdit_Error->text().trimmed();
  const QList<int> rows = MatchingUserRows();
  // 1, 2.
  for (int r : rows) g->SetCells(3, r, CER_RzEdit_Text->text().trimmed());
  if (rows.isEmpty()) {
    const int r = g->RowCount();
    g->SetRowCount(r + 1);
    g->SetCells(0, r, "Usr");
    g->SetCells(1, r, ErrorKey(key));
    g->SetCells(2, r, CER_RzEdit_System->text().trimmed());
    g->SetCells(3, r, CER_RzEdit_Text->text().trimmed());
  }
  // 3. A failed write keeps the change in the grid until the next load.
  if (Write_CustErrors()) UT_Load_CER_from_File();
  CER_RzButton_All_ErrorsClick();
  // 4.
  for (int r = g->RowCount() - 1; r >= 1; --r)
    if (g->Cells(0, r) == "Usr" && g->Cells(1, r).trimmed() == key) {
      // Grid row r is model row r - 1, as the heading is not part of the model.
      g->scrollTo(g->model()->index(r - 1, 0), QAbstractItemView::PositionAtTop);
      break;
    }
}

void TKavoErrorLookup::CER_RzButton_DeleteClick() {
  if (!CER) return;
  TKavoGrid* g = CER->Grid;
  const QList<int> rows = MatchingUserRows();
  if (rows.isEmpty()) return;
  for (int r : rows) {
    // Without "Usr" in its first column the row is left out of the file, and the reload then drops
    // it. If the write fails, the emptied row stays in the grid until the next load.
    g->SetCells(0, r, "~");
    for (int c = 1; c < 4; ++c) g->SetCells(c, r, QString());
  }
  if (Write_CustErrors()) UT_Load_CER_from_File();
  CER_RzButton_All_ErrorsClick();
}

// A left click on the key of a user record copies it into the edits for changing or deleting.
// Popups close on any left click, wherever it lands in the grid.
void TKavoErrorLookup::CER_KavoGridGridMouseDown(Qt::MouseButton button, int x, int y) {
  if (!CER || button != Qt::LeftButton) return;
  form_.UT_HidePopups();
  const QPoint cell = CER->CellAt(x, y);
  const int col = CER->Grid->IdColGet(cell.x()), row = cell.y();
  TKavoGrid* g = CER->Grid;
  if (col != 1 || row < 1 || g->Cells(0, row) != "Usr" || g->Cells(1, row).isEmpty()) return;
  CER_RzEdit_Error->setText(g->Cells(1, row).trimmed());
  CER_RzEdit_System->setText(g->Cells(2, row));
  CER_RzEdit_Text->setText(g->Cells(3, row));
  // Set by hand, because the change handlers leave both buttons disabled when the record's system
  // or text is empty.
  CER_RzButton_Update->setEnabled(true);
  CER_RzButton_Delete->setEnabled(true);
}

void TKavoErrorLookup::CER_KavoGridGridMouseMove(int x, int y) {
  if (!CER) return;
  TKavoGrid* g = CER->Grid;
  const QPoint cell = CER->CellAt(x, y);
  const int row = cell.y();
  // The same test as in the mouse-down handler, so the hand and the hint appear just where a click
  // picks a record; the two must be changed together.
  const bool pick = g->IdColGet(cell.x()) == 1 && row >= 1 && g->Cells(0, row) == "Usr" && !g->Cells(1, row).isEmpty();
  g->viewport()->setCursor(pick ? Qt::PointingHandCursor : Qt::ArrowCursor);
  g->setToolTip(pick ? "Error Number/Keyword\n\nLeft-Click to alter/delete this record" : QString());
}
