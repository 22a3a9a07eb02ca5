// The client's main window TForm_KAVO: its page frames with their tab tree,
// start-up (Initialize), the settings file KAVO.ini, the drop-down histories,
// the actions log and the close.
#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QDate>
#include <QTime>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "client/main/kavo_cmdline.h"
#include "client/main/kavo_screen.h"
#include "client/main/kavo_timer.h"
#include "client/net/kavo_probe.h"
#include "client/net/kavo_session.h"
#include "client/net/kavo_socket.h"
#include "client/net/kavo_trace.h"
#include "client/platform/kavo_ini.h"

class TForm_Splash;
class TKavoViews;
class TKavoPaintHold;
class QScrollBar;
class QTableWidget;
class QPushButton;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QSlider;
class QListWidget;
class QSpinBox;

// The request state and last request of one screen. Only Id and State are
// used by the main window; the screens keep their options in the rest.
struct Ctrl_def {
  qint32 Code = 0;     // a selection code of the screen's request
  QString Id;          // the screen's request slot, empty when none
  QStringList Items;   // the screen's texts (last request items first)
  double Value = 0;
  int Interval = 0;    // the playback interval kept while paused (LF)
  bool Flag = false;   // a screen option flag (MP: simple view not shown)
  bool ProbePaused = false;  // Systems screen: probing paused
  int State = 0;       // 0 idle, 1 running, 2 paused or stopped
};

// What a faulty control lookup does (TForm_KAVO::C): by default a warning on
// stderr; the test programs set a handler that fails the running test.
void KavoSetControlFaultHandler(std::function<void(const QString& message)> handler);
void KavoControlFault(const QString& message);

// Colour texts of the settings file (0x00BBGGRR values).
int KavoColorFromText(const QString& text, int def);
QString KavoColorToText(int value);

// One row of the page registry (client/main/kavo_page_registry.cpp).
struct KavoPage {
  int Nbr;
  std::vector<int> Path;    // tab index per level, main tab first
  QString Code;             // screen code, may be empty
  const char* Screen;       // the screen family that owns the page, "" none yet
  const char* FirstUse;     // grids built the first time the page shows
  const char* Focus;        // control that takes the focus ("" Help, "-" none)
  const char* LeaveHide;    // panels hidden when the page is left
  const char* LeaveGrids;   // grids whose sort/filter and tool panels close on leave
  const char* LeaveClear;   // labels emptied on leave
  const char* LeaveEnable;  // controls enabled again on leave
  const char* EnterShow;    // controls shown on entry
  const char* CpuSpins;     // spin boxes whose maximum is the highest CPU
  bool HistoryRequest;      // a return through the page history asks the screen again
};
const KavoPage* KavoPageOf(int page);
extern const char* const kKavoExpandGrids;

// A family of the unit converter: its identifier, name and units (a unit's
// identifier is family id * 1000 + its index).
struct KavoConvFamily {
  int Id;
  const char* Name;
  std::vector<const char*> Units;
};
const std::vector<KavoConvFamily>& KavoConvFamilies();

// The drop-down history boxes and their sections.
struct KavoDropDown {
  const char* Box;
  const char* Section;
  const char* IndexSection;  // or nullptr
};
extern const std::vector<KavoDropDown> kKavoDropDowns;
extern const std::vector<KavoPage> kKavoPages;

// One layout rule of the resize (kavo_resize.cpp): the control it is keyed by
// (a name, names, "*" for every control, or a class label when Is tests the
// class), the other controls it changes, and what it does.
struct KavoRz;
struct KavoResizeRule {
  const char* Control;
  const char* Changes;
  void (*Do)(const KavoRz&);
  bool (*Is)(QWidget*) = nullptr;
};
extern const std::vector<KavoResizeRule> kKavoResizeRules;
// The names of rules that no control answers to (known: whether the window has a control of that name).
QStringList KavoResizeRuleFaults(const std::vector<KavoResizeRule>& rules,
                                 const std::function<bool(const QString&)>& known);

// The settings of the configuration screen's Settings page: one row per
// settings-file key, the control that shows it and how the value is kept.
// "Save Configuration" writes them and Ini_Read reads them back through
// this one table (kavo_settings_table.cpp).
enum class KavoSettingKind {
  Int,         // a spin edit's value
  Bool,        // a check box, "TRUE" / "FALSE"
  Font,        // a font-name combo's text
  FontSize,    // the size step: "Small", "Default", "Large"
  Index,       // a list's item index
  Radio,       // the first checked of "control=VALUE ..." (the last one when none is; "*" the user help location)
  ExportPath,  // the export folder, written only when there is one
};
struct KavoSettingRow {
  const char* Section;
  const char* Key;
  KavoSettingKind Kind;
  const char* Control;
  const char* Default;  // when the key is missing; nullptr: the text value read just before it
};
extern const std::vector<KavoSettingRow> kKavoSettings;
// The five yellow/red threshold pairs, kept so that yellow is below red.
struct KavoThresholdPair {
  const char* Yellow;
  const char* Red;
};
extern const std::vector<KavoThresholdPair> kKavoThresholdPairs;
const KavoThresholdPair* KavoThresholdPairOf(const QString& spin);

