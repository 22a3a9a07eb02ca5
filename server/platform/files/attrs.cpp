#include "platform/files/attrs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/errors.h"

namespace {

struct FIELD {
  const char* name;
  bool wide;
  size_t offset;
};

#define F16(m) {#m, false, offsetof(FS_ATTRS, m)}
#define F32(m) {#m, true, offsetof(FS_ATTRS, m)}
const FIELD k_fields[] = {
    F16(file_code),   F32(primary_extent), F32(secondary_extent), F16(max_extents), F16(allocated_extents),
    F16(security),    F16(owner),          F16(progid),           F16(clear_on_purge), F16(licensed),
    F16(verify_writes), F16(serial_writes), F16(buffered),       F16(audit_compress), F16(audited),
    F16(refresh_eof), F16(broken),         F16(cache_option),
};
#undef F16
#undef F32

}  // namespace

bool FS_ATTRS_LOAD(const FS_NAME& n, FS_ATTRS& a) {
  a = FS_ATTRS{};
  std::ifstream in(FS_ATTR_PATH(n));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    long long v = 0;
    if (!(ls >> key >> v)) continue;
    if (key == "created_us") {
      a.created_us = v;
      continue;
    }
    for (const FIELD& f : k_fields) {
      if (key != f.name) continue;
      char* base = reinterpret_cast<char*>(&a);
      if (f.wide)
        *reinterpret_cast<int32_t*>(base + f.offset) = static_cast<int32_t>(v);
      else
        *reinterpret_cast<int16_t*>(base + f.offset) = static_cast<int16_t>(v);
    }
  }
  return true;
}

int16_t FS_ATTRS_STORE(const FS_NAME& n, const FS_ATTRS& a) {
  std::ostringstream out;
  const char* base = reinterpret_cast<const char*>(&a);
  for (const FIELD& f : k_fields) {
    long long v = f.wide ? *reinterpret_cast<const int32_t*>(base + f.offset)
                         : *reinterpret_cast<const int16_t*>(base + f.offset);
    out << f.name << ' ' << v << '\n';
  }
  out << "created_us " << a.created_us << '\n';
  std::string text = out.str();
  std::string path = FS_ATTR_PATH(n);
  std::string tmp = path + "." + std::to_string(getpid()) + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) return FS_ERRNO_TO_ERROR(errno);
  ssize_t w = ::write(fd, text.data(), text.size());
  int werr = errno;
  ::close(fd);
  if (w != static_cast<ssize_t>(text.size())) {
    ::unlink(tmp.c_str());
    return w < 0 ? FS_ERRNO_TO_ERROR(werr) : int16_t{FENOSPACE};
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int e = errno;
    ::unlink(tmp.c_str());
    return FS_ERRNO_TO_ERROR(e);
  }
  return FEOK;
}

int64_t FS_ATTRS_MAX_BYTES(const FS_ATTRS& a) {
  if (a.max_extents <= 0 || a.primary_extent <= 0) return 0;
  return (static_cast<int64_t>(a.primary_extent) +
          static_cast<int64_t>(a.secondary_extent) * (a.max_extents - 1)) *
         2048;
}

unsigned FS_SECURITY_TO_MODE(int16_t security) {
  // Four 3-bit codes, read (high) to purge (low): 0 and 4 anyone, 1 and 5
  // the owner's group, 2, 6 the owner, 7 the super id only.
  auto who = [&](int shift) { return (security >> shift) & 7; };
  unsigned mode = S_IRUSR | S_IWUSR;
  auto grant = [&](int code, unsigned grp, unsigned oth, unsigned usr) {
    switch (code) {
      case 0: case 4: mode |= grp | oth | usr; break;
      case 1: case 5: mode |= grp | usr; break;
      case 2: case 6: mode |= usr; break;
      default: break;
    }
  };
  grant(who(9), S_IRGRP, S_IROTH, S_IRUSR);
  // Write never reaches all Linux users: a value that lets anyone write
  // (as history files get) gives the owner's group, not the world.
  grant(who(6), S_IWGRP, 0, S_IWUSR);
  grant(who(3), S_IXGRP, S_IXOTH, S_IXUSR);
  return mode;
}

int16_t FS_ERRNO_TO_ERROR(int err) {
  switch (err) {
    case 0: return FEOK;
    case ENOENT: case ENOTDIR: return FENOTFOUND;
    case EEXIST: return FEDUP;
    case EACCES: case EPERM: case EROFS: case ELOOP: return FESECVIOL;
    case ENOSPC: case EDQUOT: return FENOSPACE;
    case EFBIG: return FEFILEFULL;
    case EBUSY: case ETXTBSY: return FEINUSE;
    case ENAMETOOLONG: return FEBADNAME;
    default: return FEINVALOP;
  }
}
