// The session with the monitored system over the main socket: open and
// re-open, the handshake (201), the changing system figures (207), logon and
// logoff (240), the watchdog that drops a silent connection, and the global
// Pause/Resume.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>

#include "client/net/kavo_clock.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_socket.h"
#include "client/net/kavo_trace.h"

struct GMT_Offset_def {
  QString Sign = "+";
  int Hours = 0;
  int Minutes = 0;
};

// What the handshake reply tells.
struct TKavoSystemInfo {
  QString SysName, BufferVersion, OSVersion, ServerVersion, SerialNumber, Description;
  bool TraceFlag = false, TraceDecode = true, AlarmsFlag = false, ThreadsFree = true;
  QString ColdLoad, SysGen, ExpandNumber, SystemTime;  // display texts
  int MaxCpu = -1;
  GMT_Offset_def Gmt;
  QByteArray Raw;  // the whole reply (786 bytes): the history counters it names
};

// One top-process entry of 207 (33 significant bytes).
struct TKavoTopProcess {
  QByteArray Raw;  // as received
  int Cpu() const;
  int Pin() const;
  QString Name() const;
  QString Busy() const;
  QString Object() const;
  int Priority() const;
};

// The changing system figures of the last 207 reply.
struct TKavoSystemDyn {
  int TmfStateNumber = 0;
  QString TmfRateText;  // leading zeros removed, or "n/a"
  double TmfRate = 0;
  QString TmfStateText;
  int TmfPercent = 0;
  std::array<int, 16> CpuState{};  // state digit
  std::array<int, 16> CpuBusy{};
  std::array<int, 16> CpuShown{};  // the value drawn in the CPU bar chart
  // A CPU has figures once the server has had a whole interval of it: until
  // then a running CPU's busy reads 191 (not available), not 0.
  std::array<bool, 16> HasFigures{};
  // Client connections: connected now, most at once, configured maximum.
  QString ConnectionsNow, ConnectionsHighest, ConnectionsConfigured;
  int MaxCpu = -1;
  std::array<std::array<TKavoTopProcess, 6>, 16> Top;
};

// Rolling history of 201 points, point 0 the newest.
struct TKavoDynHistory {
  static constexpr int kPoints = 201;
  std::array<qint64, kPoints> TmfRate100{};
  std::array<qint64, kPoints> TimeMs{};
  std::array<std::array<int, kPoints>, 16> Busy{};
  std::array<std::array<std::array<QByteArray, 6>, kPoints>, 16> Top;
};

class TKavoSession : public QObject {
  Q_OBJECT
 public:
  explicit TKavoSession(QObject* parent = nullptr);
  ~TKavoSession() override;

  void SetClock(TKavoClock c);
  // Seconds, as in the "User Settings" section.
  void SetRefreshRate(int seconds) { refresh_ms_ = seconds * 1000; }
  void SetConnectionTimeout(int seconds) { timeout_ms_ = seconds * 1000; }
  int RefreshMs() const { return refresh_ms_; }
  void SetNoConnectionTimer(bool b) { no_connection_timer_ = b; }
  // Starts the session's own 1-second and watchdog timers (a program without
  // a main window); tests call the steps themselves.
  void StartTimers();

  // Another address or port drops (and zeroes) the kept logon.
  void SetSystem(const QString& name, const QString& addr, int port);
  // Forgets the kept logon without telling the server.
  void Drop_Logon();
  // The full reset of a change of system runs: the re-open step waits.
  void SetChangeRunning(bool b) { change_running_ = b; }
  bool ChangeRunning() const { return change_running_; }
  // The CPU count unknown (-1) and the per-CPU figures and their history
  // emptied until the next handshake.
  void Reset_System_Figures();
  // 1 running, 2 paused (the Pause/Resume button's state).
  void SetMainState(int s) { main_state_ = s; }

  TKavoSocket& Socket() { return socket_; }
  TKavoMsgCtrl& MsgCtrl() { return msgctrl_; }
  TKavoTrace& TraceLog() { return trace_; }

