// kavo-idle: a process of a test node that does nothing but stay alive (a
// stand-in for a named subsystem process such as an OSS name server). It
// answers every message on $RECEIVE with an empty reply and ends on SIGTERM.
// With KAVO_IDLE_BURN=<seconds> in its environment it also burns a core for
// that long (a named busy process placed in a CPU).
//   kavo-run --name '$ZPNS' --cpu 0 '$SYSTEM.SYSTEM.IDLE'
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"

int main() {
  if (const char* burn = std::getenv("KAVO_IDLE_BURN")) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(burn));
    std::thread([until] {
      volatile uint64_t x = 0;
      while (std::chrono::steady_clock::now() < until)
        for (int i = 0; i < 1000000; ++i) x = x + 1;
    }).detach();
  }
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) {
    std::fprintf(stderr, "kavo-idle: cannot open $RECEIVE\n");
    return 1;
  }
  std::vector<char> buf(4096);
  for (;;) {
    int32_t n = 0;
    READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &n);
    REPLYX(nullptr, 0, nullptr, -1);
  }
}
