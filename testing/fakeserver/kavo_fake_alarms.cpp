// The fake server's alarm model.
#include "testing/fakeserver/kavo_fake_alarms.h"

#include "client/net/kavo_wire.h"

#include <algorithm>

using namespace kavo;

namespace {

struct Kind {
  const char* code;
  int fetch, alter, size, op, key, name, from, to;
};
constexpr Kind kKinds[] = {
    {"AAC", 401, 400, 944, 501, 502, 614, 614, 839},
    {"AEL", 403, 402, 1060, 502, 503, 615, 614, 955},
    {"AMT", 405, 404, 1232, 501, 502, 614, 614, 1127},
    {"AC", 407, 406, 1344, 501, 502, 614, 614, 1239},
};
const Kind* KindOfCode(int code) {
  for (const Kind& k : kKinds)
    if (k.fetch == code || k.alter == code) return &k;
  return nullptr;
}

void Put(QByteArray& r, int at, const QByteArray& v, int w) { PutText(r, at, w, v); }

}  // namespace

QByteArray TKavoFakeAlarms::Stamp(const QDateTime& t) {
  return t.isNull() ? QByteArray(20, ' ') : t.toString("yyyyMMddHHmmsszzz").toLatin1() + "000";
}

QByteArray TKavoFakeAlarms::Block(const QByteArray& request, int length, char stream) const {
  QByteArray r(length, ' ');
  const QByteArray head = request.left(200);
  r.replace(0, head.size(), head);
  PutNum(r, kHdrMsgLength, 6, length);
  PutNum(r, kHdrHeaderLength, 6, 200);
  r[kHdrFlagAio] = '0';
  r[kHdrFlagStream] = stream;
  r[kHdrFirstResponse] = 'T';
  r[kHdrErrorIndicator] = '0';
  PutNum(r, kHdrResendLength, 6, 200);
  PutText(r, kHdrErrorText, 80, "");
  r[length - 1] = '<';
  return r;
}

void TKavoFakeAlarms::AddType(const QByteArray& code, const QByteArray& name, const QByteArray& description) {
  QByteArray b(314, ' ');
  Put(b, 241, code, 2);
  Put(b, 243, name, 10);
  Put(b, 253, description, 40);
  types << b;
}

void TKavoFakeAlarms::AddSubType(const QByteArray& type, const QByteArray& code, const QByteArray& name,
                                 const QByteArray& description, const QByteArray& rule) {
  QByteArray b(432, ' ');
  Put(b, 241, type, 2);
  Put(b, 243, code, 2);
  Put(b, 245, name, 40);
  Put(b, 285, description, 80);
  Put(b, 365, rule, 2);
  subtypes << b;
}

void TKavoFakeAlarms::AddDefinition(const QString& kind, const QByteArray& key, const QMap<int, QByteArray>& fields) {
  int size = 1344;
  for (const Kind& k : kKinds)
    if (kind == k.code) size = k.size;
  QByteArray rec(size, ' ');
  for (auto it = fields.begin(); it != fields.end(); ++it) rec.replace(it.key(), it.value().size(), it.value());
  definitions[kind] << Definition{key.leftJustified(10, ' ', true), rec.mid(614)};
}

const TKavoFakeAlarms::Alarm* TKavoFakeAlarms::Find(const QByteArray& key) const {
  for (const Alarm& a : alarms)
    if (a.key == key) return &a;
  return nullptr;
}

QByteArray TKavoFakeAlarms::AlarmBlock(const Alarm& a, char op) const {
  QByteArray r = Block(open_408, 414, '0');
  r[201] = op;
  Put(r, 202, a.key, 10);
  Put(r, 212, Stamp(a.start), 20);
  Put(r, 232, Stamp(a.off_until), 20);
  Put(r, 252, a.name, 32);
  Put(r, 284, a.type, 2);
  Put(r, 286, a.subtype, 2);
  r[288] = a.severity;
  Put(r, 289, a.info, 80);
  return r;
}

QByteArray TKavoFakeAlarms::Add(const Alarm& a) {
  bool found = false;
  for (Alarm& x : alarms)
    if (x.key == a.key) {
      x = a;
      found = true;
    }
  if (!found) alarms << a;
  return open_408.isEmpty() ? QByteArray() : AlarmBlock(a, '0');
}

