#include "client/net/kavo_probe.h"

#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_socket.h"
#include "client/net/kavo_trace.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

TKavoProber::TKavoProber(QObject* owner) : QObject(owner) {}
TKavoProber::~TKavoProber() = default;

QByteArray TKavoProber::Probe_Request_215() {
  QByteArray m = UT_Init_Msg(241, 215);
  m[240] = '<';
  return m;
}

QByteArray TKavoProber::Probe_Request_17() {
  QByteArray m(45, ' ');
  PutNum(m, 0, 6, 45);
  PutNum(m, 6, 6, 44);
  PutNum(m, 12, 6, 17);
  PutNum(m, 18, 4, 0);
  m[44] = '<';
  return m;
}

void TKavoProber::TraceText(const QString& t) {
  if (Trace) Trace->Add_Trace(t);
}

void TKavoProber::Display() {
  if (Display_AS_Screen) Display_AS_Screen();
}

void TKavoProber::Init_G_Probe_Info_Array() {
  for (int r = 0; r < kRows; ++r) {
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    delete p.Socket;
    p = Probe_Info_def();
    if (r == 0) continue;
    auto* s = new TKavoSocket(this);
    s->setObjectName(QString("KavoSocket_Probe%1").arg(r));
    connect(s, &TKavoSocket::OnConnect, this, &TKavoProber::OnConnect);
    connect(s, &TKavoSocket::OnError, this, &TKavoProber::OnError);
    connect(s, &TKavoSocket::OnMsgRecv, this, &TKavoProber::OnMsg);
    p.Socket = s;
  }
  G_Probe_Pos = 0;
  G_Probe_InFlight = false;
}

bool TKavoProber::Init_G_Probe_Info(int row) {
  if (row < 0 || row >= kRows) return false;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.State = -1;
  p.Description.clear();
  p.ServerVersion.clear();
  p.Busy.clear();
  p.ProbeTime = 0;
  p.CpuBusy.fill(0);
  p.CpuState.fill(0);
  return true;
}

void TKavoProber::SetSystem(int row, const QString& name, const QString& addr, int port) {
  if (row < 1 || row >= kRows) return;
  Init_G_Probe_Info(row);
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.Name = name;
  p.SysName = name.left(8).trimmed();
  p.Addr = addr;
  p.Port = port;
  p.AddrPort = addr + ":" + QString::number(port);
  if (p.Socket) {
    p.Socket->SetHostAddr(addr);
    p.Socket->SetHostPort(port);
  }
}

int TKavoProber::KavoSocket_Probe_Get_Index(const TKavoSocket* s) const {
  for (int r = std::min(Count, kRows - 1); r >= 1; --r)
    if (G_Probe_Info[size_t(r)].Socket == s) return r;
  return -1;
}

void TKavoProber::Probe_Timeouts() {
  for (int r = 1; r <= std::min(Count, kRows - 1); ++r) {
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    bool pending = p.Waiting || p.ProbeTime == -1;
    if (!pending) {
      p.WaitCycles = 0;
      continue;
    }
    if (++p.WaitCycles < kTimeoutCycles) continue;
    TraceText("Probe " + p.AddrPort + " Error>Probe timed out");
    Fail(r, -2);
  }
}

void TKavoProber::Fail(int row, int state) {
  KavoSocket_Probe_Close(row);
  Init_G_Probe_Info(row);
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.State = state;
  p.Busy = "0.0";
  p.ProbeTime = SystemTime();
  p.WaitCycles = 0;
  Display();
}

void TKavoProber::KavoSocket_Probe_Select() {
  Probe_Timeouts();
  int n = std::min(Count, kRows - 1);
  if (n <= 0) return;
  if (Simultaneous) {
    for (int r = 1; r <= n; ++r) {
      const Probe_Info_def& p = G_Probe_Info[size_t(r)];
      if ((p.Probe || p.Current) && !p.Waiting && p.ProbeTime != -1) {
        G_Probe_Pos = r;
        KavoSocket_Probe_Open_Check(r);
      }
    }
    G_Probe_Pos = 1;
    return;
  }
  if (G_Probe_InFlight) return;
  for (int step = 0; step <= n; ++step) {
    G_Probe_Pos = G_Probe_Pos >= n ? 1 : G_Probe_Pos + 1;
    const Probe_Info_def& p = G_Probe_Info[size_t(G_Probe_Pos)];
    if (p.Probe || p.Current) {
      KavoSocket_Probe_Open_Check(G_Probe_Pos);
      return;
    }
  }
}

