// The FTP screen's controls: the page, the connect and locate rows, the
// rename and config panels, the pop-ups and the grids; the settings
// the config panel reads and saves.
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

// ------------------------------------------------------------ building

void TKavoFtpScreen::Create(QWidget* page_frame) {
  // The order below matters. BuildConnect runs first because its group box goes straight into the
  // layout, and the signal connections wait until the Build calls have created the rename and
  // config boxes they refer to. FTP_ReadSettings comes last, since it writes into controls that
  // BuildConfig makes.
  Page = new QWidget(page_frame);
  Page->setObjectName("FTP_Page");
  auto* top = new QVBoxLayout(Page);
  BuildConnect(Page);
  top->addWidget(FTP_RzGroupBox_Connect);

  auto* panes = new QHBoxLayout;
  // Stretch 1 gives the panes the spare height of the page. The connect row and the logs have no
  // stretch, so a larger window makes the file lists grow first.
  top->addLayout(panes, 1);
  // PC side.
  FTP_RzGroupBox_PC = Named(new QGroupBox("Local PC", Page), "FTP_RzGroupBox_PC");
  auto* pcl = new QVBoxLayout(FTP_RzGroupBox_PC);
  auto* pcrow = new QHBoxLayout;
  FTP_RzComboBox_PC = Named(new QComboBox(FTP_RzGroupBox_PC), "FTP_RzComboBox_PC");
  FTP_RzComboBox_PC->setEditable(true);
  // With the default policy, Enter in an editable combo box adds the typed text to its list.
  // NoInsert leaves the contents of the list to the code.
  FTP_RzComboBox_PC->setInsertPolicy(QComboBox::NoInsert);
  FTP_RzBmpButton_PCLocate = Tool(FTP_RzGroupBox_PC, "FTP_RzBmpButton_PCLocate", "...", "Locate PC Directory");
  pcrow->addWidget(FTP_RzComboBox_PC, 1);
  pcrow->addWidget(FTP_RzBmpButton_PCLocate);
  pcl->addLayout(pcrow);
  FTP_RzPanel_PC = Named(new QWidget(FTP_RzGroupBox_PC), "FTP_RzPanel_PC");
  // The panel starts as an empty box with a layout. GridCreated later puts the file grid into it
  // and does nothing there if the layout is missing, so the layout has to be set here. The NSK and
  // OSS panels work the same way.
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
    // The button ids follow the order of the list: Auto 0, ASCII 1, Binary 2. These numbers are
    // what FTP_RzBmpButton_TypeClick receives, so changing the order of the buttons changes the
    // meaning of the argument.
    modes->addButton(b, tag++);
  }
  modes->setExclusive(true);
  FTP_RzBmpButton_Auto->setChecked(true);
  // idClicked comes from user clicks only. The setChecked call above therefore does not run
  // FTP_RzBmpButton_TypeClick.
  connect(modes, &QButtonGroup::idClicked, this, [this](int id) { FTP_RzBmpButton_TypeClick(id); });
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzBmpButton_ToTandem, FTP_RzBmpButton_ToPc,
                                                   FTP_RzBmpButton_Refresh, FTP_RzBmpButton_Auto,
                                                   FTP_RzBmpButton_Ascii, FTP_RzBmpButton_Binary,
                                                   FTP_RzBmpButton_Config})
    mid->addWidget(w);
  // The stretch takes the rest of the column's height, which keeps the buttons together at the
  // top.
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
  // NSK is the radio button checked in BuildConnect, so the OSS group starts hidden. Both groups
  // sit in the same row with the same stretch, and a hidden one takes no room in the layout.
  FTP_RzGroupBox_OSS->hide();

  // The logs.
  auto* logs = Named(new QTabWidget(Page), "FTP_PageControl_Log");
  // The two memos are created without a parent. addTab below hands them to the tab widget, which
  // then owns them.
  FTP_RzMemo_Log = Named(new QPlainTextEdit, "FTP_RzMemo_Log");
  FTP_RzMemo_Errors = Named(new QPlainTextEdit, "FTP_RzMemo_Errors");
  for (QPlainTextEdit* m : {FTP_RzMemo_Log, FTP_RzMemo_Errors}) m->setReadOnly(true);
  logs->addTab(FTP_RzMemo_Log, "All");
  logs->addTab(FTP_RzMemo_Errors, "Errors");
  // The cap keeps the logs from taking height from the panes above; longer logs scroll inside the
  // memo.
  logs->setMaximumHeight(140);
  top->addWidget(logs);

  BuildLocator(Page);
  BuildRenamePanels(Page);
  BuildConfig(Page);
  BuildChangeItem();
  BuildPopups();
  // This label is in no layout, so it floats over the page and its place must be set by hand. The
  // filled background hides the controls beneath it, which would otherwise show through the text.
  FTP_Panel_Working = Named(new QLabel("Working...", Page), "FTP_Panel_Working");
  FTP_Panel_Working->setFrameShape(QFrame::Box);
  FTP_Panel_Working->setAutoFillBackground(true);
  FTP_Panel_Working->hide();

  // Events of the page's controls.
  connect(FTP_RzComboBox_HostName, &QComboBox::editTextChanged, this, [this] { FTP_DataEnteredChange(); });
  connect(FTP_RzEdit_User, &QLineEdit::textChanged, this, [this] { FTP_DataEnteredChange(); });
  connect(FTP_RzEdit_User, &QLineEdit::returnPressed, this, [this] { FTP_RzEdit_Password->setFocus(); });
  // Enter in the password box acts like a click on Connect. The key does not pass through the
  // button, so the enabled state has to be tested here; otherwise Enter would connect while the
  // button is greyed out.
  connect(FTP_RzEdit_Password, &QLineEdit::returnPressed, this, [this] {
    if (FTP_RzButton_Connect->isEnabled()) FTP_RzButton_ConnectClick();
  });
  // These boxes are made by BuildRenamePanels and BuildConfig, so the loop must stay after both
  // calls. Text set by code also fires textChanged, so FTP_ReadSettings and the save step can
  // reach FTP_DataEnteredChange through the sound boxes.
  for (QLineEdit* e : {FTP_RzEdit_TandemNewPCName, FTP_RzEdit_PCNewTandemName, FTP_RzEdit_Sound_Download,
                       FTP_RzEdit_Sound_Upload, FTP_RzEdit_Sound_Error}) {
    connect(e, &QLineEdit::textChanged, this, [this] { FTP_DataEnteredChange(); });
    connect(e, &QLineEdit::returnPressed, this, [this] { FTP_RzEdit_Password->setFocus(); });
  }
  connect(FTP_RzButton_Connect, &QPushButton::clicked, this, [this] { FTP_RzButton_ConnectClick(); });
  connect(FTP_RzButton_Quit, &QPushButton::clicked, this, [this] { FTP_RzButton_QuitClick(); });
  connect(FTP_RzRadioButton_NSK, &QRadioButton::clicked, this, [this] { FTP_RzRadioButton_NSKClick(); });
  connect(FTP_RzRadioButton_OSS, &QRadioButton::clicked, this, [this] { FTP_RzRadioButton_OSSClick(); });
  // Typing a name and pressing Enter, or picking one from the list, leads to the same handler.
  // activated reports user choices only, so filling the list or setting its index from code does
  // not run it. The OSS box follows the same pattern.
  connect(FTP_RzComboBox_NSK->lineEdit(), &QLineEdit::returnPressed, this, [this] { FTP_RzComboBox_NSKSelect(); });
  connect(FTP_RzComboBox_NSK, &QComboBox::activated, this, [this] { FTP_RzComboBox_NSKSelect(); });
  connect(FTP_RzComboBox_OSS->lineEdit(), &QLineEdit::returnPressed, this, [this] { FTP_RzComboBox_OSSSelect(); });
  connect(FTP_RzComboBox_OSS, &QComboBox::activated, this, [this] { FTP_RzComboBox_OSSSelect(); });
  // Unlike the two remote boxes, the PC box has separate handlers for Enter and for a pick from
  // the list. A change to one of them does not reach the other.
  connect(FTP_RzComboBox_PC->lineEdit(), &QLineEdit::returnPressed, this, [this] { FTP_RzComboBox_PCKeyPress(); });
  connect(FTP_RzComboBox_PC, &QComboBox::activated, this, [this] { FTP_RzComboBox_PCSelect(); });
  connect(FTP_RzBmpButton_OSSUp, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_OSSUpClick(); });
  connect(FTP_RzBmpButton_PCLocate, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_PCLocateClick(); });
  connect(FTP_RzBmpButton_Refresh, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_RefreshClick(); });
  connect(FTP_RzBmpButton_ToPc, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_ToPcClick(); });
  connect(FTP_RzBmpButton_ToTandem, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_ToTandemClick(); });
  connect(FTP_RzBmpButton_Config, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_ConfigClick(); });
  connect(FTP_RzBmpButton_NSKLocate, &QToolButton::clicked, this, [this] { FTP_RzBmpButton_NSKLocateClick(); });
  // The locator is fetched through the window object, and its signal arrives here whichever page
  // is current. The test lets a located name through only while G_Current_Page is 3, so a file
  // used on another page does not change this screen's subvolume.
  connect(&KavoFileLocator(f_), &TKavoFileLocator::FileUsed, this, [this](int, const QString& name) {
    if (f_.G_Current_Page == 3) FTP_LocatedSubVolume(name);
  });

  UT_FTP_ResetTandem();
  FTP_RzButton_Connect->setEnabled(false);
  // Reading the settings here fills the config boxes before the panel is first opened, so code
  // that reads those boxes finds values in them from the start.
  FTP_ReadSettings();
}

