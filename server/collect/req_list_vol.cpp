// Volume listings: 302 volumes with their figures, 383 subvolumes with
// their sums, 318 volume statistics from the storage subsystem.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "collect/req_fields.h"
#include "collect/req_list.h"
#include "collect/req_tcpip.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/filefind.h"
#include "platform/names/names.h"
#include "util/ut_field.h"
#include "util/ut_fileinfo.h"
#include "util/ut_filename.h"
#include "util/ut_request.h"
#include "util/ut_spi.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

// Answers three listings from a name search that stays open in the request's context between
// calls. The first call on a new context starts the search; later calls go on with the next name
// and return 5 with a row, or 3 at the end or on a search error. 302 and 318 share one context
// type, one start and one cleanup, while 383 reads file names and adds them up until the group
// changes. For virtual disks, 302 lends its control and block to the storage callback through two
// globals.
constexpr int16_t E_FS = 2;
constexpr int16_t E_BAD_RESOLVE = 60;
constexpr int16_t kSubtypeVirtual = 36;
constexpr int16_t kSubtypeOptical = 56;

const uint8_t* U(const char* p) { return reinterpret_cast<const uint8_t*>(p); }
char TF(bool b) { return b ? 'T' : 'F'; }


// Shortens a block whose header was built for the full layout. The returned length and the length
// inside the header have to change together, so both are set here.
void set_length(char* block, int16_t* block_length, int16_t length) {
  *block_length = length;
  INIT_HEADER_MSG_LENGTH(block, block_length);
}

// Turns 2048-byte pages into whole megabytes, rounding down: 512 pages give 1, 1000 pages give 1
// as well, 1024 give 2.
int64_t megabytes(int64_t pages) { return pages * 2048 / 1048576; }

// The volume search of 302 and 318 on a new context: 0 to go on, else the
// handler's result.
int16_t volume_search_start(CONTEXT_LIST_VOLUME* c, const char* request, int32_t request_length, char* block) {
  // A level of -2 marks a resolve byte that can't be used. It is refused before a search exists,
  // so there is nothing to finish.
  const int16_t level = REQ_LIST_RESOLVE_LEVEL(REQ_REQUEST_BYTE(request, request_length, 200));
  if (level == -2) {
    ERRMSG_CREATE(block, '2', E_BAD_RESOLVE);
    return 3;
  }
  std::string pattern = REQ_REQUEST_TEXT(request, request_length, 201, 47);
  int16_t e = FILENAME_FINDSTART_(&c->search_id, pattern.data(), static_cast<int16_t>(pattern.size()), level, 3);
  if (e != 0) {
    ERRMSG_CREATE(block, '2', E_FS, e);
    return 3;
  }
  // Set only after the start succeeded, because the cleanup takes -1 as the sign that search_id
  // names a search it has to finish.
  c->search_open = -1;
  return 0;
}

