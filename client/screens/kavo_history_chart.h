// The History tab's Chart sub-page (page 71): up to 16 data elements D-0 to
// D-15, each one history counter of one entity read with request 243, drawn
// against time in one chart H1_Chart. Replies are queued per element and a
// playback tick of the window's timer Main_Timer_MsgCtrl_H1 draws one time
// stamp of all elements at once; the speed bar streams forward (following
// the database) or backward from the page shown.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QSize>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "client/main/kavo_screen.h"

class QCheckBox;
class QComboBox;
class QCPGraph;
class QCustomPlot;
class QDateTimeEdit;
class QDoubleSpinBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class QSlider;
class QTabWidget;
class QWidget;
class TForm_KAVO;
class TKavoHistoryScreens;
class TKavoMsgCtrl;
struct Ctrl_H1_def;

// One series of the chart: a QCPGraph with a date-time key (the stamp's wall
// clock as seconds) and, in the same order, each point's stamp, from which
// its label "yyyy/mm/dd\rhh:nn:ss" is read back. Points come and go at either
// end in constant time; the graph keeps its points sorted by time.
class TKavoH1Series {
 public:
  explicit TKavoH1Series(QCPGraph* graph) : Graph(graph) {}
  QCPGraph* Graph;
  int Tag = 0;  // the last units_nbr drawn
  // The mouse cursor over the series: "HANDPOINTLR" for a CPU element (a
  // right click opens the drill-down menu), else "HANDPOINTL".
  QString Cursor;

  // stamp: 14 characters "yyyymmddhhnnss".
  void Add(double key, double value, const QByteArray& stamp);
  void RemoveFirst();
  void RemoveLast();
  void Clear();
  int Count() const { return int(stamps_.size()); }
  QString Label(int i) const;
  double Value(int i) const;
  double MinY() const;
  double MaxY() const;
  // The stamp's wall-clock time as the key of the axis (seconds, no zone).
  static double KeyOf(const QByteArray& stamp, bool* ok = nullptr);
  // The same key for a date-time: its date and time of day, its zone left out.
  static double KeyOf(const QDateTime& t);

 private:
  std::deque<std::array<char, 14>> stamps_;
};

// One entry of an element queue.
struct H1_Queue_Entry_def {
  bool End = false;
  qint32 Data = 0;  // 1 a data point, 0 an end marker
  char Reply_Direction = ' ';
  QByteArray Stamp;  // 14 characters
  QDateTime Time;
  qint32 Units = 0;
  double Value = 0;
  QString Request_Id;
};

// One element's controls (G_H1_Elements).
struct H1_Element_def {
  QCheckBox* Bold = nullptr;
  QCheckBox* UseData = nullptr;
  QRadioButton* AsIs = nullptr;
  QRadioButton* Multi = nullptr;
  QComboBox* Color = nullptr;
  QComboBox* Multiplier = nullptr;
  QListWidget* Type = nullptr;
  QListWidget* SubType = nullptr;
  QComboBox* IDData = nullptr;
  TKavoH1Series* Series = nullptr;
  QWidget* TabSheet = nullptr;
};

// The chart's own part of its control record; the shared part (database,
// direction, page size, times) is the history lists' Ctrl_H1_def.
struct Ctrl_H1_Chart_def {
  int Elements_Requested = 0;
  int Points_Per_Page = 200;  // the chart's points-per-page value
  bool Stop_Set = false;
  std::array<std::deque<H1_Queue_Entry_def>, 16> Queues;
  std::array<QString, 16> Element_Ids, Element_Back_Ids;
  std::array<bool, 16> Stop_Reached{};
  std::array<QString, 16> Counter_Nbrs, Type_Names, Counter_Names, Entity_Keys;
  std::array<int, 16> Key_Kinds{};
  std::array<QChar, 16> Key_Needed{};
  std::array<int, 16> End_Counts{};
  std::vector<int> Requested;  // the elements of the last Request_H1, in order
};

class TKavoHistoryChartScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoHistoryChartScreen(TForm_KAVO& form, TKavoHistoryScreens& history, QObject* parent = nullptr);
  ~TKavoHistoryChartScreen() override;

  TForm_KAVO& F;
  TKavoHistoryScreens& H;
  Ctrl_H1_def& Ctrl();  // the shared record
  Ctrl_H1_Chart_def Ctrl_H1;
  std::array<H1_Element_def, 16> G_H1_Elements;
  bool G_H1_First_Page = false;

  // Controls of the page.
  QWidget* Page = nullptr;
  QCustomPlot* H1_Chart = nullptr;
  QPushButton *H1_RzButton_Connect = nullptr, *H1_Button_Config = nullptr, *H1_Button_Clear = nullptr,
              *H1_RzButton_Request = nullptr, *H1_RzButton_Exit = nullptr, *H1_RzButton_Close = nullptr,
              *H1_Button_StartNow = nullptr, *H1_Button_StopNow = nullptr, *H1_Button_Max100 = nullptr,
              *H1_Button_MaxAuto = nullptr, *H1_Button_BestFit = nullptr, *H1_Button_AllCpu = nullptr,
              *H1_Button_AllCpuBySubT = nullptr;
  QLabel *H1_RzPanel_Connect = nullptr, *H1_Panel_DB = nullptr, *H1_Panel_Title = nullptr,
         *H1_Panel_FirstRec = nullptr, *H1_Panel_LastRec = nullptr, *H1_Panel_Status = nullptr,
         *H1_Panel_Out = nullptr, *H1_Panel_Scroll = nullptr, *H1_Panel_Center = nullptr;
  QFrame* H1_RzPanel_Config = nullptr;
  QGroupBox *H1_GroupBox_Start = nullptr, *H1_GroupBox_Stop = nullptr, *H1_GroupBox_DB = nullptr,
            *H1_GroupBox_PreConfig = nullptr;
  QDateTimeEdit *H1_DateTimePicker_Date = nullptr, *H1_DateTimePicker_Time = nullptr,
                *H1_DateTimePicker_StopDate = nullptr, *H1_DateTimePicker_StopTime = nullptr;
  QCheckBox *H1_CheckBox_Stop = nullptr, *H1_CheckBox_Legend = nullptr, *H1_CheckBox_Stairs = nullptr;
  QComboBox* H1_RzComboBox_db = nullptr;
  QLineEdit* H1_Edit_Title = nullptr;
  QDoubleSpinBox* H1_RzSpinEdit_ChartMax = nullptr;
  QSlider* H1_RzTrackBar_Speed = nullptr;
  QTabWidget* History_PageControl_Chart = nullptr;
  QMenu* H1_PopupMenu_Chart = nullptr;
  QAction *Main_PopupItem_CopyCharttoClipboard = nullptr, *Main_PopupItem_GotoCPUDetail = nullptr,
          *Main_PopupItem_GotoCPU = nullptr, *Main_PopupItem_GotoProcess = nullptr;
  QPointer<QFrame> ValuePanel;  // the value panel while a button is held on a point

  void CreateControls();

  // Screen hooks.
  void Enter(int page) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void TimerTick(const QString& timer) override;
  void SystemChanged() override;
  // "Switch_Page_to_H1": name, direction state, database index, start time
  // ("yyyy/MM/dd hh:mm:ss"); the last three default to '<', 0 and now.
  void DrillDown(const QString& member, const QStringList& args) override;

  // Requests, replies, drawing.
  void Request_H1();
  QByteArray BuildRequest(int n, const QString& id) const;
  void Process_H1(const QByteArray& reply);
  void Display_H1_Chart(const H1_Queue_Entry_def& e, int n);
  void Clear_Chart_H1();
  void Clear_Screen_H1();
  void Connect_Button_State_H1(int state);
  // Playback.
  void Process_H1_Timer();
  void H1_RzTrackBar_SpeedChange();
  static int SpeedInterval(int position);

  // Controls.
  void H1_RzButton_ConnectClick();
  void H1_Button_ClearClick();
  void H1_Button_ConfigClick();
  void H1_DateTimePickerExit();
  void H1_Button_StartNowClick();
  void H1_Button_StopNowClick();
  void H1_CheckBox_StopClick();
  void H1_RzComboBox_dbChange();
  void H1_Edit_TitleChange();
  void H1_Button_Max100Click();
  void H1_Button_MaxAutoClick();
  void H1_RzSpinEdit_ChartMaxChange();
  void H1_Button_BestFitClick();
  void H1_CheckBox_LegendClick();
  void PlaceLegend();
  void FitLegend();
  void H1_CheckBox_StairsClick();
  void H1_Button_AllCpuClick();
  void H1_Button_AllCpuBySubTClick();
  void H1_RzListBox_TypeClick(int n);
  void H1_RzListBox_SubTypeClick(int n);
  void H1_RzComboBox_IDDataChange(int n);
  void H1_RzComboBox_IDDataExit(int n);
  void H1_CheckBox_UseDataClick(int n);
  void H1_CheckBox_BoldClick(int n);
  void H1_RzColorComboBox_ElementDataChange(int n);
  void H1_RadioButton_AsisScaleClick(int n);
  // A click on point i of element n's series at (x, y) of the chart.
  void H1_ChartClickSeries(int n, int i, Qt::MouseButton button, QPoint at);
  void H1_ChartMouseUp();
  void H1_ChartMouseMove(const QPointF& at);
  void Switch_Page_to_H1(const QString& name, QChar state, int db_index, const QDateTime& start);
  // The unit text of a series' Tag.
  static QString UnitText(int tag);
  // The handshake: the chart and the elements' lists emptied.
  void HandshakeReceived();
  // The history lists are in: every element's Type list filled.
  void ListsLoaded();

  bool eventFilter(QObject* o, QEvent* e) override;

  // Counts (tests): requests sent, ticks that drew.
  int Requests = 0, Draws = 0;

 private:
  TKavoMsgCtrl& MC() const;
  void StatusText(const QString& text, bool red);
  void FreeSlots(int n);
  void FitTitle();
  void SetColors(int n);
  void Readout();
  void SetTitle(const QString& title);
  double MultiplierOf(int n) const;
  bool ReadPicker(QDateTimeEdit* d, QDateTimeEdit* t, QDateTime* out) const;
  void EndPanels(int n);
  // With no point on the chart, the time axis spans the period the start
  // and stop pickers ask for.
  void EmptyAxis();
  void ShowMenu(bool goto_items, const QPoint& global);
  void MenuClick(int item);
  int drill_cpu_ = 0;
  QDateTime drill_at_;
  bool queued_replot_ = false;
  // The 16 chart colours' swatches every element's colour box shows (one
  // set of pixmaps for all 16 boxes), and the colours they were made for.
  std::array<QIcon, 16> swatches_;
  std::array<QRgb, 16> swatch_colours_{};
  static constexpr QSize kSwatchSize{120, 14};
  void AddColorSwatches(QComboBox* box);
};

// Puts the chart screen into the window: its controls on page 71, the page
// registry family "HistoryChart", the handshake and list signals.
TKavoHistoryChartScreen* KavoHistoryChart_Install(TForm_KAVO& f, TKavoHistoryScreens& history);
