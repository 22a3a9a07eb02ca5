// The trace log (a ring of one-line entries, optionally exported to a text
// file) and the actions log (user actions and state changes with their date and
// time).
#include "client/net/kavo_trace.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "client/net/kavo_wire.h"

using namespace kavo;

// Keeps a fixed ring of trace entries and, apart from it, an append-only actions log. The trace
// calls end in Add, which stores the raw parts in the next slot, passes the line to a running
// export and emits LineAdded. The display text is built by Row on first request and cached in the
// slot. An export runs from Export_TraceLog until its limit, a write failure or StopExport. The
// ring gets at least one slot whatever size is asked for, so Add has a slot to write to.
TKavoTrace::TKavoTrace(int rows, QObject* parent) : QObject(parent) { rows_.resize(size_t(std::max(1, rows))); }

// Matches just the first four characters, with case: "Error 12" is red through "Erro", while
// "recv" and texts under four characters are black.
QColor TKavoTrace::KindColour(QStringView m) {
  const QStringView k = m.left(4);
  if (k == u"Recv") return QColor(0x00, 0x80, 0x00);
  if (k == u"Send") return QColor(0x00, 0x00, 0xFF);
  if (k == u"Info") return QColor(0xFF, 0x80, 0x00);
  if (k == u"Erro") return QColor(0xFF, 0x00, 0x00);
  if (k == u"Test") return QColor(0x00, 0x80, 0x80);
  if (k == u"Prob") return QColor(0xFF, 0x00, 0xFF);
  return QColor(Qt::black);
}

namespace {
// The logon request's user and password bytes (200..519) replaced by "*".
void MaskLogonBytes(QByteArray& m) {
  if (NumFieldOr(m, kHdrSubMsgNbr, 6, -1) == const_kavo_logon)
    for (qsizetype i = 200; i < 520 && i < m.size(); ++i) m[i] = '*';
}
}  // namespace

QByteArray TKavoTrace::MaskSecrets(const QByteArray& message) {
  // A copy that detaches on the first masked byte, so the caller's message keeps its own bytes.
  QByteArray m = message;
  MaskLogonBytes(m);
  return m;
}

// The null byte array is the sign by which Row later shows the message instead of prefix and
// bytes.
void TKavoTrace::Add_Trace(const QString& message) { Add(QString(), message, QByteArray()); }

void TKavoTrace::Add_Trace_with_buffer(const QString& prefix, const QByteArray& bytes) {
  // Only the first 500 bytes can show; the logon's user and password are
  // masked in the ring's own copy.
  QByteArray m = bytes.left(500);
  // Has to precede Add, which may write the entry to the export file.
  MaskLogonBytes(m);
  Add(prefix, QString(), m);
}

void TKavoTrace::Add(const QString& prefix, const QString& message, const QByteArray& bytes) {
  // A paused trace drops the entry for ring, export and signal alike; a null pointer counts as not
  // paused.
  if (paused_ && *paused_) return;
  ++row_pos_;
  // With 1000 rows, slot 999 is followed by slot 0, whose old entry is lost.
  if (row_pos_ >= int(rows_.size())) row_pos_ = 0;
  qint64 t = use_pc_time_ ? clock_() : TandemTimeMs();
  if (t == last_time_) {
    // Entries within one millisecond are numbered 0, 1, 2, which keeps their order visible in the
    // line.
    ++seq_;
  } else {
    seq_ = 0;
    last_time_ = t;
  }
  TRow& r = rows_[size_t(row_pos_)];
  r.Time = t;
  r.Seq = seq_;
  // Recorded now, since the line may be built later, when diff_ms_ can have changed.
  r.Lead = diff_ms_ == 0;
  r.Prefix = prefix;
  r.Message = message;
  r.Bytes = bytes;
  r.Colour = KindColour(prefix.isEmpty() ? QStringView(message) : QStringView(prefix));
  r.Line.clear();
  // The slot is reused; with Made left true, Row would return the former entry's line.
  r.Made = false;
  if (export_active_) Export_TraceLogItem(Row(row_pos_).trimmed());
  emit LineAdded(row_pos_);
}

