// The bodies of the tasks and services of the server's other parts, as the
// start-up runs them until those parts replace them. Tasks with a queue take
// and free what is written to them, so writers never wait on them; tasks
// without one stay suspended.
#include "core/core_tasks.h"

#include <algorithm>
#include <cstring>

#include "core/core.h"
#include "core/core_collect.h"
#include "core/core_general.h"
#include "history/hs_consol.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"

namespace {

[[noreturn]] void idle(const char* text) {
  for (;;) TDS_TASK_SUSPEND(text, static_cast<int16_t>(std::strlen(text)));
}

}  // namespace

// TASK_EXPAND: core_expand.cpp. TASK_PCTRL: core_pctrl.cpp. TASK_COLLECTOR_HISTORY: core_history.cpp.
// TASK_TMF: core_handlers.cpp. TASK_NSKCOM, TASK_COLLECTOR_CPU,
// TASK_COLLECTOR_MST: core_collect.cpp.

void TASK_DB_HSTXXDB_CONSOLIDATE() {
  TDS_TASK_SETNAME_HERE();
  HISTORY_CONSOL_HOOKS h;
  h.delay = [](int32_t cs) { TDS_DELAY(cs); };
  h.measurement_interval_cs = std::max<int32_t>(SC_GET32(SC_INTERVAL_CS), 100);
  HISTORY_CONSOL_TASK_RUN(h);
  LB_LOGMSG(2, "History consolidation - nothing to do");
  idle("CONSOLIDATE");
}

void TASK_KAVO_GENERAL_SERVER() {
  CORE_HANDLERS_GENERAL_INIT();
  TASK_KAVO_GENERAL_SERVER_BODY();
}

const CORE_TASK_ENTRY* CORE_TASK_TABLE(int* count) {
  static const CORE_TASK_ENTRY table[] = {
      {"TASK_PCTRL", TASK_PCTRL},
      {"TASK_COLLECTOR_HISTORY", TASK_COLLECTOR_HISTORY},
      {"TASK_TCPIP_ACCEPT", TASK_TCPIP_ACCEPT},
      {"TASK_TMF", TASK_TMF},
      {"TASK_TCPIP", TASK_TCPIP},
      {"TASK_NSKCOM", TASK_NSKCOM},
      {"TASK_COLLECTOR_CPU", TASK_COLLECTOR_CPU},
      {"TASK_COLLECTOR_MST", TASK_COLLECTOR_MST},
      {"TASK_DB_HSTXXDB_CONSOLIDATE", TASK_DB_HSTXXDB_CONSOLIDATE},
      {"TASK_KAVO_GENERAL_SERVER", TASK_KAVO_GENERAL_SERVER},
      {"TASK_EXPAND", TASK_EXPAND},
  };
  *count = static_cast<int>(sizeof table / sizeof table[0]);
  return table;
}

// PCTRL_QUEUE_DATA (the start-up's form): core_pctrl.cpp.

// HISTORY_DUMP: core_history.cpp. The CPU table, the collector intake and
// the Measure version: core_collect.cpp.
