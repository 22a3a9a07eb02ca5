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

namespace {

const char kUS[] = "User Settings";
const char kExtSection[] = "FTP ASCII Extentions";
const char kAsk[] = "KAVO FTP";

QString Trim(const QLineEdit* e) { return e ? e->text().trimmed() : QString(); }
QString Trim(const QComboBox* c) { return c ? c->currentText().trimmed() : QString(); }

template <class T>
T* Named(T* w, const char* name) {
  w->setObjectName(name);
  return w;
}

QToolButton* Tool(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* b = Named(new QToolButton(parent), name);
  b->setText(text);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
  auto* b = Named(new QPushButton(text, parent), name);
  if (!hint.isEmpty()) b->setToolTip(hint);
  return b;
}

QLineEdit* Edit(QWidget* parent, const char* name, const QString& hint = QString()) {
  auto* e = Named(new QLineEdit(parent), name);
  if (!hint.isEmpty()) e->setToolTip(hint);
  return e;
}

QSpinBox* Number(QWidget* parent, const char* name, int lo, int hi, int value) {
  auto* s = Named(new QSpinBox(parent), name);
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

QFrame* Panel(QWidget* parent, const char* name, const QString& caption) {
  auto* p = Named(new QFrame(parent), name);
  p->setFrameShape(QFrame::Panel);
  p->setFrameShadow(QFrame::Raised);
  p->setAutoFillBackground(true);
  p->setProperty("kavoCaption", caption);
  p->hide();
  return p;
}

// Upper-case input (the boxes of Guardian names).
class UpperFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const QString t = k->text();
    if (t.isEmpty() || t.toUpper() == t) return false;
    QKeyEvent up(QEvent::KeyPress, k->key(), k->modifiers(), t.toUpper(), k->isAutoRepeat(), ushort(k->count()));
    QApplication::sendEvent(o, &up);
    return true;
  }
};

void SetUpper(QWidget* w, bool upper) {
  auto* f = w->property("kavoUpper").value<QObject*>();
  if (upper && !f) {
    f = new UpperFilter(w);
    w->installEventFilter(f);
    w->setProperty("kavoUpper", QVariant::fromValue(f));
  }
  if (!upper && f) {
    w->removeEventFilter(f);
    w->setProperty("kavoUpper", QVariant());
    delete f;
  }
}

void SetColor(QWidget* w, int r, int g, int b) {
  QPalette p = w->palette();
  p.setColor(QPalette::Window, QColor(r, g, b));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

QString Quoted(const QString& s) { return "\"" + s + "\""; }

}  // namespace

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

// ------------------------------------------------------------ building

void TKavoFtpScreen::Create(QWidget* page_frame) {
  Page = new QWidget(page_frame);
  Page->setObjectName("FTP_Page");
  auto* top = new QVBoxLayout(Page);
  BuildConnect(Page);
  top->addWidget(FTP_RzGroupBox_Connect);

  auto* panes = new QHBoxLayout;
  top->addLayout(panes, 1);
  // PC side.
  FTP_RzGroupBox_PC = Named(new QGroupBox("Local PC", Page), "FTP_RzGroupBox_PC");
  auto* pcl = new QVBoxLayout(FTP_RzGroupBox_PC);
  auto* pcrow = new QHBoxLayout;
  FTP_RzComboBox_PC = Named(new QComboBox(FTP_RzGroupBox_PC), "FTP_RzComboBox_PC");
  FTP_RzComboBox_PC->setEditable(true);
  FTP_RzComboBox_PC->setInsertPolicy(QComboBox::NoInsert);
  FTP_RzBmpButton_PCLocate = Tool(FTP_RzGroupBox_PC, "FTP_RzBmpButton_PCLocate", "...", "Locate PC Directory");
  pcrow->addWidget(FTP_RzComboBox_PC, 1);
  pcrow->addWidget(FTP_RzBmpButton_PCLocate);
  pcl->addLayout(pcrow);
  FTP_RzPanel_PC = Named(new QWidget(FTP_RzGroupBox_PC), "FTP_RzPanel_PC");
  new QVBoxLayout(FTP_RzPanel_PC);
  FTP_RzPanel_PC->layout()->setContentsMargins(0, 0, 0, 0);
  pcl->addWidget(FTP_RzPanel_PC, 1);
  panes->addWidget(FTP_RzGroupBox_PC, 1);

  // The middle buttons.
  auto* mid = new QVBoxLayout;
  FTP_RzBmpButton_ToTandem = Tool(Page, "FTP_RzBmpButton_ToTandem", ">>", "Transfer selected files to Tandem");
  FTP_RzBmpButton_ToPc = Tool(Page, "FTP_RzBmpButton_ToPc", "<<", "Transfer selected files to PC");
  FTP_RzBmpButton_Refresh = Tool(Page, "FTP_RzBmpButton_Refresh", "Refresh", "Refresh");
  FTP_RzBmpButton_Auto = Tool(Page, "FTP_RzBmpButton_Auto", "Auto", "Set Transfer mode to Auto");
  FTP_RzBmpButton_Ascii = Tool(Page, "FTP_RzBmpButton_Ascii", "ASCII", "Set Transfer mode to ASCII");
  FTP_RzBmpButton_Binary = Tool(Page, "FTP_RzBmpButton_Binary", "Binary", "Set Transfer mode to Binary");
  FTP_RzBmpButton_Config = Tool(Page, "FTP_RzBmpButton_Config", "Config", "Configure FTP Client");
  auto* modes = new QButtonGroup(Page);
  int tag = 0;
  for (QToolButton* b : {FTP_RzBmpButton_Auto, FTP_RzBmpButton_Ascii, FTP_RzBmpButton_Binary}) {
    b->setCheckable(true);
    modes->addButton(b, tag++);
  }
  modes->setExclusive(true);
  FTP_RzBmpButton_Auto->setChecked(true);
  connect(modes, &QButtonGroup::idClicked, this, [this](int id) { FTP_RzBmpButton_TypeClick(id); });
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzBmpButton_ToTandem, FTP_RzBmpButton_ToPc,
                                                   FTP_RzBmpButton_Refresh, FTP_RzBmpButton_Auto,
                                                   FTP_RzBmpButton_Ascii, FTP_RzBmpButton_Binary,
                                                   FTP_RzBmpButton_Config})
    mid->addWidget(w);
  mid->addStretch();
  panes->addLayout(mid);

  // Remote side: the Guardian and the OSS group.
  FTP_RzGroupBox_NSK = Named(new QGroupBox("Remote Tandem NSK", Page), "FTP_RzGroupBox_NSK");
  auto* nl = new QVBoxLayout(FTP_RzGroupBox_NSK);
  auto* nrow = new QHBoxLayout;
  FTP_RzComboBox_NSK = Named(new QComboBox(FTP_RzGroupBox_NSK), "FTP_RzComboBox_NSK");
  FTP_RzComboBox_NSK->setEditable(true);
  FTP_RzComboBox_NSK->setInsertPolicy(QComboBox::NoInsert);
  FTP_RzComboBox_NSK->setToolTip("Volume.SubVolume wanted on Tandem");
  SetUpper(FTP_RzComboBox_NSK->lineEdit(), true);
  FTP_RzBmpButton_NSKLocate = Tool(FTP_RzGroupBox_NSK, "FTP_RzBmpButton_NSKLocate", "...", "Locate SubVolume");
  nrow->addWidget(FTP_RzComboBox_NSK, 1);
  nrow->addWidget(FTP_RzBmpButton_NSKLocate);
  nl->addLayout(nrow);
  FTP_RzPanel_NSK = Named(new QWidget(FTP_RzGroupBox_NSK), "FTP_RzPanel_NSK");
  new QVBoxLayout(FTP_RzPanel_NSK);
  FTP_RzPanel_NSK->layout()->setContentsMargins(0, 0, 0, 0);
  nl->addWidget(FTP_RzPanel_NSK, 1);
  panes->addWidget(FTP_RzGroupBox_NSK, 1);

  FTP_RzGroupBox_OSS = Named(new QGroupBox("Remote Tandem OSS", Page), "FTP_RzGroupBox_OSS");
  auto* ol = new QVBoxLayout(FTP_RzGroupBox_OSS);
  auto* orow = new QHBoxLayout;
  FTP_RzComboBox_OSS = Named(new QComboBox(FTP_RzGroupBox_OSS), "FTP_RzComboBox_OSS");
  FTP_RzComboBox_OSS->setEditable(true);
  FTP_RzComboBox_OSS->setInsertPolicy(QComboBox::NoInsert);
  FTP_RzComboBox_OSS->setToolTip("OSS Directory wanted on Tandem");
  FTP_RzBmpButton_OSSUp = Tool(FTP_RzGroupBox_OSS, "FTP_RzBmpButton_OSSUp", "Up", "Move UP one Folder");
  orow->addWidget(FTP_RzComboBox_OSS, 1);
  orow->addWidget(FTP_RzBmpButton_OSSUp);
  ol->addLayout(orow);
  FTP_RzPanel_OSS = Named(new QWidget(FTP_RzGroupBox_OSS), "FTP_RzPanel_OSS");
  new QVBoxLayout(FTP_RzPanel_OSS);
  FTP_RzPanel_OSS->layout()->setContentsMargins(0, 0, 0, 0);
  ol->addWidget(FTP_RzPanel_OSS, 1);
  panes->addWidget(FTP_RzGroupBox_OSS, 1);
  FTP_RzGroupBox_OSS->hide();

  // The logs.
  auto* logs = Named(new QTabWidget(Page), "FTP_PageControl_Log");
  FTP_RzMemo_Log = Named(new QPlainTextEdit, "FTP_RzMemo_Log");
  FTP_RzMemo_Errors = Named(new QPlainTextEdit, "FTP_RzMemo_Errors");
  for (QPlainTextEdit* m : {FTP_RzMemo_Log, FTP_RzMemo_Errors}) m->setReadOnly(true);
  logs->addTab(FTP_RzMemo_Log, "All");
  logs->addTab(FTP_RzMemo_Errors, "Errors");
  logs->setMaximumHeight(140);
  top->addWidget(logs);

  BuildLocator(Page);
  BuildRenamePanels(Page);
  BuildConfig(Page);
  BuildChangeItem();
  BuildPopups();
  FTP_Panel_Working = Named(new QLabel("Working...", Page), "FTP_Panel_Working");
  FTP_Panel_Working->setFrameShape(QFrame::Box);
  FTP_Panel_Working->setAutoFillBackground(true);
  FTP_Panel_Working->hide();

  // Events of the page's controls.
  connect(FTP_RzComboBox_HostName, &QComboBox::editTextChanged, this, [this] { FTP_DataEnteredChange(); });
  connect(FTP_RzEdit_User, &QLineEdit::textChanged, this, [this] { FTP_DataEnteredChange(); });
  connect(FTP_RzEdit_User, &QLineEdit::returnPressed, this, [this] { FTP_RzEdit_Password->setFocus(); });
  connect(FTP_RzEdit_Password, &QLineEdit::returnPressed, this, [this] {
    if (FTP_RzButton_Connect->isEnabled()) FTP_RzButton_ConnectClick();
  });
  for (QLineEdit* e : {FTP_RzEdit_TandemNewPCName, FTP_RzEdit_PCNewTandemName, FTP_RzEdit_Sound_Download,
                       FTP_RzEdit_Sound_Upload, FTP_RzEdit_Sound_Error}) {
    connect(e, &QLineEdit::textChanged, this, [this] { FTP_DataEnteredChange(); });
    connect(e, &QLineEdit::returnPressed, this, [this] { FTP_RzEdit_Password->setFocus(); });
  }
  connect(FTP_RzButton_Connect, &QPushButton::clicked, this, [this] { FTP_RzButton_ConnectClick(); });
  connect(FTP_RzButton_Quit, &QPushButton::clicked, this, [this] { FTP_RzButton_QuitClick(); });
  connect(FTP_RzRadioButton_NSK, &QRadioButton::clicked, this, [this] { FTP_RzRadioButton_NSKClick(); });
  connect(FTP_RzRadioButton_OSS, &QRadioButton::clicked, this, [this] { FTP_RzRadioButton_OSSClick(); });
  connect(FTP_RzComboBox_NSK->lineEdit(), &QLineEdit::returnPressed, this, [this] { FTP_RzComboBox_NSKSelect(); });
  connect(FTP_RzComboBox_NSK, &QComboBox::activated, this, [this] { FTP_RzComboBox_NSKSelect(); });
  connect(FTP_RzComboBox_OSS->lineEdit(), &QLineEdit::returnPressed, this, [this] { FTP_RzComboBox_OSSSelect(); });
  connect(FTP_RzComboBox_OSS, &QComboBox::activated, this, [this] { FTP_RzComboBox_OSSSelect(); });
  connect(FTP_RzComboBox_PC->lineEdit(), &QLineEdit::returnPressed, this, [this] { FTP_RzComboBox_PCKeyPress(); });
  connect(FTP_RzComboBox_PC, &QComboBox::activated, this, [this] { FTP_RzComboBox_PCSelect(); });
  connect(FTP_RzBmpButton_OSSUp, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_OSSUpClick(); });
  connect(FTP_RzBmpButton_PCLocate, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_PCLocateClick(); });
  connect(FTP_RzBmpButton_Refresh, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_RefreshClick(); });
  connect(FTP_RzBmpButton_ToPc, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_ToPcClick(); });
  connect(FTP_RzBmpButton_ToTandem, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_ToTandemClick(); });
  connect(FTP_RzBmpButton_Config, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_ConfigClick(); });
  connect(FTP_RzBmpButton_NSKLocate, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_NSKLocateClick(); });
  connect(&KavoFileLocator(f_), &TKavoFileLocator::FileUsed, this, [this](int, const QString& name) {
    if (f_.G_Current_Page == 3) FTP_LocatedSubVolume(name);
  });

  UT_FTP_ResetTandem();
  FTP_RzButton_Connect->setEnabled(false);
  FTP_ReadSettings();
}

