// The FTP service's names and listings: Guardian subvolumes and files, the
// STOR creation suffix, the OSS tree and its Guardian view, paths that try
// to leave their root, and the listing lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "platform/ftp/ftp.h"
#include "testing/node_fixture.h"

namespace {

// Calls the service's name and listing functions directly, without a session or a socket, and
// compares the names, paths and lines they give. The resolvers and the STOR parser return a text
// that is empty on success and says why on refusal, and put their result in the out parameters.
// The fixture is built anew for each test, so files written under the node's vol and oss folders
// belong to one test. Guardian names are resolved against cwd_, while the OSS tests pass whole
// paths.
class FtpNames : public ::testing::Test {
 protected:
  TestNode node_;
  FTP_GDIR cwd_{"$DATA", "KAVO"};
};

// The part left out comes from the working subvolume: sub2 keeps its volume and gives $DATA.SUB2,
// while $SYSTEM alone keeps its subvolume and gives $SYSTEM.KAVO. Results are in upper case.
TEST_F(FtpNames, SubvolumeArgumentsResolveAgainstTheWorkingSubvolume) {
  struct Case {
    const char* arg;
    const char* dir;  // empty: refused
  } cases[] = {
      {"$DATA.KAVO", "$DATA.KAVO"}, {"sub2", "$DATA.SUB2"},   {"$system.system", "$SYSTEM.SYSTEM"},
      {"$SYSTEM", "$SYSTEM.KAVO"},  {"$NOVOL.A", ""},         {"$DATA.A/../..", ""},
      {"../..", ""},                {"$DATA.A.B", ""},        {"1ABC", ""},
      {"", ""},                     {"A/B", ""},              {"$DATA.TOOLONGNAME", ""},
  };
  for (const auto& c : cases) {
    FTP_GDIR d;
    std::string why = FTP_GDIR_RESOLVE(cwd_, c.arg, d);
    if (*c.dir) EXPECT_EQ(d.text(), c.dir) << c.arg << ": " << why;
    else EXPECT_FALSE(why.empty()) << c.arg << " gave " << d.text();
  }
}

// One part is a file of the working subvolume, two parts replace the subvolume, and three name the
// volume as well, which needs its $: A.B.C is refused.
TEST_F(FtpNames, FileArgumentsMapIntoTheVolumesOnly) {
  const std::string vol = node_.root() + "/vol";
  struct Case {
    const char* arg;
    std::string path;  // empty: refused
  } cases[] = {
      {"FILE1", vol + "/DATA/KAVO/FILE1"},
      {"sub.file1", vol + "/DATA/SUB/FILE1"},
      {"$SYSTEM.SYSTEM.X", vol + "/SYSTEM/SYSTEM/X"},
      {"../etc/passwd", ""},
      {"$DATA.KAVO.", ""},
      {"A.B.C", ""},
      {"$NOVOL.A.B", ""},
      {"/etc/passwd", ""},
      {"A*", ""},
  };
  for (const auto& c : cases) {
    std::string full, path;
    std::string why = FTP_GFILE_RESOLVE(cwd_, c.arg, full, path);
    if (!c.path.empty()) EXPECT_EQ(path, c.path) << c.arg << ": " << why;
    else EXPECT_FALSE(why.empty()) << c.arg << " gave " << path;
  }
}

// The suffix is code, primary, secondary and maximum extents. With "NAME,101,40,," the empty
// secondary takes the primary's 40 and the empty maximum becomes 16. "NAME,," still counts as
// giving a code, namely 0. A maximum of 978 is accepted and 979 refused.
TEST_F(FtpNames, StorSuffixGivesCodeAndExtents) {
  struct Case {
    const char* arg;
    bool ok, code, ext;
    int file_code, pri, sec, max;
  } cases[] = {
      {"NAME", true, false, false, 0, 0, 0, 0},
      {"NAME,101", true, true, false, 101, 0, 0, 0},
      {"NAME,100,16,32,978", true, true, true, 100, 16, 32, 978},
      {"NAME,101,40,,", true, true, true, 101, 40, 40, 16},
      {"NAME,,", true, true, false, 0, 0, 0, 0},
      {"NAME,abc", false, false, false, 0, 0, 0, 0},
      {"NAME,101,0", false, false, false, 0, 0, 0, 0},
      {"NAME,101,1,1,979", false, false, false, 0, 0, 0, 0},
      {"NAME,1,2,3,4,5", false, false, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    FTP_STOR_SPEC s;
    std::string why = FTP_STOR_SPEC_PARSE(c.arg, s);
    EXPECT_EQ(why.empty(), c.ok) << c.arg << ": " << why;
    // After a refusal only the reason counts; the fields of s are not compared.
    if (!c.ok) continue;
    EXPECT_EQ(s.name, "NAME");
    EXPECT_EQ(s.has_code, c.code) << c.arg;
    EXPECT_EQ(s.has_extents, c.ext) << c.arg;
    EXPECT_EQ(s.file_code, c.file_code) << c.arg;
    EXPECT_EQ(s.primary, c.pri) << c.arg;
    EXPECT_EQ(s.secondary, c.sec) << c.arg;
    EXPECT_EQ(s.max_extents, c.max) << c.arg;
  }
}

TEST_F(FtpNames, SecurityLettersAndTheGuardianLine) {
  EXPECT_EQ(FTP_SECURITY_TEXT(0), "AAAA");
  // Four values of three bits, the highest first: 4, 6, 4, 6 reads N, U, N, U.
  EXPECT_EQ(FTP_SECURITY_TEXT((4 << 9) | (6 << 6) | (4 << 3) | 6), "NUNU");
  EXPECT_EQ(FTP_SECURITY_TEXT((2 << 9) | (1 << 6) | (5 << 3) | 7), "OGC-");
  const std::string line = FTP_GLIST_LINE("FILE1", 101, 1234, 0, 255, 8, 0);
  // One word per field; the owner as "g,u"; the security quoted.
  std::vector<std::string> words;
  size_t b = 0;
  while ((b = line.find_first_not_of(' ', b)) != std::string::npos) {
    // For the last word e is npos, so substr takes the rest of the line and the next search ends
    // the loop.
    size_t e = line.find(' ', b);
    words.push_back(line.substr(b, e - b));
    b = e;
  }
  // Must stop the test on a mismatch, since the lines below index into words.
  ASSERT_EQ(words.size(), 7u) << line;
  EXPECT_EQ(words[0], "FILE1");
  EXPECT_EQ(words[1], "101");
  EXPECT_EQ(words[2], "1234");
  // A blank inside the owner would split it into two words and break the count of seven.
  EXPECT_EQ(words[5], "255,8");
  EXPECT_EQ(words[6], "\"AAAA\"");
}

TEST_F(FtpNames, GuardianListingTakesCodesOwnersAndSecurityFromTheSidecar) {
  node_.write_file("vol/DATA/KAVO/ABC", "hello\n");
  node_.write_file("vol/DATA/KAVO/lower", "x");     // no disk file name
  node_.write_file("vol/DATA/KAVO/.ABC.x", "x");
  FS_NAME n;
  ASSERT_EQ(FS_NAME_RESOLVE(std::string("$DATA.KAVO.ABC"), n), 0);
  FS_ATTRS a;
  a.file_code = 101;
  // The group is in the high byte and the user in the low one: 100 * 256 + 2 = 25602 is listed as
  // 100,2.
  a.owner = static_cast<int16_t>((100 << 8) | 2);
  a.security = (4 << 9) | (6 << 6) | (4 << 3) | 6;
  ASSERT_EQ(FS_ATTRS_STORE(n, a), 0);
  const std::string text = FTP_GLIST(node_.root() + "/vol/DATA/KAVO");
  size_t first = text.find("\r\n");
  ASSERT_NE(first, std::string::npos);
  // The first line is cut off so that the checks below see file lines only.
  const std::string rest = text.substr(first + 2);
  EXPECT_EQ(rest.find("lower"), std::string::npos);
  ASSERT_EQ(rest.find("ABC "), 0u) << rest;
  EXPECT_NE(rest.find(" 101 "), std::string::npos);
  // The size in bytes: "hello" and its newline.
  EXPECT_NE(rest.find(" 6 "), std::string::npos);
  EXPECT_NE(rest.find("100,2 \"NUNU\"\r\n"), std::string::npos) << rest;
}

TEST_F(FtpNames, OssPathsStayInTheirTree) {
  struct Case {
    const char* cwd;
    const char* arg;
    const char* normal;
  } cases[] = {
      {"/", "a/b", "/a/b"},       {"/a/b", "..", "/a"},       {"/a", "../../..", "/"},
      {"/a", "/x//y/./z", "/x/y/z"}, {"/a/b", "../c/../d", "/a/d"},
  };
  // Works on the text alone, before any of these folders exist. A ".." at the root stays there, so
  // "../../.." from /a ends at /.
  for (const auto& c : cases) EXPECT_EQ(FTP_OSS_NORMAL(c.cwd, c.arg), c.normal) << c.cwd << " " << c.arg;

  mkdir((node_.root() + "/oss").c_str(), 0755);
  node_.write_file("oss/home/f.txt", "x");
  node_.write_file("vol/DATA/KAVO/ABC", "y");
  std::string p;
  EXPECT_EQ(FTP_OSS_TO_PATH("/home/f.txt", p), "");
  EXPECT_EQ(p, node_.root() + "/oss/home/f.txt");
  // Below /G the path is a Guardian name, so lower case finds the upper-case file under vol
  // instead of one under oss.
  EXPECT_EQ(FTP_OSS_TO_PATH("/G/data/kavo/abc", p), "");
  EXPECT_EQ(p, node_.root() + "/vol/DATA/KAVO/ABC");
  EXPECT_NE(FTP_OSS_TO_PATH("/G/DATA/kavo", p), "");
  EXPECT_NE(FTP_OSS_TO_PATH("/G/novol", p), "");
  // A link that leads out of the tree is refused, one that stays is not.
  ASSERT_EQ(symlink("/etc", (node_.root() + "/oss/out").c_str()), 0);
  // The relative target is taken from the link's own folder, so this leads to oss/home.
  ASSERT_EQ(symlink("home", (node_.root() + "/oss/in").c_str()), 0);
  EXPECT_NE(FTP_OSS_TO_PATH("/out/passwd", p), "");
  // The link itself is refused too, not just names below it.
  EXPECT_NE(FTP_OSS_TO_PATH("/out", p), "");
  EXPECT_EQ(FTP_OSS_TO_PATH("/in/f.txt", p), "");
  // No such file exists yet, but a name to be created must still resolve, so it is its folder that
  // decides: /in leads to oss/home and passes, /out leads to /etc and does not.
  EXPECT_EQ(FTP_OSS_TO_PATH("/in/new.txt", p), "");
  EXPECT_NE(FTP_OSS_TO_PATH("/out/new.txt", p), "");
}

TEST_F(FtpNames, OssListingHasATotalLineAndLongLines) {
  mkdir((node_.root() + "/oss").c_str(), 0755);
  node_.write_file("oss/dir1/x", "x");
  node_.write_file("oss/f.txt", "12345");
  std::string p;
  ASSERT_EQ(FTP_OSS_TO_PATH("/", p), "");
  const std::string text = FTP_OSS_LIST("/", p);
  EXPECT_EQ(text.rfind("total ", 0), 0u);
  // A line that starts with d is a folder's; here it follows the total line or another entry.
  EXPECT_NE(text.find("\r\nd"), std::string::npos);
  EXPECT_NE(text.find(" dir1\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" 5 "), std::string::npos) << text;
  EXPECT_NE(text.find(" f.txt\r\n"), std::string::npos);
  // G shows up in the root listing although the test made no such folder under oss.
  EXPECT_NE(text.find(" G\r\n"), std::string::npos);
  // An old file shows its year, a recent one its time.
  const std::string old_line = FTP_OSS_LINE("o", S_IFREG | 0644, 1, 0, 0, 1, 1000000000, 1700000000);
  // The last two arguments are the file's time and the present. 1000000000 falls in September
  // 2001, far enough from New Year that no time zone changes the year.
  EXPECT_NE(old_line.find(" 2001 o"), std::string::npos) << old_line;
  const std::string new_line = FTP_OSS_LINE("n", S_IFDIR | 0755, 2, 0, 0, 1, 1700000000, 1700000100);
  EXPECT_EQ(new_line.rfind("drwxr-xr-x", 0), 0u);
  // This file is 100 seconds old, so a time of day with its colon stands where the year was.
  EXPECT_NE(new_line.find(':'), std::string::npos) << new_line;
}

}  // namespace
