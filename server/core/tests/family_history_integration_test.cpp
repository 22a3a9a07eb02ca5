// The history write road of the real family: HST01DB's CPU records against
// the figures the main process reported for the same interval, the batching
// queue with history off, a killed history writer, and the kinds of history
// record the family makes. Runs alone (the collectors sample the host).
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>
#include <ctime>

#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

#include "core/tests/family_fixture.h"
#include "history/hs_db.h"
#include "history/hs_records.h"
#include "wire/wire_header.h"

using namespace familytest;

namespace {

// The 14-digit GMT start of the window of window_s seconds that holds t.
std::string window_start(int64_t t, int64_t window_s) {
  char start[16];
  std::time_t w = static_cast<std::time_t>(t - t % window_s);
  std::strftime(start, sizeof start, "%Y%m%d%H%M%S", std::gmtime(&w));
  return start;
}

// Samples per CPU and the busy time of a level's CPU records (as read from
// its file), by interval (or, with window_s, by the window of window_s
// seconds they fall in).
struct CPU_SUMS {
  std::map<std::string, std::map<int, int64_t>> samples;
  std::map<std::string, int64_t> busy;
};
CPU_SUMS cpu_sums(const std::vector<KS_RECORD>& records, int64_t window_s = 0) {
  CPU_SUMS out;
  for (const KS_RECORD& r : records) {
    if (kind_of(r) != HK_CPU) continue;
    std::string at = window_s > 0 ? window_start(seconds_of(interval_of(r)), window_s) : interval_of(r);
    for (const std::vector<uint8_t>& e : entities_of(r)) {
      out.samples[at][be_get_i16(e.data(), HC_CPU)] += be_get_i32(e.data(), HC_SAMPLE_COUNT);
      out.busy[at] += be_get_i64(e.data(), HC_BUSY);
    }
  }
  return out;
}

// Each consolidated interval holds the sums of the source records of its
// window, CPU by CPU.
void expect_sums_of_their_windows(const CPU_SUMS& consolidated, const CPU_SUMS& source) {
  for (auto& [start, per_cpu] : consolidated.samples) {
    SCOPED_TRACE(start);
    auto s = source.samples.find(start);
    ASSERT_NE(s, source.samples.end());
    EXPECT_EQ(per_cpu, s->second);
    EXPECT_EQ(consolidated.busy.at(start), source.busy.at(start));
  }
}

// Of every kind, each interval's records run 1, 2, ... and only the last
// carries the last-record flag: every interval is there once and whole.
// The newest interval of a kind may be the one a round is writing now: it
// is not checked. Returns the interval starts by kind, the newest included.
std::map<int, std::set<std::string>> expect_whole_intervals(const std::vector<KS_RECORD>& records) {
  std::map<std::pair<int, std::string>, std::vector<uint16_t>> flags;  // (kind, interval) -> flags by sequence
  std::map<int, std::string> newest;
  for (const KS_RECORD& r : records) {
    if (kind_of(r) <= 0 || r.data.size() < static_cast<size_t>(HX_DATA)) continue;
    std::vector<uint16_t>& f = flags[{kind_of(r), interval_of(r)}];
    EXPECT_EQ(be_get_i16(r.data.data(), HX_SEQUENCE), static_cast<int16_t>(f.size() + 1))
        << "kind " << kind_of(r) << " interval " << interval_of(r);
    f.push_back(be_get_u16(r.data.data(), HX_RECORD_FLAGS));
    newest[kind_of(r)] = std::max(newest[kind_of(r)], interval_of(r));
  }
  std::map<int, std::set<std::string>> out;
  for (auto& [at, f] : flags) {
    out[at.first].insert(at.second);
    if (at.second == newest[at.first]) continue;
    SCOPED_TRACE("kind " + std::to_string(at.first) + " interval " + at.second);
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(f[i] & HX_FLAG_LAST, i + 1 == f.size() ? HX_FLAG_LAST : 0);
  }
  return out;
}

// The newest interval start of one kind of record in a history level ("" when
// it has none), from a dump of that kind's records alone: of a level that
// holds days of records, the kinds after it are not read.
std::string newest_interval_of_kind(const TestProcNode& node, const std::string& file, int kind) {
  char key[8];
  std::snprintf(key, sizeof key, "%04x", kind);
  std::string out;
  node.run(std::string("'") + KAVO_KSFILE_PATH + "' dump '" + file + "' --key " + key + " --generic 2", &out);
  std::string newest;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t at = line.find(" key");
    if (line.rfind("record ", 0) != 0 || at == std::string::npos) continue;
    KS_RECORD r;
    hex_bytes(line.data() + at + 4, line.data() + line.size(), line.size(), r.key);
    if (kind_of(r) == kind) newest = std::max(newest, interval_of(r));
  }
  return newest;
}

// What 202 showed of one CPU's sample.
struct CPU_SAMPLE {
  int busy, interrupt, idle;
  long created, deleted;
};

// The writer: the family process that holds HST01DB open.
pid_t history_writer(const std::map<pid_t, std::string>& family, const std::string& path) {
  for (auto& [pid, name] : family) {
    std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    for (int fd = 0; fd < 256; ++fd) {
      char buf[512];
      ssize_t n = readlink((dir + "/" + std::to_string(fd)).c_str(), buf, sizeof buf);
      if (n > 0 && std::string(buf, static_cast<size_t>(n)).rfind(path, 0) == 0) return pid;
    }
  }
  return -1;
}

const std::string kHistoryFile = "hst01db $DATA.HIST.HST01DB\n";
// 10-second history intervals: a record every 10 s of the node clock.
const std::string kHistoryOn = kHistoryFile + "history-dump-hst01db 10\n";

