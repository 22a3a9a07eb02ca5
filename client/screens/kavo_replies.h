// The reply records of the CPU and process requests as the monitoring screens
// read them: each reply is taken into a blank record of its fixed size and
// its fields are read at their offsets (numbers through LB_StrToInt or
// LB_StrToFloat, so a field that is no number reads 0).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>

#include "server/wire/layouts/wire_layouts.h"

// Record sizes of the replies.
constexpr int kRec202 = L202::LENGTH, kRec204 = L204::LENGTH, kRec205 = L205::LENGTH, kRec207 = L207::LENGTH,
              kRec208 = L208::LENGTH, kRec209 = L209::LENGTH, kRec213 = L213::LENGTH, kRec330 = L330::LENGTH,
              kRec381 = L381::LENGTH;
// The server fills at most 30 rows of a top-process reply.
constexpr int kMaxRows381 = 30;

// Raw text of a field (positions from 0).
QByteArray KavoField(const QByteArray& rec, int off, int w);
// The field trimmed and read as an integer (fraction cut), 0 when no number.
long long KavoInt(const QByteArray& rec, int off, int w);
// The field read as a decimal number, 0 when no number.
double KavoFloat(const QByteArray& rec, int off, int w);
// The field read as LB_StrToInt reads its text (fraction cut, the nearest
// end of the int range outside it); the replies' usual figure (blanks, a
// sign, zero-padded digits, a fraction) is read in place (LB_FigureToInt).
int KavoFieldInt(const QByteArray& rec, int off, int w);

// The CPU entity reply (202) as the client reads it.
struct TKavoCpuEntity {
  int Cpu = 0;
  int State = 0;
  QString Type;
  int Busy = 0, Irupt = 0, Idle = 0, Send = 0, Ovhd = 0, Spare = 0;
  long long DiskIO = 0, CacheHits = 0;
  long long PageSize = 0;
  std::array<long long, 6> Mem{};  // installed, swappable, free, locked, lockable, max locked
  long long PageFaults = 0;
  int MemPressure = 0, MemQueue = 0, CpuQueueInst = 0;
  std::array<int, 4> LowPcb{}, HighPcb{};  // highest, current, free, failed
  std::array<long long, 4> Tle{};          // highest, current, configured, failed
  std::array<std::array<long long, 4>, 16> SNet{};
  long long CorrErrors = 0, Created = 0, Deleted = 0, FreeCids = 0;
  QString UpTime, BusyTime, IdleTime, IruptTime;
  long long Breakpoints = 0;
  double ClockRes = 0, ClockAdj = 0, ClockDrift = 0;
  long long ClockSets = 0, Loads = 0;
  QString LoadTime;  // YYYY/MM/DD HH:MM:SS
  QString Name, LegalName;
  long long Dispatch = 0;
  int TypeNbr = 0, ModelNbr = 0;
  long long UncorrErrors = 0;
  std::array<long long, 7> ReadLink{};
  double Unsponsored = 0;
  std::array<long long, 4> VMem{};  // allocated, reserved peak, reserved in use, available
  long long CompTraps = 0;
  double CpuQueueAvg = 0, MemQueueAvg = 0;
  QString SampleTime;
};
TKavoCpuEntity KavoDecode202(const QByteArray& reply);

// Bytes 0 to 36 of both top-process rows: identity, priorities, state flags
// and wait state.
struct TKavoRowHead {
  QByteArray Raw;  // the whole row
  bool Backup = false;  // 'B' at 0
  QString Cpu, Pin;     // as the row holds them
  QString Name;         // trimmed
  int Type = 0;         // 2 process, 3 disk, 4 tape
  QString CurPri, InitPri;  // number fields through LB_TrimZero
  bool Priv = false, Ready = false, Faulting = false, Inspect = false, Suspended = false;
  QChar PType;  // '1' Guardian, '2' OSS
  QString Wait;
};

// One extended top-process row (548 bytes, 381) as the screens read it.
struct TKavoTopRow : TKavoRowHead {
  QString Busy;  // number field through LB_TrimZero
  int BusyInt = 0;
  QString Mem, UserId, Login, ShortObject, Object, OssPath, HomeTerm, Created, Ancestor;
};
TKavoTopRow KavoDecodeRow548(const QByteArray& row);

// One top-process row of 268 bytes (204, 205).
struct TKavoRow268 : TKavoRowHead {
  QString Busy, ProcTime, Mem, UserId, ShortObject, Object, HomeTerm;
  QString Started, LastActive, Stopped;  // YYYY/MM/DD HH:MM:SS, empty when blank
  QString Ancestor;
};
TKavoRow268 KavoDecodeRow268(const QByteArray& row);

// The top-process replies: the echoed selection and the rows.
struct TKavoTopReply {
  QByteArray CpuSel, TypeSel, SortSel;  // as echoed (blank when not)
  int Count = 0;
  QList<QByteArray> Rows;  // Count rows (at most 30)
};
TKavoTopReply KavoDecode381(const QByteArray& reply);
TKavoTopReply KavoDecode204(const QByteArray& reply);

// The start/stop reply (205).
struct TKavoStartStop {
  QList<QByteArray> Started, Stopped;  // at most 40 each
};
TKavoStartStop KavoDecode205(const QByteArray& reply);

// The TMF CPU reply (209).
struct TKavoTmfCpu {
  int Cpu = 0;
  double Begin = 0, Active = 0;
};
TKavoTmfCpu KavoDecode209(const QByteArray& reply);

// The priority-busy reply (213): per priority 0 to 255 the processes, their
// busy percent in hundredths (the reply writes "12.34"), those on the ready
// list and those page faulting; the same for the whole CPU.
struct TKavoPriorityRow {
  int Count = 0, Busy = 0, Ready = 0, Faults = 0;
};
struct TKavoPriorityBusy {
  char Error = ' ';  // [44]
  int Cpu = 0, Count = 0, Busy = 0, Ready = 0, Faults = 0;
  std::array<TKavoPriorityRow, 256> Rows{};
};
TKavoPriorityBusy KavoDecode213(const QByteArray& reply);
