// Start and stop marks of a host process that runs in more than one CPU:
// two CPU collectors of a test node on the real host, and a child moved
// from the cores of one CPU to the other's and back. The node reads the
// child in one CPU first; the collector of the other CPU is the first to
// place it. The child is counted started exactly once, by that collector,
// with its first interval's record, and stopped once, all under one CPU.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "collect/col_cpu.h"
#include "collect/col_history.h"
#include "collect/col_process.h"
#include "collect/col_sample.h"
#include "history/hs_msg.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_xmem.h"
#include "util/ut_item.h"
#include "testing/node_fixture.h"
#include "testing/own_cores.h"

namespace {

// One process history entry a collector sent: its record unpacked, whether
// it was the raw copy of a start.
struct SENT {
  std::vector<uint8_t> rec;
  bool raw;
};

struct COLLECTOR {
  COL_PROCESS_CONFIG cfg;
  COL_PROCESS_LIST records;
  COL_READ_BUFFERS buffers;
  std::vector<uint8_t> sample = std::vector<uint8_t>(CPU_SAMPLE_LEN, 0);
  COLLECTOR() = default;
  explicit COLLECTOR(int16_t cpu) { open(cpu); }
  void open(int16_t cpu) {
    cfg.cpu = cpu;
    cfg.history = COLLECTOR_PROCESS_HISTORY();
  }
  // One pass, with a history dump unless told; what it sent for the PIN.
  std::vector<SENT> pass(bool first, int64_t t0, int32_t pin, bool dump = true) {
    // A listing of the host's processes serves the passes of the next 20 ms:
    // each pass here reads where the processes run now.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    be_put_i32(sample.data(), CS_COUNTERS + CC_STARTED, 0);
    be_put_i32(sample.data(), CS_COUNTERS + CC_STOPPED, 0);
    MSG_BLOCK block;
    UT_MSG_BLOCK_INIT(block, MSG_COLLECTOR_DATA, cfg.cpu);
    UT_COLLECTOR_PROCESSINFO_GET(cfg, buffers);
    UT_COLLECTOR_PROCESSINFO(cfg, first, JULIANTIMESTAMP(0), PLAT_REAL_MONO_US(), 1000000, t0, buffers, records, dump,
                             sample.data(), block);
    std::vector<SENT> out;
    void* b = nullptr;
    while (UT_MSG_BLOCK_READ(block, b) == -1) {
      int32_t pos = 0;
      const uint8_t* data = nullptr;
      int16_t type = 0, length = 0;
      while (UT_MSG_BLOCK_UNLOAD(b, pos, data, &type, &length) == -1) {
        if (type != ENTRY_HISTORY || be_get_i16(data, HM_KIND) != HK_PROCESS) continue;
        std::vector<uint8_t> u(HR_MAX_LENGTH, 0);
        int16_t got = 0;
        if (KAVO_REC_HIST_DTM(data + HM_HEADER, u.data(), HR_MAX_LENGTH, &got, -1, length - HM_HEADER) != -1) continue;
        u.resize(static_cast<size_t>(got));
        if (static_cast<uint16_t>(be_get_i16(u.data(), HP_PIN)) != pin) continue;
        out.push_back({u, (be_get_u16(data + HM_HEADER, HR_REC_FLAGS) & HR_FLAG_RAW_COPY) != 0});
      }
      LB_XMEM_PUT(b);
    }
    UT_MSG_BLOCK_RELEASE(block);
    return out;
  }
};

uint16_t flags(const SENT& s) { return be_get_u16(s.rec.data(), HP_FLAGS); }
int16_t cpu_of(const SENT& s) { return be_get_i16(s.rec.data(), HP_CPU); }

// Waits until a reading of the pid finds it in the CPU (ten seconds at most).
bool runs_in(pid_t pid, int16_t cpu) {
  for (int i = 0; i < 1000; ++i) {
    if (PI_CPU_OF_PID(pid) == cpu) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The first cores of this test (up to most) that are CPUs of the node.
std::vector<int> node_cores(size_t most) {
  std::vector<int> cores;
  for (int c : TEST_OWN_CORES())
    if (c < PI_CPU_COUNT() && cores.size() < most) cores.push_back(c);
  return cores;
}

bool pin_to(pid_t pid, int core) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(core, &one);
  return sched_setaffinity(pid, sizeof one, &one) == 0;
}

// A child of the test, ended with the test (or by End). On a core (core
// -1: wherever it is put), it runs there before the constructor returns; it
// wakes every wake_us (0: never; -1: it works all the time).
struct CHILD {
  pid_t pid = -1;
  CHILD(int core, int wake_us) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (core >= 0) pin_to(0, core);
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      volatile uint64_t n = 0;
      for (;;)
        if (wake_us > 0)
          usleep(static_cast<useconds_t>(wake_us));
        else if (wake_us < 0)
          n = n + 1;
        else
          pause();
    }
    close(ready[1]);
    char c = 0;
    if (pid > 0 && read(ready[0], &c, 1) != 1) End();
    close(ready[0]);
  }
  void End() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~CHILD() { End(); }
};

