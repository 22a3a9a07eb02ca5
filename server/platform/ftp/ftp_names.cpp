// The FTP service's names and listings: Guardian subvolumes and files, the
// OSS tree, and the listing lines of both.
#include <dirent.h>
#include <grp.h>
#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/auth/users.h"
#include "platform/files/attrs.h"
#include "platform/files/fsname.h"
#include "platform/ftp/ftp.h"
#include "platform/names/name_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

namespace {

// Bytes go through unsigned char because toupper is undefined for a negative char, which a byte
// above 127 can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Empty fields are kept: "A..B" gives "A", "" and "B", and an empty string gives one empty part.
// The result therefore has at least one element, and callers may read parts[0] unchecked.
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t b = 0;
  for (;;) {
    size_t e = s.find(sep, b);
    out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
    if (e == std::string::npos) break;
    b = e + 1;
  }
  return out;
}

// The size test keeps a bare "$" out. A well-formed name still fails when the node has no path for
// that volume.
bool volume_valid(const std::string& v) {
  return v.size() >= 2 && v[0] == '$' && PLAT_NAME_IDENTIFIER_VALID(v.substr(1)) && !NODE_VOLUME_PATH(v).empty();
}

bool small_number(const std::string& s, long lo, long hi, long& out) {
  // Six digits at most keep std::stol from overflowing and throwing. The digit test below also
  // refuses signs and blanks, so "+5" is no number here.
  if (s.empty() || s.size() > 6) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  out = std::stol(s);
  return out >= lo && out <= hi;
}

// realpath needs every part of the path to exist, so an empty result means missing or not
// resolvable, never a path.
std::string canonical(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// Times are shown in the server's local zone. The formatted text must fit in 32 bytes with its
// terminator.
std::string date_text(int64_t t, const char* fmt) {
  time_t tt = static_cast<time_t>(t);
  struct tm tmv{};
  localtime_r(&tt, &tmv);
  char buf[32];
  strftime(buf, sizeof buf, fmt, &tmv);
  return buf;
}

}  // namespace

// ------------------------------------------------------------ Guardian names

std::string FTP_GDIR_RESOLVE(const FTP_GDIR& cwd, const std::string& arg, FTP_GDIR& out) {
  const std::string a = upper(arg);
  std::vector<std::string> parts = split(a, '.');
  // Work goes on in a copy and out is set only at the end, so a refused argument leaves out
  // untouched and the caller may pass one object as both cwd and out.
  FTP_GDIR d = cwd;
  if (parts.size() == 1 && !a.empty() && a[0] == '$') {
    d.volume = parts[0];
  } else if (parts.size() == 1) {
    d.subvol = parts[0];
  } else if (parts.size() == 2 && !parts[0].empty() && parts[0][0] == '$') {
    d.volume = parts[0];
    d.subvol = parts[1];
  } else {
    return "Not a subvolume name: " + arg;
  }
  if (!volume_valid(d.volume)) return "No such volume: " + d.volume;
  if (!PLAT_NAME_IDENTIFIER_VALID(d.subvol)) return "Not a subvolume name: " + arg;
  out = d;
  return "";
}

std::string FTP_GFILE_RESOLVE(const FTP_GDIR& cwd, const std::string& arg, std::string& full, std::string& path) {
  const std::string a = upper(arg);
  std::vector<std::string> parts = split(a, '.');
  std::string vol = cwd.volume, sub = cwd.subvol, file;
  if (parts.size() == 1) {
    // Parts not given come from the working directory: in $DATA.KAVO, "F" becomes $DATA.KAVO.F and
    // "SUB.F" becomes $DATA.SUB.F. A two-part name starting with "$" names no file and falls
    // through to the refusal.
    file = parts[0];
  } else if (parts.size() == 2 && (parts[0].empty() || parts[0][0] != '$')) {
    sub = parts[0];
    file = parts[1];
  } else if (parts.size() == 3 && !parts[0].empty() && parts[0][0] == '$') {
    vol = parts[0];
    sub = parts[1];
    file = parts[2];
  } else {
    return "Not a file name: " + arg;
  }
  if (!volume_valid(vol)) return "No such volume: " + vol;
  if (!PLAT_NAME_IDENTIFIER_VALID(sub) || !PLAT_NAME_IDENTIFIER_VALID(file)) return "Not a file name: " + arg;
  // full is set before the last two checks, so the caller may use it and path only when the
  // returned text is empty.
  full = vol + "." + sub + "." + file;
  if (PLAT_NAME_TO_PATH(full, path) != 0) return "Not a file name: " + arg;
  // The same rule as for OSS names: once its links are resolved the name
  // stays in the node's volumes.
  if (!FTP_PATH_BENEATH(NODE_CURRENT().root + "/vol", path)) return "Outside the node's volumes: " + full;
  return "";
}

