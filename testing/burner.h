// A child process of a test that burns one core: pinned to the cores the
// server counts as one logical CPU (cores k, k+16, ...), it ends with the
// test however the test ends (killed when the object goes, by the kernel
// when the test process dies, at the latest after its time on its own).
#pragma once

#include <sys/types.h>

#include <vector>

struct TEST_BURNER {
  pid_t pid = -1;
  int cpu = -1;  // the logical CPU it burns
  // wanted: the logical CPUs it may burn, the first one this process may
  // run on taken (empty: the one it starts in); pid stays -1 when none.
  explicit TEST_BURNER(const std::vector<int>& wanted = {}, unsigned seconds = 120);
  ~TEST_BURNER();
  TEST_BURNER(const TEST_BURNER&) = delete;
  TEST_BURNER& operator=(const TEST_BURNER&) = delete;
  // Ends it now (and reaps it).
  void end();
};
