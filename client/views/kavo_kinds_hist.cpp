// The history kinds: HC (the CPUs of one interval, reply 245) and HP with
// its CPU Detail variant HD (the processes of one interval, reply 246).
// HOC and HON are the variants of the OSS kinds OC and ON (kavo_kinds.cpp).
// Every value column holds two texts: the rate over the record's window
// (rated) and the raw value of the window.
#include <QRegularExpression>
#include <cmath>

#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

// Formats a number by a picture such as "##,###,##0.0". The characters after the dot set the
// decimals, the count of '0' before it sets the least number of whole digits, and a comma anywhere
// before it turns on grouping by threes. The '#' marks only fill space, so a value wider than the
// picture is shown in full, not cut. 1234.5 through "##,###,##0.0" gives "1,234.5".
QString KavoFormatFloat(double v, const char* picture) {
  const QString pic = picture;
  const int dot = int(pic.indexOf('.'));
  const int decimals = dot < 0 ? 0 : int(pic.size()) - dot - 1;
  const QString whole = dot < 0 ? pic : pic.left(dot);
  const int minDigits = int(whole.count('0'));
  const bool group = whole.contains(',');
  // Infinity and NaN would print as words and upset the digit handling below, so they are shown as
  // zero.
  if (!std::isfinite(v)) v = 0;
  // Rounding is done here on the absolute value. The sign stays off until the end, so that the
  // padding and the comma steps see digits alone.
  QString t = QString::number(std::fabs(v), 'f', decimals);
  QString ip = decimals > 0 ? t.section('.', 0, 0) : t;
  const QString fp = decimals > 0 ? t.section('.', 1) : QString();
  while (ip.startsWith('0') && ip.size() > minDigits) ip.remove(0, 1);
  while (ip.size() < minDigits) ip.prepend('0');
  // Commas go in from the right, so an insertion never shifts the positions still to come:
  // "1234567" becomes "1234,567" and then "1,234,567". Stopping at i > 0 keeps a comma from
  // landing in front of the first digit.
  if (group)
    for (int i = int(ip.size()) - 3; i > 0; i -= 3) ip.insert(i, ',');
  QString out = ip;
  if (decimals > 0) out += "." + fp;
  // Tests the rounded text, not v: -0.004 through "##0.00" leaves no digit from 1 to 9, so it
  // shows "0.00" and not "-0.00".
  const bool zero = QString(out).remove(QRegularExpression("[^1-9]")).isEmpty();
  if (v < 0 && !zero) out.prepend('-');
  return out;
}

bool KavoHistNumber(const QByteArray& field, double* v) {
  bool ok = false;
  const double d = field.trimmed().toDouble(&ok);
  if (v) *v = ok && std::isfinite(d) ? d : 0;
  return ok && std::isfinite(d);
}

// Gives the divisor for the rated texts. A window that is blank, no number or zero becomes 1,
// which keeps WriteRates from dividing by zero; the rate then equals the raw value times its Mul.
double KavoHistWindow(const QByteArray& field) {
  double w = 0;
  if (!KavoHistNumber(field, &w) || w == 0) return 1;
  return w;
}

namespace {

// A field of the record, blank-padded when the record is short.
QByteArray Field(const QByteArray& rec, int off, int w) {
  // mid returns fewer bytes, or none, when the record ends inside or before the field. The padding
  // brings the result back to w bytes, so a missing field reads as blank, fails the number parse
  // and can still be compared byte by byte with another field.
  QByteArray f = rec.mid(off, w);
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return f;
}

// A two-valued column of a record field (both texts computed by the kind's hook,
// or the same text twice).
KavoColumnRow HCol(int col, const char* header, unsigned char sf, int align, int format, int off, int w,
                   const char* hint, bool raw = true) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  c.Align = T_Align(align);
  c.Format = format;
  c.TwoValued = true;
  c.Hint = hint;
  // Both texts are tied to the same bytes of the record, since the raw and the rated value come
  // from one field.
  c.Offset = c.SecOffset = off;
  c.Width = c.SecWidth = w;
  // Computed columns: the hook writes both texts; the field is still named
  // so that the row check keeps it inside the record.
  c.Shown = raw ? KavoShown::Raw : KavoShown::None;
  return c;
}

