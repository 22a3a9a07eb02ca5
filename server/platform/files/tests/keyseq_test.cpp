// Key-sequenced files: insert, positioning, update and delete of the
// current record, the size limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/files/kskind.h"
#include "testing/node_fixture.h"

namespace {

const char* kName = "$DATA.TEST.KS";

// A record: 2 bytes of type, the 4-byte key at offset 2, then the payload.
std::string rec(const std::string& key, const std::string& payload = "") {
  std::string r = "\x01\x02" + key + payload;
  return r;
}

std::string key_of(const std::string& r) { return r.substr(2, 4); }

class KeySeq : public ::testing::Test {
 protected:
  TestNode node;
  FS_DISK* f = nullptr;

  void make(int32_t primary = 100, int32_t secondary = 100, int16_t max_ext = 16, int16_t reclen = 64) {
    ASSERT_EQ(FEOK, FILE_CREATE_(kName, static_cast<int16_t>(strlen(kName)), 0, primary, secondary, max_ext, 3, 0,
                                 reclen, 4096, 4, 2));
    ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &f));
  }
  void TearDown() override {
    if (f) FS_DISK_CLOSE(f);
  }
  int16_t put(const std::string& r) { return FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size())); }
  // Reads to the end of file and gives the keys read.
  std::vector<std::string> read_all(FS_DISK* d = nullptr) {
    d = d ? d : f;
    std::vector<std::string> keys;
    char buf[128];
    int32_t n = 0;
    int16_t e;
    while ((e = FS_DISK_READ(d, buf, sizeof buf, &n)) == FEOK) keys.push_back(key_of(std::string(buf, static_cast<size_t>(n))));
    EXPECT_EQ(FEEOF, e);
    return keys;
  }
};

TEST_F(KeySeq, InsertsReadInKeyOrderAndRefusesDuplicates) {
  make();
  for (const char* k : {"B001", "AA02", "AB01", "AA01", "B002"}) ASSERT_EQ(FEOK, put(rec(k, "first")));
  EXPECT_EQ(FEDUP, put(rec("AB01", "second")));
  EXPECT_EQ((std::vector<std::string>{"AA01", "AA02", "AB01", "B001", "B002"}), read_all());

  // The duplicate left the first record as it was.
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "AB01", 4, 0, FS_POS_EXACT));
  char buf[64];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  EXPECT_EQ(rec("AB01", "first"), std::string(buf, static_cast<size_t>(n)));

  // Records shorter than their key or longer than the record length.
  EXPECT_EQ(FEBADCOUNT, FS_DISK_WRITE(f, "\x01\x02" "AB", 4));
  std::string big = rec("ZZZZ", std::string(100, 'x'));
  EXPECT_EQ(FEBADCOUNT, put(big));
}

// A record shorter than its key's end, as only another program could have
// written it: scans read it in its place, from a batch read ahead and as the
// first record of a read, and go on after it.
TEST_F(KeySeq, ARecordShorterThanItsKeyIsReadInItsPlace) {
  make();
  for (const char* k : {"A001", "A002", "A004", "A005", "A006"}) ASSERT_EQ(FEOK, put(rec(k, "data")));
  FS_NAME fs;
  ASSERT_EQ(0, FS_NAME_RESOLVE(kName, static_cast<int16_t>(strlen(kName)), fs));
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(fs.path.c_str(), &db));
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "INSERT INTO ks_rec(k, r) VALUES (x'41303033', x'0102')", nullptr, nullptr,
                                    nullptr));
  sqlite3_close(db);
  auto scan = [&](FS_DISK* d) {
    std::vector<std::string> got;
    char buf[128];
    int32_t n = 0;
    int16_t e;
    while ((e = FS_DISK_READ(d, buf, sizeof buf, &n)) == FEOK) got.emplace_back(buf, static_cast<size_t>(n));
    EXPECT_EQ(FEEOF, e);
    return got;
  };
  const std::vector<std::string> all{rec("A001", "data"), rec("A002", "data"), "\x01\x02", rec("A004", "data"),
                                     rec("A005", "data"), rec("A006", "data")};
  EXPECT_EQ(all, scan(f));
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "A000", 4, 0, FS_POS_APPROX));
  EXPECT_EQ(all, scan(f)) << "again from the start";
  FS_DISK* g = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g));
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(g, "A003", 4, 0, FS_POS_EXACT));
  char buf[64];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READ(g, buf, sizeof buf, &n));
  EXPECT_EQ("\x01\x02", std::string(buf, static_cast<size_t>(n)));
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(g, "A003", 4, 0, FS_POS_APPROX));
  EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.end()), scan(g));
  FS_DISK_CLOSE(g);
}

