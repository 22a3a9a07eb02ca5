// Searches of the node's disk names (filefind.h). A search keeps its place
// as a walk over sorted folder listings: one volume folder and one
// subvolume folder are read at a time, so a step costs at most one folder
// read and a search holds only the current listings.
#include "platform/files/filefind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/files/attrs.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/files/openers.h"
#include "platform/names/name_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

using namespace names_detail;

namespace {

constexpr int kMaxSearches = 64;

struct SEARCH {
  std::string node;  // this node's name
  std::string vol_pattern, sub_pattern, file_pattern;
  int pieces = 0;  // 1 volumes, 2 subvolumes, 3 files
  int16_t level = 0;
  int16_t device_type = -1;
  int16_t options = 0;
  std::vector<std::string> volumes;  // matching volumes, sorted
  size_t vol_at = 0;
  bool vol_read = false;             // the current volume's listing is read
  std::vector<std::string> entries;  // of the current volume folder, sorted
  size_t entry_at = 0;
  std::vector<std::string> files;  // of the current subvolume, sorted
  size_t file_at = 0;
  bool in_subvol = false;
  bool done = false;
  bool pending = false;  // the last name did not fit the caller's buffer
  std::string pending_full;
  bool pending_file = false;
  // An open-file search: the host's descriptors at its start, one reading
  // for every file it finds and for the openers asked of them meanwhile.
  std::shared_ptr<const FS_HOST_READING> host;
};

std::mutex g_mu;
std::map<int16_t, SEARCH> g_searches;
int16_t g_next_id = 1;

// The valid entries of a folder in name order. Only plain files (files
// true) or folders (files false), never a symbolic link.
std::vector<std::string> listing(const std::string& dir, bool files, bool temporary) {
  std::vector<std::string> out;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return out;
  int dfd = ::dirfd(d);
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (!PLAT_NAME_IDENTIFIER_VALID(n, temporary)) continue;
    struct stat st {};
    if (::fstatat(dfd, n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (files ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) continue;
    out.push_back(n);
  }
  ::closedir(d);
  std::sort(out.begin(), out.end());
  return out;
}

// The volume folder's entries the search looks at: subvolume folders and,
// when they count, temporary files; sorted ('#' before letters).
void read_volume(SEARCH& s) {
  const std::string path = NODE_VOLUME_PATH(s.volumes[s.vol_at]);
  s.entries = listing(path, false, false);
  const bool temporary = (s.options & FILENAME_FIND_TEMPORARY) != 0 ||
                         (s.pieces == 2 && (s.options & FILENAME_FIND_OPEN_FILES) != 0);
  if (temporary) {
    for (const std::string& t : listing(path, true, true))
      if (t[0] == '#') s.entries.push_back(t);
    std::sort(s.entries.begin(), s.entries.end());
  }
  s.entry_at = 0;
  s.vol_read = true;
}

// Open by a process of the node, or by a host process at the search's start.
bool is_open(const SEARCH& s, const std::string& path) {
  if (!FS_OPENS_LIST(path).empty()) return true;
  struct stat st {};
  return s.host != nullptr && ::stat(path.c_str(), &st) == 0 &&
         s.host->files.count({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)}) != 0;
}

// The full name of an entry: volume, and the pieces below it.
std::string full_name(const SEARCH& s, const std::string& vol, const std::string& sub, const std::string& file) {
  std::string n = s.node + "." + vol;
  if (!sub.empty()) n += "." + sub;
  if (!file.empty()) n += "." + file;
  return n;
}

// The name from the resolve level on.
std::string at_level(const std::string& full, int16_t level) {
  std::string n = full;
  for (int16_t l = -1; l < level; ++l) {
    size_t dot = n.find('.');
    if (dot == std::string::npos) return n;
    n = n.substr(dot + 1);
  }
  return n;
}

// The entry information: a volume's subtype from its figures, a file's
// type and code from its content and sidecar attributes (no open, no
// opener scan: a search step stays one folder entry's work).
void entity(int16_t* info, const std::string& full, bool file) {
  if (info == nullptr) return;
  info[0] = 3;
  info[1] = 0;
  info[2] = 0;
  info[3] = 0;
  info[4] = 0;
  if (file) {
    FS_NAME n;
    if (FS_NAME_RESOLVE(full, n) != FEOK) return;
    FS_ATTRS a;
    if (FS_ATTRS_LOAD(n, a)) info[4] = a.file_code;
    info[3] = KS_IS_KEYSEQ_FILE(n.path) ? 3 : 0;
    return;
  }
  if (full.find('.', full.find('$')) != std::string::npos) return;  // a subvolume
  int16_t words[5] = {};
  if (FILE_GETINFOBYNAME_(full.data(), static_cast<int16_t>(full.size()), words) == FEOK) info[1] = words[1];
}

// The next entry of the walk: its full name, and whether it is a file.
// STEP_CLOSED: an open-file search looked at a file that nobody holds open
// and moved past it (one file's look is one step: a walk over a volume of
// files nobody opened is no single call).
enum STEP { STEP_END, STEP_NAME, STEP_CLOSED };
STEP step(SEARCH& s, std::string& full, bool& file) {
  while (!s.done) {
    if (s.vol_at >= s.volumes.size()) {
      s.done = true;
      return STEP_END;
    }
    const std::string& vol = s.volumes[s.vol_at];
    if (s.pieces == 1) {
      ++s.vol_at;
      full = full_name(s, vol, "", "");
      file = false;
      return STEP_NAME;
    }
    if (!s.vol_read) read_volume(s);
    const std::string vpath = NODE_VOLUME_PATH(vol);
    if (s.in_subvol) {
      if (s.file_at < s.files.size()) {
        const std::string& f = s.files[s.file_at++];
        const std::string& sub = s.entries[s.entry_at - 1];
        if ((s.options & FILENAME_FIND_OPEN_FILES) != 0 && !is_open(s, vpath + "/" + sub + "/" + f))
          return STEP_CLOSED;
        full = full_name(s, vol, sub, f);
        file = true;
        return STEP_NAME;
      }
      s.in_subvol = false;
      continue;
    }
    if (s.entry_at >= s.entries.size()) {
      ++s.vol_at;
      s.vol_read = false;
      continue;
    }
    const std::string& e = s.entries[s.entry_at++];
    if (!WILD_MATCH(s.sub_pattern, e)) continue;
    if (e[0] == '#') {
      // A temporary file: listed at the file level, and by the open-file search when open.
      if ((s.options & FILENAME_FIND_OPEN_FILES) != 0 && !is_open(s, vpath + "/" + e)) return STEP_CLOSED;
      full = full_name(s, vol, e, "");
      file = true;
      return STEP_NAME;
    }
    if (s.pieces == 2 && (s.options & FILENAME_FIND_OPEN_FILES) == 0) {
      full = full_name(s, vol, e, "");
      file = false;
      return STEP_NAME;
    }
    s.files.clear();
    for (const std::string& f : listing(vpath + "/" + e, true, false))
      if (s.pieces == 2 || WILD_MATCH(s.file_pattern, f)) s.files.push_back(f);
    s.file_at = 0;
    s.in_subvol = true;
  }
  return STEP_END;
}

}  // namespace

