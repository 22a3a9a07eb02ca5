// The definition panels of the Alarms page: the alarm definition
// (AC_RzPanel_Alarm, request 406), the alarm action (AAC_RzPanel_AlarmAction,
// 400), the e-mail location and group (AEL_RzPanel_EmailLoc and
// AEG_RzPanel_EmailGroup, 402 with the group's member chains) and the
// monitor times (AMT_RzPanel_MonitorTimes, 404 and 405, the week grid).
// They fill the store's alter buffers, send through its requests and show
// its datasets; the store changes only from the server's answers.
#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QWidget;
class TKavoAlarmsScreen;
class TKavoPanel;

// The rule-4 value on the wire: the value times 10 to the decimals, rounded
// to the unit of the last decimal, as 10 characters ("-" and 9 digits when
// negative); false when it does not fit. The display reads it back with the
// same decimals.
bool KavoAlarmValueToWire(double value, int decimals, QByteArray* field);
double KavoAlarmValueFromWire(const QString& field, int decimals);
// A text that may go into a mail header: no line break or other control character.
bool KavoMailSafe(const QString& text);

class TKavoAlarmPanels : public QObject {
  Q_OBJECT
 public:
  // The panels lie on sheet (the List of Alarms tab) and use the store's
  // name lists, datasets, buffers and requests.
  TKavoAlarmPanels(TKavoAlarmsScreen& store, QWidget* sheet, QObject* parent = nullptr);
  ~TKavoAlarmPanels() override;

  // What the panels take from the main window.
  std::function<QColor()> PopupColor;                   // UT_Set_PopupColor
  std::function<void(QLineEdit* target)> OpenNameEditor;  // the name editor for the entity name (tag 80)

  QList<QWidget*> Panels() const;

  // ---- alarm definition
  TKavoPanel* AC_RzPanel_Alarm;
  QLineEdit *AC_RzEdit_Description, *AC_RzEdit_Name;
  QCheckBox* AC_CheckBox_Disable;
  QGroupBox *AC_GroupBox_Entity, *AC_GroupBox_Event_StateUpDown, *AC_GroupBox_Event_percentage,
      *AC_GroupBox_Event_Value32, *AC_GroupBox_Event_exceeds_percent, *AC_GroupBox_Delay, *AC_GroupBox_Interval,
      *AC_GroupBox_Action;
  QLabel *AC_Panel_Numbers, *AC_RzLabel_Percent, *AC_RzLabel_Value, *AC_RzLabel_DelayInterval, *AC_Panel_Out,
      *AC_Panel_Status;
  QPushButton* AC_Button_Locate;
  QComboBox *AC_RzComboBox_EventUpDn, *AC_RzComboBox_EventPct, *AC_RzComboBox_EventVal, *AC_RzComboBox_Delay;
  QSpinBox *AC_RzSpinEdit_Percent, *AC_RzSpinEdit_OverPct, *AC_RzSpinEdit_DelayInterval, *AC_RzSpinEdit_CheckInterval,
      *AC_RzSpinEdit_AlarmInterval;
  QDoubleSpinBox* AC_RzNumericEdit_Value;
  QPushButton *AC_RzButton_ViewTimes, *AC_RzButton_ViewAction, *AC_RzButton_Save, *AC_RzButton_Change,
      *AC_RzButton_Display, *AC_RzButton_Delete, *AC_RzButton_Clear, *AC_RzButton_Close, *AC_RzButton_Exit2;
  // The tags: type code, sub-type code, rule, decimal places (-1 not a number, 0 none).
  int AC_TypeTag = 0, AC_SubTypeTag = 0, AC_RuleTag = 0, AC_Decimals = 0;
  void Clear_Panel_AC();
  void AC_RzListBox_EntityTypeClick();
  void AC_RzListBox_EntitySubTypeClick();
  void AC_RzButton_DisplayClick();
  void AC_RzButton_SaveClick(QPushButton* sender);
  void AC_RzButton_DeleteClick();
  void AC_RzButton_ViewActionClick();
  void AC_RzButton_ViewTimesClick();
  void AC_RzComboBox_ActionChange();
  void AC_RzComboBox_MonitorTimesChange();

  // ---- alarm action
  TKavoPanel* AAC_RzPanel_AlarmAction;
  QLineEdit* AAC_RzEdit_Description;
  QCheckBox *AAC_CheckBox_Disable, *AAC_CheckBox_SendToScreen, *AAC_CheckBox_SendToLog, *AAC_CheckBox_SendToEMS,
      *AAC_CheckBox_SendEmail;
  QComboBox *AAC_RzComboBox_Severity, *AAC_RzComboBox_EMS;
  QSpinBox* AAC_RzSpinEdit_SevInterval;
  QLabel *AAC_RzLabel_SevInterval, *AAC_Panel_Out, *AAC_Panel_Status;
  QPushButton *AAC_RzButton_ViewEmail, *AAC_RzButton_Save, *AAC_RzButton_Change, *AAC_RzButton_Display,
      *AAC_RzButton_Delete, *AAC_RzButton_Clear, *AAC_RzButton_Close, *AAC_RzButton_Exit;
  void Clear_Panel_AAC();
  void AAC_CheckBox_SendToScreenLogClick();
  void AAC_CheckBox_SendToEMSClick();
  void AAC_CheckBox_SendEmailClick();
  void AAC_RzComboBox_SeveritySelect();
  void AAC_RzButton_DisplayClick();
  void AAC_RzButton_SaveClick(QPushButton* sender);
  void AAC_RzButton_DeleteClick();
  void AAC_RzButton_ViewEmailClick();

