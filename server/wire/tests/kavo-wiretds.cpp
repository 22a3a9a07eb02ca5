// Test program: the deblocker on the task runtime with its own route.
// Replies come back on the task's own queue, queued requests reach a
// process-control task's queue; prints "key value" lines.
#include "wire/tests/wire_test_util.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "runtime/tds.h"
#include "util/ut_logon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int16_t g_pctrl_queue = -1;
int16_t g_main_queue = -1;

void out(const std::string& key, const std::string& v) { std::printf("%s %s\n", key.c_str(), v.c_str()); }

// Posts a pointer read, then waits on the task's own queue until a message block arrives. The
// caller owns the block and has to free it; the received length is dropped, as the message carries
// its own.
char* read_ptr() {
  TDS_ITASK_READ_PTR();
  int16_t q = TDS_CURRENT_TCB()->own_queue;
  char* buf = nullptr;
  int32_t n = 0;
  TDS_AWAITIOX(&q, &buf, &n);
  return buf;
}

void pctrl_task() {
  // Two, because 217 and 231 are the queued codes among the four requests in the body. With one
  // fewer, this task would wait on and the done message would not go out.
  for (int i = 0; i < 2; ++i) {
    char* m = read_ptr();
    std::string k = "queued" + std::to_string(i) + "_";
    out(k + "type", std::to_string(be_get_i16(m, PM_TYPE)));
    out(k + "code", std::to_string(be_get_i16(m, PM_REQUEST_CODE)));
    out(k + "reply_task_ok", be_get_i16(m, PM_REPLY_TASK) > 0 ? "yes" : "no");
    out(k + "client_id", std::to_string(PCTRL_MSG_CLIENT_ID(m)));
    out(k + "key_length", std::to_string(be_get_i16(m, PM_KEY_LENGTH)));
    out(k + "data_length", std::to_string(PCTRL_MSG_DATA_LENGTH(m)));
    out(k + "logon_user", std::string(m + PM_LOGON_BLOCK + 66, 10));
    FREE_PCTRL_MSG(m);
  }
  // Tell the main task it has seen everything.
  char* done = ALLOCATE_PCTRL_MSG();
  // The id -5 marks the end; the requests here use ids 777 and 778.
  PCTRL_MSG_SET_CLIENT_ID(done, -5);
  TDS_ITASK_WRITE_PTR(g_main_queue, done, PCTRL_MSG_TOTAL_LENGTH(done));
}

}  // namespace

void TDS_USER_MAIN() {
  int16_t own = -1;
  TDS_ITASK_INIT(&own, 500);
  // Set before the other task starts, since that task sends its done message to this queue.
  g_main_queue = own;
  TDS_TASK_START(pctrl_task, &g_pctrl_queue, 500);
  LOGON_BLOCK logon;
  std::memset(logon.bytes, ' ', sizeof logon.bytes);
  std::memcpy(logon.bytes + 6, "000044000240", 12);
  // These ten bytes at offset 66 are what pctrl_task prints as logon_user.
  std::memcpy(logon.bytes + 66, "0000300012", 10);
  logon.valid = -1;
  std::string bad = wiretest::request(201);
  bad.replace(HS_MSG_NBR, 6, "000045");
  std::string body = wiretest::request(201) + wiretest::request(217) + bad + wiretest::request(231);
  PROCESS_CLIENT_REQUEST_DEBLOCK(nullptr, 777, own, g_pctrl_queue, &logon, body.data(),
                                 static_cast<int32_t>(body.size()));
  ERRMSG_DIRECT_TO_CLIENT(own, 778, '1', 12);
  // Three replies: for 201, for the request with message number 45, and the direct error for
  // client 778. The done message comes to the same queue, so this loop counts on them being ahead
  // of it.
  for (int i = 0; i < 3; ++i) {
    char* m = read_ptr();
    std::string k = "reply" + std::to_string(i) + "_";
    std::string d(PCTRL_MSG_DATA(m), PCTRL_MSG_DATA_LENGTH(m));
    out(k + "client_id", std::to_string(PCTRL_MSG_CLIENT_ID(m)));
    out(k + "code", d.substr(HS_SUB_MSG_NBR, 6));
    out(k + "error", wiretest::error_text(d));
    FREE_PCTRL_MSG(m);
  }
  char* done = read_ptr();
  out("pctrl_done", PCTRL_MSG_CLIENT_ID(done) == -5 ? "yes" : "no");
  FREE_PCTRL_MSG(done);
  std::fflush(stdout);
  std::exit(0);
}
