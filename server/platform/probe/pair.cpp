// kavo-probe pair NAME: the members of a process pair; kavo-probe net-event:
// simulated events of other nodes for processes that called MONITORNET.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/probe/probe.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"

namespace {

// Shows the two members of a named process pair, and raises simulated node or CPU events through
// PLAT_SIM_NET_EVENT. A process handle is an array of words: word 1 is printed as the CPU, and
// pid_of joins words 3 and 4, high word first, as unsigned values so that no sign bit spreads.
int32_t pid_of(const int16_t* h) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) | static_cast<uint16_t>(h[4]));
}

int cmd_pair(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: kavo-probe pair $NAME\n");
    return 2;
  }
  int16_t p[10], b[10], len = 0;
  char name[64];
  int16_t r = PROCESS_GETPAIRINFO_(nullptr, name, sizeof name, &len, p, b, args[0].data(),
                                   static_cast<int16_t>(args[0].size()));
  std::printf("result %d\n", r);
  // Results 0 and 4 both count as success, and only then are the handles read. A first word of -1
  // marks a member that is not there, and its line is left out.
  if (r == 0 || r == 4) {
    std::printf("pair %.*s\n", len, name);
    if (p[0] != -1) std::printf("primary cpu %d pid %d\n", p[1], pid_of(p));
    if (b[0] != -1) std::printf("backup  cpu %d pid %d\n", b[1], pid_of(b));
  }
  return r == 0 || r == 4 ? 0 : 1;
}

int cmd_net_event(const std::vector<std::string>& args) {
  // The argument count is part of the match, so cpu-down without a CPU number ends at the usage
  // text.
  if (args.size() == 3 && args[0] == "cpu-down")
    return PLAT_SIM_NET_EVENT(PLAT_MSG_REMOTE_CPU_DOWN, std::atoi(args[1].c_str()),
                              static_cast<int16_t>(std::atoi(args[2].c_str()))) == 0 ? 0 : 1;
  if (args.size() == 2 && args[0] == "node-down")
    return PLAT_SIM_NET_EVENT(PLAT_MSG_NODE_DOWN, std::atoi(args[1].c_str()), 0) == 0 ? 0 : 1;
  std::fprintf(stderr, "usage: kavo-probe net-event cpu-down NODE CPU | node-down NODE\n");
  return 2;
}

PROBE_COMMAND r1("pair", "$NAME              the members of a process pair", cmd_pair);
PROBE_COMMAND r2("net-event", "cpu-down NODE CPU | node-down NODE   simulated events of other nodes", cmd_net_event);

}  // namespace