// Builds the connect row without wiring it. Create makes the connections once the other panels
// exist.
void TKavoFtpScreen::BuildConnect(QWidget* page) {
  FTP_RzGroupBox_Connect = Named(new QGroupBox("Remote System Connection", page), "FTP_RzGroupBox_Connect");
  auto* l = new QHBoxLayout(FTP_RzGroupBox_Connect);
  FTP_RzComboBox_HostName = Named(new QComboBox(FTP_RzGroupBox_Connect), "FTP_RzComboBox_HostName");
  FTP_RzComboBox_HostName->setEditable(true);
  FTP_RzComboBox_HostName->setInsertPolicy(QComboBox::NoInsert);
  // Wide enough for a whole IPv4 address beside its arrow at the first-use
  // size, where the row's other fields take their own widths first.
  FTP_RzComboBox_HostName->setMinimumWidth(
      FTP_RzComboBox_HostName->fontMetrics().horizontalAdvance("255.255.255.255") + 34);
  // 21 unless the launcher names the FTP port of the node it started
  // (make run's node serves FTP as its user, on a port of its own).
  bool env_ok = false;
  // An unset variable or one that is not a number leaves env_ok false. The range test then drops
  // numbers that are no valid port. So 2121 is used as given, while "abc", 0 and 70000 all end up
  // as 21.
  const int env_port = qEnvironmentVariableIntValue("KAVO_FTP_PORT", &env_ok);
  FTP_RzNumericEdit_Port = Number(FTP_RzGroupBox_Connect, "FTP_RzNumericEdit_Port", 1, 65535,
                                  env_ok && env_port >= 1 && env_port <= 65535 ? env_port : 21);
  FTP_RzEdit_User = Edit(FTP_RzGroupBox_Connect, "FTP_RzEdit_User", "User id");
  FTP_RzEdit_Password = Edit(FTP_RzGroupBox_Connect, "FTP_RzEdit_Password", "Password");
  FTP_RzEdit_Password->setEchoMode(QLineEdit::Password);
  FTP_RzButton_Connect = Button(FTP_RzGroupBox_Connect, "FTP_RzButton_Connect", "Connect");
  FTP_RzButton_Quit = Button(FTP_RzGroupBox_Connect, "FTP_RzButton_Quit", "Quit");
  FTP_RzPanel_State = Named(new QLabel("NOT Connected", FTP_RzGroupBox_Connect), "FTP_RzPanel_State");
  // A QLabel guesses by default whether its text is rich text. PlainText makes it show the state
  // exactly as given, even if it contains angle brackets.
  FTP_RzPanel_State->setTextFormat(Qt::PlainText);
  FTP_RzPanel_State->setAlignment(Qt::AlignCenter);
  FTP_RzPanel_State->setMinimumWidth(110);
  FTP_RzRadioButton_NSK = Named(new QRadioButton("NSK", FTP_RzGroupBox_Connect), "FTP_RzRadioButton_NSK");
  FTP_RzRadioButton_OSS = Named(new QRadioButton("OSS", FTP_RzGroupBox_Connect), "FTP_RzRadioButton_OSS");
  // Radio buttons with the same parent exclude each other, so this pair needs no button group.
  // setChecked does not emit clicked, so FTP_RzRadioButton_NSKClick does not run for this first
  // choice.
  FTP_RzRadioButton_NSK->setChecked(true);
  // The row is full at the first-use size: the host box and the user box
  // keep room for a whole address and the node's user (SUPER.SUPER), the
  // buttons and the password take what their texts need.
  FTP_RzEdit_User->setMinimumWidth(FTP_RzEdit_User->fontMetrics().horizontalAdvance("SUPER.SUPER") + 12);
  FTP_RzEdit_Password->setMinimumWidth(60);
  // The width is taken from the button's current text. A longer caption set later would not widen
  // the minimum.
  for (QPushButton* b : {FTP_RzButton_Connect, FTP_RzButton_Quit})
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 20);
  // The controls have different pointer types, so the compiler cannot work out the list's type by
  // itself and it is spelled out. Stretch 2 goes to the host box alone, so it takes the spare
  // width of the row.
  for (QWidget* w : std::initializer_list<QWidget*>{FTP_RzComboBox_HostName, FTP_RzNumericEdit_Port, FTP_RzEdit_User,
                                                   FTP_RzEdit_Password, FTP_RzButton_Connect, FTP_RzButton_Quit,
                                                   FTP_RzPanel_State, FTP_RzRadioButton_NSK, FTP_RzRadioButton_OSS})
    l->addWidget(w, w == FTP_RzComboBox_HostName ? 2 : 0);
}

