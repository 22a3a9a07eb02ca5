// History entity records: one record per monitored entity and history
// interval, summing the samples of the interval. Five kinds:
//
//   kind  record                  length  header  entity key
//   1     KAVO_REC_HIST_SYSTEM        30      10  none
//   2     KAVO_REC_HIST_CPU          232      12  cpu
//   3     KAVO_REC_HIST_PROCESS      268      26  process name, cpu, pin
//   9     KAVO_REC_HIST_OSSCPU      1296      12  cpu
//   10    KAVO_REC_HIST_OSSNS        282      22  server name, cpu, pin
//
// Records are byte arrays, big-endian and byte-packed; every field is read
// and written through the big-endian helpers (they land in files and cross
// processes). Common header (10 bytes): rec_length, rec_form (0 unpacked,
// 2 packed), packed_length, rec_header_length, rec_flags (0x8000: raw copy
// of a newly seen process). The packed form keeps the kind's header and
// type-2 packs the rest; its rec_length is header + packed bytes, rounded
// up to even, and a walker steps from record to record by it.
#pragma once

#include <cstdint>

// Header fields.
constexpr int HR_REC_LENGTH = 0;
constexpr int HR_REC_FORM = 2;
constexpr int HR_PACKED_LENGTH = 4;
constexpr int HR_HEADER_LENGTH = 6;
constexpr int HR_REC_FLAGS = 8;
constexpr int16_t HR_FORM_RAW = 0;
constexpr int16_t HR_FORM_PACKED = 2;
constexpr uint16_t HR_FLAG_RAW_COPY = 0x8000;

// Kinds.
enum : int16_t { HK_SYSTEM = 1, HK_CPU = 2, HK_PROCESS = 3, HK_OSSCPU = 9, HK_OSSNS = 10 };

constexpr int HR_SYSTEM_LENGTH = 30, HR_SYSTEM_HEADER = 10;
constexpr int HR_CPU_LENGTH = 232, HR_CPU_HEADER = 12;
constexpr int HR_PROCESS_LENGTH = 268, HR_PROCESS_HEADER = 26;
constexpr int HR_OSSCPU_LENGTH = 1296, HR_OSSCPU_HEADER = 12;
constexpr int HR_OSSNS_LENGTH = 282, HR_OSSNS_HEADER = 22;
constexpr int HR_MAX_LENGTH = HR_OSSCPU_LENGTH;

// Record and header length of a kind; 0 for a kind outside the table.
int16_t KAVO_REC_HIST_KIND_LENGTH(int16_t kind, int16_t* header_length = nullptr);
// The room a packed record of a kind may need at worst: the record length
// plus one byte for every 63 behind the header, rounded up to even (272 for a
// process record, 32 for a system record). The record length for other kinds.
int16_t KAVO_REC_HIST_PACKED_MAX(int16_t kind);

// SYSTEM (kind 1).
constexpr int HS_SAMPLE_COUNT = 10;   // int32
constexpr int HS_ELAPSED = 14;        // int64
constexpr int HS_TMF_RATE_SUM = 22;   // int64

// CPU (kind 2).
constexpr int HC_CPU = 10;            // int16
constexpr int HC_SAMPLE_COUNT = 12;   // int32
constexpr int HC_ELAPSED = 16;        // int64, then 26 more int64 sums up to 224
constexpr int HC_BUSY = 24, HC_INTERRUPT = 32, HC_IDLE = 40, HC_MEMORY_FREE = 48, HC_MEMORY_LOCKED = 56,
              HC_PAGE_FAULTS = 64, HC_MEMORY_PRESSURE = 72, HC_PROCESSES_CREATED = 80, HC_PROCESSES_DELETED = 88,
              HC_DISK_IOS = 96, HC_DISK_CACHE_HITS = 104, HC_DISPATCHES = 112, HC_QUEUE_LENGTH = 120,
              HC_PCB = 128 /* 8 gauges: low hw, in use, free, failures; high the same */,
              HC_UNSPONSORED_MEMORY = 192, HC_VM_ALLOCATED = 200, HC_VM_RESERVED_HW = 208, HC_VM_RESERVED = 216,
              HC_VM_AVAILABLE = 224;

// PROCESS (kind 3).
constexpr int HP_NAME = 10;           // char[8]
constexpr int HP_CPU = 18, HP_PIN = 20, HP_FLAGS = 22, HP_RESERVED = 24;
constexpr int HP_SAMPLE_COUNT = 26;   // int32
constexpr int HP_ELAPSED = 30;        // int64
constexpr int HP_STARTED_DEVICE_TYPE = 38, HP_STARTED_DEVICE_SUBTYPE = 40, HP_DEVICE_TYPE = 42,
              HP_DEVICE_SUBTYPE = 44, HP_USER_ID = 46;
