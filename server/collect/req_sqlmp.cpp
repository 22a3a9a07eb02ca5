// SQL/MP catalog browsing in a general server.
#include "collect/req_sqlmp.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/sql/sql.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

// Message numbers for ERRMSG_CREATE. E_FILE_SYSTEM and E_SQLMP are passed together with the
// underlying error as detail, E_BAD_SELECTION stands alone.
constexpr int16_t E_FILE_SYSTEM = 2;
constexpr int16_t E_SQLMP = 10;
constexpr int16_t E_BAD_SELECTION = 44;
// Y_ONLY, POSITIVE, USER and DEFAULT are format numbers that go unchanged to UT_SQL_OUTPUT_STD.
// USER is also tested in format_row, because that format uses up two row entries instead of one.
constexpr int16_t Y_ONLY = 1003;
constexpr int16_t POSITIVE = 1002;
constexpr int16_t USER = 1001;
constexpr int16_t DEFAULT = UT_SQL_FORMAT_DEFAULT;
constexpr int16_t NON_NEGATIVE = 1;  // the option of UT_SQL_OUTPUT_STD

// One column of a listing and the field it goes to. A user field takes two
// columns: the second has no field of its own (width 0). Name fields are
// made local before they are cut to their width.
struct COLUMN {
  // Bare column name; column_list puts the table name in front, so the same name can occur in
  // several tables.
  const char* name;
  // Byte position in the reply block, counted from its start.
  int32_t offset;
  int32_t width;
  int16_t format;
  int16_t option;
  bool is_name;
};
// The macros take offset and width from the layout field itself, so a table entry cannot disagree
// with the wire layout. FLAG addresses one byte within the FLAGS field of 311, by its index.
#define FIELD(col, f) {col, f.at(), f.width, DEFAULT, 0, false}
#define NAME(col, f) {col, f.at(), f.width, DEFAULT, 0, true}
#define AS(col, f, fmt, opt) {col, f.at(), f.width, fmt, opt, false}
#define YONLY(col, f) {col, f.at(), f.width, Y_ONLY, 0, false}
#define FLAG(col, i) {col, L311::FLAGS.at(i), 1, Y_ONLY, 0, false}
// Expands to two entries so that the statement still asks for USERID right after GROUPID. The
// second has width 0, which tells format_row that the entry before it has already used that
// column.
#define OWNER(f) {"GROUPID", f.at(), f.width, USER, 0, false}, {"USERID", 0, 0, 0, 0, false}

