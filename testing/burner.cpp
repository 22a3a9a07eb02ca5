// A child process of a test that burns one core.
#include "testing/burner.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/proc/procinfo.h"

namespace {

// The cores of logical CPU cpu (k, k+16, ...) that own allows.
cpu_set_t cores_of(int cpu, const cpu_set_t& own) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (long c = cpu; c < CPU_SETSIZE && c < sysconf(_SC_NPROCESSORS_CONF); c += 16)
    if (CPU_ISSET(static_cast<int>(c), &own)) CPU_SET(static_cast<int>(c), &set);
  return set;
}

}  // namespace

TEST_BURNER::TEST_BURNER(const std::vector<int>& wanted, unsigned seconds) {
  cpu_set_t own;
  if (sched_getaffinity(0, sizeof own, &own) != 0) return;
  // The first wanted logical CPU this process may run on; with none wanted,
  // the one the burner happens to start in.
  int target = -1;
  for (int w : wanted) {
    cpu_set_t set = cores_of(w, own);
    if (CPU_COUNT(&set) > 0) {
      target = w;
      break;
    }
  }
  if (!wanted.empty() && target < 0) return;
  const pid_t parent = getpid();
  pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(0);
    if (target >= 0) {
      cpu_set_t set = cores_of(target, own);
      sched_setaffinity(0, sizeof set, &set);
    }
    alarm(seconds);
    volatile uint64_t x = 0;
    while (true) x = x + 1;
  }
  if (pid < 0) return;
  if (target < 0) {
    // A child that has not run yet reports its parent's CPU: wait until it
    // has burned a little, then keep it on the cores of the CPU it is in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    target = PI_CPU_OF_PID(pid);
    cpu_set_t set = cores_of(target, own);
    sched_setaffinity(pid, sizeof set, &set);
  }
  cpu = target;
}

TEST_BURNER::~TEST_BURNER() { end(); }

void TEST_BURNER::end() {
  if (pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  pid = -1;
}
