// The spooler kinds (SS supervisors, SC collectors, SD devices, SJ jobs, SL
// locations, SP print processes; replies 224 to 229) and the TCP/IP kinds
// (TPI process information, TSI subnets, TR routes, TPS sockets; replies
// 235 to 238) of the SubSystems tab. SJ and TPS keep their rows in the row
// dataset; the others in the record list. The state colours are tables of
// code to colour; the TCP/IP kinds colour a trace that is on.
#include <QLocale>
#include <string>

#include "client/grid/kavo_frame.h"
#include "client/net/kavo_util.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Default arguments are not available through a function pointer, so the rows below pass all
// thirteen arguments. The second offset and width are -1 and 0 throughout, as no column here holds
// two values.
constexpr auto* C = &KavoColumn;
// In the VCL's TColor the low byte is red, then green, then blue, so 0x008080 is red 128, green
// 128 and blue 0, which is olive. Read as RGB the same number would be teal.
constexpr TColor clOlive = 0x008080;

// Returns w characters even when the record is too short, so the callers need no length check of
// their own. Nothing is trimmed: blanks inside the field stay, and a caller that wants a number or
// a test for blank trims for itself.
QString Field(const QByteArray& rec, int off, int w) {
  QByteArray f = rec.mid(off, w);
  // mid returns fewer bytes when the record ends inside the field and none when it ends before it.
  // With w = 3 and one byte "7" left, two blanks are added and the result is "7  "; a field wholly
  // past the end becomes three blanks and so counts as blank.
  if (f.size() < w) f.append(QByteArray(w - f.size(), ' '));
  return QString::fromLatin1(f);
}

// ------------------------------------------------------------ state colours

struct KavoStateColour {
  // The state number after trimming and conversion. A number occurs once within a table, so the
  // order of the entries does not matter.
  int Code;
  TColor Colour;
};
// Per kind: where its state code is, which column it colours, and its
// table; a code the table does not hold (or no number) is red.
struct KavoStateColours {
  // The lookup key; it must be the same text as the kind's code in KavoSubsysKindRows, otherwise
  // the state column keeps its plain colour.
  const char* Kind;
  const WIRE_FIELD* Code;  // nullptr: the code is the text of column CodeCol
  // Holds -1, and is not read, where Code is set. Otherwise it is an original column number, the
  // one given in the kind's column list, not the place where the column stands in the grid at the
  // moment.
  int CodeCol;
  // Also an original column number, which has to follow the State column if the kind's list is
  // renumbered: 2 for SS, SC, SD and SP, 4 for SJ.
  int StateCol;
  std::vector<KavoStateColour> Table;
};

// Built on the first call and kept until the program ends, so the returned reference stays valid
// and the colouring of a row does not build the vectors again. A number has its own meaning per
// kind: 4 is olive for SS, SC and SP, but red for SD and SJ, whose tables do not list it. SL and
// the TCP/IP kinds have no entry.
const std::vector<KavoStateColours>& StateColourTables() {
  static const std::vector<KavoStateColours> t = {
      {"SS", &L224::STATE_CODE, -1, 2, {{1, clWindowText}, {2, clOlive}, {3, clOlive}, {4, clOlive}}},
      {"SC", &L225::STATE_CODE, -1, 2, {{1, clWindowText}, {4, clOlive}, {5, clOlive}}},
      {"SD", &L226::STATE_CODE, -1, 2, {{7, clWindowText}, {8, clWindowText}, {9, clOlive}, {11, clOlive}}},
      {"SJ", nullptr, 29, 4, {{13, clWindowText}, {15, clWindowText}, {14, clOlive}, {12, clBlue}}},
      {"SP", &L229::STATE_CODE, -1, 2, {{1, clWindowText}, {5, clWindowText}, {4, clOlive}}},
  };
  return t;
}

}  // namespace

// Finds the kind's table first and then the code in it. "SC" with " 4" is trimmed to 4 and gives
// olive; "SC" with 2, which its table lacks, gives red, and so does "SC" with a blank code. "SL"
// has no table and gives the window text colour whatever the code is. The function stands outside
// the unnamed namespace, so other source files can link to it.
TColor KavoSpoolStateColour(const QString& kind, const QString& code) {
  bool ok = false;
  // A failed conversion returns 0, which by itself looks like a code; ok keeps the two cases
  // apart.
  const int n = code.trimmed().toInt(&ok);
  for (const KavoStateColours& s : StateColourTables()) {
    if (kind != s.Kind) continue;
    // Tested after the kind has matched, not before the loop, so that a kind without a table keeps
    // the plain colour even when its code is not a number.
    if (!ok) return clRed;
    for (const KavoStateColour& c : s.Table)
      if (c.Code == n) return c.Colour;
    return clRed;
  }
  // Reached when no table carries this kind: such a kind has no state to warn about, so red would
  // mislead.
  return clWindowText;
}

