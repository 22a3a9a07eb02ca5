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

const char kLayoutVersion[] = "19.72";

REQ_SOURCES& sources() {
  static REQ_SOURCES empty;
  REQ_SOURCES* s = REQ_GET_SOURCES();
  return s != nullptr ? *s : empty;
}

int16_t config16(const REQ_SOURCES& s, int offset) { return s.config ? be_get_i16(s.config, offset) : 0; }

// The node name without its "\" (at most 8 characters).
void node_name(char* reply, int offset, const REQ_SOURCES& s) {
  const char* n = s.node_name;
  int len = s.node_name_length;
  if (n != nullptr && len > 0 && n[0] == '\\') { ++n; --len; }
  REQ_TEXT(reply, offset, 8, n, len);
}

void description(char* reply, int offset, const REQ_SOURCES& s) {
  REQ_CONFIG_TEXT(reply, offset, 30, s.config, SC_SYSTEM_DESCRIPTION, 30);
}

void serial(char* reply, int offset, const REQ_SOURCES& s) {
  if (s.config == nullptr) return;
  int n = std::min<int>(std::max<int>(be_get_i16(s.config, SC_SERIAL_LEN), 0), 8);
  REQ_TEXT(reply, offset, 8, reinterpret_cast<const char*>(s.config + SC_SERIAL), n);
}

void os_version(char* reply, int offset, const REQ_SOURCES& s) {
  if (s.config == nullptr) return;
  int n = std::min<int>(std::max<int>(be_get_i16(s.config, SC_OS_VERSION_LEN), 0), 6);
  REQ_TEXT(reply, offset, 6, reinterpret_cast<const char*>(s.config + SC_OS_VERSION), n);
}

// "+hh" / "-hh": whole hours, truncated toward zero.
void offset_hours(char* reply, int offset, int64_t us) {
  reply[offset] = us < 0 ? '-' : '+';
  REQ_NUM(reply, offset + 1, 2, std::llabs(us / 3600000000LL));
}

bool free_connection(const REQ_SOURCES& s) {
  int16_t now = s.connected ? *s.connected : 0;
  return now < config16(s, SC_TCPIP_THREADS);
}

// Busy percent with one decimal over the CPUs that report: the busy-time
// interval values against the elapsed interval values.
int64_t busy_tenths(const REQ_SOURCES& s) {
  if (s.store == nullptr) return 0;
  __int128 busy = 0, elapsed = 0;
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = INFO_CPU_GET(*s.store, c);
    if (info == nullptr || INFO_CPU_STATE(*info) != CPU_STATE_COLLECTING) continue;
    INTV64 b = REQ_COUNTER(*info, CC_BUSY);
    busy += b.delta;
    elapsed += b.interval;
  }
  if (elapsed <= 0) return 0;
  return static_cast<int64_t>(busy * 1000 / elapsed);
}

int64_t now_lct() { return CONVERTTIMESTAMP(JULIANTIMESTAMP(), CT_GMT_TO_LCT); }

}  // namespace

void KAVO_SYSTEM_INFO_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, 786, 240, reply + 786 - 1);
  REQ_SOURCES& s = sources();
  node_name(reply, 241, s);
  REQ_TEXT(reply, 249, 5, kLayoutVersion, 5);
  os_version(reply, 254, s);
  REQ_TEXT(reply, 260, 5, s.version, 5);
  serial(reply, 265, s);
  description(reply, 357, s);
  std::memset(reply + 391, 'F', 38);
  offset_hours(reply, 429, s.local_offset_us);
  REQ_STAMP(reply, 432, JULIANTIMESTAMP(1));
  REQ_STAMP(reply, 452, JULIANTIMESTAMP(2));
  REQ_NUM(reply, 472, 10, s.node_number);
  REQ_NUM(reply, 482, 5, s.store ? s.store->highest_cpu : 0);
  UT_YYYYMMDDHHMMSSMMMUUU(now_lct(), reply + 487, 20);
  reply[507] = free_connection(s) ? 'T' : 'F';
  std::memcpy(reply + 508, "00002", 5);
  std::memcpy(reply + 513, "Busy percent", 12);
  std::memcpy(reply + 553, "02", 2);
  std::memcpy(reply + 555, "00028", 5);
  std::memcpy(reply + 560, "Busy percent", 12);
  std::memcpy(reply + 600, "03", 2);
  int64_t off = s.local_offset_us;
  reply[602] = off < 0 ? '-' : '+';
  int16_t h = 0, m = 0, sec = 0;
  int32_t days = INTERPRETINTERVAL(std::llabs(off), &h, &m, &sec);
  REQ_NUM(reply, 603, 2, h + 24 * days);
  REQ_NUM(reply, 605, 2, m);
}