// Client-wide settings as the client uses them (ms where the file has s).
struct KavoUserSettings {
  int RefreshMs = 5000, AutoUpdateMs = 10000, ConnectionTimeoutMs = 30000;
  int DropDownCount = 8;
  int CpuYellow = 0, CpuRed = 0, CpuQueue = 0, MemQueue = 0, DiskQueue = 0;
  int VolFullRed = 90, VolFullYellow = 80, FileFullRed = 90, FileFullYellow = 80;
  int TmfYellow = 70, TmfRed = 90, VMemRed = 90, VMemYellow = 80;
  int AlarmAction = 2;
  QString Font = "Verdana", FontPrinter = "Courier New";
  bool EmsColors = true, ConfirmWanted = true, Smoothing = false, NonRated = false;
  bool RestartAutoUpdate = true, HintsShown = true;
  QString HelpType = "HTML";
  QString TabStyle = "BUTTONS";
  QString DateSelection = "CALENDAR";
  int VadAruBack = -2147483633, VadAruText = -2147483640;
  int PriorityCutoff = 150;
  bool AutoLogon = false, EmsSingle = false, HsSplit = false, ProbeSimultaneous = false;
  int EmsCount = 500;
  int FontSizeStep = 0;  // -1 small, 0 default, +1 large
  QString ExportChar = "HardSpace";
};

class TForm_KAVO : public QMainWindow {
  Q_OBJECT
 public:
  // args: the command-line arguments without the program name.
  explicit TForm_KAVO(const QStringList& args, TForm_Splash* splash = nullptr, QWidget* parent = nullptr);
  ~TForm_KAVO() override;
  // Every event filter of the program's own objects taken off the window's
  // controls (the start of the window's destruction).
  void DetachEventFilters();

  // Start-up: run once at the first activation (tests call it directly).
  void Main();
  bool Initialize();
  // Once after Initialize: the emulation control registered (or registered
  // now from the folder Cail/ beside the program), else the Emulators tab
  // hidden, with a warning when its registration failed. CailVersion is the
  // control's version read then (-1 when none).
  void Init_Validate();
  int CailVersion = -1;
  bool Started() const { return started_; }

  // Pages.
  void Change_Page(int page, int record);
  int UT_GetPageNbr() const;
  // The user clicks a tab sheet (shown with the tabs that hold it).
  bool SelectSheetByUser(QWidget* sheet);
  int G_Current_Page = 6;
  void UT_HidePopups();
  void UT_HideSortFilter();
  void Clear_Grid(class QTableWidget* grid);
  // Empties a plain grid completely: its fixed rows (property kavoFixedRows,
  // 1 when not set) stay, one empty data row is left.
  void Grid_Create(QTableWidget*& grid);
  // Header cells in the button face colour, column col (unless -1) in the
  // button highlight colour.
  void Load_Grid_Buttons(QTableWidget*& grid, int col);
  // The control the last page entry made active (the Help button when the
  // named one could not take the focus).
  QString LastFocusTarget;

  // Grid frames of the pages by screen code ("FV", "MPDE", ...): made the
  // first time their page is shown by the grid-kind engine (Views); a kind
  // that has no row yet leaves a notice on its page instead.
  QWidget* KavoGrid(const QString& code) const { return grids_.value(code); }
  QWidget* UT_KavoGrid_Create(const QString& code);
  TKavoViews& Views();
  // What a page adds once its kind's frame exists (the error lookup's load).
  QHash<QString, std::function<void(class TFrKavoGrid*)>> GridCreated;
  // Sets the hook of a kind, and runs it at once on the kind's frame when
  // the frame was made before the hook (the design-time grids are made with
  // the window, before the screens install their hooks).
  void OnGridCreated(const QString& code, std::function<void(class TFrKavoGrid*)> hook);
  class TKavoErrorLookup* ErrorLookup = nullptr;
  // The kinds placed at start-up (CI, and the others once they have rows).
  void Init_Grids();
  // The page host (a tab sheet's contents) that the kind's grid lies on.
  QWidget* GridHost(const QString& sheet) const;
  bool G_Expand_Loaded = false;
  bool G_Alarm_Definitions_Received = false;
  bool G_History_DBs_Received = false;
  // The request slot ids the page table deletes on leave ("Std0", "TP_SO", ...).
  QHash<QString, QString> RequestIds;

