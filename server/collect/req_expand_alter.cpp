// The Expand alter requests: 370 (a path), 371 (a line) and 372 ($NCP's
// event messages), each one or more SPI commands to the manager $ZEXP by way
// of the control point $ZNET.#ZSPI, sent with the logged-on user's Linux
// account: the control point reads that account in the connection's
// credentials and hands it to the manager, which lets only its operators
// alter the network. The reply is one block without data; a failure is its
// error.
#include <cstring>
#include <memory>

#include "collect/req_expand.h"
#include "collect/req_fields.h"
#include "platform/base/bigendian.h"
#include "platform/proc/actions.h"
#include "util/ut_logon.h"
#include "util/ut_parse.h"
#include "util/ut_spi.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

const char kControlPoint[] = "$ZNET.#ZSPI";
const char kManager[] = "$ZEXP";
const char kNcp[] = "$NCP";
constexpr int32_t kOpenLimitCs = 500;

// The conversation's context with its SPI buffer behind the head.
struct SPI_CONTEXT {
  alignas(8) char bytes[CONTEXT_TCPIP_DATA_SIZE];
  CONTEXT_TCPIP* get() { return reinterpret_cast<CONTEXT_TCPIP*>(bytes); }
};

EXPAND_ALTER_HOOKS g_hooks{};

// The requester of the logged-on user; false (and the block's error) when
// the user has no Linux account to act with.
bool requester_of(const LOGON_BLOCK* logon, PROCESS_REQUESTER* who, char* reply) {
  uint16_t user_id = 0;
  if (logon == nullptr || UT_BLACK_BOX_USER_ID(*logon, &user_id) != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_NOT_LOGGED_ON);
    return false;
  }
  if (PROCESS_REQUESTER_OF_USER(user_id, who) != 0) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, 48);
    return false;
  }
  return true;
}

// The control point opened with the user's account (a shared open of that
// user). -1 and the file, or 0 with the open's error in the block.
int16_t open_control_point(CONTEXT_CONTROL* control, char* reply, const PROCESS_REQUESTER& who, int16_t* file) {
  PROCESS_OPENS_AS as(&who);
  if (!g_hooks.open) {
    ERRMSG_CREATE(reply, '2', ERRMSG_FS, 14);
    return 0;
  }
  return g_hooks.open(control, reply, kControlPoint, static_cast<int16_t>(sizeof kControlPoint - 1), file,
                      kOpenLimitCs);
}

// One command; false with the reply's error (and the open closed).
bool send(CONTEXT_CONTROL* control, char* reply, int16_t* file, CONTEXT_TCPIP* c, int16_t command, int16_t object_type,
          const char* object, int16_t object_length, const void* structure, const SPI_MAP* map) {
  INIT_CONTEXT_TCPIP(c);
  int16_t error = 0;
  char spi_error[14] = {};
  char name[48];
  int16_t name_length = 0;
  if (SPI_TCPIP_DIRECT(*file, SPI_SUBSYS_EXPAND, command, object_type, structure, map, nullptr, nullptr, c, kManager,
                       static_cast<int16_t>(sizeof kManager - 1), object, object_length, &error, spi_error, name,
                       &name_length) == -1)
    return true;
  ERRMSG_CREATE_FS_ERRLIST(reply, '2', error, spi_error, SPI_CONTEXT_BUFFER(c));
  g_hooks.close(control, file);
  return false;
}

