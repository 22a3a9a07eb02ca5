// Messages between processes: the listening side, which turns connections
// into $RECEIVE messages, and process files, the opening side.
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/net/socket.h"
#include "platform/node/node.h"
#include "platform/auth/users.h"
#include "platform/proc/actions.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

namespace {

void put_handle(char* b, size_t off, const int16_t* h) {
  for (int i = 0; i < 10; ++i) be_put_i16(b, off + 2 * static_cast<size_t>(i), h[i]);
}

void get_handle(const char* b, size_t off, int16_t* h) {
  for (int i = 0; i < 10; ++i) h[i] = be_get_i16(b, off + 2 * static_cast<size_t>(i));
}

void set_bufs(int fd) {
  int sz = PLAT_SOCK_BUF;
  setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sz, sizeof sz);
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &sz, sizeof sz);
}

bool peer_cred(int fd, int32_t* uid, int32_t* pid) {
  ucred c{};
  socklen_t len = sizeof c;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &len) != 0) return false;
  *uid = static_cast<int32_t>(c.uid);
  *pid = static_cast<int32_t>(c.pid);
  return true;
}

// Sends one frame, with a descriptor attached (SCM_RIGHTS) when pass is not
// -1; waits a little for room, since a peer that never reads must not hold
// this process. False when the frame could not go.
bool send_frame_fd(int fd, const char* b, size_t n, int pass) {
  alignas(cmsghdr) char ctl[CMSG_SPACE(sizeof(int))];
  std::memset(ctl, 0, sizeof ctl);
  for (int tries = 0; tries < 20; ++tries) {
    iovec iov{const_cast<char*>(b), n};
    msghdr mh{};
    mh.msg_iov = &iov;
    mh.msg_iovlen = 1;
    if (pass != -1) {
      mh.msg_control = ctl;
      mh.msg_controllen = sizeof ctl;
      cmsghdr* cm = CMSG_FIRSTHDR(&mh);
      cm->cmsg_level = SOL_SOCKET;
      cm->cmsg_type = SCM_RIGHTS;
      cm->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(cm), &pass, sizeof pass);
    }
    ssize_t r = sendmsg(fd, &mh, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r == static_cast<ssize_t>(n)) return true;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 250);
      continue;
    }
    return false;
  }
  return false;
}

bool send_frame(int fd, const char* b, size_t n) { return send_frame_fd(fd, b, n, -1); }

// ---- frames held for a batch (PLAT_IO_BATCH_MESSAGES) ----
//
// While batching is on, requests and replies are held per connection, in
// order, and each connection's frames go in one sendmmsg when the process's
// loop is about to wait. Frames are never held across a close of their
// connection, and a frame sent at once on a connection (a close, a
// hand-over) goes after the ones held for it.

struct PROC_FILE;
void pf_down(PROC_FILE* p);

struct OUT_QUEUE {
  int fd = -1;
  PROC_FILE* owner = nullptr;  // the process file of the connection; null for an opener's connection
  std::vector<std::vector<char>> frames;
};

struct BATCH_STATE {
  bool on = false;
  bool hooked = false;
  std::vector<OUT_QUEUE> queues;  // connections with frames held
  size_t held = 0;
};

BATCH_STATE& batch() {
  static BATCH_STATE b;
  return b;
}

constexpr size_t BATCH_HELD_MAX = 256;  // frames held at most before they go
constexpr unsigned MMSG_MAX = 64;      // frames per sendmmsg

