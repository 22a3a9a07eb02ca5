// The client's main window TForm_KAVO: its page frames with their tab tree,
// start-up (Initialize), the settings file KAVO.ini, the drop-down histories,
// the actions log and the close.
#include "client/main/kavo_form.h"
#include "client/main/kavo_standins.h"

#include "client/main/kavo_calendar.h"
#include "client/main/kavo_cursor_table.h"
#include "client/main/kavo_header.h"
#include "client/main/kavo_lunch.h"
#include "client/main/kavo_page_hints.h"
#include "client/main/kavo_timezone.h"

#include "client/main/kavo_config_actions.h"
#include "client/main/kavo_security.h"
#include "client/main/kavo_first_use.h"
#include "client/platform/kavo_cail.h"
#include "client/platform/kavo_desktop.h"
#include "client/net/kavo_lib.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <initializer_list>
#include <utility>

#include "client/main/kavo_crash.h"
#include "client/grid/kavo_resizer.h"
#include "client/views/kavo_views.h"
#include "client/grid/kavo_frame.h"
#include <QTabBar>
#include "client/platform/kavo_screensaver.h"
#include "client/main/kavo_splash.h"
#include "client/main/kavo_version.h"
#include "client/main/kavo_paint_hold.h"

TForm_KAVO::TForm_KAVO(const QStringList& args, TForm_Splash* splash, QWidget* parent)
    : QMainWindow(parent), args_(args), splash_(splash), session_(std::make_unique<TKavoSession>()) {
  FormCreate();
}

TForm_KAVO::~TForm_KAVO() {
  qApp->removeEventFilter(this);
  DetachEventFilters();
  // The probes go first: they point into the session.
  Prober->Paused = nullptr;
  Prober->Trace = nullptr;
  Prober->Display_AS_Screen = nullptr;
  delete Prober;
  trace_.CloseActionsLog();
}

void TForm_KAVO::DetachEventFilters() {
  // The window's controls go with it, screen frames before the screens'
  // other parts and a frame before the controls it watches: a control's
  // destruction would reach filters whose objects are half gone (their
  // pointers to controls already freed). Every filter of this program's
  // own objects (the classes that are not Qt's, and bare QObjects) and of
  // every screen leaves every control of the window first.
  const QList<QObject*> all = findChildren<QObject*>();
  std::vector<QObject*> filters;
  for (QObject* o : all) {
    const char* cls = o->metaObject()->className();
    if (cls[0] != 'Q' || o->metaObject() == &QObject::staticMetaObject) filters.push_back(o);
  }
  // The screens, whichever object owns them.
  for (TKavoScreen* s : Screens())
    if (auto* q = dynamic_cast<QObject*>(s)) filters.push_back(q);
  filters.push_back(this);
  for (QObject* o : all)
    for (QObject* f : filters)
      if (f != o) o->removeEventFilter(f);
  for (QObject* f : filters) removeEventFilter(f);
}

void TForm_KAVO::Register(QObject* o) {
  // A screen's own control takes the place of the page's stand-in of its
  // name, which leaves the page with its caption.
  const QString name = o->objectName();
  QWidget* standin = KavoStandIn(name);
  if (standin && standin != o) standin->hide();
  controls_.insert(name, o);
  if (free_standins_ && standin && standin != o)
    QTimer::singleShot(0, this, [this, name] { FreeStandIn(name); });
}

void TForm_KAVO::ReplaceControl(QObject* o) {
  if (auto* old = qobject_cast<QWidget*>(controls_.value(o->objectName())); old && old != o) old->hide();
  Register(o);
}

