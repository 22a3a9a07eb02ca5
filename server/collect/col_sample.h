// CPU_SAMPLE, the 14,432-byte block a CPU collector sends every interval as
// entry 1000, and its 10,384-byte counter area CPU_COUNTERS. Big-endian;
// every interval counter is an INTV64 of 32 bytes (col_process.h).
#pragma once

#include <cstdint>

constexpr int CPU_SAMPLE_LEN = 14432;
constexpr int CPU_COUNTERS_LEN = 10384;
constexpr int OSSCPU_INTERVAL_LEN = 4832;
constexpr int PRIORITY_INFO_LEN = 24;
constexpr int NSKCOM_ROW_LEN = 32;
constexpr int NSKCOM_TABLE_LEN = 512;

// CPU_SAMPLE offsets.
constexpr int CS_MSGNO = 0;
constexpr int CS_TYPE = 2;
constexpr int CS_TIME = 8;
constexpr int CS_CPU = 16;
constexpr int CS_ELAPSED = 24;
constexpr int CS_COUNTERS = 56;
constexpr int CS_PEEK = 10440;
constexpr int CS_NSKCOM = 10720;
constexpr int CS_BUSIEST = 10752;
constexpr int CS_DEVFAIL_COUNT = 14416;
constexpr int CS_DEVFAIL_ERROR = 14424;

// CPU_COUNTERS offsets (from the start of the counter area).
constexpr int CC_CPU = 0;
constexpr int CC_PTYPE = 2;
constexpr int CC_PMODEL = 4;
constexpr int CC_STATE = 6;
constexpr int CC_BUSY = 8;
constexpr int CC_INTERRUPT = 40;
constexpr int CC_IDLE = 72;
constexpr int CC_M106 = 104;
constexpr int CC_M98 = 136;
constexpr int CC_QUEUE = 168;
constexpr int CC_QUEUE2 = 200;
constexpr int CC_DISK_IOS = 232;
constexpr int CC_CACHE_HITS = 264;
constexpr int CC_DISPATCHES = 296;
constexpr int CC_READLINK = 328;
constexpr int CC_COMPILER_TRAPS = 552;
constexpr int CC_UNSPONSORED = 584;
constexpr int CC_TMF = 592;
constexpr int CC_STARTED = 848;
constexpr int CC_STOPPED = 852;
constexpr int CC_FREE_CIDS = 856;
constexpr int CC_GAUGE194 = 860;
constexpr int CC_GROUPS = 864;
constexpr int CC_OSSCPU_VALID = 2912;
constexpr int CC_OSSCPU = 2914;
constexpr int CC_PRIORITY_TOTAL = 4216;
constexpr int CC_PRIORITY = 4240;

// State characters of the counter area.
constexpr int16_t CPU_STATE_COLLECTING = '1';
constexpr int16_t CPU_STATE_DOWN = '2';
constexpr int16_t CPU_STATE_WAITING = '3';
constexpr int16_t CPU_STATE_SILENT = '4';
constexpr int16_t CPU_STATE_COLLECTOR_DOWN = '5';

// Entry types of message 1000.
constexpr int16_t ENTRY_CPU_SAMPLE = 1000;
constexpr int16_t ENTRY_PROCESS = 1006;
constexpr int16_t ENTRY_OSSNS = 1007;
constexpr int16_t ENTRY_HISTORY = 1008;
constexpr int16_t MSG_COLLECTOR_DATA = 1000;
