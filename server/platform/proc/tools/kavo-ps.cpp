// kavo-ps: the node's processes.
//   kavo-ps [--node DIR] [list]         one line per live process
//   kavo-ps [--node DIR] stop NAME|CPU,PIN
//   kavo-ps [--node DIR] stop-all       every process of the node but this one,
//                                       and then any the node's process layer
//                                       started that is not (or no longer)
//                                       registered
//   kavo-ps [--node DIR] as GROUP.USER suspend|activate|stop|abend PID
//                                       an action on any process, with the node
//                                       user's Linux identity
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/auth/users.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"
#include "platform/proc/actions.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/proc/tools/tool_common.h"

namespace {

bool find(const std::string& what, PLAT_PROC_REC* r) {
  size_t comma = what.find(',');
  if (comma != std::string::npos) {
    int cpu = std::atoi(what.substr(0, comma).c_str());
    int pin = std::atoi(what.substr(comma + 1).c_str());
    return PLAT_PROC_FIND_PID(pin, r) && r->cpu == cpu;
  }
  return PLAT_PROC_FIND_NAME(what, r);
}

// The processes of this user that the node's process layer started (their
// first environment names this node and a creator) and that are neither
// this process nor one of its ancestors: what is left once the registered
// ones are stopped (say one whose registration was removed).
std::vector<pid_t> unregistered_of_node() {
  std::set<pid_t> mine;
  for (pid_t p = getpid(); p > 1;) {
    mine.insert(p);
    std::ifstream st("/proc/" + std::to_string(p) + "/stat");
    std::string line((std::istreambuf_iterator<char>(st)), std::istreambuf_iterator<char>());
    size_t close = line.rfind(')');
    if (close == std::string::npos) break;
    pid_t parent = 0;
    char state = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) break;
    p = parent;
  }
  const std::string node = "KAVO_NODE=" + NODE_CURRENT().root;
  std::vector<pid_t> out;
  DIR* d = opendir("/proc");
  if (d == nullptr) return out;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 1 || *end != '\0' || mine.count(static_cast<pid_t>(pid)) != 0) continue;
    std::ifstream env("/proc/" + std::string(e->d_name) + "/environ");
    if (!env) continue;
    bool of_node = false, created = false;
    std::string v;
    while (std::getline(env, v, '\0')) {
      if (v == node) of_node = true;
      if (v.rfind("KAVO_PROC_MOM_PID=", 0) == 0) created = true;
    }
    if (of_node && created) out.push_back(static_cast<pid_t>(pid));
  }
  closedir(d);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!tool_node(args)) return 2;
  std::string cmd = args.empty() ? "list" : args[0];
  if (cmd == "list") {
    std::printf("%-9s %-6s %7s %4s %s\n", "CPU,PIN", "NAME", "PID", "PRI", "PROGRAM");
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST()) {
      std::string cp = std::to_string(r.cpu) + "," + std::to_string(r.pin);
      std::printf("%-9s %-6s %7d %4d %s\n", cp.c_str(), r.name.empty() ? "-" : r.name.c_str(), r.pid, r.priority,
                  r.program.c_str());
    }
    return 0;
  }
  if (cmd == "stop" && args.size() == 2) {
    PLAT_PROC_REC r;
    if (!find(args[1], &r)) {
      std::fprintf(stderr, "kavo-ps: no process %s\n", args[1].c_str());
      return 1;
    }
    int16_t e = PLAT_PROC_KILL(r, 2000);
    if (e != 0) std::fprintf(stderr, "kavo-ps: stop %s: error %d\n", args[1].c_str(), e);
    return e == 0 ? 0 : 1;
  }
  if (cmd == "stop-all") {
    int failed = 0;
    for (const PLAT_PROC_REC& r : PLAT_PROC_LIST())
      if (r.pid != getpid() && PLAT_PROC_KILL(r, 2000) != 0) ++failed;
    for (pid_t pid : unregistered_of_node()) {
      PLAT_PROC_REC r;
      r.pid = pid;
      r.start = PLAT_PROC_START_TIME(pid);
      int16_t e = PLAT_PROC_KILL(r, 2000);
      if (e != 0 && e != FENOTFOUND) ++failed;
    }
    return failed == 0 ? 0 : 1;
  }
  if (cmd == "as" && args.size() == 4) {
    uint16_t user_id = 0;
    PROCESS_REQUESTER who;
    if (USER_GETINFO_(args[1].data(), static_cast<int16_t>(args[1].size()), &user_id) != 0 ||
        PROCESS_REQUESTER_OF_USER(user_id, &who) != 0) {
      std::fprintf(stderr, "kavo-ps: %s is no node user with a Linux account\n", args[1].c_str());
      return 1;
    }
    PLAT_PROC_REC r;
    r.pid = std::atoi(args[3].c_str());
    r.pin = PI_PIN_OF_PID(r.pid);
    r.cpu = PI_CPU_OF_PID(r.pid);
    r.start = PLAT_PROC_START_TIME(r.pid);
    int16_t h[PLAT_PHANDLE_WORDS];
    PLAT_PROC_HANDLE_OF(r, h);
    const std::string& a = args[2];
    int16_t e = a == "suspend"    ? PROCESS_SUSPEND_(h, 0, &who)
                : a == "activate" ? PROCESS_ACTIVATE_(h, 0, &who)
                : a == "stop"     ? PROCESS_STOP_(h, 0, 0, &who)
                : a == "abend"    ? PROCESS_STOP_(h, 0, 1, &who)
                                  : int16_t{-1};
    if (e == -1) {
      std::fprintf(stderr, "kavo-ps: no action %s\n", a.c_str());
      return 2;
    }
    std::printf("%s %s as %s: error %d\n", a.c_str(), args[3].c_str(), args[1].c_str(), e);
    return e == 0 ? 0 : 1;
  }
  std::fprintf(stderr,
               "usage: kavo-ps [--node DIR] [list | stop NAME|CPU,PIN | stop-all |\n"
               "               as GROUP.USER suspend|activate|stop|abend PID]\n");
  return 2;
}