void TForm_KAVO::FormCreate() {
  KavoDesktop_Install();  // the request slots' panels show their state
  setObjectName("Form_KAVO");
  resize(800, 572);
  // The design minimum, low enough for the first-use bounds (796 by 568)
  // and never more than the screen has (a scale factor of 2 makes 567
  // points taller than a 1000-pixel screen).
  QSize avail = screen() ? screen()->availableGeometry().size() : QSize(796, 567);
  setMinimumSize(std::min(796, avail.width()), std::min(567, avail.height()));
  setWindowOpacity(0);  // invisible until the settings give the bounds
  // The server's pause before each reply is 10 ms: 50 ms without one ends a
  // burst, and a burst paints at least every quarter second.
  paint_hold_ = new TKavoPaintHold(this, 50, 250);
  connect(&session_->Socket(), &TKavoSocket::OnMsgRecv, paint_hold_, [this] { paint_hold_->Hold(); });
  QPalette tip = QToolTip::palette();
  tip.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xB7));
  QToolTip::setPalette(tip);
  setWindowTitle(QString(" KAVO - ") + KAVO_PRODUCT_LONG_NAME + " (Client version " + KAVO_CLIENT_VERSION + ")");
  auto* central = new QWidget(this);
  central->setObjectName("Form_KAVO_Client");
  setCentralWidget(central);
  top_ = new QWidget(central);
  top_->setObjectName("Main_Panel_Top");
  BuildTabTree();
  BuildTop();
  KeepConfigControls();
  Main_Chart_Top = C("Main_Chart_Top");
  Systems_TabSheet_Basic = C("Systems_TabSheet_Basic");
  Systems_TabSheet_Detail = C("Systems_TabSheet_Detail");
  Systems_PageControl = C<QTabWidget>("Systems_PageControl");
  AS_StringAlignGrid = C<QTableWidget>("AS_StringAlignGrid");
  AS_RzPanel_Systems = C("AS_RzPanel_Systems");
  AS_Panel_Movable = C("AS_Panel_Movable");
  AS_ScrollBar = C<QScrollBar>("AS_ScrollBar");
  AS_Panel_TProc = C("AS_Panel_TProc");
  AS_RzButton_Connect = C<QPushButton>("AS_RzButton_Connect");
  AS_RzPanel_Connect = C("AS_RzPanel_Connect");
  AS_Panel_TProc_CPU = C<QLabel>("AS_Panel_TProc_CPU");
  SO_SpeedButton_CpuBusy = C<QAbstractButton>("SO_SpeedButton_CpuBusy");
  ED_RzPanel_ChangeSys = C("ED_RzPanel_ChangeSys");
  AP_CheckBox_AutoUpdate = C<QCheckBox>("AP_CheckBox_AutoUpdate");
  AP_RzComboBox_ID = C<QComboBox>("AP_RzComboBox_ID");
  AP_RzRadioButton_ALL = C<QRadioButton>("AP_RzRadioButton_ALL");
  EPD_RzComboBox_PathName = C<QComboBox>("EPD_RzComboBox_PathName");
  ELD_RzComboBox_LineName = C<QComboBox>("ELD_RzComboBox_LineName");
  SV_RzPanel_Config = C("SV_RzPanel_Config");
  DED_RzPanel_Detail = C<QLabel>("DED_RzPanel_Detail");
  DED_RzLabel_GMS = C<QLabel>("DED_RzLabel_GMS");
  DED_StringAlignGrid = C<QTableWidget>("DED_StringAlignGrid");
  DE_CheckBox_VolumeView = C<QCheckBox>("DE_CheckBox_VolumeView");
  HD_RzSpinEdit_CPU = C<QSpinBox>("HD_RzSpinEdit_CPU");
  H1_RzComboBox_db = C<QComboBox>("H1_RzComboBox_db");
  Keep<QWidget>({{&FL_RzPanel_LocateFile, "FL_RzPanel_LocateFile"}, {&EM_RzButton_Request, "EM_RzButton_Request"}});
  Keep<QComboBox>({{&EM_RzComboBox_Filter, "EM_RzComboBox_Filter"},
                   {&EM_RzComboBox_Log, "EM_RzComboBox_Log"},
                   {&EM_RzComboBox_TandemFilter, "EM_RzComboBox_TandemFilter"},
                   {&OV_RzComboBox_Host, "OV_RzComboBox_Host"},
                   {&SE_RzComboBox_Address, "SE_RzComboBox_Address"}});
  EM_ScrollBar_Vertical = C<QScrollBar>("EM_ScrollBar_Vertical");
  Keep<QSpinBox>({{&EM_RzSpinEdit_EMSCount, "EM_RzSpinEdit_EMSCount"}, {&CPB_RzSpinEdit_Pri, "CPB_RzSpinEdit_Pri"}});
  Keep<QAbstractButton>({{&EM_CheckBox_Colors, "EM_CheckBox_Colors"}, {&EM_CheckBox_Single, "EM_CheckBox_Single"}});
  ED_TrackBar = C<QSlider>("ED_TrackBar");
  Keep<QListWidget>({{&FTP_RzListBox_Extentions, "FTP_RzListBox_Extentions"},
                     {&H1_RzListBox_Names, "H1_RzListBox_Names"}});
  OV_Edit_Port = C<QLineEdit>("OV_Edit_Port");
  Keep<QWidget>({{&OSS_TabSheet_VT, "OSS_TabSheet_VT"}, {&Systems_TabSheet_FTP, "Systems_TabSheet_FTP"}});
  Load_Frames();
  clear_menu_ = new QMenu(this);
  clear_menu_->setObjectName("Main_PopupMenu_Clear");
  Register(clear_menu_);
  QAction* clear = clear_menu_->addAction("Clear DropDown List");
  clear->setObjectName("Main_PopupItem_ClearDropDownList");
  connect(clear, &QAction::triggered, this, [this] {
    if (auto* box = qobject_cast<QComboBox*>(clear_menu_->property("kavoPopupComponent").value<QObject*>()))
      ClearDropDownList(box);
  });
  // Starting tabs: the Overview, every sub-tab control on its first tab.
  for (QTabWidget* t : tabs_by_path_) t->setCurrentIndex(0);
  main_tabs_->setCurrentIndex(2);
  main_tabs_->tabBar()->setTabVisible(0, false);
  // The VadAru tab shows only when the configuration screen asks for it.
  if (auto* t = tabs_by_path_.value("4")) t->setTabVisible(6, false);
  connect(main_tabs_, &QTabWidget::currentChanged, this, &TForm_KAVO::OnMainTabChanged);
  for (const KavoDropDown& d : kKavoDropDowns) {
    QString n = d.Box;
    if (n == "SE_RzComboBox_Address" || n == "Main_RzComboBox_Location" || n == "OV_RzComboBox_Host" ||
        n == "C_RzComboBox_ExportChar" || n == "C_RzComboBox_UserHelp")
      continue;
    // The history elements' list is no combo box.
    if (auto* box = qobject_cast<QComboBox*>(WireTo<QObject>(n))) S_SetComboBox(box);
  }
  for (int i = 0; i < 16; ++i)
    if (auto* box = WireTo<QComboBox>(QString("H1_RzComboBox_IDData%1").arg(i, 2, 10, QChar('0')))) S_SetComboBox(box);
  if (QComboBox* eml = EM_RzComboBox_Log) eml->addItems({"$0 - EMS log", "$ZLOG - Hardware EMS log", "$ZPHI - DSM/SCM log"});
  if (QComboBox* emf = EM_RzComboBox_TandemFilter) emf->addItem("none");
  if (C_RzComboBox_UserHelp) C_RzComboBox_UserHelp->setEditText(kKavoDefaultUserHelp);
  for (const char* n : {"AC_RzComboBox_Name", "AMT_RzComboBox_Name", "AAC_RzComboBox_Name", "AEL_RzComboBox_Name"})
    if (auto* b = C<QComboBox>(n)) b->lineEdit()->setMaxLength(32);
  if (C_RzTrackBar_FontSize) C_RzTrackBar_FontSize->setRange(-1, 1);
  G_History_Pages.fill(-1);
  G_History_Pages[0] = G_Current_Page;
  Create_Dynamic_Controls();
  WireButtons();
  WireConfigHandlers();
  Install_Config_Screen();
  KavoSecurity_Install(*this);
  new TKavoTimeZone(*this);
  new TKavoCalendar(*this);
  new TKavoLunch(*this);
  new TKavoHeaderAids(*this);
  new TKavoPageHints(*this);
  connect(Calendar->Calendar_Button_Exit, &QPushButton::clicked, HeaderAids,
          [header = HeaderAids] { header->Main_Panel_DateClick(); });
  LayoutTop();
  // Hints stay 10 seconds.
  for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(10000);
  setToolTipDuration(10000);
  qApp->installEventFilter(this);
}