  // Page history.
  static constexpr int kHistorySlots = 100;
  std::array<int, kHistorySlots> G_History_Pages{};
  int G_History_Current = 0, G_History_Last = 0;
  QList<int> PageHistory() const;  // slots 0 .. last
  void History_Save_Page(bool advance);
  void History_Init_Current_Item();
  void History_Next_Ptr();
  void History_Prev_Ptr();
  void Set_History_Current_Ptr();
  void History_Show_Page();
  void Main_BitBtn_BackClick();
  void Main_BitBtn_ForwardClick();

  // Window events.
  bool eventFilter(QObject* o, QEvent* e) override;
  bool FormKeyDown(QObject* focus, int key, Qt::KeyboardModifiers mods);
  bool G_Forced_Minimize = false, G_Was_Maximized = false;
  // The system menu's minimise (F020), maximise (F030) and restore (F120);
  // true when the command was answered here (not taken the standard path).
  bool wmSysCommand(int command);
  // After a change of the window state (minimised, maximised, restored).
  void wmSize(Qt::WindowStates old_state);
  void FormShow();
  void Config_TabControl_ConvFamiliesChange();
  void wmFreeClick(QWidget* control);
  void Main_RzButton_ExitClick();
  void Main_RzButton_HelpExitClick();

  // Request button controller.
  bool G_Paused = false;
  Ctrl_def& CtrlOf(const QString& code) { return ctrl_[code]; }
  void RzButton_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                             const std::function<void(int)>& state);
  void RzButton_EMS_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                 const std::function<void(int)>& state);
  void RzButton_H1_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                const std::function<void(int)>& state);
  void RzButton_LF_ConnectClick(Ctrl_def& ctrl, const std::function<void()>& request,
                                const std::function<void(int)>& state);
  void Connect_Button_State_Stop(Ctrl_def& ctrl, int state, QPushButton* button, const QString& title, QWidget* tab,
                                 QWidget* panel);
  void Connect_Button_State_Pause(Ctrl_def& ctrl, int state, QPushButton* button, const QString& title, QWidget* tab,
                                  QWidget* panel);
  // Connect_Button_State_<X> of a screen code; false for an unknown code.
  bool Connect_Button_State(const QString& code, int state);
  void Connect_Button_State_AS(int state);
  void Connect_Button_State_SO();
  // The Request button handler of a screen (<X>_RzButton_ConnectClick).
  void Screen_RzButton_ConnectClick(const QString& code);
  // The screen's request routine (Request_<X>): a fresh slot in Ctrl.Id.
  void Request_Screen(const QString& code);
  void AS_RzButton_ConnectClick();
  void Main_SpeedButton_ConnectClick();
  void Update_Tabs();
  static QStringList ScreenCodes();

  // Drill-down switches (one text, two texts, a code and a text, or none).
  bool Switch_Page(const QString& member, const QString& a = QString(), const QString& b = QString());
  void Switch_Page_to_AP(int code, const QString& text);
  void Switch_Page_to_EPD(const QString& name);
  void Switch_Page_to_ELD(const QString& name);
  void Switch_Page_To_History(const QString& code);
  void Switch_Page_to_DED_From_DE(int row);
  QDate H_Date;  // the chart point the history drill-downs take
  QTime H_Time;
  int H_Cpu = 0;
  QString H_DB_Code;
  // The Disk Entity grid's cells by original column (the grid frame gives them).
  std::function<int()> DE_RowCount;
  std::function<QString(int row, int orig_col)> DE_Cell;
  bool DE_VolumeView = false;

  // Dynamic controls and timers.
  void Create_Dynamic_Controls();
  void Start_Timers();
  TKavoSession& Session() { return *session_; }
  TKavoSocket& G_Main_Socket() { return session_->Socket(); }
  TKavoSocket* G_Test_Socket = nullptr;
  TVclTimer* Timer(const QString& name) const;
  TVclTimer *Main_Timer_1_second = nullptr, *Main_Timer_5_second = nullptr, *Main_Timer_MsgCtrl = nullptr,
            *Main_Timer_MsgCtrl_EMS = nullptr, *Main_Timer_MsgCtrl_H1 = nullptr, *Main_Timer_LF = nullptr,
            *Main_Timer_Socket = nullptr, *Main_Timer_Icons = nullptr, *Main_Timer_SO = nullptr;
  void Main_Timer_1_secondTimer(TVclTimer* sender);
  void Main_Timer_5_secondTimer(TVclTimer* sender);
  void Main_Timer_MsgCtrlTimer(TVclTimer* sender);
  void Main_Timer_MsgCtrl_EMSTimer(TVclTimer* sender);
  void Main_Timer_MsgCtrl_H1Timer(TVclTimer* sender);
  void Main_Timer_LFTimer(TVclTimer* sender);
  void Main_Timer_SocketTimer(TVclTimer* sender);
  void SetClock(TKavoClock c);
  qint64 NowMs() const { return clock_(); }
  int G_TZ_Offset = 0;
  bool G_TZ_Half = false;
  bool G_No_Connection_Timer = false;
  bool G_Expand_Editing = false;
  QStringList EMS_Include_Item, EMS_Include_All, EMS_Exclude, LF_Include_Item, LF_Include_All, LF_Exclude,
      Expand_Hidden;

  // The screens behind the page registry. InstallScreen makes a screen the
  // owner of every page whose row names its family; SetScreen makes it the
  // screen of one screen code (a test puts its own screen in). A code without
  // a screen answers the placeholder screen. The window does not own them.
  void InstallScreen(const QString& family, TKavoScreen* screen);
  void SetScreen(const QString& code, TKavoScreen* screen);
  TKavoScreen& ScreenFor(const QString& code) const;
  // The Expand grid group's creator (set by the Expand screens): run in
  // place of the page's first-use grids the first time an Expand page shows.
  std::function<void()> ExpandGroupCreate;
  TKavoScreen& ScreenOfPage(int page) const;
  // Every installed screen once, in the order they were installed.
  QList<TKavoScreen*> Screens() const { return screen_list_; }

  // Configuration screen: settings, fonts, hints, screen saver, auto-start.
  void WireConfigHandlers();
  void Install_Config_Screen();  // the configuration pages' screen in the page registry
  bool C_Button_SaveClick();
  // The text of a setting as its control shows it (the value Save writes).
  QString SettingText(const KavoSettingRow& row);
  // Reads the table's keys of one section into their controls; chain is the
  // text read last before them, the result the text read last.
  QString Ini_Read_Settings(const QString& section, QString chain);
  // The client-wide settings and the colour rules' thresholds from the
  // Settings page's controls.
  void Settings_FromControls();
  void UT_Apply_Thresholds();
  // Each pair's bounds from its values: red above yellow, yellow below red.
  void Couple_Thresholds();
  // The export folder (empty: the desktop): its panels and the crash log's place.
  void Set_Export_Path(const QString& folder);
  // CPU colour c of the charts: the table, its colour panel and, through
  // ChartColorChanged, the overview's series.
  void UT_Set_ChartColor(int cpu, int colour);
  static const std::array<int, 16>& DefaultChartColors();
  // The default panel C_Panel_Default: name, " - ", address and port, the
  // font lowered until the bold text fits (never below 4 points).
  void Show_Default_Panel();
  // Hooks the screens built elsewhere set: the overview's chart colour, the
  // all-systems grid's mark-column click, and the folder dialog (returns the
  // chosen folder, empty when cancelled; QFileDialog when not set).
  std::function<void(int cpu, int colour)> ChartColorChanged;
  std::function<void(int row)> AS_MarkColumnClick;
  std::function<QString(const QString& title, const QString& start)> ChooseFolder;
  // The latest CPU entity reply (202) the screens hold of a CPU 0 to 15;
  // empty when none.
  std::function<QByteArray(int cpu)> CpuEntity;
  // The test connection of a new system and its adding (Define Systems).
  void KavoSocket_Test_Open();
  void KavoSocket_Test_Close();
  void UT_New_System_Add(const QString& name);
  void C_RzComboBox_ExportCharChange(const QString& text);
  void UT_Set_TabSheet_Type();
  // Tag bits 16 (keep font), 17 (keep column widths), 18 (not resized) and
  // 19 (keep font size on resize) of the controls that carry them.
  void UT_Set_TagBits();
  static QStringList TagBitControls();
  void UT_Set_SystemName_Size();
  void UT_Set_Tabsheet_Size();
  QColor UT_Set_PopupColor() const;
  void Change_Font();
  void Change_FontSize(int position);
  void SetHintsShown(bool shown);
  void UT_ScreenSaver(bool off);
  void C_CheckBox_StartClick();
  void Read_AutoStart();
  QString RunValueName() const;

  // Settings file.
  TKavoIni* Ini() const { return ini_.get(); }
  QString IniPath() const { return ini_ ? ini_->FileName() : QString(); }
  bool Ini_Read();
  // Set by the Emulators page: restores the instance of one "Cail-Emulator-" section.
  std::function<void(const QString& section)> EmulatorRestore;
  bool Ini_Write_Defaults();
  bool Ini_Add_Collector(const QString& addr, const QString& port, const QString& name);
  struct Collector {
    QString Addr, Port, Name;
  };
  // Writes the systems again as collectors 1..n (one replace of the file).
  bool Ini_Rewrite_Collectors(const QList<Collector>& systems);
  bool Ini_Close_Write();
  void Ini_DropDowns_Read();
  bool Ini_DropDowns_Save();

  // Drop-down histories.
  void UT_Save_Item_NoWild(QComboBox* box, bool upper);
  void UT_Save_Item_Wild(QComboBox* box, bool upper);
  void ClearDropDownList(QComboBox* box);
  static bool LB_Not_Wildcards(const QString& text);

  // Logs.
  void Add_Actions_Trace(const QString& message);
  QString CrashLogPath() const { return crash_log_; }
  // Deletes the crash log when it is 15 or more whole days old.
  static bool RemoveOldCrashLog(const QString& path, const QDateTime& now);
  // Whether saved window bounds lie on the desktop (all monitors), with 10
  // pixels to spare on every side; otherwise start-up opens the window at
  // 0, 0 with 796 by 568 in normal state.
  static bool Window_On_Desktop(const QRect& bounds, const QRect& desk);

  // Globals of the start-up.
  KavoFolders Folders;
  KavoCmdLine CmdLine;
  QString G_Data_Dir, G_Export_Path, G_Script_Name;
  bool G_ZAlarms = false, G_Log_Actions = false;
  bool G_Initializing = false, G_Activated = false;
  int G_Running = 1;
  double G_Resizer_Height_Ratio = 1.0, G_Resizer_Width_Ratio = 1.0;
  bool G_Small_Fonts = true;
  bool G_Screen_Saver_Active = false;
  std::array<int, 17> G_Color_Table{};
  KavoUserSettings Settings;
  int CollectorCount = 0;
  // The probes of the configured systems and their table (rows 1..49, the
  // systems in the order of the settings file); the probe sockets belong to
  // the prober, a child of the window.
  TKavoProber* const Prober = new TKavoProber(this);
  Probe_Info_def* const Probe_Info = Prober->G_Probe_Info.data();
  // All-systems screen: the grid from the probe table, the column widths,
  // the grid emptied, and the rows again from the configured-systems grid.
  void Display_AS_Screen();
  // A tab sheet's caption on its tab row, set only when it changes.
  static void SheetCaption(QWidget* sheet, const QString& text);
  void Set_Width_AS();
  void Clear_Screen_AS();
  void Update_AS_Screen();
  // The probe rows' monitored-system flags after a connect of the main socket.
  void Set_Probe_CurrentSystem();
  // The detail frames of the configured systems ("G_SysFrame" + index, frame
  // i for row i + 1) on AS_Panel_Movable: built again from the rows, their
  // busy charts pre-filled, one CPU's bar drawn.
  QList<class TFrAS2*> G_SysFrames;
  void Systems_Detail_Build();
  void Init_Chart_BusyProbe(int frame);
  void Display_AS_Cpu(int frame, int cpu, int busy);
  void Display_AS_Frames(int n);
  // The detail frame's events: a CPU bar shows that CPU's top processes
  // until the button is released; the system button switches the client to
  // that system; its hint tells the system's figures.
  void AS_ChartClickSeries(int frame, int cpu, Qt::MouseButton button);
  void AS_ChartMouseUp();
  void AS_SpeedButton_SystemClick(int frame);
  // The monitored system becomes name at addr:port (the grid's and the
  // frames' switch): logged, the screens reset now or after the next read
  // batch, the system panel shows the name, then the Overview page.
  void Switch_AS_System(const QString& name, const QString& addr, int port);
  // The controls held from a change of system until the new system's first
  // dynamic figures (207): enabled or disabled together; their names.
  void Enable_DelayStartControls(bool enabled);
  static QStringList DelayStartControls();

  // Change of system: the system list's events (entry i is row i + 1 of the
  // configured-systems grid), the full reset and reconnect, and the restart
  // (or clearing) of the self-updating screens after a reconnect.
  void Wire_Change_Systems();
  void Main_RzComboBox_SystemChange(int index);
  void Main_RzComboBox_SystemDropDown();
  void Main_RzComboBox_SystemCloseUp();
  void Clear_Change_Systems();
  void UT_CheckForAutoUpdates();
  // A screen's clear routine as the main window sees it: the screen empties
  // itself, its request slot goes and its Request button is idle.
  void Clear_Screen(const QString& code, const QStringList& args = {});
  // The client's date and time formats, set again by each reset.
  QString G_Date_Format = "yyyy/mm/dd", G_Date_Separator = "/", G_Time_Format = "hh:nn:ss";
  QString G_EMS_Collector = "$0";
  int G_Change_Count = 0;  // full resets so far
  void AS_SpeedButton_SystemMouseMove(int frame);
  // The probes' links to the session and the Expand diagram (start-up).
  void Wire_Probes();
  // The Expand diagram is ready for probe data (set by its reset).
  bool G_Expand_Ready = false;
  // The Security panel's logon: the user and password are kept in the
  // monitored system's probe row for the logon after a change of system.
  bool Security_Logon(const QString& user, const QByteArray& password);
  void Security_Logoff();
  int UT_Find_SystemIndex() const;
  QString MainAddr, MainName, CurrentSystem;
  int MainPort = 2000;
  QList<QWidget*> G_Frames;
  // The proportional resizer of the window's controls, and what follows it.
  class TFormResizer_KAVO* FormResizer = nullptr;
  void FormResize();
  void FormResizerPostResize(QWidget* control, double H, double W);
  // The controls of the layout rules that name a control the window does not have.
  QStringList ResizeRuleFaults() const;
  // The design places of the controls the layout rules place (the rules at ratio 1).
  void PlaceResizeRuleControls();

  // The window's parts, each set by its own constructor: made at start-up
  // (the change, job and security panels at their first use).
  class TKavoTimeZone* TimeZone = nullptr;
  class TKavoCalendar* Calendar = nullptr;
  class TKavoLunch* Lunch = nullptr;
  class TKavoHeaderAids* HeaderAids = nullptr;
  class TKavoPageHints* PageHints = nullptr;
  class TKavoConfigActions* ConfigActions = nullptr;
  class TKavoDebugPanel* DebugPanel = nullptr;
  class TKavoChangePanels* ChangePanels = nullptr;
  class TKavoJobPanels* JobPanels = nullptr;
  class TKavoSecurity* Security = nullptr;

  // The title area's controls, made with the named controls and never
  // replaced by a screen: the window and its screens use them directly.
  QLabel *Main_Panel_System = nullptr, *Main_Panel_Status = nullptr, *Main_Panel_Date = nullptr,
         *Main_Panel_Time = nullptr, *Main_Panel_ChangePage = nullptr, *Main_Panel_Picture = nullptr,
         *Main_Image_Greymarsh = nullptr;
  QLabel* Main_Label_SizeTest = nullptr;  // hidden: measures the system name's caption
  QComboBox* Main_RzComboBox_System = nullptr;
  QPushButton *Main_BitBtn_Back = nullptr, *Main_BitBtn_Forward = nullptr, *Main_Button_Help = nullptr,
              *Main_Button_Print = nullptr, *Main_SpeedButton_Connect = nullptr;
  // The tab sheets whose caption or tab the window changes (the Systems
  // tab's request mark, the Emulators tab without its module).
  QWidget *Main_TabSheet_Systems = nullptr, *Systems_TabSheet_Emulators = nullptr;
  // The Systems screen's controls, made with the named controls: the
  // Systems screen places them on its pages and never replaces them.
  QWidget *Systems_TabSheet_Basic = nullptr, *Systems_TabSheet_Detail = nullptr;
  QTabWidget* Systems_PageControl = nullptr;
  QTableWidget* AS_StringAlignGrid = nullptr;
  QWidget *AS_RzPanel_Systems = nullptr, *AS_Panel_Movable = nullptr, *AS_Panel_TProc = nullptr,
          *AS_RzPanel_Connect = nullptr;
  QScrollBar* AS_ScrollBar = nullptr;
  QPushButton* AS_RzButton_Connect = nullptr;
  QLabel* AS_Panel_TProc_CPU = nullptr;
  // The screens' controls that the title layout and every resize reach: the
  // pages' stand-ins until the screens put their own in their place.
  QPointer<QWidget> Main_Chart_Top, ED_RzPanel_ChangeSys;
  QPointer<QAbstractButton> SO_SpeedButton_CpuBusy;
  // The controls that the drill-downs set on the screens they switch to:
  // the pages' stand-ins until the screens put their own in their place.
  QPointer<QCheckBox> AP_CheckBox_AutoUpdate;
  QPointer<QComboBox> AP_RzComboBox_ID, EPD_RzComboBox_PathName, ELD_RzComboBox_LineName;
  QPointer<QRadioButton> AP_RzRadioButton_ALL;
  QPointer<QWidget> SV_RzPanel_Config;
  QPointer<QLabel> DED_RzPanel_Detail, DED_RzLabel_GMS;
  QPointer<QTableWidget> DED_StringAlignGrid;
  QPointer<QCheckBox> DE_CheckBox_VolumeView;
  QPointer<QSpinBox> HD_RzSpinEdit_CPU;
  QPointer<QComboBox> H1_RzComboBox_db;
  // The controls that the settings, the change of system and the
  // configuration page set on the screens: the pages' stand-ins until the
  // screens put their own in their place (the telnet page's Disconnect
  // button has none).
  QPointer<QWidget> FL_RzPanel_LocateFile, EM_RzButton_Request;
  QPointer<QComboBox> EM_RzComboBox_Filter, EM_RzComboBox_Log, EM_RzComboBox_TandemFilter;
  QPointer<QScrollBar> EM_ScrollBar_Vertical;
  QPointer<QSpinBox> EM_RzSpinEdit_EMSCount, CPB_RzSpinEdit_Pri;
  QPointer<QAbstractButton> EM_CheckBox_Colors, EM_CheckBox_Single;
  QPointer<QPushButton> OV_Button_Disconnect;
  QPointer<QSlider> ED_TrackBar;
  QPointer<QListWidget> FTP_RzListBox_Extentions, H1_RzListBox_Names;
  // The controls the window makes that the telnet and Emulators pages take
  // onto their pages, and the sheets the telnet and FTP pages fill.
  QPointer<QComboBox> OV_RzComboBox_Host, SE_RzComboBox_Address;
  QPointer<QLineEdit> OV_Edit_Port;
  QWidget *OSS_TabSheet_VT = nullptr, *Systems_TabSheet_FTP = nullptr;

  // The configuration pages' controls that the window itself reads and
  // sets, made with the named controls: the configuration pages place them
  // on their tabs and never replace them.
  QComboBox *C_dxfFontNameComboBox = nullptr, *C_dxfFontNameComboBox_Printer = nullptr,
            *C_RzComboBox_ExportChar = nullptr, *C_RzComboBox_AlarmAction = nullptr, *C_RzComboBox_UserHelp = nullptr;
  QSlider* C_RzTrackBar_FontSize = nullptr;
  QRadioButton *C_RzRadioButton_User = nullptr, *C_RadioButton_Calendar = nullptr, *C_RadioButton_Buttons = nullptr,
               *C_RadioButton_Tabs = nullptr, *C_RadioButton_FlatTab = nullptr;
  QGroupBox* C_RzGroupBox_Font = nullptr;
  QCheckBox *C_CheckBox_PageHelp = nullptr, *C_CheckBox_VadAru = nullptr;
  QCheckBox *C_CheckBox_Start_User = nullptr, *C_CheckBox_Start_All = nullptr, *C_CheckBox_ScreenSaver = nullptr,
            *C_CheckBox_SmallChart = nullptr, *C_CheckBox_AutoLogon = nullptr, *C_CheckBox_AutoUpdate = nullptr,
            *C_CheckBox_VT100 = nullptr, *C_CheckBox_OSS = nullptr, *C_CheckBox_Systems = nullptr,
            *C_CheckBox_LPSplit = nullptr, *C_CheckBox_FileViewMulti = nullptr;
  QLineEdit *C_Edit_Start_User = nullptr, *C_Edit_Start_All = nullptr;
  QLabel *C_Panel_Export = nullptr, *C_Panel_Log = nullptr, *C_Panel_Default = nullptr, *C_Panel_Path = nullptr,
         *C_Panel_Client = nullptr, *C_Panel_Cbuffer = nullptr, *C_RzPanel_RegUser = nullptr,
         *C_RzPanel_RegAll = nullptr, *C_RzPanel_ExportTraceLog = nullptr;
  QSpinBox *C_RzSpinEdit_ExportTraceLogCount = nullptr, *C_RzSpinEdit_ExportTraceLogSubMsg = nullptr;
  QTableWidget* C_StringAlignGrid_Collectors = nullptr;
  QPushButton *C_Button_Font = nullptr, *C_Button_PrinterFont = nullptr;

  // Every named control by its name. A name that no control has, or a
  // control of another kind than asked, is a fault of the caller: it goes to
  // the control fault handler (the test programs fail the running test) and
  // the lookup answers null. FindControl is for a control that may be absent.
  template <class T = QWidget>
  T* C(const QString& name) const {
    QObject* o = Control(name);
    T* t = qobject_cast<T*>(o);
    if (o && !t) KavoControlFault("control " + name + " is a " + o->metaObject()->className() + ", not a " +
                                  T::staticMetaObject.className());
    return t;
  }
  QObject* Control(const QString& name) const;
  QObject* FindControl(const QString& name) const;
  QStringList ControlNames() const { return controls_.keys(); }
  // A screen built elsewhere puts its named control in place of the placeholder.
  void RegisterControl(QObject* o) { Register(o); }
  // A screen's own control takes its name: the control that had the name
  // (the page's stand-in or another screen's) is hidden.
  void ReplaceControl(QObject* o);
  // The page stand-ins that screens replaced are freed (now, and from then
  // on each one replaced later, once the event loop runs again), but for
  // those whose stand-in was looked up by name while it stood in: whoever
  // looked one up may keep it.
  void FreeReplacedStandIns();

  // Messages that end start-up (create, read, write failures) and the one
  // shown by the last failure; tests read them instead of a dialog.
  QString LastFatalMessage;
  std::function<void(const QString& title, const QString& text)> ShowMessage;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  void FormCreate();
  void WireButtons();
  void BuildTop();
  void KeepConfigControls();
  // The window's pointers to named controls of one kind, each taken by its name.
  template <class T>
  void Keep(std::initializer_list<std::pair<T**, const char*>> controls) {
    for (const auto& [field, name] : controls) *field = C<T>(name);
  }
  template <class T>
  void Keep(std::initializer_list<std::pair<QPointer<T>*, const char*>> controls) {
    for (const auto& [field, name] : controls) *field = C<T>(name);
  }
  // A control looked up to wire what goes with it (a connection of its own
  // signals, a property): as C, but a page stand-in it answers is not kept
  // from being freed when a screen replaces it.
  template <class T>
  T* WireTo(const QString& name) const {
    QObject* o = controls_.value(name);
    if (!o) KavoControlFault("no control named " + name);
    T* t = qobject_cast<T*>(o);
    if (o && !t) KavoControlFault("control " + name + " is a " + o->metaObject()->className() + ", not a " +
                                  T::staticMetaObject.className());
    return t;
  }
  void BuildTabTree();
  void BuildControls();
  void S_SetComboBox(QComboBox* box);
  void Register(QObject* o);
  void Fatal(const QString& first_line);
  void LayoutTop();
  void OnMainTabChanged(int index);
  void PageLeave(int page);
  void PageEnter(int page, bool first_use_panel);
  void PageBeforeTabs(int page);
  void FocusOrHelp(const QString& name);
  void HideGrids(const QStringList& codes);
  void EnsureGrids(const QStringList& codes);
  void SetSpinMaxFromCpu(const QString& name);
  void OnSubTabChanged();
  void Load_Frames();
  QTabWidget* TabsAt(const std::vector<int>& prefix) const;

  QHash<QString, QObject*> controls_;
  // The names whose page stand-in a lookup answered, and whether replaced
  // stand-ins are freed.
  mutable QSet<QString> standins_read_;
  bool free_standins_ = false;
  void FreeStandIn(const QString& name);
  QHash<QString, TKavoScreen*> screens_;  // by screen code
  QHash<int, TKavoScreen*> page_screens_;  // by page, for the pages without a code
  QList<TKavoScreen*> screen_list_;
  mutable TKavoPlaceholderScreen placeholder_;
  std::unique_ptr<TKavoScreen> config_screen_;
  std::unique_ptr<TKavoScreen> config_settings_, config_systems_, config_trace_, config_status_;
  // The Settings page as itself: its chart colour panels take the colours.
  class TKavoConfigSettingsScreen* settings_page_ = nullptr;
  // The Tools page as itself: its conversion families and units.
  class TKavoToolsScreen* tools_page_ = nullptr;
  QHash<QString, QTabWidget*> tabs_by_path_;  // "1", "5/0", ...
  // The hidden tabs shown while their page is (Change_Page), hidden again
  // when it is left.
  std::vector<std::pair<QPointer<QTabWidget>, int>> revealed_tabs_;
  QHash<QString, QWidget*> sheets_by_path_;
  std::unique_ptr<TKavoIni> ini_;
  TKavoTrace trace_;
  QStringList args_;
  TForm_Splash* splash_ = nullptr;
  QString crash_log_;
  QHash<QString, QPointer<QWidget>> grids_;
  std::unique_ptr<TKavoViews> views_;
  QHash<QString, Ctrl_def> ctrl_;
  std::unique_ptr<TKavoSession> session_;
  // The main socket's replies of a refresh are painted in one pass.
  TKavoPaintHold* paint_hold_ = nullptr;
  TKavoClock clock_ = KavoPcClock();
  const QEvent* last_key_event_ = nullptr;
  int last_key_ = 0;
  QPointer<QWidget> last_key_receiver_;
  bool started_ = false;
  bool state_guard_ = false;
  // The frame's place from the settings, until a window manager's frame is
  // known (kavo_events.cpp).
  std::optional<QPoint> frame_place_;
  void Keep_Frame_Place(const QPoint& place);
  void Frame_Place_Known();
  int font_size_prev_ = 0;
  QList<QWidget*> FontTargets() const;
 public:
  // The class of the font routines' list a control counts as ("TLabel", "TStringAlignGrid" ...); empty when none.
  static QString FontClassOf(const QWidget* w);
 private:
  void ChangeGridFrameFonts(const std::function<void(QFont&)>& change);
  bool shown_once_ = false;
  QMenu* clear_menu_ = nullptr;
  QWidget* top_ = nullptr;
  QTabWidget* main_tabs_ = nullptr;
};

// A tab row's sheet: the look of the tab style ("kavoTabLook") and the tab
// sizes of the resize rules ("kavoTabHeight", "kavoTabWidth"), both kept as
// the bar's properties so that neither undoes the other.
void KavoApplyTabBarSheet(QTabBar* bar);
// The page controls under root (each once) lay their tab row and page out
// again, and repaint them whole, only for a layout request that changes what
// that layout reads: a label of a shown page that takes a new text asks for
// one, and its own repaint is all it needs.
void KavoQuietPageControls(QWidget* root);
