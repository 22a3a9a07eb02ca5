// TKavoFTPClient's control side: the reply cutters, the operation in
// progress and its waits, the control connection, the logon and the
// commands without a data connection (the data side is in
// kavo_ftpclient_data.cpp).
#include "client/net/kavo_ftpclient.h"
#include "client/net/kavo_ftpclient_parts.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>

namespace {

using kavo_ftp_parts::First;
using kavo_ftp_parts::Num;

bool IsTrimmed(QChar c) { return c.unicode() <= ' '; }

void TrimLeft(QString& text) {
  int i = 0;
  while (i < text.size() && IsTrimmed(text[i])) ++i;
  if (i) text.remove(0, i);
}

void ClearBytes(QByteArray& b) {
  // The writes go through a volatile pointer so that the compiler cannot drop them as dead stores
  // before the buffer is freed. data() detaches a shared array, so the caller must hold the only
  // reference for the real bytes to be overwritten.
  if (!b.isEmpty()) {
    volatile char* p = b.data();
    for (qsizetype i = 0; i < b.size(); ++i) p[i] = 0;
  }
  b.clear();
}

}  // namespace

// ------------------------------------------------------------ cutters

QString getLinefromString(QString& text) {
  // CR and LF count as blanks here, so empty lines ahead of the next one disappear.
  TrimLeft(text);
  const int len = int(text.size());
  // p counts from 1: it stops at a CR at p or an LF at p + 1.
  int p = 1;
  while (p < len && text[p - 1] != '\r' && text[p] != '\n') ++p;
  if (p == 1) return QString();
  // "AB\nCD" stops at p = 2: the line is "AB" and mid(3) leaves "CD". "AB\r\nCD" stops at p = 3:
  // the line is "AB\r" with its CR kept, and mid(4) skips the LF.
  const QString line = text.left(p);
  text = text.mid(p + 1);
  return line;
}

QString getWordfromString(QString& text) {
  TrimLeft(text);
  const qsizetype b = text.indexOf(' ');
  if (b < 0) {
    QString w = text;
    text.clear();
    return w;
  }
  const QString w = text.left(b);
  // The blank stays at the head of the rest; the next cutter trims it. Only a space ends a word,
  // and the last word takes all that is left.
  text = text.mid(b);
  return w;
}

QString getUserfromString(QString& text) {
  TrimLeft(text);
  const qsizetype comma = text.indexOf(',');
  if (comma < 0) {
    QString w = text;
    text.clear();
    return w;
  }
  // An owner may have blanks after its comma: in "20,  33 NUNU" the first loop moves i from 3 to
  // 5, the second to 7, so "20,  33" is cut and " NUNU" stays. Without a comma the whole rest is
  // taken.
  qsizetype i = comma + 1;
  while (i < text.size() && text[i] == ' ') ++i;
  while (i < text.size() && text[i] != ' ') ++i;
  const QString owner = text.left(i);
  text = text.mid(i);
  return owner;
}

QString ExtractDir(const QString& dir) {
  if (dir.isEmpty() || dir == "/" || dir == "\\") return dir;
  if (dir.endsWith('/') || dir.endsWith('\\')) return dir.chopped(1);
  return dir;
}

// One mask for every password, so that the log does not tell its length.
QString PasswordToAstericks(const QString&) { return ">PASS ********"; }

bool KavoFTPArgumentSafe(const QString& text) {
  // A line break ends an FTP command, so a name that holds one would reach the server as two
  // commands.
  return !text.contains('\r') && !text.contains('\n') && !text.contains(QChar(0));
}

// ------------------------------------------------------------ the component

TKavoFTPClient::TKavoFTPClient(QObject* parent) : QObject(parent) {
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, &TKavoFTPClient::WaitExpired);
}

