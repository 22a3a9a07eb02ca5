// The FTP screen: its making and unmaking, the screen hooks, the
// connection to the node's FTP service, the personality and the
// navigation of both sides, and its install in the window.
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

TKavoFtpScreen::TKavoFtpScreen(TForm_KAVO& form, QObject* parent) : QObject(parent), f_(form) {
  FTP_KavoFTPClient = new TKavoFTPClient(this);
  FTP_KavoFTPClient->setObjectName("FTP_KavoFTPClient");
  // The screen plays the error sound itself (the error event).
  FTP_KavoFTPClient->BeepHandler = [] {};
  FTP_RzLauncher = new TKavoLauncher(this);
  FTP_RzLauncher->setObjectName("FTP_RzLauncher");
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OperationDone, this,
          [this](TKavoFTPClient::Operation, bool ok, const QString& text) {
            if (!pending_) return;
            Done d = std::move(pending_);
            pending_ = nullptr;
            d(ok, text);
          });
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OnConnected, this, [this] { FTP_KavoFTPClientConnected(); });
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OnConnectionClosed, this,
          [this] { FTP_KavoFTPClientConnectionClosed(); });
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OnInformation, this,
          [this](QObject*, const QString& info) { FTP_KavoFTPClientInformation(info); });
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OnError, this, [this] { FTP_KavoFTPClientError(); });
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OnFileGet, this, [this] { FTP_KavoFTPClientFileGet(); });
  connect(FTP_KavoFTPClient, &TKavoFTPClient::OnFilePut, this, [this] { FTP_KavoFTPClientFilePut(); });
  connect(FTP_RzLauncher, &TKavoLauncher::Finished, this, [this] { FTP_RzLauncherFinished(); });
  connect(FTP_RzLauncher, &TKavoLauncher::Error, this, [this](const QString& t) { FTP_RzLauncherError(t); });
  DesktopFolder = [this] { return f_.Folders.Desktop; };
  AppDataFolder = [] { return LB_GetSpecialFolderPath(CSIDL_APPDATA); };
  ShowMessage = [](const QStringList& l) { LB_ShowMessage(l.value(0), l.value(1), l.value(2), l.value(3)); };
  ShowError = [this](const QString& title, const QString& text) {
    if (f_.ShowMessage) f_.ShowMessage(title, text);
  };
  ChooseFile = [](const QString& title, const QString& filter, bool) {
    return QFileDialog::getOpenFileName(nullptr, title, QString(), filter);
  };
}

TKavoFtpScreen::~TKavoFtpScreen() {
  // The component's last events (its connection closing) find no screen.
  FTP_KavoFTPClient->disconnect(this);
  pending_ = nullptr;
}

// ------------------------------------------------------------ screen hooks

void TKavoFtpScreen::Enter(int) {
  // The first visit: the desktop folder into an empty PC box (or the box's
  // first history item), then the PC list.
  if (!Frame("FTPPC")) f_.UT_KavoGrid_Create("FTPPC");
  if (Frame("FTPPC") && first_visit_) {
    first_visit_ = false;
    if (Trim(FTP_RzComboBox_PC).isEmpty()) {
      if (FTP_RzComboBox_PC->count() > 0) FTP_RzComboBox_PC->setCurrentIndex(0);
      else FTP_RzComboBox_PC->setEditText(DesktopFolder());
    }
    FTP_RzComboBox_PCSelect();
  }
}

void TKavoFtpScreen::Leave(int) {
  f_.UT_HidePopups();
  FTP_RzPanel_LocateFile->hide();
}

void TKavoFtpScreen::Clear(const QString& code, const QStringList&) {
  if (code == "FTPNS") Clear_Screen_FTPNS();
  else if (code == "FTPOS") Clear_Screen_FTPOS();
  else if (code == "FTPPC") Clear_Screen_FTPPC();
}

// ------------------------------------------------------------ helpers

void TKavoFtpScreen::Run(const std::function<void()>& start, Done done) {
  if (FTP_KavoFTPClient->Busy()) {
    // Another command of the page is running (a second click while it
    // waits): this one fails without touching the running one.
    Later([done] { done(false, QString()); });
    return;
  }
  pending_ = std::move(done);
  start();
}

void TKavoFtpScreen::Later(std::function<void()> step) { QTimer::singleShot(0, this, std::move(step)); }

void TKavoFtpScreen::UnlockDone() {
  UT_FTP_ScreenLock(false);
  emit BatchDone();
}

