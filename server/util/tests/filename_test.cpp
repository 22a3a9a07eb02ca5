// The file name routines: local names, patterns made full, resolution and the
// name tests.
#include <gtest/gtest.h>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
#include <string>

#include "platform/names/names.h"
#include "testing/node_fixture.h"
#include "util/ut_filename.h"

namespace {

// Takes exactly n bytes, so blanks inside the compared width count and no terminating null is
// needed.
std::string S(const char* p, int n) { return std::string(p, static_cast<size_t>(n)); }

// The tests run on node \SYS1, whose described volume is $DATA. Names, process name and defaults
// are process-wide, so they are reset before and after each test: without that, the process name
// set in one measurement test would change the file names another one expects.
class FileNames : public ::testing::Test {
 protected:
  TestNode node{"VOLUME $DATA\n", "\\SYS1"};
  void SetUp() override {
    UT_NAMES_RESET();
    // Partial names are completed from this default, which supplies the volume $DATA when a test
    // gives just a subvolume and a file.
    PLAT_DEFAULTS_SET("$DATA.KAVO");
  }
  void TearDown() override {
    UT_NAMES_RESET();
    PLAT_DEFAULTS_RESET();
  }
};

// Only a whole node name counts as the local one: \SYS10 begins with \SYS1 but is kept. A bare
// \SYS1 also stays, since nothing would be left of it.
TEST_F(FileNames, LocalIfPossible) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\\SYS1.$DATA.SUB.FILE", "$DATA.SUB.FILE"},
      {"\\SYS10.$DATA.X", "\\SYS10.$DATA.X"},
      {"\\SYS1", "\\SYS1"},
      {"$DATA.A", "$DATA.A"},
  };
  for (const auto& c : cases) {
    char buf[47];
    std::memset(buf, ' ', sizeof buf);
    std::memcpy(buf, c.in, std::strlen(c.in));
    EXPECT_EQ(UT_FILENAME_LOCALIFPOSSIBLE(buf, 47), 0);
    std::string want = c.out;
    // Compares all 47 bytes, so the end of a shortened name must be blank too and may not keep
    // characters of the old one.
    want.resize(47, ' ');
    EXPECT_EQ(S(buf, 47), want) << c.in;
  }
  // With a length, it shrinks.
  char buf[30] = "\\SYS1.$DATA.SUB.FILE";
  int16_t len = 20;
  UT_FILENAME_LOCALIFPOSSIBLE(buf, 30, &len);
  // Dropping the 6 characters of "\SYS1." takes the length from 20 to 14.
  EXPECT_EQ(len, 14);
}

// A volume gets both missing parts and a subvolume gets one, while a process name with a qualifier
// is already full and stays as it is.
TEST_F(FileNames, PatternToFull) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"$DATA", "$DATA.*.*"},
      {"$DATA.SUB", "$DATA.SUB.*"},
      {"$DATA.SUB.F*", "$DATA.SUB.F*"},
      {"$KAVO.#VADARU", "$KAVO.#VADARU"},
  };
  for (const auto& c : cases) {
    char buf[47];
    int16_t len = static_cast<int16_t>(std::strlen(c.in));
    // The bytes after len are left uninitialised, so the routine has to go by the length it is
    // given.
    std::memcpy(buf, c.in, size_t(len));
    ASSERT_EQ(UT_FILENAME_PATTERN_TO_FULL(buf, 47, &len), 0) << c.in;
    EXPECT_EQ(S(buf, len), c.out);
  }
}

