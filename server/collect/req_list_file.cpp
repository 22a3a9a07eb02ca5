// File listings: 301 files by patterns, 303 partitions, 304 alternate-key
// files, 305 alternate keys, 317 openers.
#include <algorithm>
#include <cstring>
#include <string>

#include "collect/req_fields.h"
#include "collect/req_list.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/fileinfo.h"
#include "platform/files/filefind.h"
#include "platform/names/names.h"
#include "platform/proc/proc.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "util/ut_parse.h"
#include "util/ut_request.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

constexpr int16_t E_FS = 2;
constexpr int16_t E_BAD_DATA_TYPE = 28;
constexpr int16_t E_MAX_ENTITIES = 46;
constexpr int16_t E_NOT_RUNNING = 53;
constexpr int16_t E_BAD_RESOLVE = 60;
constexpr int16_t E_BAD_PERCENT = 69;
// The limit holds for each table on its own: a list may carry 40 includes and 40 omits, and the
// 41st of either kind is refused with E_MAX_ENTITIES.
constexpr int16_t kMaxPatterns = 40;
// Extent sizes are counted in pages and the end of file in bytes, so the extent arithmetic in
// KAVO_LIST_FILENAME_LOAD converts with this.
constexpr int16_t kPageBytes = 2048;

const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
// The information records keep their numbers big-endian whatever the host's order, and the
// position is a byte offset, not a word index.
int16_t W(const char* r, size_t at) { return be_get_i16(U(r), at); }
char TF(bool b) { return b ? 'T' : 'F'; }


// A decimal field of the request: -1 and the value, 0 when not numeric.
bool number_at(const char* request, int32_t request_length, int32_t at, int32_t width, int16_t* value) {
  char buf[8];
  // The buffer holds 8 bytes, so a width above 8 would run past it; the callers here pass 5 and 3.
  REQ_REQUEST_BYTES(request, request_length, at, width, buf);
  return UT_H16IN(buf, static_cast<int16_t>(width), *value) == 0;
}

void fs_error(char* block, int16_t error) { ERRMSG_CREATE(block, '2', E_FS, error); }

// "Searching at file : " and the last name looked at (local form).
void progress(char* block, const char* lead, const char* name, int16_t length) {
  // The name is worked on in a copy because UT_FILENAME_LOCALIFPOSSIBLE changes text and length in
  // place, and the caller's name must stay as the search returned it.
  char local[FILENAME_MAXLEN + 1];
  std::memset(local, ' ', sizeof local);
  int16_t n = std::min<int16_t>(length, FILENAME_MAXLEN);
  std::memcpy(local, name, static_cast<size_t>(std::max<int16_t>(n, 0)));
  UT_FILENAME_LOCALIFPOSSIBLE(local, FILENAME_MAXLEN, &n);
  std::string t = std::string(lead) + std::string(local, static_cast<size_t>(std::max<int16_t>(n, 0)));
  // A progress message carries indicator '3', where the errors of this file carry '2'.
  block[HS_ERROR_INDICATOR] = '3';
  // The text is blanked first so that a short name does not leave the end of an earlier, longer
  // message behind it.
  std::memset(block + HS_ERROR_TEXT, ' ', HS_ERROR_TEXT_LENGTH);
  std::memcpy(block + HS_ERROR_TEXT, t.data(), std::min<size_t>(t.size(), HS_ERROR_TEXT_LENGTH));
}

// The length handed back to the caller and the one in the message header have to agree, so both
// change together here. Report 301 starts at its full length and uses this to cut the reply down
// to the L301N or L301E form.
void set_length(char* block, int16_t* block_length, int16_t length) {
  *block_length = length;
  INIT_HEADER_MSG_LENGTH(block, block_length);
}

// ---- 301 ---------------------------------------------------------------------------

// A volume part that the parser could not find as a process is still
// accepted when it is a volume of the node.
bool volume_of_node(const char* name, int16_t length) {
  char vol[16];
  int16_t vl = 0;
  // Without defaults, a name that has no volume part gives length 0 and is refused here, rather
  // than passing on the strength of the current default volume.
  if (FILENAME_DECOMPOSE_(name, length, vol, sizeof vol, &vl, 0, FILENAME_DECOMPOSE_NODEFAULTS) != 0 || vl == 0)
    return false;
  int16_t info[8] = {};
  return DEVICE_GETINFOBYNAME_(vol, vl, info) == 0 && info[6] == 3;
}

