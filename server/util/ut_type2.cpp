// Type-2 packing and unpacking.
#include "util/ut_type2.h"

#include <cstring>

// Packs bytes into items that begin with a control byte and unpacks them again, with a self-test
// that runs both on seven inputs. The packer measures the run at the read position: three or more
// equal bytes become a run item, shorter ones join an open literal item whose control byte is
// filled in when the item closes. The unpacker reads the kind and count from each control byte and
// checks the limits before it copies. Both keep their state in locals and report the bytes
// produced through output_length, so a caller must keep the packed length to unpack.
void UT_TYPE_2_COMPRESS(const void* source, int16_t source_length, void* output, int16_t maximum,
                        int16_t& output_length) {
  const uint8_t* src = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(output);
  int32_t len = source_length > 0 ? source_length : 0;
  int32_t max = maximum > 0 ? maximum : 0;
  int32_t pos = 0;        // read position in the source
  int32_t w = 0;          // write position in the output
  int32_t lit_ctl = -1;   // place of the open literal item's control byte
  int32_t lit_count = 0;  // bytes in the open literal item

  auto close_literal = [&] {
    if (lit_ctl >= 0) out[lit_ctl] = static_cast<uint8_t>(lit_count);
    lit_ctl = -1;
    lit_count = 0;
  };

  while (pos < len) {
    // The count has six bits in the control byte, so a longer run is split: 100 blanks become 63
    // and 37, packed as 0xBF and 0xA5.
    int32_t n = len - pos < 63 ? len - pos : 63;
    uint8_t b = src[pos];
    int32_t run = 1;
    while (run < n && src[pos + run] == b) ++run;

    // Shorter runs go into a literal, where they cost no extra control byte once an item is open.
    if (run >= 3) {
      int32_t need = (b == 0 || b == ' ') ? 1 : 2;
      // Nothing has been written for this step yet, so stopping here leaves whole items and an
      // output that unpacks to a prefix of the source.
      if (w + need > max) break;
      close_literal();
      if (b == 0) {
        // Ten zero bytes become the single byte 0x4A.
        out[w++] = static_cast<uint8_t>(0x40 + run);
      } else if (b == ' ') {
        out[w++] = static_cast<uint8_t>(0x80 + run);
      } else {
        // Five times 'z' becomes 0xC5 followed by 'z'.
        out[w++] = static_cast<uint8_t>(0xC0 + run);
        out[w++] = b;
      }
    } else {
      // A run goes into a literal item whole, and the item may hold at most 63 bytes. Two equal
      // bytes after 62 therefore open a new item, which leaves the old one at 62.
      bool open_new = lit_ctl < 0 || lit_count + run >= 64;
      int32_t need = run + (open_new ? 1 : 0);
      if (w + need > max) break;
      if (open_new) {
        close_literal();
        // Reserves the control byte; close_literal fills it when the count is known.
        lit_ctl = w++;
      }
      for (int32_t i = 0; i < run; ++i) out[w++] = src[pos + i];
      lit_count += run;
    }
    pos += run;
  }
  // Also needed after an early stop, or the last literal item would keep an unset control byte.
  close_literal();
  output_length = static_cast<int16_t>(w);
}

