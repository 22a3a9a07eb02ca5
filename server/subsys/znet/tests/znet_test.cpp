// The control point through the SPI layer (the exchange answered in this
// process): routing, continued replies, patterns, the older record form, and
// the real host reader against the host's own files and sockets.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "subsys/expand/expand_net.h"
#include "subsys/znet/znet.h"
#include "testing/node_fixture.h"
#include "util/ut_spi.h"

namespace {

// The host picture the fixture's tests fill in by hand. The fixture installs fake_reader, which
// hands a copy of it to the code under test, and local_exchange, which answers requests in this
// process, so a record travels from here through the SPI calls and back into the test's own
// buffers. Being shared by the tests, it has to be emptied before each one.
ZNET_HOST g_host;
int g_exchanges = 0;

// Copies the whole picture and ignores the int argument, so a test can change g_host afterwards
// without touching a copy already handed out.
void fake_reader(ZNET_HOST& host, int) { host = g_host; }

// Stands in for the message exchange: the answer is written over the request in the same buffer,
// its length goes back through count_read, and the result is always 0. The counter lets a test
// prove that a listing took several round trips.
int16_t local_exchange(int16_t, char* buf, int32_t write_count, int32_t read_count, int32_t* count_read) {
  ++g_exchanges;
  *count_read = ZNET_ANSWER(buf, write_count, read_count);
  return 0;
}

// The process names this control point answers for. The fixture passes a pointer to this vector,
// so it has to outlive the tests; "$ZTC9" is deliberately absent and serves as the unknown
// process.
const std::vector<std::string> kNames{"$ZTC0", "$ZTC1"};

class Znet : public ::testing::Test {
 protected:
  // The hooks are global, so they are installed afresh for each test along with an empty host and
  // a zero exchange count.
  void SetUp() override {
    g_host = ZNET_HOST{};
    g_exchanges = 0;
    ZNET_SET_HOST_READER(fake_reader);
    ZNET_SET_PROCESS_NAMES(&kNames);
    SPI_UT_SET_EXCHANGE(local_exchange);
  }
  void TearDown() override {
    ZNET_SET_HOST_READER(nullptr);
    ZNET_SET_PROCESS_NAMES(nullptr);
    SPI_UT_SET_EXCHANGE(nullptr);
  }
  struct REC {
    std::string name;
    std::vector<char> data;
  };
  // Collects the records of one command by calling SPI_TCPIP with the same context until it
  // returns 0; the context carries the position between calls, so it is initialised once, before
  // the loop. The length is both the size of the record buffer and the length asked for. The cap
  // of 5000 turns a listing that never ends into a failed size check instead of a hang.
  std::vector<REC> all(int16_t command, int16_t object_type, const std::string& manager, const std::string& object,
                       int16_t length, int16_t* error_out = nullptr) {
    std::vector<char> mem(CONTEXT_TCPIP_DATA_SIZE);
    auto* c = reinterpret_cast<CONTEXT_TCPIP*>(mem.data());
    INIT_CONTEXT_TCPIP(c);
    std::vector<REC> out;
    char name[48];
    int16_t nl = 0, error = 0;
    std::vector<char> rec(static_cast<size_t>(length));
    while (SPI_TCPIP(1, 80, command, object_type, nullptr, nullptr, c, manager.data(),
                     static_cast<int16_t>(manager.size()), object.data(), static_cast<int16_t>(object.size()), &error,
                     name, &nl, rec.data(), length) &&
           out.size() < 5000)
      out.push_back({std::string(name, static_cast<size_t>(nl)), rec});
    if (error_out) *error_out = error;
    return out;
  }
};

TEST_F(Znet, SocketsComeOnceInOrderAcrossContinuedReplies) {
  for (uint16_t p = 0; p < 300; ++p) {
    ZNET_SOCKET s;
    s.protocol = p % 3 ? 6 : 17;
    s.local = 0x7F000001;
    // 7919 % 300 is 119, which shares no factor with 300, so the 300 ports are all different and
    // merely shuffled: p = 0, 1, 2, 3 give 40000, 40119, 40238, 40057.
    s.local_port = static_cast<uint16_t>(40000 + (p * 7919) % 300);  // not in key order
    s.state = s.protocol == 6 ? 4 : 0;
    s.inode = p;
    g_host.sockets.push_back(s);
  }
  // The kernel's listing, read while other sockets came and went, gave two
  // of them again.
  g_host.sockets.push_back(g_host.sockets[10]);
  g_host.sockets.push_back(g_host.sockets[150]);
  g_host.sockets.push_back(g_host.sockets[150]);
  auto got = all(SPI_CMD_STATUS, SPI_OBJ_PROCESS, "$ZTC0", "", 158);
  ASSERT_EQ(300u, got.size());
  EXPECT_GT(g_exchanges, 5);  // about 27 a reply
  std::set<int> ports;
  int last_key = -1;
  for (const REC& r : got) {
    EXPECT_EQ("", r.name);  // the process's own name, its qualifier removed
    int proto = be_get_i16(r.data.data(), 12);
    int port = be_get_u16(r.data.data(), 8);
    // A port is below 100000, so the protocol always outweighs it: TCP keys start at 640000 and
    // UDP keys at 1740000. The strict comparison below also catches a socket given twice.
    int key = proto * 100000 + port;
    EXPECT_LT(last_key, key);  // protocol, then address and port
    last_key = key;
    ports.insert(port);
  }
  EXPECT_EQ(300u, ports.size());
}

TEST_F(Znet, AConversationReadsOnePictureOfTheHost) {
  for (uint16_t p = 0; p < 100; ++p) {
    ZNET_SOCKET s;
    s.local_port = static_cast<uint16_t>(1000 + p);
    g_host.sockets.push_back(s);
  }
  std::vector<char> mem(CONTEXT_TCPIP_DATA_SIZE);
  auto* c = reinterpret_cast<CONTEXT_TCPIP*>(mem.data());
  INIT_CONTEXT_TCPIP(c);
  char name[48], rec[158];
  int16_t nl = 0, error = 0;
  int n = 0;
  // The first ten records are taken while g_host is full; the other ninety must come from the
  // picture read when the conversation began, though they need further exchanges after the clear.
  while (SPI_TCPIP(1, 80, SPI_CMD_STATUS, SPI_OBJ_PROCESS, nullptr, nullptr, c, "$ZTC1", 5, "", 0, &error, name, &nl,
                   rec, sizeof rec)) {
    EXPECT_EQ(1000 + n, be_get_u16(rec, 8));
    if (++n == 10) g_host.sockets.clear();  // the host changes after the first reply was cut
  }
  EXPECT_EQ(100, n);
}

TEST_F(Znet, RoutesAndSubnetsByPatternWithTheirStatus) {
  ZNET_SUBNET lo;
  lo.name = lo.ifname = "lo";
  lo.address = 0x7F000001;
  lo.mask = 0xFF000000;
  lo.type = 2;
  lo.mtu = 16436 / 4;
  lo.state = 3;
  lo.groups = {0xE0000001};
  // Starts as a copy of lo, so the MTU, state and multicast group carry over and just the
  // identifying fields are changed.
  ZNET_SUBNET eth = lo;
  eth.name = eth.ifname = "eth0";
  eth.address = 0x0A000005;
  eth.mask = 0xFFFFFF00;
  eth.type = 1;
  g_host.subnets = {lo, eth};
  ZNET_ROUTE def;
  def.name = "ROUTE1";
  def.subnet = "eth0";
  def.gateway = 0x0A000001;
  def.flags = 0x3;  // up, gateway
  ZNET_ROUTE net = def;
  net.name = "ROUTE2";
  net.gateway = 0;
  net.destination = 0x0A000000;
  net.mask = 0xFFFFFF00;
  net.flags = 0x1;
  g_host.routes = {def, net};

  auto routes = all(SPI_CMD_INFO, SPI_OBJ_ROUTE, "$ZTC0", "*", 28);
  ASSERT_EQ(2u, routes.size());
  EXPECT_EQ("ROUTE1", routes[0].name);  // the process qualifier removed
  EXPECT_EQ(0x0A000001u, be_get_u32(routes[0].data.data(), 4));
  EXPECT_EQ(1, be_get_i16(routes[0].data.data(), 10));
  EXPECT_EQ("eth0", std::string(routes[0].data.data() + 12));
  EXPECT_EQ(0xFFFFFF00u, be_get_u32(routes[1].data.data(), 22));
  // The pattern is in lower case and the route's name in upper case, so this also shows that names
  // are compared without regard to case.
  EXPECT_EQ(1u, all(SPI_CMD_INFO, SPI_OBJ_ROUTE, "$ZTC0", "route2", 28).size());
  auto st = all(SPI_CMD_STATUS, SPI_OBJ_ROUTE, "$ZTC0", "ROUTE1", 4);
  ASSERT_EQ(1u, st.size());
  EXPECT_EQ(3, be_get_i16(st[0].data.data(), 0));

  // An empty object name selects both subnets, as "*" did for the routes above.
  auto subnets = all(SPI_CMD_INFO, SPI_OBJ_SUBNET, "$ZTC1", "", 482);
  ASSERT_EQ(2u, subnets.size());
  EXPECT_EQ(2, be_get_i16(subnets[0].data.data(), 40));
  EXPECT_EQ(0xE0000001u, be_get_u32(subnets[0].data.data(), 118));
  // The one group fills the first slot at 118; the next slot, four bytes on, must read as zero.
  EXPECT_EQ(0u, be_get_u32(subnets[0].data.data(), 122));
  EXPECT_TRUE(all(SPI_CMD_INFO, SPI_OBJ_SUBNET, "$ZTC0", "x*", 482).empty());
}

TEST_F(Znet, UnknownProcessesAndManagersEndWithoutRecords) {
  TestNode node;  // the manager token names this node's system
  // One route exists, so an empty answer can come from the unknown process name but not from an
  // empty host.
  g_host.routes.resize(1);
  int16_t error = -1;
  EXPECT_TRUE(all(SPI_CMD_INFO, SPI_OBJ_ROUTE, "$ZTC9", "", 28, &error).empty());
  EXPECT_EQ(0, error);  // an SPI error, not a file-system one
  // Expand has no manager here; storage's $ZZSTO answers with no record.
  std::vector<char> mem(CONTEXT_TCPIP_DATA_SIZE);
  auto* c = reinterpret_cast<CONTEXT_TCPIP*>(mem.data());
  for (int16_t subsystem : {SPI_SUBSYS_EXPAND, SPI_SUBSYS_STORAGE}) {
    // The same memory serves both subsystems and both calls, so the context is initialised before
    // each conversation to drop the position left by the last one.
    INIT_CONTEXT_TCPIP(c);
    char name[48], rec[544], spi_error[14] = {};
    int16_t nl = 0;
    const char* manager = subsystem == SPI_SUBSYS_EXPAND ? "$ZEXP" : "$ZZSTO";
    int16_t object_type = subsystem == SPI_SUBSYS_EXPAND ? SPI_OBJ_PROCESS : SPI_OBJ_VIRTUAL_DISK;
    EXPECT_EQ(0, SPI_TCPIP(1, subsystem, SPI_CMD_STATS, object_type, nullptr, nullptr, c, manager, static_cast<int16_t>(std::strlen(manager)), "$DATA", 5,
                           &error, name, &nl, rec, sizeof rec));
    EXPECT_EQ(0, error);
    INIT_CONTEXT_TCPIP(c);
    // The direct call also fills spi_error, whose last two bytes, at offset 12, hold the error
    // number. The buffer starts as zeros, so an error that was never stored can't pass for the
    // expected one.
    int16_t ok = SPI_TCPIP_DIRECT(1, subsystem, SPI_CMD_INFO, SPI_OBJ_PATH, nullptr, nullptr, nullptr, nullptr, c,
                                  manager, static_cast<int16_t>(std::strlen(manager)), "$DATA", 5, &error, spi_error,
                                  name, &nl);
    EXPECT_EQ(0, ok);
    if (subsystem == SPI_SUBSYS_EXPAND) {
      EXPECT_EQ(ZNET_ERR_NO_MANAGER, be_get_i16(spi_error, 12));
    }
  }
}

// node.conf's virtual disks: INFO of a disk names its pool (the record's
// name and its int16 length and text), INFO of the pool names its volumes in
// the line's order, with their number in the pool mark; anything else
// undeclared answers no record.
TEST_F(Znet, TheStorageManagerKnowsTheVirtualDisksAndTheirPools) {
  // The node's configuration puts $WORK and $DATA in POOL1 behind $VDISK. The second case below
  // adds this node's own name and lower case, and must find the same disk.
  TestNode node("VOLUME $WORK\nVIRTUAL-DISK $VDISK POOL1 $WORK $DATA\n");
  std::vector<char> mem(CONTEXT_TCPIP_DATA_SIZE);
  auto* c = reinterpret_cast<CONTEXT_TCPIP*>(mem.data());
  struct CASE {
    int16_t object_type;
    const char* object;
    int16_t length;
    std::vector<std::string> names;
  } cases[] = {
      {SPI_OBJ_VIRTUAL_DISK, "$VDISK", 328, {"POOL1"}},
      {SPI_OBJ_VIRTUAL_DISK, "\\TEST1.$vdisk", 328, {"POOL1"}},
      {SPI_OBJ_DISK, "POOL1", 172, {"$WORK", "$DATA"}},
      {SPI_OBJ_VIRTUAL_DISK, "\\OTHER.$VDISK", 328, {}},  // another node's
      {SPI_OBJ_VIRTUAL_DISK, "$DATA", 328, {}},  // a plain volume
      {SPI_OBJ_DISK, "POOL2", 172, {}},
  };
  for (const CASE& k : cases) {
    SCOPED_TRACE(k.object);
    INIT_CONTEXT_TCPIP(c);
    std::vector<std::string> names;
    std::vector<char> rec(static_cast<size_t>(k.length));
    char name[48];
    int16_t nl = 0, error = 0;
    // One conversation per case. The limit of 10 names stops a runaway listing, which then fails
    // the comparison with the expected names.
    while (SPI_TCPIP(1, SPI_SUBSYS_STORAGE, SPI_CMD_INFO, k.object_type, nullptr, nullptr, c, "$ZZSTO", 6, k.object,
                     static_cast<int16_t>(std::strlen(k.object)), &error, name, &nl, rec.data(), k.length) &&
           names.size() < 10) {
      // The record holds the name (a record name that is a "$" name alone
      // reads as empty through the request layer, which takes it for the
      // manager's own process name).
      const int16_t length = be_get_i16(rec.data(), 0);
      // Checked before the length is used: the text starts after the two length bytes, so a
      // 328-byte record can hold at most 326.
      ASSERT_TRUE(length > 0 && length <= k.length - 2);
      names.emplace_back(rec.data() + 2, static_cast<size_t>(length));
      if (k.object_type == SPI_OBJ_VIRTUAL_DISK) {
        EXPECT_EQ(std::string(name, static_cast<size_t>(nl)), names.back()) << "the record is named by the pool";
      }
    }
    EXPECT_EQ(names, k.names);
    EXPECT_EQ(error, 0);
    int64_t count = -1;
    // The records have been read out of this buffer, so it is reset before the search for the
    // mark. For POOL1 the count is 2; POOL2 and the virtual disks must carry no mark, and count
    // then stays -1.
    SSPUTTKN(SPI_CONTEXT_BUFFER(c), TKN_RESET_BUFFER);
    const bool marked = SSGETTKN_INT(SPI_CONTEXT_BUFFER(c), ZNET_TKN_POOL_VOLUMES, &count) == SPI_OK;
    EXPECT_EQ(marked, k.object_type == SPI_OBJ_DISK && !k.names.empty());
    if (marked) {
      EXPECT_EQ(count, static_cast<int64_t>(k.names.size()));
    }
  }
}

EXPAND_NET* g_net = nullptr;
// Answers for "$ZEXP" from the network in g_net; any other manager name, or a null g_net, gives
// -1, which the caller treats as a missing manager.
int32_t expand_manager(const char* manager, char* b, int32_t length, int32_t read_max) {
  if (!g_net || std::strcmp(manager, "$ZEXP") != 0) return -1;
  return EXPAND_NET_ANSWER(*g_net, 1, 5'000'000, b, length, read_max);
}

TEST_F(Znet, ExpandCommandsGoToTheManagerAndFailAsAMissingOneWithout) {
  TestNode node;
  EXPAND_NET net;
  std::string error_text;
  ASSERT_TRUE(EXPAND_NET_PARSE("PATH $P1 LDEV 10 NODE \\NEAR\n", {{"\\NEAR", 2}}, &net, &error_text));
  // Installed after the assertion above, because a failed ASSERT leaves the test at once and would
  // skip the clearing at the end.
  ZNET_SET_FORWARD(expand_manager);
  std::vector<char> mem(CONTEXT_TCPIP_DATA_SIZE);
  auto* c = reinterpret_cast<CONTEXT_TCPIP*>(mem.data());
  char name[48], rec[74];
  int16_t nl = 0, error = 0;
  // The first pass has a manager and the second has none. The cast is needed because the elements
  // of a braced list must share one type, and a bare nullptr has its own.
  for (EXPAND_NET* n : {&net, static_cast<EXPAND_NET*>(nullptr)}) {
    g_net = n;
    INIT_CONTEXT_TCPIP(c);
    int16_t ok = SPI_TCPIP(1, SPI_SUBSYS_EXPAND, SPI_CMD_INFO, SPI_OBJ_PATH, nullptr, nullptr, c, "$ZEXP", 5, "$P1", 3,
                           &error, name, &nl, rec, sizeof rec);
    EXPECT_EQ(ok != 0, n != nullptr);
    EXPECT_EQ(error, 0);
    if (ok) {
      // 2 is the number given to \NEAR in the table passed to the parser. It is read just when a
      // record came back, since rec otherwise still holds the earlier pass's bytes.
      EXPECT_EQ(be_get_i16(rec, 2), 2) << "the next system";
    }
  }
  ZNET_SET_FORWARD(nullptr);
  // g_net points at a local of this test, so it must not survive it.
  g_net = nullptr;
}

TEST_F(Znet, OlderProcessInformationFormOnRequest) {
  g_host.info.tcp_send = 8192;
  g_host.info.udp_receive = 70000;
  g_host.info.keepalive_idle = 7200;
  g_host.info.host_name = "host";
  std::vector<ZNET_RECORD> recs;
  // Calls the record builder directly, without the SPI layer; the true argument asks for the older
  // form.
  ASSERT_EQ(0, ZNET_TCPIP_RECORDS(g_host, SPI_CMD_INFO, SPI_OBJ_PROCESS, "$ZTC0", "", true, recs));
  ASSERT_EQ(1u, recs.size());
  ASSERT_EQ(182u, recs[0].data.size());
  EXPECT_EQ(8192, be_get_u16(recs[0].data.data(), 0));
  // 70000 doesn't fit in 16 bits, so it is held at 65535 rather than wrapping to 4464. It is read
  // unsigned, as a signed read would give -1.
  EXPECT_EQ(0xFFFF, be_get_u16(recs[0].data.data(), 6));  // a size above 16 bits is the most it can say
  EXPECT_EQ(7200, be_get_i16(recs[0].data.data(), 114 - 8));
  EXPECT_EQ("host", std::string(recs[0].data.data() + 16));
}

TEST(ZnetMatch, Patterns) {
  EXPECT_TRUE(ZNET_MATCH("eth0", "*"));
  EXPECT_TRUE(ZNET_MATCH("ETH0", "eth?"));
  // The star takes "oute1", leaving "2" to match the end. In the last case "l" fails on "lo"
  // because a pattern must cover the whole name.
  EXPECT_TRUE(ZNET_MATCH("route12", "R*2"));
  EXPECT_FALSE(ZNET_MATCH("route12", "R*3"));
  EXPECT_FALSE(ZNET_MATCH("lo", "l"));
}

// The real reader: this host's routes, addresses and a socket of the test.
TEST(ZnetHost, ReadsThisHostsRoutesAddressesAndSockets) {
  // The socket must stay open and listening until the host has been read, so it is closed at the
  // very end.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
  ASSERT_EQ(0, listen(listener, 4));
  // The port was left 0 in bind, so the system chose a free one; getsockname tells which, and the
  // search below depends on it.
  socklen_t al = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &al);
  uint16_t port = ntohs(a.sin_port);

