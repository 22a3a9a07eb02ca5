// The extended memory pool: block sizes, fixed and transient ends, joined free
// blocks and the address-ordered free list.
#include "runtime/lb_xmem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// A pool of its own on a local area, so addresses and counts are exact.
struct LocalPool {
  // The 16 spare bytes pay for the alignment: rounding the start up to a multiple of 8 moves it by
  // at most 7, so a full size bytes still lie inside mem.
  explicit LocalPool(int32_t size = 64 * 1024) : mem(static_cast<size_t>(size) + 16) {
    area = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mem.data()) + 7) & ~uintptr_t{7});
    LB_XPOOL_DEFINE(pool, area, size);
  }
  std::vector<char> mem;
  char* area;
  XPOOL pool{};
  // The free list is a ring whose head sits inside the pool itself, so the walk ends on coming
  // back to the head, and an empty list counts 0.
  int32_t free_blocks() const {
    int32_t n = 0;
    for (const LINK* l = pool.free_list.next; l != &pool.free_list; l = l->next) ++n;
    return n;
  }
};

TEST(XpoolTest, BlockSizesAndEmptyRequests) {
  // A block is the request plus 8 bytes of tags, rounded up to a multiple of 32: 24 + 8 fills 32
  // exactly, 25 + 8 = 33 goes to 64, and 1000 + 8 = 1008 goes to 1024.
  struct { int32_t n, size; } cases[] = {{1, 32}, {24, 32}, {25, 64}, {56, 64}, {57, 96}, {1000, 1024}};
  for (auto c : cases) EXPECT_EQ(LB_XPOOL_UT_BLOCK_SIZE(c.n), c.size) << c.n;

  LocalPool p;
  // Starts as a non-null value, so the null seen after a request of 0 bytes must have been stored
  // by the call.
  void* a = reinterpret_cast<void*>(1);
  // -1 means success and 0 means refusal. An empty request succeeds with a null pointer, while a
  // negative length is refused.
  EXPECT_EQ(LB_XPOOL_GET(p.pool, 0, a), -1);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(LB_XPOOL_GET(p.pool, -1, a), 0);
  EXPECT_EQ(LB_XPOOL_GET_TRANSIENT(p.pool, 0, a), -1);
  EXPECT_EQ(LB_XPOOL_GET_TRANSIENT(p.pool, -5, a), 0);
  LB_XPOOL_PUT(p.pool, nullptr);  // nothing happens
  EXPECT_EQ(p.pool.blocks_in_use, 0);

  for (int32_t n : {1, 24, 25, 56}) {
    ASSERT_EQ(LB_XPOOL_GET(p.pool, n, a), -1);
    EXPECT_EQ(LB_XPOOL_BLOCK_PSIZE(a), LB_XPOOL_UT_BLOCK_SIZE(n));
    EXPECT_EQ(LB_XPOOL_BLOCK_LENGTH(a), LB_XPOOL_UT_BLOCK_SIZE(n) - 8);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 8, 0u);
    LB_XPOOL_PUT(p.pool, a);
  }
}

TEST(XpoolTest, FixedFromLowEndTransientFromHighEnd) {
  LocalPool p(64 * 1024);
  // Whole 32-byte units after 8 bytes of overhead: 65528 / 32 gives 2047 units, or 65504 bytes,
  // and total_size is then 65512.
  int32_t usable = ((64 * 1024 - 8) / 32) * 32;
  EXPECT_EQ(p.pool.total_size, usable + 8);
  EXPECT_EQ(p.pool.fragments, 0);
  void* f = nullptr;
  void* t = nullptr;
  ASSERT_EQ(LB_XPOOL_GET(p.pool, 100, f), -1);
  ASSERT_EQ(LB_XPOOL_GET_TRANSIENT(p.pool, 100, t), -1);
  EXPECT_EQ(static_cast<char*>(f), p.area + 8);  // sentinel, then the block's tag
  // The block begins 4 bytes before the caller's pointer, at its tag. Adding the block size gives
  // its end, which must be the end of the usable space, area + 65508.
  EXPECT_EQ(static_cast<char*>(t) - 4 + LB_XPOOL_BLOCK_PSIZE(t), p.area + 4 + usable);
  EXPECT_EQ(p.pool.blocks_in_use, 2);
  // 100 + 8 = 108 rounds up to 128 for each of the two blocks, tags included.
  EXPECT_EQ(p.pool.bytes_in_use, 2 * 128);
  EXPECT_EQ(p.pool.fragments, 0);  // one free block between them
  EXPECT_EQ(p.pool.fixed_requests, 1);
  EXPECT_EQ(p.pool.transient_requests, 1);
  LB_XPOOL_PUT(p.pool, f);
  LB_XPOOL_PUT(p.pool, t);
  EXPECT_EQ(p.free_blocks(), 1);
  EXPECT_EQ(p.pool.fragments, 0);
  EXPECT_EQ(p.pool.bytes_in_use, 0);
}

