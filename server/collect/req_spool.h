// The spooler requests of the general server: 224 to 229 report the
// supervisors, collectors, devices, jobs, locations and print processes of
// the node's spooler (item list 1, one SPOOLERSTATUS2 call a block); 231
// to 234 change a job, a device, a print process or a collector for the
// logged-on user.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wire/wire_header.h"

struct LOGON_BLOCK;

// What the handlers take from the server core (as the TCP/IP requests).
struct REQ_SPOOL_HOOKS {
  // CONTEXT_CONTROL_FILE_OPEN_STD for the request context of the block, the
  // open taken within limit hundredths of a second: 0 or the file-system
  // error (then in the block's header).
  int16_t (*open)(CONTEXT_CONTROL* control, char* block, const char* name, int16_t length, int16_t* file,
                  int32_t limit) = nullptr;
  void (*close)(CONTEXT_CONTROL* control, const char* block, int16_t* file) = nullptr;
  // SERVER_REQUEST_ITEM_NAME.
  int16_t (*item_name)(int16_t kind, const char* pattern, int16_t pattern_length, int32_t* position, char* name,
                       int16_t name_max, int16_t* name_length, int16_t* subtype, int16_t* end_flag) = nullptr;
  // The copy's destination collector, opened waited and closed again
  // (nullptr: FILE_OPEN_ / FILE_CLOSE_).
  int16_t (*destination_open)(const char* name, int16_t length, int16_t* file) = nullptr;
  void (*destination_close)(int16_t file) = nullptr;
};
void REQ_SPOOL_SET_HOOKS(const REQ_SPOOL_HOOKS& hooks);
const REQ_SPOOL_HOOKS& REQ_SPOOL_GET_HOOKS();

// The spooler request context (the user area of the request context).
struct SPOOL_CONTEXT {
  int32_t item_position;       // 0: in item list 1; -1 before the first
  int16_t owner_id;            // 4: the logged-on user (227's own-jobs filter)
  int16_t supervisor_file;     // 6: whose status buffer is saved
  int16_t object_name_length;  // 8
  char object_name[256];       // 10
  int16_t pattern_length;      // 266
  char pattern[47];            // 268
  char pad1[9];
  int32_t page_count;          // 324
  int16_t job_text_length;     // 328
  char job_text[5];            // 330
  char pad2;
  int16_t start_flag;          // 336
  int16_t pad3;
  int32_t start_page;          // 340
  int16_t end_flag;            // 344
  int16_t pad4;
  int32_t end_page;            // 348
  char status[512];            // 352: the SPOOLERSTATUS2 buffer of the last call
  char print_control[1120];    // 864
};
static_assert(sizeof(SPOOL_CONTEXT) == 1984);
static_assert(offsetof(SPOOL_CONTEXT, page_count) == 324 && offsetof(SPOOL_CONTEXT, status) == 352 &&
              offsetof(SPOOL_CONTEXT, print_control) == 864);

// The handlers (general-server form C; 230 also answers 5 with one line of
// the job, its block 301 + L bytes raised to even, no '<'): 1 no header, 5 a block and more to
// come, 3 the ending block or an error reply (the context is released).
int16_t KAVO_SPOOL_STATUS_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                              int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_STATUS_COLLECT_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                      int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_STATUS_DEVICE_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                     int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_STATUS_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                  int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_STATUS_LOC_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                  int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_STATUS_PRINT_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                    int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_DISP_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_COPY_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* block, int16_t* block_length);
constexpr int16_t REQ_SPOOL_DISP_LARGEST = 1202;  // 301 + 900 + 1
int16_t KAVO_SPOOL_ALTER_JOB_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                 int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_ALTER_DEVICE_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                    int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_ALTER_PRINT_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                   int32_t request_length, char* block, int16_t* block_length);
int16_t KAVO_SPOOL_ALTER_COLLECT_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                     int32_t request_length, char* block, int16_t* block_length);

// The state (word 1 of the "plus" record) and page count of one job of a
// supervisor named by its name: true, or false when the supervisor is not
// configured or the call fails.
bool KAVO_SPOOL_UT_STATUS_JOB(CONTEXT_CONTROL* control, char* block, const char* supervisor, int16_t length,
                              int16_t file, int32_t job, int16_t* state = nullptr, int32_t* pages = nullptr);
// The user of the connection's logon (group << 8 | user), -1 for none.
int32_t REQ_SPOOL_LOGON_USER(const LOGON_BLOCK* logon);

// One status record: the next matching supervisor's next object. 3 a record
// (item name, its subtype, the object name and the status area filled), 0
// no supervisor left. The request gives 227's own-jobs and collector filters.
int16_t KAVO_SPOOL_CMD_PROCESS(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, bool first_call,
                               SPOOL_CONTEXT* context, char* block, int16_t command, const char* pattern,
                               int16_t pattern_length, const char* object, int16_t object_length, char* item,
                               int16_t* item_length, int16_t* subtype, char* object_out, int16_t* object_out_length,
                               char* status, int16_t status_size, const char* request, int32_t request_length);

// The loaders: one status record into one block.
void KAVO_SPOOL_STATUS_LOAD_ITEM(char* block, const char* item, int16_t item_length, int16_t subtype,
                                 const char* status);
void KAVO_SPOOL_STATUS_COLLECT_LOAD(char* block, const char* item, int16_t item_length, const char* status);
void KAVO_SPOOL_STATUS_DEVICE_LOAD(char* block, const char* item, int16_t item_length, const char* status);
void KAVO_SPOOL_STATUS_JOB_LOAD(char* block, const char* item, int16_t item_length, const char* status, int64_t now);
void KAVO_SPOOL_STATUS_LOC_LOAD(char* block, const char* item, int16_t item_length, const char* status);
void KAVO_SPOOL_STATUS_PRINT_LOAD(char* block, const char* item, int16_t item_length, const char* status);

// The text tables: the text routines blank the destination and copy the
// text cut to its width (returning the length copied); the code routines
// write two characters (one for the type and the character map).
int32_t KAVO_SPOOL_UT_ASCII_STATE(int16_t code, char* field, int32_t width);
int32_t KAVO_SPOOL_UT_ASCII_STATE_COLL(int16_t code, char* field, int32_t width);
int32_t KAVO_SPOOL_UT_ASCII_STATE_DEV(int16_t code, char* field, int32_t width);
int32_t KAVO_SPOOL_UT_ASCII_STATE_JOB(int16_t code, char* field, int32_t width);
int32_t KAVO_SPOOL_UT_ASCII_STATE_PRT(int16_t code, char* field, int32_t width);
int32_t KAVO_SPOOL_UT_ASCII_SPOOL_TYPE(int16_t code, char* field, int32_t width);
int32_t KAVO_SPOOL_UT_ASCII_CHARMAP(int16_t code, char* field, int32_t width);
void KAVO_SPOOL_UT_ASCII_STATE_CHAR(int16_t code, char* field);
void KAVO_SPOOL_UT_ASCII_STATE_COLLC(int16_t code, char* field);
void KAVO_SPOOL_UT_ASCII_STATE_DEVC(int16_t code, char* field);
void KAVO_SPOOL_UT_ASCII_STATE_JOBC(int16_t code, char* field);
void KAVO_SPOOL_UT_ASCII_STATE_PRTC(int16_t code, char* field);
void KAVO_SPOOL_UT_ASCII_SPOOL_TYPEC(int16_t code, char* field);
void KAVO_SPOOL_UT_ASCII_CHARMAPC(int16_t code, char* field);
