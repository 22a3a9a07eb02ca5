// Disk files by name: create, purge, attributes and openers.
#include "platform/files/fileinfo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/auth/users.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/files/requester.h"
#include "platform/names/names.h"
#include "platform/node/node.h"
#include "platform/sql/sql.h"

namespace {

struct INFO {
  bool ks = false;
  KS_META meta;
  FS_ATTRS a;
  struct stat st {};
  int16_t openers = 0;
  std::string external;
};

int64_t julian_of(const timespec& t) {
  return FS_JULIAN_EPOCH_US + static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int16_t gather(const FS_NAME& n, KS_FILE* open_ks, INFO& info) {
  if (::lstat(n.path.c_str(), &info.st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (S_ISLNK(info.st.st_mode)) return FESECVIOL;
  if (!S_ISREG(info.st.st_mode)) return FENOTFOUND;
  info.external = n.external;
  bool have = FS_ATTRS_LOAD(n, info.a);
  if (!have) {
    info.a.owner = static_cast<int16_t>(AUTH_USER_ID_OF_UID(info.st.st_uid));
    info.a.created_us = static_cast<int64_t>(info.st.st_ctim.tv_sec) * 1000000 + info.st.st_ctim.tv_nsec / 1000;
  }
  info.ks = KS_IS_KEYSEQ_FILE(n.path);
  if (info.ks) {
    KS_FILE* f = open_ks;
    if (f == nullptr) {
      if (int16_t e = KS_OPEN(n.path, true, &f)) return e;
    }
    int16_t e = KS_GET_META(f, info.meta);
    if (f != open_ks) KS_CLOSE(f);
    if (e) return e;
  }
  info.openers = static_cast<int16_t>(FS_OPENS_LIST(n.path).size());
  return FEOK;
}

// The end of file is the size the file has on disk. A key-sequenced file's
// commits wait in its write-ahead log (name-wal) until they are folded into
// the file, so its size is the database's as of the last commit, which is
// what stat gives once the log is folded in; the log itself is not added,
// as it keeps its length after a fold and would count the pages twice.
int64_t eof_of(const INFO& i) { return i.ks ? i.meta.file_bytes : static_cast<int64_t>(i.st.st_size); }

int64_t max_size_of(const INFO& i) { return FS_ATTRS_MAX_BYTES(i.a); }

int16_t allocated_of(const INFO& i) {
  // At least as many extents as the data needs.
  int64_t bytes = eof_of(i);
  int64_t need = 0;
  if (bytes > 0 && i.a.primary_extent > 0) {
    int64_t p = static_cast<int64_t>(i.a.primary_extent) * 2048;
    int64_t s = static_cast<int64_t>(i.a.secondary_extent > 0 ? i.a.secondary_extent : 1) * 2048;
    need = bytes <= p ? 1 : 1 + (bytes - p + s - 1) / s;
  }
  int64_t a = i.a.allocated_extents > need ? i.a.allocated_extents : need;
  return static_cast<int16_t>(a > 32767 ? 32767 : a);
}

int32_t cap32(int64_t v) { return v > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(v); }
int16_t cap16(int64_t v) { return v > 32767 ? 32767 : static_cast<int16_t>(v); }

struct OUT {
  char* p;
  int16_t max;
  int32_t len = 0;
  bool overflow = false;
  bool room(int32_t n) {
    if (len + n > max) {
      overflow = true;
      return false;
    }
    return true;
  }
  void i16(int64_t v) {
    if (room(2)) be_put_i16(p, static_cast<size_t>(len), static_cast<int16_t>(v));
    len += 2;
  }
  void i32(int64_t v) {
    if (room(4)) be_put_i32(p, static_cast<size_t>(len), static_cast<int32_t>(v));
    len += 4;
  }
  void i64(int64_t v) {
    if (room(8)) be_put_i64(p, static_cast<size_t>(len), v);
    len += 8;
  }
  void i8(char c) {
    if (room(1)) p[len] = c;
    len += 1;
  }
  // Bytes padded to an even length.
  void bytes(const std::string& s) {
    int32_t n = static_cast<int32_t>(s.size()) + static_cast<int32_t>(s.size() & 1);
    if (room(n)) {
      std::memcpy(p + len, s.data(), s.size());
      if (s.size() & 1) p[len + static_cast<int32_t>(s.size())] = 0;
    }
    len += n;
  }
  void text(const std::string& s) {
    int32_t n = 2 + static_cast<int32_t>(s.size()) + static_cast<int32_t>(s.size() & 1);
    if (room(n)) {
      be_put_i16(p, static_cast<size_t>(len), static_cast<int16_t>(s.size()));
      std::memcpy(p + len + 2, s.data(), s.size());
      if (s.size() & 1) p[len + 2 + static_cast<int32_t>(s.size())] = 0;
    }
    len += n;
  }
};

// Writes one item. Returns false for an unknown item; sets *na when the item
// does not apply to this kind of file.
bool put_item(OUT& o, int16_t item, const INFO& i, bool* na) {
  const FS_ATTRS& a = i.a;
  auto ks_only = [&](int64_t v) {
    if (!i.ks) *na = true;
    o.i16(i.ks ? v : 0);
  };
  switch (item) {
    case 1: o.i16(static_cast<int64_t>(i.external.size())); break;
    case 2: o.text(i.external); break;
    case 30: o.i16(3); break;  // device type: disk
    case 40: o.i16(SQL_OBJECT_TYPE_OF(i.external)); break;  // object type: 0 unless a catalog names the file
    case 31: o.i16(0); break;           // device subtype
    case 41: o.i16(i.ks ? 3 : 0); break;
    case 42: o.i16(a.file_code); break;
    case 43: o.i16(i.ks ? cap16(i.meta.record_length) : 4096); break;
    case 44: o.i16(4096); break;
    case 45: ks_only(i.meta.key_offset); break;
    case 46: ks_only(i.meta.key_length); break;
    case 47: case 48: o.i16(0); break;
    case 50: o.i16(cap16(a.primary_extent)); break;
    case 51: o.i16(cap16(a.secondary_extent)); break;
    case 52: o.i16(a.max_extents); break;
    case 53: o.i16(allocated_of(i)); break;
    case 54: o.i64(FS_JULIAN_EPOCH_US + a.created_us); break;
    case 56: o.i64(julian_of(i.st.st_atim)); break;
    case 57: o.i64(0); break;
    case 58: o.i16(a.owner); break;
    case 59: o.i16(a.security); break;
    case 60: o.i16(a.progid); break;
    case 61: o.i16(a.clear_on_purge); break;
    case 62: o.i16(a.licensed); break;
    case 63: o.i16(a.verify_writes); break;
    case 65: o.i16(a.serial_writes); break;
    case 66: o.i16(a.audit_compress); break;
    case 67: o.i16(a.audited); break;
    case 68: o.i16(a.refresh_eof); break;
    case 69: o.i16(a.broken); break;
    case 70: o.i16(a.refresh_eof); break;
    case 72: case 74: o.i16(0); break;
    case 73: o.i16(a.buffered); break;
    case 75: o.i16(i.openers); break;
    // File states: crash open, roll-forward needed, broken, corrupt. Only
    // the broken flag is kept; a Linux file has no other such state.
    case 76: case 77: case 79: o.i16(0); break;
    case 78: o.i16(a.broken); break;
    case 80: case 81: case 82: case 83: case 84: o.i16(0); break;
    case 85: o.text(i.external); break;
    // Secondary partitions: their count and partial-key length, then one
    // name length each, the names, the partial keys (each list padded to
    // an even length).
    case 90: o.i16(static_cast<int64_t>(a.keys.partitions.size())); break;
    case 94: o.i16(a.keys.partitions.empty() ? 0 : static_cast<int64_t>(a.keys.partitions[0].key.size())); break;
    case 92:
      for (const FS_PARTITION& p : a.keys.partitions) o.i16(static_cast<int64_t>(p.name.size()));
      break;
    case 93: {
      std::string all;
      for (const FS_PARTITION& p : a.keys.partitions) all += p.name;
      o.bytes(all);
      break;
    }
    case 95: {
      std::string all;
      for (const FS_PARTITION& p : a.keys.partitions) all += p.key;
      o.bytes(all);
      break;
    }
    // Alternate keys: the count, then six words each (specifier, length,
    // offset, file number, null value, flags) or with item 106 seven (the
    // offset an int32). Flags: 1 null value defined, 2 unique, 4 no
    // automatic update, 8 insertion order.
    case 100: o.i16(static_cast<int64_t>(a.keys.alt_keys.size())); break;
    case 101: case 106:
      for (const FS_ALTKEY& k : a.keys.alt_keys) {
        o.i16(k.specifier);
        o.i16(k.length);
        if (item == 106)
          o.i32(k.offset);
        else
          o.i16(k.offset);
        o.i16(k.file);
        o.i16(k.null_value);
        o.i16((k.null_defined ? 1 : 0) | (k.unique ? 2 : 0) | (k.no_auto_update ? 4 : 0) |
              (k.insertion_order ? 8 : 0));
      }
      break;
    // Alternate-key files: the count, the name lengths, the names.
    case 102: o.i16(static_cast<int64_t>(a.keys.alt_key_files.size())); break;
    case 103:
      for (const std::string& f : a.keys.alt_key_files) o.i16(static_cast<int64_t>(f.size()));
      break;
    case 104: {
      std::string all;
      for (const std::string& f : a.keys.alt_key_files) all += f;
      o.bytes(all);
      break;
    }
    case 136: o.i32(cap32(eof_of(i))); break;
    case 137: o.i32(cap32(max_size_of(i))); break;
    case 140: o.i64(julian_of(i.st.st_mtim)); break;
    case 161: case 164: case 165: case 168: case 169: case 182: case 183: o.i16(0); break;
    case 176: o.i16(2); break;  // file format
    case 177: o.i64(julian_of(i.st.st_atim)); break;
    case 193: o.i32(0); break;
    case 194:
      o.i64(eof_of(i));
      o.i64(max_size_of(i));
      break;
    case 195: o.text(i.external); break;
    case 196: o.i32(i.ks ? i.meta.record_length : 4096); break;
    case 197: o.i32(4096); break;
    case 198:
      if (!i.ks) *na = true;
      o.i32(i.ks ? i.meta.key_offset : 0);
      break;
    case 199: o.i64(eof_of(i)); break;
    case 200:
      o.i32(a.primary_extent);
      o.i32(a.secondary_extent);
      break;
    default: return false;
  }
  return true;
}


}  // namespace

int16_t FS_INFO_ITEMS(const FS_NAME& n, KS_FILE* open_ks, const int16_t* items, int16_t count, char* result,
                      int16_t max_length, int16_t* result_length, int16_t* error_item) {
  if (result_length) *result_length = 0;
  if (count < 0 || (count > 0 && (items == nullptr || result == nullptr))) return FEMISSPARM;
  INFO info;
  if (int16_t e = gather(n, open_ks, info)) return e;
  OUT o{result, max_length};
  bool na = false;
  for (int16_t k = 0; k < count; ++k) {
    if (!put_item(o, items[k], info, &na)) {
      if (error_item) *error_item = k;
      return FEBADPARMVALUE;
    }
    if (o.overflow) {
      if (error_item) *error_item = k;
      return FEBUFTOOSMALL;
    }
  }
  if (result_length) *result_length = static_cast<int16_t>(o.len);
  return na ? FEINVALOP : FEOK;
}

namespace {

// A volume: its figures from the file system that holds its folder.
int16_t volume_items(const std::string& volume, const std::string& path, const int16_t* items, int16_t count,
                     char* result, int16_t max_length, int16_t* result_length, int16_t* error_item) {
  if (result_length) *result_length = 0;
  if (count < 0 || (count > 0 && (items == nullptr || result == nullptr))) return FEMISSPARM;
  FS_VOLUME_INFO v;
  if (int16_t e = FS_VOLUME_GET(volume, path, v)) return e;
  OUT o{result, max_length};
  bool na = false;
  for (int16_t k = 0; k < count; ++k) {
    switch (items[k]) {
      case 1: o.i16(static_cast<int64_t>(v.external.size())); break;
      case 2: case 85: case 195: o.text(v.external); break;
      case 30: case 40: o.i16(3); break;
      case 31: o.i16(v.subtype); break;
      case 32: o.i16(0); break;  // demountable
      case 33: o.i16(0); break;  // audited (no audit trail on Linux volumes)
      case 35: o.i32(v.ldev); break;
      case 110: o.i32(cap32(v.capacity_pages)); break;
      case 111: o.i32(cap32(v.free_pages)); break;
      case 112: o.i32(v.free_pages > 0 ? 1 : 0); break;  // free-space fragments
      case 113: o.i32(cap32(v.free_pages)); break;       // the largest of them
      case 114: {
        char pn[16];
        std::memset(pn, ' ', sizeof pn);
        std::memcpy(pn, v.product.data(), std::min<size_t>(8, v.product.size()));
        for (char c : pn) o.i8(c);
        break;
      }
      case 115:
        o.i32(cap32(v.capacity_pages));
        o.i32(0);  // no mirror
        break;
      case 92: case 93: case 95:  // partition lists: empty, as item 90 is 0
        na = true;
        break;
      default:
        // File items do not apply to a volume.
        if (items[k] < 1 || items[k] > 200) {
          if (error_item) *error_item = k;
          return FEBADPARMVALUE;
        }
        na = true;
        o.i16(0);
        break;
    }
    if (o.overflow) {
      if (error_item) *error_item = k;
      return FEBUFTOOSMALL;
    }
  }
  if (result_length) *result_length = static_cast<int16_t>(o.len);
  return na ? FEINVALOP : FEOK;
}

}  // namespace

int16_t FS_VOLUME_OF_NAME(const char* name, int16_t name_length, std::string& volume, std::string& path) {
  if (name == nullptr || name_length <= 0 || name_length > 47) return FEBADNAME;
  char full[64];
  int16_t full_len = 0;
  if (int16_t e = FILENAME_RESOLVE_(name, name_length, full, sizeof full, &full_len)) return e;
  std::string ext(full, static_cast<size_t>(full_len));
  size_t d1 = ext.find('.');
  if (d1 == std::string::npos || ext.find('.', d1 + 1) != std::string::npos) return FEBADNAME;
  if (ext.substr(0, d1) != NODE_CURRENT().node_name) return FEBADNAME;
  volume = ext.substr(d1 + 1);
  if (volume.size() < 2 || volume[0] != '$') return FEBADNAME;
  path = NODE_VOLUME_PATH(volume);
  return path.empty() ? int16_t{FENOSUCHDEV} : int16_t{FEOK};
}

int16_t FS_VOLUME_GET(const std::string& volume, const std::string& path, FS_VOLUME_INFO& v) {
  struct statvfs sv {};
  struct stat st {};
  // A volume without a folder yet is empty, on the node folder's file system.
  std::string at = ::access(path.c_str(), F_OK) == 0 ? path : NODE_CURRENT().root;
  if (::statvfs(at.c_str(), &sv) != 0 || ::stat(at.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  v.external = NODE_CURRENT().node_name + "." + volume;
  int64_t frsize = sv.f_frsize > 0 ? static_cast<int64_t>(sv.f_frsize) : 4096;
  // The blocks a user can have, as df counts them: the used ones and the
  // ones free to anyone; the blocks the file system keeps for root are
  // neither, so % Full ((capacity - free) / capacity) is df's Use%.
  const uint64_t used = sv.f_blocks >= sv.f_bfree ? sv.f_blocks - sv.f_bfree : 0;
  v.capacity_pages = static_cast<int64_t>(used + sv.f_bavail) * frsize / 2048;
  v.free_pages = static_cast<int64_t>(sv.f_bavail) * frsize / 2048;
  // The logical device number: the volume's place in the node description.
  const auto& vols = NODE_CURRENT().volumes;
  v.ldev = 0;
  for (size_t i = 0; i < vols.size(); ++i)
    if (vols[i] == volume) v.ldev = static_cast<int32_t>(i + 1);
  // The product number: the model of the block device holding the folder.
  char sys[96];
  std::snprintf(sys, sizeof sys, "/sys/dev/block/%u:%u/device/model", major(st.st_dev), minor(st.st_dev));
  int fd = ::open(sys, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::snprintf(sys, sizeof sys, "/sys/dev/block/%u:%u/../device/model", major(st.st_dev), minor(st.st_dev));
    fd = ::open(sys, O_RDONLY | O_CLOEXEC);
  }
  v.product.clear();
  if (fd >= 0) {
    char m[64] = {};
    ssize_t r = ::read(fd, m, sizeof m - 1);
    ::close(fd);
    for (ssize_t i = 0; i < r; ++i)
      if (m[i] > ' ' && m[i] < 127) v.product += m[i];
  }
  // A virtual disk (node.conf VIRTUAL-DISK) has subtype 36; its own folder's
  // figures are what this gives, its pool's come from the storage manager.
  v.subtype = NODE_VIRTUAL_DISK_OF(volume) != nullptr ? 36 : 0;
  return FEOK;
}

int16_t FILE_GETINFOLISTBYNAME_(const char* name, int16_t name_length, const int16_t* items, int16_t count,
                                char* result, int16_t max_length, int16_t* result_length, int16_t* error_item) {
  std::string volume, vpath;
  int16_t ve = FS_VOLUME_OF_NAME(name, name_length, volume, vpath);
  if (ve == FEOK) return volume_items(volume, vpath, items, count, result, max_length, result_length, error_item);
  if (ve == FENOSUCHDEV) return ve;
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, name_length, n)) return e;
  return FS_INFO_ITEMS(n, nullptr, items, count, result, max_length, result_length, error_item);
}

int16_t FILE_CREATE_(const char* name, int16_t name_length, int16_t file_code, int32_t primary_extent,
                     int32_t secondary_extent, int16_t max_extents, int16_t file_type, int16_t options,
                     int16_t record_length, int16_t block_length, int16_t key_length, int16_t key_offset) {
  return FS_CREATE_KEYED(name, name_length, file_code, primary_extent, secondary_extent, max_extents, file_type,
                         options, record_length, block_length, key_length, key_offset, FS_KEY_DEFS{});
}

int16_t FS_CREATE_KEYED(const char* name, int16_t name_length, int16_t file_code, int32_t primary_extent,
                        int32_t secondary_extent, int16_t max_extents, int16_t file_type, int16_t /*options*/,
                        int16_t record_length, int16_t /*block_length*/, int16_t key_length, int16_t key_offset,
                        const FS_KEY_DEFS& keys, std::string* why) {
  if (why) why->clear();
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, name_length, n)) return e;
  if (file_type != 0 && file_type != 3) return FEBADPARMVALUE;
  if (primary_extent < 0 || secondary_extent < 0 || max_extents < 0) return FEBADPARMVALUE;
  if (!keys.empty()) {
    std::string bad = file_type == 3 ? FS_KEY_DEFS_CHECK(keys, record_length, key_length)
                                     : std::string("alternate keys and partitions need a key-sequenced file");
    if (!bad.empty()) {
      if (why) *why = bad;
      return FEBADPARMVALUE;
    }
  }
  if (::mkdir(n.dir.c_str(), 0750) != 0 && errno != EEXIST) return FS_ERRNO_TO_ERROR(errno);
  FS_ATTRS a;
  a.file_code = file_code;
  a.primary_extent = primary_extent > 0 ? primary_extent : 1;
  a.secondary_extent = secondary_extent > 0 ? secondary_extent : 1;
  a.max_extents = max_extents > 0 ? max_extents : 16;
  a.owner = static_cast<int16_t>(AUTH_PROCESS_ACCESS_ID());
  a.created_us = PLAT_NOW_US();
  a.keys = keys;
  unsigned mode = FS_SECURITY_TO_MODE(a.security) & 0660;
  int16_t e;
  if (file_type == 3) {
    e = KS_CREATE(n.path, key_offset, key_length, record_length, FS_ATTRS_MAX_BYTES(a), mode);
  } else {
    int fd = ::open(n.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    e = fd < 0 ? FS_ERRNO_TO_ERROR(errno) : int16_t{FEOK};
    if (fd >= 0) ::close(fd);
  }
  if (e != FEOK) return e;
  if ((e = FS_ATTRS_STORE(n, a)) != FEOK) {
    ::unlink(n.path.c_str());
    return e;
  }
  return FEOK;
}

int16_t FILE_PURGE_(const char* name, int16_t name_length) {
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, name_length, n)) return e;
  struct stat st;
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (!S_ISREG(st.st_mode)) return FENOTFOUND;
  if (FS_REQUESTER() != nullptr)
    if (int16_t e = FS_REQUESTER_OWNS(n.path)) return e;
  if (!FS_OPENS_LIST(n.path).empty()) return FEINUSE;
  FS_ATTRS a;
  FS_ATTRS_LOAD(n, a);
  auto clear = [&](const char* path, int flags) {
    int fd = ::open(path, O_WRONLY | O_CLOEXEC | flags);
    if (fd < 0) return;
    char zero[4096] = {};
    for (off_t off = 0; off < st.st_size; off += static_cast<off_t>(sizeof zero)) {
      size_t len = static_cast<size_t>(st.st_size - off) < sizeof zero ? static_cast<size_t>(st.st_size - off) : sizeof zero;
      if (::pwrite(fd, zero, len, off) < 0) break;
    }
    ::fsync(fd);
    ::close(fd);
  };
  if (FS_REQUESTER() != nullptr) {
    // The requester removes the name itself, so the folder's rights apply;
    // a clear-on-purge file is then overwritten through what was removed.
    int removed = -1;
    if (int16_t e = FS_REQUESTER_UNLINK(n.path, &removed)) return e;
    if (a.clear_on_purge) {
      char self[40];
      std::snprintf(self, sizeof self, "/proc/self/fd/%d", removed);
      clear(self, 0);
    }
    ::close(removed);
  } else {
    // The data is overwritten before the name goes.
    if (a.clear_on_purge) clear(n.path.c_str(), O_NOFOLLOW);
    if (::unlink(n.path.c_str()) != 0) return FS_ERRNO_TO_ERROR(errno);
  }
  ::unlink((n.path + "-wal").c_str());
  ::unlink((n.path + "-shm").c_str());
  ::unlink((n.path + ".klog").c_str());
  ::unlink(FS_ATTR_PATH(n).c_str());
  ::unlink(FS_LOCK_PATH(n).c_str());
  return FEOK;
}