TEST(XpoolTest, ThreeAdjacentBlocksReturnedInAnyOrderJoin) {
  int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  for (auto& o : orders) {
    LocalPool p(8192);
    void* b[4];
    // First fit on an untouched area hands the blocks out side by side in rising addresses, each
    // 64 bytes (40 + 8 rounded up). That makes b[0] the lowest.
    for (auto& x : b) ASSERT_EQ(LB_XPOOL_GET(p.pool, 40, x), -1);
    // b[3] keeps the three apart from the rest of the area.
    for (int i : o) LB_XPOOL_PUT(p.pool, b[i]);
    // One free block is the joined three, the other is the rest of the area above b[3]. fragments
    // counts one less than the free blocks, hence 1.
    EXPECT_EQ(p.free_blocks(), 2) << o[0] << o[1] << o[2];
    EXPECT_EQ(p.pool.fragments, 1);
    // The joined block serves a request of all three sizes together.
    void* big = nullptr;
    // 184 + 8 is exactly the 192 joined bytes. The rest of the area could serve this request too,
    // so it is the address check on the next line that proves the join.
    ASSERT_EQ(LB_XPOOL_GET(p.pool, 3 * 64 - 8, big), -1);
    EXPECT_EQ(big, b[0]);
  }
}

TEST(XpoolTest, FreeListStaysInAddressOrder) {
  LocalPool p(8192);
  void* b[6];
  for (auto& x : b) ASSERT_EQ(LB_XPOOL_GET(p.pool, 20, x), -1);
  // Blocks 1, 3 and 5 stay in use, so none of the returned ones touches free space and nothing
  // joins. With the rest of the area that makes four list entries.
  for (int i : {4, 0, 2}) LB_XPOOL_PUT(p.pool, b[i]);
  std::vector<char*> order;
  for (const LINK* l = p.pool.free_list.next; l != &p.pool.free_list; l = l->next)
    order.push_back(reinterpret_cast<char*>(const_cast<LINK*>(l)));
  ASSERT_EQ(order.size(), 4u);
  for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(order[i - 1], order[i]);
  EXPECT_EQ(p.pool.fragments, 3);
  // First fit from the low end takes the lowest free block.
  void* again = nullptr;
  ASSERT_EQ(LB_XPOOL_GET(p.pool, 20, again), -1);
  EXPECT_EQ(again, b[0]);
  // The first six requests each looked at a single free block, and the seventh found its fit at
  // the first entry, so 7 steps in all.
  EXPECT_EQ(p.pool.fixed_search_steps, 6 + 1);
}

