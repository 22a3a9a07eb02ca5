// kavo-telnet-peer: the tests' telnet host for people. Prints its port on
// 127.0.0.1, then each thing the client sends, until its input closes.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "testing/telnet_peer.h"

int main() {
  TestTelnetPeer peer;
  std::printf("%u\n", unsigned(peer.port()));
  std::fflush(stdout);
  std::thread reporter([&peer] {
    size_t seen_cmd = 0, seen_size = 0;
    std::string seen_type;
    for (;;) {
      const auto cmds = peer.Commands();
      for (; seen_cmd < cmds.size(); ++seen_cmd) std::printf("command %s\n", cmds[seen_cmd].c_str());
      const auto sizes = peer.WindowSizes();
      for (; seen_size < sizes.size(); ++seen_size)
        std::printf("window %dx%d\n", sizes[seen_size].first, sizes[seen_size].second);
      if (peer.TerminalType() != seen_type) {
        seen_type = peer.TerminalType();
        std::printf("terminal type %s\n", seen_type.c_str());
      }
      std::fflush(stdout);
      usleep(200000);
    }
  });
  reporter.detach();
  std::string line;
  while (std::getline(std::cin, line)) peer.Send(line + "\r\n");
  return 0;
}