struct POS_CASE {
  const char* what;
  int16_t mode;
  uint16_t options;
  std::string key;
  int16_t compare;
  std::vector<std::string> expect;
};

TEST_F(KeySeq, PositioningModes) {
  make();
  for (const char* k : {"AA01", "AA02", "AB01", "B001", "B002"}) ASSERT_EQ(FEOK, put(rec(k)));
  const std::vector<POS_CASE> cases = {
      {"approximate at a key", FS_POS_APPROX, 0, "AA02", 0, {"AA02", "AB01", "B001", "B002"}},
      {"approximate between keys", FS_POS_APPROX, 0, "AA03", 0, {"AB01", "B001", "B002"}},
      {"approximate skipping the exact key", FS_POS_APPROX, FS_POSOPT_SKIP_EXACT, "AA02", 0, {"AB01", "B001", "B002"}},
      {"approximate with a partial key", FS_POS_APPROX, 0, "AB", 0, {"AB01", "B001", "B002"}},
      {"approximate past the end", FS_POS_APPROX, 0, "C", 0, {}},
      {"approximate with no key", FS_POS_APPROX, 0, "", 0, {"AA01", "AA02", "AB01", "B001", "B002"}},
      {"generic on two bytes", FS_POS_GENERIC, 0, "AA99", 2, {"AA01", "AA02"}},
      {"generic on one byte", FS_POS_GENERIC, 0, "B", 1, {"B001", "B002"}},
      {"generic without a match", FS_POS_GENERIC, 0, "AC", 2, {}},
      {"generic of 0xFF bytes", FS_POS_GENERIC, 0, "\xFF\xFF", 2, {}},
      {"exact", FS_POS_EXACT, 0, "AB01", 0, {"AB01"}},
      {"exact without a match", FS_POS_EXACT, 0, "AB02", 0, {}},
      {"exact on a partial key", FS_POS_EXACT, 0, "AA", 0, {"AA01", "AA02"}},
      {"reverse approximate", FS_POS_APPROX, FS_POSOPT_REVERSE, "B001", 0, {"B001", "AB01", "AA02", "AA01"}},
      {"reverse from the highest key", FS_POS_APPROX, FS_POSOPT_REVERSE, "\xFF\xFF\xFF\xFF", 0,
       {"B002", "B001", "AB01", "AA02", "AA01"}},
      {"reverse generic", FS_POS_GENERIC, FS_POSOPT_REVERSE, "AA", 2, {"AA02", "AA01"}},
  };
  for (const POS_CASE& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, c.key.data(), static_cast<int16_t>(c.key.size()), 0, c.mode, c.options, c.compare));
    EXPECT_EQ(c.expect, read_all());
  }
  // The KEYPOSITIONX form: compare length in the high byte of the length
  // word, options in the top bits of the mode word.
  ASSERT_EQ(FEOK, FS_DISK_KEYPOSITION(f, "AA99", 0, static_cast<int16_t>(2 << 8 | 4), FS_POS_GENERIC));
  EXPECT_EQ((std::vector<std::string>{"AA01", "AA02"}), read_all());
  ASSERT_EQ(FEOK, FS_DISK_KEYPOSITION(f, "\xFF\xFF\xFF\xFF", 0, static_cast<int16_t>(2 << 8 | 4),
                                      static_cast<int16_t>(FS_POSOPT_REVERSE)));
  char buf[64];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  EXPECT_EQ("B002", key_of(std::string(buf, static_cast<size_t>(n))));

  // Bad positioning requests.
  EXPECT_EQ(FEBADCOUNT, FS_DISK_SETKEY(f, "AAAAA", 5));                       // beyond the key length
  EXPECT_EQ(FEBADCOUNT, FS_DISK_SETKEY(f, "AA", 2, 0, FS_POS_GENERIC, 0, 3));  // compare beyond the key given
  EXPECT_EQ(FEBADPARMVALUE, FS_DISK_SETKEY(f, "AA", 2, 0, 7));
  EXPECT_EQ(FEBADPARMVALUE, FS_DISK_SETKEY(f, "AA", 2, 1));  // no alternate keys
}

