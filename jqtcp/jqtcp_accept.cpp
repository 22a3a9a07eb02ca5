// TASK_TCPIP_ACCEPT: the listener task. Accept-mode sessions register with
// it; it keeps one listening socket per TCP/IP process name, bind address
// and port with waiting sessions, accepts one connection per waiting
// session, oldest first, and tells that session the peer's address, so that
// the session takes the connection on its own socket (accept_nw2).
//
// Every socket call of an entry carries the entry's id and generation as its
// tag: a completion is taken only by the entry that is still the one it was
// issued for. An entry closed while its accept is outstanding cancels the
// accept first (the platform then never writes into the entry), and one whose
// cancel is not confirmed waits for the completion before it is freed.
#include <cstring>

#include "jqtcp/jqtcp.h"
#include "platform/net/socket.h"
#include "platform/time/time.h"
#include "runtime/lb_link.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"

namespace {

enum : int16_t { LS_NO_SOCKET = 1, LS_OPEN = 2, LS_OPTION = 3, LS_BOUND = 4, LS_ACCEPTED = 5 };

struct LISTEN_ENTRY;

struct CB_REQUEST {
  LINK link;  // first: a LINK* of the lists is the request
  int16_t itask;
  LISTEN_ENTRY* entry;
  char token[JQ_TOKEN_LEN];
};

struct LISTEN_ENTRY {
  int32_t own_index;  // in its port's array
  int32_t port_key;   // in the port map
  char name_key[JQ_NAME_KEY_LEN];
  uint32_t bind_address;
  uint16_t port;
  LINK waiting;  // CB_REQUESTs not told yet, oldest first
  LINK told;     // told (connected or failed), not cancelled yet
  int16_t state;
  int16_t io_outstanding;
  int16_t socket;
  int16_t generation;
  int16_t closing;  // -1: closed, freed once its completion has come
  int32_t id;       // in LISTEN_IDS
  char bind_sockaddr[16];
  char peer_sockaddr[16];
  int32_t peer_len;
};

struct PORT_ELEMENT {
  int32_t port;
  AMS entries;
};

AMS PORT_MAP;       // by port number
AMS LISTEN_IDS;     // id -> LISTEN_ENTRY*, the id of the tags
AMS REQUEST_TABLE;  // the CB_REQUESTs by reference (the pool keeps freed blocks)
int16_t OWN_QUEUE = -1;
int16_t NEXT_GENERATION = 1;

int32_t tag_of(const LISTEN_ENTRY& e) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(e.generation)) << 16) |
                              static_cast<uint32_t>(e.id));
}

LISTEN_ENTRY* entry_of_tag(int32_t tag) {
  void* p = LB_AMS_ADDRESS(LISTEN_IDS, tag & 0xFFFF);
  if (p == nullptr) return nullptr;
  LISTEN_ENTRY* e = *static_cast<LISTEN_ENTRY**>(p);
  return e != nullptr && e->generation == static_cast<int16_t>(static_cast<uint32_t>(tag) >> 16) ? e : nullptr;
}

CB_REQUEST* request_of(LINK* l) { return reinterpret_cast<CB_REQUEST*>(l); }

CB_REQUEST* oldest(LINK& list) { return LB_LINKEMPTY(&list) ? nullptr : request_of(list.next); }

[[noreturn]] void unexpected() {
  LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  for (;;) {}  // the log's abend does not return
}

// The 1002 notice to the request's session (a copy, no flow control: the
// listener never waits for a session).
void S_NOTIFY(CB_REQUEST& r, int16_t error, const char* peer) {
  JQ_CONNECTED_MSG m{};
  m.tag35 = JQ_MSG_TAG;
  m.code = JQ_CODE_CONNECTED;
  m.error = error;
  std::memcpy(m.token, r.token, JQ_TOKEN_LEN);
  if (peer != nullptr && error == 0) std::memcpy(m.peer, peer, sizeof m.peer);
  const int16_t attrs[] = {-1, r.itask, -2, -7};
  TDS_ITASK_WRITE(attrs, reinterpret_cast<char*>(&m), sizeof m);
}

void S_SEND_ERROR_CLEANUP(LISTEN_ENTRY& e, int16_t error) {
  while (CB_REQUEST* r = oldest(e.waiting)) {
    S_NOTIFY(*r, error, nullptr);
    LB_LINKDELETE_INSERT(e.told.prev, &r->link);
  }
}

