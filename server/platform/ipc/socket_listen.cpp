// The listening side of the messages between processes: accepts the
// connections of openers it admits and turns their frames into $RECEIVE
// messages (open, data, close) and parked hand-overs, and sends the replies.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/auth/users.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/socket_parts.h"
#include "platform/net/socket.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

using namespace socket_parts;

namespace {

void get_handle(const char* b, size_t off, int16_t* h) {
  for (int i = 0; i < 10; ++i) h[i] = be_get_i16(b, off + 2 * static_cast<size_t>(i));
}

struct CONN {
  int fd = -1;
  int32_t uid = -1, pid = -1;
  bool opened = false;
  bool startup = false;  // the creator's startup-sequence open, taken before main
  bool ended = false;
  int16_t handle[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int16_t filenum = -1;
  int16_t label = 0;
  int pending = 0;  // messages posted whose reply is still to come (and a read under way)
};

int16_t next_label() {
  static int16_t n = 0;
  n = static_cast<int16_t>(n == INT16_MAX ? 1 : n + 1);
  return n;
}

void conn_free_if_done(CONN* c) {
  if (c->ended && c->pending == 0) delete c;
}

void conn_reply(CONN* c, uint32_t sync, int16_t error, const char* data, int32_t count) {
  if (c->ended) return;
  std::vector<char> b(static_cast<size_t>(PLAT_FRAME_REPLY_HDR + std::max(count, 0)));
  b[0] = static_cast<char>(PLAT_FRAME_REPLY);
  be_put_u32(b.data(), 4, sync);
  be_put_i16(b.data(), 8, error);
  if (count > 0) std::memcpy(b.data() + PLAT_FRAME_REPLY_HDR, data, static_cast<size_t>(count));
  put_frame(c->fd, std::move(b), nullptr);
}

void on_msg_reply(PLAT_RECEIVE_MSG* m, const char* data, int32_t count, int16_t error) {
  auto* c = static_cast<CONN*>(m->ctx);
  uint32_t sync = (static_cast<uint32_t>(static_cast<uint16_t>(m->receive_info[4])) << 16) |
                  static_cast<uint16_t>(m->receive_info[5]);
  conn_reply(c, sync, error, data, count);
  if (sync == 0 && error != FEOK) c->opened = false;  // a refused open has no close
  --c->pending;
  conn_free_if_done(c);
}

PLAT_RECEIVE_MSG* new_msg(CONN* c, int16_t io_type, int16_t error) {
  auto* m = new PLAT_RECEIVE_MSG;
  m->error = error;
  m->receive_info[0] = io_type;
  m->receive_info[3] = c->filenum;
  std::memcpy(m->receive_info + 6, c->handle, sizeof c->handle);
  m->receive_info[16] = c->label;
  m->sender_uid = c->uid;
  m->sender_pid = c->pid;
  return m;
}

void conn_end(CONN* c) {
  if (c->ended) return;
  if (c->startup) {
    plat_startup_closed();
  } else if (c->opened) {
    // A close, explicit or by the opener's end.
    PLAT_RECEIVE_MSG* m = new_msg(c, 0, FESYSMESS);
    m->data.assign(4, 0);
    be_put_i16(m->data.data(), 0, PLAT_MSG_CLOSE);
    PLAT_RECEIVE_POST(m);
  }
  PLAT_IO_UNWATCH(c->fd);
  flush_fd(c->fd);
  close(c->fd);
  c->fd = -1;
  c->ended = true;
  conn_free_if_done(c);
}

void conn_open(CONN* c, const char* b, size_t n) {
  if (c->opened || n < PLAT_FRAME_OPEN_HDR) {
    conn_reply(c, 0, FEINVALOP, nullptr, 0);
    return;
  }
  get_handle(b, 2, c->handle);
  c->filenum = be_get_i16(b, 22);
  int16_t nowait = be_get_i16(b, 24), sync = be_get_i16(b, 26), flags = be_get_i16(b, 28);
  uint16_t qlen = be_get_u16(b, 52), dlen = be_get_u16(b, 54);
  if (PLAT_FRAME_OPEN_HDR + size_t{qlen} + dlen > n || qlen > 64 || dlen > 64) {
    conn_reply(c, 0, FEBADNAME, nullptr, 0);
    return;
  }
  c->opened = true;
  c->label = next_label();
  if (flags & 2) return;  // a reopen after a takeover: no open message, no answer
  plat_proc_opened_by(c->pid);
  PLAT_STARTUP_HOOK& hook = plat_startup_hook();
  if (hook.active && c->pid == hook.creator_pid) {
    c->startup = true;
    hook.active = false;  // one startup open
    conn_reply(c, 0, FEOK, nullptr, 0);
    return;
  }
  PLAT_RECEIVE_MSG* m = new_msg(c, 0, FESYSMESS);
  m->data.assign(60 + size_t{qlen} + dlen, 0);
  char* d = m->data.data();
  be_put_i16(d, 0, PLAT_MSG_OPEN);
  be_put_i16(d, 6, nowait);
  be_put_i16(d, 8, sync);
  be_put_i16(d, 14, static_cast<int16_t>(flags & 1));
  std::memcpy(d + 16, b + 30, 20);  // the primary's handle, big-endian words as sent
  be_put_u16(d, 36, qlen);
  be_put_u16(d, 38, static_cast<uint16_t>(60 + qlen));
  be_put_u16(d, 40, dlen);
  std::memcpy(d + 42, b + 50, 2);  // the primary's file number
  std::memcpy(d + 60, b + PLAT_FRAME_OPEN_HDR, qlen);
  std::memcpy(d + 60 + qlen, b + PLAT_FRAME_OPEN_HDR + qlen, dlen);
  m->on_reply = on_msg_reply;
  m->ctx = c;
  ++c->pending;
  PLAT_RECEIVE_POST(m);
}

void conn_data(CONN* c, const char* b, size_t n) {
  if (n < PLAT_FRAME_DATA_HDR) return;
  uint32_t sync = be_get_u32(b, 4);
  if (!c->opened) {
    conn_reply(c, sync, FENOTOPEN, nullptr, 0);
    return;
  }
  int16_t io_type = be_get_i16(b, 2);
  uint32_t max_reply = be_get_u32(b, 8);
  if (c->startup) {
    conn_reply(c, sync, plat_startup_take(b + PLAT_FRAME_DATA_HDR, static_cast<int32_t>(n - PLAT_FRAME_DATA_HDR)),
               nullptr, 0);
    return;
  }
  if (io_type < 1 || io_type > 3) io_type = 1;
  PLAT_RECEIVE_MSG* m = new_msg(c, io_type, FEOK);
  m->receive_info[1] = static_cast<int16_t>(std::min<uint32_t>(max_reply, 57344));
  m->receive_info[4] = static_cast<int16_t>(sync >> 16);
  m->receive_info[5] = static_cast<int16_t>(sync & 0xffff);
  m->data.assign(b + PLAT_FRAME_DATA_HDR, b + n);
  m->on_reply = on_msg_reply;
  m->ctx = c;
  ++c->pending;
  PLAT_RECEIVE_POST(m);
}

void conn_handover(CONN* c, const char* b, size_t n, int* fds, int* nfds) {
  (void)c;  // the peer's uid was checked at accept
  if (n < PLAT_FRAME_HANDOVER_LEN || *nfds != 1) return;
  NW_PARK_HANDED(fds[0], b + 2);
  *nfds = 0;
}

// Holds a connection for the length of a read: it may end anywhere in a
// batch (a close frame, the peer's end), and is freed only after the read.
struct CONN_HOLD {
  CONN* c;
  explicit CONN_HOLD(CONN* x) : c(x) { ++c->pending; }
  ~CONN_HOLD() {
    --c->pending;
    conn_free_if_done(c);
  }
  CONN_HOLD(const CONN_HOLD&) = delete;
  CONN_HOLD& operator=(const CONN_HOLD&) = delete;
};

void conn_ready(void* ctx, int fd, uint32_t events) {
  auto* c = static_cast<CONN*>(ctx);
  CONN_HOLD hold(c);
  BATCH_LEASE l;
  for (;;) {
    int got = recv_frames(fd, l, true);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (events & (EPOLLHUP | EPOLLERR)) conn_end(c);
      return;
    }
    if (got <= 0) {
      conn_end(c);
      return;
    }
    for (int i = 0; i < got; ++i) {
      int fds[FRAME_FDS];
      int nfds = 0;
      frame_fds(l, i, fds, &nfds);
      char* b = l.frame(i);
      auto len = static_cast<size_t>(l.b->mh[i].msg_len);
      if (c->ended) {
        // The connection ended earlier in the batch: the rest is not read.
        for (int k = 0; k < nfds; ++k) close(fds[k]);
        continue;
      }
      if (len == 0) {
        // A zero-length frame is the peer's end, as a read of 0 would be.
        for (int k = 0; k < nfds; ++k) close(fds[k]);
        conn_end(c);
        continue;
      }
      if (static_cast<uint8_t>(b[0]) == PLAT_FRAME_HANDOVER) conn_handover(c, b, len, fds, &nfds);
      // Descriptors no frame of ours carries are not kept.
      for (int k = 0; k < nfds; ++k) close(fds[k]);
      if (static_cast<uint8_t>(b[0]) == PLAT_FRAME_HANDOVER) continue;  // taken above
      // A bundle's frames as if each had come alone (a hand-over, which
      // needs its descriptor, never comes in one); the frames after an end
      // are not read.
      each_frame(b, len, [c](char* f, size_t n) {
        switch (static_cast<uint8_t>(f[0])) {
          case PLAT_FRAME_OPEN: conn_open(c, f, n); break;
          case PLAT_FRAME_DATA: conn_data(c, f, n); break;
          case PLAT_FRAME_CLOSE: conn_end(c); break;
          default: break;  // not ours: ignored
        }
        return !c->ended;
      });
    }
    if (c->ended) return;
    // A short batch drained the socket; after a hang-up the next read finds
    // the end.
    if (got < FRAME_BATCH && !(events & (EPOLLHUP | EPOLLERR))) return;
  }
}

void listener_ready(void*, int lfd, uint32_t) {
  for (;;) {
    int fd = accept4(lfd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return;
    }
    int32_t uid = -1, pid = -1;
    if (!peer_cred(fd, &uid, &pid) || !plat_ipc_opener_allowed(uid)) {
      close(fd);  // a stranger: refused without a message
      continue;
    }
    set_bufs(fd);
    auto* c = new CONN;
    c->fd = fd;
    c->uid = uid;
    c->pid = pid;
    if (PLAT_IO_WATCH(fd, EPOLLIN | EPOLLRDHUP, conn_ready, c) != 0) {
      close(fd);
      delete c;
    }
  }
}

}  // namespace

