// The CPU collector's process information: one multi-process search of the
// own CPU per interval, one PROCESS_RECORD per PIN with interval counters,
// state flags, names and times, and the start and stop counts.
//
// PROCESS_RECORD (464 bytes, big-endian; entry 1006 of message 1000):
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "util/ut_item.h"
#include "util/ut_msgblock.h"
#include "util/ut_time.h"

constexpr int PROCESS_RECORD_LEN = 464;
constexpr int PROCESS_HISTORY_LEN = 272;
constexpr int GETINFOLIST_ENTRY_LEN = 42;
constexpr int GETINFOLIST_BUFFER_LEN = 16172;

constexpr int PR_KEY = 0;
constexpr int PR_CPU = 4;
constexpr int PR_PIN = 6;
constexpr int PR_TYPE = 8;
constexpr int PR_FLAGS = 10;
constexpr int PR_NAME_LEN = 12;
constexpr int PR_NAME = 14;
constexpr int PR_MEASNAME_LEN = 22;
constexpr int PR_MEASNAME = 24;
constexpr int PR_OBJECT_LEN = 32;
constexpr int PR_OBJECT = 34;
constexpr int PR_PROGRAM_LEN = 42;
constexpr int PR_PROGRAM = 44;
constexpr int PR_OSSPATH_LEN = 92;
constexpr int PR_OSSPATH = 94;
constexpr int PR_HOMETERM_LEN = 142;
constexpr int PR_HOMETERM = 144;
constexpr int PR_LOGIN_LEN = 192;
constexpr int PR_LOGIN = 194;
constexpr int PR_BUSY = 232;
constexpr int PR_C55 = 264;
constexpr int PR_C56 = 296;
constexpr int PR_C57 = 328;
constexpr int PR_LAST_ACTIVE = 360;
constexpr int PR_STOP_TIME = 368;
constexpr int PR_MEMORY = 376;
constexpr int PR_DEVTYPE = 380;
constexpr int PR_DEVSUBTYPE = 382;
constexpr int PR_DEVTYPE2 = 384;
constexpr int PR_DEVSUBTYPE2 = 386;
constexpr int PR_CLASS = 388;
constexpr int PR_ITEM_KIND = 390;
constexpr int PR_ITEM_SUBKIND = 392;
constexpr int PR_ATTR7 = 394;
constexpr int PR_ANCESTOR_LEN = 396;
constexpr int PR_ANCESTOR = 398;
constexpr int PR_ENTRY = 416;

// GETINFOLIST_ENTRY offsets (the 13 attributes in request order).
constexpr int GE_PIN = 0;
constexpr int GE_PRIORITY = 2;
constexpr int GE_INITIAL = 4;
constexpr int GE_WAIT = 6;
constexpr int GE_STATE = 8;
constexpr int GE_TIME = 10;
constexpr int GE_PAGES = 18;
constexpr int GE_CREATED = 20;
constexpr int GE_USER = 28;
constexpr int GE_PAIR = 30;
constexpr int GE_C55 = 32;
constexpr int GE_C56 = 36;
constexpr int GE_C57 = 40;

// Flags (bit 15 the most significant).
constexpr uint16_t PRF_NEW = 0x8000;
constexpr uint16_t PRF_SEND = 0x4000;
constexpr uint16_t PRF_TRACK = 0x2000;
constexpr uint16_t PRF_ENDED = 0x1000;
constexpr uint16_t PRF_SYSNN = 0x0800;
constexpr uint16_t PRF_FAULTING = 0x0400;
constexpr uint16_t PRF_PRIVILEGED = 0x0200;
constexpr uint16_t PRF_READY = 0x0100;
constexpr uint16_t PRF_DEBUG = 0x0080;
constexpr uint16_t PRF_SUSPENDED = 0x0040;
constexpr uint16_t PRF_UNCHANGED = 0x0030;  // the unchanged-entry count, 0 or 1
// The process runs in another CPU now (the collector's own mark, never
// sent): its record waits, out of the lists, until it comes back or the
// next history dump hands its history on.
constexpr uint16_t PRF_AWAY = 0x0008;

// The record of one process and its history record.
struct COL_PROCESS {
  uint8_t rec[PROCESS_RECORD_LEN];
  uint8_t hist[PROCESS_HISTORY_LEN];
  // Its name and program were read from the node's registry record: a
  // process not yet registered at its first reading (a platform process
  // between its creation and its start-up) is read again once it is.
  bool registered = false;
};
using COL_PROCESS_LIST = std::map<int32_t, COL_PROCESS>;  // by PIN
using COL_READ_BUFFERS = std::vector<std::vector<uint8_t>>;

// The history store's procedures on process records; each may be empty
// (no process history then). ap gets the start marker (-1) or 0.
struct COL_PROCESS_HISTORY {
  std::function<void(uint8_t* hist, const char* name, int16_t length, int16_t cpu, int16_t pin)> init;
  std::function<void(const uint8_t* rec, uint8_t* hist)> consol;
  std::function<void(const uint8_t* rec, uint8_t* hist, int16_t marker, MSG_BLOCK& block)> ap;
};

// What the placing needs besides the records.
struct COL_PROCESS_CONFIG {
  int16_t cpu = 0;
  const char* main_process = nullptr;  // the monitor server's main process ("$KAVO"), for start/stop tracking
  int16_t main_process_length = 0;
  const UT_PATTERN_LIST* spooler_plus = nullptr;  // fname-spooler-plus-
  const UT_PATTERN_LIST* spooler = nullptr;       // fname-spooler-
  int32_t page_size = 4096;
  COL_PROCESS_HISTORY history;
  std::function<void(int32_t cs)> delay;  // the wait after a new process; empty: none
  // Retries of the search (a process-wide count shown on a status page).
  int64_t* retry_count = nullptr;
  int16_t* retry_error = nullptr;
  int16_t* retry_detail = nullptr;
};

// Reads all processes of the CPU into new read buffers (the list is emptied
// first). Errors other than 0 and 7 are counted and retried every 0.5 s.
void UT_COLLECTOR_PROCESSINFO_GET(const COL_PROCESS_CONFIG& config, COL_READ_BUFFERS& buffers);

// Places every process of the read buffers into its record, ends the records
// of PINs no longer in use, and counts starts and stops into the sample.
void UT_COLLECTOR_PROCESSINFO(const COL_PROCESS_CONFIG& config, bool first_pass, int64_t sample_time,
                              int64_t clock, int64_t interval, int64_t t0, const COL_READ_BUFFERS& buffers,
                              COL_PROCESS_LIST& records, bool history_due, uint8_t* cpu_sample, MSG_BLOCK& block);

// INTV64 as 32 big-endian bytes (delta, last counter, interval, last time).
INTV64 COL_INTV64_GET(const uint8_t* area, int offset);
void COL_INTV64_PUT(uint8_t* area, int offset, const INTV64& counter);
void COL_INTV64_UPDATE(uint8_t* area, int offset, int64_t value, int64_t now, int64_t first_interval = 0);

// Whether a program file lies in the system's SYSnn subvolume ($SYSTEM.SYSnn).
bool COL_IN_SYSNN(const char* name, int16_t length);
