// A fake monitor server for client tests.
#include "testing/fakeserver/kavo_fake_server.h"

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <cctype>

#include "client/net/kavo_transport.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

// Plays the monitor server on a local TCP port. OnConnection registers each socket, OnRead
// collects its bytes, splits them into frames and the frames into requests, records and signals
// each request, and hands it to Answer1 unless the server is silent. Answer1 picks a registered
// handler, a built-in reply or an error block and writes the frames back. The CPU and process data
// filled in here is read anew for each model reply, so a change shows in the next answer.
TKavoFakeServer::TKavoFakeServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &TKavoFakeServer::OnConnection);
  // Busy rises from 10 on CPU 0 to 85 on CPU 15, so with this data the busiest CPU is the highest
  // one in use.
  for (int k = 0; k < 16; ++k) {
    kavo_fake::CpuEntity& e = cpus[size_t(k)];
    e.cpu = k;
    e.busy = 10 + 5 * k;
    e.idle = 100 - e.busy;
    e.name = "CPU" + QByteArray::number(k);
  }
  auto row = [](int cpu, int pin, const char* name, int cls, double busy, const char* obj) {
    kavo_fake::TopRow r;
    r.cpu = cpu;
    r.pin = pin;
    r.name = name;
    r.cls = cls;
    r.cur_pri = r.init_pri = 150;
    r.busy = busy;
    r.mem_mb = 12.5;
    r.short_object = obj;
    r.object = "$SYSTEM.SYSTEM." + QByteArray(obj);
    r.login = "SUPER.SUPER";
    r.home_term = "$ZHOME";
    r.ancestor = "$ZPM";
    r.created = "20240102030405";
    return r;
  };
  // The sample has a named process, a disk process and an unnamed one, each on its own CPU and
  // with its own busy figure, so filters and sort order give distinct results.
  processes = {row(1, 300, "$KAVO", 2, 41.5, "JQKAVO"), row(0, 120, "$DATA", 3, 7.0, "TSYSDP2"),
               row(2, 455, "", 2, 3.5, "TACL")};
  started = {row(0, 501, "$NEW", 2, 0, "TACL")};
  started[0].created = "20240102030500";
  stopped = {row(3, 77, "$OLD", 2, 0, "FUP")};
  stopped[0].stopped = "20240102030600";
}

TKavoFakeServer::~TKavoFakeServer() { Close(); }

bool TKavoFakeServer::Listen(quint16 port) {
  if (!server_->listen(QHostAddress::LocalHost, port)) return false;
  // With port 0 the system chooses a free port, so the real number is read back from the listener.
  port_ = server_->serverPort();
  return true;
}

void TKavoFakeServer::Close() {
  // The listener closes first, so no new client can join while the present ones are dropped.
  server_->close();
  DropClients();
}

void TKavoFakeServer::DropClients() {
  for (QTcpSocket* s : clients_) {
    // The signals are cut before abort(), which would otherwise emit disconnected and let the
    // handler of OnConnection change clients_ during this loop.
    s->disconnect(this);
    s->abort();
    s->deleteLater();
  }
  clients_.clear();
  buffers_.clear();
}

// Counts over all recorded requests, answered or not; one with an unreadable code counts as -1.
int TKavoFakeServer::CountOf(int code) const {
  int n = 0;
  for (const QByteArray& r : requests_)
    if (NumFieldOr(r, kHdrSubMsgNbr, 6, -1) == code) ++n;
  return n;
}

void TKavoFakeServer::OnConnection() {
  // One newConnection signal can stand for several waiting sockets, so the queue is emptied each
  // time.
  while (QTcpSocket* s = server_->nextPendingConnection()) {
    ++connections_;
    clients_ << s;
    connect(s, &QTcpSocket::readyRead, this, [this, s] { OnRead(s); });
    connect(s, &QTcpSocket::disconnected, this, [this, s] {
      clients_.removeAll(s);
      buffers_.remove(s);
      s->deleteLater();
    });
  }
}

