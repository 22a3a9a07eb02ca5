// Round trips of a direct request (one the connection task answers itself)
// to the real server on loopback, with 1 and with 50 clients at once:
// requests per second, median and 99th-percentile round trip, and the main
// process's CPU time per request (its schedstat run time over the run, which
// the host's other load moves little).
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

#include <unistd.h>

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
  for (int clients : {1, 50}) {
    std::vector<int> sockets;
    std::fprintf(stderr, "connecting %d clients ...\n", clients);
    for (int i = 0; i < clients; ++i) {
      std::string body;
      int s = serve_once(port, req, &body, 300);
      if (s < 0) {
        std::fprintf(stderr, "client %d got no connection\n", i);
        return 1;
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
    unsigned long long run0 = main_pid ? RUN_NS(main_pid) : 0;
    go = true;
    for (std::thread& t : threads) t.join();
    unsigned long long run1 = main_pid ? RUN_NS(main_pid) : 0;
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (auto& v : rtt) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    if (all.empty()) return 1;
    double median = all[all.size() / 2];
    double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    double cpu_us = static_cast<double>(run1 - run0) / 1000.0 / static_cast<double>(all.size());
    std::printf("clients %2d  requests %7zu  per second %8.0f  median %8.0f us  p99 %8.0f us  main cpu %6.1f us/req\n",
                clients, all.size(), static_cast<double>(all.size()) / elapsed, median, p99, cpu_us);
    std::fflush(stdout);
    for (int s : sockets) close(s);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return 0;
}
