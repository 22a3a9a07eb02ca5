// The server process's own affairs: whether an opener is the process that
// started this server, the stop of the server (registered measurements
// first), the main process's records of the processes it watches, and
// whether a file lies in the system-program location.
//
// Start-up records what these need: the server's ancestor, the DEBUG2 flag
// and the system-program location of the server configuration; the
// collector registers its CPU and process tables.
#pragma once

#include <cstdint>

#include "runtime/lb_ams.h"

// The ancestor name of the server as start-up read it (at most 47 bytes).
void UT_SERVER_SET_ANCESTOR(const char* name, int16_t length);
// The DEBUG2 flag of the server configuration (off until set).
void UT_SERVER_SET_DEBUG2(bool on);
// The system-program location of the server configuration ("$SYSTEM.SYS00").
void UT_SERVER_SET_SYSTEM_LOCATION(const char* name, int16_t length);

// -1 when the process of that data opener (its name in the opener table, at
// most 47 bytes) is the server's own ancestor: same length, same bytes.
int16_t UT_ANCESTOR_OTABLE(int32_t data_opener);

// Stops the server and does not return. With DEBUG2 and abend -1 (not 0):
// an abnormal end at once. Otherwise every registered measurement is
// stopped and purged first (UT_STOP_MEASUREMENT), then a normal end.
[[noreturn]] void UT_STOP_PROGRAM(int16_t abend);

// The collector's tables: element cpu of the CPU table is that CPU's record,
// whose process table holds element pin, the process record with its flag
// word.
struct UT_INFO_PROCESS_TABLES {
  const AMS* cpus = nullptr;
  const AMS* (*processes)(const void* info_cpu) = nullptr;
  uint16_t (*flags)(const void* process) = nullptr;
};
void UT_INFO_PROCESS_SET_TABLES(const UT_INFO_PROCESS_TABLES& tables);
constexpr uint16_t UT_INFO_PROCESS_GONE = 0x1000;
// -1 with the main process's record of the process at that CPU and PIN; 0
// when there is none or its flag word has UT_INFO_PROCESS_GONE.
int16_t UT_INFO_PROCESS(int16_t cpu, int32_t pin, void** record);

// -1 when the file's volume and subvolume are those of the system-program
// location; 0 otherwise (also without a location).
int16_t UT_IN_SYSNN(const char* name, int16_t length);
