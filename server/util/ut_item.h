// Item lists (ITEM_LIST): the running named processes of four kinds, kept
// from the collectors' process records, and the counted pattern lists of
// spooler program files used to classify processes.
//
// Kinds: 1 spooler supervisors (subtype 1 from the fname-spooler- patterns,
// 2 from fname-spooler-plus-), 2 processes of device subtype 31, 3 TCP/IP
// processes, 4 OSS name servers; 0: in no list. The lists are the main
// process's: the CPU collectors classify their records, and the main process
// updates the lists from each record it receives. Linux processes are no
// TCP/IP devices: while no process record enters kind 3, it is the node's
// TCP/IP process names (subtype 0); likewise kinds 1 and 2 are the spooler
// configuration's supervisors and collectors while no record enters them.
#pragma once
#include <cstdint>

// The fields of a process record that the lists read.
constexpr int16_t UT_ITEM_KIND_SPOOLER = 1;
constexpr int16_t UT_ITEM_KIND_COLLECTOR = 2;
constexpr int16_t UT_ITEM_KIND_TCPIP = 3;
constexpr int16_t UT_ITEM_KIND_OSSNS = 4;

// Whether a process name is one of the node's OSS name servers (node.conf
// `SET OSS-NAME-SERVERS $NAME ...`); a running process of such a name goes
// into list 4.
bool UT_ITEM_OSS_NAME_SERVER(const char* name, int16_t length);

struct UT_ITEM_PROCESS {
  uint16_t flags;        // 0x8000 first seen in this interval, 0x1000 stopped
  int16_t name_length;
  const char* name;
  int16_t kind;
  int16_t subtype;
  int64_t created;       // Julian timestamp
  int16_t primary;       // 1: the primary process of its name
};

constexpr uint16_t UT_ITEM_FIRST_SEEN = 0x8000;
constexpr uint16_t UT_ITEM_STOPPED = 0x1000;

struct UT_ITEM {
  int32_t slot;
  int16_t name_length;  // 1 to 8
  char name[8];
  int16_t subtype;
  int64_t created;
};

// Whether a process of that name runs, and its CPU and PIN (-1 when it
// does). The lists ask this hook; the default is UT_PROCESS_LOOKUP, the
// process information routines' answer (tests install their own).
using UT_ITEM_PROCESS_LOOKUP = int16_t (*)(const char* name, int16_t length, int16_t* cpu, int16_t* pin);
int16_t UT_PROCESS_LOOKUP(const char* name, int16_t length, int16_t* cpu, int16_t* pin);
UT_ITEM_PROCESS_LOOKUP UT_ITEM_SET_PROCESS_LOOKUP(UT_ITEM_PROCESS_LOOKUP fn);

// A record of a kind (primary) enters its list when first seen, and also
// when it runs without that mark (its name, and with it its kind, came after
// the first reading); stopped, it leaves once no process of its name runs.
void UT_ITEM_UPDATE(const UT_ITEM_PROCESS& process);
void UT_ITEM_LOAD_NEW(const UT_ITEM_PROCESS& process);
void UT_ITEM_DELETE(const UT_ITEM_PROCESS& process);
void UT_ITEM_CPU_DOWN();
// Drops every item whose process no longer runs (UT_ITEM_CPU_DOWN does it
// when a CPU is reset). The main process runs it once a round of the CPUs'
// batches of records: a stop its records never show (the process went to
// another CPU whose collector had not read it yet, and ended there) leaves
// no item behind.
void UT_ITEM_DROP_ENDED();
int32_t UT_ITEM_COUNT(int16_t kind, int16_t subtype);
void UT_ITEM_GET_NEXT(int32_t kind, int32_t& position, char* name, int16_t buffer_length, int16_t& name_length,
                      int16_t& subtype, int16_t& end_flag);
int16_t UT_ITEM_GET_NEXT_CPUPIN(int32_t kind, int32_t& position, char* name, int16_t buffer_length,
                                int16_t& name_length, int16_t& subtype, int16_t& cpu, int16_t& pin);
// Empties every list (tests; a process never frees its lists).
void UT_ITEM_RESET();

// Spooler program-file patterns.
struct UT_PATTERN_ENTRY {
  int16_t length;
  char name[48];
};
struct UT_PATTERN_LIST {
  int16_t count;  // 0 to 10
  UT_PATTERN_ENTRY entries[10];
};
int16_t UT_ITEM_INPUT(const char* text, int16_t length, UT_PATTERN_LIST& list);
int16_t UT_ITEM_FOUND(const UT_PATTERN_LIST& list, const char* name, int16_t length);

// Messages between a child process and the main process (big-endian).
// 1002 item count, 12 bytes: 0 int16 44; 2 int16 1002; 4 int16 kind;
//   6 int16 subtype; 8 int32 count (reply).
// 1003 next item, 68 bytes: 0 int16 44; 2 int16 1003; 4 int32 kind;
//   8 int32 position (request: the last one, -1 at the start; reply: the
//   item's); 12 int16 end flag (reply: 0 item, -1 none); 14 int16 subtype;
//   16 int16 name length (at most 47); 18 50 bytes name.
constexpr int32_t UT_ITEM_MSG_1002_LENGTH = 12;
constexpr int32_t UT_ITEM_MSG_1003_LENGTH = 68;
void UT_ITEM_MSG_1002_REQUEST(uint8_t* msg, int16_t kind, int16_t subtype);
// The main process's answer in place; 0 when the message is no 1002 request
// of the right length (left unchanged).
int16_t UT_ITEM_MSG_1002_ANSWER(uint8_t* msg, int32_t length);
int32_t UT_ITEM_MSG_1002_COUNT(const uint8_t* msg);
void UT_ITEM_MSG_1003_REQUEST(uint8_t* msg, int32_t kind, int32_t position);
int16_t UT_ITEM_MSG_1003_ANSWER(uint8_t* msg, int32_t length);
// Decodes a reply: -1 with an item, 0 at the end or for a bad reply.
int16_t UT_ITEM_MSG_1003_DECODE(const uint8_t* msg, int32_t length, int32_t& position, char* name,
                                int16_t buffer_length, int16_t& name_length, int16_t& subtype);
