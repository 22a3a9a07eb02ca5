#include "collect/req_actor.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/auth/users.h"
#include "platform/base/errors.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

int16_t error_of(int e) { return e == EPERM || e == EACCES ? FESECVIOL : (e == ESRCH ? FENOTFOUND : 2); }

int send_signal(int pidfd, int sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

// In the child, with the user's identity.
int16_t act(int pidfd, int16_t cpu, int16_t pin, int16_t action, int16_t priority) {
  switch (action) {
    case REQ_ACTION_STOP: {
      if (send_signal(pidfd, SIGTERM) != 0) return error_of(errno);
      pollfd p{pidfd, POLLIN, 0};
      int n;
      do { n = poll(&p, 1, 2000); } while (n < 0 && errno == EINTR);
      if (n <= 0) send_signal(pidfd, SIGKILL);
      return FEOK;
    }
    case REQ_ACTION_ABEND: return send_signal(pidfd, SIGKILL) == 0 ? int16_t{FEOK} : error_of(errno);
    case REQ_ACTION_SUSPEND: return send_signal(pidfd, SIGSTOP) == 0 ? int16_t{FEOK} : error_of(errno);
    case REQ_ACTION_ACTIVATE: return send_signal(pidfd, SIGCONT) == 0 ? int16_t{FEOK} : error_of(errno);
    case REQ_ACTION_PRIORITY: {
      if (priority < 1 || priority > 199) return 2;
      // The kernel refuses another user's process to a signal 0 as well.
      if (send_signal(pidfd, 0) != 0) return error_of(errno);
      return PROCESS_SETINFO_(cpu, pin, nullptr, 0, nullptr, 42, &priority, 1);
    }
    default: return 2;
  }
}

}  // namespace

int16_t REQ_ACT_AS_USER(uint16_t user_id, const int16_t* handle, int16_t action, int16_t priority) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (!AUTH_UID_OF_USER_ID(user_id, uid, gid)) return FESECVIOL;
  if (geteuid() != 0 && uid != geteuid()) return FESECVIOL;
  if (handle == nullptr || (handle[0] != 1 && handle[0] != 2)) return FENOTFOUND;
  int32_t pid = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(handle[3])) << 16) |
                                     static_cast<uint16_t>(handle[4]));
  uint64_t start = 0;
  for (int i = 0; i < 4; ++i) start = (start << 16) | static_cast<uint16_t>(handle[5 + i]);
  // A pidfd pins the process: nothing here can reach a later one with the same pid.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0) return FENOTFOUND;
  if (start != 0 && !PLAT_PROC_ALIVE(pid, start)) {
    close(pidfd);
    return FENOTFOUND;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    close(pidfd);
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    int16_t result = FESECVIOL;
    bool dropped = true;
    if (geteuid() == 0) {
      dropped = setgroups(1, &gid) == 0 && setgid(gid) == 0 && setuid(uid) == 0 && getuid() == uid &&
                (uid == 0 || setuid(0) != 0);
    }
    if (dropped) result = act(pidfd, handle[1], handle[2], action, priority);
    ssize_t w = write(fds[1], &result, sizeof result);
    (void)w;
    _exit(0);
  }
  close(fds[1]);
  close(pidfd);
  int16_t result = 2;
  if (child < 0) {
    close(fds[0]);
    return 2;
  }
  ssize_t n;
  do { n = read(fds[0], &result, sizeof result); } while (n < 0 && errno == EINTR);
  if (n != sizeof result) result = 2;
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return result;
}
