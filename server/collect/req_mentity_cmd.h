// The handlers of the Measure entity requests as the general server's table
// registers them (the framework is in req_mentity.h).
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;

// 320: disks (return 1 final block, 3 error block, 5 a row block).
int16_t KAVO_MDISK_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                       int16_t* block_length);
// 321 disk files, 322 disk opens, 323 files, 324 SQL statements, 325 processes.
int16_t KAVO_MDISK_FILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                            int16_t* block_length);
int16_t KAVO_MDISK_OPEN_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                            int16_t* block_length);
int16_t KAVO_MFILE_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                       int16_t* block_length);
int16_t KAVO_MSQLSTMT_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                          int16_t* block_length);
int16_t KAVO_MPROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                          int16_t* block_length);
