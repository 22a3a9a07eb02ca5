// The logon request with its outcome for the connection task: accepted -1
// only when this handler found the user (UT_LOGON_BLOCK_SAVE takes the reply
// as the connection's logon block only then). Answers 1 (one final block).
#pragma once

#include <cstdint>

int16_t KAVO_LOGON_CMD_CHECKED(const char* request, int32_t request_length, char* reply, int16_t* reply_length,
                               int16_t* accepted);
