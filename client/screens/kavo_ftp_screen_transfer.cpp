// The FTP screen's uploads to the node, its single-file actions and the
// edit round trip of a file (fetched, edited on the PC, put back).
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

// ------------------------------------------------------------ uploads

void TKavoFtpScreen::FTP_RzBmpButton_ToTandemClick() {
  const QString pc = Trim(FTP_RzComboBox_PC), remote = RemoteBoxText();
  // As for downloads, both directions stay off until the batch has ended.
  FTP_RzBmpButton_ToTandem->setEnabled(false);
  FTP_RzBmpButton_ToPc->setEnabled(false);
  if (pc.isEmpty() || remote.isEmpty()) return;
  PCBatchPos = 1;
  BatchRunning = true;
  FTP_FindNextRowPC(remote, pc);
}

// Ends an upload batch by reading the remote list again, so the new files show. The screen stays
// locked and BatchDone is held back until that list is in place.
void TKavoFtpScreen::EndUploadBatch(const QString& remote_dir) {
  BatchRunning = false;
  // Without a connection there is nothing to list, so the batch ends at once.
  if (!FTPConnected) {
    SetToTandem();
    emit BatchDone();
    return;
  }
  UT_FTP_ScreenLock(true);
  Run([this, remote_dir] { FTP_KavoFTPClient->LIST(remote_dir); }, [this](bool, const QString&) {
    DisplayRemote([this] {
      UT_FTP_ScreenLock(false);
      SetToTandem();
      emit BatchDone();
    });
  });
}

// One step of the upload batch: takes the next marked PC row, proposes a remote name and code, and
// sets the transfer type. The transfer starts at once or waits for the panel, depending on the
// check box.
void TKavoFtpScreen::FTP_FindNextRowPC(const QString& remote_dir, const QString& pc_dir) {
  TFrKavoGrid* f = Frame("FTPPC");
  const int row = NextMarked("FTPPC", PCBatchPos);
  if (row < 0) return EndUploadBatch(remote_dir);
  PCBatchPos = row;
  TKavoGrid* g = f->Grid;
  const QString name = g->Cells(1, row).trimmed();
  const QString source = pc_dir + "/" + name;
  FTP_RzLabel_PCFromNameDir->setText(source);
  FTP_RzLabel_PCFromNameDir->setProperty("kavoTag", row);
  FTP_RzPanel_PCOldName->setText(name);
  // The size rides on the old name's panel, because the label's property of the same name already
  // holds the row.
  FTP_RzPanel_PCOldName->setProperty("kavoTag", KavoFtpSizeOf(g->Cells(2, row)));
  // Set for each file, since the same box serves both personalities and OSS names keep their case.
  SetUpper(FTP_RzEdit_PCNewTandemName, !OSSPersonality);
  // Guardian names are upper case.
  FTP_RzEdit_PCNewTandemName->setText(OSSPersonality ? name : UT_FTP_ValidNSKName(name).toUpper());
  FTP_RzLabel_code->setVisible(!OSSPersonality);
  FTP_RzNumericEdit_PCNewTandemCode->setVisible(!OSSPersonality);
  QString error;
  const bool ascii = UT_FTP_FileTypeisAscii_PC(source, &error);
  if (!error.isEmpty()) {
    // The batch stops at a PC file that cannot be read.
    if (ShowError) ShowError("Data Export Failed", "PC File I/O Error occured:\n" + source + "\n" + error);
    Log("~>>> " + source + " transfer Failed (" + error + ") >>>");
    FTP_KavoFTPClientError();
    BatchRunning = false;
    SetToTandem();
    emit BatchDone();
    return;
  }
  // Text always goes with code 101. Otherwise the code comes from the extension, and the user can
  // still change it in the panel.
  FTP_RzNumericEdit_PCNewTandemCode->setValue(ascii ? 101 : KavoFtpCodeOfExtension(name));
  FTP_KavoFTPClient->DataType = ascii ? TTxTypes::ASCII : TTxTypes::Binary;
  if (FTP_RzCheckBox_NoConfirmRename->isChecked()) {
    FTP_RzCheckBox_PCOverwrite->setChecked(true);
    FTP_RzButton_PCTransferClick();
  } else {
    FTP_RzCheckBox_PCOverwrite->setChecked(false);
    FTP_RzRadioButton_Auto->setChecked(true);
    // setChecked does not emit clicked, so the handler is called directly. It puts the extent
    // boxes back to their defaults, so sizes typed for one file do not carry over to the next.
    FTP_RzRadioButton_TypeClick();
    extent_unfolded_ = false;
    FTP_RzGroupBox_Extent->hide();
    FitPcRenamePanel();
    FTP_RzPanel_PcRenameConfirm->show();
    FTP_RzPanel_PcRenameConfirm->raise();
  }
}