// The first call: the pattern list and the filters. 0 to go on, else the
// handler's result (the error reply is in the block).
int16_t filename_first_call(CONTEXT_LIST_FILENAME* c, const char* request, int32_t request_length, char* block) {
  // Neither this function nor the handler clears the pattern counts, pattern_index or code_filter,
  // so both rely on a fresh context arriving zeroed.
  UT_IO_INIT(&c->search.io_counter);
  std::string list = REQ_REQUEST_TEXT(request, request_length, 201, 47);
  // A blank first byte in the short field means that the pattern list is in the long field at 265
  // instead; the two are not combined.
  if (REQ_REQUEST_BYTE(request, request_length, 201) == ' ') list = REQ_REQUEST_TEXT(request, request_length, 265, 1000);
  const bool expand = REQ_REQUEST_BYTE(request, request_length, 250) == 'T';
  // Kept outside the loop because it is the parser's place in the list: each turn takes the next
  // pattern from where the last one stopped.
  int16_t position = 0;
  for (;;) {
    UT_ENTITY_SPEC refused{};
    UT_ENTITY_NAME item{};
    int16_t kind = 0, error = 0, found = 0, sign = '+';
    // Every volume ("$*", the Files page's name when none is typed) is a
    // pattern like any other here: the listing is of names, not a
    // measurement, and goes over the volumes in steps.
    int16_t r = UT_GET_NEXT_FILENAME(refused, kind, error, position, list.data(), static_cast<int16_t>(list.size()),
                                     0, -1, found, item, sign);
    // A result of 0 has two meanings: with an error number the list itself failed, without one the
    // parser refused the name it put into refused.
    if (r == 0) {
      if (error != 0) {
        fs_error(block, error);
        return 3;
      }
      // Setting found lets the refused volume go on through the loop like a pattern the parser
      // accepted.
      if (kind == UT_ENTITY_NAMED && volume_of_node(refused.name, refused.length)) {
        found = -1;
      } else {
        ERRMSG_INFO info{};
        ERRMSG_INFO_SET(&info, E_NOT_RUNNING, 0, 0, refused.name, refused.length);
        ERRMSG_LOAD_INFO(info, block);
        return 3;
      }
    }
    // A list without includes is not refused here; the handler's first step to a pattern then
    // finds none and ends the listing.
    if (!found) break;
    char name[FILENAME_MAXLEN + 1];
    std::memset(name, ' ', sizeof name);
    int16_t length = std::min<int16_t>(item.length, FILENAME_MAXLEN);
    std::memcpy(name, item.name, static_cast<size_t>(length));
    if (expand) UT_FILENAME_PATTERN_TO_FULL(name, FILENAME_MAXLEN, &length);
    // A '-' before a pattern sends it to the omits, which are tested against each file found; the
    // includes are searched one after another.
    CONTEXT_LIST_NAME* table = sign == '-' ? c->omits : c->includes;
    int16_t& count = sign == '-' ? c->omit_count : c->include_count;
    if (count >= kMaxPatterns) {
      ERRMSG_CREATE(block, '2', E_MAX_ENTITIES);
      return 3;
    }
    // Omits are compared with the names the search returns, so they are resolved once now.
    // Includes stay unresolved because FILENAME_FINDSTART_ receives them together with the
    // requested resolve level.
    if (sign == '-') UT_FILENAME_RESOLVE(name, FILENAME_MAXLEN, &length, -1);
    table[count].length = length;
    // The names are stored without terminator or padding, so an entry can only be used together
    // with its length.
    std::memcpy(table[count].name, name, static_cast<size_t>(length));
    ++count;
  }
  // This makes the handler open the first include on this same call, by the path it also takes
  // after a finished pattern.
  c->search.next_pattern = -1;
  c->resolve_level = REQ_LIST_RESOLVE_LEVEL(REQ_REQUEST_BYTE(request, request_length, 200));
  if (c->resolve_level == -2) {
    ERRMSG_CREATE(block, '2', E_BAD_RESOLVE);
    return 3;
  }
  c->want_info = REQ_REQUEST_BYTE(request, request_length, 248) == 'T' ? -1 : 0;
  c->want_eof = REQ_REQUEST_BYTE(request, request_length, 249) == 'T' ? -1 : 0;
  if (REQ_REQUEST_BYTE(request, request_length, 251) == 'T') {
    c->code_filter = -1;
    if (!number_at(request, request_length, 252, 5, &c->file_code)) {
      ERRMSG_CREATE(block, '2', E_BAD_DATA_TYPE);
      return 3;
    }
  }
  c->crash_open = REQ_REQUEST_BYTE(request, request_length, 257) == 'T' ? -1 : 0;
  c->rollforward = REQ_REQUEST_BYTE(request, request_length, 258) == 'T' ? -1 : 0;
  c->broken = REQ_REQUEST_BYTE(request, request_length, 259) == 'T' ? -1 : 0;
  c->corrupt = REQ_REQUEST_BYTE(request, request_length, 260) == 'T' ? -1 : 0;
  c->full_operator = REQ_REQUEST_BYTE(request, request_length, 261);
  // The threshold is parsed only when an operator was given, so a blank threshold is no error as
  // long as the filter is off.
  if (c->full_operator != ' ' && !number_at(request, request_length, 262, 3, &c->full_threshold)) {
    ERRMSG_CREATE(block, '2', E_BAD_PERCENT);
    return 3;
  }
  return 0;
}

// The division drops the fraction: 1500 of 4096 gives 150000 / 4096 = 36. An empty whole counts as
// 0 percent instead of dividing by zero.
int64_t percent_of(int64_t part, int64_t whole) { return whole == 0 ? 0 : part * 100 / whole; }

// One step of the search: 8 a file that qualifies (its name at 201), 9
// skipped, 3 the end of this pattern (*error 1) or a failure (error reply).
int16_t KAVO_LIST_FILENAME_SEARCH(CONTEXT_LIST_FILENAME* c, char* block, int16_t* error, char* name,
                                  int16_t* length) {
  int16_t info[5] = {};
  *error = FILENAME_FINDNEXT_(c->search.search_id, name, FILENAME_MAXLEN, length, info);
  // The end of the pattern returns the same 3 as a failure but writes no error reply; the handler
  // tells them apart by *error.
  if (*error == FEEOF) return 3;
  if (*error != 0) {
    fs_error(block, *error);
    return 3;
  }
  // The tests run from cheap to costly: the file code came with the name, the omits need only a
  // comparison, and the information call below is made just for files that are still left.
  if (c->code_filter && info[4] != c->file_code) return 9;
  // One matching omit is enough to drop the file. Only the result 2 counts as a match; any other
  // result keeps it.
  for (int16_t i = 0; i < c->omit_count; ++i)
    if (FILENAME_MATCH_(name, *length, c->omits[i].name, c->omits[i].length) == 2) return 9;
  if (c->crash_open || c->rollforward || c->broken || c->corrupt || c->full_operator != ' ') {
    char r[32];
    int16_t e = 0;
    // A file whose information cannot be read is skipped and its error dropped, so that one such
    // file does not end the whole listing.
    if (!UT_FILEINFO_TYPE_7(name, *length, r, &e)) return 9;
    // The chosen conditions are combined with "and": asking for crash-open and broken files lists
    // only files that are both.
    if (c->crash_open && W(r, 0) != 1) return 9;
    if (c->rollforward && W(r, 2) != 1) return 9;
    if (c->broken && W(r, 4) != 1) return 9;
    if (c->corrupt && W(r, 6) != 1) return 9;
    const int64_t pct = percent_of(be_get_i64(U(r), 16), be_get_i64(U(r), 24));
    // Both comparisons are strict: with a threshold of 80, a file at exactly 80 percent is listed
    // neither by '1' (above) nor by '2' (below).
    if (c->full_operator == '1' && !(pct > c->full_threshold)) return 9;
    if (c->full_operator == '2' && !(pct < c->full_threshold)) return 9;
  }
  return 8;
}

}  // namespace

