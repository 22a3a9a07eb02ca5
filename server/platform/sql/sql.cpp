// The SQL catalog stand-in: a simulated SQL/MP catalog held in SQLite and
// loaded from the node's data file <node>/sql/catalog.data.
#include "platform/sql/sql.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/time/time.h"

namespace {

// Answers a small set of SQL statements about catalogs from a text file, which is loaded into an
// in-memory SQLite database. SQL_PREPARE first calls load, which rebuilds the database when the
// file has changed, then parses the statement, runs it and stores the encoded rows in the
// statement; SQL_FETCH hands them out one by one. The table definitions drive all of this: the
// created tables, the checks on loaded values, the accepted column names and the row layout. The
// database and the facts read from the file are shared in g_db, so they change together on a
// reload.
struct COLDEF {
  const char* name;
  int16_t type;
  int16_t length;
};
// The order of the columns matters: the values of a ROW line are matched to them by position, and
// SELECT * returns them in this order.
struct TABLEDEF {
  const char* name;
  std::vector<COLDEF> cols;
};

// The catalog tables the listings read, with their SQL/MP type codes.
const std::vector<TABLEDEF>& tables() {
  constexpr int16_t C = SQLT_CHAR, V = SQLT_VARCHAR, S = SQLT_SMALLINT, I = SQLT_INT, L = SQLT_LARGEINT,
                    T = SQLT_TIMESTAMP;
  // Built once and kept, so the pointers that find_table returns stay valid for the life of the
  // process.
  static const std::vector<TABLEDEF> t = {
      {"CATALOGS",
       {{"CATALOGNAME", V, 36}, {"SUBSYSTEMNAME", C, 30}, {"VERSION", S, 2}, {"VERSIONUPGRADETIME", T, 8},
        {"CATALOGCLASS", C, 1}}},
      {"VERSIONS",
       {{"SUBSYSTEMNAME", C, 30}, {"VERSION", S, 2}, {"VERSIONUPGRADETIME", T, 8}, {"CATALOGCLASS", C, 1},
        {"CATALOGVERSION", S, 2}, {"CATALOGFORMAT", S, 2}}},
      {"TABLES",
       {{"TABLENAME", C, 36}, {"TABLETYPE", C, 2}, {"TABLECODE", S, 2}, {"COLCOUNT", S, 2}, {"GROUPID", S, 2},
        {"USERID", S, 2}, {"CREATETIME", T, 8}, {"REDEFTIME", T, 8}, {"SECURITYVECTOR", C, 4},
        {"SECURITYMODE", C, 1}, {"OBJECTVERSION", S, 2}, {"SIMILARITYCHECK", C, 30}}},
      {"BASETABS",
       {{"TABLENAME", C, 36}, {"CONSTRAINTS", C, 1}, {"ALLINDEXESHERE", C, 1}, {"FILENAME", C, 36},
        {"STATISTICSTIME", T, 8}, {"ROWCOUNT", L, 8}, {"ROWSIZE", I, 4}, {"VALIDDEF", C, 1}, {"VALIDDATA", C, 1}}},
      {"FILES",
       {{"FILENAME", C, 36},       {"FILETYPE", C, 1},       {"BLOCKSIZE", S, 2},     {"PRIMARYEXT", S, 2},
        {"SECONDARYEXT", S, 2},    {"MAXEXTS", S, 2},        {"LOCKLENGTH", S, 2},    {"PARTITIONED", C, 1},
        {"AUDIT", C, 1},           {"DCOMPRESS", C, 1},      {"ICOMPRESS", C, 1},     {"CLEARONPURGE", C, 1},
        {"SERIALWRITES", C, 1},    {"VERIFIEDWRITES", C, 1}, {"BUFFERED", C, 1},      {"NOPURGEUNTIL", T, 8},
        {"EOF", I, 4},             {"NONEMPTYBLOCKCOUNT", L, 8}, {"RECORDSIZE", S, 2}, {"AUDITCOMPRESS", C, 1},
        {"PARTITIONARRAY", C, 30}, {"DCOMPRESSTYPE", C, 1},  {"PRIMARYEXT2", I, 4},   {"SECONDARYEXT2", I, 4},
        {"EOF2", L, 8},            {"FILEFORMAT", S, 2}}},
      {"PARTNS",
       {{"FILENAME", C, 36}, {"PRIMARYPARTITION", C, 1}, {"PARTITIONNAME", C, 36}, {"CATALOGNAME", C, 36},
        {"FIRSTKEY", C, 3000}}},
      {"INDEXES",
       {{"TABLENAME", C, 36}, {"INDEXNAME", C, 36}, {"TABLECODE", S, 2}, {"COLCOUNT", S, 2}, {"CREATETIME", T, 8},
        {"KEYTAG", S, 2}, {"UNIQUEVALUE", C, 1}, {"VALIDDEF", C, 1}, {"VALIDDATA", C, 1}, {"INDEXLEVELS", S, 2},
        {"ROWSIZE", S, 2}, {"FILENAME", C, 36}, {"SECURITYVECTOR", C, 4}, {"SECURITYMODE", C, 1},
        {"OBJECTVERSION", S, 2}}},
      {"PROGRAMS",
       {{"PROGRAMNAME", C, 36},  {"GROUPID", S, 2},         {"USERID", S, 2},       {"CREATETIME", T, 8},
        {"SECURITYVECTOR", C, 4}, {"RECOMPILETIME", T, 8},  {"AUTOCOMPILE", C, 1},  {"VALID", C, 1},
        {"PROGID", C, 1},        {"CLEARONPURGE", C, 1},    {"SECURITYMODE", C, 1}, {"PROGRAMFORMATVERSION", S, 2},
        {"PROGRAMCATALOGVERSION", S, 2}, {"FORCE", C, 1},   {"SIMILARITYINFO", C, 1}, {"RECOMPILEMODE", C, 30},
        {"CHECKMODE", C, 30},    {"REGISTERONLY", C, 1},    {"OSSFILE", C, 1}}},
      {"USAGES",
       {{"USEDOBJNAME", C, 36}, {"USEDOBJTYPE", C, 2}, {"RELATIONSHIPTYPE", C, 2}, {"USINGOBJNAME", C, 36},
        {"USINGOBJTYPE", C, 2}, {"USEDCATALOGNAME", C, 36}, {"USINGCATALOGNAME", C, 36}}},
  };
  return t;
}

// The comparison is exact and the definitions are in upper case, so callers convert the name
// first. Null means an unknown table.
const TABLEDEF* find_table(const std::string& n) {
  for (const auto& t : tables())
    if (n == t.name) return &t;
  return nullptr;
}

// Decides how a column is handled throughout: numeric ones, timestamps included, are stored as
// INTEGER and returned as big-endian binary, the others as text. SQLT_VARCHAR needs its own test
// because its code is not below 130.
bool numeric(int16_t type) { return type >= 130 && type != SQLT_VARCHAR; }

std::string upper(std::string s) {
  // toupper is undefined for a negative char, hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A catalog name in one form: the full subvolume name with its node.
bool catalog_key(const std::string& name, std::string& key) {
  char full[FILENAME_MAXLEN + 1];
  int16_t n = 0, count = 0, kind = 0;
  std::string u = upper(name);
  if (u.empty() || u.size() > FILENAME_MAXLEN) return false;
  // The scan must use up the whole name and find no pattern; a valid beginning with something
  // after it is refused.
  if (FILENAME_SCAN_(u.data(), static_cast<int16_t>(u.size()), &count, &kind, nullptr, FILENAME_SCAN_SUBVOL) != 0 ||
      count != static_cast<int16_t>(u.size()) || kind != 0)
    return false;
  // Resolving adds the parts left out of the name, so a catalog written with or without its node
  // gets the same key in the data file and in a statement.
  if (FILENAME_RESOLVE_(u.data(), count, full, FILENAME_MAXLEN, &n, FILENAME_RESOLVE_SUBVOL) != 0) return false;
  key.assign(full, static_cast<size_t>(n));
  return true;
}

// The loaded state of the data file. The destructor closes the database when the process ends.
struct DB {
  sqlite3* db = nullptr;
  // Set once a load has been tried, even when the file was refused.
  bool loaded = false;
  std::string signature;  // of the data file as it was loaded
  bool has_system = false;
  std::string system_catalog;
  bool has_version = false;
  int64_t version = 0;
  int16_t refused = 0;  // the data file's error: every statement answers it
  // Holds tables declared by a TABLE line as well as those with rows, so a table without rows can
  // be told from one the catalog lacks.
  std::set<std::pair<std::string, std::string>> present;  // (catalog, table) of the data file
  ~DB() {
    if (db) sqlite3_close(db);
  }
};
DB g_db;

// The result is dropped; a table that was not created makes the later prepare of its insert or
// select fail.
void exec(const std::string& s) { sqlite3_exec(g_db.db, s.c_str(), nullptr, nullptr, nullptr); }

// The names come from the definitions above and contain no quotes, so nothing needs doubling.
std::string quoted(const char* name) { return std::string("\"") + name + "\""; }

// A number of the data file: decimal, or for a timestamp column a GMT date
// and time "YYYY-MM-DD HH:MM:SS" (its Julian timestamp).
bool number_of(const std::string& v, int16_t type, int64_t* out) {
  // A timestamp column also takes a plain decimal number: text that does not have this shape goes
  // on to the decimal branch.
  if (type == SQLT_TIMESTAMP && v.size() == 19 && v[4] == '-' && v[10] == ' ') {
    int16_t f[8] = {};
    // Start and width of the fields: in "2024-01-02 03:04:05" the month is the 2 characters at 5
    // and the seconds the 2 at 17. The two remaining elements of f stay 0.
    const int at[6] = {0, 5, 8, 11, 14, 17}, width[6] = {4, 2, 2, 2, 2, 2};
    for (int k = 0; k < 6; ++k) {
      // atoi would accept a field such as "1x" as 1, so the digits are checked first.
      for (int j = 0; j < width[k]; ++j)
        if (!std::isdigit(static_cast<unsigned char>(v[size_t(at[k] + j)]))) return false;
      f[k] = static_cast<int16_t>(std::atoi(v.substr(size_t(at[k]), size_t(width[k])).c_str()));
    }
    int16_t error = 0;
    *out = COMPUTETIMESTAMP(f, &error);
    return error == 0;
  }
  // The largest 64-bit value, 9223372036854775807, has 19 digits.
  if (v.empty() || v.size() > 19) return false;
  char* end = nullptr;
  // strtoll reports an overflow through errno and does not clear it on success, so an old value
  // must be removed first.
  errno = 0;
  long long n = std::strtoll(v.c_str(), &end, 10);
  // The end pointer must be at the end of the text: "12x" stops after 12 and is refused.
  if (errno != 0 || end != v.c_str() + v.size()) return false;
  *out = n;
  return true;
}

// One ROW line into its table: false when the line does not fit the table.
bool insert_row(const TABLEDEF& t, const std::string& key, const std::string& rest) {
  std::vector<std::string> vals;
  size_t p = 0;
  while (true) {
    // "A||3" gives three values, "A", an empty one and "3". A line with nothing after the table
    // name gives one empty value, and so a row of nulls.
    size_t q = rest.find('|', p);
    vals.push_back(rest.substr(p, q == std::string::npos ? std::string::npos : q - p));
    if (q == std::string::npos) break;
    p = q + 1;
  }
  // Missing trailing values and empty ones are nulls.
  if (vals.size() > t.cols.size()) return false;
  // Parameter 1 is the catalog key, so column i of the definition is parameter i + 2, here and in
  // the binds below.
  std::string s = std::string("INSERT INTO ") + t.name + " VALUES (?1";
  for (size_t i = 0; i < t.cols.size(); ++i) s += ", ?" + std::to_string(i + 2);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(g_db.db, (s + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
  // Finalizes the statement on each of the returns below, also when a value is refused halfway.
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(st, sqlite3_finalize);
  sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  for (size_t i = 0; i < vals.size(); ++i) {
    const COLDEF& c = t.cols[i];
    // SQLite takes a parameter that was not bound as null, which also covers the values missing at
    // the end of the line.
    if (vals[i].empty()) continue;  // null
    if (numeric(c.type)) {
      int64_t n = 0;
      if (!number_of(vals[i], c.type, &n)) return false;
      sqlite3_bind_int64(st, int(i + 2), n);
    } else {
      // Text that is too long is refused here instead of being cut, and that makes load refuse the
      // whole file.
      if (vals[i].size() > static_cast<size_t>(c.length)) return false;
      sqlite3_bind_text(st, int(i + 2), vals[i].c_str(), -1, SQLITE_TRANSIENT);
    }
  }
  return sqlite3_step(st) == SQLITE_DONE;
}

// One line of the data file: false when the stand-in cannot take it.
bool load_line(const std::string& line) {
  std::istringstream ls(line);
  std::string kw, cat, table;
  ls >> kw;
  if (kw.empty()) return true;
  // The keywords of the file must be in upper case, while table and catalog names are converted.
  if (kw == "SYSTEM-CATALOG") {
    std::string extra;
    // A further word on the line is an error, so the read of extra must fail.
    if (!(ls >> cat) || (ls >> extra) || !catalog_key(cat, g_db.system_catalog)) return false;
    g_db.has_system = true;
    return true;
  }
  if (kw == "SYSTEM-VERSION") {
    std::string v, extra;
    // The version is returned as a 16-bit number by GET VERSION OF SYSTEM, hence the limit of
    // 32767.
    if (!(ls >> v) || (ls >> extra) || !number_of(v, SQLT_SMALLINT, &g_db.version) || g_db.version < 0 ||
        g_db.version > 32767)
      return false;
    g_db.has_version = true;
    return true;
  }
  if (kw != "ROW" && kw != "TABLE") return false;
  if (!(ls >> cat >> table)) return false;
  const TABLEDEF* t = find_table(upper(table));
  std::string key;
  if (!t || !catalog_key(cat, key)) return false;
  // A ROW line declares its table too; a separate TABLE line is needed just for a table without
  // rows.
  g_db.present.insert({key, t->name});
  std::string rest;
  std::getline(ls, rest);
  // Blanks between the table name and the first value are dropped; blanks at the end of the line
  // stay part of the last value.
  size_t b = rest.find_first_not_of(' ');
  rest = b == std::string::npos ? "" : rest.substr(b);
  if (kw == "TABLE") return rest.empty();
  return insert_row(*t, key, rest);
}

// What tells one version of the data file from another: its inode, size
// and modification time ("none" when it is not there).
std::string file_signature(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  // The inode shows a file replaced by renaming, and the nanoseconds a rewrite of the same size
  // within one second.
  return std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) +
         "." + std::to_string(st.st_mtim.tv_nsec);
}

// Loads the data file when it is not loaded or has changed since, so that
// the node's catalogs are always those of its file.
void load() {
  const std::string path = NODE_CURRENT().root + "/sql/catalog.data";
  std::string signature = file_signature(path);
  // A refused file also returns here: it is not read again until it changes, and g_db.refused
  // keeps its error.
  if (g_db.loaded && signature == g_db.signature) return;
  // Taken before the file is read, so a change made during the load gives a different signature at
  // the next call and a new load.
  g_db.signature = signature;
  // The reload starts from an empty state: the old database and the facts of the old file go
  // together, so no row or system catalog of it survives.
  if (g_db.db) sqlite3_close(g_db.db);
  g_db.db = nullptr;
  g_db.has_system = false;
  g_db.has_version = false;
  g_db.system_catalog.clear();
  g_db.present.clear();
  g_db.refused = 0;
  g_db.loaded = true;
  if (sqlite3_open(":memory:", &g_db.db) != SQLITE_OK) {
    g_db.refused = SQL_ERR_CATALOG_DATA;
    return;
  }
  for (const auto& t : tables()) {
    // All catalogs share one SQLite table for each catalog table; CAT_ holds the key of the
    // catalog a row belongs to.
    std::string s = std::string("CREATE TABLE ") + t.name + " (CAT_ TEXT";
    for (const auto& c : t.cols) s += ", " + quoted(c.name) + (numeric(c.type) ? " INTEGER" : " TEXT");
    exec(s + ")");
  }
  // A missing file reads as one without lines: the load succeeds, but no table is present and
  // there is no system catalog.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Removes the carriage return of a file with CR LF line ends, which would otherwise become
    // part of the last value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!load_line(line)) {
      // A file the stand-in cannot read whole is refused whole: no half
      // catalog is ever shown as the node's.
      g_db.refused = SQL_ERR_CATALOG_DATA;
      g_db.has_system = false;
      g_db.present.clear();
      return;
    }
  }
}

// Tokens of a statement: words (names), string literals, punctuation.
struct TOKEN {
  enum { WORD, LITERAL, PUNCT } kind;
  std::string text;
};

// The dot belongs to a word, so a catalog with its table, or a table with its column, arrives as a
// single token.
bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '\\' || c == '.' || c == '_' || c == '#' ||
         c == '^' || c == '-';
}

