// The FTP screen's lists of both sides and the PC, their mouse and hints,
// the transfer modes and the downloads to the PC.
#include "client/screens/kavo_ftp_screen.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "client/grid/kavo_frame.h"
#include "client/grid/kavo_grid.h"
#include "client/main/kavo_change_panels.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_file_locator.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_util.h"
#include "client/platform/kavo_desktop.h"
#include "client/platform/kavo_ini.h"
#include "client/platform/kavo_launcher.h"
#include "client/views/kavo_ftp_kinds.h"
#include "client/views/kavo_views.h"
#include "client/screens/kavo_ftp_screen_parts.h"

using namespace kavo_ftp_screen_parts;

// ------------------------------------------------------------ lists

void TKavoFtpScreen::DisplayRemote(std::function<void()> done) {
  // OSSPersonality picks the one remote list to refresh: the OSS grid when it is set, the Guardian
  // grid otherwise. done is handed down and runs once that grid is filled, so callers can unlock
  // the screen in it.
  if (OSSPersonality) Display_FTPOS_KavoGrid(std::move(done));
  else Display_FTPNS_KavoGrid(std::move(done));
}

void TKavoFtpScreen::Display_FTPNS_KavoGrid(std::function<void()> done) { ListRemote("FTPNS", std::move(done)); }
void TKavoFtpScreen::Display_FTPOS_KavoGrid(std::function<void()> done) { ListRemote("FTPOS", std::move(done)); }

// Creates the grid on first use, asks the server for its current directory with PWD, then lists
// that directory. The two requests are nested because LIST needs the path that PWD returned. The
// callbacks ignore the success flag and judge by the text alone.
void TKavoFtpScreen::ListRemote(const QString& kind, std::function<void()> done) {
  if (!Frame(kind)) f_.UT_KavoGrid_Create(kind);
  Run([this] { FTP_KavoFTPClient->PWD(); }, [this, kind, done](bool, const QString& dir) {
    Run([this, dir] { FTP_KavoFTPClient->LIST(dir); }, [this, kind, done](bool, const QString& text) {
      // The reply text only tells an empty listing from a filled one. The rows themselves come
      // from the entries the client holds, which FillRemote walks.
      if (text.trimmed().isEmpty()) {
        if (TFrKavoGrid* f = Frame(kind)) {
          f->Grid->ResetGrid();
          f->CountsNoneFound();
          ShowNoneFoundWhole(f);
        }
      } else {
        FillRemote(kind, kind == "FTPNS");
      }
      // Runs for an empty list as well as a filled one, and before done, so a caller's done finds
      // the buttons already set for the new list.
      SetToPc();
      if (done) done();
    });
  });
}

// Copies the client's entries into the view's record store and then lets FillGrid build the rows
// from it. n has to match the number of records saved, because FillGrid reads records 0 to n - 1.
void TKavoFtpScreen::FillRemote(const QString& kind, bool guardian) {
  TFrKavoGrid* f = Frame(kind);
  if (!f) return;
  TKavoViews& v = f_.Views();
  // The old records must go first: new ones are saved behind whatever is there, and FillGrid
  // starts reading at record 0.
  v.Rec_Clear(kind);
  int n = 0;
  if (guardian) {
    for (int i = 0; i <= FTP_KavoFTPClient->ListFilesNSKHigh + 1; ++i) {
      // A successful load puts the entry in CurrentNSK; an index without an entry is skipped and
      // not counted. The reference below is therefore good only until the next load.
      if (!FTP_KavoFTPClient->LoadNSKFileName(i)) continue;
      const NSK_Dir_def& e = FTP_KavoFTPClient->CurrentNSK;
      // The values are placed by position, so their order must follow the record's fields. The
      // mouse and transfer code relies on name, file code and size standing in columns 1, 2 and 3.
      Rec_FTPNS_def r{{e.FileName, e.FileCode, e.Eof, e.ModDate, e.ModTime, e.Owner, e.Security}};
      UT_KavoGrid_FTPNS_SaveRecord(v, f, r);
      ++n;
    }
  } else {
    for (int i = 0; i <= FTP_KavoFTPClient->ListFilesOSSHigh + 1; ++i) {
      if (!FTP_KavoFTPClient->LoadOSSFileName(i)) continue;
      const OSS_Dir_def& e = FTP_KavoFTPClient->CurrentOSS;
      // The directory's links to itself and its parent are no files to send, so they get no row
      // and are left out of n.
      if (e.FileName == "." || e.FileName == "..") continue;
      Rec_FTPOS_def r{{e.FileName, e.Size, e.ModDate, e.ModTime, e.Owner, e.Group, e.Attributes}};
      UT_KavoGrid_FTPOS_SaveRecord(v, f, r);
      ++n;
    }
  }
  FillGrid(kind, n, guardian ? static_cast<QWidget*>(FTP_RzComboBox_NSK) : FTP_RzComboBox_OSS);
}

