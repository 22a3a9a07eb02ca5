// The standard requests and per-CPU data, the system overview, its busy
// history and process list, and the Top Processes and Last Start/Stop
// screens: the routines of the main window's unit for these screens, kept in
// one object that owns the CPU tables and fills the frames.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QString>
#include <array>
#include <functional>

#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_session.h"
#include "client/screens/kavo_frames.h"
#include "client/screens/kavo_replies.h"

struct CpuData_def {
  int State = 0;
  int Busy = 191;
  int Busy_Prev = 0;
  double Cpu_Que = 191;
  int Spare = 191;
  int Mem_Pressure = 191;
  long long Disk_IO = 191;
  int Low_Pcb = 0, High_Pcb = 0, Tle = 0;
  double Created = 0;
  double Busy_Shown = 0, Busy_Step = 0;
  QByteArray Entity = QByteArray(kRec202, ' ');
  QByteArray Oss_Cpu = QByteArray(kRec330, ' ');
  std::array<QWidget*, 47> Controls{};  // the control registry's slots
};

struct SNet_def {
  long long Read_Req = 0, Write_Req = 0, Read_Bytes = 0, Write_Bytes = 0;
};

struct ProcData_SO_def {
  bool Used = false;
  int Busy = 0;
  int Type = 1;
  QString PT;
  QByteArray Row = QByteArray(548, ' ');
  std::array<QLabel*, 6> Labels{};
};

struct Selected_Process_def {
  QString Process_Name, Cpu, Home_Term, User_Id, Object_Name, Ancestor_Name;
  int Current_Pri = 0;
};

class TKavoScreens : public QObject {
  Q_OBJECT
 public:
  TKavoScreens(TKavoMsgCtrl& msgctrl, TFrOverview* so, TFrCpus* cpus, TFrProcesses* procs, QObject* parent = nullptr);

  // What the main window gives.
  std::function<int()> HighestCpu = [] { return -1; };
  std::function<bool()> ClientPaused = [] { return false; };
  int RefreshMs = 5000;
  bool Chart_Smoothing = false;
  bool ProcessDetailHint = true;
  QHash<QString, QString>* RequestIds = &own_ids_;
  std::array<TColor, 17> Cpu_Colors{};
  // Page switches and drill-downs of the main window (routine, arguments).
  std::function<void(const QString& routine, const QStringList& args)> MainCall;
  TKavoBarSeries* Series_CpuTop = nullptr;  // the title box's chart

  // Part of the control registry these screens own.
  void UT_Load_Controls();

  // Standard requests.
  void Request_Std_Request();
  void Request_TP_SO();
  void Request_TMF_System();
  void Request_CPU_Entity(int cpu);
  void Request_TMF_CPU_Entity(int cpu);
  void Request_OSSCPU_Entity(int cpu);
  void Process_Cpu_Entity(const QByteArray& reply);
  void Process_TMF_System(const QByteArray& reply);
  void Process_TMF_Cpu(const QByteArray& reply);
  void Process_OSSCpu_Entity(const QByteArray& reply);
  void Process_TP_SO(const QByteArray& reply);
  void Init_G_CpuData();
  void Init_G_SNet_Data();
  void Init_G_TMF_Trans();
  void Init_G_ProcData_SO();
  void Clear_No_Cpu();
  // The probe (207): states, busy values, title box and history.
  void Process_System_Info_Dyn(const TKavoSystemDyn& d, const TKavoDynHistory& h, qint64 tandem_ms);
  void Process_System_Info(const TKavoSystemInfo& i);

