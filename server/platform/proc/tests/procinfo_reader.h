// A value list of the information procedures read back attribute by
// attribute (the tests of the host's process and processor information).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"

struct READER {
  const char* b;
  int at = 0;
  int16_t w() { return be_get_i16(b, (at += 2) - 2); }
  int32_t d() { return be_get_i32(b, (at += 4) - 4); }
  int64_t q() { return be_get_i64(b, (at += 8) - 8); }
  std::string text() {
    int n = be_get_u16(b, at);
    std::string s(b + at + 2, static_cast<size_t>(n));
    at += 2 + ((n + 1) & ~1);
    return s;
  }
  std::vector<int16_t> handle() {
    std::vector<int16_t> h;
    for (int i = 0; i < 10; ++i) h.push_back(w());
    return h;
  }
};