void TKavoFtpScreen::BuildConnect(QWidget* page) {
  FTP_RzGroupBox_Connect = Named(new QGroupBox("Remote System Connection", page), "FTP_RzGroupBox_Connect");
  auto* l = new QHBoxLayout(FTP_RzGroupBox_Connect);
  FTP_RzComboBox_HostName = Named(new QComboBox(FTP_RzGroupBox_Connect), "FTP_RzComboBox_HostName");
  FTP_RzComboBox_HostName->setEditable(true);
  FTP_RzComboBox_HostName->setInsertPolicy(QComboBox::NoInsert);
  FTP_RzNumericEdit_Port = Number(FTP_RzGroupBox_Connect, "FTP_RzNumericEdit_Port", 1, 65535, 21);
  FTP_RzEdit_User = Edit(FTP_RzGroupBox_Connect, "FTP_RzEdit_User", "User id");
  FTP_RzEdit_Password = Edit(FTP_RzGroupBox_Connect, "FTP_RzEdit_Password", "Password");
  FTP_RzEdit_Password->setEchoMode(QLineEdit::Password);
  FTP_RzButton_Connect = Button(FTP_RzGroupBox_Connect, "FTP_RzButton_Connect", "Connect");
  FTP_RzButton_Quit = Button(FTP_RzGroupBox_Connect, "FTP_RzButton_Quit", "Quit");
  FTP_RzPanel_State = Named(new QLabel("NOT Connected", FTP_RzGroupBox_Connect), "FTP_RzPanel_State");
  FTP_RzPanel_State->setTextFormat(Qt::PlainText);
  FTP_RzPanel_State->setAlignment(Qt::AlignCenter);
  FTP_RzPanel_State->setMinimumWidth(110);
  FTP_RzRadioButton_NSK = Named(new QRadioButton("NSK", FTP_RzGroupBox_Connect), "FTP_RzRadioButton_NSK");
  FTP_RzRadioButton_OSS = Named(new QRadioButton("OSS", FTP_RzGroupBox_Connect), "FTP_RzRadioButton_OSS");
  FTP_RzRadioButton_NSK->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzComboBox_HostName, FTP_RzNumericEdit_Port, FTP_RzEdit_User,
                                                   FTP_RzEdit_Password, FTP_RzButton_Connect, FTP_RzButton_Quit,
                                                   FTP_RzPanel_State, FTP_RzRadioButton_NSK, FTP_RzRadioButton_OSS})
    l->addWidget(w, w == FTP_RzComboBox_HostName ? 2 : 0);
}

