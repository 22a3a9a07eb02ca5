// Shared file opens of a general server: an open a handler released is
// handed to the next handler that opens the same name with the same open
// parameters under the same process access id. Kept in the general-server
// context at the index equal to the file number.
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;

struct CCS_SHARED_FILE {
  int32_t index;          // = the file number
  int16_t released;       // -1 may be handed out again; 0 held
  int16_t kind;           // 0 waited open, 1 through the task runtime
  int16_t name_length;
  char name[48];
  int16_t file;
  int16_t access;
  int16_t buffer_length;
  int16_t options;
  char zero[2];
  int32_t elections;
  int16_t access_id;
};

// -1 open (*file its number), 0 the open failed (error block '2', code 2
// with the file-system error in block). elections -1: not given.
// open_limit: for a new open through the task runtime (kind 1), the longest
// wait for the process to take it, in hundredths of a second (-1 no limit;
// error 40 when it runs out).
int16_t CCS_SHARED_FILE_OPEN(CONTEXT_CONTROL* control, char* block, int16_t kind, const char* name,
                             int16_t name_length, int16_t* file, int16_t access = 0, int16_t buffer_length = 0,
                             int16_t options = 0, int32_t elections = -1, int32_t open_limit = -1);
// -1 released (*file := -1; the file stays open), 0 no such shared open.
int16_t CCS_SHARED_FILE_RELEASE(CONTEXT_CONTROL* control, int16_t* file);
// -1 closed (*file := -1), 0 no such shared open.
int16_t CCS_SHARED_FILE_CLOSE(CONTEXT_CONTROL* control, int16_t* file);
// Removes a leading process name ("$NAME." and all of a "$NAME" alone).
void ICE_UT_REMOVE_PNAME(int16_t* length, char* text);

// Where the process access id comes from (tests set their own; nullptr restores).
using CCS_ACCESS_ID_FN = int16_t (*)();
void CCS_SET_ACCESS_ID(CCS_ACCESS_ID_FN fn);
