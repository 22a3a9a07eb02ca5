// The prober: the probe sockets of the configured systems, their five-second
// cycle and the decoding of the probes' replies into the systems' rows.
#include "client/net/kavo_probe.h"

#include <limits>

#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_socket.h"
#include "client/net/kavo_trace.h"
#include "client/net/kavo_transport.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo;

// No sockets exist yet. Init_G_Probe_Info_Array must run before SetSystem and the cycle, or rows
// have nothing to connect with.
TKavoProber::TKavoProber(QObject* owner) : QObject(owner) {}
TKavoProber::~TKavoProber() {
  // Overwrites the kept passwords before the rows' memory is released. The sockets are children of
  // this object and go with it.
  for (int r = 0; r < kRows; ++r) Clear_Logon(r);
}

namespace {

// The slot of an Expand reply kind in the prober's records.
int ExpandSlot(int code) {
  // 346 has no slot: its reply fills the row's names and starts the other four requests, and no
  // record of it is kept.
  switch (code) {
    case 340: return 0;
    case 341: return 1;
    case 348: return 2;
    case 361: return 3;
    default: return -1;
  }
}

}  // namespace

QString TKavoProber::ExpandDisplayName(int code) {
  switch (code) {
    case 340: return "Display_EDS_KavoGrid";
    case 341: return "Display_EDP2_KavoGrid";
    case 348: return "Display_EDL2_KavoGrid";
    case 361: return "Display_EDMC_KavoGrid";
    default: return QString();
  }
}

// Unlike ExpandSlot this also knows 346. An unknown code gives 0.
int TKavoProber::ExpandReplyLength(int code) {
  switch (code) {
    case 340: return L340::LENGTH;
    case 341: return L341::LENGTH;
    case 346: return L346::LENGTH;
    case 348: return L348::LENGTH;
    case 361: return L361::LENGTH;
    default: return 0;
  }
}

// The result refers to the live record, which the next reply of that kind replaces, from whichever
// row it comes; copy it to keep it. An unknown code refers to a static empty array, so the
// reference stays valid.
const QByteArray& TKavoProber::ExpandRecord(int code) const {
  static const QByteArray none;
  int i = ExpandSlot(code);
  return i < 0 ? none : expand_[size_t(i)].Rec;
}

int TKavoProber::ExpandRow(int code) const {
  int i = ExpandSlot(code);
  return i < 0 ? -1 : expand_[size_t(i)].Row;
}

QByteArray TKavoProber::Probe_Request_Expand(int code) {
  QByteArray m = UT_Init_Msg(282, code);
  // Index 281 is the last of the 282 bytes; length and end mark have to be changed together. The
  // other requests follow the same pattern.
  m[281] = '<';
  return m;
}

QByteArray TKavoProber::Probe_Request_215() {
  QByteArray m = UT_Init_Msg(241, 215);
  m[240] = '<';
  return m;
}

// Request 17 in the standard request header, as the server reads every
// request (a shorter message is refused as of invalid length); the server
// answers it in the old 200-byte form.
QByteArray TKavoProber::Probe_Request_17() {
  QByteArray m = UT_Init_Msg(201, 17);
  m[200] = '<';
  return m;
}

void TKavoProber::TraceText(const QString& t) {
  if (Trace) Trace->Add_Trace(t);
}

void TKavoProber::Display() {
  if (Display_AS_Screen) Display_AS_Screen();
}