TEST_F(FileNames, ResolveUppercasesAndPads) {
  char buf[47];
  // The x filler makes the later look at byte 46 mean something: a blank there can only come from
  // padding.
  std::memset(buf, 'x', sizeof buf);
  std::memcpy(buf, "sub.file", 8);
  int16_t len = 8;
  ASSERT_EQ(UT_FILENAME_RESOLVE(buf, 47, &len, 0), 0);
  // Node and volume are put in front and the text is made upper case, so 8 characters become 20.
  EXPECT_EQ(S(buf, len), "\\SYS1.$DATA.SUB.FILE");
  EXPECT_EQ(buf[46], ' ');
  len = 0;
  // An empty name is no error.
  EXPECT_EQ(UT_FILENAME_RESOLVE(buf, 47, &len, 0), 0);
  std::memcpy(buf, "$DA*.X", 6);
  len = 6;
  EXPECT_EQ(UT_FILENAME_RESOLVE(buf, 47, &len, 0), 13);
  // The length is both input and output, so it is set again before the same text is tried with the
  // pattern flag, which turns error 13 into 0.
  len = 6;
  EXPECT_EQ(UT_FILENAME_RESOLVE(buf, 47, &len, -1), 0);
}

TEST_F(FileNames, NameTests) {
  // A temporary name has a digit after the #, so #1AB is one and #ABC is not. These tests answer
  // -1 for yes and 0 for no.
  EXPECT_EQ(UT_TEMPORARY_FILE_NAME("$DATA.#1AB", 10), -1);
  EXPECT_EQ(UT_TEMPORARY_FILE_NAME("$DATA.#ABC", 10), 0);
  EXPECT_EQ(UT_TEMPORARY_FILE_NAME("", 0), 0);
  // Temporary names have no subvolume part, so being on the same volume is enough for them.
  EXPECT_EQ(UT_IN_SAME_SUBVOL("$A.#X", 5, "$A.#Y", 5), -1);
  EXPECT_EQ(UT_IN_SAME_SUBVOL("$A.S1.F", 7, "$B.S1.F", 7), 0);
  EXPECT_EQ(UT_IN_SAME_SUBVOL("$A.S1.F", 7, "$A.S1.G", 7), -1);
  EXPECT_EQ(UT_IN_SAME_SUBVOL("$A.S1.F", 7, "", 0), 0);
  EXPECT_EQ(UT_FILENAME_EXACT("$DATA.SUB.F", 11), -1);
  EXPECT_EQ(UT_FILENAME_EXACT("$DATA.SUB.*", 11), 0);
  // Exact means no wildcard and no empty part, so a name with its parts missing fails as the
  // pattern above does.
  EXPECT_EQ(UT_FILENAME_EXACT("$DATA..", 7), 0);
}

TEST_F(FileNames, ProcessNameAndSeqno) {
  char out[47];
  int16_t n = 0;
  EXPECT_EQ(UT_FILENAME_GET_PROCESS_NAME("$KAVO:123.#VADARU", 17, out, 47, &n), 0);
  EXPECT_EQ(S(out, n), "$KAVO");
  // An unnamed process has no name to extract, so the form that starts with "$:" gives error 13,
  // as does text that is no name.
  EXPECT_EQ(UT_FILENAME_GET_PROCESS_NAME("$:2:34", 6, out, 47, &n), 13);
  EXPECT_EQ(UT_FILENAME_GET_PROCESS_NAME("..", 2, out, 47, &n), 13);
  char buf[47] = "$KAVO:123.#Q";
  int16_t len = 12;
  UT_FILENAME_REMOVE_SEQNO(buf, 47, &len);
  // Removing ":123" shortens the name in place from 12 to 8 characters and keeps the qualifier.
  EXPECT_EQ(S(buf, len), "$KAVO.#Q");
}

// The old form is three blank-padded fields of 8 bytes, for volume, subvolume and file. The local
// node is dropped on the way in, so the name comes back without it.
TEST_F(FileNames, OldFormRoundTripIsLocal) {
  uint8_t old[24];
  ASSERT_EQ(UT_FILENAME_TO_OLDLOCAL("\\SYS1.$DATA.SUB.FILE", 20, old), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(old), 24), "$DATA   SUB     FILE    ");
  char out[47];
  int16_t n = 0;
  ASSERT_EQ(UT_OLDFILENAME_TO_FILENAME_LOC(old, out, 47, &n), 0);
  EXPECT_EQ(S(out, n), "$DATA.SUB.FILE");
  char buf[30];
  ASSERT_EQ(UT_FILENAME_TO_OLDFILENAME("$DATA.SUB.FILE", 14, buf, 30), 0);
  EXPECT_EQ(S(buf, 30), "$DATA   SUB     FILE          ");
}