void TKavoFtpScreen::BuildLocator(QWidget* page) {
  FTP_RzPanel_LocateFile = Panel(page, "FTP_RzPanel_LocateFile", "Directory Locator");
  auto* l = new QVBoxLayout(FTP_RzPanel_LocateFile);
  l->addWidget(new QLabel("Directory Locator", FTP_RzPanel_LocateFile));
  ShellModel = new QFileSystemModel(FTP_RzPanel_LocateFile);
  ShellModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FTP_RzShellTree_PC = Named(new QTreeView(FTP_RzPanel_LocateFile), "FTP_RzShellTree_PC");
  FTP_RzShellTree_PC->setModel(ShellModel);
  for (int c = 1; c < ShellModel->columnCount(); ++c) FTP_RzShellTree_PC->hideColumn(c);
  l->addWidget(FTP_RzShellTree_PC, 1);
  FTP_RzPanel_PcLoc = Named(new QLabel(FTP_RzPanel_LocateFile), "FTP_RzPanel_PcLoc");
  FTP_RzPanel_PcLoc->setTextFormat(Qt::PlainText);
  l->addWidget(FTP_RzPanel_PcLoc);
  auto* row = new QHBoxLayout;
  FTP_Button_LocateFileUseIt = Button(FTP_RzPanel_LocateFile, "FTP_Button_LocateFileUseIt", "Use the located Directory");
  FTP_RzButton_DeskTop = Button(FTP_RzPanel_LocateFile, "FTP_RzButton_DeskTop", "DeskTop");
  FTP_RzButton_LocateExit = Button(FTP_RzPanel_LocateFile, "FTP_RzButton_LocateExit", "X");
  FTP_Button_LocateFileUseIt->setEnabled(false);
  for (QWidget* w : {FTP_Button_LocateFileUseIt, FTP_RzButton_DeskTop, FTP_RzButton_LocateExit}) row->addWidget(w);
  l->addLayout(row);
  FTP_RzPanel_LocateFile->resize(320, 360);
  connect(FTP_RzShellTree_PC, &QTreeView::clicked, this, [this] { FTP_RzShellTree_PCMouseDown(); });
  connect(FTP_RzButton_DeskTop, &QPushButton::clicked, this, [this] { FTP_RzButton_DeskTopClick(); });
  connect(FTP_Button_LocateFileUseIt, &QPushButton::clicked, this, [this] { FTP_Button_LocateFileUseItClick(); });
  connect(FTP_RzButton_LocateExit, &QPushButton::clicked, this, [this] { FTP_RzButton_LocateExitClick(); });
}

void TKavoFtpScreen::BuildRenamePanels(QWidget* page) {
  // Download.
  FTP_RzPanel_TandemRenameConfirm = Panel(page, "FTP_RzPanel_TandemRenameConfirm", "New File Name for PC");
  auto* d = new QGridLayout(FTP_RzPanel_TandemRenameConfirm);
  FTP_RzLabel_TandemFromNameDir = Named(new QLabel(FTP_RzPanel_TandemRenameConfirm), "FTP_RzLabel_TandemFromNameDir");
  FTP_RzLabel_TandemFromNameDir->hide();
  FTP_RzPanel_TandemOldName = Named(new QLabel(FTP_RzPanel_TandemRenameConfirm), "FTP_RzPanel_TandemOldName");
  FTP_RzEdit_TandemNewPCName = Edit(FTP_RzPanel_TandemRenameConfirm, "FTP_RzEdit_TandemNewPCName");
  FTP_RzLabel_Ext = Named(new QLabel("with an Extention of", FTP_RzPanel_TandemRenameConfirm), "FTP_RzLabel_Ext");
  FTP_RzEdit_TandemNewPcExt = Edit(FTP_RzPanel_TandemRenameConfirm, "FTP_RzEdit_TandemNewPcExt");
  FTP_RzCheckBox_TandemOverwrite =
      Named(new QCheckBox("Overwrite existing file", FTP_RzPanel_TandemRenameConfirm), "FTP_RzCheckBox_TandemOverwrite");
  FTP_RzButton_TandemTransfer =
      Button(FTP_RzPanel_TandemRenameConfirm, "FTP_RzButton_TandemTransfer", "Transfer File and Rename");
  FTP_RzButton_TandemRenameExit = Button(FTP_RzPanel_TandemRenameConfirm, "FTP_RzButton_TandemRenameExit", "X");
  FTP_RzButton_TandemCancel = Button(FTP_RzPanel_TandemRenameConfirm, "FTP_RzButton_TandemCancel", "Cancel");
  for (QLabel* l : {FTP_RzLabel_TandemFromNameDir, FTP_RzPanel_TandemOldName}) l->setTextFormat(Qt::PlainText);
  d->addWidget(new QLabel("The Tandem file named", FTP_RzPanel_TandemRenameConfirm), 0, 0);
  d->addWidget(FTP_RzPanel_TandemOldName, 0, 1);
  d->addWidget(new QLabel("will be renamed on the PC to", FTP_RzPanel_TandemRenameConfirm), 1, 0);
  d->addWidget(FTP_RzEdit_TandemNewPCName, 1, 1);
  d->addWidget(FTP_RzLabel_Ext, 2, 0);
  d->addWidget(FTP_RzEdit_TandemNewPcExt, 2, 1);
  d->addWidget(FTP_RzCheckBox_TandemOverwrite, 3, 0, 1, 2);
  d->addWidget(FTP_RzButton_TandemTransfer, 4, 0);
  d->addWidget(FTP_RzButton_TandemCancel, 4, 1);
  d->addWidget(FTP_RzButton_TandemRenameExit, 0, 2);
  connect(FTP_RzButton_TandemTransfer, &QPushButton::clicked, this, [this] { FTP_RzButton_TandemTransferClick(); });
  for (QPushButton* b : {FTP_RzButton_TandemRenameExit, FTP_RzButton_TandemCancel})
    connect(b, &QPushButton::clicked, this, [this] { FTP_RzButton_TandemRenameExitClick(); });

  // Upload.
  FTP_RzPanel_PcRenameConfirm = Panel(page, "FTP_RzPanel_PcRenameConfirm", "New File Name for Tandem");
  auto* u = new QGridLayout(FTP_RzPanel_PcRenameConfirm);
  FTP_RzLabel_PCFromNameDir = Named(new QLabel(FTP_RzPanel_PcRenameConfirm), "FTP_RzLabel_PCFromNameDir");
  FTP_RzLabel_PCFromNameDir->hide();
  FTP_RzPanel_PCOldName = Named(new QLabel(FTP_RzPanel_PcRenameConfirm), "FTP_RzPanel_PCOldName");
  for (QLabel* l : {FTP_RzLabel_PCFromNameDir, FTP_RzPanel_PCOldName}) l->setTextFormat(Qt::PlainText);
  FTP_RzEdit_PCNewTandemName = Edit(FTP_RzPanel_PcRenameConfirm, "FTP_RzEdit_PCNewTandemName");
  FTP_RzLabel_code = Named(new QLabel("with a File Code of", FTP_RzPanel_PcRenameConfirm), "FTP_RzLabel_code");
  FTP_RzNumericEdit_PCNewTandemCode = Number(FTP_RzPanel_PcRenameConfirm, "FTP_RzNumericEdit_PCNewTandemCode", 0,
                                             65535, 101);
  FTP_RzCheckBox_PCOverwrite =
      Named(new QCheckBox("Overwrite existing file", FTP_RzPanel_PcRenameConfirm), "FTP_RzCheckBox_PCOverwrite");
  FTP_RzButton_FileStruct = Button(FTP_RzPanel_PcRenameConfirm, "FTP_RzButton_FileStruct", "Set File Extent");
  FTP_RzGroupBox_Extent = Named(new QGroupBox("File Extent Sizes", FTP_RzPanel_PcRenameConfirm), "FTP_RzGroupBox_Extent");
  auto* e = new QGridLayout(FTP_RzGroupBox_Extent);
  FTP_RzRadioButton_Set = Named(new QRadioButton("Set Extent Sizes", FTP_RzGroupBox_Extent), "FTP_RzRadioButton_Set");
  FTP_RzRadioButton_Auto = Named(new QRadioButton("Auto Size", FTP_RzGroupBox_Extent), "FTP_RzRadioButton_Auto");
  FTP_RzRadioButton_Auto->setChecked(true);
  FTP_RzNumericEdit_PriExt = Number(FTP_RzGroupBox_Extent, "FTP_RzNumericEdit_PriExt", 1, 65535, 16);
  FTP_RzNumericEdit_SecExt = Number(FTP_RzGroupBox_Extent, "FTP_RzNumericEdit_SecExt", 1, 65535, 16);
  FTP_RzNumericEdit_MaxExt = Number(FTP_RzGroupBox_Extent, "FTP_RzNumericEdit_MaxExt", 16, 978, 978);
  e->addWidget(FTP_RzRadioButton_Set, 0, 0);
  e->addWidget(FTP_RzRadioButton_Auto, 0, 1);
  e->addWidget(FTP_RzNumericEdit_PriExt, 1, 0);
  e->addWidget(FTP_RzNumericEdit_SecExt, 1, 1);
  e->addWidget(FTP_RzNumericEdit_MaxExt, 1, 2);
  for (QSpinBox* s : {FTP_RzNumericEdit_PriExt, FTP_RzNumericEdit_SecExt, FTP_RzNumericEdit_MaxExt}) s->hide();
  FTP_RzGroupBox_Extent->hide();
  FTP_RzButton_PCTransfer = Button(FTP_RzPanel_PcRenameConfirm, "FTP_RzButton_PCTransfer", "Transfer File and Rename");
  FTP_RzButton_PCRenameExit = Button(FTP_RzPanel_PcRenameConfirm, "FTP_RzButton_PCRenameExit", "X");
  FTP_RzButton_PCCancel = Button(FTP_RzPanel_PcRenameConfirm, "FTP_RzButton_PCCancel", "Cancel");
  u->addWidget(new QLabel("The PC file named", FTP_RzPanel_PcRenameConfirm), 0, 0);
  u->addWidget(FTP_RzPanel_PCOldName, 0, 1);
  u->addWidget(new QLabel("will be renamed on the Tandem to", FTP_RzPanel_PcRenameConfirm), 1, 0);
  u->addWidget(FTP_RzEdit_PCNewTandemName, 1, 1);
  u->addWidget(FTP_RzLabel_code, 2, 0);
  u->addWidget(FTP_RzNumericEdit_PCNewTandemCode, 2, 1);
  u->addWidget(FTP_RzCheckBox_PCOverwrite, 3, 0);
  u->addWidget(FTP_RzButton_FileStruct, 3, 1);
  u->addWidget(FTP_RzGroupBox_Extent, 4, 0, 1, 2);
  u->addWidget(FTP_RzButton_PCTransfer, 5, 0);
  u->addWidget(FTP_RzButton_PCCancel, 5, 1);
  u->addWidget(FTP_RzButton_PCRenameExit, 0, 2);
  connect(FTP_RzButton_PCTransfer, &QPushButton::clicked, this, [this] { FTP_RzButton_PCTransferClick(); });
  for (QPushButton* b : {FTP_RzButton_PCRenameExit, FTP_RzButton_PCCancel})
    connect(b, &QPushButton::clicked, this, [this] { FTP_RzButton_PCRenameExitClick(); });
  connect(FTP_RzButton_FileStruct, &QPushButton::clicked, this, [this] { FTP_RzButton_FileStructClick(); });
  for (QRadioButton* r : {FTP_RzRadioButton_Set, FTP_RzRadioButton_Auto})
    connect(r, &QRadioButton::clicked, this, [this] { FTP_RzRadioButton_TypeClick(); });
}