// Must run before SetSystem fills rows, since it resets every row. The old sockets are deleted at
// once, so do not call it from a slot that one of them is signalling.
void TKavoProber::Init_G_Probe_Info_Array() {
  for (int r = 0; r < kRows; ++r) {
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    delete p.Socket;
    // Comes before the row is reset, because the assignment below would release the password's
    // memory without overwriting it.
    Clear_Logon(r);
    p = Probe_Info_def();
    // Row 0 gets no socket; systems live in rows 1 to kRows - 1.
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

// Resets the results of a probe, while address, socket, kept logon, Probe and Current flags and
// Expand flags stay. It also turns ProbeTime -1, the mark of a connect under way, into 0.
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
  // A stand-by name from the first 8 characters of the configured one; a good probe reply replaces
  // it with the node name.
  p.SysName = name.left(8).trimmed();
  p.Addr = addr;
  p.Port = port;
  // This text is the key by which the monitored system and its kept logon are found, so callers
  // must build theirs the same way, as host:port.
  p.AddrPort = addr + ":" + QString::number(port);
  if (p.Socket) {
    p.Socket->SetHostAddr(addr);
    p.Socket->SetHostPort(port);
  }
}

void TKavoProber::UT_Delete_G_Probe_Info_Item(int row) {
  if (row < 1 || row >= kRows) return;
  Clear_Logon(row);  // the deleted system's kept password is cleared, not copied over
  // Each row from here on is about to take another system's address, so connections to the old
  // addresses are ended first.
  for (int r = row; r < kRows; ++r)
    if (TKavoSocket* s = G_Probe_Info[size_t(r)].Socket; s && (s->IsOpen() || s->IsOpening())) KavoSocket_Probe_Close(r);
  for (int r = row; r < kRows - 1; ++r) {
    // Records move up one row but sockets stay where they are. Deleting row 2 moves row 3's system
    // into row 2, which keeps its own socket and gets the new address. Copying the pointer too
    // would leave two rows sharing one socket. Count is not changed here.
    TKavoSocket* own = G_Probe_Info[size_t(r)].Socket;
    G_Probe_Info[size_t(r)] = G_Probe_Info[size_t(r) + 1];
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    p.Socket = own;
    // The copied mark belonged to a connection that is now closed; left set, it would run into a
    // time-out.
    p.Waiting = false;
    p.WaitCycles = 0;
    if (p.ProbeTime == -1) p.ProbeTime = 0;  // its connect was ended above
    if (own) {
      own->SetHostAddr(p.Addr);
      own->SetHostPort(p.Port);
    }
  }
}

int TKavoProber::KavoSocket_Probe_Get_Index(const TKavoSocket* s) const {
  // Rows above Count are not searched, so signals from sockets of unused rows return -1 and are
  // ignored by the handlers.
  for (int r = std::min(Count, kRows - 1); r >= 1; --r)
    if (G_Probe_Info[size_t(r)].Socket == s) return r;
  return -1;
}

void TKavoProber::Probe_Timeouts() {
  for (int r = 1; r <= std::min(Count, kRows - 1); ++r) {
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    // A probe is pending while its reply is awaited or while its connect is under way, so both can
    // time out.
    bool pending = p.Waiting || p.ProbeTime == -1;
    if (!pending) {
      p.WaitCycles = 0;
      continue;
    }
    // Time is counted in calls of KavoSocket_Probe_Select, not in seconds; changing the cycle's
    // period changes the time-out with it.
    if (++p.WaitCycles < kTimeoutCycles) continue;
    TraceText("Probe " + p.AddrPort + " Error>Probe timed out");
    Fail(r, -2);
  }
}

void TKavoProber::Fail(int row, int state) {
  // The order matters: closing clears the in-flight mark and the Expand flags, and the reset sets
  // State to -1, so the failure state has to be written after both.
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
  // Runs even while a probe is in flight. In the one-at-a-time mode a probe without an answer
  // would otherwise block every later system.
  Probe_Timeouts();
  int n = std::min(Count, kRows - 1);
  if (n <= 0) return;
  if (Simultaneous) {
    for (int r = 1; r <= n; ++r) {
      const Probe_Info_def& p = G_Probe_Info[size_t(r)];
      // Rows still connecting or awaiting a reply are skipped, so a slow system does not collect a
      // second request.
      if ((p.Probe || p.Current) && !p.Waiting && p.ProbeTime != -1) {
        G_Probe_Pos = r;
        KavoSocket_Probe_Open_Check(r);
      }
    }
    G_Probe_Pos = 1;
    return;
  }
  if (G_Probe_InFlight) return;
  // Tries n + 1 positions, starting after the last one used and ending there again. With n = 3 and
  // position 3 the order is 1, 2, 3, 1, so a single enabled row is found on every cycle.
  for (int step = 0; step <= n; ++step) {
    // The ">=" also brings the position back into range after Count has shrunk.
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
  // An open connection is reused. Otherwise the probe goes on in OnConnect, which sends the
  // request once the socket is up.
  if (p.Socket->IsOpen()) {
    Request_Probe(row);
    return;
  }
  TraceText("Probe Socket Open: " + p.AddrPort);
  // Set before Connect, so that a signal raised during that call is not overwritten afterwards.
  p.ProbeTime = -1;
  p.WaitCycles = 0;
  if (!Simultaneous) G_Probe_InFlight = true;  // the connect is part of the probe
  Display();
  p.Socket->SetHostAddr(p.Addr);
  p.Socket->SetHostPort(p.Port);
  p.Socket->Connect();
}

// ProbeTime is left alone, so whoever ends a connect under way must also clear its -1, as Fail and
// OnError do through Init_G_Probe_Info.
void TKavoProber::KavoSocket_Probe_Close(int row) {
  if (row < 1 || row >= kRows) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (p.Socket) p.Socket->DisConnect();
  TraceText("Probe Socket Closed: " + p.AddrPort);
  G_Probe_InFlight = false;
  p.Waiting = false;
  // The server's Expand requests lived on that connection: the next
  // connection sends them again.
  p.ExpSent = p.EDLSent = p.EDPSent = p.EDSSent = p.EMCSent = false;
}

// Needs a row that has a socket; there is no check here.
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
  // The count starts again here, so connecting and waiting for the reply each get the full
  // time-out.
  p.WaitCycles = 0;
  Send(row, p.OldServer ? Probe_Request_17() : Probe_Request_215());
}

// Does not touch Waiting: the mark set by Request_Probe still stands, so the same time-out covers
// this second request.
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
  // Closing also ends the in-flight state, so the cycle can go on to the next system.
  KavoSocket_Probe_Close(row);
  Init_G_Probe_Info(row);
  G_Probe_Info[size_t(row)].State = -2;
  G_Probe_Info[size_t(row)].ProbeTime = SystemTime();
  Display();
}