int16_t FS_SET_SECURITY(const FS_NAME& n, int16_t security) {
  struct stat st;
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (int16_t e = FS_MAY_ALTER(n.path, st.st_uid)) return e;
  FS_ATTRS a;
  if (!FS_ATTRS_LOAD(n, a)) a.owner = static_cast<int16_t>(AUTH_USER_ID_OF_UID(st.st_uid));
  a.security = static_cast<int16_t>(security & 0x0FFF);
  if (::chmod(n.path.c_str(), FS_SECURITY_TO_MODE(a.security)) != 0) return FS_ERRNO_TO_ERROR(errno);
  return FS_ATTRS_STORE(n, a);
}

int16_t FS_SET_OWNER(const FS_NAME& n, int16_t user_id) {
  struct stat st;
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (int16_t e = FS_MAY_ALTER(n.path, st.st_uid)) return e;
  uid_t uid = 0;
  gid_t gid = 0;
  if (!AUTH_UID_OF_USER_ID(static_cast<uint16_t>(user_id), uid, gid)) return FESECVIOL;
  // A requester's change is the requester's to make: the kernel decides
  // whom the file may be given to.
  if (FS_REQUESTER() != nullptr)
    if (int16_t e = FS_REQUESTER_CHOWN(n.path, uid, gid)) return e;
  if (::lchown(n.path.c_str(), uid, gid) != 0) return errno == EPERM ? int16_t{FESECVIOL} : FS_ERRNO_TO_ERROR(errno);
  FS_ATTRS a;
  FS_ATTRS_LOAD(n, a);
  a.owner = user_id;
  return FS_ATTRS_STORE(n, a);
}

