// The headless check of the connection layer: connect, shake hands, log on
// (when a user is given), take the changing system figures and print what the
// replies say.
#include "client/net/kavo_headless.h"

#include <QEventLoop>
#include <climits>
#include <QTimer>

#include "client/net/kavo_session.h"
#include "client/net/kavo_transport.h"

// Drives one TKavoSession through a local event loop until a result code is known. Handlers on the
// session's signals print what arrives and settle the code through finish: its first call decides,
// later ones only quit the loop again. Success needs the wanted number of figures replies and,
// when a user is given, an answered logon, in whichever order they come. The handlers capture
// locals by reference, so they are cut off before the session is logged off and closed. The
// password in the options is zeroed on return, so a second logon needs it set again.
int KavoHeadlessRun(TKavoHeadlessOptions& o, QTextStream& out) {
  TKavoSession s;
  s.SetRefreshRate(o.refresh_seconds);
  s.SetSystem(o.host, o.host, o.port);
  QEventLoop loop;
  int rc = -1;
  int dyn_seen = 0;
  bool logon_pending = !o.user.isEmpty();
  auto finish = [&](int code) {
    if (rc < 0) rc = code;
    loop.quit();
  };
  auto maybe_done = [&] {
    // Asked after the logon answer and after each figures reply, since either may be the last
    // thing awaited.
    if (!logon_pending && dyn_seen >= o.replies) finish(0);
  };
  QObject::connect(&s, &TKavoSession::Connected, [&] { out << "connected " << s.Socket().SysAddrPort() << "\n"; });
  QObject::connect(&s, &TKavoSession::StatusChanged, [&](const QString& t) {
    if (t.trimmed().isEmpty()) return;
    out << "error:" << t << "\n";
    finish(2);
  });
  QObject::connect(&s, &TKavoSession::Disconnected, [&] {
    out << "disconnected\n";
    finish(2);
  });
  QObject::connect(&s, &TKavoSession::SystemInfoReceived, [&] {
    const TKavoSystemInfo& i = s.SystemInfo();
    out << "system " << i.SysName << " description \"" << i.Description << "\"\n"
        << "  buffer version " << i.BufferVersion << ", OS " << i.OSVersion << ", server " << i.ServerVersion
        << ", serial " << i.SerialNumber << "\n"
        << "  highest CPU " << i.MaxCpu << ", GMT offset " << i.Gmt.Sign
        << QString::number(i.Gmt.Hours).rightJustified(2, '0') << ":"
        << QString::number(i.Gmt.Minutes).rightJustified(2, '0') << ", system time " << i.SystemTime << "\n"
        << "  cold load " << i.ColdLoad << ", sysgen " << i.SysGen << ", expand number " << i.ExpandNumber << "\n";
    for (const QString& w : s.Warning()) out << "  warning: " << w << "\n";
    if (!s.Handshaken()) return;  // the status text has said why
    if (logon_pending) {
      if (!s.Logon(o.user, o.password)) {
        out << "logon: user or password not usable (blank user, or more than 39 characters)\n";
        finish(4);
      }
      LB_SecureZero(o.password.data(), size_t(o.password.size()));
    }
  });
  QObject::connect(&s, &TKavoSession::LogonDone, [&](bool ok, const QString& text) {
    if (!logon_pending) return;
    logon_pending = false;
    out << (ok ? "logon: " : "logon refused: ") << text;
    if (ok && s.LogonGroup() >= 0) out << " (user id " << s.LogonGroup() << "," << s.LogonMember() << ")";
    out << "\n";
    if (!ok) finish(4);
    // Harmless after a refusal: finish has already stored 4, and a 0 can't replace it.
    maybe_done();
  });
  QObject::connect(&s, &TKavoSession::SystemInfoDynReceived, [&] {
    const TKavoSystemDyn& d = s.SystemDyn();
    ++dyn_seen;
    out << "figures #" << dyn_seen << ": TMF " << d.TmfRateText << " tps, state " << d.TmfStateText
        << " (" << d.TmfStateNumber << "), audit " << d.TmfPercent << "%; connections " << d.ConnectionsNow << "/"
        << d.ConnectionsHighest << "/" << d.ConnectionsConfigured << "\n";
    for (int c = 0; c <= d.MaxCpu; ++c) {
      out << "  cpu " << c << " state " << d.CpuState[c] << " busy ";
      if (d.CpuState[c] != 1 || d.HasFigures[c]) out << d.CpuBusy[c] << "%";
      else out << "n/a (no whole interval yet)";
      for (int k = 0; k < 6; ++k) {
        const TKavoTopProcess& t = d.Top[c][k];
        if (t.Raw.trimmed().isEmpty()) continue;
        out << " | " << t.Cpu() << "," << t.Pin() << " " << t.Name() << " " << t.Busy() << "% " << t.Object()
            << " pri " << t.Priority();
      }
      out << "\n";
    }
    maybe_done();
  });
  // Done before anything is opened, so a bad path costs no connection. This early return has to
  // clear the password itself.
  if (!o.trace_file.isEmpty() && !s.TraceLog().Export_TraceLog(o.trace_file, INT_MAX, 0)) {
    out << "error: the trace file " << o.trace_file << " cannot be written\n";
    LB_SecureZero(o.password.data(), size_t(o.password.size()));
    out.flush();
    return 2;
  }
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [&] {
    out << "no answer within " << o.timeout_ms << " ms\n";
    finish(3);
  });
  // Started before the socket is opened, so the one limit covers connecting, handshake, logon and
  // the replies together.
  deadline.start(o.timeout_ms);
  s.StartTimers();
  s.KavoSocket_Main_Open();
  // A handler may have called finish while the socket was being opened. quit() has no effect on a
  // loop that is not running yet, so entering it then would wait for the deadline.
  if (rc < 0) loop.exec();
  // Must come before logoff and close, whose signals would otherwise print a "disconnected" that
  // belongs to the normal end.
  QObject::disconnect(&s, nullptr, nullptr, nullptr);
  if (s.LogonActive()) s.Logoff();
  s.KavoSocket_Main_Close();
  LB_SecureZero(o.password.data(), size_t(o.password.size()));
  out.flush();
  return rc;
}