// Maps '0' to '3' onto the levels -1 to 2, so '0' gives -1 and '3' gives 2. Since -1 is a valid
// level, -2 is what reports a bad code, and callers must test for exactly that.
int16_t REQ_LIST_RESOLVE_LEVEL(char code) { return code >= '0' && code <= '3' ? int16_t(code - '0' - 1) : int16_t(-2); }

// Writes through L301's fields for reports 303, 304 and 317 as well, so those layouts must keep
// the name fields at the same places as L301. A part that cannot be taken from the name leaves its
// field untouched.
void REQ_LIST_NAME_PIECES(char* block, const char* name, int16_t length, bool with_lower) {
  // The order follows the name levels from -1 (node) to 2 (file), because the loop picks the field
  // as level + 1.
  const WIRE_FIELD* fields[] = {&L301::NODE, &L301::VOLUME, &L301::SUBVOL, &L301::FILE};
  for (int16_t level = -1; level <= (with_lower ? 2 : 0); ++level) {
    char piece[16];
    int16_t pl = 0;
    if (FILENAME_DECOMPOSE_(name, length, piece, sizeof piece, &pl, level) == 0)
      REQ_TEXT(block, *fields[level + 1], piece, pl);
  }
  REQ_LIST_LOCAL_NAME(block, L301::NAME, name, length);
}

void REQ_LIST_LOCAL_NAME(char* block, const WIRE_FIELD& field, const char* name, int16_t length) {
  char local[FILENAME_MAXLEN + 1];
  std::memset(local, ' ', sizeof local);
  int16_t n = std::min<int16_t>(length, FILENAME_MAXLEN);
  std::memcpy(local, name, static_cast<size_t>(std::max<int16_t>(n, 0)));
  UT_FILENAME_LOCALIFPOSSIBLE(local, FILENAME_MAXLEN, &n);
  // The whole width is blanked because the copy moves at most FILENAME_MAXLEN bytes and would not
  // fill a wider field.
  std::memset(REQ_AT(block, field), ' ', static_cast<size_t>(field.width));
  std::memcpy(REQ_AT(block, field), local, static_cast<size_t>(std::min<int32_t>(field.width, FILENAME_MAXLEN)));
}

void KAVO_LIST_FILENAME_CLEANUP(void* context_data) {
  // The handler passes its CONTEXT_LIST_FILENAME here, so the search part has to stay the first
  // member of that structure for this cast to hold.
  auto* s = static_cast<CONTEXT_LIST_SEARCH*>(context_data);
  if (s->search_open == -1) FILENAME_FINDFINISH_(s->search_id);
  // Clearing the flag makes a repeated call harmless. That matters because the handler calls this
  // between patterns, and it is also registered as the context's cleanup.
  s->search_open = 0;
}

