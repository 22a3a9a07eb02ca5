// Process actions on behalf of a requester: PROCESS_SUSPEND_,
// PROCESS_ACTIVATE_, PROCESS_STOP_ with a requester, PROCESS_SET_PRIORITY_.
#include "platform/proc/actions.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/auth/users.h"
#include "platform/base/errors.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

enum ACTION : int { ACT_SUSPEND, ACT_ACTIVATE, ACT_STOP, ACT_ABEND, ACT_PRIORITY };

constexpr int STOP_GRACE_MS = 2000;

struct TARGET {
  int16_t handle[PLAT_PHANDLE_WORDS];
  int32_t pid = 0;
  uint64_t start = 0;
  int pidfd = -1;
  bool named = true;  // the handle's own process, not the other member of its pair
};

int send_signal(int pidfd, int sig) { return static_cast<int>(syscall(SYS_pidfd_send_signal, pidfd, sig, nullptr, 0)); }

int16_t error_of(int e) { return e == EPERM || e == EACCES ? FESECVIOL : (e == ESRCH ? FENOTFOUND : 2); }

bool is_null(const int16_t* h) {
  for (int i = 0; i < PLAT_PHANDLE_WORDS; ++i)
    if (h[i] != -1) return false;
  return true;
}

int32_t pid_of(const int16_t* h) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(h[3])) << 16) |
                              static_cast<uint16_t>(h[4]));
}

uint64_t start_of(const int16_t* h) {
  uint64_t start = 0;
  for (int i = 0; i < 4; ++i) start = (start << 16) | static_cast<uint16_t>(h[5 + i]);
  return start;
}

// Pins the process of a handle. 0, or 11 when no live process has it (its pid
// gone, or now another process's).
int16_t pin_target(const int16_t* h, TARGET* t) {
  for (int i = 0; i < PLAT_PHANDLE_WORDS; ++i) t->handle[i] = h[i];
  t->pid = pid_of(h);
  t->start = start_of(h);
  if (t->pid <= 0 || t->start == 0) return FENOTFOUND;
  t->pidfd = static_cast<int>(syscall(SYS_pidfd_open, t->pid, 0));
  if (t->pidfd < 0) return FENOTFOUND;
  // Checked after the pidfd is taken: the pidfd refers to the process that
  // has the handle's start time, or the target is refused.
  if (!PLAT_PROC_ALIVE(t->pid, t->start)) {
    close(t->pidfd);
    t->pidfd = -1;
    return FENOTFOUND;
  }
  return FEOK;
}

// Takes the requester's identity, in the child. Raw system calls: this
// process has only the thread that forked.
bool become(const PROCESS_REQUESTER& who) {
  // Out of the server's session, where a SIGCONT would be allowed to anyone.
  if (setsid() < 0) return false;
  if (geteuid() == 0) {
    gid_t g = who.gid;
    if (syscall(SYS_setgroups, 1, &g) != 0) return false;
    if (syscall(SYS_setresgid, who.gid, who.gid, who.gid) != 0) return false;
  }
  if (syscall(SYS_setresuid, who.uid, who.uid, who.uid) != 0) return false;
  uid_t r = 0, e = 0, s = 0;
  if (getresuid(&r, &e, &s) != 0 || r != who.uid || e != who.uid || s != who.uid) return false;
  if (who.uid != 0) {
    // No capabilities of the server's (file capabilities of a server that is
    // not root included).
    __user_cap_header_struct hdr{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capset, &hdr, data) != 0) return false;
    if (syscall(SYS_setresuid, 0, 0, 0) == 0) return false;
  }
  return true;
}

int16_t stop(int pidfd, bool abend) {
  if (abend) return send_signal(pidfd, SIGKILL) == 0 ? int16_t{FEOK} : error_of(errno);
  if (send_signal(pidfd, SIGTERM) != 0) return error_of(errno);
  // A suspended process that handles SIGTERM gets to run it.
  send_signal(pidfd, SIGCONT);
  pollfd p{pidfd, POLLIN, 0};
  int n;
  do { n = poll(&p, 1, STOP_GRACE_MS); } while (n < 0 && errno == EINTR);
  if (n <= 0) send_signal(pidfd, SIGKILL);
  return FEOK;
}