void UT_TYPE_2_DECOMPRESS(const void* source, int16_t source_length, void* output, int16_t maximum,
                          int16_t& output_length, int16_t enough) {
  const uint8_t* src = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(output);
  int32_t len = source_length > 0 ? source_length : 0;
  int32_t max = maximum > 0 ? maximum : 0;
  int32_t r = 0;
  int32_t produced = 0;
  // Without enough, the limit is one more than the output can hold, so it does not end the loop.
  const int32_t stop = enough >= 0 ? enough : max + 1;
  output_length = 0;
  while (r < len && produced < stop) {
    uint8_t ctl = src[r];
    int32_t n = ctl & 63;
    int32_t kind = ctl >> 6;
    // Checked before the copy, so an item is produced whole or not at all.
    if (produced + n > max) break;
    if (kind == 0) {
      // A literal item of count 0 is one byte that produces nothing; its bytes
      // must lie inside the source.
      if (r + 1 + n > len) break;
      std::memcpy(out + produced, src + r + 1, static_cast<size_t>(n));
      r += 1 + n;
    } else {
      if (n == 0) break;  // a run of nothing: damaged
      if (kind == 1) {
        std::memset(out + produced, 0, static_cast<size_t>(n));
        r += 1;
      } else if (kind == 2) {
        std::memset(out + produced, ' ', static_cast<size_t>(n));
        r += 1;
      } else {
        if (r + 2 > len) break;
        std::memset(out + produced, src[r + 1], static_cast<size_t>(n));
        r += 2;
      }
    }
    produced += n;
    // Updated after each item, so whichever break ends the loop, the length covers the items
    // completed.
    output_length = static_cast<int16_t>(produced);
  }
}

namespace {

int32_t put(uint8_t* area, int32_t at, const void* bytes, int32_t n) {
  std::memcpy(area + at, bytes, static_cast<size_t>(n));
  return at + n;
}
int32_t fill(uint8_t* area, int32_t at, uint8_t b, int32_t n) {
  std::memset(area + at, b, static_cast<size_t>(n));
  return at + n;
}

}  // namespace

// The buffers are static, so two calls must not run at the same time. The test compares the
// unpacked bytes and their length with the source; it does not check the packed form itself.
int16_t UT_TEST_TYPE_2_COMPRESS(int16_t* failed_case) {
  static uint8_t source[3000], packed[3000], unpacked[3000];
  for (int16_t c = 1; c <= 7; ++c) {
    std::memset(source, 0, sizeof source);
    std::memset(packed, 0, sizeof packed);
    std::memset(unpacked, 0, sizeof unpacked);
    int32_t n = 0;
    switch (c) {
      case 1: n = put(source, 0, "1234567890", 10); break;
      case 2:
        // A thousand bytes without a run, which forces the literal to split: 15 items of 63 bytes
        // and one of 55, or 1016 bytes packed.
        for (int i = 0; i < 100; ++i) n = put(source, n, "1234567890", 10);
        break;
      case 3: n = fill(source, 0, 0, 10); break;
      case 4: n = fill(source, 0, ' ', 10); break;
      case 5:
        n = put(source, 0, "abcdefghi", 9);
        n = fill(source, n, 0, 10);
        break;
      case 6:
        // Four zeros pack to one byte; the pair of 0xFF is too short for a run and shares a
        // literal with "fred", so 10 bytes become 8.
        n = fill(source, 0, 0, 4);
        n = fill(source, n, 0xFF, 2);
        n = put(source, n, "fred", 4);
        break;
      default:
        // Mixes runs longer than 63, short gaps and plain text, 300 bytes in total, so that items
        // of different kinds follow one another.
        n = fill(source, 0, ' ', 10);
        n = fill(source, n, 0, 10);
        n = fill(source, n, ' ', 100);
        n = fill(source, n, 0, 100);
        n = put(source, n, "$ZT0.#PTAAAJE", 13);
        n = put(source, n, "@ @  @   @    @", 15);
        n = put(source, n, "zzzzzfghijk", 11);
        n = put(source, n, "$SYSTEM.SYS55.OSIMAGE", 21);
        n = put(source, n, "abcdefghijk", 11);
        n = fill(source, n, 0, 1);
        n = put(source, n, "lmnopqrs", 8);
        break;
    }
    int16_t plen = 0, ulen = 0;
    UT_TYPE_2_COMPRESS(source, static_cast<int16_t>(n), packed, 3000, plen);
    UT_TYPE_2_DECOMPRESS(packed, plen, unpacked, 3000, ulen);
    if (ulen != n || std::memcmp(source, unpacked, static_cast<size_t>(n)) != 0) {
      if (failed_case) *failed_case = c;
      return 0;
    }
  }
  if (failed_case) *failed_case = 0;
  return -1;
}
