/*
 * Reads and writes big-endian integers at a byte offset by shifting one byte at a time, so neither
 * the host's byte order nor alignment matters. The signed forms go through the unsigned ones of
 * the same width. Offsets are not checked: the caller must provide a record that holds the whole
 * field.
 */
#include "platform/base/bigendian.h"

namespace {

template <typename T>
T get_be(const void* rec, size_t offset) {
  const auto* p = static_cast<const unsigned char*>(rec) + offset;
  T v = 0;
  for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>((v << 8) | p[i]);
  return v;
}

// Stores the lowest byte last and works back to the front: 0x1234 puts 0x34 at offset + 1, then
// 0x12 at offset. The decrement sits in the condition because an unsigned index cannot go below
// zero.
template <typename T>
void put_be(void* rec, size_t offset, T v) {
  auto* p = static_cast<unsigned char*>(rec) + offset;
  for (size_t i = sizeof(T); i-- > 0;) {
    p[i] = static_cast<unsigned char>(v & 0xFF);
    v = static_cast<T>(v >> 8);
  }
}

}  // namespace

uint16_t be_get_u16(const void* rec, size_t offset) { return get_be<uint16_t>(rec, offset); }
uint32_t be_get_u32(const void* rec, size_t offset) { return get_be<uint32_t>(rec, offset); }
uint64_t be_get_u64(const void* rec, size_t offset) { return get_be<uint64_t>(rec, offset); }
int16_t be_get_i16(const void* rec, size_t offset) { return static_cast<int16_t>(be_get_u16(rec, offset)); }
int32_t be_get_i32(const void* rec, size_t offset) { return static_cast<int32_t>(be_get_u32(rec, offset)); }
int64_t be_get_i64(const void* rec, size_t offset) { return static_cast<int64_t>(be_get_u64(rec, offset)); }

void be_put_u16(void* rec, size_t offset, uint16_t value) { put_be(rec, offset, value); }
void be_put_u32(void* rec, size_t offset, uint32_t value) { put_be(rec, offset, value); }
void be_put_u64(void* rec, size_t offset, uint64_t value) { put_be(rec, offset, value); }
void be_put_i16(void* rec, size_t offset, int16_t value) { be_put_u16(rec, offset, static_cast<uint16_t>(value)); }
void be_put_i32(void* rec, size_t offset, int32_t value) { be_put_u32(rec, offset, static_cast<uint32_t>(value)); }
void be_put_i64(void* rec, size_t offset, int64_t value) { be_put_u64(rec, offset, static_cast<uint64_t>(value)); }