// Splits the statement and returns false at a character it does not know, which SQL_PREPARE
// answers as a syntax error. Tokens found before that stay in out.
bool tokenize(const std::string& s, std::vector<TOKEN>& out) {
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
    } else if (c == '\'') {
      std::string lit;
      ++i;
      bool closed = false;
      while (i < s.size()) {
        if (s[i] == '\'') {
          // A doubled quote is one quote inside the literal: 'O''K' gives O'K.
          if (i + 1 < s.size() && s[i + 1] == '\'') {
            lit.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        lit.push_back(s[i++]);
      }
      // The text ended inside the literal.
      if (!closed) return false;
      out.push_back({TOKEN::LITERAL, lit});
    } else if (c == ',' || c == '=' || c == '*') {
      out.push_back({TOKEN::PUNCT, std::string(1, c)});
      ++i;
    } else if (name_char(c)) {
      size_t j = i;
      while (j < s.size() && name_char(s[j])) ++j;
      out.push_back({TOKEN::WORD, s.substr(i, j - i)});
      i = j;
    } else {
      return false;  // ';', quotes of other kinds, parentheses, comments ...
    }
  }
  return true;
}

// Writes one column of the current result row at its offset in the record. The row must already
// have its full size. A null is written as 0, blanks or a length of 0, so the caller needs the
// null flags to tell it from a real value.
void put_value(std::string& row, int32_t at, const COLDEF& c, sqlite3_stmt* st, int col) {
  uint8_t* p = reinterpret_cast<uint8_t*>(&row[static_cast<size_t>(at)]);
  if (numeric(c.type)) {
    int64_t v = sqlite3_column_int64(st, col);
    if (c.length == 2) be_put_i16(p, 0, static_cast<int16_t>(v));
    else if (c.length == 4) be_put_i32(p, 0, static_cast<int32_t>(v));
    else be_put_i64(p, 0, v);
    return;
  }
  const unsigned char* t = sqlite3_column_text(st, col);
  // Copied at once, because SQLite may free or change its text at the next step or conversion.
  std::string v = t ? reinterpret_cast<const char*>(t) : "";
  if (v.size() > static_cast<size_t>(c.length)) v.resize(static_cast<size_t>(c.length));
  if (c.type == SQLT_VARCHAR) {
    // The actual length comes first in two bytes, then the text; the bytes after it keep what the
    // row was filled with.
    be_put_i16(p, 0, static_cast<int16_t>(v.size()));
    std::memcpy(p + 2, v.data(), v.size());
  } else {
    std::memset(p, ' ', static_cast<size_t>(c.length));
    std::memcpy(p, v.data(), v.size());
  }
}

