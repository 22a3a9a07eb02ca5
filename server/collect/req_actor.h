// Process actions taken with a node user's Linux identity, through the
// platform's process actions (platform/proc/actions.h): the kernel decides
// what the user may do, and the server's own rights are never used.
#pragma once

#include <cstdint>

enum : int16_t {
  REQ_ACTION_STOP = 1,
  REQ_ACTION_ABEND = 2,
  REQ_ACTION_SUSPEND = 3,
  REQ_ACTION_ACTIVATE = 4,
  REQ_ACTION_PRIORITY = 5,
};

// The action on the process of a handle (as UT_CPUPINNAME_TO_PROCESSHANDLE
// gives it); specifier 1 acts on both members of a named pair. 0, 11 when
// the process is gone, 48 when the user may not do it (or has no Linux
// account), 2 for a priority outside 1 to 199, another file-system error
// otherwise. A stop waits up to two seconds for the end before it kills.
int16_t REQ_ACT_AS_USER(uint16_t user_id, const int16_t* handle, int16_t action, int16_t priority = 0,
                        int16_t specifier = 0);
