// XQUEUE: a queue of fixed-size elements copied into pool blocks.
#include "runtime/lb_queue.h"

#include "runtime/lb_base.h"
#include "runtime/lb_xmem.h"
#include "platform/time/time.h"

#include <cstring>

namespace {

// The header in front of an element's data.
struct XQ_ELEMENT {
  // Must stay first: elem_of_link casts a link straight to its element.
  LINK link;
  int32_t length;
  int32_t reserved;
  // Lets LB_XQUEUE_REMOVE find the queue from a data address alone.
  XQUEUE* owner;
};
// The data starts right behind the header, so this keeps it on an 8-byte boundary whenever the
// block is.
static_assert(sizeof(XQ_ELEMENT) % 8 == 0);

XQ_ELEMENT* elem_of_link(LINK* l) { return reinterpret_cast<XQ_ELEMENT*>(l); }
char* data_of(XQ_ELEMENT* e) { return reinterpret_cast<char*>(e + 1); }

// The block stays with the queue for reuse. Its first bytes, where the link was, now hold the next
// free block, so the element must be unlinked before this call.
void free_element(XQUEUE& q, XQ_ELEMENT* e) {
  std::memcpy(e, &q.free_elements, sizeof(void*));
  q.free_elements = e;
}

// Position 1 is the oldest element, or the newest with lifo. The walk goes link by link, so its
// cost grows with the position.
XQ_ELEMENT* peek_at(const XQUEUE& q, int32_t position, bool lifo) {
  if (position < 1 || position > q.count) return nullptr;
  LINK* head = const_cast<LINK*>(&q.elements);
  LINK* l = lifo ? head->prev : head->next;
  for (int32_t i = 1; i < position; ++i) l = lifo ? l->prev : l->next;
  return elem_of_link(l);
}

}  // namespace

// Drops whatever the fields held without freeing it, so a queue in use must go through
// LB_XQUEUE_RELEASE instead.
void LB_XQUEUE_INIT(XQUEUE& queue, int32_t element_size, int16_t transient_option) {
  queue.count = 0;
  LB_LINKINIT(&queue.elements);
  queue.element_size = element_size < 0 ? 0 : element_size;
  queue.transient_option = transient_option;
  queue.free_elements = nullptr;
  queue.peak = 0;
  queue.peak_time = 0;
}

void LB_XQUEUE_PUSH(XQUEUE& queue, const void* data, int32_t length, void** data_address) {
  // A length of -1 stands for the full element size.
  if (length == -1) length = queue.element_size;
  if (length < 0 || length > queue.element_size) LB_FATAL_RULE("LB^XQUEUE^PUSH : PARAMETER ERROR");
  queue.count++;
  if (queue.count > queue.peak) {
    queue.peak = queue.count;
    queue.peak_time = JULIANTIMESTAMP();
  }
  XQ_ELEMENT* e;
  if (queue.free_elements != nullptr) {
    e = static_cast<XQ_ELEMENT*>(queue.free_elements);
    std::memcpy(&queue.free_elements, e, sizeof(void*));
  } else {
    // Every block has room for a full element whatever the length pushed, so any free block fits
    // any later push.
    int32_t n = queue.element_size + static_cast<int32_t>(sizeof(XQ_ELEMENT));
    e = static_cast<XQ_ELEMENT*>(queue.transient_option ? LB_XMEM_GET_TRANSIENT(n) : LB_XMEM_GET_FIXED(n));
  }
  // The list is circular, so inserting after the head's prev puts the element at the tail, while
  // LB_XQUEUE_PULL takes from next.
  LB_LINKINSERT(queue.elements.prev, &e->link);
  e->owner = &queue;
  e->length = length;
  // Without data the element's contents are unset, and may be those of a former element; the
  // caller fills them through data_address.
  if (data != nullptr && length > 0) std::memcpy(data_of(e), data, static_cast<size_t>(length));
  if (data_address) *data_address = data_of(e);
}

// The buffer must have room for the stored length. Without one, the oldest element is simply
// dropped.
int16_t LB_XQUEUE_PULL(XQUEUE& queue, void* buffer, int32_t* length) {
  if (queue.count == 0) return 0;
  XQ_ELEMENT* e = elem_of_link(queue.elements.next);
  LB_LINKDELETE(&e->link);
  queue.count--;
  if (buffer != nullptr && e->length > 0) std::memcpy(buffer, data_of(e), static_cast<size_t>(e->length));
  if (length) *length = e->length;
  free_element(queue, e);
  return -1;
}

// The address points into the queue itself and is good until that element is pulled or removed.
// *length is left alone when there is no such position.
int16_t LB_XQUEUE_PEEK(const XQUEUE& queue, int32_t position, void*& data_address, int32_t* length) {
  XQ_ELEMENT* e = peek_at(queue, position, false);
  data_address = e ? data_of(e) : nullptr;
  if (e && length) *length = e->length;
  return e ? -1 : 0;
}

int16_t LB_XQUEUE_PEEK_LIFO(const XQUEUE& queue, int32_t position, void*& data_address, int32_t* length) {
  XQ_ELEMENT* e = peek_at(queue, position, true);
  data_address = e ? data_of(e) : nullptr;
  if (e && length) *length = e->length;
  return e ? -1 : 0;
}

