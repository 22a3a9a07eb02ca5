#include "testing/burner.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "platform/proc/procinfo.h"

TEST_BURNER::TEST_BURNER(const std::vector<int>& wanted, unsigned seconds) {
  for (int tries = 0; tries < 64 && pid < 0; ++tries) {
    const pid_t parent = getpid();
    pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(0);
      alarm(seconds);
      volatile uint64_t x = 0;
      while (true) x = x + 1;
    }
    if (pid < 0) return;
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), PI_CPU_OF_PID(pid)) == wanted.end()) end();
  }
  if (pid < 0) return;
  cpu = PI_CPU_OF_PID(pid);
  cpu_set_t set;
  CPU_ZERO(&set);
  for (long c = cpu; c < sysconf(_SC_NPROCESSORS_ONLN); c += 16) CPU_SET(static_cast<int>(c), &set);
  sched_setaffinity(pid, sizeof set, &set);
}

TEST_BURNER::~TEST_BURNER() { end(); }

void TEST_BURNER::end() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}
