// Key-sequenced files through the file table: file numbers, nowait
// completions, positioning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "testing/node_fixture.h"

namespace {

TEST(KeySeqFileTable, OpenReadWriteAndPositionByFileNumber) {
  TestNode node;
  const char* name = "$DATA.HIST.CNF01DB";
  ASSERT_EQ(FEOK, FILE_CREATE_(name, static_cast<int16_t>(strlen(name)), 0, 10, 10, 16, 3, 0, 200, 4096, 4, 0));
  int16_t fn = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(name, static_cast<int16_t>(strlen(name)), &fn, 0, 0, 1));  // nowait depth 1
  int16_t type_info[5] = {};
  ASSERT_EQ(FEOK, FILE_GETINFO_(fn, nullptr, nullptr, 0, nullptr, type_info));
  EXPECT_EQ(3, type_info[0]);
  EXPECT_EQ(3, type_info[3]);

  for (const char* r : {"K002two", "K001one", "K003three"}) {
    ASSERT_EQ(PLAT_CCE, WRITEX(fn, r, static_cast<int32_t>(strlen(r))));
    int16_t any = fn;
    ASSERT_EQ(PLAT_CCE, AWAITIOX(&any));
  }
  // A duplicate completes with error 10.
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K001again", 9));
  int16_t w = fn;
  EXPECT_EQ(PLAT_CCL, AWAITIOX(&w));
  int16_t err = 0;
  FILE_GETINFO_(fn, &err);
  EXPECT_EQ(FEDUP, err);

  ASSERT_EQ(PLAT_CCE, KEYPOSITIONX(fn, "K002", 0, 4, 0));
  char buf[200];
  ASSERT_EQ(PLAT_CCE, READX(fn, buf, sizeof buf));
  w = fn;
  char* addr = nullptr;
  int32_t count = 0;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w, &addr, &count));
  EXPECT_EQ("K002two", std::string(addr, static_cast<size_t>(count)));
  // Delete the record just read; the next read gives the next one, then end of file.
  ASSERT_EQ(PLAT_CCE, WRITEUPDATEX(fn, buf, 0));
  w = fn;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w));
  ASSERT_EQ(PLAT_CCE, READX(fn, buf, sizeof buf));
  w = fn;
  ASSERT_EQ(PLAT_CCE, AWAITIOX(&w, &addr, &count));
  EXPECT_EQ("K003three", std::string(addr, static_cast<size_t>(count)));
  ASSERT_EQ(PLAT_CCE, READX(fn, buf, sizeof buf));
  w = fn;
  EXPECT_EQ(PLAT_CCG, AWAITIOX(&w));

  EXPECT_EQ(FEOK, FILE_SETKEY_(fn, "K", 1, 0, 1, 0, 1));
  EXPECT_EQ(PLAT_CCL, KEYPOSITIONX(fn, "K00000", 0, 6, 0));  // beyond the key length
  FILE_GETINFO_(fn, &err);
  EXPECT_EQ(FEBADCOUNT, err);
  EXPECT_EQ(FEOK, FILE_CLOSE_(fn));

  // Positioning on a file that is not key-sequenced is refused.
  const char* plain = "$DATA.HIST.PLAIN";
  ASSERT_EQ(FEOK, FILE_CREATE_(plain, static_cast<int16_t>(strlen(plain))));
  ASSERT_EQ(FEOK, FILE_OPEN_(plain, static_cast<int16_t>(strlen(plain)), &fn));
  EXPECT_EQ(FEINVALOP, FILE_SETKEY_(fn, "K", 1));
  EXPECT_EQ(FEOK, FILE_CLOSE_(fn));
}

}  // namespace

namespace {

int count_records(const char* name) {
  int16_t f = -1;
  if (FILE_OPEN_(name, static_cast<int16_t>(strlen(name)), &f) != FEOK) return -1;
  FILE_SETKEY_(f, "K", 1, 0, 1, 0, 1);
  char buf[200];
  int32_t n = 0, records = 0;
  while (READX(f, buf, sizeof buf, &n) == PLAT_CCE) ++records;
  FILE_CLOSE_(f);
  return records;
}

}  // namespace

TEST(KeySeqFileTable, AWriteRunIsOneTransactionWhoseWritesSucceedOrFailAlone) {
  TestNode node;
  const char* name = "$DATA.HIST.RUN01DB";
  ASSERT_EQ(FEOK, FILE_CREATE_(name, static_cast<int16_t>(strlen(name)), 0, 10, 10, 16, 3, 0, 200, 4096, 4, 0));
  int16_t fn = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(name, static_cast<int16_t>(strlen(name)), &fn));
  // Committed: seen by another open only at the end of the run; a duplicate
  // inside it fails alone.
  ASSERT_EQ(FEOK, FILE_WRITE_RUN_BEGIN_(fn));
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K001one", 7));
  EXPECT_EQ(PLAT_CCL, WRITEX(fn, "K001again", 9));
  int16_t err = 0;
  FILE_GETINFO_(fn, &err);
  EXPECT_EQ(FEDUP, err);
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K002two", 7));
  EXPECT_EQ(0, count_records(name)) << "nothing is seen before the commit";
  EXPECT_EQ(FEOK, FILE_WRITE_RUN_END_(fn, -1));
  EXPECT_EQ(2, count_records(name));
  // Undone: none of its writes stays.
  ASSERT_EQ(FEOK, FILE_WRITE_RUN_BEGIN_(fn));
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K003three", 9));
  EXPECT_EQ(FEOK, FILE_WRITE_RUN_END_(fn, 0));
  EXPECT_EQ(2, count_records(name));
  // A process that ends inside a run (its open closed) has written none.
  ASSERT_EQ(FEOK, FILE_WRITE_RUN_BEGIN_(fn));
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K004four", 8));
  FILE_CLOSE_(fn);
  EXPECT_EQ(2, count_records(name));
  // An unstructured file has no runs.
  const char* flat = "$DATA.HIST.FLAT";
  ASSERT_EQ(FEOK, FILE_CREATE_(flat, static_cast<int16_t>(strlen(flat))));
  int16_t ff = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(flat, static_cast<int16_t>(strlen(flat)), &ff));
  EXPECT_EQ(FEINVALOP, FILE_WRITE_RUN_BEGIN_(ff));
  FILE_CLOSE_(ff);
}
