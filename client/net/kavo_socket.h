// The client's connection to the monitor server: one TCP client socket that
// writes each request as a length-prefixed frame, cuts the received stream
// into frames and messages, checks every header, restores the bytes a packed
// block left out by repetition, brings every header to 200 bytes and hands
// each message to its owner.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

// Frame and message cutting without the socket (the socket feeds it).
class TKavoDeblocker {
 public:
  // Messages are handed to deliver, with the header brought to 200 bytes;
  // deliver answers false when the connection went away meanwhile, which ends
  // the cutting. Process answers 0, or the protocol error that stopped it.
  using Deliver = std::function<bool(const QByteArray&)>;

  void Reset() { buffer_.clear(); }
  void Append(const char* data, qint64 n) { buffer_.append(data, n); }
  int Process(const Deliver& deliver);
  qsizetype Pending() const { return buffer_.size(); }

  // One frame body (the messages behind the length field).
  static int DeblockBody(const QByteArray& body, const Deliver& deliver);
  // Header normalisation of one message; 0 or a protocol error.
  static int AdjustHeader(const QByteArray& m, QByteArray* out);

 private:
  QByteArray buffer_;
};

class TKavoSocket : public QObject {
  Q_OBJECT
 public:
  explicit TKavoSocket(QObject* owner = nullptr);
  ~TKavoSocket() override;

  QString HostAddr() const { return host_addr_; }
  void SetHostAddr(const QString& a) { host_addr_ = a; }
  int HostPort() const { return host_port_; }
  void SetHostPort(int p) { host_port_ = p; }
  bool IsActive() const { return is_active_; }
  bool IsOpening() const { return is_opening_; }
  bool IsReadyToStop() const { return is_ready_to_stop_; }
  QString SysName() const { return sys_name_; }
  void SetSysName(const QString& n) { sys_name_ = n; }
  int Tag() const { return tag_; }
  void SetTag(int t) { tag_ = t; }
  bool TagBoolean() const { return tag_boolean_; }
  void SetTagBoolean(bool b) { tag_boolean_ = b; }
  int BufferLenNow() const { return int(deblock_.Pending()); }
  int BufferLenMax() const { return buffer_len_max_; }
  int RecvBufSize() const { return recv_buf_size_; }
  int SendBufSize() const { return send_buf_size_; }
  QString SysAddrPort() const { return sys_addr_port_; }
  // The client socket is connected.
  bool IsOpen() const;

  void Connect();
  void DisConnect();
  // Sends one frame; false when nothing was sent (empty, too long, down).
  bool SendMsg(const char* buffer, int length);
  bool SendStr(const QByteArray& text);

  void SetisChangingPtr(bool* p) { is_changing_ = p ? p : &own_changing_; }
  bool GetisChanging() const { return *is_changing_; }
  bool* isChangingPtr() const { return is_changing_; }
  void SetisChanging(bool v) { *is_changing_ = v; }

  static QString Get_ErrorText(int code);
  // Winsock number of a Qt socket error.
  static int WinsockCode(int qt_error, bool opening);

 signals:
  void OnChange(TKavoSocket* sender);
  void OnConnect(TKavoSocket* sender);
  void OnDisconnect(TKavoSocket* sender);
  void OnError(TKavoSocket* sender, int code, const QString& text);
  void OnMsgRecv(TKavoSocket* sender, const QByteArray& message);

 private:
  void Sockt_OnConnect();
  void Sockt_OnDisconnect();
  void Sockt_OnError(int qt_error);
  void Sockt_OnRead();
  void Sockt_KavoError(int code);

  QTcpSocket* sockt_;
  TKavoDeblocker deblock_;
  QString host_addr_, sys_name_, sys_addr_port_;
  int host_port_ = 0;
  bool is_active_ = false, is_opening_ = false, is_ready_to_stop_ = false;
  int tag_ = 0;
  bool tag_boolean_ = false;
  int buffer_len_max_ = 0, recv_buf_size_ = 0, send_buf_size_ = 0;
  bool in_read_ = false;
  int pending_reads_ = 0;
  bool own_changing_ = false;
  bool* is_changing_ = &own_changing_;
};
