// The TCP/IP status requests 235 to 238 against the control point's answer
// (in this process, on a picture of a host): every block's fields read back
// through the reply layouts, the walk over two TCP/IP processes, the ending
// block, names that cannot be sent, and the text tables.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "collect/req_tcpip.h"
#include "platform/base/errors.h"
#include "subsys/znet/znet.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

// The picture of the host that the stubs hand out. SetUp resets it, so a test fills it in after
// SetUp and before its call of run.
ZNET_HOST g_host;
std::vector<std::string> g_processes{"$ZTC0", "$ZTC1"};
int g_closes = 0, g_item_asks = 0;
int16_t g_fail = 0;  // the exchange's file-system error
int16_t g_open_error = 0;  // the open's
int g_opens = 0;
int g_exchanges = 0;

// Copies the whole picture whatever parts were asked for, so a change to g_host shows at the next
// read.
void reader(ZNET_HOST& host, int) { host = g_host; }

// Stands in for the exchange with the control point: request and answer share buf. The call is
// counted before the failure is returned, so failed tries show in g_exchanges too, and on a
// failure buf and *count_read stay as they were.
int16_t exchange(int16_t, char* buf, int32_t write_count, int32_t read_count, int32_t* count_read) {
  ++g_exchanges;
  if (g_fail) return g_fail;
  *count_read = ZNET_ANSWER(buf, write_count, read_count);
  return 0;
}

// One step of the walk over g_processes. *position is the index of the last name given, so the
// search starts one past it: from 0 the next name looked at is "$ZTC1". A name found returns -1
// with *end 0. When none is left, the result is 0 with *end -1, and *position is unchanged.
int16_t item_name(int16_t kind, const char* pattern, int16_t pattern_length, int32_t* position, char* name,
                  int16_t name_max, int16_t* name_length, int16_t*, int16_t* end) {
  ++g_item_asks;
  EXPECT_EQ(3, kind);
  std::string p(pattern, static_cast<size_t>(pattern_length));
  for (int32_t i = *position + 1; i < static_cast<int32_t>(g_processes.size()); ++i) {
    // The pattern is tried as given and with a "$" in front, so a pattern without the sign can
    // still match a process name.
    if (!ZNET_MATCH(g_processes[static_cast<size_t>(i)], p) &&
        !ZNET_MATCH(g_processes[static_cast<size_t>(i)], "$" + p))
      continue;
    *position = i;
    const std::string& s = g_processes[static_cast<size_t>(i)];
    *name_length = static_cast<int16_t>(std::min<size_t>(s.size(), static_cast<size_t>(name_max)));
    // The name is cut to name_max and gets no closing null; the caller has to go by *name_length.
    std::memcpy(name, s.data(), static_cast<size_t>(*name_length));
    *end = 0;
    return -1;
  }
  *end = -1;
  return 0;
}

// One request context: its data area lives as long as the test's request.
std::vector<char> g_context;
// True until the first context call of a request. run sets it again before each request, or the
// next request would carry on with the walk of the one before.
bool g_new = true;
// The first call of a request gives a zeroed area and a new_context of -1; later calls give the
// same area with 0. That is how a handler finds its place in the walk again between blocks.
int16_t context_hook(CONTEXT_CONTROL*, void** data, int16_t size, CONTEXT_CLEANUP_FN, int16_t* new_context, char*,
                     const char*, void*) {
  // The area is sized only here. Later calls leave the vector alone, so the data pointer stays the
  // same for the whole request.
  if (g_new) g_context.assign(static_cast<size_t>(size), 0);
  *data = g_context.data();
  *new_context = g_new ? -1 : 0;
  g_new = false;
  return -1;
}

