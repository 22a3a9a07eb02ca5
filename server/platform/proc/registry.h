// Inside the platform: the node's process registry and this process's
// identity. Tools (the process list) use it too.
//
// <node>/proc/reg/<cpu>.<pin>    one record per live platform process
// <node>/proc/names/<NAME>.sock  the socket of a named process ($KAVO -> KAVO.sock)
// <node>/proc/pids/<cpu>.<pin>.sock  every platform process's socket
//
// A record is written to a temporary file and renamed into place, so a
// reader sees a whole record or none. A record is live while a process with
// its pid runs whose start time is the record's; any reader may remove a
// record (and its socket files) that is not.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct PLAT_PROC_REC {
  std::string name;  // "$KAVO", empty for an unnamed process
  int16_t cpu = 0;
  int32_t pin = 0;
  int32_t pid = 0;
  uint64_t start = 0;  // clock ticks after the host's start (the sequence number)
  int16_t priority = 0;
  int32_t uid = -1;
  std::string program;   // program file as created ("$SYSTEM.SYSTEM.ECHO"), or the executable's path
  std::string hometerm;
  int16_t mom[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int64_t created_us = 0;  // PLAT_NOW_US at registration
  // Process pairs: 0 a single process, 1 the primary of a named pair, 2 its
  // backup (which has the pair's name but neither binds nor answers it).
  // pair_other is the other member's handle: the backup (for a primary, kept
  // after the backup ended until a new one is made) or the primary.
  int16_t pair_role = 0;
  int16_t pair_other[10] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  // Stop mode (SETSTOP): 0 anyone, 1 normal, 2 unstoppable. Reported only:
  // who may stop the process is the kernel's rule for its Linux account.
  int16_t stop_mode = 1;
  // The device type, subtype and logical device number the process
  // declared (PLAT_PROC_SET_DEVICE_TYPE; 0: no logical device).
  int16_t device_type = 0, device_subtype = 0;
  int32_t device_ldev = 0;
  // Created in its CPU (its cores only); not kept in the record file.
  bool placed = false;
};

// The program file of a process as the node names it, the one rule of every
// figure that names a process's program: the name it was created from
// (registered "$SYSTEM.SYSTEM.JQKAVO"), else its executable's disk file name
// when the executable lies in a volume (PLAT_PROC_NODE_FILE_OF_PATH), else
// empty: a program of the host, known only by its executable's path.
std::string PLAT_PROC_PROGRAM_FILE(const std::string& registered, const std::string& exe);
// The disk file name of a Linux path inside the node's volumes
// (<node>/vol/VOL/SUB/FILE -> $VOL.SUB.FILE); empty for any other path.
std::string PLAT_PROC_NODE_FILE_OF_PATH(const std::string& path);

