// Disk files by name: names, create and purge, attribute items, openers,
// unstructured reads and writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "testing/node_fixture.h"

namespace {

// Tests the disk-file procedures from name to contents: how names map to paths, create and purge,
// attribute items, key and partition definitions, openers with their exclusions, and unstructured
// reads and writes. Each test makes its own TestNode and calls the FILE_ procedures by name or the
// FS_DISK_ ones on an open file, often comparing the answer with what stat says of the path below
// node.root(). Item values come back big-endian and packed in the order of the item list, so the
// offsets a test reads at follow from the widths of the items before. A changed item list needs
// its offsets changed too.
int16_t len(const char* s) { return static_cast<int16_t>(strlen(s)); }

TEST(FileNames, OnlyValidNamesOfThisNodeMapBelowItsVolumes) {
  TestNode node;
  struct CASE {
    const char* name;
    int16_t error;
    const char* rel;  // path below the node folder
  };
  // The accepted names show that small letters are folded to capitals and that this node's own
  // name may lead. $NOVOL.A.B is well formed, so it fails on the missing volume and not as a bad
  // name. Among the bad names, ABCDEFGHI is nine letters long and 1A starts with a digit.
  const CASE cases[] = {
      {"$DATA.HIST.HST01DB", FEOK, "vol/DATA/HIST/HST01DB"},
      {"$data.hist.hst01db", FEOK, "vol/DATA/HIST/HST01DB"},
      {"\\TEST1.$DATA.A.B", FEOK, "vol/DATA/A/B"},
      {"\\OTHER.$DATA.A.B", FEBADNAME, nullptr},
      {"$NOVOL.A.B", FENOSUCHDEV, nullptr},
      {"$DATA.A/B.C", FEBADNAME, nullptr},
      {"$DATA.A.B/../../x", FEBADNAME, nullptr},
      {"$DATA..A.B", FEBADNAME, nullptr},
      {"$DATA.A..", FEBADNAME, nullptr},
      {"$DATA.A.B.C", FEBADNAME, nullptr},
      {"$DATA.A", FEBADNAME, nullptr},
      {"$DATA.1A.B", FEBADNAME, nullptr},
      {"$DATA.ABCDEFGHI.B", FEBADNAME, nullptr},
      {"DATA.A.B", FEBADNAME, nullptr},
      {"$.A.B", FEBADNAME, nullptr},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    FS_NAME n;
    EXPECT_EQ(c.error, FS_NAME_RESOLVE(c.name, n));
    // A refused name has no rel, and its path is left unchecked.
    if (c.rel) {
      EXPECT_EQ(node.root() + "/" + c.rel, n.path);
    }
  }
}

TEST(FileInfo, ItemsOfBothKindsOfFile) {
  TestNode node;
  const char* ks = "$DATA.SV.KSFILE";
  const char* un = "$DATA.SV.PLAIN";
  // The arguments come back below as items: file code 0, extents of 1200 and 1200 pages, at most
  // 48 extents, file type 3, record length 4000 and an 18-byte key at offset 0.
  ASSERT_EQ(FEOK, FILE_CREATE_(ks, len(ks), 0, 1200, 1200, 48, 3, 0, 4000, 4096, 18, 0));
  ASSERT_EQ(FEOK, FILE_CREATE_(un, len(un), 101));
  EXPECT_EQ(FEDUP, FILE_CREATE_(un, len(un)));
  // The 18-byte key cannot fit in a record of 10 bytes.
  EXPECT_EQ(FEBADCOUNT, FILE_CREATE_("$DATA.SV.BADKEY", 15, 0, 1, 1, 16, 3, 0, 10, 4096, 18, 0));

  // The first items of the history database check, in its record order.
  const int16_t items[] = {40, 41, 42, 43, 44, 45, 46, 47, 48, 50, 51, 52, 53};
  char res[64];
  int16_t rlen = 0;
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(ks, len(ks), items, 13, res, sizeof res, &rlen));
  // Thirteen items of 2 bytes each. An item's offset is twice its place in the list: item 50
  // stands at place 9, so it is read at 18.
  EXPECT_EQ(26, rlen);
  EXPECT_EQ(3, be_get_i16(res, 2));     // key-sequenced
  EXPECT_EQ(4000, be_get_i16(res, 6));  // record length
  EXPECT_EQ(0, be_get_i16(res, 10));    // key offset
  EXPECT_EQ(18, be_get_i16(res, 12));   // key length
  EXPECT_EQ(1200, be_get_i16(res, 18));
  EXPECT_EQ(48, be_get_i16(res, 22));
  EXPECT_EQ(1, be_get_i16(res, 24));  // the empty database's pages fit in the primary extent