// Fills the L301 reply from the record UT_FILEINFO_TYPE_1 returned. All reads are big-endian at
// fixed byte offsets, so a change to the record must be followed here. A flag word becomes 'T'
// when it is not zero, except for BUFFERED, which is 'T' when its word is 0.
void KAVO_LIST_FILENAME_LOAD(char* block, const char* r) {
  using namespace L301;
  const int16_t sql_type = W(r, 0);
  const int64_t eof = be_get_i64(U(r), 242);
  const int64_t max_size = be_get_i64(U(r), 250);
  const int32_t primary = be_get_i32(U(r), 270), secondary = be_get_i32(U(r), 274);
  const int16_t allocated = W(r, 24);
  *REQ_AT(block, OPEN) = TF(W(r, 80) != 0);
  REQ_NUM(block, END_OF_FILE, eof);
  UT_ASCII_SQL_TYPE(sql_type, REQ_AT(block, SQL_TYPE_TEXT), static_cast<int16_t>(SQL_TYPE_TEXT.width));
  // For SQL types 5 and 7 the file type text is left as the header set it up.
  if (sql_type != 5 && sql_type != 7)
    UT_ASCII_FILE_TYPE(W(r, 2), REQ_AT(block, FILE_TYPE_TEXT), static_cast<int16_t>(FILE_TYPE_TEXT.width));
  REQ_NUM(block, FILE_CODE, W(r, 4));
  REQ_NUM(block, RECORD_LENGTH, be_get_i32(U(r), 258));
  REQ_NUM(block, BLOCK_LENGTH, be_get_i32(U(r), 262));
  // A negative key offset means there is none to show, and the field is left alone.
  if (be_get_i32(U(r), 266) >= 0) REQ_NUM(block, KEY_OFFSET, be_get_i32(U(r), 266));
  REQ_NUM(block, KEY_LENGTH, W(r, 12));
  REQ_NUM(block, LOCK_KEY_LENGTH, W(r, 14));
  *REQ_AT(block, QUEUE_FILE) = TF(W(r, 16) != 0);
  REQ_NUM(block, PRIMARY_EXTENT, primary);
  REQ_NUM(block, SECONDARY_EXTENT, secondary);
  REQ_NUM(block, MAX_EXTENTS, W(r, 22));
  REQ_NUM(block, EXTENTS_ALLOCATED, allocated);
  // Local civil times; a time that is not set stays blank.
  auto stamp = [&](const WIRE_FIELD& f, size_t at) { REQ_STAMP(block, f, be_get_i64(U(r), at)); };
  stamp(CREATION_TIME, 26);
  stamp(LAST_OPEN_TIME, 34);
  stamp(EXPIRATION_TIME, 42);
  // The cast to unsigned keeps an owner whose top bit is set from being formatted as a negative
  // number.
  UT_FORMAT_USERID(static_cast<uint16_t>(W(r, 50)), REQ_AT(block, OWNER), static_cast<int16_t>(OWNER.width));
  const int16_t security = W(r, 52);
  // The word packs four 3-bit codes, the first in the highest bits: the shifts run 9, 6, 3, 0, so
  // octal 0207 gives the codes 0, 2, 0 and 7 from left to right.
  for (int i = 0; i < 4; ++i) UT_ID_CODE_ASCII(static_cast<int16_t>((security >> (9 - 3 * i)) & 7), REQ_AT(block, SECURITY) + i);
  *REQ_AT(block, SAFEGUARD) = TF(W(r, 176) != 0);
  *REQ_AT(block, PROGID) = TF(W(r, 54) != 0);
  *REQ_AT(block, CLEAR_ON_PURGE) = TF(W(r, 56) != 0);
  *REQ_AT(block, LICENSED) = TF(W(r, 58) != 0);
  *REQ_AT(block, ODD_UNSTRUCTURED) = TF(W(r, 74) != 0);
  *REQ_AT(block, AUDITED) = TF(W(r, 66) != 0);
  *REQ_AT(block, AUDIT_COMPRESS) = TF(W(r, 64) != 0);
  *REQ_AT(block, DATA_COMPRESS) = TF(W(r, 96) != 0);
  *REQ_AT(block, INDEX_COMPRESS) = TF(W(r, 98) != 0);
  *REQ_AT(block, REFRESH_EOF) = TF(W(r, 68) != 0);
  *REQ_AT(block, VERIFY_WRITES) = TF(W(r, 60) != 0);
  *REQ_AT(block, SERIAL_WRITES) = TF(W(r, 62) != 0);
  *REQ_AT(block, CRASH_OPEN) = TF(W(r, 82) != 0);
  *REQ_AT(block, ROLLFORWARD_NEEDED) = TF(W(r, 84) != 0);
  *REQ_AT(block, BROKEN) = TF(W(r, 86) != 0);
  *REQ_AT(block, CORRUPT) = TF(W(r, 88) != 0);
  *REQ_AT(block, SECONDARY_PARTITION) = TF(W(r, 90) != 0);
  if (W(r, 92) != 0) REQ_NUM(block, INDEX_LEVELS, W(r, 92));
  *REQ_AT(block, SQL_PROGRAM) = TF(W(r, 172) != 0);
  *REQ_AT(block, SQL_VALID) = TF(W(r, 174) != 0);
  stamp(MODIFICATION_TIME, 164);
  REQ_NUM(block, FILE_FORMAT, W(r, 182));
  *REQ_AT(block, BUFFERED) = TF(W(r, 76) == 0);
  if (max_size > 0) {
    const int64_t pct = percent_of(eof, max_size);
    // A percentage outside 0 to 100 is not shown, so an end of file beyond the maximum size leaves
    // the field empty rather than wrong.
    if (pct >= 0 && pct <= 100) REQ_NUM(block, PERCENT_FULL, pct);
  }
  REQ_NUM(block, MAX_FILE_SIZE, max_size);
  REQ_NUM(block, PARTITIONS, W(r, 150));
  REQ_NUM(block, PARTITION_KEY_LENGTH, W(r, 152));
  REQ_NUM(block, ALTERNATE_KEYS, W(r, 154));
  *REQ_AT(block, SQL_UNRECLAIMED) = TF(W(r, 178) != 0);
  *REQ_AT(block, SQL_INCOMPLETE_DDL) = TF(W(r, 180) != 0);
  *REQ_AT(block, OSS_FILE) = 'F';
  *REQ_AT(block, SECURITY_OSS) = 'F';
  *REQ_AT(block, SECURITY_SAFEGUARD) = TF(W(r, 176) != 0);
  *REQ_AT(block, SECURITY_GUARDIAN) = 'T';
  int16_t tl = 0;
  UT_FILE_CODE_ASCII(W(r, 4), REQ_AT(block, FILE_CODE_TEXT), static_cast<int16_t>(FILE_CODE_TEXT.width), &tl, 0);
  if (allocated > 0) {
    // The first extent has the primary size and the rest the secondary size: 10 and 20 pages with
    // 4 extents give 10 + 20 * 3 = 70 pages. The product is formed in 64 bits because large
    // extents could overflow 32.
    REQ_NUM(block, PAGES_ALLOCATED, static_cast<int64_t>(primary) + static_cast<int64_t>(secondary) * (allocated - 1));
    // Extents used: the primary, then as many secondaries as the rest of
    // the end of file needs (a division by zero gives 0).
    int64_t used = 0;
    if (eof > 0) {
      used = 1;
      const int64_t rest = eof - static_cast<int64_t>(primary) * kPageBytes;
      const int64_t per = static_cast<int64_t>(secondary) * kPageBytes;
      // Rounds up to whole extents. With 10 primary and 20 secondary pages, an end of file of
      // 100000 leaves 79520 bytes after the primary's 20480; at 40960 bytes each that is 2
      // secondaries, so 3 extents are used, and of 4 allocated 1 can be released.
      if (rest > 0) used += per == 0 ? 0 : (rest + per - 1) / per;
    }
    if (allocated - used > 0) REQ_NUM(block, EXTENTS_RELEASABLE, allocated - used);
  }
  REQ_NUM(block, SQL_TYPE, sql_type);
}

