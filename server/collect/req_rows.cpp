// The top-process rows: the 268-byte row (requests 204 and 205), the 548-byte
// extended row (381) and the 33-byte short row (inside 207).
#include "collect/req_rows.h"

#include <algorithm>
#include <cstring>

#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_fields.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"

namespace {

// The length comes from the record and is clamped before the copy, so a negative one gives an
// empty text and a long one cannot overrun the 48-byte buffer. With room 8, a stored length of 12
// copies 8 bytes. No terminator is added: readers must go by f.length.
void text_of(const uint8_t* rec, int length_offset, int text_offset, int room, REQ_TEXT_FIELD& f) {
  int n = be_get_i16(rec, length_offset);
  n = std::clamp(n, 0, std::min(room, 48));
  f.length = static_cast<int16_t>(n);
  std::memcpy(f.text, rec + text_offset, static_cast<size_t>(n));
}

void text_of(const HIST_TEXT48& t, REQ_TEXT_FIELD& f) {
  int n = std::clamp<int>(t.length, 0, 48);
  f.length = static_cast<int16_t>(n);
  std::memcpy(f.text, t.text, static_cast<size_t>(n));
}

// For texts held as a bare pointer and length. The caller must have as many readable bytes behind
// the pointer as the length says, up to 48.
void text_of(const char* text, int length, REQ_TEXT_FIELD& f) {
  int n = std::clamp(length, 0, 48);
  f.length = static_cast<int16_t>(n);
  std::memcpy(f.text, text, static_cast<size_t>(n));
}

void put(char* out, int offset, int width, const REQ_TEXT_FIELD& f) { REQ_TEXT(out, offset, width, f.text, f.length); }
void put(char* out, const WIRE_FIELD& field, const REQ_TEXT_FIELD& f) { put(out, field.offset, field.width, f); }
char tf(bool b) { return b ? 'T' : 'F'; }

void wait_octal(char* out, int16_t wait) {
  // Keeps the low nine bits, which are exactly three octal digits: 261 is written as "405", and -1
  // as "777".
  int v = wait & 0777;
  out[0] = static_cast<char>('0' + ((v >> 6) & 7));
  out[1] = static_cast<char>('0' + ((v >> 3) & 7));
  out[2] = static_cast<char>('0' + (v & 7));
}

// The user id as "group,user" without leading zeros, cut to the width.
void user_id(char* out, int offset, int width, uint16_t id) {
  // The longest result, "255,255", takes seven characters.
  char t[8];
  int n = 0;
  auto number = [&](unsigned v) {
    char d[4];
    int k = 0;
    // Digits come out lowest first and are then copied in reverse. The test is at the end so that
    // 0 still yields one digit.
    do { d[k++] = static_cast<char>('0' + v % 10); v /= 10; } while (v > 0);
    while (k > 0) t[n++] = d[--k];
  };
  // The high byte is the group and the low byte the user: 3327 is 12 * 256 + 255, giving "12,255".
  number(id >> 8);
  t[n++] = ',';
  number(id & 255);
  REQ_TEXT(out, offset, width, t, n);
}
void user_id(char* out, const WIRE_FIELD& field, uint16_t id) { user_id(out, field.offset, field.width, id); }

}  // namespace

// Turns a collector's big-endian record into the neutral REQ_ROW that all three row writers take.
// Values outside the expected codes are replaced by defaults here, so the writers need no checks
// of their own.
void REQ_ROW_FROM_RECORD(const uint8_t* rec, REQ_ROW& r) {
  std::memset(&r, 0, sizeof r);
  // The entry is nested in the record: GE_ offsets count from e and PR_ offsets from rec, and
  // mixing them would read the wrong bytes.
  const uint8_t* e = rec + PR_ENTRY;
  uint16_t flags = be_get_u16(rec, PR_FLAGS);
  int16_t name_length = be_get_i16(rec, PR_NAME_LEN);
  // 'B' needs both a name and a pair value other than 1; an unnamed process is 'P' whatever its
  // pair value says.
  r.pair = (name_length > 0 && be_get_i16(e, GE_PAIR) != 1) ? 'B' : 'P';
  r.cpu = be_get_i16(rec, PR_CPU);
  r.pin = be_get_u16(rec, PR_PIN);
  text_of(rec, PR_MEASNAME_LEN, PR_MEASNAME, 8, r.name);
  r.class_code[0] = static_cast<char>(rec[PR_CLASS]);
  r.class_code[1] = static_cast<char>(rec[PR_CLASS + 1]);
  // Only "03" and "04" pass; anything else, blanks included, becomes "02".
  if (r.class_code[0] != '0' || (r.class_code[1] != '3' && r.class_code[1] != '4')) {
    r.class_code[0] = '0';
    r.class_code[1] = '2';
  }
  r.priority = be_get_i16(e, GE_PRIORITY);
  r.initial_priority = be_get_i16(e, GE_INITIAL);
  r.privileged = (flags & PRF_PRIVILEGED) != 0;
  r.ready = (flags & PRF_READY) != 0;
  r.faulting = (flags & PRF_FAULTING) != 0;
  r.inspect = (flags & PRF_DEBUG) != 0;
  r.suspended = (flags & PRF_SUSPENDED) != 0;
  r.process_type = rec[PR_TYPE] == '2' ? '2' : '1';
  r.wait_state = be_get_i16(e, GE_WAIT);
  r.busy_tenths = UT_INTV64_PERCENT(COL_INTV64_GET(rec, PR_BUSY), 1);
  r.process_time_us = be_get_i64(e, GE_TIME);
  r.memory_tenths = be_get_i32(rec, PR_MEMORY);
  r.user_id = be_get_u16(e, GE_USER);
  text_of(rec, PR_LOGIN_LEN, PR_LOGIN, 32, r.login);
  text_of(rec, PR_OBJECT_LEN, PR_OBJECT, 8, r.short_object);
  text_of(rec, PR_PROGRAM_LEN, PR_PROGRAM, 47, r.object);
  text_of(rec, PR_OSSPATH_LEN, PR_OSSPATH, 47, r.oss_path);
  text_of(rec, PR_HOMETERM_LEN, PR_HOMETERM, 47, r.home_terminal);
  text_of(rec, PR_ANCESTOR_LEN, PR_ANCESTOR, 17, r.ancestor);
  r.created = be_get_i64(e, GE_CREATED);
  r.last_active = be_get_i64(rec, PR_LAST_ACTIVE);
  r.stopped = be_get_i64(rec, PR_STOP_TIME);
}