TKavoFTPClient::~TKavoFTPClient() {
  // The new generation turns pending steps into no-ops, and ourClose_ keeps the abort from raising
  // OnConnectionClosed on an object that is going away. An operation still running gets no
  // OperationDone.
  ++generation_;
  onCtlChange_ = nullptr;
  CloseData();
  if (ctl_) {
    ourClose_ = true;
    ctl_->abort();
  }
}

bool TKavoFTPClient::Connected() const { return ctl_ && ctl_->state() == QAbstractSocket::ConnectedState; }

void TKavoFTPClient::SetInfo(const QString& line) {
  LastInfo = line;
  emit OnInformation(this, line);
}

void TKavoFTPClient::Beeps() {
  if (BeepHandler) return BeepHandler();
  if (SoundFile.isEmpty()) return;
  // Played by the system's player without waiting for it.
  for (const char* player : {"paplay", "aplay"}) {
    const QString exe = QStandardPaths::findExecutable(player);
    if (!exe.isEmpty() && QProcess::startDetached(exe, {SoundFile})) return;
  }
}

bool TKavoFTPClient::Begin(Operation op) {
  // The refusal is reported under the refused operation's code, before the public call returns,
  // while op_ keeps the running one. A caller that gets false must return without Finish, which
  // would end the other operation.
  if (busy_) {
    SetInfo("~>Error another FTP operation is running");
    emit OperationDone(op, false, QString());
    return false;
  }
  busy_ = true;
  op_ = op;
  return true;
}

void TKavoFTPClient::Finish(bool result, const QString& text) {
  // PWD and LIST report false for an empty text, so their failures come only through OperationDone
  // and not through OnError.
  const bool raise = op_ != OpPWD && op_ != OpLIST;
  FinishPublic(result, raise, text);
}

void TKavoFTPClient::FinishPublic(bool result, bool raiseError, const QString& text) {
  // This makes an operation complete at most once, even when a late step calls Finish again after
  // an abort.
  if (!busy_) return;
  // Released before the signals go out, so that a slot of OperationDone can start the next
  // operation at once.
  busy_ = false;
  ++generation_;
  onCtlChange_ = nullptr;
  waitTimer_.stop();
  if (!result && raiseError) emit OnError();
  emit OperationDone(op_, result, text);
}

// ------------------------------------------------------------ waits

void TKavoFTPClient::StartWait() { waitTimer_.start(std::max(1, WaitLimitMs)); }
void TKavoFTPClient::StopWait() { waitTimer_.stop(); }

void TKavoFTPClient::WaitExpired() {
  if (!busy_) return;
  AbortAll(QString("~>Error no answer within %1 secs : connection closed").arg(Num(WaitLimitMs / 1000.0)));
}

void TKavoFTPClient::Cancel() {
  if (!busy_) return;
  AbortAll("--CANCELED--");
}

void TKavoFTPClient::AbortAll(const QString& line) {
  SetInfo(line);
  // The order matters: the generation moves on before the sockets close, so that steps woken by
  // the closing find themselves outdated. Finish comes last because its receiver may start a new
  // operation, which must not lose its sockets to this cleanup.
  ++generation_;
  onCtlChange_ = nullptr;
  CloseData();
  CloseControl();
  listing_ = false;
  Finish(false);
}

void TKavoFTPClient::CloseData() {
  if (data_) {
    // Disconnected first, so that the abort raises no further data steps here; deleted later,
    // because this can run inside a slot of the same socket.
    data_->disconnect(this);
    data_->abort();
    data_->deleteLater();
  }
  data_ = nullptr;
  if (listener_) {
    listener_->disconnect(this);
    listener_->close();
    listener_->deleteLater();
  }
  listener_ = nullptr;
}

void TKavoFTPClient::CloseControl() {
  if (!ctl_) return;
  // abort() raises disconnected before it returns, so the flag is needed just around the call.
  // OnCtlDisconnected then leaves closed_ alone and does not report a lost connection. The socket
  // object stays until the next OPEN replaces it.
  ourClose_ = true;
  ctl_->abort();
  ourClose_ = false;
  rx_.clear();
}

