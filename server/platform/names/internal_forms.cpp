// The internal name forms: the 12-word form of the older interfaces and of
// Measure records, and the 32-byte form.
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/names/name_parts.h"
#include "platform/names/names.h"
#include "platform/node/node.h"

using namespace names_detail;

namespace {

// Converts names between external text and two fixed layouts of 24 and 32 bytes with blank-padded
// fields. Text goes through PARSE_NAME into NAME_PARTS, and write_old or put_field lays the parts
// out. The way back reads fields with get_field, joins them with dots and parses the joined text
// again. The 24-byte layout identifies another node by number, the 32-byte one by name, so
// converting between them needs the node lookups. The public procedures build their result locally
// and copy it out after the last check, so a failure leaves the caller's buffer as it was.
std::string_view view(const char* s, int16_t len) {
  if (s == nullptr || len <= 0) return {};
  return std::string_view(s, static_cast<size_t>(len));
}

// Text longer than width is cut without notice, so callers pass pieces whose length already fits.
void put_field(uint8_t* at, size_t width, const std::string& s) {
  std::memset(at, ' ', width);
  std::memcpy(at, s.data(), std::min(width, s.size()));
}

// A blank-padded field without its trailing blanks; false when it holds a
// byte that cannot be part of a name text.
bool get_field(const uint8_t* at, size_t width, std::string& out) {
  size_t n = width;
  while (n > 0 && at[n - 1] == ' ') --n;
  out.assign(reinterpret_cast<const char*>(at), n);
  // Trailing blanks are gone by now, so a blank found here is an inner one: "AB C" fails, while an
  // all-blank field passes as empty text.
  for (char c : out)
    if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) > '~') return false;
  return true;
}

int16_t node_number_of(const std::string& node, int32_t& number) {
  return NODENAME_TO_NODENUMBER_(node.data(), static_cast<int16_t>(node.size()), &number);
}

// Writes parts (a node is optional: none or this node gives the local form).
int16_t write_old(const NAME_PARTS& p, uint8_t out[24]) {
  if (!p.has[1] || p.node_only()) return FEBADNAME;
  std::memset(out, ' ', 24);
  bool local = !p.has[0] || IS_OWN_NODE(p.piece[0]);
  int32_t number = NODE_CURRENT().node_number;
  if (!local) {
    // A pattern node has no single number that could be stored.
    if (p.piece[0].find_first_of("*?") != std::string::npos) return FEBADNAME;
    int16_t err = node_number_of(p.piece[0], number);
    if (err != FEOK) return err;
  }
  // The node number gets one byte in the remote layout. The test also covers a local name, whose
  // number comes from the current node.
  if (number < 0 || number > 255) return FEBADNAME;
  // The parser has limited CPU to 15 and PIN to 65535, so the casts fit. For "$:2:300" the third
  // word holds 300 and the fourth 0x02FF: the low byte takes a PIN up to 254 and is 255 above
  // that.
  if (p.unnamed) {
    int pin = std::stoi(p.pin), cpu = std::stoi(p.cpu);
    be_put_u16(out, 0, static_cast<uint16_t>(0x8000 | number));
    be_put_u16(out, 2, 0);
    be_put_u16(out, 4, static_cast<uint16_t>(pin));
    be_put_u16(out, 6, static_cast<uint16_t>((cpu << 8) | (pin <= 254 ? pin : 255)));
  } else if (local) {
    put_field(out, 8, p.name0);
  } else {
    // The remote form has six bytes for the name, so it is stored without its '$', which read_old
    // puts back.
    out[0] = '\\';
    out[1] = static_cast<uint8_t>(number);
    put_field(out + 2, 6, p.name0.substr(1));
  }
  if (p.has[2]) put_field(out + 8, 8, p.piece[2]);
  if (p.has[3]) put_field(out + 16, 8, p.piece[3]);
  return FEOK;
}

