// The slot allocator: first allocation and growth, reuse of released slots, the
// walk and the free-memory option.
#include "runtime/lb_ams.h"
#include "runtime/lb_base.h"
#include "runtime/lb_cache.h"
#include "runtime/lb_link.h"
#include "runtime/lb_memframe.h"
#include "runtime/lb_queue.h"
#include "runtime/lb_xmem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The index is input and output: -1 asks for a free slot and returns its number, while a value
// such as 100 demands that very slot and makes the table grow far enough to hold it.
TEST(AmsTest, FirstAllocationAndGrowth) {
  AMS a;
  LB_AMS_INIT(a);
  int32_t i = -1;
  void* p = nullptr;
  ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 10, p), -1);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(a.capacity, 8);
  LB_AMS_RELEASE(a);

  LB_AMS_INIT(a, AMS_FIRST_INDEX_1);
  i = -1;
  ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 10, p), -1);
  EXPECT_EQ(i, 1);
  LB_AMS_RELEASE(a);

  LB_AMS_INIT(a);
  i = 100;
  ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 10, p), -1);
  EXPECT_EQ(a.capacity, 104);
  LB_AMS_RELEASE(a);

  // Growing one by one: 8, 20, 44, 92.
  LB_AMS_INIT(a);
  // Each new capacity is twice the old one plus 4: 8 * 2 + 4 = 20, then 44, then 92. The steps
  // come with the 9th, 21st and 45th element, and the 92nd fills the table without another step.
  int32_t caps[] = {8, 20, 44, 92};
  int k = 0;
  for (int n = 0; n < 92; ++n) {
    i = -1;
    LB_AMS_ALLOCATE(a, i, 4, p);
    if (a.capacity != caps[k]) {
      ++k;
      ASSERT_LT(k, 4);
      EXPECT_EQ(a.capacity, caps[k]);
    }
  }
  EXPECT_EQ(k, 3);
  // After 92 allocations this gives 91, which is the last index and not the number of elements.
  EXPECT_EQ(LB_AMS_INFO_MAX_COUNT(a), 91);
  LB_AMS_RELEASE(a);
  EXPECT_EQ(a.capacity, 0);
}

// Releasing an element keeps its memory block in the slot. Index -1 takes such a hole first, -2
// passes over it and takes a new slot behind the last one, and an explicit index claims the hole
// directly.
TEST(AmsTest, ReleasedSlotsAreReusedByIndexMode) {
  AMS a;
  LB_AMS_INIT(a);
  void* p[10];
  for (int n = 0; n < 10; ++n) {
    int32_t i = -1;
    ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 40, p[n]), -1);
    ASSERT_EQ(i, n);
  }
  LB_AMS_DEALLOCATE(a, 3);
  // holes is a flag, -1 for yes, and not a counter.
  EXPECT_EQ(a.holes, -1);
  void* q = nullptr;
  EXPECT_EQ(LB_AMS_ADDRESS_CHECK(a, 3, q), 0);
  int32_t i = -1;
  ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 40, q), -1);
  EXPECT_EQ(i, 3);
  EXPECT_EQ(q, p[3]);  // the kept block was large enough
  LB_AMS_DEALLOCATE(a, 3);
  i = -2;
  ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 40, q), -1);
  // Slots 0 to 9 have been in use, so the new one is 10 although slot 3 is free.
  EXPECT_EQ(i, 10);
  // A kept block too small for the new size goes back and a new one comes.
  i = 3;
  ASSERT_EQ(LB_AMS_ALLOCATE(a, i, 400, q), -1);
  EXPECT_NE(q, p[3]);
  EXPECT_GE(LB_XMEM_BLOCK_LENGTH(q), 400);

  int32_t count = 0, peak = 0;
  LB_AMS_INFO(a, &count, &peak);
  // Slots 0 to 10 are all occupied again, which makes 11 elements.
  EXPECT_EQ(count, 11);
  EXPECT_EQ(peak, 11);
  LB_AMS_RELEASE(a);
}

