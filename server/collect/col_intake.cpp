// The main process's CPU records (INFO_CPU, one per CPU 0 to 15), the intake of
// the CPU collectors' message-1000 batches, the merged busiest lists and the
// busiest CPU.
#include "collect/col_intake.h"

#include <cstdio>
#include <cstring>

#include "collect/col_cpu.h"
#include "collect/col_process.h"
#include "platform/base/bigendian.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "util/ut_cpuinfo.h"
#include "util/ut_item.h"
#include "util/ut_log.h"
#include "util/ut_msgblock.h"
#include "util/ut_time.h"

namespace {

bool cpu_up(INFO_CPU_STORE& s, int16_t cpu) { return s.hooks.cpu_up ? s.hooks.cpu_up(cpu) : UT_CPU_UP(cpu) == -1; }

void damaged(INFO_CPU_STORE& s, int16_t cpu, int16_t type, int16_t length, const char* why) {
  ++s.damaged;
  char text[160];
  std::snprintf(text, sizeof text, "Collector data of CPU %d: entry %d of %d bytes skipped (%s)", cpu, type, length, why);
  UT_LOG_EVENT(text);
}

void process_cpu(INFO_CPU_STORE& s, INFO_CPU& info, int16_t cpu, const uint8_t* sample) {
  uint8_t* r = info.rec;
  std::memcpy(r + IC_TIME, sample + CS_TIME, 8);
  be_put_i64(r, IC_CLOCK, JULIANTIMESTAMP(3));
  std::memcpy(r + IC_ELAPSED, sample + CS_ELAPSED, 32);
  std::memcpy(r + IC_COUNTERS, sample + CS_COUNTERS, CPU_COUNTERS_LEN);
  be_put_i16(r, IC_COUNTERS + CC_CPU, cpu);
  std::memcpy(r + IC_PEEK, sample + CS_PEEK, UT_PEEK_LEN);
  std::memcpy(r + IC_NSKCOM, sample + CS_NSKCOM, NSKCOM_ROW_LEN);
  for (int16_t j = 0; j < BUSIEST_CATEGORIES; ++j) {
    int16_t k = BUSIEST_CATEGORY_OF_LIST(j);
    COMPUTE_BUSIEST_PROCESSES(s.busiest.cpu_lists[k], s.busiest.system[k], cpu,
                              sample + CS_BUSIEST + BUSIEST_LIST_LEN * j);
    if (j == 0) COMPUTE_BUSIEST_CPU(s);
  }
  int64_t fails = be_get_i64(sample, CS_DEVFAIL_COUNT);
  if (fails > 0) {
    s.devfail_total += fails;
    s.devfail_last = be_get_i16(sample, CS_DEVFAIL_ERROR);
  }
}

void unload(INFO_CPU_STORE& s, INFO_CPU& info, int16_t cpu, const std::vector<uint8_t>& block) {
  int32_t pos = 0;
  const uint8_t* data = nullptr;
  int16_t type = 0, length = 0;
  while (UT_MSG_BLOCK_UNLOAD(block.data(), pos, data, &type, &length, static_cast<int32_t>(block.size())) == -1) {
    switch (type) {
      case ENTRY_CPU_SAMPLE:
        if (length != CPU_SAMPLE_LEN) { damaged(s, cpu, type, length, "length"); break; }
        if (be_get_i16(data, CS_CPU) != cpu) { damaged(s, cpu, type, length, "CPU number"); break; }
        process_cpu(s, info, cpu, data);
        break;
      case ENTRY_PROCESS: {
        if (length != PROCESS_RECORD_LEN) { damaged(s, cpu, type, length, "length"); break; }
        int32_t pin = be_get_u16(data, PR_PIN);
        if (be_get_i16(data, PR_CPU) != cpu) { damaged(s, cpu, type, length, "CPU number"); break; }
        auto& rec = info.processes[pin];
        rec.assign(data, data + PROCESS_RECORD_LEN);
        // A PIN is one process of the node: one that came here from another
        // CPU is no longer that CPU's. The table that took it last is the
        // only other that can hold it; a PIN never taken yet is looked for
        // in all of them.
        if (s.pin_cpu.empty()) s.pin_cpu.assign(65536, -1);
        int8_t& last = s.pin_cpu[static_cast<size_t>(pin)];
        if (last < 0) {
          for (auto& other : s.cpus)
            if (other && other.get() != &info) other->processes.erase(pin);
        } else if (last != cpu && s.cpus[last]) {
          s.cpus[last]->processes.erase(pin);
        }
        last = static_cast<int8_t>(cpu);
        // The item lists are this process's: a record of a kind enters (or,
        // ended, leaves) its list here.
        if (s.hooks.item_update)
          s.hooks.item_update(data);
        else
          COLLECTOR_ITEM_UPDATE(data);
        break;
      }
      case ENTRY_OSSNS: {
        if (length < 4 + 282) { damaged(s, cpu, type, length, "length"); break; }
        int32_t key = be_get_i32(data, 0);
        if (key < 0) { damaged(s, cpu, type, length, "key"); break; }
        info.ossns[key].assign(data + 4, data + 4 + 282);
        break;
      }
      case ENTRY_HISTORY:
        if (length <= 0) { damaged(s, cpu, type, length, "length"); break; }
        if (s.hooks.history) s.hooks.history(data, length);
        break;
      default:
        if (s.hooks.abend) {
          s.hooks.abend();
        } else {
          LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, type, 1);
        }
        return;
    }
  }
}

}  // namespace

