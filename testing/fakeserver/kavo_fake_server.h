// A fake monitor server for client tests: listens on loopback, cuts the
// client's frames into requests and answers handshake (201), changing system
// figures (207) and logon (240) from fixture replies laid out as the real
// server writes them. Tests can replace the answer of any request code, keep
// the server silent, drop its clients, and stop and start it on the same port.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <array>
#include <functional>

#include "testing/fakeserver/kavo_fake_alarms.h"
#include "testing/fakeserver/kavo_fake_replies.h"

class QTcpServer;
class QTcpSocket;

class TKavoFakeServer : public QObject {
  Q_OBJECT
 public:
  explicit TKavoFakeServer(QObject* parent = nullptr);
  ~TKavoFakeServer() override;

  // Port 0 picks a free port. False when it cannot listen.
  bool Listen(quint16 port = 0);
  void Close();  // stops listening and drops every client
  void DropClients();
  quint16 Port() const { return port_; }

  // Logon accepted for this user and password (each compared after decoding
  // the transport form); any other pair is refused. Without a user every
  // logon is refused.
  // An accepted logon answers the user's group and user numbers.
  void SetUser(const QString& user, const QByteArray& password, int group = 255, int member = 255) {
    user_ = user;
    password_ = password;
    group_ = group;
    member_ = member;
  }
  void SetSilent(bool s) { silent_ = s; }
  // Fixture fields.
  QString node_name = "\\FAKE1";
  QString buffer_version = "19.72";
  QString server_version = "3.55";
  int max_cpu = 3;
  bool threads_free = true;
  // The handshake's trace-log and alarms flags ("T" at 389 and 390; blank
  // when off).
  bool trace_flag = false, alarms_flag = false;

  // The monitored system behind the CPU, TMF and process requests (202, 205,
  // 208, 209, 330, 381, and 207 when model_207 is set): CPU k answers from
  // cpus[k] while k <= max_cpu; the process lists are filtered and sorted by
  // the request's selection as the server does.
  std::array<kavo_fake::CpuEntity, 16> cpus;
  QList<kavo_fake::TopRow> processes, started, stopped;
  kavo_fake::TmfSystem tmf;
  bool model_207 = false;
  // The alarm model answering 400 to 413 (the handshake's alarm flag is
  // separate); Push writes a block of it to every client.
  TKavoFakeAlarms alarms;
  void Push(const QByteArray& block);
  // The rows request 381 or 204 would answer for a selection ("FF", "01", "00").
  QList<kavo_fake::TopRow> TopRows(const QByteArray& cpu, const QByteArray& type, const QByteArray& column,
                                   bool* bad_cpu, bool* nothing) const;

  // Own answer for a request code: the frames (each the whole byte string
  // written, length field included) to write for the request.
  using Answer = std::function<QList<QByteArray>(const QByteArray& request)>;
  void SetAnswer(int code, Answer a) { answers_[code] = std::move(a); }

  // Every request received, in order, as the client sent it.
  const QList<QByteArray>& Requests() const { return requests_; }
  int CountOf(int code) const;
  int Clients() const { return int(clients_.size()); }
  int Connections() const { return connections_; }

  // Fixture replies, for tests that build their own answers.
  QByteArray Reply201(const QByteArray& request) const;
  QByteArray Reply207(const QByteArray& request) const;
  QByteArray Reply240(const QByteArray& request) const;
  // Answers of the model above.
  QByteArray ReplyModel(int code, const QByteArray& request) const;
  // A reply block: the first n bytes of the request, header fields set,
  // blank data to length, "<" last.
  static QByteArray ReplyBlock(const QByteArray& request, int length, int n, char aio = '0', char stream = '2');
  static QByteArray Frame(const QByteArray& body);

 signals:
  void RequestReceived(int code);

 private:
  void OnConnection();
  void OnRead(QTcpSocket* s);
  void Answer1(QTcpSocket* s, const QByteArray& request);

  QTcpServer* server_;
  QList<QTcpSocket*> clients_;
  QMap<QTcpSocket*, QByteArray> buffers_;
  QMap<int, Answer> answers_;
  QList<QByteArray> requests_;
  quint16 port_ = 0;
  QString user_;
  QByteArray password_;
  int group_ = 255, member_ = 255;
  bool silent_ = false;
  int connections_ = 0;
};
