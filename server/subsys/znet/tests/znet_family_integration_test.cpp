// The TCP/IP status requests 235 to 238 on the real family: a test node
// started by kavo-server (which starts $ZNET before the main process), the
// requests sent over TCP on loopback as a client sends them and continued
// as a client continues them, the answers held against this host's own
// routes, addresses, sockets of the test and /proc/sys figures. Also a
// stopped control point, a pattern that matches no TCP/IP process, a name
// that cannot be sent, and the block lengths and flags against the request
// table; and the node's persistent processes kavo-server keeps, killed and
// started again. Runs alone (the family's collectors sample the whole host).
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/kavo_server.h"
#include "testing/proc_fixture.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_dispatch.h"
#include "wire/wire_header.h"

namespace {

using namespace tcpiptest;
using namespace znettest;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trim(std::string t) {
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

std::string field(const std::string& b, const WIRE_FIELD& f, int i = 0) {
  if (b.size() < static_cast<size_t>(f.at(i) + f.width)) return "<short>";
  return trim(b.substr(static_cast<size_t>(f.at(i)), static_cast<size_t>(f.width)));
}

std::string dotted(uint32_t a) {
  char t[16];
  std::snprintf(t, sizeof t, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return t;
}

int prefix_of(uint32_t mask) {
  int n = 0;
  while (n < 32 && (mask & (0x80000000u >> n))) ++n;
  return n;
}

// The family of a test node started the way people start it (kavo-server,
// which starts $ZNET first), stopped by SIGTERM to its process group.
class ZnetFamily : public ::testing::Test {
 protected:
  std::unique_ptr<TestProcNode> node;
  TEST_KAVO_SERVER server;
  std::string log, home;
  CLIENT client;

  void TearDown() override {
    client.drop();
    if (server.pid > 0) Stop();
  }

  // The node with conf lines of its own (and the family's clock scale);
  // true once the main process has started and a TCP/IP request is
  // answered by a general server.
  // files: the node's own files (path in the node folder, text) written
  // before the start; extra: more kavo-server arguments.
  void Start(const std::string& conf, double clock_scale = 1,
             const std::vector<std::pair<std::string, std::string>>& files = {},
             const std::vector<std::string>& extra = {}) {
    server.clock_scale = clock_scale;
    node = std::make_unique<TestProcNode>("BACKEND cpu real\nBACKEND process real\n" + conf, "\\ZNET1");
    for (const auto& [path, text] : files) node->write_file(path, text);
    client.port = TEST_FREE_PORT();
    ASSERT_NE(client.port, 0);
    log = node->root() + "/kavo-server.log";
    home = node->root() + "/log/home.txt";
    std::vector<std::string> args = {"--conf", "interval 5"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_EQ(server.start(KAVO_SERVER_SCRIPT, KAVO_BUILD_DIR, node->root(), client.port, log, home, args), "");
    ASSERT_GT(znet_pid(), 0) << "no $ZNET in the node\n" << slurp(log);
    // The general servers start after the main process: until one answers,
    // a queued request may get an error reply.
    auto until = Clock::now() + std::chrono::seconds(90);
    WALK w;
    do {
      w = client.walk(tcpip_request(235, "$ZTC0"));
      if (w.ended && !w.error() && w.blocks.size() == 2) return;
      sleep_ms(1000);
    } while (Clock::now() < until);
    FAIL() << "235 not answered: " << (w.blocks.empty() ? "no block" : w.blocks.back().substr(0, 200)) << "\n"
           << slurp(home);
  }

  void Stop() { EXPECT_TRUE(server.stop()) << "kavo-server did not end on SIGTERM\n" << slurp(log); }

  // The process of this name in the node (its launcher's process list); -1 none.
  pid_t pid_of(const std::string& process) {
    std::string out;
    node->run(std::string("'") + KAVO_PS_PATH + "' list", &out);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, name;
      long pid = 0;
      if (w >> cp >> name >> pid && name == process) return static_cast<pid_t>(pid);
    }
    return -1;
  }
  pid_t znet_pid() { return pid_of("$ZNET"); }
};

// Every block of a walk has the length, resend length, header flags and
// last bytes of its request code in the request table and its layout.
void expect_blocks_of_the_table(const WALK& w, int code, const WIRE_LAYOUT& layout) {
  const DISPATCH_ENTRY* e = DISPATCH_LOOKUP(code);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->block_length, layout.length) << code;
  ASSERT_EQ(e->resend_length, layout.resend) << code;
  ASSERT_TRUE(w.ended) << code;
  for (size_t i = 0; i < w.blocks.size(); ++i) {
    const std::string& b = w.blocks[i];
    SCOPED_TRACE("request " + std::to_string(code) + " block " + std::to_string(i));
    ASSERT_EQ(b.size(), static_cast<size_t>(e->block_length));
    EXPECT_EQ(b.substr(HS_MSG_LENGTH, 6), digits(e->block_length, 6));
    EXPECT_EQ(b.substr(HS_SUB_MSG_NBR, 6), digits(code, 6));
    EXPECT_EQ(b.substr(HS_HEADER_LENGTH, 6), "000200");
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), digits(e->resend_length, 6));
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0');
    EXPECT_EQ(b.back(), '<');
    bool last = i + 1 == w.blocks.size();
    // More follows after every block but the ending one.
    EXPECT_EQ(b[HS_FLAG_STREAM], last ? Const_kavo_stream_eof : Const_kavo_stream_more);
    EXPECT_EQ(b[HS_FLAG_FIRST_RESPONSE], i == 0 ? 'T' : 'F');
    if (last) {
      EXPECT_EQ(b[HS_FLAG_AIO], '0');
      EXPECT_TRUE(blank_data(b));
    }
  }
}

