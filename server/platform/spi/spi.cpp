// Token buffers of the programmatic interface (SPI) and of events (EMS).
#include "platform/spi/spi.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"

namespace {

// Builds and reads token buffers whose whole state lives in their own header, so calls share
// nothing but the buffer. SSINIT must format it first; puts then append at the used length, and
// gets search through find_token, which walks with SPI_NEXT_TOKEN. The read position at offset 12
// and the list scope at offset 52 steer those searches, and gets move them. The integer and map
// calls convert their values and go through the same token format.
constexpr int16_t kMarker = -28;
constexpr int kTokenHead = 18;  // code, SSID, length

// 0x0202013B has type 0x0202, so its length is 2; 0x01FF0064 gives 0xFF, a length set by the
// caller.
int value_length_of(uint32_t code) { return static_cast<int>((code >> 16) & 0xFF); }

void put_ssid(char* p, const SSID& s) {
  std::memcpy(p, s.owner, 8);
  be_put_i16(p, 8, s.number);
  be_put_i16(p, 10, s.version);
}

SSID get_ssid(const char* p) {
  SSID s;
  std::memcpy(s.owner, p, 8);
  s.number = be_get_i16(p, 8);
  s.version = be_get_i16(p, 10);
  return s;
}

// The version is left out, so a token put under another version of the same subsystem still
// matches.
bool same_ssid(const SSID& a, const SSID& b) {
  return std::memcmp(a.owner, b.owner, 8) == 0 && a.number == b.number;
}

bool formatted(const char* b) { return b != nullptr && be_get_i16(b, 0) == kMarker; }

// The end-list token shares the list type and must be excluded, or it would raise the nesting
// level instead of lowering it.
bool is_list(uint32_t code) { return (code >> 16) == SPI_LIST_TYPE && code != TKN_END_LIST; }

// The index-th token of that code among the tokens of the list the reads are
// in, lists nested in it included (index 0: the next one from the read
// position); *after is the offset behind it. The list ends at its end-list
// token; a list never ended runs to the end of the buffer.
bool find_token(const char* b, uint32_t code, int16_t index, const SSID* ssid, SPI_TOKEN& t, int32_t* after) {
  int32_t used = be_get_i32(b, 8);
  int32_t scope = be_get_i32(b, 52);
  // A scope of 0, as after SSINIT or a reset, falls back to the first token behind the header.
  int32_t off = index == 0 ? be_get_i32(b, 12) : (scope >= SPI_HEADER_LENGTH ? scope : SPI_HEADER_LENGTH);
  int16_t seen = 0;
  int level = 0;
  while (SPI_NEXT_TOKEN(b, used, &off, t)) {
    if (t.code == TKN_END_LIST) {
      if (level == 0) return false;  // the end of the list the reads are in
      --level;
      continue;
    }
    // seen rises only for a token whose code and SSID match, and not at all for index 0, which
    // takes the first match.
    if (t.code == code && (ssid == nullptr || same_ssid(*ssid, t.ssid)) &&
        (index == 0 || ++seen == index)) {
      *after = off;
      return true;
    }
    // Reached only by tokens that were not the one sought; the level keeps a nested list's end
    // from being taken for the end of the scope.
    if (is_list(t.code)) ++level;
  }
  return false;
}

}  // namespace

// Blank padding matters because same_ssid compares all eight bytes: "JQS" gets five blanks, a
// longer owner is cut to eight characters, and a null one is all blanks.
SSID SSID_MAKE(const char* owner, int16_t number, int16_t version) {
  SSID s;
  std::memset(s.owner, ' ', 8);
  size_t n = owner ? std::min<size_t>(std::strlen(owner), 8) : 0;
  if (n) std::memcpy(s.owner, owner, n);
  s.number = number;
  s.version = version;
  return s;
}

