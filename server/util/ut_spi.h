// The SPI request layer: one command to a subsystem's control point
// ($ZNET.#ZSPI) and its answer read back one response record at a time,
// following the subsystem's continuation (the context token).
//
//   SPI_BUFFER_WRITEREAD  one exchange of a prepared buffer and the check of
//                         the reply's return code and error list
//   SPI_TCPIP             a command whose records are extracted one per call
//                         into a structure through the map of the command
//   SPI_TCPIP_DIRECT      a command sent once; its first record names the
//                         object acted on, the caller reads on itself
//   SPI_UT_LOAD_SSID      the subsystem id of a subsystem code
//
// The conversation lives in the caller's CONTEXT_TCPIP (5012 bytes: the head
// and the 5000-byte SPI buffer, reset by INIT_CONTEXT_TCPIP); the layer keeps
// no state of its own. Results are truth values: -1 true, 0 false.
#pragma once

#include <cstdint>

#include "platform/spi/spi.h"
#include "wire/wire_header.h"

// Subsystem codes.
constexpr int16_t SPI_SUBSYS_TMF = 10;
constexpr int16_t SPI_SUBSYS_EXPAND = 30;
constexpr int16_t SPI_SUBSYS_TCPIP = 80;
constexpr int16_t SPI_SUBSYS_STORAGE = 189;

// Commands and object types the callers use.
constexpr int16_t SPI_CMD_INFO = 3;
constexpr int16_t SPI_CMD_STATS = 7;
constexpr int16_t SPI_CMD_STATUS = 8;
constexpr int16_t SPI_OBJ_LINE = 13;
constexpr int16_t SPI_OBJ_PATH = 16;
constexpr int16_t SPI_OBJ_PROCESS = 17;
constexpr int16_t SPI_OBJ_SUBNET = 22;
constexpr int16_t SPI_OBJ_ROUTE = 30;
constexpr int16_t SPI_OBJ_DISK = 36;
constexpr int16_t SPI_OBJ_VIRTUAL_DISK = 88;

constexpr int32_t SPI_UT_BUFFER_SIZE = 5000;      // the context's SPI buffer
constexpr int16_t SPI_UT_READ_COUNT = 5000;
constexpr int32_t SPI_UT_TIME_LIMIT_CS = 500;     // the wait for a reply
constexpr int16_t SPI_UT_MAX_NAME = 47;           // object names of a command (SPI_TCPIP)
constexpr int16_t SPI_UT_MAX_DIRECT_NAME = 20;    // object names of SPI_TCPIP_DIRECT
// The error of a command refused because a name does not fit its field (a
// cut name could reach another object, or every object).
constexpr int16_t SPI_UT_NAME_TOO_LONG = 13;

// An optional extra token of a command: put when given (an integer of the
// token type's length, or value_length bytes at bytes).
struct SPI_TOKEN_PAIR {
  uint32_t code;
  int64_t value;
  const void* bytes = nullptr;
  int16_t value_length = 0;
};

// The SSID of a subsystem code; any other code is an internal error (event
// and abend).
void SPI_UT_LOAD_SSID(int16_t subsystem, SSID* ssid);

// The map of a subsystem's command and object type; nullptr when the table
// has no such combination. extra: the first extra token of the command (the
// Expand process INFO of $NCP's line sets is asked with token 0x0B020015 = 1).
const SPI_MAP* SPI_UT_MAP(int16_t subsystem, int16_t command, int16_t object_type,
                          const SPI_TOKEN_PAIR* extra = nullptr);

// The SPI buffer of a context.
inline char* SPI_CONTEXT_BUFFER(CONTEXT_TCPIP* context) { return context->spi_context; }

// One write-read of a buffer on the file, and the wait for its answer. The
// default starts a nowait WRITEREADX and waits through TDS_AWAITIOX for at
// most 500 centiseconds (error 40 after it). Returns the file-system error;
// *count_read the reply's length. Tests put their own (nullptr restores it).
using SPI_EXCHANGE_FN = int16_t (*)(int16_t file, char* buffer, int32_t write_count, int32_t read_count,
                                    int32_t* count_read);
void SPI_UT_SET_EXCHANGE(SPI_EXCHANGE_FN fn);

// One exchange. True when it worked and the reply reports no error; *error
// the file-system error (0 for an SPI error), spi_error the first error
// token of the reply's error list (SSID and int16 error number).
int16_t SPI_BUFFER_WRITEREAD(int16_t file, char* buffer, int16_t read_count, int16_t buffer_length,
                             int16_t* error, char spi_error[14]);

// One response record per call: true with the record's object name
// (qualifier removed) in record_name/*record_name_length (48 bytes) and the
// structure in record (record_length bytes); false at the end of the
// records or on an error (*error the file-system error, or
// SPI_UT_NAME_TOO_LONG for a name that does not fit the command).
int16_t SPI_TCPIP(int16_t file, int16_t subsystem, int16_t command, int16_t object_type, const SPI_TOKEN_PAIR* token1,
                  const SPI_TOKEN_PAIR* token2, CONTEXT_TCPIP* context, const char* manager, int16_t manager_length,
                  const char* object, int16_t object_length, int16_t* error, char* record_name,
                  int16_t* record_name_length, char* record, int16_t record_length);

// The command sent once (the structure put with its map first when given);
// true when accepted and a first record named an object (in record_name).
int16_t SPI_TCPIP_DIRECT(int16_t file, int16_t subsystem, int16_t command, int16_t object_type,
                         const void* structure, const SPI_MAP* map, const SPI_TOKEN_PAIR* token1,
                         const SPI_TOKEN_PAIR* token2, CONTEXT_TCPIP* context, const char* manager,
                         int16_t manager_length, const char* object, int16_t object_length, int16_t* error,
                         char spi_error[14], char* record_name, int16_t* record_name_length);

// A name that begins with "$" loses everything up to and including its first
// "."; other names stay.
void SPI_UT_REMOVE_PNAME(int16_t* length, char* text);
