// The family survives the loss of any of its processes: each kind of process
// killed with SIGKILL in turn while a client asks 201 every half second and
// history is on. The main process answers all along, each killed kind comes
// back, the TMF figures say n/a only while no TMF server answers, the history
// keeps every CPU's intervals, and nothing of the node outlives the stop.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/tests/family_fixture.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/registry.h"

using namespace familytest;

namespace {

// Seconds of a 14-digit interval start, to compare two of them.
int64_t seconds_of(const std::string& t) {
  std::tm tm{};
  tm.tm_year = std::atoi(t.substr(0, 4).c_str()) - 1900;
  tm.tm_mon = std::atoi(t.substr(4, 2).c_str()) - 1;
  tm.tm_mday = std::atoi(t.substr(6, 2).c_str());
  tm.tm_hour = std::atoi(t.substr(8, 2).c_str());
  tm.tm_min = std::atoi(t.substr(10, 2).c_str());
  tm.tm_sec = std::atoi(t.substr(12, 2).c_str());
  return static_cast<int64_t>(timegm(&tm));
}

// HST01DB's CPU entity records with figures (a sampled time span): by
// interval start, how many of each CPU. A record whose only sample is a
// collector's first look at a measurement has none.
std::map<std::string, std::map<int, int>> cpu_figures(const TestProcNode& node) {
  std::map<std::string, std::map<int, int>> m;
  for (const KS_RECORD& r : ks_records(node, "$DATA.HIST.HST01DB"))
    if (kind_of(r) == HK_CPU)
      for (const std::vector<uint8_t>& e : entities_of(r))
        if (e.size() >= static_cast<size_t>(HC_ELAPSED + 8) && be_get_i64(e.data(), HC_ELAPSED) > 0)
          ++m[interval_of(r)][be_get_i16(e.data(), HC_CPU)];
  return m;
}

// A client of its own: 201 every half second on one connection, the longest
// wait for a reply and the requests left without one.
struct ASKER {
  uint16_t port = 0;
  std::atomic<bool> done{false};
  std::atomic<int> asked{0}, unanswered{0};
  std::atomic<int64_t> longest_ms{0};
  // Set by the test at a kill: the first answer after it, in ms (-1 none).
  std::atomic<std::chrono::steady_clock::time_point> since{std::chrono::steady_clock::time_point::max()};
  std::atomic<int64_t> first_after_ms{-1};
  std::thread thread;
  void run() {
    int sock = -1;
    READER reader;
    while (!done) {
      std::string body;
      auto t0 = std::chrono::steady_clock::now();
      bool got = false, again = false;
      std::string q = frame(request(201, std::string(40, ' ')));
      if (sock >= 0 && send_all(sock, q) && reader.next(&body, 30000) == GOT) {
        got = true;
      } else {
        if (sock >= 0) close(sock);
        again = true;
        sock = serve_once(port, q, &body, 30);
        reader = READER{sock, {}};
        got = sock >= 0;
      }
      std::vector<std::string> b = blocks_of(body);
      got = got && !b.empty() && b[0].size() > 200;
      int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
      ++asked;
      if (!got) ++unanswered;
      if (ms > longest_ms) longest_ms = ms;
      auto now = std::chrono::steady_clock::now();
      // A request sent before the kill counts when it had to connect again.
      if (got && first_after_ms < 0 && now > since.load() && (t0 > since.load() || again))
        first_after_ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - since.load()).count();
      sleep_s(0.5);
    }
    if (sock >= 0) close(sock);
  }
};

