// Keyed caches with expiry. Caches are numbered; items are copies of a key
// and of its data, with an expiry on the processor clock.
#pragma once

#include "runtime/lb_ams.h"

#include <cstdint>

struct LB_CACHE {
  int32_t number;
  int32_t lifetime;  // centiseconds; negative: items never expire
  AMS items;
};

struct LB_CACHE_ITEM {
  int32_t number;
  int64_t expiry;     // processor-clock microseconds; -1 never
  int16_t key_length;
  void* key;
  int16_t data_length;  // -1: no data yet (a placeholder)
  void* data;
};

// lifetime -1: none.
void LB_CACHE_INIT(int32_t& cache_number, int32_t lifetime = -1);
int16_t LB_CACHE_CHECK(int32_t cache_number, const void* key, int16_t key_length, void* buffer, int16_t max_length,
                       int16_t* length = nullptr, int32_t* item_number = nullptr);
int16_t LB_CACHE_STORE(int32_t cache_number, const void* key, int16_t key_length, const void* data,
                       int16_t data_length, int32_t* item_number = nullptr);
int16_t LB_CACHE_STORE_BSK(int32_t cache_number, int32_t& item_number, const void* data, int16_t data_length);
int16_t LB_CACHE_DEALLOCATE_BSK(int32_t cache_number, int32_t& item_number);

// The steps: find a live item by key (an expired one is deleted; nullptr on
// a miss); fill an item; delete an item.
LB_CACHE_ITEM* LB_CACHE_UT_SEARCH_ITEM(LB_CACHE& cache, const void* key, int16_t key_length);
void LB_CACHE_UT_STORE(LB_CACHE& cache, LB_CACHE_ITEM& item, const void* key, int16_t key_length, const void* data,
                       int16_t data_length);
void LB_CACHE_UT_DELETE_ITEM(LB_CACHE& cache, LB_CACHE_ITEM& item);
// The record of a cache number; nullptr when there is none.
LB_CACHE* LB_CACHE_UT_RECORD(int32_t cache_number);