// Builds the grid for all three lists from the n records stored under kind. focus is the folder
// box that takes the keyboard when nothing was found.
void TKavoFtpScreen::FillGrid(const QString& kind, int n, QWidget* focus) {
  TFrKavoGrid* f = Frame(kind);
  if (!f) return;
  TKavoGrid* g = f->Grid;
  if (n == 0) {
    g->ResetGrid();
    f->CountsNoneFound();
    ShowNoneFoundWhole(f);
    // An empty folder leaves nothing to work on in the grid, so the user is put back in the folder
    // box, but only if it can take the focus. This return comes before the wait cursor and the
    // update stop, so neither has to be undone.
    if (focus && focus->isEnabled() && focus->isVisible()) focus->setFocus();
    return;
  }
  g->viewport()->setCursor(Qt::WaitCursor);
  // Painting stays off while rows are loaded and sized, and must be switched on again before the
  // final Repaint.
  g->setUpdatesEnabled(false);
  // Read before the data is cleared, so that a refresh can put the user back at the same
  // horizontal position.
  const int hscroll = g->horizontalScrollBar()->value();
  g->ClearData();
  // Row 0 is the header, so 12 files need 13 rows and record i goes to row i + 1.
  g->SetRowCount(1 + n);
  TKavoViews& v = f_.Views();
  for (int i = 0; i < n; ++i) {
    const QByteArray rec = v.Rec(kind, i);
    v.KavoGrid_LoadRow(kind, i + 1, rec, int(rec.size()));
  }
  // Column 1 of the OSS list holds only the folder mark, so it gets a narrow fixed width.
  if (kind == "FTPOS") g->SetColWidths(1, 20);
  g->AdjustColWidths();
  g->AdjustRowHeights();
  // Comes after loading, since the sort and filter have to be applied to the new rows.
  g->UpdateSortFilter();
  // Goes back to the top when the list is scrolled to its end or beyond it. With n = 5, a top row
  // of 5 gives 6 > 5 and resets the bar, while a top row of 3 leaves it alone.
  if (g->rowAt(0) + 1 > n) g->verticalScrollBar()->setValue(0);
  g->horizontalScrollBar()->setValue(hscroll);
  // The highlight colour shows that a filter is active on column 0.
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  g->setUpdatesEnabled(true);
  g->Repaint();
}

// The PC counterpart of ListRemote and FillRemote. It reads the folder directly, without the
// client, so it finishes before it returns.
void TKavoFtpScreen::Display_FTPPC_KavoGrid() {
  if (!Frame("FTPPC")) f_.UT_KavoGrid_Create("FTPPC");
  TFrKavoGrid* f = Frame("FTPPC");
  if (!f) return;
  TKavoViews& v = f_.Views();
  v.Rec_Clear("FTPPC");
  int n = 0;
  QDir dir(Trim(FTP_RzComboBox_PC));
  // The test for an empty box is needed because a QDir with an empty path means the current
  // directory, which exists, and its files would be listed. A missing folder leaves n at 0 and
  // shows the none-found notice.
  if (!Trim(FTP_RzComboBox_PC).isEmpty() && dir.exists()) {
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : files) {
      if (!fi.isFile()) continue;
      // The time is written as fourteen digits from year to second, so sorting the column as text
      // also sorts it by time.
      Rec_FTPPC_def r{{fi.fileName(), QString::number(fi.size()), fi.lastModified().toString("yyyyMMddHHmmss")}};
      UT_KavoGrid_FTPPC_SaveRecord(v, f, r);
      ++n;
    }
  }
  FillGrid("FTPPC", n, FTP_RzComboBox_PC);
  SetToTandem();
}