// In these tables the order matters twice: it is the order of the column list sent with the
// statement, and format_row walks the row's entries in the same order. CATALOGNAME must stay
// first, since the catalog command reads the name from the first entry of the row.
const COLUMN k308[] = {
    NAME("CATALOGNAME", L308::CATALOG),      FIELD("SUBSYSTEMNAME", L308::SUBSYSTEM),
    FIELD("VERSION", L308::VERSION),         FIELD("VERSIONUPGRADETIME", L308::UPGRADE_TIME),
    FIELD("CATALOGCLASS", L308::CATALOG_CLASS),
};
// TABLENAME must stay at place 0, the object_column of kTables. The owner takes places 4 and 5, so
// CREATETIME is entry 6 of the row.
const COLUMN k309[] = {
    NAME("TABLENAME", L309::TABLE_NAME),      FIELD("TABLETYPE", L309::TABLE_TYPE),
    FIELD("TABLECODE", L309::TABLE_CODE),     FIELD("COLCOUNT", L309::COLUMN_COUNT),
    OWNER(L309::OWNER),                       FIELD("CREATETIME", L309::CREATE_TIME),
    FIELD("REDEFTIME", L309::REDEF_TIME),     FIELD("SECURITYVECTOR", L309::SECURITY_VECTOR),
    FIELD("SECURITYMODE", L309::SECURITY_MODE), FIELD("OBJECTVERSION", L309::OBJECT_VERSION),
    FIELD("SIMILARITYCHECK", L309::SIMILARITY_CHECK),
};
const COLUMN k310[] = {
    NAME("TABLENAME", L310::TABLE_NAME),       YONLY("CONSTRAINTS", L310::CONSTRAINTS),
    YONLY("ALLINDEXESHERE", L310::ALL_INDEXES_HERE), NAME("FILENAME", L310::FILE_NAME),
    FIELD("STATISTICSTIME", L310::STATISTICS_TIME), FIELD("ROWCOUNT", L310::ROW_COUNT),
    FIELD("ROWSIZE", L310::ROW_SIZE),          YONLY("VALIDDEF", L310::VALID_DEF),
    YONLY("VALIDDATA", L310::VALID_DATA),
};
// FILENAME must stay first: it is matched against the object pattern and files_now reads it to
// find the file label.
const COLUMN k311[] = {
    NAME("FILENAME", L311::FILE_NAME),
    FIELD("FILETYPE", L311::FILE_TYPE),
    FIELD("BLOCKSIZE", L311::BLOCK_SIZE),
    FIELD("PRIMARYEXT", L311::PRIMARY_EXTENT),
    FIELD("SECONDARYEXT", L311::SECONDARY_EXTENT),
    FIELD("MAXEXTS", L311::MAX_EXTENTS),
    FIELD("LOCKLENGTH", L311::LOCK_LENGTH),
    FLAG("PARTITIONED", 0),
    FLAG("AUDIT", 1),
    FLAG("DCOMPRESS", 2),
    FLAG("ICOMPRESS", 3),
    FLAG("CLEARONPURGE", 4),
    FLAG("SERIALWRITES", 5),
    FLAG("VERIFIEDWRITES", 6),
    FLAG("BUFFERED", 7),
    FIELD("NOPURGEUNTIL", L311::NO_PURGE_UNTIL),
    AS("EOF", L311::CATALOG_EOF, DEFAULT, NON_NEGATIVE),
    AS("NONEMPTYBLOCKCOUNT", L311::NONEMPTY_BLOCKS, DEFAULT, NON_NEGATIVE),
    FIELD("RECORDSIZE", L311::RECORD_SIZE),
    YONLY("AUDITCOMPRESS", L311::AUDIT_COMPRESS),
    YONLY("PARTITIONARRAY", L311::PARTITION_ARRAY),
    FIELD("DCOMPRESSTYPE", L311::DCOMPRESS_TYPE),
    FIELD("PRIMARYEXT2", L311::PRIMARY_EXTENT_32),
    FIELD("SECONDARYEXT2", L311::SECONDARY_EXTENT_32),
    AS("EOF2", L311::EOF_64, DEFAULT, NON_NEGATIVE),
    FIELD("FILEFORMAT", L311::FILE_FORMAT),
};
const COLUMN k312[] = {
    NAME("FILENAME", L312::FILE_NAME),           YONLY("PRIMARYPARTITION", L312::PRIMARY_PARTITION),
    NAME("PARTITIONNAME", L312::PARTITION_NAME), NAME("CATALOGNAME", L312::PARTITION_CATALOG),
    FIELD("FIRSTKEY", L312::FIRST_KEY),
};
// TABLENAME at place 0 is matched against the object pattern, while indexes_now reads INDEXNAME at
// place 1. Moving either needs a change there too.
const COLUMN k313[] = {
    NAME("TABLENAME", L313::TABLE_NAME),        NAME("INDEXNAME", L313::INDEX_NAME),
    FIELD("TABLECODE", L313::TABLE_CODE),       FIELD("COLCOUNT", L313::COLUMN_COUNT),
    FIELD("CREATETIME", L313::CREATE_TIME),     FIELD("KEYTAG", L313::KEY_TAG),
    YONLY("UNIQUEVALUE", L313::UNIQUE_VALUE),   YONLY("VALIDDEF", L313::VALID_DEF),
    YONLY("VALIDDATA", L313::VALID_DATA),       AS("INDEXLEVELS", L313::INDEX_LEVELS, POSITIVE, 0),
    FIELD("ROWSIZE", L313::ROW_SIZE),           NAME("FILENAME", L313::FILE_NAME),
    FIELD("SECURITYVECTOR", L313::SECURITY_VECTOR), FIELD("SECURITYMODE", L313::SECURITY_MODE),
    FIELD("OBJECTVERSION", L313::OBJECT_VERSION),
};
const COLUMN k315[] = {
    NAME("PROGRAMNAME", L315::PROGRAM_NAME),      OWNER(L315::OWNER),
    FIELD("CREATETIME", L315::CREATE_TIME),       FIELD("SECURITYVECTOR", L315::SECURITY_VECTOR),
    FIELD("RECOMPILETIME", L315::RECOMPILE_TIME), YONLY("AUTOCOMPILE", L315::AUTO_COMPILE),
    YONLY("VALID", L315::VALID),                  YONLY("PROGID", L315::PROGID),
    YONLY("CLEARONPURGE", L315::CLEAR_ON_PURGE),  FIELD("SECURITYMODE", L315::SECURITY_MODE),
    FIELD("PROGRAMFORMATVERSION", L315::FORMAT_VERSION), FIELD("PROGRAMCATALOGVERSION", L315::CATALOG_VERSION),
    YONLY("FORCE", L315::FORCE),                  YONLY("SIMILARITYINFO", L315::SIMILARITY_INFO),
    FIELD("RECOMPILEMODE", L315::RECOMPILE_MODE), FIELD("CHECKMODE", L315::CHECK_MODE),
    YONLY("REGISTERONLY", L315::REGISTER_ONLY),   YONLY("OSSFILE", L315::OSS_FILE),
};
// browse picks the name to match by place: 0 is USEDOBJNAME and 3 is USINGOBJNAME. A column
// inserted before USINGOBJNAME would make selector 2 match the wrong one.
const COLUMN k316[] = {
    NAME("USEDOBJNAME", L316::USED_NAME),         FIELD("USEDOBJTYPE", L316::USED_TYPE),
    FIELD("RELATIONSHIPTYPE", L316::RELATIONSHIP), NAME("USINGOBJNAME", L316::USING_NAME),
    FIELD("USINGOBJTYPE", L316::USING_TYPE),      NAME("USEDCATALOGNAME", L316::USED_CATALOG),
    NAME("USINGCATALOGNAME", L316::USING_CATALOG),
};
#undef FIELD
#undef NAME
#undef AS
#undef YONLY
#undef FLAG
#undef OWNER

