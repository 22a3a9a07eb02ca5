// CPU figures of one CPU (202) and its processes by priority (213).
#include <algorithm>
#include <cstring>

#include "collect/col_intake.h"
#include "collect/col_process.h"
#include "collect/col_sample.h"
#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"

namespace {

int64_t percent(const INFO_CPU& info, int at) { return UT_INTV64_PERCENT_INT(REQ_COUNTER(info, at), 0); }
int64_t rate(const INFO_CPU& info, int at) { return UT_INTV64_OPS(REQ_COUNTER(info, at), 0); }

// A queue with 2 decimals, one less above 99,999 and again above 9,999.
void adaptive_queue(char* reply, int offset, const INTV64& counter) {
  int64_t v = UT_INTV64_QUEUE(counter, 2);
  int16_t d = 2;
  if (v > 99999) { v /= 10; d = 1; }
  if (v > 9999) { v /= 10; --d; }
  REQ_DEC(reply, offset, 6, d, v);
}

int64_t origin_1974() {
  static const int16_t fields[8] = {1974, 12, 31, 0, 0, 0, 0, 0};
  static const int64_t t = COMPUTETIMESTAMP(fields);
  return t;
}

void bad_cpu(char* reply) { ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, REQ_E_BAD_CPU); }

}  // namespace

void KAVO_CPU_ENTITY_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, 1986, 242, reply + 1986 - 1);
  INFO_CPU* info = nullptr;
  int16_t cpu = -1;
  if (REQ_CPU_OF_REQUEST(request, request_length, &info, &cpu) != -1) return bad_cpu(reply);
  const INFO_CPU& i = *info;
  const uint8_t* c = i.rec + IC_COUNTERS;
  const uint8_t* p = i.rec + IC_PEEK;
  REQ_NUM(reply, 200, 2, cpu);
  reply[243] = static_cast<char>(INFO_CPU_STATE(i));
  UT_CPU_TYPE(be_get_i16(c, CC_PTYPE), be_get_i16(c, CC_PMODEL), reply + 244, 8);
  REQ_NUM(reply, 252, 3, percent(i, CC_BUSY));
  REQ_NUM(reply, 255, 3, percent(i, CC_INTERRUPT));
  REQ_NUM(reply, 258, 3, percent(i, CC_IDLE));
  REQ_NUM(reply, 261, 3, percent(i, CC_M106));
  REQ_NUM(reply, 264, 3, percent(i, CC_M98));
  REQ_NUM(reply, 267, 3, UT_INTV64_QUEUE(REQ_COUNTER(i, CC_QUEUE), 0));
  REQ_NUM(reply, 270, 3, UT_INTV64_QUEUE(REQ_COUNTER(i, CC_QUEUE2), 0));
  REQ_NUM(reply, 273, 19, rate(i, CC_DISK_IOS));
  REQ_NUM(reply, 292, 19, rate(i, CC_CACHE_HITS));
  int32_t page_size = be_get_i32(p, 0);
  REQ_NUM(reply, 311, 10, page_size);
  for (int k = 0; k < 6; ++k) REQ_NUM(reply, 321 + 10 * k, 10, be_get_i32(p, 4 + 4 * k));
  REQ_NUM(reply, 381, 10, be_get_i32(p, 28));
  REQ_NUM(reply, 391, 6, be_get_i16(p, 32));
  REQ_NUM(reply, 397, 6, be_get_i16(p, 34));
  REQ_NUM(reply, 403, 5, be_get_i16(p, 36));
  REQ_NUM(reply, 408, 5, be_get_i16(p, 42));
  REQ_NUM(reply, 413, 5, be_get_i16(p, 52));
  for (int k = 0; k < 4; ++k) {
    REQ_NUM(reply, 418 + 5 * k, 5, be_get_i16(p, 56 + 2 * k));
    REQ_NUM(reply, 438 + 5 * k, 5, be_get_i16(p, 66 + 2 * k));
    REQ_NUM(reply, 458 + 5 * k, 5, be_get_i32(p, 76 + 4 * k));
  }
  REQ_NUM(reply, 478, 10, be_get_i64(p, 92));
  REQ_NUM(reply, 488, 10, be_get_i64(p, 100));
  REQ_NUM(reply, 498, 19, be_get_i64(p, 108));
  for (int g = 0; g < 16; ++g) {
    int at = CC_GROUPS + 128 * g;
    int out = 517 + 58 * g;
    REQ_NUM(reply, out, 10, rate(i, at));
    REQ_NUM(reply, out + 10, 10, rate(i, at + 32));
    REQ_NUM(reply, out + 20, 19, rate(i, at + 64));
    REQ_NUM(reply, out + 39, 19, rate(i, at + 96));
  }
  REQ_NUM(reply, 1445, 10, be_get_i32(p, 116));
  REQ_NUM(reply, 1455, 10, be_get_i32(c, CC_STARTED));
  REQ_NUM(reply, 1465, 10, be_get_i32(c, CC_STOPPED));
  REQ_NUM(reply, 1475, 10, be_get_i32(c, CC_FREE_CIDS));
  for (int k = 0; k < 4; ++k) UT_FORMAT_ELAPSED_TIME2(be_get_i64(p, 128 + 8 * k), reply + 1485 + 13 * k, 13);
  REQ_NUM(reply, 1537, 10, be_get_i16(p, 160));
  REQ_DEC(reply, 1547, 14, 9, be_get_i64(p, 162));
  REQ_DEC(reply, 1561, 14, 9, be_get_i64(p, 170));
  REQ_DEC(reply, 1575, 14, 9, be_get_i64(p, 178));
  REQ_NUM(reply, 1589, 10, be_get_i16(p, 186));
  REQ_NUM(reply, 1599, 10, be_get_i16(p, 188));
  UT_KAVO_DATETIME_SET(origin_1974() + be_get_i64(p, 190), reply + 1609);
  REQ_TEXT(reply, 1629, 12, reinterpret_cast<const char*>(p + 200), std::clamp<int>(be_get_i16(p, 198), 0, 12));
  REQ_TEXT(reply, 1641, 60, reinterpret_cast<const char*>(p + 214), std::clamp<int>(be_get_i16(p, 212), 0, 60));
  REQ_NUM(reply, 1701, 10, rate(i, CC_DISPATCHES));
  REQ_NUM(reply, 1711, 5, be_get_i16(c, CC_PTYPE));
  REQ_NUM(reply, 1716, 5, be_get_i16(c, CC_PMODEL));
  REQ_NUM(reply, 1721, 10, be_get_i32(c, CC_GAUGE194));
  for (int k = 0; k < 7; ++k) REQ_NUM(reply, 1731 + 19 * k, 19, rate(i, CC_READLINK + 32 * k));
  __int128 mb = static_cast<__int128>(be_get_i64(c, CC_UNSPONSORED)) * page_size * 10 / 1048576;
  REQ_DEC(reply, 1864, 11, 1, static_cast<int64_t>(mb));
  for (int k = 0; k < 4; ++k) {
    __int128 v = static_cast<__int128>(be_get_i64(i.rec, IC_NSKCOM + 8 * k)) * page_size / 1048576;
    REQ_NUM(reply, 1875 + 11 * k, 11, static_cast<int64_t>(v));
  }
  REQ_NUM(reply, 1919, 11, rate(i, CC_COMPILER_TRAPS));
  adaptive_queue(reply, 1930, REQ_COUNTER(i, CC_QUEUE));
  adaptive_queue(reply, 1936, REQ_COUNTER(i, CC_QUEUE2));
  REQ_STAMP(reply, 1942, be_get_i64(i.rec, IC_TIME));
}

