// Process actions taken with a node user's Linux identity, through the
// platform's process actions (platform/proc/actions.h).
#include "collect/req_actor.h"

#include "platform/base/errors.h"
#include "platform/proc/actions.h"
#include "platform/proc/proc.h"

// Resolves the user id to a requester identity first, so a failed lookup returns its own error
// before the handle is looked at. The action code then picks one platform call, which carries that
// identity. Abend shares the stop call with 1 as third argument; the priority value matters to the
// priority action alone.
int16_t REQ_ACT_AS_USER(uint16_t user_id, const int16_t* handle, int16_t action, int16_t priority,
                        int16_t specifier) {
  PROCESS_REQUESTER who;
  int16_t e = PROCESS_REQUESTER_OF_USER(user_id, &who);
  if (e != FEOK) return e;
  if (handle == nullptr) return FENOTFOUND;
  switch (action) {
    case REQ_ACTION_STOP: return PROCESS_STOP_(handle, specifier, 0, &who);
    case REQ_ACTION_ABEND: return PROCESS_STOP_(handle, specifier, 1, &who);
    case REQ_ACTION_SUSPEND: return PROCESS_SUSPEND_(handle, specifier, &who);
    case REQ_ACTION_ACTIVATE: return PROCESS_ACTIVATE_(handle, specifier, &who);
    case REQ_ACTION_PRIORITY: return PROCESS_SET_PRIORITY_(handle, specifier, priority, &who);
    default: return 2;
  }
}