void TForm_KAVO::KeepConfigControls() {
  Keep<QComboBox>({{&C_dxfFontNameComboBox, "C_dxfFontNameComboBox"},
                   {&C_dxfFontNameComboBox_Printer, "C_dxfFontNameComboBox_Printer"},
                   {&C_RzComboBox_ExportChar, "C_RzComboBox_ExportChar"},
                   {&C_RzComboBox_AlarmAction, "C_RzComboBox_AlarmAction"},
                   {&C_RzComboBox_UserHelp, "C_RzComboBox_UserHelp"}});
  C_RzTrackBar_FontSize = C<QSlider>("C_RzTrackBar_FontSize");
  Keep<QRadioButton>({{&C_RzRadioButton_User, "C_RzRadioButton_User"},
                      {&C_RadioButton_Calendar, "C_RadioButton_Calendar"},
                      {&C_RadioButton_Buttons, "C_RadioButton_Buttons"},
                      {&C_RadioButton_Tabs, "C_RadioButton_Tabs"},
                      {&C_RadioButton_FlatTab, "C_RadioButton_FlatTab"}});
  C_RzGroupBox_Font = C<QGroupBox>("C_RzGroupBox_Font");
  Keep<QCheckBox>({{&C_CheckBox_Start_User, "C_CheckBox_Start_User"},
                   {&C_CheckBox_Start_All, "C_CheckBox_Start_All"},
                   {&C_CheckBox_ScreenSaver, "C_CheckBox_ScreenSaver"},
                   {&C_CheckBox_SmallChart, "C_CheckBox_SmallChart"},
                   {&C_CheckBox_AutoLogon, "C_CheckBox_AutoLogon"},
                   {&C_CheckBox_AutoUpdate, "C_CheckBox_AutoUpdate"},
                   {&C_CheckBox_VT100, "C_CheckBox_VT100"},
                   {&C_CheckBox_OSS, "C_CheckBox_OSS"},
                   {&C_CheckBox_Systems, "C_CheckBox_Systems"},
                   {&C_CheckBox_LPSplit, "C_CheckBox_LPSplit"},
                   {&C_CheckBox_FileViewMulti, "C_CheckBox_FileViewMulti"},
                   {&C_CheckBox_PageHelp, "C_CheckBox_PageHelp"},
                   {&C_CheckBox_VadAru, "C_CheckBox_VadAru"}});
  Keep<QLineEdit>({{&C_Edit_Start_User, "C_Edit_Start_User"}, {&C_Edit_Start_All, "C_Edit_Start_All"}});
  Keep<QLabel>({{&C_Panel_Export, "C_Panel_Export"},
                {&C_Panel_Log, "C_Panel_Log"},
                {&C_Panel_Default, "C_Panel_Default"},
                {&C_Panel_Path, "C_Panel_Path"},
                {&C_Panel_Client, "C_Panel_Client"},
                {&C_Panel_Cbuffer, "C_Panel_Cbuffer"},
                {&C_RzPanel_RegUser, "C_RzPanel_RegUser"},
                {&C_RzPanel_RegAll, "C_RzPanel_RegAll"},
                {&C_RzPanel_ExportTraceLog, "C_RzPanel_ExportTraceLog"}});
  Keep<QSpinBox>({{&C_RzSpinEdit_ExportTraceLogCount, "C_RzSpinEdit_ExportTraceLogCount"},
                  {&C_RzSpinEdit_ExportTraceLogSubMsg, "C_RzSpinEdit_ExportTraceLogSubMsg"}});
  C_StringAlignGrid_Collectors = C<QTableWidget>("C_StringAlignGrid_Collectors");
  Keep<QPushButton>({{&C_Button_Font, "C_Button_Font"}, {&C_Button_PrinterFont, "C_Button_PrinterFont"}});
}

