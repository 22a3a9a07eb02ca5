// Volumes by name, device types by name, and renaming an open file.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "testing/node_fixture.h"

namespace {

int16_t len(const char* s) { return static_cast<int16_t>(strlen(s)); }

TEST(Volumes, ItemsOfAVolumeComeFromItsFileSystem) {
  TestNode node("VOLUME $DATA\nVOLUME $AUDIT\n");
  const int16_t items[] = {32, 33, 35, 110, 111, 112, 113, 114, 115};
  char res[64];
  int16_t rlen = 0;
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_("$AUDIT", 6, items, 9, res, sizeof res, &rlen));
  ASSERT_EQ(48, rlen);  // the width the volume listings take
  struct statvfs sv {};
  ASSERT_EQ(0, statvfs(node.root().c_str(), &sv));  // no folder yet: the node's file system
  // As df counts it: the used blocks and those free to users (not root's).
  int64_t cap = static_cast<int64_t>(sv.f_blocks - sv.f_bfree + sv.f_bavail) * static_cast<int64_t>(sv.f_frsize) / 2048;
  EXPECT_EQ(0, be_get_i16(res, 0));
  EXPECT_EQ(0, be_get_i16(res, 2));
  EXPECT_GT(be_get_i32(res, 4), 0);  // logical device number
  EXPECT_EQ(std::min<int64_t>(cap, 0x7FFFFFFF), be_get_i32(res, 8));
  int32_t free_pages = be_get_i32(res, 12);
  EXPECT_GT(free_pages, 0);
  EXPECT_LE(free_pages, be_get_i32(res, 8));
  EXPECT_EQ(1, be_get_i32(res, 16));
  EXPECT_EQ(free_pages, be_get_i32(res, 20));
  EXPECT_EQ(std::string(8, ' '), std::string(res + 32, 8));  // no mirror
  EXPECT_EQ(be_get_i32(res, 8), be_get_i32(res, 40));
  EXPECT_EQ(0, be_get_i32(res, 44));

  // A file item does not apply (2); another node's or a missing volume fails.
  const int16_t file_item[] = {41};
  EXPECT_EQ(FEINVALOP, FILE_GETINFOLISTBYNAME_("$DATA", 5, file_item, 1, res, sizeof res, &rlen));
  EXPECT_EQ(FENOSUCHDEV, FILE_GETINFOLISTBYNAME_("$NOVOL", 6, items, 1, res, sizeof res, &rlen));
  EXPECT_EQ(FEBUFTOOSMALL, FILE_GETINFOLISTBYNAME_("$DATA", 5, items, 9, res, 20, &rlen));
}