TEST_F(FileNames, Fname32CollapseLocal) {
  uint8_t in[32];
  std::memset(in, ' ', 32);
  char out[47];
  // Starts at 99 so that the 0 expected for an all-blank name shows the length was set.
  int16_t n = 99;
  EXPECT_EQ(UT_FNAME32COLLAPSE_LOC(in, out, 47, &n), 0);
  EXPECT_EQ(n, 0);
  ASSERT_GT(UT_FNAME32EXPAND("$DATA.SUB.F", 11, in), 0);
  ASSERT_EQ(UT_FNAME32COLLAPSE_LOC(in, out, 47, &n), 0);
  EXPECT_EQ(S(out, n), "$DATA.SUB.F");
}

TEST_F(FileNames, OssPathLastAndTail) {
  // Stands in for the real lookup and gives the same path for any name, so the test depends on the
  // cutting of the path alone.
  PLAT_OSS_RESOLVER_SET([](const std::string&, std::string& path) -> int16_t {
    path = "/usr/bin/ls";
    return 0;
  });
  char last[20], tail[8];
  int16_t ln = 0, tn = 0;
  ASSERT_EQ(UT_EXTRACT_OSS_PATH_NAME_LAST("$DATA.SUB.LS", 12, last, 20, &ln, tail, 8, &tn), 0);
  EXPECT_EQ(S(last, ln), "/ls");
  // The path has 11 characters and the buffer 8, so the tail is three dots and the last five
  // characters.
  EXPECT_EQ(S(tail, tn), "...in/ls");
  // The resolver outlives this test unless it is cleared here.
  PLAT_OSS_RESOLVER_SET(nullptr);
}

TEST_F(FileNames, MeasureFileNames) {
  uint8_t loc[16];
  std::memcpy(loc, "$DATA   KAVO    ", 16);
  UT_NAMES_SET_DEFAULT_LOCATION(loc);
  UT_NAMES_SET_PROCESS("$KAVO1", 6, 7);
  uint8_t out[24];
  // The last 8 of the 24 bytes are the file name; the first 16 are the default location, copied in
  // unchanged.
  auto id = [&] { return std::string(reinterpret_cast<char*>(out) + 16, 8); };
  UT_GENERATE_MEASF_NAME(UT_MEASF_MASTER, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 16), "$DATA   KAVO    ");
  EXPECT_EQ(id(), "DCPUS   ");
  UT_GENERATE_MEASF_NAME(UT_MEASF_CPU, out);
  EXPECT_EQ(id(), "DCPU07  ");
  // The sequence number is shared by the whole process, so it is restarted to make the next name
  // number 01.
  UT_MEASF_SEQUENCE_RESET();
  UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, out);
  EXPECT_EQ(id(), "D01KAVO1");
  // One name has been made already, so these 254 calls end at number 255, written as FF.
  for (int i = 2; i <= 255; ++i) UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, out);
  EXPECT_EQ(id(), "DFFKAVO1");
  UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, out);  // the 256th
  // The number wraps from FF to 01, and 00 is not used.
  EXPECT_EQ(id(), "D01KAVO1");
}

