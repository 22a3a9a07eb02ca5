// The history export's writers, without widgets: the five export column
// tables, the export file record (written to a temporary file beside the
// target and renamed over it only when the export ends normally), the header
// builders and row writers of the five entity kinds, the record filters and
// end test of the export replies, the export requests, the saved export
// scripts (their KAVO.ini sections, date rules and file names) and the text
// file of a tree (one line per node, one TAB per level).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <memory>
#include <utility>
#include <vector>

class TKavoIni;

// One export column.
struct HE_Items_Array_def {
  QString Rated;  // caption of the rated form
  QString Raw;    // caption of the raw form, and the item text of the check lists
  QString Align;  // "left", "center" or "right"
  bool Export = true;
};

// The entity kinds in the export screen's order.
enum class KavoHeKind { CPU = 0, OssCPU = 1, Process = 2, OssNs = 3, System = 4 };

extern std::vector<HE_Items_Array_def> G_Items_HE_CPU, G_Items_HE_OssCPU, G_Items_HE_OssNs, G_Items_HE_Process,
    G_Items_HE_System;
// Fills the five tables, every export flag set.
void UT_Init_G_Items_HE();
std::vector<HE_Items_Array_def>& KavoHeTable(KavoHeKind kind);

// The per-kind reply facts: request code, request and reply lengths, the
// local and GMT interval fields.
struct KavoHeKindDef {
  KavoHeKind Kind;
  int Code, RequestLength, ReplyLength, IntervalAt, GmtAt;
  const char* SuggestedName;  // the save dialog's file name
  const char* ItemsCaption;   // the screen's item group caption
};
const KavoHeKindDef& KavoHeKindOf(KavoHeKind kind);

// The record of one export text file. Lines go to a temporary file in the
// target's folder; Finish renames it over the target, Abandon removes it and
// leaves any earlier file of that name as it was.
class Export_File_def {
 public:
  QString FileName;
  bool Open = false;
  bool Html = false;
  bool Rated = false;
  QString System;   // the monitored system's name, column 0 of every row
  qint64 Rows = 0;  // rows written by this export
  QString LastError;

  // Abandons an open file, then creates the temporary file of name.
  bool Create(const QString& name);
  // Appends the text and CR LF; a failure abandons the file.
  bool WriteLine(const QString& text);
  // The normal end: the HTML closing line, then the rename over the target.
  bool Finish();
  // Stops without touching the target (the temporary file goes).
  void Abandon();

 private:
  std::unique_ptr<QSaveFile> file_;
};
extern Export_File_def G_Export_File;

// Text as the export files hold it: one byte per character (characters past
// Latin-1 that are blanks become the non-breaking space 0xA0).
QByteArray KavoHeBytes(const QString& text);
QString KavoHeHtmlEscape(const QString& text);

// Header texts (written by the caller as one line).
QString UT_Export_HE_Header(KavoHeKind kind, bool html, bool rated);
QString UT_Export_HE_CPU_Header(const Export_File_def& f);
QString UT_Export_HE_OssCPU_Header(const Export_File_def& f);
QString UT_Export_HE_OssNs_Header(const Export_File_def& f);
QString UT_Export_HE_Process_Header(const Export_File_def& f);
QString UT_Export_HE_System_Header(const Export_File_def& f);

// One row's text from one reply block (blank-padded or cut to the kind's
// reply length).
QString UT_Export_HE_Row(KavoHeKind kind, const QByteArray& buffer, bool gmt, bool rated, bool html,
                         const QString& system);
// The nine row writers: one row to G_Export_File while it is open.
void UT_Export_HE_CPU_NotRated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_CPU_Rated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_OssCPU_NotRated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_OssCPU_Rated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_OssNs_NotRated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_OssNs_Rated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_Process_NotRated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_Process_Rated(const QByteArray& buffer, bool gmt);
void UT_Export_HE_System_NotRated(const QByteArray& buffer, bool gmt);
// The writer the reply handlers call: rated or not (the system kind has only the raw one).
void UT_Export_HE_Write(KavoHeKind kind, const QByteArray& buffer, bool gmt, bool rated);