void TKavoFtpScreen::ShowNoneFoundWhole(TFrKavoGrid* f) {
  // The notice stands beside the mark column's pane, in front of it.
  QLabel* none = f->RzPanel_NotFound;
  // Moves the notice right only if the fixed pane would cover it: at x = 10 with a pane of 24 it
  // goes to 24, at x = 40 it stays.
  none->move(std::max(none->x(), f->Grid->FixedWidth()), none->y());
  none->raise();
}

QString TKavoFtpScreen::TempGuardianName() const {
  // A name of a letter and seven letters or digits that the list does not hold.
  const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Draws again until the name is free. The test looks at the names in the list held here and asks
  // nothing of the server.
  for (;;) {
    QString n = "Z";
    // The bound is the length of chars, 26 letters and 10 digits, and has to change with it.
    for (int i = 0; i < 7; ++i) n += QChar(chars[QRandomGenerator::global()->bounded(36)]);
    if (!UT_FTP_FileExists_NSK(n)) return n;
  }
}

// Uploads local to remote, where name is the last part of remote. With replace set it runs three
// requests in turn, upload, delete and rename, and each starts only after the one before has
// succeeded. done is called once, with the outcome of the last request made.
void TKavoFtpScreen::PutReplacing(const QString& local, const QString& remote, const QString& name,
                                  const QString& suffix, bool replace, Done done) {
  if (!replace) {
    // suffix carries the Guardian file attributes and belongs to the PUT alone. Delete and rename
    // work with the plain name.
    Run([this, local, remote, suffix] { FTP_KavoFTPClient->PUT(local, remote + suffix); }, std::move(done));
    return;
  }
  // The new copy goes in under a name of its own first; only then is the
  // original removed and the copy renamed to it, so a failed transfer
  // leaves the original in place.
  QString temp;
  // The temporary OSS name is built on the real one, for example notes.txt.kavo48213, so it can be
  // recognised if it is left behind.
  if (OSSPersonality) temp = name + ".kavo" + QString::number(QRandomGenerator::global()->generate() % 100000);
  else temp = TempGuardianName();
  // Cuts the name off and keeps the separator: $DATA.WORK.FILE1 with FILE1 leaves "$DATA.WORK.".
  // This holds only if remote really ends with name.
  const QString dir = remote.left(remote.size() - name.size());
  Run([this, local, dir, temp, suffix] { FTP_KavoFTPClient->PUT(local, dir + temp + suffix); },
      [this, temp, name, done](bool ok, const QString&) {
        // Nothing has been deleted at this point, so the original is still there under its name.
        if (!ok) return done(false, QString());
        Run([this, name] { FTP_KavoFTPClient->DELETEFILE(name); }, [this, temp, name, done](bool del, const QString&) {
          if (!del) {
            Message({"WARNING: Unable to Delete original file on Tandem"});
            Log("~>>> " + name + " transfer Failed - Unable to Delete original file on Tandem >>>");
            // The new copy stays under its own name.
            Log("~>>> The new copy is on the Tandem as " + temp + " >>>");
            return done(false, QString());
          }
          // done goes straight to the rename, so the replacement counts as successful only when
          // the copy carries the final name.
          Run([this, temp, name] { FTP_KavoFTPClient->RENAMEFILE(temp, name); }, done);
        });
      });
}

