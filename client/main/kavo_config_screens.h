// The configuration screen's "Settings" page (page 84: the inner tabs
// "System Wide", "Single Screen" and "Misc. Settings") and its "Define
// Systems" page (page 83), each a screen of the page registry with typed
// pointers to the controls it lays out.
#pragma once

#include <QComboBox>
#include <QObject>
#include <array>

#include "client/main/kavo_screen.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class TForm_KAVO;
class TKavoSocket;

// A page of its own on a tab sheet of the configuration screen, in place of
// the sheet's placeholder list.
QWidget* KavoConfigOwnPage(QWidget* sheet, const QString& name);

// The colour picker: a list of the standard colours and one custom entry.
// Colours are 0x00BBGGRR values. A choice by the user (or through the
// property SelectedColor) emits ColorPicked; SetColor only shows a colour.
class TKavoColorComboBox : public QComboBox {
  Q_OBJECT
  Q_PROPERTY(int SelectedColor READ SelectedColor WRITE PickColor)
 public:
  explicit TKavoColorComboBox(QWidget* parent = nullptr);
  int SelectedColor() const;
  void SetColor(int colour);  // selected and custom colour, no signal
  void PickColor(int colour);
 signals:
  void ColorPicked(int colour);

 private:
  void SetCustom(int colour);
  bool quiet_ = false;
};

class TKavoConfigSettingsScreen final : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoConfigSettingsScreen(TForm_KAVO& f);
  void Create(QWidget* page_frame) override;
  void Enter(int page) override;

  // The immediate effects this screen adds to the window's handlers.
  void C_Button_ExportClick();
  void C_Button_DeleteLogClick();
  void C_RzComboBox_UserHelpChange(const QString& text);
  void C_RzPanel_ColorClick(int cpu);
  void C_RzColorComboBoxColorChange(int colour);
  void C_Button_ColorResetClick();
  void ThresholdChanged(QSpinBox* spin);
  // The alarm-action group follows the connected server's offer of alarms.
  void Show_AlarmAction();

  QTabWidget* Config_PageControl_Settings = nullptr;
  QWidget *Config_TabSheet_Settings_System = nullptr, *Config_TabSheet_Settings_Single = nullptr,
          *Config_TabSheet_Settings_Misc = nullptr;
  QPushButton* C_Button_Save = nullptr;
  QGroupBox *C_RzGroupBox_Triggers = nullptr, *C_RzGroupBox_Colors = nullptr, *C_RzGroupBox_AlarmAction = nullptr;
  QComboBox *C_RzComboBox_AlarmAction = nullptr, *C_RzComboBox_ExportChar = nullptr, *C_RzComboBox_UserHelp = nullptr;
  QComboBox *C_dxfFontNameComboBox = nullptr, *C_dxfFontNameComboBox_Printer = nullptr;
  QSlider* C_RzTrackBar_FontSize = nullptr;
  QLabel *C_Panel_Path = nullptr, *C_Panel_Export = nullptr, *C_Panel_Log = nullptr;
  QPushButton *C_Button_Export = nullptr, *C_Button_DeleteLog = nullptr, *C_Button_ColorReset = nullptr;
  std::array<QPushButton*, 16> C_RzPanel_Color{};
  TKavoColorComboBox* C_RzColorComboBoxColor = nullptr;

 private:
  void BuildSystemWide(QWidget* page);
  void BuildSingleScreen(QWidget* page);
  void BuildMisc(QWidget* page);
  void WireThresholds();
  TForm_KAVO& f_;
};

class TKavoConfigSystemsScreen final : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoConfigSystemsScreen(TForm_KAVO& f);
  void Create(QWidget* page_frame) override;
  bool eventFilter(QObject* o, QEvent* e) override;

  // The tab's handlers.
  void C_Edit_Collector_Change();
  void C_Button_AddClick();
  void C_Button_ClearClick();
  void C_StringAlignGrid_CollectorsClick();
  void C_StringAlignGrid_CollectorsRightClick(int row);
  void C_RzButton_ConfirmSaveClick();
  void C_RzButton_ChangeSaveClick();
  void C_Button_DefaultClick();
  void C_Button_DeleteClick();
  // The test socket's events.
  void KavoSocket_TestConnect();
  void KavoSocket_TestError(int code, const QString& text);
  void KavoSocket_TestMsgRecv(const QByteArray& message);
  void KavoSocket_TestSilent();
  int RenamingRow() const { return renaming_row_; }

  QLineEdit *C_Edit_Collector_Addr = nullptr, *C_Edit_Collector_Port = nullptr;
  QPushButton *C_Button_Add = nullptr, *C_Button_Clear = nullptr, *C_Button_Default = nullptr,
              *C_Button_Delete = nullptr;
  QTableWidget* C_StringAlignGrid_Collectors = nullptr;
  QLabel* C_Panel_Default = nullptr;
  QLabel *C_RzPanel_ConfirmName = nullptr, *C_Panel_ConfirmAddr = nullptr, *C_Panel_ConfirmDescription = nullptr;
  QLineEdit* C_Edit_ConfirmName = nullptr;
  QPushButton *C_RzButton_ConfirmSave = nullptr, *C_RzButton_ConfirmCancel = nullptr;
  QLabel *C_RzPanel_ChangeName = nullptr, *C_Panel_ChangeAddr = nullptr;
  QLineEdit* C_Edit_ChangeName = nullptr;
  QPushButton *C_RzButton_ChangeSave = nullptr, *C_RzButton_ChangeCancel = nullptr;

 private:
  void Status(const QString& text);
  QString Cell(int row, int col) const;
  TForm_KAVO& f_;
  TKavoSocket* test_ = nullptr;
  QTimer* silent_ = nullptr;
  int renaming_row_ = 0;
};
