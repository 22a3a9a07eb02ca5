// Key-sequenced files written through their record log: every open reads
// the log's records with the file's, in every positioning, also from
// another process and while the writer folds; a torn last entry, a fold cut
// short by a crash and a log that finds no space lose and double nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "testing/node_fixture.h"

// A namespace of its own: the test programs are built as one unit with the
// other key-sequenced tests, whose helpers have the same names.
namespace ks_log_test {
namespace {

const char* kName = "$DATA.PROC.KL";

// A record: the 8-digit key, then 100 bytes that say which record it is.
std::string rec(int i) {
  char key[9];
  std::snprintf(key, sizeof key, "%08d", i);
  return std::string(key) + std::string(100, static_cast<char>('a' + i % 26));
}
int key_of(const char* r) { return std::stoi(std::string(r, 8)); }

std::string db_path() {
  FS_NAME n;
  EXPECT_EQ(FEOK, FS_NAME_RESOLVE(kName, static_cast<int16_t>(strlen(kName)), n));
  return n.path;
}
std::string log_path() { return db_path() + ".klog"; }

off_t log_size() {
  struct stat st;
  return ::stat(log_path().c_str(), &st) == 0 ? st.st_size : -1;
}

// The records the database itself holds (the log left out).
int db_rows() {
  sqlite3* db = nullptr;
  int n = -1;
  if (sqlite3_open_v2(db_path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM ks_rec", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
      n = sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return n;
}

void create() {
  ASSERT_EQ(FEOK, FILE_CREATE_(kName, static_cast<int16_t>(strlen(kName)), 0, 1000, 1000, 16, 3, 0, 400, 4096, 8, 0));
}

FS_DISK* open_file() {
  FS_DISK* f = nullptr;
  EXPECT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &f));
  return f;
}

FS_DISK* open_writer(int32_t fold_bytes = 0) {
  FS_DISK* f = open_file();
  if (f != nullptr) {
    EXPECT_EQ(FEOK, FS_DISK_RECORD_LOG(f, fold_bytes));
  }
  return f;
}

int16_t put(FS_DISK* f, int i) {
  std::string r = rec(i);
  return FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size()));
}

// Reads from a positioning to the end: the keys in the order read, each
// record checked whole.
std::vector<int> read_from(FS_DISK* f, const std::string& key = "", int16_t mode = FS_POS_APPROX, uint16_t options = 0,
                           int16_t compare = 0) {
  std::vector<int> keys;
  EXPECT_EQ(FEOK, FS_DISK_SETKEY(f, key.data(), static_cast<int16_t>(key.size()), 0, mode, options, compare));
  char buf[400];
  int32_t n = 0;
  int16_t e;
  while ((e = FS_DISK_READ(f, buf, sizeof buf, &n)) == FEOK) {
    EXPECT_EQ(rec(key_of(buf)), std::string(buf, static_cast<size_t>(n)));
    keys.push_back(key_of(buf));
  }
  EXPECT_EQ(FEEOF, e);
  return keys;
}

KS_META meta() {
  KS_FILE* k = nullptr;
  KS_META m;
  EXPECT_EQ(FEOK, KS_OPEN(db_path(), true, &k));
  if (k != nullptr) {
    EXPECT_EQ(FEOK, KS_GET_META(k, m));
  }
  KS_CLOSE(k);
  return m;
}

std::string check() {
  KS_FILE* k = nullptr;
  std::string why;
  EXPECT_EQ(FEOK, KS_OPEN(db_path(), true, &k));
  if (k != nullptr && KS_CHECK(k, &why) == FEOK) why = "sound";
  KS_CLOSE(k);
  return why;
}

std::string key8(int i) { return rec(i).substr(0, 8); }

// In a child: the file opened as the writer opens it, with its log (the
// child ends with 1 or 2 when it cannot).
FS_DISK* child_writer() {
  FS_DISK* g = nullptr;
  if (FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g) != FEOK) _exit(1);
  if (FS_DISK_RECORD_LOG(g, 1 << 30) != FEOK) _exit(2);
  return g;
}

// A child that writes records from..to-1 through the log and ends without
// closing.
void log_records(int from, int to) {
  pid_t pid = fork();
  if (pid == 0) {
    FS_DISK* g = child_writer();
    for (int i = from; i < to; ++i)
      if (put(g, i) != FEOK) _exit(3);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
}

// A child that writes records 0..n-1 through the log and ends without
// closing (as a killed writer does): the records stay in the log.
void leave_in_log(int n) { log_records(0, n); }

std::vector<int> range(int from, int to, int step = 1) {
  std::vector<int> v;
  for (int i = from; step > 0 ? i < to : i > to; i += step) v.push_back(i);
  return v;
}

}  // namespace

