// Busiest lists: insertion order, full lists, clearing a CPU, merging a
// collector's list into the system list, the top-20 file list.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collect/col_busiest.h"
#include "platform/base/bigendian.h"

namespace {

std::vector<int32_t> values(const uint8_t* l) {
  std::vector<int32_t> v;
  for (int16_t k = 0; k < BUSIEST_COUNT(l); ++k) {
    int32_t x;
    BUSIEST_ENTRY(l, k, nullptr, nullptr, &x);
    v.push_back(x);
  }
  return v;
}

TEST(Busiest, InsertionRules) {
  uint8_t l[BUSIEST_LIST_LEN] = {};
  COMPUTE_BUSIEST(l, 0, 10, 5);
  COMPUTE_BUSIEST(l, 0, 11, 0);   // zero never
  COMPUTE_BUSIEST(l, 0, 12, 9);
  COMPUTE_BUSIEST(l, 0, 13, -3);  // negative: below the positive ones
  COMPUTE_BUSIEST(l, 1, 14, 5);   // equal: after the one there
  EXPECT_EQ(values(l), (std::vector<int32_t>{9, 5, 5, -3}));
  int16_t pin;
  BUSIEST_ENTRY(l, 2, nullptr, &pin, nullptr);
  EXPECT_EQ(pin, 14);
}

TEST(Busiest, FullList) {
  uint8_t l[BUSIEST_LIST_LEN] = {};
  for (int i = 0; i < BUSIEST_MAX; ++i) COMPUTE_BUSIEST(l, 0, static_cast<int16_t>(i), 100);
  uint8_t before[BUSIEST_LIST_LEN];
  std::memcpy(before, l, sizeof l);
  COMPUTE_BUSIEST(l, 1, 99, 100);  // equal to all: nothing
  COMPUTE_BUSIEST(l, 1, 98, 50);   // below the last: nothing
  EXPECT_EQ(std::memcmp(before, l, sizeof l), 0);
  COMPUTE_BUSIEST(l, 1, 97, 200);  // on top, the last falls off
  EXPECT_EQ(BUSIEST_COUNT(l), BUSIEST_MAX);
  int16_t pin;
  BUSIEST_ENTRY(l, 0, nullptr, &pin, nullptr);
  EXPECT_EQ(pin, 97);
  BUSIEST_ENTRY(l, BUSIEST_MAX - 1, nullptr, &pin, nullptr);
  EXPECT_EQ(pin, 28);
}

TEST(Busiest, ClearAndMerge) {
  uint8_t cpu_lists[16 * BUSIEST_LIST_LEN] = {}, sys[BUSIEST_LIST_LEN] = {};
  uint8_t a[BUSIEST_LIST_LEN] = {}, b[BUSIEST_LIST_LEN] = {};
  COMPUTE_BUSIEST(a, 2, 1, 30);
  COMPUTE_BUSIEST(a, 2, 2, 10);
  COMPUTE_BUSIEST(b, 3, 7, 20);
  COMPUTE_BUSIEST_PROCESSES(cpu_lists, sys, 2, a);
  COMPUTE_BUSIEST_PROCESSES(cpu_lists, sys, 3, b);
  EXPECT_EQ(values(sys), (std::vector<int32_t>{30, 20, 10}));
  // A new list of CPU 2 replaces its entries.
  uint8_t a2[BUSIEST_LIST_LEN] = {};
  COMPUTE_BUSIEST(a2, 2, 5, 5);
  COMPUTE_BUSIEST_PROCESSES(cpu_lists, sys, 2, a2);
  EXPECT_EQ(values(sys), (std::vector<int32_t>{20, 5}));
  EXPECT_EQ(values(cpu_lists + 2 * BUSIEST_LIST_LEN), (std::vector<int32_t>{5}));
  uint8_t before[BUSIEST_LIST_LEN];
  std::memcpy(before, sys, sizeof sys);
  COMPUTE_BUSIEST_CLEAR(sys, 9);  // a CPU without entries
  EXPECT_EQ(std::memcmp(before, sys, sizeof sys), 0);
  COMPUTE_BUSIEST_CLEAR(sys, 3);
  EXPECT_EQ(values(sys), (std::vector<int32_t>{5}));
  // A collector list claiming more than 30 entries, or a CPU out of range.
  uint8_t bad[BUSIEST_LIST_LEN] = {};
  be_put_i16(bad, 0, 900);
  COMPUTE_BUSIEST_PROCESSES(cpu_lists, sys, 4, bad);
  EXPECT_EQ(BUSIEST_COUNT(cpu_lists + 4 * BUSIEST_LIST_LEN), BUSIEST_MAX);
  COMPUTE_BUSIEST_PROCESSES(cpu_lists, sys, 16, a);
  COMPUTE_BUSIEST_PROCESSES(cpu_lists, sys, -1, a);
}

TEST(Busiest, CategoryMapping) {
  const int16_t k_of_j[15] = {0, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3, 12, 13, 14};
  for (int16_t j = 0; j < 15; ++j) EXPECT_EQ(BUSIEST_CATEGORY_OF_LIST(j), k_of_j[j]) << j;
}

TEST(Busiest, FileList) {
  uint8_t l[BUSIEST_FILES_LEN] = {};
  COMPUTE_BUSIEST_FILES(l, 5, 100);
  COMPUTE_BUSIEST_FILES(l, 6, 0);      // zero never
  COMPUTE_BUSIEST_FILES(l, 0, 1);      // reference 0: on top, and stays there
  COMPUTE_BUSIEST_FILES(l, 7, 500);
  EXPECT_EQ(be_get_i16(l, 0), 3);
  EXPECT_EQ(be_get_i32(l, 16), 0);
  EXPECT_EQ(be_get_i64(l, 24), 500);
  EXPECT_EQ(be_get_i64(l, 40), 100);
  for (int i = 0; i < 30; ++i) COMPUTE_BUSIEST_FILES(l, 10 + i, 1000 + i);
  EXPECT_EQ(be_get_i16(l, 0), BUSIEST_FILES_MAX);
  EXPECT_EQ(be_get_i32(l, 16), 0);
}

}  // namespace
