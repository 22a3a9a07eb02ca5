// A tiny monitor-server stand-in for the screen saver's tests.
#include "tools/sskavo/tests/canned_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// Answers length-framed requests on loopback TCP with fixed-layout text blocks. Serve gathers a
// client's bytes, cuts them at the six-digit prefix and hands each body to Answer, which counts
// the request code and picks Reply207, Reply204 or ErrorReply. Those start from Block, which
// echoes the head of the request, and then overwrite single fields by offset through Num and Text.
// The figures are read when a reply is built, so a changed setting shows in the next answer.
void Num(QByteArray& b, int off, int w, long long v) {
  // Truncation keeps the first w characters (1234 in a field of 3 becomes "123"), so the field
  // width holds and later offsets never shift.
  QByteArray t = QByteArray::number(v).rightJustified(w, '0', true);
  b.replace(off, w, t);
}

void Text(QByteArray& b, int off, int w, const QString& s) {
  QByteArray t = s.toLatin1().left(w).leftJustified(w, ' ');
  b.replace(off, w, t);
}

// A reply block: the first n request bytes, the header fields of a single
// complete reply, blanks after them, "<" last.
QByteArray Block(const QByteArray& request, int length, int n) {
  QByteArray b(length, ' ');
  b.replace(0, int(std::min<qsizetype>(n, request.size())), request.left(n));
  // Replaces the request's own length, just echoed into these bytes, with the reply's.
  Num(b, 0, 6, length);
  Num(b, 18, 6, 200);
  b[34] = '0';
  b[35] = '2';
  b[36] = ' ';
  b[37] = 'T';
  b[38] = 'F';
  Text(b, 39, 5, "");
  b[44] = '0';
  Num(b, 107, 6, n);
  Text(b, 113, 80, "");
  b[length - 1] = '<';
  return b;
}

}  // namespace

CannedServer::CannedServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  for (int c = 0; c < 16; ++c) {
    state_[c] = '0';
    busy_[c] = 0;
  }
  connect(server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = server_->nextPendingConnection()) Serve(s);
  });
}

int CannedServer::Listen(int port) {
  // Port 0 lets the system pick a free port, which is why the real number is read back from the
  // server.
  if (!server_->listen(QHostAddress::LocalHost, quint16(port))) return 0;
  return server_->serverPort();
}

void CannedServer::SetCpu(int cpu, char state, int busy) {
  state_[cpu] = state;
  busy_[cpu] = busy;
}

void CannedServer::DropClients() {
  for (QTcpSocket* s : clients_) s->abort();
}

void CannedServer::Serve(QTcpSocket* s) {
  ++connections_;
  clients_ << s;
  // Holds a partial frame between readyRead signals; the disconnected handler frees it.
  auto* buf = new QByteArray;
  connect(s, &QTcpSocket::readyRead, this, [this, s, buf] {
    buf->append(s->readAll());
    while (buf->size() > 6) {
      bool ok = false;
      int len = buf->left(6).toInt(&ok);
      if (!ok || len < 6 || len > 30006) {
        // The abort runs the disconnected handler at once and that deletes buf, so nothing may
        // touch buf after it.
        s->abort();
        return;
      }
      if (buf->size() < len) break;
      QByteArray req = buf->mid(6, len - 6);
      buf->remove(0, len);
      QByteArray reply = Answer(req);
      // A request that is too short or has an unreadable code gets no answer, and the connection
      // stays open.
      if (reply.isEmpty()) continue;
      // The prefix counts its own six digits: a 4362-byte block goes out as 004368.
      QByteArray frame = QByteArray::number(reply.size() + 6).rightJustified(6, '0') + reply;
      s->write(frame);
    }
  });
  connect(s, &QTcpSocket::disconnected, this, [this, s, buf] {
    clients_.removeAll(s);
    delete buf;
    s->deleteLater();
  });
}

void CannedServer::Close() {
  server_->close();
  DropClients();
}

QByteArray CannedServer::Answer(const QByteArray& request) {
  if (request.size() < 24) return {};
  bool ok = false;
  int code = request.mid(12, 6).toInt(&ok);
  if (!ok) return {};
  ++counts_[code];
  QByteArray req = request.leftJustified(200, ' ');
  // Tested after the count, so requests answered with an error still show in Requests.
  if (!error_.isEmpty()) return ErrorReply(req, '2', error_);
  if (code == 207) return Reply207(request);
  if (code == 204) return Reply204(request);
  return ErrorReply(req, '2', "The server did not recognize the request (submsgnbr)");
}

QByteArray CannedServer::Reply207(const QByteArray& request) const {
  QByteArray b = Block(request, 4362, 240);
  int n = 0, sum = 0, up = 0, highest = 0;
  for (int c = 0; c < 16; ++c) {
    // Each CPU has 24 bytes, a state character and then three busy digits; CPU 2 starts at 357.
    const int o = 309 + 24 * c;
    b[o] = state_[c];
    Num(b, o + 1, 3, state_[c] == '1' ? busy_[c] : 0);
    if (state_[c] == '1' || state_[c] == '2') ++n;
    if (state_[c] == '1') {
      sum += busy_[c];
      ++up;
    }
    if (state_[c] != '0') highest = c;
  }
  Num(b, 241, 2, n);
  Text(b, 243, 2, "03");
  Text(b, 245, 11, "n/a");
  Text(b, 256, 30, "STARTED");
  Num(b, 286, 20, 0);
  // Only CPUs in state 1 enter the average, in whole numbers: 85, 0 and 100 give 61.
  Num(b, 306, 3, up ? sum / up : 0);
  Num(b, 693, 5, 1);
  Num(b, 698, 5, 1);
  Num(b, 703, 5, 10);
  for (int c = 0; c < 16; ++c) Num(b, 710 + 218 * c, 2, 0);
  Num(b, 4280, 5, highest);
  b[4285] = 'T';
  Num(b, 4286, 5, 0);
  return b;
}

QByteArray CannedServer::Reply204(const QByteArray& request) const {
  QByteArray b = Block(request, 8290, 246);
  b[246] = ' ';
  // Thirty rows of 268 bytes from 249 end at 8288, just before the closing "<" at 8289.
  const int n = int(std::min<qsizetype>(procs_.size(), 30));
  Num(b, 247, 2, n);
  for (int r = 0; r < n; ++r) {
    const CannedProcess& p = procs_[r];
    const int o = 249 + 268 * r;
    b[o] = 'P';
    Num(b, o + 1, 2, p.Cpu);
    Num(b, o + 3, 5, p.Pin);
    Text(b, o + 8, 8, p.Name);
    Text(b, o + 16, 2, "02");
    Num(b, o + 18, 5, p.Priority);
    Num(b, o + 23, 5, p.Priority);
    b[o + 28] = p.Privileged ? 'T' : 'F';
    b[o + 29] = p.ReadyList ? 'T' : 'F';
    b[o + 30] = p.PageFault ? 'T' : 'F';
    b[o + 31] = 'F';
    b[o + 32] = 'F';
    b[o + 33] = '1';
    Text(b, o + 34, 3, "000");
    Text(b, o + 37, 5, p.Busy);
    Text(b, o + 76, 8, p.Object);
  }
  return b;
}

QByteArray CannedServer::ErrorReply(const QByteArray& request, char indicator, const QString& text) {
  QByteArray b = Block(request, 200, 200);
  b[44] = indicator;
  Text(b, 113, 80, text);
  return b;
}
