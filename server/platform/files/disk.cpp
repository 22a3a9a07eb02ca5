// Disk files of the node: one open of a file, and the synchronous operations on
// it.
#include "platform/files/disk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>

#include "platform/base/errors.h"
#include "platform/files/attrs.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/files/openers.h"
#include "platform/files/requester.h"

// Carries out open, read, write, record lock, attribute and rename requests on disk files through
// a per-open state block. FS_DISK_OPEN sets up either a database handle (ks) or a plain descriptor
// (fd), and the later calls branch on ks, so an open behaves as key-sequenced exactly when ks is
// set. Plain files keep their position in next and current, while for key-sequenced files the KS_
// layer keeps it. Record locks go through may_change, take and release, which keep held_keys and
// held_bytes in step with the kernel's locks. FS_DISK_CLOSE ends the block's life.
struct FS_DISK {
  FS_NAME name;
  int16_t type = 0;
  int16_t access = 0;
  // Null for an unstructured file. When it is set, fd stays -1, because the requester's descriptor
  // is closed before the database is opened.
  KS_FILE* ks = nullptr;
  int fd = -1;
  int64_t next = 0;     // unstructured: the next byte to read or write
  int64_t current = -1; // unstructured: the start of the last read, -1 none
  // Filled in by FS_OPENS_REGISTER and handed back to FS_OPENS_UNREGISTER at close.
  FS_OPEN_ENTRY entry;
  // Record locks: OFD byte-range locks (one byte per key, at a hash of the
  // key) on the lock file beside the file. They belong to this open's file
  // description, so they are released when it is closed or the process
  // ends, and conflict with every other open, in this process too.
  int lock_fd = -1;
  // Set by SETMODE function 4. Only bit 0 is looked at here, in busy().
  int16_t lock_mode = 0;
  std::map<std::string, uint64_t> held_keys;  // key -> byte
  // Two keys can hash to one byte, so the kernel lock may go only when this count reaches 0.
  std::map<uint64_t, int> held_bytes;         // byte -> keys on it
};

int16_t FS_DISK_OPEN(const char* name, int16_t length, FS_DISK** out, int16_t access, int16_t exclusion,
                     int16_t sync_depth) {
  if (out == nullptr) return FEMISSPARM;
  *out = nullptr;
  if (access < 0 || access > 2 || (exclusion != 0 && exclusion != 1 && exclusion != 3)) return FEBADPARMVALUE;
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, length, n)) return e;
  struct stat st;
  // lstat looks at the name itself, so a symbolic link shows up as a link and is refused instead
  // of being followed.
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (S_ISLNK(st.st_mode)) return FESECVIOL;
  if (!S_ISREG(st.st_mode)) return FENOTFOUND;
  auto* f = new FS_DISK;
  f->name = n;
  f->access = access;
  f->type = KS_IS_KEYSEQ_FILE(n.path) ? 3 : 0;
  int16_t e = FEOK;
  // Access 0 falls through to O_RDWR.
  int flags = access == 1 ? O_RDONLY : access == 2 ? O_WRONLY : O_RDWR;
  if (FS_REQUESTER() != nullptr) {
    // The requester's own open: the kernel decides, and the server reads
    // and writes through the descriptor the requester got.
    int fd = -1;
    // On success the descriptor arrives already opened with the requester's rights, and the plain
    // open further down is skipped because fd is no longer negative.
    e = FS_REQUESTER_OPEN(n.path, flags, &fd);
    if (e == FEOK && f->type == 3)
      ::close(fd);  // the database is opened by its name: the same file, checked
    else
      f->fd = fd;
  }
  if (e == FEOK && f->type == 3) {
    // Only access 1 opens the database read-only. Write-only is enforced by the access checks in
    // the read calls.
    e = KS_OPEN(n.path, access == 1, &f->ks);
  } else if (e == FEOK && f->fd < 0) {
    // O_NOFOLLOW repeats the link check at the moment of opening, since the name may have changed
    // after lstat.
    f->fd = ::open(n.path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (f->fd < 0) e = FS_ERRNO_TO_ERROR(errno);
  }
  // Registration comes last, when the file is known to open. An exclusion conflict found here
  // undoes the open through FS_DISK_CLOSE.
  if (e == FEOK) e = FS_OPENS_REGISTER(n.path, access, exclusion, f->entry, sync_depth, n.external);
  if (e != FEOK) {
    // Close also serves a half-built open, as descriptors still at -1 are skipped. The caller's
    // pointer is still null at this point.
    FS_DISK_CLOSE(f);
    return e;
  }
  *out = f;
  return FEOK;
}