class TcpipRequests : public ::testing::Test {
 protected:
  // The counters, the picture and the hooks are shared by all the tests of the fixture, so each
  // test starts by putting them back to known values.
  void SetUp() override {
    g_host = ZNET_HOST{};
    g_processes = {"$ZTC0", "$ZTC1"};
    g_closes = g_item_asks = g_exchanges = 0;
    g_fail = 0;
    g_open_error = 0;
    g_opens = 0;
    ZNET_SET_HOST_READER(reader);
    ZNET_SET_PROCESS_NAMES(&g_processes);
    SPI_UT_SET_EXCHANGE(exchange);
    INIT_HEADER_SET_CONTEXT_HOOK(context_hook);
    REQ_TCPIP_HOOKS h;
    h.open = [](CONTEXT_CONTROL*, char* block, const char* name, int16_t length, int16_t* file,
                int32_t limit) -> int16_t {
      EXPECT_EQ("$ZNET.#ZSPI", std::string(name, static_cast<size_t>(length)));
      EXPECT_EQ(500, limit);  // the exchange's limit
      ++g_opens;
      // The failing open writes its error into the reply block as well as returning it. A handler
      // that wants no error reply must therefore clear the header again, which the test of the
      // open errors below depends on.
      if (g_open_error != 0) {
        // As the request context's open: the error into the header.
        ERRMSG_CREATE(block, Const_kavo_ei_nonfatal, ERRMSG_FS, g_open_error);
        *file = -1;
        return g_open_error;
      }
      *file = 7;
      return 0;
    };
    h.close = [](CONTEXT_CONTROL*, const char*, int16_t* file) {
      ++g_closes;
      *file = -1;
    };
    h.item_name = item_name;
    REQ_TCPIP_SET_HOOKS(h);
  }
  // The hooks are global to the process; left in place, the stubs would answer for tests that run
  // after this fixture.
  void TearDown() override {
    ZNET_SET_HOST_READER(nullptr);
    ZNET_SET_PROCESS_NAMES(nullptr);
    SPI_UT_SET_EXCHANGE(nullptr);
    INIT_HEADER_SET_CONTEXT_HOOK(nullptr);
    REQ_TCPIP_SET_HOOKS(REQ_TCPIP_HOOKS{});
  }