void TKavoFtpScreen::Log(const QString& line) { FTP_KavoFTPClientInformation(line); }

void TKavoFtpScreen::SetState(const QString& text, int r, int g, int b) {
  FTP_RzPanel_State->setText(text);
  SetColor(FTP_RzPanel_State, r, g, b);
}

QComboBox* TKavoFtpScreen::RemoteBox() const { return OSSPersonality ? FTP_RzComboBox_OSS : FTP_RzComboBox_NSK; }
QString TKavoFtpScreen::RemoteBoxText() const { return Trim(RemoteBox()); }

void TKavoFtpScreen::Message(const QStringList& lines) {
  if (ShowMessage) ShowMessage(lines);
}

bool TKavoFtpScreen::Ask(const QString& text) { return KavoAskYesNo(kAsk, text); }

bool TKavoFtpScreen::SomeMarked(const QString& kind) const {
  TFrKavoGrid* f = Frame(kind);
  if (!f) return false;
  for (int r = 1; r < f->Grid->RowCount(); ++r)
    if (!f->Grid->Cells(0, r).trimmed().isEmpty()) return true;
  return false;
}

void TKavoFtpScreen::SetToPc() { FTP_RzBmpButton_ToPc->setEnabled(SomeMarked(OSSPersonality ? "FTPOS" : "FTPNS")); }
void TKavoFtpScreen::SetToTandem() { FTP_RzBmpButton_ToTandem->setEnabled(FTPConnected && SomeMarked("FTPPC")); }

void TKavoFtpScreen::ShowWorking(TFrKavoGrid* over) {
  if (!over) return;
  FTP_Panel_Working->move(over->Grid->mapTo(Page, QPoint(0, over->Grid->DefaultRowHeight())));
  FTP_Panel_Working->adjustSize();
  FTP_Panel_Working->show();
  FTP_Panel_Working->raise();
}

void TKavoFtpScreen::HideWorking() { FTP_Panel_Working->hide(); }

// ------------------------------------------------------------ connection

void TKavoFtpScreen::FTP_DataEnteredChange() {
  // The handler also follows the rename panels' and settings' edits: while
  // connected, Connect stays disabled whatever they hold (a second logon
  // would go with the emptied password box and cost the user a failed try).
  FTP_RzButton_Connect->setEnabled(!FTPConnected && !Trim(FTP_RzComboBox_HostName).isEmpty() &&
                                   !Trim(FTP_RzEdit_User).isEmpty());
}

void TKavoFtpScreen::FTP_RzButton_ConnectClick() {
  const QString host = Trim(FTP_RzComboBox_HostName), user = Trim(FTP_RzEdit_User);
  QString password = FTP_RzEdit_Password->text().trimmed();
  const int port = FTP_RzNumericEdit_Port->value();
  const QString remote = RemoteBoxText();
  // A Quit still waiting for the server's goodbye (the screen says NOT
  // Connected already): its connection is closed now, and the new one opens.
  if (quitting_ && FTP_KavoFTPClient->Busy()) FTP_KavoFTPClient->Cancel();
  quitting_ = false;
  if (FTP_KavoFTPClient->Busy() || FTPConnected) return;
  if (host.isEmpty()) {
    FTP_RzComboBox_HostName->setFocus();
    return;
  }
  if (user.isEmpty()) {
    FTP_RzEdit_User->setFocus();
    return;
  }
  if (FTP_RzComboBox_HostName->findText(host) < 0) FTP_RzComboBox_HostName->addItem(host);
  FTP_RzComboBox_HostName->setEditText(host);
  UT_FTP_ResetTandem();
  RemoteBox()->setEditText(remote);
  const bool same = MainUp && MainHost && MainUp() && MainHost() == host;
  // The subvolume locator and the OSS up button need the FTP host to be the
  // monitored system's.
  LocatorHost = same;
  FTP_RzBmpButton_NSKLocate->setEnabled(same);
  FTP_RzBmpButton_OSSUp->setEnabled(same);
  SetState("Connecting", 255, 213, 191);
  UT_FTP_ScreenLock(true);
  auto finish = [this] {
    UT_FTP_ScreenLock(false);
    QComboBox* box = RemoteBox();
    if (!Trim(box).isEmpty()) f_.UT_Save_Item_NoWild(box, !OSSPersonality);
    emit BatchDone();
  };
  Run([this, host, user, port, &password] { FTP_KavoFTPClient->OPEN(host, user, port, password); },
      [this, remote, finish](bool ok, const QString&) {
        if (!ok) {
          FTP_RzComboBox_HostName->setFocus();
          SetState("NOT Connected", 254, 107, 170);
          finish();
          return;
        }
        auto list = [this, finish] { DisplayRemote(finish); };
        auto pwd = [this, list] {
          Run([this] { FTP_KavoFTPClient->PWD(); }, [this, list](bool ok2, const QString& dir) {
            if (ok2) RemoteBox()->setEditText(dir);
            list();
          });
        };
        auto cwd = [this, remote, pwd, list] {
          if (remote.isEmpty()) return pwd();
          Run([this, remote] { FTP_KavoFTPClient->CWD(remote); }, [pwd, list](bool ok2, const QString&) {
            if (ok2) list();
            else pwd();
          });
        };
        // The server starts in its Guardian personality.
        if (OSSPersonality)
          Run([this] { FTP_KavoFTPClient->OSS(); }, [cwd](bool, const QString&) { cwd(); });
        else
          cwd();
      });
  // The password is the component's only until the logon; the box is cleared.
  password.fill(QChar(' '));
  password.clear();
  FTP_RzEdit_Password->clear();
}

