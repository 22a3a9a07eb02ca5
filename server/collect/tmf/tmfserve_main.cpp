// TMFSERVE: the node's TMF server (installed in a node as
// $SYSTEM.SYSTEM.TMFSERVE). TMF has no counterpart on Linux, so this server
// answers the SPI status requests of the monitor's TMF task from the node's
// simulated TMF state (sim/tmf of the node folder, read again for every
// request, so a test or a person changes TMF by changing the file). System
// messages get an empty reply; the startup message's "AUTOSTOP 0 SECS" is
// taken as given (the server runs until it is stopped).
#include "collect/req_tmf.h"
#include "platform/io/fileio.h"

int main() {
  return PLAT_RECEIVE_SERVE("TMFSERVE", TMF_SPI_BUFFER_LEN, [](void*, char* buffer, int32_t length, int32_t) {
    TMF_SIM_STATE state;
    TMF_SIM_LOAD(state);
    return TMF_SERVE_ANSWER(state, buffer, length, TMF_SPI_BUFFER_LEN);
  });
}
