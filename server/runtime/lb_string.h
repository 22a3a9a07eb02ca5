// String and memory routines, and the two template fillers.
//
// Texts are single-byte ASCII. A "terminator length" is an int16 length that
// may be omitted (LB_OMIT: up to the zero byte) or negative (-c: up to the
// first character with code c, or the zero byte before it); 0 is an empty
// text. Routines that write a text return the position after the last
// character handled, so that callers chain fields. The routines that can
// lengthen a text (LB_SWAP_STRING, LB_VMASK_OUT) take the capacity of the
// caller's area and never write past it: a result longer than the area is
// cut at its end (see each routine).
#pragma once

#include "runtime/lb_base.h"

#include <cstdint>

// --- Memory ------------------------------------------------------------
// Overlapping areas are copied as memmove does.
void LB_MOVEMEM(const void* source, void* destination, int16_t count);
// Copy forwards, first element first (count <= 0 copies nothing).
void LB_MOVE_MEMORY_LARGE_16(const void* source, void* destination, int32_t count);
void LB_MOVE_MEMORY_LARGE_32(const void* source, void* destination, int32_t count);
// count is taken as 0 to 65,535.
void LB_FILL_BYTE(void* address, int16_t count, uint8_t byte);
void LB_FILL_LARGE_16(void* address, int32_t count, int16_t value);
void LB_FILL_LARGE_32(void* address, int32_t count, int32_t value);
// kind 1: count bytes; 2: count 16-bit words; 3: count 32-bit words; 7 and 8:
// element length x count bytes. The value defaults to 0 for kinds 2 and 3 and
// to four blanks otherwise.
void LB_FILL(void* address, int16_t element_length = 1, int16_t count = 1, int16_t kind = 8);
void LB_FILL(void* address, int16_t element_length, int16_t count, int16_t kind, int32_t value);
// Selection sort by key bytes; 0, or -1 (nothing done) above 4,096-byte
// records or with a key that does not lie inside the record.
int16_t LB_MEMSORT1(void* base, int16_t record_length, int16_t record_count, int16_t key_offset,
                    int16_t key_length);

// --- Characters --------------------------------------------------------
void LB_ASCII_EBCDIC(char* text, int16_t length);
void LB_EBCDIC_ASCII(char* text, int16_t length);
void LB_7_BIT(char* text, int16_t length);
void LB_TRANSLATE_STRING(char* text, int16_t length, const char* from, const char* to, int16_t pairs);
// Even direction: upper case; odd: lower case.
void LB_SHIFTSTRING(char* text, int16_t length = LB_OMIT, int16_t direction = 0);
void LB_FILTER_NON_ASCII(char* text, int16_t length, char replacement = ' ', const char* exceptions = nullptr,
                         int16_t exceptions_length = LB_OMIT);
// Bit 0 is the top bit of the first byte. new_value: 0 clears, other sets.
int16_t LB_BIT(void* address, int16_t bit_number, int16_t new_value = LB_OMIT);

// --- Trimming and searching -------------------------------------------
int16_t LB_FIND_LENGTH(const char* text, int16_t length = LB_OMIT, char pad = ' ');
// mode 0: leading characters; 1: those after the first other; 2: all.
void LB_REMOVE_LEADING(char* text, int16_t length = LB_OMIT, int16_t mode = 0, char remove = ' ', char fill = ' ');
// length nullptr: up to the zero byte (a zero byte then ends the shorter text
// when no fill is given).
void LB_STRIP(char* text, int16_t* length, const char* drop, int16_t drop_count, int16_t fill = LB_OMIT);
char* LB_SCAN_UNTILX(int16_t* status, const char* text, char c);
char* LB_SCAN_WHILEX(int16_t* status, const char* text, char c);
// extract 1: delete the occurrence (with the text's terminator moving left);
// -c: overwrite it with c.
int16_t LB_FIND_STRING(char* text, int16_t length, const char* pattern, int16_t pattern_length = LB_OMIT,
                       int16_t case_mode = 0, int16_t extract = 0);
// Replaces occurrences of old by new (nullptr: deletes them). length nullptr:
// up to the zero byte, which counts and moves with the text unless the
// length is fixed. options: 1 ignore case, 2 fixed length. capacity: the
// bytes of the caller's area from text on; a replacement that would make the
// text longer is cut at the end of the area, never past it, and no further
// replacement is made (a counted zero byte then ends the cut text).
void LB_SWAP_STRING(char* text, int16_t capacity, int16_t* length, const char* old_string,
                    int16_t old_length = LB_OMIT, const char* new_string = nullptr, int16_t new_length = LB_OMIT,
                    int16_t max_replacements = LB_OMIT, int16_t options = 0, char fill = ' ');
int16_t LB_WILDCARD(const char* name, int16_t name_length, const char* pattern, int16_t pattern_length,
                    int16_t case_flag = 0);

// --- Template fillers ---------------------------------------------------
// Fills mask fields (runs of the mask character, default backslash) of the
// template; alignment 'M', 'L', 'R' or 'C'; field_count < 0: every field.
char* LB_REPLACEX(char* tmpl, const char* replacement = nullptr, int16_t max_length = LB_OMIT,
                  int16_t replacement_char = LB_OMIT, char alignment = 'M', char mask = '\\', char fill = ' ',
                  int16_t field_count = 1);
char* LB_REPLACE(char* tmpl, const char* replacement = nullptr, int16_t max_length = LB_OMIT,
                 int16_t replacement_char = LB_OMIT, char alignment = 'M', char mask = '\\', char fill = ' ',
                 int16_t field_count = 1);
// Replaces the first placeholder ("<?INT16>", "<?INT32>", "<?VDATA>", ...) by
// the value. length nullptr: up to and including the zero byte. capacity:
// the bytes of the caller's area; the value's text is cut so that the whole
// text still fits. Names (FNAME, PNAME3, PNAME4) are written in their
// external form by OLDFILENAME_TO_FILENAME_; a name it refuses puts in
// nothing.
void LB_VMASK_OUT(char* text, int16_t capacity, int16_t* length, const void* value, int16_t value_length = LB_OMIT,
                  char marker = '?');