// How a computed value column shows its field: rated = value x Mul / window
// in PicP followed by Suffix, raw = value in PicS; a field that is no number
// shows BadP and BadS when they are given, else 0 through the pictures.
struct HistRate {
  // Serves both as the grid column to write and as the index into the column list, so each list
  // must hold column N at position N.
  int Col;
  double Mul;
  const char* PicP;
  const char* Suffix;
  const char* PicS;
  const char* BadP = nullptr;
  const char* BadS = nullptr;
};

// Fills both texts of the computed columns of one row. It takes each field's offset and width from
// the column list, so the rate tables need not repeat the layout. Columns missing from rates are
// not touched and must be filled by other means.
void WriteRates(TKavoGrid* g, int row, const QByteArray& rec, const std::vector<KavoColumnRow>& cols,
                const std::vector<HistRate>& rates, double window) {
  for (const HistRate& r : rates) {
    const KavoColumnRow& c = cols[size_t(r.Col)];
    double v = 0;
    const bool ok = KavoHistNumber(Field(rec, c.Offset, c.Width), &v);
    // The pointer decides here, not the text: with BadP left null the code falls through with v at
    // 0 and writes a formatted zero. An entry that sets BadP should set BadS as well, since both
    // are written.
    if (!ok && r.BadP) {
      g->SetCellSetPri(r.Col, row, r.BadP);
      g->SetCellSetSec(r.Col, row, r.BadS);
      continue;
    }
    // With Mul 100, a busy value of 2.5 over a window of 10 gives "25.00%" here and "2.500000" as
    // the raw text. With Mul 1, 1250 dispatches over the same window give "125.00" and "1,250".
    g->SetCellSetPri(r.Col, row, KavoFormatFloat(v * r.Mul / window, r.PicP) + r.Suffix);
    g->SetCellSetSec(r.Col, row, KavoFormatFloat(v, r.PicS));
  }
}

