// The system overview (page 6): the CPU busy chart and its labels, the CPU
// information, TMF, memory and ServerNet charts, the busy history, the
// process list with its hover panel and pop-up, the blink of the state
// labels, the chart pop-up, the logo and the title box's chart.
#pragma once

#include <QFont>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_std_requests.h"

class QMenu;

class TKavoOverviewScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  explicit TKavoOverviewScreen(TKavoStdRequests& std_requests, QObject* parent = nullptr);

  // Screen hooks: entering starts the standard requests, leaving frees their
  // slots; the clear empties the overview and the CPUs the system lacks; the
  // smoothing timer steps the bars.
  void Enter(int page) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void TimerTick(const QString& timer) override;
  void Settle() override;

  TKavoBarSeries* Series_CpuTop = nullptr;  // the title box's chart
  bool ProcessDetailHint = true;

  // The probe (207): states, busy values, title box and history.
  void Process_System_Info_Dyn(const TKavoSystemDyn& d, const TKavoDynHistory& h, qint64 tandem_ms);
  void Process_System_Info(const TKavoSystemInfo& i);

  void Display_SO_Cpu(int cpu);
  void Display_Main_Cpu(int cpu);
  // A CPU's reply (202) shows its figures between these two: the busy chart
  // and the title box's chart are drawn once the refresh's replies are in
  // (every CPU asked has answered, a CPU answers again, or 150 ms have passed
  // without another CPU's reply), not once per reply. The message controller
  // sends a refresh's requests in groups at least 100 ms apart: the quiet
  // time outlasts that gap, so that the groups' replies draw once.
  void Begin_Cpu_Reply();
  void End_Cpu_Reply(int cpu);
  void Display_SO_CpuInfo(int cpu);
  void Display_SO_TMF(int cpu);
  // The memory chart's figures of a CPU's reply; while the chart does not
  // show they wait (the "Mem" button's colour follows every reply) and are
  // drawn as it shows, or as the hook reads it (Settle).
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
  void WireChart(QCustomPlot* chart);  // background click and press of one chart
  void WireOverviewCharts();           // clicks, presses and hints of the overview's charts
  QMenu* Main_PopupMenu_Chart = nullptr;
  QCustomPlot* Chart_Remembered = nullptr;
  qint64 Chart_Time_Ms = 0;  // the monitored system's time of the last chart press
  std::function<qint64()> TandemNow = [] { return qint64(0); };
  std::function<QString()> SystemName = [] { return QString(); };  // the main socket's system
  std::function<int()> AlarmState = [] { return 0; };
  QWidget* Lunch_Panel_Lunch = nullptr;  // the main window's, with its Lunch_Panel_Where
  double ScaleFactor = 1.0;
  void Main_Timer_SOTimer();
  void Display_SO_BusyHist();
  void Display_SO_Process();
  void SO_RzLabel_CpuPinMouseEnter(int row);
  void SO_RzLabel_CpuPinMouseLeave(int row);
  void SO_RzLabel_NameMouseDown(int row, Qt::MouseButton b, const QPoint& global);
  // A pop-up item's routine with the selected process's field it takes.
  void Popup_Go(const QString& routine);
  void SO_CpuPress(int cpu, int kind);
  void Clear_Screen_SO();
  void UT_Set_ChartColor(int cpu, TColor c);
  Selected_Process_def& Selected_Process;  // the family's (Std.Selected_Process)

  // The memory chart's point labels (series 4, 3, 2, 1) and the values of
  // its point series (NaN: a null point).
  std::array<std::array<QString, 16>, 4> Mem_Labels;
  std::array<double, 16> Mem1_Values{};
  // History as the busy-history chart was last drawn.
  std::array<std::array<double, 201>, 17> Hist_Shown{};

  TKavoStdRequests& Std;
  TFrOverview* const SO;
  TFrProcesses* const PR;

 private:
  const TKavoDynHistory* hist_ = nullptr;
  qint64 hist_now_ = 0;
  int blink_ = 0;
  QTimer* blink_timer_ = nullptr;
  // The CPU labels' "kavoBlink" marks as set (bit 4 * CPU + row): which ones
  // blink, and which have the mark at all. The blink timer runs while one
  // blinks.
  quint64 blinking_ = 0, blink_marked_ = 0;
  // A bar of the overview's busy chart, or of the title box's, changed since
  // the chart was last drawn.
  bool busy_so_owed_ = false, busy_top_owed_ = false;
  // The CPUs whose memory figures wait for the memory chart to show.
  unsigned mem_due_ = 0;
  void Display_SO_Mem_Due();
  void Display_SO_Mem_Cpu(int cpu);
  void Mem_Button_Color(int cpu);
  bool eventFilter(QObject* o, QEvent* e) override;
  // What each CPU's queue and disk labels' font was last fitted to (2 * CPU,
  // + 1 the disk's): the text, the label's width, the busy label's point
  // size, and the font the fit gave.
  struct FittedFont {
    QString Text;
    int Width = -1, Base = -1;
    QFont Font;
  };
  std::array<FittedFont, 32> fitted_{};
  void SetBlink(QLabel* l, int bit, bool on);
  double ci_fixed_ = -1;  // the CPU information axis maximum, -1 automatic
  // The busy charts' drawing held for the refresh's other replies.
  int in_reply_ = 0;
  bool busy_owed_ = false;
  unsigned answered_ = 0;  // a bit per CPU that answered since the last drawing
  QTimer* busy_timer_ = nullptr;
  void Busy_Replot();
  void Busy_Draw();
  int Mem_View() const;        // 0 virtual, 1 physical, 2 locked, 3 miscellaneous
  int SNet_Quantity() const;   // 0 read requests, 1 write requests, 2 read bytes, 3 write bytes
  void Mem1_SetPoint(int cpu, double v, bool null);
  void Reset_Hist2();
  void hint_off(QCustomPlot* c);
  void hint_on(QCustomPlot* c);
};
