// TCP peers on 127.0.0.1 for tests: an echo server, and a listener whose
// connections a test script drives. Each runs on threads of its own and
// stops (closing every connection) when it goes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestTcpListener {
 public:
  // Every accepted connection runs the handler on its own thread with the
  // connected descriptor; the descriptor is closed after it returns.
  explicit TestTcpListener(std::function<void(int fd)> handler);
  ~TestTcpListener();
  TestTcpListener(const TestTcpListener&) = delete;
  TestTcpListener& operator=(const TestTcpListener&) = delete;

  uint16_t port() const { return port_; }
  int accepted() const { return accepted_.load(); }
  // Connections whose handler has not returned yet.
  int open_connections() const { return open_.load(); }

 private:
  void accept_loop();
  int listen_fd_ = -1;
  uint16_t port_ = 0;
  std::function<void(int)> handler_;
  std::atomic<int> accepted_{0}, open_{0};
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::mutex lock_;
  std::vector<std::thread> workers_;
  std::vector<int> fds_;
};

// Sends every byte back on the connection it came on, until the peer closes.
class TestTcpEcho : public TestTcpListener {
 public:
  TestTcpEcho();
};

// Writes all of the bytes (false when the connection broke).
bool TEST_TCP_SEND_ALL(int fd, const std::string& bytes);
// Reads until n bytes came (fewer when the peer closed or time_ms ran out).
std::string TEST_TCP_RECV(int fd, size_t n, int time_ms = 10000);
