// Key-sequenced files shared by processes: a reader sees another process's
// inserts, a writer killed mid-stream loses nothing it committed, nor one
// that opens its own file again while readers come and go, and a full disk
// answers 43 and keeps what was written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/files/attrs.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"
#include "testing/node_fixture.h"

namespace {

// A full disk: an SQLite file layer over the default one whose writes fail
// as a full disk makes them fail once the files of a database have grown
// past a limit.
sqlite3_vfs* g_base = nullptr;
// Highest end offset a write may reach, compared with each file's own offsets and not with the sum
// of a database's files.
sqlite3_int64 g_limit = 0;
// One method table serves all files opened through the layer, and each successful open fills it
// again. The forwarding entries hold nothing about a particular file: they find the real one
// through real_of at each call.
sqlite3_io_methods g_methods;

// SQLite sees only a sqlite3_file*, so base must stay the first member for the cast in real_of to
// hold. The real file's object lies directly behind this struct in the same allocation, so it is
// never freed on its own.
struct SHIM_FILE {
  sqlite3_file base;
  sqlite3_file* real;
};

sqlite3_file* real_of(sqlite3_file* f) { return reinterpret_cast<SHIM_FILE*>(f)->real; }

int shim_write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  // The end of the write counts, not its start. With a limit of 262144, 4096 bytes at offset
  // 258048 end exactly on the limit and pass, while the next 4096 at 262144 are refused. A refused
  // write stores nothing, not even the part that would have fitted, and rewriting pages below the
  // limit goes on working.
  if (off + n > g_limit) return SQLITE_FULL;
  return real_of(f)->pMethods->xWrite(real_of(f), p, n, off);
}

// Opens the real file in the space behind the shim, then hands SQLite the shim's own method table,
// so that later calls pass through here first.
int shim_open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  auto* shim = reinterpret_cast<SHIM_FILE*>(f);
  shim->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(SHIM_FILE));
  int rc = g_base->xOpen(g_base, name, shim->real, flags, out_flags);
  if (rc != SQLITE_OK) {
    // SQLite calls xClose even after a failed open if pMethods is set, so null tells it that there
    // is nothing to close.
    f->pMethods = nullptr;
    return rc;
  }
  const sqlite3_io_methods* m = shim->real->pMethods;
  // The copy takes over the real layer's version number. The methods must then be replaced, since
  // SQLite passes them the shim, which the real layer would misread as its own file object. Each
  // replacement swaps in the real file and passes on the other arguments and the result.
  g_methods = *m;
  g_methods.xWrite = shim_write;
  g_methods.xClose = [](sqlite3_file* sf) { return real_of(sf)->pMethods->xClose(real_of(sf)); };
  g_methods.xRead = [](sqlite3_file* sf, void* p, int n, sqlite3_int64 o) { return real_of(sf)->pMethods->xRead(real_of(sf), p, n, o); };
  g_methods.xTruncate = [](sqlite3_file* sf, sqlite3_int64 sz) { return real_of(sf)->pMethods->xTruncate(real_of(sf), sz); };
  g_methods.xSync = [](sqlite3_file* sf, int fl) { return real_of(sf)->pMethods->xSync(real_of(sf), fl); };
  g_methods.xFileSize = [](sqlite3_file* sf, sqlite3_int64* sz) { return real_of(sf)->pMethods->xFileSize(real_of(sf), sz); };
  g_methods.xLock = [](sqlite3_file* sf, int l) { return real_of(sf)->pMethods->xLock(real_of(sf), l); };
  g_methods.xUnlock = [](sqlite3_file* sf, int l) { return real_of(sf)->pMethods->xUnlock(real_of(sf), l); };
  g_methods.xCheckReservedLock = [](sqlite3_file* sf, int* r) { return real_of(sf)->pMethods->xCheckReservedLock(real_of(sf), r); };
  g_methods.xFileControl = [](sqlite3_file* sf, int op, void* a) { return real_of(sf)->pMethods->xFileControl(real_of(sf), op, a); };
  g_methods.xSectorSize = [](sqlite3_file* sf) { return real_of(sf)->pMethods->xSectorSize(real_of(sf)); };
  g_methods.xDeviceCharacteristics = [](sqlite3_file* sf) { return real_of(sf)->pMethods->xDeviceCharacteristics(real_of(sf)); };
  g_methods.xShmMap = [](sqlite3_file* sf, int i, int sz, int e, void volatile** pp) { return real_of(sf)->pMethods->xShmMap(real_of(sf), i, sz, e, pp); };
  g_methods.xShmLock = [](sqlite3_file* sf, int o, int n, int fl) { return real_of(sf)->pMethods->xShmLock(real_of(sf), o, n, fl); };
  g_methods.xShmBarrier = [](sqlite3_file* sf) { real_of(sf)->pMethods->xShmBarrier(real_of(sf)); };
  g_methods.xShmUnmap = [](sqlite3_file* sf, int d) { return real_of(sf)->pMethods->xShmUnmap(real_of(sf), d); };
  g_methods.xFetch = [](sqlite3_file* sf, sqlite3_int64 o, int n, void** pp) { return real_of(sf)->pMethods->xFetch(real_of(sf), o, n, pp); };
  g_methods.xUnfetch = [](sqlite3_file* sf, sqlite3_int64 o, void* p) { return real_of(sf)->pMethods->xUnfetch(real_of(sf), o, p); };
  f->pMethods = &g_methods;
  return SQLITE_OK;
}

