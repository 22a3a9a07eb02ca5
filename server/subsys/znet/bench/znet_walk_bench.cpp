// A full walk of request 238 (every IPv4 socket of this host) on the real
// family beside `ss -tanu`, in one run: the family of a test node with $ZNET
// (60-second intervals on the real clock, so that the collectors sample
// rarely), the host brought to about N IPv4 sockets with connected pairs on
// loopback, then some rounds of: the walk over one connection as a client
// continues it, its CPU time in every process of the node (the main
// process, the general servers, the collectors, $ZNET) from
// /proc/<pid>/schedstat, the same over an idle span of the same length
// (what the family spends anyway), and one `ss -tanu` run, its CPU time
// from wait4. Prints one line per round (round 0, the family's first walk,
// left out of the medians) and the medians.
//
// Usage: znet_walk_bench [sockets] [rounds]   (default 1000 5)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "subsys/znet/tests/znet_walk_client.h"
#include "testing/proc_fixture.h"

namespace {

using namespace znettest;

long long run_ns(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = 0;
  in >> ns;
  return ns;
}

std::string comm(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string c;
  std::getline(in, c);
  return c;
}

// Run time of every process of the node so far, by pid.
using CPU = std::map<pid_t, long long>;
CPU node_cpu(const std::string& root) {
  CPU c;
  for (pid_t p : TEST_NODE_PIDS(root)) c[p] = run_ns(p);
  return c;
}

// Run time between two samples: of the family (a process started meanwhile
// counts whole, one that ended is left out), and of $ZNET alone; ms.
struct SPENT {
  double family = 0, znet = 0;
};
SPENT spent(const CPU& a, const CPU& b) {
  SPENT s;
  for (const auto& [p, ns] : b) {
    auto at = a.find(p);
    double ms = (ns - (at == a.end() ? 0 : at->second)) / 1e6;
    s.family += ms;
    if (comm(p) == "ZNET") s.znet += ms;
  }
  return s;
}

int host_ipv4_sockets() {
  int n = 0;
  for (const char* f : {"/proc/net/tcp", "/proc/net/udp"}) {
    std::ifstream in(f);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) ++n;
  }
  return n;
}

// One `ss -tanu` run, output thrown away: its CPU time (ns) from wait4.
long long ss_ns() {
  pid_t pid = fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("ss", "ss", "-tanu", static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  rusage ru{};
  if (wait4(pid, &st, 0, &ru) != pid || !WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
  auto ns = [](const timeval& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_usec * 1000LL; };
  return ns(ru.ru_utime) + ns(ru.ru_stime);
}

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int target = argc > 1 ? std::atoi(argv[1]) : 1000;
  // The sockets of the benchmark are descriptors of its own.
  rlimit nofile{};
  getrlimit(RLIMIT_NOFILE, &nofile);
  nofile.rlim_cur = nofile.rlim_max;
  setrlimit(RLIMIT_NOFILE, &nofile);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  TestProcNode node("BACKEND cpu real\nBACKEND process real\n");
  node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
  node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
  node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
  node.add_program("$SYSTEM.SYSTEM.ZNET", KAVO_ZNET_PATH);
  CLIENT client;
  client.port = TEST_FREE_PORT();
  const std::string home = node.root() + "/home.txt";
  if (!node.start_kavo(KAVO_RUN_PATH, client.port, home, "interval 60\n", 1)) {
    std::fprintf(stderr, "the family did not start\n");
    return 1;
  }
  // Connected pairs on loopback until the host has about `target` IPv4 sockets.
  std::vector<int> fds;
  int lsn = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t al = sizeof a;
  if (bind(lsn, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lsn, 128) != 0 ||
      getsockname(lsn, reinterpret_cast<sockaddr*>(&a), &al) != 0) {
    std::perror("listen");
    return 1;
  }
  for (int have = host_ipv4_sockets(); have < target; have += 2) {
    int c = socket(AF_INET, SOCK_STREAM, 0);
    if (c < 0 || connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      std::perror("connect");
      break;
    }
    int s = accept(lsn, nullptr, nullptr);
    fds.push_back(c);
    fds.push_back(s);
  }
  // Until a general server answers.
  auto until = Clock::now() + std::chrono::seconds(90);
  while (Clock::now() < until) {
    WALK w = client.walk(tcpip_request(235, "$ZTC0"));
    if (w.ended && !w.error() && w.blocks.size() == 2) break;
    sleep_ms(1000);
  }
  std::printf("host IPv4 sockets %d\n", host_ipv4_sockets());
  std::printf("%-6s %7s %8s %10s %10s %10s %8s %8s\n", "round", "blocks", "wall_s", "family_ms", "idle_ms",
              "znet_ms", "ss_ms", "ratio");
  std::vector<double> fam, znet, ss, ratio;
  // Round 0 is the first walk of the family (a general server may start
  // for it): shown, not in the medians.
  for (int r = 0; r <= rounds; ++r) {
    CPU c0 = node_cpu(node.root());
    auto t0 = Clock::now();
    WALK w = client.walk(tcpip_request(238, "$ZTC0"));
    double wall = seconds_since(t0);
    CPU c1 = node_cpu(node.root());
    if (!w.ended || w.error()) {
      std::fprintf(stderr, "the walk did not end\n");
      return 1;
    }
    // What the family spends anyway over as long a span.
    sleep_ms(static_cast<int>(wall * 1000));
    CPU c2 = node_cpu(node.root());
    long long s = ss_ns();
    SPENT walk = spent(c0, c1), idle = spent(c1, c2);
    double s_ms = s / 1e6;
    double walk_ms = std::max(0.0, walk.family - idle.family);
    std::printf("%-6d %7zu %8.3f %10.2f %10.2f %10.2f %8.2f %8.2f\n", r, w.data().size(), wall, walk.family,
                idle.family, walk.znet, s_ms, s_ms > 0 ? walk_ms / s_ms : -1);
    if (r == 0) continue;
    fam.push_back(walk_ms);
    znet.push_back(walk.znet);
    ss.push_back(s_ms);
    ratio.push_back(s_ms > 0 ? walk_ms / s_ms : -1);
    sleep_ms(500);
  }
  std::printf("median: walk %.2f ms CPU in the family (idle span taken off; $ZNET %.2f ms), ss -tanu %.2f ms: %.2fx\n",
              median(fam), median(znet), median(ss), median(ratio));
  for (int fd : fds) close(fd);
  close(lsn);
  return 0;
}
