// The road of the history requests: the reply block and its context, the
// start key, the database open and reads, the entity requests over their
// members, the counter request 243 and the database indicator.
#include "history/req/hs_hreq.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "history/hs_catalog.h"
#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "platform/base/errors.h"
#include "platform/files/kskind.h"
#include "platform/io/fileio.h"
#include "platform/names/names.h"
#include "platform/time/time.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"
#include "util/ut_filename.h"
#include "util/ut_log.h"
#include "util/ut_parse.h"
#include "util/ut_procinfo.h"
#include "util/ut_time.h"
#include "wire/layouts/wire_layouts.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "history/req/hs_hreq_parts.h"

using namespace hs_hreq_parts;

namespace {


bool history_on() { return HISTORY_CONFIG_BLOCK().history_flag == -1; }

void close_file(void* data) {
  auto* c = static_cast<HIST_REQ_CONTEXT*>(data);
  if (c->file > 0) HSTXXDB_CLOSE(c->file);
}

// The reply block with its context; nullptr when the call ends at once (no
// context, or the responses are used up: return 1).
HIST_REQ_CONTEXT* begin(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                        int16_t* reply_length, int16_t block, int16_t n, bool& fresh) {
  void* data = nullptr;
  int16_t is_new = 0;
  if (INIT_HEADER_RESPONSE_STD(control, &data, sizeof(HIST_REQ_CONTEXT), close_file, &is_new, reply, reply_length,
                               request, request_length, block, n, reply + block - 1) != -1)
    return nullptr;
  *reply_length = block;
  if (data == nullptr) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_RELEASED);
    return nullptr;
  }
  auto* c = static_cast<HIST_REQ_CONTEXT*>(data);
  fresh = is_new == -1;
  if (fresh) {
    std::memset(c, 0, sizeof *c);
    c->file = -1;
  }
  return c;
}

// The start key: the kind, the start time (local civil) as GMT, sequence 0.
// A time that does not convert leaves zero bytes, before every record.
void start_key(HIST_REQ_CONTEXT& c, int16_t kind, const char* start_time) {
  c.read_state = -1;
  c.kind = kind;
  std::memset(c.record, 0, HX_KEY_LENGTH);
  be_put_i16(c.record, HX_KIND, kind);
  int16_t n = 20;
  while (n > 0 && start_time[n - 1] == ' ') --n;
  char gmt[20];
  std::memset(gmt, 0, sizeof gmt);
  UT_TIMECONVERT_LCT_TO_GMT(start_time, n, gmt, 14);
  if (gmt[0] != 0) std::memcpy(c.record + HX_INTERVAL_START, gmt, 14);
}

int16_t open_database(HIST_REQ_CONTEXT& c, char* reply) {
  int16_t error = HSTXXDB_OPEN(c.db_name, c.db_name_length, c.file, 0);
  if (error == 0) return 0;
  c.file = -1;
  ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
  return error;
}

// The interval's start of the record's key: local civil time (20 digits)
// and the key's GMT text (14).
void write_times(HIST_REQ_CONTEXT& c, char* reply, int32_t local_at, int32_t gmt_at) {
  const char* key_time = reinterpret_cast<const char*>(c.record + HX_INTERVAL_START);
  UT_TIMECONVERT_GMT_TO_LCT_CACHED(c.lct, key_time, 14, reply + local_at, 20);
  if (gmt_at >= 0) std::memcpy(reply + gmt_at, key_time, 14);
}



// The text of a read that failed with a file error.
void read_error_out(char* reply, int16_t error) {
  if (error == FENOTFOUND)
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kNotFound);
  else
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_FS, error);
}


// The reading of one record for the entity requests: 0 read, 8 a progress
// block (the record is current), 3 end of data or a read error.
int16_t KAVO_HIST_UT_READ(HIST_REQ_CONTEXT& c, char* reply) {
  int16_t rc = KAVO_HIST_REQ_READ_RECORD(c, reply);
  if (rc != 3) return 3;
  c.read_state = 0;
  c.next_entity = 0;
  if (++c.read_count < HIST_REQ_IO_LIMIT) return 0;
  c.read_count = 0;
  char text[40];
  int n = std::snprintf(text, sizeof text, "Reading record at ");
  int64_t gmt = HISTORY_INTERVAL_TIME(reinterpret_cast<const char*>(c.record + HX_INTERVAL_START));
  UT_FORMAT_YYYYMMDDHHMMSS(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), text + n, 19);
  text_out(reply + HS_ERROR_TEXT, HS_ERROR_TEXT_LENGTH, text, n + 19);
  reply[HS_ERROR_INDICATOR] = Const_kavo_ei_info;
  return 8;
}

