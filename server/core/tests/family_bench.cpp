// The whole server family's CPU time per collection interval beside
// `top -b -n 1`'s, at about 200, 1,200 and 3,000 processes on the host (the
// benchmark starts sleeping processes to get there and ends them).
//
// For each size: the family of a node of the host's real figures is started
// with 5-second intervals on the real clock, left its first three intervals
// to take in the host's processes and its first minute and a quarter to
// start the processes it starts a minute after its own start, then measured
// over ten intervals: the CPU time of every process of the family (the main
// process, the collectors, the general servers, the utilities) from
// /proc/<pid>/schedstat, per interval, with each process's turns on a
// processor (its wake-ups and the turns it was put back for).
// Beside it top runs once each interval, its CPU time from wait4 (the same
// run time of the scheduler that schedstat gives). Prints one line per size
// and the cost per extra process between the sizes.
//
// Usage: family_bench [sizes...]   (default 200 1200 3000)
#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/proc/tests/bench_support.h"
#include "testing/proc_fixture.h"

namespace {

std::string comm_of(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// What the node's registry calls a family process: its name, or for an
// unnamed one its program file and CPU; its short program name when it is
// not registered.
std::string name_of(pid_t pid) {
  for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
    if (r.pid == pid) {
      if (!r.name.empty()) return r.name + " cpu " + std::to_string(r.cpu);
      return r.program.substr(r.program.find_last_of("./") + 1) + " cpu " + std::to_string(r.cpu);
    }
  return comm_of(pid);
}

// Sleeping processes that end with the benchmark.
struct SLEEPERS {
  std::vector<pid_t> pids;
  void grow_to(int host_total) {
    for (int have = BENCH_HOST_PROCESSES(); have < host_total; ++have) {
      pid_t parent = getpid();
      pid_t p = fork();
      if (p == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        for (;;) pause();
      }
      if (p < 0) break;
      pids.push_back(p);
    }
  }
  ~SLEEPERS() {
    for (pid_t p : pids) kill(p, SIGKILL);
    for (pid_t p : pids) waitpid(p, nullptr, 0);
  }
};

struct FIGURES {
  int processes = 0;
  int family = 0;
  double family_ms = -1, top_ms = -1;
  double family_turns = 0;  // the family's turns on a processor per interval
  struct SHARE {
    int processes = 0;
    double ms = 0, turns = 0;  // per interval
  };
  std::map<std::string, SHARE> by_program;
};

void sleep_s(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

FIGURES measure() {
  constexpr int kIntervals = 10;
  constexpr double kInterval = 5.0;
  constexpr int kFamilyWholeS = 75;
  FIGURES f;
  TestProcNode node("BACKEND cpu real\nBACKEND process real\n");
  node.add_program("$SYSTEM.SYSTEM.JQKAVO", KAVO_JQKAVO_PATH);
  node.add_program("$SYSTEM.SYSTEM.NSKCOM", KAVO_NSKCOM_PATH);
  node.add_program("$SYSTEM.SYSTEM.TMFSERVE", KAVO_TMFSERVE_PATH);
  std::string home = node.root() + "/home.txt";
  const auto started = std::chrono::steady_clock::now();
  if (!node.start_kavo(KAVO_RUN_PATH, TEST_FREE_PORT(), home, "", 1)) return f;
  // Its first intervals: every process of the host new to the collectors.
  // The first comes some seconds after the start (the Measure collector's
  // master measurement first, then the next interval's time): it is waited
  // for, then two more, and the measured intervals begin half an interval
  // after an interval's collection.
  for (int i = 0; i < 1200 && PI_SHARED_LISTINGS() == 0; ++i) sleep_s(0.05);
  if (PI_SHARED_LISTINGS() == 0) {
    std::fprintf(stderr, "the family made no interval in a minute\n");
    return f;
  }
  sleep_s(2.5 * kInterval);
  // The family is whole a minute after its start, when the main process
  // starts the TMF server and history: what a process costs to start is not
  // a cost of every interval, so the measured intervals come after those
  // starts (in whole intervals, at the same point of an interval).
  while (std::chrono::steady_clock::now() - started < std::chrono::seconds(kFamilyWholeS)) sleep_s(kInterval);
  std::vector<pid_t> family = TEST_NODE_PIDS(node.root());
  // For a profile of the family: FAMILY_BENCH_PROFILE is a command run
  // during the measured intervals with {pids} replaced by the family's pids
  // (e.g. "perf record -g -o f.data -p {pids} -- sleep 30").
  std::fprintf(stderr, "measuring the family of %s\n", node.root().c_str());
  pid_t profiler = -1;
  if (const char* cmd = std::getenv("FAMILY_BENCH_PROFILE")) {
    std::string c = cmd, list;
    for (pid_t p : family) list += (list.empty() ? "" : ",") + std::to_string(p);
    for (size_t at; (at = c.find("{pids}")) != std::string::npos;) c.replace(at, 6, list);
    profiler = fork();
    if (profiler == 0) {
      execl("/bin/sh", "sh", "-c", c.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  std::map<pid_t, std::pair<long long, long long>> before;  // run time, turns
  for (pid_t p : family) before[p] = {BENCH_RUN_NS(p), BENCH_RUN_TURNS(p)};
  f.top_ms = BENCH_TOP_MS_EACH_INTERVAL(kIntervals, kInterval);
  if (profiler > 0) waitpid(profiler, nullptr, 0);
  long long used = 0, turns = 0;
  // Processes that started meanwhile (a general server) count from 0.
  for (pid_t p : TEST_NODE_PIDS(node.root())) {
    long long now = BENCH_RUN_NS(p), now_turns = BENCH_RUN_TURNS(p);
    auto it = before.find(p);
    long long mine = now - (it == before.end() ? 0 : std::min(it->second.first, now));
    long long my_turns = now_turns - (it == before.end() ? 0 : std::min(it->second.second, now_turns));
    used += mine;
    turns += my_turns;
    FIGURES::SHARE& share = f.by_program[name_of(p)];
    ++share.processes;
    share.ms += static_cast<double>(mine) / 1e6 / kIntervals;
    share.turns += static_cast<double>(my_turns) / kIntervals;
  }
  f.family_turns = static_cast<double>(turns) / kIntervals;
  f.processes = BENCH_HOST_PROCESSES();
  f.family = static_cast<int>(family.size());
  f.family_ms = static_cast<double>(used) / 1e6 / kIntervals;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {200, 1200, 3000};
  // The sleepers and the family's kept files need descriptors.
  rlimit l{};
  if (getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur < l.rlim_max) {
    l.rlim_cur = l.rlim_max;
    setrlimit(RLIMIT_NOFILE, &l);
  }
  SLEEPERS sleepers;
  std::vector<FIGURES> all;
  std::printf("%10s %8s %18s %10s %7s\n", "processes", "family", "family ms/interval", "top ms", "ratio");
  std::fflush(stdout);  // before any child is forked
  for (int size : sizes) {
    sleepers.grow_to(size);
    FIGURES f = measure();
    if (f.family_ms < 0 || f.top_ms <= 0) {
      std::printf("%10d  the family or top did not run\n", size);
      return 1;
    }
    std::printf("%10d %8d %18.2f %10.2f %7.3f\n", f.processes, f.family, f.family_ms, f.top_ms,
                f.family_ms / f.top_ms);
    for (const auto& [name, share] : f.by_program)
      std::printf("%12s %-24s x%-3d %10.2f ms/interval %8.1f turns/interval\n", "", name.c_str(), share.processes,
                  share.ms, share.turns);
    std::printf("%12s the family's turns on a processor: %.1f per interval\n", "", f.family_turns);
    std::fflush(stdout);
    all.push_back(f);
  }
  // The cost of one more process between two sizes, the family's and top's.
  for (size_t i = 1; i < all.size(); ++i) {
    double dp = all[i].processes - all[i - 1].processes;
    if (dp <= 0) continue;
    std::printf("per extra process from %d to %d: family %.2f us, top %.2f us\n", all[i - 1].processes,
                all[i].processes, (all[i].family_ms - all[i - 1].family_ms) * 1000 / dp,
                (all[i].top_ms - all[i - 1].top_ms) * 1000 / dp);
  }
  return 0;
}
