// The client's decoders of the TCP/IP status replies (235 to 238) and the
// EMS event replies (206, 380) on blocks of the real family: a test node
// started by kavo-server ($ZNET and the event distributor in it), the
// requests sent over loopback as the client frames them. Each decoded block
// is held field by field against its bytes as the layout places them, and
// its main fields against this host's own figures and the events the test
// logged. Runs alone: it starts the family.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The server's headers before any Qt header.
#include "core/tests/tcpip_test_client.h"
#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "server/wire/layouts/wire_layouts.h"
#include "wire/wire_header.h"

#include "client/net/kavo_status_replies.h"
#include "client/net/tests/status_columns.h"

namespace {

using namespace tcpiptest;
using namespace znettest;
using namespace statuscheck;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

long long proc_num(const std::string& path, int index = 0) {
  std::istringstream in(slurp(path));
  long long v = -1;
  for (int i = 0; i <= index; ++i) in >> v;
  return v;
}

// The test's own sockets on loopback: a listener, a connection to it with
// bytes waiting at the accepting end, and a UDP socket.
struct LOOPBACK_SOCKETS {
  int listener = -1, client = -1, accepted = -1, udp = -1;
  long long listen_port = -1, client_port = -1, udp_port = -1;
  static constexpr int kWaiting = 100;
  ~LOOPBACK_SOCKETS() {
    for (int fd : {listener, client, accepted, udp})
      if (fd >= 0) close(fd);
  }
  static long long port_of(int fd) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    return getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? ntohs(a.sin_port) : -1;
  }
  static int bound(int type) {
    int fd = socket(AF_INET, type, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return -1;
    }
    return fd;
  }
  bool open() {
    listener = bound(SOCK_STREAM);
    if (listener < 0 || ::listen(listener, 4) != 0) return false;
    listen_port = port_of(listener);
    client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(listen_port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
    accepted = accept(listener, nullptr, nullptr);
    client_port = port_of(client);
    const std::string bytes(kWaiting, 'x');
    if (accepted < 0 || write(client, bytes.data(), bytes.size()) != kWaiting) return false;
    pollfd p{accepted, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return false;
    udp = bound(SOCK_DGRAM);
    udp_port = port_of(udp);
    return udp >= 0;
  }
};

class StatusRepliesFamily : public ::testing::Test {
 protected:
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  std::string log, home;
  CLIENT client;

  void TearDown() override {
    client.drop();
    if (server.pid > 0) {
      EXPECT_TRUE(server.stop()) << "kavo-server did not end on SIGTERM\n" << slurp(log);
    }
  }

  void Start() {
    client.port = TEST_FREE_PORT();
    ASSERT_NE(client.port, 0);
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), client.port, log, home,
                           {"--conf", "interval 5"}),
              "");
  }

  // The walk of one TCP/IP request once a general server answers it (they
  // start after the main process; until then a request may get an error).
  WALK Walk(int code, const std::string& process) {
    auto until = Clock::now() + std::chrono::seconds(90);
    WALK w;
    do {
      w = client.walk(tcpip_request(code, process));
      if (w.ended && !w.error() && w.blocks.size() >= 2) return w;
      sleep_ms(1000);
    } while (Clock::now() < until);
    ADD_FAILURE() << code << " not answered: " << (w.blocks.empty() ? "no block" : w.blocks.back().substr(0, 200))
                  << "\n" << slurp(home);
    return w;
  }
};

