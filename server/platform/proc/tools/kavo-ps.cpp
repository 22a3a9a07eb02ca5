// kavo-ps: the node's processes.
//   kavo-ps [--node DIR] [list]         one line per live process
//   kavo-ps [--node DIR] stop NAME|CPU,PIN
//   kavo-ps [--node DIR] stop-all       every process of the node but this one
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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
    return failed == 0 ? 0 : 1;
  }
  std::fprintf(stderr, "usage: kavo-ps [--node DIR] [list | stop NAME|CPU,PIN | stop-all]\n");
  return 2;
}
