// A value list of the information procedures read back attribute by
// attribute (the tests of the host's process and processor information),
// and a test's hold on the core it runs on.
#pragma once

#include <sched.h>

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

// While one is held the calling thread stays on the core it runs on, so that
// its CPU holds still between a reading and the test's own look at it.
struct STAY_ON_THIS_CORE {
  cpu_set_t was{};
  bool held = false;
  STAY_ON_THIS_CORE() {
    cpu_set_t here;
    CPU_ZERO(&here);
    CPU_SET(sched_getcpu(), &here);
    held = sched_getaffinity(0, sizeof was, &was) == 0 && sched_setaffinity(0, sizeof here, &here) == 0;
  }
  ~STAY_ON_THIS_CORE() {
    if (held) sched_setaffinity(0, sizeof was, &was);
  }
  STAY_ON_THIS_CORE(const STAY_ON_THIS_CORE&) = delete;
  STAY_ON_THIS_CORE& operator=(const STAY_ON_THIS_CORE&) = delete;
};
