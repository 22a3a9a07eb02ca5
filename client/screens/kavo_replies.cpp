#include "client/screens/kavo_replies.h"

#include <algorithm>
#include <cmath>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"

QByteArray KavoField(const QByteArray& rec, int off, int w) {
  if (off < 0 || off >= rec.size()) return QByteArray(w, ' ');
  return rec.mid(off, w).leftJustified(w, ' ');
}

long long KavoInt(const QByteArray& rec, int off, int w) {
  QByteArray f = KavoField(rec, off, w).trimmed();
  bool ok = false;
  long long v = f.toLongLong(&ok);
  if (ok) return v;
  double d = f.toDouble(&ok);
  return ok ? static_cast<long long>(d) : 0;
}

double KavoFloat(const QByteArray& rec, int off, int w) {
  bool ok = false;
  double d = KavoField(rec, off, w).trimmed().toDouble(&ok);
  return ok ? d : 0;
}

namespace {

QString Txt(const QByteArray& r, int off, int w) { return QString::fromLatin1(KavoField(r, off, w)).trimmed(); }
QString Zero(const QByteArray& r, int off, int w) { return LB_TrimZero(KavoField(r, off, w), w); }

}  // namespace

TKavoCpuEntity KavoDecode202(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec202);
  TKavoCpuEntity e;
  e.Cpu = int(KavoInt(r, 200, 2));
  e.State = int(KavoInt(r, 243, 1));
  e.Type = Txt(r, 244, 8);
  e.Busy = int(KavoInt(r, 252, 3));
  e.Irupt = int(KavoInt(r, 255, 3));
  e.Idle = int(KavoInt(r, 258, 3));
  e.Send = int(KavoInt(r, 261, 3));
  e.Ovhd = int(KavoInt(r, 264, 3));
  e.Spare = int(KavoInt(r, 270, 3));
  e.DiskIO = KavoInt(r, 273, 19);
  e.CacheHits = KavoInt(r, 292, 19);
  e.PageSize = KavoInt(r, 311, 10);
  for (int i = 0; i < 6; ++i) e.Mem[size_t(i)] = KavoInt(r, 321 + 10 * i, 10);
  e.PageFaults = KavoInt(r, 381, 10);
  e.MemPressure = int(KavoInt(r, 403, 5));
  e.MemQueue = int(KavoInt(r, 408, 5));
  e.CpuQueueInst = int(KavoInt(r, 413, 5));
  for (int i = 0; i < 4; ++i) {
    e.LowPcb[size_t(i)] = int(KavoInt(r, 418 + 5 * i, 5));
    e.HighPcb[size_t(i)] = int(KavoInt(r, 438 + 5 * i, 5));
    e.Tle[size_t(i)] = KavoInt(r, 458 + 5 * i, 5);
  }
  for (int k = 0; k < 16; ++k) {
    int at = 517 + 58 * k;
    e.SNet[size_t(k)] = {KavoInt(r, at, 10), KavoInt(r, at + 10, 10), KavoInt(r, at + 20, 19), KavoInt(r, at + 39, 19)};
  }
  e.CorrErrors = KavoInt(r, 1445, 10);
  e.Created = KavoInt(r, 1455, 10);
  e.Deleted = KavoInt(r, 1465, 10);
  e.FreeCids = KavoInt(r, 1475, 10);
  e.UpTime = Txt(r, 1485, 13);
  e.BusyTime = Txt(r, 1498, 13);
  e.IdleTime = Txt(r, 1511, 13);
  e.IruptTime = Txt(r, 1524, 13);
  e.Breakpoints = KavoInt(r, 1537, 10);
  e.ClockRes = KavoFloat(r, 1547, 14);
  e.ClockAdj = KavoFloat(r, 1561, 14);
  e.ClockDrift = KavoFloat(r, 1575, 14);
  e.ClockSets = KavoInt(r, 1589, 10);
  e.Loads = KavoInt(r, 1599, 10);
  e.LoadTime = LB_BBDateTimeToDateTimeDisplay(KavoField(r, 1609, 20));
  e.Name = Txt(r, 1629, 12);
  e.LegalName = Txt(r, 1641, 60);
  e.Dispatch = KavoInt(r, 1701, 10);
  e.TypeNbr = int(KavoInt(r, 1711, 5));
  e.ModelNbr = int(KavoInt(r, 1716, 5));
  e.UncorrErrors = KavoInt(r, 1721, 10);
  for (int i = 0; i < 7; ++i) e.ReadLink[size_t(i)] = KavoInt(r, 1731 + 19 * i, 19);
  e.Unsponsored = KavoFloat(r, 1864, 11);
  for (int i = 0; i < 4; ++i) e.VMem[size_t(i)] = KavoInt(r, 1875 + 11 * i, 11);
  e.CompTraps = KavoInt(r, 1919, 11);
  e.CpuQueueAvg = KavoFloat(r, 1930, 6);
  e.MemQueueAvg = KavoFloat(r, 1936, 6);
  e.SampleTime = LB_BBDateTimeToDateTimeDisplay(KavoField(r, 1942, 20));
  return e;
}