void TForm_KAVO::WireButtons() {
  if (auto* b = Main_BitBtn_Back) {
    b->setToolTip("Step back 1 screen");
    b->setEnabled(false);
    connect(b, &QPushButton::clicked, this, [this] { Main_BitBtn_BackClick(); });
  }
  if (auto* b = Main_BitBtn_Forward) {
    b->setToolTip("Step forward 1 screen");
    b->setEnabled(false);
    connect(b, &QPushButton::clicked, this, [this] { Main_BitBtn_ForwardClick(); });
  }
  if (auto* b = Main_SpeedButton_Connect) {
    connect(b, &QPushButton::clicked, this, [this] { Main_SpeedButton_ConnectClick(); });
    Connect_Button_State_SO();
  }
  QStringList codes = ScreenCodes();
  codes << "AS";
  for (const QString& code : codes)
    if (auto* b = WireTo<QPushButton>(code + "_RzButton_Connect")) {
      b->setText("Request");
      b->setToolTip("Start Requesting");
      connect(b, &QPushButton::clicked, this, [this, code] { Screen_RzButton_ConnectClick(code); });
    }
}

void TForm_KAVO::S_SetComboBox(QComboBox* box) {
  box->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& p) {
    clear_menu_->setProperty("kavoPopupComponent", QVariant::fromValue<QObject*>(box));
    clear_menu_->popup(box->mapToGlobal(p));
  });
  box->setToolTip(box->toolTip() + "\n\n Right-click show menu to clear DropDown List");
  box->setProperty("kavoHistory", true);
}

