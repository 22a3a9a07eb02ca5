// The process's files: opens by name, nowait operations, the completion wait,
// file information, cancellation, timers and the home terminal.
//
// Files are numbered per process. $RECEIVE, when open, is file 0; every other
// open gets the lowest free number from 1. A file opened with a nowait depth
// of 0 is waited: each operation completes before the call returns and its
// count comes back at once. With a depth of 1 or more the operation is only
// started, and its completion is collected by AWAITIOX on that file or on -1.
// Until it is collected an operation counts against the depth.
//
// Procedures that set a condition code return it: PLAT_CCE (0) success,
// PLAT_CCL (-1) an error, PLAT_CCG (1) a warning (end of file, a bad timer
// value). After a non-zero condition code FILE_GETINFO_ on the file (or on -1
// for a call that had no valid file) gives the error. An operation refused at
// issue is never started and produces no completion.
#pragma once

#include <cstdint>

enum : int16_t { PLAT_CCL = -1, PLAT_CCE = 0, PLAT_CCG = 1 };

// FILE_OPEN_ options.
enum : int16_t {
  PLAT_OPEN_NOWAIT = 0x4000,  // the open itself completes through AWAITIOX
};

// Access and exclusion modes.
enum : int16_t { PLAT_ACCESS_READWRITE = 0, PLAT_ACCESS_READ = 1, PLAT_ACCESS_WRITE = 2 };
enum : int16_t { PLAT_EXCL_SHARED = 0, PLAT_EXCL_EXCLUSIVE = 1, PLAT_EXCL_PROTECTED = 3 };

// Device types of FILE_GETINFO_ and FILE_GETINFOLIST_ item 30.
enum : int16_t { PLAT_DEV_PROCESS = 0, PLAT_DEV_RECEIVE = 2, PLAT_DEV_DISK = 3, PLAT_DEV_TERMINAL = 6 };

// The name under which the home terminal is opened.
const char* PLAT_HOMETERM_NAME();

// Opens a file: "$RECEIVE"; the home terminal (PLAT_HOMETERM_NAME()); a disk
// file "[\NODE.]$VOL.SUBVOL.FILE", or "SUBVOL.FILE" / "FILE" completed from
// the VOLUME attribute of the DEFINE =_DEFAULTS. nowait: depth 0 (waited) to
// 15; for $RECEIVE sync_or_receive_depth is the receive depth (the number of
// messages read with READUPDATEX and not yet answered). Returns 0 or the error
// with *filenum = -1. With PLAT_OPEN_NOWAIT a successful open returns the file
// number at once and posts the open's completion (tag -1) for AWAITIOX.
int16_t FILE_OPEN_(const char* name, int16_t length, int16_t* filenum, int16_t access = 0,
                   int16_t exclusion = 0, int16_t nowait = 0, int16_t sync_or_receive_depth = 0,
                   int16_t options = 0);
// Closes the file: operations still outstanding are cancelled and completions
// not collected are dropped. Returns 0 or 16.
int16_t FILE_CLOSE_(int16_t filenum);

// Operations. The tag comes back with the completion of a nowait operation.
// count_done receives the count of a waited operation.
int16_t READX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read = nullptr,
              int32_t tag = 0);
int16_t READUPDATEX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read = nullptr,
                    int32_t tag = 0);
int16_t WRITEX(int16_t filenum, const char* buffer, int32_t write_count, int32_t* count_written = nullptr,
               int32_t tag = 0);
int16_t WRITEUPDATEX(int16_t filenum, const char* buffer, int32_t write_count,
                     int32_t* count_written = nullptr, int32_t tag = 0);
// Writes, then reads the answer into the same buffer (home terminal: a prompt
// and the line typed).
int16_t WRITEREADX(int16_t filenum, char* buffer, int32_t write_count, int32_t read_count,
                   int32_t* count_read = nullptr, int32_t tag = 0);

// Waits for a completion on filenum, or on any file for *filenum == -1, and
// sets *filenum to the file that completed. time_limit in centiseconds: -1 no
// limit, 0 a poll. When a limit runs out the result is PLAT_CCL with error
// 40; on a specific file with a limit above 0 its oldest operation is then
// cancelled, and its tag returned. With nothing outstanding the result is
// PLAT_CCL with error 26 at once (*filenum stays -1 for a wait on any file).
// The result is the operation's condition code.
int16_t AWAITIOX(int16_t* filenum, char** buffer_addr = nullptr, int32_t* count = nullptr,
                 int32_t* tag = nullptr, int32_t time_limit = -1);