void TKavoFtpScreen::BuildConfig(QWidget* page) {
  FTP_RzPanel_Config = Panel(page, "FTP_RzPanel_Config", "Configure FTP Client");
  auto* l = new QGridLayout(FTP_RzPanel_Config);
  auto* sounds = new QGroupBox("Sounds", FTP_RzPanel_Config);
  auto* sl = new QGridLayout(sounds);
  struct SoundRow {
    QLineEdit** box;
    const char* name;
    const char* label;
    const char* folder;
    const char* test;
    const char* title;
    void (TKavoFtpScreen::*play)();
  };
  const SoundRow rows[] = {
      {&FTP_RzEdit_Sound_Download, "FTP_RzEdit_Sound_Download", "Download", "FTP_RzBmpButton_Folder_Download",
       "FTP_RzBmpButton_Test_Download", "Locate Sound file for Successful Downloads",
       &TKavoFtpScreen::FTP_KavoFTPClientFileGet},
      {&FTP_RzEdit_Sound_Upload, "FTP_RzEdit_Sound_Upload", "Upload", "FTP_RzBmpButton_Folder_Upload",
       "FTP_RzBmpButton_Test_Upload", "Locate Sound file for Successful Uploads",
       &TKavoFtpScreen::FTP_KavoFTPClientFilePut},
      {&FTP_RzEdit_Sound_Error, "FTP_RzEdit_Sound_Error", "Error", "FTP_RzBmpButton_Folder_Error",
       "FTP_RzBmpButton_Test_Error", "Locate Sound file for FTP Errors", &TKavoFtpScreen::FTP_KavoFTPClientError},
  };
  int r = 0;
  for (const SoundRow& s : rows) {
    *s.box = Edit(sounds, s.name);
    auto* folder = Tool(sounds, s.folder, "...", "Select WAV file");
    auto* test = Tool(sounds, s.test, "Play", "Listen to Sound file");
    sl->addWidget(new QLabel(s.label, sounds), r, 0);
    sl->addWidget(*s.box, r, 1);
    sl->addWidget(folder, r, 2);
    sl->addWidget(test, r, 3);
    QLineEdit* box = *s.box;
    const QString title = s.title;
    connect(folder, &QToolButton::clicked, this,
            [this, box, title] { FTP_ChooseFile(box, title, "Sound files (*.wav *.WAV)", false); });
    auto play = s.play;
    connect(test, &QToolButton::clicked, this, [this, play] { (this->*play)(); });
    ++r;
  }
  l->addWidget(sounds, 0, 0, 1, 2);
  auto* editor = new QGroupBox("Editor", FTP_RzPanel_Config);
  auto* el = new QHBoxLayout(editor);
  FTP_RzEdit_Editor = Edit(editor, "FTP_RzEdit_Editor", "Editor to use");
  auto* efolder = Tool(editor, "FTP_RzBmpButton_Folder_Editor", "...", "Select Editor");
  el->addWidget(FTP_RzEdit_Editor, 1);
  el->addWidget(efolder);
  connect(efolder, &QToolButton::clicked, this,
          [this] { FTP_ChooseFile(FTP_RzEdit_Editor, "Locate Editor to use", QString(), true); });
  l->addWidget(editor, 1, 0, 1, 2);
  auto* ext = new QGroupBox("ASCII File extentions", FTP_RzPanel_Config);
  ext->setToolTip("File extentions for PC and OSS that should be ASCII transfers");
  auto* xl = new QGridLayout(ext);
  FTP_RzListBox_Extentions = Named(new QListWidget(ext), "FTP_RzListBox_Extentions");
  FTP_RzListBox_Extentions->setSortingEnabled(true);
  FTP_RzEdit_Ext = Edit(ext, "FTP_RzEdit_Ext", "New extention");
  SetUpper(FTP_RzEdit_Ext, true);
  FTP_RzButton_Add = Button(ext, "FTP_RzButton_Add", "Add");
  FTP_RzButton_Remove = Button(ext, "FTP_RzButton_Remove", "Remove");
  FTP_RzButton_Add->setEnabled(false);
  FTP_RzButton_Remove->setEnabled(false);
  xl->addWidget(FTP_RzListBox_Extentions, 0, 0, 3, 1);
  xl->addWidget(FTP_RzEdit_Ext, 0, 1);
  xl->addWidget(FTP_RzButton_Add, 1, 1);
  xl->addWidget(FTP_RzButton_Remove, 2, 1);
  FTP_RzCheckBox_NoExt = Named(new QCheckBox("No Extention is ASCII", ext), "FTP_RzCheckBox_NoExt");
  FTP_RzCheckBox_NoExt->setToolTip("If Checked will treat files with NO extention as ASCII");
  xl->addWidget(FTP_RzCheckBox_NoExt, 3, 0, 1, 2);
  l->addWidget(ext, 2, 0);
  auto* conf = new QGroupBox("Confirmations", FTP_RzPanel_Config);
  auto* cl = new QVBoxLayout(conf);
  FTP_RzCheckBox_NoConfirmRename = Named(new QCheckBox("Do NOT ask for Rename and Overwrite confirmations", conf),
                                         "FTP_RzCheckBox_NoConfirmRename");
  FTP_RzCheckBox_NoConfirmDelete =
      Named(new QCheckBox("Do NOT ask for Delete confirmations", conf), "FTP_RzCheckBox_NoConfirmDelete");
  cl->addWidget(FTP_RzCheckBox_NoConfirmRename);
  cl->addWidget(FTP_RzCheckBox_NoConfirmDelete);
  l->addWidget(conf, 2, 1);
  auto* buttons = new QHBoxLayout;
  FTP_RzButton_Save = Button(FTP_RzPanel_Config, "FTP_RzButton_Save", "Save", "Click to Save changes");
  FTP_RzButton_ConfigCancel =
      Button(FTP_RzPanel_Config, "FTP_RzButton_ConfigCancel", "Cancel", "Click to Close without saving changes");
  FTP_RzButton_ConfigExit = Button(FTP_RzPanel_Config, "FTP_RzButton_ConfigExit", "X");
  for (QWidget* w : {FTP_RzButton_Save, FTP_RzButton_ConfigCancel, FTP_RzButton_ConfigExit}) buttons->addWidget(w);
  l->addLayout(buttons, 3, 0, 1, 2);
  connect(FTP_RzButton_Save, &QPushButton::clicked, this, [this] { FTP_RzButton_SaveClick(); });
  for (QPushButton* b : {FTP_RzButton_ConfigCancel, FTP_RzButton_ConfigExit})
    connect(b, &QPushButton::clicked, this, [this] { FTP_RzButton_ConfigExitClick(); });
  connect(FTP_RzEdit_Ext, &QLineEdit::textChanged, this, [this] { FTP_RzEdit_ExtChange(); });
  connect(FTP_RzButton_Add, &QPushButton::clicked, this, [this] { FTP_RzButton_AddClick(); });
  connect(FTP_RzListBox_Extentions, &QListWidget::itemPressed, this, [this] { FTP_RzButton_Remove->setEnabled(true); });
  connect(FTP_RzButton_Remove, &QPushButton::clicked, this, [this] { FTP_RzButton_RemoveClick(); });
}

