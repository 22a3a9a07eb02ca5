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
#include "platform/measure/meas.h"
#include "platform/node/node.h"
#include "platform/time/time.h"
#include "util/ut_codes.h"
#include "util/ut_field.h"

namespace {

// Builds two fixed-layout replies from the stored record of one CPU: its overall figures, and its
// processes broken down by priority. Both handlers prepare the reply header, look up the CPU named
// in the request and stop with an error message if there is none. Gauges are copied from
// big-endian offsets in the record, while interval counters are first turned into percentages,
// rates or queue lengths.
int64_t percent(const INFO_CPU& info, int at) { return UT_INTV64_PERCENT_INT(REQ_COUNTER(info, at), 0); }
int64_t rate(const INFO_CPU& info, int at) { return UT_INTV64_OPS(REQ_COUNTER(info, at), 0); }

// A queue with 2 decimals, one less above 99,999 and again above 9,999.
void adaptive_queue(char* reply, int offset, const INTV64& counter) {
  // The value is cut, not rounded, and d follows the scale: 12345 (123.45) becomes 1234 with one
  // decimal, 123.4, and 123456 (1234.56) passes both steps to become 1234 with none.
  int64_t v = UT_INTV64_QUEUE(counter, 2);
  int16_t d = 2;
  if (v > 99999) { v /= 10; d = 1; }
  if (v > 9999) { v /= 10; --d; }
  REQ_DEC(reply, offset, 6, d, v);
}

// Computed on the first call and kept. The record holds the load time as an offset from this
// origin, so the two are added before formatting.
int64_t origin_1974() {
  static const int16_t fields[8] = {1974, 12, 31, 0, 0, 0, 0, 0};
  static const int64_t t = COMPUTETIMESTAMP(fields);
  return t;
}

void bad_cpu(char* reply) { ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, REQ_E_BAD_CPU); }

}  // namespace

