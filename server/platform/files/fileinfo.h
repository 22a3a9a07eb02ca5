// Disk files by name: create, purge, attributes and openers.
//
// Item codes of FILE_GETINFOLIST(BYNAME)_ and FILE_ALTERLIST_ (widths in
// bytes, big-endian; a text item is an int16 length, the bytes, and a pad
// byte to an even length). Items that do not apply to the file read 0 and
// make the call answer 2. The full table is in server/platform/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/attrs.h"
#include "platform/files/openers.h"

// Julian timestamp (microseconds since 4713 BC) of a Unix-epoch time.
constexpr int64_t FS_JULIAN_EPOCH_US = 210866760000000000LL;

// FILE_CREATE_: file type 0 (unstructured) or 3 (key-sequenced); extents in
// pages of 2048 bytes (primary, secondary, maximum extents; the maximum
// size a key-sequenced file takes is (primary + secondary * (maximum - 1))
// pages). A missing subvolume folder is made. 10 when the file exists,
// 13/14 for the name, 21 for key and record lengths that do not fit,
// 590 for another file type.
int16_t FILE_CREATE_(const char* name, int16_t name_length, int16_t file_code = 0, int32_t primary_extent = 1,
                     int32_t secondary_extent = 1, int16_t max_extents = 16, int16_t file_type = 0,
                     int16_t options = 0, int16_t record_length = 4096, int16_t block_length = 4096,
                     int16_t key_length = 0, int16_t key_offset = 0);
// FILE_CREATE_ with the alternate keys, alternate-key files and secondary
// partitions of a key-sequenced file, kept in its attributes and reported
// by items 90-95 and 100-106. Definitions that do not fit the record and
// key (FS_KEY_DEFS_CHECK), or any on another file type, are refused with
// 590 before anything is made, and *why says what is wrong.
int16_t FS_CREATE_KEYED(const char* name, int16_t name_length, int16_t file_code, int32_t primary_extent,
                        int32_t secondary_extent, int16_t max_extents, int16_t file_type, int16_t options,
                        int16_t record_length, int16_t block_length, int16_t key_length, int16_t key_offset,
                        const FS_KEY_DEFS& keys, std::string* why = nullptr);

// FILE_PURGE_: removes the file (its database journal and attributes too).
// 11 when it does not exist, 12 while it is open.
int16_t FILE_PURGE_(const char* name, int16_t name_length);

// FILE_GETINFOLISTBYNAME_: the values of the items one after the other
// into result. The name of a volume ("$DATA") gives the volume's items:
// 1, 2 its name, 30 device type 3, 31 subtype 0, 32 demountable (0), 33
// audited (0), 35 logical device number (int32: the volume's place in
// node.conf), 110 capacity and 111 free space in 2048-byte pages (int32,
// statvfs of the file system holding the volume's folder, as df counts
// them: the capacity is the used blocks and the available ones, without
// the blocks kept for root), 112 free-space
// fragments (int32: 1, or 0 when full), 113 the largest one (int32: the free
// space), 114 primary and mirror product numbers (8 characters each: the
// block device's model, and blanks), 115 primary and mirror capacity (two
// int32, the mirror 0); file items read 0 and make the answer 2. 0, or 2 when some items do not apply; 11, 13, 14 for the
// name; 563 when result is too small; 590 for an unknown item (its index in
// *error_item).
int16_t FILE_GETINFOLISTBYNAME_(const char* name, int16_t name_length, const int16_t* items, int16_t count,
                                char* result, int16_t max_length, int16_t* result_length,
                                int16_t* error_item = nullptr);

// FILE_ALTERLIST_: changes items of a closed or open file; values are packed
// one after the other in the items' widths. Alterable: 42 file code, 52
// maximum extents, 58 owner, 59 security, 60-63, 65-70, 73 and 78 (flags;
// 70 is the refresh flag as 68, 78 the broken flag as 69). 48
// unless this process's user owns the file (or is the super id), 590 for
// an item that cannot be altered (its index in *error_item).
int16_t FILE_ALTERLIST_(const char* name, int16_t name_length, const int16_t* items, int16_t count,
                        const char* values, int16_t values_length, int16_t part_only = 0,
                        int16_t* error_item = nullptr);

