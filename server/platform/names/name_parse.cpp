// Parsing and formatting of external names, the process defaults.
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/base/errors.h"
#include "platform/io/define.h"
#include "platform/names/name_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

namespace names_detail {

namespace {

// Reads external name text into NAME_PARTS, writes it back, and keeps the process-wide defaults
// that complete partial names. PARSE_NAME runs parse_at over a Cursor; the readers take one piece
// at a time, move the cursor past it and check the character that follows. FORMAT_NAME rebuilds
// text from the pieces marked present. APPLY_DEFAULTS fills missing pieces from a given text or
// from PLAT_DEFAULTS_GET, which loads the shared value on first use under a mutex. Defaults text
// is itself read by PARSE_NAME, so both follow one grammar.
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
bool is_wild(char c) { return c == '*' || c == '?'; }
// Characters that belong to a name; any other character ends a scan.
bool is_name_char(char c) { return is_alnum(c) || is_wild(c) || c == '.' || c == '#' || c == '$' || c == '\\' || c == ':'; }

// peek gives a null character at the end, which matches none of the characters tested for, so
// callers may peek without an end check.
struct Cursor {
  std::string_view s;
  size_t pos = 0;
  bool at_end() const { return pos >= s.size(); }
  char peek() const { return at_end() ? '\0' : s[pos]; }
};

// An identifier of 1..max letters and digits (and wild cards when allowed);
// first_letter: the first character must be a letter (or a wild card).
// Returns 0 or 13; the text goes to out.
int16_t read_ident(Cursor& c, size_t max, bool first_letter, bool patterns, std::string& out, bool& wild) {
  // The whole run is taken before its length is checked, so nine letters with max 8 fail instead
  // of being split. wild is set but not cleared, which lets a caller collect it over several
  // identifiers.
  size_t start = c.pos;
  while (!c.at_end() && (is_alnum(c.peek()) || is_wild(c.peek()))) {
    if (is_wild(c.peek())) {
      if (!patterns) return FEBADNAME;
      wild = true;
    }
    ++c.pos;
  }
  size_t n = c.pos - start;
  if (n == 0 || n > max) return FEBADNAME;
  char f = c.s[start];
  if (first_letter && !is_alpha(f) && !is_wild(f)) return FEBADNAME;
  out = UPPER(c.s.substr(start, n));
  return FEOK;
}

int16_t read_digits(Cursor& c, size_t max, std::string& out) {
  size_t start = c.pos;
  while (!c.at_end() && is_digit(c.peek())) ++c.pos;
  size_t n = c.pos - start;
  if (n == 0 || n > max) return FEBADNAME;
  out = std::string(c.s.substr(start, n));
  return FEOK;
}

// After a piece: the next character is '.', the end, or a character that
// cannot be part of a name.
bool piece_ends_well(const Cursor& c) {
  if (c.at_end()) return true;
  char ch = c.peek();
  // A dot is left for the caller to take. In "$DATA,X" the comma ends the name, but "$DATA$X" is
  // an error.
  return ch == '.' || !is_name_char(ch);
}

// Expects the cursor on '$'. "$:2:300:5" sets unnamed, cpu "2", pin "300" and seq "5"; "$KAVO:12"
// sets name0 "$KAVO" and seq "12".
int16_t read_level0(Cursor& c, bool patterns, NAME_PARTS& p) {
  ++c.pos;  // '$'
  bool wild = false;
  if (c.peek() == ':') {
    ++c.pos;
    p.unnamed = true;
    if (read_digits(c, 2, p.cpu) != FEOK) return FEBADNAME;
    if (c.peek() != ':') return FEBADNAME;
    ++c.pos;
    if (read_digits(c, 5, p.pin) != FEOK) return FEBADNAME;
    // read_digits has limited the texts to 2 and 5 digits, so neither conversion can overflow.
    if (std::stoi(p.cpu) > 15 || std::stol(p.pin) > 65535) return FEBADNAME;
    if (c.peek() == ':') {
      ++c.pos;
      if (read_digits(c, 10, p.seq) != FEOK) return FEBADNAME;
    }
  } else {
    std::string id;
    if (read_ident(c, 6, true, patterns, id, wild) != FEOK) return FEBADNAME;
    p.name0 = "$" + id;
    if (c.peek() == ':') {
      // With a sequence number the name has at most five characters after '$' and no wild card;
      // without one, six are allowed.
      if (wild || id.size() > 5) return FEBADNAME;
      ++c.pos;
      if (read_digits(c, 10, p.seq) != FEOK) return FEBADNAME;
    }
  }
  if (!piece_ends_well(c)) return FEBADNAME;
  p.pattern = p.pattern || wild;
  // piece[1] is composed from the details so that the two views of level 0 agree. Code that
  // changes a detail later has to rebuild it, as FILENAME_EDIT_ does for subparts.
  p.piece[1] = LEVEL0_TEXT(p);
  p.has[1] = true;
  return FEOK;
}

// Level 1 (qualifier allowed) or level 2.
int16_t read_upper_level(Cursor& c, int idx, bool patterns, NAME_PARTS& p) {
  bool wild = false;
  std::string id;
  if (idx == 2 && c.peek() == '#') {
    ++c.pos;
    // A qualifier may begin with a digit and has up to seven characters, eight with its '#'.
    if (read_ident(c, 7, false, patterns, id, wild) != FEOK) return FEBADNAME;
    id = "#" + id;
  } else {
    if (idx == 2 && p.process_descriptor()) return FEBADNAME;  // a process takes qualifiers only
    if (read_ident(c, 8, true, patterns, id, wild) != FEOK) return FEBADNAME;
  }
  if (!piece_ends_well(c)) return FEBADNAME;
  p.pattern = p.pattern || wild;
  p.piece[idx] = id;
  p.has[idx] = true;
  return FEOK;
}

int16_t parse_at(Cursor& c, int flags, NAME_PARTS& p) {
  bool patterns = (flags & PARSE_PATTERNS) != 0;
  bool wild = false;
  if (c.peek() == '\\') {
    ++c.pos;
    std::string id;
    if (read_ident(c, 7, true, patterns, id, wild) != FEOK) return FEBADNAME;
    if (!piece_ends_well(c)) return FEBADNAME;
    p.piece[0] = "\\" + id;
    p.has[0] = true;
    p.pattern = wild;
    if (c.peek() != '.') return FEOK;  // a node alone
    ++c.pos;
    // After a node the name must go on with level 0, so a partial name cannot carry a node.
    if (c.peek() != '$') return FEBADNAME;
  }
  if (c.peek() == '$') {
    if (read_level0(c, patterns, p) != FEOK) return FEBADNAME;
    // The dot is taken before the piece is read, so a trailing one as in "$DATA." fails on an
    // empty identifier.
    for (int idx = 2; idx <= 3 && c.peek() == '.'; ++idx) {
      ++c.pos;
      if (read_upper_level(c, idx, patterns, p) != FEOK) return FEBADNAME;
    }
    if (c.peek() == '.') return FEBADNAME;  // more than three levels
    return FEOK;
  }
  // A partial name: one or two identifiers, right-aligned at the file level
  // (a single one at the subvolume level when asked).
  if (!(is_alpha(c.peek()) || (patterns && is_wild(c.peek())))) return FEBADNAME;
  std::string a, b;
  if (read_ident(c, 8, true, patterns, a, wild) != FEOK || !piece_ends_well(c)) return FEBADNAME;
  if (c.peek() == '.') {
    ++c.pos;
    if (read_ident(c, 8, true, patterns, b, wild) != FEOK || !piece_ends_well(c)) return FEBADNAME;
    if (c.peek() == '.') return FEBADNAME;
    p.piece[2] = a;
    p.piece[3] = b;
    p.has[2] = p.has[3] = true;
  } else if (flags & PARSE_SUBVOL) {
    // PARSE_SUBVOL matters just for a single identifier: "A" goes to piece[2] instead of piece[3],
    // while "A.B" fills both either way.
    p.piece[2] = a;
    p.has[2] = true;
  } else {
    p.piece[3] = a;
    p.has[3] = true;
  }
  // Both identifiers were read with the same flag, so a wild card in either one marks the name as
  // a pattern.
  p.pattern = wild;
  return FEOK;
}

}  // namespace

std::string UPPER(std::string_view s) {
  std::string r(s);
  for (char& ch : r)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return r;
}

// out is cleared on failure, so a caller does not see half-read parts.
int16_t PARSE_NAME(std::string_view text, int flags, NAME_PARTS& out) {
  out = NAME_PARTS{};
  if (flags & PARSE_WHOLE)
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (text.empty()) return FEBADNAME;
  Cursor c{text, 0};
  int16_t err = parse_at(c, flags, out);
  if (err != FEOK) {
    out = NAME_PARTS{};
    return err;
  }
  // Without PARSE_WHOLE the text after the name is left to the caller, who finds it through count.
  if ((flags & PARSE_WHOLE) && !c.at_end()) {
    out = NAME_PARTS{};
    return FEBADNAME;
  }
  if (c.pos > static_cast<size_t>(FILENAME_MAXLEN)) {
    out = NAME_PARTS{};
    return FEBOUNDSERR;
  }
  out.count = static_cast<int16_t>(c.pos);
  return FEOK;
}

std::string LEVEL0_TEXT(const NAME_PARTS& p) {
  std::string s = p.unnamed ? "$:" + p.cpu + ":" + p.pin : p.name0;
  if (!p.seq.empty()) s += ":" + p.seq;
  return s;
}

std::string FORMAT_NAME(const NAME_PARTS& p) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    // has decides whether a piece is present, and a missing piece leaves no empty place between
    // dots.
    if (!p.has[i]) continue;
    if (!s.empty()) s += '.';
    s += p.piece[i];
  }
  return s;
}

