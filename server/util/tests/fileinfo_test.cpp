// The history files: made when missing with their attributes, refusals, their
// information and openers, and the secure file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "testing/node_fixture.h"
#include "util/ut_fileinfo.h"
#include "util/ut_log.h"

namespace {

// The length is explicit because the output buffers compared in these tests come with a length or
// with blank padding, and nothing here relies on a terminating null.
std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

// Collects what the command prints until it closes its output. A failed popen gives an empty
// string and the exit status is dropped, so callers judge the result by its text alone.
std::string run(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 512> buf;
  while (fgets(buf.data(), buf.size(), p)) out += buf.data();
  pclose(p);
  return out;
}

void quiet(const char*) {}

// GoogleTest builds a new fixture object for each test, so each one works on its own TestNode. The
// log hook is process-wide state: SetUp keeps the previous one and TearDown puts it back.
class HistoryFiles : public ::testing::Test {
 protected:
  TestNode node{"VOLUME $DATA\n"};
  UT_LOG_HOOK old = nullptr;
  void SetUp() override { old = UT_SET_LOG_HOOK(quiet); }
  void TearDown() override { UT_SET_LOG_HOOK(old); }
  // Inspects the files through a separate program pointed at the same node root. The name is in
  // single quotes because the shell would otherwise expand $DATA; args stay unquoted so that they
  // split into several arguments. Errors are merged into the returned text by 2>&1.
  std::string ksfile(const std::string& cmd, const std::string& name, const std::string& args = "") {
    return run(std::string(KSFILE) + " --node '" + node.root() + "' " + cmd + " '" + name + "' " + args + " 2>&1");
  }
};

TEST_F(HistoryFiles, MadeWhenMissingWithTheirAttributes) {
  ASSERT_EQ(-1, UT_CHECK_HISTORY_FILES("$DATA.KAVOHIST", 14)) << UT_CHECK_FILE_LAST_MESSAGE();
  // Indexed in step with the file names: entry 0 belongs to HST01DB and entry 3 to HST04DB.
  const char* extents[4] = {"1200 primary, 1200 secondary, 48 maximum", "5000 primary, 5000 secondary, 50 maximum",
                            "2500 primary, 2500 secondary, 25 maximum", "1200 primary, 1200 secondary, 16 maximum"};
  for (int i = 0; i < 4; ++i) {
    std::string name = std::string("$DATA.KAVOHIST.HST0") + char('1' + i) + "DB";
    std::string info = ksfile("info", name);
    EXPECT_NE(info.find("key offset 0, key length 18, record length 4000"), std::string::npos) << info;
    EXPECT_NE(info.find(extents[i]), std::string::npos) << info;
    EXPECT_NE(info.find("1 records"), std::string::npos) << info;
    EXPECT_NE(ksfile("check", name).find(": ok"), std::string::npos);
    // The version record: int16 0, int16 10, "03.000".
    std::string dump = ksfile("dump", name);
    // The record is as long as the key, 18 bytes at offset 0, so the whole version record is its
    // own key.
    EXPECT_NE(dump.find(", 18 bytes, key 00 00 00 0a"), std::string::npos) << dump;
    EXPECT_NE(dump.find("00 00 00 0a 30 33 2e 30 30 30"), std::string::npos) << dump;
  }
  // A second check finds them sound and adds nothing.
  ASSERT_EQ(-1, UT_CHECK_HISTORY_FILES("$DATA.KAVOHIST", 14));
  EXPECT_NE(ksfile("info", "$DATA.KAVOHIST.HST01DB").find("1 records"), std::string::npos);
}

// Each row creates a file with the tool, may put one record in it, and then checks it. A null put
// leaves the file empty and a null message means the check must succeed. The put records differ in
// their first bytes: 0001 is not the version record's leading 0, while 0000 000a 30322e303030
// reads as 0, 10, "02.000", the right record with the wrong version.
TEST_F(HistoryFiles, Refusals) {
  struct Case {
    const char* what;
    const char* create;  // kavo-ksfile create arguments, or a hex record to put first
    const char* put;
    int16_t key_length;
    const char* message;
  } cases[] = {
      {"empty file gets its version record", "0 18 4000 500 500 16", nullptr, 18, nullptr},
      {"history record first", "0 18 4000 500 500 16", "0001000000000000000000000000000000000000", 18,
       "Version record not found (old version of file)"},
      {"bad version", "0 18 4000 500 500 16", "0000000a30322e303030000000000000000000ff", 18,
       "Bad file version - acceptable: 03.000 - actual: 02.000"},
      {"record too short", "0 18 100 500 500 16", nullptr, 18, "File record length is smaller than expected"},
      {"key length", "0 10 4000 500 500 16", nullptr, 18, "File primary key length is incorrect"},
      {"small primary extent", "0 18 4000 100 100 16", nullptr, 18, "Primary extent too small - minimum    500 pages"},
  };
  int k = 0;
  for (const auto& c : cases) {
    // A new name for each case, F0 to F5, so no case meets a file left by an earlier one.
    std::string name = "$DATA.T.F" + std::to_string(k++);
    ksfile("create", name, c.create);
    if (c.put) ksfile("put", name, c.put);
    int16_t r = UT_CHECK_FILE(0, name.data(), int16_t(name.size()), int16_t(name.size()), 0, c.key_length, 4000);
    if (c.message) {
      EXPECT_EQ(0, r) << c.what;
      // The message belongs to the latest check, so it is compared before the next case runs
      // another.
      EXPECT_STREQ(c.message, UT_CHECK_FILE_LAST_MESSAGE()) << c.what;
    } else {
      EXPECT_EQ(-1, r) << c.what << ": " << UT_CHECK_FILE_LAST_MESSAGE();
    }
  }
  // Not a key-sequenced file; a missing file with no-create.
  ASSERT_EQ(0, FILE_CREATE_("$DATA.T.PLAIN", 13));
  EXPECT_EQ(0, UT_CHECK_FILE(0, "$DATA.T.PLAIN", 13, 13, 0, 18, 4000));
  EXPECT_STREQ("File not keyed sequence", UT_CHECK_FILE_LAST_MESSAGE());
  // With -1 as the first argument a missing file is refused; with 0, as in the next test, it is
  // made.
  EXPECT_EQ(0, UT_CHECK_FILE(-1, "$DATA.T.NONE", 12, 12, 0, 18, 4000));
  EXPECT_STREQ("File not found", UT_CHECK_FILE_LAST_MESSAGE());
}

TEST_F(HistoryFiles, InformationAndOpeners) {
  // The file does not exist yet, so this check makes it with its version record, and the rest of
  // the test reads that file.
  ASSERT_EQ(-1, UT_CHECK_FILE(0, "$DATA.T.H", 9, 9, 0, 18, 4000, 1200, 1200, 48));
  char rec[UT_FILEINFO_TYPE_1_LENGTH];
  // A filler that matches none of the expected values, so a field the call leaves unwritten cannot
  // pass by chance.
  std::memset(rec, 0x55, sizeof rec);
  int16_t err = -1;
  ASSERT_EQ(-1, UT_FILEINFO_TYPE_1("$DATA.T.H", 9, rec, &err));
  // The fields are big-endian at fixed byte offsets, so they are read through the be_get helpers
  // and not through a struct.
  const uint8_t* r = reinterpret_cast<const uint8_t*>(rec);
  EXPECT_EQ(be_get_i16(r, 2), 3);
  EXPECT_EQ(be_get_i16(r, 6), 4000);
  EXPECT_EQ(be_get_i16(r, 12), 18);
  EXPECT_EQ(be_get_i32(r, 270), 1200);  // primary extent widened
  // The end of file is held twice, as 8 bytes at 242 and as 4 bytes at 156; for a file this small
  // both must agree.
  EXPECT_EQ(be_get_i64(r, 242), be_get_i32(r, 156));
  // End of file: the file's size on disk (the version record alone in it).
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.T.H", path));
  struct stat st {};
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(be_get_i64(r, 242), static_cast<int64_t>(st.st_size));
  EXPECT_EQ(-1, UT_FILE_EXISTS("$DATA.T.H", 9));
  EXPECT_EQ(0, UT_FILE_EXISTS("$DATA.T.NO", 10));
  EXPECT_EQ(0, UT_FILEINFO_TYPE_1("$DATA.T.NO", 10, rec, &err));
  EXPECT_EQ(err, 11);

  int64_t eof = 0;
  // Starts at 1 so that the 0 expected below shows the call really wrote it.
  int16_t open = 1;
  UT_PARTEOF_OUT out;
  out.eof = &eof;
  out.open = &open;
  ASSERT_EQ(-1, UT_FILEINFO_PARTEOF("$DATA.T.H", 9, out));
  EXPECT_EQ(eof, static_cast<int64_t>(st.st_size));
  EXPECT_EQ(open, 0);
  EXPECT_EQ(0, UT_FILEISOPEN("$DATA.T.H", 9));
  // Allowed openers 1: opened once gives -1, twice 0.
  int16_t f1 = -1, f2 = -1;
  ASSERT_EQ(0, FILE_OPEN_("$DATA.T.H", 9, &f1));
  EXPECT_EQ(-1, UT_FILEISOPEN("$DATA.T.H", 9));
  EXPECT_EQ(-1, UT_OPENERS_CHECK("$DATA.T.H", 9, 1));
  // One opener is more than the allowed 0, so the answer turns to 0 although the file is opened
  // just as in the line before.
  EXPECT_EQ(0, UT_OPENERS_CHECK("$DATA.T.H", 9, 0));
  ASSERT_EQ(0, FILE_OPEN_("$DATA.T.H", 9, &f2));
  EXPECT_EQ(0, UT_OPENERS_CHECK("$DATA.T.H", 9, 1));
  FILE_CLOSE_(f2);
  // Position to the end and read backwards: the last record.
  char key[18];
  // A key of all FF bytes sorts after the version record's key, which starts with 00, so a
  // backward read from there meets that record first.
  std::memset(key, 0xFF, sizeof key);
  UT_FILE_SETKEY(f1, key, 18, 0, 0, 0x4000, 2);
  char buf[32];
  int32_t got = 0;
  EXPECT_EQ(0, READX(f1, buf, sizeof buf, &got));
  EXPECT_EQ(got, 18);
  // The version text starts at byte 4, after the two int16 fields.
  EXPECT_EQ(S(buf + 4, 6), "03.000");
  // The last open has to be closed before the next call, which expects to find no opener left.
  FILE_CLOSE_(f1);
  EXPECT_EQ(-1, UT_OPENERS_CLOSED_DELAY("$DATA.T.H", 9));
}

TEST_F(HistoryFiles, SecureFileIsOwnerOnly) {
  ASSERT_EQ(0, FILE_CREATE_("$DATA.T.DCPUS", 13));
  UT_SECURE_FILE("$DATA.T.DCPUS", 13, -1);
  std::string path;
  ASSERT_EQ(0, PLAT_NAME_TO_PATH("$DATA.T.DCPUS", path));
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  // The mask drops the file type bits of st_mode and leaves the permissions: read and write for
  // the owner, nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const int16_t item = 59;
  char res[4];
  int16_t rl = 0;
  ASSERT_EQ(0, FILE_GETINFOLISTBYNAME_("$DATA.T.DCPUS", 13, &item, 1, res, sizeof res, &rl));
  // The protection is also read back by name as a big-endian int16, so the mode on disk and the
  // reported attribute are both covered.
  EXPECT_EQ(be_get_i16(reinterpret_cast<uint8_t*>(res), 0), 06676);
}

// The same code can have two texts: 100 is "OSS data file" with the oss flag and "Object file
// (TNS)" without it. Codes without a text, 0 and 999 here, give length 0 and no error text.
TEST(FileCodes, Texts) {
  struct Case {
    int16_t code;
    int16_t oss;
    const char* text;
  } cases[] = {
      {320, 0, "TPS (Pathway) files"}, {100, 1, "OSS data file"},     {100, 0, "Object file (TNS)"},
      {0, 0, ""},                      {999, 0, ""},                  {551, 0, "NonStop SQL files"},
      {309, 0, "TPS (Pathway) PATHMON stack dump file "},             {1001, 0, "TFDS work file"},
  };
  for (const auto& c : cases) {
    char out[80];
    int16_t n = -1;
    UT_FILE_CODE_ASCII(c.code, out, 80, &n, c.oss);
    EXPECT_EQ(S(out, n), c.text) << c.code;
  }
  char out[5];
  int16_t n = 0;
  // A text longer than the buffer is cut to its size, and the returned length is that of the cut
  // text, 5.
  UT_FILE_CODE_ASCII(175, out, 5, &n, 0);
  EXPECT_EQ(S(out, n), "Measu");
  // Pins the number of known codes, so adding or dropping one means changing this count too.
  EXPECT_EQ(UT_FILE_CODE_COUNT(), 352);
  char ot[10];
  UT_FILE_OPEN_TYPE_ASCII(4, ot, 10, &n);
  EXPECT_EQ(S(ot, 10), "???       ");
  UT_FILE_OPEN_TYPE_ASCII(3, ot, 10, &n);
  EXPECT_EQ(S(ot, 10), "Enscribe k");
}

TEST(MeasureNames, UnnamedProcessOnAnotherNode) {
  TestNode node("REMOTE-NODE 3 \\FAR\n");
  uint8_t in[24];
  std::memset(in, ' ', sizeof in);
  // The low bits carry node number 3, which the description above names \FAR.
  be_put_u16(in, 0, 0x8000 | 3);
  be_put_u16(in, 4, 34);
  // Two values share this word: 2 in the high byte and 34 in the low byte, 0x0222. They come out
  // as 02 and 00034.
  be_put_u16(in, 6, (2 << 8) | 34);
  char out[30];
  int16_t n = 0;
  UT_LOAD_FILE_NAME_MEASURE(in, nullptr, 0, out, 30, &n);
  EXPECT_EQ(S(out, n), "\\FAR.02,00034");
  // The text takes 13 of the 30 bytes; the last one being blank shows that the rest is padded.
  EXPECT_EQ(out[29], ' ');
}

}  // namespace
