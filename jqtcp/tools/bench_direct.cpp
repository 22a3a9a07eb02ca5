// jqtcp-direct: the yardstick of the session server's benchmark. The same
// load as kavo-session --sessions N --messages M (window W, mixed lengths,
// the same framing), sent straight to a TCP echo peer on 127.0.0.1 by a
// plain client: one thread per session, blocking sockets. It is also the
// clients of the accept-mode load (kavo-session --mode A --echo).
//   jqtcp-direct PORT SESSIONS MESSAGES [WINDOW] [MIN-LEN] [MAX-LEN] [WIDTH]
// Prints: sessions N messages M received R bad B seconds T rate X
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "jqtcp/jqtcp.h"

namespace {

int g_min = 8, g_max = 2000, g_width = 5;

std::string message(int i, int k) {
  uint32_t h = static_cast<uint32_t>(i) * 2654435761u ^ static_cast<uint32_t>(k) * 40503u;
  h ^= h >> 13;
  int span = std::max(1, g_max - g_min + 1);
  int len = std::max(g_width + 12, g_min + static_cast<int>(h % static_cast<uint32_t>(span)));
  std::string m(static_cast<size_t>(len), 'x');
  JQ_PUT_LENGTH_FIELD(m.data(), 0, static_cast<int16_t>(g_width), 10, len);
  // The session and the message, so that one in the wrong place shows.
  std::string id = std::to_string(i) + ":" + std::to_string(k) + ":";
  m.replace(static_cast<size_t>(g_width), std::min(id.size(), m.size() - static_cast<size_t>(g_width)), id, 0,
            std::min(id.size(), m.size() - static_cast<size_t>(g_width)));
  return m;
}

bool send_all(int fd, const std::string& m) {
  size_t done = 0;
  while (done < m.size()) {
    ssize_t n = send(fd, m.data() + done, m.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool recv_all(int fd, char* p, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t r = recv(fd, p + done, n - done, 0);
    if (r <= 0) return false;
    done += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: jqtcp-direct PORT SESSIONS MESSAGES [WINDOW] [MIN-LEN] [MAX-LEN] [WIDTH]\n");
    return 2;
  }
  int port = std::atoi(argv[1]), sessions = std::atoi(argv[2]), messages = std::atoi(argv[3]);
  int window = argc > 4 ? std::atoi(argv[4]) : 4;
  if (argc > 5) g_min = std::atoi(argv[5]);
  if (argc > 6) g_max = std::atoi(argv[6]);
  if (argc > 7) g_width = std::atoi(argv[7]);
  std::atomic<long> received{0}, bad{0};
  auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < sessions; ++i)
    threads.emplace_back([&, i] {
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_port = htons(static_cast<uint16_t>(port));
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      // A listener that is still being set up refuses for a moment, and an
      // accept-mode listener that nobody waits on closes, resetting the
      // connections still in its backlog: either way no message of this
      // client was taken, and it connects again, for up to 20 s.
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      for (;;) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
          bool refused = errno == ECONNREFUSED;
          close(fd);
          if (!refused || std::chrono::steady_clock::now() > give_up) {
            ++bad;
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          continue;
        }
        int sent = 0;
        for (; sent < std::min(window, messages); ++sent) send_all(fd, message(i, sent));
        std::vector<char> buf(40000);
        bool reset_unserved = false;
        for (int k = 0; k < messages; ++k) {
          errno = 0;
          if (!recv_all(fd, buf.data(), static_cast<size_t>(g_width))) {
            reset_unserved = k == 0 && errno == ECONNRESET;
            if (!reset_unserved) std::fprintf(stderr, "session %d: ended after %d messages (errno %d)\n", i, k, errno);
            break;
          }
          int32_t len = 0;
          if (S_LENGTH_FIELD(buf.data(), g_width, 0, static_cast<int16_t>(g_width), 10, &len) != 0 ||
              !recv_all(fd, buf.data() + g_width, static_cast<size_t>(len - g_width))) {
            ++bad;
            break;
          }
          std::string want = message(i, k);
          if (std::memcmp(buf.data(), want.data(), want.size()) != 0) ++bad;
          ++received;
          if (sent < messages) send_all(fd, message(i, sent++));
        }
        close(fd);
        if (!reset_unserved || std::chrono::steady_clock::now() > give_up) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
  for (std::thread& t : threads) t.join();
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("sessions %d messages %d received %ld bad %ld seconds %.3f rate %.0f\n", sessions, messages,
              received.load(), bad.load(), secs, secs > 0 ? static_cast<double>(received.load()) / secs : 0.0);
  return received == static_cast<long>(sessions) * messages && bad == 0 ? 0 : 1;
}
