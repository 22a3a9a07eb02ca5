// The FTP service's listener: one child process per connection, with caps
// on the logged-on sessions and, apart, on those not logged on yet.
#include <arpa/inet.h>
#include <fcntl.h>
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
#include <map>
#include <string>
#include <vector>

#include "platform/ftp/ftp.h"
#include "platform/node/node.h"

namespace {
volatile sig_atomic_t g_stop = 0;
void on_stop(int) { g_stop = 1; }
// A session's end only has to interrupt the wait.
void on_child(int) {}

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
  l.logon_sessions = setting("FTP-LOGON-SESSIONS", l.logon_sessions);
  l.logon_sessions_address = setting("FTP-LOGON-SESSIONS-ADDRESS", l.logon_sessions_address);
  return l;
}

namespace {

// A session's process as the listener counts it.
struct SESSION_REC {
  std::string address;     // the client's address
  int logon_fd = -1;       // read end: a byte comes at the logon
  bool logged_on = false;
};

// The client's address of a connection (an IPv4 client in its own form).
std::string address_of(int fd) {
  sockaddr_storage peer{};
  socklen_t len = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0) return "?";
  char text[INET6_ADDRSTRLEN] = "?";
  if (peer.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(peer).sin_addr, text, sizeof text);
  } else if (peer.ss_family == AF_INET6) {
    const in6_addr& a6 = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&a6)) inet_ntop(AF_INET, a6.s6_addr + 12, text, sizeof text);
    else inet_ntop(AF_INET6, &a6, text, sizeof text);
  }
  return text;
}

// The listening socket: on $ZTC0's address when the node names one, else
// on every address. -1 when it cannot be made.
int listen_on(uint16_t port) {
  const auto& settings = NODE_CURRENT().settings;
  auto it = settings.find("NET-ADDRESS-ZTC0");
  in_addr v4{};
  bool one = it != settings.end() && inet_pton(AF_INET, it->second.c_str(), &v4) == 1;
  int fd = socket(one ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int on = 1, off = 0;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int r;
  if (one) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = v4;
    a.sin_port = htons(port);
    r = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    a.sin6_port = htons(port);
    r = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (r != 0 || listen(fd, 64) != 0) {
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  std::fprintf(stderr, "kavo-ftpd: serving on %s port %u\n", one ? it->second.c_str() : "every address", port);
  return fd;
}

void refuse(int c, const char* text) {
  send(c, text, std::strlen(text), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(c);
}

}  // namespace

int FTP_SERVE(uint16_t port) {
  NODE_CURRENT();  // loaded before any session takes another identity
  int fd = listen_on(port);
  if (fd < 0) {
    std::fprintf(stderr, "kavo-ftpd: cannot listen on port %u: %s\n", port, std::strerror(errno));
    return 1;
  }
  // The listener sleeps until a connection, a logon byte, a session's end
  // or a stop: those signals are let in only while it waits, so none of
  // them can come between a look at the flags and the wait.
  sigset_t waiting_mask, run_mask;
  sigemptyset(&run_mask);
  sigaddset(&run_mask, SIGTERM);
  sigaddset(&run_mask, SIGINT);
  sigaddset(&run_mask, SIGCHLD);
  sigprocmask(SIG_BLOCK, &run_mask, &waiting_mask);
  sigdelset(&waiting_mask, SIGTERM);
  sigdelset(&waiting_mask, SIGINT);
  sigdelset(&waiting_mask, SIGCHLD);
  struct sigaction sa{};
  sa.sa_handler = on_stop;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  struct sigaction sc{};
  sc.sa_handler = on_child;
  sc.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &sc, nullptr);
  signal(SIGPIPE, SIG_IGN);
  std::map<pid_t, SESSION_REC> sessions;
  const pid_t self = getpid();
  const FTP_LIMITS limits = FTP_LIMITS_GET();
  auto reap = [&] {
    for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) {
      auto it = sessions.find(p);
      if (it == sessions.end()) continue;
      if (it->second.logon_fd >= 0) close(it->second.logon_fd);
      sessions.erase(it);
    }
  };
  while (!g_stop) {
    reap();
    // The listener and every session not logged on yet (its logon byte).
    std::vector<pollfd> pf{{fd, POLLIN, 0}};
    std::vector<pid_t> of;
    for (auto& [pid, rec] : sessions)
      if (rec.logon_fd >= 0) {
        pf.push_back({rec.logon_fd, POLLIN, 0});
        of.push_back(pid);
      }
    int n = ppoll(pf.data(), pf.size(), nullptr, &waiting_mask);
    if (n <= 0) continue;
    for (size_t i = 1; i < pf.size(); ++i) {
      if (pf[i].revents == 0) continue;
      SESSION_REC& rec = sessions[of[i - 1]];
      char b = 0;
      if (read(rec.logon_fd, &b, 1) == 1) rec.logged_on = true;
      close(rec.logon_fd);  // the logon, or the session's end
      rec.logon_fd = -1;
    }
    if ((pf[0].revents & POLLIN) == 0) continue;
    int c = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) continue;
    reap();
    // Past a cap: told so at once, never queued. Sessions not logged on yet
    // have caps of their own, per client address and in all, so that they
    // never take a logged-on user's place nor keep another address out.
    const std::string address = address_of(c);
    int logged_on = 0, waiting = 0, waiting_here = 0;
    for (const auto& [pid, rec] : sessions) {
      if (rec.logged_on) {
        ++logged_on;
      } else {
        ++waiting;
        waiting_here += rec.address == address;
      }
    }
    if (logged_on >= limits.sessions) {
      refuse(c, "421 Too many sessions: try again later\r\n");
      continue;
    }
    if (waiting_here >= limits.logon_sessions_address || waiting >= limits.logon_sessions) {
      refuse(c, "421 Too many sessions waiting for their logon: try again later\r\n");
      continue;
    }
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) {
      refuse(c, "421 Service not available: try again later\r\n");
      continue;
    }
    pid_t pid = fork();
    if (pid == 0) {
      // A session ends with the service.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != self) _exit(0);
      signal(SIGTERM, SIG_DFL);
      signal(SIGINT, SIG_DFL);
      signal(SIGCHLD, SIG_DFL);
      sigprocmask(SIG_UNBLOCK, &run_mask, nullptr);
      close(fd);
      close(p[0]);
      for (auto& [other, rec] : sessions)
        if (rec.logon_fd >= 0) close(rec.logon_fd);
      FTP_SESSION(c, p[1]);
      _exit(0);
    }
    close(p[1]);
    if (pid > 0) sessions[pid] = SESSION_REC{address, p[0], false};
    else close(p[0]);
    close(c);
  }
  close(fd);
  for (auto& [pid, rec] : sessions) kill(pid, SIGTERM);
  for (auto& [pid, rec] : sessions) waitpid(pid, nullptr, 0);
  return 0;
}
