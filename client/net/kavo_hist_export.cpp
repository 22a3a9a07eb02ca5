// The history export's writers, without widgets: the export column tables,
// the export file, the header and row texts of the five entity kinds, the
// filter and end test of the export replies, the export requests, and a
// tree's text file. The saved scripts are in kavo_hist_export_scripts.cpp.
#include "client/net/kavo_hist_export.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <functional>

#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_wire.h"
#include "server/wire/layouts/wire_layouts.h"

// Turns history replies into the lines of one export file, tab-delimited or HTML, and builds the
// requests that ask for them. UT_Init_G_Items_HE fills a caption table per kind, and a matching
// column list says where a cell lies in the reply and how it is converted. The row writer walks
// both by the same index, so a change to one needs the same change in the other. The open file is
// shared through G_Export_File: Create comes first, then header and rows, then Finish or Abandon.
// KavoWriteTreeFile stands apart and uses a file of its own.
std::vector<HE_Items_Array_def> G_Items_HE_CPU, G_Items_HE_OssCPU, G_Items_HE_OssNs, G_Items_HE_Process,
    G_Items_HE_System;
Export_File_def G_Export_File;

namespace {

// Every history reply's interval stamp and its GMT form are as wide.
constexpr int kHeIntervalWidth = L245::INTERVAL_TIME.width, kHeGmtWidth = L245::INTERVAL_GMT.width;
// Cell cuts the stamp out of a reply of whichever kind with these two widths. Should a layout ever
// differ, the build stops here instead of the export showing wrong dates.
static_assert(L244::INTERVAL_TIME.width == kHeIntervalWidth && L246::INTERVAL_TIME.width == kHeIntervalWidth &&
              L327::INTERVAL_TIME.width == kHeIntervalWidth && L329::INTERVAL_TIME.width == kHeIntervalWidth);
static_assert(L244::INTERVAL_GMT.width == kHeGmtWidth && L246::INTERVAL_GMT.width == kHeGmtWidth &&
              L327::INTERVAL_GMT.width == kHeGmtWidth && L329::INTERVAL_GMT.width == kHeGmtWidth);

using Table = std::vector<HE_Items_Array_def>;

// Assigns the whole table, so it must be the first call for a table; the other helpers append. The
// entry order is rated caption, raw caption, alignment, export flag.
void Head(Table& t, const char* align3) {
  t = {{"System(rated/sec)", "System(non-rated)", "left", true},
       {"Date", "Date", "left", true},
       {"Time", "Time", "left", true},
       {"LCT/GMT", "LCT/GMT", align3, true}};
}
void Same(Table& t, const char* caption, const char* align = "right") { t.push_back({caption, caption, align, true}); }
void RatedR(Table& t, const char* raw, const char* rated) { t.push_back({rated, raw, "right", true}); }
// For counters whose two captions differ only by the mark: "Cache Hits" becomes "Cache Hits(r)" in
// a rated export.
void PlusR(Table& t, const char* raw) { t.push_back({QString(raw) + "(r)", raw, "right", true}); }

}  // namespace

