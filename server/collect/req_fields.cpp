// Reply field writers shared by the request handlers (inside this folder).
#include "collect/req_fields.h"

#include <algorithm>
#include <cstring>

#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/req_sources.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "util/ut_field.h"

namespace {
// Moves single values between fixed byte offsets of requests and replies, and holds one
// process-wide pointer to the request sources. The text and time writers leave a field alone when
// there is nothing to write, so its earlier bytes show. REQ_CPU_OF_REQUEST is the one function
// here that looks something up through the pointer, which has to be set before it can find a
// record.
REQ_SOURCES* g_sources = nullptr;
}

void REQ_SET_SOURCES(REQ_SOURCES* sources) { g_sources = sources; }
REQ_SOURCES* REQ_GET_SOURCES() { return g_sources; }

void REQ_TMF_STATUS_INIT(REQ_TMF_STATUS& s) {
  std::memset(s.state_code, ' ', sizeof s.state_code);
  std::memset(s.trail_name, ' ', sizeof s.trail_name);
  s.trail_name_length = 0;
  std::memset(s.state_text, ' ', sizeof s.state_text);
  s.state_text_length = 0;
  s.fill_percent = 0;
  s.trail_number = 0;
  s.transaction_count = -1;
}

void REQ_NUM(char* reply, int32_t offset, int32_t width, int64_t value) {
  WIRE_NUM_OUT(reply + offset, width, value < 0 ? 0 : value);
}

void REQ_DEC(char* reply, int32_t offset, int32_t width, int16_t decimals, int64_t value) {
  UT_FORMAT_OUTPUT_DECIMAL(value < 0 ? 0 : value, reply + offset, static_cast<int16_t>(width), decimals);
}

void REQ_TEXT(char* reply, int32_t offset, int32_t width, const char* text, int32_t length) {
  if (text == nullptr || length <= 0) return;
  // Cut to the field's width; a shorter text is not padded, so the rest of the field keeps its
  // bytes.
  std::memcpy(reply + offset, text, static_cast<size_t>(std::min(length, width)));
}

void REQ_CONFIG_TEXT(char* reply, int32_t offset, int32_t width, const uint8_t* config, int32_t field,
                     int32_t room) {
  if (config == nullptr) return;
  // A length word stands ahead of the text at field + 2. With length 40, room 24 and width 16, the
  // clamp gives 24 and REQ_TEXT writes 16.
  int32_t n = be_get_i16(config, field);
  n = std::clamp(n, 0, room);
  REQ_TEXT(reply, offset, width, reinterpret_cast<const char*>(config + field + 2), n);
}

void REQ_STAMP(char* reply, int32_t offset, int64_t gmt) {
  if (gmt <= 0) return;
  UT_KAVO_DATETIME_SET(CONVERTTIMESTAMP(gmt, CT_GMT_TO_LCT), reply + offset);
}

int16_t REQ_CPU_OF_REQUEST(const char* request, int32_t request_length, INFO_CPU** info, int16_t* cpu) {
  *info = nullptr;
  *cpu = -1;
  REQ_SOURCES* s = REQ_GET_SOURCES();
  // The number read below takes 2 bytes from offset 200, hence at least 202.
  if (request_length < 202 || s == nullptr || s->store == nullptr) return 0;
  int32_t v = 0;
  if (WIRE_NUM_IN(request + 200, 2, &v) != -1) return 0;
  INFO_CPU* i = INFO_CPU_GET(*s->store, static_cast<int16_t>(v));
  if (i == nullptr) return 0;
  *info = i;
  *cpu = static_cast<int16_t>(v);
  return -1;
}

INTV64 REQ_COUNTER(const INFO_CPU& info, int32_t counter_offset) {
  return COL_INTV64_GET(info.rec, IC_COUNTERS + counter_offset);
}

void REQ_REQUEST_BYTES(const char* request, int32_t request_length, int32_t offset, int32_t n, char* out) {
  std::memset(out, ' ', static_cast<size_t>(n));
  // With a request of 10 bytes, offset 8 and n 4, two bytes are copied and two blanks remain.
  if (request_length <= offset) return;
  std::memcpy(out, request + offset, static_cast<size_t>(std::min(n, request_length - offset)));
}

// Trailing blanks and zero bytes are dropped, so a field beyond the request's end gives an empty
// string.
std::string REQ_REQUEST_TEXT(const char* request, int32_t request_length, int32_t offset, int32_t n) {
  std::string s(static_cast<size_t>(std::max(n, 0)), ' ');
  if (n > 0) REQ_REQUEST_BYTES(request, request_length, offset, n, s.data());
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