  using HANDLER = int16_t (*)(CONTEXT_CONTROL*, const char*, int32_t, char*, int16_t*);
  // Every block of one request, as the general server runs it: again with
  // the first block as the request after a 5, until the ending block.
  std::vector<std::string> run(HANDLER h, int code, const std::string& process, const std::string& object = "",
                               int16_t* last_code = nullptr) {
    // The request is 240 blanks with the header in front. The code goes over the last three of the
    // 15 header characters, so 237 gives "000240000044237". The process name has the 8 bytes from
    // 200 and the object the 32 from 208; longer names would run into the next field or lengthen
    // the request.
    std::string request(240, ' ');
    std::memcpy(request.data(), "000240000044000", 15);
    std::memcpy(request.data() + 12, std::to_string(code).c_str(), 3);
    request.replace(200, process.size(), process);
    request.replace(208, object.size(), object);
    g_new = true;
    std::vector<std::string> blocks;
    std::string first;
    auto* control = reinterpret_cast<CONTEXT_CONTROL*>(&g_context);  // the hook ignores it
    // The limit stops a handler that keeps answering 5. The largest walk here takes 401 calls. If
    // the limit is reached, *last_code is not set.
    for (int i = 0; i < 5000; ++i) {
      // A fresh block of zeros for each call: a byte the handler leaves unwritten shows as a zero,
      // not as a blank or as data of the previous block.
      std::vector<char> block(3000, 0);
      int16_t length = 0;
      const std::string& in = first.empty() ? request : first;
      int16_t r = h(control, in.data(), static_cast<int32_t>(in.size()), block.data(), &length);
      blocks.emplace_back(block.data(), static_cast<size_t>(length));
      // Only the first block is kept as the later request. The third call gets block one again,
      // not block two, so progress has to come from the context.
      if (first.empty()) first = blocks.back();
      if (r != 5) {
        if (last_code) *last_code = r;
        break;
      }
    }
    return blocks;
  }
  // Reads the i-th repeat of a field without its trailing blanks, so a blank field compares equal
  // to "". Zero bytes are not removed and make a comparison fail.
  static std::string field(const std::string& b, const WIRE_FIELD& f, int i = 0) {
    std::string s = b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  void two_subnets() {
    ZNET_SUBNET lo;
    lo.name = lo.ifname = "lo";
    lo.address = 0x7F000001;
    lo.mask = 0xFF000000;
    lo.type = 2;
    lo.mtu = 65536;  // more than the record's 16-bit field holds
    lo.state = 3;
    lo.groups = {0xE0000001, 0xE00000FB};
    // The second subnet starts as a copy of the first, so whatever must differ is set again, and
    // the multicast groups are cleared.
    ZNET_SUBNET eth = lo;
    eth.name = eth.ifname = "eth0";
    eth.address = 0xC0A80105;
    eth.mask = 0xFFFFFF00;
    eth.type = 1;
    eth.mtu = 1500;
    eth.state = 5;
    eth.groups.clear();
    g_host.subnets = {lo, eth};
  }
};

TEST_F(TcpipRequests, RoutesOfEveryProcessThenTheEndingBlock) {
  ZNET_ROUTE def;
  def.name = "ROUTE1";
  def.subnet = "eth0";
  def.gateway = 0xC0A80101;
  def.flags = 0x3;
  def.metric = 100;
  ZNET_ROUTE net;
  net.name = "ROUTE2";
  net.subnet = "eth0";
  net.destination = 0xC0A80100;
  net.mask = 0xFFFFFF00;
  net.flags = 0x1;
  net.refcnt = 2;
  ZNET_ROUTE hole = net;
  hole.name = "ROUTE3";
  hole.mask = 0xFF00FF00;
  hole.flags = 0x5;  // up, host
  g_host.routes = {def, net, hole};
  int16_t last = 0;
  auto blocks = run(KAVO_TCPIP_INFO_ROUTE_CMD, 237, "*", "*", &last);
  ASSERT_EQ(7u, blocks.size());  // three routes of each process, then the end
  EXPECT_EQ(3, last);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const std::string& b = blocks[i];
    ASSERT_EQ(static_cast<size_t>(L237::LENGTH), b.size());
    EXPECT_EQ('<', b.back());
    EXPECT_EQ('0', b[44]);
    // The ending block is blank from the resend offset up to, but not including, the closing "<".
    if (i == 6) {
      EXPECT_EQ(std::string(static_cast<size_t>(L237::LENGTH - 1 - L237::RESEND), ' '),
                b.substr(static_cast<size_t>(L237::RESEND), static_cast<size_t>(L237::LENGTH - 1 - L237::RESEND)));
      continue;
    }
    EXPECT_EQ(i < 3 ? "$ZTC0" : "$ZTC1", field(b, L237::PROCESS));
    // The routes start again with the second process: block 4 is ROUTE2 of $ZTC1, as 4 % 3 + 1 is
    // 2.
    EXPECT_EQ("ROUTE" + std::to_string(i % 3 + 1), field(b, L237::ROUTE));
  }
  const std::string& d = blocks[0];
  EXPECT_EQ("0.0.0.0", field(d, L237::DESTINATION));
  EXPECT_EQ("192.168.1.1", field(d, L237::GATEWAY_ADDRESS));
  EXPECT_EQ("F", field(d, L237::HOST_ROUTE));
  EXPECT_EQ("T", field(d, L237::GATEWAY));
  EXPECT_EQ("eth0", field(d, L237::SUBNET));
  EXPECT_EQ("04", field(d, L237::STATE_CODE));
  EXPECT_EQ("STARTED", field(d, L237::STATE));
  EXPECT_EQ("0000000000", field(d, L237::USERS));
  EXPECT_EQ("/0", field(d, L237::PREFIX));
  EXPECT_EQ("%h00000000", field(d, L237::MASK_HEX));
  EXPECT_EQ("00100", field(d, L237::METRIC));
  const std::string& n = blocks[1];
  EXPECT_EQ("192.168.1.0", field(n, L237::DESTINATION));
  EXPECT_EQ("/24", field(n, L237::PREFIX));
  EXPECT_EQ("%hFFFFFF00", field(n, L237::MASK_HEX));
  EXPECT_EQ("255.255.255.0", field(n, L237::MASK));
  EXPECT_EQ("0000000002", field(n, L237::USERS));
  const std::string& h = blocks[2];
  EXPECT_EQ("T", field(h, L237::HOST_ROUTE));
  EXPECT_EQ(" ", h.substr(static_cast<size_t>(L237::PREFIX.offset), 1));  // a mask with a hole
  EXPECT_EQ("255.0.255.0", field(h, L237::MASK));
}