// Records in the file and records in the log, interleaved: every positioning
// of another open reads them as one file, and the writes of other opens
// see the log's records.
TEST(KeySeqLog, OtherOpensReadAndWriteTheLogsRecordsAsTheFiles) {
  TestNode node;
  create();
  FS_DISK* plain = open_file();
  for (int i = 0; i < 40; i += 2) ASSERT_EQ(FEOK, put(plain, i));  // even: in the file
  FS_DISK* w = open_writer();
  ASSERT_EQ(FEOK, FS_DISK_WRITE_RUN_BEGIN(w));
  for (int i = 1; i < 40; i += 2) ASSERT_EQ(FEOK, put(w, i));  // odd: in the log
  ASSERT_EQ(FEOK, FS_DISK_WRITE_RUN_END(w, true));
  ASSERT_EQ(20, db_rows());
  ASSERT_GT(log_size(), 16);
  FS_DISK* r = open_file();
  struct CASE {
    const char* what;
    std::string key;
    int16_t mode;
    uint16_t options;
    int16_t compare;
    std::vector<int> expect;
  };
  const std::vector<CASE> cases = {
      {"the whole file", "", FS_POS_APPROX, 0, 0, range(0, 40)},
      {"approximate at a logged key", key8(21), FS_POS_APPROX, 0, 0, range(21, 40)},
      {"approximate skipping a logged key", key8(21), FS_POS_APPROX, FS_POSOPT_SKIP_EXACT, 0, range(22, 40)},
      {"generic", "0000001", FS_POS_GENERIC, 0, 7, range(10, 20)},
      {"exact, logged", key8(7), FS_POS_EXACT, 0, 0, {7}},
      {"exact, in the file", key8(8), FS_POS_EXACT, 0, 0, {8}},
      {"exact, in neither", key8(41), FS_POS_EXACT, 0, 0, {}},
      {"reverse from the top", "99999999", FS_POS_APPROX, FS_POSOPT_REVERSE, 0, range(39, -1, -1)},
      {"reverse from a logged key", key8(11), FS_POS_APPROX, FS_POSOPT_REVERSE, 0, range(11, -1, -1)},
      {"reverse generic", "0000002", FS_POS_GENERIC, FS_POSOPT_REVERSE, 7, range(29, 19, -1)},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.expect, read_from(r, c.key, c.mode, c.options, c.compare));
  }
  KS_META m = meta();
  EXPECT_EQ(40, m.records);
  EXPECT_EQ(40 * static_cast<int64_t>(rec(0).size()), m.used_bytes);
  EXPECT_EQ("sound", check());

  // A duplicate of a key in the log or in the file, from either open.
  EXPECT_EQ(FEDUP, put(w, 3));
  EXPECT_EQ(FEDUP, put(w, 4));
  EXPECT_EQ(FEDUP, put(plain, 5));
  // The current record, logged: read again, updated, deleted by another open.
  char buf[400];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(plain, key8(9).data(), 8, 0, FS_POS_EXACT));
  ASSERT_EQ(FEOK, FS_DISK_READ(plain, buf, sizeof buf, &n));
  ASSERT_EQ(FEOK, FS_DISK_READUPDATE(plain, buf, sizeof buf, &n));
  EXPECT_EQ(rec(9), std::string(buf, static_cast<size_t>(n)));
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(plain, "", 0));  // deletes record 9
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(plain, key8(13).data(), 8, 0, FS_POS_EXACT));
  ASSERT_EQ(FEOK, FS_DISK_READ(plain, buf, sizeof buf, &n));
  std::string changed = rec(13);
  changed[20] = 'Z';
  ASSERT_EQ(FEOK, FS_DISK_WRITEUPDATE(plain, changed.data(), static_cast<int32_t>(changed.size())));
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(r, key8(13).data(), 8, 0, FS_POS_EXACT));
  ASSERT_EQ(FEOK, FS_DISK_READ(r, buf, sizeof buf, &n));
  EXPECT_EQ(changed, std::string(buf, static_cast<size_t>(n)));
  ASSERT_EQ(FEOK, FS_DISK_READUPDATE(r, buf, sizeof buf, &n));
  EXPECT_EQ(changed, std::string(buf, static_cast<size_t>(n)));
  std::vector<int> all = range(0, 40);
  all.erase(all.begin() + 9);
  std::vector<int> got;
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(r, "", 0));
  while (FS_DISK_READ(r, buf, sizeof buf, &n) == FEOK) got.push_back(key_of(buf));
  EXPECT_EQ(all, got);
  EXPECT_EQ(39, meta().records);

  // The writer's close folds the log into the file.
  FS_DISK_CLOSE(w);
  EXPECT_EQ(16, log_size());
  EXPECT_EQ(39, db_rows());
  got.clear();
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(r, "", 0));
  while (FS_DISK_READ(r, buf, sizeof buf, &n) == FEOK) got.push_back(key_of(buf));
  EXPECT_EQ(all, got);
  EXPECT_EQ(39, meta().records);
  EXPECT_EQ("sound", check());
  FS_DISK_CLOSE(r);
  FS_DISK_CLOSE(plain);
}