// The tests of two CPUs: a node of the host's real figures and the
// collectors of two of its CPUs that are cores of this test.
class CollectorStartStop : public ::testing::Test {
 protected:
  // Makes the node and the two collectors, with their first passes where
  // told; false where this test has fewer than two of the node's CPUs.
  bool two_cpus(bool first_passes) {
    node.emplace("BACKEND cpu real\nBACKEND process real");
    const std::vector<int> cores = node_cores(2);
    if (cores.size() < 2) return false;
    a = cores[0];
    b = cores[1];
    ca.open(static_cast<int16_t>(a));
    cb.open(static_cast<int16_t>(b));
    t0 = JULIANTIMESTAMP(0);
    if (first_passes) {
      ca.pass(true, t0, -1);
      cb.pass(true, t0, -1);
    }
    return true;
  }
  // A child that works all the time on A's core, read there once by A's
  // collector: its PIN, -1 when it did not come to run there.
  int32_t worker_read_in_a() {
    worker.emplace(a, -1);
    if (worker->pid <= 0 || !runs_in(worker->pid, static_cast<int16_t>(a))) return -1;
    const int32_t pin = PI_PIN_OF_PID(worker->pid);
    ca.pass(false, t0, pin, false);
    return pin;
  }
  std::optional<TestNode> node;
  int a = -1, b = -1;
  COLLECTOR ca, cb;
  int64_t t0 = 0;
  std::optional<CHILD> worker;  // ends before the node goes
};

TEST_F(CollectorStartStop, AProcessIsStartedOnceWhereItIsFirstPlacedWithItsFirstIntervalAndStoppedOnce) {
  if (!two_cpus(true)) GTEST_SKIP() << "this test may run on fewer than two of the node's CPUs";

  // A child that wakes every millisecond, on A's core; it is read there first.
  CHILD kid(a, 1000);
  const pid_t child = kid.pid;
  ASSERT_GT(child, 0);
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(a)));
  const int32_t pin = PI_PIN_OF_PID(child);
  ASSERT_LT(pin, 65535);

  // It runs in B before A's collector has seen it: B's is the first to place it.
  ASSERT_TRUE(pin_to(child, b));
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(b)));
  std::vector<SENT> in_a = ca.pass(false, t0, pin), in_b = cb.pass(false, t0, pin);
  EXPECT_TRUE(in_a.empty()) << "A's collector never had it";
  ASSERT_EQ(in_b.size(), 2u) << "the raw copy of the start and the interval's record";
  EXPECT_TRUE(in_b[0].raw);
  EXPECT_FALSE(in_b[1].raw);
  for (const SENT& s : in_b) {
    EXPECT_EQ(flags(s) & (HPF_NEW | HPF_STARTED | HPF_STOPPED), HPF_NEW | HPF_STARTED) << std::hex << flags(s);
    EXPECT_EQ(cpu_of(s), b);
  }

  // Back in A: placed before, it came there; B's record is handed on.
  ASSERT_TRUE(pin_to(child, a));
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(a)));
  in_a = ca.pass(false, t0, pin);
  in_b = cb.pass(false, t0, pin);
  for (const std::vector<SENT>* v : {&in_a, &in_b})
    for (const SENT& s : *v) {
      EXPECT_FALSE(s.raw) << "no second start";
      EXPECT_EQ(flags(s) & (HPF_NEW | HPF_STARTED | HPF_STOPPED), 0) << std::hex << flags(s);
      EXPECT_EQ(cpu_of(s), b) << "the history keeps the CPU of its first placing";
    }

  // Its stop, once, under the same CPU.
  kid.End();
  const bool placed_in_a = ca.records.count(pin) > 0;
  in_a = ca.pass(false, t0, pin);
  in_b = cb.pass(false, t0, pin);
  ASSERT_TRUE(placed_in_a) << "A's collector has the child's record";
  ASSERT_EQ(in_a.size(), 1u);
  EXPECT_EQ(flags(in_a[0]) & (HPF_GONE | HPF_STARTED | HPF_STOPPED), HPF_GONE | HPF_STOPPED) << std::hex << flags(in_a[0]);
  EXPECT_EQ(cpu_of(in_a[0]), b);
  EXPECT_TRUE(in_b.empty());
}