QByteArray TKavoFakeAlarms::Remove(const QByteArray& key) {
  Alarm a;
  a.key = key;
  for (qsizetype i = 0; i < alarms.size(); ++i)
    if (alarms[i].key == key) alarms.removeAt(i--);
  return open_408.isEmpty() ? QByteArray() : AlarmBlock(a, '1');
}

QByteArray TKavoFakeAlarms::RemoveAll() {
  alarms.clear();
  return open_408.isEmpty() ? QByteArray() : AlarmBlock(Alarm{}, '2');
}

QByteArray TKavoFakeAlarms::Unknown(const QByteArray& key) {
  Alarm a;
  a.key = key;
  return open_408.isEmpty() ? QByteArray() : AlarmBlock(a, '7');
}

namespace {
// The client's key of a record: message time to the second, sequence number.
QByteArray LogKey(const TKavoFakeAlarms::LogRecord& r) {
  return r.made.toString("yyyyMMddHHmmss").toLatin1() + QByteArray::number(r.sequence).rightJustified(5, '0');
}
}  // namespace

QByteArray TKavoFakeAlarms::LogBlock(const QByteArray& request, const LogRecord& x) const {
  QByteArray b = Block(request, 1324, '0');
  Put(b, 201, Stamp(x.made), 20);
  Put(b, 221, QByteArray::number(x.sequence).rightJustified(5, '0', true), 5);
  Put(b, 226, Stamp(x.detected), 20);
  Put(b, 246, x.name, 32);
  b[278] = x.appearance;
  Put(b, 279, x.text, 1000);
  return b;
}

QByteArray TKavoFakeAlarms::AddLog(const LogRecord& r) {
  qsizetype at = log.size();
  while (at > 0 && LogKey(log[at - 1]) > LogKey(r)) --at;
  log.insert(at, r);
  if (open_409.isEmpty() || Stamp(r.made) < open_409.mid(200, 20)) return QByteArray();
  return LogBlock(open_409, r);
}

void TKavoFakeAlarms::SeedLog(const QDateTime& last, int count, int spacing) {
  for (int k = 1; k <= count; ++k) {
    LogRecord r;
    r.made = last.addSecs(qint64(k - count) * spacing);
    r.sequence = k;
    r.detected = r.made.addSecs(-30);
    r.name = k % 10 == 0 ? "PROC-DOWN" : k % 2 ? "CPU-BUSY" : "DISK-QUEUE";
    r.appearance = k % 10 == 0 ? '3' : k % 2 ? '2' : '1';
    r.text = "Log record " + QByteArray::number(k) + ": " + r.name + " on \\FAKE1";
    AddLog(r);
  }
}

QByteArray TKavoFakeAlarms::Counts() const {
  if (open_412.isEmpty()) return QByteArray();
  QByteArray b = Block(open_412, 316, '2');
  qint64 red = 0, yellow = 0, screen = 0, off = 0;
  for (const Alarm& a : alarms) {
    if (!a.off_until.isNull() && a.off_until > QDateTime::currentDateTime()) {
      ++off;
      continue;
    }
    if (a.severity == '3') ++red;
    else if (a.severity == '2') ++yellow;
    else ++screen;
  }
  PutNum(b, 212, 10, red);
  PutNum(b, 222, 10, yellow);
  PutNum(b, 232, 10, screen);
  PutNum(b, 242, 10, off);
  PutNum(b, 252, 10, 0);
  PutNum(b, 262, 10, 0);
  return b;
}