// Takes effect for databases opened after the call, so it must come before the open of the file
// under test. It changes the whole process, which is why it is called in a forked child only.
void install_full_disk(sqlite3_int64 limit) {
  // SQLite keeps the pointer it is given at registration, so the structure has to outlive this
  // function.
  static sqlite3_vfs vfs;
  g_base = sqlite3_vfs_find(nullptr);
  g_limit = limit;
  vfs = *g_base;
  vfs.zName = "fulldisk";
  // SQLite allocates this many bytes for each open file: room for the shim and, behind it, for the
  // real layer's object that shim_open places there.
  vfs.szOsFile = static_cast<int>(sizeof(SHIM_FILE)) + g_base->szOsFile;
  vfs.xOpen = shim_open;
  // The 1 makes this the default layer, so opens that name no layer go through it as well.
  sqlite3_vfs_register(&vfs, 1);
}

const char* kName = "$DATA.PROC.KS";

// Builds a 208-byte record that follows wholly from i: rec(27) is "00000027" and 200 times 'b', as
// 27 % 26 is 1. The leading zeros make byte order agree with number order. i must lie in 0 to
// 99999999, as key has room for eight digits and the terminator.
std::string rec(int i) {
  char key[9];
  std::snprintf(key, sizeof key, "%08d", i);
  return std::string(key) + std::string(200, static_cast<char>('a' + i % 26));
}

// The 8-byte key at offset 0 matches what rec() builds, and 400 bytes of record length leave room
// for its 208. extents serves as both the primary and the secondary extent size.
void create(int32_t extents = 1000) {
  ASSERT_EQ(FEOK, FILE_CREATE_(kName, static_cast<int16_t>(strlen(kName)), 0, extents, extents, 16, 3, 0, 400,
                               4096, 8, 0));
}

// The caller closes the result. A failed open is recorded as a test failure but does not end the
// test, since ASSERT cannot be used in a function that returns a value.
FS_DISK* open_file() {
  FS_DISK* f = nullptr;
  EXPECT_EQ(FEOK, FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &f));
  return f;
}

// Reads from the lowest key to the end of file and leaves f positioned there. Each record is
// rebuilt from its key and compared whole, so a damaged or cut payload shows up as well as a
// missing key.
std::set<int> read_keys(FS_DISK* f) {
  std::set<int> keys;
  char buf[400];
  int32_t n = 0;
  int16_t e;
  EXPECT_EQ(FEOK, FS_DISK_SETKEY(f, "", 0));
  while ((e = FS_DISK_READ(f, buf, sizeof buf, &n)) == FEOK) {
    EXPECT_EQ(rec(std::stoi(std::string(buf, 8))), std::string(buf, static_cast<size_t>(n)));
    keys.insert(std::stoi(std::string(buf, 8)));
  }
  // Makes sure that the loop stopped at the end of file and not on a read error, which would pass
  // for a short file.
  EXPECT_EQ(FEEOF, e);
  return keys;
}

