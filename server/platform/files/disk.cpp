#include "platform/files/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/base/errors.h"
#include "platform/files/attrs.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/files/openers.h"

struct FS_DISK {
  FS_NAME name;
  int16_t type = 0;
  int16_t access = 0;
  KS_FILE* ks = nullptr;
  int fd = -1;
  int64_t next = 0;     // unstructured: the next byte to read or write
  int64_t current = -1; // unstructured: the start of the last read, -1 none
  FS_OPEN_ENTRY entry;
};

int16_t FS_DISK_OPEN(const char* name, int16_t length, FS_DISK** out, int16_t access, int16_t exclusion,
                     int16_t sync_depth) {
  if (out == nullptr) return FEMISSPARM;
  *out = nullptr;
  if (access < 0 || access > 2 || (exclusion != 0 && exclusion != 1 && exclusion != 3)) return FEBADPARMVALUE;
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, length, n)) return e;
  struct stat st;
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (S_ISLNK(st.st_mode)) return FESECVIOL;
  if (!S_ISREG(st.st_mode)) return FENOTFOUND;
  auto* f = new FS_DISK;
  f->name = n;
  f->access = access;
  f->type = KS_IS_KEYSEQ_FILE(n.path) ? 3 : 0;
  int16_t e = FEOK;
  if (f->type == 3) {
    e = KS_OPEN(n.path, access == 1, &f->ks);
  } else {
    int flags = access == 1 ? O_RDONLY : access == 2 ? O_WRONLY : O_RDWR;
    f->fd = ::open(n.path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (f->fd < 0) e = FS_ERRNO_TO_ERROR(errno);
  }
  if (e == FEOK) e = FS_OPENS_REGISTER(n.path, access, exclusion, f->entry, sync_depth, n.external);
  if (e != FEOK) {
    FS_DISK_CLOSE(f);
    return e;
  }
  *out = f;
  return FEOK;
}

int16_t FS_DISK_CLOSE(FS_DISK* f) {
  if (f == nullptr) return FENOTOPEN;
  KS_CLOSE(f->ks);
  if (f->fd >= 0) ::close(f->fd);
  FS_OPENS_UNREGISTER(f->entry);
  delete f;
  return FEOK;
}

int16_t FS_DISK_FILETYPE(const FS_DISK* f) { return f->type; }
const std::string& FS_DISK_NAME(const FS_DISK* f) { return f->name.external; }

int16_t FS_DISK_READ(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (f->access == 2) return FEINVALOP;
  if (f->ks) return KS_READ(f->ks, buffer, count, count_read);
  if (count < 0) return FEBADCOUNT;
  ssize_t n = ::pread(f->fd, buffer, static_cast<size_t>(count), f->next);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  if (n == 0 && count > 0) return FEEOF;
  f->current = f->next;
  f->next += n;
  if (count_read) *count_read = static_cast<int32_t>(n);
  return FEOK;
}

int16_t FS_DISK_READUPDATE(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (f->access == 2) return FEINVALOP;
  if (f->ks) return KS_READUPDATE(f->ks, buffer, count, count_read);
  if (count < 0) return FEBADCOUNT;
  int64_t at = f->current >= 0 ? f->current : f->next;
  ssize_t n = ::pread(f->fd, buffer, static_cast<size_t>(count), at);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  if (n == 0 && count > 0) return FEEOF;
  f->current = at;
  if (at == f->next) f->next += n;
  if (count_read) *count_read = static_cast<int32_t>(n);
  return FEOK;
}

namespace {

int16_t write_at(FS_DISK* f, const char* buffer, int32_t count, int64_t at, int32_t* count_written) {
  if (count < 0) return FEBADCOUNT;
  ssize_t n = ::pwrite(f->fd, buffer, static_cast<size_t>(count), at);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  if (count_written) *count_written = static_cast<int32_t>(n);
  if (n < count) return FENOSPACE;
  return FEOK;
}

}  // namespace

