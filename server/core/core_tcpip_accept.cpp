// The accept task of the main process (TASK_TCPIP_ACCEPT): one listening
// socket per TCP/IP process, address and port that a connection task waits
// for, opened, bound and accepted on through the socket hand-over messages
// (1015 asks for a client, 1016 confirms its take-over), and closed again
// when nobody waits. A connection from an address that holds its share of
// the connection tasks is refused here before any task takes it
// (core_tcpip_share.cpp), and an idle connection over its share is ended to
// make room for another address.
#include "core/core_tcpip.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include "core/core.h"
#include "core/core_receive.h"
#include "core/core_tasks.h"
#include "core/core_tcpip_parts.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/net/socket.h"
#include "platform/time/time.h"
#include "runtime/tds.h"
#include "util/ut_service.h"

using namespace tcpip_parts;

namespace {

// A port text as a number 1..65535, else -1.
int32_t port_of(const char* text, int16_t length) {
  int32_t v = 0;
  int16_t n = 0;
  for (int16_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == ' ' && n == 0) continue;
    if (c == ' ') break;
    if (c < '0' || c > '9' || ++n > 5) return -1;
    v = v * 10 + (c - '0');
  }
  return n > 0 && v >= 1 && v <= 65535 ? v : -1;
}

// ---------------------------------------------------------------- accept task

struct LISTENER;
struct REQUEST {
  int32_t id;
  int64_t stamp;
  int16_t reply_tag;
  LISTENER* listener;
  char message[HANDOVER_MSG_LENGTH];
};

struct LISTENER {
  int32_t id;
  int32_t port;
  char key[HO_KEY_LENGTH];
  int32_t bind_address;
  std::deque<REQUEST*> waiting;
  std::deque<REQUEST*> connected;
  int16_t state = 1;
  bool posted = false;
  int16_t socket = -1;
  char bind[PLAT_SOCKADDR_LEN];
  char peer[PLAT_SOCKADDR_LEN];
  int peer_length = PLAT_SOCKADDR_LEN;
};

struct ACCEPT {
  std::map<int32_t, std::vector<LISTENER*>> ports;
  std::map<int32_t, LISTENER*> listeners;  // by id, the completion tag
  std::map<int32_t, REQUEST> requests;     // by identity
  int32_t next_listener = 1;
  int32_t next_request = 1;
};

// Wakes the task of a connection chosen to make room: it finds the
// connection marked ended (the message itself is for no client and freed).
void wake(const TCPIP_PEER_CONN* c) {
  if (c->queue < 0 || TDS_ITASK_FIND(c->queue) == nullptr) return;
  char* m = ALLOCATE_PCTRL_MSG();
  PCTRL_MSG_SET_CLIENT_ID(m, -1);
  int16_t attrs[] = {-1, c->queue, -2, -6, -7};  // never waits for room
  TDS_ITASK_WRITE(attrs, m, PCTRL_MSG_TOTAL_LENGTH(m));
}

void reply_to(REQUEST* r) { TDS_ITASK_REPLY(r->message, HANDOVER_MSG_LENGTH, nullptr, r->reply_tag, 0); }

void release(ACCEPT& a, REQUEST* r) { a.requests.erase(r->id); }

void close_socket(LISTENER* l) {
  if (l->socket >= 0) TDS_FILE_CLOSE(&l->socket);
  l->socket = -1;
}

void close_out(ACCEPT& a, LISTENER* l) {
  close_socket(l);
  auto& v = a.ports[l->port];
  v.erase(std::remove(v.begin(), v.end(), l), v.end());
  if (v.empty()) a.ports.erase(l->port);
  a.listeners.erase(l->id);
  delete l;
}

// S_SEND_ERROR_CLEANUP.
void fail_waiting(ACCEPT& a, LISTENER* l, int16_t err) {
  while (!l->waiting.empty()) {
    REQUEST* r = l->waiting.front();
    l->waiting.pop_front();
    be_put_i16(r->message, HO_ERROR, err != 0 ? err : int16_t{NW_EIO});
    reply_to(r);
    release(a, r);
  }
  close_socket(l);
  l->state = 1;
  l->posted = false;
}


