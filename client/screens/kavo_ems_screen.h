// The EMS Msgs screen (page 41, first page of the SubSystems tab): request
// 380 on an EMS slot of the request layer, whose queue hands one event per
// EMS timer tick to Process_EMS; the events go into the EMS ring
// (kavo_ems_store) and show newest first in the seven-column string grid
// EM_StringAlignGrid, with colour labels, display and pre-filters, filters
// saved by name, the detail panel, the printed list and the configuration
// panel with its file locator buttons.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_ems_store.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;
class QTableWidget;
class QTimeEdit;
class QWidget;
class TForm_KAVO;

class TKavoEmsScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoEmsScreen(TForm_KAVO& form, QObject* parent = nullptr);

  // The screen interface.
  void Enter(int page) override;
  void Leave(int page) override;
  void Request(const QString& code) override;
  void Clear(const QString& code, const QStringList& args) override;
  void SystemChanged() override;
  void Resized(const QString& routine) override;

  // The routines of the screen.
  void Request_EMS_Msgs();
  void Process_EMS(const QByteArray& block, const QString& slot);
  void Display_EM_Msgs();
  void Display_EM_Detail(int position);
  void Clear_Grid_EM();
  quint32 Passed_Color_Check(const Rec_EMS_def& r) const;
  void Set_Width_EM();
  void UT_Reset_EMS_Times();
  void Save_EMS_Filter();
  // The lines of the printed list (a form feed starts each later page).
  QStringList PrintLines() const;
  int VisibleRows() const;

  // The handlers.
  void EM_RzButton_ConnectClick();
  void EM_Button_ConfigClick();
  void EM_Button_FilterClick();
  void EM_Button_PreFilterClick();
  void EM_Button_NoFilterClick();
  void EM_Button_ClearClick();
  void EM_Button_PrintListClick();
  void EM_CheckBox_ColorsClick();
  void EM_CheckBox_SingleClick();
  void EM_TrackBar_SpeedChange();
  void EM_StringAlignGridClick(int row);
  void EM_RzBitBtn_NextPrevClick(bool next);
  void EM_RzButton_ClipBoardClick();
  void EM_PopupItemClick(int list);  // 0 include any, 1 include all, 2 exclude
  void EM_RzComboBox_FilterChange();
  void EM_RzComboBox_Define_NameChange();
  void EM_RzButton_SaveClick();
  void EM_RzButton_UseClick();
  void EM_RzButton_DeleteClick();
  void EM_RzButton_RequestClick();
  void EM_CheckBox_StopClick();
  void EM_Button_LocateClick(int file_code);
  void EM_RzButton_LabelSaveClick();
  void EM_File_Save();
  void EM_PopupItem_ColorsClick(int slot);

  // The store and the screen's options.
  TKavoEmsRing Ring;
  TKavoTextFilter Filter;
  int FilterMode = 1;  // 1 filter on display, 2 pre-filter
  int Capacity = 500;
  int DisplayInterval = 100;
  int DetailPos = 0;
  QString DistFilter;
  bool Displaying = false;
  int Requests = 0, Displays = 0;
  // Where the printed list goes; by default the print dialog, only while a
  // printer is installed.
  std::function<bool(QPrinter& printer)> AskPrinter;

  QGroupBox* EM_GroupBox_Msg = nullptr;
  QTableWidget* EM_StringAlignGrid = nullptr;
  QScrollBar* EM_ScrollBar_Vertical = nullptr;
  QWidget* EM_Panel_Colors = nullptr;
  QLabel* EM_Panel_Legend[12] = {};
  QPushButton *EM_RzButton_Connect = nullptr, *EM_Button_Config = nullptr, *EM_Button_Clear = nullptr,
              *EM_Button_PrintList = nullptr, *EM_Button_Filter = nullptr, *EM_Button_PreFilter = nullptr,
              *EM_Button_NoFilter = nullptr, *EM_Button_Create = nullptr;
  QLabel *EM_RzPanel_Connect = nullptr, *EM_Panel_Out = nullptr, *EM_Panel_Status = nullptr;
  QCheckBox *EM_CheckBox_Colors = nullptr, *EM_CheckBox_Single = nullptr;
  QSlider* EM_TrackBar_Speed = nullptr;
  QComboBox* EM_RzComboBox_Filter = nullptr;
  // Configuration panel.
  QWidget* EM_RzPanel_Config = nullptr;
  QComboBox *EM_RzComboBox_Log = nullptr, *EM_RzComboBox_TandemFilter = nullptr;
  QPushButton *EM_Button_Locate = nullptr, *EM_Button_LocateFilter = nullptr, *EM_Button_StartNow = nullptr,
              *EM_Button_StopNow = nullptr, *EM_RzButton_Request = nullptr;
  QDateEdit *EM_DateTimePicker_Date = nullptr, *EM_DateTimePicker_StopDate = nullptr;
  QTimeEdit *EM_DateTimePicker_Time = nullptr, *EM_DateTimePicker_StopTime = nullptr;
  QCheckBox* EM_CheckBox_Stop = nullptr;
  QSpinBox* EM_RzSpinEdit_EMSCount = nullptr;
  // Filter panel.
  QWidget* EM_RzPanel_Filter = nullptr;
  QComboBox* EM_RzComboBox_Define_Name = nullptr;
  QPlainTextEdit *EM_RzMemo_Include = nullptr, *EM_RzMemo_IncludeAll = nullptr, *EM_RzMemo_Exclude = nullptr;
  QLineEdit* EM_Edit_Save_Name = nullptr;
  QPushButton *EM_RzButton_Save = nullptr, *EM_RzButton_Use = nullptr, *EM_RzButton_Delete = nullptr;
  // Detail panel.
  QWidget* EM_RzPanel_Detail = nullptr;
  QLabel* EM_Panel_HiLite = nullptr;
  QLineEdit *EM_Edit_DateTime = nullptr, *EM_Edit_Process = nullptr, *EM_Edit_SystemId = nullptr,
            *EM_Edit_MsgNbr = nullptr;
  QPlainTextEdit* EM_Memo_Text = nullptr;
  QMenu* EM_PopupMenu = nullptr;
  // Labels panel.
  QWidget* EM_RzPanel_Labels = nullptr;
  QLineEdit* EM_Edit_Label[12] = {};
  QLineEdit* EM_Edit_Data[12] = {};
  QAction* EM_PopupItem_Colors[12] = {};

 private:
  void Create();
  void Settings_Read();
  void Connect_Button_State_EM(int state);
  void SetStatus(const QString& text);
  void MainStatus(const QString& text);
  void AppendMemos();
  void LoadFilter(const QString& name);
  void ClearFilterFields();
  QDateTime TandemNow() const;
  QString PopupSource() const;
  bool eventFilter(QObject* o, QEvent* e) override;
  TForm_KAVO& F;
  QWidget* popup_source_ = nullptr;
  bool settings_read_ = false;
};

TKavoEmsScreen* KavoEmsScreen_Install(TForm_KAVO& form);
