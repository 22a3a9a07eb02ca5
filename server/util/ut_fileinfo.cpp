// File information by name, openers, key positioning, the history database
// files (created when missing and checked), file security, the file name in
// Measure records, and the texts of file codes and open types.
#include "util/ut_fileinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/spi/spi.h"
#include "platform/time/time.h"
#include "runtime/tds.h"
#include "util/ut_time.h"
#include "runtime/lb_base.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_log.h"

namespace {

// Fetches file attributes by name and packs them into big-endian records at fixed offsets, checks
// or creates the history database files, and turns file codes and types into text. Attribute list
// queries go through info, and the record builders copy or widen its result so that callers see
// one layout on older and newer releases. The release flags, the replaceable query and command
// functions and the last check message are shared by the whole process. Set the flags before the
// first query, because they decide which items are requested and how the reply is read.
bool g_d47 = false;
// When set, queries add items that carry wide values. When clear, the same record fields are
// widened from the narrow items.
bool g_d48 = false;
// Cleared at the start of each UT_CHECK_FILE call, so it speaks just of the file checked last and
// is empty after a success.
std::string g_last_message;

uint8_t* U(char* p) { return reinterpret_cast<uint8_t*>(p); }

// While this is null, info calls the platform's own routine. UT_FILEINFO_SET_LISTER puts another
// one in its place.
UT_FILEINFO_LISTER g_lister = nullptr;

int16_t info(const char* name, int16_t length, const int16_t* items, int16_t count, char* result, int16_t max,
             int16_t* result_length, int16_t* error, int16_t* error_item) {
  // The counts go to locals first because each of the three output pointers may be null.
  int16_t rl = 0, ei = 0;
  int16_t e = (g_lister ? g_lister : FILE_GETINFOLISTBYNAME_)(name, length, items, count, result, max, &rl, &ei);
  if (error) *error = e;
  if (error_item) *error_item = ei;
  if (result_length) *result_length = rl;
  // FEINVALOP counts as success as well as FEOK. A caller that must tell them apart looks at
  // *error, which gets the code in either case.
  return (e == FEOK || e == FEINVALOP) ? -1 : 0;
}

// Sign-extends the 32-bit value at one offset of a record into 64 bits at another offset of the
// same record.
void widen32(char* rec, int to, int from) { be_put_i64(U(rec), to, be_get_i32(U(rec), from)); }
// Reads the 16-bit value as unsigned, so an extent size of 40000 stays 40000 instead of turning
// negative.
void widen16u(char* rec, int to, int from) { be_put_i32(U(rec), to, be_get_u16(U(rec), from)); }

}  // namespace

void UT_FILEINFO_SET_RELEASE(bool d47_or_later, bool d48_or_later) {
  g_d47 = d47_or_later;
  g_d48 = d48_or_later;
}

int16_t UT_FILEINFO_TYPE_1(const char* name, int16_t length, char* record, int16_t* error, int16_t* error_item) {
  // The order of these items fixes where each value lands in the result, and the offsets used
  // below and in UT_CHECK_FILE depend on it. An item added or moved here shifts those behind it.
  static const int16_t base[] = {40,  41,  42,  43,  44,  45,  46,  47,  48,  50,  51,  52,  53,  54,
                                 56,  57,  58,  59,  60,  61,  62,  63,  65,  66,  67,  68,  69,  70,
                                 72,  73,  74,  75,  76,  77,  78,  79,  80,  81,  82,  83,  84,  85,
                                 90,  94,  100, 136, 137, 140, 161, 164, 165, 168, 169, 176, 177};
  static const int16_t wide[] = {195, 182, 183, 193, 194, 196, 197, 198, 199, 200};
  int16_t items[80];
  int16_t n = 0;
  for (int16_t i : base) items[n++] = i;
  if (g_d48)
    for (int16_t i : wide) items[n++] = i;
  // The result may be longer than the record, since name texts are trimmed to their slots later.
  char result[UT_FILEINFO_TYPE_1_LENGTH + 64];
  std::memset(result, 0, sizeof result);
  int16_t rl = 0;
  if (!info(name, length, items, n, result, sizeof result, &rl, error, error_item)) return 0;
  // 0-99 fixed values; the name text; 42 bytes after it.
  std::memcpy(record, result, 100);
  int16_t l1 = be_get_i16(U(result), 100);
  if (l1 < 0) l1 = 0;
  // A text takes an even number of bytes in the result: a length of 7 uses 8, so the items behind
  // it begin at 110.
  int16_t text1 = static_cast<int16_t>(l1 + (l1 & 1));
  // The record has a fixed slot of 50 bytes, a length word and 48 bytes of text. The stored length
  // is the trimmed one, so it matches the bytes kept.
  int16_t keep = l1 > 48 ? 48 : l1;
  std::memset(record + 100, 0, 50);
  be_put_i16(U(record), 100, keep);
  std::memcpy(record + 102, result + 102, static_cast<size_t>(keep));
  // Steps over the full text as returned, not the trimmed one; otherwise a long name would
  // misplace the rest.
  int at = 102 + text1;
  std::memcpy(record + 150, result + at, 42);
  at += 42;
  if (g_d48) {
    // The wide reply has a second text of variable length, which goes into its own 50-byte slot at
    // 192 in the same way as the first.
    int16_t l2 = be_get_i16(U(result), at);
    if (l2 < 0) l2 = 0;
    int16_t k2 = l2 > 48 ? 48 : l2;
    std::memset(record + 192, 0, 50);
    be_put_i16(U(record), 192, k2);
    std::memcpy(record + 194, result + at + 2, static_cast<size_t>(k2));
    at += 2 + l2 + (l2 & 1);
    // Copies what the reply really holds, at most 36 bytes. A short reply leaves the end of the
    // area zero.
    int rest = rl - at;
    if (rest > 36) rest = 36;
    if (rest < 0) rest = 0;
    std::memset(record + 242, 0, 36);
    std::memcpy(record + 242, result + at, static_cast<size_t>(rest));
  } else {
    // Builds the same 36 bytes from the narrow values: two of 8 bytes at 242 and 250, then five of
    // 4 bytes from 258 to 277.
    widen32(record, 242, 156);
    widen32(record, 250, 160);
    widen16u(record, 258, 6);
    widen16u(record, 262, 8);
    widen16u(record, 266, 10);
    widen16u(record, 270, 18);
    widen16u(record, 274, 20);
  }
  return -1;
}

