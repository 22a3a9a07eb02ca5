// A tiny monitor-server stand-in for the screen saver's tests: it answers the
// requests 207 and 204 with blocks in the server's layouts, built from the
// figures the test sets, and every other code with the server's "not
// recognized" error reply.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class QTcpServer;
class QTcpSocket;

struct CannedProcess {
  int Cpu = 0, Pin = 0;
  QString Name;        // "$ZSSP" or blank
  int Priority = 150;
  bool Privileged = false, ReadyList = false, PageFault = false;
  QString Busy = "000.0";  // 5 characters, one decimal
  QString Object;      // short object name
};

class CannedServer : public QObject {
 public:
  explicit CannedServer(QObject* parent = nullptr);
  // Listens on the loopback address; the port, 0 when it failed.
  int Listen(int port = 0);

  // state '1' with a busy %, or a state without one ('0' no record, '2'..'5').
  void SetCpu(int cpu, char state, int busy = 0);
  void SetProcesses(const QList<CannedProcess>& p) { procs_ = p; }
  // A non-empty text answers every request with that error (indicator '2').
  void SetError(const QString& text) { error_ = text; }
  int Requests(int code) const { return counts_.value(code); }
  int Connections() const { return connections_; }
  void DropClients();
  // Stops listening and drops the clients.
  void Close();

  // The reply blocks as the server writes them.
  QByteArray Reply207(const QByteArray& request) const;
  QByteArray Reply204(const QByteArray& request) const;
  static QByteArray ErrorReply(const QByteArray& request, char indicator, const QString& text);

 private:
  void Serve(QTcpSocket* s);
  QByteArray Answer(const QByteArray& request);

  QTcpServer* server_;
  QList<QTcpSocket*> clients_;
  char state_[16];
  int busy_[16];
  QList<CannedProcess> procs_;
  QString error_;
  QMap<int, int> counts_;
  int connections_ = 0;
};
