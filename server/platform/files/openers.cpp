// The registry of open disk files (internal to the files area).
#include "platform/files/openers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/auth/users.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/node/node.h"
#include "platform/proc/proc.h"

namespace {

// Keeps an entry file for each open of a disk file and answers from those entries who has the file
// open. A registration locks the file's entry folder, reads the live entries, tests the new access
// and exclusion against them, and only then puts its own entry in place. The caller's
// FS_OPEN_ENTRY carries the descriptor that holds the entry's lock, so it must last until the
// unregister. Listing reads the same entries without the folder lock. The counter is shared by the
// process's registrations, so two opens of one file get two entry names.
std::atomic<int> g_seq{0};

// The entry folder of the file at path; made (with its parents) only for
// a registration: a look at a file's openers writes nothing, so a listing
// over many files costs no folder per file.
bool entry_dir(const std::string& file_path, std::string& dir, bool make) {
  struct stat st;
  if (::stat(file_path.c_str(), &st) != 0) return false;
  std::string base = NODE_CURRENT().root + "/run";
  if (make) ::mkdir(base.c_str(), 0750);
  base += "/opens";
  if (make) ::mkdir(base.c_str(), 0750);
  char id[64];
  // Device and inode name the folder, so it stays the same when the file is renamed. Device 2049
  // and inode 42 give /801-2a.
  std::snprintf(id, sizeof id, "/%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  dir = base + id;
  if (make) ::mkdir(dir.c_str(), 0750);
  return true;
}

// One line: pid access exclusion opened-us sync-depth access-id, the ten
// handle words, then the name (letters, digits and . $ \ # only).
bool parse_entry(const char* buf, FS_OPENER& o) {
  int pid = 0, acc = 0, exc = 0, sync = 0;
  unsigned aid = 0;
  long long t = 0;
  int h[10];
  int used = 0;
  // The count is 16 because %n is not counted. The blank before %n also skips the newline, so an
  // entry without a name gives an empty one.
  if (std::sscanf(buf, "%d %d %d %lld %d %u %d %d %d %d %d %d %d %d %d %d %n", &pid, &acc, &exc, &t, &sync, &aid,
                  &h[0], &h[1], &h[2], &h[3], &h[4], &h[5], &h[6], &h[7], &h[8], &h[9], &used) < 16)
    return false;
  o.pid = pid;
  o.access = static_cast<int16_t>(acc);
  o.exclusion = static_cast<int16_t>(exc);
  o.opened_us = t;
  o.sync_depth = static_cast<int16_t>(sync);
  o.access_id = static_cast<uint16_t>(aid);
  for (int i = 0; i < 10; ++i) o.handle[i] = static_cast<int16_t>(h[i]);
  const char* n = buf + used;
  size_t len = std::strcspn(n, " \n");
  o.name.assign(n, len);
  return true;
}

// Reads the live entries of dir, removing those of processes that have gone.
std::vector<FS_OPENER> live_entries(const std::string& dir) {
  std::vector<FS_OPENER> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  while (dirent* de = ::readdir(d)) {
    std::string n = de->d_name;
    // A .new entry is still being registered and may not be locked yet; testing its lock here
    // could remove it as dead.
    if (n.empty() || n[0] == '.' || n.find(".new") != std::string::npos) continue;
    std::string p = dir + "/" + n;
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    // The lock belongs to the opener's own open of the entry, so this fresh descriptor is refused
    // even when the opener is this same process.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      // Nobody holds it: the opener has gone.
      ::unlink(p.c_str());
      ::close(fd);
      continue;
    }
    char buf[512] = {};
    ssize_t r = ::pread(fd, buf, sizeof buf - 1, 0);
    ::close(fd);
    if (r <= 0) continue;
    FS_OPENER o;
    if (parse_entry(buf, o)) out.push_back(o);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end(), [](const FS_OPENER& a, const FS_OPENER& b) { return a.opened_us < b.opened_us; });
  return out;
}

// Both directions count, since either side's exclusion can refuse the other. Against an open with
// exclusion 3, a new open with access 0 and exclusion 0 conflicts, while access 1 passes.
bool conflicts(const std::vector<FS_OPENER>& others, int16_t access, int16_t exclusion) {
  for (const FS_OPENER& o : others) {
    if (exclusion == 1 || o.exclusion == 1) return true;
    if (exclusion == 3 && o.access != 1) return true;  // protected: others only read
    if (o.exclusion == 3 && access != 1) return true;
  }
  return false;
}

}  // namespace

int16_t FS_OPENS_REGISTER(const std::string& file_path, int16_t access, int16_t exclusion, FS_OPEN_ENTRY& e,
                          int16_t sync_depth, const std::string& opened_name) {
  // Clears e without closing anything, so e must not hold a registered entry. On every error e.fd
  // stays -1.
  e = FS_OPEN_ENTRY{};
  if (!entry_dir(file_path, e.dir, true)) return FENOTFOUND;
  int dfd = ::open(e.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return FEINVALOP;
  ::flock(dfd, LOCK_EX);  // one registration at a time, so exclusions hold
  int16_t err = FEOK;
  if (conflicts(live_entries(e.dir), access, exclusion)) {
    err = FEINUSE;
  } else {
    std::string name = std::to_string(getpid()) + "-" + std::to_string(++g_seq);
    std::string tmp = e.dir + "/" + name + ".new";
    e.path = e.dir + "/" + name;
    // Written and locked under the .new name and renamed last, so a reader never finds an entry
    // unlocked or half written.
    int fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0640);
    if (fd < 0) {
      err = FEINVALOP;
    } else {
      ::flock(fd, LOCK_EX);
      int16_t h[10];
      PROCESSHANDLE_GETMINE_(h);
      std::string shown;
      // parse_entry ends the name at the first blank, so blanks must not get in: "A B" is kept as
      // "AB".
      for (char c : opened_name)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '$' || c == '\\' || c == '#') shown += c;
      if (shown.size() > 47) shown.resize(47);
      char line[512];
      int n = std::snprintf(line, sizeof line, "%d %d %d %lld %d %u %d %d %d %d %d %d %d %d %d %d %s\n",
                            static_cast<int>(getpid()), access, exclusion, static_cast<long long>(PLAT_NOW_US()),
                            sync_depth, static_cast<unsigned>(AUTH_PROCESS_ACCESS_ID()), h[0], h[1], h[2], h[3], h[4],
                            h[5], h[6], h[7], h[8], h[9], shown.c_str());
      if (::write(fd, line, static_cast<size_t>(n)) != n || ::rename(tmp.c_str(), e.path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        ::close(fd);
        err = FEINVALOP;
      } else {
        e.fd = fd;
        e.pid = static_cast<int>(getpid());
      }
    }
  }
  ::flock(dfd, LOCK_UN);
  ::close(dfd);
  return err;
}

void FS_OPENS_UNREGISTER(FS_OPEN_ENTRY& e) {
  if (e.fd >= 0) {
    // A forked child shares the lock through its copy of the descriptor. Its close leaves the
    // parent's lock held, but an unlink would hide an open that still lasts.
    if (e.pid == static_cast<int>(getpid())) ::unlink(e.path.c_str());
    ::close(e.fd);
  }
  e = FS_OPEN_ENTRY{};
}

std::vector<FS_OPENER> FS_OPENS_LIST(const std::string& file_path) {
  std::string dir;
  if (!entry_dir(file_path, dir, false)) return {};
  return live_entries(dir);
}