// S_STATE_MACHINE_LOOP. false: the listener has been closed out.
void state_machine(ACCEPT& a, LISTENER* l, int16_t err) {
  if (err != 0) {
    fail_waiting(a, l, err);
    // Nobody waits any more: the socket opens again with the next request
    // instead of binding again and again for no one.
    if (l->connected.empty()) close_out(a, l);
    return;
  }
  for (;;) {
    if (l->posted) return;
    switch (l->state) {
      case 1: {
        int16_t e = socket_open(l->key + 2, be_get_i16(l->key, 0), &l->socket);
        if (e != 0) {
          fail_waiting(a, l, e);
          return;
        }
        l->state = 2;
        continue;
      }
      case 2: {
        int32_t one = 1;
        if (setsockopt_nw(l->socket, NW_SOL_SOCKET, NW_SO_REUSEADDR, reinterpret_cast<const char*>(&one), 4,
                          l->id) != 0) {
          fail_waiting(a, l, refused());
          return;
        }
        l->posted = true;
        l->state = 3;
        return;
      }
      case 3:
        if (bind_nw(l->socket, l->bind, PLAT_SOCKADDR_LEN, l->id) != 0) {
          fail_waiting(a, l, refused());
          return;
        }
        l->posted = true;
        l->state = 4;
        return;
      case 4:
        if (!l->waiting.empty()) {
          l->peer_length = PLAT_SOCKADDR_LEN;
          if (accept_nw(l->socket, l->peer, &l->peer_length, l->id) != 0) {
            fail_waiting(a, l, refused());
            return;
          }
          l->posted = true;
          l->state = 5;
          return;
        }
        if (l->connected.empty()) close_out(a, l);
        return;
      case 5: {
        // A connection from an address that holds its share is refused
        // here, before any task takes it: the waiting tasks go on waiting
        // and the listener stays open for other addresses.
        uint32_t peer = peer_address(l->peer);
        TCPIP_PEER_CONN* room = nullptr;
        int16_t most = SC_GET16(SC_TCPIP_THREADS);
        int32_t ready = static_cast<int32_t>(std::min<size_t>(l->waiting.size(), INT16_MAX)) +
                        std::max<int32_t>(0, most - GSTATS.tcpip_started);
        if (!TCPIP_PEER_ADMIT(peer, most, static_cast<int16_t>(std::min<int32_t>(ready, INT16_MAX)), PLAT_MONO_US(),
                              &room)) {
          ++TCPIP_PEER_REFUSALS;
          NW_PARKED_CLOSE(l->peer);
          l->state = 4;
          continue;
        }
        if (room != nullptr) wake(room);
        REQUEST* r = l->waiting.front();
        l->waiting.pop_front();
        be_put_i16(r->message, HO_CODE, IMSG_HANDOVER_REPLY);
        be_put_i16(r->message, HO_ERROR, 0);
        be_put_i64(r->message, HO_HANDLE, r->stamp);
        be_put_i32(r->message, HO_HANDLE + 8, r->id);
        be_put_i32(r->message, HO_HANDLE + 12, 0);
        std::memcpy(r->message + HO_PEER, l->peer, PLAT_SOCKADDR_LEN);
        reply_to(r);
        l->connected.push_back(r);
        l->state = 4;
        continue;
      }
      default: unexpected();
    }
  }
}

// S_PROCESS_ACCEPT_MSG (1015).
void request_connection(ACCEPT& a, const char* msg, int16_t reply_tag) {
  int32_t port = static_cast<uint16_t>(be_get_i16(msg, HO_PORT));
  int32_t address = be_get_i32(msg, HO_ADDRESS);
  auto& v = a.ports[port];
  LISTENER* l = nullptr;
  for (LISTENER* x : v)
    if (x->bind_address == address && std::memcmp(x->key, msg + HO_KEY, HO_KEY_LENGTH) == 0) l = x;
  if (l == nullptr) {
    l = new LISTENER();
    l->id = a.next_listener++;
    l->port = port;
    std::memcpy(l->key, msg + HO_KEY, HO_KEY_LENGTH);
    l->bind_address = address;
    PLAT_SOCKADDR_MAKE(l->bind, static_cast<uint16_t>(port), static_cast<uint32_t>(address));
    v.push_back(l);
    a.listeners[l->id] = l;
  }
  int32_t id = a.next_request++;
  if (a.next_request <= 0) a.next_request = 1;
  REQUEST& r = a.requests[id];
  r.id = id;
  r.stamp = JULIANTIMESTAMP();
  r.reply_tag = reply_tag;
  r.listener = l;
  std::memcpy(r.message, msg, HANDOVER_MSG_LENGTH);
  l->waiting.push_back(&r);
  state_machine(a, l, 0);
}

