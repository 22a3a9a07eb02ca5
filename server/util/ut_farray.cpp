// FARRAY: records findable by a byte-string key, at most one per key.
#include "util/ut_farray.h"

#include "platform/time/time.h"
#include "runtime/lb_base.h"
#include "runtime/lb_xmem.h"

#include <cstring>

namespace {

// Stores records in element slots and finds them through an index of slot numbers sorted by key.
// Adding, searching and deleting share one binary search, which yields either the record's index
// position or the place where it belongs. UT_FARRAY_INIT must run first, as its key rule, key
// offset and record length steer all later calls. The functions returning int16_t, apart from the
// key length helper, answer -1 for yes and 0 for no.
int16_t key_length_of(const FARRAY& a, const void* record) {
  if (a.key_length_rule < 0) return static_cast<int16_t>(-a.key_length_rule);
  int16_t len;
  std::memcpy(&len, static_cast<const char*>(record) + a.key_length_rule, sizeof len);
  return len < 0 ? 0 : len;
}

// < 0: a before b; 0 equal; > 0 a after b.
int compare(const uint8_t* a, int16_t alen, const uint8_t* b, int16_t blen) {
  // With an empty common part only the lengths decide. "AB" against "ABC" is equal over two bytes,
  // then 2 - 3 gives -1.
  int common = alen < blen ? alen : blen;
  int c = common > 0 ? std::memcmp(a, b, static_cast<size_t>(common)) : 0;
  if (c != 0) return c;
  return alen - blen;
}

}  // namespace

// Overwrites the array without freeing anything, so an array in use must go through
// UT_FARRAY_RELEASE instead.
void UT_FARRAY_INIT(FARRAY& array, int16_t key_length_rule, int16_t key_offset, int16_t record_length) {
  std::memset(&array, 0, sizeof array);
  array.key_length_rule = key_length_rule;
  array.key_offset = key_offset;
  array.record_length = record_length;
  array.index = nullptr;
  LB_AMS_INIT(array.elements, AMS_FREE_MEMORY | AMS_TRANSIENT);
  array.created = JULIANTIMESTAMP();
}

// The position is a rank in key order, not a slot number, and must be from 0 to record_count - 1.
void* UT_FARRAY_UT_RECORD_ADDRESS(FARRAY& array, int32_t position) {
  void* e = LB_AMS_ADDRESS(array.elements, array.index[position]);
  if (!e) LB_FATAL_RULE("UNEXPECTED OTHERWISE ELSE");
  return static_cast<FARRAY_ELEMENT*>(e)->record;
}

// Sets order only on a mismatch: -1 if the key sorts after the record, 0 if before it.
int16_t UT_FARRAY_UT_MATCH(FARRAY& array, int32_t position, const void* key, int16_t key_length, int16_t& order) {
  const void* rec = UT_FARRAY_UT_RECORD_ADDRESS(array, position);
  const auto* rkey = static_cast<const uint8_t*>(rec) + array.key_offset;
  int c = compare(static_cast<const uint8_t*>(key), key_length, rkey, key_length_of(array, rec));
  if (c == 0) return -1;
  order = c > 0 ? -1 : 0;
  return 0;
}

// When the key is missing, position is where it has to be inserted to keep the order.
int16_t UT_FARRAY_UT_BSEARCH(FARRAY& array, const void* key, int16_t key_length, int32_t& position) {
  if (array.record_count == 0) {
    position = 0;
    return 0;
  }
  int32_t low = 0, high = array.record_count - 1, span = high;
  int16_t order = 0;
  // Ten records give high 9 and span 9, so position 5 is tested first. Both bounds stay in the
  // range, and below a span of 4 at most four records are left to scan.
  while (span >= 4) {
    int32_t middle = high - span / 2;
    if (UT_FARRAY_UT_MATCH(array, middle, key, key_length, order)) {
      position = middle;
      return -1;
    }
    if (order == -1) {
      low = middle;
    } else {
      high = middle;
    }
    span = high - low;
  }
  for (int32_t i = low; i <= high; ++i) {
    if (UT_FARRAY_UT_MATCH(array, i, key, key_length, order)) {
      position = i;
      return -1;
    }
    // The first record greater than the key marks the insertion point.
    if (order == 0) {
      position = i;
      return 0;
    }
  }
  position = high + 1;
  return 0;
}

