// The CPU collector's history records.
#include "collect/col_history.h"

#include <algorithm>
#include <cstring>

#include "collect/col_ossns.h"
#include "collect/col_process.h"
#include "collect/col_sample.h"
#include "history/hs_msg.h"
#include "platform/base/bigendian.h"
#include "platform/measure/meas.h"
#include "util/ut_cpuinfo.h"

namespace {

void text_of(const uint8_t* rec, int length_at, int text_at, int limit, HIST_TEXT48& out) {
  int n = std::clamp<int>(be_get_i16(rec, length_at), 0, std::min(limit, 48));
  out.length = static_cast<int16_t>(n);
  std::memcpy(out.text, rec + text_at, static_cast<size_t>(n));
}

void text_of(const uint8_t* rec, int length_at, int text_at, char* out, int16_t& length) {
  int n = std::clamp<int>(be_get_i16(rec, length_at), 0, 8);
  length = static_cast<int16_t>(n);
  std::memcpy(out, rec + text_at, static_cast<size_t>(n));
}

}  // namespace

void COL_INFO_FROM_PROCESS(const uint8_t* rec, HISTORY_INFO_PROCESS& info) {
  std::memset(&info, 0, sizeof info);
  const uint8_t* e = rec + PR_ENTRY;
  uint16_t f = be_get_u16(rec, PR_FLAGS);
  info.cpu = be_get_i16(rec, PR_CPU);
  info.pin = be_get_i16(rec, PR_PIN);
  info.process_type = rec[PR_TYPE] == '2' ? '2' : '1';
  uint16_t hf = 0;
  if (f & PRF_NEW) hf |= HIP_NEW;
  if (f & PRF_TRACK) hf |= HIP_TRACKED;
  if (f & PRF_ENDED) hf |= HIP_GONE;
  if (f & PRF_FAULTING) hf |= HIP_PAGE_FAULTING;
  if (f & PRF_PRIVILEGED) hf |= HIP_PRIVILEGED;
  if (f & PRF_READY) hf |= HIP_READY_LIST;
  if (f & PRF_DEBUG) hf |= HIP_IN_INSPECT;
  if (f & PRF_SUSPENDED) hf |= HIP_STATE_3;
  info.flags = hf;
  text_of(rec, PR_NAME_LEN, PR_NAME, info.name, info.name_length);
  std::memcpy(info.name2, info.name, sizeof info.name);
  info.name2_length = info.name_length;
  info.primary = (info.name_length <= 0 || be_get_i16(e, GE_PAIR) == 1) ? 1 : 0;
  text_of(rec, PR_OBJECT_LEN, PR_OBJECT, info.program_piece, info.program_piece_length);
  text_of(rec, PR_PROGRAM_LEN, PR_PROGRAM, HP_PROGRAM_FILE_MAX, info.program_file);
  text_of(rec, PR_OSSPATH_LEN, PR_OSSPATH, HP_PROGRAM_FILE_MAX, info.oss_path);
  text_of(rec, PR_HOMETERM_LEN, PR_HOMETERM, HP_HOME_TERMINAL_MAX, info.home_terminal);
  text_of(rec, PR_ANCESTOR_LEN, PR_ANCESTOR, HP_ANCESTOR_MAX, info.ancestor);
  text_of(rec, PR_LOGIN_LEN, PR_LOGIN, HP_LOGIN_NAME_MAX, info.login_name);
  info.device_type = be_get_i16(rec, PR_DEVTYPE);
  info.device_subtype = be_get_i16(rec, PR_DEVSUBTYPE);
  info.started_device_type = be_get_i16(rec, PR_DEVTYPE2);
  info.started_device_subtype = be_get_i16(rec, PR_DEVSUBTYPE2);
  info.user_id = static_cast<int16_t>(be_get_u16(e, GE_USER));
  info.creation_time = be_get_i64(e, GE_CREATED);
  info.stop_time = be_get_i64(rec, PR_STOP_TIME);
  info.priority_current = be_get_i16(e, GE_PRIORITY);
  info.priority_initial = be_get_i16(e, GE_INITIAL);
  INTV64 busy = COL_INTV64_GET(rec, PR_BUSY);
  info.busy_us = std::max<int64_t>(busy.delta, 0);
  info.elapsed_us = std::max<int64_t>(busy.interval, 0);
  info.memory_used = be_get_i32(rec, PR_MEMORY);
}

