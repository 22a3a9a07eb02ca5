// The socket library of a named TCP/IP process: TCP sockets as files of the
// process, with nowait operations that complete through AWAITIOX.
//
// socket_set_inet_name selects the TCP/IP process ("$ZTC0" until one is
// selected); socket_nw opens a socket on it as a new file of the process
// (FILE_GETINFO_ gives the TCP/IP process's name, device type 48). With the
// nowait flag the socket's operations are only started: each call returns 0
// and its completion (tag, count, error) is collected with AWAITIOX, as for
// any nowait file, with at most 15 outstanding. Without it every call waits
// for its own end.
//
// Results: a call refused at once returns -1 and get_errno() gives the socket
// error number. A failure found by the TCP/IP process (bind to an address in
// use, a refused connect, a reset) comes with the completion: AWAITIOX gives
// PLAT_CCL and FILE_GETINFO_ the same socket error number. On a waited socket
// such a failure also returns -1 and sets get_errno().
//
// Socket addresses are 16-byte records, big-endian: family (int16, 2), port
// (int16), IPv4 address (int32), 8 zero bytes. The PLAT_SOCKADDR helpers
// build and read them.
//
// Hand-over: accept_nw accepts one connection on a listening socket (listen
// starts with the first accept) and completes with the peer's address only.
// The connection waits, parked under that address, until accept_nw2 on
// another socket of the process takes it over; a parked connection nobody
// takes within 30 s is closed. NW_HANDOVER gives a parked connection to
// another process of the node, where accept_nw2 takes it over in the same
// way (and its 30 s start again).
#pragma once

#include <cstdint>

constexpr int PLAT_SOCKADDR_LEN = 16;
void PLAT_SOCKADDR_MAKE(char* sa, uint16_t port, uint32_t address = 0);
int16_t PLAT_SOCKADDR_FAMILY(const char* sa);
uint16_t PLAT_SOCKADDR_PORT(const char* sa);
uint32_t PLAT_SOCKADDR_ADDR(const char* sa);

// Arguments of the calls.
enum : int {
  NW_AF_INET = 2,
  NW_SOCK_STREAM = 1,
  NW_IPPROTO_TCP = 6,
  NW_SOCKET_NOWAIT = 2,  // socket_nw flags: operations complete through AWAITIOX
  NW_SOL_SOCKET = -1,    // setsockopt_nw levels (0xFFFF is taken as -1)
  NW_SOL_TCP = 6,
  NW_SO_REUSEADDR = 0x0004,  // socket-level options, int32 values
  NW_SO_KEEPALIVE = 0x0008,
  NW_SO_DONTROUTE = 0x0010,
  NW_SO_BROADCAST = 0x0020,
  NW_SO_LINGER = 0x0080,     // two int32: on/off, seconds
  NW_SO_OOBINLINE = 0x0100,
  NW_SO_SNDBUF = 0x1001,
  NW_SO_RCVBUF = 0x1002,
  NW_TCP_NODELAY = 0x0001,   // TCP level
  NW_MSG_OOB = 0x1,          // recv_nw / send_nw2 flags
  NW_MSG_PEEK = 0x2,
  NW_SHUT_RD = 0,
  NW_SHUT_WR = 1,
  NW_SHUT_RDWR = 2,
};

// Socket error numbers (get_errno and completion errors).
enum : int16_t {
  NW_EINTR = 4004,
  NW_EIO = 4005,
  NW_EBADF = 4009,
  NW_ENOMEM = 4012,
  NW_EACCES = 4013,
  NW_EFAULT = 4014,
  NW_EINVAL = 4022,
  NW_EMFILE = 4024,
  NW_EPIPE = 4032,
  NW_EWOULDBLOCK = 4101,
  NW_EINPROGRESS = 4102,
  NW_EALREADY = 4103,
  NW_ENOTSOCK = 4104,
  NW_EDESTADDRREQ = 4105,
  NW_EMSGSIZE = 4106,
  NW_EPROTOTYPE = 4107,
  NW_ENOPROTOOPT = 4108,
  NW_EPROTONOSUPPORT = 4109,
  NW_ESOCKTNOSUPPORT = 4110,
  NW_EOPNOTSUPP = 4111,
  NW_EPFNOSUPPORT = 4112,
  NW_EAFNOSUPPORT = 4113,
  NW_EADDRINUSE = 4114,
  NW_EADDRNOTAVAIL = 4115,
  NW_ENETDOWN = 4116,
  NW_ENETUNREACH = 4117,
  NW_ENETRESET = 4118,
  NW_ECONNABORTED = 4119,
  NW_ECONNRESET = 4120,
  NW_ENOBUFS = 4121,
  NW_EISCONN = 4122,
  NW_ENOTCONN = 4123,
  NW_ESHUTDOWN = 4124,
  NW_ETOOMANYREFS = 4125,
  NW_ETIMEDOUT = 4126,
  NW_ECONNREFUSED = 4127,
  NW_EHOSTDOWN = 4128,
  NW_EHOSTUNREACH = 4129,
};