TEST(XpoolTest, ResizeGrowsInPlaceOrRefuses) {
  // The buffer is larger than the 64 KB first given to the pool, because growth in place needs
  // real memory directly after the area.
  std::vector<char> mem(256 * 1024);
  char* area = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(mem.data()) + 7) & ~uintptr_t{7});
  XPOOL pool{};
  LB_XPOOL_DEFINE(pool, area, 64 * 1024);
  int32_t before = pool.total_size;
  // The second argument is a new total size. One that is equal or smaller is refused with 12 and
  // leaves the pool as it was.
  EXPECT_EQ(LB_XPOOL_RESIZE(pool, before), 12);
  EXPECT_EQ(LB_XPOOL_RESIZE(pool, before - 1000), 12);
  EXPECT_EQ(pool.total_size, before);
  // With 0 as the new size the third argument is the amount to add.
  EXPECT_EQ(LB_XPOOL_RESIZE(pool, 0, 64 * 1024), 0);
  EXPECT_EQ(pool.total_size, before + 64 * 1024);
  EXPECT_EQ(pool.fragments, 0);  // the growth joined the free block below it
  EXPECT_EQ(pool.blocks_in_use, 0);
  void* big = nullptr;
  // 100 KB is more than the first 64 KB or the added 64 KB could hold alone, so it fits only if
  // the two were joined.
  EXPECT_EQ(LB_XPOOL_GET(pool, 100 * 1024, big), -1);
}

TEST(XpoolDeathTest, ReturningTwiceOrOverwrittenEndsTheProcess) {
  // The statement runs in a child process and the text is matched as a regular expression against
  // its standard error, so each ^ is escaped to stand for itself.
  EXPECT_DEATH(
      {
        LocalPool p;
        void* a = nullptr;
        LB_XPOOL_GET(p.pool, 10, a);
        LB_XPOOL_PUT(p.pool, a);
        LB_XPOOL_PUT(p.pool, a);
      },
      "LB\\^POOL\\^PUT : MEMORY AREA OVERWRITTEN");
  // After the join b lies in the middle of a larger free block instead of at its start, and
  // returning it again must still be noticed.
  EXPECT_DEATH(
      {
        LocalPool p;
        void* a = nullptr;
        void* b = nullptr;
        void* c = nullptr;
        LB_XPOOL_GET(p.pool, 10, a);
        LB_XPOOL_GET(p.pool, 10, b);
        LB_XPOOL_GET(p.pool, 10, c);
        LB_XPOOL_PUT(p.pool, a);
        LB_XPOOL_PUT(p.pool, c);
        LB_XPOOL_PUT(p.pool, b);  // joins all three
        LB_XPOOL_PUT(p.pool, b);
      },
      "MEMORY AREA OVERWRITTEN");
  // A request of 10 gets a 32-byte block with 24 usable bytes, so writing 32 covers the trailing
  // tag and 4 bytes beyond the block.
  EXPECT_DEATH(
      {
        LocalPool p;
        void* a = nullptr;
        LB_XPOOL_GET(p.pool, 10, a);
        std::memset(a, 'x', 32);  // runs over the trailing tag
        LB_XPOOL_PUT(p.pool, a);
      },
      "MEMORY AREA OVERWRITTEN");
}

TEST(XmemTest, LargeRequestAddsAnArea) {
  int32_t total0 = 0, added0 = 0;
  LB_XMEM_INFO(&total0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &added0);
  // Asking for more than the whole pool holds cannot be met from existing areas, whatever earlier
  // tests left in use. The figures are compared with those taken before because the pool is shared
  // by the process.
  void* big = LB_XMEM_GET_FIXED(total0 + 1000);
  ASSERT_NE(big, nullptr);
  EXPECT_GE(LB_XMEM_BLOCK_LENGTH(big), total0 + 1000);
  int32_t total1 = 0, added1 = 0;
  LB_XMEM_INFO(&total1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &added1);
  EXPECT_EQ(added1, added0 + 1);
  EXPECT_GE(total1 - total0, total0 + 1000);
  LB_XMEM_PUT(big);

  // A small addition is still an area of at least 131072 bytes.
  LB_XMEM_UT_RESIZE(10, -1);
  int32_t total2 = 0;
  LB_XMEM_INFO(&total2);
  EXPECT_GE(total2 - total1, 131072);
}

