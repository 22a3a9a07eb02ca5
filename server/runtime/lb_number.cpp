// Number writers and readers, ratios and counters.
#include "runtime/lb_number.h"

#include <cstring>

namespace {

// Writes integers as text and reads them back, in bases 2 to 16 or decimal only, and adds
// division, percentage and counter helpers that stay within their type's range. Most writers pass
// magnitude and sign to num_out, which turns to mask_out when the text itself holds a pattern.
// They return the place after the last character written and add no terminating zero. LB_NUMINX
// returns the start of the text on failure, while the LB_H readers share dec_in and return where
// reading stopped.
constexpr char kDigits[] = "0123456789ABCDEF";

int digits_of(uint64_t mag, int base) {
  int n = 1;
  while (mag >= static_cast<uint64_t>(base)) {
    mag /= static_cast<uint64_t>(base);
    ++n;
  }
  return n;
}

// Fills the first run of mask characters from the right. "##,###.##" with 123456 becomes "
// 1,234.56", and with 5 it becomes "     0.05". A text without a mask character is left alone. The
// text must end with a zero byte, as both scans rely on it.
char* mask_out(char* text, uint64_t mag, bool negative, int base, int16_t fill_arg, int16_t mask_arg) {
  char mask = mask_arg == LB_OMIT ? '#' : static_cast<char>(mask_arg);
  char* start = text;
  while (*start != 0 && *start != mask) ++start;
  if (*start == 0) return text;
  // The run: mask characters and single non-blank separators before one.
  char* end = start;
  int width = 0;
  bool comma = false;
  char* point = nullptr;
  // A separator belongs to the run only when a mask character follows it directly, so a full stop
  // or comma after the number ends the run.
  while (*end != 0) {
    if (*end == mask) {
      ++width;
    } else if (*end != ' ' && end[1] == mask) {
      if (*end == ',') comma = true;
      if (*end == '.') point = end;
    } else {
      break;
    }
    ++end;
  }
  // A comma in the pattern makes blank the default fill, so that leading places do not show zeros.
  char fill = fill_arg != LB_OMIT ? static_cast<char>(fill_arg) : (comma ? ' ' : '0');
  bool zero = mag == 0;
  for (char* p = end - 1; p >= start; --p) {
    if (mag > 0) {
      if (*p != mask) continue;  // a separator keeps its place
      *p = kDigits[mag % static_cast<uint64_t>(base)];
      mag /= static_cast<uint64_t>(base);
    } else {
      *p = fill;
    }
  }
  // Zero yields no digit in the loop, so the last place gets one here.
  if (zero && end[-1] == fill) end[-1] = '0';
  // The loop may have overwritten the point and the places after it. They are restored as zeros,
  // with one zero before the point.
  if (point != nullptr) {
    if (point > start && point[-1] == fill) point[-1] = '0';
    *point = '.';
    for (char* p = point + 1; p < end; ++p)
      if (*p == fill) *p = '0';
  }
  char* sign = nullptr;
  bool trailing = false;
  // A sign right after the run is preferred to the character before it. For a negative value '+'
  // becomes '-', and for others '-' becomes a blank; any other character stays, and the value then
  // shows no sign.
  if (*end == '+' || *end == '-') {
    sign = end;
    trailing = true;
  } else if (start > text) {
    sign = start - 1;
  }
  if (sign != nullptr) {
    if (negative && *sign == '+') *sign = '-';
    if (!negative && *sign == '-') *sign = ' ';
  }
  (void)width;
  return trailing ? end + 1 : end;
}

char* num_out(char* text, uint64_t mag, bool negative, int16_t base_arg, int16_t width, int16_t fill_arg,
              int16_t mode, int16_t max_width) {
  int base = base_arg == LB_OMIT ? 10 : base_arg;
  if (base < 2 || base > 16) return text;
  // With width -2 the mode argument carries the mask character, not the sign mode.
  if (width == -2) return mask_out(text, mag, negative, base, fill_arg, mode);
  int sign_mode = mode == LB_OMIT ? 0 : mode;
  if (sign_mode < 0 || sign_mode > 2) return text;
  char* p = text;
  // The sign comes on top of the width: -7 in width 3 with sign mode 1 gives "-007".
  if (sign_mode == 1 && negative) *p++ = '-';
  if (sign_mode == 2) *p++ = negative ? '-' : '+';
  int w;
  if (width >= 1) {
    w = width;
  } else if (width == -1) {
    w = digits_of(mag, base);
    // A maximum below the number of digits drops the high ones: 12345 with a maximum of 3 gives
    // "345".
    if (max_width != LB_OMIT && max_width > 0 && w > max_width) w = max_width;
  } else {
    return p;
  }
  char fill = fill_arg == LB_OMIT ? '0' : static_cast<char>(fill_arg);
  bool zero = mag == 0;
  for (int i = w - 1; i >= 0; --i) {
    if (mag > 0) {
      p[i] = kDigits[mag % static_cast<uint64_t>(base)];
      mag /= static_cast<uint64_t>(base);
    } else {
      p[i] = fill;
    }
  }
  if (zero) p[w - 1] = '0';
  return p + w;
}

// Negating as unsigned gives 2^63 for INT64_MIN, which a signed negation could not hold.
uint64_t magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  // 99 is above every permitted base, so the reading loop stops at such a character.
  return 99;
}

