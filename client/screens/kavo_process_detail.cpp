#include "client/screens/kavo_process_detail.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QHeaderView>
#include <cmath>
#include <functional>

#include "client/grid/kavo_frame.h"
#include "client/main/kavo_form.h"
#include "client/screens/kavo_screen_controls.h"
#include "client/net/kavo_lib.h"
#include "client/net/kavo_msgctrl.h"
#include "client/screens/kavo_files_screens.h"
#include "client/screens/kavo_process_actions.h"
#include "client/screens/kavo_std_requests.h"
#include "client/views/kavo_views.h"

namespace {

const char kStatusHint[] = "This section will display detail about any error that occurs on this page";
const char kOutHint[] = "This will display green if any Process Entity I/O are outstanding";
const char kNote[] = "\n\nNote: This item can only be changed before the request is started";
// Every stream of the screen follows the configured refresh rate.
const char kEntityHint[] =
    "The Process entity will update every \"Refresh Rate\" seconds\n(the Configured Screen Refresh Rate)";
const char kFilesHint[] =
    "The File and SQL Entities will update every \"Refresh Rate\" seconds\n(the Configured Screen Refresh Rate)";

// A field of a block; a block shorter than the field reads as blanks.
QByteArray FieldBytes(const QByteArray& rec, int off, int w) {
  QByteArray f = off < rec.size() ? rec.mid(off, w) : QByteArray();
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return f;
}

// Server text as plain text: control characters become blanks.
QString Plain(QString s) {
  for (QChar& c : s)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = ' ';
  return s;
}

QString Text(const QByteArray& rec, const WIRE_FIELD& f) {
  return Plain(QString::fromLatin1(FieldBytes(rec, f.offset, f.width))).trimmed();
}

bool IsNumber(const QString& t) {
  static const QRegularExpression re("^[-+]?[0-9]*\\.?[0-9]*$");
  return !t.isEmpty() && t.contains(QRegularExpression("[0-9]")) && re.match(t).hasMatch();
}

using kavo_screens::Put;

using kavo_screens::Named;

// The header group: a line of captions in a small font above each line of values.
constexpr int kCaptionHeight = 12, kValueHeight = 16;
constexpr int kHeaderLine1 = 15, kHeaderLine2 = kHeaderLine1 + kCaptionHeight + kValueHeight + 1;
constexpr int kHeaderHeight = kHeaderLine2 + kCaptionHeight + kValueHeight + 3;

void SetTextColour(QLabel* l, const QColor& c) {
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, c);
  l->setPalette(p);
  l->setProperty("kavoFore", c.name());
}

void SetBorderColour(QLabel* l, const QColor& c) {
  l->setProperty("kavoBorder", c.name());
  l->setStyleSheet("QLabel { border: 1px solid " + c.name() + "; }");
}

QColor WindowText() { return QPalette().color(QPalette::WindowText); }

}  // namespace

// ---------------------------------------------------------------- field tables

QString KavoMpShow(const QByteArray& rec, const WIRE_FIELD& f, KavoMpConv conv) {
  const QByteArray b = FieldBytes(rec, f.offset, f.width);
  const QString t = Plain(QString::fromLatin1(b)).trimmed();
  auto number = [&](bool comma) -> QString {
    if (!IsNumber(t)) return QString();
    return comma ? LB_TrimZeroComma(t.toLatin1(), int(t.size())) : LB_TrimZero(t.toLatin1(), int(t.size()));
  };
  switch (conv) {
    case KavoMpConv::T: return t;
    case KavoMpConv::Z: return number(false);
    case KavoMpConv::ZC: return number(true);
    case KavoMpConv::ZPct: return IsNumber(t) || t.isEmpty() ? number(false) + "%" : QString();
    case KavoMpConv::ZPctBlank: return t.isEmpty() || !IsNumber(t) ? QString() : number(false) + "%";
    case KavoMpConv::ZCPctBlank: return t.isEmpty() || !IsNumber(t) ? QString() : number(true) + "%";
    case KavoMpConv::AsIs: return Plain(QString::fromLatin1(b));
    case KavoMpConv::First: return Plain(QString::fromLatin1(b.left(1)));
    case KavoMpConv::DateTime: return LB_BBDateTimeToDateTimeDisplay(b);
    case KavoMpConv::CpuPin: {
      if (t.isEmpty()) return QString();
      return t + "," + Plain(QString::fromLatin1(FieldBytes(rec, f.offset + f.width, 5))).trimmed();
    }
  }
  return QString();
}

