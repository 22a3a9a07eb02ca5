// The connection tasks of the main process (TASK_TCPIP), each serving one
// client at a time: it takes a client over from the accept task, sends its
// frames to the deblocker, joins the replies waiting for the same client
// into one send under the process's send-rate limit, keeps the
// connection's logon block, slows repeated logons of a name, and ends a
// connection that stalls or lets its replies pile up. The socket helpers
// that the accept task shares are here too (core_tcpip_parts.h); the accept
// task and the peer shares are in core_tcpip_accept.cpp.
#include "core/core_tcpip.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_receive.h"
#include "core/core_tasks.h"
#include "core/core_tcpip_parts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/auth/auth.h"
#include "platform/auth/logon_tries.h"
#include "platform/io/fileio.h"
#include "platform/net/socket.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"
#include "util/ut_logon.h"
#include "util/ut_request.h"
#include "util/ut_service.h"

int64_t TCPIP_QUEUE_FULL_ENDS = 0;
int64_t TCPIP_STALL_ENDS = 0;
int64_t TCPIP_REJECTED_ENDS = 0;

// ---------------------------------------------------------------- shared with the accept task

namespace tcpip_parts {

[[noreturn]] void unexpected() {
  LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  for (;;) TDS_TASK_SUSPEND();
}

// A socket on a TCP/IP process, nowait, registered to the running task, with
// keep-alive set (UT_SOCKET_OPEN); closed again when that fails. 0 or the
// socket error number.
int16_t socket_open(const char* process, int16_t length, int16_t* socket) {
  *socket = -1;
  std::string name(process, static_cast<size_t>(std::clamp<int16_t>(length, 0, HO_NAME_MAX)));
  int16_t err = UT_SOCKET_OPEN(name.c_str(), socket);
  if (err != 0 && *socket >= 0) TDS_FILE_CLOSE(socket);
  if (err != 0) *socket = -1;
  return err;
}

int16_t refused() {
  int e = get_errno();
  return static_cast<int16_t>(e != 0 ? e : static_cast<int>(NW_EIO));
}

// The IPv4 address of a 16-byte socket address.
uint32_t peer_address(const char* sockaddr) { return static_cast<uint32_t>(be_get_i32(sockaddr, 4)); }

}  // namespace tcpip_parts

using namespace tcpip_parts;

