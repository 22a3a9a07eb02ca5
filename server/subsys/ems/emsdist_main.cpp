// EMSDIST: the node's event distributor (installed in a node as
// $SYSTEM.SYSTEM.EMSDIST). Its creator names it, writes it the startup
// message "TYPE CONSUMER" and opens it with the qualifier #ZSPI; it answers
// that consumer's commands one at a time and ends when its last opener has
// closed (or died), so no distributor outlives its consumer.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "subsys/ems/emsdist.h"
#include "subsys/ems/emsdist_protocol.h"

int main() {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 1) != FEOK) {
    std::fprintf(stderr, "EMSDIST: cannot open $RECEIVE\n");
    return 1;
  }
  EMSDIST_STATE state;
  std::vector<char> buf(8192);
  int32_t opens = 0;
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
      int16_t kind = n >= 2 ? be_get_i16(buf.data(), 0) : 0;
      REPLYX(nullptr, 0, nullptr, tag);
      if (kind == PLAT_MSG_OPEN) ++opens;
      if (kind == PLAT_MSG_CLOSE && --opens <= 0) break;
      continue;
    }
    int32_t reply_max = info[1] > 0 ? info[1] : 0;
    if (reply_max > static_cast<int32_t>(buf.size())) reply_max = static_cast<int32_t>(buf.size());
    int32_t length = EMSDIST_ANSWER(state, buf.data(), n, reply_max);
    REPLYX(buf.data(), length, nullptr, tag);
  }
  EMSDIST_CLOSE(state);
  return 0;
}