int32_t place(const COLDEF& c) {
  // Room a column takes in a record, rounded up to an even number: CHAR 1 takes 2 bytes, CHAR 30
  // takes 30, and VARCHAR 36 takes 2 + 36 = 38.
  int32_t n = c.length + (c.type == SQLT_VARCHAR ? 2 : 0);
  return n + (n & 1);
}

}  // namespace

// Makes the next load read the file again even when its signature is the same.
void SQL_CATALOG_RELOAD() { g_db.loaded = false; }

// Gives the offset of each column in a fetched row and returns the row's size. For SELECT * on
// CATALOGS the offsets are 0, 38, 68, 70 and 78, and the size is 80. SQL_PREPARE encodes its rows
// with the same offsets, so a caller can rely on them.
int32_t SQL_FETCH_LAYOUT(const SQL_STMT& st, std::vector<int32_t>& offsets) {
  offsets.clear();
  int32_t at = 0;
  for (const auto& c : st.columns) {
    offsets.push_back(at);
    int32_t n = c.length + (c.type == SQLT_VARCHAR ? 2 : 0);
    at += n + (n & 1);
  }
  return at;
}

// Returns the next stored row and moves on; after the last one it answers SQL_NO_ROW and leaves
// row and nulls unchanged. The null flags have one character a column, '1' for null.
int16_t SQL_FETCH(SQL_STMT& st, std::string& row, std::string* nulls) {
  if (st.next >= st.rows.size()) return SQL_NO_ROW;
  // Must come before the next line, which advances the position.
  if (nulls) *nulls = st.nulls[st.next];
  row = st.rows[st.next++];
  return SQL_OK;
}

