// A plain TCP client for the listener tests and the benchmark: framed
// requests as the desktop client writes them, replies cut into frames and
// blocks, connects that retry while the server has no listener open.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tcpiptest {

inline std::string digits(long v, int width) {
  char t[32];
  std::snprintf(t, sizeof t, "%0*ld", width, v);
  return t;
}

// A request: 200-byte header (msg_length, 44, code, header_length 200, request
// context), then data, '<' last.
inline std::string request(int code, const std::string& data = "", const std::string& context = "TCPIP-TEST") {
  std::string h(200, ' ');
  std::string ctx = context;
  ctx.resize(20, ' ');
  h.replace(45, 20, ctx);
  h.replace(6, 6, "000044");
  h.replace(12, 6, digits(code, 6));
  h.replace(18, 6, "000200");
  h[29] = 'F';
  std::string r = h + data + "<";
  r.replace(0, 6, digits(static_cast<long>(r.size()), 6));
  return r;
}

inline std::string frame(const std::string& body) { return digits(static_cast<long>(body.size()) + 6, 6) + body; }


// One connect attempt; the socket or -1.
inline int connect_once(uint16_t port, int rcvbuf = 0) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  if (rcvbuf > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  int one = 1;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(s);
    return -1;
  }
  return s;
}

inline bool send_all(int s, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(s, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

enum READ_END { GOT, CLOSED, TIMEOUT };

struct READER {
  int s = -1;
  std::string pending;
  // The next frame's body (without its 6 digits).
  READ_END next(std::string* body, int timeout_ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (pending.size() >= 6) {
        long len = std::strtol(pending.substr(0, 6).c_str(), nullptr, 10);
        if (len >= 6 && pending.size() >= static_cast<size_t>(len)) {
          *body = pending.substr(6, static_cast<size_t>(len) - 6);
          pending.erase(0, static_cast<size_t>(len));
          return GOT;
        }
      }
      int left = static_cast<int>(
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
      if (left <= 0) return TIMEOUT;
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      ssize_t n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) return CLOSED;
      pending.append(buf, static_cast<size_t>(n));
    }
  }
};

// The blocks of a frame body, by their msg_length digits.
inline std::vector<std::string> blocks_of(const std::string& body) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at + 6 <= body.size()) {
    long len = std::strtol(body.substr(at, 6).c_str(), nullptr, 10);
    if (len < 6 || at + static_cast<size_t>(len) > body.size()) {
      out.push_back(body.substr(at));
      break;
    }
    out.push_back(body.substr(at, static_cast<size_t>(len)));
    at += static_cast<size_t>(len);
  }
  return out;
}

// Connects, sends, and reads one reply frame; retries (a new connection)
// while the server refuses or drops the connection before answering, until
// the deadline. The connected socket (answered) or -1; the reply in *body.
inline int serve_once(uint16_t port, const std::string& bytes, std::string* body, int seconds = 60) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    int s = connect_once(port);
    if (s >= 0) {
      READER r{s, {}};
      if (send_all(s, bytes) && r.next(body, 15000) == GOT) return s;
      close(s);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

}  // namespace tcpiptest