int16_t FS_DISK_CLOSE(FS_DISK* f) {
  if (f == nullptr) return FENOTOPEN;
  if (f->lock_fd >= 0) ::close(f->lock_fd);  // releases every record lock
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
  // pread takes the offset from next, so the kernel's own file position plays no part.
  ssize_t n = ::pread(f->fd, buffer, static_cast<size_t>(count), f->next);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  // Zero bytes mean end of file only if some were asked for; a read with count 0 succeeds.
  if (n == 0 && count > 0) return FEEOF;
  // current must take the old value before next moves. In a 120-byte file with next at 100, a read
  // of 50 returns 20 bytes and leaves current 100 and next 120; the read after that gives FEEOF.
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
  // Goes back to the start of the last read or write, or to the next position when there has been
  // none.
  int64_t at = f->current >= 0 ? f->current : f->next;
  ssize_t n = ::pread(f->fd, buffer, static_cast<size_t>(count), at);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  if (n == 0 && count > 0) return FEEOF;
  f->current = at;
  // The position moves only if these bytes had not been passed yet. With current 0 and next 50,
  // reading again at 0 leaves next at 50.
  if (at == f->next) f->next += n;
  if (count_read) *count_read = static_cast<int32_t>(n);
  return FEOK;
}

namespace {

int16_t write_at(FS_DISK* f, const char* buffer, int32_t count, int64_t at, int32_t* count_written) {
  if (count < 0) return FEBADCOUNT;
  ssize_t n = ::pwrite(f->fd, buffer, static_cast<size_t>(count), at);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  // Set before the short-write test, so that the caller learns how much reached the file even when
  // FENOSPACE follows.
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
  // After an error, a short write included, the position stays put and a repeated call writes from
  // the same offset.
  if (e == FEOK) {
    f->current = f->next;
    f->next += count;
  }
  return e;
}

namespace {

// A byte of the lock file for a key (FNV-1a, kept below 2^62 so that the
// byte and its end are valid offsets).
uint64_t lock_byte(const std::string& key) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h & 0x3FFFFFFFFFFFFFFFull;
}

// Opens the lock file; without create, 11 when nobody ever locked a record
// of the file.
int16_t lock_file(FS_DISK* f, bool create) {
  // The descriptor is kept until the open is closed, because closing it would drop the locks held
  // through it.
  if (f->lock_fd >= 0) return FEOK;
  std::string path = FS_LOCK_PATH(f->name);
  mode_t mode = 0600;
  struct stat st;
  // The lock file is requested with the data file's read and write bits, so those who may open one
  // may open the other. A mode of 0755 becomes 0644, before the umask.
  if (::stat(f->name.path.c_str(), &st) == 0) mode = st.st_mode & 0666;
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), mode);
  if (fd < 0) return errno == ENOENT && !create ? int16_t{FENOTFOUND} : FS_ERRNO_TO_ERROR(errno);
  f->lock_fd = fd;
  return FEOK;
}

bool holds(const FS_DISK* f, const std::string& key) { return f->held_keys.count(key) != 0; }

// Lock modes 1, 3, 5 and 7 have bit 0 set and reject at once; the others ask the caller to try
// again.
int16_t busy(const FS_DISK* f) { return (f->lock_mode & 1) ? int16_t{FELOCKED} : FS_WOULD_WAIT; }

