// A client of the family's own for the survival and launcher tests: 201
// every half second on one connection, connecting again when it breaks.
// For the family tests (after family_fixture.h).
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/family_fixture.h"

namespace familytest {

// The longest wait for a reply and the requests left without one.
struct ASKER {
  uint16_t port = 0;
  std::atomic<bool> done{false};
  std::atomic<int> asked{0}, unanswered{0};
  std::atomic<int64_t> longest_ms{0};
  // Set by the test at a kill: the first answer after it, in ms (-1 none).
  std::atomic<std::chrono::steady_clock::time_point> since{std::chrono::steady_clock::time_point::max()};
  std::atomic<int64_t> first_after_ms{-1};
  std::thread thread;
  ~ASKER() {
    done = true;
    if (thread.joinable()) thread.join();
  }
  void run() {
    int sock = -1;
    READER reader;
    while (!done) {
      std::string body;
      auto t0 = std::chrono::steady_clock::now();
      bool got = false, again = false;
      std::string q = frame(request(201, std::string(40, ' ')));
      if (sock >= 0 && send_all(sock, q) && reader.next(&body, 30000) == GOT) {
        got = true;
      } else {
        if (sock >= 0) close(sock);
        again = true;
        sock = serve_once(port, q, &body, 30);
        reader = READER{sock, {}};
        got = sock >= 0;
      }
      std::vector<std::string> b = blocks_of(body);
      got = got && !b.empty() && b[0].size() > 200;
      int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
      ++asked;
      if (!got) ++unanswered;
      if (ms > longest_ms) longest_ms = ms;
      auto now = std::chrono::steady_clock::now();
      // A request sent before the kill counts when it had to connect again.
      if (got && first_after_ms < 0 && now > since.load() && (t0 > since.load() || again))
        first_after_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - since.load()).count();
      sleep_s(0.5);
    }
    if (sock >= 0) close(sock);
  }
};

}  // namespace familytest