void TKavoProber::OnMsg(TKavoSocket* s, const QByteArray& m) {
  // A reply dropped here leaves the row's Waiting mark set, and the probe then ends through its
  // time-out.
  if (IsPaused()) return;
  int row = KavoSocket_Probe_Get_Index(s);
  if (row < 0) return;
  if (Trace) Trace->Add_Trace_with_buffer("Probe " + G_Probe_Info[size_t(row)].AddrPort + " Recv> ", m);
  Route_Msg_Probe(row, m);
}

void TKavoProber::Route_Msg_Probe(int row, const QByteArray& msg) {
  if (row < 1 || row >= kRows) return;
  long long code = NumFieldOr(msg, kHdrSubMsgNbr, 6, -1);
  // Code 17 is answered in the old 200-byte form and does not take part in the echo.
  if (code >= 200) {
    char aio = msg.size() > kHdrFlagAio ? msg[kHdrFlagAio] : ' ';
    if (aio == '1' || aio == '2' || aio == '3') {
      long long n = NumFieldOr(msg, kHdrResendLength, 6, 0);
      if (aio != '1' && IsPaused()) return;
      // An echo longer than the message is dropped.
      if (n > 0 && n <= msg.size() && !IsPaused()) {
        // The server's request comes back as the front of its own reply and is returned with the
        // length corrected: n = 282 sends the first 282 bytes, marked 282. It is cut from the raw
        // message, before the padding done for decoding.
        QByteArray echo = msg.left(int(n));
        PutNum(echo, 0, 6, n);
        G_Probe_Info[size_t(row)].Socket->SendMsg(echo.constData(), int(echo.size()));
      } else if (n > msg.size()) {
        TraceText("Probe " + G_Probe_Info[size_t(row)].AddrPort + " Error>resend length beyond the message");
      }
      // Flag '1' is an echo without data, so there is nothing to decode.
      if (aio == '1') return;
    }
  }
  switch (code) {
    case 17: {
      QByteArray rec = UT_LoadLocalBuffer(msg, L17::LENGTH);
      bool ok = false;
      double v = QString::fromLatin1(Field(rec, L17::SERVER_VERSION.offset, L17::SERVER_VERSION.width))
                     .trimmed()
                     .toDouble(&ok);
      if (!ok) return;  // not numeric: the time-out ends this probe
      // A version of 3.0 or higher switches the row to the newer request, so the next
      // Request_Probe sends 215 instead of 17.
      if (v >= 3.0) G_Probe_Info[size_t(row)].OldServer = false;
      Process_Probe_v16(row, rec, int(NumFieldOr(rec, L17::STATUS.offset, L17::STATUS.width, -1)));
      break;
    }
    case 207:
      Process_System_Info_DynProbe(row, UT_LoadLocalBuffer(msg, L207::LENGTH));
      break;
    case 215:
      Process_Probe(row, UT_LoadLocalBuffer(msg, L215::LENGTH));
      break;
    case 340:
      Process_Probe_EDS(row, UT_LoadLocalBuffer(msg, L340::LENGTH));
      break;
    case 341:
      Process_Probe_EDP(row, UT_LoadLocalBuffer(msg, L341::LENGTH));
      break;
    case 346:
      Process_Probe_Exp(row, UT_LoadLocalBuffer(msg, L346::LENGTH));
      break;
    case 348:
      Process_Probe_EDL(row, UT_LoadLocalBuffer(msg, L348::LENGTH));
      break;
    case 361:
      Process_Probe_EMC(row, UT_LoadLocalBuffer(msg, L361::LENGTH));
      break;
    default:
      break;
  }
}