// The node's process folder, <node>/proc.
std::string PLAT_PROC_DIR();
// Number of logical CPUs of the host: min(online cores, 16).
int16_t PLAT_PROC_CPU_COUNT();
// The CPU of a process nobody placed: pid modulo the CPUs of both the host
// and the node.
int16_t PLAT_PROC_DEFAULT_CPU(int32_t pid);
// The host cores of logical CPU cpu (cpu, cpu+16, ...) into *set (a
// cpu_set_t); false when the host has none of them.
// With the family kept on the cores it was given (KAVO_KEEP_CORES, a core
// list such as 2-3,5, which kavo-server --keep-cores sets), only those of
// them, or all of them when the CPU has none.
bool PLAT_PROC_CPU_CORES(int cpu, void* set);
// The kept cores (KAVO_KEEP_CORES) into *set; false when none are kept.
bool PLAT_PROC_KEPT_CORES(void* set);
// The CPU whose cores hold every core this process may run on, -1 when its
// mask spans several CPUs.
int16_t PLAT_PROC_CPU_OF_MASK();
// The CPU the node puts a process in that its creator placed in none: the
// creator's own when the creator runs in one CPU (its child inherits its
// mask), else the usable CPUs in turn.
int16_t PLAT_PROC_CHOOSE_CPU();
// Binds the calling thread (a process's only one, at its start) to the
// cores of the CPU it is listed in; false when they cannot be bound.
bool PLAT_PROC_BIND_TO_OWN_CPU();
// Whether this process may bind a thread to CPU cpu's cores (a container's
// cpuset may leave all of them out).
bool PLAT_PROC_CPU_BINDABLE(int cpu);
// The CPU of a pid registered in the node (a platform process placed in a
// CPU at creation), -1 when it is not registered. The registry folder's
// listing is read at most every half second.
int16_t PLAT_PROC_REGISTERED_CPU(int32_t pid);
// The same for count pids at once (cpus[i] for pids[i]).
void PLAT_PROC_REGISTERED_CPUS(const int32_t* pids, size_t count, int16_t* cpus);
// The 16-bit PIN field of a process (the node's PIN of pid and start).
int16_t PLAT_PROC_PIN16(int32_t pid, uint64_t start, int16_t cpu);
// The start time of a live pid (field 22 of /proc/<pid>/stat), 0 when none.
uint64_t PLAT_PROC_START_TIME(pid_t pid);
// /proc/<pid>/stat opened to be read again (-1 when it cannot be), and the
// start time of pid read through such a file: 0 once that process has ended
// (the file of an ended process reads as an error, whoever has its pid now),
// while it is a zombie, or when the file does not hold pid's figures.
int PLAT_PROC_STAT_OPEN(pid_t pid);
uint64_t PLAT_PROC_START_TIME_FD(int fd, pid_t pid);
bool PLAT_PROC_ALIVE(int32_t pid, uint64_t start);

// This process. Its identity is fixed at first use (from the creator's
// environment when a platform process created it).
const PLAT_PROC_REC& PLAT_PROC_ME();
// Makes this process a member of the node: binds its sockets (by name too when
// named) and writes its record. 0 or an error (43 the name is in use).
int16_t PLAT_PROC_JOIN();
bool PLAT_PROC_JOINED();
// Pairs: sets this process's pair role and other member and rewrites its
// record. 0 or -1.
int PLAT_PROC_SET_PAIR(int16_t role, const int16_t* other);
// A child adopted by its creator's pair: its new creator's handle, kept in
// its record. 0 or -1.
int PLAT_PROC_SET_MOM(const int16_t* mom);
// Sets this process's stop mode (0 anyone, 1 normal, 2 unstoppable; another
// value changes nothing) and answers the one before. The mode is kept in the
// process's record and reported (process attribute 63); it changes nobody's
// rights: the server never lends its own rights to a stop, so mode 0 lets no
// other user stop the process, and mode 2 keeps no signal away.
int16_t SETSTOP(int16_t mode);
// Takeover: a backup binds the pair's name socket (a dead primary's stale
// socket is replaced) and becomes a primary without a backup. 0, or 43 when a
// live process answers on the name.
int16_t PLAT_PROC_TAKE_NAME();
// Removes this process's record and socket files (also done at exit).
void PLAT_PROC_LEAVE();

