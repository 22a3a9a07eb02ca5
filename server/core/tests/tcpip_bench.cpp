// Round trips of a direct request (one the connection task answers itself)
// to the real server on loopback, with 1 and with 50 clients at once:
// requests per second, median and 99th-percentile round trip, and the main
// process's CPU time per request (its schedstat run time over the run, which
// the host's other load moves little).
// Beside it, in the same run and on the same cores, the yardstick: a bare
// epoll server that answers each request with the reply the real server
// gave, once with the same 1-centisecond pause before each send (row
// "bare"), once at once (row "bare now", one client): what any server pays
// on this host for the same road.
//   tcpip_bench [seconds per run, default 10] [request code, default 384]
// KAVO_BENCH_JQKAVO=<file> runs that build of the server instead (to set an
// older one beside this one).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>

#include "core/tests/tcpip_test_client.h"
#include "testing/proc_fixture.h"

using namespace tcpiptest;

namespace {

// The family's main process: the node's JQKAVO whose parent is not one of
// the family (the launcher leaves it to init).
pid_t MAIN_PID(const std::string& root, const std::string& exe_path) {
  std::vector<pid_t> pids = TEST_NODE_PIDS(root);
  for (pid_t pid : pids) {
    char exe[4096];
    ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof exe - 1);
    if (n <= 0) continue;
    exe[n] = 0;
    if (std::string(exe) != exe_path) continue;
    std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(st, line);
    size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos) continue;
    std::istringstream rest(line.substr(close_paren + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (std::find(pids.begin(), pids.end(), ppid) == pids.end()) return pid;
  }
  return 0;
}

// Nanoseconds the process has run on a CPU (all its threads).
unsigned long long RUN_NS(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  unsigned long long ns = 0;
  f >> ns;
  return ns;
}

// The bare server: one thread, one epoll set, level-triggered; each whole
// request frame gets `reply` after `pause_us`, in the order they came. Runs
// in a child until it is killed; the child's pid, or -1.
pid_t BARE_SERVER(uint16_t port, const std::string& reply, long pause_us) {
  int ls = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(ls, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(ls, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(ls, 128) != 0) {
    close(ls);
    return -1;
  }
  pid_t pid = fork();
  if (pid != 0) {
    close(ls);
    return pid;
  }
  struct CONN {
    std::string in;
    std::vector<timespec> due;  // one per whole request, oldest first
  };
  std::map<int, CONN> conns;
  int ep = epoll_create1(0);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = ls;
  epoll_ctl(ep, EPOLL_CTL_ADD, ls, &ev);
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
  };
  auto ns = [](const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; };
  epoll_event got[64];
  for (;;) {
    long long first = -1;
    for (auto& [fd, c] : conns)
      if (!c.due.empty() && (first < 0 || ns(c.due.front()) < first)) first = ns(c.due.front());
    timespec wait{};
    timespec* waitp = nullptr;
    if (first >= 0) {
      long long left = std::max(0LL, first - ns(now()));
      wait.tv_sec = static_cast<time_t>(left / 1000000000LL);
      wait.tv_nsec = static_cast<long>(left % 1000000000LL);
      waitp = &wait;
    }
    int n = epoll_pwait2(ep, got, 64, waitp, nullptr);
    for (int i = 0; i < n; ++i) {
      int fd = got[i].data.fd;
      if (fd == ls) {
        int s = accept(ls, nullptr, nullptr);
        if (s < 0) continue;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        fcntl(s, F_SETFL, O_NONBLOCK);
        ev.events = EPOLLIN;
        ev.data.fd = s;
        epoll_ctl(ep, EPOLL_CTL_ADD, s, &ev);
        conns[s];
        continue;
      }
      char buf[65536];
      ssize_t r = recv(fd, buf, sizeof buf, 0);
      if (r <= 0) {
        if (r < 0 && errno == EAGAIN) continue;
        close(fd);
        conns.erase(fd);
        continue;
      }
      CONN& c = conns[fd];
      c.in.append(buf, static_cast<size_t>(r));
      while (c.in.size() >= 6) {
        long len = std::strtol(c.in.substr(0, 6).c_str(), nullptr, 10);
        if (len < 6 || c.in.size() < static_cast<size_t>(len)) break;
        c.in.erase(0, static_cast<size_t>(len));
        long long at = ns(now()) + pause_us * 1000LL;
        c.due.push_back(timespec{static_cast<time_t>(at / 1000000000LL), static_cast<long>(at % 1000000000LL)});
      }
    }
    const long long t = ns(now());
    for (auto& [fd, c] : conns)
      while (!c.due.empty() && ns(c.due.front()) <= t) {
        c.due.erase(c.due.begin());
        send_all(fd, reply);
      }
  }
}

// `clients` clients, each sending `req` and waiting for its reply again and
// again for `seconds`; one line of figures, `pid`'s CPU time per request.
bool MEASURE(const char* what, uint16_t port, const std::string& req, int clients, int seconds, pid_t pid) {
  std::vector<int> sockets;
  std::fprintf(stderr, "connecting %d clients to %s ...\n", clients, what);
  for (int i = 0; i < clients; ++i) {
    std::string body;
    int s = serve_once(port, req, &body, 300);
    if (s < 0) {
      std::fprintf(stderr, "client %d got no connection\n", i);
      for (int o : sockets) close(o);
      return false;
    }
    sockets.push_back(s);
  }
  std::vector<std::vector<double>> rtt(static_cast<size_t>(clients));
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds + 1);
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      while (!go) std::this_thread::yield();
      READER r{sockets[static_cast<size_t>(i)], {}};
      std::string body;
      while (std::chrono::steady_clock::now() < until) {
        auto t0 = std::chrono::steady_clock::now();
        if (!send_all(r.s, req) || r.next(&body, 10000) != GOT) return;
        rtt[static_cast<size_t>(i)].push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      }
    });
  auto start = std::chrono::steady_clock::now();
  unsigned long long run0 = pid ? RUN_NS(pid) : 0;
  go = true;
  for (std::thread& t : threads) t.join();
  unsigned long long run1 = pid ? RUN_NS(pid) : 0;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> all;
  for (auto& v : rtt) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  for (int s : sockets) close(s);
  if (all.empty()) return false;
  double median = all[all.size() / 2];
  double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  double cpu_us = static_cast<double>(run1 - run0) / 1000.0 / static_cast<double>(all.size());
  std::printf("%-8s clients %2d  requests %7zu  per second %8.0f  median %8.0f us  p99 %8.0f us  cpu %6.1f us/req\n",
              what, clients, all.size(), static_cast<double>(all.size()) / elapsed, median, p99, cpu_us);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  TestProcNode node;
  const char* other = std::getenv("KAVO_BENCH_JQKAVO");
  char resolved[4096];
  std::string jqkavo = other != nullptr && realpath(other, resolved) != nullptr ? resolved : KAVO_JQKAVO_PATH;
  node.add_program("$SYSTEM.SYSTEM.JQKAVO", jqkavo);
  uint16_t port = TEST_FREE_PORT();
  node.write_file("vol/DATA/KAVO/CONF",
                  "tcpip-info $ZTC0 " + std::to_string(port) + "\ntcpip-write-bytes-sec 0\n");
  std::string cmd = "KAVO_HOMETERM='" + node.root() + "/home.txt' '" + KAVO_RUN_PATH +
                    "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO' KAVO "
                    ">/dev/null 2>&1";
  if (node.run(cmd) != 0) return 1;
  const int code = argc > 2 ? std::atoi(argv[2]) : 384;
  const std::string req = frame(request(code));
  pid_t main_pid = MAIN_PID(node.root(), jqkavo);
  if (main_pid == 0) std::fprintf(stderr, "the main process was not found\n");
  // The server's own reply, for the yardstick to give.
  std::string body;
  int first = serve_once(port, req, &body, 300);
  if (first < 0) return 1;
  close(first);
  const std::string reply = frame(body);
  for (int clients : {1, 50})
    if (!MEASURE("server", port, req, clients, seconds, main_pid)) return 1;
  for (long pause_us : {10000L, 0L}) {
    const uint16_t bare_port = TEST_FREE_PORT();
    const pid_t bare = BARE_SERVER(bare_port, reply, pause_us);
    if (bare < 0) return 1;
    bool ok = true;
    for (int clients : {1, 50})
      if (ok && (pause_us > 0 || clients == 1))
        ok = MEASURE(pause_us > 0 ? "bare" : "bare now", bare_port, req, clients, seconds, bare);
    kill(bare, SIGKILL);
    waitpid(bare, nullptr, 0);
    if (!ok) return 1;
  }
  return 0;
}
