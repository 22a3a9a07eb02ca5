// The server's configuration: the process settings of this process and the
// configuration block SERVER_CONFIG (4396 bytes, big-endian, the same in
// every process of the server: children copy it from the main process as
// message 1004). Built-in defaults, the PARAMs and the configuration files of
// keyword lines fill it in the main process.
#pragma once

#include <cstdint>
#include <string>

constexpr int SERVER_CONFIG_LEN = 4396;
constexpr int CONFIG_MSG_1004_LEN = 4 + SERVER_CONFIG_LEN;

// Offsets in SERVER_CONFIG. A text is an int16 length and its characters.
enum : int {
  SC_PROGRAM_FILE = 2,        // 2 + 48
  SC_PRODUCT_SUBVOL = 52,     // 2 + 48
  SC_SERIAL_LEN = 102,
  SC_SERIAL = 104,            // 8
  SC_OSIMAGE_FILE = 112,      // 2 + 48
  SC_MEAS_VERSION_STATE = 162,
  SC_MEAS_VERSION = 164,      // 408
  SC_INTERVAL_CS = 572,       // int32
  SC_INTERVAL_US = 580,       // int64
  SC_OS_VERSION_LEN = 588,
  SC_OS_VERSION = 590,        // 6
  SC_SYSTEM_DESCRIPTION = 596,  // 2 + 30
  SC_D48_OR_LATER = 628,
  SC_D47_OR_LATER = 630,
  SC_G0612_OR_LATER = 632,
  SC_LATER_THAN_D = 634,
  SC_DISABLE_MEAS_SQLSTMT = 636,
  SC_DEBUG1 = 638,            // DEBUG1..DEBUG4 at 638, 640, 642, 644
  SC_TCPIP_THREADS = 848,
  SC_JQTCP_NAME = 850,        // 2 + 48
  SC_TCPIP_INFO_COUNT = 900,
  SC_TCPIP_INFO = 902,        // 20 x 96
  SC_MAIN_START_TIME = 2828,  // int64
  SC_CPU_LIMIT = 2836,
  SC_CPU_LIMIT_CONSOL = 2838,
  SC_CLIENT_ACC = 2840,
  SC_CLIENT_REP = 2842,
  SC_PRIORITY_MAIN = 2844,
  SC_PRIORITY_COLLECTOR_MST = 2846,
  SC_PRIORITY_BATCH = 2848,
  SC_PRIORITY_EMS = 2850,
  SC_PRIORITY_EXPAND = 2852,
  SC_PRIORITY_HST_WRITE = 2854,
  SC_PRIORITY_HST_READ = 2856,
  SC_PRIORITY_HST_DELETE = 2858,
  SC_PRIORITY_HST_CONSOL = 2860,
  SC_PRIORITY_PA = 2862,
  SC_MAIN_NAME = 2864,        // 2 + 48
  SC_EXPAND_NETWORK = 2914,   // 2 + 48
  SC_EXPAND_IO_DELAY = 2964,  // int32 cs
  SC_EXPAND_UPDATE = 2968,    // int32 cs
  SC_EXPAND_UPDATE_ERR = 2972,  // int32 cs
  SC_TCPIP_FRAME_TIMEOUT = 2976,  // int32 seconds, 0 no limit
  SC_TCPIP_WRITE_LIMIT = 2980,  // int64 bytes per second
  SC_HISTORY_ENABLED = 2988,
  SC_HISTORY_LEVELS = 2996,   // 4 x 72
  SC_CNF01DB = 3284,          // 2 + 48
  SC_LOG01DB = 3334,          // 2 + 48
  SC_DISABLE_LOGON_COMMANDS = 3384,
  SC_SPOOLER_LIST = 3386,     // 502
  SC_SPOOLER_PLUS_LIST = 3888,  // 502
};

// The frame time limit of a client connection by default: the client's own
// connection time-out.
constexpr int32_t TCPIP_FRAME_TIMEOUT_DEFAULT_S = 30;

// A history level (72 bytes from SC_HISTORY_LEVELS + 72 (level - 1)).
constexpr int HL_ENABLED = 0, HL_NAME = 2, HL_DUMP_US = 56, HL_DELETE_US = 64, HL_LEN = 72;
// A TCPIP_INFO entry (96 bytes).
constexpr int TI_PROCESS = 0, TI_ADDRESS = 50, TI_PORT = 72, TI_LARGE_IOS = 94, TI_LEN = 96, TI_MAX = 20;
// A program list (502 bytes): int16 count, 10 x {int16 length, 48 bytes}.
constexpr int PROGRAM_LIST_MAX = 10;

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
