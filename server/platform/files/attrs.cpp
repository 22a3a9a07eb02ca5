// The attributes of a disk file that Linux has no place for.
#include "platform/files/attrs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/base/errors.h"

namespace {

// Ties a keyword of the sidecar to the member of FS_ATTRS it stands for. Exactly one of f16 and
// f32 is set, and both loading and storing test f32 to learn the width.
struct FIELD {
  const char* name;
  int16_t FS_ATTRS::*f16;
  int32_t FS_ATTRS::*f32;
};

// #m makes the member's own name the keyword in the sidecar. Renaming a member therefore changes
// the file format, and lines under the old name would be skipped on loading.
#define F16(m) {#m, &FS_ATTRS::m, nullptr}
#define F32(m) {#m, nullptr, &FS_ATTRS::m}
// Loading and storing walk this one table, so a new 16-bit or 32-bit attribute needs only an entry
// here. created_us has 64 bits and is handled by name in both.
const FIELD k_fields[] = {
    F16(file_code),   F32(primary_extent), F32(secondary_extent), F16(max_extents), F16(allocated_extents),
    F16(security),    F16(owner),          F16(progid),           F16(clear_on_purge), F16(licensed),
    F16(verify_writes), F16(serial_writes), F16(buffered),       F16(audit_compress), F16(audited),
    F16(refresh_eof), F16(broken),         F16(cache_option),
};
#undef F16
#undef F32

std::string hex_of(const std::string& b) {
  static const char d[] = "0123456789ABCDEF";
  std::string h;
  // The unsigned type keeps both indexes within 0 to 15 for bytes of 0x80 and above. The bytes of
  // "AK" give "414B".
  for (unsigned char c : b) {
    h += d[c >> 4];
    h += d[c & 15];
  }
  return h;
}

// The reverse of hex_of, taking lower-case digits too. An odd length or a character that is no hex
// digit gives false, and out may then hold the bytes decoded so far.
bool bytes_of(const std::string& h, std::string& out) {
  if (h.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < h.size(); i += 2) {
    // std::stoi throws on a character that is no digit, so isxdigit is asked first. "4B" gives 4 *
    // 16 + 11 = 75, the letter K.
    int hi = std::isxdigit(static_cast<unsigned char>(h[i])) ? std::stoi(h.substr(i, 1), nullptr, 16) : -1;
    int lo = std::isxdigit(static_cast<unsigned char>(h[i + 1])) ? std::stoi(h.substr(i + 1, 1), nullptr, 16) : -1;
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return true;
}

// Names go into the sidecar as words between blanks, so a blank or control character in one would
// split its line on loading. Bytes from 127 up are refused as well.
bool plain_name(const std::string& s) {
  if (s.empty() || s.size() > 47) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c >= 127) return false;
  return true;
}

}  // namespace

bool FS_ATTRS_LOAD(const FS_NAME& n, FS_ATTRS& a) {
  // Reset before the file is opened, so a caller that gets false still has the defaults and no
  // values from an earlier use of a.
  a = FS_ATTRS{};
  std::ifstream in(FS_ATTR_PATH(n));
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string key;
    if (!(ls >> key)) continue;
    if (key == "altkey") {
      FS_ALTKEY k;
      long long spec = 0, off = 0, len = 0, file = 0, nv = 0;
      std::string flags;
      // All six values must be there, or the line is dropped as a whole. The flags are looked up
      // by letter, so their order does not matter.
      if (ls >> spec >> off >> len >> file >> nv >> flags) {
        k.specifier = static_cast<int16_t>(spec);
        k.offset = static_cast<int32_t>(off);
        k.length = static_cast<int16_t>(len);
        k.file = static_cast<int16_t>(file);
        k.null_value = static_cast<int16_t>(nv);
        k.null_defined = flags.find('N') != std::string::npos;
        k.unique = flags.find('U') != std::string::npos;
        k.no_auto_update = flags.find('A') != std::string::npos;
        k.insertion_order = flags.find('I') != std::string::npos;
        a.keys.alt_keys.push_back(k);
      }
      continue;
    }
    if (key == "altkeyfile") {
      std::string name;
      // The order of these lines matters: an alternate key refers to its file by index into this
      // list.
      if (ls >> name) a.keys.alt_key_files.push_back(name);
      continue;
    }
    if (key == "partition") {
      FS_PARTITION p;
      std::string hex;
      if (ls >> p.name >> hex && bytes_of(hex, p.key)) a.keys.partitions.push_back(p);
      continue;
    }
    long long v = 0;
    // A value that is no number leaves the attribute at its default. An unknown keyword matches no
    // table entry and is ignored, and of two lines with the same keyword the later one counts.
    if (!(ls >> v)) continue;
    if (key == "created_us") {
      a.created_us = v;
      continue;
    }
    for (const FIELD& f : k_fields) {
      if (key != f.name) continue;
      if (f.f32)
        a.*f.f32 = static_cast<int32_t>(v);
      else
        a.*f.f16 = static_cast<int16_t>(v);
    }
  }
  return true;
}