// Empties the records together with the grid, so that no rows can be rebuilt from an old listing,
// and returns the sort to the name column.
void TKavoFtpScreen::Clear_Screen_FTPNS() {
  if (TFrKavoGrid* f = Frame("FTPNS")) {
    f_.Views().Rec_Clear("FTPNS");
    f->Grid->ResetGrid();
    f->CountsClear();
    f->SortAscending(1);
  }
}

void TKavoFtpScreen::Clear_Screen_FTPOS() {
  if (TFrKavoGrid* f = Frame("FTPOS")) {
    f_.Views().Rec_Clear("FTPOS");
    f->Grid->ResetGrid();
    f->CountsClear();
    // The OSS list has its names in column 2, since column 1 is the folder mark; the other two
    // lists sort on column 1.
    f->SortAscending(2);
    // Set again after ResetGrid, as FillGrid does for a new listing, to keep the folder column
    // narrow.
    f->Grid->SetColWidths(1, 20);
  }
}

void TKavoFtpScreen::Clear_Screen_FTPPC() {
  if (TFrKavoGrid* f = Frame("FTPPC")) {
    f_.Views().Rec_Clear("FTPPC");
    f->Grid->ResetGrid();
    f->CountsClear();
    f->SortAscending(1);
  }
}

// ------------------------------------------------------------ mouse, hints

namespace {
// The menu's four items captioned for the file, opened at a point.
void PopupAt(QMenu* menu, const QString& name, const QPoint& at) {
  const QList<QAction*> a = menu->actions();
  const char* what[] = {" - Send File", " - Edit File", " - Delete File", " - Rename File"};
  // The captions are matched to the actions by position, so the menu's actions must stay in the
  // order send, edit, delete, rename. The size test keeps a shorter menu from being indexed past
  // its end.
  for (int i = 0; i < 4 && i < a.size(); ++i) a[i]->setText(name + what[i]);
  menu->popup(at);
}
}  // namespace

// A press with a button other than the left on a filled cell remembers the row's file code and
// size for a later edit. Only the name column also sets PopupFile and PopupRow and opens the menu.
void TKavoFtpScreen::FTPNS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y) {
  f_.UT_HidePopups();
  SetToPc();
  const QPoint c = f->CellAt(x, y);
  // Row 0 is the header and column 0 holds the marks; neither stands for a file. Negative values,
  // for a point outside the cells, fall out here too.
  if (button == Qt::LeftButton || c.y() < 1 || c.x() < 1) return;
  if (f->Grid->Cells(c.x(), c.y()).trimmed().isEmpty()) return;
  NSKRightRow = c.y();
  // FTP_PopupItem_EditFileClick tests this code and size later, so they have to come from the same
  // row as PopupFile.
  NSKRightCode = f->Grid->Cells(2, c.y()).trimmed();
  NSKRightSize = KavoFtpSizeOf(f->Grid->Cells(3, c.y()));
  if (c.x() != 1) return;
  PopupFile = f->Grid->Cells(1, c.y()).trimmed();
  PopupRow = c.y();
  PopupAt(FTP_PopupMenu_NSK, PopupFile, f->Grid->viewport()->mapToGlobal(QPoint(x, y)));
}

void TKavoFtpScreen::FTPPC_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y) {
  f_.UT_HidePopups();
  SetToTandem();
  const QPoint c = f->CellAt(x, y);
  if (button == Qt::LeftButton || c.y() < 1 || c.x() < 1) return;
  if (f->Grid->Cells(c.x(), c.y()).trimmed().isEmpty()) return;
  PCRightRow = c.y();
  if (c.x() != 1) return;
  // PC entries keep the whole path in PopupFile, while the remote lists keep the bare name.
  // Delete, rename and edit rely on that difference; the menu captions show the bare name for
  // both.
  PopupFile = Trim(FTP_RzComboBox_PC) + "/" + f->Grid->Cells(1, c.y()).trimmed();
  PopupRow = c.y();
  PopupAt(FTP_PopupMenu_PC, f->Grid->Cells(1, c.y()).trimmed(), f->Grid->viewport()->mapToGlobal(QPoint(x, y)));
}

