// Volumes by name, device types by name, and renaming an open file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/proc/registry.h"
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

// A logical device's name is the name of the live primary that declared it,
// whether the registry was listed for the question or is as listed before:
// a record written or removed since, or a declarer that has ended, is seen.
TEST(DeviceTypes, ALogicalDeviceNamesTheLivePrimaryThatDeclaredIt) {
  TestNode node;
  ASSERT_EQ(FEOK, PLAT_PROC_JOIN());
  const int32_t me = static_cast<int32_t>(getpid());
  const uint64_t my_start = PLAT_PROC_START_TIME(me);
  ASSERT_NE(0u, my_start);
  const uint64_t ended = my_start + 1;  // this pid's start time for a process that has ended
  auto record = [&](int16_t cpu, int32_t pin, const char* name, int16_t role, int32_t ldev, int32_t pid,
                    uint64_t start) {
    PLAT_PROC_REC r;
    r.name = name;
    r.cpu = cpu;
    r.pin = pin;
    r.pid = pid;
    r.start = start;
    r.pair_role = role;
    r.device_type = 61;
    r.device_subtype = 5;
    r.device_ldev = ldev;
    return r;
  };
  // The backup of $PAIR is listed first, and declares the device too.
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(0, 440, "$PAIR", 2, 300, me, my_start)));
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(1, 441, "$PAIR", 1, 300, me, my_start)));
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(1, 442, "$LINE", 0, 301, me, my_start)));
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(1, 443, "$GONE", 0, 302, me, ended)));
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(1, 444, "", 0, 303, me, my_start)));  // unnamed: no name to give
  auto name_of = [](int32_t ldev, int16_t* error) {
    char name[16];
    int16_t nl = -1, info[8] = {};
    *error = DEVICE_GETINFOBYLDEV_(ldev, name, sizeof name, &nl, info, 8);
    if (*error != FEOK) return std::string();
    EXPECT_EQ(61, info[6]);
    EXPECT_EQ(5, info[7]);
    EXPECT_EQ(ldev, (int32_t{static_cast<uint16_t>(info[0])} << 16) | static_cast<uint16_t>(info[1]));
    return std::string(name, static_cast<size_t>(nl));
  };
  auto check = [&](const char* when, const std::vector<std::pair<int32_t, std::string>>& want) {
    for (const auto& [ldev, name] : want) {
      int16_t error = 0;
      EXPECT_EQ(name, name_of(ldev, &error)) << when << ", ldev " << ldev;
      EXPECT_EQ(name.empty() ? FENOSUCHDEV : FEOK, error) << when << ", ldev " << ldev;
    }
  };
  const std::vector<std::pair<int32_t, std::string>> first = {
      {300, "$PAIR"}, {301, "$LINE"}, {302, ""}, {303, ""}, {304, ""}, {0, ""}};
  check("at once", first);
  // Asked again once the registry has settled (the answers then come from
  // what the listing found, while the registry stays as it was).
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  check("settled", first);
  check("settled, again", first);
  // The line declares another device; the pair's primary ends.
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(1, 442, "$LINE", 0, 304, me, my_start)));
  check("rewritten", {{301, ""}, {304, "$LINE"}, {300, "$PAIR"}});
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  check("rewritten, settled", {{301, ""}, {304, "$LINE"}, {300, "$PAIR"}});
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(1, 441, "$PAIR", 1, 300, me, ended)));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  check("primary ended", {{300, ""}, {304, "$LINE"}});
  // A declarer that ends while the registry stays as it was.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pause();
    _exit(0);
  }
  uint64_t child_start = 0;
  for (int i = 0; i < 200 && child_start == 0; ++i) child_start = PLAT_PROC_START_TIME(child);
  ASSERT_NE(0u, child_start);
  ASSERT_EQ(0, PLAT_PROC_WRITE(record(2, 445, "$CHILD", 0, 305, static_cast<int32_t>(child), child_start)));
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  check("child runs", {{305, "$CHILD"}, {304, "$LINE"}});
  ASSERT_EQ(0, kill(child, SIGKILL));
  ASSERT_EQ(child, waitpid(child, nullptr, 0));
  check("child ended", {{305, ""}, {304, "$LINE"}});
  char small[3];
  int16_t nl = 0;
  EXPECT_EQ(FEBUFTOOSMALL, DEVICE_GETINFOBYLDEV_(304, small, sizeof small, &nl, nullptr, 0));
  PLAT_PROC_LEAVE();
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
