// The connection task's side of dispatch on the task runtime: replies by
// pointer to its own queue, queued requests to process control, client ids.
#include "wire/wire_dispatch.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"

#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "runtime/tds.h"
#include "util/ut_logon.h"

#include <atomic>
#include <cstring>

namespace {

// Replies never wait on the connection's queue: a client that stops
// reading ends its own connection (the connection task counts its queue)
// instead of holding up the writer.
void write_no_flow(int16_t queue, char* m) {
  if (queue <= 0 || !TDS_ITASK_FIND(queue)) {
    // The connection's queue is gone: nobody can send the reply.
    FREE_PCTRL_MSG(m);
    return;
  }
  // The length passed on is that of the header and the data in use, not the 58784 bytes of the
  // block.
  int16_t attrs[] = {-1, queue, -2, -6, -7};
  TDS_ITASK_WRITE(attrs, m, PCTRL_MSG_TOTAL_LENGTH(m));
}

void route_reply(WIRE_ROUTE* route, char* m) { write_no_flow(route->own_queue, m); }

// Answers 0 before any message is allocated when process control's queue is missing, so there is
// nothing to undo; -1 means the request was handed over.
int16_t route_queue(WIRE_ROUTE* route, const DISPATCH_ENTRY* e, const char* request, int32_t length) {
  if (route->pctrl_queue <= 0 || !TDS_ITASK_FIND(route->pctrl_queue)) return 0;
  // Whatever the key parts point to, scratch included, has to stay valid only until
  // PCTRL_QUEUE_DATA returns, because the bytes are copied into the message.
  char scratch[32];
  const char* parts[3];
  int32_t lengths[3];
  int16_t with_logon = 0;
  DISPATCH_KEY_PARTS(e, route->client_id, request, scratch, parts, lengths, &with_logon);
  // The connection's own queue travels as the reply task. The omitted CPU keeps the default -2.
  // Without with_logon the null block leads to 582 blanks and a key without a user id.
  PCTRL_QUEUE_DATA(route->pctrl_queue, e->pctrl_type, e->code, route->own_queue, route->client_id, PCTRL_OMIT,
                   parts[0], lengths[0], parts[1], lengths[1], parts[2], lengths[2],
                   with_logon ? route->logon : nullptr, request, length);
  return -1;
}

void logon_error_writer(char* reply, int16_t* reply_length, const char* request, char error_class, int16_t code,
                        int16_t num1, int16_t num2) {
  ERRMSG_CREATE_FIXED(reply, reply_length, request, HEADER_STD_LENGTH, error_class, code, num1, num2);
}

// The last id given in this process, shared by its threads and advanced only in CLIENT_ID_NEXT.
std::atomic<int64_t> g_last_client_id{0};

}  // namespace

// Stores the pointers as they are, so startstop and the logon block must outlive the route. The
// two function pointers make replies go to own_queue and queued requests to pctrl_queue.
void WIRE_ROUTE_INIT(WIRE_ROUTE* route, void* startstop, int64_t client_id, int16_t own_queue,
                     int16_t pctrl_queue, const LOGON_BLOCK* logon) {
  route->startstop = startstop;
  route->client_id = client_id;
  route->own_queue = own_queue;
  route->pctrl_queue = pctrl_queue;
  route->logon = logon;
  route->reply = route_reply;
  route->queue = route_queue;
  route->user = nullptr;
  route->rejected = 0;
  route->block = nullptr;
}

void PROCESS_CLIENT_REQUEST_DEBLOCK(void* startstop, int64_t client_id, int16_t own_queue, int16_t pctrl_queue,
                                    const LOGON_BLOCK* logon, const char* body, int32_t length) {
  // The route lives on this stack frame, so nothing may keep its address after the call.
  WIRE_ROUTE r;
  WIRE_ROUTE_INIT(&r, startstop, client_id, own_queue, pctrl_queue, logon);
  PROCESS_CLIENT_REQUEST_DEBLOCK_R(&r, body, length);
}

void PROCESS_CLIENT_REQUEST_BRANCH(void* startstop, int64_t client_id, int16_t own_queue, int16_t pctrl_queue,
                                   const LOGON_BLOCK* logon, const char* request, int32_t length) {
  WIRE_ROUTE r;
  WIRE_ROUTE_INIT(&r, startstop, client_id, own_queue, pctrl_queue, logon);
  PROCESS_CLIENT_REQUEST_BRANCH_R(&r, request, length);
}

