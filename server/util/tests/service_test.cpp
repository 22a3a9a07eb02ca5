// The service helpers: page numbers, spooler job fields, the SPI context and
// the receive size.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/spool/spool.h"
#include "runtime/lb_xmem.h"
#include "testing/node_fixture.h"
#include "util/ut_service.h"

namespace {

// Checks the service helpers, mostly from tables of inputs and wanted results. Several tests put
// process-wide state into the helpers: the release switches, the fake wait and clock, and the
// functions that get and free a message block. Those tests reset it at their end, because later
// tests in the same process would otherwise run with it. The delay test takes no real time, since
// its fake wait moves the counter that its fake clock returns.
TEST(PageNumbers, Texts) {
  struct Case {
    const char* text;
    int16_t result;
    int32_t page;
  } cases[] = {
      {"f", -1, 1}, {"L", -1, 10}, {"f + 2", -1, 3}, {"l-3", -1, 7}, {"4", -1, 4}, {"f+10", -1, 11},
      {"l-10", -1, 0}, {"0", 0, 0}, {"11", 0, 0}, {"x", 0, 0}, {"f+", 0, 0}, {"", 0, 0},
  };
  // With 10 as the last page, l-3 gives 7, f+10 gives 11 and l-10 gives 0: a relative page may
  // leave the range 1 to 10, while a plain 0 or 11 is refused.
  for (const auto& c : cases) {
    int32_t page = -99;
    EXPECT_EQ(c.result, UT_PARSE_PAGE_NBR(c.text, int16_t(std::strlen(c.text)), 10, &page)) << c.text;
    if (c.result) {
      EXPECT_EQ(c.page, page) << c.text;
    }
  }
  // Far more digits than an int32 can hold must be refused, not turned into some page.
  std::string longer(100, '1');
  int32_t page = 0;
  EXPECT_EQ(0, UT_PARSE_PAGE_NBR(longer.data(), 100, 10, &page));
}

// Three 16-bit fields at 60, 62 and 106 grow to 32 bits, so what follows them moves: offset 64
// goes to 68 and offset 108 to 114.
TEST(SpoolJobs, WidenedFieldsStayUnsigned) {
  uint8_t j16[160], j32[160];
  // Each byte holds its own offset, so a block copied from the wrong place fails the comparison.
  for (int i = 0; i < 160; ++i) j16[i] = uint8_t(i);
  // 0xFFFF and the 0x8000 below have the top bit set; sign extension would give -1 and -32768.
  be_put_u16(j16, 60, 0xFFFF);
  be_put_u16(j16, 62, 7);
  be_put_u16(j16, 106, 0x8000);
  UT_SPOOL_JOB_TO_JOBP(j16, j32);
  EXPECT_EQ(0, std::memcmp(j32, j16, 60));
  EXPECT_EQ(be_get_i32(j32, 60), 65535);
  EXPECT_EQ(be_get_i32(j32, 64), 7);
  EXPECT_EQ(0, std::memcmp(j32 + 68, j16 + 64, 42));
  EXPECT_EQ(be_get_i32(j32, 110), 32768);
  EXPECT_EQ(0, std::memcmp(j32 + 114, j16 + 108, 46));
}

TEST(SpiContext, KeptAcrossInitOnlyWhenFormatted) {
  SSID ssid = SSID_MAKE("KAVO", 189, 1);
  std::vector<char> buf(2000, 0);
  // Unformatted: no context.
  UT_SSINIT_OPT opt;
  opt.object_name = "$DATA";
  opt.object_name_length = 5;
  ASSERT_EQ(0, UT_SPI_SSINIT(buf.data(), 2000, ssid, 0, &opt));
  EXPECT_EQ(-1, UT_SPI_BUFFER_FORMATTED(buf.data()));
  EXPECT_EQ(0, UT_SPI_CONTEXT_PRESENT(buf.data()));
  ASSERT_EQ(0, SSPUTTKN(buf.data(), TKN_CONTEXT, "CTX1", 4));
  EXPECT_EQ(-1, UT_SPI_CONTEXT_PRESENT(buf.data()));
  // The buffer is formatted by now, so this init has to carry CTX1 over. After the clear below,
  // the same call has nothing to carry.
  ASSERT_EQ(0, UT_SPI_SSINIT(buf.data(), 2000, ssid, 0));
  char v[8];
  int16_t n = 0;
  ASSERT_EQ(0, SSGETTKN(buf.data(), TKN_CONTEXT, v, 8, 1, &n));
  EXPECT_EQ(std::string(v, size_t(n)), "CTX1");
  UT_SPI_CLEAR_CONTEXT(buf.data());
  ASSERT_EQ(0, UT_SPI_SSINIT(buf.data(), 2000, ssid, 0));
  EXPECT_EQ(0, UT_SPI_CONTEXT_PRESENT(buf.data()));
}

TEST(Sizes, ReceiveReadSize) {
  UT_SERVICE_SET_RELEASE(false);
  EXPECT_EQ(UT_RECEIVE_READ_SIZE(), 32000);
  UT_SERVICE_SET_RELEASE(true);
  EXPECT_EQ(UT_RECEIVE_READ_SIZE(), 57344);
  UT_SERVICE_SET_RELEASE(false);
}

// A clock that the first wait moves by a given amount, later waits exactly.
int64_t g_now = 0;
int64_t g_first_us = 0;
std::vector<int32_t> g_waits;
// An empty g_waits marks the first wait, so the clock has to move before the push. Later waits
// move it by 10000 microseconds a centisecond.
void fake_wait(int32_t cs) {
  g_now += g_waits.empty() ? g_first_us : int64_t(cs) * 10000;
  g_waits.push_back(cs);
}
int64_t fake_clock() { return g_now; }

// The delay asked for is 1000000 microseconds. A first wait of 970000 leaves 30000, which is 3
// centiseconds.
TEST(ExactDelay, MakesUpWhatTheFirstWaitMissed) {
  UT_TDS_DELAY_SET(fake_wait, fake_clock);
  struct Case {
    int64_t first_us;
    std::vector<int32_t> waits;
  } cases[] = {
      {970000, {100, 3}},
      {1000000, {100}},
      {995000, {100, 1}},  // less than a centisecond left: one more centisecond
  };
  for (const auto& c : cases) {
    g_now = 0, g_first_us = c.first_us, g_waits.clear();
    UT_TDS_DELAY_EXACT(100);
    EXPECT_EQ(g_waits, c.waits) << c.first_us;
  }
  UT_TDS_DELAY_SET(nullptr, nullptr);
}

}  // namespace

