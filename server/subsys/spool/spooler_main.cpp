// SPOOLER: the node's spooler processes (installed in a node as
// $SYSTEM.SYSTEM.SPOOLER for standard supervisors, $SYSTEM.SYSTEM.SPOOLPLS
// for "plus" ones, $SYSTEM.SYSTEM.SPOOLCOL for collectors and
// $SYSTEM.SYSTEM.SPOOLPRT for print processes). Run under a supervisor's
// name (such as $SPLS) it starts the collectors and print processes the
// node's spooler configuration gives it, as named children of the same
// program that end with it, and answers its openers; run under a
// collector's name it answers the jobs written to that collector; run under
// a print process's name it prints the ready jobs of its devices to their
// files: it goes through the jobs when the spooler's configuration, its
// supervisor's state or jobs changed (inotify wakes it), and every half
// minute in any case. All answer from the spooler's state in the node
// folder (platform/spool/spool_state.h).
#include <pthread.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <thread>

#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/spool/spool_state.h"
#include "platform/spool/spool_store.h"

namespace {

std::string g_self;

int32_t answer(void*, char* buffer, int32_t length, int32_t reply_max) {
  int32_t uid = -1, pid = -1;
  PLAT_RECEIVE_PEER(&uid, &pid);
  return SPOOL_ANSWER(g_self, uid, buffer, length, reply_max);
}

// Starts one collector or print process as a named child; false when it
// did not start. Their own program files (the same program), so that the
// server's spooler patterns find only the supervisors.
bool start_child(const std::string& program, const std::string& name) {
  int16_t handle[10], detail = 0, dlen = 0;
  char desc[64];
  int16_t err = PROCESS_CREATE_(program.data(), static_cast<int16_t>(program.size()), nullptr, 0, nullptr, 0, nullptr,
                                0, -1, -1, handle, &detail, 1, name.data(), static_cast<int16_t>(name.size()), desc,
                                sizeof desc, &dlen);
  if (err != 0) {
    std::fprintf(stderr, "SPOOLER %s: %s not started: error %d, detail %d\n", g_self.c_str(), name.c_str(), err,
                 detail);
    return false;
  }
  char startup[594];
  int sl = PLAT_BUILD_STARTUP_MSG(startup, "$SYSTEM.SYSTEM", "", "", "");
  err = PLAT_SEND_STARTUP_SEQUENCE(desc, dlen, startup, sl, nullptr, nullptr, 0, nullptr, 0);
  if (err != 0) {
    PROCESS_STOP_(handle);
    return false;
  }
  return true;
}

// What a print pass depends on: the configuration file, the supervisor's
// folder (its state file is replaced in it) and its jobs folder (a job's
// fields are replaced there, a printed job removed). Each as its inode,
// size and change time; a missing one as zeros.
struct PRINT_STAMP {
  std::array<long long, 12> v{};
  bool young = false;  // a change time too recent to tell a later change by
  bool operator==(const PRINT_STAMP& o) const { return v == o.v; }
};

PRINT_STAMP print_stamp(const std::string& supervisor) {
  PRINT_STAMP s;
  const std::string dir = spool_store::sup_dir(supervisor);
  const std::string paths[] = {spool_store::spool_root() + "/spooler.conf", dir, dir + "/jobs"};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const long long now_ns = now.tv_sec * 1000000000LL + now.tv_nsec;
  for (size_t i = 0; i < 3; ++i) {
    struct stat st {};
    if (::stat(paths[i].c_str(), &st) != 0) continue;
    const long long c = st.st_ctim.tv_sec * 1000000000LL + st.st_ctim.tv_nsec;
    const long long m = st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
    s.v[4 * i] = static_cast<long long>(st.st_ino);
    s.v[4 * i + 1] = static_cast<long long>(st.st_size);
    s.v[4 * i + 2] = c;
    s.v[4 * i + 3] = m;
    // A file system's times are coarse (a tick of its clock): a change in
    // the same tick as this look would leave the same times.
    if (now_ns - std::max(c, m) < 100'000'000LL) s.young = true;
  }
  return s;
}

// The print process's loop: a pass over the jobs when what it depends on
// changed since the last pass, and every 30 seconds in any case (a job
// left ready for a device that could not take it). It sleeps on inotify
// watches of the configuration's folder, the supervisor's folder and its
// jobs folder, so a spooler at rest costs nothing; where the watches cannot
// be had it looks at their stamps twice a second.
void print_loop(const std::string& supervisor) {
  constexpr int kPassMs = 30000;
  const std::string dir = spool_store::sup_dir(supervisor);
  const int in = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  auto watch_all = [&] {
    bool all = in >= 0;
    // Files are replaced whole in the supervisor's folders (a job's
    // fields, the state), so a name that comes or goes is a change there;
    // the lock file each answer opens is none. The configuration may be
    // written in place.
    const uint32_t names = IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF;
    all = all && ::inotify_add_watch(in, spool_store::spool_root().c_str(), names | IN_CLOSE_WRITE | IN_MODIFY) >= 0;
    for (const std::string& p : {dir, dir + "/jobs"}) all = all && ::inotify_add_watch(in, p.c_str(), names) >= 0;
    return all;
  };
  bool watched = watch_all();
  PRINT_STAMP last;
  bool have = false;
  int waited_ms = 0;
  for (;;) {
    PRINT_STAMP now = print_stamp(supervisor);
    if (!have || !(now == last) || last.young || waited_ms >= kPassMs) {
      SPOOL_PRINT_READY(g_self);
      // Compared with the look before the pass: whatever changed during it
      // (the pass's own removals too) makes one more pass.
      last = now;
      have = true;
      waited_ms = 0;
    }
    const int wait_ms = !watched || last.young ? 500 : kPassMs - waited_ms;
    pollfd p{in, POLLIN, 0};
    const int got = in >= 0 ? ::poll(&p, 1, wait_ms) : (::usleep(static_cast<useconds_t>(wait_ms) * 1000), 0);
    if (got > 0) {
      char events[4096];
      while (::read(in, events, sizeof events) > 0) {
      }
      // A folder made again (the first job, a removed supervisor folder)
      // is watched again.
      watched = watch_all();
    } else {
      waited_ms += wait_ms;
      if (!watched) watched = watch_all();
    }
  }
}

}  // namespace