void TKavoFtpScreen::BuildChangeItem() {
  // Renames go through the window's shared "Change Single Item" panel: its
  // Change button and Enter in its text both rename (kinds 80 PC, 81
  // Guardian, 82 OSS).
  TKavoChangePanels& panels = KavoChangePanels(f_);
  panels.AddHandler({80, 82, [this] { ChangeItemOK(); }, [this] { ChangeItemOK(); }, nullptr, nullptr});
}

void TKavoFtpScreen::BuildPopups() {
  const char* lists[] = {"NSK", "OSS", "PC"};
  QMenu** menus[] = {&FTP_PopupMenu_NSK, &FTP_PopupMenu_OSS, &FTP_PopupMenu_PC};
  for (int i = 0; i < 3; ++i) {
    auto* m = new QMenu(Page);
    m->setObjectName(QString("FTP_PopupMenu_") + lists[i]);
    *menus[i] = m;
    const struct {
      const char* item;
      void (TKavoFtpScreen::*act)(int);
    } items[] = {{"SendFile", &TKavoFtpScreen::FTP_PopupItem_SendFileClick},
                 {"EditFile", &TKavoFtpScreen::FTP_PopupItem_EditFileClick},
                 {"DeleteFile", &TKavoFtpScreen::FTP_PopupItem_DeleteFileClick},
                 {"RenameFile", &TKavoFtpScreen::FTP_PopupItem_RenameFileClick}};
    for (const auto& it : items) {
      QAction* a = m->addAction(it.item);
      a->setObjectName(QString("FTP_PopupItem_") + lists[i] + "_" + it.item);
      auto act = it.act;
      connect(a, &QAction::triggered, this, [this, act, i] { (this->*act)(i); });
    }
  }
}

TFrKavoGrid* TKavoFtpScreen::Frame(const QString& kind) const { return f_.Views().Frame(kind); }

void TKavoFtpScreen::GridCreated(TFrKavoGrid* frame) {
  const QString kind = frame->objectName().section('_', 0, 0);
  QWidget* host = kind == "FTPNS" ? FTP_RzPanel_NSK : kind == "FTPOS" ? FTP_RzPanel_OSS : FTP_RzPanel_PC;
  // The page is built with layouts: the list fills its box.
  frame->FollowBox();
  if (host && host->layout()) {
    host->layout()->addWidget(frame);
    host->layout()->activate();  // the list has its place before the first reply fills it
  }
  f_.RegisterControl(frame);
  if (kind == "FTPNS") {
    frame->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      FTPNS_KavoGridGridMouseDown(g, b, x, y);
    };
    frame->OnMouseMove = [this](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { FTPNS_KavoGridGridMouseMove(g, x, y); };
  } else if (kind == "FTPOS") {
    frame->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      FTPOS_KavoGridGridMouseDown(g, b, x, y);
    };
    frame->OnMouseMove = [this](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { FTPOS_KavoGridGridMouseMove(g, x, y); };
    frame->Grid->OnFixedRowClick = [this](TKavoGrid*, int col, int row, Qt::MouseButton b) {
      if (b == Qt::LeftButton) FTPOS_KavoGridGridFixedRowClick(col, row);
    };
  } else {
    frame->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      FTPPC_KavoGridGridMouseDown(g, b, x, y);
    };
    frame->OnMouseMove = [this](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { FTPPC_KavoGridGridMouseMove(g, x, y); };
  }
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
  FTP_RzButton_Connect->setEnabled(!Trim(FTP_RzComboBox_HostName).isEmpty() && !Trim(FTP_RzEdit_User).isEmpty());
}

void TKavoFtpScreen::FTP_RzButton_ConnectClick() {
  const QString host = Trim(FTP_RzComboBox_HostName), user = Trim(FTP_RzEdit_User);
  QString password = FTP_RzEdit_Password->text().trimmed();
  const int port = FTP_RzNumericEdit_Port->value();
  const QString remote = RemoteBoxText();
  if (FTP_KavoFTPClient->Busy()) return;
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
  }
  FTPConnected = false;
  BatchRunning = false;
  UT_FTP_ResetTandem();
}

void TKavoFtpScreen::FTP_KavoFTPClientConnectionClosed() {
  UT_FTP_ResetTandem();
  FTPConnected = false;
}

void TKavoFtpScreen::MainConnectionClosed() {
  FTP_RzButton_QuitClick();
  FTP_RzBmpButton_TypeClick(0);
}