int16_t KAVO_LIST_FILENAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                               int16_t* block_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  // The context must have room for all of CONTEXT_LIST_FILENAME, both pattern tables and the file
  // record included. The reply starts at the full L301 length, and the shorter forms cut it down
  // later.
  if (!INIT_HEADER_RESPONSE_STD(control, &data, 4400, KAVO_LIST_FILENAME_CLEANUP, &fresh, block, block_length,
                                request, request_length, static_cast<int16_t>(L301::LENGTH),
                                static_cast<int16_t>(L301::RESEND), block + L301::LENGTH - 1))
    return 1;
  auto* c = static_cast<CONTEXT_LIST_FILENAME*>(data);
  if (fresh == -1) {
    if (int16_t r = filename_first_call(c, request, request_length, block)) return r;
  }
  if (c->search.next_pattern == -1) {
    // The finished search must be closed before FILENAME_FINDSTART_ stores a new id over the old
    // one, or it could no longer be ended. On the first call nothing is open and this does
    // nothing.
    KAVO_LIST_FILENAME_CLEANUP(c);
    // The index counts from 1 after this step, hence the - 1 below; going past the last include is
    // the regular end of the listing.
    if (++c->pattern_index > c->include_count) return 3;
    const CONTEXT_LIST_NAME& p = c->includes[c->pattern_index - 1];
    int16_t e = FILENAME_FINDSTART_(&c->search.search_id, p.name, p.length, c->resolve_level, 3, -1,
                                    FILENAME_FIND_TEMPORARY);
    if (e != 0) {
      fs_error(block, e);
      return 3;
    }
    // Set only once the search has really started, so the cleanup does not finish an id that was
    // never given out.
    c->search.search_open = -1;
    c->search.next_pattern = 0;
  }
  char name[FILENAME_MAXLEN + 1];
  int16_t length = 0, error = 0, r = 9;
  std::memset(name, ' ', sizeof name);
  while (r == 9) {
    // Asked before every step, so skipped files count too and a filter that matches little cannot
    // hold the handler for long. The search stays open in the context, and the next call goes on
    // after the last name looked at.
    if (UT_IO_LIMIT(&c->search.io_counter)) {
      progress(block, "Searching at file : ", name, length);
      return 8;
    }
    r = KAVO_LIST_FILENAME_SEARCH(c, block, &error, name, &length);
  }
  // The end of one pattern is not the end of the listing: returning 9 with next_pattern at -1 lets
  // the next call close this search and open the next include.
  if (r == 3 && error == FEEOF) {
    c->search.next_pattern = -1;
    return 9;
  }
  if (r != 8) return r;
  // Starting the count again after a hit makes the limit measure the steps since the last file
  // listed, not those of the whole listing.
  UT_IO_INIT(&c->search.io_counter);
  std::memcpy(REQ_AT(block, L301::NAME), name, static_cast<size_t>(length));
  REQ_LIST_NAME_PIECES(block, name, length, true);
  if (!c->want_info) {
    set_length(block, block_length, static_cast<int16_t>(L301N::LENGTH));
    return 5;
  }
  // Reached only when information was asked for, so want_eof narrows that request and has no
  // effect without want_info.
  if (c->want_eof) {
    int16_t open = 0;
    int64_t eof = 0;
    UT_PARTEOF_OUT out;
    out.open = &open;
    out.eof = &eof;
    if (UT_FILEINFO_PARTEOF(name, length, out)) {
      *REQ_AT(block, L301E::OPEN) = TF(open != 0);
      REQ_NUM(block, L301E::END_OF_FILE, eof);
      set_length(block, block_length, static_cast<int16_t>(L301E::LENGTH));
    }
    return 5;
  }
  int16_t ie = 0;
  // The name fields are already in the reply, so a file whose information cannot be read is still
  // listed, by name alone.
  if (UT_FILEINFO_TYPE_1(name, length, c->file_info, &ie)) KAVO_LIST_FILENAME_LOAD(block, c->file_info);
  return 5;
}

// ---- 303, 304, 305 -----------------------------------------------------------------

namespace {

// The header and the one file name at 200 of 303 to 305.
struct ONE_FILE {
  void* data = nullptr;
  int16_t fresh = 0;
  std::string name;
};
bool one_file_header(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                     int16_t* block_length, int16_t size, int32_t length, ONE_FILE& f) {
  // No cleanup routine is registered because these reports read their whole list into the context
  // on the first call and keep nothing open between calls.
  if (!INIT_HEADER_RESPONSE_STD(control, &f.data, size, nullptr, &f.fresh, block, block_length, request,
                                request_length, static_cast<int16_t>(length), 200, block + length - 1))
    return false;
  f.name = REQ_REQUEST_TEXT(request, request_length, 200, 47);
  return true;
}

// The list index and count that begin 303's, 304's and 305's areas.
struct INDEXED {
  // Starts at -1 and is stepped before use, so between calls it names the entry delivered last.
  int16_t index;
  // Limited to the number of entries the area has room for, which is what keeps the stepping index
  // inside it.
  int16_t count;
};

}  // namespace

