// TASK_TCPIP: one session task serves one opener at a time. The first WRITE
// after the open defines the session; the task opens the socket and
// connects it (or has the listener accept a connection for it) and answers
// the defining WRITE when the connection stands. Each later WRITE is sent
// whole and answered when sent; each READ is answered with exactly one
// message cut from the received bytes by its length field. The close shuts
// the connection and returns the task to the pool.
#include <algorithm>
#include <cstring>
#include <vector>

#include "jqtcp/jqtcp.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/net/socket.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"

namespace {

// Tags of the socket calls.
enum : int32_t { TAG_OPTION = 0, TAG_SHUTDOWN = 1, TAG_ACCEPT = 4, TAG_PEER = 5, TAG_CONNECT = 6, TAG_RECV = 7,
                 TAG_SEND = 8, TAG_KEEPALIVE = 9 };

// The sessions whose WRITEs wait to be sent, in the order they came.
std::vector<SESSION_CURRENT*> g_send_held, g_send_taking;

struct TASK_VARS {
  int16_t own_queue;
  int16_t listener_queue;
  SESSION_CURRENT* s;
  int16_t opened;
};

void free_msg(SESSION_MSG* m) {
  if (m == nullptr) return;
  if (m->buffer != nullptr) LB_XMEM_PUT(m->buffer);
  LB_XMEMBLOCK_PUT(m);
}

void reply(SESSION_MSG* m, const char* data, int32_t count, int16_t error) {
  int16_t tag = m->receive_info[2];
  LB_OTABLE_REPLY(data, static_cast<int16_t>(count), nullptr, &tag, error);
  m->receive_info[2] = -1;
}

// Answers the message without data and frees it.
void answer(SESSION_MSG* m, int16_t error) {
  reply(m, nullptr, 0, error);
  free_msg(m);
}

SESSION_MSG* oldest(MQUEUE& q) {
  void* p = nullptr;
  return LB_MQUEUE_PEEK(q, p, 1) != 0 ? static_cast<SESSION_MSG*>(p) : nullptr;
}

SESSION_MSG* pull(MQUEUE& q) {
  void* p = nullptr;
  return LB_MQUEUE_PULL(q, p) != 0 ? static_cast<SESSION_MSG*>(p) : nullptr;
}

void S_RESET_CURRENT(SESSION_CURRENT& s) {
  s.failed = s.defined = s.receive_outstanding = s.send_outstanding = s.listener_request = 0;
  s.last_error = 0;
  s.read_state = s.write_state = ST_NONE;
  std::memset(&s.definition, 0, sizeof s.definition);
  std::memset(s.peer_address, 0, sizeof s.peer_address);
  std::memset(s.built_address, 0, sizeof s.built_address);
  std::memset(s.connect_address, 0, sizeof s.connect_address);
  s.opener_name_len = 0;
  std::memset(s.opener_name, 0, sizeof s.opener_name);
  s.socket = -1;
  s.pending_definition = nullptr;
  s.recv_offset = s.recv_count = 0;
  s.short_reads = 0;
  s.send_retries = 0;
  s.send_group = 0;
  std::memset(&s.listener_request_msg, 0, sizeof s.listener_request_msg);
  std::memset(&s.cancel_msg, 0, sizeof s.cancel_msg);
  s.peer_len = 0;
}

// The definition failed after it was taken: the opener gets the error on
// its defining WRITE and error 2 on everything until the close.
void S_REPLY_ERROR_CLEANUP(SESSION_CURRENT& s, int16_t error) {
  s.last_error = error;
  if (s.pending_definition != nullptr) answer(s.pending_definition, error);
  s.pending_definition = nullptr;
  s.failed = -1;
  s.read_state = s.write_state = ST_NO_IO;
}

void S_OPEN_COMPLETE(SESSION_CURRENT& s) {
  if (s.pending_definition != nullptr) answer(s.pending_definition, 0);
  s.pending_definition = nullptr;
  s.defined = -1;
  s.read_state = s.write_state = ST_NO_IO;
}

int16_t S_OPEN_SOCKET(SESSION_CURRENT& s) {
  int16_t sock = -1;
  int16_t error = UT_SOCKET_OPEN(s.definition.name, &sock);
  s.socket = sock;
  return error;
}

void S_OPEN_CONNECT(SESSION_CURRENT& s) {
  s.read_state = ST_OPEN_WORK;
  int16_t error = S_OPEN_SOCKET(s);
  if (error != 0) return S_REPLY_ERROR_CLEANUP(s, error);
  s.read_state = ST_BIND;
  if (connect_nw(s.socket, s.connect_address, PLAT_SOCKADDR_LEN, TAG_CONNECT) < 0)
    S_REPLY_ERROR_CLEANUP(s, static_cast<int16_t>(get_errno()));
}

// ---- accept mode: the listener accepts, the session takes the connection ----

// Registers with the listener (waits for its answer, which holds the
// request's token).
void S_SOCKET_LOCK(TASK_VARS& t) {
  SESSION_CURRENT& s = *t.s;
  JQ_REGISTER_MSG& m = s.listener_request_msg;
  std::memset(&m, 0, sizeof m);
  m.tag35 = JQ_MSG_TAG;
  m.code = JQ_CODE_REGISTER;
  m.name_len = s.definition.name_len;
  std::memcpy(m.name, s.definition.name, static_cast<size_t>(s.definition.name_len));
  // The listener binds every address, unless the node asks for the host.
  m.bind_address = JQ_NODE_SETTING_ON("JQTCP-ACCEPT-BIND-HOST") ? s.definition.address : 0;
  m.port = s.definition.port;
  s.read_state = ST_WAIT_LOCK;
  TDS_ITASK_WRITEREAD(t.listener_queue, reinterpret_cast<char*>(&m), sizeof m, sizeof m);
  if (m.error != 0) return S_REPLY_ERROR_CLEANUP(s, m.error);
  s.listener_request = -1;
}

// Cancels the registered request (waits for the listener's answer).
void S_SOCKET_UNLOCK(TASK_VARS& t) {
  SESSION_CURRENT& s = *t.s;
  if (s.listener_request == 0) return;
  JQ_CANCEL_MSG& c = s.cancel_msg;
  std::memset(&c, 0, sizeof c);
  c.tag35 = JQ_MSG_TAG;
  c.code = JQ_CODE_CANCEL;
  std::memcpy(c.token, s.listener_request_msg.token, JQ_TOKEN_LEN);
  TDS_ITASK_WRITEREAD(t.listener_queue, reinterpret_cast<char*>(&c), sizeof c, sizeof c);
  s.listener_request = 0;
  std::memset(s.listener_request_msg.token, 0, JQ_TOKEN_LEN);
}

// The listener's notice (1002): take the connection, or fail with its error.
// A notice for a request that has gone (the opener closed meanwhile) leaves
// no parked connection behind.
void S_CONNECTED(TASK_VARS& t, const JQ_CONNECTED_MSG& m) {
  SESSION_CURRENT& s = *t.s;
  if (s.listener_request == 0 || s.pending_definition == nullptr ||
      std::memcmp(m.token, s.listener_request_msg.token, JQ_TOKEN_LEN) != 0) {
    if (m.error == 0) JQ_DROP_PARKED(s.definition.name, m.peer);
    return;
  }
  if (m.error != 0) return S_REPLY_ERROR_CLEANUP(s, m.error);
  std::memcpy(s.peer_address, m.peer, sizeof s.peer_address);
  s.read_state = ST_OPEN_WORK;
  if (int16_t error = S_OPEN_SOCKET(s); error != 0) {
    JQ_DROP_PARKED(s.definition.name, m.peer);
    return S_REPLY_ERROR_CLEANUP(s, error);
  }
  s.read_state = ST_ACCEPT2;
  if (accept_nw2(s.socket, s.peer_address, TAG_ACCEPT) < 0) {
    int16_t error = static_cast<int16_t>(get_errno());
    JQ_DROP_PARKED(s.definition.name, m.peer);
    S_REPLY_ERROR_CLEANUP(s, error);
  }
}

// The connection is the session's: keep-alive on it (the socket it was
// taken onto had it), then its peer's address.
void S_ACCEPT_DONE(TASK_VARS& t, int32_t tag, int16_t error) {
  SESSION_CURRENT& s = *t.s;
  if (s.pending_definition == nullptr) return;
  if (error != 0) return S_REPLY_ERROR_CLEANUP(s, error);
  if (tag == TAG_ACCEPT) {
    int32_t one = 1;
    if (setsockopt_nw(s.socket, NW_SOL_SOCKET, NW_SO_KEEPALIVE, reinterpret_cast<const char*>(&one), 4,
                      TAG_KEEPALIVE) < 0)
      S_REPLY_ERROR_CLEANUP(s, static_cast<int16_t>(get_errno()));
    return;
  }
  if (tag == TAG_KEEPALIVE) {
    s.peer_len = PLAT_SOCKADDR_LEN;
    if (getpeername_nw(s.socket, s.connect_address, &s.peer_len, TAG_PEER) < 0)
      S_REPLY_ERROR_CLEANUP(s, static_cast<int16_t>(get_errno()));
    return;
  }
  S_SOCKET_UNLOCK(t);
  S_OPEN_COMPLETE(s);
}

void S_DEFINE_SESSION_1(TASK_VARS& t, SESSION_MSG* m) {
  SESSION_CURRENT& s = *t.s;
  int16_t error = S_DEFINE_PARSE(m->buffer, m->count, PARAM_BLOCK_REC, s.definition);
  if (error != 0) {
    s.last_error = error;
    answer(m, error);
    return;
  }
  s.pending_definition = m;
  PLAT_SOCKADDR_MAKE(s.built_address, s.definition.port, s.definition.address);
  std::memcpy(s.connect_address, s.built_address, sizeof s.connect_address);
  if (s.definition.mode == 'A') return S_SOCKET_LOCK(t);
  S_OPEN_CONNECT(s);
}

// ---- writes ----

// The oldest WRITEs go when the round's messages are in, so that those
// that came together go in one send.
void S_SOCKET_WRITE_POST(SESSION_CURRENT& s) {
  if (s.send_outstanding != 0 || s.send_held != 0 || oldest(s.writes) == nullptr) return;
  s.send_held = -1;
  g_send_held.push_back(&s);
}

// Sends the oldest WRITEs: as many as one send takes, one after the other,
// the bytes as each WRITE has them. True when a send was started.
bool S_SOCKET_SEND(SESSION_CURRENT& s) {
  while (s.send_outstanding == 0) {
    SESSION_MSG* w = oldest(s.writes);
    if (w == nullptr) return false;
    const char* data = w->buffer;
    int32_t total = w->count, n = 1;
    void* p = nullptr;
    while (LB_MQUEUE_PEEK(s.writes, p, n + 1) != 0 && total + static_cast<SESSION_MSG*>(p)->count <= JQ_SEND_MAX) {
      if (n == 1) {
        if (s.send_buffer == nullptr) s.send_buffer = static_cast<char*>(LB_XMEM_GET_TRANSIENT(JQ_SEND_MAX));
        std::memcpy(s.send_buffer, w->buffer, static_cast<size_t>(w->count));
        data = s.send_buffer;
      }
      const SESSION_MSG* m = static_cast<SESSION_MSG*>(p);
      std::memcpy(s.send_buffer + total, m->buffer, static_cast<size_t>(m->count));
      total += m->count;
      ++n;
    }
    s.write_state = ST_SEND;
    if (send_nw2(s.socket, data, total, 0, TAG_SEND) >= 0) {
      s.send_outstanding = -1;
      s.send_group = n;
      return true;
    }
    s.write_state = ST_NO_IO;
    answer(pull(s.writes), static_cast<int16_t>(get_errno()));
  }
  return false;
}

void S_SOCKET_WRITE_COMPLETE(SESSION_CURRENT& s, int16_t error) {
  s.send_outstanding = 0;
  s.write_state = ST_NO_IO;
  if (error == NW_EIO && s.send_retries < JQ_SEND_RETRIES) {
    // The send stalled: pause, then send the same WRITE again (a bounded
    // number of times before it is answered with the error).
    ++s.send_retries;
    TDS_DELAY(10);
  } else {
    // Sent: each WRITE of the send is answered. Failed: the oldest gets the
    // error and the others are sent again.
    s.send_retries = 0;
    int32_t n = error == 0 ? s.send_group : 1;
    for (int32_t i = 0; i < n; ++i)
      if (SESSION_MSG* w = pull(s.writes); w != nullptr) answer(w, error);
  }
  s.send_group = 0;
  S_SOCKET_WRITE_POST(s);
}

void S_WRITE(SESSION_CURRENT& s, SESSION_MSG* m) {
  if (m->count < static_cast<int32_t>(s.definition.offset) + s.definition.width) return answer(m, JQ_ERR_BAD_VALUE);
  LB_MQUEUE_PUSH(s.writes, m);
  S_SOCKET_WRITE_POST(s);
}

// ---- reads ----

void S_SOCKET_READ_POST(SESSION_CURRENT& s, int flags) {
  if (s.receive_outstanding != 0 || oldest(s.reads) == nullptr) return;
  if (s.recv_buffer == nullptr) {
    s.recv_buffer = static_cast<char*>(LB_XMEM_GET_TRANSIENT(JQ_RECV_BUFFER));
    s.recv_size = JQ_RECV_BUFFER;
  }
  int32_t room = JQ_RECV_BUFFER - (s.recv_offset + s.recv_count);
  if (room > JQ_RECV_MAX) room = JQ_RECV_MAX;
  if (room < 1) return answer(pull(s.reads), JQ_ERR_NO_ROOM);
  s.read_state = ST_RECV;
  if (recv_nw(s.socket, s.recv_buffer + s.recv_offset + s.recv_count, room, flags, TAG_RECV) < 0) {
    s.read_state = ST_NO_IO;
    return answer(pull(s.reads), static_cast<int16_t>(get_errno()));
  }
  s.receive_outstanding = -1;
}

void S_SOCKET_READ_EXTRACT(SESSION_CURRENT& s) {
  if (s.recv_buffer == nullptr) return;
  const SESSION_DEFINITION& d = s.definition;
  for (;;) {
    int32_t length = 0;
    int16_t r = S_LENGTH_FIELD(s.recv_buffer + s.recv_offset, s.recv_count, d.offset, d.width, d.base, &length);
    if (r == 1) break;
    if (r != 0) {
      // The message stays: every READ gets 179 until the close.
      while (SESSION_MSG* m = pull(s.reads)) answer(m, JQ_ERR_BAD_VALUE);
      break;
    }
    if (s.recv_count < length) break;
    SESSION_MSG* m = pull(s.reads);
    if (m == nullptr) break;
    // A READ shorter than the message gets what its read count holds.
    if (length > static_cast<uint16_t>(m->receive_info[1])) ++s.short_reads;
    reply(m, s.recv_buffer + s.recv_offset, length, 0);
    free_msg(m);
    s.recv_offset += length;
    s.recv_count -= length;
  }
  if (s.receive_outstanding == 0) {
    if (s.recv_count > 0 && s.recv_offset > 0) TDS_MOVEMEM32(s.recv_buffer + s.recv_offset, s.recv_buffer, s.recv_count);
    s.recv_offset = 0;
  }
}

void S_SOCKET_READ_COMPLETE(SESSION_CURRENT& s, int16_t error, int32_t count) {
  s.receive_outstanding = 0;
  s.read_state = ST_NO_IO;
  if (error == 0 && count == 0) error = JQ_ERR_EOF;  // the peer closed
  if (error != 0) {
    // One READ per failed (or zero-byte) receive; a READ that waits behind
    // it gets a receive of its own, so none is left unanswered.
    if (SESSION_MSG* m = pull(s.reads); m != nullptr) answer(m, error);
    S_SOCKET_READ_POST(s, 0);
    return;
  }
  s.recv_count += count;
  S_SOCKET_READ_EXTRACT(s);
  S_SOCKET_READ_POST(s, 0);
}

void S_READ(SESSION_CURRENT& s, SESSION_MSG* m) {
  LB_MQUEUE_PUSH(s.reads, m);
  S_SOCKET_READ_EXTRACT(s);
  S_SOCKET_READ_POST(s, 0);
}

// ---- open, data, close ----

void S_OTABLE_ENTRY_CREATE(TASK_VARS& t, SESSION_MSG* m) {
  if (t.opened != 0) return answer(m, JQ_ERR_SEQUENCE);
  SESSION_CURRENT& s = *t.s;
  const int16_t* handle = m->receive_info + 6;
  int16_t n = 0;
  if (PROCESSHANDLE_DECOMPOSE_(handle, nullptr, nullptr, nullptr, s.opener_name, 47, &n) != 0 || n <= 0)
    PROCESSHANDLE_TO_FILENAME_(handle, s.opener_name, 47, &n);
  s.opener_name_len = n < 0 ? int16_t{0} : (n > 47 ? int16_t{47} : n);
  s.opener_name[s.opener_name_len] = 0;
  t.opened = -1;
  answer(m, 0);
}

void S_OTABLE_DATA(TASK_VARS& t, SESSION_MSG* m) {
  SESSION_CURRENT& s = *t.s;
  int16_t io_type = m->receive_info[0];
  if (t.opened == 0 || s.failed != 0) return answer(m, JQ_ERR_SEQUENCE);
  if (s.defined == 0) {
    // A WRITE while a definition is being carried out is out of order; the
    // first one is answered when the definition ends.
    if (io_type != 1 || s.pending_definition != nullptr) return answer(m, JQ_ERR_SEQUENCE);
    return S_DEFINE_SESSION_1(t, m);
  }
  if (io_type == 1) return S_WRITE(s, m);
  if (io_type == 2) return S_READ(s, m);
  answer(m, JQ_ERR_SEQUENCE);
}

void S_SHUTDOWN(SESSION_CURRENT& s) {
  if (s.socket > 0) {
    if (shutdown_nw(s.socket, NW_SHUT_RDWR, TAG_SHUTDOWN) == 0) {
      int16_t f = static_cast<int16_t>(s.socket);
      TDS_AWAITIOX(&f, nullptr, nullptr, nullptr, 3000);
    }
    int16_t f = static_cast<int16_t>(s.socket);
    TDS_FILE_CLOSE(&f);
  }
  s.socket = -1;
}

void S_OTABLE_ENTRY_DELETE(TASK_VARS& t, SESSION_MSG* m) {
  if (t.opened == 0) return answer(m, JQ_ERR_SEQUENCE);
  SESSION_CURRENT& s = *t.s;
  while (SESSION_MSG* r = pull(s.reads)) answer(r, JQ_ERR_CLOSED);
  // The WRITEs are answered now; their buffers stay until the socket is
  // closed, since a send may still read from the oldest.
  for (int32_t i = 1;; ++i) {
    void* p = nullptr;
    if (LB_MQUEUE_PEEK(s.writes, p, i) == 0) break;
    reply(static_cast<SESSION_MSG*>(p), nullptr, 0, JQ_ERR_CLOSED);
  }
  S_SHUTDOWN(s);
  while (SESSION_MSG* w = pull(s.writes)) free_msg(w);
  if (s.send_held != 0) g_send_held.erase(std::find(g_send_held.begin(), g_send_held.end(), &s));
  s.send_held = 0;
  if (s.send_buffer != nullptr) LB_XMEM_PUT(s.send_buffer);
  s.send_buffer = nullptr;
  S_SOCKET_UNLOCK(t);
  answer(m, 0);
  if (s.pending_definition != nullptr) answer(s.pending_definition, JQ_ERR_CLOSED);
  s.pending_definition = nullptr;
  if (s.recv_buffer != nullptr) LB_XMEM_PUT(s.recv_buffer);
  s.recv_buffer = nullptr;
  s.recv_size = 0;
  S_RESET_CURRENT(s);
  t.opened = 0;
}

void S_COMPLETION_ITASK(TASK_VARS& t, char* block, int32_t count) {
  auto* head = reinterpret_cast<const JQ_MSG_HEAD*>(block);
  if (head != nullptr && count == static_cast<int32_t>(sizeof(JQ_CONNECTED_MSG)) && head->tag35 == JQ_MSG_TAG &&
      head->code == JQ_CODE_CONNECTED) {
    // The listener's notice comes as a copy, which this read now owns.
    JQ_CONNECTED_MSG n;
    std::memcpy(&n, block, sizeof n);
    LB_XMEM_PUT(block);
    return S_CONNECTED(t, n);
  }
  auto* m = reinterpret_cast<SESSION_MSG*>(block);
  if (m == nullptr || m->tag35 != JQ_MSG_TAG || m->code != JQ_CODE_SESSION)
    LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  switch (m->kind) {
    case 3: return S_OTABLE_ENTRY_CREATE(t, m);
    case 4: return S_OTABLE_ENTRY_DELETE(t, m);
    case 5: return S_OTABLE_DATA(t, m);
    default: return answer(m, JQ_ERR_SEQUENCE);
  }
}

void S_SOCKET_COMPLETION(TASK_VARS& t, int32_t tag, int16_t error, int32_t count) {
  SESSION_CURRENT& s = *t.s;
  switch (tag) {
    case TAG_ACCEPT:
    case TAG_KEEPALIVE:
    case TAG_PEER: return S_ACCEPT_DONE(t, tag, error);
    case TAG_CONNECT:
      if (s.pending_definition == nullptr) return;
      if (error != 0) return S_REPLY_ERROR_CLEANUP(s, error);
      return S_OPEN_COMPLETE(s);
    case TAG_RECV: return S_SOCKET_READ_COMPLETE(s, error, count);
    case TAG_SEND: return S_SOCKET_WRITE_COMPLETE(s, error);
    default: return;
  }
}

}  // namespace

