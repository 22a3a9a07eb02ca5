// What the main process's connection tasks (core_tcpip.cpp) and its accept
// task (core_tcpip_accept.cpp) share: the socket routines both use. Used
// inside server/core only.
#pragma once

#include <cstdint>

namespace tcpip_parts {

// Logs an unexpected branch taken and suspends the task for good.
[[noreturn]] void unexpected();

// A socket on a TCP/IP process, nowait, registered to the running task, with
// keep-alive set; closed again when that fails. 0 or the socket error number.
int16_t socket_open(const char* process, int16_t length, int16_t* socket);

// The error of the socket call just refused (EIO when it left none).
int16_t refused();

// The IPv4 address of a 16-byte socket address.
uint32_t peer_address(const char* sockaddr);

}  // namespace tcpip_parts