// Messages to other processes (the operations on process files and the
// replies to $RECEIVE messages) go one system call each, as each is made.
// With PLAT_IO_BATCH_MESSAGES(true) they are held and go together, those
// for one connection in one system call, when the process next waits for
// readiness (AWAITIOX or a waited operation with nothing completed), when
// 256 are held, before their file or connection closes, and at exit. For a
// program whose every wait is one of these: a message made before the
// program blocks elsewhere (sleep, a pipe) waits with it. A failure to send
// a held request ends its file's operations with error 201 (as a target
// that went away does), not the call that made it. Off again sends what is held.
void PLAT_IO_BATCH_MESSAGES(bool on);

// Cancels the oldest outstanding operation of the file, or the one with the
// tag. A completion not yet collected counts as outstanding and is dropped.
// Nothing outstanding (or no such tag) is not an error.
int16_t CANCEL(int16_t filenum);
int16_t CANCELREQ(int16_t filenum, int32_t tag);

// SETMODE: functions the file kind knows; last_params receives the previous
// two parameter values. Unknown functions are error 2. Function 30, on every
// file, is the order in which AWAITIOX collects the file's completions:
// until it is set, the order they complete in; p1 with bit 0 clear the order
// the operations were issued; bit 0 set (1, 3) any order, as they complete.
// Disk files: 1 security (with the PROGID 0x8000 and clear-on-purge 0x4000
// flags), 2 owner, 3 verify writes, 57 serial writes, 90 buffered (0) or
// write-through (1), 91 cache option, 92 maximum extents, 94 audit
// compression, 97 licensed.
int16_t SETMODE(int16_t filenum, int16_t function, int16_t param1 = 0, int16_t param2 = 0,
                int16_t* last_params = nullptr);
// The same, completing through AWAITIOX on a nowait file.
int16_t SETMODENOWAIT(int16_t filenum, int16_t function, int16_t param1 = 0, int16_t param2 = 0,
                      int16_t* last_params = nullptr, int32_t tag = 0);
// CONTROL: disk files: 2 sets the end of file at the current position, 20
// purges the data, 21 allocates extents. Completes through AWAITIOX on a nowait file.
int16_t CONTROL(int16_t filenum, int16_t operation, int32_t param = 0, int32_t tag = 0);

// File information: the last error of the file (or, for -1, of the last call
// that had no valid file), its name, and five words of type information:
// device type, subtype, object type, file type, file code. Returns 0 or 16.
int16_t FILE_GETINFO_(int16_t filenum, int16_t* last_error = nullptr, char* name = nullptr,
                      int16_t name_max = 0, int16_t* name_len = nullptr, int16_t* type_info = nullptr,
                      int16_t* flags = nullptr);

// FILE_GETINFOLIST_ items (results in native int16 words, each item's result
// raised to whole words):
//   1 name length; 2 name; 5 last error; 19 (file -1) the highest file number
//   in use, -1 for none; 21 access mode; 22 exclusion mode; 24 sync depth (the
//   receive depth for $RECEIVE); 25 nowait depth; 30 device type; 31 subtype;
//   34 operations outstanding (started and not collected).
// Returns 0, 16 for a file not open, 2 for an item it does not know (the item
// number in *error_item), 563 when the results do not fit.
int16_t FILE_GETINFOLIST_(int16_t filenum, const int16_t* items, int16_t item_count, int16_t* result,
                          int16_t result_max_bytes, int16_t* result_len = nullptr,
                          int16_t* error_item = nullptr);

// $RECEIVE. REPLYX answers the message read with READUPDATEX whose message
// tag is given (-1: the last one read). A reply longer than the sender takes
// is cut. FILE_GETRECEIVEINFO_ gives 17 words about the last message read:
//   word 0 the I/O type (0 system message, 1 write, 2 read, 3 write-read),
//   1 the most bytes the sender takes in the reply, 2 the message tag (-1 for
//   a message read with READX), 3 the sender's file number, 6-15 the sender's
//   process handle (-1 words for a system message of this process).
int16_t REPLYX(const char* buffer = nullptr, int32_t write_count = 0, int32_t* count_written = nullptr,
               int16_t message_tag = -1, int16_t error = 0);