  ZNET_HOST host;
  ZNET_READ_HOST(host, ZNET_READ_INFO | ZNET_READ_SUBNETS | ZNET_READ_ROUTES | ZNET_READ_SOCKETS);
  std::ifstream routes("/proc/net/route");
  std::string line;
  size_t lines = 0;
  // Drops the heading line, so that just the route lines are counted against the reader's list.
  std::getline(routes, line);
  while (std::getline(routes, line))
    if (!line.empty()) ++lines;
  EXPECT_EQ(lines, host.routes.size());
  bool loopback = false;
  for (const ZNET_SUBNET& s : host.subnets)
    if (s.address == 0x7F000001) {
      loopback = true;
      EXPECT_EQ(2, s.type);
      EXPECT_GT(s.mtu, 0);
      EXPECT_EQ(3, s.state);
    }
  EXPECT_TRUE(loopback);
  bool found = false;
  for (const ZNET_SOCKET& s : host.sockets)
    if (s.protocol == 6 && s.local_port == port && s.local == 0x7F000001) {
      found = true;
      EXPECT_EQ(1, s.state);  // LISTEN
    }
  EXPECT_TRUE(found);
  std::ifstream ka("/proc/sys/net/ipv4/tcp_keepalive_time");
  int idle = 0;
  ka >> idle;
  // The expected value is capped at the largest signed 16-bit number: 7200 stays 7200, while
  // 100000 would be expected as 32767.
  EXPECT_EQ(std::min(idle, 32767), host.info.keepalive_idle);
  close(listener);
}

}  // namespace