TEST(KeySeqLog, AReaderInAnotherProcessSeesRecordsStillInTheLog) {
  TestNode node;
  create();
  FS_DISK* r = open_file();  // open before the log is there
  EXPECT_EQ(std::vector<int>{}, read_from(r));
  int to_parent[2], to_child[2];
  ASSERT_EQ(0, pipe(to_parent));
  ASSERT_EQ(0, pipe(to_child));
  pid_t pid = fork();
  if (pid == 0) {
    FS_DISK* g = child_writer();
    for (int i = 0; i < 30; ++i)
      if (put(g, i) != FEOK) _exit(3);
    char c = 1;
    if (write(to_parent[1], &c, 1) != 1) _exit(4);
    if (read(to_child[0], &c, 1) != 1) _exit(5);  // waits to be killed
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(1, read(to_parent[0], &c, 1));
  EXPECT_EQ(0, db_rows()) << "the records are in the log";
  EXPECT_EQ(range(0, 30), read_from(r));
  EXPECT_EQ(30, meta().records);
  // Killed: the log keeps them for every reader, and the next writer folds them.
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_EQ(range(0, 30), read_from(r));
  FS_DISK* w = open_writer();
  EXPECT_EQ(30, db_rows());
  EXPECT_EQ(16, log_size());
  EXPECT_EQ(range(0, 30), read_from(r));
  FS_DISK_CLOSE(w);
  FS_DISK_CLOSE(r);
  close(to_parent[0]), close(to_parent[1]), close(to_child[0]), close(to_child[1]);
}

// The writer folds every few records while readers scan forward and back:
// each scan has every record acknowledged before it began, once, in order.
TEST(KeySeqLog, AFoldRacingReadersMissesAndDoublesNoRecord) {
  TestNode node;
  create();
  constexpr int kRecords = 3000;
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    FS_DISK* g = nullptr;
    if (FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g) != FEOK) _exit(1);
    if (FS_DISK_RECORD_LOG(g, 2048) != FEOK) _exit(2);  // a fold every 18 records or so
    for (int i = 0; i < kRecords; i += 3) {
      if (FS_DISK_WRITE_RUN_BEGIN(g) != FEOK) _exit(3);
      for (int k = i; k < i + 3; ++k)
        if (put(g, k) != FEOK) _exit(4);
      if (FS_DISK_WRITE_RUN_END(g, true) != FEOK) _exit(5);
      int last = i + 2;
      if (write(fds[1], &last, sizeof last) != sizeof last) _exit(6);
    }
    FS_DISK_CLOSE(g);
    _exit(0);
  }
  close(fds[1]);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  FS_DISK* r = open_file();
  int acked = -1, scans = 0;
  bool done = false;
  while (!done) {
    int v = 0;
    ssize_t got;
    while ((got = read(fds[0], &v, sizeof v)) == sizeof v) acked = v;
    if (got == 0) done = true;
    const bool reverse = scans++ % 2 == 1;
    std::vector<int> keys = reverse ? read_from(r, "99999999", FS_POS_APPROX, FS_POSOPT_REVERSE) : read_from(r);
    if (reverse) std::reverse(keys.begin(), keys.end());
    ASSERT_GE(static_cast<int>(keys.size()), acked + 1) << "scan " << scans;
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(static_cast<int>(i), keys[i]) << "scan " << scans;
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  EXPECT_GT(scans, 4);
  EXPECT_EQ(range(0, kRecords), read_from(r));
  EXPECT_EQ(kRecords, meta().records);
  EXPECT_EQ(kRecords, db_rows());
  EXPECT_EQ("sound", check());
  FS_DISK_CLOSE(r);
  close(fds[0]);
}

