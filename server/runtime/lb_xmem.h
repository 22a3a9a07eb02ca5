// The process memory pool XMEM, the general pool allocator XPOOL under it,
// and the small allocators on top: XBLOCK (equal-size blocks) and XMEMBLOCK
// (power-of-two size classes).
//
// A pool is made of areas; each area starts and ends with a -1 word and is
// tiled by blocks whose size is a multiple of 32 bytes (at least 32). Both
// 32-bit tags of a block hold its size: positive while free, negated while in
// use. The caller gets the block start + 4 and may use size - 8 bytes. Fixed
// blocks come from the low-address end, transient blocks from the high end.
//
// An address of "none" is nullptr here. Sizes are byte counts.
#pragma once

#include "runtime/lb_link.h"

#include <cstdint>

struct XPOOL {
  char* first_area;           // start of the first area
  int32_t total_size;         // bytes managed, all areas, tags included
  LINK free_list;             // free blocks in ascending address order
  int32_t blocks_in_use;
  int32_t bytes_in_use;       // block sizes, tags included
  int32_t fragments;          // free blocks - 1
  int32_t areas_added;        // areas after the first
  int64_t fixed_requests;
  int64_t transient_requests;
  int64_t fixed_search_steps;
  int64_t transient_search_steps;
};

// The pool size the process wants when =XMEMPOOL gives none. The library's
// own definition (4,000,000) is weak; a program may define its own.
int32_t LB_XMEM_INITIAL_SIZE();

// --- XMEM: the process pool ---------------------------------------------
void* LB_XMEM_GET_FIXED(int32_t n);
void* LB_XMEM_GET_TRANSIENT(int32_t n);
// -1 with the address; 0 when no memory could be added and abend is 0.
int16_t LB_XMEM_GET_FULL(int32_t n, void*& address, int16_t abend = -1, int16_t transient = 0);
void LB_XMEM_PUT(void* address);
int32_t LB_XMEM_BLOCK_LENGTH(const void* address);
int32_t LB_XMEM_BLOCK_LENGTH_ADDR(const void* address);
int32_t LB_XMEM_BLOCK_PSIZE(const void* address);
void LB_XMEM_INFO(int32_t* total_size = nullptr, int32_t* bytes_in_use = nullptr,
                  int32_t* blocks_in_use = nullptr, int32_t* failed_area_requests = nullptr,
                  int32_t* fragments = nullptr, int16_t* avg_fixed_steps_x100 = nullptr,
                  int16_t* avg_transient_steps_x100 = nullptr, int64_t* fixed_requests = nullptr,
                  int64_t* transient_requests = nullptr, int32_t* areas_added = nullptr);
void LB_XMEM_INIT();
int16_t LB_XMEM_UT_RESIZE(int32_t n, int16_t abend);
int16_t LB_XMEM_UT_CHECK_FREE(int16_t abend);
// Writes a block map of the first area to the spooler location "$S.#LOG";
// see LB_XMEM_SET_LOG_WRITER.
void LB_XMEM_CHECK_PRINT();
// The line writer of the block map: open (text nullptr, returns false when
// the location cannot be opened), write a line, close (text nullptr after the
// last line). The default writes to the home terminal (stderr).
using LB_XMEM_LOG_WRITER = bool (*)(const char* text, int len, bool open_or_close);
void LB_XMEM_SET_LOG_WRITER(LB_XMEM_LOG_WRITER writer);
// The pool record of the process (for the status pages and tests).
XPOOL* LB_XMEM_POOL();

// --- XPOOL: any pool on any areas ---------------------------------------
int16_t LB_XPOOL_DEFINE(XPOOL& pool, void* area, int32_t size);
int16_t LB_XPOOL_DEFINE_ADDITION(XPOOL& pool, void* area, int32_t size);
int16_t LB_XPOOL_GET(XPOOL& pool, int32_t n, void*& address);
int16_t LB_XPOOL_GET_TRANSIENT(XPOOL& pool, int32_t n, void*& address);
void LB_XPOOL_PUT(XPOOL& pool, void* address);
// Grows a single-area pool whose memory was extended in place; 0, or 12 when
// the new size is not larger.
int16_t LB_XPOOL_RESIZE(XPOOL& pool, int32_t new_size, int32_t size_to_add = -1);
void LB_XPOOL_INFO(const XPOOL& pool, int32_t* total_size = nullptr, int32_t* bytes_in_use = nullptr,
                   int32_t* blocks_in_use = nullptr, int32_t* fragments = nullptr,
                   int16_t* avg_fixed_steps_x100 = nullptr, int16_t* avg_transient_steps_x100 = nullptr,
                   int64_t* fixed_requests = nullptr, int64_t* transient_requests = nullptr,
                   int32_t* areas_added = nullptr);
int32_t LB_XPOOL_BLOCK_LENGTH(const void* address);
int32_t LB_XPOOL_BLOCK_LENGTH_ADDR(const void* address);
int32_t LB_XPOOL_BLOCK_PSIZE(const void* address);
// Block size for a request of n bytes (n + 8 up to a multiple of 32).
int32_t LB_XPOOL_UT_BLOCK_SIZE(int32_t n);

// --- XBLOCK: a free list of equal-size blocks ----------------------------
struct XBLOCK {
  int32_t block_size;
  int32_t in_use;
  int32_t peak;       // blocks ever taken from XMEM
  void* free_head;    // nullptr when empty; a free block holds the next
};
void LB_XBLOCK_INIT(XBLOCK& rec, int32_t block_size);
void* LB_XBLOCK_GET(XBLOCK& rec);
void LB_XBLOCK_PUT(XBLOCK& rec, void* address);
void LB_XBLOCK_RELEASE(XBLOCK& rec);
void LB_XBLOCK_INFO(const XBLOCK& rec, int32_t* in_use = nullptr, int32_t* peak = nullptr);

// --- XMEMBLOCK: power-of-two size classes 5 to 29 ------------------------
void* LB_XMEMBLOCK_GET(int32_t n);
void LB_XMEMBLOCK_PUT(void* address);
void LB_XMEMBLOCK_INFO(int64_t* bytes_obtained = nullptr, int64_t* bytes_handed_out = nullptr);
