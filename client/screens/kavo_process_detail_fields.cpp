// The Process Detail screen's field tables: how a field of the header
// reply (217) or of the process entity reply (325) is shown, the counters of
// the entity pages and of the simple view, and the header's labels.
#include <QRegularExpression>

#include "client/net/kavo_lib.h"
#include "client/screens/kavo_process_detail.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Accepts an optional sign, then digits with at most one point among them: "-12", "5." and ".5"
// pass, while "1,234", "1E5" and "12 34" fail. The text has to come in trimmed, as KavoMpShow
// hands it over, because a blank at either end makes it fail too.
bool IsNumber(const QString& t) {
  // Static, so the pattern is compiled at the first call and reused for the labels filled after
  // that.
  static const QRegularExpression re("^[-+]?[0-9]*\\.?[0-9]*$");
  // Each part of the pattern is optional, so by itself it would also match a lone "-" or "."; the
  // separate search for a digit is what turns those away. The empty text is refused as well, and
  // the blank cases in KavoMpShow depend on that.
  return !t.isEmpty() && t.contains(QRegularExpression("[0-9]")) && re.match(t).hasMatch();
}

}  // namespace

// A field of a block; a block shorter than the field reads as blanks.
QByteArray KavoMpFieldBytes(const QByteArray& rec, int off, int w) {
  // QByteArray::mid stops at the end of the block, so a field that straddles the end keeps the
  // bytes it has: with 10 bytes in the block, offset 8 and width 5, two bytes come back here and
  // the next step adds three blanks.
  QByteArray f = off < rec.size() ? rec.mid(off, w) : QByteArray();
  // A field wholly past the end starts from an empty array and becomes all blanks, so the result
  // has w bytes either way and callers can cut it by position without checking the size of the
  // reply.
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return f;
}

// Server text as plain text: control characters become blanks.
QString KavoMpPlain(QString s) {
  // Characters are replaced in place, not dropped, so the length stays the same and fixed columns
  // keep their positions. The string came in by value, so the caller's own text is untouched.
  // Codes from 0x80 up pass unchanged.
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = ' ';
  return s;
}

// ---------------------------------------------------------------- field tables

QString KavoMpShow(const QByteArray& rec, const WIRE_FIELD& f, KavoMpConv conv) {
  // Two forms of the field are kept: b has the raw bytes in their positions, for the conversions
  // that cut or show by position, and t is the trimmed text for the rest.
  const QByteArray b = KavoMpFieldBytes(rec, f.offset, f.width);
  // Latin-1 gives one character per byte, so no byte value can fail to decode. Control characters
  // become blanks before the trim; the other way round, a field filled with zero bytes would not
  // count as blank.
  const QString t = KavoMpPlain(QString::fromLatin1(b)).trimmed();
  // Text that is not a number gives an empty result, so filler in a numeric field is not shown.
  // The characters of t are one byte each in Latin-1, so its size is also the byte length the
  // trimming routines are given.
  auto number = [&](bool comma) -> QString {
    if (!IsNumber(t)) return QString();
    return comma ? LB_TrimZeroComma(t.toLatin1(), int(t.size())) : LB_TrimZero(t.toLatin1(), int(t.size()));
  };
  switch (conv) {
    case KavoMpConv::T: return t;
    case KavoMpConv::Z: return number(false);
    case KavoMpConv::ZC: return number(true);
    // A blank field and a non-number part ways here: blank shows a bare "%", since number()
    // returns an empty text and the sign is still added, while "N/A" shows nothing.
    case KavoMpConv::ZPct: return IsNumber(t) || t.isEmpty() ? number(false) + "%" : QString();
    // Differs from ZPct for a blank field alone, which leaves the label empty in place of a lone
    // "%".
    case KavoMpConv::ZPctBlank: return t.isEmpty() || !IsNumber(t) ? QString() : number(false) + "%";
    case KavoMpConv::ZCPctBlank: return t.isEmpty() || !IsNumber(t) ? QString() : number(true) + "%";
    // Starts from b, not t, so leading and trailing blanks stay and the characters keep their
    // columns.
    case KavoMpConv::AsIs: return KavoMpPlain(QString::fromLatin1(b));
    // Takes the first byte of the field even when it is a blank; the trimmed text would give the
    // first visible character instead.
    case KavoMpConv::First: return KavoMpPlain(QString::fromLatin1(b.left(1)));
    // Gets the untrimmed bytes, because a blank at the start is what marks a stamp as absent and
    // trimming would shift the positions.
    case KavoMpConv::DateTime: return LB_BBDateTimeToDateTimeDisplay(b);
    // Here f describes the CPU alone, and the PIN is taken from the 5 bytes right after it. With
    // "01" in the CPU and "  123" behind it the label reads "01,123". A blank PIN, or a block that
    // ends after the CPU, leaves "01,". Moving either field in the layout would break this.
    case KavoMpConv::CpuPin: {
      if (t.isEmpty()) return QString();
      return t + "," + KavoMpPlain(QString::fromLatin1(KavoMpFieldBytes(rec, f.offset + f.width, 5))).trimmed();
    }
  }
  // Every KavoMpConv value returns from inside the switch, so this answers a value outside the
  // enumeration. A conversion added without a case would end here and show an empty label.
  return QString();
}