// Fills the same row from a start/stop list entry. Wait state and last active time are not set
// here, so they keep the zeros of the memset: the wait state prints as "000" and the last active
// field stays blank.
void REQ_ROW_FROM_INFO(const HISTORY_INFO_PROCESS& info, REQ_ROW& r) {
  std::memset(&r, 0, sizeof r);
  r.pair = (info.name_length > 0 && info.primary != 1) ? 'B' : 'P';
  r.cpu = info.cpu;
  r.pin = static_cast<uint16_t>(info.pin);
  text_of(info.name, info.name_length, r.name);
  r.class_code[0] = '0';
  // Device types 3 and 4 map to "03" and "04", all others to "02", the same three codes the record
  // path yields.
  r.class_code[1] = info.device_type == 3 ? '3' : (info.device_type == 4 ? '4' : '2');
  r.priority = info.priority_current;
  r.initial_priority = info.priority_initial;
  r.privileged = (info.flags & HIP_PRIVILEGED) != 0;
  r.ready = (info.flags & HIP_READY_LIST) != 0;
  r.faulting = (info.flags & HIP_PAGE_FAULTING) != 0;
  r.inspect = (info.flags & HIP_IN_INSPECT) != 0;
  r.suspended = (info.flags & HIP_STATE_3) != 0;
  r.process_type = info.process_type == '2' ? '2' : '1';
  // Multiplying before the integer division keeps the tenths: 2,500,000 busy of 10,000,000 elapsed
  // gives 250, that is 25.0 percent. Dividing first would give 0 for any process busy less than
  // the whole interval. A zero or negative elapsed time yields 0 instead of a division by zero.
  r.busy_tenths = info.elapsed_us > 0 ? info.busy_us * 1000 / info.elapsed_us : 0;
  r.process_time_us = info.busy_us;
  r.memory_tenths = info.memory_used;
  r.user_id = static_cast<uint16_t>(info.user_id);
  text_of(info.login_name, r.login);
  text_of(info.program_piece, info.program_piece_length, r.short_object);
  text_of(info.program_file, r.object);
  text_of(info.oss_path, r.oss_path);
  text_of(info.home_terminal, r.home_terminal);
  text_of(info.ancestor, r.ancestor);
  r.created = info.creation_time;
  r.stopped = info.stop_time;
}

namespace {

// Bytes 0 to 36, the same in the long and the wide row: identity, priorities,
// state flags and wait state.
void write_row_head(const REQ_ROW& r, char* out) {
  using namespace ROW268;
  *REQ_AT(out, PAIR) = r.pair;
  // The ROW268 positions serve both rows here, so moving a field in this head moves it in the
  // 548-byte row too.
  REQ_NUM(out, CPU, r.cpu);
  REQ_NUM(out, PIN, r.pin);
  put(out, NAME, r.name);
  REQ_AT(out, CLASS)[0] = r.class_code[0];
  REQ_AT(out, CLASS)[1] = r.class_code[1];
  REQ_NUM(out, PRIORITY, r.priority);
  REQ_NUM(out, INITIAL_PRIORITY, r.initial_priority);
  *REQ_AT(out, PRIVILEGED) = tf(r.privileged);
  *REQ_AT(out, READY) = tf(r.ready);
  *REQ_AT(out, FAULTING) = tf(r.faulting);
  *REQ_AT(out, INSPECT) = tf(r.inspect);
  *REQ_AT(out, SUSPENDED) = tf(r.suspended);
  *REQ_AT(out, PROCESS_TYPE) = r.process_type;
  wait_octal(REQ_AT(out, WAIT_STATE), r.wait_state);
}

}  // namespace