TEST_F(StatusRepliesFamily, TcpipBlocksDecodeFieldByFieldAsThisHostHasThem) {
  node = std::make_unique<TestProcNode>("BACKEND cpu real\nBACKEND process real\n", "\\STAT1");
  // The test's own sockets on loopback: a listener with one connection
  // and a UDP socket.
  LOOPBACK_SOCKETS own;
  ASSERT_TRUE(own.open()) << "loopback sockets";
  Start();

  // 235: one process, this host's sysctl figures and name.
  WALK w = Walk(235, "$ZTC0");
  ASSERT_EQ(w.data().size(), 1u);
  const std::string b235 = w.data()[0];
  TKavoTcpipProcessInfo p = KavoDecode235(qb(b235));
  EXPECT_FALSE(p.Ending);
  EXPECT_TRUE(KavoDecode235(qb(w.blocks.back())).Ending);
  expect_field_by_field(b235, p, L235::LAYOUT, columns_235());
  EXPECT_EQ(s(p.Process), "$ZTC0");
  EXPECT_EQ(p.TcpSendBuffer, proc_num("/proc/sys/net/ipv4/tcp_wmem", 1));
  EXPECT_EQ(p.TcpReceiveBuffer, proc_num("/proc/sys/net/ipv4/tcp_rmem", 1));
  EXPECT_EQ(p.UdpSendBuffer, proc_num("/proc/sys/net/core/wmem_default"));
  EXPECT_EQ(p.UdpReceiveBuffer, proc_num("/proc/sys/net/core/rmem_default"));
  EXPECT_EQ(p.KeepAliveIdle, proc_num("/proc/sys/net/ipv4/tcp_keepalive_time"));
  EXPECT_EQ(p.KeepAliveInterval, proc_num("/proc/sys/net/ipv4/tcp_keepalive_intvl"));
  EXPECT_EQ(p.KeepAliveCount, proc_num("/proc/sys/net/ipv4/tcp_keepalive_probes"));
  EXPECT_EQ(p.Ttl, proc_num("/proc/sys/net/ipv4/ip_default_ttl"));
  EXPECT_EQ(p.MaxListenQueue, proc_num("/proc/sys/net/core/somaxconn"));
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(s(p.HostName), std::string(host).substr(0, 50));

  // 236: the loopback subnet among them, typed and sized as the host has it.
  w = Walk(236, "$ZTC0");
  bool loop = false;
  for (const std::string& b : w.data()) {
    TKavoTcpipSubnet n = KavoDecode236(qb(b));
    EXPECT_FALSE(n.Ending);
    expect_field_by_field<TKavoTcpipSubnet>(b, n, L236::LAYOUT, columns_236(),
                                            [](const TKavoTcpipSubnet& r) { return int(r.Groups.size()); });
    EXPECT_EQ(s(n.Process), "$ZTC0");
    if (n.Address != "127.0.0.1") continue;
    loop = true;
    EXPECT_EQ(s(n.Type), "LOOP-BACK");
    EXPECT_EQ(s(n.Mask), "255.0.0.0");
    EXPECT_EQ(s(n.MaskHex), "%hFF000000");
    EXPECT_EQ(s(n.Prefix), "/8");
    EXPECT_EQ(s(n.Subdevice), "lo");
    EXPECT_EQ(n.Mtu, proc_num("/sys/class/net/lo/mtu"));
  }
  EXPECT_TRUE(loop) << "no loopback subnet";
  EXPECT_TRUE(KavoDecode236(qb(w.blocks.back())).Ending);

  // 237: one block per route of the main table, in its order.
  w = Walk(237, "$ZTC0");
  std::vector<std::string> routes;
  {
    std::istringstream in(slurp("/proc/net/route"));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
      if (!trim(line).empty()) routes.push_back(line);
  }
  const std::vector<std::string> d237 = w.data();
  ASSERT_EQ(d237.size(), routes.size());
  for (size_t i = 0; i < routes.size(); ++i) {
    const std::string& b = d237[i];
    TKavoTcpipRoute r = KavoDecode237(qb(b));
    expect_field_by_field(b, r, L237::LAYOUT, columns_237());
    char iface[64];
    unsigned d = 0, g = 0, f = 0, m = 0;
    int ref = 0, use = 0, metric = 0;
    ASSERT_EQ(std::sscanf(routes[i].c_str(), "%63s %X %X %X %d %d %d %X", iface, &d, &g, &f, &ref, &use, &metric, &m), 8);
    auto dotted = [](unsigned a) {  // /proc/net/route holds addresses in host order of the bytes
      return std::to_string(a & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) + "." + std::to_string((a >> 16) & 0xFF) +
             "." + std::to_string(a >> 24);
    };
    EXPECT_EQ(s(r.Route), "ROUTE" + std::to_string(i + 1));
    EXPECT_EQ(s(r.Destination), dotted(d));
    EXPECT_EQ(s(r.GatewayAddress), dotted(g));
    EXPECT_EQ(s(r.Mask), dotted(m));
    EXPECT_EQ(r.Gateway, (f & 0x2) != 0);
    EXPECT_EQ(r.HostRoute, (f & 0x4) != 0);
    EXPECT_EQ(r.Metric, metric);
  }
  EXPECT_TRUE(KavoDecode237(qb(w.blocks.back())).Ending);

  // 238: the test's listener, its connected pair and the UDP socket.
  w = Walk(238, "$ZTC0");
  int listen = 0, pair = 0, udp = 0;
  for (const std::string& b : w.data()) {
    TKavoTcpipSocket k = KavoDecode238(qb(b));
    expect_field_by_field<TKavoTcpipSocket>(b, k, L238::LAYOUT, columns_238(),
                                            [](const TKavoTcpipSocket& r) { return int(r.Groups.size()); });
    EXPECT_EQ(s(k.Process), "$ZTC0");
    if (k.LocalAddress != "127.0.0.1") continue;
    if (k.Protocol == "TCP" && k.LocalPort == own.listen_port && k.ForeignPort == 0) {
      ++listen;
      EXPECT_EQ(s(k.TcpState), "LISTEN");
      EXPECT_EQ(s(k.ForeignAddress), "0.0.0.0");
      EXPECT_EQ(s(k.TcpStateCode), "14");
    }
    if (k.Protocol == "TCP" && ((k.LocalPort == own.client_port && k.ForeignPort == own.listen_port) ||
                                (k.LocalPort == own.listen_port && k.ForeignPort == own.client_port))) {
      ++pair;
      EXPECT_EQ(s(k.TcpState), "ESTAB");
      EXPECT_EQ(s(k.TcpStateCode), "17");
      // The bytes wait at the accepting end.
      EXPECT_EQ(k.ReceiveQueue, k.LocalPort == own.listen_port ? LOOPBACK_SOCKETS::kWaiting : 0);
      EXPECT_EQ(s(k.ForeignAddress), "127.0.0.1");
    }
    if (k.Protocol == "UDP" && k.LocalPort == own.udp_port) {
      ++udp;
      EXPECT_EQ(s(k.TcpState), "");
      EXPECT_EQ(s(k.TcpStateCode), "");
    }
  }
  EXPECT_EQ(listen, 1);
  EXPECT_EQ(pair, 2);
  EXPECT_EQ(udp, 1);
  EXPECT_TRUE(KavoDecode238(qb(w.blocks.back())).Ending);
}

