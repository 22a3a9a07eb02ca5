// The collection part in the server's processes: the main process's CPU
// records and the intake of collector data, the CPU collector, the Measure
// collector with its NSKCOM task, and the services every process sets up
// (process-control messages for the utilities, the Measure reading hooks).
#pragma once

#include <cstdint>

struct INFO_CPU_STORE;

// The main process's CPU records (valid once INIT_INFO_CPU_FIRST_TIME ran).
INFO_CPU_STORE& CORE_INFO_CPU_STORE();

// Whether a pid is a live CPU collector child of this main process (the
// child table of process control).
bool CORE_OWN_COLLECTOR(int32_t pid);

// The services of every process of the server: the process-control message
// allocator of the utilities and the Measure reading hooks. Called once per
// process by the run mode's first task of this part.
void CORE_COLLECT_SERVICES_INIT();

// Fills the history store's configuration from SERVER_CONFIG. The main
// process checks (and makes) the files; a child takes the levels as the main
// process found them.
void CORE_HISTORY_CONFIG_FROM_SERVER(bool main_process);

// The lists of started and stopped processes of the main process.
struct HISTORY_STARTSTOP;
HISTORY_STARTSTOP* CORE_HISTORY_LISTS();
// The HST01DB writer role of a general server (DB-HST01DB): opens nothing
// yet, sets the general server's history write.
void CORE_HISTORY_WRITER_INIT();
struct HST01DB_WRITER;
const HST01DB_WRITER& CORE_HISTORY_WRITER();

// The main process's start of the request handlers (core_handlers.cpp).
void CORE_HANDLERS_MAIN_INIT();
// The general server's handlers and roles, before its loop.
void CORE_HANDLERS_GENERAL_INIT();
// Binds the general server's handlers of 240, 242 and 265 (a part of the above).
void CORE_HANDLERS_GENERAL_BIND();
// The EMS requests' distributor start, context marks and consumer claims (core_ems.cpp).
void CORE_EMS_HOOKS_INSTALL();

// Counters of the glue (status pages and tests).
struct CORE_COLLECT_COUNTERS {
  int64_t batches;     // collector batches stored
  int64_t refused;     // collector messages answered with an error
};
extern CORE_COLLECT_COUNTERS CORE_COLLECT_STATS;