int16_t FS_SET_MAX_EXTENTS(const FS_NAME& n, KS_FILE* open_ks, int16_t max_extents) {
  if (max_extents < 1) return FEBADPARMVALUE;
  FS_ATTRS a;
  FS_ATTRS_LOAD(n, a);
  a.max_extents = max_extents;
  if (KS_IS_KEYSEQ_FILE(n.path)) {
    KS_FILE* f = open_ks;
    if (f == nullptr)
      if (int16_t e = KS_OPEN(n.path, false, &f)) return e;
    int16_t e = KS_SET_MAX_BYTES(f, FS_ATTRS_MAX_BYTES(a));
    if (f != open_ks) KS_CLOSE(f);
    if (e) return e;
  }
  return FS_ATTRS_STORE(n, a);
}

int16_t FILE_ALTERLIST_(const char* name, int16_t name_length, const int16_t* items, int16_t count,
                        const char* values, int16_t values_length, int16_t /*part_only*/, int16_t* error_item) {
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, name_length, n)) return e;
  if (count < 0 || (count > 0 && (items == nullptr || values == nullptr))) return FEMISSPARM;
  struct stat st;
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  if (!S_ISREG(st.st_mode)) return FENOTFOUND;
  if (int16_t e = FS_MAY_ALTER(n.path, st.st_uid)) return e;
  // Every value is an int16; all are checked before anything changes.
  if (values_length < count * 2) return FEBADCOUNT;
  for (int16_t k = 0; k < count; ++k) {
    switch (items[k]) {
      case 42: case 52: case 58: case 59: case 60: case 61: case 62: case 63:
      case 65: case 66: case 67: case 68: case 69: case 70: case 73: case 78: break;
      default:
        if (error_item) *error_item = k;
        return FEBADPARMVALUE;
    }
  }
  for (int16_t k = 0; k < count; ++k) {
    int16_t v = be_get_i16(values, static_cast<size_t>(k) * 2);
    int16_t e = FEOK;
    if (items[k] == 58) {
      e = FS_SET_OWNER(n, v);
    } else if (items[k] == 59) {
      e = FS_SET_SECURITY(n, v);
    } else if (items[k] == 52) {
      e = FS_SET_MAX_EXTENTS(n, nullptr, v);
    } else {
      FS_ATTRS a;
      if (!FS_ATTRS_LOAD(n, a)) a.owner = static_cast<int16_t>(AUTH_USER_ID_OF_UID(st.st_uid));
      int16_t flag = v != 0 ? 1 : 0;
      switch (items[k]) {
        case 42: a.file_code = v; break;
        case 60: a.progid = flag; break;
        case 61: a.clear_on_purge = flag; break;
        case 62: a.licensed = flag; break;
        case 63: a.verify_writes = flag; break;
        case 65: a.serial_writes = flag; break;
        case 66: a.audit_compress = flag; break;
        case 67: a.audited = flag; break;
        case 68: case 70: a.refresh_eof = flag; break;
        case 69: case 78: a.broken = flag; break;
        case 73: a.buffered = flag; break;
        default: break;
      }
      e = FS_ATTRS_STORE(n, a);
    }
    if (e != FEOK) {
      if (error_item) *error_item = k;
      return e;
    }
  }
  return FEOK;
}