int16_t act_on(const TARGET& t, ACTION action, int16_t priority) {
  switch (action) {
    case ACT_SUSPEND: return send_signal(t.pidfd, SIGSTOP) == 0 ? int16_t{FEOK} : error_of(errno);
    case ACT_ACTIVATE: return send_signal(t.pidfd, SIGCONT) == 0 ? int16_t{FEOK} : error_of(errno);
    case ACT_STOP: return stop(t.pidfd, false);
    case ACT_ABEND: return stop(t.pidfd, true);
    case ACT_PRIORITY: {
      // The kernel refuses a signal 0 to another user's process as it
      // refuses the signals. setpriority names the pid: it is taken only
      // while the pinned process has not ended (its pid cannot have been
      // reused before it ended and was reaped).
      if (send_signal(t.pidfd, 0) != 0) return error_of(errno);
      pollfd p{t.pidfd, POLLIN, 0};
      if (poll(&p, 1, 0) != 0) return FENOTFOUND;
      if (setpriority(PRIO_PROCESS, static_cast<id_t>(t.pid), PI_NICE_OF_PRIORITY(priority)) != 0)
        return error_of(errno);
      return FEOK;
    }
  }
  return 2;
}

int16_t act_all(const std::vector<TARGET>& targets, ACTION action, int16_t priority) {
  int16_t first = FEOK;
  for (size_t i = 0; i < targets.size(); ++i) {
    int16_t e = act_on(targets[i], action, priority);
    // The named process's error counts; the other member may have gone.
    if (e != FEOK && first == FEOK && (targets[i].named || e != FENOTFOUND)) first = e;
  }
  return first;
}

// The processes a handle and specifier name, pinned: the process, and with
// specifier 1 the other member of its pair (the backup first for a stop).
int16_t pin_all(const int16_t* handle, int16_t specifier, ACTION action, std::vector<TARGET>* targets) {
  TARGET t;
  int16_t e = pin_target(handle, &t);
  if (e != FEOK) return e;
  targets->push_back(t);
  PLAT_PROC_REC r;
  if (specifier != 1 || !PLAT_PROC_OF_HANDLE(handle, &r) || r.pair_role == 0 || is_null(r.pair_other)) return FEOK;
  TARGET o;
  if (!PLAT_PROC_OF_HANDLE(r.pair_other, nullptr) || pin_target(r.pair_other, &o) != FEOK) return FEOK;
  o.named = false;
  bool backup_first = (action == ACT_STOP || action == ACT_ABEND) && r.pair_role == 1;
  targets->insert(backup_first ? targets->begin() : targets->end(), o);
  return FEOK;
}

int16_t perform(const int16_t* handle, int16_t specifier, ACTION action, int16_t priority,
                const PROCESS_REQUESTER* requester) {
  if (handle == nullptr || is_null(handle) || (handle[0] != 1 && handle[0] != 2)) return FEBADPARMVALUE;
  if (action == ACT_PRIORITY && (priority < 1 || priority > 199)) return 2;
  // Only root can take another identity; the server's own is never lent.
  if (requester != nullptr && geteuid() != 0 && requester->uid != geteuid()) return FESECVIOL;
  std::vector<TARGET> targets;
  int16_t e = pin_all(handle, specifier, action, &targets);
  auto release = [&targets] {
    for (TARGET& t : targets)
      if (t.pidfd >= 0) close(t.pidfd);
  };
  if (e != FEOK) {
    release();
    return e;
  }
  if (requester == nullptr) {
    e = act_all(targets, action, priority);
    release();
    return e;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    release();
    return 2;
  }
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    int16_t result = become(*requester) ? act_all(targets, action, priority) : int16_t{FESECVIOL};
    ssize_t w = write(fds[1], &result, sizeof result);
    (void)w;
    _exit(0);
  }
  close(fds[1]);
  release();
  if (child < 0) {
    close(fds[0]);
    return 2;
  }
  int16_t result = 2;
  ssize_t n;
  do { n = read(fds[0], &result, sizeof result); } while (n < 0 && errno == EINTR);
  if (n != sizeof result) result = 2;
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return result;
}

