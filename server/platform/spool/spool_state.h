// The spooler's state in the node folder, and the answers of its processes.
//
// <node>/spool/spooler.conf (keyword lines, '#' starts a comment):
//   SUPERVISOR <$name> STANDARD|PLUS
//   COLLECTOR  <$supervisor> <$name> [units in total, default 1000]
//   PRINT      <$supervisor> <$name>
//   DEVICE     <$supervisor> <$name> <$print process>
//   LOCATION   <$supervisor> <#group.destination> <$device>
//   OPERATORS  <group number>       the operator group (default 255)
// Names are checked: a process or device name is "$" and a letter and up to
// four letters or digits; a location "#" group "." destination, each a
// letter and up to seven letters or digits. A bad line is an error of the
// whole file; no name ever becomes a path without that check.
//
// State of a supervisor, in <node>/spool/<supervisor without $>/:
//   state              object states and the next job number
//   jobs/<n>           the job's text: one record a line (spool.h)
//   jobs/<n>.meta      the job's fields, "key value" lines
// Device output: <node>/spool/devices/<device without $>.out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SPOOL_CONF_SUP {
  std::string name;  // "$SPLS"
  int16_t type = 1;  // 1 standard, 2 plus
};
struct SPOOL_CONF_OBJ {
  std::string supervisor, name, extra;  // extra: a device's print process, a location's device
  int32_t units = 1000;
};
struct SPOOL_CONF {
  std::vector<SPOOL_CONF_SUP> supervisors;
  std::vector<SPOOL_CONF_OBJ> collectors, prints, devices, locations;
  int16_t operator_group = 255;
};

// Reads the node's spooler configuration: 0, or -1 with the line's error.
int SPOOL_CONF_LOAD(SPOOL_CONF& conf, std::string* error = nullptr);
bool SPOOL_PROCESS_NAME_OK(const std::string& name);
bool SPOOL_LOCATION_NAME_OK(const std::string& name);

// Job states.
enum : int16_t { SPOOL_JOB_OPEN = 1, SPOOL_JOB_READY = 2, SPOOL_JOB_HOLD = 3, SPOOL_JOB_PRINTING = 4 };

struct SPOOL_JOB {
  int32_t number = 0;
  int16_t state = SPOOL_JOB_OPEN;
  uint16_t owner = 0;
  int16_t copies = 1, priority = 4, page_size = 60;
  std::string location_group, location_dest, form, report, collector, batch_name;
  int16_t batch_id = 0;
  bool hold_after = false, abnormal = false;
  bool hold_at_close = false;  // SPOOLSTART's hold flag: HOLD, not READY, at SPOOLEND
  int64_t opened = 0, closed = 0;  // Julian µs; closed 0 while open
  int32_t pages = 0, lines = 0;
};

// Answers one message to the spooler process `self` (a supervisor, or a
// collector: its supervisor's state) from a sender of Linux uid
// sender_uid. The reply is written into buffer; returns its length.
int32_t SPOOL_ANSWER(const std::string& self, int32_t sender_uid, char* buffer, int32_t length, int32_t reply_max);

// The work of print process `print_process` (a PRINT line's name): every
// READY job whose location's device it drives, while both are started
// (state 1), is written to the device, <node>/spool/devices/<device>.out
// (its data lines, a form feed for each CONTROL form feed, as many times as
// the job's copies), then deleted, or held when it has hold-after. The
// number of jobs printed; -1 when there is no such print process.
int32_t SPOOL_PRINT_READY(const std::string& print_process);

// For the tool and tests: the jobs of a supervisor (by number), its state
// lines. 0, or a spooler error.
int16_t SPOOL_LIST_JOBS(const std::string& supervisor, std::vector<SPOOL_JOB>& jobs);
int16_t SPOOL_OBJECT_STATES(const std::string& supervisor, std::map<std::string, int16_t>& states);
