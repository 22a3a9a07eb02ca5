// JQTCP, the TCP/IP session server: each opener of the named process gets
// one TCP session, connected out or accepted, and exchanges messages framed
// by an ASCII length field through plain WRITEs and READs.
//
// Tasks: the first task (start-up), TASK_RECEIVE ($RECEIVE, the pairing of
// openers with session tasks), TASK_TCPIP (one per opener at a time, kept in
// a pool) and TASK_TCPIP_ACCEPT (the listener). Messages between the tasks
// are SESSION_MSG records that start with the int16 35; they stay inside the
// process, so they are native records and pointers are native.
#pragma once

#include <cstdint>

#include "runtime/lb_ams.h"
#include "runtime/lb_queue.h"

// File-system errors given to openers.
enum : int16_t {
  JQ_ERR_SEQUENCE = 2,      // a message out of order
  JQ_ERR_EOF = 1,           // the peer closed the connection
  JQ_ERR_NO_ROOM = 22,      // no room in the receive buffer
  JQ_ERR_CLOSED = 152,      // the opener closed while the operation waited
  JQ_ERR_BAD_VALUE = 179,   // a bad definition, write or length field
};

constexpr int16_t JQ_MSG_TAG = 35;
enum : int16_t { JQ_CODE_SESSION = 1000, JQ_CODE_REGISTER = 1001, JQ_CODE_CONNECTED = 1002, JQ_CODE_CANCEL = 1003 };

constexpr int32_t JQ_LARGEST_MESSAGE = 32004;
constexpr int16_t JQ_SESSION_QUEUE_DEPTH = 16;
constexpr int16_t JQ_LISTENER_QUEUE_DEPTH = 10;
constexpr int32_t JQ_RECV_BUFFER = 60080;
constexpr int32_t JQ_RECV_MAX = 30040;
constexpr int32_t JQ_FIELD = 20;            // name, host and service fields of the definition
constexpr int32_t JQ_DEFINITION_LEN = 130;
constexpr int16_t JQ_SEND_RETRIES = 5;      // re-posts of a send that failed with 4005
constexpr int32_t JQ_SEND_MAX = 57344;      // the most one send takes (several WRITEs together)
constexpr int32_t JQ_TOKEN_LEN = 16;        // ACCEPT_TOKEN: JULIANTIMESTAMP(3), reference, 0
constexpr int32_t JQ_NAME_KEY_LEN = 50;     // int16 name length and 48 characters

// The messages between session tasks and the listener (native records: they
// stay inside the process).
struct JQ_MSG_HEAD {
  int16_t tag35;
  int16_t code;
};
// 1001, session to listener, 80 bytes both ways; the answer carries the
// request's token (and an error where the listener could not register it).
struct JQ_REGISTER_MSG {
  int16_t tag35;
  int16_t code;
  int16_t name_len;
  char name[48];
  int16_t error;
  uint32_t bind_address;
  uint16_t port;
  int16_t spare;
  char token[JQ_TOKEN_LEN];
};
static_assert(sizeof(JQ_REGISTER_MSG) == 80);
// 1002, listener to session (a copy of 40 bytes): connected, or the error.
struct JQ_CONNECTED_MSG {
  int16_t tag35;
  int16_t code;
  int16_t error;
  int16_t spare;
  char token[JQ_TOKEN_LEN];
  char peer[16];
};
static_assert(sizeof(JQ_CONNECTED_MSG) == 40);
// 1003, session to listener, 24 bytes both ways: cancel the request.
struct JQ_CANCEL_MSG {
  int16_t tag35;
  int16_t code;
  char zero[4];
  char token[JQ_TOKEN_LEN];
};
static_assert(sizeof(JQ_CANCEL_MSG) == 24);

// The process-wide parameters (checkpointed whole to the backup).
struct PARAM_BLOCK {
  int16_t backup_requested;  // -1 when BACKUPCPU gave a number
  int16_t backup_cpu;
  int16_t receive_depth;
  int16_t armtrap;           // -1 on
  int16_t setstop;           // -1 after SETSTOP-ZERO ON
  int16_t tcpip_name_len;
  char tcpip_name[36];
};
extern PARAM_BLOCK PARAM_BLOCK_REC;

// One opener's pairing with its session task (OPENER_MAP element).
struct OPENER_CONTROL_BLOCK {
  int32_t opener_id;
  int16_t itask;
};

// A $RECEIVE message handed to a session task (code 1000), in a block of the
// XMEM block pool; the message itself is the $RECEIVE block (or nullptr).
struct SESSION_MSG {
  int16_t tag35;
  int16_t code;
  int16_t kind;              // 3 open, 4 close, 5 data
  int32_t opener_id;
  int16_t receive_info[17];  // I/O type, max reply, message tag, file, sync id (2), handle (10), label
  int16_t count;
  char* buffer;
};

