// The page frames of the overview (TFrOverview), the CPU pages (TFrCpus) and
// the Top Processes and Last Start/Stop tabs of the processes page
// (TFrProcesses): their named controls and charts. The routines that fill
// them are those of TKavoScreens.
#pragma once

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_steady_label.h"

class QCustomPlot;
class QCPGraph;

class TFrOverview : public QWidget {
  Q_OBJECT
 public:
  explicit TFrOverview(QWidget* parent = nullptr);
  ~TFrOverview() override;

  TKavoSteadyLabel *SO_Panel_Name, *SO_Panel_SysNbr, *SO_Panel_OSVersion, *SO_Panel_State, *SO_Panel_Rate;
  QToolButton *SO_SpeedButton_CpuBusy, *SO_SpeedButton_CpuHist, *SO_SpeedButton_CpuInfo, *SO_SpeedButton_SnetIo,
      *SO_SpeedButton_TMF, *SO_SpeedButton_Mem;
  QGroupBox *SO_GroupBox_CPU, *SO_GroupBox_BusyHist, *SO_GroupBox_CpuInfo, *SO_GroupBox_SNet, *SO_GroupBox_TMF,
      *SO_GroupBox_VM, *SO_GroupBox_Process;
  // CPU busy.
  QCustomPlot* SO_Chart_CPU_Busy;
  std::unique_ptr<TKavoBarSeries> Series_CPU;
  std::array<TKavoSteadyLabel*, 16> SO_RzLabel_Busy{}, SO_RzLabel_Que{}, SO_RzLabel_Mem{}, SO_RzLabel_Disk{};
  QProgressBar* SO_Gauge_SystemBusy;
  // Busy history.
  QCustomPlot* SO_Chart_BusyHist;
  std::array<QCPGraph*, 17> Series_Hist{};  // 16: Series_TMF
  QWidget* SO_Panel_labels;
  std::array<QLabel*, 16> SO_Label{};
  std::array<QCheckBox*, 16> SO_CheckBox{};
  QCheckBox *SO_CheckBox_All, *SO_CheckBox_TMF;
  // Point details of the history and ServerNet charts.
  QFrame *SO_Panel_Hist, *SO_Panel_Hist2;
  QLabel *SO_Panel_Hist_Info, *SO_Panel_Hist2_Info;
  QWidget* SO_Panel_Hist_Data;
  // Six rows of CPU,PIN, process, object, busy and priority.
  std::array<std::array<QLabel*, 5>, 6> SO_Panel_HistRow{};
  // CPU information, ServerNet, TMF and memory charts.
  QCustomPlot *SO_Chart_CpuInfo, *SO_Chart_SNet, *SO_Chart_TMF, *SO_Chart_Memory;
  std::unique_ptr<TKavoBarSeries> Series_CpuInfo, Series_TMFRate;
  // The 20 CPU information buttons, in the order of their table.
  std::array<QToolButton*, 20> SO_SpeedButton_CI{};
  int CI_Down() const;  // the index of the button that is down
  // ServerNet: one bar series per measured CPU, four quantity buttons
  // (read requests, write requests, read bytes, write bytes).
  std::array<std::unique_ptr<TKavoBarSeries>, 16> Series_SNet;
  QToolButton *SO_SpeedButton_SNetReadReq, *SO_SpeedButton_SNetWriteReq, *SO_SpeedButton_SNetReadBytes,
      *SO_SpeedButton_SNetWriteBytes;
  // Memory: three bar series and a fourth that is points (virtual view) or
  // narrow bars (miscellaneous view); four view buttons.
  std::unique_ptr<TKavoBarSeries> Series_Mem4, Series_Mem3, Series_Mem2, Series_Mem1Bars;
  QCPGraph* Series_Mem1 = nullptr;
  QToolButton *SO_SpeedButton_Mem_Virtual, *SO_SpeedButton_Mem_Physical, *SO_SpeedButton_Mem_Locked,
      *SO_SpeedButton_Mem_Misc;
  QRadioButton *SO_RadioButton_TMFHome, *SO_RadioButton_TMFActive;
  QLabel *SO_RzLabel_TMFHome, *SO_RzLabel_TMFHomeQTime, *SO_RzLabel_TMFActive, *SO_RzLabel_TMFAbort,
      *SO_RzLabel_TMFAbortQTime, *SO_RzLabel_TMFRemote, *SO_RzLabel_TMFRemoteQTime, *SO_RzLabel_TMFNet,
      *SO_RzLabel_TMFNetQTime;
  // The 19 process rows: CPU,PIN, name, priority, flags, object, busy.
  std::array<std::array<TKavoSteadyLabel*, 6>, 19> ProcRow{};
  QWidget* SO_RzPanel_ProcDetail;
  QHash<QString, QLabel*> Detail;  // SO_RzLabel_cpupin ... SO_RzLabel_CPri
  QMenu* SO_PopupMenu;