TEST_F(FamilyRun, HistoryCpuRecordsHoldTheFiguresTheMainProcessReported) {
  // Sampling intervals as long as the history intervals (10 s, the least a
  // history interval may be): a record of one sample per interval, every
  // 1.25 s at eight times the speed.
  start(kHistoryOn + "interval 10\n", 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::string sys = ask(request(201, std::string(40, ' ')));
  ASSERT_EQ(sys.size(), 786u);
  // Local civil time minus GMT, as the server reports it.
  int64_t offset = (std::atoi(sys.substr(603, 2).c_str()) * 3600 + std::atoi(sys.substr(605, 2).c_str()) * 60) *
                   (sys[602] == '-' ? -1 : 1);

  // A record of interval [S, S + 10) holds the sample taken at its end,
  // which the main process showed with a sample time in [S + 10, S + 15): the
  // batching task files a record under the interval whose end is nearest.
  // Both divide the same CPU times by the same interval: the figures are
  // equal. Each record's entity with the sample it matches, by the
  // samples shown so far.
  std::map<std::pair<int, int64_t>, CPU_SAMPLE> shown;
  struct MATCH {
    std::string interval;
    std::vector<uint8_t> entity;
    CPU_SAMPLE sample;
  };
  auto matches = [&] {
    std::vector<MATCH> out;
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
      if (kind_of(r) != HK_CPU) continue;
      int64_t s = seconds_of(interval_of(r));
      for (const std::vector<uint8_t>& e : entities_of(r)) {
        if (e.size() != static_cast<size_t>(HR_CPU_LENGTH) || be_get_i32(e.data(), HC_SAMPLE_COUNT) != 1) continue;
        int cpu = be_get_i16(e.data(), HC_CPU);
        for (int64_t t = s + 10; t < s + 15; ++t) {
          auto it = shown.find({cpu, t});
          if (it == shown.end()) continue;
          out.push_back({interval_of(r), e, it->second});
          break;
        }
      }
    }
    return out;
  };
  // Every sample of every CPU as 202 showed it, by CPU and GMT sample time,
  // until the file holds a record of each CPU that matches one (it is read
  // every few intervals: a reader polling it often holds the writer up).
  std::vector<MATCH> matched;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  auto next_read = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(real_s(60) * 1000));
  while (std::chrono::steady_clock::now() < until && static_cast<int>(matched.size()) < 2 * cpus) {
    for (int c = 0; c < cpus; ++c) {
      std::string r = cpu_row(c);
      if (r.size() != 1986 || r[243] != '1') continue;
      int64_t t = seconds_of(r.substr(1942, 14));
      if (t < 0) continue;
      shown[{c, t - offset}] = CPU_SAMPLE{std::atoi(r.substr(252, 3).c_str()), std::atoi(r.substr(255, 3).c_str()),
                                          std::atoi(r.substr(258, 3).c_str()), std::atol(r.substr(1455, 10).c_str()),
                                          std::atol(r.substr(1465, 10).c_str())};
    }
    if (std::chrono::steady_clock::now() >= next_read) {
      matched = matches();
      next_read = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(real_s(20) * 1000));
    }
    sleep_s(0.2);
  }
  for (const MATCH& m : matched) {
    const std::vector<uint8_t>& e = m.entity;
    int64_t elapsed = be_get_i64(e.data(), HC_ELAPSED);
    ASSERT_GT(elapsed, 0);
    SCOPED_TRACE("CPU " + std::to_string(be_get_i16(e.data(), HC_CPU)) + " interval " + m.interval);
    auto pct = [&](int at) { return static_cast<int>(be_get_i64(e.data(), at) * 100 / elapsed); };
    EXPECT_EQ(pct(HC_BUSY), m.sample.busy);
    EXPECT_EQ(pct(HC_INTERRUPT), m.sample.interrupt);
    EXPECT_EQ(pct(HC_IDLE), m.sample.idle);
    EXPECT_EQ(be_get_i64(e.data(), HC_PROCESSES_CREATED), m.sample.created);
    EXPECT_EQ(be_get_i64(e.data(), HC_PROCESSES_DELETED), m.sample.deleted);
  }
  EXPECT_GE(static_cast<int>(matched.size()), cpus) << "CPU records matched to a sample the main process showed";
}

// The batching task's line of the main process's task page: its queue now,
// its high-water mark and its depth; false when the page has no such task.
bool history_queue(FamilyRun& f, long* now, long* high, long* depth) {
  for (int16_t first = 0; first < 120; first = static_cast<int16_t>(first + 6)) {
    std::string p = f.page("$KAVO", 41, first);
    if (p.size() < 1504) return false;
    for (int k = 5; k < 18; ++k) {
      if (FamilyRun::page_line(p, k).find("TASK_COLLECTOR_HISTORY") == std::string::npos) continue;
      std::string l2 = FamilyRun::page_line(p, k + 1);
      *now = std::atol(l2.substr(55, 6).c_str());
      *high = std::atol(l2.substr(62, 6).c_str());
      *depth = std::atol(l2.substr(70, 6).c_str());
      return true;
    }
  }
  return false;
}

