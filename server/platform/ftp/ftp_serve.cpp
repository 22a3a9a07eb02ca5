// The FTP service's listener: one child process per connection.
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/ftp/ftp.h"
#include "platform/node/node.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }

int setting(const char* key, int fallback) {
  const auto& settings = NODE_CURRENT().settings;
  auto it = settings.find(key);
  if (it == settings.end()) return fallback;
  char* end = nullptr;
  long v = std::strtol(it->second.c_str(), &end, 10);
  if (end == it->second.c_str() || *end != 0 || v < 1 || v > 1000000) {
    std::fprintf(stderr, "kavo-ftpd: %s %s is not a number from 1; %d is used\n", key, it->second.c_str(), fallback);
    return fallback;
  }
  return static_cast<int>(v);
}
}  // namespace

FTP_LIMITS FTP_LIMITS_GET() {
  FTP_LIMITS l;
  l.idle_seconds = setting("FTP-IDLE-SECONDS", l.idle_seconds);
  l.sessions = setting("FTP-SESSIONS", l.sessions);
  return l;
}

int FTP_SERVE(uint16_t port) {
  NODE_CURRENT();  // loaded before any session takes another identity
  int fd = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::fprintf(stderr, "kavo-ftpd: no socket: %s\n", std::strerror(errno));
    return 1;
  }
  int on = 1, off = 0;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_any;
  a.sin6_port = htons(port);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    std::fprintf(stderr, "kavo-ftpd: cannot listen on port %u: %s\n", port, std::strerror(errno));
    close(fd);
    return 1;
  }
  struct sigaction sa{};
  sa.sa_handler = on_stop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::fprintf(stderr, "kavo-ftpd: serving on port %u\n", port);
  std::set<pid_t> sessions;
  const pid_t self = getpid();
  const FTP_LIMITS limits = FTP_LIMITS_GET();
  while (!g_stop) {
    for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) sessions.erase(p);
    pollfd pf{fd, POLLIN, 0};
    int n = poll(&pf, 1, 500);
    if (n <= 0) continue;
    int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) sessions.erase(p);
    if (static_cast<int>(sessions.size()) >= limits.sessions) {
      // Past the cap: told so at once, never queued.
      static const char busy[] = "421 Too many sessions: try again later\r\n";
      send(c, busy, sizeof busy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      close(c);
      continue;
    }
    pid_t pid = fork();
    if (pid == 0) {
      // A session ends with the service.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != self) _exit(0);
      signal(SIGTERM, SIG_DFL);
      signal(SIGINT, SIG_DFL);
      close(fd);
      FTP_SESSION(c);
      _exit(0);
    }
    if (pid > 0) sessions.insert(pid);
    close(c);
  }
  close(fd);
  for (pid_t p : sessions) kill(p, SIGTERM);
  for (pid_t p : sessions) waitpid(p, nullptr, 0);
  return 0;
}