// clang-format off
std::vector<KavoColumnRow> HcColumns() {
  using namespace L245;
  // The order matters, because WriteRates looks columns up by position. An entry ending in false
  // is not filled from the record by itself and needs a row in kHcRates, or its cells get no text.
  // Columns 14 to 21 read the entries 0 to 7 of the repeated PCB field, all of one width.
  return {
    HCol(0, "CPU", 2, 2, 3, CPU.offset, CPU.width, "CPU number"),
    HCol(1, "Busy\nTime", 2, 0, 1, BUSY.offset, BUSY.width, "CPU Busy Time\n  Rated = Percent Busy\n  Non-Rated = Amount of time", false),
    HCol(2, "Irupt\nTime", 2, 0, 1, INTERRUPT.offset, INTERRUPT.width, "CPU Interrupt Time\n  Rated = Percent Interrupt\n  Non-Rated = Amount of time", false),
    HCol(3, "Idle\nTime", 2, 0, 1, IDLE.offset, IDLE.width, "CPU Idle Time\n  Rated = Percent Idle\n  Non-Rated = Amount of time", false),
    HCol(4, "Queue\nTime", 2, 0, 1, QUEUE_LENGTH.offset, QUEUE_LENGTH.width, "CPU Queue Time\n  Rated = Queue Length\n  Non-Rated = amount of CPU Queue Time", false),
    HCol(5, "Free\nPages", 2, 0, 4, MEMORY_FREE.offset, MEMORY_FREE.width, "Free memory in megabytes"),
    HCol(6, "Mem\nLock", 2, 0, 4, MEMORY_LOCKED.offset, MEMORY_LOCKED.width, "Memory currently locked"),
    HCol(7, "Page\nFault", 2, 0, 1, PAGE_FAULTS.offset, PAGE_FAULTS.width, "Memory page faults\n  Rated = faults per second\n  Non-Rated = number of faults", false),
    HCol(8, "Mem\nPressure", 2, 0, 3, MEMORY_PRESSURE.offset, MEMORY_PRESSURE.width, "Memory pressure\n  0 = low frequency\n  7 = high frequency"),
    HCol(9, "Process\nCreated", 2, 0, 1, PROCESSES_CREATED.offset, PROCESSES_CREATED.width, "Processes Created\n  Rated = Process Creates per second\n  Non-Rated = number of Process Creates", false),
    HCol(10, "Process\nDeleted", 2, 0, 1, PROCESSES_DELETED.offset, PROCESSES_DELETED.width, "Processes Deleted\n  Rated = Process Deletes per second\n  Non-Rated = number of Process Deletes", false),
    HCol(11, "Disk\nI/Os", 2, 0, 1, DISK_IOS.offset, DISK_IOS.width, "Disk I/Os\n  Rated = Disk I/Os per second\n  Non-Rated = number of Disk I/Os", false),
    HCol(12, "Cache\nHits", 2, 0, 1, DISK_CACHE_HITS.offset, DISK_CACHE_HITS.width, "Cache Hits\n  Rated = Cache Hits per second\n  Non-Rated = number of Cache Hits", false),
    HCol(13, "Dispatches", 2, 0, 1, DISPATCHES.offset, DISPATCHES.width, "Dispatches\n  Rated = Dispatches per second\n  Non-Rated = number of Dispatches", false),
    HCol(14, "LoPCB\nMax", 2, 0, 4, PCB.at(0), PCB.width, "Maximum number of Low PCBs used"),
    HCol(15, "LoPCB\nInUse", 2, 0, 4, PCB.at(1), PCB.width, "Number of Low PCBs currently inuse"),
    HCol(16, "LoPCB\nFree", 2, 0, 4, PCB.at(2), PCB.width, "Number of Low PCBs currently Free"),
    HCol(17, "LoPCB\nFail", 2, 0, 4, PCB.at(3), PCB.width, "Number of Low PCBs Failures"),
    HCol(18, "HiPCB\nMax", 2, 0, 4, PCB.at(4), PCB.width, "Maximum number of High PCBs used"),
    HCol(19, "HiPCB\nInUse", 2, 0, 4, PCB.at(5), PCB.width, "Number of High PCBs currently inuse"),
    HCol(20, "HiPCB\nFree", 2, 0, 4, PCB.at(6), PCB.width, "Number of High PCBs currently Free"),
    HCol(21, "HiPCB\nFail", 2, 0, 4, PCB.at(7), PCB.width, "Number of High PCBs Failures"),
    HCol(22, "UnSpons\nMemSize", 2, 0, 4, UNSPONSORED_MEMORY.offset, UNSPONSORED_MEMORY.width, "Unsponsered Memory size in Megabytes"),
    HCol(23, "VMem\nAlloc", 2, 0, 4, VM_ALLOCATED.offset, VM_ALLOCATED.width, "Virtual Memory Allocated in Megabytes"),
    HCol(24, "VMem\nPeak", 2, 0, 4, VM_RESERVED_HW.offset, VM_RESERVED_HW.width, "Peak Virtual Memory Used in Megabytes"),
    HCol(25, "VMem\nInUse", 2, 0, 4, VM_RESERVED.offset, VM_RESERVED.width, "Virtual Memory inuse in Megabytes"),
    HCol(26, "VMem\nAvail", 2, 0, 4, VM_AVAILABLE.offset, VM_AVAILABLE.width, "Virtual Memory available in Megabytes"),
    HCol(27, "Window\nSize", 2, 0, 3, ELAPSED.offset, ELAPSED.width, "Measure Window Size in seconds"),
  };
}