int16_t FS_DISK_WRITE(FS_DISK* f, const char* buffer, int32_t count, int32_t* count_written) {
  if (count_written) *count_written = 0;
  if (f->access == 1) return FEINVALOP;
  if (f->ks) {
    int16_t e = KS_INSERT(f->ks, buffer, count);
    if (e == FEOK && count_written) *count_written = count;
    return e;
  }
  int16_t e = write_at(f, buffer, count, f->next, count_written);
  if (e == FEOK) {
    f->current = f->next;
    f->next += count;
  }
  return e;
}

int16_t FS_DISK_WRITEUPDATE(FS_DISK* f, const char* buffer, int32_t count, int32_t* count_written) {
  if (count_written) *count_written = 0;
  if (f->access == 1) return FEINVALOP;
  if (f->ks) {
    int16_t e = count == 0 ? KS_DELETE_CURRENT(f->ks) : KS_UPDATE_CURRENT(f->ks, buffer, count);
    if (e == FEOK && count_written) *count_written = count;
    return e;
  }
  if (f->current < 0) return FENOTFOUND;
  return write_at(f, buffer, count, f->current, count_written);
}

int16_t FS_DISK_SETKEY(FS_DISK* f, const char* key, int16_t key_length, int32_t key_specifier, int16_t mode,
                       uint16_t options, int16_t compare_length) {
  if (!f->ks) return FEINVALOP;
  if (key_specifier != 0) return FEBADPARMVALUE;
  return KS_SETKEY(f->ks, key, key_length, mode, options, compare_length);
}

int16_t FS_DISK_KEYPOSITION(FS_DISK* f, const char* key, int16_t key_specifier, int16_t length_word,
                            int16_t mode_word) {
  uint16_t lw = static_cast<uint16_t>(length_word);
  uint16_t mw = static_cast<uint16_t>(mode_word);
  return FS_DISK_SETKEY(f, key, static_cast<int16_t>(lw & 0xFF), key_specifier, static_cast<int16_t>(mw & 0x1FFF),
                        static_cast<uint16_t>(mw & 0xE000), static_cast<int16_t>(lw >> 8));
}

