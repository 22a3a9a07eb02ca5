// Packed frames: a long frame whose runs of zero bytes (the unused rows of a
// fixed layout) go as counts. A packed frame is
//   PLAT_FRAME_PACKED, u32 length of the frame it stands for, then pieces
//   {u16 zero bytes, u16 bytes as they are, those bytes} up to that length.
// Only the sender chooses to pack, and only where that saves a quarter of the
// frame; the receiver gives every frame to its reader as it was sent.
#include <cstring>
#include <vector>

#include "platform/ipc/socket_parts.h"

namespace socket_parts {

namespace {

constexpr size_t PACKED_HDR = 5;

uint64_t word_at(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void put_u16(std::vector<char>& out, size_t at, size_t v) {
  out[at] = static_cast<char>(v >> 8);
  out[at + 1] = static_cast<char>(v);
}

size_t u16_at(const char* p) {
  return (static_cast<size_t>(static_cast<uint8_t>(p[0])) << 8) | static_cast<uint8_t>(p[1]);
}

// One unpacking buffer for the process, taken as the batch buffers are: a
// reader that runs while another holds it gets one of its own.
struct UNPACK_BUF {
  std::vector<char> data;
  bool busy = false;
};

}  // namespace

bool pack_frame(const char* b, size_t n, std::vector<char>& out) {
  if (n < PACK_MIN || n > static_cast<size_t>(PLAT_FRAME_MAX) || static_cast<uint8_t>(b[0]) == PLAT_FRAME_PACKED)
    return false;
  const size_t most = n - n / 4;
  out.resize(most);
  out[0] = static_cast<char>(PLAT_FRAME_PACKED);
  out[1] = static_cast<char>(n >> 24);
  out[2] = static_cast<char>(n >> 16);
  out[3] = static_cast<char>(n >> 8);
  out[4] = static_cast<char>(n);
  size_t o = PACKED_HDR, pos = 0;
  while (pos < n) {
    size_t z = pos;
    while (z + 8 <= n && word_at(b + z) == 0) z += 8;
    while (z < n && b[z] == 0) ++z;
    // Bytes as they are up to the next two zero words (a shorter run of
    // zeros costs more as a piece than as it is).
    size_t p = z;
    while (p + 16 <= n && !(word_at(b + p) == 0 && word_at(b + p + 8) == 0)) p += 8;
    if (p + 16 > n) p = n;
    const size_t lit = p - z;
    if (o + 4 + lit > most) return false;
    put_u16(out, o, z - pos);
    put_u16(out, o + 2, lit);
    std::memcpy(out.data() + o + 4, b + z, lit);
    o += 4 + lit;
    pos = p;
  }
  out.resize(o);
  return true;
}

UNPACK_LEASE::UNPACK_LEASE() {
  static UNPACK_BUF shared;
  own_ = shared.busy;
  auto* u = own_ ? new UNPACK_BUF : &shared;
  u->busy = true;
  buf_ = u;
}

UNPACK_LEASE::~UNPACK_LEASE() {
  auto* u = static_cast<UNPACK_BUF*>(buf_);
  u->busy = false;
  if (own_) delete u;
}

char* UNPACK_LEASE::unpack(const char* b, size_t n, size_t* out_n) {
  auto& data = static_cast<UNPACK_BUF*>(buf_)->data;
  if (n < PACKED_HDR || static_cast<uint8_t>(b[0]) != PLAT_FRAME_PACKED) return nullptr;
  const size_t len = (static_cast<size_t>(static_cast<uint8_t>(b[1])) << 24) |
                     (static_cast<size_t>(static_cast<uint8_t>(b[2])) << 16) |
                     (static_cast<size_t>(static_cast<uint8_t>(b[3])) << 8) | static_cast<uint8_t>(b[4]);
  if (len == 0 || len > static_cast<size_t>(PLAT_FRAME_MAX)) return nullptr;
  if (data.size() < len) data.resize(static_cast<size_t>(PLAT_FRAME_MAX));
  size_t i = PACKED_HDR, o = 0;
  while (o < len) {
    if (n - i < 4) return nullptr;
    const size_t zeros = u16_at(b + i), lit = u16_at(b + i + 2);
    i += 4;
    if (zeros > len - o || lit > len - o - zeros || lit > n - i) return nullptr;
    std::memset(data.data() + o, 0, zeros);
    std::memcpy(data.data() + o + zeros, b + i, lit);
    o += zeros + lit;
    i += lit;
  }
  // Nothing may follow, and the frame inside is one of the plain kinds.
  if (i != n) return nullptr;
  const auto kind = static_cast<uint8_t>(data[0]);
  if (kind == PLAT_FRAME_PACKED || kind == PLAT_FRAME_BUNDLE) return nullptr;
  *out_n = len;
  return data.data();
}

}  // namespace socket_parts