namespace {

// Waits for the one outstanding operation of a socket: 0 or its error.
int16_t await_socket(int16_t socket, int32_t* count = nullptr) {
  int16_t f = socket;
  int16_t err = 0;
  if (TDS_AWAITIOX(&f, nullptr, count) != 0) {
    TDS_FILE_GETINFO(socket, &err);
    if (err == 0) err = int16_t{NW_EIO};
  }
  return err;
}

int16_t set_int_option(int16_t socket, int level, int name, int32_t value) {
  if (setsockopt_nw(socket, level, name, reinterpret_cast<const char*>(&value), 4, 0) != 0)
    return refused();
  return await_socket(socket);
}

// ---------------------------------------------------------------- start-up

struct START_INFO {
  char* start_stop;
  const uint8_t* info;
  int16_t* counters;
};
std::vector<START_INFO>& start_infos() {
  static std::vector<START_INFO> v;
  return v;
}

// ---------------------------------------------------------------- connection task

// Per listener (by its counters), the tasks in their pause after a client:
// not free for the next client yet.
int16_t& pausing_of(const int16_t* counters) {
  static std::map<const int16_t*, int16_t> m;
  return m[counters];
}

struct CONN {
  int16_t own_queue = -1;
  int16_t pctrl_queue = -1;
  int16_t accept_queue = -1;
  char* start_stop = nullptr;
  const uint8_t* info = nullptr;
  int16_t* counters = nullptr;
  int32_t send_limit = TCPIP_SEND_LIMIT;
  int16_t socket = -1;
  bool opened_once = false;  // the task has been through S_OPEN
  char* buffer = nullptr;  // 30006 bytes
  int32_t buffered = 0;
  bool receive_posted = false;
  bool queue_posted = false;
  bool send_busy = false;
  char* send_message = nullptr;
  int64_t client_id = 0;
  // Node clock since which a whole frame is waited for (the accept, or the
  // first byte of a frame after a whole one); 0 none is waited for.
  int64_t frame_since = 0;
  uint32_t peer = 0;        // the client's address
  bool holds_peer = false;  // the address holds this task (core_tcpip_share.cpp)
  bool pause_charged = false;  // this task's pause counts toward the address
  TCPIP_PEER_CONN share;    // listed while the connection is served
  bool pausing = false;  // counted among the listener's tasks in their pause
  LOGON_BLOCK* logon = nullptr;
  WIRE_ROUTE route{};
  // Queued requests go on through this after a logon's turn (the route's own).
  int16_t (*queue_on)(WIRE_ROUTE*, const DISPATCH_ENTRY*, const char*, int32_t) = nullptr;
  // Replies this task produced itself while its own queue was empty, oldest
  // first: they are sent from here without the round through the queue, and
  // before anything the queue holds (which came after them).
  std::vector<char*> here;
  void (*reply_on)(WIRE_ROUTE*, char*) = nullptr;  // the route's own receiver
  // A block of this task's own replies, sent and kept for the next reply
  // (it never held a logon block: only replies from other tasks are
  // wiped and freed).
  char* spare = nullptr;
  bool send_own = false;  // the send message holds only this task's replies
  int64_t received_us = 0;  // the round the latest bytes from the client came in
};

// ---------------------------------------------------------------- slowed logons

std::string address_text(uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
         "." + std::to_string(a & 255);
}

// The plain user name of a logon request or reply (the transport form at
// 200-359); empty for a log-off or a name that does not decode.
std::string logon_user(const char* block, int32_t length) {
  if (length < UT_LOGON_NAME_OFFSET + UT_LOGON_FIELD_LENGTH) return {};
  const char* field = block + UT_LOGON_NAME_OFFSET;
  int16_t n = UT_LOGON_FIELD_LENGTH;
  while (n > 0 && field[n - 1] == ' ') --n;
  char plain[UT_LOGON_FIELD_LENGTH + 1];
  int16_t plain_length = 0;
  std::string user;
  if (n > 0 && UT_DECODE(field, n, plain, UT_LOGON_FIELD_LENGTH, &plain_length) == -1)
    user.assign(plain, static_cast<size_t>(plain_length));
  AUTH_CLEAR(plain, sizeof plain);
  return user;
}

// A reply the connection task produced itself (a direct request's, or the
// error of a request it refused): kept beside the queue while the queue
// holds nothing that came before it, else queued behind what it holds.
void reply_here(WIRE_ROUTE* route, char* m) {
  CONN& c = *static_cast<CONN*>(route->user);
  if (TDS_ITASK_PEEK(nullptr, nullptr) == 0)
    c.here.push_back(m);
  else
    c.reply_on(route, m);
}

void free_here(CONN& c) {
  for (char* m : c.here) FREE_PCTRL_MSG(m);
  c.here.clear();
  FREE_PCTRL_MSG(c.spare);
  c.spare = nullptr;
}

// The block for the route's next reply: the kept one when there is one.
char* block_here(WIRE_ROUTE* route) {
  CONN& c = *static_cast<CONN*>(route->user);
  char* m = c.spare;
  if (m == nullptr) return ALLOCATE_PCTRL_MSG();
  c.spare = nullptr;
  INIT_PCTRL_MSG(m);
  return m;
}

// A block of this task's own replies that has been sent or joined.
void keep_own(CONN& c, char* m) {
  if (c.spare == nullptr)
    c.spare = m;
  else
    FREE_PCTRL_MSG(m);
}

// The route's queue for this connection: a logon that names a user waits
// for its turn in this task (other clients go on being served) first.
int16_t queue_after_turn(WIRE_ROUTE* route, const DISPATCH_ENTRY* e, const char* request, int32_t length) {
  CONN& c = *static_cast<CONN*>(route->user);
  if (e->code == 240) {
    std::string user = logon_user(request, length);
    if (!user.empty()) {
      int64_t wait_us = AUTH_LOGON_TRY(user, address_text(c.peer));
      if (wait_us > 0) TDS_DELAY(static_cast<int32_t>(std::min<int64_t>((wait_us + 9999) / 10000, INT32_MAX)));
    }
  }
  return c.queue_on(route, e, request, length);
}

// A logon reply about to be sent: an accepted logon clears the tries of its
// name and address, a refused one is a failed logon (unless logons are
// disabled, which is no failure of the user's).
void note_logon_result(const CONN& c, const char* block, int32_t length) {
  if (length <= HS_ERROR_TEXT + HS_ERROR_TEXT_LENGTH) return;
  std::string user = logon_user(block, length);
  if (user.empty()) return;
  bool accepted = block[HS_ERROR_INDICATOR] == Const_kavo_ei_none;
  static const char kDisabled[] = "Commands requiring Logon have been disabled";
  if (!accepted && std::memcmp(block + HS_ERROR_TEXT, kDisabled, sizeof kDisabled - 1) == 0) return;
  AUTH_LOGON_RESULT(user, address_text(c.peer), accepted, "logon 240");
}

void post_read_itask(CONN& c) {
  if (c.queue_posted) return;
  TDS_ITASK_READ_PTR(1);
  c.queue_posted = true;
}

// A message taken off the own queue as a PCTRL_MSG in a block of its full
// size. Replies forwarded from other processes arrive in the blocks they
// were received in; those are copied into a message block. nullptr: the
// message is not a reply that can be sent (it has been freed).
char* take_message(char* m, int32_t count) {
  if (m == nullptr) return nullptr;
  int32_t room = LB_XMEM_BLOCK_LENGTH(m);
  if (room >= PCTRL_BLOCK_SIZE) return m;
  int32_t data = room >= PM_DATA ? PCTRL_MSG_DATA_LENGTH(m) : -1;
  char* copy = nullptr;
  if (room >= PM_DATA && count >= PM_DATA && data >= 0 && data <= PCTRL_DATA_MAX && PM_DATA + data <= room) {
    copy = ALLOCATE_PCTRL_MSG();
    std::memcpy(copy, m, static_cast<size_t>(PM_DATA + data));
  }
  if (room >= PM_DATA) PCTRL_MSG_CLEAR_LOGON(m);
  LB_XMEM_PUT(m);
  return copy;
}

void capture(CONN& c, char* m) {
  if (PCTRL_MSG_GET_I16(m, PM_TYPE) == PCTRL_TYPE_LOGON_ALTER && PCTRL_MSG_GET_I16(m, PM_REQUEST_CODE) == 240 &&
      PCTRL_MSG_DATA_LENGTH(m) >= HS_SUB_MSG_NBR + 6 &&
      std::memcmp(PCTRL_MSG_DATA(m) + HS_MSG_NBR, "000044000240", 12) == 0)
    note_logon_result(c, PCTRL_MSG_DATA(m), PCTRL_MSG_DATA_LENGTH(m));
  S_CHECK_KAVO_LOGON(c.logon, PCTRL_MSG_DATA(m), PCTRL_MSG_DATA_LENGTH(m), PCTRL_MSG_GET_I16(m, PM_TYPE),
                     PCTRL_MSG_GET_I16(m, PM_REQUEST_CODE));
}

void free_send_message(CONN& c) {
  if (c.send_message != nullptr) FREE_PCTRL_MSG(c.send_message);
  c.send_message = nullptr;
}

// S_CLOSE: the socket, the message being sent, and every reply still waiting.
void s_close(CONN& c) {
  if (c.socket >= 0) TDS_FILE_CLOSE(&c.socket);
  c.socket = -1;
  free_send_message(c);
  free_here(c);
  c.send_busy = false;
  c.receive_posted = false;
  for (;;) {
    post_read_itask(c);
    int16_t f = c.own_queue;
    char* m = nullptr;
    int32_t n = 0;
    TDS_AWAITIOX(&f, &m, &n, nullptr, 0);
    if (f != c.own_queue || m == nullptr) break;
    c.queue_posted = false;
    char* msg = take_message(m, n);
    if (msg != nullptr) FREE_PCTRL_MSG(msg);
  }
  // A time-out of the wait cancels the read.
  c.queue_posted = TDS_CURRENT_TCB()->read_kind != 0;
}

// The connection no longer holds its address's share.
void end_hold(CONN& c) {
  TCPIP_PEER_UNLIST(&c.share);
  if (c.holds_peer) TCPIP_PEER_RELEASE(c.peer);
  c.holds_peer = false;
}

// S_OPEN: -1 when a client connection is ours.
bool s_open(CONN& c) {
  // A task is free at once when it starts (one is started because fewer
  // than four are free) and after its connection was ended to make room for
  // another address; else it pauses before its next client.
  if (c.opened_once && !c.share.ended) TDS_DELAY(500);
  c.opened_once = true;
  c.share.ended = false;
  if (c.pause_charged) TCPIP_PEER_PAUSE_END(c.peer);
  c.pause_charged = false;
  if (c.pausing) --pausing_of(c.counters);
  c.pausing = false;
  s_close(c);
  const char* name = reinterpret_cast<const char*>(c.info + TI_PROCESS + 2);
  int16_t name_length = be_get_i16(c.info, TI_PROCESS);
  const char* port = reinterpret_cast<const char*>(c.info + TI_PORT + 2);
  int16_t port_length = be_get_i16(c.info, TI_PORT);
  if (name_length <= 0 || name_length > HO_NAME_MAX || port_length <= 0 || port_length > 20) return false;
  if (TDS_ITASK_FIND(c.accept_queue) == nullptr) return false;
  char msg[HANDOVER_MSG_LENGTH];
  if (!HANDOVER_MSG_BUILD(msg, name, name_length, port, port_length)) return false;
  if (socket_open(name, name_length, &c.socket) != 0) return false;
  int32_t got = 0;
  TDS_ITASK_WRITEREAD(c.accept_queue, msg, HANDOVER_MSG_LENGTH, HANDOVER_MSG_LENGTH, &got);
  if (got != HANDOVER_MSG_LENGTH || be_get_i16(msg, HO_ERROR) != 0) return false;
  // The accept task counted this peer's address for this task.
  c.peer = peer_address(msg + HO_PEER);
  c.holds_peer = true;
  int16_t err = 0;
  if (accept_nw2(c.socket, msg + HO_PEER, 0) != 0)
    err = static_cast<int16_t>(get_errno());
  else
    err = await_socket(c.socket);
  // The confirmation goes whether the take-over worked or not.
  TDS_ITASK_WRITEREAD(c.accept_queue, msg, HANDOVER_MSG_LENGTH, HANDOVER_MSG_LENGTH, &got);
  if (err == 0 && set_int_option(c.socket, NW_SOL_SOCKET, NW_SO_SNDBUF, 260000) != 0) {
    int32_t small = 32767;
    if (setsockopt_nw(c.socket, NW_SOL_SOCKET, NW_SO_SNDBUF, reinterpret_cast<const char*>(&small), 4, 0) != 0)
      err = refused();
    else
      await_socket(c.socket);
  }
  if (err == 0) err = set_int_option(c.socket, NW_SOL_TCP, NW_TCP_NODELAY, 1);
  if (err != 0) {
    end_hold(c);
    return false;
  }
  c.share.peer = c.peer;
  c.share.queue = c.own_queue;
  c.share.last_frame_us = PLAT_MONO_US();
  TCPIP_PEER_LIST(&c.share);
  c.receive_posted = false;
  c.send_busy = false;
  c.buffered = 0;
  return true;
}

// S_IO_POST_READ: false when the receive cannot be posted.
bool post_receive(CONN& c) {
  if (c.receive_posted) return true;
  if (recv_nw(c.socket, c.buffer + c.buffered, WIRE_FRAME_MAX - c.buffered, 0, 2) != 0) {
    GSTATS.tcpip_last_error = static_cast<int16_t>(get_errno());
    return false;
  }
  c.receive_posted = true;
  return true;
}

int64_t expand_failure_time(const CONN& c) {
  return c.start_stop != nullptr ? be_get_i64(c.start_stop, 0) : 0;
}

// S_COMPLETION_READ: false when the connection ends.
bool completion_read(CONN& c, int32_t count) {
  c.receive_posted = false;
  if (count <= 0) return false;
  if (c.client_id < expand_failure_time(c)) return false;
  UT_DEBUG_BUFFER_CHECK(c.buffer + c.buffered, static_cast<uint16_t>(count));
  int32_t before = c.buffered + count;
  c.buffered += count;
  c.received_us = PLAT_IO_ROUND_US();
  if (TCPIP_RECEIVED_BYTES(&c.route, c.buffer, &c.buffered) < 0) {
    // A peer that sends what the server refuses is cut at once.
    ++TCPIP_REJECTED_ENDS;
    return false;
  }
  if (c.buffered < before) c.share.last_frame_us = PLAT_MONO_US();
  // What is left begins a frame: now when a frame was cut off before it or
  // nothing was buffered; else the wait goes on (for the first whole frame
  // since the accept, or for the rest of the frame begun).
  if (c.buffered == 0) c.frame_since = 0;
  else if (c.frame_since == 0 || c.buffered < before) c.frame_since = PLAT_MONO_US();
  return post_receive(c);
}

void completion_write(CONN& c);

// A send to a socket with room completes as it is made: collected here, the
// turn after it waits for nothing with a time limit (no timer set and
// cancelled, no round through the main loop for it). A receive that
// completed first is taken as the turn would take it. False when the
// connection ends.
bool collect_at_once(CONN& c) {
  int16_t f = c.socket;
  char* buffer = nullptr;
  int32_t count = 0, tag = 0;
  int16_t cc = TDS_AWAITIOX(&f, &buffer, &count, &tag, 0);
  if (f != c.socket) return true;
  if (cc != 0) {
    int16_t err = 0;
    TDS_FILE_GETINFO(f, &err);
    if (err == FETIMEDOUT) return true;  // not yet: the turns wait for it
    GSTATS.tcpip_last_error = err;
    return false;
  }
  switch (tag) {
    case 2: return completion_read(c, count);
    case 3: completion_write(c); return true;
    default: unexpected();
  }
}

// S_IO_POST_WRITE: joins, limits the rate and sends the send message.
bool post_write(CONN& c) {
  char* m = c.send_message;
  // Further replies for this client may be on their way. The pause of a
  // reply of the task's own counts from the round its request came in, so
  // requests that came in together have their replies sent together, in one
  // wake-up of the process, as a round of the loop serves them.
  if (c.send_own)
    TDS_DELAY_FROM(c.received_us, 1);
  else
    TDS_DELAY(1);
  // The task's own replies first: the queue's came after them.
  while (!c.here.empty()) {
    char* n = c.here.front();
    if (PCTRL_MSG_DATA_LENGTH(m) + PCTRL_MSG_DATA_LENGTH(n) + 2 * WIRE_FRAME_LENGTH_WIDTH > c.send_limit) break;
    c.here.erase(c.here.begin());
    capture(c, n);
    if (PCTRL_MSG_JOIN(m, n, c.send_limit)) ++GSTATS.tcpip_writes_saved;
    keep_own(c, n);
  }
  for (;;) {
    if (!c.here.empty()) break;
    char* next = nullptr;
    int32_t count = 0;
    if (TDS_ITASK_PEEK(&next, &count) == 0 || next == nullptr) break;
    // A forwarded reply may sit in a block of its received size: its
    // lengths are read only where the block holds them.
    int32_t room = LB_XMEM_BLOCK_LENGTH(next);
    if (room < PM_DATA || count < PM_DATA) break;
    if (PCTRL_MSG_CLIENT_ID(next) != c.client_id) break;
    int32_t nd = PCTRL_MSG_DATA_LENGTH(next);
    if (nd > PCTRL_DATA_MAX || PM_DATA + nd > room) break;
    if (PCTRL_MSG_DATA_LENGTH(m) + nd + 2 * WIRE_FRAME_LENGTH_WIDTH > c.send_limit) break;
    post_read_itask(c);
    int16_t f = c.own_queue;
    char* n = nullptr;
    TDS_AWAITIOX(&f, &n, &count, nullptr, 0);
    c.queue_posted = false;
    if (f != c.own_queue || n != next) {
      n = take_message(n, count);
      if (n != nullptr) FREE_PCTRL_MSG(n);
      break;
    }
    n = take_message(n, count);
    if (n == nullptr) break;
    capture(c, n);
    c.send_own = false;
    if (PCTRL_MSG_JOIN(m, n, c.send_limit)) ++GSTATS.tcpip_writes_saved;
    FREE_PCTRL_MSG(n);
  }
  // The frame digits of the first reply were set before the joins.
  int32_t send_length = PCTRL_MSG_SEND_LENGTH(m);
  char* bytes = m + PM_FRAME_TEXT;
  ++GSTATS.tcpip_writes;
  UT_DEBUG_BUFFER_CHECK(bytes, static_cast<uint16_t>(send_length));
  int64_t limit = SC_GET64(SC_TCPIP_WRITE_LIMIT);
  int64_t now = PLAT_MONO_US();
  int32_t wait = TCPIP_WRITE_LIMIT_DELAY(limit, GSTATS.write_bytes_current, GSTATS.write_second_start, now,
                                         send_length);
  if (wait > 0) {
    ++GSTATS.write_limitations;
    TDS_DELAY(wait);
    now = PLAT_MONO_US();
  }
  TCPIP_WRITE_WINDOW_ADD(&GSTATS.write_bytes_current, &GSTATS.write_second_start, &GSTATS.write_bytes_previous,
                         send_length, now);
  UT_GSTATS_ADD_WRITE_BYTES(send_length);
  if (send_nw2(c.socket, bytes, send_length, 0, 3) != 0) {
    GSTATS.tcpip_last_error = static_cast<int16_t>(get_errno());
    return false;
  }
  c.send_busy = true;
  return collect_at_once(c);
}

bool start_send(CONN& c, char* m, bool own) {
  c.send_message = m;
  c.send_own = own;
  PCTRL_MSG_SET_FRAME(m, nullptr);
  capture(c, m);
  return post_write(c);
}

// S_COMPLETION_ITASK: false when the connection ends.
bool completion_itask(CONN& c, char* block, int32_t count) {
  c.queue_posted = false;
  char* m = take_message(block, count);
  if (m == nullptr || PCTRL_MSG_CLIENT_ID(m) != c.client_id || PCTRL_MSG_DATA_LENGTH(m) > PCTRL_DATA_MAX) {
    if (m != nullptr) FREE_PCTRL_MSG(m);
    post_read_itask(c);
    return true;
  }
  return start_send(c, m, false);
}

// The oldest of the task's own replies is sent: the queue's read is taken
// back until the send is done, as after a reply read from the queue.
bool send_here(CONN& c) {
  char* m = c.here.front();
  c.here.erase(c.here.begin());
  if (c.queue_posted) {
    TDS_CANCELREQ(c.own_queue);
    c.queue_posted = false;
  }
  return start_send(c, m, true);
}

// S_COMPLETION_WRITE.
void completion_write(CONN& c) {
  c.send_busy = false;
  if (c.send_own && c.send_message != nullptr) {
    keep_own(c, c.send_message);
    c.send_message = nullptr;
  }
  free_send_message(c);
  post_read_itask(c);
}

bool queue_full(const CONN& c) {
  return TDS_ITASK_QUEUED(c.own_queue) + static_cast<int32_t>(c.here.size()) >= TCPIP_QUEUE_END;
}

// S_PROCESS_LOOP, one completion: false when the connection ends.
bool process_turn(CONN& c) {
  // Ended to make room for another address (woken by the accept task).
  if (c.share.ended) return false;
  if (!c.send_busy && !c.here.empty()) {
    bool go_on = send_here(c);
    if (go_on && queue_full(c)) {
      ++TCPIP_QUEUE_FULL_ENDS;
      return false;
    }
    return go_on;
  }
  int16_t f = -1;
  char* buffer = nullptr;
  int32_t count = 0, tag = 0;
  // While a send is outstanding the queue is not read: look at its depth
  // now and then, so a client that stops reading ends its connection
  // before its replies pile up.
  // A whole frame is waited for only as long as the frame time limit.
  // (The clock is read only while a frame is waited for.)
  int32_t frame_cs =
      c.frame_since == 0 ? -1 : TCPIP_FRAME_WAIT_CS(c.frame_since, SC_GET32(SC_TCPIP_FRAME_TIMEOUT), PLAT_MONO_US());
  if (frame_cs == 0) {
    ++TCPIP_STALL_ENDS;
    GSTATS.tcpip_last_error = FETIMEDOUT;
    return false;
  }
  int32_t limit = c.send_busy ? 10 : -1;
  if (frame_cs > 0 && (limit < 0 || frame_cs < limit)) limit = frame_cs;
  int16_t cc = TDS_AWAITIOX(&f, &buffer, &count, &tag, limit);
  if (f == -1) {
    if (!queue_full(c)) return true;
    ++TCPIP_QUEUE_FULL_ENDS;
    return false;
  }
  if (f == c.own_queue) {
    bool go_on = completion_itask(c, buffer, count);
    if (go_on && queue_full(c)) {
      ++TCPIP_QUEUE_FULL_ENDS;
      return false;
    }
    return go_on;
  }
  if (cc != 0) {
    int16_t err = 0;
    TDS_FILE_GETINFO(f, &err);
    GSTATS.tcpip_last_error = err;
    return false;
  }
  switch (tag) {
    case 2: {
      // Requests read while replies wait count against the same limit, so
      // a client that sends without reading cannot pile up replies.
      bool go_on = completion_read(c, count);
      if (go_on && queue_full(c)) {
        ++TCPIP_QUEUE_FULL_ENDS;
        return false;
      }
      return go_on;
    }
    case 3: completion_write(c); return true;
    default: unexpected();
  }
}

void count_connected(int16_t* connected, int16_t* hw, int16_t delta) {
  *connected = static_cast<int16_t>(*connected + delta);
  if (*connected > *hw) *hw = *connected;
}

}  // namespace

