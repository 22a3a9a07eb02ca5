// File view (306) and file alter (307), run in a general server for a
// logged-on user, with that user's Linux identity: the kernel decides what
// the user may read and change (platform/files/requester.h), and a refusal
// is file-system error 48.
//
// Both take the connection's logon block (nullptr: none) and report their
// longest block in *maximum (the general server packs 306's blocks while
// one more fits).
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;
struct LOGON_BLOCK;

// What the handlers take from the server core.
struct REQ_FILE_HOOKS {
  // CONTEXT_CONTROL_FILE_OPEN_STD, waited, read-write, with the open
  // options: 0, else the error reply is in the block.
  int16_t (*context_open)(CONTEXT_CONTROL* control, char* block, const char* name, int16_t length, int16_t* file,
                          int16_t options) = nullptr;
  // CCS_SHARED_FILE_OPEN through the task runtime, the open taken within
  // limit hundredths of a second: -1 open, 0 the error reply is in the block.
  int16_t (*shared_open)(CONTEXT_CONTROL* control, char* block, const char* name, int16_t length, int16_t* file,
                         int32_t limit) = nullptr;
  // CCS_SHARED_FILE_RELEASE and CCS_SHARED_FILE_CLOSE.
  int16_t (*shared_release)(CONTEXT_CONTROL* control, int16_t* file) = nullptr;
  int16_t (*shared_close)(CONTEXT_CONTROL* control, int16_t* file) = nullptr;
};
void REQ_FILE_SET_HOOKS(const REQ_FILE_HOOKS& hooks);
const REQ_FILE_HOOKS& REQ_FILE_GET_HOOKS();

// 306's request context (56 bytes): the open stays until the context is
// released (end of file, an error, the idle release, or the client gone),
// when KAVO_FILE_VIEW_CLEANUP closes it.
struct FILE_VIEW_CONTEXT {
  int16_t edit_flag;    // -1 an EDIT file (code 101) or a text file of code 0, read line by line
  int16_t file_number;  // above 0 while open
  int16_t read_size;    // 132 for codes 100 and 700, else 4096
  int16_t name_length;
  char name[47];
  char pad;
};
static_assert(sizeof(FILE_VIEW_CONTEXT) == 56);

// True when the bytes (a file's first block) are text: no NUL or other
// control byte but tab, line and page ends, and UTF-8 sequences only.
bool LOOKS_LIKE_TEXT(const char* bytes, int32_t n);

// 306: 5 a block of data (more follows), 3 the end of the file (the bare
// block) or an error reply, 1 no block could be set up.
int16_t KAVO_FILE_VIEW_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                           int32_t request_length, char* reply, int16_t* reply_length, int16_t* maximum);
void KAVO_FILE_VIEW_CLEANUP(void* context_data);

// 307: 3 (the header alone, or an error reply; the steps done before a
// failing one stay done), 1 no block could be set up.
int16_t KAVO_FILE_ALTER_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                            int32_t request_length, char* reply, int16_t* reply_length, int16_t* maximum);

// 247: the status page of a process (a name or cpu,pin) through the shared
// opens: 1 the page, 3 an error reply (the context released), 1 also when no
// block could be set up. Served without a logon.
int16_t KAVO_VADARU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                        int16_t* reply_length);
// 247's request context (144 bytes).
struct VADARU_CONTEXT {
  int64_t process_time, clock_time;  // of the previous request, microseconds
  int16_t handle[10];
  int16_t page, position_1, position_2;
  int16_t text_length, name_length;
  char text[47];   // the process text, upper case
  char name[47];   // the process's file name with the qualifier "#VADARU"
  char pad[4];
};

// 382 (direct): the fatal error reply, error 72.
void KAVO_TEST_FATAL_ERROR_CMD(void* startstop, const char* request, int32_t request_length, char* reply,
                               int16_t* reply_length);
