// The attributes of a disk file that Linux has no place for.
//
// They live in a sidecar beside the file (FS_ATTR_PATH), a few keyword lines
// written whole through a temporary file and a rename, so a reader never
// sees half of them. The structure of a key-sequenced file (key offset and
// length, record length, its byte quota and the bytes in use) lives in the
// file itself, next to its records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/fsname.h"

// An alternate key of a key-sequenced file: only its definition is kept and
// reported; the file's reads do not use it.
struct FS_ALTKEY {
  int16_t specifier = 0;    // two characters, big-endian ("AK" is 0x414B)
  int32_t offset = 0;       // in the record
  int16_t length = 0;
  int16_t file = 0;         // index into the alternate-key file names
  int16_t null_value = 0;   // a byte, when null_defined
  bool null_defined = false;
  bool unique = false;
  bool no_auto_update = false;
  bool insertion_order = false;
};

// A secondary partition: its name and the partial key where it begins.
struct FS_PARTITION {
  std::string name;
  std::string key;  // bytes
};

struct FS_KEY_DEFS {
  std::vector<FS_ALTKEY> alt_keys;
  std::vector<std::string> alt_key_files;
  std::vector<FS_PARTITION> partitions;
  bool empty() const { return alt_keys.empty() && alt_key_files.empty() && partitions.empty(); }
};

// Checks definitions against the file's record and primary key; "" when
// they are sound, else why not.
std::string FS_KEY_DEFS_CHECK(const FS_KEY_DEFS& d, int32_t record_length, int16_t key_length);

struct FS_ATTRS {
  int16_t file_code = 0;
  int32_t primary_extent = 1;     // pages of 2048 bytes
  int32_t secondary_extent = 1;
  int16_t max_extents = 16;
  int16_t allocated_extents = 0;  // allocated by CONTROL 21 (at least what the data needs)
  int16_t security = 0;           // the 12-bit read/write/execute/purge value
  int16_t owner = 0;              // user id: group in the high byte
  int16_t progid = 0;
  int16_t clear_on_purge = 0;
  int16_t licensed = 0;
  int16_t verify_writes = 0;
  int16_t serial_writes = 0;
  int16_t buffered = 0;
  int16_t audit_compress = 0;
  int16_t audited = 0;
  int16_t refresh_eof = 0;
  int16_t broken = 0;
  int16_t cache_option = 0;       // SETMODE 91
  int64_t created_us = 0;         // wall clock, microseconds since 1970
  FS_KEY_DEFS keys;               // key-sequenced files only
};

// Reads the sidecar; a file without one has the defaults above (owner and
// creation time then come from the file's Linux owner and change time when
// the caller fills them). Returns true when a sidecar was read.
bool FS_ATTRS_LOAD(const FS_NAME& n, FS_ATTRS& a);
// Writes the sidecar whole. Returns 0 or a file-system error.
int16_t FS_ATTRS_STORE(const FS_NAME& n, const FS_ATTRS& a);

// The maximum size in bytes that the extents give:
// (primary + secondary * (maximum extents - 1)) * 2048; 0 means no limit.
int64_t FS_ATTRS_MAX_BYTES(const FS_ATTRS& a);

// The Linux mode bits that approximate a 12-bit security value (owner
// always keeps read and write, so the platform can manage its own files;
// write access is never given to every Linux user).
unsigned FS_SECURITY_TO_MODE(int16_t security);

// Maps errno to the nearest file-system error.
int16_t FS_ERRNO_TO_ERROR(int err);
