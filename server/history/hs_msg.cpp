// Message 1008 (KAVO_MSG_REC_HIST).
#include "history/hs_msg.h"

#include <cstring>

#include "history/hs_records.h"
#include "platform/base/bigendian.h"
#include "runtime/lb_proc.h"

namespace {

// Wraps a history record in message 1008 and, where the interval is over, resets the running
// record. KAVO_REC_HIST_MTD packs the record behind the 24-byte header; a newly seen process goes
// out as a raw copy instead. Packing has to come before clearing, because the running record is
// the source. ADD and AP load the message into the caller's block, while AS only fills a message
// whose header is already set.
int16_t g_cpu = -1;

void header(uint8_t* m, int16_t kind) {
  std::memset(m, 0, HM_HEADER);
  be_put_i16(m, 0, 44);
  be_put_i16(m, 2, KAVO_MSG_REC_HIST_CODE);
  // CPU 0 is a valid setting, so only a negative g_cpu falls back to LB_MYCPU().
  be_put_i16(m, HM_CPU, g_cpu >= 0 ? g_cpu : LB_MYCPU());
  be_put_i16(m, HM_KIND, kind);
}

// Starts at offset 22, so the record header, name, CPU and PIN survive for the next interval.
void clear_process(uint8_t* r) { std::memset(r + HP_FLAGS, 0, HR_PROCESS_LENGTH - HP_FLAGS); }

}  // namespace

void HISTORY_SET_MESSAGE_CPU(int16_t cpu) { g_cpu = cpu; }

void KAVO_MSG_REC_HIST_PROCESS_INIT(uint8_t* m) { header(m, HK_PROCESS); }
void KAVO_MSG_REC_HIST_SYSTEM_INIT(uint8_t* m) { header(m, HK_SYSTEM); }

int16_t KAVO_COLLECTOR_HISTORY_ADD(int16_t kind, uint8_t* running, int16_t clear_offset, int16_t clear_length,
                                   MSG_BLOCK& block) {
  uint8_t m[HM_MAX_LENGTH + 2];
  header(m, kind);
  KAVO_REC_HIST_MTD(kind, running, m + HM_HEADER);
  int16_t l = be_get_i16(running, HR_REC_LENGTH);
  if (clear_offset >= 0 && clear_length > 0 && clear_offset + clear_length <= l)
    std::memset(running + clear_offset, 0, static_cast<size_t>(clear_length));
  int16_t rl = be_get_i16(m + HM_HEADER, HR_REC_LENGTH);
  return UT_MSG_BLOCK_LOAD(block, KAVO_MSG_REC_HIST_CODE, m, static_cast<int16_t>(rl + HM_HEADER));
}

int16_t KAVO_COLLECTOR_HISTORY_AP(uint8_t* running, int16_t mode, MSG_BLOCK& block) {
  uint16_t fl = be_get_u16(running, HP_FLAGS);
  if (mode == 0 && (fl & (HPF_STARTED | HPF_STOPPED)) == 0 && be_get_i64(running, HP_BUSY) <= 0) {
    clear_process(running);
    return 0;
  }
  uint8_t m[HM_PROCESS_LENGTH];
  // The load length is 296 whatever the packed size, so the bytes behind a shorter record must be
  // zero.
  std::memset(m, 0, sizeof m);
  KAVO_MSG_REC_HIST_PROCESS_INIT(m);
  if (mode == -1) {
    std::memcpy(m + HM_HEADER, running, HR_PROCESS_LENGTH);
    be_put_u16(m + HM_HEADER, HR_REC_FLAGS, static_cast<uint16_t>(be_get_u16(running, HR_REC_FLAGS) | HR_FLAG_RAW_COPY));
  } else {
    KAVO_REC_HIST_MTD(HK_PROCESS, running, m + HM_HEADER);
    clear_process(running);
  }
  return UT_MSG_BLOCK_LOAD(block, KAVO_MSG_REC_HIST_CODE, m, HM_PROCESS_LENGTH);
}

void KAVO_COLLECTOR_HISTORY_AS(uint8_t* message, uint8_t* running) {
  KAVO_REC_HIST_MTD(HK_SYSTEM, running, message + HM_HEADER);
  std::memset(running + HS_SAMPLE_COUNT, 0, HR_SYSTEM_LENGTH - HS_SAMPLE_COUNT);
}
