// The measured SQL statements (SQS, reply 324): the Statement screen's grid
// "SQS_KavoGrid" and, with the process's own columns hidden, the Process
// Detail grid "MPSQS_KavoGrid" (its kind row SQS2; both decode through the
// SQS row). Two-valued columns hold the rated value and the value for the
// Measure period.
#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// C points to KavoColumn. Default arguments do not apply to a call through a function pointer, so
// the rows below pass the full argument list.
constexpr auto* C = &KavoColumn;

// Cuts the two fields out of the record, trims them and joins them with a comma: " 3" and " 142"
// give "3,142". If both are blank, or the record ends before them, the cell holds a lone ",".
QString AncestorCpuPin(const QByteArray& rec) {
  using namespace L324;
  const auto field = [&rec](const WIRE_FIELD& f) { return QString::fromLatin1(rec.mid(f.offset, f.width)).trimmed(); };
  return field(ANCESTOR_CPU) + "," + field(ANCESTOR_PIN);
}

// A row's first argument must equal its position in this vector, because the Compute function
// below and the hidden columns in SqsKind are set by position. Inserting a row in the middle means
// renumbering the rows after it, the index 19, the hidden lists and ColCount.
std::vector<KavoColumnRow> SqsColumns() {
  using namespace L324;
  const auto P = [](const WIRE_FIELD& f) { return f.offset; };
  const auto W = [](const WIRE_FIELD& f) { return f.width; };
// A column with one field; the second offset of -1 with width 0 stands for no second value.
#define ONE(col, head, sf, al, fmt, f, hint) C(col, head, sf, al, fmt, false, 0, P(f), W(f), -1, 0, KavoShown::Raw, hint)
// The rated field goes first and the Measure period's field second; swapped, the "%" that the hook
// adds would land on the wrong BusyTime value. Rated does not always mean per second: BusyTime
// passes a percentage, SortTime and RecompTime an average.
#define TWO(col, head, fmt, p, s, hint) C(col, head, 2, al_Right, fmt, true, 0, P(p), W(p), P(s), W(s), KavoShown::Raw, hint)
  std::vector<KavoColumnRow> c = {
      ONE(0, "Process Name", 1, al_Left, 1, PROCESS_NAME, "Process Name"),
      ONE(1, "Run Unit", 1, al_Left, 1, RUN_UNIT, "Procedure Name containing the statment"),
      ONE(2, "Index", 2, al_Right, 3, STATEMENT_INDEX, "Statement Index"),
      TWO(3, "Calls", 4, CALLS_RATE, CALLS,
          "Number of times the Statement was executed\n  Rated = Calls per second\n  Non-Rated = value for Measure period"),
      TWO(4, "BusyTime", 3, BUSY_TIME_PCT, BUSY_TIME,
          "Time spent executing the Statement\n  Rated = Percent busy\n  Non-Rated = value for Measure period"),
      ONE(5, "Time/Call", 2, al_Right, 3, TIME_PER_CALL, "Average Time(Seconds) spent per call"),
      TWO(6, "Recs Used", 4, RECORDS_USED_RATE, RECORDS_USED,
          "Number of Records returned to the executor\n  Rated = records per second\n  Non-Rated = value for Measure "
          "period"),
      TWO(7, "Recs Access", 4, RECORDS_ACCESSED_RATE, RECORDS_ACCESSED,
          "Number of Records Read by the executor\n  Rated = records per second\n  Non-Rated = value for Measure period"),
      TWO(8, "Disk Reads", 4, DISK_READS_RATE, DISK_READS,
          "Number of Physical Disk Reads\n  Rated = Reads per second\n  Non-Rated = value for Measure period"),
      TWO(9, "Msgs", 4, MESSAGES_RATE, MESSAGES,
          "Number of Messages sent on behalf of this statement\n  Rated = Messages per second\n  Non-Rated = value for "
          "Measure period"),
      TWO(10, "MsgsBytes", 4, MESSAGE_BYTES_RATE, MESSAGE_BYTES,
          "Number of Message Bytes sent and received\n  Rated = Bytes per second\n  Non-Rated = value for Measure "
          "period"),
      TWO(11, "Sorts", 4, SORTS_RATE, SORTS,
          "Number of External Sorts invoked by this statement\n  Rated = Sorts per second\n  Non-Rated = value for "
          "Measure period"),
      TWO(12, "SortTime", 4, SORT_TIME_AVG, SORT_TIME,
          "Amount of External Sorts time for this statement\n  Rated = Average time per sort\n  Non-Rated = value for "
          "Measure period"),
      TWO(13, "Recompiles", 4, RECOMPILATIONS_RATE, RECOMPILATIONS,
          "Number of times the statment was recompiled\n  Rated = Recompiles per second\n  Non-Rated = value for "
          "Measure period"),
      TWO(14, "RecompTime", 4, RECOMPILATION_TIME_AVG, RECOMPILATION_TIME,
          "Amount of time spent recompiling the statement\n  Rated = Average time per recompile\n  Non-Rated = value "
          "for Measure period"),
      TWO(15, "LockWait", 4, LOCK_WAITS_RATE, LOCK_WAITS,
          "Number of times a wait due to a lock occurred\n  Rated = Waits per second\n  Non-Rated = value for Measure "
          "period"),
      TWO(16, "Timeouts", 4, TIMEOUTS_RATE, TIMEOUTS,
          "Number of Timeouts that occurred\n  Rated = Timeouts per second\n  Non-Rated = value for Measure period"),
      TWO(17, "Escalations", 4, ESCALATIONS_RATE, ESCALATIONS,
          "Number of Times a lock Escalated to a file_level lock\n  Rated = Escalations per second\n  Non-Rated = value "
          "for Measure period"),
      ONE(18, "Creator", 1, al_Left, 1, CREATOR_USER_ID, "Creator Process UserID (PID)"),
      C(19, "An CPU,Pin", 1, al_Left, 5, false, 0, -1, 0, -1, 0, KavoShown::Computed, "Ancestor CPU,PIN"),
      ONE(20, "An PName", 1, al_Left, 1, ANCESTOR_PROCESS_NAME, "Ancestor Process Name"),
      ONE(21, "DevName", 1, al_Left, 1, DEVICE_NAME, "Physical Device Name"),
      ONE(22, "File Name", 1, al_Left, 1, PROGRAM_FILE_NAME, "Program File Name"),
      ONE(23, "IPri", 2, al_Right, 3, INITIAL_PRIORITY, "Initial Priority"),
      ONE(24, "UserID", 1, al_Center, 1, USER_ID, "Process UserID (PID)"),
      ONE(25, "OSS PID", 2, al_Right, 3, OSS_PROCESS_ID, "OSS PID of program"),
      ONE(26, "OSS PathName", 1, al_Left, 14, OSS_PATH_NAME, "OSS PathName of program (Shortened version)"),
      ONE(27, "Window", 2, al_Right, 3, WINDOW_SIZE, "Measure Window Size in seconds"),
      ONE(28, "OSSPNameLong", 1, al_Left, 1, OSS_PATH_NAME, "OSS PathName of program"),
  };
#undef ONE
#undef TWO
  // Column 19 names no field of its own, so its text comes from this function, which reads two
  // fields.
  c[19].Compute = AncestorCpuPin;
  return c;
}