// One listing: its block, the catalog table it reads, the column matched
// against the object pattern (its place in the column list; -1 for 316,
// whose selector chooses), and the order of its rows.
struct LISTING {
  // Size of the whole reply block; begin also derives the address of the block's last byte from
  // it.
  int32_t length;
  int32_t resend;
  const char* table;
  const COLUMN* columns;
  size_t count;
  int object_column;
  // Written without the words ORDER BY, which next_catalog adds; nullptr leaves the rows in the
  // order the database returns them.
  const char* order_by;
  // True when the request has a selector byte at 247, which moves the object pattern from 247 to
  // 248.
  bool with_selector;
  // Optional hook, run after format_row on a row that passed the object match. It adds values read
  // from the file itself rather than from the catalog; nullptr when the listing has none.
  void (*now)(const UT_SQL_ENTRY* row, char* block);  // the file-label fields
};

// Cuts blanks and binary zeros in any mix from the end; a text made of nothing else becomes empty.
std::string trimmed(const char* p, size_t n) {
  std::string s(p, n);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

// The request's bytes at [at, at + width), blanks past its end, trailing
// blanks cut.
std::string param(const char* request, int32_t request_length, int32_t at, int32_t width) {
  // Starting from blanks lets a short request count as a blank field. With at 200, width 47 and a
  // request of 210 bytes, 10 bytes are copied and the other 37 stay blank until they are trimmed.
  std::string s(static_cast<size_t>(width), ' ');
  if (request_length > at)
    std::memcpy(s.data(), request + at, static_cast<size_t>(std::min(width, request_length - at)));
  return trimmed(s.data(), s.size());
}

// The n-th column entry of a row (nullptr past its end).
const UT_SQL_ENTRY* entry_of(const UT_SQL_ENTRY* row, size_t n) {
  // Entries form a linked list, so the place is reached by stepping n times; 0 gives the row
  // itself, which is also its first entry.
  const UT_SQL_ENTRY* e = row;
  for (size_t i = 0; e && i < n; ++i) e = e->next_entry;
  return e;
}

// A missing entry, one marked as not found and one without data all give an empty string, so
// callers need to test only for empty.
std::string text_of(const UT_SQL_ENTRY* e) {
  if (!e || e->found == 0 || e->length <= 0) return "";
  return trimmed(e->data, static_cast<size_t>(e->length));
}

// A name written local where possible, cut to its field.
void put_name(char* field, int32_t width, const char* name, int16_t length) {
  // Works in a blank-filled buffer of full name size, because the name must be made local before
  // it is cut: cutting first could lose the end of a name that fits once it is shortened.
  char local[FILENAME_MAXLEN + 1];
  std::memset(local, ' ', sizeof local);
  length = std::min<int16_t>(length, FILENAME_MAXLEN);
  std::memcpy(local, name, static_cast<size_t>(std::max<int16_t>(length, 0)));
  int16_t n = length;
  UT_FILENAME_LOCALIFPOSSIBLE(local, FILENAME_MAXLEN, &n);
  // The copy is bounded by both the field and the name buffer, so a field wider than
  // FILENAME_MAXLEN keeps its remaining bytes as they were.
  std::memcpy(field, local, static_cast<size_t>(std::min<int32_t>(width, FILENAME_MAXLEN)));
}

// One row into the block through the column table.
void format_row(const COLUMN* columns, size_t count, const UT_SQL_ENTRY* row, char* block) {
  // UT_SQL_OUTPUT_STD takes the address of a non-const cursor, hence the cast. The loop does not
  // step the cursor itself and relies on that call to move to the next entry.
  UT_SQL_ENTRY* cursor = const_cast<UT_SQL_ENTRY*>(row);
  // Ends early when the row has fewer entries than the table; fields not reached keep what the
  // header set up.
  for (size_t i = 0; i < count && cursor; ++i) {
    const COLUMN& c = columns[i];
    // Leaves the cursor alone, since the user branch has already moved it past this column.
    // Stepping here as well would shift all later fields by one entry.
    if (c.width == 0) continue;  // taken by the user field before it
    char* field = block + c.offset;
    if (c.is_name) {
      // The name is first written at full length into a buffer of its own, so that put_name can
      // shorten it before the field's width applies.
      char name[FILENAME_MAXLEN + 1];
      std::memset(name, ' ', sizeof name);
      UT_SQL_OUTPUT_STD(&cursor, name, FILENAME_MAXLEN, c.format, c.option);
      put_name(field, c.width, name, UT_FIND_ACTUAL_LENGTH(name, FILENAME_MAXLEN));
    } else if (c.format == USER) {
      // Group and user: past both columns also when the group is absent.
      UT_SQL_ENTRY* after = cursor->next_entry ? cursor->next_entry->next_entry : nullptr;
      UT_SQL_OUTPUT_STD(&cursor, field, static_cast<int16_t>(c.width), c.format, c.option);
      cursor = after;
    } else {
      UT_SQL_OUTPUT_STD(&cursor, field, static_cast<int16_t>(c.width), c.format, c.option);
    }
  }
}

// The column list: every column with its table's name, in list order.
std::string column_list(const char* table, const COLUMN* columns, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += (i ? "," : "") + std::string(table) + "." + columns[i].name;
  return s;
}

// A catalog name of a catalog row, checked as a subvolume name before it
// becomes the catalog of a statement, and resolved to its full form.
bool catalog_name(const std::string& name, char* full, int16_t* length) {
  if (name.empty() || name.size() > FILENAME_MAXLEN) return false;
  // The name is later joined into the statement text without quotes, so this check has to come
  // before any use of it there. The call reports a valid name with -1.
  if (UT_SQL_CHECK_NAME(name.data(), static_cast<int16_t>(name.size())) != -1) return false;
  std::memset(full, ' ', FILENAME_MAXLEN);
  std::memcpy(full, name.data(), name.size());
  *length = static_cast<int16_t>(name.size());
  // length goes in as the length of the raw name and comes back as that of the resolved one; 0
  // means the name was resolved.
  return UT_FILENAME_RESOLVE_SUBVOL(full, FILENAME_MAXLEN, length, 0) == 0;
}

// Copies at most room bytes, drops the rest silently and adds no terminator; the stored length is
// what marks the end.
void keep(char* to, int16_t* to_length, const std::string& text, size_t room) {
  size_t n = std::min(text.size(), room);
  std::memcpy(to, text.data(), n);
  *to_length = static_cast<int16_t>(n);
}

// Runs the statement and column list kept in the context.
int16_t run_kept(CONTEXT_SQLMP* c, UT_SQL_ENTRY** result) {
  // Frees the rows of the previous run first. Pointers into them, such as current_row, must no
  // longer be in use; browse gets here only once current_row is null.
  sql_execute_select_release(result);
  return sql_execute_select(c->statement, c->statement_length, c->column_list, c->column_list_length, result);
}

// Returns 3 so that callers can pass it straight on: an SQL error ends the listing with the error
// reply in the block.
int16_t sql_error(char* block, int16_t error) {
  ERRMSG_CREATE(block, '2', E_SQLMP, error);
  return 3;
}

// The file-label fields of 311 from the row's file.
void files_now(const UT_SQL_ENTRY* row, char* block) {
  // The row's first entry is FILENAME. If it is empty or the label cannot be read, the fields are
  // left alone and the row is still delivered with its catalog values.
  std::string name = text_of(row);
  // Exactly as long as the fields read from it: the last one is the 4-byte number at offset 34.
  // The numbers are big-endian, hence the be_get calls.
  char rec[38];
  int16_t error = 0;
  if (name.empty() || !UT_FILEINFO_TYPE_6(name.data(), static_cast<int16_t>(name.size()), rec, &error)) return;
  const auto* r = reinterpret_cast<const uint8_t*>(rec);
  // Held in 64 bits because the size below is in bytes: as few as 1,048,576 units of 2048 bytes
  // already exceed a signed 32-bit number.
  int64_t primary = be_get_i32(r, 30), secondary = be_get_i32(r, 34), extents = be_get_i16(r, 4);
  int64_t eof = be_get_i64(r, 22);
  // One primary extent plus the remaining secondary ones, in units of 2048 bytes. With primary 10,
  // secondary 20 and 16 extents this is (10 + 300) * 2048 = 634,880; an end of file at 317,440
  // then gives 50 percent. A negative result, possible with 0 extents, becomes 0.
  int64_t maximum = std::max<int64_t>(0, (primary + secondary * (extents - 1)) * 2048);
  int64_t percent = maximum > 0 ? eof * 100 / maximum : 0;  // a maximum of 0 is 0 percent
  UT_H64OUT(block + L311::EXTENTS_NOW.at(), be_get_i16(r, 6), L311::EXTENTS_NOW.width);
  UT_H64OUT(block + L311::EOF_NOW.at(), eof, L311::EOF_NOW.width);
  // Limited to 0 through 999 so that odd label values cannot give a negative number or more than
  // three digits.
  UT_H64OUT(block + L311::PERCENT_FULL_NOW.at(), std::clamp<int64_t>(percent, 0, 999),
            L311::PERCENT_FULL_NOW.width);
  UT_H64OUT(block + L311::MAX_SIZE_NOW.at(), maximum, L311::MAX_SIZE_NOW.width);
  // A level count of 0 is not written, which leaves the field as the header set it up.
  if (be_get_i16(r, 8) > 0) UT_H16OUT(block + L311::INDEX_LEVELS_NOW.at(), be_get_i16(r, 8), L311::INDEX_LEVELS_NOW.width);
}

// The index levels of 313 from the index's file label.
void indexes_now(const UT_SQL_ENTRY* row, char* block) {
  // Entry 1 is INDEXNAME; entry 0 would be the table the index belongs to.
  std::string name = text_of(entry_of(row, 1));
  char rec[38];
  int16_t error = 0;
  if (name.empty() || !UT_FILEINFO_TYPE_6(name.data(), static_cast<int16_t>(name.size()), rec, &error)) return;
  int16_t levels = be_get_i16(reinterpret_cast<const uint8_t*>(rec), 8);
  if (levels > 0) UT_H16OUT(block + L313::INDEX_LEVELS_NOW.at(), levels, L313::INDEX_LEVELS_NOW.width);
}

// Takes the array by reference, so the size comes from the type and passing a plain pointer does
// not compile.
template <size_t N>
constexpr size_t count_of(const COLUMN (&)[N]) {
  return N;
}

// The last four values are the object column, the row order, the selector flag and the file-label
// hook. Place 0 is the object's name in each table that has a fixed one.
const LISTING kTables{L309::LENGTH, L309::RESEND, "TABLES", k309, count_of(k309), 0, nullptr, false, nullptr};
const LISTING kBasetabs{L310::LENGTH, L310::RESEND, "BASETABS", k310, count_of(k310), 0, nullptr, false, nullptr};
const LISTING kFiles{L311::LENGTH, L311::RESEND, "FILES", k311, count_of(k311), 0, nullptr, false, files_now};
// Ordered by file and then first key, so the partitions listed under one file name come together
// in key order.
const LISTING kPartns{L312::LENGTH, L312::RESEND, "PARTNS", k312, count_of(k312), 0,
                      "PARTNS.FILENAME, PARTNS.FIRSTKEY", false, nullptr};
const LISTING kIndexes{L313::LENGTH, L313::RESEND, "INDEXES", k313, count_of(k313), 0, nullptr, false, indexes_now};
const LISTING kPrograms{L315::LENGTH, L315::RESEND, "PROGRAMS", k315, count_of(k315), 0, nullptr, false, nullptr};
// The -1 is never used as an index: the statement gets no WHERE clause when with_selector is set,
// and browse replaces the value according to the selector.
const LISTING kUsages{L316::LENGTH, L316::RESEND, "USAGES", k316, count_of(k316), -1, nullptr, true, nullptr};

// The header and the context of a call: nullptr when the block is already
// complete (no context: the error reply is in it).
CONTEXT_SQLMP* begin(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                     int16_t* block_length, int32_t length, int32_t resend, bool* is_new) {
  void* data = nullptr;
  int16_t new_context = 0;
  // Also registers CONTEXT_SQLMP_CLEANUP, which frees the row lists the context owns. The context
  // size is passed as a 16-bit number, so the structure must stay below 32,768 bytes.
  if (!INIT_HEADER_RESPONSE_STD(control, &data, static_cast<int16_t>(sizeof(CONTEXT_SQLMP)), CONTEXT_SQLMP_CLEANUP,
                                &new_context, block, block_length, request, request_length,
                                static_cast<int16_t>(length), static_cast<int16_t>(resend), block + length - 1))
    return nullptr;
  *is_new = new_context == -1;
  return static_cast<CONTEXT_SQLMP*>(data);
}

// The first call: the patterns resolved and the list of catalogs. 0 when
// the block holds the error reply.
int16_t start_browse(const LISTING& l, CONTEXT_SQLMP* c, const char* request, int32_t request_length, char* block) {
  // The catalog pattern fills bytes 200 to 246. The object pattern follows at 247, or at 248 when
  // the selector takes byte 247.
  std::string catalog = param(request, request_length, 200, 47);
  std::string object = param(request, request_length, l.with_selector ? 248 : 247, 47);
  if (l.with_selector) {
    // A request too short to hold the selector gives a blank, which the next check rejects like
    // any other unknown value.
    c->selector = static_cast<int16_t>(request_length > 247 ? request[247] : ' ');
    if (c->selector != '0' && c->selector != '1' && c->selector != '2') {
      ERRMSG_CREATE(block, '2', E_BAD_SELECTION);
      return 0;
    }
  }
  std::memset(c->catalog_pattern, ' ', sizeof c->catalog_pattern);
  std::memset(c->object_pattern, ' ', sizeof c->object_pattern);
  keep(c->catalog_pattern, &c->catalog_pattern_length, catalog, 47);
  keep(c->object_pattern, &c->object_pattern_length, object, 47);
  // Both patterns are resolved to full form because they are later matched against resolved
  // catalog names and names from the catalog tables. The object pattern is tried only if the
  // catalog pattern resolved, so the first error is the one reported.
  int16_t e = UT_FILENAME_RESOLVE_SUBVOL(c->catalog_pattern, 47, &c->catalog_pattern_length, -1);
  if (e == 0) e = UT_FILENAME_RESOLVE(c->object_pattern, 47, &c->object_pattern_length, -1);
  if (e != 0) {
    ERRMSG_CREATE(block, '2', E_FILE_SYSTEM, e);
    return 0;
  }
  int16_t status = 0;
  if (!UT_SQLMP_LIST_OF_CATALOGS(&c->catalogs, &status)) {
    sql_error(block, status);
    return 0;
  }
  // next_catalog only points into the list; catalogs stays its owner and must live until the last
  // catalog has been visited.
  c->next_catalog = c->catalogs;
  return -1;
}

// The query of the next catalog that matches: 5 a result to deliver, 9 run
// again (no match, a bad name, no rows), 3 the end or an error reply.
int16_t next_catalog(const LISTING& l, CONTEXT_SQLMP* c, char* block) {
  if (!c->next_catalog) return 3;
  // Moves on before any check, so that each result of 9 uses up one catalog and the repeated calls
  // come to an end.
  c->current_catalog = c->next_catalog;
  c->next_catalog = c->next_catalog->next_row;
  // A name that is no subvolume name is never made a statement's catalog.
  if (!catalog_name(text_of(c->current_catalog), c->catalog, &c->catalog_length)) return 9;
  // 2 is the result taken as a match, here and in browse; any other value skips the catalog
  // without running a statement.
  if (FILENAME_MATCH_(c->catalog, c->catalog_length, c->catalog_pattern, c->catalog_pattern_length) != 2) return 9;
  std::string list = column_list(l.table, l.columns, l.count);
  keep(c->column_list, &c->column_list_length, list, sizeof c->column_list);
  std::string head = "SELECT * FROM " + std::string(c->catalog, static_cast<size_t>(c->catalog_length)) + "." + l.table;
  char text[1024];
  int16_t n = static_cast<int16_t>(head.size());
  std::memcpy(text, head.data(), head.size());
  // An exact object name lets the database select the row. A wildcard pattern reads the whole
  // table and leaves the selection to browse, as does a listing with a selector, where the column
  // to compare depends on the request.
  if (!l.with_selector && UT_FILENAME_EXACT(c->object_pattern, c->object_pattern_length) == -1) {
    // The one object: its name only as a string literal.
    std::string where = std::string(" WHERE ") + l.table + "." + l.columns[l.object_column].name + " = ";
    std::memcpy(text + n, where.data(), where.size());
    n = static_cast<int16_t>(n + where.size());
    // Appends the quoted name at position n and moves n past it; -1 is success. On failure the
    // catalog is skipped rather than queried with an incomplete condition.
    if (UT_SQL_APPEND_LITERAL(text, &n, c->object_pattern, c->object_pattern_length) != -1) return 9;
  }
  std::string tail = l.order_by ? std::string(" ORDER BY ") + l.order_by : std::string();
  // The finished text has the form SELECT * FROM catalog.TABLES WHERE TABLES.TABLENAME = literal
  // FOR BROWSE ACCESS. An ORDER BY has to come before the browse clause.
  tail += " FOR BROWSE ACCESS";
  // Checked before copying, because a statement cut short would be wrong; the catalog is skipped
  // instead.
  if (n + tail.size() > sizeof c->statement) return 9;
  std::memcpy(text + n, tail.data(), tail.size());
  n = static_cast<int16_t>(n + tail.size());
  std::memcpy(c->statement, text, static_cast<size_t>(n));
  c->statement_length = n;
  int16_t e = run_kept(c, &c->result);
  // A catalog without rows is nothing unusual and the search goes on with the next one, while any
  // other SQL error ends the whole listing.
  if (e == SQL_NO_ROW) return 9;
  if (e != SQL_OK) return sql_error(block, e);
  c->current_row = c->result;
  return 5;
}

// Delivers at most one row per call; the context carries the position to the next call. Results
// are 5 for a row in the block, 9 for no row this time but call again, 3 for the end or an error
// reply, and 1 when begin gave no context.
int16_t browse(const LISTING& l, CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
               int16_t* block_length) {
  bool is_new = false;
  CONTEXT_SQLMP* c = begin(control, request, request_length, block, block_length, l.length, l.resend, &is_new);
  if (!c) return 1;
  if (is_new && !start_browse(l, c, request, request_length, block)) return 3;
  // Null both before the first catalog and after the last row of one, so the same test opens the
  // first query and moves on to later ones.
  if (!c->current_row) {
    int16_t r = next_catalog(l, c, block);
    if (r != 5) return r;
  }
  const UT_SQL_ENTRY* row = c->current_row;
  // The position moves before the row is examined, so a row rejected below is not seen again. The
  // row itself stays valid, as its list is freed only by the next run_kept or the cleanup.
  c->current_row = c->current_row->next_row;
  // Uses the position from 309 for all listings that come through here, so their layouts must keep
  // the catalog field at that same place.
  put_name(block + L309::CATALOG.at(), L309::CATALOG.width, c->catalog, c->catalog_length);
  size_t object = l.object_column;
  if (l.with_selector) {
    // Selector 0 turns object matching off, and all usages of the catalog are delivered.
    // start_browse admits only 0, 1 and 2, so the else branch needs to tell just 1 from 2.
    if (c->selector == '0') object = SIZE_MAX;
    else object = c->selector == '1' ? 0 : 3;  // the used or the using object's name
  }
  // Matching is repeated even when the statement had a WHERE clause; for patterns and selectors
  // this is the only selection. A row without a name never matches.
  if (object != SIZE_MAX) {
    std::string name = text_of(entry_of(row, object));
    if (name.empty() || FILENAME_MATCH_(name.data(), static_cast<int16_t>(name.size()), c->object_pattern,
                                        c->object_pattern_length) != 2)
      return 9;
  }
  format_row(l.columns, l.count, row, block);
  if (l.now) l.now(row, block);
  return 5;
}

}  // namespace

