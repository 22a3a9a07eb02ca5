// Catalog queries.
#include "util/ut_sql.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/names/names.h"
#include "platform/sql/sql.h"
#include "platform/time/time.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_time.h"

namespace {
// In a row block each entry is followed directly by its column's data, so this is the distance
// from an entry to its data.
constexpr int kEntry = static_cast<int>(sizeof(UT_SQL_ENTRY));
int32_t even(int32_t n) { return n + (n & 1); }
// Values of these types begin with a 2-byte big-endian length.
bool varchar(int16_t t) { return t >= 64 && t <= 66; }
}  // namespace

// The stored length is held between 0 and the declared one: with 10 declared, a stored 3 gives 3,
// 12 gives 10 and -1 gives 0. The data is read only for the varchar types.
int16_t sql_data_length_actual(int16_t type, int16_t declared, const char* data, int16_t* prefix_length) {
  if (varchar(type)) {
    *prefix_length = 2;
    int16_t n = be_get_i16(reinterpret_cast<const uint8_t*>(data), 0);
    return n < 0 ? 0 : (n > declared ? declared : n);
  }
  *prefix_length = 0;
  return declared;
}

// The space reserved for a column in a row block. It is enough because the actual length never
// exceeds the declared one.
int16_t sql_data_length_maximum(int16_t type, int16_t declared) { return declared; }

// Each fetched row becomes one allocated block of entries. Entries in a row are linked by
// next_entry, and rows by next_row of their first entry. The caller owns the list and frees it
// with sql_execute_select_release.
int16_t sql_execute_select(const char* statement, int16_t length, const char* selection, int16_t selection_length,
                           UT_SQL_ENTRY** head) {
  *head = nullptr;
  // Checked before the copy, as the statement goes into a fixed 1024-byte area.
  if (length < 0 || length > 1024 || selection_length < 0) return SQL_ERR_SYNTAX;
  char text[1024];
  std::memset(text, ' ', sizeof text);
  std::memcpy(text, statement, static_cast<size_t>(length));
  SQL_STMT st;
  int16_t e = SQL_PREPARE(text, static_cast<int16_t>(UT_FIND_ACTUAL_LENGTH(text, 1024)), st);
  if (e != SQL_OK) return e;
  if (st.columns.size() > 100) return SQL_ERR_SYNTAX;
  std::vector<int32_t> offs;
  SQL_FETCH_LAYOUT(st, offs);
  int32_t declared = 0;
  for (const auto& c : st.columns) declared += c.length;
  if (declared > 4000) return SQL_ERR_SYNTAX;
  // The selection: -1 for a name that matches no column.
  std::vector<int> sel;
  if (selection_length == 0) {
    for (size_t k = 0; k < st.columns.size(); ++k) sel.push_back(static_cast<int>(k));
  } else {
    std::string s(selection, static_cast<size_t>(selection_length));
    size_t p = 0;
    // The <= lets a trailing comma produce one last, empty name. Each name between commas gives an
    // entry, matched or not, so the entries keep the order and number of the selection.
    while (p <= s.size()) {
      size_t q = s.find(',', p);
      std::string n = s.substr(p, q == std::string::npos ? std::string::npos : q - p);
      int found = -1;
      for (size_t k = 0; k < st.columns.size(); ++k) {
        std::string cn = st.columns[k].name;
        if (!cn.empty() && cn.back() == ' ') cn.pop_back();
        if (cn == n) {
          found = static_cast<int>(k);
          break;
        }
      }
      sel.push_back(found);
      if (sel.size() > 100) return SQL_ERR_SYNTAX;
      if (q == std::string::npos) break;
      p = q + 1;
    }
  }
  int32_t row_size = 0;
  // Must add up exactly as the fill loop below advances: columns of 5 and 8 bytes take kEntry + 6
  // and kEntry + 8, and an unmatched name takes kEntry alone.
  for (int k : sel) row_size += kEntry + (k < 0 ? 0 : even(sql_data_length_maximum(st.columns[size_t(k)].type,
                                                                                   st.columns[size_t(k)].length)));
  row_size = even(row_size);
  std::string row, nulls;
  UT_SQL_ENTRY* last = nullptr;
  int16_t status;
  while ((status = SQL_FETCH(st, row, &nulls)) == SQL_OK) {
    // The zero fill matters: an unmatched name keeps found 0 and a null data pointer, and next_row
    // stays null in the last row.
    char* block = static_cast<char*>(std::calloc(1, static_cast<size_t>(row_size ? row_size : kEntry)));
    if (!block) return SQL_ERR_NO_CATALOG;
    char* at = block;
    for (int k : sel) {
      UT_SQL_ENTRY* en = reinterpret_cast<UT_SQL_ENTRY*>(at);
      int32_t used = kEntry;
      if (k >= 0) {
        const SQL_COLUMN& c = st.columns[size_t(k)];
        const char* src = row.data() + offs[size_t(k)];
        int16_t prefix = 0;
        en->found = nulls.size() > size_t(k) && nulls[size_t(k)] == '1' ? 0 : -1;  // a null is absent
        en->type = c.type;
        en->length = sql_data_length_actual(c.type, c.length, src, &prefix);
        en->scale = c.scale;
        en->data = at + kEntry;
        std::memcpy(en->data, src + prefix, static_cast<size_t>(en->length));
        // Advances by the declared length, not the actual one, so entries sit at the same offsets
        // in every row.
        used += even(c.length);
      }
      at += used;
      // Set for the last entry too, where it points just past the row's data and not to null. Code
      // that walks a row has to know its number of columns.
      en->next_entry = reinterpret_cast<UT_SQL_ENTRY*>(at);
    }
    UT_SQL_ENTRY* first = reinterpret_cast<UT_SQL_ENTRY*>(block);
    if (last) last->next_row = first;
    else *head = first;
    last = first;
  }
  // Any row at all gives SQL_OK; the status that ended the fetching is returned only for an empty
  // list.
  return *head ? int16_t{SQL_OK} : status;
}

