// Token buffers: format, put and get by index, the reset, used-length and
// context tokens, and buffers that come from outside.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/spi/spi.h"

namespace {

TEST(Spi, FormatPutAndGetByIndex) {
  char buf[512];
  std::memset(buf, 0x55, sizeof buf);
  EXPECT_EQ(0, SPI_BUFFER_FORMATTED(buf));
  SSID zzsto = SSID_MAKE("TANDEM", 189, 1);
  ASSERT_EQ(SPI_OK, SSINIT(buf, sizeof buf, zzsto, 1, 3, 88));
  EXPECT_EQ(-28, be_get_i16(buf, 0));
  EXPECT_EQ(-1, SPI_BUFFER_FORMATTED(buf));

  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_OBJECT_NAME, "$VDISK1", 7));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_OBJECT_NAME, "$PHYS01", 7));
  ASSERT_EQ(SPI_OK, SSPUTTKN_INT(buf, 0x0202013B, 42));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_CONTEXT, "ctx", 3));

  char v[16];
  int16_t n = 0;
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 2, &n));
  EXPECT_EQ("$PHYS01", std::string(v, static_cast<size_t>(n)));
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 3, &n));
  int64_t i = 0;
  ASSERT_EQ(SPI_OK, SSGETTKN_INT(buf, 0x0202013B, &i));
  EXPECT_EQ(42, i);
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_CONTEXT, v, sizeof v, 1, &n));
  EXPECT_EQ(3, n);
  // The value is cut to the room given; the count says how long it is.
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, 3, 1, &n));
  EXPECT_EQ(7, n);
  EXPECT_EQ(0, std::memcmp(v, "$VD", 3));

  // Index 0 goes on from the read position; the reset token starts again.
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 0, &n));
  EXPECT_EQ("$VDISK1", std::string(v, static_cast<size_t>(n)));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 0, &n));
  EXPECT_EQ("$PHYS01", std::string(v, static_cast<size_t>(n)));
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 0, &n));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_RESET_BUFFER));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 0, &n));
  EXPECT_EQ("$VDISK1", std::string(v, static_cast<size_t>(n)));

  // The used length: header and four tokens (values padded to even).
  ASSERT_EQ(SPI_OK, SSGETTKN_INT(buf, TKN_USED_LENGTH, &i));
  EXPECT_EQ(SPI_HEADER_LENGTH + (18 + 8) * 2 + (18 + 2) + (18 + 4), i);

  // Tokens of another subsystem are told apart by their SSID.
  SSID other = SSID_MAKE("JQS", 0, 0);
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_OBJECT_NAME, "$OTHER", 6, &other));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 1, &n, &other));
  EXPECT_EQ("$OTHER", std::string(v, static_cast<size_t>(n)));
}

TEST(Spi, FullUnformattedAndDamagedBuffers) {
  char buf[SPI_HEADER_LENGTH + 40];
  ASSERT_EQ(SPI_OK, SSINIT(buf, sizeof buf, SSID_MAKE("JQS", 0, 0), 0));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_TEXT, "0123456789", 10));
  EXPECT_EQ(SPI_BUFFER_FULL, SSPUTTKN(buf, TKN_TEXT, "0123456789", 10));
  EXPECT_TRUE(SPI_BUFFER_VALID(buf, sizeof buf));
  EXPECT_EQ(SPI_BAD_PARAM, SSINIT(buf, 10, SSID_MAKE("X", 0, 0), 0));

  char raw[64] = {};
  EXPECT_EQ(SPI_BAD_BUFFER, SSPUTTKN(raw, TKN_TEXT, "x", 1));
  EXPECT_EQ(SPI_BAD_BUFFER, SSGETTKN(raw, TKN_TEXT, nullptr, 0));

  // A used length past the bytes received, or a token running past the
  // used length, makes the buffer invalid.
  char bad[sizeof buf];
  std::memcpy(bad, buf, sizeof buf);
  be_put_i32(bad, 8, 4000);
  EXPECT_FALSE(SPI_BUFFER_VALID(bad, sizeof bad));
  std::memcpy(bad, buf, sizeof buf);
  be_put_i16(bad, SPI_HEADER_LENGTH + 16, 30000);
  EXPECT_FALSE(SPI_BUFFER_VALID(bad, sizeof bad));
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGETTKN(bad, TKN_TEXT, nullptr, 0));
  EXPECT_FALSE(SPI_BUFFER_VALID(buf, 20));
}

}  // namespace

