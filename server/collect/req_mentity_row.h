// The computations the Measure entity rows share: one record's figures over
// a length (the record's interval, or for the "w" fields of the process and
// SQL statement rows the finished window's length), written into the reply
// block by the fields of the code's layout. Every division by zero gives 0;
// a length under one second gives rates of 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/base/bigendian.h"
#include "util/ut_field.h"
#include "wire/layouts/wire_layouts.h"

struct MENTITY_FIGURES {
  char* b;
  int64_t length;   // microseconds
  int64_t seconds;  // whole seconds of the length

  MENTITY_FIGURES(char* block, int64_t length_us) : b(block), length(length_us), seconds(length_us / 1000000) {}

  static int64_t div0(int64_t a, int64_t n) { return n == 0 ? 0 : a / n; }

  void decimal(const WIRE_FIELD& f, int64_t v, int16_t d) const {
    UT_FORMAT_OUTPUT_DECIMAL(v, b + f.at(), static_cast<int16_t>(f.width), d);
  }
  // count(c).
  void count(const WIRE_FIELD& f, int64_t c) const { decimal(f, c, 0); }
  // time(t): microseconds as seconds.
  void time(const WIRE_FIELD& f, int64_t t) const { decimal(f, t, 6); }
  // per op(t, n).
  void per_op(const WIRE_FIELD& f, int64_t t, int64_t n) const { decimal(f, div0(t, n), 6); }
  // rate(c) and count(c).
  void rate(const WIRE_FIELD& rf, const WIRE_FIELD& cf, int64_t c) const {
    decimal(rf, div0(c * 100, seconds), 2);
    count(cf, c);
  }
  // busy(t) and time(t).
  void busy(const WIRE_FIELD& pf, const WIRE_FIELD& tf, int64_t t) const {
    decimal(pf, div0(t * 10000, length), 2);
    time(tf, t);
  }
  // depth(t) and time(t).
  void depth(const WIRE_FIELD& df, const WIRE_FIELD& tf, int64_t t) const {
    decimal(df, div0(t * 100, length), 2);
    time(tf, t);
  }
  // Text of n bytes up to a zero byte, cut to the field.
  void text(const WIRE_FIELD& f, const void* p, int n) const {
    const auto* t = static_cast<const char*>(p);
    int k = 0;
    while (k < n && k < f.width && t[k] != 0) ++k;
    if (k > 0) std::memcpy(b + f.at(), t, static_cast<size_t>(k));
  }
};

// Record fields.
inline int16_t MENTITY_I16(const uint8_t* r, int offset) { return be_get_i16(r, static_cast<size_t>(offset)); }
inline int32_t MENTITY_I32(const uint8_t* r, int offset) { return be_get_i32(r, static_cast<size_t>(offset)); }
inline int64_t MENTITY_U32(const uint8_t* r, int offset) {
  return static_cast<int64_t>(static_cast<uint32_t>(be_get_i32(r, static_cast<size_t>(offset))));
}
inline int64_t MENTITY_I64(const uint8_t* r, int offset) { return be_get_i64(r, static_cast<size_t>(offset)); }
// The length of a name of n bytes without its trailing blanks and zeros.
inline int16_t MENTITY_TRIMMED(const uint8_t* r, int offset, int n) {
  while (n > 0 && (r[offset + n - 1] == ' ' || r[offset + n - 1] == 0)) --n;
  return static_cast<int16_t>(n);
}

// Texts of internal names: the external form of a file name, cut to the
// field (blank when it has none), and its OSS path name.
void MENTITY_FILE_NAME(const uint8_t internal[24], char* block, const WIRE_FIELD& f);
void MENTITY_PATH_NAME(const uint8_t internal[24], char* block, const WIRE_FIELD& f);
// The file-structure text of a file type.
void MENTITY_FILE_TYPE_TEXT(int16_t type, char* block, const WIRE_FIELD& f);
// The user id text of a group and a user number.
void MENTITY_USER_ID(int group, int user, char* block, const WIRE_FIELD& f);
// A process name by UT_PROCESS_NAME3: the name (cpu,pin when it is blank)
// with its node in front when that is not this one.
void MENTITY_PROCESS_NAME3(int16_t cpu, int16_t pin, const uint8_t* node, int16_t node_length, const uint8_t* name,
                           int16_t name_length, char* block, const WIRE_FIELD& f);