void COL_CPU_HISTORY_SAMPLE(const uint8_t* sample, uint8_t* hist, int32_t page_size) {
  const uint8_t* cc = sample + CS_COUNTERS;
  HIST_CPU_FIGURES f{};
  f.cpu = be_get_i16(cc, CC_CPU);
  // The CPU times divide by the interval of their own counters: real time
  // for the host's figures, however fast the node's clock runs.
  INTV64 busy = COL_INTV64_GET(cc, CC_BUSY);
  f.elapsed_us = busy.interval > 0 ? busy.interval : be_get_i64(sample, CS_ELAPSED);
  f.busy_us = busy.delta;
  f.interrupt_us = be_get_i64(cc, CC_INTERRUPT);
  f.idle_us = be_get_i64(cc, CC_IDLE);
  f.disk_ios = be_get_i64(cc, CC_DISK_IOS);
  f.disk_cache_hits = be_get_i64(cc, CC_CACHE_HITS);
  f.dispatches = be_get_i64(cc, CC_DISPATCHES);
  f.processes_created = be_get_i32(cc, CC_STARTED);
  f.processes_deleted = be_get_i32(cc, CC_STOPPED);
  // The queue time where the host measures it; a sample without one adds
  // -1, so that the record's sum stays negative and reads as not measured
  // (the History CPU pages show it blank, as the CPU pages do).
  f.queue_length_us = MEAS_CPU_QUEUE_MEASURED() ? be_get_i64(cc, CC_QUEUE) : -1;
  f.unsponsored_pages = be_get_i64(cc, CC_UNSPONSORED);
  // The memory figures of the sample's peek record (megabytes; the page
  // faults are those since the previous sample), as the CPU pages show them.
  const uint8_t* peek = sample + CS_PEEK;
  f.memory_free = be_get_i32(peek, UT_PEEK_MEMORY + 4 * 2);
  f.memory_locked = be_get_i32(peek, UT_PEEK_MEMORY + 4 * 3);
  f.page_faults = be_get_i32(peek, UT_PEEK_VALUES);
  f.memory_pressure = be_get_i16(peek, 36);
  // The virtual memory pages of the CPU's swap-file row: allocated, reserved
  // high-water mark, reserved, available.
  const uint8_t* vm = sample + CS_NSKCOM;
  f.vm_allocated_pages = be_get_i64(vm, 0);
  f.vm_reserved_hw_pages = be_get_i64(vm, 8);
  f.vm_reserved_pages = be_get_i64(vm, 16);
  f.vm_available_pages = be_get_i64(vm, 24);
  f.page_size = page_size > 0 ? page_size : 4096;
  HISTORY_CONSOL_DETAIL_CPU_S(f, hist);
}

COL_PROCESS_HISTORY COLLECTOR_PROCESS_HISTORY() {
  COL_PROCESS_HISTORY h;
  h.init = [](uint8_t* hist, const char* name, int16_t length, int16_t cpu, int16_t pin) {
    INIT_KAVO_REC_HIST_PROCESS(hist, name, length, cpu, pin);
  };
  // The started and stopped marks are the start/stop counting's (it knows
  // the loop's start); a sample adds none.
  h.consol = [](const uint8_t* rec, uint8_t* hist) {
    HISTORY_INFO_PROCESS info;
    COL_INFO_FROM_PROCESS(rec, info);
    HISTORY_CONSOL_DETAIL_PROCESS_S(info, hist);
  };
  h.ap = [](const uint8_t*, uint8_t* hist, int16_t marker, MSG_BLOCK& block) {
    KAVO_COLLECTOR_HISTORY_AP(hist, marker, block);
  };
  return h;
}

