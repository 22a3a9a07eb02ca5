// Process information of the server: a process handle for a process named by
// text ("$KAVO", "\NODE.$KAVO", "2,123", "\NODE.2,123"), process names by CPU
// and PIN, ancestors and mothers, state and type texts, the fixed attribute
// sets of the process screens and the multi-process search of the process
// status listing.
//
// Results are platform error numbers (0 = success) unless a routine says
// -1 (true) / 0 (false). Texts are cut to the caller's maximum; a returned
// length is the number of bytes copied. Records are big-endian words, as the
// platform gives its attribute values.
#pragma once

#include <cstdint>

constexpr int UT_PHANDLE_WORDS = 10;
constexpr int UT_PROCSUMMARY_LEN = 44;   // UT_PROCESSINFO_TYPE_1
constexpr int UT_PROCSTATUS_LEN = 328;   // UT_PROCESSINFO_TYPE_3, one process
constexpr int UT_PROCSTATUS_MAX = 49;    // records per batch

// Process status record offsets (bytes).
enum : int {
  UT_PS_FIXED = 0,     // 66 words
  UT_PS_PIN_WORD = 12,
  UT_PS_PAGES_WORD = 36,
  UT_PS_PROGRAM = 132,  // int16 length + 48 bytes
  UT_PS_HOMETERM = 182, // int16 length + 48 bytes
  UT_PS_LOGIN = 232,    // int16 length + 32 bytes
  UT_PS_FURTHER = 266,  // 31 words
};

// Whether the later releases' attributes are asked for (the server
// configuration's D48-OR-LATER flag); off until start-up sets it.
void UT_PROCINFO_SET_D48(bool on);

// Name and handle lookups.
int16_t UT_CPUPINNAME_TO_PROCESSHANDLE(const char* text, int16_t length, int16_t* handle,
                                       int16_t* backup_handle = nullptr);
int16_t UT_PROCESS_GETINFOLIST_ITEM(const int16_t* cpu, const int16_t* pin, const char* node, int16_t node_length,
                                    const int16_t* handle, const char* text, int16_t text_length, int16_t attribute,
                                    int16_t* values, int16_t max_words, int16_t* values_words = nullptr);
int16_t UT_PROCESSINFO_TYPE_5(const char* name, int16_t length, int16_t& cpu, int16_t& pin);
int16_t UT_PROCESS_RUNNING(const char* name, int16_t length, int64_t* sequence = nullptr);
int16_t UT_PROCESS_NAME_SCAN(const char* text, int16_t length);
int16_t UT_PROCESS_STOP(const char* name, int16_t length);
int16_t UT_PROCESSHANDLE_TO_PROCESSNAME(const int16_t* handle, char* out = nullptr, int16_t maximum = 0,
                                        int16_t* out_length = nullptr);
// The name of the calling process; a refusal of the platform is logged and
// ends the process.
void UT_PROCESS_NAME4(char* out, int16_t maximum, int16_t* out_length = nullptr);

// Process names for figures measured by CPU and PIN.
int16_t UT_PROCESS_NAME(int16_t cpu, int16_t pin, const char* node, int16_t node_length, char* out, int16_t maximum,
                        int16_t* out_length = nullptr, int16_t* time_given = nullptr, int64_t* created = nullptr);
void UT_PROCESS_NAME2(int16_t cpu, int16_t pin, const char* node, int16_t node_length, int64_t time, char* out,
                      int16_t maximum, int16_t* out_length = nullptr);
void UT_PROCESS_NAME3(const int16_t* cpu, const int16_t* pin, const char* node, int16_t node_length, const char* name,
                      int16_t name_length, char* out, int16_t maximum, int16_t* out_length = nullptr);
int16_t UT_REFORMAT_CPUPIN(const char* text, int16_t length, char* out, int16_t maximum, int16_t& out_length);
void UT_PROCESS_TYPE(int16_t type, char& out);
void UT_PRIMARYBACKUP(int16_t first, int16_t second, char& out);
void UT_BACKUP(int16_t first, int16_t second, char& out);
void UT_PROCESS_STATE_ASCII(int16_t state, char* out, int16_t maximum, int16_t* out_length = nullptr);
void UT_PROCESS_STATE_ASCII_CHAR(int16_t state, char out[2]);

// Ancestors (here: the creator) and mothers.
int16_t UT_PROCESSINFO_ANCESTOR(const char* name, int16_t length, char* out, int16_t maximum, int16_t& out_length);
int16_t UT_PROCESSINFO_ANCESTOR_NS(const char* name, int16_t length, char* out, int16_t maximum,
                                   int16_t* out_length = nullptr);
int16_t UT_PROCESSINFO_ANCESTOR_CP(const char* name, int16_t length, char* out, int16_t maximum,
                                   int16_t* out_length = nullptr);
int16_t UT_PROCESSINFO_MOM_NS(int16_t cpu, int16_t pin, char* out, int16_t maximum, int16_t& out_length);

// Attribute sets.
int16_t UT_PROCESSINFO_TYPE_1(const char* text, int16_t text_length, int16_t& cpu, int16_t& pin,
                              uint8_t record[UT_PROCSUMMARY_LEN], int16_t& error, int16_t* error_detail = nullptr);
struct UT_TYPE2A_OUT {
  int16_t* cpu = nullptr;
  int16_t* pin = nullptr;
  int16_t* backup_cpu = nullptr;
  int16_t* backup_pin = nullptr;
  char* program = nullptr;
  int16_t program_max = 0;
  int16_t* program_length = nullptr;
  char* attr93 = nullptr;
  int16_t attr93_max = 0;
  int16_t* attr93_length = nullptr;
};
int16_t UT_PROCESSINFO_TYPE_2(const char* text, int16_t length, const UT_TYPE2A_OUT& out);
int16_t UT_PROCESSINFO_TYPE_2A(const int16_t* handle, const UT_TYPE2A_OUT& out);

// Search options of UT_PROCESSINFO_TYPE_3 (each feature only when asked).
struct UT_TYPE3_SEARCH {
  const char* hometerm = nullptr;  // search attribute 5
  int16_t hometerm_length = 0;
  const char* program = nullptr;   // search attribute 4
  int16_t program_length = 0;
  int16_t access_flag = 0;         // -1: search attribute 2 with access_value
  int16_t access_value = 0;
  int16_t cpu_flag = 0;            // -1: only that CPU
  int16_t cpu = 0;
  int16_t process_flag = 0;        // -1: one process, process_text an int16 length and the text
  const char* process_text = nullptr;
  int16_t type_flag = 0;           // -1: search attribute 28 with type_value
  int16_t type_value = 0;
  // The search's listing of the host's processes (PI_SEARCH_PASS): 0 before
  // its first batch, kept by the caller from batch to batch.
  uint64_t* pass = nullptr;
};
int16_t UT_PROCESSINFO_TYPE_3(int16_t& cpu, int16_t& pin, const char* node, int16_t node_length, int16_t& batch_cpu,
                              uint8_t* records, int16_t max_records, int16_t& count,
                              const UT_TYPE3_SEARCH* search = nullptr);
struct UT_TYPE4_OUT {
  char* device;
  int16_t device_max;
  int16_t device_length;
  char* program;
  int16_t program_max;
  int16_t program_length;
  int16_t type;
  char* hometerm;
  int16_t hometerm_max;
  int16_t hometerm_length;
  char* login;
  int16_t login_max;
  int16_t login_length;
  int16_t subtype;
};
int16_t UT_PROCESSINFO_TYPE_4(int16_t cpu, int16_t pin, UT_TYPE4_OUT& out);