namespace {

// Colours the state cell of one row: it fetches the code text from the record or from a grid cell,
// lets KavoSpoolStateColour pick the colour and sets it on the kind's state column. For an SJ row
// whose column 29 holds "14", the font of column 4 turns olive. A kind without a table leaves the
// row as it is.
void ColourState(const char* kind, TFrKavoGrid* f, int row, const QByteArray& rec) {
  TKavoGrid* g = f->Grid;
  for (const KavoStateColours& s : StateColourTables()) {
    // Making a QString compares the texts; two plain char pointers would be compared by address,
    // and equal codes could then differ.
    if (QString(kind) != s.Kind) continue;
    // Where the code comes from a cell, that cell must already be filled for this row. OrigCol
    // turns the original column number into the one Cells expects, so the lookup still finds
    // column 29 when the columns stand in another order.
    const QString code = s.Code ? Field(rec, s.Code->offset, s.Code->width) : g->Cells(g->OrigCol(s.CodeCol), row);
    // GetFontCellOrig takes the original column number itself, so no OrigCol is needed here. The
    // colour is set for normal states too, which replaces a red or olive left from an earlier fill
    // of the same cell.
    g->GetFontCellOrig(s.StateCol, row).SetColor(KavoSpoolStateColour(kind, code));
  }
}

template <const char* Kind>
void StateHook(TFrKavoGrid* f, int row, const QByteArray& rec) {
  // With the kind as a template argument, an instance has just the three parameters of a hook and
  // can stand directly in the table of kinds.
  ColourState(Kind, f, row, rec);
}
// A string literal cannot be a template argument, but a named array with static storage can; hence
// these arrays for the kinds that use StateHook. SC and SJ use lambdas instead and pass the
// literal as an ordinary argument.
constexpr char kSS[] = "SS", kSD[] = "SD", kSP[] = "SP";

// SC: the percent column with "%" (nothing when blank), the gauge the same
// field (nothing when blank).
QString FullPercent(const QByteArray& rec) {
  // Field pads a short record with blanks, so a missing percentage is handled the same way as a
  // blank one.
  const QString p = Field(rec, L225::PERCENT_FULL.offset, L225::PERCENT_FULL.width);
  // The test trims but the result does not: " 45" becomes " 45%" with its leading blank. Without
  // the test a blank field would show a bare "%" behind blanks.
  return p.trimmed().isEmpty() ? QString() : p + "%";
}
// Serves the gauge column next to the percent column from the same field, but hands over the
// figure without the sign: " 45" stays " 45", and a blank field gives an empty text rather than a
// run of blanks.
QString FullGauge(const QByteArray& rec) {
  const QString p = Field(rec, L225::PERCENT_FULL.offset, L225::PERCENT_FULL.width);
  return p.trimmed().isEmpty() ? QString() : p;
}

// A multicast entry: its status and address, each ending early at a zero
// byte, joined by one blank.
template <const WIRE_FIELD& State, const WIRE_FIELD& Address, int I>
QString Multicast(const QByteArray& rec) {
  auto part = [&](const WIRE_FIELD& f) {
    QString t = Field(rec, f.at(I), f.width);
    // indexOf returns -1 when there is no zero byte, and the text then keeps its full width,
    // blanks included. Otherwise what follows the zero is dropped: "AB", a zero and "X" give "AB".
    const qsizetype z = t.indexOf(QChar(0));
    return z < 0 ? t : t.left(z);
  };
  // The blank is added even when both parts are empty, so an entry whose fields both begin with a
  // zero byte gives a single blank, not an empty text.
  return part(State) + " " + part(Address);
}

// A trace that is on colours its flag and file name red.
template <const WIRE_FIELD& Flag, int Col>
void TraceHook(TFrKavoGrid* f, int row, const QByteArray& rec) {
  // Relies on the file name column standing directly after the flag column in the kind's list: 24
  // and 25 for TPI, 14 and 15 for TSI. If either list is renumbered, the template argument in the
  // table of kinds has to change with it.
  TKavoGrid* g = f->Grid;
  // The whole field is compared without trimming, so it has to be exactly "T" to count as on.
  // Anything else, a blank from a short record included, gives the plain colour.
  const TColor c = Field(rec, Flag.offset, Flag.width) == "T" ? clRed : clWindowText;
  // Both colours are set explicitly, so a cell that was red before goes back to the plain colour
  // when it is filled for a row whose trace is off.
  g->GetFontCellOrig(Col, row).SetColor(c);
  g->GetFontCellOrig(Col + 1, row).SetColor(c);
}

// The short date format as the hints of the job stamps give it.
const char* StampHint(bool closed) {
  // The column rows take the hint as a char pointer, so the text has to outlive this call; static
  // strings keep the pointer valid until the program ends. Both are built on their first use, and
  // a later change of the system's date format does not show in them. With a short format of
  // "dd/MM/yyyy" the second line reads "Date Format = dd/MM/yyyy hh:mm:ss".
  static const std::string opened = "Time Job Opened\nDate Format = " +
                                    QLocale::system().dateFormat(QLocale::ShortFormat).toStdString() + " hh:mm:ss";
  static const std::string closing = "Time Job Closed\nDate Format = " +
                                     QLocale::system().dateFormat(QLocale::ShortFormat).toStdString() +
                                     " hh:mm:ss\nField is blank while Job is open";
  // Either pointer stays good because the strings are const after they are built; changing one
  // could move its buffer.
  return closed ? closing.c_str() : opened.c_str();
}

using S = KavoShown;

// The number in front of a row is its original column number and must equal its position, here and
// in the lists that follow. The seventh argument is 0 in the kinds kept in the record list and
// carries a size in the two dataset kinds, SJ and TPS. Column 2 is the one that the SS table
// colours.
std::vector<KavoColumnRow> SsColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L224::SUPERVISOR.offset, L224::SUPERVISOR.width, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Type", 1, T_Align(1), 1, false, 0, L224::TYPE.offset, L224::TYPE.width, -1, 0, S::Raw, "Spooler Type"),
      C(2, "State", 1, T_Align(1), 1, false, 0, L224::STATE.offset, L224::STATE.width, -1, 0, S::Raw, "Spooler State"),
      C(3, "LogFile", 1, T_Align(1), 1, false, 0, L224::LOG_FILE.offset, L224::LOG_FILE.width, -1, 0, S::Raw, "Spooler Log File Name"),
      C(4, "Last Error", 2, T_Align(0), 3, false, 0, L224::LAST_ERROR.offset, L224::LAST_ERROR.width, -1, 0, S::Raw, "Last Error recorded in Log"),
  };
}

// Columns 3 and 4 show the same field, once as text and once as a gauge. Both are marked Computed,
// so each needs its function set below, although the rows also name the field.
std::vector<KavoColumnRow> ScColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L225::SUPERVISOR.offset, L225::SUPERVISOR.width, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Collector", 1, T_Align(1), 1, false, 0, L225::COLLECTOR.offset, L225::COLLECTOR.width, -1, 0, S::Raw, "Collector Process Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, L225::STATE.offset, L225::STATE.width, -1, 0, S::Raw, "Collector State"),
      C(3, "Full%", 2, T_Align(0), 3, false, 0, L225::PERCENT_FULL.offset, L225::PERCENT_FULL.width, -1, 0, S::Computed, "Percent Full"),
      C(4, "Percent Full Gauge            ", 5, T_Align(1), -3, false, 0, L225::PERCENT_FULL.offset, L225::PERCENT_FULL.width, -1, 0, S::Computed, "Percent Full"),
      C(5, "Last Error", 2, T_Align(0), 3, false, 0, L225::LAST_ERROR.offset, L225::LAST_ERROR.width, -1, 0, S::Raw, "Last Error recorded in Log"),
      C(6, "UnitSz", 2, T_Align(0), 4, false, 0, L225::UNITS_PER_JOB.offset, L225::UNITS_PER_JOB.width, -1, 0, S::Raw, "Units(1024 bytes blocks) allocated per Job"),
      C(7, "UnitAlloc", 2, T_Align(0), 4, false, 0, L225::UNITS_ALLOCATED.offset, L225::UNITS_ALLOCATED.width, -1, 0, S::Raw, "Total Units(1024 bytes blocks) Allocated"),
      C(8, "UnitTotal", 2, T_Align(0), 4, false, 0, L225::UNITS_TOTAL.offset, L225::UNITS_TOTAL.width, -1, 0, S::Raw, "Total Units(1024 bytes blocks) Available"),
      C(9, "PageSz", 2, T_Align(0), 4, false, 0, L225::PAGE_SIZE.offset, L225::PAGE_SIZE.width, -1, 0, S::Raw, "Default Page Size"),
      C(10, "DataFile", 1, T_Align(1), 1, false, 0, L225::DATA_FILE.offset, L225::DATA_FILE.width, -1, 0, S::Raw, "Collector DataFile Name"),
      C(11, "PriC", 2, T_Align(0), 3, false, 0, L225::PRIMARY_CPU.offset, L225::PRIMARY_CPU.width, -1, 0, S::Raw, "Primary CPU"),
      C(12, "BakC", 2, T_Align(0), 3, false, 0, L225::BACKUP_CPU.offset, L225::BACKUP_CPU.width, -1, 0, S::Raw, "Backup CPU"),
      C(13, "Pri", 2, T_Align(0), 3, false, 0, L225::PRIORITY.offset, L225::PRIORITY.width, -1, 0, S::Raw, "Priority"),
      C(14, "Program File", 1, T_Align(1), 1, false, 0, L225::PROGRAM_FILE.offset, L225::PROGRAM_FILE.width, -1, 0, S::Raw, "Collector Program Filename"),
  };
  // The indexes are positions in the list above; a row inserted before them would attach the
  // functions to the wrong columns.
  c[3].Compute = FullPercent;
  c[4].Compute = FullGauge;
  return c;
}

