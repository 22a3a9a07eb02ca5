// TMF transaction figures of the system (208) and of one CPU (209), from
// the four pairs of interval counters in each CPU record: home, remote,
// network and aborted transactions, each a count and a time.
#include "collect/col_intake.h"
#include "collect/col_sample.h"
#include "collect/req_fields.h"
#include "collect/req_handlers.h"
#include "collect/req_sources.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"

namespace {

// Answers two transaction-figure requests from the interval counters held in the CPU records. Both
// handlers put the standard header into the reply first and then fill its fields with two-decimal
// numbers. The one-CPU handler reads the home pair of the CPU the request names, while the system
// handler adds up all four pairs over the CPUs that have a record. Within a pair the time counter
// lies 32 past the count, and the pairs lie 64 apart.
constexpr int kHome = CC_TMF, kRemote = CC_TMF + 64, kNetwork = CC_TMF + 128, kAborted = CC_TMF + 192;

// Seconds per transaction with 2 decimals: the time difference against the
// count difference (a count of 0 counts as 1).
int64_t per_transaction(__int128 time_us, __int128 count) {
  if (count <= 0) count = 1;
  if (time_us <= 0) return 0;
  // 1,500,000 us over 4 transactions gives 37, shown as 0.37: the division truncates. The 128-bit
  // product leaves room for times summed over all CPUs.
  __int128 v = time_us * 100 / count / 1000000;
  return v > INT64_MAX ? INT64_MAX : static_cast<int64_t>(v);
}

}  // namespace

void KAVO_TMF_CPU_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  using namespace L209;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  INFO_CPU* info = nullptr;
  int16_t cpu = -1;
  // -1 means the CPU was found; any other answer ends in the error reply.
  if (REQ_CPU_OF_REQUEST(request, request_length, &info, &cpu) != -1) {
    ERRMSG_CREATE(reply, Const_kavo_ei_nonfatal, REQ_E_BAD_CPU);
    return;
  }
  INTV64 count = REQ_COUNTER(*info, kHome), time = REQ_COUNTER(*info, kHome + 32);
  REQ_NUM(reply, CPU, cpu);
  REQ_DEC(reply, BEGIN_RATE, 2, UT_INTV64_OPS(count, 2));
  REQ_DEC(reply, TIME_PER_TRANSACTION, 2, count.delta > 0 ? per_transaction(time.delta, count.delta) : 0);
  REQ_DEC(reply, ACTIVE, 2, UT_INTV64_QUEUE(time, 2));
}

void KAVO_TMF_SYSTEM_CMD(void*, const char* request, int32_t request_length, char* reply, int16_t* reply_length) {
  using namespace L208;
  INIT_HEADER_RESPONSE_STD(reply, reply_length, request, request_length, LENGTH, RESEND, reply + LENGTH - 1);
  // The three tables share the index k, so a change of order in one must be made in all.
  static const int pairs[4] = {kRemote, kNetwork, kAborted, kHome};
  static const WIRE_FIELD* rate_at[4] = {&REMOTE_RATE, &NETWORK_RATE, &ABORT_RATE, &HOME_RATE};
  static const WIRE_FIELD* time_at[4] = {&REMOTE_TIME, &NETWORK_TIME, &ABORT_TIME, &HOME_TIME};
  int64_t per_second[4] = {0, 0, 0, 0};
  __int128 counts[4] = {0, 0, 0, 0}, times[4] = {0, 0, 0, 0};
  int64_t active = 0;
  REQ_SOURCES* s = REQ_GET_SOURCES();
  // Without sources or a store the loop does not run and every figure is written as 0.
  for (int16_t c = 0; s != nullptr && s->store != nullptr && c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = INFO_CPU_GET(*s->store, c);
    if (info == nullptr) continue;
    for (int k = 0; k < 4; ++k) {
      INTV64 count = REQ_COUNTER(*info, pairs[k]), time = REQ_COUNTER(*info, pairs[k] + 32);
      per_second[k] += UT_INTV64_OPS(count, 2);
      // Summing before dividing weights each CPU by its transactions: 10 taking 1 s in total and 1
      // taking 1 s give 0.18, not the mean of 0.10 and 1.00.
      counts[k] += count.delta;
      times[k] += time.delta;
      if (pairs[k] == kHome) active += UT_INTV64_QUEUE(time, 2);
    }
  }
  for (int k = 0; k < 4; ++k) {
    REQ_DEC(reply, *rate_at[k], 2, per_second[k]);
    REQ_DEC(reply, *time_at[k], 2, per_transaction(times[k], counts[k]));
  }
  REQ_DEC(reply, ACTIVE, 2, active);
}
