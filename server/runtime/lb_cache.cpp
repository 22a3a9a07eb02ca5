// Keyed caches with expiry.
#include "runtime/lb_cache.h"

#include "platform/base/clock.h"
#include "runtime/lb_xmem.h"

#include <cstring>

namespace {

AMS g_caches;
bool g_caches_ready = false;

// Gives nullptr for an unknown number, which the callers turn into a result of 0.
LB_CACHE* cache_of(int32_t number) {
  if (!g_caches_ready) return nullptr;
  return static_cast<LB_CACHE*>(LB_AMS_ADDRESS(g_caches, number));
}

// Takes at least one byte, so empty data still gets a block of its own.
void* copy_of(const void* src, int16_t len) {
  void* p = LB_XMEM_GET_FIXED(len > 0 ? len : 1);
  if (len > 0) std::memcpy(p, src, static_cast<size_t>(len));
  return p;
}

// The result of the allocation is not tested because the items array is set up with the abend
// option on.
LB_CACHE_ITEM* new_item(LB_CACHE& cache) {
  int32_t index = -1;
  void* a = nullptr;
  LB_AMS_ALLOCATE(cache.items, index, sizeof(LB_CACHE_ITEM), a);
  auto* item = static_cast<LB_CACHE_ITEM*>(a);
  // A reused block still holds an earlier item, and LB_CACHE_UT_STORE passes the old pointers to
  // LB_XMEM_PUT, so they must start out null.
  std::memset(item, 0, sizeof *item);
  item->number = index;
  item->key = nullptr;
  item->data = nullptr;
  item->data_length = -1;
  item->expiry = -1;
  return item;
}

}  // namespace

LB_CACHE* LB_CACHE_UT_RECORD(int32_t cache_number) { return cache_of(cache_number); }

void LB_CACHE_INIT(int32_t& cache_number, int32_t lifetime) {
  // The table of caches is set up by the first call, so no separate start-up step is needed.
  if (!g_caches_ready) {
    LB_AMS_INIT(g_caches);
    g_caches_ready = true;
  }
  int32_t index = -1;
  void* a = nullptr;
  LB_AMS_ALLOCATE(g_caches, index, sizeof(LB_CACHE), a);
  auto* c = static_cast<LB_CACHE*>(a);
  c->number = index;
  c->lifetime = lifetime < 0 ? -1 : lifetime;
  LB_AMS_INIT(c->items);
  cache_number = index;
}

// Walks the items in index order, so the cost grows with their number. Lengths are compared before
// bytes. Only the matching item is tested for expiry; other expired items stay until their own key
// is looked up.
LB_CACHE_ITEM* LB_CACHE_UT_SEARCH_ITEM(LB_CACHE& cache, const void* key, int16_t key_length) {
  int32_t index = -1;
  void* a = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(cache.items, index, a)) {
    auto* item = static_cast<LB_CACHE_ITEM*>(a);
    if (item->key_length != key_length) continue;
    if (key_length > 0 && std::memcmp(item->key, key, static_cast<size_t>(key_length)) != 0) continue;
    if (item->expiry != -1 && item->expiry < PLAT_MONO_US()) {
      LB_CACHE_UT_DELETE_ITEM(cache, *item);
      // Ending the search here is enough, because items are added only after a search for their
      // key has missed or its match was deleted.
      return nullptr;
    }
    return item;
  }
  return nullptr;
}

// A null key keeps the present key and a negative data_length keeps the present data, which lets
// one routine make placeholders and fill them. The expiry is renewed in each case.
void LB_CACHE_UT_STORE(LB_CACHE& cache, LB_CACHE_ITEM& item, const void* key, int16_t key_length, const void* data,
                       int16_t data_length) {
  // Centiseconds times 10000 are microseconds: a lifetime of 500 expires 5,000,000 later. The
  // product is formed in 64 bits so that long lifetimes do not overflow.
  item.expiry = cache.lifetime >= 0 ? PLAT_MONO_US() + int64_t{cache.lifetime} * 10000 : -1;
  if (key != nullptr) {
    LB_XMEM_PUT(item.key);
    item.key_length = key_length < 0 ? 0 : key_length;
    item.key = copy_of(key, item.key_length);
  }
  if (data_length >= 0) {
    LB_XMEM_PUT(item.data);
    item.data_length = data_length;
    item.data = copy_of(data, data_length);
  }
}

