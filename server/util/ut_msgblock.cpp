// Message-block chains (MSG_BLOCK): typed entries of different lengths packed
// into as few inter-process messages as possible.
#include "util/ut_msgblock.h"

#include "platform/base/bigendian.h"
#include "runtime/lb_xmem.h"
#include "util/ut_log.h"

#include <cstdio>
#include <cstring>

// Queues blocks of entries for a sender and lets the receiver step through one block at a time.
// The control must be initialised before entries are loaded, because loading relies on its
// capacity and its empty queue. Loading appends to the newest block in the queue, and taking a
// block fills in its length and last-block flag, so a batch should be loaded completely before its
// blocks are taken. Unloading needs just the block and a position kept by the caller.
void UT_MSG_BLOCK_INIT(MSG_BLOCK& control, int16_t code, int32_t identifier, int32_t block_size) {
  std::memset(&control, 0, sizeof control);
  LB_MQUEUE_INIT(control.blocks, -1);
  control.code = code;
  control.identifier = identifier;
  if (block_size < UT_MSG_BLOCK_HEADER + 16) block_size = UT_MSG_BLOCK_SIZE_DEFAULT;
  // The message length word is 16 bits.
  if (block_size > 65535) block_size = 65535;
  control.block_size = block_size;
  // Two bytes less than the room after the 14-byte header: a 32000-byte block holds 31984 bytes of
  // entries, so its message is at most 31998 bytes.
  control.capacity = block_size - 16;
  control.current = nullptr;
}

int16_t UT_MSG_BLOCK_LOAD(MSG_BLOCK& control, int16_t type, const void* data, int16_t length) {
  // Checking against an empty block here means the entry is sure to fit once a new block is
  // started below. With 32000-byte blocks the longest data is 31976 bytes.
  if (length < 0 || UT_MSG_BLOCK_ENTRY_LENGTH(length) > control.capacity) {
    char text[120];
    std::snprintf(text, sizeof text, "MSG BLOCK: entry of type %d with %d data bytes refused (capacity %d)", type,
                  length, static_cast<int>(control.capacity));
    UT_LOG_EVENT(text);
    return 0;
  }
  int32_t L = UT_MSG_BLOCK_ENTRY_LENGTH(length);
  // Entries are not split: when the rest of the current block is too small it stays unused, and a
  // new block is queued behind it.
  if (control.current == nullptr || be_get_u16(control.current, 12) + L > control.capacity) {
    auto* b = static_cast<uint8_t*>(LB_XMEM_GET_TRANSIENT(control.block_size));
    std::memset(b, 0, UT_MSG_BLOCK_HEADER);
    be_put_i16(b, 0, UT_MSG_BLOCK_MSGNO);
    be_put_i16(b, 2, control.code);
    be_put_i32(b, 8, control.identifier);
    be_put_u16(b, 12, 0);
    // The queue holds the block from here on; current is a second pointer to its newest block, not
    // a separate owner.
    LB_MQUEUE_PUSH(control.blocks, b);
    control.current = b;
  }
  uint8_t* b = control.current;
  uint16_t used = be_get_u16(b, 12);
  uint8_t* e = b + UT_MSG_BLOCK_HEADER + used;
  std::memset(e, 0, 8);
  be_put_i16(e, 2, type);
  be_put_i16(e, 4, length);
  if (length > 0) std::memcpy(e + 6, data, static_cast<size_t>(length));
  be_put_i16(e, 0, static_cast<int16_t>(L));
  be_put_u16(b, 12, static_cast<uint16_t>(used + L));
  return -1;
}

int16_t UT_MSG_BLOCK_READ(MSG_BLOCK& control, void*& block) {
  void* p = nullptr;
  if (!LB_MQUEUE_PULL(control.blocks, p)) return 0;
  auto* b = static_cast<uint8_t*>(p);
  // An empty queue after the pull makes this the last block. The caller now owns it, so current is
  // cleared and a later load starts a new block instead of writing into this one.
  if (LB_MQUEUE_INFO_QLEN(control.blocks) == 0) {
    be_put_i16(b, 6, -1);
    control.current = nullptr;
  } else {
    be_put_i16(b, 6, 0);
  }
  be_put_u16(b, 4, static_cast<uint16_t>(be_get_u16(b, 12) + UT_MSG_BLOCK_HEADER));
  block = b;
  return -1;
}

namespace {

int16_t damaged(const char* what, int32_t position) {
  char text[120];
  std::snprintf(text, sizeof text, "MSG BLOCK: damaged block (%s at entry offset %d), walk ended", what,
                static_cast<int>(position));
  UT_LOG_EVENT(text);
  return 0;
}

}  // namespace

int16_t UT_MSG_BLOCK_UNLOAD(const void* block, int32_t& position, const uint8_t*& data, int16_t* type,
                            int16_t* length, int32_t available) {
  const auto* b = static_cast<const uint8_t*>(block);
  if (available >= 0 && available < UT_MSG_BLOCK_HEADER) return position < 0 ? 0 : damaged("short header", 0);
  int32_t used = be_get_u16(b, 12);
  if (available < 0) {
    int32_t msg_len = be_get_u16(b, 4);
    // A block not yet taken has length 0: it is still in its sender's memory.
    available = msg_len != 0 ? msg_len : UT_MSG_BLOCK_HEADER + used;
  }
  // Reaching the bytes used is the normal end of the walk, so it is not logged.
  if (position < 0 || position >= used) return 0;
  if (UT_MSG_BLOCK_HEADER + used > available) return damaged("bytes used past the message", position);
  if (position + 8 > used) return damaged("entry header past bytes used", position);
  const uint8_t* e = b + UT_MSG_BLOCK_HEADER + position;
  int32_t L = be_get_i16(e, 0);
  int32_t d = be_get_i16(e, 4);
  if (L < 8) return damaged("entry length below 8", position);
  if (position + L > used) return damaged("entry past bytes used", position);
  if (d < 0 || 6 + d > L) return damaged("data length past its entry", position);
  data = e + 6;
  // The position moves only after the checks above, so a damaged entry leaves it, and the outputs,
  // unchanged.
  position += L;
  if (type) *type = be_get_i16(e, 2);
  if (length) *length = static_cast<int16_t>(d);
  return -1;
}

// Frees only blocks still queued; those already taken remain the caller's. Code, identifier and
// capacity are kept, so loading can start again without another initialisation.
void UT_MSG_BLOCK_RELEASE(MSG_BLOCK& control) {
  void* p = nullptr;
  while (LB_MQUEUE_PULL(control.blocks, p)) LB_XMEM_PUT(p);
  LB_MQUEUE_RELEASE(control.blocks);
  LB_MQUEUE_INIT(control.blocks, -1);
  control.current = nullptr;
}