// Frees the three lists the context owns, then clears the pointers that led into them, which would
// otherwise point to freed rows.
void CONTEXT_SQLMP_CLEANUP(void* context_data) {
  auto* c = static_cast<CONTEXT_SQLMP*>(context_data);
  if (!c) return;
  sql_execute_select_release(&c->catalogs);
  sql_execute_select_release(&c->result);
  sql_execute_select_release(&c->versions);
  c->next_catalog = c->current_catalog = c->current_row = nullptr;
}

// Lists the system's catalogs, one row per call. The first call finds the system catalog and reads
// its CATALOGS table into the context; later calls walk that list. It uses the same result numbers
// as browse.
int16_t KAVO_LIST_SQLMP_CATALOG_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                    char* block, int16_t* block_length) {
  bool is_new = false;
  CONTEXT_SQLMP* c = begin(control, request, request_length, block, block_length, L308::LENGTH, L308::RESEND, &is_new);
  if (!c) return 1;
  if (is_new) {
    UT_SQL_ENTRY* system = nullptr;
    // The length passed is sizeof less 1, which leaves out the terminator.
    const char get[] = "GET CATALOG OF SYSTEM";
    int16_t e = sql_execute_select(get, sizeof get - 1, "", 0, &system);
    // Treated as an empty listing: the end is returned without an error message.
    if (e == SQL_NO_ROW || e == SQL_ERR_NO_CATALOG) return 3;  // the system has no catalog
    if (e != SQL_OK) return sql_error(block, e);
    std::string name = text_of(system);
    sql_execute_select_release(&system);
    char full[FILENAME_MAXLEN + 1];
    int16_t length = 0;
    // A name that fails the check is reported as a syntax error, and no statement is built from
    // it.
    if (!catalog_name(name, full, &length)) return sql_error(block, SQL_ERR_SYNTAX);
    std::string text = "SELECT * FROM " + std::string(full, static_cast<size_t>(length)) + ".CATALOGS FOR BROWSE ACCESS";
    std::string list = column_list("CATALOGS", k308, count_of(k308));
    keep(c->statement, &c->statement_length, text, sizeof c->statement);
    keep(c->column_list, &c->column_list_length, list, sizeof c->column_list);
    e = run_kept(c, &c->catalogs);
    if (e == SQL_NO_ROW) return 3;
    if (e != SQL_OK) return sql_error(block, e);
    c->next_catalog = c->catalogs;
  }
  if (!c->next_catalog) return 3;
  const UT_SQL_ENTRY* row = c->next_catalog;
  c->next_catalog = c->next_catalog->next_row;
  format_row(k308, count_of(k308), row, block);
  // Whether the catalog's VERSIONS table can be read.
  char full[FILENAME_MAXLEN + 1];
  int16_t length = 0;
  // From here on an error concerns this one catalog. It is written into the row's own error field
  // and does not end the listing.
  int16_t e = SQL_OK;
  if (!catalog_name(text_of(row), full, &length)) {
    e = -3025;  // not a valid catalog name: never opened
  } else {
    std::string text = "SELECT * FROM " + std::string(full, static_cast<size_t>(length)) + ".VERSIONS FOR BROWSE ACCESS";
    const char list[] =
        "VERSIONS.SUBSYSTEMNAME,VERSIONS.VERSION,VERSIONS.VERSIONUPGRADETIME,VERSIONS.CATALOGCLASS,"
        "VERSIONS.CATALOGVERSION,VERSIONS.CATALOGFORMAT";
    // Serves as a test: the outcome matters, not the rows, which are freed at once. All the
    // columns are named so that a table lacking one of them can show up as an error.
    e = sql_execute_select(text.data(), static_cast<int16_t>(text.size()), list, sizeof list - 1, &c->versions);
    sql_execute_select_release(&c->versions);
  }
  // An empty VERSIONS table was still readable, so no row counts as success and the error field
  // stays untouched.
  if (e != SQL_OK && e != SQL_NO_ROW) {
    int16_t n = 0;
    ERRMSG_UT_TEXT_FORMAT_SQLMP(block + L308::VERSIONS_ERROR.at(), static_cast<int16_t>(L308::VERSIONS_ERROR.width),
                                &n, e);
  }
  return 5;
}

