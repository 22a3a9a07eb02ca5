// The task procedures and services the start-up starts or calls that belong
// to the server's other parts (process control, history, the TCP/IP
// listener, the collectors, the general server, the Expand provider). Their
// bodies live in core_tasks.cpp; each part replaces its own entry there.
//
// Every task procedure here reads its startup messages itself. A startup
// value cannot hold an address: where a block goes with it (W32), the value
// is 0 and the block is CORE_START_STOP_BLOCK (core.h), or for the general
// server's tasks the data-distribution block given to DDF_INIT. What the
// start-up writes to each:
//   TASK_PCTRL               W32(start/stop block)
//   TASK_COLLECTOR_HISTORY   W(process-control queue), W32(start/stop block)
//   TASK_TCPIP_ACCEPT        none
//   TASK_TMF                 W(history queue)
//   TASK_TCPIP               through TCPIP_TASK_START
//   TASK_NSKCOM              none
//   TASK_COLLECTOR_CPU       none
//   TASK_COLLECTOR_MST       none
//   TASK_DB_HSTXXDB_CONSOLIDATE  none
//   TASK_KAVO_GENERAL_SERVER W32(data-distribution block)
//   TASK_EXPAND              W32(data-distribution block)
//   TASK_EMS_MONITOR         W(the provider's queue), by TASK_EXPAND
#pragma once

#include <cstdint>

#include "runtime/tds.h"

struct CORE_TASK_ENTRY {
  const char* name;
  TDS_TASK_PROC proc;
};

void TASK_PCTRL();
void TASK_COLLECTOR_HISTORY();
void TASK_TCPIP_ACCEPT();
void TASK_TMF();
void TASK_TCPIP();
void TASK_NSKCOM();
void TASK_COLLECTOR_CPU();
void TASK_COLLECTOR_MST();
void TASK_DB_HSTXXDB_CONSOLIDATE();
void TASK_KAVO_GENERAL_SERVER();
void TASK_EXPAND();
void TASK_EMS_MONITOR();

// The table of the entries above, for the status pages and tests.
const CORE_TASK_ENTRY* CORE_TASK_TABLE(int* count);

// A process-control request of the start-up (core_pctrl.cpp): a PCTRL_MSG of
// the type (1 CPU collector, 2 Measure collector, 3 stop a CPU's collector,
// 5 Expand server, 9 consolidation server, 10 a system message, 11 the idle
// check) for the CPU, with the data of a pool block that it takes over.
void PCTRL_QUEUE_DATA(int16_t pctrl_queue, int16_t type, int16_t cpu, char* data = nullptr, int32_t count = 0);
// The same for a writer that must never wait for room in the queue (the
// main process's $RECEIVE task, through which the completions of process
// control's own process creations arrive): the message is queued past the
// queue's depth when the queue is full.
void PCTRL_QUEUE_DATA_NOWAIT(int16_t pctrl_queue, int16_t type, int16_t cpu, char* data, int32_t count);

// The history dump poll of the main process's start: 0 while the first
// dump is not due, else -1. *due carries the due time between calls.
int16_t HISTORY_DUMP(int64_t* due);

// Starts one connection task of a listener.
void TCPIP_TASK_START(char* start_stop_block, const uint8_t* tcpip_info, int16_t* counters, int16_t pctrl_queue,
                      int16_t accept_queue);

// The CPU table and Measure version of the collection part.
void MEASURE_VERSION_INFO_INIT();
void INIT_INFO_CPU_FIRST_TIME();
// The highest CPU number of the CPU table, -1 while it is empty.
int16_t CORE_CPU_TABLE_HIGHEST();
// A CPU whose collector has been silent: (cpu, last-data time) of each
// record in state "1".
struct CORE_CPU_SILENCE {
  int16_t cpu;
  int64_t last_data_us;
};
int CORE_CPU_TABLE_ACTIVE(CORE_CPU_SILENCE* out, int max);
void RESET_CPU_COUNTERS(int16_t cpu, char state);

// Data distribution of a general server.
void DDF_INIT(char* block, int16_t queue);

// Who answers "COMPILE CPU": the CPU with the lowest use, -1 when none.
int16_t CORE_LOWEST_CPU();
// Collector data (message 1000) for the main process; the block is its own.
void LOAD_KAVO_COLLECTOR_CPU(int16_t history_queue, char* message, int32_t count, const int16_t* receive_info);
