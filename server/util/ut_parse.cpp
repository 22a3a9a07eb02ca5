// Reading fixed-position ASCII request fields, NFD text, and the small
// conversions and memory routines the utilities share.
#include "util/ut_parse.h"

#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {

// An optional sign and at most 5 digits whose magnitude is at most 65,535;
// the value is kept in 16 bits. Returns the position after the number, or
// nullptr when there is none.
const char* read_num16(const char* p, const char* end, int16_t& value) {
  bool neg = false;
  if (p < end && (*p == '-' || *p == '+')) {
    neg = *p == '-';
    ++p;
  }
  int32_t v = 0;
  int n = 0;
  // Stops after five digits and leaves a sixth unread, so "123456" gives 12345 with the returned
  // position at the "6".
  while (p < end && n < 5 && *p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    ++p;
    ++n;
  }
  if (n == 0 || v > 65535) return nullptr;
  // Values above 32767 wrap to negative: 65535 is stored as -1, the same as the text "-1". On
  // failure the value is not written.
  value = static_cast<int16_t>(static_cast<uint16_t>(neg ? -v : v));
  return p;
}

const char* skip_blanks(const char* p, const char* end) {
  while (p < end && *p == ' ') ++p;
  return p;
}

// The first 9 characters at most, ended at a zero byte.
int16_t first9(const char* text, int16_t length) {
  int16_t n = length < 0 ? 0 : (length > 9 ? 9 : length);
  for (int16_t i = 0; i < n; ++i) {
    if (text[i] == 0) return i;
  }
  return n;
}

}  // namespace

// Accepts digits only, with no sign or blanks; empty text gives 0. Returns 0 for success and 1 for
// failure, unlike the -1/0 of the input routines below.
int16_t UT_H16IN(const char* text, int16_t length, int16_t& value) {
  int i = 0;
  while (i < length && text[i] == '0') ++i;
  int32_t v = 0;
  for (; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 1;
    v = v * 10 + (text[i] - '0');
    // Testing inside the loop keeps the sum far from overflowing 32 bits, however long the text
    // is.
    if (v > 65535) return 1;
  }
  value = static_cast<int16_t>(static_cast<uint16_t>(v));
  return 0;
}

int16_t UT_H32IN(const char* text, int16_t length, int32_t& value) {
  int i = 0;
  while (i < length && text[i] == '0') ++i;
  // Nine digits after the leading zeros reach at most 999,999,999, which fits in 32 bits, so the
  // loop needs no range check. Any ten-digit number is refused, even 1000000000.
  if (length - i > 9) return 1;
  int32_t v = 0;
  for (; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 1;
    v = v * 10 + (text[i] - '0');
  }
  value = v;
  return 0;
}

int16_t UT_INPUT_CPU(const char* text, int16_t length, int16_t& cpu) {
  const char* end = text + first9(text, length);
  const char* p = skip_blanks(text, end);
  int16_t v = 0;
  p = read_num16(p, end, v);
  if (!p) return 0;
  p = skip_blanks(p, end);
  // A comma after the number marks a cpu,pin pair, which is not a lone cpu: "3" gives 3, while
  // "3,17" returns 0.
  if (p < end && *p == ',') return 0;
  cpu = v;
  return -1;
}

int16_t UT_INPUT_CPUPIN(const char* text, int16_t length, int16_t* cpu, int16_t* pin) {
  const char* end = text + first9(text, length);
  const char* p = skip_blanks(text, end);
  int16_t c = 0, q = 0;
  p = read_num16(p, end, c);
  if (!p) return 0;
  // Whatever single character follows the cpu is taken as the separator, then blanks are skipped:
  // "3, 17" gives 3 and 17.
  if (p < end) ++p;
  p = skip_blanks(p, end);
  if (!read_num16(p, end, q)) return 0;
  // Both numbers have been read by now, so a failure changes neither output. Either pointer may be
  // null.
  if (cpu) *cpu = c;
  if (pin) *pin = q;
  return -1;
}

int16_t UT_INPUT_FILE_NAME(const char* text, int16_t maximum_length, UT_FILE_NAME& result) {
  int16_t len = maximum_length < 0 ? 0 : maximum_length;
  while (len > 0 && text[len - 1] == ' ') --len;
  int16_t count = 0;
  int16_t err = FILENAME_SCAN_(text, len, &count);
  if (err != 0) return err;
  // Refuses a name of 48 characters or more before the copy. No zero byte is added, so the length
  // alone marks the end of the name.
  if (count >= 48) return FEBOUNDSERR;
  result.length = count;
  std::memcpy(result.name, text, static_cast<size_t>(count));
  return 0;
}