// ------------------------------------------------------------ control connection

void TKavoFTPClient::OnCtlReadyRead() {
  if (!ctl_ || !ctl_->isOpen()) return;
  rx_ += ctl_->readAll();
  // Any bytes from the server renew the limit, so a slow reply in several parts is not cut off
  // while it keeps coming.
  if (busy_) StartWait();
  // The step is taken out before it runs, because it may store a new one when it has to wait
  // again; clearing the member afterwards would erase that one.
  if (auto k = std::move(onCtlChange_)) {
    onCtlChange_ = nullptr;
    k();
  }
}

void TKavoFTPClient::OnCtlDisconnected() {
  // Bytes that arrived together with the close are saved first, so that a last reply can still be
  // read.
  if (ctl_ && ctl_->isOpen()) rx_ += ctl_->readAll();
  if (!ourClose_) {
    // Set before the waiting step runs, since ReadSocket tells by it that no more lines will come.
    closed_ = true;
    emit OnConnectionClosed();
    Beeps();
  }
  if (auto k = std::move(onCtlChange_)) {
    onCtlChange_ = nullptr;
    k();
  }
}

void TKavoFTPClient::ReadSocket(std::function<void(const QString&)> k) {
  // A line already buffered is handed on at once, within this call, even after the connection has
  // closed. Only when none is left does a closed connection answer with an empty text.
  const qsizetype lf = rx_.indexOf('\n');
  if (lf >= 0) {
    QByteArray line = rx_.left(lf);
    rx_.remove(0, lf + 1);
    line.replace("\r", "");
    return k(QString::fromUtf8(line));
  }
  if (closed_ || !Connected()) {
    if (closed_) SetInfo("--CANCELED--");
    return k(QString());
  }
  const quint64 g = generation_;
  StartWait();
  // The step reads again instead of assuming a line, because the new bytes may hold only part of
  // one.
  onCtlChange_ = [this, g, k] {
    if (g == generation_) ReadSocket(k);
  };
}

void TKavoFTPClient::ReadReply(KL k) {
  // step holds itself so that it can ask for the next line; setting it to nullptr at the end
  // breaks that cycle. ReadSocket runs a copy, so the captured values outlive the reset. "230-Hi"
  // and "230 OK" give a list of two lines, and the callers judge the last.
  auto lines = std::make_shared<QStringList>();
  auto step = std::make_shared<std::function<void(const QString&)>>();
  *step = [this, lines, k, step](const QString& line) {
    // An empty line ends the reply with the lines read so far, whether the connection closed or
    // the server sent a blank line.
    if (line.isEmpty()) {
      *step = nullptr;
      return k(*lines);
    }
    lines->append(line);
    // Continued while the fourth character is "-".
    if (line.size() >= 4 && line[3] == '-') return ReadSocket(*step);
    auto done = *lines;
    *step = nullptr;
    k(done);
  };
  ReadSocket(*step);
}

void TKavoFTPClient::SendCommand(const QString& text, KB k) {
  if (!Connected() || closed_) return k(false);
  QByteArray bytes = text.toUtf8() + "\r\n";
  const bool ok = ctl_->write(bytes) == bytes.size();
  ClearBytes(bytes);
  if (!ok) return k(false);
  // write() only queues the bytes. If some remain, k waits for the socket to drain or to
  // disconnect.
  if (ctl_->bytesToWrite() == 0) return k(true);
  const quint64 g = generation_;
  // This object is the receiver of both connections, so deleting it removes them along with the k
  // they hold.
  auto* ctx = new QObject(this);
  auto done = [this, g, k, ctx](bool r) {
    ctx->deleteLater();
    if (g == generation_) k(r);
  };
  connect(ctl_, &QTcpSocket::bytesWritten, ctx, [this, done, ctx] {
    if (ctl_->bytesToWrite() == 0) {
      ctx->disconnect();
      done(true);
    }
  });
  connect(ctl_, &QTcpSocket::disconnected, ctx, [done, ctx] {
    ctx->disconnect();
    done(false);
  });
  StartWait();
}

