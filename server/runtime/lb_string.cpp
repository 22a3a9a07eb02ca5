// String and memory routines, and the two template fillers.
#include "runtime/lb_string.h"

#include "platform/names/names.h"
#include "runtime/lb_number.h"

#include <cstring>

namespace {

// The lookup index is a text byte cast to uint8_t, so with 256 entries no byte value needs a range
// check.
const uint8_t kAsciiToEbcdic[256] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xAD, 0xE0, 0xBD, 0x9A, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0x5F, 0x07,
    0x20, 0x21, 0x22, 0x23, 0x24, 0x15, 0x06, 0x17, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x09, 0x0A, 0x1B,
    0x30, 0x31, 0x1A, 0x33, 0x34, 0x35, 0x36, 0x08, 0x38, 0x39, 0x3A, 0x3B, 0x04, 0x14, 0x3E, 0xE1,
    0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57,
    0x58, 0x59, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x70, 0x71, 0x72, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x80, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x6A, 0x9B, 0x9C, 0x9D, 0x9E,
    0x9F, 0xA0, 0xAA, 0xAB, 0xAC, 0x4A, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7,
    0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xA1, 0xBE, 0xBF, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xDA, 0xDB,
    0xDC, 0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};
const uint8_t kEbcdicToAscii[256] = {
    0x00, 0x01, 0x02, 0x03, 0x9C, 0x09, 0x86, 0x7F, 0x97, 0x8D, 0x8E, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x9D, 0x85, 0x08, 0x87, 0x18, 0x19, 0x92, 0x8F, 0x1C, 0x1D, 0x1E, 0x1F,
    0x80, 0x81, 0x82, 0x83, 0x84, 0x0A, 0x17, 0x1B, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x05, 0x06, 0x07,
    0x90, 0x91, 0x16, 0x93, 0x94, 0x95, 0x96, 0x04, 0x98, 0x99, 0x9A, 0x9B, 0x14, 0x15, 0x9E, 0x1A,
    0x20, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xD5, 0x2E, 0x3C, 0x28, 0x2B, 0x7C,
    0x26, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0x21, 0x24, 0x2A, 0x29, 0x3B, 0x7E,
    0x2D, 0x2F, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xCB, 0x2C, 0x25, 0x5F, 0x3E, 0x3F,
    0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0x60, 0x3A, 0x23, 0x40, 0x27, 0x3D, 0x22,
    0xC3, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9,
    0xCA, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x70, 0x71, 0x72, 0x5E, 0xCC, 0xCD, 0xCE, 0xCF, 0xD0,
    0xD1, 0xE5, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0xD2, 0xD3, 0xD4, 0x5B, 0xD6, 0xD7,
    0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0x5D, 0xE6, 0xE7,
    0x7B, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED,
    0x7D, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51, 0x52, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2, 0xF3,
    0x5C, 0x9F, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// The length of a text by the terminator rule.
int term_len(const char* text, int16_t length) {
  // A count of zero or more is taken as it stands, so zero bytes inside that span belong to the
  // text.
  if (length >= 0) return length;
  if (length == LB_OMIT) return static_cast<int>(std::strlen(text));
  // LB_OMIT has to be ruled out before this negation, or it would be read as a stop character. A
  // length of -44 stops at a comma: "ab,c" gives 2.
  char stop = static_cast<char>(-length);
  int n = 0;
  while (text[n] != 0 && text[n] != stop) ++n;
  return n;
}

// Only the 26 ASCII letters change. Testing the ranges by hand keeps the result independent of the
// C locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Returns the offset of the first match, or -1. A pattern longer than the text never enters the
// loop. An empty pattern would match at offset 0, so LB_FIND_STRING rejects one beforehand and
// LB_SWAP_STRING handles it apart.
int find_at(const char* text, int len, const char* pat, int plen, bool nocase) {
  for (int i = 0; i + plen <= len; ++i) {
    int k = 0;
    if (nocase) {
      while (k < plen && upper(text[i + k]) == upper(pat[k])) ++k;
    } else {
      while (k < plen && text[i + k] == pat[k]) ++k;
    }
    if (k == plen) return i;
  }
  return -1;
}

// Replaces len_old bytes at pos of a text of *len bytes (area of cap bytes)
// by the new bytes; the result is cut at cap. Returns false when it was cut.
bool splice(char* text, int& len, int cap, int pos, int old_len, const char* nw, int new_len) {
  // Example: "abcde" in an area of 6, with the one byte at position 1 replaced by "XYZ". The
  // wanted length is 7, the new bytes fit and end at 4, only 2 of the 3 tail bytes are kept, and
  // the result is "aXYZcd" with false returned.
  int tail = len - pos - old_len;
  int want = len - old_len + new_len;
  int keep_new = new_len;
  if (pos + keep_new > cap) keep_new = cap - pos;
  int tail_to = pos + keep_new;
  int keep_tail = tail;
  if (tail_to + keep_tail > cap) keep_tail = cap - tail_to;
  // The tail moves before the new bytes go in, since a longer replacement would otherwise
  // overwrite the tail's start. The two places can overlap, hence memmove.
  if (keep_tail > 0) std::memmove(text + tail_to, text + pos + old_len, static_cast<size_t>(keep_tail));
  if (keep_new > 0) std::memcpy(text + pos, nw, static_cast<size_t>(keep_new));
  len = tail_to + (keep_tail > 0 ? keep_tail : 0);
  return len == want;
}

}  // namespace

