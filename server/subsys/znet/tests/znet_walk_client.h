// A client of the TCP/IP status requests 235 to 238 for the tests and the
// benchmark of the real family: the request as a client writes it, and its
// walk over one connection, continued as a client continues it, until the
// ending block.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/tests/tcpip_test_client.h"
#include "wire/wire_header.h"

namespace znettest {

using namespace tcpiptest;
using Clock = std::chrono::steady_clock;

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
inline double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A request of 235 to 238: the process pattern at 200, the object pattern
// at 208 (8 characters each), blanks up to 240.
inline std::string tcpip_request(int code, const std::string& process, const std::string& object = "") {
  std::string data(40, ' ');
  data.replace(0, process.size(), process);
  data.replace(8, object.size(), object);
  return request(code, data);
}

// The data area of a block (after its resend length, the '<' left out) is
// blank: the ending block.
inline bool blank_data(const std::string& b) {
  int32_t n = 0;
  if (b.size() < 201 || !WIRE_NUM_IN(b.data() + HS_RESEND_LENGTH, 6, &n) || n < 200 ||
      static_cast<size_t>(n) >= b.size())
    return false;
  return b.find_first_not_of(' ', static_cast<size_t>(n)) == b.size() - 1;
}

// One request's blocks in arrival order, the request continued as a
// client continues it: a block whose flag_aio asks for more has its first
// resend_length bytes sent back, until the ending block or an error reply.
struct WALK {
  std::vector<std::string> blocks;  // the ending block (or error reply) last
  int frames = 0, continuations = 0;
  bool ended = false;    // the ending block or an error reply came
  double seconds = 0;    // from the request's send to the last block
  bool error() const { return !blocks.empty() && blocks.back().size() > HS_ERROR_INDICATOR && blocks.back()[HS_ERROR_INDICATOR] != '0'; }
  std::vector<std::string> data() const {
    std::vector<std::string> d(blocks.begin(), blocks.end());
    if (ended && !d.empty()) d.pop_back();
    return d;
  }
};

// A connection to the server that requests go over one after the other.
struct CLIENT {
  uint16_t port = 0;
  int sock = -1;
  READER reader;
  ~CLIENT() {
    if (sock >= 0) close(sock);
  }
  // The server listens only while one of its connection tasks waits for a
  // client, and each task pauses after a connection: a refused connect is
  // tried again, as clients do.
  bool connect_now(int seconds = 60) {
    if (sock >= 0) return true;
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
      sock = connect_once(port);
      if (sock >= 0) {
        reader = READER{sock, {}};
        return true;
      }
      sleep_ms(200);
    }
    return false;
  }
  void drop() {
    if (sock >= 0) close(sock);
    sock = -1;
  }
  // after_frame: called with the number of frames come so far. ends: a
  // block of the request's own ending (such as a closing block that is not
  // blank) ends the walk as well.
  WALK walk(const std::string& req, int frame_timeout_ms = 30000,
            const std::function<void(int)>& after_frame = nullptr,
            const std::function<bool(const std::string&)>& ends = nullptr) {
    WALK w;
    if (!connect_now()) return w;
    auto t0 = Clock::now();
    if (!send_all(sock, frame(req))) {
      drop();
      return w;
    }
    for (int guard = 0; guard < 100000; ++guard) {
      std::string body;
      if (reader.next(&body, frame_timeout_ms) != GOT) {
        drop();
        break;
      }
      ++w.frames;
      std::string again;
      for (const std::string& b : blocks_of(body)) {
        w.blocks.push_back(b);
        if (b.size() < 200) continue;
        if (b[HS_ERROR_INDICATOR] != '0' || blank_data(b) || (ends && ends(b))) w.ended = true;
        int32_t n = 0;
        char aio = b[HS_FLAG_AIO];
        if ((aio == '1' || aio == '2' || aio == '3') && WIRE_NUM_IN(b.data() + HS_RESEND_LENGTH, 6, &n) &&
            n >= 200 && static_cast<size_t>(n) <= b.size())
          again = b.substr(0, static_cast<size_t>(n));
      }
      w.seconds = seconds_since(t0);
      if (w.ended) break;
      if (after_frame) after_frame(w.frames);
      if (!again.empty()) {
        again.replace(0, 6, digits(static_cast<long>(again.size()), 6));
        ++w.continuations;
        if (!send_all(sock, frame(again))) {
          drop();
          break;
        }
      }
    }
    return w;
  }
};


}  // namespace znettest
