// The alarm kinds of the Alarms page: AA (active alarms, the records of
// request 408), AL (alarm definitions, the records of 407) and LF (the
// alarm log's records of strings). Rows are filled in place through the
// grids' row ids by the alarm screens; the hooks colour them by severity and
// turn the definition codes into texts.
#include <QLocale>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_lib.h"
#include "client/views/kavo_ftp_kinds.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

// Builds the table rows of three alarm grids, together with the hooks that finish a grid row once
// its plain record fields are in the cells. A hook cuts fixed-width fields out of the record,
// looks entity codes up in a shared catalogue, writes the derived cells and, for active alarms and
// the log, colours the row last. The catalogue and the durations callback are function statics
// that start empty and are filled from outside through the returned references. The catalogue has
// to be loaded before rows are decoded, because a code without a catalogue record gets no type
// text and nothing here revisits the row later.
KavoAlarmCatalogue& KavoAlarmCatalogueOf() {
  static KavoAlarmCatalogue c;
  return c;
}

// One shared slot, so assigning through the reference replaces the callback for every caller. It
// starts empty, and calling an empty std::function throws, so callers test it first.
std::function<void()>& KavoAlarmDurationsHook() {
  static std::function<void()> f;
  return f;
}

namespace {

// Without a field the row keeps Offset -1 and Shown None, which leaves the cell to the kind's
// hook, and the shown argument is ignored. The field is only read during the call; its offset and
// width are copied.
KavoColumnRow ACol(int col, const char* header, unsigned char sf, T_Align align, int format, const char* hint,
                   const WIRE_FIELD* field = nullptr, KavoShown shown = KavoShown::Raw) {
  KavoColumnRow c;
  c.Col = col;
  c.Header = header;
  c.SortFilter = sf;
  c.Align = align;
  c.Format = format;
  c.Hint = hint;
  if (field) {
    c.Offset = field->offset;
    c.Width = field->width;
    c.Shown = shown;
  }
  return c;
}

// The result has at least the field's full width: a short or empty record is filled up with
// blanks, so 3 bytes present of a 5-byte field come back with two blanks behind them. Callers rely
// on this when they compare codes or index the first byte.
QByteArray Field(const QByteArray& rec, const WIRE_FIELD& field) {
  QByteArray f = rec.mid(field.offset, field.width);
  if (f.size() < field.width) f.append(QByteArray(field.width - f.size(), ' '));
  return f;
}
QString Text(const QByteArray& rec, const WIRE_FIELD& field) { return QString::fromLatin1(Field(rec, field)); }

// The catalogue's type record of a code (410), its subtype record (411); nullptr when none.
const QByteArray* TypeRecord(const QByteArray& type) {
  // The first match wins, and the comparison includes padding, so the code passed in must have the
  // width of the catalogue's field. The pointer returned points into the shared list and holds
  // only until that list is changed.
  for (const QByteArray& t : KavoAlarmCatalogueOf().Types)
    if (Field(t, L410::ENTITY_TYPE) == type) return &t;
  return nullptr;
}
const QByteArray* SubTypeRecord(const QByteArray& type, const QByteArray& sub) {
  // A subtype code counts only within its entity type, so both fields must match.
  for (const QByteArray& t : KavoAlarmCatalogueOf().SubTypes)
    if (Field(t, L411::ENTITY_TYPE) == type && Field(t, L411::ENTITY_SUBTYPE) == sub) return &t;
  return nullptr;
}

// The type entry of a code: its name and " (" description ")"; empty when none.
QString TypeText(const QByteArray& type) {
  const QByteArray* t = TypeRecord(type);
  return t ? Text(*t, L410::NAME).trimmed() + " (" + Text(*t, L410::DESCRIPTION).trimmed() + ")" : QString();
}
QString SubTypeText(const QByteArray& type, const QByteArray& sub) {
  const QByteArray* t = SubTypeRecord(type, sub);
  return t ? Text(*t, L411::NAME).trimmed() + " (" + Text(*t, L411::DESCRIPTION).trimmed() + ")" : QString();
}

// Every cell of a row in one colour, black text; column 0's text in the row colour.
void ColourRow(TKavoGrid* g, int row, TColor colour) {
  g->SetColorRow(row, colour);
  for (int c = 0; c < g->ColCount(); ++c) {
    g->SetColorCellOrig(c, row, colour);
    g->GetFontCellOrig(c, row).SetColor(c == 0 ? colour : clWindowText);
  }
}

KavoKindRow ActiveAlarmsKind() {
  KavoKindRow k;
  k.Code = "AA";
  k.Frames = "AA_KavoGrid";
  k.Page = 79;
  k.TabSheet = "Alarm_TabSheet_Active";
  k.GridHeight = 385;
  k.GridWidth = 775;
  // Must equal the number of column rows below, which are numbered from 0 without gaps;
  // KavoCheckKindRow reports a mismatch.
  k.ColCount = 11;
  k.FixedCols = 3;
  k.AllowResizeFont = true;
  k.Title = "Active Alarms";
  k.RecordSize = L408::LENGTH;
  k.ReplyCode = L408::CODE;
  k.Columns = {
      ACol(0, "S", 5, al_Center, 0, "Alarm Severity\n  Red = Alarm\n  Yellow = Warning\n  other = Informational"),
      ACol(1, "Start Date/Time", 8, al_Center, 8, "Date/Time of Alarm", &L408::START, KavoShown::DateTime20),
      ACol(2, "Alarm Name", 5, al_Left, 1, "Alarm Name", &L408::OBJNAME_ALARM),
      ACol(3, "Alarm Info", 5, al_Left, 1, "Alarm Info", &L408::INFO),
      ACol(4, "     Duration", 5, al_Right, 1, "Alarm Duration since first detected\n format = days hh:mm:ss"),
      ACol(5, "Alarm Off until", 8, al_Center, 8, "Alarm off until Date/Time", &L408::OFF_UNTIL, KavoShown::DateTime20),
      ACol(6, "Off CountDown", 5, al_Right, 1, "Countdown until Alarm off expires"),
      ACol(7, "Notes", 5, al_Left, 1, "Notes"),
      ACol(8, "NewRec", 5, al_Left, 1, "New Record"),
      ACol(9, "Alarm Type", 5, al_Left, 1, "Alarm type hint"),
      ACol(10, "Alarm SubType", 5, al_Left, 1, "Alarm subtype hint"),
  };
  // These columns carry data without being shown: 9 and 10 hold the type and subtype texts that
  // the hook writes.
  for (int c : {8, 9, 10}) k.Columns[size_t(c)].Internal = true;
  k.AfterInit = [](TFrKavoGrid* f) { f->Grid->SetHideCol(7, true); };
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    TKavoGrid* g = f->Grid;
    using namespace L408;
    // The row id is the whole key field with its padding, so a lookup by id needs the untrimmed
    // text.
    g->IdRowSet(row, Text(rec, ALARM_KEY));
    // Blanked first because a row may be filled again in place and would otherwise keep its
    // earlier text.
    for (int c : {4, 6, 7}) g->SetCellSetOne(c, row, QString());
    g->SetCellSetOne(9, row, TypeText(Field(rec, ENTITY_TYPE)));
    g->SetCellSetOne(10, row, SubTypeText(Field(rec, ENTITY_TYPE), Field(rec, ENTITY_SUBTYPE)));
    // Column 5 must already be filled. Its DateTime20 form is empty when the stamp begins with a
    // blank, so any text left means the alarm is switched off until that time.
    const bool off = !g->Cells(5, row).trimmed().isEmpty();
    const char sev = Field(rec, SEVERITY)[0];
    // Severities other than 2 and 3, a blank included, keep this colour and the lead "1-". An
    // alarm that is switched off gets the paler shade of its severity.
    TColor colour = off ? clBtnHighlight : clBtnFace;
    QString lead = "1-";
    if (sev == '2') {
      colour = off ? TColor(0x00BFFFFF) : clYellow;
      lead = "2-";
    } else if (sev == '3') {
      colour = off ? TColor(0x00FFBFFF) : clRed;
      lead = "3-";
    }
    // Severity goes before the start time so that sorting on column 0 groups by severity and then
    // by time: severity 3 with 20240131093000 in column 1 gives "3-20240131093000".
    g->SetCellSetOne(0, row, lead + g->Cells(1, row));
    ColourRow(g, row, colour);
    // Runs last, so nothing it writes is wiped by the blanking at the top of the hook.
    if (KavoAlarmDurationsHook()) KavoAlarmDurationsHook()();
  };
  return k;
}