void TKavoFakeServer::OnRead(QTcpSocket* s) {
  QByteArray& b = buffers_[s];
  b += s->readAll();
  // A frame is six digits of length, which count themselves, and then the body: a 200-byte body
  // comes as "000206". Several frames may arrive in one read.
  while (b.size() > 6) {
    long long len;
    if (!NumField(b, 0, 6, &len) || len < 6 || len > 30006) {
      s->abort();  // a broken stream ends the connection
      return;
    }
    // An incomplete frame stays in the buffer until more bytes arrive.
    if (b.size() < len) return;
    QByteArray body = b.mid(6, len - 6);
    b.remove(0, len);
    int o = 0;
    // A body can hold several requests back to back, each starting with its own length. A bad
    // length here drops only the rest of this body, while a bad frame length above ends the
    // connection.
    while (o + 24 <= body.size()) {
      long long ml;
      if (!NumField(body, o, 6, &ml) || ml < 24 || ml > body.size() - o) break;
      QByteArray req = body.mid(o, ml);
      o += int(ml);
      // Recording and signalling come before the silent check, so a test can see requests that get
      // no answer.
      requests_ << req;
      int code = int(NumFieldOr(req, kHdrSubMsgNbr, 6, -1));
      emit RequestReceived(code);
      if (!silent_) Answer1(s, req);
    }
  }
}

// Takes a block without its frame length and sends it to every connected client, even when the
// server is silent.
void TKavoFakeServer::Push(const QByteArray& block) {
  if (block.isEmpty()) return;
  for (QTcpSocket* s : clients_) s->write(Frame(block));
}

QByteArray TKavoFakeServer::Frame(const QByteArray& body) {
  QByteArray f(6, '0');
  PutNum(f, 0, 6, body.size() + 6);
  return f + body;
}

// Echoes the first n bytes of the request and then sets the header fields over them, so the
// request's own values do not remain there. A request shorter than n leaves blanks. The length
// must be at least n, and the last byte is reserved for the closing '<'; reply builders must write
// their fields, and any error, after this call.
QByteArray TKavoFakeServer::ReplyBlock(const QByteArray& request, int length, int n, char aio, char stream) {
  QByteArray r(length, ' ');
  QByteArray req = request.left(n);
  memcpy(r.data(), req.constData(), size_t(std::min<qsizetype>(req.size(), n)));
  PutNum(r, kHdrMsgLength, 6, length);
  PutNum(r, kHdrHeaderLength, 6, 200);
  r[kHdrFlagAio] = aio;
  r[kHdrFlagStream] = stream;
  r[kHdrDirected] = ' ';
  r[kHdrFirstResponse] = 'T';
  r[kHdrRepetitionUsed] = 'F';
  PutText(r, kHdrRepetitionLen, 5, "");
  r[kHdrErrorIndicator] = '0';
  PutNum(r, kHdrResendLength, 6, n);
  PutText(r, kHdrErrorText, 80, "");
  r[length - 1] = '<';
  return r;
}

namespace {
// The format gives 17 digits down to the millisecond, and three zeros bring it to 20.
QByteArray DateTime20(const QDateTime& t) { return t.toString("yyyyMMddhhmmsszzz").toLatin1() + "000"; }
}  // namespace

QByteArray TKavoFakeServer::Reply201(const QByteArray& request) const {
  QByteArray r = ReplyBlock(request, 786, 240);
  QDateTime now = QDateTime::currentDateTime();
  PutText(r, 241, 8, node_name.toLatin1());
  PutText(r, 249, 5, buffer_version.toLatin1());
  PutText(r, 254, 6, "L01.00");
  PutText(r, 260, 5, server_version.toLatin1());
  PutText(r, 265, 8, "123456");
  PutText(r, 357, 30, "Fake monitored system");
  // The 38 bytes from 391 to 428 are all set to 'F'; the two flags before them, at 389 and 390,
  // stay blank unless switched on.
  PutText(r, 391, 38, QByteArray(38, 'F'));
  if (trace_flag) r[389] = 'T';
  if (alarms_flag) r[390] = 'T';
  PutText(r, 429, 3, "+01");
  PutText(r, 432, 20, DateTime20(now.addDays(-3)));
  PutText(r, 452, 20, DateTime20(now.addDays(-30)));
  PutNum(r, 472, 10, 42);
  PutNum(r, 482, 5, max_cpu);
  PutText(r, 487, 20, DateTime20(now));
  r[507] = threads_free ? 'T' : 'F';
  PutText(r, 508, 5, "00002");
  PutText(r, 513, 40, "Busy percent");
  PutText(r, 553, 2, "02");
  PutText(r, 555, 5, "00028");
  PutText(r, 560, 40, "Busy percent");
  PutText(r, 600, 2, "03");
  PutText(r, 602, 5, "+0100");
  return r;
}

