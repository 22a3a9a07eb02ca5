// ZNET: the node's SPI control point (installed in a node as
// $SYSTEM.SYSTEM.ZNET and run as $ZNET). It answers the write-reads of its
// openers (the qualifier #ZSPI) one at a time, reading the host's network
// state for each command; system messages get an empty reply.
#include <cstdio>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "subsys/znet/znet.h"

int main() {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) {
    std::fprintf(stderr, "ZNET: cannot open $RECEIVE\n");
    return 1;
  }
  std::vector<char> buf(32768);
  for (;;) {
    int32_t n = 0;
    int16_t cc = READUPDATEX(rcv, buf.data(), static_cast<int32_t>(buf.size()), &n);
    int16_t err = 0;
    FILE_GETINFO_(rcv, &err);
    int16_t info[17];
    FILE_GETRECEIVEINFO_(info);
    int16_t tag = info[2];
    if (cc != PLAT_CCE && err != FESYSMESS) continue;
    if (err == FESYSMESS) {
      REPLYX(nullptr, 0, nullptr, tag);
      continue;
    }
    // The reply is at most what the opener will read.
    int32_t read_max = info[1] > 0 ? info[1] : 0;
    if (read_max > static_cast<int32_t>(buf.size())) read_max = static_cast<int32_t>(buf.size());
    int32_t length = ZNET_ANSWER(buf.data(), n, read_max);
    REPLYX(buf.data(), length, nullptr, tag);
  }
}