int16_t FS_ATTRS_STORE(const FS_NAME& n, const FS_ATTRS& a) {
  std::ostringstream out;
  for (const FIELD& f : k_fields) {
    long long v = f.f32 ? a.*f.f32 : a.*f.f16;
    out << f.name << ' ' << v << '\n';
  }
  out << "created_us " << a.created_us << '\n';
  // The key definitions: "altkey SPEC OFFSET LENGTH FILE NULL FLAGS" (flags
  // N null defined, U unique, A no auto update, I insertion order, - none),
  // "altkeyfile NAME", "partition NAME HEXKEY", each in its order.
  for (const FS_ALTKEY& k : a.keys.alt_keys) {
    std::string flags;
    if (k.null_defined) flags += 'N';
    if (k.unique) flags += 'U';
    if (k.no_auto_update) flags += 'A';
    if (k.insertion_order) flags += 'I';
    // The placeholder keeps the sixth word present; without it FS_ATTRS_LOAD would drop a key that
    // has no flags.
    if (flags.empty()) flags = "-";
    out << "altkey " << k.specifier << ' ' << k.offset << ' ' << k.length << ' ' << k.file << ' '
        << k.null_value << ' ' << flags << '\n';
  }
  for (const std::string& f : a.keys.alt_key_files) out << "altkeyfile " << f << '\n';
  for (const FS_PARTITION& p : a.keys.partitions) out << "partition " << p.name << ' ' << hex_of(p.key) << '\n';
  std::string text = out.str();
  std::string path = FS_ATTR_PATH(n);
  // The process id keeps two processes that store the same sidecar from writing into one temporary
  // file. It lies in the same directory because a rename works only within one file system.
  std::string tmp = path + "." + std::to_string(getpid()) + ".tmp";
  // O_TRUNC clears a leftover from an earlier process with the same id. O_NOFOLLOW makes the open
  // fail with ELOOP on a symbolic link, which the caller sees as FESECVIOL.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0640);
  if (fd < 0) return FS_ERRNO_TO_ERROR(errno);
  ssize_t w = ::write(fd, text.data(), text.size());
  // Saved at once, because close may change errno.
  int werr = errno;
  ::close(fd);
  // A short write sets no errno, so it is reported as no space. The old sidecar is untouched up to
  // the rename, and only the temporary file has to go.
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

// Stops at the first problem found. Messages count keys and partitions from 1, while the
// alternate-key file number is the index from 0, as it is stored.
std::string FS_KEY_DEFS_CHECK(const FS_KEY_DEFS& d, int32_t record_length, int16_t key_length) {
  if (d.alt_keys.size() > 100) return "more than 100 alternate keys";
  if (d.alt_key_files.size() > 100) return "more than 100 alternate-key files";
  if (d.partitions.size() > 15) return "more than 15 secondary partitions";
  if (d.alt_keys.empty() != d.alt_key_files.empty())
    return d.alt_keys.empty() ? "alternate-key files without alternate keys" : "alternate keys without an alternate-key file";
  for (size_t i = 0; i < d.alt_keys.size(); ++i) {
    const FS_ALTKEY& k = d.alt_keys[i];
    const std::string which = "alternate key " + std::to_string(i + 1) + ": ";
    if (k.specifier == 0) return which + "no key specifier";
    // Only earlier keys are compared, so the message names the second user of a specifier.
    for (size_t j = 0; j < i; ++j)
      if (d.alt_keys[j].specifier == k.specifier) return which + "key specifier used twice";
    if (k.length < 1 || k.length > 255) return which + "length not 1 to 255";
    // The sum is made in 64 bits because an offset near the 32-bit maximum would overflow. With a
    // record length of 100, offset 90 and length 10 just fit; length 11 does not.
    if (k.offset < 0 || static_cast<int64_t>(k.offset) + k.length > record_length)
      return which + "beyond the record length " + std::to_string(record_length);
    if (k.file < 0 || static_cast<size_t>(k.file) >= d.alt_key_files.size())
      return which + "no alternate-key file " + std::to_string(k.file);
    if (k.null_value < 0 || k.null_value > 255) return which + "null value not a byte";
    if (!k.null_defined && k.null_value != 0) return which + "null value without null defined";
  }
  for (const std::string& f : d.alt_key_files)
    if (!plain_name(f)) return "alternate-key file name \"" + f + "\" not a file name of at most 47 characters";
  // The first partition sets the key length that all others must have.
  size_t partial = d.partitions.empty() ? 0 : d.partitions[0].key.size();
  for (size_t i = 0; i < d.partitions.size(); ++i) {
    const FS_PARTITION& p = d.partitions[i];
    const std::string which = "partition " + std::to_string(i + 1) + ": ";
    if (!plain_name(p.name)) return which + "not a file name of at most 47 characters";
    if (p.key.empty() || p.key.size() > static_cast<size_t>(key_length))
      return which + "partial key not 1 to " + std::to_string(key_length) + " bytes";
    if (p.key.size() != partial) return which + "partial key length differs from the first partition's";
    // std::string compares bytes as unsigned, so 0x80 sorts above 0x7F. The order is strict, which
    // also refuses two equal keys.
    if (i > 0 && !(d.partitions[i - 1].key < p.key)) return which + "partial key not above the previous one";
  }
  return "";
}

int64_t FS_ATTRS_MAX_BYTES(const FS_ATTRS& a) {
  // With the default extents of 1, 1 and 16 the result below is (1 + 1 * 15) * 2048 = 32768 bytes.
  if (a.max_extents <= 0 || a.primary_extent <= 0) return 0;
  return (static_cast<int64_t>(a.primary_extent) +
          static_cast<int64_t>(a.secondary_extent) * (a.max_extents - 1)) *
         2048;
}

unsigned FS_SECURITY_TO_MODE(int16_t security) {
  // Four 3-bit codes, read (high) to purge (low): 0 and 4 anyone, 1 and 5
  // the owner's group, 2, 6 the owner, 7 the super id only.
  auto who = [&](int shift) { return (security >> shift) & 7; };
  // Security 0 ends as octal 0775: read and execute for everyone, write for owner and group. With
  // all four codes at 7 only these two starting bits remain, 0600.
  unsigned mode = S_IRUSR | S_IWUSR;
  auto grant = [&](int code, unsigned grp, unsigned oth, unsigned usr) {
    switch (code) {
      case 0: case 4: mode |= grp | oth | usr; break;
      case 1: case 5: mode |= grp | usr; break;
      case 2: case 6: mode |= usr; break;
      // Code 3 lands here together with 7 and adds no bits.
      default: break;
    }
  };
  grant(who(9), S_IRGRP, S_IROTH, S_IRUSR);
  // Write never reaches all Linux users: a value that lets anyone write
  // (as history files get) gives the owner's group, not the world.
  grant(who(6), S_IWGRP, 0, S_IWUSR);
  // The purge code in the lowest three bits is not used: Linux decides about deleting a file by
  // the rights on its directory, not by the file's mode.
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
    // An errno without an entry still becomes an error, so a failure cannot come out as FEOK.
    default: return FEINVALOP;
  }
}
