// kavo-probe net-loopback: a connection on loopback through the socket
// library: listen, connect, accept, hand-over, a message each way.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/io/fileio.h"
#include "platform/net/socket.h"
#include "platform/probe/probe.h"

namespace {

// Plays both ends of a loopback connection in one process: l listens, c connects, and s takes over
// the accepted connection and receives a message from c. The sockets created with 3 start
// operations that wait_ok then completes through AWAITIOX, while those created with 0 are used
// without a wait. A last connect to port 1 shows how a connect to another port is reported.
bool wait_ok(int fn, const char* what, int32_t* count = nullptr) {
  int16_t f = static_cast<int16_t>(fn), err = 0;
  int32_t n = 0;
  int16_t cc = AWAITIOX(&f, nullptr, &n, nullptr, 500);
  FILE_GETINFO_(f, &err);
  std::printf("%-28s %s", what, cc == PLAT_CCE ? "ok" : "failed");
  if (cc != PLAT_CCE) std::printf(" (error %d)", err);
  std::printf("\n");
  if (count) *count = n;
  return cc == PLAT_CCE;
}

int cmd_net(const std::vector<std::string>&) {
  const uint32_t lo = socket_inet_addr("127.0.0.1");
  int l = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  char sa[PLAT_SOCKADDR_LEN], peer[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(sa, 0, lo);
  if (l < 0 || bind_nw(l, sa, PLAT_SOCKADDR_LEN) != 0 || !wait_ok(l, "bind to a free port")) return 1;
  int len = PLAT_SOCKADDR_LEN;
  // sa was bound with port 0, so the port actually given must be fetched; the connect below uses
  // the same sa.
  getsockname_nw(l, sa, &len);
  wait_ok(l, "local address");
  std::printf("listening on port %u\n", PLAT_SOCKADDR_PORT(sa));
  len = PLAT_SOCKADDR_LEN;
  // The accept is posted before the connect because the same thread does both. peer may be read
  // only after the wait for "accept" has succeeded.
  accept_nw(l, peer, &len);
  int c = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0, 0);
  if (connect_nw(c, sa, PLAT_SOCKADDR_LEN) != 0) {
    std::printf("connect failed: %d\n", get_errno());
    return 1;
  }
  std::printf("%-28s ok\n", "connect");
  if (!wait_ok(l, "accept")) return 1;
  std::printf("peer port %u\n", PLAT_SOCKADDR_PORT(peer));
  int s = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  accept_nw2(s, peer);
  if (!wait_ok(s, "hand-over (accept_nw2)")) return 1;
  send_nw2(c, "hello", 5);
  char buf[64];
  recv_nw(s, buf, sizeof buf);
  int32_t n = 0;
  // The received length comes from the completion, not from recv_nw, and it bounds the print
  // because buf gets no terminating NUL.
  if (!wait_ok(s, "receive", &n)) return 1;
  std::printf("received \"%.*s\"\n", static_cast<int>(n), buf);
  char to[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(to, 1, lo);
  int t = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0, 0);
  int r = connect_nw(t, to, PLAT_SOCKADDR_LEN);
  // Result and error are only shown; the exit code is 0 whatever this connect returns.
  std::printf("connect to port 1: %d, error %d\n", r, get_errno());
  return 0;
}

PROBE_COMMAND reg("net-loopback", "         a loopback connection through the socket library", cmd_net);

}  // namespace