  // Key items do not apply to an unstructured file: 2, still filled.
  ASSERT_EQ(FEINVALOP, FILE_GETINFOLISTBYNAME_(un, len(un), items, 13, res, sizeof res, &rlen));
  // The buffer still holds the key-sequenced file's 3 here unless the failing call fills it, so
  // the 0 proves that the items which do apply were written.
  EXPECT_EQ(0, be_get_i16(res, 2));
  EXPECT_EQ(101, be_get_i16(res, 4));

  // A text item, the end of file and the maximum size.
  const int16_t more[] = {2, 136, 137};
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(ks, len(ks), more, 3, res, sizeof res, &rlen));
  std::string full = "\\TEST1.$DATA.SV.KSFILE";
  ASSERT_EQ(static_cast<int16_t>(full.size()), be_get_i16(res, 0));
  EXPECT_EQ(full, std::string(res + 2, full.size()));
  // The text is preceded by its length word and padded to an even length. The name has 22
  // characters, so the next item starts at 2 + 22 + 0 = 24; a name of 23 would add a pad byte.
  size_t at = 2 + full.size() + (full.size() & 1);
  struct stat st {};
  ASSERT_EQ(0, ::stat((node.root() + "/vol/DATA/SV/KSFILE").c_str(), &st));
  EXPECT_EQ(static_cast<int32_t>(st.st_size), be_get_i32(res, at)) << "an empty file's end of file is its size";
  // One primary extent and 47 secondary ones make up the maximum of 48. That is 57600 pages of
  // 2048 bytes, or 117964800 bytes, which fits the 32-bit item.
  EXPECT_EQ(static_cast<int32_t>((1200 + 1200 * 47) * 2048), be_get_i32(res, at + 4));

  int16_t err_item = -1;
  const int16_t bad[] = {41, 9999};
  EXPECT_EQ(FEBADPARMVALUE, FILE_GETINFOLISTBYNAME_(ks, len(ks), bad, 2, res, sizeof res, &rlen, &err_item));
  // The failing item is given by its place counted from 0: 9999 is the second in the list.
  EXPECT_EQ(1, err_item);
  // The 13 items need 26 bytes and the call offers 10.
  EXPECT_EQ(FEBUFTOOSMALL, FILE_GETINFOLISTBYNAME_(ks, len(ks), items, 13, res, 10, &rlen));
  EXPECT_EQ(FENOTFOUND, FILE_GETINFOLISTBYNAME_("$DATA.SV.NONE", 13, items, 1, res, sizeof res, &rlen));
}