// ---- The host as the test reads it -------------------------------------------------------

struct HOST_ROUTE {
  std::string iface;
  uint32_t destination, gateway, mask;
  unsigned flags;
  int metric;
};

// /proc/net/route (the main table), in its order.
std::vector<HOST_ROUTE> proc_routes() {
  std::vector<HOST_ROUTE> out;
  std::istringstream in(slurp("/proc/net/route"));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    char iface[64];
    unsigned d, g, f, m;
    int ref, use, metric;
    if (std::sscanf(line.c_str(), "%63s %X %X %X %d %d %d %X", iface, &d, &g, &f, &ref, &use, &metric, &m) != 8)
      continue;
    out.push_back({iface, ntohl(d), ntohl(g), ntohl(m), f, metric});
  }
  return out;
}

// `ip -4 route` as (destination/prefix, gateway or "-") per line.
std::multiset<std::pair<std::string, std::string>> ip_routes(const TestProcNode& node) {
  std::string out;
  node.run("ip -4 route show table main 2>/dev/null", &out);
  std::multiset<std::pair<std::string, std::string>> r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string dest, word, gw = "-";
    if (!(w >> dest)) continue;
    if (dest == "default") dest = "0.0.0.0/0";
    if (dest.find('/') == std::string::npos) dest += "/32";
    while (w >> word)
      if (word == "via") w >> gw;
    r.insert({dest, gw});
  }
  return r;
}

// `ip -4 -o addr` as "address/prefix" per address.
std::multiset<std::string> ip_addresses(const TestProcNode& node) {
  std::string out;
  node.run("ip -4 -o addr show 2>/dev/null", &out);
  std::multiset<std::string> r;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream w(line);
    std::string word;
    while (w >> word)
      if (word == "inet" && w >> word) r.insert(word);
  }
  return r;
}

struct HOST_ADDRESS {
  std::string label;
  uint32_t address, mask;
  bool loopback;
};
std::vector<HOST_ADDRESS> host_addresses() {
  std::vector<HOST_ADDRESS> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    out.push_back({a->ifa_name, ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr),
                   a->ifa_netmask ? ntohl(reinterpret_cast<sockaddr_in*>(a->ifa_netmask)->sin_addr.s_addr) : 0,
                   (a->ifa_flags & IFF_LOOPBACK) != 0});
  }
  freeifaddrs(list);
  return out;
}

long long proc_num(const std::string& path, int n = 0) {
  std::istringstream in(slurp(path));
  long long v = 0;
  for (int i = 0; i <= n; ++i) in >> v;
  return v;
}

std::string number(long long v, int width) { return digits(static_cast<long>(v), width); }

// ---- Sockets of the test -------------------------------------------------------------------

struct FD {
  int fd = -1;
  explicit FD(int f = -1) : fd(f) {}
  FD(FD&& o) noexcept : fd(o.fd) { o.fd = -1; }
  FD& operator=(FD&& o) noexcept {
    std::swap(fd, o.fd);
    return *this;
  }
  ~FD() {
    if (fd >= 0) close(fd);
  }
};