int16_t entity_request(const MEMBER& m, CONTEXT_CONTROL* control, const char* request, int32_t request_length,
                       char* reply, int16_t* reply_length) {
  bool fresh = false;
  HIST_REQ_CONTEXT* cp = begin(control, request, request_length, reply, reply_length, m.block, m.n, fresh);
  if (cp == nullptr) return 1;
  HIST_REQ_CONTEXT& c = *cp;
  if (!history_on()) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kHistoryNotAvailable);
    return 3;
  }
  // The request's own fields: a short request reads as blanks.
  char fields[300];
  std::memset(fields, ' ', sizeof fields);
  std::memcpy(fields, request, static_cast<size_t>(request_length < 300 ? (request_length > 0 ? request_length : 0) : 300));
  if (fresh) {
    start_key(c, m.kind, fields + m.start_at);
    c.direction = fields[m.direction_at];
    if (!m.parse(c, fields)) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadCpu);
      return 3;
    }
    if (!KAVO_HIST_REQ_DB_INDICATOR(c, fields[m.db_at], reply)) return 3;
    if (open_database(c, reply) != 0) return m.open_fail_rc;
    KAVO_HIST_UT_SETKEY(c.file, c.direction, c.record);
  }
  if (c.read_state != 0) {
    int16_t rc = KAVO_HIST_UT_READ(c, reply);
    if (rc != 0) return rc;
  }
  // The scan: entities are selected on their packed form (the selection
  // fields lie in the header, which packing keeps).
  const uint8_t* entity = nullptr;
  int16_t length = 0;
  for (;;) {
    if (HSTXXDB_NEXT_ENTITY(c.record, c.next_entity, entity, &length) == -1) {
      if (m.select(c, entity)) break;
      continue;
    }
    int16_t rc = KAVO_HIST_UT_READ(c, reply);
    if (rc != 0) return rc;
  }
  if (m.read_count_per_entity) c.read_count = 0;
  write_times(c, reply, m.local_at, m.gmt_at);
  if (m.code == 246 && c.single_interval == 'T') {
    const char* start = fields + m.start_at;
    int n = 20;
    while (n > 0 && start[n - 1] == ' ') --n;
    if (std::memcmp(reply + m.local_at, start, static_cast<size_t>(n)) != 0) return 3;
  }
  KAVO_REC_HIST_DTM(entity, c.entity, m.unpacked, nullptr, m.unpacked, length);
  m.write(c, reply);
  return 5;
}

// --- 243. -----------------------------------------------------------------

inline bool match(const uint8_t* entity, int16_t length, const HIST_COUNTER_ACCESS& a) {
  if (a.compare_length > 0) {
    if (a.key_offset + a.compare_length > length) return false;
    // Byte by byte: the keys are short and most entities differ at once.
    const uint8_t* k = entity + a.key_offset;
    for (int16_t i = 0; i < a.compare_length; ++i)
      if (k[i] != static_cast<uint8_t>(a.key_value[i])) return false;
  }
  if (a.flag_bit != 0) {
    int32_t byte = a.flag_bit / 8;
    if (byte >= length) return false;
    int bit = (entity[byte] >> (7 - a.flag_bit % 8)) & 1;
    if (bit != a.flag_value) return false;
  }
  return true;
}

inline int16_t get16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }

// HSTXXDB_NEXT_ENTITY in line for a sound entity; the end of the record and
// every damaged length go to it (it logs and ends the walk).
inline int16_t next_entity(const uint8_t* rec, int32_t& position, const uint8_t*& entity, int16_t* length) {
  const int32_t dl = get16(rec + HX_DATA_LENGTH);
  if (dl >= 0 && dl <= HX_DATA_MAX && position >= 0 && position < dl && dl - position >= HR_REC_FLAGS + 2) {
    const uint8_t* p = rec + HX_DATA + position;
    const int32_t rl = get16(p + HR_REC_LENGTH);
    const int16_t form = get16(p + HR_REC_FORM);
    if (rl >= HR_REC_FLAGS + 2 && rl <= dl - position &&
        (form == HR_FORM_RAW ||
         (form == HR_FORM_PACKED && get16(p + HR_HEADER_LENGTH) >= HR_REC_FLAGS + 2 &&
          get16(p + HR_PACKED_LENGTH) >= 0 && get16(p + HR_HEADER_LENGTH) + get16(p + HR_PACKED_LENGTH) <= rl))) {
      entity = p;
      *length = static_cast<int16_t>(rl);
      position += rl;
      return -1;
    }
  }
  return HSTXXDB_NEXT_ENTITY(rec, position, entity, length);
}