TEST(DeviceTypes, EachKindOfNameHasItsDeviceType) {
  TestNode node("VOLUME $DATA\nSET NET-ADDRESS-ZTC1 127.0.0.1\n");
  node.write_file("vol/DATA/SUB/F1", "text");
  const char* ks = "$DATA.SUB.KS";
  ASSERT_EQ(FEOK, FILE_CREATE_(ks, len(ks), 175, 1, 1, 16, 3, 0, 100, 4096, 4, 0));
  struct Case {
    const char* name;
    int16_t error, type, file_type, file_code;
  };
  const Case cases[] = {
      {"$DATA", FEOK, 3, 0, 0},
      {"$data.sub.f1", FEOK, 3, 0, 0},
      {"$DATA.SUB.KS", FEOK, 3, 3, 175},
      {"$RECEIVE", FEOK, 2, 0, 0},
      {"$HOME", FEOK, 6, 0, 0},
      {"$ZTC0", FEOK, 48, 0, 0},
      {"$ZTC1", FEOK, 48, 0, 0},
      {"$0", FEOK, 0, 0, 0},
      {"$DATA.SUB.NONE", FENOTFOUND, 0, 0, 0},
      {"$NOPRC", FENOSUCHDEV, 0, 0, 0},
      {"$DATA.SUB/X", FEBADNAME, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int16_t info[8] = {-9, -9, -9, -9, -9, -9, -9, -9};
    EXPECT_EQ(c.error, DEVICE_GETINFOBYNAME_(c.name, len(c.name), info)) << c.name;
    int16_t ti[5] = {-9, -9, -9, -9, -9};
    EXPECT_EQ(c.error, FILE_GETINFOBYNAME_(c.name, len(c.name), ti, nullptr, 2, 1000)) << c.name;
    if (c.error != FEOK) continue;
    EXPECT_EQ(c.type, info[6]) << c.name;
    EXPECT_EQ(0, info[7]) << c.name;
    EXPECT_EQ(c.type, ti[0]) << c.name;
    EXPECT_EQ(c.file_type, ti[3]) << c.name;
    EXPECT_EQ(c.file_code, ti[4]) << c.name;
  }
}

TEST(Rename, AnOpenFileTakesItsNewNameWithItsAttributes) {
  TestNode node;
  const char* ks = "$DATA.SUB.OLD";
  ASSERT_EQ(FEOK, FILE_CREATE_(ks, len(ks), 175, 1, 1, 16, 3, 0, 100, 4096, 4, 0));
  node.write_file("vol/DATA/SUB/TAKEN", "x");
  int16_t fn = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(ks, len(ks), &fn));
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K001one", 7));
  struct Case {
    const char* name;
    int16_t error;
  };
  const Case refused[] = {
      {"$DATA.SUB.TAKEN", FEDUP}, {"$SYSTEM.SUB.NEW", FEBADNAME}, {"$DATA.SUB/..", FEBADNAME}, {"$DATA.SUB", FEBADNAME}};
  for (const Case& c : refused) EXPECT_EQ(c.error, FILE_RENAME_(fn, c.name, len(c.name))) << c.name;
  int16_t other = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(ks, len(ks), &other, 1));
  EXPECT_EQ(FEINUSE, FILE_RENAME_(fn, "$DATA.NEWSUB.NEW", 16));  // while another open exists
  EXPECT_EQ(FESECVIOL, FILE_RENAME_(other, "$DATA.NEWSUB.NEW", 16));
  ASSERT_EQ(FEOK, FILE_CLOSE_(other));

  ASSERT_EQ(FEOK, FILE_RENAME_(fn, "$DATA.NEWSUB.NEW", 16));
  char name[48];
  int16_t nl = 0;
  ASSERT_EQ(FEOK, FILE_GETINFO_(fn, nullptr, name, sizeof name, &nl));
  EXPECT_EQ("\\TEST1.$DATA.NEWSUB.NEW", std::string(name, static_cast<size_t>(nl)));
  ASSERT_EQ(PLAT_CCE, WRITEX(fn, "K002two", 7));
  ASSERT_EQ(FEOK, FILE_CLOSE_(fn));
  EXPECT_NE(0, access((node.root() + "/vol/DATA/SUB/OLD").c_str(), F_OK));

  // The records, the file code and the key structure are there under the new name.
  ASSERT_EQ(FEOK, FILE_OPEN_("$DATA.NEWSUB.NEW", 16, &fn, 1));
  char rec[16];
  int32_t n = 0;
  ASSERT_EQ(PLAT_CCE, READX(fn, rec, sizeof rec, &n));
  EXPECT_EQ("K001one", std::string(rec, static_cast<size_t>(n)));
  ASSERT_EQ(PLAT_CCE, READX(fn, rec, sizeof rec, &n));
  EXPECT_EQ("K002two", std::string(rec, static_cast<size_t>(n)));
  const int16_t items[] = {41, 42, 46};
  char res[6];
  int16_t rl = 0;
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_("$DATA.NEWSUB.NEW", 16, items, 3, res, sizeof res, &rl));
  EXPECT_EQ(3, be_get_i16(res, 0));
  EXPECT_EQ(175, be_get_i16(res, 2));
  EXPECT_EQ(4, be_get_i16(res, 4));
  PLAT_IO_RESET();
}

}  // namespace