int16_t UT_SOCKET_OPEN(const char* name, int16_t* socket) {
  *socket = -1;
  char n[30] = {};
  std::strncpy(n, name, sizeof n - 1);
  if (socket_set_inet_name(n) < 0) return static_cast<int16_t>(get_errno());
  int s = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, NW_SOCKET_NOWAIT, 2);
  if (s < 0) return static_cast<int16_t>(get_errno());
  *socket = static_cast<int16_t>(s);
  TDS_FILE_OPEN_REGISTER(*socket);
  TDS_SETMODE(*socket, 30, 3);
  int32_t one = 1;
  if (setsockopt_nw(s, NW_SOL_SOCKET, NW_SO_KEEPALIVE, reinterpret_cast<const char*>(&one), 4, TAG_OPTION) < 0)
    return static_cast<int16_t>(get_errno());
  int16_t f = *socket;
  TDS_AWAITIOX(&f);
  int16_t error = 0;
  TDS_FILE_GETINFO(f, &error);
  return error;
}

bool JQ_SEND_HELD() {
  if (g_send_held.empty()) return false;
  g_send_taking.swap(g_send_held);
  bool started = false;
  for (SESSION_CURRENT* s : g_send_taking) {
    s->send_held = 0;
    started = S_SOCKET_SEND(*s) || started;
  }
  g_send_taking.clear();
  return started;
}

