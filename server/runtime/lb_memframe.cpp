// MEMFRAME: per-task mark-and-release scratch memory.
#include "runtime/lb_memframe.h"

#include "runtime/lb_base.h"

#include <cstring>

// Hands out scratch memory that is released in groups. Each piece carries the level at which it
// was taken, and a pop lowers the level and frees pieces from the end of the table until it meets
// one of an outer level. The TDS_ functions do the same on the frame that g_finder answers.
void LB_MEMFRAME_INIT(MEMFRAME& frame) {
  frame.level = 0;
  LB_AMS_INIT(frame.elements);
}

void LB_MEMFRAME_PUSH(MEMFRAME& frame) { frame.level++; }

void* LB_MEMFRAME_MEMGET(MEMFRAME& frame, int32_t n) {
  if (n < 0) n = 0;
  int32_t index = -2;
  void* e = nullptr;
  LB_AMS_ALLOCATE(frame.elements, index, n + 8, e);  // ends the process when out of memory
  std::memcpy(e, &frame.level, sizeof frame.level);
  // The caller's memory starts after the 8-byte header; a pop reads the level back from there.
  return static_cast<char*>(e) + 8;
}

void LB_MEMFRAME_POP(MEMFRAME& frame) {
  if (frame.level == 0) return;
  frame.level--;
  AMS& a = frame.elements;
  while (a.count > 0) {
    int32_t i = a.count - 1;
    void* e = LB_AMS_ADDRESS(a, i);
    if (e == nullptr) break;
    int32_t level;
    std::memcpy(&level, e, sizeof level);
    // With pieces of levels 1, 2 and 2, a pop from level 2 to 1 frees the last two and stops at
    // the first.
    if (level <= frame.level) break;
    LB_AMS_DEALLOCATE(a, i);
  }
}

namespace {
AMS g_frames;  // per task number, when no finder is installed
bool g_frames_ready = false;

MEMFRAME* default_finder() {
  if (!g_frames_ready) {
    LB_AMS_INIT(g_frames);
    g_frames_ready = true;
  }
  // Negative task numbers share the frame of task 0.
  int32_t task = TDS_CURRENT_TASK_NO < 0 ? 0 : TDS_CURRENT_TASK_NO;
  void* f = LB_AMS_ADDRESS(g_frames, task);
  if (f == nullptr) {
    LB_AMS_ALLOCATE(g_frames, task, sizeof(MEMFRAME), f);
    LB_MEMFRAME_INIT(*static_cast<MEMFRAME*>(f));
  }
  return static_cast<MEMFRAME*>(f);
}

TDS_MEMFRAME_FINDER g_finder = default_finder;
}  // namespace

void TDS_SET_MEMFRAME_FINDER(TDS_MEMFRAME_FINDER finder) { g_finder = finder ? finder : default_finder; }
MEMFRAME* TDS_UT_CURRENT_MEMFRAME() { return g_finder(); }

void TDS_MEMFRAME_PUSH() { LB_MEMFRAME_PUSH(*g_finder()); }
void* TDS_MEMFRAME_MEMGET(int32_t n) { return LB_MEMFRAME_MEMGET(*g_finder(), n); }
void TDS_MEMFRAME_POP() { LB_MEMFRAME_POP(*g_finder()); }
