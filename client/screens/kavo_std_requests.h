// The standard requests and the per-CPU tables that the overview, the CPU
// pages and Top Processes share: the CPU entity, TMF, OSS CPU and top-process
// requests of the overview with their reply routines, and the tables those
// replies fill. The reply routines hand each CPU's figures to the screens
// that show them.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "client/main/kavo_screen.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_session.h"
#include "client/screens/kavo_frames.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_replies.h"

class TKavoOverviewScreen;
class TKavoCpuPagesScreen;
class TKavoTopProcessesScreen;
class TKavoLastStartStopScreen;
class TKavoOssScreen;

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

// A running CPU whose server has had no whole interval of it yet: its busy,
// queue, memory and disk read 191 (not available) until the first figures.
inline bool NoFiguresYet(const CpuData_def& d) { return d.State == 1 && d.Busy >= 191 && d.Busy <= 195; }

struct SNet_def {
  long long Read_Req = 0, Write_Req = 0, Read_Bytes = 0, Write_Bytes = 0;
};

struct ProcData_SO_def {
  bool Used = false;
  int Busy = 0;
  int Type = 1;
  QString PT;
  QByteArray Row = QByteArray(548, ' ');
  std::array<TKavoSteadyLabel*, 6> Labels{};
};

class TKavoStdRequests : public QObject, public TKavoScreen {
  Q_OBJECT
 public:
  TKavoStdRequests(TKavoMsgCtrl& msgctrl, TFrOverview* so, TFrCpus* cpus, TFrProcesses* procs,
                   QObject* parent = nullptr);

  // What the main window gives.
  std::function<int()> HighestCpu = [] { return -1; };
  std::function<bool()> ClientPaused = [] { return false; };
  int RefreshMs = 5000;
  bool Chart_Smoothing = false;
  // Brings RefreshMs and Chart_Smoothing up to the window's settings (the
  // screens call it before they request).
  std::function<void()> ReadSettings;
  void Refresh_Settings() {
    if (ReadSettings) ReadSettings();
  }
  QHash<QString, QString>* RequestIds = &own_ids_;
  std::array<TColor, 17> Cpu_Colors{};
  // Page switches and drill-downs of the main window (routine, arguments).
  std::function<void(const QString& routine, const QStringList& args)> MainCall;
  // The process that a process row or node was last pressed on, the
  // configuration's VadAru option, and the Perform Action panel (set by the
  // install; null in a test of one screen).
  Selected_Process_def Selected_Process;
  std::function<bool()> VadAru = [] { return false; };
  TKavoProcessActions* Actions = nullptr;
  // The window's registry of named controls (a pop-up's items join it).
  std::function<void(QObject*)> RegisterControl;
  // Told of each CPU whose entity reply carries a collection time.
  std::function<void(int cpu)> CpuHasFigures;

  // The screens that show the tables (all set by TKavoScreens).
  TKavoOverviewScreen* Overview = nullptr;
  TKavoCpuPagesScreen* Cpus = nullptr;
  TKavoTopProcessesScreen* Top = nullptr;
  TKavoLastStartStopScreen* Last = nullptr;
  TKavoOssScreen* Oss = nullptr;  // the OSS screens of the SubSystems tab (when made)

  // Part of the control registry these screens own.
  void UT_Load_Controls();

  // Standard requests.
  void Request_Std_Request();
  void Request_TP_SO();
  void Request_TMF_System();
  void Request_CPU_Entity(int cpu);
  void Request_TMF_CPU_Entity(int cpu);
  void Request_OSSCPU_Entity(int cpu);
  // The slots of the standard requests that leaving the overview or a CPU page frees.
  void Stop_Std_Request();
  void Process_Cpu_Entity(const QByteArray& reply);
  void Process_TMF_System(const QByteArray& reply);
  void Process_TMF_Cpu(const QByteArray& reply);
  void Process_OSSCpu_Entity(const QByteArray& reply);
  void Process_TP_SO(const QByteArray& reply);
  void Init_G_CpuData();
  void Init_G_SNet_Data();
  void Init_G_TMF_Trans();
  void Init_G_ProcData_SO();
  // Every CPU without figures drawn so (not present, down, no Measure,
  // silent collector) on the overview, the CPU pages and the OSS charts. A
  // CPU not present is drawn again only after something it is drawn from
  // may have changed (Absent_Changed, its replies, the settings).
  void Clear_No_Cpu();
  // A CPU not present (every CPU: -1) is drawn in full by the next Clear_No_Cpu.
  void Absent_Changed(int cpu = -1);

  // The pages that show nothing but the standard figures yet (the TMF and
  // OSS CPU pages): entering one starts the standard requests.
  void Enter(int page) override;
  // A change of system: every table back to "no figures".
  void SystemChanged() override;

  // Tables.
  std::array<CpuData_def, 16> G_CpuData;
  std::array<std::array<SNet_def, 16>, 16> G_SNet_Data{};
  struct TMF_Trans_def {
    double Begin = 0, Active = 0;
  };
  std::array<TMF_Trans_def, 16> G_TMF_Trans{};
  std::array<ProcData_SO_def, 19> G_ProcData_SO;

  TFrOverview* SO;
  TFrCpus* CPUs;
  TFrProcesses* PR;

  // For the screens of the family: a request slot id by its key, the
  // request layer, a request sent on the key's slot, a call to the window.
  QString& Id(const QString& key) { return (*RequestIds)[key]; }
  void Delete_Request(const QString& key);  // the slot goes, its key too
  TKavoMsgCtrl& Mc() { return mc_; }
  void Send(const QString& key, int length, int code, const QByteArray& body200 = QByteArray());
  void Call(const QString& routine, const QStringList& args = {});

 private:
  QHash<QString, QString> own_ids_;
  TKavoMsgCtrl& mc_;
  // The CPUs not present that Clear_No_Cpu drew, and what they were drawn with.
  unsigned absent_drawn_ = 0;
  struct AbsentInputs {
    UT_Thresholds Thresholds;
    std::array<TColor, 17> Colors{};
    bool Smoothing = false;
    const void* Oss = nullptr;
    bool OssReady = false;
  } absent_inputs_;
  AbsentInputs Absent_Inputs() const;
};