int16_t FS_DISK_SETMODE(FS_DISK* f, int16_t function, int16_t p1, int16_t /*p2*/, int16_t* last_p1) {
  FS_ATTRS a;
  FS_ATTRS_LOAD(f->name, a);
  int16_t* flag = nullptr;
  switch (function) {
    case 1: {
      // The security value, with the PROGID (0x8000) and clear-on-purge
      // (0x4000) flags in the top bits.
      if (last_p1)
        *last_p1 = static_cast<int16_t>(a.security | (a.progid ? 0x8000 : 0) | (a.clear_on_purge ? 0x4000 : 0));
      if (int16_t e = FS_SET_SECURITY(f->name, static_cast<int16_t>(p1 & 0x0FFF))) return e;
      FS_ATTRS_LOAD(f->name, a);
      a.progid = (p1 & 0x8000) ? 1 : 0;
      a.clear_on_purge = (p1 & 0x4000) ? 1 : 0;
      return FS_ATTRS_STORE(f->name, a);
    }
    case 2:
      if (last_p1) *last_p1 = a.owner;
      return FS_SET_OWNER(f->name, p1);
    case 3: flag = &a.verify_writes; break;
    case 57: flag = &a.serial_writes; break;
    case 94: flag = &a.audit_compress; break;
    case 97: flag = &a.licensed; break;
    case 90:
    case 91: {
      // 90: 0 buffered writes, 1 write-through; 91: the cache option.
      int16_t& field = function == 90 ? a.buffered : a.cache_option;
      if (last_p1) *last_p1 = field;
      field = function == 90 ? (p1 != 0 ? 1 : 0) : p1;
      return FS_ATTRS_STORE(f->name, a);
    }
    case 92:
      if (last_p1) *last_p1 = a.max_extents;
      return FS_SET_MAX_EXTENTS(f->name, f->ks, p1);
    default:
      return FEINVALOP;
  }
  // The on/off attributes kept in the sidecar (no effect on Linux).
  struct stat st;
  if (::lstat(f->name.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (geteuid() != 0 && geteuid() != st.st_uid) return FESECVIOL;
  if (last_p1) *last_p1 = *flag;
  *flag = p1 != 0 ? 1 : 0;
  return FS_ATTRS_STORE(f->name, a);
}

int16_t FS_DISK_CONTROL(FS_DISK* f, int16_t operation, int32_t param) {
  if (f->access == 1) return FEINVALOP;
  if (operation == 2) {
    if (f->ks) return FEINVALOP;
    if (::ftruncate(f->fd, f->next) != 0) return FS_ERRNO_TO_ERROR(errno);
    return FEOK;
  }
  if (operation == 20) {
    if (f->ks) return KS_PURGE_DATA(f->ks);
    if (::ftruncate(f->fd, 0) != 0) return FS_ERRNO_TO_ERROR(errno);
    f->next = 0;
    f->current = -1;
    return FEOK;
  }
  if (operation == 21) {
    if (param < 0) return FEBADPARMVALUE;
    FS_ATTRS a;
    FS_ATTRS_LOAD(f->name, a);
    if (param > a.max_extents) return FEFILEFULL;
    a.allocated_extents = static_cast<int16_t>(param);
    if (f->fd >= 0) {
      if (param > 0) {
        off_t bytes = (static_cast<off_t>(a.primary_extent) + static_cast<off_t>(a.secondary_extent) * (param - 1)) * 2048;
        if (::fallocate(f->fd, FALLOC_FL_KEEP_SIZE, 0, bytes) != 0 && errno != EOPNOTSUPP)
          return FS_ERRNO_TO_ERROR(errno);
      } else {
        // Gives back the blocks beyond the end of file.
        struct stat st;
        if (::fstat(f->fd, &st) == 0 && ::ftruncate(f->fd, st.st_size) != 0) return FS_ERRNO_TO_ERROR(errno);
      }
    }
    return FS_ATTRS_STORE(f->name, a);
  }
  return FEINVALOP;
}

int16_t FS_DISK_RENAME(FS_DISK* f, const char* new_name, int16_t length) {
  if (f->access == 1) return FESECVIOL;
  FS_NAME to;
  if (int16_t e = FS_NAME_RESOLVE(new_name, length, to)) return e;
  if (to.volume != f->name.volume) return FEBADNAME;
  if (to.path == f->name.path) return FEOK;
  struct stat st;
  if (::lstat(f->name.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (geteuid() != 0 && geteuid() != st.st_uid) return FESECVIOL;
  if (FS_OPENS_LIST(f->name.path).size() > 1) return FEINUSE;
  if (::mkdir(to.dir.c_str(), 0750) != 0 && errno != EEXIST) return FS_ERRNO_TO_ERROR(errno);
  // Never over another file.
  if (::renameat2(AT_FDCWD, f->name.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) != 0)
    return errno == EEXIST ? int16_t{FEDUP} : FS_ERRNO_TO_ERROR(errno);
  // The database's journal files and the attributes go with it.
  for (const char* sfx : {"-wal", "-shm"})
    ::rename((f->name.path + sfx).c_str(), (to.path + sfx).c_str());
  ::rename(FS_ATTR_PATH(f->name).c_str(), FS_ATTR_PATH(to).c_str());
  f->name = to;
  return FEOK;
}

int16_t FS_DISK_PREAD(FS_DISK* f, char* buffer, int32_t count, int64_t offset, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (f->ks || f->access == 2) return FEINVALOP;
  if (count < 0 || offset < 0) return FEBADCOUNT;
  ssize_t n;
  do n = ::pread(f->fd, buffer, static_cast<size_t>(count), offset);
  while (n < 0 && errno == EINTR);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  if (count_read) *count_read = static_cast<int32_t>(n);
  return FEOK;
}

int16_t FS_DISK_GETINFOLIST(FS_DISK* f, const int16_t* items, int16_t count, char* result, int16_t max_length,
                            int16_t* result_length, int16_t* error_item) {
  return FS_INFO_ITEMS(f->name, f->ks, items, count, result, max_length, result_length, error_item);
}