// A stamp of the registry that changes whenever a record is written or
// removed (the folder's change time), for callers that keep what they read
// of it; 0 when the folder cannot be read (then nothing should be kept).
int64_t PLAT_PROC_REGISTRY_STAMP();
// Holds the stamp for a pass over many processes (holds nest): inside a
// hold, this thread's first ask reads the folder and that stamp answers
// every later ask until the outermost hold ends, so the pass sees the
// registry as it was at its first look, and a change made meanwhile shows
// at the next look after the hold. A record this thread writes or removes
// drops the held stamp (the next ask reads the folder again).
void PLAT_PROC_REGISTRY_STAMP_HOLD(bool hold);
// Inside a hold: the stamp that the node's looks found (node_looks.h)
// answers the hold's asks, as though this thread had read it.
void PLAT_PROC_REGISTRY_STAMP_SEED(int64_t stamp);
struct PLAT_PROC_REGISTRY_STAMP_HELD {
  PLAT_PROC_REGISTRY_STAMP_HELD() { PLAT_PROC_REGISTRY_STAMP_HOLD(true); }
  ~PLAT_PROC_REGISTRY_STAMP_HELD() { PLAT_PROC_REGISTRY_STAMP_HOLD(false); }
  PLAT_PROC_REGISTRY_STAMP_HELD(const PLAT_PROC_REGISTRY_STAMP_HELD&) = delete;
  PLAT_PROC_REGISTRY_STAMP_HELD& operator=(const PLAT_PROC_REGISTRY_STAMP_HELD&) = delete;
};
// Whether a stamp is old enough (over 50 ms) that any later change of the
// registry shows as another stamp, however coarse the folder's times: what
// was read while the stamp was settled holds while the stamp stays.
bool PLAT_PROC_REGISTRY_SETTLED(int64_t stamp);
// Live records; stale ones found on the way are removed.
std::vector<PLAT_PROC_REC> PLAT_PROC_LIST();
bool PLAT_PROC_FIND_NAME(const std::string& name, PLAT_PROC_REC* out);
bool PLAT_PROC_FIND_PID(int32_t pid, PLAT_PROC_REC* out);
// Reads one record file; false when it is not a record.
bool PLAT_PROC_READ(const std::string& path, PLAT_PROC_REC* out);
// Writes a record atomically (for this process's changes).
int PLAT_PROC_WRITE(const PLAT_PROC_REC& rec);

// Handles of records.
void PLAT_PROC_HANDLE_OF(const PLAT_PROC_REC& rec, int16_t* handle);
// The live record of a handle; false when the process is gone.
bool PLAT_PROC_OF_HANDLE(const int16_t* handle, PLAT_PROC_REC* out);
// "\NODE.$NAME" or "\NODE.$:cpu:pin:seq".
std::string PLAT_PROC_DESCRIPTOR(const PLAT_PROC_REC& rec);
// Checks a process name "$NAME": '$', a letter, then letters and digits, 1 to 5
// characters after the '$'... (up to 6 in all). Returns the name in upper case, or empty.
std::string PLAT_PROC_CHECK_NAME(const std::string& name);
// Socket paths.
std::string PLAT_PROC_NAME_SOCK(const std::string& name);
std::string PLAT_PROC_PID_SOCK(int16_t cpu, int32_t pin);

// Stops a process by its record: SIGTERM, then SIGKILL after grace_ms. 0, 11
// when it was not live, 48 when the signal is not allowed.
int16_t PLAT_PROC_KILL(const PLAT_PROC_REC& rec, int grace_ms);
struct PROCESS_REQUESTER;
// PROCESS_STOP_ with a requester (actions.cpp).
int16_t PLAT_PROC_STOP_AS(const int16_t* handle, int16_t specifier, bool abend, const PROCESS_REQUESTER* requester);

// The startup phase of a process created by a platform creator (before main).
void plat_proc_premain();
// Inside ipc: called by the listening side for the connections from this
// process's creator while the startup sequence is taken. Returns true when it
// took the frame.
struct PLAT_STARTUP_HOOK {
  bool active = false;
  int32_t creator_pid = -1;
};
PLAT_STARTUP_HOOK& plat_startup_hook();
// A data message of the startup sequence; returns the error to answer with.
int16_t plat_startup_take(const char* data, int32_t len);
void plat_startup_closed();
// Inside ipc: a process opened this one (its pid from the connection's
// credentials); a child waiting for its creator's pair takes it as its new
// creator when it is the pair's new primary (adopt.cpp).
void plat_proc_opened_by(int32_t pid);
// Inside proc: at the startup phase, a child bound to its creator's pair
// arms its wait for adoption (adopt.cpp); false when it is not so bound.
bool plat_proc_adopt_arm();