const std::vector<KavoMpCounter>& KavoMpCounters() {
  using namespace L325;
  using C = KavoMpConv;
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

const std::vector<KavoMpHeaderField>& KavoMpHeaderFields() {
  using namespace L217;
  using C = KavoMpConv;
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

// ---------------------------------------------------------------- screen

TKavoProcessDetailScreen::TKavoProcessDetailScreen(TForm_KAVO& form, TKavoStdRequests& std_req,
                                                   TKavoFilesScreens* files, QObject* parent)
    : QObject(parent), F(form), Std(std_req), Files(files) {
  setObjectName("KavoProcessDetailScreen");
  Subs = {
      {"MPFE", "MPFE", "File Entity has Open", 323, 4, true, false},
      {"MPFE2", "MPFE2", "File Entity Opened by", 323, 4, false, false},
      {"MPDO", "MPDO", "DiskOpen Entity", 322, 4, true, false},
      {"MPSQS", "MP_SS", "SQL Statements", 324, 3, false, false},
      {"MPDE", "MPDE", "Disk Entity", 320, 1, false, false},
      {"MPSFE", "MPSFE", "", 323, 4, true, true},
  };
  Create();
}

TKavoProcessDetailScreen::~TKavoProcessDetailScreen() = default;

TKavoProcessDetailScreen::SubGrid* TKavoProcessDetailScreen::Sub(const QString& code) {
  for (SubGrid& s : Subs)
    if (code == s.Code) return &s;
  return nullptr;
}

// A caption in a smaller font when its text is wider than its place.
static void FitCaption(QLabel* l) {
  QFont f = l->font();
  while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(l->text()) > l->width() - 2)
    f.setPointSizeF(f.pointSizeF() - 0.5);
  l->setFont(f);
}

QLabel* TKavoProcessDetailScreen::L(const QString& name) const { return labels_.value(name); }

QLabel* TKavoProcessDetailScreen::MakeLabel(QWidget* parent, const QString& name, int l, int t, int w, int h) {
  auto* x = Named(F, new QLabel(parent), name, l, t, w, h);
  x->setTextFormat(Qt::PlainText);
  labels_.insert(name, x);
  return x;
}

void TKavoProcessDetailScreen::Status(QLabel* panel, const QString& text, bool error) {
  if (!panel) return;
  QPalette pal = panel->palette();
  pal.setColor(QPalette::WindowText, error ? QColor(Qt::red) : WindowText());
  panel->setPalette(pal);
  panel->setText(text);
  panel->setToolTip(text.trimmed().isEmpty() ? QString(kStatusHint) : kStatusHint + QString("\n\n") + text.trimmed());
}

void TKavoProcessDetailScreen::FreeSlot(QString& id) { F.Session().MsgCtrl().UT_MsgCtrl_Delete(id); }

void TKavoProcessDetailScreen::Create() {
  Page = F.GridHost("Process_TabSheet_MP");
  if (!Page) Page = &F;
  CreateHeader();
  CreateEntity();
  CreateSubGrids();
  CreatePopup();
  Clear_Screen_MP_All();
}

void TKavoProcessDetailScreen::CreateHeader() {
  MP_GroupBox1 = Named(F, new QGroupBox("Process", Page), "MP_GroupBox1", 2, 0, 770, kHeaderHeight);
  struct H {
    const char* Caption;
    const char* Name;
    int L, Line, W;
    const char* CaptionName;  // a caption the page's hints name
  };
  // Two lines of values, each under its caption.
  const H heads[] = {
      {"Process", "MP_RzLabel_Process", 4, 0, 150, nullptr},
      {"CPU,PIN", "MP_RzLabel_CpuPin", 158, 0, 70, nullptr},
      {"Backup", "MP_RzLabel_BUCpuPin", 232, 0, 70, nullptr},
      {"CPri", "MP_RzLabel_Pri", 306, 0, 36, nullptr},
      {"IPri", "MP_RzLabel_IPri", 346, 0, 36, nullptr},
      {"PFR", "MP_RzLabel_PFR", 386, 0, 50, nullptr},
      {"Type", "MP_RzLabel_ProcType", 440, 0, 30, nullptr},
      {"Stop", "MP_RzLabel_StopMode", 474, 0, 30, "MP_Label_Stop"},
      {"Wait", "MP_RzLabel_Wait", 508, 0, 36, "MP_Label_WaitState"},
      {"State", "MP_RzLabel_PState", 548, 0, 134, nullptr},
      {"Code Type", "MP_RzLabel_CodeType", 686, 0, 80, nullptr},
      {"Object", "MP_RzLabel_Obj", 4, 1, 300, nullptr},
      {"User ID", "MP_RzLabel_User", 308, 1, 90, nullptr},
      {"Start", "MP_RzLabel_StartTime", 402, 1, 130, nullptr},
      {"Memory Used", "MP_RzLabel_Memory", 536, 1, 80, nullptr},
      {"PFS in-use", "MP_RzLabel_PFS_Used", 620, 1, 70, nullptr},
      {"PFS Max-used", "MP_RzLabel_PFS_Max", 694, 1, 72, nullptr},
  };
  QFont small = MP_GroupBox1->font();
  small.setPointSizeF(std::max(6.0, small.pointSizeF() - 2));
  for (const H& h : heads) {
    const int top = h.Line == 0 ? kHeaderLine1 : kHeaderLine2;
    auto* cap = new QLabel(h.Caption, MP_GroupBox1);
    cap->setFont(small);
    if (h.CaptionName) Named(F, cap, h.CaptionName, h.L, top, h.W, kCaptionHeight);
    else cap->setGeometry(h.L, top, h.W, kCaptionHeight);
    QLabel* l = MakeLabel(MP_GroupBox1, h.Name, h.L, top + kCaptionHeight, h.W, kValueHeight);
    l->setToolTip(h.Caption);
    l->setFrameShape(QFrame::Panel);
  }
  L("MP_RzLabel_Process")->setToolTip("Process Name/CPU,PIN under Measurement");
  L("MP_RzLabel_PFR")->setToolTip("Privileged code / page Faulting / Ready list");
  L("MP_RzLabel_StartTime")->setToolTip("Date and Time Process was started (LCT)");
  L("MP_RzLabel_Process")->installEventFilter(this);
  L("MP_RzLabel_Process")->setMouseTracking(true);
  L("MP_RzLabel_Obj")->installEventFilter(this);
  // The hidden labels the Object label and the OSS path panel read.
  for (const char* n : {"MP_RzLabel_Guardian", "MP_RzLabel_oss_pgm_pathname_Short", "MP_RzLabel_oss_program_path_name"})
    MakeLabel(MP_GroupBox1, n, 0, 0, 10, 10)->hide();

  // The controls row.
  const int top = 382;
  MP_RzComboBox_Name = Named(F, new QComboBox(Page), "MP_RzComboBox_Name", 50, top, 180, 22);
  MP_RzComboBox_Name->setEditable(true);
  MP_RzComboBox_Name->setInsertPolicy(QComboBox::NoInsert);
  MP_RzComboBox_Name->setToolTip("Process Name to measure");
  // Typed names are upper case.
  connect(MP_RzComboBox_Name->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t != t.toUpper()) {
      const int pos = MP_RzComboBox_Name->lineEdit()->cursorPosition();
      MP_RzComboBox_Name->setEditText(t.toUpper());
      MP_RzComboBox_Name->lineEdit()->setCursorPosition(pos);
    }
  });
  auto* cap = new QLabel("Process", Page);
  cap->setGeometry(4, top + 3, 44, 16);
  MP_RzButton_Connect = Named(F, new QPushButton("Request", Page), "MP_RzButton_Connect", 234, top, 70, 22);
  MP_RzPanel_Connect = Named(F, new QLabel(Page), "MP_RzPanel_Connect", 306, top, 14, 22);
  MP_RzPanel_Connect->setAutoFillBackground(true);
  MP_RzPanel_Connect->installEventFilter(this);
  MP_Panel_Out = Named(F, new QLabel(Page), "MP_Panel_Out", 324, top, 14, 22);
  MP_Panel_Out->setFrameShape(QFrame::Panel);
  MP_Panel_Out->setToolTip(kOutHint);
  MP_Button_Clear = Named(F, new QPushButton("Clear", Page), "MP_Button_Clear", 342, top, 54, 22);
  MP_Button_Clear->setToolTip("Clear Screen and reset");
  MP_RzCheckBox_Rated = Named(F, new QCheckBox("Rated Values", Page), "MP_RzCheckBox_Rated", 400, top, 100, 22);
  MP_RzCheckBox_Rated->setChecked(true);
  MP_BitBtn_Resize = Named(F, new QPushButton("<>", Page), "MP_BitBtn_Resize", 504, top, 30, 22);
  MP_BitBtn_Resize->setToolTip("Toggle Between small and large File Display");
  MP_Button_Config = Named(F, new QPushButton("Config", Page), "MP_Button_Config", 538, top, 60, 22);
  MP_Panel_Status = Named(F, new QLabel(Page), "MP_Panel_Status", 4, top + 26, 760, 20);
  MP_Panel_Status->setTextFormat(Qt::PlainText);
  MP_Panel_Status->setFrameShape(QFrame::Panel);
  MP_Panel_Status->setToolTip(kStatusHint);

  MP_RzPanel_Config = Named(F, new QFrame(Page), "MP_RzPanel_Config", 420, 200, 300, 130);
  MP_RzPanel_Config->setFrameShape(QFrame::Panel);
  MP_RzPanel_Config->setAutoFillBackground(true);
  (new QLabel("Process Detail Config", MP_RzPanel_Config))->setGeometry(6, 4, 240, 18);
  MP_RzCheckBox_Simple =
      Named(F, new QCheckBox("Simple View", MP_RzPanel_Config), "MP_RzCheckBox_Simple", 10, 28, 200, 22);
  MP_RzCheckBox_Simple->setToolTip("When checked will display the simplified-view with only the File Entity" +
                                   QString(kNote));
  MP_RzCheckBox_AllRecs =
      Named(F, new QCheckBox("Display All records", MP_RzPanel_Config), "MP_RzCheckBox_AllRecs", 10, 52, 200, 22);
  MP_RzCheckBox_AllRecs->setToolTip("When checked will show all records (even Idle records)" + QString(kNote));
  MP_RzCheckBox_Continue =
      Named(F, new QCheckBox("Continue on Errors", MP_RzPanel_Config), "MP_RzCheckBox_Continue", 10, 76, 200, 22);
  MP_RzCheckBox_Continue->setToolTip(
      "When checked will continue to get records even if error is returned.\n\nThis will allow using on processes "
      "that are being started and stopped." +
      QString(kNote));
  MP_RzButton_Exit = Named(F, new QPushButton("X", MP_RzPanel_Config), "MP_RzButton_Exit", 272, 2, 24, 20);
  MP_RzButton_Cancel = Named(F, new QPushButton("Close", MP_RzPanel_Config), "MP_RzButton_Cancel", 220, 100, 70, 24);
  MP_RzPanel_Config->hide();

  connect(MP_RzComboBox_Name, &QComboBox::editTextChanged, this, [this] { MP_RzComboBox_NameChange(); });
  connect(MP_RzComboBox_Name->lineEdit(), &QLineEdit::returnPressed, this, [this] { MP_RzButton_ConnectClick(); });
  connect(MP_RzButton_Connect, &QPushButton::clicked, this, [this] { MP_RzButton_ConnectClick(); });
  connect(MP_Button_Clear, &QPushButton::clicked, this, [this] { MP_Button_ClearClick(); });
  connect(MP_Button_Config, &QPushButton::clicked, this, [this] { MP_Button_ConfigClick(); });
  connect(MP_RzButton_Exit, &QPushButton::clicked, MP_RzPanel_Config, &QWidget::hide);
  connect(MP_RzButton_Cancel, &QPushButton::clicked, MP_RzPanel_Config, &QWidget::hide);
  connect(MP_RzCheckBox_Simple, &QCheckBox::toggled, this, [this] { Set_MP_Sizing(); });
  connect(MP_RzCheckBox_Rated, &QCheckBox::toggled, this, [this] { MP_RzCheckBox_RatedClick(); });
  connect(MP_BitBtn_Resize, &QPushButton::clicked, this, [this] { MP_BitBtn_ResizeClick(); });
}