int16_t FILE_GETRECEIVEINFO_(int16_t* receive_info);
// The Linux user id and process id of the sender of the last message read
// (from its connection's credentials). PLAT_CCG with -1 for both when that
// message came from this process or the system.
int16_t PLAT_RECEIVE_PEER(int32_t* uid, int32_t* pid);
// The same for the message of a tag that still awaits its reply (read with
// READUPDATEX and not yet answered), whatever was read since. PLAT_CCL (and
// -1 for both) when no message holds that tag.
int16_t PLAT_RECEIVE_PEER_OF_TAG(int16_t message_tag, int32_t* uid, int32_t* pid);
// The loop of a server that answers its openers one message at a time:
// reads $RECEIVE, answers a system message with an empty reply and every
// other message with the `answer` the routine writes back into the buffer
// (given ctx, the message, its length and the most the sender takes, at
// most the buffer's size). It runs for ever, or with until_last_close until
// the close of its last opener (0 then). Returns 1, after a line naming
// `program` on standard error, when $RECEIVE cannot be opened.
int PLAT_RECEIVE_SERVE(const char* program, int32_t buffer_size,
                       int32_t (*answer)(void* ctx, char* buffer, int32_t length, int32_t reply_max),
                       void* ctx = nullptr, bool until_last_close = false);

// Timers. The expiry arrives as a system message on $RECEIVE (the process must
// have a read posted on $RECEIVE to see it):
//   bytes 0-1   -22 (SIGNALTIMEOUT) or -26 (SIGNALPROCESSTIMEOUT), big-endian
//   bytes 2-3   parameter 1, big-endian
//   bytes 4..   parameter 2, a native pointer-wide value (PLAT_TIMEOUT_P2_OFFSET)
//   then        the timer's tag, big-endian int32 (PLAT_TIMEOUT_TAG_OFFSET)
// The time-out is in centiseconds of the node clock and must be above 0 (else
// PLAT_CCG); PLAT_CCL when all 32767 tags are in use. SIGNALPROCESSTIMEOUT
// counts this process's CPU time.
// CANCELTIMEOUT also withdraws an expiry that is queued on $RECEIVE and not
// yet read; PLAT_CCG when there is no such timer.
enum : int16_t { PLAT_MSG_TIMEOUT = -22, PLAT_MSG_PROCESSTIMEOUT = -26 };
constexpr int PLAT_TIMEOUT_P2_OFFSET = 4;
constexpr int PLAT_TIMEOUT_TAG_OFFSET = 4 + static_cast<int>(sizeof(intptr_t));
constexpr int PLAT_TIMEOUT_MSG_LEN = PLAT_TIMEOUT_TAG_OFFSET + 4;

int16_t SIGNALTIMEOUT(int32_t timeout_cs, int16_t param1 = 0, intptr_t param2 = 0, int16_t* tag = nullptr);
int16_t SIGNALPROCESSTIMEOUT(int32_t timeout_cs, int16_t param1 = 0, intptr_t param2 = 0,
                             int32_t* tag = nullptr);
int16_t CANCELTIMEOUT(int16_t tag);
int16_t CANCELPROCESSTIMEOUT(int32_t tag);
// An elapsed-time timer that expires by a call instead of a message: call(ctx,
// tag) runs in the round of the loop that finds it due (inside a wait of
// this thread); when it returns true (it readied work of the caller's) the
// wait on any file that is under way returns with file -1 and error 40
// (FETIMEDOUT), even one without a time limit, and a wait on any file with
// no operation outstanding waits for these timers. The same tags as
// SIGNALTIMEOUT; CANCELTIMEOUT stops it (PLAT_CCG once it has been called).
using PLAT_TIMER_FN = bool (*)(intptr_t ctx, int32_t tag);
int16_t PLAT_TIMER_CALL(int32_t timeout_cs, PLAT_TIMER_FN call, intptr_t ctx, int16_t* tag);
// The same, expiring at a node monotonic instant (PLAT_CCG: it has passed).
int16_t PLAT_TIMER_CALL_AT(int64_t deadline_node_us, PLAT_TIMER_FN call, intptr_t ctx, int16_t* tag);
// The node monotonic instant the latest round's wait for readiness returned:
// what its callbacks received came in by then (0 before the first round).
int64_t PLAT_IO_ROUND_US();
// Reads a timer message; false when it is not one.
bool PLAT_TIMEOUT_MSG_DECODE(const char* msg, int32_t len, int16_t* msg_number, int16_t* param1,
                             intptr_t* param2, int32_t* tag);

// Blocks the whole process for that many centiseconds of the node clock.
void DELAY(int32_t centiseconds);

// EDIT files (on Linux plain text files of lines). EDITREADINIT on an open
// disk file: 0, or a negative error (-16 file not open, -22 buffer length
// below 64). EDITREAD reads the next line without its line end, cut to
// length: the result is the line's length, -1 at end of file, below -1 a
// negated file-system error. sequence_number receives the line number x 1000.
int16_t EDITREADINIT(int16_t filenum, int16_t buffer_length);
int16_t EDITREAD(int16_t filenum, char* buffer, int16_t length, int32_t* sequence_number = nullptr);
