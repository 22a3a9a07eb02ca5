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
// FILE_SETKEY_: the same with separate arguments. Returns the error.
int16_t FILE_SETKEY_(int16_t filenum, const char* key, int16_t key_length, int32_t key_specifier = 0,
                     int16_t mode = 0, int16_t options = 0, int16_t compare_length = 0);
// FILE_GETINFOLIST_ items of fileinfo.h for an open key-sequenced file.
int16_t FILE_GETINFOLIST_KS(int16_t filenum, const int16_t* items, int16_t count, char* result,
                            int16_t max_length, int16_t* result_length, int16_t* error_item = nullptr);

// FILE_RENAME_: gives an open disk file a new name on its volume (see
// FS_DISK_RENAME in disk.h for the errors). 16 when the file is not open, 2
// when it is not a disk file.
int16_t FILE_RENAME_(int16_t filenum, const char* new_name, int16_t length);