// The fixed answer to 207, used while model_207 is off. It takes nothing from cpus or processes;
// only max_cpu and the clock change it.
QByteArray TKavoFakeServer::Reply207(const QByteArray& request) const {
  QByteArray r = ReplyBlock(request, 4362, 240);
  PutNum(r, 241, 2, max_cpu + 1);
  PutText(r, 243, 2, "09");
  PutText(r, 245, 11, "00001234.56");
  PutText(r, 256, 30, "STARTED");
  PutText(r, 286, 20, DateTime20(QDateTime::currentDateTime()));
  PutNum(r, 306, 3, 20);
  for (int c = 0; c < 16; ++c) {
    // max_cpu is the highest CPU number, not a count, hence the + 1 above. CPUs beyond it get
    // state '0', zero busy and no rows.
    bool up = c <= max_cpu;
    r[309 + 24 * c] = up ? '1' : '0';
    PutNum(r, 310 + 24 * c, 3, up ? 10 + 5 * c : 0);
    PutNum(r, 710 + 218 * c, 2, up ? 2 : 0);
    if (!up) continue;
    for (int k = 0; k < 2; ++k) {
      int at = 712 + 218 * c + 36 * k;
      PutNum(r, at, 2, c);
      PutNum(r, at + 2, 5, 100 + k);
      PutText(r, at + 7, 8, k == 0 ? "$KAVO" : "$ZTC0");
      PutText(r, at + 15, 5, k == 0 ? "012.5" : "003.0");
      PutText(r, at + 20, 8, k == 0 ? "JQKAVO" : "TCPIP");
      PutNum(r, at + 28, 5, 150 + k);
    }
  }
  PutNum(r, 693, 5, 1);
  PutNum(r, 698, 5, 2);
  PutNum(r, 703, 5, 10);
  PutNum(r, 4280, 5, max_cpu);
  r[4285] = 'T';
  PutNum(r, 4286, 5, 12);
  return r;
}

// Selects and sorts the process rows for 204 and 381. An empty list has three meanings: with
// bad_cpu the caller sends an error, with nothing it sends a block without even a count, and with
// neither flag a reply that counts zero rows.
QList<kavo_fake::TopRow> TKavoFakeServer::TopRows(const QByteArray& cpu, const QByteArray& type,
                                                  const QByteArray& column, bool* bad_cpu, bool* nothing) const {
  *bad_cpu = *nothing = false;
  QList<kavo_fake::TopRow> out;
  int t = type.toInt(), col = column.toInt();
  // The column matters only for types 1 to 3, where 0, 1, 3 and 4 are accepted, but not 4 with
  // type 3. An unreadable number reads as 0, so a blank type selects nothing while a blank column
  // is accepted.
  if (t < 1 || t > 7 || (t <= 3 && (col == 2 || col < 0 || col > 4)) || (t == 3 && col == 4)) {
    *nothing = true;
    return out;
  }
  int want = -1;
  // "FE" means the busiest CPU up to max_cpu. On a tie the lowest number wins, and if all are at
  // zero the list is empty without a flag. "FF" leaves want at -1, which lets every CPU pass.
  if (cpu == "FE") {
    int best = -1;
    for (int k = 0; k <= max_cpu && k < 16; ++k)
      if (cpus[size_t(k)].busy > 0 && (best < 0 || cpus[size_t(k)].busy > cpus[size_t(best)].busy)) best = k;
    if (best < 0) return out;
    want = best;
  } else if (cpu != "FF") {
    bool ok = false;
    want = cpu.toInt(&ok);
    // toInt alone would accept a sign or a leading blank, so the first character must be a digit
    // too. A number above max_cpu but not above 15 is no error here.
    if (!ok || cpu.size() != 2 || !isdigit(uchar(cpu[0])) || want > 15) {
      *bad_cpu = true;
      return out;
    }
  }
  for (const kavo_fake::TopRow& r : processes) {
    if (want >= 0 && r.cpu != want) continue;
    if ((t == 2 && r.cls != 2) || (t == 3 && r.cls != 3) || (t == 4 && r.cls != 4)) continue;
    if ((t == 5 && r.cur_pri == r.init_pri) || (t == 6 && !r.inspect) || (t == 7 && !r.suspended)) continue;
    if (t <= 3 && ((col == 3 && !r.ready) || (col == 4 && !r.faulting))) continue;
    out << r;
  }
  // Descending by memory for column 1 of types 1 to 3, otherwise by busy. The stable sort keeps
  // equal rows in the order of processes.
  std::stable_sort(out.begin(), out.end(), [col, t](const kavo_fake::TopRow& a, const kavo_fake::TopRow& b) {
    return t <= 3 && col == 1 ? a.mem_mb > b.mem_mb : a.busy > b.busy;
  });
  return out;
}

