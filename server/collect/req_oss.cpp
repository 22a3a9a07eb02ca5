// OSS figures of one CPU (330) and the walk over the OSS name servers (328).
#include <algorithm>
#include <cstring>

#include "collect/col_intake.h"
#include "collect/col_sample.h"
#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "collect/req_sources.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"

namespace {

// Turns stored OSS counter records into reply fields: a sum over n samples and e microseconds
// becomes a rated value followed by the raw sum. Two tables choose the formula for each counter,
// and both loaders write through the same pair routine. The request for one CPU fills a single
// reply. The name-server walk answers one server per call and leaves its position in the reply
// header, so that the repeated request goes on behind it.
enum KIND : int8_t { AVG, AVG2, RATE, SHARE, MEAN, PERCENT };

// The 128-bit operands keep products such as sum * 10000 from overflowing before the division. A
// divisor of zero or less, or a negative dividend, gives 0, and a quotient too large for the
// result is held at INT64_MAX.
int64_t divide(__int128 a, __int128 b) {
  if (b <= 0 || a < 0) return 0;
  __int128 v = a / b;
  return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v);
}

// The rated value of a sum over N samples and E microseconds, with its decimals.
int64_t rated(KIND kind, int64_t sum, int32_t n, int64_t e, int16_t* decimals) {
  *decimals = (kind == AVG || kind == MEAN) ? 0 : 2;
  // With two decimals implied, PERCENT of 3,000,000 over 60,000,000 microseconds is 500, shown as
  // 5.00. SHARE of the same sum is 5, shown as 0.05.
  switch (kind) {
    case AVG: return divide(sum, n);
    case AVG2: return divide(static_cast<__int128>(sum) * 100, n);
    // The time is cut to whole seconds first: 120 events in 60,500,000 microseconds give 12000 /
    // 60 = 200, shown as 2.00. Below one second the divisor is 0 and so is the rate.
    case RATE: return divide(static_cast<__int128>(sum) * 100, e / 1000000);
    case SHARE: return divide(static_cast<__int128>(sum) * 100, e);
    case MEAN: return divide(sum, e);
    case PERCENT: return divide(static_cast<__int128>(sum) * 10000, e);
  }
  return 0;
}

// A counter pair at `at`: the rated value, then the raw value (the layouts'
// COUNTER_RATED and COUNTER_RAW).
void pair(char* reply, int32_t at, KIND kind, int16_t raw_decimals, int64_t sum, int32_t n, int64_t e) {
  // The raw value goes directly behind the rated one, so both layouts must keep the two fields
  // adjacent.
  static_assert(L330::COUNTER_RAW.offset - L330::COUNTER_RATED.offset == L330::COUNTER_RATED.width);
  static_assert(L328::COUNTER_RAW.offset - L328::COUNTER_RATED.offset == L328::COUNTER_RATED.width);
  int16_t d = 0;
  int64_t v = rated(kind, sum, n, e, &d);
  REQ_DEC(reply, at, L330::COUNTER_RATED.width, d, v);
  REQ_DEC(reply, at + L330::COUNTER_RATED.width, L330::COUNTER_RAW.width, raw_decimals, sum);
}

struct COUNTER_KIND {
  KIND kind;
  int8_t raw_decimals;
};

// Entry k describes the 8-byte counter at record offset 24 + 8 * k. The 40 entries end at 344,
// where the groups begin; a new counter needs its entry at the same index.
const COUNTER_KIND kOssCpu[40] = {
    {AVG, 0},   {AVG, 0},   {AVG, 0},   {AVG, 0},   {AVG, 0},   {AVG, 0},   {RATE, 0},  {RATE, 0},
    {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {MEAN, 6},
    {AVG, 0},   {SHARE, 6}, {AVG, 0},   {SHARE, 6}, {AVG, 0},   {RATE, 0},  {RATE, 0},  {RATE, 0},
    {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},  {RATE, 0},
    {RATE, 0},  {RATE, 0},  {RATE, 0},  {SHARE, 2}, {AVG, 0},   {RATE, 0},  {RATE, 0},  {RATE, 0},
};

// Entry k belongs to the counter at record offset 34 + 8 * k.
const COUNTER_KIND kOssNs[31] = {
    {PERCENT, 6}, {AVG, 0},   {AVG2, 0}, {AVG2, 0},  {AVG2, 0}, {AVG2, 0},  {AVG2, 0}, {AVG2, 0},
    {AVG2, 0},    {SHARE, 6}, {AVG2, 0}, {AVG2, 0},  {AVG2, 0}, {SHARE, 6}, {AVG2, 0}, {AVG2, 0},
    {AVG2, 0},    {SHARE, 6}, {AVG2, 0}, {AVG2, 0},  {AVG2, 0}, {SHARE, 6}, {AVG2, 0}, {AVG2, 0},
    {SHARE, 6},   {AVG2, 0},  {AVG2, 0}, {SHARE, 6}, {AVG, 0},  {AVG2, 0},  {AVG2, 0},
};

}  // namespace

