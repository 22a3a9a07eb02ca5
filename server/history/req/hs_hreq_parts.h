// What the history entity requests share between their road (hs_hreq.cpp)
// and their members (hs_hreq_members.cpp): the error numbers, the text
// fields of the reply, and a member's description: its request code, record
// kind, reply block, where its request holds the start time, direction and
// database, and the routines that parse, select and write its records.
#pragma once

#include <cstdint>
#include <cstring>

#include "history/req/hs_hreq.h"
#include "platform/base/bigendian.h"

namespace hs_hreq_parts {

inline constexpr int16_t kBadCpu = 26;
inline constexpr int16_t kBadCounter = 28;
inline constexpr int16_t kNotFound = 33;
inline constexpr int16_t kBadQualifier = 35;
inline constexpr int16_t kBadQualifierType = 36;
inline constexpr int16_t kHistoryNotAvailable = 37;
inline constexpr int16_t kBadDbIndicator = 55;
inline constexpr int16_t kDbNotAvailable = 56;
inline constexpr int16_t kEveryCpu = 42;
inline constexpr uint16_t kSkipEqual = 0x8000;
inline constexpr uint16_t kReverse = 0x4000;

inline void text_out(char* field, int32_t width, const void* text, int32_t length) {
  std::memset(field, ' ', static_cast<size_t>(width));
  if (length < 0) length = 0;
  if (length > width) length = width;
  std::memcpy(field, text, static_cast<size_t>(length));
}

// A counted text of an unpacked record: int16 length at `at`, then the text.
inline void counted_out(char* field, int32_t width, const uint8_t* e, int32_t at, int32_t maximum) {
  int32_t n = be_get_i16(e, static_cast<size_t>(at));
  if (n > maximum) n = maximum;
  text_out(field, width, e + at + 2, n);
}

inline int64_t per_sample(int64_t sum, int32_t samples) { return samples == 0 ? 0 : sum / samples; }

// What the server core installed with the handlers (HIST_REQ_SET_HOOKS).
inline HIST_REQ_HOOKS g_hooks;

struct MEMBER {
  int16_t code, kind, block, n;
  int32_t start_at, direction_at, db_at;
  int32_t local_at, gmt_at;
  int16_t unpacked;  // the unpacked entity's length
  int16_t open_fail_rc;
  bool read_count_per_entity;
  // Parses the selection into the context; false after the bad-CPU error.
  bool (*parse)(HIST_REQ_CONTEXT& c, const char* request);
  bool (*select)(const HIST_REQ_CONTEXT& c, const uint8_t* entity);
  void (*write)(const HIST_REQ_CONTEXT& c, char* reply);
};

extern const MEMBER kSystem, kCpu, kProcess, kOssNs, kOssCpu;

}  // namespace hs_hreq_parts
