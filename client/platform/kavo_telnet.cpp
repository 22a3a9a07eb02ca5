// TKavoTelnet: a telnet client session on QTcpSocket.
#include "client/platform/kavo_telnet.h"

#include <netdb.h>

#include <QTcpSocket>

#include <initializer_list>

namespace {

// Takes a list of bytes, not a C string, because a sequence may contain a zero byte, as the
// terminal type answer does.
QByteArray Bytes(std::initializer_list<unsigned char> b) {
  QByteArray out;
  for (unsigned char c : b) out += char(c);
  return out;
}

}  // namespace

TKavoTelnet::TKavoTelnet(QObject* parent) : QObject(parent), sock_(new QTcpSocket(this)) {
  connect(sock_, &QTcpSocket::connected, this, [this] {
    // Must come before the commands below, since Write sends nothing while open_ is false. The
    // other resets let the object serve another connection.
    open_ = true;
    remote_echo_ = false;
    naws_on_ = false;
    asked_echo_ = false;
    st_ = St::Data;
    // What this side offers at once: its type and window size, and no go-ahead.
    Command(kWILL, kOptTType);
    Command(kWILL, kOptNaws);
    Command(kDO, kOptSga);
    emit SessionConnected();
  });
  connect(sock_, &QTcpSocket::readyRead, this, [this] { Receive(sock_->readAll()); });
  connect(sock_, &QTcpSocket::disconnected, this, [this] { Closed(QString()); });
  connect(sock_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
    // Leaving a remote close to the disconnected handler makes it end with an empty reason, as a
    // normal end and not an error.
    if (e == QAbstractSocket::RemoteHostClosedError && open_) return;  // disconnected follows
    const QString reason = sock_->errorString();
    if (sock_->state() == QAbstractSocket::UnconnectedState || !open_) Closed(reason.isEmpty() ? "connection failed" : reason);
  });
}

TKavoTelnet::~TKavoTelnet() {
  // Cuts the handlers off first, so that abort cannot call Closed and emit signals from an object
  // being destroyed.
  sock_->disconnect(this);
  sock_->abort();
}

// Tries a number first, then a TCP service name; 0 means failure. "23" gives 23, "70000" is out of
// range, and "telnet" is looked up in the system's services.
quint16 TKavoTelnet::ResolvePort(const QString& port, QString* reason) {
  const QString p = port.trimmed();
  bool ok = false;
  const uint n = p.toUInt(&ok);
  if (ok) {
    if (n >= 1 && n <= 65535) return quint16(n);
    if (reason) *reason = "port " + p + " is out of range";
    return 0;
  }
  if (!p.isEmpty()) {
    const QByteArray name = p.toLatin1();
    struct servent se {};
    struct servent* res = nullptr;
    char buf[1024];
    if (getservbyname_r(name.constData(), "tcp", &se, buf, sizeof buf, &res) == 0 && res)
      return quint16(ntohs(quint16(res->s_port)));
  }
  if (reason) *reason = "unknown service \"" + p + "\"";
  return 0;
}

void TKavoTelnet::Connect(const QString& host, const QString& port) {
  // Ends a running session first, which emits its SessionClosed before the new attempt starts.
  Disconnect();
  last_error_.clear();
  QString reason;
  const quint16 n = ResolvePort(port, &reason);
  if (n == 0) {
    // Reported after the caller has finished starting the connection.
    QMetaObject::invokeMethod(this, [this, reason] { Closed(reason); }, Qt::QueuedConnection);
    last_error_ = reason;
    // Closed emits SessionClosed for an active session, so the failed attempt has to count as one
    // until the queued call runs.
    active_ = true;
    return;
  }
  if (host.trimmed().isEmpty()) {
    QMetaObject::invokeMethod(this, [this] { Closed("no host given"); }, Qt::QueuedConnection);
    active_ = true;
    return;
  }
  active_ = true;
  sock_->connectToHost(host.trimmed(), n);
}

void TKavoTelnet::Disconnect() {
  if (!active_) return;
  sock_->abort();
  // Abort may already have run Closed through the disconnected signal; this second call then emits
  // nothing. It is needed when the connection was still being set up and no such signal comes.
  Closed(QString());
}

bool TKavoTelnet::IsConnected() const { return open_; }

// Several socket signals can lead here for one session. active_ is cleared before abort, so a
// nested call finds it false and SessionClosed is emitted once. An empty reason leaves last_error_
// unchanged.
void TKavoTelnet::Closed(const QString& reason) {
  const bool was = active_;
  active_ = false;
  open_ = false;
  if (sock_->state() != QAbstractSocket::UnconnectedState) sock_->abort();
  if (!reason.isEmpty()) last_error_ = reason;
  if (was) emit SessionClosed(reason);
}

// Commands and user data all leave through here; Written is emitted even when no connection is
// open.
void TKavoTelnet::Write(const QByteArray& b) {
  emit Written(b);
  if (open_) sock_->write(b);
}

void TKavoTelnet::Command(unsigned char verb, unsigned char opt) {
  Write(Bytes({kIAC, verb, opt}));
}