TEST_F(FamilyRun, HistoryOffTheBatchingQueueStaysDrained) {
  start("", 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  long now = -1, high = -1, depth = -1;
  ASSERT_TRUE(history_queue(*this, &now, &high, &depth)) << page_line(page("$KAVO", 41), 5);
  EXPECT_EQ(depth, 4000);
  // Twenty intervals (5 s of the node clock, 0.625 s here) of every process
  // start and stop of the host going through the queue: it is empty or
  // nearly so at every look, it never came near its depth, and the server
  // still answers with every CPU collecting.
  long first_high = high, most = now;
  for (int i = 0; i < 20; ++i) {
    sleep_s(real_s(5));
    ASSERT_TRUE(history_queue(*this, &now, &high, &depth));
    most = std::max(most, now);
  }
  EXPECT_LE(most, 50) << "queue at a look";
  EXPECT_LT(high, 1000) << "high-water mark (after start-up " << first_high << ")";
  for (int c = 0; c < cpus; ++c) {
    std::string r = cpu_row(c);
    ASSERT_EQ(r.size(), 1986u);
    EXPECT_EQ(r[243], '1') << "CPU " << c;
  }
}

// One CPU's entity in an interval of HST01DB: its samples, the time they
// cover and whether it came in a record of its own, apart from the burst
// that holds the interval's other CPUs.
struct CPU_ENTRY {
  int32_t samples;
  int64_t elapsed;
  bool apart;
};
using CPU_ENTRIES = std::map<std::string, std::map<int, CPU_ENTRY>>;
CPU_ENTRIES cpu_entries(const std::vector<KS_RECORD>& records) {
  struct ONE {
    int cpu;
    int32_t samples;
    int64_t elapsed;
  };
  std::map<std::string, std::map<int, std::vector<ONE>>> by_record;  // interval -> sequence -> entities
  for (const KS_RECORD& r : records) {
    if (kind_of(r) != HK_CPU || r.data.size() < static_cast<size_t>(HX_DATA)) continue;
    std::vector<ONE>& v = by_record[interval_of(r)][be_get_i16(r.data.data(), HX_SEQUENCE)];
    for (const std::vector<uint8_t>& e : entities_of(r))
      if (e.size() >= static_cast<size_t>(HC_ELAPSED + 8))
        v.push_back({be_get_i16(e.data(), HC_CPU), be_get_i32(e.data(), HC_SAMPLE_COUNT),
                     be_get_i64(e.data(), HC_ELAPSED)});
  }
  CPU_ENTRIES out;
  for (auto& [at, records] : by_record) {
    size_t most = 0;
    for (auto& [seq, v] : records) most = std::max(most, v.size());
    bool burst_seen = false;
    for (auto& [seq, v] : records) {
      bool burst = !burst_seen && v.size() == most;
      burst_seen = burst_seen || burst;
      for (const ONE& o : v) out[at][o.cpu] = CPU_ENTRY{o.samples, o.elapsed, !burst};
    }
  }
  return out;
}

// Whether a CPU's entity is off its interval's schedule, by the figures of
// the interval's other CPUs: it came apart from their burst, counts other
// samples than most of them, or covers a span a quarter longer or shorter.
bool off_schedule(const std::map<int, CPU_ENTRY>& interval, int cpu) {
  std::vector<int32_t> samples;
  std::vector<int64_t> elapsed;
  for (auto& [c, e] : interval) samples.push_back(e.samples), elapsed.push_back(e.elapsed);
  std::sort(samples.begin(), samples.end());
  std::sort(elapsed.begin(), elapsed.end());
  const CPU_ENTRY& e = interval.at(cpu);
  const int64_t usual = elapsed[elapsed.size() / 2];
  return e.apart || e.samples != samples[samples.size() / 2] || 4 * std::abs(e.elapsed - usual) > usual;
}

// A collector that could not sample or send at an interval's end (a busy
// host, its CPU taken by others) delivers its record more than half an
// interval late: the batching task files it under the next interval, and
// this one goes without that CPU. The CPU's own records show it: its
// nearest entity on one side of the missing ones is off its interval's
// schedule. A CPU missing beside records on schedule was lost on the write
// road.
bool delivered_late(const CPU_ENTRIES& h, const std::string& at, int cpu) {
  auto it = h.find(at);
  if (it == h.end()) return false;
  for (auto before = std::make_reverse_iterator(it); before != h.rend(); ++before) {
    if (before->second.count(cpu) == 0) continue;
    if (off_schedule(before->second, cpu)) return true;
    break;
  }
  for (auto after = std::next(it); after != h.end(); ++after)
    if (after->second.count(cpu) != 0) return off_schedule(after->second, cpu);
  return false;
}

// The first interval that holds a record of every CPU ("" for none). The
// intervals before it are the family's start: the main process keeps
// history records from its first interval tick on, which falls in the
// collectors' burst of that interval (some of its records come before it),
// and a collector on a busy CPU may send its first record an interval or
// more after the others.
std::string first_with_every_cpu(const std::map<std::string, std::map<int, int>>& h, int cpus) {
  for (auto& [start, by_cpu] : h)
    if (static_cast<int>(by_cpu.size()) >= cpus) return start;
  return "";
}

// Every interval from first to last holds every CPU's record once; the
// intervals without a record of every CPU are counted in *incomplete. With
// the entries of the same file, a CPU missing where its own records show
// that its collector delivered late (see delivered_late) goes into *late
// instead; an interval without any record always counts.
void expect_each_cpu_once(const std::map<std::string, std::map<int, int>>& h, const std::string& first,
                          const std::string& last, int cpus, int64_t interval_s, int64_t* incomplete,
                          std::string* which = nullptr, const CPU_ENTRIES* entries = nullptr,
                          std::string* late = nullptr) {
  *incomplete = 0;
  int64_t previous = -1;
  for (auto& [start, by_cpu] : h) {
    if (start < first || start > last) continue;
    for (auto& [cpu, n] : by_cpu) EXPECT_EQ(n, 1) << "CPU " << cpu << " in interval " << start;
    int lost = 0;
    for (int cpu = 0; cpu < cpus; ++cpu) {
      if (by_cpu.count(cpu) != 0) continue;
      if (entries != nullptr && late != nullptr && delivered_late(*entries, start, cpu))
        *late += " " + start + " (CPU " + std::to_string(cpu) + ")";
      else
        ++lost;
    }
    if (lost > 0) {
      ++*incomplete;
      if (which != nullptr) *which += " " + start + " (" + std::to_string(by_cpu.size()) + " CPUs)";
    }
    int64_t t = seconds_of(start);
    if (previous >= 0 && (t - previous) / interval_s > 1) {
      *incomplete += (t - previous) / interval_s - 1;
      if (which != nullptr) *which += " gap before " + start;
    }
    previous = t;
  }
}

TEST_F(FamilyRun, AKilledHistoryWriterLosesNoInterval) {
  // 20-second intervals of samples and of history on a node clock sixteen
  // times as fast: one of each every 1.25 s, a writer's restart 15 s after
  // its death in 1. The writer runs at a priority of its own: the delete
  // and consolidation servers open the same file and are released when idle.
  constexpr long kWriterPriority = 98;
  constexpr int64_t kIntervalS = 20;
  start(kHistoryFile + "history-dump-hst01db 20\ninterval 20\npriority-db-hst01db 98\npriority-db-hst01db-del 60\n"
                       "priority-db-hstxxdb-con 60\n",
        16);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  const std::string path = node.root() + "/vol/DATA/HIST/HST01DB";
  pid_t writer = -1;
  for (int i = 0; i < 120 && writer < 0; ++i) {
    writer = history_writer(family(kWriterPriority), path);
    if (writer < 0) sleep_s(0.5);
  }
  ASSERT_GT(writer, 0) << "no family process holds " << path;
  // A few records, and one interval with every CPU's before the first kill.
  sleep_s(4);
  std::map<std::string, std::map<int, int>> before = cpu_entities(node);
  for (int i = 0; i < 120 && first_with_every_cpu(before, cpus).empty(); ++i) {
    sleep_s(0.5);
    before = cpu_entities(node);
  }
  const std::string first = first_with_every_cpu(before, cpus);
  ASSERT_FALSE(first.empty()) << "no interval with every CPU's record before the kills";
  // Ten times: kill -9 of the writer at a random moment of an interval;
  // process control starts a new one when the next record comes (15 s of
  // the node clock later) and sends it what waited.
  std::srand(static_cast<unsigned>(getpid()));
  constexpr int kKills = 10;
  for (int k = 0; k < kKills; ++k) {
    sleep_s(static_cast<double>(std::rand() % 1250) / 1000);
    ASSERT_EQ(kill(writer, SIGKILL), 0) << "kill " << k;
    pid_t again = -1;
    for (int i = 0; i < 240 && (again < 0 || again == writer); ++i) {
      sleep_s(0.25);
      again = history_writer(family(kWriterPriority), path);
    }
    ASSERT_GT(again, 0) << "no writer after kill " << k;
    ASSERT_NE(again, writer);
    writer = again;
  }
  sleep_s(4);  // the last intervals reach the file
  std::string out;
  EXPECT_EQ(node.run(std::string("'") + KAVO_KSFILE_PATH + "' check '$DATA.HIST.HST01DB'", &out), 0) << out;
  const std::vector<KS_RECORD> records = ks_records(node, "$DATA.HIST.HST01DB");
  std::map<std::string, std::map<int, int>> after = cpu_entities(records);
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.rbegin()->first, before.rbegin()->first);
  // From the first interval with every CPU's record on, every CPU once in
  // every interval: the record a writer dies with stays queued in the main
  // process and goes again to the next writer (the last interval may still
  // be on its way). A collector that could not sample at an interval's end
  // sends the interval in its next record.
  ASSERT_GE(after.size(), 2u);
  int64_t incomplete = 0;
  std::string which, late;
  const CPU_ENTRIES entries = cpu_entries(records);
  expect_each_cpu_once(after, first, std::prev(after.end(), 2)->first, cpus, kIntervalS, &incomplete, &which,
                       &entries, &late);
  EXPECT_EQ(incomplete, 0) << "intervals missing a CPU after " << kKills << " kills:" << which
                           << "; delivered late by their collectors:" << late;
  if (!late.empty()) std::cout << "CPU records delivered late by their collectors:" << late << "\n";
}