namespace {

// The last reading of a file's host openers (next_opener).
struct HOST_SCAN {
  bool valid = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::vector<int32_t> own;  // the node's own openers it left out
  int64_t at_us = 0;
  std::weak_ptr<const FS_HOST_READING> reading;  // the reading in use it was taken from
  std::vector<FS_OPENER> openers;
};
constexpr int64_t kHostScanReuseUs = 5000000;
std::mutex g_host_mu;
HOST_SCAN g_host_scan;

int16_t next_opener(const char* name, int16_t name_length, int64_t tag, FS_OPENER& o) {
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, name_length, n)) return e;
  struct stat st;
  if (::lstat(n.path.c_str(), &st) != 0) return FS_ERRNO_TO_ERROR(errno);
  auto list = FS_OPENS_LIST(n.path);
  if (tag < 0) return FEEOF;
  if (static_cast<uint64_t>(tag) < list.size()) {
    o = list[static_cast<size_t>(tag)];
    return FEOK;
  }
  // After the node's own opens, the host processes that hold it open: one
  // reading of /proc at the walk's first host opener serves the ones after
  // it (each reading looks at every descriptor of the host). A reading in
  // use or shared (a request that asks of many files, or twice of one)
  // serves every walk.
  const uint64_t at = static_cast<uint64_t>(tag) - list.size();
  const std::shared_ptr<const FS_HOST_READING> in_use = FS_HOST_READING_IN_USE();
  std::lock_guard<std::mutex> lock(g_host_mu);
  HOST_SCAN& h = g_host_scan;
  std::vector<int32_t> own;
  for (const FS_OPENER& x : list) own.push_back(x.pid);
  const int64_t now = PLAT_REAL_MONO_US();
  const bool stale = in_use != nullptr ? h.reading.lock() != in_use : at == 0 || now - h.at_us > kHostScanReuseUs;
  if (stale || !h.valid || h.dev != st.st_dev || h.ino != st.st_ino || h.own != own) {
    const std::shared_ptr<const FS_HOST_READING> reading = in_use != nullptr ? in_use : FS_HOST_READ();
    h.openers = FS_HOST_OPENERS(*reading, n.path, n.external, own);
    h.reading = in_use;
    h.valid = true;
    h.dev = st.st_dev;
    h.ino = st.st_ino;
    h.own = std::move(own);
    h.at_us = now;
  }
  if (at >= h.openers.size()) return FEEOF;
  o = h.openers[static_cast<size_t>(at)];
  return FEOK;
}

}  // namespace

