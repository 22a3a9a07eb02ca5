// The session with the monitored system over the main socket.
#include "client/net/kavo_session.h"

#include <algorithm>
#include <cstring>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_transport.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo;

namespace {

// Runs the client's conversation with one system over a single socket: connect, handshake,
// repeated figures, logon and recovery. A one-second timer drives connecting, and each successful
// connect sends the 201 request, whose reply starts the 207 figures and may repeat a kept logon.
// Replies enter through OnMainMsgRecv, which re-arms the watchdog and hands them to msgctrl_, and
// this calls the handler registered with the request. Every end of a connection clears
// handshaken_, and one without a reply lengthens the wait before the next try. Results go into
// sysinfo_, dyn_ and history_ before a signal announces them.
const QString kClientBufferVersion = "19.73";
// Goes to the actions log only. The server version check in Process_System_Info compares with a
// literal of its own, so changing this text does not move that limit.
const QString kClientVersion = "3.55";

QString Txt(const QByteArray& m, int off, int w) { return QString::fromLatin1(Field(m, off, w)); }

// The same readers on a named field of a reply layout (repetition i).
QByteArray LField(const QByteArray& m, const WIRE_FIELD& f, int i = 0) { return Field(m, f.at(i), f.width); }
QString LTxt(const QByteArray& m, const WIRE_FIELD& f, int i = 0) { return Txt(m, f.at(i), f.width); }
// The default comes back for a field without a usable number, so each caller picks a value it can
// tell apart or use directly: -1 for a highest CPU, 0 for a busy.
long long LNum(const QByteArray& m, const WIRE_FIELD& f, long long def, int i = 0) {
  return NumFieldOr(m, f.at(i), f.width, def);
}
// A reply too short to hold the field reads as a blank, so tests for 'T' or 'F' both fail on it.
char Byte(const QByteArray& m, const WIRE_FIELD& f) { return m.size() > f.offset ? m[f.offset] : ' '; }

// Surrounding blanks are ignored, so " 07 " gives 7. Blank text, other characters or a number too
// large for int give the default.
int IntOr(const QString& t, int def) {
  bool ok = false;
  int v = t.trimmed().toInt(&ok);
  return ok ? v : def;
}

}  // namespace

// The row is kept as raw bytes and parsed again at each call, so these readers follow Raw with
// nothing to keep in step. A blank number reads as -1, which a real CPU 0 or PIN 0 cannot be
// confused with.
int TKavoTopProcess::Cpu() const { return IntOr(LTxt(Raw, ROW33::CPU), -1); }
int TKavoTopProcess::Pin() const { return IntOr(LTxt(Raw, ROW33::PIN), -1); }
QString TKavoTopProcess::Name() const { return LTxt(Raw, ROW33::NAME).trimmed(); }
QString TKavoTopProcess::Busy() const { return LTxt(Raw, ROW33::BUSY).trimmed(); }
QString TKavoTopProcess::Object() const { return LTxt(Raw, ROW33::SHORT_OBJECT).trimmed(); }
int TKavoTopProcess::Priority() const { return IntOr(LTxt(Raw, ROW33::PRIORITY), -1); }

TKavoSession::TKavoSession(QObject* parent)
    : QObject(parent), trace_(500), msgctrl_(), socket_(), history_(std::make_unique<TKavoDynHistory>()) {
  // The trace gets a pointer to the pause flag of msgctrl_, not a copy, so one SetPaused call
  // reaches both.
  trace_.SetPauseFlag(msgctrl_.PauseFlag());
  msgctrl_.SetTrace(&trace_);
  msgctrl_.SetSender([this](const QByteArray& r) { return socket_.SendStr(r); });
  socket_.SetisChangingPtr(&changing_);
  connect(&socket_, &TKavoSocket::OnConnect, this, [this] { OnMainConnect(); });
  connect(&socket_, &TKavoSocket::OnDisconnect, this, [this] { OnMainDisconnect(); });
  connect(&socket_, &TKavoSocket::OnError, this, [this](TKavoSocket*, int c, const QString& t) { OnMainError(c, t); });
  connect(&socket_, &TKavoSocket::OnMsgRecv, this, [this](TKavoSocket*, const QByteArray& m) { OnMainMsgRecv(m); });
  connect(&msgctrl_, &TKavoMsgCtrl::FatalReply, this, [this](const QString& t) { OnFatal(t); });
  connect(&timer_1s_, &QTimer::timeout, this, &TKavoSession::Main_Timer_1_second);
  connect(&timer_socket_, &QTimer::timeout, this, &TKavoSession::Main_Timer_SocketTimer);
}

