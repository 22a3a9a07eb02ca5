// The logon check of requests that change the monitored system, the user
// authentication behind it, and the transport form of the logon fields.
//
// LOGON_BLOCK is the connection's copy of the last reply to a logon request
// (code 240). It is taken only from a reply that the server's own logon
// handler built after the platform accepted the user (UT_LOGON_BLOCK_SAVE);
// bytes that merely look like a logon reply never make a user logged on.
// The block holds the password in transport form: UT_LOGON_BLOCK_CLEAR
// wipes it, and it is never logged.
#pragma once

#include <cstdint>

constexpr int UT_LOGON_BLOCK_LENGTH = 582;
constexpr int UT_LOGON_GROUP_OFFSET = 66;     // 5 digits
constexpr int UT_LOGON_USER_OFFSET = 71;      // 5 digits
constexpr int UT_LOGON_NAME_OFFSET = 200;     // 160 bytes, transport form
constexpr int UT_LOGON_PASSWORD_OFFSET = 360; // 160 bytes, transport form
constexpr int UT_LOGON_FIELD_LENGTH = 160;

struct LOGON_BLOCK {
  char bytes[UT_LOGON_BLOCK_LENGTH];
  int16_t valid;  // -1 only when saved from an accepted logon reply
};

// Clears the block (zeros, not valid); call it before the block is freed.
void UT_LOGON_BLOCK_CLEAR(LOGON_BLOCK& block);
// Keeps the reply to a request: only a reply to request 240 that the logon
// handler marked as accepted (accepted -1) becomes the logon block; any other
// reply leaves the block as it was. A reply to 240 that was refused clears it
// (the user is no longer logged on).
void UT_LOGON_BLOCK_SAVE(LOGON_BLOCK& block, int16_t request_code, const char* reply, int32_t reply_length,
                         int16_t accepted);

// The transport table: 257 bytes, entry c the transport byte of plain code
// c. It comes from "SET LOGON-TRANSPORT-TABLE <514 hex digits>" of the node
// description, else the built-in default (the same bytes as the client's).
const unsigned char* UT_TRANSPORT_TABLE();
// Reads the node's setting again (after the node changed).
void UT_TRANSPORT_TABLE_RELOAD();

// -1 and the plain text (at most out_maximum characters) when the text
// decodes, else 0. An empty text gives -1 and length 0.
int16_t UT_DECODE(const char* text, int16_t length, char* out, int16_t out_maximum, int16_t* plain_length);

// -1 with the user id (group << 8 | user) when bytes 66-70 and 71-75 are
// 5-digit numbers and the block is a real logon reply; else 0 and 0.
int16_t UT_BLACK_BOX_USER_ID(const LOGON_BLOCK& block, uint16_t* user_id);

// Authenticates a user name and password given in transport form with the
// platform's two-step USER_AUTHENTICATE_. -1 when accepted, else 0 with the
// platform's status and detail (a field that does not decode: 48, 1). The
// optional user id is that of the name authenticated.
int16_t UT_USER_AUTHENTICATE(const char* name, int16_t name_length, const char* password, int16_t password_length,
                             int16_t flag, int16_t* status, int16_t* status_detail, uint16_t* user_id = nullptr);

// The logon check: -1 when the request may run; 0 after writing an error
// reply into reply (its length into *reply_length).
int16_t UT_LOGON(const LOGON_BLOCK& block, const char* request, char* reply, int16_t* reply_length);

// "Can't start program:  00012   00003" for error 12, detail 3, with the
// program file name, as an event; the process goes on.
void UT_LOG_ERRMSG_PROCESS_CREATE(const char* program, int16_t length, int16_t error, int16_t detail);

// The configuration's "disable-logon-commands" flag.
void UT_LOGON_SET_DISABLED(bool disabled);

// Where the platform calls go (tests put fakes here); nullptr restores them.
using UT_AUTHENTICATE_FN = int16_t (*)(const char* text, int16_t length, int16_t options, int16_t state[4],
                                       int16_t* detail);
using UT_ACCESS_ID_FN = int16_t (*)(uint16_t* access_id);  // 0 or an error
void UT_LOGON_SET_PLATFORM(UT_AUTHENTICATE_FN authenticate, UT_ACCESS_ID_FN access_id);

// The error reply. Until the server's error replies are linked in, the
// default writes a 200-byte block: the request's first 200 bytes, the class
// at byte 44, the text at 113 (80 bytes), '<' at 199.
using UT_LOGON_ERROR_FN = void (*)(char* reply, int16_t* reply_length, const char* request, char error_class,
                                   int16_t code, int16_t num1, int16_t num2);
void UT_LOGON_SET_ERROR_WRITER(UT_LOGON_ERROR_FN fn);