void TKavoProber::Process_Probe(int row, const QByteArray& rec) {
  // Runs before the check below, so a row that is monitored but not probed shows state -1 and no
  // figures.
  Init_G_Probe_Info(row);
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.WaitCycles = 0;
  if (p.Current && !p.Probe) {
    // The monitored system's row only carries its Expand probing.
    G_Probe_InFlight = false;
    p.Waiting = false;
    if (!p.ExpSent) Request_Probe_Exp(row);
    return;
  }
  using namespace L215;
  if (rec[kHdrErrorIndicator] == '0') {
    p.State = 0;
    p.Description = QString::fromLatin1(Field(rec, DESCRIPTION.offset, DESCRIPTION.width));
    p.Busy = QString::fromLatin1(Field(rec, BUSY.offset, BUSY.width));
    p.ServerVersion = QString::fromLatin1(Field(rec, SERVER_VERSION.offset, SERVER_VERSION.width));
    p.SysName = QString::fromLatin1(Field(rec, NODE_NAME.offset, NODE_NAME.width)).trimmed();
    p.ProbeTime = SystemTime();
    // Waiting and G_Probe_InFlight stay set, so in the one-at-a-time mode the next system has to
    // wait for the 207 reply or the time-out.
    Request_System_Info_DynProbe(row);  // the probe ends with its 207 reply
    if (!p.ExpSent) Request_Probe_Exp(row);
    return;
  }
  // An error reply with 'F' in THREADS_FREE gives -4 and closes the connection; other errors give
  // -2 and leave it open for the next probe.
  p.State = rec[THREADS_FREE.offset] == 'F' ? -4 : -2;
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
      using namespace L17;
      p.State = 0;
      p.Description = QString::fromLatin1(Field(rec, DESCRIPTION.offset, DESCRIPTION.width));
      p.Busy = QString::fromLatin1(Field(rec, BUSY.offset, BUSY.width));
      p.ServerVersion = QString::fromLatin1(Field(rec, SERVER_VERSION.offset, SERVER_VERSION.width));
      p.SysName = QString::fromLatin1(Field(rec, NODE_NAME.offset, NODE_NAME.width)).trimmed();
    } else if (status == 305) {
      p.State = -3;
    } else {
      p.State = -2;
      p.Busy = "0.0";
    }
    p.ProbeTime = SystemTime();
    Display();
  }
  // The old form has no 207 follow-up, so the probe is complete here, whether or not the row is
  // shown.
  G_Probe_InFlight = false;
  p.Waiting = false;
}

