// The SQL/MP catalog kinds of the Files page: the catalogs (SQCS the system
// catalog in its one-row grid, SQCU the user catalogs, reply 308), base
// tables (SQB, 310), tables (SQT, 309), files (SQF, 311), partitions (SQP,
// 312), indexes (SQI, 313), programs (SQPG, 315) in grid mode and usages
// (SQU, 316) in the row dataset; and the Table Detail grids SQTDB, SQTDT,
// SQTDP, SQTDI and SQTDU, which take the columns of SQB, SQT, SQP, SQI and
// SQU without counts or tools. Every field is read at its offset in the
// named reply layout that the server writes.
#include "client/grid/kavo_frame.h"
#include "client/views/kavo_kinds.h"
#include "server/wire/layouts/wire_layouts.h"

namespace {

// Short alias used by the helpers below and by the two file columns that fit none of them. A call
// through a function pointer cannot use default arguments, so each use has to spell out all
// thirteen values.
constexpr auto* C = &KavoColumn;

// Start of the field within one reply record, in the unit of the layout constants. A column keeps
// only this number and the width, not the layout it came from, so a field taken from the wrong
// layout still compiles and reads other data.
int P(const WIRE_FIELD& f) { return f.offset; }
int W(const WIRE_FIELD& f) { return f.width; }

// Text columns (format 1), flags (sort/filter 3, centred, format 7),
// numbers (sort/filter 2, right, the format given) and 20-digit stamps.
KavoColumnRow Text(int col, const char* head, const WIRE_FIELD& f, const char* hint, T_Align al = al_Left,
                   int size = 0) {
  // The size argument stays 0 unless the caller gives one; in this file only the usage columns do.
  // The cell text is taken raw from the full width of the field.
  return C(col, head, 1, al, 1, false, size, P(f), W(f), -1, 0, KavoShown::Raw, hint);
}
// `at` selects one position inside a field that packs several flags. The width passed on is 1
// whatever the field's own width, so `at` has to stay below that width or the column shows data of
// the next field. With `at` left at 0, the first position is read.
KavoColumnRow Flag(int col, const char* head, const WIRE_FIELD& f, const char* hint, int at = 0) {
  return C(col, head, 3, al_Center, 7, false, 0, P(f) + at, 1, -1, 0, KavoShown::Raw, hint);
}
// The caller chooses the format because numeric columns here use both 3 and 4; sorting, filtering
// and alignment are the same for both.
KavoColumnRow Num(int col, const char* head, int fmt, const WIRE_FIELD& f, const char* hint) {
  return C(col, head, 2, al_Right, fmt, false, 0, P(f), W(f), -1, 0, KavoShown::Raw, hint);
}
// Stamps have their own sort/filter code, 4, and unlike the other helpers they are not shown raw:
// DateTime20 turns the stored digits into the displayed date and time.
KavoColumnRow Stamp(int col, const char* head, const WIRE_FIELD& f, const char* hint) {
  return C(col, head, 4, al_Left, 8, false, 0, P(f), W(f), -1, 0, KavoShown::DateTime20, hint);
}

// Both catalog kinds share this list, so the system and the user grid stay in step. The status
// message has to remain column 4, because the hook that colours it addresses the cell by that
// number.
std::vector<KavoColumnRow> CatalogColumns(bool system) {
  using namespace L308;
  std::vector<KavoColumnRow> c = {
      Text(0, "Catalog Name", CATALOG, "Catalog Name"),
      Text(1, "SubSystem Name", SUBSYSTEM, "SubSystem Name"),
      Text(2, "Version", VERSION, "SQL Catalog Version", al_Center),
      Stamp(3, "Version Upgrade", UPGRADE_TIME, "Date/Time Version was Upgraded"),
      Text(4, "Status Message", VERSIONS_ERROR, "Status Message (any error on catalog)"),
  };
  // The system catalog grid holds a single row, so sorting and filtering are switched off by
  // overwriting the code each helper has set. A column added to the list above is covered without
  // further change.
  if (system)
    for (KavoColumnRow& r : c) r.SortFilter = 0;
  return c;
}

// The using-directive is kept inside the function because names such as CATALOG and TABLE_NAME
// exist in several layouts. At file scope they would be ambiguous; here they resolve to the reply
// this kind is filled from. The other column functions follow the same pattern.
std::vector<KavoColumnRow> BaseTableColumns() {
  using namespace L310;
  return {
      Text(0, "Catalog Name", CATALOG, "Catalog Name"),
      Text(1, "Table Name", TABLE_NAME, "Table Name"),
      Flag(2, "TC", CONSTRAINTS, "Table Constraints"),
      Flag(3, "TI", ALL_INDEXES_HERE, "Table Indexes in this Catalog"),
      Text(4, "FileName", FILE_NAME, "Name of File for Table"),
      Stamp(5, "Stats Time", STATISTICS_TIME, "Date/Time Statistics were last updated"),
      Num(6, "Row Count", 4, ROW_COUNT, "Row Count\n (updated by UPDATE STATISTICS)"),
      Num(7, "Row Size", 4, ROW_SIZE, "Maximum Row Size"),
      Flag(8, "VDef", VALID_DEF, "Valid Definition\n Valid Definition, Correct File Label and\n Catalog entries"),
      Flag(9, "VData", VALID_DATA,
           "Valid Data\n Valid Data, Data in Table is consistent with data\n in Indexes and satisfies constraints on "
           "Table"),
  };
}

// The first argument of each entry repeats its position in the list, counted from 0. Inserting a
// column in the middle means renumbering all that follow. The table detail grid SQTDT takes over
// this list as well.
std::vector<KavoColumnRow> TableColumns() {
  using namespace L309;
  return {
      Text(0, "Catalog Name", CATALOG, "Catalog Name"),
      Text(1, "Table Name", TABLE_NAME, "Table Name"),
      Text(2, "Type", TABLE_TYPE, "Table Type\n\n TA = Table\n VI = View\n CP = Collation", al_Center),
      Num(3, "Code", 3, TABLE_CODE, "Table File Code"),
      Num(4, "Cols", 4, COLUMN_COUNT, "Number of Columns"),
      Text(5, "UserID", OWNER, "Owners User ID"),
      Stamp(6, "Create Time", CREATE_TIME, "Creation Date/Time"),
      Stamp(7, "Invalid Time", REDEF_TIME, "Date/Time alteration invalidated dependent programs"),
      Text(8, "Security", SECURITY_VECTOR, "Security String"),
      Text(9, "SM", SECURITY_MODE, "Security Mode\n\n G = Guardian\n S = SafeGuard"),
      Num(10, "Vers", 3, OBJECT_VERSION, "Object Version"),
      Text(11, "SimCheck", SIMILARITY_CHECK, "Similarity Check"),
  };
}

// Some facts appear twice on purpose: the fields ending in NOW carry the actual state of the file,
// while EOF1, NEBC and EOF2 hold catalog values that change only with UPDATE STATISTICS. The two
// may therefore differ for the same file.
std::vector<KavoColumnRow> FileColumns() {
  using namespace L311;
  // Three things here depend on positions. Column 0 has offset -1, width 0 and KavoShown::None, so
  // it takes nothing from the reply. Columns 4 and 5 read the same percentage, once as a number
  // and once as a gauge with format -3. The flag columns 14 to 22 follow display order, not
  // storage order: "B" comes first but reads position 7 of FLAGS, "P" reads position 0, and "AC"
  // in between has a field of its own.
  std::vector<KavoColumnRow> c = {
      C(0, " X ", 1, al_Center, 0, false, 0, -1, 0, -1, 0, KavoShown::None, "Selection Column"),
      Text(1, "Catalog Name", CATALOG, "Catalog Name"),
      Text(2, "File Name", FILE_NAME, "File Name"),
      Num(3, "EOF", 4, EOF_NOW, "Current EOF (Bytes)\n (Actual EOF value at this point in time)"),
      Num(4, "%Full", 3, PERCENT_FULL_NOW,
          "Current Partition Percent Full\n (Based on actual EOF value at this point in time)"),
      C(5, "Full Percent gauge        ", 5, al_Left, -3, false, 0, P(PERCENT_FULL_NOW), W(PERCENT_FULL_NOW), -1, 0,
        KavoShown::Raw, "Current Partition Percent Full gauge\n (Based on actual EOF value at this point in time)"),
      Text(6, "FT", FILE_TYPE, "File Type\n\n E = Entry Sequenced\n R = Relative\n K = Key Sequenced", al_Center),
      Num(7, "ActIndx", 4, INDEX_LEVELS_NOW,
          "Current Index Levels\n (Actual Index Level value at this point in time)"),
      Num(8, "BlockSize", 4, BLOCK_SIZE, "Block Size"),
      Num(9, "PriExt", 4, PRIMARY_EXTENT, "Primary ExtentSize (16bit)"),
      Num(10, "SecExt", 4, SECONDARY_EXTENT, "Secondary ExtentSize (16bit)"),
      Num(11, "MaxExt", 4, MAX_EXTENTS, "Max Extents"),
      Num(12, "Alloc Ext", 4, EXTENTS_NOW, "Actual Allocated Extents"),
      Num(13, "LockL", 4, LOCK_LENGTH, "Lock Length\n (0 if same as primary key)"),
      Flag(14, "B", FLAGS, "Buffered File", 7),
      Flag(15, "P", FLAGS, "Partitioned", 0),
      Flag(16, "A", FLAGS, "Audited", 1),
      Flag(17, "DC", FLAGS, "Data Compressed", 2),
      Flag(18, "IC", FLAGS, "Index Keys Compressed", 3),
      Flag(19, "AC", AUDIT_COMPRESS, "Audit Compress"),
      Flag(20, "CP", FLAGS, "Clear on Purge", 4),
      Flag(21, "SW", FLAGS, "Serial Writes", 5),
      Flag(22, "VW", FLAGS, "Verifed Writes", 6),
      Stamp(23, "No Purge Until", NO_PURGE_UNTIL, "No Purge Until Date"),
      Num(24, "EOF1", 4, CATALOG_EOF, "End of File (32bit) in Bytes\n (updated by UPDATE STATISTICS)"),
      Num(25, "NEBC", 4, NONEMPTY_BLOCKS, "Non-Empty Block Count\n (updated by UPDATE STATISTICS)"),
      Num(26, "RecSize", 4, RECORD_SIZE, "Record Size"),
      Text(27, "Part Type", PARTITION_ARRAY, "Partition Type"),
      Text(28, "DComp Type", DCOMPRESS_TYPE, "Data Compression Type"),
      Num(29, "PriExt2", 4, PRIMARY_EXTENT_32, "Primary ExtentSize (32bit) in units of 2k for any File Format"),
      Num(30, "SecExt2", 4, SECONDARY_EXTENT_32, "Secondary ExtentSize (32bit) in units of 2k for any File Format"),
      Num(31, "EOF2", 4, EOF_64, "End of File (64bit) in Bytes for any File Format\n (updated by UPDATE STATISTICS)"),
      Text(32, "Fmt", FILE_FORMAT, "File Format"),
      Num(33, "Max Part Size", 4, MAX_SIZE_NOW, "Maximum Partition Size (Bytes)"),
  };
  // Hiding the column rather than removing it keeps the numbering of the others, on which the
  // total over column 3 relies.
  c[0].Internal = true;  // the selection column is not shown
  return c;
}

// CATALOG and PARTITION_CATALOG are separate fields: a partition can be registered in a catalog
// other than the one the row was found in, so both are shown.
std::vector<KavoColumnRow> PartitionColumns() {
  using namespace L312;
  std::vector<KavoColumnRow> c = {
      Text(0, "Catalog Name", CATALOG, "Catalog Name"),
      Text(1, "File Name", FILE_NAME, "File Name"),
      Text(2, "Primary", PRIMARY_PARTITION, "Primary Partition", al_Center),
      Text(3, "Partition Name", PARTITION_NAME, "Partition Name"),
      Text(4, "Catalog Part Name", PARTITION_CATALOG, "Catalog where the Partition is registered"),
      Text(5, "First Key Values", FIRST_KEY, "Starting values for each Column in the Primary Key"),
  };
  // Text has set format 1, so this has to run after the list is built. The index 5 is the position
  // of "First Key Values" and must move with it.
  c[5].Format = 2;  // trailing blanks removed
  return c;
}

// Index levels come twice, as the present value in column 10 and as the statistics value in column
// 11. The index name and the name of the file that contains it are also separate fields.
std::vector<KavoColumnRow> IndexColumns() {
  using namespace L313;
  std::vector<KavoColumnRow> c = {
      Text(0, "Catalog Name", CATALOG, "Catalog Name"),
      Text(1, "Table Name", TABLE_NAME, "Table Name"),
      Text(2, "Index Name", INDEX_NAME, "Index Name"),
      Num(3, "Code", 3, TABLE_CODE, "Table Code"),
      Num(4, "Cols", 4, COLUMN_COUNT, "Column Count"),
      Stamp(5, "Create Time", CREATE_TIME, "Table Creation Time"),
      Text(6, "KeyTag", KEY_TAG, "KeyTag Specifier\n (ASCII if printable, Binary otherwise", al_Center),
      Flag(7, "UV", UNIQUE_VALUE, "Unique Value"),
      Flag(8, "VDef", VALID_DEF, "Index definition is valid\n catalog tables and disk label are correct and consistent"),
      Flag(9, "VData", VALID_DATA, "Index has valid data"),
      Num(10, "ActIndx", 3, INDEX_LEVELS_NOW, "Current Index Levels\n (Actual Index Level value at this point in time)"),
      Num(11, "IndexL", 3, INDEX_LEVELS, "Index Levels\n (updated by UPDATE STATISTICS)"),
      Num(12, "RowSize", 3, ROW_SIZE, "length of packed index record"),
      Text(13, "File Name", FILE_NAME, "Name of File that contains the Index"),
      Text(14, "Security", SECURITY_VECTOR, "Security String"),
      Text(15, "SM", SECURITY_MODE, "Security Mode\n\n G = Guardian\n S = SafeGuard", al_Center),
      Num(16, "Vers", 3, OBJECT_VERSION, "Object Version"),
  };
  // Replaces the plain text format of "KeyTag", whose content may be binary and not just printable
  // text. The index is the position in the list above.
  c[6].Format = 13;
  return c;
}

// Here each flag has a reply field of its own, so none of the Flag calls needs an `at`, unlike the
// packed FLAGS of the file columns. PFV and PCV are both lower limits, one for the SQL version
// that executes the program and one for the catalog that registers it.
std::vector<KavoColumnRow> ProgramColumns() {
  using namespace L315;
  return {
      Text(0, "Catalog Name", CATALOG, "Catalog Name"),
      Text(1, "Program Name", PROGRAM_NAME, "Program Name"),
      Text(2, "UserId", OWNER, "User ID"),
      Text(3, "Security", SECURITY_VECTOR, "Security String", al_Center),
      Stamp(4, "Create Time", CREATE_TIME, "Creation Time of Program"),
      Stamp(5, "ReCompile Time", RECOMPILE_TIME, "ReCompile Time of Program"),
      Flag(6, "AC", AUTO_COMPILE, "AutoCompile"),
      Flag(7, "VP", VALID, "Valid Program"),
      Flag(8, "P", PROGID, "ProgId Security"),
      Flag(9, "CP", CLEAR_ON_PURGE, "Clear on Purge"),
      Text(10, "SM", SECURITY_MODE, "Security Mode\n\n G = Guardian\n S = SafeGuard", al_Center),
      Num(11, "PFV", 3, FORMAT_VERSION, "Program Format Version\n Oldest version of SQL that can execute program"),
      Num(12, "PCV", 3, CATALOG_VERSION, "Program Catalog Version\n Oldest version of Catalog that can register program"),
      Flag(13, "F", FORCE, "Force Specified"),
      Flag(14, "SI", SIMILARITY_INFO, "Similarity Info Stored"),
      Text(15, "Recompile Mode", RECOMPILE_MODE, "Recompile Mode"),
      Text(16, "Check Mode", CHECK_MODE, "Check Mode"),
      Flag(17, "RO", REGISTER_ONLY, "Register Only"),
      Flag(18, "OSS", OSS_FILE, "OSS File"),
  };
}

// Each row is one dependency with two sides: columns 1, 2 and 6 describe the object being used,
// columns 4, 5 and 7 the one that depends on it. For an index on a table, UType is TA and DType is
// IN.
std::vector<KavoColumnRow> UsageColumns() {
  using namespace L316;
  // Also passes the field's width as the size, which the columns of the other kinds leave at 0.
  // This list belongs to the kind that runs in dataset mode, so a column added here should go
  // through T and not through Text directly.
  const auto T = [](int col, const char* head, const WIRE_FIELD& f, const char* hint, T_Align al = al_Left) {
    return Text(col, head, f, hint, al, W(f));
  };
  return {
      T(0, "Catalog Name", CATALOG, "Catalog Name"),
      T(1, "Used Object Name", USED_NAME, "Used Object Name"),
      T(2, "UType", USED_TYPE, "Used Object Type\n CP = Collation\n IN = Index\n TA = Table\n VI = View", al_Center),
      T(3, "RType", RELATIONSHIP, "Relationship Type\n DP = depends on used object", al_Center),
      T(4, "Using Object Name", USING_NAME, "Name of Using (Dependant) Object"),
      T(5, "DType", USING_TYPE, "Using (Dependant) Object Type\n PG = Program\n IN = Index\n TA = Table\n VI = View",
        al_Center),
      T(6, "Used Catalog Name", USED_CATALOG, "Catalog that describes the Initial Object"),
      T(7, "Using Catalog Name", USING_CATALOG, "Catalog that describes the Dependant Object"),
  };
}

// Sets what the SQL/MP kinds have in common; members not assigned here keep the defaults of
// KavoKindRow, and the caller overrides them afterwards. The last four parameters are all int, so
// swapping record length, reply code, height or width compiles without a warning. Length, reply
// code and columns have to come from the same layout.
KavoKindRow Kind(const char* code, const char* frame, int page, const char* sheet, const char* title,
                 std::vector<KavoColumnRow> cols, int size, int reply, int height, int width) {
  KavoKindRow k;
  k.Code = code;
  k.Frames = frame;
  k.Page = page;
  k.TabSheet = sheet;
  k.GridHeight = height;
  k.GridWidth = width;
  k.PanelTop = 118;
  k.PanelHeight = 388;
  // Must be read before the list is moved into the row further down, since a moved-from vector no
  // longer has a dependable size. The usage list gives 8.
  k.ColCount = int(cols.size());
  // Two fixed columns suit the kinds whose rows are identified by catalog and object name; the two
  // catalog kinds lower this to 1.
  k.FixedCols = 2;
  k.Title = title;
  k.CellSet = 0;
  k.RecordSize = size;
  k.ReplyCode = reply;
  k.GrowStep = 1000;
  k.Columns = std::move(cols);
  return k;
}

// The table-detail grid of a catalog kind: the same columns, no counts,
// no tools, a record list of its own growing one record at a time.
KavoKindRow Detail(KavoKindRow k, const char* code, const char* frame, const char* panel, int height, int width) {
  // `k` is a copy, so the kind passed in stays unchanged and can still be used. What is not
  // overwritten here is inherited: columns, record length, reply code, title, fixed columns and
  // dataset mode.
  k.Code = code;
  k.Frames = frame;
  // The five detail grids share this one page and differ by their panel, which is why the panel
  // name goes where the other kinds name a tab sheet.
  k.Page = 33;
  k.TabSheet = panel;
  k.GridHeight = height;
  k.GridWidth = width;
  k.DisplayCounts = false;
  k.DisplayTools = false;
  // Clears the total column and its caption, so a kind that shows a total could be passed in
  // without carrying it into the detail grid.
  k.TotalColO = -1;
  k.TotalColumnText = "";
  k.GrowStep = 1;
  return k;
}

// The catalogs' status message shows in red.
void RedStatus(TFrKavoGrid* f, int row, const QByteArray&) { f->Grid->GetFontCellOrig(4, row).SetColor(clRed); }

}  // namespace