std::string OWN_NODE() { return NODE_CURRENT().node_name; }

bool IS_OWN_NODE(const std::string& node) { return node.empty() || UPPER(node) == OWN_NODE(); }

bool DEFAULTS_FROM_TEXT(std::string_view text, PLAT_DEFAULTS& d) {
  NAME_PARTS p;
  // PARSE_PATTERNS is not passed, so a wild card already fails the parse. d is written after the
  // checks and keeps its value when the result is false.
  if (PARSE_NAME(text, PARSE_WHOLE | PARSE_SUBVOL, p) != FEOK) return false;
  if (!p.has[1] || !p.has[2] || p.has[3] || p.process_descriptor() || p.piece[2][0] == '#' || p.pattern)
    return false;
  d.node = p.has[0] ? p.piece[0] : "";
  d.volume = p.piece[1];
  d.subvolume = p.piece[2];
  return true;
}

// A full name without a node also takes the node of the defaults, or this node if they name none.
// With "$DATA.SUB" on node "\N", "F1" becomes "\N.$DATA.SUB.F1". A node alone gains nothing.
int16_t APPLY_DEFAULTS(NAME_PARTS& p, std::string_view defaults, bool with_node) {
  PLAT_DEFAULTS d;
  if (defaults.empty())
    d = PLAT_DEFAULTS_GET();
  else if (!DEFAULTS_FROM_TEXT(defaults, d))
    return FEBADNAME;
  if (with_node && !p.has[0]) {
    p.piece[0] = d.node.empty() ? OWN_NODE() : d.node;
    p.has[0] = true;
  }
  if (p.partial()) {
    if (!p.has[2]) {
      p.piece[2] = d.subvolume;
      p.has[2] = true;
    }
    // name0 has to follow the volume, since the internal forms write name0 and not piece[1].
    p.name0 = d.volume;
    p.piece[1] = d.volume;
    p.has[1] = true;
  }
  return FEOK;
}