// The order of the rows is also the layout: CreateEntity gives a row the next free cell of its
// page, and a Simple row the next free cell of the simple group as well. A row put in the middle
// moves the later ones. Page 1 has 20 rows and the simple view 24, which fill their four columns,
// so one more would land in a fifth column past the right edge.
const std::vector<KavoMpCounter>& KavoMpCounters() {
  using namespace L325;
  using C = KavoMpConv;
  // Built at the first call and shared by reference afterwards. A counter normally pairs two
  // fields: CPU-Busy-Time is CPU_BUSY_TIME_PCT with a "%" when rated and CPU_BUSY_TIME without one
  // when raw. Rows such as Recv-Qlen-Max and Device-Name have a null Raw, which code that reads
  // the table has to test before using it.
  static const std::vector<KavoMpCounter> t = {
      {"Page 1", "CPU-Busy-Time", "cpu_busy_time", &CPU_BUSY_TIME_PCT, C::ZPct, &CPU_BUSY_TIME, C::Z, true},
      {"Page 1", "TNSR-Busy-Time", "tnsr_busy_time", &TNSR_BUSY_TIME_PCT, C::ZPct, &TNSR_BUSY_TIME, C::Z, true},
      {"Page 1", "TNS-Busy-Time", "tns_busy_time", &TNS_BUSY_TIME_PCT, C::ZPct, &TNS_BUSY_TIME, C::Z, true},
      {"Page 1", "Accel-Busy-Time", "accel_busy_time", &ACCELERATED_BUSY_TIME_PCT, C::ZPct, &ACCELERATED_BUSY_TIME,
       C::Z, true},
      {"Page 1", "Recv-Qtime", "recv_qtime", &RECEIVE_QUEUE_TIME_DEPTH, C::Z, &RECEIVE_QUEUE_TIME, C::Z, true},
      {"Page 1", "Msgs-Received", "messages_received", &MESSAGES_RECEIVED_RATE, C::ZC, &MESSAGES_RECEIVED, C::ZC, true},
      {"Page 1", "Received-Bytes", "received_bytes", &RECEIVED_BYTES_RATE, C::ZC, &RECEIVED_BYTES, C::ZC, true},
      {"Page 1", "Reply-Bytes", "reply_bytes", &REPLY_BYTES_RATE, C::ZC, &REPLY_BYTES, C::ZC, true},
      {"Page 1", "Ready-Time", "ready_time", &READY_TIME_PCT, C::ZPct, &READY_TIME, C::Z, true},
      {"Page 1", "Page-Faults", "page_faults", &PAGE_FAULTS_RATE, C::ZC, &PAGE_FAULTS, C::ZC, true},
      {"Page 1", "Dispatches", "dispatches", &DISPATCHES_RATE, C::ZC, &DISPATCHES, C::ZC, true},
      {"Page 1", "Recv-Qlen-Max", "recv_qlen_max", &RECEIVE_QUEUE_LENGTH_MAXIMUM, C::ZC, nullptr, C::ZC, true},
      {"Page 1", "Msgs-Sent", "messages_sent", &MESSAGES_SENT_RATE, C::ZC, &MESSAGES_SENT, C::ZC, true},
      {"Page 1", "Sent-Bytes", "sent_bytes", &SENT_BYTES_RATE, C::ZC, &SENT_BYTES, C::ZC, true},
      {"Page 1", "Returned-Bytes", "returned_bytes", &RETURNED_BYTES_RATE, C::ZC, &RETURNED_BYTES, C::ZC, true},
      {"Page 1", "Checkpoints", "checkpoints", &CHECKPOINTS_RATE, C::ZC, &CHECKPOINTS, C::ZC, true},
      {"Page 1", "Comp-Traps", "comp_traps", &COMPATIBILITY_TRAPS_RATE, C::ZC, &COMPATIBILITY_TRAPS, C::ZC, true},
      {"Page 1", "Launches", "launches", &LAUNCHES_RATE, C::ZC, &LAUNCHES, C::ZC, true},
      {"Page 1", "Launch-WaitTime", "launch_wait_time", &LAUNCH_WAIT_TIME_PCT, C::ZPct, &LAUNCH_WAIT_TIME, C::Z, true},
      {"Page 1", "Avg-Launch-Time", "avg_launch_time", &LAUNCH_AVERAGE_TIME, C::ZC, nullptr, C::ZC, true},
      {"Page 3", "MQC-Allocations", "mqc_allocations", &MCB_ALLOCATED_RATE, C::ZC, &MCB_ALLOCATED, C::ZC, false},
      {"Page 3", "Ext-Pages-Qtime", "ext_segs_qtime", &EXTENDED_SEGMENTS_QUEUE_TIME_DEPTH, C::ZC,
       &EXTENDED_SEGMENTS_QUEUE_TIME, C::ZC, false},
      {"Page 3", "Ext-Pages-Max", "ext_segs_max", &EXTENDED_SEGMENTS_MAXIMUM, C::ZC, nullptr, C::ZC, false},
      {"Page 3", "Vsems", "vsems", &VSEMS_RATE, C::ZC, &VSEMS, C::ZC, false},
      {"Page 3", "MQC-Alloc-Fail", "mqc_alloc_failures", &ALLOCATIONS_FAILED_RATE, C::ZC, &ALLOCATIONS_FAILED, C::ZC,
       false},
      {"Page 3", "MQC-Inuse-Qtime", "mqcs_inuse_qtime", &MCB_IN_USE_QUEUE_TIME_DEPTH, C::Z, &MCB_IN_USE_QUEUE_TIME,
       C::Z, false},
      {"Page 3", "MQC-Inuse-Max", "max_mqcs_inuse", &MCB_IN_USE_MAXIMUM, C::ZC, nullptr, C::ZC, false},
      {"Page 3", "Sent-Ctrl-Bytes", "sent_cbytes", &CONTROL_BYTES_SENT_RATE, C::ZC, &CONTROL_BYTES_SENT, C::ZC, false},
      {"Page 3", "Recvd-Ctrl-Bytes", "received_cbytes", &CONTROL_BYTES_RECEIVED_RATE, C::ZC, &CONTROL_BYTES_RECEIVED,
       C::ZC, false},
      {"Page 3", "Return-Ctrl-Bytes", "returned_cbytes", &CONTROL_BYTES_RETURNED_RATE, C::ZC,
       &CONTROL_BYTES_RETURNED, C::ZC, false},
      {"Page 3", "Reply-Ctrl-Bytes", "reply_cbytes", &CONTROL_BYTES_REPLIED_RATE, C::ZC, &CONTROL_BYTES_REPLIED, C::ZC,
       false},
      {"Page 3", "Pres-Pages-Qtime", "pres_pages_qtime", &PRESENT_PAGES_QUEUE_TIME_DEPTH, C::ZC,
       &PRESENT_PAGES_QUEUE_TIME, C::ZC, false},
      {"Page 3", "Pres-Pages-Max", "pres_pages_max", &PRESENT_PAGES_MAXIMUM, C::ZC, nullptr, C::ZC, false},
      {"Page 3", "Window Size", "Window", &WINDOW_SIZE, C::ZC, nullptr, C::ZC, false},
      {"Page 2", "Alloc-Seg-Calls", "alloc_seg_calls", &SEGMENT_ALLOCATION_CALLS_RATE, C::ZC,
       &SEGMENT_ALLOCATION_CALLS, C::ZC, false},
      {"Page 2", "Device-Name", "device_name", &DEVICE_NAME, C::T, nullptr, C::T, false},
      {"Page 2", "Abs-Segs-Qtime", "abs_segs_qtime", &ABSOLUTE_SEGMENTS_QUEUE_TIME_DEPTH, C::Z,
       &ABSOLUTE_SEGMENTS_QUEUE_TIME, C::Z, false},
      {"Page 2", "Abs-Segs-QMax", "abs_segs_qlen_max", &ABSOLUTE_SEGMENTS_MAXIMUM, C::ZC, nullptr, C::ZC, false},
      {"Page 2", "Msgs-Sent-Qtime", "msgs_sent_qtime", &MESSAGES_SENT_QUEUE_TIME_DEPTH, C::Z,
       &MESSAGES_SENT_QUEUE_TIME, C::Z, false},
      {"Page 2", "Msgs-Sent-QMax", "msgs_sent_qlen_max", &MESSAGES_SENT_QUEUE_MAXIMUM, C::ZC, nullptr, C::ZC, false},
      {"Page 2", "HomeTerm", "hometerm_name", &HOME_TERMINAL, C::T, nullptr, C::T, false},
      {"Page 2", "Creator", "creator_access_id", &CREATOR_USER_ID, C::T, nullptr, C::T, false},
      {"Page 2", "Ancestor-Cpu,Pin", "ancestor_cpupin", &ANCESTOR_CPU, C::CpuPin, nullptr, C::CpuPin, false},
      {"Page 2", "Ancestor-PName", "ancestor_process_name", &ANCESTOR_PROCESS_NAME, C::T, nullptr, C::T, false},
      {"Page 2", "Begin-Trans", "begin_trans", &TRANSACTIONS_BEGUN_RATE, C::ZC, &TRANSACTIONS_BEGUN, C::ZC, true},
      {"Page 2", "Abort-Trans", "abort_trans", &TRANSACTIONS_ABORTED_RATE, C::ZC, &TRANSACTIONS_ABORTED, C::ZC, true},
      {"Page 2", "File-Open-Calls", "file_open_calls", &FILE_OPEN_CALLS_RATE, C::ZC, &FILE_OPEN_CALLS, C::ZC, true},
      {"Page 2", "File-Info-Calls", "info_calls", &FILE_INFORMATION_CALLS_RATE, C::ZC, &FILE_INFORMATION_CALLS, C::ZC,
       true},
      {"Page 2", "OpnCls-WaitTime", "open_close_wait_time", &OPEN_AND_CLOSE_WAIT_TIME_PCT, C::ZPct,
       &OPEN_AND_CLOSE_WAIT_TIME, C::Z, false},
      {"Page 2", "Memory-Qtime", "mem_qtime", &MEMORY_QUEUE_TIME_PCT, C::ZPct, &MEMORY_QUEUE_TIME, C::Z, false},
      {"SQL Process", "Obj-Recompiles", "sql_obj_recompiles", &SQL_OBJECT_RECOMPILATIONS_RATE, C::ZC,
       &SQL_OBJECT_RECOMPILATIONS, C::ZC, false},
      {"SQL Process", "Obj-Recomp-Time", "sql_obj_recompile_time", &SQL_OBJECT_RECOMPILATION_TIME_AVG, C::ZC,
       &SQL_OBJECT_RECOMPILATION_TIME, C::ZC, false},
      {"SQL Process", "Stmt-Recompiles", "sql_stmt_recompiles", &SQL_STATEMENT_RECOMPILATIONS_RATE, C::ZC,
       &SQL_STATEMENT_RECOMPILATIONS, C::ZC, false},
      {"SQL Process", "Stmt-Recmp-Time", "sql_stmt_recompile_time", &SQL_STATEMENT_RECOMPILATION_TIME_AVG, C::ZC,
       &SQL_STATEMENT_RECOMPILATION_TIME, C::ZC, false},
      {"SQL Process", "NewProcess", "sql_newprocess", &SQL_EXECUTOR_PROCESS_CREATIONS_RATE, C::ZC,
       &SQL_EXECUTOR_PROCESS_CREATIONS, C::ZC, false},
      {"SQL Process", "NewProcess-Time", "sql_newprocess_time", &SQL_EXECUTOR_PROCESS_CREATION_TIME_PCT, C::ZPctBlank,
       &SQL_EXECUTOR_PROCESS_CREATION_TIME, C::Z, false},
      {"SQL Process", "Avg-NewPrc-Time", "avg_sql_newprocess_time", &SQL_EXECUTOR_PROCESS_CREATION_AVERAGE, C::ZC,
       nullptr, C::ZC, false},
      {"SQL Process", "Opens", "sql_opens", &SQL_OPENS_RATE, C::ZC, &SQL_OPENS, C::ZC, false},
      {"SQL Process", "Open-Time", "sql_open_time", &SQL_OPEN_TIME_PCT, C::ZPctBlank, &SQL_OPEN_TIME, C::Z, false},
      {"SQL Process", "Avg-Open-Time", "avg_sql_open_time", &SQL_OPEN_AVERAGE_TIME, C::ZC, nullptr, C::ZC, false},
      {"OSS Info", "OSS Pid", "osspid", &OSS_PROCESS_ID, C::Z, nullptr, C::Z, false},
      {"OSS Info", "TTY-Reads", "oss_tty_reads", &OSS_TERMINAL_READS_RATE, C::ZC, &OSS_TERMINAL_READS, C::ZC, false},
      {"OSS Info", "TTY-Writes", "oss_tty_writes", &OSS_TERMINAL_WRITES_RATE, C::ZC, &OSS_TERMINAL_WRITES, C::ZC,
       false},
      {"OSS Info", "TTY-Read-Bytes", "oss_tty_read_bytes", &OSS_TERMINAL_BYTES_READ_RATE, C::ZC,
       &OSS_TERMINAL_BYTES_READ, C::ZC, false},
      {"OSS Info", "TTY-Write-Bytes", "oss_tty_write_bytes", &OSS_TERMINAL_BYTES_WRITTEN_RATE, C::ZC,
       &OSS_TERMINAL_BYTES_WRITTEN, C::ZC, false},
      {"OSS Info", "TTY-WaitTime", "oss_tty_wait_time", &OSS_TERMINAL_WAIT_TIME_PCT, C::ZPctBlank,
       &OSS_TERMINAL_WAIT_TIME, C::Z, false},
      {"OSS Info", "Dev-Null-Ops", "oss_dev_null_ops", &OSS_NULL_OPERATIONS_RATE, C::ZC, &OSS_NULL_OPERATIONS, C::ZC,
       false},
      {"OSS Info", "NS-Requests", "ossns_requests", &OSS_NAME_SERVER_REQUESTS_RATE, C::ZC, &OSS_NAME_SERVER_REQUESTS,
       C::ZC, false},
      {"OSS Info", "NS-Msg-Bytes", "ossns_message_bytes", &OSS_NAME_SERVER_MESSAGE_BYTES_RATE, C::ZC,
       &OSS_NAME_SERVER_MESSAGE_BYTES, C::ZC, false},
      {"OSS Info", "NS-DD-Calls", "ossns_dd_calls", &OSS_NAME_SERVER_CALLS_RATE, C::ZC, &OSS_NAME_SERVER_CALLS, C::ZC,
       false},
      {"OSS Info", "NS-Redirects", "ossns_redirects", &OSS_NAME_SERVER_REDIRECTIONS_RATE, C::ZC,
       &OSS_NAME_SERVER_REDIRECTIONS, C::ZC, false},
      {"OSS Info", "NS-WaitTime", "ossns_wait_time", &OSS_NAME_SERVER_WAIT_TIME_PCT, C::ZCPctBlank,
       &OSS_NAME_SERVER_WAIT_TIME, C::ZC, false},
  };
  return t;
}