TEST_F(FamilyRun, AFullHistoryVolumeLosesNoInterval) {
  // $DATA.HIST on a small tmpfs of the test's own (needs root), filled for
  // a dozen history intervals and freed again.
  const std::string vol = node.root() + "/vol/DATA/HIST";
  std::filesystem::create_directories(vol);
  if (geteuid() != 0 || ::mount("kavo-hist", vol.c_str(), "tmpfs", 0, "size=48m") != 0)
    GTEST_SKIP() << "a tmpfs of the test's own needs root";
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{vol};
  constexpr int64_t kIntervalS = 10;
  start(kHistoryFile + "history-dump-hst01db 10\n", 8);  // an interval every 1.25 s
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::map<std::string, std::map<int, int>> before = cpu_entities(node);
  for (int i = 0; i < 240 && first_with_every_cpu(before, cpus).empty(); ++i) {
    sleep_s(0.5);
    before = cpu_entities(node);
  }
  const std::string first = first_with_every_cpu(before, cpus);
  ASSERT_FALSE(first.empty()) << "no interval with every CPU's record before the fill";
  // No byte left: what the writer could not write waits in its memory.
  const std::string filler = vol + "/FILLER";
  {
    std::ofstream out(filler, std::ios::binary);
    std::vector<char> block(65536, 'x');
    while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) out.flush();
  }
  {
    std::ofstream tail(filler + "2", std::ios::binary);
    for (int i = 0; i < 65536 && tail.put('x'); ++i) tail.flush();
  }
  const std::string held = "History writes held in memory - no space on the volume  {File = $DATA.HIST.HST01DB  Err = 43}";
  for (int i = 0; i < 240 && slurp(home).find(held) == std::string::npos; ++i) sleep_s(0.5);
  ASSERT_NE(slurp(home).find(held), std::string::npos) << slurp(home);
  sleep_s(real_s(12 * kIntervalS));
  std::filesystem::remove(filler);
  std::filesystem::remove(filler + "2");
  // The next interval's record brings the held ones.
  const std::string caught = "History caught up - ";
  for (int i = 0; i < 240 && slurp(home).find(caught) == std::string::npos; ++i) sleep_s(0.5);
  const std::string text = slurp(home);
  ASSERT_NE(text.find(caught), std::string::npos) << text;
  EXPECT_NE(text.find(", 0 dropped  {File = $DATA.HIST.HST01DB}"), std::string::npos) << text;
  EXPECT_EQ(text.find("RECORD DROPPED"), std::string::npos) << text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find("History") != std::string::npos) std::cout << line << "\n";
  sleep_s(real_s(3 * kIntervalS));
  std::string out;
  EXPECT_EQ(node.run(std::string("'") + KAVO_KSFILE_PATH + "' check '$DATA.HIST.HST01DB'", &out), 0) << out;
  const std::vector<KS_RECORD> records = ks_records(node, "$DATA.HIST.HST01DB");
  std::map<std::string, std::map<int, int>> after = cpu_entities(records);
  ASSERT_GE(after.size(), 2u);
  // From the first interval with every CPU's record on, every CPU once in
  // every interval, the full volume's included (the newest may be on its way).
  int64_t incomplete = 0;
  std::string which, late;
  const CPU_ENTRIES entries = cpu_entries(records);
  expect_each_cpu_once(after, first, std::prev(after.end(), 2)->first, cpus, kIntervalS, &incomplete, &which,
                       &entries, &late);
  EXPECT_EQ(incomplete, 0) << "intervals missing a CPU:" << which << "; delivered late by their collectors:" << late;
  EXPECT_GE(seconds_of(std::prev(after.end(), 2)->first) - seconds_of(first), 15 * kIntervalS);
}

