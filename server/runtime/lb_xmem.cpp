// The process memory pool XMEM, the general pool allocator XPOOL under it, and
// the small allocators on top: XBLOCK (equal-size blocks) and XMEMBLOCK (power-
// of-two size classes).
#include "runtime/lb_xmem.h"

#include "platform/io/define.h"
#include "runtime/lb_base.h"
#include "runtime/lb_number.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Hands out memory from a process-wide pool that is built on first use and grown with new heap
// areas when no free block fits. Requests pass from the XMEM calls down to the XPOOL calls, which
// split free blocks on a get and join neighbours on a put by reading the size tags at both block
// ends. The XBLOCK and XMEMBLOCK calls keep returned blocks on lists of their own and turn to XMEM
// only when the list they need is empty. The pool record and the class lists are shared and no
// lock is taken, so calls must not overlap.
constexpr int32_t kMinArea = 131072;

int32_t& tag_at(char* p) { return *reinterpret_cast<int32_t*>(p); }
char* block_of(const void* address) { return static_cast<char*>(const_cast<void*>(address)) - 4; }
// The list node of a free block lies just after its leading tag, in the part the caller had, so
// linking a block overwrites its first bytes.
LINK* node_of(char* block) { return reinterpret_cast<LINK*>(block + 4); }
char* block_of_node(LINK* node) { return reinterpret_cast<char*>(node) - 4; }

void set_tags(char* block, int32_t size, int32_t value) {
  tag_at(block) = value;
  tag_at(block + size - 4) = value;
}

// Inserts a free block in address order, walking back from the highest.
void insert_free(XPOOL& pool, char* block, int32_t size) {
  set_tags(block, size, size);
  LINK* at = pool.free_list.prev;
  while (at != &pool.free_list && block_of_node(at) > block) at = at->prev;
  LB_LINKINSERT(at, node_of(block));
  pool.fragments++;
}

int16_t define_area(XPOOL& pool, void* area, int32_t size, int32_t& usable) {
  // The two sentinel words take 8 bytes and the rest is cut to a multiple of 32: a size of 1050
  // gives 1024 usable bytes and puts the end sentinel at offset 1028. Blocks start at offset 4, so
  // an 8-aligned area yields 8-aligned caller addresses.
  usable = ((size - 8) / 32) * 32;
  char* a = static_cast<char*>(area);
  // The sentinels are negative, so LB_XPOOL_PUT takes them for blocks in use and does not merge
  // past the ends of an area.
  tag_at(a) = -1;
  tag_at(a + usable + 4) = -1;
  insert_free(pool, a + 4, usable);
  return 0;
}

struct XMEM_STATE {
  int16_t initialised;
  XPOOL pool;
  int32_t failed_areas;
};
XMEM_STATE g_xmem;

// A heap area of at least `want` bytes of blocks, 8-aligned; nullptr if none.
char* heap_area(int64_t want, int32_t& size) {
  // The rounding matches LB_XPOOL_UT_BLOCK_SIZE, and the extra 64 bytes cover the sentinels and up
  // to 7 bytes lost to alignment. A want of 100 asks for 128 + 64 = 192 bytes, which still holds
  // the 128-byte block after both losses.
  int64_t bytes = ((want + 39) / 32) * 32 + 64;
  if (bytes > INT32_MAX) return nullptr;
  char* raw = static_cast<char*>(std::malloc(static_cast<size_t>(bytes)));
  if (raw == nullptr) return nullptr;
  uintptr_t u = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (u + 7) & ~uintptr_t{7};
  size = static_cast<int32_t>(bytes - static_cast<int64_t>(aligned - u));
  return reinterpret_cast<char*>(aligned);
}

bool default_log_writer(const char* text, int len, bool open_or_close) {
  if (text == nullptr) return true;
  (void)!::write(2, text, static_cast<size_t>(len));
  (void)!::write(2, "\n", 1);
  return true;
}
LB_XMEM_LOG_WRITER g_log_writer = default_log_writer;

void ensure_init() {
  if (!g_xmem.initialised) LB_XMEM_INIT();
}