// Answers with a single block: the version is read on the first call, and 3 tells the caller that
// nothing follows.
int16_t KAVO_SQLMP_INFO_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                            int16_t* block_length) {
  bool is_new = false;
  CONTEXT_SQLMP* c = begin(control, request, request_length, block, block_length, L314::LENGTH, L314::RESEND, &is_new);
  if (!c) return 1;
  // A repeated call has nothing more to deliver and ends with just the header in the block.
  if (!is_new) return 3;
  const char get[] = "GET VERSION OF SYSTEM";
  int16_t e = sql_execute_select(get, sizeof get - 1, "", 0, &c->result);
  if (e != SQL_OK && e != SQL_NO_ROW) return sql_error(block, e);
  if (c->result) {
    // A separate cursor, because the output call may move it; c->result must keep pointing to the
    // head of the list for the release below.
    UT_SQL_ENTRY* cursor = c->result;
    UT_SQL_OUTPUT_STD(&cursor, block + L314::VERSION.at(), static_cast<int16_t>(L314::VERSION.width));
  }
  sql_execute_select_release(&c->result);
  return 3;
}

int16_t KAVO_LIST_SQLMP_TABLES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length) {
  return browse(kTables, control, request, request_length, block, block_length);
}
int16_t KAVO_LIST_SQLMP_BASETABS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                     char* block, int16_t* block_length) {
  return browse(kBasetabs, control, request, request_length, block, block_length);
}
// Besides the catalog's values, each delivered row gets current figures from the file label
// through files_now.
int16_t KAVO_LIST_SQLMP_FILES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                  char* block, int16_t* block_length) {
  return browse(kFiles, control, request, request_length, block, block_length);
}
int16_t KAVO_LIST_SQLMP_PARTNS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length) {
  return browse(kPartns, control, request, request_length, block, block_length);
}
// The object pattern is matched against the table name, not the index name, so an exact pattern
// gives the indexes of one table.
int16_t KAVO_LIST_SQLMP_INDEXES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                    char* block, int16_t* block_length) {
  return browse(kIndexes, control, request, request_length, block, block_length);
}
int16_t KAVO_LIST_SQLMP_PROGRAMS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                     char* block, int16_t* block_length) {
  return browse(kPrograms, control, request, request_length, block, block_length);
}
// The one listing with a selector byte: 0 lists all usages, 1 matches the used object and 2 the
// using object.
int16_t KAVO_LIST_SQLMP_USAGES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length) {
  return browse(kUsages, control, request, request_length, block, block_length);
}