// Builds the floating directory chooser. It is not added to the page's layout, so it keeps the
// size set below and lies over the other controls.
void TKavoFtpScreen::BuildLocator(QWidget* page) {
  FTP_RzPanel_LocateFile = Panel(page, "FTP_RzPanel_LocateFile", "Directory Locator");
  auto* l = new QVBoxLayout(FTP_RzPanel_LocateFile);
  l->addWidget(new QLabel("Directory Locator", FTP_RzPanel_LocateFile));
  ShellModel = new QFileSystemModel(FTP_RzPanel_LocateFile);
  // The model lists directories only, without the "." and ".." entries, so a file cannot be picked
  // here.
  ShellModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  FTP_RzShellTree_PC = Named(new QTreeView(FTP_RzPanel_LocateFile), "FTP_RzShellTree_PC");
  FTP_RzShellTree_PC->setModel(ShellModel);
  // Column 0 holds the name. The others, such as size and date, are hidden so that the tree fits
  // the narrow panel.
  for (int c = 1; c < ShellModel->columnCount(); ++c) FTP_RzShellTree_PC->hideColumn(c);
  l->addWidget(FTP_RzShellTree_PC, 1);
  FTP_RzPanel_PcLoc = Named(new QLabel(FTP_RzPanel_LocateFile), "FTP_RzPanel_PcLoc");
  FTP_RzPanel_PcLoc->setTextFormat(Qt::PlainText);
  l->addWidget(FTP_RzPanel_PcLoc);
  auto* row = new QHBoxLayout;
  FTP_Button_LocateFileUseIt = Button(FTP_RzPanel_LocateFile, "FTP_Button_LocateFileUseIt", "Use the located Directory");
  FTP_RzButton_DeskTop = Button(FTP_RzPanel_LocateFile, "FTP_RzButton_DeskTop", "DeskTop");
  FTP_RzButton_LocateExit = Button(FTP_RzPanel_LocateFile, "FTP_RzButton_LocateExit", "X");
  // Starts disabled because no directory has been chosen yet. The click on the tree, connected
  // below, is the step that leads to a choice.
  FTP_Button_LocateFileUseIt->setEnabled(false);
  for (QWidget* w : {FTP_Button_LocateFileUseIt, FTP_RzButton_DeskTop, FTP_RzButton_LocateExit}) row->addWidget(w);
  l->addLayout(row);
  FTP_RzPanel_LocateFile->resize(320, 360);
  connect(FTP_RzShellTree_PC, &QTreeView::clicked, this, [this] { FTP_RzShellTree_PCMouseDown(); });
  connect(FTP_RzButton_DeskTop, &QPushButton::clicked, this, [this] { FTP_RzButton_DeskTopClick(); });
  connect(FTP_Button_LocateFileUseIt, &QPushButton::clicked, this, [this] { FTP_Button_LocateFileUseItClick(); });
  connect(FTP_RzButton_LocateExit, &QPushButton::clicked, this, [this] { FTP_RzButton_LocateExitClick(); });
}