// ------------------------------------------------------------------ memory

void LB_MOVEMEM(const void* source, void* destination, int16_t count) {
  // A negative count converted to size_t would become a huge length, so the test must stay in
  // front of the cast.
  if (count > 0) std::memmove(destination, source, static_cast<size_t>(count));
}

void LB_MOVE_MEMORY_LARGE_16(const void* source, void* destination, int32_t count) {
  const char* s = static_cast<const char*>(source);
  char* d = static_cast<char*>(destination);
  // Moving one element at a time in ascending order is visible when the areas overlap: with the
  // destination one element above the source, the first element spreads through the whole area. A
  // single memmove would give another result. Going through bytes also lets both addresses be
  // unaligned.
  for (int32_t i = 0; i < count; ++i) std::memmove(d + 2 * i, s + 2 * i, 2);
}

void LB_MOVE_MEMORY_LARGE_32(const void* source, void* destination, int32_t count) {
  const char* s = static_cast<const char*>(source);
  char* d = static_cast<char*>(destination);
  for (int32_t i = 0; i < count; ++i) std::memmove(d + 4 * i, s + 4 * i, 4);
}

void LB_FILL_BYTE(void* address, int16_t count, uint8_t byte) {
  // The cast to uint16_t gives negative counts their unsigned meaning: -1 fills 65,535 bytes.
  std::memset(address, byte, static_cast<uint16_t>(count));
}

void LB_FILL_LARGE_16(void* address, int32_t count, int16_t value) {
  char* d = static_cast<char*>(address);
  // memcpy stores the value without requiring the address to be aligned for 16-bit access.
  for (int32_t i = 0; i < count; ++i) std::memcpy(d + 2 * i, &value, 2);
}

void LB_FILL_LARGE_32(void* address, int32_t count, int32_t value) {
  char* d = static_cast<char*>(address);
  for (int32_t i = 0; i < count; ++i) std::memcpy(d + 4 * i, &value, 4);
}

void LB_FILL(void* address, int16_t element_length, int16_t count, int16_t kind) {
  // The four-blank default serves the byte kinds too, because they use only the low byte of the
  // value, 0x20.
  LB_FILL(address, element_length, count, kind, (kind == 2 || kind == 3) ? 0 : 0x20202020);
}

