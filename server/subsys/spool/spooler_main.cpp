// SPOOLER: the node's spooler processes (installed in a node as
// $SYSTEM.SYSTEM.SPOOLER for standard supervisors, $SYSTEM.SYSTEM.SPOOLPLS
// for "plus" ones, $SYSTEM.SYSTEM.SPOOLCOL for collectors and
// $SYSTEM.SYSTEM.SPOOLPRT for print processes). Run under a supervisor's
// name (such as $SPLS) it starts the collectors and print processes the
// node's spooler configuration gives it, as named children of the same
// program that end with it, and answers its openers; run under a
// collector's name it answers the jobs written to that collector; run under
// a print process's name it prints the ready jobs of its devices to their
// files, twice a second. All answer from the spooler's state in the node
// folder (platform/spool/spool_state.h).
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

#include "platform/io/fileio.h"
#include "platform/proc/proc.h"
#include "platform/spool/spool_state.h"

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
    // The printing runs beside the answers; it works on the state files
    // under their lock only.
    std::thread([] {
      // The process's signals stay with its main thread.
      sigset_t all;
      sigfillset(&all);
      pthread_sigmask(SIG_BLOCK, &all, nullptr);
      for (;;) {
        SPOOL_PRINT_READY(g_self);
        ::usleep(500000);
      }
    }).detach();
  }
  return PLAT_RECEIVE_SERVE("SPOOLER", 4096, answer);
}
