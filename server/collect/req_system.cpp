// System information (201, 207), the old-format information (1, 2, 9) and
// the probes (215, 17).
#include <cstdlib>
#include <cstring>

#include "collect/col_intake.h"
#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "collect/req_rows.h"
#include "collect/req_sources.h"
#include "util/ut_server_config.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "util/ut_field.h"

namespace {

// Builds fixed-layout text replies in one call each and keeps no state between requests. Each
// handler first has the header routine set up the reply, then writes its fields at the positions
// of its own layout namespace. The figures come from one shared REQ_SOURCES record (configuration,
// CPU store, TMF state, connection counters), fetched again through sources() for each request.
// Small helpers format the fields that several replies share. Where a source they test is missing,
// they leave the field as it was or answer 0 or false, so a reply is still produced.
const char kLayoutVersion[] = "19.72";

// While no sources are registered, one static empty record is handed out, so callers get a usable
// reference. The pointers inside can still be null, which is why the code below tests store,
// config, tmf and the counters before reading through them.
REQ_SOURCES& sources() {
  static REQ_SOURCES empty;
  REQ_SOURCES* s = REQ_GET_SOURCES();
  return s != nullptr ? *s : empty;
}

// A missing configuration record reads as 0, so free_connection() then works with a limit of 0.
int16_t config16(const REQ_SOURCES& s, int offset) { return s.config ? be_get_i16(s.config, offset) : 0; }

// The local node name as recorded at start-up, with its leading "\", cut
// to the field (at most 8 characters).
void node_name(char* reply, const WIRE_FIELD& f, const REQ_SOURCES& s) {
  REQ_TEXT(reply, f, s.node_name, s.node_name != nullptr ? s.node_name_length : 0);
}

void description(char* reply, const WIRE_FIELD& f, const REQ_SOURCES& s) {
  REQ_CONFIG_TEXT(reply, f.offset, f.width, s.config, SC_SYSTEM_DESCRIPTION, 30);
}

// The stored length is clamped to 0..8 before use: a negative one gives no text and 12 gives 8
// bytes, so a bad length cannot make the copy run on into other configuration data. Without a
// configuration the field is not written.
void serial(char* reply, const WIRE_FIELD& f, const REQ_SOURCES& s) {
  if (s.config == nullptr) return;
  int n = std::min<int>(std::max<int>(be_get_i16(s.config, SC_SERIAL_LEN), 0), 8);
  REQ_TEXT(reply, f, reinterpret_cast<const char*>(s.config + SC_SERIAL), n);
}

// Same clamp as in serial(), with 6 bytes as the limit.
void os_version(char* reply, const WIRE_FIELD& f, const REQ_SOURCES& s) {
  if (s.config == nullptr) return;
  int n = std::min<int>(std::max<int>(be_get_i16(s.config, SC_OS_VERSION_LEN), 0), 6);
  REQ_TEXT(reply, f, reinterpret_cast<const char*>(s.config + SC_OS_VERSION), n);
}

// "+hh" / "-hh": whole hours, truncated toward zero.
void offset_hours(char* reply, const WIRE_FIELD& sign, const WIRE_FIELD& hours, int64_t us) {
  *REQ_AT(reply, sign) = us < 0 ? '-' : '+';
  // There are 3600000000 microseconds in an hour. An offset of -19800000000 (five and a half
  // hours) gives '-' and 5. The sign needs its own field because llabs drops it: -1800000000 still
  // shows '-' with 0 hours.
  REQ_NUM(reply, hours, std::llabs(us / 3600000000LL));
}

// True while the current count is below the configured one: 9 of 10 gives true, 10 of 10 false. A
// missing counter counts as 0; if the configuration is missing too, 0 < 0 gives false.
bool free_connection(const REQ_SOURCES& s) {
  int16_t now = s.connected ? *s.connected : 0;
  return now < config16(s, SC_TCPIP_THREADS);
}

// Busy percent with one decimal over the CPUs that report: the busy-time
// interval values against the elapsed interval values.
int64_t busy_tenths(const REQ_SOURCES& s) {
  if (s.store == nullptr) return 0;
  // The sums are 128 bits wide so that neither adding up the CPUs nor the multiplication by 1000
  // below can overflow.
  __int128 busy = 0, elapsed = 0;
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = INFO_CPU_GET(*s.store, c);
    // A CPU in another state is left out of both sums, so it does not pull the average down.
    if (info == nullptr || INFO_CPU_STATE(*info) != CPU_STATE_COLLECTING) continue;
    INTV64 b = REQ_COUNTER(*info, CC_BUSY);
    busy += b.delta;
    elapsed += b.interval;
  }
  if (elapsed <= 0) return 0;
  // Multiplying before dividing keeps the tenths: 300 busy out of 1200 elapsed gives 250, which
  // the probes write with one decimal, 25.0.
  return static_cast<int64_t>(busy * 1000 / elapsed);
}

// JULIANTIMESTAMP() is GMT, while the SYSTEM_TIME fields carry local civil time.
int64_t now_lct() { return CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT); }

}  // namespace