TEST(AmsTest, WalkSkipsEmptyAndKeptSlots) {
  AMS a;
  LB_AMS_INIT(a);
  void* p = nullptr;
  // Slots 0, 2 and 3 are never used, and slot 5 is released below but keeps its block. The walk
  // has to pass over both kinds.
  for (int32_t idx : {1, 4, 5, 9}) {
    int32_t i = idx;
    LB_AMS_ALLOCATE(a, i, 8, p);
  }
  LB_AMS_DEALLOCATE(a, 5);
  std::vector<int32_t> seen;
  // -1 starts the walk in either direction, from the low end here and from the high end further
  // down. Each call moves i to the element found and returns 0 when there are no more, so i must
  // be set back before another walk.
  int32_t i = -1;
  while (LB_AMS_GET_NEXT_ELEMENT(a, i, p)) seen.push_back(i);
  EXPECT_EQ(seen, (std::vector<int32_t>{1, 4, 9}));
  seen.clear();
  i = -1;
  while (LB_AMS_GET_PREV_ELEMENT(a, i, p)) seen.push_back(i);
  EXPECT_EQ(seen, (std::vector<int32_t>{9, 4, 1}));
  // A negative index other than -1 is no valid start: the result is 0 and the pointer is cleared.
  i = -5;
  EXPECT_EQ(LB_AMS_GET_NEXT_ELEMENT(a, i, p), 0);
  EXPECT_EQ(p, nullptr);
  // Reallocate keeps an element big enough.
  i = 4;
  void* before = LB_AMS_ADDRESS(a, 4);
  EXPECT_EQ(LB_AMS_REALLOCATE(a, i, 8, p), -1);
  EXPECT_EQ(p, before);
  LB_AMS_DEALLOCATE_ALL(a);
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.holes, 0);
  LB_AMS_RELEASE(a);
}

TEST(AmsTest, FreeMemoryOptionReturnsBlocks) {
  AMS a;
  LB_AMS_INIT(a, AMS_FREE_MEMORY);
  int32_t i = -1;
  void* p = nullptr;
  LB_AMS_ALLOCATE(a, i, 8, p);
  // The count is taken after the allocation, so the difference of one is the element's own block,
  // and the slot table is still held.
  int32_t blocks0 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks0);
  LB_AMS_DEALLOCATE(a, i);
  int32_t blocks1 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  EXPECT_EQ(blocks1, blocks0 - 1);
  EXPECT_EQ(a.slots[i], 0);
  LB_AMS_RELEASE(a);
}

TEST(AmsDeathTest, BrokenRulesEndTheProcess) {
  // EXPECT_DEATH runs the block in a child process and matches the text against its error output,
  // so nothing done there reaches the tests that follow.
  EXPECT_DEATH(
      {
        AMS a;
        LB_AMS_INIT(a);
        int32_t i = 2;
        void* p;
        LB_AMS_ALLOCATE(a, i, 8, p);
        LB_AMS_DEALLOCATE(a, 3);
      },
      "lb_ams_deallocate : element not allocated");
  EXPECT_DEATH(
      {
        AMS a;
        LB_AMS_INIT(a);
        int32_t i = 2;
        void* p;
        LB_AMS_ALLOCATE(a, i, 8, p);
        i = 2;
        LB_AMS_ALLOCATE(a, i, 8, p);
      },
      "lb_ams_allocate : element already allocated");
  // Without abend the double allocation fails instead.
  AMS a;
  LB_AMS_INIT(a, AMS_NO_ABEND);
  int32_t i = 2;
  void* p;
  LB_AMS_ALLOCATE(a, i, 8, p);
  i = 2;
  EXPECT_EQ(LB_AMS_ALLOCATE(a, i, 8, p), 0);
  LB_AMS_RELEASE(a);
}