// Packs four letters into 3-bit codes, the first in the highest bits: "NUNU" gives 4, 6, 4, 6,
// which is octal 4646 or 2470. The text must have four readable characters. Use the result only
// when -1 is returned, as an unknown letter leaves the codes read before it.
int16_t UT_INPUT_SECURITY_STRING(const char* text, uint16_t& security) {
  security = 0;
  for (int i = 0; i < 4; ++i) {
    int code;
    switch (std::toupper(static_cast<unsigned char>(text[i]))) {
      case 'A': code = 0; break;
      case 'G': code = 1; break;
      case 'O': code = 2; break;
      case 'N': code = 4; break;
      case 'C': code = 5; break;
      case 'U': code = 6; break;
      case '-': code = 7; break;
      default: return 0;
    }
    security = static_cast<uint16_t>(security | (code << (9 - 3 * i)));
  }
  return -1;
}

void UT_INPUT_SUBVOLFILE(const char* text, int16_t length, UT_SUBVOLFILE& result) {
  // Blanks pad both names, so short or absent parts need no further work.
  std::memset(&result, ' ', sizeof result);
  int i = 0;
  int n = length < 0 ? 0 : length;
  int s = 0;
  while (i < n && text[i] != '.' && s < 8) result.subvolume[s++] = text[i++];
  if (i < n && text[i] == '.') ++i;
  for (int f = 0; f < 8 && i < n; ++f) result.file[f] = text[i++];
}