// A key-sequenced file's end of file is its size on disk: while a writer
// holds it open the records wait in the write-ahead log and the size counts
// them; once the log is folded in at the last close, stat gives the same
// size. Purging the data gives the space back.
TEST(FileInfo, KeySequencedEndOfFileIsTheSizeOnDisk) {
  TestNode node;
  const char* ks = "$DATA.SV.KSFILE";
  const std::string path = node.root() + "/vol/DATA/SV/KSFILE";
  ASSERT_EQ(FEOK, FILE_CREATE_(ks, len(ks), 0, 100, 100, 16, 3, 0, 4000, 4096, 8, 0));
  // Asks by name, so it can be called while f is open as well as after the close. Item 199 takes 8
  // bytes and item 136 takes 4, which makes the 12 of r.
  auto eof = [&] {
    const int16_t items[] = {199, 136};
    char r[12] = {};
    int16_t rl = 0;
    EXPECT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(ks, len(ks), items, 2, r, sizeof r, &rl));
    EXPECT_EQ(be_get_i64(r, 0), be_get_i32(r, 8)) << "the 32-bit item agrees below 2 GB";
    return be_get_i64(r, 0);
  };
  // Gives -1 for a file that does not exist, which is how the test sees that the log has gone.
  auto size_of = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : int64_t{-1};
  };
  // Kept as the measure for the end of the test, where purging must bring the file back to this
  // size.
  const int64_t empty = eof();
  EXPECT_EQ(size_of(path), empty);

  FS_DISK* f = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(ks, len(ks), &f));
  const int records = 60;
  for (int i = 0; i < records; ++i) {
    std::string r(4000, static_cast<char>('a' + i % 26));
    char key[9];
    std::snprintf(key, sizeof key, "%08d", i);
    // The key is the record's first 8 bytes, so the records go in with rising keys 00000000 to
    // 00000059. Eight characters replace eight, and the record stays 4000 long.
    r.replace(0, 8, key);
    ASSERT_EQ(FEOK, FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size())));
  }
  const int64_t open_eof = eof();
  // The 60 records alone are 240000 bytes; pages and their overhead can only add to that.
  EXPECT_GE(open_eof, int64_t{records} * 4000);
  EXPECT_GT(size_of(path + "-wal"), 0) << "the records are in the log yet";
  EXPECT_GT(open_eof, size_of(path)) << "the main file alone lags the commits";
  const int16_t item = 199;
  char r[8] = {};
  int16_t rl = 0;
  ASSERT_EQ(FEOK, FS_DISK_GETINFOLIST(f, &item, 1, r, sizeof r, &rl));
  EXPECT_EQ(open_eof, be_get_i64(r, 0)) << "by name and by open file alike";
  FS_DISK_CLOSE(f);
  EXPECT_EQ(-1, size_of(path + "-wal")) << "the last close folds the log in";
  // Folding the log in must not change the answer: the size reported while the file was open is
  // the size it has on disk afterwards.
  EXPECT_EQ(open_eof, size_of(path));
  EXPECT_EQ(open_eof, eof());

  ASSERT_EQ(FEOK, FS_DISK_OPEN(ks, len(ks), &f));
  ASSERT_EQ(FEOK, FS_DISK_CONTROL(f, 20, 0));
  // Closed before measuring, so the size on disk can be compared as well as the reported one.
  FS_DISK_CLOSE(f);
  EXPECT_EQ(empty, eof()) << "purged, the file is an empty file's size again";
  EXPECT_EQ(empty, size_of(path));
}

// Builds a sound set of definitions for a file with 100-byte records and an 8-byte key: AK covers
// bytes 20 to 25, NM bytes 30 to 39, and the partial keys G and P rise. Two tests share it. One
// reads each value back in the items' layouts, the other spoils one thing at a time, so whatever
// changes here must stay valid and be followed in both.
FS_KEY_DEFS two_keys_two_partitions() {
  FS_KEY_DEFS d;
  FS_ALTKEY a;
  a.specifier = 0x414B;  // "AK"
  a.offset = 20;
  a.length = 6;
  // An alternate key names its file by place in alt_key_files, counted from 0: AK lives in KSALT0
  // and NM in KSALT1.
  a.file = 0;
  FS_ALTKEY b;
  b.specifier = 0x4E4D;  // "NM"
  b.offset = 30;
  b.length = 10;
  b.file = 1;
  b.null_defined = true;
  b.null_value = 32;
  b.unique = true;
  b.insertion_order = true;
  d.alt_keys = {a, b};
  d.alt_key_files = {"$DATA.SV.KSALT0", "$DATA.SV.KSALT1"};
  d.partitions = {{"$DATA2.SV.KSFILE", "G"}, {"$DATA3.SV.KSFILE", "P"}};
  return d;
}

