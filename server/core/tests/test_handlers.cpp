// Handlers that a test build of JQKAVO puts in the general servers after the
// built-in ones, so that the road of a request through TCP, process control
// and a general server can be tested from the client's side:
//   210  holds for KAVO_TEST_HOLD_CS centiseconds (default 3000), noting its
//        process id in the node folder's hold.txt first; the reply carries
//        the process id at 200.
//   240  a logon: accepted ('0', group 00001 user 00002) when the request's
//        data starts with "GOOD", else refused ('1'); the user and password
//        fields of the request come back at 200 and 360.
//   217  a reply that looks like an accepted logon (group and user 99999).
//   227  what the general server got as the connection's logon block: its
//        group and user digits at 200, 'V' or 'N' (taken as logged on or not)
//        at 210.
//   212  writes nothing and returns 4.
//   235  four packed blocks of 300 bytes: the second equal to the first
//        up to byte 144, the third different at byte 44 (the last, code 1,
//        is never shortened).
//   301  the continuation of a configuration-database context with a count
//        of responses (the handler of 400, which clients cannot reach).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/core_cnf.h"
#include "core/core_context.h"
#include "core/core_general.h"
#include "wire/wire_header.h"
#include "runtime/tds.h"
#include "util/ut_logon.h"

namespace {

int32_t hold_cs() {
  const char* t = std::getenv("KAVO_TEST_HOLD_CS");
  int v = t ? std::atoi(t) : 0;
  return v > 0 ? v : 3000;
}

int16_t hold_cmd(CONTEXT_CONTROL* gs, const char* request, char* b, int16_t* len, int16_t*) {
  if (const char* node = std::getenv("KAVO_NODE")) {
    std::string path = std::string(node) + "/hold.txt";
    if (FILE* f = std::fopen(path.c_str(), "a")) {
      std::fprintf(f, "%d\n", static_cast<int>(getpid()));
      std::fclose(f);
    }
  }
  TDS_DELAY(hold_cs());
  INIT_HEADER_RESPONSE_STD(b, len, request, gs->request_length, 300, 200);
  WIRE_NUM_OUT(b + 200, 10, getpid());
  return 1;
}

int16_t logon_cmd(CONTEXT_CONTROL* gs, const char* request, char* b, int16_t* len, int16_t*) {
  INIT_HEADER_RESPONSE_STD(b, len, request, gs->request_length, UT_LOGON_BLOCK_LENGTH, 200);
  bool good = gs->request_length >= 204 && std::memcmp(request + 200, "GOOD", 4) == 0;
  b[HS_ERROR_INDICATOR] = good ? '0' : '1';
  std::memcpy(b + UT_LOGON_GROUP_OFFSET, good ? "0000100002" : "          ", 10);
  for (int32_t i = UT_LOGON_NAME_OFFSET; i < UT_LOGON_PASSWORD_OFFSET + UT_LOGON_FIELD_LENGTH; ++i)
    b[i] = i < gs->request_length - 1 ? request[i] : ' ';
  return 1;
}

int16_t fake_logon_cmd(CONTEXT_CONTROL* gs, const char* request, char* b, int16_t* len, int16_t*) {
  INIT_HEADER_RESPONSE_STD(b, len, request, gs->request_length, UT_LOGON_BLOCK_LENGTH, 200);
  std::memcpy(b + HS_MSG_NBR, "000044000240", 12);
  b[HS_ERROR_INDICATOR] = '0';
  std::memcpy(b + UT_LOGON_GROUP_OFFSET, "9999999999", 10);
  std::memset(b + UT_LOGON_NAME_OFFSET, 'S', 2 * UT_LOGON_FIELD_LENGTH);
  return 1;
}

int16_t logon_echo_cmd(CONTEXT_CONTROL* gs, const LOGON_BLOCK* logon, const char* request, char* b, int16_t* len,
                       int16_t*) {
  INIT_HEADER_RESPONSE_STD(b, len, request, gs->request_length, 300, 200);
  std::memcpy(b + 200, logon->bytes + UT_LOGON_GROUP_OFFSET, 10);
  b[210] = logon->valid == -1 ? 'V' : 'N';
  return 1;
}

int16_t nothing_cmd(CONTEXT_CONTROL*, const char*, char*, int16_t* len, int16_t*) {
  *len = 0;
  return 4;
}

int16_t three_blocks_cmd(CONTEXT_CONTROL* gs, const char* request, char* b, int16_t* len, int16_t* room) {
  void* work = nullptr;
  int16_t is_new = 0;
  if (!INIT_HEADER_RESPONSE_STD(gs, &work, 8, nullptr, &is_new, b, len, request, gs->request_length, 300, 200))
    return 1;
  int32_t* k = static_cast<int32_t*>(work);
  ++*k;
  for (int i = 144; i < 300; ++i) b[i] = static_cast<char>('A' + i % 26);
  if (*k == 2) b[144] = '#';
  if (*k == 3) b[44] = '#';
  *room = 300;
  return *k < 4 ? 5 : 1;
}

void register_test_handlers() {
  GS_REGISTER_TEST(235, three_blocks_cmd);
  GS_REGISTER_TEST(212, nothing_cmd);
  GS_REGISTER_TEST(210, hold_cmd);
  GS_REGISTER_TEST(240, logon_cmd);
  GS_REGISTER_TEST(217, fake_logon_cmd);
  GS_REGISTER_C(227, logon_echo_cmd);
  GS_REGISTER_TEST(301, KAVO_ACCESS_ALARM_ACTION_CMD);
}

const bool g_hooked = (GS_SET_INIT_HOOK(register_test_handlers), true);

}  // namespace
