// TMFSERVE: the node's TMF server (installed in a node as
// $SYSTEM.SYSTEM.TMFSERVE). TMF has no counterpart on Linux, so this server
// answers the SPI status requests of the monitor's TMF task from the node's
// simulated TMF state (sim/tmf of the node folder, read again for every
// request, so a test or a person changes TMF by changing the file). System
// messages get an empty reply; the startup message's "AUTOSTOP 0 SECS" is
// taken as given (the server runs until it is stopped).
#include <cstdio>
#include <vector>

#include "collect/req_tmf.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"

int main() {
  int16_t rcv = -1;
  if (FILE_OPEN_("$RECEIVE", 8, &rcv, 0, 0, 0, 8) != FEOK) {
    std::fprintf(stderr, "TMFSERVE: cannot open $RECEIVE\n");
    return 1;
  }
  std::vector<char> buf(TMF_SPI_BUFFER_LEN);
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
    TMF_SIM_STATE state;
    TMF_SIM_LOAD(state);
    int32_t length = TMF_SERVE_ANSWER(state, buf.data(), n, TMF_SPI_BUFFER_LEN);
    REPLYX(buf.data(), length, nullptr, tag);
  }
}