// Columns 4 to 11 show the eight entries of one repeated field, so column n reads FLAGS.at(n - 4):
// the "P" column is number 7 and reads entry 3. The entries follow the order in the record, and
// moving a head without its index would label the wrong flag. Column 2 is coloured from the
// separate state code field, which has no column here.
std::vector<KavoColumnRow> SdColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L226::SUPERVISOR.offset, L226::SUPERVISOR.width, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Device", 1, T_Align(1), 1, false, 0, L226::DEVICE.offset, L226::DEVICE.width, -1, 0, S::Raw, "Device Process Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, L226::STATE.offset, L226::STATE.width, -1, 0, S::Raw, "Device State"),
      C(3, "Last Error", 2, T_Align(0), 3, false, 0, L226::LAST_ERROR.offset, L226::LAST_ERROR.width, -1, 0, S::Raw, "Last Error recorded in Log"),
      C(4, "B", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(0), L226::FLAGS.width, -1, 0, S::Raw, "Batch header"),
      C(5, "E", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(1), L226::FLAGS.width, -1, 0, S::Raw, "Exclusive off"),
      C(6, "T", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(2), L226::FLAGS.width, -1, 0, S::Raw, "Truncation"),
      C(7, "P", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(3), L226::FLAGS.width, -1, 0, S::Raw, "currently Printing"),
      C(8, "D", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(4), L226::FLAGS.width, -1, 0, S::Raw, "currently Draining"),
      C(9, "H", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(5), L226::FLAGS.width, -1, 0, S::Raw, "Header"),
      C(10, "X", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(6), L226::FLAGS.width, -1, 0, S::Raw, "eXclusive"),
      C(11, "F", 3, T_Align(2), 6, false, 0, L226::FLAGS.at(7), L226::FLAGS.width, -1, 0, S::Raw, "FIFO"),
      C(12, "FormName", 1, T_Align(1), 1, false, 0, L226::FORM.offset, L226::FORM.width, -1, 0, S::Raw, "Form Name"),
      C(13, "RetryI", 2, T_Align(0), 4, false, 0, L226::RETRY_INTERVAL.offset, L226::RETRY_INTERVAL.width, -1, 0, S::Raw, "Interval Period to wait between Retries"),
      C(14, "RetryX", 2, T_Align(0), 4, false, 0, L226::TIMEOUT_ATTEMPTS.offset, L226::TIMEOUT_ATTEMPTS.width, -1, 0, S::Raw, "Number of attempts before timing out"),
      C(15, "Speed", 2, T_Align(0), 3, false, 0, L226::SPEED.offset, L226::SPEED.width, -1, 0, S::Raw, "Device speed specified in Spoolcom"),
      C(16, "PrintP", 1, T_Align(1), 1, false, 0, L226::PRINT_PROCESS_FIELD.offset, L226::PRINT_PROCESS_FIELD.width, -1, 0, S::Raw, "Print Process Name"),
      C(17, "Job#", 2, T_Align(0), 3, false, 0, L226::JOB.offset, L226::JOB.width, -1, 0, S::Raw, "Job number"),
      C(18, "Param", 2, T_Align(0), 3, false, 0, L226::PARAMETER.offset, L226::PARAMETER.width, -1, 0, S::Raw, "Parameter specified in Spoolcom"),
      C(19, "Width", 2, T_Align(0), 3, false, 0, L226::WIDTH.offset, L226::WIDTH.width, -1, 0, S::Raw, "Width specified in Spoolcom"),
      C(20, "Retry", 2, T_Align(0), 3, false, 0, L226::RETRIES.offset, L226::RETRIES.width, -1, 0, S::Raw, "Number of Retries attempted on Device"),
      C(21, "BusyTime", 2, T_Align(0), 4, false, 0, L226::SECONDS_LEFT.offset, L226::SECONDS_LEFT.width, -1, 0, S::Raw, "Number of seconds until job finishes printing"),
      C(22, "ResInt", 2, T_Align(0), 3, false, 0, L226::RESTART_INTERVAL.offset, L226::RESTART_INTERVAL.width, -1, 0, S::Raw, "Automatic Device Restart Specification"),
      C(23, "CharMap", 1, T_Align(1), 1, false, 0, L226::CHARMAP.offset, L226::CHARMAP.width, -1, 0, S::Raw, "Character Map"),
      C(24, "PT", 3, T_Align(2), 6, false, 0, L226::PRETRANSLATE.offset, L226::PRETRANSLATE.width, -1, 0, S::Raw, "Pre-Translate"),
  };
}

