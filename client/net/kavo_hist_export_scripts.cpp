// The saved export scripts of the history export: their KAVO.ini sections
// (read with every value checked, written over the earlier section), the
// date rules that give a script's start and stop days, the script names and
// the export file name a script writes to.
#include "client/net/kavo_hist_export.h"

#include <QRegularExpression>

#include "client/net/kavo_lib.h"
#include "client/platform/kavo_ini.h"

// Turns saved export scripts into settings text and back, and works out the dates and file name a
// script runs with. Loading and saving share the section name, the type keys and the date rule
// texts, so changing one of those texts cuts off the scripts already saved with it. Both use the
// script name as given, so KavoHeScriptName has to normalise it beforehand. Loading fills a local
// script and hands it over only after the checks pass, while saving erases the old section and
// writes the new one inside one batch.
const char* KavoHeDateRuleText(KavoHeDateRule r) {
  switch (r) {
    case KavoHeDateRule::Today: return "Today";
    case KavoHeDateRule::Yesterday: return "Yesterday";
    case KavoHeDateRule::ThisWeek: return "ThisWeek";
    case KavoHeDateRule::LastWeek: return "LastWeek";
    case KavoHeDateRule::ThisMonth: return "ThisMonth";
    case KavoHeDateRule::LastMonth: return "LastMonth";
  }
  return "Yesterday";
}

// Both days of the returned pair belong to the range, so a single-day rule gives the same day
// twice.
std::pair<QDate, QDate> KavoHeScriptDates(KavoHeDateRule r, const QDate& today) {
  auto week = [](const QDate& d) {
    // Qt counts Monday as 1 and Sunday as 7, so a Wednesday goes back two days and a Sunday six,
    // which keeps Sunday at the end of its week.
    const QDate mon = d.addDays(1 - d.dayOfWeek());
    return std::make_pair(mon, mon.addDays(6));
  };
  auto month = [](const QDate& d) {
    const QDate first(d.year(), d.month(), 1);
    return std::make_pair(first, first.addDays(first.daysInMonth() - 1));
  };
  switch (r) {
    case KavoHeDateRule::Today: return {today, today};
    case KavoHeDateRule::ThisWeek: return week(today);
    case KavoHeDateRule::LastWeek: return week(today.addDays(-7));
    case KavoHeDateRule::ThisMonth: return month(today);
    // The day before the first of this month lies in last month whatever its length: 31 March goes
    // to 1 March, then to the last day of February.
    case KavoHeDateRule::LastMonth: return month(QDate(today.year(), today.month(), 1).addDays(-1));
    case KavoHeDateRule::Yesterday: break;
  }
  return {today.addDays(-1), today.addDays(-1)};
}

// The text is the key the type's value is stored under. None has no key, so saving has to skip it.
const char* KavoHeScriptTypeKey(KavoHeScriptType t) {
  switch (t) {
    case KavoHeScriptType::CPU: return "CPU";
    case KavoHeScriptType::OssCPU: return "OSS CPU";
    case KavoHeScriptType::OssNs: return "OSS Name Server";
    case KavoHeScriptType::Process: return "Process";
    case KavoHeScriptType::System: return "System";
    case KavoHeScriptType::None: break;
  }
  return "";
}

// None falls to the default along with System, so the result is a usable kind even for a script
// without a type.
KavoHeKind KavoHeScriptKind(KavoHeScriptType t) {
  switch (t) {
    case KavoHeScriptType::CPU: return KavoHeKind::CPU;
    case KavoHeScriptType::OssCPU: return KavoHeKind::OssCPU;
    case KavoHeScriptType::OssNs: return KavoHeKind::OssNs;
    case KavoHeScriptType::Process: return KavoHeKind::Process;
    default: break;
  }
  return KavoHeKind::System;
}

// Outer blanks go before inner ones become underscores, so " my job " gives MY_JOB. The refused
// characters would break the section line or the key lines of the settings file. On refusal the
// result is empty and *error holds the reason; on success *error is emptied.
QString KavoHeScriptName(const QString& typed, QString* error) {
  QString n = typed.trimmed().toUpper();
  n.replace(' ', '_');
  QString why;
  if (n.isEmpty())
    why = "A script needs a name";
  else
    for (QChar c : n)
      if (c == '[' || c == ']' || c == '=' || c == '\r' || c == '\n') {
        why = "A script name may not hold [, ], = or a line end";
        break;
      }
  if (error) *error = why;
  return why.isEmpty() ? n : QString();
}

QString KavoHeScriptSection(const QString& name) { return "Script-" + name; }

