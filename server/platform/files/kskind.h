// Disk files in the process's file table: key-sequenced positioning and
// renaming.
//
// FILE_OPEN_ of a key-sequenced disk file gives a file number like any other
// file; READX, READUPDATEX, WRITEX, WRITEUPDATEX, CONTROL and SETMODE run on it
// at issue and complete through AWAITIOX (or at once on a waited open).
// Positioning never waits.
#pragma once

#include <cstdint>

// KEYPOSITIONX: the length word holds the key length (low byte) and the
// compare length (high byte); the mode word the positioning mode (low 13
// bits: 0 approximate, 1 generic, 2 exact) and the options (top 3 bits:
// 0x8000 skip an exact match, 0x4000 read in descending order). Returns the
// condition code; FILE_GETINFO_ gives the error.
int16_t KEYPOSITIONX(int16_t filenum, const char* key, int16_t key_specifier = 0, int16_t length_word = 0,
                     int16_t mode_word = 0);
// KEYPOSITIONX with the key alone: the key length is the file's.
int16_t KEYPOSITIONX_KEY(int16_t filenum, const char* key, int16_t key_specifier = 0, int16_t mode_word = 0);
// FILE_SETKEY_: the same with separate arguments. Returns the error.
int16_t FILE_SETKEY_(int16_t filenum, const char* key, int16_t key_length, int32_t key_specifier = 0,
                     int16_t mode = 0, int16_t options = 0, int16_t compare_length = 0);
// A read run of the calling thread: the reads a caller makes as one unit
// of work (a reply of many blocks). A key-sequenced open that reads on from
// records it read ahead asks the file whether another open has committed
// since only at its first such read in the run, not at every read; a read
// that has to query reads the file afresh as always. So each read of a run
// sees the file as it was at the run's first read of that open or later,
// and what another open commits during the run is seen by the run's next
// query or by the next run. Positioning or writing through the open ends
// its records ahead as before. Runs do not nest: BEGIN inside a run keeps
// it, END ends it.
void FILE_READ_RUN_BEGIN_();
void FILE_READ_RUN_END_();
// A write run of one open key-sequenced file: the writes made through the
// open (WRITEX, WRITEUPDATEX) until END are one transaction of the file;
// each write still succeeds or fails alone, and none is seen by another
// open or kept after the process ends until END commits (commit -1; 0
// undoes them). END's error (43 when the volume had no room for them) says
// the writes of the run are not in the file. Runs do not nest. 2 on another
// kind of file.
int16_t FILE_WRITE_RUN_BEGIN_(int16_t filenum);
int16_t FILE_WRITE_RUN_END_(int16_t filenum, int16_t commit);
// The open's inserts go to the file's record log beside it, a write run's
// in one append at its end, and are folded into the file in large steps
// (once the log holds fold_bytes, 0: 1 MB; at the close; at a writer's open
// after a crash): a batch costs about its records' own bytes on disk
// instead of the pages of the file it lands in. As safe as a commit of the
// file: in the operating system's cache when the write or the run's end
// completes, so a killed process loses nothing written. Every open of the
// file sees the log's records at once, as records of the file. 2 on
// another kind of file or an open for reading.
int16_t FILE_RECORD_LOG_(int16_t filenum, int32_t fold_bytes = 0);
// FILE_GETINFOLIST_ items of fileinfo.h for an open key-sequenced file.
int16_t FILE_GETINFOLIST_KS(int16_t filenum, const int16_t* items, int16_t count, char* result,
                            int16_t max_length, int16_t* result_length, int16_t* error_item = nullptr);

// FILE_RENAME_: gives an open disk file a new name on its volume (see
// FS_DISK_RENAME in disk.h for the errors). 16 when the file is not open, 2
// when it is not a disk file.
int16_t FILE_RENAME_(int16_t filenum, const char* new_name, int16_t length);

// Record locks (see disk.h): READX / READUPDATEX of a record that is locked
// for this open first, WRITEUPDATEX that releases the record's lock, and the
// releases. Issued and collected like READX and WRITEUPDATEX: on a waited
// open the call returns when the lock is held; on a nowait open the
// operation completes through AWAITIOX when it is (a time limit or CANCEL
// gives the wait up, and no lock is then taken). WRITEUPDATEX of a record
// another open has locked waits in the same way. With SETMODE 4 reject mode
// the operation completes with 73 instead of waiting. 2 on an unstructured
// file or another kind of file.
int16_t READLOCKX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read = nullptr,
                  int32_t tag = 0);
int16_t READUPDATELOCKX(int16_t filenum, char* buffer, int32_t read_count, int32_t* count_read = nullptr,
                        int32_t tag = 0);
int16_t WRITEUPDATEUNLOCKX(int16_t filenum, const char* buffer, int32_t write_count,
                           int32_t* count_written = nullptr, int32_t tag = 0);
int16_t UNLOCKREC(int16_t filenum);   // the current record's lock; condition code
int16_t UNLOCKFILE(int16_t filenum);  // every record lock of the open