TEST_F(FamilyRun, AfterATakeoverEveryIntervalHoldsItsCpuRecordsOnce) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  // 30-second history intervals (3.75 s at eight times the speed), samples
  // every 10 s.
  start(kHistoryFile + "history-dump-hst01db 30\ninterval 10\n", 8, "--cpu 0 --param 'BACKUPCPU=1'");
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  int16_t p[10], b[10];
  bool paired = false;
  for (int i = 0; i < 200 && !paired; ++i) {
    paired = PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p, b, "$KAVO", 5) <= 4 && b[0] != -1;
    if (!paired) sleep_s(0.1);
  }
  ASSERT_TRUE(paired) << "no backup";
  pid_t primary = static_cast<pid_t>((static_cast<uint32_t>(static_cast<uint16_t>(p[3])) << 16) |
                                     static_cast<uint16_t>(p[4]));
  pid_t backup = static_cast<pid_t>((static_cast<uint32_t>(static_cast<uint16_t>(b[3])) << 16) |
                                    static_cast<uint16_t>(b[4]));
  // Two intervals written, the first of them with every CPU's record, then
  // the kill early in the next one.
  std::map<std::string, std::map<int, int>> h;
  std::string first;
  for (int i = 0; i < 120 && (first.empty() || h.rbegin()->first == first); ++i) {
    sleep_s(1);
    h = cpu_entities(node);
    first = first_with_every_cpu(h, cpus);
  }
  ASSERT_FALSE(first.empty()) << "no interval with every CPU's record before the takeover";
  ASSERT_GT(h.rbegin()->first, first);
  std::set<pid_t> old;
  for (pid_t pid : TEST_NODE_PIDS(node.root()))
    if (pid != backup) old.insert(pid);
  ASSERT_EQ(kill(primary, SIGKILL), 0);
  // No process of the old primary is left on its own: its children of
  // process control are the new primary's (it adopted them), the others
  // end with it. A process of no record of its own (a helper a child forked)
  // goes with its parent.
  auto parent_of = [](pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string st;
    std::getline(stat, st);
    size_t close = st.rfind(')');
    return close == std::string::npos ? pid_t{-1} : static_cast<pid_t>(std::atol(st.c_str() + close + 4));
  };
  auto orphaned = [&](pid_t pid) {
    PLAT_PROC_REC r;
    if (kill(pid, 0) != 0) return false;
    if (!PLAT_PROC_FIND_PID(pid, &r) && !PLAT_PROC_FIND_PID(parent_of(pid), &r)) return true;
    return PROCESSHANDLE_COMPARE_(r.mom, p) == 2 || r.pid == primary;
  };
  size_t orphans = old.size();
  std::string which;
  for (int i = 0; i < 100 && orphans > 0; ++i) {
    sleep_s(0.1);
    orphans = 0;
    which.clear();
    for (pid_t pid : old) {
      if (!orphaned(pid)) continue;
      ++orphans;
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string st;
      std::getline(stat, st);
      which += "\n" + st;
    }
  }
  EXPECT_EQ(orphans, 0u) << "processes of the old primary neither adopted nor ended:" << which;
  // Two minutes of the node clock after the kill.
  sleep_s(real_s(120) + 3);
  std::string out;
  EXPECT_EQ(node.run(std::string("'") + KAVO_KSFILE_PATH + "' check '$DATA.HIST.HST01DB'", &out), 0) << out;
  const std::vector<KS_RECORD> records = ks_records(node, "$DATA.HIST.HST01DB");
  h = cpu_entities(records);
  ASSERT_FALSE(h.empty());
  int64_t span = seconds_of(h.rbegin()->first) - seconds_of(first);
  EXPECT_GE(span, 120) << "intervals written after the takeover";
  // Every interval from the first to the one before the newest: each CPU's
  // collector sends its own record, and the newest interval's may still be
  // on their way when the file is read.
  ASSERT_GE(h.size(), 2u);
  int64_t incomplete = 0;
  which.clear();
  std::string late;
  const CPU_ENTRIES entries = cpu_entries(records);
  expect_each_cpu_once(h, first, std::prev(h.end(), 2)->first, cpus, 30, &incomplete, &which, &entries, &late);
  EXPECT_EQ(incomplete, 0) << "intervals without every CPU's record:" << which
                           << "; delivered late by their collectors:" << late;
  if (!late.empty()) std::cout << "CPU records delivered late by their collectors:" << late << "\n";
  // The new primary serves requests and has a backup of its own; the event
  // log says that the backup took over.
  EXPECT_EQ(busy(0) >= 0, true);
  EXPECT_NE(slurp(home).find("Backup took over"), std::string::npos) << slurp(home);
}

