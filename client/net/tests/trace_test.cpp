// The trace log (its ring, cut and pause, export filter and masking) and the
// actions log.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "client/net/kavo_msgctrl.h"
#include "client/net/kavo_trace.h"
#include "client/net/kavo_wire.h"

using namespace kavo;

namespace {

// A file that cannot be opened reads as empty bytes here, so a missing log shows up in the
// caller's content checks.
QByteArray ReadAll(const QString& p) {
  QFile f(p);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

TEST(TraceLog, RingSequenceCutAndPause) {
  TKavoManualClock clock;
  // Three rows, indexed 0 to 2. The first trace lands in row 1, so the third wraps to row 0.
  TKavoTrace t(3);
  bool paused = false;
  t.SetPauseFlag(&paused);
  t.SetClock(clock.Fn());
  t.Add_Trace("Info> one");
  EXPECT_EQ(t.RowPos(), 1);
  EXPECT_TRUE(t.Row(1).startsWith(' '));  // clock difference not yet known
  t.SetClockDifference(1000);
  t.Add_Trace("Send> two");
  t.Add_Trace("Recv> three");  // past the last row: row 0
  EXPECT_EQ(t.RowPos(), 0);
  // Columns 12 to 14 count the traces within one millisecond. The manual clock stands still
  // between these two, so they get 000 and 001.
  EXPECT_EQ(t.Row(2).mid(12, 4), "000 ");
  EXPECT_EQ(t.Row(0).mid(12, 4), "001 ");  // same millisecond
  EXPECT_EQ(t.RowColour(0), QColor(0, 0x80, 0));
  EXPECT_EQ(t.RowColour(2), QColor(0, 0, 0xFF));
  clock.Advance(1);
  t.Add_Trace(QString(600, 'x'));
  // The new millisecond restarts the count at 000, and the 600 characters are cut to 500 behind a
  // 16-character prefix. This row overwrites "one".
  EXPECT_EQ(t.Row(1).size(), 16 + 500);
  EXPECT_EQ(t.Row(1).mid(12, 3), "000");
  // The trace holds a pointer to this flag, so setting the local variable is enough to stop the
  // next row.
  paused = true;
  t.Add_Trace("Info> not while paused");
  EXPECT_EQ(t.RowPos(), 1);
}

TEST(TraceLog, ExportFilterLimitAndMasking) {
  QTemporaryDir dir;
  TKavoTrace t(50);
  t.SetClockDifference(1);
  QString path = dir.filePath("trace.txt");
  ASSERT_TRUE(t.Export_TraceLog(path, 2, 240));
  QByteArray logon = UT_Init_Msg(561, 240);
  // Upper and lower case halves let the checks below catch masking that covers only one of them.
  PutText(logon, 200, 160, "USERFORMuserform");
  PutText(logon, 360, 160, "PASSFORMpassform");
  logon[560] = '<';
  t.Add_Trace_with_buffer("Send> ", UT_Init_Msg(241, 201));
  t.Add_Trace_with_buffer("Send> ", logon);
  t.Add_Trace("Info> not a request");
  t.Add_Trace_with_buffer("Recv> ", logon);
  EXPECT_EQ(t.ExportStatus(), " 2 records logged");
  t.Add_Trace_with_buffer("Send> ", logon);
  // The third matching record finds the limit of 2 reached: it ends the export and is not written.
  EXPECT_EQ(t.ExportStatus(), " Finished Logging 2 records logged");
  EXPECT_FALSE(t.ExportActive());
  QByteArray file = ReadAll(path);
  EXPECT_TRUE(file.startsWith("KAVO Trace Log "));
  EXPECT_TRUE(file.contains(" SubMsg #: 240\n\n\n"));
  // Message length 561 comes first in these digits and code 240 last.
  EXPECT_EQ(file.count("000561000044000240"), 2);
  EXPECT_FALSE(file.contains("000241000044000201"));
  EXPECT_FALSE(file.contains("FORM"));
  EXPECT_FALSE(file.contains("form"));
  for (int i = 0; i < t.RowCount(); ++i) EXPECT_FALSE(t.Row(i).contains("FORM", Qt::CaseInsensitive));
  // Unwritable export: inactive from the start.
  EXPECT_FALSE(t.Export_TraceLog(dir.filePath("none/trace.txt"), 10, 0));
  EXPECT_FALSE(t.ExportActive());
}

TEST(TraceLog, ActionsLog) {
  QTemporaryDir dir;
  TKavoManualClock clock;
  TKavoTrace t(5);
  t.SetClock(clock.Fn());
  bool paused = true;
  t.SetPauseFlag(&paused);
  t.Add_Actions_Trace("not open yet");
  QString path = dir.filePath("KAVO-Actions.Log");
  ASSERT_TRUE(t.OpenActionsLog(path));
  t.Add_Actions_Trace("KAVO Client globally Paused");  // written while paused
  t.Add_Actions_Trace(QString(600, 'y'));
  QList<QByteArray> lines = ReadAll(path).split('\n');
  // Two written lines plus the empty piece after the last newline; the trace made before opening
  // left nothing.
  ASSERT_EQ(lines.size(), 3);
  QString stamp = QDateTime::fromMSecsSinceEpoch(clock.now_ms).toString("yyyy/MM/dd hh:mm:ss");
  EXPECT_EQ(lines[0], (stamp + " KAVO Client globally Paused").toLatin1());
  // The 19-character stamp and a blank make 20.
  EXPECT_EQ(lines[1].size(), 20 + 500);
}

}  // namespace