void TKavoFtpScreen::FTP_KavoFTPClientConnected() {
  SetState("Connected", 191, 255, 191);
  FTP_RzButton_Connect->setEnabled(false);
  FTP_RzBmpButton_Refresh->setEnabled(true);
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzComboBox_HostName, FTP_RzNumericEdit_Port, FTP_RzEdit_User,
                                                   FTP_RzEdit_Password})
    w->setEnabled(false);
  FTPConnected = true;
}

void TKavoFtpScreen::FTP_RzButton_QuitClick() {
  if (FTPConnected || !FTP_KavoFTPClient->Closed()) {
    if (FTP_KavoFTPClient->Busy()) FTP_KavoFTPClient->Cancel();
    pending_ = nullptr;
    FTP_KavoFTPClient->QUIT();
    quitting_ = true;
  }
  FTPConnected = false;
  BatchRunning = false;
  UT_FTP_ResetTandem();
}

void TKavoFtpScreen::FTP_KavoFTPClientConnectionClosed() {
  FTPConnected = false;
  UT_FTP_ResetTandem();
}

void TKavoFtpScreen::MainConnectionClosed() {
  FTP_RzButton_QuitClick();
  FTP_RzBmpButton_TypeClick(0);
}

void TKavoFtpScreen::UT_FTP_SetLogonCommandsDisabled(bool disabled) {
  QWidget* sheet = Systems_TabSheet_FTP;
  if (!sheet) return;
  for (QWidget* p = sheet->parentWidget(); p; p = p->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
      const int i = tabs->indexOf(sheet);
      if (i >= 0) tabs->setTabVisible(i, !disabled);
      break;
    }
}

void TKavoFtpScreen::FTP_KavoFTPClientInformation(const QString& info) {
  FTP_RzMemo_Log->appendPlainText(info);
  if (info.startsWith('~')) FTP_RzMemo_Errors->appendPlainText(info);
}

void TKavoFtpScreen::UT_FTP_ClearNSKFiles() {
  FTP_RzComboBox_NSK->setEditText("");
  Clear_Screen_FTPNS();
}

void TKavoFtpScreen::UT_FTP_ClearOSSFiles() {
  FTP_RzComboBox_OSS->setEditText("");
  Clear_Screen_FTPOS();
}

void TKavoFtpScreen::UT_FTP_ResetTandem() {
  UT_FTP_ClearNSKFiles();
  UT_FTP_ClearOSSFiles();
  SetState("NOT Connected", 254, 107, 170);
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzBmpButton_NSKLocate, FTP_RzBmpButton_OSSUp,
                                                   FTP_RzBmpButton_ToPc, FTP_RzBmpButton_ToTandem,
                                                   FTP_RzBmpButton_Refresh})
    w->setEnabled(false);
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzComboBox_HostName, FTP_RzNumericEdit_Port, FTP_RzEdit_User,
                                                   FTP_RzEdit_Password})
    w->setEnabled(true);
  FTP_DataEnteredChange();
  for (const char* k : {"FTPNS", "FTPOS"})
    if (TFrKavoGrid* g = Frame(k)) {
      g->setEnabled(true);
      g->Grid->setEnabled(true);
    }
}