// Columns 0 and 1 have no field in the reply, hence the offset -1 and S::None: 0 is the selection
// column, and 1 gets the record number from the SJ hook. Column 29 carries the state code that
// colours column 4. KavoSubsysKindRows hides 1 and 29 by position, and the SJ colour table names
// 29 and 4, so a change of numbering here has to be made in those places too.
std::vector<KavoColumnRow> SjColumns() {
  return {
      C(0, " X ", 1, T_Align(2), 0, false, 1, -1, 0, -1, 0, S::None, "Selection Column"),
      C(1, "RecId", 2, T_Align(0), 0, false, 10, -1, 0, -1, 0, S::None, "Database record number"),
      C(2, "Process", 1, T_Align(1), 1, false, 8, L227::SUPERVISOR.offset, L227::SUPERVISOR.width, -1, 0, S::Raw, "Spooler Process Name"),
      C(3, "Job#", 2, T_Align(0), 3, false, 5, L227::JOB.offset, L227::JOB.width, -1, 0, S::Raw, "Job Number"),
      C(4, "State", 1, T_Align(1), 1, false, 10, L227::STATE.offset, L227::STATE.width, -1, 0, S::Raw, "Job State"),
      C(5, "Location", 1, T_Align(1), 1, false, 17, L227::LOCATION.offset, L227::LOCATION.width, -1, 0, S::Raw, "Job Location"),
      C(6, "Collector", 1, T_Align(1), 1, false, 8, L227::COLLECTOR_FIELD.offset, L227::COLLECTOR_FIELD.width, -1, 0, S::Raw, "Collector Process Name"),
      C(7, "Report", 1, T_Align(1), 1, false, 16, L227::REPORT.offset, L227::REPORT.width, -1, 0, S::Raw, "Report Name"),
      C(8, "C", 3, T_Align(2), 6, false, 1, L227::ABNORMAL.offset, L227::ABNORMAL.width, -1, 0, S::Raw, "Abnormal Close"),
      C(9, "H", 3, T_Align(2), 6, false, 1, L227::HOLD.offset, L227::HOLD.width, -1, 0, S::Raw, "Hold"),
      C(10, "A", 3, T_Align(2), 6, false, 1, L227::HOLD_AFTER.offset, L227::HOLD_AFTER.width, -1, 0, S::Raw, "Hold After"),
      C(11, "P", 2, T_Align(2), 3, false, 5, L227::PRIORITY.offset, L227::PRIORITY.width, -1, 0, S::Raw, "Priority"),
      C(12, "PageSz", 2, T_Align(0), 4, false, 5, L227::PAGE_SIZE.offset, L227::PAGE_SIZE.width, -1, 0, S::Raw, "Page Size"),
      C(13, "OwnerId", 1, T_Align(2), 5, false, 12, L227::OWNER.offset, L227::OWNER.width, -1, 0, S::Raw, "Owner Id"),
      C(14, "Copies", 2, T_Align(0), 4, false, 5, L227::COPIES.offset, L227::COPIES.width, -1, 0, S::Raw, "Number of Copies"),
      C(15, "Pages", 2, T_Align(0), 4, false, 10, L227::PAGES.offset, L227::PAGES.width, -1, 0, S::Raw, "Pages in Job"),
      C(16, "Lines", 2, T_Align(0), 4, false, 10, L227::LINES.offset, L227::LINES.width, -1, 0, S::Raw, "Lines in Job"),
      C(17, "Time Opened", 4, T_Align(1), 8, false, 20, L227::OPENED.offset, L227::OPENED.width, -1, 0, S::DateTime20, StampHint(false)),
      C(18, "Time Closed", 4, T_Align(1), 8, false, 20, L227::CLOSED.offset, L227::CLOSED.width, -1, 0, S::DateTime20, StampHint(true)),
      C(19, "Job Duration", 1, T_Align(0), 1, false, 13, L227::DURATION.offset, L227::DURATION.width, -1, 0, S::Raw, "Time Job took to Process (hhhh:mm:ss.mm)"),
      C(20, "UnitA", 2, T_Align(0), 4, false, 10, L227::UNITS.offset, L227::UNITS.width, -1, 0, S::Raw, "Units allocated in Collector Data File"),
      C(21, "JobId", 2, T_Align(0), 3, false, 5, L227::JOB_ID.offset, L227::JOB_ID.width, -1, 0, S::Raw, "Job ID"),
      C(22, "MaxLine", 2, T_Align(0), 4, false, 10, L227::MAX_LINES.offset, L227::MAX_LINES.width, -1, 0, S::Raw, "Max number of Lines allocated to job"),
      C(23, "MaxPage", 2, T_Align(0), 4, false, 10, L227::MAX_PAGES.offset, L227::MAX_PAGES.width, -1, 0, S::Raw, "Max number of Pages allocated to job"),
      C(24, "FormName", 1, T_Align(1), 1, false, 16, L227::FORM.offset, L227::FORM.width, -1, 0, S::Raw, "Form Name"),
      C(25, "BatchName", 1, T_Align(1), 1, false, 32, L227::BATCH_NAME.offset, L227::BATCH_NAME.width, -1, 0, S::Raw, "Batch Name"),
      C(26, "BatchId", 2, T_Align(0), 3, false, 5, L227::BATCH_ID.offset, L227::BATCH_ID.width, -1, 0, S::Raw, "Batch ID"),
      C(27, "NetBatch", 1, T_Align(1), 1, false, 8, L227::NETBATCH.offset, L227::NETBATCH.width, -1, 0, S::Raw, "Crt.Pid of Netbatch Monitor"),
      C(28, "DataFile Name", 1, T_Align(1), 1, false, 47, L227::DATA_FILE.offset, L227::DATA_FILE.width, -1, 0, S::Raw, "Data File that contains job"),
      C(29, "StateFlag", 1, T_Align(1), 1, false, 2, L227::STATE_CODE.offset, L227::STATE_CODE.width, -1, 0, S::Raw, "Job State flag"),
  };
}

// This kind has no state column, so it has no colour table and its hook is nullptr in the table of
// kinds.
std::vector<KavoColumnRow> SlColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L228::SUPERVISOR.offset, L228::SUPERVISOR.width, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Location", 1, T_Align(1), 1, false, 0, L228::LOCATION.offset, L228::LOCATION.width, -1, 0, S::Raw, "Location Name"),
      C(2, "B", 3, T_Align(2), 6, false, 0, L228::BROADCAST.offset, L228::BROADCAST.width, -1, 0, S::Raw, "Broadcast"),
      C(3, "Device", 1, T_Align(1), 1, false, 0, L228::DEVICE.offset, L228::DEVICE.width, -1, 0, S::Raw, "Device File Name"),
      C(4, "Font", 1, T_Align(1), 1, false, 0, L228::FONT.offset, L228::FONT.width, -1, 0, S::Raw, "Font Name"),
  };
}

// Columns 7 and 9 carry the same head, so tell them apart by number or hint: 7 is the primary CPU,
// 9 the priority. The SP table colours column 2.
std::vector<KavoColumnRow> SpColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L229::SUPERVISOR.offset, L229::SUPERVISOR.width, -1, 0, S::Raw, "Spooler Process Name"),
      C(1, "Print", 1, T_Align(1), 1, false, 0, L229::PRINT_PROCESS.offset, L229::PRINT_PROCESS.width, -1, 0, S::Raw, "Spooler Print Process Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, L229::STATE.offset, L229::STATE.width, -1, 0, S::Raw, "Spooler Print Process State"),
      C(3, "A", 3, T_Align(2), 6, false, 0, L229::ASSOCIATE.offset, L229::ASSOCIATE.width, -1, 0, S::Raw, "Associate Print Process"),
      C(4, "D", 3, T_Align(2), 6, false, 0, L229::DEBUG.offset, L229::DEBUG.width, -1, 0, S::Raw, "Debug Mode"),
      C(5, "Last Error", 2, T_Align(0), 3, false, 0, L229::LAST_ERROR.offset, L229::LAST_ERROR.width, -1, 0, S::Raw, "Last Error recorded in Log"),
      C(6, "Program File", 1, T_Align(1), 1, false, 0, L229::PROGRAM_FILE.offset, L229::PROGRAM_FILE.width, -1, 0, S::Raw, "Print Process Program File Name"),
      C(7, "Pri", 2, T_Align(0), 3, false, 0, L229::PRIMARY_CPU.offset, L229::PRIMARY_CPU.width, -1, 0, S::Raw, "Primary CPU"),
      C(8, "Bak", 2, T_Align(0), 3, false, 0, L229::BACKUP_CPU.offset, L229::BACKUP_CPU.width, -1, 0, S::Raw, "Backup CPU"),
      C(9, "Pri", 2, T_Align(0), 3, false, 0, L229::PRIORITY.offset, L229::PRIORITY.width, -1, 0, S::Raw, "Priority"),
      C(10, "Param", 2, T_Align(0), 3, false, 0, L229::PARAMETER.offset, L229::PARAMETER.width, -1, 0, S::Raw, "Parameter specified in Spoolcom"),
  };
}