int16_t FILENAME_FINDSTART_(int16_t* search_id, const char* pattern, int16_t pattern_length, int16_t resolve_level,
                            int16_t device_type, int16_t /*device_subtype*/, int16_t options) {
  if (search_id == nullptr || pattern == nullptr) return FEMISSPARM;
  *search_id = -1;
  if (resolve_level < -1 || resolve_level > 2) return FEBADPARMVALUE;
  std::string text(pattern, static_cast<size_t>(std::max<int16_t>(pattern_length, 0)));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  NAME_PARTS p;
  if (PARSE_NAME(text, PARSE_PATTERNS | PARSE_WHOLE, p) != FEOK) return FEBADNAME;
  if (APPLY_DEFAULTS(p) != FEOK) return FEBADNAME;
  if (p.process_descriptor() || !p.has[1] || p.piece[1].size() < 2 || p.piece[1][0] != '$') return FEBADNAME;
  SEARCH s;
  s.node = OWN_NODE();
  s.level = resolve_level;
  s.device_type = device_type;
  s.options = options;
  s.vol_pattern = p.piece[1];
  s.pieces = p.has[3] ? 3 : p.has[2] ? 2 : 1;
  if (p.has[2]) s.sub_pattern = p.piece[2];
  if (p.has[3]) s.file_pattern = p.piece[3];
  // An open-file search names disks, never volumes: a volume pattern alone
  // ("$*", "$DATA") stands for every open file of its volumes, as "$VOL.*".
  if ((options & FILENAME_FIND_OPEN_FILES) != 0 && s.pieces == 1) {
    s.pieces = 2;
    s.sub_pattern.assign(1, '*');
  }
  if ((options & FILENAME_FIND_OPEN_FILES) != 0 && s.pieces >= 2) s.host = FS_HOST_READ();
  // Another node's names are not this node's folders: nothing is listed.
  const bool own = p.piece[0].empty() || IS_OWN_NODE(p.piece[0]) || WILD_MATCH(p.piece[0], s.node);
  if (own && (device_type == -1 || device_type == 3)) {
    for (const std::string& v : NODE_CURRENT().volumes)
      if (WILD_MATCH(s.vol_pattern, v)) s.volumes.push_back(v);
    std::sort(s.volumes.begin(), s.volumes.end());
  }
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_searches.size() >= static_cast<size_t>(kMaxSearches)) return FETOOMANY;
  int16_t id = g_next_id;
  while (g_searches.count(id) != 0 || id <= 0) id = static_cast<int16_t>(id <= 0 || id >= 32000 ? 1 : id + 1);
  g_next_id = static_cast<int16_t>(id >= 32000 ? 1 : id + 1);
  g_searches.emplace(id, std::move(s));
  *search_id = id;
  return FEOK;
}