void TKavoFtpScreen::FTP_RzButton_PCTransferClick() {
  // Steps past this row first, so that a failed file, which keeps its mark, is not picked up again
  // in the same batch.
  ++PCBatchPos;
  const int row = FTP_RzLabel_PCFromNameDir->property("kavoTag").toInt();
  const int code = FTP_RzNumericEdit_PCNewTandemCode->value();
  const QString name = Trim(FTP_RzEdit_PCNewTandemName);
  const QString old_name = FTP_RzPanel_PCOldName->text().trimmed();
  const qint64 size = FTP_RzPanel_PCOldName->property("kavoTag").toLongLong();
  const QString source = FTP_RzLabel_PCFromNameDir->text();
  const QString pc = Trim(FTP_RzComboBox_PC);
  const int pri = FTP_RzNumericEdit_PriExt->value(), sec = FTP_RzNumericEdit_SecExt->value(),
            max = FTP_RzNumericEdit_MaxExt->value();
  FTP_RzPanel_PcRenameConfirm->hide();
  const QString remote_dir = RemoteBoxText();
  auto next = [this, remote_dir, pc] {
    Later([this, remote_dir, pc] {
      // The flag is read when the delayed call runs, so a batch that has ended in the meantime
      // stays ended.
      if (BatchRunning) FTP_FindNextRowPC(remote_dir, pc);
    });
  };
  const QString target = OSSPersonality ? remote_dir + (remote_dir.endsWith('/') ? "" : "/") + name
                                        : remote_dir + "." + name;
  // A PC name without letters or digits proposes no Guardian name.
  if (name.isEmpty() || !KavoFTPArgumentSafe(name) || name.contains(',') ||
      (!OSSPersonality && name != UT_FTP_ValidNSKName(name))) {
    Log("~>>> " + source + " transfer Failed (no valid name on the Tandem: " + Quoted(name) + ") >>>");
    FTP_KavoFTPClientError();
    return next();
  }
  // Decides more than the question below: an existing file also makes PutReplacing take the way
  // round a temporary name.
  const bool exists = OSSPersonality ? UT_FTP_FileExists_OSS(name) : UT_FTP_FileExists_NSK(name);
  TFrKavoGrid* pcf = Frame("FTPPC");
  if (exists && !FTP_RzCheckBox_PCOverwrite->isChecked()) {
    if (!Ask("The file " + name + " already exists.\rDo you want to replace it?")) {
      if (pcf && row < pcf->Grid->RowCount()) pcf->Grid->SetCells(0, row, "");
      Log("~>>> " + old_name + " transfer canceled by user >>>");
      // Declining ends the batch here, as it does for downloads; only this row loses its mark.
      return EndUploadBatch(remote_dir);
    }
  }
  QString suffix;
  if (!OSSPersonality) {
    if (FTP_RzRadioButton_Set->isChecked())
      suffix = QString(",%1,%2,%3,%4").arg(code).arg(pri).arg(sec).arg(max);
    else
      suffix = QString(",%1,%2,,").arg(code).arg(KavoFtpAutoExtent(size));
  }
  UT_FTP_ScreenLock(true);
  ShowWorking(pcf);
  PutReplacing(source, target, name, suffix, exists, [this, row, target, next, remote_dir](bool ok, const QString&) {
    if (ok) {
      // The list may have been filled anew during the transfer, so the grid is fetched and the row
      // checked again. A failed file keeps its mark for another try.
      if (TFrKavoGrid* g = Frame("FTPPC"); g && row < g->Grid->RowCount()) g->Grid->SetCells(0, row, "");
    } else {
      Log("~>>> " + target + " transfer Failed >>>");
    }
    HideWorking();
    UT_FTP_ScreenLock(false);
    if (!FTPConnected) return EndUploadBatch(remote_dir);
    next();
  });
}