  // Overview.
  void Display_SO_Cpu(int cpu);
  void Display_Main_Cpu(int cpu);
  void Display_SO_CpuInfo(int cpu);
  void Display_SO_TMF(int cpu);
  void Display_SO_Mem(int cpu);
  void Display_SO_SNet(int cpu);  // the series of the measured CPU
  void SO_SpeedButton_CIClick();
  void SO_SpeedButton_MemClick();
  void SO_SpeedButton_SNetClick();
  void SO_RadioButton_TMFClick();
  QString SO_Chart_CpuInfo_HintToolGetText(int cpu) const;
  QString SO_ChartTool_MemGetText(int series, int cpu) const;  // series 4 to 1
  void SO_Chart_CpuInfoClickSeries(int cpu, Qt::MouseButton b);
  void SO_Chart_TMFClickSeries(int cpu);
  void SO_Chart_SNetClickSeries(int series_cpu, int x, Qt::MouseButton b);
  void SO_Chart_SNetMouseDown(Qt::MouseButton b);
  void SO_Chart_SNetMouseUp();
  // History point detail (series 16 is the TMF line).
  void SO_Chart_BusyHistMouseDown(Qt::MouseButton b);
  void SO_Chart_BusyHistClickSeries(int series, int point, Qt::MouseButton b);
  void SO_Chart_BusyHistMouseUp();
  // The 200-millisecond blink of the state labels.
  void SO_BlinkTimer();
  bool Blink_On = false;
  // The main window's chart pop-up and the logo.
  void ChartClickBackground(QCustomPlot* chart, Qt::MouseButton b, const QPoint& global);
  void ChartMouseDown(QCustomPlot* chart);
  void Main_PopupItem_Click(int item);  // 0 copy, 1 CPU detail, 2 CPU, 3 process
  void Main_Image_GreymarshMouseDown(Qt::MouseButton b);
  // A left click on a bar of the title box's chart.
  void Main_Chart_TopClickSeries(int cpu, Qt::MouseButton b);
  void WireChart(QCustomPlot* chart);
  void WireOverviewCharts();  // clicks, presses and hints of the overview's charts  // background click and press of one chart
  QMenu* Main_PopupMenu_Chart = nullptr;
  QCustomPlot* Chart_Remembered = nullptr;
  qint64 Chart_Time_Ms = 0;  // the monitored system's time of the last chart press
  std::function<qint64()> TandemNow = [] { return qint64(0); };
  std::function<int()> AlarmState = [] { return 0; };
  QWidget* Lunch_Panel_Lunch = nullptr;  // the main window's, with its Lunch_Panel_Where
  double ScaleFactor = 1.0;
  void Display_CPU_Pages(int cpu);  // the CPU pages' labels of one CPU
  void Main_Timer_SOTimer();
  void Display_SO_BusyHist();
  void Display_SO_Process();
  void SO_RzLabel_CpuPinMouseEnter(int row);
  void SO_RzLabel_CpuPinMouseLeave(int row);
  void SO_RzLabel_NameMouseDown(int row, Qt::MouseButton b, const QPoint& global);
  void SO_CpuPress(int cpu, int kind);
  void Clear_Screen_SO();
  void UT_Set_ChartColor(int cpu, TColor c);
  Selected_Process_def Selected_Process;

  // Top Processes and Last Start/Stop.
  int TP_Cpu = 16, TP_Type = 0, TP_Sort = 0;
  void Request_TP();
  void Process_TP(const QByteArray& reply);
  void Display_TP_Processes(bool none_found);
  void TP_RadioButton_CPUClick();
  void TP_RadioButton_TypeClick();
  void TP_FixedColClick(int col);
  void Load_Grid_Buttons(int col);
  void Clear_Screen_TP();
  void Request_LP();
  void Process_LP(const QByteArray& reply);
  void Display_LP_Processes();
  void Clear_Screen_LP();
  void Set_LP_Split(bool horizontal);

  // Tables.
  std::array<CpuData_def, 16> G_CpuData;
  std::array<std::array<SNet_def, 16>, 16> G_SNet_Data{};
  struct TMF_Trans_def {
    double Begin = 0, Active = 0;
  };
  std::array<TMF_Trans_def, 16> G_TMF_Trans{};
  std::array<ProcData_SO_def, 19> G_ProcData_SO;
  struct TP_Entry {
    bool Present = false;
    int Type = 1;
    QByteArray Row;
  };
  std::array<TP_Entry, 40> TP_Table;
  std::array<std::array<QByteArray, 40>, 2> LP_Table;  // started, stopped; empty = absent
  // The memory chart's point labels (series 4, 3, 2, 1) and the values of
  // its point series (NaN: a null point).
  std::array<std::array<QString, 16>, 4> Mem_Labels;
  std::array<double, 16> Mem1_Values{};
  // History as the busy-history chart was last drawn.
  std::array<std::array<double, 201>, 17> Hist_Shown{};

  TFrOverview* SO;
  TFrCpus* CPUs;
  TFrProcesses* PR;

 private:
  QString& Id(const QString& key) { return (*RequestIds)[key]; }
  void Send(const QString& key, int length, int code, const QByteArray& body200 = QByteArray());
  void Call(const QString& routine, const QStringList& args = {});
  QHash<QString, QString> own_ids_;
  TKavoMsgCtrl& mc_;
  const TKavoDynHistory* hist_ = nullptr;
  qint64 hist_now_ = 0;
  int blink_ = 0;
  QTimer* blink_timer_ = nullptr;
  double ci_fixed_ = -1;  // the CPU information axis maximum, -1 automatic
  int Mem_View() const;        // 0 virtual, 1 physical, 2 locked, 3 miscellaneous
  int SNet_Quantity() const;   // 0 read requests, 1 write requests, 2 read bytes, 3 write bytes
  void Mem1_SetPoint(int cpu, double v, bool null);
  void Reset_Hist2();
  void hint_off(QCustomPlot* c);
  void hint_on(QCustomPlot* c);
};
