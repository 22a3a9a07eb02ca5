// The fake server's alarm model.
#include "testing/fakeserver/kavo_fake_alarms.h"

#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

#include <algorithm>

using namespace kavo;

namespace {

// A kind of definition: its fetch and alter codes (the alter one below the
// fetch), the record's length, operation byte, key, name field and the part
// an alter sends.
struct Kind {
  const char* code;
  // Offsets count from the start of the block, and to is the last byte sent, not one past it:
  // Answer takes to - from + 1 bytes.
  int fetch, alter, size, op, key, name, from, to;
};
// The alter code is derived, not looked up: L407 with fetch code 407 gives 406. NAME is a
// parameter because the layouts name this field differently.
#define KAVO_FAKE_KIND(code, L, NAME) \
  {code, L::CODE, L::CODE - 1, L::LENGTH, L::OPERATION.offset, L::RECORD_KEY.offset, L::NAME.offset, L::ALTER_FROM, L::ALTER_TO}
constexpr Kind kKinds[] = {
    KAVO_FAKE_KIND("AAC", L401, OBJNAME_ALARM_ACTION),
    KAVO_FAKE_KIND("AEL", L403, OBJNAME_EMAIL),
    KAVO_FAKE_KIND("AMT", L405, OBJNAME_MONITOR_TIMES),
    KAVO_FAKE_KIND("AC", L407, OBJNAME_ALARM),
};
#undef KAVO_FAKE_KIND
// Every kind's record begins its fields at the same byte; the model keeps
// them from there.
constexpr int kFieldsFrom = L407::ALTER_FROM;
// Definition::fields begins at this byte for every kind, so an alter's part can be written at
// index 0 and a name found at its offset minus kFieldsFrom. A layout starting elsewhere would
// shift both.
static_assert(L401::ALTER_FROM == kFieldsFrom && L403::ALTER_FROM == kFieldsFrom && L405::ALTER_FROM == kFieldsFrom);
const Kind* KindOfCode(int code) {
  for (const Kind& k : kKinds)
    if (k.fetch == code || k.alter == code) return &k;
  return nullptr;
}

void Put(QByteArray& r, int at, const QByteArray& v, int w) { PutText(r, at, w, v); }
void Put(QByteArray& r, const WIRE_FIELD& f, const QByteArray& v) { PutText(r, f.offset, f.width, v); }

}  // namespace

// 14 digits of date and time, 3 of milliseconds and three zeros make 20. The fixed width lets
// AddLog and Answer compare stamps as bytes in time order, and the blanks of a null time sort
// before every digit.
QByteArray TKavoFakeAlarms::Stamp(const QDateTime& t) {
  return t.isNull() ? QByteArray(20, ' ') : t.toString("yyyyMMddHHmmsszzz").toLatin1() + "000";
}

// The reply begins as a copy of the request's first 200 bytes, and the fields set afterwards
// overwrite it; header bytes not set here go back as the client sent them. A shorter request
// leaves blanks there. length must be at least 200.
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
  // The end mark takes the last byte of the block, which is why code that copies stored records
  // into a block stops one byte short.
  r[length - 1] = '<';
  return r;
}

void TKavoFakeAlarms::AddType(const QByteArray& code, const QByteArray& name, const QByteArray& description) {
  QByteArray b(L410::LENGTH, ' ');
  Put(b, L410::ENTITY_TYPE, code);
  Put(b, L410::NAME, name);
  Put(b, L410::DESCRIPTION, description);
  types << b;
}

void TKavoFakeAlarms::AddSubType(const QByteArray& type, const QByteArray& code, const QByteArray& name,
                                 const QByteArray& description, const QByteArray& rule) {
  QByteArray b(L411::LENGTH, ' ');
  Put(b, L411::ENTITY_TYPE, type);
  Put(b, L411::ENTITY_SUBTYPE, code);
  Put(b, L411::NAME, name);
  Put(b, L411::DESCRIPTION, description);
  Put(b, L411::PROCESSING_RULE, rule);
  subtypes << b;
}

// Offsets in fields count from the start of the record, so a whole blank record is filled first
// and then cut at kFieldsFrom: a value given at 614 becomes byte 0 of the stored fields. A kind
// not in kKinds gets the size of L407.
void TKavoFakeAlarms::AddDefinition(const QString& kind, const QByteArray& key, const QMap<int, QByteArray>& fields) {
  int size = L407::LENGTH;
  for (const Kind& k : kKinds)
    if (kind == k.code) size = k.size;
  QByteArray rec(size, ' ');
  for (auto it = fields.begin(); it != fields.end(); ++it) rec.replace(it.key(), it.value().size(), it.value());
  definitions[kind] << Definition{key.leftJustified(L407::RECORD_KEY.width, ' ', true), rec.mid(kFieldsFrom)};
}

