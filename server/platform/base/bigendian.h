// Big-endian field helpers.
//
// Every record that crosses a process boundary or lands in a file is
// byte-exact and big-endian. These helpers are the only way such records are
// read and written: fields are addressed by byte offset from the start of the
// record, so no alignment or host byte order leaks into the bytes. They are
// in line: the record walks read a field or two per entity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace bigendian_detail {

inline uint16_t swap(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t swap(uint32_t v) { return __builtin_bswap32(v); }
inline uint64_t swap(uint64_t v) { return __builtin_bswap64(v); }

template <typename T>
inline T get(const void* rec, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(rec) + offset, sizeof v);
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) v = swap(v);
  return v;
}

template <typename T>
inline void put(void* rec, size_t offset, T v) {
  if constexpr (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) v = swap(v);
  std::memcpy(static_cast<unsigned char*>(rec) + offset, &v, sizeof v);
}

}  // namespace bigendian_detail

inline uint16_t be_get_u16(const void* rec, size_t offset) { return bigendian_detail::get<uint16_t>(rec, offset); }
inline uint32_t be_get_u32(const void* rec, size_t offset) { return bigendian_detail::get<uint32_t>(rec, offset); }
inline uint64_t be_get_u64(const void* rec, size_t offset) { return bigendian_detail::get<uint64_t>(rec, offset); }
inline int16_t be_get_i16(const void* rec, size_t offset) { return static_cast<int16_t>(be_get_u16(rec, offset)); }
inline int32_t be_get_i32(const void* rec, size_t offset) { return static_cast<int32_t>(be_get_u32(rec, offset)); }
inline int64_t be_get_i64(const void* rec, size_t offset) { return static_cast<int64_t>(be_get_u64(rec, offset)); }

inline void be_put_u16(void* rec, size_t offset, uint16_t value) { bigendian_detail::put(rec, offset, value); }
inline void be_put_u32(void* rec, size_t offset, uint32_t value) { bigendian_detail::put(rec, offset, value); }
inline void be_put_u64(void* rec, size_t offset, uint64_t value) { bigendian_detail::put(rec, offset, value); }
inline void be_put_i16(void* rec, size_t offset, int16_t value) {
  be_put_u16(rec, offset, static_cast<uint16_t>(value));
}
inline void be_put_i32(void* rec, size_t offset, int32_t value) {
  be_put_u32(rec, offset, static_cast<uint32_t>(value));
}
inline void be_put_i64(void* rec, size_t offset, int64_t value) {
  be_put_u64(rec, offset, static_cast<uint64_t>(value));
}