TEST_F(KeySeq, ReaderSeesRecordsAddedThroughAnotherOpen) {
  make();
  ASSERT_EQ(FEOK, put(rec("A001")));
  EXPECT_EQ(std::vector<std::string>{"A001"}, read_all());
  FS_DISK* other = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &other));
  std::string r = rec("A002");
  ASSERT_EQ(FEOK, FS_DISK_WRITE(other, r.data(), static_cast<int32_t>(r.size())));
  r = rec("A000");  // before the position: not seen again
  ASSERT_EQ(FEOK, FS_DISK_WRITE(other, r.data(), static_cast<int32_t>(r.size())));
  EXPECT_EQ(std::vector<std::string>{"A002"}, read_all());
  FS_DISK_CLOSE(other);
}

// A reader in the middle of a long scan (its next records already read
// ahead) sees every change that another open or it itself makes to the
// records still ahead of it, forward and backward.
TEST_F(KeySeq, AScanSeesChangesToTheRecordsAheadOfIt) {
  make(100, 100, 16, 64);
  auto key = [](int i) {
    char k[5];
    std::snprintf(k, sizeof k, "K%03d", i);
    return std::string(k);
  };
  for (int i = 0; i < 40; i += 2) ASSERT_EQ(FEOK, put(rec(key(i), "old")));
  FS_DISK* other = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &other));
  for (bool reverse : {false, true}) {
    SCOPED_TRACE(reverse ? "backward" : "forward");
    if (reverse)
      ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "\xFF\xFF\xFF\xFF", 4, 0, FS_POS_APPROX, FS_POSOPT_REVERSE));
    else
      ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
    char buf[64];
    int32_t n = 0;
    std::vector<std::string> seen;
    auto read_one = [&] {
      ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
      seen.push_back(std::string(buf + 2, static_cast<size_t>(n - 2)));
    };
    for (int i = 0; i < 8; ++i) read_one();  // K000..K014 (or K038..K024): the batches grow past them
    const int ins = reverse ? 21 : 17, del = reverse ? 18 : 20, upd = reverse ? 16 : 22;
    std::string r = rec(key(ins), "inserted");
    ASSERT_EQ(FEOK, FS_DISK_WRITE(other, r.data(), static_cast<int32_t>(r.size())));
    ASSERT_EQ(FEOK, FS_DISK_SETKEY(other, key(del).data(), 4, 0, FS_POS_EXACT));
    ASSERT_EQ(FEOK, FS_DISK_READ(other, buf, sizeof buf, &n));
    ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(other, nullptr, 0));
    ASSERT_EQ(FEOK, FS_DISK_SETKEY(other, key(upd).data(), 4, 0, FS_POS_EXACT));
    ASSERT_EQ(FEOK, FS_DISK_READ(other, buf, sizeof buf, &n));
    r = rec(key(upd), "changed");
    ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(other, r.data(), static_cast<int32_t>(r.size())));
    // Two more from what was read ahead, then a record ahead added through
    // this open itself.
    read_one();
    read_one();
    const int own = reverse ? 13 : 27;
    r = rec(key(own), "mine");
    ASSERT_EQ(FEOK, put(r));
    int16_t e;
    while ((e = FS_DISK_READ(f, buf, sizeof buf, &n)) == FEOK) seen.push_back(std::string(buf + 2, static_cast<size_t>(n - 2)));
    EXPECT_EQ(FEEOF, e);
    std::vector<std::string> expect;
    for (int i = 0; i < 40; ++i) {
      if ((i % 2 != 0 && i != ins && i != own) || i == del) continue;
      std::string what = i == ins ? "inserted" : i == upd ? "changed" : i == own ? "mine" : "old";
      expect.push_back(key(i) + what);
    }
    if (reverse) std::reverse(expect.begin(), expect.end());
    EXPECT_EQ(expect, seen);
    // Put the file back for the other direction.
    for (int i : {ins, own}) {
      ASSERT_EQ(FEOK, FS_DISK_SETKEY(other, key(i).data(), 4, 0, FS_POS_EXACT));
      ASSERT_EQ(FEOK, FS_DISK_READ(other, buf, sizeof buf, &n));
      ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(other, nullptr, 0));
    }
    for (int i : {del, upd}) {
      r = rec(key(i), "old");
      ASSERT_EQ(FEOK, FS_DISK_SETKEY(other, key(i).data(), 4, 0, FS_POS_EXACT));
      if (FS_DISK_READ(other, buf, sizeof buf, &n) == FEOK && key_of(std::string(buf, static_cast<size_t>(n))) == key(i))
        ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(other, r.data(), static_cast<int32_t>(r.size())));
      else
        ASSERT_EQ(FEOK, FS_DISK_WRITE(other, r.data(), static_cast<int32_t>(r.size())));
    }
  }
  FS_DISK_CLOSE(other);
}

