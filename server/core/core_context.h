// Request contexts: the state a multi-block answer keeps between the
// requests of a client in a general server, and the general-server context
// (CONTEXT_CONTROL) every handler gets.
//
// A request context is named in each reply block's black box: 'I' at
// offset 66, the element's index as 4 NFD characters at 67 and its creation
// time as 16 NFD characters at 71. The client sends a block back as its
// next request, so the next run finds the context again. Contexts idle for
// 240 seconds (in state 1) are released when the next context is made.
#pragma once

#include <cstdint>

#include "wire/wire_context.h"

// Sets the general-server context up (empty arrays) and installs the
// context part of the reply header.
void CONTEXT_CONTROL_INIT(CONTEXT_CONTROL* control, DDF_ROOT* ddf = nullptr);
// Installs the header hooks alone (done by CONTEXT_CONTROL_INIT).
void CONTEXT_CONTROL_INSTALL_HOOKS();

// The clock of the contexts (microseconds; PLAT_NOW_US unless a test sets
// its own; nullptr restores it).
using CONTEXT_CLOCK_FN = int64_t (*)();
void CONTEXT_CONTROL_SET_CLOCK(CONTEXT_CLOCK_FN fn);
// A reply being packed (S_BRANCH): from BEGIN to END the contexts found
// take the reply's start as their last use instead of reading the clock.
void CONTEXT_CONTROL_REPLY_BEGIN();
void CONTEXT_CONTROL_REPLY_END();

// Finds the block's context or makes one. -1 found or made (*new_context
// -1 when made), 0 the block names a context that does not exist.
int16_t CONTEXT_CONTROL_ALLOCATE_STD(CONTEXT_CONTROL* control, char* block, int16_t* new_context,
                                     int64_t client_id = -1, int32_t work_area_length = 0,
                                     void** work_area = nullptr, CONTEXT_ELEMENT** context = nullptr,
                                     CONTEXT_CLEANUP_FN cleanup = nullptr, int32_t distribution_id = -1);
int16_t CONTEXT_CONTROL_UT_SEARCH(AMS& contexts, const char* block, CONTEXT_ELEMENT** context);
// Releases the block's context and blanks offsets 66 to 105 of the block.
int16_t CONTEXT_CONTROL_DEALLOCATE_STD(CONTEXT_CONTROL* control, char* block);
// Releases every context of the client and its distribution client contexts.
void CONTEXT_CONTROL_DEALLOCATEJ_STD(CONTEXT_CONTROL* control, int64_t client_id);
void CONTEXT_CONTROL_UT_RELEASE_STD(CONTEXT_CONTROL* control, CONTEXT_ELEMENT* context);
void CONTEXT_CONTROL_UT_FILE_CLOSE(CONTEXT_ELEMENT* context, CONTEXT_OPEN_FILE* file);
int16_t CONTEXT_CONTROL_IO_MARK_STD(CONTEXT_CONTROL* control, const char* block, int16_t state);
int16_t CONTEXT_CONTROL_IO_MARK(AMS& contexts, const char* block, int64_t client_id, int16_t state);
// Saved state of the message in work (at most 200 bytes; more ends the process).
void CONTEXT_CONTROL_ISAVE_STD(CONTEXT_CONTROL* control, const char* data, int16_t length);
int16_t CONTEXT_CONTROL_IRESTORE_STD(CONTEXT_CONTROL* control, char* buffer, int16_t maximum,
                                     int16_t* length = nullptr);
// 0 opened or found, 2 failed (an error block '2', code 2 is in the block).
// open_limit: for an open through the task runtime (kind 1), the longest
// wait for the opened process to take the open, in hundredths of a second
// (-1 no limit; a process that does not take it fails with error 40).
// fs_error: the file-system error of a failed open (0 otherwise).
int16_t CONTEXT_CONTROL_FILE_OPEN_STD(CONTEXT_CONTROL* control, char* block, int16_t kind, const char* name,
                                      int16_t name_length, int16_t* file, int16_t mark = 0, int16_t access = 0,
                                      int16_t buffer_length = 0, int16_t options = 0, int32_t elections = -1,
                                      int32_t open_limit = -1, int16_t* fs_error = nullptr);
void CONTEXT_CONTROL_FILE_CLOSE_STD(CONTEXT_CONTROL* control, const char* block, int16_t* file);
void CONTEXT_CONTROL_MEMORY_GET_STD(CONTEXT_CONTROL* control, const char* block, int32_t length, void** pointer);
void CONTEXT_CONTROL_FARRAY_INIT_STD(CONTEXT_CONTROL* control, const char* block, FARRAY* array,
                                     int32_t record_length, int32_t key_offset, int32_t key_length);

// The context part of INIT_HEADER_RESPONSE_STD (installed as its hook).
// further: the address of an int32 distribution id, or nullptr.
int16_t CONTEXT_CONTROL_HEADER_PART(CONTEXT_CONTROL* control, void** context_data, int16_t context_size,
                                    CONTEXT_CLEANUP_FN cleanup, int16_t* new_context, char* reply,
                                    const char* request, void* further);

// Number of live request contexts (status and tests).
int32_t CONTEXT_CONTROL_COUNT(const CONTEXT_CONTROL* control);
