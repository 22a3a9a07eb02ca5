// Processes: identity and process handles, creation, the startup sequence,
// stopping, and information about the own process.
//
// Identity. Every Linux process has one (CPU, PIN) for its whole life: the PIN
// is its Linux pid; the CPU is the logical CPU it was created in, or, for a
// process nobody placed (started from the shell, or not a platform process),
// pid mod the node's number of logical CPUs. The node has
// N = min(online cores, 16) logical CPUs (a node with simulated CPUs as many
// as it simulates, if fewer); logical CPU k is the cores k, k+16, ... . The sequence number is the process's start time (clock ticks after
// the host's start), so a reused pid never matches an old handle.
//
// A process handle is ten 16-bit words (native inside a process, big-endian
// words wherever it is written into a message):
//   word 0 type (1 unnamed, 2 named; a null handle is ten -1 words)
//   word 1 CPU, word 2 PIN (the pid; 65535 when it does not fit)
//   words 3-4 pid, words 5-8 sequence number, word 9 node number
#pragma once

#include <cstdint>
#include <string>

constexpr int PLAT_PHANDLE_WORDS = 10;

// Waited PROCESS_CREATE_ (no nowait tag).
constexpr int32_t PLAT_CREATE_WAITED = INT32_MIN;

// System messages of process creation and deletion (big-endian):
//   -102 creation done: bytes 2-5 the nowait tag, 6-25 the new process's
//        handle, 26-27 error, 28-29 error detail, 30-31 descriptor length,
//        the descriptor from byte 40.
//   -101 deletion: bytes 2-21 the handle, 22-23 0 normal end / 1 abnormal,
//        24-27 the Linux exit status (or 128 + signal), 70-71 the offset of
//        the descriptor (80), 72-73 its length.
enum : int16_t { PLAT_MSG_CREATE_DONE = -102, PLAT_MSG_DELETION = -101, PLAT_MSG_OPEN = -103,
                 PLAT_MSG_CLOSE = -104 };

// This process's handle.
int16_t PROCESSHANDLE_GETMINE_(int16_t* handle);
// Sets ten -1 words.
int16_t PROCESSHANDLE_NULLIT_(int16_t* handle);
// Parts of a handle; name receives the process name ("$KAVO") when it has
// one. Returns 0, or 590 for a null or bad handle.
int16_t PROCESSHANDLE_DECOMPOSE_(const int16_t* handle, int16_t* cpu = nullptr, int32_t* pin = nullptr,
                                 int32_t* node_number = nullptr, char* name = nullptr, int16_t name_max = 0,
                                 int16_t* name_len = nullptr, int64_t* sequence = nullptr);
// 2 the same process, 1 the other member of its pair (named handles whose
// live member's record names the other, see pair.h), 0 different.
int16_t PROCESSHANDLE_COMPARE_(const int16_t* a, const int16_t* b);
// The process's descriptor: "\NODE.$NAME" for a named process, "\NODE.$:cpu:pin:seq" otherwise.
int16_t PROCESSHANDLE_TO_FILENAME_(const int16_t* handle, char* name, int16_t name_max, int16_t* name_len);
// The handle of a live process by name ("$KAVO", "\NODE.$KAVO", "$:cpu:pin:seq").
// 0, 13 for a bad name, 14 when there is no such process.
int16_t FILENAME_TO_PROCESSHANDLE_(const char* name, int16_t name_len, int16_t* handle);

// Creates a process from a program file, a name "$VOL.SUBVOL.FILE" of the
// node that is an executable (a symlink to one). priority 1-199 (-1: the
// creator's); it is carried out as a nice value and never raises the
// process above the creator. processor -1 (the creator's own CPU is not
// imposed: the process runs on every core) or a logical CPU 0..N-1, whose
// cores the process is bound to (a CPU marked down: error 1, detail 201).
// name_option 0 unnamed, 1 named by name, 2 a name made by the system, 3 the
// backup of the caller's named pair (the caller must be named and not a
// backup itself; see pair.h). With a nowait tag the result is only the
// check at once, and the completion arrives on $RECEIVE as -102 carrying
// the tag; without, the call waits until the process runs. Then and only
// then is -101 posted to the creator when the process ends.
// Errors at once: 1 with detail 11 (no such program file) or 13 (a bad
// name), 2 with the detail of the bad parameter's position, 43 name in use.
// The new process waits (at most 10 s) for its creator to open it and write
// its startup sequence before it goes on into main.
int16_t PROCESS_CREATE_(const char* program_file, int16_t program_len, const char* library = nullptr,
                        int16_t library_len = 0, const char* swap_file = nullptr, int16_t swap_len = 0,
                        const char* ext_swap_file = nullptr, int16_t ext_swap_len = 0, int16_t priority = -1,
                        int16_t processor = -1, int16_t* handle = nullptr, int16_t* error_detail = nullptr,
                        int16_t name_option = 0, const char* name = nullptr, int16_t name_len = 0,
                        char* descriptor = nullptr, int16_t descriptor_max = 0,
                        int16_t* descriptor_len = nullptr, int32_t nowait_tag = PLAT_CREATE_WAITED,
                        const char* hometerm = nullptr, int16_t hometerm_len = 0);