QList<QByteArray> TKavoFakeAlarms::Answer(const QByteArray& request) {
  const int code = int(NumFieldOr(request, kHdrSubMsgNbr, 6, -1));
  QList<QByteArray> out;
  const QByteArray q = request.leftJustified(1344, ' ');
  if (code == 410 || code == 411) {
    for (const QByteArray& t : code == 410 ? types : subtypes) {
      QByteArray b = Block(request, code == 410 ? 314 : 432, '0');
      b.replace(241, t.size() - 242, t.mid(241, t.size() - 242));
      out << b;
    }
    out << Block(request, code == 410 ? 314 : 432, '2');
    return out;
  }
  if (const Kind* k = KindOfCode(code)) {
    QList<Definition>& defs = definitions[k->code];
    const auto block = [&](const Definition& d, char op) {
      QByteArray b = Block(request, k->size, '0');
      b[k->op] = op;
      Put(b, k->key, d.key, 10);
      b.replace(614, d.fields.size() - 1, d.fields.left(d.fields.size() - 1));
      return b;
    };
    if (code == k->fetch) {
      for (const Definition& d : defs) out << block(d, '0');
      out << Block(request, k->size, '2');
      return out;
    }
    // An alter: the definition found by its name (an e-mail record by its
    // function, name and member); add ('6': a group's member), change or delete.
    const QByteArray part = q.mid(k->from, k->to - k->from + 1);
    const bool email = QByteArray(k->code) == "AEL";
    const auto same = [&](const Definition& d) {
      if (!email) return d.fields.mid(k->name - 614, 32) == q.mid(k->name, 32);
      return d.fields.left(65) == part.left(65);  // record_function, objname_email, objname_email_of_group
    };
    qsizetype at = -1;
    for (qsizetype i = 0; i < defs.size(); ++i)
      if (same(defs[i])) at = i;
    const char func = q[200];
    if (Log)
      Log(QString("%1 func=%2 name=%3%4").arg(code).arg(func).arg(QString::fromLatin1(q.mid(k->name, 32)).trimmed(),
                                                                email ? " member=" + QString::fromLatin1(q.mid(647, 32)).trimmed() : QString()) +
          (code == 404 ? " days=" + QString::fromLatin1(q.mid(747, 336)) : QString()));
    QByteArray b;
    if ((func == '1' || (email && func == '6')) && at < 0) {
      Definition d{QByteArray::number(next_key++).rightJustified(10, '0'), QByteArray(k->size - 614, ' ')};
      d.fields.replace(0, part.size(), part);
      defs << d;
      b = block(d, '0');
    } else if (func == '2' && at >= 0) {
      defs[at].fields.replace(0, part.size(), part);
      b = block(defs[at], '0');
    } else if (func == '3' && at >= 0) {
      b = block(defs[at], '1');
      defs.removeAt(at);
    } else {
      b = Block(request, k->size, '2');
      b[kHdrErrorIndicator] = '2';
      PutText(b, kHdrErrorText, 80, "Alarm definition not found or already defined");
      return {b};
    }
    return {b, Block(request, k->size, '2')};
  }
  if (code == 408) {
    open_408 = request.left(200);
    for (const Alarm& a : alarms) out << AlarmBlock(a, '0');
    return out;
  }
  if (code == 409) {
    // The records from the start time on ([200..219]); backwards ('-' at
    // [220]) newest first, else oldest first. The stop time is the
    // client's: the request stays open and later records follow on it.
    open_409 = q.left(266);
    const QByteArray start = q.mid(200, 20);
    for (const LogRecord& x : log)
      if (Stamp(x.made) >= start) out << LogBlock(request, x);
    if (q[220] == '-') std::reverse(out.begin(), out.end());
    return out;
  }
  if (code == 412) {
    open_412 = request.left(200);
    return {Counts()};
  }
  if (code == 413) {
    const QByteArray key = q.mid(200, 10);
    QByteArray b = Block(request, 596, '2');
    const QDateTime resume = QDateTime::fromString(QString::fromLatin1(q.mid(230, 14)), "yyyyMMddHHmmss");
    Alarm* a = nullptr;
    for (Alarm& x : alarms)
      if (x.key == key) a = &x;
    if (!a || !resume.isValid()) {
      b[kHdrErrorIndicator] = '2';
      PutText(b, kHdrErrorText, 80, a ? "Resume time is no date and time" : "Alarm not found");
      return {b};
    }
    a->off_until = resume;
    out << b;
    if (!open_408.isEmpty()) out << AlarmBlock(*a, '0');
    return out;
  }
  QByteArray e = Block(request, 200, '2');
  e[kHdrErrorIndicator] = '2';
  PutText(e, kHdrErrorText, 80, "The server did not recognize the request (submsgnbr)");
  return {e};
}