TEST(XmemTest, GetFullAndCheckFree) {
  void* a = nullptr;
  EXPECT_EQ(LB_XMEM_GET_FULL(100, a), -1);
  ASSERT_NE(a, nullptr);
  void* t = nullptr;
  // The last argument picks the end: -1 asks for a transient block. The one before it is the abend
  // flag.
  EXPECT_EQ(LB_XMEM_GET_FULL(100, t, -1, -1), -1);
  EXPECT_GT(t, a);  // from the high end
  int32_t in_use = 0, blocks = 0;
  int64_t fixed = 0, transient = 0;
  LB_XMEM_INFO(nullptr, &in_use, &blocks, nullptr, nullptr, nullptr, nullptr, &fixed, &transient);
  // Lower bounds only, since other users of the shared pool may add to these figures.
  EXPECT_GE(blocks, 2);
  EXPECT_GE(fixed, 1);
  EXPECT_GE(transient, 1);
  LB_XMEM_PUT(a);
  LB_XMEM_PUT(t);
  LB_XMEM_PUT(nullptr);
  EXPECT_EQ(LB_XMEM_UT_CHECK_FREE(0), -1);
}

TEST(XmemTest, TransientBlockPassedToAReceiverBelongsToIt) {
  int32_t blocks0 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks0);
  // The sender fills a transient block and hands it on by pointer.
  char* msg = static_cast<char*>(LB_XMEM_GET_TRANSIENT(64));
  std::strcpy(msg, "from sender");
  void* passed = msg;
  msg = nullptr;  // the sender keeps no hold on it
  // Other traffic of the sender meanwhile does not touch it.
  for (int i = 0; i < 10; ++i) LB_XMEM_PUT(LB_XMEM_GET_TRANSIENT(64));
  // The receiver reads it and returns it to the pool.
  EXPECT_STREQ(static_cast<char*>(passed), "from sender");
  LB_XMEM_PUT(passed);
  int32_t blocks1 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  EXPECT_EQ(blocks1, blocks0);
}

TEST(XmemTest, BlockMapListsEveryBlockOfTheFirstArea) {
  // Static because the log writer is a lambda without captures, which can reach only variables of
  // static storage.
  static std::vector<std::string> lines;
  lines.clear();
  LB_XMEM_SET_LOG_WRITER([](const char* text, int len, bool) {
    if (text) lines.emplace_back(text, static_cast<size_t>(len));
    return true;
  });
  // 2000 + 8 = 2008 rounds up to 2016, which is the "USED       2,016" line looked for below.
  void* a = LB_XMEM_GET_FIXED(2000);
  LB_XMEM_CHECK_PRINT();
  LB_XMEM_PUT(a);
  // Taken out again before the checks, or later pool messages of this process would go on being
  // added to lines.
  LB_XMEM_SET_LOG_WRITER(nullptr);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "CHECK COMPLETE");
  bool found = false;
  for (auto& l : lines) {
    EXPECT_EQ(l.size() == 16 || l == "CHECK COMPLETE", true) << l;
    if (l == "USED       2,016") found = true;
  }
  EXPECT_TRUE(found);
}