// Column 6 and the threshold of a definition by its processing rule.
void DefinitionRule(TKavoGrid* g, int row, const QByteArray& rec) {
  bool ok = false;
  using namespace L407;
  int rule = Text(rec, PROCESSING_RULE).trimmed().toInt(&ok);
  // A blank or non-numeric rule becomes 0, which matches no case and leaves dashes in columns 6, 9
  // and 10.
  if (!ok) rule = 0;
  const QByteArray event = Field(rec, ALARM_EVENT);
  // Puts the threshold into words by the event code: "01" with 80 and "%" gives "Over 80%", "02"
  // gives "Under 80%", and any other code gives "-".
  const auto overUnder = [&](const QString& value, const QString& tail) {
    if (event == "01") return "Over " + value + tail;
    if (event == "02") return "Under " + value + tail;
    return QStringLiteral("-");
  };
  QString c6 = "-", c9 = "-", c10 = "-";
  bool delay = false;
  switch (rule) {
    case 1: c6 = "Down"; break;
    // Percentage threshold. Leading zeros are dropped, so 080 is stored in column 14 as 80 and
    // worded as "80%".
    case 3: {
      const QString pct = LB_TrimZero(Field(rec, PERCENTAGE), PERCENTAGE.width);
      g->SetCellSetOne(14, row, pct);
      c6 = overUnder(pct, "%");
      delay = true;
      break;
    }
    // Numeric threshold. Column 14 keeps the field's raw characters, while column 6 shows the
    // scaled number with English thousands commas: 1234.5 at two decimals reads "1,234.50".
    // Decimal counts outside 0 to 5 are displayed with no decimals.
    case 4: {
      const QString v = Text(rec, VALUE32);
      g->SetCellSetOne(14, row, v);
      int d = Text(rec, DECIMAL_POSITIONS).trimmed().toInt(&ok);
      if (!ok) d = 0;
      const double t = LB_StrToFloatAddDecimals(v.trimmed(), d);
      c6 = overUnder(QLocale(QLocale::English).toString(t, 'f', d >= 0 && d <= 5 ? d : 0), "");
      delay = true;
      break;
    }
    // This rule is worded "Over" whatever the event code says.
    case 5: {
      const QString pct = LB_TrimZero(Field(rec, PERCENTAGE), PERCENTAGE.width);
      g->SetCellSetOne(14, row, pct);
      c6 = "Over " + pct + "%";
      delay = true;
      break;
    }
    default: break;
  }
  // Only the threshold rules 3, 4 and 5 have a delay. Mode 1 replaces the interval with a dash,
  // modes 2 and 3 show it, and an unknown mode puts dashes in both columns.
  if (delay) {
    c10 = Text(rec, DELAY_INTERVAL);
    const QByteArray how = Field(rec, DELAY_ALARM).trimmed();
    if (how == "1") {
      c9 = "No Delay";
      c10 = "-";
    } else if (how == "2") {
      c9 = "Delay Average";
    } else if (how == "3") {
      c9 = "Delay Consecutive";
    } else {
      c9 = c10 = "-";
    }
  }
  g->SetCellSetOne(6, row, c6);
  g->SetCellSetOne(9, row, c9);
  g->SetCellSetOne(10, row, c10);
}