// Lists exactly the HcColumns entries marked false. The times use Mul 100 to become percentages of
// the window, except column 4, whose quotient is shown as a queue length; the counters use Mul 1
// and become rates per second.
const std::vector<HistRate> kHcRates = {
    {1, 100, "##0.00", "%", "###,##0.000000"},
    {2, 100, "##0.00", "%", "###,##0.000000"},
    {3, 100, "##0.00", "%", "###,##0.000000"},
    {4, 1, "##0.00", "", "###,##0.000000", "", ""},  // blank where the host has no queue time
    {7, 1, "##,###,##0.00", "", "#,###,###,##0"},
    {9, 1, "##,###,##0.00", "", "#,###,###,##0"},
    {10, 1, "##,###,##0.00", "", "#,###,###,##0"},
    {11, 1, "##,###,##0.00", "", "#,###,###,##0"},
    {12, 1, "##,###,##0.00", "", "#,###,###,##0"},
    {13, 1, "##,###,##0.00", "", "#,###,###,##0"},
};

std::vector<KavoColumnRow> HpColumns() {
  using namespace L246;
  // Here the entries marked false are shared out: kHpRates covers columns 2, 15, 16 and 17, while
  // the hook in HistProcessKind writes 0, 1, 10 and 11 itself. Marking another column false means
  // adding it to one of the two.
  std::vector<KavoColumnRow> c = {
    HCol(0, "Process", 1, 1, 1, PROCESS_NAME.offset, 20, "Process Name", false),
    HCol(1, "CPU,PIN", 1, 1, 5, CPU.offset, CPU.width + PIN.width, "CPU,PIN of Process", false),
    HCol(2, "Busy Time", 2, 0, 1, BUSY.offset, BUSY.width, "Process Busy\n  Rated = Percent\n  Non-Rated = Seconds", false),
    HCol(3, "B", 3, 2, 6, BACKUP.offset, BACKUP.width, "Backup process"),
    HCol(4, "IPri", 2, 0, 3, PRIORITY_INITIAL.offset, PRIORITY_INITIAL.width, "Processes initial priority\n YELLOW if altered by system"),
    HCol(5, "CPri", 2, 0, 3, PRIORITY_CURRENT.offset, PRIORITY_CURRENT.width, "Processes current priority\n YELLOW if altered by system"),
    HCol(6, "P", 3, 2, 6, PRIVILEGED.offset, PRIVILEGED.width, "Process is Privileged"),
    HCol(7, "F", 3, 2, 6, PAGE_FAULTING.offset, PAGE_FAULTING.width, "Process is pageFaulting"),
    HCol(8, "R", 3, 2, 6, READY_LIST.offset, READY_LIST.width, "Process is on Ready list"),
    HCol(9, "I", 3, 2, 6, IN_INSPECT.offset, IN_INSPECT.width, "Process is in Inspect"),
    HCol(10, "PT", 1, 2, 1, PROCESS_TYPE.offset, PROCESS_TYPE.width, "Process Type\n G = Guardian\n O = OSS\n ? = UnKnown", false),
    HCol(11, "Mem", 2, 0, 4, MEMORY_USED.offset, MEMORY_USED.width, "Process memory used (MB)", false),
    HCol(12, "UserID", 1, 2, 5, USER_ID.offset, USER_ID.width, "Process UserID (PID)"),
    HCol(13, "Login Name", 1, 1, 1, LOGIN_NAME.offset, LOGIN_NAME.width, "Actual User Id or Alias used to logon\n (also shows name started under if not yet logged on)"),
    HCol(14, "Object", 1, 1, 1, PROGRAM_FILE.offset, PROGRAM_FILE.width, "Object File Name"),
    HCol(15, "MsgSent", 2, 0, 1, MESSAGES_SENT.offset, MESSAGES_SENT.width, "Messages Sent\n  Rated = Messages sent per second\n  Non-Rated = number of Messages sent", false),
    HCol(16, "MsgRecv", 2, 0, 1, MESSAGES_RECEIVED.offset, MESSAGES_RECEIVED.width, "Messages Received\n  Rated = Messages received per second\n  Non-Rated = number of Messages received", false),
    HCol(17, "QLen", 2, 0, 1, RECEIVE_QUEUE.offset, RECEIVE_QUEUE.width, "$Receive Queue Length\n  Rated = Average Receive Queue per second\n  Non-Rated = Size of $Receive Queue", false),
    HCol(18, "Type", 2, 2, 3, DEVICE_TYPE.offset, DEVICE_TYPE.width, "Device Type currently"),
    HCol(19, "SubT", 2, 2, 3, DEVICE_SUBTYPE.offset, DEVICE_SUBTYPE.width, "Device SubType currently"),
    HCol(20, "Device", 1, 1, 1, DEVICE_TEXT.offset, DEVICE_TEXT.width, "Device Description currently"),
    HCol(21, "STyp", 2, 2, 3, STARTED_DEVICE_TYPE.offset, STARTED_DEVICE_TYPE.width, "Device Type as started"),
    HCol(22, "SSub", 2, 2, 3, STARTED_DEVICE_SUBTYPE.offset, STARTED_DEVICE_SUBTYPE.width, "Device SubType as started"),
    HCol(23, "SDevice", 1, 1, 1, STARTED_DEVICE_TEXT.offset, STARTED_DEVICE_TEXT.width, "Device Description as started"),
    HCol(24, "Creation Time", 4, 1, 8, CREATION_TIME.offset, CREATION_TIME.width, "Process Creation Time"),
    HCol(25, "Ancestor", 1, 1, 1, ANCESTOR.offset, ANCESTOR.width, "Process Ancestor"),
    HCol(26, "JobID", 2, 0, 3, JOB_ID.offset, JOB_ID.width, "Job ID\n Job ID assigned by the job ancestor when the job was created\n (a jobid of 0 indicates the process does not belong to a job)"),
    HCol(27, "HomeTerm", 1, 1, 1, HOME_TERMINAL.offset, HOME_TERMINAL.width, "Process Home Terminal"),
    HCol(28, "Window", 2, 0, 3, ELAPSED.offset, ELAPSED.width, "Measure Window Size in seconds"),
  };
  // HCol can only choose between Raw and None, so the creation time gets its date format
  // afterwards. The index is a position in the list and must follow the column if the list is
  // reordered.
  c[24].Shown = KavoShown::DateTime20;
  return c;
}

