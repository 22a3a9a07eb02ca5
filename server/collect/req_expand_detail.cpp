// The formatters of the Expand detail replies (342 to 345, 347, 349) and of
// the line information replies (350 to 361). Most fields are one value of
// the subsystem's record written in one format; they are rows of member
// tables (reply field, record offset, format), so a member is its table and
// the few fields that need a rule of their own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "collect/req_expand.h"
#include "collect/req_fields.h"
#include "platform/base/bigendian.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"

namespace {

// How a row's value is read and written.
enum FMT : char {
  I16,    // int16, signed digits
  I16B,   // int16, blank when -1
  U32,    // int32 as unsigned digits
  U32Z,   // the same, 0 when it holds -1
  U32B,   // the same, blank when it holds -1 (a figure the subsystem has not)
  DD,     // int32 with two decimals
  HMS,    // int32 hundredths as hh:mm:ss.cc
  ELAP,   // int32 seconds as dddd hh:mm:ss
  TF,     // 'T' for a non-zero int16
  TFBYTE, // 'T' for a non-zero byte
  TFS,    // as TF, blank when the word holds two blanks
  TXT,    // text up to its first zero byte
  RAW,    // bytes as they are
  STAMP,  // int64 GMT Julian timestamp as local date-time
  HEX32,  // int32 as 8 hex digits
  HEX8,   // int16 as 2 hex digits
  IP4,    // int32 as a dotted IPv4 address
  IP6,    // 16 bytes as IPv6 text
  DEVT,   // the device type at the offset, its subtype at extra
  FNAME,  // a 24-byte internal file name in external form
  CHOICE, // int16 selecting a text of the row's list
};

// The record's int16 is the index into texts, and other stands for values outside 0 to count - 1.
// The count is kept by hand, so a text added to a list needs its CHOICES count raised with it.
struct CHOICES {
  const char* const* texts;
  int16_t count;
  const char* other;
};

// One step of a table: where a value lies in the big-endian record, how it is read and where it
// goes in the reply block. put_rows works through the rows and put writes one repetition at a
// time.
struct ROW {
  const WIRE_FIELD* field;
  int16_t first;   // the field's first repetition written
  // With 0 the number comes from the layout's own count less first, so a layout that gains
  // repetitions makes the row read further into the record.
  int16_t reps;    // repetitions written (0: all of the field's from first)
  // Offsets count from the start of the record and are not checked against its length, so a row
  // must stay within the record it is used with.
  int16_t source;  // record offset of the first value
  int16_t stride;  // record bytes from one repetition to the next
  FMT format;
  // Used by DEVT rows: the subtype's offset from the start of the record, not from source.
  int16_t extra = 0;
  // A CHOICE row must have a list, since put follows the pointer without testing it.
  const CHOICES* choices = nullptr;
};

// A single value in the field's first repetition. Stride can be 0 because put_rows multiplies it
// by repetition 0.
constexpr ROW R(const WIRE_FIELD& f, int16_t source, FMT format, int16_t extra = 0, const CHOICES* c = nullptr) {
  return ROW{&f, 0, 1, source, 0, format, extra, c};
}
// Every repetition of a field, its values stride bytes apart.
constexpr ROW RUN(const WIRE_FIELD& f, int16_t source, int16_t stride, FMT format = U32) {
  // Reps of 0 makes put_rows take the count from the layout. RUN(f, 32, 4) on a field of five
  // repetitions reads offsets 32, 36, 40, 44 and 48.
  return ROW{&f, 0, 0, source, stride, format};
}
// Repetitions first .. first + reps - 1 of a field.
constexpr ROW PART(const WIRE_FIELD& f, int16_t first, int16_t reps, int16_t source, int16_t stride,
                   FMT format = U32) {
  // For fields whose repetitions are not evenly spaced in the record: several PART rows together
  // fill one field, each with its own source. The source belongs to repetition first, not to
  // repetition 0.
  return ROW{&f, first, reps, source, stride, format};
}

// In this list and those that follow, a text's position is the value it stands for: here 0 gives
// Down, 1 gives Passive and 2 or more gives Unknown. Reordering the texts changes what the replies
// say.
const char* const kRetryState[] = {"Down", "Passive"};
const CHOICES kRetryStates{kRetryState, 2, "Unknown"};
const char* const kCallType[] = {"PVC", "SVC", "ATMSAP"};
const CHOICES kCallTypes{kCallType, 3, "Unknown"};
const char* const kIpVersion[] = {"IPV4", "IPV6"};
const CHOICES kIpVersions{kIpVersion, 2, "????"};
const char* const kElectrical[] = {"RS-232", "RS-449"};
const CHOICES kElectricals{kElectrical, 2, "???"};
const char* const kClockMode[] = {"DCE", "DTE"};
const CHOICES kClockModes{kClockMode, 2, "???"};
const char* const kConnectType[] = {"ActiveandPassive", "Passive"};
const CHOICES kConnectTypes{kConnectType, 2, "Unknown"};
const char* const kRouting[] = {"Modified Split Horizon (MSH)", "Split Horizon (MSH)"};
const CHOICES kRoutings{kRouting, 2, "Unknown"};

int16_t i16(const char* r, int32_t o) { return be_get_i16(r, static_cast<size_t>(o)); }
// The cast turns a stored -1 into 0xFFFFFFFF, the value that the blank and zero rules below
// compare with.
uint32_t u32(const char* r, int32_t o) { return static_cast<uint32_t>(be_get_i32(r, static_cast<size_t>(o))); }

// The scan stops at n as well as at a zero byte, so text that fills its whole width without a
// terminator does not run on into the next record value.
void put_text(char* block, const WIRE_FIELD& f, int32_t i, const char* p, int32_t n) {
  int32_t k = 0;
  while (k < n && p[k] != 0) ++k;
  REQ_TEXT(block, f.at(i), f.width, p, k);
}

// Leaves the field as it was when the name is empty (first byte zero or blank) or cannot be
// converted. Otherwise it reads 24 bytes from internal, whatever the width of the reply field.
void put_file_name(char* block, const WIRE_FIELD& f, int32_t i, const char* internal) {
  char out[64];
  int16_t n = 0;
  uint8_t name[24];
  std::memcpy(name, internal, 24);
  if (name[0] == 0 || name[0] == ' ') return;
  if (UT_OLDFILENAME_TO_FILENAME_LOC(name, out, static_cast<int16_t>(sizeof out), &n) == 0)
    REQ_TEXT(block, f.at(i), f.width, out, n);
}

// Whether a configuration record leaves a value unknown: a number of -1
// (its whole width), a flag word of two blanks (neither set nor clear), an
// address of all ones.
bool unknown(const ROW& row, const char* rec, int32_t o) {
  // The width compared follows the format: a 32-bit row needs all four bytes set, so a low word of
  // 0xFFFF alone is still a number. DEVT is judged by its type word; the subtype at extra is not
  // looked at.
  switch (row.format) {
    case U32: case U32Z: case U32B: case DD: case HMS: case ELAP: case HEX32: case IP4:
      return u32(rec, o) == 0xFFFFFFFFu;
    case I16: case I16B: case DEVT: case CHOICE: case HEX8: return i16(rec, o) == -1;
    // 0x2020 is two ASCII blanks. Being non-zero, the word would otherwise be written as 'T'.
    case TF: case TFS: return static_cast<uint16_t>(i16(rec, o)) == 0x2020;
    case IP6: return std::all_of(rec + o, rec + o + 16, [](char c) { return static_cast<uint8_t>(c) == 0xFF; });
    // Text, raw bytes, file names, timestamps and byte flags have no unknown mark here. STAMP and
    // FNAME leave out their empty values themselves, in put and put_file_name.
    default: return false;
  }
}

// One value of a row, repetition i of its field from record offset o. A
// value a configuration record leaves unknown is left blank, never shown
// as a number or flag that reads as set.
void put(char* block, const ROW& row, int32_t i, const char* rec, int32_t o, bool config) {
  const WIRE_FIELD& f = *row.field;
  char* at = block + f.at(i);
  const auto w = static_cast<int16_t>(f.width);
  // This has to come before the switch: an I16 row would print -1, and a U32 row would print
  // 4294967295. Status and statistics records skip the test, so there the row's format alone
  // decides what -1 becomes.
  if (config && unknown(row, rec, o)) return;
  switch (row.format) {
    case I16: UT_SIGNEDN32OUT(at, i16(rec, o), 10, w); break;
    case I16B:
      if (i16(rec, o) != -1) UT_SIGNEDN32OUT(at, i16(rec, o), 10, w);
      break;
    case U32: REQ_NUM(block, f.at(i), f.width, u32(rec, o)); break;
    case U32Z: REQ_NUM(block, f.at(i), f.width, u32(rec, o) == 0xFFFFFFFFu ? 0 : u32(rec, o)); break;
    case U32B:
      if (u32(rec, o) != 0xFFFFFFFFu) REQ_NUM(block, f.at(i), f.width, u32(rec, o));
      break;
    // The same record value often has a second row in HMS format: 1234 hundredths are 12.34 here
    // and 12.34 seconds in the hh:mm:ss.cc field.
    case DD: UT_FORMAT_OUTPUT_DECIMAL(u32(rec, o), at, w, 2); break;
    // Hundredths times 10000 are microseconds. The value is widened to 64 bits first, since one
    // hour, 360000 hundredths, gives 3600000000, which no longer fits an int32.
    case HMS: UT_FORMAT_INTERVAL_HHMMSSMM(int64_t{u32(rec, o)} * 10000, at, w); break;
    // Seconds to microseconds, again in 64 bits: 4295 seconds would already exceed an unsigned
    // 32-bit product.
    case ELAP: UT_FORMAT_ELAPSED_TIME2(int64_t{u32(rec, o)} * 1000000, at, w); break;
    case TF: *at = i16(rec, o) != 0 ? 'T' : 'F'; break;
    case TFBYTE: *at = rec[o] != 0 ? 'T' : 'F'; break;
    case TFS:
      // Needed for records that are not configuration records; for those that are, the test at the
      // top has already returned on two blanks.
      if (static_cast<uint16_t>(i16(rec, o)) != 0x2020) *at = i16(rec, o) != 0 ? 'T' : 'F';
      break;
    case TXT: put_text(block, f, i, rec + o, f.width); break;
    // The number of bytes is the reply field's width, so the record must hold that many from o.
    // Zero bytes are copied too, unlike with TXT.
    case RAW: std::memcpy(at, rec + o, static_cast<size_t>(f.width)); break;
    case STAMP:  // blank while no time is known
      if (be_get_i64(rec, static_cast<size_t>(o)) != 0) REQ_STAMP(block, f.at(i), be_get_i64(rec, static_cast<size_t>(o)));
      break;
    case HEX32: UT_FORMAT_HEX(u32(rec, o), 8, at); break;
    // The low byte alone is shown: a word of 0x0142 gives 42. The detour through uint16 keeps a
    // negative word from carrying its sign into the digits.
    case HEX8: UT_FORMAT_HEX(static_cast<uint16_t>(i16(rec, o)) & 0xFFu, 2, at); break;
    case IP4: UT_FORMAT_IP_ADDRESS(u32(rec, o), at, w); break;
    case IP6: UT_FORMAT_IP_ADDRESS_V6(reinterpret_cast<const uint8_t*>(rec + o), at, w); break;
    case DEVT: UT_ACTUAL_DEVICE_TYPE_ASCII(i16(rec, o), i16(rec, row.extra), -1, at, w); break;
    case FNAME: put_file_name(block, f, i, rec + o); break;
    case CHOICE: {
      const int16_t v = i16(rec, o);
      // The range test keeps a value the list does not know from indexing past it: 3 in
      // kCallTypes, which has three texts, gives Unknown. In a configuration record -1 never gets
      // here, as it is left blank earlier.
      const char* t = v >= 0 && v < row.choices->count ? row.choices->texts[v] : row.choices->other;
      REQ_TEXT(block, f.at(i), f.width, t, static_cast<int32_t>(std::strlen(t)));
      break;
    }
  }
}

// The rows of a record; config: a configuration (INFO) record, whose
// unknown values are blank.
void put_rows(char* block, const ROW* rows, size_t count, const char* rec, bool config = false) {
  for (size_t i = 0; i < count; ++i) {
    const ROW& row = rows[i];
    // PART(COUNTERS, 15, 2, ...) writes repetitions 15 and 16. A RUN has reps 0 and first 0, so it
    // writes the layout's full count.
    const int32_t reps = row.reps > 0 ? row.reps : row.field->count - row.first;
    // The field index starts at first while the record offset starts at source: for PART(COUNTERS,
    // 15, 2, 92, 4), k = 1 writes repetition 16 from offset 96.
    for (int32_t k = 0; k < reps; ++k) put(block, row, row.first + k, rec, row.source + row.stride * k, config);
  }
}
template <size_t N>
void put_rows(char* block, const ROW (&rows)[N], const char* rec, bool config = false) {
  // N is deduced from the table, so a row added to a table is written without a count to maintain.
  // The member tables go through the pointer form because MEMBER stores the size.
  put_rows(block, rows, N, rec, config);
}

// A negative length counts as 0 and one beyond the field is cut to its width, so a length from the
// record's owner cannot spill into the neighbouring field.
void put_name(char* block, const WIRE_FIELD& f, const char* name, int16_t length, int32_t i = 0) {
  REQ_TEXT(block, f, name, std::clamp<int32_t>(length, 0, f.width), i);
}

// Turns a device number into a name through the ldev_name callback of the formatter's context.
// Without a context or a callback, or when the callback returns non-zero, the name field stays as
// it was and the reply has just the number.
void put_ldev_name(char* block, const WIRE_FIELD& f, int16_t ldev, int32_t i = 0) {
  const EXPAND_CONTEXT* ctx = EXPAND_FORMATTER_CONTEXT();
  if (!ctx || !ctx->source.ldev_name) return;
  char name[EXPAND_NAME_ROOM];
  int16_t n = 0;
  if (ctx->source.ldev_name(ldev, name, static_cast<int16_t>(sizeof name), &n) == 0) put_name(block, f, name, n, i);
}

// One state value fills two fields. The text's width is passed on but the code's is not, so the
// layout's code field must have the room the conversion uses.
void put_sumstate(char* block, const WIRE_FIELD& code, const WIRE_FIELD& text, int16_t state) {
  UT_ASCII_ZCOM_SUMSTATE(state, block + code.offset, block + text.offset, static_cast<int16_t>(text.width));
}

// ---- 342 to 345, 347, 349 --------------------------------------------------------

constexpr ROW k342[] = {
    R(L342::COMPRESSED, 0, TF),       R(L342::NEXT_SYSTEM, 2, I16),     R(L342::OOS_SPACE, 4, I16),
    R(L342::OOS_TIMEOUT_DD, 6, DD),   R(L342::OOS_TIMEOUT, 6, HMS),     R(L342::RETRIES, 10, I16),
    R(L342::TIME_FACTOR, 12, U32),    R(L342::TIMEOUT_DD, 16, DD),      R(L342::TIMEOUT, 16, HMS),
    R(L342::PATH_TYPE, 20, I16),      R(L342::PATH_SUBTYPE, 22, I16),   R(L342::PATH_TYPE_TEXT, 20, DEVT, 22),
    R(L342::MAX_POOL_AREA, 24, I16),  R(L342::POOL_PAGES, 26, I16),     R(L342::PATH_BLOCKB, 30, I16),
    R(L342::DISCARD, 32, TF),         R(L342::L4_SEND_WINDOW, 34, I16), R(L342::EXTENDED_PACKETS, 38, TF),
    R(L342::CONGESTION_CONTROL, 42, TF), RUN(L342::BLOCK_BYTES, 44, 2, I16), RUN(L342::PACKET_BYTES, 54, 2, I16),
    R(L342::SUPERPATH, 64, TFS),      R(L342::FTF, 68, I16),            R(L342::RESP_VERS, 70, I16B),
    R(L342::PATH_TIMEFACTOR, 72, I16B),
};

// Offset 0 (the state), the device numbers from 8 and the trace file name at 36 are not in this
// table: KAVO_EXP_STATUS_PATHS_LOAD writes them, as they need a conversion or a count. TOTAL_LINES
// at 6 is also the count of that loader's loop.
constexpr ROW k343[] = {
    R(L343::LAST_ERROR, 2, I16),  R(L343::CLIP, 4, I16),         R(L343::TOTAL_LINES, 6, I16),
    R(L343::PRIMARY_CPU, 24, I16B), R(L343::PRIMARY_PIN, 26, I16B), R(L343::BACKUP_CPU, 28, I16B),
    R(L343::BACKUP_PIN, 30, I16B), R(L343::TRACE, 32, TF),        R(L343::MULTI_CPU, 34, TF),
};

// These rows are written without the configuration rule, so the format of each run decides about
// -1: U32Z runs show 0, the processor numbers are blank and a plain U32 would show 4294967295.
constexpr ROW k344[] = {
    R(L344::LAST_RESET, 0, STAMP),          R(L344::LAST_UPDATED, 8, STAMP),
    RUN(L344::L4_COUNTERS, 16, 4),          RUN(L344::LARGE_FRAMES, 328, 4, U32Z),
    RUN(L344::POOL_COUNTERS, 152, 4),       R(L344::PRIMARY_CPU, 188, I16B),
    R(L344::PRIMARY_PIN, 190, I16B),         R(L344::BACKUP_CPU, 192, I16B),
    R(L344::BACKUP_PIN, 194, I16B),          R(L344::PACKETS_DISCARDED, 198, U32),
    R(L344::PBS_PACKETS, 204, DD),          R(L344::PBS_BYTES, 208, U32),
    R(L344::PBR_PACKETS, 212, DD),          RUN(L344::PBR_COUNTERS, 216, 4),
    RUN(L344::MDS_COUNTERS, 240, 4, U32Z),  RUN(L344::SHARED_MEMORY, 264, 4),
    RUN(L344::L4_MEMORY, 280, 4, U32Z),     RUN(L344::L3_COUNTERS, 336, 4, U32Z),
};

// Some values feed two fields: the word at 2 is written as a number and as its text, and the
// timers at 6 and 18 as a decimal figure and as a time. A changed offset must be changed in both
// rows.
constexpr ROW k345[] = {
    R(L345::NCP_SYSTEM, 0, I16),     R(L345::ROUTING_METHOD, 2, I16), R(L345::ROUTING_TEXT, 2, CHOICE, 0, &kRoutings),
    R(L345::FLAG4, 4, TF),           R(L345::TIMER6_DD, 6, DD),       R(L345::TIMER6, 6, HMS),
    RUN(L345::WORDS10, 10, 2, I16),  R(L345::TIMER18_DD, 18, DD),     R(L345::TIMER18, 18, HMS),
    RUN(L345::FLAGS22, 22, 2, TF),   R(L345::WORD36, 36, I16),        R(L345::FLAG38, 38, TF),
    R(L345::ELAPSED40, 40, ELAP),    R(L345::ELAPSED44, 44, ELAP),    R(L345::FLAG48, 48, TF),
    R(L345::FILE_NAME, 50, FNAME),
};

// Holds the values that need no rule. The states, the access path, I/O addresses, IP address,
// track id, trace file and detail texts are added by KAVO_EXP_STATUS_LINES_LOAD, which reads TRACE
// back from the block, so these rows must be written first.
constexpr ROW k347[] = {
    R(L347::LAST_ERROR, 2, I16),      R(L347::PRIMARY_SUBCHANNEL, 6, I16B), R(L347::BACKUP_SUBCHANNEL, 8, I16B),
    R(L347::CM_LDEV, 10, I16),        R(L347::PATH_LDEV, 12, I16),          R(L347::PRIMARY_CPU, 14, I16B),
    R(L347::PRIMARY_PIN, 16, I16B),    R(L347::BACKUP_CPU, 18, I16B),         R(L347::BACKUP_PIN, 20, I16B),
    R(L347::CLIP_LOADED, 60, TF),     R(L347::HANDLER_TYPE, 62, I16),       R(L347::CLIP_NUMBER, 66, I16),
    R(L347::LINE_NUMBER, 68, I16),    R(L347::ERROR_TYPE, 80, I16),         R(L347::ERROR_CODE, 82, I16),
    R(L347::ERROR_INFO, 84, U32),     R(L347::ERROR_LOCATION, 88, I16),     R(L347::PRIORITY, 90, I16),
    R(L347::NOT_READY_ERROR, 94, I16), R(L347::TRACE, 22, TF),
};

// The manager's statistics: runs of shape A (reply r, record s) and B. A
// figure the manager does not have (-1) is blank.
#define KX_A(n, s) \
  RUN(L349::A##n##_COUNTERS, s, 4, U32B), RUN(L349::A##n##_WORDS, s + 20, 2, I16B), R(L349::A##n##_LAST, s + 24, U32B)
// Offsets inside a shape are relative to its start s. Shape A takes 28 bytes (24 to 52) and shape
// B 56 bytes (136 to 192), and the starts given in k349 must follow from these lengths.
#define KX_B(n, s)                                                                                               \
  RUN(L349::B##n##_COUNTERS, s, 4, U32B), RUN(L349::B##n##_WORDS, s + 24, 2, I16B),                              \
      R(L349::B##n##_VALUE, s + 30, U32B), RUN(L349::B##n##_WORDS2, s + 34, 2, I16B),                            \
      R(L349::B##n##_VALUE2, s + 42, U32B), R(L349::B##n##_WORD3, s + 46, I16B), RUN(L349::B##n##_LAST, s + 48, 4, U32B)
// The shapes lie end to end: 108 + 28 = 136 starts B1, 136 + 56 = 192 starts A5, and A12 at 500
// ends at 528, where the tail begins. A shape inserted in the middle moves every later start.
constexpr ROW k349[] = {
    R(L349::STARTED, 0, STAMP), R(L349::SAMPLED, 8, STAMP), R(L349::PRIMARY_CPU, 16, I16B), R(L349::PRIMARY_PIN, 18, I16B),
    R(L349::BACKUP_CPU, 20, I16B), R(L349::BACKUP_PIN, 22, I16B),
    KX_A(1, 24), KX_A(2, 52), KX_A(3, 80), KX_A(4, 108), KX_B(1, 136), KX_A(5, 192), KX_B(2, 220), KX_A(6, 276),
    KX_B(3, 304), KX_A(7, 360), KX_A(8, 388), KX_A(9, 416), KX_A(10, 444), KX_A(11, 472), KX_A(12, 500),
    RUN(L349::TAIL_COUNTERS, 528, 4, U32B), R(L349::TAIL_TIME, 536, STAMP),
};
#undef KX_A
#undef KX_B

// 347's detail texts by the last error type (8 to 47; nullptr: none).
const char* detail_template(int16_t type, bool* listed) {
  // The first text belongs to type 8 and the 26th to type 33, so a text put in or taken out shifts
  // the rest and needs the range test below changed. The templates never serve as a printf format:
  // their percent signs are sent as they are.
  static const char* const t8[] = {
      "Internal error <?INT16>, Info %H$$$$$$$$, Loc% @@@@@@",
      "Shared Memory error <?INT16>, Info %H$$$$$$$$, Loc% @@@@@@",
      "Unexpected QIO event, Info %H$$$$$$$$, Loc% @@@@@@",
      "TCP error <?INT16>, Info %H$$$$$$$$, Loc% @@@@@@",
      "Response error <?INT16>, Info %H$$$$$$$$, Loc% @@@@@@",
      "Ownership error",
      "Associate TCP process unavailable",
      "Shared memory system unavailable",
      "Connect retries exhausted",
      "Timeout waiting for assoc TCP process, Info %H$$$$$$$$, Loc% @@@@@@",
      "ATM subsystem error <?INT16>, Info %H$$$$$$$$, Loc% @@@@@@",
      "ATM subsystem unavailable",
      "PVC unavailable, error <?INT16>",
      "SVC unavailable, error <?INT16>",
      "Timeout Waiting for ATM subsystem Info %H$$$$$$$$, Loc %@@@@@@",
      "Associate NAM process unavailable",
      "NAM process error <?INT16>",
      "NAM process timeout",
      "NAM service down",
      "LINE QUALITY TIMER EXPIRED, [ ABORTING | WARNING ]",
      "ATM LIF ERROR <?INT16>",
      "ATM LIF not found",
      "ATM LIF is stopped",
      "ATM LIF access state is down",
      "ATM LIF inaccessible",
      "NET: LINE QUALITY <?INT16>%",
  };
  // A separate table because types 34 to 42 have no text; the first entry here is type 43.
  static const char* const t43[] = {
      "CONNECTION LOST TO SYS <?INT16> (xxx)", "LINE READY [ (SUPERPATH) ]", "LINE NOT READY, ERROR errnum",
      "CONNECTED TO SYS <?INT16>", "LVL 4 RETRIES EXCEEDED TO SYS <?INT16>",
  };
  *listed = true;
  // Both range tests must match their table's length, since they are all that bounds the index.
  if (type >= 8 && type <= 33) return t8[type - 8];
  if (type >= 43 && type <= 47) return t43[type - 43];
  *listed = false;
  // With listed false, put_detail writes the file-system error text from another word of the
  // record.
  return nullptr;
}

// A run of c in text replaced by value in base, zero-filled to the run.
void fill_run(std::string* text, char c, uint32_t value, int base) {
  // Finds the first run of c and no later one; a template without c is left unchanged, so
  // put_detail can call this for both placeholders whatever the text.
  const size_t at = text->find(c);
  if (at == std::string::npos) return;
  size_t n = 0;
  while (at + n < text->size() && (*text)[at + n] == c) ++n;
  char digits[40];
  // The run's length is the minimum width, so short values get leading zeros: 83 in a run of six @
  // is octal 123 and becomes 000123.
  std::snprintf(digits, sizeof digits, base == 16 ? "%0*X" : "%0*o", static_cast<int>(n), value);
  std::string d(digits);
  // Keeps the template's length. The present runs lose nothing: eight hex digits hold 32 bits and
  // six octal digits hold 16 bits (177777).
  if (d.size() > n) d = d.substr(d.size() - n);  // the low-order digits that fit
  text->replace(at, n, d);
}

// Fills up to two fields of the line status reply from the last error: DETAIL_TEXT from the type's
// template, and DETAIL_ERROR from an error number. With type 8, code 12, information 31 and
// location 10 the text is "Internal error 12, Info %H0000001F, Loc% 000012".
void put_detail(char* block, const char* s) {
  const int16_t type = i16(s, 80), code = i16(s, 82);
  bool listed = false;
  if (const char* t = detail_template(type, &listed)) {
    std::string text(t);
    // The 8 is the length of the placeholder. The loop ends because a number's digits can never
    // form a new placeholder.
    for (size_t at; (at = text.find("<?INT16>")) != std::string::npos;) text.replace(at, 8, std::to_string(code));
    fill_run(&text, '$', u32(s, 84), 16);
    // The cast keeps a location with its top bit set to 16 bits; sign extension would turn it into
    // a much longer octal number.
    fill_run(&text, '@', static_cast<uint16_t>(i16(s, 88)), 8);
    REQ_TEXT(block, L347::DETAIL_TEXT, text.data(), static_cast<int32_t>(text.size()));
  }
  // Type 11 gets both fields: its code is itself an error number with a text. An unlisted type
  // gets this field alone, from the word at 94, and the other listed types leave it untouched.
  if (type == 11 || !listed) {
    char e[128];
    int16_t n = 0;
    ERRMSG_UT_TEXT_FORMAT_FS(e, static_cast<int16_t>(sizeof e), &n, 0, type == 11 ? code : i16(s, 94));
    REQ_TEXT(block, L347::DETAIL_ERROR, e, n);
  }
}

// ---- The line members ------------------------------------------------------------

// 268-407 of the ATM and TCP/IP members (their layouts share the names).
#define KX_ATM_HEAD(L)                                                                                      \
  R(L::ASSOCIATED_DEVICE, 0, TXT), R(L::ASSOCIATED_SUBDEVICE, 8, TXT), R(L::DELAY_DD, 16, DD),              \
      R(L::DELAY, 16, HMS), R(L::FRAME_SIZE, 20, I16), R(L::MAX_RECONNECTS, 22, I16), R(L::RETRY_PROBE, 24, I16), \
      R(L::SPEED, 28, U32), R(L::INACTIVITY_DD, 36, DD), R(L::INACTIVITY, 36, HMS), R(L::PROBE_DD, 40, DD),  \
      R(L::PROBE, 40, HMS), R(L::RECONNECT_DD, 44, DD), R(L::RECONNECT, 44, HMS), R(L::TRANSMIT_WINDOW, 48, I16), \
      R(L::DEVICE_TYPE, 50, I16), R(L::DEVICE_SUBTYPE, 52, I16), R(L::LINE_TYPE, 50, DEVT, 52)
// Ten bytes from s: two words, a 32-bit timer written in both time formats, and the priority. With
// s = 182 the priority is at 190 and the next value, LDEV, at 192.
#define KX_QUALITY(L, s)                                                                        \
  R(L::QUALITY_THRESHOLD, s, I16), R(L::QUALITY_ABORT, s + 2, TF), R(L::LOW_QUALITY_DD, s + 4, DD), \
      R(L::LOW_QUALITY, s + 4, HMS), R(L::LINE_PRIORITY, s + 8, I16)

// The head macro covers offsets 0 to 55 and the quality macro 182 to 191; the rows between them
// are this kind's own. As an INFO table it is written with the configuration rule, so -1 and blank
// flag words leave their fields empty.
constexpr ROW k354[] = {
    KX_ATM_HEAD(L354),
    R(L354::STATE_AFTER_RETRIES, 56, CHOICE, 0, &kRetryStates), R(L354::L2_PROCESS, 58, RAW),
    R(L354::RSIZE, 94, I16), R(L354::STARTED_AT_LOAD, 96, TF), R(L354::CONNECTION_END_POINT, 98, HEX32),
    R(L354::LISTEN_END_POINT, 102, HEX32), R(L354::CALL_TYPE, 106, CHOICE, 0, &kCallTypes), R(L354::VPI, 108, I16),
    R(L354::VCI, 110, I16), R(L354::SELECTOR, 112, HEX8), R(L354::DESTINATION_ADDRESS, 114, TXT),
    R(L354::PVC_NAME, 136, TXT), R(L354::FTF, 170, I16), R(L354::SPEEDK, 172, RAW), KX_QUALITY(L354, 182),
    R(L354::LDEV, 192, I16), R(L354::LIF_NAME, 194, TXT),
};

// Shares the head with k354 but not what follows, so the same field has another offset here. The
// IPv4 and IPv6 addresses are both written, whatever IP_VERSION says; one of all ones is left
// blank.
constexpr ROW k351[] = {
    KX_ATM_HEAD(L351),
    R(L351::STATE_AFTER_RETRIES, 56, CHOICE, 0, &kRetryStates), R(L351::L2_PROCESS, 58, RAW),
    R(L351::RSIZE, 94, I16), R(L351::ENABLED_AFTER_LOAD, 96, TF), R(L351::DESTINATION_NAME, 98, RAW),
    R(L351::DESTINATION_IPV4, 354, IP4), R(L351::DESTINATION_PORT, 358, I16), R(L351::SOURCE_NAME, 360, RAW),
    R(L351::SOURCE_IPV4, 616, IP4), R(L351::SOURCE_PORT, 620, I16), R(L351::FTF, 622, I16),
    R(L351::SPEEDK, 624, RAW), KX_QUALITY(L351, 634), R(L351::LDEV, 644, I16), R(L351::RESPONSE_VERSION, 646, I16),
    R(L351::LINE_TF, 648, I16), R(L351::IP_VERSION, 650, CHOICE, 0, &kIpVersions), R(L351::SOURCE_IPV6, 652, IP6),
    R(L351::DESTINATION_IPV6, 668, IP6),
};

// This record does not begin with the shared head, so every offset is its own. PROGRAM is an
// internal file name of 24 bytes, which ends at 48 where PROTOCOL_ID starts.
constexpr ROW k352[] = {
    R(L352::PRIMARY_ADDRESS, 0, I16), R(L352::SECONDARY_ADDRESS, 2, I16), R(L352::AUTOLOAD, 4, TF),
    R(L352::DELAY_DD, 8, DD), R(L352::DELAY, 8, HMS), R(L352::DSR_TIMEOUT_DD, 12, DD), R(L352::DSR_TIMEOUT, 12, HMS),
    R(L352::FRAME_SIZE, 16, I16), R(L352::IDLE_TIMEOUT_DD, 18, DD), R(L352::IDLE_TIMEOUT, 18, HMS),
    R(L352::ELECTRICAL_INTERFACE, 22, CHOICE, 0, &kElectricals), R(L352::PROGRAM, 24, FNAME),
    R(L352::PROTOCOL_ID, 48, I16), R(L352::READ_BUFFERS, 50, I16), R(L352::L2_RETRIES, 52, I16),
    R(L352::SPEED, 54, U32), R(L352::TEST_INTERVAL_DD, 60, DD), R(L352::TEST_INTERVAL, 60, HMS),
    R(L352::THRESHOLD, 64, I16), R(L352::L2_TIMEOUT_DD, 66, DD), R(L352::L2_TIMEOUT, 66, HMS),
    R(L352::DEVICE_TYPE, 72, I16), R(L352::DEVICE_SUBTYPE, 74, I16), R(L352::LINE_TYPE, 72, DEVT, 74),
    R(L352::FLAG_FILL, 76, TF), R(L352::CLOCK_MODE, 112, CHOICE, 0, &kClockModes), R(L352::CLOCK_SPEED, 114, U32),
    R(L352::L2_PROCESS, 118, RAW), R(L352::LINE_BUFFER_SIZE, 152, I16), R(L352::RSIZE, 154, I16),
    R(L352::STARTED_AT_LOAD, 156, TF), R(L352::DOWNLOAD_RETRIES, 158, I16), R(L352::DOWNLOAD_TIMER_DD, 160, DD),
    R(L352::DOWNLOAD_TIMER, 160, HMS), R(L352::DR_TIMEOUT_DD, 164, DD), R(L352::DR_TIMEOUT, 164, HMS),
    R(L352::TRANSMIT_WINDOW, 168, I16), R(L352::FTF, 170, I16), R(L352::SPEEDK, 172, RAW), KX_QUALITY(L352, 182),
    R(L352::LDEV, 192, I16), R(L352::RESPONSE_VERSION, 194, I16), R(L352::LINE_TF, 196, I16),
};

// Close to the head of k354 but with RECEIVE_WINDOW at 26 and a run of timers from 32, which moves
// the device type from 50 to 54; hence the rows are written out. TIMERS_DD and TIMERS read the
// same values in two formats.
constexpr ROW k353[] = {
    R(L353::ASSOCIATED_DEVICE, 0, TXT), R(L353::ASSOCIATED_SUBDEVICE, 8, TXT), R(L353::DELAY_DD, 16, DD),
    R(L353::DELAY, 16, HMS), R(L353::FRAME_SIZE, 20, I16), R(L353::MAX_RECONNECTS, 22, I16),
    R(L353::RETRY_PROBE, 24, I16), R(L353::RECEIVE_WINDOW, 26, I16), R(L353::SPEED, 28, U32),
    RUN(L353::TIMERS_DD, 32, 4, DD), RUN(L353::TIMERS, 32, 4, HMS), R(L353::TRANSMIT_WINDOW, 52, I16),
    R(L353::DEVICE_TYPE, 54, I16), R(L353::DEVICE_SUBTYPE, 56, I16), R(L353::LINE_TYPE, 54, DEVT, 56),
    R(L353::CONNECT_TYPE, 58, CHOICE, 0, &kConnectTypes), R(L353::STATE_AFTER_RETRIES, 60, CHOICE, 0, &kRetryStates),
    R(L353::L2_PROCESS, 62, RAW), R(L353::LINE_BUFFER_SIZE, 96, I16), R(L353::RSIZE, 98, I16),
    R(L353::STARTED_AT_LOAD, 100, TF), R(L353::FTF, 102, I16), R(L353::SPEEDK, 104, RAW),
    R(L353::LINE_PRIORITY, 114, I16), R(L353::LDEV, 116, I16), R(L353::RESPONSE_VERSION, 118, I16B),
    R(L353::LINE_TF, 120, I16B),
};

// The two timestamps have fixed places, but the processor numbers do not: p is 16, 156 or 184
// depending on the record, and they take eight bytes from there.
#define KX_STATS_HEAD(L, p)                                                                          \
  R(L::LAST_RESET, 0, STAMP), R(L::LAST_UPDATED, 8, STAMP), R(L::PRIMARY_CPU, p, I16B),                \
      R(L::PRIMARY_PIN, p + 2, I16B), R(L::BACKUP_CPU, p + 4, I16B), R(L::BACKUP_PIN, p + 6, I16B)
// Connect commands sent .. invalid IP addresses (24 to 80), then 92 and 96.
#define KX_UIP_STATS(L)                                                                                  \
  KX_STATS_HEAD(L, 16), PART(L::COUNTERS, 0, 15, 24, 4), PART(L::COUNTERS, 15, 2, 92, 4), R(L::LINE_QUALITY, 100, I16)
// 358 and 362 up to [657]: the layer 2 counters begin out of the record's order.
#define KX_CSM_STATS(L, p)                                                                                   \
  KX_STATS_HEAD(L, p), RUN(L::COUNTERS, 16, 4), R(L::LINE_QUALITY, 48, I16), RUN(L::FRAMES, 52, 4),          \
      PART(L::L2_COUNTERS, 0, 1, 60, 0), PART(L::L2_COUNTERS, 1, 1, 68, 0), PART(L::L2_COUNTERS, 2, 1, 64, 0), \
      PART(L::L2_COUNTERS, 3, 1, 72, 0), PART(L::L2_COUNTERS, 4, 1, 76, 0), PART(L::L2_COUNTERS, 5, 1, 88, 0), \
      PART(L::L2_COUNTERS, 6, 1, 80, 0), PART(L::L2_COUNTERS, 7, 1, 92, 0), PART(L::L2_COUNTERS, 8, 1, 84, 0), \
      PART(L::L2_COUNTERS, 9, 1, 96, 0), PART(L::L2_COUNTERS, 10, 14, 100, 4)

// Both kinds have the same record offsets and differ in the reply layout. The 17 counters come in
// two pieces: repetitions 0 to 14 from 24 to 80, then 15 and 16 at 92 and 96.
constexpr ROW k357[] = {KX_UIP_STATS(L357)};
constexpr ROW k359[] = {KX_UIP_STATS(L359)};
// The shared layer 2 counters end at 152, so L2_MORE goes on at 156. CTS, DCD and DSR are single
// bytes at 180 to 182 and need TFBYTE: a word read at 180 would mix CTS with DCD.
constexpr ROW k358[] = {KX_CSM_STATS(L358, 184), RUN(L358::L2_MORE, 156, 4), R(L358::CTS, 180, TFBYTE),
                        R(L358::DCD, 181, TFBYTE), R(L358::DSR, 182, TFBYTE)};
// Here the processor numbers lie at 156, where k358 has further counters, so the shared macro must
// stop at 152 and this kind adds its own flag and discards after them.
constexpr ROW k362[] = {KX_CSM_STATS(L362, 156), R(L362::FLAG164, 164, TF), R(L362::L2_DISCARDS, 166, U32)};
// NOTIFY and NOTIFY_DATA alternate in the record: 172 and 176 are the first pair, 180 and 184 the
// second, so both runs step by 8 bytes.
constexpr ROW k360[] = {
    KX_STATS_HEAD(L360, 16),        R(L360::LOOKUP_ERRORS, 24, U32), R(L360::INACTIVITY_TIMEOUTS, 28, U32),
    RUN(L360::MSG_SENT, 32, 4),     RUN(L360::MSG_RESPONSES, 60, 4), RUN(L360::MSG_TIMEOUTS, 88, 4),
    RUN(L360::MSG_ERRORS, 116, 4),  RUN(L360::MSG_LAST_ERROR, 144, 4), RUN(L360::NOTIFY, 172, 8),
    RUN(L360::NOTIFY_DATA, 176, 8),
};
#undef KX_ATM_HEAD
#undef KX_QUALITY
#undef KX_STATS_HEAD
#undef KX_UIP_STATS
#undef KX_CSM_STATS

// Ties a line kind to its reply code and its rows. The layouts differ by kind, so the code and the
// rows must belong to the same layout, or the receiver would read the fields at the wrong places.
struct MEMBER {
  int16_t map;         // the line kind's INFO or STATS map number
  int16_t reply_code;  // written to [12-17]
  const ROW* rows;
  size_t count;
};
template <size_t N>
constexpr MEMBER M(int16_t map, int16_t code, const ROW (&rows)[N]) {
  return MEMBER{map, code, rows, N};
}
// INFO and STATS maps are numbered separately and looked up in separate tables: the kind with INFO
// map 28 (code 351) has a different number on the statistics side. A new kind needs an entry in
// both.
constexpr MEMBER kInfoMembers[] = {M(7, 352, k352), M(8, 353, k353), M(28, 351, k351), M(34, 354, k354)};
// Code 361 has no entry: the rates do not come from a map's record, and
// KAVO_EXP_STATS_LINES_MC1_LOAD writes them itself.
constexpr MEMBER kStatsMembers[] = {M(10, 358, k358), M(11, 362, k362), M(29, 357, k357), M(35, 359, k359),
                                    M(36, 360, k360)};

// The pointer leads into the static table and stays valid. A map without an entry gives nullptr,
// which line_block answers with a general code and no rows.
const MEMBER* member_of(const MEMBER* members, size_t n, int16_t map) {
  for (size_t i = 0; i < n; ++i)
    if (members[i].map == map) return &members[i];
  return nullptr;
}

void put_reply_code(char* block, int16_t code) { REQ_NUM(block, 12, 6, code); }

// A line block: the member of the kind (the notice's map with a removal,
// the entry's own otherwise) writes its reply code, the frame and, for
// data, the names and its rows over the record.
void line_block(char action, int32_t item, int32_t value, const EXPAND_DETAIL_LINE* l, char* block, bool info) {
  // Past this test either value names a map or l is set, which the choice of map below relies on
  // when it reads l without a test of its own.
  if (action == '2' || (!l && value == -1)) {
    // A reset names no line: it keeps the code asked with.
    EXPAND_BLOCK_FRAME(action, item, block);
    return;
  }
  // A removal may come without a line, so its kind has to travel in value; -1 means the line
  // itself tells.
  const int16_t map = value != -1 ? static_cast<int16_t>(value) : (info ? l->info_map : l->stats_map);
  // Applies to INFO alone and leaves before the code and the frame are written, so the block keeps
  // what it already held. In a statistics reply map 6 is simply an unlisted map and gets 356.
  if (info && map == 6) return;  // no member: the frame the server core built
  const MEMBER* m = info ? member_of(kInfoMembers, std::size(kInfoMembers), map)
                         : member_of(kStatsMembers, std::size(kStatsMembers), map);
  // INFO map 28 gives 351 and STATS map 10 gives 358; a map without a member gives 350 or 356.
  put_reply_code(block, m ? m->reply_code : info ? int16_t{350} : int16_t{356});
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !l) return;
  // The L350 offsets serve every member, statistics included, so all these layouts must keep the
  // line and path names in the same place.
  put_name(block, L350::LINE_NAME, l->name, l->name_length);
  put_name(block, L350::PATH_NAME, l->path, l->path_length);
  // A line of an unlisted kind is still reported, by its names alone.
  if (!m) return;
  // The last argument carries the configuration rule: unknown values are blanked in INFO replies,
  // while in STATS replies the row formats decide.
  put_rows(block, m->rows, m->count, info ? l->info[0] : l->stats[0], info);
}

}  // namespace

// Like the other loaders, it writes the frame for each action and data just for action '0' with a
// record. The record comes untyped and is cast unchecked, so the caller must pass the type this
// loader expects.
void KAVO_EXP_INFO_PATHS_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* p = static_cast<const EXPAND_DETAIL_PATH*>(record);
  put_name(block, L342::PATH_NAME, p->name, p->name_length);
  // The node number comes from the formatter's context rather than from the path; without a
  // context it is 0.
  REQ_NUM(block, L342::LOCAL_SYSTEM, EXPAND_FORMATTER_CONTEXT() ? EXPAND_FORMATTER_CONTEXT()->local_node : 0);
  put_rows(block, k342, p->info[0], true);
}

void KAVO_EXP_STATUS_PATHS_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* p = static_cast<const EXPAND_DETAIL_PATH*>(record);
  const char* s = p->status[0];
  put_name(block, L343::PATH_NAME, p->name, p->name_length);
  put_sumstate(block, L343::STATE_CODE, L343::STATE, i16(s, 0));
  put_rows(block, k343, s);
  // The count comes from the record, so it is held between 0 and the repetitions the layout has: a
  // negative count writes nothing and one too large cannot write past the last repetition.
  const int16_t lines = std::clamp<int16_t>(i16(s, 6), 0, static_cast<int16_t>(L343::LDEV.count));
  for (int16_t i = 0; i < lines; ++i) {
    // Device numbers are words from offset 8 on, so the third (i = 2) is at 12. The name goes into
    // the same repetition as its number.
    const int16_t ldev = i16(s, 8 + 2 * i);
    UT_SIGNEDN32OUT(block + L343::LDEV.at(i), ldev, 10, static_cast<int16_t>(L343::LDEV.width));
    put_ldev_name(block, L343::LDEV_NAME, ldev, i);
  }
  // Reads the flag that put_rows has just written from offset 32, so this must stay after it.
  // Without a trace the file name field is left alone.
  if (block[L343::TRACE.offset] != 'T') return;
  put_file_name(block, L343::TRACE_FILE, 0, s + 36);
}

// Each counter is covered by a row, so no rule is added here. The configuration rule stays off: a
// counter may reach values that look like -1.
void KAVO_EXP_STATS_PATHS_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* p = static_cast<const EXPAND_DETAIL_PATH*>(record);
  put_name(block, L344::PATH_NAME, p->name, p->name_length);
  put_rows(block, k344, p->stats[0]);
}