void pool_info(const XPOOL& pool, int32_t* total_size, int32_t* bytes_in_use, int32_t* blocks_in_use,
               int32_t* fragments, int16_t* avg_fixed, int16_t* avg_transient, int64_t* fixed_requests,
               int64_t* transient_requests, int32_t* areas_added) {
  if (total_size) *total_size = pool.total_size;
  if (bytes_in_use) *bytes_in_use = pool.bytes_in_use;
  if (blocks_in_use) *blocks_in_use = pool.blocks_in_use;
  if (fragments) *fragments = pool.fragments;
  // Averages are in hundredths of a step: 30 steps over 20 requests give 150. The test for zero
  // requests avoids a division by zero.
  if (avg_fixed)
    *avg_fixed = pool.fixed_requests ? static_cast<int16_t>(pool.fixed_search_steps * 100 / pool.fixed_requests) : 0;
  if (avg_transient)
    *avg_transient = pool.transient_requests
                         ? static_cast<int16_t>(pool.transient_search_steps * 100 / pool.transient_requests)
                         : 0;
  if (fixed_requests) *fixed_requests = pool.fixed_requests;
  if (transient_requests) *transient_requests = pool.transient_requests;
  if (areas_added) *areas_added = pool.areas_added;
}

}  // namespace

__attribute__((weak)) int32_t LB_XMEM_INITIAL_SIZE() { return 4000000; }

// ---------------------------------------------------------------- XPOOL

int32_t LB_XPOOL_UT_BLOCK_SIZE(int32_t n) {
  // A request of 24 bytes fits a block of 32, while 25 needs 64. The sum is made in 64 bits so
  // that a large n cannot overflow before the division.
  return static_cast<int32_t>(((static_cast<int64_t>(n) + 8 + 31) / 32) * 32);
}

int16_t LB_XPOOL_DEFINE(XPOOL& pool, void* area, int32_t size) {
  std::memset(&pool, 0, sizeof pool);
  LB_LINKINIT(&pool.free_list);
  // The count starts one below the number of free blocks, so insert_free brings it to 0 for the
  // first block. The list head must be set up before define_area links that block.
  pool.fragments = -1;
  pool.first_area = static_cast<char*>(area);
  int32_t usable = 0;
  define_area(pool, area, size, usable);
  pool.total_size = usable + 8;
  return 0;
}

// The new area's block joins the same address-ordered list, but its sentinels keep it apart from
// blocks of other areas, even when the memory happens to be adjacent.
int16_t LB_XPOOL_DEFINE_ADDITION(XPOOL& pool, void* area, int32_t size) {
  int32_t usable = 0;
  define_area(pool, area, size, usable);
  pool.total_size += usable + 8;
  pool.areas_added++;
  return 0;
}

// Takes the first block from the low end that is large enough and hands out its lower part. With a
// free block of 96 bytes and n = 40, b is 64 and the upper 32 bytes stay free.
int16_t LB_XPOOL_GET(XPOOL& pool, int32_t n, void*& address) {
  address = nullptr;
  if (n < 0 || n > INT32_MAX - 64) return 0;
  // A request for 0 bytes succeeds with a null address, which LB_XPOOL_PUT accepts and ignores.
  if (n == 0) return -1;
  int32_t b = LB_XPOOL_UT_BLOCK_SIZE(n);
  pool.fixed_requests++;
  for (LINK* at = pool.free_list.next; at != &pool.free_list; at = at->next) {
    pool.fixed_search_steps++;
    char* blk = block_of_node(at);
    int32_t size = tag_at(blk);
    if (size < b) continue;
    int32_t rest = size - b;
    if (rest > 0) {
      // Both sizes are multiples of 32, so a remainder has room for its tags and node. It is
      // linked beside the old node before that node is removed, which keeps the address order and
      // leaves the fragment count as it was.
      char* upper = blk + b;
      set_tags(upper, rest, rest);
      LB_LINKINSERT(at, node_of(upper));  // takes the old block's place
    } else {
      pool.fragments--;
    }
    LB_LINKDELETE(at);
    set_tags(blk, b, -b);
    pool.blocks_in_use++;
    pool.bytes_in_use += b;
    address = blk + 4;
    return -1;
  }
  return 0;
}