// A connection that was accepted for nobody (its session cancelled while
// the accept completed) is taken and closed, so that none stays parked.
void S_DROP_ACCEPTED(LISTEN_ENTRY& e) {
  if (PLAT_SOCKADDR_FAMILY(e.peer_sockaddr) != NW_AF_INET) return;
  char peer[16];
  std::memcpy(peer, e.peer_sockaddr, sizeof peer);
  std::memset(e.peer_sockaddr, 0, sizeof e.peer_sockaddr);
  JQ_DROP_PARKED(e.name_key + 2, peer);
}

// Cancels the outstanding call; true when it is gone (no completion comes).
bool S_CANCEL_IO(LISTEN_ENTRY& e) {
  if (e.io_outstanding == 0) return true;
  int32_t tag = tag_of(e);
  if (TDS_CANCELREQ(e.socket, &tag) != 0) return false;
  e.io_outstanding = 0;
  if (e.state == LS_ACCEPTED) S_DROP_ACCEPTED(e);  // it completed before the cancel
  return true;
}

void S_CLOSE(LISTEN_ENTRY& e) {
  if (e.socket >= 0) TDS_FILE_CLOSE(&e.socket);
  e.socket = -1;
  e.state = LS_NO_SOCKET;
  e.io_outstanding = 0;
}

void S_FREE(LISTEN_ENTRY& e) {
  int32_t id = e.id;
  void* pe = LB_AMS_ADDRESS(PORT_MAP, e.port_key);
  if (pe != nullptr) LB_AMS_DEALLOCATE(static_cast<PORT_ELEMENT*>(pe)->entries, e.own_index);
  LB_AMS_DEALLOCATE(LISTEN_IDS, id);
}

// Closes the entry: no request waits and none is told. With a call still
// outstanding whose cancel is not confirmed, the entry stays until its
// completion comes.
void S_CLOSEOUT(LISTEN_ENTRY& e) {
  if (!S_CANCEL_IO(e)) {
    e.closing = -1;
    return;
  }
  S_CLOSE(e);
  S_FREE(e);
}

// The failure of an entry's call: every waiting session gets the error, the
// socket is closed; the entry goes when its sessions have cancelled.
void S_FAIL(LISTEN_ENTRY& e, int16_t error) {
  S_SEND_ERROR_CLEANUP(e, error);
  S_CLOSE(e);
}

bool S_LOW_PORTS_ALLOWED() { return JQ_NODE_SETTING_ON("JQTCP-LOW-PORTS"); }

// Runs the entry's state machine for a completion (error) or a change of
// its requests. false: the entry was freed.
bool S_STATE_MACHINE_LOOP(LISTEN_ENTRY& e, int16_t error) {
  int32_t tag = tag_of(e);
  for (;;) {
    if (error != 0) {
      S_FAIL(e, error);
      error = 0;
    }
    if (e.io_outstanding != 0) return true;
    bool none_waits = LB_LINKEMPTY(&e.waiting) != 0;
    if (none_waits && LB_LINKEMPTY(&e.told) && e.state != LS_ACCEPTED) {
      S_CLOSEOUT(e);
      return e.closing != 0;
    }
    switch (e.state) {
      case LS_NO_SOCKET: {
        // Only for a session that waits: after a failure the entry does not
        // open again until a new session registers.
        if (none_waits) return true;
        if (e.port < 1024 && !S_LOW_PORTS_ALLOWED()) {
          error = NW_EACCES;
          continue;
        }
        int16_t s = -1;
        int16_t err = UT_SOCKET_OPEN(e.name_key + 2, &s);
        e.socket = s;
        if (err != 0) {
          S_FAIL(e, err);
          return true;
        }
        e.state = LS_OPEN;
        continue;
      }
      case LS_OPEN: {
        int32_t one = 1;
        if (setsockopt_nw(e.socket, NW_SOL_SOCKET, NW_SO_REUSEADDR, reinterpret_cast<const char*>(&one), 4, tag) <
            0) {
          S_FAIL(e, static_cast<int16_t>(get_errno()));
          return true;
        }
        e.io_outstanding = -1;
        e.state = LS_OPTION;
        return true;
      }
      case LS_OPTION:
        PLAT_SOCKADDR_MAKE(e.bind_sockaddr, e.port, e.bind_address);
        if (bind_nw(e.socket, e.bind_sockaddr, PLAT_SOCKADDR_LEN, tag) < 0) {
          S_FAIL(e, static_cast<int16_t>(get_errno()));
          return true;
        }
        e.io_outstanding = -1;
        e.state = LS_BOUND;
        return true;
      case LS_BOUND:
        if (none_waits) return true;  // the told sessions still take theirs
        std::memset(e.peer_sockaddr, 0, sizeof e.peer_sockaddr);
        e.peer_len = PLAT_SOCKADDR_LEN;
        if (accept_nw(e.socket, e.peer_sockaddr, &e.peer_len, tag) < 0) {
          S_FAIL(e, static_cast<int16_t>(get_errno()));
          return true;
        }
        e.io_outstanding = -1;
        e.state = LS_ACCEPTED;
        return true;
      case LS_ACCEPTED:
        if (CB_REQUEST* r = oldest(e.waiting)) {
          S_NOTIFY(*r, 0, e.peer_sockaddr);
          LB_LINKDELETE_INSERT(e.told.prev, &r->link);
          std::memset(e.peer_sockaddr, 0, sizeof e.peer_sockaddr);
        } else {
          S_DROP_ACCEPTED(e);
        }
        e.state = LS_BOUND;
        continue;
      default:
        unexpected();
    }
  }
}