int16_t SSINIT(char* b, int32_t buffer_length, const SSID& ssid, int16_t header_type, int16_t command,
               int16_t object_type, int16_t max_field_version, int16_t max_responses, int16_t server_version,
               int16_t checksum) {
  if (b == nullptr) return SPI_MISSING_PARAM;
  if (buffer_length < SPI_HEADER_LENGTH || buffer_length > 0x7FFF) return SPI_BAD_PARAM;
  // This also sets the event number (42) and the list scope (52) to 0, which no put below does.
  // Bytes behind the header stay as they were.
  std::memset(b, 0, SPI_HEADER_LENGTH);
  be_put_i16(b, 0, kMarker);
  be_put_i16(b, 2, SPI_HEADER_LENGTH);
  be_put_i32(b, 4, buffer_length);
  be_put_i32(b, 8, SPI_HEADER_LENGTH);
  be_put_i32(b, 12, SPI_HEADER_LENGTH);
  put_ssid(b + 16, ssid);
  be_put_i16(b, 28, header_type);
  be_put_i16(b, 30, command);
  be_put_i16(b, 32, object_type);
  be_put_i16(b, 34, max_field_version);
  be_put_i16(b, 36, max_responses);
  be_put_i16(b, 38, server_version);
  be_put_i16(b, 40, checksum);
  be_put_i64(b, 44, PLAT_NOW_US());
  return SPI_OK;
}

int16_t SPI_BUFFER_FORMATTED(const char* b) { return formatted(b) ? -1 : 0; }

// Walks the tokens and demands that they end exactly at the used length. One ten-byte token gives
// 56 + 28 = 84; a token running past the used length stops the walk early, and a missing pad byte
// makes it overshoot, so both fail.
bool SPI_BUFFER_VALID(const char* b, int32_t length) {
  if (b == nullptr || length < SPI_HEADER_LENGTH || !formatted(b)) return false;
  if (be_get_i16(b, 2) != SPI_HEADER_LENGTH) return false;
  int32_t used = be_get_i32(b, 8);
  if (used < SPI_HEADER_LENGTH || used > length || used > be_get_i32(b, 4)) return false;
  int32_t off = 0;
  SPI_TOKEN t;
  while (SPI_NEXT_TOKEN(b, used, &off, t)) {
  }
  return off == used;
}

bool SPI_NEXT_TOKEN(const char* b, int32_t buffer_length, int32_t* offset, SPI_TOKEN& t) {
  if (!formatted(b) || buffer_length < SPI_HEADER_LENGTH) return false;
  int32_t used = std::min(be_get_i32(b, 8), buffer_length);
  int32_t at = *offset < SPI_HEADER_LENGTH ? SPI_HEADER_LENGTH : *offset;
  // Moved even when no token follows, so that a buffer with only a header ends its walk at 56,
  // equal to its used length.
  if (*offset < SPI_HEADER_LENGTH) *offset = SPI_HEADER_LENGTH;
  if (at + kTokenHead > used) return false;
  int16_t len = be_get_i16(b, static_cast<size_t>(at) + 16);
  if (len < 0 || at + kTokenHead + len > used) return false;
  t.code = be_get_u32(b, static_cast<size_t>(at));
  t.ssid = get_ssid(b + at + 4);
  t.length = len;
  // Points into the buffer, so it holds only as long as the buffer is unchanged.
  t.value = b + at + kTokenHead;
  *offset = at + kTokenHead + len + (len & 1);
  return true;
}