std::string FTP_STOR_SPEC_PARSE(const std::string& arg, FTP_STOR_SPEC& out) {
  FTP_STOR_SPEC s;
  std::vector<std::string> parts = split(arg, ',');
  s.name = parts[0];
  if (parts.size() > 5) return "Too many creation values: " + arg;
  long v = 0;
  if (parts.size() >= 2) {
    // The comma alone sets this: "NAME," has a code, and it is 0.
    s.has_code = true;
    if (!parts[1].empty()) {
      if (!small_number(parts[1], 0, 65535, v)) return "Bad file code: " + parts[1];
      // Codes above 32767 wrap to negative in the 16-bit field: 40000 is held as -25536. FTP_GLIST
      // casts back to unsigned and shows 40000 again.
      s.file_code = static_cast<int16_t>(static_cast<uint16_t>(v));
    }
  }
  if (parts.size() >= 3 && !parts[2].empty()) {
    if (!small_number(parts[2], 1, 65535, v)) return "Bad primary extent: " + parts[2];
    s.has_extents = true;
    s.primary = static_cast<int32_t>(v);
  }
  if (parts.size() >= 4 && !parts[3].empty()) {
    if (!small_number(parts[3], 1, 65535, v)) return "Bad secondary extent: " + parts[3];
    s.has_extents = true;
    s.secondary = static_cast<int32_t>(v);
  }
  if (parts.size() >= 5 && !parts[4].empty()) {
    if (!small_number(parts[4], 1, 978, v)) return "Bad maximum extents: " + parts[4];
    s.has_extents = true;
    s.max_extents = static_cast<int16_t>(v);
  }
  if (s.has_extents) {
    // Left empty: the secondary extent is the primary's size, and 16 extents.
    if (s.primary == 0) s.primary = s.secondary;
    // The two sizes fill in for each other. "F,0,20" gives 20, 20 and 16 extents; "F,0,,30" gives
    // 30, 30 and 16.
    if (s.secondary == 0) s.secondary = s.primary;
    if (s.max_extents == 0) s.max_extents = 16;
  }
  out = s;
  return "";
}

std::string FTP_SECURITY_TEXT(int16_t security) {
  static const char letters[8] = {'A', 'G', 'O', '?', 'N', 'C', 'U', '-'};
  std::string s;
  // Each letter is three bits, the highest group first, at shifts 9, 6, 3 and 0. Octal 4646 gives
  // the indexes 4, 6, 4, 6 and so "NUNU". The mask keeps the index within 0 to 7 even for a
  // negative value.
  for (int i = 0; i < 4; ++i) s += letters[(security >> (9 - 3 * i)) & 7];
  return s;
}

const char* const FTP_GLIST_HEADING = "File         Code           EOF  Last Modif            Owner    RWEP";

std::string FTP_GLIST_LINE(const std::string& name, int code, int64_t eof, int64_t mtime_s, int owner_group,
                           int owner_user, int16_t security) {
  char buf[160];
  // The widths follow FTP_GLIST_HEADING: the code ends in column 17, the EOF in column 31, and the
  // date starts in column 34. Change the two together.
  std::snprintf(buf, sizeof buf, "%-8s %8d %13lld  %s %s  %d,%d \"%s\"", name.c_str(), code,
                static_cast<long long>(eof), date_text(mtime_s, "%d-%b-%Y").c_str(),
                date_text(mtime_s, "%H:%M:%S").c_str(), owner_group, owner_user, FTP_SECURITY_TEXT(security).c_str());
  return buf;
}

