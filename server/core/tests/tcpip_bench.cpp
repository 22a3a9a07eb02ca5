// Round trips of a direct request (one the connection task answers itself)
// to the real server on loopback, with 1 and with 50 clients at once:
// requests per second, median and 99th-percentile round trip.
//   tcpip_bench [seconds per run, default 10] [request code, default 384]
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

#include "core/tests/tcpip_test_client.h"
#include "testing/proc_fixture.h"

using namespace tcpiptest;

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  TestProcNode node;
  node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
  uint16_t port = TEST_FREE_PORT();
  node.write_file("vol/DATA/KAVO/CONF",
                  "tcpip-info $ZTC0 " + std::to_string(port) + "\ntcpip-write-bytes-sec 0\n");
  std::string cmd = "KAVO_HOMETERM='" + node.root() + "/home.txt' '" + KAVO_RUN_PATH +
                    "' --name '$KAVO' --param 'CONFIG-FILE=$DATA.KAVO.CONF' '$SYSTEM.SYSTEM.JQKAVO' KAVO "
                    ">/dev/null 2>&1";
  if (node.run(cmd) != 0) return 1;
  const int code = argc > 2 ? std::atoi(argv[2]) : 384;
  const std::string req = frame(request(code));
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
    go = true;
    for (std::thread& t : threads) t.join();
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (auto& v : rtt) all.insert(all.end(), v.begin(), v.end());
    std::sort(all.begin(), all.end());
    if (all.empty()) return 1;
    double median = all[all.size() / 2];
    double p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    std::printf("clients %2d  requests %7zu  per second %8.0f  median %8.0f us  p99 %8.0f us\n", clients,
                all.size(), static_cast<double>(all.size()) / elapsed, median, p99);
    std::fflush(stdout);
    for (int s : sockets) close(s);
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return 0;
}