int16_t read_old(const uint8_t in[24], NAME_PARTS& p) {
  if ((in[0] & 0xC0) == 0x80) return FEBADNAME;  // an unnamed process: no external form
  std::string node, l0, l1, l2;
  // A process id form has the CPU,PIN word in bytes 6 and 7.
  bool pid_form = in[6] < ' ';
  // With CPU,PIN in bytes 6 and 7 the name field is two bytes shorter. A CPU of at most 15 lies
  // below the blank (32), which tells it from a name character or padding.
  if (in[0] == '$') {
    if (!get_field(in, pid_form ? 6 : 8, l0)) return FEBADNAME;
  } else if (in[0] == '\\') {
    char buf[16];
    int16_t len = 0;
    int16_t err = NODENUMBER_TO_NODENAME_(in[1], buf, sizeof buf, &len);
    if (err != FEOK) return err;
    node.assign(buf, static_cast<size_t>(len));
    if (!get_field(in + 2, pid_form ? 4 : 6, l0)) return FEBADNAME;
    l0 = "$" + l0;
  } else {
    return FEBADNAME;
  }
  if (!get_field(in + 8, 8, l1) || !get_field(in + 16, 8, l2)) return FEBADNAME;
  // A file without a subvolume would join to "$VOL.FILE" and be read as a subvolume, so it is
  // refused first.
  if (l1.empty() && !l2.empty()) return FEBADNAME;
  std::string text = node.empty() ? l0 : node + "." + l0;
  if (!l1.empty()) text += "." + l1;
  if (!l2.empty()) text += "." + l2;
  // Parsing the joined text checks what get_field does not, such as first letters and misplaced
  // characters, and fills p for the callers.
  if (PARSE_NAME(text, PARSE_PATTERNS | PARSE_WHOLE, p) != FEOK) return FEBADNAME;
  return FEOK;
}

// The defaults text of 16 bytes of volume and subvolume (12-word form).
bool old_defaults_text(const uint8_t* defaults, std::string& text) {
  uint8_t buf[24];
  std::memcpy(buf, defaults, 16);
  // The placeholder file makes read_old refuse a blank subvolume, since a file needs one above it.
  // It is dropped again below, so "$DATA" and "SUB" give "$DATA.SUB".
  put_field(buf + 16, 8, "A");
  NAME_PARTS d;
  if (read_old(buf, d) != FEOK || !d.has[2] || d.process_descriptor()) return false;
  d.has[3] = false;
  text = FORMAT_NAME(d);
  return true;
}

}  // namespace

int16_t FILENAME_TO_OLDFILENAME_(const char* name, int16_t length, uint8_t oldname[24]) {
  if (name == nullptr || oldname == nullptr) return FEMISSPARM;
  NAME_PARTS p;
  int16_t err = PARSE_NAME(view(name, length), PARSE_PATTERNS | PARSE_WHOLE, p);
  if (err != FEOK) return err;
  // A full name without a node skips the defaults and stays without one; write_old then picks the
  // local form.
  if (p.partial()) {
    err = APPLY_DEFAULTS(p);
    if (err != FEOK) return err;
  }
  uint8_t out[24];
  err = write_old(p, out);
  if (err == FEOK) std::memcpy(oldname, out, 24);
  return err;
}

int16_t OLDFILENAME_TO_FILENAME_(const uint8_t oldname[24], char* name, int16_t maxlen, int16_t* length) {
  if (oldname == nullptr || name == nullptr) return FEMISSPARM;
  NAME_PARTS p;
  int16_t err = read_old(oldname, p);
  if (err != FEOK) return err;
  return PUT_TEXT(FORMAT_NAME(p), name, maxlen, length);
}

// Returns how many characters the name took from the start of text, or 0 on failure. Other text
// may follow the name: "SUB.F1,X" gives 6.
int16_t FNAMEEXPAND(const char* text, int16_t length, uint8_t internal[24], const uint8_t* defaults) {
  if (text == nullptr || internal == nullptr) return 0;
  NAME_PARTS p;
  if (PARSE_NAME(view(text, length), PARSE_PATTERNS, p) != FEOK) return 0;
  if (p.partial()) {
    std::string dtext;
    if (defaults != nullptr && !old_defaults_text(defaults, dtext)) return 0;
    if (APPLY_DEFAULTS(p, dtext) != FEOK) return 0;
  }
  uint8_t out[24];
  if (write_old(p, out) != FEOK) return 0;
  std::memcpy(internal, out, 24);
  return p.count;
}

