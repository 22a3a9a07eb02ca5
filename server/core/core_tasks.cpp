// The bodies of the tasks and services of the server's other parts, as the
// start-up runs them until those parts replace them. Tasks with a queue take
// and free what is written to them, so writers never wait on them; tasks
// without one stay suspended.
#include "core/core_tasks.h"

#include <cstring>

#include "core/core.h"
#include "core/core_general.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"

namespace {

// Takes every message of the task's own queue and frees it (blocks passed by
// pointer belong to the reader).
[[noreturn]] void drain_queue() {
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    char* block = nullptr;
    int32_t n = 0;
    TDS_AWAITIOX(&q, &block, &n);
    if (block != nullptr) LB_XMEM_PUT(block);
  }
}

[[noreturn]] void idle(const char* text) {
  for (;;) TDS_TASK_SUSPEND(text, static_cast<int16_t>(std::strlen(text)));
}

}  // namespace

// TASK_PCTRL: core_pctrl.cpp.

void TASK_COLLECTOR_HISTORY() {
  TDS_TASK_SETNAME_HERE();
  int16_t pctrl = -1;
  int32_t block = 0;
  TDS_STARTUP_MSG_READ({&pctrl});
  TDS_STARTUP_MSG_READ32({&block});
  drain_queue();
}

void TASK_TMF() {
  TDS_TASK_SETNAME_HERE();
  int16_t history = -1;
  TDS_STARTUP_MSG_READ({&history});
  idle("TMF");
}

void TASK_NSKCOM() {
  TDS_TASK_SETNAME_HERE();
  drain_queue();
}

void TASK_COLLECTOR_CPU() {
  TDS_TASK_SETNAME_HERE();
  idle("COLLECTOR");
}

void TASK_COLLECTOR_MST() {
  TDS_TASK_SETNAME_HERE();
  idle("COLLECTOR");
}

void TASK_DB_HSTXXDB_CONSOLIDATE() {
  TDS_TASK_SETNAME_HERE();
  idle("CONSOLIDATE");
}

void TASK_KAVO_GENERAL_SERVER() { TASK_KAVO_GENERAL_SERVER_BODY(); }

void TASK_EXPAND() {
  TDS_TASK_SETNAME_HERE();
  int32_t block = 0;
  TDS_STARTUP_MSG_READ32({&block});
  drain_queue();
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

int16_t HISTORY_DUMP(int64_t* due) {
  (void)due;
  return -1;
}

void MEASURE_VERSION_INFO_INIT() {}
void INIT_INFO_CPU_FIRST_TIME() {}
int16_t CORE_CPU_TABLE_HIGHEST() { return -1; }
int CORE_CPU_TABLE_ACTIVE(CORE_CPU_SILENCE* out, int max) {
  (void)out;
  (void)max;
  return 0;
}
void RESET_CPU_COUNTERS(int16_t cpu, char state) {
  (void)cpu;
  (void)state;
}
int16_t CORE_LOWEST_CPU() { return -1; }
void LOAD_KAVO_COLLECTOR_CPU(int16_t history_queue, char* message, int32_t count, const int16_t* receive_info) {
  (void)history_queue;
  (void)count;
  (void)receive_info;
  LB_XMEM_PUT(message);
}