int16_t FILE_GETOPENINFO_(const char* name, int16_t name_length, int64_t* prev_tag, int16_t* primary_opener,
                          int16_t* backup_opener, int16_t* access, int16_t* exclusion, int16_t* sync_depth,
                          char* opener_name, int16_t opener_name_max, int16_t* opener_name_len, int16_t* access_id,
                          int16_t* valid_mask) {
  if (valid_mask) *valid_mask = 0;
  if (prev_tag == nullptr) return FEMISSPARM;
  FS_OPENER o;
  if (int16_t e = next_opener(name, name_length, *prev_tag, o)) return e;
  if (opener_name != nullptr || opener_name_len != nullptr) {
    if (opener_name != nullptr && static_cast<size_t>(opener_name_max < 0 ? 0 : opener_name_max) < o.name.size())
      return FEBUFTOOSMALL;
    if (opener_name != nullptr) std::memcpy(opener_name, o.name.data(), o.name.size());
    if (opener_name_len) *opener_name_len = static_cast<int16_t>(o.name.size());
  }
  ++*prev_tag;
  if (primary_opener) std::memcpy(primary_opener, o.handle, sizeof o.handle);
  if (backup_opener)
    for (int i = 0; i < 10; ++i) backup_opener[i] = -1;
  if (access) *access = o.access;
  if (exclusion) *exclusion = o.exclusion;
  if (sync_depth) *sync_depth = o.sync_depth;
  if (access_id) *access_id = static_cast<int16_t>(o.access_id);
  if (valid_mask) *valid_mask = static_cast<int16_t>(0x8000 | 0x2000 | 0x1000 | 0x0800 | (o.host ? 0 : 0x0200));
  return FEOK;
}

int16_t FILE_GETOPENINFO_(const char* name, int16_t name_length, int16_t* tag, int32_t* opener_pid,
                          int16_t* access, int16_t* exclusion) {
  if (tag == nullptr) return FEMISSPARM;
  FS_OPENER o;
  if (int16_t e = next_opener(name, name_length, *tag, o)) return e;
  ++*tag;
  if (opener_pid) *opener_pid = o.pid;
  if (access) *access = o.access;
  if (exclusion) *exclusion = o.exclusion;
  return FEOK;
}