// The definitions are kept through later alters and read back in the items'
// layouts; a file made without them reports none.
TEST(FileInfo, AlternateKeysAndPartitionsAreKeptAndReported) {
  TestNode node;
  const char* ks = "$DATA.SV.KSFILE";
  const char* bare = "$DATA.SV.BARE";
  std::string why;
  ASSERT_EQ(FEOK, FS_CREATE_KEYED(ks, len(ks), 0, 10, 10, 16, 3, 0, 100, 4096, 8, 0, two_keys_two_partitions(), &why))
      << why;
  ASSERT_EQ(FEOK, FILE_CREATE_(bare, len(bare), 0, 10, 10, 16, 3, 0, 100, 4096, 8, 0));
  const int16_t alter[] = {42};
  char v[2];
  be_put_i16(v, 0, 123);
  // An alter of the file code alone, made before the definitions are read, shows that rewriting
  // the attributes does not drop the keys and partitions.
  ASSERT_EQ(FEOK, FILE_ALTERLIST_(ks, len(ks), alter, 1, v, 2, 0, nullptr));

  // The checks below walk the answer from front to back, so they must stay in the order of this
  // list.
  const int16_t items[] = {90, 94, 92, 93, 95, 100, 101, 106, 102, 103, 104, 42};
  char r[1024] = {};
  int16_t rl = 0;
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(ks, len(ks), items, 12, r, sizeof r, &rl, nullptr));
  size_t at = 0;
  // Takes the next word and moves on, so each call is a step in the answer and none can be left
  // out or moved.
  auto w = [&] {
    int16_t x = be_get_i16(r, at);
    at += 2;
    return x;
  };
  // Takes n characters and skips the pad byte after an odd number of them.
  auto text = [&](size_t n) {
    std::string t(r + at, n);
    at += n + (n & 1);
    return t;
  };
  EXPECT_EQ(w(), 2) << "partitions";
  EXPECT_EQ(w(), 1) << "partial key length";
  // The lengths come first because the names follow without separators. Two names of 16 characters
  // make the 32 read next.
  EXPECT_EQ(w(), 16);
  EXPECT_EQ(w(), 16);
  EXPECT_EQ(text(32), "$DATA2.SV.KSFILE$DATA3.SV.KSFILE");
  EXPECT_EQ(text(2), "GP");
  EXPECT_EQ(w(), 2) << "alternate keys";
  // In order: specifier, length, offset, key file, null value, flags. AK sets no flag; NM sets
  // null_defined, unique and insertion_order, which together give 1 + 2 + 8 = 11.
  const int16_t words101[2][6] = {{0x414B, 6, 20, 0, 0, 0}, {0x4E4D, 10, 30, 1, 32, 1 | 2 | 8}};
  for (const auto& k : words101)
    for (int16_t x : k) EXPECT_EQ(w(), x);
  // The same six fields again, but with the offset in 4 bytes, so a key takes 14 bytes here
  // against 12 before.
  for (const auto& k : words101) {
    EXPECT_EQ(w(), k[0]);
    EXPECT_EQ(w(), k[1]);
    EXPECT_EQ(be_get_i32(r, at), k[2]) << "item 106's offset is an int32";
    at += 4;
    for (int j = 3; j < 6; ++j) EXPECT_EQ(w(), k[j]);
  }
  EXPECT_EQ(w(), 2) << "alternate-key files";
  EXPECT_EQ(w(), 15);
  EXPECT_EQ(w(), 15);
  EXPECT_EQ(text(30), "$DATA.SV.KSALT0$DATA.SV.KSALT1");
  EXPECT_EQ(w(), 123) << "the alter kept the definitions and took its own";
  // Every byte of the answer has been read, 134 in all. An item with an unexpected width would
  // show here even if the values before it agreed.
  EXPECT_EQ(at, static_cast<size_t>(rl));

  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(bare, len(bare), items, 12, r, sizeof r, &rl, nullptr));
  EXPECT_EQ(rl, 2 * 5) << "four counts or lengths 0, empty lists, the file code";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(be_get_i16(r, 2 * static_cast<size_t>(i)), 0);
}