// Sends the frames of one connection; false when they could not all go
// (waits a little for room, as send_frame does).
bool send_frames(int fd, std::vector<std::vector<char>>& frames) {
  size_t done = 0;
  int tries = 0;
  while (done < frames.size()) {
    mmsghdr mh[MMSG_MAX];
    iovec iov[MMSG_MAX];
    unsigned k = static_cast<unsigned>(std::min<size_t>(frames.size() - done, MMSG_MAX));
    for (unsigned i = 0; i < k; ++i) {
      std::vector<char>& f = frames[done + i];
      iov[i] = iovec{f.data(), f.size()};
      mh[i] = mmsghdr{};
      mh[i].msg_hdr.msg_iov = &iov[i];
      mh[i].msg_hdr.msg_iovlen = 1;
    }
    int r = sendmmsg(fd, mh, k, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r > 0) {
      done += static_cast<size_t>(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && ++tries < 20) {
      pollfd pf{fd, POLLOUT, 0};
      poll(&pf, 1, 250);
      continue;
    }
    return false;
  }
  return true;
}

OUT_QUEUE* queue_of(int fd) {
  for (OUT_QUEUE& q : batch().queues)
    if (q.fd == fd) return &q;
  return nullptr;
}

// Sends (or, with drop, forgets) what is held for fd.
void flush_fd(int fd, bool drop = false) {
  BATCH_STATE& b = batch();
  for (size_t i = 0; i < b.queues.size(); ++i) {
    if (b.queues[i].fd != fd) continue;
    OUT_QUEUE q = std::move(b.queues[i]);
    b.queues.erase(b.queues.begin() + static_cast<std::ptrdiff_t>(i));
    b.held -= q.frames.size();
    if (!drop && !send_frames(fd, q.frames) && q.owner != nullptr) pf_down(q.owner);
    return;
  }
}

// Sends everything held; true when a failure ended operations.
bool flush_all() {
  BATCH_STATE& b = batch();
  bool ended = false;
  while (!b.queues.empty()) {
    std::vector<OUT_QUEUE> qs = std::move(b.queues);
    b.queues.clear();
    b.held = 0;
    for (OUT_QUEUE& q : qs)
      if (!send_frames(q.fd, q.frames) && q.owner != nullptr) {
        pf_down(q.owner);
        ended = true;
      }
  }
  return ended;
}

void flush_at_exit() { flush_all(); }

// Sends the frame now, or holds it while batching is on. False when it could
// not go (only when sent at once).
bool put_frame(int fd, std::vector<char>&& frame, PROC_FILE* owner) {
  BATCH_STATE& b = batch();
  if (!b.on) return send_frame(fd, frame.data(), frame.size());
  OUT_QUEUE* q = queue_of(fd);
  if (q == nullptr) {
    b.queues.emplace_back();
    q = &b.queues.back();
    q->fd = fd;
    q->owner = owner;
  }
  q->frames.push_back(std::move(frame));
  if (++b.held >= BATCH_HELD_MAX) flush_all();
  return true;
}

// ---- the listening side ----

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

// Frames are taken a batch at a time (one recvmmsg); a batch shorter than
// its room leaves the socket empty, so no further call is needed to find
// that out.
constexpr int FRAME_BATCH = 16;
constexpr int FRAME_FDS = 4;

struct FRAME_BATCH_BUFS {
  std::vector<char> data;  // FRAME_BATCH frames of PLAT_FRAME_MAX
  mmsghdr mh[FRAME_BATCH];
  iovec iov[FRAME_BATCH];
  alignas(cmsghdr) char ctl[FRAME_BATCH][CMSG_SPACE(sizeof(int) * FRAME_FDS)];
  bool busy = false;
};

// The process's batch buffers; a reader that runs while another holds them
// (not expected: the callbacks do not wait) gets buffers of its own.
struct BATCH_LEASE {
  FRAME_BATCH_BUFS* b;
  bool own;
  BATCH_LEASE() {
    static FRAME_BATCH_BUFS shared;
    own = shared.busy;
    b = own ? new FRAME_BATCH_BUFS : &shared;
    if (b->data.empty()) b->data.resize(static_cast<size_t>(FRAME_BATCH) * PLAT_FRAME_MAX);
    b->busy = true;
  }
  ~BATCH_LEASE() {
    b->busy = false;
    if (own) delete b;
  }
  BATCH_LEASE(const BATCH_LEASE&) = delete;
  BATCH_LEASE& operator=(const BATCH_LEASE&) = delete;
  char* frame(int i) const { return b->data.data() + static_cast<size_t>(i) * PLAT_FRAME_MAX; }
};

// Receives up to FRAME_BATCH frames; with_fds takes the descriptors that
// came with them. Returns the count (0: the peer closed) or -1 (errno).
int recv_frames(int fd, BATCH_LEASE& l, bool with_fds) {
  FRAME_BATCH_BUFS& b = *l.b;
  for (int i = 0; i < FRAME_BATCH; ++i) {
    b.iov[i] = iovec{l.frame(i), static_cast<size_t>(PLAT_FRAME_MAX)};
    msghdr& mh = b.mh[i].msg_hdr;
    mh = msghdr{};
    mh.msg_iov = &b.iov[i];
    mh.msg_iovlen = 1;
    if (with_fds) {
      mh.msg_control = b.ctl[i];
      mh.msg_controllen = sizeof b.ctl[i];
    }
    b.mh[i].msg_len = 0;
  }
  return recvmmsg(fd, b.mh, FRAME_BATCH, MSG_DONTWAIT | MSG_CMSG_CLOEXEC, nullptr);
}

// The descriptors of frame i of a batch (at most FRAME_FDS; when some were
// lost nothing of the frame is trusted and *nfds is 0).
void frame_fds(BATCH_LEASE& l, int i, int* fds, int* nfds) {
  *nfds = 0;
  msghdr& mh = l.b->mh[i].msg_hdr;
  if (mh.msg_controllen == 0) return;
  for (cmsghdr* cm = CMSG_FIRSTHDR(&mh); cm != nullptr; cm = CMSG_NXTHDR(&mh, cm)) {
    if (cm->cmsg_level != SOL_SOCKET || cm->cmsg_type != SCM_RIGHTS) continue;
    size_t k = (cm->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t j = 0; j < k; ++j) {
      int got;
      std::memcpy(&got, CMSG_DATA(cm) + j * sizeof(int), sizeof got);
      if (*nfds < FRAME_FDS) fds[(*nfds)++] = got; else close(got);
    }
  }
  if (mh.msg_flags & MSG_CTRUNC) {
    for (int j = 0; j < *nfds; ++j) close(fds[j]);
    *nfds = 0;
  }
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
      switch (static_cast<uint8_t>(b[0])) {
        case PLAT_FRAME_OPEN: conn_open(c, b, len); break;
        case PLAT_FRAME_DATA: conn_data(c, b, len); break;
        case PLAT_FRAME_CLOSE: conn_end(c); break;
        case PLAT_FRAME_HANDOVER: break;  // taken above
        default: break;  // not ours: ignored
      }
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

int connect_to(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  set_bufs(fd);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// Connects as the requester: the connection is made by a child with the
// requester's identity, so its credentials are the requester's. -1 with
// errno EACCES when the kernel or the identity refused it.
int connect_as(const std::string& path, const PROCESS_REQUESTER* who) {
  if (who == nullptr) return connect_to(path);
  int fd = -1;
  int16_t r = PROCESS_REQUESTER_DESCRIPTOR(
      *who, [](void* p, int* out) -> int16_t {
        *out = connect_to(*static_cast<const std::string*>(p));
        if (*out >= 0) return FEOK;
        return errno == EACCES || errno == EPERM ? int16_t{FESECVIOL} : int16_t{FENOSUCHDEV};
      },
      const_cast<std::string*>(&path), &fd);
  if (r != FEOK) {
    errno = r == FENOSUCHDEV ? ECONNREFUSED : EACCES;
    return -1;
  }
  return fd;
}

// ---- process files: the opening side ----

struct PROC_FILE {
  PLAT_FILE* f = nullptr;
  int fd = -1;
  uint32_t next_sync = 1;
  std::map<uint32_t, PLAT_IO_OP*> pending;
  PLAT_IO_OP* open_op = nullptr;
  bool open_done = false;
  int16_t open_error = 0;
  bool dead = false;
  // An open by name reconnects once when the process behind the name changed
  // (the backup of a pair took over).
  std::string sock, pname;
  int32_t peer_pid = -1;  // the process the name led to at the open
  bool by_name = false, reconnected = false;
  std::vector<char> open_frame;
  // The account the open was made with (PROCESS_SET_OPEN_REQUESTER).
  bool as_requester = false;
  PROCESS_REQUESTER requester;
};

void pf_ready(void* ctx, int fd, uint32_t events);

int connect_to(const std::string& path);

// Whether a live process of the node other than the one that went (maybe
// not yet reaped) has the name: a pair's backup about to take it over, or a
// new primary. A name nobody else holds (a single process that died) has
// nobody to bind it again.
bool name_held(const std::string& pname, int32_t gone_pid) {
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
    if (r.name == pname && r.pid != gone_pid) return true;
  return false;
}

// Connects to the name again (waiting at most 2 s for a new primary to bind
// it) and announces the opener without an open message. The wait holds up
// the whole process, so it is made only while some live process has the name.
bool pf_reconnect(PROC_FILE* p) {
  if (!p->by_name || p->reconnected || p->open_error != FEOK) return false;
  p->reconnected = true;
  if (!name_held(p->pname, p->peer_pid)) return false;
  int64_t until = PLAT_REAL_MONO_US() + 2000000;
  int fd = -1;
  for (;;) {
    fd = connect_as(p->sock, p->as_requester ? &p->requester : nullptr);
    if (fd >= 0 || PLAT_REAL_MONO_US() >= until) break;
    usleep(50000);
  }
  if (fd < 0) return false;
  int32_t uid = -1, pid = -1;
  if (!peer_cred(fd, &uid, &pid) || !plat_ipc_peer_allowed(uid)) {
    close(fd);
    return false;
  }
  std::vector<char> b = p->open_frame;
  be_put_i16(b.data(), 28, static_cast<int16_t>(be_get_i16(b.data(), 28) | 2));
  if (!send_frame(fd, b.data(), b.size()) || PLAT_IO_WATCH(fd, EPOLLIN | EPOLLRDHUP, pf_ready, p) != 0) {
    close(fd);
    return false;
  }
  flush_fd(p->fd, true);
  close(p->fd);
  p->fd = fd;
  p->peer_pid = pid;
  p->dead = false;
  return true;
}

void pf_down(PROC_FILE* p) {
  if (p->dead) return;
  p->dead = true;
  PLAT_IO_UNWATCH(p->fd);
  if (!p->open_done) {
    p->open_done = true;
    p->open_error = FEPATHDOWN;
    if (p->open_op != nullptr) PLAT_IO_COMPLETE(p->f, p->open_op, 0, FEPATHDOWN);
    p->open_op = nullptr;
  }
  auto pending = std::move(p->pending);
  p->pending.clear();
  for (auto& [sync, op] : pending) PLAT_IO_COMPLETE(p->f, op, 0, FEPATHDOWN);
}

void pf_ready(void* ctx, int fd, uint32_t events) {
  auto* p = static_cast<PROC_FILE*>(ctx);
  BATCH_LEASE l;
  for (;;) {
    int got = recv_frames(fd, l, false);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (events & (EPOLLHUP | EPOLLERR)) pf_down(p);
      return;
    }
    if (got <= 0) {
      pf_down(p);
      return;
    }
    for (int i = 0; i < got; ++i) {
      const char* b = l.frame(i);
      auto n = static_cast<int32_t>(l.b->mh[i].msg_len);
      if (n == 0) {
        pf_down(p);
        return;
      }
      if (static_cast<uint8_t>(b[0]) != PLAT_FRAME_REPLY || n < PLAT_FRAME_REPLY_HDR) continue;
      uint32_t sync = be_get_u32(b, 4);
      int16_t error = be_get_i16(b, 8);
      int32_t len = n - PLAT_FRAME_REPLY_HDR;
      if (sync == 0) {
        if (!p->open_done) {
          p->open_done = true;
          p->open_error = error;
          if (p->open_op != nullptr) PLAT_IO_COMPLETE(p->f, p->open_op, 0, error);
          p->open_op = nullptr;
        }
        continue;
      }
      auto it = p->pending.find(sync);
      if (it == p->pending.end()) continue;  // cancelled
      PLAT_IO_OP* op = it->second;
      p->pending.erase(it);
      int32_t count = op->write_count;
      if (op->kind != PLAT_OP_WRITE) {
        count = std::min(len, op->read_count);
        if (count > 0) std::memcpy(op->buffer, b + PLAT_FRAME_REPLY_HDR, static_cast<size_t>(count));
      }
      PLAT_IO_COMPLETE(p->f, op, count, error);
    }
    if (got < FRAME_BATCH && !(events & (EPOLLHUP | EPOLLERR))) return;
  }
}

int16_t pf_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  auto* p = static_cast<PROC_FILE*>(f->priv);
  int16_t io_type = 0;
  switch (op->kind) {
    case PLAT_OP_WRITE: io_type = 1; break;
    case PLAT_OP_READ: io_type = 2; break;
    case PLAT_OP_WRITEREAD: io_type = 3; break;
    default: return FEINVALOP;
  }
  if (p->dead && !pf_reconnect(p)) return FEPATHDOWN;
  if (p->open_done && p->open_error != FEOK) return p->open_error;
  uint32_t sync = p->next_sync++;
  if (p->next_sync == 0) p->next_sync = 1;
  std::vector<char> b(static_cast<size_t>(PLAT_FRAME_DATA_HDR + (io_type == 2 ? 0 : op->write_count)));
  b[0] = static_cast<char>(PLAT_FRAME_DATA);
  be_put_i16(b.data(), 2, io_type);
  be_put_u32(b.data(), 4, sync);
  be_put_u32(b.data(), 8, static_cast<uint32_t>(io_type == 1 ? 0 : op->read_count));
  if (io_type != 2 && op->write_count > 0)
    std::memcpy(b.data() + PLAT_FRAME_DATA_HDR, op->buffer, static_cast<size_t>(op->write_count));
  if (!put_frame(p->fd, std::move(b), p)) {
    pf_down(p);
    return FEPATHDOWN;
  }
  // A full batch is flushed at once; a failure there ends this file's
  // operations, and this one was not sent either.
  if (p->dead) return FEPATHDOWN;
  p->pending[sync] = op;
  return FEOK;
}

void pf_cancel(PLAT_FILE* f, PLAT_IO_OP* op) {
  auto* p = static_cast<PROC_FILE*>(f->priv);
  if (op == p->open_op) p->open_op = nullptr;
  for (auto it = p->pending.begin(); it != p->pending.end(); ++it)
    if (it->second == op) {
      p->pending.erase(it);
      break;
    }
}

void pf_close(PLAT_FILE* f) {
  auto* p = static_cast<PROC_FILE*>(f->priv);
  flush_fd(p->fd, p->dead);
  if (!p->dead) {
    char b[4] = {static_cast<char>(PLAT_FRAME_CLOSE), 0, 0, 0};
    send(p->fd, b, sizeof b, MSG_DONTWAIT | MSG_NOSIGNAL);
    PLAT_IO_UNWATCH(p->fd);
  }
  close(p->fd);
  delete p;
  f->priv = nullptr;
}

int16_t pf_start_open(PLAT_FILE* f, PLAT_IO_OP* op) {
  auto* p = static_cast<PROC_FILE*>(f->priv);
  if (p->open_done) return p->open_error == FEOK ? int16_t{-1} : p->open_error;
  p->open_op = op;
  return FEOK;
}

int16_t pf_start_open_wrap(PLAT_FILE* f, PLAT_IO_OP* op) {
  int16_t e = pf_start_open(f, op);
  if (e == -1) {
    PLAT_IO_COMPLETE(f, op, 0, FEOK);
    return FEOK;
  }
  return e;
}

const PLAT_FILE_OPS PROC_OPS = {"process", pf_start, pf_cancel, pf_close, pf_start_open_wrap};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The socket of a process name: "$NAME[.#QUAL...]" or "$:cpu:pin:seq".
// -1 when the name is not a process's; else 0 or an error.
int16_t resolve(const std::string& full, std::string* sock, std::string* qualifier, std::string* pname) {
  std::string name = full;
  if (!name.empty() && name[0] == '\\') {
    size_t dot = name.find('.');
    if (dot == std::string::npos) return -1;
    if (name.substr(0, dot) != NODE_CURRENT().node_name) return -1;  // another node: not here
    name = name.substr(dot + 1);
  }
  if (name.size() < 2 || name[0] != '$') return -1;
  size_t dot = name.find('.');
  std::string first = name.substr(0, dot);
  std::string rest = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (first.size() > 2 && first[1] == ':') {
    // $:cpu:pin:seq
    int cpu = -1;
    long pin = -1;
    unsigned long long seq = 0;
    char tail = 0;
    if (std::sscanf(first.c_str(), "$:%d:%ld:%llu%c", &cpu, &pin, &seq, &tail) != 3) return FEBADNAME;
    PLAT_PROC_REC r;
    if (!PLAT_PROC_FIND_PID(static_cast<int32_t>(pin), &r) || r.cpu != cpu || r.start != seq) return FENOSUCHDEV;
    *sock = PLAT_PROC_PID_SOCK(r.cpu, r.pin);
    *pname = first;
  } else {
    std::string n = PLAT_PROC_CHECK_NAME(first);
    if (n.empty()) return -1;
    if (!NODE_VOLUME_PATH(n).empty()) return -1;  // a volume: a disk name
    if (!rest.empty() && rest[0] != '#') return -1;
    *sock = PLAT_PROC_NAME_SOCK(n);
    *pname = n;
  }
  if (!rest.empty()) {
    if (rest[0] != '#' || rest.size() > 64) return FEBADNAME;
    for (char c : rest.substr(1))
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '#') return FEBADNAME;
  }
  *qualifier = rest;
  return FEOK;
}