// The SPI command of the storage subsystem for UT_INFO_VIRTUAL_DISK: the
// walk of the request layer with a conversation of its own. The caller reads
// the reply's tokens (the pool a disk is in, the volumes of a pool), so the
// reply area gets the whole reply buffer, to be read from its start.
CONTEXT_CONTROL* g_control = nullptr;
char* g_block = nullptr;
int16_t storage_command(void*, int16_t subsystem, const char* manager, int16_t command, int16_t object_type,
                        const char* object, int16_t object_length, char* reply, int32_t reply_length) {
  // Outside the virtual disk lookup both pointers are null, and the command then answers 0 without
  // an exchange.
  if (g_control == nullptr || g_block == nullptr) return 0;
  char header[HEADER_STD_LENGTH];
  // The exchange may write an error into the header of the block it is given, which here is the
  // listing's own row. The copy lets the header be put back whatever the result.
  std::memcpy(header, g_block, sizeof header);
  // The conversation's memory is zeroed and lives just for this call, so the reply has to be
  // copied out before the return.
  std::vector<char> memory(CONTEXT_TCPIP_DATA_SIZE);
  auto* context = reinterpret_cast<CONTEXT_TCPIP*>(memory.data());
  char item[48], name[48], record[512];
  int16_t il = 0, nl = 0, error = 0;
  int16_t r = KAVO_TCPIP_CMD_PROCESS(g_control, g_block, context, true, subsystem, command, object_type, nullptr,
                                     nullptr, manager, static_cast<int16_t>(std::strlen(manager)), object,
                                     object_length, &error, item, &il, name, &nl, record,
                                     static_cast<int16_t>(sizeof record));
  // An exchange that failed leaves no error in the listing's block.
  std::memcpy(g_block, header, sizeof header);
  if (r != 3) return r;
  char* buffer = SPI_CONTEXT_BUFFER(context);
  // The used length stands in the buffer itself, at byte 8. It must be positive and fit both the
  // caller's area and the SPI buffer, or the copy would run past one of them; otherwise the answer
  // is 0.
  const int32_t used = be_get_i32(U(buffer), 8);
  if (used <= 0 || used > reply_length || used > SPI_UT_BUFFER_SIZE) return 0;
  std::memcpy(reply, buffer, static_cast<size_t>(used));
  // The copied buffer still carries the read position of the exchange. Resetting it lets the
  // caller find the tokens from the first one on.
  if (SSPUTTKN(reply, TKN_RESET_BUFFER) != SPI_OK) return 0;
  return r;
}

}  // namespace

void KAVO_LIST_VOLUMENAME_CLEANUP(void* context_data) {
  auto* c = static_cast<CONTEXT_LIST_VOLUME*>(context_data);
  // Finishes a search only if one was started. Clearing the flag afterwards makes a second cleanup
  // of the same context harmless.
  if (c->search_open == -1) FILENAME_FINDFINISH_(c->search_id);
  c->search_open = 0;
}
void KAVO_STATS_VOLUME_CLEANUP(void* context_data) { KAVO_LIST_VOLUMENAME_CLEANUP(context_data); }