void LB_FILL(void* address, int16_t element_length, int16_t count, int16_t kind, int32_t value) {
  // This also keeps negative numbers away from the size_t casts below. The element length must be
  // at least 1 even for kinds 1 to 3, which do not otherwise use it.
  if (element_length < 1 || count < 1) return;
  switch (kind) {
    case 1: std::memset(address, value & 0xFF, static_cast<size_t>(count)); break;
    case 2: LB_FILL_LARGE_16(address, count, static_cast<int16_t>(value)); break;
    case 3: LB_FILL_LARGE_32(address, count, value); break;
    case 7:
    case 8:
      // Both factors are widened before multiplying, so the product is formed in size_t.
      std::memset(address, value & 0xFF, static_cast<size_t>(element_length) * static_cast<size_t>(count));
      break;
    default: break;
  }
}

int16_t LB_MEMSORT1(void* base, int16_t record_length, int16_t record_count, int16_t key_offset,
                    int16_t key_length) {
  // The limit is the size of the work buffer below, which holds one whole record. Both must change
  // together.
  if (record_length > 4096) return -1;
  // A key outside the record would be read past the last record.
  if (key_offset < 0 || key_length < 0 || key_offset + key_length > record_length) return -1;
  if (record_length < 1 || record_count < 2) return 0;
  char* b = static_cast<char*>(base);
  char work[4096];
  size_t rl = static_cast<size_t>(record_length);
  size_t kl = static_cast<size_t>(key_length < 0 ? 0 : key_length);
  // Each pass finds the largest key in records 0 to end and swaps that record into place end, so
  // the sorted part grows from the back. Keys compare as unsigned bytes.
  for (int end = record_count - 1; end >= 1; --end) {
    std::memcpy(work, b, rl);
    int chosen = 0;
    for (int r = 1; r <= end; ++r) {
      // With >= the last of several equal keys is chosen. Equal records can still change order
      // through the swap: keys 2, 1a, 1b end as 1b, 1a, 2.
      if (std::memcmp(b + r * rl + key_offset, work + key_offset, kl) >= 0) {
        std::memcpy(work, b + r * rl, rl);
        chosen = r;
      }
    }
    std::memcpy(b + chosen * rl, b + end * rl, rl);
    std::memcpy(b + end * rl, work, rl);
  }
  return 0;
}

// -------------------------------------------------------------- characters

void LB_ASCII_EBCDIC(char* text, int16_t length) {
  // Without the cast to uint8_t a byte above 127 could be a negative index on platforms where char
  // is signed.
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(kAsciiToEbcdic[static_cast<uint8_t>(text[i])]);
}

void LB_EBCDIC_ASCII(char* text, int16_t length) {
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(kEbcdicToAscii[static_cast<uint8_t>(text[i])]);
}

void LB_7_BIT(char* text, int16_t length) {
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(text[i] & 0x7F);
}

void LB_TRANSLATE_STRING(char* text, int16_t length, const char* from, const char* to, int16_t pairs) {
  uint8_t map[256];
  // The map starts as the identity, so bytes not named in from stay as they are.
  for (int i = 0; i < 256; ++i) map[i] = static_cast<uint8_t>(i);
  // If a byte occurs twice in from, the later pair wins. Because the map is complete before the
  // text is touched, each byte is translated once: from "ab" to "ba" swaps the two letters instead
  // of making them equal.
  for (int p = 0; p < pairs; ++p) map[static_cast<uint8_t>(from[p])] = static_cast<uint8_t>(to[p]);
  for (int i = 0; i < length; ++i) text[i] = static_cast<char>(map[static_cast<uint8_t>(text[i])]);
}

void LB_SHIFTSTRING(char* text, int16_t length, int16_t direction) {
  // Only LB_OMIT measures the text here. Other negative lengths are not terminator codes in this
  // routine and change nothing.
  int n = length == LB_OMIT ? static_cast<int>(std::strlen(text)) : length;
  bool to_lower = (direction & 1) != 0;
  for (int i = 0; i < n; ++i) text[i] = to_lower ? lower(text[i]) : upper(text[i]);
}

void LB_FILTER_NON_ASCII(char* text, int16_t length, char replacement, const char* exceptions,
                         int16_t exceptions_length) {
  // The exceptions count only when their length is passed explicitly. With the length omitted the
  // list is ignored, even if the pointer is set.
  bool use_exc = exceptions != nullptr && exceptions_length != LB_OMIT && exceptions_length > 0;
  for (int i = 0; i < length; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    // 32 to 126 are the printable ASCII characters, blank included.
    if (c >= 32 && c <= 126) continue;
    if (use_exc && std::memchr(exceptions, c, static_cast<size_t>(exceptions_length)) != nullptr) continue;
    text[i] = replacement;
  }
}

