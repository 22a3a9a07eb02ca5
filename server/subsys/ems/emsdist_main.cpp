// EMSDIST: the node's event distributor (installed in a node as
// $SYSTEM.SYSTEM.EMSDIST). Its creator names it, writes it the startup
// message "TYPE CONSUMER" and opens it with the qualifier #ZSPI; it answers
// that consumer's commands one at a time and ends when its last opener has
// closed (or died), so no distributor outlives its consumer.
#include "platform/io/fileio.h"
#include "subsys/ems/emsdist.h"
#include "subsys/ems/emsdist_protocol.h"

int main() {
  EMSDIST_STATE state;
  int rc = PLAT_RECEIVE_SERVE(
      "EMSDIST", 8192,
      [](void* ctx, char* buffer, int32_t length, int32_t reply_max) {
        return EMSDIST_ANSWER(*static_cast<EMSDIST_STATE*>(ctx), buffer, length, reply_max);
      },
      &state, true);
  EMSDIST_CLOSE(state);
  return rc;
}