// Columns 24 and 25, the trace flag and its file name, have to stay next to each other and keep
// these numbers, because the TPI hook is TraceHook with 24 and colours that column and the one
// after it.
std::vector<KavoColumnRow> TpiColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L235::PROCESS.offset, L235::PROCESS.width, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "HostID", 1, T_Align(1), 1, false, 0, L235::HOST_ADDRESS.offset, L235::HOST_ADDRESS.width, -1, 0, S::Raw, "host portion of TCP/IP address"),
      C(2, "HostName", 1, T_Align(1), 1, false, 0, L235::HOST_NAME.offset, L235::HOST_NAME.width, -1, 0, S::Raw, "Host Name"),
      C(3, "TcpSend", 2, T_Align(0), 4, false, 0, L235::TCP_SEND_BUFFER.offset, L235::TCP_SEND_BUFFER.width, -1, 0, S::Raw, "TCP Send Bytes\n Number of bytes in the TCP layer that can be buffered on Send"),
      C(4, "TcpRecv", 2, T_Align(0), 4, false, 0, L235::TCP_RECEIVE_BUFFER.offset, L235::TCP_RECEIVE_BUFFER.width, -1, 0, S::Raw, "TCP Receive Bytes\n Number of bytes in the TCP layer that can be buffered on Recv"),
      C(5, "UdpSend", 2, T_Align(0), 4, false, 0, L235::UDP_SEND_BUFFER.offset, L235::UDP_SEND_BUFFER.width, -1, 0, S::Raw, "UDP Send Bytes\n Number of bytes in the UDP layer that can be buffered on Send"),
      C(6, "UdpRecv", 2, T_Align(0), 4, false, 0, L235::UDP_RECEIVE_BUFFER.offset, L235::UDP_RECEIVE_BUFFER.width, -1, 0, S::Raw, "UDP Receive Bytes\n Number of bytes in the UDP layer that can be buffered on Recv"),
      C(7, "A", 3, T_Align(2), 6, false, 0, L235::DELAY_ACKS.offset, L235::DELAY_ACKS.width, -1, 0, S::Raw, "Delay Acks when TCP Packet is received"),
      C(8, "AckDelay", 2, T_Align(0), 3, false, 0, L235::ACK_DELAY.offset, L235::ACK_DELAY.width, -1, 0, S::Raw, "time in .01 secs ACKs are delayed"),
      C(9, "QIO", 2, T_Align(0), 3, false, 0, L235::QIO_PERCENT.offset, L235::QIO_PERCENT.width, -1, 0, S::Raw, "Percent of QIO permitted"),
      C(10, "Kidle", 2, T_Align(0), 3, false, 0, L235::KEEPALIVE_IDLE.offset, L235::KEEPALIVE_IDLE.width, -1, 0, S::Raw, "Seconds before Keep-Alive issued"),
      C(11, "Kintv", 2, T_Align(0), 3, false, 0, L235::KEEPALIVE_INTERVAL.offset, L235::KEEPALIVE_INTERVAL.width, -1, 0, S::Raw, "Seconds between non-acked Keep-Alives"),
      C(12, "Kcnt", 2, T_Align(0), 3, false, 0, L235::KEEPALIVE_COUNT.offset, L235::KEEPALIVE_COUNT.width, -1, 0, S::Raw, "Times non-acked Keep-Alives sent"),
      C(13, "MinQ", 2, T_Align(0), 3, false, 0, L235::MIN_LISTEN_QUEUE.offset, L235::MIN_LISTEN_QUEUE.width, -1, 0, S::Raw, "Minimum Queue length on Listen"),
      C(14, "MaxQ", 2, T_Align(0), 3, false, 0, L235::MAX_LISTEN_QUEUE.offset, L235::MAX_LISTEN_QUEUE.width, -1, 0, S::Raw, "Maximum Queue length on Listen"),
      C(15, "D", 3, T_Align(2), 6, false, 0, L235::DEBUG.offset, L235::DEBUG.width, -1, 0, S::Raw, "Debug Enabled"),
      C(16, "F", 3, T_Align(2), 6, false, 0, L235::FULL_DUMP.offset, L235::FULL_DUMP.width, -1, 0, S::Raw, "Full Dump(QIO) added to abends"),
      C(17, "L", 3, T_Align(2), 6, false, 0, L235::MSS_1460.offset, L235::MSS_1460.width, -1, 0, S::Raw, "MSS is set to 1460 for non-local segments"),
      C(18, "C", 3, T_Align(2), 6, false, 0, L235::BSD_42.offset, L235::BSD_42.width, -1, 0, S::Raw, "Compatible with BSD 4.2"),
      C(19, "X", 3, T_Align(2), 6, false, 0, L235::EXPAND_SECURITY.offset, L235::EXPAND_SECURITY.width, -1, 0, S::Raw, "Expand Security applied"),
      C(20, "W", 2, T_Align(2), 3, false, 0, L235::CONNECT_WAIT.offset, L235::CONNECT_WAIT.width, -1, 0, S::Raw, "Time in secs to wait for a connection"),
      C(21, "M", 3, T_Align(2), 6, false, 0, L235::PATH_MTU.offset, L235::PATH_MTU.width, -1, 0, S::Raw, "Use Path Max Trans Unit size discovery"),
      C(22, "R", 3, T_Align(2), 6, false, 0, L235::ARP_RESTART.offset, L235::ARP_RESTART.width, -1, 0, S::Raw, "ARP time restarted after IP Packet"),
      C(23, "1", 3, T_Align(2), 6, false, 0, L235::LARGE_WINDOW.offset, L235::LARGE_WINDOW.width, -1, 0, S::Raw, "Large window of 262,144 bytes is used"),
      C(24, "T", 3, T_Align(2), 6, false, 0, L235::TRACE.offset, L235::TRACE.width, -1, 0, S::Raw, "Trace on"),
      C(25, "TraceName", 1, T_Align(1), 1, false, 0, L235::TRACE_FILE.offset, L235::TRACE_FILE.width, -1, 0, S::Raw, "Trace File Name"),
      C(26, "QIO MDs", 2, T_Align(0), 3, false, 0, L235::QIO_MD_LIMIT.offset, L235::QIO_MD_LIMIT.width, -1, 0, S::Raw, "Number of QIO MDs to limit"),
      C(27, "min RXMT", 2, T_Align(0), 3, false, 0, L235::MIN_RETRANSMIT.offset, L235::MIN_RETRANSMIT.width, -1, 0, S::Raw, "Minimum .01 secs allowed for TCP Retrans"),
      C(28, "init RXMT", 2, T_Align(0), 3, false, 0, L235::INITIAL_RETRANSMIT.offset, L235::INITIAL_RETRANSMIT.width, -1, 0, S::Raw, "Initial .01 sec allowed for TCP Retrans"),
      C(29, "TTL", 2, T_Align(0), 3, false, 0, L235::TTL.offset, L235::TTL.width, -1, 0, S::Raw, "Time-to-live"),
      C(30, "Program FileName", 1, T_Align(1), 1, false, 0, L235::PROGRAM_FILE.offset, L235::PROGRAM_FILE.width, -1, 0, S::Raw, "Program File Name"),
  };
}