// A writer killed in the middle of an append leaves a torn last entry: the
// records before it are read, it is not, and the next writer cuts it off.
TEST(KeySeqLog, ATornLastEntryIsIgnoredAndCutOffByTheNextWriter) {
  struct TAIL {
    const char* what;
    std::string bytes;
  };
  std::string whole_head("\x6c\x00\x00\x00\x00\x00\x00\x00", 8);  // 108 bytes, a CRC of 0
  const std::vector<TAIL> tails = {
      {"an entry head cut short", std::string("\x6c\x00\x00", 3)},
      {"an entry cut short", whole_head + rec(10).substr(0, 50)},
      {"an entry whose CRC fails", whole_head + rec(10)},
  };
  for (const TAIL& t : tails) {
    SCOPED_TRACE(t.what);
    TestNode node;
    create();
    leave_in_log(10);
    const off_t sound = log_size();
    {
      std::ofstream out(log_path(), std::ios::binary | std::ios::app);
      out << t.bytes;
    }
    FS_DISK* r = open_file();
    EXPECT_EQ(range(0, 10), read_from(r));
    EXPECT_EQ(10, meta().records);
    EXPECT_EQ("sound", check());
    FS_DISK* w = open_writer();
    EXPECT_EQ(16, log_size());
    EXPECT_EQ(10, db_rows());
    EXPECT_EQ(FEOK, put(w, 10));
    EXPECT_EQ(range(0, 11), read_from(r));
    FS_DISK_CLOSE(w);
    EXPECT_EQ(11, db_rows());
    FS_DISK_CLOSE(r);
    EXPECT_GT(sound, 16);
  }
}

// A crash after a fold's commit and before the log is emptied leaves the
// records in both: read once, counted once, folded again as duplicates.
TEST(KeySeqLog, AFoldCutShortBeforeTheLogIsEmptiedDoublesNothing) {
  TestNode node;
  create();
  leave_in_log(12);
  std::string logged;
  {
    std::ifstream in(log_path(), std::ios::binary);
    logged.assign(std::istreambuf_iterator<char>(in), {});
  }
  FS_DISK_CLOSE(open_writer());  // folds
  ASSERT_EQ(12, db_rows());
  {
    std::ofstream out(log_path(), std::ios::binary | std::ios::trunc);
    out << logged;
  }
  FS_DISK* r = open_file();
  EXPECT_EQ(range(0, 12), read_from(r));
  EXPECT_EQ(range(11, -1, -1), read_from(r, "99999999", FS_POS_APPROX, FS_POSOPT_REVERSE));
  KS_META m = meta();
  EXPECT_EQ(12, m.records);
  EXPECT_EQ(12 * static_cast<int64_t>(rec(0).size()), m.used_bytes);
  EXPECT_EQ("sound", check());
  FS_DISK* w = open_writer();
  EXPECT_EQ(FEDUP, put(w, 5));
  EXPECT_EQ(16, log_size());
  EXPECT_EQ(12, db_rows());
  EXPECT_EQ(12, meta().records);
  EXPECT_EQ(range(0, 12), read_from(r));
  EXPECT_EQ("sound", check());
  FS_DISK_CLOSE(w);
  FS_DISK_CLOSE(r);
}

// A fold cut short after the log's entries were cut and before its new
// generation was written leaves an empty log under the old header. The next
// writer's records are not taken for the old generation's by a reader that
// parsed that one further than they now reach, and none is skipped.
TEST(KeySeqLog, AnEmptyLogLeftUnderItsOldGenerationIsNotReadOnFromWhereItWas) {
  TestNode node;
  create();
  leave_in_log(20);
  std::string head;
  {
    std::ifstream in(log_path(), std::ios::binary);
    head.assign(16, '\0');
    in.read(head.data(), 16);
  }
  FS_DISK* r = open_file();
  EXPECT_EQ(range(0, 20), read_from(r));
  FS_DISK_CLOSE(open_writer());  // folds
  ASSERT_EQ(20, db_rows());
  {
    std::ofstream out(log_path(), std::ios::binary | std::ios::trunc);
    out << head;
  }
  log_records(20, 50);  // more bytes than the reader had parsed
  EXPECT_EQ(range(0, 50), read_from(r));
  EXPECT_EQ(range(49, -1, -1), read_from(r, "99999999", FS_POS_APPROX, FS_POSOPT_REVERSE));
  EXPECT_EQ(50, meta().records);
  FS_DISK_CLOSE(r);
}