// The zero byte is not skippable, which ends the unbounded scan in LB_NUMINX at the end of the
// text. Letters are skipped, even those that are digits in base 16.
bool skippable(char c) { return c != 0 && !(c >= '0' && c <= '9') && c != '-' && c != '+'; }

// The decimal readers: digits of at most 20 characters into an int64.
const char* dec_in(const char* text, int16_t length, int64_t& value, bool& overflow, int16_t& status) {
  // The 20 characters include a sign.
  int n = length < 0 ? 0 : (length > 20 ? 20 : length);
  int i = 0;
  bool neg = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) {
    neg = text[i] == '-';
    ++i;
  }
  int first_digit = i;
  uint64_t mag = 0;
  overflow = false;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    uint64_t d = static_cast<uint64_t>(text[i] - '0');
    // The test comes before the multiplication, so mag cannot wrap. Later digits are still
    // consumed, and the returned pointer lands after the whole number.
    if (mag > (UINT64_MAX - d) / 10) overflow = true;
    else mag = mag * 10 + d;
    ++i;
  }
  if (i == first_digit) i = 0;  // a lone sign is not consumed
  // The negative side reaches one further, so INT64_MIN can be read.
  uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (mag > limit) {
    overflow = true;
    mag = limit;
  }
  value = neg ? static_cast<int64_t>(0 - mag) : static_cast<int64_t>(mag);
  // "12A" with length 3 gives 12 and status -1, because a character was left unread. An empty
  // input gives 0 and status 0.
  status = i < n ? -1 : 0;
  return text + i;
}

}  // namespace

char* LB_NUMOUTX(char* text, int32_t value, int16_t base, int16_t width, int16_t fill, int16_t mode,
                 int16_t max_width) {
  return num_out(text, magnitude(value), value < 0, base, width, fill, mode, max_width);
}

char* LB_NUMOUT(char* text, int32_t value, int16_t base, int16_t width, int16_t fill, int16_t mode,
                int16_t max_width) {
  return LB_NUMOUTX(text, value, base, width, fill, mode, max_width);
}

char* LB_I64OUTX(char* text, int64_t value, int16_t base, int16_t width, int16_t fill, int16_t mode,
                 int16_t max_width) {
  return num_out(text, magnitude(value), value < 0, base, width, fill, mode, max_width);
}

char* LB_H64OUTX(char* text, int64_t value, int16_t width, int16_t fill) {
  if (width < 1 || width > 20) return text;
  uint64_t mag = magnitude(value);
  // Only the low digits that fit are written, without a sign. The fill below stops before the last
  // place, so zero still shows as "0".
  for (int i = width - 1; i >= 0; --i) {
    text[i] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  }
  if (fill != LB_OMIT)
    for (int i = 0; i < width - 1 && text[i] == '0'; ++i) text[i] = static_cast<char>(fill);
  return text + width;
}

char* LB_H64OUT(char* text, int64_t value, int16_t width, int16_t fill) { return LB_H64OUTX(text, value, width, fill); }