// Builds the rows by value on each call, in the order catalogs, main kinds, detail grids: 2 + 7 +
// 5 = 14 rows. The main kinds are kept as local constants because several of them are needed again
// as the base of a detail grid.
std::vector<KavoKindRow> KavoSqlmpKindRows() {
  std::vector<KavoKindRow> r;
  KavoKindRow k = Kind("SQCS", "SQCS_KavoGrid", 27, "SQC_Panel_SystemCatalog", "SQL/MP:Catalogs", CatalogColumns(true),
                       L308::LENGTH, 308, 45, 750);
  // Overrides follow the Kind call and precede push_back, which stores a copy; a change made to
  // `k` after that would not reach the list.
  k.FixedCols = 1;
  k.DisplayCounts = false;
  k.DisplayTools = false;
  // The hook writes to grid column 4, the status message of CatalogColumns, and sets the colour
  // without looking at the record. It fits only kinds that use that column list.
  k.Hook = RedStatus;
  r.push_back(k);
  // Assigning a fresh row replaces the whole of `k`, so the switched-off counts and tools of the
  // system catalog do not carry over. For the same reason the fixed columns and the hook have to
  // be set again.
  k = Kind("SQCU", "SQCU_KavoGrid", 27, "SQC_Panel_UserCatalog", "SQL/MP:Catalogs", CatalogColumns(false),
           L308::LENGTH, 308, 235, 750);
  k.FixedCols = 1;
  k.Hook = RedStatus;
  r.push_back(k);

  const KavoKindRow sqb = Kind("SQB", "SQB_KavoGrid", 28, "SQLMP_TabSheet_BaseTable", "SQL/MP:BaseTable",
                               BaseTableColumns(), L310::LENGTH, 310, 304, 765);
  const KavoKindRow sqt =
      Kind("SQT", "SQT_KavoGrid", 29, "SQLMP_TabSheet_Table", "SQL/MP:Table", TableColumns(), L309::LENGTH, 309, 304, 765);
  k = Kind("SQF", "SQF_KavoGrid", 30, "SQLMP_TabSheet_File", "SQL/MP:Indexes", FileColumns(), L311::LENGTH, 311, 304,
           765);
  // Column 3 is "EOF", the current size in bytes, so the total adds up actual file sizes and not
  // the catalog values EOF1 or EOF2. The number has to follow if columns are inserted before it.
  k.TotalColO = 3;
  k.TotalColumnText = "Total File Size";
  const KavoKindRow sqf = k;
  const KavoKindRow sqp = Kind("SQP", "SQP_KavoGrid", 31, "SQLMP_TabSheet_Partitions", "SQL/MP:Program",
                               PartitionColumns(), L312::LENGTH, 312, 304, 765);
  const KavoKindRow sqi = Kind("SQI", "SQI_KavoGrid", 32, "SQLMP_TabSheet_Indexes", "SQL/MP:Indexes", IndexColumns(),
                               L313::LENGTH, 313, 304, 765);
  const KavoKindRow sqpg = Kind("SQPG", "SQPG_KavoGrid", 34, "SQLMP_TabSheet_Programs", "SQL/MP:Program",
                                ProgramColumns(), L315::LENGTH, 315, 304, 765);
  k = Kind("SQU", "SQU_KavoGrid", 35, "SQLMP_TabSheet_Usages", "SQL/MP:Usage", UsageColumns(), L316::LENGTH, 316, 304,
           765);
  // Set before the constant is copied from `k`, so that the detail grid SQTDU, derived from it
  // later, runs in dataset mode too.
  k.DatasetMode = true;
  const KavoKindRow squ = k;
  // The braces hold copies of the rows, and the constants stay intact for the Detail calls below.
  // Their order here is the order in the result.
  for (const KavoKindRow& x : {sqb, sqt, sqf, sqp, sqi, sqpg, squ}) r.push_back(x);

  // Files and programs get no detail grid. The heights are much lower than the 304 of the main
  // grids because all five share a page.
  r.push_back(Detail(sqb, "SQTDB", "SQTDB_KavoGrid", "SQTDB_Panel_BaseTable", 56, 745));
  r.push_back(Detail(sqt, "SQTDT", "SQTDT_KavoGrid", "SQTD_Panel_Table", 56, 730));
  r.push_back(Detail(sqp, "SQTDP", "SQTDP_KavoGrid", "SQTD_Panel_Partitions", 88, 730));  // inside its box's 90
  r.push_back(Detail(sqi, "SQTDI", "SQTDI_KavoGrid", "SQTD_Panel_Indexes", 100, 730));
  r.push_back(Detail(squ, "SQTDU", "SQTDU_KavoGrid", "SQTD_Panel_Usages", 100, 730));
  return r;
}
