// The sorted arrays: order and element walks, growth and release, scans and
// variable keys.
#include "util/ut_farray.h"

#include "runtime/lb_xmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The key lies at offset 0. How much of it counts is set by the array's key rule: -1 takes one
// byte, -4 all four.
struct Rec {
  char key[4];
  int32_t value;
};

// Goes through the records by their place in the index, so the result is in key order whatever the
// order of adding.
std::string index_keys(FARRAY& a) {
  std::string s;
  for (int32_t i = 0; i < a.record_count; ++i) s += static_cast<Rec*>(UT_FARRAY_UT_RECORD_ADDRESS(a, i))->key[0];
  return s;
}

TEST(Farray, OrderAndElementWalk) {
  FARRAY a;
  UT_FARRAY_INIT(a, -1, 0, sizeof(Rec));
  int32_t pos = -1;
  // A search that finds nothing still sets pos to the place where the key belongs, 0 in an empty
  // array.
  EXPECT_EQ(UT_FARRAY_UT_BSEARCH(a, "x", 1, pos), 0);
  EXPECT_EQ(pos, 0);
  for (char k : {'5', '1', '3'}) {
    Rec r{{k, 0, 0, 0}, k - '0'};
    void* stored = nullptr;
    EXPECT_EQ(UT_FARRAY_ADD(a, &r, stored), -1);
    // r ends with each pass of the loop, so the array must hold its own copy; this follows from
    // the nonzero record length given to UT_FARRAY_INIT.
    EXPECT_NE(stored, &r);  // a copy
  }
  EXPECT_EQ(a.index_capacity, 128);
  EXPECT_EQ(index_keys(a), "135");
  std::string walk;
  // -1 starts the walk; each call moves p on and returns 0 at the end. Elements come in the order
  // they were added, 5, 1, 3, not in key order.
  int32_t p = -1;
  void* rec = nullptr;
  while (UT_FARRAY_GET_NEXT_ELEMENT(a, p, rec)) walk += static_cast<Rec*>(rec)->key[0];
  EXPECT_EQ(walk, "513");

  Rec dup{{'3', 0, 0, 0}, 99};
  void* stored = nullptr;
  // A key already present is refused with 0, and stored then points to the record held: its value
  // is 3, not the 99 of the duplicate.
  EXPECT_EQ(UT_FARRAY_ADD(a, &dup, stored), 0);
  EXPECT_EQ(static_cast<Rec*>(stored)->value, 3);
  EXPECT_EQ(a.record_count, 3);
  EXPECT_EQ(UT_FARRAY_SEARCH(a, "3", 1, rec), -1);
  EXPECT_EQ(static_cast<Rec*>(rec)->value, 3);
  EXPECT_EQ(UT_FARRAY_SEARCH(a, "3\0", 2, rec), 0);  // right bytes, other length
  // A miss sets the pointer to -1, not to null, so a null check would not notice it.
  EXPECT_EQ(rec, reinterpret_cast<void*>(intptr_t{-1}));
  EXPECT_EQ(UT_FARRAY_DELETE(a, "1", 1), -1);
  EXPECT_EQ(UT_FARRAY_DELETE(a, "1", 1), 0);
  EXPECT_EQ(index_keys(a), "35");
  UT_FARRAY_RELEASE(a);
}

TEST(Farray, GrowsAndReleases) {
  int32_t blocks_before = 0;
  // Counted before the array exists and again after its release; equal numbers show that growth
  // left no old block behind.
  LB_XMEM_INFO(nullptr, nullptr, &blocks_before);
  FARRAY a;
  UT_FARRAY_INIT(a, -4, 0, sizeof(Rec));
  std::vector<int> keys(1000);
  for (int i = 0; i < 1000; ++i) keys[i] = i;
  // The fixed seed repeats the same order of adding on every run, so a failure can be reproduced.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
  for (int i = 0; i < 1000; ++i) {
    Rec r{};
    uint32_t k = static_cast<uint32_t>(keys[i]);
    // The high byte goes first so that comparing bytes gives numeric order: 256 is 00 00 01 00 and
    // sorts after 255, 00 00 00 FF.
    r.key[0] = static_cast<char>(k >> 24);
    r.key[1] = static_cast<char>(k >> 16);
    r.key[2] = static_cast<char>(k >> 8);
    r.key[3] = static_cast<char>(k);
    r.value = keys[i];
    void* s = nullptr;
    ASSERT_EQ(UT_FARRAY_ADD(a, &r, s), -1);
    // i counts from 0, so this is the first record beyond the initial capacity of 128.
    if (i == 128) {
      EXPECT_EQ(a.index_capacity, 256);  // 129 records
    }
  }
  for (int32_t i = 0; i < 1000; ++i) ASSERT_EQ(static_cast<Rec*>(UT_FARRAY_UT_RECORD_ADDRESS(a, i))->value, i);
  for (int k = 0; k < 1000; k += 7) {
    char key[4] = {0, 0, static_cast<char>(k >> 8), static_cast<char>(k)};
    void* rec = nullptr;
    ASSERT_EQ(UT_FARRAY_SEARCH(a, key, 4, rec), -1);
    ASSERT_EQ(static_cast<Rec*>(rec)->value, k);
  }
  UT_FARRAY_RELEASE(a);
  EXPECT_EQ(a.record_count, 0);
  // Release drops the records but keeps the key rule and the record length.
  EXPECT_EQ(a.key_length_rule, -4);
  EXPECT_EQ(a.record_length, static_cast<int16_t>(sizeof(Rec)));
  int32_t blocks_after = 0;
  LB_XMEM_INFO(nullptr, nullptr, &blocks_after);
  EXPECT_EQ(blocks_after, blocks_before);
}

TEST(Farray, ScanOnlySmallArraysAndVariableKeys) {
  // Keys that begin with their own int16 length; the caller keeps the records.
  struct VRec {
    int16_t len;
    char key[6];
  };
  // The array will hold the addresses of these elements, so the vector must not grow or move
  // before the release. The empty key is a valid one and sorts first.
  std::vector<VRec> recs = {{2, "ab"}, {1, "a"}, {3, "abc"}, {1, "b"}, {2, "aa"}, {0, ""}};
  FARRAY a;
  // Rule 0 takes the key's length from the record's own int16, with the characters starting at
  // offset 2. Record length 0 makes the array keep the caller's addresses instead of copies.
  UT_FARRAY_INIT(a, 0, 2, 0);
  for (auto& r : recs) {
    void* s = nullptr;
    ASSERT_EQ(UT_FARRAY_ADD(a, &r, s), -1);
    EXPECT_EQ(s, &r);
  }
  std::string order;
  for (int32_t i = 0; i < a.record_count; ++i) {
    auto* r = static_cast<VRec*>(UT_FARRAY_UT_RECORD_ADDRESS(a, i));
    order += std::string(r->key, static_cast<size_t>(r->len)) + "|";
  }
  EXPECT_EQ(order, "|a|aa|ab|abc|b|");  // the shorter of equal beginnings first
  for (auto& r : recs) {
    void* got = nullptr;
    EXPECT_EQ(UT_FARRAY_SEARCH(a, r.key, r.len, got), -1);
    EXPECT_EQ(got, &r);
  }
  UT_FARRAY_RELEASE(a);
  EXPECT_EQ(recs[0].len, 2);  // caller's records untouched
}

}  // namespace