int16_t KAVO_LIST_PARTNAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                               int16_t* block_length) {
  ONE_FILE f;
  if (!one_file_header(control, request, request_length, block, block_length, 4892, L303::LENGTH, f)) return 1;
  auto* c = static_cast<INDEXED*>(f.data);
  char* base = static_cast<char*>(f.data);
  // The area after index and count: the key length at 4, 16 names of 50 bytes from 6, and 16 keys
  // of 255 bytes from 806. It ends at 4886, inside the 4892 bytes requested.
  int16_t* key_length = reinterpret_cast<int16_t*>(base + 4);
  char* names = base + 6;                                     // 16 x {int16, 48}
  char* keys = base + 6 + 16 * 50;                            // 16 x 255
  if (f.fresh == -1) {
    c->index = -1;
    int16_t pair[2] = {}, error = 0;
    char partitions[UT_PARTITION_LIST_LENGTH], keylist[UT_PARTITION_KEYS_LENGTH];
    if (!UT_FILEINFO_TYPE_3(f.name.data(), static_cast<int16_t>(f.name.size()), pair, partitions, keylist,
                            &error)) {
      fs_error(block, error);
      return 3;
    }
    c->count = std::min<int16_t>(be_get_i16(U(partitions), 0), 16);
    *key_length = std::clamp<int16_t>(pair[1], 0, 255);
    // Steps over the 2-byte count in front of the names; the keys on the next line have 4 bytes in
    // front of them.
    std::memcpy(names, partitions + 2, 16 * 50);
    std::memcpy(keys, keylist + 4, 16 * 255);
  }
  if (++c->index >= c->count) return 3;
  const char* e = names + 50 * c->index;
  // The stored length is held within the name's limits before it is used, so a bad value cannot
  // make the name run into the next entry.
  const int16_t nl = std::clamp<int16_t>(be_get_i16(U(e), 0), 0, FILENAME_MAXLEN);
  REQ_LIST_NAME_PIECES(block, e + 2, nl, false);
  // Partitions are numbered from 1, so the entry at index 0 is shown as 1. Report 304 shows its
  // index unchanged, from 0.
  REQ_NUM(block, L303::PARTITION, c->index + 1);
  std::memcpy(REQ_AT(block, L303::PARTIAL_KEY), keys + 255 * c->index, static_cast<size_t>(*key_length));
  return 5;
}

int16_t KAVO_LIST_ALTKEYNAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                 char* block, int16_t* block_length) {
  ONE_FILE f;
  if (!one_file_header(control, request, request_length, block, block_length, 5006, L304::LENGTH, f)) return 1;
  auto* c = static_cast<INDEXED*>(f.data);
  char* list = static_cast<char*>(f.data) + 4;  // the list of UT_FILEINFO_TYPE_4 from its count on
  if (f.fresh == -1) {
    c->index = -1;
    int16_t count = 0, error = 0;
    // The list is written from its count on, and list - 2 is exactly where c->count lies. The call
    // therefore overwrites that field, and c->count may only be set afterwards.
    if (!UT_FILEINFO_TYPE_4(f.name.data(), static_cast<int16_t>(f.name.size()), &count, list - 2, &error)) {
      fs_error(block, error);
      return 1;
    }
    // 100 entries of 50 bytes after the first 4 end at 5004, which fits the 5006 bytes requested;
    // a higher limit needs a larger context.
    c->count = std::clamp<int16_t>(count, 0, 100);
  }
  // The end of the list returns 1, the same value as a failed read, while 303 uses 3 for both.
  if (++c->index >= c->count) return 1;
  const char* e = list + 50 * c->index;
  const int16_t nl = std::clamp<int16_t>(be_get_i16(U(e), 0), 0, FILENAME_MAXLEN);
  REQ_LIST_NAME_PIECES(block, e + 2, nl, true);
  REQ_NUM(block, L304::ENTRY, c->index);
  return 5;
}

int16_t KAVO_LIST_ALTKEY_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                             int16_t* block_length) {
  ONE_FILE f;
  if (!one_file_header(control, request, request_length, block, block_length, 1406, L305::LENGTH, f)) return 1;
  auto* c = static_cast<INDEXED*>(f.data);
  char* list = static_cast<char*>(f.data) + 4;
  if (f.fresh == -1) {
    c->index = -1;
    int16_t count = 0, error = 0;
    if (!UT_FILEINFO_TYPE_5(f.name.data(), static_cast<int16_t>(f.name.size()), &count, list - 2, &error)) {
      fs_error(block, error);
      return 1;
    }
    // Set after the call for the same reason as in 304: the list's own count was just written over
    // it. Here 100 descriptors of 14 bytes end at 1404 of the 1406 requested.
    c->count = std::clamp<int16_t>(count, 0, 100);
  }
  if (++c->index >= c->count) return 1;
  const char* d = list + 14 * c->index;
  using namespace L305;
  REQ_NUM(block, KEY_SPECIFIER, W(d, 0));
  REQ_NUM(block, KEY_LENGTH, W(d, 2));
  REQ_NUM(block, KEY_OFFSET, be_get_i32(U(d), 4));
  REQ_NUM(block, KEY_FILE, W(d, 8));
  // The descriptor's last word holds the flags. Bit 0 decides whether the null value is reported
  // at all, since the word at 10 has no meaning for a key without one.
  const uint16_t bits = static_cast<uint16_t>(W(d, 12));
  if (bits & 0x0001) REQ_NUM(block, NULL_VALUE, W(d, 10));
  *REQ_AT(block, NULL_DEFINED) = TF(bits & 0x0001);
  *REQ_AT(block, UNIQUE) = TF(bits & 0x0002);
  *REQ_AT(block, NO_AUTO_UPDATE) = TF(bits & 0x0004);
  *REQ_AT(block, INSERTION_ORDER) = TF(bits & 0x0008);
  return 5;
}

// ---- 317 ---------------------------------------------------------------------------