void INFO_CPU_STORE_INIT(INFO_CPU_STORE& s) {
  for (auto& c : s.cpus) c.reset();
  s.highest_cpu = 0;
  std::memset(&s.busiest, 0, sizeof s.busiest);
  s.busiest.busiest_cpu = -1;
  s.batches_since_drop = 0;
}

void INIT_INFO_CPU(uint8_t* counters, int16_t cpu) {
  std::memset(counters, 0, CPU_COUNTERS_LEN);
  be_put_i16(counters, CC_CPU, cpu);
  be_put_i16(counters, CC_STATE, CPU_STATE_DOWN);
}

void INIT_PEEK_CPU(uint8_t* peek) { std::memset(peek, 0, UT_PEEK_LEN); }

INFO_CPU* INIT_INFO_CPU_ALLOCATE(INFO_CPU_STORE& s, int16_t cpu) {
  if (cpu < 0 || cpu >= INFO_CPU_MAX) return nullptr;
  auto info = std::make_unique<INFO_CPU>();
  std::memset(info->rec, 0, INFO_CPU_LEN);
  be_put_i32(info->rec, IC_CPU, cpu);
  be_put_i64(info->rec, IC_CLOCK, JULIANTIMESTAMP(3));
  INIT_INFO_CPU(info->rec + IC_COUNTERS, cpu);
  INIT_PEEK_CPU(info->rec + IC_PEEK);
  s.cpus[cpu] = std::move(info);
  if (cpu > s.highest_cpu) {
    s.highest_cpu = cpu;
    if (s.hooks.checkpoint_highest) s.hooks.checkpoint_highest(cpu);
  }
  return s.cpus[cpu].get();
}

void INIT_INFO_CPU_FIRST_TIME(INFO_CPU_STORE& s) {
  int16_t highest = 0;
  for (int16_t c = 15; c >= 1; --c)
    if (cpu_up(s, c)) { highest = c; break; }
  if (highest > s.highest_cpu) {
    s.highest_cpu = highest;
    if (s.hooks.checkpoint_highest) s.hooks.checkpoint_highest(highest);
  }
  for (int16_t c = 0; c <= s.highest_cpu; ++c) {
    INFO_CPU* info = INIT_INFO_CPU_ALLOCATE(s, c);
    be_put_i16(info->rec, IC_COUNTERS + CC_STATE, cpu_up(s, c) ? CPU_STATE_COLLECTING : CPU_STATE_DOWN);
  }
}

INFO_CPU* INFO_CPU_GET(INFO_CPU_STORE& s, int16_t cpu) {
  if (cpu < 0 || cpu >= INFO_CPU_MAX) return nullptr;
  return s.cpus[cpu].get();
}

int16_t INFO_CPU_STATE(const INFO_CPU& info) { return be_get_i16(info.rec, IC_COUNTERS + CC_STATE); }

int32_t INFO_CPU_BUSY_TENTHS(const INFO_CPU& info) { return COL_BUSY_TENTHS(info.rec, IC_COUNTERS + CC_BUSY); }