void TKavoFtpScreen::UT_FTP_SetLogonCommandsDisabled(bool disabled) {
  QWidget* sheet = f_.C("Systems_TabSheet_FTP");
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

// ------------------------------------------------------------ lists

void TKavoFtpScreen::DisplayRemote(std::function<void()> done) {
  if (OSSPersonality) Display_FTPOS_KavoGrid(std::move(done));
  else Display_FTPNS_KavoGrid(std::move(done));
}

void TKavoFtpScreen::Display_FTPNS_KavoGrid(std::function<void()> done) { ListRemote("FTPNS", std::move(done)); }
void TKavoFtpScreen::Display_FTPOS_KavoGrid(std::function<void()> done) { ListRemote("FTPOS", std::move(done)); }

void TKavoFtpScreen::ListRemote(const QString& kind, std::function<void()> done) {
  if (!Frame(kind)) f_.UT_KavoGrid_Create(kind);
  Run([this] { FTP_KavoFTPClient->PWD(); }, [this, kind, done](bool, const QString& dir) {
    Run([this, dir] { FTP_KavoFTPClient->LIST(dir); }, [this, kind, done](bool, const QString& text) {
      if (text.trimmed().isEmpty()) {
        if (TFrKavoGrid* f = Frame(kind)) {
          f->Grid->ResetGrid();
          f->CountsNoneFound();
          ShowNoneFoundWhole(f);
        }
      } else {
        FillRemote(kind, kind == "FTPNS");
      }
      SetToPc();
      if (done) done();
    });
  });
}

void TKavoFtpScreen::FillRemote(const QString& kind, bool guardian) {
  TFrKavoGrid* f = Frame(kind);
  if (!f) return;
  TKavoViews& v = f_.Views();
  v.Rec_Clear(kind);
  int n = 0;
  if (guardian) {
    for (int i = 0; i <= FTP_KavoFTPClient->ListFilesNSKHigh + 1; ++i) {
      if (!FTP_KavoFTPClient->LoadNSKFileName(i)) continue;
      const NSK_Dir_def& e = FTP_KavoFTPClient->CurrentNSK;
      Rec_FTPNS_def r{{e.FileName, e.FileCode, e.Eof, e.ModDate, e.ModTime, e.Owner, e.Security}};
      UT_KavoGrid_FTPNS_SaveRecord(v, f, r);
      ++n;
    }
  } else {
    for (int i = 0; i <= FTP_KavoFTPClient->ListFilesOSSHigh + 1; ++i) {
      if (!FTP_KavoFTPClient->LoadOSSFileName(i)) continue;
      const OSS_Dir_def& e = FTP_KavoFTPClient->CurrentOSS;
      if (e.FileName == "." || e.FileName == "..") continue;
      Rec_FTPOS_def r{{e.FileName, e.Size, e.ModDate, e.ModTime, e.Owner, e.Group, e.Attributes}};
      UT_KavoGrid_FTPOS_SaveRecord(v, f, r);
      ++n;
    }
  }
  FillGrid(kind, n, guardian ? static_cast<QWidget*>(FTP_RzComboBox_NSK) : FTP_RzComboBox_OSS);
}

void TKavoFtpScreen::FillGrid(const QString& kind, int n, QWidget* focus) {
  TFrKavoGrid* f = Frame(kind);
  if (!f) return;
  TKavoGrid* g = f->Grid;
  if (n == 0) {
    g->ResetGrid();
    f->CountsNoneFound();
    ShowNoneFoundWhole(f);
    if (focus && focus->isEnabled() && focus->isVisible()) focus->setFocus();
    return;
  }
  g->viewport()->setCursor(Qt::WaitCursor);
  g->setUpdatesEnabled(false);
  const int hscroll = g->horizontalScrollBar()->value();
  g->ClearData();
  g->SetRowCount(1 + n);
  TKavoViews& v = f_.Views();
  for (int i = 0; i < n; ++i) {
    const QByteArray rec = v.Rec(kind, i);
    v.KavoGrid_LoadRow(kind, i + 1, rec, int(rec.size()));
  }
  if (kind == "FTPOS") g->SetColWidths(1, 20);
  g->AdjustColWidths();
  g->AdjustRowHeights();
  g->UpdateSortFilter();
  if (g->rowAt(0) + 1 > n) g->verticalScrollBar()->setValue(0);
  g->horizontalScrollBar()->setValue(hscroll);
  g->SetSelectedCellColor(g->GetFilterInUse(0) ? clBtnHighlight : clBtnFace);
  g->viewport()->unsetCursor();
  g->setUpdatesEnabled(true);
  g->Repaint();
}

void TKavoFtpScreen::Display_FTPPC_KavoGrid() {
  if (!Frame("FTPPC")) f_.UT_KavoGrid_Create("FTPPC");
  TFrKavoGrid* f = Frame("FTPPC");
  if (!f) return;
  TKavoViews& v = f_.Views();
  v.Rec_Clear("FTPPC");
  int n = 0;
  QDir dir(Trim(FTP_RzComboBox_PC));
  if (!Trim(FTP_RzComboBox_PC).isEmpty() && dir.exists()) {
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : files) {
      if (!fi.isFile()) continue;
      Rec_FTPPC_def r{{fi.fileName(), QString::number(fi.size()), fi.lastModified().toString("yyyyMMddHHmmss")}};
      UT_KavoGrid_FTPPC_SaveRecord(v, f, r);
      ++n;
    }
  }
  FillGrid("FTPPC", n, FTP_RzComboBox_PC);
  SetToTandem();
}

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
    f->SortAscending(2);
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
  for (int i = 0; i < 4 && i < a.size(); ++i) a[i]->setText(name + what[i]);
  menu->popup(at);
}
}  // namespace

void TKavoFtpScreen::FTPNS_KavoGridGridMouseDown(TFrKavoGrid* f, Qt::MouseButton button, int x, int y) {
  f_.UT_HidePopups();
  SetToPc();
  const QPoint c = f->CellAt(x, y);
  if (button == Qt::LeftButton || c.y() < 1 || c.x() < 1) return;
  if (f->Grid->Cells(c.x(), c.y()).trimmed().isEmpty()) return;
  NSKRightRow = c.y();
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
  PopupFile = Trim(FTP_RzComboBox_PC) + "/" + f->Grid->Cells(1, c.y()).trimmed();
  PopupRow = c.y();
  PopupAt(FTP_PopupMenu_PC, f->Grid->Cells(1, c.y()).trimmed(), f->Grid->viewport()->mapToGlobal(QPoint(x, y)));
}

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
        g->SetCells(0, r, button == Qt::LeftButton && !dir && !g->RowIsHidden(r) ? "X" : "");
      }
    } else {
      const bool dir = !g->Cells(1, c.y()).trimmed().isEmpty();
      g->SetCells(0, c.y(), button == Qt::LeftButton && !dir ? "X" : "");
    }
    SetToPc();
    return;
  }
  if (button == Qt::LeftButton || c.y() < 1) return;
  if (g->Cells(c.x(), c.y()).trimmed().isEmpty() || !g->Cells(1, c.y()).trimmed().isEmpty()) return;
  OSSRightRow = c.y();
  OSSRightSize = KavoFtpSizeOf(g->Cells(3, c.y()));
  if (c.x() != 2) return;
  PopupFile = g->Cells(2, c.y()).trimmed();
  PopupRow = c.y();
  PopupAt(FTP_PopupMenu_OSS, PopupFile, g->viewport()->mapToGlobal(QPoint(x, y)));
}

namespace {
void FileHint(TFrKavoGrid* f, int x, int y, int name_col) {
  const QPoint c = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
  g->viewport()->unsetCursor();
  g->viewport()->setToolTip(QString());
  if (c.y() < 1 || c.x() != name_col) return;
  const QString name = g->Cells(name_col, c.y()).trimmed();
  if (name.isEmpty()) return;
  g->viewport()->setCursor(Qt::PointingHandCursor);
  g->viewport()->setToolTip("File " + name.toHtmlEscaped() + "<br><br>Right-click to display Actions menu");
}
}  // namespace

void TKavoFtpScreen::FTPNS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) { FileHint(f, x, y, 1); }
void TKavoFtpScreen::FTPPC_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) { FileHint(f, x, y, 1); }

void TKavoFtpScreen::FTPOS_KavoGridGridMouseMove(TFrKavoGrid* f, int x, int y) {
  const QPoint c = f->CellAt(x, y);
  TKavoGrid* g = f->Grid;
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

bool TKavoFtpScreen::UT_FTP_FileTypeisAscii_NSK(int file_code) const {
  if (FTP_RzBmpButton_Ascii->isChecked()) return true;
  if (FTP_RzBmpButton_Binary->isChecked()) return false;
  return file_code == 101;
}

bool TKavoFtpScreen::UT_FTP_FileTypeisAscii_OSS(const QString& name) const {
  if (FTP_RzBmpButton_Ascii->isChecked()) return true;
  if (FTP_RzBmpButton_Binary->isChecked()) return false;
  const QString ext = KavoFtpExtension(name);
  if (ext.isEmpty()) return FTP_RzCheckBox_NoExt->isChecked();
  for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i)
    if (FTP_RzListBox_Extentions->item(i)->text().compare(ext, Qt::CaseInsensitive) == 0) return true;
  return false;
}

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
  FTP_RzBmpButton_ToTandem->setEnabled(false);
  FTP_RzBmpButton_ToPc->setEnabled(false);
  if (pc.isEmpty() || remote.isEmpty()) return;
  RemoteBatchPos = 1;
  BatchRunning = true;
  if (OSSPersonality) FTP_FindNextRowOSS(remote, pc);
  else FTP_FindNextRowNSK(remote, pc);
}

void TKavoFtpScreen::EndDownloadBatch() {
  BatchRunning = false;
  Display_FTPPC_KavoGrid();
  SetToPc();
  SetToTandem();
  emit BatchDone();
}

int TKavoFtpScreen::NextMarked(const QString& kind, int from) const {
  TFrKavoGrid* f = Frame(kind);
  for (int r = std::max(1, from); f && r < f->Grid->RowCount(); ++r)
    if (f->Grid->Cells(0, r).trimmed() == "X") return r;
  return -1;
}