TEST_F(FamilyRun, EachKindOfProcessKilledComesBackWhileTheServerAnswers) {
  // The node clock eight times as fast: samples every 10 s of it (1.25 s),
  // history every 30 s (3.75 s), three samples an interval where the
  // defaults have twelve. The Measure collector and the Expand server are
  // told apart by priorities of their own.
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 30\ninterval 10\n"
        "priority-collector-mst 97\npriority-expand 96\n",
        8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  auto program = [&](const std::string& prog) -> pid_t {
    std::string out;
    node.run(std::string("'") + KAVO_PS_PATH + "'", &out);
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream w(line);
      std::string cp, name, p;
      long pid = 0, pri = 0;
      if ((w >> cp >> name >> pid >> pri >> p) && p == prog) return static_cast<pid_t>(pid);
    }
    return -1;
  };
  auto at_priority = [&](long priority) -> pid_t {
    std::map<pid_t, std::string> f = family(priority);
    return f.empty() ? -1 : f.begin()->first;
  };
  // Each kind, and how long of the node clock it takes at most to come back:
  // the TMF server at the next interval, NSKCOM after the Measure
  // collector's next look and 15 s, the collectors and the Expand server at
  // the 15-s retry. NSKCOM goes before the Measure collector, which
  // starts it (and whose death ends it).
  struct KIND {
    const char* what;
    std::function<pid_t()> find;
    double back_s;
  };
  const std::vector<KIND> kinds = {
      {"TMFSERVE", [&] { return program("$SYSTEM.SYSTEM.TMFSERVE"); }, 40},
      {"NSKCOM", [&] { return program("$SYSTEM.SYSTEM.NSKCOM"); }, 120},
      {"the Measure collector", [&] { return at_priority(97); }, 40},
      {"the CPU collector of CPU 0",
       [&] {
         std::map<int, pid_t> c = collectors();
         return c.count(0) != 0 ? c[0] : pid_t{-1};
       },
       40},
      {"the Expand server", [&] { return at_priority(96); }, 40},
  };
  auto wait_for = [&](const std::function<pid_t()>& find, pid_t other, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    for (;;) {
      pid_t p = find();
      if (p > 0 && p != other) return p;
      if (std::chrono::steady_clock::now() >= until) return pid_t{-1};
      sleep_s(0.25);
    }
  };
  // Two intervals of history before the kills.
  std::map<std::string, std::map<int, int>> before;
  for (int i = 0; i < 120 && before.size() < 2; ++i) {
    sleep_s(0.5);
    before = cpu_entities(node);
  }
  ASSERT_GE(before.size(), 2u) << slurp(home);
  for (const KIND& k : kinds) {
    // Every kind runs within two minutes of the node clock.
    pid_t victim = wait_for(k.find, -1, real_s(120) + 10);
    ASSERT_GT(victim, 0) << k.what << " does not run\n" << slurp(home);
    ASSERT_EQ(kill(victim, SIGKILL), 0) << k.what;
    if (std::string(k.what) == "TMFSERVE") {
      // The TMF figures say so until a new server answers.
      bool na = false;
      for (int i = 0; i < 40 && !na; ++i) {
        std::string r = ask(request(207));
        na = r.size() > 256 && r.substr(245, 3) == "n/a";
        if (!na) sleep_s(0.25);
      }
      EXPECT_TRUE(na) << "TMF figures after TMFSERVE's death";
    }
    pid_t again = wait_for(k.find, victim, real_s(k.back_s) + 10);
    EXPECT_GT(again, 0) << k.what << " did not come back\n" << slurp(home);
  }
  // A new TMF server answers again.
  bool figures = false;
  for (int i = 0; i < 80 && !figures; ++i) {
    std::string r = ask(request(207));
    figures = r.size() > 256 && r.substr(245, 3) != "n/a" && r.substr(245, 3) != "   ";
    if (!figures) sleep_s(0.25);
  }
  EXPECT_TRUE(figures) << "no TMF figures from the new TMF server";
  sleep_s(real_s(75));  // the last intervals reach the file
  asker.done = true;
  asker.thread.join();
  EXPECT_GT(asker.asked, 20);
  EXPECT_EQ(asker.unanswered, 0);
  EXPECT_LT(asker.longest_ms, 10000) << "the main process stopped answering for a while";
  // From the last interval written before the kills on: each CPU at most
  // once an interval, and the history goes on with every CPU's record after
  // the last kill (the intervals a killed collector misses are listed).
  std::map<std::string, std::map<int, int>> h = cpu_entities(node);
  ASSERT_FALSE(h.empty());
  const std::string first = before.rbegin()->first;
  std::string intervals;
  for (auto& [at, by_cpu] : h) {
    if (at < first) continue;
    intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
    for (auto& [cpu, n] : by_cpu) EXPECT_EQ(n, 1) << "CPU " << cpu << " in " << at;
  }
  EXPECT_GE(seconds_of(h.rbegin()->first) - seconds_of(first), 120) << "history went on:" << intervals;
  // Of all the kills only the Measure collector's costs a CPU intervals
  // (its new measurement starts anew), two at most: no CPU misses more
  // than two intervals in all.
  std::string last_complete;
  for (auto& [at, by_cpu] : h)
    if (static_cast<int>(by_cpu.size()) == cpus) last_complete = at;
  for (int cpu = 0; cpu < cpus; ++cpu) {
    int64_t previous = seconds_of(first), missed = 0;
    for (auto& [at, by_cpu] : h) {
      if (at <= first || at > last_complete || by_cpu.count(cpu) == 0) continue;
      missed += (seconds_of(at) - previous) / 30 - 1;
      previous = seconds_of(at);
    }
    EXPECT_LE(missed, 2) << "intervals without CPU " << cpu << ":" << intervals;
  }
  int complete = 0;
  for (auto it = h.rbegin(); it != h.rend() && static_cast<int>(it->second.size()) == cpus; ++it) ++complete;
  EXPECT_GE(complete, 2) << "the last intervals have every CPU:" << intervals;
  // Nothing of the family or the node outlives the stop.
  node.stop_all();
  std::vector<pid_t> left;
  for (int i = 0; i < 40; ++i) {
    left = TEST_NODE_PIDS(node.root());
    if (left.empty()) break;
    sleep_s(0.25);
  }
  EXPECT_TRUE(left.empty()) << left.size() << " processes of the node left";
}

