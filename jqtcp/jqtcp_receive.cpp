// TASK_RECEIVE: the one reader of $RECEIVE. Opens, data and closes of
// session openers go to the opener's session task; everything else is
// refused. Session tasks are kept in a pool, reused oldest-closed first.
#include <cstring>

#include "jqtcp/jqtcp.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {

int16_t g_listener = -1;

// The ITASK of the opener's session task, pairing a new opener with an idle
// task or a new one; -1 when the opener cannot have a session (the number
// of session tasks has reached the receive depth).
int16_t S_GET_CONTROL_BLOCK(int32_t opener_id, bool may_pair) {
  void* e = nullptr;
  if (LB_AMS_ADDRESS_CHECK(OPENER_MAP, opener_id, e) != 0) return static_cast<OPENER_CONTROL_BLOCK*>(e)->itask;
  if (!may_pair) return -1;
  OPENER_CONTROL_BLOCK cb{};
  if (LB_XQUEUE_PULL(FREE_CONTROL_BLOCKS, &cb) == 0) {
    if (JQ_SESSION_TASKS >= PARAM_BLOCK_REC.receive_depth) return -1;
    int16_t q = -1;
    TDS_TASK_START(TASK_TCPIP, &q, JQ_SESSION_QUEUE_DEPTH, 0, 0, 0, 65535);
    TDS_STARTUP_MSG_WRITE({g_listener});
    ++JQ_SESSION_TASKS;
    cb.itask = q;
  }
  int32_t index = opener_id;
  if (LB_AMS_ALLOCATE(OPENER_MAP, index, sizeof(OPENER_CONTROL_BLOCK), e) == 0) {
    // No memory for the pairing: the task goes back to the pool.
    LB_XQUEUE_PUSH(FREE_CONTROL_BLOCKS, &cb, sizeof cb);
    return -1;
  }
  cb.opener_id = opener_id;
  std::memcpy(e, &cb, sizeof cb);
  return cb.itask;
}

void S_PUT_CONTROL_BLOCK(int32_t opener_id) {
  void* e = nullptr;
  if (LB_AMS_ADDRESS_CHECK(OPENER_MAP, opener_id, e) == 0) return;
  LB_XQUEUE_PUSH(FREE_CONTROL_BLOCKS, e, sizeof(OPENER_CONTROL_BLOCK));
  LB_AMS_DEALLOCATE(OPENER_MAP, opener_id);
}

// Hands the message to its session task; the message and its buffer belong
// to that task from then on (*tag and *buffer become -1 / nullptr).
void S_PROCESS(int16_t kind, int32_t opener_id, int16_t* info, int32_t count, char** buffer) {
  int16_t q = S_GET_CONTROL_BLOCK(opener_id, kind == 3);
  if (q < 0) return;  // answered with error 2 by the caller
  auto* m = static_cast<SESSION_MSG*>(LB_XMEMBLOCK_GET(sizeof(SESSION_MSG)));
  m->tag35 = JQ_MSG_TAG;
  m->code = JQ_CODE_SESSION;
  m->kind = kind;
  m->opener_id = opener_id;
  std::memcpy(m->receive_info, info, sizeof m->receive_info);
  m->count = static_cast<int16_t>(count);
  m->buffer = *buffer;
  info[2] = -1;
  *buffer = nullptr;
  TDS_ITASK_WRITE_PTR(q, reinterpret_cast<char*>(m), sizeof(SESSION_MSG));
}

}  // namespace

void TASK_RECEIVE() {
  TDS_TASK_SETNAME();
  TDS_STARTUP_MSG_READ({&g_listener});
  int16_t rq = TDS_ITASK_INIT_RECEIVE(JQ_LARGEST_MESSAGE, PARAM_BLOCK_REC.receive_depth);
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t f = rq;
    char* buffer = nullptr;
    int32_t count = 0;
    TDS_AWAITIOX(&f, &buffer, &count);
    int16_t info[17];
    TDS_FILE_GETRECEIVEINFO(info);
    int16_t kind = 0;
    int32_t opener_id = 0;
    TDS_INFO_OTABLE(&kind, &opener_id);
    if (kind == 3 || kind == 5) {
      S_PROCESS(kind, opener_id, info, count, &buffer);
    } else if (kind == 4) {
      S_PROCESS(kind, opener_id, info, count, &buffer);
      S_PUT_CONTROL_BLOCK(opener_id);
    }
    if (info[2] != -1) LB_OTABLE_REPLY(nullptr, 0, nullptr, &info[2], JQ_ERR_SEQUENCE);
    if (buffer != nullptr) LB_XMEM_PUT(buffer);
  }
}
