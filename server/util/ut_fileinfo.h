// File information by name, openers, key positioning, the history database
// files (created when missing and checked), file security, the file name in
// Measure records, and the texts of file codes and open types.
//
// Information procedures return -1 when the record was filled (platform
// errors 0 and 2) and 0 otherwise, with the platform's error in *error.
#pragma once

#include <cstdint>

// The attribute lister (tests): replaces FILE_GETINFOLISTBYNAME_; nullptr
// restores it. Returns the one it replaced.
using UT_FILEINFO_LISTER = int16_t (*)(const char* name, int16_t length, const int16_t* items, int16_t count,
                                       char* result, int16_t max_length, int16_t* result_length,
                                       int16_t* error_item);
UT_FILEINFO_LISTER UT_FILEINFO_SET_LISTER(UT_FILEINFO_LISTER lister);

// The configuration's release flags (D47-OR-LATER, D48-OR-LATER).
void UT_FILEINFO_SET_RELEASE(bool d47_or_later, bool d48_or_later);

constexpr int UT_FILEINFO_TYPE_1_LENGTH = 278;
int16_t UT_FILEINFO_TYPE_1(const char* name, int16_t length, char* record, int16_t* error,
                           int16_t* error_item = nullptr);
// The volume figures of a disk (72 bytes): two words and an int32 as given,
// four int64 (widened from int32), 16 bytes as given, two int64.
int16_t UT_FILEINFO_TYPE_2(const char* name, int16_t length, char record[72], int16_t* error,
                           int16_t* error_item = nullptr);
// Partitions: pair {count, key length}; the name list {int16 count, up to 16
// entries of int16 length (at most 47) and 48 bytes}; the key list {int16
// count, int16 key length, up to 16 keys of 255 bytes}. Counts are the
// file's, also above 16.
constexpr int UT_PARTITION_LIST_LENGTH = 2 + 16 * 50;
constexpr int UT_PARTITION_KEYS_LENGTH = 4 + 16 * 255;
int16_t UT_FILEINFO_TYPE_3(const char* name, int16_t length, int16_t pair[2], char* partitions, char* keys,
                           int16_t* error, int16_t* error_item = nullptr);
// Alternate-key files: {int16 count, up to 100 entries of int16 length and 48 bytes}.
constexpr int UT_ALTKEY_FILE_LIST_LENGTH = 2 + 100 * 50;
int16_t UT_FILEINFO_TYPE_4(const char* name, int16_t length, int16_t* count, char* list, int16_t* error,
                           int16_t* error_item = nullptr);
// Alternate keys: {int16 count, up to 100 descriptors of 7 words: words 0
// and 1, an int32, three words}.
constexpr int UT_ALTKEY_LIST_LENGTH = 2 + 100 * 14;
int16_t UT_FILEINFO_TYPE_5(const char* name, int16_t length, int16_t* count, char* list, int16_t* error,
                           int16_t* error_item = nullptr);
int16_t UT_FILEINFO_TYPE_6(const char* name, int16_t length, char record[38], int16_t* error,
                           int16_t* error_item = nullptr);
int16_t UT_FILEINFO_TYPE_7(const char* name, int16_t length, char record[32], int16_t* error,
                           int16_t* error_item = nullptr);
struct UT_PARTEOF_OUT {
  int16_t* open = nullptr;
  int64_t* eof = nullptr;
  int32_t* primary = nullptr;
  int32_t* secondary = nullptr;
  int16_t* max_extents = nullptr;        // item 52
  int16_t* allocated_extents = nullptr;  // item 53
  int16_t* error = nullptr;
  int16_t* error_item = nullptr;
};
int16_t UT_FILEINFO_PARTEOF(const char* name, int16_t length, const UT_PARTEOF_OUT& out);

int16_t UT_FILE_EXISTS(const char* name, int16_t length);
int16_t UT_FILEISOPEN(const char* name, int16_t length);
int16_t UT_FILE_ALTERLIST_ITEM(const char* name, int16_t length, int16_t item, const void* value,
                               int16_t value_length, int16_t part_only = 0, int16_t* error_item = nullptr);
int16_t UT_OPENERS_CHECK(const char* name, int16_t length, int16_t allowed = 0);
int16_t UT_OPENERS_CHECK_OLD(const uint8_t internal[24], int16_t allowed = 0);
int16_t UT_OPENERS_CLOSED_DELAY(const char* name, int16_t length, int16_t allowed = 0);
int16_t UT_OPENERS_CLOSED_DELAY_OLD(const uint8_t internal[24], int16_t allowed = 0);

// Positions the file; a failure is a broken rule ("UNABLE TO FILE_SETKEY_")
// and ends the process.
int16_t UT_FILE_SETKEY(int16_t filenum, const char* key, int16_t key_length, int32_t key_specifier,
                       int16_t mode = 0, int16_t options = 0, int16_t compare_length = 0);