int16_t LB_XPOOL_GET_TRANSIENT(XPOOL& pool, int32_t n, void*& address) {
  address = nullptr;
  if (n < 0 || n > INT32_MAX - 64) return 0;
  if (n == 0) return -1;
  int32_t b = LB_XPOOL_UT_BLOCK_SIZE(n);
  pool.transient_requests++;
  bool first = true;
  for (LINK* at = pool.free_list.prev; at != &pool.free_list; at = at->prev) {
    // The first block looked at is not counted, unlike in LB_XPOOL_GET, so a hit on the highest
    // block costs 0 steps.
    if (!first) pool.transient_search_steps++;
    first = false;
    char* blk = block_of_node(at);
    int32_t size = tag_at(blk);
    if (size < b) continue;
    int32_t rest = size - b;
    char* used = blk + rest;
    if (rest > 0) {
      // The caller gets the upper end, so the remainder keeps its address and its place in the
      // list, and only its tags change.
      set_tags(blk, rest, rest);
    } else {
      LB_LINKDELETE(at);
      pool.fragments--;
    }
    set_tags(used, b, -b);
    pool.blocks_in_use++;
    pool.bytes_in_use += b;
    address = used + 4;
    return -1;
  }
  return 0;
}

void LB_XPOOL_PUT(XPOOL& pool, void* address) {
  if (address == nullptr) return;
  char* blk = block_of(address);
  int32_t lead = tag_at(blk);
  int32_t size = -lead;
  // The trailing tag is read last, once the size is plausible, because a damaged size would send
  // the read to an arbitrary address.
  if (lead >= 0 || (size % 32) != 0 || size > pool.total_size || tag_at(blk + size - 4) != lead)
    LB_FATAL_RULE("LB^POOL^PUT : MEMORY AREA OVERWRITTEN");
  pool.blocks_in_use--;
  pool.bytes_in_use -= size;
  char* next = blk + size;
  int32_t next_tag = tag_at(next);
  // A free neighbour above is unlinked and absorbed. If 32 bytes come back between free blocks of
  // 64 and 96, size grows to 128 here and the lower block ends up with 192.
  if (next_tag > 0) {
    LB_LINKDELETE(node_of(next));
    pool.fragments--;
    tag_at(next) = 0;  // interior now
    size += next_tag;
  }
  int32_t before = tag_at(blk - 4);
  if (before > 0) {
    char* prev = blk - before;
    // The absorbed block's own tag must not look like a live block any more,
    // so that a second return of the same address is recognised.
    tag_at(blk) = before + size;
    size += before;
    // The block below is already linked at this address, so it only needs larger tags; neither the
    // list nor the fragment count changes.
    set_tags(prev, size, size);
    return;
  }
  insert_free(pool, blk, size);
}

int16_t LB_XPOOL_RESIZE(XPOOL& pool, int32_t new_size, int32_t size_to_add) {
  int64_t want = size_to_add >= 0 ? static_cast<int64_t>(pool.total_size) + size_to_add : new_size;
  // The size is cut to whole 32-byte steps plus the sentinels. From a total of 1032, adding 100
  // gives 1128, while adding 20 falls back to 1032 and returns 12.
  want = ((want - 8) / 32) * 32 + 8;
  if (want <= pool.total_size || want > INT32_MAX) return 12;
  int32_t grow = static_cast<int32_t>(want) - pool.total_size;
  char* blk = pool.first_area + pool.total_size - 4;  // the old end sentinel
  // The new space is dressed up as a block in use, starting on the old end sentinel, and is then
  // returned so that LB_XPOOL_PUT merges it with a free block below. The new sentinel and the
  // raised counters must be in place first, because the put reads the one and lowers the others.
  set_tags(blk, grow, -grow);
  tag_at(pool.first_area + want - 4) = -1;
  pool.total_size = static_cast<int32_t>(want);
  pool.blocks_in_use++;
  pool.bytes_in_use += grow;
  LB_XPOOL_PUT(pool, blk + 4);
  return 0;
}