int16_t UT_FILEINFO_TYPE_6(const char* name, int16_t length, char record[38], int16_t* error, int16_t* error_item) {
  static const int16_t items[] = {50, 51, 52, 53, 81, 136, 140, 199, 200};
  std::memset(record, 0, 38);
  char result[64] = {};
  // The first seven items fill 22 bytes. The two wide ones add 16, which makes the 38 of the
  // record.
  if (!info(name, length, items, g_d48 ? 9 : 7, result, sizeof result, nullptr, error, error_item)) return 0;
  std::memcpy(record, result, g_d48 ? 38 : 22);
  if (!g_d48) {
    // Without the wide items, the tail at 22 is widened from offsets 10, 0 and 2, so callers read
    // the same positions on either release.
    widen32(record, 22, 10);
    widen16u(record, 30, 0);
    widen16u(record, 34, 2);
  }
  return -1;
}

int16_t UT_FILEINFO_TYPE_7(const char* name, int16_t length, char record[32], int16_t* error, int16_t* error_item) {
  static const int16_t items[] = {76, 77, 78, 79, 136, 137, 194};
  std::memset(record, 0, 32);
  char result[64] = {};
  if (!info(name, length, items, g_d48 ? 7 : 6, result, sizeof result, nullptr, error, error_item)) return 0;
  std::memcpy(record, result, 16);
  if (g_d48) {
    std::memcpy(record + 16, result + 16, 16);
  } else {
    // The two 32-bit values at 8 and 12 become the 64-bit pair at 16 and 24, where a newer release
    // places its wide item.
    widen32(record, 16, 8);
    widen32(record, 24, 12);
  }
  return -1;
}

// Hands out single values instead of a record, and any pointer in out may be null. If the query
// fails, just error and error_item are set, so callers should give the other variables starting
// values.
int16_t UT_FILEINFO_PARTEOF(const char* name, int16_t length, const UT_PARTEOF_OUT& out) {
  static const int16_t items[] = {50, 51, 52, 53, 75, 136, 199, 200};
  char r[64] = {};
  if (!info(name, length, items, g_d48 ? 8 : 6, r, sizeof r, nullptr, out.error, out.error_item)) return 0;
  if (out.open) *out.open = be_get_i16(U(r), 8) != 0 ? -1 : 0;
  // Offset 14 holds the wide size, behind the narrow one at 10. The first six items come at the
  // same offsets in both cases.
  if (out.eof) *out.eof = g_d48 ? be_get_i64(U(r), 14) : be_get_i32(U(r), 10);
  // The narrow extent sizes are read as unsigned, so values above 32767 stay positive.
  if (out.primary) *out.primary = g_d48 ? be_get_i32(U(r), 22) : be_get_u16(U(r), 0);
  if (out.secondary) *out.secondary = g_d48 ? be_get_i32(U(r), 26) : be_get_u16(U(r), 2);
  if (out.max_extents) *out.max_extents = be_get_i16(U(r), 4);
  if (out.allocated_extents) *out.allocated_extents = be_get_i16(U(r), 6);
  return -1;
}

// Asks for one small item and ignores its value: the outcome of the query is the answer. Any error
// other than FEINVALOP reads as "not there", not just a missing file.
int16_t UT_FILE_EXISTS(const char* name, int16_t length) {
  const int16_t item = 42;
  char r[8];
  return info(name, length, &item, 1, r, sizeof r, nullptr, nullptr, nullptr);
}

int16_t UT_FILEISOPEN(const char* name, int16_t length) {
  const int16_t item = 75;
  char r[8] = {};
  // A failed query gives 0, the same answer as a file that is not open.
  if (!info(name, length, &item, 1, r, sizeof r, nullptr, nullptr, nullptr)) return 0;
  return be_get_i16(U(r), 0) != 0 ? -1 : 0;
}

// The value's bytes are passed on as they are, so the caller must already have them in big-endian
// form, as UT_SECURE_FILE does with be_put_i16.
int16_t UT_FILE_ALTERLIST_ITEM(const char* name, int16_t length, int16_t item, const void* value,
                               int16_t value_length, int16_t part_only, int16_t* error_item) {
  return FILE_ALTERLIST_(name, length, &item, 1, static_cast<const char*>(value), value_length, part_only,
                         error_item);
}

// Returns -1 when there are at most allowed openers, and 0 when there are more. It asks for
// allowed + 1 openers, so with 0 allowed a single one found is enough for 0.
int16_t UT_OPENERS_CHECK(const char* name, int16_t length, int16_t allowed) {
  // Kept outside the loop because the tag carries the position in the opener list from one call to
  // the next.
  int16_t tag = 0;
  for (int i = 0; i <= allowed; ++i) {
    int32_t pid = 0;
    // Any result other than FEOK ends the search and counts as the end of the list.
    if (FILE_GETOPENINFO_(name, length, &tag, &pid) != FEOK) return -1;
  }
  return 0;
}

namespace {
bool old_to_name(const uint8_t internal[24], char* buf, int16_t* n) {
  return OLDFILENAME_TO_FILENAME_(internal, buf, FILENAME_MAXLEN, n) == FEOK;
}
}  // namespace

int16_t UT_OPENERS_CHECK_OLD(const uint8_t internal[24], int16_t allowed) {
  char buf[FILENAME_MAXLEN + 1];
  int16_t n = 0;
  // A name that can't be converted gives -1, the same answer as a file with few enough openers.
  if (!old_to_name(internal, buf, &n)) return -1;
  return UT_OPENERS_CHECK(buf, n, allowed);
}

// Checks up to 60 times whether the openers have dropped to the allowed number, with a wait after
// each check that fails. It returns -1 as soon as one succeeds, without waiting first, and 0 when
// the tries run out.
int16_t UT_OPENERS_CLOSED_DELAY(const char* name, int16_t length, int16_t allowed) {
  for (int i = 0; i < 60; ++i) {
    if (UT_OPENERS_CHECK(name, length, allowed)) return -1;
    // Inside a task only the task waits; the process's other tasks go on.
    if (TDS_CURRENT_TCB() != nullptr)
      TDS_DELAY(100);
    else
      DELAY(100);
  }
  return 0;
}