TKavoSession::~TKavoSession() {
  ClearPassword();
  // The members are destroyed after this body, while the QObject base still holds its connections.
  // Cutting them here keeps a signal from the closing socket out of a half-destroyed session.
  socket_.disconnect(this);
}

// All three must run on the same clock: the handshake computes the difference against clock_ and
// the trace applies it to its own time.
void TKavoSession::SetClock(TKavoClock c) {
  clock_ = c;
  trace_.SetClock(c);
  msgctrl_.SetClock(c);
}

void TKavoSession::StartTimers() {
  timer_1s_.start(1000);
  timer_socket_.start(1000);
}

// The comparison has to come before the setters, which overwrite the old address. A change of name
// alone keeps the logon and the back-off. An open connection is not closed here.
void TKavoSession::SetSystem(const QString& name, const QString& addr, int port) {
  // A logon belongs to the system it was made on: another address or port
  // must never get this user and password. The main window's row of the new
  // system supplies its own kept logon after the handshake.
  if (addr != socket_.HostAddr() || port != socket_.HostPort()) {
    Drop_Logon();
    failed_connections_ = 0;  // another system starts without a back-off
  }
  socket_.SetSysName(name);
  socket_.SetHostAddr(addr);
  socket_.SetHostPort(port);
}

// Forgets the logon locally and sends nothing; Logoff is the one that tells the server.
void TKavoSession::Drop_Logon() {
  logon_active_ = false;
  logon_user_.clear();
  logon_group_ = logon_member_ = -1;
  ClearPassword();
}

// Replacing dyn_ also clears HasFigures, which is otherwise only ever set. Left over, it would
// make a CPU of the next system show a busy of 0 before its first figures came.
void TKavoSession::Reset_System_Figures() {
  max_cpu_ = -1;
  sysinfo_.MaxCpu = -1;
  dyn_ = TKavoSystemDyn();
  *history_ = TKavoDynHistory();
  // 0 stands for "not known" until the next handshake sets a difference.
  trace_.SetClockDifference(0);
}

void TKavoSession::SetStatus(const QString& s) {
  main_status_ = s;
  emit StatusChanged(s);
}

void TKavoSession::ClearPassword() {
  // data() detaches a shared QByteArray first, so the zeros reach only this object's bytes. That
  // is why Logon stores an unshared copy.
  if (!logon_password_.isEmpty()) LB_SecureZero(logon_password_.data(), size_t(logon_password_.size()));
  logon_password_.clear();
}

// ------------------------------------------------------------ open and close

void TKavoSession::KavoSocket_Main_Open() {
  if (socket_.IsOpen() || socket_.IsOpening()) return;
  // The tag counts calls left before the next attempt. An attempt sets it to 3, so if it fails the
  // next three calls count down 3, 2, 1 and the fourth connects again.
  if (socket_.Tag() <= 0) {
    socket_.SetTag(3);
    trace_.Add_Trace("Info> Socket Open: " + socket_.HostAddr() + ":" + QString::number(socket_.HostPort()));
    socket_.Connect();
  } else {
    socket_.SetTag(socket_.Tag() - 1);
  }
}

// Does nothing on a socket that is not open, so an attempt in progress goes on and MainClosed is
// not emitted.
void TKavoSession::KavoSocket_Main_Close() {
  if (!socket_.IsOpen()) return;
  trace_.Add_Actions_Trace("Disconnect From " + socket_.SysAddrPort());
  UT_Set_MainSocketTimer_Off();
  // Lets the next open connect without a countdown. A caller that wants a wait must set the tag
  // after this close.
  socket_.SetTag(0);
  trace_.Add_Trace("Info> Socket Closed: " + socket_.SysAddrPort());
  handshaken_ = false;
  closing_ = true;  // the disconnect event of this close is the client's own
  socket_.DisConnect();
  closing_ = false;
  emit MainClosed();
}