constexpr int HP_CREATION_TIME = 48, HP_STOP_TIME = 56;
constexpr int HP_PRIORITY_CURRENT_SUM = 64, HP_PRIORITY_INITIAL_SUM = 68;  // int32
constexpr int HP_BUSY = 72, HP_MEMORY_USED = 80, HP_MESSAGES_SENT = 88, HP_MESSAGES_RECEIVED = 96,
              HP_RECEIVE_QUEUE = 104;
// Texts: int16 length, then the characters.
constexpr int HP_PROGRAM_FILE = 112, HP_HOME_TERMINAL = 162, HP_ANCESTOR = 212, HP_LOGIN_NAME = 232;
constexpr int HP_PROGRAM_FILE_MAX = 47, HP_HOME_TERMINAL_MAX = 47, HP_ANCESTOR_MAX = 18, HP_LOGIN_NAME_MAX = 32;
constexpr int HP_JOB_ID = 266;

// process_flags.
enum : uint16_t {
  HPF_TRACKED = 0x8000, HPF_NEW = 0x4000, HPF_GONE = 0x2000, HPF_PAGE_FAULTING = 0x1000, HPF_PRIVILEGED = 0x0800,
  HPF_READY_LIST = 0x0400, HPF_IN_INSPECT = 0x0200, HPF_PRIMARY = 0x0100, HPF_TYPE_MASK = 0x00C0,
  HPF_STARTED = 0x0020, HPF_STOPPED = 0x0010, HPF_STATE_3 = 0x0008,
};
constexpr int HPF_TYPE_SHIFT = 6;

// OSS CPU (kind 9): counters 35..74 at 24 + 8 (n - 35); 16 groups of 7 at
// 344 + 56 g; 7 totals at 1240.
constexpr int HO_CPU = 10, HO_SAMPLE_COUNT = 12, HO_ELAPSED = 16, HO_COUNTERS = 24, HO_GROUPS = 344,
              HO_TOTALS = 1240;
constexpr int HO_COUNTER_COUNT = 40, HO_GROUP_COUNT = 16, HO_GROUP_SIZE = 7;

// OSS name server (kind 10): counters 75..105 at 34 + 8 (n - 75).
constexpr int HN_NAME = 10, HN_CPU = 18, HN_PIN = 20, HN_SAMPLE_COUNT = 22, HN_ELAPSED = 26, HN_COUNTERS = 34;
constexpr int HN_COUNTER_COUNT = 31;

// --- Initialisers: clear the record, set rec_length (and the key). -------
void INIT_KAVO_REC_HIST_SYSTEM(uint8_t* rec);
void INIT_KAVO_REC_HIST_CPU(uint8_t* rec, int16_t cpu);
void INIT_KAVO_REC_HIST_OSSCPU(uint8_t* rec, int16_t cpu);
// The name is used only when name, CPU and PIN are all given (name_length
// and cpu/pin not below LB_OMIT's -32768); a name length of 1 or more copies
// min(length, 8) characters, below 1 writes "CC,PPPPP".
void INIT_KAVO_REC_HIST_PROCESS(uint8_t* rec, const char* name = nullptr, int16_t name_length = -32768,
                                int16_t cpu = -32768, int16_t pin = -32768);
void INIT_KAVO_REC_HIST_OSSNS(uint8_t* rec, const char* name = nullptr, int16_t name_length = -32768,
                              int16_t cpu = -32768, int16_t pin = -32768);

// --- Merges: add source into target by each field's rule. ----------------
void HISTORY_CONSOL_DETAIL_SYSTEM(const uint8_t* source, uint8_t* target);
void HISTORY_CONSOL_DETAIL_CPU(const uint8_t* source, uint8_t* target);
void HISTORY_CONSOL_DETAIL_PROCESS(const uint8_t* source, uint8_t* target);
void HISTORY_CONSOL_DETAIL_OSSCPU(const uint8_t* source, uint8_t* target);
void HISTORY_CONSOL_DETAIL_OSSNS(const uint8_t* source, uint8_t* target);
// The merge of a kind (nothing for a kind outside the table).
void HISTORY_CONSOL_DETAIL(int16_t kind, const uint8_t* source, uint8_t* target);

// --- The figures the collectors hand to the one-sample builders. ---------
// Interval values are increases since the previous sample; gauges are the
// values at the sample. Page counts are converted to megabytes here.
struct HIST_CPU_FIGURES {
  int16_t cpu;
  int64_t elapsed_us, busy_us, interrupt_us, idle_us;
  int32_t memory_free;          // gauge
  int64_t memory_locked;        // gauge
  int64_t page_faults;
  int16_t memory_pressure;      // gauge
  int64_t processes_created;    // the collector's running counts
  int64_t processes_deleted;
  int64_t disk_ios, disk_cache_hits, dispatches, queue_length_us;  // queue: -1 not measured
  int16_t pcb[8];               // gauges: low hw, in use, free, failures; high the same
  int64_t unsponsored_pages, vm_allocated_pages, vm_reserved_hw_pages, vm_reserved_pages, vm_available_pages;
  int32_t page_size;            // bytes
};

