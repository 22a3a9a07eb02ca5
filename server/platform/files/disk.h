// Disk files of the node: one open of a file, and the synchronous operations
// on it.
//
// Two kinds of disk file exist: unstructured files (file type 0, a plain
// Linux file) and key-sequenced files (file type 3, an SQLite database per
// file, see keyseq.cpp). Each operation runs to completion and returns its
// file-system error; the nowait file table runs them for a file number and
// posts the completion. Several processes may have one file open at once;
// every open is registered in the node folder so that FILE_GETOPENINFO_ can
// list it, and the registration goes with the process.
#pragma once

#include <cstdint>
#include <string>

struct FS_DISK;  // one open; owned by the caller until FS_DISK_CLOSE

// Access: 0 read-write, 1 read only, 2 write only. Exclusion: 0 shared,
// 1 exclusive, 3 protected (others may only read). The sync depth is kept
// for FILE_GETOPENINFO_. Returns 0, 11 (no such file), 12 (the exclusion of
// this or another open does not allow it), 13/14 (name), 48 (Linux refuses
// access, or the name is a symbolic link).
int16_t FS_DISK_OPEN(const char* name, int16_t length, FS_DISK** out, int16_t access = 0,
                     int16_t exclusion = 0, int16_t sync_depth = 0);
int16_t FS_DISK_CLOSE(FS_DISK* f);

int16_t FS_DISK_FILETYPE(const FS_DISK* f);           // 0 or 3
const std::string& FS_DISK_NAME(const FS_DISK* f);    // external name, upper case

// A read or write the open's access does not allow is error 2.
// READX: the next record in key order (key-sequenced; it becomes the current
// record) or the next bytes (unstructured). 1 at the end of file. A record
// longer than count gives its first count bytes.
int16_t FS_DISK_READ(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read);
// READUPDATEX: the current record again when there is one, else the record
// the position gives (which becomes current). 11 when it has gone.
int16_t FS_DISK_READUPDATE(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read);
// WRITEX: inserts a record (10 duplicate key, 45 file full, 43 disk full,
// 21 a record shorter than its key or longer than the record length), or
// writes bytes at the position (unstructured).
int16_t FS_DISK_WRITE(FS_DISK* f, const char* buffer, int32_t count, int32_t* count_written = nullptr);
// WRITEUPDATEX: replaces the current record (its key must not change) or,
// with count 0, deletes it (which releases its lock). 11 when there is no
// current record or it has gone; FS_WOULD_WAIT or 73 while another open holds
// the record's lock (see the record locks below).
int16_t FS_DISK_WRITEUPDATE(FS_DISK* f, const char* buffer, int32_t count,
                            int32_t* count_written = nullptr);

// Record locks (key-sequenced files). A lock belongs to the open that took
// it: other opens, of this process or another, cannot take it or update the
// record until it is released by UNLOCKREC / UNLOCKFILE, by
// WRITEUPDATEUNLOCKX, by deleting the record, or by closing the open (also
// when the process ends, in any way). Reads without a lock read through it.
// An operation that meets another open's lock answers FS_WOULD_WAIT (the
// caller tries it again later) or, in reject mode (SETMODE 4 with bit 0 of
// p1 set), error 73 at once. Nothing has changed when either is answered.
constexpr int16_t FS_WOULD_WAIT = -1;
// READLOCKX: READX of the next record, locked; the record is read again once
// the lock is held, so the data returned is what the lock protects.
int16_t FS_DISK_READLOCK(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read);
// READUPDATELOCKX: READUPDATEX, locked.
int16_t FS_DISK_READUPDATELOCK(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read);
// WRITEUPDATEUNLOCKX: WRITEUPDATEX, then the record's lock is released.
int16_t FS_DISK_WRITEUPDATEUNLOCK(FS_DISK* f, const char* buffer, int32_t count,
                                  int32_t* count_written = nullptr);
