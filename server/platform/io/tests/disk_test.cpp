// Disk files, EDIT files and the home terminal.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "platform/names/names.h"
#include "testing/node_fixture.h"

namespace {

// The number starts at -2, which no test expects, so an open that leaves it untouched looks like
// neither a file number nor the -1 of a refusal.
int16_t open_name(const std::string& name, int16_t nowait = 0, int16_t access = 0, int16_t exclusion = 0,
                  int16_t* err = nullptr) {
  int16_t fn = -2;
  int16_t e = FILE_OPEN_(name.data(), static_cast<int16_t>(name.size()), &fn, access, exclusion, nowait);
  if (err) *err = e;
  return fn;
}

int16_t last_error(int16_t filenum) {
  int16_t e = -99;
  FILE_GETINFO_(filenum, &e);
  return e;
}

// A file that cannot be opened gives the same empty string as an empty one.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

class DiskTest : public ::testing::Test {
 protected:
  // The environment is shared by the whole process, so it is cleared before the defaults are
  // reset; otherwise the next test would read this test's volume. node is a member and so outlives
  // this call, which closes the files while the node still exists.
  void TearDown() override {
    PLAT_IO_RESET();
    unsetenv("KAVO_HOMETERM");
    unsetenv("PLAT_DEFINE__DEFAULTS_VOLUME");
    PLAT_DEFAULTS_RESET();
  }
  TestNode node;
};

// Follows the file position through one file opened three ways. The path vol/DATA/SUB/F1 under the
// node's root is the file $DATA.SUB.F1.
TEST_F(DiskTest, UnstructuredReadWriteAndUpdate) {
  node.write_file("vol/DATA/SUB/F1", "");
  int16_t f = open_name("$DATA.SUB.F1");
  ASSERT_GE(f, 1);
  int32_t n = 0;
  EXPECT_EQ(WRITEX(f, "hello ", 6, &n), PLAT_CCE);
  EXPECT_EQ(n, 6);
  // The first write filled bytes 0 to 5, so this one fills 6 to 10. The update then rewrites 6 to
  // 10 instead of appending, and the file stays 11 bytes long.
  EXPECT_EQ(WRITEX(f, "world", 5, &n), PLAT_CCE);
  EXPECT_EQ(WRITEUPDATEX(f, "WORLD", 5, &n), PLAT_CCE);  // where the last write went
  EXPECT_EQ(slurp(node.root() + "/vol/DATA/SUB/F1"), "hello WORLD");
  EXPECT_EQ(FILE_CLOSE_(f), FEOK);

  f = open_name("$DATA.SUB.F1", 0, PLAT_ACCESS_READ);
  char buf[16];
  EXPECT_EQ(READX(f, buf, 6, &n), PLAT_CCE);
  EXPECT_EQ(std::string(buf, 6), "hello ");
  // An update read does not advance the position: it returns bytes 0 to 5 again, and the next
  // READX starts at 6. That one asks for 16 bytes and gets the 5 that are left, still without a
  // warning; the read after it finds nothing and reports the end.
  EXPECT_EQ(READUPDATEX(f, buf, 6, &n), PLAT_CCE);  // the same record again
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "hello ");
  EXPECT_EQ(READX(f, buf, 16, &n), PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "WORLD");
  EXPECT_EQ(READX(f, buf, 16, &n), PLAT_CCG);  // end of file is a warning
  EXPECT_EQ(last_error(f), FEEOF);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(WRITEX(f, "x", 1), PLAT_CCL);  // opened for reading
  EXPECT_EQ(last_error(f), FEINVALOP);
  EXPECT_EQ(CONTROL(f, 20), PLAT_CCL);
  EXPECT_EQ(FILE_CLOSE_(f), FEOK);

  f = open_name("$DATA.SUB.F1", 1);
  // On a nowait open CCE says only that the operation was accepted, so its outcome is collected by
  // AWAITIOX, which hands back tag 4. The read-only open above was refused the same CONTROL.
  EXPECT_EQ(CONTROL(f, 20, 0, 4), PLAT_CCE);  // purge the data, nowait
  int16_t fn = f;
  int32_t tag = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, &tag), PLAT_CCE);
  EXPECT_EQ(tag, 4);
  EXPECT_EQ(slurp(node.root() + "/vol/DATA/SUB/F1"), "");
  // SETMODE returns the value that was in force before the call: 0 at first, then the 0x924 set by
  // the call before.
  int16_t last[2] = {-1, -1};
  EXPECT_EQ(SETMODE(f, 1, 0x924, 0, last), PLAT_CCE);
  EXPECT_EQ(last[0], 0);
  EXPECT_EQ(SETMODE(f, 1, 0x777, 0, last), PLAT_CCE);
  EXPECT_EQ(last[0], 0x924);
  EXPECT_EQ(SETMODE(f, 99), PLAT_CCL);
  EXPECT_EQ(last_error(f), FEINVALOP);
}

