// ZNET: the node's SPI control point (installed in a node as
// $SYSTEM.SYSTEM.ZNET and run as $ZNET). It answers the write-reads of its
// openers (the qualifier #ZSPI) one at a time, reading the host's network
// state for each command; system messages get an empty reply.
#include <cstdio>

#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "subsys/znet/znet.h"

int main() {
  // Node users' accounts may open the control point; what each may do is
  // the subsystem's to decide by the sender's account (the Expand manager
  // alters only for its operators).
  if (int16_t e = PLAT_PROC_ADMIT_NODE_USERS()) std::fprintf(stderr, "ZNET: node users not admitted (%d)\n", e);
  return PLAT_RECEIVE_SERVE("ZNET", 32768, [](void*, char* buffer, int32_t length, int32_t reply_max) {
    return ZNET_ANSWER(buffer, length, reply_max);
  });
}
