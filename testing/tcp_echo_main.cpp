// kavo-tcp-echo: a TCP echo peer on 127.0.0.1 until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "testing/tcp_peer.h"

int main() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGINT);
  sigaddset(&s, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
  TestTcpEcho echo;
  std::printf("%u\n", static_cast<unsigned>(echo.port()));
  std::fflush(stdout);
  int sig = 0;
  sigwait(&s, &sig);
  return 0;
}