// ---------------------------------------------------------------- public

void TCPIP_LOGON_BLOCK_RESET(LOGON_BLOCK* logon) {
  UT_LOGON_BLOCK_CLEAR(*logon);
  std::memset(logon->bytes, ' ', UT_LOGON_BLOCK_LENGTH);
  std::memcpy(logon->bytes + HS_MSG_NBR, "000044", 6);
  std::memcpy(logon->bytes + HS_SUB_MSG_NBR, "000240", 6);
  logon->valid = 0;
}

void S_CHECK_KAVO_LOGON(LOGON_BLOCK* logon, char* block, int32_t length, int16_t type, int16_t request_code) {
  if (length < HS_SUB_MSG_NBR + 6 || std::memcmp(block + HS_MSG_NBR, "000044", 6) != 0 ||
      std::memcmp(block + HS_SUB_MSG_NBR, "000240", 6) != 0)
    return;
  if (type == PCTRL_TYPE_LOGON_ALTER && request_code == 240) {
    bool accepted = length > HS_ERROR_INDICATOR && block[HS_ERROR_INDICATOR] == Const_kavo_ei_none;
    UT_LOGON_BLOCK_SAVE(*logon, 240, block, length, accepted ? -1 : 0);
    if (logon->valid != -1) TCPIP_LOGON_BLOCK_RESET(logon);
  } else {
    for (int32_t i = UT_LOGON_GROUP_OFFSET; i < UT_LOGON_USER_OFFSET + 5 && i < length; ++i) block[i] = ' ';
  }
  for (int32_t i = UT_LOGON_NAME_OFFSET; i < UT_LOGON_PASSWORD_OFFSET + UT_LOGON_FIELD_LENGTH && i < length; ++i)
    block[i] = ' ';
}