TEST_F(TcpipRequests, ARouteWithoutStatusShowsUnknownAndNoUsers) {
  ZNET_ROUTE r;
  r.name = "ROUTE1";
  g_host.routes = {r};
  // One process only, because the reader below goes by the total number of exchanges and would
  // hide the routes of a second process from its first exchange on.
  g_processes = {"$ZTC0"};
  // The STATUS of a route that went away between the two commands.
  static ZNET_HOST without;
  // The copy is static because the reader is a lambda without captures, which cannot reach a local
  // of the test.
  without = g_host;
  without.routes.clear();
  // The exchange stub counts before it answers, so the first exchange sees 1 and finds the route,
  // and the second sees 2 and finds none.
  ZNET_SET_HOST_READER([](ZNET_HOST& host, int parts) { host = parts == ZNET_READ_ROUTES && g_exchanges > 1 ? without : g_host; });
  auto blocks = run(KAVO_TCPIP_INFO_ROUTE_CMD, 237, "$ZTC0", "*");
  ASSERT_EQ(2u, blocks.size());
  EXPECT_EQ("25", field(blocks[0], L237::STATE_CODE));
  EXPECT_EQ("UNKNOWN", field(blocks[0], L237::STATE));
  EXPECT_EQ("", field(blocks[0], L237::USERS));
}

// The blank object selects both subnets, which gives three blocks with the ending one. The pattern
// "ETH*" finds "eth0", so case does not count, and gives two.
TEST_F(TcpipRequests, SubnetsWithGroupsTypesAndState) {
  two_subnets();
  auto blocks = run(KAVO_TCPIP_INFO_SUBNET_CMD, 236, "$ZTC0", "");
  ASSERT_EQ(3u, blocks.size());
  const std::string& lo = blocks[0];
  ASSERT_EQ(static_cast<size_t>(L236::LENGTH), lo.size());
  EXPECT_EQ("lo", field(lo, L236::SUBNET));
  EXPECT_EQ("127.0.0.1", field(lo, L236::ADDRESS));
  EXPECT_EQ("%hFF000000", field(lo, L236::MASK_HEX));
  EXPECT_EQ("255.0.0.0", field(lo, L236::MASK));
  EXPECT_EQ("LOOP-BACK", field(lo, L236::TYPE));
  EXPECT_EQ("65536", field(lo, L236::MTU));
  EXPECT_EQ("", field(lo, L236::ATM_ADDRESS));
  EXPECT_EQ("", field(lo, L236::ATM_SELECTOR));
  EXPECT_EQ("04", field(lo, L236::GROUP_STATE_CODE, 0));
  EXPECT_EQ("224.0.0.1", field(lo, L236::GROUP_ADDRESS, 0));
  EXPECT_EQ("224.0.0.251", field(lo, L236::GROUP_ADDRESS, 1));
  // The loopback has two groups; the group entries after them stay blank in both address and state
  // code.
  EXPECT_EQ("", field(lo, L236::GROUP_ADDRESS, 2));
  EXPECT_EQ("", field(lo, L236::GROUP_STATE_CODE, 2));
  EXPECT_EQ("/8", field(lo, L236::PREFIX));
  EXPECT_EQ("STARTED", field(lo, L236::STATE));
  const std::string& eth = blocks[1];
  EXPECT_EQ("ETHERNET", field(eth, L236::TYPE));
  EXPECT_EQ("06", field(eth, L236::STATE_CODE));
  EXPECT_EQ("STOPPED", field(eth, L236::STATE));
  EXPECT_EQ("", field(eth, L236::GROUP_ADDRESS, 0));
  // A subnet pattern.
  EXPECT_EQ(2u, run(KAVO_TCPIP_INFO_SUBNET_CMD, 236, "$ZTC0", "ETH*").size());
}