const char* LB_NUMINX(const char* text, uint8_t* byte_out, int16_t* int16_out, int32_t* int32_out, int16_t base_arg,
                      int16_t& status, int16_t width_arg, int16_t mode) {
  status = 0;
  int base = base_arg == LB_OMIT ? 10 : base_arg;
  if (base < 2 || base > 16 || (!byte_out && !int16_out && !int32_out)) {
    status = 1;
    return text;
  }
  // When several outputs are given, only the widest one is set. On failure none is.
  enum { K_BYTE, K_16, K_32 } kind = int32_out ? K_32 : (int16_out ? K_16 : K_BYTE);
  int cut = kind == K_32 ? 9 : (kind == K_16 ? 5 : 3);
  bool given = width_arg != LB_OMIT;
  // A negative width asks for exactly that many digits; fewer give status 1.
  bool exact = given && width_arg < 0;
  int width;
  if (given) {
    width = width_arg < 0 ? -width_arg : width_arg;
    if (width > cut) width = cut;
  } else {
    // For a byte the default is one digit more than the cut, so "1234" is read whole and refused
    // as too large instead of being taken as 123.
    width = kind == K_32 ? 9 : (kind == K_16 ? 6 : 4);
  }
  const char* p = text;
  const char* limit;
  bool sign_counts = false;
  // Mode -1 starts the width after the skipped characters. In modes -2 and -3 they use up width,
  // but -2 gives one place back: "  12" with width 3 reads 12 in mode -2 and 1 in mode -3. Any
  // other mode is a character to skip at the front.
  if (mode == -1) {
    while (skippable(*p)) ++p;
    limit = p + width;
  } else if (mode == -2) {
    limit = text + width;
    while (p < limit && skippable(*p)) ++p;
    if (p == limit) {
      status = 1;
      return text;
    }
    if (p > text && *p >= '0' && *p <= '9') ++limit;
  } else if (mode == -3) {
    limit = text + width;
    while (p < limit && skippable(*p)) ++p;
    if (p == limit) {
      status = 1;
      return text;
    }
    sign_counts = true;
  } else {
    if (mode != LB_OMIT)
      while (*p != 0 && *p == static_cast<char>(mode)) ++p;
    limit = p + width;
  }
  bool neg = false;
  if (*p == '-' || *p == '+') {
    neg = *p == '-';
    ++p;
    if (!sign_counts) ++limit;
  }
  int64_t v = 0;
  int ndig = 0;
  bool out32 = false;
  while (p < limit) {
    int d = digit_value(*p);
    if (d >= base) break;
    // At most nine digits and an extra place are read, so even base 16 stays far inside 64 bits.
    v = v * base + d;
    if (v > INT32_MAX) out32 = true;
    ++ndig;
    ++p;
  }
  if (ndig == 0 || (exact && ndig < width)) {
    status = 1;
    return text;
  }
  // Without a given width, nine digits for a 32-bit value count as too many, whatever their value.
  if (out32 || (!given && kind == K_32 && ndig >= 9) || (kind == K_16 && v >= 65536) ||
      (kind == K_BYTE && v >= 256)) {
    status = -1;
    return text;
  }
  // 16-bit input may go up to 65535 and is stored by its bits, so 65535 arrives as -1.
  int32_t r = static_cast<int32_t>(neg ? -v : v);
  if (kind == K_32) *int32_out = r;
  else if (kind == K_16) *int16_out = static_cast<int16_t>(static_cast<uint16_t>(r));
  else *byte_out = static_cast<uint8_t>(r);
  return p;
}

const char* LB_NUMIN(const char* text, uint8_t* byte_out, int16_t* int16_out, int32_t* int32_out, int16_t base,
                     int16_t& status, int16_t width, int16_t mode) {
  return LB_NUMINX(text, byte_out, int16_out, int32_out, base, status, width, mode);
}

const char* LB_H8INX(const char* text, uint8_t& value, int16_t length, int16_t& status) {
  int64_t v;
  bool ovf;
  const char* r = dec_in(text, length, v, ovf, status);
  if (ovf || v > 255 || v < 0) status = 1;
  // The low eight bits are stored even when the number is out of range: 300 gives 44 with status
  // 1. The 16-bit and 32-bit readers leave value alone in that case.
  value = static_cast<uint8_t>(v);
  return r;
}

