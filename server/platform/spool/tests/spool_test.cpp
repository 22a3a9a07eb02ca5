// The spooler stand-in: records, statuses, pages and start pages of a job.
#include "platform/spool/spool.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "testing/node_fixture.h"

namespace {

// Reads a job file through the print calls and checks what each record returns, where pages break
// and how a start page moves the reader. The reads share one control block, so their order
// matters: each continues where the last one stopped, unless a start page is given.
TEST(SpoolJobs, RecordsStatusesAndPagesOfAJob) {
  TestNode node;
  std::string job = "first line\n\x1b" "C 1 0\nsecond page\n\x1bS 3 1 2\n";
  for (int i = 0; i < 61; ++i) job += "line " + std::to_string(i) + "\n";
  job += "no line end";
  node.write_file("spool/jobs/7", job);
  char cb[PLAT_PRINT_CONTROL_LENGTH];
  EXPECT_EQ(PLAT_SPOOL_PRINTSTART(cb, 8), FENOTFOUND);
  ASSERT_EQ(PLAT_SPOOL_PRINTSTART(cb, 7), FEOK);
  char b[16];
  int16_t n = -1;
  int32_t page = -1;
  EXPECT_EQ(PRINTREAD(cb, b, 5, &n), PLAT_SPOOL_DATA);
  EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "first") << "cut to the read count";
  ASSERT_EQ(PRINTINFO(cb, &page), 0);
  EXPECT_EQ(page, 1);
  // The cut read used up its whole record, so the next one is the control. It returns two 16-bit
  // numbers, 4 bytes; the set mode below returns three, 6 bytes.
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n), PLAT_SPOOL_CONTROL);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(be_get_i16(reinterpret_cast<uint8_t*>(b), 0), 1);
  PRINTINFO(cb, &page);
  EXPECT_EQ(page, 1) << "the form feed is the last record of its page";
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n), PLAT_SPOOL_DATA);
  PRINTINFO(cb, &page);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n), PLAT_SPOOL_SETMODE);
  EXPECT_EQ(n, 6);
  EXPECT_EQ(be_get_i16(reinterpret_cast<uint8_t*>(b), 4), 2);
  // Page 2 holds 60 data lines; "line 59" is the first line of page 3.
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n, 3), PLAT_SPOOL_DATA);
  EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "line 59");
  int16_t p16 = 0;
  PRINTINFO1(cb, &p16);
  EXPECT_EQ(p16, 3);
  EXPECT_EQ(PRINTREAD1(cb, b, sizeof b, &n), PLAT_SPOOL_DATA);
  EXPECT_EQ(PRINTREAD1(cb, b, sizeof b, &n), PLAT_SPOOL_DATA);
  EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "no line end");
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n), PLAT_SPOOL_END);
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n, 9), PLAT_SPOOL_END) << "a start page past the end";
  EXPECT_EQ(PRINTREAD(cb, b, sizeof b, &n, 1), PLAT_SPOOL_DATA) << "back to the first page";
  EXPECT_EQ(std::string(b, static_cast<size_t>(n)), "first line");
  // A zeroed block was not set up by PLAT_SPOOL_PRINTSTART and must be refused.
  char junk[PLAT_PRINT_CONTROL_LENGTH] = {};
  EXPECT_EQ(PRINTREAD(junk, b, sizeof b, &n), PLAT_SPOOL_BADBLOCK);
}

}  // namespace