// Day and time-of-day limits of an export. days: Sun .. Sat.
struct KavoHeLimits {
  bool AllDays = true, AllTimes = true;
  std::array<bool, 7> Days{{true, true, true, true, true, true, true}};
  QTime From = QTime(0, 0), Until = QTime(0, 0);
};
// Whether the record of the 20-character local stamp is written.
bool KavoHeAccept(const QByteArray& stamp, const KavoHeLimits& limits);
// The export's end: an error reply, an unreadable stamp, the end of data, or
// a stamp (to the second) at or after the stop.
bool KavoHeEnds(const QByteArray& buffer, int interval_at, const QDateTime& stop);

// The export request of the kind. cpu_nbr 16: all CPUs.
QByteArray KavoHeRequest(KavoHeKind kind, const QString& id, const QDateTime& start, QChar db, int cpu_nbr,
                         const QString& proc_name);

// A tree's nodes in tree order as (level, text).
using KavoTreeLines = std::vector<std::pair<int, QString>>;
// Writes one line per node (one TAB per level, CR LF) atomically; false with
// the reason when the file could not be written (an earlier file stays).
bool KavoWriteTreeFile(const QString& path, const KavoTreeLines& lines, QString* error);

// ------------------------------------------------------------ export scripts

// Date rules.
enum class KavoHeDateRule { Today, Yesterday, ThisWeek, LastWeek, ThisMonth, LastMonth };
const char* KavoHeDateRuleText(KavoHeDateRule rule);
// The start and stop dates of the rule on the day today (weeks Monday to Sunday).
std::pair<QDate, QDate> KavoHeScriptDates(KavoHeDateRule rule, const QDate& today);
// The script's kinds in the script panel's order of Execute.
enum class KavoHeScriptType { None = -1, CPU, OssCPU, OssNs, Process, System };
const char* KavoHeScriptTypeKey(KavoHeScriptType t);  // "CPU", "OSS CPU", ...
KavoHeKind KavoHeScriptKind(KavoHeScriptType t);

struct KavoHeScript {
  QString System;
  KavoHeDateRule Date = KavoHeDateRule::Yesterday;
  std::array<bool, 7> Days{{true, true, true, true, true, true, true}};  // Sun .. Sat
  QTime Start = QTime(0, 0), Stop = QTime(23, 59, 59);
  bool Gmt = false, Rated = true, Html = false;
  int Db = -1;
  KavoHeScriptType Type = KavoHeScriptType::None;
  QString TypeValue;  // "ALL", a CPU number or a name
  bool Limit = false;
  QString Items;  // "E" / "." per item
  QString File;
};

// The script name of a typed name: trimmed, upper case, blanks to "_"; empty
// with the reason when it is empty or holds "[", "]", "=", CR or LF.
QString KavoHeScriptName(const QString& typed, QString* error);
// The section of a script name.
QString KavoHeScriptSection(const QString& name);
// Reads a script; false with the reason when a value would not convert (a CPU
// that is neither "ALL" nor 0 to 15, a Start or Stop that is not a time) or
// the section is missing.
bool KavoHeLoadScript(const TKavoIni& ini, const QString& name, KavoHeScript* s, QString* error);
// Writes the script's section (the earlier one of that name erased).
bool KavoHeSaveScript(TKavoIni& ini, const QString& name, const KavoHeScript& s);
// Item i checked: character i is "E"; items past the value are checked.
bool KavoHeItemChecked(const QString& items, int i);
// The export file of a script: "<date>" (any case) replaced by the date
// yyyymmdd, the file part's "$ \ / * ? \" < > | :" made "_" (the folder part kept).
QString KavoHeScriptFileName(const QString& output, const QDate& start);
