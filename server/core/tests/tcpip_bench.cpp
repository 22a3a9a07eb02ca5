// Round trips of a direct request (one the connection task answers itself)
// to the real server on loopback, with 1 and with 50 clients at once:
// requests per second, median and 99th-percentile round trip, and the main
// process's CPU time per request (its schedstat run time over the run, which
// the host's other load moves little).
// Beside it, in the same run and on the same cores, the yardstick: a bare
// epoll server that answers each request with the reply the real server
// gave, with the same 1-centisecond pause before each send waited the plain
// way (row "bare": one timed wait, which a halted virtual processor ends
// late) and waited on time as the server waits it (row "bare on time": timer
// slack 1 ns, woken early by a low quantile of its recent lateness and the
// rest waited on the clock), and at once (row "bare now", one client): what
// any server pays on this host for the same road. The last lines set the
// server beside the on-time bare server of the same run: CPU per request at
// 50 clients, and one client's round trip above the pause.
// The server and the on-time bare server are measured in rounds, in turns
// (see main), and the last lines give the median of the rounds' ratios.
//   tcpip_bench [seconds per run, default 10] [request code, default 384]
//               [rounds, default 3]
// KAVO_BENCH_SERVER_ONLY=1 measures the server alone (for a profile), with
// KAVO_BENCH_CLIENTS clients (default 50).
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
#include <sys/prctl.h>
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

// User and system time of the process (all its threads), in clock ticks.
void CPU_TICKS(pid_t pid, unsigned long long* user, unsigned long long* sys) {
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(st, line);
  *user = *sys = 0;
  size_t close_paren = line.rfind(')');
  if (close_paren == std::string::npos) return;
  std::istringstream rest(line.substr(close_paren + 2));
  std::string field;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) *user = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) *sys = std::strtoull(field.c_str(), nullptr, 10);
  }
}