TEST(KeySeqProcesses, ReaderSeesInsertOfAnotherProcess) {
  TestNode node;
  create();
  FS_DISK* f = open_file();
  std::string r = rec(1);
  ASSERT_EQ(FEOK, FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size())));
  char buf[400];
  int32_t n = 0;
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  ASSERT_EQ(FEEOF, FS_DISK_READ(f, buf, sizeof buf, &n));
  pid_t pid = fork();
  if (pid == 0) {
    FS_DISK* g = nullptr;
    // The child opens the file for itself and leaves the inherited f alone, because an SQLite
    // connection must not be used across a fork.
    int rc = FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g);
    std::string r2 = rec(2);
    if (rc == FEOK) rc = FS_DISK_WRITE(g, r2.data(), static_cast<int32_t>(r2.size()));
    // _exit skips the destructors and exit handlers copied from the parent, so the child does not
    // tear down the node that the parent still uses.
    _exit(rc);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  // f met the end of file before the fork and has not been positioned again, so this read has to
  // go on from key 1 and find the new record.
  ASSERT_EQ(FEOK, FS_DISK_READ(f, buf, sizeof buf, &n));
  EXPECT_EQ(rec(2), std::string(buf, static_cast<size_t>(n)));
  FS_DISK_CLOSE(f);
}

TEST(KeySeqProcesses, KilledWriterLeavesEveryCommittedRecord) {
  TestNode node;
  create();
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    FS_DISK* g = nullptr;
    if (FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g) != FEOK) _exit(1);
    for (int i = 0;; ++i) {
      std::string r = rec(i);
      if (FS_DISK_WRITE(g, r.data(), static_cast<int32_t>(r.size())) != FEOK) _exit(2);
      // The number is sent only after the write has returned, so whatever the parent reads here
      // names a record that must survive. An int is far below the size up to which pipe writes are
      // atomic, so no number arrives in part.
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);  // committed
    }
  }
  // Without this the parent would hold a write end itself, and the loop that drains the pipe after
  // the kill would never see its end.
  close(fds[1]);
  int acked = -1, i = 0;
  while (acked < 300 && read(fds[0], &i, sizeof i) == sizeof i) acked = i;
  kill(pid, SIGKILL);
  // Whatever was acknowledged before the kill arrived is committed.
  while (read(fds[0], &i, sizeof i) == sizeof i) acked = i;
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(acked, 300);

  FS_DISK* f = open_file();
  std::set<int> keys = read_keys(f);
  // Keys above acked are allowed: the kill may fall between a commit and its acknowledgement.
  for (int k = 0; k <= acked; ++k) ASSERT_TRUE(keys.count(k)) << "record " << k << " lost";
  // The file takes writes again, and the killed writer's open has gone.
  std::string r = rec(1000000);
  EXPECT_EQ(FEOK, FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size())));
  // A tag of 0 starts the list of openers. The first call must give this process and the second
  // the end, which proves that the killed writer is no longer listed.
  int16_t tag = 0;
  int32_t opener = 0;
  ASSERT_EQ(FEOK, FILE_GETOPENINFO_(kName, static_cast<int16_t>(strlen(kName)), &tag, &opener));
  EXPECT_EQ(getpid(), opener);
  EXPECT_EQ(FEEOF, FILE_GETOPENINFO_(kName, static_cast<int16_t>(strlen(kName)), &tag, &opener));
  FS_DISK_CLOSE(f);
}

// A check of a file that another process writes meanwhile reads its
// counts and its records as one moment left them: it never reports a sound
// file as bad.
TEST(KeySeqProcesses, ACheckWhileAnotherProcessWritesFindsTheFileSound) {
  TestNode node;
  create();
  pid_t pid = fork();
  if (pid == 0) {
    FS_DISK* g = nullptr;
    if (FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g) != FEOK) _exit(1);
    for (int i = 0;; ++i) {
      // The first 3000 rounds insert and later ones replace. Round 3199 takes record 199 and
      // writes back its first 8 + 199 = 207 bytes. The length never falls below 8, so the key
      // stays whole.
      std::string r = rec(i % 3000);
      if (i >= 3000) {
        int32_t n = 0;
        char buf[400];
        // Records replaced as well as added: the counts move both ways.
        if (FS_DISK_SETKEY(g, r.data(), 8) != FEOK || FS_DISK_READUPDATE(g, buf, sizeof buf, &n) != FEOK ||
            FS_DISK_WRITEUPDATE(g, r.data(), 8 + static_cast<int32_t>(i % 200)) != FEOK)
          _exit(2);
      } else if (FS_DISK_WRITE(g, r.data(), static_cast<int32_t>(r.size())) != FEOK) {
        _exit(2);
      }
    }
  }
  ASSERT_GT(pid, 0);
  FS_NAME n;
  ASSERT_EQ(FEOK, FS_NAME_RESOLVE(kName, n));
  int checks = 0;
  std::string problem;
  for (; checks < 60 && problem.empty(); ++checks) {
    KS_FILE* k = nullptr;
    ASSERT_EQ(FEOK, KS_OPEN(n.path, true, &k));
    int16_t e = KS_CHECK(k, &problem);
    KS_CLOSE(k);
    // An error that comes without a text becomes one here, so that the loop ends and the last
    // expectation shows it.
    if (e != FEOK && problem.empty()) problem = "error " + std::to_string(e);
    usleep(5000);
  }
  kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  // The writer's loop has no normal end, so an exit status instead of a signal means that one of
  // its own calls failed.
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << WEXITSTATUS(status);
  EXPECT_EQ(problem, "") << "check " << checks;
}