void TKavoProber::KavoSocket_Probe_Open_Check(int row) {
  if (IsPaused() || row < 1 || row >= kRows) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (!p.Socket) return;
  if (p.Socket->IsOpen()) {
    Request_Probe(row);
    return;
  }
  TraceText("Probe Socket Open: " + p.AddrPort);
  p.ProbeTime = -1;
  p.WaitCycles = 0;
  if (!Simultaneous) G_Probe_InFlight = true;  // the connect is part of the probe
  Display();
  p.Socket->SetHostAddr(p.Addr);
  p.Socket->SetHostPort(p.Port);
  p.Socket->Connect();
}

void TKavoProber::KavoSocket_Probe_Close(int row) {
  if (row < 1 || row >= kRows) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (p.Socket) p.Socket->DisConnect();
  TraceText("Probe Socket Closed: " + p.AddrPort);
  G_Probe_InFlight = false;
  p.Waiting = false;
}

void TKavoProber::Send(int row, const QByteArray& req) {
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (Trace) Trace->Add_Trace_with_buffer("Probe " + p.AddrPort + " Send> ", req);
  p.Socket->SendMsg(req.constData(), int(req.size()));
}

void TKavoProber::Request_Probe(int row) {
  if (IsPaused() || row < 1 || row >= kRows) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (!p.Socket) return;
  G_Probe_InFlight = true;
  p.Waiting = true;
  p.WaitCycles = 0;
  Send(row, p.OldServer ? Probe_Request_17() : Probe_Request_215());
}

void TKavoProber::Request_System_Info_DynProbe(int row) {
  if (IsPaused()) return;
  QByteArray m = UT_Init_Msg(241, const_kavo_system_info_dyn);
  m[240] = '<';
  Send(row, m);
}

void TKavoProber::OnConnect(TKavoSocket* s) {
  int row = KavoSocket_Probe_Get_Index(s);
  if (row < 0) return;
  TraceText("Probe " + G_Probe_Info[size_t(row)].AddrPort + " Socket Connected");
  Request_Probe(row);
}

void TKavoProber::OnError(TKavoSocket* s, int, const QString& text) {
  int row = KavoSocket_Probe_Get_Index(s);
  if (row < 0) return;
  TraceText("Probe " + G_Probe_Info[size_t(row)].AddrPort + " Error>" + text);
  KavoSocket_Probe_Close(row);
  Init_G_Probe_Info(row);
  G_Probe_Info[size_t(row)].State = -2;
  G_Probe_Info[size_t(row)].ProbeTime = SystemTime();
  Display();
}

void TKavoProber::OnMsg(TKavoSocket* s, const QByteArray& m) {
  if (IsPaused()) return;
  int row = KavoSocket_Probe_Get_Index(s);
  if (row < 0) return;
  if (Trace) Trace->Add_Trace_with_buffer("Probe " + G_Probe_Info[size_t(row)].AddrPort + " Recv> ", m);
  Route_Msg_Probe(row, m);
}

