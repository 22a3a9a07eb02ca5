// The history write road in real processes: the writer killed mid-run, the
// batching task with history on and off.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "history/hs_db.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "testing/node_fixture.h"

namespace {

std::string run(const std::string& cmd) { return TEST_COMMAND_OUTPUT(cmd); }

// Returns the stored records of one kind in the order the file gives them. A failed open returns
// an empty vector, so callers see it as missing records and not as an open error.
std::vector<std::vector<uint8_t>> read_kind(const char* name, int16_t kind) {
  std::vector<std::vector<uint8_t>> out;
  int16_t f = -1;
  if (FILE_OPEN_(name, static_cast<int16_t>(strlen(name)), &f) != 0) return out;
  // The positioning key is just the two big-endian bytes of the kind, so the loop below starts at
  // the first record of that kind. It ends at the first nonzero READX result, whatever the reason.
  char key[2];
  be_put_i16(key, 0, kind);
  FILE_SETKEY_(f, key, 2, 0, 1, 0, 2);
  uint8_t buf[4000];
  int32_t n = 0;
  while (READX(f, reinterpret_cast<char*>(buf), sizeof buf, &n) == 0) out.emplace_back(buf, buf + n);
  FILE_CLOSE_(f);
  return out;
}

// The unpacked CPU records of one stored record, by CPU.
std::map<int, std::vector<uint8_t>> cpus_of(const std::vector<uint8_t>& r) {
  std::map<int, std::vector<uint8_t>> out;
  int32_t pos = 0;
  const uint8_t* e = nullptr;
  while (HSTXXDB_NEXT_ENTITY(r.data(), pos, e, nullptr, static_cast<int32_t>(r.size()))) {
    // The HC_ offsets apply to an unpacked record, so the entity is expanded to its full length
    // before its CPU number is read. A CPU found twice in one stored record would leave one map
    // entry, the later one.
    std::vector<uint8_t> u(HR_CPU_LENGTH);
    KAVO_REC_HIST_DTM(e, u.data(), HR_CPU_LENGTH);
    out[be_get_i16(u.data(), HC_CPU)] = u;
  }
  return out;
}

const char* kName = "$DATA.HIST.HST01DB";

}  // namespace

// The writer reports progress as "written N" on its standard output, which the test reads through
// a pipe. After the kill the file is compared with the last report, then a second writer is run
// over the same file.
TEST(HistoryProcesses, AWriterKilledMidRunLosesAtMostTheRecordInFlight) {
  TestNode node;
  int out[2];
  ASSERT_EQ(0, pipe(out));
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(HSTWRITE, HSTWRITE, kName, "100000", static_cast<char*>(nullptr));
    // Reached when execl fails. Leaving with _exit keeps the child from running the rest of the
    // tests as a second copy of the parent.
    _exit(127);
  }
  // The parent gives up its own write end. Otherwise fgets would wait forever once the writer is
  // dead, because the pipe would still have an open writer.
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  char line[128];
  // Reports count from 0, so -1 stands for none and last + 1 is the number of records reported.
  long last = -1;
  while (last < 60 && fgets(line, sizeof line, in)) sscanf(line, "written %ld", &last);
  kill(pid, SIGKILL);
  int status = 0;
  // Waiting for the child before reading the file makes sure that no write of its own is still
  // being issued.
  waitpid(pid, &status, 0);
  fclose(in);
  ASSERT_GE(last, 60);

  std::vector<std::vector<uint8_t>> recs = read_kind(kName, HK_CPU);
  // A last report of 60 means 61 records. More may be there, since the writer went on between the
  // last line read and the kill.
  ASSERT_GE(static_cast<long>(recs.size()), last + 1) << "every reported write is there";
  for (size_t i = 0; i < recs.size(); ++i) {
    std::map<int, std::vector<uint8_t>> c = cpus_of(recs[i]);
    ASSERT_EQ(4u, c.size()) << i;
    // Record i carries i * 1000 + 3 as the busy time of CPU 3, so record 61 must hold 61003. A
    // lost or swapped record shifts the values and fails here.
    EXPECT_EQ(static_cast<int64_t>(i) * 1000 + 3, be_get_i64(c[3].data(), HC_BUSY)) << "whole and in order";
  }
  std::string check = run(std::string(KSFILE) + " --node '" + node.root() + "' check '" + kName + "' 2>&1");
  EXPECT_NE(std::string::npos, check.find(": ok")) << check;
  // A new writer goes on: what is there is a duplicate, the rest is written.
  std::string again = run(std::string("KAVO_NODE='") + node.root() + "' " + HSTWRITE + " '" + kName + "' " +
                          std::to_string(recs.size() + 5) + " 2>&1");
  // With 70 records found the second writer is given 75: number 69 is the last duplicate and 74
  // the last one written.
  EXPECT_NE(std::string::npos, again.find("duplicate " + std::to_string(recs.size() - 1))) << again;
  EXPECT_NE(std::string::npos, again.find("written " + std::to_string(recs.size() + 4))) << again;
}

