#include "platform/files/fsname.h"

#include <cctype>
#include <vector>

#include "platform/base/errors.h"
#include "platform/node/node.h"

namespace {

bool valid_part(const std::string& s, size_t max_len) {
  if (s.empty() || s.size() > max_len) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

int16_t FS_NAME_RESOLVE(const std::string& name_in, FS_NAME& out) {
  if (name_in.empty() || name_in.size() > 47) return FEBADNAME;
  for (char c : name_in)
    if (c == '\0') return FEBADNAME;
  std::string name = upper(name_in);
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = name.find('.', start);
    parts.push_back(name.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (!parts.empty() && !parts[0].empty() && parts[0][0] == '\\') {
    // Only the local node's own files are disk files of this node.
    const NODE_DESC& node = NODE_CURRENT();
    if (parts[0] != node.node_name) return FEBADNAME;
    parts.erase(parts.begin());
  }
  if (parts.size() != 3) return FEBADNAME;
  const std::string& vol = parts[0];
  if (vol.size() < 2 || vol[0] != '$' || !valid_part(vol.substr(1), 6)) return FEBADNAME;
  if (!valid_part(parts[1], 8) || !valid_part(parts[2], 8)) return FEBADNAME;
  std::string vpath = NODE_VOLUME_PATH(vol);
  if (vpath.empty()) return FENOSUCHDEV;
  out.volume = vol;
  out.subvol = parts[1];
  out.file = parts[2];
  out.dir = vpath + "/" + parts[1];
  out.path = out.dir + "/" + parts[2];
  out.external = NODE_CURRENT().node_name + "." + vol + "." + parts[1] + "." + parts[2];
  return FEOK;
}

int16_t FS_NAME_RESOLVE(const char* name, int16_t length, FS_NAME& out) {
  if (name == nullptr || length <= 0) return FEBADNAME;
  return FS_NAME_RESOLVE(std::string(name, static_cast<size_t>(length)), out);
}

std::string FS_ATTR_PATH(const FS_NAME& n) { return n.dir + "/." + n.file + ".attr"; }