// The time the host's scheduler has run a process, in microseconds.
int64_t ran_us(pid_t pid) {
  long long ns = -1;
  std::ifstream("/proc/" + std::to_string(pid) + "/schedstat") >> ns;
  return ns / 1000;
}

// The process time a process used in one CPU and hands on is counted
// once: a process that comes back within the interval to a CPU whose record
// of it is still away counts there only what it used since it came back,
// not its time in the other CPU again.
TEST_F(CollectorStartStop, AProcessBackFromAnotherCpuWithinTheIntervalCountsItsTimeThereOnce) {
  if (!two_cpus(true)) GTEST_SKIP() << "this test may run on fewer than two of the node's CPUs";
  // A child that works all the time, first on A's core.
  const int32_t pin = worker_read_in_a();
  ASSERT_GE(pin, 0);
  const pid_t child = worker->pid;
  // To B until it has run there a fifth of a second between two of B's
  // readings, then back to A, all within one interval.
  ASSERT_TRUE(pin_to(child, b));
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(b)));
  ca.pass(false, t0, pin, false);
  cb.pass(false, t0, pin, false);
  const int64_t in_b = ran_us(child);
  for (int i = 0; i < 1000 && ran_us(child) - in_b < 200000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(ran_us(child) - in_b, 200000) << "the child hardly ran in B";
  cb.pass(false, t0, pin, false);
  ASSERT_TRUE(pin_to(child, a));
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(a)));
  cb.pass(false, t0, pin, false);
  ca.pass(false, t0, pin, false);
  // The interval's end: each hands on what it counted.
  int64_t busy = 0;
  for (COLLECTOR* c : {&ca, &cb})
    for (const SENT& s : c->pass(false, t0, pin))
      if (!s.raw) busy += be_get_i64(s.rec.data(), HP_BUSY);
  // What the host's scheduler counted of the child since it began, read
  // after the collectors' last readings (which count in clock ticks: two
  // more at most).
  const int64_t used = ran_us(child);
  EXPECT_LE(busy, used + 20000) << "counted " << busy << " us of the child's " << used << " us";
  EXPECT_GT(busy, 0);
}

// A process read here at an interval's end, whose running record goes with
// that reading and keeps only its key fields, that then goes to another CPU
// before the next reading here: its time from the dump's reading to the move
// is the new interval's and counted here, though the record holds no sample
// of the new interval yet. The other CPU counts it from its own first
// reading there (none in that one). The new interval's records of both hold
// all the time it used.
TEST_F(CollectorStartStop, AProcessThatMovesAfterTheDumpReadingKeepsItsTimeUntilTheMove) {
  if (!two_cpus(true)) GTEST_SKIP() << "this test may run on fewer than two of the node's CPUs";
  const int32_t pin = worker_read_in_a();
  ASSERT_GE(pin, 0);
  const pid_t child = worker->pid;
  // The interval's end: A reads it and hands its record on.
  ca.pass(false, t0, pin);
  const int64_t at_dump = ran_us(child);
  // A fifth of a second more of its time in A, then to B.
  for (int i = 0; i < 1000 && ran_us(child) - at_dump < 200000; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(ran_us(child) - at_dump, 200000) << "the child hardly ran in A";
  ASSERT_TRUE(pin_to(child, b));
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(b)));
  cb.pass(false, t0, pin, false);
  ca.pass(false, t0, pin, false);
  // What the host's scheduler counted of it since the dump's reading, read
  // just after the readings that found it moved, which count at least that
  // much (in clock ticks: two at most in each of the two readings that bound
  // the span). What it runs from here on may be handed on at a later dump:
  // read after the interval's last readings, this would take in whatever
  // the child ran while this thread waited for a core.
  const int64_t used = ran_us(child) - at_dump;
  // The next interval's end: each hands on what it counted.
  int64_t busy = 0;
  std::string parts;
  for (COLLECTOR* c : {&ca, &cb})
    for (const SENT& s : c->pass(false, t0, pin))
      if (!s.raw) {
        busy += be_get_i64(s.rec.data(), HP_BUSY);
        parts += " " + std::to_string(be_get_i64(s.rec.data(), HP_BUSY));
      }
  EXPECT_GE(busy, used - 50000) << "counted " << busy << " us (" << parts << " ) of the child's " << used
                                << " us since the dump";
}