QByteArray TKavoFakeServer::ReplyModel(int code, const QByteArray& req) const {
  // Padding lets the fixed offsets below be read from a short request as blanks; the replies still
  // echo the request as it came.
  QByteArray q = req.leftJustified(248, ' ');
  auto cpu_of = [&](int* cpu) {
    bool ok = false;
    *cpu = q.mid(200, 2).toInt(&ok);
    return ok && isdigit(uchar(q[200])) && isdigit(uchar(q[201])) && *cpu <= max_cpu && *cpu < 16;
  };
  int cpu = 0;
  switch (code) {
    case 202: {
      if (!cpu_of(&cpu)) return kavo_fake::ReplyBadCpu(req, 1986, 242);
      kavo_fake::CpuEntity e = cpus[size_t(cpu)];
      // The entry is a copy, and its number is set to the CPU asked for, whatever the entry in
      // cpus holds.
      e.cpu = cpu;
      return kavo_fake::Reply202(req, e);
    }
    case 209:
      if (!cpu_of(&cpu)) return kavo_fake::ReplyBadCpu(req, 316, 242);
      // The figures depend on the CPU so that replies can be told apart: CPU 2 gives 1.00, 0.02
      // and 3.00.
      return kavo_fake::Reply209(req, 0.5 * cpu, 0.02, 1.0 + cpu);
    case 208: return kavo_fake::Reply208(req, tmf);
    case 330: return kavo_fake::Reply330(req);
    case 205: return kavo_fake::Reply205(req, started, stopped);
    case 204:
    case 381: {
      bool bad = false, nothing = false;
      QList<kavo_fake::TopRow> rows = TopRows(q.mid(200, 2), q.mid(202, 2), q.mid(204, 2), &bad, &nothing);
      // These sizes must match those in Reply204 and Reply381, as the error and empty blocks are
      // built from them.
      int len = code == 381 ? 22214 : 8290, n = code == 381 ? 247 : 246;
      if (bad) return kavo_fake::ReplyBadCpu(req, len, n);
      if (nothing) return ReplyBlock(req, len, n);
      return code == 381 ? kavo_fake::Reply381(req, rows) : kavo_fake::Reply204(req, rows);
    }
    case 207: {
      kavo_fake::SystemDyn d;
      d.highest_cpu = max_cpu;
      d.tmf_count = 12.5;
      d.now = QDateTime::currentDateTime().toString("yyyyMMddhhmmss");
      int up = 0, sum = 0;
      for (int k = 0; k < 16; ++k) {
        const kavo_fake::CpuEntity& e = cpus[size_t(k)];
        d.state[size_t(k)] = k <= max_cpu ? e.state : '0';
        d.busy[size_t(k)] = k <= max_cpu ? e.busy : 0;
        // States '1' and '2' both count as up, but only '1' adds to the sum, so a CPU in state '2'
        // lowers the average. The division drops the fraction: 10 and 15 give 12.
        if (k <= max_cpu && (e.state == '1' || e.state == '2')) ++up;
        if (k <= max_cpu && e.state == '1') sum += e.busy;
      }
      d.cpus = up;
      d.avg_busy = up ? sum / up : 0;
      // Rows go in as processes lists them, unsorted, and Reply207 writes the first six of each
      // CPU.
      for (const kavo_fake::TopRow& r : processes)
        if (r.cpu >= 0 && r.cpu < 16) d.top[size_t(r.cpu)] << r;
      return kavo_fake::Reply207(req, d);
    }
    default: return QByteArray();
  }
}