// Every process of a node makes its request measurements' data files in the
// same subvolume, numbered 01 to FF, and a start stops whatever measurement
// uses its new name: two processes never make the same name. A process with
// a name of five characters or fewer takes them; one without a name set (or
// with a longer one) its pid in five base-36 digits, which no name has.
TEST_F(FileNames, RequestMeasurementNamesAreEachProcesssOwn) {
  auto id_of = [](const uint8_t* out) { return std::string(reinterpret_cast<const char*>(out) + 16, 8); };
  // Fills the digits from the right and keeps leading zeros. Pid 1234 is 34 * 36 + 10, so it gives
  // 000YA.
  auto pid36 = [](pid_t pid) {
    std::string d(5, '0');
    for (int i = 4; i >= 0 && pid > 0; --i, pid /= 36) d[static_cast<size_t>(i)] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[pid % 36];
    return d;
  };
  uint8_t out[24];
  UT_MEASF_SEQUENCE_RESET();
  // SetUp has cleared the process name, so this name is made from the pid.
  UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, out);
  const std::string mine = id_of(out);
  // A copy of this process makes its first name as this one did.
  int p[2];
  // The pipe has to exist before the fork so that both processes hold it.
  ASSERT_EQ(pipe(p), 0);
  pid_t child = fork();
  if (child == 0) {
    uint8_t o[24];
    UT_MEASF_SEQUENCE_RESET();
    UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, o);
    // _exit ends the child at once. An ordinary return would let the copy carry on with this test
    // and those after it.
    _exit(write(p[1], o + 16, 8) == 8 ? 0 : 1);
  }
  // With the parent's write end closed, a child that ends without writing makes the read return 0
  // instead of blocking it for good.
  close(p[1]);
  char theirs[8] = {};
  EXPECT_EQ(read(p[0], theirs, 8), 8);
  close(p[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(mine, "D01" + pid36(getpid()));
  EXPECT_EQ(std::string(theirs, 8), "D01" + pid36(child));
  EXPECT_NE(std::string(theirs, 8), mine);
  struct CASE {
    const char* name;
    std::string id;
  };
  // The order of the rows matters: the parent used number 01 above and the child counted in its
  // own memory, so these go on from 02. A name is made upper case, padded to five characters and
  // loses its node; one that is too long, starts with a digit or is unnamed gives way to the pid.
  const CASE cases[] = {
      {"$kv01", "D02KV01 "},
      {"\\SYS1.$KAVO", "D03KAVO "},
      {"$TOOLONG", "D04" + pid36(getpid())},
      {"$1ABC", "D05" + pid36(getpid())},
      {"$:0:1234:7", "D06" + pid36(getpid())},
  };
  for (const CASE& c : cases) {
    UT_NAMES_SET_PROCESS(c.name, static_cast<int16_t>(std::strlen(c.name)), 0);
    UT_GENERATE_MEASF_NAME(UT_MEASF_REQUEST, out);
    EXPECT_EQ(id_of(out), c.id) << c.name;
  }
}

TEST_F(FileNames, ByteAndTextRoutines) {
  char b[12];
  std::memset(b, 'x', sizeof b);
  UT_FILL_BYTE(b, 0, 0);
  // Zero and negative counts write nothing, so the first byte is still x.
  UT_FILL_BYTE(b, -3, 0);
  EXPECT_EQ(b[0], 'x');
  UT_FILL_BYTE(b, 4, ' ');
  EXPECT_EQ(S(b, 5), "    x");
  EXPECT_EQ(UT_FIND_ACTUAL_LENGTH("          ", 10), 0);
  // Trailing blanks are trimmed but a tab is not, so the length ends after the tab at 4.
  EXPECT_EQ(UT_FIND_ACTUAL_LENGTH("ab \t  ", 6), 4);
  EXPECT_EQ(UT_FIND_LENGTH_LIMIT("abc\0def", 10), 3);
  // The limit ends the search when no null comes first.
  EXPECT_EQ(UT_FIND_LENGTH_LIMIT("abcdef", 4), 4);
  char t[6] = {'a', 0, 0x1f, 0x7f, char(0xC3), 'z'};
  char u[6];
  std::memcpy(u, t, 6);
  UT_FILTER(t, 6);
  // The filter replaces the null, both control characters and the byte above 0x7f. UT_FILTER_NULL
  // below touches just the null and leaves 0x1f alone.
  EXPECT_EQ(S(t, 6), "a~~~~z");
  UT_FILTER_NULL(u, 6);
  EXPECT_EQ(u[1], '~');
  EXPECT_EQ(u[2], 0x1f);
}

TEST_F(FileNames, EntityListItems) {
  // A name on a volume the node does not have is refused (53).
  const char* text = "+$NOVOL.SUB.F1 -2,34 $*.*.*";
  int16_t tl = static_cast<int16_t>(std::strlen(text));
  // The same list is walked under both settings of this flag, which changes the outcome of the
  // last item alone.
  for (int16_t all : {int16_t(-1), int16_t(0)}) {
    // The position carries the walk from call to call and must start at 0 for a new text.
    int16_t pos = 0, kind, err, found, sign;
    UT_ENTITY_SPEC spec{};
    UT_ENTITY_NAME item{};
    EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, text, tl, all, 0, found, item, sign), 0);
    // A refused item is still handed back with its sign and name, and the position has moved past
    // it, so the walk can go on.
    EXPECT_EQ(S(item.name, item.length), "$NOVOL.SUB.F1");
    EXPECT_EQ(sign, '+');
    EXPECT_EQ(kind, 53);
    EXPECT_EQ(S(spec.name, spec.length), "$NOVOL.SUB.F1");
    EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, text, tl, all, 0, found, item, sign), -1);
    EXPECT_EQ(S(item.name, item.length), "2,34");
    EXPECT_EQ(sign, '-');
    EXPECT_EQ(found, -1);
    int16_t r = UT_GET_NEXT_FILENAME(spec, kind, err, pos, text, tl, all, 0, found, item, sign);
    EXPECT_EQ(S(item.name, item.length), "$*.*.*");
    if (all) {
      // With the flag set, the pattern over all volumes is refused with kind 52; without it the
      // same item is accepted.
      EXPECT_EQ(r, 0);
      EXPECT_EQ(kind, 52);
    } else {
      EXPECT_EQ(r, -1);
    }
    EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, text, tl, all, 0, found, item, sign), -1);
    // The end of the list also returns -1, so a caller has to look at found to tell it from an
    // accepted item.
    EXPECT_EQ(found, 0);
  }
  // Not a name, a qualifier that is a file, a running process.
  int16_t pos = 0, kind, err, found, sign;
  UT_ENTITY_SPEC spec{};
  UT_ENTITY_NAME item{};
  // One file of a volume of the node, in any case: its disk runs.
  for (const char* one : {"$DATA.SUB.F1", "$data.sub.f1", "$DATA"}) {
    pos = 0;
    const int16_t n = static_cast<int16_t>(std::strlen(one));
    EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, one, n, 0, -1, found, item, sign), -1) << one;
    EXPECT_EQ(found, -1) << one;
    EXPECT_EQ(kind, 0) << one;
  }
  pos = 0;
  EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, "DATA", 4, 0, 0, found, item, sign), 0);
  // Without the leading $ this is no name of any accepted form, so the error is 13.
  EXPECT_EQ(err, 13);
  int16_t qf = 0;
  UT_ENTITY_NAME q{};
  UT_NEXT_FILENAME_OPT opt;
  opt.qual_file_result = &qf;
  opt.qual_file = &q;
  pos = 0;
  EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, "$SPLS ($DATA.X.Y)", 17, 0, 0, found, item, sign, &opt), -1);
  EXPECT_EQ(qf, -1);
  EXPECT_EQ(S(q.name, q.length), "$DATA.X.Y");
  // The position ends after the closing parenthesis: the qualifier is consumed together with its
  // process, all 17 characters.
  EXPECT_EQ(pos, 17);
  // Reports any name as running, so $SPLS is accepted without a real process. It is process-wide
  // and is cleared right after its one use.
  UT_NAMES_SET_PROCESS_LOOKUP([](const char*, int16_t, int16_t* c, int16_t* p) -> int16_t {
    *c = 1, *p = 2;
    return -1;
  });
  pos = 0;
  EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, "$SPLS", 5, 0, 0, found, item, sign), -1);
  UT_NAMES_SET_PROCESS_LOOKUP(nullptr);
  // A pattern with the pattern flag; an item on another node.
  pos = 0;
  EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, "$DA*.S.F", 8, 0, -1, found, item, sign), -1);
  pos = 0;
  // A name on another node is accepted even though this node's description does not mention
  // \OTHER.
  EXPECT_EQ(UT_GET_NEXT_FILENAME(spec, kind, err, pos, "\\OTHER.$DATA.S.F", 16, 0, 0, found, item, sign), -1);
}

}  // namespace
