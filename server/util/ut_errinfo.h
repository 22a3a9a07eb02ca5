// The error record a request handler keeps until it writes its error reply:
// Measure, process and file look-ups fill it, the wire's ERRMSG_LOAD_INFO
// turns it into the reply's error text (56 bytes, the detail from byte 9).
#pragma once

#include <cstdint>

// Room for the detail text (a refused name is at most 47 characters).
constexpr int32_t ERRMSG_INFO_DETAIL_MAX = 48;

struct ERRMSG_INFO {
  int16_t code;
  int16_t num1;
  int16_t num2;
  int16_t detail_length;
  char detail[ERRMSG_INFO_DETAIL_MAX];
};
static_assert(sizeof(ERRMSG_INFO) == 56);
