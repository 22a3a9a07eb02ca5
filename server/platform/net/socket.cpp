// Sockets as a kind of file: non-blocking Linux TCP sockets in the process's
// epoll set. Every socket call is an operation of the file table (recv and
// send are reads and writes, the others CONTROL operations of this kind), so
// nowait sockets complete under the same AWAITIOX as every other file.
#include "platform/net/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/spares.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/node/node.h"

namespace {

// CONTROL operation numbers of the socket calls (far from the disk ones).
enum NW_OP : int32_t {
  OP_RECV = 0,  // READX
  OP_SEND = 1,  // WRITEX
  OP_BIND = 7001,
  OP_SETOPT,
  OP_ACCEPT,
  OP_ACCEPT2,
  OP_CONNECT,
  OP_PEERNAME,
  OP_SOCKNAME,
  OP_SHUTDOWN,
};

// The arguments of one call, handed to the kind's start procedure through
// the table (one thread: set just before the operation is issued).
struct NW_CALL {
  int32_t code = OP_RECV;
  const char* in_addr = nullptr;  // bind, connect, accept_nw2
  char* out_addr = nullptr;       // accept, getpeername, getsockname
  int* out_len = nullptr;
  int flags = 0;
  int level = 0, optname = 0;
  std::vector<char> optval;
  int how = 0;
};
NW_CALL* g_call = nullptr;

struct NW_OPX {
  NW_CALL call;
  int32_t sent = 0;  // send: bytes written so far
  bool connecting = false;
};

struct SOCK {
  int fd = -1;
  PLAT_FILE* f = nullptr;
  bool listening = false;
  bool watched = false;
  uint32_t events = 0;  // registered (edge-triggered), kept until the close
  // The last try in that direction found nothing to do (EAGAIN) and no
  // readiness has been reported since: the next operation waits for it
  // instead of trying again.
  bool in_dry = false, out_dry = false;
  std::vector<PLAT_IO_OP*> pending;  // waiting for readiness, oldest first (a few at most)
  int16_t setmode30 = 0;
};

struct PARKED {
  int fd;
  int listener_fd;  // -1: handed over by another process
  char peer[PLAT_SOCKADDR_LEN];
  int64_t since_us;  // real monotonic
};

struct NW_STATE {
  std::string inet_name = "$ZTC0";
  int err = 0;
  std::vector<PARKED> parked;
  bool opener_added = false;
  bool opening = false;  // socket_nw is opening a socket file
  int open_fd = -1;
};
NW_STATE& nw() {
  static NW_STATE s;
  return s;
}

constexpr int64_t PARK_LIMIT_US = 30'000'000;
// Connections parked at once; a hand-over past this is closed.
constexpr size_t PARK_MAX = 1024;

void sweep_parked() {
  int64_t now = PLAT_REAL_MONO_US();
  auto& p = nw().parked;
  for (auto it = p.begin(); it != p.end();) {
    if (now - it->since_us > PARK_LIMIT_US) {
      close(it->fd);
      it = p.erase(it);
    } else {
      ++it;
    }
  }
}

void to_sockaddr(const char* sa, sockaddr_in* out) {
  std::memset(out, 0, sizeof *out);
  out->sin_family = AF_INET;
  out->sin_port = htons(PLAT_SOCKADDR_PORT(sa));
  out->sin_addr.s_addr = htonl(PLAT_SOCKADDR_ADDR(sa));
}

void from_sockaddr(const sockaddr_in& in, char* sa) {
  PLAT_SOCKADDR_MAKE(sa, ntohs(in.sin_port), ntohl(in.sin_addr.s_addr));
}

// A send or receive takes one of these for its way through the socket and
// gives it back at its completion.
PLAT_SPARES<NW_OPX>& spare_opx() {
  static PLAT_SPARES<NW_OPX> s;
  return s;
}

NW_OPX* opx_new() { return spare_opx().take(); }

void opx_free(void* priv) { spare_opx().give(static_cast<NW_OPX*>(priv)); }

SOCK* sock_of(PLAT_FILE* f) { return static_cast<SOCK*>(f->priv); }

bool is_in(const PLAT_IO_OP* op) {
  int32_t c = static_cast<NW_OPX*>(op->priv)->call.code;
  return c == OP_RECV || c == OP_ACCEPT;
}

void on_ready(void* ctx, int fd, uint32_t events);

// The socket stays in the epoll set, edge-triggered, from its first wait
// to its close: an operation that has to wait costs no epoll_ctl, and a
// readiness reported while nothing waits only clears the dry marks.
void update_watch(SOCK* s) {
  uint32_t ev = 0;
  for (PLAT_IO_OP* op : s->pending) ev |= is_in(op) ? EPOLLIN : EPOLLOUT;
  if (ev == 0 || (s->watched && (ev & ~s->events) == 0)) return;
  uint32_t want = s->events | ev;
  if (PLAT_IO_WATCH(s->fd, want | EPOLLET, on_ready, s) == 0) {
    s->watched = true;
    s->events = want;
  }
}

void finish(SOCK* s, PLAT_IO_OP* op, int32_t count, int16_t error) {
  opx_free(op->priv);
  op->priv = nullptr;
  PLAT_IO_COMPLETE(s->f, op, count, error);
}

void fail_errno(SOCK* s, PLAT_IO_OP* op, int e) { finish(s, op, 0, NW_ERRNO_OF(e)); }

// One try at an operation that may have to wait: true when it completed.
bool try_op(SOCK* s, PLAT_IO_OP* op) {
  auto* x = static_cast<NW_OPX*>(op->priv);
  switch (x->call.code) {
    case OP_RECV: {
      int fl = 0;
      if (x->call.flags & NW_MSG_OOB) fl |= MSG_OOB;
      if (x->call.flags & NW_MSG_PEEK) fl |= MSG_PEEK;
      ssize_t n = recv(s->fd, op->buffer, static_cast<size_t>(op->read_count), fl | MSG_DONTWAIT);
      if (n >= 0) {
        // A stream read that took less than it asked for emptied the
        // socket: the next read waits for new data (which the edge-
        // triggered watch, or the watch's first registration, reports)
        // rather than trying at once and finding nothing.
        if (fl == 0 && n > 0 && n < op->read_count) s->in_dry = true;
        finish(s, op, static_cast<int32_t>(n), FEOK);
        return true;
      }
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        if (fl == 0) s->in_dry = true;  // urgent or peeked data says nothing of the rest
        return false;
      }
      if (errno == EINTR) return false;
      fail_errno(s, op, errno);
      return true;
    }
    case OP_SEND: {
      int fl = MSG_NOSIGNAL | MSG_DONTWAIT;
      if (x->call.flags & NW_MSG_OOB) fl |= MSG_OOB;
      while (x->sent < op->write_count) {
        ssize_t n = send(s->fd, op->buffer + x->sent, static_cast<size_t>(op->write_count - x->sent), fl);
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno == EAGAIN || errno == EWOULDBLOCK) {
            s->out_dry = true;
            return false;
          }
          fail_errno(s, op, errno);
          return true;
        }
        x->sent += static_cast<int32_t>(n);
      }
      finish(s, op, op->write_count, FEOK);
      return true;
    }
    case OP_ACCEPT: {
      if (!s->listening) {
        if (listen(s->fd, SOMAXCONN) != 0) {
          fail_errno(s, op, errno);
          return true;
        }
        s->listening = true;
      }
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      int c = accept4(s->fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          s->in_dry = true;
          return false;
        }
        if (errno == EINTR || errno == ECONNABORTED) return false;
        fail_errno(s, op, errno);
        return true;
      }
      PARKED p{c, s->fd, {}, PLAT_REAL_MONO_US()};
      from_sockaddr(peer, p.peer);
      nw().parked.push_back(p);
      if (x->call.out_addr) std::memcpy(x->call.out_addr, p.peer, PLAT_SOCKADDR_LEN);
      if (x->call.out_len) *x->call.out_len = PLAT_SOCKADDR_LEN;
      finish(s, op, PLAT_SOCKADDR_LEN, FEOK);
      return true;
    }
    case OP_CONNECT: {
      if (!x->connecting) {
        sockaddr_in sa{};
        to_sockaddr(x->call.in_addr, &sa);
        if (connect(s->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
          finish(s, op, 0, FEOK);
          return true;
        }
        if (errno != EINPROGRESS && errno != EINTR) {
          fail_errno(s, op, errno);
          return true;
        }
        x->connecting = true;
        return false;
      }
      int soerr = 0;
      socklen_t len = sizeof soerr;
      if (getsockopt(s->fd, SOL_SOCKET, SO_ERROR, &soerr, &len) != 0) soerr = errno;
      if (soerr == 0) {
        // Writable without an error: connected only when there is a peer.
        sockaddr_in peer{};
        socklen_t pl = sizeof peer;
        if (getpeername(s->fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0) return false;
        finish(s, op, 0, FEOK);
      } else {
        fail_errno(s, op, soerr);
      }
      return true;
    }
    default:
      return true;
  }
}