// The five multicast columns from first (entries of 30 bytes from off).
void MulticastColumns(std::vector<KavoColumnRow>& c, int first, int size) {
  // Both arrays need five entries, to match the loop below. They hold string literals, which live
  // as long as the program, so the rows can keep the pointers.
  static const char* const heads[] = {"MultiCast1 Status & Addr", "M2", "M3", "M4", "M5"};
  static const char* const hints[] = {"MultiCast Group #1 Status and Address", "MultiCast Group #2 Status and Address",
                                      "MultiCast Group #3 Status and Address", "MultiCast Group #4 Status and Address",
                                      "MultiCast Group #5 Status and Address"};
  // Appends at the end, so the caller's list must hold exactly first rows at this point; otherwise
  // number and position part. TSI calls it with 20 rows and gets columns 20 to 24, TPS with 13
  // rows and gets 13 to 17. The rows name no field, and the caller must set their Compute
  // functions: the entry index is a template argument, which the loop variable i cannot supply.
  for (int i = 0; i < 5; ++i) c.push_back(C(first + i, heads[i], 1, T_Align(1), 1, false, size, -1, 0, -1, 0, S::Computed, hints[i]));
}

// The first twenty columns map directly to fields; the five multicast columns are added behind
// them because their text is put together from two fields. Columns 14 and 15 are the pair that the
// TSI hook colours when a trace is on.
std::vector<KavoColumnRow> TsiColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L236::PROCESS.offset, L236::PROCESS.width, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "SubNet", 1, T_Align(1), 1, false, 0, L236::SUBNET.offset, L236::SUBNET.width, -1, 0, S::Raw, "TCPIP SubNet Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, L236::STATE.offset, L236::STATE.width, -1, 0, S::Raw, "Subnet State"),
      C(3, "Type", 1, T_Align(1), 1, false, 0, L236::TYPE.offset, L236::TYPE.width, -1, 0, S::Raw, "Subnet Type"),
      C(4, "IP Addr", 1, T_Align(1), 1, false, 0, L236::ADDRESS.offset, L236::ADDRESS.width, -1, 0, S::Raw, "TCPIP Address"),
      C(5, "CIDR", 1, T_Align(1), 1, false, 0, L236::PREFIX.offset, L236::PREFIX.width, -1, 0, S::Raw, "Netmask in Classless InterDomain Routing format"),
      C(6, "Mask(Hex)", 1, T_Align(1), 1, false, 0, L236::MASK_HEX.offset, L236::MASK_HEX.width, -1, 0, S::Raw, "Subnet Mask in Hex"),
      C(7, "Mask(Dec)", 1, T_Align(1), 1, false, 0, L236::MASK.offset, L236::MASK.width, -1, 0, S::Raw, "Subnet Mask in Decimal"),
      C(8, "G", 3, T_Align(2), 6, false, 0, L236::GATEWAY.offset, L236::GATEWAY.width, -1, 0, S::Raw, "Gateway"),
      C(9, "Q", 3, T_Align(2), 6, false, 0, L236::QIO_FORCED.offset, L236::QIO_FORCED.width, -1, 0, S::Raw, "QIO Useage forced"),
      C(10, "R", 3, T_Align(2), 6, false, 0, L236::ROUTER_DISCOVERY.offset, L236::ROUTER_DISCOVERY.width, -1, 0, S::Raw, "Router Discovery in use"),
      C(11, "A", 3, T_Align(2), 6, false, 0, L236::ARP_SERVER.offset, L236::ARP_SERVER.width, -1, 0, S::Raw, "ARP Server"),
      C(12, "MTU", 2, T_Align(0), 3, false, 0, L236::MTU.offset, L236::MTU.width, -1, 0, S::Raw, "Maximum Transmission Unit Size"),
      C(13, "SubDevice", 1, T_Align(1), 1, false, 0, L236::SUBDEVICE.offset, L236::SUBDEVICE.width, -1, 0, S::Raw, "SubDevice Name"),
      C(14, "T", 3, T_Align(2), 6, false, 0, L236::TRACE.offset, L236::TRACE.width, -1, 0, S::Raw, "Trace on"),
      C(15, "TraceName", 1, T_Align(1), 1, false, 0, L236::TRACE_FILE.offset, L236::TRACE_FILE.width, -1, 0, S::Raw, "Trace File Name"),
      C(16, "IOP Name", 1, T_Align(1), 1, false, 0, L236::DEVICE.offset, L236::DEVICE.width, -1, 0, S::Raw, "IOP Name"),
      C(17, "X25 Idle", 2, T_Align(0), 3, false, 0, L236::X25_IDLE.offset, L236::X25_IDLE.width, -1, 0, S::Raw, "X.25 Idle time"),
      C(18, "ATM Address", 1, T_Align(1), 1, false, 0, L236::ATM_ADDRESS.offset, L236::ATM_ADDRESS.width, -1, 0, S::Raw, "ATM Address"),
      C(19, "ATM Sel", 2, T_Align(0), 3, false, 0, L236::ATM_SELECTOR.offset, L236::ATM_SELECTOR.width, -1, 0, S::Raw, "ATM Selector Byte"),
  };
  // Has to run before the assignments below, since elements 20 to 24 do not exist until it has
  // appended them. The size is 0, as in the other columns of this record list kind.
  MulticastColumns(c, 20, 0);
  // The last template argument is the entry index, the column number less 20: column 20 shows
  // entry 0, column 24 entry 4. The heads count from 1, so "M2" is entry 1.
  c[20].Compute = Multicast<L236::GROUP_STATE, L236::GROUP_ADDRESS, 0>;
  c[21].Compute = Multicast<L236::GROUP_STATE, L236::GROUP_ADDRESS, 1>;
  c[22].Compute = Multicast<L236::GROUP_STATE, L236::GROUP_ADDRESS, 2>;
  c[23].Compute = Multicast<L236::GROUP_STATE, L236::GROUP_ADDRESS, 3>;
  c[24].Compute = Multicast<L236::GROUP_STATE, L236::GROUP_ADDRESS, 4>;
  return c;
}