// A writer that looks at its own file again (a second open, its file
// information) while a reader of another process comes and goes keeps every
// record it writes afterwards: the reader must not take the writer's log for
// its own and remove it.
TEST(KeySeqProcesses, WriterThatLooksAtItsFileAgainLosesNothingToAReader) {
  TestNode node;
  create();
  FS_DISK* f = open_file();
  std::string r = rec(1);
  ASSERT_EQ(FEOK, FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size())));
  // On POSIX systems, closing any descriptor of a file can drop all the locks the process holds on
  // it through fcntl. Opening and closing the file again is therefore the step that could make f
  // look unused to other processes.
  FS_DISK* again = open_file();
  FS_DISK_CLOSE(again);
  int16_t type[5] = {};
  ASSERT_EQ(FEOK, FILE_GETINFOBYNAME_(kName, static_cast<int16_t>(strlen(kName)), type));
  EXPECT_EQ(3, type[3]);
  // The reader is a process of its own, as the node's tools are.
  auto reader = [] {
    // The single quotes keep the shell from expanding the $ in the file name.
    FILE* p = popen((std::string("'") + KAVO_KSFILE_PATH + "' dump '" + kName + "'").c_str(), "r");
    if (p == nullptr) return -1;
    int n = 0;
    char line[1024];
    while (std::fgets(line, sizeof line, p) != nullptr)
      if (std::strncmp(line, "record", 6) == 0) ++n;
    // pclose waits for the tool, so the reader has wholly gone before the next write. A failed
    // dump gives -1 and cannot pass for a count.
    return pclose(p) == 0 ? n : -1;
  };
  EXPECT_EQ(1, reader());
  for (int i = 2; i <= 5; ++i) {
    r = rec(i);
    ASSERT_EQ(FEOK, FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size())));
  }
  EXPECT_EQ(5, reader());
  FS_DISK_CLOSE(f);
  // Counted once more with no writer left, so the records must not depend on f being open.
  EXPECT_EQ(5, reader());
}

