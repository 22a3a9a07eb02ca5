// The hand-over of an accepted connection to a connection task in another
// process: accepted here, taken over with accept_nw2 and read there.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/ipc/ipc.h"
#include "platform/net/socket.h"
#include "platform/proc/proc.h"
#include "testing/proc_fixture.h"

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

int16_t file_error(int fn) {
  int16_t e = -99;
  FILE_GETINFO_(static_cast<int16_t>(fn), &e);
  return e;
}

// The connection task's process, named.
int16_t start_taker(const TestProcNode& node, const std::string& name) {
  node.add_program("$SYSTEM.SYSTEM.TAKER", KAVO_NET_TAKER_PATH);
  int16_t h[10], detail = 0, dlen = 0;
  char desc[64];
  int16_t err = PROCESS_CREATE_("$SYSTEM.SYSTEM.TAKER", 20, nullptr, 0, nullptr, 0, nullptr, 0, -1, -1, h, &detail,
                                1, name.data(), static_cast<int16_t>(name.size()), desc, sizeof desc, &dlen);
  if (err != 0) return err;
  char st[594];
  int sl = PLAT_BUILD_STARTUP_MSG(st, "$DATA.KAVO", "$HOME", "$HOME", "");
  return PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, st, sl, nullptr, nullptr, 0, nullptr, 0);
}

// Asks the taker to take over the connection of that peer.
std::string take(const std::string& name, const char* peer) {
  int16_t fn = -1;
  int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &fn);
  if (e != FEOK) return "open error " + std::to_string(e);
  std::vector<char> b(256);
  std::memcpy(b.data(), "TAKE", 4);
  std::memcpy(b.data() + 4, peer, PLAT_SOCKADDR_LEN);
  int32_t n = 0;
  std::string r;
  if (WRITEREADX(fn, b.data(), 4 + PLAT_SOCKADDR_LEN, static_cast<int32_t>(b.size()), &n) != PLAT_CCE)
    r = "error " + std::to_string(file_error(fn));
  else
    r.assign(b.data(), static_cast<size_t>(n));
  FILE_CLOSE_(fn);
  return r;
}

// A listener on a free loopback port, a client connected to it and the
// accepted connection parked here; *peer is the client's address, *client
// its waited socket.
void accepted_connection(char* peer, int* client) {
  // A nowait listener: it listens from its first accept, before the connect.
  int l = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, NW_SOCKET_NOWAIT, 0);
  ASSERT_GT(l, 0);
  char sa[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(sa, 0, LOOPBACK);
  int len = PLAT_SOCKADDR_LEN;
  ASSERT_EQ(bind_nw(l, sa, PLAT_SOCKADDR_LEN, 1), 0);
  ASSERT_EQ(getsockname_nw(l, sa, &len, 2), 0);
  for (int i = 0; i < 2; ++i) {
    int16_t f = static_cast<int16_t>(l);
    ASSERT_EQ(AWAITIOX(&f, nullptr, nullptr, nullptr, 1000), PLAT_CCE) << file_error(l);
  }
  int16_t f = -1;
  int plen = PLAT_SOCKADDR_LEN;
  ASSERT_EQ(accept_nw(l, peer, &plen, 3), 0);
  int c = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0, 0);
  ASSERT_GT(c, 0);
  ASSERT_EQ(connect_nw(c, sa, PLAT_SOCKADDR_LEN), 0);
  f = static_cast<int16_t>(l);
  ASSERT_EQ(AWAITIOX(&f, nullptr, nullptr, nullptr, 1000), PLAT_CCE) << file_error(l);
  *client = c;
}

class Handover : public ::testing::Test {
 protected:
  void TearDown() override {
    NW_RESET();
    node.stop_all();
    PLAT_IO_RESET();
  }
  TestProcNode node;
};