TEST_F(FamilyRun, TheFamilyMakesTheHistoryRecordsOfEveryKindItHasFiguresFor) {
  // Linux has no OSS file system: its figures come from the node's
  // simulated backend, here for CPU 0. (OSS name servers are named
  // processes of the node's configuration; the family has none.)
  node.write_file("measure/rates", "OSSCPU CPU=0 rate=10\n");
  start(kHistoryOn, 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  TEST_BURNER burn;
  ASSERT_GT(burn.pid, 0);
  const pid_t burner = burn.pid;
  // The burner's own share of a core over the same span: on a busy host it
  // gets less than a whole core, and so do its records.
  auto burned_s = [&] {
    std::ifstream in("/proc/" + std::to_string(burner) + "/stat");
    std::string l;
    std::getline(in, l);
    std::istringstream f(l.substr(l.rfind(')') + 2));
    std::string x;
    int64_t ticks = 0;
    for (int field = 3; field <= 15 && f >> x; ++field)
      if (field >= 14) ticks += std::stoll(x);
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  };
  const double burned0 = burned_s();
  const auto wall0 = std::chrono::steady_clock::now();
  // The TMF task's first reading comes after its first minute (7.5 s
  // here); then a few history intervals (10 s of the node clock).
  sleep_s(real_s(100));
  const double share =
      (burned_s() - burned0) / std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  std::map<int, int> kinds;
  bool burner_seen = false;
  int64_t system_elapsed = 0;
  const std::string exe = TEST_OWN_EXE().substr(0, HP_PROGRAM_FILE_MAX);
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
    int kind = kind_of(r);
    for (const std::vector<uint8_t>& e : entities_of(r)) {
      ++kinds[kind];
      if (kind == HK_OSSCPU && e.size() == static_cast<size_t>(HR_OSSCPU_LENGTH)) {
        EXPECT_EQ(be_get_i16(e.data(), HO_CPU), 0);
        EXPECT_GT(be_get_i32(e.data(), HO_SAMPLE_COUNT), 0);
        EXPECT_GT(be_get_i64(e.data(), HO_ELAPSED), 0);
        int64_t sum = 0;
        for (int i = 0; i < HO_COUNTER_COUNT; ++i) sum += be_get_i64(e.data(), HO_COUNTERS + 8 * i);
        EXPECT_GT(sum, 0) << "the OSS counters count at 10 a second";
      }
      if (kind == HK_SYSTEM && e.size() == static_cast<size_t>(HR_SYSTEM_LENGTH)) {
        EXPECT_GT(be_get_i32(e.data(), HS_SAMPLE_COUNT), 0);
        system_elapsed += be_get_i64(e.data(), HS_ELAPSED);
      }
      if (kind == HK_PROCESS && e.size() == static_cast<size_t>(HR_PROCESS_LENGTH) &&
          be_get_i16(e.data(), HP_CPU) == PI_CPU_OF_PID(burner) &&
          be_get_i16(e.data(), HP_PIN) == static_cast<int16_t>(PI_PIN_OF_PID(burner))) {
        burner_seen = true;
        int16_t pl = be_get_i16(e.data(), HP_PROGRAM_FILE);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.data()) + HP_PROGRAM_FILE + 2,
                              static_cast<size_t>(std::clamp<int16_t>(pl, 0, HP_PROGRAM_FILE_MAX))),
                  exe);
        // A whole interval of burning: busy for about the share of a core
        // the burner had over the span (a third of it at the least).
        int64_t elapsed = be_get_i64(e.data(), HP_ELAPSED);
        if (elapsed > 0 && be_get_i32(e.data(), HP_SAMPLE_COUNT) > 1) {
          const double busy = static_cast<double>(be_get_i64(e.data(), HP_BUSY)) / static_cast<double>(elapsed);
          EXPECT_GT(busy, share / 3) << "its share of a core over the span: " << share;
          EXPECT_LE(busy, 1.05);
        }
      }
    }
  }
  std::string seen;
  for (auto& [k, n] : kinds) seen += " " + std::to_string(k) + ":" + std::to_string(n);
  EXPECT_GT(kinds[HK_CPU], 0) << seen;
  EXPECT_GT(kinds[HK_PROCESS], 0) << seen;
  EXPECT_TRUE(burner_seen) << "no process record of the burning process;" << seen;
  EXPECT_GT(kinds[HK_SYSTEM], 0) << seen;
  EXPECT_GT(kinds[HK_OSSCPU], 0) << seen;
  EXPECT_GT(system_elapsed, 0);
}