int16_t KAVO_LIST_VOLUMENAME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                                 char* block, int16_t* block_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, 334, KAVO_LIST_VOLUMENAME_CLEANUP, &fresh, block, block_length,
                                request, request_length, static_cast<int16_t>(L302::LENGTH), 200,
                                block + L302::LENGTH - 1))
    return 1;
  auto* c = static_cast<CONTEXT_LIST_VOLUME*>(data);
  // The request's options are read once, on the new context. Later calls find the search and
  // want_info there and go straight to the next name.
  if (fresh == -1) {
    if (int16_t r = volume_search_start(c, request, request_length, block)) return r;
    c->want_info = REQ_REQUEST_BYTE(request, request_length, 248) == 'T' ? -1 : 0;
  }
  char name[FILENAME_MAXLEN + 1];
  int16_t length = 0, info[5] = {};
  int16_t e = FILENAME_FINDNEXT_(c->search_id, name, FILENAME_MAXLEN, &length, info);
  // The end of the search is no error, so the block gets no message; other codes are reported with
  // their number.
  if (e == FEEOF) return 3;
  if (e != 0) {
    ERRMSG_CREATE(block, '2', E_FS, e);
    return 3;
  }
  REQ_LIST_NAME_PIECES(block, name, length, false);
  // Without figures the row is cut to the shorter name layout, and the volume itself is not asked.
  if (!c->want_info) {
    set_length(block, block_length, static_cast<int16_t>(L302N::LENGTH));
    return 5;
  }
  char* r = c->record;
  int16_t error = 0;
  char type = '1';
  bool got;
  // The subtype that came with the name chooses the source: virtual disks are asked through the
  // storage subsystem, others through the file information call. Both fill the same record, so the
  // code below reads one layout.
  if (info[1] == kSubtypeVirtual) {
    type = '2';
    UT_FILEINFO_SET_SPI_COMMAND(storage_command);
    // The callback's parameters carry neither the control nor the block, so they are lent through
    // the globals and taken back directly after the call.
    g_control = control;
    g_block = block;
    got = UT_INFO_VIRTUAL_DISK(nullptr, name, length, r) != 0;
    g_control = nullptr;
    g_block = nullptr;
  } else {
    if (info[1] == kSubtypeOptical) type = '3';
    got = UT_FILEINFO_TYPE_2(name, length, r, &error) != 0;
  }
  // A volume that gives no figures still gets its name row, and 5 keeps the listing going to the
  // next volume.
  if (!got) {
    set_length(block, block_length, static_cast<int16_t>(L302N::LENGTH));
    return 5;
  }
  using namespace L302;
  const int64_t capacity = be_get_i64(U(r), 8), free = be_get_i64(U(r), 16);
  *REQ_AT(block, DEMOUNTABLE) = TF(be_get_i16(U(r), 0) != 0);
  *REQ_AT(block, AUDITED) = TF(be_get_i16(U(r), 2) != 0);
  REQ_NUM(block, CAPACITY_MB, megabytes(capacity));
  REQ_NUM(block, FREE_MB, megabytes(free));
  // Computed from pages, before any rounding to megabytes: capacity 1000 with 250 free gives 750 *
  // 100 / 1000 = 75. A capacity of 0 shows 0 instead of dividing.
  REQ_NUM(block, PERCENT_FULL, capacity == 0 ? 0 : (capacity - free) * 100 / capacity);
  REQ_NUM(block, FRAGMENTS, be_get_i64(U(r), 24));
  REQ_NUM(block, LARGEST_FRAGMENT_MB, megabytes(be_get_i64(U(r), 32)));
  REQ_TEXT(block, PRIMARY_PRODUCT, r + 40, 8);
  REQ_TEXT(block, MIRROR_PRODUCT, r + 48, 8);
  REQ_NUM(block, PRIMARY_CAPACITY_MB, megabytes(be_get_i64(U(r), 56)));
  if (be_get_i64(U(r), 64) > 0) REQ_NUM(block, MIRROR_CAPACITY_MB, megabytes(be_get_i64(U(r), 64)));
  REQ_NUM(block, LDEV, be_get_i32(U(r), 4));
  *REQ_AT(block, DISK_TYPE) = type;
  static const char* const texts[] = {"Magnetic", "Virtual", "Optical"};
  // The type digit is also the index into the texts: '3' - '1' is 2, "Optical". A new type needs
  // its text at the matching place.
  REQ_TEXT(block, DISK_TYPE_TEXT, texts[type - '1'], static_cast<int32_t>(std::strlen(texts[type - '1'])));
  if (type != '2') REQ_NUM(block, ACTUAL_CAPACITY_MB, megabytes(be_get_i64(U(r), 56)));
  return 5;
}

// ---- 383 ---------------------------------------------------------------------------