TEST_F(Handover, ConnectionAcceptedHereIsTakenAndReadInAnotherProcess) {
  ASSERT_EQ(start_taker(node, "$TAKE"), FEOK);
  char peer[PLAT_SOCKADDR_LEN];
  int client = -1;
  ASSERT_NO_FATAL_FAILURE(accepted_connection(peer, &client));

  ASSERT_EQ(NW_HANDOVER("$take", peer), FEOK);
  // It has left this process: no task here can take it now, nor hand it on.
  int mine = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0, 0);
  EXPECT_EQ(accept_nw2(mine, peer), -1);
  EXPECT_EQ(get_errno(), NW_EINVAL);
  EXPECT_EQ(NW_HANDOVER("$TAKE", peer), FENOTFOUND);

  // The client's bytes are read by the other process, which answers.
  ASSERT_EQ(send_nw2(client, "hello over there", 16), 16);
  EXPECT_EQ(take("$TAKE", peer), "GOT hello over there");
  char buf[32] = {};
  int n = recv_nw(client, buf, sizeof buf);
  ASSERT_EQ(n, 6);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "ANSWER");
}

// Through a process file the connection task's process already has open.
TEST_F(Handover, OverAnOpenProcessFile) {
  ASSERT_EQ(start_taker(node, "$TAKF"), FEOK);
  int16_t fn = -1;
  ASSERT_EQ(FILE_OPEN_("$TAKF", 5, &fn), FEOK);
  char peer[PLAT_SOCKADDR_LEN];
  int client = -1;
  ASSERT_NO_FATAL_FAILURE(accepted_connection(peer, &client));
  EXPECT_EQ(NW_HANDOVER_FILE(client, peer), FEINVALOP);  // a socket, not a process
  EXPECT_EQ(NW_HANDOVER_FILE(99, peer), FENOTOPEN);
  ASSERT_EQ(NW_HANDOVER_FILE(fn, peer), FEOK);
  ASSERT_EQ(send_nw2(client, "via file", 8), 8);
  EXPECT_EQ(take("$TAKF", peer), "GOT via file");
  FILE_CLOSE_(fn);
}

// Refused hand-overs leave the connection parked here, where a task of this
// process still takes it.
TEST_F(Handover, RefusedHandOverKeepsTheConnectionHere) {
  char peer[PLAT_SOCKADDR_LEN];
  int client = -1;
  ASSERT_NO_FATAL_FAILURE(accepted_connection(peer, &client));
  char other[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(other, 1, LOOPBACK);
  struct {
    const char* target;
    const char* addr;
    int16_t want;
  } cases[] = {
      {"$TAKE", other, FENOTFOUND},  // nothing parked for that peer
      {"$NONE", peer, FENOSUCHDEV},  // no such process
      {"junk", peer, FEBADNAME},
      {"", peer, FEBADNAME},
  };
  for (const auto& c : cases) EXPECT_EQ(NW_HANDOVER(c.target, c.addr), c.want) << c.target;
  int mine = socket_nw(NW_AF_INET, NW_SOCK_STREAM, NW_IPPROTO_TCP, 0, 0);
  ASSERT_EQ(accept_nw2(mine, peer), 0);
  ASSERT_EQ(send_nw2(client, "still here", 10), 10);
  char buf[16];
  EXPECT_EQ(recv_nw(mine, buf, sizeof buf), 10);
}

// A hand-over frame whose descriptor is not a TCP connection of the peer it
// names (a pipe; a connection of another peer) parks nothing in the target.
TEST_F(Handover, ForgedHandOverIsNotParked) {
  ASSERT_EQ(start_taker(node, "$TAKG"), FEOK);
  char named[PLAT_SOCKADDR_LEN];
  PLAT_SOCKADDR_MAKE(named, 1, LOOPBACK);
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  EXPECT_EQ(plat_ipc_send_handover("$TAKG", -1, named, p[0]), FEOK);
  close(p[0]);
  close(p[1]);
  // A real loopback connection, sent under an address that is not its peer's.
  int l = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(LOOPBACK);
  socklen_t sl = sizeof sa;
  ASSERT_EQ(bind(l, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  ASSERT_EQ(listen(l, 1), 0);
  ASSERT_EQ(getsockname(l, reinterpret_cast<sockaddr*>(&sa), &sl), 0);
  int c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(connect(c, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  int a = accept4(l, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(a, 0);
  EXPECT_EQ(plat_ipc_send_handover("$TAKG", -1, named, a), FEOK);
  close(a);
  EXPECT_EQ(take("$TAKG", named), "ERR " + std::to_string(NW_EINVAL));
  close(c);
  close(l);
}

}  // namespace