// The fallback texts are the same as what a zero gives through the pictures, so a process field
// that is no number can't be told from a real zero.
const std::vector<HistRate> kHpRates = {
    {2, 100, "##0.0000", "%", "##,##0.0000", "0.0000%", "0.0000"},
    {15, 1, "###,##0.00", "", "###,###,##0", "0.00", "0"},
    {16, 1, "###,##0.00", "", "###,###,##0", "0.00", "0"},
    {17, 1, "###,##0.00", "", "###,###,##0", "0.00", "0"},
};
// clang-format on

constexpr TColor clOlive = 0x008080;

// Builds the row that describes the CPU grid: which records it takes, its columns, and the two
// callbacks that work on each record. Before decides whether a record may fill its row, and Hook
// adds the computed texts.
KavoKindRow HistCpuKind() {
  KavoKindRow k;
  k.Code = "HC";
  k.Frames = "HC_KavoGrid";
  k.Page = 73;
  k.TabSheet = "History_TabSheet_CPU";
  k.GridHeight = 336;
  k.GridWidth = 775;
  // Must agree with the list from HcColumns, which runs from column 0 to 27.
  k.ColCount = 28;
  k.FixedCols = 1;
  k.Title = "History:CPU";
  k.CellSet = 1;
  k.RecordSize = L245::LENGTH;
  k.ReplyCode = L245::CODE;
  k.GrowStep = 16;
  k.Columns = HcColumns();
  k.Before = [](TFrKavoGrid*, int, const QByteArray& rec) {
    // A CPU number that is blank, no number or above 15 leaves the row alone.
    bool ok = false;
    // A record too short to reach this field gives blanks, which trim to nothing and fail toInt,
    // so it is turned down like any other bad CPU number.
    const int cpu = Field(rec, L245::CPU.offset, L245::CPU.width).trimmed().toInt(&ok);
    return ok && cpu >= 0 && cpu <= 15;
  };
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    // Built on the first call and kept for all later rows, so the list isn't made anew for each
    // record. It comes from the same function as k.Columns, which keeps the offsets of both in
    // step.
    static const std::vector<KavoColumnRow> cols = HcColumns();
    WriteRates(f->Grid, row, rec, cols, kHcRates, KavoHistWindow(Field(rec, L245::ELAPSED.offset, L245::ELAPSED.width)));
  };
  return k;
}

