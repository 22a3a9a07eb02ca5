// The host's memory figures that utilities report: the swap space (Linux has
// one for all cores), the page size and the number of online cores.
// From /proc/meminfo (SwapTotal, SwapFree), /proc/swaps and sysconf.
#pragma once

#include <cstdint>

struct PLAT_HOST_SWAP {
  int64_t total_kb = 0;
  int64_t free_kb = 0;
  int32_t devices = 0;  // swap devices and files in use
};

// The swap figures now; a host without swap (or without /proc) reads zeros.
PLAT_HOST_SWAP PLAT_HOST_SWAP_READ();
// The memory page size in bytes (4096 when the host does not say).
int64_t PLAT_HOST_PAGE_SIZE();
// The number of online cores (at least 1).
int32_t PLAT_HOST_ONLINE_CORES();
