// The reply records of the CPU and process requests as the monitoring screens
// read them.
#include "client/screens/kavo_replies.h"

#include <algorithm>
#include <cmath>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

// The result is w bytes long whatever the record holds, so callers can treat a short record like a
// blank-filled one. With a 10-byte record, offset 8 and width 4, mid finds two bytes and
// leftJustified adds two blanks; an offset at or past the end gives four blanks.
QByteArray KavoField(const QByteArray& rec, int off, int w) {
  if (off < 0 || off >= rec.size()) return QByteArray(w, ' ');
  return rec.mid(off, w).leftJustified(w, ' ');
}

// The integer parse comes first so that long whole numbers keep every digit, which a double could
// not hold. Text with a point fails it and goes through the double, whose cast cuts toward zero:
// "12.34" gives 12 and "-3.7" gives -3. A blank field fails both parses and gives 0.
long long KavoInt(const QByteArray& rec, int off, int w) {
  QByteArray f = KavoField(rec, off, w).trimmed();
  bool ok = false;
  long long v = f.toLongLong(&ok);
  if (ok) return v;
  double d = f.toDouble(&ok);
  return ok ? static_cast<long long>(d) : 0;
}

int KavoFieldInt(const QByteArray& rec, int off, int w) {
  int v = 0;
  // LB_FigureToInt gets a bare pointer and a width, so the whole field must lie inside the record
  // before it is called. The sum is taken in qsizetype so that a large offset can't overflow int.
  // A field that runs past the end, or that the quick reader declines, goes through the padded
  // copy below.
  if (off >= 0 && w > 0 && qsizetype(off) + w <= rec.size() && LB_FigureToInt(rec.constData() + off, w, &v))
    return v;
  return LB_StrToInt(QString::fromLatin1(KavoField(rec, off, w)));
}

double KavoFloat(const QByteArray& rec, int off, int w) {
  bool ok = false;
  double d = KavoField(rec, off, w).trimmed().toDouble(&ok);
  return ok ? d : 0;
}

namespace {

// Latin-1 maps each byte to one character, so no byte of a field is lost or merged before the
// blanks at both ends are trimmed.
QString Txt(const QByteArray& r, int off, int w) { return QString::fromLatin1(KavoField(r, off, w)).trimmed(); }
QString Zero(const QByteArray& r, int off, int w) { return LB_TrimZero(KavoField(r, off, w), w); }

// The same readers on a named field of a reply layout (repetition i).
QByteArray Field(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return KavoField(r, f.at(i), f.width); }
// f.at(i) supplies the offset of repetition i, so a single field and a repeated one share the same
// reader; i defaults to the first.
long long Int(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return KavoInt(r, f.at(i), f.width); }
double Float(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return KavoFloat(r, f.at(i), f.width); }
QString Txt(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return Txt(r, f.at(i), f.width); }
QString Zero(const QByteArray& r, const WIRE_FIELD& f) { return Zero(r, f.offset, f.width); }
// The byte is indexed directly, without the padding KavoField gives, so the record must already
// reach this offset. DecodeRow ensures that by widening the row first. Anything but 'T', a blank
// included, reads as false.
bool Flag(const QByteArray& r, const WIRE_FIELD& f) { return r[f.offset] == 'T'; }

}  // namespace