int main() {
  char name[64];
  int16_t nl = 0;
  if (PROCESS_GETINFO_(nullptr, name, sizeof name, &nl) == 0 && nl > 0) g_self.assign(name, static_cast<size_t>(nl));
  // "\NODE.$NAME", "$NAME:seq": the process name alone.
  if (!g_self.empty() && g_self[0] == '\\') {
    size_t dot = g_self.find('.');
    g_self = dot == std::string::npos ? std::string() : g_self.substr(dot + 1);
  }
  size_t end = g_self.find_first_of(":.");
  if (end != std::string::npos) g_self.erase(end);
  if (g_self.size() < 2 || g_self[0] != '$') {
    std::fprintf(stderr, "SPOOLER: must run as a named process\n");
    return 1;
  }
  SPOOL_CONF conf;
  std::string error;
  if (SPOOL_CONF_LOAD(conf, &error) != 0) {
    std::fprintf(stderr, "SPOOLER %s: %s\n", g_self.c_str(), error.c_str());
    return 1;
  }
  bool supervisor = false, print = false;
  for (const auto& s : conf.supervisors) supervisor = supervisor || s.name == g_self;
  for (const auto& p : conf.prints) print = print || p.name == g_self;
  // The node's users open the spooler's processes with their own accounts;
  // every message is then decided by its sender's uid.
  if (int16_t e = PLAT_PROC_ADMIT_NODE_USERS()) {
    std::fprintf(stderr, "SPOOLER %s: cannot take openers: error %d\n", g_self.c_str(), e);
    return 1;
  }
  // A collector is found as a device of type 0, subtype 31.
  if (!supervisor && !print) PLAT_PROC_SET_DEVICE_TYPE(0, 31);
  if (supervisor) {
    PLAT_PROC_SET_CHILDREN_END_WITH_ME(true);
    for (const auto& c : conf.collectors)
      if (c.supervisor == g_self && c.extra != "DORMANT") start_child("$SYSTEM.SYSTEM.SPOOLCOL", c.name);
    for (const auto& p : conf.prints)
      if (p.supervisor == g_self) start_child("$SYSTEM.SYSTEM.SPOOLPRT", p.name);
  }
  if (print) {
    std::string supervisor;
    for (const auto& p : conf.prints)
      if (p.name == g_self) supervisor = p.supervisor;
    // The printing runs beside the answers; it works on the state files
    // under their lock only.
    std::thread([supervisor] {
      // The process's signals stay with its main thread.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      print_loop(supervisor);
    }).detach();
  }
  return PLAT_RECEIVE_SERVE("SPOOLER", 4096, answer);
}
