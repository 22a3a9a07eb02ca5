// The spooler replies (224 to 230 and 239) as the client reads them: one
// object, job or job line per block, every field through the named reply
// layout shared with the server. Text fields are trimmed of their blank
// padding; a numeric field that is blank or holds anything but digits reads
// -1; a flag is on when it holds "T"; a one-character field is its character
// (a blank when the block is too short); a state code is its two characters. Times are as the server wrote them
// (timestamps and the duration as text, a blank one empty). Ending: a block
// whose data is blank (no object).
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <array>

// 224: a supervisor.
struct TKavoSpoolSupervisor {
  bool Ending = false;
  QString Supervisor;
  QString StateCode, State, LogFile;
  long long LastError = -1;
  QChar TypeCode;
  QString Type;
};
TKavoSpoolSupervisor KavoDecode224(const QByteArray& reply);

// 225: a collector; the unit figures are blank (-1, "") for a dormant one.
struct TKavoSpoolCollector {
  bool Ending = false;
  QString Supervisor, Collector, StateCode, State;
  long long LastError = -1;
  QString ProgramFile;
  long long PrimaryCpu = -1, BackupCpu = -1, Priority = -1;
  QString DataFile;
  long long UnitsPerJob = -1, UnitsAllocated = -1, UnitsTotal = -1, PageSize = -1;
  QString PercentFull;  // "ddd.d"
};
TKavoSpoolCollector KavoDecode225(const QByteArray& reply);

// 226: a device; the eight flags in the layout's order.
struct TKavoSpoolDevice {
  bool Ending = false;
  QString Supervisor, Device, StateCode, State;
  long long LastError = -1;
  std::array<bool, 8> Flags{};
  QString Form;
  long long RetryInterval = -1, TimeoutAttempts = -1, Speed = -1;
  QString PrintProcess;
  long long Job = -1, Parameter = -1, Width = -1, Retries = -1, SecondsLeft = -1, RestartInterval = -1;
  QChar CharmapCode;
  QString Charmap;
  bool Pretranslate = false;
};
TKavoSpoolDevice KavoDecode226(const QByteArray& reply);

// 227: a job, in one layout for both kinds of supervisor.
struct TKavoSpoolJob {
  bool Ending = false;
  QString Supervisor, Job, StateCode, State, Location, Form, Report;
  bool Abnormal = false, Hold = false, HoldAfter = false;
  long long Priority = -1, PageSize = -1;
  QString Owner;  // group,user
  long long Copies = -1, Pages = -1, Lines = -1;
  QString Opened, Closed, Duration, DataFile, Collector;
  long long Units = -1, JobId = -1, MaxLines = -1, MaxPages = -1;
  QString BatchName;
  long long BatchId = -1;
};
TKavoSpoolJob KavoDecode227(const QByteArray& reply);

// 228: a location.
struct TKavoSpoolLocation {
  bool Ending = false;
  QString Supervisor, Location;
  bool Broadcast = false;
  QString Device, Font;
};
TKavoSpoolLocation KavoDecode228(const QByteArray& reply);

// 229: a print process.
struct TKavoSpoolPrintProcess {
  bool Ending = false;
  QString Supervisor, PrintProcess, StateCode, State;
  bool Associate = false, Debug = false;
  QString ProgramFile;
  long long PrimaryCpu = -1, BackupCpu = -1, Priority = -1, Parameter = -1;
};
TKavoSpoolPrintProcess KavoDecode229(const QByteArray& reply);

// 230: one line of a job (Kind '2' data, '3' control, '4' setmode, '5' a
// control buffer) with its text as the block carries it; the closing block
// (301 bytes, no line) has only the two page fields and is Ending.
struct TKavoSpoolJobLine {
  bool Ending = false;
  long long PageCount = -1, Page = -1;
  QChar Kind;
  bool FormFeed = false;
  long long LineLength = -1;
  QByteArray Text;
};
TKavoSpoolJobLine KavoDecode230(const QByteArray& reply);

// 239: the job the copy made.
struct TKavoSpoolCopy {
  long long NewJob = -1;
};
TKavoSpoolCopy KavoDecode239(const QByteArray& reply);