int16_t LB_BIT(void* address, int16_t bit_number, int16_t new_value) {
  if (bit_number < 0) return 0;
  uint8_t* b = static_cast<uint8_t*>(address) + bit_number / 8;
  // Bits are numbered from the top of each byte: bit 10 lies in byte 1 under mask 0x80 >> 2 =
  // 0x20.
  uint8_t m = static_cast<uint8_t>(0x80 >> (bit_number % 8));
  if (new_value != LB_OMIT) {
    if (new_value == 0) *b = static_cast<uint8_t>(*b & ~m);
    else *b = static_cast<uint8_t>(*b | m);
  }
  // The byte is read again after any change, so the result is the new state of the bit and not the
  // earlier one.
  return (*b & m) ? 1 : 0;
}

// ---------------------------------------------------- trimming and searching

int16_t LB_FIND_LENGTH(const char* text, int16_t length, char pad) {
  if (length == 0) return 0;
  // The end is found first and the padding is then taken off backwards: "ab  " gives 2, and a text
  // made up of padding gives 0.
  int n = term_len(text, length);
  while (n > 0 && text[n - 1] == pad) --n;
  return static_cast<int16_t>(n);
}

void LB_REMOVE_LEADING(char* text, int16_t length, int16_t mode, char remove, char fill) {
  if (mode < 0 || mode > 2 || length == 0) return;
  int n = term_len(text, length);
  int f = 0;
  while (f < n && text[f] == remove) ++f;
  // A text consisting only of the character to remove is left as it is in every mode, without any
  // fill.
  if (f == n) return;
  // Squeezing starts behind the leading run, which mode 1 keeps. With '.' removed and blank fill,
  // "..a.b" becomes "a.b  " in mode 0, "..ab " in mode 1 and "ab   " in mode 2.
  if (mode == 1 || mode == 2) {
    int w = f;
    for (int r = f; r < n; ++r)
      if (text[r] != remove) text[w++] = text[r];
    for (; w < n; ++w) text[w] = fill;
  }
  // For mode 2 this runs after the squeeze. The offset f is still right then, because the squeeze
  // did not touch the leading run.
  if ((mode == 0 || mode == 2) && f > 0) {
    std::memmove(text, text + f, static_cast<size_t>(n - f));
    for (int w = n - f; w < n; ++w) text[w] = fill;
  }
}

void LB_STRIP(char* text, int16_t* length, const char* drop, int16_t drop_count, int16_t fill) {
  int n = length ? *length : static_cast<int>(std::strlen(text));
  if (n <= 0 || drop_count <= 0) return;
  int w = 0;
  // The write index cannot pass the read index, so the text is compacted in place.
  for (int r = 0; r < n; ++r)
    if (std::memchr(drop, text[r], static_cast<size_t>(drop_count)) == nullptr) text[w++] = text[r];
  if (length) *length = static_cast<int16_t>(w);
  // With a fill, the freed bytes are overwritten up to the old end and no zero byte is written. A
  // text measured by its zero byte still has that byte at n.
  if (fill != LB_OMIT) {
    for (int i = w; i < n; ++i) text[i] = static_cast<char>(fill);
  } else if (length == nullptr) {
    text[w] = 0;
  }
}

char* LB_SCAN_UNTILX(int16_t* status, const char* text, char c) {
  const char* p = text;
  while (*p != 0 && *p != c) ++p;
  // Status 0 means the character was found. When it is not, the result points at the zero byte.
  // Searching for the zero byte itself counts as found.
  if (status) *status = (*p == c) ? 0 : 1;
  return const_cast<char*>(p);
}

char* LB_SCAN_WHILEX(int16_t* status, const char* text, char c) {
  const char* p = text;
  while (*p != 0 && *p == c) ++p;
  // Status 1 means the text ended before a different character appeared.
  if (status) *status = (*p == 0) ? 1 : 0;
  return const_cast<char*>(p);
}

