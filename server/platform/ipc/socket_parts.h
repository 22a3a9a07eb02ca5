// What the parts of the messages between processes share: the frames on the
// sockets (socket_frames.cpp), used by the listening side
// (socket_listen.cpp) and by process files, the opening side (socket.cpp).
// Used inside server/platform/ipc only.
#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ipc/ipc.h"

namespace socket_parts {

// A process file's connection (socket.cpp).
struct PROC_FILE;
// Ends the operations of a process file whose connection failed (socket.cpp).
void pf_down(PROC_FILE* p);

// Sets a socket's send and receive room to PLAT_SOCK_BUF.
void set_bufs(int fd);
// The peer's uid and pid (SO_PEERCRED); false when they are not known.
bool peer_cred(int fd, int32_t* uid, int32_t* pid);

// Sends one frame, with a descriptor attached (SCM_RIGHTS) when pass is not
// -1; waits a little for room, since a peer that never reads must not hold
// this process. False when the frame could not go.
bool send_frame_fd(int fd, const char* b, size_t n, int pass);
bool send_frame(int fd, const char* b, size_t n);

// Sends (or, with drop, forgets) what is held for fd while batching is on.
void flush_fd(int fd, bool drop = false);
// Sends the frame now, or holds it while batching is on (owner: the process
// file of the connection, null for an opener's connection). False when it
// could not go (only when sent at once).
bool put_frame(int fd, std::vector<char>&& frame, PROC_FILE* owner);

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
  BATCH_LEASE();
  ~BATCH_LEASE();
  BATCH_LEASE(const BATCH_LEASE&) = delete;
  BATCH_LEASE& operator=(const BATCH_LEASE&) = delete;
  char* frame(int i) const { return b->data.data() + static_cast<size_t>(i) * PLAT_FRAME_MAX; }
};

// Receives up to FRAME_BATCH frames; with_fds takes the descriptors that
// came with them. Returns the count (0: the peer closed) or -1 (errno).
int recv_frames(int fd, BATCH_LEASE& l, bool with_fds);
// The descriptors of frame i of a batch (at most FRAME_FDS; when some were
// lost nothing of the frame is trusted and *nfds is 0).
void frame_fds(BATCH_LEASE& l, int i, int* fds, int* nfds);

// Frames of at least PACK_MIN bytes may go packed (PLAT_FRAME_PACKED, their
// runs of zero bytes as counts: socket_pack.cpp). pack_frame fills out with
// the packed frame and returns true where that saves a quarter of it.
constexpr size_t PACK_MIN = 2048;
bool pack_frame(const char* b, size_t n, std::vector<char>& out);

// The buffer a packed frame is unpacked into, held while its reader runs.
class UNPACK_LEASE {
 public:
  UNPACK_LEASE();
  ~UNPACK_LEASE();
  UNPACK_LEASE(const UNPACK_LEASE&) = delete;
  UNPACK_LEASE& operator=(const UNPACK_LEASE&) = delete;
  // The frame a packed frame stands for, or null when it is not a whole,
  // well-formed packed frame of one plain frame.
  char* unpack(const char* b, size_t n, size_t* out_n);

 private:
  void* buf_;
  bool own_;
};

// Calls fn(frame, length) for each frame of a received datagram: the frames
// of a bundle (PLAT_FRAME_BUNDLE) in their order, else the datagram itself;
// a packed frame (alone or in a bundle) as the frame it stands for. A
// bundle's inner frame of length 0, or one that runs past the datagram, or a
// packed frame that does not unpack, ends the datagram (nothing after it is
// trusted); false then.
template <typename FN>
bool each_frame(char* b, size_t n, FN&& fn) {
  auto one = [&fn](char* f, size_t len) -> int {
    if (static_cast<uint8_t>(f[0]) != PLAT_FRAME_PACKED) return fn(f, len) ? 1 : 0;
    UNPACK_LEASE u;
    size_t plain = 0;
    char* p = u.unpack(f, len, &plain);
    if (p == nullptr) return -1;
    return fn(p, plain) ? 1 : 0;
  };
  if (n == 0 || static_cast<uint8_t>(b[0]) != PLAT_FRAME_BUNDLE) {
    if (n == 0) {
      fn(b, n);
      return true;
    }
    return one(b, n) >= 0;
  }
  size_t p = 1;
  while (p < n) {
    if (n - p < 4) return false;
    size_t len = (static_cast<size_t>(static_cast<uint8_t>(b[p])) << 24) |
                 (static_cast<size_t>(static_cast<uint8_t>(b[p + 1])) << 16) |
                 (static_cast<size_t>(static_cast<uint8_t>(b[p + 2])) << 8) | static_cast<uint8_t>(b[p + 3]);
    p += 4;
    if (len == 0 || len > n - p || static_cast<uint8_t>(b[p]) == PLAT_FRAME_BUNDLE) return false;
    const int r = one(b + p, len);
    if (r < 0) return false;
    if (r == 0) return true;
    p += len;
  }
  return true;
}

// Connects to the socket at path (blocking, close-on-exec); -1 with errno.
int connect_to(const std::string& path);

}  // namespace socket_parts