// Has to run before a header or row is made, as empty tables give empty lines. Running it again
// rebuilds the tables and switches all columns back on, whatever selection was made before.
void UT_Init_G_Items_HE() {
  Table& c = G_Items_HE_CPU;
  Head(c, "center");
  Same(c, "CPU");
  RatedR(c, "Busy Time", "Busy Time%(r)");
  RatedR(c, "Interrupt Time", "Interrupt Time%(r)");
  RatedR(c, "Idle Time", "Idle Time%(r)");
  Same(c, "Free Memory(MB)");
  Same(c, "Locked Memory(MB)");
  for (const char* n : {"Page Faults", "Disk I/Os", "Cache Hits", "Dispatches", "Processes Created",
                        "Processes Deleted"})
    PlusR(c, n);
  Same(c, "Memory Pressure(0-7)", "center");
  for (const char* n : {"Low PCB Max", "Low PCB InUse", "Low PCB Free", "Low PCB Failure", "High PCB Max",
                        "High PCB InUse", "High PCB Free", "High PCB Failure", "Unsponsored Mem", "VM Allocated",
                        "VM Max Reached", "VM Reservered", "VM Available", "Window"})
    Same(c, n);
  // One reply field serves both captions: raw it is a queue time, and divided by the elapsed time
  // it becomes an average queue length.
  RatedR(c, "CPU QTime", "CPU QLen(r)");

  Table& p = G_Items_HE_Process;
  Head(p, "center");
  Same(p, "CPU");
  Same(p, "Pin");
  Same(p, "Process", "left");
  RatedR(p, "Busy Time", "Busy Time%(r)");
  for (const char* n : {"Backup", "IPri", "CPri", "Privileged", "Page Fault", "Ready List", "In Inspect",
                        "Process Type"})
    Same(p, n, "center");
  Same(p, "Memory");
  Same(p, "UserId", "left");
  Same(p, "LoginName", "left");
  Same(p, "Object", "left");
  PlusR(p, "MsgSent");
  PlusR(p, "MsgRecv");
  Same(p, "RcvQLen");
  Same(p, "Device Type");
  Same(p, "Device Subtype");
  Same(p, "Device Description", "left");
  Same(p, "Started Device Type");
  Same(p, "Started Device Subtype");
  Same(p, "Started Device Description", "left");
  for (const char* n : {"Creation Time", "Ancestor", "JobID", "HomeTerm"}) Same(p, n, "left");
  Same(p, "Window");

  Table& n = G_Items_HE_OssNs;
  Head(n, "center");
  Same(n, "process name", "left");
  Same(n, "CPU");
  Same(n, "Pin");
  for (const char* x :
       {"cpu busy", "rr processed", "rr redir sent", "rr redir processed", "ic entries", "ic lookups", "ic hits",
        "ic misses", "ic dirty qtime", "lc entries", "lc lookups", "lc hits", "lc misses", "lc inuse qtime",
        "sem waits", "sem wait qtime", "sem wait qlen max", "dp2 dd reqs", "dp2 messages", "dp2 msg qtime",
        "dp2 msg qlen max", "ps messages", "ps msg qtime", "ps msg qlen max", "ls messages", "ls msg qtime",
        "ls msg qlen max", "gettime reqs", "settime reqs", "checkpoint reqs", "checkpoint blks"})
    PlusR(n, x);
  Same(n, "Window");

  Table& o = G_Items_HE_OssCPU;
  Head(o, "center");
  Same(o, "CPU");
  for (const char* x :
       {"cache block size", "cache blocks allowed", "FS direct reads", "FS direct read bytes", "FS direct writes",
        "FS direct write bytes", "FS cache reads", "FS cache read bytes", "FS cache writes", "FS cache write bytes",
        "FS cache valid qtime", "FS cache valid qmax", "FS cache active qtime", "FS cache active qmax",
        "FS cache dirty qtime", "FS cache dirty qmax", "FS cache RD read reqs", "FS cache WT read reqs",
        "FS cache read blocks", "FS cache write reqs", "FS cache write blocks", "FS prefetch blocks",
        "FS prefetch used", "FS reread stolen blks", "FS map failures", "FM cache infos", "FM callbacks",
        "FM callback WT reqs", "FM callback WT blocks", "FM stolen blk WT reqs", "PP block size",
        "PP blocks allowed", "PP block inuse qtime", "PP block inuse qmax", "PP alloc failures", "PS gettime reqs",
        "PS settime reqs", "PXS bytes allowed", "PXS ending bytes", "PXS failures"})
    PlusR(o, x);
  Same(o, "Window");

  Table& s = G_Items_HE_System;
  Head(s, "left");
  Same(s, "TMF Rate");
}

// Returns the table itself and not a copy, so a change to an entry's Export flag takes effect in
// the next header and row.
std::vector<HE_Items_Array_def>& KavoHeTable(KavoHeKind kind) {
  switch (kind) {
    case KavoHeKind::CPU: return G_Items_HE_CPU;
    case KavoHeKind::OssCPU: return G_Items_HE_OssCPU;
    case KavoHeKind::Process: return G_Items_HE_Process;
    case KavoHeKind::OssNs: return G_Items_HE_OssNs;
    case KavoHeKind::System: break;
  }
  return G_Items_HE_System;
}

// The array is indexed by the enum's value, so its entries must stay in the order of KavoHeKind.
// The literal number in each entry is the request length, the LENGTH constant the reply length.
const KavoHeKindDef& KavoHeKindOf(KavoHeKind kind) {
  static const KavoHeKindDef d[] = {
      {KavoHeKind::CPU, L245::CODE, 265, L245::LENGTH, L245::INTERVAL_TIME.offset, L245::INTERVAL_GMT.offset,
       "KAVO CPU History", "Select CPU Items to Export"},
      {KavoHeKind::OssCPU, L329::CODE, 306, L329::LENGTH, L329::INTERVAL_TIME.offset, L329::INTERVAL_GMT.offset,
       "KAVO OSS CPU History", "Select OSS CPU Items to Export"},
      {KavoHeKind::Process, L246::CODE, 288, L246::LENGTH, L246::INTERVAL_TIME.offset, L246::INTERVAL_GMT.offset,
       "KAVO Process History", "Select PROCESS Items to Export"},
      {KavoHeKind::OssNs, L327::CODE, 314, L327::LENGTH, L327::INTERVAL_TIME.offset, L327::INTERVAL_GMT.offset,
       "KAVO OSS Name Server History", "Select OSS Name Server Items to Export"},
      {KavoHeKind::System, L244::CODE, 263, L244::LENGTH, L244::INTERVAL_TIME.offset, L244::INTERVAL_GMT.offset,
       "KAVO System History", "Select SYSTEM Items to Export"},
  };
  return d[int(kind)];
}