TEST_F(TcpipRequests, ProcessInformationInBothRecordForms) {
  g_host.info.tcp_send = 16384;
  g_host.info.tcp_receive = 131072;
  g_host.info.udp_send = 212992;
  g_host.info.udp_receive = 212992;
  g_host.info.delay_acks = 1;
  g_host.info.ack_delay = 4;
  g_host.info.host_address = 0x0A000002;
  g_host.info.host_name = "buildhost";
  g_host.info.keepalive_idle = 7200;
  g_host.info.keepalive_interval = 75;
  g_host.info.keepalive_count = 9;
  g_host.info.ttl = 64;
  g_host.info.max_listen = 4096;
  g_processes = {"$ZTC0"};
  auto blocks = run(KAVO_TCPIP_INFO_PROCESS_CMD, 235, "$ZTC0");
  ASSERT_EQ(2u, blocks.size());
  const std::string& b = blocks[0];
  ASSERT_EQ(static_cast<size_t>(L235::LENGTH), b.size());
  EXPECT_EQ("$ZTC0", field(b, L235::PROCESS));
  EXPECT_EQ("0000016384", field(b, L235::TCP_SEND_BUFFER));
  EXPECT_EQ("0000131072", field(b, L235::TCP_RECEIVE_BUFFER));
  EXPECT_EQ("0000212992", field(b, L235::UDP_RECEIVE_BUFFER));
  EXPECT_EQ("T", field(b, L235::DELAY_ACKS));
  EXPECT_EQ("10.0.0.2", field(b, L235::HOST_ADDRESS));
  EXPECT_EQ("buildhost", field(b, L235::HOST_NAME));
  EXPECT_EQ("07200", field(b, L235::KEEPALIVE_IDLE));
  EXPECT_EQ("00075", field(b, L235::KEEPALIVE_INTERVAL));
  EXPECT_EQ("00009", field(b, L235::KEEPALIVE_COUNT));
  EXPECT_EQ("", field(b, L235::PROGRAM_FILE));
  EXPECT_EQ("", field(b, L235::TRACE_FILE));
  EXPECT_EQ("00064", field(b, L235::TTL));
  EXPECT_EQ("04096", field(b, L235::MAX_LISTEN_QUEUE));

  // The older record (16-bit sizes) gives the same block.
  std::vector<ZNET_RECORD> recs;
  // The sizes are lowered to what 16 bits can hold. With 131072 or 212992 the older record could
  // not carry the same values and the two blocks would differ.
  g_host.info.tcp_receive = 65535;
  g_host.info.udp_send = g_host.info.udp_receive = 8192;
  ASSERT_EQ(0, ZNET_TCPIP_RECORDS(g_host, 3, 17, "$ZTC0", "", false, recs));
  // The second call adds its record to the same vector: recs[0] is the newer form, recs[1] the
  // older.
  ASSERT_EQ(0, ZNET_TCPIP_RECORDS(g_host, 3, 17, "$ZTC0", "", true, recs));
  // The older record is copied into a larger zeroed area, so bytes read past its end are zeros.
  std::vector<char> older(190, 0);
  std::memcpy(older.data(), recs[1].data.data(), recs[1].data.size());
  std::string a(572, ' '), o(572, ' ');
  KAVO_TCPIP_INFO_PROCESS_LOAD(a.data(), "$ZTC0", 5, recs[0].data.data());
  KAVO_TCPIP_INFO_PROCESS_LOAD(o.data(), "$ZTC0", 5, older.data());
  EXPECT_EQ(a, o);
}

