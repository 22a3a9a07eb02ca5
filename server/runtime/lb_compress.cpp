// Type-1 compression (for texts with many blanks, zeros and decimal numbers),
// the one-byte XOR checksum, and printable text of a byte block.
#include "runtime/lb_compress.h"

#include "runtime/lb_number.h"
#include "runtime/lb_xmem.h"

#include <cstring>

namespace {

// Codes 0 to 11 fit a half byte; 15 is left free to end a packed number.
int digit_code(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == ' ') return 10;
  if (c == '.') return 11;
  return -1;
}

char code_char(int code) {
  if (code <= 9) return static_cast<char>('0' + code);
  if (code == 11) return '.';
  return ' ';  // 10, and 12 to 14 read as blanks
}

// Compresses n bytes into res (room for 2n + 4); returns the result length,
// or -1 when the data is not compressible.
int compress(const uint8_t* in, int n, uint8_t* res) {
  // The first byte of a token tells its kind: below 0x80 the byte itself, 0x80 an escaped high
  // byte, 0x9n a run of any byte, 0xAn zeros, 0xBn blanks, 0xCn a packed number. expand() reads
  // the same layout, so both must change together.
  int e = 0;
  int p = 0;
  while (p < n) {
    uint8_t c = in[p];
    int left = n - p;
    // Limits a run to 255, the most a count byte can hold, and to the bytes that are left.
    int m = left - 1 < 254 ? left - 1 : 254;
    int r = 1;
    while (r < m + 1 && in[p + r] == c) ++r;
    if (c == ' ' && r >= 2) {
      // Short runs carry their count in the token and longer ones in a byte after it, marked by a
      // count of 0: 5 blanks become B5, 40 become B0 28.
      if (r < 16) res[e++] = static_cast<uint8_t>(0xB0 + r);
      else { res[e++] = 0xB0; res[e++] = static_cast<uint8_t>(r); }
      p += r;
    } else if (c == '0' && r >= 2) {
      if (r < 16) res[e++] = static_cast<uint8_t>(0xA0 + r);
      else { res[e++] = 0xA0; res[e++] = static_cast<uint8_t>(r); }
      p += r;
    } else if (r >= 3) {
      // Two equal bytes would gain nothing, as this token takes two itself; five asterisks become
      // 95 2A.
      if (r < 16) { res[e++] = static_cast<uint8_t>(0x90 + r); res[e++] = c; }
      else { res[e++] = 0x90; res[e++] = static_cast<uint8_t>(r); res[e++] = c; }
      p += r;
    } else if (c >= 0x80) {
      // The escape is the only token longer than its input, so this is the one place to give up
      // once the result can no longer be shorter than n.
      if (e + 2 >= n) return -1;
      res[e++] = 0x80;
      res[e++] = c;
      p += 1;
    } else {
      // Measures the stretch of digits, blanks and points that can be packed, stopping before four
      // equal characters, which a run token stores in fewer bytes.
      int g = 0;
      int same = 0;
      int prev = -1;
      while (g < m + 1) {
        int code = digit_code(in[p + g]);
        if (code < 0) break;
        same = code == prev ? same + 1 : 1;
        prev = code;
        if (same == 4) {
          // g stands on the fourth equal character, so 3 less is the first: in 12350000 it goes
          // from 7 to 4, and 1235 is packed without the zeros.
          g -= 3;  // leave the four out
          break;
        }
        ++g;
      }
      // Three characters would take three bytes packed, so packing starts to pay at four.
      if (g >= 4) {
        // The first code sits in the token and the others follow two to a byte, closed by 15: 1235
        // becomes C1 23 5F, and 12.50 becomes C1 2B 50 F0.
        res[e++] = static_cast<uint8_t>(0xC0 + digit_code(in[p]));
        int half = -1;  // a pending high nibble
        for (int i = 1; i <= g; ++i) {
          int code = i < g ? digit_code(in[p + i]) : 15;
          if (half < 0) {
            half = code;
          } else {
            res[e++] = static_cast<uint8_t>((half << 4) | code);
            half = -1;
          }
        }
        if (half >= 0) res[e++] = static_cast<uint8_t>(half << 4);  // the lone end code: 0xF0
        p += g;
      } else {
        res[e++] = c;
        p += 1;
      }
    }
  }
  return e;
}

// Expands n bytes into res of cap bytes; the expanded length, -1 invalid, -2
// does not fit.
int expand(const uint8_t* in, int n, uint8_t* res, int cap) {
  int e = 0;
  int p = 0;
  // Checks the room before each write, so res is never written beyond cap.
  auto put = [&](uint8_t c, int count) {
    if (count > cap - e) return false;
    std::memset(res + e, c, static_cast<size_t>(count));
    e += count;
    return true;
  };
  while (p < n) {
    uint8_t t = in[p++];
    if (t <= 0x7F) {
      if (!put(t, 1)) return -2;
    } else if (t <= 0x8F) {
      // A token cut off by the end of the input is invalid; each read of a following byte has this
      // test.
      if (p >= n) return -1;
      if (!put(in[p++], 1)) return -2;
    } else if (t <= 0x9F) {
      int count = t - 0x90;
      if (count == 0) {
        if (p >= n) return -1;
        count = in[p++];
        // A count byte of 0 is not a valid run, since compress() writes one only for 16 or more.
        if (count == 0) return -1;
      }
      if (p >= n) return -1;
      if (!put(in[p++], count)) return -2;
    } else if (t <= 0xBF) {
      uint8_t c = t <= 0xAF ? '0' : ' ';
      int count = t & 0x0F;
      if (count == 0) {
        if (p >= n) return -1;
        count = in[p++];
        if (count == 0) return -1;
      }
      if (!put(c, count)) return -2;
    } else if (t <= 0xCF) {
      // Unpacks half bytes until the end code. p moves on only after the low half, so both halves
      // come from the same byte; input that ends without the end code is invalid.
      int code = t & 0x0F;
      bool high = true;  // the next code is a high nibble
      while (code != 15) {
        if (!put(static_cast<uint8_t>(code_char(code)), 1)) return -2;
        if (p >= n) return -1;
        if (high) {
          code = in[p] >> 4;
          high = false;
        } else {
          code = in[p++] & 0x0F;
          high = true;
        }
      }
      if (!high) ++p;  // the end code was the high half of 0xF0
    } else {
      return -1;
    }
  }
  return e;
}

}  // namespace