TKavoCpuEntity KavoDecode202(const QByteArray& reply) {
  using namespace L202;
  static_assert(LENGTH == kRec202);
  // The reads below rely on this fixed-size copy: where the reply brought nothing, the fields are
  // blank and decode to 0 or empty text.
  QByteArray r = UT_LoadLocalBuffer(reply, kRec202);
  TKavoCpuEntity e;
  e.Cpu = int(Int(r, CPU));
  e.State = int(Int(r, STATE));
  e.Type = Txt(r, CPU_TYPE);
  e.Busy = int(Int(r, BUSY));
  e.Irupt = int(Int(r, INTERRUPT));
  e.Idle = int(Int(r, IDLE));
  e.Send = int(Int(r, SEND));
  e.Ovhd = int(Int(r, OVERHEAD));
  e.Spare = int(Int(r, SPARE));
  e.DiskIO = Int(r, DISK_IO);
  e.CacheHits = Int(r, CACHE_HITS);
  e.PageSize = Int(r, PAGE_SIZE);
  for (int i = 0; i < 6; ++i) e.Mem[size_t(i)] = Int(r, MEMORY, i);
  e.PageFaults = Int(r, PAGE_FAULTS);
  e.MemPressure = int(Int(r, MEMORY_PRESSURE));
  e.MemQueue = int(Int(r, MEMORY_QUEUE));
  e.CpuQueueInst = int(Int(r, CPU_QUEUE));
  for (int i = 0; i < 4; ++i) {
    e.LowPcb[size_t(i)] = int(Int(r, LOW_PCB, i));
    e.HighPcb[size_t(i)] = int(Int(r, HIGH_PCB, i));
    e.Tle[size_t(i)] = Int(r, TLE, i);
  }
  // Each inner array holds, in this order, messages sent, messages received, bytes sent and bytes
  // received. The layout keeps them as four separate repeated fields, and index k joins them into
  // one entry.
  for (int k = 0; k < 16; ++k)
    e.SNet[size_t(k)] = {Int(r, SNET_SENT, k), Int(r, SNET_RECEIVED, k), Int(r, SNET_BYTES_SENT, k),
                         Int(r, SNET_BYTES_RECEIVED, k)};
  e.CorrErrors = Int(r, CORRECTABLE_ERRORS);
  e.Created = Int(r, CREATED);
  e.Deleted = Int(r, DELETED);
  e.FreeCids = Int(r, FREE_CIDS);
  e.UpTime = Txt(r, UP_TIME);
  e.BusyTime = Txt(r, BUSY_TIME);
  e.IdleTime = Txt(r, IDLE_TIME);
  e.IruptTime = Txt(r, INTERRUPT_TIME);
  e.Breakpoints = Int(r, BREAKPOINTS);
  e.ClockRes = Float(r, CLOCK_RESOLUTION);
  e.ClockAdj = Float(r, CLOCK_ADJUSTMENT);
  e.ClockDrift = Float(r, CLOCK_DRIFT);
  e.ClockSets = Int(r, CLOCK_SETS);
  e.Loads = Int(r, LOADS);
  // The time goes in as the raw field at its full width, not trimmed as the texts are.
  e.LoadTime = LB_BBDateTimeToDateTimeDisplay(Field(r, LOAD_TIME));
  e.Name = Txt(r, CPU_NAME);
  e.LegalName = Txt(r, LEGAL_NAME);
  e.Dispatch = Int(r, DISPATCHES);
  e.TypeNbr = int(Int(r, TYPE_NUMBER));
  e.ModelNbr = int(Int(r, MODEL_NUMBER));
  e.UncorrErrors = Int(r, UNCORRECTABLE_ERRORS);
  for (int i = 0; i < 7; ++i) e.ReadLink[size_t(i)] = Int(r, READLINK, i);
  e.Unsponsored = Float(r, UNSPONSORED);
  for (int i = 0; i < 4; ++i) e.VMem[size_t(i)] = Int(r, VIRTUAL_MEMORY, i);
  e.CompTraps = Int(r, COMPILER_TRAPS);
  e.CpuQueueAvg = Float(r, CPU_QUEUE_AVERAGE);
  e.MemQueueAvg = Float(r, MEMORY_QUEUE_AVERAGE);
  e.SampleTime = LB_BBDateTimeToDateTimeDisplay(Field(r, SAMPLE_TIME));
  return e;
}