// The Measure collector killed with SIGKILL while history is on, samples
// and history intervals both 10 s of the node clock: its master measurement
// goes with it, every CPU collector's next read fails, and a new Measure
// collector starts a new one. No CPU lacks figures in more than two history
// intervals (the one in progress at the kill and the next), and the later
// intervals hold every CPU's figures once.
TEST_F(FamilyRun, AfterTheMeasureCollectorIsKilledNoCpuMissesMoreThanTwoIntervals) {
  // The node clock four times as fast: an interval is 2.5 s.
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\ninterval 10\npriority-collector-mst 97\n", 4);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  auto complete = [&](const std::map<int, int>& by_cpu) { return static_cast<int>(by_cpu.size()) == cpus; };
  // Complete intervals of history over a minute before the kill: the
  // Measure collector, which started before the first of them, has run
  // steadily that long.
  std::map<std::string, std::map<int, int>> h;
  auto complete_span = [&] {
    std::string first, last;
    for (auto& [at, by_cpu] : h)
      if (complete(by_cpu)) (first.empty() ? first : last) = at;
    return last.empty() ? int64_t{0} : seconds_of(last) - seconds_of(first);
  };
  for (int i = 0; i < 480 && complete_span() < 60; ++i) {
    sleep_s(0.5);
    h = cpu_figures(node);
  }
  ASSERT_GE(complete_span(), 60) << slurp(home);
  std::map<pid_t, std::string> mst = family(97);
  ASSERT_EQ(mst.size(), 1u) << "the Measure collector";
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  sleep_s(1);
  h = cpu_figures(node);
  const std::string last_before = h.rbegin()->first;
  ASSERT_EQ(kill(mst.begin()->first, SIGKILL), 0);
  // History goes on until it holds three complete intervals that lie at
  // least 60 s of the node clock after the last one written before the
  // kill (a generous real-time bound for a busy host).
  auto done = [&] {
    int n = 0;
    for (auto& [at, by_cpu] : h) n += seconds_of(at) - seconds_of(last_before) >= 60 && complete(by_cpu);
    return n >= 3;
  };
  for (int i = 0; i < 480 && !done(); ++i) {
    sleep_s(0.5);
    h = cpu_figures(node);
  }
  asker.done = true;
  asker.thread.join();
  std::string intervals;
  for (auto& [at, by_cpu] : h)
    if (at >= last_before) intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
  ASSERT_TRUE(done()) << "history did not go on:" << intervals << "\n" << slurp(home);
  std::map<pid_t, std::string> now = family(97);
  EXPECT_TRUE(now.size() == 1 && now.begin()->first != mst.begin()->first) << "no new Measure collector";
  // Up to the last complete interval: each CPU once an interval at most,
  // and never more than two intervals in a row without its figures.
  std::string last_complete;
  for (auto& [at, by_cpu] : h)
    if (complete(by_cpu)) last_complete = at;
  for (int cpu = 0; cpu < cpus; ++cpu) {
    int64_t previous = seconds_of(last_before), longest = 0;
    for (auto& [at, by_cpu] : h) {
      if (at <= last_before || at > last_complete) continue;
      auto it = by_cpu.find(cpu);
      if (it == by_cpu.end()) continue;
      EXPECT_EQ(it->second, 1) << "CPU " << cpu << " in " << at;
      longest = std::max<int64_t>(longest, (seconds_of(at) - previous) / 10 - 1);
      previous = seconds_of(at);
    }
    EXPECT_LE(longest, 2) << "intervals in a row without figures of CPU " << cpu << ":" << intervals;
  }
  // The main process answered all along.
  EXPECT_EQ(asker.unanswered, 0);
  EXPECT_LT(asker.longest_ms, 10000) << "the main process stopped answering for a while";
}