void REQ_ROW_WRITE(const REQ_ROW& r, char* out) {
  // Must come first: fields that are left unwritten, such as a timestamp of 0, then read as blanks
  // and not as old buffer contents.
  std::memset(out, ' ', TOP_ROW_LEN);
  write_row_head(r, out);
  // The digit argument matches the unit held in the row: 1 for tenths, 6 for microseconds shown as
  // seconds.
  REQ_DEC(out, ROW268::BUSY, 1, r.busy_tenths);
  REQ_DEC(out, ROW268::PROCESS_TIME, 6, r.process_time_us);
  REQ_DEC(out, ROW268::MEMORY, 1, r.memory_tenths);
  user_id(out, ROW268::USER_ID, r.user_id);
  put(out, ROW268::SHORT_OBJECT, r.short_object);
  put(out, ROW268::OBJECT, r.object);
  put(out, ROW268::HOME_TERMINAL, r.home_terminal);
  REQ_STAMP(out, ROW268::CREATED, r.created);
  REQ_STAMP(out, ROW268::LAST_ACTIVE, r.last_active);
  REQ_STAMP(out, ROW268::STOPPED, r.stopped);
  put(out, ROW268::ANCESTOR, r.ancestor);
}

// Shares the head with the 268-byte row, then uses ROW548 positions for the rest and adds the
// login name and OSS path. The buffer must hold all 548 bytes, since the whole row is blanked
// first.
void REQ_ROW2_WRITE(const REQ_ROW& r, char* out) {
  std::memset(out, ' ', TOP_ROW2_LEN);
  write_row_head(r, out);
  REQ_DEC(out, ROW548::BUSY, 1, r.busy_tenths);
  REQ_DEC(out, ROW548::PROCESS_TIME, 6, r.process_time_us);
  REQ_DEC(out, ROW548::MEMORY, 1, r.memory_tenths);
  user_id(out, ROW548::USER_ID, r.user_id);
  put(out, ROW548::LOGIN, r.login);
  put(out, ROW548::SHORT_OBJECT, r.short_object);
  put(out, ROW548::OBJECT, r.object);
  // Written for OSS processes only; for type '1' the field stays blank even if the record carried
  // a path.
  if (r.process_type == '2') put(out, ROW548::OSS_PATH, r.oss_path);
  put(out, ROW548::HOME_TERMINAL, r.home_terminal);
  REQ_STAMP(out, ROW548::CREATED, r.created);
  REQ_STAMP(out, ROW548::LAST_ACTIVE, r.last_active);
  REQ_STAMP(out, ROW548::STOPPED, r.stopped);
  put(out, ROW548::ANCESTOR, r.ancestor);
}

// Does not use the shared head, because the short row has its own layout in which CPU, PIN, name
// and priority stand at ROW33 positions.
void REQ_ROW_SHORT_WRITE(const REQ_ROW& r, char* out) {
  std::memset(out, ' ', TOP_ROW_SHORT_LEN);
  REQ_NUM(out, ROW33::CPU, r.cpu);
  REQ_NUM(out, ROW33::PIN, r.pin);
  put(out, ROW33::NAME, r.name);
  REQ_DEC(out, ROW33::BUSY, 1, r.busy_tenths);
  put(out, ROW33::SHORT_OBJECT, r.short_object);
  REQ_NUM(out, ROW33::PRIORITY, r.priority);
}

void KAVO_TOP_PROCESS_INFO_OUTPUT(const uint8_t* rec, char* out) {
  // The row lives on the stack and needs no clearing here, since REQ_ROW_FROM_RECORD zeroes it
  // before filling.
  REQ_ROW r;
  REQ_ROW_FROM_RECORD(rec, r);
  REQ_ROW_WRITE(r, out);
}

void KAVO_TOP_PROCESS_INFO2_OUTPUT(const uint8_t* rec, char* out) {
  REQ_ROW r;
  REQ_ROW_FROM_RECORD(rec, r);
  REQ_ROW2_WRITE(r, out);
}

int16_t KAVO_TOP_PROCESS_SHORT2_OUTPUT(INFO_CPU_STORE& store, int16_t cpu, int32_t pin, char* out) {
  // The record found may be null or belong to another CPU, so both are tested before anything is
  // written. On 0 the output is untouched, not even blanked, and the caller can reuse the same
  // slot for the next process.
  const uint8_t* rec = UT_INFO_PROCESS(store, cpu, pin);
  // Gone to another CPU, it is held with that CPU's figures: none of this one.
  if (rec == nullptr || be_get_i16(rec, PR_CPU) != cpu) return 0;
  REQ_ROW r;
  REQ_ROW_FROM_RECORD(rec, r);
  REQ_ROW_SHORT_WRITE(r, out);
  // Success is -1, not 1, so callers should compare with 0 or -1 rather than test for a positive
  // value.
  return -1;
}
