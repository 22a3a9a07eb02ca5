// Big-endian fields at any offset, signed values included.
#include "platform/base/bigendian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

// Offsets 1, 3 and 7 are all odd, and each field begins where the one before it ends. Bytes 0 and
// 15 have to stay zero, which shows that a put writes nothing outside its own field.
TEST(BigEndian, WritesMostSignificantByteFirstAtAnyOffset) {
  std::array<unsigned char, 16> rec{};
  be_put_u16(rec.data(), 1, 0x1234);
  be_put_u32(rec.data(), 3, 0xA1B2C3D4u);
  be_put_u64(rec.data(), 7, 0x0102030405060708ull);
  const unsigned char want[] = {0, 0x12, 0x34, 0xA1, 0xB2, 0xC3, 0xD4, 1, 2, 3, 4, 5, 6, 7, 8, 0};
  EXPECT_EQ(0, std::memcmp(rec.data(), want, sizeof want));
  EXPECT_EQ(0x1234, be_get_u16(rec.data(), 1));
  EXPECT_EQ(0xA1B2C3D4u, be_get_u32(rec.data(), 3));
  EXPECT_EQ(0x0102030405060708ull, be_get_u64(rec.data(), 7));
}

TEST(BigEndian, SignedValuesRoundTripIncludingExtremes) {
  unsigned char rec[8];
  for (int16_t v : {int16_t(0), int16_t(-1), int16_t(-32768), int16_t(32767)}) {
    be_put_i16(rec, 0, v);
    EXPECT_EQ(v, be_get_i16(rec, 0));
  }
  for (int32_t v : {0, -1, INT32_MIN, INT32_MAX, -44}) {
    be_put_i32(rec, 0, v);
    EXPECT_EQ(v, be_get_i32(rec, 0));
  }
  for (int64_t v : {int64_t(0), int64_t(-1), INT64_MIN, INT64_MAX, int64_t(210866760000000000)}) {
    be_put_i64(rec, 0, v);
    EXPECT_EQ(v, be_get_i64(rec, 0));
  }
  // A round trip would also pass if put and get shared the wrong byte order, so the stored bytes
  // are checked too: -2 is 0xFFFE, high byte first.
  be_put_i16(rec, 0, -2);
  EXPECT_EQ(0xFF, rec[0]);
  EXPECT_EQ(0xFE, rec[1]);
}
