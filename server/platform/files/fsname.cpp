// Disk file names and the node-folder paths they stand for.
#include "platform/files/fsname.h"

#include "platform/base/errors.h"
#include "platform/names/names.h"

// The mapping itself is the name procedures' (PLAT_NAME_TO_PATH), so every
// area maps a name to the same path; only whole disk file names are taken.
int16_t FS_NAME_RESOLVE(const std::string& name, FS_NAME& out) {
  if (name.empty() || name.size() > 47 || name.find('\0') != std::string::npos) return FEBADNAME;
  std::string path;
  int16_t err = PLAT_NAME_TO_PATH(name, path);
  if (err == FENOTFOUND) return FEBADNAME;  // another node's file
  if (err != FEOK) return err;
  char full[64];
  int16_t full_len = 0;
  err = FILENAME_RESOLVE_(name.data(), static_cast<int16_t>(name.size()), full, sizeof full, &full_len);
  if (err != FEOK) return err;
  std::string ext(full, static_cast<size_t>(full_len));
  // \NODE.$VOL.SUBVOL.FILE: exactly four parts, or it is a subvolume or
  // volume; \NODE.$VOL.#nnnn, a temporary file, lies in the volume folder.
  size_t d1 = ext.find('.');
  size_t d2 = d1 == std::string::npos ? d1 : ext.find('.', d1 + 1);
  size_t d3 = d2 == std::string::npos ? d2 : ext.find('.', d2 + 1);
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return FEBADNAME;
  if (d2 != std::string::npos && d3 == std::string::npos && ext.size() > d2 + 1 && ext[d2 + 1] == '#') {
    out.volume = ext.substr(d1 + 1, d2 - d1 - 1);
    out.subvol.clear();
    out.file = ext.substr(d2 + 1);
    out.path = path;
    out.dir = path.substr(0, slash);
    out.external = ext;
    return FEOK;
  }
  if (d3 == std::string::npos || ext.find('.', d3 + 1) != std::string::npos) return FEBADNAME;
  out.volume = ext.substr(d1 + 1, d2 - d1 - 1);
  out.subvol = ext.substr(d2 + 1, d3 - d2 - 1);
  out.file = ext.substr(d3 + 1);
  out.path = path;
  out.dir = path.substr(0, slash);
  out.external = ext;
  return FEOK;
}

int16_t FS_NAME_RESOLVE(const char* name, int16_t length, FS_NAME& out) {
  if (name == nullptr || length <= 0) return FEBADNAME;
  return FS_NAME_RESOLVE(std::string(name, static_cast<size_t>(length)), out);
}

std::string FS_ATTR_PATH(const FS_NAME& n) { return n.dir + "/." + n.file + ".attr"; }
std::string FS_LOCK_PATH(const FS_NAME& n) { return n.dir + "/." + n.file + ".lock"; }
