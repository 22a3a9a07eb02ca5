// The host cores this test process may run on (its affinity), ascending.
#pragma once

#include <sched.h>

#include <vector>

inline std::vector<int> TEST_OWN_CORES() {
  std::vector<int> cores;
  cpu_set_t own;
  CPU_ZERO(&own);
  if (sched_getaffinity(0, sizeof own, &own) != 0) return cores;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &own)) cores.push_back(c);
  return cores;
}