TEST(XqueueTest, PushPullPeekRemove) {
  XQUEUE q;
  LB_XQUEUE_INIT(q, 12);
  const char* words[] = {"one", "two", "three", "four"};
  void* addr[4];
  // The lengths include the terminating zero, which is why "two" is reported as 4 below. The
  // address returned for each element is what LB_XQUEUE_REMOVE takes later, without naming the
  // queue.
  for (int n = 0; n < 4; ++n) LB_XQUEUE_PUSH(q, words[n], static_cast<int32_t>(std::strlen(words[n]) + 1), &addr[n]);
  EXPECT_EQ(LB_XQUEUE_INFO_QLEN(q), 4);
  void* d = nullptr;
  int32_t len = 0;
  // Positions count from 1, starting at the oldest element; the LIFO variant counts from the
  // newest.
  ASSERT_EQ(LB_XQUEUE_PEEK(q, 2, d, &len), -1);
  EXPECT_STREQ(static_cast<char*>(d), "two");
  EXPECT_EQ(len, 4);
  ASSERT_EQ(LB_XQUEUE_PEEK_LIFO(q, 1, d), -1);
  EXPECT_STREQ(static_cast<char*>(d), "four");
  EXPECT_EQ(LB_XQUEUE_PEEK(q, 5, d), 0);
  EXPECT_EQ(d, nullptr);
  LB_XQUEUE_REMOVE(addr[1], &len);
  EXPECT_EQ(len, 4);
  char buf[12];
  ASSERT_EQ(LB_XQUEUE_PULL(q, buf, &len), -1);
  EXPECT_STREQ(buf, "one");
  ASSERT_EQ(LB_XQUEUE_PULL(q, buf), -1);
  EXPECT_STREQ(buf, "three");
  int32_t count = 0, peak = 0;
  int64_t when = 0;
  LB_XQUEUE_INFO(q, &count, &peak, &when);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(peak, 4);
  EXPECT_GT(when, 0);
  // Elements are reused from the free list, not taken anew.
  int32_t blocks0 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks0);
  // Removing "two" and pulling "one" and "three" left three free elements, enough for these two
  // pushes without a new block.
  LB_XQUEUE_PUSH(q, "five", 5);
  LB_XQUEUE_PUSH(q, "six", 4);
  int32_t blocks1 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  EXPECT_EQ(blocks1, blocks0);
  LB_XQUEUE_INFO_RESET(q);
  // The reset clears the peak even though three elements are still queued.
  EXPECT_EQ(q.peak, 0);
  LB_XQUEUE_RELEASE(q);
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  // Three queued elements and one free element make the four blocks given back. The element size
  // survives the release.
  EXPECT_EQ(blocks1, blocks0 - 4);
  EXPECT_EQ(LB_XQUEUE_PULL(q, buf), 0);
  EXPECT_EQ(q.element_size, 12);
}

TEST(XqueueDeathTest, PushLongerThanTheElementEndsTheProcess) {
  // The text is a regular expression, so each ^ must be escaped or it would be an anchor.
  EXPECT_DEATH(
      {
        XQUEUE q;
        LB_XQUEUE_INIT(q, 12);
        char data[13] = {};
        LB_XQUEUE_PUSH(q, data, 13);
      },
      "LB\\^XQUEUE\\^PUSH : PARAMETER ERROR");
}

TEST(MqueueTest, RingGrowsAndKeepsOrder) {
  MQUEUE q;
  LB_MQUEUE_INIT(q);
  // The queue holds pointers and not copies. The values are never set because only their addresses
  // are compared.
  int vals[20];
  void* p = nullptr;
  // Wrap the ring first so that growth must reorder.
  for (int n = 0; n < 5; ++n) LB_MQUEUE_PUSH(q, &vals[n]);
  for (int n = 0; n < 5; ++n) ASSERT_EQ(LB_MQUEUE_PULL(q, p), -1);
  for (int n = 0; n < 9; ++n) LB_MQUEUE_PUSH(q, &vals[n]);
  EXPECT_EQ(q.capacity, 16);
  ASSERT_EQ(LB_MQUEUE_PEEK(q, p, 1), -1);
  EXPECT_EQ(p, &vals[0]);
  ASSERT_EQ(LB_MQUEUE_PEEK_LIFO(q, p, 1), -1);
  EXPECT_EQ(p, &vals[8]);
  EXPECT_EQ(LB_MQUEUE_PEEK(q, p, 10), 0);
  EXPECT_EQ(p, nullptr);
  for (int n = 0; n < 9; ++n) {
    ASSERT_EQ(LB_MQUEUE_PULL(q, p), -1);
    EXPECT_EQ(p, &vals[n]);
  }
  EXPECT_EQ(LB_MQUEUE_PULL(q, p), 0);
  EXPECT_EQ(p, nullptr);
  int32_t peak = 0;
  LB_MQUEUE_INFO(q, nullptr, &peak);
  EXPECT_EQ(peak, 9);
  LB_MQUEUE_RELEASE(q);
  EXPECT_EQ(q.ring, nullptr);
}