// The next entity from position that matches: true with it, false at the
// end of the record. The sound entities are walked here, in one pass over
// the record's lengths with the match on each header; the end of the data
// and any damaged length go through next_entity (logged there).
bool find_entity(const uint8_t* rec, int32_t& position, const HIST_COUNTER_ACCESS& a, const uint8_t*& entity,
                 int16_t* length) {
  const int32_t dl = get16(rec + HX_DATA_LENGTH);
  if (dl >= 0 && dl <= HX_DATA_MAX) {
    const uint8_t* data = rec + HX_DATA;
    // The match's constant parts, out of the loop: an entity can match only
    // when it reaches past the key (and the flag byte) it is compared on.
    const int32_t key_at = a.key_offset, key_length = a.compare_length > 0 ? a.compare_length : 0;
    int32_t need = key_length > 0 ? key_at + key_length : 0;
    if (a.flag_bit != 0 && a.flag_bit / 8 + 1 > need) need = a.flag_bit / 8 + 1;
    // The key's last byte tells the entities apart soonest (a CPU or PIN
    // number's high bytes are mostly zero).
    const int32_t last_at = key_at + key_length - 1;
    const uint8_t last = key_length > 0 ? static_cast<uint8_t>(a.key_value[key_length - 1]) : 0;
    int32_t at = position;
    // Each entity's four header words (length, form, packed length, header
    // length) in one load; a sound entity's length lies in [10, left].
    while (at >= 0 && dl - at >= HR_REC_FLAGS + 2) {
      const uint8_t* p = data + at;
      const uint64_t words = be_get_u64(p, 0);
      const int32_t rl = static_cast<int16_t>(words >> 48);
      const int32_t form = static_cast<int16_t>(words >> 32);
      // Sound: 10 <= length <= left, and a packed entity's header and packed
      // bytes within its length (each pair of bounds in one unsigned test).
      constexpr int32_t kMin = HR_REC_FLAGS + 2;
      if (static_cast<uint32_t>(rl - kMin) > static_cast<uint32_t>(dl - at - kMin)) break;
      if (form == HR_FORM_PACKED) {
        const int32_t pk = static_cast<int16_t>(words >> 16), h = static_cast<int16_t>(words);
        if (static_cast<uint32_t>(h - kMin) > static_cast<uint32_t>(rl - kMin) ||
            static_cast<uint32_t>(pk) > static_cast<uint32_t>(rl - h))
          break;
      } else if (form != HR_FORM_RAW) {
        break;
      }
      at += rl;
      if (rl >= need && (key_length == 0 || p[last_at] == last) && match(p, static_cast<int16_t>(rl), a)) {
        position = at;
        entity = p;
        *length = static_cast<int16_t>(rl);
        return true;
      }
    }
    position = at;
  }
  for (;;) {
    if (next_entity(rec, position, entity, length) != -1) return false;
    if (match(entity, *length, a)) return true;
  }
}