int16_t LB_FIND_STRING(char* text, int16_t length, const char* pattern, int16_t pattern_length, int16_t case_mode,
                       int16_t extract) {
  if (text == nullptr || pattern == nullptr || length == 0 || pattern_length == 0) return -1;
  // Any negative extract passes this test, because it carries the overwrite character as its
  // negated code.
  if (case_mode < 0 || case_mode > 1 || extract > 1) return -1;
  int n = term_len(text, length);
  int pn = term_len(pattern, pattern_length);
  if (n == 0 || pn == 0) return -1;
  int at = find_at(text, n, pattern, pn, case_mode == 1);
  if (at < 0) return -1;
  if (extract == 1) {
    // The characters after it and the text's terminator move over it.
    std::memmove(text + at, text + at + pn, static_cast<size_t>(n - at - pn + 1));
  } else if (extract < 0) {
    // An extract of -42 puts '*' over each byte of the match, and the text keeps its length.
    std::memset(text + at, static_cast<char>(-extract), static_cast<size_t>(pn));
  }
  return static_cast<int16_t>(at);
}

void LB_SWAP_STRING(char* text, int16_t capacity, int16_t* length, const char* old_string, int16_t old_length,
                    const char* new_string, int16_t new_length, int16_t max_replacements, int16_t options,
                    char fill) {
  // With a fixed length the text keeps len bytes: growth pushes characters off the end and
  // shrinking adds fill. Otherwise len follows each replacement, up to the capacity.
  bool fixed = (options & 2) != 0;
  bool nocase = (options & 1) != 0;
  int cap = capacity < 0 ? 0 : capacity;
  bool counted_zero = false;
  int len;
  if (length != nullptr) {
    len = *length;
  } else {
    len = static_cast<int>(std::strlen(text));
    if (!fixed) {
      // The zero byte is counted as part of the text so that it travels with the tail whenever a
      // replacement moves it.
      len += 1;
      counted_zero = true;
    }
  }
  if (len > cap) len = cap;
  if (len < 0) len = 0;
  int olen = old_length == LB_OMIT || old_length < 0 ? static_cast<int>(std::strlen(old_string)) : old_length;
  int nlen = 0;
  if (new_string != nullptr)
    nlen = new_length == LB_OMIT || new_length < 0 ? static_cast<int>(std::strlen(new_string)) : new_length;
  // 32,767 stands for no limit when the count is omitted or negative. An explicit 0 returns with
  // nothing changed.
  int max = max_replacements == LB_OMIT || max_replacements < 0 ? 32767 : max_replacements;
  if (max == 0) return;
  // The search covers the text without a counted zero byte.
  int pos = 0;
  bool cut = false;
  for (int done = 0; done < max && !cut; ++done) {
    // The body is recomputed on each pass because a replacement may have changed len.
    int body = counted_zero ? len - 1 : len;
    int at;
    // An empty old string matches at the current position, so the new text is inserted again and
    // again, each copy after the last: "ab" with a maximum of 2 turns "x" into "ababx".
    if (olen == 0) {
      at = pos <= body ? pos : -1;
    } else {
      int rel = pos <= body ? find_at(text + pos, body - pos, old_string, olen, nocase) : -1;
      at = rel < 0 ? -1 : pos + rel;
    }
    if (at < 0) break;
    if (fixed) {
      int rest = len - at;
      if (nlen > rest) nlen = rest;  // and stays cut
      int old_end = at + olen;
      int tail = len - old_end;
      int tail_to = at + nlen;
      // The tail is limited to the room left behind the new text. For a fixed "abcabc" with "a"
      // replaced by "XY", 4 of the 5 tail bytes survive the first pass, giving "XYbcab", and the
      // second pass gives "XYbcXY".
      int movable = len - tail_to < tail ? len - tail_to : tail;
      if (movable > 0) std::memmove(text + tail_to, text + old_end, static_cast<size_t>(movable));
      if (nlen > 0) std::memcpy(text + at, new_string, static_cast<size_t>(nlen));
      for (int i = tail_to + (movable > 0 ? movable : 0); i < len; ++i) text[i] = fill;
      pos = at + nlen;
    } else {
      cut = !splice(text, len, cap, at, olen, new_string, nlen);
      // The search resumes after the inserted text, so replacing "a" by "aa" does not find its own
      // output.
      pos = at + nlen;
    }
    if (olen == 0 && nlen == 0) break;  // nothing would ever change
  }
  // The cut may have dropped the counted zero byte, so the last byte kept is given up to end the
  // text.
  if (cut && counted_zero && len > 0) text[len - 1] = 0;
  if (length != nullptr) *length = static_cast<int16_t>(len);
}