void LB_XPOOL_INFO(const XPOOL& pool, int32_t* total_size, int32_t* bytes_in_use, int32_t* blocks_in_use,
                   int32_t* fragments, int16_t* avg_fixed, int16_t* avg_transient, int64_t* fixed_requests,
                   int64_t* transient_requests, int32_t* areas_added) {
  pool_info(pool, total_size, bytes_in_use, blocks_in_use, fragments, avg_fixed, avg_transient, fixed_requests,
            transient_requests, areas_added);
}

int32_t LB_XPOOL_BLOCK_PSIZE(const void* address) {
  if (address == nullptr) return 0;
  int32_t t = tag_at(block_of(address));
  return t < 0 ? -t : t;
}
int32_t LB_XPOOL_BLOCK_LENGTH(const void* address) {
  return address == nullptr ? 0 : LB_XPOOL_BLOCK_PSIZE(address) - 8;
}
int32_t LB_XPOOL_BLOCK_LENGTH_ADDR(const void* address) { return LB_XPOOL_BLOCK_LENGTH(address); }

// ----------------------------------------------------------------- XMEM

XPOOL* LB_XMEM_POOL() {
  ensure_init();
  return &g_xmem.pool;
}

void LB_XMEM_INIT() {
  if (g_xmem.initialised) return;
  // A value of -1 means that no usable size was found. An attribute of 0 is accepted and gives a
  // very small pool that grows on demand.
  int64_t s = -1;
  char text[10];
  int16_t len = 0;
  if (DEFINEREADATTR("=XMEMPOOL", "SEGMENT", text, sizeof text, &len) == 0 && len > 0 && len <= 10) {
    int64_t v = 0;
    bool ok = true;
    for (int i = 0; i < len; ++i) {
      if (text[i] < '0' || text[i] > '9') {
        ok = false;
        break;
      }
      v = v * 10 + (text[i] - '0');
    }
    // A size the pool cannot count in 32 bits is no size.
    if (ok && v * 2048 <= INT32_MAX - 1024) s = v * 2048;
  }
  if (s < 0) s = LB_XMEM_INITIAL_SIZE();
  int32_t size = 0;
  char* area = heap_area(s, size);
  if (area == nullptr) LB_FATAL_RULE("CAN'T ALLOCATE VIRTUAL MEMORY");
  LB_XPOOL_DEFINE(g_xmem.pool, area, size);
  g_xmem.initialised = 1;
}

int16_t LB_XMEM_UT_RESIZE(int32_t n, int16_t abend) {
  ensure_init();
  // Small requests still add at least kMinArea, so that a run of them does not need a new area
  // each time.
  int64_t want = n > kMinArea ? n : kMinArea;
  int32_t size = 0;
  char* area = heap_area(want, size);
  if (area == nullptr) {
    if (abend == -1) LB_FATAL_RULE("CAN'T ALLOCATE VIRTUAL MEMORY");
    g_xmem.failed_areas++;
    return 0;
  }
  LB_XPOOL_DEFINE_ADDITION(g_xmem.pool, area, size);
  return -1;
}

void* LB_XMEM_GET_FIXED(int32_t n) {
  ensure_init();
  void* a = nullptr;
  if (LB_XPOOL_GET(g_xmem.pool, n, a)) return a;
  LB_XMEM_UT_RESIZE(n, -1);
  if (LB_XPOOL_GET(g_xmem.pool, n, a)) return a;
  LB_FATAL_RULE("LB^XMEM^FIXED : INTERNAL ERROR");
}

void* LB_XMEM_GET_TRANSIENT(int32_t n) {
  ensure_init();
  void* a = nullptr;
  if (LB_XPOOL_GET_TRANSIENT(g_xmem.pool, n, a)) return a;
  LB_XMEM_UT_RESIZE(n, -1);
  if (LB_XPOOL_GET_TRANSIENT(g_xmem.pool, n, a)) return a;
  LB_FATAL_RULE("LB^XMEM^GET^TRANSIENT : INTERNAL ERROR");
}

