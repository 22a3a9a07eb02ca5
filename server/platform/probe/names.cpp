// kavo-probe names: the file and process name procedures from the shell.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/names/names.h"
#include "platform/probe/probe.h"

namespace {

// Runs one name procedure per call, chosen by the first argument, and prints its result or its
// error number. cmd_names tests the operation word in a chain of ifs; need() checks the argument
// count, num() reads optional numbers, and most results land in the shared buffer out with their
// length in olen. Text from that buffer is printed by its length, not up to a NUL. The exit code
// is 0 for a result, 1 for a procedure error and 2 for wrong usage.
const char* kUsage =
    "OP ARGS...   file and process names:\n"
    "      scan TEXT [OPTIONS]                 length, kind (1 pattern), entity level\n"
    "      resolve NAME [OPTIONS] [DEFAULTS]   full name (options 2: subvolume)\n"
    "      decompose NAME LEVEL [OPTIONS] [SUBPART]\n"
    "      edit NAME PIECE LEVEL [OPTIONS] [SUBPART]   ('' removes the piece)\n"
    "      match NAME PATTERN                  2 full, 1 partial, 0 none, -1 invalid\n"
    "      compare NAME1 NAME2                 -1 same, 0 different, or an error\n"
    "      old NAME | oldback HEX48            the 12-word internal form and back\n"
    "      expand TEXT | expand32 TEXT         FNAMEEXPAND / FNAME32EXPAND (and collapse)\n"
    "      path NAME                           the node-folder path of a disk name\n"
    "      oss NAME                            the OSS path form\n"
    "      node [NUMBER|\\NAME] | serial | defaults [TEXT]";

// Base 0 lets the user write 0x10 for 16, and also makes 010 mean 8. A missing argument gives
// dflt, while text that does not start with a number gives 0.
int16_t num(const std::vector<std::string>& a, size_t i, int16_t dflt) {
  return a.size() > i ? static_cast<int16_t>(std::strtol(a[i].c_str(), nullptr, 0)) : dflt;
}

int16_t len(const std::string& s) { return static_cast<int16_t>(s.size()); }

// Returns the exit code, so a caller can report an error and leave in one statement.
int fail(int16_t e) {
  std::printf("error %d\n", e);
  return 1;
}

// Two digits for each byte, so a 24-byte name gives the 48 digits that oldback accepts.
std::string hex(const uint8_t* b, size_t n) {
  std::string s;
  char h[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(h, sizeof h, "%02X", b[i]);
    s += h;
  }
  return s;
}

// Bytes outside printable ASCII become dots, which keeps one character per byte, so a position in
// the text is also the byte's offset.
std::string shown(const uint8_t* b, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (b[i] >= ' ' && b[i] <= '~') ? static_cast<char>(b[i]) : '.';
  return s;
}

int cmd_names(const std::vector<std::string>& a) {
  if (a.empty()) {
    std::fprintf(stderr, "usage: kavo-probe names %s\n", kUsage);
    return 2;
  }
  const std::string& op = a[0];
  // n counts the arguments after the operation word, hence n + 1. When it returns false the
  // message is already out, and control falls through the remaining tests to the end of cmd_names.
  auto need = [&](size_t n) {
    if (a.size() >= n + 1) return true;
    std::fprintf(stderr, "names %s: missing arguments\n", op.c_str());
    return false;
  };
  char out[1100];
  int16_t olen = 0;
  if (op == "scan" && need(1)) {
    int16_t count = 0, kind = 0, level = 0;
    int16_t e = FILENAME_SCAN_(a[1].data(), len(a[1]), &count, &kind, &level, num(a, 2, 0));
    if (e) return fail(e);
    std::printf("length %d kind %d level %d: %.*s\n", count, kind, level, count, a[1].c_str());
    return 0;
  }
  if (op == "resolve" && need(1)) {
    std::string d = a.size() > 3 ? a[3] : "";
    // Absent or empty DEFAULTS are passed as a null pointer with length 0.
    int16_t e = FILENAME_RESOLVE_(a[1].data(), len(a[1]), out, sizeof out, &olen, num(a, 2, 0),
                                  d.empty() ? nullptr : d.data(), len(d));
    if (e) return fail(e);
    std::printf("%.*s\n", olen, out);
    return 0;
  }
  if (op == "decompose" && need(2)) {
    int16_t e = FILENAME_DECOMPOSE_(a[1].data(), len(a[1]), out, sizeof out, &olen, num(a, 2, 0), num(a, 3, 0),
                                    num(a, 4, 0));
    if (e) return fail(e);
    std::printf("'%.*s'\n", olen, out);
    return 0;
  }
  if (op == "edit" && need(3)) {
    // FILENAME_EDIT_ works in place, so the name is first copied into out. At most 64 bytes are
    // taken, the same limit the call gets, and olen goes in as the current length and comes back
    // as the new one.
    std::memcpy(out, a[1].data(), std::min<size_t>(a[1].size(), 64));
    olen = static_cast<int16_t>(std::min<size_t>(a[1].size(), 64));
    int16_t e = FILENAME_EDIT_(out, 64, &olen, a[2].data(), len(a[2]), num(a, 3, 0), num(a, 4, 0), num(a, 5, 0));
    if (e) return fail(e);
    std::printf("%.*s\n", olen, out);
    return 0;
  }
  if (op == "match" && need(2)) {
    // The result is printed as it comes, negative values included, and the exit code stays 0; a
    // script has to read the output.
    std::printf("%d\n", FILENAME_MATCH_(a[1].data(), len(a[1]), a[2].data(), len(a[2])));
    return 0;
  }
  if (op == "compare" && need(2)) {
    std::printf("%d\n", FILENAME_COMPARE_(a[1].data(), len(a[1]), a[2].data(), len(a[2])));
    return 0;
  }
  if (op == "old" && need(1)) {
    uint8_t old[24];
    int16_t e = FILENAME_TO_OLDFILENAME_(a[1].data(), len(a[1]), old);
    if (e) return fail(e);
    std::printf("%s  \"%s\"\n", hex(old, 24).c_str(), shown(old, 24).c_str());
    // The way back is only a check on the first conversion, so an error here is printed but does
    // not change the exit code.
    e = OLDFILENAME_TO_FILENAME_(old, out, sizeof out, &olen);
    if (e) std::printf("back: error %d\n", e);
    else std::printf("back: %.*s\n", olen, out);
    return 0;
  }
  if (op == "oldback" && need(1)) {
    if (a[1].size() != 48) {
      std::fprintf(stderr, "names oldback: give 48 hex digits\n");
      return 2;
    }
    uint8_t old[24];
    // Digits 2*i and 2*i + 1 make byte i: a leading "24" gives byte 0 the value 0x24, the
    // character $.
    for (int i = 0; i < 24; ++i) old[i] = static_cast<uint8_t>(std::strtol(a[1].substr(2 * i, 2).c_str(), nullptr, 16));
    int16_t e = OLDFILENAME_TO_FILENAME_(old, out, sizeof out, &olen);
    if (e) return fail(e);
    std::printf("%.*s\n", olen, out);
    return 0;
  }
  if (op == "expand" && need(1)) {
    uint8_t in[24];
    int16_t n = FNAMEEXPAND(a[1].data(), len(a[1]), in);
    // This call returns a length, with 0 for failure, and no error number, so a fixed 13 is
    // reported. expand32 does the same.
    if (n == 0) return fail(13);
    std::printf("length %d: %s  \"%s\"\n", n, hex(in, 24).c_str(), shown(in, 24).c_str());
    return 0;
  }
  if (op == "expand32" && need(1)) {
    uint8_t in[32];
    int16_t n = FNAME32EXPAND(a[1].data(), len(a[1]), in);
    if (n == 0) return fail(13);
    std::printf("length %d: \"%s\"\n", n, shown(in, 32).c_str());
    int16_t m = FNAME32COLLAPSE(in, out, sizeof out);
    std::printf("collapse: %.*s\n", m, out);
    return 0;
  }
  if (op == "path" && need(1)) {
    std::string p;
    int16_t e = PLAT_NAME_TO_PATH(a[1], p);
    if (e) return fail(e);
    std::printf("%s\n", p.c_str());
    return 0;
  }
  if (op == "oss" && need(1)) {
    int16_t e = FILENAME_TO_PATHNAME_(a[1].data(), len(a[1]), out, sizeof out, &olen);
    if (e) return fail(e);
    std::printf("%.*s\n", olen, out);
    return 0;
  }
  if (op == "node") {
    // A leading backslash marks a node name to turn into a number. Other text is read as a number
    // to turn into a name, and with no argument -1 is passed.
    if (a.size() > 1 && !a[1].empty() && a[1][0] == '\\') {
      int32_t n = 0;
      int16_t e = NODENAME_TO_NODENUMBER_(a[1].data(), len(a[1]), &n);
      if (e) return fail(e);
      std::printf("%d\n", n);
      return 0;
    }
    int16_t e = NODENUMBER_TO_NODENAME_(a.size() > 1 ? std::atoi(a[1].c_str()) : -1, out, sizeof out, &olen);
    if (e) return fail(e);
    std::printf("%.*s\n", olen, out);
    return 0;
  }
  if (op == "serial") {
    int16_t e = GETSYSTEMSERIALNUMBER(out, sizeof out, &olen);
    if (e) return fail(e);
    std::printf("%.*s\n", olen, out);
    return 0;
  }
  if (op == "defaults") {
    // With an argument the defaults are set first, so the line printed below shows the values in
    // force after the change.
    if (a.size() > 1) {
      int16_t e = PLAT_DEFAULTS_SET(a[1]);
      if (e) return fail(e);
    }
    PLAT_DEFAULTS d = PLAT_DEFAULTS_GET();
    // The first dot belongs to the node: without a node the output is volume.subvolume, with one
    // it is node.volume.subvolume.
    std::printf("%s%s%s.%s\n", d.node.c_str(), d.node.empty() ? "" : ".", d.volume.c_str(), d.subvolume.c_str());
    return 0;
  }
  // Control gets here with an unknown operation, or with a known one that need() refused. The
  // second has had its message, so the usage is printed only for the first. Each operation that
  // calls need() must be in this list, or both texts would appear.
  if (op != "scan" && op != "resolve" && op != "decompose" && op != "edit" && op != "match" && op != "compare" &&
      op != "old" && op != "oldback" && op != "expand" && op != "expand32" && op != "path" && op != "oss")
    std::fprintf(stderr, "usage: kavo-probe names %s\n", kUsage);
  return 2;
}

PROBE_COMMAND reg("names", kUsage, cmd_names);

}  // namespace