int16_t FNAME32EXPAND(const char* text, int16_t length, uint8_t internal[32], const uint8_t* defaults) {
  if (text == nullptr || internal == nullptr) return 0;
  NAME_PARTS p;
  if (PARSE_NAME(view(text, length), PARSE_PATTERNS, p) != FEOK || p.unnamed) return 0;
  uint8_t out[32];
  std::memset(out, ' ', 32);
  if (p.has[0]) put_field(out, 8, p.piece[0]);
  // Without a defaults argument the volume stays blank; the process defaults are not consulted.
  // FNAME32COLLAPSE turns such a result back into a partial name.
  if (p.partial()) {
    std::string vol, sub;
    if (defaults != nullptr) {
      if (!get_field(defaults, 8, vol) || !get_field(defaults + 8, 8, sub)) return 0;
      if (!vol.empty() && vol[0] != '$') return 0;
    }
    put_field(out + 8, 8, vol);
    put_field(out + 16, 8, p.has[2] ? p.piece[2] : sub);
  } else {
    put_field(out + 8, 8, p.name0);
    if (p.has[2]) put_field(out + 16, 8, p.piece[2]);
  }
  if (p.has[3]) put_field(out + 24, 8, p.piece[3]);
  std::memcpy(internal, out, 32);
  return p.count;
}

int16_t FNAME32COLLAPSE(const uint8_t internal[32], char* text, int16_t maxlen) {
  if (internal == nullptr || text == nullptr) return 0;
  std::string f[4];
  for (int i = 0; i < 4; ++i)
    if (!get_field(internal + 8 * i, 8, f[i])) return 0;
  std::string s;
  if (f[1].empty()) {
    // A node alone, or a partial name (blank defaults).
    if (!f[0].empty() && (!f[2].empty() || !f[3].empty())) return 0;
    if (f[2].empty() && f[3].empty()) {
      s = f[0];
    } else {
      // A lone subvolume would parse back as a file, so it has no text form.
      if (f[3].empty()) return 0;
      s = f[2].empty() ? f[3] : f[2] + "." + f[3];
    }
  } else {
    if (f[2].empty() && !f[3].empty()) return 0;
    s = f[0].empty() ? f[1] : f[0] + "." + f[1];
    if (!f[2].empty()) s += "." + f[2];
    if (!f[3].empty()) s += "." + f[3];
  }
  NAME_PARTS p;
  if (s.empty() || PARSE_NAME(s, PARSE_PATTERNS | PARSE_WHOLE, p) != FEOK) return 0;
  if (s.size() > static_cast<size_t>(maxlen)) return 0;
  std::memcpy(text, s.data(), s.size());
  return static_cast<int16_t>(s.size());
}

int16_t FNAMETOFNAME32(const uint8_t oldname[24], uint8_t internal[32]) {
  if (oldname == nullptr || internal == nullptr) return FEMISSPARM;
  NAME_PARTS p;
  int16_t err = read_old(oldname, p);
  if (err != FEOK) return err;
  uint8_t out[32];
  std::memset(out, ' ', 32);
  // read_old gives no node for the local form, so this node's name is filled in and the result
  // states its node either way.
  put_field(out, 8, p.has[0] ? p.piece[0] : OWN_NODE());
  put_field(out + 8, 8, p.name0);
  if (p.has[2]) put_field(out + 16, 8, p.piece[2]);
  if (p.has[3]) put_field(out + 24, 8, p.piece[3]);
  std::memcpy(internal, out, 32);
  return FEOK;
}

int16_t FNAME32TOFNAME(const uint8_t internal[32], uint8_t oldname[24]) {
  if (internal == nullptr || oldname == nullptr) return FEMISSPARM;
  char text[64];
  // Four fields of 8 bytes and three dots make at most 35 characters, which text can hold.
  int16_t n = FNAME32COLLAPSE(internal, text, sizeof text);
  if (n <= 0) return FEBADNAME;
  NAME_PARTS p;
  if (PARSE_NAME(std::string_view(text, static_cast<size_t>(n)), PARSE_PATTERNS | PARSE_WHOLE, p) != FEOK)
    return FEBADNAME;
  uint8_t out[24];
  // A blank volume collapses to a partial name and is refused here, because write_old needs level
  // 0 and no defaults are applied.
  int16_t err = write_old(p, out);
  if (err == FEOK) std::memcpy(oldname, out, 24);
  return err;
}