int16_t LB_WILDCARD(const char* name, int16_t name_length, const char* pattern, int16_t pattern_length,
                    int16_t case_flag) {
  // The 200-byte limit matches the local arrays. Longer input counts as no match, which is 0; a
  // match is -1.
  if (name_length < 0 || pattern_length < 0 || name_length > 200 || pattern_length > 200) return 0;
  char nm[200], pt[200], work[200];
  std::memcpy(nm, name, static_cast<size_t>(name_length));
  std::memcpy(pt, pattern, static_cast<size_t>(pattern_length));
  if (case_flag == -1) {
    // Folding is done on the local copies, so the caller's name and pattern stay unchanged.
    for (int i = 0; i < name_length; ++i) nm[i] = upper(nm[i]);
    for (int i = 0; i < pattern_length; ++i) pt[i] = upper(pt[i]);
  }
  if (name_length == pattern_length && std::memcmp(nm, pt, static_cast<size_t>(name_length)) == 0) return -1;
  bool star = std::memchr(pt, '*', static_cast<size_t>(pattern_length)) != nullptr;
  if (!star && name_length != pattern_length) return 0;
  // The pattern is laid out in work, one character for each position of the name. Positions it
  // does not reach stay blank, so they agree only with blanks in the name, such as trailing
  // padding.
  std::memset(work, ' ', sizeof work);
  int ni = 0;
  for (int pi = 0; pi < pattern_length; ++pi) {
    char c = pt[pi];
    if (c != '*') {
      // A pattern that needs more characters than the name has cannot match.
      if (ni >= name_length) return 0;
      work[ni++] = c;
      continue;
    }
    int run = pi + 1;
    int run_end = run;
    while (run_end < pattern_length && pt[run_end] != '*' && pt[run_end] != '?') ++run_end;
    int rl = run_end - run;
    if (rl == 0) {
      while (ni < name_length) work[ni++] = '*';
      continue;
    }
    // The star covers positions until the literal run behind it is found. The run itself is
    // written by the next turns of the outer loop. For "REPORT" and "R*RT" the run is found at
    // offset 4 and work becomes "R***RT".
    while (true) {
      if (ni + rl > name_length) return 0;
      if (std::memcmp(nm + ni, pt + run, static_cast<size_t>(rl)) == 0) break;
      work[ni++] = '*';
    }
  }
  for (int i = 0; i < name_length; ++i) {
    if (work[i] == '?' || work[i] == '*') continue;
    if (work[i] != nm[i]) return 0;
  }
  return -1;
}

// --------------------------------------------------------- template fillers