void TKavoProcessDetailScreen::CreateEntity() {
  const int entity_top = kHeaderHeight + 2, entity_height = 200 - entity_top;
  MP_GroupBox_ProcessEntity = Named(F, new QGroupBox("Process Entity", Page), "MP_GroupBox_ProcessEntity", 2,
                                    entity_top, 770, entity_height);
  MP_GroupBox_ProcessEntity->setToolTip(kEntityHint);
  MP_dxPageControl_Process = Named(F, new QTabWidget(MP_GroupBox_ProcessEntity), "MP_dxPageControl_Process", 4, 14,
                                   762, entity_height - 16);
  QHash<QString, QWidget*> pages;
  QHash<QString, int> counts;
  const std::pair<const char*, const char*> sheets[] = {{"MP_dxTabSheet_Page1", "Page 1"},
                                                        {"MP_dxTabSheet_Page3", "Page 3"},
                                                        {"MP_dxTabSheet_Page2", "Page 2"},
                                                        {"MP_dxTabSheet_Page_SQL", "SQL Process"},
                                                        {"MP_dxTabSheet_PageOSS", "OSS Info"}};
  for (const auto& [name, caption] : sheets) {
    auto* w = new QWidget;
    w->setObjectName(name);
    F.RegisterControl(w);
    MP_dxPageControl_Process->addTab(w, caption);
    pages.insert(caption, w);
  }
  auto place = [&](const QString& page, const QString& caption, const QString& name) {
    const int i = counts[page]++;
    QWidget* p = pages.value(page);
    // Five rows of four columns, each caption whole before its value.
    const int col = i / 5, row = i % 5;
    auto* c = new QLabel(caption, p);
    c->setGeometry(4 + col * 190, 1 + row * 15, 118, 15);
    FitCaption(c);
    QLabel* v = MakeLabel(p, name, 124 + col * 190, 1 + row * 15, 62, 15);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    v->setToolTip(caption);
  };
  for (const KavoMpCounter& c : KavoMpCounters())
    place(c.Page, c.Caption, c.Label ? QString(c.Label) : "MP_RzLabel_" + QString(c.Stem));
  place("Page 2", "Login-Name", "MP_RzLabel_login_name");
  place("Page 3", "JobId", "MP_RzLabel_jobid");
  place("Page 3", "Job-Ancestor", "MP_RzLabel_jobancestor");

  MP_GroupBox_Simple =
      Named(F, new QGroupBox("Process Entity", Page), "MP_GroupBox_Simple", 2, entity_top, 770, entity_height);
  MP_GroupBox_Simple->setToolTip(kEntityHint);
  int i = 0;
  for (const KavoMpCounter& c : KavoMpCounters()) {
    if (!c.Simple) continue;
    const int col = i / 6, row = i % 6;
    ++i;
    auto* cap = new QLabel(c.Caption, MP_GroupBox_Simple);
    cap->setGeometry(4 + col * 190, 15 + row * 17, 118, 16);
    FitCaption(cap);
    QLabel* v = MakeLabel(MP_GroupBox_Simple, "MPS_RzLabel_" + QString(c.Stem), 124 + col * 190, 15 + row * 17, 62, 16);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  MP_GroupBox_Simple->hide();
}

void TKavoProcessDetailScreen::CreateSubGrids() {
  MP_RzPanel_Complex = Named(F, new QFrame(Page), "MP_RzPanel_Complex", 2, 202, 770, 177);
  MP_RzGroupBox_Files = Named(F, new QGroupBox(MP_RzPanel_Complex), "MP_RzGroupBox_Files", 0, 0, 770, 157);
  MP_RzGroupBox_Files->setToolTip(kFilesHint);
  MP_dxPageControl_Files = Named(F, new QTabWidget(MP_RzGroupBox_Files), "MP_dxPageControl_Files", 2, 10, 766, 145);
  MP_dxPageControl_Files->setTabPosition(QTabWidget::West);
  MP_RzPanel_Simple = Named(F, new QFrame(Page), "MP_RzPanel_Simple", 2, 202, 770, 177);
  MP_RzPanel_Simple->hide();
  struct T {
    const char* Sheet;
    const char* Hint;
    const char* GetIt;
  };
  const T tabs[] = {
      {"MP_dxTabSheet_FE", "Display the File Entity records for the Files this process has opened",
       "Get Files this process has Open"},
      {"MP_dxTabSheet_FE2", "Display the File Entity records for the Processes that have this process open",
       "Get what has this process Open"},
      {"MP_dxTabSheet_DO", "Display the DiskOpen Entity records for this Process", "Get DiskOpen Entities"},
      {"MP_dxTabSheet_SQS", "Display the SQL Statement Entity records for this Process", "Get SQL Statements"},
      {"MP_dxTabSheet_DE", "Display the Disk Entity records for this Disk", "Get Disk Entity"},
  };
  for (size_t i = 0; i < Subs.size(); ++i) {
    SubGrid& s = Subs[i];
    const QString code = s.Code;
    const char* sheet = "MP_RzPanel_Simple";
    if (!s.Simple) {
      auto* w = new QWidget;
      w->setObjectName(tabs[i].Sheet);
      w->setToolTip(tabs[i].Hint);
      F.RegisterControl(w);
      MP_dxPageControl_Files->addTab(w, s.Caption);
      MP_dxPageControl_Files->setTabToolTip(int(i), tabs[i].Hint);
      s.Sheet = w;
      sheet = tabs[i].Sheet;
    } else {
      s.Sheet = MP_RzPanel_Simple;
    }
    const int size = s.RequestCode == 320 ? L320::LENGTH
                     : s.RequestCode == 322 ? L322::LENGTH
                     : s.RequestCode == 324 ? L324::LENGTH
                                            : L323::LENGTH;
    defs_.push_back(std::make_unique<KavoListScreenDef>(
        KavoListScreenDef{s.Code, s.Caption, 16, s.RequestCode, s.RequestCode == 320 ? 646 : 644, "", false, size, "",
                          "", "", "", sheet, "", false, true, true}));
    auto list = std::make_unique<TKavoListScreen>(*defs_.back(), F, this);
    s.List = list.get();
    lists_.push_back(std::move(list));
    s.List->Create();
    // A sub-grid has no name, Request, Clear, Rated or Config of its own.
    for (QWidget* w : std::initializer_list<QWidget*>{s.List->RzComboBox_Name, s.List->RzButton_Name,
                                                       s.List->RzButton_Connect, s.List->RzPanel_Connect,
                                                       s.List->Button_Clear, s.List->CheckBox_Rated,
                                                       s.List->Button_Config, s.List->RzPanel_Config})
      w->hide();
    if (s.Simple) {
      s.List->Panel_Out->hide();
      s.List->Panel_Status->hide();
      s.List->Panel_Out = MP_Panel_Out;
      s.List->Panel_Status = MP_Panel_Status;
    } else {
      s.List->Panel_Out->setGeometry(300, 133, 14, 12);
      s.List->Panel_Out->setToolTip(kOutHint);
      s.List->Panel_Status->setGeometry(320, 128, 340, 16);
      s.GetIt = Named(F, new QCheckBox(tabs[i].GetIt, s.Sheet), code + "_RzCheckBox_GetIt", 4, 128, 200, 16);
      s.NoFilter = Named(F, new QPushButton("NO Filter", s.Sheet), code + "_Button_No_Filter", 210, 128, 70, 16);
      s.NoFilter->setToolTip("Use NO Filters");
      s.GetIt->setChecked(code != "MPSQS");
      connect(s.GetIt, &QCheckBox::toggled, this, [this, &s] { GetItClick(s); });
      connect(s.NoFilter, &QPushButton::clicked, this, [&s] {
        if (TFrKavoGrid* g = s.List->Grid()) g->Button_NoFilterClick();
      });
    }
    WireSub(s);
    if (!s.Simple) s.Sheet->installEventFilter(this);
  }
  MPDE_CheckBox_VolumeView =
      Named(F, new QCheckBox("Volume View", Sub("MPDE")->Sheet), "MPDE_CheckBox_VolumeView", 670, 128, 90, 16);
  MPDE_CheckBox_VolumeView->setToolTip("When checked will display Single Consolidated View (Single entry per volume)");
  connect(MPDE_CheckBox_VolumeView, &QCheckBox::toggled, this, [this] { MPDE_CheckBox_VolumeViewClick(); });
  connect(MP_dxPageControl_Files, &QTabWidget::currentChanged, this, [this] { F.UT_HideSortFilter(); });
}

void TKavoProcessDetailScreen::WireSub(SubGrid& s) {
  TKavoListScreen& l = *s.List;
  const QString code = s.Code;
  l.OnCellPress = [this, &s](Qt::MouseButton b, int col, int row) { return SubPress(s, b, col, row); };
  if (code == "MPFE") {
    l.HintRules = {{0, "HANDPOINTL", "File Name %N\n\nLeft-click to display File Detail for this File"},
                   {37, "HANDPOINTL", "File Name %N\n\nLeft-click to display Fully expanded Path Name"},
                   {39, "HANDPOINTL", "File Name %N\n\nLeft-click to display Fully expanded Path Name"}};
    // Over column 0 the hint follows the row's File Open Type (8: the "file" is a process).
    auto prev = F.GridCreated.value(code);
    F.OnGridCreated(code, [prev, &l](TFrKavoGrid* frame) {
      if (prev) prev(frame);
      auto move = frame->OnMouseMove;
      frame->OnMouseMove = [move, &l](TFrKavoGrid* f, Qt::MouseButtons b, int x, int y) {
        const QPoint cell = f->CellAt(x, y);
        const bool process = l.CellText(cell.y(), 32).toInt() == 8;
        l.HintRules[0].Hint = process ? "Process Name %N\n\nLeft-click to display Process Detail for this Process"
                                      : "File Name %N\n\nLeft-click to display File Detail for this File";
        if (move) move(f, b, x, y);
      };
    });
  } else if (code == "MPFE2") {
    l.HintRules = {{1, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Process Detail"},
                   {2, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Process Detail"},
                   {37, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Fully expanded Path Name"},
                   {39, "HANDPOINTL", "Opener Name %O\n\nLeft-click to display Fully expanded Path Name"}};
  } else if (code == "MPDO") {
    l.HintRules = {
        {0, "HANDPOINTLR",
         "File %N\n\nLeft-click to display File Entity for this File\nRight-click to display Action Menu"},
        {1, "HANDPOINTL", "File %N\n\nLeft-click to display Process Detail for this Opener"},
        {26, "HANDPOINTL", "File %N\n\nLeft-click to display Fully expanded Path Name"}};
  } else if (code == "MPSQS") {
    l.HintRules = {
        {0, "HANDPOINTLR",
         "Process %N\n\nLeft-click to display Process Detail for this Process\nRight-click to display Action Menu"},
        {26, "HANDPOINTL", "Process %N\n\nLeft-click to display Fully expanded Path Name"}};
  } else if (code == "MPDE") {
    l.HintRules = {{0, "HANDPOINTL", "Disk %N\n\nLeft-click to display Disk Entity Detail for this Volume"}};
  } else {
    l.OnCellPress = nullptr;  // the simple grid has no handlers of its own
  }
}

bool TKavoProcessDetailScreen::SubPress(SubGrid& s, Qt::MouseButton b, int col, int row) {
  TKavoListScreen& l = *s.List;
  const QString code = s.Code;
  const QString name = l.CellText(row, 0);
  auto oss = [&](int c, int g, int m) {
    if (Files) Files->Show_OSSPath(l, row, c, g, m);
  };
  auto popup = [&](const QString& caption, const QString& routine, const QString& value) {
    TKavoListScreen::Popup_Row = row;
    l.PopupMenu->clear();
    QAction* a = l.PopupMenu->addAction(caption);
    a->setObjectName(code == "MPDO" ? "MPDO_PopupItem_ViewFileDetail" : "MPSQS_PopupItem_ProcessDetail");
    F.RegisterControl(a);
    connect(a, &QAction::triggered, this, [this, routine, value] { F.Switch_Page(routine, value); });
    l.PopupMenu->popup(QCursor::pos());
  };
  const bool left = b == Qt::LeftButton;
  if (code == "MPFE" || code == "MPFE2") {
    if (!left) return false;
    if (code == "MPFE" && col == 0)
      F.Switch_Page(l.CellText(row, 32).toInt() == 8 ? "Switch_Page_to_MP" : "Switch_Page_to_FD", name);
    else if (code == "MPFE2" && (col == 1 || col == 2))
      F.Switch_Page("Switch_Page_to_MP", l.CellText(row, col));
    else if (col == 37)
      oss(37, 0, 48);
    else if (col == 39)
      oss(39, 3, 49);
    return true;
  }
  if (code == "MPDO") {
    if (!left) {
      popup(name + " - View File Detail", "Switch_Page_to_FD", name);
    } else if (col == 0) {
      F.Switch_Page("Switch_Page_to_FE", name);
    } else if (col == 1) {
      F.Switch_Page("Switch_Page_to_MP", l.CellText(row, 1));
    } else if (col == 26) {
      oss(26, 0, 28);
    }
    return true;
  }
  if (code == "MPSQS") {
    if (!left)
      popup(name + " - Process Detail Screen", "Switch_Page_to_MP", name);
    else if (col == 0)
      F.Switch_Page("Switch_Page_to_MP", name);
    else if (col == 26)
      oss(26, 22, 28);
    return true;
  }
  if (code == "MPDE" && left && col == 0) {
    // The Disk Entity Detail panel reads this grid's row while it fills.
    auto count = F.DE_RowCount;
    auto cell = F.DE_Cell;
    const bool vol = F.DE_VolumeView;
    F.DE_RowCount = [&l] { return l.Grid() ? l.Grid()->Grid->RowCount() - 1 : 0; };
    F.DE_Cell = [&l](int r, int c) { return l.CellText(r, c); };
    F.DE_VolumeView = MPDE_CheckBox_VolumeView->isChecked();
    if (Files)
      Files->Switch_Page_to_DED_From_DE(row);
    else
      F.Switch_Page_to_DED_From_DE(row);
    F.DE_RowCount = count;
    F.DE_Cell = cell;
    F.DE_VolumeView = vol;
    return true;
  }
  return false;
}

void TKavoProcessDetailScreen::CreatePopup() {
  MP_PopupMenu = new QMenu(Page);
  MP_PopupMenu->setObjectName("MP_PopupMenu");
  F.RegisterControl(MP_PopupMenu);
  auto item = [this](QMenu* m, const QString& name, const QString& caption, const QString& hint,
                     std::function<void()> go) {
    QAction* a = m->addAction(caption);
    a->setObjectName(name);
    a->setToolTip(hint);
    F.RegisterControl(a);
    connect(a, &QAction::triggered, this, std::move(go));
    return a;
  };
  const Selected_Process_def& p = Std.Selected_Process;
  item(MP_PopupMenu, "MP_PopupItem_ViewProcessHistory", "View Process History",
       "Goto the Measure Process History Screen", [this, &p] {
         // The process-busy history chart of the process, at the monitored system's time.
         F.Change_Page(71, 1);
         const QString now =
             QDateTime::fromMSecsSinceEpoch(F.Session().UT_TandemTime()).toString("yyyyMMddhhmmss");
         F.ScreenOfPage(71).DrillDown("Switch_Page_to_H1", {p.Process_Name.trimmed(), "60", "0", now});
       });
  item(MP_PopupMenu, "MP_PopupItem_ViewProcessHEntity", "View ProcessH Entity", "Goto the Measure ProcessH Entity Screen",
       [this, &p] { F.Switch_Page("Switch_Page_to_MH", p.Process_Name.trimmed()); });
  item(MP_PopupMenu, "MP_PopupItem_ViewVadAruScreen", "View VadAru Screen", "Goto the Greymarsh VadAru Screen",
       [this, &p] { F.Switch_Page("Switch_Page_to_PG", p.Process_Name.trimmed()); });
  QMenu* act = MP_PopupMenu->addMenu("Perform Action on Process");
  act->menuAction()->setObjectName("MP_PopupItem_PerformAction");
  F.RegisterControl(act->menuAction());
  const std::pair<const char*, const char*> acts[] = {{"Stop", "Process Stop ..."},
                                                      {"Abend", "Process Abend ..."},
                                                      {"Suspend", "Process Suspend ..."},
                                                      {"Activate", "Process Activate ..."},
                                                      {"AlterPriority", "Process Alter Priority ..."}};
  int code = 20;
  for (const auto& [n, c] : acts) {
    const int action = code++;
    item(act, QString("MP_PopupItem_SubItem_") + n, c, "", [this, action] {
      if (Std.Actions) Std.Actions->Open_Action(action);
    });
  }
  QMenu* same = MP_PopupMenu->addMenu("Display all processes from the same");
  same->menuAction()->setObjectName("MP_PopupItem_DisplayAllFromSame");
  same->menuAction()->setToolTip("Display all processes from a single entity");
  F.RegisterControl(same->menuAction());
  struct S {
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Kind;
  };
  const S sames[] = {{"CPU", "CPU", "Diplay all processes running in the same CPU", 29},
                     {"HomeTerminal", "Home Terminal", "Diplay all processes running from the same Home Terminal", 30},
                     {"UserId", "UserId", "Diplay all processes running with the same User ID", 31},
                     {"ObjectName", "Object Name", "Diplay all processes running with the same Object Name", 32},
                     {"Ancestor", "Ancestor", "Diplay all processes with the same Ancestor", 33}};
  for (const S& s : sames) {
    const int kind = s.Kind;
    item(same, QString("MP_PopupItem_SubItem_") + s.Name, s.Caption, s.Hint, [this, kind, &p] {
      const QString v = kind == 29   ? p.Cpu
                        : kind == 30 ? p.Home_Term
                        : kind == 31 ? p.User_Id
                        : kind == 32 ? p.Object_Name
                                     : p.Ancestor_Name;
      F.Switch_Page_to_AP(kind, v);
    });
  }
  item(MP_PopupMenu, "MP_PopupItem_DisplaythisProcessesDescendants", "Display this Processes Descendants", "",
       [this, &p] { F.Switch_Page_to_AP(35, p.Process_Name); });
}

// ---------------------------------------------------------------- screen interface

void TKavoProcessDetailScreen::BeforeTabs(int page) {
  if (page != 16) return;
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  MP_GroupBox_Simple->setVisible(simple && !Large_View);
  MP_GroupBox_ProcessEntity->setVisible(!simple && !Large_View);
}

void TKavoProcessDetailScreen::Enter(int page) {
  if (page != 16) return;
  for (const char* g : {"MPDE", "MPDO", "MPFE", "MPFE2", "MPSFE", "MPSQS"}) F.UT_KavoGrid_Create(g);
  BeforeTabs(page);
  if (MP_RzComboBox_Name->isVisible()) MP_RzComboBox_Name->setFocus();
}

void TKavoProcessDetailScreen::Leave(int page) {
  if (page != 16) return;
  MP_RzPanel_Config->hide();
  for (SubGrid& s : Subs)
    if (TFrKavoGrid* g = s.List->Grid()) {
      g->HideSortFilter();
      g->HideTools();
    }
}

void TKavoProcessDetailScreen::Request(const QString& code) {
  if (code != "MP") return;
  if (Simple_At_Request)
    Request_MPS();
  else
    Request_MP();
}

void TKavoProcessDetailScreen::Clear(const QString& code, const QStringList&) {
  if (code != "MP" && code != "MP_All") return;
  MP_Button_ClearClick();
}

void TKavoProcessDetailScreen::SystemChanged() { MP_Button_ClearClick(); }

void TKavoProcessDetailScreen::DrillDown(const QString& member, const QStringList&) {
  if (member != "Switch_Page_to_MP") return;
  // The window presses the Request button next: the screen takes its fields
  // as its own button does (the screen is idle after the drill's clear).
  MP_RzComboBox_NameChange();
  PrepareRequest();
}

void TKavoProcessDetailScreen::Resized(const QString& routine) {
  if (routine == "MP_RzCheckBox_SimpleClick") Set_MP_Sizing();
}

bool TKavoProcessDetailScreen::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::Resize)
    for (SubGrid& s : Subs)
      if (o == s.Sheet && !s.Simple) LayoutSubRow(s);
  if (o == MP_RzPanel_Connect && e->type() == QEvent::MouseButtonPress && MP_RzPanel_Connect->isEnabled()) {
    MP_RzButton_ConnectClick();
    return true;
  }
  QLabel* process = L("MP_RzLabel_Process");
  if (o == process && e->type() == QEvent::MouseMove) {
    const bool has = !process->text().trimmed().isEmpty();
    process->setCursor(has ? QCursor(Qt::PointingHandCursor) : QCursor());
    process->setProperty("kavoCursor", has ? "HANDPOINTR" : "");
  }
  if (o == process && e->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(e);
    MP_RzLabel_ProcessMouseDown(me->button(), me->globalPosition().toPoint());
    return true;
  }
  if (o == L("MP_RzLabel_Obj") && e->type() == QEvent::MouseButtonPress) {
    MP_RzLabel_oss_pgm_pathname_ShortClick();
    return true;
  }
  return QObject::eventFilter(o, e);
}

// ---------------------------------------------------------------- Request button

void TKavoProcessDetailScreen::MP_RzComboBox_NameChange() {
  MP_RzButton_Connect->setEnabled(!MP_RzComboBox_Name->currentText().trimmed().isEmpty());
}

void TKavoProcessDetailScreen::MP_RzButton_ConnectClick() {
  if (!PrepareRequest()) return;
  Ctrl_def& mp = F.CtrlOf("MP");
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  QStringList ids;
  if (Simple_At_Request) {
    ids << MPS_Id << MPSPE_Id << F.CtrlOf("MPSFE").Id;
  } else {
    ids << mp.Id << MP_PE_Id;
    for (SubGrid& s : Subs)
      if (!s.Simple) ids << F.CtrlOf(s.Record).Id;
  }
  // A running screen stops (every slot of the view suspended); a stopped one
  // resumes them before its new requests replace them.
  if (mp.State == 1 || mp.State == 2)
    for (const QString& id : ids) mc.UT_MsgCtrl_State_Local(id, mp.State == 1 ? 0 : 1);
  F.RzButton_ConnectClick(mp, [this] { Request("MP"); }, [this](int s) { Connect_Button_State_MP(s); });
}

bool TKavoProcessDetailScreen::PrepareRequest() {
  const QString t = MP_RzComboBox_Name->currentText().trimmed().toUpper();
  if (t.isEmpty()) return false;
  // 1.
  MP_RzPanel_Config->hide();
  for (QCheckBox* b : {MP_RzCheckBox_Simple, MP_RzCheckBox_AllRecs, MP_RzCheckBox_Continue}) b->setEnabled(false);
  for (const char* n : {"C_CheckBox_SimpleView", "C_CheckBox_AllRecs", "C_CheckBox_ContinueErrs"})
    if (auto* b = qobject_cast<QWidget*>(F.FindControl(n))) b->setEnabled(false);
  // 2.
  for (SubGrid& s : Subs)
    if (TFrKavoGrid* g = s.List->Grid()) g->Grid->SetCellSetInUse(MP_RzCheckBox_Rated->isChecked() ? 1 : 2);
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  const bool all = MP_RzCheckBox_AllRecs->isChecked(), cont = MP_RzCheckBox_Continue->isChecked();
  Ctrl_def& mp = F.CtrlOf("MP");
  // A stopped or idle screen takes the new options; a running one only stops.
  if (mp.State != 1) {
    Name = t;
    Simple_At_Request = simple;
    Continue_Errs = cont;
    for (SubGrid& s : Subs) {
      if (s.Simple != simple) continue;
      s.List->Name = t;
      s.List->All_Recs = all;
      s.Requested = true;
      s.Continue_Errs = cont;
    }
    Sub("MPDE")->List->Option = MPDE_CheckBox_VolumeView->isChecked();
    F.UT_Save_Item_NoWild(MP_RzComboBox_Name, true);
    Status(MP_Panel_Status, QString(), false);
  }
  return true;
}

void TKavoProcessDetailScreen::Connect_Button_State_MP(int state) {
  F.Connect_Button_State("MP", state);
  // The button shows "Request" without a name to ask for.
  if (state == 0) MP_RzComboBox_NameChange();
}

QByteArray TKavoProcessDetailScreen::Build_217(const QString& id) const {
  QByteArray m = UT_Init_Msg(410, 217);
  Put(m, 45, 20, id);
  m[369] = 'T';
  Put(m, 370, 17, Name.trimmed());
  m[409] = '<';
  return m;
}

QByteArray TKavoProcessDetailScreen::Build_325(const QString& id) const {
  QByteArray m = UT_Init_Msg(666, 325);
  Put(m, 45, 20, id);
  m[201] = '3';
  m[202] = 'T';
  Put(m, 223, 400, Name.trimmed());
  m[623] = '1';
  m[665] = '<';
  return m;
}

void TKavoProcessDetailScreen::Request_MP() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf("MP");
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(MP_Panel_Out, MP_Panel_Status, false, F.Settings.RefreshMs, Continue_Errs,
                           [this](const QByteArray& b) { Process_MP(b); });
  ++Requests217;
  mc.UT_MsgCtrl_Send_Msg(Build_217(c.Id));
  Connect_Button_State_MP(1);
  Status(MP_Panel_Status, QString(), false);
  First_Reply = true;
  Request_MP_PE();
}

void TKavoProcessDetailScreen::Request_MPS() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(MPS_Id);
  // The window's Request_Screen slot goes: the Simple View's header slot is its own.
  mc.UT_MsgCtrl_Delete(F.CtrlOf("MP").Id);
  MPS_Id = mc.UT_MsgCtrl_Add(MP_Panel_Out, MP_Panel_Status, false, F.Settings.RefreshMs, Continue_Errs,
                             [this](const QByteArray& b) { Process_MPS(b); });
  F.CtrlOf("MP").Id = MPS_Id;
  ++Requests217;
  mc.UT_MsgCtrl_Send_Msg(Build_217(MPS_Id));
  Connect_Button_State_MP(1);
  MPS_First_Reply = true;
  Request_MPSPE();
}

