// The clients' TCP connections in the main process: the accept task
// TASK_TCPIP_ACCEPT, which owns one listening socket per TCP/IP process and
// port that a connection task waits for, and the connection tasks TASK_TCPIP
// (declared with the other task entries in core_tasks.h), each serving one
// client at a time: frames go to the deblocker, replies come back on the
// task's own queue, replies waiting for the same client leave in one send,
// the process's send rate is limited, and the connection's logon block is
// kept.
#pragma once

#include <cstdint>

struct LOGON_BLOCK;

// --- The socket hand-over message (96 bytes, big-endian) -----------------------
constexpr int32_t HANDOVER_MSG_LENGTH = 96;
enum : int32_t {
  HO_NBR = 0,           // int16 44
  HO_CODE = 2,          // int16 1015 / 1016
  HO_NAME_LENGTH = 4,   // int16
  HO_NAME = 6,          // TCP/IP process name, zero-filled
  HO_ADDRESS = 56,      // int32 local address to bind, 0 any
  HO_PORT = 60,         // int16
  HO_ERROR = 62,        // int16 0 or a socket error number
  HO_HANDLE = 64,       // int64 creation time, int32 identity, 4 zero bytes
  HO_PEER = 80,         // 16-byte socket address of the accepted peer
};
constexpr int32_t HO_NAME_MAX = 47;
constexpr int32_t HO_KEY = 4, HO_KEY_LENGTH = 50;  // name length and 48 name bytes

// The request for a connection (1015): -1 built; 0 when the name is empty
// or too long or the port text is not a port number (nothing is sent then).
int16_t HANDOVER_MSG_BUILD(char* message, const char* process, int16_t process_length, const char* port_text,
                           int16_t port_length);

// --- Connection tasks ----------------------------------------------------------
constexpr int32_t TCPIP_SEND_LIMIT = 30006;
constexpr int32_t TCPIP_SEND_LIMIT_LARGE = 57344;
constexpr int32_t TCPIP_QUEUE_DEPTH = 500;
constexpr int32_t TCPIP_QUEUE_END = 498;   // replies waiting that end the connection
constexpr int32_t TCPIP_STACK = 32000;
constexpr int16_t TCPIP_TASKS_FREE = 4;    // more tasks start while fewer are free
// Listener counters (three int16): connections now, their high-water mark,
// connection tasks started.
enum : int { TC_CONNECTED = 0, TC_CONNECTED_HW = 1, TC_STARTED = 2 };

// Starts one more connection task of the listener when fewer than four of
// its tasks are free (neither connected nor in their pause after a client)
// and the process has started fewer than TCPIP-THREADS.
void TCPIP_TASK_START_CHECK(char* start_stop_block, const uint8_t* tcpip_info, int16_t* counters,
                            int16_t pctrl_queue, int16_t accept_queue);

// The logon block at the start of a connection: 582 blanks with "000044"
// at 6 and "000240" at 12, not a logged-on user.
void TCPIP_LOGON_BLOCK_RESET(LOGON_BLOCK* logon);
// One reply block about to be sent (type and request code of the PCTRL_MSG
// it came in). A block that reads as a logon reply ("000044000240" at 6)
// becomes the logon block only when it came back from process control for a
// logon request (type 6, code 240): accepted with error_indicator '0', else
// the user is no longer logged on. Any other such block has its group and
// user numbers (66-75) blanked. The user and password (200-519) are blanked
// in every such block before it is sent.
void S_CHECK_KAVO_LOGON(LOGON_BLOCK* logon, char* block, int32_t length, int16_t type, int16_t request_code);

// The send-rate limit, shared by the connection tasks of the process: the
// centiseconds a send of send_length bytes waits (0 none) when `limit`
// bytes per second are allowed, the current one-second window began at
// window_start (µs) and holds window_bytes.
int32_t TCPIP_WRITE_LIMIT_DELAY(int64_t limit, int64_t window_bytes, int64_t window_start, int64_t now,
                                int32_t send_length);