const TKavoFakeAlarms::Alarm* TKavoFakeAlarms::Find(const QByteArray& key) const {
  for (const Alarm& a : alarms)
    if (a.key == key) return &a;
  return nullptr;
}

// Builds on the header of open_408, so callers see to it first that a 408 is open. op tells the
// client what to do: '0' add or replace by key, '1' remove the key, '2' remove all.
QByteArray TKavoFakeAlarms::AlarmBlock(const Alarm& a, char op) const {
  using namespace L408;
  QByteArray r = Block(open_408, LENGTH, '0');
  r[OPERATION.offset] = op;
  Put(r, ALARM_KEY, a.key);
  Put(r, START, Stamp(a.start));
  Put(r, OFF_UNTIL, Stamp(a.off_until));
  Put(r, OBJNAME_ALARM, a.name);
  Put(r, ENTITY_TYPE, a.type);
  Put(r, ENTITY_SUBTYPE, a.subtype);
  r[SEVERITY.offset] = a.severity;
  Put(r, INFO, a.info);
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
  // After a removal the next alarm moves into slot i, so i steps back to look at it too; the
  // signed index may pass through -1.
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
  // Both parts have fixed width, sequence 42 becoming 00042, so comparing keys as bytes orders
  // them by second and then by number, as long as the sequence has at most 5 digits.
  return r.made.toString("yyyyMMddHHmmss").toLatin1() + QByteArray::number(r.sequence).rightJustified(5, '0');
}
}  // namespace

QByteArray TKavoFakeAlarms::LogBlock(const QByteArray& request, const LogRecord& x) const {
  using namespace L409;
  QByteArray b = Block(request, LENGTH, '0');
  Put(b, MESSAGE_TIME, Stamp(x.made));
  Put(b, SEQUENCE, QByteArray::number(x.sequence).rightJustified(SEQUENCE.width, '0', true));
  Put(b, ALARM_TIME, Stamp(x.detected));
  Put(b, OBJNAME_ALARM, x.name);
  b[ON_SCREEN_APPEARANCE.offset] = x.appearance;
  Put(b, DATA_AREA, x.text);
  return b;
}

QByteArray TKavoFakeAlarms::AddLog(const LogRecord& r) {
  // The search runs from the end, so a record newer than the rest is placed at once; one with an
  // equal key goes after those already there.
  qsizetype at = log.size();
  while (at > 0 && LogKey(log[at - 1]) > LogKey(r)) --at;
  log.insert(at, r);
  // Bytes 200 to 219 of the open request are its start time. An older record stays in the log for
  // later requests but sends nothing.
  if (open_409.isEmpty() || Stamp(r.made) < open_409.mid(200, 20)) return QByteArray();
  return LogBlock(open_409, r);
}