// Builds two floating panels, one for each direction of a transfer. They are laid out alike but
// share no controls, so a change to common behaviour has to be made in both halves.
void TKavoFtpScreen::BuildRenamePanels(QWidget* page) {
  // Download.
  FTP_RzPanel_TandemRenameConfirm = Panel(page, "FTP_RzPanel_TandemRenameConfirm", "New File Name for PC");
  auto* d = new QGridLayout(FTP_RzPanel_TandemRenameConfirm);
  // This label is hidden and gets no cell in the grid. If it were shown, it would appear in the
  // panel's corner on top of other controls. The label FTP_RzLabel_PCFromNameDir in the upload
  // half is treated the same way.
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
  // File names are shown as plain text, so characters that look like markup stay visible as part
  // of the name.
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
  // The X and Cancel share one handler, so both ways of leaving the panel behave the same. The
  // upload half does likewise.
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
  // The last three arguments are the lowest value, the highest value and the starting value: the
  // box accepts 0 to 65535 and opens at 101.
  FTP_RzNumericEdit_PCNewTandemCode = Number(FTP_RzPanel_PcRenameConfirm, "FTP_RzNumericEdit_PCNewTandemCode", 0,
                                             65535, 101);
  FTP_RzCheckBox_PCOverwrite =
      Named(new QCheckBox("Overwrite existing file", FTP_RzPanel_PcRenameConfirm), "FTP_RzCheckBox_PCOverwrite");
  FTP_RzButton_FileStruct = Button(FTP_RzPanel_PcRenameConfirm, "FTP_RzButton_FileStruct", "Set File Extent");
  FTP_RzGroupBox_Extent = Named(new QGroupBox("File Extent Sizes", FTP_RzPanel_PcRenameConfirm), "FTP_RzGroupBox_Extent");
  auto* e = new QGridLayout(FTP_RzGroupBox_Extent);
  FTP_RzRadioButton_Set = Named(new QRadioButton("Set Extent Sizes", FTP_RzGroupBox_Extent), "FTP_RzRadioButton_Set");
  FTP_RzRadioButton_Auto = Named(new QRadioButton("Auto Size", FTP_RzGroupBox_Extent), "FTP_RzRadioButton_Auto");
  // Auto Size is the starting choice, which is why the three number boxes are hidden below. The
  // two settings have to agree, because setChecked does not emit clicked and so
  // FTP_RzRadioButton_TypeClick does not run to bring them in line.
  FTP_RzRadioButton_Auto->setChecked(true);
  FTP_RzNumericEdit_PriExt = Number(FTP_RzGroupBox_Extent, "FTP_RzNumericEdit_PriExt", 1, 65535, 16);
  FTP_RzNumericEdit_SecExt = Number(FTP_RzGroupBox_Extent, "FTP_RzNumericEdit_SecExt", 1, 65535, 16);
  // The box accepts 16 to 978 and starts at its upper limit.
  FTP_RzNumericEdit_MaxExt = Number(FTP_RzGroupBox_Extent, "FTP_RzNumericEdit_MaxExt", 16, 978, 978);
  e->addWidget(FTP_RzRadioButton_Set, 0, 0);
  e->addWidget(FTP_RzRadioButton_Auto, 0, 1);
  e->addWidget(FTP_RzNumericEdit_PriExt, 1, 0);
  e->addWidget(FTP_RzNumericEdit_SecExt, 1, 1);
  e->addWidget(FTP_RzNumericEdit_MaxExt, 1, 2);
  for (QSpinBox* s : {FTP_RzNumericEdit_PriExt, FTP_RzNumericEdit_SecExt, FTP_RzNumericEdit_MaxExt}) s->hide();
  // The whole group starts hidden, apart from the number boxes hidden one by one above. Showing
  // the group alone therefore brings up just the two radio buttons.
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
  // The button and the two radio buttons cover the two levels of hiding: this handler belongs to
  // the extent group, the one below to the choice between set and automatic sizes.
  connect(FTP_RzButton_FileStruct, &QPushButton::clicked, this, [this] { FTP_RzButton_FileStructClick(); });
  for (QRadioButton* r : {FTP_RzRadioButton_Set, FTP_RzRadioButton_Auto})
    connect(r, &QRadioButton::clicked, this, [this] { FTP_RzRadioButton_TypeClick(); });
}