int16_t UT_INPUT_USER_ID(const char* text, int16_t length, uint16_t& user_id) {
  // Zero is also what "0,0" yields, so the return value, not the id, tells success from failure.
  user_id = 0;
  if (length >= 100 || length <= 0) return 0;
  // A leading letter selects the GROUP.USER form, which is upcased and looked up among the node's
  // users; other text is read as two numbers.
  if (std::isalpha(static_cast<unsigned char>(text[0]))) {
    std::string name(text, static_cast<size_t>(length));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (auto& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    for (const auto& u : NODE_CURRENT().users) {
      if (u.group_name + "." + u.user_name == name) {
        user_id = static_cast<uint16_t>(((u.group_id & 255) << 8) | (u.user_id & 255));
        return -1;
      }
    }
    return 0;
  }
  const char* p = text;
  const char* end = text + length;
  int16_t v[2] = {0, 0};
  for (int k = 0; k < 2; ++k) {
    while (p < end && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '+') ++p;
    const char* q = read_num16(p, end, v[k]);
    if (!q) return 0;
    if (q < end && *q >= '0' && *q <= '9') return 0;  // a sixth digit
    p = q;
    // Steps over the separator so that it is not read as a sign: "8-12" gives 8 and 12, hence 8 *
    // 256 + 12 = 2060.
    if (k == 0 && p < end) ++p;
  }
  user_id = static_cast<uint16_t>(((v[0] & 255) << 8) | (v[1] & 255));
  return -1;
}

namespace {

// Writes four bits per character, lowest digit last, by adding to '0'; digits 10 to 15 thus become
// ':' to '?', and hex 1A2F is written "1:2?". A short field loses the high digits. In a field
// longer than the most digits, the characters after them are left unchanged.
void nfd_out(uint64_t value, char* field, int16_t count, int16_t most) {
  if (count > most) count = most;
  for (int i = count - 1; i >= 0; --i) {
    field[i] = static_cast<char>('0' + (value & 15));
    value >>= 4;
  }
}

// Reverses the output form by keeping the low four bits of each character, with no check that it
// is a digit. An empty field gives 0.
uint64_t nfd_in(const char* field, int16_t length, int16_t most) {
  if (length > most) length = most;
  uint64_t v = 0;
  for (int i = 0; i < length; ++i) v = (v << 4) | (static_cast<unsigned char>(field[i]) & 15);
  return v;
}

}  // namespace

void UT_NFD_16OUT(int16_t value, char* field, int16_t count) { nfd_out(static_cast<uint16_t>(value), field, count, 4); }
void UT_NFD_32OUT(int32_t value, char* field, int16_t count) { nfd_out(static_cast<uint32_t>(value), field, count, 8); }
void UT_NFD_64OUT(int64_t value, char* field, int16_t count) { nfd_out(static_cast<uint64_t>(value), field, count, 16); }
void UT_NFD_16IN(const char* field, int16_t length, int16_t& value) {
  value = static_cast<int16_t>(nfd_in(field, length, 4));
}
void UT_NFD_32IN(const char* field, int16_t length, int32_t& value) {
  value = static_cast<int32_t>(nfd_in(field, length, 8));
}
void UT_NFD_64IN(const char* field, int16_t length, int64_t& value) {
  value = static_cast<int64_t>(nfd_in(field, length, 16));
}

int16_t UT_816(const void* two_bytes) {
  const auto* b = static_cast<const uint8_t*>(two_bytes);
  // Joining the bytes one by one gives the big-endian value on any host and at any alignment:
  // bytes 1 and 2 give 258.
  return static_cast<int16_t>((b[0] << 8) | b[1]);
}
int64_t UT_3264U(uint32_t value) { return static_cast<int64_t>(value); }
int64_t UT_INT32U_INT64(uint32_t value) { return static_cast<int64_t>(value); }
int32_t UT_6432L(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }
int16_t UT_ODD32(int16_t value) { return (value & 1) ? -1 : 0; }

void UT_MOVEMEM32(const void* source, void* destination, int32_t count) {
  const auto* s = static_cast<const uint8_t*>(source);
  auto* d = static_cast<uint8_t*>(destination);
  if (count <= 0 || s == d) return;
  // When the destination starts inside the source, pieces move from the top down; going upward
  // would overwrite source bytes not yet moved. For 100000 bytes, the last 65535 go first, then
  // the first 34465.
  if (d > s && d <= s + count) {
    int32_t left = count;
    while (left > 0) {
      int32_t piece = left > 65535 ? 65535 : left;
      left -= piece;
      std::memmove(d + left, s + left, static_cast<size_t>(piece));
    }
  } else {
    int32_t done = 0;
    while (done < count) {
      int32_t piece = count - done > 65535 ? 65535 : count - done;
      std::memmove(d + done, s + done, static_cast<size_t>(piece));
      done += piece;
    }
  }
}

// Selection sort, ascending by unsigned byte comparison: each pass swaps the largest remaining key
// to the end. Its time grows with the square of the number. Only pointers move, not the records.
void UT_MEMSORT2(void** pointers, int32_t number, int32_t key_offset, int16_t key_length) {
  auto key = [&](int32_t i) { return static_cast<const uint8_t*>(pointers[i]) + key_offset; };
  size_t kl = key_length > 0 ? static_cast<size_t>(key_length) : 0;
  for (int32_t n = number - 1; n >= 1; --n) {
    int32_t largest = 0;
    for (int32_t i = 1; i <= n; ++i) {
      // With a zero or negative key length all keys compare equal, so the last one is picked,
      // swapped with itself, and the order stays as it was.
      if (std::memcmp(key(i), key(largest), kl) >= 0) largest = i;
    }
    std::swap(pointers[n], pointers[largest]);
  }
}

void UT_AMS_SORT(AMS& array, int32_t key_offset, int16_t key_length) {
  std::vector<int32_t> places;
  std::vector<void*> ptrs;
  for (int32_t i = 0; i < array.capacity && static_cast<int32_t>(ptrs.size()) < array.count; ++i) {
    // Only slots above zero hold an element's address; their places are remembered beside the
    // pointers.
    if (array.slots[i] > 0) {
      places.push_back(i);
      ptrs.push_back(reinterpret_cast<void*>(array.slots[i]));
    }
  }
  UT_MEMSORT2(ptrs.data(), static_cast<int32_t>(ptrs.size()), key_offset, key_length);
  // Sorted pointers go back into the same occupied slots, so free slots stay free. An element may
  // now have a different index, so indexes saved before the sort no longer identify it.
  for (size_t k = 0; k < places.size(); ++k) array.slots[places[k]] = reinterpret_cast<intptr_t>(ptrs[k]);
}

void UT_AMS_DEALLOCATE_ALL(AMS& array) {
  // The index carries the walk from call to call, and each element found is released before the
  // next is sought.
  int32_t index = -1;
  void* address = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(array, index, address)) LB_AMS_DEALLOCATE(array, index);
}