// 0 when this open may change the record (no lock, or its own), else busy().
int16_t may_change(FS_DISK* f, const std::string& key) {
  if (holds(f, key)) return FEOK;
  uint64_t b = lock_byte(key);
  if (f->held_bytes.count(b)) return FEOK;  // another key of ours on the same byte
  int16_t e = lock_file(f, false);
  // Without a lock file no record can be locked, and a mere check does not create one.
  if (e == FENOTFOUND) return FEOK;
  if (e != FEOK) return e;
  // Zeroing the structure matters: the OFD lock commands require l_pid to be 0.
  struct flock l{};
  l.l_type = F_WRLCK;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(b);
  l.l_len = 1;
  // GETLK only asks and takes nothing. It sets l_type to F_UNLCK when the write lock could be
  // placed, and otherwise describes the lock in the way.
  if (::fcntl(f->lock_fd, F_OFD_GETLK, &l) != 0) return FS_ERRNO_TO_ERROR(errno);
  return l.l_type == F_UNLCK ? int16_t{FEOK} : busy(f);
}

// Locks the key's byte in the kernel on first use and counts further keys on it. If keys A and B
// share a byte, taking both gives one kernel lock with count 2; releasing A leaves 1 and the lock
// stays, and releasing B unlocks it.
int16_t take(FS_DISK* f, const std::string& key) {
  // Taking a key twice does not nest, so a single release gives it up.
  if (holds(f, key)) return FEOK;
  uint64_t b = lock_byte(key);
  auto it = f->held_bytes.find(b);
  if (it == f->held_bytes.end()) {
    if (int16_t e = lock_file(f, true)) return e;
    struct flock l{};
    l.l_type = F_WRLCK;
    l.l_whence = SEEK_SET;
    l.l_start = static_cast<off_t>(b);
    l.l_len = 1;
    // F_OFD_SETLK does not block. A conflict comes back as EAGAIN or EACCES, and waiting is left
    // to the caller.
    if (::fcntl(f->lock_fd, F_OFD_SETLK, &l) != 0)
      return errno == EAGAIN || errno == EACCES ? busy(f) : FS_ERRNO_TO_ERROR(errno);
    // The entry is added only once the kernel lock is held, so a failed attempt leaves both maps
    // as they were.
    it = f->held_bytes.emplace(b, 0).first;
  }
  ++it->second;
  f->held_keys.emplace(key, b);
  return FEOK;
}

void release(FS_DISK* f, const std::string& key) {
  auto k = f->held_keys.find(key);
  if (k == f->held_keys.end()) return;
  uint64_t b = k->second;
  // FS_DISK_UNLOCKFILE passes a reference to the key inside this very map entry, so key must not
  // be used after the erase. The byte is copied out first for the same reason.
  f->held_keys.erase(k);
  auto it = f->held_bytes.find(b);
  if (it == f->held_bytes.end() || --it->second > 0) return;
  f->held_bytes.erase(it);
  struct flock l{};
  l.l_type = F_UNLCK;
  l.l_whence = SEEK_SET;
  l.l_start = static_cast<off_t>(b);
  l.l_len = 1;
  ::fcntl(f->lock_fd, F_OFD_SETLK, &l);
}

int16_t ks_writeupdate(FS_DISK* f, const char* buffer, int32_t count, int32_t* count_written, bool unlock) {
  std::string key;
  if (KS_CURRENT_KEY(f->ks, key)) {
    // Checked before anything is changed, so a record locked by another open is left as it is.
    if (int16_t e = may_change(f, key)) return e;
  }
  int16_t e = count == 0 ? KS_DELETE_CURRENT(f->ks) : KS_UPDATE_CURRENT(f->ks, buffer, count);
  if (e == FEOK && count_written) *count_written = count;
  // The lock outlives a failed update, so the caller can try again while still protected. A
  // deleted record has nothing left to protect, hence the release with count 0.
  if (e == FEOK && (unlock || count == 0)) release(f, key);
  return e;
}

}  // namespace

int16_t FS_DISK_WRITEUPDATE(FS_DISK* f, const char* buffer, int32_t count, int32_t* count_written) {
  if (count_written) *count_written = 0;
  if (f->access == 1) return FEINVALOP;
  if (f->ks) return ks_writeupdate(f, buffer, count, count_written, false);
  if (f->current < 0) return FENOTFOUND;
  // Overwrites from the start of the last read or write and leaves next alone, so sequential
  // reading carries on where it was.
  return write_at(f, buffer, count, f->current, count_written);
}