// Every fourth socket is UDP, so there are 300 TCP and 100 UDP ones, and each has a local port of
// its own. The number i is also in the foreign port, the state and the send queue, so a block can
// be checked by itself.
TEST_F(TcpipRequests, SocketsWithProtocolsAndStatesAcrossManyBlocks) {
  for (int i = 0; i < 400; ++i) {
    ZNET_SOCKET s;
    s.protocol = i % 4 == 3 ? 17 : 6;
    s.local = 0x7F000001;
    s.local_port = static_cast<uint16_t>(20000 + i);
    s.foreign = s.protocol == 6 ? 0x7F000001 : 0;
    s.foreign_port = static_cast<uint16_t>(s.protocol == 6 ? 30000 + i : 0);
    s.state = static_cast<int16_t>(i % 12);
    s.send_queue = static_cast<uint32_t>(i);
    s.inode = static_cast<uint64_t>(i);
    g_host.sockets.push_back(s);
  }
  g_processes = {"$ZTC0"};
  auto blocks = run(KAVO_TCPIP_STATUS_PROCESS_CMD, 238, "$ZTC0");
  ASSERT_EQ(401u, blocks.size());
  EXPECT_GT(g_exchanges, 10);  // continued replies
  std::map<std::string, int> seen;
  for (size_t i = 0; i + 1 < blocks.size(); ++i) {
    const std::string& b = blocks[i];
    ASSERT_EQ(static_cast<size_t>(L238::LENGTH), b.size());
    std::string port = field(b, L238::LOCAL_PORT);
    ++seen[field(b, L238::PROTOCOL) + port];
    // The port gives back the socket's number, so the order of the blocks does not matter. Port
    // 20025 is number 25: TCP, state 25 % 12 = 1, code "14", foreign port 30025.
    int n = std::stoi(port) - 20000;
    if (field(b, L238::PROTOCOL) == "UDP") {
      EXPECT_EQ("", field(b, L238::TCP_STATE_CODE));
      EXPECT_EQ("", field(b, L238::TCP_STATE));
      EXPECT_EQ("0.0.0.0", field(b, L238::FOREIGN_ADDRESS));
    } else {
      EXPECT_EQ("TCP", field(b, L238::PROTOCOL));
      char code[3];
      std::snprintf(code, sizeof code, "%02d", n % 12 + 13);
      EXPECT_EQ(code, field(b, L238::TCP_STATE_CODE));
      EXPECT_EQ(std::to_string(30000 + n), field(b, L238::FOREIGN_PORT));
    }
    EXPECT_EQ(std::stoi(field(b, L238::SEND_QUEUE)), n);
  }
  // 400 different keys, each seen once, show that no socket is lost or repeated where one reply
  // ends and the next begins.
  EXPECT_EQ(400u, seen.size());
  for (auto& [k, v] : seen) EXPECT_EQ(1, v) << k;
}

TEST_F(TcpipRequests, NoMatchingProcessGivesTheEndingBlockAtOnce) {
  auto blocks = run(KAVO_TCPIP_STATUS_PROCESS_CMD, 238, "$NONE");
  ASSERT_EQ(1u, blocks.size());
  // With no process name found there is nothing to ask, so the control point is not called.
  EXPECT_EQ(0, g_exchanges);
  EXPECT_EQ('0', blocks[0][44]);
  EXPECT_EQ(std::string(static_cast<size_t>(L238::LENGTH - 1 - 248), ' '), blocks[0].substr(248, L238::LENGTH - 1 - 248));
}

TEST_F(TcpipRequests, ASilentControlPointEndsEachProcessesWalk) {
  g_host.routes.resize(2);
  // Set after SetUp, this makes each exchange fail although the opens succeed.
  g_fail = FETIMEDOUT;
  int16_t last = 0;
  auto blocks = run(KAVO_TCPIP_INFO_ROUTE_CMD, 237, "*", "*", &last);
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ(3, last);
  EXPECT_EQ('0', blocks[0][44]);  // no error reply
  EXPECT_EQ(2, g_exchanges);      // one try per process
  EXPECT_EQ(2, g_closes);         // the open closed after each error
}