namespace {

bool temporary(const char* name, int16_t length) { return UT_TEMPORARY_FILE_NAME(name, length) != 0; }

// Whether two names fall in one row: the same subvolume, or temporary
// files of one volume.
bool same_group(const char* a, int16_t al, const char* b, int16_t bl) {
  const bool ta = temporary(a, al), tb = temporary(b, bl);
  // A temporary file and an ordinary one never share a row, even on one volume.
  if (ta != tb) return false;
  if (!ta) return UT_IN_SAME_SUBVOL(a, al, b, bl) != 0;
  char va[16], vb[16];
  int16_t la = 0, lb = 0;
  FILENAME_DECOMPOSE_(a, al, va, sizeof va, &la, 0, FILENAME_DECOMPOSE_PREFIX);
  FILENAME_DECOMPOSE_(b, bl, vb, sizeof vb, &lb, 0, FILENAME_DECOMPOSE_PREFIX);
  // The lengths are compared first, since $DATA and $DATA1 agree in their first five bytes.
  return la == lb && std::memcmp(va, vb, static_cast<size_t>(la)) == 0;
}

// Writes the row of the group held in the context, using its first file's name and the sums so
// far. It has to run before the context moves on to the next group.
void KAVO_LIST_SUBVOL_LOAD(const CONTEXT_LIST_SUBVOL* c, char* block) {
  using namespace L383;
  const char* n = c->current.name;
  const int16_t nl = c->current.length;
  char row[FILENAME_MAXLEN + 1];
  int16_t rl = 0;
  std::memset(row, ' ', sizeof row);
  if (temporary(n, nl)) {
    FILENAME_DECOMPOSE_(n, nl, row, FILENAME_MAXLEN, &rl, 0, FILENAME_DECOMPOSE_PREFIX);
    // Temporary files of a volume are shown under one pattern: $DATA becomes $DATA.#*, and the
    // length grows from 5 to 8.
    std::memcpy(row + rl, ".#*", 3);
    rl = static_cast<int16_t>(rl + 3);
  } else {
    // An ordinary name is cut after its subvolume, so $DATA.SUB.FILE gives $DATA.SUB.
    FILENAME_DECOMPOSE_(n, nl, row, FILENAME_MAXLEN, &rl, 1, FILENAME_DECOMPOSE_PREFIX | FILENAME_DECOMPOSE_NODEFAULTS);
  }
  REQ_LIST_NAME_PIECES(block, row, rl, false);
  if (!temporary(n, nl)) {
    char sub[16];
    int16_t sl = 0;
    if (FILENAME_DECOMPOSE_(n, nl, sub, sizeof sub, &sl, 1, FILENAME_DECOMPOSE_NODEFAULTS) == 0)
      REQ_TEXT(block, SUBVOL, sub, sl);
  }
  if (c->want_sizes) {
    REQ_NUM(block, TOTAL_EOF, c->total_eof);
    REQ_NUM(block, FILE_COUNT, c->files);
    *REQ_AT(block, ANY_OPEN) = TF(c->open_files > 0);
    REQ_NUM(block, OPEN_COUNT, c->open_files);
  }
}

}  // namespace