// Item 40: a file the node's SQL catalogs name as a table's, an index's or
// a view is that SQL object; any other file is an Enscribe file (0).
TEST(FileInfo, ObjectTypeIsWhatTheCatalogsSay) {
  TestNode node;
  // The catalog rows alone make the difference, since the files created below are all plain
  // unstructured ones. T1 is a table, I1 its index, V1 and P1 are views of the two kinds SV and
  // PV, and PLAIN has no row.
  node.write_file("sql/catalog.data",
                  "ROW $DATA.CAT TABLES \\TEST1.$DATA.SQL.T1|TA\n"
                  "ROW $DATA.CAT BASETABS \\TEST1.$DATA.SQL.T1|N|Y|\\TEST1.$DATA.SQL.T1\n"
                  "ROW $DATA.CAT INDEXES \\TEST1.$DATA.SQL.T1|\\TEST1.$DATA.SQL.I1|0|1||1|N|Y|Y|1|8|\\TEST1.$DATA.SQL.I1\n"
                  "ROW $DATA.CAT TABLES \\TEST1.$DATA.SQL.V1|SV\n"
                  "ROW $DATA.CAT TABLES \\TEST1.$DATA.SQL.P1|PV\n");
  const std::pair<const char*, int16_t> cases[] = {
      {"$DATA.SQL.T1", 2}, {"$DATA.SQL.I1", 4}, {"$DATA.SQL.V1", 7}, {"$DATA.SQL.P1", 5}, {"$DATA.SQL.PLAIN", 0}};
  for (const auto& [name, type] : cases) {
    SCOPED_TRACE(name);
    ASSERT_EQ(FEOK, FILE_CREATE_(name, len(name)));
    const int16_t item = 40;
    // Filled with 9s first, so that the 0 expected for PLAIN must come from the call.
    char r[2] = {9, 9};
    int16_t rl = 0;
    ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(name, len(name), &item, 1, r, 2, &rl, nullptr));
    EXPECT_EQ(be_get_i16(r, 0), type);
  }
  // T1 was type 2 a moment ago. With a catalog that cannot be read the call still succeeds and
  // falls back to 0.
  node.write_file("sql/catalog.data", "NOT A LINE\n");
  const int16_t item = 40;
  char r[2] = {9, 9};
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_("$DATA.SQL.T1", 12, &item, 1, r, 2, nullptr, nullptr));
  EXPECT_EQ(be_get_i16(r, 0), 0) << "a refused data file names nothing";
}