// Killed with SIGKILL while it consolidates two days of level-1 records
// into an empty level 2, again and again, the consolidation server is
// started again by process control and its next rounds finish the work:
// every file sound, every level-2 interval there once, whole and with the
// sums of its window, and the writer lost nothing meanwhile.
TEST_F(FamilyRun, AConsolidationServerKilledMidRoundLeavesEveryIntervalOnceAndWhole) {
  // A priority of its own (the server is found by it), a little below the
  // collectors': at a low priority a busy host leaves its rounds so little
  // time that two days take them many minutes.
  constexpr long kConsolidationPriority = 140;
  // The writer's 20-second intervals and samples every 10 s on a node clock
  // sixteen times as fast (an interval every 1.25 s, a round every 3.75 s).
  constexpr int64_t kLevel1 = 20;
  constexpr int64_t kLevel2 = 60;
  // Two days of 10-second records of every kind (2 CPUs, 4 processes),
  // ending two level-2 windows before now.
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const int64_t fill_end = now - now % kLevel2 - 2 * kLevel2, fill_count = 2 * 86400 / 10;
  const int64_t fill_start = fill_end - fill_count * 10;
  std::string out;
  ASSERT_EQ(node.run(std::string("'") + KAVO_HSTTOOL_PATH + "' fill '$DATA.HIST.HST01DB' " +
                         window_start(fill_start, 1) + " 10 " + std::to_string(fill_count) + " 2 4",
                     &out),
            0)
      << out;
  start(kHistoryFile + "history-dump-hst01db " + std::to_string(kLevel1) +
            "\ninterval 10\nhst02db $DATA.HIST.HST02DB\nhistory-dump-hst02db 60\nhst03db $DATA.HIST.HST03DB\n"
            "history-dump-hst03db 600\nhst04db $DATA.HIST.HST04DB\nhistory-dump-hst04db 86400\n"
            "priority-db-hstxxdb-con " +
            std::to_string(kConsolidationPriority) + "\n",
        16);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  const std::string level2 = node.root() + "/vol/DATA/HIST/HST02DB";
  auto consolidation_server = [&] {
    std::map<pid_t, std::string> f = family(kConsolidationPriority);
    return f.empty() ? pid_t{-1} : f.begin()->first;
  };
  auto level2_bytes = [&] {
    std::error_code ec;
    uintmax_t n = 0;
    for (const char* part : {"", "-wal"}) {
      uintmax_t b = std::filesystem::file_size(level2 + part, ec);
      if (!ec) n += b;
    }
    return n;
  };
  // Three kills, each once level 2 has grown since the start or the last
  // restart, at a different moment of the round.
  std::srand(static_cast<unsigned>(getpid()));
  int kills = 0, mid_round = 0;
  for (int k = 0; k < 3; ++k) {
    const uintmax_t before = level2_bytes();
    // The server is looked for (a listing of the node's processes) until it
    // is found, the growth then by level 2's size alone every 20 ms, that
    // the kill comes soon after a write of the round: a listing every 20 ms
    // would take a busy host's time from the writer and the rounds.
    pid_t server = -1;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until && (server = consolidation_server()) < 0) sleep_s(0.1);
    while (std::chrono::steady_clock::now() < until && level2_bytes() == before) sleep_s(0.02);
    ASSERT_GT(server, 0) << "no consolidation server before kill " << k << "\n" << slurp(home);
    ASSERT_GT(level2_bytes(), before) << "level 2 did not grow before kill " << k;
    sleep_s(0.05 * k + static_cast<double>(std::rand() % 100) / 1000);
    ASSERT_EQ(kill(server, SIGKILL), 0) << "kill " << k;
    ++kills;
    pid_t again = -1;
    for (int i = 0; i < 240 && (again < 0 || again == server); ++i) {
      sleep_s(0.25);
      again = consolidation_server();
    }
    ASSERT_GT(again, 0) << "no consolidation server after kill " << k << "\n" << slurp(home);
    // Whether the kill came before the round had the filled days.
    std::set<std::string> done;
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST02DB"))
      if (kind_of(r) == HK_PROCESS) done.insert(interval_of(r));
    if (static_cast<int64_t>(done.size()) < (fill_end - fill_start) / kLevel2) ++mid_round;
  }
  // Its next rounds finish the two days and follow the writer: wait until
  // level 2 has, of each kind checked below, a window past the filled days
  // and near the newest level-1 one (a round takes the kinds one by one).
  // On a busy host its rounds take the time the host leaves them: the wait
  // goes on while level 2 grows and ends when it has not grown for two
  // minutes (or after a quarter of an hour in all).
  CPU_SUMS consolidated;
  std::string newest1;
  std::map<int, std::string> newest2;
  const auto waited = std::chrono::steady_clock::now();
  auto until = waited + std::chrono::seconds(120);
  uintmax_t grown_to = level2_bytes();
  bool past_fill = false, caught_up = false;
  while (!caught_up && std::chrono::steady_clock::now() < until &&
         std::chrono::steady_clock::now() < waited + std::chrono::seconds(900)) {
    sleep_s(3);
    // Level 1's newest CPU interval only once level 2 is past the filled
    // days, and read before level 2: the node clock runs on while a file
    // is read (a minute of it in a few seconds of a busy host), and level 2
    // is held against level 1 as it was when level 2 was read, not later.
    if (past_fill) newest1 = newest_interval_of_kind(node, "$DATA.HIST.HST01DB", HK_CPU);
    const std::map<int, std::string> was = newest2;
    newest2.clear();
    for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST02DB"))
      newest2[kind_of(r)] = std::max(newest2[kind_of(r)], interval_of(r));
    // Grown: in its bytes, or in its newest windows (a file whose free
    // pages take the new records keeps its size).
    if (level2_bytes() != grown_to || newest2 != was) {
      grown_to = level2_bytes();
      until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    }
    past_fill = true;
    for (int kind : {HK_SYSTEM, HK_CPU, HK_PROCESS})
      past_fill = past_fill && !newest2[kind].empty() && seconds_of(newest2[kind]) > fill_end;
    if (!past_fill || newest1.empty()) continue;
    caught_up = true;
    for (int kind : {HK_SYSTEM, HK_CPU, HK_PROCESS})
      caught_up = caught_up && seconds_of(newest2[kind]) + 2 * kLevel2 >= seconds_of(newest1);
  }
  // Each file is read once for the checks below (a read of two days of
  // records takes seconds).
  const std::vector<KS_RECORD> level2_records = ks_records(node, "$DATA.HIST.HST02DB");
  consolidated = cpu_sums(level2_records);
  ASSERT_TRUE(caught_up) << "after "
                         << std::chrono::duration<double>(std::chrono::steady_clock::now() - waited).count()
                         << " s, level 2 ends at " << newest2[HK_SYSTEM] << ", " << newest2[HK_CPU] << ", "
                         << newest2[HK_PROCESS] << " (system, CPU, process), level 1 at " << newest1;
  for (const char* f : {"$DATA.HIST.HST01DB", "$DATA.HIST.HST02DB", "$DATA.HIST.HST03DB", "$DATA.HIST.HST04DB"}) {
    out.clear();
    EXPECT_EQ(node.run(std::string("'") + KAVO_KSFILE_PATH + "' check '" + f + "'", &out), 0) << f << ": " << out;
  }
  // Every window of the two days once, whole, with the sums of its window.
  std::map<int, std::set<std::string>> intervals = expect_whole_intervals(level2_records);
  for (int kind : {HK_SYSTEM, HK_CPU, HK_PROCESS}) {
    int missing = 0;
    for (int64_t t = fill_start; t < fill_end; t += kLevel2) missing += intervals[kind].count(window_start(t, kLevel2)) == 0;
    EXPECT_EQ(missing, 0) << "kind " << kind << ": level-2 windows of the filled days missing";
  }
  const std::vector<KS_RECORD> level1_records = ks_records(node, "$DATA.HIST.HST01DB");
  expect_sums_of_their_windows(consolidated, cpu_sums(level1_records, kLevel2));
  // The writer's own records since the start: every CPU once an interval.
  // They are checked from the first interval that holds every CPU's: the
  // family's first intervals hold only the collectors that had started.
  std::map<std::string, std::map<int, int>> live = cpu_entities(level1_records);
  live.erase(live.begin(), live.upper_bound(window_start(fill_end, 1)));
  ASSERT_FALSE(live.empty()) << "no record of the writer's";
  const std::string first_live = first_with_every_cpu(live, cpus);
  ASSERT_FALSE(first_live.empty()) << "no interval of the writer's holds every CPU's record; the first "
                                   << live.begin()->first << " holds " << live.begin()->second.size();
  // An interval without some CPU's record counts as lost unless that CPU's
  // own records show its collector delivered it late (then the next
  // interval holds it); an interval without any record always does. The
  // newest interval may still be waiting for a late one: it is not checked.
  const CPU_ENTRIES entries = cpu_entries(level1_records);
  int64_t lost = 0, previous = -1;
  std::string which, late;
  for (auto& [start, by_cpu] : entries) {
    if (start < first_live || start == entries.rbegin()->first) continue;
    if (auto l = live.find(start); l != live.end()) {
      for (auto& [cpu, n] : l->second) EXPECT_EQ(n, 1) << "CPU " << cpu << " in interval " << start;
    }
    for (int cpu = 0; cpu < cpus; ++cpu) {
      if (by_cpu.count(cpu) != 0) continue;
      std::string one = " " + start + " (CPU " + std::to_string(cpu) + ")";
      if (delivered_late(entries, start, cpu)) {
        late += one;
      } else {
        ++lost;
        which += one;
      }
    }
    int64_t t = seconds_of(start);
    if (previous >= 0 && t - previous > kLevel1) {
      lost += (t - previous) / kLevel1 - 1;
      which += " gap before " + start;
    }
    previous = t;
  }
  std::cout << kills << " kills of the consolidation server, " << mid_round
            << " of them before its round had the filled days; the writer's records from " << live.begin()->first
            << " (" << live.begin()->second.size() << " CPUs), checked from " << first_live << "\n";
  EXPECT_EQ(lost, 0) << "records of the writer's lost while the consolidation server was killed " << kills
                     << " times:" << which << "; delivered late by their collectors:" << late;
  if (!late.empty()) std::cout << "CPU records delivered late by their collectors:" << late << "\n";
}

}  // namespace