int16_t FS_DISK_WRITEUPDATEUNLOCK(FS_DISK* f, const char* buffer, int32_t count, int32_t* count_written) {
  if (count_written) *count_written = 0;
  if (f->access == 1) return FEINVALOP;
  if (!f->ks) return FEINVALOP;
  return ks_writeupdate(f, buffer, count, count_written, true);
}

int16_t FS_DISK_READLOCK(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (f->access == 2 || !f->ks) return FEINVALOP;
  for (;;) {
    KS_POSITION before;
    KS_SAVE_POSITION(f->ks, before);
    // Steps to the next record with no buffer, just to learn its key. The data is fetched later,
    // under the lock.
    int16_t e = KS_READ(f->ks, nullptr, 0, nullptr);
    std::string key;
    if (e != FEOK) return e;
    KS_CURRENT_KEY(f->ks, key);
    e = take(f, key);
    if (e != FEOK) {
      // Not read: the next try starts from the same place.
      KS_RESTORE_POSITION(f->ks, before);
      return e;
    }
    // Read again under the lock; a record deleted in between is passed over.
    e = KS_READUPDATE(f->ks, buffer, count, count_read);
    // FENOTFOUND means the record vanished before the lock was held. Its lock is given back and
    // the loop moves on to the next record; other results end the call.
    if (e != FENOTFOUND) return e;
    release(f, key);
  }
}

int16_t FS_DISK_READUPDATELOCK(FS_DISK* f, char* buffer, int32_t count, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (f->access == 2 || !f->ks) return FEINVALOP;
  std::string key;
  // With no current record there is no key to lock, so the call becomes a locked read of the next
  // one.
  if (!KS_CURRENT_KEY(f->ks, key)) return FS_DISK_READLOCK(f, buffer, count, count_read);
  if (int16_t e = take(f, key)) return e;
  return KS_READUPDATE(f->ks, buffer, count, count_read);
}

int16_t FS_DISK_UNLOCKREC(FS_DISK* f) {
  if (!f->ks) return FEINVALOP;
  std::string key;
  if (KS_CURRENT_KEY(f->ks, key)) release(f, key);
  return FEOK;
}

int16_t FS_DISK_UNLOCKFILE(FS_DISK* f) {
  if (!f->ks) return FEINVALOP;
  while (!f->held_keys.empty()) release(f, f->held_keys.begin()->first);
  return FEOK;
}

// Counts keys, not bytes, so two records sharing a lock byte count as two.
int32_t FS_DISK_LOCKS_HELD(const FS_DISK* f) { return static_cast<int32_t>(f->held_keys.size()); }

int16_t FS_DISK_KEY_LENGTH(FS_DISK* f) { return f->ks ? KS_KEY_LENGTH(f->ks) : int16_t{0}; }

int16_t FS_DISK_SETKEY(FS_DISK* f, const char* key, int16_t key_length, int32_t key_specifier, int16_t mode,
                       uint16_t options, int16_t compare_length) {
  if (!f->ks) return FEINVALOP;
  if (key_specifier != 0) return FEBADPARMVALUE;
  return KS_SETKEY(f->ks, key, key_length, mode, options, compare_length);
}

int16_t FS_DISK_KEYPOSITION(FS_DISK* f, const char* key, int16_t key_specifier, int16_t length_word,
                            int16_t mode_word) {
  // Unsigned copies keep the shift from dragging the sign bit along. A length word of 0x0408 gives
  // key length 8 and compare length 4, and a mode word of 0x8001 gives mode 1 with option 0x8000.
  uint16_t lw = static_cast<uint16_t>(length_word);
  uint16_t mw = static_cast<uint16_t>(mode_word);
  return FS_DISK_SETKEY(f, key, static_cast<int16_t>(lw & 0xFF), key_specifier, static_cast<int16_t>(mw & 0x1FFF),
                        static_cast<uint16_t>(mw & 0xE000), static_cast<int16_t>(lw >> 8));
}