// A check returns -1 for a hit and 0 for a miss. The cache number starts as -1 and is assigned by
// LB_CACHE_INIT.
TEST(CacheTest, HitsMissesPlaceholdersAndExpiry) {
  int32_t c = -1;
  LB_CACHE_INIT(c);
  char buf[16];
  int16_t len = 0;
  EXPECT_EQ(LB_CACHE_CHECK(c, "k1", 2, buf, sizeof buf, &len), 0);
  EXPECT_EQ(LB_CACHE_STORE(c, "k1", 2, "value-1", 7), -1);
  ASSERT_EQ(LB_CACHE_CHECK(c, "k1", 2, buf, sizeof buf, &len), -1);
  EXPECT_EQ(std::string(buf, len), "value-1");
  ASSERT_EQ(LB_CACHE_CHECK(c, "k1", 2, buf, 3, &len), -1);  // at most the maximum
  EXPECT_EQ(len, 3);
  EXPECT_EQ(LB_CACHE_CHECK(c, "k", 1, buf, sizeof buf), 0);  // key length matters

  // A miss with an item number leaves a placeholder for the caller to fill.
  int32_t item = -1;
  EXPECT_EQ(LB_CACHE_CHECK(c, "k2", 2, buf, sizeof buf, &len, &item), 0);
  ASSERT_GE(item, 0);
  int32_t again = -1;
  // A second miss on the same key returns the same item number and does not open another
  // placeholder.
  EXPECT_EQ(LB_CACHE_CHECK(c, "k2", 2, buf, sizeof buf, &len, &again), 0);
  EXPECT_EQ(again, item);
  // Storing through the item number uses it up: it is set to -1, so a second store with it is
  // refused.
  EXPECT_EQ(LB_CACHE_STORE_BSK(c, item, "v2", 2), -1);
  EXPECT_EQ(item, -1);
  ASSERT_EQ(LB_CACHE_CHECK(c, "k2", 2, buf, sizeof buf, &len), -1);
  EXPECT_EQ(std::string(buf, len), "v2");
  EXPECT_EQ(LB_CACHE_STORE_BSK(c, item, "v2", 2), 0);  // -1 is no item

  int32_t dropped = -1;
  // A caller that cannot supply the value gives its placeholder back this way, which also sets the
  // number to -1.
  LB_CACHE_CHECK(c, "k3", 2, buf, sizeof buf, &len, &dropped);
  EXPECT_EQ(LB_CACHE_DEALLOCATE_BSK(c, dropped), -1);
  EXPECT_EQ(dropped, -1);
  EXPECT_EQ(LB_CACHE_STORE(c + 1000, "k", 1, "v", 1), 0);

  // Replacing keeps one item per key.
  LB_CACHE_STORE(c, "k1", 2, "value-2", 7);
  ASSERT_EQ(LB_CACHE_CHECK(c, "k1", 2, buf, sizeof buf, &len), -1);
  EXPECT_EQ(std::string(buf, len), "value-2");

  // A short lifetime: the item is gone and deleted once it has expired.
  int32_t s = -1;
  LB_CACHE_INIT(s, 2);  // 20 ms
  // The first check has to fall within the 20 ms lifetime, and the sleep of 60 ms then goes well
  // past it.
  LB_CACHE_STORE(s, "k", 1, "v", 1);
  EXPECT_EQ(LB_CACHE_CHECK(s, "k", 1, buf, sizeof buf), -1);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(LB_CACHE_CHECK(s, "k", 1, buf, sizeof buf), 0);
  EXPECT_EQ(LB_CACHE_UT_RECORD(s)->items.count, 0) << "the expired item was deleted";
  // The cache without a lifetime still has its items.
  EXPECT_EQ(LB_CACHE_CHECK(c, "k1", 2, buf, sizeof buf), -1);
}