// A control point that does not take the open in time (a stopped one) is
// skipped as a silent one, without an error reply; one that cannot be
// opened at all leaves the open's error in the reply.
TEST_F(TcpipRequests, AnOpenNotTakenInTimeSkipsTheProcessWithoutAnErrorReply) {
  g_host.routes.resize(2);
  struct {
    int16_t error;
    bool error_reply;
  } cases[] = {{FETIMEDOUT, false}, {FENOSUCHDEV, true}};
  for (auto c : cases) {
    g_open_error = c.error;
    // Both cases run in one test without a new SetUp, so the count of opens starts again here.
    g_opens = 0;
    int16_t last = 0;
    auto blocks = run(KAVO_TCPIP_INFO_ROUTE_CMD, 237, "*", "*", &last);
    ASSERT_EQ(1u, blocks.size()) << c.error;
    EXPECT_EQ(3, last);
    // Byte 44 is the error indicator: "0" after the timeout, something else after the device
    // error. The walk goes on to the second process in both cases.
    EXPECT_EQ(c.error_reply, blocks[0][44] != '0') << c.error;
    EXPECT_EQ(2, g_opens) << c.error;  // each process tried
    EXPECT_EQ(0, g_exchanges);
  }
}

TEST_F(TcpipRequests, ANameThatCannotBeSentGetsTheErrorReply) {
  two_subnets();
  g_host.subnets[0].name = std::string(45, 'S');  // "$ZTC0." and 45 characters: 51
  g_processes = {"$ZTC0"};
  auto blocks = run(KAVO_TCPIP_INFO_SUBNET_CMD, 236, "$ZTC0", "*");
  // The error reply is the only block: the valid "eth0" gets none, and no ending block follows.
  ASSERT_EQ(1u, blocks.size());
  EXPECT_EQ('2', blocks[0][44]);
}

TEST(TcpipTexts, TablesAndDefaults) {
  struct {
    void (*fn)(int16_t, char*, int32_t);
    int16_t value;
    const char* text;
  } texts[] = {{KAVO_TCPIP_UT_ASCII_STATE, -1, "TOTAL"},          {KAVO_TCPIP_UT_ASCII_STATE, 9, "SUSPENDI"},
               {KAVO_TCPIP_UT_ASCII_STATE, 11, "UNKNOWN"},        {KAVO_TCPIP_UT_ASCII_TCP_STATE, 2, "SYNC-SEN"},
               {KAVO_TCPIP_UT_ASCII_TCP_STATE, 12, "UNKNOWN"},    {KAVO_TCPIP_UT_ASCII_PROTO, 17, "UDP"},
               {KAVO_TCPIP_UT_ASCII_PROTO, 1, "UNKNOWN"},         {KAVO_TCPIP_UT_ASCII_TYPE, 3, "X.25"},
               {KAVO_TCPIP_UT_ASCII_TYPE, 0, "UNKNOWN"}};
  for (auto t : texts) {
    char f[9];
    f[8] = 0;
    // The texts are cut or blank-filled to the 8 bytes given, hence "SUSPENDI" and "SYNC-SEN".
    t.fn(t.value, f, 8);
    std::string s(f, 8);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    EXPECT_EQ(t.text, s) << t.value;
  }
  char c[2];
  // The code of a state is its value plus one, as 10 gives "11". The total, -1, has "12", and a
  // value outside the table such as -5 has "25".
  KAVO_TCPIP_UT_ASCII_STATE_C(-1, c);
  EXPECT_EQ("12", std::string(c, 2));
  KAVO_TCPIP_UT_ASCII_STATE_C(10, c);
  EXPECT_EQ("11", std::string(c, 2));
  KAVO_TCPIP_UT_ASCII_STATE_C(-5, c);
  EXPECT_EQ("25", std::string(c, 2));
  // TCP states are numbered from "13", so 11 gives "24".
  KAVO_TCPIP_UT_ASCII_TCP_STATE_C(11, c);
  EXPECT_EQ("24", std::string(c, 2));
  char p[3];
  // A prefix of two digits fills all three bytes, leaving no room for a closing null; a shorter
  // one is blank-filled, as "/1 " for the single leading bit below.
  KAVO_TCPIP_UT_ASCII_CIDR(0xFFFFFFFF, p, 3);
  EXPECT_EQ("/32", std::string(p, 3));
  KAVO_TCPIP_UT_ASCII_CIDR(0x80000000, p, 3);
  EXPECT_EQ("/1 ", std::string(p, 3));
}

}  // namespace