void sql_execute_select_release(UT_SQL_ENTRY** head) {
  UT_SQL_ENTRY* r = *head;
  while (r) {
    // Read before the block is freed, since the link lies inside it. The entries and data of the
    // row go with the same block.
    UT_SQL_ENTRY* next = r->next_row;
    std::free(r);
    r = next;
  }
  *head = nullptr;
}

// Writes one column and moves the cursor to the next. An absent value still moves the cursor but
// leaves the field as it was, so the caller fills the field beforehand.
void UT_SQL_OUTPUT_STD(UT_SQL_ENTRY** cursor, char* field, int16_t field_length, int16_t format, int16_t option) {
  UT_SQL_ENTRY* e = *cursor;
  if (!e) return;
  *cursor = e->next_entry;
  if (e->found == 0) return;
  int16_t f = format == UT_SQL_FORMAT_DEFAULT ? e->type : format;
  const uint8_t* d = reinterpret_cast<const uint8_t*>(e->data);
  switch (f) {
    case 0: case 1: case 64: case 65: {
      int16_t n = e->length < field_length ? e->length : field_length;
      std::memcpy(field, e->data, static_cast<size_t>(n < 0 ? 0 : n));
      break;
    }
    case 130: {
      int16_t v = be_get_i16(d, 0);
      // Option 1 leaves the field untouched for a negative value; formats 132 and 134 do the same.
      if (!(option == 1 && v < 0)) UT_H16OUT(field, v, field_length);
      break;
    }
    case 131: UT_H16OUT(field, be_get_i16(d, 0), field_length); break;
    case 132: {
      int32_t v = be_get_i32(d, 0);
      if (!(option == 1 && v < 0)) UT_H32OUT(field, v, field_length);
      break;
    }
    case 133: UT_H32OUT(field, be_get_i32(d, 0), field_length); break;
    case 134: {
      int64_t v = be_get_i64(d, 0);
      if (!(option == 1 && v < 0)) UT_H64OUT(field, v, field_length);
      break;
    }
    case 192: {
      int64_t ts = be_get_i64(d, 0);
      // A zero timestamp leaves the field as it is. The field's length is not passed on, so the
      // field must have room for the whole date and time.
      if (ts != 0) {
        int16_t err = 0;
        int64_t local = CONVERTTIMESTAMP(ts, 0, -1, &err);
        UT_KAVO_DATETIME_SET(local, field);
      }
      break;
    }
    case 1001: {
      // This format uses two columns, group and user, and moves the cursor past both. Group 255
      // and user 3 combine to 0xFF03; an absent user counts as 0.
      UT_SQL_ENTRY* u = e->next_entry;
      *cursor = u ? u->next_entry : u;
      int16_t group = be_get_i16(d, 0);
      int16_t user = (u && u->found) ? be_get_i16(reinterpret_cast<const uint8_t*>(u->data), 0) : 0;
      UT_FORMAT_USERID(static_cast<uint16_t>(((group & 0xFF) << 8) | (user & 0xFF)), field, field_length);
      break;
    }
    case 1002: {
      int16_t v = be_get_i16(d, 0);
      if (v > 0) UT_H16OUT(field, v, field_length);
      break;
    }
    case 1003:
      if (e->length > 0 && e->data[0] == 'Y') {
        int16_t n = e->length < field_length ? e->length : field_length;
        std::memcpy(field, e->data, static_cast<size_t>(n));
      }
      break;
    default: break;
  }
}

