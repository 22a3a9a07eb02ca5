// Sockets on loopback: accept and hand-over, receive and send, the error
// numbers of refused connects and used ports.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/net/socket.h"
#include "testing/node_fixture.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

int16_t file_error(int fn) {
  int16_t e = -99;
  FILE_GETINFO_(static_cast<int16_t>(fn), &e);
  return e;
}

struct DONE {
  int16_t file = -1;
  int16_t cc = 0;
  int16_t error = 0;
  int32_t count = 0;
  int32_t tag = 0;
};

// Waits (at most 10 s) for the next completion on fn (-1: any file).
DONE await(int fn, int32_t limit_cs = 1000) {
  DONE d;
  d.file = static_cast<int16_t>(fn);
  d.cc = AWAITIOX(&d.file, nullptr, &d.count, &d.tag, limit_cs);
  d.error = file_error(d.file);
  return d;
}

int int_opt(int fn, int level, int name, int32_t value, int32_t tag = 0) {
  return setsockopt_nw(fn, level, name, reinterpret_cast<const char*>(&value), 4, tag);
}

uint16_t local_port(int fn) {
  char sa[PLAT_SOCKADDR_LEN];
  int len = PLAT_SOCKADDR_LEN;
  EXPECT_EQ(getsockname_nw(fn, sa, &len), 0);
  if (file_error(fn) == 0 && len == PLAT_SOCKADDR_LEN) {
    // nowait: the name comes with the completion, which is at once
    DONE d = await(fn);
    EXPECT_EQ(d.cc, PLAT_CCE);
  }
  return PLAT_SOCKADDR_PORT(sa);
}

// A listening socket on a free loopback port.
int listener(uint16_t* port) {
  int l = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  EXPECT_GT(l, 0);
  EXPECT_EQ(int_opt(l, NW_SOL_SOCKET, NW_SO_REUSEADDR, 1, 1), 0);
  EXPECT_EQ(await(l).cc, PLAT_CCE);
  char sa[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(sa, 0, LOOPBACK);
  EXPECT_EQ(bind_nw(l, sa, PLAT_SOCKADDR_LEN, 2), 0);
  EXPECT_EQ(await(l).cc, PLAT_CCE);
  *port = local_port(l);
  return l;
}

class NetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    PLAT_IO_RESET();
    NW_RESET();
  }
  TestNode node;
};