const char* LB_H16INX(const char* text, int16_t& value, int16_t length, int16_t& status) {
  int64_t v;
  bool ovf;
  const char* r = dec_in(text, length, v, ovf, status);
  // Status 1 for a range error replaces a -1 from dec_in for unread characters.
  if (ovf || v > INT16_MAX || v < INT16_MIN) status = 1;
  else value = static_cast<int16_t>(v);
  return r;
}

const char* LB_H32INX(const char* text, int32_t& value, int16_t length, int16_t& status) {
  int64_t v;
  bool ovf;
  const char* r = dec_in(text, length, v, ovf, status);
  if (ovf || v > INT32_MAX || v < INT32_MIN) status = 1;
  else value = static_cast<int32_t>(v);
  return r;
}

const char* LB_H64INX(const char* text, int64_t& value, int16_t length, int16_t& status) {
  bool ovf;
  const char* r = dec_in(text, length, value, ovf, status);
  if (ovf) status = 1;
  return r;
}

const char* LB_H8IN(const char* t, uint8_t& v, int16_t l, int16_t& s) { return LB_H8INX(t, v, l, s); }
const char* LB_H16IN(const char* t, int16_t& v, int16_t l, int16_t& s) { return LB_H16INX(t, v, l, s); }
const char* LB_H32IN(const char* t, int32_t& v, int16_t l, int16_t& s) { return LB_H32INX(t, v, l, s); }
const char* LB_H64IN(const char* t, int64_t& v, int16_t l, int16_t& s) { return LB_H64INX(t, v, l, s); }

int16_t LB_PERCENT(int32_t total, int32_t part, int16_t decimals, int32_t& result, char* text, int16_t mask_char) {
  if (total <= 0 || decimals < 0 || decimals > 5) {
    result = 0;
    if (text) LB_NUMOUTX(text, 0, 10, -2, ' ', mask_char);
    return 0;
  }
  int64_t scale = 100;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // The product is formed in 64 bits and the division cuts off: 1 of 3 with 2 decimals is 10000 /
  // 3 = 3333, which the mask "###.##" shows as " 33.33".
  int64_t v = static_cast<int64_t>(part) * scale / total;
  if (v >= (int64_t{1} << 32)) {
    result = 0;
    if (text) LB_NUMOUTX(text, 0, 10, -2, ' ', mask_char);
    return 0;
  }
  result = static_cast<int32_t>(static_cast<uint32_t>(v));
  if (text) LB_NUMOUTX(text, result, 10, -2, ' ', mask_char);
  return -1;
}

int16_t LB_DIVIDE_16(int16_t a, int16_t b) {
  if (b == 0) return 0;
  // The true quotient, 32768, does not fit 16 bits, so the largest value stands in for it.
  if (a == INT16_MIN && b == -1) return INT16_MAX;
  return static_cast<int16_t>(a / b);
}

int32_t LB_DIVIDE_32(int32_t a, int32_t b) {
  if (b == 0) return 0;
  // This division would overflow, which is undefined in C++, so it must be caught beforehand.
  if (a == INT32_MIN && b == -1) return INT32_MAX;
  return a / b;
}

int64_t LB_DIVIDE_64(int64_t a, int64_t b) {
  if (b == 0) return 0;
  if (a == INT64_MIN && b == -1) return INT64_MAX;
  return a / b;
}

// The result takes the sign of a, whatever the sign of b: -7 and 3 give -1. The 64-bit magnitudes
// make room for that of INT32_MIN.
int32_t LB_MODULOS(int32_t a, int32_t b) {
  if (b == 0) return 0;
  int64_t ma = a < 0 ? -int64_t{a} : a;
  int64_t mb = b < 0 ? -int64_t{b} : b;
  int64_t r = ma % mb;
  return static_cast<int32_t>(a < 0 ? -r : r);
}

void LB_INCREMENT_WITH_HW_16(int16_t* counter, int16_t* high_water) {
  // The counter stays at its maximum instead of wrapping, and the high-water mark is compared with
  // the value after the increment.
  if (*counter < INT16_MAX) ++*counter;
  if (*counter > *high_water) *high_water = *counter;
}

void LB_INCREMENT_WITH_HW_32(int32_t* counter, int32_t* high_water) {
  if (*counter < INT32_MAX) ++*counter;
  if (*counter > *high_water) *high_water = *counter;
}