// The process time a process has used as its CPU's collector reads it
// (its user and system time in /proc/<pid>/stat), in microseconds; its
// state letter in *state.
int64_t stat_us(pid_t pid, char* state = nullptr) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t rp = text.rfind(')');
  if (rp == std::string::npos || rp + 2 >= text.size()) return -1;
  if (state != nullptr) *state = text[rp + 2];
  std::istringstream fields(text.substr(rp + 2));
  std::string f;
  unsigned long long ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i)
    if (i >= 14) ticks += std::stoull(f);
  return static_cast<int64_t>(ticks * 1000000ULL / static_cast<unsigned long long>(sysconf(_SC_CLK_TCK)));
}

// Stops or continues a child, and waits until the host shows it so.
bool hold(pid_t pid, bool stop) {
  if (kill(pid, stop ? SIGSTOP : SIGCONT) != 0) return false;
  for (int i = 0; i < 1000; ++i) {
    char state = 0;
    if (stat_us(pid, &state) >= 0 && (state == 'T') == stop) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A child that works all the time and moves between the two CPUs at every
// kind of point a move can come at: between two samples; between the two
// collectors' readings of one sample, the one it leaves reading first or
// last; between their readings of a dump. Over the intervals, the records
// the two collectors hand on hold all the time it used from the first
// dump's readings to the last's, each span once: it is stopped at both, so
// that they read the same time as this test. Each interval's records are
// one row of the process as a client gets it (the history's key: its first
// CPU, PIN, name, creation time), neither new nor gone, with samples and an
// elapsed time, its busy time within the interval's time.
TEST_F(CollectorStartStop, AProcessMovedBetweenCpusHasAllItsTimeInTheIntervalsRecordsOnce) {
  if (!two_cpus(true)) GTEST_SKIP() << "this test may run on fewer than two of the node's CPUs";
  const int32_t pin = worker_read_in_a();
  ASSERT_GE(pin, 0);
  const pid_t child = worker->pid;
  const int64_t tick = 1000000 / sysconf(_SC_CLK_TCK);
  // The steps: a reading of A's or B's collector (upper case: with the
  // interval's dump), a move to A's or B's core ('>' then the CPU), a
  // sample's wait ('.').
  const char* intervals[] = {
      // Moved between A's reading and B's: B places it first, A finds it away.
      "ab. a>bb. ab. AB",
      // Back to A, to B again while B's record of it is away; A finds it away
      // at the dump.
      "b>aa. ba. a>bb. BA",
      // B finds it away at the dump's reading.
      "ba. b>aa. AB",
      // Moved between the dump's two readings.
      "ab. A>bB",
      // A finds it away with its record emptied at the dump; B reads before a
      // move to its core, A after.
      "ba. b>aa. ab. b>ba. AB",
  };
  struct PART {
    std::vector<uint8_t> rec;
    char cpu;
  };
  auto read = [&](char step, std::vector<PART>& parts) {
    COLLECTOR& c = step == 'a' || step == 'A' ? ca : cb;
    for (const SENT& s : c.pass(false, t0, pin, std::isupper(static_cast<unsigned char>(step)) != 0))
      if (!s.raw) parts.push_back({s.rec, static_cast<char>(std::tolower(static_cast<unsigned char>(step)))});
  };
  // The first dump's readings, the child stopped: what they hand on is the
  // interval's before.
  ASSERT_TRUE(hold(child, true));
  int64_t dump_from = PLAT_REAL_MONO_US();
  std::vector<PART> ignored;
  read('A', ignored);
  read('B', ignored);
  const int64_t first = stat_us(child);
  ASSERT_TRUE(hold(child, false));
  int64_t counted = 0;
  for (size_t n = 0; n < std::size(intervals); ++n) {
    std::vector<PART> parts;
    const std::string steps = intervals[n];
    // The interval's records count from the last dump's readings to this one's.
    const int64_t from = dump_from;
    for (size_t i = 0; i < steps.size(); ++i) {
      const char step = steps[i];
      if (step == '>') {
        const int to = steps[++i] == 'a' ? a : b;
        ASSERT_TRUE(pin_to(child, to));
        ASSERT_TRUE(runs_in(child, static_cast<int16_t>(to)));
      } else if (step == '.') {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } else if (step != ' ') {
        if (steps.find_first_of("AB") == i) {
          // The last interval ends with the child stopped.
          if (n + 1 == std::size(intervals)) {
            ASSERT_TRUE(hold(child, true));
          }
          dump_from = PLAT_REAL_MONO_US();
        }
        read(step, parts);
      }
    }
    const int64_t window = PLAT_REAL_MONO_US() - from;
    // One row of the process, as the history joins the parts of one interval.
    ASSERT_FALSE(parts.empty()) << "interval " << n << ": no record of a child that worked all along";
    int64_t busy = 0, elapsed = 0, samples = 0;
    std::string seen;
    for (const PART& part : parts) {
      const uint8_t* r = part.rec.data();
      EXPECT_EQ(std::vector<uint8_t>(r + HP_NAME, r + HP_FLAGS),
                std::vector<uint8_t>(parts[0].rec.data() + HP_NAME, parts[0].rec.data() + HP_FLAGS))
          << "interval " << n << ": one key";
      EXPECT_EQ(be_get_i64(r, HP_CREATION_TIME), be_get_i64(parts[0].rec.data(), HP_CREATION_TIME));
      EXPECT_EQ(be_get_i16(r, HP_CPU), a) << "the CPU of its first placing";
      EXPECT_EQ(be_get_u16(r, HP_FLAGS) & (HPF_NEW | HPF_GONE | HPF_STARTED | HPF_STOPPED), 0)
          << std::hex << be_get_u16(r, HP_FLAGS);
      busy += be_get_i64(r, HP_BUSY);
      elapsed += be_get_i64(r, HP_ELAPSED);
      samples += be_get_i32(r, HP_SAMPLE_COUNT);
      seen += std::string(" ") + part.cpu + ":" + std::to_string(be_get_i64(r, HP_BUSY));
    }
    EXPECT_LE(busy, window + 2 * tick) << "interval " << n << ":" << seen << " us in " << window << " us";
    EXPECT_GT(elapsed, 0) << "interval " << n << ":" << seen;
    EXPECT_GT(samples, 0) << "interval " << n << ":" << seen;
    counted += busy;
  }
  const int64_t used = stat_us(child) - first;
  EXPECT_NEAR(counted, used, tick) << "counted " << counted << " us of the " << used << " us the child used";
  ASSERT_TRUE(hold(child, false));
}

// A platform process is on the host before its start-up registers it (and
// its name) in the node: a collector that read it first then knows it by no
// name. Once it is registered, its record takes its name and item kind and
// goes out, and the item lists take it in though it is no longer new.
TEST_F(CollectorStartStop, AProcessNamedAfterItsFirstReadingGetsItsNameAndItsItemList) {
  TestNode node("BACKEND cpu real\nBACKEND process real\nSET OSS-NAME-SERVERS $ZPNT\n");
  const std::vector<int> cores = node_cores(1);
  if (cores.empty()) GTEST_SKIP() << "this test runs on none of the node's CPUs";
  const int a = cores[0];
  COLLECTOR ca(static_cast<int16_t>(a));
  const int64_t t0 = JULIANTIMESTAMP(0);
  ca.pass(true, t0, -1);

  CHILD kid(a, 0);
  const pid_t child = kid.pid;
  ASSERT_GT(child, 0);
  ASSERT_TRUE(runs_in(child, static_cast<int16_t>(a)));
  const int32_t pin = PI_PIN_OF_PID(child);
  ASSERT_LT(pin, 65535);
  ca.pass(false, t0, pin);
  ASSERT_EQ(ca.records.count(pin), 1u);
  const uint8_t* rec = ca.records.at(pin).rec;
  ASSERT_EQ(be_get_i16(rec, PR_NAME_LEN), 0) << "not registered yet";
  ca.pass(false, t0, pin);
  UT_ITEM_RESET();
  COLLECTOR_ITEM_UPDATE(rec);
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 0);

  // Its start-up registers it under its name.
  PLAT_PROC_REC r;
  r.name = "$ZPNT";
  r.cpu = static_cast<int16_t>(a);
  r.pin = pin;
  r.pid = child;
  r.start = PLAT_PROC_START_TIME(child);
  r.priority = 150;
  ::mkdir((PLAT_PROC_DIR() + "/reg").c_str(), 0755);
  ASSERT_EQ(PLAT_PROC_WRITE(r), 0);
  for (int i = 0; i < 1000 && PLAT_PROC_REGISTERED_CPU(child) < 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(PLAT_PROC_REGISTERED_CPU(child), 0);
  ca.pass(false, t0, pin);
  rec = ca.records.at(pin).rec;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rec + PR_NAME),
                        static_cast<size_t>(std::max<int16_t>(0, be_get_i16(rec, PR_NAME_LEN)))),
            "$ZPNT");
  EXPECT_EQ(be_get_i16(rec, PR_ITEM_KIND), UT_ITEM_KIND_OSSNS);
  const uint16_t f = be_get_u16(rec, PR_FLAGS);
  EXPECT_EQ(f & (PRF_SEND | PRF_NEW), PRF_SEND) << std::hex << f;
  COLLECTOR_ITEM_UPDATE(rec);
  EXPECT_EQ(UT_ITEM_COUNT(UT_ITEM_KIND_OSSNS, 0), 1);
  UT_ITEM_RESET();
}