  // The chart group shown for a pressed chart button.
  void SO_SpeedButtonClick(QToolButton* sender);
  // Every named child, for the main window's registry.
  QList<QObject*> NamedControls() const;

  // Mouse events of the process rows (row, label kind 0 CPU,PIN / 1 name).
  std::function<void(int row)> OnCpuPinEnter, OnCpuPinLeave;
  std::function<void(int row, Qt::MouseButton b, QPoint global)> OnNamePress;
  // A press on a CPU's bar or label (kind 0 Busy, 1 Que, 2 Mem, 3 Disk).
  std::function<void(int cpu, int kind)> OnCpuPress;
  std::function<void()> OnHistChecks;
  // Chart buttons of the CPU information, memory and ServerNet views, the
  // TMF radio buttons.
  std::function<void()> OnCiButton, OnMemButton, OnSNetButton, OnTmfRadio;

  // The CPU busy chart's plot area over the sixteen label columns, slot k
  // over column k (run at each resize of its box).
  void AlignCpuChart();

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TKavoSteadyLabel* Lbl(const QString& name, QWidget* parent, const QString& text = QString());
  QGridLayout* cpu_grid_ = nullptr;
};

// The CPU pages' per-CPU labels (slots 0 to 42 of the CPU records).
class TFrCpus : public QWidget {
  Q_OBJECT
 public:
  explicit TFrCpus(QWidget* parent = nullptr);
  // Slot s of CPU c; slot 9 is the gauge CS_Gauge.
  std::array<std::array<QWidget*, 43>, 16> Slots{};
  static const char* SlotName(int slot);
  QWidget *Cpus_TabSheet_CS, *Cpus_TabSheet_MD, *Cpus_TabSheet_PT;
  // The "All" row of the CPU Summary (CS_RzLabel_CpuAll, CS_RzLabel_Idle16,
  // _Intr16, _Send16, _Ovhd16, _PCreate16, _PDelete16) and the PCBs/TLEs
  // totals (PT_RzLabel_PCB, _LoPCB, _HiPCB, _TLE), by name.
  QHash<QString, TKavoSteadyLabel*> Totals;
  QProgressBar* CS_Gauge16;
  // A press on an I/O label of the CPU Summary (its CPU's two digits).
  std::function<void(const QString& cpu)> OnIoClick;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};

class TFrProcesses : public QWidget {
  Q_OBJECT
 public:
  explicit TFrProcesses(QWidget* parent = nullptr);
  QWidget *TP_Page, *LP_Page;  // the two tabs' contents
  std::array<QRadioButton*, 18> TP_RadioButton{};  // 0..15, 16 All, 17 Busiest
  std::array<QRadioButton*, 8> TP_Type{};          // 1..7 (0 unused)
  QTableWidget* TP_StringAlignGrid;
  QLabel *TP_RzPanel_NotFound, *TP_Panel_Out;
  QGroupBox *LP_GroupBox_Start, *LP_GroupBox_Stop;
  QTableWidget *LP_StringAlignGrid_Start, *LP_StringAlignGrid_Stop;
  QLabel *LP_Start_RzPanel_NotFound, *LP_Stop_RzPanel_NotFound;
  QMenu* LP_PopupMenu;
  // The colour of a busy value, for the histogram column.
  std::function<QColor(int busy)> BusyColor;
  // The Last Start/Stop tab changed its size (the two grids are laid out again).
  std::function<void()> OnLpResize;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;
};
