// The FTP page of the Systems tab (page 3): a two-pane file manager between
// a PC folder and the monitored system's FTP service, through one FTP
// component (FTP_KavoFTPClient). The connection and its state panel, the
// NSK/OSS personality, the three lists FTPNS, FTPOS and FTPPC, navigation,
// the "All" and "Errors" logs, the lock of the remote side; the transfer
// modes, the download and upload batches with their rename panels, single
// sends, deletes, renames and the edit round trip; the sounds; and the
// configuration panel with its settings in KAVO.ini.
//
// The component completes every command later (OperationDone); the screen
// goes on in that completion, and a batch takes its next file from the event
// loop, so a batch of thousands of files never deepens the call stack.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/net/kavo_ftpclient.h"
#include "client/screens/kavo_ftp_rules.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeView;
class QWidget;
class TFrKavoGrid;
class TForm_KAVO;
class TKavoLauncher;

class TKavoFtpScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoFtpScreen(TForm_KAVO& form, QObject* parent = nullptr);
  ~TKavoFtpScreen() override;

  // The window's Systems tab sheet that holds the page (its tab hides while
  // the logon commands are off).
  QPointer<QWidget> Systems_TabSheet_FTP;
  // The page's controls (all under Page, each named as its object name).
  QPointer<QWidget> Page;
  TKavoFTPClient* FTP_KavoFTPClient = nullptr;
  QGroupBox* FTP_RzGroupBox_Connect = nullptr;
  QComboBox* FTP_RzComboBox_HostName = nullptr;
  QSpinBox* FTP_RzNumericEdit_Port = nullptr;
  QLineEdit *FTP_RzEdit_User = nullptr, *FTP_RzEdit_Password = nullptr;
  QPushButton *FTP_RzButton_Connect = nullptr, *FTP_RzButton_Quit = nullptr;
  QLabel* FTP_RzPanel_State = nullptr;
  QRadioButton *FTP_RzRadioButton_NSK = nullptr, *FTP_RzRadioButton_OSS = nullptr;
  QGroupBox *FTP_RzGroupBox_PC = nullptr, *FTP_RzGroupBox_NSK = nullptr, *FTP_RzGroupBox_OSS = nullptr;
  QComboBox *FTP_RzComboBox_PC = nullptr, *FTP_RzComboBox_NSK = nullptr, *FTP_RzComboBox_OSS = nullptr;
  QToolButton *FTP_RzBmpButton_PCLocate = nullptr, *FTP_RzBmpButton_NSKLocate = nullptr,
              *FTP_RzBmpButton_OSSUp = nullptr;
  QWidget *FTP_RzPanel_PC = nullptr, *FTP_RzPanel_NSK = nullptr, *FTP_RzPanel_OSS = nullptr;
  QToolButton *FTP_RzBmpButton_ToPc = nullptr, *FTP_RzBmpButton_ToTandem = nullptr,
              *FTP_RzBmpButton_Refresh = nullptr, *FTP_RzBmpButton_Config = nullptr;
  QToolButton *FTP_RzBmpButton_Auto = nullptr, *FTP_RzBmpButton_Ascii = nullptr, *FTP_RzBmpButton_Binary = nullptr;
  QPlainTextEdit *FTP_RzMemo_Log = nullptr, *FTP_RzMemo_Errors = nullptr;
  // PC Directory Locator.
  QFrame* FTP_RzPanel_LocateFile = nullptr;
  QTreeView* FTP_RzShellTree_PC = nullptr;
  QFileSystemModel* ShellModel = nullptr;
  QLabel* FTP_RzPanel_PcLoc = nullptr;
  QPushButton *FTP_Button_LocateFileUseIt = nullptr, *FTP_RzButton_DeskTop = nullptr,
              *FTP_RzButton_LocateExit = nullptr;
  // Download rename panel.
  QFrame* FTP_RzPanel_TandemRenameConfirm = nullptr;
  QLabel *FTP_RzLabel_TandemFromNameDir = nullptr, *FTP_RzPanel_TandemOldName = nullptr, *FTP_RzLabel_Ext = nullptr;
  QLineEdit *FTP_RzEdit_TandemNewPCName = nullptr, *FTP_RzEdit_TandemNewPcExt = nullptr;
  QCheckBox* FTP_RzCheckBox_TandemOverwrite = nullptr;
  QPushButton *FTP_RzButton_TandemTransfer = nullptr, *FTP_RzButton_TandemRenameExit = nullptr,
              *FTP_RzButton_TandemCancel = nullptr;
  // Upload rename panel.
  QFrame* FTP_RzPanel_PcRenameConfirm = nullptr;
  QLabel *FTP_RzLabel_PCFromNameDir = nullptr, *FTP_RzPanel_PCOldName = nullptr, *FTP_RzLabel_code = nullptr;
  QLineEdit* FTP_RzEdit_PCNewTandemName = nullptr;
  QSpinBox* FTP_RzNumericEdit_PCNewTandemCode = nullptr;
  QCheckBox* FTP_RzCheckBox_PCOverwrite = nullptr;
  QPushButton* FTP_RzButton_FileStruct = nullptr;
  QGroupBox* FTP_RzGroupBox_Extent = nullptr;
  QRadioButton *FTP_RzRadioButton_Set = nullptr, *FTP_RzRadioButton_Auto = nullptr;
  QSpinBox *FTP_RzNumericEdit_PriExt = nullptr, *FTP_RzNumericEdit_SecExt = nullptr,
           *FTP_RzNumericEdit_MaxExt = nullptr;
  QPushButton *FTP_RzButton_PCTransfer = nullptr, *FTP_RzButton_PCRenameExit = nullptr,
              *FTP_RzButton_PCCancel = nullptr;
  // Configuration panel.
  QFrame* FTP_RzPanel_Config = nullptr;
  QLineEdit *FTP_RzEdit_Sound_Download = nullptr, *FTP_RzEdit_Sound_Upload = nullptr,
            *FTP_RzEdit_Sound_Error = nullptr, *FTP_RzEdit_Editor = nullptr, *FTP_RzEdit_Ext = nullptr;
  QCheckBox *FTP_RzCheckBox_NoConfirmRename = nullptr, *FTP_RzCheckBox_NoConfirmDelete = nullptr,
            *FTP_RzCheckBox_NoExt = nullptr;
  QListWidget* FTP_RzListBox_Extentions = nullptr;
  QPushButton *FTP_RzButton_Save = nullptr, *FTP_RzButton_ConfigExit = nullptr, *FTP_RzButton_ConfigCancel = nullptr,
              *FTP_RzButton_Add = nullptr, *FTP_RzButton_Remove = nullptr;
  // The "Working..." notice over a list during a transfer.
  QLabel* FTP_Panel_Working = nullptr;
  // Pop-up menus: Send, Edit, Delete, Rename.
  QMenu *FTP_PopupMenu_NSK = nullptr, *FTP_PopupMenu_OSS = nullptr, *FTP_PopupMenu_PC = nullptr;
  TKavoLauncher* FTP_RzLauncher = nullptr;

  // Hooks the window (or a test) sets.
  // The folder chooser of the configuration's file buttons (title, filter; "" when cancelled).
  std::function<QString(const QString& title, const QString& filter, bool executable)> ChooseFile;
  // The main connection's host text and whether it is up (the locate buttons).
  std::function<QString()> MainHost;
  std::function<bool()> MainUp;
  // The user's application-data folder (the edit's temporary copies).
  std::function<QString()> AppDataFolder;
  // The desktop folder (the PC box's default).
  std::function<QString()> DesktopFolder;
  // A warning with its lines (LB_ShowMessage).
  std::function<void(const QStringList& lines)> ShowMessage;
  // The I/O error report of a PC file that cannot be read ("Data Export Failed").
  std::function<void(const QString& title, const QString& text)> ShowError;

  // Screen hooks.
  void Create(QWidget* page_frame) override;
  void Enter(int page) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  // The frames as the engine makes them: placed and wired.
  void GridCreated(TFrKavoGrid* frame);

  // ---- Part of the connection and lists
  void FTP_DataEnteredChange();
  void FTP_RzButton_ConnectClick();
  void FTP_RzButton_QuitClick();
  void FTP_KavoFTPClientConnected();
  void FTP_KavoFTPClientConnectionClosed();
  void FTP_KavoFTPClientInformation(const QString& info);
  void FTP_RzRadioButton_NSKClick();
  void FTP_RzRadioButton_OSSClick();
  void FTP_RzComboBox_NSKSelect();
  void FTP_RzComboBox_OSSSelect();
  void FTP_RzBmpButton_OSSUpClick();
  void FTP_RzComboBox_PCKeyPress();
  void FTP_RzComboBox_PCSelect();
  void FTP_RzBmpButton_PCLocateClick();
  // The Guardian subvolume locator: the window's File Locator as "SubVolume
  // Locator"; a subvolume used there fills the Guardian box and lists it.
  void FTP_RzBmpButton_NSKLocateClick();
  void FTP_LocatedSubVolume(const QString& name);
  void FTP_RzShellTree_PCMouseDown();
  void FTP_RzButton_DeskTopClick();
  void FTP_Button_LocateFileUseItClick();
  void FTP_RzButton_LocateExitClick();
  void FTP_RzBmpButton_RefreshClick();
  void FTPNS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y);
  void FTPPC_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y);
  void FTPOS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y);
  void FTPNS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y);
  void FTPPC_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y);
  void FTPOS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y);
  // A left press on a fixed column of a data row of the OSS list.
  void FTPOS_KavoGridGridFixedRowClick(int col, int row);

  // Each lists its side and calls done (if given) when the list is shown.
  void Display_FTPNS_KavoGrid(std::function<void()> done = nullptr);
  void Display_FTPOS_KavoGrid(std::function<void()> done = nullptr);
  void Display_FTPPC_KavoGrid();
  void Clear_Screen_FTPNS();
  void Clear_Screen_FTPOS();
  void Clear_Screen_FTPPC();
  void UT_FTP_ClearNSKFiles();
  void UT_FTP_ClearOSSFiles();
  void UT_FTP_ResetTandem();
  void UT_FTP_ScreenLock(bool lock);
  bool UT_FTP_FileExists_NSK(const QString& name) const;
  bool UT_FTP_FileExists_OSS(const QString& name) const;
  // The main connection has closed: Quit and the Auto mode.
  void MainConnectionClosed();
  // The server's configuration says commands that need a logon are disabled:
  // the page's tab is hidden (shown again when false).
  void UT_FTP_SetLogonCommandsDisabled(bool disabled);

  // ---- Transfers and file actions
  void FTP_RzBmpButton_TypeClick(int tag);
  bool UT_FTP_FileTypeisAscii_NSK(int file_code) const;
  bool UT_FTP_FileTypeisAscii_OSS(const QString& name) const;
  // error: set when the PC file exists but cannot be read.
  bool UT_FTP_FileTypeisAscii_PC(const QString& path, QString* error = nullptr) const;
  void FTP_RzBmpButton_ToPcClick();
  void FTP_RzBmpButton_ToTandemClick();
  void FTP_FindNextRowNSK(const QString& remote_dir, const QString& pc_dir);
  void FTP_FindNextRowOSS(const QString& remote_dir, const QString& pc_dir);
  void FTP_FindNextRowPC(const QString& remote_dir, const QString& pc_dir);
  void FTP_RzButton_TandemTransferClick();
  void FTP_RzButton_TandemRenameExitClick();
  void FTP_RzButton_PCTransferClick();
  void FTP_RzButton_PCRenameExitClick();
  void FTP_RzButton_FileStructClick();
  void FitPcRenamePanel();
  void ShowNoneFoundWhole(TFrKavoGrid* f);  // a list's "None Found" seen whole
  void FTP_RzRadioButton_TypeClick();
  // Pop-up items of the three lists (list: 0 Guardian, 1 OSS, 2 PC).
  void FTP_PopupItem_SendFileClick(int list);
  void FTP_PopupItem_EditFileClick(int list);
  void FTP_PopupItem_DeleteFileClick(int list);
  void FTP_PopupItem_RenameFileClick(int list);
  void FTP_RzLauncherFinished();
  void FTP_RzLauncherError(const QString& text);
  void FTP_KavoFTPClientError();
  void FTP_KavoFTPClientFileGet();
  void FTP_KavoFTPClientFilePut();

  // ---- Settings
  void FTP_RzBmpButton_ConfigClick();
  void FTP_ReadSettings();
  void FTP_RzButton_SaveClick();
  void FTP_RzButton_ConfigExitClick();
  void FTP_RzEdit_ExtChange();
  void FTP_RzButton_AddClick();
  void FTP_RzButton_RemoveClick();
  void FTP_ChooseFile(QLineEdit* box, const QString& title, const QString& filter, bool executable);

  // State.
  int TransferMode = 0;  // 0 Auto, 1 ASCII, 2 Binary
  bool OSSPersonality = false, FTPConnected = false;
  // The FTP host is the monitored system's (the subvolume locator asks the
  // monitor server, so it serves only that host).
  bool LocatorHost = false;
  int PCBatchPos = 1, RemoteBatchPos = 1;
  bool BatchRunning = false;
  QString PopupFile;
  int PopupRow = 0;
  int NSKRightRow = 0, OSSRightRow = 0, PCRightRow = 0;
  QString NSKRightCode;
  qint64 NSKRightSize = 0, OSSRightSize = 0;
  // The edit round trip's temporary file and its stamp as written.
  QString FTP_Panel_tempName;
  KavoFileStamp TempStamp;
  QString EditRemote;
  bool EditGuardian = true;

  // The frames (null until the page was visited).
  TFrKavoGrid* Frame(const QString& kind) const;

 signals:
  // After a batch, a single action or a change of folder has finished.
  void BatchDone();

 private:
  using Done = std::function<void(bool ok, const QString& text)>;
  // Runs one command of the component and goes on in done.
  void Run(const std::function<void()>& start, Done done);
  void Log(const QString& line);
  // The remote side unlocked at the end of an action, which is then done.
  void UnlockDone();
  void SetState(const QString& text, int r, int g, int b);
  void BuildConnect(QWidget* page);
  void BuildConfig(QWidget* page);
  void BuildRenamePanels(QWidget* page);
  void BuildLocator(QWidget* page);
  void BuildChangeItem();
  void BuildPopups();
  void Later(std::function<void()> step);
  QString RemoteBoxText() const;
  QComboBox* RemoteBox() const;
  bool SomeMarked(const QString& kind) const;
  void SetToPc();
  void SetToTandem();
  void ShowWorking(TFrKavoGrid* over);
  void HideWorking();
  void EndDownloadBatch();
  void EndUploadBatch(const QString& remote_dir);
  void DisplayRemote(std::function<void()> done = nullptr);
  void FillRemote(const QString& kind, bool guardian);
  void ListRemote(const QString& kind, std::function<void()> done);
  int NextMarked(const QString& kind, int from) const;
  void ShowTandemPanel();
  void FillGrid(const QString& kind, int count, QWidget* focus);
  void Message(const QStringList& lines);
  bool Ask(const QString& text);
  QString TempGuardianName() const;
  void PutReplacing(const QString& local, const QString& remote, const QString& name, const QString& suffix,
                    bool replace, Done done);
  void EditPutBack();
  void ChangeSingleItem(TFrKavoGrid* over, int kind, const QString& old);
  void ChangeItemOK();

  TForm_KAVO& f_;
  Done pending_;
  bool quitting_ = false;  // a Quit sent, its goodbye maybe still to come
  bool in_run_ = false;
  QString change_old_;
  bool extent_unfolded_ = false;
  bool first_visit_ = true;
};

// Builds the screen, puts its page into the window and its controls into
// the registry (family "Ftp"), and wires the window's events.
TKavoFtpScreen* KavoFtpScreen_Install(TForm_KAVO& form);
