// Token buffers of the programmatic interface (SPI) and of events (EMS).
//
// One byte-exact, big-endian format for both, since buffers travel between
// processes and into the event log:
//   0  int16  -28 once formatted
//   2  int16  header length (56)
//   4  int32  buffer length given to SSINIT
//   8  int32  used length (header and tokens)
//   12 int32  read position: where a lookup with index 0 goes on from
//   16 SSID   owner (8 bytes, blank-padded), int16 number, int16 version
//   28 int16  header type     30 int16 command        32 int16 object type
//   34 int16  max field version 36 int16 max responses 38 int16 server version
//   40 int16  checksum        42 int16 event number (EMS)
//   44 int64  time the buffer was made (wall clock, µs since 1970)
//   52 int32  the list the reads are in: the offset of its first token, 0
//             for the whole buffer (set by a get of a list token, cleared
//             by the reset token)
//   56 tokens: int32 code, SSID (12 bytes), int16 value length, the value,
//      a pad byte to an even length.
// A token code is a 16-bit type and a 16-bit number; the low byte of the type
// is the value length, 0xFF for a value of any length. Integer values are
// big-endian.
#pragma once

#include <cstdint>
#include <string>

struct SSID {
  char owner[8];     // blank-padded
  int16_t number;
  int16_t version;
};
SSID SSID_MAKE(const char* owner, int16_t number, int16_t version);

// SPI errors.
enum : int16_t {
  SPI_OK = 0,
  SPI_BAD_BUFFER = -1,
  SPI_BAD_PARAM = -2,
  SPI_MISSING_PARAM = -3,
  SPI_BUFFER_FULL = -5,
  SPI_TOKEN_NOT_FOUND = -8,
};

// Token codes the platform itself knows.
constexpr uint32_t TKN_RESET_BUFFER = 0x0A02FE4A;  // put: the read position goes back to the start
constexpr uint32_t TKN_USED_LENGTH = 0x0902FE08;   // get: the used length (uint16)
constexpr uint32_t TKN_CONTEXT = 0x0CFFFF00;       // a response with more to give
constexpr uint32_t TKN_OBJECT_NAME = 0x01FF2706;
constexpr uint32_t TKN_TEXT = 0x01FF0064;           // type 0x01FF, number 100: a text
constexpr uint32_t TKN_BUFFER_LENGTH = 0x0902FE4C;  // put: the buffer's length (its room) becomes the value
constexpr uint32_t TKN_RETCODE = 0x0B02FE05;        // int16 return code of a reply (0: no error)
constexpr uint32_t TKN_MANAGER = 0x1920FF0D;        // 32 bytes: system (8) and manager process (24)
constexpr uint32_t TKN_STORAGE_VERSION = 0x09020000;  // int16, the storage subsystem's commands only
constexpr uint32_t TKN_ERROR = 0x1C0EFF05;          // 14 bytes: SSID (12) and int16 error number
// Lists. A list is its start token (type 0x2500, no value), the tokens in
// it (lists may nest) and an end-list token.
constexpr uint32_t TKN_DATA_LIST = 0x2500FF03;      // one response record
constexpr uint32_t TKN_ERROR_LIST = 0x2500FF04;     // the errors of a reply
constexpr uint32_t TKN_END_LIST = 0x2500FF02;
constexpr uint16_t SPI_LIST_TYPE = 0x2500;
constexpr uint16_t SPI_MAP_TYPE = 0x08FF;           // a structure put with SSPUT
constexpr uint32_t SPI_MAP_TOKEN(int16_t map_number) {
  return (static_cast<uint32_t>(SPI_MAP_TYPE) << 16) | static_cast<uint16_t>(map_number);
}

constexpr int SPI_HEADER_LENGTH = 56;

int16_t SSINIT(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t header_type, int16_t command = 0,
               int16_t object_type = 0, int16_t max_field_version = 0, int16_t max_responses = 0,
               int16_t server_version = 0, int16_t checksum = 0);

// Adds a token (value: count bytes for a variable-length type, else the
// type's length). ssid nullptr: the buffer's own. TKN_RESET_BUFFER adds
// nothing and resets the read position.
int16_t SSPUTTKN(char* buffer, uint32_t token_code, const void* value = nullptr, int16_t count = 0,
                 const SSID* ssid = nullptr);
// An integer token of the type's length (1, 2, 4 or 8).
int16_t SSPUTTKN_INT(char* buffer, uint32_t token_code, int64_t value, const SSID* ssid = nullptr);

// A whole reply that understood the buffer (return code 0) and reports one
// error in its error list: the error's SSID and number. Answers err.
int16_t SSPUT_ERROR_REPLY(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t command,
                          int16_t object_type, int16_t err);

// Finds a token: index n >= 1 the n-th with that code (and SSID, when given)
// from the start of the list the reads are in (the whole buffer after a
// reset); index 0 the next one from the read position, which then moves
// past it. The tokens of that list count, with those of lists nested in it.
// Getting a list token (type 0x2500) enters that list: later gets read its
// tokens (up to its end-list token) until the reset token. Copies at most max_length value bytes; *count gets the
// value's length. TKN_USED_LENGTH answers the used length.
int16_t SSGETTKN(char* buffer, uint32_t token_code, void* value, int16_t max_length, int16_t index = 1,
                 int16_t* count = nullptr, const SSID* ssid = nullptr);
int16_t SSGETTKN_INT(char* buffer, uint32_t token_code, int64_t* value, int16_t index = 1,
                     const SSID* ssid = nullptr);

// -1 when the buffer is formatted, else 0.
int16_t SPI_BUFFER_FORMATTED(const char* buffer);

// One token of a buffer, for readers that walk all of them.
struct SPI_TOKEN {
  uint32_t code = 0;
  SSID ssid{};
  const char* value = nullptr;
  int16_t length = 0;
};
// Walks the tokens: *offset starts at 0; false at the end or on a bad
// buffer (a buffer of at most buffer_length bytes that came from outside).
bool SPI_NEXT_TOKEN(const char* buffer, int32_t buffer_length, int32_t* offset, SPI_TOKEN& t);
// Checks a buffer that came from outside: formatted, lengths consistent.
bool SPI_BUFFER_VALID(const char* buffer, int32_t length);

// Structures by token map. A map is a structure's definition: its token
// (SPI_MAP_TOKEN of the map number), its length in bytes, its definition
// version and its fields (offset, length and the byte a field reads when it
// has no value). The structure travels as one token: int16 version, then the
// structure's bytes.
struct SPI_MAP_FIELD {
  int16_t offset;
  int16_t length;
  uint8_t null_byte;
};
struct SPI_MAP {
  uint32_t token;
  int16_t length;
  int16_t version;
  const SPI_MAP_FIELD* fields;
  int16_t field_count;
};
// Fills the structure (map length bytes) with the null values of its fields;
// bytes outside every field are 0.
int16_t SSNULL(const SPI_MAP& map, void* structure);
// Puts the structure (map length bytes) as one token of the map.
int16_t SSPUT(char* buffer, const SPI_MAP& map, const void* structure, const SSID* ssid = nullptr);
// Gets the index-th occurrence (>= 1; 0 the next from the read position) of
// the map's token in the list the reads are in, into the structure (map
// length bytes): a shorter value leaves the rest null (SSNULL), a longer one
// is cut. *version (when given) gets the version it was put with.
int16_t SSGET(char* buffer, const SPI_MAP& map, void* structure, int16_t index = 1, int16_t* version = nullptr,
              const SSID* ssid = nullptr);