// Reads two areas of the record: c, the counter area with the CC_ offsets, and p, the peek area
// addressed by plain byte offsets. Figures the host does not measure are skipped, which leaves
// their fields as the header setup left them.
void KAVO_CPU_ENTITY_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  using namespace L202;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  INFO_CPU* info = nullptr;
  int16_t cpu = -1;
  // The lookup reports success as -1; info may be used only after that.
  if (REQ_CPU_OF_REQUEST(request, request_length, &info, &cpu) != -1) return bad_cpu(reply);
  const INFO_CPU& i = *info;
  const uint8_t* c = i.rec + IC_COUNTERS;
  const uint8_t* p = i.rec + IC_PEEK;
  REQ_NUM(reply, CPU, cpu);
  *REQ_AT(reply, STATE) = static_cast<char>(INFO_CPU_STATE(i));
  // The host's processors are named by their model name (the peek record's).
  UT_CPU_DESCRIPTION(be_get_i16(c, CC_PTYPE), be_get_i16(c, CC_PMODEL), reinterpret_cast<const char*>(p + 214),
                     std::clamp<int>(be_get_i16(p, 212), 0, 60), REQ_AT(reply, CPU_TYPE), CPU_TYPE.width);
  REQ_NUM(reply, BUSY, percent(i, CC_BUSY));
  REQ_NUM(reply, INTERRUPT, percent(i, CC_INTERRUPT));
  REQ_NUM(reply, IDLE, percent(i, CC_IDLE));
  REQ_NUM(reply, SEND, percent(i, CC_M106));
  REQ_NUM(reply, OVERHEAD, percent(i, CC_M98));
  // The CPU queue where the host measures it; blank where it has no such
  // figure (never a 0 that reads as measured).
  const bool queue_measured = MEAS_CPU_QUEUE_MEASURED();
  if (queue_measured) REQ_NUM(reply, QUEUE, UT_INTV64_QUEUE(REQ_COUNTER(i, CC_QUEUE), 0));
  const bool queue2_measured = MEAS_CPU_QUEUE2_MEASURED(cpu);
  if (queue2_measured) REQ_NUM(reply, SPARE, UT_INTV64_QUEUE(REQ_COUNTER(i, CC_QUEUE2), 0));
  REQ_NUM(reply, DISK_IO, rate(i, CC_DISK_IOS));
  REQ_NUM(reply, CACHE_HITS, rate(i, CC_CACHE_HITS));
  // Kept for later as well: the unsponsored and virtual memory figures are page counts that this
  // size turns into megabytes.
  int32_t page_size = be_get_i32(p, 0);
  REQ_NUM(reply, PAGE_SIZE, page_size);
  for (int k = 0; k < 6; ++k) REQ_NUM(reply, MEMORY, be_get_i32(p, 4 + 4 * k), k);
  REQ_NUM(reply, PAGE_FAULTS, be_get_i32(p, 28));
  REQ_NUM(reply, PEEK_391, be_get_i16(p, 32));
  REQ_NUM(reply, PEEK_397, be_get_i16(p, 34));
  REQ_NUM(reply, MEMORY_PRESSURE, be_get_i16(p, 36));
  // The memory queue, the PCB and TLE figures have no counterpart on this
  // platform: left blank. The instant CPU queue is the CPU's processes on
  // the ready list at the collector's last sample.
  REQ_NUM(reply, CPU_QUEUE, be_get_i16(c + CC_PRIORITY_TOTAL, 16));
  REQ_NUM(reply, PEEK_478, be_get_i64(p, 92));
  REQ_NUM(reply, PEEK_488, be_get_i64(p, 100));
  REQ_NUM(reply, PEEK_498, be_get_i64(p, 108));
  // A group is 128 bytes, four counters of 32. The sixteenth starts at 864 + 15 * 128 = 2784 and
  // ends at 2912, where CC_OSSCPU_VALID begins.
  for (int g = 0; g < 16; ++g) {
    int at = CC_GROUPS + 128 * g;
    REQ_NUM(reply, SNET_SENT, rate(i, at), g);
    REQ_NUM(reply, SNET_RECEIVED, rate(i, at + 32), g);
    REQ_NUM(reply, SNET_BYTES_SENT, rate(i, at + 64), g);
    REQ_NUM(reply, SNET_BYTES_RECEIVED, rate(i, at + 96), g);
  }
  REQ_NUM(reply, CORRECTABLE_ERRORS, be_get_i32(p, 116));
  REQ_NUM(reply, CREATED, be_get_i32(c, CC_STARTED));
  REQ_NUM(reply, DELETED, be_get_i32(c, CC_STOPPED));
  REQ_NUM(reply, FREE_CIDS, be_get_i32(c, CC_FREE_CIDS));
  // The order must match the peek area, which holds these four times as 64-bit values at 128, 136,
  // 144 and 152.
  const WIRE_FIELD* times[4] = {&UP_TIME, &BUSY_TIME, &IDLE_TIME, &INTERRUPT_TIME};
  for (int k = 0; k < 4; ++k) UT_FORMAT_ELAPSED_TIME2(be_get_i64(p, 128 + 8 * k), REQ_AT(reply, *times[k]), times[k]->width);
  REQ_NUM(reply, BREAKPOINTS, be_get_i16(p, 160));
  REQ_DEC(reply, CLOCK_RESOLUTION, 9, be_get_i64(p, 162));
  REQ_DEC(reply, CLOCK_ADJUSTMENT, 9, be_get_i64(p, 170));
  REQ_DEC(reply, CLOCK_DRIFT, 9, be_get_i64(p, 178));
  REQ_NUM(reply, CLOCK_SETS, be_get_i16(p, 186));
  REQ_NUM(reply, LOADS, be_get_i16(p, 188));
  UT_KAVO_DATETIME_SET(origin_1974() + be_get_i64(p, 190), REQ_AT(reply, LOAD_TIME));
  // The clamp holds the read to bytes 200 to 211; the length of the next name starts at 212.
  REQ_TEXT(reply, CPU_NAME, reinterpret_cast<const char*>(p + 200), std::clamp<int>(be_get_i16(p, 198), 0, 12));
  REQ_TEXT(reply, LEGAL_NAME, reinterpret_cast<const char*>(p + 214), std::clamp<int>(be_get_i16(p, 212), 0, 60));
  REQ_NUM(reply, DISPATCHES, rate(i, CC_DISPATCHES));
  REQ_NUM(reply, TYPE_NUMBER, be_get_i16(c, CC_PTYPE));
  REQ_NUM(reply, MODEL_NUMBER, be_get_i16(c, CC_PMODEL));
  REQ_NUM(reply, UNCORRECTABLE_ERRORS, be_get_i32(c, CC_GAUGE194));
  // Seven counters of 32 bytes from 328 end at 552, where CC_COMPILER_TRAPS starts.
  for (int k = 0; k < 7; ++k) REQ_NUM(reply, READLINK, rate(i, CC_READLINK + 32 * k), k);
  // The factor 10 keeps one decimal and the 128-bit product cannot overflow: 1000 pages of 4096
  // bytes give 39, shown as 3.9 MB.
  __int128 mb = static_cast<__int128>(be_get_i64(c, CC_UNSPONSORED)) * page_size * 10 / 1048576;
  REQ_DEC(reply, UNSPONSORED, 1, static_cast<int64_t>(mb));
  for (int k = 0; k < 4; ++k) {
    // Whole megabytes, rounded down, from the four 64-bit page counts of the NSKCOM row.
    __int128 v = static_cast<__int128>(be_get_i64(i.rec, IC_NSKCOM + 8 * k)) * page_size / 1048576;
    REQ_NUM(reply, VIRTUAL_MEMORY, static_cast<int64_t>(v), k);
  }
  REQ_NUM(reply, COMPILER_TRAPS, rate(i, CC_COMPILER_TRAPS));
  if (queue_measured) adaptive_queue(reply, CPU_QUEUE_AVERAGE.offset, REQ_COUNTER(i, CC_QUEUE));
  // The memory queue has no counterpart on the host: the second queue of
  // the real backend is CPU pressure, another quantity, so the memory queue
  // average stays blank there (the simulated backend simulates it).
  if (queue2_measured && !NODE_BACKEND_REAL("cpu"))
    adaptive_queue(reply, MEMORY_QUEUE_AVERAGE.offset, REQ_COUNTER(i, CC_QUEUE2));
  REQ_STAMP(reply, SAMPLE_TIME, be_get_i64(i.rec, IC_TIME));
}

