// The spooler replies (224 to 230 and 239) as the client reads them: one
// object, job or job line per block, every field through the named reply layout
// shared with the server.
#include "client/net/kavo_spool_replies.h"

#include "client/net/kavo_reply_fields.h"
#include "server/wire/layouts/wire_layouts.h"

using namespace kavo::reply;

// Turns one spooler reply block into a plain struct returned by value, keeping no state between
// calls. The functions for 224 to 229 pass the block and their own layout to Record, which also
// receives the address of the struct's Ending, and then read the fields from the bytes it returns.
// They do not stop on an ending block, so a caller has to look at Ending before using the fields.
// The decoders for 230 and 239 work without Record: the first judges Ending by size, the second
// has none.
TKavoSpoolSupervisor KavoDecode224(const QByteArray& reply) {
  using namespace L224;
  TKavoSpoolSupervisor s;
  const QByteArray r = Record(reply, LAYOUT, &s.Ending);
  s.Supervisor = Txt(r, SUPERVISOR);
  s.StateCode = Txt(r, STATE_CODE);
  s.State = Txt(r, STATE);
  s.LogFile = Txt(r, LOG_FILE);
  s.LastError = Num(r, LAST_ERROR);
  s.TypeCode = Char(r, TYPE_CODE);
  s.Type = Txt(r, TYPE);
  return s;
}

TKavoSpoolCollector KavoDecode225(const QByteArray& reply) {
  using namespace L225;
  TKavoSpoolCollector c;
  const QByteArray r = Record(reply, LAYOUT, &c.Ending);
  c.Supervisor = Txt(r, SUPERVISOR);
  c.Collector = Txt(r, COLLECTOR);
  c.StateCode = Txt(r, STATE_CODE);
  c.State = Txt(r, STATE);
  c.LastError = Num(r, LAST_ERROR);
  c.ProgramFile = Txt(r, PROGRAM_FILE);
  c.PrimaryCpu = Num(r, PRIMARY_CPU);
  c.BackupCpu = Num(r, BACKUP_CPU);
  c.Priority = Num(r, PRIORITY);
  c.DataFile = Txt(r, DATA_FILE);
  c.UnitsPerJob = Num(r, UNITS_PER_JOB);
  c.UnitsAllocated = Num(r, UNITS_ALLOCATED);
  c.UnitsTotal = Num(r, UNITS_TOTAL);
  c.PageSize = Num(r, PAGE_SIZE);
  // Kept as text, since the decimal point would make Num give -1: "012.5" stays "012.5".
  c.PercentFull = Txt(r, PERCENT_FULL);
  return c;
}

TKavoSpoolDevice KavoDecode226(const QByteArray& reply) {
  using namespace L226;
  TKavoSpoolDevice d;
  const QByteArray r = Record(reply, LAYOUT, &d.Ending);
  d.Supervisor = Txt(r, SUPERVISOR);
  d.Device = Txt(r, DEVICE);
  d.StateCode = Txt(r, STATE_CODE);
  d.State = Txt(r, STATE);
  d.LastError = Num(r, LAST_ERROR);
  // The loop runs to the layout's count while the array holds eight, so a larger count in the
  // layout needs a larger array, as operator[] checks no bounds. Anything other than a capital T
  // gives false.
  for (int i = 0; i < FLAGS.count; ++i) d.Flags[static_cast<size_t>(i)] = Char(r, FLAGS, i) == QChar('T');
  d.Form = Txt(r, FORM);
  d.RetryInterval = Num(r, RETRY_INTERVAL);
  d.TimeoutAttempts = Num(r, TIMEOUT_ATTEMPTS);
  d.Speed = Num(r, SPEED);
  d.PrintProcess = Txt(r, PRINT_PROCESS);
  d.Job = Num(r, JOB);
  d.Parameter = Num(r, PARAMETER);
  d.Width = Num(r, WIDTH);
  d.Retries = Num(r, RETRIES);
  d.SecondsLeft = Num(r, SECONDS_LEFT);
  d.RestartInterval = Num(r, RESTART_INTERVAL);
  d.CharmapCode = Char(r, CHARMAP_CODE);
  d.Charmap = Txt(r, CHARMAP);
  d.Pretranslate = Flag(r, PRETRANSLATE);
  return d;
}