// Leaves out this file only and carries on with the next marked row, or ends the batch if the
// connection is gone.
void TKavoFtpScreen::FTP_RzButton_PCRenameExitClick() {
  ++PCBatchPos;
  FTP_RzPanel_PcRenameConfirm->hide();
  const int row = FTP_RzLabel_PCFromNameDir->property("kavoTag").toInt();
  if (TFrKavoGrid* f = Frame("FTPPC"); f && row < f->Grid->RowCount()) f->Grid->SetCells(0, row, "");
  Log("~>>> " + FTP_RzLabel_PCFromNameDir->text() + " transfer canceled by user >>>");
  const QString remote_dir = RemoteBoxText(), pc = Trim(FTP_RzComboBox_PC);
  if (!FTPConnected) return EndUploadBatch(remote_dir);
  Later([this, remote_dir, pc] { FTP_FindNextRowPC(remote_dir, pc); });
}

void TKavoFtpScreen::FTP_RzButton_FileStructClick() {
  extent_unfolded_ = !extent_unfolded_;
  FTP_RzGroupBox_Extent->setVisible(extent_unfolded_);
  // The panel has to be measured again after the group was shown or hidden, or it would keep its
  // former height.
  FitPcRenamePanel();
}

void TKavoFtpScreen::FitPcRenamePanel() {
  // The panel takes the size its layout asks for, folded or with the extent
  // sizes, as the download panel does: the proposed name and file code stay readable.
  FTP_RzPanel_PcRenameConfirm->adjustSize();
}

// Puts the three extent sizes back to their defaults on every call and shows their boxes only
// while Set is chosen. Switching between the choices therefore discards typed sizes.
void TKavoFtpScreen::FTP_RzRadioButton_TypeClick() {
  FTP_RzNumericEdit_PriExt->setValue(16);
  FTP_RzNumericEdit_SecExt->setValue(16);
  FTP_RzNumericEdit_MaxExt->setValue(978);
  const bool set = FTP_RzRadioButton_Set->isChecked();
  for (QSpinBox* s : {FTP_RzNumericEdit_PriExt, FTP_RzNumericEdit_SecExt, FTP_RzNumericEdit_MaxExt}) s->setVisible(set);
}

// ------------------------------------------------------------ single-file actions

void TKavoFtpScreen::FTP_PopupItem_SendFileClick(int list) {
  if (PopupFile.isEmpty()) return;
  const QString pc = Trim(FTP_RzComboBox_PC), remote = RemoteBoxText();
  const QString kind = list == 0 ? "FTPNS" : list == 1 ? "FTPOS" : "FTPPC";
  TFrKavoGrid* f = Frame(kind);
  // The list may have been filled again while the menu was open, so the remembered row is checked
  // before it is marked.
  if (!f || PopupRow < 1 || PopupRow >= f->Grid->RowCount()) return;
  // The file of the pop-up goes as the first of a batch that goes on with
  // the rows still marked after it.
  f->Grid->SetCells(0, PopupRow, "X");
  BatchRunning = true;
  if (list == 2) {
    // Starting at the clicked row makes it the first that NextMarked finds. With marks on rows 2
    // and 7 and a click on row 5, rows 5 and 7 go and row 2 stays marked.
    PCBatchPos = PopupRow;
    FTP_FindNextRowPC(remote, pc);
  } else {
    RemoteBatchPos = PopupRow;
    if (list == 0) FTP_FindNextRowNSK(remote, pc);
    else FTP_FindNextRowOSS(remote, pc);
  }
}