int16_t alter_object(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request, int32_t request_length,
                     char* reply, int16_t* reply_length, const WIRE_LAYOUT& layout, int16_t object_type) {
  if (INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, static_cast<int16_t>(layout.length),
                               static_cast<int16_t>(layout.resend), reply + layout.length - 1) != -1)
    return 1;
  PROCESS_REQUESTER who;
  if (!requester_of(logon, &who, reply)) return 3;
  char text[48];
  REQ_REQUEST_BYTES(request, request_length, L370::OBJECT_NAME.offset, L370::OBJECT_NAME.width, text);
  text[L370::OBJECT_NAME.width] = 0;
  UT_FILE_NAME name{};
  int16_t e = UT_INPUT_FILE_NAME(text, static_cast<int16_t>(L370::OBJECT_NAME.width), name);
  // A name the command would cut could reach another object: refused
  // before anything is sent.
  if (e == 0 && name.length > SPI_UT_MAX_DIRECT_NAME) e = SPI_UT_NAME_TOO_LONG;
  if (e != 0) {
    ERRMSG_CREATE(reply, '2', ERRMSG_FS, e);
    return 3;
  }
  char flags[3];
  REQ_REQUEST_BYTES(request, request_length, L370::STOP.offset, 3, flags);
  static const int16_t commands[3] = {EXPAND_CMD_STOP, EXPAND_CMD_ABORT, EXPAND_CMD_START};
  int16_t command = 0;
  for (int k = 0; k < 3 && command == 0; ++k)
    if (flags[k] == 'T') command = commands[k];
  int16_t file = -1;
  if (open_control_point(control, reply, who, &file) != -1) return 3;
  if (command == 0) {
    g_hooks.release(control, &file);
    return 3;
  }
  auto c = std::make_unique<SPI_CONTEXT>();
  if (send(control, reply, &file, c->get(), command, object_type, name.name, name.length, nullptr, nullptr))
    g_hooks.release(control, &file);
  return 3;
}

}  // namespace

void EXPAND_ALTER_SET_HOOKS(const EXPAND_ALTER_HOOKS& hooks) { g_hooks = hooks; }

const SPI_MAP& EXPAND_NCP_ALTER_MAP() {
  static const SPI_MAP_FIELD fields[] = {
      {0, 2, 0x80},  {2, 2, 0x80},  {4, 2, 0x80},  {6, 2, 0x80},  {8, 2, 0x80},  {10, 2, 0x80}, {12, 2, 0x80},
      {14, 2, 0x80}, {16, 2, 0x80}, {18, 2, 0x80}, {20, 2, 0x80}, {22, 2, 0x80}, {24, 2, 0x80}, {26, 2, 0x80},
      {28, 2, 0x80}, {30, 2, 0x80}, {32, 2, 0x80}, {34, 2, 0x80}, {36, 2, 0x80}, {38, 2, 0x80},
  };
  static const SPI_MAP map{SPI_MAP_TOKEN(18), EXPAND_NCP_ALTER_LENGTH, static_cast<int16_t>('C' << 8 | 20), fields,
                           static_cast<int16_t>(sizeof fields / sizeof fields[0])};
  return map;
}

int16_t KAVO_EXP_ALTER_PATH_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* reply, int16_t* reply_length) {
  return alter_object(control, logon, request, request_length, reply, reply_length, L370::LAYOUT, SPI_OBJ_PATH);
}

int16_t KAVO_EXP_ALTER_LINE_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                                int32_t request_length, char* reply, int16_t* reply_length) {
  return alter_object(control, logon, request, request_length, reply, reply_length, L371::LAYOUT, SPI_OBJ_LINE);
}

int16_t KAVO_EXP_ALTER_NCP_CMD(CONTEXT_CONTROL* control, const LOGON_BLOCK* logon, const char* request,
                               int32_t request_length, char* reply, int16_t* reply_length) {
  if (INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, L372::LENGTH, L372::RESEND,
                               reply + L372::LENGTH - 1) != -1)
    return 1;
  PROCESS_REQUESTER who;
  if (!requester_of(logon, &who, reply)) return 3;
  char pairs[8];
  REQ_REQUEST_BYTES(request, request_length, L372::CHANGE.offset, 8, pairs);
  int16_t file = -1;
  if (open_control_point(control, reply, who, &file) != -1) return 3;
  auto c = std::make_unique<SPI_CONTEXT>();
  const SPI_MAP& map = EXPAND_NCP_ALTER_MAP();
  char structure[EXPAND_NCP_ALTER_LENGTH];
  // One command per switch, in the order of the messages; a failure ends
  // the request, the switches sent before it stay changed.
  for (int k = 0; k < 4; ++k) {
    if (pairs[2 * k] != 'T') continue;
    SSNULL(map, structure);
    be_put_i16(structure, static_cast<size_t>(EXPAND_NCP_SWITCH_OFFSET + 2 * k), pairs[2 * k + 1] == 'T' ? int16_t{-1} : int16_t{0});
    if (!send(control, reply, &file, c->get(), EXPAND_CMD_ALTER, SPI_OBJ_PROCESS, kNcp,
              static_cast<int16_t>(sizeof kNcp - 1), structure, &map))
      return 3;
  }
  g_hooks.release(control, &file);
  return 3;
}
