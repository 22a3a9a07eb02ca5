// The priority charts of the CPUs tab (pages 11 "Charts 1" and 12 "Charts
// 2"): per CPU the busy with processes at a chosen priority and above and
// below it, the busy per priority of one chosen CPU with its detail panel,
// and the cumulative busy per priority of the selected CPUs as lines and as
// a 3D surface. Fed by request 213: one per CPU, kept alive by the request
// layer, and one more for the CPU of the per-priority chart.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QProgressBar>
#include <QRadioButton>
#include <QSpinBox>
#include <array>
#include <memory>

#include "client/main/kavo_screen.h"
#include "client/screens/kavo_colors.h"
#include "client/screens/kavo_std_requests.h"

class QCustomPlot;
class QCPGraph;
class TKavoSurface3D;

// The controls of the two pages.
class TFrCpb : public QObject {
  Q_OBJECT
 public:
  explicit TFrCpb(QObject* parent = nullptr);
  ~TFrCpb() override;
  QWidget *CPB_TabSheet_Charts1, *CPB_TabSheet_Charts2;  // the two pages' contents
  QGroupBox* CPB_RzGroupBox_1;
  QSpinBox* CPB_RzSpinEdit_Pri;
  QCustomPlot* CPB_Chart_HiLo;
  std::unique_ptr<TKavoBarSeries> CPB_Series_Hi, CPB_Series_Lo;
  QCustomPlot* CPB_Chart_ProcPri;
  std::unique_ptr<TKavoBarSeries> CPB_Series_ProcPri;
  QProgressBar* CPB_Gauge_CpuPri;
  QRadioButton *CPB_RadioButton_0_100, *CPB_RadioButton_0_MAX;
  std::array<QRadioButton*, 16> CPB_RadioButton_ProcPri{};
  std::array<QLabel*, 16> CPB_Label_ProcPri{};
  QWidget* CPB_Panel_Pri;
  // Rows 0 Hi, 1 At, 2 Lo; columns Pri, Pct, Count, Ready, Fault.
  std::array<std::array<QLabel*, 5>, 3> CPB_Panel_Pri_Cell{};
  // The surface of series CPB_Series_All00..15 (flat where there is no OpenGL).
  TKavoSurface3D* CPB_Chart_All;
  QCustomPlot* CPB_Chart_All_2D;
  std::array<QCPGraph*, 16> CPB_Series_2dCpu{};
  std::array<QCheckBox*, 16> CPB_CheckBox{};
  QCheckBox* CPB_CheckBox_All;
  std::array<QLabel*, 16> CPB_Label{};
  QLabel *CPB_RzPanel_Hint, *CPB_RzPanel_Hint2;  // the held-button texts of Charts 1 and Charts 2

 private:
  // The two pages while they exist (a page put on the window goes with it).
  QPointer<QWidget> page1_, page2_;
};

class TKavoPriorityChartsScreen : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoPriorityChartsScreen(TKavoStdRequests& std_requests, TFrCpb* frame, QObject* parent = nullptr);

  // Entering page 11 or 12 asks the per-priority CPU and every CPU; leaving
  // them ends every 213 stream of the pages.
  void Enter(int page) override;
  void Leave(int page) override;
  void Clear(const QString& code, const QStringList& args) override;
  void SystemChanged() override;

  void Request_CPB();
  void Request_Process_Priority();
  void Stop_CPB();
  void Process_CPB(const QByteArray& reply);
  void Process_ProcPri(const QByteArray& reply);
  void Display_CPB(int cpu);
  void Display_SO_ProcPri();
  void Display_ProcPriDetail();
  void Clear_Screen_CPB();
  void Init_CPB_ProcPri_Chart();
  // The CPUs that are not running: check box and label hidden, radio button disabled.
  void Show_Running_Cpus();

  void CPB_RzSpinEdit_PriChange();
  void CPB_Chart_HiLoClickSeries(int cpu);
  void CPB_Chart_HiLoMouseUp();
  void CPB_Chart_ProcPriClickSeries(int priority);
  void CPB_Chart_ProcPriMouseUp();
  void CPB_RadioButton_0_100Click();
  void CPB_RadioButton_ProcPriClick(int cpu);
  void CPB_CheckBoxClick(int cpu);
  void CPB_CheckBox_AllClick();
  void CPB_Chart_All_2DClickSeries(int cpu, int point);
  void CPB_Chart_All_2DMouseUp();

  // Percent busy per CPU and priority 1 to 255 (index 0 unused).
  std::array<std::array<int, 256>, 16> G_CpuPriBusy{};
  std::array<TKavoPriorityRow, 256> G_ProcPri_Data{};
  int ProcPri_Cpu = 0;
  int Selected_Pri = 0;
  // Per CPU: the 213 replies drawn (tests and the automation hook read them).
  std::array<int, 16> Replies{};

  TKavoStdRequests& Std;
  TFrCpb* const CPB;

 private:
  void Wire();
};