int16_t open_process(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  std::string sock, qual, pname;
  int16_t err = resolve(a.name, &sock, &qual, &pname);
  if (err != FEOK) return err;
  PLAT_PROC_JOIN();  // our handle must name a reachable process
  const PROCESS_REQUESTER* who = PROCESS_OPEN_REQUESTER();
  int fd = connect_as(sock, who);
  if (fd < 0) return errno == EACCES ? int16_t{FESECVIOL} : int16_t{FENOSUCHDEV};
  int32_t uid = -1, pid = -1;
  if (!peer_cred(fd, &uid, &pid) || !plat_ipc_peer_allowed(uid)) {
    close(fd);
    return FESECVIOL;
  }
  int16_t me[10];
  PROCESSHANDLE_GETMINE_(me);
  std::string desc = PLAT_PROC_DESCRIPTOR(PLAT_PROC_ME());
  std::vector<char> b(PLAT_FRAME_OPEN_HDR + qual.size() + desc.size(), 0);
  b[0] = static_cast<char>(PLAT_FRAME_OPEN);
  put_handle(b.data(), 2, me);
  // The file number is not known yet: the table gives the lowest free one.
  int16_t fnum = 1;
  while (PLAT_IO_FILE(fnum) != nullptr) ++fnum;
  be_put_i16(b.data(), 22, fnum);
  be_put_i16(b.data(), 24, a.nowait_depth);
  be_put_i16(b.data(), 26, a.sync_depth);
  int16_t null_handle[10];
  PROCESSHANDLE_NULLIT_(null_handle);
  put_handle(b.data(), 30, null_handle);
  be_put_i16(b.data(), 50, -1);
  be_put_u16(b.data(), 52, static_cast<uint16_t>(qual.size()));
  be_put_u16(b.data(), 54, static_cast<uint16_t>(desc.size()));
  std::memcpy(b.data() + PLAT_FRAME_OPEN_HDR, qual.data(), qual.size());
  std::memcpy(b.data() + PLAT_FRAME_OPEN_HDR + qual.size(), desc.data(), desc.size());
  if (!send_frame(fd, b.data(), b.size())) {
    close(fd);
    return FEPATHDOWN;
  }
  auto* p = new PROC_FILE;
  p->fd = fd;
  p->sock = sock;
  p->by_name = pname[0] == '$' && (pname.size() < 2 || pname[1] != ':');
  p->pname = upper(pname);
  p->peer_pid = pid;
  p->open_frame = b;
  if (who != nullptr) {
    p->as_requester = true;
    p->requester = *who;
  }
  auto* f = new PLAT_FILE;
  f->ops = &PROC_OPS;
  f->priv = p;
  f->type_info[0] = PLAT_DEV_PROCESS;
  f->name = upper(a.name);
  p->f = f;
  if (PLAT_IO_WATCH(fd, EPOLLIN | EPOLLRDHUP, pf_ready, p) != 0) {
    close(fd);
    delete p;
    delete f;
    return FEPATHDOWN;
  }
  if (!(a.options & PLAT_OPEN_NOWAIT)) {
    // A waited open: the process's loop runs until the target answers the
    // open message (so a process may open itself).
    while (!p->open_done) PLAT_IO_ROUND(INT64_MAX);
    if (p->open_error != FEOK) {
      int16_t e = p->open_error;
      pf_close(f);
      delete f;
      return e;
    }
  }
  *out = f;
  return FEOK;
}

}  // namespace