// No terminating null is written; out_len carries the length.
int16_t PUT_TEXT(const std::string& s, char* out, int16_t maxlen, int16_t* out_len) {
  if (out == nullptr || maxlen < 0 || s.size() > static_cast<size_t>(maxlen)) return FEBUFTOOSMALL;
  if (!s.empty()) std::memcpy(out, s.data(), s.size());
  if (out_len) *out_len = static_cast<int16_t>(s.size());
  return FEOK;
}

bool WILD_MATCH(std::string_view pat, std::string_view text) {
  // Iterative match with one back-track point for the last '*'.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  auto up = [](char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch; };
  while (t < text.size()) {
    if (p < pat.size() && (pat[p] == '?' || up(pat[p]) == up(text[t]))) {
      ++p;
      ++t;
    } else if (p < pat.size() && pat[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      // The last '*' takes one more character and matching restarts behind it. For "A*C" on "ABCC"
      // mark goes from 1 to 2 and then 3, where the final C fits.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pat.size() && pat[p] == '*') ++p;
  return p == pat.size();
}

}  // namespace names_detail

// ---------------------------------------------------------------------------
// The process defaults.

namespace {

std::mutex g_defaults_mutex;
// Empty until the first PLAT_DEFAULTS_GET or successful PLAT_DEFAULTS_SET, and again after a
// reset. Hold g_defaults_mutex to touch it.
std::optional<PLAT_DEFAULTS> g_defaults;

}  // namespace

PLAT_DEFAULTS PLAT_DEFAULTS_GET() {
  std::lock_guard<std::mutex> lock(g_defaults_mutex);
  if (!g_defaults) {
    PLAT_DEFAULTS d{"", "$SYSTEM", "SYSTEM"};
    std::string v;
    PLAT_DEFAULTS got;
    // The lookup runs with the mutex held, and std::mutex is not recursive, so PLAT_DEFINE_GET
    // must not call back into these procedures. An absent or malformed value leaves
    // "$SYSTEM.SYSTEM" with no node. The outcome is kept, so a later change of the define shows
    // only after a reset.
    if (PLAT_DEFINE_GET("=_DEFAULTS", "VOLUME", v) && names_detail::DEFAULTS_FROM_TEXT(v, got)) d = got;
    g_defaults = d;
  }
  return *g_defaults;
}

int16_t PLAT_DEFAULTS_SET(const std::string& text) {
  PLAT_DEFAULTS d;
  if (!names_detail::DEFAULTS_FROM_TEXT(text, d)) return FEBADNAME;
  // Parsing comes before the lock, and bad text leaves the old defaults in force.
  std::lock_guard<std::mutex> lock(g_defaults_mutex);
  g_defaults = d;
  return FEOK;
}

void PLAT_DEFAULTS_RESET() {
  std::lock_guard<std::mutex> lock(g_defaults_mutex);
  g_defaults.reset();
}