PORT_ELEMENT* S_PORT_ELEMENT(uint16_t port) {
  void* p = LB_AMS_ADDRESS(PORT_MAP, port);
  if (p != nullptr) return static_cast<PORT_ELEMENT*>(p);
  int32_t index = port;
  if (LB_AMS_ALLOCATE(PORT_MAP, index, sizeof(PORT_ELEMENT), p) == 0) return nullptr;
  auto* pe = static_cast<PORT_ELEMENT*>(p);
  std::memset(pe, 0, sizeof *pe);
  pe->port = port;
  LB_AMS_INIT(pe->entries, AMS_NO_ABEND);
  return pe;
}

LISTEN_ENTRY* S_FIND_ENTRY(PORT_ELEMENT& pe, const char* key, uint32_t bind_address) {
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(pe.entries, i, p) != 0) {
    auto* e = static_cast<LISTEN_ENTRY*>(p);
    if (e->closing == 0 && e->bind_address == bind_address && std::memcmp(e->name_key, key, JQ_NAME_KEY_LEN) == 0)
      return e;
  }
  return nullptr;
}

LISTEN_ENTRY* S_NEW_ENTRY(PORT_ELEMENT& pe, const char* key, uint32_t bind_address, uint16_t port) {
  int32_t index = -1;
  void* p = nullptr;
  if (LB_AMS_ALLOCATE(pe.entries, index, sizeof(LISTEN_ENTRY), p) == 0) return nullptr;
  auto* e = static_cast<LISTEN_ENTRY*>(p);
  int32_t id = -1;
  void* slot = nullptr;
  if (LB_AMS_ALLOCATE(LISTEN_IDS, id, sizeof(LISTEN_ENTRY*), slot) == 0 || id > 0xFFFF) {
    if (slot != nullptr) LB_AMS_DEALLOCATE(LISTEN_IDS, id);
    LB_AMS_DEALLOCATE(pe.entries, index);
    return nullptr;
  }
  std::memset(e, 0, sizeof *e);
  e->own_index = index;
  e->port_key = port;
  std::memcpy(e->name_key, key, JQ_NAME_KEY_LEN);
  e->bind_address = bind_address;
  e->port = port;
  LB_LINKINIT(&e->waiting);
  LB_LINKINIT(&e->told);
  e->state = LS_NO_SOCKET;
  e->socket = -1;
  e->id = id;
  e->generation = NEXT_GENERATION;
  NEXT_GENERATION = static_cast<int16_t>(NEXT_GENERATION == 0x7FFF ? 1 : NEXT_GENERATION + 1);
  *static_cast<LISTEN_ENTRY**>(slot) = e;
  return e;
}

void S_PROCESS_ACCEPT_MSG(JQ_REGISTER_MSG& m, int16_t sender) {
  std::memset(m.token, 0, JQ_TOKEN_LEN);
  char key[JQ_NAME_KEY_LEN] = {};
  int16_t n = m.name_len < 0 ? int16_t{0} : (m.name_len > 47 ? int16_t{47} : m.name_len);
  std::memcpy(key, &n, 2);
  std::memcpy(key + 2, m.name, static_cast<size_t>(n));
  PORT_ELEMENT* pe = S_PORT_ELEMENT(m.port);
  LISTEN_ENTRY* e = pe == nullptr ? nullptr : S_FIND_ENTRY(*pe, key, m.bind_address);
  if (pe != nullptr && e == nullptr) e = S_NEW_ENTRY(*pe, key, m.bind_address, m.port);
  int32_t ref = -1;
  void* p = nullptr;
  if (e == nullptr || LB_AMS_ALLOCATE(REQUEST_TABLE, ref, sizeof(CB_REQUEST), p) == 0) {
    // No memory: the session gets an empty token and the error at once.
    m.error = NW_ENOMEM;
    TDS_ITASK_REPLY(reinterpret_cast<char*>(&m), sizeof m);
    return;
  }
  auto* r = static_cast<CB_REQUEST*>(p);
  std::memset(r, 0, sizeof *r);
  r->itask = sender;
  r->entry = e;
  int64_t ts = JULIANTIMESTAMP(3);
  std::memcpy(r->token, &ts, 8);
  std::memcpy(r->token + 8, &ref, 4);
  LB_LINKINSERT(e->waiting.prev, &r->link);
  std::memcpy(m.token, r->token, JQ_TOKEN_LEN);
  m.error = 0;
  TDS_ITASK_REPLY(reinterpret_cast<char*>(&m), sizeof m);
  S_STATE_MACHINE_LOOP(*e, 0);
}

