// The client's main window TForm_KAVO: its page frames with their tab tree,
// start-up (Initialize), the settings file KAVO.ini, the drop-down histories,
// the actions log and the close.
#pragma once

#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "client/main/kavo_cmdline.h"
#include "client/net/kavo_trace.h"
#include "client/platform/kavo_ini.h"

class TForm_Splash;

// Colour texts of the settings file (0x00BBGGRR values).
int KavoColorFromText(const QString& text, int def);
QString KavoColorToText(int value);

// One row of the table of monitored systems (the part the settings touch).
struct KavoProbeInfo {
  bool Probe = false;
  int State = -1;
  QString Name, AddrPort, Addr, ShortName;
  int Port = 0;
};

// One page of the tab tree.
struct KavoPage {
  int Nbr;
  std::vector<int> Path;  // tab index per level, main tab first
  QString Code;           // screen code, may be empty
};

// The drop-down history boxes and their sections.
struct KavoDropDown {
  const char* Box;
  const char* Section;
  const char* IndexSection;  // or nullptr
};
extern const std::vector<KavoDropDown> kKavoDropDowns;
extern const std::vector<KavoPage> kKavoPages;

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
};

class TForm_KAVO : public QMainWindow {
  Q_OBJECT
 public:
  // args: the command-line arguments without the program name.
  explicit TForm_KAVO(const QStringList& args, TForm_Splash* splash = nullptr, QWidget* parent = nullptr);
  ~TForm_KAVO() override;

  // Start-up: run once at the first activation (tests call it directly).
  void Main();
  bool Initialize();
  bool Started() const { return started_; }

  // Pages.
  void Change_Page(int page, int record);
  int UT_GetPageNbr() const;
  // The user clicks a tab sheet (shown with the tabs that hold it).
  bool SelectSheetByUser(QWidget* sheet);
  int G_Current_Page = 6;
  const QList<int>& PageHistory() const { return history_; }

  // Settings file.
  TKavoIni* Ini() const { return ini_.get(); }
  QString IniPath() const { return ini_ ? ini_->FileName() : QString(); }
  bool Ini_Read();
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
  std::array<KavoProbeInfo, 50> Probe_Info{};  // rows 1..49
  QString MainAddr, MainName, CurrentSystem;
  int MainPort = 2000;
  QList<QWidget*> G_Frames;

  // Every named control by its name.
  template <class T = QWidget>
  T* C(const QString& name) const {
    QObject* o = controls_.value(name);
    return qobject_cast<T*>(o);
  }
  QObject* Control(const QString& name) const { return controls_.value(name); }
  QStringList ControlNames() const { return controls_.keys(); }

  // Messages that end start-up (create, read, write failures) and the one
  // shown by the last failure; tests read them instead of a dialog.
  QString LastFatalMessage;
  std::function<void(const QString& title, const QString& text)> ShowMessage;

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void FormCreate();
  void BuildTop();
  void BuildTabTree();
  void BuildControls();
  void S_SetComboBox(QComboBox* box);
  void Register(QObject* o);
  void Fatal(const QString& first_line);
  void LayoutTop();
  void History_Save_Page(bool advance);
  void OnMainTabChanged(int index);
  void OnSubTabChanged();
  void Load_Frames();
  QTabWidget* TabsAt(const std::vector<int>& prefix) const;

  QHash<QString, QObject*> controls_;
  QHash<QString, QTabWidget*> tabs_by_path_;  // "1", "5/0", ...
  QHash<QString, QWidget*> sheets_by_path_;
  std::unique_ptr<TKavoIni> ini_;
  TKavoTrace trace_;
  QStringList args_;
  TForm_Splash* splash_ = nullptr;
  QString crash_log_;
  QList<int> history_;
  int history_pos_ = 0;
  bool started_ = false;
  QMenu* clear_menu_ = nullptr;
  QWidget* top_ = nullptr;
  QTabWidget* main_tabs_ = nullptr;
};