// A read run asks the file once whether another open has committed: what
// was committed before the run is read in it, and what is committed during
// a run is read by the next one.
TEST_F(KeySeq, AReadRunSeesWhatOthersCommittedBeforeItAndTheNextRunWhatCameDuringIt) {
  make(100, 100, 16, 64);
  auto key = [](int i) {
    char k[5];
    std::snprintf(k, sizeof k, "K%03d", i);
    return std::string(k);
  };
  for (int i = 0; i < 200; i += 2) ASSERT_EQ(FEOK, put(rec(key(i), "old")));
  FS_DISK* other = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &other));
  char buf[64];
  int32_t n = 0;
  std::vector<std::string> seen;
  auto read_one = [&] {
    ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
    seen.push_back(key_of(std::string(buf, static_cast<size_t>(n))));
  };
  auto insert = [&](int i) {
    std::string r = rec(key(i), "new");
    ASSERT_EQ(FEOK, FS_DISK_WRITE(other, r.data(), static_cast<int32_t>(r.size())));
  };
  auto remove = [&](int i) {
    ASSERT_EQ(FEOK, FS_DISK_SETKEY(other, key(i).data(), 4, 0, FS_POS_EXACT));
    ASSERT_EQ(FEOK, FS_DISK_READ(other, buf, sizeof buf, &n));
    ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(other, nullptr, 0));
  };
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
  FILE_READ_RUN_BEGIN_();
  for (int i = 0; i < 16; ++i) read_one();  // K000..K030; the batches grow past them
  FILE_READ_RUN_END_();
  insert(33);
  remove(36);
  FILE_READ_RUN_BEGIN_();
  for (int i = 0; i < 4; ++i) read_one();  // K032 K033 K034 K038
  // Committed during the run, ahead of it, past what it reads.
  insert(41);
  remove(44);
  FILE_READ_RUN_END_();
  FILE_READ_RUN_BEGIN_();
  for (int i = 0; i < 4; ++i) read_one();  // K040 K041 K042 K046
  FILE_READ_RUN_END_();
  std::vector<std::string> expect;
  for (int i = 0; i < 32; i += 2) expect.push_back(key(i));
  for (int i : {32, 33, 34, 38, 40, 41, 42, 46}) expect.push_back(key(i));
  EXPECT_EQ(expect, seen);
  // Outside a run every read sees what was committed before it.
  insert(47);
  read_one();
  EXPECT_EQ(key(47), seen.back());
  FS_DISK_CLOSE(other);
}

TEST_F(KeySeq, UpdateAndDeleteOfTheCurrentRecord) {
  make();
  for (const char* k : {"K001", "K002", "K003"}) ASSERT_EQ(FEOK, put(rec(k, "old")));
  char buf[64];
  int32_t n = 0;
  // No current record yet.
  EXPECT_EQ(FENOTFOUND, FS_DISK_WRITEUPDATE(f, nullptr, 0));

  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "K002", 4, 0, FS_POS_EXACT));
  ASSERT_EQ(FEOK, FS_DISK_READUPDATE(f, buf, sizeof buf, &n));
  EXPECT_EQ(rec("K002", "old"), std::string(buf, static_cast<size_t>(n)));
  std::string upd = rec("K002", "new and longer");
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(f, upd.data(), static_cast<int32_t>(upd.size())));
  ASSERT_EQ(FEOK, FS_DISK_READUPDATE(f, buf, sizeof buf, &n));
  EXPECT_EQ(upd, std::string(buf, static_cast<size_t>(n)));
  // The key of the current record cannot change.
  std::string moved = rec("K009", "x");
  EXPECT_EQ(FEINVALOP, FS_DISK_WRITEUPDATE(f, moved.data(), static_cast<int32_t>(moved.size())));

  // Read, delete the record just read, and read on.
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(f, nullptr, 0));
  EXPECT_EQ(FENOTFOUND, FS_DISK_WRITEUPDATE(f, nullptr, 0));
  EXPECT_EQ((std::vector<std::string>{"K002", "K003"}), read_all());
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
  EXPECT_EQ((std::vector<std::string>{"K002", "K003"}), read_all());

  // A record deleted by another open has gone for READUPDATEX.
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "K003", 4, 0, FS_POS_EXACT));
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  FS_DISK* other = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &other));
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(other, "K003", 4, 0, FS_POS_EXACT));
  ASSERT_EQ(FEOK, FS_DISK_READ(other, buf, sizeof buf, &n));
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(other, nullptr, 0));
  FS_DISK_CLOSE(other);
  EXPECT_EQ(FENOTFOUND, FS_DISK_READUPDATE(f, buf, sizeof buf, &n));
}

