// kavo-ksfile: create, dump and check key-sequenced files of a node.
//
//   kavo-ksfile [--node DIR] create NAME KEYOFFSET KEYLENGTH RECORDLENGTH [PRIMARY SECONDARY MAXEXTENTS]
//               [--altkey SPEC,OFFSET,LENGTH,FILE[,null=N][,unique][,noupdate][,insertion]]...
//               [--altkey-file NAME]... [--partition NAME,HEXKEY]...
//   kavo-ksfile [--node DIR] info NAME
//   kavo-ksfile [--node DIR] dump NAME [--key HEX] [--generic N] [--limit N]
//   kavo-ksfile [--node DIR] check NAME
//   kavo-ksfile [--node DIR] put NAME HEXRECORD
//
// NAME is a disk file name ($DATA.HIST.HST01DB). The node is --node or
// KAVO_NODE. Exit status 0 on success, 1 on a file-system error, 2 on a
// usage error.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/disk.h"
#include "platform/files/fileinfo.h"
#include "platform/files/fsname.h"
#include "platform/files/keyseq.h"
#include "platform/node/node.h"

namespace {

// Returns 2, the exit status of a usage error, so that main can end with "return usage()".
int usage() {
  std::fprintf(stderr,
               "usage: kavo-ksfile [--node DIR] create NAME KEYOFFSET KEYLENGTH RECORDLENGTH [PRIMARY SECONDARY MAXEXT]\n"
               "           [--altkey SPEC,OFFSET,LENGTH,FILE[,null=N][,unique][,noupdate][,insertion]]...\n"
               "           [--altkey-file NAME]... [--partition NAME,HEXKEY]...\n"
               "       kavo-ksfile [--node DIR] info NAME\n"
               "       kavo-ksfile [--node DIR] dump NAME [--key HEX] [--generic N] [--limit N]\n"
               "       kavo-ksfile [--node DIR] check NAME\n"
               "       kavo-ksfile [--node DIR] put NAME HEXRECORD\n");
  return 2;
}

// Reports a file-system error and returns 1, the exit status that goes with it; what names the
// step that failed, such as "open" or "position".
int fail(const char* what, int16_t e) {
  std::fprintf(stderr, "kavo-ksfile: %s: file-system error %d\n", what, e);
  return 1;
}

// Accepts a decimal number only if it takes up the whole string. v is written even when the result
// is false, so a caller must not use it then.
bool parse_int(const std::string& s, long& v) {
  char* end = nullptr;
  // strtol reports a value out of range only through errno and never clears it, so an older error
  // would make a good number fail.
  errno = 0;
  v = std::strtol(s.c_str(), &end, 10);
  // The empty string needs its own test: strtol stops at once on the terminating zero, which would
  // otherwise look like a complete number.
  return !s.empty() && *end == '\0' && errno == 0;
}

// Turns pairs of hex digits into bytes: "4B30" becomes the two bytes "K0". An odd number of digits
// is refused, and an empty string gives an empty result and true. After a bad digit, out holds the
// bytes converted so far.
bool parse_hex(const std::string& s, std::string& out) {
  if (s.size() % 2) return false;
  out.clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    // Both digits are tested before stoi sees them, since stoi throws on "zz" and would take "1z"
    // as 1. The casts are needed because isxdigit is undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(s[i])) || !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
      return false;
    out.push_back(static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16)));
  }
  return true;
}

// Prints one record as its key bytes, then as lines of 16 bytes in hex and text. The key is cut at
// n, so a record shorter than offset plus length is not read past its end.
void dump_record(long index, const char* r, int32_t n, int16_t key_offset, int16_t key_length) {
  std::printf("record %ld, %d bytes, key", index, n);
  for (int i = key_offset; i < key_offset + key_length && i < n; ++i)
    std::printf(" %02x", static_cast<unsigned char>(r[i]));
  std::printf("\n");
  for (int32_t off = 0; off < n; off += 16) {
    std::printf("  %05d ", off);
    // Runs to 16 even on a short last line, and blanks of the same width keep the text column
    // aligned. A record of 20 bytes has 4 hex values and 12 blanks on its second line.
    for (int32_t i = off; i < off + 16; ++i) {
      if (i < n)
        std::printf(" %02x", static_cast<unsigned char>(r[i]));
      else
        std::printf("   ");
    }
    std::printf("  ");
    for (int32_t i = off; i < off + 16 && i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(r[i]);
      std::putchar(c >= 32 && c < 127 ? c : '.');
    }
    std::printf("\n");
  }
}

