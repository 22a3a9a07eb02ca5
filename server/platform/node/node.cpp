// The node description.
#include "platform/node/node.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads a node folder's node.conf into a NODE_DESC and answers questions about the one description
// the process holds. NODE_LOAD parses and checks, NODE_SET_CURRENT puts the result in the slot and
// raises the generation, and NODE_CURRENT fills an empty slot from KAVO_NODE. The lookups for
// backends, volumes, virtual disks and the release id go through NODE_CURRENT, so the first one
// asked may load the file or end the process. Node, volume and pool names are kept upper case and
// backend names lower case, and the lookups fold their argument to match. References and pointers
// into the description die when another becomes current.
std::string upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Takes the whole string or nothing: strtol stops at the first character it cannot use, so "12x"
// leaves end on 'x' and is refused. The empty string needs its own test, since strtol would give 0
// with end on the terminator. errno is cleared first because strtol sets it on overflow but does
// not reset it. On failure out keeps its old value.
bool parse_int(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

// A letter followed by letters or digits. max_len counts the part without its leading '$' or '\',
// which callers strip first: "$TOOLONGNAME" arrives as 11 characters and fails the volume limit of
// 6.
bool valid_name_part(const std::string& s, size_t max_len) {
  if (s.empty() || s.size() > max_len) return false;
  if (!std::isalpha(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A function-local static, so the slot exists however early the first caller runs, static
// initialisers of other files included.
std::unique_ptr<NODE_DESC>& current_slot() {
  static std::unique_ptr<NODE_DESC> node;
  return node;
}

// Goes up each time another description becomes the current one (what is
// kept of the current node's description is kept with it).
std::atomic<uint64_t> node_desc_generation{0};

// A BACKEND line decides when there is one; only without it does the built-in list apply. So "cpu"
// with no line is real, "tmf" with no line is not, and "BACKEND cpu sim" overrides the list.
bool node_backend_real_of(const NODE_DESC& node, const std::string& subsystem) {
  std::string s = subsystem;
  std::transform(s.begin(), s.end(), s.begin(), ::tolower);
  const auto& b = node.backends;
  auto it = b.find(s);
  if (it != b.end()) return it->second == "real";
  static const char* const linux_has[] = {"cpu", "memory", "process", "disk", "file", "net"};
  return std::find(std::begin(linux_has), std::end(linux_has), s) != std::end(linux_has);
}

}  // namespace

// Fills the local d and moves it to out only at the very end, so a failed load leaves out as it
// was. A repeated single-value keyword overwrites the earlier one, while VOLUME, VIRTUAL-DISK,
// USER and REMOTE-NODE lines add up.
int NODE_LOAD(const std::string& root, NODE_DESC& out, std::string* error) {
  NODE_DESC d;
  std::error_code ec;
  fs::path abs = fs::absolute(root, ec);
  // Normalising works on the text alone and follows no symbolic links. "/a/./b/../c/" becomes
  // "/a/c/", and the loop below drops the last slash, sparing a lone "/", so that paths can be
  // built as root + "/vol/...".
  d.root = (ec ? fs::path(root) : abs).lexically_normal().string();
  while (d.root.size() > 1 && d.root.back() == '/') d.root.pop_back();
  const std::string file = d.root + "/node.conf";
  std::ifstream in(file);
  auto fail = [&](int line, const std::string& what) {
    if (error) *error = file + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what;
    return -1;
  };
  if (!in) return fail(0, "cannot read the node description");

  std::string text;
  int lineno = 0;
  while (std::getline(in, text)) {
    ++lineno;
    auto hash = text.find('#');
    // The cut is made before the words are split and knows no quoting, so a SET value cannot
    // contain '#'.
    if (hash != std::string::npos) text.erase(hash);
    std::istringstream ls(text);
    std::vector<std::string> w;
    for (std::string t; ls >> t;) w.push_back(t);
    if (w.empty()) continue;
    const std::string key = upper(w[0]);
    // Counts the words after the keyword: need(1) wants w to hold exactly two.
    auto need = [&](size_t n) { return w.size() == n + 1; };
    long v = 0;
    if (key == "NODE-NAME") {
      if (!need(1)) return fail(lineno, "NODE-NAME takes one name");
      std::string n = upper(w[1]);
      // Words split by >> are never empty, so n[0] is there to test. A lone "\" passes that test
      // and is then refused for its empty name part.
      if (n[0] != '\\' || !valid_name_part(n.substr(1), 7)) return fail(lineno, "bad node name " + w[1]);
      d.node_name = n;
    } else if (key == "NODE-NUMBER") {
      if (!need(1) || !parse_int(w[1], 0, 254, v)) return fail(lineno, "NODE-NUMBER takes a number 0 to 254");
      d.node_number = static_cast<int32_t>(v);
    } else if (key == "SYSTEM-SERIAL") {
      if (!need(1) || !parse_int(w[1], 0, 99999999, v)) return fail(lineno, "SYSTEM-SERIAL takes a number");
      d.serial_number = static_cast<int32_t>(v);
    } else if (key == "RELEASE-ID") {
      if (!need(1)) return fail(lineno, "RELEASE-ID takes one word");
      d.release_id = w[1];
    } else if (key == "OSIMAGE") {
      if (!need(1)) return fail(lineno, "OSIMAGE takes one file name");
      d.os_image = upper(w[1]);
    } else if (key == "AUTH") {
      if (!need(1) || (upper(w[1]) != "FILE" && upper(w[1]) != "PAM")) return fail(lineno, "AUTH is FILE or PAM");
      d.auth = upper(w[1]);
    } else if (key == "VOLUME") {
      if (!need(1)) return fail(lineno, "VOLUME takes one name");
      std::string n = upper(w[1]);
      if (n[0] != '$' || !valid_name_part(n.substr(1), 6)) return fail(lineno, "bad volume name " + w[1]);
      // A volume named twice is kept once, at its first place; that is not an error.
      if (std::find(d.volumes.begin(), d.volumes.end(), n) == d.volumes.end()) d.volumes.push_back(n);
    } else if (key == "VIRTUAL-DISK") {
      // VIRTUAL-DISK $NAME POOL $VOL [$VOL ...]: a volume on a storage pool.
      if (w.size() < 4) return fail(lineno, "VIRTUAL-DISK takes a volume name, a pool name and the pool's volumes");
      NODE_VIRTUAL_DISK vd;
      vd.name = upper(w[1]);
      vd.pool = upper(w[2]);
      if (vd.name[0] != '$' || !valid_name_part(vd.name.substr(1), 6)) return fail(lineno, "bad volume name " + w[1]);
      if (!valid_name_part(vd.pool, 8)) return fail(lineno, "bad pool name " + w[2]);
      for (size_t i = 3; i < w.size(); ++i) {
        std::string n = upper(w[i]);
        if (n[0] != '$' || !valid_name_part(n.substr(1), 6)) return fail(lineno, "bad volume name " + w[i]);
        if (n == vd.name) return fail(lineno, "a virtual disk is no volume of its own pool");
        if (std::find(vd.volumes.begin(), vd.volumes.end(), n) == vd.volumes.end()) vd.volumes.push_back(n);
      }
      for (const NODE_VIRTUAL_DISK& other : d.virtual_disks)
        if (other.name == vd.name) return fail(lineno, "virtual disk " + vd.name + " declared twice");
      // The disk is entered as a volume too, so NODE_VOLUME_PATH finds it. A VOLUME line may
      // already have named it, hence the test.
      if (std::find(d.volumes.begin(), d.volumes.end(), vd.name) == d.volumes.end()) d.volumes.push_back(vd.name);
      d.virtual_disks.push_back(std::move(vd));
    } else if (key == "USER") {
      // USER GROUP.USER group-id,user-id linux-account
      if (!need(3)) return fail(lineno, "USER takes GROUP.USER, group,user numbers and a Linux account");
      NODE_USER u;
      std::string n = upper(w[1]);
      auto dot = n.find('.');
      // The split is at the first dot. In "A.B.C" the second part would be "B.C", which fails
      // because a dot is neither letter nor digit.
      if (dot == std::string::npos || !valid_name_part(n.substr(0, dot), 8) || !valid_name_part(n.substr(dot + 1), 8))
        return fail(lineno, "bad user name " + w[1]);
      u.group_name = n.substr(0, dot);
      u.user_name = n.substr(dot + 1);
      auto comma = w[2].find(',');
      long g = 0, uid = 0;
      // "100,3" splits at index 3 into 100 and 3. "1;1" has no comma and "300,1" is out of range,
      // so both are refused.
      if (comma == std::string::npos || !parse_int(w[2].substr(0, comma), 0, 255, g) ||
          !parse_int(w[2].substr(comma + 1), 0, 255, uid))
        return fail(lineno, "bad user number " + w[2]);
      u.group_id = static_cast<int16_t>(g);
      u.user_id = static_cast<int16_t>(uid);
      u.linux_user = w[3];
      d.users.push_back(u);
    } else if (key == "REMOTE-NODE") {
      // REMOTE-NODE number \NAME
      if (!need(2) || !parse_int(w[1], 0, 254, v)) return fail(lineno, "REMOTE-NODE takes a number and a name");
      std::string n = upper(w[2]);
      if (n[0] != '\\' || !valid_name_part(n.substr(1), 7)) return fail(lineno, "bad node name " + w[2]);
      d.remote_nodes.push_back({static_cast<int32_t>(v), n});
    } else if (key == "BACKEND") {
      // BACKEND subsystem real|sim
      if (!need(2)) return fail(lineno, "BACKEND takes a subsystem and real or sim");
      std::string mode = w[2];
      std::transform(mode.begin(), mode.end(), mode.begin(), ::tolower);
      if (mode != "real" && mode != "sim") return fail(lineno, "BACKEND mode is real or sim");
      std::string sub = w[1];
      std::transform(sub.begin(), sub.end(), sub.begin(), ::tolower);
      d.backends[sub] = mode;
    } else if (key == "SET") {
      if (w.size() < 3) return fail(lineno, "SET takes a key and a value");
      std::string value = w[2];
      // The words are joined by single blanks, so runs of spaces or tabs in the file shrink to
      // one. The value keeps its case; only the key is folded.
      for (size_t i = 3; i < w.size(); ++i) value += " " + w[i];
      d.settings[upper(w[1])] = value;
    } else {
      return fail(lineno, "unknown keyword " + w[0]);
    }
  }
  if (d.node_name.empty()) return fail(0, "NODE-NAME is missing");
  // $SYSTEM goes to the front only when no line named it; a $SYSTEM that was declared stays where
  // its line put it.
  if (std::find(d.volumes.begin(), d.volumes.end(), "$SYSTEM") == d.volumes.end()) d.volumes.insert(d.volumes.begin(), "$SYSTEM");
  // A pool's volumes are plain volumes of the node.
  for (const NODE_VIRTUAL_DISK& vd : d.virtual_disks)
    for (const std::string& v : vd.volumes) {
      // Checked after the last line, so a VIRTUAL-DISK line may come before the VOLUME lines it
      // relies on.
      if (std::find(d.volumes.begin(), d.volumes.end(), v) == d.volumes.end())
        return fail(0, "virtual disk " + vd.name + ": " + v + " is no volume of the node");
      // Needed besides the test above: virtual disks were added to d.volumes as well, so one used
      // inside another's pool would pass as a volume.
      for (const NODE_VIRTUAL_DISK& other : d.virtual_disks)
        if (other.name == v) return fail(0, "virtual disk " + vd.name + ": " + v + " is a virtual disk itself");
    }
  out = std::move(d);
  return 0;
}

// Loads into a fresh object first, so a bad description leaves the current one in force. The move
// then destroys the old description, and the raised generation makes the answers kept by
// NODE_BACKEND_REAL stale.
int NODE_SET_CURRENT(const std::string& root, std::string* error) {
  auto d = std::make_unique<NODE_DESC>();
  if (NODE_LOAD(root, *d, error) != 0) return -1;
  current_slot() = std::move(d);
  node_desc_generation.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

const NODE_DESC& NODE_CURRENT() {
  auto& slot = current_slot();
  if (!slot) {
    const char* root = std::getenv("KAVO_NODE");
    // An empty KAVO_NODE counts as not set.
    if (root == nullptr || *root == '\0') {
      std::fprintf(stderr, "KAVO_NODE is not set: it names the node folder\n");
      std::exit(2);
    }
    std::string err;
    if (NODE_SET_CURRENT(root, &err) != 0) {
      std::fprintf(stderr, "%s\n", err.c_str());
      std::exit(2);
    }
  }
  return *slot;
}

bool NODE_BACKEND_REAL(const std::string& subsystem) {
  // Asked for every process a search reads: the answers for the current
  // description are kept, by the subsystem's name as asked.
  struct KNOWN {
    uint64_t generation;
    std::string subsystem;
    bool real;
  };
  // One list for each thread, so it needs no lock. Names are compared as asked: "process" and
  // "Process" take two entries with the same answer.
  thread_local std::vector<KNOWN> known;
  const NODE_DESC& node = NODE_CURRENT();
  // Read after NODE_CURRENT, since a first use loads the description there and raises the
  // generation; read earlier, the number would already be out of date.
  const uint64_t generation = node_desc_generation.load(std::memory_order_relaxed);
  for (const KNOWN& k : known)
    if (k.generation == generation && k.subsystem == subsystem) return k.real;
  // Looking at the first entry is enough: the list is emptied before an entry of another
  // generation is added, so its entries share one. The limit of 16 keeps the scan short however
  // many names are asked.
  if (known.size() >= 16 || (!known.empty() && known.front().generation != generation)) known.clear();
  const bool real = node_backend_real_of(node, subsystem);
  known.push_back(KNOWN{generation, subsystem, real});
  return real;
}

// "$data" gives root + "/vol/DATA". The answer rests on the description alone; whether the folder
// exists is not looked at.
std::string NODE_VOLUME_PATH(const std::string& volume) {
  const auto& n = NODE_CURRENT();
  std::string v = upper(volume);
  if (std::find(n.volumes.begin(), n.volumes.end(), v) == n.volumes.end()) return {};
  return n.root + "/vol/" + v.substr(1);
}

// The pointer leads into the current description, so it must not be kept across NODE_SET_CURRENT.
const NODE_VIRTUAL_DISK* NODE_VIRTUAL_DISK_OF(const std::string& volume) {
  const std::string v = upper(volume);
  for (const NODE_VIRTUAL_DISK& vd : NODE_CURRENT().virtual_disks)
    if (vd.name == v) return &vd;
  return nullptr;
}

// A RELEASE-ID line wins and the file is then not opened. Otherwise the file is read anew on each
// call, and trailing white space, such as the carriage return of a CRLF line, is cut.
std::string NODE_RELEASE_ID() {
  const auto& n = NODE_CURRENT();
  if (!n.release_id.empty()) return n.release_id;
  std::ifstream in(n.root + "/vol/SYSTEM/SYS00/RLSEID");
  std::string line;
  if (in && std::getline(in, line)) {
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
  }
  return {};
}
