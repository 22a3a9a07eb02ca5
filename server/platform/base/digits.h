// Fixed-width decimal digits: the low `width` digits of v, zero-filled on
// the left (a value wider than the field keeps its low digits). Two digits
// a step; every number field of a reply block goes through it.
#pragma once

#include <cstdint>
#include <cstring>

namespace digits_detail {
inline constexpr char kPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
}  // namespace digits_detail

// Whether every byte of a word of text (a uint16_t, uint32_t or uint64_t
// loaded from it) is an ASCII digit: its high nibble is 3 and adding 6 keeps
// it so.
template <class W>
inline bool DIGITS_WORD(W w) {
  constexpr W kOnes = static_cast<W>(~W{0}) / 0xFF;
  constexpr W kHigh = kOnes * 0xF0, kThrees = kOnes * 0x30, kSix = kOnes * 0x06;
  return static_cast<W>(w & kHigh) == kThrees && static_cast<W>((w + kSix) & kHigh) == kThrees;
}

inline void DIGITS_OUT(char* field, uint64_t v, int width) {
  if (width == 6 && v < 1000000) {
    // A header's lengths and numbers: three pairs, no loop.
    const unsigned u = static_cast<unsigned>(v), low = u % 10000;
    std::memcpy(field, digits_detail::kPairs + 2 * (u / 10000), 2);
    std::memcpy(field + 2, digits_detail::kPairs + 2 * (low / 100), 2);
    std::memcpy(field + 4, digits_detail::kPairs + 2 * (low % 100), 2);
    return;
  }
  int i = width;
  while (i >= 2 && v >= 10) {
    const unsigned r = static_cast<unsigned>(v % 100);
    v /= 100;
    i -= 2;
    std::memcpy(field + i, digits_detail::kPairs + 2 * r, 2);
  }
  if (i > 0 && v != 0) {
    field[--i] = static_cast<char>('0' + v % 10);
    v = 0;
  }
  while (i >= 8) {
    i -= 8;
    std::memcpy(field + i, "00000000", 8);
  }
  while (i > 0) field[--i] = '0';
}
