#include "platform/sql/sql.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

namespace {

struct COLDEF {
  const char* name;
  int16_t type;
  int16_t length;
};
struct TABLEDEF {
  const char* name;
  std::vector<COLDEF> cols;
};

// The catalog tables the listings read.
const std::vector<TABLEDEF>& tables() {
  static const std::vector<TABLEDEF> t = {
      {"CATALOGS", {{"CATALOGNAME", SQLT_VARCHAR, 36}, {"CATALOGVERSION", SQLT_SMALLINT, 2},
                    {"CREATETIME", SQLT_TIMESTAMP, 8}}},
      {"TABLES", {{"TABLENAME", SQLT_CHAR, 36}, {"TABLETYPE", SQLT_CHAR, 2}, {"CREATETIME", SQLT_TIMESTAMP, 8},
                  {"OWNERGROUP", SQLT_SMALLINT, 2}, {"OWNERUSER", SQLT_SMALLINT, 2}}},
      {"BASETABS", {{"TABLENAME", SQLT_CHAR, 36}, {"ROWCOUNT", SQLT_LARGEINT, 8}}},
      {"FILES", {{"FILENAME", SQLT_CHAR, 36}, {"FILETYPE", SQLT_CHAR, 2}, {"AUDITED", SQLT_CHAR, 1}}},
      {"INDEXES", {{"TABLENAME", SQLT_CHAR, 36}, {"INDEXNAME", SQLT_CHAR, 36}, {"KEYTAG", SQLT_SMALLINT, 2}}},
      {"PARTNS", {{"FILENAME", SQLT_CHAR, 36}, {"PARTNNAME", SQLT_CHAR, 36}}},
      {"PROGRAMS", {{"PROGRAMNAME", SQLT_CHAR, 36}, {"VALID", SQLT_CHAR, 1}}},
      {"USAGES", {{"USINGOBJNAME", SQLT_CHAR, 36}, {"USEDOBJNAME", SQLT_CHAR, 36}}},
  };
  return t;
}

const TABLEDEF* find_table(const std::string& n) {
  for (const auto& t : tables())
    if (n == t.name) return &t;
  return nullptr;
}

bool numeric(int16_t type) { return type >= 130 && type != SQLT_VARCHAR; }

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A catalog name in one form: the full subvolume name with its node.
bool catalog_key(const std::string& name, std::string& key) {
  char full[FILENAME_MAXLEN + 1];
  int16_t n = 0, count = 0, kind = 0;
  std::string u = upper(name);
  if (u.empty() || u.size() > FILENAME_MAXLEN) return false;
  if (FILENAME_SCAN_(u.data(), static_cast<int16_t>(u.size()), &count, &kind, nullptr, FILENAME_SCAN_SUBVOL) != 0 ||
      count != static_cast<int16_t>(u.size()) || kind != 0)
    return false;
  if (FILENAME_RESOLVE_(u.data(), count, full, FILENAME_MAXLEN, &n, FILENAME_RESOLVE_SUBVOL) != 0) return false;
  key.assign(full, static_cast<size_t>(n));
  return true;
}

struct DB {
  sqlite3* db = nullptr;
  bool loaded = false;
  bool has_system = false;
  std::string system_catalog;
  ~DB() {
    if (db) sqlite3_close(db);
  }
};
DB g_db;

void exec(const std::string& s) { sqlite3_exec(g_db.db, s.c_str(), nullptr, nullptr, nullptr); }

void load() {
  if (g_db.loaded) return;
  if (g_db.db) sqlite3_close(g_db.db);
  g_db.db = nullptr;
  g_db.has_system = false;
  g_db.system_catalog.clear();
  g_db.loaded = true;
  if (sqlite3_open(":memory:", &g_db.db) != SQLITE_OK) return;
  for (const auto& t : tables()) {
    std::string s = std::string("CREATE TABLE ") + t.name + " (CAT_ TEXT";
    for (const auto& c : t.cols) s += std::string(", ") + c.name + (numeric(c.type) ? " INTEGER" : " TEXT");
    exec(s + ")");
  }
  std::ifstream in(NODE_CURRENT().root + "/sql/catalog.data");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ls(line);
    std::string kw, cat, table;
    ls >> kw;
    if (kw == "SYSTEM-CATALOG") {
      ls >> cat;
      std::string key;
      if (catalog_key(cat, key)) {
        g_db.system_catalog = key;
        g_db.has_system = true;
      }
      continue;
    }
    if (kw != "ROW") continue;
    ls >> cat >> table;
    std::string rest;
    std::getline(ls, rest);
    size_t b = rest.find_first_not_of(' ');
    rest = b == std::string::npos ? "" : rest.substr(b);
    const TABLEDEF* t = find_table(upper(table));
    std::string key;
    if (!t || !catalog_key(cat, key)) continue;
    std::vector<std::string> vals;
    size_t p = 0;
    while (true) {
      size_t q = rest.find('|', p);
      vals.push_back(rest.substr(p, q == std::string::npos ? std::string::npos : q - p));
      if (q == std::string::npos) break;
      p = q + 1;
    }
    if (vals.size() != t->cols.size()) continue;
    std::string s = std::string("INSERT INTO ") + t->name + " VALUES (?1";
    for (size_t i = 0; i < vals.size(); ++i) s += ", ?" + std::to_string(i + 2);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(g_db.db, (s + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) continue;
    sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    for (size_t i = 0; i < vals.size(); ++i) {
      if (numeric(t->cols[i].type))
        sqlite3_bind_int64(st, int(i + 2), std::strtoll(vals[i].c_str(), nullptr, 10));
      else
        sqlite3_bind_text(st, int(i + 2), vals[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(st);
    sqlite3_finalize(st);
  }
}

// Tokens of a statement: words (names), string literals, punctuation.
struct TOKEN {
  enum { WORD, LITERAL, PUNCT } kind;
  std::string text;
};

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '\\' || c == '.' || c == '_' || c == '#' ||
         c == '^' || c == '-';
}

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
  std::string v = t ? reinterpret_cast<const char*>(t) : "";
  if (v.size() > static_cast<size_t>(c.length)) v.resize(static_cast<size_t>(c.length));
  if (c.type == SQLT_VARCHAR) {
    be_put_i16(p, 0, static_cast<int16_t>(v.size()));
    std::memcpy(p + 2, v.data(), v.size());
  } else {
    std::memset(p, ' ', static_cast<size_t>(c.length));
    std::memcpy(p, v.data(), v.size());
  }
}

int32_t place(const COLDEF& c) {
  int32_t n = c.length + (c.type == SQLT_VARCHAR ? 2 : 0);
  return n + (n & 1);
}

}  // namespace

void SQL_CATALOG_RELOAD() { g_db.loaded = false; }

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

int16_t SQL_FETCH(SQL_STMT& st, std::string& row) {
  if (st.next >= st.rows.size()) return SQL_NO_ROW;
  row = st.rows[st.next++];
  return SQL_OK;
}

int16_t SQL_PREPARE(const char* text, int16_t length, SQL_STMT& st) {
  st = SQL_STMT();
  if (length < 0 || length > 1024) return SQL_ERR_SYNTAX;
  load();
  std::string s(text, static_cast<size_t>(length));
  std::vector<TOKEN> tk;
  if (!tokenize(s, tk)) return SQL_ERR_SYNTAX;
  auto word = [&](size_t i, const char* w) { return i < tk.size() && tk[i].kind == TOKEN::WORD && upper(tk[i].text) == w; };
  if (tk.size() == 4 && word(0, "GET") && word(1, "CATALOG") && word(2, "OF") && word(3, "SYSTEM")) {
    if (!g_db.has_system) return SQL_ERR_NO_CATALOG;
    COLDEF c{"CATALOGNAME", SQLT_CHAR, 36};
    st.columns.push_back({"CATALOGNAME", c.type, c.length, 0});
    std::string row(static_cast<size_t>(place(c)), ' ');
    std::memcpy(&row[0], g_db.system_catalog.data(), std::min<size_t>(36, g_db.system_catalog.size()));
    st.rows.push_back(row);
    return SQL_OK;
  }
  if (!word(0, "SELECT")) return SQL_ERR_SYNTAX;
  size_t i = 1;
  std::vector<std::string> wanted;
  bool all = false;
  if (i < tk.size() && tk[i].kind == TOKEN::PUNCT && tk[i].text == "*") {
    all = true;
    ++i;
  } else {
    while (true) {
      if (i >= tk.size() || tk[i].kind != TOKEN::WORD) return SQL_ERR_SYNTAX;
      wanted.push_back(upper(tk[i++].text));
      if (i < tk.size() && tk[i].kind == TOKEN::PUNCT && tk[i].text == ",") {
        ++i;
        continue;
      }
      break;
    }
  }
  if (!word(i, "FROM") || i + 1 >= tk.size() || tk[i + 1].kind != TOKEN::WORD) return SQL_ERR_SYNTAX;
  std::string target = tk[i + 1].text;
  i += 2;
  size_t dot = target.rfind('.');
  if (dot == std::string::npos) return SQL_ERR_SYNTAX;
  std::string key;
  if (!catalog_key(target.substr(0, dot), key)) return SQL_ERR_SYNTAX;
  const TABLEDEF* t = find_table(upper(target.substr(dot + 1)));
  if (!t) return SQL_ERR_SYNTAX;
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
      if (i + 2 >= tk.size() || tk[i].kind != TOKEN::WORD || tk[i + 1].text != "=" ||
          tk[i + 1].kind != TOKEN::PUNCT || tk[i + 2].kind != TOKEN::LITERAL)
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
  if (word(i, "FOR")) {
    if (!(word(i + 1, "BROWSE") && word(i + 2, "ACCESS"))) return SQL_ERR_SYNTAX;
    i += 3;
  }
  if (i != tk.size()) return SQL_ERR_SYNTAX;

  // Built from the table's own names only; values are bound.
  std::string q = "SELECT ";
  for (size_t k = 0; k < sel.size(); ++k) q += std::string(k ? ", " : "") + t->cols[size_t(sel[k])].name;
  q += std::string(" FROM ") + t->name + " WHERE CAT_ = ?1";
  for (size_t k = 0; k < conds.size(); ++k)
    q += std::string(" AND ") + t->cols[size_t(conds[k].first)].name + " = ?" + std::to_string(k + 2);
  q += " ORDER BY rowid";
  sqlite3_stmt* ps = nullptr;
  if (!g_db.db || sqlite3_prepare_v2(g_db.db, q.c_str(), -1, &ps, nullptr) != SQLITE_OK) return SQL_ERR_NO_CATALOG;
  sqlite3_bind_text(ps, 1, key.c_str(), -1, SQLITE_TRANSIENT);
  for (size_t k = 0; k < conds.size(); ++k) {
    const COLDEF& c = t->cols[size_t(conds[k].first)];
    if (numeric(c.type))
      sqlite3_bind_int64(ps, int(k + 2), std::strtoll(conds[k].second.c_str(), nullptr, 10));
    else
      sqlite3_bind_text(ps, int(k + 2), conds[k].second.c_str(), -1, SQLITE_TRANSIENT);
  }
  for (int k : sel) {
    const COLDEF& c = t->cols[size_t(k)];
    st.columns.push_back({std::string(t->name) + "." + c.name, c.type, c.length, 0});
  }
  std::vector<int32_t> offs;
  int32_t size = SQL_FETCH_LAYOUT(st, offs);
  while (sqlite3_step(ps) == SQLITE_ROW) {
    std::string row(static_cast<size_t>(size), '\0');
    for (size_t k = 0; k < sel.size(); ++k) put_value(row, offs[k], t->cols[size_t(sel[k])], ps, int(k));
    st.rows.push_back(row);
  }
  sqlite3_finalize(ps);
  return SQL_OK;
}
