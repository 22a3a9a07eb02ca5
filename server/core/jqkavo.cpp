// JQKAVO, the monitor server: one program for every process of the server,
// its role chosen by the startup message.
#include "core/core.h"
#include "runtime/lb_vadaru.h"
#include "runtime/lb_xmem.h"

void TDS_USER_MAIN() { CORE_USER_MAIN(); }

void LB_VADARU_USER_PAGE(int16_t n, char* reply) { CORE_USER_PAGE(n, reply); }

int32_t LB_XMEM_INITIAL_SIZE() { return CORE_XMEM_INITIAL_SIZE(); }
