// The process actions (265): stop, abend, suspend, activate and priority
// change of one process, with the logged-on user's identity.
#include <cstring>

#include "collect/req_actor.h"
#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "util/ut_logon.h"
#include "util/ut_procinfo.h"

// Turns one request into up to five actions on a single process. It builds the reply header,
// requires a user id from the logon block, resolves the process name to a handle and passes the
// flagged actions to REQ_ACT_AS_USER. Errors after the header go into the reply as nonfatal
// messages and still return 3.
int16_t KAVO_PROCESS_ALTER_CMD(const LOGON_BLOCK* logon, const char* request, int32_t request_length, char* reply,
                               int16_t* reply_length) {
  if (INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, L265::LENGTH, L265::RESEND,
                               reply + L265::LENGTH - 1) != -1) return 1;
  uint16_t user_id = 0;
  if (logon == nullptr || UT_BLACK_BOX_USER_ID(*logon, &user_id) != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_NOT_LOGGED_ON);
    return 3;
  }
  char fields[59];
  // fields[k] is request byte 200 + k: the name at 200, the action flags at 249 to 253, the
  // priority digits at 254 to 258.
  REQ_REQUEST_BYTES(request, request_length, 200, 59, fields);
  int16_t name_length = 8;
  while (name_length > 0 && fields[name_length - 1] == ' ') --name_length;
  int16_t handle[10];
  int16_t backup[10];
  int16_t e = UT_CPUPINNAME_TO_PROCESSHANDLE(fields, name_length, handle, backup);
  if (e != 0) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, e);
    return 3;
  }
  // [208] "T": both members of a named pair.
  int16_t specifier = fields[8] == 'T' ? 1 : 0;
  static const int16_t actions[5] = {REQ_ACTION_STOP, REQ_ACTION_ABEND, REQ_ACTION_SUSPEND, REQ_ACTION_ACTIVATE,
                                     REQ_ACTION_PRIORITY};
  // Table order is execution order, and the first failure ends the loop without undoing earlier
  // actions: with suspend and priority both flagged, a refused priority leaves the process
  // suspended.
  for (int k = 0; k < 5; ++k) {
    if (fields[49 + k] != 'T') continue;
    int32_t priority = 0;
    if (actions[k] == REQ_ACTION_PRIORITY && WIRE_NUM_IN(fields + 54, 5, &priority) != -1) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, REQ_E_BAD_PRIORITY);
      return 3;
    }
    e = REQ_ACT_AS_USER(user_id, handle, actions[k], static_cast<int16_t>(priority), specifier);
    if (e != 0) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, e);
      return 3;
    }
  }
  return 3;
}