// The bare server: one thread, one epoll set, level-triggered; each whole
// request frame gets `reply` after `pause_us`, in the order they came. Runs
// in a child until it is killed; the child's pid, or -1. on_time: the pause
// is waited as the server waits it (timer slack 1 ns; the timed wait ends
// early by the 10th percentile of the last 64 wake-ups' lateness, and the
// rest is waited on the clock), else with one plain timed wait.
pid_t BARE_SERVER(uint16_t port, const std::string& reply, long pause_us, bool on_time = false) {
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
  if (on_time) prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
  std::vector<long long> late(64, 0);  // ns past the asked wake-up
  size_t late_at = 0;
  long long early = 0;                 // ns the timed wait ends before the deadline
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
    long long asked = -1;
    if (first >= 0) {
      long long left = std::max(0LL, first - ns(now()) - (on_time ? early : 0));
      asked = ns(now()) + left;
      wait.tv_sec = static_cast<time_t>(left / 1000000000LL);
      wait.tv_nsec = static_cast<long>(left % 1000000000LL);
      waitp = &wait;
    }
    int n = epoll_pwait2(ep, got, 64, waitp, nullptr);
    if (on_time && n == 0 && asked >= 0) {
      late[late_at++ % late.size()] = std::max(0LL, ns(now()) - asked);
      if (late_at % 16 == 0) {
        std::vector<long long> sorted = late;
        std::sort(sorted.begin(), sorted.end());
        early = sorted[sorted.size() / 10];
      }
      while (ns(now()) < first) {
      }
    }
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
struct FIGURES {
  double median_us = 0, cpu_us = 0, user_us = 0;
};

bool MEASURE(const char* what, uint16_t port, const std::string& req, int clients, int seconds, pid_t pid,
             FIGURES* out = nullptr) {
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
  std::fprintf(stderr, "measuring %d clients of %s (pid %d) for %d s\n", clients, what, static_cast<int>(pid), seconds);
  auto start = std::chrono::steady_clock::now();
  unsigned long long run0 = pid ? RUN_NS(pid) : 0, user0 = 0, sys0 = 0, user1 = 0, sys1 = 0;
  if (pid) CPU_TICKS(pid, &user0, &sys0);
  go = true;
  for (std::thread& t : threads) t.join();
  unsigned long long run1 = pid ? RUN_NS(pid) : 0;
  if (pid) CPU_TICKS(pid, &user1, &sys1);
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::vector<double> all;
  for (auto& v : rtt) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  for (int s : sockets) close(s);
  if (all.empty()) return false;
  double median = all[all.size() / 2];
  double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  double cpu_us = static_cast<double>(run1 - run0) / 1000.0 / static_cast<double>(all.size());
  const double tick_us = 1e6 / static_cast<double>(sysconf(_SC_CLK_TCK));
  double user_us = static_cast<double>(user1 - user0) * tick_us / static_cast<double>(all.size());
  double sys_us = static_cast<double>(sys1 - sys0) * tick_us / static_cast<double>(all.size());
  std::printf("%-12s clients %2d  requests %7zu  per second %8.0f  median %8.0f us  p99 %8.0f us  cpu %6.1f us/req"
              "  (user %5.1f  sys %5.1f)\n",
              what, clients, all.size(), static_cast<double>(all.size()) / elapsed, median, p99, cpu_us, user_us,
              sys_us);
  if (out) *out = FIGURES{median, cpu_us, user_us};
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
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  // KAVO_BENCH_SERVER_ONLY: the server's 50 clients alone (for a profile;
  // KAVO_BENCH_CLIENTS=n: n clients).
  // KAVO_BENCH_SERVER_ONLY=bare: the on-time bare server alone, the same way.
  if (const char* only = std::getenv("KAVO_BENCH_SERVER_ONLY"); only != nullptr) {
    const char* n = std::getenv("KAVO_BENCH_CLIENTS");
    const int clients = n != nullptr ? std::max(1, std::atoi(n)) : 50;
    if (std::string(only) != "bare") return MEASURE("server", port, req, clients, seconds, main_pid) ? 0 : 1;
    const uint16_t bare_port = TEST_FREE_PORT();
    const pid_t bare = BARE_SERVER(bare_port, reply, 10000L, true);
    if (bare < 0) return 1;
    const bool ok = MEASURE("bare on time", bare_port, req, clients, seconds, bare);
    kill(bare, SIGKILL);
    waitpid(bare, nullptr, 0);
    return ok ? 0 : 1;
  }
  // The other yardsticks, once each.
  struct BARE {
    const char* what;
    long pause_us;
  };
  for (const BARE& b : {BARE{"bare", 10000L}, BARE{"bare now", 0L}}) {
    const uint16_t bare_port = TEST_FREE_PORT();
    const pid_t bare = BARE_SERVER(bare_port, reply, b.pause_us, false);
    if (bare < 0) return 1;
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k)
      if (b.pause_us > 0 || k == 0) ok = MEASURE(b.what, bare_port, req, k == 0 ? 1 : 50, seconds, bare);
    kill(bare, SIGKILL);
    waitpid(bare, nullptr, 0);
    if (!ok) return 1;
  }
  // The server and the on-time bare server side by side: each round
  // measures one after the other, in turns (the server first in odd rounds,
  // the bare server first in even ones), so that the host's load as it drifts
  // weighs on both alike; a round's ratio sets two neighbouring runs beside
  // each other, and the median of the rounds' ratios is the figure.
  const uint16_t ontime_port = TEST_FREE_PORT();
  const pid_t ontime_pid = BARE_SERVER(ontime_port, reply, 10000L, true);
  if (ontime_pid < 0) return 1;
  std::vector<double> cpu_ratio, trip_ratio;
  std::vector<FIGURES> server_50, ontime_50;
  bool ok = true;
  for (int r = 0; r < rounds && ok; ++r) {
    for (int k = 0; k < 2 && ok; ++k) {
      const int clients = k == 0 ? 1 : 50;
      FIGURES mine, bare;
      if (r % 2 == 0) {
        ok = MEASURE("server", port, req, clients, seconds, main_pid, &mine) &&
             MEASURE("bare on time", ontime_port, req, clients, seconds, ontime_pid, &bare);
      } else {
        ok = MEASURE("bare on time", ontime_port, req, clients, seconds, ontime_pid, &bare) &&
             MEASURE("server", port, req, clients, seconds, main_pid, &mine);
      }
      if (!ok) break;
      if (k == 0) {
        trip_ratio.push_back((mine.median_us - 10000) / (bare.median_us - 10000));
      } else {
        cpu_ratio.push_back(mine.cpu_us / bare.cpu_us);
        server_50.push_back(mine);
        ontime_50.push_back(bare);
      }
    }
  }
  kill(ontime_pid, SIGKILL);
  waitpid(ontime_pid, nullptr, 0);
  if (!ok) return 1;
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::string each_cpu, each_trip;
  char piece[96];
  for (size_t r = 0; r < cpu_ratio.size(); ++r) {
    std::snprintf(piece, sizeof piece, "%s%.1f/%.1f=%.2f", r ? "  " : "", server_50[r].cpu_us, ontime_50[r].cpu_us,
                  cpu_ratio[r]);
    each_cpu += piece;
    std::snprintf(piece, sizeof piece, "%s%.2f", r ? " " : "", trip_ratio[r]);
    each_trip += piece;
  }
  std::vector<double> user_mine, user_bare;
  for (const FIGURES& f : server_50) user_mine.push_back(f.user_us);
  for (const FIGURES& f : ontime_50) user_bare.push_back(f.user_us);
  std::printf("server / bare on time, 50 clients, CPU per request (us) in each round: %s\n", each_cpu.c_str());
  std::printf("server / bare on time, 1 client, round trip above the pause in each round: %s\n", each_trip.c_str());
  std::printf("server / bare on time, 50 clients: CPU per request, median of %zu rounds %.2f (goal at most 1.25),"
              " user %.1f / %.1f us\n",
              cpu_ratio.size(), median(cpu_ratio), median(user_mine), median(user_bare));
  std::printf("server / bare on time, 1 client: round trip above the pause, median of %zu rounds %.2f"
              " (goal at most 1.1)\n",
              trip_ratio.size(), median(trip_ratio));
  return 0;
}
