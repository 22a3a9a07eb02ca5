// Type-2 packing of history records (TYPE_2_DATA): items that begin with a
// control byte kind * 64 + count (1..63).
//   kind 0: the count's bytes follow literally
//   kind 1: count zero bytes          kind 2: count blanks
//   kind 3: one byte follows; count copies of it
// No header and no terminator: whoever stores the packed form keeps its
// length. The packed form of L bytes is at most L + ceil(L / 62) bytes.
#pragma once
#include <cstdint>

// The most bytes packing L bytes can take.
constexpr int32_t UT_TYPE_2_MAX_PACKED(int32_t length) { return length + (length + 61) / 62; }

// Packs source_length bytes into output, never past maximum bytes. When the
// maximum is too small the packing stops at the last whole step that fits;
// output_length covers what was written, which unpacks to a prefix of the
// source.
void UT_TYPE_2_COMPRESS(const void* source, int16_t source_length, void* output, int16_t maximum,
                        int16_t& output_length);

// Unpacks source_length bytes of items into output, never past maximum
// bytes. It stops before an item that would pass the maximum and before a
// damaged item (a run item of count 0, or an item whose bytes lie past the
// end of the source); output_length is the bytes produced so far. With
// enough given (0 or more), it also stops after the item that brings the
// output to at least enough bytes: a reader that needs only the first bytes
// gets them whole, the item that reaches past them included.
void UT_TYPE_2_DECOMPRESS(const void* source, int16_t source_length, void* output, int16_t maximum,
                          int16_t& output_length, int16_t enough = -1);

// The round-trip self-test of the TEST run mode: -1 when the seven cases
// pass, else 0 (the number of the first failing case in failed_case).
int16_t UT_TEST_TYPE_2_COMPRESS(int16_t* failed_case = nullptr);