namespace {

// A start page of 32768 or more cannot go to PRINTREAD1: without
// G0612-OR-LATER it reads on from where it is; with it, it is a page.
TEST(PrintRead, StartPagesByReleaseAndThePageOfEachRecord) {
  TestNode node;
  // The literal is split because the C would otherwise be read as a further digit of the hex
  // escape.
  node.write_file("spool/jobs/12", "one\n\x1b" "C 1 0\ntwo\n");
  struct CASE {
    bool g0612;
    int32_t position;
    int16_t status;
    std::string text;
    int32_t page;
  } cases[] = {
      {false, 0, 0, "one", 1},     {false, 2, 0, "two", 2},  {false, 40000, 0, "one", 1},
      {true, 40000, 5120, "", 0},  {true, 2, 0, "two", 2},   {false, -3, 0, "one", 1},
  };
  for (const CASE& c : cases) {
    UT_SERVICE_SET_G0612(c.g0612);
    // A new control block for each case puts the reading back at the first record, which is why an
    // ignored start page gives "one".
    char cb[PLAT_PRINT_CONTROL_LENGTH];
    ASSERT_EQ(PLAT_SPOOL_PRINTSTART(cb, 12), 0);
    char b[900];
    int16_t n = -1;
    int32_t page = -1;
    EXPECT_EQ(UT_PRINTREAD(cb, b, sizeof b, &n, c.position, &page), c.status) << c.position;
    // The refused read must set n to 0 as well: a -1 left here would become a huge length.
    EXPECT_EQ(std::string(b, static_cast<size_t>(n)), c.text) << c.position;
    EXPECT_EQ(page, c.page) << c.position;
  }
  UT_SERVICE_SET_G0612(false);
  char cb[PLAT_PRINT_CONTROL_LENGTH];
  ASSERT_EQ(PLAT_SPOOL_PRINTSTART(cb, 12), 0);
  char b[16];
  int16_t n = 0;
  // Without a position the reads go on from record to record: "one", the control record with
  // status 5123, "two", and 5120 at the end.
  EXPECT_EQ(UT_PRINTREAD(cb, b, sizeof b, &n), 0);
  EXPECT_EQ(UT_PRINTREAD(cb, b, sizeof b, &n), 5123);
  EXPECT_EQ(UT_PRINTREAD(cb, b, sizeof b, &n), 0);
  EXPECT_EQ(UT_PRINTREAD(cb, b, sizeof b, &n), 5120);
}

int g_freed = 0;
char* small_message() { return static_cast<char*>(LB_XMEM_GET_TRANSIENT(1000)); }
void free_message(char* m) {
  ++g_freed;
  LB_XMEM_PUT(m);
}

TEST(ReceiveBufferSize, IsTheUsableLengthOfTheRegisteredMessageBlock) {
  // The size before any registration, kept to show that registering null pointers brings it back.
  int32_t standing = UT_RECEIVE_BUFFER_SIZE();
  EXPECT_GE(standing, UT_PCTRL_BLOCK_BYTES);
  UT_SERVICE_SET_PCTRL(small_message, free_message);
  int32_t n = UT_RECEIVE_BUFFER_SIZE();
  // The usable length may exceed the 1000 bytes asked for, so only its bounds are checked.
  EXPECT_GE(n, 1000);
  EXPECT_LT(n, standing);
  EXPECT_EQ(g_freed, 1) << "the block goes back";
  UT_SERVICE_SET_PCTRL(nullptr, nullptr);
  EXPECT_EQ(UT_RECEIVE_BUFFER_SIZE(), standing);
}

}  // namespace
