// The request helpers: the I/O limit, the continuation index, write rates and
// the release of ids.
#include "util/ut_request.h"

#include "testing/node_fixture.h"
#include "util/ut_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

TEST(Request, IoLimit) {
  int32_t c = 77;
  UT_IO_INIT(&c);
  EXPECT_EQ(c, 0);
  // The limit is reached on call 502 and the count then starts again, so the next hit comes at 2 *
  // 502 = 1004.
  std::vector<int> hits;
  for (int i = 1; i <= 1004; ++i) {
    if (UT_IO_LIMIT(&c)) hits.push_back(i);
  }
  EXPECT_EQ(hits, (std::vector<int>{502, 1004}));
}

TEST(Request, ContinuationIndex) {
  char h[200];
  std::memset(h, ' ', sizeof h);
  int16_t first = 0, index = 9;
  EXPECT_EQ(UT_CONTEXT_INIT_INDEX(h, first, index), -1);
  EXPECT_EQ(first, -1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(std::string(h + 65, 6), "I00000");
  std::memcpy(h + 65, "I00007", 6);
  // This variant reads the stored index without moving it on, so the header still holds 7.
  EXPECT_EQ(UT_CONTEXT_INIT_INDEX2(h, first, index), -1);
  EXPECT_EQ(index, 7);
  EXPECT_EQ(std::string(h + 65, 6), "I00007");
  // The plain variant moves on from 7 to 8, writes that back and marks the header with F at offset
  // 37.
  EXPECT_EQ(UT_CONTEXT_INIT_INDEX(h, first, index), -1);
  EXPECT_EQ(index, 8);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(h[37], 'F');
  EXPECT_EQ(std::string(h + 65, 6), "I00008");
  std::memcpy(h + 65, "I0000X", 6);
  index = 3;
  // A bad digit makes the call fail without touching the index or the header.
  EXPECT_EQ(UT_CONTEXT_INIT_INDEX(h, first, index), 0);
  EXPECT_EQ(index, 3);
  EXPECT_EQ(std::string(h + 65, 6), "I0000X");
  UT_CONTEXT_INIT_INDEX_SET(h, 42);
  EXPECT_EQ(std::string(h + 65, 6), "I00042");
  h[107] = 'z';
  UT_CONTEXT_INIT_INDEX_CLEAR(h);
  // The clear blanks 42 bytes, offsets 65 to 106, and stops just before the marker at 107.
  EXPECT_EQ(std::string(h + 65, 42), std::string(42, ' '));
  EXPECT_EQ(h[107], 'z');
}

TEST(Request, WriteBytesPerSecond) {
  UT_GSTATS_RESET();
  // Times are in microseconds. The first two writes fall within one second, and the third, 1.2
  // seconds after the start, closes it. The rate is that of the finished second, 100 + 100,
  // without the new 10.
  int64_t t0 = 5000000;
  UT_GSTATS_ADD_WRITE_BYTES_AT(100, t0);
  UT_GSTATS_ADD_WRITE_BYTES_AT(100, t0 + 500000);
  UT_GSTATS_ADD_WRITE_BYTES_AT(10, t0 + 1200000);
  EXPECT_EQ(UT_GSTATS_WRITE_BYTES_SEC(), 200);
  UT_GSTATS_RESET();
}

TEST(Request, ReleaseIdAndErrors) {
  char letter = '?';
  int16_t major = 0, minor = 0;
  EXPECT_EQ(UT_GET_VERSION_RLSEID_TEXT("G06.24", 6, &letter, &major, &minor), -1);
  EXPECT_EQ(letter, 'G');
  EXPECT_EQ(major, 6);
  EXPECT_EQ(minor, 24);
  // The mark must survive the three failures below: no period, no letter, and letters where the
  // number belongs.
  letter = '?';
  EXPECT_EQ(UT_GET_VERSION_RLSEID_TEXT("G0624", 5, &letter, &major, &minor), 0);
  EXPECT_EQ(UT_GET_VERSION_RLSEID_TEXT(".24", 3, &letter, &major, &minor), 0);
  EXPECT_EQ(UT_GET_VERSION_RLSEID_TEXT("Gxx.24", 6, &letter, &major, &minor), 0);
  EXPECT_EQ(letter, '?');
  {
    TestNode node("RELEASE-ID H06.31\n");
    EXPECT_EQ(UT_GET_VERSION_RLSEID(&letter, &major, &minor), -1);
    EXPECT_EQ(letter, 'H');
    EXPECT_EQ(minor, 31);
  }
  // Zero and negative values are not errors. A positive one gives -1, with a code chosen by the
  // error in the first word; the error itself goes in the second, as 9 shows.
  int16_t cd[2] = {0, 0};
  EXPECT_EQ(UT_ERROR_MEAS_RECORD(0, cd), 0);
  EXPECT_EQ(UT_ERROR_MEAS_RECORD(-1, cd), 0);
  EXPECT_EQ(UT_ERROR_MEAS_RECORD(9, cd), -1);
  EXPECT_EQ(cd[0], 50);
  EXPECT_EQ(cd[1], 9);
  EXPECT_EQ(UT_ERROR_MEAS_RECORD(3, cd), -1);
  EXPECT_EQ(cd[0], 48);
}

std::vector<std::string> g_log;
void capture(const char* t) { g_log.emplace_back(t); }

TEST(Request, DebugBufferCheckOnlyReports) {
  UT_LOG_HOOK old = UT_SET_LOG_HOOK(capture);
  // The zero byte inside the buffer is what gets reported, and just while debugging is on. The
  // clean text adds nothing, so one line is logged in total.
  char b[4] = {'a', 0, 'c', 'd'};
  UT_DEBUG_BUFFER_CHECK(b, 4);
  EXPECT_TRUE(g_log.empty());
  UT_DEBUG1_SET(true);
  UT_DEBUG_BUFFER_CHECK(b, 4);
  UT_DEBUG_BUFFER_CHECK("abcd", 4);
  UT_DEBUG1_SET(false);
  EXPECT_EQ(g_log.size(), 1u);
  // The hook is shared by the process, so the previous one is put back.
  UT_SET_LOG_HOOK(old);
}

}  // namespace