void TKavoFtpScreen::FTP_PopupItem_DeleteFileClick(int list) {
  if (PopupFile.isEmpty()) return;
  if (!FTP_RzCheckBox_NoConfirmDelete->isChecked() && !Ask("Do you want to delete " + PopupFile + "?")) return;
  if (list == 2) {
    // For the PC list PopupFile holds the whole path, so it can be removed directly.
    QFile::remove(PopupFile);
    Display_FTPPC_KavoGrid();
    emit BatchDone();
    return;
  }
  if (FTP_KavoFTPClient->Busy()) return;
  // Copied because another right click could change PopupFile before the server has answered.
  const QString file = PopupFile;
  UT_FTP_ScreenLock(true);
  Run([this, file] { FTP_KavoFTPClient->DELETEFILE(file); }, [this, file](bool ok, const QString&) {
    auto unlock = [this] {
      UT_FTP_ScreenLock(false);
      emit BatchDone();
    };
    // After a success the screen stays locked until the list has been read again. After a failure
    // the list is unchanged, so it is simply unlocked.
    if (ok) return DisplayRemote(unlock);
    Message({"WARNING: Unable to Delete file " + file});
    Log("~<<< " + file + " Delete Failed <<<");
    unlock();
  });
}

void TKavoFtpScreen::FTP_PopupItem_RenameFileClick(int list) {
  if (PopupFile.isEmpty()) return;
  const QString kind = list == 0 ? "FTPNS" : list == 1 ? "FTPOS" : "FTPPC";
  // 80 stands for the PC, 81 for Guardian and 82 for OSS. ChangeItemOK gets the number back
  // through Pending_Change and treats 80 as a local rename.
  ChangeSingleItem(Frame(kind), list == 0 ? 81 : list == 1 ? 82 : 80, PopupFile);
}

void TKavoFtpScreen::ChangeSingleItem(TFrKavoGrid* over, int kind, const QString& old) {
  TKavoChangePanels& panels = KavoChangePanels(f_);
  panels.Pending_Change = kind;
  // Keeps the full old name, for a PC file with its path, while the edit box shows only the file
  // name. ChangeItemOK takes the folder from this path.
  change_old_ = old.trimmed();
  panels.Main_RzPanel_ChangeOne->SetCaption("Rename File");
  panels.Main_Label_ActionOne->setText("FileName");
  panels.Main_Edit_ChangeOne->setText(kind == 80 ? QFileInfo(old).fileName() : old);
  // On the list's grid: its left edge, half way down.
  QWidget* panel = panels.Main_RzPanel_ChangeOne;
  // mapTo needs an ancestor of the grid to translate the point into, so a panel without a parent
  // is left where it is.
  if (over && panel->parentWidget())
    panel->move(over->Grid->mapTo(panel->parentWidget(), QPoint(0, over->Grid->height() / 2)));
  panel->show();
  panel->raise();
  panels.Main_Edit_ChangeOne->setFocus();
}

void TKavoFtpScreen::ChangeItemOK() {
  TKavoChangePanels& panels = KavoChangePanels(f_);
  const QString now = panels.Main_Edit_ChangeOne->text().trimmed();
  const int kind = panels.Pending_Change;
  panels.Main_RzPanel_ChangeOne->hide();
  if (now.isEmpty() || now == change_old_) return;
  if (kind == 80) {
    const QString pc = QFileInfo(change_old_).absolutePath();
    // The new name is joined to the old file's folder as a typed name, so it may name a sub-folder
    // but not lead out; an empty result counts as a failed rename.
    const QString target = KavoFtpJoinInside(pc, now, true);
    // QFile::rename does not overwrite: if a file with the new name exists, it returns false and
    // both files stay as they are.
    if (target.isEmpty() || !QFile::rename(change_old_, target)) Message({"Rename Failed"});
    Display_FTPPC_KavoGrid();
    emit BatchDone();
    return;
  }
  if (FTP_KavoFTPClient->Busy()) return;
  const QString old = change_old_;
  UT_FTP_ScreenLock(true);
  Run([this, old, now] { FTP_KavoFTPClient->RENAMEFILE(old, now); }, [this](bool ok, const QString&) {
    if (!ok) Message({"Rename Failed"});
    // The list is read again after a failure too, so it shows what is really on the server, and
    // the lock is held until then.
    DisplayRemote([this] {
      UT_FTP_ScreenLock(false);
      emit BatchDone();
    });
  });
}