void LB_XQUEUE_REMOVE(void* data_address, int32_t* length) {
  if (data_address == nullptr) return;
  // The header lies just before the data, so the address must be one that a push or peek returned,
  // for an element still queued.
  XQ_ELEMENT* e = reinterpret_cast<XQ_ELEMENT*>(data_address) - 1;
  XQUEUE& q = *e->owner;
  LB_LINKDELETE(&e->link);
  q.count--;
  if (length) *length = e->length;
  free_element(q, e);
}

void LB_XQUEUE_RELEASE(XQUEUE& queue) {
  while (queue.count > 0) LB_XQUEUE_PULL(queue);
  while (queue.free_elements != nullptr) {
    // The next pointer is read out of the block before the block goes back to the pool.
    void* e = queue.free_elements;
    std::memcpy(&queue.free_elements, e, sizeof(void*));
    LB_XMEM_PUT(e);
  }
  // Keeps the element size and pool choice, so the queue can be used again; the peak is cleared.
  LB_XQUEUE_INIT(queue, queue.element_size, queue.transient_option);
}

void LB_XQUEUE_INFO(const XQUEUE& queue, int32_t* count, int32_t* peak, int64_t* peak_time) {
  if (count) *count = queue.count;
  if (peak) *peak = queue.peak;
  if (peak_time) *peak_time = queue.peak_time;
}

int32_t LB_XQUEUE_INFO_QLEN(const XQUEUE& queue) { return queue.count; }

// The peak drops to 0, not to the current count. With 5 elements queued, the next push records 6.
void LB_XQUEUE_INFO_RESET(XQUEUE& queue) {
  queue.peak = 0;
  queue.peak_time = 0;
}

// ---------------------------------------------------------------- MQUEUE

void LB_MQUEUE_INIT(MQUEUE& queue, int16_t transient_option) {
  // Capacity 0 equals count 0, so the first push allocates the ring.
  std::memset(&queue, 0, sizeof queue);
  queue.transient_option = transient_option;
  queue.ring = nullptr;
}

void LB_MQUEUE_PUSH(MQUEUE& queue, void* pointer) {
  if (queue.count == queue.capacity) {
    int32_t cap = queue.capacity ? 2 * queue.capacity : 8;
    int32_t bytes = cap * static_cast<int32_t>(sizeof(void*));
    void** ring = static_cast<void**>(queue.transient_option ? LB_XMEM_GET_TRANSIENT(bytes) : LB_XMEM_GET_FIXED(bytes));
    // Copies in queue order, which undoes the wrap. With capacity 8 and read_pos 3, slots 3 to 7
    // and then 0 to 2 go to slots 0 to 7, and writing goes on at 8 of 16.
    for (int32_t i = 0; i < queue.count; ++i) ring[i] = queue.ring[(queue.read_pos + i) % queue.capacity];
    LB_XMEM_PUT(queue.ring);
    queue.ring = ring;
    queue.capacity = cap;
    queue.read_pos = 0;
    queue.write_pos = queue.count;
  }
  queue.ring[queue.write_pos] = pointer;
  queue.write_pos = (queue.write_pos + 1) % queue.capacity;
  queue.count++;
  if (queue.count > queue.peak) {
    queue.peak = queue.count;
    queue.peak_time = JULIANTIMESTAMP();
  }
}

int16_t LB_MQUEUE_PULL(MQUEUE& queue, void*& pointer) {
  if (queue.count == 0) {
    pointer = nullptr;
    return 0;
  }
  pointer = queue.ring[queue.read_pos];
  queue.read_pos = (queue.read_pos + 1) % queue.capacity;
  queue.count--;
  return -1;
}

int16_t LB_MQUEUE_PEEK(const MQUEUE& queue, void*& pointer, int32_t position) {
  if (position < 1 || position > queue.count) {
    pointer = nullptr;
    return 0;
  }
  // With read_pos 6 and capacity 8, position 3 is slot (6 + 3 - 1) % 8 = 0.
  pointer = queue.ring[(queue.read_pos + position - 1) % queue.capacity];
  return -1;
}

int16_t LB_MQUEUE_PEEK_LIFO(const MQUEUE& queue, void*& pointer, int32_t position) {
  if (position < 1 || position > queue.count) {
    pointer = nullptr;
    return 0;
  }
  // Counts back from the newest. With read_pos 6, count 4 and capacity 8, position 1 is slot (6 +
  // 4 - 1) % 8 = 1.
  pointer = queue.ring[(queue.read_pos + queue.count - position) % queue.capacity];
  return -1;
}

void LB_MQUEUE_RELEASE(MQUEUE& queue) {
  // Frees the ring alone; what the queued pointers refer to stays the caller's to free.
  LB_XMEM_PUT(queue.ring);
  LB_MQUEUE_INIT(queue, queue.transient_option);
}

void LB_MQUEUE_INFO(const MQUEUE& queue, int32_t* count, int32_t* peak, int64_t* peak_time) {
  if (count) *count = queue.count;
  if (peak) *peak = queue.peak;
  if (peak_time) *peak_time = queue.peak_time;
}

int32_t LB_MQUEUE_INFO_QLEN(const MQUEUE& queue) { return queue.count; }