// Unsound definitions are refused with a reason, and no file is made.
TEST(FileInfo, BadKeyDefinitionsAreRefusedWithAReason) {
  TestNode node;
  struct CASE {
    const char* what;
    // Spoils one thing in an otherwise sound set. It is a plain function pointer, so the lambdas
    // below cannot capture anything.
    void (*spoil)(FS_KEY_DEFS&);
    int16_t file_type;
    const char* reason;  // a part of the reason
  };
  // Each case breaks one rule just past its limit or against its neighbour: offset 95 plus length
  // 10 ends at 105 in a record of 100, file 2 is asked for when only 0 and 1 exist, a name has 48
  // characters, a partial key has 9 bytes for a key of 8, and "A" follows "G". The last case
  // leaves the definitions sound and fails on file type 0.
  const CASE cases[] = {
      {"beyond the record", [](FS_KEY_DEFS& d) { d.alt_keys[1].offset = 95; }, 3, "beyond the record length 100"},
      {"no such key file", [](FS_KEY_DEFS& d) { d.alt_keys[0].file = 2; }, 3, "no alternate-key file 2"},
      {"twice the specifier", [](FS_KEY_DEFS& d) { d.alt_keys[1].specifier = 0x414B; }, 3, "used twice"},
      {"no specifier", [](FS_KEY_DEFS& d) { d.alt_keys[0].specifier = 0; }, 3, "no key specifier"},
      {"zero length", [](FS_KEY_DEFS& d) { d.alt_keys[0].length = 0; }, 3, "length not 1 to 255"},
      {"keys without files", [](FS_KEY_DEFS& d) { d.alt_key_files.clear(); }, 3, "without an alternate-key file"},
      {"null value not a byte", [](FS_KEY_DEFS& d) { d.alt_keys[1].null_value = 256; }, 3, "not a byte"},
      {"long file name", [](FS_KEY_DEFS& d) { d.alt_key_files[0] = std::string(48, 'A'); }, 3, "at most 47"},
      {"blank in a name", [](FS_KEY_DEFS& d) { d.partitions[0].name = "$DATA2.A B"; }, 3, "at most 47"},
      {"partial key longer than the key", [](FS_KEY_DEFS& d) { d.partitions[0].key = "ABCDEFGHI"; }, 3,
       "partial key not 1 to 8"},
      {"partial keys of two lengths", [](FS_KEY_DEFS& d) { d.partitions[1].key = "PQ"; }, 3, "differs"},
      {"partial keys out of order", [](FS_KEY_DEFS& d) { d.partitions[1].key = "A"; }, 3, "not above"},
      {"an unstructured file", [](FS_KEY_DEFS&) {}, 0, "key-sequenced"},
  };
  const char* ks = "$DATA.SV.KSFILE";
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so one case's damage does not reach the next.
    FS_KEY_DEFS d = two_keys_two_partitions();
    c.spoil(d);
    std::string why;
    EXPECT_EQ(FEBADPARMVALUE, FS_CREATE_KEYED(ks, len(ks), 0, 10, 10, 16, c.file_type, 0, 100, 4096, 8, 0, d, &why));
    // The error is the same in every case, so only the reason shows that the intended rule refused
    // it.
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    struct stat st;
    // lstat would also find a link left under the name, where stat would follow it.
    EXPECT_NE(0, ::lstat((node.root() + "/vol/DATA/SV/KSFILE").c_str(), &st)) << "nothing made";
  }
}