// Levels 1 and 2 at 20 and 60 seconds: the consolidation server sums the
// writer's HST01DB records into HST02DB, and the enumerations list the
// levels and the counters: every general server, not only the writer,
// takes the levels from the main process (242 runs in the Expand server),
// and the consolidation server, whose CPU limit arms a CPU-time timer, lives
// through its rounds.
TEST_F(FamilyRun, ConsolidationFollowsTheWriterAndTheEnumerationsListLevelsAndCounters) {
  // The node clock sixteen times as fast, samples every 10 s of it: a
  // level-1 record every 1.25 s, a level-2 one every 3.75 s, as at eight
  // times with intervals of half as long, and the start-up's minute and
  // the round's wait after a boundary take half as long.
  start(kHistoryFile + "history-dump-hst01db 20\ninterval 10\nhst02db $DATA.HIST.HST02DB\nhistory-dump-hst02db 60\n", 16);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // 241: the two databases, then the bare header that ends the list.
  std::string q = request(241, std::string(40, ' '));
  std::vector<std::string> dbs;
  for (int i = 0; i < 6; ++i) {
    std::string b = ask(q);
    ASSERT_EQ(b.size(), 314u) << b.substr(0, 200);
    EXPECT_EQ(b[HS_ERROR_INDICATOR], '0') << b.substr(HS_ERROR_TEXT, 80);
    EXPECT_EQ(b.substr(HS_RESEND_LENGTH, 6), "000240");
    if (b[HS_FLAG_AIO] != '2') break;
    dbs.push_back(b.substr(241, 1) + " " + b.substr(282, 10));
    q = b.substr(0, 240);  // the first resend_length bytes go back, with their length
    q.replace(0, 6, "000240");
  }
  EXPECT_EQ(dbs, (std::vector<std::string>{"1 0000000020", "2 0000000060"}));
  // 242: the counters in order, 346 bytes each, from counter 1 on.
  std::vector<std::string> counters = ask_blocks(request(242, std::string(40, ' ')));
  ASSERT_FALSE(counters.empty());
  for (size_t i = 0; i < counters.size(); ++i) {
    ASSERT_EQ(counters[i].size(), 346u);
    EXPECT_EQ(counters[i].substr(HS_RESEND_LENGTH, 6), "000240");
    EXPECT_EQ(counters[i].back(), '<');
    std::string n = counters[i].substr(241, 5);
    if (n == "     ") break;  // the end block
    EXPECT_EQ(std::atoi(n.c_str()), static_cast<int>(i + 1));
  }
  EXPECT_EQ(counters[0].substr(264, 40), "TMF transaction rate" + std::string(20, ' '))
      << counters[0].substr(0, 200);
  // Wait for some consolidated intervals (60 s at sixteen times the speed,
  // the round 15 s after each boundary).
  size_t level2 = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (std::chrono::steady_clock::now() < until) {
    level2 = cpu_sums(ks_records(node, "$DATA.HIST.HST02DB")).samples.size();
    if (level2 >= 3) break;
    sleep_s(2);
  }
  ASSERT_GE(level2, 3u) << slurp(home);
  // Each level-2 interval holds the sums of the level-1 records of its window.
  expect_sums_of_their_windows(cpu_sums(ks_records(node, "$DATA.HIST.HST02DB")),
                               cpu_sums(ks_records(node, "$DATA.HIST.HST01DB"), 60));
  // Of every kind, every interval once and whole; none starts in the newest
  // level-1 window, which is still incomplete.
  std::string newest1;
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB"))
    if (kind_of(r) > 0) newest1 = std::max(newest1, interval_of(r));
  for (auto& [kind, starts] : expect_whole_intervals(ks_records(node, "$DATA.HIST.HST02DB")))
    for (const std::string& start : starts) EXPECT_LE(seconds_of(start) + 60, seconds_of(newest1)) << start;
}
