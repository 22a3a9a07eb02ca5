// Probes of the configured systems: every five seconds each system marked for
// probing (and the monitored one) is asked for its state over a probe socket
// of its own, without logon and without request slots. A probe that gets no
// answer within two cycles is ended: its socket is closed and the row marked
// unreachable, so a server that accepts but never answers cannot stall the
// sequential cycle.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "client/net/kavo_clock.h"

class TKavoSocket;
class TKavoTrace;

struct Probe_Info_def {
  bool Probe = false, Waiting = false, Current = false;
  int State = -1;  // -1 requesting, 0 answered, -2 unreachable, -3 old server, -4 no thread
  bool OldServer = true;
  QString SysName, Addr, Name, AddrPort, Description, ServerVersion, Busy;
  int Port = 0;
  qint64 ProbeTime = 0;  // ms of the monitored system; -1 while connecting, 0 never
  // Expand names and Expand node number of the system (from its 346 reply).
  QString ExpName1, ExpName2;
  int ExpNode = -1;
  // The Expand probes 346, 348, 341, 340 and 361 sent on this connection.
  bool ExpSent = false, EDLSent = false, EDPSent = false, EDSSent = false, EMCSent = false;
  // The kept logon of the system, for the logon again after a change of
  // system. The password bytes are cleared before they are dropped.
  bool LogonActive = false;
  QString LogonUser;
  QByteArray LogonPassword;
  std::array<int, 16> CpuBusy{}, CpuState{};
  QByteArray TopProcs;   // 16 x 6 entries of 33 bytes
  int WaitCycles = 0;    // five-second cycles the probe has gone unanswered
  TKavoSocket* Socket = nullptr;
};

class TKavoProber : public QObject {
  Q_OBJECT
 public:
  explicit TKavoProber(QObject* owner = nullptr);
  ~TKavoProber() override;

  static constexpr int kRows = 50;     // rows 1..49
  static constexpr int kTimeoutCycles = 2;

  std::array<Probe_Info_def, kRows> G_Probe_Info;
  int Count = 0;  // configured systems (rows 1..Count)
  int G_Probe_Pos = 0;
  bool G_Probe_InFlight = false;
  bool Simultaneous = false;  // "Simultaneous update requests"
  const bool* Paused = nullptr;  // the request layer's global pause
  TKavoTrace* Trace = nullptr;
  TKavoClock SystemTime = KavoPcClock();  // the monitored system's time, ms
  std::function<void()> Display_AS_Screen;
  // The Expand diagram: whether its probing is on (the Expand grids exist and
  // the diagram is ready), and its display routine of one reply kind (340
  // systems, 341 paths, 348 lines, 361 line rates) for a probe row; the reply
  // is in ExpandRecord(code).
  std::function<bool()> ExpandProbing;
  std::function<void(int code, int row)> Display_Expand;
  // The record of the last Expand reply of a code and the row it came from.
  const QByteArray& ExpandRecord(int code) const;
  int ExpandRow(int code) const;
  // "Display_EDS_KavoGrid" .. of a code; empty for other codes.
  static QString ExpandDisplayName(int code);
  // The reply length of an Expand probe code (340 314, 341 370, 346 456,
  // 348 344, 361 454), 0 for other codes.
  static int ExpandReplyLength(int code);

  void Init_G_Probe_Info_Array();
  bool Init_G_Probe_Info(int row);
  // Sets row r (1..49) to a configured system.
  void SetSystem(int row, const QString& name, const QString& addr, int port);
  // A deleted system: rows r..48 take the records of rows r + 1..49 and the
  // last row keeps its own. Every row keeps its own probe socket: a moved
  // row's connection (to the system the row held before) is closed first and
  // its socket points at the row's new system, so no two rows share one.
  void UT_Delete_G_Probe_Info_Item(int row);

  void KavoSocket_Probe_Select();
  void KavoSocket_Probe_Open_Check(int row);
  void KavoSocket_Probe_Close(int row);
  int KavoSocket_Probe_Get_Index(const TKavoSocket* s) const;
  void Request_Probe(int row);
  void Request_System_Info_DynProbe(int row);
  void Route_Msg_Probe(int row, const QByteArray& msg);
  void Process_Probe(int row, const QByteArray& rec);
  void Process_Probe_v16(int row, const QByteArray& rec, int status);
  void Process_System_Info_DynProbe(int row, const QByteArray& rec);
  void Set_Probe_CurrentSystem(const QString& main_addr_port);

  // Expand probes of a row: each sends its header-only request once per
  // connection of the row's probe socket.
  void Request_Probe_Exp(int row);
  void Request_Probe_EDS(int row);
  void Request_Probe_EDP(int row);
  void Request_Probe_EDL(int row);
  void Request_Probe_EMC(int row);
  void Process_Probe_Exp(int row, const QByteArray& rec);
  void Process_Probe_EDS(int row, const QByteArray& rec);
  void Process_Probe_EDP(int row, const QByteArray& rec);
  void Process_Probe_EDL(int row, const QByteArray& rec);
  void Process_Probe_EMC(int row, const QByteArray& rec);

  // Logon kept per system: the row of the monitored system (address and
  // port equal to main_addr_port, 1..Count; -1 when none or when auto-logon
  // is off), and the keeping and clearing of a row's logon.
  int UT_Find_SystemIndex(const QString& main_addr_port, bool auto_logon = true) const;
  void Keep_Logon(int row, const QString& user, const QByteArray& password);
  void Clear_Logon(int row);

  // The probe time-out step of each cycle (run by the select).
  void Probe_Timeouts();

  static QByteArray Probe_Request_17();
  static QByteArray Probe_Request_215();
  static QByteArray Probe_Request_Expand(int code);

 private:
  bool IsPaused() const { return Paused && *Paused; }
  void TraceText(const QString& t);
  void Display();
  void OnConnect(TKavoSocket* s);
  void OnError(TKavoSocket* s, int code, const QString& text);
  void OnMsg(TKavoSocket* s, const QByteArray& m);
  void Send(int row, const QByteArray& req);
  void Fail(int row, int state);
  bool ExpandOn() const { return ExpandProbing && ExpandProbing() && !IsPaused(); }
  void SendExpand(int row, int code, bool& sent);
  void ProcessExpandKind(int row, int code, const QByteArray& rec);
  struct ExpandRec {
    int Row = -1;
    QByteArray Rec;
  };
  std::array<ExpandRec, 4> expand_{};  // 340, 341, 348, 361
};
