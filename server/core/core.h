// The monitor server's start-up: the first task of every process, its run
// modes, the process-wide statistics record, the requests of a child to the
// main process, the server's status pages and the clean-up task.
#pragma once

#include <cstdint>

#include "core/core_config.h"
#include "runtime/tds.h"

// The process-wide statistics record, zero at start.
struct GSTATS_REC {
  int16_t tcpip_connected;
  int16_t tcpip_connected_hw;
  int16_t tcpip_started;
  int16_t listener_counters[20][3];
  int16_t tcpip_last_error;
  int64_t tcpip_writes;
  int64_t tcpip_counters[4];
  int64_t tcpip_writes_saved;
  int64_t write_bytes_current, write_bytes_previous, write_second_start;
  int64_t write_limitations;
  int64_t accelerated_ios[4];
  int64_t pctrl_failed;
  int64_t further[2];
  int64_t getinfolist_errors;
  int16_t getinfolist_last_error, getinfolist_last_detail;
  int64_t collector_errors;
  int16_t collector_last_error;
  // The system part.
  char version[5];
  int16_t own_name_len;
  char own_name[48];
  int16_t own_link_len;
  char own_link[48];
  int16_t ancestor_len;
  char ancestor[48];
  int32_t page_size;
  int16_t system_name_len;
  char system_name[8];
  int32_t system_number;
  int64_t local_offset_us;
  // Further counters of this process: refused internal messages.
  int64_t refused_messages;
  int64_t bad_reply_task;
  // Replies of general servers dropped because their connection task's
  // queue was full.
  int64_t replies_dropped_full;
};
extern GSTATS_REC GSTATS;

// The program's version line (33 characters).
extern const char CORE_VERSION_LINE[];

// Process-wide items.
extern int16_t CORE_STOP_WITH_ANCESTOR;  // -1 in children: a close by the creator stops them
extern int16_t CORE_HISTORY_STARTED;
// -1 in a main process that took over from its primary: the clients of the
// pair are served again at once.
extern int16_t CORE_TOOK_OVER;
extern uint8_t CORE_MEASURE_CONTROL[200];
extern char* CORE_START_STOP_BLOCK;      // main process only

// The first task of every process of the server.
void CORE_USER_MAIN();
void INITIALIZE();
void INITIALIZE_GSTATS_SYSTEM();
void INITIALIZE_OS_VERSION();
void INITIALIZE_REQUEST_CONFIG();
void START_CPU_COLLECTORS(int16_t pctrl_queue);
void TASK_CLEANUP();
// The help text on the home terminal, then a normal stop.
[[noreturn]] void S_DISPLAY_HELP();

// The OS version text and flags from a release letter and numbers and the
// processor's version letter, major and minor (for tests).
void INITIALIZE_OS_VERSION_FROM(char release_letter, int16_t release_major, int16_t release_minor, char letter,
                                int16_t major, int16_t minor);

// Sends a message to the main process through its link name, opening it into
// *file when needed, and waits for the answer; any error stops the process.
void MAIN_KAVO_WRITEREAD(int16_t* file, char* buffer, int32_t write_count, int32_t read_count,
                         int32_t* done = nullptr);

// Creates a copy of this program as a child of the server (run text such as
// "SERVER-GENERAL,EXPAND"), in a CPU (-1 any), with a name made by the
// system, and writes its startup sequence: its OUT file is this process's
// name, so the child's link name opens this process. 0 or an error.
// The startup message written to a new process (open, write, close) through
// the task runtime: the calling task waits for each step, at most a minute
// each, while the process's other tasks go on. 0 or the error (a write's 70
// counts as success).
int16_t CORE_SEND_STARTUP(const char* descriptor, int16_t descriptor_len, const char* startup, int startup_len);
int16_t CORE_CHILD_START(const char* run_text, int16_t cpu, int16_t priority, int16_t* handle,
                         char* descriptor = nullptr, int16_t descriptor_max = 0, int16_t* descriptor_len = nullptr);

// The server's status pages (program pages 1 and 2) and the pool size.
void CORE_USER_PAGE_1(char* reply);
void CORE_USER_PAGE_2(char* reply);
void CORE_USER_PAGE(int16_t n, char* reply);
int32_t CORE_XMEM_INITIAL_SIZE();
