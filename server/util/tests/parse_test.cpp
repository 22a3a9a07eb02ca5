// The request parsers: numbers, CPU and CPU,PIN, security, subvolume and file,
// file names and user ids.
#include "util/ut_parse.h"

#include "platform/base/errors.h"
#include "runtime/lb_ams.h"
#include "testing/node_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

int16_t len(const char* s) { return static_cast<int16_t>(std::strlen(s)); }

TEST(Parse, Numbers) {
  // The value column is a signed 16-bit number, so 65535 is accepted and shows up as its bit
  // pattern, -1. One more, 65536, gives status 1. Leading zeros don't count towards the range, an
  // empty text is a valid 0, and a trailing blank is an error.
  struct {
    const char* text;
    int16_t status;
    int16_t value;
  } h16[] = {{"00065535", 0, -1}, {"65536", 1, 9}, {"", 0, 0}, {"12 ", 1, 9}, {"0000", 0, 0}, {"42", 0, 42}};
  for (const auto& c : h16) {
    // Starting at 9 shows that a refused text leaves the output untouched, since the failing rows
    // expect 9 back.
    int16_t v = 9;
    EXPECT_EQ(UT_H16IN(c.text, len(c.text), v), c.status) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  int32_t v32 = 0;
  // The 32-bit limit is nine significant digits, not the range of the type: 999999999 passes
  // behind four zeros, while 1000000000 is refused although it would fit.
  EXPECT_EQ(UT_H32IN("0000999999999", 13, v32), 0);
  EXPECT_EQ(v32, 999999999);
  EXPECT_EQ(UT_H32IN("1000000000", 10, v32), 1);
}

TEST(Parse, CpuAndCpuPin) {
  // Here -1 means success and 0 failure, with 99 left in place on failure. At most five digits are
  // read: 123456 gives 12345, and 00000000003 gives 0 because its first five digits are zeros.
  // Five digits can still exceed 16 bits, so 65536 fails. Other text after the number is ignored,
  // as in 3x, but a comma makes the call fail.
  struct {
    const char* text;
    int16_t result;
    int16_t cpu;
  } cpus[] = {{"3,45", 0, 99},  {" 3 ", -1, 3}, {"12345", -1, 12345}, {"123456", -1, 12345},
              {"65536", 0, 99}, {"x", 0, 99},   {"00000000003", -1, 0}, {"3x", -1, 3}};
  for (const auto& c : cpus) {
    int16_t cpu = 99;
    EXPECT_EQ(UT_INPUT_CPU(c.text, len(c.text), cpu), c.result) << c.text;
    EXPECT_EQ(cpu, c.cpu) << c.text;
  }
  // Comma, period, semicolon and blank each separate the two numbers, and a blank may follow the
  // comma but not come before it. The PIN is cut to five digits like the CPU, so 123456 gives
  // 12345 while 99999 is out of range. Both -1 and 65535 end up as the same 16-bit value.
  struct {
    const char* text;
    int16_t result, cpu, pin;
  } pins[] = {{"3,45", -1, 3, 45},  {"3, 45", -1, 3, 45},  {"3.4", -1, 3, 4},        {"3 45", -1, 3, 45},
              {"3;45", -1, 3, 45},  {" 3 ,45", 0, 0, 0},   {"3,", 0, 0, 0},          {"3,123456", -1, 3, 12345},
              {"3,99999", 0, 0, 0}, {"3,-1", -1, 3, -1},   {"3,65535", -1, 3, -1}};
  for (const auto& c : pins) {
    int16_t cpu = 0, pin = 0;
    EXPECT_EQ(UT_INPUT_CPUPIN(c.text, len(c.text), &cpu, &pin), c.result) << c.text;
    EXPECT_EQ(cpu, c.cpu) << c.text;
    EXPECT_EQ(pin, c.pin) << c.text;
  }
  // Without output pointers the call just tests whether the text is well formed.
  EXPECT_EQ(UT_INPUT_CPUPIN("1,2", 3), -1);
}

TEST(Parse, SecuritySubvolFile) {
  // Each character becomes one octal digit, in either case: A is 0, G 1, O 2, N 4, C 5, U 6 and a
  // hyphen 7, so agon gives 0124. The word is stored even on failure, with 0 in the place of the
  // bad letter, as AGOX shows.
  struct {
    const char* text;
    int16_t result;
    uint16_t word;
  } sec[] = {{"agon", -1, 00124}, {"CU--", -1, 05677}, {"----", -1, 07777}, {"AGOX", 0, 00120}};
  for (const auto& c : sec) {
    uint16_t wv = 0;
    EXPECT_EQ(UT_INPUT_SECURITY_STRING(c.text, wv), c.result) << c.text;
    EXPECT_EQ(wv, c.word) << c.text;
  }
  // The result is two blank-padded fields of eight characters. When the part before the period is
  // longer than eight, the text is copied across both fields unsplit.
  struct {
    const char* text;
    const char* result;
  } svf[] = {{"SUB.", "SUB             "}, {".FILE", "        FILE    "}, {"ABCDEFGHIJ.FILE", "ABCDEFGHIJ.FILE "},
             {"SUBV.FILE1", "SUBV    FILE1   "}};
  for (const auto& c : svf) {
    UT_SUBVOLFILE r;
    UT_INPUT_SUBVOLFILE(c.text, len(c.text), r);
    // Comparing the structure as 16 raw bytes relies on the two fields lying next to each other
    // without padding.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&r), 16), c.result) << c.text;
  }
}

TEST(Parse, FileNameAndUserId) {
  TestNode node("USER SOFT.DEV 100,7 nobody\n");
  UT_FILE_NAME r{};
  EXPECT_EQ(UT_INPUT_FILE_NAME("$DATA.SUB.FILE    ", 18, r), 0);
  EXPECT_EQ(std::string(r.name, static_cast<size_t>(r.length)), "$DATA.SUB.FILE");
  EXPECT_NE(UT_INPUT_FILE_NAME("$1bad!", 6, r), 0);
  // The group goes in the high byte and the user in the low byte, so 100,7 is 0x6407. A group of
  // 256 keeps just its low eight bits and becomes 0, whereas 65536 is refused. Names are looked up
  // among the node's users, whatever their case.
  struct {
    const char* text;
    int16_t result;
    uint16_t id;
  } ids[] = {{"255,3", -1, 0xFF03}, {"1;2", -1, 0x0102}, {"1 2", -1, 0x0102},   {"256,1", -1, 0x0001},
             {"-1,2", -1, 0xFF02},  {"65536,1", 0, 0},   {"123456,1", 0, 0},    {"1,", 0, 0},
             {"soft.dev", -1, 0x6407}, {"NO.BODY", 0, 0}};
  for (const auto& c : ids) {
    // The start value 77 proves that a failure sets the id to 0 instead of leaving it alone.
    uint16_t id = 77;
    EXPECT_EQ(UT_INPUT_USER_ID(c.text, len(c.text), id), c.result) << c.text;
    EXPECT_EQ(id, c.id) << c.text;
  }
}

TEST(Parse, NfdText) {
  char f[17] = {};
  // Each hex digit is written as the character '0' plus its value, so A to D come out as the four
  // characters after '9'. A short field keeps the low digits: 0x1234 in two places is 34.
  UT_NFD_16OUT(0x1234, f, 2);
  EXPECT_EQ(std::string(f, 2), "34");
  UT_NFD_16OUT(static_cast<int16_t>(0xABCD), f, 9);
  EXPECT_EQ(std::string(f, 4), ":;<=");
  int16_t v16 = 0;
  UT_NFD_16IN("12", 2, v16);
  EXPECT_EQ(v16, 0x12);
  // Reading stops after the four digits that a 16-bit value can hold, so the trailing 56 is
  // dropped.
  UT_NFD_16IN("123456", 6, v16);
  EXPECT_EQ(v16, 0x1234);
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{0x0123456789ABCDEF}, INT64_MIN}) {
    UT_NFD_64OUT(v, f, 16);
    // No value in the list is 1, so a read that stored nothing would be noticed.
    int64_t back = 1;
    UT_NFD_64IN(f, 16, back);
    EXPECT_EQ(back, v);
  }
  int32_t v32 = 0;
  UT_NFD_32OUT(-2, f, 8);
  UT_NFD_32IN(f, 8, v32);
  EXPECT_EQ(v32, -2);
}