void JQ_DROP_PARKED(const char* tcpip_name, const char* peer) {
  int16_t sock = -1;
  const char* name = tcpip_name != nullptr && tcpip_name[0] == '$' ? tcpip_name : "$ZTC0";
  if (UT_SOCKET_OPEN(name, &sock) == 0 && accept_nw2(sock, peer, TAG_ACCEPT) >= 0) {
    int16_t f = sock;
    TDS_AWAITIOX(&f);
  }
  if (sock >= 0) TDS_FILE_CLOSE(&sock);
}

bool JQ_NODE_SETTING_ON(const char* key) {
  const auto& set = NODE_CURRENT().settings;
  auto it = set.find(key);
  return it != set.end() && (it->second == "ON" || it->second == "on" || it->second == "1");
}

void TASK_TCPIP() {
  TDS_TASK_SETNAME("TASK_TCPIP", 10);
  TASK_VARS t{};
  t.own_queue = TDS_INFO_ITASK_NBR();
  TDS_STARTUP_MSG_READ({&t.listener_queue});
  int32_t index = -1;
  void* e = nullptr;
  if (LB_AMS_ALLOCATE(SESSION_TABLE, index, sizeof(SESSION_CURRENT), e) == 0)
    LB_LOGMSG(1, "NO MEMORY FOR A SESSION", -1, nullptr, 0, LB_OMIT, 1);
  t.s = static_cast<SESSION_CURRENT*>(e);
  std::memset(t.s, 0, sizeof *t.s);
  LB_MQUEUE_INIT(t.s->reads);
  LB_MQUEUE_INIT(t.s->writes);
  t.s->recv_buffer = nullptr;
  t.s->send_buffer = nullptr;
  t.s->send_held = 0;
  t.s->itask = t.own_queue;
  S_RESET_CURRENT(*t.s);
  TDS_ITASK_READ_PTR();
  for (;;) {
    int16_t f = -1;
    char* buffer = nullptr;
    int32_t count = 0, tag = 0;
    TDS_AWAITIOX(&f, &buffer, &count, &tag);
    if (f == t.own_queue) {
      S_COMPLETION_ITASK(t, buffer, count);
      TDS_ITASK_READ_PTR();
    } else if (f == t.s->socket) {
      int16_t error = 0;
      TDS_FILE_GETINFO(f, &error);
      S_SOCKET_COMPLETION(t, tag, error, count);
    }
  }
}