// Returns a reference into the slot, whose content changes when the ring comes round, so copy it
// to keep it. The index is not checked and must lie within the ring.
const QString& TKavoTrace::Row(int i) const {
  const TRow& r = rows_[size_t(i)];
  if (!r.Made) {
    QString m = r.Bytes.isNull() ? r.Message : r.Prefix + QString::fromLatin1(r.Bytes);
    r.Line = QDateTime::fromMSecsSinceEpoch(r.Time).toString("hh:mm:ss.zzz") +
             QString::number(r.Seq).rightJustified(3, '0') + " " + m.left(500);
    if (r.Lead) r.Line.prepend(' ');
    r.Made = true;
  }
  return r.Line;
}

bool TKavoTrace::OpenActionsLog(const QString& path) {
  // QFile must be closed before it is given another name.
  CloseActionsLog();
  actions_.setFileName(path);
  return actions_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void TKavoTrace::CloseActionsLog() {
  if (actions_.isOpen()) actions_.close();
}

void TKavoTrace::Add_Actions_Trace(const QString& message) {
  if (!actions_.isOpen()) return;
  QByteArray line = (QDateTime::fromMSecsSinceEpoch(TandemTimeMs()).toString("yyyy/MM/dd hh:mm:ss") + " " +
                     message.left(500) + "\n")
                        .toLocal8Bit();
  // A short write or failed flush closes the log, and later calls then return at the first test.
  if (actions_.write(line) != line.size() || !actions_.flush()) actions_.close();
}

bool TKavoTrace::Export_TraceLog(const QString& file_name, int limit, int filter) {
  StopExport();
  export_limit_ = limit;
  export_filter_ = filter;
  export_count_ = 0;
  export_file_.setFileName(file_name);
  if (!export_file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) return false;
  QLocale loc;
  QDateTime now = QDateTime::fromMSecsSinceEpoch(clock_());
  QByteArray head = ("KAVO Trace Log " + loc.toString(now.date(), QLocale::ShortFormat) + " " +
                     loc.toString(now.time(), QLocale::LongFormat) +
                     " SubMsg #: " + (filter == 0 ? QString("all") : QString::number(filter)) + "\n\n\n")
                        .toLocal8Bit();
  if (export_file_.write(head) != head.size()) {
    export_file_.close();
    return false;
  }
  // Set last, so a failed open or heading leaves the export off.
  export_active_ = true;
  return true;
}

void TKavoTrace::StopExport() {
  if (export_file_.isOpen()) export_file_.close();
  export_active_ = false;
}

void TKavoTrace::Export_TraceLogItem(const QString& line) {
  if (!export_active_) return;
  // Tested before filter and write: with a limit of 2, the next entry after the second record,
  // matching or not, ends the export and is not written.
  if (export_count_ >= export_limit_) {
    export_status_ = " Finished Logging " + QString::number(export_count_) + " records logged";
    emit ExportStatusChanged(export_status_);
    StopExport();
    return;
  }
  if (export_filter_ > 0) {
    bool ok = false;
    // The line starts with 12 characters of time, 3 of sequence and a blank, so column 34 is
    // character 18 (from 0) of the prefix and bytes. Add trims the line first, as the blank that
    // Lead puts in front would shift this column.
    int code = line.mid(34, 6).toInt(&ok);
    if (!ok || code != export_filter_) return;
  }
  QByteArray out = (line + "\n").toLocal8Bit();
  if (export_file_.write(out) != out.size() || !export_file_.flush()) {
    StopExport();
    return;
  }
  ++export_count_;
  export_status_ = " " + QString::number(export_count_) + " records logged";
  emit ExportStatusChanged(export_status_);
}