  void KavoSocket_Main_Open();
  void KavoSocket_Main_Close();
  void KavoSocket_Main_Reset();  // the 1-second step while the connection is down
  // Connections in a row that ended (by an error or the host's close) before
  // any good reply came; each doubles the wait before the next try, from
  // 1 s up to kReconnectCapSeconds. A good reply sets it back to 0.
  static constexpr int kReconnectCapSeconds = 30;
  int FailedConnections() const { return failed_connections_; }
  void Main_Timer_1_second();
  void UT_Set_MainSocketTimer();
  void UT_Set_MainSocketTimer_Off();
  void Main_Timer_SocketTimer();
  int WatchdogInterval() const { return watchdog_interval_; }
  void Main_SpeedButton_ConnectClick(bool pressed);
  int MainState() const { return main_state_; }
  qint64 UT_TandemTime() const { return trace_.TandemTimeMs(); }

  void Request_System_Info();
  void Process_System_Info(const QByteArray& reply);
  void Request_System_Info_Dyn();
  void Process_System_Info_Dyn(const QByteArray& reply);

  // Logon with the Security panel's texts; false (nothing sent) when the user
  // is blank or either text is longer than 39 characters. The password is
  // kept only in this session's memory, for the logon again after a
  // reconnect, and cleared at logoff, refusal, a fatal reply and the end.
  bool Logon(const QString& user, const QByteArray& password);
  void Logoff();
  void Request_Logon();
  void Process_Logon(const QByteArray& reply);
  bool LogonActive() const { return logon_active_; }
  const QString& LogonUser() const { return logon_user_; }
  // The group and user numbers the server answered for the logged-on user
  // (-1 while nobody is logged on).
  int LogonGroup() const { return logon_group_; }
  int LogonMember() const { return logon_member_; }
  bool HoldsPassword() const { return !logon_password_.isEmpty(); }

  const TKavoSystemInfo& SystemInfo() const { return sysinfo_; }
  const TKavoSystemDyn& SystemDyn() const { return dyn_; }
  // A CPU entity reply with a collection time: the CPU has figures now.
  void NoteCpuFigures(int cpu) {
    if (cpu >= 0 && cpu < 16) dyn_.HasFigures[size_t(cpu)] = true;
  }
  const TKavoDynHistory& History() const { return *history_; }
  int MaxCpu() const { return max_cpu_; }
  const QString& MainPanelStatus() const { return main_status_; }
  const QStringList& Warning() const { return warning_; }
  bool Handshaken() const { return handshaken_; }

 signals:
  void Connected();
  void Disconnected();
  // The client closed its main connection (a change of system, a reset).
  void MainClosed();
  void StatusChanged(const QString& text);
  void SystemInfoReceived();
  void SystemInfoDynReceived();
  void LogonDone(bool ok, const QString& text);

 private:
  void OnMainConnect();
  void OnMainDisconnect();
  void OnMainError(int code, const QString& text);
  void OnMainMsgRecv(const QByteArray& m);
  void OnFatal(const QString& text);
  void SetStatus(const QString& s);
  void ClearPassword();
  void Back_Off_Reconnect();

  TKavoClock clock_ = KavoPcClock();
  TKavoTrace trace_;
  TKavoMsgCtrl msgctrl_;
  TKavoSocket socket_;
  QTimer timer_1s_, timer_socket_;
  int refresh_ms_ = 5000, timeout_ms_ = 30000;
  int watchdog_interval_ = 0;
  qint64 watchdog_armed_ = 0;
  bool watchdog_busy_ = false, no_connection_timer_ = false;
  bool change_running_ = false, changing_ = false;
  int main_state_ = 1;
  int max_cpu_ = -1;
  bool handshaken_ = false;
  bool good_reply_ = false;  // a good reply came since the connection was made
  bool backed_off_ = false;  // this connection's end has set the wait
  bool closing_ = false;     // inside KavoSocket_Main_Close
  int failed_connections_ = 0;
  QString main_status_;
  QStringList warning_;
  QString id_201_, id_207_, id_240_;
  TKavoSystemInfo sysinfo_;
  TKavoSystemDyn dyn_;
  std::unique_ptr<TKavoDynHistory> history_;
  bool logon_active_ = false;
  QString logon_user_;
  QByteArray logon_password_;  // never shared, cleared before it is freed
  int logon_group_ = -1, logon_member_ = -1;
};