// The record is the context itself, not a path or line, so names, node and $NCP's record all come
// from one place and no formatter context is looked up.
void KAVO_EXP_INFO_NCP_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* ctx = static_cast<const EXPAND_CONTEXT*>(record);
  put_name(block, L345::NCP_NAME, ctx->ncp, ctx->ncp_length);
  REQ_NUM(block, L345::LOCAL_SYSTEM, ctx->local_node);
  put_rows(block, k345, ctx->ncp_info[0], true);
}

void KAVO_EXP_STATUS_LINES_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* l = static_cast<const EXPAND_DETAIL_LINE*>(record);
  const char* s = l->status[0];
  put_name(block, L347::LINE_NAME, l->name, l->name_length);
  put_sumstate(block, L347::STATE_CODE, L347::STATE, i16(s, 0));
  put_rows(block, k347, s);
  const int16_t access = i16(s, 4);
  // Values other than 0 and 1, -1 included, are shown as a dash.
  block[L347::ACCESS_PATH.offset] = access == 0 ? 'A' : access == 1 ? 'B' : '-';
  put_ldev_name(block, L347::CM_LDEV_NAME, i16(s, 10));
  put_ldev_name(block, L347::PATH_LDEV_NAME, i16(s, 12));
  // The word at 28 lies within the run from 24 (it is the value for i = 2), and 32767 there leaves
  // out the whole run, not that value alone.
  if (i16(s, 28) != 32767)
    for (int32_t i = 0; i < L347::IO_ADDRESSES.count; ++i)
      UT_SIGNEDN32OUT(block + L347::IO_ADDRESSES.at(i), i16(s, 24 + 2 * i), 10,
                      static_cast<int16_t>(L347::IO_ADDRESSES.width));
  UT_ASCII_ZEXP_DETAILSTATE(i16(s, 64), block + L347::DSTATE_CODE.offset, block + L347::DSTATE.offset,
                            static_cast<int16_t>(L347::DSTATE.width));
  // A zero address means none and leaves the field unwritten, where formatting it would show
  // 0.0.0.0.
  if (u32(s, 70) != 0) UT_FORMAT_IP_ADDRESS(u32(s, 70), block + L347::IP_ADDRESS.offset, L347::IP_ADDRESS.width);
  // A zero first byte marks a missing track id; otherwise six bytes are copied as they are.
  if (s[74] != 0) std::memcpy(block + L347::TRACK_ID.offset, s + 74, 6);
  if (block[L347::TRACE.offset] == 'T') put_file_name(block, L347::TRACE_FILE, 0, s + 96);
  put_detail(block, s);
}