char* LB_REPLACEX(char* tmpl, const char* replacement, int16_t max_length, int16_t replacement_char,
                  char alignment, char mask, char fill, int16_t field_count) {
  char one[1];
  const char* repl;
  int rlen;
  // A single replacement character takes precedence over a replacement text when both are given.
  if (replacement_char != LB_OMIT) {
    one[0] = static_cast<char>(replacement_char);
    repl = one;
    rlen = 1;
  } else if (replacement != nullptr) {
    repl = replacement;
    rlen = static_cast<int>(std::strlen(replacement));
  } else {
    repl = nullptr;
    rlen = 0;
  }
  // An empty or absent replacement becomes one fill character, so the field is blanked instead of
  // leaving its mask characters visible.
  if (rlen == 0) {
    one[0] = fill;
    repl = one;
    rlen = 1;
  }
  char* cur = tmpl;
  // A negative count is not decremented, so the loop then ends only through the return at the end
  // of the template. A count of 0 returns the template's start unchanged.
  for (int left = field_count; left != 0; left = left > 0 ? left - 1 : left) {
    char* start = cur;
    while (*start != 0 && *start != mask) ++start;
    if (*start == 0) return cur;
    char* end = start;
    int width = 0;
    // A single other character directly before a mask character belongs to the field as a
    // separator. With mask '#', "##/##" is one field with a width of 4 that spans 5 bytes. Two
    // separators in a row end the field.
    while (*end != 0 && (*end == mask || end[1] == mask)) {
      if (*end == mask) ++width;
      ++end;
    }
    // The width counts mask positions only. The text placed is the shortest of the width,
    // max_length and the replacement, so a longer replacement loses its end.
    int n = width;
    if (max_length != LB_OMIT && max_length >= 0 && n > max_length) n = max_length;
    if (n > rlen) n = rlen;
    char* p = start;
    for (int i = 0; i < n; ++i) {
      if (*p != mask) ++p;  // a separator keeps its place
      *p++ = repl[i];
    }
    // Whatever lies behind the placed text is filled, separators included: in "##/##", "1225"
    // gives "12/25", "123" gives "12/3 " and "1" leaves no slash.
    for (; p < end; ++p) *p = fill;
    int fw = static_cast<int>(end - start);
    // Alignment works on the finished field and treats fill characters at either edge as free
    // space, even those that came from the replacement. A field of nothing but fill has lead equal
    // to fw and is not shifted.
    int lead = 0, trail = 0;
    while (lead < fw && start[lead] == fill) ++lead;
    while (trail < fw - lead && start[fw - 1 - trail] == fill) ++trail;
    int shift = 0;  // positive: to the right
    if (lead < fw) {
      if (alignment == 'L') shift = -lead;
      else if (alignment == 'R') shift = trail;
      else if (alignment == 'C' && trail != lead && trail != lead + 1) {
        // Example: "ab" in a field of 5 has lead 0 and trail 3, so it moves right by 1. With lead
        // 1 and trail 0 the half would be 0, and the minimum of 1 moves the content left.
        int half = (trail > lead ? trail - lead : lead - trail) / 2;
        if (trail > lead) shift = half;
        else shift = -(half < 1 ? 1 : half);
      }
    }
    if (shift != 0) {
      int content = fw - lead - trail;
      // The old and new places can overlap, so the content moves in one memmove and the fill
      // around it is written afterwards.
      std::memmove(start + lead + shift, start + lead, static_cast<size_t>(content));
      for (int i = 0; i < fw; ++i)
        if (i < lead + shift || i >= lead + shift + content) start[i] = fill;
    }
    cur = end;
  }
  return cur;
}

char* LB_REPLACE(char* tmpl, const char* replacement, int16_t max_length, int16_t replacement_char, char alignment,
                 char mask, char fill, int16_t field_count) {
  return LB_REPLACEX(tmpl, replacement, max_length, replacement_char, alignment, mask, fill, field_count);
}

namespace {
// The external form of an internal name of `bytes` bytes, blank-padded to the
// 12-word form; nothing when the platform refuses it.
int external_name(const uint8_t* internal, int bytes, char* out) {
  uint8_t old[24];
  // Callers pass 24, 6 or 8 bytes. Shorter names leave the rest blank, and more than 24 would
  // overrun the array.
  std::memset(old, ' ', sizeof old);
  std::memcpy(old, internal, static_cast<size_t>(bytes));
  int16_t len = 0;
  // The limit of 47 must stay within the caller's buffer, which is 64 bytes in LB_VMASK_OUT.
  if (OLDFILENAME_TO_FILENAME_(old, out, 47, &len) != 0) return 0;
  return len;
}
}  // namespace

