// The SQL catalog stand-in: a simulated SQL/MP catalog held in SQLite and
// loaded from the node's data file <node>/sql/catalog.data.
//
// Only catalog queries are understood, of these forms:
//   GET CATALOG OF SYSTEM      (one row: the system catalog's name)
//   GET VERSION OF SYSTEM      (one row: the SQL/MP version, SMALLINT; none
//                               when the data file names no version)
//   SELECT * | col[, col...] FROM <catalog>.<table>
//          [WHERE col = 'literal' [AND col = 'literal']...]
//          [ORDER BY col[, col...]] [FOR BROWSE ACCESS]
// <catalog> is a subvolume name ("[\NODE.]$VOL.SUBVOL"), <table> one of the
// catalog tables (platform README), every col one of its columns. Literals
// are SQL string literals (a quote inside is doubled). The statement is
// taken apart here; what reaches SQLite is built only from the known table
// and column names, and every name and literal from the text is a bound
// parameter, so no text of a statement is ever run as SQL. Anything else
// (another statement, a semicolon, an unknown table or column, a catalog
// name that is not a valid subvolume name, a text over 1024 bytes) is
// refused with SQL_ERR_SYNTAX. A table that the catalog does not have in
// the data file answers SQL_ERR_NO_TABLE; a table it has without rows gives
// no row.
//
// Data file lines (blank lines and lines starting with '#' are skipped):
//   SYSTEM-CATALOG \NODE.$VOL.SUBVOL
//   SYSTEM-VERSION <number>
//   TABLE <catalog> <TABLE>                  (the catalog has the table)
//   ROW <catalog> <TABLE> value|value|...     (one value per column, in order;
//                                              numbers in decimal, timestamps
//                                              also as "YYYY-MM-DD HH:MM:SS"
//                                              GMT; missing trailing values
//                                              and empty ones are null)
// A line the stand-in cannot take (an unknown keyword or table, a bad
// catalog name, too many values, a text longer than its column, a bad
// number) refuses the whole file: every statement answers
// SQL_ERR_CATALOG_DATA until the file is loaded again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : int16_t {
  SQL_OK = 0,
  SQL_NO_ROW = 100,
  SQL_ERR_SYNTAX = -3001,     // a statement that is not a catalog query
  SQL_ERR_NO_CATALOG = -4082, // the system has no catalog
  SQL_ERR_NO_TABLE = -4060,    // the catalog has no such table
  SQL_ERR_CATALOG_DATA = -1002, // the node's data file cannot be read: refused whole
};

// SQL/MP data type codes used by the catalog tables.
enum : int16_t {
  SQLT_CHAR = 0,
  SQLT_VARCHAR = 64,
  SQLT_SMALLINT = 130,
  SQLT_USMALLINT = 131,
  SQLT_INT = 132,
  SQLT_UINT = 133,
  SQLT_LARGEINT = 134,
  SQLT_TIMESTAMP = 192,  // 64-bit Julian timestamp, GMT
};

struct SQL_COLUMN {
  std::string name;  // "TABLE.COLUMN"
  int16_t type = 0;
  int16_t length = 0;  // declared length (a VARCHAR's without its 2-byte prefix)
  int16_t scale = 0;
};

// One statement, prepared. Rows are fetched in their fetch-area form: each
// column at its place (declared length rounded up to even; a VARCHAR with
// its 2-byte big-endian length prefix first), numbers big-endian.
struct SQL_STMT {
  std::vector<SQL_COLUMN> columns;
  std::vector<std::string> rows;
  std::vector<std::string> nulls;  // per row, one byte per column: '1' null
  size_t next = 0;
};

// Prepare: the status (0, or SQL_ERR_SYNTAX / SQL_ERR_NO_CATALOG).
int16_t SQL_PREPARE(const char* text, int16_t length, SQL_STMT& st);
// The offsets of the columns in a fetched row, and the row size.
int32_t SQL_FETCH_LAYOUT(const SQL_STMT& st, std::vector<int32_t>& offsets);
// 0 with the next row (and its null bytes when asked), or SQL_NO_ROW.
int16_t SQL_FETCH(SQL_STMT& st, std::string& row, std::string* nulls = nullptr);

// The data file is loaded on first use and again whenever it has changed
// (another inode, size or modification time). This loads it again at the
// next statement in any case (after the current node changed).
void SQL_CATALOG_RELOAD();

// The SQL object type of a disk file by its full name (\NODE.$VOL.SUBVOL.FILE)
// as the node's catalogs hold it: 2 the file of a base table (BASETABS
// FILENAME, or a TABLES row of type TA), 4 of an index (INDEXES FILENAME),
// 5 a protection view, 7 a shorthand view (TABLES types PV and SV); 0 for a
// file no catalog names (an Enscribe file), also when the data file is
// missing or refused.
int16_t SQL_OBJECT_TYPE_OF(const std::string& full_name);