// Adds a send to the window; a window older than one second becomes the
// last second's figure and a new one begins now.
void TCPIP_WRITE_WINDOW_ADD(int64_t* window_bytes, int64_t* window_start, int64_t* last_second, int64_t count,
                            int64_t now);

// Connections ended because 498 replies were waiting for them.
extern int64_t TCPIP_QUEUE_FULL_ENDS;
// Connections ended because no whole frame had come within the frame time
// limit (configuration "tcpip-frame-timeout", seconds of the node clock; 0
// no limit) from their accept on, or because a frame begun later was not
// complete within it. A connection idle between whole frames is not cut.
extern int64_t TCPIP_STALL_ENDS;
// The centiseconds a connection task may still wait for a whole frame,
// waited for since since_us (node clock: the accept, or the first byte of a
// frame after a whole one; 0 none is waited for) with a limit of limit_s
// seconds: -1 no limit applies, 0 the limit has passed.
int32_t TCPIP_FRAME_WAIT_CS(int64_t since_us, int32_t limit_s, int64_t now_us);

// Connections ended because a frame of theirs was refused (a broken frame
// length, or a request answered with the bare error header).
extern int64_t TCPIP_REJECTED_ENDS;

// Shares of the connection tasks by peer address (IPv4, as the socket
// address holds it), process-wide, for `tasks` connection tasks (the
// configured TCP/IP threads). An address holds a task from the take-over
// until its connection ends; the pause a task makes after a client counts
// toward that client's address too, so that opening and closing connections
// fast cannot use the tasks up. While the pool is nearly full (no more than
// the reserve free) a new connection is taken only from an address below its
// share: the tasks outside the reserve divided among the addresses that hold
// some (and the newcomer). An address that holds none is always below it and
// so finds one of the reserved tasks waiting. When a connection takes the
// reserve below its size, the connection of an address over its share that
// has been idle longest (no whole frame for TCPIP_PEER_IDLE_US at least) is
// ended, without the pause, to make room again. Refused connections are
// closed by the accept task before any task takes them.
constexpr int64_t TCPIP_PEER_IDLE_US = 10 * 1000000LL;
// One connection of a task, listed while the task serves it.
struct TCPIP_PEER_CONN {
  uint32_t peer = 0;
  int16_t queue = -1;         // the task's own queue (woken there when ended)
  int64_t last_frame_us = 0;  // node clock: the take-over or the last whole frame
  bool ended = false;         // chosen to make room: the task ends it
  bool listed = false;
};
// Tasks kept free for addresses that hold none.
int16_t TCPIP_PEER_RESERVE(int16_t tasks);
// The most tasks the address may hold (its pauses included) while the pool
// is nearly full.
int16_t TCPIP_PEER_SHARE(uint32_t address, int16_t tasks);
// A connection from the address accepted now, with `ready` tasks for it
// (those waiting for a client at its listener, and those the pool may still
// start): -1 taken (the address holds one more task), 0 refused.
// *make_room: a listed connection to end now (marked ended), or nullptr.
int16_t TCPIP_PEER_ADMIT(uint32_t address, int16_t tasks, int16_t ready, int64_t now_us,
                         TCPIP_PEER_CONN** make_room);
// The connection taken by TCPIP_PEER_ADMIT has ended (or was never taken over).
void TCPIP_PEER_RELEASE(uint32_t address);
void TCPIP_PEER_LIST(TCPIP_PEER_CONN* conn);
void TCPIP_PEER_UNLIST(TCPIP_PEER_CONN* conn);
// A task's pause after a client of the address begins and ends.
void TCPIP_PEER_PAUSE(uint32_t address);
void TCPIP_PEER_PAUSE_END(uint32_t address);
// Connections the address holds now, and with its tasks in their pause.
int16_t TCPIP_PEER_HELD(uint32_t address);
int16_t TCPIP_PEER_COST(uint32_t address);
// Connections refused because their address held its share, and
// connections ended to make room for an address below its share.
extern int64_t TCPIP_PEER_REFUSALS;
extern int64_t TCPIP_PEER_ROOM_ENDS;