// Produces at most one value: 0 end of data, 1 end of data while
// following, 2 the record is used up, 3 a value was written, 5 a read error.
int16_t KAVO_HIST_REQ_LOOP(HIST_REQ_CONTEXT& c, bool follow, char* reply) {
  if (c.read_state == -1) {
    int16_t rc = KAVO_HIST_REQ_READ_RECORD(c, reply);
    if (rc == 0) return follow ? 1 : 0;
    if (rc == 5) return 5;
    c.next_entity = 0;
    c.read_state = 0;
  }
  const uint8_t* entity = nullptr;
  int16_t length = 0;
  const HIST_COUNTER_ACCESS& a = c.access;
  if (!find_entity(c.record, c.next_entity, a, entity, &length)) {
    c.read_state = -1;
    return 2;
  }
  // Nothing further of this record can match: the next value is in the next.
  if (a.one_per_interval == -1) c.read_state = -1;
  int32_t reach = a.value_offset + a.value_length;
  if (a.divisor_offset + a.divisor_length > reach) reach = a.divisor_offset + a.divisor_length;
  if (reach > HX_RECORD_MAX) reach = HX_RECORD_MAX;
  // Unpacked as far as the value and divisor reach, the packed item that
  // holds their last bytes in full (cut at the reach, an item running past
  // it would be left out and the value read as zeros).
  KAVO_REC_HIST_DTM(entity, c.entity, HX_RECORD_MAX, nullptr, static_cast<int16_t>(reach), length,
                    static_cast<int16_t>(reach));
  UT_TIMECONVERT_GMT_TO_LCT_CACHED(c.lct, reinterpret_cast<const char*>(c.record + HX_INTERVAL_START), 14,
                                   reply + L243::INTERVAL_TIME.offset, 20);
  std::memcpy(reply + L243::UNITS_NBR.offset, a.units_nbr, 2);
  std::memcpy(reply + L243::UNITS_TEXT.offset, a.units_text, 16);
  const HIST_COUNTER_DEF* def = HIST_COUNTER(a.counter_nbr);
  int64_t value = 0;
  char text[24];
  int16_t text_length = 0;
  if (def != nullptr && HIST_COUNTER_COMPUTE(*def, c.entity, value, text, text_length) == 2)
    text_out(reply + L243::VALUE.offset, L243::VALUE.width, text, text_length);
  else
    UT_FORMAT_OUTPUT_DECIMAL(value, reply + L243::VALUE.offset, static_cast<int16_t>(L243::VALUE.width), a.decimals);
  return 3;
}

// One call's search for a value: 3 a value was written, 8 the I/O limit,
// or what ended it (KAVO_HIST_REQ_LOOP).
int16_t next_value(HIST_REQ_CONTEXT& c, bool follow, char* reply) {
  c.io_count = 0;
  int16_t rc = 2;
  while (rc == 2) {
    if (c.io_count >= HIST_REQ_IO_LIMIT) return 8;
    ++c.io_count;
    rc = KAVO_HIST_REQ_LOOP(c, follow, reply);
  }
  return rc;
}

}  // namespace

void HIST_REQ_SET_HOOKS(const HIST_REQ_HOOKS& hooks) { g_hooks = hooks; }

bool KAVO_HIST_REQ_DB_INDICATOR(HIST_REQ_CONTEXT& c, char indicator, char* reply) {
  if (indicator < '1' || indicator > '4') {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadDbIndicator);
    return false;
  }
  const HISTORY_DB_ENTRY& e = HISTORY_CONFIG_BLOCK().level[indicator - '1'];
  int16_t n = e.name_length < 0 ? int16_t(0) : (e.name_length > 48 ? int16_t(48) : e.name_length);
  std::memcpy(c.db_name, e.name, static_cast<size_t>(n));
  c.db_name_length = n;
  if (e.enabled != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kDbNotAvailable);
    return false;
  }
  return true;
}

void KAVO_HIST_UT_SETKEY(int16_t file, char direction, const uint8_t* key, uint16_t extra) {
  // Approximate positioning at the whole key; the reader ends where the kind
  // ends (the file's generic mode would start at the kind's first record).
  uint16_t options = static_cast<uint16_t>((direction == '2' ? 0 : kReverse) | extra);
  int16_t e = FILE_SETKEY_(file, reinterpret_cast<const char*>(key), HX_KEY_LENGTH, 0, 0,
                           static_cast<int16_t>(options), 0);
  if (e != 0) {
    char t[80];
    std::snprintf(t, sizeof t, "UNABLE TO FILE_SETKEY_ file %d error %d", file, e);
    UT_LOG_EVENT(t);
  }
}