KavoKindRow AlarmListKind() {
  KavoKindRow k;
  k.Code = "AL";
  k.Frames = "AL_KavoGrid";
  k.Page = 80;
  k.TabSheet = "Alarm_TabSheet_List";
  k.PanelTop = k.PanelHeight = 0;
  k.ColCount = 15;
  k.FixedCols = 2;
  k.Title = "Alarms Defined";
  k.RecordSize = L407::LENGTH;
  k.ReplyCode = L407::CODE;
  k.DesignTime = true;
  k.Columns = {
      ACol(0, "Alarm is\nDisabled", 1, al_Center, 1, "Alarm Disabled"),
      ACol(1, "Alarm\nName", 1, al_Left, 1, "Alarm Name", &L407::OBJNAME_ALARM),
      ACol(2, "Alarm\nDescription", 1, al_Left, 1, "Alarm Description", &L407::DESCRIPTION),
      ACol(3, "Entity\nName", 1, al_Center, 1, "Entity Name", &L407::PHYSICAL_NAME),
      ACol(4, "Entity\nType", 1, al_Left, 1, "Entity Type Description"),
      ACol(5, "Entity\nSubType ", 1, al_Left, 1, "Entity SubType Description"),
      ACol(6, "Event\nChecked", 1, al_Center, 1, "Event Checked"),
      ACol(7, "Interval\nCheck", 2, al_Center, 3,
           "Check Interval (seconds)\n \"-\" = not need for this alarm type (interval set by KAVO Server)"),
      ACol(8, "Interval\nInAlarm", 2, al_Center, 3,
           "Check Interval while in alarm state (seconds)\n \"-\" = not need for this alarm type (interval set by "
           "KAVO Server)"),
      ACol(9, "Delay\nAlarm", 1, al_Center, 1, "Delay Alarm"),
      ACol(10, "Delay\nInterval", 2, al_Center, 3, "Delay Interval\n \"-\" = not need for this Delay type"),
      ACol(11, "Monitor\nTimes", 1, al_Left, 1, "Monitor Times\n \"-\" = not set (default = always monitored)"),
      ACol(12, "Alarm\nAction", 1, al_Left, 1, "Alarm Action\n \"-\" = not set (default = On Screen + Send to Log)"),
      ACol(13, "Last\nUpdate", 4, al_Center, 8, "Time alarm last modified", &L407::LAST_UPDATE, KavoShown::DateTime20),
      ACol(14, "Alarm\nvalue", 2, al_Right, 1, "Alarm Value"),
  };
  // Holds the bare threshold set by DefinitionRule; the worded form is in column 6.
  k.Columns[14].Internal = true;
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    TKavoGrid* g = f->Grid;
    using namespace L407;
    g->IdRowSet(row, Text(rec, RECORD_KEY));
    // Only exactly "T" counts as active; a blank flag shows "Disabled" too.
    g->SetCellSetOne(0, row, Field(rec, FLAG_ACTIVE) == "T" ? QString() : QStringLiteral("Disabled"));
    const QByteArray type = Field(rec, ENTITY_TYPE), sub = Field(rec, ENTITY_SUBTYPE);
    if (const QByteArray* t = TypeRecord(type)) g->SetCellSetOne(4, row, Text(*t, L410::NAME));
    if (const QByteArray* t = SubTypeRecord(type, sub)) g->SetCellSetOne(5, row, Text(*t, L411::NAME));
    DefinitionRule(g, row, rec);
    g->SetCellSetOne(7, row, "-");
    g->SetCellSetOne(8, row, "-");
    // Trimmed because an unset name arrives as blanks, which must count as empty to be shown as
    // "-".
    const QString times = Text(rec, OBJNAME_MONITOR_TIMES).trimmed();
    const QString action = Text(rec, OBJNAME_ALARM_ACTION).trimmed();
    g->SetCellSetOne(11, row, times.isEmpty() ? QStringLiteral("-") : times);
    g->SetCellSetOne(12, row, action.isEmpty() ? QStringLiteral("-") : action);
  };
  return k;
}

