// The name procedures on external names, and the nodes of the network.
#include "platform/names/names.h"

#include <string>
#include <string_view>

#include "platform/base/errors.h"
#include "platform/names/name_parts.h"
#include "platform/node/node.h"

using namespace names_detail;

namespace {

// Implements the calls that scan, complete, split, edit, match and compare external names, and
// those that map node names to numbers. The name calls parse their text into NAME_PARTS, work on
// its pieces and hand text back through PUT_TEXT. Levels run from -1 to 2 for callers and are used
// as piece indexes 0 to 3, so the index is the level plus one. Matching and comparing complete
// both names with the process defaults first, so a partial and a full spelling of one name meet on
// equal terms.
std::string_view view(const char* s, int16_t len) {
  if (s == nullptr || len <= 0) return {};
  return std::string_view(s, static_cast<size_t>(len));
}

// Levels -1..2 as indexes 0..3.
bool level_ok(int16_t level) { return level >= -1 && level <= 2; }

// True when the pieces present form a name: a node alone, a run from level 0
// (after an optional node), or a partial run that ends at level 1 or 2.
bool shape_ok(const NAME_PARTS& p) {
  if (p.node_only()) return true;
  int first = -1, last = -1;
  for (int i = 1; i < 4; ++i)
    if (p.has[i]) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return false;
  // The run may have no gap: a volume and a file without the subvolume between them is refused.
  for (int i = first; i <= last; ++i)
    if (!p.has[i]) return false;
  if (first == 1) return true;
  return !p.has[0];  // a partial name has no node
}

// Parses a whole name and completes it as FILENAME_RESOLVE_ does.
int16_t resolved(std::string_view text, NAME_PARTS& p, int flags = PARSE_PATTERNS) {
  int16_t err = PARSE_NAME(text, flags | PARSE_WHOLE, p);
  if (err != FEOK) return err;
  return APPLY_DEFAULTS(p);
}

// The level-0 piece compared for matching: without its sequence number.
std::string level0_base(const NAME_PARTS& p) { return p.unnamed ? "$:" + p.cpu + ":" + p.pin : p.name0; }

}  // namespace

// "$DATA.SUB, X" gives count 9 and level 1, as the scan stops at the comma. After a failed parse
// count is 0, while kind and entity_level are not touched.
int16_t FILENAME_SCAN_(const char* text, int16_t length, int16_t* count, int16_t* kind, int16_t* entity_level,
                       int16_t options) {
  if (options & ~(FILENAME_SCAN_PATTERNS | FILENAME_SCAN_SUBVOL)) return FEBADPARMVALUE;
  if (text == nullptr || count == nullptr) return FEMISSPARM;
  int flags = 0;
  if (options & FILENAME_SCAN_PATTERNS) flags |= PARSE_PATTERNS;
  if (options & FILENAME_SCAN_SUBVOL) flags |= PARSE_SUBVOL;
  NAME_PARTS p;
  *count = 0;
  int16_t err = PARSE_NAME(view(text, length), flags, p);
  if (err != FEOK) return err;
  *count = p.count;
  if (kind) *kind = p.pattern ? 1 : 0;
  if (entity_level) *entity_level = p.last_level();
  return FEOK;
}

// The parts hold copies of the text, so full may be the same buffer as partial.
int16_t FILENAME_RESOLVE_(const char* partial, int16_t length, char* full, int16_t maxlen, int16_t* full_length,
                          int16_t options, const char* defaults, int16_t defaults_length) {
  if (options & ~(FILENAME_RESOLVE_PATTERNS | FILENAME_RESOLVE_SUBVOL)) return FEBADPARMVALUE;
  if (partial == nullptr || full == nullptr) return FEMISSPARM;
  int flags = PARSE_PATTERNS | PARSE_WHOLE;
  if (options & FILENAME_RESOLVE_SUBVOL) flags |= PARSE_SUBVOL;
  NAME_PARTS p;
  int16_t err = PARSE_NAME(view(partial, length), flags, p);
  if (err != FEOK) return err;
  std::string_view dv = view(defaults, defaults_length);
  if (defaults != nullptr && defaults_length > 0 && dv.empty()) return FEBADNAME;
  err = APPLY_DEFAULTS(p, dv);
  if (err != FEOK) return err;
  return PUT_TEXT(FORMAT_NAME(p), full, maxlen, full_length);
}

