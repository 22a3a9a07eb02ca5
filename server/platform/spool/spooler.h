// The node's spooler: supervisors, collectors, devices, print processes,
// locations and jobs, as a stand-in of the project.
//
// A supervisor is a named process of the program $SYSTEM.SYSTEM.SPOOLER;
// each collector of it is a named child of the same program. Every
// operation below is a message (a write-read) to one of them over the open
// file the caller gives; the process answers it from the spooler's state in
// the node folder (see spool_state.h), under a lock, and the state changes
// only through these operations.
//
// Who asks: the process takes the sender's Linux uid (the connection's
// credentials); the spooler's processes admit the accounts of the node's
// USER lines as openers. The node's server opens them for a logged-on user
// with that user's account (PROCESS_OPENS_AS), so the sender is the user's
// account. A sender of the spooler's own account (or root) may name a node
// user in the message (PLAT_SPOOL_SET_USER), believed since that account
// can act as anyone; any other sender is the node user of its own uid,
// whatever the message says.
#pragma once

#include <cstdint>

#include "platform/spool/spool.h"

// Spooler errors (6150, 6151 and 6158 as the scans of the status requests
// expect them; the others as the server's error texts know them).
constexpr int16_t PLAT_SPOOL_E_NOT_ALLOWED = 6156;  // "Security Violation": the user may not do this
constexpr int16_t PLAT_SPOOL_E_BAD_COMMAND = 6101;  // unknown command or object kind
constexpr int16_t PLAT_SPOOL_E_BAD_PARAM = 6149;    // "Parameter error": a value out of range, a bad name
constexpr int16_t PLAT_SPOOL_E_JOB_STATE = 6154;    // the job is not in a state for this (not held, open)
constexpr int16_t PLAT_SPOOL_E_NOT_LINKED = 6163;   // the job is not linked to that batch
constexpr int16_t PLAT_SPOOL_E_NO_MORE = 6150;      // a scan has no object after the one given
constexpr int16_t PLAT_SPOOL_E_NOT_FOUND = 6151;    // no such object
constexpr int16_t PLAT_SPOOL_E_BUSY = 6158;         // the object is busy now; ask again
constexpr int16_t PLAT_SPOOL_E_PROTOCOL = 6199;     // a message the process cannot read

// SPOOLERSTATUS2 commands.
enum : int16_t {
  PLAT_SPOOL_ST_DEVICE = 1,
  PLAT_SPOOL_ST_JOB = 2,        // the standard job record (16-bit counts)
  PLAT_SPOOL_ST_LOCATION = 3,
  PLAT_SPOOL_ST_PRINT = 5,
  PLAT_SPOOL_ST_SPOOLER = 6,
  PLAT_SPOOL_ST_JOB_PLUS = 17,  // the "plus" job record (32-bit counts); plus supervisors only
  PLAT_SPOOL_ST_COLLECTOR = 18,
};
constexpr int PLAT_SPOOL_STATUS_LENGTH = 512;

// SPOOLERCOMMAND object kinds and commands.
enum : int16_t { PLAT_SPOOL_K_DEVICE = 1, PLAT_SPOOL_K_JOB = 2, PLAT_SPOOL_K_COLLECTOR = 4, PLAT_SPOOL_K_PRINT = 5,
                 PLAT_SPOOL_K_BATCH = 8 };
enum : int16_t {
  PLAT_SPOOL_C_FORM = 107,
  PLAT_SPOOL_C_DRAIN = 114,
  PLAT_SPOOL_C_START = 115,
  PLAT_SPOOL_C_DELETE = 116,
  PLAT_SPOOL_C_HOLD_AFTER = 121,
  PLAT_SPOOL_C_HOLD = 122,
  PLAT_SPOOL_C_COPIES = 123,
  PLAT_SPOOL_C_REPORT = 124,
  PLAT_SPOOL_C_LOCATION = 125,
  PLAT_SPOOL_C_PRIORITY = 126,
  PLAT_SPOOL_C_OWNER = 127,
  PLAT_SPOOL_C_LINK = 129,
  PLAT_SPOOL_C_UNLINK = 130,
};

// SPOOLSTART flags (the stand-in's): 0x4000 the job is a copy made by a
// program (no other meaning here), 0x0040 the job is held when it closes
// (its state after SPOOLEND is HOLD instead of READY).
constexpr int16_t PLAT_SPOOL_SF_COPY = 0x4000;
constexpr int16_t PLAT_SPOOL_SF_HOLD = 0x0040;

// The user the following calls of this process name (a user id, group in
// the high byte), -1 for none (the process's own account's user). Only a
// process of the spooler's account is believed.
void PLAT_SPOOL_SET_USER(int32_t user_id);

// Tests: the write-read of every message (nullptr: WRITEREADX).
using PLAT_SPOOL_EXCHANGE_FN = int16_t (*)(int16_t file, char* buffer, int32_t write_count, int32_t read_count,
                                           int32_t* count_read);
void PLAT_SPOOL_SET_EXCHANGE(PLAT_SPOOL_EXCHANGE_FN fn);

// The state of objects: command, scan flags (1: the object after the one
// the buffer names; 0: the object the buffer names), the 512-byte buffer
// in and out. 0, a spooler error, or a file-system error of the message.
int16_t SPOOLERSTATUS2(int16_t supervisor_file, int16_t command, int16_t scan_flags, char* buffer);
// A command on an object: kind, object (the 8-character name, blank
// padded; a device's 32-byte internal form; a job's number as five digits
// or a batch id as five digits), command, its parameter (a number, or for
// 107, 124, 125, 127 the text in parameter_text).
int16_t SPOOLERCOMMAND(int16_t supervisor_file, int16_t kind, const char* object, int16_t object_length,
                       int16_t command, int32_t parameter = 0, const char* parameter_text = nullptr,
                       int16_t parameter_text_length = 0);

// The job's request buffer (256 bytes) for PRINTREADCOMMAND / PRINTSTART2.
constexpr int PLAT_SPOOL_REQUEST_LENGTH = 256;
int16_t SPOOLEREQUEST2(int16_t supervisor_file, int32_t job, char* request_buffer);
// The collector of the job in the request buffer, and its location (16),
// form name (16), report name (16) and page size; any of them nullptr.
int16_t PRINTREADCOMMAND(const char* request_buffer, char* collector, int16_t collector_max, int16_t* collector_length,
                         char* location = nullptr, char* form = nullptr, char* report = nullptr,
                         int16_t* page_size = nullptr);
// PRINTSTART2 (spool.h) then reads the job through the open collector.

// Writing a job to an open collector: a level-3 buffer of the caller (at
// least PLAT_SPOOL_LEVEL3_LENGTH bytes) keeps the open job between calls.
constexpr int PLAT_SPOOL_LEVEL3_LENGTH = 64;
int16_t SPOOLSTART(int16_t collector_file, char* level3, const char* location, const char* form,
                   const char* report, int16_t page_size, int16_t copies, int16_t flags, int32_t owner);
int16_t SPOOLJOBNUM(const char* level3, int32_t* job);
int16_t SPOOLWRITE(char* level3, const char* line, int16_t length);
int16_t SPOOLCONTROL(char* level3, int16_t operation, int16_t parameter);
int16_t SPOOLSETMODE(char* level3, int16_t function, int16_t parameter1, int16_t parameter2);
int16_t SPOOLEND(char* level3);