// Handles the marks in column 0 itself, since folders must not be marked, and opens the file menu
// from column 2. Text in column 1 is what makes a row a folder.
void TKavoFtpScreen::FTPOS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y) {
  f_.UT_HidePopups();
  const QPoint c = f->CellAt(x, y);
  if (c.x() < 0 || c.y() < 0) return;
  TKavoGrid* g = f->Grid;
  if (c.x() == 0) {
    f->HideSortFilter();
    if (c.y() == 0) {
      for (int r = 1; r < g->RowCount(); ++r) {
        const bool dir = !g->Cells(1, r).trimmed().isEmpty();
        // The left button marks the files in view and clears the other rows, so a file hidden by
        // the filter cannot slip into a batch. With a folder, a hidden file and a visible file,
        // only the last gets "X". Another button clears every row.
        g->SetCells(0, r, button == Qt::LeftButton && !dir && !g->RowIsHidden(r) ? "X" : "");
      }
    } else {
      const bool dir = !g->Cells(1, c.y()).trimmed().isEmpty();
      // This sets the mark and does not toggle it: a second left click leaves the "X", and another
      // button removes it.
      g->SetCells(0, c.y(), button == Qt::LeftButton && !dir ? "X" : "");
    }
    SetToPc();
    return;
  }
  if (button == Qt::LeftButton || c.y() < 1) return;
  // Folder rows stop here, so the send, edit, delete and rename menu is offered for files only.
  if (g->Cells(c.x(), c.y()).trimmed().isEmpty() || !g->Cells(1, c.y()).trimmed().isEmpty()) return;
  OSSRightRow = c.y();
  OSSRightSize = KavoFtpSizeOf(g->Cells(3, c.y()));
  if (c.x() != 2) return;
  PopupFile = g->Cells(2, c.y()).trimmed();
  PopupRow = c.y();
  PopupAt(FTP_PopupMenu_OSS, PopupFile, g->viewport()->mapToGlobal(QPoint(x, y)));
}

namespace {
// Shows the hand cursor and the hint over a file name. Both are reset first, so they disappear as
// soon as the mouse leaves the name column.
void FileHint(TFrKavoGrid* f, int x, int y, int name_col) {
  const QPoint c = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  g->viewport()->unsetCursor();
  g->viewport()->setToolTip(QString());
  if (c.y() < 1 || c.x() != name_col) return;
  const QString name = g->Cells(name_col, c.y()).trimmed();
  if (name.isEmpty()) return;
  g->viewport()->setCursor(Qt::PointingHandCursor);
  // The line breaks make the tooltip rich text, so the name is escaped; otherwise a name such as
  // a<b would be read as markup.
  g->viewport()->setToolTip("File " + name.toHtmlEscaped() + "<br><br>Right-click to display Actions menu");
}
}  // namespace

void TKavoFtpScreen::FTPNS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) { FileHint(f, x, y, 1); }
void TKavoFtpScreen::FTPPC_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) { FileHint(f, x, y, 1); }

void TKavoFtpScreen::FTPOS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) {
  const QPoint c = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  // On a folder row both the mark and the name react as the folder. The return is needed because
  // FileHint would offer the same name as a file.
  if (c.y() >= 1 && (c.x() == 1 || c.x() == 2) && !g->Cells(1, c.y()).trimmed().isEmpty()) {
    const QString name = g->Cells(2, c.y()).trimmed();
    g->viewport()->setCursor(Qt::PointingHandCursor);
    g->viewport()->setToolTip("Folder " + name.toHtmlEscaped() + "<br><br>Left-click to move DOWN to this Folder");
    return;
  }
  FileHint(f, x, y, 2);
}

// ------------------------------------------------------------ transfer modes

void TKavoFtpScreen::FTP_RzBmpButton_TypeClick(int tag) { TransferMode = tag; }

// A pressed Ascii or Binary button overrides everything. Without either, file code 101 goes as
// text and any other code as binary.
bool TKavoFtpScreen::UT_FTP_FileTypeisAscii_NSK(int file_code) const {
  if (FTP_RzBmpButton_Ascii->isChecked()) return true;
  if (FTP_RzBmpButton_Binary->isChecked()) return false;
  return file_code == 101;
}