TEST(Parse, ConversionsAndMemory) {
  uint8_t b[3] = {0, 0xFF, 0xFE};
  // The bytes FF FE are taken high byte first, giving 0xFFFE, which is -2.
  EXPECT_EQ(UT_816(b + 1), -2);
  EXPECT_EQ(UT_3264U(0xFFFFFFFFu), 4294967295LL);
  EXPECT_EQ(UT_INT32U_INT64(0x80000000u), 2147483648LL);
  EXPECT_EQ(UT_6432L(0x1234567890LL), 0x34567890);
  EXPECT_EQ(UT_ODD32(3), -1);
  EXPECT_EQ(UT_ODD32(4), 0);
  // The source comes first and the target second. The extra byte lets a block of 100000 shift by
  // one in both directions, so source and target overlap each time, and the length is beyond a
  // 16-bit count. Neighbouring bytes differ, so a copy running the wrong way would show.
  std::vector<uint8_t> area(100001);
  for (size_t i = 0; i < area.size(); ++i) area[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> orig(area.begin(), area.begin() + 100000);
  UT_MOVEMEM32(area.data(), area.data() + 1, 100000);
  EXPECT_TRUE(std::equal(orig.begin(), orig.end(), area.begin() + 1));
  UT_MOVEMEM32(area.data() + 1, area.data(), 100000);
  EXPECT_TRUE(std::equal(orig.begin(), orig.end(), area.begin()));
}

TEST(Parse, SortPointersAndElementArrays) {
  const char* recs[] = {"xxd", "xxa", "xxc", "xxa", "xxb"};
  std::vector<void*> p;
  for (auto* r : recs) p.push_back(const_cast<char*>(r));
  // The key is one character at offset 2. Counts of 0 and 1 must leave the pointers as they are;
  // the sort moves pointers, not the records.
  UT_MEMSORT2(p.data(), 0, 2, 1);
  UT_MEMSORT2(p.data(), 1, 2, 1);
  EXPECT_EQ(p[0], recs[0]);
  UT_MEMSORT2(p.data(), 5, 2, 1);
  std::string order;
  for (auto* x : p) order += static_cast<char*>(x)[2];
  EXPECT_EQ(order, "aabcd");

  AMS a;
  LB_AMS_INIT(a);
  const char keys[] = "3152";
  for (int i = 0; i < 4; ++i) {
    int32_t ix = -1;
    void* e = nullptr;
    LB_AMS_ALLOCATE(a, ix, 4, e);
    static_cast<char*>(e)[0] = keys[i];
  }
  UT_AMS_SORT(a, 0, 1);
  std::string got;
  // An index of -1 starts the walk before the first element.
  int32_t ix = -1;
  void* e = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(a, ix, e)) got += static_cast<char*>(e)[0];
  EXPECT_EQ(got, "1235");
  // Emptying the table brings its count to 0; the release is still a separate step.
  UT_AMS_DEALLOCATE_ALL(a);
  int32_t count = -1;
  LB_AMS_INFO(a, &count);
  EXPECT_EQ(count, 0);
  LB_AMS_RELEASE(a);
}

}  // namespace
