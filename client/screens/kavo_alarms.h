// The Alarms page (frame TFrAlarms): the alarm definition store (requests
// 400 to 403, 405, 406, 407, 410, 411: the definition datasets, the entity
// catalogue and the name lists), the Active Alarms screen (page 79, request
// 408, the row-id grid AA) with the alarm indicator of the main window
// (request 412: caption panel, hint, icons and blink), the List of Alarms
// (page 80, the AL grid kept by the definition replies) and the temporary
// turn-off panel (request 413).
#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/net/kavo_util.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;
class QWidget;
class TFrKavoGrid;
class TKavoMemData;
class TKavoMsgCtrl;
class TKavoViews;

// One definition kind of the store: its message size, where the reply's
// operation byte and key are, the part an alter request copies, and its
// dataset fields (name, offset, width).
struct KavoAlarmDefKind {
  const char* Code;  // "AC", "AAC", "AEL", "AMT"
  int Size, OpAt, KeyAt, AlterFrom, AlterTo;
  struct F {
    const char* Name;
    int Offset, Width;
  };
  std::vector<F> Fields;
  const char* NameField;
};
const KavoAlarmDefKind& KavoAlarmDefKindOf(const QString& code);

// A request of the store: routine, code, length, its slot record and reply kind.
struct KavoAlarmRequest {
  const char* Routine;
  int Code, Length;
  const char* Ctrl;    // the Ctrl_def record's name
  const char* Kind;    // definition kind of an alter ("" a fetch or catalogue request)
  bool Alter;
};

class TKavoAlarmsScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoAlarmsScreen(TKavoMsgCtrl& mc, TKavoViews* views, QObject* parent = nullptr);
  ~TKavoAlarmsScreen() override;

  // What the screen takes from the main window.
  std::function<int()> CurrentPage = [] { return 0; };
  std::function<void(int page)> ChangePage;                  // Change_Page, recorded in the history
  std::function<int()> AlarmAction = [] { return 2; };       // the "Alarm Action" setting
  std::function<qint64()> TandemTime;                        // UT_TandemTime, ms since 1970 (UTC fields)
  std::function<void(bool on)> IconsTimer;                   // Main_Timer_Icons started or stopped
  std::function<void(const QIcon& icon)> SetWindowIcon;      // the main window's icon
  std::function<void(const QString& text)> StatusLog;        // the status panel's line for a faulty block
  std::function<void(const QString& panel)> ShowPanel;       // a definition panel shown and fronted
  std::function<void(const QString& panels)> HidePanels;     // blank-separated panel names hidden
  std::function<void(const QString& button)> ClickButton;    // a panel's Display button run
  QPointer<QLabel> Main_Panel_Picture, Main_Image_Greymarsh;
  QPointer<QWidget> Main_TabSheet_Alarm;
  std::function<void(bool shown)> ShowAlarmTab;

  // Screen hooks.
  void Enter(int page) override;
  void Leave(int page) override {}
  void Clear(const QString& code, const QStringList& args) override;
  void TimerTick(const QString& timer) override;
  void SystemChanged() override;

  // The handshake (system information): the alarm flag and the command
  // line's "zalarms" decide Alarms_Enabled; then the resets and request 412.
  void SystemInfo(bool alarm_flag, bool zalarms);

  // ---- definition store
  bool Alarms_Enabled = false;
  struct Ctrl {
    QString Req_Id;
    char Alter_Func = '1';
    bool Requested = false;
    QString Alter_Key, Alter_Stamp, Alter_Resume;
  };
  Ctrl Ctrl_AAC_Alter, Ctrl_AAC_Recs, Ctrl_AC_Alter, Ctrl_AC_Recs, Ctrl_AEG_Add, Ctrl_AEG_Delete, Ctrl_AEL_Alter,
      Ctrl_AEL_Recs, Ctrl_AES, Ctrl_AET, Ctrl_AMT_Recs, Ctrl_AMT_Alter, Ctrl_AA, Ctrl_AA_Counts, Ctrl_AA_Alter;
  // The alter buffers the panels fill (sizes of their kinds).
  QByteArray AC_Alter_Buffer, AAC_Alter_Buffer, AEmail_Alter_Buffer, AMT_Alter_Buffer;
  // The out and status panels of a request's slot, by its record's name
  // ("AC_Alter"); a request without panels uses Nil_Panel_Status.
  QHash<QString, std::pair<QPointer<QObject>, QPointer<QObject>>> RequestPanels;
  TKavoMemData *AC_dxMemData, *AAC_dxMemData, *AEmail_dxMemData, *AMT_dxMemData;
  QList<QByteArray>& Entity_Type_Recs();
  QList<QByteArray>& Entity_SubType_Recs();

  void Request_Alarm_Definitions();
  void Request_AAC_Alter();
  void Request_AAC_Recs();
  void Request_AEG_Add();
  void Request_AEG_Delete();
  void Request_AEL_Alter();
  void Request_AEL_Recs();
  void Request_AC_Alter();
  void Request_AC_Recs();
  void Request_AET();
  void Request_AES();
  void Request_AMT_Recs();
  void Request_AMT_Alter();
  void Process_AC(const QByteArray& block);
  void Process_AAC(const QByteArray& block);
  void Process_AEL(const QByteArray& block);
  void Process_AMT(const QByteArray& block);
  void Process_AET(const QByteArray& block);
  void Process_AEG_Add(const QByteArray& block);
  void Process_AEG_Delete(const QByteArray& block);
  void Process_AES(const QByteArray& block);
  // The e-mail group chain's steps (the group panel sends the next one).
  std::function<void()> AEG_AddNextRec, AEG_DeleteNextRec;
  // An error block on a group slot ends its chain; the group panel is told.
  std::function<void()> AEG_ChainError;
  // The definition panel's clear routine, run on a change of system.
  std::function<void()> Clear_Panel_AC;
  void UT_Init_Alarm_Database();
  void UT_mData_Load_Rec(const QString& kind, const QByteArray& block);
  void UT_mData_Delete_One_Rec(const QString& kind, const QString& key);
  void UT_mData_Delete_All_Recs(const QString& kind);

  // The name lists and catalogue lists the panels show.
  QPointer<QWidget> Lists;  // their holder until the panels take them
  QComboBox *AC_RzComboBox_Name, *AC_RzComboBox_Action, *AC_RzComboBox_MonitorTimes, *AAC_RzComboBox_Name,
      *AAC_RzComboBox_Email, *AEL_RzComboBox_Name, *AEL_RzComboBox_MonitorTimes, *AEG_RzComboBox_Name,
      *AMT_RzComboBox_Name;
  QListWidget *AC_RzListBox_EntityType, *AC_RzListBox_EntitySubType;
  QLabel *AC_RzLabel_DateTime, *AAC_RzLabel_DateTime, *AEL_RzLabel_DateTime, *AMT_RzLabel_DateTime;
  void Hide_Alarm_Config_Panels();

  // ---- active alarms and the indicator
  TFrKavoGrid* AA_KavoGrid() const;
  TFrKavoGrid* AL_KavoGrid() const;
  void Request_Alarm_Active();
  void Request_AA();
  void Request_AA_Counts();
  void Process_AA(const QByteArray& block);
  void Process_Alarm_Active_Counts(const QByteArray& block);
  void UT_Set_Alarm_State(bool flag);
  void UT_Set_Alarm_Durations();
  void AA_Mark_New_Records();
  void Main_Timer_IconsTimer();
  void Clear_Screen_AA();
  void Clear_Screen_AL();
  void AA_SpeedButton_DisplayClick();
  void AA_SpeedButton_AllClick();
  void AA_SpeedButton_TempOffClick();
  QByteArray Alarm_Counts;  // the last accepted 412 block (316 bytes)
  int Alarm_State = 0;
  int Alarm_Icon_Index = 2;
  int ShownIcon = 0;  // the image-list index the icons show now
  std::array<QIcon, 4> Main_ImageList_Alarms;
  QColor CaptionColor() const;
  // The AA grid's frame is created on its first use (page 79 or a jump).
  TFrKavoGrid* UT_KavoGrid_AA_Create();
  // The screen's mouse and hint handlers on a grid frame of its own (AA, AL).
  void WireGrid(TFrKavoGrid* frame);

  // Mouse on the grids (cell under the press) and the pop-ups.
  int Popup_Row = -1;
  void AA_KavoGridGridMouseDown(Qt::MouseButton button, int col, int row);
  void AL_KavoGridGridMouseDown(Qt::MouseButton button, int col, int row);
  QString AA_CellHint(int col, int row) const;
  QString AL_CellHint(int col, int row) const;
  QMenu *AA_PopupMenu, *AL_PopupMenu;
  QAction *AA_PopupItem_DisplayAlarmDefinition, *AA_PopupItem_TemporaryTurnOFFAlarm,
      *AL_PopupItem_DisplayAlarmDefinition, *AL_PopupItem_DisplayAlarmMonitorTimesDefinition,
      *AL_PopupItem_DisplayAlarmActionDefinition;
  void AA_PopupItem_DisplayAlarmDefinitionClick();
  void AL_PopupItem_DisplayAlarmDefinitionClick();
  void AL_PopupItem_DisplayAlarmMonitorTimesDefinitionClick();
  void AL_PopupItem_DisplayAlarmActionDefinitionClick();
  // The pop-up opens at the mouse (tests read the menu's items instead).
  std::function<void(QMenu* menu)> PopupAtMouse;
  QPushButton *AL_RzButton_DefAlarm, *AL_RzButton_DefMonitorTimes, *AL_RzButton_DefAlarmAction,
      *AL_RzButton_DefEmailLocations, *AL_RzButton_DefEmailGroups;
  QPushButton *AA_SpeedButton_Display, *AA_SpeedButton_All, *AA_SpeedButton_TempOff;
  void AL_DefineClick(const QString& panel);

  // ---- temporary turn-off
  QPointer<QWidget> ATO_RzPanel_AlarmOff;
  QLabel *ATO_Label_record_key, *ATO_Label_alarm_datetime, *ATO_RzPanel_AlarmName, *ATO_Panel_Out, *ATO_Panel_Status;
  QRadioButton *ATO_RzRadioButton_ThisOnly, *ATO_RzRadioButton_AllAlarms, *ATO_RzRadioButton_Hours,
      *ATO_RzRadioButton_Resume;
  QSpinBox* ATO_RzSpinEdit_Hours;
  QDateEdit* ATO_DateTimePicker_Date;
  QTimeEdit* ATO_DateTimePicker_Time;
  QPlainTextEdit* ATO_RzMemo;
  QPushButton *ATO_Button_Now, *ATO_RzButton_TurnOff, *ATO_RzButton_Exit, *ATO_RzButton_Close;
  void AA_PopupItem_TemporaryTurnOFFAlarmClick();
  void ATO_Button_NowClick();
  void ATO_RzButton_TurnOffClick();
  void ATO_RzButton_ExitClick();
  void Request_AA_Alter();
  void Process_Alarm_Active_Alter(const QByteArray& block);

  // The request codes the screen has sent, in order.
  QList<int> SentCodes;

  // The tab sheets the screen's controls lie on (the window's, or its own).
  QPointer<QWidget> Alarm_TabSheet_Active, Alarm_TabSheet_List;

 private:
  void Send(Ctrl& c, int code, const QByteArray& msg, QObject* out, QObject* status,
            void (TKavoAlarmsScreen::*reply)(const QByteArray&));
  void SendDefinition(const KavoAlarmRequest& r);
  Ctrl& CtrlNamed(const char* name);
  void ProcessDefinition(const QString& kind, const QByteArray& block);
  void NameLists(const QString& kind, char function, QList<QComboBox*>* add) const;
  void ShowIcon(int index);
  void SetCaptionColor(const QColor& c);
  void AfterGridChange(TFrKavoGrid* f);
  void OpenDefinition(const QString& panel, QComboBox* box, const QString& name, const char* button,
                      const QString& hide);
  QDateTime TandemNow() const;
  void BuildControls();
  void BuildTurnOff();

  TKavoMsgCtrl& mc_;
  TKavoViews* views_;
  QObject* nil_panel_ = nullptr;
  bool blinking_ = false;  // re-entry guard of the blink step
  QColor caption_ = Qt::black;
};