bool FTP_PATH_BENEATH(const std::string& root, const std::string& path) {
  const std::string r = canonical(root);
  if (r.empty()) return false;
  // What is not there yet is judged by the nearest folder above it that is;
  // a link that leads nowhere is judged as leading out.
  std::string at = path;
  std::string p = canonical(at);
  while (p.empty()) {
    struct stat st{};
    // The name itself is there although it did not resolve, as with a dangling link. Going on to
    // its parent would accept a link whose target was never judged.
    if (lstat(at.c_str(), &st) == 0) return false;
    size_t slash = at.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    // Each round drops the last part, so the loop ends. With /n/vol/D/S/F where S is missing, it
    // tries /n/vol/D/S and then /n/vol/D, which decides.
    at.resize(slash);
    p = canonical(at);
  }
  // The "/" after the root matters: without it /n/vol2 would count as beneath /n/vol.
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

bool FTP_FD_BENEATH(const std::string& root, int fd) {
  char link[40];
  // The kernel's link names the file that was really opened, so the answer does not depend on
  // resolving the opening path a second time.
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char buf[PATH_MAX];
  ssize_t n = readlink(link, buf, sizeof buf - 1);
  if (n <= 0) return false;
  // readlink does not terminate its text; the size passed above leaves room for this byte.
  buf[n] = 0;
  const std::string r = canonical(root);
  const std::string p(buf);
  // A pipe or socket reads as text such as "pipe:[n]", without a leading "/", and is refused.
  if (r.empty() || p.empty() || p[0] != '/') return false;
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

std::string FTP_GLIST(const std::string& dir_path) {
  std::string out = std::string(FTP_GLIST_HEADING) + "\r\n";
  const std::string vol_root = NODE_CURRENT().root + "/vol";
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(dir_path.c_str()), closedir);
  // A folder that cannot be opened lists like an empty one, with the heading alone.
  if (!d) return out;
  std::vector<std::string> names;
  while (dirent* e = readdir(d.get())) {
    std::string n = e->d_name;
    // Guardian names are upper case on disk, so a file with lower-case letters is skipped.
    if (PLAT_NAME_IDENTIFIER_VALID(n) && n == upper(n)) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const std::string p = dir_path + "/" + n;
    struct stat st{};
    // stat follows links, so a link to a regular file is listed with its target's size and time,
    // provided the target lies in the volumes.
    if (stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !FTP_PATH_BENEATH(vol_root, p)) continue;
    FS_NAME fn;
    fn.dir = dir_path;
    fn.file = n;
    fn.path = p;
    FS_ATTRS a;
    int owner = 0;
    if (FS_ATTRS_LOAD(fn, a)) owner = static_cast<uint16_t>(a.owner);
    else owner = AUTH_USER_ID_OF_UID(st.st_uid);
    // The owner holds the group in its high byte and the user in its low byte: 2565 is shown as
    // 10,5.
    out += FTP_GLIST_LINE(n, static_cast<uint16_t>(a.file_code), st.st_size, st.st_mtime, (owner >> 8) & 0xFF,
                          owner & 0xFF, a.security) +
           "\r\n";
  }
  return out;
}

// ------------------------------------------------------------ OSS names

std::string FTP_OSS_NORMAL(const std::string& cwd, const std::string& arg) {
  // With cwd "/a/b", "../c//d" becomes "/a/b/../c//d" and ends as "/a/c/d".
  std::string whole = (!arg.empty() && arg[0] == '/') ? arg : cwd + "/" + arg;
  std::vector<std::string> stack;
  for (const std::string& p : split(whole, '/')) {
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      // At the top ".." has nothing to remove and is dropped, which keeps the result at or below
      // "/".
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    stack.push_back(p);
  }
  std::string out;
  for (const std::string& p : stack) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string FTP_OSS_TO_PATH(const std::string& oss, std::string& path) {
  // C file calls stop at a NUL byte, so such a name would reach a shorter path than its text says.
  if (oss.find('\0') != std::string::npos) return "Not a path name";
  std::vector<std::string> parts;
  for (const std::string& p : split(oss, '/'))
    if (!p.empty()) parts.push_back(p);
  const std::string& root = NODE_CURRENT().root;
  if (!parts.empty() && parts[0] == "G") {
    std::string p = root + "/vol";
    if (parts.size() >= 2) {
      const std::string vol = "$" + upper(parts[1]);
      // Only the lower-case form is accepted, so each volume has one OSS spelling: /G/data is
      // $DATA, /G/DATA is refused.
      if (parts[1] != lower(parts[1]) || !volume_valid(vol)) return "No such volume: " + parts[1];
      p = NODE_VOLUME_PATH(vol);
    }
    for (size_t i = 2; i < parts.size(); ++i) {
      // Part 2 is the subvolume and part 3 the file; anything deeper is refused, as Guardian files
      // have no folders below them.
      if (i > 3 || parts[i] != lower(parts[i]) || !PLAT_NAME_IDENTIFIER_VALID(upper(parts[i])))
        return "No such Guardian file: " + oss;
      p += "/" + upper(parts[i]);
    }
    if (!FTP_PATH_BENEATH(root + "/vol", p)) return "Outside the node's volumes: " + oss;
    path = p;
    return "";
  }
  std::string p = root + "/oss";
  for (const std::string& s : parts) p += "/" + s;
  if (!FTP_PATH_BENEATH(root + "/oss", p)) return "Outside the OSS file tree: " + oss;
  path = p;
  return "";
}

std::string FTP_OSS_LINE(const std::string& name, mode_t mode, nlink_t links, uid_t uid, gid_t gid, int64_t size,
                         int64_t mtime_s, int64_t now_s) {
  std::string perm = S_ISDIR(mode) ? "d" : (S_ISLNK(mode) ? "l" : "-");
  const char* rwx = "rwxrwxrwx";
  // The bit moves from owner read (0400) to others' execute (0001): mode 0644 gives "rw-r--r--".
  for (int i = 0; i < 9; ++i) perm += (mode & (0400 >> i)) ? rwx[i] : '-';
  // The numbers stay when the system knows no name for the id.
  std::string owner = std::to_string(uid), group = std::to_string(gid);
  char buf[1024];
  if (struct passwd* pw = getpwuid(uid)) owner = pw->pw_name;
  if (struct group* gr = getgrgid(gid)) group = gr->gr_name;
  // Within about half a year: the time, else the year.
  const bool recent = mtime_s <= now_s + 3600 && now_s - mtime_s < 182LL * 86400;
  // Both forms are five characters wide, "12:30" or " 2023", so the names stay aligned. A time up
  // to an hour ahead of now still counts as recent.
  const std::string when = date_text(mtime_s, "%b %e ") + date_text(mtime_s, recent ? "%H:%M" : " %Y");
  std::snprintf(buf, sizeof buf, "%s %3lu %-8s %-8s %10lld %s %s", perm.c_str(), static_cast<unsigned long>(links),
                owner.c_str(), group.c_str(), static_cast<long long>(size), when.c_str(), name.c_str());
  return buf;
}

std::string FTP_OSS_LIST(const std::string& oss, const std::string& path) {
  std::vector<std::string> lines;
  const int64_t now = time(nullptr);
  long long blocks = 0;
  std::vector<std::pair<std::string, std::string>> entries;  // shown name, node path
  if (oss == "/G") {
    // The volumes come from the node's own list, not from reading a folder.
    for (const std::string& v : NODE_CURRENT().volumes) entries.push_back({lower(v.substr(1)), NODE_VOLUME_PATH(v)});
  } else {
    std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(path.c_str()), closedir);
    if (!d) return "total 0\r\n";
    const bool guardian = oss.rfind("/G/", 0) == 0;
    while (dirent* e = readdir(d.get())) {
      std::string n = e->d_name;
      if (n == "." || n == "..") continue;
      if (guardian) {
        if (!PLAT_NAME_IDENTIFIER_VALID(n) || n != upper(n)) continue;
        entries.push_back({lower(n), path + "/" + n});
      } else {
        entries.push_back({n, path + "/" + n});
      }
    }
    // G is no entry of the OSS folder itself; it is added here, before the sort, so that clients
    // can find the Guardian volumes.
    if (oss == "/") entries.push_back({"G", NODE_CURRENT().root + "/vol"});
  }
  std::sort(entries.begin(), entries.end());
  for (const auto& [name, p] : entries) {
    struct stat st{};
    // lstat shows a link as a link. An entry removed since the folder was read is left out.
    if (lstat(p.c_str(), &st) != 0) continue;
    // st_blocks counts 512-byte units, so halving gives kilobytes: 8 blocks add 4.
    blocks += st.st_blocks / 2;
    lines.push_back(FTP_OSS_LINE(name, st.st_mode, st.st_nlink, st.st_uid, st.st_gid, st.st_size, st.st_mtime, now));
  }
  // The total stands first but is known only after the entries were read, which is why the lines
  // are collected before.
  std::string out = "total " + std::to_string(blocks) + "\r\n";
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}
