// ZNET: the node's SPI control point (installed in a node as
// $SYSTEM.SYSTEM.ZNET and run as $ZNET). It answers the write-reads of its
// openers (the qualifier #ZSPI) one at a time, reading the host's network
// state for each command; system messages get an empty reply.
#include "platform/io/fileio.h"
#include "subsys/znet/znet.h"

int main() {
  return PLAT_RECEIVE_SERVE("ZNET", 32768, [](void*, char* buffer, int32_t length, int32_t reply_max) {
    return ZNET_ANSWER(buffer, length, reply_max);
  });
}
