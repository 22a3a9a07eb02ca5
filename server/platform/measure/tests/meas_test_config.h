// The measurement configuration buffer of the Measure tests (the 29-slot
// layout): each record's slot points at the first record of its table
// index, the records follow, and the end entry closes it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/bigendian.h"

inline std::vector<uint8_t> meas_config(const std::vector<std::vector<uint8_t>>& recs) {
  std::vector<uint8_t> b(62, 0);
  be_put_i16(b.data(), 0, 50);
  for (const auto& r : recs) {
    int16_t idx = be_get_i16(r.data(), 0) & 0x7FFF;
    if (be_get_i16(b.data(), 4 + 2 * idx) == 0) be_put_i16(b.data(), 4 + 2 * idx, static_cast<int16_t>(b.size()));
    b.insert(b.end(), r.begin(), r.end());
  }
  b.resize(b.size() + 4);
  be_put_i16(b.data(), b.size() - 4, 51);
  be_put_i16(b.data(), b.size() - 2, 4);
  be_put_i16(b.data(), 2, static_cast<int16_t>(b.size()));
  return b;
}