// An open, active socket is only marked as changing here, not closed; otherwise the call is one
// step of the open countdown.
void TKavoSession::KavoSocket_Main_Reset() {
  if (change_running_) return;
  if (socket_.IsActive() && socket_.IsOpen())
    socket_.SetisChanging(true);
  else
    KavoSocket_Main_Open();
}

void TKavoSession::Main_Timer_1_second() {
  if (socket_.IsReadyToStop()) KavoSocket_Main_Reset();
}

void TKavoSession::OnMainConnect() {
  if (!socket_.IsOpen()) return;
  // Both flags describe the current connection: whether it has brought a reply, and whether its
  // failure has been counted.
  good_reply_ = backed_off_ = false;
  trace_.Add_Trace("Info> Connected to Socket: " + socket_.SysAddrPort());
  trace_.Add_Actions_Trace("Connect to " + socket_.SysAddrPort());
  SetStatus(QString());
  Request_System_Info();
  UT_Set_MainSocketTimer();
  emit Connected();
}

void TKavoSession::OnMainDisconnect() {
  UT_Set_MainSocketTimer_Off();
  trace_.Add_Trace("Info> Socket Closed by Host: " + socket_.SysAddrPort());
  handshaken_ = false;
  // A close by the client is no failure of the host, so it adds no wait here.
  if (!closing_) Back_Off_Reconnect();
  emit Disconnected();
}

void TKavoSession::OnMainError(int, const QString& text) {
  // Read before the close, which ends the open state. A failed connection attempt is not counted,
  // as the countdown set by the open already spaces those.
  const bool was_open = socket_.IsOpen();
  trace_.Add_Trace("Error>" + text);
  SetStatus(text);
  trace_.Add_Actions_Trace("Socket error:" + text + " - Socket will disconnect");
  KavoSocket_Main_Close();
  // Must follow the close, whose SetTag(0) would wipe out the wait.
  if (was_open) Back_Off_Reconnect();
}

// A connection that ended before any good reply came (broken replies, a
// host that closes at once) is tried again later each time: 1, 2, 4 ... s
// up to the cap, counted in the 1-second steps of KavoSocket_Main_Open.
void TKavoSession::Back_Off_Reconnect() {
  // An error and a disconnect can both report the end of one connection; the second call returns
  // here, so it counts once.
  if (good_reply_ || backed_off_) return;
  backed_off_ = true;
  ++failed_connections_;
  int wait = 1;
  for (int i = 1; i < failed_connections_ && wait < kReconnectCapSeconds; ++i) wait *= 2;
  wait = std::min(wait, kReconnectCapSeconds);
  // The call that finds the tag at 0 connects, hence one less than the wait: a third failure gives
  // 4 s, so tag 3 and a connect on the fourth step. The maximum keeps a longer countdown that is
  // already set.
  socket_.SetTag(std::max(socket_.Tag(), wait - 1));
}

void TKavoSession::OnMainMsgRecv(const QByteArray& m) {
  good_reply_ = true;
  failed_connections_ = 0;
  UT_Set_MainSocketTimer();
  trace_.Add_Trace_with_buffer("Recv> ", m);
  // Routing comes last because a fatal reply closes the socket inside this call. Arming the
  // watchdog afterwards would leave it running on a closed connection.
  msgctrl_.Route_Msg(m);
}

void TKavoSession::OnFatal(const QString& text) {
  SetStatus(text);
  main_state_ = 2;
  // Logoff sends only while the socket is open, so it must come before the close.
  Logoff();
  // Cleared here because the close follows at once, so the logoff reply that normally clears it
  // cannot be waited for.
  logon_active_ = false;
  logon_user_.clear();
  ClearPassword();
  KavoSocket_Main_Close();
}

// ------------------------------------------------------------ watchdog

void TKavoSession::UT_Set_MainSocketTimer() {
  watchdog_interval_ = timeout_ms_ + refresh_ms_;
  watchdog_armed_ = clock_();
}

// An interval of 0 means off; the timer itself goes on ticking.
void TKavoSession::UT_Set_MainSocketTimer_Off() { watchdog_interval_ = 0; }