int16_t FS_DISK_SETMODE(FS_DISK* f, int16_t function, int16_t p1, int16_t /*p2*/, int16_t* last_p1) {
  // For a requester every attribute is the file owner's to change.
  if (function != 4 && FS_REQUESTER() != nullptr)
    if (int16_t e = FS_REQUESTER_OWNS(f->name.path)) return e;
  FS_ATTRS a;
  FS_ATTRS_LOAD(f->name, a);
  int16_t* flag = nullptr;
  switch (function) {
    case 1: {
      // The security value, with the PROGID (0x8000) and clear-on-purge
      // (0x4000) flags in the top bits.
      if (last_p1)
        *last_p1 = static_cast<int16_t>(a.security | (a.progid ? 0x8000 : 0) | (a.clear_on_purge ? 0x4000 : 0));
      // Only the low 12 bits are the security value. With p1 0x80FF this sets 0x0FF, and the flag
      // code below turns progid on and clear_on_purge off.
      if (int16_t e = FS_SET_SECURITY(f->name, static_cast<int16_t>(p1 & 0x0FFF))) return e;
      // Loaded afresh because the earlier copy predates FS_SET_SECURITY, and storing that one
      // would put the old attributes back.
      FS_ATTRS_LOAD(f->name, a);
      a.progid = (p1 & 0x8000) ? 1 : 0;
      a.clear_on_purge = (p1 & 0x4000) ? 1 : 0;
      return FS_ATTRS_STORE(f->name, a);
    }
    case 2:
      if (last_p1) *last_p1 = a.owner;
      return FS_SET_OWNER(f->name, p1);
    case 4:
      // The lock mode belongs to the open.
      if (p1 < 0 || p1 > 7) return FEBADPARMVALUE;
      if (last_p1) *last_p1 = f->lock_mode;
      f->lock_mode = p1;
      return FEOK;
    case 3: flag = &a.verify_writes; break;
    case 57: flag = &a.serial_writes; break;
    case 94: flag = &a.audit_compress; break;
    case 97: flag = &a.licensed; break;
    case 90:
    case 91: {
      // 90: 0 buffered writes, 1 write-through; 91: the cache option.
      int16_t& field = function == 90 ? a.buffered : a.cache_option;
      if (last_p1) *last_p1 = field;
      // Function 90 reduces p1 to 0 or 1, while 91 keeps it as given. The old value has to be
      // reported before this line.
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
  if (int16_t e = FS_MAY_ALTER(f->name.path, st.st_uid)) return e;
  if (last_p1) *last_p1 = *flag;
  *flag = p1 != 0 ? 1 : 0;
  return FS_ATTRS_STORE(f->name, a);
}

int16_t FS_DISK_CONTROL(FS_DISK* f, int16_t operation, int32_t param) {
  if (f->access == 1) return FEINVALOP;
  if (operation == 2) {
    if (f->ks) return FEINVALOP;
    // Cuts the file at next, or extends it if next lies beyond the end.
    if (::ftruncate(f->fd, f->next) != 0) return FS_ERRNO_TO_ERROR(errno);
    return FEOK;
  }
  if (operation == 20) {
    if (f->ks) return KS_PURGE_DATA(f->ks);
    if (::ftruncate(f->fd, 0) != 0) return FS_ERRNO_TO_ERROR(errno);
    // The old offsets point past the new end, and a write there would leave a gap of zeros at the
    // front.
    f->next = 0;
    f->current = -1;
    return FEOK;
  }
  if (operation == 21) {
    if (param < 0) return FEBADPARMVALUE;
    FS_ATTRS a;
    FS_ATTRS_LOAD(f->name, a);
    // Also keeps the narrowing below exact, as max_extents is itself a 16-bit value.
    if (param > a.max_extents) return FEFILEFULL;
    a.allocated_extents = static_cast<int16_t>(param);
    // A key-sequenced open has no descriptor here, so only the attribute is recorded.
    if (f->fd >= 0) {
      if (param > 0) {
        // The first extent has the primary size and the rest the secondary size. With primary 4,
        // secondary 2 and param 3 this is (4 + 2 * 2) * 2048 = 16384 bytes.
        off_t bytes = (static_cast<off_t>(a.primary_extent) + static_cast<off_t>(a.secondary_extent) * (param - 1)) * 2048;
        // KEEP_SIZE reserves blocks without moving the end of file. A file system that cannot
        // reserve is accepted, and the attribute is still stored.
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

int16_t FS_DISK_WRITE_RUN_BEGIN(FS_DISK* f) {
  if (f->ks == nullptr) return FEINVALOP;
  if (f->access == 1) return FEINVALOP;
  return KS_WRITE_RUN_BEGIN(f->ks);
}

int16_t FS_DISK_WRITE_RUN_END(FS_DISK* f, bool commit) {
  if (f->ks == nullptr) return FEINVALOP;
  return KS_WRITE_RUN_END(f->ks, commit);
}

int16_t FS_DISK_RECORD_LOG(FS_DISK* f, int32_t fold_bytes) {
  if (f->ks == nullptr || f->access == 1) return FEINVALOP;
  return KS_USE_LOG(f->ks, fold_bytes);
}

int16_t FS_DISK_RENAME(FS_DISK* f, const char* new_name, int16_t length) {
  if (f->access == 1) return FESECVIOL;
  FS_NAME to;
  if (int16_t e = FS_NAME_RESOLVE(new_name, length, to)) return e;
  if (to.volume != f->name.volume) return FEBADNAME;
  if (to.path == f->name.path) return FEOK;
  struct stat st;
  if (::lstat(f->name.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (int16_t e = FS_MAY_ALTER(f->name.path, st.st_uid)) return e;
  // This open is in the list itself, so more than one entry means somebody else has the file open.
  if (FS_OPENS_LIST(f->name.path).size() > 1) return FEINUSE;
  if (FS_REQUESTER() != nullptr) {
    // The requester's own rename, so the rights of both folders apply.
    if (int16_t e = FS_REQUESTER_RENAME(f->name.path, to.path)) return e;
  } else {
    // An existing directory is fine; only other failures stop the rename.
    if (::mkdir(to.dir.c_str(), 0750) != 0 && errno != EEXIST) return FS_ERRNO_TO_ERROR(errno);
    // Never over another file.
    if (::renameat2(AT_FDCWD, f->name.path.c_str(), AT_FDCWD, to.path.c_str(), RENAME_NOREPLACE) != 0)
      return errno == EEXIST ? int16_t{FEDUP} : FS_ERRNO_TO_ERROR(errno);
  }
  // The database's journal files, its record log and the attributes go with it.
  for (const char* sfx : {"-wal", "-shm", ".klog"})
    ::rename((f->name.path + sfx).c_str(), (to.path + sfx).c_str());
  ::rename(FS_ATTR_PATH(f->name).c_str(), FS_ATTR_PATH(to).c_str());
  ::rename(FS_LOCK_PATH(f->name).c_str(), FS_LOCK_PATH(to).c_str());
  if (f->ks) KS_RENAMED(f->ks, to.path);
  // Replaced last, since the renames of the companion files above still build their old paths from
  // it.
  f->name = to;
  return FEOK;
}

int16_t FS_DISK_PREAD(FS_DISK* f, char* buffer, int32_t count, int64_t offset, int32_t* count_read) {
  if (count_read) *count_read = 0;
  if (f->ks || f->access == 2) return FEINVALOP;
  if (count < 0 || offset < 0) return FEBADCOUNT;
  ssize_t n;
  // A read interrupted by a signal before any data arrived is simply issued again.
  do n = ::pread(f->fd, buffer, static_cast<size_t>(count), offset);
  while (n < 0 && errno == EINTR);
  if (n < 0) return FS_ERRNO_TO_ERROR(errno);
  // The end of file gives FEOK with 0 bytes here, unlike FS_DISK_READ, and EDITREAD relies on that
  // to notice the end.
  if (count_read) *count_read = static_cast<int32_t>(n);
  return FEOK;
}

int16_t FS_DISK_GETINFOLIST(FS_DISK* f, const int16_t* items, int16_t count, char* result, int16_t max_length,
                            int16_t* result_length, int16_t* error_item) {
  return FS_INFO_ITEMS(f->name, f->ks, items, count, result, max_length, result_length, error_item);
}