bool plat_ipc_peer_allowed(int32_t uid) {
  return uid == 0 || uid == static_cast<int32_t>(geteuid()) || uid == static_cast<int32_t>(getuid());
}

namespace {
bool g_admit_node_users = false;
}  // namespace

void plat_ipc_admit_node_users(bool on) { g_admit_node_users = on; }

bool plat_ipc_opener_allowed(int32_t uid) {
  if (plat_ipc_peer_allowed(uid)) return true;
  return g_admit_node_users && uid > 0 && AUTH_UID_IS_NODE_USER(static_cast<uid_t>(uid));
}

int plat_ipc_listen(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  set_bufs(fd);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) break;
    if (errno != EADDRINUSE || attempt == 1) {
      close(fd);
      return -1;
    }
    // A socket file is there: in use when someone answers, else stale.
    int probe = connect_to(path);
    if (probe >= 0) {
      close(probe);
      close(fd);
      errno = EADDRINUSE;
      return -1;
    }
    unlink(path.c_str());
  }
  if (listen(fd, 64) != 0 || PLAT_IO_WATCH(fd, EPOLLIN, listener_ready, nullptr) != 0) {
    close(fd);
    unlink(path.c_str());
    return -1;
  }
  return fd;
}

void plat_ipc_unlisten(int fd) {
  PLAT_IO_UNWATCH(fd);
  close(fd);
}