void TForm_KAVO::BuildTop() {
  // The title area's controls, made with the named controls (BuildTabTree).
  Keep<QLabel>({{&Main_Panel_System, "Main_Panel_System"},
                {&Main_Panel_Status, "Main_Panel_Status"},
                {&Main_Panel_Date, "Main_Panel_Date"},
                {&Main_Panel_Time, "Main_Panel_Time"},
                {&Main_Panel_ChangePage, "Main_Panel_ChangePage"},
                {&Main_Panel_Picture, "Main_Panel_Picture"},
                {&Main_Image_Greymarsh, "Main_Image_Greymarsh"},
                {&Main_Label_SizeTest, "Main_Label_SizeTest"}});
  Keep<QPushButton>({{&Main_BitBtn_Back, "Main_BitBtn_Back"},
                     {&Main_BitBtn_Forward, "Main_BitBtn_Forward"},
                     {&Main_Button_Help, "Main_Button_Help"},
                     {&Main_Button_Print, "Main_Button_Print"},
                     {&Main_SpeedButton_Connect, "Main_SpeedButton_Connect"}});
  Main_RzComboBox_System = C<QComboBox>("Main_RzComboBox_System");
  // The visible parts of the title area.
  for (QWidget* w : std::initializer_list<QWidget*>{
           Main_Panel_System, Main_Panel_Status, Main_Button_Help, Main_BitBtn_Back, Main_BitBtn_Forward,
           Main_SpeedButton_Connect, Main_Button_Print, Main_Panel_Date, Main_Panel_Time, Main_RzComboBox_System,
           Main_Image_Greymarsh})
    if (w) w->show();
  Main_Button_Help->setText("Help");
  Main_BitBtn_Back->setText("< Back");
  Main_BitBtn_Forward->setText("Forward >");
  Main_SpeedButton_Connect->setText("Pause");
  Main_Button_Print->setText("Print");
  Main_Image_Greymarsh->setText("KAVO");
  Main_Panel_Picture->setStyleSheet("background: black; color: red;");
  LayoutTop();
}

void TForm_KAVO::LayoutTop() {
  QWidget* c = centralWidget();
  if (!c || !top_ || !main_tabs_) return;
  int w = c->width(), h = c->height();
  top_->setGeometry(0, 0, w, 56);
  auto place = [](QWidget* q, int x, int y, int ww, int hh) {
    if (q) q->setGeometry(x, y, ww, hh);
  };
  place(Main_Image_Greymarsh, 4, 4, 60, 48);
  place(Main_Panel_System, 68, 4, 180, 22);
  place(Main_RzComboBox_System, 68, 30, 180, 22);
  place(Main_BitBtn_Back, 252, 4, 70, 22);
  place(Main_BitBtn_Forward, 326, 4, 70, 22);
  place(Main_SpeedButton_Connect, 400, 4, 60, 22);
  place(Main_Button_Print, 464, 4, 60, 22);
  place(Main_Button_Help, 528, 4, 60, 22);
  place(Main_Panel_Date, w - 170, 4, 80, 22);
  place(Main_Panel_Time, w - 86, 4, 80, 22);
  QWidget* security = Security ? Security->Main_Button_Security : nullptr;
  // The status row leaves room at its left for the page hints' "?" panel.
  const int status_x = 252 + TKavoPageHints::kRoom;
  place(Main_Panel_Status, status_x, 30, w - status_x - 6 - (security ? 104 : 0), 22);
  if (security) security->setGeometry(w - 106, 30, 100, 22);
  place(Main_Chart_Top, 592, 4, std::max(20, w - 174 - 592), 22);  // the small CPU busy chart
  main_tabs_->setGeometry(0, 58, w, h - 58);
  if (PageHints) PageHints->Place();
}

void TForm_KAVO::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  LayoutTop();
  FormResize();
}