void TKavoProcessDetailScreen::Request_MP_PE() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(MP_PE_Id);
  QObject* out = F.FindControl("Nil_Panel_Out");
  QObject* status = F.FindControl("Nil_Panel_Status");
  MP_PE_Id = mc.UT_MsgCtrl_Add(out, status, false, F.Settings.RefreshMs, Continue_Errs,
                               [this](const QByteArray& b) { Process_MP_PE(b); });
  ++Requests325;
  mc.UT_MsgCtrl_Send_Msg(Build_325(MP_PE_Id));
}

void TKavoProcessDetailScreen::Request_MPSPE() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(MPSPE_Id);
  MPSPE_Id = mc.UT_MsgCtrl_Add(F.FindControl("Nil_Panel_Out"), F.FindControl("Nil_Panel_Status"), false,
                               F.Settings.RefreshMs, Continue_Errs, [this](const QByteArray& b) { Process_MPSPE(b); });
  ++Requests325;
  mc.UT_MsgCtrl_Send_Msg(Build_325(MPSPE_Id));
}

// ---------------------------------------------------------------- replies

void TKavoProcessDetailScreen::Process_MP(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  if (rec[44] == '2') {
    if (Continue_Errs) return;
    TKavoMsgCtrl& mc = F.Session().MsgCtrl();
    mc.UT_MsgCtrl_Delete(F.CtrlOf("MP").Id);
    FreeSlot(MP_PE_Id);
    for (SubGrid& s : Subs) {
      if (s.Simple) continue;
      mc.UT_MsgCtrl_Delete(F.CtrlOf(s.Record).Id);
      MP_dxPageControl_Files->setTabText(MP_dxPageControl_Files->indexOf(s.Sheet), s.Caption);
      s.List->Panel_Out->setAutoFillBackground(false);
      s.List->Panel_Out->setPalette(QPalette());
      Status(s.List->Panel_Status, QString(), false);
    }
    Connect_Button_State_MP(0);
    return;
  }
  if (rec[35] == '2') return;
  Rec_MP_Process = rec;
  Display_MP_Process();
  if (First_Reply) FirstReply(false, rec);
}