int16_t KAVO_LIST_SUBVOL_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                             int16_t* block_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, 4400, KAVO_LIST_FILENAME_CLEANUP, &fresh, block, block_length,
                                request, request_length, static_cast<int16_t>(L383::LENGTH), 200,
                                block + L383::LENGTH - 1))
    return 1;
  auto* c = static_cast<CONTEXT_LIST_SUBVOL*>(data);
  if (fresh == -1) {
    UT_IO_INIT(&c->search.io_counter);
    c->want_sizes = REQ_REQUEST_BYTE(request, request_length, 247) == 'T' ? -1 : 0;
    std::string p = REQ_REQUEST_TEXT(request, request_length, 200, 47);
    char pattern[FILENAME_MAXLEN + 1];
    std::memset(pattern, ' ', sizeof pattern);
    std::memcpy(pattern, p.data(), p.size());
    int16_t pl = static_cast<int16_t>(p.size());
    if (REQ_REQUEST_BYTE(request, request_length, 248) == 'T') {
      UT_FILENAME_PATTERN_TO_FULL(pattern, FILENAME_MAXLEN, &pl);
      // Without sizes the last two characters of the expanded pattern are dropped, so a length of
      // 12 becomes 10, and the search runs on the shorter pattern.
      if (!c->want_sizes && pl > 2) pl = static_cast<int16_t>(pl - 2);
    }
    int16_t e = FILENAME_FINDSTART_(&c->search.search_id, pattern, pl, -1, 3, -1, FILENAME_FIND_TEMPORARY);
    if (e != 0) {
      ERRMSG_CREATE(block, '2', E_FS, e);
      return 3;
    }
    c->search.search_open = -1;
  }
  // The last row goes out with 5 when the search has already ended. The call after it stops here
  // instead of searching on.
  if (c->finished) return 3;
  c->block_ready = 0;
  char name[FILENAME_MAXLEN + 1];
  int16_t length = 0;
  // A row is complete only when a name of another group appears. With $D.A.X, $D.A.Y and $D.B.Z
  // the third name sends out A with two files; the next call meets the end and sends B with one.
  // Names of a group must follow one another, as a group that came back later would get a second
  // row.
  for (;;) {
    int16_t info[5];
    int16_t e = FILENAME_FINDNEXT_(c->search.search_id, name, FILENAME_MAXLEN, &length, info);
    if (e == FEEOF) {
      c->finished = -1;
      // The last group has no following name to push it out, so the end of the search does it. If
      // no name was found at all, the answer is 3.
      if (c->current.length > 0 && c->files > 0) {
        KAVO_LIST_SUBVOL_LOAD(c, block);
        return 5;
      }
      return 3;
    }
    if (e != 0) {
      ERRMSG_CREATE(block, '2', E_FS, e);
      return 3;
    }
    if (c->current.length == 0 || !same_group(name, length, c->current.name, c->current.length)) {
      if (c->current.length > 0) {
        KAVO_LIST_SUBVOL_LOAD(c, block);
        c->block_ready = -1;
      }
      // The new name takes over only after the old row is written, and its sums start from zero. A
      // current length of 0 means that no group has begun.
      c->current.length = length;
      std::memcpy(c->current.name, name, static_cast<size_t>(length));
      c->total_eof = c->files = c->open_files = 0;
      UT_IO_INIT(&c->search.io_counter);
    }
    // The name that ended the old group is counted at once for the new one, because the search
    // won't deliver it again. That is why the finished row is returned further down and not where
    // it is loaded.
    ++c->files;
    if (c->want_sizes) {
      int16_t open = 0;
      int64_t eof = 0;
      UT_PARTEOF_OUT out;
      out.open = &open;
      out.eof = &eof;
      if (!UT_FILEINFO_PARTEOF(name, length, out)) return 5;
      c->total_eof += eof;
      // Counts files that are open, not their openers: the flag adds one per file.
      if (open) ++c->open_files;
    }
    if (c->block_ready) return 5;
    // A large group can use up the I/O allowance before its row is complete. The call then returns
    // 8 with the name it has reached as progress text; the sums stay in the context and the next
    // call adds to them.
    if (UT_IO_LIMIT(&c->search.io_counter)) {
      char local[FILENAME_MAXLEN + 1];
      std::memset(local, ' ', sizeof local);
      std::memcpy(local, name, static_cast<size_t>(length));
      int16_t ll = length;
      UT_FILENAME_LOCALIFPOSSIBLE(local, FILENAME_MAXLEN, &ll);
      std::string t = "Processing at : " + std::string(local, static_cast<size_t>(ll));
      block[HS_ERROR_INDICATOR] = '3';
      std::memcpy(block + HS_ERROR_TEXT, t.data(), std::min<size_t>(t.size(), HS_ERROR_TEXT_LENGTH));
      return 8;
    }
  }
}

// ---- 318 ---------------------------------------------------------------------------

void KAVO_STATS_VOLUME_LOAD(char* block, int32_t section, const char* g, int32_t block_size) {
  using namespace L318;
  // Reads the i-th 32-bit number of one block size's group, so v(3) is bytes 12 to 15. Indexes 0
  // to 13 make up the 56 bytes by which the caller steps.
  auto v = [&](int i) { return static_cast<int64_t>(be_get_i32(U(g), static_cast<size_t>(4 * i))); };
  REQ_NUM(block, BLOCK_SIZE, block_size, section);
  if (v(0) > 0) REQ_NUM(block, BLOCKS_REQUESTED, v(0), section);
  REQ_NUM(block, BLOCKS_ALLOCATED, v(1), section);
  REQ_NUM(block, BLOCKS_IN_USE, v(2), section);
  // The order of these fields is the order of the numbers in the record, from v(3) for dirty to
  // v(10) for write misses.
  const WIRE_FIELD* pct[] = {&PCT_DIRTY, &PCT_READS, &PCT_HITS, &PCT_MISSES,
                             &PCT_WRITES, &PCT_WRITE_DIRTY, &PCT_WRITE_CLEAN, &PCT_WRITE_MISSES};
  for (int i = 0; i < 8; ++i) REQ_NUM(block, *pct[i], v(3 + i), section);
  REQ_NUM(block, CACHE_CALLS, v(11), section);
  REQ_NUM(block, CACHE_FAULTS, v(12), section);
  REQ_NUM(block, AUDIT_FORCES, v(13), section);
}