// Throws away late lines of an earlier command, which would otherwise be taken as the reply to the
// next one.
void TKavoFTPClient::Drain() {
  if (ctl_ && ctl_->isOpen()) ctl_->readAll();
  rx_.clear();
}

// ------------------------------------------------------------ OPEN

void TKavoFTPClient::OPEN(const QString& host, const QString& user, int port, const QString& password) {
  if (!Begin(OpOPEN)) return;
  // A close of the last connection does not cancel this one.
  closed_ = false;
  if (!KavoFTPArgumentSafe(user) || !KavoFTPArgumentSafe(password) || !KavoFTPArgumentSafe(host)) {
    SetInfo("~>Error the user, password or host holds a line break or NUL : refused");
    return Finish(false);
  }
  // The logon steps share this one buffer, so clearing it when ConnectToServer answers clears it
  // for all of them.
  auto pw = std::make_shared<QByteArray>(password.toUtf8());
  ConnectToServer(host, user, port, pw, [this, pw](bool ok) {
    ClearBytes(*pw);
    // The operation still counts as running here: a slot of OnConnected that asks for another one
    // is refused. The next operation belongs in OperationDone.
    if (ok) emit OnConnected();
    Finish(ok);
  });
}

// Used when a reply is missing or the connection is lost; NotConnected is for a server that
// refuses the logon. Both close before k runs, so the completion finds the connection already
// down.
void TKavoFTPClient::Cancelled(KB k) {
  CloseControl();
  SetInfo("--CANCELED--");
  Beeps();
  k(false);
}

void TKavoFTPClient::NotConnected(KB k) {
  CloseControl();
  SetInfo("--NOT CONNECTED-- ");
  Beeps();
  k(false);
}

