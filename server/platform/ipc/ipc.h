// Inside the platform: messages between processes.
//
// Every platform process listens on one AF_UNIX SOCK_SEQPACKET socket (a
// named one on a second path for its name). An open of a process is one
// connection; its frames (big-endian):
//   opener -> target
//     OPEN  1: byte 0 type, bytes 2-21 opener handle, 22-23 opener file
//              number, 24-25 nowait depth, 26-27 sync depth, 28-29 flags
//              (bit 0 backup open; bit 1 a reopen after a takeover: the
//              opener is known without an open message and gets no answer),
//              30-49 primary handle, 50-51 primary file
//              number, 52-53 qualifier length, 54-55 descriptor length, then
//              the qualifier and the opener's descriptor
//     DATA  2: byte 0 type, 2-3 I/O type (1 write, 2 read, 3 write-read),
//              4-7 sync id, 8-11 most bytes taken in the reply, data from 12
//     CLOSE 3: byte 0 type
//   target -> opener
//     REPLY 0x81: byte 0 type, 4-7 sync id (0 for the open), 8-9 error,
//              data from 12
//     HANDOVER 4: byte 0 type, bytes 2-17 a socket address (net/socket.h);
//              one descriptor attached (SCM_RIGHTS): a connected TCP socket,
//              parked in the target for accept_nw2 under that peer address.
//              It may come on an open's connection or on one of its own.
//   either way
//     BUNDLE 5: byte 0 type, then frames of the kinds above one after the
//              other, each as a 4-byte length and its bytes (no descriptor,
//              no bundle inside): the frames held for a batch
//              (PLAT_IO_BATCH_MESSAGES) go so, in their order, as many as
//              fit in PLAT_FRAME_MAX; the reader takes them as if each had
//              come alone.
// Each connection's peer credentials are taken (SO_PEERCRED); a peer whose
// uid is neither ours nor root is refused at accept (unless the process
// admits the node's users: PLAT_PROC_ADMIT_NODE_USERS).
#pragma once

#include <cstdint>
#include <string>

enum : uint8_t {
  PLAT_FRAME_OPEN = 1,
  PLAT_FRAME_DATA = 2,
  PLAT_FRAME_CLOSE = 3,
  PLAT_FRAME_HANDOVER = 4,
  PLAT_FRAME_BUNDLE = 5,
  PLAT_FRAME_PACKED = 6,
  PLAT_FRAME_REPLY = 0x81
};
constexpr int PLAT_FRAME_HANDOVER_LEN = 18;
constexpr int PLAT_FRAME_OPEN_HDR = 56;
constexpr int PLAT_FRAME_DATA_HDR = 12;
constexpr int PLAT_FRAME_REPLY_HDR = 12;
constexpr int PLAT_FRAME_MAX = 57344 + 256;
constexpr int PLAT_SOCK_BUF = 1 << 19;

// Binds a listening socket at path (removing a stale socket file first) and
// watches it. Returns the fd, or -1 (errno EADDRINUSE when a live process
// listens there).
int plat_ipc_listen(const std::string& path);
void plat_ipc_unlisten(int fd);
// Whether a peer with this uid may talk to us: our own uid or root.
bool plat_ipc_peer_allowed(int32_t uid);
// Whether an opener with this uid is accepted: a peer as above, or, once
// PLAT_PROC_ADMIT_NODE_USERS is on, the account of a USER line of the node.
bool plat_ipc_opener_allowed(int32_t uid);
void plat_ipc_admit_node_users(bool on);
// Registers the opener of process files with the file table (idempotent).
void plat_ipc_init();
// Sends the descriptor fd (a connected TCP socket) with its peer address
// (16 bytes) in a hand-over frame: to the process of that name or
// descriptor, or, when target is empty, over the open process file filenum.
// The caller keeps its own fd. Returns 0 or a file-system error (13 bad
// name, 14 no such process, 16 not open, 48 a target of another user, 201
// the target has gone).
int16_t plat_ipc_send_handover(const std::string& target, int16_t filenum, const char* peer, int fd);
