// The history write road of the real family: HST01DB's CPU records against
// the figures the main process reported for the same interval, the batching
// queue with history off, a killed history writer, and the kinds of history
// record the family makes. Runs alone (the collectors sample the host).
#include <ctime>

#include "core/tests/family_fixture.h"
#include "history/hs_db.h"
#include "history/hs_records.h"

using namespace familytest;

namespace {

// Seconds of a 14-digit (or longer) YYYYMMDDHHMMSS text, read as GMT; -1
// when it is not a time.
int64_t seconds_of(const std::string& t) {
  if (t.size() < 14) return -1;
  for (size_t i = 0; i < 14; ++i)
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return -1;
  std::tm tm{};
  tm.tm_year = std::atoi(t.substr(0, 4).c_str()) - 1900;
  tm.tm_mon = std::atoi(t.substr(4, 2).c_str()) - 1;
  tm.tm_mday = std::atoi(t.substr(6, 2).c_str());
  tm.tm_hour = std::atoi(t.substr(8, 2).c_str());
  tm.tm_min = std::atoi(t.substr(10, 2).c_str());
  tm.tm_sec = std::atoi(t.substr(12, 2).c_str());
  return static_cast<int64_t>(timegm(&tm));
}

// The unpacked entity records of one HST01DB record.
std::vector<std::vector<uint8_t>> entities_of(const KS_RECORD& r) {
  std::vector<std::vector<uint8_t>> out;
  if (r.data.size() < static_cast<size_t>(HX_DATA)) return out;
  std::vector<uint8_t> rec(HX_RECORD_MAX, 0);
  std::copy(r.data.begin(), r.data.begin() + std::min<size_t>(r.data.size(), HX_RECORD_MAX), rec.begin());
  int32_t at = 0;
  const uint8_t* entity = nullptr;
  int16_t length = 0;
  while (HSTXXDB_NEXT_ENTITY(rec.data(), at, entity, &length, static_cast<int32_t>(r.data.size())) == -1) {
    std::vector<uint8_t> u(HR_MAX_LENGTH, 0);
    int16_t got = 0;
    if (KAVO_REC_HIST_DTM(entity, u.data(), HR_MAX_LENGTH, &got, -1, length) == -1) {
      u.resize(static_cast<size_t>(got));
      out.push_back(u);
    }
  }
  return out;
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
// 10-second history intervals: a record every 2.5 s at four times the speed.
const std::string kHistoryOn = kHistoryFile + "history-dump-hst01db 10\n";

TEST_F(FamilyRun, HistoryCpuRecordsHoldTheFiguresTheMainProcessReported) {
  // Sampling intervals as long as the history intervals (10 s, the least a
  // history interval may be): a record of one sample per interval.
  start(kHistoryOn + "interval 10\n");
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  std::string sys = ask(request(201, std::string(40, ' ')));
  ASSERT_EQ(sys.size(), 786u);
  // Local civil time minus GMT, as the server reports it.
  int64_t offset = (std::atoi(sys.substr(603, 2).c_str()) * 3600 + std::atoi(sys.substr(605, 2).c_str()) * 60) *
                   (sys[602] == '-' ? -1 : 1);

  // Every sample of every CPU as 202 showed it, by CPU and GMT sample time.
  std::map<std::pair<int, int64_t>, CPU_SAMPLE> shown;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(18);
  while (std::chrono::steady_clock::now() < until) {
    for (int c = 0; c < cpus; ++c) {
      std::string r = cpu_row(c);
      if (r.size() != 1986 || r[243] != '1') continue;
      int64_t t = seconds_of(r.substr(1942, 14));
      if (t < 0) continue;
      shown[{c, t - offset}] = CPU_SAMPLE{std::atoi(r.substr(252, 3).c_str()), std::atoi(r.substr(255, 3).c_str()),
                                          std::atoi(r.substr(258, 3).c_str()), std::atol(r.substr(1455, 10).c_str()),
                                          std::atol(r.substr(1465, 10).c_str())};
    }
    sleep_s(0.2);
  }
  sleep_s(4);  // the last intervals reach the file

  // A record of interval [S, S + 10) holds the sample taken at its end,
  // which the main process showed with a sample time in [S + 10, S + 15): the
  // batching task files a record under the interval whose end is nearest.
  // Both divide the same CPU times by the same interval: the figures are
  // equal.
  int matched = 0;
  std::string report;
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB")) {
    if (kind_of(r) != HK_CPU) continue;
    int64_t s = seconds_of(interval_of(r));
    for (const std::vector<uint8_t>& e : entities_of(r)) {
      if (e.size() != static_cast<size_t>(HR_CPU_LENGTH) || be_get_i32(e.data(), HC_SAMPLE_COUNT) != 1) continue;
      int cpu = be_get_i16(e.data(), HC_CPU);
      int64_t elapsed = be_get_i64(e.data(), HC_ELAPSED);
      ASSERT_GT(elapsed, 0);
      for (int64_t t = s + 10; t < s + 15; ++t) {
        auto it = shown.find({cpu, t});
        if (it == shown.end()) continue;
        SCOPED_TRACE("CPU " + std::to_string(cpu) + " interval " + interval_of(r));
        const CPU_SAMPLE& m = it->second;
        auto pct = [&](int at) { return static_cast<int>(be_get_i64(e.data(), at) * 100 / elapsed); };
        EXPECT_EQ(pct(HC_BUSY), m.busy);
        EXPECT_EQ(pct(HC_INTERRUPT), m.interrupt);
        EXPECT_EQ(pct(HC_IDLE), m.idle);
        EXPECT_EQ(be_get_i64(e.data(), HC_PROCESSES_CREATED), m.created);
        EXPECT_EQ(be_get_i64(e.data(), HC_PROCESSES_DELETED), m.deleted);
        ++matched;
        break;
      }
    }
  }
  EXPECT_GE(matched, cpus) << "CPU records matched to a sample the main process showed";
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
  start();
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  long now = -1, high = -1, depth = -1;
  ASSERT_TRUE(history_queue(*this, &now, &high, &depth)) << page_line(page("$KAVO", 41), 5);
  EXPECT_EQ(depth, 4000);
  // Twenty intervals (1.25 s each) of every process start and stop of the
  // host going through the queue: it is empty or nearly so at every look,
  // and it never came near its depth.
  long first_high = high, most = now;
  for (int i = 0; i < 20; ++i) {
    sleep_s(1.25);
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

TEST_F(FamilyRun, AKilledHistoryWriterLosesAtMostTheIntervalInFlight) {
  start(kHistoryOn);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  const std::string path = node.root() + "/vol/DATA/HIST/HST01DB";
  pid_t writer = -1;
  for (int i = 0; i < 120 && writer < 0; ++i) {
    writer = history_writer(family(), path);
    if (writer < 0) sleep_s(0.5);
  }
  ASSERT_GT(writer, 0) << "no family process holds " << path;
  sleep_s(6);  // a few records (2.5 s intervals here)
  std::map<std::string, int> before = cpu_records(node);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(kill(writer, SIGKILL), 0);

  // Process control starts a new writer, and records go on.
  pid_t again = -1;
  for (int i = 0; i < 120 && (again < 0 || again == writer); ++i) {
    sleep_s(0.5);
    again = history_writer(family(), path);
  }
  ASSERT_GT(again, 0);
  ASSERT_NE(again, writer);
  sleep_s(12);
  std::string out;
  EXPECT_EQ(node.run(std::string("'") + KAVO_KSFILE_PATH + "' check '$DATA.HIST.HST01DB'", &out), 0) << out;
  std::map<std::string, int> after = cpu_records(node);
  ASSERT_FALSE(after.empty());
  EXPECT_GT(after.rbegin()->first, before.rbegin()->first);
  EXPECT_GE(after.size(), before.size() + 3) << "records after the restart";
  // From the first record on, one record per 10-second interval, with at
  // most one interval missing.
  int64_t previous = -1, missing = 0;
  for (auto& [start, count] : after) {
    EXPECT_EQ(count, 1) << start;
    int64_t t = seconds_of(start);
    if (previous >= 0) missing += (t - previous) / 10 - 1;
    previous = t;
  }
  EXPECT_LE(missing, 1);
}

TEST_F(FamilyRun, TheFamilyMakesTheHistoryRecordsOfEveryKindItHasFiguresFor) {
  // Linux has no OSS file system: its figures come from the node's
  // simulated backend, here for CPU 0. (OSS name servers are named
  // processes of the node's configuration; the family has none.)
  node.write_file("measure/rates", "OSSCPU CPU=0 rate=10\n");
  start(kHistoryOn);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  TEST_BURNER burn;
  ASSERT_GT(burn.pid, 0);
  const pid_t burner = burn.pid;
  // The TMF task's first reading comes after its first minute (15 s here).
  sleep_s(25);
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
        // A whole interval of burning is most of its elapsed time.
        int64_t elapsed = be_get_i64(e.data(), HP_ELAPSED);
        if (elapsed > 0 && be_get_i32(e.data(), HP_SAMPLE_COUNT) > 1) {
          EXPECT_GT(be_get_i64(e.data(), HP_BUSY) * 100 / elapsed, 50);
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

}  // namespace
