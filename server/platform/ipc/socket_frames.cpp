// The frames of the messages between processes on their sockets: sent one
// at a time or held for a batch (PLAT_IO_BATCH_MESSAGES), taken a batch at a
// time with the descriptors they carry, and the connect to a socket.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/ipc/socket_parts.h"

using namespace socket_parts;

namespace socket_parts {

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

bool send_frame(int fd, const char* b, size_t n) {
  if (n >= PACK_MIN) {
    std::vector<char> packed;
    if (pack_frame(b, n, packed)) return send_frame_fd(fd, packed.data(), packed.size(), -1);
  }
  return send_frame_fd(fd, b, n, -1);
}

}  // namespace socket_parts

// ---- frames held for a batch (PLAT_IO_BATCH_MESSAGES) ----
//
// While batching is on, requests and replies are held per connection, in
// order, and each connection's frames go in one sendmmsg when the process's
// loop is about to wait. Frames are never held across a close of their
// connection, and a frame sent at once on a connection (a close, a
// hand-over) goes after the ones held for it.

namespace {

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
constexpr unsigned MMSG_MAX = 64;      // datagrams per sendmmsg
constexpr unsigned BUNDLE_MAX = 240;   // frames per bundle
constexpr unsigned IOV_MAX_HELD = 1024;

// Sends the frames of one connection; false when they could not all go
// (waits a little for room, as send_frame does). Frames that follow one
// another go together in a bundle (PLAT_FRAME_BUNDLE) as far as one fits in
// PLAT_FRAME_MAX, gathered from where they are; a frame alone goes as it is.
bool send_frames(int fd, std::vector<std::vector<char>>& frames) {
  static const char bundle_type = static_cast<char>(PLAT_FRAME_BUNDLE);
  size_t done = 0;
  int tries = 0;
  while (done < frames.size()) {
    mmsghdr mh[MMSG_MAX];
    size_t covers[MMSG_MAX];  // frames in each datagram
    iovec iov[IOV_MAX_HELD];
    char lens[IOV_MAX_HELD / 2][4];
    unsigned k = 0, v = 0, nl = 0;
    size_t next = done;
    while (k < MMSG_MAX && next < frames.size()) {
      // As many frames as fit, from next on.
      size_t total = 1, n = 0;
      while (next + n < frames.size() && n < BUNDLE_MAX && 2 * (n + 1) + 1 <= IOV_MAX_HELD - v &&
             nl + n < IOV_MAX_HELD / 2 && total + 4 + frames[next + n].size() <= static_cast<size_t>(PLAT_FRAME_MAX))
        total += 4 + frames[next + n++].size();
      if (n == 0 && v + 1 > IOV_MAX_HELD) break;
      mh[k] = mmsghdr{};
      mh[k].msg_hdr.msg_iov = &iov[v];
      if (n <= 1) {
        // Alone (or too long to share a datagram).
        std::vector<char>& f = frames[next];
        iov[v++] = iovec{f.data(), f.size()};
        mh[k].msg_hdr.msg_iovlen = 1;
        covers[k++] = 1;
        ++next;
        continue;
      }
      iov[v++] = iovec{const_cast<char*>(&bundle_type), 1};
      for (size_t i = 0; i < n; ++i) {
        std::vector<char>& f = frames[next + i];
        uint32_t len = static_cast<uint32_t>(f.size());
        lens[nl][0] = static_cast<char>(len >> 24);
        lens[nl][1] = static_cast<char>(len >> 16);
        lens[nl][2] = static_cast<char>(len >> 8);
        lens[nl][3] = static_cast<char>(len);
        iov[v++] = iovec{lens[nl++], 4};
        iov[v++] = iovec{f.data(), f.size()};
      }
      mh[k].msg_hdr.msg_iovlen = 1 + 2 * n;
      covers[k++] = n;
      next += n;
    }
    int r = sendmmsg(fd, mh, k, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r > 0) {
      for (int i = 0; i < r; ++i) done += covers[i];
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

}  // namespace

namespace socket_parts {

// Sends (or, with drop, forgets) what is held for fd.
void flush_fd(int fd, bool drop) {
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
  std::vector<char> packed;
  if (frame.size() >= PACK_MIN && pack_frame(frame.data(), frame.size(), packed))
    q->frames.push_back(std::move(packed));
  else
    q->frames.push_back(std::move(frame));
  if (++b.held >= BATCH_HELD_MAX) flush_all();
  return true;
}

BATCH_LEASE::BATCH_LEASE() {
  static FRAME_BATCH_BUFS shared;
  own = shared.busy;
  b = own ? new FRAME_BATCH_BUFS : &shared;
  if (b->data.empty()) b->data.resize(static_cast<size_t>(FRAME_BATCH) * PLAT_FRAME_MAX);
  b->busy = true;
}

BATCH_LEASE::~BATCH_LEASE() {
  b->busy = false;
  if (own) delete b;
}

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

}  // namespace socket_parts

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