// Writes the 200-byte header straight into the message's data area, for an error that has no
// request to copy from.
void ERRMSG_DIRECT_TO_CLIENT(int16_t queue, int64_t client_id, char error_class, int16_t code, int32_t num1,
                             int32_t num2) {
  char* m = ALLOCATE_PCTRL_MSG();
  PCTRL_MSG_SET_CLIENT_ID(m, client_id);
  ERRMSG_BARE_HEADER(PCTRL_MSG_DATA(m), error_class, code, num1, num2);
  // The header was written in place, without PCTRL_MSG_SET_DATA, so the length must be set by
  // hand. Left at 0, the total would stay 1432 and the write would leave the error out; now it is
  // 1632.
  PCTRL_MSG_SET_DATA_LENGTH(m, HEADER_STD_LENGTH);
  write_no_flow(queue, m);
}

// The caller makes sure that pctrl_queue exists, as route_queue does. The message is not touched
// here after the write.
void PCTRL_QUEUE_DATA(int16_t pctrl_queue, int16_t type, int16_t request_code, int16_t reply_task,
                      int64_t client_id, int16_t cpu, const char* key1, int32_t key1_length, const char* key2,
                      int32_t key2_length, const char* key3, int32_t key3_length, const LOGON_BLOCK* logon,
                      const char* data, int32_t data_length) {
  char* m = ALLOCATE_PCTRL_MSG();
  PCTRL_BUILD_QUEUE_MSG(m, pctrl_queue, type, request_code, reply_task, client_id, cpu, key1, key1_length, key2,
                        key2_length, key3, key3_length, logon, data, data_length);
  TDS_ITASK_WRITE_PTR(pctrl_queue, m, PCTRL_MSG_TOTAL_LENGTH(m));
}

void PCTRL_QUEUE_DISCONNECT(int16_t pctrl_queue, int64_t client_id) {
  if (pctrl_queue <= 0 || !TDS_ITASK_FIND(pctrl_queue)) return;
  char* m = ALLOCATE_PCTRL_MSG();
  PCTRL_BUILD_QUEUE_MSG(m, pctrl_queue, PCTRL_TYPE_DISCONNECT, PCTRL_OMIT, PCTRL_OMIT, client_id, PCTRL_OMIT, nullptr,
                        0, nullptr, 0, nullptr, 0, nullptr, nullptr, 0);
  // Looks the queue up once more and frees the message if it has gone since the test above. The
  // message has no data, so 1432 bytes are written and the client id says which connection ended.
  write_no_flow(pctrl_queue, m);
}

int64_t CLIENT_ID_NEXT() {
  int64_t now = JULIANTIMESTAMP();
  int64_t last = g_last_client_id.load();
  int64_t id;
  // When another thread stores an id first, the exchange fails and loads that id into last, and
  // the next round builds on it. Two threads with now 500 and last 400 thus get 500 and 501.
  do {
    id = now > last ? now : last + 1;
  } while (!g_last_client_id.compare_exchange_weak(last, id));
  return id;
}

void WIRE_INSTALL_ERROR_WRITERS() { UT_LOGON_SET_ERROR_WRITER(logon_error_writer); }

void PCTRL_BUILD_QUEUE_MSG(char* m, int16_t pctrl_queue, int16_t type, int16_t request_code, int16_t reply_task,
                           int64_t client_id, int16_t cpu, const char* key1, int32_t key1_length,
                           const char* key2, int32_t key2_length, const char* key3, int32_t key3_length,
                           const LOGON_BLOCK* logon, const char* data, int32_t data_length) {
  // Has to come first, as it resets the fields written below to their defaults.
  INIT_PCTRL_MSG(m);
  be_put_i16(m, PM_PCTRL_QUEUE, pctrl_queue);
  be_put_i16(m, PM_TYPE, type);
  // PCTRL_OMIT is -32768, so -1 and -2 can still be passed as real field values.
  if (request_code != PCTRL_OMIT) be_put_i16(m, PM_REQUEST_CODE, request_code);
  if (reply_task != PCTRL_OMIT) be_put_i16(m, PM_REPLY_TASK, reply_task);
  if (client_id != PCTRL_OMIT_ID) be_put_i64(m, PM_CLIENT_ID, client_id);
  if (cpu != PCTRL_OMIT) be_put_i16(m, PM_CPU, cpu);
  uint16_t user = 0;
  // A given block always adds the user id (0 when nobody is logged on).
  if (logon) UT_BLACK_BOX_USER_ID(*logon, &user);
  PCTRL_MSG_SET_KEY(m, key1, key1_length, key2, key2_length, key3, key3_length, logon ? &user : nullptr);
  // Only a logged-on user's block travels: the block of a connection where
  // nobody is logged on goes as blanks, so the general server never takes
  // it for a user's.
  PCTRL_MSG_SET_LOGON(m, logon && logon->valid == -1 ? logon->bytes : nullptr);
  // Also sets the total length, which the callers read for their write.
  PCTRL_MSG_SET_DATA(m, data, data_length);
}

