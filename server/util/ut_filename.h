// File and process names of the server: conversions between the external
// text, the 12-word and 32-byte internal forms and OSS paths, local forms,
// pattern completion, name tests, the names of the server's Measure data
// files, one item of an entity list, and the byte and text routines the name
// procedures share.
//
// Texts are at most 47 characters. Results are platform error numbers (0 =
// done, 13 = not a valid name) unless a routine says otherwise; tests give
// -1 (true) or 0 (false).
#pragma once

#include <cstdint>

#include "util/ut_item.h"

// What start-up records about the server (set once; the defaults come from
// the node and the process defaults).
void UT_NAMES_SET_LOCAL_NODE(const char* name, int16_t length);  // "\NODE"
// The server's default location, 16 bytes: volume and subvolume, 8 each.
void UT_NAMES_SET_DEFAULT_LOCATION(const uint8_t location[16]);
void UT_NAMES_SET_SERVER_SUBVOL(const char* subvol, int16_t length);
// The server's own process name ("$KAVO") and CPU.
void UT_NAMES_SET_PROCESS(const char* name, int16_t length, int16_t cpu);
// Forgets what was set (tests).
void UT_NAMES_RESET();
// Whether a named process runs, with its CPU and PIN (-1 when it does); the
// default is UT_PROCESS_LOOKUP, as for the item lists.
UT_ITEM_PROCESS_LOOKUP UT_NAMES_SET_PROCESS_LOOKUP(UT_ITEM_PROCESS_LOOKUP fn);

// Conversions.
int16_t UT_FILENAME_LOCALIFPOSSIBLE(char* name, int16_t maximum, int16_t* length = nullptr);
int16_t UT_FILENAME_RESOLVE(char* name, int16_t maximum, int16_t* length, int16_t patterns);
int16_t UT_FILENAME_RESOLVE_SUBVOL(char* name, int16_t maximum, int16_t* length, int16_t patterns);
int16_t UT_FILENAME_PATTERN_TO_FULL(char* name, int16_t maximum, int16_t* length);
void UT_FILENAME_REMOVE_SEQNO(char* name, int16_t maximum, int16_t* length);
int16_t UT_FILENAME_GET_PROCESS_NAME(const char* text, int16_t length, char* out, int16_t maximum,
                                     int16_t* out_length);
int16_t UT_FILENAME_TO_OLDFILENAME(const char* name, int16_t length, char* out, int16_t maximum);
int16_t UT_FILENAME_TO_OLDLOCAL(const char* name, int16_t length, uint8_t out[24]);
int16_t UT_OLDFILENAME_TO_FILENAME_LOC(const uint8_t internal[24], char* out, int16_t maximum = 0,
                                       int16_t* out_length = nullptr);
int16_t UT_FILENAME_TO_PATHNAME_OLD(const uint8_t internal[24], char* out, int16_t maximum,
                                    int16_t* out_length = nullptr);
int16_t UT_EXTRACT_OSS_PATH_NAME_LAST(const char* name, int16_t length, char* last = nullptr,
                                      int16_t last_maximum = 0, int16_t* last_length = nullptr,
                                      char* tail = nullptr, int16_t tail_maximum = 0,
                                      int16_t* tail_length = nullptr);
int16_t UT_FNAME32COLLAPSE_LOC(const uint8_t internal[32], char* out, int16_t maximum = 0,
                               int16_t* out_length = nullptr);
int16_t UT_FNAME32EXPAND(const char* name, int16_t length, uint8_t internal[32]);
int16_t UT_QUALIFY_TO_KAVO_SUBVOL(char* name, int16_t maximum, int16_t* length);

// Measure data file names: kind 2 the master measurement ("DCPUS"), 3 a CPU
// collector ("DCPU" and the CPU in two digits), any other a request
// measurement ("D", a sequence number 01 to FF in hexadecimal that starts
// again at 01, and the characters after the '$' of the process's name: the
// one set by UT_NAMES_SET_PROCESS, else the process's own; a process with
// no name of one to five characters takes its pid in five base-36 digits,
// so no two processes of a node make the same name).
enum : int16_t { UT_MEASF_MASTER = 2, UT_MEASF_CPU = 3, UT_MEASF_REQUEST = 4 };
void UT_GENERATE_MEASF_NAME(int16_t kind, uint8_t out[24]);
void UT_MEASF_SEQUENCE_RESET();  // tests

// Tests.
int16_t UT_FILENAME_EXACT(const char* name, int16_t length);
int16_t UT_IN_SAME_SUBVOL(const char* name1, int16_t length1, const char* name2, int16_t length2);
int16_t UT_TEMPORARY_FILE_NAME(const char* name, int16_t length);

// Byte and text routines.
void UT_FILL_BYTE(void* destination, int16_t count, uint8_t value);
int16_t UT_FIND_ACTUAL_LENGTH(const char* text, int16_t length);
int16_t UT_FIND_LENGTH_LIMIT(const char* text, uint16_t limit);
void UT_FILTER(char* text, int16_t length);
void UT_FILTER_NULL(char* text, int16_t length);

// One item of an entity list ("+$DATA.SUB.F1 -2,34 $*.*.*").
enum : int16_t { UT_ENTITY_ALL_VOLUMES = 52, UT_ENTITY_NAMED = 53 };
struct UT_ENTITY_SPEC {
  int16_t length;
  char name[47];
};
struct UT_ENTITY_NAME {
  int16_t length;
  char name[47];
};
struct UT_NEXT_FILENAME_OPT {
  int16_t* cpupin_result = nullptr;  // the item as CPU,PIN: -1 when it is one
  int16_t* item_cpu = nullptr;
  int16_t* item_pin = nullptr;
  int16_t* qual_cpu_result = nullptr;  // the qualifier as a CPU
  int16_t* qual_cpu = nullptr;
  int16_t* qual_cpupin_result = nullptr;  // the qualifier as a CPU,PIN (or a running process)
  int16_t* qual_pcpu = nullptr;
  int16_t* qual_ppin = nullptr;
  int16_t* qual_file_result = nullptr;  // -1 when the qualifier is a file name
  UT_ENTITY_NAME* qual_file = nullptr;
};
int16_t UT_GET_NEXT_FILENAME(UT_ENTITY_SPEC& spec, int16_t& kind, int16_t& error, int16_t& position,
                             const char* text, int16_t text_length, int16_t all_volumes, int16_t patterns,
                             int16_t& found, UT_ENTITY_NAME& item, int16_t& sign,
                             const UT_NEXT_FILENAME_OPT* opt = nullptr);