// Opens are kept within a sequence because each outcome depends on those already held. A refused
// open must hold nothing: in the second table the protected open fails, and the shared writer
// after it still gets in.
TEST_F(DiskTest, ExclusionModesConflict) {
  node.write_file("vol/DATA/SUB/F1", "x");
  struct Step {
    int16_t access, exclusion;
    bool opens;
  };
  // Each table is a sequence of opens kept open; a refused one is error 12.
  const std::vector<std::vector<Step>> sequences = {
      // Protected: the others may only read, and it waits for no writer.
      {{PLAT_ACCESS_READ, PLAT_EXCL_SHARED, true}, {PLAT_ACCESS_READ, PLAT_EXCL_PROTECTED, true},
       {PLAT_ACCESS_READ, PLAT_EXCL_SHARED, true}, {PLAT_ACCESS_READWRITE, PLAT_EXCL_SHARED, false},
       {PLAT_ACCESS_READ, PLAT_EXCL_EXCLUSIVE, false}},
      {{PLAT_ACCESS_READWRITE, PLAT_EXCL_SHARED, true}, {PLAT_ACCESS_READ, PLAT_EXCL_PROTECTED, false},
       {PLAT_ACCESS_WRITE, PLAT_EXCL_SHARED, true}},
      {{PLAT_ACCESS_READWRITE, PLAT_EXCL_EXCLUSIVE, true}, {PLAT_ACCESS_READ, PLAT_EXCL_SHARED, false}},
  };
  for (size_t s = 0; s < sequences.size(); ++s) {
    for (size_t k = 0; k < sequences[s].size(); ++k) {
      const Step& st = sequences[s][k];
      int16_t err = 0;
      int16_t fn = open_name("$DATA.SUB.F1", 0, st.access, st.exclusion, &err);
      // A refusal has to give both -1 and FEINUSE. The s/k pair in the message names the table and
      // the step, counted from 0.
      if (st.opens) {
        EXPECT_GE(fn, 1) << s << "/" << k << " error " << err;
      } else {
        EXPECT_EQ(fn, -1) << s << "/" << k;
        EXPECT_EQ(err, FEINUSE) << s << "/" << k;
      }
    }
    // Closes everything the table opened, so the next one starts with no open on the file.
    PLAT_IO_RESET();
  }
}

// Missing parts are filled in from the left: F1 takes volume and subvolume and becomes
// $DATA.SUB.F1, while other.f2 takes just the volume and becomes $DATA.OTHER.F2. The lower-case
// default comes back in upper case, with the node in front.
TEST_F(DiskTest, PartialNamesUseTheDefaultsDefine) {
  node.write_file("vol/DATA/SUB/F1", "x");
  node.write_file("vol/DATA/OTHER/F2", "y");
  setenv("PLAT_DEFINE__DEFAULTS_VOLUME", "$data.sub", 1);
  PLAT_DEFAULTS_RESET();  // read again: a test before may have used them
  int16_t f = open_name("F1");
  ASSERT_GE(f, 1);
  char name[48];
  int16_t len = 0;
  ASSERT_EQ(FILE_GETINFO_(f, nullptr, name, sizeof name, &len), FEOK);
  EXPECT_EQ(std::string(name, static_cast<size_t>(len)), "\\TEST1.$DATA.SUB.F1");
  EXPECT_GE(open_name("other.f2"), 1);
}

// EDITREAD returns the line's length, so 0 is an empty line and the end or an error has to be
// negative.
TEST_F(DiskTest, EditLinesReadBackExactly) {
  const std::vector<std::string> lines = {"CONFIG-FILE $DATA.KAVO.CONF", "", "  leading and trailing  ",
                                          "!comment", "last line without a line end"};
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i == 2 ? "\r\n" : i + 1 < lines.size() ? "\n" : "");
  text += std::string();
  node.write_file("vol/DATA/KAVO/CONF", text);
  int16_t f = open_name("$DATA.KAVO.CONF", 0, PLAT_ACCESS_READ);
  ASSERT_GE(f, 1);
  EXPECT_EQ(EDITREAD(f, nullptr, 0), -FEINVALOP);  // before EDITREADINIT
  EXPECT_EQ(EDITREADINIT(f, 32), -FEBOUNDSERR);
  ASSERT_EQ(EDITREADINIT(f, 2048), 0);
  char buf[240];
  for (size_t i = 0; i < lines.size(); ++i) {
    int32_t seq = 0;
    int16_t n = EDITREAD(f, buf, 239, &seq);
    ASSERT_EQ(n, static_cast<int16_t>(lines[i].size())) << i;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), lines[i]);
    // Line numbers go up in steps of 1000, so the five lines give 1000 to 5000.
    EXPECT_EQ(seq, static_cast<int32_t>((i + 1) * 1000));
  }
  EXPECT_EQ(EDITREAD(f, buf, 239), -1);
  EXPECT_EQ(EDITREAD(f, buf, 239), -1);

  // A line longer than the buffer is cut; EDITREADINIT starts again.
  ASSERT_EQ(EDITREADINIT(f, 2048), 0);
  // The rest of a cut line is dropped: the next read returns 0 for the empty second line, not the
  // remainder after CONFIG.
  EXPECT_EQ(EDITREAD(f, buf, 6), 6);
  EXPECT_EQ(std::string(buf, 6), "CONFIG");
  EXPECT_EQ(EDITREAD(f, buf, 239), 0);

  EXPECT_EQ(EDITREADINIT(9, 2048), -FENOTOPEN);
  EXPECT_EQ(EDITREAD(9, buf, 10), -FENOTOPEN);
}

