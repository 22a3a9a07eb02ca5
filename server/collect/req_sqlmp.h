// SQL/MP catalog browsing in a general server: 308 the catalogs of the
// system catalog, 309 tables, 310 base tables, 311 files, 312 partitions,
// 313 indexes, 315 programs and 316 usages of every catalog that matches the
// request's catalog pattern, one catalog row per block, and 314 the node's
// SQL/MP version. The catalogs are read through the dynamic SELECT of the
// utilities (util/ut_sql.h) with browse access.
//
// Handler results are the general server's: 1 no block could be set up, 3
// the final block (the context is released), 5 a block and more to come, 9
// run again at once (a row or a catalog that does not match, an empty
// catalog).
#pragma once

#include <cstdint>

#include "util/ut_sql.h"
#include "wire/wire_header.h"

// The request context's data area of every SQL/MP handler. The result
// lists are rows of this process; CONTEXT_SQLMP_CLEANUP releases them when
// the context goes (final block, response count or idle release).
struct CONTEXT_SQLMP {
  int32_t io_counter;
  int16_t column_list_length;
  char column_list[1000];  // TABLE.COLUMN,... the query returns, in order
  int16_t statement_length;
  char statement[1000];
  UT_SQL_ENTRY* catalogs;         // the list of catalogs (308: the CATALOGS rows)
  UT_SQL_ENTRY* next_catalog;     // in that list
  UT_SQL_ENTRY* current_catalog;  // in that list
  UT_SQL_ENTRY* result;           // rows of the current catalog's query
  UT_SQL_ENTRY* current_row;      // the next row to deliver
  UT_SQL_ENTRY* versions;         // 308: the VERSIONS rows of one check
  int16_t selector;               // 316
  int16_t catalog_pattern_length;
  char catalog_pattern[48];  // resolved to the subvolume level
  int16_t object_pattern_length;
  char object_pattern[48];  // resolved
  int16_t catalog_length;
  char catalog[48];  // the current catalog, full name
};

void CONTEXT_SQLMP_CLEANUP(void* context_data);

int16_t KAVO_LIST_SQLMP_CATALOG_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                    char* block, int16_t* block_length);
int16_t KAVO_LIST_SQLMP_TABLES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length);
int16_t KAVO_LIST_SQLMP_BASETABS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                     char* block, int16_t* block_length);
int16_t KAVO_LIST_SQLMP_FILES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                  char* block, int16_t* block_length);
int16_t KAVO_LIST_SQLMP_PARTNS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length);
int16_t KAVO_LIST_SQLMP_INDEXES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                    char* block, int16_t* block_length);
int16_t KAVO_SQLMP_INFO_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                            int16_t* block_length);
int16_t KAVO_LIST_SQLMP_PROGRAMS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                     char* block, int16_t* block_length);
int16_t KAVO_LIST_SQLMP_USAGES_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                   char* block, int16_t* block_length);
