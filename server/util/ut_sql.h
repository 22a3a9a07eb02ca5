// Catalog queries: one engine that runs a statement and returns its rows
// as chains of self-describing column entries, the writer of one entry
// into a reply field, the list of catalogs, and the checks that let a
// name from a client into a statement text.
#pragma once

#include <cstdint>

// One column entry. A row is one block holding one entry per selected
// column, each followed by its data (padded to an even length). Addresses
// are native: the list never leaves the process.
struct UT_SQL_ENTRY {
  UT_SQL_ENTRY* next_row;    // in the row's first entry; else nullptr
  UT_SQL_ENTRY* next_entry;  // the next entry of the row (past the last: the row's end)
  int16_t found;             // -1 when the column is in the result
  int16_t type;
  int16_t length;            // actual length for VARCHAR types 64-66
  int16_t scale;
  char* data;
};

int16_t sql_execute_select(const char* statement, int16_t length, const char* selection, int16_t selection_length,
                           UT_SQL_ENTRY** head);
void sql_execute_select_release(UT_SQL_ENTRY** head);
int16_t sql_data_length_actual(int16_t type, int16_t declared, const char* data, int16_t* prefix_length);
int16_t sql_data_length_maximum(int16_t type, int16_t declared);

constexpr int16_t UT_SQL_FORMAT_DEFAULT = -32768;
void UT_SQL_OUTPUT_STD(UT_SQL_ENTRY** cursor, char* field, int16_t field_length,
                       int16_t format = UT_SQL_FORMAT_DEFAULT, int16_t option = 0);

// -1 with the catalogs (column CATALOGS.CATALOGNAME), empty when the system
// has none; 0 with the SQL status of the failing step in *sql_status (the
// caller answers error 50, source 10 with it).
int16_t UT_SQLMP_LIST_OF_CATALOGS(UT_SQL_ENTRY** head, int16_t* sql_status);

// A name from a client, checked before it goes into a statement text: -1
// when it is a valid file-system name (node, volume, subvolume, file of the
// allowed characters; no pattern), else 0.
int16_t UT_SQL_CHECK_NAME(const char* name, int16_t length);
// Appends a value as an SQL string literal (each quote doubled) to the text;
// 0 (nothing appended) when the text would pass 1024 bytes.
int16_t UT_SQL_APPEND_LITERAL(char* text, int16_t* text_length, const char* value, int16_t value_length);