// Writes a total for the CPU and then 256 rows, one per priority. The total block and the rows
// share one 24-byte shape, so the same offsets serve both, but the total's busy figure comes from
// the CPU's busy counter.
void KAVO_CPU_RELATIVE_1_CMD(void*, const char* request, int32_t request_length, char* reply,
                             int16_t* reply_length) {
  using namespace L213;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  INFO_CPU* info = nullptr;
  int16_t cpu = -1;
  if (REQ_CPU_OF_REQUEST(request, request_length, &info, &cpu) != -1) return bad_cpu(reply);
  const uint8_t* c = info->rec + IC_COUNTERS;
  const uint8_t* t = c + CC_PRIORITY_TOTAL;
  REQ_NUM(reply, CPU, cpu);
  REQ_NUM(reply, PROCESSES, be_get_i16(t, 0));
  // "dd.dd": a whole CPU (100 %) shows as 99.99 rather than losing its
  // high digit.
  REQ_DEC(reply, BUSY, 2, std::min<int64_t>(UT_INTV64_PERCENT(REQ_COUNTER(*info, CC_BUSY), 2), 9999));
  REQ_NUM(reply, READY, be_get_i16(t, 16));
  REQ_NUM(reply, FAULTING, be_get_i16(t, 18));
  REQ_NUM(reply, TOTAL_20, be_get_i16(t, 20));
  REQ_NUM(reply, TOTAL_22, be_get_i16(t, 22));
  // The length of the sample interval, the divisor for the busy share of the rows.
  int64_t elapsed = COL_INTV64_GET(info->rec, IC_ELAPSED).delta;
  // Row 255 ends at 4240 + 256 * 24 = 10384, exactly CPU_COUNTERS_LEN, so the bound cannot grow
  // without a larger counter area.
  for (int prio = 0; prio < 256; ++prio) {
    const uint8_t* pi = c + CC_PRIORITY + PRIORITY_INFO_LEN * prio;
    REQ_NUM(reply, ROW_PROCESSES, be_get_i16(pi, 0), prio);
    // Hundredths of a percent: 1,500,000 busy in an interval of 60,000,000 gives 250, shown as
    // 2.50. A zero interval gives 0 instead of a division by zero.
    int64_t busy = elapsed > 0 ? static_cast<int64_t>(static_cast<__int128>(be_get_i64(pi, 8)) * 10000 / elapsed) : 0;
    REQ_DEC(reply, ROW_BUSY, 2, std::min<int64_t>(busy, 9999), prio);
    REQ_NUM(reply, ROW_READY, be_get_i16(pi, 16), prio);
    REQ_NUM(reply, ROW_FAULTING, be_get_i16(pi, 18), prio);
    REQ_NUM(reply, ROW_20, be_get_i16(pi, 20), prio);
    REQ_NUM(reply, ROW_22, be_get_i16(pi, 22), prio);
  }
}
