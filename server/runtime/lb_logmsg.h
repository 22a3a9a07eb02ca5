// The event log: an EMS event to the collector and a home-terminal line per
// call, then optionally the end of the process; Measure user counters.
#pragma once

#include <cstdint>

#include "runtime/lb_base.h"

// options: 1 EMS event, 2 home-terminal line, 0x2000 / 0x4000 extra tokens.
// file/name/error add "  {File = name  Err = n} " (LB_OMIT error: the file's
// last error). action: 0 none, 1 abend, 2 stop (neither returns).
void LB_LOGMSG(int16_t options, const char* text, int16_t file = -1, const char* file_name = nullptr,
               int16_t file_name_len = 0, int16_t error = LB_OMIT, int16_t action = 0);
// The texts LB_LOGMSG would write (for tests): the event text and the line.
void LB_LOGMSG_TEXTS(const char* text, int16_t file, const char* file_name, int16_t file_name_len,
                     int16_t error, int16_t action, char* event_text, int16_t event_max, char* line,
                     int16_t line_max, bool file_part);

// Events that outside input can repeat at will (a refused message): the
// first is logged, then at most one line per window (node clock), which
// counts the ones held back since the line before.
struct LB_LOG_BOUND {
  int64_t window_start;  // node clock of the last line; 0 none yet
  int64_t held;          // events since that line not logged
};
// One event at now_us: -1 when a line is to be written now (*held_out: the
// events held back before it, which it reports), 0 when it is held back.
int16_t LB_LOG_BOUND_EVENT(LB_LOG_BOUND& bound, int64_t now_us, int64_t window_us, int64_t* held_out);
// The centiseconds until the held-back events are due for their line (0
// now), -1 when none are held back.
int32_t LB_LOG_BOUND_DUE_CS(const LB_LOG_BOUND& bound, int64_t now_us, int64_t window_us);
// Takes the count of the held-back events for their line (the window starts
// again now).
int64_t LB_LOG_BOUND_TAKE(LB_LOG_BOUND& bound, int64_t now_us);

void LB_MEAS_BUMP_USER_COUNTER(int16_t kind);
void LB_MEAS_CNAME(const char* name, int16_t name_len);
// Tests: replaces MEASCOUNTERBUMPINIT for the counters' initialisation
// (nullptr restores it), to see the retry after a failed initialisation: a
// counter whose initialisation or bump failed is left alone for five
// minutes of the node clock, then initialised again. The named counters
// are forgotten, so that the test starts from an empty table of names.
using LB_MEAS_INIT_FN = int16_t (*)(const char* name16, int16_t* counter_id);
void LB_MEAS_SET_INIT_HOOK(LB_MEAS_INIT_FN fn);
