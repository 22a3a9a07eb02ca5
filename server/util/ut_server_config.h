// The layout of the configuration block SERVER_CONFIG (big-endian, the same
// in every process of the server): its length and the offsets of its
// fields. The block itself and its readers are the server core's; request
// handlers read the few fields they show through these offsets.
#pragma once

#include <cstdint>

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

// A history level (72 bytes from SC_HISTORY_LEVELS + 72 (level - 1)).
constexpr int HL_ENABLED = 0, HL_NAME = 2, HL_DUMP_US = 56, HL_DELETE_US = 64, HL_LEN = 72;
// A TCPIP_INFO entry (96 bytes).
constexpr int TI_PROCESS = 0, TI_ADDRESS = 50, TI_PORT = 72, TI_LARGE_IOS = 94, TI_LEN = 96, TI_MAX = 20;
// A program list (502 bytes): int16 count, 10 x {int16 length, 48 bytes}.
constexpr int PROGRAM_LIST_MAX = 10;

// The frame time limit of a client connection by default: the client's own
// connection time-out.
constexpr int32_t TCPIP_FRAME_TIMEOUT_DEFAULT_S = 30;