// S_PROCESS_ACCEPTED_MSG (1016).
void confirm_connection(ACCEPT& a, const char* msg, int16_t reply_tag) {
  char copy[HANDOVER_MSG_LENGTH];
  std::memcpy(copy, msg, HANDOVER_MSG_LENGTH);
  TDS_ITASK_REPLY(copy, HANDOVER_MSG_LENGTH, nullptr, reply_tag, 0);
  int64_t stamp = be_get_i64(copy, HO_HANDLE);
  int32_t id = be_get_i32(copy, HO_HANDLE + 8);
  auto it = a.requests.find(id);
  if (it == a.requests.end() || it->second.stamp != stamp) return;
  REQUEST* r = &it->second;
  LISTENER* l = r->listener;
  l->connected.erase(std::remove(l->connected.begin(), l->connected.end(), r), l->connected.end());
  l->waiting.erase(std::remove(l->waiting.begin(), l->waiting.end(), r), l->waiting.end());
  release(a, r);
  if (l->waiting.empty() && l->connected.empty() && !l->posted) close_out(a, l);
}

}  // namespace

// ---------------------------------------------------------------- public

int16_t HANDOVER_MSG_BUILD(char* msg, const char* process, int16_t process_length, const char* port_text,
                           int16_t port_length) {
  std::memset(msg, 0, HANDOVER_MSG_LENGTH);
  int32_t port = port_of(port_text, port_length);
  if (process_length <= 0 || process_length > HO_NAME_MAX || port < 0) return 0;
  be_put_i16(msg, HO_NBR, INTERNAL_MSG_NBR);
  be_put_i16(msg, HO_CODE, IMSG_HANDOVER_REQUEST);
  be_put_i16(msg, HO_NAME_LENGTH, process_length);
  std::memcpy(msg + HO_NAME, process, static_cast<size_t>(process_length));
  be_put_i32(msg, HO_ADDRESS, 0);
  be_put_u16(msg, HO_PORT, static_cast<uint16_t>(port));
  return -1;
}

void TASK_TCPIP_ACCEPT() {
  TDS_TASK_SETNAME_HERE();
  int16_t own = TDS_CURRENT_TCB()->own_queue;
  ACCEPT a;
  TDS_ITASK_READUPDATE_PTR(1);
  for (;;) {
    int16_t f = -1;
    char* buffer = nullptr;
    int32_t count = 0, tag = 0;
    int16_t cc = TDS_AWAITIOX(&f, &buffer, &count, &tag);
    if (f == own) {
      int16_t reply_tag = -1;
      TDS_INFO_ITASK_LASTMSG(&reply_tag);
      int16_t code = 0;
      if (buffer == nullptr || count < HANDOVER_MSG_LENGTH || !INTERNAL_MSG_CHECK(buffer, count, &code)) unexpected();
      if (code == IMSG_HANDOVER_REQUEST)
        request_connection(a, buffer, reply_tag);
      else if (code == IMSG_HANDOVER_REPLY)
        confirm_connection(a, buffer, reply_tag);
      else
        unexpected();
      TDS_ITASK_READUPDATE_PTR(1);
      continue;
    }
    auto it = a.listeners.find(tag);
    if (it == a.listeners.end()) continue;
    LISTENER* l = it->second;
    l->posted = false;
    int16_t err = 0;
    if (cc != 0) {
      TDS_FILE_GETINFO(f, &err);
      if (err == 0) err = int16_t{NW_EIO};
    }
    state_machine(a, l, err);
  }
}