// The create command of the node's file tool takes alternate keys, their
// files and partitions; unsound ones end it with the reason and no file.
TEST(KeySeqProcesses, CreateToolTakesKeyDefinitionsAndRefusesUnsoundOnes) {
  TestNode node;
  auto run = [](const std::string& args, std::string* out) {
    // Standard error is joined to the output because the refusals below are checked by their text.
    FILE* p = popen((std::string("'") + KAVO_KSFILE_PATH + "' " + args + " 2>&1").c_str(), "r");
    if (p == nullptr) return -1;
    char line[512];
    out->clear();
    while (std::fgets(line, sizeof line, p) != nullptr) *out += line;
    int st = pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  std::string out;
  ASSERT_EQ(0, run("create '$DATA.T.KEYED' 0 8 100 --altkey AK,8,6,0,unique,noupdate --altkey N,20,4,0,null=32,insertion"
                   " --altkey-file '$DATA.T.KEYALT' --partition '$P1,47' --partition '$P2,50'",
                   &out))
      << out;
  FS_NAME n;
  ASSERT_EQ(FEOK, FS_NAME_RESOLVE("$DATA.T.KEYED", n));
  FS_ATTRS a;
  ASSERT_TRUE(FS_ATTRS_LOAD(n, a));
  ASSERT_EQ(a.keys.alt_keys.size(), 2u);
  // The two characters as one word: 'A' is 0x41 and 'K' is 0x4B.
  EXPECT_EQ(a.keys.alt_keys[0].specifier, 0x414B);
  EXPECT_TRUE(a.keys.alt_keys[0].unique && a.keys.alt_keys[0].no_auto_update);
  EXPECT_FALSE(a.keys.alt_keys[0].null_defined || a.keys.alt_keys[0].insertion_order);
  EXPECT_EQ(a.keys.alt_keys[1].specifier, 0x4E20) << "one character, then a blank";
  EXPECT_EQ(a.keys.alt_keys[1].offset, 20);
  EXPECT_EQ(a.keys.alt_keys[1].length, 4);
  EXPECT_TRUE(a.keys.alt_keys[1].null_defined && a.keys.alt_keys[1].insertion_order);
  EXPECT_EQ(a.keys.alt_keys[1].null_value, 32);
  EXPECT_EQ(a.keys.alt_key_files, std::vector<std::string>{"$DATA.T.KEYALT"});
  ASSERT_EQ(a.keys.partitions.size(), 2u);
  EXPECT_EQ(a.keys.partitions[1].name, "$P2");
  // The partition's key is given in hexadecimal: 50 is the byte 0x50, the letter P. That is also
  // why 4G is refused below.
  EXPECT_EQ(a.keys.partitions[1].key, "P");

  // Each case breaks one rule. A key at 98 of length 6 would end at 104, past 100; file 1 does not
  // exist where a single file is numbered 0; and a null value of 300 does not fit in a byte.
  const std::pair<const char*, const char*> bad[] = {
      {"--altkey AK,98,6,0 --altkey-file '$DATA.T.A'", "beyond the record length 100"},
      {"--altkey AK,8,6,1 --altkey-file '$DATA.T.A'", "no alternate-key file 1"},
      {"--altkey AK,8,6", "bad --altkey"},
      {"--altkey AK,8,6,0,null=300 --altkey-file '$DATA.T.A'", "bad --altkey"},
      {"--partition '$P1'", "bad --partition"},
      {"--partition '$P1,4G'", "bad --partition"},
  };
  for (const auto& [args, reason] : bad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(2, run(std::string("create '$DATA.T.BAD' 0 8 100 ") + args, &out));
    EXPECT_NE(out.find(reason), std::string::npos) << out;
    ASSERT_EQ(FEOK, FS_NAME_RESOLVE("$DATA.T.BAD", n));
    EXPECT_NE(0, ::access(n.path.c_str(), F_OK)) << "nothing made";
  }
}

TEST(KeySeqProcesses, FullDiskGivesNoSpaceAndKeepsWhatWasWritten) {
  TestNode node;
  // Extents this large keep the file's own size limit far above 256 KiB, so the disk limit is met
  // first.
  create(100000);
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    install_full_disk(256 * 1024);
    FS_DISK* g = nullptr;
    if (FS_DISK_OPEN(kName, static_cast<int16_t>(strlen(kName)), &g) != FEOK) _exit(1);
    int i = 0;
    int16_t e = FEOK;
    for (; i < 100000; ++i) {
      std::string r = rec(i);
      if ((e = FS_DISK_WRITE(g, r.data(), static_cast<int32_t>(r.size()))) != FEOK) break;
    }
    // i is both the count of records written and the key of the one refused, as keys start at 0.
    int out[2] = {i, e};
    if (write(fds[1], out, sizeof out) != sizeof out) _exit(3);
    FS_DISK_CLOSE(g);
    _exit(0);
  }
  close(fds[1]);
  int out[2] = {0, 0};
  // If the child dies early, the closed pipe gives 0 bytes here and the test fails instead of
  // waiting.
  ASSERT_EQ(static_cast<ssize_t>(sizeof out), read(fds[0], out, sizeof out));
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_EQ(FENOSPACE, out[1]);
  ASSERT_GT(out[0], 10);

  // The full-disk layer was registered in the child alone, so this open uses the normal one.
  FS_DISK* f = open_file();
  std::set<int> keys = read_keys(f);
  for (int k = 0; k < out[0]; ++k) ASSERT_TRUE(keys.count(k)) << "record " << k << " lost";
  // The refused record must be absent altogether, not stored although its write reported an error.
  EXPECT_FALSE(keys.count(out[0]));
  FS_DISK_CLOSE(f);
}

}  // namespace