namespace {

// The row padded or cut to its width, with its head decoded.
template <class Row>
Row DecodeRow(const QByteArray& row, int width) {
  QByteArray r = row.leftJustified(width, ' ').left(width);
  Row t;
  t.Raw = r;
  t.Backup = r[0] == 'B';
  t.Cpu = QString::fromLatin1(r.mid(1, 2));
  t.Pin = QString::fromLatin1(r.mid(3, 5));
  t.Name = Txt(r, 8, 8);
  t.Type = int(KavoInt(r, 16, 2));
  t.CurPri = Zero(r, 18, 5);
  t.InitPri = Zero(r, 23, 5);
  t.Priv = r[28] == 'T';
  t.Ready = r[29] == 'T';
  t.Faulting = r[30] == 'T';
  t.Inspect = r[31] == 'T';
  t.Suspended = r[32] == 'T';
  t.PType = QChar(r[33]);
  t.Wait = Txt(r, 34, 3);
  return t;
}

QString Stamp(const QByteArray& r, int off) { return LB_BBDateTimeToDateTimeDisplay(r.mid(off, 20)); }

// Count rows of row_len bytes from rows_at (at most max_rows; a count that is
// no number reads none).
QList<QByteArray> Rows(const QByteArray& r, int count_at, int rows_at, int row_len, int max_rows) {
  int n = int(std::clamp<long long>(KavoInt(r, count_at, 2), 0, max_rows));
  QList<QByteArray> rows;
  for (int i = 0; i < n; ++i) rows << r.mid(rows_at + row_len * i, row_len);
  return rows;
}

}  // namespace

TKavoTopRow KavoDecodeRow548(const QByteArray& row) {
  TKavoTopRow t = DecodeRow<TKavoTopRow>(row, 548);
  const QByteArray& r = t.Raw;
  t.Busy = Zero(r, 37, 6);
  t.BusyInt = int(KavoInt(r, 37, 6));
  t.Mem = Zero(r, 63, 11);
  t.UserId = Txt(r, 74, 12);
  t.Login = Txt(r, 86, 32);
  t.ShortObject = Txt(r, 118, 8);
  t.Object = Txt(r, 126, 47);
  t.OssPath = Txt(r, 173, 47);
  t.HomeTerm = Txt(r, 220, 47);
  t.Created = Stamp(r, 267);
  t.Ancestor = Txt(r, 327, 18);
  return t;
}

TKavoRow268 KavoDecodeRow268(const QByteArray& row) {
  TKavoRow268 t = DecodeRow<TKavoRow268>(row, 268);
  const QByteArray& r = t.Raw;
  t.Busy = Zero(r, 37, 5);
  t.ProcTime = Zero(r, 42, 20);
  t.Mem = Zero(r, 62, 7);
  t.UserId = Txt(r, 69, 7);
  t.ShortObject = Txt(r, 76, 8);
  t.Object = Txt(r, 84, 47);
  t.HomeTerm = Txt(r, 131, 47);
  t.Started = Stamp(r, 178);
  t.LastActive = Stamp(r, 198);
  t.Stopped = Stamp(r, 218);
  t.Ancestor = Txt(r, 238, 18);
  return t;
}

namespace {

TKavoTopReply DecodeTop(const QByteArray& reply, int size, int count_at, int row_len) {
  QByteArray r = UT_LoadLocalBuffer(reply, size);
  TKavoTopReply t;
  t.CpuSel = r.mid(200, 2);
  t.TypeSel = r.mid(202, 2);
  t.SortSel = r.mid(204, 2);
  t.Rows = Rows(r, count_at, count_at + 2, row_len, kMaxRows381);
  t.Count = int(t.Rows.size());
  return t;
}

}  // namespace

TKavoTopReply KavoDecode381(const QByteArray& reply) { return DecodeTop(reply, kRec381, 248, 548); }
TKavoTopReply KavoDecode204(const QByteArray& reply) { return DecodeTop(reply, kRec204, 247, 268); }

TKavoStartStop KavoDecode205(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec205);
  return {Rows(r, 261, 263, 268, 40), Rows(r, 10983, 10985, 268, 40)};
}

TKavoTmfCpu KavoDecode209(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec209);
  return {int(KavoInt(r, 200, 2)), KavoFloat(r, 243, 11), KavoFloat(r, 265, 11)};
}

namespace {
// A busy percent written with its point and 2 decimals, in hundredths.
int Hundredths(const QByteArray& r, int off) { return int(std::llround(KavoFloat(r, off, 5) * 100)); }
}  // namespace

TKavoPriorityBusy KavoDecode213(const QByteArray& reply) {
  QByteArray r = UT_LoadLocalBuffer(reply, kRec213);
  TKavoPriorityBusy p;
  p.Error = r[44];
  p.Cpu = int(KavoInt(r, 200, 2));
  p.Count = int(KavoInt(r, 243, 5));
  p.Busy = Hundredths(r, 248);
  p.Ready = int(KavoInt(r, 253, 5));
  p.Faults = int(KavoInt(r, 258, 5));
  for (int k = 0; k < 256; ++k) {
    int at = 309 + 66 * k;
    p.Rows[size_t(k)] = {int(KavoInt(r, at, 5)), Hundredths(r, at + 5), int(KavoInt(r, at + 10, 5)),
                         int(KavoInt(r, at + 15, 5))};
  }
  return p;
}