// UNLOCKREC: releases the current record's lock (nothing when it holds none);
// UNLOCKFILE: every record lock of the open. 2 on an unstructured file.
int16_t FS_DISK_UNLOCKREC(FS_DISK* f);
int16_t FS_DISK_UNLOCKFILE(FS_DISK* f);
// Record locks the open holds.
int32_t FS_DISK_LOCKS_HELD(const FS_DISK* f);
// The key length of a key-sequenced file (0 for an unstructured one).
int16_t FS_DISK_KEY_LENGTH(FS_DISK* f);

// Positioning modes and options (FILE_SETKEY_ / KEYPOSITIONX).
enum : int16_t { FS_POS_APPROX = 0, FS_POS_GENERIC = 1, FS_POS_EXACT = 2 };
enum : uint16_t {
  FS_POSOPT_SKIP_EXACT = 0x8000,  // approximate: start after a record with exactly the key
  FS_POSOPT_REVERSE = 0x4000,     // read in descending key order
};

// FILE_SETKEY_: positions by the key value (its first key_length bytes),
// the key specifier (0, the primary key), the mode and options and, for the
// generic mode, the compare length (0: the key length). No record is read.
// 21 for a key or compare length beyond the file's key length, 590 for an
// unknown mode or specifier, 2 on an unstructured file.
int16_t FS_DISK_SETKEY(FS_DISK* f, const char* key, int16_t key_length, int32_t key_specifier = 0,
                       int16_t mode = FS_POS_APPROX, uint16_t options = 0, int16_t compare_length = 0);
// KEYPOSITIONX: the length word holds the key length in its low byte and the
// compare length in its high byte; the mode word the mode in its low 13 bits
// and the options in its top 3.
int16_t FS_DISK_KEYPOSITION(FS_DISK* f, const char* key, int16_t key_specifier, int16_t length_word,
                            int16_t mode_word);

// SETMODE: 1 security (p1: the 12-bit value), 2 owner (p1: the user id),
// 4 lock mode (p1 0-7: bit 0 set, reject mode: a locked record gives 73;
// reads always read through locks),
// 90 buffered writes (p1), 91 cache and sequential option (p1), 92 maximum
// extents (p1). The previous value goes to last_p1 when given. 2 for other
// functions.
int16_t FS_DISK_SETMODE(FS_DISK* f, int16_t function, int16_t p1, int16_t p2 = 0,
                        int16_t* last_p1 = nullptr);
// CONTROL: 2 sets the end of file at the next position (unstructured), 20
// purges the data (all records / truncates to 0), 21 allocates param extents
// (0 gives back what the data does not need). 2 for others.
int16_t FS_DISK_CONTROL(FS_DISK* f, int16_t operation, int32_t param);

// FILE_RENAME_ of an open file: the new name (resolved like any disk file
// name) on the same volume; a missing subvolume is made. 0; 10 when a file
// has the new name; 12 while another open of the file exists; 13 a bad name
// or another volume; 48 an open for reading only, or a file this process's
// user does not own. The open goes on under the new name.
int16_t FS_DISK_RENAME(FS_DISK* f, const char* new_name, int16_t length);

// A write run of a key-sequenced open (see FILE_WRITE_RUN_BEGIN_ in
// kskind.h). 2 on an unstructured file.
int16_t FS_DISK_WRITE_RUN_BEGIN(FS_DISK* f);
int16_t FS_DISK_WRITE_RUN_END(FS_DISK* f, bool commit);
// The open writes through the file's record log (see FILE_RECORD_LOG_ in
// kskind.h). 2 on an unstructured file.
int16_t FS_DISK_RECORD_LOG(FS_DISK* f, int32_t fold_bytes);

// Reads bytes of an unstructured file at a byte offset without moving the
// position (EDIT files are read this way). 2 on a key-sequenced file.
int16_t FS_DISK_PREAD(FS_DISK* f, char* buffer, int32_t count, int64_t offset, int32_t* count_read);

// FILE_GETINFOLIST_ of an open file (same items as by name, fileinfo.h).
int16_t FS_DISK_GETINFOLIST(FS_DISK* f, const int16_t* items, int16_t count, char* result,
                            int16_t max_length, int16_t* result_length, int16_t* error_item = nullptr);

