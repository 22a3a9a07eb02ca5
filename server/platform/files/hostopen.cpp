// Openers of a disk file that are host processes: what /proc shows of the
// processes this server may read (a shell's `exec 3<file`, a program of
// the host). They come after the node's own opens (openers.h) in
// FILE_GETOPENINFO_, measured differently: a host process has no backup, no
// exclusion (shared) and no sync depth (0); its access comes from the
// flags of /proc/PID/fdinfo.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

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
int16_t access_of(int pid, const std::string& fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/fdinfo/" + fd);
  std::string key, value;
  while (in >> key >> value)
    if (key == "flags:") {
      const long flags = std::strtol(value.c_str(), nullptr, 8);
      const long mode = flags & O_ACCMODE;
      return mode == O_RDONLY ? 1 : mode == O_WRONLY ? 2 : 0;
    }
  return 0;
}

}  // namespace

std::vector<FS_OPENER> FS_HOST_OPENERS(const std::string& file_path, const std::string& name,
                                       const std::vector<int32_t>& skip_pids) {
  std::vector<FS_OPENER> out;
  struct stat want {};
  if (::stat(file_path.c_str(), &want) != 0) return out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  std::vector<int32_t> pids;
  while (dirent* e = ::readdir(proc))
    if (all_digits(e->d_name)) pids.push_back(std::atoi(e->d_name));
  ::closedir(proc);
  std::sort(pids.begin(), pids.end());
  for (int32_t pid : pids) {
    if (std::find(skip_pids.begin(), skip_pids.end(), pid) != skip_pids.end()) continue;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) continue;  // a process this server may not read
    std::vector<std::string> hits;
    while (dirent* e = ::readdir(d)) {
      if (!all_digits(e->d_name)) continue;
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, 0) != 0) continue;
      if (st.st_dev == want.st_dev && st.st_ino == want.st_ino) hits.push_back(e->d_name);
    }
    ::closedir(d);
    if (hits.empty()) continue;
    const uint64_t start = PLAT_PROC_START_TIME(pid);
    if (start == 0) continue;
    std::sort(hits.begin(), hits.end());
    PLAT_PROC_REC rec;
    if (!PLAT_PROC_FIND_PID(pid, &rec)) {
      rec.pid = pid;
      rec.pin = pid;
      rec.start = start;
      rec.cpu = PI_CPU_OF_PID(pid);  // as the node's other readings of a host pid give it
    }
    for (const std::string& fd : hits) {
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
  }
  return out;
}

std::set<std::pair<uint64_t, uint64_t>> FS_HOST_OPEN_FILES() {
  std::set<std::pair<uint64_t, uint64_t>> out;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return out;
  while (dirent* p = ::readdir(proc)) {
    if (!all_digits(p->d_name)) continue;
    const std::string fds = std::string("/proc/") + p->d_name + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (d == nullptr) continue;  // gone, or a process this server may not read
    while (dirent* e = ::readdir(d)) {
      if (!all_digits(e->d_name)) continue;
      struct stat st {};
      if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode))
        out.emplace(static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino));
    }
    ::closedir(d);
  }
  ::closedir(proc);
  return out;
}
