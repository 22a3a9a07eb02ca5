// MEMFRAME: per-task mark-and-release scratch memory. Push a frame, take
// memory, pop the frame: everything taken since the push is released.
// Memory taken at level 0 is never released.
#pragma once

#include "runtime/lb_ams.h"

#include <cstdint>

struct MEMFRAME {
  int32_t level;
  AMS elements;  // each element: an 8-byte header (its level) and the memory
};

void LB_MEMFRAME_INIT(MEMFRAME& frame);
void LB_MEMFRAME_PUSH(MEMFRAME& frame);
void* LB_MEMFRAME_MEMGET(MEMFRAME& frame, int32_t n);
void LB_MEMFRAME_POP(MEMFRAME& frame);

// The same on the running task's frame.
void TDS_MEMFRAME_PUSH();
void* TDS_MEMFRAME_MEMGET(int32_t n);
void TDS_MEMFRAME_POP();

// Where the running task's frame is. By default each task number
// (TDS_CURRENT_TASK_NO) has a frame of its own, made on first use; the task
// runtime installs a finder that answers the frame in the task's TCB.
using TDS_MEMFRAME_FINDER = MEMFRAME* (*)();
void TDS_SET_MEMFRAME_FINDER(TDS_MEMFRAME_FINDER finder);
MEMFRAME* TDS_UT_CURRENT_MEMFRAME();
