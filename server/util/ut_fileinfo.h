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