// A connection is accepted on the listener, handed over to a new socket, and
// carries bytes both ways; the peer's end shows as a receive of 0 bytes.
TEST_F(NetTest, AcceptHandOverAndReceive) {
  ASSERT_EQ(socket_set_inet_name("$ztc0"), 0);
  uint16_t port = 0;
  int l = listener(&port);
  ASSERT_NE(port, 0);

  char peer[PLAT_SOCKADDR_LEN] = {};
  int peer_len = PLAT_SOCKADDR_LEN;
  ASSERT_EQ(accept_nw(l, peer, &peer_len, 10), 0);

  int c = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 2, 2);
  ASSERT_GT(c, 0);
  char to[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(to, port, LOOPBACK);
  ASSERT_EQ(connect_nw(c, to, PLAT_SOCKADDR_LEN, 6), 0);

  bool accepted = false, connected = false;
  for (int i = 0; i < 2; ++i) {
    DONE d = await(-1);
    ASSERT_EQ(d.cc, PLAT_CCE) << "file " << d.file << " error " << d.error;
    if (d.file == l) {
      EXPECT_EQ(d.tag, 10);
      accepted = true;
    } else {
      EXPECT_EQ(d.file, c);
      EXPECT_EQ(d.tag, 6);
      connected = true;
    }
  }
  ASSERT_TRUE(accepted && connected);
  EXPECT_EQ(peer_len, PLAT_SOCKADDR_LEN);
  EXPECT_EQ(PLAT_SOCKADDR_FAMILY(peer), NW_AF_INET);
  EXPECT_EQ(PLAT_SOCKADDR_ADDR(peer), LOOPBACK);
  EXPECT_EQ(PLAT_SOCKADDR_PORT(peer), local_port(c));

  // The connection task's own socket takes the connection over.
  int s = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  ASSERT_GT(s, 0);
  char name[48];
  int16_t name_len = 0;
  FILE_GETINFO_(static_cast<int16_t>(s), nullptr, name, sizeof name, &name_len);
  EXPECT_EQ(std::string(name, static_cast<size_t>(name_len)), "$ZTC0");
  ASSERT_EQ(accept_nw2(s, peer, 4), 0);
  DONE d = await(s);
  ASSERT_EQ(d.cc, PLAT_CCE) << d.error;
  EXPECT_EQ(d.tag, 4);
  // Taken once only.
  int s2 = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  ASSERT_EQ(accept_nw2(s2, peer, 4), 0);
  d = await(s2);
  EXPECT_EQ(d.cc, PLAT_CCL);
  EXPECT_EQ(d.error, NW_EINVAL);

  char back[PLAT_SOCKADDR_LEN];
  int back_len = PLAT_SOCKADDR_LEN;
  ASSERT_EQ(getpeername_nw(s, back, &back_len, 5), 0);
  ASSERT_EQ(await(s).cc, PLAT_CCE);
  EXPECT_EQ(std::memcmp(back, peer, PLAT_SOCKADDR_LEN), 0);

  ASSERT_EQ(int_opt(s, NW_SOL_SOCKET, NW_SO_SNDBUF, 260000, 7), 0);
  EXPECT_EQ(await(s).cc, PLAT_CCE);
  ASSERT_EQ(int_opt(s, NW_SOL_TCP, NW_TCP_NODELAY, 1, 8), 0);
  EXPECT_EQ(await(s).cc, PLAT_CCE);

  // A receive posted before the data arrives completes with it.
  char buf[64] = {};
  ASSERT_EQ(recv_nw(s, buf, sizeof buf, 0, 2), 0);
  int16_t any = -1;
  EXPECT_EQ(AWAITIOX(&any, nullptr, nullptr, nullptr, 0), PLAT_CCL);
  EXPECT_EQ(file_error(-1), FETIMEDOUT);
  const char msg[] = "000011hello";
  ASSERT_EQ(send_nw2(c, msg, 11, 0, 3), 0);
  std::string got;
  while (got.size() < 11) {
    DONE r = await(-1);
    ASSERT_EQ(r.cc, PLAT_CCE) << r.error;
    if (r.file == s) {
      EXPECT_EQ(r.tag, 2);
      got.append(buf, static_cast<size_t>(r.count));
      if (got.size() < 11) {
        ASSERT_EQ(recv_nw(s, buf, sizeof buf, 0, 2), 0);
      }
    } else {
      EXPECT_EQ(r.file, c);
      EXPECT_EQ(r.count, 11);
    }
  }
  EXPECT_EQ(got, "000011hello");

  // After a receive that took less than it asked for, bytes that come
  // later, whether the next receive is posted before or after them, still
  // complete it.
  for (const char* more : {"before", "after"}) {
    int32_t n = static_cast<int32_t>(std::strlen(more));
    if (std::strcmp(more, "before") == 0) {
      ASSERT_EQ(recv_nw(s, buf, sizeof buf, 0, 2), 0);
    }
    ASSERT_EQ(send_nw2(c, more, n, 0, 3), 0);
    EXPECT_EQ(await(c).count, n);
    if (std::strcmp(more, "after") == 0) {
      ASSERT_EQ(recv_nw(s, buf, sizeof buf, 0, 2), 0);
    }
    d = await(s);
    ASSERT_EQ(d.cc, PLAT_CCE) << more << " " << d.error;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(d.count)), more);
  }

  // The other way, then the client's end of the connection.
  ASSERT_EQ(send_nw2(s, "reply", 5, 0, 3), 0);
  EXPECT_EQ(await(s).count, 5);
  ASSERT_EQ(recv_nw(c, buf, sizeof buf, 0, 7), 0);
  d = await(c);
  ASSERT_EQ(d.cc, PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(d.count)), "reply");
  ASSERT_EQ(shutdown_nw(c, NW_SHUT_RDWR, 1), 0);
  EXPECT_EQ(await(c).cc, PLAT_CCE);
  ASSERT_EQ(recv_nw(s, buf, sizeof buf, 0, 2), 0);
  d = await(s);
  EXPECT_EQ(d.cc, PLAT_CCE);
  EXPECT_EQ(d.count, 0);
}