void TKavoProber::Route_Msg_Probe(int row, const QByteArray& msg) {
  if (row < 1 || row >= kRows) return;
  long long code = NumFieldOr(msg, kHdrSubMsgNbr, 6, -1);
  if (code >= 200) {
    char aio = msg.size() > kHdrFlagAio ? msg[kHdrFlagAio] : ' ';
    if (aio == '1' || aio == '2' || aio == '3') {
      long long n = NumFieldOr(msg, kHdrResendLength, 6, 0);
      if (aio != '1' && IsPaused()) return;
      // An echo longer than the message is dropped.
      if (n > 0 && n <= msg.size() && !IsPaused()) {
        QByteArray echo = msg.left(int(n));
        PutNum(echo, 0, 6, n);
        G_Probe_Info[size_t(row)].Socket->SendMsg(echo.constData(), int(echo.size()));
      } else if (n > msg.size()) {
        TraceText("Probe " + G_Probe_Info[size_t(row)].AddrPort + " Error>resend length beyond the message");
      }
      if (aio == '1') return;
    }
  }
  switch (code) {
    case 17: {
      QByteArray rec = UT_LoadLocalBuffer(msg, 200);
      bool ok = false;
      double v = QString::fromLatin1(Field(rec, 58, 5)).trimmed().toDouble(&ok);
      if (!ok) return;  // not numeric: the time-out ends this probe
      if (v >= 3.0) G_Probe_Info[size_t(row)].OldServer = false;
      Process_Probe_v16(row, rec, int(NumFieldOr(rec, 18, 4, -1)));
      break;
    }
    case 207:
      Process_System_Info_DynProbe(row, UT_LoadLocalBuffer(msg, 4362));
      break;
    case 215:
      Process_Probe(row, UT_LoadLocalBuffer(msg, 396));
      break;
    default:
      break;  // the Expand probes' replies go to the Expand diagram
  }
}

void TKavoProber::Process_Probe(int row, const QByteArray& rec) {
  Init_G_Probe_Info(row);
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.WaitCycles = 0;
  if (p.Current && !p.Probe) {
    G_Probe_InFlight = false;
    p.Waiting = false;
    return;
  }
  if (rec[kHdrErrorIndicator] == '0') {
    p.State = 0;
    p.Description = QString::fromLatin1(Field(rec, 261, 30));
    p.Busy = QString::fromLatin1(Field(rec, 291, 5));
    p.ServerVersion = QString::fromLatin1(Field(rec, 254, 5));
    p.SysName = QString::fromLatin1(Field(rec, 241, 8)).trimmed();
    p.ProbeTime = SystemTime();
    Request_System_Info_DynProbe(row);  // the probe ends with its 207 reply
    return;
  }
  p.State = rec[298] == 'F' ? -4 : -2;
  if (p.State == -4) KavoSocket_Probe_Close(row);
  p.Busy = "0.0";
  p.ProbeTime = SystemTime();
  Display();
  G_Probe_InFlight = false;
  p.Waiting = false;
}

void TKavoProber::Process_Probe_v16(int row, const QByteArray& rec, int status) {
  Init_G_Probe_Info(row);
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.WaitCycles = 0;
  if (p.Probe) {
    if (status == 0) {
      p.State = 0;
      p.Description = QString::fromLatin1(Field(rec, 65, 30));
      p.Busy = QString::fromLatin1(Field(rec, 95, 5));
      p.ServerVersion = QString::fromLatin1(Field(rec, 58, 5));
      p.SysName = QString::fromLatin1(Field(rec, 45, 8)).trimmed();
    } else if (status == 305) {
      p.State = -3;
    } else {
      p.State = -2;
      p.Busy = "0.0";
    }
    p.ProbeTime = SystemTime();
    Display();
  }
  G_Probe_InFlight = false;
  p.Waiting = false;
}

void TKavoProber::Process_System_Info_DynProbe(int row, const QByteArray& rec) {
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (!p.Probe) return;
  p.TopProcs = QByteArray(16 * 6 * 33, ' ');
  for (int i = 0; i < 16; ++i) {
    p.CpuState[size_t(i)] = int(NumFieldOr(rec, 309 + 24 * i, 1, 0));
    p.CpuBusy[size_t(i)] = int(NumFieldOr(rec, 310 + 24 * i, 3, 0));
    for (int k = 0; k < 6; ++k) p.TopProcs.replace((i * 6 + k) * 33, 33, Field(rec, 712 + 218 * i + 36 * k, 33));
  }
  G_Probe_InFlight = false;
  p.Waiting = false;
  p.WaitCycles = 0;
  Display();
}

void TKavoProber::Set_Probe_CurrentSystem(const QString& main_addr_port) {
  for (int r = 1; r < kRows; ++r) G_Probe_Info[size_t(r)].Current = G_Probe_Info[size_t(r)].AddrPort == main_addr_port;
  for (int r = 1; r <= std::min(Count, kRows - 1); ++r) {
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    if (p.Socket && p.Socket->IsOpen()) {
      KavoSocket_Probe_Close(r);
      p.Waiting = false;
    }
  }
}
