// The real backend: which of a reading's opens are descriptors of one open
// file of the host (a descriptor a forked child inherited, or a duplicate).
// Linux keeps one position for such an open file, and the open records
// count their bytes from it: a window counts one open file's bytes once.
//
// Two descriptors of the same file (device and inode) are one open file
// when kcmp(2) says so: it needs no more right than reading the
// descriptors' /proc entries does (ptrace read access to both processes),
// so it works for every opener the reading could see. Where the kernel or
// its filter refuses kcmp, the descriptors' flags, mount and position as
// /proc/<pid>/fdinfo gives them stand in: two opens of one file with the
// same flags and at the same position are taken for one.
#include <linux/kcmp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/measure/meas_internal.h"

namespace {

struct SHARED_OPEN {
  size_t index = 0;
  pid_t pid = 0;
  int fd = -1;
  bool have_info = false;
  long long pos = 0;
  long flags = 0;
  long mnt_id = -1;
};

int64_t shared_field(const MEAS_LAYOUT* l, const uint8_t* rec, const char* name) {
  const MEAS_FIELD* f = MEAS_FIELD_NAMED(l, name);
  return f != nullptr ? MEAS_GET(rec, *f) : -1;
}

// The fdinfo line "name:\tvalue" as a number in base.
bool shared_info_value(const std::string& info, const char* name, int base, long long& out) {
  size_t at = info.find(name);
  if (at == std::string::npos) return false;
  out = std::strtoll(info.c_str() + at + std::char_traits<char>::length(name), nullptr, base);
  return true;
}

void shared_read_info(SHARED_OPEN& o) {
  std::ifstream in("/proc/" + std::to_string(o.pid) + "/fdinfo/" + std::to_string(o.fd));
  if (!in) return;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string info = ss.str();
  long long flags = 0, mnt = -1;
  o.have_info = shared_info_value(info, "pos:", 10, o.pos) && shared_info_value(info, "flags:", 8, flags);
  shared_info_value(info, "mnt_id:", 10, mnt);
  o.flags = static_cast<long>(flags);
  o.mnt_id = static_cast<long>(mnt);
}

// a and b are descriptors of the same device and inode.
bool shared_same_open(SHARED_OPEN& a, SHARED_OPEN& b) {
  long r = syscall(SYS_kcmp, a.pid, b.pid, KCMP_FILE, a.fd, b.fd);
  if (r >= 0) return r == 0;
  if (!a.have_info) shared_read_info(a);
  if (!b.have_info) shared_read_info(b);
  return a.have_info && b.have_info && a.pos == b.pos && a.flags == b.flags && a.mnt_id == b.mnt_id;
}

}  // namespace

void MEAS_REAL_SHARED_OPENS(const MEAS_LAYOUT* l, const std::vector<std::vector<uint8_t>>& recs,
                            std::vector<int32_t>& same_as) {
  same_as.assign(recs.size(), -1);
  if (l == nullptr || l->entity_type != 5) return;
  // Only a regular file's open carries a position, and one at 0 has nothing
  // to count twice: the others are left out.
  std::map<std::pair<dev_t, ino_t>, std::vector<SHARED_OPEN>> by_file;
  for (size_t i = 0; i < recs.size(); ++i) {
    const uint8_t* r = recs[i].data();
    if (static_cast<int>(recs[i].size()) < l->length || shared_field(l, r, "DEVICE_TYPE") != 3) continue;
    if (shared_field(l, r, "BYTES_READ") <= 0 && shared_field(l, r, "BYTES_WRITTEN") <= 0) continue;
    SHARED_OPEN o;
    o.index = i;
    o.pid = static_cast<pid_t>(shared_field(l, r, "OSS_PID"));
    o.fd = static_cast<int>(shared_field(l, r, "FILE_NUMBER"));
    if (o.pid <= 0 || o.fd < 0) continue;
    struct stat st {};
    if (stat(("/proc/" + std::to_string(o.pid) + "/fd/" + std::to_string(o.fd)).c_str(), &st) != 0) continue;
    by_file[{st.st_dev, st.st_ino}].push_back(o);
  }
  for (auto& [file, opens] : by_file) {
    if (opens.size() < 2) continue;
    // One member of each open file of this file, in record order: each open
    // is that of the first it shares with.
    std::vector<SHARED_OPEN*> firsts;
    for (SHARED_OPEN& o : opens) {
      SHARED_OPEN* same = nullptr;
      for (SHARED_OPEN* f : firsts)
        if (shared_same_open(*f, o)) {
          same = f;
          break;
        }
      if (same != nullptr)
        same_as[o.index] = static_cast<int32_t>(same->index);
      else
        firsts.push_back(&o);
    }
  }
}