void KAVO_SYSTEM_INFO_V16_CMD(void*, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  int32_t code = 0;
  if (request_length >= 18) WIRE_NUM_IN(request + 12, 6, &code);
  if (code != 1 && code != 2 && code != 9) code = 2;
  *reply_length = INIT_HEADER_RESPONSE_V16_FOR(static_cast<int16_t>(code), reply, request, request_length);
  REQ_SOURCES& s = sources();
  node_name(reply, 25, s);
  REQ_TEXT(reply, 33, 5, kLayoutVersion, 5);
  os_version(reply, 38, s);
  REQ_TEXT(reply, 44, 5, s.version, 5);
  serial(reply, 49, s);
  description(reply, 141, s);
  int64_t now = JULIANTIMESTAMP();
  offset_hours(reply, 194, CONVERTTIMESTAMP(now, CT_GMT_TO_LCT) - now);
  UT_FORMAT_MMDDYYYYHHMMSS(CONVERTTIMESTAMP(JULIANTIMESTAMP(1), CT_GMT_TO_LCT), reply + 197, 19);
  UT_FORMAT_MMDDYYYYHHMMSS(CONVERTTIMESTAMP(JULIANTIMESTAMP(2), CT_GMT_TO_LCT), reply + 216, 19);
  REQ_NUM(reply, 235, 10, s.node_number);
}

void KAVO_PROBE_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, 396, 240, reply + 396 - 1);
  REQ_SOURCES& s = sources();
  node_name(reply, 241, s);
  REQ_TEXT(reply, 249, 5, kLayoutVersion, 5);
  REQ_TEXT(reply, 254, 5, s.version, 5);
  description(reply, 261, s);
  REQ_DEC(reply, 291, 5, 1, busy_tenths(s));
  reply[298] = free_connection(s) ? 'T' : 'F';
}

void KAVO_PROBE_V16_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  *reply_length = INIT_HEADER_RESPONSE_V16_FOR(17, reply, request, request_length);
  REQ_SOURCES& s = sources();
  node_name(reply, 45, s);
  REQ_TEXT(reply, 53, 5, kLayoutVersion, 5);
  REQ_TEXT(reply, 58, 5, s.version, 5);
  description(reply, 65, s);
  REQ_DEC(reply, 95, 5, 1, busy_tenths(s));
}

void KAVO_SYSTEM_INFO_DYN_CMD(void*, const char* request, int32_t request_length, char* reply,
                              int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, 4362, 240, reply + 4362 - 1);
  REQ_SOURCES& s = sources();
  int cpus = 0;
  if (s.store != nullptr)
    for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
      INFO_CPU* info = INFO_CPU_GET(*s.store, c);
      if (info == nullptr) continue;
      int16_t st = INFO_CPU_STATE(*info);
      if (st == CPU_STATE_COLLECTING || st == CPU_STATE_DOWN) ++cpus;
    }
  REQ_NUM(reply, 241, 2, cpus);
  if (s.tmf != nullptr) {
    std::memcpy(reply + 243, s.tmf->state_code, 2);
    int64_t v = s.tmf->transaction_count;
    if (v < 0) {
      std::memcpy(reply + 245, "n/a", 3);
    } else {
      int16_t d = 2;
      while (v >= 100000 && d > 0) { v /= 10; --d; }
      REQ_DEC(reply, 245, 11, d, v);
    }
    REQ_TEXT(reply, 256, 30, s.tmf->state_text, std::min<int>(s.tmf->state_text_length, 30));
    REQ_NUM(reply, 4286, 5, s.tmf->fill_percent);
  } else {
    std::memcpy(reply + 245, "n/a", 3);
  }
  UT_YYYYMMDDHHMMSSMMMUUU(now_lct(), reply + 286, 20);
  REQ_NUM(reply, 306, 3, s.store ? s.store->busiest.busy_average : 0);
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = s.store ? INFO_CPU_GET(*s.store, c) : nullptr;
    char* at = reply + 309 + 24 * c;
    if (info == nullptr) {
      at[0] = '0';
      REQ_NUM(at, 1, 3, 0);
    } else {
      at[0] = static_cast<char>(INFO_CPU_STATE(*info));
      REQ_NUM(at, 1, 3, UT_INTV64_PERCENT_INT(REQ_COUNTER(*info, CC_BUSY), 0));
    }
  }
  REQ_NUM(reply, 693, 5, s.connected ? *s.connected : 0);
  REQ_NUM(reply, 698, 5, s.connected_hw ? *s.connected_hw : 0);
  REQ_NUM(reply, 703, 5, config16(s, SC_TCPIP_THREADS));
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    char* at = reply + 710 + 218 * c;
    int16_t n = 0;
    const uint8_t* list = nullptr;
    if (s.store != nullptr) {
      list = s.store->busiest.cpu_lists[BUSIEST_K_BUSY] + BUSIEST_LIST_LEN * c;
      n = std::min<int16_t>(6, std::max<int16_t>(BUSIEST_COUNT(list), 0));
    }
    REQ_NUM(at, 0, 2, n);
    for (int16_t k = 0; k < n; ++k) {
      int16_t cpu = 0, pin = 0;
      int32_t value = 0;
      BUSIEST_ENTRY(list, k, &cpu, &pin, &value);
      KAVO_TOP_PROCESS_SHORT2_OUTPUT(*s.store, cpu, static_cast<uint16_t>(pin), at + 2 + 36 * k);
    }
  }
  REQ_NUM(reply, 4280, 5, s.store ? s.store->highest_cpu : 0);
  reply[4285] = 'T';
}