namespace {

// The row padded or cut to its width, with its head decoded.
template <class Row>
Row DecodeRow(const QByteArray& row, int width) {
  // leftJustified lengthens a short row and left cuts a long one, so the result is exactly width
  // bytes. The direct byte reads below depend on it, and the row decoders read their remaining
  // fields from this copy through Raw.
  QByteArray r = row.leftJustified(width, ' ').left(width);
  using namespace ROW268;  // the head is the same in both rows
  Row t;
  t.Raw = r;
  t.Backup = r[PAIR.offset] == 'B';
  t.Cpu = QString::fromLatin1(Field(r, CPU));
  t.Pin = QString::fromLatin1(Field(r, PIN));
  t.Name = Txt(r, NAME);
  t.Type = int(Int(r, CLASS));
  t.CurPri = Zero(r, PRIORITY);
  t.InitPri = Zero(r, INITIAL_PRIORITY);
  t.Priv = Flag(r, PRIVILEGED);
  t.Ready = Flag(r, READY);
  t.Faulting = Flag(r, FAULTING);
  t.Inspect = Flag(r, INSPECT);
  t.Suspended = Flag(r, SUSPENDED);
  t.PType = QChar(r[PROCESS_TYPE.offset]);
  t.Wait = Txt(r, WAIT_STATE);
  return t;
}

QString Stamp(const QByteArray& r, const WIRE_FIELD& f) { return LB_BBDateTimeToDateTimeDisplay(r.mid(f.offset, f.width)); }

// Count rows (at most max_rows; a count that is no number reads none).
QList<QByteArray> Rows(const QByteArray& r, const WIRE_FIELD& count, const WIRE_FIELD& rows_field, int max_rows) {
  // The clamp works on the long long before the cast to int, so an oversized count can't wrap:
  // with max_rows 30, a count of 5000000000 gives 30 and -1 gives 0. max_rows must not exceed the
  // repetitions that rows_field has.
  int n = int(std::clamp<long long>(Int(r, count), 0, max_rows));
  QList<QByteArray> rows;
  for (int i = 0; i < n; ++i) rows << r.mid(rows_field.at(i), rows_field.width);
  return rows;
}

}  // namespace

TKavoTopRow KavoDecodeRow548(const QByteArray& row) {
  using namespace ROW548;
  TKavoTopRow t = DecodeRow<TKavoTopRow>(row, LENGTH);
  // The fields after the head are read from the widened copy in Raw, not from the argument, which
  // may be shorter than the layout.
  const QByteArray& r = t.Raw;
  t.Busy = Zero(r, BUSY);
  // The same field is kept twice, as display text in Busy and as a number here, with any fraction
  // cut.
  t.BusyInt = int(Int(r, BUSY));
  t.Mem = Zero(r, MEMORY);
  t.UserId = Txt(r, USER_ID);
  t.Login = Txt(r, LOGIN);
  t.ShortObject = Txt(r, SHORT_OBJECT);
  t.Object = Txt(r, OBJECT);
  t.OssPath = Txt(r, OSS_PATH);
  t.HomeTerm = Txt(r, HOME_TERMINAL);
  t.Created = Stamp(r, CREATED);
  t.Ancestor = Txt(r, ANCESTOR);
  return t;
}

TKavoRow268 KavoDecodeRow268(const QByteArray& row) {
  using namespace ROW268;
  // DecodeRow must run first, since it fills both the shared head and the Raw bytes that the rest
  // of this method reads.
  TKavoRow268 t = DecodeRow<TKavoRow268>(row, LENGTH);
  const QByteArray& r = t.Raw;
  t.Busy = Zero(r, BUSY);
  t.ProcTime = Zero(r, PROCESS_TIME);
  t.Mem = Zero(r, MEMORY);
  t.UserId = Txt(r, USER_ID);
  t.ShortObject = Txt(r, SHORT_OBJECT);
  t.Object = Txt(r, OBJECT);
  t.HomeTerm = Txt(r, HOME_TERMINAL);
  t.Started = Stamp(r, CREATED);
  t.LastActive = Stamp(r, LAST_ACTIVE);
  t.Stopped = Stamp(r, STOPPED);
  t.Ancestor = Txt(r, ANCESTOR);
  return t;
}

