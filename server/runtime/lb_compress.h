// Type-1 compression (for texts with many blanks, zeros and decimal numbers),
// the one-byte XOR checksum, and printable text of a byte block.
//
// State flag: 1 the data is in type-1 form, anything else plain.
#pragma once

#include "runtime/lb_base.h"

#include <cstdint>

// Compresses length bytes of data: with an output area (which must hold
// length bytes) the result goes there and the data stays; without, in place.
// When the result is not shorter the data stays plain (flag 0).
void LB_COMPRESS_TYPE_1(int16_t& state, int16_t& length, char* data, int16_t* out_length = nullptr,
                        char* out = nullptr);
// Expands type-1 data. capacity: the bytes the result may take (of the output
// area when one is given, else of the data's own area; in place at most
// 32,767). -1, or 0 when the data is not valid type-1 form or its expansion
// does not fit the capacity; then nothing of the caller's changes, apart from
// output-area bytes past what the output length reports.
int16_t LB_DECOMPRESS(int16_t& state, int16_t& length, char* data, int16_t capacity, int16_t* out_length = nullptr,
                      char* out = nullptr);
// The exclusive or of all bytes (0 for an empty block).
int16_t LB_COMPUTE_CHECKSUM(const void* data, int16_t length);
// Bytes 32 to 126 as they are, others as "<nnn>" (decimal) or "<%hXX>"
// (base 16). room LB_OMIT: every input fits. -1 when all was written, 0 when
// the room ran out (out_length tells how much was written).
int16_t LB_EXPAND_DATA(const char* data, int16_t length, int16_t base, int16_t room, char* out,
                       int16_t& out_length);