void TKavoFTPClient::ConnectToServer(const QString& host, const QString& user, int port,
                                     std::shared_ptr<QByteArray> password, KB k) {
  SetInfo(">Connecting socket to " + host);
  CloseData();
  if (ctl_) {
    CloseControl();
    ctl_->deleteLater();
  }
  rx_.clear();
  ctl_ = new QTcpSocket(this);
  connect(ctl_, &QTcpSocket::readyRead, this, &TKavoFTPClient::OnCtlReadyRead);
  connect(ctl_, &QTcpSocket::disconnected, this, &TKavoFTPClient::OnCtlDisconnected);
  // Checked before the cast to quint16 below, which would turn 65536 into port 0.
  if (port < 0 || port > 65535) {
    SetInfo("~>Error 0 : socket not connected");
    Beeps();
    return k(false);
  }
  const quint64 g = generation_;
  // Receives both outcomes of the connect. Whichever comes first schedules its deletion, so socket
  // errors after the connect are not treated as a failed one.
  auto* ctx = new QObject(this);
  QTcpSocket* s = ctl_;
  auto connected = [this, g, ctx, s, user, password, k] {
    ctx->deleteLater();
    if (g != generation_) return;
    // A size of 0 means no limit on Qt's read buffer.
    s->setReadBufferSize(0);
    s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 32767);
    s->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 65534);
    SetInfo(">Socket connected.");
    // 5. The greeting, to its last line.
    ReadReply([this, user, password, k](const QStringList& greet) {
      if (closed_ || greet.isEmpty() || greet.first().size() < 4) return Cancelled(k);
      // A 220 goes on to USER; a 120 or a 421 closes the connection.
      if (First(greet.first()) != '2') {
        CloseControl();
        SetInfo("--->" + greet.first() + " Service Unavailable");
        Beeps();
        return k(false);
      }
      for (const QString& l : greet) SetInfo("--->" + l);
      // 6. USER.
      SendCommand("USER " + user, [this, user, password, k](bool sent) {
        if (!sent) {
          CloseControl();
          return k(false);
        }
        ReadReply([this, user, password, k](const QStringList& r) {
          if (closed_ || r.isEmpty()) return Cancelled(k);
          SetInfo(">USER " + user);
          for (const QString& l : r) SetInfo("--->" + l);
          const QChar c = First(r.last());
          if (c == '1' || c == '4' || c == '5') {
            SetInfo("~>ERROR (USER) Logon user : " + user);
            return NotConnected(k);
          }
          // 331 asks for the password, while 230 means the user is accepted without one and PASS
          // is skipped.
          if (c != '3') return LoggedOn(k);
          // 7. PASS.
          QByteArray line = "PASS " + *password;
          // The mask is made here so that the callback of the send captures only the mask and not
          // the password.
          const QString masked = PasswordToAstericks(QString::fromUtf8(*password));
          QString text = QString::fromUtf8(line);
          ClearBytes(line);
          SendCommand(text, [this, masked, k](bool sent2) {
            if (!sent2) {
              CloseControl();
              return k(false);
            }
            SetInfo(masked);
            ReadReply([this, k](const QStringList& r2) {
              if (closed_ || r2.isEmpty()) return Cancelled(k);
              for (const QString& l : r2) SetInfo("--->" + l);
              const QChar c2 = First(r2.last());
              if (c2 == '1' || c2 == '4' || c2 == '5') {
                SetInfo("~>Error (PASS) logon password");
                return NotConnected(k);
              }
              // 332 asks for an account. There is no step that sends one, so the logon ends here.
              if (c2 == '3') return NotConnected(k);
              LoggedOn(k);
            });
          });
          // SendCommand has made its own bytes of the text before it returns, so overwriting it
          // here does not change what is sent.
          text.fill(QChar(0));
        });
      });
    });
  };
  connect(s, &QTcpSocket::connected, ctx, connected);
  connect(s, &QTcpSocket::errorOccurred, ctx, [this, g, ctx, s, k](QAbstractSocket::SocketError e) {
    ctx->deleteLater();
    if (g != generation_) return;
    CloseControl();
    SetInfo("~>Error " + QString::number(int(e)) + " : socket not connected");
    Beeps();
    Q_UNUSED(s);
    k(false);
  });
  // Started ahead of the connect, so the limit covers the host lookup too.
  StartWait();
  // IPv4: the PORT command carries an IPv4 address.
  s->connectToHost(host, quint16(port), QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
}

void TKavoFTPClient::LoggedOn(KB k) {
  // 9.
  cmdGUARDIAN([this, k](bool) {
    Beeps();
    cmdPWD([this, k](const QString&) {
      if (closed_) return Cancelled(k);
      cmdTYPE('A', [this, k](bool) {
        if (closed_) return Cancelled(k);
        HostAddress = QHostAddress(ctl_->peerAddress().toIPv4Address()).toString();
        cmdLIST(CurrentDir, [this, k](const QString&) { k(!closed_ && Connected()); });
      });
    });
  });
}

// ------------------------------------------------------------ simple commands

void TKavoFTPClient::Simple(const QString& command, const QString& logCommand, bool drain,
                            std::function<bool(const QString&)> success, const QString& failure,
                            std::function<void(bool)> k, std::function<void(const QString&)> onReply) {
  if (drain) Drain();
  SendCommand(command, [=, this](bool sent) {
    if (!sent) {
      if (!failure.isEmpty()) SetInfo(failure);
      return k(false);
    }
    ReadReply([=, this](const QStringList& r) {
      if (r.isEmpty()) {
        if (!failure.isEmpty()) SetInfo(failure);
        return k(false);
      }
      // The command is logged only once its reply is there, so the log shows the two together; the
      // failure line follows them.
      SetInfo(">" + logCommand);
      for (const QString& l : r) SetInfo("--->" + l);
      // Runs before the reply is judged, so guardian_ follows any reply to GUARDIAN or OSS,
      // whatever its code.
      if (onReply) onReply(r.last());
      const bool ok = success(r.last());
      if (!ok && !failure.isEmpty()) SetInfo(failure);
      k(ok);
    });
  });
}

