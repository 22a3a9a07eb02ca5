// The grid kinds of the client as table rows: per kind its frame, page, tab
// sheet, design size, options and column rows. The engine (kavo_views.h)
// creates, defines, fills and decodes every kind from these rows; a kind is
// added as rows, never as a class.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "client/grid/kavo_cellprops.h"

class TFrKavoGrid;

// How a column's value is taken from its record field.
enum class KavoShown {
  None,        // no record field: written by the screen or the kind's hook
  Raw,         // the field's characters as they stand (the column's format applies)
  TrimZero,    // leading zeros removed (LB_TrimZero)
  DateTime20,  // a 20-character stamp as its 14 date-time digits; empty when it begins with a blank
  TimeExact20, // a 20-character stamp as hhmmssmmmuuu; empty when it begins with a blank
  Number,      // the field, or the record number, as a decimal number (dataset text)
  Computed,    // the column row's Compute of the whole record
};

struct KavoColumnRow {
  int Col = 0;
  const char* Header = "";
  unsigned char SortFilter = 0;
  T_Align Align = al_Left;
  int Format = 0;
  bool TwoValued = false;
  int FieldSize = 0;
  int Offset = -1, Width = 0;        // primary field (record offsets, header included); -1 none
  int SecOffset = -1, SecWidth = 0;  // secondary field of a two-valued column
  KavoShown Shown = KavoShown::None;
  const char* Hint = "";
  bool Internal = false;   // internal use: never shown
  bool NonExport = false;  // left out of exports
  // Computed columns: the text from the whole record (primary value).
  QString (*Compute)(const QByteArray& rec) = nullptr;
};

// What a kind's hook may add to a decoded row: colours and computed cells.
// rec is the record as stored (grid mode) or empty (dataset mode).
using KavoKindHook = std::function<void(TFrKavoGrid* frame, int row, const QByteArray& rec)>;
// Runs before a grid-mode row is filled from its record; false: the row
// fill ends there (the kind has written what the row shows).
using KavoKindBefore = std::function<bool(TFrKavoGrid* frame, int row, const QByteArray& rec)>;
// Runs at the end of the kind's _Init (rows a kind has from the start).
using KavoKindAfterInit = std::function<void(TFrKavoGrid* frame)>;

struct KavoKindRow {
  const char* Code = "";        // the kind ("CI", "CER", ...)
  const char* Frames = "";      // frame names of the kind's variants ("<X>_KavoGrid ..."), first is its own
  int Page = 0;                 // the page that shows it
  const char* TabSheet = "";    // the tab sheet the frame lies on
  int GridHeight = 352, GridWidth = 770;
  int PanelTop = 92, PanelHeight = 414;  // the first-use panel (design pixels); 0 = none
  int ColCount = 0, FixedCols = 0;
  bool AllowResizeGrid = true, AllowResizeFont = false, HasXColumn = false, DisplayTools = true,
       DisplayCounts = true;
  int TotalColO = -1;
  const char* TotalColumnText = "";
  const char* Title = "";
  unsigned char CellSet = 0;    // 0 one-valued, 1 two-valued
  bool DatasetMode = false;
  int RecordSize = 0;           // bytes kept per reply record (header included)
  int ReplyCode = 0;            // the request code whose replies it shows (0 none)
  int GrowStep = 100;           // record-list growth (grid mode)
  bool Handlers = true;         // false: no format, row or export handler, no Grid_Check (CER)
  bool DesignTime = false;      // placed at start-up by Init_Grids, no first-use panel
  bool RowCounts = true;        // grid-mode rows refresh the frame's shown-row count
  std::vector<KavoColumnRow> Columns;
  KavoKindHook Hook;
  KavoKindBefore Before;
  KavoKindAfterInit AfterInit;
  const char* VariantSheets = "";  // the tab sheets of Frames' variants after the first ("" the row's)
};

// The client's state word of a CPU (the per-CPU table of the screens), for
// the kinds whose rows show it; 0 (no data) until the screens set it.
std::function<int(int cpu)>& KavoCpuStateSource();