int16_t LOAD_KAVO_COLLECTOR_CPU(INFO_CPU_STORE& s, const uint8_t* msg, int32_t length, int32_t sender_pid) {
  // Only our own collectors may deliver collector data.
  if (!s.hooks.verify || !s.hooks.verify(sender_pid)) {
    ++s.refused;
    char text[120];
    std::snprintf(text, sizeof text, "Collector data refused: process %d is not a collector of this server",
                  sender_pid);
    UT_LOG_EVENT(text);
    return INTAKE_E_SECURITY;
  }
  if (msg == nullptr || length < UT_MSG_BLOCK_HEADER || be_get_i16(msg, 0) != UT_MSG_BLOCK_MSGNO ||
      be_get_i16(msg, 2) != MSG_COLLECTOR_DATA) {
    ++s.refused;
    UT_LOG_EVENT("Collector data refused: not a collector data block");
    return INTAKE_E_BADBLOCK;
  }
  int32_t id = be_get_i32(msg, 8);
  if (id < 0 || id >= INFO_CPU_MAX) {
    ++s.refused;
    char text[100];
    std::snprintf(text, sizeof text, "Collector data refused: CPU number %d", id);
    UT_LOG_EVENT(text);
    return INTAKE_E_BADBLOCK;
  }
  int16_t cpu = static_cast<int16_t>(id);
  INFO_CPU* info = INFO_CPU_GET(s, cpu);
  if (info == nullptr) info = INIT_INFO_CPU_ALLOCATE(s, cpu);
  info->blocks.emplace_back(msg, msg + length);
  if (be_get_i16(msg, 6) != -1) return 0;
  if (s.hooks.reply) s.hooks.reply();
  std::vector<std::vector<uint8_t>> blocks;
  blocks.swap(info->blocks);
  for (const auto& b : blocks) unload(s, *info, cpu, b);
  // A process that went to another CPU and ended there before that CPU's
  // collector read it has no record that shows its stop: its item goes
  // once its name no longer runs. The lists are checked once a round of the
  // collectors' batches, at the first batch of the next round (a CPU's
  // second since the last check): every item is looked up by name, and the
  // collectors' batches of one interval come within milliseconds.
  const uint32_t bit = uint32_t{1} << cpu;
  if (s.batches_since_drop & bit) {
    if (!s.hooks.item_update) UT_ITEM_DROP_ENDED();
    s.batches_since_drop = 0;
  }
  s.batches_since_drop |= bit;
  return -1;
}

void COMPUTE_BUSIEST_CPU(INFO_CPU_STORE& s) {
  int32_t highest = 0, sum = 0, count = 0;
  for (int16_t c = 0; c < INFO_CPU_MAX; ++c) {
    INFO_CPU* info = s.cpus[c].get();
    if (info == nullptr || INFO_CPU_STATE(*info) != CPU_STATE_COLLECTING) continue;
    INTV64 busy = COL_INTV64_GET(info->rec, IC_COUNTERS + CC_BUSY);
    int32_t pct = UT_INTV64_PERCENT_INT(busy, 0);
    if (pct > highest) {
      highest = pct;
      s.busiest.busiest_cpu = c;
    }
    ++count;
    sum += pct;
  }
  s.busiest.cpus_up = static_cast<int16_t>(count);
  s.busiest.busy_sum = static_cast<int16_t>(sum);
  s.busiest.busy_average = static_cast<int16_t>(count > 0 ? sum / count : 0);
}

void RESET_CPU_COUNTERS(INFO_CPU_STORE& s, int16_t cpu, int16_t state) {
  INFO_CPU* info = INFO_CPU_GET(s, cpu);
  if (info == nullptr) return;
  INIT_INFO_CPU(info->rec + IC_COUNTERS, cpu);
  INIT_PEEK_CPU(info->rec + IC_PEEK);
  info->processes.clear();
  info->ossns.clear();
  be_put_i16(info->rec, IC_COUNTERS + CC_STATE, cpu_up(s, cpu) ? state : CPU_STATE_DOWN);
  for (int k = 0; k < BUSIEST_CATEGORIES; ++k) {
    be_put_i16(s.busiest.cpu_lists[k] + BUSIEST_LIST_LEN * cpu, 0, 0);
    COMPUTE_BUSIEST_CLEAR(s.busiest.system[k], cpu);
  }
  UT_ITEM_CPU_DOWN();
  COMPUTE_BUSIEST_CPU(s);
}

const uint8_t* UT_INFO_PROCESS(INFO_CPU_STORE& s, int16_t cpu, int32_t pin) {
  INFO_CPU* info = INFO_CPU_GET(s, cpu);
  if (info == nullptr) return nullptr;
  const std::vector<uint8_t>* rec = nullptr;
  auto it = info->processes.find(pin);
  if (it != info->processes.end()) rec = &it->second;
  // The PIN is the node's: a process that moved to another CPU is found
  // there.
  for (size_t c = 0; rec == nullptr && c < INFO_CPU_MAX; ++c) {
    INFO_CPU* other = s.cpus[c].get();
    if (other == nullptr || other == info) continue;
    auto o = other->processes.find(pin);
    if (o != other->processes.end()) rec = &o->second;
  }
  if (rec == nullptr || (be_get_u16(rec->data(), PR_FLAGS) & 0x1000)) return nullptr;
  return rec->data();
}