// One row describes both process grids; they share columns, record layout and hook, and differ in
// their sheet and in the name set by AfterInit.
KavoKindRow HistProcessKind() {
  KavoKindRow k;
  k.Code = "HP";
  k.Frames = "HP_KavoGrid HD_KavoGrid";
  k.VariantSheets = "History_TabSheet_Detail";
  k.Page = 74;
  k.TabSheet = "History_TabSheet_Process";
  k.GridHeight = 336;
  k.GridWidth = 775;
  // Must agree with the list from HpColumns, which runs from column 0 to 28.
  k.ColCount = 29;
  k.FixedCols = 1;
  k.Title = "History:Process";
  k.CellSet = 1;
  k.RecordSize = L246::LENGTH;
  k.ReplyCode = L246::CODE;
  k.GrowStep = 1000;
  k.Columns = HpColumns();
  k.AfterInit = [](TFrKavoGrid* f) {
    // Only the HD frame is renamed, as the kind's own title would otherwise not tell it apart from
    // HP.
    if (f->objectName() == "HD_KavoGrid") f->SetGridName("History:CPU Process");
  };
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    using namespace L246;
    static const std::vector<KavoColumnRow> cols = HpColumns();
    TKavoGrid* g = f->Grid;
    const QByteArray name = Field(rec, PROCESS_NAME_FIELD.offset, PROCESS_NAME_FIELD.width);
    // A name that does not begin with '$' is shown as an empty cell, while the rest of the row is
    // still filled.
    const QString shown = name.startsWith('$') ? QString::fromLatin1(name) : QString();
    g->SetCellSetAll(0, row, shown);
    // Each part is trimmed on its own before joining, so the padding inside the fields does not
    // show: " 3" and " 412" become "3,412".
    g->SetCellSetAll(1, row, QString::fromLatin1(Field(rec, CPU.offset, CPU.width)).trimmed() + "," +
                                 QString::fromLatin1(Field(rec, PIN.offset, PIN.width)).trimmed());
    const QByteArray pt = Field(rec, PROCESS_TYPE.offset, PROCESS_TYPE.width);
    // The field is compared untrimmed with the codes; a blank or any other value, as from a short
    // record, shows "?".
    g->SetCellSetAll(10, row, pt == "1" ? "G" : pt == "2" ? "O" : "?");
    double mem = 0;
    // Memory is an amount and not a count over the window, so it is not divided and the rated and
    // raw texts are the same.
    g->SetCellSetAll(11, row, KavoHistNumber(Field(rec, MEMORY_USED.offset, MEMORY_USED.width), &mem)
                                  ? KavoFormatFloat(mem, "##,###,##0.0")
                                  : QString("0.0"));
    WriteRates(g, row, rec, cols, kHpRates, KavoHistWindow(Field(rec, ELAPSED.offset, ELAPSED.width)));
    // The priorities olive when the system has altered the current one.
    const bool altered = Field(rec, PRIORITY_INITIAL.offset, PRIORITY_INITIAL.width) !=
                         Field(rec, PRIORITY_CURRENT.offset, PRIORITY_CURRENT.width);
    // The colour is set in both cases, so a row that was olive for an earlier record goes back to
    // the normal text colour when a later one has equal priorities.
    for (int c : {4, 5}) g->GetFontCellOrig(c, row).SetColor(altered ? clOlive : clWindowText);
  };
  return k;
}

}  // namespace

// The way out of this file for both kinds, since their builders sit in the unnamed namespace. Each
// call builds the rows afresh, CPU first and then process.
std::vector<KavoKindRow> KavoHistoryKindRows() { return {HistCpuKind(), HistProcessKind()}; }
