// Openers of a disk file that are host processes: what /proc shows of the
// processes this server may read (a shell's `exec 3<file`, a program of
// the host). They come after the node's own opens (openers.h) in
// FILE_GETOPENINFO_, measured differently: a host process has no backup, no
// exclusion (shared) and no sync depth (0); its access comes from the
// flags of /proc/PID/fdinfo.
//
// A busy host holds tens of thousands of descriptors: a reading looks at
// each one's link alone, and at the device and inode of those that link to
// a file; the records of an opener are made only for the file asked of.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/files/openers.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"

namespace {

bool all_digits(const char* s) {
  if (*s == '\0') return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// The access of an open descriptor: 0 read-write, 1 read, 2 write.
int16_t access_of(int pid, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string key, value;
  while (in >> key >> value)
    if (key == "flags:") {
      const long flags = std::strtol(value.c_str(), nullptr, 8);
      const long mode = flags & O_ACCMODE;
      return mode == O_RDONLY ? 1 : mode == O_WRONLY ? 2 : 0;
    }
  return 0;
}

// Whether a descriptor's link can name a disk file: a path, but none of the
// kernel's own trees (sockets, pipes and the like have no path at all).
bool may_be_a_file(const char* link, ssize_t n) {
  if (n <= 0 || link[0] != '/') return false;
  auto starts = [&](const char* p) {
    const size_t k = std::strlen(p);
    return static_cast<size_t>(n) >= k && std::memcmp(link, p, k) == 0;
  };
  if (starts("/proc/") || starts("/sys/")) return false;
  return !starts("/dev/") || starts("/dev/shm/");
}

std::atomic<int64_t> g_readings{0};
thread_local std::shared_ptr<const FS_HOST_READING> t_in_use;
thread_local bool t_sharing = false;
thread_local std::shared_ptr<const FS_HOST_READING> t_shared;
constexpr int64_t kShareUs = 1000000;

}  // namespace

std::shared_ptr<const FS_HOST_READING> FS_HOST_READ() {
  auto r = std::make_shared<FS_HOST_READING>();
  ++g_readings;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return r;
  std::vector<int32_t> pids;
  while (dirent* e = ::readdir(proc))
    if (all_digits(e->d_name)) pids.push_back(std::atoi(e->d_name));
  ::closedir(proc);
  std::sort(pids.begin(), pids.end());
  char link[4096];
  for (int32_t pid : pids) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) continue;  // gone, or a process this server may not read
    while (dirent* e = ::readdir(d)) {
      if (!all_digits(e->d_name)) continue;
      if (!may_be_a_file(link, ::readlinkat(::dirfd(d), e->d_name, link, sizeof link))) continue;
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      r->files[{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}].emplace_back(
          pid, std::atoi(e->d_name));
    }
    ::closedir(d);
  }
  for (auto& [file, opens] : r->files) std::sort(opens.begin(), opens.end());
  r->at_us = PLAT_REAL_MONO_US();
  return r;
}

int64_t FS_HOST_READINGS_MADE() { return g_readings.load(); }

FS_HOST_READING_USE::FS_HOST_READING_USE(std::shared_ptr<const FS_HOST_READING> reading)
    : previous(std::move(t_in_use)) {
  t_in_use = std::move(reading);
}
FS_HOST_READING_USE::~FS_HOST_READING_USE() { t_in_use = std::move(previous); }

FS_HOST_READING_SHARE::FS_HOST_READING_SHARE() : outer(!t_sharing) { t_sharing = true; }
FS_HOST_READING_SHARE::~FS_HOST_READING_SHARE() {
  if (!outer) return;
  t_sharing = false;
  t_shared.reset();
}

std::shared_ptr<const FS_HOST_READING> FS_HOST_READING_IN_USE() {
  if (t_in_use != nullptr || !t_sharing) return t_in_use;
  if (t_shared == nullptr || PLAT_REAL_MONO_US() - t_shared->at_us >= kShareUs) t_shared = FS_HOST_READ();
  return t_shared;
}

std::vector<FS_OPENER> FS_HOST_OPENERS(const FS_HOST_READING& reading, const std::string& file_path,
                                       const std::string& name, const std::vector<int32_t>& skip_pids) {
  std::vector<FS_OPENER> out;
  struct stat want {};
  if (::stat(file_path.c_str(), &want) != 0) return out;
  auto it = reading.files.find({static_cast<uint64_t>(want.st_dev), static_cast<uint64_t>(want.st_ino)});
  if (it == reading.files.end()) return out;
  int32_t pid = -1;
  PLAT_PROC_REC rec;
  bool have = false;
  for (const auto& [opener, fd] : it->second) {
    if (std::find(skip_pids.begin(), skip_pids.end(), opener) != skip_pids.end()) continue;
    if (opener != pid) {
      pid = opener;
      const uint64_t start = PLAT_PROC_START_TIME(pid);
      have = start != 0;  // gone since the reading
      if (!have) continue;
      if (!PLAT_PROC_FIND_PID(pid, &rec)) {
        rec = PLAT_PROC_REC{};
        rec.pid = pid;
        rec.pin = pid;
        rec.start = start;
        rec.cpu = PI_CPU_OF_PID(pid);  // as the node's other readings of a host pid give it
      }
    }
    if (!have) continue;
    FS_OPENER o;
    o.pid = pid;
    o.access = access_of(pid, fd);
    o.exclusion = 0;
    o.sync_depth = 0;
    o.name = name;
    o.host = true;
    PLAT_PROC_HANDLE_OF(rec, o.handle);
    out.push_back(o);
  }
  return out;
}