int32_t TCPIP_WRITE_LIMIT_DELAY(int64_t limit, int64_t window_bytes, int64_t window_start, int64_t now,
                                int32_t send_length) {
  if (limit <= 0 || window_bytes + send_length <= limit) return 0;
  int64_t t = (now - window_start) / 10000;
  return static_cast<int32_t>(std::max<int64_t>(1, 100 - t));
}

void TCPIP_WRITE_WINDOW_ADD(int64_t* window_bytes, int64_t* window_start, int64_t* last_second, int64_t count,
                            int64_t now) {
  if (now - *window_start > 1000000) {
    *last_second = *window_bytes;
    *window_bytes = 0;
    *window_start = now;
  }
  *window_bytes += count;
}

int32_t TCPIP_FRAME_WAIT_CS(int64_t since_us, int32_t limit_s, int64_t now_us) {
  if (since_us == 0 || limit_s <= 0) return -1;
  int64_t left = since_us + int64_t{limit_s} * 1000000 - now_us;
  if (left <= 0) return 0;
  return static_cast<int32_t>(std::min<int64_t>((left + 9999) / 10000, INT32_MAX));
}

void TCPIP_TASK_START(char* start_stop_block, const uint8_t* tcpip_info, int16_t* counters, int16_t pctrl_queue,
                      int16_t accept_queue) {
  ++GSTATS.tcpip_started;
  ++counters[TC_STARTED];
  auto& infos = start_infos();
  infos.push_back({start_stop_block, tcpip_info, counters});
  int16_t q = -1;
  TDS_TASK_START(TASK_TCPIP, &q, TCPIP_QUEUE_DEPTH, 0, 0, 0, TCPIP_STACK);
  TDS_STARTUP_MSG_WRITE({pctrl_queue, accept_queue});
  TDS_STARTUP_MSG_WRITE32({0, static_cast<int32_t>(infos.size() - 1)});
}