int16_t SQL_PREPARE(const char* text, int16_t length, SQL_STMT& st) {
  // Clears what an earlier statement left, so after an error there are no old rows to fetch.
  st = SQL_STMT();
  if (length < 0 || length > 1024) return SQL_ERR_SYNTAX;
  load();
  std::string s(text, static_cast<size_t>(length));
  std::vector<TOKEN> tk;
  if (!tokenize(s, tk)) return SQL_ERR_SYNTAX;
  // Both helpers check the index first, so the parser can look past the last token and just get
  // false.
  auto word = [&](size_t i, const char* w) { return i < tk.size() && tk[i].kind == TOKEN::WORD && upper(tk[i].text) == w; };
  auto punct = [&](size_t i, const char* p) { return i < tk.size() && tk[i].kind == TOKEN::PUNCT && tk[i].text == p; };
  if (tk.size() == 4 && word(0, "GET") && word(2, "OF") && word(3, "SYSTEM") &&
      (word(1, "CATALOG") || word(1, "VERSION"))) {
    if (g_db.refused) return g_db.refused;
    if (word(1, "VERSION")) {
      st.columns.push_back({"VERSION", SQLT_SMALLINT, 2, 0});
      // Without a SYSTEM-VERSION line the statement still succeeds, with no row to fetch.
      if (g_db.has_version) {
        std::string row(2, '\0');
        be_put_i16(reinterpret_cast<uint8_t*>(&row[0]), 0, static_cast<int16_t>(g_db.version));
        st.rows.push_back(row);
        st.nulls.emplace_back(1, '0');
      }
      return SQL_OK;
    }
    if (!g_db.has_system) return SQL_ERR_NO_CATALOG;
    COLDEF c{"CATALOGNAME", SQLT_CHAR, 36};
    st.columns.push_back({"CATALOGNAME", c.type, c.length, 0});
    // Filled with blanks, so a shorter catalog name comes out padded like a CHAR column.
    std::string row(static_cast<size_t>(place(c)), ' ');
    std::memcpy(&row[0], g_db.system_catalog.data(), std::min<size_t>(36, g_db.system_catalog.size()));
    st.rows.push_back(row);
    st.nulls.emplace_back(1, '0');
    return SQL_OK;
  }
  if (!word(0, "SELECT")) return SQL_ERR_SYNTAX;
  size_t i = 1;
  // A list of column names: the next tokens up to a word that is no name.
  auto names = [&](std::vector<std::string>& out) {
    // Takes a name after each comma and stops at the first word without one: in "A, B FROM" it
    // leaves i at FROM. A keyword after a comma is taken as a name and fails later.
    while (true) {
      if (i >= tk.size() || tk[i].kind != TOKEN::WORD) return false;
      out.push_back(upper(tk[i++].text));
      if (!punct(i, ",")) return true;
      ++i;
    }
  };
  std::vector<std::string> wanted;
  bool all = false;
  if (punct(i, "*")) {
    all = true;
    ++i;
  } else if (!names(wanted)) {
    return SQL_ERR_SYNTAX;
  }
  if (!word(i, "FROM") || i + 1 >= tk.size() || tk[i + 1].kind != TOKEN::WORD) return SQL_ERR_SYNTAX;
  std::string target = tk[i + 1].text;
  i += 2;
  // The last dot separates the table from its catalog: "$VOL.SUB.TABLES" gives catalog "$VOL.SUB"
  // and table "TABLES".
  size_t dot = target.rfind('.');
  if (dot == std::string::npos) return SQL_ERR_SYNTAX;
  std::string key;
  if (!catalog_key(target.substr(0, dot), key)) return SQL_ERR_SYNTAX;
  const TABLEDEF* t = find_table(upper(target.substr(dot + 1)));
  if (!t) return SQL_ERR_SYNTAX;
  // Accepts a name alone or qualified by the table, such as TABLES.TABLENAME, and returns its
  // position in the definition or -1. The name must already be in upper case.
  auto col_index = [&](std::string n) -> int {
    size_t d = n.rfind('.');
    if (d != std::string::npos) {
      if (n.substr(0, d) != t->name) return -1;
      n = n.substr(d + 1);
    }
    for (size_t k = 0; k < t->cols.size(); ++k)
      if (n == t->cols[k].name) return static_cast<int>(k);
    return -1;
  };
  std::vector<int> sel;
  if (all) {
    for (size_t k = 0; k < t->cols.size(); ++k) sel.push_back(static_cast<int>(k));
  } else {
    for (const auto& w : wanted) {
      int k = col_index(w);
      if (k < 0) return SQL_ERR_SYNTAX;
      sel.push_back(k);
    }
  }
  std::vector<std::pair<int, std::string>> conds;
  if (word(i, "WHERE")) {
    ++i;
    while (true) {
      // A condition is a column, an equals sign and a quoted literal, for numeric columns too:
      // GROUPID = '100'. Conditions can be joined by AND alone.
      if (i + 2 >= tk.size() || tk[i].kind != TOKEN::WORD || !punct(i + 1, "=") || tk[i + 2].kind != TOKEN::LITERAL)
        return SQL_ERR_SYNTAX;
      int k = col_index(upper(tk[i].text));
      if (k < 0) return SQL_ERR_SYNTAX;
      conds.emplace_back(k, tk[i + 2].text);
      i += 3;
      if (word(i, "AND")) {
        ++i;
        continue;
      }
      break;
    }
  }
  std::vector<int> order;
  if (word(i, "ORDER")) {
    if (!word(i + 1, "BY")) return SQL_ERR_SYNTAX;
    i += 2;
    std::vector<std::string> by;
    if (!names(by)) return SQL_ERR_SYNTAX;
    for (const auto& w : by) {
      int k = col_index(w);
      if (k < 0) return SQL_ERR_SYNTAX;
      order.push_back(k);
    }
  }
  // FOR BROWSE ACCESS is accepted and changes nothing in the query.
  if (word(i, "FOR")) {
    if (!(word(i + 1, "BROWSE") && word(i + 2, "ACCESS"))) return SQL_ERR_SYNTAX;
    i += 3;
  }
  // Whatever is left over, such as a clause in another order, is a syntax error.
  if (i != tk.size()) return SQL_ERR_SYNTAX;
  // Tested after the parsing, so a wrong statement gets its syntax error even when the data file
  // is refused.
  if (g_db.refused) return g_db.refused;
  // A table the catalog does not have is an error, not an empty result.
  if (!g_db.present.count({key, t->name})) return SQL_ERR_NO_TABLE;

  // Built from the table's own names only; values are bound.
  std::string q = "SELECT ";
  // sel may name a column twice; it is then returned twice.
  for (size_t k = 0; k < sel.size(); ++k) q += std::string(k ? ", " : "") + quoted(t->cols[size_t(sel[k])].name);
  q += std::string(" FROM ") + t->name + " WHERE CAT_ = ?1";
  // Parameter 1 is the catalog, so condition k is bound as k + 2: the first condition is ?2.
  for (size_t k = 0; k < conds.size(); ++k)
    q += " AND " + quoted(t->cols[size_t(conds[k].first)].name) + " = ?" + std::to_string(k + 2);
  q += " ORDER BY ";
  for (int k : order) q += quoted(t->cols[size_t(k)].name) + ", ";
  // Ends the list without a comma and keeps it from being empty when the statement has no ORDER
  // BY. Rows that are equal otherwise come in the order of the data file.
  q += "rowid";
  sqlite3_stmt* ps = nullptr;
  if (!g_db.db || sqlite3_prepare_v2(g_db.db, q.c_str(), -1, &ps, nullptr) != SQLITE_OK) return SQL_ERR_NO_CATALOG;
  std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> guard(ps, sqlite3_finalize);
  sqlite3_bind_text(ps, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  for (size_t k = 0; k < conds.size(); ++k) {
    const COLDEF& c = t->cols[size_t(conds[k].first)];
    int64_t n = 0;
    if (numeric(c.type)) {
      // This answer comes from the prepare itself, before the columns of st are filled.
      if (!number_of(conds[k].second, c.type, &n)) return SQL_NO_ROW;  // no number equals it
      sqlite3_bind_int64(ps, int(k + 2), n);
    } else {
      sqlite3_bind_text(ps, int(k + 2), conds[k].second.c_str(), -1, SQLITE_TRANSIENT);
    }
  }
  for (int k : sel) {
    const COLDEF& c = t->cols[size_t(k)];
    st.columns.push_back({std::string(t->name) + "." + c.name, c.type, c.length, 0});
  }
  std::vector<int32_t> offs;
  int32_t size = SQL_FETCH_LAYOUT(st, offs);
  // The whole result is read and encoded now, so a reload between two fetches does not disturb a
  // statement that is already prepared.
  while (sqlite3_step(ps) == SQLITE_ROW) {
    std::string row(static_cast<size_t>(size), '\0');
    std::string nulls(sel.size(), '0');
    for (size_t k = 0; k < sel.size(); ++k) {
      // The flag is set by position in the select list, and put_value still fills the column's
      // bytes.
      if (sqlite3_column_type(ps, int(k)) == SQLITE_NULL) nulls[k] = '1';
      put_value(row, offs[k], t->cols[size_t(sel[k])], ps, int(k));
    }
    st.rows.push_back(row);
    st.nulls.push_back(nulls);
  }
  return SQL_OK;
}

// Looks a file name up as a base table, an index or another entry of TABLES, in all loaded
// catalogs at once, since the query does not test CAT_. The name must be written exactly as in the
// data file. It returns 0 for a name that is not found, a table type not listed in the query, or a
// catalog that could not be loaded.
int16_t SQL_OBJECT_TYPE_OF(const std::string& full_name) {
  load();
  if (g_db.db == nullptr || g_db.refused != 0) return 0;
  static const char* const q =
      "SELECT 2 FROM BASETABS WHERE \"FILENAME\" = ?1 "
      "UNION ALL SELECT 4 FROM INDEXES WHERE \"FILENAME\" = ?1 "
      "UNION ALL SELECT CASE \"TABLETYPE\" WHEN 'TA' THEN 2 WHEN 'PV' THEN 5 WHEN 'SV' THEN 7 ELSE 0 END "
      "FROM TABLES WHERE \"TABLENAME\" = ?1 LIMIT 1";
  sqlite3_stmt* ps = nullptr;
  if (sqlite3_prepare_v2(g_db.db, q, -1, &ps, nullptr) != SQLITE_OK) return 0;
  sqlite3_bind_text(ps, 1, full_name.c_str(), -1, SQLITE_TRANSIENT);
  int16_t type = 0;
  // No row leaves the type at 0; the LIMIT covers the whole union, so one step is enough.
  if (sqlite3_step(ps) == SQLITE_ROW) type = static_cast<int16_t>(sqlite3_column_int(ps, 0));
  sqlite3_finalize(ps);
  return type;
}