namespace {
// The order matches KavoHeScript::Days, where index 0 is Sunday.
const char* const kDayKeys[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Loading lets a later filled key replace an earlier one, so if a section holds both CPU and
// System, System wins.
const KavoHeScriptType kLoadOrder[5] = {KavoHeScriptType::CPU, KavoHeScriptType::OssCPU, KavoHeScriptType::Process,
                                        KavoHeScriptType::OssNs, KavoHeScriptType::System};
}  // namespace

// *s is written only on success, so a failed load leaves the caller's script as it was.
bool KavoHeLoadScript(const TKavoIni& ini, const QString& name, KavoHeScript* s, QString* error) {
  auto fail = [error](const QString& why) {
    if (error) *error = why;
    return false;
  };
  const QString sec = KavoHeScriptSection(name);
  if (!ini.SectionExists(sec)) return fail("Script " + name + " is not in the settings file");
  KavoHeScript r;
  r.System = ini.ReadString(sec, "ExportSystem").trimmed();
  const QString date = ini.ReadString(sec, "Date");
  // The match is exact, including case; an unknown text leaves the default date of a new
  // KavoHeScript.
  for (KavoHeDateRule d : {KavoHeDateRule::Today, KavoHeDateRule::Yesterday, KavoHeDateRule::ThisWeek,
                           KavoHeDateRule::LastWeek, KavoHeDateRule::ThisMonth, KavoHeDateRule::LastMonth})
    if (date == KavoHeDateRuleText(d)) r.Date = d;
  // A day is off only for exactly FALSE, whereas the flags further down are on only for exactly
  // TRUE.
  for (int i = 0; i < 7; ++i) r.Days[size_t(i)] = ini.ReadString(sec, kDayKeys[i]) != "FALSE";
  for (auto [key, out] : {std::pair<const char*, QTime*>{"Start", &r.Start}, {"Stop", &r.Stop}}) {
    const QString v = ini.ReadString(sec, key).trimmed();
    const QTime t = QTime::fromString(v, "hh:mm:ss");
    // An empty or malformed time fails the whole load, so a script needs both Start and Stop.
    if (!t.isValid()) return fail(QString("Script ") + name + ": " + key + " \"" + v + "\" is not a time");
    *out = t;
  }
  r.Gmt = ini.ReadString(sec, "GMT") == "TRUE";
  r.Rated = ini.ReadString(sec, "Rated") == "TRUE";
  r.Html = ini.ReadString(sec, "Output") == "HTML";
  const QString db = ini.ReadString(sec, "DB", "-1").trimmed();
  bool ok = false;
  r.Db = db.toInt(&ok);
  if (!ok) return fail("Script " + name + ": DB \"" + db + "\" is not a number");
  for (KavoHeScriptType t : kLoadOrder) {
    const QString v = ini.ReadString(sec, KavoHeScriptTypeKey(t));
    if (v.isEmpty()) continue;
    if (t == KavoHeScriptType::CPU || t == KavoHeScriptType::OssCPU) {
      const int cpu = v.toInt(&ok);
      // CPU numbers run from 0 to 15, so "16" is refused. The other types take their value
      // unchecked.
      if (v != "ALL" && (!ok || cpu < 0 || cpu > 15))
        return fail("Script " + name + ": CPU \"" + v + "\" is neither ALL nor a CPU number");
    }
    r.Type = t;
    r.TypeValue = v;
  }
  r.Limit = ini.ReadString(sec, "ExportLimit", "FALSE") == "TRUE";
  // The default marks 150 items as exported, in line with KavoHeItemChecked.
  r.Items = ini.ReadString(sec, "ExportItems", QString(150, 'E'));
  r.File = ini.ReadString(sec, "ExportFile").trimmed();
  *s = r;
  if (error) error->clear();
  return true;
}

bool KavoHeSaveScript(TKavoIni& ini, const QString& name, const KavoHeScript& s) {
  const QString sec = KavoHeScriptSection(name);
  TKavoIni::Batch batch(ini);
  // Without the erase an old type key would survive: a script changed from System to CPU would
  // load as System again.
  ini.EraseSection(sec);
  auto tf = [](bool b) { return QString(b ? "TRUE" : "FALSE"); };
  ini.WriteString(sec, "ExportSystem", s.System.trimmed());
  ini.WriteString(sec, "Date", KavoHeDateRuleText(s.Date));
  for (int i = 0; i < 7; ++i) ini.WriteString(sec, kDayKeys[i], tf(s.Days[size_t(i)]));
  ini.WriteString(sec, "Start", s.Start.toString("hh:mm:ss"));
  ini.WriteString(sec, "Stop", s.Stop.toString("hh:mm:ss"));
  ini.WriteString(sec, "GMT", tf(s.Gmt));
  ini.WriteString(sec, "Rated", tf(s.Rated));
  ini.WriteString(sec, "Output", s.Html ? "HTML" : "TAB");
  ini.WriteInteger(sec, "DB", s.Db);
  if (s.Type != KavoHeScriptType::None) {
    QString v = s.TypeValue.trimmed().toUpper();
    // Loading skips a type key with an empty value, so writing it empty would lose the type.
    if (v.isEmpty()) v = "ALL";
    ini.WriteString(sec, KavoHeScriptTypeKey(s.Type), v);
  }
  ini.WriteString(sec, "ExportLimit", tf(s.Limit));
  ini.WriteString(sec, "ExportItems", s.Items);
  ini.WriteString(sec, "ExportFile", s.File.trimmed());
  return batch.Commit();
}

// Items past the end of the text count as checked, so a shorter saved list still exports them. The
// index must not be negative.
bool KavoHeItemChecked(const QString& items, int i) { return i >= items.size() || items[i] == 'E'; }

QString KavoHeScriptFileName(const QString& output, const QDate& start) {
  QString n = output.trimmed();
  // The marker is replaced first, because the name clean-up would turn its < and > into
  // underscores. For 5 March 2024, "out/cpu_<date>.txt" gives "out/cpu_20240305.txt".
  n.replace(QRegularExpression("<date>", QRegularExpression::CaseInsensitiveOption), start.toString("yyyyMMdd"));
  // Only the part after the last slash is cleaned, which keeps the folder's own slashes. Without a
  // slash, cut is -1, the folder is empty and the whole text is the name.
  const qsizetype cut = n.lastIndexOf('/');
  const QString folder = n.left(cut + 1);
  return folder + LB_ValidFileName(n.mid(cut + 1));
}