int16_t LB_XMEM_GET_FULL(int32_t n, void*& address, int16_t abend, int16_t transient) {
  ensure_init();
  auto get = [&]() {
    return transient ? LB_XPOOL_GET_TRANSIENT(g_xmem.pool, n, address) : LB_XPOOL_GET(g_xmem.pool, n, address);
  };
  if (get()) return -1;
  // With abend other than -1, a failed extension is counted and reported as 0 instead of ending
  // the process.
  if (!LB_XMEM_UT_RESIZE(n, abend)) {
    address = nullptr;
    return 0;
  }
  if (get()) return -1;
  LB_FATAL_RULE("LB^XMEM^GET^FULL : INTERNAL ERROR");
}

void LB_XMEM_PUT(void* address) {
  if (address == nullptr) return;
  ensure_init();
  LB_XPOOL_PUT(g_xmem.pool, address);
}

int32_t LB_XMEM_BLOCK_LENGTH(const void* address) { return LB_XPOOL_BLOCK_LENGTH(address); }
int32_t LB_XMEM_BLOCK_LENGTH_ADDR(const void* address) { return LB_XPOOL_BLOCK_LENGTH(address); }
int32_t LB_XMEM_BLOCK_PSIZE(const void* address) { return LB_XPOOL_BLOCK_PSIZE(address); }

void LB_XMEM_INFO(int32_t* total_size, int32_t* bytes_in_use, int32_t* blocks_in_use, int32_t* failed_area_requests,
                  int32_t* fragments, int16_t* avg_fixed, int16_t* avg_transient, int64_t* fixed_requests,
                  int64_t* transient_requests, int32_t* areas_added) {
  ensure_init();
  if (failed_area_requests) *failed_area_requests = g_xmem.failed_areas;
  pool_info(g_xmem.pool, total_size, bytes_in_use, blocks_in_use, fragments, avg_fixed, avg_transient,
            fixed_requests, transient_requests, areas_added);
}

int16_t LB_XMEM_UT_CHECK_FREE(int16_t abend) {
  ensure_init();
  // This is the sum of free space over all areas, sentinels included, so -1 does not promise that
  // a single block of 65536 bytes exists.
  if (g_xmem.pool.total_size - g_xmem.pool.bytes_in_use > 65536) return -1;
  return LB_XMEM_UT_RESIZE(65536, abend);
}

void LB_XMEM_SET_LOG_WRITER(LB_XMEM_LOG_WRITER writer) {
  g_log_writer = writer ? writer : default_log_writer;
}

void LB_XMEM_CHECK_PRINT() {
  ensure_init();
  if (!g_log_writer(nullptr, 0, true)) return;
  char* a = g_xmem.pool.first_area;
  if (tag_at(a) != -1) {
    const char* t = "LOWER POOL BOUNDARY TAG BAD";
    g_log_writer(t, static_cast<int>(std::strlen(t)), false);
    g_log_writer(nullptr, 0, false);
    return;
  }
  for (char* blk = a + 4;;) {
    int32_t t = tag_at(blk);
    if (t == -1) break;  // the end sentinel
    int32_t size = t < 0 ? -t : t;
    // A tag of 0 would keep the walk on the same spot forever, and any other odd size would lead
    // it off the block boundaries.
    if (size < 32 || size % 32 != 0) {
      const char* bad = "BLOCK TAG BAD";
      g_log_writer(bad, static_cast<int>(std::strlen(bad)), false);
      break;
    }
    char line[17];
    std::memcpy(line, t < 0 ? "USED ###,###,###" : "FREE ###,###,###", 17);
    LB_NUMOUTX(line + 5, size, 10, -2, ' ');
    g_log_writer(line, 16, false);
    blk += size;
  }
  const char* done = "CHECK COMPLETE";
  g_log_writer(done, static_cast<int>(std::strlen(done)), false);
  g_log_writer(nullptr, 0, false);
}

// --------------------------------------------------------------- XBLOCK

void LB_XBLOCK_INIT(XBLOCK& rec, int32_t block_size) {
  rec.block_size = block_size < 4 ? 4 : block_size;
  rec.in_use = 0;
  rec.peak = 0;
  rec.free_head = nullptr;
}

