// CPU information on the simulated CPU backend.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <string>

#include "platform/base/bigendian.h"
#include "platform/proc/procinfo.h"
#include "testing/node_fixture.h"
#include "util/ut_cpuinfo.h"

namespace {

TEST(CpuInfo, PeekAreaConvertsPagesAndCutsTexts) {
  TestNode node("BACKEND process sim\nBACKEND cpu sim\n");
  int16_t me = PI_MYCPU();
  // UT_PEEK_CPU takes no CPU number, so the line must describe the CPU this test runs on. The
  // memory figures are in pages of pagesize bytes.
  node.write_file("sim/cpu", "CPUS 4\nCPU " + std::to_string(me) +
                                 " pagesize=4096 memory=262144 swappable=131072 free=1000 locked=256 lockable=0 "
                                 "highlocked=512 busy=1000 name=ABCDEFGHIJKLMNOPQRST modelname=MODEL-X\n");
  uint8_t area[UT_PEEK_LEN];
  UT_PEEK_CPU(area);
  EXPECT_EQ(be_get_i32(area, UT_PEEK_PAGESIZE), 4096);
  // The area holds megabytes: 262144 * 4096 / 1048576 = 1024. In the same way 1000 pages are 3.9
  // and become 3, and 256 locked pages are exactly 1.
  EXPECT_EQ(be_get_i32(area, 4), 1024);   // 262144 pages of 4 KB
  EXPECT_EQ(be_get_i32(area, 8), 512);
  EXPECT_EQ(be_get_i32(area, 12), 3);     // 1000 pages, truncated
  EXPECT_EQ(be_get_i32(area, 16), 1);
  EXPECT_EQ(be_get_i32(area, 24), 2);
  // Texts are an int16 length followed by the characters, at most 12 for the name; the 20 letters
  // given lose their last 8.
  EXPECT_EQ(be_get_i16(area, UT_PEEK_NAME), 12);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area) + UT_PEEK_NAME + 2, 12), "ABCDEFGHIJKL");
  ASSERT_EQ(be_get_i16(area, UT_PEEK_MODEL), 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area) + UT_PEEK_MODEL + 2, 7), "MODEL-X");
  EXPECT_EQ(UT_PROCESSOR_MEMPAGESIZE(), 4096);
  EXPECT_EQ(UT_PROCESSOR_MEMPAGESIZE(&me), 4096);
}

TEST(CpuInfo, DownCpusAndRefusals) {
  TestNode node("BACKEND process sim\nBACKEND cpu sim\n");
  node.write_file("sim/cpu", "CPUS 4\nCPU 1 pagesize=16384\n");
  EXPECT_EQ(UT_CPU_UP(1), -1);
  // CPUS 4 means numbers 0 to 3, so 4 does not exist and counts as not up. Up is -1 and not up is
  // 0.
  EXPECT_EQ(UT_CPU_UP(4), 0);
  int16_t one = 1;
  EXPECT_EQ(UT_PROCESSOR_MEMPAGESIZE(&one), 16384);
  ASSERT_EQ(PI_CPU_SET_DOWN(1, true), 0);
  EXPECT_EQ(UT_CPU_UP(1), 0);
  // A CPU that is down cannot be asked, and the page size falls back to 2048 instead of the
  // configured 16384.
  EXPECT_EQ(UT_PROCESSOR_MEMPAGESIZE(&one), 2048);
  int16_t v[4];
  EXPECT_EQ(UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, &one, 2, v, 4), PI_CPUDOWN);
  int16_t zero = 0, words = 0;
  EXPECT_EQ(UT_PROCESSOR_GETINFOLIST_ITEM(nullptr, 0, &zero, 2, v, 4, &words), 0);
  // The length comes back in 16-bit words, not bytes, and the value itself is big-endian.
  EXPECT_EQ(words, 1);
  EXPECT_EQ(be_get_i16(v, 0), 10);
  EXPECT_EQ(UT_PROCESSOR_GETINFOLIST_ITEM("\\FAR", 4, &zero, 2, v, 4), PI_NONODE);
  // A failed peek leaves the area as it was.
  uint8_t area[UT_PEEK_LEN];
  std::fill(area, area + UT_PEEK_LEN, 0xAB);
  int16_t mine = PI_MYCPU();
  ASSERT_EQ(PI_CPU_SET_DOWN(mine, true), 0);
  UT_PEEK_CPU(area);
  EXPECT_EQ(area[0], 0xAB);
  EXPECT_EQ(area[273], 0xAB);
}

TEST(CpuInfo, OperationsPerSecond) {
  struct {
    // The interval is in microseconds and is cut to whole seconds before dividing: 2500000 counts
    // as 2 seconds, so 500 gives 250 and not 200. Less than one second gives 0, which also keeps a
    // zero interval from being a divisor. -10 over 3 seconds is cut toward zero, to -3.
    int64_t count, interval, rate;
  } cases[] = {{500, 999999, 0}, {500, 2500000, 250}, {500, 0, 0}, {7, 1000000, 7}, {-10, 3000000, -3}};
  for (const auto& c : cases) EXPECT_EQ(UT_OPERATIONS_PER_SECOND(c.count, c.interval), c.rate) << c.interval;
}

// The real host: the own CPU is up and its page size is the kernel's.
TEST(CpuInfoReal, OwnCpuOnTheHost) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  EXPECT_EQ(UT_CPU_UP(PI_MYCPU()), -1);
  // The expected size is asked of the kernel at run time, because hosts differ in it.
  EXPECT_EQ(UT_PROCESSOR_MEMPAGESIZE(), static_cast<int32_t>(sysconf(_SC_PAGESIZE)));
}

}  // namespace
