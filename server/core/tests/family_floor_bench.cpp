// What the family's shape costs on this host before any of its work: one
// process per logical CPU (min(online cores, 16)) that wakes once a
// 5-second interval and sends one batch of a CPU sample's size to a parent
// that answers it with an empty reply, as the CPU collectors and the main
// process do. Measured three ways, each beside `top -b -n 1` run once each
// interval (its CPU time from wait4):
//   bare      the wake-up, the send and the reply, nothing read;
//   listing   as bare, and the first process reads the stat file of every
//             process on the host (kept open, one pread each), as the
//             node's one listing of an interval does;
//   per-cpu   as listing, and each process also reads the stat and
//             schedstat of its share of the host's processes (one pread
//             each), as each collector reads the processes of its CPU.
//   per-cpu-new  as per-cpu over the processes of each interval's listing:
//             the first process lists /proc at each interval (the node's
//             one listing) and reads the stat of each process new to it
//             (opened, read, closed: the CPU it runs on), and each process
//             opens the stat and schedstat of each new process of its
//             share, reads them and its program's link, keeps them, and
//             closes those of processes the listing no longer names: the
//             reading that the host's new processes need at the least,
//             which the fixed set of the other shapes leaves out.
// Every figure is CPU time from the processes' schedstat over the measured
// intervals. It is the floor under family_bench's figure: the family does
// all of this and its own work besides.
//
// Usage: family_floor_bench [intervals] [shape]   (default 6, every shape)
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <linux/futex.h>
#include <sys/epoll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/proc/tests/bench_support.h"

namespace {

constexpr int kIntervalS = 5;
constexpr size_t kBatchBytes = 15410;  // a CPU sample's batch with a few process records
constexpr size_t kReplyBytes = 12;

enum MODE { BARE, LISTING, PER_CPU, PER_CPU_NEW };
const char* const kModeNames[] = {"bare", "listing", "per-cpu", "per-cpu-new"};

// The listing of an interval, for the members of per-cpu-new (shared,
// written by the first member).
struct SHARED_PIDS {
  std::atomic<uint32_t> round;
  uint32_t count;
  int pids[65536];
};

std::vector<int> host_pids() {
  std::vector<int> pids;
  if (DIR* d = opendir("/proc")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] >= '1' && e->d_name[0] <= '9') pids.push_back(std::atoi(e->d_name));
    closedir(d);
  }
  return pids;
}

int open_proc(int pid, const char* what) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/%s", pid, what);
  return open(path, O_RDONLY | O_CLOEXEC);
}

// Milliseconds to the next multiple of the interval on the real clock.
int ms_to_next_interval() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  long long now_ms = static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
  long long next = (now_ms / (kIntervalS * 1000) + 1) * kIntervalS * 1000;
  return static_cast<int>(next - now_ms) + 1;
}

// One interval's reading of per-cpu-new by member k (the reads of the kept
// files follow, as per-cpu's): the first member lists /proc, opens the stat
// of each pid new to the listing (kept: it reads every listed process's, as
// listing does), closes those of pids gone, and publishes the listing; the
// others wait for it. Then each opens the stat and schedstat of the new pids
// of its share and reads their program's link, and closes the ended ones.
struct NEW_STATE {
  uint32_t round = 0;  // the listing's round seen last (members but the first)
  std::vector<std::pair<int, int>> listed;  // the first member's: pid, stat
  std::vector<std::pair<int, std::pair<int, int>>> share;  // pid, schedstat, stat
};

