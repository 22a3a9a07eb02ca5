// FARRAY: records findable by a byte-string key, at most one per key. Each
// record sits in a slot of an element array; a separate index holds the
// slot numbers in ascending key order. Keys compare as unsigned bytes from
// the left; of two keys whose common part is equal the shorter is the
// smaller.
#pragma once
#include "runtime/lb_ams.h"

#include <cstdint>

struct FARRAY {
  int16_t key_offset;
  int16_t key_length_rule;  // < 0: every key has its magnitude; >= 0: offset of the record's int16 key length
  int16_t record_length;    // > 0: records are copied into pool blocks of this size; else the caller's are kept
  int32_t record_count;
  int32_t index_capacity;   // grows by 128
  int32_t* index;           // nullptr until the first record
  AMS elements;             // per record: its address and when it was added
  int64_t created;          // Julian timestamp of the last initialisation
};

struct FARRAY_ELEMENT {
  void* record;
  int64_t added;
};

void UT_FARRAY_INIT(FARRAY& array, int16_t key_length_rule, int16_t key_offset, int16_t record_length);
int16_t UT_FARRAY_ADD(FARRAY& array, const void* record, void*& stored);
int16_t UT_FARRAY_SEARCH(FARRAY& array, const void* key, int16_t key_length, void*& record);
int16_t UT_FARRAY_DELETE(FARRAY& array, const void* key, int16_t key_length);
int16_t UT_FARRAY_GET_NEXT_ELEMENT(FARRAY& array, int32_t& position, void*& record);
void UT_FARRAY_RELEASE(FARRAY& array);

int16_t UT_FARRAY_UT_BSEARCH(FARRAY& array, const void* key, int16_t key_length, int32_t& position);
int16_t UT_FARRAY_UT_MATCH(FARRAY& array, int32_t position, const void* key, int16_t key_length, int16_t& order);
void* UT_FARRAY_UT_RECORD_ADDRESS(FARRAY& array, int32_t position);