namespace {

// Every FILE_OPEN_ of a disk file, in any process of the node, is an opener
// FILE_GETOPENINFO_ reports with its handle and open parameters.
TEST(DiskOpeners, OpensOfEveryProcessAreListedWithTheirHandles) {
  TestNode node;
  const char* name = "$DATA.SV.SHARED";
  const auto nlen = static_cast<int16_t>(strlen(name));
  ASSERT_EQ(FEOK, FILE_CREATE_(name, nlen));
  int16_t mine = -1;
  ASSERT_EQ(FEOK, FILE_OPEN_(name, nlen, &mine, 0, 0, 0, 0));
  // ready tells the parent that the child has its open; done keeps the child alive, and so its
  // open listed, until the parent has looked.
  int ready[2], done[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(done));
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(done[1]);
    int16_t fn = -1;
    // Read only, sync depth 2, by a name in lower case.
    char ok = FILE_OPEN_("$data.sv.shared", nlen, &fn, 1, 0, 0, 2) == FEOK ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    char c;
    if (read(done[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  char ok = 0;
  ASSERT_EQ(1, read(ready[0], &ok, 1));
  ASSERT_EQ('y', ok);

  struct SEEN {
    int32_t pid;
    int16_t access, exclusion, sync, mask;
    std::string name;
  };
  std::vector<SEEN> seen;
  int64_t tag = 0;
  for (;;) {
    int16_t handle[10], backup[10], access = -1, excl = -1, sync = -1, aid = -1, mask = 0, nl = 0;
    char opened[48];
    int16_t e = FILE_GETOPENINFO_(name, nlen, &tag, handle, backup, &access, &excl, &sync, opened, sizeof opened,
                                  &nl, &aid, &mask);
    if (e == FEEOF) break;
    ASSERT_EQ(FEOK, e);
    // The process id is split over two signed words. 40000 is 0x9C40, which reads as -25536 in an
    // int16_t; without the uint16_t cast its sign bits would overwrite the high half.
    int32_t hpid = (static_cast<int32_t>(static_cast<uint16_t>(handle[3])) << 16) | static_cast<uint16_t>(handle[4]);
    EXPECT_EQ(-1, backup[0]);
    EXPECT_NE(0, mask & static_cast<int16_t>(0x8000));
    seen.push_back({hpid, access, excl, sync, mask, std::string(opened, static_cast<size_t>(nl))});
  }
  ASSERT_EQ(2u, seen.size());
  // Openers are expected in the order of their opens: this process opened before it forked.
  EXPECT_EQ(getpid(), seen[0].pid);
  EXPECT_EQ(0, seen[0].access);
  EXPECT_EQ(pid, seen[1].pid);
  EXPECT_EQ(1, seen[1].access);
  EXPECT_EQ(2, seen[1].sync);
  EXPECT_EQ("\\TEST1.$DATA.SV.SHARED", seen[1].name);
  // The bits make 0xBA00, which is -17920 in the signed mask, hence the cast before comparing.
  EXPECT_EQ(static_cast<int16_t>(0x8000 | 0x2000 | 0x1000 | 0x0800 | 0x0200), seen[1].mask);

  // A name buffer too small: 563, and the position stays.
  tag = 0;
  // The full name has 22 characters, so 4 bytes cannot hold it.
  char small[4];
  int16_t h[10], nl = 0;
  EXPECT_EQ(FEBUFTOOSMALL, FILE_GETOPENINFO_(name, nlen, &tag, h, nullptr, nullptr, nullptr, nullptr, small,
                                             sizeof small, &nl));
  EXPECT_EQ(0, tag);
  EXPECT_EQ(FEINUSE, FILE_PURGE_(name, nlen));

  // The other process ends without closing: its open goes with it.
  ASSERT_EQ(1, write(done[1], "x", 1));
  int st = 0;
  // The child must be gone before the list is read again, or its open could still be in it.
  waitpid(pid, &st, 0);
  tag = 0;
  ASSERT_EQ(FEOK, FILE_GETOPENINFO_(name, nlen, &tag, h));
  EXPECT_EQ(FEEOF, FILE_GETOPENINFO_(name, nlen, &tag, h));
  EXPECT_EQ(FEOK, FILE_CLOSE_(mine));
  // The same purge was refused while the file was open, and it succeeds now that both opens have
  // gone.
  EXPECT_EQ(FEOK, FILE_PURGE_(name, nlen));
}

}  // namespace
