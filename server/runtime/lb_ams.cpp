// AMS: a growable array of separately allocated elements addressed by a 32-bit
// index.
#include "runtime/lb_ams.h"

#include "runtime/lb_base.h"
#include "runtime/lb_xmem.h"

#include <cstring>

namespace {
// The bounds are tested before the slot is read. A kept free block (negative slot) does not count
// as an element.
bool holds(const AMS& a, int32_t i) { return i >= a.first_index && i < a.capacity && a.slots[i] > 0; }
// Drops the sign of a kept block, so live and kept slots both give a usable address.
void* as_addr(intptr_t v) { return reinterpret_cast<void*>(v < 0 ? -v : v); }
}  // namespace

// Takes no memory: the slots come with the first allocation. Calling it on an array in use would
// lose track of its blocks.
void LB_AMS_INIT(AMS& array, int16_t options) {
  std::memset(&array, 0, sizeof array);
  array.first_index = (options & AMS_FIRST_INDEX_1) ? 1 : 0;
  array.abend_option = (options & AMS_NO_ABEND) ? 0 : -1;
  array.free_memory_option = (options & AMS_FREE_MEMORY) ? -1 : 0;
  array.transient_option = (options & AMS_TRANSIENT) ? -1 : 0;
}

// Makes the index valid by at least doubling the slots; -1 also when it already was. Only the slot
// table moves, so element addresses stay good across growth.
int16_t LB_AMS_UT_EXTEND_ARRAY(AMS& array, int32_t index) {
  if (index < array.capacity) return -1;
  int64_t cap = int64_t{2} * array.capacity;
  if (int64_t{index} + 1 > cap) cap = int64_t{index} + 1;
  if (cap < 7) cap = 7;
  // Rounds up to the next higher multiple of 4: an empty array asked for index 0 goes 1, 7, 8
  // slots, and a full one of 8 goes 16, 20.
  cap = (cap / 4) * 4 + 4;
  int64_t bytes = cap * static_cast<int64_t>(sizeof(intptr_t));
  // The size is worked out in 64 bits because XMEM takes an int32_t length.
  if (bytes > INT32_MAX - 64) {
    if (array.abend_option) LB_FATAL_RULE("CAN'T ALLOCATE VIRTUAL MEMORY");
    return 0;
  }
  void* mem = nullptr;
  // The old table is given up only after the new one is filled, so a failure here leaves the array
  // as it was.
  if (!LB_XMEM_GET_FULL(static_cast<int32_t>(bytes), mem, array.abend_option, 0)) return 0;
  intptr_t* slots = static_cast<intptr_t*>(mem);
  if (array.capacity > 0) std::memcpy(slots, array.slots, sizeof(intptr_t) * static_cast<size_t>(array.capacity));
  // New slots must be 0, since any other value would be taken for an address.
  std::memset(slots + array.capacity, 0, sizeof(intptr_t) * static_cast<size_t>(cap - array.capacity));
  LB_XMEM_PUT(array.slots);
  array.slots = slots;
  array.capacity = static_cast<int32_t>(cap);
  return -1;
}

// Finds or checks the slot, grows the table if needed, then reuses the slot's kept block or gets a
// new one. index and address are set to the element only on success.
int16_t LB_AMS_ALLOCATE(AMS& array, int32_t& index, int32_t size, void*& address) {
  address = nullptr;
  if (array.capacity == 0 && !LB_AMS_UT_EXTEND_ARRAY(array, array.first_index)) return 0;
  int32_t i = index;
  if (i < 0) {
    // With elements 0 to 2 and 1 released, the count is 2: index -1 searches from 0 and gives 1,
    // while -2 starts at 2, which is taken, and gives 3.
    int32_t start = (i == -1 && array.holes) ? array.first_index
                                             : (array.count > array.first_index ? array.count : array.first_index);
    i = start;
    while (i < array.capacity && array.slots[i] > 0) ++i;
  }
  // Reached only by an explicit index 0 in an array that starts at 1.
  if (i < array.first_index) {
    if (array.abend_option) LB_FATAL_RULE("lb_ams_allocate : element already allocated");
    return 0;
  }
  if (i >= array.capacity && !LB_AMS_UT_EXTEND_ARRAY(array, i)) return 0;
  intptr_t slot = array.slots[i];
  if (slot > 0) {
    if (array.abend_option) LB_FATAL_RULE("lb_ams_allocate : element already allocated");
    return 0;
  }
  void* mem = nullptr;
  // A kept block is used again when it is long enough, with its old bytes still in it; a shorter
  // one goes back to the pool.
  if (slot < 0) {
    void* kept = as_addr(slot);
    if (LB_XMEM_BLOCK_LENGTH(kept) >= size) {
      mem = kept;
    } else {
      LB_XMEM_PUT(kept);
    }
    // Cleared before the new block is requested, so that a failed request leaves an empty slot and
    // not the address of a returned block.
    array.slots[i] = 0;
  }
  if (mem == nullptr) {
    // An element always has an address, even of 0 bytes.
    if (!LB_XMEM_GET_FULL(size > 0 ? size : 1, mem, array.abend_option, array.transient_option)) return 0;
  }
  array.slots[i] = reinterpret_cast<intptr_t>(mem);
  array.count++;
  if (array.count > array.peak) array.peak = array.count;
  index = i;
  address = mem;
  return -1;
}