// A send completes only when every byte has gone, however long the peer
// takes to read them.
TEST_F(NetTest, SendCompletesOnlyWhenEveryByteIsWritten) {
  uint16_t port = 0;
  int l = listener(&port);
  char peer[PLAT_SOCKADDR_LEN];
  int peer_len = PLAT_SOCKADDR_LEN;
  ASSERT_EQ(accept_nw(l, peer, &peer_len), 0);
  int c = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP);
  ASSERT_EQ(int_opt(c, NW_SOL_SOCKET, NW_SO_SNDBUF, 4096), 0);
  ASSERT_EQ(await(c).cc, PLAT_CCE);
  char to[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(to, port, LOOPBACK);
  ASSERT_EQ(connect_nw(c, to, PLAT_SOCKADDR_LEN), 0);
  ASSERT_EQ(await(c).cc, PLAT_CCE);
  ASSERT_EQ(await(l).cc, PLAT_CCE);
  int s = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP);
  ASSERT_EQ(accept_nw2(s, peer), 0);
  ASSERT_EQ(await(s).cc, PLAT_CCE);

  // Several sends, each more than the buffers hold; while the receiver reads
  // nothing, none of them completes.
  constexpr int N = 57344, K = 14;  // within the nowait depth
  std::vector<char> out(N);
  for (int i = 0; i < N; ++i) out[static_cast<size_t>(i)] = static_cast<char>(i * 7);
  for (int k = 0; k < K; ++k) ASSERT_EQ(send_nw2(c, out.data(), N, 0, 100 + k), 0);
  int sends_done = 0;
  for (;;) {
    int16_t any = -1;
    int32_t count = 0, tag = 0;
    if (AWAITIOX(&any, nullptr, &count, &tag, 20) != PLAT_CCE) break;
    EXPECT_EQ(any, c);
    EXPECT_EQ(tag, 100 + sends_done);
    EXPECT_EQ(count, N);
    ++sends_done;
  }
  EXPECT_EQ(file_error(-1), FETIMEDOUT);
  ASSERT_LT(sends_done, K);

  std::vector<char> in(N);
  size_t received = 0;
  bool recv_posted = false;
  while (sends_done < K || received < size_t{K} * N) {
    if (!recv_posted && received < size_t{K} * N) {
      ASSERT_EQ(recv_nw(s, in.data(), N, 0, 1), 0);
      recv_posted = true;
    }
    DONE d = await(-1);
    ASSERT_EQ(d.cc, PLAT_CCE) << d.error;
    if (d.file == s) {
      ASSERT_GT(d.count, 0);
      for (int i = 0; i < d.count; ++i)
        ASSERT_EQ(in[static_cast<size_t>(i)], static_cast<char>(((received + static_cast<size_t>(i)) % N) * 7));
      received += static_cast<size_t>(d.count);
      recv_posted = false;
    } else {
      // In order, each whole, and never before its bytes were all taken.
      EXPECT_EQ(d.tag, 100 + sends_done);
      EXPECT_EQ(d.count, N);
      ++sends_done;
    }
  }
}

// The socket error numbers of failures, nowait (with the completion) and
// waited (the call's result and get_errno).
TEST_F(NetTest, ErrorNumbers) {
  uint16_t used = 0;
  int l = listener(&used);
  (void)l;

  // A free port nobody listens on.
  uint16_t closed = 0;
  {
    int t = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP);
    char sa[PLAT_SOCKADDR_LEN];
    PLAT_SOCKADDR_MAKE(sa, 0, LOOPBACK);
    ASSERT_EQ(bind_nw(t, sa, PLAT_SOCKADDR_LEN), 0);
    ASSERT_EQ(await(t).cc, PLAT_CCE);
    closed = local_port(t);
    FILE_CLOSE_(static_cast<int16_t>(t));
  }

  struct CASE {
    const char* what;
    bool connect;
    uint16_t port;
    int16_t error;
  } cases[] = {
      {"connect to a closed port", true, closed, NW_ECONNREFUSED},
      {"bind to a port in use", false, used, NW_EADDRINUSE},
  };
  for (const CASE& k : cases) {
    for (int flags : {2, 0}) {
      SCOPED_TRACE(std::string(k.what) + (flags ? " (nowait)" : " (waited)"));
      int t = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, flags);
      ASSERT_GT(t, 0);
      char sa[PLAT_SOCKADDR_LEN];
      PLAT_SOCKADDR_MAKE(sa, k.port, LOOPBACK);
      int r = k.connect ? connect_nw(t, sa, PLAT_SOCKADDR_LEN, 9) : bind_nw(t, sa, PLAT_SOCKADDR_LEN, 9);
      if (flags) {
        ASSERT_EQ(r, 0);
        DONE d = await(t);
        EXPECT_EQ(d.cc, PLAT_CCL);
        EXPECT_EQ(d.tag, 9);
        EXPECT_EQ(d.error, k.error);
      } else {
        EXPECT_EQ(r, -1);
        EXPECT_EQ(get_errno(), k.error);
        EXPECT_EQ(file_error(t), k.error);
      }
      FILE_CLOSE_(static_cast<int16_t>(t));
    }
  }

  // Calls refused at once.
  char small[4];
  EXPECT_EQ(recv_nw(0, small, 4), -1);
  EXPECT_EQ(get_errno(), NW_EBADF);
  EXPECT_EQ(socket_nw(NW_AF_INET, 2, 0), -1);
  EXPECT_EQ(get_errno(), NW_ESOCKTNOSUPPORT);
  EXPECT_EQ(socket_set_inet_name("ZTC0"), -1);
  EXPECT_EQ(get_errno(), NW_EINVAL);
  int t = socket_nw(NW_AF_INET, NW_SOCK_STREAM, 0, 0);
  int32_t one = 1;
  EXPECT_EQ(setsockopt_nw(t, NW_SOL_SOCKET, 0x7777, reinterpret_cast<const char*>(&one), 4), -1);
  EXPECT_EQ(get_errno(), NW_ENOPROTOOPT);
  EXPECT_EQ(setsockopt_nw(t, NW_SOL_SOCKET, NW_SO_KEEPALIVE, reinterpret_cast<const char*>(&one), 4), 0);
  EXPECT_EQ(get_errno(), 0);
  EXPECT_EQ(socket_inet_addr("127.0.0.1"), LOOPBACK);
  EXPECT_EQ(socket_inet_addr("127.0.0"), 0xFFFFFFFFu);
}