// The pair's takeover: the primary killed with SIGKILL while a client asks
// 201 every half second and history is on. The backup answers within 2 s,
// says in the event log that it took over, and HST01DB goes on with every
// CPU once an interval, with no interval lost; then a Measure collector
// started anew reaches the adopted CPU collectors.
TEST_F(FamilyRun, AfterThePrimaryIsKilledTheBackupAnswersAtOnceAndHistoryGoesOn) {
  if (PLAT_PROC_CPU_COUNT() < 2) GTEST_SKIP() << "a pair needs two logical CPUs";
  // The node clock four times as fast: samples every 5 s of it, history
  // every 10 s (2.5 s real), the connection tasks' pause 1.25 s.
  start("hst01db $DATA.HIST.HST01DB\nhistory-dump-hst01db 10\ninterval 5\npriority-collector-mst 97\n", 4,
        "--cpu 0 --param 'BACKUPCPU=1'");
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  int16_t p[10], b[10];
  bool paired = false;
  for (int i = 0; i < 200 && !paired; ++i) {
    paired = PROCESS_GETPAIRINFO_(nullptr, nullptr, 0, nullptr, p, b, "$KAVO", 5) <= 4 && b[0] != -1;
    if (!paired) sleep_s(0.1);
  }
  ASSERT_TRUE(paired) << "no backup";
  auto pid_of = [](const int16_t* h) {
    return static_cast<pid_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) |
                              static_cast<uint16_t>(h[4]));
  };
  const pid_t primary = pid_of(p);
  // Three intervals of history before the kill.
  std::map<std::string, std::map<int, int>> h;
  for (int i = 0; i < 240 && h.size() < 3; ++i) {
    sleep_s(0.5);
    h = cpu_entities(node);
  }
  ASSERT_GE(h.size(), 3u) << slurp(home);
  ASKER asker;
  asker.port = port;
  asker.thread = std::thread([&] { asker.run(); });
  sleep_s(1.5);
  // The primary's children of process control (its collectors, the writer,
  // its general servers; not its backup nor the node's stand-ins it runs).
  std::vector<pid_t> children;
  std::string listing;
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST()) {
    listing += std::to_string(r.pid) + " " + r.name + " " + r.program + " mom " + std::to_string(r.mom[4]) + "\n";
    if (PROCESSHANDLE_COMPARE_(r.mom, p) == 2 && r.name != "$KAVO" && r.program == "$SYSTEM.SYSTEM.JQKAVO")
      children.push_back(r.pid);
  }
  ASSERT_GE(static_cast<int>(children.size()), cpus + 1) << "a collector per CPU and the Measure collector";
  const auto killed = std::chrono::steady_clock::now();
  ASSERT_EQ(kill(primary, SIGKILL), 0);
  asker.since = killed;
  // Six intervals after the kill.
  sleep_s(real_s(60));
  asker.done = true;
  asker.thread.join();
  EXPECT_GE(asker.first_after_ms, 0) << "no answer after the kill";
  EXPECT_LT(asker.first_after_ms, 2000) << "the backup's first answer after the kill";
  EXPECT_NE(slurp(home).find("Backup took over"), std::string::npos) << slurp(home);
  // The same processes go on, as the backup's children.
  for (pid_t child : children) {
    PLAT_PROC_REC r;
    EXPECT_TRUE(PLAT_PROC_FIND_PID(child, &r) && PROCESSHANDLE_COMPARE_(r.mom, b) == 2)
        << "child " << child << " was not taken over: " << (kill(child, 0) == 0 ? "alive" : "gone") << "\n"
        << listing << slurp(home);
  }
  // Every interval holds each CPU once, before the kill and after it: the
  // backup adopted the children the primary left (the collectors, the
  // writer), so the interval in their hands at the kill is no gap.
  const std::string last_before = h.rbegin()->first;
  h = cpu_entities(node);
  std::string intervals;
  int gaps = 0;
  int64_t previous = -1;
  for (auto it = std::next(h.begin()); it != h.end(); ++it) {
    const auto& [at, by_cpu] = *it;
    intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
    for (auto& [cpu, n] : by_cpu) EXPECT_EQ(n, 1) << "CPU " << cpu << " in " << at;
    int64_t t = seconds_of(at);
    bool after_gap = previous >= 0 && t - previous != 10;
    gaps += after_gap;
    previous = t;
    if (std::next(it) == h.end()) continue;  // the last one may still be on its way
    EXPECT_EQ(static_cast<int>(by_cpu.size()), cpus) << "CPUs in " << at << ":" << intervals;
  }
  EXPECT_EQ(gaps, 0) << intervals;
  EXPECT_GE(seconds_of(h.rbegin()->first) - seconds_of(last_before), 40) << "history went on:" << intervals;

  // The adopted collectors subscribed again with the new primary: a new
  // Measure collector (the adopted one killed) reaches them, and every CPU
  // is in history again.
  std::map<pid_t, std::string> mst = family(97);
  ASSERT_EQ(mst.size(), 1u) << "the Measure collector";
  const std::string last_adopted = h.rbegin()->first;
  ASSERT_EQ(kill(mst.begin()->first, SIGKILL), 0);
  auto again = [&] {
    int n = 0;
    for (auto& [at, by_cpu] : h) n += at > last_adopted && static_cast<int>(by_cpu.size()) == cpus;
    return n >= 2;
  };
  for (int i = 0; i < 480 && !again(); ++i) {
    sleep_s(0.5);
    h = cpu_entities(node);
  }
  intervals.clear();
  for (auto& [at, by_cpu] : h)
    if (at >= last_adopted) intervals += " " + at.substr(8) + ":" + std::to_string(by_cpu.size());
  EXPECT_TRUE(again()) << "no CPU figures after the new Measure collector:" << intervals << "\n" << slurp(home);
}