// Builds the settings panel. Its controls hold the settings while the program runs:
// FTP_ReadSettings fills them from the ini file and FTP_RzButton_SaveClick writes them back.
void TKavoFtpScreen::BuildConfig(QWidget* page) {
  FTP_RzPanel_Config = Panel(page, "FTP_RzPanel_Config", "Configure FTP Client");
  auto* l = new QGridLayout(FTP_RzPanel_Config);
  auto* sounds = new QGroupBox("Sounds", FTP_RzPanel_Config);
  auto* sl = new QGridLayout(sounds);
  struct SoundRow {
    // Address of the member that will point to the edit box. The table is filled before the boxes
    // exist, so it cannot hold the boxes themselves; the loop below creates each box and stores it
    // through this pointer.
    QLineEdit** box;
    const char* name;
    const char* label;
    const char* folder;
    const char* test;
    const char* title;
    // The member function that the row's Play button calls, taking no arguments.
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
    // The table and the loop variable are gone when this method returns, but the clicks come
    // later. The box, title and function pointer are therefore copied into locals and captured by
    // value; capturing s by reference would leave the lambdas with a dead object.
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
  // The empty filter puts no limit on file names. The final true makes FTP_ChooseFile refuse a
  // file that cannot be executed, a test the sound files do not go through.
  connect(efolder, &QToolButton::clicked, this,
          [this] { FTP_ChooseFile(FTP_RzEdit_Editor, "Locate Editor to use", QString(), true); });
  l->addWidget(editor, 1, 0, 1, 2);
  auto* ext = new QGroupBox("ASCII File extentions", FTP_RzPanel_Config);
  ext->setToolTip("File extentions for PC and OSS that should be ASCII transfers");
  auto* xl = new QGridLayout(ext);
  FTP_RzListBox_Extentions = Named(new QListWidget(ext), "FTP_RzListBox_Extentions");
  // The list keeps itself sorted, so a new entry may land above existing ones. Row numbers are not
  // lasting ids, and the entries are saved in sorted order.
  FTP_RzListBox_Extentions->setSortingEnabled(true);
  FTP_RzEdit_Ext = Edit(ext, "FTP_RzEdit_Ext", "New extention");
  SetUpper(FTP_RzEdit_Ext, true);
  FTP_RzButton_Add = Button(ext, "FTP_RzButton_Add", "Add");
  FTP_RzButton_Remove = Button(ext, "FTP_RzButton_Remove", "Remove");
  // Add becomes available through FTP_RzEdit_ExtChange once there is text, and Remove once an
  // entry in the list has been pressed.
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
  // Remove is enabled by a press on an entry, not on the empty part of the list, so there is an
  // entry for it to act on.
  connect(FTP_RzListBox_Extentions, &QListWidget::itemPressed, this, [this] { FTP_RzButton_Remove->setEnabled(true); });
  connect(FTP_RzButton_Remove, &QPushButton::clicked, this, [this] { FTP_RzButton_RemoveClick(); });
}

void TKavoFtpScreen::BuildChangeItem() {
  // Renames go through the window's shared "Change Single Item" panel: its
  // Change button and Enter in its text both rename (kinds 80 PC, 81
  // Guardian, 82 OSS).
  TKavoChangePanels& panels = KavoChangePanels(f_);
  // The same function is given twice, once for the Change button and once for Enter. The lambdas
  // keep a plain pointer to this screen, so the screen has to exist for as long as the panel may
  // call them.
  panels.AddHandler({80, 82, [this] { ChangeItemOK(); }, [this] { ChangeItemOK(); }, nullptr, nullptr});
}

// Builds three menus of four actions each. The two arrays must keep the same order, because the
// index i picks the menu's name and member and is also handed to the click handlers: 0 for NSK, 1
// for OSS, 2 for PC.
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
      // The object name joins the list and the item, so the second entry of the OSS menu becomes
      // FTP_PopupItem_OSS_EditFile. The names stay distinct although the three menus use the same
      // texts.
      a->setObjectName(QString("FTP_PopupItem_") + lists[i] + "_" + it.item);
      // The table ends with this pass of the loop, so the function pointer is copied for the
      // lambda to keep.
      auto act = it.act;
      connect(a, &QAction::triggered, this, [this, act, i] { (this->*act)(i); });
    }
  }
}