// Service names come from the host's service table, per protocol.
// A bind to address 0 takes the address of the TCP/IP process the socket
// was opened on, though another process was selected after the open (as a
// task does while another task's call is outstanding).
TEST(NetAddress, ABindOfAddressZeroTakesTheAddressOfTheSocketsOwnProcess) {
  TestNode node("SET NET-ADDRESS-ZTC0 127.0.0.1\nSET NET-ADDRESS-ZTC1 127.0.0.2\n");
  ASSERT_EQ(socket_set_inet_name("$ZTC1"), 0);
  int on_one = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  ASSERT_GT(on_one, 0);
  ASSERT_EQ(socket_set_inet_name("$ZTC0"), 0);
  int on_zero = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 3, 0);
  ASSERT_GT(on_zero, 0);
  struct {
    int fn;
    uint32_t address;
  } const cases[] = {{on_one, 0x7F000002}, {on_zero, 0x7F000001}};
  for (const auto& c : cases) {
    char sa[PLAT_SOCKADDR_LEN];
    PLAT_SOCKADDR_MAKE(sa, 0, 0);
    ASSERT_EQ(bind_nw(c.fn, sa, PLAT_SOCKADDR_LEN, 2), 0);
    ASSERT_EQ(await(c.fn).cc, PLAT_CCE);
    char got[PLAT_SOCKADDR_LEN];
    int len = PLAT_SOCKADDR_LEN;
    ASSERT_EQ(getsockname_nw(c.fn, got, &len), 0);
    ASSERT_EQ(await(c.fn).cc, PLAT_CCE);
    EXPECT_EQ(PLAT_SOCKADDR_ADDR(got), c.address) << "socket " << c.fn;
  }
  PLAT_IO_RESET();
  NW_RESET();
}

TEST(NetServices, ServiceNamesAreLookedUpPerProtocol) {
  const NW_SERVENT* e = GRD_getservbyname_("echo", "tcp");
  ASSERT_NE(e, nullptr) << "no echo/tcp entry in the service table";
  EXPECT_EQ(e->s_port, 7);
  EXPECT_STREQ(e->s_proto, "tcp");
  EXPECT_EQ(GRD_getservbyname_("no-such-service-here", "tcp"), nullptr);
  EXPECT_EQ(GRD_getservbyname_("", "tcp"), nullptr);
}

// Writing to a peer that has gone is an error, never a signal.
TEST_F(NetTest, SendToAGonePeerIsAnError) {
  uint16_t port = 0;
  int l = listener(&port);
  char peer[PLAT_SOCKADDR_LEN];
  int peer_len = PLAT_SOCKADDR_LEN;
  ASSERT_EQ(accept_nw(l, peer, &peer_len), 0);
  int c = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0);
  char to[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(to, port, LOOPBACK);
  ASSERT_EQ(connect_nw(c, to, PLAT_SOCKADDR_LEN), 0);
  ASSERT_EQ(await(l).cc, PLAT_CCE);
  int s = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0);
  ASSERT_EQ(accept_nw2(s, peer), 0);
  FILE_CLOSE_(static_cast<int16_t>(s));
  int r = 0;
  for (int i = 0; i < 100 && r == 0; ++i) r = send_nw2(c, "x", 1) < 0 ? -1 : 0;
  ASSERT_EQ(r, -1);
  EXPECT_TRUE(get_errno() == NW_EPIPE || get_errno() == NW_ECONNRESET) << get_errno();
}

}  // namespace
