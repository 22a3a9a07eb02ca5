// The LogFile screen (page 81, the Alarms frame's "LogFile" tab): request 409
// from a start time, the log records collected into a dataset kept sorted
// on their key, and the playback timer Main_Timer_LF moving one record per
// tick forwards or backwards through them at the track bar's speed, with a
// window of one grid page (newest on top), the detail panel, the filters and
// the filters kept by name in KAVO.ini sections "FilterLF-<NAME>".
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_ems_store.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimeEdit;
class QWidget;
class TForm_KAVO;
class TFrKavoGrid;
class TKavoMemData;
class TKavoAlarmsScreen;

class TKavoAlarmLogScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoAlarmLogScreen(TForm_KAVO& form, QObject* parent = nullptr);

  void Enter(int page) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void SystemChanged() override;
  void TimerTick(const QString& timer) override;

  // The routines of the screen.
  void LF_RzButton_ConnectClick();
  void Request_LF();
  void Process_LF(const QByteArray& block, const QString& slot);
  void UT_mData_LF_Load_Rec(const Rec_LF_def& r);
  void Process_LF_Timer();
  void Display_LF_KavoGrid();
  void Display_LF_Detail(int row);
  void UT_Filter_LF_Set();
  void UT_Filter_LF_Clear();
  void Save_LF_Filter();
  void Clear_Screen_LF_Reset();
  void Clear_Screen_LF();
  // The handlers.
  void LF_RzTrackBar_SpeedChange();
  void LF_RzButton_RequestClick();
  void LF_CheckBox_StopClick();
  void LF_RzComboBox_FilterChange();
  void LF_Button_FilterClick();
  void LF_Button_NoFilterClick();
  void LF_RzComboBox_Define_NameChange();
  void LF_RzButton_SaveClick();
  void LF_RzButton_UseClick();
  void LF_RzButton_DeleteClick();
  void LF_PopupItemClick(int list);  // 0 include any, 1 include all, 2 exclude
  void LF_RzBitBtn_NextPrevClick(bool next);

  TFrKavoGrid* Grid() const;
  // The records shown, newest first (their keys).
  QStringList ShownKeys() const;
  int DataRows() const;

  // Ctrl_LF's own fields (Req_Id and State live in the window's Ctrl_def "LF").
  QChar Direction = ' ';
  QString Start_Stamp, Stop_Stamp;
  int Rec_Pos = 0;
  bool Past_Stop = false, Stop_Active = false, Stop_Flag = false;
  TKavoTextFilter Filter;
  TKavoMemData* LF_dxMemData = nullptr;
  int Requests = 0;

  QPushButton *LF_RzButton_Connect = nullptr, *LF_Button_Clear = nullptr, *LF_Button_Config = nullptr,
              *LF_Button_Filter = nullptr, *LF_Button_NoFilter = nullptr, *LF_Button_Create = nullptr;
  QLabel *LF_RzPanel_Connect = nullptr, *LF_Panel_Out = nullptr, *LF_Panel_Status = nullptr,
         *LF_RzPanel_CountTotal = nullptr;
  QComboBox* LF_RzComboBox_Filter = nullptr;
  QSlider* LF_RzTrackBar_Speed = nullptr;
  QWidget* LF_RzPanel_Config = nullptr;
  QDateEdit *LF_DateTimePicker_Date = nullptr, *LF_DateTimePicker_StopDate = nullptr;
  QTimeEdit *LF_DateTimePicker_Time = nullptr, *LF_DateTimePicker_StopTime = nullptr;
  QCheckBox* LF_CheckBox_Stop = nullptr;
  QPushButton *LF_Button_StartNow = nullptr, *LF_Button_StopNow = nullptr, *LF_RzButton_Request = nullptr;
  QWidget* LF_RzPanel_Filter = nullptr;
  QComboBox* LF_RzComboBox_Define_Name = nullptr;
  QPlainTextEdit *LF_RzMemo_Include = nullptr, *LF_RzMemo_IncludeAll = nullptr, *LF_RzMemo_Exclude = nullptr;
  QLineEdit* LF_Edit_Save_Name = nullptr;
  QPushButton *LF_RzButton_Save = nullptr, *LF_RzButton_Use = nullptr, *LF_RzButton_Delete = nullptr;
  QWidget* LF_RzPanel_Detail = nullptr;
  QLabel* LF_Panel_Severity = nullptr;
  QLineEdit *LF_Edit_MsgTime = nullptr, *LF_Edit_AlarmTime = nullptr, *LF_Edit_Name = nullptr;
  QPlainTextEdit* LF_Memo_Text = nullptr;
  QMenu* LF_PopupMenu = nullptr;
  // The alarms' screen, which decides from the handshake whether the log is
  // asked; none in a window of this screen alone.
  QPointer<TKavoAlarmsScreen> Alarms;

 private:
  void Create();
  void WireGrid(TFrKavoGrid* frame);
  void Connect_Button_State_LF(int state);
  void MainStatus(const QString& text);
  void Window();
  void AppendMemos();
  void LoadFilter(int index);
  void ClearMemos();
  bool Enabled() const;
  void StartOver();
  void FilterNames_Read();
  bool eventFilter(QObject* o, QEvent* e) override;
  TForm_KAVO& F;
  QWidget* popup_source_ = nullptr;
  int detail_row_ = 0;
  bool names_read_ = false;
};

TKavoAlarmLogScreen* KavoAlarmLogScreen_Install(TForm_KAVO& form, TKavoAlarmsScreen* alarms = nullptr);
