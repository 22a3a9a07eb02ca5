// Request limits, the continuation index of the reply header, the write
// statistics, the release id, the client-buffer check and the Measure error
// mapping.
#include "util/ut_request.h"

#include "platform/base/clock.h"
#include "platform/node/node.h"
#include "runtime/lb_number.h"
#include "util/ut_field.h"
#include "util/ut_log.h"
#include "util/ut_parse.h"

#include <cstdio>
#include <cstring>
#include <string>

// Independent helpers for request handlers, most answering -1 for yes and 0 for no. The
// continuation index is kept as text in the request header itself: one routine advances it, one
// only reads it, and two set or blank it, with a blank at UT_HDR_BLACK_BOX meaning no index yet.
// The write statistics and the debug flag are process-wide state.
void UT_IO_INIT(int32_t* counter) { *counter = 0; }

int16_t UT_IO_LIMIT(int32_t* counter) {
  // The counter passes 500 after 501 granted calls; the refused call resets it and is not counted
  // itself.
  if (*counter > 500) {
    *counter = 0;
    return -1;
  }
  ++*counter;
  return 0;
}

// Starts or advances the index in place. A blank mark gives index 0 and first_flag -1; a stored 4
// becomes 5, in index and header alike, with first_flag 0. If the five characters are not a
// number, it returns 0 with header and outputs unchanged.
int16_t UT_CONTEXT_INIT_INDEX(char* header, int16_t& first_flag, int16_t& index) {
  int16_t ix = 0;
  if (header[UT_HDR_BLACK_BOX] == ' ') {
    ix = 0;
    header[UT_HDR_BLACK_BOX] = 'I';
    first_flag = -1;
  } else {
    if (UT_H16IN(header + 66, 5, ix) != 0) return 0;
    ix = static_cast<int16_t>(ix + 1);
    first_flag = 0;
    header[UT_HDR_FIRST_RESPONSE] = 'F';
  }
  UT_H16OUT(header + 66, ix, 5);
  index = ix;
  return -1;
}

// Gives the stored index without the increment and leaves the header alone, so a stored 4 is
// returned as 4.
int16_t UT_CONTEXT_INIT_INDEX2(const char* header, int16_t& first_flag, int16_t& index) {
  if (header[UT_HDR_BLACK_BOX] == ' ') {
    index = 0;
    first_flag = -1;
    return -1;
  }
  int16_t ix = 0;
  if (UT_H16IN(header + 66, 5, ix) != 0) return 0;
  index = ix;
  first_flag = 0;
  return -1;
}

void UT_CONTEXT_INIT_INDEX_SET(char* header, int16_t index) {
  header[UT_HDR_BLACK_BOX] = 'I';
  UT_H16OUT(header + 66, index, 5);
}

void UT_CONTEXT_INIT_INDEX_CLEAR(char* header) {
  std::memset(header + UT_HDR_BLACK_BOX, ' ', UT_HDR_BLACK_BOX_LENGTH);
}

namespace {

struct WriteStats {
  int64_t current;
  int64_t last;
  int64_t window_start;
} g_stats = {0, 0, 0};

bool g_debug1 = false;

}  // namespace

// A window closes only when a write arrives more than 1,000,000 µs after its start, and that write
// counts in the new window. The reader therefore gets the total of the last closed window, also
// after an idle time.
void UT_GSTATS_ADD_WRITE_BYTES_AT(int64_t count, int64_t now) {
  if (now - g_stats.window_start > 1000000) {
    g_stats.last = g_stats.current;
    g_stats.current = 0;
    g_stats.window_start = now;
  }
  g_stats.current += count;
}

void UT_GSTATS_ADD_WRITE_BYTES(int64_t count) { UT_GSTATS_ADD_WRITE_BYTES_AT(count, PLAT_MONO_US()); }

int64_t UT_GSTATS_WRITE_BYTES_SEC() { return g_stats.last; }

void UT_GSTATS_RESET() { g_stats = {0, 0, 0}; }

int16_t UT_GET_VERSION_RLSEID_TEXT(const char* line, int16_t length, char* letter, int16_t* major, int16_t* minor) {
  std::string s(line, static_cast<size_t>(length < 0 ? 0 : length));
  size_t dot = s.find('.');
  // Three characters must precede the dot, or dot - 3 would wrap below zero.
  if (dot == std::string::npos || dot < 3) return 0;
  char l = s[dot - 3];
  int16_t st = 0;
  int16_t ma = 0, mi = 0;
  std::string major_text = s.substr(dot - 2, 2);
  LB_NUMIN(major_text.c_str(), nullptr, &ma, nullptr, 10, st);
  if (st != 0) return 0;
  std::string minor_text = s.substr(dot + 1);
  LB_NUMIN(minor_text.c_str(), nullptr, &mi, nullptr, 10, st);
  if (st != 0) return 0;
  // Outputs are set only after both numbers were read, so a failure leaves them unchanged.
  if (letter) *letter = l;
  if (major) *major = ma;
  if (minor) *minor = mi;
  return -1;
}

int16_t UT_GET_VERSION_RLSEID(char* letter, int16_t* major, int16_t* minor) {
  std::string id = NODE_RELEASE_ID();
  // The cut keeps the size within the int16_t length parameter.
  if (id.size() > 300) id.resize(300);
  return UT_GET_VERSION_RLSEID_TEXT(id.data(), static_cast<int16_t>(id.size()), letter, major, minor);
}

void UT_DEBUG1_SET(bool on) { g_debug1 = on; }

void UT_DEBUG_BUFFER_CHECK(const void* buffer, uint16_t count) {
  if (!g_debug1 || !buffer) return;
  const void* z = std::memchr(buffer, 0, count);
  if (!z) return;
  char text[96];
  std::snprintf(text, sizeof text, "DEBUG BUFFER CHECK: zero byte at offset %d of %u",
                static_cast<int>(static_cast<const char*>(z) - static_cast<const char*>(buffer)),
                static_cast<unsigned>(count));
  UT_LOG_EVENT(text);
}

int16_t UT_ERROR_MEAS_RECORD(int16_t measure_error, int16_t* code_and_detail) {
  if (measure_error == 0 || measure_error == -1) return 0;
  // Errors 1 to 4 become codes 46 to 49 with detail 0; another error, say 12, becomes code 50 with
  // detail 12.
  int16_t code = 50, detail = 0;
  switch (measure_error) {
    case 1: code = 46; break;
    case 2: code = 47; break;
    case 3: code = 48; break;
    case 4: code = 49; break;
    default: detail = measure_error; break;
  }
  if (code_and_detail) {
    code_and_detail[0] = code;
    code_and_detail[1] = detail;
  }
  return -1;
}