void TKavoProber::Process_System_Info_DynProbe(int row, const QByteArray& rec) {
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (!p.Probe) return;
  using namespace L207;
  // Each CPU's busiest rows lie one CPU's stride after the previous CPU's.
  constexpr int cpus = CPU_STATE.count, rows = BUSIEST_ROWS.count, w = BUSIEST_ROWS.width;
  // One flat array, CPU after CPU, in which row k of CPU i starts at (i * rows + k) * w. With 5
  // rows per CPU, row 3 of CPU 2 would be entry 13. It starts out blank at full size, so the
  // replacements below fall inside it.
  p.TopProcs = QByteArray(cpus * rows * w, ' ');
  for (int i = 0; i < cpus; ++i) {
    // A blank or non-numeric figure becomes 0, so it cannot be told from a real 0.
    p.CpuState[size_t(i)] = int(NumFieldOr(rec, CPU_STATE.at(i), CPU_STATE.width, 0));
    p.CpuBusy[size_t(i)] = int(NumFieldOr(rec, CPU_BUSY.at(i), CPU_BUSY.width, 0));
    for (int k = 0; k < rows; ++k)
      p.TopProcs.replace((i * rows + k) * w, w, Field(rec, BUSIEST_ROWS.at(k) + BUSIEST_ROW_COUNT.stride * i, w));
  }
  G_Probe_InFlight = false;
  p.Waiting = false;
  p.WaitCycles = 0;
  Display();
}

// Recomputes Current for all rows, then closes the open probe connections; the coming cycles
// connect again with the new marks in force. A row that is still connecting is left alone.
void TKavoProber::Set_Probe_CurrentSystem(const QString& main_addr_port) {
  for (int r = 1; r < kRows; ++r) G_Probe_Info[size_t(r)].Current = G_Probe_Info[size_t(r)].AddrPort == main_addr_port;
  for (int r = 1; r <= std::min(Count, kRows - 1); ++r) {
    Probe_Info_def& p = G_Probe_Info[size_t(r)];
    if (!p.Socket || !p.Socket->IsOpen()) continue;
    KavoSocket_Probe_Close(r);
    p.ExpSent = p.EDLSent = p.EDPSent = p.EDSSent = p.EMCSent = false;
    p.Waiting = false;
    // The Expand diagram drops the systems, paths and lines of this system.
    for (int code : {340, 341, 348}) {
      // A made-up reply: blank apart from its code and action '2', handed on as if the server had
      // sent it. L340's ACTION offset is used for all three codes, so the three layouts must keep
      // that field in the same place.
      QByteArray clear(ExpandReplyLength(code), ' ');
      PutNum(clear, kHdrSubMsgNbr, 6, code);
      clear[L340::ACTION.offset] = '2';
      ExpandRec& e = expand_[size_t(ExpandSlot(code))];
      e.Row = r;
      e.Rec = clear;
      // There is one record per code, and the next row overwrites it, so the display has to read
      // ExpandRecord during this call.
      if (Display_Expand) Display_Expand(code, r);
    }
  }
}

// ------------------------------------------------------------ Expand probes

void TKavoProber::SendExpand(int row, int code, bool& sent) {
  if (!ExpandOn() || row < 1 || row >= kRows) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  if (!p.Socket || !p.Socket->IsOpen()) return;
  Send(row, Probe_Request_Expand(code));
  // The reference is the row's own flag, set once the request has been handed to the socket. If
  // Expand is off or the socket closed it stays false, and a later probe reply tries again.
  sent = true;
}

void TKavoProber::Request_Probe_Exp(int row) {
  // The range test is needed here as well, because the row is indexed for its flag before
  // SendExpand can check it.
  if (row >= 1 && row < kRows) SendExpand(row, 346, G_Probe_Info[size_t(row)].ExpSent);
}
void TKavoProber::Request_Probe_EDS(int row) {
  if (row >= 1 && row < kRows) SendExpand(row, 340, G_Probe_Info[size_t(row)].EDSSent);
}
void TKavoProber::Request_Probe_EDP(int row) {
  if (row >= 1 && row < kRows) SendExpand(row, 341, G_Probe_Info[size_t(row)].EDPSent);
}
void TKavoProber::Request_Probe_EDL(int row) {
  if (row >= 1 && row < kRows) SendExpand(row, 348, G_Probe_Info[size_t(row)].EDLSent);
}
void TKavoProber::Request_Probe_EMC(int row) {
  if (row >= 1 && row < kRows) SendExpand(row, 361, G_Probe_Info[size_t(row)].EMCSent);
}