namespace {
bool Is2(const QString& r) { return First(r) == '2'; }
// Looser than Is2: a reply of less than two characters also passes, for QUIT, GUARDIAN and OSS.
bool ShortOr2(const QString& r) { return r.size() < 2 || First(r) == '2'; }
}  // namespace

void TKavoFTPClient::cmdCWD(const QString& dir, KB k) {
  Simple("CWD " + dir, "CWD " + dir, true, Is2, "~>Error (CWD) Changing Working Directory : " + dir,
         [this, dir, k](bool ok) {
           // Records the name as it was given, not as the server resolves it; cmdPWD records the
           // server's own answer.
           if (ok) CurrentDir = dir;
           k(ok);
         });
}

void TKavoFTPClient::cmdCDUP(KB k) {
  // A refused CDUP still goes on to PWD and LIST, so that the directory and the listing match the
  // server; k then gets the result of CDUP itself. Only a lost connection stops the chain.
  Simple("CDUP", "CDUP", false, Is2, "~>Error (CDUP) Changing to Parent Directory", [this, k](bool ok) {
    if (closed_ || !Connected()) return k(false);
    cmdPWD([this, ok, k](const QString&) {
      if (closed_) return k(false);
      cmdLIST(CurrentDir, [ok, k](const QString&) { k(ok); });
    });
  });
}

void TKavoFTPClient::cmdPWD(std::function<void(const QString&)> k) {
  SendCommand("PWD", [this, k](bool sent) {
    if (!sent) return k(QString());
    ReadReply([this, k](const QStringList& r) {
      if (r.isEmpty()) return k(QString());
      SetInfo(">PWD");
      for (const QString& l : r) SetInfo("--->" + l);
      const QString& reply = r.last();
      QString dir;
      if (First(reply) == '2' && reply.size() >= 6) {
        // In 257 "/home" the opening quote is at 4 and the name starts at 5; the closing quote is
        // found at 10, so mid(5, 5) gives /home. Text after the closing quote is ignored.
        const qsizetype q = reply.indexOf('"', 5);
        dir = q < 0 ? reply.mid(5) : reply.mid(5, q - 5);
      }
      // A refused PWD leaves dir empty and so clears CurrentDir, while a missing reply returned
      // earlier and kept it. k gets the name with any trailing separator still on it.
      CurrentDir = ExtractDir(dir);
      k(dir);
    });
  });
}

void TKavoFTPClient::cmdTYPE(QChar type, KB k) {
  Simple(QString("TYPE ") + type, QString("TYPE ") + type, true, Is2, QString(), k);
}

void TKavoFTPClient::cmdQUIT(KB k) {
  Simple("QUIT", "QUIT", false, ShortOr2, "~>Error (QUIT) Logging Out", [this, k](bool ok) {
    // The connection is closed whatever the server answered, even when QUIT could not be sent.
    CloseControl();
    k(ok);
  });
}

void TKavoFTPClient::cmdGUARDIAN(KB k) {
  Simple("GUARDIAN", "GUARDIAN", false, ShortOr2, "~>Error (GUARDIAN) Setting to Guardian Environment", k,
         [this](const QString&) { guardian_ = true; });
}

void TKavoFTPClient::cmdOSS(KB k) {
  Simple("OSS", "OSS", false, ShortOr2, "~>Error (OSS) Setting to OSS Environment", k,
         [this](const QString&) { guardian_ = false; });
}

void TKavoFTPClient::cmdDELETEFILE(const QString& name, KB k) {
  Simple("DELE " + name, "DELE " + name, false, Is2, "~>Error (DELE) Deleting file : " + name, k);
}