// The collector's process information record: what the process history
// record takes from it, and what is filled back from a record for the lists
// of started and stopped processes.
enum : uint16_t {
  HIP_NEW = 0x8000, HIP_TRACKED = 0x2000, HIP_GONE = 0x1000, HIP_PAGE_FAULTING = 0x0400,
  HIP_PRIVILEGED = 0x0200, HIP_READY_LIST = 0x0100, HIP_IN_INSPECT = 0x0080, HIP_STATE_3 = 0x0040,
};
struct HIST_TEXT48 {
  int16_t length;
  char text[48];
};
struct HISTORY_INFO_PROCESS {
  int32_t lead;                 // -1 when filled from a history record
  int16_t cpu, pin;
  char process_type;            // '0' + type; '2' an OSS process
  uint16_t flags;               // HIP_* bits
  int16_t primary;              // 1 not a backup (always for a process without a name)
  int16_t name_length;          // "$NAME" without trailing blanks, 0 none
  char name[8];
  int16_t name2_length;
  char name2[8];
  int16_t program_piece_length; // the file part of the program file name
  char program_piece[8];
  HIST_TEXT48 program_file, oss_path, home_terminal, ancestor, login_name;
  char device_text[16];
  int16_t device_text_length;
  int16_t started_device_type, started_device_subtype, device_type, device_subtype;
  int16_t user_id, job_id;
  int64_t creation_time, stop_time;
  int16_t priority_current, priority_initial;
  int64_t elapsed_us, busy_us;
  int32_t memory_used;
  int64_t messages_sent, messages_received, receive_queue_us;
  uint16_t history_flags;       // started/stopped bits the collector set (HPF_STARTED, HPF_STOPPED)
};

struct HIST_OSSCPU_FIGURES {
  int16_t cpu;
  int64_t elapsed_us;
  int64_t counters[HO_COUNTER_COUNT];  // history counters 35..74
  int64_t groups[HO_GROUP_COUNT][HO_GROUP_SIZE];
  int64_t totals[HO_GROUP_SIZE];
};

struct HIST_OSSNS_FIGURES {
  char name[8];
  int16_t name_length;          // below 1: no name, the CPU and PIN text
  int16_t cpu, pin;
  int64_t elapsed_us;           // the interval length of its counters
  int64_t counters[HN_COUNTER_COUNT];  // history counters 75..105; the two miss counts are computed
};

// --- One-sample builders. ------------------------------------------------
// The TMF transaction rate the TMF task obtained last (the system sample
// takes it).
void HISTORY_SET_TMF_RATE(int32_t rate);
int32_t HISTORY_TMF_RATE();
void HISTORY_CONSOL_DETAIL_SYSTEM_S(int64_t elapsed_us, uint8_t* running);
void HISTORY_CONSOL_DETAIL_CPU_S(const HIST_CPU_FIGURES& figures, uint8_t* running);
// The running record's key (name, CPU, PIN) is the caller's; the sample
// takes every other field from the information record.
void HISTORY_CONSOL_DETAIL_PROCESS_S(const HISTORY_INFO_PROCESS& info, uint8_t* running);
void HISTORY_CONSOL_DETAIL_OSSCPU_B(const HIST_OSSCPU_FIGURES& figures, uint8_t* output);
void HISTORY_CONSOL_DETAIL_OSSNS_B(const HIST_OSSNS_FIGURES& figures, uint8_t* output);

// --- Packing. ------------------------------------------------------------
// Packs an unpacked record of the kind into output (KAVO_REC_HIST_PACKED_MAX
// bytes at least); a kind outside the table is copied unchanged.
void KAVO_REC_HIST_MTD(int16_t kind, const uint8_t* rec, uint8_t* output);
void KAVO_REC_HIST_MOVE_MTD(const uint8_t* rec, int16_t record_length, int16_t header_length, uint8_t* output);
// Unpacks a packed or unpacked record into output, never writing more than
// maximum bytes, then zero-fills up to fill_length (or maximum when it is
// omitted, -1). available: the bytes of rec that may be read (-1: its own
// rec_length). Returns -1 when the record was sound; 0 (after logging) for a
// form that is neither 0 nor 2 or a header that does not fit its lengths:
// the output is then all zeros up to the fill, result length 0. enough (0
// or more): only the first enough bytes are wanted; unpacking may stop once
// they are out (whole: an item that reaches past them is unpacked in full,
// within maximum), and the output past them is not defined.
int16_t KAVO_REC_HIST_DTM(const uint8_t* rec, uint8_t* output, int16_t maximum, int16_t* result_length = nullptr,
                          int16_t fill_length = -1, int32_t available = -1, int16_t enough = -1);

// The DEBUG3 check of packing (unpack again and compare; a difference ends
// the process). Off by default.
void HISTORY_SET_DEBUG3(bool on);