namespace {

// 204 and 381 share the selection fields and differ in their rows.
static_assert(L381::CPU_SELECTION.offset == L204::CPU_SELECTION.offset &&
              L381::TYPE_SELECTION.offset == L204::TYPE_SELECTION.offset &&
              L381::SORT_SELECTION.offset == L204::SORT_SELECTION.offset);
// The selections are read at the 204 offsets for either reply, which the assertion above makes
// valid. What differs comes in as arguments: the record size, the count field and the rows field.
TKavoTopReply DecodeTop(const QByteArray& reply, int size, const WIRE_FIELD& count, const WIRE_FIELD& rows) {
  using namespace L204;
  QByteArray r = UT_LoadLocalBuffer(reply, size);
  TKavoTopReply t;
  t.CpuSel = Field(r, CPU_SELECTION);
  t.TypeSel = Field(r, TYPE_SELECTION);
  t.SortSel = Field(r, SORT_SELECTION);
  t.Rows = Rows(r, count, rows, kMaxRows381);
  // Count is the number of rows taken, not the figure in the reply: a reply that states 45 yields
  // 30 here, so Count and Rows agree.
  t.Count = int(t.Rows.size());
  return t;
}

}  // namespace

static_assert(L381::LENGTH == kRec381 && L204::LENGTH == kRec204);

// The rows stay raw bytes here; KavoDecodeRow548 decodes them one at a time.
TKavoTopReply KavoDecode381(const QByteArray& reply) { return DecodeTop(reply, kRec381, L381::ROW_COUNT, L381::ROWS); }
// These are the shorter rows, for KavoDecodeRow268.
TKavoTopReply KavoDecode204(const QByteArray& reply) { return DecodeTop(reply, kRec204, L204::ROW_COUNT, L204::ROWS); }

TKavoStartStop KavoDecode205(const QByteArray& reply) {
  using namespace L205;
  static_assert(LENGTH == kRec205);
  QByteArray r = UT_LoadLocalBuffer(reply, kRec205);
  // Each list has its own count, limited by the repetitions its layout field declares. The braces
  // fill the struct by position, so started must come before stopped.
  return {Rows(r, STARTED_COUNT, STARTED_ROWS, STARTED_ROWS.count), Rows(r, STOPPED_COUNT, STOPPED_ROWS, STOPPED_ROWS.count)};
}

TKavoTmfCpu KavoDecode209(const QByteArray& reply) {
  using namespace L209;
  static_assert(LENGTH == kRec209);
  QByteArray r = UT_LoadLocalBuffer(reply, kRec209);
  // The values are matched to the struct by position; reordering its members would swap the two
  // rates without a compile error.
  return {int(Int(r, CPU)), Float(r, BEGIN_RATE), Float(r, ACTIVE)};
}

namespace {
// A busy percent written with its point and 2 decimals, in hundredths.
int Hundredths(const QByteArray& r, const WIRE_FIELD& f, int i = 0) { return int(std::llround(Float(r, f, i) * 100)); }
}  // namespace

TKavoPriorityBusy KavoDecode213(const QByteArray& reply) {
  using namespace L213;
  static_assert(LENGTH == kRec213);
  QByteArray r = UT_LoadLocalBuffer(reply, kRec213);
  TKavoPriorityBusy p;
  p.Error = r[kavo::kHdrErrorIndicator];
  p.Cpu = int(Int(r, CPU));
  p.Count = int(Int(r, PROCESSES));
  // Rounding matters because the decimal text has no exact double: "0.29" times 100 comes out just
  // under 29, and a plain cast would give 28 where llround gives 29.
  p.Busy = Hundredths(r, BUSY);
  p.Ready = int(Int(r, READY));
  p.Faults = int(Int(r, FAULTING));
  // The index is the priority itself, so all 256 entries are read without a row count, and a blank
  // entry decodes to zeros.
  for (int k = 0; k < 256; ++k)
    p.Rows[size_t(k)] = {int(Int(r, ROW_PROCESSES, k)), Hundredths(r, ROW_BUSY, k), int(Int(r, ROW_READY, k)),
                         int(Int(r, ROW_FAULTING, k))};
  return p;
}