bool TKavoProcessDetailScreen::FirstReply(bool simple, const QByteArray& rec) {
  bool ok = false;
  const int dev = Text(rec, L217::CLASS).toInt(&ok);
  const int type = ok ? dev : -1;
  if (simple) {
    MPS_First_Reply = false;
    if (type != 2 && type != 3) return false;
    Dev_Type = MPS_Dev_Type = type;
    return true;
  }
  First_Reply = false;
  const int sqs = MP_dxPageControl_Files->indexOf(Sub("MPSQS")->Sheet);
  const int de = MP_dxPageControl_Files->indexOf(Sub("MPDE")->Sheet);
  if (type == 2) {
    Dev_Type = 2;
    MP_dxPageControl_Files->setTabVisible(sqs, true);
    MP_dxPageControl_Files->setTabVisible(de, false);
    Sub("MPDE")->GetIt->setChecked(false);
  } else if (type == 3) {
    Dev_Type = 3;
    MP_dxPageControl_Files->setTabVisible(sqs, false);
    MP_dxPageControl_Files->setTabVisible(de, true);
    Sub("MPSQS")->GetIt->setChecked(false);
  } else {
    return false;
  }
  for (SubGrid& s : Subs) {
    if (s.Simple || !s.Requested || !s.GetIt->isChecked()) continue;
    Request_Sub(s);
    s.Requested = false;
  }
  return true;
}