void TKavoSession::Main_Timer_SocketTimer() {
  // The status signal and the close run other code, which could bring the timer back in here
  // before this pass has ended.
  if (watchdog_busy_) return;
  watchdog_busy_ = true;
  qint64 since = clock_() - watchdog_armed_;
  if (!no_connection_timer_ && !msgctrl_.Paused() && watchdog_interval_ > 0 && since >= 1000 &&
      since >= watchdog_interval_) {
    // Switched off before the signals below, so one silence is reported once.
    watchdog_interval_ = 0;
    trace_.Add_Trace("Error> TCP/IP protection timer has expired");
    SetStatus(" TCP/IP protection timer has expired");
    trace_.Add_Actions_Trace("TCP/IP protection timer has expired - Socket will disconnect");
    KavoSocket_Main_Close();
  }
  watchdog_busy_ = false;
}

void TKavoSession::Main_SpeedButton_ConnectClick(bool pressed) {
  if (pressed) {
    trace_.Add_Actions_Trace("KAVO Client globally Paused");
    msgctrl_.SetPaused(true);
    msgctrl_.UT_MsgCtrl_State_Global(false);
    // No replies are expected during a pause, so the watchdog would otherwise end a good
    // connection. Resuming arms it from the current time, so the pause is not counted.
    UT_Set_MainSocketTimer_Off();
  } else {
    trace_.Add_Actions_Trace("KAVO Client globally Resumed");
    msgctrl_.SetPaused(false);
    msgctrl_.UT_MsgCtrl_State_Global(true);
    UT_Set_MainSocketTimer();
  }
  // Toggled from its present value, not set from the button: 1 becomes 2, and anything else
  // becomes 1.
  main_state_ = main_state_ == 1 ? 2 : 1;
}

// ------------------------------------------------------------ handshake 201

