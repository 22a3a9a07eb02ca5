// Messages between the server's processes and tasks: the INTERNAL_MSG header
// and the process-control message PCTRL_MSG that carries one client request
// or reply between a connection task, process control and a general server.
// Both cross process boundaries: every number is big-endian and is read and
// written only through the accessors here (or the big-endian helpers).
#pragma once

#include "platform/base/bigendian.h"

#include <cstdint>

struct LOGON_BLOCK;

// --- INTERNAL_MSG -------------------------------------------------------------
constexpr int32_t INTERNAL_MSG_HEADER_LENGTH = 4;
constexpr int16_t INTERNAL_MSG_NBR = 44;
enum : int16_t {
  IMSG_COLLECTOR_DATA = 1000,
  IMSG_PCTRL = 1001,
  IMSG_ITEM_COUNT = 1002,
  IMSG_ITEM_NAME = 1003,
  IMSG_CONFIG = 1004,
  IMSG_HISTORY_RECORD = 1008,
  IMSG_PSF_FIRST = 1010,
  IMSG_PSF_LAST = 1014,
  IMSG_HANDOVER_REQUEST = 1015,
  IMSG_HANDOVER_REPLY = 1016,
};
void INTERNAL_MSG_INIT(char* message, int16_t code);
// -1 when the message has at least 4 bytes and its first word is 44 (the
// code out); else 0.
int16_t INTERNAL_MSG_CHECK(const char* message, int32_t length, int16_t* code);

// --- PCTRL_MSG ----------------------------------------------------------------
constexpr int32_t PCTRL_HEADER_LENGTH = 1432;
constexpr int32_t PCTRL_DATA_MAX = 30000;
constexpr int32_t PCTRL_BLOCK_SIZE = 58784;                       // every message's pool block
constexpr int32_t PCTRL_ROOM = PCTRL_BLOCK_SIZE - PCTRL_HEADER_LENGTH;  // 57352 bytes behind the header
constexpr int32_t PCTRL_REPLY_READ_COUNT = 31440;
constexpr int32_t PCTRL_ROUTING_KEY_MAX = 600;

constexpr int32_t PM_NBR = 0;               // int16 44
constexpr int32_t PM_CODE = 2;              // int16 1001
constexpr int32_t PM_TOTAL_LENGTH = 4;      // int16 1432 + data length
constexpr int32_t PM_REPLY_TAG = 6;         // int16
constexpr int32_t PM_REPLY_TASK = 8;        // int16, -1 nobody
constexpr int32_t PM_PCTRL_QUEUE = 12;      // int16
constexpr int32_t PM_TYPE = 14;             // int16 1 to 12
constexpr int32_t PM_REQUEST_CODE = 16;     // int16, -1 none
constexpr int32_t PM_REROUTE = 18;          // int16
constexpr int32_t PM_SAVED_LENGTH = 20;     // int16 0 to 200
constexpr int32_t PM_SAVED_STATE = 22;      // 200 bytes
constexpr int32_t PM_CPU = 222;             // int16, -2 lowest use, -1 none
constexpr int32_t PM_CLIENT_ID = 224;       // int64, -1 none
constexpr int32_t PM_REQUEST_OFFSET = 232;  // int32
constexpr int32_t PM_KEY_LENGTH = 236;      // int16 0 to 600
constexpr int32_t PM_ROUTING_KEY = 240;     // 600 bytes
constexpr int32_t PM_LOGON_BLOCK = 840;     // 582 bytes
constexpr int32_t PM_LOGON_LENGTH = 582;
constexpr int32_t PM_DATA_LENGTH = 1422;    // int16 0 to 30000 (unsigned: joined replies go further)
constexpr int32_t PM_FRAME_LENGTH = 1424;   // int16 data length + 6
constexpr int32_t PM_FRAME_TEXT = 1426;     // 6 digits
constexpr int32_t PM_DATA = 1432;

// Process-control request types.
enum : int16_t {
  PCTRL_TYPE_COLLECTOR_CPU = 1,
  PCTRL_TYPE_COLLECTOR_MST = 2,
  PCTRL_TYPE_STOP_COLLECTOR = 3,
  PCTRL_TYPE_GENERAL = 4,
  PCTRL_TYPE_EXPAND = 5,
  PCTRL_TYPE_LOGON_ALTER = 6,
  PCTRL_TYPE_HISTORY_RECORD = 7,
  PCTRL_TYPE_HISTORY_DELETE = 8,
  PCTRL_TYPE_CONSOLIDATE = 9,
  PCTRL_TYPE_SYSTEM_MESSAGE = 10,
  PCTRL_TYPE_IDLE_CHECK = 11,
  PCTRL_TYPE_DISCONNECT = 12,
};

// The message is only its bytes; `char*` to it is what travels.
struct PCTRL_MSG {
  char bytes[PCTRL_BLOCK_SIZE];
};