namespace {

// A reply of response records: data lists, one holding an error list.
TEST(SpiLists, GetsAreScopedToTheListEntered) {
  char buf[1024];
  SSID tcp = SSID_MAKE("TANDEM", 80, 0x4706);
  ASSERT_EQ(SPI_OK, SSINIT(buf, sizeof buf, tcp, 1, 3, 30));
  ASSERT_EQ(SPI_OK, SSPUTTKN_INT(buf, TKN_RETCODE, 0));
  for (const char* name : {"R1", "R2"}) {
    ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_DATA_LIST));
    ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_OBJECT_NAME, name, 2));
    if (name[1] == '2') {
      ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_ERROR_LIST));
      char err[14];
      std::memset(err, 0, sizeof err);
      be_put_i16(err, 12, 7);
      ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_ERROR, err, 14));
      ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_END_LIST));
    }
    ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_END_LIST));
  }
  char v[16];
  int16_t n = 0;
  // At the top level every token is seen.
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 2, &n));
  EXPECT_EQ("R2", std::string(v, 2));
  int64_t rc = -1;
  ASSERT_EQ(SPI_OK, SSGETTKN_INT(buf, TKN_RETCODE, &rc));
  EXPECT_EQ(0, rc);
  // Entering list 2 scopes the reads to it.
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_DATA_LIST, nullptr, 0, 2));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 1, &n));
  EXPECT_EQ("R2", std::string(v, 2));
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 2));  // list 1's is outside
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_ERROR_LIST, nullptr, 0, 1));
  char err[14];
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_ERROR, err, sizeof err, 1));
  EXPECT_EQ(7, be_get_i16(err, 12));
  // List 1 has no error list; the reset goes back to the whole buffer.
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_RESET_BUFFER));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_DATA_LIST, nullptr, 0, 1));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_OBJECT_NAME, v, sizeof v, 1, &n));
  EXPECT_EQ("R1", std::string(v, 2));
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGETTKN(buf, TKN_ERROR_LIST, nullptr, 0, 1));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_RESET_BUFFER));
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGETTKN(buf, TKN_DATA_LIST, nullptr, 0, 3));
}

TEST(SpiMaps, PutGetAndNullByOccurrence) {
  static const SPI_MAP_FIELD fields[] = {{0, 4, 0}, {4, 8, ' '}};
  const SPI_MAP map{SPI_MAP_TOKEN(15), 12, 0x4300, fields, 2};
  EXPECT_EQ(0x08FF000Fu, map.token);
  char null_rec[12];
  ASSERT_EQ(SPI_OK, SSNULL(map, null_rec));
  EXPECT_EQ(std::string(4, '\0') + std::string(8, ' '), std::string(null_rec, 12));

  char buf[512];
  ASSERT_EQ(SPI_OK, SSINIT(buf, sizeof buf, SSID_MAKE("TANDEM", 80, 0x4706), 1));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_DATA_LIST));
  ASSERT_EQ(SPI_OK, SSPUT(buf, map, "AAAABBBBBBBB"));
  ASSERT_EQ(SPI_OK, SSPUT(buf, map, "CCCCDDDDDDDD"));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_END_LIST));
  // A shorter structure of an older definition: the rest reads null.
  const SPI_MAP old{map.token, 6, 0x4200, nullptr, 0};
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_DATA_LIST));
  ASSERT_EQ(SPI_OK, SSPUT(buf, old, "EEEEFF"));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_END_LIST));

  char rec[12];
  int16_t version = 0;
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_DATA_LIST, nullptr, 0, 1));
  ASSERT_EQ(SPI_OK, SSGET(buf, map, rec, 2, &version));
  EXPECT_EQ("CCCCDDDDDDDD", std::string(rec, 12));
  EXPECT_EQ(0x4300, version);
  EXPECT_EQ(SPI_TOKEN_NOT_FOUND, SSGET(buf, map, rec, 3));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_RESET_BUFFER));
  ASSERT_EQ(SPI_OK, SSGETTKN(buf, TKN_DATA_LIST, nullptr, 0, 2));
  ASSERT_EQ(SPI_OK, SSGET(buf, map, rec, 1, &version));
  EXPECT_EQ("EEEEFF" + std::string(2, ' ') + std::string(4, ' '), std::string(rec, 12));
  EXPECT_EQ(0x4200, version);
}

TEST(SpiBufferLength, PutSetsTheRoomButNeverBelowTheUsedLength) {
  char buf[600];
  ASSERT_EQ(SPI_OK, SSINIT(buf, 100, SSID_MAKE("TANDEM", 80, 0), 1));
  EXPECT_EQ(SPI_BUFFER_FULL, SSPUTTKN(buf, TKN_TEXT, std::string(60, 'x').data(), 60));
  ASSERT_EQ(SPI_OK, SSPUTTKN_INT(buf, TKN_BUFFER_LENGTH, 600));
  ASSERT_EQ(SPI_OK, SSPUTTKN(buf, TKN_TEXT, std::string(60, 'x').data(), 60));
  EXPECT_EQ(SPI_BAD_PARAM, SSPUTTKN_INT(buf, TKN_BUFFER_LENGTH, 60));
}

}  // namespace