// The local date-time digits of a moment some seconds ago.
std::string local_digits(int seconds_ago) {
  time_t t = time(nullptr) - seconds_ago;
  tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &lt);
  return buf;
}

// YYYY-MM-DD of local date-time digits.
std::string day(const std::string& digits) { return digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2); }

std::string pad(std::string t, size_t n) {
  t.resize(n, ' ');
  return t;
}

class EventRepliesFamily : public StatusRepliesFamily {
 protected:
  // One event request on the client's connection and every block that
  // answers it, up to the one that asks to be sent again or an error reply
  // (the general server may send blocks it computed ahead in frames of
  // their own).
  std::vector<std::string> Converse(int code, const std::string& since, const std::string& context) {
    std::string data = pad(since, 14) + pad("$0", 47);
    if (code == 380) data += pad("", 47);
    std::vector<std::string> all;
    if (!client.connect_now() || !send_all(client.sock, frame(request(code, data, context)))) return all;
    auto done = [&] {
      for (const std::string& k : all)
        if (k.size() > HS_FLAG_AIO && (k[HS_ERROR_INDICATOR] == '2' || k[HS_FLAG_AIO] == '1' ||
                                       k[HS_FLAG_AIO] == '2' || k[HS_FLAG_AIO] == '3'))
          return true;
      return false;
    };
    while (!done()) {
      std::string body;
      if (client.reader.next(&body, 30000) != GOT) break;
      for (const std::string& k : blocks_of(body)) all.push_back(k);
    }
    return all;
  }
  // The events of a request once a general server answers it with the
  // three the test logged.
  std::vector<std::string> Events(int code, const std::string& since) {
    auto until = Clock::now() + std::chrono::seconds(90);
    std::vector<std::string> b;
    for (int round = 0; Clock::now() < until; ++round) {
      b = Converse(code, since, "EVT-" + std::to_string(code) + "-" + std::to_string(round));
      if (b.size() >= 3 && b[0].size() > HS_ERROR_INDICATOR && b[0][HS_ERROR_INDICATOR] != '2') return b;
      client.drop();
      sleep_ms(1000);
    }
    ADD_FAILURE() << code << " brought no events: " << (b.empty() ? "no block" : b.back().substr(0, 200)) << "\n"
                  << slurp(home);
    return b;
  }
};