TEST_F(KeySeq, SizeLimitGivesFileFullAndKeepsWhatWasWritten) {
  // One primary and one secondary page of 2048 bytes: 4096 bytes of records.
  make(1, 1, 2, 1000);
  std::vector<std::string> written;
  int16_t e = FEOK;
  for (int i = 0; i < 10 && e == FEOK; ++i) {
    std::string k = "R00" + std::to_string(i);
    e = put(rec(k, std::string(994, static_cast<char>('a' + i))));
    if (e == FEOK) written.push_back(k);
  }
  EXPECT_EQ(FEFILEFULL, e);
  EXPECT_EQ(4u, written.size());
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
  EXPECT_EQ(written, read_all());
  // A duplicate still answers 10, and a shorter update still fits.
  EXPECT_EQ(FEDUP, put(rec("R000", "x")));

  // Deleting a record makes room again (the history store's delete on full).
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "R000", 4, 0, FS_POS_EXACT));
  char buf[1000];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(f, nullptr, 0));
  EXPECT_EQ(FEOK, put(rec("R009", std::string(994, 'z'))));

  // A larger maximum (SETMODE 92) lifts the limit.
  int16_t last = 0;
  ASSERT_EQ(FEOK, FS_DISK_SETMODE(f, 92, 4, 0, &last));
  EXPECT_EQ(2, last);
  EXPECT_EQ(FEOK, put(rec("R010", std::string(994, 'y'))));

  // CONTROL 20 purges the data and frees the quota.
  ASSERT_EQ(FEOK, FS_DISK_CONTROL(f, 20, 0));
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
  EXPECT_TRUE(read_all().empty());
}