// FILE_GETOPENINFO_: the next opener of the file after *prev_tag (start
// with 0; the call moves it on): 0 with the opener's process handle (ten
// words), access (0 read-write, 1 read, 2 write), exclusion (0 shared,
// 1 exclusive, 3 protected), sync depth, the name under which it opened the
// file (resolved), and its process access id; 1 when there is no further
// opener; 11/13/14 for the name; 563 when the name does not fit (the tag is
// then not moved). valid_mask tells which outputs hold a value: 0x8000 the
// opener's handle, 0x4000 a backup opener's (never: a pair's backup never
// holds a disk file open), 0x2000 access, 0x1000 exclusion, 0x0800 sync
// depth, 0x0200 access id. Every open of a disk file through FILE_OPEN_
// and every measurement's data file counts, in every process of the node.
int16_t FILE_GETOPENINFO_(const char* name, int16_t name_length, int64_t* prev_tag, int16_t* primary_opener,
                          int16_t* backup_opener = nullptr, int16_t* access = nullptr, int16_t* exclusion = nullptr,
                          int16_t* sync_depth = nullptr, char* opener_name = nullptr, int16_t opener_name_max = 0,
                          int16_t* opener_name_len = nullptr, int16_t* access_id = nullptr,
                          int16_t* valid_mask = nullptr);
// The short form: the opener's Linux pid instead of its handle.
int16_t FILE_GETOPENINFO_(const char* name, int16_t name_length, int16_t* tag, int32_t* opener_pid,
                          int16_t* access = nullptr, int16_t* exclusion = nullptr);

// DEVICE_GETINFOBYNAME_: the device a name stands for, as eight words:
// 0-1 the logical device number (int32), 2 the physical record length, 3-5
// (0), 6 the device type, 7 the subtype (devinfo_words of them are written).
// Device types: 0 a process of the node (also the collector $0), 2
// $RECEIVE, 3 a volume or a disk file, 6 the home terminal, 48 a TCP/IP
// process ($ZTC0, or a name with a `SET NET-ADDRESS-<name>` line). 0, 11
// no such disk file, 13 a bad name, 14 no such volume or process.
// The node's TCP/IP process names: $ZTC0, then every name of a `SET
// NET-ADDRESS-<name>` line (in name order). Every one reaches the host's stack.
std::vector<std::string> PLAT_TCPIP_PROCESS_NAMES();
int16_t DEVICE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* devinfo, int16_t devinfo_words = 8,
                              int16_t* physical_record_length = nullptr, int16_t options = 0, int32_t timeout = -1);
// DEVICE_GETINFOBYLDEV_: the device of a logical device number of this node:
// its name ($NAME, into name, at most name_max bytes, its length in
// *name_length) and the same eight words as DEVICE_GETINFOBYNAME_. The
// logical devices looked up are those a running process of the node
// declared (PLAT_PROC_SET_DEVICE_TYPE), each ending with its process. 0, 14
// no such device, 563 a name longer than name_max.
int16_t DEVICE_GETINFOBYLDEV_(int32_t ldev, char* name, int16_t name_max, int16_t* name_length,
                              int16_t* devinfo = nullptr, int16_t devinfo_words = 8);
// FILE_GETINFOBYNAME_: the five type words (device type, subtype, object
// type 0, file type, file code) of the same names. Option 2 (ask the process
// itself) gives the same answer: a process of this platform declares no
// device type of its own.
int16_t FILE_GETINFOBYNAME_(const char* name, int16_t length, int16_t* type_info,
                            int16_t* physical_record_length = nullptr, int16_t options = 0, int32_t timeout = -1,
                            int16_t* flags = nullptr);

// A volume's figures (the volume items above).
struct FS_VOLUME_INFO {
  std::string external;  // \NODE.$VOL
  int64_t capacity_pages = 0, free_pages = 0;
  int32_t ldev = 0;
  int16_t subtype = 0;
  std::string product;
};
// 0 when the name is a volume of this node ("$DATA", "\NODE.$DATA"); 14 for
// a volume the node has not got; 13 for any other name.
int16_t FS_VOLUME_OF_NAME(const char* name, int16_t name_length, std::string& volume, std::string& path);
int16_t FS_VOLUME_GET(const std::string& volume, const std::string& path, FS_VOLUME_INFO& v);

// Internal to the files area: the items of one file, by its resolved path.
struct FS_NAME;
struct KS_FILE;
int16_t FS_INFO_ITEMS(const FS_NAME& n, KS_FILE* open_ks, const int16_t* items, int16_t count, char* result,
                      int16_t max_length, int16_t* result_length, int16_t* error_item);
int16_t FS_SET_SECURITY(const FS_NAME& n, int16_t security);
int16_t FS_SET_OWNER(const FS_NAME& n, int16_t user_id);
int16_t FS_SET_MAX_EXTENTS(const FS_NAME& n, KS_FILE* open_ks, int16_t max_extents);