// A general server stuck inside a request (here stopped with SIGSTOP before
// it gets one) answers nothing, not even the open of its status pages: the
// main process's minute check finds its write-read out for minutes, stops
// it, answers the request with an error and starts a new server for what
// comes next.
TEST_F(FamilyRun, AGeneralServerStuckInARequestIsStoppedAndReplaced) {
  // The node clock eight times as fast: the two minutes and the minute
  // check in 15 and 7.5 s.
  start("", 8);
  ASSERT_TRUE(all_collecting(150)) << slurp(home);
  // A request with a context of its own starts a general server for it;
  // the context's next request goes to the same server.
  std::set<pid_t> known;
  for (auto& [pid, name] : family()) known.insert(pid);
  const std::string detail = request(203, "", "STUCK");
  const size_t figures = ask(detail).size();
  ASSERT_GT(figures, 0u);
  pid_t stuck = -1;
  for (auto& [pid, name] : family())
    if (known.count(pid) == 0 && tasks_of(name).count("TASK_KAVO_GENERAL_SERVER_BODY") != 0) stuck = pid;
  ASSERT_GT(stuck, 0) << "no general server for the context";
  ASSERT_EQ(kill(stuck, SIGSTOP), 0);
  // Its next request waits: after two minutes and the next minute check
  // (and the 10-s open that it does not answer) the client gets an error.
  const auto asked = std::chrono::steady_clock::now();
  std::vector<std::string> b = ask_blocks(detail);
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_FALSE(b.empty()) << "no reply to the stuck server's request";
  EXPECT_GE(waited, real_s(120) - 1) << "answered before the two minutes";
  bool gone = false;
  for (int i = 0; i < 40 && !gone; ++i) {
    std::vector<pid_t> live = TEST_NODE_PIDS(node.root());
    gone = std::find(live.begin(), live.end(), stuck) == live.end();
    if (!gone) sleep_s(0.25);
  }
  if (!gone) kill(stuck, SIGKILL);
  EXPECT_TRUE(gone) << "the stuck server was not stopped";
  EXPECT_NE(slurp(home).find("General server stuck in a request - stopped"), std::string::npos) << slurp(home);
  // A new server answers the context's next request with its figures.
  EXPECT_EQ(ask(detail).size(), figures) << "the next request's reply";
}

}  // namespace