// Keeps empty fields, so positions stay fixed: "a,,b" gives three fields and "a," gives two. The
// result has at least one field, even for an empty string.
std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t c = s.find(',', at);
    out.push_back(s.substr(at, c == std::string::npos ? std::string::npos : c - at));
    if (c == std::string::npos) return out;
    at = c + 1;
  }
}

// SPEC is two characters (or one, then a blank), FILE the index of an
// --altkey-file in the order given.
bool parse_altkey(const std::string& s, FS_ALTKEY& k) {
  // The first four fields are required and positional; options follow in any order. On false, k
  // may be partly filled and is to be dropped.
  auto f = split_commas(s);
  if (f.size() < 4 || f[0].empty() || f[0].size() > 2) return false;
  std::string spec = f[0].size() == 1 ? f[0] + " " : f[0];
  // Packs the two characters with the first in the high byte: "K" is padded to "K " and becomes
  // 0x4B20, 19232. The unsigned casts stop a character above 127 from spreading its sign bit over
  // the other byte.
  k.specifier = static_cast<int16_t>((static_cast<unsigned char>(spec[0]) << 8) | static_cast<unsigned char>(spec[1]));
  long v[3];
  // The upper limit is that of int16_t, so the narrowing casts below lose nothing. Whether file
  // points at a given --altkey-file is not checked here.
  for (int i = 0; i < 3; ++i)
    if (!parse_int(f[static_cast<size_t>(i) + 1], v[i]) || v[i] < 0 || v[i] > 32767) return false;
  k.offset = static_cast<int32_t>(v[0]);
  k.length = static_cast<int16_t>(v[1]);
  k.file = static_cast<int16_t>(v[2]);
  for (size_t i = 4; i < f.size(); ++i) {
    long nv = 0;
    // A null value must fit one byte. "null=300" fails this test, matches none of the other
    // options and so ends in the final else as an error.
    if (f[i].rfind("null=", 0) == 0 && parse_int(f[i].substr(5), nv) && nv >= 0 && nv <= 255) {
      k.null_defined = true;
      k.null_value = static_cast<int16_t>(nv);
    } else if (f[i] == "unique") {
      k.unique = true;
    } else if (f[i] == "noupdate") {
      k.no_auto_update = true;
    } else if (f[i] == "insertion") {
      k.insertion_order = true;
    } else {
      return false;
    }
  }
  return true;
}