void TKavoFtpScreen::UT_FTP_ScreenLock(bool lock) {
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzRadioButton_NSK, FTP_RzRadioButton_OSS, FTP_RzComboBox_NSK,
                                                   FTP_RzComboBox_OSS})
    w->setEnabled(!lock);
  if (lock) {
    FTP_RzBmpButton_NSKLocate->setEnabled(false);
    FTP_RzBmpButton_OSSUp->setEnabled(false);
  } else {
    FTP_RzBmpButton_NSKLocate->setEnabled(FTPConnected && LocatorHost);
    FTP_RzBmpButton_OSSUp->setEnabled(FTPConnected);
  }
  for (const char* k : {"FTPNS", "FTPOS"})
    if (TFrKavoGrid* g = Frame(k)) {
      g->setEnabled(!lock);
      g->Grid->setEnabled(!lock);
    }
}

bool TKavoFtpScreen::UT_FTP_FileExists_NSK(const QString& name) const {
  TFrKavoGrid* f = Frame("FTPNS");
  if (!f) return false;
  for (int r = 1; r < f->Grid->RowCount(); ++r)
    if (f->Grid->Cells(1, r).trimmed() == name.trimmed()) return true;
  return false;
}

bool TKavoFtpScreen::UT_FTP_FileExists_OSS(const QString& name) const {
  TFrKavoGrid* f = Frame("FTPOS");
  if (!f) return false;
  for (int r = 1; r < f->Grid->RowCount(); ++r)
    if (f->Grid->Cells(2, r).trimmed() == name.trimmed()) return true;
  return false;
}

// ------------------------------------------------------------ personality and navigation

void TKavoFtpScreen::FTP_RzRadioButton_NSKClick() {
  FTP_RzGroupBox_NSK->show();
  FTP_RzGroupBox_OSS->hide();
  OSSPersonality = false;
  if (!FTPConnected) return;
  UT_FTP_ScreenLock(true);
  Run([this] { FTP_KavoFTPClient->GUARDIAN(); }, [this](bool ok, const QString&) {
    if (!ok) return UnlockDone();
    Run([this] { FTP_KavoFTPClient->PWD(); }, [this](bool ok2, const QString& dir) {
      if (ok2) FTP_RzComboBox_NSK->setEditText(dir);
      Display_FTPNS_KavoGrid([this] { UnlockDone(); });
    });
  });
}

void TKavoFtpScreen::FTP_RzRadioButton_OSSClick() {
  FTP_RzGroupBox_OSS->show();
  FTP_RzGroupBox_NSK->hide();
  OSSPersonality = true;
  if (!FTPConnected) return;
  UT_FTP_ScreenLock(true);
  Run([this] { FTP_KavoFTPClient->OSS(); }, [this](bool ok, const QString&) {
    if (!ok) return UnlockDone();
    Run([this] { FTP_KavoFTPClient->PWD(); }, [this](bool ok2, const QString& dir) {
      if (ok2 && Trim(FTP_RzComboBox_OSS).isEmpty()) FTP_RzComboBox_OSS->setEditText(dir);
      Display_FTPOS_KavoGrid([this] { UnlockDone(); });
    });
  });
}

void TKavoFtpScreen::FTP_RzComboBox_NSKSelect() {
  if (!FTPConnected || FTP_KavoFTPClient->Busy()) return;
  QComboBox* box = OSSPersonality ? FTP_RzComboBox_OSS : FTP_RzComboBox_NSK;
  const bool guardian = box == FTP_RzComboBox_NSK;
  UT_FTP_ScreenLock(true);
  auto cwd = [this, box, guardian] {
    Run([this, box] { FTP_KavoFTPClient->CWD(Trim(box)); }, [this, box, guardian](bool ok, const QString&) {
      if (!ok) return UnlockDone();
      f_.UT_Save_Item_NoWild(box, guardian);
      auto unlock = [this] { UnlockDone(); };
      if (guardian) Display_FTPNS_KavoGrid(unlock);
      else Display_FTPOS_KavoGrid(unlock);
    });
  };
  if (Trim(box).isEmpty())
    Run([this] { FTP_KavoFTPClient->PWD(); }, [box, cwd](bool ok, const QString& dir) {
      if (ok) box->setEditText(dir);
      cwd();
    });
  else
    cwd();
}

void TKavoFtpScreen::FTP_RzComboBox_OSSSelect() { FTP_RzComboBox_NSKSelect(); }