// True with *head null means there are no catalogs; false means an error, given in *sql_status.
// The first query finds the system catalog, whose name is built into the second.
int16_t UT_SQLMP_LIST_OF_CATALOGS(UT_SQL_ENTRY** head, int16_t* sql_status) {
  *head = nullptr;
  *sql_status = 0;
  UT_SQL_ENTRY* sys = nullptr;
  const char get[] = "get catalog of system";
  int16_t e = sql_execute_select(get, sizeof get - 1, "", 0, &sys);
  if (e == SQL_NO_ROW || e == SQL_ERR_NO_CATALOG) return -1;  // no catalog: an empty list
  if (e != SQL_OK) {
    *sql_status = e;
    return 0;
  }
  std::string text = "select * from " + std::string(sys->data, static_cast<size_t>(UT_FIND_ACTUAL_LENGTH(
                                                                      sys->data, sys->length))) +
                     ".catalogs for browse access";
  // Released only after the text is built, because the catalog name is read from this row.
  sql_execute_select_release(&sys);
  const char sel[] = "CATALOGS.CATALOGNAME";
  e = sql_execute_select(text.data(), static_cast<int16_t>(text.size()), sel, sizeof sel - 1, head);
  if (e == SQL_NO_ROW) return -1;
  if (e != SQL_OK) {
    *sql_status = e;
    return 0;
  }
  return -1;
}

int16_t UT_SQL_CHECK_NAME(const char* name, int16_t length) {
  if (length < 1 || length > FILENAME_MAXLEN) return 0;
  int16_t count = 0, kind = 1;
  if (FILENAME_SCAN_(name, length, &count, &kind, nullptr, FILENAME_SCAN_SUBVOL) != 0) return 0;
  // The scan has to cover the whole text, so a valid name followed by other characters is refused.
  return (count == length && kind == 0) ? -1 : 0;
}

// Quotes inside the value are doubled: A'B becomes 'A''B', 6 bytes for 3. The text must have room
// for 1024 bytes, the longest statement sql_execute_select takes. If the literal would pass that
// limit, 0 is returned and neither the text nor its length changes.
int16_t UT_SQL_APPEND_LITERAL(char* text, int16_t* text_length, const char* value, int16_t value_length) {
  std::string lit = "'";
  for (int16_t i = 0; i < value_length; ++i) {
    lit.push_back(value[i]);
    if (value[i] == '\'') lit.push_back('\'');
  }
  lit.push_back('\'');
  if (*text_length + static_cast<int32_t>(lit.size()) > 1024) return 0;
  std::memcpy(text + *text_length, lit.data(), lit.size());
  *text_length = static_cast<int16_t>(*text_length + lit.size());
  return -1;
}