void TForm_KAVO::FormResize() {
  if (!FormResizer || !FormResizer->FormInitialized) return;
  if (!G_Initializing) setUpdatesEnabled(false);
  if (ED_RzPanel_ChangeSys) ED_RzPanel_ChangeSys->hide();
  FormResizer->ResizeAll(Settings.FontSizeStep);
  G_Resizer_Height_Ratio = ResizeHeightRatio;
  G_Resizer_Width_Ratio = ResizeWidthRatio;
  UT_Set_SystemName_Size();
  UT_Set_Tabsheet_Size();
  if (!G_Initializing) {
    setUpdatesEnabled(true);
    update();
  }
}

void TForm_KAVO::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  if (!shown_once_) {
    shown_once_ = true;
    FormShow();
  }
  if (!G_Activated) {
    G_Activated = true;
    QTimer::singleShot(0, this, [this] { Main(); });
  }
}

void TForm_KAVO::Main() {
  setUpdatesEnabled(false);
  G_Initializing = true;
  bool ok = Initialize();
  G_Initializing = false;
  setUpdatesEnabled(true);
  update();
  started_ = ok;
  if (!ok) {
    QTimer::singleShot(0, qApp, [] { QApplication::exit(2); });
    return;
  }
  Init_Validate();
  // The connection to the selected system, then the timers.
  session_->SetRefreshRate(Settings.RefreshMs / 1000);
  session_->SetConnectionTimeout(Settings.ConnectionTimeoutMs / 1000);
  if (!CurrentSystem.isEmpty() && !MainAddr.isEmpty() && MainPort > 0) {
    session_->SetSystem(MainName, MainAddr, MainPort);
    Clear_Change_Systems();  // every screen from its empty state, then the connect
  }
  Start_Timers();
  if (QScreen* s = screen(); s && s->depth() < 24)
    if (ShowMessage)
      ShowMessage("KAVO", "For all features to work correctly\nPC display must be set to at least 24-bit color (16 million+ colors)");
}

void TForm_KAVO::Init_Validate() {
  QString why;
  const KavoCailState st = KavoCailValidate(QCoreApplication::applicationDirPath() + "/Cail/", &CailVersion, &why);
  QWidget* sheet = Systems_TabSheet_Emulators;
  if (sheet) sheet->setProperty("kavoCailVersion", CailVersion);
  if (st != KavoCailState::NoModule && st != KavoCailState::RegisterFailed) return;
  // The tab goes before the warning shows: the message box runs its own
  // event loop, and the window must not offer the tab meanwhile.
  for (QWidget* p = sheet ? sheet->parentWidget() : nullptr; p; p = p->parentWidget())
    if (auto* t = qobject_cast<QTabWidget*>(p)) {
      if (const int i = t->indexOf(sheet); i >= 0) t->setTabVisible(i, false);
      break;
    }
  if (st == KavoCailState::RegisterFailed) {
    Add_Actions_Trace("Emulation control not registered: " + why);
    if (ShowMessage) ShowMessage("KAVO", "Unable to register the CAIL Emulator OCX\nEmulators will be disabled");
  }
}

void TForm_KAVO::Fatal(const QString& first_line) {
  LastFatalMessage = first_line + "\"" + G_Data_Dir + "KAVO.INI\"\n\nPlease make sure that KAVO has full-access\n"
                     " (Read/Write/Create) to this location and/or file.\n\nKAVO shutting down...";
  if (ShowMessage) ShowMessage("KAVO", LastFatalMessage);
}

bool TForm_KAVO::RemoveOldCrashLog(const QString& path, const QDateTime& now) {
  QFileInfo fi(path);
  if (!fi.exists()) return false;
  qint64 days = fi.lastModified().secsTo(now) / 86400;
  if (days < 15) return false;
  return QFile::remove(path);
}

void TForm_KAVO::Add_Actions_Trace(const QString& message) { trace_.Add_Actions_Trace(message); }