void TKavoTelnet::Send(const QByteArray& data) {
  QByteArray out;
  out.reserve(data.size());
  for (char c : data) {
    out += c;
    // A data byte 255 would read as the start of a command, so it is doubled: 41 FF 42 goes out as
    // 41 FF FF 42.
    if (static_cast<unsigned char>(c) == kIAC) out += c;
  }
  Write(out);
}

void TKavoTelnet::SetWindowSize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  // Until the host has agreed to the option the size is just stored; OnOption sends it on
  // agreement.
  if (naws_on_) SendNaws();
}

void TKavoTelnet::SendNaws() {
  QByteArray b = Bytes({kIAC, kSB, kOptNaws});
  // Width, then height, each as two bytes with the high one first: 80 by 24 gives 00 50 00 18. A
  // byte 255 is doubled here too, so width 255 goes out as 00 FF FF.
  for (int v : {cols_, rows_}) {
    for (unsigned char c : {static_cast<unsigned char>((v >> 8) & 0xFF), static_cast<unsigned char>(v & 0xFF)}) {
      b += char(c);
      if (c == kIAC) b += char(c);
    }
  }
  b += char(kIAC);
  b += char(kSE);
  Write(b);
}

// Local echo on means asking the host to stop its own. LocalEchoChanged follows when the host
// answers; asked_echo_ keeps OnOption from acknowledging that answer. For on, DONT goes out, WONT
// comes back, and no second DONT is sent.
void TKavoTelnet::RequestLocalEcho(bool on) {
  asked_echo_ = true;
  Command(on ? kDONT : kDO, kOptEcho);
}

void TKavoTelnet::OnOption(unsigned char verb, unsigned char opt) {
  switch (verb) {
    case kWILL:
      if (opt == kOptEcho) {
        // Answer only a change, so that agreement does not loop.
        if (!remote_echo_) {
          if (!asked_echo_) Command(kDO, kOptEcho);
          remote_echo_ = true;
          emit LocalEchoChanged(false);
        }
      } else if (opt == kOptSga) {
        // Accepted: asked for at connect.
      } else {
        Command(kDONT, opt);
      }
      break;
    case kWONT:
      if (opt == kOptEcho && remote_echo_) {
        if (!asked_echo_) Command(kDONT, kOptEcho);
        remote_echo_ = false;
        emit LocalEchoChanged(true);
      }
      break;
    case kDO:
      if (opt == kOptTType) {
        // Offered at connect.
      } else if (opt == kOptNaws) {
        naws_on_ = true;
        SendNaws();
      } else if (opt == kOptSga) {
        Command(kWILL, kOptSga);
      } else {
        Command(kWONT, opt);
      }
      break;
    case kDONT:
      if (opt == kOptNaws) naws_on_ = false;
      break;
    default:
      break;
  }
  if (opt == kOptEcho) asked_echo_ = false;  // the host's answer to a request
}

void TKavoTelnet::OnSubneg(const QByteArray& sb) {
  // TTYPE SEND: the type is the answer.
  if (sb.size() >= 2 && static_cast<unsigned char>(sb[0]) == kOptTType && sb[1] == 1) {
    // The 0 marks this as the answer, where the host's request carried 1.
    QByteArray b = Bytes({kIAC, kSB, kOptTType, 0});
    b += ttype_.toLatin1();
    b += char(kIAC);
    b += char(kSE);
    Write(b);
  }
}

// Parser state lives in members, so a command split between two reads is continued by the next
// call. Options are handled as they are met, before the text of the same read is reported.
void TKavoTelnet::Receive(const QByteArray& bytes) {
  QByteArray data;
  data.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    switch (st_) {
      case St::Data:
        if (c == kIAC)
          st_ = St::Iac;
        else
          data += ch;
        break;
      case St::Iac:
        if (c == kIAC) {
          data += ch;
          st_ = St::Data;
        } else if (c >= kWILL && c <= kDONT) {
          // The range test relies on the four verbs having consecutive codes, WILL to DONT.
          verb_ = c;
          st_ = St::Verb;
        } else if (c == kSB) {
          sb_.clear();
          sb_overflow_ = false;
          st_ = St::Sb;
        } else {
          st_ = St::Data;  // NOP, GA, AYT ... carry nothing for the screen
        }
        break;
      case St::Verb:
        OnOption(verb_, c);
        st_ = St::Data;
        break;
      case St::Sb:
        if (c == kIAC)
          st_ = St::SbIac;
        else if (sb_.size() < kMaxSubneg)
          sb_ += ch;
        else
          sb_overflow_ = true;
        break;
      case St::SbIac:
        if (c == kSE) {
          // An overlong subnegotiation is dropped whole, not handled cut short; its bytes are
          // still consumed up to the end mark so they do not reach the screen.
          if (!sb_overflow_) OnSubneg(sb_);
          sb_.clear();
          st_ = St::Data;
        } else {
          // A doubled 255 is one data byte. Another byte after 255 is dropped and the
          // subnegotiation goes on.
          if (c == kIAC && sb_.size() < kMaxSubneg) sb_ += ch;
          st_ = St::Sb;
        }
        break;
    }
  }
  // A read that held nothing but negotiation emits no signal.
  if (!data.isEmpty()) emit DataReceived(data);
}
