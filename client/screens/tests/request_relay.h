// A loopback relay between the client and a server that counts the request
// blocks the client sends, by request code: what the server is asked, seen
// on the wire. Each accepted connection is joined to a new connection to the
// server; bytes pass unchanged both ways.
//
// Made with replies = true it also reads the server's stream frame by frame:
// it notes every block in the order the client gets it, can hold back the
// frames of one request code until released (a reply that comes late), and
// can change a reply block's bytes before the client sees them.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TRequestRelay {
 public:
  explicit TRequestRelay(int server_port, bool replies = false) : server_port_(server_port), replies_(replies) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        listen(listener_, 16) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] { AcceptLoop(); });
  }
  ~TRequestRelay() {
    stop_ = true;
    if (accepter_.joinable()) accepter_.join();
    EndConnections();
    if (listener_ >= 0) close(listener_);
  }
  int Port() const { return port_; }
  // Request blocks of this code sent so far.
  long Count(int code) {
    std::lock_guard<std::mutex> g(m_);
    auto it = counts_.find(code);
    return it == counts_.end() ? 0 : it->second;
  }
  // The request codes of every block sent so far, in the order sent.
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> g(m_);
    return order_;
  }
  // When each block of this code sent so far passed towards the server (as
  // the relay read it from the client), in the order sent.
  std::vector<std::chrono::steady_clock::time_point> Times(int code) {
    std::lock_guard<std::mutex> g(m_);
    auto it = times_.find(code);
    return it == times_.end() ? std::vector<std::chrono::steady_clock::time_point>() : it->second;
  }
  // The request codes of the blocks the client built itself, in the order
  // sent: every block but the echoes of replies (an echo is the head of a
  // server's reply, whose error indicator at byte 44 the server has set; the
  // client's own requests leave it blank).
  std::vector<int> OwnCodes() {
    std::lock_guard<std::mutex> g(m_);
    return own_;
  }
  // The last block of this code the client built itself, whole; empty when none.
  std::string LastOwn(int code) {
    std::lock_guard<std::mutex> g(m_);
    auto it = last_own_.find(code);
    return it == last_own_.end() ? std::string() : it->second;
  }
  // Ends every relayed connection (the client sees its server go) and
  // relays the next ones.
  void Cut() { EndConnections(); }

  // What passed, in order, from entry `from` on: the client's own request
  // blocks (FromServer false) and the server's blocks as they were handed
  // to the client, with their byte 35 (the end mark '2' of an answer).
  struct Seen {
    bool FromServer;
    int Code;
    char End;
  };
  std::vector<Seen> Wire(size_t from = 0) {
    std::lock_guard<std::mutex> g(m_);
    return from < wire_.size() ? std::vector<Seen>(wire_.begin() + static_cast<long>(from), wire_.end())
                               : std::vector<Seen>();
  }
  size_t WireSize() {
    std::lock_guard<std::mutex> g(m_);
    return wire_.size();
  }
  // With replies: the server's frames whose first block has this code wait
  // in the relay until Release (0 holds nothing).
  void Hold(int code) { hold_code_ = code; }
  // The held frames go to the client, in the order they came; nothing more is held.
  void Release() {
    hold_code_ = 0;
    ++release_;
  }
  // Frames held now, over all connections.
  long Held() { return held_count_; }
  // With replies: every reply block passes through edit first (its length
  // must stay); an empty function leaves them as they are.
  void EditReplies(std::function<void(std::string& block)> edit) {
    std::lock_guard<std::mutex> g(m_);
    edit_ = std::move(edit);
  }

 private:
  static int ConnectTo(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    if (s >= 0) close(s);
    return -1;
  }
  static void Reset(int s) {
    linger l{1, 0};
    setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    close(s);
  }
  void EndConnections() {
    std::vector<std::thread> ending;
    {
      std::lock_guard<std::mutex> g(m_);
      ending.swap(pumps_);
      ++generation_;
    }
    for (std::thread& t : ending)
      if (t.joinable()) t.join();
  }
  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      int c = accept(listener_, nullptr, nullptr);
      if (c < 0) continue;
      int s = ConnectTo(server_port_);
      if (s < 0) {
        Reset(c);
        continue;
      }
      std::lock_guard<std::mutex> g(m_);
      const long gen = generation_;
      pumps_.emplace_back([this, c, s, gen] { Pump(c, s, gen); });
    }
  }
  bool Ended(long gen) {
    std::lock_guard<std::mutex> g(m_);
    return stop_ || gen != generation_;
  }
  // Frames of the client's stream: 6 digits of length (with themselves),
  // then blocks, each with its 6-digit length and its code at 12.
  void Count(std::string& pending, std::chrono::steady_clock::time_point read_at) {
    for (;;) {
      if (pending.size() < 6) return;
      long len = std::strtol(pending.substr(0, 6).c_str(), nullptr, 10);
      if (len < 6) {
        pending.clear();  // not a frame: nothing more to learn from this stream
        return;
      }
      if (pending.size() < static_cast<size_t>(len)) return;
      std::string body = pending.substr(6, static_cast<size_t>(len) - 6);
      pending.erase(0, static_cast<size_t>(len));
      size_t at = 0;
      while (at + 18 <= body.size()) {
        long blen = std::strtol(body.substr(at, 6).c_str(), nullptr, 10);
        int code = std::atoi(body.substr(at + 12, 6).c_str());
        {
          std::lock_guard<std::mutex> g(m_);
          ++counts_[code];
          order_.push_back(code);
          times_[code].push_back(read_at);
          if (blen > 44 && at + 44 < body.size() && body[at + 44] == ' ') {
            own_.push_back(code);
            last_own_[code] = body.substr(at, static_cast<size_t>(blen));
            wire_.push_back({false, code, ' '});
          }
        }
        if (blen < 18) break;
        at += static_cast<size_t>(blen);
      }
    }
  }
  static bool SendAll(int to, const char* data, size_t n) {
    for (size_t sent = 0; sent < n;) {
      ssize_t k = send(to, data + sent, n - sent, MSG_NOSIGNAL);
      if (k <= 0) return false;
      sent += static_cast<size_t>(k);
    }
    return true;
  }
  // The whole frames at the front of the server's stream, taken out of it;
  // bytes that are no frame pass as they are.
  static std::vector<std::string> Frames(std::string& stream) {
    std::vector<std::string> out;
    while (stream.size() >= 6) {
      long len = std::strtol(stream.substr(0, 6).c_str(), nullptr, 10);
      if (len < 6) {
        out.push_back(stream);
        stream.clear();
        break;
      }
      if (stream.size() < static_cast<size_t>(len)) break;
      out.push_back(stream.substr(0, static_cast<size_t>(len)));
      stream.erase(0, static_cast<size_t>(len));
    }
    return out;
  }
  // The code of a frame's first block (0 when it has none).
  static int FirstCode(const std::string& frame) {
    return frame.size() >= 6 + 18 ? std::atoi(frame.substr(6 + 12, 6).c_str()) : 0;
  }
  // A server frame on its way to the client: its blocks edited and noted,
  // then added to out (what one send gives the client).
  void Deliver(std::string frame, std::string& out) {
    {
      std::lock_guard<std::mutex> g(m_);
      for (size_t at = 6; at + 18 <= frame.size();) {
        long blen = std::strtol(frame.substr(at, 6).c_str(), nullptr, 10);
        if (blen < 18 || at + static_cast<size_t>(blen) > frame.size()) break;
        std::string block = frame.substr(at, static_cast<size_t>(blen));
        if (edit_) {
          edit_(block);
          if (block.size() == static_cast<size_t>(blen)) frame.replace(at, block.size(), block);
        }
        wire_.push_back({true, std::atoi(block.substr(12, 6).c_str()), block.size() > 35 ? block[35] : ' '});
        at += static_cast<size_t>(blen);
      }
    }
    out += frame;
  }
  void Pump(int client, int server, long gen) {
    std::string pending, down;
    std::vector<std::string> held;
    long released = release_;
    char buf[65536];
    if (replies_) {
      // Both ends send without delay, as the client and the server do.
      const int on = 1;
      setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    auto flush = [&] {
      if (released == release_) return true;
      released = release_;
      held_count_ -= static_cast<long>(held.size());
      std::string out;
      for (std::string& f : held) Deliver(std::move(f), out);
      held.clear();
      return SendAll(client, out.data(), out.size());
    };
    while (!Ended(gen)) {
      if (!flush()) break;
      pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
      if (poll(p, 2, 100) <= 0) continue;
      bool done = false;
      for (int i = 0; i < 2 && !done; ++i) {
        if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
        const std::chrono::steady_clock::time_point read_at = std::chrono::steady_clock::now();
        if (n <= 0) {
          done = true;
          break;
        }
        if (i == 1 && replies_) {
          down.append(buf, static_cast<size_t>(n));
          if (!flush()) {
            done = true;
            break;
          }
          std::string out;
          for (std::string& f : Frames(down)) {
            const int hold = hold_code_;
            if (hold != 0 && FirstCode(f) == hold) {
              held.push_back(std::move(f));
              ++held_count_;
            } else {
              Deliver(std::move(f), out);
            }
          }
          if (!SendAll(client, out.data(), out.size())) done = true;
          continue;
        }
        if (!SendAll(i == 0 ? server : client, buf, static_cast<size_t>(n))) {
          done = true;
          break;
        }
        if (i == 0) {
          pending.append(buf, static_cast<size_t>(n));
          Count(pending, read_at);
        }
      }
      if (done) break;
    }
    held_count_ -= static_cast<long>(held.size());
    close(client);
    close(server);
  }

  int server_port_;
  const bool replies_;
  std::atomic<int> hold_code_{0};
  std::atomic<long> release_{0};
  std::atomic<long> held_count_{0};
  std::function<void(std::string&)> edit_;
  std::vector<Seen> wire_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  long generation_ = 0;
  std::thread accepter_;
  std::vector<std::thread> pumps_;
  std::mutex m_;
  std::map<int, long> counts_;
  std::vector<int> order_;
  std::map<int, std::vector<std::chrono::steady_clock::time_point>> times_;
  std::vector<int> own_;
  std::map<int, std::string> last_own_;
};