// The log's append finding no room: 43, none of the run in the log (it is
// as it was), and the same run goes in once there is room.
TEST(KeySeqLog, ALogWriteWithoutSpaceRefusesTheWholeRunAndLeavesTheLogAsItWas) {
  TestNode node;
  create();
  pid_t pid = fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    FS_DISK* g = child_writer();
    for (int i = 0; i < 3; ++i)
      if (put(g, i) != FEOK) _exit(3);
    const off_t before = log_size();
    struct rlimit old, lim;
    getrlimit(RLIMIT_FSIZE, &old);
    lim = old;
    lim.rlim_cur = static_cast<rlim_t>(before + 150);  // room for one record, not three
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(4);
    if (FS_DISK_WRITE_RUN_BEGIN(g) != FEOK) _exit(5);
    for (int i = 3; i < 6; ++i)
      if (put(g, i) != FEOK) _exit(6);
    if (FS_DISK_WRITE_RUN_END(g, true) != FENOSPACE) _exit(7);
    if (log_size() != before) _exit(8);
    if (put(g, 6) != FEOK) _exit(9);  // one fits
    if (put(g, 7) != FENOSPACE) _exit(10);
    if (setrlimit(RLIMIT_FSIZE, &old) != 0) _exit(11);
    if (FS_DISK_WRITE_RUN_BEGIN(g) != FEOK) _exit(12);
    for (int i = 3; i < 6; ++i)
      if (put(g, i) != FEOK) _exit(13);
    if (FS_DISK_WRITE_RUN_END(g, true) != FEOK) _exit(14);
    if (put(g, 7) != FEOK) _exit(15);
    _exit(0);  // without closing: the records stay in the log
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  FS_DISK* r = open_file();
  EXPECT_EQ(range(0, 8), read_from(r));
  EXPECT_EQ(0, db_rows());
  EXPECT_EQ(8, meta().records);
  FS_DISK_CLOSE(open_writer());
  EXPECT_EQ(8, db_rows());
  EXPECT_EQ(range(0, 8), read_from(r));
  FS_DISK_CLOSE(r);
}

// A rename takes the log along; a log left without its file (the file
// removed behind the system's back) is not the next file of that name's.
TEST(KeySeqLog, TheLogGoesWithItsFileAndAStrayOneIsNoNewFilesOwn) {
  TestNode node;
  create();
  // The log may be read by whoever may read its file, whatever the
  // writer's umask.
  const mode_t umask_was = ::umask(027);
  leave_in_log(5);
  ::umask(umask_was);
  struct stat db_st {}, log_st {};
  ASSERT_EQ(0, ::stat(db_path().c_str(), &db_st));
  ASSERT_EQ(0, ::stat(log_path().c_str(), &log_st));
  EXPECT_EQ(db_st.st_mode & 0777, log_st.st_mode & 0777);
  const std::string old_log = log_path();
  FS_DISK* w = open_file();
  const char* to = "$DATA.PROC.KL2";
  ASSERT_EQ(FEOK, FS_DISK_RENAME(w, to, static_cast<int16_t>(strlen(to))));
  EXPECT_EQ(-1, ::access(old_log.c_str(), F_OK));
  FS_DISK* r = nullptr;
  ASSERT_EQ(FEOK, FS_DISK_OPEN(to, static_cast<int16_t>(strlen(to)), &r));
  EXPECT_EQ(range(0, 5), read_from(r));
  ASSERT_EQ(FEOK, FS_DISK_RECORD_LOG(w, 0));
  EXPECT_EQ(FEDUP, put(w, 4));
  EXPECT_EQ(FEOK, put(w, 5));
  EXPECT_EQ(range(0, 6), read_from(r));
  FS_DISK_CLOSE(w);
  FS_DISK_CLOSE(r);

  create();
  leave_in_log(3);
  for (const char* sfx : {"", "-wal", "-shm"}) ::unlink((db_path() + sfx).c_str());
  ASSERT_EQ(0, ::access(log_path().c_str(), F_OK));
  create();
  r = open_file();
  EXPECT_EQ(std::vector<int>{}, read_from(r));
  EXPECT_EQ(0, meta().records);
  FS_DISK_CLOSE(r);
}