void S_PROCESS_ACCEPT_CANCEL_MSG(const JQ_CANCEL_MSG& m) {
  int32_t ref = 0;
  std::memcpy(&ref, m.token + 8, 4);
  void* p = LB_AMS_ADDRESS(REQUEST_TABLE, ref);
  if (p == nullptr) return;
  auto* r = static_cast<CB_REQUEST*>(p);
  if (std::memcmp(r->token, m.token, JQ_TOKEN_LEN) != 0) return;  // not (or no longer) that request
  LISTEN_ENTRY* e = r->entry;
  LB_LINKDELETE(&r->link);
  std::memset(r->token, 0, JQ_TOKEN_LEN);
  LB_AMS_DEALLOCATE(REQUEST_TABLE, ref);
  if (e->closing != 0) return;
  if (LB_LINKEMPTY(&e->waiting) && e->state == LS_ACCEPTED && e->io_outstanding != 0 && S_CANCEL_IO(*e)) {
    // Nobody waits for the accept any more: no connection is taken for
    // nobody (a client that connects now waits in the backlog or is
    // refused once the socket closes).
    e->state = LS_BOUND;
  }
  S_STATE_MACHINE_LOOP(*e, 0);
}

void S_COMPLETION_ITASK(char* block, int32_t count) {
  int16_t code = count >= 4 ? reinterpret_cast<const JQ_MSG_HEAD*>(block)->code : int16_t{0};
  if (code == JQ_CODE_REGISTER && count >= static_cast<int32_t>(sizeof(JQ_REGISTER_MSG))) {
    JQ_REGISTER_MSG m;
    std::memcpy(&m, block, sizeof m);
    int16_t sender = -1;
    TDS_INFO_ITASK_LASTMSG(nullptr, nullptr, nullptr, nullptr, nullptr, &sender);
    return S_PROCESS_ACCEPT_MSG(m, sender);
  }
  if (code == JQ_CODE_CANCEL && count >= static_cast<int32_t>(sizeof(JQ_CANCEL_MSG))) {
    JQ_CANCEL_MSG m;
    std::memcpy(&m, block, sizeof m);
    S_PROCESS_ACCEPT_CANCEL_MSG(m);
    TDS_ITASK_REPLY(nullptr, 0);
    return;
  }
  unexpected();
}

void S_ENTRY_COMPLETION(int16_t file, int32_t tag) {
  LISTEN_ENTRY* e = entry_of_tag(tag);
  if (e == nullptr || e->socket != file) return;  // a call of an entry that has gone
  int16_t error = 0;
  TDS_FILE_GETINFO(file, &error);
  e->io_outstanding = 0;
  if (e->closing != 0) {
    if (error == 0 && e->state == LS_ACCEPTED) S_DROP_ACCEPTED(*e);
    S_CLOSE(*e);
    S_FREE(*e);
    return;
  }
  S_STATE_MACHINE_LOOP(*e, error);
}

}  // namespace

void TASK_TCPIP_ACCEPT() {
  TDS_TASK_SETNAME("TASK_TCPIP_ACCEPT", 17);
  OWN_QUEUE = TDS_INFO_ITASK_NBR();
  LB_AMS_INIT(PORT_MAP, AMS_NO_ABEND);
  LB_AMS_INIT(LISTEN_IDS, AMS_NO_ABEND);
  LB_AMS_INIT(REQUEST_TABLE, AMS_NO_ABEND);
  TDS_ITASK_READUPDATE_PTR();
  for (;;) {
    int16_t f = -1;
    char* buffer = nullptr;
    int32_t count = 0, tag = 0;
    TDS_AWAITIOX(&f, &buffer, &count, &tag);
    if (f == OWN_QUEUE) {
      S_COMPLETION_ITASK(buffer, count);
      TDS_ITASK_READUPDATE_PTR();
    } else {
      S_ENTRY_COMPLETION(f, tag);
    }
  }
}