// The child's answer and descriptor (SCM_RIGHTS) over a socket pair.
void send_answer(int sock, int16_t result, int fd) {
  msghdr m{};
  iovec v{&result, sizeof result};
  m.msg_iov = &v;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  if (fd >= 0 && result == FEOK) {
    m.msg_control = space;
    m.msg_controllen = sizeof space;
    cmsghdr* c = CMSG_FIRSTHDR(&m);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  ssize_t n;
  do { n = sendmsg(sock, &m, MSG_NOSIGNAL); } while (n < 0 && errno == EINTR);
}

int16_t receive_answer(int sock, int* fd) {
  *fd = -1;
  int16_t result = 2;
  msghdr m{};
  iovec v{&result, sizeof result};
  m.msg_iov = &v;
  m.msg_iovlen = 1;
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  m.msg_control = space;
  m.msg_controllen = sizeof space;
  ssize_t n;
  do { n = recvmsg(sock, &m, MSG_CMSG_CLOEXEC); } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof result)) return 2;
  for (cmsghdr* c = CMSG_FIRSTHDR(&m); c != nullptr; c = CMSG_NXTHDR(&m, c))
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS && c->cmsg_len == CMSG_LEN(sizeof(int)))
      std::memcpy(fd, CMSG_DATA(c), sizeof *fd);
  if (result == FEOK && *fd < 0) return 2;
  if (result != FEOK && *fd >= 0) {
    close(*fd);
    *fd = -1;
  }
  return result;
}

bool g_open_as = false;
PROCESS_REQUESTER g_open_requester;

}  // namespace

int16_t PROCESS_REQUESTER_OF_USER(uint16_t user_id, PROCESS_REQUESTER* requester) {
  uid_t uid = 0;
  gid_t gid = 0;
  if (requester == nullptr || !AUTH_UID_OF_USER_ID(user_id, uid, gid)) return FESECVIOL;
  requester->uid = uid;
  requester->gid = gid;
  return FEOK;
}

bool PROCESS_REQUESTER_BECOME(const PROCESS_REQUESTER& who) { return become(who); }

int16_t PROCESS_REQUESTER_DESCRIPTOR(const PROCESS_REQUESTER& who, PROCESS_REQUESTER_MAKE_FD make, void* arg,
                                     int* fd_out) {
  *fd_out = -1;
  // Only root can take another identity; the server's own is never lent.
  if (geteuid() != 0 && who.uid != geteuid()) return FESECVIOL;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return 2;
  pid_t child = fork();
  if (child == 0) {
    close(sv[0]);
    int fd = -1;
    int16_t r = become(who) ? make(arg, &fd) : int16_t{FESECVIOL};
    send_answer(sv[1], r, fd);
    _exit(0);
  }
  close(sv[1]);
  if (child < 0) {
    close(sv[0]);
    return 2;
  }
  int16_t r = receive_answer(sv[0], fd_out);
  close(sv[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
  return r;
}

void PROCESS_SET_OPEN_REQUESTER(const PROCESS_REQUESTER* who) {
  g_open_as = who != nullptr;
  if (who != nullptr) g_open_requester = *who;
}
const PROCESS_REQUESTER* PROCESS_OPEN_REQUESTER() { return g_open_as ? &g_open_requester : nullptr; }

PROCESS_OPENS_AS::PROCESS_OPENS_AS(const PROCESS_REQUESTER* who) {
  const PROCESS_REQUESTER* before = PROCESS_OPEN_REQUESTER();
  had_ = before != nullptr;
  if (had_) {
    uid_ = before->uid;
    gid_ = before->gid;
  }
  PROCESS_SET_OPEN_REQUESTER(who);
}
PROCESS_OPENS_AS::~PROCESS_OPENS_AS() {
  PROCESS_REQUESTER before{uid_, gid_};
  PROCESS_SET_OPEN_REQUESTER(had_ ? &before : nullptr);
}

int16_t PROCESS_SUSPEND_(const int16_t* handle, int16_t specifier, const PROCESS_REQUESTER* requester) {
  return perform(handle, specifier, ACT_SUSPEND, 0, requester);
}

int16_t PROCESS_ACTIVATE_(const int16_t* handle, int16_t specifier, const PROCESS_REQUESTER* requester) {
  return perform(handle, specifier, ACT_ACTIVATE, 0, requester);
}

int16_t PROCESS_SET_PRIORITY_(const int16_t* handle, int16_t specifier, int16_t priority,
                              const PROCESS_REQUESTER* requester) {
  return perform(handle, specifier, ACT_PRIORITY, priority, requester);
}

int16_t PLAT_PROC_STOP_AS(const int16_t* handle, int16_t specifier, bool abend, const PROCESS_REQUESTER* requester) {
  return perform(handle, specifier, abend ? ACT_ABEND : ACT_STOP, 0, requester);
}