int16_t plat_ipc_send_handover(const std::string& target, int16_t filenum, const char* peer, int fd) {
  char b[PLAT_FRAME_HANDOVER_LEN] = {};
  b[0] = static_cast<char>(PLAT_FRAME_HANDOVER);
  std::memcpy(b + 2, peer, 16);
  if (target.empty()) {
    // On the connection of an open process file.
    PLAT_FILE* f = PLAT_IO_FILE(filenum);
    if (f == nullptr) return FENOTOPEN;
    if (f->ops != &PROC_OPS) return FEINVALOP;
    auto* p = static_cast<PROC_FILE*>(f->priv);
    if (p->dead && !pf_reconnect(p)) return FEPATHDOWN;
    if (p->open_done && p->open_error != FEOK) return p->open_error;
    flush_fd(p->fd);
    if (p->dead) return FEPATHDOWN;
    return send_frame_fd(p->fd, b, sizeof b, fd) ? int16_t{FEOK} : int16_t{FEPATHDOWN};
  }
  std::string sock, qual, pname;
  int16_t err = resolve(upper(target), &sock, &qual, &pname);
  if (err == -1) return FEBADNAME;
  if (err != FEOK) return err;
  int s = connect_to(sock);
  if (s < 0) return errno == EACCES ? int16_t{FESECVIOL} : int16_t{FENOSUCHDEV};
  int32_t uid = -1, pid = -1;
  if (!peer_cred(s, &uid, &pid) || !plat_ipc_peer_allowed(uid)) {
    close(s);
    return FESECVIOL;
  }
  // The connection carries only this frame: it is never opened, so the
  // target sees no open or close message. Queued frames stay readable after
  // the close.
  bool ok = send_frame_fd(s, b, sizeof b, fd);
  close(s);
  return ok ? int16_t{FEOK} : int16_t{FEPATHDOWN};
}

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

void plat_ipc_init() { PLAT_IO_ADD_OPENER(open_process); }

void PLAT_IO_BATCH_MESSAGES(bool on) {
  BATCH_STATE& b = batch();
  if (!on) flush_all();
  b.on = on;
  if (on && !b.hooked) {
    b.hooked = true;
    PLAT_IO_ADD_PREWAIT(flush_all);
    std::atexit(flush_at_exit);
  }
}
