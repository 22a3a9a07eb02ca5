// Following an event log with inotify, and the claims of the node's event
// consumers.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/ems/ems.h"
#include "platform/node/node.h"

namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

void open_log(EMS_LOG_READER& r) {
  if (r.fd >= 0) return;
  r.fd = ::open(r.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (r.fd >= 0 && r.notify >= 0) inotify_add_watch(r.notify, r.path.c_str(), IN_MODIFY | IN_CLOSE_WRITE);
}

std::string consumers_dir() { return NODE_CURRENT().root + "/ems/consumers"; }

// Visits the live claims (a claim nobody holds is removed).
template <typename FN>
void each_claim(FN fn) {
  DIR* d = ::opendir(consumers_dir().c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string path = consumers_dir() + "/" + e->d_name;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    char buf[256];
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (n <= 0) continue;
    buf[n] = 0;
    std::string text(buf);
    size_t nl = text.find('\n');
    if (nl == std::string::npos) continue;
    fn(text.substr(0, nl), text.substr(nl + 1));
  }
  ::closedir(d);
}

}  // namespace

int16_t EMS_READER_OPEN(EMS_LOG_READER& r, const std::string& path) {
  EMS_READER_CLOSE(r);
  r.path = path;
  r.offset = 0;
  r.partial.clear();
  if (path == EMS_LOG_PATH()) ::mkdir(folder_of(path).c_str(), 0750);
  r.notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (r.notify < 0) return FENOSPACE;
  // The folder tells when the log is made (or replaced); the file when it grows.
  if (inotify_add_watch(r.notify, folder_of(path).c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    ::close(r.notify);
    r.notify = -1;
    return FENOTFOUND;
  }
  open_log(r);
  return FEOK;
}

void EMS_READER_CLOSE(EMS_LOG_READER& r) {
  if (r.fd >= 0) ::close(r.fd);
  if (r.notify >= 0) ::close(r.notify);
  r.fd = r.notify = -1;
}

void EMS_READER_REWIND(EMS_LOG_READER& r) {
  r.offset = 0;
  r.partial.clear();
}

bool EMS_READER_NEXT(EMS_LOG_READER& r, std::string& event) {
  open_log(r);
  if (r.fd < 0) return false;
  for (;;) {
    size_t nl = r.partial.find('\n');
    while (nl != std::string::npos) {
      std::string line = r.partial.substr(0, nl);
      r.partial.erase(0, nl + 1);
      if (EMS_LOG_LINE_EVENT(line, event)) return true;
      nl = r.partial.find('\n');
    }
    char buf[65536];
    ssize_t n = ::pread(r.fd, buf, sizeof buf, r.offset);
    if (n <= 0) return false;
    r.offset += n;
    r.partial.append(buf, static_cast<size_t>(n));
    // A line longer than any event can be is no event: dropped up to its end.
    if (r.partial.size() > 200000 && r.partial.find('\n') == std::string::npos) r.partial.clear();
  }
}

bool EMS_READER_WAIT(EMS_LOG_READER& r, int32_t timeout_ms) {
  if (r.notify < 0) return false;
  int64_t until = PLAT_MONO_US() + static_cast<int64_t>(timeout_ms) * 1000;
  for (;;) {
    // The node clock may run faster than the real one: the wait is counted
    // on it. The watch keeps what happens while nobody waits, so one wait
    // for the whole time left misses nothing and wakes nobody in between.
    int64_t left_us = until - PLAT_MONO_US();
    if (left_us <= 0) return false;
    int real_ms = static_cast<int>(std::min<int64_t>(PLAT_NODE_TO_REAL_US(left_us) / 1000 + 1, INT_MAX));
    pollfd p{r.notify, POLLIN, 0};
    int rc = ::poll(&p, 1, real_ms);
    if (rc < 0 && errno != EINTR) return false;
    if (rc > 0) {
      char buf[4096];
      while (::read(r.notify, buf, sizeof buf) > 0) {
      }
      open_log(r);
      return true;
    }
  }
}

int16_t EMS_CONSUMER_CLAIM(const std::string& group, const std::string& owner, int32_t per_owner, int32_t total,
                           int* claim) {
  *claim = -1;
  std::string dir = consumers_dir();
  ::mkdir((NODE_CURRENT().root + "/ems").c_str(), 0750);
  ::mkdir(dir.c_str(), 0750);
  // One claimer at a time: the count and the new claim are one step.
  int lock = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0640);
  if (lock < 0) return FESECVIOL;
  ::flock(lock, LOCK_EX);
  int32_t of_group = 0, of_owner = 0;
  each_claim([&](const std::string& g, const std::string& o) {
    if (g != group) return;
    ++of_group;
    if (o == owner) ++of_owner;
  });
  int16_t rc = FEOK;
  if (of_owner >= per_owner) {
    rc = 1;
  } else if (of_group >= total) {
    rc = 2;
  } else {
    static int serial = 0;
    std::string path = dir + "/" + std::to_string(::getpid()) + "-" + std::to_string(PLAT_MONO_US()) + "-" +
                       std::to_string(++serial);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0) {
      rc = FESECVIOL;
    } else {
      ::flock(fd, LOCK_EX);
      std::string text = group + "\n" + owner;
      if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        ::unlink(path.c_str());
        ::close(fd);
        rc = FENOSPACE;
      } else {
        *claim = fd;
      }
    }
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return rc;
}

void EMS_CONSUMER_RELEASE(int* claim) {
  if (*claim < 0) return;
  // The claim is removed by the next counter once nobody holds it.
  ::close(*claim);
  *claim = -1;
}

int32_t EMS_CONSUMER_COUNT(const std::string& group, const std::string& owner) {
  int32_t n = 0;
  int lock = ::open((consumers_dir() + "/.lock").c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (lock < 0) return 0;
  ::flock(lock, LOCK_EX);
  each_claim([&](const std::string& g, const std::string& o) {
    if (g == group && (owner.empty() || o == owner)) ++n;
  });
  ::flock(lock, LOCK_UN);
  ::close(lock);
  return n;
}