// Compresses into out when both out and out_length are given, else in place. state becomes 1 only
// if the result is shorter; otherwise the text is passed on as it is with state 0, which
// LB_DECOMPRESS relies on.
void LB_COMPRESS_TYPE_1(int16_t& state, int16_t& length, char* data, int16_t* out_length, char* out) {
  state = 0;
  int n = length < 0 ? 0 : length;
  bool to_out = out != nullptr && out_length != nullptr;
  // Worst case of two bytes for each input byte, with a little to spare.
  uint8_t* res = static_cast<uint8_t*>(LB_XMEM_GET_TRANSIENT(2 * n + 4));
  int e = n > 0 ? compress(reinterpret_cast<const uint8_t*>(data), n, res) : -1;
  if (e >= 0 && e < n) {
    state = 1;
    if (to_out) {
      std::memcpy(out, res, static_cast<size_t>(e));
      *out_length = static_cast<int16_t>(e);
    } else {
      std::memcpy(data, res, static_cast<size_t>(e));
      length = static_cast<int16_t>(e);
    }
  } else if (to_out) {
    if (n > 0) std::memcpy(out, data, static_cast<size_t>(n));
    *out_length = static_cast<int16_t>(n);
  }
  LB_XMEM_PUT(res);
}

// Gives -1 on success and 0 when the data is invalid or exceeds capacity. With out given, state
// and length keep describing the compressed input.
int16_t LB_DECOMPRESS(int16_t& state, int16_t& length, char* data, int16_t capacity, int16_t* out_length,
                      char* out) {
  bool to_out = out != nullptr && out_length != nullptr;
  int n = length < 0 ? 0 : length;
  int cap = capacity < 0 ? 0 : capacity;
  if (state != 1) {
    if (to_out) {
      if (n > cap) return 0;
      // Text that was not compressed is only copied; in place there is nothing to do.
      if (n > 0) std::memmove(out, data, static_cast<size_t>(n));
      *out_length = static_cast<int16_t>(n);
    }
    return -1;
  }
  if (to_out) {
    int e = expand(reinterpret_cast<const uint8_t*>(data), n, reinterpret_cast<uint8_t*>(out), cap);
    if (e < 0) return 0;
    *out_length = static_cast<int16_t>(e);
    return -1;
  }
  // In place, the growing text would overwrite input not yet read, so it is expanded into a work
  // block of the largest int16_t length first.
  uint8_t* res = static_cast<uint8_t*>(LB_XMEM_GET_TRANSIENT(32767));
  int e = expand(reinterpret_cast<const uint8_t*>(data), n, res, cap < 32767 ? cap : 32767);
  // On failure data, length and state are untouched. On success state 0 keeps a second call from
  // expanding the text again.
  if (e >= 0) {
    std::memcpy(data, res, static_cast<size_t>(e));
    length = static_cast<int16_t>(e);
    state = 0;
  }
  LB_XMEM_PUT(res);
  return e >= 0 ? -1 : 0;
}

// The result lies in 0 to 255, and is 0 for a length of 0 or less. Bytes 0x31 and 0x32 give 0x03.
int16_t LB_COMPUTE_CHECKSUM(const void* data, int16_t length) {
  const uint8_t* b = static_cast<const uint8_t*>(data);
  uint8_t x = 0;
  for (int i = 0; i < length; ++i) x ^= b[i];
  return x;
}

// Printable ASCII is copied as it is; other bytes become a bracketed number, hexadecimal for base
// 16 and decimal for any other base.
int16_t LB_EXPAND_DATA(const char* data, int16_t length, int16_t base, int16_t room, char* out,
                       int16_t& out_length) {
  bool hex = base == 16;
  // Without a room the caller's buffer must hold the worst case, 6 or 5 characters for each byte:
  // 10 bytes in decimal need 50.
  int32_t limit = room == LB_OMIT || room < 0 ? int32_t{length} * (hex ? 6 : 5) : room;
  if (limit > 32767) limit = 32767;
  int32_t w = 0;
  out_length = 0;
  for (int i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(data[i]);
    char piece[8];
    int k;
    if (c >= 32 && c <= 126) {
      piece[0] = static_cast<char>(c);
      k = 1;
    } else if (hex) {
      std::memcpy(piece, "<%h", 3);
      LB_NUMOUTX(piece + 3, c, 16, 2);
      piece[5] = '>';
      k = 6;
    } else {
      piece[0] = '<';
      LB_NUMOUTX(piece + 1, c, 10, 3);
      piece[4] = '>';
      k = 5;
    }
    // A piece is written whole or not at all. On a result of 0, out_length still covers the pieces
    // that fitted.
    if (w + k > limit) return 0;
    std::memcpy(out + w, piece, static_cast<size_t>(k));
    w += k;
    out_length = static_cast<int16_t>(w);
  }
  return -1;
}