int16_t FILENAME_FINDNEXT_(int16_t search_id, char* name, int16_t maxlen, int16_t* name_length,
                           int16_t* entity_info) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto it = g_searches.find(search_id);
  if (it == g_searches.end()) return FENOTOPEN;
  SEARCH& s = it->second;
  std::string full;
  bool file = false;
  if (s.pending) {
    full = s.pending_full;
    file = s.pending_file;
    s.pending = false;
  } else {
    const STEP got = step(s, full, file);
    if (got == STEP_END) return FEEOF;
    if (got == STEP_CLOSED) return FEINVALOP;
  }
  std::string out = at_level(full, s.level);
  if (name == nullptr || static_cast<int32_t>(out.size()) > maxlen) {
    s.pending = true;
    s.pending_full = full;
    s.pending_file = file;
    return 563;
  }
  std::memcpy(name, out.data(), out.size());
  if (name_length) *name_length = static_cast<int16_t>(out.size());
  entity(entity_info, full, file);
  return FEOK;
}

int16_t FILENAME_FINDFINISH_(int16_t search_id) {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_searches.erase(search_id) != 0 ? int16_t{FEOK} : int16_t{FENOTOPEN};
}

struct FILENAME_FIND_READING_USE::IMPL {
  explicit IMPL(std::shared_ptr<const FS_HOST_READING> r) : use(std::move(r)) {}
  FS_HOST_READING_USE use;
};

FILENAME_FIND_READING_USE::FILENAME_FIND_READING_USE(int16_t search_id) {
  std::shared_ptr<const FS_HOST_READING> reading;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto it = g_searches.find(search_id);
    if (it != g_searches.end()) reading = it->second.host;
  }
  if (reading != nullptr) impl = std::make_unique<IMPL>(std::move(reading));
}
FILENAME_FIND_READING_USE::~FILENAME_FIND_READING_USE() = default;

int16_t FILENAME_FIND_OPEN_COUNT() {
  std::lock_guard<std::mutex> lock(g_mu);
  return static_cast<int16_t>(g_searches.size());
}
