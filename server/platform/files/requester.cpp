// Disk-file checks and opens made by a child with the requester's identity.
#include "platform/files/requester.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/base/errors.h"
#include "platform/files/attrs.h"
#include "platform/proc/actions.h"

namespace {

const PROCESS_REQUESTER* g_requester = nullptr;

enum class ASK { OPEN, OWNS, CHOWN, RENAME, UNLINK };

struct QUESTION {
  ASK ask;
  int flags = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  const std::string* to = nullptr;  // RENAME: the new path
};

int16_t refusal(int e) {
  return e == EACCES || e == EPERM || e == ELOOP ? int16_t{FESECVIOL} : FS_ERRNO_TO_ERROR(e);
}

// In the child, as the requester: the answer and the descriptor it opened
// (-1 none).
int16_t answer(const std::string& path, const QUESTION& q, int* fd) {
  *fd = -1;
  if (q.ask == ASK::OPEN) {
    *fd = ::open(path.c_str(), q.flags | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    return *fd < 0 ? refusal(errno) : int16_t{FEOK};
  }
  *fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (*fd < 0) return refusal(errno);
  struct stat st;
  if (::fstat(*fd, &st) != 0) return refusal(errno);
  if (!S_ISREG(st.st_mode)) return FENOTFOUND;
  if (q.ask == ASK::CHOWN)
    return ::fchownat(*fd, "", q.uid, q.gid, AT_EMPTY_PATH) == 0 ? int16_t{FEOK} : refusal(errno);
  // Only the owner may set a file's mode, even to the mode it has.
  char self[40];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", *fd);
  if (::chmod(self, st.st_mode & 07777) != 0) return refusal(errno);
  if (q.ask == ASK::UNLINK) return ::unlink(path.c_str()) == 0 ? int16_t{FEOK} : refusal(errno);
  if (q.ask == ASK::RENAME) {
    // A new subvolume is made by the requester too; never over another file.
    const std::string dir = q.to->substr(0, q.to->rfind('/'));
    if (!dir.empty() && ::mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST) return refusal(errno);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, q.to->c_str(), RENAME_NOREPLACE) != 0)
      return errno == EEXIST ? int16_t{FEDUP} : refusal(errno);
  }
  return FEOK;
}

// Asks the kernel as the requester; the descriptor of a positive answer is
// checked against what the name stands for now.
int16_t ask_as(const std::string& path, const QUESTION& q, int* fd_out) {
  *fd_out = -1;
  const PROCESS_REQUESTER* who = g_requester;
  if (who == nullptr) return 2;
  struct ARG {
    const std::string* path;
    const QUESTION* q;
  } arg{&path, &q};
  int fd = -1;
  int16_t r = PROCESS_REQUESTER_DESCRIPTOR(
      *who, [](void* p, int* out) -> int16_t {
        auto* x = static_cast<ARG*>(p);
        return answer(*x->path, *x->q, out);
      },
      &arg, &fd);
  if (r != FEOK) return r;
  // A rename or purge is done: what it acted on is the descriptor's file.
  const std::string& at = q.ask == ASK::RENAME ? *q.to : path;
  if (q.ask == ASK::UNLINK) {
    *fd_out = fd;
    return FEOK;
  }
  struct stat got, now;
  if (::fstat(fd, &got) != 0 || ::lstat(at.c_str(), &now) != 0 || got.st_dev != now.st_dev ||
      got.st_ino != now.st_ino) {
    ::close(fd);
    return FESECVIOL;
  }
  *fd_out = fd;
  return FEOK;
}

int16_t ask_and_close(const std::string& path, const QUESTION& q) {
  int fd = -1;
  int16_t r = ask_as(path, q, &fd);
  if (fd >= 0) ::close(fd);
  return r;
}

}  // namespace

void FS_SET_REQUESTER(const PROCESS_REQUESTER* who) { g_requester = who; }
const PROCESS_REQUESTER* FS_REQUESTER() { return g_requester; }

int16_t FS_REQUESTER_OPEN(const std::string& path, int flags, int* fd) {
  QUESTION q{ASK::OPEN};
  q.flags = flags;
  return ask_as(path, q, fd);
}

int16_t FS_REQUESTER_OWNS(const std::string& path) { return ask_and_close(path, QUESTION{ASK::OWNS}); }

int16_t FS_REQUESTER_CHOWN(const std::string& path, uid_t uid, gid_t gid) {
  QUESTION q{ASK::CHOWN};
  q.uid = uid;
  q.gid = gid;
  return ask_and_close(path, q);
}

int16_t FS_REQUESTER_RENAME(const std::string& from, const std::string& to) {
  QUESTION q{ASK::RENAME};
  q.to = &to;
  return ask_and_close(from, q);
}

int16_t FS_REQUESTER_UNLINK(const std::string& path, int* fd) { return ask_as(path, QUESTION{ASK::UNLINK}, fd); }

int16_t FS_MAY_ALTER(const std::string& path, uid_t file_uid) {
  if (g_requester != nullptr) return FS_REQUESTER_OWNS(path);
  return geteuid() == 0 || geteuid() == file_uid ? int16_t{FEOK} : int16_t{FESECVIOL};
}