void TKavoFTPClient::cmdMKDIR(const QString& dir, KB k) {
  Simple("MKD " + dir, "MKD " + dir, false, Is2, "~>Error (MKD) Making Directory : " + dir, k);
}

void TKavoFTPClient::cmdRENAME(const QString& from, const QString& to, KB k) {
  // RNFR succeeds with a 3xx code (350), which means the server waits for the new name. RNTO must
  // follow directly, with no other command between them.
  Simple("RNFR " + from, "RNFR " + from, false, [](const QString& r) { return First(r) == '3'; },
         "~>Error (RNFR) Renaming File from : " + from, [this, to, k](bool ok) {
           if (!ok) return k(false);
           Simple("RNTO " + to, "RNTO " + to, false, Is2, "~>Error (RNTO) Renaming File to : " + to, k);
         });
}

// Auto is sent as 'A', the same as ASCII.
void TKavoFTPClient::SelectXferType(KB k) { cmdTYPE(DataType == TTxTypes::Binary ? 'I' : 'A', k); }

// ------------------------------------------------------------ public operations

#define KAVO_FTP_NEEDS_ARGS(...)                                                        \
  for (const QString& a : {__VA_ARGS__})                                                \
    if (!KavoFTPArgumentSafe(a)) {                                                      \
      SetInfo("~>Error a name holds a line break or NUL : refused");                    \
      return Finish(false);                                                             \
    }

void TKavoFTPClient::QUIT() {
  if (!Begin(OpQUIT)) return;
  cmdQUIT([this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::CWD(const QString& dir) {
  if (!Begin(OpCWD)) return;
  // Stands after Begin because a refusal has to end through Finish; otherwise busy_ would stay set
  // and block later operations.
  KAVO_FTP_NEEDS_ARGS(dir);
  cmdCWD(dir, [this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::CDUP() {
  if (!Begin(OpCDUP)) return;
  cmdCDUP([this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::PWD() {
  if (!Begin(OpPWD)) return;
  cmdPWD([this](const QString& dir) { Finish(!dir.isEmpty(), dir); });
}

void TKavoFTPClient::LIST(const QString& dir) {
  if (!Begin(OpLIST)) return;
  KAVO_FTP_NEEDS_ARGS(dir);
  cmdLIST(dir.isEmpty() ? CurrentDir : dir, [this](const QString& text) { Finish(!text.isEmpty(), text); });
}

void TKavoFTPClient::GET(const QString& remote, const QString& local) {
  if (!Begin(OpGET)) return;
  KAVO_FTP_NEEDS_ARGS(remote);
  cmdGET(remote, local, [this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::PUT(const QString& local, const QString& remote) {
  if (!Begin(OpPUT)) return;
  KAVO_FTP_NEEDS_ARGS(remote);
  cmdPUT(local, remote, [this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::DELETEFILE(const QString& remote) {
  if (!Begin(OpDELETEFILE)) return;
  KAVO_FTP_NEEDS_ARGS(remote);
  cmdDELETEFILE(remote, [this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::MKDIR(const QString& dir) {
  if (!Begin(OpMKDIR)) return;
  KAVO_FTP_NEEDS_ARGS(dir);
  cmdMKDIR(dir, [this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::RENAMEFILE(const QString& oldName, const QString& newName) {
  if (!Begin(OpRENAMEFILE)) return;
  // Both names are checked before RNFR goes out, so a bad new name cannot leave a rename half
  // done.
  KAVO_FTP_NEEDS_ARGS(oldName, newName);
  cmdRENAME(oldName, newName, [this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::GUARDIAN() {
  if (!Begin(OpGUARDIAN)) return;
  cmdGUARDIAN([this](bool ok) { Finish(ok); });
}

void TKavoFTPClient::OSS() {
  if (!Begin(OpOSS)) return;
  cmdOSS([this](bool ok) { Finish(ok); });
}

#undef KAVO_FTP_NEEDS_ARGS