void LB_VMASK_OUT(char* text, int16_t capacity, int16_t* length, const void* value, int16_t value_length,
                  char marker) {
  int cap = capacity < 0 ? 0 : capacity;
  // Without a length the zero byte is included in len, so the splice below carries it along with
  // the tail.
  int len = length ? *length : static_cast<int>(std::strlen(text)) + 1;
  if (len > cap) len = cap;
  // The position in this list is the case number in the switch below, so the two must be kept in
  // step. The closing '>' is part of each name, which keeps "INT16>" from matching "INT16U>".
  static const char* const kNames[] = {"INT8>", "INT16>", "INT16U>", "INT32>", "FNAME>",
                                       "PNAME3>", "PNAME4>", "USERID>", "VDATA>"};
  const uint8_t* v = static_cast<const uint8_t*>(value);
  for (int p = 0; p < len && text[p] != 0;) {
    if (!(text[p] == '<' || (p + 1 < len && text[p + 1] == marker))) {
      ++p;
      continue;
    }
    int which = -1;
    int name_len = 0;
    for (int k = 0; k < 9; ++k) {
      int nl = static_cast<int>(std::strlen(kNames[k]));
      // The length test comes first so that the comparison does not read beyond the text when a
      // placeholder is broken off at its end.
      if (p + 2 + nl <= len && std::memcmp(text + p + 2, kNames[k], static_cast<size_t>(nl)) == 0) {
        which = k;
        name_len = nl;
        break;
      }
    }
    if (which < 0) {
      p += 2;
      continue;
    }
    char buf[64];
    const char* src = buf;
    int vlen = 0;
    switch (which) {
      // LB_NUMOUT returns the position after its last character, so subtracting buf gives the
      // length of the number.
      case 0: vlen = static_cast<int>(LB_NUMOUT(buf, v[0], 10, -1) - buf); break;
      case 1: {
        int16_t x;
        // The value arrives as an untyped address that may be unaligned, so it is copied into a
        // typed variable before use.
        std::memcpy(&x, v, 2);
        vlen = static_cast<int>(LB_NUMOUT(buf, x, 10, -1, LB_OMIT, 1) - buf);
        break;
      }
      case 2: {
        uint16_t x;
        std::memcpy(&x, v, 2);
        vlen = static_cast<int>(LB_NUMOUT(buf, x, 10, -1) - buf);
        break;
      }
      case 3: {
        int32_t x;
        std::memcpy(&x, v, 4);
        vlen = static_cast<int>(LB_NUMOUT(buf, x, 10, -1, LB_OMIT, 1) - buf);
        break;
      }
      case 4: vlen = external_name(v, 24, buf); break;
      case 5: vlen = external_name(v, 6, buf); break;
      case 6: vlen = external_name(v, 8, buf); break;
      case 7: {
        // The two bytes are written as two numbers joined by a dot: 8 and 255 give "8.255". The
        // second number continues where the first one ended.
        char* e = LB_NUMOUT(buf, v[0], 10, -1);
        *e++ = '.';
        e = LB_NUMOUT(e, v[1], 10, -1);
        vlen = static_cast<int>(e - buf);
        break;
      }
      default:
        // This text is used straight from the caller's memory and does not pass through buf, so
        // its length is not bound to 64 bytes. Only this kind looks at value_length.
        src = reinterpret_cast<const char*>(v);
        vlen = value_length == LB_OMIT || value_length < 0 ? static_cast<int>(std::strlen(src)) : value_length;
        break;
    }
    // The two opening characters are counted with the name: "<?INT16>" is 2 + 6 = 8 bytes.
    int plen = 2 + name_len;
    // The value's text is cut so that the whole text still fits the area.
    int room = cap - (len - plen);
    // Example: "n=<?INT16>" with its zero byte has len 11. In an area of 12 the room is 12 - (11 -
    // 8) = 9, so a longer value is cut there and the zero byte survives.
    if (vlen > room) vlen = room < 0 ? 0 : room;
    splice(text, len, cap, p, plen, src, vlen);
    // One call fills one placeholder. A text with several needs one call for each value, in the
    // order of the placeholders.
    break;
  }
  if (length) *length = static_cast<int16_t>(len);
}