TEST(FileInfo, AlterListAndSetModeChangeAttributes) {
  TestNode node;
  const char* name = "$DATA.SV.ALTER";
  ASSERT_EQ(FEOK, FILE_CREATE_(name, len(name)));
  const int16_t items[] = {42, 59, 61, 67};
  char values[8];
  be_put_i16(values, 0, 175);
  // Four fields of three bits each, read first: 0x01FF is 0, 7, 7, 7.
  be_put_i16(values, 2, 0x01FF);  // read: anyone; the rest: super id only
  be_put_i16(values, 4, 1);
  be_put_i16(values, 6, 1);
  ASSERT_EQ(FEOK, FILE_ALTERLIST_(name, len(name), items, 4, values, 8));
  char res[16];
  int16_t rlen = 0;
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(name, len(name), items, 4, res, sizeof res, &rlen));
  EXPECT_EQ(175, be_get_i16(res, 0));
  EXPECT_EQ(0x01FF, be_get_i16(res, 2));
  EXPECT_EQ(1, be_get_i16(res, 4));
  EXPECT_EQ(1, be_get_i16(res, 6));
  struct stat st;
  ASSERT_EQ(0, stat((node.root() + "/vol/DATA/SV/ALTER").c_str(), &st));
  // Read for anyone becomes read for owner, group and others, while the owner keeps write: mode
  // 0644.
  EXPECT_EQ(S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH, st.st_mode & 0777);

  // An item that cannot be altered changes nothing at all.
  const int16_t mixed[] = {42, 41};
  int16_t err_item = -1;
  be_put_i16(values, 0, 200);
  EXPECT_EQ(FEBADPARMVALUE, FILE_ALTERLIST_(name, len(name), mixed, 2, values, 4, 0, &err_item));
  EXPECT_EQ(1, err_item);
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(name, len(name), items, 1, res, sizeof res, &rlen));
  EXPECT_EQ(175, be_get_i16(res, 0));

  FS_DISK* f = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(name, len(name), &f));
  int16_t last = -1;
  // Four fields of 4 each. The call hands back the security from before the change, which is what
  // last is checked for.
  ASSERT_EQ(FEOK, FS_DISK_SETMODE(f, 1, 0x0924, 0, &last));
  EXPECT_EQ(0x4000 | 0x01FF, last);  // with the clear-on-purge flag set above
  // Anyone may write: Linux gives it to the group, never to every user.
  ASSERT_EQ(0, stat((node.root() + "/vol/DATA/SV/ALTER").c_str(), &st));
  EXPECT_EQ(0u, st.st_mode & S_IWOTH);
  EXPECT_NE(0u, st.st_mode & S_IWGRP);
  ASSERT_EQ(FEOK, FS_DISK_SETMODE(f, 90, 1));
  EXPECT_EQ(FEINVALOP, FS_DISK_SETMODE(f, 4711, 0));
  ASSERT_EQ(FEOK, FS_DISK_CONTROL(f, 21, 3));
  // Reads back what the SETMODE and CONTROL calls on the open file left behind: the new security
  // in item 59 and the 3 extents asked for in item 53.
  const int16_t after[] = {59, 73, 53};
  ASSERT_EQ(FEOK, FS_DISK_GETINFOLIST(f, after, 3, res, sizeof res, &rlen));
  EXPECT_EQ(0x0924, be_get_i16(res, 0));
  EXPECT_EQ(1, be_get_i16(res, 2));
  EXPECT_EQ(3, be_get_i16(res, 4));
  EXPECT_EQ(FEFILEFULL, FS_DISK_CONTROL(f, 21, 17));  // beyond the maximum extents
  FS_DISK_CLOSE(f);
}

TEST(FileInfo, OpenersExclusionAndPurge) {
  TestNode node;
  const char* name = "$DATA.SV.OPENED";
  ASSERT_EQ(FEOK, FILE_CREATE_(name, len(name), 0, 1, 1, 16, 3, 0, 100, 4096, 8, 0));
  FS_DISK* a = nullptr;
  FS_DISK* b = nullptr;
  // The first open is shared and read-write, the second shared and read only, so both are let in.
  // Their different accesses tell them apart in the walk below.
  ASSERT_EQ(FEOK, FS_DISK_OPEN(name, len(name), &a));
  ASSERT_EQ(FEOK, FS_DISK_OPEN(name, len(name), &b, 1));
  FS_DISK* c = nullptr;
  EXPECT_EQ(FEINUSE, FS_DISK_OPEN(name, len(name), &c, 0, 1));  // exclusive while open
  EXPECT_EQ(nullptr, c);

  // The tag keeps the place in the walk. It starts at 0 and is passed back unchanged between
  // calls; the openers come oldest first, then FEEOF.
  int16_t tag = 0;
  int32_t pid = 0;
  int16_t access = -1, excl = -1;
  ASSERT_EQ(FEOK, FILE_GETOPENINFO_(name, len(name), &tag, &pid, &access, &excl));
  EXPECT_EQ(getpid(), pid);
  EXPECT_EQ(0, access);
  ASSERT_EQ(FEOK, FILE_GETOPENINFO_(name, len(name), &tag, &pid, &access, &excl));
  EXPECT_EQ(1, access);
  EXPECT_EQ(FEEOF, FILE_GETOPENINFO_(name, len(name), &tag, &pid));

  const int16_t open_flag[] = {75};
  char res[4];
  int16_t rlen = 0;
  ASSERT_EQ(FEOK, FILE_GETINFOLISTBYNAME_(name, len(name), open_flag, 1, res, sizeof res, &rlen));
  EXPECT_EQ(2, be_get_i16(res, 0));

  EXPECT_EQ(FEINUSE, FILE_PURGE_(name, len(name)));
  FS_DISK_CLOSE(a);
  FS_DISK_CLOSE(b);
  // Back to 0 to start a new walk. With both opens closed, the first call already reports the end.
  tag = 0;
  EXPECT_EQ(FEEOF, FILE_GETOPENINFO_(name, len(name), &tag, &pid));
  ASSERT_EQ(FEOK, FS_DISK_OPEN(name, len(name), &c, 0, 1));
  // The newcomer asks for no exclusion itself; it is the open already there that keeps it out.
  EXPECT_EQ(FEINUSE, FS_DISK_OPEN(name, len(name), &a));  // others kept out of an exclusive open
  FS_DISK_CLOSE(c);
  EXPECT_EQ(FEOK, FILE_PURGE_(name, len(name)));
  EXPECT_EQ(FENOTFOUND, FILE_PURGE_(name, len(name)));
  EXPECT_EQ(FENOTFOUND, FS_DISK_OPEN(name, len(name), &a));
  EXPECT_NE(0, ::access((node.root() + "/vol/DATA/SV/OPENED").c_str(), F_OK));
  // The purge must leave neither the data file nor its .attr companion under the old name.
  EXPECT_NE(0, ::access((node.root() + "/vol/DATA/SV/.OPENED.attr").c_str(), F_OK));
}