// A new message in a transient pool block of 58,784 bytes, initialised by
// INIT_PCTRL_MSG, with 582 blanks as its logon block.
char* ALLOCATE_PCTRL_MSG();
// Bytes 0 to 237 zero, then 44, 1001, reply task -1, request code -1, CPU -2,
// client id -1, data length 0 (total length 1432). Routing key, logon block
// and data are not touched.
void INIT_PCTRL_MSG(char* message);
// Wipes the logon block (bytes 840 to 1421) to blanks. Every message that
// may have carried a logon block goes through this before its block is
// reused or freed.
void PCTRL_MSG_CLEAR_LOGON(char* message);
// Clears the logon block and returns the block to the pool.
void FREE_PCTRL_MSG(char* message);

// Field accessors.
int16_t PCTRL_MSG_GET_I16(const char* message, int32_t offset);
void PCTRL_MSG_SET_I16(char* message, int32_t offset, int16_t value);
int64_t PCTRL_MSG_CLIENT_ID(const char* message);
void PCTRL_MSG_SET_CLIENT_ID(char* message, int64_t client_id);
inline int32_t PCTRL_MSG_REQUEST_OFFSET(const char* message) { return be_get_i32(message, PM_REQUEST_OFFSET); }
inline void PCTRL_MSG_SET_REQUEST_OFFSET(char* message, int32_t offset) {
  be_put_i32(message, PM_REQUEST_OFFSET, offset);
}
// The data length as the unsigned count it is (joined replies exceed 32767).
int32_t PCTRL_MSG_DATA_LENGTH(const char* message);
// Sets the data length and the total length (1432 + data length, kept to
// 16 bits).
void PCTRL_MSG_SET_DATA_LENGTH(char* message, int32_t length);
int32_t PCTRL_MSG_TOTAL_LENGTH(const char* message);
inline char* PCTRL_MSG_DATA(char* message) { return message + PM_DATA; }
inline const char* PCTRL_MSG_DATA(const char* message) { return message + PM_DATA; }

// Copies data into the message (cut to 30000 bytes) and sets the lengths;
// answers the length kept.
int32_t PCTRL_MSG_SET_DATA(char* message, const char* data, int32_t length);
// The routing key from up to three parts (a part with length 0 or a null
// address is left out) and, when a user id is given, its 2 bytes
// (big-endian); cut to 600 bytes. Answers the key length.
int32_t PCTRL_MSG_SET_KEY(char* message, const char* part1, int32_t length1, const char* part2 = nullptr,
                          int32_t length2 = 0, const char* part3 = nullptr, int32_t length3 = 0,
                          const uint16_t* user_id = nullptr);
// The logon block: the 582 bytes of the given block, or 582 blanks.
void PCTRL_MSG_SET_LOGON(char* message, const char* logon582);

// For the connection task's send, once per message and before any join:
// writes the frame length (data length + 6) at 1424 and as 6 digits at 1426,
// and answers the address of those 6 digits; the frame to send is
// *send_length bytes from there. Called again after a join it would give
// the first frame the length of the whole send: after joins the length to
// send is PCTRL_MSG_SEND_LENGTH.
char* PCTRL_MSG_SET_FRAME(char* message, int32_t* send_length);
// Joins the reply `next` behind `message` (whose frame is set): when
// message's data length + next's data length + 6 fit into send_limit - 6
// and into the block, next's 6 frame digits and data are appended behind
// message's data, message's data length grows by them, and the answer is
// -1 (the caller frees next). Else 0 and nothing changes. The first frame's
// digits stay those of its own block.
int16_t PCTRL_MSG_JOIN(char* message, const char* next, int32_t send_limit);
// The bytes to send from the frame digits at 1426: the first frame and every
// frame joined behind it (data length + 6).
int32_t PCTRL_MSG_SEND_LENGTH(const char* message);

// Builds the message of a queued request (the work of PCTRL_QUEUE_DATA):
// process-control queue, type, request code, reply task, client id, CPU,
// key parts, the logon block (whole, with the logged-on user's id appended
// to the key when the block carries one; 582 blanks when omitted) and the
// data (cut to 30000 bytes). -2 for an omitted int16 field, INT64_MIN for
// an omitted client id: the field keeps its default.
constexpr int16_t PCTRL_OMIT = -32768;
constexpr int64_t PCTRL_OMIT_ID = INT64_MIN;
void PCTRL_BUILD_QUEUE_MSG(char* message, int16_t pctrl_queue, int16_t type, int16_t request_code = PCTRL_OMIT,
                           int16_t reply_task = PCTRL_OMIT, int64_t client_id = PCTRL_OMIT_ID,
                           int16_t cpu = PCTRL_OMIT, const char* key1 = nullptr, int32_t key1_length = 0,
                           const char* key2 = nullptr, int32_t key2_length = 0, const char* key3 = nullptr,
                           int32_t key3_length = 0, const LOGON_BLOCK* logon = nullptr, const char* data = nullptr,
                           int32_t data_length = 0);

// --- Client ids ---------------------------------------------------------------
// The id of a new connection: the current Julian timestamp in microseconds,
// but strictly greater than every id given before in this process
// (max(now, last + 1)), so two clients accepted in the same microsecond
// never share one. The _AT form takes the time and the last id (tests).
int64_t CLIENT_ID_NEXT();
int64_t CLIENT_ID_NEXT_AT(int64_t now, int64_t* last);
