// The History tab's Export Data sub-page (HE, page 78): the export of one
// entity kind's history records between two times into an HTML or
// tab-delimited file, the export requests and their replies, and the export
// scripts panel with the command-line script run. The file itself is made by
// the writers of client/net/kavo_hist_export.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/net/kavo_hist_export.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;
class TForm_KAVO;
class TKavoHistLists;

// The export's control record (shared by the tab's exports and the scripts).
struct Ctrl_HE_def {
  QString Req_Id;
  int CPU_Nbr = 16;
  QChar Hist_DB = '1';
  QString Proc_Name = "*";
  int State = 2;
  QDateTime Hist_Start, Hist_Stop;
};

class TKavoHistoryExport : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoHistoryExport(TForm_KAVO& form, TKavoHistLists* lists, QObject* parent = nullptr);

  TForm_KAVO& F;
  TKavoHistLists* Lists;
  Ctrl_HE_def Ctrl_HE;

  // The save dialog (title, suggested name, filter, start folder): the chosen
  // path, empty when cancelled. A file dialog when not set.
  std::function<QString(const QString& title, const QString& name, const QString& filter, const QString& folder)>
      SaveFileName;
  // Ends the client of a command-line script with the exit status.
  std::function<void(int status)> EndClient;

  // ---- the tab
  QWidget* Page = nullptr;
  QGroupBox *HE_GroupBox_1st = nullptr, *HE_GroupBox_2nd = nullptr, *HE_GroupBox_3rd = nullptr,
            *HE_GroupBox_4th = nullptr, *HE_GroupBox_Limits = nullptr, *HE_GroupBox_CPU = nullptr,
            *HE_GroupBox_Process = nullptr, *HE_GroupBox_Items = nullptr;
  QDateTimeEdit *HE_DateTimePicker_ExportStartDate = nullptr, *HE_DateTimePicker_ExportStartTime = nullptr,
                *HE_DateTimePicker_ExportStopDate = nullptr, *HE_DateTimePicker_ExportStopTime = nullptr,
                *HE_DateTimePicker_LimitStart = nullptr, *HE_DateTimePicker_LimitStop = nullptr;
  QPushButton *HE_Button_ExportStartNow = nullptr, *HE_Button_ExportStopNow = nullptr;
  QCheckBox *HE_RzCheckBox_SetLimits = nullptr, *HE_RzCheckBox_GMT = nullptr;
  QRadioButton *HE_RzRadioButton_TabDelimited = nullptr, *HE_RzRadioButton_HTML = nullptr;
  QComboBox* HE_RzComboBox_Exportdb = nullptr;
  std::array<QRadioButton*, 5> HE_Type{};  // CPU, OSS CPU, Process, OSS Name Server, System
  QButtonGroup* HE_TypeGroup = nullptr;
  QCheckBox *HE_RzCheckBox_SetItemsLimit = nullptr, *HE_CheckBox_ExportRated = nullptr, *HE_CheckBox_AllCPU = nullptr,
            *HE_CheckBox_AllProcess = nullptr, *HE_CheckBox_AllDays = nullptr, *HE_CheckBox_AllTimes = nullptr;
  QListWidget* HE_RzCheckList_Items = nullptr;
  QPushButton* HE_RzButton_ExportAll = nullptr;
  QSpinBox* HE_RzSpinEdit_ExportCPU = nullptr;
  QComboBox* HE_RzComboBox_Name = nullptr;
  std::array<QCheckBox*, 7> HE_CheckBox_Day{};  // Sun .. Sat
  QLabel *HE_Label_OnlyFrom = nullptr, *HE_Label_Until = nullptr, *HE_Label_Warning = nullptr;
  QPushButton *HE_RzButton_Export = nullptr, *HE_Button_Clear = nullptr, *HE_Button_Cancel = nullptr,
              *HE_Button_Script = nullptr;
  QLabel *HE_Panel_Status = nullptr, *HE_Panel_Out = nullptr, *HE_Label_Rows = nullptr;
  QProgressBar* HE_ProgressBar = nullptr;

  // ---- the script panel
  QFrame* HE_RzPanel_Script = nullptr;
  QComboBox *HE_RzComboBox_ScriptName = nullptr, *HE_RzComboBox_DB = nullptr;
  QPushButton *HE_RzButton_DeleteScript = nullptr, *HE_RzButton_SaveScript = nullptr, *HE_RzButton_Clear = nullptr,
              *HE_RzButton_Exit = nullptr, *HE_RzButton_Close = nullptr, *HE_RzBmpButton_SetFileName = nullptr,
              *HE_RzButton_ScriptExportAll = nullptr, *HE_RzButton_Execute = nullptr;
  QLineEdit *HE_Edit_Save_Script = nullptr, *HE_Edit_OutputName = nullptr, *HE_Edit_ProcessName = nullptr;
  std::array<QRadioButton*, 6> HE_Date{};  // Today .. Last Month
  QButtonGroup* HE_DateGroup = nullptr;
  QGroupBox *HE_GroupBox_Days = nullptr, *HE_GroupBox_Limits2 = nullptr, *HE_GroupBox_ScriptItems = nullptr;
  std::array<QCheckBox*, 7> HE_CheckBox_SDay{};  // Sun .. Sat
  QTimeEdit *HE_DateTimePicker_Start = nullptr, *HE_DateTimePicker_Stop = nullptr;
  QCheckBox *HE_RzCheckBox_UseGMT = nullptr, *HE_RzCheckBox_UseRated = nullptr, *HE_RzCheckBox_ScriptItemsLimit = nullptr,
            *HE_CheckBox_AllCPUs = nullptr, *HE_CheckBox_AllProcesses = nullptr;
  QRadioButton *HE_RzRadioButton_STabDelimited = nullptr, *HE_RzRadioButton_SHTML = nullptr;
  std::array<QRadioButton*, 5> HE_SType{};  // CPU, OSS CPU, OSS Name Server, Process, System
  QButtonGroup* HE_STypeGroup = nullptr;
  QSpinBox* HE_RzSpinEdit_CPUNbr = nullptr;
  QLabel *HE_RzPanel_System = nullptr, *HE_RzLabel_System = nullptr, *HE_RzPanel_InfoDate = nullptr,
         *HE_RzPanel_Info = nullptr;
  QListWidget* HE_RzCheckList_ScriptItems = nullptr;
  QLabel* Main_RzPanel_ExportInfo = nullptr;
  QString Script_Start_Folder;
  QString Script_Error;  // the last script's load or run failure

  void CreateControls();
  // The script panel over the tab (kavo_history_export_script.cpp).
  void CreateScriptPanel();

  // Screen hooks.
  void Enter(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void DrillDown(const QString& member, const QStringList& args) override;
  void SystemChanged() override;

  // The tab.
  void Clear_Screen_HE();
  void HE_RadioButton_TypeClick();
  void HE_RzButton_ExportClick();
  void HE_Button_ClearClick();
  void HE_Button_CancelClick();
  void HE_RzCheckBox_SetLimitsClick();
  void HE_CheckBox_AllDaysClick();
  void HE_CheckBox_AllTimesClick();
  void HE_DateTimePicker_LimitChange();
  void HE_CheckBox_AllProcessClick();
  void HE_RzComboBox_ExportdbChange();
  // The save dialog's default suffix of a filter ("HTML files (*.html)": "html").
  static QString DefaultSuffixOf(const QString& filter);
  // A save dialog whose default suffix follows the filter chosen in it.
  static void PrepareSaveDialog(QFileDialog& d, const QString& filter);
  // The starters (file, header, window, request).
  void UT_Export_HE(KavoHeKind kind);
  // Requests and replies (script: the script's panels and end).
  void Request_HE(KavoHeKind kind, bool script);
  void Process_HE(KavoHeKind kind, bool script, const QByteArray& reply);
  bool UT_Export_Record(const QByteArray& stamp) const;
  bool UT_Export_RecordScript(const QByteArray& stamp) const;
  bool Running() const { return G_Export_File.Open || !Ctrl_HE.Req_Id.isEmpty(); }

  // The scripts.
  void HE_Button_ScriptClick();
  void Clear_HE_Script();
  bool Save_Script();
  void HE_RzButton_DeleteScriptClick();
  // The loader; false with Script_Error when the script's values do not convert.
  bool HE_RzComboBox_ScriptNameChange();
  void HE_RzRadioButton_TodayClick();
  void HE_RzRadioButton_TypeClick();
  void HE_RzRadioButton_SOutputTypeClick(bool html);
  void HE_RzBmpButton_SetFileNameClick();
  void Set_Script_Buttons();
  void HE_RzButton_ExecuteClick();
  void UT_Export_HE_Script(KavoHeKind kind);
  void Run_Script(const QString& name);
  KavoHeScript PanelScript() const;

 private:
  void Status(const QString& text, bool red);
  void StatusIfChanged(const QString& text);
  void EndExport(bool script);
  void StopExport(bool report);
  void SetInfo(const QString& text);
  void FillItems(QListWidget* list, KavoHeKind kind);
  void SetFlagsFrom(QListWidget* list, KavoHeKind kind);
  void CommandLineFailure(const QString& why, int status);
  // A script's export under way stopped before its end (the file name it
  // was writing, why): "Export Failed", and for a command-line script the
  // client's end with status (5 a change of system, 6 stopped from the page).
  void ScriptExportCutOff(const QString& name, const QString& why, int status = 6);
  QString MonitoredSystem() const;
  QString ExportFolder() const;
  QDateTime PickerTime(QDateTimeEdit* date, QDateTimeEdit* time) const;
  void Progress(const QByteArray& stamp);
  bool script_export_ = false;   // the running export is a script's
  bool file_failed_ = false;     // the running export's file failed
  bool script_started_ = false;  // the command-line script has been executed
};

// Puts the export screen into the window (page 78) beside the history family.
TKavoHistoryExport* KavoHistoryExport_Install(TForm_KAVO& f, TKavoHistLists* lists);