uint16_t local_port(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

sockaddr_in loopback(uint16_t port = 0) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

FD bound(int type) {
  FD s(socket(AF_INET, type, 0));
  sockaddr_in a = loopback();
  if (s.fd >= 0 && bind(s.fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return FD();
  return s;
}

FD listener() {
  FD s = bound(SOCK_STREAM);
  if (s.fd >= 0 && listen(s.fd, 8) != 0) return FD();
  return s;
}

// The blocks of one TCP/IP process of a 238 walk, by "protocol local-port
// foreign-port" of the test's loopback sockets.
std::map<std::string, std::vector<std::string>> sockets_by_ports(const WALK& w, const std::string& process) {
  std::map<std::string, std::vector<std::string>> m;
  for (const std::string& b : w.data()) {
    if (field(b, L238::PROCESS) != process || field(b, L238::LOCAL_ADDRESS) != "127.0.0.1") continue;
    m[field(b, L238::PROTOCOL) + " " + std::to_string(std::stoi(field(b, L238::LOCAL_PORT))) + " " +
      std::to_string(std::stoi(field(b, L238::FOREIGN_PORT)))]
        .push_back(b);
  }
  return m;
}

uint32_t parse_dotted(const std::string& s) {
  in_addr a{};
  inet_pton(AF_INET, s.c_str(), &a);
  return ntohl(a.s_addr);
}

// The order the control point gives sockets: protocol, local address and
// port, foreign address and port.
std::tuple<int, uint32_t, int, uint32_t, int> socket_key(const std::string& b) {
  return {field(b, L238::PROTOCOL) == "TCP" ? 6 : 17, parse_dotted(field(b, L238::LOCAL_ADDRESS)),
          std::stoi(field(b, L238::LOCAL_PORT)), parse_dotted(field(b, L238::FOREIGN_ADDRESS)),
          std::stoi(field(b, L238::FOREIGN_PORT))};
}

// ---- Tests --------------------------------------------------------------------------------

// Two TCP/IP processes: $ZTC0 and one more of the node description.
const char kTwoProcesses[] = "SET NET-ADDRESS-ZTC1 127.0.0.1\n";

TEST_F(ZnetFamily, RoutesSubnetsAndProcessInformationAreThisHosts) {
  ASSERT_NO_FATAL_FAILURE(Start(kTwoProcesses));
  const std::vector<std::string> processes = {"$ZTC0", "$ZTC1"};

  // 237: one block per route of the kernel's table for each process, then
  // the ending block.
  const std::vector<HOST_ROUTE> routes = proc_routes();
  ASSERT_FALSE(routes.empty());
  WALK w = client.walk(tcpip_request(237, "*", "*"));
  ASSERT_TRUE(w.ended);
  ASSERT_FALSE(w.error()) << w.blocks.back().substr(0, 200);
  expect_blocks_of_the_table(w, 237, L237::LAYOUT);
  std::vector<std::string> d = w.data();
  ASSERT_EQ(d.size(), routes.size() * processes.size());
  const std::vector<HOST_ADDRESS> addresses = host_addresses();
  std::multiset<std::pair<std::string, std::string>> shown;
  for (size_t i = 0; i < d.size(); ++i) {
    const std::string& b = d[i];
    const HOST_ROUTE& r = routes[i % routes.size()];
    SCOPED_TRACE(b.substr(249));
    EXPECT_EQ(field(b, L237::PROCESS), processes[i / routes.size()]);
    EXPECT_EQ(field(b, L237::ROUTE), "ROUTE" + std::to_string(i % routes.size() + 1));
    EXPECT_EQ(field(b, L237::DESTINATION), dotted(r.destination));
    EXPECT_EQ(field(b, L237::GATEWAY_ADDRESS), dotted(r.gateway));
    EXPECT_EQ(field(b, L237::GATEWAY), (r.flags & 0x2) ? "T" : "F");
    EXPECT_EQ(field(b, L237::HOST_ROUTE), (r.flags & 0x4) ? "T" : "F");
    // The mask in its three forms.
    char hex[16];
    std::snprintf(hex, sizeof hex, "%%h%08X", r.mask);
    EXPECT_EQ(field(b, L237::PREFIX), "/" + std::to_string(prefix_of(r.mask)));
    EXPECT_EQ(field(b, L237::MASK_HEX), hex);
    EXPECT_EQ(field(b, L237::MASK), dotted(r.mask));
    EXPECT_EQ(field(b, L237::METRIC), number(r.metric, 5));
    // The subnet is an address label of the route's interface.
    std::set<std::string> labels;
    for (const HOST_ADDRESS& a : addresses)
      if (a.label.substr(0, a.label.find(':')) == r.iface) labels.insert(a.label);
    if (!labels.empty()) {
      EXPECT_EQ(labels.count(field(b, L237::SUBNET)), 1u) << field(b, L237::SUBNET);
    }
    // A route that is up is started; its users are the kernel's count.
    EXPECT_EQ(field(b, L237::STATE), (r.flags & 0x1) ? "STARTED" : "STOPPED");
    EXPECT_EQ(field(b, L237::STATE_CODE), (r.flags & 0x1) ? "04" : "06");
    EXPECT_EQ(field(b, L237::USERS).size(), 10u);
    if (i < routes.size())
      shown.insert({field(b, L237::DESTINATION) + field(b, L237::PREFIX),
                    (r.flags & 0x2) ? field(b, L237::GATEWAY_ADDRESS) : std::string("-")});
  }
  // What `ip -4 route` prints of the main table (when the host has ip).
  std::multiset<std::pair<std::string, std::string>> ip = ip_routes(*node);
  if (!ip.empty()) {
    EXPECT_EQ(shown, ip);
  }

  // 236: one block per IPv4 address for each process; the loop-back one
  // typed so; MTU and state from /sys/class/net.
  w = client.walk(tcpip_request(236, "*", "*"));
  ASSERT_TRUE(w.ended);
  ASSERT_FALSE(w.error()) << w.blocks.back().substr(0, 200);
  expect_blocks_of_the_table(w, 236, L236::LAYOUT);
  d = w.data();
  ASSERT_EQ(d.size(), addresses.size() * processes.size());
  bool loopback_seen = false;
  for (size_t i = 0; i < d.size(); ++i) {
    const std::string& b = d[i];
    const HOST_ADDRESS& a = addresses[i % addresses.size()];
    const std::string dev = a.label.substr(0, a.label.find(':'));
    SCOPED_TRACE(a.label);
    EXPECT_EQ(field(b, L236::PROCESS), processes[i / addresses.size()]);
    EXPECT_EQ(field(b, L236::SUBNET), a.label.substr(0, 8));
    EXPECT_EQ(field(b, L236::ADDRESS), dotted(a.address));
    EXPECT_EQ(field(b, L236::MASK), dotted(a.mask));
    EXPECT_EQ(field(b, L236::PREFIX), "/" + std::to_string(prefix_of(a.mask)));
    EXPECT_EQ(field(b, L236::SUBDEVICE), dev.substr(0, 8));
    if (a.loopback) {
      loopback_seen = true;
      EXPECT_EQ(field(b, L236::TYPE), "LOOP-BACK");
    } else if (proc_num("/sys/class/net/" + dev + "/type") == 1) {
      EXPECT_EQ(field(b, L236::TYPE), "ETHERNET");
    }
    EXPECT_EQ(field(b, L236::MTU), number(proc_num("/sys/class/net/" + dev + "/mtu"), 5));
    std::string oper = trim(slurp("/sys/class/net/" + dev + "/operstate"));
    oper.erase(oper.find_last_not_of("\n ") + 1);
    if (oper == "up" || (oper == "unknown" && a.loopback)) {
      EXPECT_EQ(field(b, L236::STATE), "STARTED");
      EXPECT_EQ(field(b, L236::STATE_CODE), "04");
    } else if (oper == "down") {
      EXPECT_EQ(field(b, L236::STATE), "STOPPED");
    }
  }
  EXPECT_TRUE(loopback_seen);
  // What `ip -4 addr` prints (when the host has ip).
  std::multiset<std::string> ip_addr = ip_addresses(*node), shown_addr;
  for (size_t i = 0; i < addresses.size(); ++i)
    shown_addr.insert(field(d[i], L236::ADDRESS) + field(d[i], L236::PREFIX));
  if (!ip_addr.empty()) {
    EXPECT_EQ(shown_addr, ip_addr);
  }

  // 235: one block per process with this host's keep-alive and buffer
  // figures as /proc/sys gives them.
  w = client.walk(tcpip_request(235, "*"));
  ASSERT_TRUE(w.ended);
  ASSERT_FALSE(w.error()) << w.blocks.back().substr(0, 200);
  expect_blocks_of_the_table(w, 235, L235::LAYOUT);
  d = w.data();
  ASSERT_EQ(d.size(), processes.size());
  char host[256] = {};
  gethostname(host, sizeof host - 1);
  for (size_t i = 0; i < d.size(); ++i) {
    const std::string& b = d[i];
    EXPECT_EQ(field(b, L235::PROCESS), processes[i]);
    EXPECT_EQ(field(b, L235::TCP_SEND_BUFFER), number(proc_num("/proc/sys/net/ipv4/tcp_wmem", 1), 10));
    EXPECT_EQ(field(b, L235::TCP_RECEIVE_BUFFER), number(proc_num("/proc/sys/net/ipv4/tcp_rmem", 1), 10));
    EXPECT_EQ(field(b, L235::UDP_SEND_BUFFER), number(proc_num("/proc/sys/net/core/wmem_default"), 10));
    EXPECT_EQ(field(b, L235::UDP_RECEIVE_BUFFER), number(proc_num("/proc/sys/net/core/rmem_default"), 10));
    EXPECT_EQ(field(b, L235::KEEPALIVE_IDLE), number(proc_num("/proc/sys/net/ipv4/tcp_keepalive_time"), 5));
    EXPECT_EQ(field(b, L235::KEEPALIVE_INTERVAL), number(proc_num("/proc/sys/net/ipv4/tcp_keepalive_intvl"), 5));
    EXPECT_EQ(field(b, L235::KEEPALIVE_COUNT), number(proc_num("/proc/sys/net/ipv4/tcp_keepalive_probes"), 5));
    EXPECT_EQ(field(b, L235::TTL), number(proc_num("/proc/sys/net/ipv4/ip_default_ttl"), 5));
    EXPECT_EQ(field(b, L235::MAX_LISTEN_QUEUE), number(proc_num("/proc/sys/net/core/somaxconn"), 5));
    EXPECT_EQ(field(b, L235::HOST_NAME), std::string(host).substr(0, 50));
  }

  // 238's blocks as well (the sockets' own checks are the next test's).
  w = client.walk(tcpip_request(238, "$ZTC1"));
  ASSERT_FALSE(w.error());
  expect_blocks_of_the_table(w, 238, L238::LAYOUT);
  for (const std::string& b : w.data()) EXPECT_EQ(field(b, L238::PROCESS), "$ZTC1");

  // A pattern that matches no TCP/IP process: the ending block at once, no
  // exchange with the control point (which would take its time limit if
  // it were asked and silent: the limit is 5 s).
  for (int code : {235, 236, 237, 238}) {
    w = client.walk(tcpip_request(code, "$NONE", "*"));
    ASSERT_TRUE(w.ended) << code;
    EXPECT_FALSE(w.error()) << code;
    EXPECT_EQ(w.blocks.size(), 1u) << code;
    EXPECT_TRUE(blank_data(w.blocks.back())) << code;
  }
}

TEST_F(ZnetFamily, SocketsOfTheTestComeOnceInOrderAcrossContinuations) {
  ASSERT_NO_FATAL_FAILURE(Start(""));
  // A listening socket, a connected pair on loopback with bytes waiting at
  // the accepting end, and a UDP socket.
  FD lsn = listener();
  ASSERT_GE(lsn.fd, 0);
  const uint16_t lport = local_port(lsn.fd);
  FD cli(socket(AF_INET, SOCK_STREAM, 0));
  sockaddr_in to = loopback(lport);
  ASSERT_EQ(0, connect(cli.fd, reinterpret_cast<sockaddr*>(&to), sizeof to));
  FD acc(accept(lsn.fd, nullptr, nullptr));
  ASSERT_GE(acc.fd, 0);
  const uint16_t cport = local_port(cli.fd);
  const std::string bytes(100, 'x');
  ASSERT_EQ(write(cli.fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  pollfd p{acc.fd, POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 10000));
  FD udp = bound(SOCK_DGRAM);
  ASSERT_GE(udp.fd, 0);
  const uint16_t uport = local_port(udp.fd);

  // A few hundred more, so that the answer takes many replies of the
  // control point and many frames of the general server.
  std::vector<FD> many;
  std::set<std::string> wanted;
  for (int i = 0; i < 300; ++i) {
    many.push_back(i % 3 == 2 ? bound(SOCK_DGRAM) : listener());
    ASSERT_GE(many.back().fd, 0) << i;
    wanted.insert(std::string(i % 3 == 2 ? "UDP " : "TCP ") + std::to_string(local_port(many.back().fd)) + " 0");
  }

  WALK w = client.walk(tcpip_request(238, "$ZTC0"));
  ASSERT_TRUE(w.ended);
  ASSERT_FALSE(w.error()) << w.blocks.back().substr(0, 200);
  expect_blocks_of_the_table(w, 238, L238::LAYOUT);
  EXPECT_GT(w.continuations, 0) << "one frame held every socket";
  const std::vector<std::string> d = w.data();
  ASSERT_GE(d.size(), 303u);
  // In the control point's order, every block of $ZTC0.
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(field(d[i], L238::PROCESS), "$ZTC0");
    if (i > 0) {
      EXPECT_LE(socket_key(d[i - 1]), socket_key(d[i])) << i << "\n" << d[i - 1].substr(249, 60) << "\n"
                                                        << d[i].substr(249, 60);
    }
  }
  std::map<std::string, std::vector<std::string>> m = sockets_by_ports(w, "$ZTC0");
  for (const std::string& k : wanted) EXPECT_EQ(m[k].size(), 1u) << k;

  const std::string L = std::to_string(lport), C = std::to_string(cport), U = std::to_string(uport);
  ASSERT_EQ(m["TCP " + L + " 0"].size(), 1u);
  const std::string& ls = m["TCP " + L + " 0"][0];
  EXPECT_EQ(field(ls, L238::FOREIGN_ADDRESS), "0.0.0.0");
  EXPECT_EQ(field(ls, L238::TCP_STATE), "LISTEN");
  EXPECT_EQ(field(ls, L238::TCP_STATE_CODE), "14");
  // Every socket of the host with the ports, should more than one come.
  auto seen = [](const std::vector<std::string>& socks) {
    std::string t;
    for (const std::string& b : socks)
      t += "\n  foreign " + field(b, L238::FOREIGN_ADDRESS) + ", " + field(b, L238::TCP_STATE) + " (" +
           field(b, L238::TCP_STATE_CODE) + "), queues " + field(b, L238::RECEIVE_QUEUE) + " / " +
           field(b, L238::SEND_QUEUE);
    return t;
  };
  ASSERT_EQ(m["TCP " + C + " " + L].size(), 1u) << seen(m["TCP " + C + " " + L]);
  const std::string& cs = m["TCP " + C + " " + L][0];
  EXPECT_EQ(field(cs, L238::FOREIGN_ADDRESS), "127.0.0.1");
  EXPECT_EQ(field(cs, L238::TCP_STATE), "ESTAB");
  EXPECT_EQ(field(cs, L238::TCP_STATE_CODE), "17");
  ASSERT_EQ(m["TCP " + L + " " + C].size(), 1u);
  const std::string& as = m["TCP " + L + " " + C][0];
  EXPECT_EQ(field(as, L238::TCP_STATE), "ESTAB");
  EXPECT_EQ(field(as, L238::RECEIVE_QUEUE), number(static_cast<long long>(bytes.size()), 10));
  EXPECT_EQ(field(as, L238::SEND_QUEUE), number(0, 10));
  ASSERT_EQ(m["UDP " + U + " 0"].size(), 1u);
  const std::string& us = m["UDP " + U + " 0"][0];
  EXPECT_EQ(field(us, L238::PROTOCOL), "UDP");
  EXPECT_EQ(field(us, L238::TCP_STATE_CODE), "");
  EXPECT_EQ(field(us, L238::TCP_STATE), "");
  EXPECT_EQ(field(us, L238::FOREIGN_ADDRESS), "0.0.0.0");
  // No Linux counterpart: the queue figures of the subsystem read 0.
  EXPECT_EQ(field(us, L238::PCB_QUEUE), number(0, 10));
}

// $ZNET stopped (SIGSTOP) once in the middle of a walk, once before a
// walk: the time limit ends each process's walk, the request ends with its
// ending block and no error reply; going again, it answers the next one.
TEST_F(ZnetFamily, AStoppedControlPointEndsTheWalkWithoutAnErrorReply) {
  // The exchange's limits (5 s of the node clock) are what is waited out
  // here: the node clock runs four times as fast, no figure is a rate.
  constexpr double kScale = 4;
  ASSERT_NO_FATAL_FAILURE(Start(kTwoProcesses, kScale));
  const pid_t znet = znet_pid();
  ASSERT_GT(znet, 0);
  // More sockets than the general server computes ahead of the client (a
  // reply and three more, about 28 blocks each), so that the walk needs
  // the control point again after its first frame.
  std::vector<FD> many;
  for (int i = 0; i < 300; ++i) {
    many.push_back(listener());
    ASSERT_GE(many.back().fd, 0) << i;
  }
  bool stopped = false;
  WALK w = client.walk(tcpip_request(238, "*"), 60000, [&](int frames) {
    if (frames == 1 && !stopped) stopped = kill(znet, SIGSTOP) == 0;
  });
  kill(znet, SIGCONT);
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(w.ended);
  EXPECT_FALSE(w.error()) << w.blocks.back().substr(0, 200);
  EXPECT_TRUE(blank_data(w.blocks.back()));
  const std::vector<std::string> d = w.data();
  EXPECT_GT(d.size(), 0u);
  EXPECT_LT(d.size(), 300u) << "the walk of $ZTC0 went on after the stop";
  for (const std::string& b : d) EXPECT_EQ(field(b, L238::PROCESS), "$ZTC0");
  // $ZTC0's exchange and $ZTC1's open each waited out their limit.
  EXPECT_GE(w.seconds, 9.0 / kScale);
  EXPECT_LT(w.seconds, 60.0);

  // Stopped before the request: the open is not taken in time.
  ASSERT_EQ(0, kill(znet, SIGSTOP));
  w = client.walk(tcpip_request(238, "$ZTC0"), 60000);
  const double stopped_s = w.seconds;
  kill(znet, SIGCONT);
  ASSERT_TRUE(w.ended);
  EXPECT_FALSE(w.error()) << w.blocks.back().substr(0, 200);
  EXPECT_EQ(w.blocks.size(), 1u);
  EXPECT_TRUE(blank_data(w.blocks.back()));
  EXPECT_GE(stopped_s, 4.5 / kScale) << "the walk ended before the time limit";
  EXPECT_LT(stopped_s, 45.0);

  // Going again, the control point answers the next request (the open was
  // made again after the error).
  auto until = Clock::now() + std::chrono::seconds(30);
  do {
    w = client.walk(tcpip_request(235, "$ZTC0"));
    if (w.ended && !w.error() && w.data().size() == 1) break;
    sleep_ms(500);
  } while (Clock::now() < until);
  ASSERT_EQ(w.data().size(), 1u) << (w.blocks.empty() ? "" : w.blocks.back().substr(0, 200));
  EXPECT_EQ(field(w.data()[0], L235::PROCESS), "$ZTC0");

  // Killed, the control point is started again by kavo-server and answers.
  ASSERT_EQ(0, kill(znet, SIGKILL));
  pid_t again = -1;
  for (auto t = Clock::now() + std::chrono::seconds(30); Clock::now() < t && (again < 0 || again == znet);) {
    sleep_ms(200);
    again = znet_pid();
  }
  ASSERT_GT(again, 0) << "no $ZNET after its death\n" << slurp(log);
  ASSERT_NE(again, znet) << slurp(log);
  until = Clock::now() + std::chrono::seconds(30);
  do {
    w = client.walk(tcpip_request(235, "$ZTC0"));
    if (w.ended && !w.error() && w.data().size() == 1) break;
    sleep_ms(500);
  } while (Clock::now() < until);
  EXPECT_EQ(w.data().size(), 1u) << (w.blocks.empty() ? "" : w.blocks.back().substr(0, 200));
  // Nothing of the node outlives the stop.
  Stop();
  std::vector<pid_t> left;
  for (auto t = Clock::now() + std::chrono::seconds(10); Clock::now() < t;) {
    left = TEST_NODE_PIDS(node->root());
    if (left.empty()) break;
    sleep_ms(200);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the node left";
}

// The node's persistent processes started by kavo-server (the spooler's
// supervisor, the Expand manager, the FTP service, the session server)
// killed with SIGKILL one after the other while a client asks 201 every half
// second: each is started again under its name within a second or so (the
// first wait of its keeper, real time: kavo-server runs on the host's
// clock), the main process answers all along, and nothing of the node
// outlives the stop.
TEST_F(ZnetFamily, TheNodesPersistentProcessesKilledAreStartedAgain) {
  uint16_t ftp_port = TEST_FREE_PORT();
  ASSERT_NE(ftp_port, 0);
  ASSERT_NO_FATAL_FAILURE(Start("REMOTE-NODE 2 \\ZNET2\n", 4,
                                {{"spool/spooler.conf", "SUPERVISOR $SPLS STANDARD\nCOLLECTOR $SPLS $S 1000\n"},
                                 {"expand/network",
                                  "PATH $PZN2 LDEV 100 NODE \\ZNET2\n"
                                  "LINE $LZN21 PATH $PZN2 LDEV 101 KIND CSM RATE 20 20\n"}},
                                {"--jqtcp", "--ftp-port", std::to_string(ftp_port)}));
  const std::vector<std::string> names = {"$SPLS", "$ZEXP", "$ZFTP", "$JQT"};
  for (const std::string& n : names) ASSERT_GT(pid_of(n), 0) << n << " does not run\n" << slurp(log);
  // The Expand manager's start time as the main process last had it from
  // $ZEXP through $ZNET (349's first reply; blank before its first pass).
  auto manager_started = [&] {
    CLIENT c;
    c.port = client.port;
    std::string r = request(349, "", "EXPAND-TEST");
    r.pop_back();
    r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
    WALK w = c.walk(r, 30000, nullptr, [](const std::string&) { return true; });
    for (const std::string& b : w.blocks)
      if (b.size() >= static_cast<size_t>(L349::STARTED.offset + L349::STARTED.width)) {
        std::string t = b.substr(static_cast<size_t>(L349::STARTED.offset), static_cast<size_t>(L349::STARTED.width));
        if (t.find_first_not_of(' ') != std::string::npos) return t;
      }
    return std::string();
  };
  std::string started;
  for (auto t = Clock::now() + std::chrono::seconds(30); Clock::now() < t && started.empty();) {
    started = manager_started();
    if (started.empty()) sleep_ms(500);
  }
  ASSERT_FALSE(started.empty()) << "no figures of $ZEXP\n" << slurp(log);

  // The client: 201 on a connection of its own every half second; a
  // connection the server closed is made again, as clients do.
  std::atomic<bool> done{false};
  std::atomic<int> asked{0}, unanswered{0};
  std::atomic<int64_t> longest_ms{0};
  std::thread asker([&] {
    CLIENT c;
    c.port = client.port;
    while (!done) {
      auto t0 = Clock::now();
      WALK w = c.walk(request(201, std::string(40, ' ')), 30000, nullptr, [](const std::string&) { return true; });
      auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
      ++asked;
      if (w.blocks.empty() || w.error() || w.blocks[0].size() <= 200) ++unanswered;
      if (ms > longest_ms) longest_ms = ms;
      sleep_ms(500);
    }
  });

  for (const std::string& n : names) {
    pid_t victim = pid_of(n);
    ASSERT_GT(victim, 0) << n << "\n" << slurp(log);
    ASSERT_EQ(0, kill(victim, SIGKILL)) << n;
    // Its keeper waits 1 s before the new start; 30 s is room for a busy host.
    pid_t again = -1;
    for (auto t = Clock::now() + std::chrono::seconds(30); Clock::now() < t && (again < 0 || again == victim);) {
      sleep_ms(200);
      again = pid_of(n);
    }
    EXPECT_GT(again, 0) << n << " was not started again\n" << slurp(log);
    EXPECT_NE(again, victim) << n << "\n" << slurp(log);
    EXPECT_NE(slurp(log).find("kavo-server: " + n + " ended"), std::string::npos) << slurp(log);
  }
  // Each new one stays: none ends again soon after its start.
  sleep_ms(3000);
  for (const std::string& n : names) EXPECT_GT(pid_of(n), 0) << n << " ended again\n" << slurp(log);
  // $ZNET forwards to the new $ZEXP (its open of the one that was killed
  // made again): the figures are the new manager's.
  std::string again = started;
  for (auto t = Clock::now() + std::chrono::seconds(40); Clock::now() < t && (again == started || again.empty());) {
    sleep_ms(1000);
    again = manager_started();
  }
  EXPECT_NE(again, started) << "the figures of the $ZEXP that was killed\n" << slurp(log);
  EXPECT_FALSE(again.empty()) << slurp(log);
  done = true;
  asker.join();
  EXPECT_GT(asked, 5);
  EXPECT_EQ(unanswered, 0);
  EXPECT_LT(longest_ms, 10000) << "the main process stopped answering for a while";

  // Nothing of the node outlives the stop.
  Stop();
  std::vector<pid_t> left;
  for (auto t = Clock::now() + std::chrono::seconds(10); Clock::now() < t;) {
    left = TEST_NODE_PIDS(node->root());
    if (left.empty()) break;
    sleep_ms(200);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the node left";
}

}  // namespace