// ------------------------------------------------------------ the file

bool Export_File_def::Create(const QString& name) {
  // Drops an export that was never finished, so its temporary file doesn't stay behind.
  Abandon();
  FileName = name;
  Rows = 0;
  LastError.clear();
  // QSaveFile writes to a temporary file and puts it in place at commit(). Until Finish succeeds,
  // an existing file of this name keeps its old content.
  file_ = std::make_unique<QSaveFile>(name);
  if (!file_->open(QIODevice::WriteOnly)) {
    LastError = file_->errorString();
    file_.reset();
    return false;
  }
  Open = true;
  return true;
}

bool Export_File_def::WriteLine(const QString& text) {
  if (!Open || !file_) return false;
  const QByteArray b = KavoHeBytes(text) + "\r\n";
  if (file_->write(b) != b.size()) {
    LastError = file_->errorString();
    // One failed write gives up the whole export. Open turns false, so later rows and Finish
    // return false, while LastError keeps the reason.
    Abandon();
    return false;
  }
  return true;
}

bool Export_File_def::Finish() {
  if (!Open || !file_) return false;
  // The closing tag is still part of the content and has to be written before commit(). If it
  // fails, WriteLine has already abandoned the file.
  if (Html && !WriteLine(" </table>\r\n")) return false;
  const bool ok = file_->commit();
  if (!ok) LastError = file_->errorString();
  file_.reset();
  Open = false;
  return ok;
}

void Export_File_def::Abandon() {
  // Prevents a later commit of what was written so far. LastError is left alone, so a caller can
  // still show why the export ended.
  if (file_) file_->cancelWriting();
  file_.reset();  // the temporary file goes with it
  Open = false;
}

// Writes one byte per UTF-16 unit. Codes below 256 keep their value as Latin-1; above that a space
// character becomes the no-break space 0xA0 and anything else "?". The euro sign gives one "?", a
// character made of a surrogate pair gives two.
QByteArray KavoHeBytes(const QString& text) {
  QByteArray b;
  b.reserve(text.size());
  for (QChar c : text) {
    const char16_t u = c.unicode();
    if (u < 256)
      b.append(char(u));
    else
      b.append(c.isSpace() ? char(0xA0) : '?');
  }
  return b;
}

QString KavoHeHtmlEscape(const QString& text) {
  QString r;
  r.reserve(text.size());
  // A single pass over the source, so the "&" of an entity just added is not escaped again: "a<b"
  // becomes "a&lt;b".
  for (QChar c : text) {
    if (c == '&')
      r += "&amp;";
    else if (c == '<')
      r += "&lt;";
    else if (c == '>')
      r += "&gt;";
    else if (c == '"')
      r += "&quot;";
    else
      r += c;
  }
  return r;
}

// ------------------------------------------------------------ headers

QString UT_Export_HE_Header(KavoHeKind kind, bool html, bool rated) {
  const Table& t = KavoHeTable(kind);
  QString h;
  if (html) h = "<table border=1>\r\n <tr>\r\n";
  for (const HE_Items_Array_def& c : t) {
    // The export flag must be tested the same way here as in UT_Export_HE_Row, or captions and
    // cells would shift against each other.
    if (!c.Export) continue;
    const QString cap = rated ? c.Rated : c.Raw;
    if (html)
      h += "  <th align=" + c.Align + "> " + KavoHeHtmlEscape(cap) + " </th>\r\n";
    else
      h += cap + "\t";
  }
  if (html) h += " </tr>\r\n";
  return h;
}
QString UT_Export_HE_CPU_Header(const Export_File_def& f) { return UT_Export_HE_Header(KavoHeKind::CPU, f.Html, f.Rated); }
QString UT_Export_HE_OssCPU_Header(const Export_File_def& f) {
  return UT_Export_HE_Header(KavoHeKind::OssCPU, f.Html, f.Rated);
}
QString UT_Export_HE_OssNs_Header(const Export_File_def& f) {
  return UT_Export_HE_Header(KavoHeKind::OssNs, f.Html, f.Rated);
}
QString UT_Export_HE_Process_Header(const Export_File_def& f) {
  return UT_Export_HE_Header(KavoHeKind::Process, f.Html, f.Rated);
}
QString UT_Export_HE_System_Header(const Export_File_def& f) {
  return UT_Export_HE_Header(KavoHeKind::System, f.Html, f.Rated);
}

// ------------------------------------------------------------ rows