TEST_F(EventRepliesFamily, EventBlocksDecodeFieldByFieldAsTheyWereLogged) {
  node = std::make_unique<TestProcNode>("BACKEND cpu real\nBACKEND process real\nSET EMS-WAIT 4\n", "\\STAT2");
  node->add_program("$SYSTEM.SYSTEM.PROBE", KAVO_PROBE_PATH);
  const std::string since = local_digits(2);
  const std::string probe = std::string("'") + KAVO_PROBE_PATH + "'";
  // An unnamed program, one text with a control byte, and a named program
  // with emphasis and an action-needed token.
  ASSERT_EQ(0, node->run(probe + " event unnamed probe event > /dev/null"));
  ASSERT_EQ(0, node->run(probe + " event \"$(printf 'bell\\007here')\" > /dev/null"));
  ASSERT_EQ(0, node->run(std::string("'") + KAVO_RUN_PATH +
                         "' --name '$EVT' --wait '$SYSTEM.SYSTEM.PROBE' event --emphasis --action --ssid KAVO.12 "
                         "disk down > /dev/null"));
  Start();

  const std::vector<std::string> v2 = Events(380, since);
  ASSERT_GE(v2.size(), 3u);
  std::vector<TKavoEmsEvent> e;
  for (const std::string& b : v2) {
    TKavoEmsEvent k = KavoDecode380(qb(b));
    ASSERT_TRUE(k.HasEvent) << b.substr(0, 200);
    expect_field_by_field(b, k, L380::LAYOUT, columns_event(L380::LAYOUT));
    EXPECT_EQ(k.ErrorIndicator, QChar('3'));
    EXPECT_EQ(s(k.Info), "Reading record at " + s(k.Date) + " " + s(k.Time));
    EXPECT_EQ(s(k.System), "\\STAT2");
    // Logged after `since` and before now (a run across midnight has both days).
    EXPECT_TRUE(s(k.Date) == day(since) || s(k.Date) == day(local_digits(0))) << s(k.Date);
    e.push_back(k);
  }
  EXPECT_EQ(s(e[0].Text), "unnamed probe event");
  EXPECT_EQ(s(e[0].Process).substr(0, 2), "$:");
  EXPECT_EQ(s(e[0].Subsystem), "JQS.0.0");
  EXPECT_EQ(s(e[0].EventNumber), "000000");
  EXPECT_EQ(e[0].Kind, QChar('1'));
  EXPECT_EQ(e[0].ActionState, QChar('0'));
  EXPECT_EQ(s(e[1].Text), "bell~here");
  EXPECT_EQ(s(e[2].Text), "disk down");
  EXPECT_EQ(s(e[2].Process), "$EVT");
  EXPECT_EQ(s(e[2].Subsystem), "KAVO.12.0");
  EXPECT_EQ(e[2].Kind, QChar('3'));
  EXPECT_EQ(e[2].ActionState, QChar('1'));
  EXPECT_EQ(e[2].ActionId, 1);

  // 206: the same events in its layout, without the action fields.
  const std::vector<std::string> v1 = Events(206, since);
  ASSERT_GE(v1.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    TKavoEmsEvent k = KavoDecode206(qb(v1[i]));
    ASSERT_TRUE(k.HasEvent) << v1[i].substr(0, 200);
    expect_field_by_field(v1[i], k, L206::LAYOUT, columns_event(L206::LAYOUT));
    EXPECT_EQ(k.Text, e[i].Text) << i;
    EXPECT_EQ(k.Date, e[i].Date) << i;
    EXPECT_EQ(k.Time, e[i].Time) << i;
    EXPECT_EQ(k.System, e[i].System) << i;
    EXPECT_EQ(k.Process, e[i].Process) << i;
    EXPECT_EQ(k.Subsystem, e[i].Subsystem) << i;
    EXPECT_EQ(k.EventNumber, e[i].EventNumber) << i;
    EXPECT_EQ(k.Kind, e[i].Kind) << i;
    EXPECT_EQ(k.ActionId, -1);
  }
}

}  // namespace