// The list is a ring through its head: head.next is the first element, head.prev the last, and an
// empty list is a head without elements. Inserting puts the second argument behind the first.
TEST(LinkTest, ListsInsertMoveAndEmpty) {
  LINK head, a, b, c;
  LB_LINKINIT(&head);
  EXPECT_EQ(LB_LINKEMPTY(&head), -1);
  LB_LINKINSERT(&head, &a);
  LB_LINKINSERT(&a, &b);
  LB_LINKINSERT(&b, &c);
  EXPECT_EQ(LB_LINKEMPTY(&head), 0);
  EXPECT_EQ(head.next, &a);
  EXPECT_EQ(head.prev, &c);
  LB_LINKDELETE_INSERT(&head, &c);  // c to the front
  EXPECT_EQ(head.next, &c);
  EXPECT_EQ(c.next, &a);
  EXPECT_EQ(head.prev, &b);
  // The reset variant also clears the links of the element it takes out.
  LB_LINKDELETE_RESET(&a);
  EXPECT_EQ(a.next, nullptr);
  EXPECT_EQ(c.next, &b);
  LB_LINKDELETE(&b);
  LB_LINKDELETE(&c);
  EXPECT_EQ(LB_LINKEMPTY(&head), -1);

  SLINK sh, s1, s2;
  LB_SLINK_INIT(&sh);
  SLINK* got = nullptr;
  EXPECT_EQ(LB_SLINK_GET(&sh, got), 0);
  // An empty list hands back the head itself and not null, so callers must test the result and not
  // the pointer. Elements come out in the reverse order of their insertion.
  EXPECT_EQ(got, &sh);
  LB_SLINK_PUT(&sh, &s1);
  LB_SLINK_PUT(&sh, &s2);
  EXPECT_EQ(LB_SLINK_GET(&sh, got), -1);
  EXPECT_EQ(got, &s2);
  EXPECT_EQ(LB_SLINK_GET(&sh, got), -1);
  EXPECT_EQ(got, &s1);
  EXPECT_EQ(LB_SLINK_GET(&sh, got), 0);
}

TEST(MemframeTest, PopReleasesWhatWasTakenSincePush) {
  MEMFRAME f;
  LB_MEMFRAME_INIT(f);
  LB_MEMFRAME_POP(f);  // level 0: nothing
  EXPECT_EQ(f.level, 0);
  char* base = static_cast<char*>(LB_MEMFRAME_MEMGET(f, 16));
  std::strcpy(base, "level zero");
  LB_MEMFRAME_PUSH(f);
  void* a = LB_MEMFRAME_MEMGET(f, 100);
  void* b = LB_MEMFRAME_MEMGET(f, 50);
  // The three elements are base and the two taken after the push. The pop drops only those two,
  // since base was taken at level 0.
  EXPECT_EQ(f.elements.count, 3);
  LB_MEMFRAME_POP(f);
  EXPECT_EQ(f.elements.count, 1);
  EXPECT_STREQ(base, "level zero");
  // The released memory is reused by later requests.
  LB_MEMFRAME_PUSH(f);
  int32_t blocks0 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks0);
  void* a2 = LB_MEMFRAME_MEMGET(f, 100);
  void* b2 = LB_MEMFRAME_MEMGET(f, 50);
  int32_t blocks1 = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks1);
  EXPECT_EQ(a2, a);
  EXPECT_EQ(b2, b);
  EXPECT_EQ(blocks1, blocks0);
  // Nested frames release only their own.
  LB_MEMFRAME_PUSH(f);
  LB_MEMFRAME_MEMGET(f, 8);
  LB_MEMFRAME_POP(f);
  EXPECT_EQ(f.elements.count, 3);
  // The first of these pops ends level 1 and drops a2 and b2. The other two find level 0 and must
  // leave base alone.
  LB_MEMFRAME_POP(f);
  LB_MEMFRAME_POP(f);
  LB_MEMFRAME_POP(f);
  EXPECT_EQ(f.elements.count, 1);
  EXPECT_STREQ(base, "level zero");
}

// The global task number selects the frame, so switching it imitates a task change. The pop for
// task 2 must not touch the element of task 1, and the number goes back to 0 for later tests.
TEST(MemframeTest, EachTaskHasItsOwnFrame) {
  TDS_CURRENT_TASK_NO = 1;
  TDS_MEMFRAME_PUSH();
  TDS_MEMFRAME_MEMGET(10);
  MEMFRAME* f1 = TDS_UT_CURRENT_MEMFRAME();
  TDS_CURRENT_TASK_NO = 2;
  MEMFRAME* f2 = TDS_UT_CURRENT_MEMFRAME();
  EXPECT_NE(f1, f2);
  EXPECT_EQ(f2->level, 0);
  TDS_MEMFRAME_POP();  // task 2 at level 0: nothing
  TDS_CURRENT_TASK_NO = 1;
  EXPECT_EQ(f1->elements.count, 1);
  TDS_MEMFRAME_POP();
  EXPECT_EQ(f1->elements.count, 0);
  TDS_CURRENT_TASK_NO = 0;
}

}  // namespace