// The built-in kinds, then the rows added at run time (tests add fixture kinds).
const std::vector<KavoKindRow>& KavoKindRows();
// The Files page's disk, disk-file, disk-open and file entity kinds with
// their process-detail variants (kavo_kinds_files.cpp).
std::vector<KavoKindRow> KavoFilesKindRows();
// The Enscribe listing, cache and File Detail kinds: FV, FS, FF, FO, FC, FDF, FDP, FDA,
// FDAF (kavo_kinds_filelist.cpp).
std::vector<KavoKindRow> KavoFileListKindRows();
// The All Processes (AP) and Process Entity (PE) kinds (kavo_kinds_process.cpp).
std::vector<KavoKindRow> KavoProcessKindRows();
// The history kinds HC and HP (with HD) (kavo_kinds_hist.cpp).
std::vector<KavoKindRow> KavoHistoryKindRows();
// The spooler kinds SS, SC, SD, SJ, SL, SP and the TCP/IP kinds TPI, TPS,
// TSI, TR (kavo_kinds_subsys.cpp).
std::vector<KavoKindRow> KavoSubsysKindRows();
// The font colour of a spooler kind's state code ("SS", "SC", "SD", "SJ",
// "SP"; a code the kind's table lacks, or no number, is red).
TColor KavoSpoolStateColour(const QString& kind, const QString& code);
// A number in a float-format picture ("##0.00", "#,###,###,##0": digit
// places "#" and "0", "," thousands grouping, "." the decimal point).
QString KavoFormatFloat(double v, const char* picture);
// A history record's field as a number (false and 0 when it is none).
bool KavoHistNumber(const QByteArray& field, double* v);
// A record's measurement window in seconds: 1 when the field is no number or 0.
double KavoHistWindow(const QByteArray& field);
// The measured SQL statements: SQS (the Statement screen) and SQS2 (the
// Process Detail grid MPSQS_KavoGrid) (kavo_kinds_sqs.cpp).
std::vector<KavoKindRow> KavoSqsKindRows();
// The SQL/MP catalog kinds SQCS, SQCU, SQB, SQT, SQF, SQP, SQI, SQPG, SQU and
// the Table Detail kinds SQTDB, SQTDT, SQTDP, SQTDI, SQTDU (kavo_kinds_sqlmp.cpp).
std::vector<KavoKindRow> KavoSqlmpKindRows();
// The Alarms page's kinds AA, AL and LF (kavo_kinds_alarms.cpp).
std::vector<KavoKindRow> KavoAlarmKindRows();
// The alarm entity types (314-byte blocks of request 410) and sub-types
// (432-byte blocks of 411) as the alarm screens received them; the AA and AL
// rows name their codes from them.
struct KavoAlarmCatalogue {
  QList<QByteArray> Types, SubTypes;
};
KavoAlarmCatalogue& KavoAlarmCatalogueOf();
// Run after each AA row is filled (the alarm screen's UT_Set_Alarm_Durations).
std::function<void()>& KavoAlarmDurationsHook();
// One column row of a kind's table, its fields in the table's order.
KavoColumnRow KavoColumn(int col, const char* header, unsigned char sf, T_Align align, int format, bool two, int size,
                         int off, int w, int soff, int sw, KavoShown shown, const char* hint);
const KavoKindRow* KavoKindOf(const QString& code);
// The kind whose variant frame is this name ("HD_KavoGrid" -> the HD row).
const KavoKindRow* KavoKindOfFrame(const QString& frame);
void KavoAddKindRow(KavoKindRow row);
void KavoRemoveKindRow(const QString& code);

// The faults of a kind row: columns not contiguous from 0, a number of
// columns other than ColCount, a field outside the record. Empty when sound.
QStringList KavoCheckKindRow(const KavoKindRow& row);

// One row-load handler of the main window (KavoGrid_<X>_LoadRow): the page
// frame class that holds the kind's frame, the decoder kind it calls and
// whether it passes the record or the record number.
struct KavoLoadRowHandler {
  const char* Handler;   // "KavoGrid_HD_LoadRow"
  const char* PageFrame; // "TFrHistory"
  const char* Decoder;   // "UT_KavoGrid_HP_LoadRow"
  bool RecordNumber;     // dataset kinds: the record number in place of the record
};
const std::vector<KavoLoadRowHandler>& KavoLoadRowHandlers();
// The handler of a kind ("HD" -> KavoGrid_HD_LoadRow); null when none.
const KavoLoadRowHandler* KavoLoadRowHandlerOf(const QString& kind);
// The kind in a handler's or decoder's name ("KavoGrid_ELI_TCPIP_LoadRow" -> "ELI_TCPIP").
QString KavoKindInName(const char* name);
// The decoder kind a handler's decoder names, as the kind tables spell it:
// handlers say TCPIP where decoders say TCP.
QString KavoDecoderKind(const KavoLoadRowHandler& h);