int16_t FILENAME_DECOMPOSE_(const char* name, int16_t length, char* piece, int16_t maxlen, int16_t* piece_length,
                            int16_t level, int16_t options, int16_t subpart) {
  if (!level_ok(level) || (options & ~(FILENAME_DECOMPOSE_PREFIX | FILENAME_DECOMPOSE_NODEFAULTS)) ||
      subpart < 0 || subpart > 4 || (subpart != 0 && (level != 0 || (options & FILENAME_DECOMPOSE_PREFIX))))
    return FEBADPARMVALUE;
  if (name == nullptr || piece == nullptr) return FEMISSPARM;
  NAME_PARTS p;
  int16_t err = PARSE_NAME(view(name, length), PARSE_PATTERNS | PARSE_WHOLE, p);
  if (err != FEOK) return err;
  if (!(options & FILENAME_DECOMPOSE_NODEFAULTS)) {
    err = APPLY_DEFAULTS(p);
    if (err != FEOK) return err;
  }
  int idx = level + 1;
  std::string out;
  // A missing piece is no error: the caller gets FEOK with length 0.
  if (!p.has[idx]) {
    out.clear();
  } else if (options & FILENAME_DECOMPOSE_PREFIX) {
    // Joins the pieces from the node down to the level: level 1 of "\N.$DATA.SUB.F1" gives
    // "\N.$DATA.SUB".
    for (int i = 0; i <= idx; ++i) {
      if (!p.has[i]) continue;
      if (!out.empty()) out += '.';
      out += p.piece[i];
    }
  } else {
    switch (subpart) {
      case FILENAME_SUBPART_CPU: out = p.cpu; break;
      case FILENAME_SUBPART_PIN: out = p.pin; break;
      case FILENAME_SUBPART_SEQNO: out = p.seq; break;
      case FILENAME_SUBPART_NAME: out = p.name0; break;
      default: out = p.piece[idx]; break;
    }
  }
  return PUT_TEXT(out, piece, maxlen, piece_length);
}

// Edits name in place; length is its size on entry and the new size on success. The piece is put
// in with few checks of its own. The result is then formatted, parsed again and compared piece by
// piece, and that step catches bad characters and lengths. name is written last, so an error
// leaves it unchanged.
int16_t FILENAME_EDIT_(char* name, int16_t maxlen, int16_t* length, const char* piece, int16_t piece_length,
                       int16_t level, int16_t options, int16_t subpart) {
  if (!level_ok(level) || (options & ~(FILENAME_EDIT_PATTERNS | FILENAME_EDIT_PREFIX)) || subpart < 0 ||
      subpart > 4 || (subpart != 0 && (level != 0 || (options & FILENAME_EDIT_PREFIX))))
    return FEBADPARMVALUE;
  if (name == nullptr || length == nullptr) return FEMISSPARM;
  NAME_PARTS p;
  int16_t err = PARSE_NAME(view(name, *length), PARSE_PATTERNS | PARSE_WHOLE, p);
  if (err != FEOK) return err;
  std::string pc = UPPER(view(piece, piece_length));
  int idx = level + 1;

  if (subpart != 0) {
    if (!p.has[1]) {
      if (pc.empty()) return FEOK;  // nothing to remove
      return FEBADNAME;
    }
    switch (subpart) {
      // An empty piece removes the sequence number.
      case FILENAME_SUBPART_SEQNO: p.seq = pc; break;
      case FILENAME_SUBPART_NAME:
        if (pc.empty()) return FEBADNAME;
        // Giving a name to an unnamed process drops its CPU and PIN but keeps the sequence number.
        p.unnamed = false;
        p.cpu.clear();
        p.pin.clear();
        p.name0 = pc;
        break;
      default:
        if (!p.unnamed || pc.empty()) return FEBADNAME;
        (subpart == FILENAME_SUBPART_CPU ? p.cpu : p.pin) = pc;
        break;
    }
    // FORMAT_NAME reads piece[1] and not the details, so without this the edit would be lost.
    p.piece[1] = LEVEL0_TEXT(p);
  } else if ((options & FILENAME_EDIT_PREFIX) && !pc.empty()) {
    // The piece is a name whose last piece sits at the level.
    NAME_PARTS q;
    // At level 1 a single identifier has to be read as a subvolume, not as a file.
    int flags = PARSE_PATTERNS | PARSE_WHOLE | (level == 1 ? PARSE_SUBVOL : 0);
    if (PARSE_NAME(pc, flags, q) != FEOK) return FEBADNAME;
    if (q.partial()) {
      // Right-align its pieces at the level.
      std::string ps[2];
      int n = 0;
      for (int i = 2; i < 4; ++i)
        if (q.has[i]) ps[n++] = q.piece[i];
      // Keeps the index below from reaching the node slot or going negative. At level 0 (idx 1)
      // the two pieces of "A.B" would start at 0.
      if (idx - n + 1 < 1) return FEBADNAME;
      NAME_PARTS r;
      for (int k = 0; k < n; ++k) {
        r.piece[idx - n + 1 + k] = ps[k];
        r.has[idx - n + 1 + k] = true;
      }
      if (r.has[1]) return FEBADNAME;  // an identifier cannot be a volume
      q = r;
    } else if (q.last_level() != level) {
      return FEBADNAME;
    }
    // Levels that the prefix does not state keep what the name had. From here on piece and has
    // alone are read, so name0 and seq need no update.
    for (int i = 0; i <= idx; ++i)
      if (q.has[i]) {
        p.piece[i] = q.piece[i];
        p.has[i] = true;
      }
  } else {
    // An empty piece removes the level. Taking the subvolume out of "$DATA.SUB.F1" leaves a gap,
    // which shape_ok refuses.
    p.piece[idx] = pc;
    p.has[idx] = !pc.empty();
  }
  if (!shape_ok(p)) return FEBADNAME;
  std::string text = FORMAT_NAME(p);
  // The result must read back as the same pieces.
  NAME_PARTS check;
  // A result that is a lone subvolume needs PARSE_SUBVOL, or it would read back one level too
  // deep.
  err = PARSE_NAME(text, PARSE_PATTERNS | PARSE_WHOLE | (p.partial() && !p.has[3] ? PARSE_SUBVOL : 0), check);
  if (err != FEOK) return err;
  // Catches a piece that holds a dot: "B.C" put at level 1 of "$DATA" parses well, but as two
  // levels.
  for (int i = 0; i < 4; ++i)
    if (check.has[i] != p.has[i] || check.piece[i] != p.piece[i]) return FEBADNAME;
  if (text.size() > static_cast<size_t>(maxlen)) return FEBUFTOOSMALL;
  err = PUT_TEXT(text, name, maxlen, length);
  return err;
}