void read_new(int k, int members, SHARED_PIDS* shared, NEW_STATE& st) {
  std::vector<int> now;
  if (k == 0) {
    now = host_pids();
    std::sort(now.begin(), now.end());
    std::vector<std::pair<int, int>> still;
    size_t at = 0;
    for (int pid : now) {
      while (at < st.listed.size() && st.listed[at].first < pid) {
        if (st.listed[at].second >= 0) close(st.listed[at].second);
        ++at;
      }
      if (at < st.listed.size() && st.listed[at].first == pid) {
        still.push_back(st.listed[at++]);
      } else {
        still.push_back({pid, open_proc(pid, "stat")});
      }
    }
    for (; at < st.listed.size(); ++at)
      if (st.listed[at].second >= 0) close(st.listed[at].second);
    st.listed.swap(still);
    shared->count = static_cast<uint32_t>(std::min<size_t>(now.size(), 65536));
    std::copy(now.begin(), now.begin() + shared->count, shared->pids);
    shared->round.fetch_add(1, std::memory_order_release);
    syscall(SYS_futex, &shared->round, FUTEX_WAKE, INT32_MAX, nullptr, nullptr, 0);
  } else {
    timespec limit{0, 100000000};
    for (int tries = 0; tries < 3 && shared->round.load(std::memory_order_acquire) == st.round; ++tries)
      syscall(SYS_futex, &shared->round, FUTEX_WAIT, st.round, &limit, nullptr, 0);
    st.round = shared->round.load(std::memory_order_acquire);
    now.assign(shared->pids, shared->pids + shared->count);
  }
  std::vector<std::pair<int, std::pair<int, int>>> still;
  for (auto& [pid, fds] : st.share)
    if (std::binary_search(now.begin(), now.end(), pid)) {
      still.push_back({pid, fds});
    } else {
      if (fds.first >= 0) close(fds.first);
      if (fds.second >= 0) close(fds.second);
    }
  st.share.swap(still);
  std::vector<int> have;
  for (auto& [pid, fds] : st.share) have.push_back(pid);
  std::sort(have.begin(), have.end());
  for (int pid : now) {
    if (pid % members != k || std::binary_search(have.begin(), have.end(), pid)) continue;
    char path[64], link[4096];
    std::snprintf(path, sizeof path, "/proc/%d/exe", pid);
    ssize_t n = readlink(path, link, sizeof link);
    (void)n;
    st.share.push_back({pid, {open_proc(pid, "schedstat"), open_proc(pid, "stat")}});
  }
}

[[noreturn]] void member(int k, int members, MODE mode, int sock, const std::vector<int>& pids,
                         SHARED_PIDS* shared) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int ep = epoll_create1(EPOLL_CLOEXEC);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = sock;
  epoll_ctl(ep, EPOLL_CTL_ADD, sock, &ev);
  std::vector<int> kept;
  if (mode != BARE && mode != PER_CPU_NEW && k == 0)
    for (int pid : pids) kept.push_back(open_proc(pid, "stat"));
  if (mode == PER_CPU)
    for (size_t i = static_cast<size_t>(k); i < pids.size(); i += static_cast<size_t>(members)) {
      kept.push_back(open_proc(pids[i], "stat"));
      kept.push_back(open_proc(pids[i], "schedstat"));
    }
  NEW_STATE fresh;  // per-cpu-new's
  std::vector<unsigned char> batch(kBatchBytes);
  static char buf[65536];
  for (unsigned char round = 0;; ++round) {
    epoll_event out{};
    epoll_wait(ep, &out, 1, ms_to_next_interval());
    if (mode == PER_CPU_NEW) {
      read_new(k, members, shared, fresh);
      kept.clear();
      for (auto& [pid, fd] : fresh.listed) kept.push_back(fd);
      for (auto& [pid, fds] : fresh.share) {
        kept.push_back(fds.first);
        kept.push_back(fds.second);
      }
    }
    for (int fd : kept)
      if (fd >= 0) {
        ssize_t got = pread(fd, buf, sizeof buf, 0);
        (void)got;
      }
    std::memset(batch.data(), round, batch.size());
    if (send(sock, batch.data(), batch.size(), 0) < 0) _exit(1);
    if (epoll_wait(ep, &out, 1, -1) < 0 || recv(sock, buf, sizeof buf, 0) <= 0) _exit(0);
  }
}

[[noreturn]] void parent_of(const std::vector<int>& socks) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  int ep = epoll_create1(EPOLL_CLOEXEC);
  for (int s : socks) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = s;
    epoll_ctl(ep, EPOLL_CTL_ADD, s, &ev);
  }
  static char buf[65536];
  for (;;) {
    epoll_event out[16];
    int n = epoll_wait(ep, out, 16, -1);
    for (int i = 0; i < n; ++i) {
      if (recv(out[i].data.fd, buf, sizeof buf, 0) <= 0) _exit(0);
      if (send(out[i].data.fd, buf, kReplyBytes, 0) < 0) _exit(0);
    }
  }
}