int16_t SSPUTTKN(char* b, uint32_t code, const void* value, int16_t count, const SSID* ssid) {
  if (!formatted(b)) return SPI_BAD_BUFFER;
  if (code == TKN_RESET_BUFFER) {
    be_put_i32(b, 12, SPI_HEADER_LENGTH);
    be_put_i32(b, 52, 0);
    return SPI_OK;
  }
  if (code == TKN_BUFFER_LENGTH) {
    if (value == nullptr) return SPI_MISSING_PARAM;
    // Read unsigned, so a room of 40000 does not turn negative.
    int32_t room = be_get_u16(value, 0);
    if (room < be_get_i32(b, 8) || room < SPI_HEADER_LENGTH) return SPI_BAD_PARAM;
    be_put_i32(b, 4, room);
    return SPI_OK;
  }
  int len = value_length_of(code);
  // count matters only for variable-length types; a fixed type ignores it.
  if (len == 0xFF) len = count;
  if (len < 0 || len > 0x7FFF) return SPI_BAD_PARAM;
  if (len > 0 && value == nullptr) return SPI_MISSING_PARAM;
  int32_t used = be_get_i32(b, 8);
  int32_t room = be_get_i32(b, 4);
  int32_t need = kTokenHead + len + (len & 1);
  // Checked before anything is written, so a full buffer stays as it was. With 96 bytes of room, a
  // ten-byte value takes 28 and leaves 84 used; a second would need 112.
  if (used + need > room) return SPI_BUFFER_FULL;
  char* p = b + used;
  be_put_u32(p, 0, code);
  put_ssid(p + 4, ssid ? *ssid : get_ssid(b + 16));
  be_put_i16(p, 16, static_cast<int16_t>(len));
  if (len) std::memcpy(p + kTokenHead, value, static_cast<size_t>(len));
  if (len & 1) p[kTokenHead + len] = 0;
  be_put_i32(b, 8, used + need);
  return SPI_OK;
}

// Narrows the value to the type's length, dropping higher bytes. Variable-length types are
// refused, since they give no integer size.
int16_t SSPUTTKN_INT(char* b, uint32_t code, int64_t value, const SSID* ssid) {
  char v[8];
  int len = value_length_of(code);
  switch (len) {
    case 1: v[0] = static_cast<char>(value); break;
    case 2: be_put_i16(v, 0, static_cast<int16_t>(value)); break;
    case 4: be_put_i32(v, 0, static_cast<int32_t>(value)); break;
    case 8: be_put_i64(v, 0, value); break;
    default: return SPI_BAD_PARAM;
  }
  return SSPUTTKN(b, code, v, static_cast<int16_t>(len), ssid);
}

int16_t SSGETTKN(char* b, uint32_t code, void* value, int16_t max_length, int16_t index, int16_t* count,
                 const SSID* ssid) {
  if (!formatted(b)) return SPI_BAD_BUFFER;
  if (index < 0) return SPI_BAD_PARAM;
  if (code == TKN_USED_LENGTH) {
    int32_t used = be_get_i32(b, 8);
    if (value && max_length >= 2) be_put_u16(value, 0, static_cast<uint16_t>(used));
    if (count) *count = 2;
    return SPI_OK;
  }
  SPI_TOKEN t;
  int32_t after = 0;
  if (!find_token(b, code, index, ssid, t, &after)) return SPI_TOKEN_NOT_FOUND;
  // The copy is cut to max_length, but *count reports the full length, so a caller can tell that
  // it was cut.
  int16_t n = std::min(t.length, max_length);
  if (value && n > 0) std::memcpy(value, t.value, static_cast<size_t>(n));
  if (count) *count = t.length;
  // Index 0 moves the read position on (the position is the caller's
  // buffer state, as with the reset token); a list token enters the list.
  if (index == 0) be_put_i32(b, 12, after);
  // Entering a list moves the read position for any index, so that a following get with index 0
  // starts at the list's first token.
  if (is_list(code)) {
    be_put_i32(b, 12, after);
    be_put_i32(b, 52, after);
  }
  return SPI_OK;
}

int16_t SSGETTKN_INT(char* b, uint32_t code, int64_t* value, int16_t index, const SSID* ssid) {
  char v[8] = {};
  int16_t n = 0;
  int16_t e = SSGETTKN(b, code, v, sizeof v, index, &n, ssid);
  if (e != SPI_OK) return e;
  int64_t out;
  // n is the full value length, so a value longer than eight bytes is refused here. With index 0
  // the read position has moved by then.
  switch (n) {
    case 1: out = static_cast<signed char>(v[0]); break;
    case 2: out = code == TKN_USED_LENGTH ? be_get_u16(v, 0) : be_get_i16(v, 0); break;
    case 4: out = be_get_i32(v, 0); break;
    case 8: out = be_get_i64(v, 0); break;
    default: return SPI_BAD_PARAM;
  }
  if (value) *value = out;
  return SPI_OK;
}