// The bytes and records in use stay true through every kind of write,
// wherever the file keeps them: a file with a quota made now keeps them in
// the database header (its own page went into every commit), a file made
// before in ks_meta, as does a file without a quota; a quota past 31 bits
// takes the header's counts into ks_meta.
TEST_F(KeySeq, CountsStayTrueWhereverTheFileKeepsThem) {
  struct CASE {
    const char* what;
    int64_t max_bytes;
    bool made_before;  // ks_meta's columns as files made before have them
    bool in_header;  // the counts in the database header, ks_meta's -1
  };
  const CASE cases[] = {{"made now, with a quota", 1 << 20, false, true},
                        {"made before, with a quota", 1 << 20, true, false},
                        {"without a quota", 0, false, false}};
  FS_NAME fs;
  ASSERT_EQ(0, FS_NAME_RESOLVE(kName, static_cast<int16_t>(strlen(kName)), fs));
  std::filesystem::create_directories(std::filesystem::path(fs.path).parent_path());
  auto sql_int = [&](const char* q) {
    sqlite3* db = nullptr;
    EXPECT_EQ(SQLITE_OK, sqlite3_open(fs.path.c_str(), &db));
    sqlite3_stmt* s = nullptr;
    int64_t v = -99;
    if (sqlite3_prepare_v2(db, q, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return v;
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(fs.path.c_str());
    ASSERT_EQ(FEOK, KS_CREATE(fs.path, 2, 4, 200, c.max_bytes, 0644));
    if (c.made_before) {
      sqlite3* db = nullptr;
      ASSERT_EQ(SQLITE_OK, sqlite3_open(fs.path.c_str(), &db));
      ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "UPDATE ks_meta SET used_bytes = 0, records = 0", nullptr, nullptr, nullptr));
      sqlite3_close(db);
    }
    KS_FILE* k = nullptr;
    ASSERT_EQ(FEOK, KS_OPEN(fs.path, false, &k));
    int64_t bytes = 0, records = 0;
    auto expect_counts = [&](const char* after) {
      SCOPED_TRACE(after);
      KS_META m;
      ASSERT_EQ(FEOK, KS_GET_META(k, m));
      EXPECT_EQ(bytes, m.used_bytes);
      EXPECT_EQ(records, m.records);
      EXPECT_EQ(c.max_bytes, m.max_bytes);
      std::string why;
      EXPECT_EQ(FEOK, KS_CHECK(k, &why)) << why;
    };
    auto insert = [&](const std::string& r) {
      const int16_t e = KS_INSERT(k, r.data(), static_cast<int32_t>(r.size()));
      if (e == FEOK) bytes += static_cast<int64_t>(r.size()), ++records;
      return e;
    };
    for (int i = 0; i < 6; ++i) ASSERT_EQ(FEOK, insert(rec("B00" + std::to_string(i), std::string(10 * i, 'x'))));
    EXPECT_EQ(FEDUP, insert(rec("B001")));
    expect_counts("inserts");
    // A longer record in place of B002, then B003 deleted.
    ASSERT_EQ(FEOK, KS_SETKEY(k, "B002", 4, 0, 0, 4));
    char buf[256];
    int32_t n = 0;
    ASSERT_EQ(FEOK, KS_READ(k, buf, sizeof buf, &n));
    const std::string longer = rec("B002", std::string(150, 'y'));
    ASSERT_EQ(FEOK, KS_UPDATE_CURRENT(k, longer.data(), static_cast<int32_t>(longer.size())));
    bytes += static_cast<int64_t>(longer.size()) - n;
    ASSERT_EQ(FEOK, KS_READ(k, buf, sizeof buf, &n));
    ASSERT_EQ(FEOK, KS_DELETE_CURRENT(k));
    bytes -= n, --records;
    expect_counts("an update and a delete");
    // A run undone counts nothing; a run committed counts its writes.
    const int64_t b0 = bytes, r0 = records;
    ASSERT_EQ(FEOK, KS_WRITE_RUN_BEGIN(k));
    ASSERT_EQ(FEOK, insert(rec("C001", "run")));
    ASSERT_EQ(FEDUP, insert(rec("B000")));
    ASSERT_EQ(FEOK, insert(rec("C002", "run")));
    ASSERT_EQ(FEOK, KS_WRITE_RUN_END(k, false));
    bytes = b0, records = r0;
    expect_counts("a run undone");
    ASSERT_EQ(FEOK, KS_WRITE_RUN_BEGIN(k));
    ASSERT_EQ(FEOK, insert(rec("C001", "run")));
    ASSERT_EQ(FEOK, insert(rec("C002", "run")));
    ASSERT_EQ(FEOK, KS_WRITE_RUN_END(k, true));
    expect_counts("a run committed");
    EXPECT_EQ(c.in_header ? -1 : bytes, sql_int("SELECT used_bytes FROM ks_meta"));
    EXPECT_EQ(c.in_header ? bytes : 0, sql_int("PRAGMA user_version"));
    KS_CLOSE(k);
    ASSERT_EQ(FEOK, KS_OPEN(fs.path, false, &k));
    expect_counts("opened again");
    if (c.max_bytes > 0) {
      // A quota past 31 bits: the counts go on in ks_meta.
      const int64_t big = int64_t{3} << 30;
      ASSERT_EQ(FEOK, KS_SET_MAX_BYTES(k, big));
      KS_META m;
      ASSERT_EQ(FEOK, KS_GET_META(k, m));
      EXPECT_EQ(big, m.max_bytes);
      EXPECT_EQ(bytes, m.used_bytes);
      EXPECT_EQ(records, m.records);
      EXPECT_EQ(bytes, sql_int("SELECT used_bytes FROM ks_meta"));
      ASSERT_EQ(FEOK, insert(rec("D001", "after")));
      ASSERT_EQ(FEOK, KS_GET_META(k, m));
      EXPECT_EQ(bytes, m.used_bytes);
      EXPECT_EQ(records, m.records);
    }
    ASSERT_EQ(FEOK, KS_PURGE_DATA(k));
    KS_META m;
    ASSERT_EQ(FEOK, KS_GET_META(k, m));
    EXPECT_EQ(0, m.used_bytes);
    EXPECT_EQ(0, m.records);
    std::string why;
    EXPECT_EQ(FEOK, KS_CHECK(k, &why)) << why;
    KS_CLOSE(k);
  }
}

TEST_F(KeySeq, ReadOnlyOpenRefusesChanges) {
  make();
  ASSERT_EQ(FEOK, put(rec("A001")));
  FS_DISK* ro = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &ro, 1));
  std::string r = rec("A002");
  EXPECT_EQ(FEINVALOP, FS_DISK_WRITE(ro, r.data(), static_cast<int32_t>(r.size())));  // not allowed by the access
  EXPECT_EQ(std::vector<std::string>{"A001"}, read_all(ro));
  EXPECT_EQ(FEINVALOP, FS_DISK_WRITEUPDATE(ro, nullptr, 0));
  FS_DISK_CLOSE(ro);
}

}  // namespace