QByteArray TKavoFakeServer::Reply240(const QByteArray& request) const {
  QByteArray r = ReplyBlock(request, 582, 560);
  QByteArray req = request.leftJustified(561, ' ');
  QByteArray fu = req.mid(200, 160), fp = req.mid(360, 160);
  // The fields are 160 bytes, blank-padded; the padding is chopped so that only the text itself
  // reaches LB_Decrypt.
  auto decode = [](const QByteArray& f, std::string* out) {
    QByteArray t = f;
    while (t.endsWith(' ')) t.chop(1);
    return LB_Decrypt(t.constData(), int(t.size()), out);
  };
  std::string u, p;
  bool blank = fu.trimmed().isEmpty();
  // The checks stop at the first failure. An empty user_ refuses everyone, the user name is
  // compared without regard to case and the password exactly.
  bool ok = !blank && decode(fu, &u) && decode(fp, &p) && !user_.isEmpty() &&
            QString::fromStdString(u).compare(user_, Qt::CaseInsensitive) == 0 &&
            QByteArray::fromStdString(p) == password_;
  LB_SecureZero(p.data(), p.size());
  // Blanked first, so the group and member numbers appear only after a successful logon. A blank
  // user gets neither numbers nor an error.
  PutText(r, 66, 10, "");
  if (ok) {
    PutNum(r, 66, 5, group_);
    PutNum(r, 71, 5, member_);
  } else if (!blank) {
    // The user-authentication error: no such user or a wrong password.
    r[kHdrErrorIndicator] = '2';
    PutText(r, kHdrErrorText, 80, "User does not exist or password is incorrect");
  }
  return r;
}

void TKavoFakeServer::Answer1(QTcpSocket* s, const QByteArray& req) {
  int code = int(NumFieldOr(req, kHdrSubMsgNbr, 6, -1));
  QList<QByteArray> frames;
  // A registered handler goes first and so replaces any built-in reply. Its list is written as it
  // is, so it must frame its own blocks and may return several or none.
  if (answers_.contains(code)) {
    frames = answers_[code](req);
  } else if (code == 201) {
    frames << Frame(Reply201(req));
  } else if (code == 207) {
    // Each code listed here needs a case in ReplyModel; its default returns nothing, which would
    // go out as a bare frame length.
    frames << Frame(model_207 ? ReplyModel(207, req) : Reply207(req));
  } else if (code == 202 || code == 204 || code == 205 || code == 208 || code == 209 || code == 330 || code == 381) {
    frames << Frame(ReplyModel(code, req));
  } else if (code == 240) {
    frames << Frame(Reply240(req));
  } else if (code >= 400 && code <= 413) {
    for (const QByteArray& b : alarms.Answer(req)) frames << Frame(b);
  } else {
    // An unknown code gets a header-only block of 200 bytes: the request's header echoed, with the
    // error set and '<' in the last byte.
    QByteArray e = req.left(200).leftJustified(200, ' ');
    PutNum(e, kHdrMsgLength, 6, 200);
    PutNum(e, kHdrHeaderLength, 6, 200);
    PutNum(e, kHdrResendLength, 6, 200);
    e[kHdrFlagAio] = '0';
    e[kHdrFlagStream] = '2';
    e[kHdrFirstResponse] = 'T';
    e[kHdrRepetitionUsed] = 'F';
    PutText(e, kHdrRepetitionLen, 5, "");
    e[kHdrErrorIndicator] = '2';
    PutText(e, kHdrErrorText, 80, "The server did not recognize the request (submsgnbr)");
    e[199] = '<';
    frames << Frame(e);
  }
  for (const QByteArray& f : frames) s->write(f);
}