int16_t SSNULL(const SPI_MAP& map, void* structure) {
  if (structure == nullptr) return SPI_MISSING_PARAM;
  if (map.length < 0) return SPI_BAD_PARAM;
  auto* p = static_cast<uint8_t*>(structure);
  std::memset(p, 0, static_cast<size_t>(map.length));
  for (int16_t i = 0; i < map.field_count; ++i) {
    const SPI_MAP_FIELD& f = map.fields[i];
    // A bad field ends the fill with the earlier fields already set.
    if (f.offset < 0 || f.length < 0 || f.offset + f.length > map.length) return SPI_BAD_PARAM;
    std::memset(p + f.offset, f.null_byte, static_cast<size_t>(f.length));
  }
  return SPI_OK;
}

int16_t SSPUT(char* b, const SPI_MAP& map, const void* structure, const SSID* ssid) {
  if (!formatted(b)) return SPI_BAD_BUFFER;
  if (structure == nullptr) return SPI_MISSING_PARAM;
  // Two bytes are kept back for the version, so the token value still fits an int16 length: a
  // 12-byte map makes a 14-byte value.
  if ((map.token >> 16) != SPI_MAP_TYPE || map.length < 0 || map.length > 0x7FFF - 2) return SPI_BAD_PARAM;
  std::vector<char> v(static_cast<size_t>(map.length) + 2);
  be_put_i16(v.data(), 0, map.version);
  std::memcpy(v.data() + 2, structure, static_cast<size_t>(map.length));
  return SSPUTTKN(b, map.token, v.data(), static_cast<int16_t>(v.size()), ssid);
}

int16_t SSGET(char* b, const SPI_MAP& map, void* structure, int16_t index, int16_t* version, const SSID* ssid) {
  if (!formatted(b)) return SPI_BAD_BUFFER;
  if (structure == nullptr) return SPI_MISSING_PARAM;
  if (index < 0 || (map.token >> 16) != SPI_MAP_TYPE) return SPI_BAD_PARAM;
  SPI_TOKEN t;
  int32_t after = 0;
  if (!find_token(b, map.token, index, ssid, t, &after)) return SPI_TOKEN_NOT_FOUND;
  if (t.length < 2) return SPI_BAD_BUFFER;
  // Nulls first, then copies over them: a 6-byte structure read through a 12-byte map leaves bytes
  // 6 to 11 at their null values. This also rejects a negative map length before it is used below.
  int16_t e = SSNULL(map, structure);
  if (e != SPI_OK) return e;
  int16_t n = std::min<int16_t>(static_cast<int16_t>(t.length - 2), map.length);
  std::memcpy(structure, t.value + 2, static_cast<size_t>(n));
  if (version) *version = be_get_i16(t.value, 0);
  if (index == 0) be_put_i32(b, 12, after);
  return SPI_OK;
}

// The error list is nested in a data list, hence the two end tokens. The complete reply takes 180
// bytes, header included.
int16_t SSPUT_ERROR_REPLY(char* buffer, int32_t buffer_length, const SSID& ssid, int16_t command,
                          int16_t object_type, int16_t err) {
  SSINIT(buffer, buffer_length, ssid, 1, command, object_type);
  SSPUTTKN_INT(buffer, TKN_RETCODE, 0);
  SSPUTTKN(buffer, TKN_DATA_LIST);
  SSPUTTKN(buffer, TKN_ERROR_LIST);
  char e[14];
  std::memcpy(e, ssid.owner, 8);
  be_put_i16(e, 8, ssid.number);
  be_put_i16(e, 10, ssid.version);
  be_put_i16(e, 12, err);
  SSPUTTKN(buffer, TKN_ERROR, e, 14);
  SSPUTTKN(buffer, TKN_END_LIST);
  SSPUTTKN(buffer, TKN_END_LIST);
  return err;
}
