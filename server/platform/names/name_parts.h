// The parsed form of a name, shared by the name procedures of this area.
// Not for use outside platform/names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/names/names.h"

namespace names_detail {

// Index 0 is the node (level -1), 1..3 are levels 0..2. Every text is upper case.
struct NAME_PARTS {
  std::string piece[4];
  bool has[4] = {false, false, false, false};
  // Level 0 in detail.
  bool unnamed = false;  // "$:cpu:pin[:seq]"
  std::string name0;     // "$KAVO" ("" for an unnamed process)
  std::string cpu, pin, seq;
  bool pattern = false;  // some piece holds '*' or '?'
  int16_t count = 0;     // characters taken from the text

  bool node_only() const { return has[0] && !has[1] && !has[2] && !has[3]; }
  bool partial() const { return !has[1] && (has[2] || has[3]); }
  // A named or unnamed process descriptor (sequence number or CPU,PIN).
  bool process_descriptor() const { return unnamed || !seq.empty(); }
  int16_t last_level() const {
    for (int i = 3; i >= 0; --i)
      if (has[i]) return static_cast<int16_t>(i - 1);
    return -2;
  }
};

constexpr int PARSE_PATTERNS = 1;
constexpr int PARSE_SUBVOL = 2;
constexpr int PARSE_WHOLE = 4;  // the whole text (less trailing blanks) must be one name

// Parses a name at the start of the text. Returns 0, 13 or 22.
int16_t PARSE_NAME(std::string_view text, int flags, NAME_PARTS& out);

// The level-0 piece from its details.
std::string LEVEL0_TEXT(const NAME_PARTS& p);

// The process-defaults form "[\NODE.]$VOL.SUBVOL"; false when the text is not one.
bool DEFAULTS_FROM_TEXT(std::string_view text, PLAT_DEFAULTS& d);

// The external text of the parts present, joined with '.'.
std::string FORMAT_NAME(const NAME_PARTS& p);

// Fills the missing node and, for a partial name, the missing leading
// pieces from the defaults text ("[\NODE.]$VOL.SUBVOL"; empty: the process
// defaults). Returns 0 or 13 for a bad defaults text.
int16_t APPLY_DEFAULTS(NAME_PARTS& p, std::string_view defaults = {}, bool with_node = true);

// This node's name ("\NAME").
std::string OWN_NODE();
bool IS_OWN_NODE(const std::string& node);  // also true for ""

// Copies a text to a caller's buffer: 563 when it does not fit (nothing written).
int16_t PUT_TEXT(const std::string& s, char* out, int16_t maxlen, int16_t* out_len);

std::string UPPER(std::string_view s);

// '*' and '?' matching, not case sensitive.
bool WILD_MATCH(std::string_view pattern, std::string_view text);

}  // namespace names_detail