int16_t UT_OPENERS_CLOSED_DELAY_OLD(const uint8_t internal[24], int16_t allowed) {
  char buf[FILENAME_MAXLEN + 1];
  int16_t n = 0;
  if (!old_to_name(internal, buf, &n)) return -1;
  return UT_OPENERS_CLOSED_DELAY(buf, n, allowed);
}

// Positions a keyed file by the newer call when g_d47 is set, and otherwise by KEYPOSITIONX with
// the same values packed into words.
int16_t UT_FILE_SETKEY(int16_t filenum, const char* key, int16_t key_length, int32_t key_specifier, int16_t mode,
                       int16_t options, int16_t compare_length) {
  int16_t e = 0;
  if (g_d47) {
    e = FILE_SETKEY_(filenum, key, key_length, key_specifier, mode, options, compare_length);
  } else {
    // The key length goes into the low byte and the compare length into the high byte: 18 and 2
    // give 0x0212. Neither may exceed 255 on this path.
    int16_t length_word = static_cast<int16_t>((key_length & 0xFF) | ((compare_length & 0xFF) << 8));
    // The top three bits come from options and the low 13 from mode, so an option such as 0x4000
    // survives the packing.
    int16_t mode_word = static_cast<int16_t>((mode & 0x1FFF) | (options & 0xE000));
    // KEYPOSITIONX gives just a condition code, so the error number has to be fetched from the
    // file afterwards.
    if (KEYPOSITIONX(filenum, key, static_cast<int16_t>(key_specifier), length_word, mode_word) != PLAT_CCE)
      FILE_GETINFO_(filenum, &e);
  }
  if (e != FEOK) {
    char text[80];
    std::snprintf(text, sizeof text, "UNABLE TO FILE_SETKEY_ file %d error %d", filenum, e);
    // A failure is passed to LB_FATAL_RULE. The return value is 0 in either case, so it tells
    // callers nothing.
    LB_FATAL_RULE(text);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// History database files.

namespace {

// Common way out for a failed check: closes the file if one is open, keeps the bare message for
// the caller and logs it with name and error. It returns 0 so that a check can return its result
// directly. Callers fetch the file's last error before calling, since the file is closed here.
int16_t check_fail(int16_t filenum, const std::string& name, const std::string& message, int16_t error) {
  if (filenum >= 0) FILE_CLOSE_(filenum);
  g_last_message = message;
  char line[200];
  std::snprintf(line, sizeof line, "%s - %s - error %d", message.c_str(), name.c_str(), error);
  UT_LOG_EVENT(line);
  return 0;
}

}  // namespace

// The pointer leads into the shared string, so copy the text if it must outlast the next
// UT_CHECK_FILE call.
const char* UT_CHECK_FILE_LAST_MESSAGE() { return g_last_message.c_str(); }

// Works in a fixed order: find out whether the file exists, create it if allowed, open it, compare
// its attributes, allocate an extent, then read or write the version record. The first failure
// ends it with 0. Success returns -1, with the file closed again.
int16_t UT_CHECK_FILE(int16_t no_create, const char* name_buf, int16_t maximum, int16_t name_length,
                      int16_t key_offset, int16_t key_length, int16_t record_length, int32_t primary,
                      int32_t secondary, int16_t max_extents) {
  g_last_message.clear();
  // The primary extent check further down rejects anything below 500, so a smaller request would
  // create a file that then fails it.
  if (primary < 500) primary = 500;
  int16_t nl = name_length > maximum ? maximum : name_length;
  std::string name(name_buf, static_cast<size_t>(nl < 0 ? 0 : nl));
  int16_t f = -1;
  // This first open just shows whether the file exists, so it is closed at once and f goes back to
  // -1.
  int16_t e = FILE_OPEN_(name.data(), nl, &f);
  if (e == FEOK) FILE_CLOSE_(f);
  f = -1;
  // Creation follows a missing file and nothing else. Other errors from the first open are left to
  // the second open, which reports them.
  if (e == FENOTFOUND && no_create == 0) {
    // The 3 is the file type that the check of offset 2 below expects for a keyed sequence.
    int16_t ce = FILE_CREATE_(name.data(), nl, 0, primary, secondary, max_extents, 3, 0, record_length, 4096,
                              key_length, key_offset);
    if (ce != FEOK) return check_fail(-1, name, "File cannot be created", ce);
  }
  e = FILE_OPEN_(name.data(), nl, &f);
  if (e == FENOTFOUND) return check_fail(-1, name, "File not found", e);
  if (e == FESECVIOL) return check_fail(-1, name, "File cannot be opened due to security violation", e);
  if (e != FEOK) return check_fail(-1, name, "UNABLE TO OPEN FILE", e);
  char rec[UT_FILEINFO_TYPE_1_LENGTH];
  int16_t ie = 0;
  // From here on the file is open, so failures pass f to check_fail to have it closed.
  if (!UT_FILEINFO_TYPE_1(name.data(), nl, rec, &ie))
    return check_fail(f, name, "Cannot obtain information about file", ie);
  if (be_get_i16(U(rec), 2) != 3) return check_fail(f, name, "File not keyed sequence", 0);
  if (be_get_i16(U(rec), 66) != 0) return check_fail(f, name, "File cannot be TMF audited", 0);
  // Records may be longer than asked for but not shorter, while the key's offset and length must
  // match exactly.
  if (be_get_i16(U(rec), 6) < record_length)
    return check_fail(f, name, "File record length is smaller than expected", 0);
  if (be_get_i16(U(rec), 10) != key_offset) return check_fail(f, name, "File primary key offset is incorrect", 0);
  if (be_get_i16(U(rec), 12) != key_length) return check_fail(f, name, "File primary key length is incorrect", 0);
  if (be_get_i16(U(rec), 76) == 1) SETMODE(f, 90, 0, 1);
  // Reads the primary extent in its 32-bit form at 270, which UT_FILEINFO_TYPE_1 fills on both
  // older and newer releases.
  if (be_get_i32(U(rec), 270) < 500)
    return check_fail(f, name, "Primary extent too small - minimum    500 pages", 0);
  // Offset 24 holds item 53, the number of allocated extents. CONTROL is called just when there
  // are none, and its failure ends the check.
  if (be_get_i16(U(rec), 24) == 0 && CONTROL(f, 21, 1) != PLAT_CCE) {
    int16_t le = 0;
    FILE_GETINFO_(f, &le);
    return check_fail(f, name, "Cannot allocate at least one file extent", le);
  }
  char first[16] = {};
  int32_t got = 0;
  if (READX(f, first, 10, &got) != PLAT_CCE) {
    int16_t le = 0;
    FILE_GETINFO_(f, &le);
    // End of file on the first read means an empty file, which gets its version record now. Any
    // other error is a real read failure.
    if (le != FEEOF) return check_fail(f, name, "Cannot read file version record", le);
    // The version record is 10 bytes; a record must hold the whole key, so
    // it is padded with zeros to the key's end (its key kind 0 sorts it
    // ahead of every history record).
    char version[256 + 10] = {};
    be_put_i16(U(version), 0, 0);
    be_put_i16(U(version), 2, 10);
    std::memcpy(version + 4, "03.000", 6);
    // For a key of 18 bytes at offset 0 this writes 18 bytes: the 10 of the version record and 8
    // zeros.
    int32_t vlen = key_offset + key_length > 10 ? key_offset + key_length : 10;
    if (vlen > static_cast<int32_t>(sizeof version)) vlen = sizeof version;
    if (WRITEX(f, version, vlen) != PLAT_CCE) {
      FILE_GETINFO_(f, &le);
      return check_fail(f, name, "Can't write version record to file", le);
    }
  } else if (be_get_i16(U(first), 0) != 0) {
    return check_fail(f, name, "Version record not found (old version of file)", 0);
  } else if (std::memcmp(first + 4, "03", 2) != 0) {
    return check_fail(f, name, "Bad file version - acceptable: 03.000 - actual: " + std::string(first + 4, 6), 0);
  }
  FILE_CLOSE_(f);
  return -1;
}

// Checks four files named .HST01DB to .HST04DB in the given subvolume, creating those that are
// missing. One failure makes the result 0, but the loop goes on, so the remaining files are still
// created and their problems logged.
int16_t UT_CHECK_HISTORY_FILES(const char* subvol, int16_t length) {
  static const struct {
    int32_t primary, secondary;
    int16_t max;
  } levels[4] = {{1200, 1200, 48}, {5000, 5000, 50}, {2500, 2500, 25}, {1200, 1200, 16}};
  int16_t all = -1;
  for (int i = 0; i < 4; ++i) {
    std::string name = std::string(subvol, static_cast<size_t>(length)) + ".HST0" + char('1' + i) + "DB";
    // The key of 18 bytes at offset 0 is the one UT_SET_KAVO_CONFIG1_FILE_INFO positions by, so
    // the two have to change together.
    if (!UT_CHECK_FILE(0, name.data(), static_cast<int16_t>(name.size()), static_cast<int16_t>(name.size()), 0, 18,
                       4000, levels[i].primary, levels[i].secondary, levels[i].max))
      all = 0;
  }
  return all;
}

void UT_SECURE_FILE(const char* name, int16_t length, int16_t flag) {
  // Owner only: read, write and purge code 6, execute nobody (7): Linux
  // mode 0600. The attributes are changed by name, so they hold for every
  // later open.
  uint8_t v[2];
  // One octal digit for each right, in the order read, write, execute, purge: 6, 6, 7, 6.
  be_put_i16(v, 0, 06676);
  UT_FILE_ALTERLIST_ITEM(name, length, 59, v, 2);
  // Item 52 is the maximum number of extents, as UT_FILEINFO_PARTEOF reads it, and is set to 24
  // just for a flag of -1.
  if (flag == -1) {
    be_put_i16(v, 0, 24);
    UT_FILE_ALTERLIST_ITEM(name, length, 52, v, 2);
  }
}

// Turns an internal name into readable text, with a fallback for process names that the platform
// call can't convert. It then puts in the given node, shortens the name to its local form where
// possible and pads with blanks to maximum.
void UT_LOAD_FILE_NAME_MEASURE(const uint8_t internal[24], const char* node, int16_t node_length, char* out,
                               int16_t maximum, int16_t* out_length) {
  char buf[96];
  int16_t n = 0;
  if (OLDFILENAME_TO_FILENAME_(internal, buf, FILENAME_MAXLEN, &n) != FEOK) {
    // Reset because the failed conversion may have changed it. If the fallback fails as well, n
    // stays 0 and the output is all blanks.
    n = 0;
    uint16_t w0 = be_get_u16(internal, 0), w2 = be_get_u16(internal, 4), w3 = be_get_u16(internal, 6);
    // The value 2 in the top two bits marks the process form handled here, with the node number in
    // the low byte of the same word.
    if ((w0 >> 14) == 2) {
      // Bits 8 to 11 hold the cpu and the low byte the pin: 0x032D is cpu 3, pin 45. A low byte of
      // 255 means the pin is in w2 instead.
      int16_t cpu = static_cast<int16_t>((w3 & 0xFFF) / 256);
      int16_t pin = (w3 & 0xFF) == 255 ? static_cast<int16_t>(w2) : static_cast<int16_t>(w3 & 0xFF);
      char nn[16];
      int16_t nl = 0;
      if (NODENUMBER_TO_NODENAME_(w0 & 0xFF, nn, sizeof nn, &nl) == FEOK) {
        std::memcpy(buf, nn, static_cast<size_t>(nl));
        buf[nl] = '.';
        int16_t cl = 0;
        UT_FORMAT_OUTPUT_CPUPIN5(cpu, pin, buf + nl + 1, 40, &cl);
        n = static_cast<int16_t>(nl + 1 + cl);
      }
    }
  }
  std::string s(buf, static_cast<size_t>(n));
  // Swaps the node just when the name starts with one. Everything from the first point on is kept,
  // and a name without a point becomes the node alone.
  if (node && node_length > 0 && !s.empty() && s[0] == '\\') {
    size_t dot = s.find('.');
    s = std::string(node, static_cast<size_t>(node_length)) + (dot == std::string::npos ? "" : s.substr(dot));
  }
  int16_t m = static_cast<int16_t>(s.size() > static_cast<size_t>(maximum) ? maximum : s.size());
  std::memcpy(out, s.data(), static_cast<size_t>(m));
  // The call gets m by address and may change it, so the padding and the reported length have to
  // come after it.
  UT_FILENAME_LOCALIFPOSSIBLE(out, maximum, &m);
  UT_SPACE_PAD(out, m, maximum);
  if (out_length) *out_length = m;
}

// ---------------------------------------------------------------------------
// Texts.

namespace {

// Both ends belong to the range; a single code has from equal to to.
struct CODE_RANGE {
  int16_t from, to;
  const char* text;
};
// Ranges are in ascending order and don't overlap. Keep it so: the lookup takes the first match,
// and UT_FILE_CODE_COUNT adds up the widths, so an overlap would be counted twice.
const CODE_RANGE kCodes[] = {
    {99, 99, "SYSEX (system diagnostic) file"},
    {100, 100, "Object file (TNS)"},
    {101, 101, "EDIT-format file"},
    {110, 110, "EDIT VS recovery file"},
    {111, 111, "EDIT VS stack dump file (data area image)"},
    {115, 115, "TEDIT TEDPROFL file"},
    {120, 128, "Spooler control files"},
    {129, 129, "Spooler job file"},
    {130, 130, "Inspect save file"},
    {133, 133, "TMF configuration/work file"},
    {134, 134, "TMF audit trail file"},
    {144, 144, "CPU dump file (pre-G06.16 only)"},
    {145, 145, "CPU dump file (up to 2 GB)"},
    {146, 146, "CPU dump continuation file"},
    {147, 147, "DUMPUTIL file"},
    {170, 170, "XRAYSCAN structured output files for Enform reports"},
    {175, 175, "Measure data file"},
    {176, 176, "NonStop SQL Table file for Surveyor"},
    {180, 180, "C data file"},
    {199, 199, "TACL - character set"},
    {200, 209, "DDL dictionary file"},
    {210, 210, "Pathmaker INSTALLS file (G-Series only)"},
    {223, 223, "Enable log file"},
    {230, 232, "ADA data file"},
    {250, 250, "Transfer profile file"},
    {251, 251, "Transfer session file"},
    {252, 252, "Transfer item descriptor file"},
    {253, 253, "Transfer recipient file"},
    {254, 254, "Transfer folder file"},
    {255, 255, "Transfer item data file"},
    {256, 256, "Transfer distribution list file"},
    {257, 257, "Transfer ready file"},
    {258, 258, "Transfer time file"},
    {259, 259, "Transfer network file"},
    {260, 260, "Transfer inverted folder file"},
    {261, 261, "Transfer restart file"},
    {262, 262, "Transfer name file"},
    {263, 263, "Transfer DIN file"},
    {264, 264, "Transfer alias file"},
    {265, 265, "Transfer trace file"},
    {266, 266, "Transfer queue file"},
    {267, 267, "Transfer inverted attachment file"},
    {268, 268, "Transfer external objects file"},
    {275, 275, "Transfer WORDLINK and Translator format name file"},
    {276, 276, "Transfer WORDLINK and Translator character map file"},
    {277, 277, "Transfer WORDLINK and Translator batch gateway configuration file"},
    {278, 278, "Transfer WORDLINK and Translator format type file"},
    {280, 280, "Transfer WORDLINK and Translator text server text file"},
    {281, 281, "Transfer System Management Monitor database monitor sample file"},
    {282, 282, "Transfer System Management Monitor queue monitor sample file"},
    {283, 299, "Transfer files"},
    {300, 300, "TPS (Pathway) TCL program directory file"},
    {301, 301, "TPS (Pathway) TCL program code file"},
    {302, 302, "TPS (Pathway) SCREEN COBOL symbol file"},
    {303, 304, "TPS (Pathway) files"},
    {305, 305, "TPS (Pathway) TCP data area swap file"},
    {306, 306, "TPS (Pathway) AM control file"},
    {307, 307, "TPS (Pathway) Path TCP dump file"},
    {308, 308, "TPS (Pathway) Pathway trace file"},
    {309, 309, "TPS (Pathway) PATHMON stack dump file "},
    {310, 399, "TPS (Pathway) files"},
    {400, 400, "Tape simulator control file"},
    {401, 401, "Tape simulator data file"},
    {405, 405, "Kernel-Managed Swap Facility file (G-Series only)"},
    {406, 406, "TAPEIOP trace file"},
    {410, 410, "EXERCISE message file"},
    {411, 411, "EXERCISE error information file"},
    {412, 419, "EXERCISE files"},
    {425, 425, "TMDS file"},
    {426, 426, "$ZTSM work file"},
    {430, 430, "EXERCISE Tandump segmented save file "},
    {440, 440, "TACL saved variable segment file"},
    {444, 444, "OSS Name Server support file"},
    {450, 450, "C00 file server and ViewPoint status display configuration file"},
    {451, 451, "Event display configuration file"},
    {460, 460, "SMF $ZSMS Catalog file"},
    {461, 461, "SMF storage pool catalog file"},
    {462, 462, "SMF virtual disk catalog file"},
    {500, 500, "NonStop II processor microcode file"},
    {502, 502, "NonStop II microcode file for SHADOW"},
    {505, 505, "5106 Tri-Density tape drive microcode object file"},
    {510, 510, "Standard (unformatted) microcode file"},
    {520, 520, "NonStop TXP processor microcode file"},
    {521, 521, "GASM-format microcode object file"},
    {525, 525, "NonStop VLX processor microcode file"},
    {540, 549, "Safeguard files"},
    {550, 599, "NonStop SQL files"},
    {600, 600, "MUMPS global file"},
    {601, 601, "MUMPS routine file"},
    {602, 602, "MUMPS global directory file"},
    {603, 620, "MUMPS files"},
    {660, 660, "Encore capture file"},
    {661, 669, "Encore file"},
    {700, 700, "Native object file (MIPS)"},
    {800, 800, "Native object file (Itanium)"},
    {830, 831, "Comm trace files"},
    {832, 833, "Comm configuration file (profile)"},
    {834, 835, "Comm configuration database file"},
    {837, 837, "System configuration file"},
    {839, 839, "EMS formatter template (NLS-capable)"},
    {840, 840, "SNAX utility output file"},
    {841, 841, "COUP database file"},
    {842, 842, "COUP process image file"},
    {843, 843, "EMS logger file"},
    {844, 844, "EMS formatter template"},
    {845, 845, "EMS compiled filter"},
    {846, 846, "Cover files"},
    {847, 848, "NetBatch files"},
    {849, 849, "DNS configuration file"},
    {850, 850, "DNS database file"},
    {851, 851, "SNAX5 configuration file"},
    {852, 852, "NonStop CLX shutdown file"},
    {853, 854, "Optical disk files"},
    {855, 855, "FUP restart file"},
    {858, 858, "ORSERV status file"},
    {863, 863, "SysHealth event alternate key file"},
    {882, 882, "6763 Common Communication ServerNet adapter (CCSA) file"},
    {888, 888, "Enform compiled query file"},
    {893, 898, "Nonstop Net/Master file"},
    {904, 904, "Exchange trace file"},
    {961, 961, "DSM/SCM - ZPHIRNM work file"},
    {963, 963, "DSM/SCM - AOCINFO file"},
    {965, 965, "DSM/SCM - ZPHIRNM work file"},
    {991, 991, "Compressed IPM/SPR file (SWARCSET to decompress)"},
    {992, 992, "Nonstop Net/Master file"},
    {1000, 1000, "TELSERV work file"},
    {1001, 1001, "TFDS work file"},
};

}  // namespace

int UT_FILE_CODE_COUNT() {
  int n = 0;
  // Both ends count, so 120 to 128 adds 9.
  for (const auto& r : kCodes) n += r.to - r.from + 1;
  return n;
}

void UT_FILE_CODE_ASCII(int16_t code, char* out, int16_t maximum, int16_t* out_length, int16_t oss) {
  const char* text = "";
  // Code 100 means something else for an OSS file, so this comes before the table, where 100 is an
  // object file.
  if (code == 100 && oss != 0) {
    text = "OSS data file";
  } else {
    for (const auto& r : kCodes)
      if (code >= r.from && code <= r.to) {
        text = r.text;
        break;
      }
  }
  // An unknown code has an empty text and so a length of 0. Bytes of out past the text are left
  // alone, unlike in UT_FILE_OPEN_TYPE_ASCII, which pads.
  size_t n = std::strlen(text);
  if (maximum < 0) maximum = 0;
  if (n > static_cast<size_t>(maximum)) n = static_cast<size_t>(maximum);
  std::memcpy(out, text, n);
  if (out_length) *out_length = static_cast<int16_t>(n);
}

void UT_FILE_OPEN_TYPE_ASCII(int16_t open_type, char* out, int16_t maximum, int16_t* out_length) {
  const char* text;
  switch (open_type) {
    case 0: text = "Enscribe Unstructured / OSS regular files"; break;
    case 1: text = "Enscribe relative file"; break;
    case 2: text = "Enscribe entry-sequenced file"; break;
    case 3: text = "Enscribe key-sequenced file"; break;
    case 8: text = "Enscribe open of process / other nondisk"; break;
    case 129: text = "SQL file"; break;
    case 257: text = "OSS named pipe"; break;
    case 258: text = "OSS unnamed pipe"; break;
    case 513: text = "OSS regular files"; break;
    case 1041: text = "OSS AF_UNIX stream socket"; break;
    case 1042: text = "OSS AF_UNIX datagram socket"; break;
    case 1057: text = "OSS AF_INET stream socket"; break;
    case 1058: text = "OSS AF_INET datagram socket"; break;
    default: text = "???"; break;
  }
  // At least one byte is written, even for a maximum of 0, so out must have room for it.
  if (maximum < 1) maximum = 1;
  std::memset(out, ' ', static_cast<size_t>(maximum));
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(maximum)) n = static_cast<size_t>(maximum);
  std::memcpy(out, text, n);
  // Reports the length of the text without the blanks that fill the rest of the field.
  if (out_length) *out_length = static_cast<int16_t>(n);
}

// Returns the previous function so that the caller can put it back later. Passing null goes back
// to the platform's routine.
UT_FILEINFO_LISTER UT_FILEINFO_SET_LISTER(UT_FILEINFO_LISTER lister) {
  UT_FILEINFO_LISTER old = g_lister;
  g_lister = lister;
  return old;
}

int16_t UT_FILEINFO_TYPE_2(const char* name, int16_t length, char record[72], int16_t* error, int16_t* error_item) {
  static const int16_t items[] = {32, 33, 35, 110, 111, 112, 113, 114, 115};
  std::memset(record, 0, 72);
  char result[64] = {};
  if (!info(name, length, items, 9, result, 48, nullptr, error, error_item)) return 0;
  std::memcpy(record, result, 8);
  // Spreads four 32-bit values from offsets 8 to 23 of the result over 8 to 39 of the record,
  // which is why what follows lands 16 bytes further on.
  for (int i = 0; i < 4; ++i) be_put_i64(U(record), 8 + 8 * i, be_get_i32(U(result), 8 + 4 * i));
  std::memcpy(record + 40, result + 24, 16);
  be_put_i64(U(record), 56, be_get_i32(U(result), 40));
  be_put_i64(U(record), 64, be_get_i32(U(result), 44));
  return -1;
}

namespace {

constexpr int16_t LIST_RESULT = 16384;

// A list of names {int16 n, then up to capacity entries of int16 length (at
// most 47) and 48 name bytes} from n lengths at *at and the names after them.
// false when the result ends before the lengths or names it announces.
bool name_list(const char* result, int rl, int& at, int16_t n, int capacity, char* list) {
  // Stored before the checks, so the list tells how many names were announced even if fewer
  // entries are filled in.
  be_put_i16(U(list), 0, n);
  if (n < 0 || at + 2 * n > rl) return false;
  int names = at + 2 * n;
  // Runs over all n names, even past capacity, because the position behind the last one is needed
  // for at.
  for (int i = 0; i < n; ++i) {
    int16_t l = be_get_i16(U(const_cast<char*>(result)), static_cast<size_t>(at + 2 * i));
    if (l < 0 || names + l > rl) return false;
    if (i < capacity) {
      // Entries are 50 bytes apart behind the count word, so the second one begins at offset 52.
      char* e = list + 2 + 50 * i;
      // Keeping at most 47 of the 48 bytes leaves a zero behind the name.
      int16_t keep = l > 47 ? 47 : l;
      be_put_i16(U(e), 0, keep);
      std::memset(e + 2, 0, 48);
      std::memcpy(e + 2, result + names, static_cast<size_t>(keep));
    }
    names += l;
  }
  // Moved just on success; on failure the caller's position stays where it was.
  at = names;
  return true;
}

}  // namespace

int16_t UT_FILEINFO_TYPE_3(const char* name, int16_t length, int16_t pair[2], char* partitions, char* keys,
                           int16_t* error, int16_t* error_item) {
  static const int16_t items[] = {90, 94, 92, 93, 95};
  std::vector<char> result(LIST_RESULT, 0);
  int16_t rl = 0;
  if (!info(name, length, items, 5, result.data(), LIST_RESULT, &rl, error, error_item)) return 0;
  const uint8_t* r = U(result.data());
  // A reply too short to hold a count is taken as a count of 0.
  int16_t n = rl >= 2 ? be_get_i16(r, 0) : 0;
  int16_t k = rl >= 4 ? be_get_i16(r, 2) : 0;
  pair[0] = n;
  pair[1] = k;
  std::memset(partitions, 0, UT_PARTITION_LIST_LENGTH);
  std::memset(keys, 0, UT_PARTITION_KEYS_LENGTH);
  be_put_i16(U(keys), 0, n);
  be_put_i16(U(keys), 2, k);
  int at = 4;
  // A broken name list or a negative key length still returns -1. The counts and the names read so
  // far stand, and the key area behind its two words stays zero.
  if (!name_list(result.data(), rl, at, n, 16, partitions) || k < 0) return -1;  // what the result holds
  // The keys begin on an even offset, so an odd total of name bytes is followed by one filler
  // byte.
  at += at & 1;
  // Key slots in the output are 255 bytes, but at moves by the full length: keys of 300 bytes keep
  // 255 and step 300.
  int take = k > 255 ? 255 : k;
  for (int i = 0; i < n && i < 16 && at + k <= rl; ++i, at += k)
    std::memcpy(keys + 4 + 255 * i, result.data() + at, static_cast<size_t>(take));
  return -1;
}

int16_t UT_FILEINFO_TYPE_4(const char* name, int16_t length, int16_t* count, char* list, int16_t* error,
                           int16_t* error_item) {
  static const int16_t items[] = {102, 103, 104};
  std::vector<char> result(LIST_RESULT, 0);
  int16_t rl = 0;
  if (!info(name, length, items, 3, result.data(), LIST_RESULT, &rl, error, error_item)) return 0;
  int16_t n = rl >= 2 ? be_get_i16(U(result.data()), 0) : 0;
  *count = n;
  std::memset(list, 0, UT_ALTKEY_FILE_LIST_LENGTH);
  int at = 2;
  // The result is not needed here: names found before a break stay in the list, and *count holds
  // the announced number even above the 100 entries kept.
  name_list(result.data(), rl, at, n, 100, list);
  return -1;
}

int16_t UT_FILEINFO_TYPE_5(const char* name, int16_t length, int16_t* count, char* list, int16_t* error,
                           int16_t* error_item) {
  // The second item depends on the release: its entries have 7 words on newer releases and 6 on
  // older ones.
  const int16_t items[] = {100, static_cast<int16_t>(g_d48 ? 106 : 101)};
  std::vector<char> result(LIST_RESULT, 0);
  int16_t rl = 0;
  if (!info(name, length, items, 2, result.data(), LIST_RESULT, &rl, error, error_item)) return 0;
  const uint8_t* r = U(result.data());
  int16_t n = rl >= 2 ? be_get_i16(r, 0) : 0;
  *count = n;
  std::memset(list, 0, UT_ALTKEY_LIST_LENGTH);
  be_put_i16(U(list), 0, n);
  int words = g_d48 ? 7 : 6;
  for (int i = 0; i < n && i < 100; ++i) {
    int at = 2 + 2 * words * i;
    // Stops at an entry the reply doesn't hold completely. The count in the list remains the
    // announced one, and the missing entries stay zero.
    if (at + 2 * words > rl) break;
    uint8_t* e = U(list) + 2 + 14 * i;
    std::memcpy(e, r + at, 4);
    if (g_d48) {
      std::memcpy(e + 4, r + at + 4, 10);
    } else {
      // The 16-bit value at 4 is widened to 32 bits, which moves the last 6 bytes from 6 to 8 and
      // gives the 14-byte entry of newer releases.
      be_put_i32(e, 4, be_get_u16(r, static_cast<size_t>(at + 4)));
      std::memcpy(e + 8, r + at + 6, 6);
    }
  }
  return -1;
}

int16_t UT_DEVICE_INFO(const char* name, int16_t length, int16_t* type, int16_t* subtype, char* text) {
  int16_t dev[8] = {};
  int16_t error = DEVICE_GETINFOBYNAME_(name, length, dev, 8);
  if (error == FEOK) {
    *type = dev[6];
    *subtype = dev[7];
  } else {
    *type = -1;
    *subtype = 0;
  }
  // Also runs after a failed query, so the text then describes type -1 and subtype 0.
  if (text) UT_KAVO_DEVICE_TYPE(*type, *subtype, text);
  return error;
}

int16_t UT_DEVICE_INFO_SENDMSG(const char* name, int16_t length, int16_t* type, int16_t* subtype, char* text) {
  *type = -1;
  *subtype = 0;
  // An empty name returns 0 with type -1 and leaves text untouched, so a result of 0 alone doesn't
  // prove that a device was found.
  if (length == 0) return 0;
  int16_t ti[5] = {};
  // Option 2: the platform may ask the process itself, within 10 seconds.
  int16_t error = FILE_GETINFOBYNAME_(name, length, ti, nullptr, 2, 1000);
  if (error == FEOK) {
    *type = ti[0];
    *subtype = ti[1];
  }
  if (text) UT_KAVO_DEVICE_TYPE(*type, *subtype, text);
  return error;
}

// Fills one blank-padded record for a history file: name, sizes, intervals, extents and the times
// of two of its records. A step that fails leaves its fields blank and keeps what was written
// before it. A disabled entry leaves the record as it was.
void UT_SET_KAVO_CONFIG1_FILE_INFO(const UT_HISTORY_DB_ENTRY& entry, char* record) {
  if (entry.enabled == 0) return;
  std::memset(record, ' ', UT_CONFIG1_FILE_INFO_LENGTH);
  // The name field ends where the size at offset 47 begins, so at most 47 bytes are used.
  int16_t nl = entry.name_length < 0 ? int16_t{0} : (entry.name_length > 47 ? int16_t{47} : entry.name_length);
  std::memcpy(record, entry.name, static_cast<size_t>(nl));
  UT_FORMAT_INTERVAL(entry.dump_interval, 1, record + 67, 30);
  UT_FORMAT_INTERVAL(entry.delete_age, 2, record + 97, 30);
  int32_t primary = 0, secondary = 0;
  int16_t max_ext = 0, alloc = 0, error = 0;
  UT_PARTEOF_OUT o;
  o.primary = &primary;
  o.secondary = &secondary;
  o.max_extents = &max_ext;
  o.allocated_extents = &alloc;
  o.error = &error;
  if (!UT_FILEINFO_PARTEOF(entry.name, nl, o)) return;
  const int64_t mb = 1048576;
  // The first extent has the primary size and the others the secondary, in pages of 2048 bytes.
  // 1200, 1200 and 48 extents make 57600 pages, or 112.5 MB, shown as 112.
  int64_t max_bytes = (int64_t{primary} + int64_t{secondary} * (max_ext - 1)) * 2048;
  // With no extents allocated the formula would still count the primary one, so that case is set
  // to 0.
  int64_t alloc_bytes = alloc <= 0 ? 0 : (int64_t{primary} + int64_t{secondary} * (alloc - 1)) * 2048;
  UT_H64OUT(record + 47, max_bytes / mb, 10);
  UT_H64OUT(record + 57, alloc_bytes / mb, 10);
  UT_H16OUT(record + 167, max_ext, 10);
  UT_H16OUT(record + 177, alloc, 10);
  int16_t f = -1;
  if (TDS_FILE_OPEN(entry.name, nl, &f, 1) != 0) {
    TDS_FILE_CLOSE(&f);
    return;
  }
  std::vector<char> buf(4000);
  // The time of a history record (not the version record, whose first word is 0).
  auto stamp = [&](int32_t n, char* at) {
    // The stamp needs the leading word and 14 bytes of time, 16 in all. A shorter record or a
    // version record leaves the field blank.
    if (n < 16 || be_get_i16(U(buf.data()), 0) == 0) return;
    int64_t gmt = 0;
    if (!UT_YYYYMMDDHHMMSSMMMUUU_JTIME(buf.data() + 2, 14, gmt) || gmt == 0) return;
    UT_KAVO_DATETIME_SET(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), at);
  };
  int32_t n = 0;
  // The first read takes the version record at the low end of the file, so the second gives the
  // first history record.
  if (TDS_READX(f, buf.data(), 4000, &n) == 0 && TDS_READX(f, buf.data(), 4000, &n) == 0) stamp(n, record + 127);
  char high[18];
  std::memset(high, 0xFF, sizeof high);
  // Positions at a key of 0xFF bytes, above ordinary keys, for the stamp at 147; the one at 127
  // came from the low end. A failure here goes to LB_FATAL_RULE.
  UT_FILE_SETKEY(f, high, 18, 0, 0, 0x4000, 2);
  if (TDS_READX(f, buf.data(), 4000, &n) == 0) stamp(n, record + 147);
  TDS_FILE_CLOSE(&f);
}

