// The logon request (240): checks the user name and password the client
// sent in transport form and answers the user's group and user numbers in
// the black box. Nothing of the plain name or password outlives the call.
#include <cstring>

#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "collect/req_logon.h"
#include "collect/req_sources.h"
#include "util/ut_server_config.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "platform/auth/auth.h"
#include "platform/auth/users.h"
#include "platform/base/bigendian.h"
#include "util/ut_logon.h"

namespace {

int16_t trimmed(const char* field, int16_t n) {
  while (n > 0 && field[n - 1] == ' ') --n;
  return n;
}

bool logon_disabled() {
  REQ_SOURCES* s = REQ_GET_SOURCES();
  return s != nullptr && s->config != nullptr && be_get_i16(s->config, SC_DISABLE_LOGON_COMMANDS) != 0;
}

}  // namespace

int16_t KAVO_LOGON_CMD_CHECKED(const char* request, int32_t request_length, char* reply, int16_t* reply_length,
                               int16_t* accepted) {
  *accepted = 0;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, L240::LENGTH, L240::RESEND,
                           reply + L240::LENGTH - 1);
  // No user numbers unless this call finds them.
  std::memset(reply + UT_LOGON_GROUP_OFFSET, ' ', 10);
  const char* name = reply + UT_LOGON_NAME_OFFSET;
  const char* password = reply + UT_LOGON_PASSWORD_OFFSET;
  int16_t name_length = trimmed(name, UT_LOGON_FIELD_LENGTH);
  int16_t password_length = trimmed(password, UT_LOGON_FIELD_LENGTH);
  char plain[UT_LOGON_FIELD_LENGTH + 1];
  int16_t plain_length = 0;
  bool decoded = name_length > 0 && UT_DECODE(name, name_length, plain, UT_LOGON_FIELD_LENGTH, &plain_length) == -1;
  if (!decoded || plain_length == 0) {
    AUTH_CLEAR(plain, sizeof plain);
    if (name_length > 0 && !decoded) {
      // A name that does not decode is a refused logon, not a log-off.
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, 7, AUTH_STATUS_REJECTED, AUTH_DETAIL_NO_SUCH_USER_OR_PASSWORD);
    }
    return 1;
  }
  if (logon_disabled()) {
    AUTH_CLEAR(plain, sizeof plain);
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, 39);
    return 1;
  }
  int16_t status = 0, detail = 0;
  if (UT_USER_AUTHENTICATE(name, name_length, password, password_length, -1, &status, &detail) != -1) {
    AUTH_CLEAR(plain, sizeof plain);
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, 7, status, detail);
    return 1;
  }
  uint16_t user_id = 0;
  int16_t e = USER_GETINFO_(plain, plain_length, &user_id);
  AUTH_CLEAR(plain, sizeof plain);
  if (e != 0) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, 40, e);
    return 1;
  }
  static_assert(L240::GROUP_ID.offset == UT_LOGON_GROUP_OFFSET && L240::USER_ID.offset == UT_LOGON_USER_OFFSET);
  REQ_NUM(reply, L240::GROUP_ID, user_id >> 8);
  REQ_NUM(reply, L240::USER_ID, user_id & 255);
  *accepted = -1;
  return 1;
}

int16_t KAVO_LOGON_CMD(const LOGON_BLOCK*, const char* request, int32_t request_length, char* reply,
                       int16_t* reply_length) {
  int16_t accepted = 0;
  return KAVO_LOGON_CMD_CHECKED(request, request_length, reply, reply_length, &accepted);
}
