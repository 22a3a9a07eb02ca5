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

void LB_MEAS_BUMP_USER_COUNTER(int16_t kind);
void LB_MEAS_CNAME(const char* name, int16_t name_len);
// Tests: replaces MEASCOUNTERBUMPINIT for the counters' initialisation
// (nullptr restores it), to see the retry after a failed initialisation: a
// counter whose initialisation or bump failed is left alone for five
// minutes of the node clock, then initialised again.
using LB_MEAS_INIT_FN = int16_t (*)(const char* name16, int16_t* counter_id);
void LB_MEAS_SET_INIT_HOOK(LB_MEAS_INIT_FN fn);