// ------------------------------------------------------------ edit round trip

void TKavoFtpScreen::FTP_PopupItem_EditFileClick(int list) {
  if (PopupFile.isEmpty()) return;
  if (list == 2) {
    FTP_RzLauncher->FileName = Trim(FTP_RzEdit_Editor);
    FTP_RzLauncher->Parameters = PopupFile;
    // Tag 0 marks a file edited in place on the PC; FTP_RzLauncherFinished then only refreshes the
    // list. Tag 1 marks a fetched copy that may have to go back.
    FTP_RzLauncher->Tag = 0;
    FTP_RzLauncher->Launch();
    return;
  }
  qint64 size = 0;
  if (list == 0) {
    // The round trip transfers as text, so only code 101 is accepted, whatever transfer mode is
    // chosen.
    if (NSKRightCode != "101") {
      Message({"WARNING: Cannot Edit FileCode " + Quoted(NSKRightCode)});
      Log("~<<< " + PopupFile + " transfer Failed (Cannot Edit FileCode " + Quoted(NSKRightCode) + ") <<<");
      FTP_KavoFTPClientError();
      return;
    }
    size = NSKRightSize;
  } else {
    // For OSS the extension takes the place of the file code: it must be in the list of text
    // extensions, or be absent with the check box allowing that.
    const QString ext = KavoFtpExtension(PopupFile);
    if (ext.isEmpty() && !FTP_RzCheckBox_NoExt->isChecked()) {
      Message({"WARNING: Cannot Edit File with NO File Extention"});
      Log("~<<< " + PopupFile + " transfer Failed (Cannot Edit File with NO File Extention) <<<");
      FTP_KavoFTPClientError();
      return;
    }
    if (!ext.isEmpty()) {
      bool known = false;
      for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i)
        known = known || FTP_RzListBox_Extentions->item(i)->text().compare(ext, Qt::CaseInsensitive) == 0;
      if (!known) {
        Message({"WARNING: Cannot Edit File Extention " + Quoted(ext)});
        Log("~<<< " + PopupFile + " transfer Failed (Cannot Edit File Extention " + Quoted(ext) + ") <<<");
        FTP_KavoFTPClientError();
        return;
      }
    }
    size = OSSRightSize;
  }
  if (size <= 0) {
    Message({"WARNING: Cannot transfer empty files from Tandem"});
    Log("~<<< " + PopupFile + " transfer Failed (Tandem cannot transfer empty Files) <<<");
    FTP_KavoFTPClientError();
    return;
  }
  const QString folder = AppDataFolder();
  QDir().mkpath(folder);
  // The added .txt turns notes.c into notes.c.txt. The name comes from the server and was not
  // typed, so it may not name a sub-folder.
  const QString temp = KavoFtpJoinInside(folder, PopupFile + ".txt", false);
  if (temp.isEmpty()) {
    Log("~<<< " + PopupFile + " transfer Failed (the name does not stay inside the PC folder) <<<");
    FTP_KavoFTPClientError();
    return;
  }
  if (FTP_KavoFTPClient->Busy()) return;
  // Removes a copy left from an earlier edit, so that it cannot be mistaken for the file fetched
  // now.
  QFile::remove(temp);
  FTP_Panel_tempName = temp;
  // The name and list are kept apart from PopupFile, which changes with the next right click while
  // the editor is still open.
  EditRemote = PopupFile;
  EditGuardian = list == 0;
  UT_FTP_ScreenLock(true);
  // An editable file goes as text.
  FTP_KavoFTPClient->DataType = TTxTypes::ASCII;
  Run([this, temp] { FTP_KavoFTPClient->GET(EditRemote, temp); }, [this, temp](bool ok, const QString&) {
    UT_FTP_ScreenLock(false);
    if (!ok) {
      emit BatchDone();
      if (EditGuardian) {
        Message({"WARNING: Unable to get file to edit"});
        Log("~<<< " + EditRemote + " transfer Failed <<<");
      } else {
        Message({"WARNING: Unable to get file " + EditRemote + " to edit"});
        Log("~<< " + EditRemote + " transfer Failed <<<");
      }
      return;
    }
    // Taken after the download and before the editor starts, so any later difference comes from
    // editing.
    TempStamp = KavoFtpStamp(temp);
    FTP_RzLauncher->FileName = Trim(FTP_RzEdit_Editor);
    FTP_RzLauncher->Parameters = temp;
    FTP_RzLauncher->Tag = 1;
    FTP_RzLauncher->Launch();
  });
}