void COLLECTOR_HISTORY_HOOKS(COLLECTOR_CPU& c) {
  c.process.history = COLLECTOR_PROCESS_HISTORY();
  c.hooks.init_cpu_history = [](uint8_t* hist, int16_t cpu) { INIT_KAVO_REC_HIST_CPU(hist, cpu); };
  int32_t page_size = c.process.page_size;
  c.hooks.consol_cpu = [page_size](const uint8_t* sample, uint8_t* hist) {
    COL_CPU_HISTORY_SAMPLE(sample, hist, page_size);
  };
  // The OSS CPU summary is laid out as the history record's sample; the
  // running record gets its key with the first one.
  c.hooks.consol_osscpu = [](const uint8_t* summary, uint8_t* hist) {
    if (be_get_i16(hist, HR_REC_LENGTH) != HR_OSSCPU_LENGTH) INIT_KAVO_REC_HIST_OSSCPU(hist, be_get_i16(summary, HO_CPU));
    HISTORY_CONSOL_DETAIL_OSSCPU(summary, hist);
  };
  c.hooks.ossns.init = [](uint8_t* hist, const char* name, int16_t length, int16_t cpu, int16_t pin) {
    INIT_KAVO_REC_HIST_OSSNS(hist, name, length, cpu, pin);
  };
  c.hooks.ossns.consol = [](const uint8_t* record, uint8_t* hist) { HISTORY_CONSOL_DETAIL_OSSNS(record, hist); };
  auto add = [](int16_t kind, const uint8_t* hist, int16_t, MSG_BLOCK& block) {
    uint8_t* running = const_cast<uint8_t*>(hist);
    switch (kind) {
      case HK_CPU: KAVO_COLLECTOR_HISTORY_ADD(kind, running, HC_SAMPLE_COUNT, HR_CPU_LENGTH - HC_SAMPLE_COUNT, block); break;
      case HK_OSSCPU:
        if (be_get_i16(running, HR_REC_LENGTH) == HR_OSSCPU_LENGTH)
          KAVO_COLLECTOR_HISTORY_ADD(kind, running, HO_SAMPLE_COUNT, HR_OSSCPU_LENGTH - HO_SAMPLE_COUNT, block);
        break;
      case HK_OSSNS: KAVO_COLLECTOR_HISTORY_ADD(kind, running, HN_SAMPLE_COUNT, HR_OSSNS_LENGTH - HN_SAMPLE_COUNT, block); break;
      default: break;
    }
  };
  c.hooks.add_history = add;
  c.hooks.ossns.add = add;
}

void TMF_HISTORY_INIT(TMF_HISTORY& h) {
  INIT_KAVO_REC_HIST_SYSTEM(h.running);
  h.last_time = 0;
  h.due = 0;
  h.sent = 0;
}

void TMF_HISTORY_SAMPLE(TMF_HISTORY& h, const REQ_TMF_STATUS& status, int64_t now, const std::function<bool()>& due,
                        const std::function<void(const uint8_t* message, int16_t length)>& write) {
  // A reading that could not ask TMF adds elapsed time at a rate of 0.
  HISTORY_SET_TMF_RATE(status.transaction_count > 0 ? status.transaction_count : 0);
  int64_t elapsed = h.last_time > 0 && now > h.last_time ? now - h.last_time : 0;
  h.last_time = now;
  HISTORY_CONSOL_DETAIL_SYSTEM_S(elapsed, h.running);
  if (!due || !due()) return;
  uint8_t m[HM_SYSTEM_LENGTH];
  std::memset(m, 0, sizeof m);
  KAVO_MSG_REC_HIST_SYSTEM_INIT(m);
  KAVO_COLLECTOR_HISTORY_AS(m, h.running);
  if (write) write(m, HM_SYSTEM_LENGTH);
  ++h.sent;
}
