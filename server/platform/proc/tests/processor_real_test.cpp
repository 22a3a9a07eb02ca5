// Processor information of the host: the processor status, the memory and
// CPU figures of the host's CPUs as the collectors ask for them, and the
// host figures the node's collectors share. The process information:
// procinfo_real_test.cpp.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/proc/pins.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/tests/procinfo_reader.h"
#include "testing/node_fixture.h"

namespace {

TEST(ProcessorReal, FiguresAndStatusOfTheHost) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  // The CPU named for "this CPU" is the one the test runs on.
  STAY_ON_THIS_CORE stay;
  ASSERT_TRUE(stay.held);
  int32_t st = PROCESSORSTATUS();
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  EXPECT_EQ(st >> 16, std::min<long>(online, 16));
  EXPECT_NE(st & (0x8000 >> PI_MYCPU()), 0);
  int16_t attrs[] = {4, 5, 8, 51, 52, 53, 48};
  int16_t buf[64], len = 0, detail = 0;
  ASSERT_EQ(PROCESSOR_GETINFOLIST_(nullptr, 0, -1, attrs, 7, buf, 64, &len, &detail), PI_OK);
  READER r{reinterpret_cast<const char*>(buf)};
  EXPECT_EQ(r.d(), sysconf(_SC_PAGESIZE));
  int32_t total = r.d(), free_pages = r.d();
  EXPECT_EQ(total, sysconf(_SC_PHYS_PAGES));
  EXPECT_GT(free_pages, 0);
  EXPECT_LT(free_pages, total);
  int64_t up = r.q(), busy = r.q(), idle = r.q();
  EXPECT_GT(up, 0);
  EXPECT_GT(busy + idle, 0);
  EXPECT_EQ(r.text(), "CPU" + std::to_string(PI_MYCPU()));
  EXPECT_EQ(r.at, 2 * len);

  // The collectors' peek list, in one call, lands where they read it.
  const int16_t peek[] = {4,  5,  7,  8,  9,  10, 11, 12, 2,  47, 15, 16, 39, 22, 24, 25, 26, 36,
                          37, 44, 42, 17, 18, 19, 20, 21, 28, 51, 52, 53, 54, 55, 56, 48, 49};
  int16_t pv[274];
  ASSERT_EQ(PROCESSOR_GETINFOLIST_(nullptr, 0, -1, peek, 35, pv, 274, &len), PI_OK);
  const char* b = reinterpret_cast<const char*>(pv);
  EXPECT_EQ(be_get_i32(b, 0), sysconf(_SC_PAGESIZE));
  EXPECT_NEAR(static_cast<double>(be_get_i64(b, 128)), static_cast<double>(up), 5e6);  // time since load
  EXPECT_EQ(be_get_i16(b, 188), 1);                       // loads
  EXPECT_EQ(be_get_u16(b, 198), std::string("CPU" + std::to_string(PI_MYCPU())).size());
}

// The host's figures shared by the node's collectors: a reading another
// process of the node wrote serves each CPU once while it is fresh, and one
// being written, an old one or one that already served the CPU is not taken
// (the process reads the host itself). The file: state (sequence << 32 |
// CPUs served; odd while written), when it was read (monotonic us), then the
// reading: MemTotal, Unevictable, MemFree, Mlocked (kB), ...
TEST(ProcessorReal, SharedHostFiguresServeEachCpuOnceAndOthersAreNotTaken) {
  TestNode node("BACKEND process real\nBACKEND cpu real\n");
  PI_SHARE_LISTING(true);
  const int16_t cpu = PI_MYCPU();
  const int16_t other = static_cast<int16_t>((cpu + 1) % std::max<int16_t>(PI_CPU_COUNT(), 1));
  auto installed = [](int16_t k) {
    const int16_t attr = 5;
    int16_t buf[4], len = 0;
    EXPECT_EQ(PROCESSOR_GETINFOLIST_(nullptr, 0, k, &attr, 1, buf, 4, &len), PI_OK);
    return be_get_i32(reinterpret_cast<const char*>(buf), 0);
  };
  const int32_t host = installed(cpu);  // makes the file
  ASSERT_EQ(host, sysconf(_SC_PHYS_PAGES));
  int fd = open((node.root() + "/proc/hostfigs").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  const int64_t fake_kb = 1000 * sysconf(_SC_PAGESIZE) / 1024;
  struct CASE {
    const char* what;
    uint32_t seq;
    uint32_t served;  // CPU bits
    int64_t age_us;
    bool taken;
  };
  const CASE cases[] = {
      {"a fresh reading", 1000, 0, 0, true},
      {"one being written", 1003, 0, 0, false},
      {"one a second old", 1004, 0, 1000000, false},
      {"one that served this CPU", 1006, 1u << cpu, 0, false},
  };
  for (const CASE& c : cases) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t at = int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000 - c.age_us;
    const uint64_t state = (uint64_t{c.seq} << 32) | c.served;
    ASSERT_EQ(pwrite(fd, &fake_kb, 8, 16), 8);
    ASSERT_EQ(pwrite(fd, &at, 8, 8), 8);
    ASSERT_EQ(pwrite(fd, &state, 8, 0), 8);
    const int32_t first = installed(cpu), second = installed(cpu);
    EXPECT_EQ(first, c.taken ? 1000 : host) << c.what;
    EXPECT_EQ(second, host) << c.what << ": a second call of the CPU reads afresh";
  }
  if (other != cpu) {
    // Served to one CPU, a reading still serves another.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t at = int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
    const uint64_t state = (uint64_t{1010} << 32) | (1u << cpu);
    ASSERT_EQ(pwrite(fd, &fake_kb, 8, 16), 8);
    ASSERT_EQ(pwrite(fd, &at, 8, 8), 8);
    ASSERT_EQ(pwrite(fd, &state, 8, 0), 8);
    EXPECT_EQ(installed(other), 1000);
    EXPECT_EQ(installed(cpu), host);
  }
  close(fd);
  PI_SHARE_LISTING(false);
}

}  // namespace
