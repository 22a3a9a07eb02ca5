// Fixed-width ASCII reply fields.
//
// Numbers are unsigned decimal, right-aligned and zero-filled; a value keeps
// the low-order digits that fit ("2345" for 12345 in 4). Routines that take a
// maximum build their text first and copy at most that many bytes (an
// omitted maximum, LB_OMIT, copies the whole text); bytes of the field past
// the copied ones keep what they held. No routine writes a terminator.
// Timestamps of 0 or less write all-zero digits.
#pragma once
#include "runtime/lb_base.h"

#include <cstdint>

// Digit writers; each returns the position after the field.
char* UT_H16OUT(char* field, int16_t value, int16_t width);
char* UT_H16OUT_LIMITED(char* field, int16_t value, int16_t width);
char* UT_H32OUT(char* field, int32_t value, int16_t width);
// A negative value is written as its magnitude.
char* UT_H64OUT(char* field, int64_t value, int16_t width);
// base LB_OMIT: 10; fill LB_OMIT: '0'. With width 2 or more a negative value
// has '-' first and its magnitude in the remaining positions.
char* UT_SIGNEDN32OUT(char* field, int32_t value, int16_t base, int16_t width, int16_t fill = LB_OMIT);
// w bytes: w - 1 - d integer digits, '.', d decimals (d 0: w digits).
// A negative value is written as its magnitude.
char* UT_FORMAT_OUTPUT_DECIMAL(int64_t value, char* field, int16_t width, int16_t decimals);
char* UT_FORMAT_HEX(uint32_t value, int16_t digits, char* field);
void UT_SETBOOL(int16_t flag, char* field);

// Dates and times of a Julian timestamp.
void UT_FORMAT_HHMMSS(int64_t timestamp, char* field);                   // hh:mm:ss
void UT_FORMAT_YYYYMMDD(int64_t timestamp, char* field);                 // yyyy/mm/dd
void UT_FORMAT_MMDDYYYY(int64_t timestamp, char* field);                 // mm/dd/yyyy, GMT -> local civil
void UT_FORMAT_MMDDYYYYHHMMSS(int64_t timestamp, char* field, int16_t maximum);
void UT_FORMAT_YYYYMMDDHHMMSS(int64_t timestamp, char* field, int16_t maximum = LB_OMIT);
// 48-bit timestamps (centiseconds of local civil time since the 48-bit
// origin): in the low 48 bits of an int64, or as three words, most
// significant first.
void UT_FORMAT_MMDDYYYYHHMMSSMM_48(int64_t ts48, char* field, int16_t maximum);
void UT_FORMAT_MMDDYYYYHHMMSSMM_48_I(const int16_t* words, char* field, int16_t maximum);
void UT_FORMAT_YYYYMMDDHHMMSSMM_48(int64_t ts48, char* field, int16_t maximum);
void UT_FORMAT_YYYYMMDDHHMMSSMM_48_I(const int16_t* words, char* field, int16_t maximum);

// Elapsed times and intervals (microseconds unless said).
void UT_FORMAT_ELAPSED_TIME(int64_t interval, char* field, int16_t maximum);   // hhh:mm:ss
void UT_FORMAT_ELAPSED_TIME2(int64_t interval, char* field, int16_t maximum);  // dddd hh:mm:ss
void UT_FORMAT_ELAPSED_TIME3(int64_t interval, char* field, int16_t maximum, int16_t* out_length = nullptr);
void UT_FORMAT_INTERVAL_HHMMSSMM(int64_t interval, char* field, int16_t maximum);  // hh:mm:ss.cc
void UT_FORMAT_MMSS_INTERVAL(int64_t interval, char* field);                       // mm:ss
void UT_FORMAT_HHHHMMSSMM_48(int64_t centiseconds, char* field, int16_t maximum);
// style 0 plain, 1 " interval" behind, 2 "After " in front.
void UT_FORMAT_INTERVAL(int64_t interval, int16_t style, char* field, int16_t maximum);
void UT_FORMAT_WINDOW_STATUS(int64_t last_data, int64_t until_next, char* field, int16_t maximum);

// Identifiers and addresses.
void UT_FORMAT_OUTPUT_CPUPIN(int16_t cpu, int16_t pin, char* field, int16_t maximum, int16_t* out_length = nullptr);
void UT_FORMAT_OUTPUT_CPUPIN5(int16_t cpu, int16_t pin, char* field, int16_t maximum, int16_t* out_length = nullptr);
void UT_FORMAT_OUTPUT_CPUPIN_EXT(int16_t cpu, int16_t pin, int64_t verifier, char* field, int16_t maximum,
                                 int16_t* out_length = nullptr);
void UT_FORMAT_GROUPUSER_ID(int16_t group, int16_t user, char* field, int16_t maximum);
void UT_FORMAT_USERID(uint16_t user_id, char* field, int16_t maximum, int16_t* out_length = nullptr);
void UT_FORMAT_IP_ADDRESS(uint32_t address, char* field, int16_t maximum);
void UT_FORMAT_IP_ADDRESS_V6(const uint8_t* address, char* field, int16_t maximum);
void UT_FORMAT_WAIT_STATE_OCTAL(int16_t wait_state, char* field);
void UT_FORMAT_SUBVOLFILE(const char* name16, int16_t name_length, char* field, int16_t maximum);
// The program's code type from its two flags: code '1', '2' or '3' and a
// 20-byte text field.
void UT_FORMAT_PROGRAM_CODE_TYPE(int16_t accelerated, int16_t native, char* code, char* text);

// Buffers.
void UT_SPACE_PAD(char* buffer, int16_t used, int16_t size);
void UT_NULL_PAD(char* buffer, int16_t used, int16_t size);
void UT_NULL_INIT32(void* buffer, int32_t count);
