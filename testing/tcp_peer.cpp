// TCP peers on 127.0.0.1 for tests: an echo server, and a listener whose
// connections a test script drives.
#include "testing/tcp_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

// Runs a loopback TCP server for tests, with one accept thread and one worker thread per
// connection. The constructor binds, listens and learns the port before the accept thread starts,
// so the port is known once construction ends. Each worker runs the handler, withdraws its
// descriptor from fds_ under lock_, then closes it. The echo peer is the same listener with a
// handler that sends back what it receives, and the send and receive helpers work on plain
// descriptors.
TestTcpListener::TestTcpListener(std::function<void(int fd)> handler) : handler_(std::move(handler)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) throw std::runtime_error("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  // The zeroed address leaves sin_port at 0, so the kernel picks a free port; getsockname then
  // reads it back into the same struct.
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listen_fd_, 512) != 0 ||
      getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
    throw std::runtime_error("listen");
  port_ = ntohs(a.sin_port);
  acceptor_ = std::thread([this] { accept_loop(); });
}

TestTcpListener::~TestTcpListener() {
  // Set before the shutdown that wakes accept4, so that the loop sees it and returns. Joining the
  // acceptor first means workers_ no longer grows while it is joined below without the lock.
  stopping_ = true;
  shutdown(listen_fd_, SHUT_RDWR);
  acceptor_.join();
  close(listen_fd_);
  {
    std::lock_guard<std::mutex> g(lock_);
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : workers_) t.join();
}

void TestTcpListener::accept_loop() {
  for (;;) {
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (stopping_ || (errno != EINTR && errno != ECONNABORTED)) return;
      continue;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ++accepted_;
    ++open_;
    std::lock_guard<std::mutex> g(lock_);
    fds_.push_back(fd);
    workers_.emplace_back([this, fd] {
      handler_(fd);
      {
        std::lock_guard<std::mutex> g2(lock_);
        // The slot becomes -1 before the close: the kernel may reuse the number at once, and the
        // destructor would then shut down some other descriptor.
        for (int& x : fds_)
          if (x == fd) x = -1;
      }
      close(fd);
      --open_;
    });
  }
}

TestTcpEcho::TestTcpEcho()
    : TestTcpListener([](int fd) {
        char buf[65536];
        for (;;) {
          ssize_t n = recv(fd, buf, sizeof buf, 0);
          if (n <= 0) return;
          if (!TEST_TCP_SEND_ALL(fd, std::string(buf, static_cast<size_t>(n)))) return;
        }
      }) {}

bool TEST_TCP_SEND_ALL(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string TEST_TCP_RECV(int fd, size_t n, int time_ms) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(time_ms);
  while (got.size() < n) {
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[4096];
    // Reads no further than n, so later bytes stay in the socket for the next call. For n = 5000
    // the reads are capped at 4096 and then 904.
    ssize_t r = recv(fd, buf, std::min(sizeof buf, n - got.size()), 0);
    if (r <= 0) break;
    got.append(buf, static_cast<size_t>(r));
  }
  return got;
}