TEST(FileInfo, UnstructuredReadWriteAndPurgeData) {
  TestNode node;
  const char* name = "$DATA.SV.TEXT";
  ASSERT_EQ(FEOK, FILE_CREATE_(name, len(name)));
  FS_DISK* f = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(name, len(name), &f));
  EXPECT_EQ(0, FS_DISK_FILETYPE(f));
  ASSERT_EQ(FEOK, FS_DISK_WRITE(f, "hello world", 11));
  FS_DISK_CLOSE(f);
  // Opening again starts from the beginning of the file; the write had left the first open at its
  // end.
  ASSERT_EQ(FEOK, FS_DISK_OPEN(name, len(name), &f));
  char buf[8];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, 6, &n));
  EXPECT_EQ("hello ", std::string(buf, static_cast<size_t>(n)));
  // Asks for 8 bytes where 5 are left. A short read succeeds and reports its count; FEEOF comes
  // only when nothing is left.
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, 8, &n));
  EXPECT_EQ("world", std::string(buf, static_cast<size_t>(n)));
  // Replaces the 5 bytes just read and does not append. The next read is still at the end, and the
  // end of file stays at 11.
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(f, "WORLD", 5));
  EXPECT_EQ(FEEOF, FS_DISK_READ(f, buf, 8, &n));
  // An unstructured file has no key to position by.
  EXPECT_EQ(FEINVALOP, FS_DISK_SETKEY(f, "x", 1));
  const int16_t eof_item[] = {136};
  char res[4];
  int16_t rlen = 0;
  ASSERT_EQ(FEOK, FS_DISK_GETINFOLIST(f, eof_item, 1, res, sizeof res, &rlen));
  EXPECT_EQ(11, be_get_i32(res, 0));
  ASSERT_EQ(FEOK, FS_DISK_CONTROL(f, 20, 0));
  ASSERT_EQ(FEOK, FS_DISK_GETINFOLIST(f, eof_item, 1, res, sizeof res, &rlen));
  EXPECT_EQ(0, be_get_i32(res, 0));
  FS_DISK_CLOSE(f);
  // A symbolic link planted in a volume is not followed.
  ASSERT_EQ(0, symlink("/etc/passwd", (node.root() + "/vol/DATA/SV/LINK").c_str()));
  EXPECT_EQ(FESECVIOL, FS_DISK_OPEN("$DATA.SV.LINK", 13, &f));
}

}  // namespace