// The socket error number of the last call refused at once (or of the last
// waited call's failure); 0 after a call that succeeded.
int get_errno();
// The socket error number of a Linux errno (the fixed map above).
int16_t NW_ERRNO_OF(int linux_errno);

// Selects the TCP/IP process for the sockets opened next: a process name of
// "$" and 1 to 5 letters and digits (a NUL-ended text). 0, or -1 (EINVAL).
int socket_set_inet_name(const char* name);

// Opens a socket: domain 2, type 1, protocol 0 or 6; flags NW_SOCKET_NOWAIT
// (bit 0 is accepted and has no effect); sync is not used. The file number,
// or -1 (EAFNOSUPPORT, ESOCKTNOSUPPORT, EPROTONOSUPPORT, EMFILE).
int socket_nw(int domain, int type, int protocol, int flags = NW_SOCKET_NOWAIT, int sync = 0);

// Binds the socket. An address of 0 is the address of the TCP/IP process
// the socket was opened on (whichever is selected at the bind): the node
// setting NET-ADDRESS-<process name without $> (a dotted address), else any
// address.
int bind_nw(int socket, const char* addr, int addrlen, int32_t tag = 0);
int setsockopt_nw(int socket, int level, int optname, const char* optval, int optlen, int32_t tag = 0);
// Accepts one connection; at completion the peer's address is in addr
// (*addrlen = 16) and the connection is parked for accept_nw2.
int accept_nw(int socket, char* addr, int* addrlen, int32_t tag = 0);
// Takes over the parked connection of that peer address (EINVAL when there is
// none). new_socket must not be connected or listening.
int accept_nw2(int new_socket, const char* addr, int32_t tag = 0);
// Closes the parked connection of that peer address instead (a connection
// refused): 0, or 11 when none is parked here.
int16_t NW_PARKED_CLOSE(const char* addr);
// Receives at most length bytes (the count comes with the completion; 0: the
// peer closed its side).
int recv_nw(int socket, char* buffer, int length, int flags = 0, int32_t tag = 0);
// Sends every one of nbytes (at most 57344) before it completes; a peer that
// has gone gives EPIPE or ECONNRESET, never a signal. The buffer must stay
// untouched until the completion.
int send_nw2(int socket, const char* buffer, int nbytes, int flags = 0, int32_t tag = 0);
int connect_nw(int socket, const char* addr, int addrlen, int32_t tag = 0);
int getpeername_nw(int socket, char* addr, int* addrlen, int32_t tag = 0);
int getsockname_nw(int socket, char* addr, int* addrlen, int32_t tag = 0);
int shutdown_nw(int socket, int how, int32_t tag = 0);

// The IPv4 address of a dotted text ("127.0.0.1" -> 0x7F000001, the number as
// the socket address holds it), 0xFFFFFFFF when the text is not one.
uint32_t socket_inet_addr(const char* text);

// The service table of the host (/etc/services): the entry of a service
// name for a protocol ("echo", "tcp"), or nullptr when there is none. The
// port is in host order. The record stays valid until the next call.
struct NW_SERVENT {
  const char* s_name;
  uint16_t s_port;
  const char* s_proto;
};
const NW_SERVENT* GRD_getservbyname_(const char* name, const char* proto);

// Hands the parked connection of that peer address to another process:
// named ("$NAME" or a descriptor "\NODE.$:cpu:pin:seq"), or reached through
// an open process file. The descriptor travels over the process's socket
// (SCM_RIGHTS); the target's loop parks it under the peer address, where its
// accept_nw2 takes it over. Only a process of our uid (or root) is given one.
// Returns 0 (the connection has left this process), 11 no connection of that
// peer is parked here, 13 bad name, 14 no such process, 16 / 2 not an open
// process file, 48 a process of another user, 201 the process has gone; on
// an error the connection stays parked here.
int16_t NW_HANDOVER(const char* process, const char* peer);
int16_t NW_HANDOVER_FILE(int16_t process_file, const char* peer);

// Inside the platform: parks a descriptor handed over by another process
// (closed unless it is a connected TCP socket whose peer is that address).
void NW_PARK_HANDED(int fd, const char* peer);

// Tests: closes the parked connections.
void NW_RESET();