// Resolves the name, opens the file just long enough to copy its metadata into m, and returns 0 or
// the first error. m is meaningful only when the result is 0.
int16_t meta_of(const std::string& name, KS_META& m) {
  FS_NAME n;
  if (int16_t e = FS_NAME_RESOLVE(name, n)) return e;
  KS_FILE* k = nullptr;
  if (int16_t e = KS_OPEN(n.path, true, &k)) return e;
  // The result is kept so that the file is closed whether or not the metadata could be read.
  int16_t e = KS_GET_META(k, m);
  KS_CLOSE(k);
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string node;
  // --node is recognised only as the first argument and takes precedence over KAVO_NODE. Both
  // words are removed, so the command is args[0] and the file name args[1] in either case.
  if (args.size() >= 2 && args[0] == "--node") {
    node = args[1];
    args.erase(args.begin(), args.begin() + 2);
  } else if (const char* e = std::getenv("KAVO_NODE")) {
    node = e;
  }
  if (args.size() < 2) return usage();
  if (node.empty()) {
    std::fprintf(stderr, "kavo-ksfile: no node (--node DIR or KAVO_NODE)\n");
    return 2;
  }
  std::string err;
  // Has to come before the commands, which work on file names of the current node.
  if (NODE_SET_CURRENT(node, &err) != 0) {
    std::fprintf(stderr, "kavo-ksfile: %s\n", err.c_str());
    return 2;
  }
  const std::string& cmd = args[0];
  const std::string& name = args[1];
  int16_t nlen = static_cast<int16_t>(name.size());

  if (cmd == "create") {
    // Holds the positional numbers in command-line order: key offset, key length, record length,
    // then the three extent values with their defaults. "create NAME 0 4 200" gives 0, 4, 200, 1,
    // 1, 16.
    long v[6] = {0, 0, 0, 1, 1, 16};
    std::vector<std::string> pos;
    FS_KEY_DEFS keys;
    for (size_t i = 2; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "--altkey" || a == "--altkey-file" || a == "--partition") {
        if (i + 1 >= args.size()) return usage();
        // The next word is taken as the value whatever it looks like, and the loop does not see it
        // again.
        const std::string& val = args[++i];
        if (a == "--altkey") {
          FS_ALTKEY k;
          if (!parse_altkey(val, k)) {
            std::fprintf(stderr, "kavo-ksfile: bad --altkey \"%s\"\n", val.c_str());
            return 2;
          }
          keys.alt_keys.push_back(k);
        } else if (a == "--altkey-file") {
          // The order is significant: the FILE number of an --altkey is an index into this list.
          keys.alt_key_files.push_back(val);
        } else {
          size_t c = val.find(',');
          FS_PARTITION p;
          if (c == std::string::npos || !parse_hex(val.substr(c + 1), p.key)) {
            std::fprintf(stderr, "kavo-ksfile: bad --partition \"%s\" (NAME,HEXKEY)\n", val.c_str());
            return 2;
          }
          p.name = val.substr(0, c);
          keys.partitions.push_back(p);
        }
      } else {
        // A misspelt option lands here too and is refused below, by the count or because it is not
        // a number.
        pos.push_back(a);
      }
    }
    // The extent values are given all together or not at all.
    if (pos.size() != 3 && pos.size() != 6) return usage();
    for (size_t i = 0; i < pos.size(); ++i)
      if (!parse_int(pos[i], v[i])) return usage();
    std::string why;
    // The call takes the values in another order than the command line: extents first, then record
    // length, key length and, last, key offset.
    int16_t e = FS_CREATE_KEYED(name.c_str(), nlen, 0, static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4]),
                                static_cast<int16_t>(v[5]), 3, 0, static_cast<int16_t>(v[2]), 4096,
                                static_cast<int16_t>(v[1]), static_cast<int16_t>(v[0]), keys, &why);
    // An explanation in why is tested before e and ends with status 2; an error without one is
    // reported as a file-system error with status 1.
    if (!why.empty()) {
      std::fprintf(stderr, "kavo-ksfile: create: %s\n", why.c_str());
      return 2;
    }
    return e ? fail("create", e) : 0;
  }
  if (cmd == "info") {
    KS_META m;
    if (int16_t e = meta_of(name, m)) return fail("open", e);
    // The printing below reads 16-bit big-endian values at offsets 0, 2, 4 and 6 of the result, so
    // the order of the items must stay in step with those offsets.
    const int16_t items[] = {50, 51, 52, 53, 137};
    char res[16];
    int16_t rlen = 0;
    if (int16_t e = FILE_GETINFOLISTBYNAME_(name.c_str(), nlen, items, 5, res, sizeof res, &rlen)) return fail("info", e);
    std::printf("key offset %d, key length %d, record length %d\n", m.key_offset, m.key_length, m.record_length);
    std::printf("extents %d primary, %d secondary, %d maximum, %d allocated\n", be_get_i16(res, 0),
                be_get_i16(res, 2), be_get_i16(res, 4), be_get_i16(res, 6));
    std::printf("%lld records, %lld bytes of %lld\n", static_cast<long long>(m.records),
                static_cast<long long>(m.used_bytes), static_cast<long long>(m.max_bytes));
    return 0;
  }
  if (cmd == "check") {
    FS_NAME n;
    if (int16_t e = FS_NAME_RESOLVE(name, n)) return fail("name", e);
    KS_FILE* k = nullptr;
    if (int16_t e = KS_OPEN(n.path, true, &k)) return fail("open", e);
    std::string problem;
    int16_t e = KS_CHECK(k, &problem);
    KS_CLOSE(k);
    // A failed check is a result, so it goes to standard output with status 1. An error that came
    // without a description is shown as "cannot be read".
    if (e) {
      std::printf("%s: BAD: %s\n", name.c_str(), problem.empty() ? "cannot be read" : problem.c_str());
      return 1;
    }
    std::printf("%s: ok\n", name.c_str());
    return 0;
  }
  if (cmd == "put") {
    std::string r;
    if (args.size() != 3 || !parse_hex(args[2], r)) return usage();
    FS_DISK* f = nullptr;
    if (int16_t e = FS_DISK_OPEN(name.c_str(), nlen, &f)) return fail("open", e);
    // The length is passed explicitly, so a record may contain zero bytes.
    int16_t e = FS_DISK_WRITE(f, r.data(), static_cast<int32_t>(r.size()));
    FS_DISK_CLOSE(f);
    return e ? fail("write", e) : 0;
  }
  if (cmd == "dump") {
    std::string key;
    long generic = -1, limit = -1;
    // Options come in pairs of name and value; a name without its value is a usage error.
    for (size_t i = 2; i < args.size(); i += 2) {
      if (i + 1 >= args.size()) return usage();
      if (args[i] == "--key") {
        if (!parse_hex(args[i + 1], key)) return usage();
      } else if (args[i] == "--generic") {
        if (!parse_int(args[i + 1], generic)) return usage();
      } else if (args[i] == "--limit") {
        if (!parse_int(args[i + 1], limit)) return usage();
      } else {
        return usage();
      }
    }
    // The metadata supplies the record length for the buffer and the place of the key for
    // dump_record.
    KS_META m;
    if (int16_t e = meta_of(name, m)) return fail("open", e);
    FS_DISK* f = nullptr;
    if (int16_t e = FS_DISK_OPEN(name.c_str(), nlen, &f, 1)) return fail("open", e);
    // A --generic of 0 or more selects generic positioning and is passed as the last argument; -1,
    // the default, selects approximate positioning with 0 there.
    int16_t e = FS_DISK_SETKEY(f, key.data(), static_cast<int16_t>(key.size()), 0,
                               generic >= 0 ? FS_POS_GENERIC : FS_POS_APPROX, 0,
                               static_cast<int16_t>(generic >= 0 ? generic : 0));
    if (e) {
      FS_DISK_CLOSE(f);
      return fail("position", e);
    }
    // At least one byte, so that data() points at real storage even for a record length of 0.
    std::vector<char> buf(static_cast<size_t>(m.record_length > 0 ? m.record_length : 1));
    int32_t n = 0;
    long index = 0;
    // The limit is tested before the read, so no record beyond it is fetched. With --limit 0
    // nothing is read, e is still 0 from the positioning, and the result is "0 records". A
    // negative limit means none.
    while ((limit < 0 || index < limit) &&
           (e = FS_DISK_READ(f, buf.data(), static_cast<int32_t>(buf.size()), &n)) == FEOK)
      dump_record(++index, buf.data(), n, m.key_offset, m.key_length);
    FS_DISK_CLOSE(f);
    // End of file is the normal end of the loop, and FEOK means the limit stopped it; any other
    // value is a read error, reported after the records already printed.
    if (e != FEOK && e != FEEOF) return fail("read", e);
    std::printf("%ld records\n", index);
    return 0;
  }
  return usage();
}