class XmemStartTest : public ::testing::Test {
 protected:
  // The threadsafe style starts the test binary again for each death test. A plain fork would
  // inherit a pool that earlier tests had already made.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Each of these runs in a fresh process, where the pool is not made yet.
TEST_F(XmemStartTest, PoolSizeFromTheDefine) {
  // The define counts units of 2048 bytes: 1000 gives 2048000. The 128 bytes of room allow for
  // rounding and overhead.
  EXPECT_EXIT(
      {
        setenv("PLAT_DEFINE_XMEMPOOL_SEGMENT", "1000", 1);
        int32_t total = 0;
        LB_XMEM_INFO(&total);
        std::exit(total >= 2048000 && total < 2048000 + 128 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        unsetenv("PLAT_DEFINE_XMEMPOOL_SEGMENT");
        int32_t total = 0;
        LB_XMEM_INFO(&total);
        std::exit(total >= 4000000 && total < 4000000 + 128 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // A value that is not wholly numeric is dropped for the default of 4000000; reading just the
  // leading 12 would give 24576 and fail the range.
  EXPECT_EXIT(
      {
        setenv("PLAT_DEFINE_XMEMPOOL_SEGMENT", "12X", 1);
        int32_t total = 0;
        LB_XMEM_INFO(&total);
        std::exit(total >= 4000000 && total < 4000000 + 128 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(XmemStartTest, ExhaustionEndsTheProcessThroughThePoolRule) {
  // The pool is made before the limit is set, so that only later growth can fail. With 512 MB of
  // address space for the whole process, requests of 64 MB run out within eight rounds.
  EXPECT_DEATH(
      {
        LB_XMEM_INIT();
        struct rlimit r{};
        r.rlim_cur = r.rlim_max = 512ull << 20;
        setrlimit(RLIMIT_AS, &r);
        for (;;) LB_XMEM_GET_FIXED(64 << 20);
      },
      "CAN'T ALLOCATE VIRTUAL MEMORY");
  // Without the abend flag the caller gets 0 and the failure is counted.
  EXPECT_EXIT(
      {
        LB_XMEM_INIT();
        struct rlimit r{};
        r.rlim_cur = r.rlim_max = 512ull << 20;
        setrlimit(RLIMIT_AS, &r);
        void* a = nullptr;
        int16_t ok = -1;
        for (int i = 0; i < 100 && ok; ++i) ok = LB_XMEM_GET_FULL(64 << 20, a, 0);
        int32_t failed = 0;
        LB_XMEM_INFO(nullptr, nullptr, nullptr, &failed);
        std::exit(ok == 0 && a == nullptr && failed == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(XblockTest, ReusesBlocksAndReleases) {
  XBLOCK x;
  LB_XBLOCK_INIT(x, 2);
  // A block size of 2 is raised to 4, whereas 100 is kept as given.
  EXPECT_EQ(x.block_size, 4);
  LB_XBLOCK_INIT(x, 100);
  void* a = LB_XBLOCK_GET(x);
  void* b = LB_XBLOCK_GET(x);
  LB_XBLOCK_PUT(x, a);
  void* c = LB_XBLOCK_GET(x);
  EXPECT_EQ(c, a);
  int32_t in_use = 0, peak = 0;
  LB_XBLOCK_INFO(x, &in_use, &peak);
  EXPECT_EQ(in_use, 2);
  // Three gets were made, but the third reused the returned block, so no more than two were ever
  // out at once.
  EXPECT_EQ(peak, 2);
  LB_XBLOCK_PUT(x, b);
  LB_XBLOCK_PUT(x, c);
  // Read after both blocks were put back: the XBLOCK still holds them, so the pool counts them as
  // in use until the release, which lowers the count by 2.
  int32_t blocks0 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks0);
  LB_XBLOCK_RELEASE(x);
  int32_t blocks1 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  EXPECT_EQ(blocks1, blocks0 - 2);
  EXPECT_EQ(x.block_size, 100);
  EXPECT_EQ(x.peak, 0);
}

TEST(XmemblockTest, SizeClassesRoundTrip) {
  EXPECT_EQ(LB_XMEMBLOCK_GET(0), nullptr);
  EXPECT_EQ(LB_XMEMBLOCK_GET(-3), nullptr);
  // The usable lengths are 32, 64, 1024 and 4096 plus 24 each. 32 still fits the first class and
  // 33 moves to the next.
  struct { int32_t n, usable; } cases[] = {{1, 56}, {32, 56}, {33, 88}, {64, 88}, {1000, 1048}, {4096, 4120}};
  for (auto c : cases) {
    void* b = LB_XMEMBLOCK_GET(c.n);
    EXPECT_EQ(LB_XMEM_BLOCK_LENGTH(b), c.usable) << c.n;
    LB_XMEMBLOCK_PUT(b);
    EXPECT_EQ(LB_XMEMBLOCK_GET(c.n), b) << "back in its own class: " << c.n;
    LB_XMEMBLOCK_PUT(b);
  }
  int64_t obtained = 0, out = 0;
  LB_XMEMBLOCK_INFO(&obtained, &out);
  // Nothing is out once each get has its put, yet obtained stays above 0 because returned blocks
  // are kept for reuse.
  EXPECT_EQ(out, 0);
  EXPECT_GT(obtained, 0);
  LB_XMEMBLOCK_PUT(nullptr);
}

}  // namespace