void KAVO_OSSCPU_LOAD(const uint8_t* r, char* reply) {
  int32_t n = be_get_i32(r, 12);
  int64_t e = be_get_i64(r, 16);
  using namespace L330;
  REQ_NUM(reply, SAMPLE_CPU, be_get_i16(r, 10));
  REQ_DEC(reply, ELAPSED, 6, e);
  for (int k = 0; k < COUNTER_RATED.count; ++k)
    pair(reply, COUNTER_RATED.at(k), kOssCpu[k].kind, kOssCpu[k].raw_decimals, be_get_i64(r, 24 + 8 * k), n, e);
  // A group takes 56 bytes, room for seven counters. Counter 2 of group 1 is read at 344 + 56 + 16
  // = 416.
  for (int i = 0; i < GROUP_RATED.count; ++i)
    for (int k = 0; k < GROUP_COUNTERS; ++k)
      pair(reply, GROUP_RATED.at(i) + GROUP_COUNTER_STRIDE * k, RATE, 0, be_get_i64(r, 344 + 56 * i + 8 * k), n, e);
}

void KAVO_OSSNS_LOAD(const uint8_t* r, char* reply) {
  int32_t n = be_get_i32(r, 22);
  int64_t e = be_get_i64(r, 26);
  using namespace L328;
  REQ_DEC(reply, ELAPSED, 6, e);
  REQ_NUM(reply, SERVER_CPU, be_get_i16(r, 18));
  REQ_NUM(reply, SERVER_PIN, be_get_u16(r, 20));
  if (r[10] == '$') REQ_TEXT(reply, SERVER_NAME, reinterpret_cast<const char*>(r + 10), 8);
  for (int k = 0; k < COUNTER_RATED.count; ++k)
    pair(reply, COUNTER_RATED.at(k), kOssNs[k].kind, kOssNs[k].raw_decimals, be_get_i64(r, 34 + 8 * k), n, e);
}

void KAVO_OSSCPU_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, L330::LENGTH, L330::RESEND,
                           reply + L330::LENGTH - 1);
  INFO_CPU* info = nullptr;
  int16_t cpu = -1;
  if (REQ_CPU_OF_REQUEST(request, request_length, &info, &cpu) != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, REQ_E_BAD_CPU);
    return;
  }
  const uint8_t* c = info->rec + IC_COUNTERS;
  // Without valid OSS figures the reply keeps its initialised body and carries no error.
  if (be_get_i16(c, CC_OSSCPU_VALID) != 0) KAVO_OSSCPU_LOAD(c + CC_OSSCPU, reply);
}

void KAVO_OSSNS_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, L328::LENGTH, L328::RESEND,
                           reply + L328::LENGTH - 1);
  int32_t cpu = 0, after = -1;  // the name-server key last sent on that CPU; -1 none
  if (reply[HS_BLACK_BOX] != ' ') {
    int32_t position = 0;
    if (WIRE_NUM_IN(reply + HS_BLACK_BOX + 1, 5, &position) != -1) {
      ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, ERRMSG_RELEASED);
      return;
    }
    // The position packs the CPU and the server key: 775 is CPU 3, key 7.
    cpu = position / 256;
    after = position % 256;
    reply[HS_FLAG_FIRST_RESPONSE] = 'F';
  }
  REQ_SOURCES* s = REQ_GET_SOURCES();
  // Moving to the next CPU resets the key to -1, so that its servers are taken from the lowest
  // key.
  for (; s != nullptr && s->store != nullptr && cpu < INFO_CPU_MAX; ++cpu, after = -1) {
    INFO_CPU* info = INFO_CPU_GET(*s->store, static_cast<int16_t>(cpu));
    if (info == nullptr) continue;
    // The search takes the next greater key, so the walk goes on even when the server last sent
    // has gone.
    auto it = info->ossns.upper_bound(after);
    // A key above 255 would spill into the CPU part of the position. The map is ordered, so
    // nothing usable follows it on this CPU.
    if (it == info->ossns.end() || it->first > 255) continue;
    KAVO_OSSNS_LOAD(it->second.data(), reply);
    reply[HS_BLACK_BOX] = 'I';
    REQ_NUM(reply, HS_BLACK_BOX + 1, 5, cpu * 256 + it->first);
    reply[HS_FLAG_AIO] = Const_kavo_aio_request_again;
    reply[HS_FLAG_STREAM] = Const_kavo_stream_more;
    return;
  }
  // The walk is finished. A request with a blank position starts again at CPU 0.
  std::memset(reply + HS_BLACK_BOX, ' ', 42);
}