// A key already present changes nothing: the result is 0 and stored points to the existing record.
int16_t UT_FARRAY_ADD(FARRAY& array, const void* record, void*& stored) {
  const void* key = static_cast<const char*>(record) + array.key_offset;
  int16_t klen = key_length_of(array, record);
  int32_t pos = 0;
  if (UT_FARRAY_UT_BSEARCH(array, key, klen, pos)) {
    stored = UT_FARRAY_UT_RECORD_ADDRESS(array, pos);
    return 0;
  }
  // Makes room before the insertion below, which needs one free entry. Only the index moves; slots
  // and records stay where they are.
  if (array.record_count == array.index_capacity) {
    int32_t cap = array.index_capacity + 128;
    auto* idx = static_cast<int32_t*>(LB_XMEM_GET_TRANSIENT(cap * 4));
    if (array.index) {
      std::memcpy(idx, array.index, static_cast<size_t>(array.record_count) * 4);
      LB_XMEM_PUT(array.index);
    }
    array.index = idx;
    array.index_capacity = cap;
  }
  int32_t slot = -1;
  void* e = nullptr;
  LB_AMS_ALLOCATE(array.elements, slot, sizeof(FARRAY_ELEMENT), e);
  auto* el = static_cast<FARRAY_ELEMENT*>(e);
  std::memset(el, 0, sizeof *el);
  if (array.record_length > 0) {
    void* copy = LB_XMEM_GET_TRANSIENT(array.record_length);
    std::memcpy(copy, record, static_cast<size_t>(array.record_length));
    el->record = copy;
  } else {
    // The caller's own record is kept, so it must outlive its entry. Its key must not change in
    // either mode, because the index is sorted by it.
    el->record = const_cast<void*>(record);
  }
  el->added = JULIANTIMESTAMP();
  // The ranges overlap, which memcpy does not allow.
  std::memmove(array.index + pos + 1, array.index + pos, static_cast<size_t>(array.record_count - pos) * 4);
  array.index[pos] = slot;
  ++array.record_count;
  stored = el->record;
  return -1;
}

int16_t UT_FARRAY_SEARCH(FARRAY& array, const void* key, int16_t key_length, void*& record) {
  int32_t pos = 0;
  if (UT_FARRAY_UT_BSEARCH(array, key, key_length, pos)) {
    record = UT_FARRAY_UT_RECORD_ADDRESS(array, pos);
    return -1;
  }
  // Not found is marked by address -1, not null, so callers should test the result.
  record = reinterpret_cast<void*>(intptr_t{-1});
  return 0;
}

int16_t UT_FARRAY_DELETE(FARRAY& array, const void* key, int16_t key_length) {
  int32_t pos = 0;
  if (!UT_FARRAY_UT_BSEARCH(array, key, key_length, pos)) return 0;
  void* rec = UT_FARRAY_UT_RECORD_ADDRESS(array, pos);
  if (array.record_length > 0) LB_XMEM_PUT(rec);
  // The slot number has to be read before the index closes over it.
  LB_AMS_DEALLOCATE(array.elements, array.index[pos]);
  std::memmove(array.index + pos, array.index + pos + 1, static_cast<size_t>(array.record_count - pos - 1) * 4);
  --array.record_count;
  return -1;
}

// Walks the slots, not the index, so records do not come in key order. UT_FARRAY_RELEASE starts
// its own walk at -1.
int16_t UT_FARRAY_GET_NEXT_ELEMENT(FARRAY& array, int32_t& position, void*& record) {
  void* e = nullptr;
  if (!LB_AMS_GET_NEXT_ELEMENT(array.elements, position, e)) return 0;
  record = static_cast<FARRAY_ELEMENT*>(e)->record;
  return -1;
}

// Frees the copied records first, since their addresses are held in the elements released later.
// The array is then empty and usable again with the same key rules.
void UT_FARRAY_RELEASE(FARRAY& array) {
  int32_t pos = -1;
  void* e = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(array.elements, pos, e)) {
    if (array.record_length > 0) LB_XMEM_PUT(static_cast<FARRAY_ELEMENT*>(e)->record);
  }
  if (array.index) LB_XMEM_PUT(array.index);
  LB_AMS_RELEASE(array.elements);
  UT_FARRAY_INIT(array, array.key_length_rule, array.key_offset, array.record_length);
}