namespace {

// How a column's cell is made.
enum class Cv {
  System,    // the system name, text(8)
  Date,      // of the interval field
  Time,
  Zone,      // "GMT" / "LCT"
  Zt,
  Zc,
  Text,
  ZtHtmlRawTab,  // HTML zt, tab-delimited raw
  ProcName,      // text(20) of a "$" name, else the blank mark
  Flag,          // Letter when 'T', else the blank mark
  PType,
  Mem,      // "##,###,##0.0"
  UserId,   // 0xA0 and text(7)
  DateTime,
};
// The rated computation of a column.
enum class Rt { None, Pct2, Pct4, Ps2, Ps2b, Pair };

// At and Width locate the raw field in the reply. EmptyMark puts a no-break space into an HTML
// cell that would be empty, and Rate applies only to a rated export.
struct Col {
  Cv Conv;
  int At = 0, Width = 0;
  bool EmptyMark = false;
  Rt Rate = Rt::None;
  char Letter = 0;
  int RatedAt = 0;  // Pair: the rated field of the counter pair
};

using Cols = std::vector<Col>;

// A column of a reply field (repetition i of a repeated one).
Col FieldCol(Cv conv, const WIRE_FIELD& f, bool empty_mark = false, Rt rate = Rt::None, int i = 0, char letter = 0) {
  Col c{conv, f.at(i), f.width, empty_mark, rate, letter};
  return c;
}

// The four leading columns of each kind, matching the captions set by Head. Date and time carry no
// position, because the stamp's place comes from the kind's definition.
Cols HeadCols() {
  return {{Cv::System, 0, 8, true}, {Cv::Date}, {Cv::Time}, {Cv::Zone}};
}

// Built once on first use and then shared. The order must be that of the captions in
// G_Items_HE_CPU, not that of the fields in the reply.
const Cols& CpuCols() {
  static const Cols c = [] {
    using namespace L245;
    Cols v = HeadCols();
    v.push_back(FieldCol(Cv::Zt, CPU));
    for (const WIRE_FIELD* f : {&BUSY, &INTERRUPT, &IDLE}) v.push_back(FieldCol(Cv::Zc, *f, false, Rt::Pct2));
    for (const WIRE_FIELD* f : {&MEMORY_FREE, &MEMORY_LOCKED}) v.push_back(FieldCol(Cv::Zc, *f));
    for (const WIRE_FIELD* f : {&PAGE_FAULTS, &DISK_IOS, &DISK_CACHE_HITS, &DISPATCHES})
      v.push_back(FieldCol(Cv::Zc, *f, false, Rt::Ps2));
    for (const WIRE_FIELD* f : {&PROCESSES_CREATED, &PROCESSES_DELETED}) v.push_back(FieldCol(Cv::Zc, *f, false, Rt::Ps2));
    v.push_back(FieldCol(Cv::Zt, MEMORY_PRESSURE));
    // PCB is one repeated field. Its repetitions fall in order under the captions from "Low PCB
    // Max" to "High PCB Failure".
    for (int k = 0; k < PCB.count; ++k) v.push_back(FieldCol(Cv::Zc, PCB, false, Rt::None, k));
    for (const WIRE_FIELD* f : {&UNSPONSORED_MEMORY, &VM_ALLOCATED, &VM_RESERVED_HW, &VM_RESERVED, &VM_AVAILABLE})
      v.push_back(FieldCol(Cv::Zc, *f));
    v.push_back(FieldCol(Cv::Zt, ELAPSED, true));
    v.push_back(FieldCol(Cv::Zc, QUEUE_LENGTH, false, Rt::Ps2));
    return v;
  }();
  return c;
}

const Cols& ProcessCols() {
  static const Cols c = [] {
    Cols v = HeadCols();
    v.push_back({Cv::ZtHtmlRawTab, L246::CPU.offset, L246::CPU.width});
    v.push_back({Cv::ZtHtmlRawTab, L246::PIN.offset, L246::PIN.width});
    v.push_back({Cv::ProcName, L246::PROCESS_NAME_FIELD.offset, L246::PROCESS_NAME_FIELD.width});
    // The raw cell shows the field's text unchanged, the rated one a percentage of the elapsed
    // time with four decimals.
    v.push_back({Cv::Text, L246::BUSY.offset, L246::BUSY.width, false, Rt::Pct4});
    v.push_back({Cv::Flag, L246::BACKUP.offset, L246::BACKUP.width, false, Rt::None, 'B'});
    v.push_back({Cv::Zt, L246::PRIORITY_INITIAL.offset, L246::PRIORITY_INITIAL.width});
    v.push_back({Cv::Zt, L246::PRIORITY_CURRENT.offset, L246::PRIORITY_CURRENT.width});
    v.push_back({Cv::Flag, L246::PRIVILEGED.offset, L246::PRIVILEGED.width, false, Rt::None, 'P'});
    v.push_back({Cv::Flag, L246::PAGE_FAULTING.offset, L246::PAGE_FAULTING.width, false, Rt::None, 'F'});
    v.push_back({Cv::Flag, L246::READY_LIST.offset, L246::READY_LIST.width, false, Rt::None, 'R'});
    v.push_back({Cv::Flag, L246::IN_INSPECT.offset, L246::IN_INSPECT.width, false, Rt::None, 'I'});
    v.push_back({Cv::PType, L246::PROCESS_TYPE.offset, L246::PROCESS_TYPE.width});
    v.push_back({Cv::Mem, L246::MEMORY_USED.offset, L246::MEMORY_USED.width});
    v.push_back({Cv::UserId, L246::USER_ID.offset, L246::USER_ID.width});
    v.push_back({Cv::Text, L246::LOGIN_NAME.offset, L246::LOGIN_NAME.width});
    v.push_back({Cv::Text, L246::PROGRAM_FILE.offset, L246::PROGRAM_FILE.width});
    v.push_back({Cv::Zc, L246::MESSAGES_SENT.offset, L246::MESSAGES_SENT.width, false, Rt::Ps2b});
    v.push_back({Cv::Zc, L246::MESSAGES_RECEIVED.offset, L246::MESSAGES_RECEIVED.width, false, Rt::Ps2b});
    v.push_back({Cv::Zc, L246::RECEIVE_QUEUE.offset, L246::RECEIVE_QUEUE.width});
    v.push_back({Cv::Zt, L246::DEVICE_TYPE.offset, L246::DEVICE_TYPE.width});
    v.push_back({Cv::Zt, L246::DEVICE_SUBTYPE.offset, L246::DEVICE_SUBTYPE.width});
    v.push_back({Cv::Text, L246::DEVICE_TEXT.offset, L246::DEVICE_TEXT.width, true});
    v.push_back({Cv::Zt, L246::STARTED_DEVICE_TYPE.offset, L246::STARTED_DEVICE_TYPE.width});
    v.push_back({Cv::Zt, L246::STARTED_DEVICE_SUBTYPE.offset, L246::STARTED_DEVICE_SUBTYPE.width});
    v.push_back({Cv::Text, L246::STARTED_DEVICE_TEXT.offset, L246::STARTED_DEVICE_TEXT.width, true});
    v.push_back({Cv::DateTime, L246::CREATION_TIME.offset, L246::CREATION_TIME.width});
    v.push_back({Cv::Text, L246::ANCESTOR.offset, L246::ANCESTOR.width, true});
    v.push_back({Cv::Zt, L246::JOB_ID.offset, L246::JOB_ID.width});
    v.push_back({Cv::Text, L246::HOME_TERMINAL.offset, L246::HOME_TERMINAL.width, true});
    v.push_back({Cv::Zt, L246::ELAPSED.offset, L246::ELAPSED.width, true});
    return v;
  }();
  return c;
}

// Counter p of a reply's counter pairs: its raw field, rated beside it.
Col Pair(const WIRE_FIELD& raw, const WIRE_FIELD& rated, int p) {
  Col c{Cv::Zc, raw.at(p), raw.width, false, Rt::Pair};
  c.RatedAt = rated.at(p);
  return c;
}

const Cols& OssCpuCols() {
  static const Cols c = [] {
    Cols v = HeadCols();
    v.push_back({Cv::Zt, L329::SAMPLE_CPU.offset, L329::SAMPLE_CPU.width});
    // The list gives the counter number for each caption, as the two orders differ. "FS direct
    // reads" is the third caption and takes counter 7; "PP block size", the 31st, takes counter 3,
    // and "PXS bytes allowed" takes counter 0.
    std::vector<int> pairs = {1, 2};
    for (int p = 7; p <= 34; ++p) pairs.push_back(p);
    for (int p : {3, 4, 35, 36, 37, 38, 39, 0, 5, 6}) pairs.push_back(p);
    for (int p : pairs) v.push_back(Pair(L329::COUNTER_RAW, L329::COUNTER_RATED, p));
    v.push_back({Cv::Zt, L329::ELAPSED.offset, L329::ELAPSED.width, true});
    return v;
  }();
  return c;
}

const Cols& OssNsCols() {
  static const Cols c = [] {
    Cols v = HeadCols();
    v.push_back({Cv::Text, L327::SERVER_NAME.offset, L327::SERVER_NAME.width, true});
    v.push_back({Cv::Zt, L327::SERVER_CPU.offset, L327::SERVER_CPU.width});
    v.push_back({Cv::Zt, L327::SERVER_PIN.offset, L327::SERVER_PIN.width});
    // Again caption order and not counter order: "ic entries" is the fifth caption and takes
    // counter 1, while the two checkpoint captions at the end take 14 and 15.
    std::vector<int> pairs = {0, 3, 4, 5, 1, 6, 7, 8, 9, 2, 10, 11, 12, 13};
    for (int p = 16; p <= 30; ++p) pairs.push_back(p);
    pairs.push_back(14);
    pairs.push_back(15);
    for (int p : pairs) v.push_back(Pair(L327::COUNTER_RAW, L327::COUNTER_RATED, p));
    v.push_back({Cv::Zt, L327::ELAPSED.offset, L327::ELAPSED.width, true});
    return v;
  }();
  return c;
}

const Cols& SystemCols() {
  static const Cols c = [] {
    Cols v = HeadCols();
    v.push_back({Cv::Zt, L244::TMF_RATE.offset, L244::TMF_RATE.width});
    return v;
  }();
  return c;
}

const Cols& ColsOf(KavoHeKind k) {
  switch (k) {
    case KavoHeKind::CPU: return CpuCols();
    case KavoHeKind::OssCPU: return OssCpuCols();
    case KavoHeKind::Process: return ProcessCols();
    case KavoHeKind::OssNs: return OssNsCols();
    case KavoHeKind::System: break;
  }
  return SystemCols();
}

// The field read as a number (C digits, "." decimals); ok false when it is not one.
double Number(const QByteArray& f, bool* ok) {
  const QByteArray t = f.trimmed();
  if (t.isEmpty()) {
    *ok = false;
    return 0;
  }
  return t.toDouble(ok);
}

// Follows the default locale, so the decimal and group characters depend on the user's settings.
// Percentages are written ungrouped, rates and memory grouped.
QString Fixed(double v, int decimals, bool grouped) {
  QLocale loc;
  loc.setNumberOptions(grouped ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
  return loc.toString(v, 'f', decimals);
}

QString Cell(const Col& c, const QByteArray& b, bool gmt, bool rated, bool html, const QString& system,
             int interval_at, int gmt_at, double divisor) {
  const QByteArray f = b.mid(c.At, c.Width);
  const QString blank = html ? QString(QChar(0xA0)) : QString(" ");
  // Columns without a rated form fall through to the raw conversion below, so a rated row still
  // shows names, states and sizes.
  if (rated && c.Rate != Rt::None) {
    if (c.Rate == Rt::Pair) return LB_TrimZeroComma(b.mid(c.RatedAt, c.Width), c.Width);  // as wide as the raw field
    bool ok = false;
    const double v = Number(f, &ok);
    // A blank or damaged field is shown as a plain "0", without decimals.
    if (!ok) return "0";
    switch (c.Rate) {
      // With 450 in the field and an elapsed time of 1800 this gives 450 * 100 / 1800 = 25.00.
      case Rt::Pct2: return Fixed(v * 100 / divisor, 2, false);
      case Rt::Pct4: return Fixed(v * 100 / divisor, 4, false);
      case Rt::Ps2:
      // With 9000000 and an elapsed time of 1800 this gives 5000.00, with group characters where
      // the locale has them.
      case Rt::Ps2b: return Fixed(v / divisor, 2, true);
      default: break;
    }
  }
  // Date and time cells are cut from the same stamp, so both belong to the zone that the Cv::Zone
  // cell names.
  const QByteArray interval = gmt ? b.mid(gmt_at, kHeGmtWidth) : b.mid(interval_at, kHeIntervalWidth);
  switch (c.Conv) {
    case Cv::System: return system.trimmed().left(8).trimmed();
    case Cv::Date: return LB_BBDateTimeToDateDisplay(interval);
    case Cv::Time: return LB_BBDateTimeToTimeDisplay(interval);
    case Cv::Zone: return gmt ? "GMT" : "LCT";
    case Cv::Zt: return LB_TrimZero(f, c.Width);
    case Cv::Zc: return LB_TrimZeroComma(f, c.Width);
    case Cv::Text: return QString::fromLatin1(f).trimmed();
    case Cv::ZtHtmlRawTab: return html ? LB_TrimZero(f, c.Width) : QString::fromLatin1(f);
    // A field that does not start with "$" holds no process name and is shown as blank.
    case Cv::ProcName: return f.startsWith('$') ? QString::fromLatin1(f).trimmed() : blank;
    case Cv::Flag: return f == "T" ? QString(QChar(c.Letter)) : blank;
    case Cv::PType: return f == "1" ? "Guardian" : f == "2" ? "OSS" : html ? "Unknown" : "unknown";
    case Cv::Mem: {
      bool ok = false;
      const double v = Number(f, &ok);
      return Fixed(ok ? v : 0, 1, true);
    }
    case Cv::UserId: return QString(QChar(0xA0)) + QString::fromLatin1(f).trimmed();
    case Cv::DateTime: return LB_BBDateTimeToDateTimeDisplay(f);
  }
  return QString();
}

}  // namespace

QString UT_Export_HE_Row(KavoHeKind kind, const QByteArray& buffer, bool gmt, bool rated, bool html,
                         const QString& system) {
  const KavoHeKindDef& d = KavoHeKindOf(kind);
  const QByteArray b = UT_LoadLocalBuffer(buffer, d.ReplyLength);
  const Cols& cols = ColsOf(kind);
  const Table& t = KavoHeTable(kind);
  // Stays 1 when the elapsed time is blank, not a number or zero, so the division in Cell is
  // always defined. The two OSS kinds need no divisor because their replies carry rated values.
  double divisor = 1;
  if (rated && (kind == KavoHeKind::CPU || kind == KavoHeKind::Process)) {
    bool ok = false;
    const WIRE_FIELD& elapsed = kind == KavoHeKind::CPU ? L245::ELAPSED : L246::ELAPSED;
    const double e = Number(b.mid(elapsed.offset, elapsed.width), &ok);
    if (ok && e != 0) divisor = e;
  }
  QString row = html ? " <tr>\r\n" : QString();
  // Entry i of one list describes entry i of the other. The smaller size keeps the index inside
  // both.
  const size_t n = std::min(cols.size(), t.size());
  for (size_t i = 0; i < n; ++i) {
    if (!t[i].Export) continue;
    QString cell = Cell(cols[i], b, gmt, rated, html, system, d.IntervalAt, d.GmtAt, divisor);
    if (html) {
      if (cell.isEmpty() && cols[i].EmptyMark) cell = QChar(0xA0);
      row += "   <td align=" + t[i].Align + "> " + KavoHeHtmlEscape(cell) + " </td>\r\n";
    } else {
      row += cell;
      // No tab follows the table's last column. If that column is switched off, the line ends with
      // the tab of the last exported one.
      if (i + 1 != t.size()) row += "\t";
    }
  }
  if (html) row += " </tr>\r\n";
  return row;
}

// The common end of the ten small functions below. It does nothing while no export is open, so
// replies that arrive after a failed write are ignored.
void UT_Export_HE_Write(KavoHeKind kind, const QByteArray& buffer, bool gmt, bool rated) {
  Export_File_def& f = G_Export_File;
  if (!f.Open) return;
  // No system column has a rated computation, so the raw form is used whatever the caller asks
  // for.
  if (kind == KavoHeKind::System) rated = false;
  // Rows counts only lines that were accepted by the file; the header goes through another call
  // and is not included.
  if (f.WriteLine(UT_Export_HE_Row(kind, buffer, gmt, rated, f.Html, f.System))) ++f.Rows;
}

void UT_Export_HE_CPU_NotRated(const QByteArray& b, bool gmt) { UT_Export_HE_Write(KavoHeKind::CPU, b, gmt, false); }
void UT_Export_HE_CPU_Rated(const QByteArray& b, bool gmt) { UT_Export_HE_Write(KavoHeKind::CPU, b, gmt, true); }
void UT_Export_HE_OssCPU_NotRated(const QByteArray& b, bool gmt) {
  UT_Export_HE_Write(KavoHeKind::OssCPU, b, gmt, false);
}
void UT_Export_HE_OssCPU_Rated(const QByteArray& b, bool gmt) { UT_Export_HE_Write(KavoHeKind::OssCPU, b, gmt, true); }
void UT_Export_HE_OssNs_NotRated(const QByteArray& b, bool gmt) {
  UT_Export_HE_Write(KavoHeKind::OssNs, b, gmt, false);
}
void UT_Export_HE_OssNs_Rated(const QByteArray& b, bool gmt) { UT_Export_HE_Write(KavoHeKind::OssNs, b, gmt, true); }
void UT_Export_HE_Process_NotRated(const QByteArray& b, bool gmt) {
  UT_Export_HE_Write(KavoHeKind::Process, b, gmt, false);
}
void UT_Export_HE_Process_Rated(const QByteArray& b, bool gmt) {
  UT_Export_HE_Write(KavoHeKind::Process, b, gmt, true);
}
void UT_Export_HE_System_NotRated(const QByteArray& b, bool gmt) {
  UT_Export_HE_Write(KavoHeKind::System, b, gmt, false);
}

// ------------------------------------------------------------ filters and end

namespace {

// The stamp's parts; false when one is not a number.
bool Split(const QByteArray& s, int v[8]) {
  // The widths add up to the stamp's 20 digits. "20240305140230123456" splits into 2024, 3, 5, 14,
  // 2, 30, 123 and 456.
  const int len[8] = {4, 2, 2, 2, 2, 2, 3, 3};
  int at = 0;
  for (int i = 0; i < 8; ++i) {
    const QByteArray p = s.mid(at, len[i]);
    at += len[i];
    if (p.size() != len[i]) return false;
    // toInt() alone would accept a sign or blanks, so each character is tested first. A blank
    // stamp fails at its first character.
    for (char ch : p)
      if (ch < '0' || ch > '9') return false;
    v[i] = p.toInt();
  }
  return true;
}

// Cuts the milliseconds off, so the limits in KavoHeAccept lie on whole seconds.
QTime TimeOfDay(const QTime& t) { return QTime(t.hour(), t.minute(), t.second()); }

}  // namespace

bool KavoHeAccept(const QByteArray& stamp, const KavoHeLimits& l) {
  // Without a filter a stamp is not even looked at, so an unreadable one is accepted here but
  // rejected as soon as a filter is set.
  if (l.AllDays && l.AllTimes) return true;
  int v[8];
  if (!Split(stamp, v)) return false;
  if (!l.AllDays) {
    // Qt numbers the days from Monday = 1 to Sunday = 7. The remainder turns Sunday into 0, so
    // Days starts with Sunday and Saturday is 6.
    const QDate d(v[0], v[1], v[2]);
    if (!d.isValid() || !l.Days[size_t(d.dayOfWeek() % 7)]) return false;
  }
  if (l.AllTimes) return true;
  const QTime t(v[3], v[4], v[5], v[6]);
  if (!t.isValid()) return false;
  const QTime from = TimeOfDay(l.From), until = TimeOfDay(l.Until);
  if (t < from) return false;
  // The upper limit is exclusive, and 00:00 as upper limit means none. With 08:00 to 17:00, a
  // stamp of 16:59:59 passes and one of 17:00:00 does not.
  if (until != QTime(0, 0) && !(t < until)) return false;
  return true;
}

// True means that no further reply is wanted. Besides reaching stop, a reply too short to hold the
// error indicator, a '2' in that place and an unreadable stamp also end the export, so a damaged
// reply can't keep it running.
bool KavoHeEnds(const QByteArray& b, int interval_at, const QDateTime& stop) {
  // The length is tested first because the second half of the condition reads that byte.
  if (b.size() <= kavo::kHdrErrorIndicator || b[kavo::kHdrErrorIndicator] == '2') return true;
  QDateTime at;
  if (!LB_BBDateTimeToTDateTime(b.mid(interval_at, kHeIntervalWidth), &at)) return true;
  if (b[kavo::kHdrFlagStream] == '2') return true;
  return at >= stop;
}

// Builds a request of fixed length for one kind. The kinds place their fields differently, so an
// offset in one branch says nothing about another.
QByteArray KavoHeRequest(KavoHeKind kind, const QString& id, const QDateTime& start, QChar db, int cpu_nbr,
                         const QString& proc_name) {
  const KavoHeKindDef& d = KavoHeKindOf(kind);
  QByteArray r = UT_Init_Msg(d.RequestLength, d.Code);
  kavo::PutText(r, kavo::kHdrRequestContext, 20, id.toLatin1().left(20));
  r[kavo::kHdrSingleResponse] = 'F';
  // The stamp is written into a prepared field of 20 blanks, the width it takes in each layout
  // below.
  QByteArray st(20, ' ');
  LB_DateTimeToBBDateTime(st, start);
  // 16 is the caller's value for "no single CPU" and is sent as "*"; 3 is sent as "3".
  const QByteArray cpu = cpu_nbr == 16 ? QByteArray("*") : QByteArray::number(cpu_nbr);
  const QByteArray name = proc_name.trimmed().toLatin1();
  const char dbc = char(db.toLatin1());
  // Text is cut to the field's width first, so a name that is too long can't run into the next
  // field.
  auto put = [&r](int at, int w, const QByteArray& t) { kavo::PutText(r, at, w, t.left(w)); };
  switch (kind) {
    case KavoHeKind::System:
      put(200, 20, st);
      r[220] = '2';
      r[221] = dbc;
      break;
    case KavoHeKind::CPU:
      put(200, 20, st);
      r[220] = '2';
      r[221] = dbc;
      put(222, 2, cpu);
      break;
    case KavoHeKind::Process:
      put(200, 20, st);
      r[220] = 'F';
      r[221] = '2';
      r[222] = dbc;
      put(223, 20, name);
      // The CPU goes along only when no process name is given; the name takes precedence, here and
      // in the OssNs branch.
      if (name.isEmpty()) put(243, 2, cpu);
      r[245] = 'F';
      r[246] = 'F';
      break;
    case KavoHeKind::OssNs:
      if (name.isEmpty()) put(200, 2, cpu);
      put(202, 8, name);
      put(251, 20, st);
      r[271] = '2';
      r[272] = dbc;
      break;
    case KavoHeKind::OssCPU:
      put(200, 2, cpu);
      put(243, 20, st);
      r[263] = '2';
      r[264] = dbc;
      break;
  }
  // The last byte of the request is always this end mark. Its place follows from RequestLength, so
  // the length and the offsets above have to be changed together.
  r[d.RequestLength - 1] = '<';
  return r;
}

// ------------------------------------------------------------ tree file

bool KavoWriteTreeFile(const QString& path, const KavoTreeLines& lines, QString* error) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  for (const auto& [level, text] : lines) {
    // A negative level is treated as 0, since QByteArray takes a negative count as a request to
    // measure the text.
    const QByteArray b = QByteArray(std::max(0, level), '\t') + KavoHeBytes(text) + "\r\n";
    if (f.write(b) != b.size()) {
      if (error) *error = f.errorString();
      f.cancelWriting();
      return false;
    }
  }
  if (!f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