void TKavoFtpScreen::FTP_RzBmpButton_NSKLocateClick() {
  if (!FTPConnected || !LocatorHost) return;
  KavoFileLocator(f_).Open("SubVolume Locator", 0, 0);
}

void TKavoFtpScreen::FTP_LocatedSubVolume(const QString& name) {
  // The locator has put the name into the Guardian box: change to it and list it.
  if (OSSPersonality || name.isEmpty()) return;
  FTP_RzComboBox_NSK->setEditText(name);
  FTP_RzComboBox_NSKSelect();
}

void TKavoFtpScreen::FTP_RzBmpButton_OSSUpClick() {
  if (!FTPConnected || FTP_KavoFTPClient->Busy()) return;
  UT_FTP_ScreenLock(true);
  Run([this] { FTP_KavoFTPClient->CDUP(); }, [this](bool ok, const QString&) {
    if (!ok) {
      FTP_KavoFTPClient->ClearListFilesOSS();
      return UnlockDone();
    }
    Run([this] { FTP_KavoFTPClient->PWD(); }, [this](bool ok2, const QString& dir) {
      if (ok2) FTP_RzComboBox_OSS->setEditText(dir);
      Display_FTPOS_KavoGrid([this] { UnlockDone(); });
    });
  });
}

void TKavoFtpScreen::FTPOS_KavoGridGridFixedRowClick(int col, int row) {
  TFrKavoGrid* f = Frame("FTPOS");
  if (!f || (col != 1 && col != 2) || row < 1 || row >= f->Grid->RowCount()) return;
  if (f->Grid->Cells(1, row).trimmed().isEmpty() || !FTPConnected || FTP_KavoFTPClient->Busy()) return;
  const QString box = Trim(FTP_RzComboBox_OSS), name = f->Grid->Cells(2, row).trimmed();
  const QString path = box.endsWith('/') ? box + name : box + "/" + name;
  UT_FTP_ScreenLock(true);
  Run([this, path] { FTP_KavoFTPClient->CWD(path); }, [this, path](bool ok, const QString&) {
    if (!ok) return UnlockDone();
    FTP_RzComboBox_OSS->setEditText(path);
    f_.UT_Save_Item_NoWild(FTP_RzComboBox_OSS, false);
    Display_FTPOS_KavoGrid([this] { UnlockDone(); });
  });
}

void TKavoFtpScreen::FTP_RzComboBox_PCKeyPress() {
  if (Trim(FTP_RzComboBox_PC).isEmpty()) FTP_RzComboBox_PC->setEditText(DesktopFolder());
  FTP_RzComboBox_PCSelect();
}

void TKavoFtpScreen::FTP_RzComboBox_PCSelect() {
  if (!Trim(FTP_RzComboBox_PC).isEmpty()) f_.UT_Save_Item_NoWild(FTP_RzComboBox_PC, false);
  Display_FTPPC_KavoGrid();
}

void TKavoFtpScreen::FTP_RzBmpButton_PCLocateClick() {
  if (ShellModel->rootPath().isEmpty() || ShellModel->rootPath() == ".") ShellModel->setRootPath(QDir::rootPath());
  FTP_Button_LocateFileUseIt->setEnabled(false);
  const QString pc = Trim(FTP_RzComboBox_PC);
  if (!pc.isEmpty()) {
    const QModelIndex i = ShellModel->index(pc);
    if (i.isValid()) {
      FTP_RzShellTree_PC->setCurrentIndex(i);
      FTP_RzShellTree_PC->scrollTo(i);
      FTP_RzPanel_PcLoc->setText(pc);
      FTP_Button_LocateFileUseIt->setEnabled(true);
    }
  }
  FTP_RzPanel_LocateFile->move(int(std::lround(f_.G_Resizer_Width_Ratio * 8)),
                               int(std::lround(f_.G_Resizer_Height_Ratio * 50)));
  FTP_RzPanel_LocateFile->show();
  FTP_RzPanel_LocateFile->raise();
}

void TKavoFtpScreen::FTP_RzShellTree_PCMouseDown() {
  FTP_Button_LocateFileUseIt->setEnabled(true);
  FTP_RzPanel_PcLoc->setText(ShellModel->filePath(FTP_RzShellTree_PC->currentIndex()));
}

