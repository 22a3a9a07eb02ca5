// AMS: a growable array of separately allocated elements addressed by a
// 32-bit index. Element and slot memory come from XMEM.
#pragma once

#include <cstdint>

struct AMS {
  int32_t capacity;
  int32_t count;
  int32_t peak;
  int16_t free_memory_option;  // -1: a released element's block goes back to the pool
  int16_t abend_option;        // -1: out of memory or a double allocation ends the process
  int16_t transient_option;    // -1: element blocks are transient
  int16_t holes;               // -1 once an element was released while others remained
  int32_t first_index;         // 0, or 1
  // Per slot: above 0 the element's address; below 0 a kept free block
  // (its address negated); 0 empty.
  intptr_t* slots;
};

// Option bits of LB_AMS_INIT.
constexpr int16_t AMS_FIRST_INDEX_1 = 1;
constexpr int16_t AMS_NO_ABEND = 2;
constexpr int16_t AMS_FREE_MEMORY = 4;
constexpr int16_t AMS_TRANSIENT = 8;

void LB_AMS_INIT(AMS& array, int16_t options = 0);
// index -1: the first free slot (from the first index once elements were
// released, else from the count); -2: the first free slot at or above the
// count; 0 or more: that slot.
int16_t LB_AMS_ALLOCATE(AMS& array, int32_t& index, int32_t size, void*& address);
void LB_AMS_DEALLOCATE(AMS& array, int32_t index);
void LB_AMS_DEALLOCATE_ALL(AMS& array);
int16_t LB_AMS_REALLOCATE(AMS& array, int32_t& index, int32_t size, void*& address);
void LB_AMS_RELEASE(AMS& array);
// The element at the index; nullptr when the slot holds none or lies outside.
inline void* LB_AMS_ADDRESS(const AMS& array, int32_t index) {
  if (index < array.first_index || index >= array.capacity || array.slots[index] <= 0) return nullptr;
  return reinterpret_cast<void*>(array.slots[index]);
}
int16_t LB_AMS_ADDRESS_CHECK(const AMS& array, int32_t index, void*& address);
int16_t LB_AMS_GET_NEXT_ELEMENT(const AMS& array, int32_t& index, void*& address);
int16_t LB_AMS_GET_PREV_ELEMENT(const AMS& array, int32_t& index, void*& address);
void LB_AMS_INFO(const AMS& array, int32_t* count = nullptr, int32_t* peak = nullptr);
int32_t LB_AMS_INFO_MAX_COUNT(const AMS& array);
int16_t LB_AMS_UT_EXTEND_ARRAY(AMS& array, int32_t index);