namespace {

// The pattern's adjustment before the search (the check-open-first flag
// is set unless a plain name or a whole-volume pattern is asked for).
void KAVO_LIST_OPENINFO_MODFNAME(CONTEXT_LIST_OPENINFO* c) {
  // Set before anything can return, so a pattern that cannot be taken apart keeps the flag and
  // goes to the search unchanged.
  c->check_open_first = -1;
  char vol[16], sub[16], file[16];
  int16_t vl = 0, sl = 0, fl = 0;
  // The volume may come from the defaults, but the other two parts are taken without them, so that
  // length 0 really means the part was not typed.
  if (FILENAME_DECOMPOSE_(c->name, c->name_length, vol, sizeof vol, &vl, 0) != 0 ||
      FILENAME_DECOMPOSE_(c->name, c->name_length, sub, sizeof sub, &sl, 1, FILENAME_DECOMPOSE_NODEFAULTS) != 0 ||
      FILENAME_DECOMPOSE_(c->name, c->name_length, file, sizeof file, &fl, 2, FILENAME_DECOMPOSE_NODEFAULTS) != 0)
    return;
  int16_t type = -1, subtype = 0;
  char text[64];
  if (UT_DEVICE_INFO(vol, vl, &type, &subtype, text) == 0 && type == 3 && subtype == 36) {
    // For this kind of device each missing lower part becomes "*", subvolume first. The first edit
    // updates name_length, which the second one needs.
    if (sl == 0) FILENAME_EDIT_(c->name, FILENAME_MAXLEN, &c->name_length, "*", 1, 1, FILENAME_EDIT_PATTERNS);
    if (fl == 0) FILENAME_EDIT_(c->name, FILENAME_MAXLEN, &c->name_length, "*", 1, 2, FILENAME_EDIT_PATTERNS);
    return;
  }
  int16_t count = 0, kind = 0, level = 0;
  if (FILENAME_SCAN_(c->name, c->name_length, &count, &kind, &level, FILENAME_SCAN_PATTERNS) != 0) return;
  if (kind == 0) {
    c->check_open_first = 0;
  } else if (level == 2 && sl == 1 && sub[0] == '*' && fl == 1 && file[0] == '*') {
    // "$VOL.*.*": the volume's open files ("$VOL.*" of the open-file search).
    char* dot = static_cast<char*>(std::memchr(c->name, '.', static_cast<size_t>(c->name_length)));
    if (dot != nullptr) {
      // Keeps the text up to the first dot and one character more: in "$VOL.*.*" the dot is at 4,
      // so the length becomes 6 and the name reads "$VOL.*". The bytes behind it stay but no
      // longer count.
      c->name_length = static_cast<int16_t>(dot - c->name + 2);
      c->check_open_first = 0;
    }
  }
}

void access_text(int16_t v, char* field, int32_t width) {
  static const char* const t[] = {"read/write", "read only", "write only", "extended"};
  std::memset(field, ' ', static_cast<size_t>(width));
  // The position in the table is the access code itself. A code outside 0 to 3 is shown as a
  // number behind a minus sign, so 7 appears as "-7".
  std::string s = v >= 0 && v <= 3 ? std::string(t[v]) : "-" + std::to_string(v);
  std::memcpy(field, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(width)));
}
void exclusion_text(int16_t v, char* field, int32_t width) {
  static const char* const t[] = {"shared", "exclusive", "process exclusive", "protected"};
  std::memset(field, ' ', static_cast<size_t>(width));
  // Here the order is that of the exclusion code, with "process exclusive" at 2 and "protected" at
  // 3; other values are shown as in access_text.
  std::string s = v >= 0 && v <= 3 ? std::string(t[v]) : "-" + std::to_string(v);
  std::memcpy(field, s.data(), std::min<size_t>(s.size(), static_cast<size_t>(width)));
}

// The opener's process fields (name, CPU, PIN); -1 when the handle holds one.
bool opener(char* block, const int16_t handle[10], const WIRE_FIELD& name, const WIRE_FIELD& cpu,
            const WIRE_FIELD& pin) {
  if (handle[0] == -1) return false;
  char pname[64];
  int16_t pl = 0, c = 0;
  int32_t p = 0;
  // The handle holds a process even if it cannot be taken apart, so the result is still true and
  // the caller goes on to look for program and terminal; only the name, CPU and PIN stay empty.
  if (PROCESSHANDLE_DECOMPOSE_(handle, &c, &p, nullptr, pname, sizeof pname, &pl) != 0) return true;
  // An unnamed process by its descriptor.
  if (pl == 0) PROCESSHANDLE_TO_FILENAME_(handle, pname, sizeof pname, &pl);
  char local[FILENAME_MAXLEN + 1];
  std::memset(local, ' ', sizeof local);
  // The name buffer is longer than the local one, so the length is cut before the copy.
  pl = std::min<int16_t>(pl, FILENAME_MAXLEN);
  std::memcpy(local, pname, static_cast<size_t>(std::max<int16_t>(pl, 0)));
  UT_FILENAME_LOCALIFPOSSIBLE(local, FILENAME_MAXLEN, &pl);
  REQ_TEXT(block, name, local, pl);
  REQ_NUM(block, cpu, c);
  REQ_NUM(block, pin, p);
  return true;
}

}  // namespace

void KAVO_LIST_OPENINFO_CLEANUP(void* context_data) {
  auto* c = static_cast<CONTEXT_LIST_OPENINFO*>(context_data);
  if (c->search_open == -1) FILENAME_FINDFINISH_(c->search_id);
  c->search_open = 0;
}