// Both Statement grids are built here from the same columns, title and layout; they differ in
// frame, page, sheet, size, the counts display and the hidden columns.
KavoKindRow SqsKind(const char* code, const char* frame, int page, const char* sheet, int height, int width,
                    bool counts, std::initializer_list<int> hidden) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = frame;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = height;
  k.GridWidth = width;
  // Must match the rows of SqsColumns, numbered 0 to 28.
  k.ColCount = 29;
  k.FixedCols = 1;
  k.DisplayTools = true;
  k.DisplayCounts = counts;
  k.Title = "SQL/MP:Statement";
  k.CellSet = 1;
  // Size and reply code come from the same layout as the column offsets, so the three change
  // together.
  k.RecordSize = L324::LENGTH;
  k.ReplyCode = L324::CODE;
  k.GrowStep = 1000;
  k.Columns = SqsColumns();
  // The ids are positions from 0 to 28. A hidden column stays in the list, so the numbers of the
  // others do not shift.
  for (int id : hidden) k.Columns[size_t(id)].Internal = true;
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray&) {
    // Reads the rated BusyTime text back and appends the sign, "12.50" becoming "12.50%". The cell
    // must therefore be filled before the hook runs, and the hook must run once per fill, or a
    // second "%" is added.
    f->Grid->SetCellSetPri(4, row, f->Grid->GetCellSetPri(4, row) + "%");
  };
  return k;
}

}  // namespace

std::vector<KavoKindRow> KavoSqsKindRows() {
  // Column 28, the long form of the path name in column 26, is hidden in both grids. The second
  // also hides the process name, creator, ancestor, device, priority and user columns.
  return {SqsKind("SQS", "SQS_KavoGrid", 36, "SQLMP_TabSheet_Statement", 325, 765, true, {28}),
          SqsKind("SQS2", "MPSQS_KavoGrid", 16, "MP_dxTabSheet_SQS", 125, 660, false, {0, 18, 19, 20, 21, 23, 24, 28})};
}
