// The trace log (a ring of one-line entries, optionally exported to a text
// file) and the actions log (user actions and state changes with their date and
// time).
#include "client/net/kavo_trace.h"

#include <QDateTime>
#include <QLocale>

#include "client/net/kavo_wire.h"

using namespace kavo;

TKavoTrace::TKavoTrace(int rows, QObject* parent) : QObject(parent) {
  if (rows < 1) rows = 1;
  for (int i = 0; i < rows; ++i) {
    rows_ << QString();
    colours_ << QColor(Qt::black);
  }
}

QColor TKavoTrace::KindColour(const QString& m) {
  QString k = m.left(4);
  if (k == "Recv") return QColor(0x00, 0x80, 0x00);
  if (k == "Send") return QColor(0x00, 0x00, 0xFF);
  if (k == "Info") return QColor(0xFF, 0x80, 0x00);
  if (k == "Erro") return QColor(0xFF, 0x00, 0x00);
  if (k == "Test") return QColor(0x00, 0x80, 0x80);
  if (k == "Prob") return QColor(0xFF, 0x00, 0xFF);
  return QColor(Qt::black);
}

QByteArray TKavoTrace::MaskSecrets(const QByteArray& message) {
  QByteArray m = message;
  if (NumFieldOr(m, kHdrSubMsgNbr, 6, -1) == const_kavo_logon)
    for (int i = 200; i < 520 && i < m.size(); ++i) m[i] = '*';
  return m;
}

void TKavoTrace::Add_Trace(const QString& message) {
  if (paused_ && *paused_) return;
  ++row_pos_;
  if (row_pos_ >= int(rows_.size())) row_pos_ = 0;
  qint64 t = use_pc_time_ ? clock_() : TandemTimeMs();
  if (t == last_time_) {
    ++seq_;
  } else {
    seq_ = 0;
    last_time_ = t;
  }
  QString line = QDateTime::fromMSecsSinceEpoch(t).toString("hh:mm:ss.zzz") +
                 QString::number(seq_).rightJustified(3, '0') + " " + message.left(500);
  if (diff_ms_ == 0) line.prepend(' ');
  rows_[row_pos_] = line;
  colours_[row_pos_] = KindColour(message);
  if (export_active_) Export_TraceLogItem(line.trimmed());
  emit LineAdded(row_pos_, line);
}

void TKavoTrace::Add_Trace_with_buffer(const QString& prefix, const QByteArray& bytes) {
  QByteArray m = MaskSecrets(bytes.left(520)).left(500);
  QString text = QString::fromLatin1(m);
  m.fill('\0');
  Add_Trace(prefix + text);
}

bool TKavoTrace::OpenActionsLog(const QString& path) {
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
  export_active_ = true;
  return true;
}

void TKavoTrace::StopExport() {
  if (export_file_.isOpen()) export_file_.close();
  export_active_ = false;
}

void TKavoTrace::Export_TraceLogItem(const QString& line) {
  if (!export_active_) return;
  if (export_count_ >= export_limit_) {
    export_status_ = " Finished Logging " + QString::number(export_count_) + " records logged";
    emit ExportStatusChanged(export_status_);
    StopExport();
    return;
  }
  if (export_filter_ > 0) {
    bool ok = false;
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