KavoKindRow AlarmLogKind() {
  KavoKindRow k;
  k.Code = "LF";
  k.Frames = "LF_KavoGrid";
  k.Page = 81;
  k.TabSheet = "Alarm_TabSheet_LogFile";
  k.PanelTop = k.PanelHeight = 0;
  k.ColCount = 6;
  k.FixedCols = 2;
  k.DisplayCounts = false;
  k.Title = "History:Process";
  k.RecordSize = KAVO_FTP_RECORD_SIZE;
  k.ReplyCode = L409::CODE;
  k.DesignTime = true;
  // No column names a record field, since the strings are packed and have no fixed offsets; the
  // hook writes all six cells.
  k.Columns = {
      ACol(0, "S", 0, al_Center, 0, "Alarm Severity\n  Red = Alarm\n  Yellow = Warning\n  other = Informational"),
      ACol(1, "Msg Date/Time", 0, al_Left, 8,
           "Date/Time alarm message is generated\n (meaning the time this message was created)"),
      ACol(2, "Text", 0, al_Left, 2, "Text"),
      ACol(3, "Alarm Name", 0, al_Left, 2, "Alarm Name"),
      ACol(4, "Alarm Date/Time", 0, al_Left, 8,
           "Date/Time when alarm first occurred\n (meaning the time alarm was first detected)"),
      ACol(5, "RecKey", 5, al_Left, 2, "Record Key"),
  };
  k.Columns[5].Internal = true;
  // The record: Rec_LF_def's seven strings packed (key, severity, message
  // time, a fourth not shown, alarm time, alarm name, text).
  k.Hook = [](TFrKavoGrid* f, int row, const QByteArray& rec) {
    TKavoGrid* g = f->Grid;
    // The strings are indexed up to 6 below, so the unpacked list must hold all seven.
    const QStringList s = KavoFtpUnpack(rec, 7);
    g->SetCellSetOne(0, row, QString());
    g->SetCellSetOne(1, row, s[2]);
    g->SetCellSetOne(2, row, s[6]);
    g->SetCellSetOne(3, row, s[5]);
    g->SetCellSetOne(4, row, s[4]);
    g->SetCellSetOne(5, row, s[0]);
    TColor colour = clBtnFace;
    // Only the digits 1 to 3 are written; any other severity leaves the cell empty and the row in
    // the default colour, which severity 1 also uses.
    if (s[1] == "1" || s[1] == "2" || s[1] == "3") g->SetCellSetOne(0, row, s[1]);
    if (s[1] == "2") colour = clYellow;
    if (s[1] == "3") colour = clRed;
    ColourRow(g, row, colour);
  };
  return k;
}

}  // namespace

// The hooks capture nothing, so the rows can be copied and kept after their builders return.
std::vector<KavoKindRow> KavoAlarmKindRows() { return {ActiveAlarmsKind(), AlarmListKind(), AlarmLogKind()}; }