// Runs the waiting operations in order; a later operation of the same
// direction never overtakes an earlier one that still waits.
void progress(SOCK* s) {
  bool in_blocked = false, out_blocked = false;
  for (auto it = s->pending.begin(); it != s->pending.end();) {
    PLAT_IO_OP* op = *it;
    bool in = is_in(op);
    if ((in && in_blocked) || (!in && out_blocked) || !try_op(s, op)) {
      (in ? in_blocked : out_blocked) = true;
      ++it;
    } else {
      it = s->pending.erase(it);
    }
  }
  update_watch(s);
}

void on_ready(void* ctx, int, uint32_t events) {
  auto* s = static_cast<SOCK*>(ctx);
  if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR | EPOLLPRI)) s->in_dry = false;
  if (events & (EPOLLOUT | EPOLLHUP | EPOLLERR)) s->out_dry = false;
  progress(s);
}

int16_t set_option(SOCK* s, const NW_CALL& c) {
  int level, name;
  if (c.level == NW_SOL_SOCKET || c.level == 0xFFFF) {
    level = SOL_SOCKET;
    switch (c.optname) {
      case NW_SO_REUSEADDR: name = SO_REUSEADDR; break;
      case NW_SO_KEEPALIVE: name = SO_KEEPALIVE; break;
      case NW_SO_DONTROUTE: name = SO_DONTROUTE; break;
      case NW_SO_BROADCAST: name = SO_BROADCAST; break;
      case NW_SO_OOBINLINE: name = SO_OOBINLINE; break;
      case NW_SO_SNDBUF: name = SO_SNDBUF; break;
      case NW_SO_RCVBUF: name = SO_RCVBUF; break;
      case NW_SO_LINGER: {
        if (c.optval.size() < 8) return NW_EINVAL;
        linger l{};
        int32_t v[2];
        std::memcpy(v, c.optval.data(), 8);
        l.l_onoff = v[0];
        l.l_linger = v[1];
        if (setsockopt(s->fd, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0) return NW_ERRNO_OF(errno);
        return FEOK;
      }
      default: return NW_ENOPROTOOPT;
    }
  } else if (c.level == NW_SOL_TCP) {
    level = IPPROTO_TCP;
    if (c.optname != NW_TCP_NODELAY) return NW_ENOPROTOOPT;
    name = TCP_NODELAY;
  } else {
    return NW_ENOPROTOOPT;
  }
  if (c.optval.size() < 4) return NW_EINVAL;
  int32_t v;
  std::memcpy(&v, c.optval.data(), 4);
  int iv = v;
  if (setsockopt(s->fd, level, name, &iv, sizeof iv) != 0) return NW_ERRNO_OF(errno);
  return FEOK;
}

// The address of the TCP/IP process (its NET-ADDRESS setting; 0: every
// address).
uint32_t inet_process_address(const std::string& inet_name) {
  std::string key = "NET-ADDRESS-" + inet_name.substr(1);
  const auto& set = NODE_CURRENT().settings;
  auto it = set.find(key);
  if (it == set.end()) return 0;
  uint32_t a = socket_inet_addr(it->second.c_str());
  return a == 0xFFFFFFFFu ? 0 : a;
}

// The operations that complete at once.
int16_t run_now(SOCK* s, PLAT_IO_OP* op, NW_OPX* x) {
  const NW_CALL& c = x->call;
  switch (c.code) {
    case OP_BIND: {
      if (PLAT_SOCKADDR_FAMILY(c.in_addr) != NW_AF_INET) return NW_EAFNOSUPPORT;
      char a[PLAT_SOCKADDR_LEN];
      std::memcpy(a, c.in_addr, PLAT_SOCKADDR_LEN);
      // The address of the process the socket was opened on: another task
      // may have selected another one since.
      if (PLAT_SOCKADDR_ADDR(a) == 0) PLAT_SOCKADDR_MAKE(a, PLAT_SOCKADDR_PORT(a), inet_process_address(s->f->name));
      sockaddr_in sa{};
      to_sockaddr(a, &sa);
      return bind(s->fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 ? int16_t{FEOK} : NW_ERRNO_OF(errno);
    }
    case OP_SETOPT:
      return set_option(s, c);
    case OP_ACCEPT2: {
      if (s->listening) return NW_EINVAL;
      auto& p = nw().parked;
      auto it = std::find_if(p.begin(), p.end(),
                             [&](const PARKED& k) { return std::memcmp(k.peer, c.in_addr, 8) == 0; });
      if (it == p.end()) return NW_EINVAL;
      if (s->watched) PLAT_IO_UNWATCH(s->fd);
      s->watched = false;
      s->events = 0;
      s->in_dry = s->out_dry = false;
      if (dup3(it->fd, s->fd, O_CLOEXEC) < 0) return NW_ERRNO_OF(errno);
      close(it->fd);
      p.erase(it);
      return FEOK;
    }
    case OP_PEERNAME:
    case OP_SOCKNAME: {
      sockaddr_in sa{};
      socklen_t len = sizeof sa;
      int r = c.code == OP_PEERNAME ? getpeername(s->fd, reinterpret_cast<sockaddr*>(&sa), &len)
                                    : getsockname(s->fd, reinterpret_cast<sockaddr*>(&sa), &len);
      if (r != 0) return NW_ERRNO_OF(errno);
      from_sockaddr(sa, c.out_addr);
      if (c.out_len) *c.out_len = PLAT_SOCKADDR_LEN;
      return FEOK;
    }
    case OP_SHUTDOWN: {
      int how = c.how == NW_SHUT_RD ? SHUT_RD : c.how == NW_SHUT_WR ? SHUT_WR : SHUT_RDWR;
      return shutdown(s->fd, how) == 0 ? int16_t{FEOK} : NW_ERRNO_OF(errno);
    }
    default:
      (void)op;
      return FEINVALOP;
  }
}

int16_t sock_start(PLAT_FILE* f, PLAT_IO_OP* op) {
  SOCK* s = sock_of(f);
  if (op->kind == PLAT_OP_SETMODE) {
    if (op->param[0] != 30) return FEINVALOP;
    op->last_params[0] = s->setmode30;
    op->last_params[1] = 0;
    s->setmode30 = static_cast<int16_t>(op->param[1]);
    PLAT_IO_COMPLETE(f, op, 0, FEOK);
    return FEOK;
  }
  NW_OPX* x = opx_new();
  if (op->kind == PLAT_OP_READ || op->kind == PLAT_OP_READUPDATE) {
    x->call.code = OP_RECV;
    if (g_call && g_call->code == OP_RECV) x->call.flags = g_call->flags;
  } else if (op->kind == PLAT_OP_WRITE || op->kind == PLAT_OP_WRITEUPDATE) {
    x->call.code = OP_SEND;
    if (g_call && g_call->code == OP_SEND) x->call.flags = g_call->flags;
  } else if (op->kind == PLAT_OP_CONTROL && g_call != nullptr && g_call->code == op->param[0]) {
    x->call = *g_call;
  } else {
    opx_free(x);
    return FEINVALOP;
  }
  op->priv = x;
  int32_t code = x->call.code;
  if (code == OP_RECV || code == OP_SEND || code == OP_ACCEPT || code == OP_CONNECT) {
    bool in = code == OP_RECV || code == OP_ACCEPT;
    bool queued_behind = std::any_of(s->pending.begin(), s->pending.end(),
                                     [&](PLAT_IO_OP* p) { return is_in(p) == in; });
    // A socket found dry is not tried again before its next readiness (a
    // connect's first step is always taken).
    bool dry = code == OP_CONNECT ? false : in ? s->in_dry : s->out_dry;
    if (!queued_behind && !dry && try_op(s, op)) return FEOK;
    s->pending.push_back(op);
    update_watch(s);
    return FEOK;
  }
  int16_t err = run_now(s, op, x);
  finish(s, op, 0, err);
  return FEOK;
}

void sock_cancel(PLAT_FILE* f, PLAT_IO_OP* op) {
  SOCK* s = sock_of(f);
  auto it = std::find(s->pending.begin(), s->pending.end(), op);
  if (it != s->pending.end()) s->pending.erase(it);
  opx_free(op->priv);
  op->priv = nullptr;
  update_watch(s);
}

void sock_close(PLAT_FILE* f) {
  SOCK* s = sock_of(f);
  for (PLAT_IO_OP* op : s->pending) opx_free(op->priv);
  s->pending.clear();
  if (s->watched) PLAT_IO_UNWATCH(s->fd);
  if (s->fd >= 0) close(s->fd);
  delete s;
  f->priv = nullptr;
}

const PLAT_FILE_OPS SOCK_OPS = {"socket", sock_start, sock_cancel, sock_close};

// The name under which socket_nw opens its files; no other opener takes it.
const char SOCKET_OPEN_NAME[] = "#SOCKET";

int16_t sock_opener(const PLAT_OPEN_ARGS& a, PLAT_FILE** out) {
  if (!nw().opening || a.name != SOCKET_OPEN_NAME) return -1;
  auto* s = new SOCK;
  s->fd = nw().open_fd;
  auto* f = new PLAT_FILE;
  f->ops = &SOCK_OPS;
  f->priv = s;
  f->name = nw().inet_name;
  f->type_info[0] = 48;  // a TCP/IP process
  s->f = f;
  *out = f;
  return FEOK;
}

int set_err(int e) {
  nw().err = e;
  return e == 0 ? 0 : -1;
}

SOCK* socket_file(int socket) {
  if (socket < 0 || socket > INT16_MAX) return nullptr;
  PLAT_FILE* f = PLAT_IO_FILE(static_cast<int16_t>(socket));
  if (f == nullptr || f->ops != &SOCK_OPS) return nullptr;
  return sock_of(f);
}

// Issues one call through the table. Returns the call's result: 0 (or the
// count of a waited receive or send) or -1 with the error number set.
int issue(int socket, NW_CALL& call, int32_t tag, char* buffer = nullptr, int32_t count = 0) {
  SOCK* s = socket_file(socket);
  if (s == nullptr) return set_err(NW_EBADF);
  auto fn = static_cast<int16_t>(socket);
  g_call = &call;
  int32_t done = 0;
  int16_t cc;
  if (call.code == OP_RECV)
    cc = READX(fn, buffer, count, &done, tag);
  else if (call.code == OP_SEND)
    cc = WRITEX(fn, buffer, count, &done, tag);
  else
    cc = CONTROL(fn, static_cast<int16_t>(call.code), 0, tag);
  g_call = nullptr;
  if (cc != PLAT_CCE) {
    int16_t e = 0;
    FILE_GETINFO_(fn, &e);
    return set_err(e != 0 ? static_cast<int>(e) : static_cast<int>(NW_EIO));
  }
  set_err(0);
  return s->f->nowait_depth == 0 ? done : 0;
}

bool addr_ok(const char* addr, int len) { return addr != nullptr && len >= 8; }

}  // namespace

// ---- addresses ----

void PLAT_SOCKADDR_MAKE(char* sa, uint16_t port, uint32_t address) {
  std::memset(sa, 0, PLAT_SOCKADDR_LEN);
  be_put_u16(sa, 0, NW_AF_INET);
  be_put_u16(sa, 2, port);
  be_put_u32(sa, 4, address);
}
int16_t PLAT_SOCKADDR_FAMILY(const char* sa) { return be_get_i16(sa, 0); }
uint16_t PLAT_SOCKADDR_PORT(const char* sa) { return be_get_u16(sa, 2); }
uint32_t PLAT_SOCKADDR_ADDR(const char* sa) { return be_get_u32(sa, 4); }

int16_t NW_ERRNO_OF(int e) {
  switch (e) {
    case 0: return 0;
    case EAGAIN: return NW_EWOULDBLOCK;
    case EINPROGRESS: return NW_EINPROGRESS;
    case EALREADY: return NW_EALREADY;
    case ENOTSOCK: return NW_ENOTSOCK;
    case EDESTADDRREQ: return NW_EDESTADDRREQ;
    case EMSGSIZE: return NW_EMSGSIZE;
    case EPROTOTYPE: return NW_EPROTOTYPE;
    case ENOPROTOOPT: return NW_ENOPROTOOPT;
    case EPROTONOSUPPORT: return NW_EPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return NW_ESOCKTNOSUPPORT;
    case EOPNOTSUPP: return NW_EOPNOTSUPP;
    case EPFNOSUPPORT: return NW_EPFNOSUPPORT;
    case EAFNOSUPPORT: return NW_EAFNOSUPPORT;
    case EADDRINUSE: return NW_EADDRINUSE;
    case EADDRNOTAVAIL: return NW_EADDRNOTAVAIL;
    case ENETDOWN: return NW_ENETDOWN;
    case ENETUNREACH: return NW_ENETUNREACH;
    case ENETRESET: return NW_ENETRESET;
    case ECONNABORTED: return NW_ECONNABORTED;
    case ECONNRESET: return NW_ECONNRESET;
    case ENOBUFS: return NW_ENOBUFS;
    case EISCONN: return NW_EISCONN;
    case ENOTCONN: return NW_ENOTCONN;
    case ESHUTDOWN: return NW_ESHUTDOWN;
    case ETOOMANYREFS: return NW_ETOOMANYREFS;
    case ETIMEDOUT: return NW_ETIMEDOUT;
    case ECONNREFUSED: return NW_ECONNREFUSED;
    case EHOSTDOWN: return NW_EHOSTDOWN;
    case EHOSTUNREACH: return NW_EHOSTUNREACH;
    case ENFILE: return NW_EMFILE;
    default:
      // The classic numbers below 35 keep their place (EPIPE 32 -> 4032).
      if (e > 0 && e < 35) return static_cast<int16_t>(4000 + e);
      return NW_EIO;
  }
}

int get_errno() { return nw().err; }

int socket_set_inet_name(const char* name) {
  if (name == nullptr) return set_err(NW_EINVAL);
  std::string n;
  for (const char* p = name; *p != '\0' && n.size() < 48; ++p)
    n += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  bool ok = n.size() >= 2 && n.size() <= 6 && n[0] == '$' && std::isalpha(static_cast<unsigned char>(n[1]));
  for (size_t i = 1; ok && i < n.size(); ++i) ok = std::isalnum(static_cast<unsigned char>(n[i])) != 0;
  if (!ok) return set_err(NW_EINVAL);
  nw().inet_name = n;
  return set_err(0);
}

int socket_nw(int domain, int type, int protocol, int flags, int) {
  sweep_parked();
  if (domain != NW_AF_INET) return set_err(NW_EAFNOSUPPORT);
  if (type != NW_SOCK_STREAM) return set_err(NW_ESOCKTNOSUPPORT);
  if (protocol != 0 && protocol != NW_IPPROTO_TCP) return set_err(NW_EPROTONOSUPPORT);
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return set_err(NW_ERRNO_OF(errno));
  NW_STATE& st = nw();
  if (!st.opener_added) {
    PLAT_IO_ADD_OPENER(sock_opener);
    st.opener_added = true;
  }
  st.opening = true;
  st.open_fd = fd;
  int16_t fn = -1;
  int16_t depth = (flags & NW_SOCKET_NOWAIT) ? 15 : 0;
  int16_t err = FILE_OPEN_(SOCKET_OPEN_NAME, static_cast<int16_t>(sizeof SOCKET_OPEN_NAME - 1), &fn, 0, 0, depth);
  st.opening = false;
  st.open_fd = -1;
  if (err != FEOK) {
    close(fd);
    return set_err(NW_EMFILE);
  }
  set_err(0);
  return fn;
}

int bind_nw(int socket, const char* addr, int addrlen, int32_t tag) {
  if (!addr_ok(addr, addrlen)) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_BIND;
  c.in_addr = addr;
  return issue(socket, c, tag);
}

int setsockopt_nw(int socket, int level, int optname, const char* optval, int optlen, int32_t tag) {
  if (optval == nullptr || optlen < 0 || optlen > 64) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_SETOPT;
  c.level = level;
  c.optname = optname;
  c.optval.assign(optval, optval + optlen);
  return issue(socket, c, tag);
}

int accept_nw(int socket, char* addr, int* addrlen, int32_t tag) {
  sweep_parked();
  if (addr == nullptr || (addrlen != nullptr && *addrlen < PLAT_SOCKADDR_LEN)) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_ACCEPT;
  c.out_addr = addr;
  c.out_len = addrlen;
  return issue(socket, c, tag);
}

int accept_nw2(int new_socket, const char* addr, int32_t tag) {
  sweep_parked();
  if (addr == nullptr) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_ACCEPT2;
  c.in_addr = addr;
  return issue(new_socket, c, tag);
}

int16_t NW_PARKED_CLOSE(const char* addr) {
  if (addr == nullptr) return FENOTFOUND;
  auto& p = nw().parked;
  auto it = std::find_if(p.begin(), p.end(), [&](const PARKED& k) { return std::memcmp(k.peer, addr, 8) == 0; });
  if (it == p.end()) return FENOTFOUND;
  close(it->fd);
  p.erase(it);
  return FEOK;
}

int recv_nw(int socket, char* buffer, int length, int flags, int32_t tag) {
  if (buffer == nullptr || length <= 0) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_RECV;
  c.flags = flags;
  return issue(socket, c, tag, buffer, length);
}

int send_nw2(int socket, const char* buffer, int nbytes, int flags, int32_t tag) {
  if (buffer == nullptr || nbytes < 0) return set_err(NW_EINVAL);
  if (nbytes > 57344) return set_err(NW_EMSGSIZE);
  NW_CALL c;
  c.code = OP_SEND;
  c.flags = flags;
  return issue(socket, c, tag, const_cast<char*>(buffer), nbytes);
}

int connect_nw(int socket, const char* addr, int addrlen, int32_t tag) {
  if (!addr_ok(addr, addrlen)) return set_err(NW_EINVAL);
  if (PLAT_SOCKADDR_FAMILY(addr) != NW_AF_INET) return set_err(NW_EAFNOSUPPORT);
  NW_CALL c;
  c.code = OP_CONNECT;
  c.in_addr = addr;
  return issue(socket, c, tag);
}

int getpeername_nw(int socket, char* addr, int* addrlen, int32_t tag) {
  if (addr == nullptr || (addrlen != nullptr && *addrlen < PLAT_SOCKADDR_LEN)) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_PEERNAME;
  c.out_addr = addr;
  c.out_len = addrlen;
  return issue(socket, c, tag);
}

int getsockname_nw(int socket, char* addr, int* addrlen, int32_t tag) {
  if (addr == nullptr || (addrlen != nullptr && *addrlen < PLAT_SOCKADDR_LEN)) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_SOCKNAME;
  c.out_addr = addr;
  c.out_len = addrlen;
  return issue(socket, c, tag);
}

int shutdown_nw(int socket, int how, int32_t tag) {
  if (how < 0 || how > 2) return set_err(NW_EINVAL);
  NW_CALL c;
  c.code = OP_SHUTDOWN;
  c.how = how;
  return issue(socket, c, tag);
}

const NW_SERVENT* GRD_getservbyname_(const char* name, const char* proto) {
  static std::string s_name, s_proto;
  static NW_SERVENT entry;
  if (name == nullptr || proto == nullptr || *name == 0) return nullptr;
  servent se{}, *found = nullptr;
  char buf[1024];
  if (getservbyname_r(name, proto, &se, buf, sizeof buf, &found) != 0 || found == nullptr) return nullptr;
  s_name = found->s_name;
  s_proto = found->s_proto;
  entry = NW_SERVENT{s_name.c_str(), ntohs(static_cast<uint16_t>(found->s_port)), s_proto.c_str()};
  return &entry;
}

uint32_t socket_inet_addr(const char* text) {
  in_addr a{};
  if (text == nullptr || inet_pton(AF_INET, text, &a) != 1) return 0xFFFFFFFFu;
  return ntohl(a.s_addr);
}

namespace {

int16_t NW_HANDOVER_TO(const std::string& target, int16_t filenum, const char* peer) {
  sweep_parked();
  if (peer == nullptr) return FEBADPARMVALUE;
  auto& p = nw().parked;
  auto it = std::find_if(p.begin(), p.end(), [&](const PARKED& k) { return std::memcmp(k.peer, peer, 8) == 0; });
  if (it == p.end()) return FENOTFOUND;
  int16_t e = plat_ipc_send_handover(target, filenum, it->peer, it->fd);
  if (e != FEOK) return e;  // still parked here
  // The descriptor is in the target's hands now (the kernel holds it for the
  // target until it is read); our copy goes.
  auto again = std::find_if(p.begin(), p.end(), [&](const PARKED& k) { return std::memcmp(k.peer, peer, 8) == 0; });
  if (again != p.end()) {
    close(again->fd);
    p.erase(again);
  }
  return FEOK;
}

}  // namespace

int16_t NW_HANDOVER(const char* process, const char* peer) {
  if (process == nullptr || *process == '\0') return FEBADNAME;
  return NW_HANDOVER_TO(process, -1, peer);
}

int16_t NW_HANDOVER_FILE(int16_t process_file, const char* peer) { return NW_HANDOVER_TO("", process_file, peer); }

void NW_PARK_HANDED(int fd, const char* peer) {
  sweep_parked();
  // Only a connected TCP socket over IPv4 whose peer is the address named.
  int domain = 0, type = 0;
  socklen_t l1 = sizeof domain, l2 = sizeof type;
  sockaddr_in sa{};
  socklen_t sl = sizeof sa;
  char actual[PLAT_SOCKADDR_LEN];
  bool ok = getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &l1) == 0 && domain == AF_INET &&
            getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &l2) == 0 && type == SOCK_STREAM &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &sl) == 0;
  if (ok) {
    from_sockaddr(sa, actual);
    ok = std::memcmp(actual, peer, 8) == 0 && nw().parked.size() < PARK_MAX;
  }
  int fl = ok ? fcntl(fd, F_GETFL) : -1;
  if (!ok || fl < 0 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) != 0) {
    close(fd);
    return;
  }
  // A second connection from the same peer address replaces nothing: the
  // older one is taken first.
  PARKED p{fd, -1, {}, PLAT_REAL_MONO_US()};
  std::memcpy(p.peer, actual, PLAT_SOCKADDR_LEN);
  nw().parked.push_back(p);
}

void NW_RESET() {
  for (const PARKED& p : nw().parked) close(p.fd);
  nw().parked.clear();
  nw().inet_name = "$ZTC0";
  nw().err = 0;
}