// A history database file: -1 when it exists (made when missing, unless
// no_create is -1), is key-sequenced, not audited, with that key and record
// length, at least one extent, and its version record "03.000" (written to an
// empty file). 0 after logging why not.
int16_t UT_CHECK_FILE(int16_t no_create, const char* name, int16_t maximum, int16_t name_length,
                      int16_t key_offset, int16_t key_length, int16_t record_length, int32_t primary = 500,
                      int32_t secondary = 500, int16_t max_extents = 16);
// The message of the last UT_CHECK_FILE failure (tests and start-up).
const char* UT_CHECK_FILE_LAST_MESSAGE();
// The four history databases as start-up makes them: level 1 to 4 files
// "<subvol-name>.HST0nDB" under the given "$VOL.SUBVOL". -1 when all fit.
int16_t UT_CHECK_HISTORY_FILES(const char* subvol, int16_t length);

// Security of a server file (the Measure data files): owner-only (read,
// write and purge by the owner, execute by nobody; Linux 0600). flag -1 also makes the file's
// extents unlimited up to 24 more. Failures are ignored.
void UT_SECURE_FILE(const char* name, int16_t length, int16_t flag);

// Type and subtype of a device by name (DEVICE_GETINFOBYNAME_ words 6 and 7;
// -1 and 0 when it cannot be read), and the device-type text of
// UT_KAVO_DEVICE_TYPE; the platform's error. The platform answers them for
// volumes and disk files (3), processes (0), $RECEIVE (2), the home terminal
// (6) and TCP/IP processes (48).
int16_t UT_DEVICE_INFO(const char* name, int16_t length, int16_t* type, int16_t* subtype, char* text);
// The same through FILE_GETINFOBYNAME_ with option 2 (the platform may ask a
// process for its own device type; time-out 10 seconds). Its error; a name
// of length 0 gives type -1, subtype 0 and 0 without a text.
int16_t UT_DEVICE_INFO_SENDMSG(const char* name, int16_t length, int16_t* type, int16_t* subtype, char* text);

// The external name of a file or process held in a Measure record.
void UT_LOAD_FILE_NAME_MEASURE(const uint8_t internal[24], const char* node, int16_t node_length, char* out,
                               int16_t maximum, int16_t* out_length);

// The number of codes that have a text.
int UT_FILE_CODE_COUNT();
void UT_FILE_CODE_ASCII(int16_t code, char* out, int16_t maximum, int16_t* out_length, int16_t oss);
void UT_FILE_OPEN_TYPE_ASCII(int16_t open_type, char* out, int16_t maximum, int16_t* out_length = nullptr);

// The history database entry of the server configuration, as the display
// needs it.
struct UT_HISTORY_DB_ENTRY {
  int16_t enabled = 0;
  char name[48] = {};
  int16_t name_length = 0;
  int64_t dump_interval = 0;  // microseconds
  int64_t delete_age = 0;     // microseconds
};
constexpr int UT_CONFIG1_FILE_INFO_LENGTH = 187;
// Fills the 187-byte display record of an enabled history database: name
// (47), maximum and allocated size in megabytes (10 each, zero-padded), dump
// interval and delete age as texts (30 each), the local times of the first
// and the last history record (20-digit stamps; blank when the file holds
// none), maximum and allocated extents (10 each). The record starts blank;
// when the extents cannot be read only name and intervals are filled. The
// file is read through the task runtime (the calling task waits).
void UT_SET_KAVO_CONFIG1_FILE_INFO(const UT_HISTORY_DB_ENTRY& entry, char* record);

// The SPI command procedure of the listings: sends command with object type
// and object name to the subsystem's manager process and gives the reply
// buffer; returns the command's result (3 when it was carried out).
// Registered by the listings; without one UT_INFO_VIRTUAL_DISK fails (0).
using UT_SPI_COMMAND_FN = int16_t (*)(void* spi_context, int16_t subsystem, const char* manager,
                                      int16_t command, int16_t object_type, const char* object,
                                      int16_t object_length, char* reply, int32_t reply_length);
void UT_FILEINFO_SET_SPI_COMMAND(UT_SPI_COMMAND_FN fn);
// The figures of a virtual disk summed over its physical volumes, in the
// layout of UT_FILEINFO_TYPE_2: words 0-1 and bytes 4-7 the virtual disk's
// own, bytes 40-55 blank, the int64 at 8, 16, 24, 56 and 64 summed, the one
// at 32 (the largest free piece) the largest. Asks "$ZZSTO" (subsystem
// 189) for the disk's storage pool (command 3, object type 88; the pool's
// name is the reply's first object-name token) and for the pool (object
// type 36; its reply holds token 0x0202013B and one object-name token per
// physical volume). -1, or 0 on any failure.
int16_t UT_INFO_VIRTUAL_DISK(void* spi_context, const char* name, int16_t length, char record[72]);