void KAVO_SYSTEM_INFO_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  using namespace L201;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  REQ_SOURCES& s = sources();
  node_name(reply, NODE_NAME, s);
  REQ_TEXT(reply, LAYOUT_VERSION, kLayoutVersion, 5);
  os_version(reply, OS_VERSION, s);
  REQ_TEXT(reply, SERVER_VERSION, s.version, 5);
  serial(reply, SERIAL_NUMBER, s);
  description(reply, DESCRIPTION, s);
  std::memset(REQ_AT(reply, FLAGS), 'F', FLAGS.width);
  offset_hours(reply, GMT_SIGN_OLD, GMT_HOURS_OLD, s.local_offset_us);
  // Selector 1 asks for the time of the last cold load and 2 for that of the system generation.
  REQ_STAMP(reply, COLD_LOAD, JULIANTIMESTAMP(1));
  REQ_STAMP(reply, SYSGEN, JULIANTIMESTAMP(2));
  REQ_NUM(reply, EXPAND_NUMBER, s.node_number);
  REQ_NUM(reply, HIGHEST_CPU, s.store ? s.store->highest_cpu : 0);
  UT_YYYYMMDDHHMMSSMMMUUU(now_lct(), REQ_AT(reply, SYSTEM_TIME), SYSTEM_TIME.width);
  *REQ_AT(reply, THREADS_FREE) = free_connection(s) ? 'T' : 'F';
  std::memcpy(REQ_AT(reply, ITEM1_ID), "00002", 5);
  std::memcpy(REQ_AT(reply, ITEM1_TEXT), "Busy percent", 12);
  std::memcpy(REQ_AT(reply, ITEM1_NUMBER), "02", 2);
  std::memcpy(REQ_AT(reply, ITEM2_ID), "00028", 5);
  std::memcpy(REQ_AT(reply, ITEM2_TEXT), "Busy percent", 12);
  std::memcpy(REQ_AT(reply, ITEM2_NUMBER), "03", 2);
  // The offset a second time, now with minutes: 19800000000 gives '+', 5 and 30, where the old
  // pair above shows only 5.
  int64_t off = s.local_offset_us;
  *REQ_AT(reply, GMT_SIGN) = off < 0 ? '-' : '+';
  int16_t h = 0, m = 0, sec = 0;
  int32_t days = INTERPRETINTERVAL(std::llabs(off), &h, &m, &sec);
  // Whole days are folded back into hours, so 26 hours would be written as 26 and not as 2.
  REQ_NUM(reply, GMT_HOURS, h + 24 * days);
  REQ_NUM(reply, GMT_MINUTES, m);
}

void KAVO_SYSTEM_INFO_V16_CMD(void*, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  int32_t code = 0;
  // The code is read only when the request holds all six bytes (12 + 6 = 18). A shorter request,
  // or a code other than 1, 2 and 9, is answered as 2.
  if (request_length >= 18) WIRE_NUM_IN(request + 12, 6, &code);
  if (code != 1 && code != 2 && code != 9) code = 2;
  *reply_length = INIT_HEADER_RESPONSE_V16_FOR(static_cast<int16_t>(code), reply, request, request_length);
  using namespace L2;
  REQ_SOURCES& s = sources();
  node_name(reply, NODE_NAME, s);
  REQ_TEXT(reply, LAYOUT_VERSION, kLayoutVersion, 5);
  os_version(reply, OS_VERSION, s);
  REQ_TEXT(reply, SERVER_VERSION, s.version, 5);
  serial(reply, SERIAL_NUMBER, s);
  description(reply, DESCRIPTION, s);
  int64_t now = JULIANTIMESTAMP();
  // Both terms use the same clock value. With two clock reads the difference could fall a few
  // microseconds short of a full hour, and the truncation in offset_hours() would then lose that
  // hour.
  offset_hours(reply, GMT_SIGN, GMT_HOURS, CONVERTTIMESTAMP(now, CT_GMT_TO_LCT) - now);
  UT_FORMAT_MMDDYYYYHHMMSS(CONVERTTIMESTAMP(JULIANTIMESTAMP(1), CT_GMT_TO_LCT), REQ_AT(reply, COLD_LOAD),
                           COLD_LOAD.width);
  UT_FORMAT_MMDDYYYYHHMMSS(CONVERTTIMESTAMP(JULIANTIMESTAMP(2), CT_GMT_TO_LCT), REQ_AT(reply, SYSGEN), SYSGEN.width);
  REQ_NUM(reply, EXPAND_NUMBER, s.node_number);
}

void KAVO_PROBE_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  using namespace L215;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  REQ_SOURCES& s = sources();
  node_name(reply, NODE_NAME, s);
  REQ_TEXT(reply, LAYOUT_VERSION, kLayoutVersion, 5);
  REQ_TEXT(reply, SERVER_VERSION, s.version, 5);
  description(reply, DESCRIPTION, s);
  REQ_DEC(reply, BUSY, 1, busy_tenths(s));
  *REQ_AT(reply, THREADS_FREE) = free_connection(s) ? 'T' : 'F';
}