// The route state is shown as plain text: TR has no colour table and no hook, so nothing in this
// file colours its column 2.
std::vector<KavoColumnRow> TrColumns() {
  return {
      C(0, "Process", 1, T_Align(1), 1, false, 0, L237::PROCESS.offset, L237::PROCESS.width, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "Route", 1, T_Align(1), 1, false, 0, L237::ROUTE.offset, L237::ROUTE.width, -1, 0, S::Raw, "TCPIP Route Name"),
      C(2, "State", 1, T_Align(1), 1, false, 0, L237::STATE.offset, L237::STATE.width, -1, 0, S::Raw, "Route State"),
      C(3, "Dest Addr", 1, T_Align(1), 1, false, 0, L237::DESTINATION.offset, L237::DESTINATION.width, -1, 0, S::Raw, "Destination Address"),
      C(4, "Gateway Addr", 1, T_Align(1), 1, false, 0, L237::GATEWAY_ADDRESS.offset, L237::GATEWAY_ADDRESS.width, -1, 0, S::Raw, "Gateway Address"),
      C(5, "CIDR", 1, T_Align(1), 1, false, 0, L237::PREFIX.offset, L237::PREFIX.width, -1, 0, S::Raw, "Netmask in Classless InterDomain Routing format"),
      C(6, "Mask(Hex)", 1, T_Align(1), 1, false, 0, L237::MASK_HEX.offset, L237::MASK_HEX.width, -1, 0, S::Raw, "Subnet Mask in Hex"),
      C(7, "Mask(Dec)", 1, T_Align(1), 1, false, 0, L237::MASK.offset, L237::MASK.width, -1, 0, S::Raw, "Subnet Mask in Decimal"),
      C(8, "H", 3, T_Align(2), 6, false, 0, L237::HOST_ROUTE.offset, L237::HOST_ROUTE.width, -1, 0, S::Raw, "Route connects thru Host"),
      C(9, "G", 3, T_Align(2), 6, false, 0, L237::GATEWAY.offset, L237::GATEWAY.width, -1, 0, S::Raw, "Route goes thru Gateway"),
      C(10, "I", 3, T_Align(2), 6, false, 0, L237::IRDP.offset, L237::IRDP.width, -1, 0, S::Raw, "IRDP enabled"),
      C(11, "Subnet", 1, T_Align(1), 1, false, 0, L237::SUBNET.offset, L237::SUBNET.width, -1, 0, S::Raw, "Subnet"),
      C(12, "Users", 2, T_Align(0), 4, false, 0, L237::USERS.offset, L237::USERS.width, -1, 0, S::Raw, "Number of users of the Route"),
      C(13, "Metric", 2, T_Align(0), 4, false, 0, L237::METRIC.offset, L237::METRIC.width, -1, 0, S::Raw, "Number of hops to destination"),
  };
}

// One of the two dataset kinds, so its columns carry sizes, such as 15 for an address and 5 for a
// port. The thirteen direct columns come first and the multicast columns follow as 13 to 17.
std::vector<KavoColumnRow> TpsColumns() {
  std::vector<KavoColumnRow> c = {
      C(0, "Process", 1, T_Align(1), 1, false, 8, L238::PROCESS.offset, L238::PROCESS.width, -1, 0, S::Raw, "TCPIP Process Name"),
      C(1, "State", 1, T_Align(1), 1, false, 12, L238::TCP_STATE.offset, L238::TCP_STATE.width, -1, 0, S::Raw, "TCPIP Process State"),
      C(2, "Local Addr", 1, T_Align(1), 1, false, 15, L238::LOCAL_ADDRESS.offset, L238::LOCAL_ADDRESS.width, -1, 0, S::Raw, "Local Address"),
      C(3, "LPort", 2, T_Align(0), 3, false, 5, L238::LOCAL_PORT.offset, L238::LOCAL_PORT.width, -1, 0, S::Raw, "Local Port"),
      C(4, "Foreign Addr", 1, T_Align(1), 1, false, 15, L238::FOREIGN_ADDRESS.offset, L238::FOREIGN_ADDRESS.width, -1, 0, S::Raw, "Foreign Address"),
      C(5, "FPort", 2, T_Align(0), 3, false, 5, L238::FOREIGN_PORT.offset, L238::FOREIGN_PORT.width, -1, 0, S::Raw, "Foreign Port"),
      C(6, "Proto", 1, T_Align(1), 1, false, 3, L238::PROTOCOL.offset, L238::PROTOCOL.width, -1, 0, S::Raw, "Protocol"),
      C(7, "SendQ", 2, T_Align(0), 4, false, 10, L238::SEND_QUEUE.offset, L238::SEND_QUEUE.width, -1, 0, S::Raw, "Send Queue Bytes"),
      C(8, "RecvQ", 2, T_Align(0), 4, false, 10, L238::RECEIVE_QUEUE.offset, L238::RECEIVE_QUEUE.width, -1, 0, S::Raw, "Recv Queue Bytes"),
      C(9, "SokQ", 2, T_Align(0), 4, false, 10, L238::SOCKET_QUEUE.offset, L238::SOCKET_QUEUE.width, -1, 0, S::Raw, "Which Socket Queue the Socket control block is on"),
      C(10, "SokQL", 2, T_Align(0), 4, false, 10, L238::SOCKET_QUEUE_LENGTH.offset, L238::SOCKET_QUEUE_LENGTH.width, -1, 0, S::Raw, "Socket Queue length"),
      C(11, "PcbQ", 2, T_Align(0), 4, false, 10, L238::PCB_QUEUE.offset, L238::PCB_QUEUE.width, -1, 0, S::Raw, "Which queue the INPCB control block is on"),
      C(12, "PcbQL", 2, T_Align(0), 4, false, 10, L238::PCB_QUEUE_LENGTH.offset, L238::PCB_QUEUE_LENGTH.width, -1, 0, S::Raw, "INPCB Queue length"),
  };
  // Size 28 here, where TSI passes 0, because the other TPS columns carry sizes as well. It must
  // come before the assignments, which index the five appended rows.
  MulticastColumns(c, 13, 28);
  // The entry index is the column number less 13, so column 17 shows entry 4. The offsets come
  // from the TPS layout, which is why the functions are separate instances from those of TSI.
  c[13].Compute = Multicast<L238::GROUP_STATE, L238::GROUP_ADDRESS, 0>;
  c[14].Compute = Multicast<L238::GROUP_STATE, L238::GROUP_ADDRESS, 1>;
  c[15].Compute = Multicast<L238::GROUP_STATE, L238::GROUP_ADDRESS, 2>;
  c[16].Compute = Multicast<L238::GROUP_STATE, L238::GROUP_ADDRESS, 3>;
  c[17].Compute = Multicast<L238::GROUP_STATE, L238::GROUP_ADDRESS, 4>;
  return c;
}