int16_t KAVO_LIST_OPENINFO_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                               int16_t* block_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, 80, KAVO_LIST_OPENINFO_CLEANUP, &fresh, block, block_length, request,
                                request_length, static_cast<int16_t>(L317::LENGTH), 200,
                                block + L317::LENGTH - 1))
    return 1;
  auto* c = static_cast<CONTEXT_LIST_OPENINFO*>(data);
  if (fresh == -1) {
    UT_IO_INIT(&c->io_counter);
    const int16_t level = REQ_LIST_RESOLVE_LEVEL(REQ_REQUEST_BYTE(request, request_length, 200));
    if (level == -2) {
      ERRMSG_CREATE(block, '2', E_BAD_RESOLVE);
      return 3;
    }
    std::string pattern = REQ_REQUEST_TEXT(request, request_length, 201, 47);
    c->name_length = static_cast<int16_t>(pattern.size());
    // c->name holds the pattern only until the first FILENAME_FINDNEXT_, which writes each name it
    // finds over it. Whatever needs the pattern has to run before that.
    std::memcpy(c->name, pattern.data(), pattern.size());
    KAVO_LIST_OPENINFO_MODFNAME(c);
    c->device_type = REQ_REQUEST_BYTE(request, request_length, 248) == 'T' ? 3 : -1;
    int16_t e = FILENAME_FINDSTART_(&c->search_id, c->name, c->name_length, level, c->device_type, -1,
                                    FILENAME_FIND_OPEN_FILES | FILENAME_FIND_TEMPORARY);
    if (e != 0) {
      fs_error(block, e);
      return 3;
    }
    c->search_open = -1;
    // There is no current file yet, so the loop below begins by fetching one.
    c->next_file = -1;
  }
  int16_t primary[10], backup[10], access = 0, exclusion = 0, sync = 0, access_id = 0, mask = 0;
  char opened[FILENAME_MAXLEN + 1];
  int16_t opened_length = 0;
  // Each turn fetches a file if none is current and then asks for its next opener; one opener ends
  // the loop and becomes one reply. File and position stay in the context, so the next call
  // continues with the same file.
  for (;;) {
    if (c->next_file) {
      // The open-file search lists only open files, opens of host processes
      // too (a count of the node's own opens would leave those out). Each
      // call is a counted step, also one that looked at a file nobody holds
      // open (error 2): a volume of files nobody opened hands back after 501
      // files like any other search, with the next file still to find.
      int16_t e = 0, info[5];
      do {
        e = FILENAME_FINDNEXT_(c->search_id, c->name, FILENAME_MAXLEN, &c->name_length, info);
        if (e == FEINVALOP && UT_IO_LIMIT(&c->io_counter)) return 8;
      } while (e == FEINVALOP);
      if (e == FEEOF) return 3;
      if (e != 0) {
        fs_error(block, e);
        return 3;
      }
      c->position = 0;
      c->next_file = 0;
      // Tested only after position and next_file are set: a return here resumes with the openers
      // of the file just found instead of skipping it.
      if (UT_IO_LIMIT(&c->io_counter)) return 8;
    }
    // The host's openers of every file the search finds come from the one
    // reading of the host's descriptors it made at its start.
    const FILENAME_FIND_READING_USE reading(c->search_id);
    int16_t e = FILE_GETOPENINFO_(c->name, c->name_length, &c->position, primary, backup, &access, &exclusion, &sync,
                                  opened, FILENAME_MAXLEN, &opened_length, &access_id, &mask);
    if (e == 0) break;
    // These results end the current file, not the listing, and the search moves on to the next
    // one. Any other error ends the listing with an error reply.
    if (e == 1 || e == 2 || e == 14 || e == 66 || e == 564 || e == 3503 || e == 3504) {
      c->next_file = -1;
      continue;
    }
    fs_error(block, e);
    return 3;
  }
  using namespace L317;
  // An open registered without the opener's name (a measurement's data
  // file) is listed under the name the search found.
  if (opened_length <= 0) REQ_LIST_NAME_PIECES(block, c->name, c->name_length, true);
  else REQ_LIST_NAME_PIECES(block, opened, opened_length, true);
  // The mask tells which outputs were filled in. The two handles are not initialized, so a handle
  // may be looked at only after its bit has been tested.
  bool have_primary = (mask & 0x8000) != 0 && opener(block, primary, PRIMARY_PROCESS, PRIMARY_CPU, PRIMARY_PIN);
  // A backup handle equal to the primary is the same process and is not listed twice.
  if ((mask & 0x4000) != 0 && (!have_primary || std::memcmp(primary, backup, sizeof primary) != 0))
    opener(block, backup, BACKUP_PROCESS, BACKUP_CPU, BACKUP_PIN);
  if (have_primary) {
    char program[FILENAME_MAXLEN + 1], terminal[FILENAME_MAXLEN + 1];
    int16_t gl = 0, tl = 0;
    if (PROCESS_GETINFO_(primary, nullptr, 0, nullptr, nullptr, nullptr, terminal, FILENAME_MAXLEN, &tl, nullptr,
                         nullptr, nullptr, nullptr, nullptr, program, FILENAME_MAXLEN, &gl) == 0) {
      UT_FILENAME_LOCALIFPOSSIBLE(program, FILENAME_MAXLEN, &gl);
      UT_FILENAME_LOCALIFPOSSIBLE(terminal, FILENAME_MAXLEN, &tl);
      REQ_TEXT(block, PROGRAM, program, gl);
      REQ_TEXT(block, HOME_TERMINAL, terminal, tl);
    } else {
      // A host process: its executable and terminal.
      std::string prog, term;
      if (PLAT_PROC_HOST_INFO(primary, prog, term) == 0) {
        REQ_TEXT(block, PROGRAM, prog.data(), static_cast<int32_t>(prog.size()));
        REQ_TEXT(block, HOME_TERMINAL, term.data(), static_cast<int32_t>(term.size()));
      }
    }
  }
  if (mask & 0x2000) access_text(access, REQ_AT(block, ACCESS), ACCESS.width);
  if (mask & 0x1000) exclusion_text(exclusion, REQ_AT(block, EXCLUSION), EXCLUSION.width);
  if (mask & 0x0800) REQ_NUM(block, SYNC_DEPTH, sync);
  // The group is in the high byte and the user in the low one: 0x02FF gives 2 and 255. The masks
  // also remove the sign bits that the shift of a negative value brings in, so 0xFFFF gives 255
  // and 255.
  if (mask & 0x0200)
    UT_FORMAT_GROUPUSER_ID(static_cast<int16_t>((access_id >> 8) & 0xff), static_cast<int16_t>(access_id & 0xff),
                           REQ_AT(block, ACCESS_ID), static_cast<int16_t>(ACCESS_ID.width));
  return 5;
}