// From a call with true on, every process this process creates ends when
// this process ends, however it ends (the child gets SIGTERM from the kernel
// when its creator dies, and does not start when the creator is already
// gone); the backup of its pair (name option 3) is never bound so, since it
// is to outlive its primary. Off by default (a launcher's process outlives
// the launcher).
void PLAT_PROC_SET_CHILDREN_END_WITH_ME(bool on);
// For a named process whose children are bound to it (above): from a call
// with wait_ms > 0 on, its children outlive its end by at most wait_ms (real
// time) while another live process holds its name (its pair's backup,
// taking over), to be adopted by the pair's new primary. The first open of
// the child by the process that then holds the name as its primary adopts
// it: that process becomes its creator and the child ends with it in the
// same way. A child nobody adopts in time, or whose creator's name nobody
// holds any more, ends with SIGTERM as a bound child does. 0 turns it off.
void PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR(int32_t wait_ms);
// In such a child: whether its creator has ended (or is ending) and it waits
// for the pair's new primary, so that the close of its creator's open is no
// sign to end.
bool PLAT_PROC_AWAITS_ADOPTION();
// How many times such a child was adopted (its opens of the pair's name made
// before the last adoption reach the new primary as an unknown opener).
int32_t PLAT_PROC_ADOPTIONS();

// Asks for the deletion message -101 of a live process that is no child of
// this one (a child's end is posted anyway), posted once when it ends: words
// 22-23 are 1 and the status -1, since only its parent learns how it ended.
// 0 (also for a child, or a process already watched), 11 when the handle
// names no live process, 2 for this process itself.
int16_t PLAT_PROC_WATCH_END(const int16_t* handle);

// Admits as openers, besides this process's own account and root, the Linux
// accounts of the node's USER lines (any other account is still refused at
// the connection), and makes its sockets connectable by other accounts for
// that. For a process that decides per message by the sender's uid
// (PLAT_RECEIVE_PEER). The node folder must let those accounts reach the
// sockets (search permission on its folders). 0, or an error of the join.
int16_t PLAT_PROC_ADMIT_NODE_USERS();

// This process's device type and subtype, as DEVICE_GETINFOBYNAME_ and the
// process records report them for its name (0 and 0 unless declared; a
// spooler collector declares 0 and 31), and its logical device number
// (1-32767; 0 none), by which DEVICE_GETINFOBYLDEV_ finds it while it runs.
// Rewrites its record. 0 or -1.
int PLAT_PROC_SET_DEVICE_TYPE(int16_t type, int16_t subtype, int32_t ldev = 0);

struct PROCESS_REQUESTER;  // actions.h

// Stops a process: null handle, this process (options 1: an abnormal end).
// Another process gets SIGTERM and, when it has not ended after a grace
// period of two seconds, SIGKILL. specifier 1: the other member of a named
// pair is stopped too (first); specifier 2: only the other member of the
// pair is stopped (none when the process is not a pair member), the process
// itself goes on. 0, or 11 when no live process has that handle, 48 when it
// is not ours to stop.
// With a requester (see actions.h) the stop is the requester's, never with
// this process's rights: the process of the handle (which must not be null:
// 590) gets SIGTERM (and SIGCONT, so that a suspended one runs its handler),
// SIGKILL after two seconds; options 1 (abend) SIGKILL at once.
int16_t PROCESS_STOP_(const int16_t* handle = nullptr, int16_t specifier = 0, int16_t options = 0,
                      const PROCESS_REQUESTER* requester = nullptr);