// An index without an element ends the process whatever the abend option says.
void LB_AMS_DEALLOCATE(AMS& array, int32_t index) {
  if (!holds(array, index)) LB_FATAL_RULE("lb_ams_deallocate : element not allocated");
  array.count--;
  // Stays set even after the gaps are filled, until the array is empty; then a search from the
  // count starts at the first index anyway.
  array.holes = array.count > 0 ? -1 : 0;
  if (array.free_memory_option) {
    LB_XMEM_PUT(as_addr(array.slots[index]));
    array.slots[index] = 0;
  } else {
    // The negated address marks the slot free but keeps the block for the next allocation there.
    array.slots[index] = -array.slots[index];
  }
}

void LB_AMS_DEALLOCATE_ALL(AMS& array) {
  for (int32_t i = array.first_index; i < array.capacity; ++i)
    if (array.slots[i] > 0) LB_AMS_DEALLOCATE(array, i);
}

// Keeps the element in place if its block is long enough. Otherwise the element is released and
// allocated anew at the same index without copying its contents, and if that fails it is gone. An
// index without an element is simply allocated.
int16_t LB_AMS_REALLOCATE(AMS& array, int32_t& index, int32_t size, void*& address) {
  if (holds(array, index)) {
    void* cur = as_addr(array.slots[index]);
    if (LB_XMEM_BLOCK_LENGTH(cur) >= size) {
      address = cur;
      return -1;
    }
    LB_AMS_DEALLOCATE(array, index);
  }
  return LB_AMS_ALLOCATE(array, index, size, address);
}

void LB_AMS_RELEASE(AMS& array) {
  // Returns kept blocks as well as live ones. The options and first index survive, so the array
  // can be filled again without LB_AMS_INIT.
  for (int32_t i = 0; i < array.capacity; ++i)
    if (array.slots[i] != 0) LB_XMEM_PUT(as_addr(array.slots[i]));
  LB_XMEM_PUT(array.slots);
  array.slots = nullptr;
  array.capacity = array.count = array.peak = 0;
  array.holes = 0;
}

int16_t LB_AMS_ADDRESS_CHECK(const AMS& array, int32_t index, void*& address) {
  address = LB_AMS_ADDRESS(array, index);
  return address ? -1 : 0;
}

// Start with index -1 and pass the returned index back in. Only the number is carried between
// calls, so the current element may be released during the walk. At the end the index is left
// unchanged.
int16_t LB_AMS_GET_NEXT_ELEMENT(const AMS& array, int32_t& index, void*& address) {
  address = nullptr;
  if (index < -1) return 0;
  for (int32_t i = index + 1 < array.first_index ? array.first_index : index + 1; i < array.capacity; ++i) {
    if (array.slots[i] > 0) {
      index = i;
      address = as_addr(array.slots[i]);
      return -1;
    }
  }
  return 0;
}

int16_t LB_AMS_GET_PREV_ELEMENT(const AMS& array, int32_t& index, void*& address) {
  address = nullptr;
  if (index < -1) return 0;
  // Here -1 means start from the top; an index beyond the table is pulled back to the last slot.
  int32_t i = index == -1 ? array.capacity - 1 : index - 1;
  if (i >= array.capacity) i = array.capacity - 1;
  for (; i >= array.first_index; --i) {
    if (array.slots[i] > 0) {
      index = i;
      address = as_addr(array.slots[i]);
      return -1;
    }
  }
  return 0;
}

void LB_AMS_INFO(const AMS& array, int32_t* count, int32_t* peak) {
  if (count) *count = array.count;
  if (peak) *peak = array.peak;
}

// The highest index the table has room for, not a number of elements: 7 for 8 slots, -1 before the
// first allocation.
int32_t LB_AMS_INFO_MAX_COUNT(const AMS& array) { return array.capacity - 1; }