// The definition as the session keeps it, read from the 130-byte record.
struct SESSION_DEFINITION {
  char record[JQ_DEFINITION_LEN];  // as written, the default name filled in
  int16_t name_len;
  char name[JQ_FIELD + 1];
  int16_t host_len;
  char host[JQ_FIELD + 1];
  int16_t service_len;
  char service[JQ_FIELD + 1];
  char mode;
  int16_t offset;
  int16_t width;
  int16_t base;
  uint16_t port;
  uint32_t address;
};

// Read and write states (UT_STATE_ASCII).
enum : int16_t {
  ST_NONE = 0, ST_NO_IO = 1, ST_RECV = 2, ST_SEND = 3, ST_ACCEPT = 4, ST_ACCEPT2 = 5, ST_BIND = 6,
  ST_OPTION = 7, ST_OPEN_SETUP = 8, ST_OPEN_WORK = 9, ST_WAIT_LOCK = 10,
};
// The state's text, blank-padded to 18 characters and a NUL, cut to length.
void UT_STATE_ASCII(int16_t state, char* text, int16_t length);

// A session task's record in SESSION_TABLE, for the life of the process.
struct SESSION_CURRENT {
  int16_t failed;
  int16_t defined;
  int16_t receive_outstanding;
  int16_t send_outstanding;
  int16_t listener_request;
  int16_t last_error;
  int16_t read_state;
  int16_t write_state;
  int32_t socket;
  SESSION_DEFINITION definition;
  char peer_address[16];
  char built_address[16];
  char connect_address[16];
  int16_t opener_name_len;
  char opener_name[48];
  SESSION_MSG* pending_definition;
  int32_t recv_size;
  int32_t recv_offset;
  int32_t recv_count;
  char* recv_buffer;
  int32_t short_reads;       // READs answered with a message longer than their read count
  int16_t send_retries;      // re-posts of the oldest WRITE after 4005
  int16_t send_held;         // -1: its WRITEs wait to be sent when the round's messages are in
  int32_t send_group;        // the WRITEs (oldest first) the outstanding send carries
  char* send_buffer;         // those WRITEs one after the other, when there are several
  int peer_len;              // of the accepted connection's getpeername_nw
  // kept over the resets: the task's own
  MQUEUE reads;
  MQUEUE writes;
  JQ_REGISTER_MSG listener_request_msg;  // its token is the request's while one is registered
  JQ_CANCEL_MSG cancel_msg;
  int16_t itask;
};

// Shared tables (created by S_INIT, never freed).
extern AMS OPENER_MAP;
extern XQUEUE FREE_CONTROL_BLOCKS;
extern AMS SESSION_TABLE;
extern int32_t JQ_SESSION_TASKS;  // session tasks started so far

// Start-up (jqtcp_main.cpp).
void INITIALIZE();
void INITIALIZE_PARAM(const char* msg, int16_t length);
void PARAM_BLOCK_DEFAULTS(PARAM_BLOCK& block);
[[noreturn]] void S_DISPLAY_HELP();
void S_INIT();
// The help text's lines (38, each 75 characters).
int JQ_HELP_LINES();
const char* JQ_HELP_LINE(int index);
extern const char JQ_VERSION_TEXT[];

// Tasks.
void TASK_RECEIVE();
void TASK_TCPIP();
void TASK_TCPIP_ACCEPT();

// The definition record (jqtcp_frame.cpp): 0, 2 (type or version) or 179;
// service names are looked up for "tcp" in the node's service table.
int16_t S_DEFINE_PARSE(const char* record, int32_t count, const PARAM_BLOCK& params, SESSION_DEFINITION& out);
// The length field of the message at msg with avail bytes: 0 and the length
// when the field is complete and good, 1 when more bytes are needed for the
// field, 179 when the field is not a number, 32768 or more, or smaller than
// offset + width.
int16_t S_LENGTH_FIELD(const char* msg, int32_t avail, int16_t offset, int16_t width, int16_t base, int32_t* length);
// Writes the length field of a message of length bytes (for openers that
// frame their messages): false when it does not fit the width.
bool JQ_PUT_LENGTH_FIELD(char* msg, int16_t offset, int16_t width, int16_t base, int32_t length);

// Opens a session or listener socket on the TCP/IP process (jqtcp_session.cpp):
// 0 or a socket error number.
int16_t UT_SOCKET_OPEN(const char* name, int16_t* socket);
// Sends the WRITEs held by the sessions (several of a session in one send):
// run when every message and completion already there has been taken, and
// before each wait. True when it started a send.
bool JQ_SEND_HELD();
// Takes the parked connection of that peer onto a socket of its own and
// closes it (a connection accepted for a session that has gone).
void JQ_DROP_PARKED(const char* tcpip_name, const char* peer);
// A node setting (SET key value in node.conf) that says ON.
bool JQ_NODE_SETTING_ON(const char* key);