// These rows fill labels but do not place them, so their order is free, and each Label has to
// equal a name given to MakeLabel. The labels sit in the header group except login_name, jobid and
// jobancestor, which CreateEntity puts on the entity pages although their values come from the 217
// reply.
const std::vector<KavoMpHeaderField>& KavoMpHeaderFields() {
  using namespace L217;
  using C = KavoMpConv;
  // Process, CpuPin, BUCpuPin, PFR, ProcType, CodeType and Obj have no row, so a change to this
  // table does not reach those header labels. Wait and StopMode are shown by position, so a blank
  // in them stays a blank.
  static const std::vector<KavoMpHeaderField> t = {
      {"MP_RzLabel_IPri", &INITIAL_PRIORITY, C::Z, false},
      {"MP_RzLabel_Pri", &PRIORITY, C::Z, false},
      {"MP_RzLabel_User", &ACCESS_ID, C::T, false},
      {"MP_RzLabel_login_name", &LOGIN, C::T, false},
      {"MP_RzLabel_Memory", &MEMORY_BYTES, C::ZC, false},
      {"MP_RzLabel_PFS_Used", &PFS_CURRENT, C::ZC, false},
      {"MP_RzLabel_PFS_Max", &PFS_HIGH, C::ZC, false},
      {"MP_RzLabel_Wait", &WAIT_STATE, C::AsIs, false},
      {"MP_RzLabel_StopMode", &STOP_MODE, C::First, false},
      {"MP_RzLabel_PState", &STATE_TEXT, C::T, false},
      {"MP_RzLabel_StartTime", &CREATED, C::DateTime, false},
      {"MP_RzLabel_jobancestor", &JOB_ANCESTOR, C::T, true},
      {"MP_RzLabel_jobid", &JOB_ID, C::Z, true},
  };
  return t;
}