// Registers a child of the test as a named process of the node whose creator
// is mom (no creator when null).
PLAT_PROC_REC register_named(pid_t pid, const char* name, int16_t cpu, const PLAT_PROC_REC* mom) {
  PLAT_PROC_REC r;
  r.name = name;
  r.cpu = cpu;
  r.pin = pid;
  r.pid = pid;
  r.start = PLAT_PROC_START_TIME(pid);
  r.program = "$SYSTEM.SYSTEM.TESTKID";
  if (mom != nullptr) PLAT_PROC_HANDLE_OF(*mom, r.mom);
  EXPECT_EQ(PLAT_PROC_WRITE(r), 0);
  return r;
}

std::string ancestor_of(const COLLECTOR& c, int32_t pin) {
  auto it = c.records.find(pin);
  if (it == c.records.end()) return "(no record)";
  const uint8_t* rec = it->second.rec;
  return std::string(reinterpret_cast<const char*>(rec + PR_ANCESTOR),
                     static_cast<size_t>(std::max<int16_t>(be_get_i16(rec, PR_ANCESTOR_LEN), 0)));
}

// The ancestor of a named process is what the registry says when a
// collector places it, also when another collector of the same program
// placed it before and the registry has changed since.
TEST_F(CollectorStartStop, ANamedProcessMovedToAnotherCpuHasTheAncestorTheRegistryNowNames) {
  if (!two_cpus(false)) GTEST_SKIP() << "this test may run on fewer than two of the node's CPUs";
  std::filesystem::create_directories(PLAT_PROC_DIR() + "/reg");

  CHILD first(-1, 100000), second(-1, 100000), kid(a, 1000);
  ASSERT_GT(first.pid, 0);
  ASSERT_GT(second.pid, 0);
  ASSERT_GT(kid.pid, 0);
  const PLAT_PROC_REC x = register_named(first.pid, "$ZANX", static_cast<int16_t>(a), nullptr);
  const PLAT_PROC_REC y = register_named(second.pid, "$ZANY", static_cast<int16_t>(a), nullptr);
  register_named(kid.pid, "$ZKID", static_cast<int16_t>(a), &x);
  ASSERT_TRUE(runs_in(kid.pid, static_cast<int16_t>(a)));
  const int32_t pin = PI_PIN_OF_PID(kid.pid);
  ASSERT_EQ(pin, kid.pid);
  // Past the registry's last change by more than its times can blur.
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  ca.pass(true, t0, -1);
  cb.pass(true, t0, -1);
  EXPECT_NE(ancestor_of(ca, pin).find("$ZANX"), std::string::npos) << ancestor_of(ca, pin);

  // Its creator is another process now; then it moves to B.
  register_named(kid.pid, "$ZKID", static_cast<int16_t>(a), &y);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  ASSERT_TRUE(pin_to(kid.pid, b));
  ASSERT_TRUE(runs_in(kid.pid, static_cast<int16_t>(b)));
  cb.pass(false, t0, pin);
  EXPECT_NE(ancestor_of(cb, pin).find("$ZANY"), std::string::npos) << ancestor_of(cb, pin);
}

}  // namespace
