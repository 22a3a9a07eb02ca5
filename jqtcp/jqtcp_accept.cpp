// TASK_TCPIP_ACCEPT: the listener task. Accept-mode sessions register with
// it; it keeps one listening socket per TCP/IP process and port with waiting
// sessions and tells each session, oldest first, the peer of a connection
// it accepted for it.
#include "jqtcp/jqtcp.h"
#include "runtime/lb_logmsg.h"
#include "runtime/tds.h"

void TASK_TCPIP_ACCEPT() {
  TDS_TASK_SETNAME("TASK_TCPIP_ACCEPT", 17);
  for (;;) {
    TDS_ITASK_READUPDATE_PTR();
    int16_t f = TDS_INFO_ITASK_NBR();
    TDS_AWAITIOX(&f);
    LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  }
}
