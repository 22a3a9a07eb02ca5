// The server's configuration: the process settings of this process and the
// configuration block SERVER_CONFIG (4396 bytes, big-endian, the same in
// every process of the server: children copy it from the main process as
// message 1004). Built-in defaults, the PARAMs and the configuration files of
// keyword lines fill it in the main process.
#pragma once

#include <cstdint>
#include <string>

#include "util/ut_server_config.h"

extern uint8_t SERVER_CONFIG[SERVER_CONFIG_LEN];

// Run modes.
enum : int16_t { RUN_NONE = 0, RUN_KAVO = 1, RUN_COLLECTOR_MST = 2, RUN_COLLECTOR_CPU = 3, RUN_SERVER_GENERAL = 4,
                 RUN_TEST = 6 };

// The process settings (never sent to children).
struct PROCESS_SETTINGS {
  int16_t backup_wanted;
  int16_t backup_cpu;
  int16_t receive_depth;
  int16_t stop_on_request;
  int16_t run_mode;
  int16_t role_history_writer;
  int16_t role_consolidation;
  int16_t role_expand;
  int16_t restarted;  // -1: a child started again by process control ("RESTARTED")
  int16_t cpu_queue_threshold;
  int16_t memory_queue_threshold;
  int16_t disk_io_threshold;
  int16_t out_file_len;
  char out_file[48];
  int16_t main_link_len;
  char main_link[49];
};
extern PROCESS_SETTINGS SETTINGS;

// Field access of the block.
int16_t SC_GET16(int offset);
void SC_PUT16(int offset, int16_t value);
int32_t SC_GET32(int offset);
void SC_PUT32(int offset, int32_t value);
int64_t SC_GET64(int offset);
void SC_PUT64(int offset, int64_t value);
// A text field of the block (int16 length + characters), cut to max.
std::string SC_GET_TEXT(int offset);
void SC_PUT_TEXT(int offset, const char* text, int16_t length, int16_t max);
int SC_HISTORY_LEVEL(int level);  // offset of level 1..4
int SC_TCPIP_ENTRY(int index);    // offset of entry 0..19

// Every default of the process settings and of SERVER_CONFIG.
void CONFIG_SET_DEFAULTS();

// The run-mode words of the startup message's parameter text (up to its zero
// byte). 0 when a word is none of the known words (help text and stop).
int16_t CONFIG_PARSE_RUN_TEXT(const char* text, int16_t length);

// The PARAM message (int16 -3, int16 count, then per PARAM a length byte and
// the name, a length byte and the value). Configuration files named by a
// CONFIG-FILE PARAM are read at once.
void INITIALIZE_PARAM(const char* param_msg, int16_t length);

// One configuration line; -1 accepted (or ignored), 0 bad.
int16_t CONFIG_LINE_PROCESS(const char* line, int16_t length);

// Reads one configuration file (an EDIT file) line by line. A file that
// cannot be opened or read, and a bad line, are logged and end the process.
void CONFIG_FILE_READ(const char* name, int16_t length);
// The same, for tests: 0 when all lines were accepted, else the failure's
// message ("Line of data in Config file bad : ..." or "UNABLE TO ...").
int16_t CONFIG_FILE_READ_CHECK(const char* name, int16_t length, std::string* message);

// After the layers: interval, derived priorities (given the process's
// current priority), thread limit, default spooler program, history flags
// from their names and dump intervals.
void CONFIG_NORMALIZE_INTERVAL();
void CONFIG_NORMALIZE_PRIORITIES(int16_t current_priority);
void CONFIG_NORMALIZE_REST();

// The help text: three blocks of 75-character lines framed by "|".
int CONFIG_HELP_LINES();
const char* CONFIG_HELP_LINE(int index, int16_t* length);