// OSS files have no file code, so the extension decides, compared without regard to case: TXT
// matches txt in the list. A name without an extension follows its own check box.
bool TKavoFtpScreen::UT_FTP_FileTypeisAscii_OSS(const QString& name) const {
  if (FTP_RzBmpButton_Ascii->isChecked()) return true;
  if (FTP_RzBmpButton_Binary->isChecked()) return false;
  const QString ext = KavoFtpExtension(name);
  if (ext.isEmpty()) return FTP_RzCheckBox_NoExt->isChecked();
  for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i)
    if (FTP_RzListBox_Extentions->item(i)->text().compare(ext, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Works like the OSS test, but a file that the extension does not settle as text is opened and
// judged by its content. error is written only on that last path, so the caller must pass in an
// empty string.
bool TKavoFtpScreen::UT_FTP_FileTypeisAscii_PC(const QString& path, QString* error) const {
  if (FTP_RzBmpButton_Ascii->isChecked()) return true;
  if (FTP_RzBmpButton_Binary->isChecked()) return false;
  const QString ext = KavoFtpExtension(path);
  if (ext.isEmpty() && FTP_RzCheckBox_NoExt->isChecked()) return true;
  if (!ext.isEmpty())
    for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i)
      if (FTP_RzListBox_Extentions->item(i)->text().compare(ext, Qt::CaseInsensitive) == 0) return true;
  const KavoFtpSniff s = KavoFtpSniffAscii(path);
  if (error) *error = s.error;
  return s.ascii;
}

// ------------------------------------------------------------ downloads

void TKavoFtpScreen::FTP_RzBmpButton_ToPcClick() {
  const QString pc = Trim(FTP_RzComboBox_PC), remote = RemoteBoxText();
  // Both directions are switched off for the length of the batch, so a second one cannot start
  // over the first; EndDownloadBatch sets them again.
  FTP_RzBmpButton_ToTandem->setEnabled(false);
  FTP_RzBmpButton_ToPc->setEnabled(false);
  if (pc.isEmpty() || remote.isEmpty()) return;
  // Row 0 is the header, so the search for marked rows starts at 1.
  RemoteBatchPos = 1;
  BatchRunning = true;
  if (OSSPersonality) FTP_FindNextRowOSS(remote, pc);
  else FTP_FindNextRowNSK(remote, pc);
}

// The common end of a download batch, whether it ran out of marks, was declined or lost the
// connection. The flag is cleared first, so a step still waiting in Later finds it false and does
// nothing.
void TKavoFtpScreen::EndDownloadBatch() {
  BatchRunning = false;
  Display_FTPPC_KavoGrid();
  SetToPc();
  SetToTandem();
  emit BatchDone();
}

// Finds the first marked row at or after from, or -1. With marks on rows 2 and 5, from 1 gives 2,
// from 3 gives 5 and from 6 gives -1. A missing grid also gives -1, so callers may use the frame
// once they have a row.
int TKavoFtpScreen::NextMarked(const QString& kind, int from) const {
  TFrKavoGrid* f = Frame(kind);
  for (int r = std::max(1, from); f && r < f->Grid->RowCount(); ++r)
    if (f->Grid->Cells(0, r).trimmed() == "X") return r;
  return -1;
}

void TKavoFtpScreen::ShowTandemPanel() {
  if (FTP_RzCheckBox_NoConfirmRename->isChecked()) {
    // Without the panel nobody is there to answer, so overwriting is allowed up front and the
    // transfer's question about an existing file is not asked.
    FTP_RzCheckBox_TandemOverwrite->setChecked(true);
    FTP_RzButton_TandemTransferClick();
  } else {
    FTP_RzCheckBox_TandemOverwrite->setChecked(false);
    FTP_RzPanel_TandemRenameConfirm->adjustSize();
    FTP_RzPanel_TandemRenameConfirm->show();
    FTP_RzPanel_TandemRenameConfirm->raise();
  }
}

// One step of the Guardian batch: finds the next marked row, fills the panel with its details and
// sets the transfer type. The batch goes on only when the panel's transfer or cancel handler asks
// for the next row.
void TKavoFtpScreen::FTP_FindNextRowNSK(const QString& remote_dir, const QString&) {
  TFrKavoGrid* f = Frame("FTPNS");
  const int row = NextMarked("FTPNS", RemoteBatchPos);
  if (row < 0) return EndDownloadBatch();
  RemoteBatchPos = row;
  TKavoGrid* g = f->Grid;
  const QString name = g->Cells(1, row).trimmed();
  bool ok = false;
  int code = g->Cells(2, row).trimmed().toInt(&ok);
  if (!ok) code = 0;
  FTP_RzLabel_TandemFromNameDir->setText(remote_dir + "." + name);
  // The row, code and size travel to FTP_RzButton_TandemTransferClick as properties of this label,
  // because the panel may stay open between the two calls.
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoTag", row);
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoHelpContext", code);
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoSize", KavoFtpSizeOf(g->Cells(3, row)));
  FTP_RzPanel_TandemOldName->setText(name);
  FTP_RzEdit_TandemNewPCName->setText(UT_FTP_ValidPCName(name));
  FTP_RzLabel_Ext->show();
  FTP_RzEdit_TandemNewPcExt->show();
  const bool ascii = UT_FTP_FileTypeisAscii_NSK(code);
  // A text file gets txt and any other its file code as extension, so code 700 proposes "700".
  FTP_RzEdit_TandemNewPcExt->setText(ascii ? "txt" : QString::number(code));
  FTP_KavoFTPClient->DataType = ascii ? TTxTypes::ASCII : TTxTypes::Binary;
  ShowTandemPanel();
}

void TKavoFtpScreen::FTP_FindNextRowOSS(const QString& remote_dir, const QString&) {
  TFrKavoGrid* f = Frame("FTPOS");
  const int row = NextMarked("FTPOS", RemoteBatchPos);
  if (row < 0) return EndDownloadBatch();
  RemoteBatchPos = row;
  TKavoGrid* g = f->Grid;
  const QString name = g->Cells(2, row).trimmed();
  // Adds the slash only where it is missing: "/" with a gives "/a", and "/usr" with a gives
  // "/usr/a".
  FTP_RzLabel_TandemFromNameDir->setText(remote_dir + (remote_dir.endsWith('/') ? "" : "/") + name);
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoTag", row);
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoSize", KavoFtpSizeOf(g->Cells(3, row)));
  FTP_RzPanel_TandemOldName->setText(name);
  FTP_RzEdit_TandemNewPCName->setText(UT_FTP_ValidPCName(name));
  FTP_RzLabel_Ext->hide();
  FTP_RzEdit_TandemNewPcExt->hide();
  FTP_RzEdit_TandemNewPcExt->clear();
  const bool ascii = UT_FTP_FileTypeisAscii_OSS(name);
  FTP_KavoFTPClient->DataType = ascii ? TTxTypes::ASCII : TTxTypes::Binary;
  ShowTandemPanel();
}

void TKavoFtpScreen::FTP_RzButton_TandemTransferClick() {
  // Moves past the current row before anything can fail. A failed file keeps its mark, and without
  // this step the search would find the same row again without end.
  ++RemoteBatchPos;
  const int row = FTP_RzLabel_TandemFromNameDir->property("kavoTag").toInt();
  const int code = FTP_RzLabel_TandemFromNameDir->property("kavoHelpContext").toInt();
  const qint64 size = FTP_RzLabel_TandemFromNameDir->property("kavoSize").toLongLong();
  const QString source = FTP_RzLabel_TandemFromNameDir->text();
  const QString old_name = FTP_RzPanel_TandemOldName->text().trimmed();
  QString name = Trim(FTP_RzEdit_TandemNewPCName);
  const QString pc = Trim(FTP_RzComboBox_PC);
  FTP_RzPanel_TandemRenameConfirm->hide();
  const QString remote_dir = RemoteBoxText();
  const QString kind = OSSPersonality ? "FTPOS" : "FTPNS";
  auto next = [this, remote_dir, pc] {
    Later([this, remote_dir, pc] {
      // Tested when the delayed call runs, not when it is queued, so a batch that ended in between
      // is not taken up again.
      if (!BatchRunning) return;
      if (OSSPersonality) FTP_FindNextRowOSS(remote_dir, pc);
      else FTP_FindNextRowNSK(remote_dir, pc);
    });
  };
  if (!OSSPersonality && !Trim(FTP_RzEdit_TandemNewPcExt).isEmpty()) name += "." + Trim(FTP_RzEdit_TandemNewPcExt);
  // A name as the server gave it may name a file of the PC folder only; a
  // name the user typed in the panel may name a sub-folder of it.
  const bool typed = Trim(FTP_RzEdit_TandemNewPCName) != UT_FTP_ValidPCName(old_name);
  // A box that still holds the proposal is judged by the server's original name, and one that was
  // changed counts as typed. An empty target means refusal and leads to the branch below.
  const QString target = typed || KavoFtpRemoteNameSafe(old_name) ? KavoFtpJoinInside(pc, name, typed) : QString();
  if (target.isEmpty()) {
    Log("~<<< " + pc + "/" + name + " transfer Failed (the name does not stay inside the PC folder) <<<");
    FTP_KavoFTPClientError();
    return next();
  }
  // This can arise when the Ascii button forces text on a file with another code. A binary
  // transfer passes with any code.
  if (!OSSPersonality && FTP_KavoFTPClient->DataType == TTxTypes::ASCII && code != 101) {
    Log("~<<< " + target + " transfer Failed (Tandem cannot Ascii transfer FileCodes not 101) <<<");
    FTP_KavoFTPClientError();
    return next();
  }
  if (size <= 0) {
    Log("~<<< " + target + " transfer Failed (Tandem cannot transfer empty Files) <<<");
    FTP_KavoFTPClientError();
    return next();
  }
  TFrKavoGrid* f = Frame(kind);
  if (!FTP_RzCheckBox_TandemOverwrite->isChecked() && QFileInfo::exists(target)) {
    if (!Ask("The file " + target + " already exists.\rDo you want to replace it?")) {
      // Declining takes the mark off this file and ends the whole batch; marked rows further down
      // keep their marks.
      if (f && row < f->Grid->RowCount()) f->Grid->SetCells(0, row, "");
      Log("~>>> " + old_name + " transfer canceled by user >>>");
      return EndDownloadBatch();
    }
  }
  // Into a temporary file beside the target, renamed over it on success: a
  // failed transfer leaves the old PC file as it was.
  const QFileInfo ti(target);
  // A typed name may lead into a sub-folder that does not exist yet.
  QDir().mkpath(ti.absolutePath());
  // Lying in the target's own folder keeps the later rename within one file system. The random
  // part keeps the name clear of other transfers, as in .report.txt.1a2b3c.part.
  const QString part = ti.absolutePath() + "/." + ti.fileName() + "." +
                       QString::number(QRandomGenerator::global()->generate(), 16) + ".part";
  UT_FTP_ScreenLock(true);
  ShowWorking(f);
  Run([this, source, part] { FTP_KavoFTPClient->GET(source, part); },
      [this, row, kind, target, part, next](bool ok, const QString&) {
        std::error_code ec;
        if (ok) {
          // This rename replaces an existing target, which QFile::rename would refuse to do. The
          // error code form reports a failure without throwing, and the failure then counts as a
          // failed transfer.
          std::filesystem::rename(part.toStdString(), target.toStdString(), ec);
          if (ec) ok = false;
        }
        // Also reached when the download worked but the rename did not, so no partial file is left
        // behind. A file that was never created is no error here.
        if (!ok) std::filesystem::remove(part.toStdString(), ec);
        if (ok) {
          // The grid is looked up again and the row checked, since the list may have changed while
          // the transfer ran. Only success removes the mark.
          if (TFrKavoGrid* g = Frame(kind); g && row < g->Grid->RowCount()) g->Grid->SetCells(0, row, "");
        } else {
          Log("~<<< " + target + " transfer Failed <<<");
        }
        HideWorking();
        UT_FTP_ScreenLock(false);
        if (!FTPConnected) return EndDownloadBatch();
        next();
      });
}

// Skips this one file and goes on with the next marked row, unlike declining to overwrite, which
// ends the batch.
void TKavoFtpScreen::FTP_RzButton_TandemRenameExitClick() {
  ++RemoteBatchPos;
  FTP_RzPanel_TandemRenameConfirm->hide();
  const QString source = FTP_RzLabel_TandemFromNameDir->text();
  Log("~<<< " + source + " transfer canceled by user <<<");
  const int row = FTP_RzLabel_TandemFromNameDir->property("kavoTag").toInt();
  if (TFrKavoGrid* f = Frame(OSSPersonality ? "FTPOS" : "FTPNS"); f && row < f->Grid->RowCount())
    f->Grid->SetCells(0, row, "");
  if (!FTPConnected) return EndDownloadBatch();
  const QString remote_dir = RemoteBoxText(), pc = Trim(FTP_RzComboBox_PC);
  Later([this, remote_dir, pc] {
    if (OSSPersonality) FTP_FindNextRowOSS(remote_dir, pc);
    else FTP_FindNextRowNSK(remote_dir, pc);
  });
}