TFrKavoGrid* TKavoFtpScreen::Frame(const QString& kind) const { return f_.Views().Frame(kind); }

// Takes over a newly made grid: finds its side of the screen from its name, places it there and
// connects its mouse events.
void TKavoFtpScreen::GridCreated(TFrKavoGrid* frame) {
  // The kind is the part of the object name before the first underscore, so a name starting with
  // "FTPNS_" gives "FTPNS". The frame must already have its name when it arrives here.
  const QString kind = frame->objectName().section('_', 0, 0);
  // Every kind other than FTPNS and FTPOS goes to the PC panel. The chain of event handlers below
  // falls back in the same way, so a new kind needs a case in both places.
  QWidget* host = kind == "FTPNS" ? FTP_RzPanel_NSK : kind == "FTPOS" ? FTP_RzPanel_OSS : FTP_RzPanel_PC;
  // The page is built with layouts: the list fills its box.
  frame->FollowBox();
  if (host && host->layout()) {
    // Adding the frame to the layout also makes it a child of the panel, which then owns it.
    host->layout()->addWidget(frame);
    host->layout()->activate();  // the list has its place before the first reply fills it
  }
  f_.RegisterControl(frame);
  if (kind == "FTPNS") {
    // The frame passes more than these handlers use: the state of the held buttons is dropped, and
    // only the grid, the button and the position go on.
    frame->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      FTPNS_KavoGridGridMouseDown(g, b, x, y);
    };
    frame->OnMouseMove = [this](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { FTPNS_KavoGridGridMouseMove(g, x, y); };
  } else if (kind == "FTPOS") {
    frame->OnMouseDown = [this](TFrKavoGrid* g, Qt::MouseButton b, Qt::MouseButtons, int x, int y) {
      FTPOS_KavoGridGridMouseDown(g, b, x, y);
    };
    frame->OnMouseMove = [this](TFrKavoGrid* g, Qt::MouseButtons, int x, int y) { FTPOS_KavoGridGridMouseMove(g, x, y); };
    // Of the three grids, only the OSS one gets a handler for clicks on its fixed row. Other
    // buttons than the left one are ignored there.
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

// ------------------------------------------------------------ settings

void TKavoFtpScreen::FTP_ReadSettings() {
  TKavoIni* ini = f_.Ini();
  // Without an ini object every lookup yields its default, so the panel still gets a full set of
  // values.
  auto str = [ini](const char* key, const QString& def) { return ini ? ini->ReadString(kUS, key, def) : def; };
  FTP_RzEdit_Editor->setText(str("FTP Editor", KavoFtpDefaultEditor()));
  FTP_RzEdit_Sound_Download->setText(str("FTP Sound-Download", ""));
  FTP_RzEdit_Sound_Upload->setText(str("FTP Sound-Upload", ""));
  FTP_RzEdit_Sound_Error->setText(str("FTP Sound-Error", ""));
  // Only the word TRUE, in upper or lower case, counts as checked. Values such as "1" or "YES"
  // leave the box unchecked, which keeps the confirmations on.
  FTP_RzCheckBox_NoConfirmRename->setChecked(str("FTP NoConfirm Rename", "FALSE").toUpper() == "TRUE");
  FTP_RzCheckBox_NoConfirmDelete->setChecked(str("FTP NoConfirm Delete", "FALSE").toUpper() == "TRUE");
  FTP_RzCheckBox_NoExt->setChecked(str("FTP No Extention is ASCII", "FALSE").toUpper() == "TRUE");
  // The built-in extensions go only into an empty list. If the ini file has no saved extensions, a
  // list that already has entries stays as it is.
  if (FTP_RzListBox_Extentions->count() == 0) FTP_RzListBox_Extentions->addItems(KavoFtpDefaultExtensions());
  // "Error" stands for a missing key. The shown list is replaced only if key 0 exists, so the
  // clear below does not throw entries away when nothing has been saved.
  if (ini && ini->ReadString(kExtSection, "0", "Error") != "Error") {
    FTP_RzListBox_Extentions->clear();
    for (int i = 0;; ++i) {
      const QString v = ini->ReadString(kExtSection, QString::number(i), "Error");
      // The first missing number ends the list: with keys 0, 1 and 3 stored, entry 3 is not read.
      // A blank value is different, as it is skipped and reading goes on.
      if (v == "Error") break;
      if (!v.trimmed().isEmpty()) FTP_RzListBox_Extentions->addItem(v.trimmed());
    }
  }
}

void TKavoFtpScreen::FTP_RzBmpButton_ConfigClick() {
  // Reading again on each opening puts the edit boxes and check boxes back to their saved values,
  // so changes left behind by Cancel do not turn up again.
  FTP_ReadSettings();
  // The panel is in no layout, so it has to take its size from its contents by itself.
  FTP_RzPanel_Config->adjustSize();
  // The position is given for the unscaled window and multiplied by the current ratios. With both
  // ratios at 1.5 the panel goes to 84, 144.
  FTP_RzPanel_Config->move(int(std::lround(f_.G_Resizer_Width_Ratio * 56)),
                           int(std::lround(f_.G_Resizer_Height_Ratio * 96)));
  FTP_RzPanel_Config->show();
  // Sibling widgets overlap in stacking order, so the panel is lifted above the controls it
  // covers.
  FTP_RzPanel_Config->raise();
}

void TKavoFtpScreen::FTP_RzButton_SaveClick() {
  FTP_RzPanel_Config->hide();
  TKavoIni* ini = f_.Ini();
  // An empty sound box becomes BEEP in the box itself, and this happens before the ini test. The
  // change therefore holds for the running program even when nothing can be stored.
  for (QLineEdit* s : {FTP_RzEdit_Sound_Download, FTP_RzEdit_Sound_Upload, FTP_RzEdit_Sound_Error})
    if (Trim(s).isEmpty()) s->setText("BEEP");
  // Without an ini object nothing is written. The values stay in the controls until the next
  // FTP_ReadSettings sets them again.
  if (!ini) return;
  // The batch spans all the writes below and is finished by Commit at the end. A new setting has
  // to be written between the two to be covered by the same failure message.
  TKavoIni::Batch batch(*ini);
  ini->WriteString(kUS, "FTP Editor", Trim(FTP_RzEdit_Editor));
  ini->WriteString(kUS, "FTP Sound-Download", Trim(FTP_RzEdit_Sound_Download));
  ini->WriteString(kUS, "FTP Sound-Upload", Trim(FTP_RzEdit_Sound_Upload));
  ini->WriteString(kUS, "FTP Sound-Error", Trim(FTP_RzEdit_Sound_Error));
  auto tf = [](const QCheckBox* b) { return QString(b->isChecked() ? "TRUE" : "FALSE"); };
  ini->WriteString(kUS, "FTP NoConfirm Rename", tf(FTP_RzCheckBox_NoConfirmRename));
  ini->WriteString(kUS, "FTP NoConfirm Delete", tf(FTP_RzCheckBox_NoConfirmDelete));
  ini->WriteString(kUS, "FTP No Extention is ASCII", tf(FTP_RzCheckBox_NoExt));
  // The old section goes first because the new list may be shorter. If five entries were stored
  // and three are written now, keys 3 and 4 would remain and be read back as if they were still
  // wanted.
  ini->EraseSection(kExtSection);
  // A counter separate from the row number keeps the keys without gaps when a blank entry is
  // skipped. The rows "C", "" and "TXT" become keys 0 and 1; numbering by row would leave out key
  // 1, and FTP_ReadSettings would stop before "TXT".
  int n = 0;
  for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i) {
    const QString v = FTP_RzListBox_Extentions->item(i)->text().trimmed();
    if (!v.isEmpty()) ini->WriteString(kExtSection, QString::number(n++), v);
  }
  if (!batch.Commit()) Message({"WARNING: Unable to save the FTP settings", ini->FileName()});
}

// Closing writes nothing and leaves the controls as they are; the next opening reads the settings
// again.
void TKavoFtpScreen::FTP_RzButton_ConfigExitClick() { FTP_RzPanel_Config->hide(); }

// Text made up of spaces counts as empty, so Add stays disabled for it.
void TKavoFtpScreen::FTP_RzEdit_ExtChange() { FTP_RzButton_Add->setEnabled(!Trim(FTP_RzEdit_Ext).isEmpty()); }

void TKavoFtpScreen::FTP_RzButton_AddClick() {
  // The comparison below ignores case. With "TXT" in the list, entering "txt" adds nothing, but
  // the box is cleared all the same. The new entry lasts beyond this run only after Save.
  const QString e = Trim(FTP_RzEdit_Ext);
  bool have = false;
  for (int i = 0; i < FTP_RzListBox_Extentions->count(); ++i)
    have = have || FTP_RzListBox_Extentions->item(i)->text().compare(e, Qt::CaseInsensitive) == 0;
  if (!e.isEmpty() && !have) FTP_RzListBox_Extentions->addItem(e);
  FTP_RzEdit_Ext->clear();
  FTP_RzButton_Add->setEnabled(false);
}

void TKavoFtpScreen::FTP_RzButton_RemoveClick() {
  // takeItem removes the entry from the list and hands its ownership to the caller, so it must be
  // deleted here. With no current row it returns null, and the delete does nothing.
  delete FTP_RzListBox_Extentions->takeItem(FTP_RzListBox_Extentions->currentRow());
  // The next removal needs a new press on an entry, so repeated clicks cannot run down the list.
  FTP_RzButton_Remove->setEnabled(false);
}

void TKavoFtpScreen::FTP_ChooseFile(QLineEdit* box, const QString& title, const QString& filter, bool executable) {
  // ChooseFile is a replaceable callback. If none is set, the result is an empty name, the same as
  // when no file is chosen, and the box keeps its text.
  const QString file = ChooseFile ? ChooseFile(title, filter, executable) : QString();
  if (file.isEmpty()) return;
  // A chosen file that cannot be run is dropped without a message, and the previous editor stays
  // in the box.
  if (executable && !QFileInfo(file).isExecutable()) return;
  box->setText(file);
}
