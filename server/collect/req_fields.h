// Reply field writers shared by the request handlers (inside this folder).
#pragma once

#include <cstdint>
#include <string>

#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"

struct INFO_CPU;

// width digits, zero-padded; a negative value is written as 0.
void REQ_NUM(char* reply, int32_t offset, int32_t width, int64_t value);
// width bytes: the value with d decimals (a "." before the last d digits).
void REQ_DEC(char* reply, int32_t offset, int32_t width, int16_t decimals, int64_t value);
// A text cut to width; the rest of the field keeps its blanks.
void REQ_TEXT(char* reply, int32_t offset, int32_t width, const char* text, int32_t length);
// A text field of the configuration block (int16 length, characters).
void REQ_CONFIG_TEXT(char* reply, int32_t offset, int32_t width, const uint8_t* config, int32_t field,
                     int32_t room);
// A GMT Julian timestamp as a 20-digit local civil date-time; 0 or less
// leaves the field blank.
void REQ_STAMP(char* reply, int32_t offset, int64_t gmt);

// The same writers on a named field of a reply layout (repetition i).
inline char* REQ_AT(char* reply, const WIRE_FIELD& f, int32_t i = 0) { return reply + f.at(i); }
inline void REQ_NUM(char* reply, const WIRE_FIELD& f, int64_t value, int32_t i = 0) {
  REQ_NUM(reply, f.at(i), f.width, value);
}
inline void REQ_DEC(char* reply, const WIRE_FIELD& f, int16_t decimals, int64_t value, int32_t i = 0) {
  REQ_DEC(reply, f.at(i), f.width, decimals, value);
}
inline void REQ_TEXT(char* reply, const WIRE_FIELD& f, const char* text, int32_t length, int32_t i = 0) {
  REQ_TEXT(reply, f.at(i), f.width, text, length);
}
inline void REQ_STAMP(char* reply, const WIRE_FIELD& f, int64_t gmt, int32_t i = 0) { REQ_STAMP(reply, f.at(i), gmt); }

// The CPU number at request offset 200 (2 digits): -1 and the record, or 0.
int16_t REQ_CPU_OF_REQUEST(const char* request, int32_t request_length, INFO_CPU** info, int16_t* cpu);
// An interval counter of a CPU record's counter area.
INTV64 REQ_COUNTER(const INFO_CPU& info, int32_t counter_offset);

// The request's bytes at an offset, or blanks where the request is shorter.
void REQ_REQUEST_BYTES(const char* request, int32_t request_length, int32_t offset, int32_t n, char* out);
// The same as text without its trailing blanks and NULs.
std::string REQ_REQUEST_TEXT(const char* request, int32_t request_length, int32_t offset, int32_t n);
// One byte of the request, a blank where the request is shorter.
inline char REQ_REQUEST_BYTE(const char* request, int32_t request_length, int32_t offset) {
  return request_length > offset ? request[offset] : ' ';
}
