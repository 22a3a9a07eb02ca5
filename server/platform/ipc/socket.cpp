// Process files, the opening side of the messages between processes: the
// names of processes and their sockets, the open of a process (by name, or
// as a requester), its requests and their replies, the reconnect after a
// pair's takeover, and the hand-over of a connection to another process.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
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
#include "platform/ipc/socket_parts.h"
#include "platform/node/node.h"
#include "platform/proc/actions.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

using namespace socket_parts;

namespace socket_parts {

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

}  // namespace socket_parts

namespace {

void put_handle(char* b, size_t off, const int16_t* h) {
  for (int i = 0; i < 10; ++i) be_put_i16(b, off + 2 * static_cast<size_t>(i), h[i]);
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

void pf_ready(void* ctx, int fd, uint32_t events);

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

}  // namespace

void socket_parts::pf_down(PROC_FILE* p) {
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

namespace {

// One reply frame (any other frame is not ours and is ignored). True: the
// next frame may follow.
bool pf_reply(PROC_FILE* p, const char* b, size_t fn) {
  auto n = static_cast<int32_t>(fn);
  if (static_cast<uint8_t>(b[0]) != PLAT_FRAME_REPLY || n < PLAT_FRAME_REPLY_HDR) return true;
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
    return true;
  }
  auto it = p->pending.find(sync);
  if (it == p->pending.end()) return true;  // cancelled
  PLAT_IO_OP* op = it->second;
  p->pending.erase(it);
  int32_t count = op->write_count;
  if (op->kind != PLAT_OP_WRITE) {
    count = std::min(len, op->read_count);
    if (count > 0) std::memcpy(op->buffer, b + PLAT_FRAME_REPLY_HDR, static_cast<size_t>(count));
  }
  PLAT_IO_COMPLETE(p->f, op, count, error);
  return true;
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
      auto n = static_cast<size_t>(l.b->mh[i].msg_len);
      if (n == 0) {
        pf_down(p);
        return;
      }
      each_frame(l.frame(i), n, [p](const char* b, size_t fn) { return pf_reply(p, b, fn); });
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

void plat_ipc_init() { PLAT_IO_ADD_OPENER(open_process); }
