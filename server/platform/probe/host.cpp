// kavo-probe host: the node description and the platform's view of this host.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "platform/node/node.h"
#include "platform/probe/probe.h"

namespace {

// Prints the current node's description next to what the host reports about processors and time
// zone. Asking for the node comes first, so without a usable KAVO_NODE the command ends there and
// prints nothing of the host. The zone name is sought in TZ, then /etc/timezone, then the target
// of the /etc/localtime link, with UTC as the last resort.
std::string host_time_zone() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) return tz;
  std::ifstream f("/etc/timezone");
  std::string line;
  if (f && std::getline(f, line) && !line.empty()) return line;
  char buf[PATH_MAX];
  ssize_t n = readlink("/etc/localtime", buf, sizeof buf - 1);
  if (n > 0) {
    std::string p(buf, static_cast<size_t>(n));
    auto pos = p.find("zoneinfo/");
    // Skips the 9 characters of "zoneinfo/": "/usr/share/zoneinfo/Europe/Paris" gives
    // "Europe/Paris".
    return pos == std::string::npos ? p : p.substr(pos + 9);
  }
  return "UTC";
}

int cmd_host(const std::vector<std::string>&) {
  const NODE_DESC& n = NODE_CURRENT();
  long online = sysconf(_SC_NPROCESSORS_ONLN);
  // Kept between 1 and 16: 32 cores give 16, and a failed sysconf, which returns -1, gives 1. The
  // online count is printed as it came.
  long cpus = std::min<long>(online > 0 ? online : 1, 16);
  std::time_t now = std::time(nullptr);
  std::tm lt{};
  localtime_r(&now, &lt);
  char zone[64];
  std::strftime(zone, sizeof zone, "%Z %z", &lt);

  std::printf("node folder:     %s\n", n.root.c_str());
  std::printf("node name:       %s\n", n.node_name.c_str());
  std::printf("node number:     %d\n", n.node_number);
  std::printf("system serial:   %d\n", n.serial_number);
  std::printf("release id:      %s\n", NODE_RELEASE_ID().c_str());
  std::printf("volumes:        ");
  for (const auto& v : n.volumes) std::printf(" %s", v.c_str());
  std::printf("\n");
  std::printf("users:          ");
  for (const auto& u : n.users)
    std::printf(" %s.%s(%d,%d)", u.group_name.c_str(), u.user_name.c_str(), u.group_id, u.user_id);
  std::printf("\n");
  std::printf("backends:       ");
  // Lists only subsystems with a BACKEND line; those left to the built-in default do not show.
  for (const auto& [sub, mode] : n.backends) std::printf(" %s=%s", sub.c_str(), mode.c_str());
  std::printf("\n");
  std::printf("online cores:    %ld\n", online);
  std::printf("logical CPUs:    %ld\n", cpus);
  std::printf("time zone:       %s (%s)\n", host_time_zone().c_str(), zone);
  return 0;
}

PROBE_COMMAND reg("host", "                 node description and this host's view", cmd_host);

}  // namespace