void TKavoSession::Request_System_Info() {
  // The entry of an earlier handshake goes first, so a reconnect does not leave two of them.
  msgctrl_.UT_MsgCtrl_Delete(id_201_);
  id_201_ = msgctrl_.UT_MsgCtrl_Add(nullptr, nullptr, false, 0, false,
                                    [this](const QByteArray& r) { Process_System_Info(r); });
  QByteArray m = UT_Init_Msg(241, const_kavo_system_info);
  PutText(m, kHdrRequestContext, 20, id_201_.toLatin1());
  m[240] = '<';
  msgctrl_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoSession::Process_System_Info(const QByteArray& reply) {
  using namespace L201;
  QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  sysinfo_.Raw = r;
  // 1. Clock difference from the system's current time.
  QDateTime sys;
  if (LB_BBDateTimeToTDateTime(LField(r, SYSTEM_TIME), &sys)) {
    qint64 ms = sys.toMSecsSinceEpoch() + IntOr(LTxt(r, SYSTEM_TIME_MS), 0);
    qint64 diff = ms - clock_();
    // With the system at 12:00:05.250 and the client at 12:00:03.000 the difference is 2250 ms. An
    // exact match is stored as 1, since 0 would read as unknown.
    trace_.SetClockDifference(diff == 0 ? 1 : diff);  // 0 means "not known"
  }
  trace_.Add_Trace("Info> Time Set by Tandem");
  // 2. Highest CPU number, kept to the 16 CPUs there can be.
  max_cpu_ = int(LNum(r, HIGHEST_CPU, -1));
  // Bounds the number for arrays of 16 CPUs: 20 becomes 15, while an unreadable field stays -1.
  if (max_cpu_ > 15) max_cpu_ = 15;
  sysinfo_.MaxCpu = max_cpu_;
  // 3. GMT offset.
  GMT_Offset_def g;
  // Read up front because it serves twice: as the hours when the newer sign field is blank, and as
  // the fallback when the newer hours are out of range.
  int old_hours = IntOr(LTxt(r, GMT_HOURS_OLD), 0);
  if (Byte(r, GMT_SIGN) != ' ') {
    g.Sign = LTxt(r, GMT_SIGN);
    g.Hours = IntOr(LTxt(r, GMT_HOURS), 0);
    g.Minutes = IntOr(LTxt(r, GMT_MINUTES), 0);
  } else {
    g.Sign = LTxt(r, GMT_SIGN_OLD);
    g.Hours = old_hours;
    g.Minutes = 0;
  }
  if (g.Hours < 0 || g.Hours > 23) g.Hours = old_hours;
  if (g.Minutes < 0 || g.Minutes > 59) g.Minutes = 0;
  sysinfo_.Gmt = g;
  // 4. The changing figures.
  Request_System_Info_Dyn();
  // 5. Texts.
  sysinfo_.SysName = LTxt(r, NODE_NAME).trimmed();
  sysinfo_.BufferVersion = LTxt(r, LAYOUT_VERSION);
  sysinfo_.OSVersion = LTxt(r, OS_VERSION).trimmed();
  sysinfo_.ServerVersion = LTxt(r, SERVER_VERSION).trimmed();
  sysinfo_.SerialNumber = LTxt(r, SERIAL_NUMBER).trimmed();
  sysinfo_.Description = LTxt(r, DESCRIPTION).trimmed();
  // The trace-log flag: "T" shows the decode cursor; anything but "F"
  // lets a right click decode. The alarms flag: on only for "T".
  sysinfo_.TraceFlag = Byte(r, TRACE_FLAG) == 'T';
  sysinfo_.TraceDecode = Byte(r, TRACE_FLAG) != 'F';
  sysinfo_.AlarmsFlag = Byte(r, ALARMS_FLAG) == 'T';
  sysinfo_.ColdLoad = LB_BBDateTimeToDateTimeDisplay(LField(r, COLD_LOAD));
  sysinfo_.SysGen = LB_BBDateTimeToDateTimeDisplay(LField(r, SYSGEN));
  sysinfo_.ExpandNumber = LB_TrimZero(LField(r, EXPAND_NUMBER), EXPAND_NUMBER.width);
  sysinfo_.SystemTime = LB_BBDateTimeToDateTimeDisplay(LField(r, SYSTEM_TIME));
  sysinfo_.ThreadsFree = Byte(r, THREADS_FREE) != 'F';
  // Cleared before the early returns, so a refused handshake shows no warning of an earlier one.
  warning_.clear();
  // 6. Buffer version.
  if (sysinfo_.BufferVersion.left(2) != kClientBufferVersion.left(2)) {
    main_state_ = 2;
    SetStatus(" This version of the KAVO Client is incompatable with the Server version");
    emit SystemInfoReceived();
    return;
  }
  // 7. No free connection thread.
  if (!sysinfo_.ThreadsFree) {
    main_state_ = 2;
    SetStatus(" The number of Server TCP-THREADS has been exceeded (too many clients)");
    // Closed before the signal, so its receivers already find the connection down.
    KavoSocket_Main_Close();
    emit SystemInfoReceived();
    return;
  }
  handshaken_ = true;
  // 8. Logon again after a reconnect.
  if (logon_active_ && !logon_user_.isEmpty() && !logon_password_.isEmpty()) {
    trace_.Add_Trace("Info>    Auto-Logon in Progress");
    // The logon counts as active again only when Process_Logon accepts the reply.
    logon_active_ = false;
    Request_Logon();
  }
  // 10. Versions to the actions log.
  trace_.Add_Actions_Trace("Server Version: " + sysinfo_.ServerVersion);
  trace_.Add_Actions_Trace("Client Version: " + kClientVersion);
  // 17. Server version check.
  bool ok = false;
  double v = sysinfo_.ServerVersion.toDouble(&ok);
  // 3.54 warns and 3.55 does not; a version that is not a plain number skips the check. The
  // connection goes on either way.
  if (ok && v < 3.55) {
    warning_ << "The KAVO Server is at a lower version level than recommended for this version of the Client."
             << "Have your System Administrator update the KAVO Server on " + sysinfo_.SysName
             << "Press OK to continue but some screens/features might not work.";
  }
  emit SystemInfoReceived();
}

// ------------------------------------------------------------ figures 207

void TKavoSession::Request_System_Info_Dyn() {
  if (msgctrl_.Paused()) return;
  msgctrl_.UT_MsgCtrl_Delete(id_207_);
  // The refresh period is passed here, where the handshake and the logon pass 0.
  id_207_ = msgctrl_.UT_MsgCtrl_Add(nullptr, nullptr, false, refresh_ms_, false,
                                    [this](const QByteArray& r) { Process_System_Info_Dyn(r); });
  QByteArray m = UT_Init_Msg(241, const_kavo_system_info_dyn);
  PutText(m, kHdrRequestContext, 20, id_207_.toLatin1());
  m[240] = '<';
  msgctrl_.UT_MsgCtrl_Send_Msg(m);
}

void TKavoSession::Process_System_Info_Dyn(const QByteArray& reply) {
  using namespace L207;
  QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  TKavoSystemDyn& d = dyn_;
  // The highest CPU number bounds every loop over the CPUs below.
  long long mc = LNum(r, HIGHEST_CPU, -1);
  // Clamped before use as an index. At -1 the loop that stores busy values and busiest rows does
  // not run at all.
  d.MaxCpu = int(std::clamp<long long>(mc, -1, 15));
  max_cpu_ = d.MaxCpu;
  d.TmfRateText = LB_TrimZero(LField(r, TMF_RATE), TMF_RATE.width).trimmed();
  bool ok = false;
  d.TmfRate = d.TmfRateText.toDouble(&ok);
  // Text such as "n/a" is no number and counts as a rate of 0, while TmfRateText keeps it for
  // display.
  if (!ok) d.TmfRate = 0;
  d.TmfStateNumber = int(LNum(r, TMF_STATE, 0));
  d.TmfPercent = int(LNum(r, TMF_FILL_PERCENT, 0));
  d.TmfStateText = d.TmfRateText == "n/a" ? QString("n/a") : LTxt(r, TMF_STATE_TEXT).trimmed();
  d.ConnectionsNow = LB_TrimZero(LField(r, CONNECTIONS_NOW), CONNECTIONS_NOW.width);
  d.ConnectionsHighest = LB_TrimZero(LField(r, CONNECTIONS_HIGHEST), CONNECTIONS_HIGHEST.width);
  d.ConnectionsConfigured = LB_TrimZero(LField(r, CONNECTIONS_CONFIGURED), CONNECTIONS_CONFIGURED.width);
  TKavoDynHistory& h = *history_;
  // Every point one older. The busiest rows move (no copy of their bytes):
  // point 0 takes a copy of point 1 where the reply has no CPU.
  std::copy_backward(h.TmfRate100.begin(), h.TmfRate100.end() - 1, h.TmfRate100.end());
  std::copy_backward(h.TimeMs.begin(), h.TimeMs.end() - 1, h.TimeMs.end());
  for (int c = 0; c < 16; ++c) {
    std::copy_backward(h.Busy[c].begin(), h.Busy[c].end() - 1, h.Busy[c].end());
    std::move_backward(h.Top[c].begin(), h.Top[c].end() - 1, h.Top[c].end());
    // The move has emptied point 0, and the loop below refills it only up to MaxCpu. Busy needs no
    // such step, as its points are copied and point 0 still holds the last value.
    if (c > d.MaxCpu) h.Top[c][0] = h.Top[c][1];
  }
  // Kept as a whole number of hundredths: 12.34 becomes 1234.
  h.TmfRate100[0] = std::llround(d.TmfRate * 100);
  h.TimeMs[0] = UT_TandemTime();
  // Before its first whole interval the server sends a running CPU with a
  // busy of 0 and no busiest process: a busy above 0, a busiest process or
  // a CPU entity reply with a collection time tells that figures have come.
  for (int c = 0; c < 16; ++c)
    if (LNum(r, CPU_BUSY, 0, c) > 0 || LNum(r, BUSIEST_ROW_COUNT, 0, c) > 0) d.HasFigures[c] = true;
  // Relies on HasFigures being updated just above. A CPU in state 1 with busy 0 and no busiest
  // rows gives 191; once figures have come, the same busy of 0 is returned as 0.
  auto busy_of = [&](int c) {
    bool waiting = LNum(r, CPU_STATE, 0, c) == 1 && !d.HasFigures[c];
    return waiting ? 191 : int(LNum(r, CPU_BUSY, 0, c));
  };
  for (int c = 0; c <= d.MaxCpu; ++c) {
    int busy = busy_of(c);
    d.CpuBusy[c] = busy;
    h.Busy[c][0] = busy;
    for (int k = 0; k < 6; ++k) {
      QByteArray e = Field(r, BUSIEST_ROWS.at(k) + BUSIEST_CPU_STRIDE * c, BUSIEST_ROWS.width);
      d.Top[c][k].Raw = e;
      h.Top[c][0][k] = e;
    }
  }
  // Runs over all 16 CPUs, unlike the loop before it, so states above MaxCpu are refreshed too,
  // while CpuBusy and Top of those CPUs keep their earlier values.
  for (int c = 0; c < 16; ++c) {
    int s = int(LNum(r, CPU_STATE, 0, c));
    d.CpuState[c] = s;
    switch (s) {
      case 0: d.CpuShown[c] = 191; break;
      case 2: d.CpuShown[c] = 192; break;
      case 3: d.CpuShown[c] = 193; break;
      case 4: d.CpuShown[c] = 194; break;
      case 5: d.CpuShown[c] = 195; break;
      default: d.CpuShown[c] = busy_of(c); break;
    }
  }
  emit SystemInfoDynReceived();
}

// ------------------------------------------------------------ logon 240

bool TKavoSession::Logon(const QString& user, const QByteArray& password) {
  QString u = user.trimmed();
  QByteArray p = QByteArray(password.constData(), password.size()).trimmed();
  if (u.isEmpty() || u.size() > 39 || p.size() > 39) {
    // The trimmed copy is overwritten on both ways out, so no password bytes stay behind in it.
    LB_SecureZero(p.data(), size_t(p.size()));
    return false;
  }
  ClearPassword();
  logon_active_ = false;
  logon_user_ = u;
  logon_password_ = QByteArray(p.constData(), p.size());  // our own unshared copy
  LB_SecureZero(p.data(), size_t(p.size()));
  Request_Logon();
  return true;
}

// A logoff is a logon request without a user. With the socket closed nothing is sent, and the
// cleared user alone prevents a later automatic logon.
void TKavoSession::Logoff() {
  logon_user_.clear();
  ClearPassword();
  if (socket_.IsOpen()) Request_Logon();
}

void TKavoSession::Request_Logon() {
  msgctrl_.UT_MsgCtrl_Delete(id_240_);
  id_240_ = msgctrl_.UT_MsgCtrl_Add(nullptr, nullptr, false, 0, false,
                                    [this](const QByteArray& r) { Process_Logon(r); });
  QByteArray m = UT_Init_Msg(561, const_kavo_logon);
  PutText(m, kHdrRequestContext, 20, id_240_.toLatin1());
  if (!logon_user_.trimmed().isEmpty()) {
    QByteArray u = logon_user_.toLatin1();
    std::string fu = LB_Encrypt(u.constData(), int(u.size()));
    std::string fp = LB_Encrypt(logon_password_.constData(), int(logon_password_.size()));
    // memcpy checks no bounds, so the coded user must fit the 160 bytes from 200 to 360, and the
    // coded password the 200 bytes from 360 to the end mark at 560.
    memcpy(m.data() + 200, fu.data(), fu.size());
    memcpy(m.data() + 360, fp.data(), fp.size());
    LB_SecureZero(fu.data(), fu.size());
    LB_SecureZero(fp.data(), fp.size());
  }
  m[560] = '<';
  msgctrl_.UT_MsgCtrl_Send_Msg(m);
  LB_SecureZero(m.data(), size_t(m.size()));
}

void TKavoSession::Process_Logon(const QByteArray& reply) {
  char ei = reply.size() > kHdrErrorIndicator ? reply[kHdrErrorIndicator] : ' ';
  // Reset before the outcome is known, so a refusal or a logoff leaves no ids of the previous
  // user.
  logon_group_ = logon_member_ = -1;
  if (ei == '2') {
    // Refused: the kept password is wrong, so it is not kept.
    logon_active_ = false;
    // The user name stays after a refusal, but without a password the handshake will not try it
    // again.
    ClearPassword();
    emit LogonDone(false, Txt(reply, kHdrErrorText, 80).trimmed());
    return;
  }
  // The reply is read as a logon or a logoff by the user held now, not by what was sent, so Logoff
  // has to clear the name before its request.
  if (!logon_user_.isEmpty()) {
    logon_active_ = true;
    logon_group_ = int(LNum(reply, L240::GROUP_ID, -1));
    logon_member_ = int(LNum(reply, L240::USER_ID, -1));
    emit LogonDone(true, "Currently Logged on as: " + logon_user_);
  } else {
    logon_active_ = false;
    emit LogonDone(true, "Not Currently Logged on");
  }
}