int16_t KAVO_STATS_VOLUME_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* block,
                              int16_t* block_length) {
  void* data = nullptr;
  int16_t fresh = 0;
  if (!INIT_HEADER_RESPONSE_STD(control, &data, 334, KAVO_STATS_VOLUME_CLEANUP, &fresh, block, block_length,
                                request, request_length, static_cast<int16_t>(L318::LENGTH), 200,
                                block + L318::LENGTH - 1))
    return 1;
  auto* c = static_cast<CONTEXT_LIST_VOLUME*>(data);
  if (fresh == -1) {
    if (int16_t r = volume_search_start(c, request, request_length, block)) return r;
  }
  char name[FILENAME_MAXLEN + 1];
  int16_t length = 0, info[5] = {};
  // Virtual disks are passed over within the same call, so they take no row and no empty answer.
  do {
    int16_t e = FILENAME_FINDNEXT_(c->search_id, name, FILENAME_MAXLEN, &length, info);
    if (e == FEEOF) return 3;
    if (e != 0) {
      ERRMSG_CREATE(block, '2', E_FS, e);
      return 3;
    }
  } while (info[1] == kSubtypeVirtual);
  // Another volume's figures never show: the record is cleared before each
  // exchange, and a volume for which none comes keeps its fields blank.
  std::memset(c->record, 0, sizeof c->record);
  char vol[16];
  int16_t vl = 0;
  FILENAME_DECOMPOSE_(name, length, vol, sizeof vol, &vl, 0);
  char item[48], rname[48];
  int16_t il = 0, rl = 0, error = 0;
  char header[HEADER_STD_LENGTH];
  std::memcpy(header, block, sizeof header);
  KAVO_TCPIP_CMD_PROCESS(control, block, nullptr, true, SPI_SUBSYS_STORAGE, SPI_CMD_STATS,
                                             SPI_OBJ_VIRTUAL_DISK, nullptr, nullptr, "$ZZSTO", 6, vol, vl, &error,
                                             item, &il, rname, &rl, c->record, sizeof c->record);
  std::memcpy(block, header, sizeof header);  // a failed exchange is no error of the listing
  REQ_LIST_LOCAL_NAME(block, L318::VOLUME_NAME, name, length);
  // The walk answers alike with and without a record: a record came when
  // its statistics time is set.
  using namespace L318;
  const char* r = c->record;
  const int64_t taken = be_get_i64(U(r), 0);
  // Without a record the row keeps just the volume name, and the listing goes on.
  if (taken == 0) return 5;
  REQ_STAMP(block, STATS_TIME, taken);
  if (be_get_i64(U(r), 8) > 0) UT_KAVO_DATETIME_SET(be_get_i64(U(r), 8), REQ_AT(block, RESET_TIME));
  UT_FORMAT_ELAPSED_TIME2(be_get_i64(U(r), 16), REQ_AT(block, ELAPSED), static_cast<int16_t>(ELAPSED.width));
  REQ_NUM(block, TOTAL_CACHE_KB, be_get_i32(U(r), 24));
  // The value is held in hundredths: 250 shows as 2.50.
  UT_FORMAT_OUTPUT_DECIMAL(be_get_i32(U(r), 28), REQ_AT(block, WRITES_PER_CP), static_cast<int16_t>(WRITES_PER_CP.width),
                           2);
  static const int32_t sizes[] = {512, 1024, 2048, 4096};
  // The four groups follow the 32 bytes of general figures, at 32, 88, 144 and 200, and the last
  // one ends at 256.
  for (int32_t s = 0; s < 4; ++s) KAVO_STATS_VOLUME_LOAD(block, s, r + 32 + 56 * s, sizes[s]);
  return 5;
}