void KAVO_PROBE_V16_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  *reply_length = INIT_HEADER_RESPONSE_V16_FOR(17, reply, request, request_length);
  using namespace L17;
  REQ_SOURCES& s = sources();
  node_name(reply, NODE_NAME, s);
  REQ_TEXT(reply, LAYOUT_VERSION, kLayoutVersion, 5);
  REQ_TEXT(reply, SERVER_VERSION, s.version, 5);
  description(reply, DESCRIPTION, s);
  REQ_DEC(reply, BUSY, 1, busy_tenths(s));
}

void KAVO_SYSTEM_INFO_DYN_CMD(void*, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  using namespace L207;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  REQ_SOURCES& s = sources();
  int cpus = 0;
  if (s.store != nullptr)
    for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
      INFO_CPU* info = INFO_CPU_GET(*s.store, c);
      if (info == nullptr) continue;
      int16_t st = INFO_CPU_STATE(*info);
      // A CPU that is down still counts here, although busy_tenths() leaves it out; other states
      // do not count.
      if (st == CPU_STATE_COLLECTING || st == CPU_STATE_DOWN) ++cpus;
    }
  REQ_NUM(reply, CPU_COUNT, cpus);
  if (s.tmf != nullptr) {
    std::memcpy(REQ_AT(reply, TMF_STATE), s.tmf->state_code, TMF_STATE.width);
    int64_t v = s.tmf->transaction_count;
    // A negative count means there is no figure and shows as n/a, as when there is no TMF data at
    // all.
    if (v < 0) {
      std::memcpy(REQ_AT(reply, TMF_RATE), "n/a", 3);
    } else {
      // The count carries two decimals, which are given up one at a time while it has more than
      // five digits: 1234567 becomes 123456 with one decimal, then 12345 with none. At d = 0 the
      // loop stops, however large v still is.
      int16_t d = 2;
      while (v >= 100000 && d > 0) { v /= 10; --d; }
      REQ_DEC(reply, TMF_RATE, d, v);
    }
    REQ_TEXT(reply, TMF_STATE_TEXT, s.tmf->state_text, std::min<int>(s.tmf->state_text_length, 30));
    REQ_NUM(reply, TMF_FILL_PERCENT, s.tmf->fill_percent);
  } else {
    std::memcpy(REQ_AT(reply, TMF_RATE), "n/a", 3);
  }
  UT_YYYYMMDDHHMMSSMMMUUU(now_lct(), REQ_AT(reply, SYSTEM_TIME), SYSTEM_TIME.width);
  REQ_NUM(reply, BUSY_AVERAGE, s.store ? s.store->busiest.busy_average : 0);
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = s.store ? INFO_CPU_GET(*s.store, c) : nullptr;
    // Slots without a CPU are written too, as '0' and 0, so the arrays are filled for all
    // INFO_CPU_MAX positions.
    if (info == nullptr) {
      *REQ_AT(reply, CPU_STATE, c) = '0';
      REQ_NUM(reply, CPU_BUSY, 0, c);
    } else {
      *REQ_AT(reply, CPU_STATE, c) = static_cast<char>(INFO_CPU_STATE(*info));
      REQ_NUM(reply, CPU_BUSY, UT_INTV64_PERCENT_INT(REQ_COUNTER(*info, CC_BUSY), 0), c);
    }
  }
  REQ_NUM(reply, CONNECTIONS_NOW, s.connected ? *s.connected : 0);
  REQ_NUM(reply, CONNECTIONS_HIGHEST, s.connected_hw ? *s.connected_hw : 0);
  REQ_NUM(reply, CONNECTIONS_CONFIGURED, config16(s, SC_TCPIP_THREADS));
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    char* rows = REQ_AT(reply, BUSIEST_ROWS) + BUSIEST_CPU_STRIDE * c;
    int16_t n = 0;
    const uint8_t* list = nullptr;
    if (s.store != nullptr) {
      // The lists of all CPUs lie end to end, BUSIEST_LIST_LEN bytes each, so the list of CPU c
      // starts at that length times c.
      list = s.store->busiest.cpu_lists[BUSIEST_K_BUSY] + BUSIEST_LIST_LEN * c;
      // Bounded to 0..6 rows. Without a store n stays 0, so the loop below never touches the null
      // list or the store.
      n = std::min<int16_t>(6, std::max<int16_t>(BUSIEST_COUNT(list), 0));
    }
    REQ_NUM(reply, BUSIEST_ROW_COUNT, n, c);
    for (int16_t k = 0; k < n; ++k) {
      int16_t cpu = 0, pin = 0;
      int32_t value = 0;
      BUSIEST_ENTRY(list, k, &cpu, &pin, &value);
      KAVO_TOP_PROCESS_SHORT2_OUTPUT(*s.store, cpu, static_cast<uint16_t>(pin), rows + BUSIEST_ROWS.stride * k);
    }
  }
  REQ_NUM(reply, HIGHEST_CPU, s.store ? s.store->highest_cpu : 0);
  *REQ_AT(reply, DYN_FLAG) = 'T';
}