bool TForm_KAVO::Initialize() {
  KavoCrash::SetLogFile("KAVO.LOG");
  LB_SetMessageOwner(this);  // warning panels show on the main window
  main_tabs_->setTabVisible(8, false);  // the Alarms tab waits for the server
  G_Screen_Saver_Active = KavoScreenSaver().Active();
  if (QPrinterInfo::availablePrinters().isEmpty()) setProperty("kavoPrintToClipboard", true);
  if (TKavoHeaderAids* h = TKavoHeaderAids::Of(*this)) h->ChooseStartTarget();
  if (QScreen* s = screen()) G_Small_Fonts = s->logicalDotsPerInch() <= 96;
  Settings = KavoUserSettings();
  G_Running = 1;
  G_Resizer_Height_Ratio = G_Resizer_Width_Ratio = 1.0;
  // Folders and command line.
  Folders = KavoFolders::FromEnvironment();
  CmdLine = KavoParseCommandLine(args_, Folders);
  G_ZAlarms = CmdLine.ZAlarms;
  G_Log_Actions = CmdLine.LogActions;
  G_Script_Name = CmdLine.ScriptName;
  if (CmdLine.ScriptGiven)
    if (QWidget* p = C("Main_RzPanel_Script")) {
      p->setParent(centralWidget());
      p->setGeometry(260, 200, 280, 60);
      p->show();
      p->raise();
    }
  G_Data_Dir = CmdLine.SettingsDir.isEmpty() ? Folders.Windows : CmdLine.SettingsDir;
  // The settings file: an existing one of any letter case is used as it is.
  QString ini_name = "KAVO.ini";
  for (const QString& f : QDir(G_Data_Dir).entryList(QDir::Files))
    if (f.compare("KAVO.INI", Qt::CaseInsensitive) == 0) ini_name = f;
  ini_ = std::make_unique<TKavoIni>(G_Data_Dir + ini_name);
  if (C_Panel_Path) C_Panel_Path->setText(" " + G_Data_Dir);
  // The calendar's items and labels, the current year coloured.
  if (auto* cal = Calendar) {
    cal->Calendar_Seed(Folders.Exe);
    cal->Calendar_File_Read();
    cal->Clear_Calendar();
    cal->Calendar_Load_Dates();
  }
  G_Export_Path.clear();
  if (G_Log_Actions) {
    QString log = Folders.Desktop + "KAVO-Actions.Log";
    if (trace_.OpenActionsLog(log)) {
      setWindowTitle(windowTitle() + " - *** LOGGING ACTIONS ***");
      setToolTip("NOTE: This Client was started with the Debugging Run-Time Param \"LOG\"\r\n"
                 "        This causes certain actions to be logged to the file:\r\n"
                 "        \"KAVO-Actions.Log\" saved on your Desktop");
      Add_Actions_Trace("************************");
      Add_Actions_Trace("User Started KAVO Client");
    }
  }
  // Default colours of the 16 history chart elements (0x00BBGGRR), then "none".
  G_Color_Table = {0x0000FF, 0xFF0000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0xFFFF00, 0xFF80FF, 0x0080FF, 0x008080,
                   0x800000, 0x800080, 0x808000, 0x008000, 0x000080, 0x808080, 0x000000, 0x1FFFFFFF};
  for (const char* n : {"HD_RzSpinEdit_CPU", "HE_RzSpinEdit_ExportCPU", "HE_RzSpinEdit_CPUNbr"})
    if (auto* s = C<QSpinBox>(n)) s->setValue(0);
  // The probes of the configured systems: 49 probe sockets, every row reset.
  Prober->Init_G_Probe_Info_Array();
  Prober->Paused = session_->MsgCtrl().PauseFlag();
  Prober->Trace = &session_->TraceLog();
  Prober->SystemTime = [this] { return session_->UT_TandemTime(); };
  Prober->Display_AS_Screen = [this] { Display_AS_Screen(); };
  Wire_Probes();
  Wire_Change_Systems();
  G_Current_Page = 6;
  if (C_Panel_Client) C_Panel_Client->setText(KAVO_CLIENT_VERSION);
  if (C_Panel_Cbuffer) C_Panel_Cbuffer->setText(KAVO_CLIENT_BUFFER_VERSION);
  // The form resizer takes the design sizes of every control.
  FormResizer = new TFormResizer_KAVO(centralWidget());
  FormResizer->OnPostResize = [this](TFormResizer_KAVO*, QWidget* c, double hr, double wr) {
    FormResizerPostResize(c, hr, wr);
  };
  {
    QSize keep = centralWidget()->size();
    centralWidget()->resize(800, 572);  // the design size
    UT_Set_TagBits();
    PlaceResizeRuleControls();
    Init_Grids();  // the design-time grids, then the design sizes of every control
    centralWidget()->resize(keep);
  }
  // The first pass of the resizer, at the window's size now, even when that
  // is the design size: the frames and controls that the screens make later
  // are placed with its ratios (no ratios until a pass, and a window shown
  // at its design size gets no resize event).
  FormResize();
#ifdef KAVO_TEST_HOOKS
  // Test builds refuse a layout rule that names a control the window does not have.
  if (const QStringList unknown = ResizeRuleFaults(); !unknown.isEmpty()) {
    Fatal("Layout rules name unknown controls (" + unknown.join(", ") + ")\n\n");
    return false;
  }
#endif
  if (TKavoTimeZone* tz = TKavoTimeZone::Of(*this)) tz->TimeZone_File_Read();
  if (!Ini_Read()) return false;
  if (TKavoConfigActions* a = TKavoConfigActions::Of(*this)) a->UT_CheckForHelp();
  // Crash log.
  QString base = G_Export_Path.isEmpty() ? Folders.Desktop : KavoWithSlash(G_Export_Path);
  crash_log_ = base + "KAVO.LOG";
  if (C_Panel_Log) C_Panel_Log->setText(G_Export_Path.isEmpty() ? " DeskTop" : " " + crash_log_);
  RemoveOldCrashLog(crash_log_, QDateTime::currentDateTime());
  KavoCrash::SetLogFile(crash_log_);
  KavoCrash::SetStackDepth(400);
  KavoCrash::SetTitle(KAVO_CRASH_TITLE);
  if (C_CheckBox_ScreenSaver && C_CheckBox_ScreenSaver->isChecked()) UT_ScreenSaver(true);
  if (QFile::exists(Folders.Exe + "Customer.bmp"))
    if (auto* l = Main_Image_Greymarsh) {
      QPixmap pm(Folders.Exe + "Customer.bmp");
      if (!pm.isNull()) l->setPixmap(pm);
    }
  if (G_Current_Page == 6) {
    G_History_Pages.fill(-1);
    G_History_Current = G_History_Last = 0;
    History_Save_Page(false);
  }
  if (splash_) {
    splash_->close();
    splash_ = nullptr;
  }
  if (!MainName.isEmpty())
    if (auto* p = C_Panel_Default) {
      // Size 12, one point smaller while the bold text is wider than the panel less 2.
      p->setText(MainName + " - " + MainAddr + ":" + QString::number(MainPort));
      QFont f = p->font();
      f.setPointSize(12);
      for (;;) {
        QFont b = f;
        b.setBold(true);
        if (f.pointSize() <= 1 || QFontMetrics(b).horizontalAdvance(p->text()) <= p->width() - 2) break;
        f.setPointSize(f.pointSize() - 1);
      }
      p->setFont(f);
    }
  UT_Set_SystemName_Size();
  UT_Set_Tabsheet_Size();
  KavoQuietPageControls(this);
  UT_Set_Cursors(*this);
  KavoAddCursorCommand(*this);
  // The long hints, once every screen has its controls and the print target is chosen.
  if (TKavoPageHints* h = TKavoPageHints::Of(*this)) {
    h->UT_Set_PageHelp_Button();
    h->Load_Hints();
    // The hints give ProcessH's grid its three-line heading texts: the rule
    // that fits its heading rows to their lines runs once more, so that they
    // read whole at the size the window starts at too.
    // (The rule alone, not every control's once more: about 15 µs instead of 11 to 20 ms.)
    if (QWidget* mh = C("Process_TabSheet_MH"); mh && FormResizer && FormResizer->FormInitialized)
      FormResizerPostResize(mh, ResizeHeightRatio, ResizeWidthRatio);
  }
  return true;
}

void TForm_KAVO::closeEvent(QCloseEvent* e) {
  if (G_Log_Actions) {
    Add_Actions_Trace("User Stopped KAVO Client");
    QCheckBox* ap = AP_CheckBox_AutoUpdate;
    Add_Actions_Trace(ap && ap->isChecked() ? "All-Process: AutoUpdate was ON - status=" : "All-Process: AutoUpdate was OFF");
    Add_Actions_Trace("DiskFile-Entity: nothing being monitored");
    Add_Actions_Trace(G_Expand_Loaded ? "Expand-Overview: Expand Loaded" : "Expand-Overview: Expand Not loaded");
    Add_Actions_Trace("************************");
    trace_.CloseActionsLog();
  }
  if (G_Initializing || !started_) {
    QApplication::beep();
  } else {
    Ini_Close_Write();
    UT_ScreenSaver(!G_Screen_Saver_Active);  // back to its state at start
  }
  e->accept();
}
