// TKavoTelnet: a telnet client session on QTcpSocket. It negotiates ECHO,
// SGA, TTYPE (answering "VT100") and NAWS, strips the commands out of the
// host's data and doubles 0xFF in what it sends. Telnet is cleartext: the
// session stores nothing of what passes through it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

class TKavoTelnet : public QObject {
  Q_OBJECT
 public:
  enum : unsigned char { kIAC = 255, kDONT = 254, kDO = 253, kWONT = 252, kWILL = 251, kSB = 250, kSE = 240 };
  enum : unsigned char { kOptEcho = 1, kOptSga = 3, kOptTType = 24, kOptNaws = 31 };
  static constexpr int kMaxSubneg = 512;  // longer subnegotiations are dropped

  explicit TKavoTelnet(QObject* parent = nullptr);
  ~TKavoTelnet() override;

  // The port as a number or a service name of the system's services ("telnet").
  // Returns 0 and sets the reason when it is neither.
  static quint16 ResolvePort(const QString& port, QString* reason);

  // Opens a session; a port or host that cannot be used ends in SessionClosed with the reason.
  void Connect(const QString& host, const QString& port);
  void Disconnect();
  bool IsConnected() const;
  // Data for the host (0xFF doubled).
  void Send(const QByteArray& data);
  // The window size, sent now when the host accepted NAWS and again on every change.
  void SetWindowSize(int cols, int rows);
  // Asks the host to stop (on) or start (off) echoing.
  void RequestLocalEcho(bool on);
  // True while the host does not echo, so the terminal must.
  bool LocalEcho() const { return !remote_echo_; }
  QString TerminalType() const { return ttype_; }
  void SetTerminalType(const QString& t) { ttype_ = t; }
  QString LastError() const { return last_error_; }

  // The parser on its own (tests feed it directly).
  void Receive(const QByteArray& bytes);

 signals:
  void SessionConnected();
  // reason: "" for an orderly close.
  void SessionClosed(const QString& reason);
  void LocalEchoChanged(bool local_echo);
  void DataReceived(const QByteArray& data);
  // Bytes to the socket (commands and data), for tests of the parser.
  void Written(const QByteArray& bytes);

 private:
  void Write(const QByteArray& b);
  void Command(unsigned char verb, unsigned char opt);
  void OnOption(unsigned char verb, unsigned char opt);
  void OnSubneg(const QByteArray& sb);
  void SendNaws();
  void Closed(const QString& reason);

  QTcpSocket* sock_ = nullptr;
  enum class St { Data, Iac, Verb, Sb, SbIac } st_ = St::Data;
  unsigned char verb_ = 0;
  QByteArray sb_;
  bool sb_overflow_ = false;
  bool remote_echo_ = false, naws_on_ = false, open_ = false;
  bool active_ = false;  // from Connect to SessionClosed
  bool asked_echo_ = false;
  int cols_ = 80, rows_ = 25;
  QString ttype_ = "VT100";
  QString last_error_;
};