struct FIGURES {
  double members_ms = 0, parent_ms = 0, top_ms = -1;
  double members_turns = 0, parent_turns = 0;  // turns on a processor per interval
};

FIGURES measure(MODE mode, int members, int intervals) {
  std::vector<int> pids = host_pids();
  std::vector<pid_t> children;
  std::vector<int> parent_socks;
  void* map = mmap(nullptr, sizeof(SHARED_PIDS), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  SHARED_PIDS* shared = map == MAP_FAILED ? nullptr : static_cast<SHARED_PIDS*>(map);
  if (mode == PER_CPU_NEW && shared == nullptr) return FIGURES{};
  for (int k = 0; k < members; ++k) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, sv) != 0) break;
    pid_t c = fork();
    if (c == 0) {
      close(sv[0]);
      member(k, members, mode, sv[1], pids, shared);
    }
    close(sv[1]);
    parent_socks.push_back(sv[0]);
    if (c > 0) children.push_back(c);
  }
  pid_t parent = fork();
  if (parent == 0) parent_of(parent_socks);
  for (int s : parent_socks) close(s);
  // Two intervals to settle (the kept files opened, the first sends made),
  // then the measured ones, each with one top.
  std::this_thread::sleep_for(std::chrono::seconds(2 * kIntervalS));
  long long m0 = 0, mt0 = 0;
  for (pid_t c : children) {
    m0 += BENCH_RUN_NS(c);
    mt0 += BENCH_RUN_TURNS(c);
  }
  long long p0 = BENCH_RUN_NS(parent), pt0 = BENCH_RUN_TURNS(parent);
  const double top_ms = BENCH_TOP_MS_EACH_INTERVAL(intervals, kIntervalS);
  long long m1 = 0, mt1 = 0;
  for (pid_t c : children) {
    m1 += BENCH_RUN_NS(c);
    mt1 += BENCH_RUN_TURNS(c);
  }
  long long p1 = BENCH_RUN_NS(parent), pt1 = BENCH_RUN_TURNS(parent);
  for (pid_t c : children) kill(c, SIGKILL);
  kill(parent, SIGKILL);
  for (pid_t c : children) waitpid(c, nullptr, 0);
  waitpid(parent, nullptr, 0);
  if (shared != nullptr) munmap(shared, sizeof(SHARED_PIDS));
  FIGURES f;
  f.members_ms = static_cast<double>(m1 - m0) / 1e6 / intervals;
  f.parent_ms = static_cast<double>(p1 - p0) / 1e6 / intervals;
  f.top_ms = top_ms;
  f.members_turns = static_cast<double>(mt1 - mt0) / intervals;
  f.parent_turns = static_cast<double>(pt1 - pt0) / intervals;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  int intervals = argc > 1 ? std::max(1, std::atoi(argv[1])) : 6;
  const std::string only = argc > 2 ? argv[2] : "";
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  int members = static_cast<int>(std::clamp(cores, 1L, 16L));
  std::printf("%d processes on the host, %d members (one per logical CPU), %d intervals of %d s\n",
              BENCH_HOST_PROCESSES(), members, intervals, kIntervalS);
  std::printf("%-8s %12s %12s %12s %10s %7s %14s %13s\n", "shape", "members ms", "each ms", "parent ms", "top ms",
              "ratio", "members turns", "parent turns");
  std::fflush(stdout);  // before any child is forked
  for (MODE mode : {BARE, LISTING, PER_CPU, PER_CPU_NEW}) {
    if (!only.empty() && only != kModeNames[mode]) continue;
    FIGURES f = measure(mode, members, intervals);
    double total = f.members_ms + f.parent_ms;
    std::printf("%-8s %12.2f %12.3f %12.2f %10.2f %7.3f %14.1f %13.1f\n", kModeNames[mode], f.members_ms,
                f.members_ms / members, f.parent_ms, f.top_ms, f.top_ms > 0 ? total / f.top_ms : -1.0, f.members_turns,
                f.parent_turns);
    std::fflush(stdout);
  }
  return 0;
}