void TKavoProcessDetailScreen::Process_MPS(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L217::LENGTH);
  if (rec[44] == '2') {
    if (Continue_Errs) return;
    FreeSlot(MPS_Id);
    F.CtrlOf("MP").Id.clear();
    FreeSlot(MPSPE_Id);
    FreeSlot(F.CtrlOf("MPSFE").Id);
    Connect_Button_State_MP(0);
    return;
  }
  if (rec[35] == '2') return;
  Rec_MPS_Process = rec;
  Display_MPS();
  if (MPS_First_Reply && !FirstReply(true, rec)) return;
  SubGrid& s = *Sub("MPSFE");
  if (s.Requested) {
    Request_Sub(s);
    s.Requested = false;
  }
}

void TKavoProcessDetailScreen::Process_MP_PE(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L325::LENGTH);
  if (rec[44] == '2') {
    Connect_Button_State_MP(0);
    return;
  }
  if (rec[281] == 'F' || rec[35] == '2') return;
  Rec_MP_Entity = rec;
  Display_MP_Process_PE();
}

void TKavoProcessDetailScreen::Process_MPSPE(const QByteArray& block) {
  const QByteArray rec = UT_LoadLocalBuffer(block, L325::LENGTH);
  if (rec[44] == '2') {
    Connect_Button_State_MP(0);
    return;
  }
  if (rec[281] == 'F' || rec[35] == '2') return;
  Rec_MPS_Entity = rec;
  Display_MPSPE();
}

// ---------------------------------------------------------------- displays

void TKavoProcessDetailScreen::HeaderLabels(const QByteArray& r, bool full) {
  using namespace L217;
  if (Text(r, CPU).isEmpty()) return;
  const QString cpu = Plain(QString::fromLatin1(FieldBytes(r, CPU.offset, CPU.width)));
  const QString pin = Plain(QString::fromLatin1(FieldBytes(r, PIN.offset, PIN.width)));
  const QString name = Text(r, NAME);
  const QString guardian = Text(r, OBJECT);
  L("MP_RzLabel_Process")->setText(name.isEmpty() ? cpu + "," + pin : name);
  L("MP_RzLabel_Guardian")->setText(guardian);
  const bool oss = FieldBytes(r, PROCESS_TYPE.offset, 1)[0] == '2';
  QLabel* obj = L("MP_RzLabel_Obj");
  obj->setText(oss ? L("MP_RzLabel_oss_pgm_pathname_Short")->text() : guardian);
  obj->setCursor(oss ? QCursor(Qt::PointingHandCursor) : QCursor());
  obj->setProperty("kavoCursor", oss ? "HANDPOINTL" : "");
  L("MP_RzLabel_CpuPin")->setText(cpu + "," + pin);
  // The priority borders: equal priorities the window-text colour; else yellow for a disk process, red otherwise.
  const int pri = Text(r, PRIORITY).toInt(), ipri = Text(r, INITIAL_PRIORITY).toInt();
  const QColor border = pri == ipri ? WindowText() : Dev_Type == 3 ? QColor(Qt::yellow) : QColor(Qt::red);
  SetBorderColour(L("MP_RzLabel_Pri"), border);
  SetBorderColour(L("MP_RzLabel_IPri"), border);
  for (const KavoMpHeaderField& h : KavoMpHeaderFields())
    if (full || !h.FullOnly) L(h.Label)->setText(KavoMpShow(r, *h.Field, h.Conv));
  const QString bcpu = Text(r, HANDLE_CPU), bpin = Text(r, HANDLE_PIN);
  L("MP_RzLabel_BUCpuPin")->setText(bcpu.isEmpty() && bpin.isEmpty() ? " None " : bcpu + "," + bpin);
  auto flag = [&](const WIRE_FIELD& f, const char* on) {
    return FieldBytes(r, f.offset, 1)[0] == 'T' ? QString(on) : QString(3, ' ');
  };
  L("MP_RzLabel_PFR")->setText(flag(PRIVILEGED, "P") + flag(FAULTING, "F") + flag(READY, "R"));
  const char type = FieldBytes(r, PROCESS_TYPE.offset, 1)[0];
  L("MP_RzLabel_ProcType")->setText(type == '1' ? "G" : type == '2' ? "O" : "?");
  SetTextColour(L("MP_RzLabel_PState"),
                FieldBytes(r, STATE_CODE.offset, STATE_CODE.width) == "03" ? QColor(Qt::red) : WindowText());
}

void TKavoProcessDetailScreen::Display_MP_Process() { HeaderLabels(Rec_MP_Process, true); }

void TKavoProcessDetailScreen::Display_MPS() { HeaderLabels(Rec_MPS_Process, false); }

void TKavoProcessDetailScreen::EntityLabels(const QByteArray& r, bool simple) {
  using namespace L325;
  L("MP_RzLabel_CodeType")->setText(Text(r, PROGRAM_CODE_TYPE_TEXT));
  const QString path = Text(r, OSS_PATH_NAME);
  L("MP_RzLabel_oss_pgm_pathname_Short")->setText(LB_GetShortPathName(path, 50));
  L("MP_RzLabel_oss_program_path_name")->setText(path);
  const bool rated = MP_RzCheckBox_Rated->isChecked();
  for (const KavoMpCounter& c : KavoMpCounters()) {
    if (simple && !c.Simple) continue;
    const bool raw = !rated && c.Raw;
    const QString name = (simple ? "MPS_RzLabel_" : "MP_RzLabel_") + QString(c.Stem);
    L(name)->setText(KavoMpShow(r, raw ? *c.Raw : *c.Rated, raw ? c.RawConv : c.RatedConv));
  }
}

void TKavoProcessDetailScreen::Display_MP_Process_PE() { EntityLabels(Rec_MP_Entity, false); }

void TKavoProcessDetailScreen::Display_MPSPE() { EntityLabels(Rec_MPS_Entity, true); }

// ---------------------------------------------------------------- sub-grids

QString TKavoProcessDetailScreen::OpenListName(bool disk) const {
  return disk ? Name.trimmed() : "$* (" + Name.trimmed() + ")";
}

