// Names as paths: the node-folder path of a disk file and the OSS path form.
//
// This is where text from outside becomes a path, so only a name made of
// valid identifiers on a volume the node has is ever turned into one.
#include <atomic>
#include <string>

#include "platform/base/errors.h"
#include "platform/names/name_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

using namespace names_detail;

namespace {

// Turns a disk name into a path in two ways: under the node's volume folder, or in the OSS form
// with /G and /E. Both start in disk_name, which parses the text, applies the defaults and checks
// the resolved pieces against stricter rules than the parser's. The OSS form first asks a resolver
// that can be installed at run time, held in this atomic pointer.
std::atomic<PLAT_OSS_RESOLVER> g_oss_resolver{nullptr};

bool all_of(const std::string& s, size_t from, bool (*ok)(char)) {
  // An empty tail fails, which also lets ident_ok look at s[0] afterwards.
  if (s.size() <= from) return false;
  for (size_t i = from; i < s.size(); ++i)
    if (!ok(s[i])) return false;
  return true;
}
bool up_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

bool ident_ok(const std::string& s) { return s.size() <= 8 && all_of(s, 0, up_alnum) && s[0] >= 'A' && s[0] <= 'Z'; }
// Narrower than the parser, which takes letters after '#' too: "#12" passes and "#A1" does not.
bool temp_ok(const std::string& s) { return s.size() >= 2 && s.size() <= 8 && s[0] == '#' && all_of(s, 1, digit); }
bool volume_ok(const std::string& s) {
  return s.size() >= 2 && s.size() <= 7 && s[0] == '$' && s[1] >= 'A' && s[1] <= 'Z' && all_of(s, 1, up_alnum);
}

// A whole disk name (volume, subvolume or file; a temporary file), resolved.
int16_t disk_name(const std::string& text, NAME_PARTS& p) {
  int16_t err = PARSE_NAME(text, PARSE_WHOLE, p);
  if (err != FEOK) return err;
  err = APPLY_DEFAULTS(p);
  if (err != FEOK) return err;
  // The checks come after the defaults are in, so a defaulted volume or subvolume meets the same
  // rules as a typed one.
  if (p.node_only() || p.process_descriptor() || !volume_ok(p.piece[1])) return FEBADNAME;
  if (p.has[2] && p.piece[2][0] == '#') {
    if (!temp_ok(p.piece[2]) || p.has[3]) return FEBADNAME;
  } else if (p.has[2] && !ident_ok(p.piece[2])) {
    return FEBADNAME;
  }
  if (p.has[3] && !ident_ok(p.piece[3])) return FEBADNAME;
  return FEOK;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

}  // namespace

// Nothing is converted to upper case here: "DATA1" is valid and "data1" is not.
bool PLAT_NAME_IDENTIFIER_VALID(const std::string& text, bool temporary) {
  return ident_ok(text) || (temporary && temp_ok(text));
}

int16_t PLAT_NAME_TO_PATH(const std::string& name, std::string& path) {
  NAME_PARTS p;
  int16_t err = disk_name(name, p);
  if (err != FEOK) return err;
  if (!IS_OWN_NODE(p.piece[0])) return FENOTFOUND;
  std::string vol = NODE_VOLUME_PATH(p.piece[1]);
  if (vol.empty()) return FENOSUCHDEV;
  std::string out = vol;
  // Pieces keep their upper case, so "$DATA.SUB.F1" adds "/SUB/F1" to the volume's folder.
  for (int i = 2; i < 4; ++i)
    if (p.has[i]) out += "/" + p.piece[i];
  path = out;
  return FEOK;
}

void PLAT_OSS_RESOLVER_SET(PLAT_OSS_RESOLVER fn) { g_oss_resolver.store(fn); }

int16_t FILENAME_TO_PATHNAME_(const char* name, int16_t length, char* path, int16_t maxlen, int16_t* path_length) {
  if (name == nullptr || path == nullptr) return FEMISSPARM;
  std::string text = length > 0 ? std::string(name, static_cast<size_t>(length)) : std::string();
  NAME_PARTS p;
  int16_t err = disk_name(text, p);
  if (err != FEOK) return err;
  if (p.has[2] && p.piece[2][0] == '#') return FEBADNAME;  // temporary files have no path
  std::string full = FORMAT_NAME(p);
  // Loaded once, so the pointer tested is the one called even if it is replaced meanwhile. A
  // resolver that does not return FEOK leads to the path built below.
  if (PLAT_OSS_RESOLVER fn = g_oss_resolver.load()) {
    std::string oss;
    if (fn(full, oss) == FEOK) return PUT_TEXT(oss, path, maxlen, path_length);
  }
  std::string out;
  if (IS_OWN_NODE(p.piece[0])) {
    if (NODE_VOLUME_PATH(p.piece[1]).empty()) return FENOSUCHDEV;
  } else {
    // The volume of another node is not looked up. "\N2.$DATA.SUB.F1" gives "/E/n2/G/data/sub/f1";
    // a local name starts at "/G".
    out = "/E/" + lower(p.piece[0].substr(1));
  }
  out += "/G/" + lower(p.piece[1].substr(1));
  for (int i = 2; i < 4; ++i)
    if (p.has[i]) out += "/" + lower(p.piece[i]);
  return PUT_TEXT(out, path, maxlen, path_length);
}
