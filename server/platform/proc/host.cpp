// The host's memory figures (see host.h).
#include "platform/proc/host.h"

#include <unistd.h>

#include <fstream>
#include <string>

PLAT_HOST_SWAP PLAT_HOST_SWAP_READ() {
  PLAT_HOST_SWAP s;
  std::ifstream m("/proc/meminfo");
  std::string key, unit;
  int64_t v = 0;
  while (m >> key >> v) {
    // Takes the rest of the line, with or without a unit such as kB, so that the next read starts
    // at a key.
    std::getline(m, unit);
    if (key == "SwapTotal:") s.total_kb = v;
    if (key == "SwapFree:") s.free_kb = v;
  }
  std::ifstream sw("/proc/swaps");
  std::string line;
  std::getline(sw, line);  // heading
  while (std::getline(sw, line))
    if (!line.empty()) ++s.devices;
  return s;
}

int64_t PLAT_HOST_PAGE_SIZE() {
  // sysconf returns -1 when it cannot tell, so only a positive result is used, here and for the
  // cores.
  long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? page : 4096;
}

int32_t PLAT_HOST_ONLINE_CORES() {
  long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int32_t>(n) : 1;
}