// Runs when the editor has closed. A PC file only needs a new listing, an unchanged copy is
// deleted without any transfer, and a changed one goes to EditPutBack.
void TKavoFtpScreen::FTP_RzLauncherFinished() {
  if (FTP_RzLauncher->Tag == 0) {
    Display_FTPPC_KavoGrid();
    emit BatchDone();
    return;
  }
  if (KavoFtpStamp(FTP_Panel_tempName) == TempStamp) {
    QFile::remove(FTP_Panel_tempName);
    emit BatchDone();
    return;
  }
  EditPutBack();
}

void TKavoFtpScreen::EditPutBack() {
  const QString temp = FTP_Panel_tempName, remote = EditRemote;
  // Every failure keeps the edited copy on the PC and tells the user where it is, since it is the
  // only place that holds the changes.
  auto failed = [this, temp, remote](const QString& what) {
    Message({what, "Changed file located on PC at:", temp});
    Log("~>>> " + remote + " transfer Failed - Changed File on PC at :" + temp + " >>>");
  };
  // The editor may have been open for a long time, so the connection can be gone or in use by now.
  if (FTP_KavoFTPClient->Busy() || !FTPConnected) {
    failed("WARNING: Unable to Put edited file on Tandem");
    emit BatchDone();
    return;
  }
  UT_FTP_ScreenLock(true);
  // Set again because a batch run while the editor was open may have left the type on binary.
  FTP_KavoFTPClient->DataType = TTxTypes::ASCII;
  const QString dir = RemoteBoxText();
  const QString full = EditGuardian ? dir + "." + remote : dir + (dir.endsWith('/') ? "" : "/") + remote;
  // The file was fetched from the server, so this is always a replacement. Guardian files get code
  // 101 again, the only code that could be edited.
  PutReplacing(temp, full, remote, EditGuardian ? ",101" : QString(), true,
               [this, temp, failed](bool ok, const QString&) {
                 // The local copy is deleted only once the server has the new file under its
                 // proper name.
                 if (ok) QFile::remove(temp);
                 else failed("WARNING: Unable to Put edited file on Tandem");
                 DisplayRemote([this] {
                   UT_FTP_ScreenLock(false);
                   emit BatchDone();
                 });
               });
}

void TKavoFtpScreen::FTP_RzLauncherError(const QString& text) {
  Message({"WARNING: Unable to start editor", FTP_RzLauncher->FileName, text});
  Log("~*** Unable to start editor " + FTP_RzLauncher->FileName + " - " + text + " ***");
  FTP_KavoFTPClientError();
  emit BatchDone();
}

// Also called directly for files refused before any request goes out, so the user hears the same
// sound for those.
void TKavoFtpScreen::FTP_KavoFTPClientError() { KavoPlaySound(FTP_RzEdit_Sound_Error->text()); }
void TKavoFtpScreen::FTP_KavoFTPClientFileGet() { KavoPlaySound(FTP_RzEdit_Sound_Download->text()); }
void TKavoFtpScreen::FTP_KavoFTPClientFilePut() { KavoPlaySound(FTP_RzEdit_Sound_Upload->text()); }