namespace {

// An error reply or the end of a full pass carries nothing to show.
bool ExpandIgnored(const QByteArray& rec) {
  return rec.size() <= kHdrFlagStream || rec.size() <= kHdrErrorIndicator || rec[kHdrErrorIndicator] == '2' ||
         rec[kHdrFlagStream] == '1';
}

}  // namespace

void TKavoProber::Process_Probe_Exp(int row, const QByteArray& rec) {
  if (row < 1 || row >= kRows || ExpandIgnored(rec)) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  using namespace L346;
  p.ExpName1 = QString::fromLatin1(Field(rec, NETWORK_NAME.offset, NETWORK_NAME.width)).trimmed();
  p.ExpName2 = QString::fromLatin1(Field(rec, LOCAL_NAME.offset, LOCAL_NAME.width)).trimmed();
  bool ok = false;
  qlonglong node = QString::fromLatin1(Field(rec, LOCAL_SYSTEM.offset, LOCAL_SYSTEM.width)).trimmed().toLongLong(&ok);
  // Only 0 up to the largest int is taken as a node number: "254" gives 254, while blank, negative
  // or larger values give -1.
  p.ExpNode = ok && node >= 0 && node <= std::numeric_limits<int>::max() ? int(node) : -1;
  // The second step of the chain: a good 215 reply asks for 346, and the 346 reply asks for the
  // other four. The flags keep repeated 346 replies from sending them again on the same
  // connection.
  if (!p.EDSSent) Request_Probe_EDS(row);
  if (!p.EDPSent) Request_Probe_EDP(row);
  if (!p.EDLSent) Request_Probe_EDL(row);
  if (!p.EMCSent) Request_Probe_EMC(row);
}

void TKavoProber::ProcessExpandKind(int row, int code, const QByteArray& rec) {
  if (row < 1 || row >= kRows || ExpandIgnored(rec)) return;
  // The code must be one that ExpandSlot knows; its -1 for others would become a huge index. The
  // four callers below pass fixed, known codes.
  ExpandRec& e = expand_[size_t(ExpandSlot(code))];
  e.Row = row;
  e.Rec = rec;
  if (Display_Expand) Display_Expand(code, row);
}

void TKavoProber::Process_Probe_EDS(int row, const QByteArray& rec) { ProcessExpandKind(row, 340, rec); }
void TKavoProber::Process_Probe_EDP(int row, const QByteArray& rec) { ProcessExpandKind(row, 341, rec); }
void TKavoProber::Process_Probe_EDL(int row, const QByteArray& rec) { ProcessExpandKind(row, 348, rec); }
void TKavoProber::Process_Probe_EMC(int row, const QByteArray& rec) { ProcessExpandKind(row, 361, rec); }

// ------------------------------------------------------------ logon per system

int TKavoProber::UT_Find_SystemIndex(const QString& main_addr_port, bool auto_logon) const {
  if (!auto_logon) return -1;
  for (int r = 1; r <= std::min(Count, kRows - 1); ++r)
    if (G_Probe_Info[size_t(r)].AddrPort == main_addr_port) return r;
  return -1;
}

void TKavoProber::Keep_Logon(int row, const QString& user, const QByteArray& password) {
  if (row < 1 || row >= kRows) return;
  // Overwrites the former password before its array is replaced, and leaves LogonActive false.
  Clear_Logon(row);
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  p.LogonUser = user;
  // If it shared the caller's data, data() in Clear_Logon would first make a private copy, and the
  // zeros would land there instead of in the password.
  p.LogonPassword = QByteArray(password.constData(), password.size());  // an unshared copy
}

// Accepts row 0, unlike Keep_Logon, because the destructor and Init_G_Probe_Info_Array go through
// the whole array.
void TKavoProber::Clear_Logon(int row) {
  if (row < 0 || row >= kRows) return;
  Probe_Info_def& p = G_Probe_Info[size_t(row)];
  // The bytes must be overwritten before clear(), which gives up the memory without erasing it.
  if (!p.LogonPassword.isEmpty()) LB_SecureZero(p.LogonPassword.data(), size_t(p.LogonPassword.size()));
  p.LogonPassword.clear();
  p.LogonUser.clear();
  p.LogonActive = false;
}