void* LB_XBLOCK_GET(XBLOCK& rec) {
  rec.in_use++;
  if (rec.free_head == nullptr) {
    // A new block is taken only when no free one is left, so peak is also the highest in_use so
    // far: get, get, put, get leaves both at 2.
    rec.peak++;
    // A free block stores the pointer to the next one in its own bytes, so it needs at least 8
    // even if block_size is 4.
    return LB_XMEM_GET_FIXED(rec.block_size < 8 ? 8 : rec.block_size);
  }
  void* b = rec.free_head;
  std::memcpy(&rec.free_head, b, sizeof(void*));
  return b;
}

void LB_XBLOCK_PUT(XBLOCK& rec, void* address) {
  if (address == nullptr) return;
  rec.in_use--;
  std::memcpy(address, &rec.free_head, sizeof(void*));
  rec.free_head = address;
}

// Only blocks on the free list go back to XMEM, and the counters restart at 0. Blocks still handed
// out are not tracked, so they should be put back first.
void LB_XBLOCK_RELEASE(XBLOCK& rec) {
  while (rec.free_head != nullptr) {
    void* b = rec.free_head;
    // The link must be read before the put, which writes a list node over the same bytes.
    std::memcpy(&rec.free_head, b, sizeof(void*));
    LB_XMEM_PUT(b);
  }
  LB_XBLOCK_INIT(rec, rec.block_size);
}

void LB_XBLOCK_INFO(const XBLOCK& rec, int32_t* in_use, int32_t* peak) {
  if (in_use) *in_use = rec.in_use;
  if (peak) *peak = rec.peak;
}

// ------------------------------------------------------------ XMEMBLOCK

namespace {
struct XMEMBLOCK_STATE {
  bool initialised;
  // The index is the exponent of the block size; entries 0 to 4 stay empty because the search
  // starts at 5.
  SLINK classes[30];
  int64_t obtained;
  int64_t handed_out;
};
XMEMBLOCK_STATE g_xmb;

void xmb_init() {
  if (g_xmb.initialised) return;
  for (auto& c : g_xmb.classes) LB_SLINK_INIT(&c);
  g_xmb.initialised = true;
}
}  // namespace

void* LB_XMEMBLOCK_GET(int32_t n) {
  if (n <= 0) return nullptr;
  xmb_init();
  // Finds the smallest power of two that holds n, with 32 as the least: n = 100 gives class 7, a
  // block of 128.
  int c = 5;
  while (c < 30 && (int64_t{1} << c) < n) ++c;
  if (c >= 30) return nullptr;  // no class holds it
  SLINK* node = nullptr;
  void* b;
  if (LB_SLINK_GET(&g_xmb.classes[c], node)) {
    b = node;
  } else {
    b = LB_XMEM_GET_FIXED(int32_t{1} << c);
    // This total only grows, since LB_XMEMBLOCK_PUT keeps blocks in their class and does not
    // return them to XMEM.
    g_xmb.obtained += LB_XMEM_BLOCK_PSIZE(b);
  }
  g_xmb.handed_out += LB_XMEM_BLOCK_PSIZE(b);
  return b;
}

void LB_XMEMBLOCK_PUT(void* address) {
  if (address == nullptr) return;
  xmb_init();
  g_xmb.handed_out -= LB_XMEM_BLOCK_PSIZE(address);
  // The class is worked out again from the usable length. A class 7 block has 160 bytes with tags
  // and 152 without; 152 / 64 = 2 takes two shifts to reach 0, so c goes from 5 to 7.
  uint32_t l = static_cast<uint32_t>(LB_XMEM_BLOCK_LENGTH(address)) / 64;
  int c = 5;
  while (l) {
    ++c;
    l >>= 1;
  }
  if (c > 29) c = 29;
  LB_SLINK_PUT(&g_xmb.classes[c], static_cast<SLINK*>(address));
}

void LB_XMEMBLOCK_INFO(int64_t* bytes_obtained, int64_t* bytes_handed_out) {
  if (bytes_obtained) *bytes_obtained = g_xmb.obtained;
  if (bytes_handed_out) *bytes_handed_out = g_xmb.handed_out;
}
