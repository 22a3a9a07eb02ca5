// kavo-idle: a process of a test node that does nothing but stay alive (a
// stand-in for a named subsystem process such as an OSS name server). It
// answers every message on $RECEIVE with an empty reply and ends on SIGTERM.
//   kavo-run --name '$ZPNS' --cpu 0 '$SYSTEM.SYSTEM.IDLE'
#include <cstdio>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"

int main() {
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