void TKavoProcessDetailScreen::Request_Sub(SubGrid& s) {
  TKavoListScreen& l = *s.List;
  const int dev = s.Simple ? MPS_Dev_Type : Dev_Type;
  l.Name = s.OpenList ? OpenListName(dev == 3) : Name.trimmed();
  const bool option = QString(s.Code) == "MPDE" && l.Option;
  l.BodyOptions = [option, code = QString(s.Code)](QByteArray& m) {
    m[201] = '2';
    if (code == "MPDE") m[603] = option ? 'T' : 'F';
  };
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  Ctrl_def& c = F.CtrlOf(s.Record);
  mc.UT_MsgCtrl_Delete(c.Id);
  c.Id = mc.UT_MsgCtrl_Add(l.Panel_Out, l.Panel_Status, false, F.Settings.RefreshMs, s.Continue_Errs,
                           [&l](const QByteArray& b) { l.Process(b); });
  if (!l.Grid()) F.UT_KavoGrid_Create(s.Code);
  ++l.Requests;
  mc.UT_MsgCtrl_Send_Msg(l.BuildRequest(c.Id));
  if (s.Sheet && !s.Simple)
    MP_dxPageControl_Files->setTabText(MP_dxPageControl_Files->indexOf(s.Sheet), "*" + QString(s.Caption));
}

void TKavoProcessDetailScreen::Clear_Sub(SubGrid& s, bool get_it) {
  TKavoListScreen& l = *s.List;
  TFrKavoGrid* g = l.Grid();
  if (!g) return;
  if (!s.Simple) MP_dxPageControl_Files->setTabText(MP_dxPageControl_Files->indexOf(s.Sheet), s.Caption);
  F.Session().MsgCtrl().UT_MsgCtrl_Delete(F.CtrlOf(s.Record).Id);
  g->Grid_Reset();
  F.Views().Rec_Clear(s.Code);
  if (s.GetIt) {
    QSignalBlocker b(s.GetIt);
    s.GetIt->setChecked(QString(s.Code) == "MPSQS" ? false : get_it);
  }
  l.Panel_Out->setAutoFillBackground(false);
  l.Panel_Out->setPalette(QPalette());
  Status(l.Panel_Status, QString(), false);
  g->SortDescending(s.SortCol);
}

void TKavoProcessDetailScreen::GetItClick(SubGrid& s) {
  if (!s.GetIt->isChecked()) {
    Clear_Sub(s, false);
    return;
  }
  if (F.CtrlOf("MP").State == 1 && !Simple_At_Request) {
    s.Requested = true;
    s.List->Name = Name;
    Request_Sub(s);
    s.Requested = false;
  }
}

void TKavoProcessDetailScreen::MPDE_CheckBox_VolumeViewClick() {
  SubGrid& s = *Sub("MPDE");
  if (F.CtrlOf(s.Record).Id.isEmpty()) return;
  Clear_Sub(s, s.GetIt->isChecked());
  s.List->Option = MPDE_CheckBox_VolumeView->isChecked();
  Request_Sub(s);
}

// ---------------------------------------------------------------- clears

void TKavoProcessDetailScreen::Clear_Screen_MP() {
  MP_RzComboBox_Name->setEditText(QString());
  for (const char* n : {"MP_RzLabel_Process", "MP_RzLabel_Obj", "MP_RzLabel_Guardian", "MP_RzLabel_CpuPin",
                        "MP_RzLabel_BUCpuPin", "MP_RzLabel_Pri", "MP_RzLabel_IPri", "MP_RzLabel_CodeType",
                        "MP_RzLabel_PState", "MP_RzLabel_StartTime", "MP_RzLabel_User", "MP_RzLabel_Memory",
                        "MP_RzLabel_PFS_Used", "MP_RzLabel_PFS_Max", "MP_RzLabel_Wait", "MP_RzLabel_ProcType",
                        "MP_RzLabel_StopMode", "MP_RzLabel_PFR"})
    L(n)->clear();
  SetBorderColour(L("MP_RzLabel_Pri"), WindowText());
  SetBorderColour(L("MP_RzLabel_IPri"), WindowText());
  MP_RzCheckBox_Rated->setChecked(!F.Settings.NonRated);
  auto def = [this](const char* n) {
    auto* b = qobject_cast<QCheckBox*>(F.FindControl(n));
    return b && b->isChecked();
  };
  MP_RzCheckBox_Simple->setChecked(def("C_CheckBox_SimpleView"));
  MP_RzCheckBox_AllRecs->setChecked(def("C_CheckBox_AllRecs"));
  MP_RzCheckBox_Continue->setChecked(def("C_CheckBox_ContinueErrs"));
  Status(MP_Panel_Status, QString(), false);
  MP_Panel_Out->setAutoFillBackground(false);
  MP_Panel_Out->setPalette(QPalette());
  First_Reply = false;
  MP_dxPageControl_Process->setCurrentIndex(0);
  MP_dxPageControl_Files->setCurrentIndex(0);
  MP_dxPageControl_Files->setTabVisible(MP_dxPageControl_Files->indexOf(Sub("MPSQS")->Sheet), true);
  MP_dxPageControl_Files->setTabVisible(MP_dxPageControl_Files->indexOf(Sub("MPDE")->Sheet), false);
  Connect_Button_State_MP(0);
}

void TKavoProcessDetailScreen::Clear_Screen_MP_PE() {
  for (const KavoMpCounter& c : KavoMpCounters())
    if (QString(c.Stem) != "Window") L("MP_RzLabel_" + QString(c.Stem))->clear();
  L("MP_RzLabel_jobancestor")->clear();
  L("MP_RzLabel_jobid")->clear();
}

void TKavoProcessDetailScreen::Clear_Screen_MPS() {
  MPS_First_Reply = false;
  Status(MP_Panel_Status, QString(), false);
}

void TKavoProcessDetailScreen::Clear_Screen_MPSPE() {
  L("MP_RzLabel_CodeType")->clear();
  for (const KavoMpCounter& c : KavoMpCounters())
    if (c.Simple) L("MPS_RzLabel_" + QString(c.Stem))->clear();
}

void TKavoProcessDetailScreen::Clear_Screen_MP_All() {
  // 1.
  for (QCheckBox* b : {MP_RzCheckBox_Simple, MP_RzCheckBox_AllRecs, MP_RzCheckBox_Continue}) b->setEnabled(true);
  for (const char* n : {"C_CheckBox_SimpleView", "C_CheckBox_AllRecs", "C_CheckBox_ContinueErrs"})
    if (auto* b = qobject_cast<QWidget*>(F.FindControl(n))) b->setEnabled(true);
  // 2 to 5.
  Clear_Screen_MP();
  Clear_Screen_MP_PE();
  for (SubGrid& s : Subs) Clear_Sub(s, true);
  Clear_Screen_MPS();
  Clear_Screen_MPSPE();
  Rec_MP_Process.clear();
  Rec_MP_Entity.clear();
  Rec_MPS_Process.clear();
  Rec_MPS_Entity.clear();
  Dev_Type = MPS_Dev_Type = 0;
  for (SubGrid& s : Subs) s.Requested = false;
  Set_MP_Sizing();
}

void TKavoProcessDetailScreen::MP_Button_ClearClick() {
  TKavoMsgCtrl& mc = F.Session().MsgCtrl();
  mc.UT_MsgCtrl_Delete(F.CtrlOf("MP").Id);
  for (QString* id : {&MP_PE_Id, &MPS_Id, &MPSPE_Id}) mc.UT_MsgCtrl_Delete(*id);
  for (SubGrid& s : Subs) mc.UT_MsgCtrl_Delete(F.CtrlOf(s.Record).Id);
  Clear_Screen_MP_All();
}

void TKavoProcessDetailScreen::MP_Button_ConfigClick() {
  MP_RzPanel_Config->raise();
  MP_RzPanel_Config->setVisible(!MP_RzPanel_Config->isVisible());
}

void TKavoProcessDetailScreen::MP_RzCheckBox_RatedClick() {
  const int set = MP_RzCheckBox_Rated->isChecked() ? 1 : 2;
  if (MP_RzCheckBox_Simple->isChecked()) {
    if (TFrKavoGrid* g = Sub("MPSFE")->List->Grid()) {
      Display_MPSPE();
      g->Grid->SetCellSetInUse(set);
    }
    return;
  }
  Display_MP_Process_PE();
  for (SubGrid& s : Subs)
    if (!s.Simple)
      if (TFrKavoGrid* g = s.List->Grid()) g->Grid->SetCellSetInUse(set);
}

// ---------------------------------------------------------------- layout

void TKavoProcessDetailScreen::LayoutSubRow(SubGrid& s) {
  // The row below a sub-grid, left to right after the grid's tools button:
  // the "Get" box and "NO Filter" at their own widths, the out panel, and the
  // status panel up to the sheet's edge (the Disk Entity's "Volume View" last).
  if (!s.GetIt || !s.NoFilter || !s.Sheet) return;
  int x = 4;
  if (TFrKavoGrid* g = s.List->Grid(); g && g->KavoGrid_RzBitBtn_Tools && g->KavoGrid_RzBitBtn_Tools->isVisible() &&
                                       g->KavoGrid_RzBitBtn_Tools->parentWidget() == s.Sheet)
    x = g->KavoGrid_RzBitBtn_Tools->geometry().right() + 4;
  const int y = s.GetIt->y(), h = s.GetIt->height();
  auto put = [&](QWidget* w, int width) {
    w->setGeometry(x, w == s.List->Panel_Out ? w->y() : y, width, w == s.List->Panel_Out ? w->height() : h);
    x += width + 4;
  };
  put(s.GetIt, s.GetIt->sizeHint().width());
  put(s.NoFilter, std::max(s.NoFilter->sizeHint().width(), 60));
  put(s.List->Panel_Out, s.List->Panel_Out->width());
  int right = s.Sheet->width() - 4;
  if (QString(s.Code) == "MPDE" && MPDE_CheckBox_VolumeView) {
    const int vw = MPDE_CheckBox_VolumeView->sizeHint().width();
    right -= vw + 4;
    MPDE_CheckBox_VolumeView->setGeometry(right + 4, y, vw, h);
  }
  s.List->Panel_Status->setGeometry(x, y, std::max(20, right - x), h);
}