  // ---- e-mail location
  TKavoPanel* AEL_RzPanel_EmailLoc;
  QLineEdit *AEL_RzEdit_Description, *AEL_RzEdit_Address;
  QCheckBox* AEL_CheckBox_Disable;
  QLabel *AEL_Panel_Out, *AEL_Panel_Status;
  QPushButton *AEL_RzButton_ViewTimes, *AEL_RzButton_Save, *AEL_RzButton_Change, *AEL_RzButton_Display,
      *AEL_RzButton_Delete, *AEL_RzButton_Clear, *AEL_RzButton_Close, *AEL_RzButton_Exit;
  void Clear_Panel_AEL();
  void AEL_RzButton_DisplayClick();
  void AEL_RzButton_SaveClick(QPushButton* sender);
  void AEL_RzButton_DeleteClick();
  void AEL_RzButton_ViewTimesClick();
  void AEL_RzComboBox_MonitorTimesChange();

  // ---- e-mail group
  TKavoPanel* AEG_RzPanel_EmailGroup;
  QLineEdit* AEG_RzEdit_Description;
  QCheckBox* AEG_CheckBox_Disable;
  QLabel *AEG_RzLabel_DateTime, *AEG_Panel_Out, *AEG_Panel_Status;
  QGroupBox* AEG_RzGroupBox;
  QComboBox* AEG_RzComboBox_Emails;
  QTableWidget* AEG_StringAlignGrid_Users;
  QMenu* AEG_PopupMenu;
  QAction* AEG_PopupItem_DeleteThisEmailfromGroup;
  QPushButton *AEG_RzButton_UserAdd, *AEG_RzButton_View, *AEG_RzButton_Save, *AEG_RzButton_Change,
      *AEG_RzButton_Display, *AEG_RzButton_Delete, *AEG_RzButton_Clear, *AEG_RzButton_Close, *AEG_RzButton_Exit;
  int Popup_Row = -1;
  std::function<void(QMenu* menu)> PopupAtMouse;
  void Clear_Panel_AEG();
  void AEG_RzButton_DisplayClick();
  void AEG_RzButton_SaveClick(QPushButton* sender);
  void AEG_RzButton_DeleteClick();
  void AEG_RzButton_UserAddClick();
  void AEG_RzButton_ViewClick();
  void AEG_RzComboBox_EmailsChange();
  void AEG_StringAlignGrid_UsersMouseDown(Qt::MouseButton button, int col, int row);
  void AEG_PopupItem_DeleteThisEmailfromGroupClick();
  void AEG_AddNextRec();
  void AEG_DeleteNextRec();
  // The member rows (columns 1 to 4, trimmed, joined by "|"), data rows only.
  QStringList AEG_Members() const;

  // ---- monitor times
  TKavoPanel* AMT_RzPanel_MonitorTimes;
  QLineEdit* AMT_RzEdit_Description;
  QCheckBox* AMT_CheckBox_Disable;
  QLabel *AMT_Panel_Out, *AMT_Panel_Status;
  QTableWidget* AMT_StringAlignGrid_MonitorTimes;
  QPushButton *AMT_RzButton_Save, *AMT_RzButton_Change, *AMT_RzButton_Display, *AMT_RzButton_Delete,
      *AMT_RzButton_Clear, *AMT_RzButton_SelectAll, *AMT_RzButton_ClearAll, *AMT_RzButton_Close, *AMT_RzButton_Exit;
  void Clear_Panel_AMT();
  void AMT_RzButton_DisplayClick();
  void AMT_RzButton_SaveClick(QPushButton* sender);
  void AMT_RzButton_DeleteClick();
  void AMT_StringAlignGrid_MonitorTimesMouseDown(Qt::MouseButton button, int col, int row);
  void AMT_StringAlignGrid_MonitorTimesMouseMove(Qt::MouseButtons buttons, int col, int row);
  void AMT_SetAll(bool monitored);
  // A time cell is monitored (blue).
  bool AMT_Monitored(int col, int row) const;
  void AMT_SetCell(int col, int row, bool monitored);
  // The day's 48 half hours as 'T' / 'F' (day 0 Monday .. 6 Sunday).
  QByteArray AMT_DayText(int day) const;

  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void BuildAC();
  void BuildAAC();
  void BuildAEL();
  void BuildAEG();
  void BuildAMT();
  void Front(QWidget* panel);
  void Colour(QWidget* panel);
  void AEG_Addit(int member_rec, bool dash_when_empty);
  void AEG_NewRowIfUsed();
  void AEG_ResetGrid();
  void AEG_ShowStored(const QString& group);
  int AEG_FindRow(const QString& member) const;
  QString Stamp() const;  // the monitored system's time in the client's form

  TKavoAlarmsScreen& A;
  QWidget* sheet_;
  QList<QPointer<QWidget>> lent_, panels_;
  // The group a chain works on, fixed when it starts: a delete answer moves
  // the name box to another group.
  QString aeg_group_;
};
