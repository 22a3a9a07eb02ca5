// The history store's request handlers that need the wire library: the
// enumeration of the history databases (241, direct) and of the counter
// catalogue (242, queued to a general server). Kept apart from kavo_history
// so the store itself has no wire parts.
#pragma once

#include <cstdint>

struct CONTEXT_CONTROL;

// 241: one configured database per block (the position travels in the black
// box), ending at the first database that is not enabled.
void KAVO_HIST_DB_ENM_CMD(void* route, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length);
// 242: one counter per block with a one-int16 request context; returns 5
// (block kept, call again), 3 (the end block, or an error) or 1 (no context).
int16_t KAVO_HIST_REQ_ENM_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length);
