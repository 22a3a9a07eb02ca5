// The trace log (a ring of one-line entries, optionally exported to a text
// file) and the actions log (user actions and state changes with their date
// and time). The logon request's user and password never reach either: the
// bytes that hold them are masked before a message becomes a line.
#pragma once

#include <QColor>
#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

#include "client/net/kavo_clock.h"

class TKavoTrace : public QObject {
  Q_OBJECT
 public:
  explicit TKavoTrace(int rows = 500, QObject* parent = nullptr);

  void SetClock(TKavoClock pc) { clock_ = std::move(pc); }
  // Monitored system's clock minus the PC clock, ms; 0 = not yet known.
  void SetClockDifference(qint64 ms) { diff_ms_ = ms; }
  qint64 ClockDifference() const { return diff_ms_; }
  // The monitored system's current time (PC time plus the difference).
  qint64 TandemTimeMs() const { return clock_() + diff_ms_; }
  void SetUsePcTime(bool b) { use_pc_time_ = b; }
  void SetPauseFlag(const bool* p) { paused_ = p; }

  void Add_Trace(const QString& message);
  void Add_Trace_with_buffer(const QString& prefix, const QByteArray& bytes);
  void Add_Actions_Trace(const QString& message);

  // The actions log is written only after it was opened (the "log" option).
  bool OpenActionsLog(const QString& path);
  void CloseActionsLog();
  bool ActionsLogOpen() const { return actions_.isOpen(); }

  // Starts the trace export to file_name (the screen asks for the name, the
  // limit and the request-code filter, 0 = all); false when the file cannot
  // be made (the export is then inactive).
  bool Export_TraceLog(const QString& file_name, int limit, int filter);
  void Export_TraceLogItem(const QString& line);
  bool ExportActive() const { return export_active_; }
  int ExportCount() const { return export_count_; }
  const QString& ExportStatus() const { return export_status_; }

  // Ring of lines. A line is made from its message when it is first read
  // (or exported): most are never read.
  int RowCount() const { return int(rows_.size()); }
  const QString& Row(int i) const;
  const QColor& RowColour(int i) const { return rows_[i].Colour; }
  int RowPos() const { return row_pos_; }
  QString LastLine() const { return row_pos_ >= 0 ? Row(row_pos_) : QString(); }

  static QColor KindColour(QStringView message);
  static QColor KindColour(const QString& message) { return KindColour(QStringView(message)); }
  // A copy of a message with the logon user and password bytes (200..519
  // of request code 240) replaced by "*".
  static QByteArray MaskSecrets(const QByteArray& message);

 signals:
  // Row `row` holds a new line (read it with Row).
  void LineAdded(int row);
  void ExportStatusChanged(const QString& text);

 private:
  void StopExport();
  void Add(const QString& prefix, const QString& message, const QByteArray& bytes);

  // A row of the ring: the message as it came (a text, or a prefix and the
  // message's masked bytes), its time, and its line once made.
  struct TRow {
    qint64 Time = 0;
    int Seq = 0;
    bool Lead = false;  // the clock difference not yet known: a blank first
    QString Prefix, Message;
    QByteArray Bytes;
    QColor Colour = QColor(Qt::black);
    mutable QString Line;
    mutable bool Made = true;
  };

  TKavoClock clock_ = KavoPcClock();
  qint64 diff_ms_ = 0;
  bool use_pc_time_ = false;
  const bool* paused_ = nullptr;
  std::vector<TRow> rows_;
  int row_pos_ = 0;
  qint64 last_time_ = -1;
  int seq_ = 0;
  QFile export_file_;
  bool export_active_ = false;
  int export_count_ = 0, export_limit_ = 0, export_filter_ = 0;
  QString export_status_;
  QFile actions_;
};