TKavoSpoolJob KavoDecode227(const QByteArray& reply) {
  using namespace L227;
  TKavoSpoolJob j;
  const QByteArray r = Record(reply, LAYOUT, &j.Ending);
  j.Supervisor = Txt(r, SUPERVISOR);
  // JOB is text in this layout, whereas KavoDecode226 reads its JOB as a number; matching the two
  // needs a conversion.
  j.Job = Txt(r, JOB);
  j.StateCode = Txt(r, STATE_CODE);
  j.State = Txt(r, STATE);
  j.Location = Txt(r, LOCATION);
  j.Form = Txt(r, FORM);
  j.Report = Txt(r, REPORT);
  j.Abnormal = Flag(r, ABNORMAL);
  j.Hold = Flag(r, HOLD);
  j.HoldAfter = Flag(r, HOLD_AFTER);
  j.Priority = Num(r, PRIORITY);
  j.PageSize = Num(r, PAGE_SIZE);
  j.Owner = Txt(r, OWNER);
  j.Copies = Num(r, COPIES);
  j.Pages = Num(r, PAGES);
  j.Lines = Num(r, LINES);
  j.Opened = Txt(r, OPENED);
  j.Closed = Txt(r, CLOSED);
  j.Duration = Txt(r, DURATION);
  j.DataFile = Txt(r, DATA_FILE);
  j.Collector = Txt(r, COLLECTOR);
  j.Units = Num(r, UNITS);
  j.JobId = Num(r, JOB_ID);
  j.MaxLines = Num(r, MAX_LINES);
  j.MaxPages = Num(r, MAX_PAGES);
  j.BatchName = Txt(r, BATCH_NAME);
  j.BatchId = Num(r, BATCH_ID);
  return j;
}

TKavoSpoolLocation KavoDecode228(const QByteArray& reply) {
  using namespace L228;
  TKavoSpoolLocation l;
  const QByteArray r = Record(reply, LAYOUT, &l.Ending);
  l.Supervisor = Txt(r, SUPERVISOR);
  l.Location = Txt(r, LOCATION);
  l.Broadcast = Flag(r, BROADCAST);
  l.Device = Txt(r, DEVICE);
  l.Font = Txt(r, FONT);
  return l;
}

TKavoSpoolPrintProcess KavoDecode229(const QByteArray& reply) {
  using namespace L229;
  TKavoSpoolPrintProcess p;
  const QByteArray r = Record(reply, LAYOUT, &p.Ending);
  p.Supervisor = Txt(r, SUPERVISOR);
  p.PrintProcess = Txt(r, PRINT_PROCESS);
  p.StateCode = Txt(r, STATE_CODE);
  p.State = Txt(r, STATE);
  p.Associate = Flag(r, ASSOCIATE);
  p.Debug = Flag(r, DEBUG);
  p.ProgramFile = Txt(r, PROGRAM_FILE);
  p.PrimaryCpu = Num(r, PRIMARY_CPU);
  p.BackupCpu = Num(r, BACKUP_CPU);
  p.Priority = Num(r, PRIORITY);
  p.Parameter = Num(r, PARAMETER);
  return p;
}

TKavoSpoolJobLine KavoDecode230(const QByteArray& reply) {
  using namespace L230;
  TKavoSpoolJobLine l;
  // The line follows the fixed block; the closing block is the fixed block alone.
  l.Ending = reply.size() <= LENGTH;
  const QByteArray r = UT_LoadLocalBuffer(reply, LENGTH);
  l.PageCount = Num(r, PAGE_COUNT);
  l.Page = Num(r, PAGE);
  // Must come after the page fields, which the closing block also carries; returning here leaves
  // Kind null, FormFeed false, LineLength -1 and Text empty.
  if (l.Ending) return l;
  l.Kind = Char(r, KIND);
  l.FormFeed = Flag(r, FORM_FEED);
  l.LineLength = Num(r, LINE_LENGTH);
  // Taken from reply, because the text lies past the fixed part. The test matters because mid
  // treats a negative length as "to the end", so an unreadable length of -1 would yield the whole
  // tail. mid also stops at the end of the block: with a LENGTH of 301, a line length of 80 and a
  // reply of 341 bytes, Text gets 40 bytes, so its size can be below LineLength.
  if (l.LineLength > 0) l.Text = reply.mid(LENGTH, static_cast<qsizetype>(l.LineLength));
  return l;
}

TKavoSpoolCopy KavoDecode239(const QByteArray& reply) {
  TKavoSpoolCopy c;
  // With no Ending in this struct, a NewJob of -1 is the one sign that no job number could be
  // read.
  c.NewJob = Num(UT_LoadLocalBuffer(reply, L239::LENGTH), L239::NEW_JOB);
  return c;
}
