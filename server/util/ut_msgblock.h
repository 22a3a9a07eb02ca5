// Message-block chains (MSG_BLOCK): typed entries of different lengths packed
// into as few inter-process messages as possible.
//
// Block (big-endian, crosses processes):
//   0 int16  44               2 int16  message code
//   4 uint16 message length = bytes used + 14 (0 until taken)
//   6 int16  last-block flag (-1 last of the batch, 0 others)
//   8 int32  identifier      12 uint16 bytes used by entries
//  14 entries back to back
// Entry: int16 length L (data length + 8, rounded up to even), int16 type,
// int16 data length d, d bytes of data, 2 or 3 spare bytes.
#pragma once
#include "runtime/lb_queue.h"

#include <cstdint>

constexpr int16_t UT_MSG_BLOCK_MSGNO = 44;
constexpr int32_t UT_MSG_BLOCK_HEADER = 14;
constexpr int32_t UT_MSG_BLOCK_SIZE_DEFAULT = 32000;  // the $RECEIVE read size
constexpr int32_t UT_MSG_BLOCK_SIZE_LARGE = 57344;    // with D47-OR-LATER

struct MSG_BLOCK {
  MQUEUE blocks;          // filled blocks not yet taken, oldest first
  int16_t code;
  int32_t identifier;
  int32_t block_size;
  int32_t capacity;       // block size - 16
  uint8_t* current;       // the block entries go into, or nullptr
};

// The entry length of a data length.
constexpr int32_t UT_MSG_BLOCK_ENTRY_LENGTH(int32_t data_length) { return (data_length + 9) & ~1; }

// block_size: the receiver's read size (UT_MSG_BLOCK_SIZE_DEFAULT or _LARGE).
void UT_MSG_BLOCK_INIT(MSG_BLOCK& control, int16_t code, int32_t identifier,
                       int32_t block_size = UT_MSG_BLOCK_SIZE_DEFAULT);

// Appends one entry. -1 loaded; 0 refused and logged (a negative length, or
// an entry that would not fit into an empty block): nothing is written.
int16_t UT_MSG_BLOCK_LOAD(MSG_BLOCK& control, int16_t type, const void* data, int16_t length);

// -1 with the oldest queued block (now the caller's, an XMEM block to be
// returned with LB_XMEM_PUT); 0 when no block is queued. The block's first
// be_get_u16(block, 4) bytes are the message.
int16_t UT_MSG_BLOCK_READ(MSG_BLOCK& control, void*& block);

// Walks the entries of one block from position 0. -1 with the next entry
// (data points into the block; type and length written when given), 0 when
// no entry follows. available: the bytes of the block that may be read (the
// length of the message received; -1: the block's own message length, or
// only its header words when that is 0). A damaged block (an entry length
// below 8 or past the bytes used, a data length past its entry, bytes used
// past what is available) ends the walk with 0 and is logged; nothing past
// the bytes used is read.
int16_t UT_MSG_BLOCK_UNLOAD(const void* block, int32_t& position, const uint8_t*& data, int16_t* type = nullptr,
                            int16_t* length = nullptr, int32_t available = -1);

// Returns every queued block to the pool and empties the chain.
void UT_MSG_BLOCK_RELEASE(MSG_BLOCK& control);