// The opens of one process share what they have parsed of the log: each
// still sees the log grow behind the others, a fold's new generation in the
// middle of its scan, a torn tail and the records after it.
TEST(KeySeqLog, OpensOfOneProcessSharingTheParsedLogEachSeeEveryChange) {
  TestNode node;
  create();
  int cmd[2], ack[2];
  ASSERT_EQ(0, pipe(cmd));
  ASSERT_EQ(0, pipe(ack));
  pid_t pid = fork();
  if (pid == 0) {
    // 'w': the next ten records in one run; 'c': the close, which folds.
    FS_DISK* g = child_writer();
    int next = 0;
    char c = 0;
    while (read(cmd[0], &c, 1) == 1) {
      if (c == 'w') {
        if (FS_DISK_WRITE_RUN_BEGIN(g) != FEOK) _exit(3);
        for (int k = 0; k < 10; ++k)
          if (put(g, next++) != FEOK) _exit(4);
        if (FS_DISK_WRITE_RUN_END(g, true) != FEOK) _exit(5);
      } else {
        FS_DISK_CLOSE(g);
      }
      if (write(ack[1], &c, 1) != 1) _exit(6);
      if (c == 'c') _exit(0);
    }
    _exit(7);
  }
  auto ask = [&](char c) {
    char a = 0;
    ASSERT_EQ(1, write(cmd[1], &c, 1));
    ASSERT_EQ(1, read(ack[0], &a, 1));
  };
  ask('w');
  FS_DISK* a = open_file();
  EXPECT_EQ(range(0, 10), read_from(a));
  FS_DISK* b = open_file();
  EXPECT_EQ(range(0, 10), read_from(b));
  ask('w');
  EXPECT_EQ(range(0, 20), read_from(b));
  EXPECT_EQ(range(0, 20), read_from(a));
  EXPECT_EQ(20, meta().records);
  EXPECT_EQ(0, db_rows());

  // a's scan: five records, then the writer's fold, then the rest.
  char buf[400];
  int32_t n = 0;
  std::vector<int> got;
  ASSERT_EQ(FEOK, FS_DISK_SETKEY(a, "", 0));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(FEOK, FS_DISK_READ(a, buf, sizeof buf, &n));
    got.push_back(key_of(buf));
  }
  ask('c');
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  ASSERT_EQ(20, db_rows());
  ASSERT_EQ(16, log_size());
  int16_t e;
  while ((e = FS_DISK_READ(a, buf, sizeof buf, &n)) == FEOK) got.push_back(key_of(buf));
  EXPECT_EQ(FEEOF, e);
  EXPECT_EQ(range(0, 20), got);
  EXPECT_EQ(range(0, 20), read_from(b));

  // A killed writer's records and a torn entry after them; then the next
  // writer's fold and records of the generation after.
  log_records(20, 25);
  EXPECT_EQ(range(0, 25), read_from(b));
  {
    std::ofstream out(log_path(), std::ios::binary | std::ios::app);
    out << std::string("\x6c\x00\x00\x00\x00\x00\x00\x00", 8) << rec(25);
  }
  FS_DISK* c = open_file();
  EXPECT_EQ(range(0, 25), read_from(c));
  EXPECT_EQ(range(0, 25), read_from(a));
  log_records(25, 30);
  EXPECT_EQ(range(0, 30), read_from(a));
  EXPECT_EQ(range(0, 30), read_from(b));
  EXPECT_EQ(range(0, 30), read_from(c));
  EXPECT_EQ(30, meta().records);
  FS_DISK_CLOSE(a);
  FS_DISK_CLOSE(b);
  FS_DISK_CLOSE(c);
  close(cmd[0]), close(cmd[1]), close(ack[0]), close(ack[1]);

  // A log in its first generation emptied behind the system's back and
  // made anew on the same inode by the next writer: read as the new one,
  // not taken for what was parsed of the old.
  for (const char* sfx : {"", "-wal", "-shm", ".klog"}) ::unlink((db_path() + sfx).c_str());
  create();
  log_records(0, 30);
  FS_DISK* r = open_file();
  EXPECT_EQ(range(0, 30), read_from(r));
  FS_DISK_CLOSE(r);
  ASSERT_EQ(0, ::truncate(log_path().c_str(), 0));
  log_records(100, 140);
  r = open_file();
  EXPECT_EQ(range(100, 140), read_from(r));
  EXPECT_EQ(40, meta().records);
  FS_DISK_CLOSE(r);
}

}  // namespace ks_log_test