void TKavoFtpScreen::FTP_RzButton_DeskTopClick() {
  FTP_Button_LocateFileUseIt->setEnabled(true);
  FTP_RzComboBox_PC->setEditText(DesktopFolder());
  FTP_RzPanel_PcLoc->setText(DesktopFolder());
}

void TKavoFtpScreen::FTP_Button_LocateFileUseItClick() {
  FTP_RzComboBox_PC->setEditText(FTP_RzPanel_PcLoc->text().trimmed());
  f_.UT_Save_Item_NoWild(FTP_RzComboBox_PC, false);
  FTP_RzPanel_LocateFile->hide();
  Display_FTPPC_KavoGrid();
}

void TKavoFtpScreen::FTP_RzButton_LocateExitClick() { FTP_RzPanel_LocateFile->hide(); }

void TKavoFtpScreen::FTP_RzBmpButton_RefreshClick() {
  if (!FTPConnected || FTP_KavoFTPClient->Busy()) return;
  const QString dir = RemoteBoxText();
  UT_FTP_ScreenLock(true);
  Run([this, dir] { FTP_KavoFTPClient->LIST(dir); }, [this](bool, const QString&) {
    Display_FTPPC_KavoGrid();
    DisplayRemote([this] { UnlockDone(); });
  });
}

// ------------------------------------------------------------ install

TKavoFtpScreen* KavoFtpScreen_Install(TForm_KAVO& f) {
  auto* s = new TKavoFtpScreen(f, &f);
  s->setObjectName("KavoFtpScreen");
  QWidget* sheet = f.Systems_TabSheet_FTP;
  s->Systems_TabSheet_FTP = sheet;
  QWidget* host = sheet;
  if (sheet)
    if (auto* page = sheet->findChild<QWidget*>("Systems_TabSheet_FTP_Page")) host = page;
  // The placeholder controls of the page go; their drop-down histories and
  // the host list come along.
  QStringList pc, nsk, oss, hosts;
  auto items = [&f](const char* name) {
    QStringList l;
    if (auto* c = qobject_cast<QComboBox*>(f.FindControl(name)))
      for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
    return l;
  };
  pc = items("FTP_RzComboBox_PC");
  nsk = items("FTP_RzComboBox_NSK");
  oss = items("FTP_RzComboBox_OSS");
  hosts = items("FTP_RzComboBox_HostName");
  if (host) {
    for (QWidget* w : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->hide();
    s->Create(host);
    if (!host->layout()) new QVBoxLayout(host);
    host->layout()->addWidget(s->Page);
    s->Page->show();
  } else {
    s->Create(&f);
    s->Page->hide();
  }
  s->FTP_RzComboBox_PC->addItems(pc);
  s->FTP_RzComboBox_NSK->addItems(nsk);
  s->FTP_RzComboBox_OSS->addItems(oss);
  s->FTP_RzComboBox_HostName->addItems(hosts);
  for (QComboBox* c : {s->FTP_RzComboBox_PC, s->FTP_RzComboBox_NSK, s->FTP_RzComboBox_OSS, s->FTP_RzComboBox_HostName})
    c->setEditText("");
  for (QObject* o : s->Page->findChildren<QObject*>()) {
    const QString n = o->objectName();
    if (!n.isEmpty() && !n.startsWith("qt_")) f.RegisterControl(o);
  }
  f.FTP_RzListBox_Extentions = s->FTP_RzListBox_Extentions;
  for (QObject* o : {static_cast<QObject*>(s->FTP_PopupMenu_NSK), static_cast<QObject*>(s->FTP_PopupMenu_OSS),
                     static_cast<QObject*>(s->FTP_PopupMenu_PC)})
    for (QObject* a : o->children())
      if (!a->objectName().isEmpty()) f.RegisterControl(a);
  f.InstallScreen("Ftp", s);
  for (const char* k : {"FTPNS", "FTPOS", "FTPPC"}) {
    f.SetScreen(k, s);
    f.OnGridCreated(k, [s](TFrKavoGrid* frame) { s->GridCreated(frame); });
  }
  s->MainHost = [&f] { return f.MainAddr; };
  s->MainUp = [&f] { return f.Session().Handshaken(); };
  // A change of monitored system (or any end of the main connection) ends the FTP connection.
  QObject::connect(&f.Session(), &TKavoSession::Disconnected, s, [s] { s->MainConnectionClosed(); });
  QObject::connect(&f.Session(), &TKavoSession::MainClosed, s, [s] { s->MainConnectionClosed(); });
  return s;
}