// Frees the copies first, as the item holds their only addresses. The reference must not be used
// afterwards.
void LB_CACHE_UT_DELETE_ITEM(LB_CACHE& cache, LB_CACHE_ITEM& item) {
  LB_XMEM_PUT(item.key);
  LB_XMEM_PUT(item.data);
  item.key = item.data = nullptr;
  LB_AMS_DEALLOCATE(cache.items, item.number);
}

// Gives -1 only when data was found. On a miss, a caller that passes item_number receives a
// placeholder to complete with LB_CACHE_STORE_BSK or drop with LB_CACHE_DEALLOCATE_BSK. Without
// item_number a miss adds nothing.
int16_t LB_CACHE_CHECK(int32_t cache_number, const void* key, int16_t key_length, void* buffer, int16_t max_length,
                       int16_t* length, int32_t* item_number) {
  LB_CACHE* c = cache_of(cache_number);
  if (c == nullptr) return 0;
  LB_CACHE_ITEM* item = LB_CACHE_UT_SEARCH_ITEM(*c, key, key_length);
  if (item != nullptr && item->data_length >= 0) {
    // Longer data is cut to the buffer, and length reports the cut size: 100 bytes into 40 give
    // 40.
    int16_t n = item->data_length < max_length ? item->data_length : max_length;
    if (n < 0) n = 0;
    if (buffer != nullptr && n > 0) std::memcpy(buffer, item->data, static_cast<size_t>(n));
    if (length) *length = n;
    if (item_number) *item_number = item->number;
    return -1;
  }
  if (item_number) {
    // A placeholder already there for the key is handed out again instead of adding a second one.
    if (item == nullptr) {
      item = new_item(*c);
      LB_CACHE_UT_STORE(*c, *item, key, key_length, nullptr, -1);
    }
    *item_number = item->number;
  }
  return 0;
}

// Replaces an item by deleting it and adding a new one, so a number obtained earlier for this key
// should no longer be relied on.
int16_t LB_CACHE_STORE(int32_t cache_number, const void* key, int16_t key_length, const void* data,
                       int16_t data_length, int32_t* item_number) {
  LB_CACHE* c = cache_of(cache_number);
  if (c == nullptr) return 0;
  if (LB_CACHE_ITEM* old = LB_CACHE_UT_SEARCH_ITEM(*c, key, key_length)) LB_CACHE_UT_DELETE_ITEM(*c, *old);
  LB_CACHE_ITEM* item = new_item(*c);
  LB_CACHE_UT_STORE(*c, *item, key, key_length, data, data_length);
  if (item_number) *item_number = item->number;
  return -1;
}

// Fills the item by its number without a key search; its key stays as stored.
int16_t LB_CACHE_STORE_BSK(int32_t cache_number, int32_t& item_number, const void* data, int16_t data_length) {
  LB_CACHE* c = cache_of(cache_number);
  void* a = nullptr;
  if (c == nullptr || !LB_AMS_ADDRESS_CHECK(c->items, item_number, a)) return 0;
  LB_CACHE_UT_STORE(*c, *static_cast<LB_CACHE_ITEM*>(a), nullptr, 0, data, data_length);
  // Resetting the number makes a second call with it fail the address check.
  item_number = -1;
  return -1;
}

// Removes a placeholder whose data could not be obtained, or any other item by number.
int16_t LB_CACHE_DEALLOCATE_BSK(int32_t cache_number, int32_t& item_number) {
  LB_CACHE* c = cache_of(cache_number);
  void* a = nullptr;
  if (c == nullptr || !LB_AMS_ADDRESS_CHECK(c->items, item_number, a)) return 0;
  LB_CACHE_UT_DELETE_ITEM(*c, *static_cast<LB_CACHE_ITEM*>(a));
  item_number = -1;
  return -1;
}