namespace {
UT_SPI_COMMAND_FN g_spi_command = nullptr;
}  // namespace

void UT_FILEINFO_SET_SPI_COMMAND(UT_SPI_COMMAND_FN fn) { g_spi_command = fn; }

// Builds a type 2 record for a virtual disk from the volumes of its pool. The first command gives
// the pool's name and the second its volumes, whose values are then combined. It returns 0 if a
// step fails or no command function is set, so use record just after -1.
int16_t UT_INFO_VIRTUAL_DISK(void* spi_context, const char* name, int16_t length, char record[72]) {
  char own[72];
  int16_t error = 0;
  if (!UT_FILEINFO_TYPE_2(name, length, own, &error) || g_spi_command == nullptr) return 0;
  std::vector<char> reply(16384);
  if (g_spi_command(spi_context, 189, "$ZZSTO", 3, 88, name, length, reply.data(),
                    static_cast<int32_t>(reply.size())) != 3)
    return 0;
  char pool[48];
  int16_t pool_len = 0;
  // The length is checked against the buffer because it goes into the next command as the length
  // of the pool's name.
  if (SSGETTKN(reply.data(), TKN_OBJECT_NAME, pool, sizeof pool, 1, &pool_len) != 0 || pool_len <= 0 ||
      pool_len > static_cast<int16_t>(sizeof pool))
    return 0;
  // The buffer is used again, so it is cleared to keep tokens of the first reply from being found
  // in the second.
  std::fill(reply.begin(), reply.end(), 0);
  if (g_spi_command(spi_context, 189, "$ZZSTO", 3, 36, pool, pool_len, reply.data(),
                    static_cast<int32_t>(reply.size())) != 3)
    return 0;
  char mark[64];
  // The token just has to be there; its value is not used afterwards.
  if (SSGETTKN(reply.data(), 0x0202013B, mark, sizeof mark, 1) != 0) return 0;
  std::memset(record, 0, 72);
  // The 16 bytes at 40 are not combined from the volumes and stay blank.
  std::memset(record + 40, ' ', 16);
  // The first 8 bytes describe the virtual disk itself, not its volumes.
  std::memcpy(record, own, 8);
  // Asks for the first, second and following object name until one is missing, which is the normal
  // end. A reply without any still returns -1, with the sums at zero.
  for (int16_t i = 1;; ++i) {
    char vol[48];
    int16_t vl = 0;
    if (SSGETTKN(reply.data(), TKN_OBJECT_NAME, vol, sizeof vol, i, &vl) != 0) break;
    if (vl <= 0 || vl > static_cast<int16_t>(sizeof vol)) return 0;
    char r[72];
    if (!UT_FILEINFO_TYPE_2(vol, vl, r, &error)) return 0;
    // These five values are added up over the volumes, while the one at 32 takes the largest:
    // volumes with 100 and 300 there give 300, not 400.
    for (int at : {8, 16, 24, 56, 64}) be_put_i64(U(record), at, be_get_i64(U(record), at) + be_get_i64(U(r), at));
    be_put_i64(U(record), 32, std::max(be_get_i64(U(record), 32), be_get_i64(U(r), 32)));
  }
  return -1;
}
