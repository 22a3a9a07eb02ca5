// CPU information of the server.
#include "util/ut_cpuinfo.h"

#include <algorithm>
#include <cstring>

#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"

// Reads processor attributes through PROCESSOR_GETINFOLIST_ and turns them into values the server
// can use. Single attributes go through one wrapper, which returns the call's error code, 0 being
// success. The peek area is filled by one call for 35 attributes, whose reply is then repacked
// from variable to fixed offsets. No state is kept between calls.
int16_t UT_PROCESSOR_GETINFOLIST_ITEM(const char* node, int16_t node_length, const int16_t* cpu, int16_t attribute,
                                      int16_t* values, int16_t max_words, int16_t* values_words) {
  int16_t len = 0;
  int16_t e = PROCESSOR_GETINFOLIST_(node, node ? node_length : 0, cpu ? *cpu : -1, &attribute, 1, values,
                                     max_words, &len);
  if (values_words) *values_words = len;
  return e;
}

int32_t UT_PROCESSOR_MEMPAGESIZE(const int16_t* cpu) {
  int16_t v[2];
  if (UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, cpu, 4, v, 2) != 0) return 2048;
  return be_get_i32(reinterpret_cast<const char*>(v), 0);
}

int16_t UT_CPU_UP(int16_t cpu) {
  if (cpu < 0 || cpu > 15) return 0;
  // Bit cpu + 16 counted from the most significant bit of the 32-bit status.
  uint32_t status = static_cast<uint32_t>(PROCESSORSTATUS());
  // CPU 0 is tested with a shift of 15, CPU 15 with a shift of 0.
  return (status >> (15 - cpu)) & 1u ? -1 : 0;
}

void UT_PEEK_CPU(uint8_t area[UT_PEEK_LEN]) {
  static const int16_t kAttrs[] = {4,  5,  7,  8,  9,  10, 11, 12, 2,  47, 15, 16, 39, 22, 24, 25, 26, 36,
                                   37, 44, 42, 17, 18, 19, 20, 21, 28, 51, 52, 53, 54, 55, 56, 48, 49};
  int16_t values[274];
  int16_t len = 0;
  if (PROCESSOR_GETINFOLIST_(nullptr, 0, -1, kAttrs, 35, values, 274, &len) != 0) return;
  const char* b = reinterpret_cast<const char*>(values);
  // The first 198 bytes keep their layout; only the two texts after them vary in length.
  std::memcpy(area, b, 198);
  int l1 = be_get_i16(b, 198);
  if (l1 < 0) l1 = 0;
  int c1 = std::min(l1, 12);
  be_put_i16(area, UT_PEEK_NAME, static_cast<int16_t>(c1));
  std::memset(area + UT_PEEK_NAME + 2, 0, 12);
  std::memcpy(area + UT_PEEK_NAME + 2, b + 200, static_cast<size_t>(c1));
  // The next text follows the whole first one, however much was kept.
  int at = 200 + (l1 + 1) / 2 * 2;
  // Texts start on even offsets: a first length of 7 takes 8 bytes and puts this length at 208.
  int l2 = at + 2 <= 548 ? be_get_i16(b, at) : 0;
  if (l2 < 0) l2 = 0;
  int c2 = std::min({l2, 60, std::max(0, 548 - at - 2)});
  be_put_i16(area, UT_PEEK_MODEL, static_cast<int16_t>(c2));
  std::memset(area + UT_PEEK_MODEL + 2, 0, 60);
  std::memcpy(area + UT_PEEK_MODEL + 2, b + at + 2, static_cast<size_t>(c2));
  int64_t page = be_get_i32(area, UT_PEEK_PAGESIZE);
  for (int off = UT_PEEK_MEMORY; off < UT_PEEK_VALUES; off += 4) {
    // Pages to megabytes: 1048576 pages of 4096 bytes give 4096. The product needs 64 bits.
    int64_t v = be_get_i32(area, off);
    be_put_i32(area, off, static_cast<int32_t>(v * page / 1048576));
  }
}

// Partial seconds are dropped: 1999999 microseconds count as 1 second, and less than one second
// gives 0.
int64_t UT_OPERATIONS_PER_SECOND(int64_t count, int64_t interval_us) {
  int64_t seconds = interval_us / 1000000;
  return seconds == 0 ? 0 : count / seconds;
}