void TKavoProcessDetailScreen::Set_MP_Sizing() {
  const double ratio = F.G_Resizer_Height_Ratio;
  auto R = [ratio](int v) { return int(std::lround(v * ratio)); };
  Large_View = false;
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  auto geom = [](QWidget* w, int top, int height) {
    w->setGeometry(w->x(), top < 0 ? w->y() : top, w->width(), height < 0 ? w->height() : height);
  };
  if (!simple) {
    geom(MP_RzPanel_Complex, R(202), R(177));
    geom(MP_RzGroupBox_Files, -1, R(157));
    geom(MP_dxPageControl_Files, -1, R(145));
    MP_dxPageControl_Files->tabBar()->setProperty("kavoTabWidth", 120);
    for (SubGrid& s : Subs) {
      if (s.Simple) continue;
      for (QWidget* w : {static_cast<QWidget*>(s.NoFilter), static_cast<QWidget*>(s.List->Panel_Status),
                         static_cast<QWidget*>(s.GetIt)})
        geom(w, R(128), -1);
      geom(s.List->Panel_Out, R(133), -1);
      if (TFrKavoGrid* g = s.List->Grid()) g->Grid->setGeometry(g->Grid->x(), g->Grid->y(), g->Grid->width(), R(125));
    }
    geom(MPDE_CheckBox_VolumeView, R(128), -1);
    for (SubGrid& s : Subs)
      if (!s.Simple) LayoutSubRow(s);
  } else {
    geom(MP_RzPanel_Simple, R(202), R(177));
    if (TFrKavoGrid* g = Sub("MPSFE")->List->Grid())
      g->Grid->setGeometry(g->Grid->x(), g->Grid->y(), g->Grid->width(), R(154));
  }
  MP_GroupBox_ProcessEntity->setVisible(!simple);
  MP_RzPanel_Complex->setVisible(!simple);
  MP_GroupBox_Simple->setVisible(simple);
  MP_RzPanel_Simple->setVisible(simple);
}

void TKavoProcessDetailScreen::MP_BitBtn_ResizeClick() {
  F.UT_HideSortFilter();
  Large_View = !Large_View;
  const double ratio = F.G_Resizer_Height_Ratio;
  auto R = [ratio](int v) { return int(std::lround(v * ratio)); };
  const bool simple = MP_RzCheckBox_Simple->isChecked();
  const bool large = Large_View;
  if (!simple) {
    MP_GroupBox_ProcessEntity->setVisible(!large);
    MP_RzPanel_Complex->setGeometry(MP_RzPanel_Complex->x(), R(large ? 60 : 202), MP_RzPanel_Complex->width(),
                                    R(large ? 298 : 177));
    MP_RzGroupBox_Files->resize(MP_RzGroupBox_Files->width(), R(large ? 298 : 157));
    MP_dxPageControl_Files->resize(MP_dxPageControl_Files->width(), R(large ? 286 : 145));
    MP_dxPageControl_Files->tabBar()->setProperty("kavoTabWidth", large ? 270 : 120);
    for (SubGrid& s : Subs) {
      if (s.Simple) continue;
      const int row = R(large ? 268 : 128);
      for (QWidget* w : {static_cast<QWidget*>(s.NoFilter), static_cast<QWidget*>(s.List->Panel_Status),
                         static_cast<QWidget*>(s.GetIt)})
        w->move(w->x(), row);
      s.List->Panel_Out->move(s.List->Panel_Out->x(), R(large ? 273 : 133));
      if (TFrKavoGrid* g = s.List->Grid()) {
        g->Grid->resize(g->Grid->width(), R(large ? 265 : 125));
        if (QString(s.Code) == "MPDE") {
          const int fixed = g->Grid->FixedRows();
          int fixedHeight = 0;
          for (int r = 0; r < fixed; ++r) fixedHeight += g->Grid->rowHeight(r);
          const int def = std::max(1, g->Grid->verticalHeader()->defaultSectionSize());
          g->Grid->PageRows = std::max(fixed + 1, (g->Grid->height() - fixedHeight) / def);
        }
      }
    }
    MPDE_CheckBox_VolumeView->move(MPDE_CheckBox_VolumeView->x(), R(large ? 268 : 128));
  } else {
    MP_GroupBox_Simple->setVisible(!large);
    MP_RzPanel_Simple->setGeometry(MP_RzPanel_Simple->x(), R(large ? 60 : 202), MP_RzPanel_Simple->width(),
                                   R(large ? 320 : 177));
    if (TFrKavoGrid* g = Sub("MPSFE")->List->Grid()) g->Grid->resize(g->Grid->width(), R(large ? 297 : 154));
  }
}

// ---------------------------------------------------------------- process label and object label

void TKavoProcessDetailScreen::MP_RzLabel_ProcessMouseDown(Qt::MouseButton button, const QPoint& global) {
  const QString name = L("MP_RzLabel_Process")->text().trimmed();
  if (button == Qt::LeftButton || name.isEmpty()) return;
  Selected_Process_def& p = Std.Selected_Process;
  p.Process_Name = name;
  bool ok = false;
  p.Current_Pri = L("MP_RzLabel_Pri")->text().trimmed().toInt(&ok);
  if (!ok) p.Current_Pri = 0;
  p.Cpu = L("MP_RzLabel_CpuPin")->text().trimmed().left(2);
  p.Home_Term = L("MP_RzLabel_hometerm_name")->text().trimmed();
  p.User_Id = L("MP_RzLabel_User")->text().trimmed();
  p.Object_Name = L("MP_RzLabel_Obj")->text().trimmed();
  p.Ancestor_Name = L("MP_RzLabel_ancestor_process_name")->text().trimmed();
  const std::pair<const char*, const char*> caps[] = {
      {"MP_PopupItem_ViewProcessHistory", " - View Process History"},
      {"MP_PopupItem_ViewProcessHEntity", " - View ProcessH Entity"},
      {"MP_PopupItem_ViewVadAruScreen", " - View VadAru Screen"},
      {"MP_PopupItem_PerformAction", " - Perform Action on Process"},
      {"MP_PopupItem_DisplayAllFromSame", " - Display all processes from the same"},
      {"MP_PopupItem_DisplaythisProcessesDescendants", " - Display this Processes Descendants"}};
  for (const auto& [n, c] : caps)
    if (auto* a = qobject_cast<QAction*>(F.FindControl(n))) a->setText(p.Process_Name + c);
  if (auto* a = qobject_cast<QAction*>(F.FindControl("MP_PopupItem_ViewVadAruScreen"))) a->setVisible(Std.VadAru());
  MP_PopupMenu->popup(global);
}

void TKavoProcessDetailScreen::MP_RzLabel_oss_pgm_pathname_ShortClick() {
  const QString shortPath = L("MP_RzLabel_oss_pgm_pathname_Short")->text();
  if (shortPath.isEmpty() || !Files || !Files->OSSPath_RzPanel) return;
  QWidget* p = Files->OSSPath_RzPanel;
  if (p->isVisible()) {
    p->hide();
    return;
  }
  p->setProperty("kavoCaption", shortPath);
  if (auto* cap = p->findChild<QLabel*>("OSSPath_RzPanel_Caption")) cap->setText(shortPath);
  Files->OSSPath_RzPanel_Guardian->setText(L("MP_RzLabel_Guardian")->text());
  Files->OSSPath_RzMemo->setPlainText(L("MP_RzLabel_oss_program_path_name")->text());
  p->show();
  p->raise();
}

// ---------------------------------------------------------------- install

TKavoProcessDetailScreen* KavoProcessDetail_Install(TForm_KAVO& f, TKavoStdRequests& std_req) {
  auto* files = f.findChild<TKavoFilesScreens*>("KavoFilesScreens");
  auto* s = new TKavoProcessDetailScreen(f, std_req, files, &f);
  f.InstallScreen("ProcessDetail", s);
  for (auto& sub : s->Subs) {
    TKavoListScreen* x = sub.List;
    x->setProperty("kavoDisplays", 0);
    QObject::connect(x, &TKavoListScreen::DisplayDone, x, [x] { x->setProperty("kavoDisplays", x->Displays); });
  }
  return s;
}