int16_t KAVO_HIST_REQ_READ_RECORD(HIST_REQ_CONTEXT& c, char* reply) {
  uint8_t key[HX_KEY_LENGTH];
  std::memcpy(key, c.record, HX_KEY_LENGTH);
  int32_t got = 0;
  int16_t error = 0;
  if (READX(c.file, reinterpret_cast<char*>(c.record), HX_RECORD_MAX, &got) != PLAT_CCE) {
    FILE_GETINFO_(c.file, &error);
    if (error == 0) error = FEEOF;
  }
  if (error == 0 && (got < HX_DATA || be_get_i16(c.record, HX_KIND) != c.kind)) error = FEEOF;
  if (error == 0) return 3;
  // The key of the last record of the kind stays (the follow key).
  std::memcpy(c.record, key, HX_KEY_LENGTH);
  be_put_i16(c.record, HX_DATA_LENGTH, 0);
  c.read_state = -1;
  if (error == FEEOF) return 0;
  c.pending_error = error;
  read_error_out(reply, error);
  return 5;
}

bool KAVO_HIST_REQ_MATCH(const uint8_t* entity, int16_t length, const HIST_COUNTER_ACCESS& a) {
  return match(entity, length, a);
}


bool KAVO_HIST_REQ_COMPUTE_ACCESS2(char* reply, const char* counter_field, uint8_t* key, HIST_COUNTER_ACCESS& a) {
  int16_t n = 0;
  const HIST_COUNTER_DEF* d = nullptr;
  if (UT_H16IN(counter_field, 5, n) == 0) d = HIST_COUNTER(n);
  if (d == nullptr) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadCounter);
    return false;
  }
  be_put_i16(key, HX_KIND, d->record_kind);
  a.counter_nbr = n;
  a.key_type = d->key_type, a.key_offset = d->key_offset, a.key_length = d->key_length;
  a.format = d->format, a.value_offset = d->value_offset, a.value_length = d->value_length;
  a.divisor_offset = d->divisor_offset, a.divisor_length = d->divisor_length;
  a.decimals = d->decimals, a.flag_bit = d->flag_bit, a.flag_value = 1;
  UT_H16OUT(a.units_nbr, d->units_nbr, 2);
  KAVO_UNITS_ASCII(d->units_nbr, a.units_text, 16);
  const char* ek = reply + L243::ENTITY_KEY.offset;
  int16_t ekn = static_cast<int16_t>(L243::ENTITY_KEY.width);
  while (ekn > 0 && ek[ekn - 1] == ' ') --ekn;
  std::memset(a.key_value, 0, sizeof a.key_value);
  a.compare_length = 0;
  auto number = [&](int64_t limit, int bytes) {
    int64_t v = 0;
    int16_t i = 0;
    while (i < ekn && ek[i] == ' ') ++i;
    if (i == ekn) return false;
    for (; i < ekn; ++i) {
      if (!std::isdigit(static_cast<unsigned char>(ek[i]))) return false;
      v = v * 10 + (ek[i] - '0');
      if (v >= limit) return false;
    }
    for (int b = 0; b < bytes; ++b) a.key_value[b] = static_cast<char>((v >> (8 * (bytes - 1 - b))) & 0xFF);
    a.compare_length = static_cast<int16_t>(bytes);
    return true;
  };
  switch (a.key_type) {
    case 1: return true;
    case 3:
    case 4:
    case 5: {
      int bytes = a.key_type == 3 ? 1 : (a.key_type == 4 ? 2 : 4);
      int64_t limit = a.key_type == 3 ? 256 : (a.key_type == 4 ? 65536 : 4294967296LL);
      if (!number(limit, bytes)) {
        ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadQualifier);
        return false;
      }
      return true;
    }
    case 2: {
      std::memset(a.key_value, ' ', sizeof a.key_value);
      int16_t out = 0;
      if (ekn > 0 && UT_REFORMAT_CPUPIN(ek, ekn, a.key_value, sizeof a.key_value, out)) {
        a.compare_length = out;
      } else {
        for (int16_t i = 0; i < ekn; ++i)
          a.key_value[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(ek[i])));
        a.compare_length = ekn;
      }
      if (a.compare_length < a.key_length) a.compare_length = a.key_length;
      return true;
    }
    default: ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kBadQualifierType); return false;
  }
}