void KAVO_CPU_RELATIVE_1_CMD(void*, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length) {
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, 17226, 242, reply + 17226 - 1);
  INFO_CPU* info = nullptr;
  int16_t cpu = -1;
  if (REQ_CPU_OF_REQUEST(request, request_length, &info, &cpu) != -1) return bad_cpu(reply);
  const uint8_t* c = info->rec + IC_COUNTERS;
  const uint8_t* t = c + CC_PRIORITY_TOTAL;
  REQ_NUM(reply, 200, 2, cpu);
  REQ_NUM(reply, 243, 5, be_get_i16(t, 0));
  // "dd.dd": a whole CPU (100 %) shows as 99.99 rather than losing its
  // high digit.
  REQ_DEC(reply, 248, 5, 2, std::min<int64_t>(UT_INTV64_PERCENT(REQ_COUNTER(*info, CC_BUSY), 2), 9999));
  REQ_NUM(reply, 253, 5, be_get_i16(t, 16));
  REQ_NUM(reply, 258, 5, be_get_i16(t, 18));
  REQ_NUM(reply, 263, 5, be_get_i16(t, 20));
  REQ_NUM(reply, 268, 5, be_get_i16(t, 22));
  int64_t elapsed = COL_INTV64_GET(info->rec, IC_ELAPSED).delta;
  for (int prio = 0; prio < 256; ++prio) {
    const uint8_t* pi = c + CC_PRIORITY + PRIORITY_INFO_LEN * prio;
    char* row = reply + 309 + 66 * prio;
    REQ_NUM(row, 0, 5, be_get_i16(pi, 0));
    int64_t busy = elapsed > 0 ? static_cast<int64_t>(static_cast<__int128>(be_get_i64(pi, 8)) * 10000 / elapsed) : 0;
    REQ_DEC(row, 5, 5, 2, std::min<int64_t>(busy, 9999));
    REQ_NUM(row, 10, 5, be_get_i16(pi, 16));
    REQ_NUM(row, 15, 5, be_get_i16(pi, 18));
    REQ_NUM(row, 20, 5, be_get_i16(pi, 20));
    REQ_NUM(row, 25, 5, be_get_i16(pi, 22));
  }
}