void TKavoFakeAlarms::SeedLog(const QDateTime& last, int count, int spacing) {
  for (int k = 1; k <= count; ++k) {
    LogRecord r;
    // With count 3 and spacing 8 the records lie 16, 8 and 0 seconds before last. The cast makes
    // the product 64 bits wide before it can overflow an int.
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
  using namespace L412;
  QByteArray b = Block(open_412, LENGTH, '2');
  qint64 red = 0, yellow = 0, screen = 0, off = 0;
  for (const Alarm& a : alarms) {
    // A turned-off alarm counts only as off, whatever its severity; once off_until has passed, the
    // next call counts it by severity again.
    if (!a.off_until.isNull() && a.off_until > QDateTime::currentDateTime()) {
      ++off;
      continue;
    }
    if (a.severity == '3') ++red;
    else if (a.severity == '2') ++yellow;
    else ++screen;
  }
  PutNum(b, RED.offset, RED.width, red);
  PutNum(b, YELLOW.offset, YELLOW.width, yellow);
  PutNum(b, SCREEN.offset, SCREEN.width, screen);
  for (int i = 0; i < TURNED_OFF.count; ++i) PutNum(b, TURNED_OFF.at(i), TURNED_OFF.width, i == 0 ? off : 0);
  return b;
}

QList<QByteArray> TKavoFakeAlarms::Answer(const QByteArray& request) {
  const int code = int(NumFieldOr(request, kHdrSubMsgNbr, 6, -1));
  QList<QByteArray> out;
  // Padding lets the fixed offsets below be read from a short request as blanks; a longer one is
  // not cut.
  const QByteArray q = request.leftJustified(L407::LENGTH, ' ');
  if (code == L410::CODE || code == L411::CODE) {
    // The catalogue's records from their first field up to the end mark.
    static_assert(L410::ENTITY_TYPE.offset == L411::ENTITY_TYPE.offset);
    const int from = L410::ENTITY_TYPE.offset;
    const int length = code == L410::CODE ? L410::LENGTH : L411::LENGTH;
    for (const QByteArray& t : code == L410::CODE ? types : subtypes) {
      QByteArray b = Block(request, length, '0');
      b.replace(from, t.size() - from - 1, t.mid(from, t.size() - from - 1));
      out << b;
    }
    out << Block(request, length, '2');
    return out;
  }
  if (const Kind* k = KindOfCode(code)) {
    QList<Definition>& defs = definitions[k->code];
    const auto block = [&](const Definition& d, char op) {
      QByteArray b = Block(request, k->size, '0');
      b[k->op] = op;
      Put(b, k->key, d.key, L407::RECORD_KEY.width);
      b.replace(kFieldsFrom, d.fields.size() - 1, d.fields.left(d.fields.size() - 1));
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
      if (!email) return d.fields.mid(k->name - kFieldsFrom, L407::OBJNAME_ALARM.width) == q.mid(k->name, L407::OBJNAME_ALARM.width);
      // record_function, objname_email, objname_email_of_group
      const int head = L403::OBJNAME_EMAIL_OF_GROUP.end() - kFieldsFrom;
      // The leading bytes are compared as one run, so the same name with another member is a
      // different record.
      return d.fields.left(head) == part.left(head);
    };
    qsizetype at = -1;
    // The loop runs to the end, so with several matches the last one is taken; AddDefinition does
    // not refuse a name that is already there.
    for (qsizetype i = 0; i < defs.size(); ++i)
      if (same(defs[i])) at = i;
    const char func = q[200];
    if (Log)
      Log(QString("%1 func=%2 name=%3%4")
            .arg(code)
            .arg(func)
            .arg(QString::fromLatin1(q.mid(k->name, L407::OBJNAME_ALARM.width)).trimmed(),
                 email ? " member=" + QString::fromLatin1(q.mid(L403::OBJNAME_EMAIL_OF_GROUP.offset,
                                                                 L403::OBJNAME_EMAIL_OF_GROUP.width))
                                          .trimmed()
                       : QString()) +
        (code == L405::CODE - 1
             ? " days=" + QString::fromLatin1(q.mid(L405::DAYS.offset, L405::DAYS.end() - L405::DAYS.offset))
             : QString()));
    QByteArray b;
    if ((func == '1' || (email && func == '6')) && at < 0) {
      Definition d{QByteArray::number(next_key++).rightJustified(L407::RECORD_KEY.width, '0'),
                   QByteArray(k->size - kFieldsFrom, ' ')};
      d.fields.replace(0, part.size(), part);
      defs << d;
      b = block(d, '0');
    } else if (func == '2' && at >= 0) {
      // Only the bytes an alter sends are replaced; the key and whatever lies beyond ALTER_TO
      // stay.
      defs[at].fields.replace(0, part.size(), part);
      b = block(defs[at], '0');
    } else if (func == '3' && at >= 0) {
      // The delete block must be built before removeAt, since it reads the definition from the
      // list.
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
  if (code == L408::CODE) {
    // The header is enough to build later blocks. No end block follows the alarms, as Add, Remove
    // and RemoveAll go on sending on this request.
    open_408 = request.left(200);
    for (const Alarm& a : alarms) out << AlarmBlock(a, '0');
    return out;
  }
  if (code == L409::CODE) {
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
  if (code == L412::CODE) {
    open_412 = request.left(200);
    return {Counts()};
  }
  if (code == L413::CODE) {
    const QByteArray key = q.mid(200, 10);
    QByteArray b = Block(request, L413::LENGTH, '2');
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
    // The 413 gets its own reply first; the alarm's new off_until then reaches the client as a
    // replace block on the open 408.
    if (!open_408.isEmpty()) out << AlarmBlock(*a, '0');
    return out;
  }
  // Codes handled nowhere above, and the fallback -1, get a bare 200-byte header with the error.
  QByteArray e = Block(request, 200, '2');
  e[kHdrErrorIndicator] = '2';
  PutText(e, kHdrErrorText, 80, "The server did not recognize the request (submsgnbr)");
  return {e};
}
