// The bodies of the tasks and services of the server's other parts, as the
// start-up runs them until those parts replace them. Tasks with a queue take
// and free what is written to them, so writers never wait on them; tasks
// without one stay suspended. Process control starts the children that the
// start-up asks for, once each.
#include "core/core_tasks.h"

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "core/core.h"
#include "core/wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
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

void TASK_PCTRL() {
  TDS_TASK_SETNAME_HERE();
  int32_t block = 0;
  TDS_STARTUP_MSG_READ32({&block});
  std::set<std::pair<int16_t, int16_t>> started;
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    char* b = nullptr;
    int32_t n = 0;
    TDS_AWAITIOX(&q, &b, &n);
    if (b == nullptr) continue;
    if (n >= 4 && be_get_i16(b, 0) == INTERNAL_MSG_NBR) {  // a client's request or disconnect notice
      FREE_PCTRL_MSG(b);
      continue;
    }
    PCTRL_REQUEST r{};
    if (n >= static_cast<int32_t>(sizeof r)) std::memcpy(&r, b, sizeof r);
    LB_XMEM_PUT(b);
    if (r.data != nullptr) LB_XMEM_PUT(r.data);
    const char* text = nullptr;
    switch (r.type) {
      case 1: text = "COLLECTOR-CPU"; break;
      case 2: text = "COLLECTOR-MST"; break;
      case 5: text = "SERVER-GENERAL,EXPAND"; break;
      case 9: text = "SERVER-GENERAL,DB-HSTXX-CON"; break;
      default: break;
    }
    if (text == nullptr || !started.insert({r.type, r.type == 1 ? r.cpu : int16_t{-1}}).second) continue;
    int16_t handle[10], dl = 0;
    char desc[64];
    int16_t err = CORE_CHILD_START(text, r.type == 1 ? r.cpu : -1, -1, handle, desc, 50, &dl);
    if (err == 0) {
      // The open stays for the child's life: when this process ends, the
      // child sees its creator's close and stops.
      std::string link = std::string(desc, static_cast<size_t>(dl)) + ".#KAVO";
      int16_t f = -1;
      if (TDS_FILE_OPEN(link.data(), static_cast<int16_t>(link.size()), &f) != 0 && f >= 0) TDS_FILE_CLOSE(&f);
    }
    if (err != 0) {
      ++GSTATS.pctrl_failed;
      LB_LOGMSG(1, "Process creation failed", -1, text, static_cast<int16_t>(std::strlen(text)), err);
    }
  }
}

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

void TASK_KAVO_GENERAL_SERVER() {
  TDS_TASK_SETNAME_HERE();
  int32_t block = 0;
  TDS_STARTUP_MSG_READ32({&block});
  drain_queue();
}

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

void PCTRL_QUEUE_DATA(int16_t pctrl_queue, int16_t type, int16_t cpu, char* data, int32_t count) {
  if (pctrl_queue < 0 || TDS_ITASK_FIND(pctrl_queue) == nullptr) {
    if (data != nullptr) LB_XMEM_PUT(data);
    return;
  }
  auto* r = static_cast<PCTRL_REQUEST*>(LB_XMEM_GET_TRANSIENT(sizeof(PCTRL_REQUEST)));
  *r = PCTRL_REQUEST{type, cpu, data, count};
  TDS_ITASK_WRITE_PTR(pctrl_queue, reinterpret_cast<char*>(r), sizeof(PCTRL_REQUEST));
}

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
void DDF_INIT(char* block, int16_t queue) {
  (void)block;
  (void)queue;
}
int16_t CORE_LOWEST_CPU() { return -1; }
void LOAD_KAVO_COLLECTOR_CPU(int16_t history_queue, char* message, int32_t count, const int16_t* receive_info) {
  (void)history_queue;
  (void)count;
  (void)receive_info;
  LB_XMEM_PUT(message);
}