// Returns 2 for a full match, 1 when the name fits but has fewer levels than the pattern, 0 for no
// match and -1 when either text is bad. "$DATA.SUB" against "$DATA.*.*" gives 1.
int16_t FILENAME_MATCH_(const char* name, int16_t length, const char* pattern, int16_t pattern_length) {
  NAME_PARTS n, pt;
  if (name == nullptr || pattern == nullptr) return -1;
  if (resolved(view(name, length), n) != FEOK || resolved(view(pattern, pattern_length), pt) != FEOK) return -1;
  bool fewer = false;
  for (int i = 0; i < 4; ++i) {
    if (!pt.has[i]) {
      if (n.has[i]) return 0;  // the name goes deeper than the pattern
      continue;
    }
    if (!n.has[i]) {
      fewer = true;
      continue;
    }
    bool ok;
    // A named pattern without a sequence number ignores the one in the name, so "$KAVO" matches
    // "$KAVO:12".
    if (i == 1 && pt.seq.empty() && !pt.unnamed)
      ok = WILD_MATCH(pt.piece[1], level0_base(n));
    else
      ok = WILD_MATCH(pt.piece[i], n.piece[i]);
    if (!ok) return 0;
  }
  return fewer ? 1 : 2;
}

// Returns -1 for equal names, 0 for different ones, and otherwise an error code.
int16_t FILENAME_COMPARE_(const char* name1, int16_t length1, const char* name2, int16_t length2) {
  if (name1 == nullptr || name2 == nullptr) return FEMISSPARM;
  NAME_PARTS a, b;
  int16_t err = resolved(view(name1, length1), a);
  if (err == FEOK) err = resolved(view(name2, length2), b);
  if (err != FEOK) return err;
  for (int i = 0; i < 4; ++i) {
    if (a.has[i] != b.has[i]) return 0;
    if (i == 1) {
      if (level0_base(a) != level0_base(b)) return 0;
      // Sequence numbers count when both names have one, and they are compared by value, so "007"
      // equals "7". The parser allows ten digits at most, which fits the conversion.
      if (!a.seq.empty() && !b.seq.empty() && std::stoull(a.seq) != std::stoull(b.seq)) return 0;
    } else if (a.piece[i] != b.piece[i]) {
      return 0;
    }
  }
  return -1;
}

// ---------------------------------------------------------------------------
// Nodes.

int16_t NODENUMBER_TO_NODENAME_(int32_t node_number, char* name, int16_t maxlen, int16_t* length) {
  const NODE_DESC& n = NODE_CURRENT();
  // -1 stands for the current node.
  if (node_number == -1 || node_number == n.node_number) return PUT_TEXT(n.node_name, name, maxlen, length);
  for (const auto& r : n.remote_nodes)
    if (r.number == node_number) return PUT_TEXT(r.name, name, maxlen, length);
  return FENOTFOUND;
}

int16_t NODENAME_TO_NODENUMBER_(const char* name, int16_t length, int32_t* node_number) {
  if (node_number == nullptr) return FEMISSPARM;
  const NODE_DESC& n = NODE_CURRENT();
  // Case and trailing blanks do not matter, and a blank or absent name means the current node.
  std::string want = UPPER(view(name, length));
  while (!want.empty() && want.back() == ' ') want.pop_back();
  if (want.empty()) {
    *node_number = n.node_number;
    return FEOK;
  }
  // The leading backslash is optional for the caller but part of the names compared here, so
  // "node2" is looked up as "\NODE2".
  if (want[0] != '\\') want = "\\" + want;
  if (want == n.node_name) {
    *node_number = n.node_number;
    return FEOK;
  }
  for (const auto& r : n.remote_nodes)
    if (r.name == want) {
      *node_number = r.number;
      return FEOK;
    }
  // node_number keeps its old value when the name is unknown.
  return FENOTFOUND;
}

int16_t GETSYSTEMSERIALNUMBER(char* serial, int16_t maxlen, int16_t* length) {
  // The number is returned as decimal text, under the same buffer rules as a name.
  return PUT_TEXT(std::to_string(NODE_CURRENT().serial_number), serial, maxlen, length);
}