// Takes the manager's statistics from the context. The rows of k349 blank the figures that hold -1
// by their own formats, so the configuration rule is not needed.
void KAVO_EXP_STATS_EXP_MGR_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* ctx = static_cast<const EXPAND_CONTEXT*>(record);
  put_name(block, L349::MANAGER_NAME, ctx->manager, ctx->manager_length);
  put_rows(block, k349, ctx->mgr_stats[0]);
}

// This and the next loader share line_block; the last argument selects the member table, the
// record, the general code and whether unknown values are blanked.
void KAVO_EXP_INFO_LINES_LOAD(char action, int32_t item, int32_t value, const void* record, char* block) {
  line_block(action, item, value, static_cast<const EXPAND_DETAIL_LINE*>(record), block, true);
}

void KAVO_EXP_STATS_LINES_LOAD(char action, int32_t item, int32_t value, const void* record, char* block) {
  line_block(action, item, value, static_cast<const EXPAND_DETAIL_LINE*>(record), block, false);
}

// The code is 361 for every action, resets included, because this reply does not depend on the
// line's kind; value is therefore ignored. The figures come from the line's rate block, already
// computed, not from a record read by offset.
void KAVO_EXP_STATS_LINES_MC1_LOAD(char action, int32_t item, int32_t, const void* record, char* block) {
  put_reply_code(block, 361);
  EXPAND_BLOCK_FRAME(action, item, block);
  if (action != '0' || !record) return;
  const auto* l = static_cast<const EXPAND_DETAIL_LINE*>(record);
  const EXPAND_RATE_BLOCK& r = l->rate[0];
  put_name(block, L361::LINE_NAME, l->name, l->name_length);
  put_name(block, L361::PATH_NAME, l->path, l->path_length);
  REQ_STAMP(block, L361::SAMPLE_TIME, r.sample_time);
  // A rate is never negative in its digits (REQ_NUM writes 0 for one).
  REQ_NUM(block, L361::FRAMES_SENT, r.a);
  REQ_NUM(block, L361::FRAMES_RECEIVED, r.b);
  REQ_NUM(block, L361::BYTES_SENT, r.c);
  REQ_NUM(block, L361::BYTES_RECEIVED, r.d);
  REQ_NUM(block, L361::LINE_QUALITY, r.e);
}