void TCPIP_TASK_START_CHECK(char* start_stop_block, const uint8_t* tcpip_info, int16_t* counters,
                            int16_t pctrl_queue, int16_t accept_queue) {
  int16_t most = SC_GET16(SC_TCPIP_THREADS);
  int32_t free = counters[TC_STARTED] - counters[TC_CONNECTED] - pausing_of(counters);
  if (free < TCPIP_TASKS_FREE && GSTATS.tcpip_started < most)
    TCPIP_TASK_START(start_stop_block, tcpip_info, counters, pctrl_queue, accept_queue);
}

void TASK_TCPIP() {
  TDS_TASK_SETNAME_HERE();
  CONN c;
  c.own_queue = TDS_CURRENT_TCB()->own_queue;
  c.logon = static_cast<LOGON_BLOCK*>(LB_XMEM_GET_FIXED(sizeof(LOGON_BLOCK)));
  c.buffer = static_cast<char*>(LB_XMEM_GET_FIXED(WIRE_FRAME_MAX));
  int32_t block = 0, index = -1;
  TDS_STARTUP_MSG_READ({&c.pctrl_queue, &c.accept_queue});
  TDS_STARTUP_MSG_READ32({&block, &index});
  auto& infos = start_infos();
  if (index < 0 || index >= static_cast<int32_t>(infos.size())) unexpected();
  c.start_stop = infos[static_cast<size_t>(index)].start_stop;
  c.info = infos[static_cast<size_t>(index)].info;
  c.counters = infos[static_cast<size_t>(index)].counters;
  c.send_limit = be_get_i16(c.info, TI_LARGE_IOS) == -1 ? TCPIP_SEND_LIMIT_LARGE : TCPIP_SEND_LIMIT;
  // Replies that general servers send on their own reach this queue.
  CORE_REPLY_QUEUE_ADD(c.own_queue);
  post_read_itask(c);
  for (;;) {
    TCPIP_LOGON_BLOCK_RESET(c.logon);
    while (!s_open(c)) {
    }
    count_connected(&GSTATS.tcpip_connected, &GSTATS.tcpip_connected_hw, 1);
    count_connected(&c.counters[TC_CONNECTED], &c.counters[TC_CONNECTED_HW], 1);
    TCPIP_TASK_START_CHECK(c.start_stop, c.info, c.counters, c.pctrl_queue, c.accept_queue);
    c.client_id = CLIENT_ID_NEXT();
    // The first whole frame must come within the frame time limit.
    c.frame_since = PLAT_MONO_US();
    WIRE_ROUTE_INIT(&c.route, c.start_stop, c.client_id, c.own_queue, c.pctrl_queue, c.logon);
    c.queue_on = c.route.queue;
    c.route.queue = queue_after_turn;
    c.reply_on = c.route.reply;
    c.route.reply = reply_here;
    c.route.block = block_here;
    c.route.user = &c;
    if (post_receive(c))
      while (process_turn(c)) {
      }
    // The client learns at once that its connection has ended.
    if (c.socket >= 0) TDS_FILE_CLOSE(&c.socket);
    free_send_message(c);
    free_here(c);
    c.send_busy = false;
    count_connected(&GSTATS.tcpip_connected, &GSTATS.tcpip_connected_hw, -1);
    count_connected(&c.counters[TC_CONNECTED], &c.counters[TC_CONNECTED_HW], -1);
    ++pausing_of(c.counters);
    c.pausing = true;
    end_hold(c);
    if (!c.share.ended) {
      TCPIP_PEER_PAUSE(c.peer);
      c.pause_charged = true;
    }
    UT_LOGON_BLOCK_CLEAR(*c.logon);
    PCTRL_QUEUE_DISCONNECT(c.pctrl_queue, c.client_id);
  }
}