TEST(HistoryProcesses, AWriterKilledMidBatchLosesNoIntervalAndDoublesNone) {
  // Messages of seven records each, one interval's batch, killed at random
  // moments five times; each run is told to write the messages the one
  // before did not report, from the first not reported (as process control
  // sends the unanswered message again).
  TestNode node;
  constexpr int kRecords = 7;
  // Seeding from the process id makes the kill moments differ between test runs.
  std::srand(static_cast<unsigned>(getpid()));
  long reported = -1;
  for (int k = 0; k < 5; ++k) {
    int out[2];
    ASSERT_EQ(0, pipe(out));
    pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], 1);
      close(out[0]);
      execl(HSTWRITE, HSTWRITE, kName, "100000", std::to_string(kRecords).c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[128];
    long last = -1;
    // Each round waits for 20 to 59 more reports than the last one ended with. In the first round,
    // where reported is -1, that is a target from 19 to 58.
    const long until = reported + 20 + std::rand() % 40;
    // A line counts as progress whether it says written or duplicate, since both name a message
    // that is already stored. A failed first sscanf leaves last as it was.
    while (last < until && fgets(line, sizeof line, in))
      if (sscanf(line, "written %ld", &last) != 1) sscanf(line, "duplicate %ld", &last);
    // A pause of under 3 milliseconds moves the kill to different points inside a batch.
    usleep(static_cast<useconds_t>(std::rand() % 3000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Lines written before the kill stay in the pipe after the writer is gone. They must be read
    // too, or reported would be too low and the upper bound below could fail on a correct file.
    while (fgets(line, sizeof line, in))
      if (sscanf(line, "written %ld", &last) != 1) sscanf(line, "duplicate %ld", &last);
    fclose(in);
    ASSERT_GT(last, reported);
    reported = last;
    // Every interval is there whole or not at all, each CPU once.
    std::map<std::string, std::map<int, int>> cpus;
    // Counts how often each CPU occurs in an interval, across all the records that share its
    // 14-byte start time. A batch stored twice shows up as a count of 2.
    for (const std::vector<uint8_t>& r : read_kind(kName, HK_CPU))
      for (auto& [cpu, e] : cpus_of(r))
        ++cpus[std::string(reinterpret_cast<const char*>(r.data() + HX_INTERVAL_START), 14)][cpu];
    // Messages 0 to reported make reported + 1 intervals. One more is allowed for a batch that was
    // stored but not yet reported when the kill came.
    ASSERT_GE(static_cast<long>(cpus.size()), reported + 1) << "every reported interval is there";
    ASSERT_LE(static_cast<long>(cpus.size()), reported + 2) << "at most the one in flight besides";
    for (auto& [at, by_cpu] : cpus) {
      // Seven records of four CPUs give 28 different CPUs; fewer would mean that part of a batch
      // was stored.
      ASSERT_EQ(by_cpu.size(), static_cast<size_t>(4 * kRecords)) << "interval " << at << " after kill " << k;
      for (auto& [cpu, n] : by_cpu) ASSERT_EQ(n, 1) << "interval " << at << " CPU " << cpu;
    }
  }
  std::string check = run(std::string(KSFILE) + " --node '" + node.root() + "' check '" + kName + "' 2>&1");
  EXPECT_NE(std::string::npos, check.find(": ok")) << check;
}

// The program prints a "sent" line for each collector figure and a "written" line with its count.
// The test reads these back and looks up each figure in the file.
TEST(HistoryProcesses, TheBatchingTaskStoresOneRecordPerIntervalAsTheCollectorsReported) {
  TestNode node;
  std::string o = run(std::string("KAVO_CLOCK_SCALE=60 KAVO_NODE='") + node.root() + "' " + HSTBATCH + " on '" + kName + "'" +
                      " 4 2>&1");
  std::istringstream s(o);
  std::string word;
  struct Sent {
    std::string interval;
    int cpu;
    long long busy;
    int samples;
  };
  std::vector<Sent> sent;
  // Starts at -1 so that output without a "written" line cannot pass for a count.
  long written = -1;
  for (std::string l; std::getline(s, l);) {
    std::istringstream ls(l);
    ls >> word;
    if (word == "sent") {
      Sent x;
      ls >> x.interval >> x.cpu >> x.busy >> x.samples;
      sent.push_back(x);
    }
    if (word == "written") ls >> written;
  }
  ASSERT_EQ(16u, sent.size()) << o;
  EXPECT_EQ(4, written) << o;
  std::vector<std::vector<uint8_t>> recs = read_kind(kName, HK_CPU);
  ASSERT_EQ(4u, recs.size());
  for (const Sent& x : sent) {
    // Points into recs, which is not changed while the pointer is in use. The interval is the 14
    // characters after the first two bytes of the record.
    const std::vector<uint8_t>* hit = nullptr;
    for (const auto& r : recs)
      if (std::string(reinterpret_cast<const char*>(r.data() + 2), 14) == x.interval) hit = &r;
    ASSERT_NE(nullptr, hit) << x.interval;
    EXPECT_EQ(1, be_get_i16(hit->data(), HX_SEQUENCE));
    std::map<int, std::vector<uint8_t>> c = cpus_of(*hit);
    // Checked first because c[x.cpu] would insert an empty vector for an absent CPU, and the field
    // reads below would then have no bytes to read.
    ASSERT_EQ(1u, c.count(x.cpu));
    EXPECT_EQ(x.busy, be_get_i64(c[x.cpu].data(), HC_BUSY)) << x.interval << " cpu " << x.cpu;
    EXPECT_EQ(x.samples, be_get_i32(c[x.cpu].data(), HC_SAMPLE_COUNT));
  }
}

TEST(HistoryProcesses, WithHistoryOffTheBatchingQueueNeverGrows) {
  TestNode node;
  std::string o = run(std::string("KAVO_NODE='") + node.root() + "' " + HSTBATCH + " off 200 2>&1");
  std::map<std::string, long long> v;
  std::istringstream s(o);
  // The output is read as pairs of a name and a number, so any other text in it, standard error
  // included, would upset the pairing.
  for (std::string k; s >> k;) s >> v[k];
  // 200 * 16 * 51 is 163200 messages; all of them must be handled although none is stored.
  EXPECT_EQ(200LL * 16 * 51, v["sent"]) << o;
  EXPECT_EQ(v["sent"], v["handled"]) << o;
  EXPECT_EQ(0, v["stored"]);
  EXPECT_EQ(0, v["backlog_max"]) << "drained before every sample";
  EXPECT_EQ(0, v["queued_end"]);
  EXPECT_LE(v["peak"], 4000);
  EXPECT_EQ(0, v["stalled"]);
}