void TKavoFtpScreen::ShowTandemPanel() {
  if (FTP_RzCheckBox_NoConfirmRename->isChecked()) {
    FTP_RzCheckBox_TandemOverwrite->setChecked(true);
    FTP_RzButton_TandemTransferClick();
  } else {
    FTP_RzCheckBox_TandemOverwrite->setChecked(false);
    FTP_RzPanel_TandemRenameConfirm->adjustSize();
    FTP_RzPanel_TandemRenameConfirm->show();
    FTP_RzPanel_TandemRenameConfirm->raise();
  }
}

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
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoTag", row);
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoHelpContext", code);
  FTP_RzLabel_TandemFromNameDir->setProperty("kavoSize", KavoFtpSizeOf(g->Cells(3, row)));
  FTP_RzPanel_TandemOldName->setText(name);
  FTP_RzEdit_TandemNewPCName->setText(UT_FTP_ValidPCName(name));
  FTP_RzLabel_Ext->show();
  FTP_RzEdit_TandemNewPcExt->show();
  const bool ascii = UT_FTP_FileTypeisAscii_NSK(code);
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
      if (!BatchRunning) return;
      if (OSSPersonality) FTP_FindNextRowOSS(remote_dir, pc);
      else FTP_FindNextRowNSK(remote_dir, pc);
    });
  };
  if (!OSSPersonality && !Trim(FTP_RzEdit_TandemNewPcExt).isEmpty()) name += "." + Trim(FTP_RzEdit_TandemNewPcExt);
  // A name as the server gave it may name a file of the PC folder only; a
  // name the user typed in the panel may name a sub-folder of it.
  const bool typed = Trim(FTP_RzEdit_TandemNewPCName) != UT_FTP_ValidPCName(old_name);
  const QString target = typed || KavoFtpRemoteNameSafe(old_name) ? KavoFtpJoinInside(pc, name, typed) : QString();
  if (target.isEmpty()) {
    Log("~<<< " + pc + "/" + name + " transfer Failed (the name does not stay inside the PC folder) <<<");
    FTP_KavoFTPClientError();
    return next();
  }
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
      if (f && row < f->Grid->RowCount()) f->Grid->SetCells(0, row, "");
      Log("~>>> " + old_name + " transfer canceled by user >>>");
      return EndDownloadBatch();
    }
  }
  // Into a temporary file beside the target, renamed over it on success: a
  // failed transfer leaves the old PC file as it was.
  const QFileInfo ti(target);
  QDir().mkpath(ti.absolutePath());
  const QString part = ti.absolutePath() + "/." + ti.fileName() + "." +
                       QString::number(QRandomGenerator::global()->generate(), 16) + ".part";
  UT_FTP_ScreenLock(true);
  ShowWorking(f);
  Run([this, source, part] { FTP_KavoFTPClient->GET(source, part); },
      [this, row, kind, target, part, next](bool ok, const QString&) {
        std::error_code ec;
        if (ok) {
          std::filesystem::rename(part.toStdString(), target.toStdString(), ec);
          if (ec) ok = false;
        }
        if (!ok) std::filesystem::remove(part.toStdString(), ec);
        if (ok) {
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

// ------------------------------------------------------------ uploads

void TKavoFtpScreen::FTP_RzBmpButton_ToTandemClick() {
  const QString pc = Trim(FTP_RzComboBox_PC), remote = RemoteBoxText();
  FTP_RzBmpButton_ToTandem->setEnabled(false);
  FTP_RzBmpButton_ToPc->setEnabled(false);
  if (pc.isEmpty() || remote.isEmpty()) return;
  PCBatchPos = 1;
  BatchRunning = true;
  FTP_FindNextRowPC(remote, pc);
}

void TKavoFtpScreen::EndUploadBatch(const QString& remote_dir) {
  BatchRunning = false;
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
  FTP_RzPanel_PCOldName->setProperty("kavoTag", KavoFtpSizeOf(g->Cells(2, row)));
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
  FTP_RzNumericEdit_PCNewTandemCode->setValue(ascii ? 101 : KavoFtpCodeOfExtension(name));
  FTP_KavoFTPClient->DataType = ascii ? TTxTypes::ASCII : TTxTypes::Binary;
  if (FTP_RzCheckBox_NoConfirmRename->isChecked()) {
    FTP_RzCheckBox_PCOverwrite->setChecked(true);
    FTP_RzButton_PCTransferClick();
  } else {
    FTP_RzCheckBox_PCOverwrite->setChecked(false);
    FTP_RzRadioButton_Auto->setChecked(true);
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
  none->move(std::max(none->x(), f->Grid->FixedWidth()), none->y());
  none->raise();
}

QString TKavoFtpScreen::TempGuardianName() const {
  // A name of a letter and seven letters or digits that the list does not hold.
  const char* chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (;;) {
    QString n = "Z";
    for (int i = 0; i < 7; ++i) n += QChar(chars[QRandomGenerator::global()->bounded(36)]);
    if (!UT_FTP_FileExists_NSK(n)) return n;
  }
}

void TKavoFtpScreen::PutReplacing(const QString& local, const QString& remote, const QString& name,
                                  const QString& suffix, bool replace, Done done) {
  if (!replace) {
    Run([this, local, remote, suffix] { FTP_KavoFTPClient->PUT(local, remote + suffix); }, std::move(done));
    return;
  }
  // The new copy goes in under a name of its own first; only then is the
  // original removed and the copy renamed to it, so a failed transfer
  // leaves the original in place.
  QString temp;
  if (OSSPersonality) temp = name + ".kavo" + QString::number(QRandomGenerator::global()->generate() % 100000);
  else temp = TempGuardianName();
  const QString dir = remote.left(remote.size() - name.size());
  Run([this, local, dir, temp, suffix] { FTP_KavoFTPClient->PUT(local, dir + temp + suffix); },
      [this, temp, name, done](bool ok, const QString&) {
        if (!ok) return done(false, QString());
        Run([this, name] { FTP_KavoFTPClient->DELETEFILE(name); }, [this, temp, name, done](bool del, const QString&) {
          if (!del) {
            Message({"WARNING: Unable to Delete original file on Tandem"});
            Log("~>>> " + name + " transfer Failed - Unable to Delete original file on Tandem >>>");
            // The new copy stays under its own name.
            Log("~>>> The new copy is on the Tandem as " + temp + " >>>");
            return done(false, QString());
          }
          Run([this, temp, name] { FTP_KavoFTPClient->RENAMEFILE(temp, name); }, done);
        });
      });
}

void TKavoFtpScreen::FTP_RzButton_PCTransferClick() {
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
  const bool exists = OSSPersonality ? UT_FTP_FileExists_OSS(name) : UT_FTP_FileExists_NSK(name);
  TFrKavoGrid* pcf = Frame("FTPPC");
  if (exists && !FTP_RzCheckBox_PCOverwrite->isChecked()) {
    if (!Ask("The file " + name + " already exists.\rDo you want to replace it?")) {
      if (pcf && row < pcf->Grid->RowCount()) pcf->Grid->SetCells(0, row, "");
      Log("~>>> " + old_name + " transfer canceled by user >>>");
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
  FitPcRenamePanel();
}

void TKavoFtpScreen::FitPcRenamePanel() {
  // The panel takes the size its layout asks for, folded or with the extent
  // sizes, as the download panel does: the proposed name and file code stay readable.
  FTP_RzPanel_PcRenameConfirm->adjustSize();
}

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
  if (!f || PopupRow < 1 || PopupRow >= f->Grid->RowCount()) return;
  // The file of the pop-up goes as the first of a batch that goes on with
  // the rows still marked after it.
  f->Grid->SetCells(0, PopupRow, "X");
  BatchRunning = true;
  if (list == 2) {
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
    QFile::remove(PopupFile);
    Display_FTPPC_KavoGrid();
    emit BatchDone();
    return;
  }
  if (FTP_KavoFTPClient->Busy()) return;
  const QString file = PopupFile;
  UT_FTP_ScreenLock(true);
  Run([this, file] { FTP_KavoFTPClient->DELETEFILE(file); }, [this, file](bool ok, const QString&) {
    auto unlock = [this] {
      UT_FTP_ScreenLock(false);
      emit BatchDone();
    };
    if (ok) return DisplayRemote(unlock);
    Message({"WARNING: Unable to Delete file " + file});
    Log("~<<< " + file + " Delete Failed <<<");
    unlock();
  });
}

void TKavoFtpScreen::FTP_PopupItem_RenameFileClick(int list) {
  if (PopupFile.isEmpty()) return;
  const QString kind = list == 0 ? "FTPNS" : list == 1 ? "FTPOS" : "FTPPC";
  ChangeSingleItem(Frame(kind), list == 0 ? 81 : list == 1 ? 82 : 80, PopupFile);
}

void TKavoFtpScreen::ChangeSingleItem(TFrKavoGrid* over, int kind, const QString& old) {
  TKavoChangePanels& panels = KavoChangePanels(f_);
  panels.Pending_Change = kind;
  change_old_ = old.trimmed();
  panels.Main_RzPanel_ChangeOne->SetCaption("Rename File");
  panels.Main_Label_ActionOne->setText("FileName");
  panels.Main_Edit_ChangeOne->setText(kind == 80 ? QFileInfo(old).fileName() : old);
  // On the list's grid: its left edge, half way down.
  QWidget* panel = panels.Main_RzPanel_ChangeOne;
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
    const QString target = KavoFtpJoinInside(pc, now, true);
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
    FTP_RzLauncher->Tag = 0;
    FTP_RzLauncher->Launch();
    return;
  }
  qint64 size = 0;
  if (list == 0) {
    if (NSKRightCode != "101") {
      Message({"WARNING: Cannot Edit FileCode " + Quoted(NSKRightCode)});
      Log("~<<< " + PopupFile + " transfer Failed (Cannot Edit FileCode " + Quoted(NSKRightCode) + ") <<<");
      FTP_KavoFTPClientError();
      return;
    }
    size = NSKRightSize;
  } else {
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
  const QString temp = KavoFtpJoinInside(folder, PopupFile + ".txt", false);
  if (temp.isEmpty()) {
    Log("~<<< " + PopupFile + " transfer Failed (the name does not stay inside the PC folder) <<<");
    FTP_KavoFTPClientError();
    return;
  }
  if (FTP_KavoFTPClient->Busy()) return;
  QFile::remove(temp);
  FTP_Panel_tempName = temp;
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
    TempStamp = KavoFtpStamp(temp);
    FTP_RzLauncher->FileName = Trim(FTP_RzEdit_Editor);
    FTP_RzLauncher->Parameters = temp;
    FTP_RzLauncher->Tag = 1;
    FTP_RzLauncher->Launch();
  });
}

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
  auto failed = [this, temp, remote](const QString& what) {
    Message({what, "Changed file located on PC at:", temp});
    Log("~>>> " + remote + " transfer Failed - Changed File on PC at :" + temp + " >>>");
  };
  if (FTP_KavoFTPClient->Busy() || !FTPConnected) {
    failed("WARNING: Unable to Put edited file on Tandem");
    emit BatchDone();
    return;
  }
  UT_FTP_ScreenLock(true);
  FTP_KavoFTPClient->DataType = TTxTypes::ASCII;
  const QString dir = RemoteBoxText();
  const QString full = EditGuardian ? dir + "." + remote : dir + (dir.endsWith('/') ? "" : "/") + remote;
  PutReplacing(temp, full, remote, EditGuardian ? ",101" : QString(), true,
               [this, temp, failed](bool ok, const QString&) {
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

void TKavoFtpScreen::FTP_KavoFTPClientError() { KavoPlaySound(FTP_RzEdit_Sound_Error->text()); }
void TKavoFtpScreen::FTP_KavoFTPClientFileGet() { KavoPlaySound(FTP_RzEdit_Sound_Download->text()); }
void TKavoFtpScreen::FTP_KavoFTPClientFilePut() { KavoPlaySound(FTP_RzEdit_Sound_Upload->text()); }

// ------------------------------------------------------------ settings

void TKavoFtpScreen::FTP_ReadSettings() {
  TKavoIni* ini = f_.Ini();
  auto str = [ini](const char* key, const QString& def) { return ini ? ini->ReadString(kUS, key, def) : def; };
  FTP_RzEdit_Editor->setText(str("FTP Editor", KavoFtpDefaultEditor()));
  FTP_RzEdit_Sound_Download->setText(str("FTP Sound-Download", ""));
  FTP_RzEdit_Sound_Upload->setText(str("FTP Sound-Upload", ""));
  FTP_RzEdit_Sound_Error->setText(str("FTP Sound-Error", ""));
  FTP_RzCheckBox_NoConfirmRename->setChecked(str("FTP NoConfirm Rename", "FALSE").toUpper() == "TRUE");
  FTP_RzCheckBox_NoConfirmDelete->setChecked(str("FTP NoConfirm Delete", "FALSE").toUpper() == "TRUE");
  FTP_RzCheckBox_NoExt->setChecked(str("FTP No Extention is ASCII", "FALSE").toUpper() == "TRUE");
  if (FTP_RzListBox_Extentions->count() == 0) FTP_RzListBox_Extentions->addItems(KavoFtpDefaultExtensions());
  if (ini && ini->ReadString(kExtSection, "0", "Error") != "Error") {
    FTP_RzListBox_Extentions->clear();
    for (int i = 0;; ++i) {
      const QString v = ini->ReadString(kExtSection, QString::number(i), "Error");
      if (v == "Error") break;
      if (!v.trimmed().isEmpty()) FTP_RzListBox_Extentions->addItem(v.trimmed());
    }
  }
}

void TKavoFtpScreen::FTP_RzBmpButton_ConfigClick() {
  FTP_ReadSettings();
  FTP_RzPanel_Config->adjustSize();
  FTP_RzPanel_Config->move(int(std::lround(f_.G_Resizer_Width_Ratio * 56)),
                           int(std::lround(f_.G_Resizer_Height_Ratio * 96)));
  FTP_RzPanel_Config->show();
  FTP_RzPanel_Config->raise();
}

void TKavoFtpScreen::FTP_RzButton_SaveClick() {
  FTP_RzPanel_Config->hide();
  TKavoIni* ini = f_.Ini();
  for (QLineEdit* s : {FTP_RzEdit_Sound_Download, FTP_RzEdit_Sound_Upload, FTP_RzEdit_Sound_Error})
    if (Trim(s).isEmpty()) s->setText("BEEP");
  if (!ini) return;
  TKavoIni::Batch batch(*ini);
  ini->WriteString(kUS, "FTP Editor", Trim(FTP_RzEdit_Editor));
  ini->WriteString(kUS, "FTP Sound-Download", Trim(FTP_RzEdit_Sound_Download));
  ini->WriteString(kUS, "FTP Sound-Upload", Trim(FTP_RzEdit_Sound_Upload));
  ini->WriteString(kUS, "FTP Sound-Error", Trim(FTP_RzEdit_Sound_Error));
  auto tf = [](const QCheckBox* b) { return QString(b->isChecked() ? "TRUE" : "FALSE"); };
  ini->WriteString(kUS, "FTP NoConfirm Rename", tf(FTP_RzCheckBox_NoConfirmRename));
  ini->WriteString(kUS, "FTP NoConfirm Delete", tf(FTP_RzCheckBox_NoConfirmDelete));
  ini->WriteString(kUS, "FTP No Extention is ASCII", tf(FTP_RzCheckBox_NoExt));
  ini->EraseSection(kExtSection);
  int n = 0;
  for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i) {
    const QString v = FTP_RzListBox_Extentions->item(i)->text().trimmed();
    if (!v.isEmpty()) ini->WriteString(kExtSection, QString::number(n++), v);
  }
  if (!batch.Commit()) Message({"WARNING: Unable to save the FTP settings", ini->FileName()});
}

void TKavoFtpScreen::FTP_RzButton_ConfigExitClick() { FTP_RzPanel_Config->hide(); }

void TKavoFtpScreen::FTP_RzEdit_ExtChange() { FTP_RzButton_Add->setEnabled(!Trim(FTP_RzEdit_Ext).isEmpty()); }

void TKavoFtpScreen::FTP_RzButton_AddClick() {
  const QString e = Trim(FTP_RzEdit_Ext);
  bool have = false;
  for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i)
    have = have || FTP_RzListBox_Extentions->item(i)->text().compare(e, Qt::CaseInsensitive) == 0;
  if (!e.isEmpty() && !have) FTP_RzListBox_Extentions->addItem(e);
  FTP_RzEdit_Ext->clear();
  FTP_RzButton_Add->setEnabled(false);
}

void TKavoFtpScreen::FTP_RzButton_RemoveClick() {
  delete FTP_RzListBox_Extentions->takeItem(FTP_RzListBox_Extentions->currentRow());
  FTP_RzButton_Remove->setEnabled(false);
}

void TKavoFtpScreen::FTP_ChooseFile(QLineEdit* box, const QString& title, const QString& filter, bool executable) {
  const QString file = ChooseFile ? ChooseFile(title, filter, executable) : QString();
  if (file.isEmpty()) return;
  if (executable && !QFileInfo(file).isExecutable()) return;
  box->setText(file);
}

// ------------------------------------------------------------ install

TKavoFtpScreen* KavoFtpScreen_Install(TForm_KAVO& f) {
  auto* s = new TKavoFtpScreen(f, &f);
  s->setObjectName("KavoFtpScreen");
  QWidget* sheet = f.C("Systems_TabSheet_FTP");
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
