// The conversation with the node's event distributor ($SYSTEM.SYSTEM.EMSDIST,
// qualifier #ZSPI): the commands, tokens and return codes that its
// consumers (requests 206 and 380, the Expand provider's event wait) and the
// distributor share. Every command carries the EMS SSID.
#pragma once

#include <cstdint>
#include <string>

#include "platform/spi/spi.h"

inline SSID EMSDIST_SSID() { return SSID_MAKE("TANDEM", 12, 0x4706); }

constexpr int16_t EMSDIST_CMD_ADD = 5003;
constexpr int16_t EMSDIST_CMD_SET = 5005;
constexpr int16_t EMSDIST_CMD_GETEVENT = 3;
constexpr int16_t EMSDIST_OBJ_DISTRIBUTOR = 70;
constexpr int16_t EMSDIST_OBJ_COLLECTOR = 72;
constexpr int16_t EMSDIST_OBJ_FILTER = 75;

// The distributor's return code: number 0 of the return-code type (a
// subsystem's replies use -507; the two are never read for each other).
constexpr uint32_t EMSDIST_TKN_RETCODE = 0x0B020000;
// get event: 0 the caller waits for the next event, -1 only an event already there.
constexpr uint32_t EMSDIST_TKN_WAIT = 0x0A020089;
// get event: the longest wait, int32 centiseconds of the node clock (ours:
// a wait is always bounded; without it the distributor's own default).
constexpr uint32_t EMSDIST_TKN_WAIT_LIMIT = 0x05042390;
// The event in a get-event reply: int16 length, then the event buffer.
constexpr uint32_t EMSDIST_TKN_EVENT = 0x0CFF0080;
// set start time: map 138, 24 bytes, version C10.
constexpr int16_t EMSDIST_MAP_START = 138;
constexpr int16_t EMSDIST_MAP_START_LENGTH = 24;
constexpr int16_t EMSDIST_MAP_START_VERSION = 0x430A;
const SPI_MAP& EMSDIST_START_MAP();

// Return codes.
constexpr int16_t EMSDIST_NO_EVENT = 501;       // no event (within the wait)
constexpr int16_t EMSDIST_BAD_NAME = 1018;      // not a collector or log of the node's volumes
constexpr int16_t EMSDIST_BAD_FILTER = 1020;    // a filter that cannot be read or has a bad rule
constexpr int16_t EMSDIST_BAD_FILE = 1045;      // a filter name that is no disk file of the node
constexpr int16_t EMSDIST_BAD_COMMAND = 504;    // a command or object the distributor has not
constexpr int16_t EMSDIST_NO_COLLECTOR = 505;   // get event before a collector was added

constexpr int32_t EMSDIST_REPLY_LENGTH = 4200;  // the consumers read 4206 bytes
constexpr int32_t EMSDIST_DEFAULT_WAIT_CS = 1000;

// The commands, formatted into a buffer of `length` bytes (an SPI buffer of
// the EMS SSID). Each returns an SPI error.
int16_t EMSDIST_BUILD_ADD(char* buffer, int32_t length, int16_t object, const char* name, int16_t name_length);
int16_t EMSDIST_BUILD_SET_TIME(char* buffer, int32_t length, int64_t gmt_julian);
int16_t EMSDIST_BUILD_GET_EVENT(char* buffer, int32_t length, bool wait, int32_t limit_cs);
// A reply's return code (EMSDIST_BAD_COMMAND when it has none) and its
// event (false when it has none).
int16_t EMSDIST_REPLY_RETCODE(char* reply);
bool EMSDIST_REPLY_EVENT(char* reply, std::string& event);