int16_t KAVO_HIST_REQ_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length) {
  bool fresh = false;
  HIST_REQ_CONTEXT* cp =
      begin(control, request, request_length, reply, reply_length, L243::LENGTH, L243::RESEND, fresh);
  if (cp == nullptr) return 1;
  HIST_REQ_CONTEXT& c = *cp;
  if (!history_on()) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, kHistoryNotAvailable);
    return 3;
  }
  const bool follow = reply[L243::DIRECTION.offset] == '2' && reply[L243::FOLLOW.offset] == '2';
  if (fresh) {
    c.io_count = 0;
    start_key(c, 0, reply + L243::START_TIME.offset);
    if (!KAVO_HIST_REQ_COMPUTE_ACCESS2(reply, reply + L243::COUNTER_NBR.offset, c.record, c.access)) return 3;
    c.kind = be_get_i16(c.record, HX_KIND);
    const HIST_COUNTER_ACCESS& a = c.access;
    const bool whole_key = (c.kind == HK_SYSTEM && a.compare_length == 0) ||
                           (c.kind == HK_CPU && a.key_offset == HC_CPU && a.compare_length == 2) ||
                           (c.kind == HK_OSSCPU && a.key_offset == HO_CPU && a.compare_length == 2);
    c.access.one_per_interval = whole_key ? int16_t{-1} : int16_t{0};
    if (!KAVO_HIST_REQ_DB_INDICATOR(c, reply[L243::DB_INDICATOR.offset], reply)) return 3;
    if (open_database(c, reply) != 0) return 3;
    // A request that waited elsewhere carries the key of its last record.
    char saved[HX_KEY_LENGTH];
    int16_t saved_length = 0;
    if (g_hooks.irestore && g_hooks.irestore(control, saved, HX_KEY_LENGTH, &saved_length) &&
        saved_length == HX_KEY_LENGTH && be_get_i16(saved, HX_KIND) == c.kind)
      std::memcpy(c.record, saved, HX_KEY_LENGTH);
    c.reposition = -1;
  }
  if (c.reposition == -1) {
    KAVO_HIST_UT_SETKEY(c.file, reply[L243::DIRECTION.offset], c.record, kSkipEqual);
    c.read_state = -1;
    c.reposition = 0;
  }
  if (g_hooks.wait_key) g_hooks.wait_key(control, c.kind);
  // A context marked as waiting (a follow that parked) is in use again; the
  // others are in use already.
  if (g_hooks.waiting && c.waiting == -1) g_hooks.waiting(control, reply, 0);
  c.waiting = 0;
  int16_t rc = 2;
  if (c.pending != 0) {
    // The search of the last call's further block ended here: its answer.
    rc = c.pending;
    c.pending = 0;
    if (rc == 5) read_error_out(reply, c.pending_error);
  } else {
    rc = next_value(c, follow, reply);
  }
  if (rc == 8) return 8;
  if (rc == 3 && g_hooks.further_blocks && g_hooks.blocks) {
    // Further values in blocks of their own, each a copy of the one before
    // with its own interval and value (the first-response flag off, as the
    // general server's next call would have it), while the reply takes
    // them. A search that ends otherwise is kept for the next call.
    int32_t further = g_hooks.further_blocks(control, reply, L243::LENGTH);
    int16_t count = 1;
    for (; further > 0; --further) {
      char* next = reply + count * L243::LENGTH;
      std::memcpy(next, next - L243::LENGTH, L243::LENGTH);
      next[HS_FLAG_FIRST_RESPONSE] = 'F';
      int16_t r = next_value(c, follow, next);
      if (r != 3) {
        c.pending = r;
        break;
      }
      ++count;
    }
    *reply_length = static_cast<int16_t>(count * L243::LENGTH);
    g_hooks.blocks(control, count);
  }
  switch (rc) {
    case 1:
      if (g_hooks.isave) g_hooks.isave(control, reinterpret_cast<const char*>(c.record), HX_KEY_LENGTH);
      c.reposition = -1;
      if (g_hooks.waiting) {
        g_hooks.waiting(control, reply, -1);
        c.waiting = -1;
      }
      return 6;
    case 3: return 5;
    default: return 3;
  }
}

int16_t KAVO_HIST_SYSTEM_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length) {
  return entity_request(kSystem, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_CPU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                          int16_t* reply_length) {
  return entity_request(kCpu, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_PROCESS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  return entity_request(kProcess, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_OSSNS_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                            int16_t* reply_length) {
  return entity_request(kOssNs, control, request, request_length, reply, reply_length);
}
int16_t KAVO_HIST_OSSCPU_CMD(CONTEXT_CONTROL* control, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length) {
  return entity_request(kOssCpu, control, request, request_length, reply, reply_length);
}