// Information about a process (null handle: this one; another process is
// read from the node's registry). proc_fname the descriptor; priority the
// value given at creation; mom the creator's handle (null when none);
// hometerm; process time in microseconds (own process only, else -1);
// access ids (group << 8 | user) of the node user whose Linux account runs the
// process, 0 when none; program_file as created. 0, or 11 no such process,
// 563 a buffer too small.
int16_t PROCESS_GETINFO_(const int16_t* handle = nullptr, char* proc_fname = nullptr, int16_t proc_fname_max = 0,
                         int16_t* proc_fname_len = nullptr, int16_t* priority = nullptr, int16_t* mom = nullptr,
                         char* hometerm = nullptr, int16_t hometerm_max = 0, int16_t* hometerm_len = nullptr,
                         int64_t* process_time = nullptr, int16_t* creator_access_id = nullptr,
                         int16_t* process_access_id = nullptr, int16_t* gmom = nullptr, int32_t* jobid = nullptr,
                         char* program_file = nullptr, int16_t program_max = 0, int16_t* program_len = nullptr);
// A host process that is no process of the node (a shell, a program of the
// host) named by a handle: its executable's path and the terminal of its
// standard descriptors, as far as this process may read them in /proc. 0,
// or 11 when the handle names no such live process.
int16_t PLAT_PROC_HOST_INFO(const int16_t* handle, std::string& program, std::string& terminal);

// The startup sequence. A process's creator (the launcher, or a process that
// created it) opens the new process and writes, in this order, a startup
// message (-1), ASSIGN messages (-2) and a PARAM message (-3), then closes.
// The platform reads them before main and keeps them:
//   startup (at most 594 bytes): int16 -1, 16 bytes default volume and
//     subvolume, 24 bytes IN file, 24 bytes OUT file, the parameter text
//     from byte 66, ended by a zero byte;
//   ASSIGN (108 bytes): int16 -2, a logical name of 1 to 31 bytes (one length
//     byte then the name, 32 bytes in all, from byte 2), bytes 34-35 the file
//     name's length, the file name from byte 36 (at most 48 bytes);
//   PARAM (at most 1028 bytes): int16 -3, int16 number of PARAMs, then per
//     PARAM one byte name length, the name, one byte value length, the value.
// Each procedure returns the length of the text copied, or a negative error:
// -1 no such message or portion, -2 a portion name not known, -3 the text
// does not fit in max.
// Startup portions: "*ALL*" the whole message, "STRING" the parameter text
// (without its zero byte), "VOLUME", "IN", "OUT" (the fields as written,
// trailing blanks removed).
int16_t SMU_STARTUP_GETTEXT_(const char* portion, int16_t portion_len, char* text, int16_t max);
// PARAM portions: "*ALL*" the whole message, or a PARAM name: its value.
int16_t SMU_PARAM_GETTEXT_(const char* portion, int16_t portion_len, char* text, int16_t max);
// ASSIGN message number (from 1); portions "*ALL*" and "TANDEMNAME" (the
// file name), "LOGICALNAME".
int16_t SMU_ASSIGN_GETTEXT_(const char* portion, int16_t portion_len, int16_t message_number, char* text,
                            int16_t max);
// The number of the ASSIGN message with that logical name, 0 when none.
int16_t SMU_ASSIGN_CHECKNAME_(const char* logical_name, int16_t name_len);
// How many messages of a kind the process received: -1 startup (0 or 1),
// -2 ASSIGN, -3 PARAM (0 or 1); -1 for another number.
int16_t SMU_MESSAGE_CHECKNUMBER_(int16_t message_number);

// Builders of the startup-sequence messages, for creators (the launcher,
// process control). Each returns the message's length.
int PLAT_BUILD_STARTUP_MSG(char* out, const char* volume_subvol, const char* in_file, const char* out_file,
                           const char* param_text);
int PLAT_BUILD_ASSIGN_MSG(char* out, const char* logical_name, const char* file_name);
// names and values: count pairs; returns -1 when they do not fit in 1028 bytes
// or a name or value is longer than 255 bytes.
int PLAT_BUILD_PARAM_MSG(char* out, int count, const char* const* names, const char* const* values);
// Opens the process by its descriptor, writes the startup message, the ASSIGNs
// and the PARAM message (each null / 0 length when there is none), and
// closes. 0 or the first error (a write error 70 counts as success).
int16_t PLAT_SEND_STARTUP_SEQUENCE(const char* descriptor, int16_t descriptor_len, const char* startup,
                                   int startup_len, const char* const* assigns, const int* assign_lens,
                                   int assign_count, const char* param, int param_len);