// Fills in what the subsystem kinds have in common, such as grid size, panel place and growth
// step, together with the values passed in. Frames, Hook and RowCounts are left to
// KavoSubsysKindRows, so a row from here is not complete by itself.
KavoKindRow Kind(const char* code, int page, const char* sheet, const char* title, int fixed, int size, int reply,
                 bool dataset, std::vector<KavoColumnRow> cols) {
  KavoKindRow k;
  k.Code = code;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = 324;
  k.GridWidth = 765;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  // Taken from the list itself, so adding a column needs no second change. It must stand before
  // cols is moved away below: a moved-from vector has no guaranteed contents, and the count would
  // be wrong.
  k.ColCount = int(cols.size());
  k.FixedCols = fixed;
  k.Title = title;
  // Zero goes with columns that hold one value; the Statement kinds with their two-valued columns
  // set 1.
  k.CellSet = 0;
  k.DatasetMode = dataset;
  k.RecordSize = size;
  k.ReplyCode = reply;
  k.GrowStep = 1000;
  // cols is a by-value parameter, so moving it hands the rows over without copying them; it must
  // not be read after this.
  k.Columns = std::move(cols);
  return k;
}

}  // namespace

// Builds the ten kinds in the order of the table below. Kind makes the common part of a row, the
// loop adds the frame and the hook, and SJ gets its extra settings at the end. A new kind needs a
// line in the table and a column function, and a colour table as well if its state is to be
// coloured.
std::vector<KavoKindRow> KavoSubsysKindRows() {
  // The table fills this struct by member order, so a new member in the middle shifts the values
  // of each line after it.
  struct Def {
    const char *Code, *Frame;
    int Page;
    const char *Sheet, *Title;
    // Fixed is the number of fixed columns. Size and Reply are typed in by hand and not read from
    // the layouts, so when a layout changes its length the number in the table has to change with
    // it.
    int Fixed, Size, Reply;
    bool Dataset;
    // A pointer to the column function, so a list is built when the loop reaches its kind and not
    // while the table is set up.
    std::vector<KavoColumnRow> (*Columns)();
    // nullptr for SL, TPS and TR, which have nothing to add to a row once its cells are filled.
    KavoKindHook Hook;
  };
  const Def defs[] = {
      {"SS", "SS_KavoGrid", 42, "Spool_TabSheet_SS", "Spool:Spooler", 1, 352, 224, false, SsColumns, StateHook<kSS>},
      {"SC", "SC_KavoGrid", 43, "Spool_TabSheet_SC", "Spool:Collector", 2, 454, 225, false, ScColumns,
       [](TFrKavoGrid* f, int row, const QByteArray& rec) { ColourState("SC", f, row, rec); }},
      {"SD", "SD_KavoGrid", 44, "Spool_TabSheet_SD", "Spool:Device", 2, 492, 226, false, SdColumns, StateHook<kSD>},
      {"SJ", "SJ_KavoGrid", 45, "Spool_TabSheet_SJ", "Spool:Jobs", 4, 636, 227, true, SjColumns,
       [](TFrKavoGrid* f, int row, const QByteArray& rec) {
         // The record number, whatever the sort or filter; then the state colour.
         TKavoGrid* g = f->Grid;
         // Column 1 has no field, so this is what fills it. RecNo belongs to the dataset's current
         // record, so the dataset has to stand on the record of this row when the hook runs.
         // OrigCol is needed because SetCells does not take the original column number.
         g->SetCells(g->OrigCol(1), row, QString::number(g->mData()->RecNo()));
         // Reads the code from column 29 of the same row and not from rec, so that cell has to be
         // filled before the hook runs.
         ColourState("SJ", f, row, rec);
       }},
      {"SL", "SL_KavoGrid", 46, "Spool_TabSheet_SL", "Spool:Loc", 2, 376, 228, false, SlColumns, nullptr},
      {"SP", "SP_KavoGrid", 47, "Spool_TabSheet_SP", "Spool:Print", 2, 374, 229, false, SpColumns, StateHook<kSP>},
      {"TPI", "TPI_KavoGrid", 49, "TCPIP_TabSheet_TPI", "TCP/IP:Process Info", 1, 572, 235, false, TpiColumns,
       TraceHook<L235::TRACE, 24>},
      {"TPS", "TPS_KavoGrid", 50, "TCPIP_TabSheet_TPS", "TCP/IP:Process Status", 1, 996, 238, true, TpsColumns, nullptr},
      {"TSI", "TSI_KavoGrid", 51, "TCPIP_TabSheet_TSI", "TCP/IP:SubNet", 2, 2314, 236, false, TsiColumns,
       TraceHook<L236::TRACE, 14>},
      {"TR", "TR_KavoGrid", 52, "TCPIP_TabSheet_TR", "TCP/IP:Route", 2, 392, 237, false, TrColumns, nullptr},
  };
  std::vector<KavoKindRow> r;
  for (const Def& d : defs) {
    // d.Columns() makes a fresh vector, which Kind takes over, so the kinds share no column rows
    // and hiding a column in one cannot affect another.
    KavoKindRow k = Kind(d.Code, d.Page, d.Sheet, d.Title, d.Fixed, d.Size, d.Reply, d.Dataset, d.Columns());
    k.Frames = d.Frame;
    k.Hook = d.Hook;
    // The screens' display counts the shown rows once after the last row,
    // not once per row.
    k.RowCounts = false;
    // Compared as text through QString, since comparing the pointer with a literal would compare
    // addresses. TPS is a dataset kind too but has no selection column, so the test is on the code
    // and not on Dataset.
    if (QString(d.Code) == "SJ") {
      k.HasXColumn = true;
      // Hidden, not left out: the hook still writes the record number into column 1, and the
      // numbers of the columns after it stay as the colour table expects.
      k.Columns[1].Internal = true;
      // The state code is there for the colouring. Removing the column instead of hiding it would
      // leave ColourState without a code for SJ.
      k.Columns[29].Internal = true;
    }
    // Moves the row with its column list instead of copying it; k is not used again and is built
    // anew for the next kind.
    r.push_back(std::move(k));
  }
  return r;
}