// The text is 18890 bytes, over nine times the 2048 given to EDITREADINIT, so many lines lie
// across a boundary where a fault would lose or repeat characters.
TEST_F(DiskTest, LongEditFileAcrossReadChunks) {
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + "\n";
  node.write_file("vol/DATA/KAVO/BIG", text);
  int16_t f = open_name("$DATA.KAVO.BIG", 0, PLAT_ACCESS_READ);
  ASSERT_EQ(EDITREADINIT(f, 2048), 0);
  char buf[240];
  for (int i = 0; i < 2000; ++i) {
    int16_t n = EDITREAD(f, buf, 239);
    // Must stop the test here: a negative result, cast to size_t below, would ask for a huge
    // string.
    ASSERT_GT(n, 0);
    ASSERT_EQ(std::string(buf, static_cast<size_t>(n)), "line " + std::to_string(i));
  }
  EXPECT_EQ(EDITREAD(f, buf, 239), -1);
}

// The terminal is an ordinary file named by the environment variable, which has to be set before
// the name is asked for. A write adds a line end that its count leaves out, and a read takes it
// off again. Reading starts at the first line although two writes came before.
TEST_F(DiskTest, HomeTerminalLineReadsBackExactly) {
  std::string path = node.root() + "/hometerm";
  setenv("KAVO_HOMETERM", path.c_str(), 1);
  int16_t t = open_name(PLAT_HOMETERM_NAME());
  ASSERT_GE(t, 1);
  int16_t type[5] = {};
  ASSERT_EQ(FILE_GETINFO_(t, nullptr, nullptr, 0, nullptr, type), FEOK);
  EXPECT_EQ(type[0], PLAT_DEV_TERMINAL);
  int32_t n = 0;
  const std::string line = "*TDS* AWAITIO CALLED WITH NO I/O OUTSTANDING";
  EXPECT_EQ(WRITEX(t, line.data(), static_cast<int32_t>(line.size()), &n), PLAT_CCE);
  EXPECT_EQ(n, static_cast<int32_t>(line.size()));
  EXPECT_EQ(WRITEX(t, "second", 6), PLAT_CCE);
  EXPECT_EQ(slurp(path), line + "\nsecond\n");
  char buf[80];
  EXPECT_EQ(READX(t, buf, sizeof buf, &n), PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), line);
  EXPECT_EQ(READX(t, buf, sizeof buf, &n), PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "second");
  EXPECT_EQ(READX(t, buf, sizeof buf, &n), PLAT_CCG);
  EXPECT_EQ(last_error(t), FEEOF);
}

// A FIFO lets the test decide when input arrives. The nowait open lets READX return while nothing
// has been typed, and each wait then shows how far the line has come.
TEST_F(DiskTest, HomeTerminalFifoReadCompletesWhenTheLineArrives) {
  std::string path = node.root() + "/term.fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  setenv("KAVO_HOMETERM", path.c_str(), 1);
  int16_t t = open_name(PLAT_HOMETERM_NAME(), 1);
  ASSERT_GE(t, 1);
  char buf[80];
  ASSERT_EQ(READX(t, buf, sizeof buf, nullptr, 21), PLAT_CCE);
  int16_t fn = t;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, 0), PLAT_CCL);  // nothing typed yet
  EXPECT_EQ(last_error(t), FETIMEDOUT);

  // With O_NONBLOCK, opening a FIFO for writing fails unless some reader has it open, so success
  // also shows that the terminal holds its reading end.
  int w = open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(w, 0);
  ASSERT_EQ(write(w, "typed ", 6), 6);
  fn = t;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, nullptr, nullptr, 5), PLAT_CCL);  // half a line: still waiting...
  EXPECT_EQ(last_error(t), FETIMEDOUT);                                // ...and cancelled by the limit
  // The timed-out wait cancelled read 21 but must not lose what it had taken in: "typed " is kept,
  // and the "line" written next completes it as "typed line" for tag 22.
  ASSERT_EQ(READX(t, buf, sizeof buf, nullptr, 22), PLAT_CCE);
  ASSERT_EQ(write(w, "line\r\nnext\n", 11), 11);
  // Bytes already in the FIFO stay readable after the writer closes, so both lines can still be
  // collected.
  close(w);
  fn = -1;
  int32_t n = 0, tag = 0;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, &n, &tag, 500), PLAT_CCE);
  EXPECT_EQ(fn, t);
  EXPECT_EQ(tag, 22);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "typed line");
  ASSERT_EQ(READX(t, buf, sizeof buf, nullptr, 23), PLAT_CCE);  // already there
  fn = t;
  EXPECT_EQ(AWAITIOX(&fn, nullptr, &n, &tag, 0), PLAT_CCE);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "next");
}

}  // namespace
