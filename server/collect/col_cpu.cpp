// The CPU collector of one logical CPU.
#include "collect/col_cpu.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "collect/col_busiest.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/measure/meas.h"
#include "platform/node/node.h"
#include "platform/proc/node_looks.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_xmem.h"
#include "util/ut_item.h"
#include "util/ut_measure.h"
#include "util/ut_service.h"
#include "util/ut_time.h"

namespace {

// Measure-fed interval counters of CPU_COUNTERS: {counter offset, record offset, width}.
struct FEED { int16_t at, from, width; };
constexpr FEED kCpuFeeds[] = {
    {CC_BUSY, 54, 8}, {CC_INTERRUPT, 90, 8}, {CC_M106, 106, 8}, {CC_M98, 98, 8}, {CC_QUEUE, 62, 8},
    {CC_QUEUE2, 72, 8}, {CC_DISK_IOS, 114, 4}, {CC_CACHE_HITS, 118, 4}, {CC_DISPATCHES, 82, 4},
    {CC_READLINK, 684, 8}, {CC_READLINK + 32, 692, 8}, {CC_READLINK + 64, 700, 8}, {CC_READLINK + 96, 708, 8},
    {CC_READLINK + 128, 716, 8}, {CC_READLINK + 160, 724, 8}, {CC_READLINK + 192, 732, 8},
    {CC_COMPILER_TRAPS, 156, 4},
};
// TMF pairs (count unsigned int32, time int64).
constexpr FEED kTmfFeeds[] = {{CC_TMF, 46, -4}, {CC_TMF + 32, 50, 8},  {CC_TMF + 64, 60, -4}, {CC_TMF + 96, 64, 8},
                              {CC_TMF + 128, 74, -4}, {CC_TMF + 160, 78, 8}, {CC_TMF + 192, 88, -4}, {CC_TMF + 224, 92, 8}};

// The OSS CPU interval record: kinds 'q' copy int64, 'l' copy int32, 'u'
// int64 := unsigned int16, 'i' INTV64 of int32, 'I' INTV64 of int64.
struct OSSF { int16_t at; char kind; int16_t from; };
std::vector<OSSF> osscpu_fields() {
  std::vector<OSSF> f = {{0, 'q', 46}, {8, 'l', 54}, {12, 'l', 58}, {16, 'l', 62}, {20, 'l', 66}, {24, 'q', 70},
                         {32, 'i', 78}};
  for (int k = 0; k < 9; ++k) f.push_back({static_cast<int16_t>(64 + 32 * k), 'I', static_cast<int16_t>(82 + 8 * k)});
  f.push_back({352, 'u', 154});
  f.push_back({360, 'I', 156});
  f.push_back({392, 'u', 164});
  f.push_back({400, 'I', 166});
  f.push_back({432, 'u', 174});
  for (int k = 0; k < 8; ++k) f.push_back({static_cast<int16_t>(440 + 32 * k), 'I', static_cast<int16_t>(176 + 8 * k)});
  for (int k = 0; k < 4; ++k) f.push_back({static_cast<int16_t>(696 + 32 * k), 'i', static_cast<int16_t>(240 + 4 * k)});
  for (int k = 0; k < 3; ++k) f.push_back({static_cast<int16_t>(824 + 32 * k), 'I', static_cast<int16_t>(256 + 8 * k)});
  f.push_back({920, 'u', 280});
  for (int k = 0; k < 3; ++k) f.push_back({static_cast<int16_t>(928 + 32 * k), 'i', static_cast<int16_t>(282 + 4 * k)});
  static const char kEntry[7] = {'i', 'i', 'I', 'I', 'i', 'i', 'i'};
  static const int16_t kEntryAt[7] = {0, 4, 8, 16, 24, 28, 32};
  for (int e = 0; e < 17; ++e)
    for (int k = 0; k < 7; ++k)
      f.push_back({static_cast<int16_t>(1024 + 224 * e + 32 * k), kEntry[k], static_cast<int16_t>(294 + 36 * e + kEntryAt[k])});
  return f;
}

void wait_cs(COLLECTOR_CPU& c, int32_t cs) {
  if (c.hooks.wait)
    c.hooks.wait(cs);
  else
    UT_TDS_DELAY_EXACT(cs);
}

uint8_t* counters(COLLECTOR_CPU& c) { return c.sample + CS_COUNTERS; }

void set_state(COLLECTOR_CPU& c, int16_t ch) { be_put_i16(counters(c), CC_STATE, ch); }

// Step 1 of an interval: busiest lists, priority records, failure count.
void reset_interval(COLLECTOR_CPU& c) {
  std::memset(c.sample + CS_BUSIEST, 0, BUSIEST_LIST_LEN * BUSIEST_CATEGORIES);
  std::memset(counters(c) + CC_PRIORITY_TOTAL, 0, PRIORITY_INFO_LEN * 257);
  be_put_i64(c.sample, CS_DEVFAIL_COUNT, 0);
  be_put_i16(c.sample, CS_DEVFAIL_ERROR, 0);
}

int16_t send_data(COLLECTOR_CPU& c) {
  void* block = nullptr;
  int16_t result = 0;
  while (UT_MSG_BLOCK_READ(c.block, block) == -1) {
    auto* b = static_cast<uint8_t*>(block);
    if (result == 0 && c.hooks.send) result = c.hooks.send(b, be_get_u16(b, 4));
    LB_XMEM_PUT(block);
  }
  return result;
}

int16_t read_entity(COLLECTOR_CPU& c, int16_t type, int16_t measurement_id, uint8_t* buffer, int32_t size,
                    bool with_cpu, int16_t* not_described = nullptr) {
  uint8_t desc[UT_MEAS_ONE_ENTITY_MAX];
  UT_MEAS_DESCRIBE d;
  if (with_cpu) d.cpu = &c.cpu;
  if (UT_VMEAS_CB_DESCRIBE_Q2(type, desc, sizeof desc, d) <= 0) {
    if (not_described != nullptr) *not_described = -1;
    return MEAS_E_BADPARAM;
  }
  int32_t got = 0;
  std::memset(buffer, 0, static_cast<size_t>(size));
  int16_t e = MEASREADACTIVE(c.ctl, measurement_id, reinterpret_cast<const char*>(desc),
                             reinterpret_cast<char*>(buffer), size, &got);
  return e;
}

// A read error that says the master measurement is no more (its Measure
// collector ended and took it along), not that this CPU has no figures.
bool measurement_gone(int16_t e) { return e == MEAS_E_BADID || e == MEAS_E_STOPPED; }

int32_t diff32(int32_t prev, int32_t now) { return prev <= 0 || now < prev ? 0 : now - prev; }
int64_t diff64(int64_t prev, int64_t now) { return prev <= 0 || now < prev ? 0 : now - prev; }

void peek_compute(COLLECTOR_CPU& c) {
  uint8_t fresh[UT_PEEK_LEN];
  std::memcpy(fresh, c.peek_cur, sizeof fresh);
  be_put_i32(c.peek_cur, 28, diff32(be_get_i32(c.peek_prev, 28), be_get_i32(fresh, 28)));
  for (int at : {92, 100, 108}) be_put_i64(c.peek_cur, at, diff64(be_get_i64(c.peek_prev, at), be_get_i64(fresh, at)));
  std::memcpy(c.peek_prev, fresh, sizeof fresh);
}

void cpu_compute(COLLECTOR_CPU& c) {
  uint8_t* cc = counters(c);
  const uint8_t* m = c.meas_cpu;
  // The record's own period is the time base: real elapsed time on the real
  // backend, the node clock on the simulated one.
  int64_t t = be_get_i64(m, 18);
  be_put_i16(cc, CC_CPU, c.cpu);
  be_put_i16(cc, CC_PTYPE, be_get_i16(c.peek_cur, 32));
  be_put_i16(cc, CC_PMODEL, be_get_i16(c.peek_cur, 34));
  for (const FEED& f : kCpuFeeds)
    COL_INTV64_UPDATE(cc, f.at, f.width == 8 ? be_get_i64(m, f.from) : be_get_i32(m, f.from), t);
  // Busy and interrupt time are counted in clock ticks while the period is
  // measured exactly, so a fully busy CPU can show a tick more than its
  // period: no CPU is busier than the whole period.
  for (int at : {CC_BUSY, CC_INTERRUPT}) {
    INTV64 v = COL_INTV64_GET(cc, at);
    if (v.interval > 0 && v.delta > v.interval) {
      v.delta = v.interval;
      COL_INTV64_PUT(cc, at, v);
    }
  }
  // Idle: the clock (start of the period plus its length) less busy time
  // and the idle adjustment.
  int64_t idle = be_get_i64(m, 2) + t - be_get_i64(m, 54) - be_get_i64(m, 98);
  COL_INTV64_UPDATE(cc, CC_IDLE, idle < 0 ? 0 : idle, t);
  be_put_i64(cc, CC_UNSPONSORED, be_get_i32(m, 276));
  be_put_i32(cc, CC_FREE_CIDS, be_get_i32(m, 258));
  be_put_i32(cc, CC_GAUGE194, be_get_i32(m, 194));
  for (int i = 0; i < 16; ++i) {
    int at = CC_GROUPS + 128 * i, from = 300 + 24 * i;
    COL_INTV64_UPDATE(cc, at, be_get_u32(m, from), t);
    COL_INTV64_UPDATE(cc, at + 32, be_get_u32(m, from + 4), t);
    COL_INTV64_UPDATE(cc, at + 64, be_get_i64(m, from + 8), t);
    COL_INTV64_UPDATE(cc, at + 96, be_get_i64(m, from + 16), t);
  }
  be_put_i32(cc, CC_STARTED, 0);
  be_put_i32(cc, CC_STOPPED, 0);
}

void tmf_compute(COLLECTOR_CPU& c) {
  uint8_t* cc = counters(c);
  int64_t t = be_get_i64(c.meas_tmf, 18);
  for (const FEED& f : kTmfFeeds)
    COL_INTV64_UPDATE(cc, f.at, f.width == 8 ? be_get_i64(c.meas_tmf, f.from) : be_get_u32(c.meas_tmf, f.from), t);
}

void osscpu_summary_default(const uint8_t* rec, const uint8_t* sample, uint8_t* out) {
  static const std::vector<OSSF> fields = osscpu_fields();
  std::memset(out, 0, OSSCPU_HISTORY_LEN);
  be_put_i16(out, 10, be_get_i16(sample, CS_CPU));
  be_put_i32(out, 12, 1);
  be_put_i64(out, 16, COL_INTV64_GET(sample, CS_ELAPSED).delta);
  int at = 24;
  for (const OSSF& f : fields) {
    int64_t v = 0;
    switch (f.kind) {
      case 'l': v = be_get_i32(rec, f.at); break;
      case 'q': case 'u': v = be_get_i64(rec, f.at); break;
      default: v = COL_INTV64_GET(rec, f.at).delta;
    }
    if (at + 8 <= OSSCPU_HISTORY_LEN) be_put_i64(out, at, v);
    at += 8;
  }
}

void osscpu_compute(COLLECTOR_CPU& c) {
  static const std::vector<OSSF> fields = osscpu_fields();
  const uint8_t* o = c.meas_osscpu;
  int64_t t = be_get_i64(o, 18);
  for (const OSSF& f : fields) {
    switch (f.kind) {
      case 'q': be_put_i64(c.osscpu_interval, f.at, be_get_i64(o, f.from)); break;
      case 'l': be_put_i32(c.osscpu_interval, f.at, be_get_i32(o, f.from)); break;
      case 'u': be_put_i64(c.osscpu_interval, f.at, be_get_u16(o, f.from)); break;
      case 'i': COL_INTV64_UPDATE(c.osscpu_interval, f.at, be_get_i32(o, f.from), t); break;
      default: COL_INTV64_UPDATE(c.osscpu_interval, f.at, be_get_i64(o, f.from), t); break;
    }
  }
  uint8_t* summary = counters(c) + CC_OSSCPU;
  if (c.hooks.osscpu_summary)
    c.hooks.osscpu_summary(c.osscpu_interval, c.sample, summary);
  else
    osscpu_summary_default(c.osscpu_interval, c.sample, summary);
  be_put_i16(counters(c), CC_OSSCPU_VALID, -1);
}

void priority_add(uint8_t* pi, int64_t busy, bool ready, bool faulting, bool at_initial) {
  be_put_i16(pi, 0, static_cast<int16_t>(be_get_i16(pi, 0) + 1));
  if (busy > 0) {
    be_put_i16(pi, 2, static_cast<int16_t>(be_get_i16(pi, 2) + 1));
    be_put_i64(pi, 8, be_get_i64(pi, 8) + busy);
  }
  if (ready) be_put_i16(pi, 16, static_cast<int16_t>(be_get_i16(pi, 16) + 1));
  if (faulting) be_put_i16(pi, 18, static_cast<int16_t>(be_get_i16(pi, 18) + 1));
  be_put_i16(pi, 20, static_cast<int16_t>(be_get_i16(pi, 20) + 1));
  if (at_initial) be_put_i16(pi, 22, static_cast<int16_t>(be_get_i16(pi, 22) + 1));
}

// Where the first sample of a measurement that reads now goes, the
// interval ending at `at` (node clock): at once when that end lies at least
// 4 s ahead, so the interval ends with figures; the sample after it is then
// taken at that end (returned). Nearer, the first sample is taken at the end
// itself (0: the wait is done).
int64_t first_sample_plan(COLLECTOR_CPU& c, int64_t at) {
  const int64_t ahead = at - JULIANTIMESTAMP();
  if (ahead >= 4000000) return at;
  if (ahead > 0) wait_cs(c, static_cast<int32_t>((ahead + 9999) / 10000));
  return 0;
}

// An interval's hold of the process and processor readings
// (PI_READINGS_HOLD) from its first look to its send.
struct CPU_READINGS_HELD {
  bool held = true;
  CPU_READINGS_HELD() { PI_READINGS_HOLD(true); }
  ~CPU_READINGS_HELD() { release(); }
  void release() {
    if (held) PI_READINGS_HOLD(false);
    held = false;
  }
};

}  // namespace

void COLLECTOR_ITEM_UPDATE(const uint8_t* rec) {
  UT_ITEM_PROCESS p{};
  p.flags = be_get_u16(rec, PR_FLAGS);
  p.name_length = be_get_i16(rec, PR_NAME_LEN);
  p.name = reinterpret_cast<const char*>(rec + PR_NAME);
  p.kind = be_get_i16(rec, PR_ITEM_KIND);
  p.subtype = be_get_i16(rec, PR_ITEM_SUBKIND);
  p.created = be_get_i64(rec, PR_ENTRY + GE_CREATED);
  p.primary = be_get_i16(rec, PR_ENTRY + GE_PAIR) == 1 ? 1 : 0;
  if (p.kind != 0 && p.name_length > 0) UT_ITEM_UPDATE(p);
}

int32_t COL_BUSY_TENTHS(const uint8_t* area, int offset) {
  INTV64 v = COL_INTV64_GET(area, offset);
  int64_t p = UT_INTV64_PERCENT(v, 1);
  return p > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(p);
}

void COLLECTOR_CPU_LOAD_PROCESS(COLLECTOR_CPU& c, const uint8_t* rec) {
  if (c.hooks.item_update)
    c.hooks.item_update(rec);
  else
    COLLECTOR_ITEM_UPDATE(rec);
  uint16_t f = be_get_u16(rec, PR_FLAGS);
  if (f & (PRF_ENDED | PRF_AWAY)) return;
  int16_t cpu = be_get_i16(rec, PR_CPU), pin = be_get_i16(rec, PR_PIN);
  uint8_t* lists = c.sample + CS_BUSIEST;
  auto list = [&](int j) { return lists + BUSIEST_LIST_LEN * j; };
  int32_t busy = COL_BUSY_TENTHS(rec, PR_BUSY);
  int32_t memory = be_get_i32(rec, PR_MEMORY);
  int16_t prio = be_get_i16(rec, PR_ENTRY + GE_PRIORITY), initial = be_get_i16(rec, PR_ENTRY + GE_INITIAL);
  bool user = !(f & PRF_SYSNN), ready = f & PRF_READY, faulting = f & PRF_FAULTING;
  COMPUTE_BUSIEST(list(0), cpu, pin, busy);
  COMPUTE_BUSIEST(list(1), cpu, pin, memory);
  if (user) COMPUTE_BUSIEST(list(2), cpu, pin, memory);
  if (ready) COMPUTE_BUSIEST(list(4), cpu, pin, prio);
  if (ready && user) COMPUTE_BUSIEST(list(5), cpu, pin, prio);
  if (faulting) COMPUTE_BUSIEST(list(7), cpu, pin, prio);
  if (faulting && user) COMPUTE_BUSIEST(list(8), cpu, pin, prio);
  if (prio < initial) COMPUTE_BUSIEST(list(12), cpu, pin, initial);
  if (f & PRF_DEBUG) COMPUTE_BUSIEST(list(13), cpu, pin, prio);
  if (f & PRF_SUSPENDED) COMPUTE_BUSIEST(list(14), cpu, pin, prio);
  const char* cls = reinterpret_cast<const char*>(rec + PR_CLASS);
  if (cls[0] == '0' && cls[1] == '2') COMPUTE_BUSIEST(list(9), cpu, pin, busy);
  if (cls[0] == '0' && cls[1] == '3') {
    COMPUTE_BUSIEST(list(10), cpu, pin, busy);
    COMPUTE_BUSIEST(list(3), cpu, pin, memory);
    if (ready) COMPUTE_BUSIEST(list(6), cpu, pin, prio);
  }
  if (cls[0] == '0' && cls[1] == '4') COMPUTE_BUSIEST(list(11), cpu, pin, busy);
  int64_t busy_us = COL_INTV64_GET(rec, PR_BUSY).delta;
  uint8_t* cc = counters(c);
  priority_add(cc + CC_PRIORITY_TOTAL, busy_us, ready, faulting, prio == initial);
  if (prio >= 0 && prio <= 255)
    priority_add(cc + CC_PRIORITY + PRIORITY_INFO_LEN * prio, busy_us, ready, faulting, prio == initial);
}

namespace {
struct LOOKS_ASK {
  int16_t measurement_id;
};
void make_looks(void* figs, void* arg) {
  auto& l = *static_cast<COLLECTOR_LOOKS*>(figs);
  const int16_t id = static_cast<LOOKS_ASK*>(arg)->measurement_id;
  l.status = PROCESSORSTATUS();
  MEAS_LOOKS_MAKE(id, l.meas);
  l.registry_stamp = PLAT_PROC_REGISTRY_STAMP();
}
}  // namespace

PI_LOOKS_TOKEN COLLECTOR_INTERVAL_LOOKS(COLLECTOR_CPU& c, int16_t measurement_id, COLLECTOR_LOOKS& looks) {
  LOOKS_ASK ask{measurement_id};
  // A reading is of one measurement, in this layout.
  const uint32_t kind = (uint32_t{0x4C4Bu} << 16) | static_cast<uint16_t>(measurement_id);
  const PI_LOOKS_TOKEN token = PI_NODE_LOOKS(c.cpu, kind, &looks, sizeof looks, make_looks, &ask);
  if (token.taken) {
    PI_PROCESSORSTATUS_SEED(looks.status);
    MEAS_LOOKS_SEED(looks.meas);
  }
  return token;
}

void COLLECTOR_CPU_INIT(COLLECTOR_CPU& c) {
  // The node's collectors list /proc once between them each interval.
  PI_SHARE_LISTING(true);
  std::memset(c.ctl, 0xFF, sizeof c.ctl);
  std::memset(c.sample, 0, sizeof c.sample);
  std::memset(c.meas_cpu, 0, sizeof c.meas_cpu);
  std::memset(c.meas_osscpu, 0, sizeof c.meas_osscpu);
  std::memset(c.meas_tmf, 0, sizeof c.meas_tmf);
  std::memset(c.osscpu_interval, 0, sizeof c.osscpu_interval);
  std::memset(c.peek_prev, 0, sizeof c.peek_prev);
  std::memset(c.peek_cur, 0, sizeof c.peek_cur);
  std::memset(c.hist_cpu, 0, sizeof c.hist_cpu);
  std::memset(c.hist_osscpu, 0, sizeof c.hist_osscpu);
  be_put_i16(c.sample, CS_MSGNO, 44);
  be_put_i16(c.sample, CS_TYPE, ENTRY_CPU_SAMPLE);
  be_put_i16(c.sample, CS_CPU, c.cpu);
  c.process.cpu = c.cpu;
  c.processes.clear();
  c.buffers.clear();
  c.ossns_read.records.clear();
  c.ossns.elements.clear();
  UT_MSG_BLOCK_INIT(c.block, MSG_COLLECTOR_DATA, c.cpu);
  if (c.hooks.init_cpu_history) c.hooks.init_cpu_history(c.hist_cpu, c.cpu);
}

int16_t COLLECTOR_CPU_STATUS_SAMPLE(COLLECTOR_CPU& c) {
  set_state(c, CPU_STATE_WAITING);
  reset_interval(c);
  UT_MSG_BLOCK_LOAD(c.block, ENTRY_CPU_SAMPLE, c.sample, CPU_SAMPLE_LEN);
  return send_data(c);
}

void COLLECTOR_CPU_LOOP_START(COLLECTOR_CPU& c) {
  c.processes.clear();
  // Starts are told from the processes seen at the first look by their
  // creation times, on the node's clock with either backend (the real one
  // puts a host process's start on it).
  c.t0 = JULIANTIMESTAMP(0);
  set_state(c, CPU_STATE_COLLECTING);
}

namespace {
// The interval's history records: the CPU's, and its OSS CPU record when
// the OSS CPU figures were read (on the pass that ends it, or on the one
// before when that pass's reads failed).
void add_interval_history(COLLECTOR_CPU& c) {
  if (!c.hooks.add_history) return;
  c.hooks.add_history(2, c.hist_cpu, CPU_HISTORY_LEN, c.block);
  if (c.osscpu_read) c.hooks.add_history(9, c.hist_osscpu, OSSCPU_HISTORY_LEN, c.block);
}

// A pass whose Measure read fails when the history interval ends (the
// master measurement gone with its Measure collector, or restarted) still
// ends the interval: the CPU's records go with the samples they hold, those
// taken before the failed read. Without it the interval would have no
// record of this CPU, and every collector's fails at once.
void end_history_interval(COLLECTOR_CPU& c) {
  if (!c.hooks.add_history) return;
  add_interval_history(c);
  send_data(c);
}
}  // namespace

int16_t COLLECTOR_CPU_INTERVAL(COLLECTOR_CPU& c, bool first_pass, int16_t measurement_id, bool with_wait) {
  reset_interval(c);
  if (with_wait) wait_cs(c, UT_DTIME_UNTIL_INTERVAL(c.interval_cs, 300));
  // The pass reads each process and the processors' status once, whatever
  // it asks of them (the CPU's being up, a new process's details).
  CPU_READINGS_HELD held;
  int64_t sample_time = JULIANTIMESTAMP(0);
  be_put_i64(c.sample, CS_TIME, sample_time);
  // The processes' clock: real elapsed time for real figures.
  int64_t clock = NODE_BACKEND_REAL("process") ? PLAT_REAL_MONO_US() : JULIANTIMESTAMP(3);
  bool history_due = c.hooks.history_due ? c.hooks.history_due() : false;
  // The interval's Measure reads (its CPU, OSS and TMF figures, the OSS name
  // servers) see the measurement and the rate file as at the first of them.
  std::optional<MEAS_READS_HELD> reads_held(std::in_place);
  // The interval's fixed looks: the node's reading of them when another
  // collector made one as this interval began, else this collector's own.
  COLLECTOR_LOOKS looks;
  const PI_LOOKS_TOKEN looked = COLLECTOR_INTERVAL_LOOKS(c, measurement_id, looks);
  UT_PEEK_CPU(c.peek_cur);
  c.measure_failed = false;
  int16_t e = read_entity(c, 1, measurement_id, c.meas_cpu, sizeof c.meas_cpu, true);
  if (e != 0) {
    c.last_error = e;
    c.measure_failed = measurement_gone(e);
    if (history_due) end_history_interval(c);
    return e;
  }
  int16_t not_described = 0;
  c.osscpu_read = read_entity(c, 21, measurement_id, c.meas_osscpu, sizeof c.meas_osscpu, true, &not_described) == 0;
  COLLECTOR_GET_OSSNS(c.ossns_read, c.ctl, measurement_id, c.ossns_record_length);
  // TMF: a node without TMF figures has no TMF entity (3203); the interval
  // goes on without them. Any other error ends the loop.
  e = read_entity(c, 14, measurement_id, c.meas_tmf, sizeof c.meas_tmf, true);
  reads_held.reset();
  c.tmf_read = e == 0;
  if (e != 0 && e != MEAS_E_BADPARAM) {
    c.last_error = e;
    c.measure_failed = measurement_gone(e);
    if (history_due) end_history_interval(c);
    return e;
  }
  // The pass over the CPU's processes asks the registry's stamp several
  // times for each process: it sees the registry as at its first look.
  PLAT_PROC_REGISTRY_STAMP_HOLD(true);
  // The stamp of the looks while no change of the node's has started since.
  if (PI_NODE_LOOKS_UNCHANGED(looked)) PLAT_PROC_REGISTRY_STAMP_SEED(looks.registry_stamp);
  UT_COLLECTOR_PROCESSINFO_GET(c.process, c.buffers);
  COL_INTV64_UPDATE(c.sample, CS_ELAPSED, sample_time, sample_time);
  int64_t interval = COL_INTV64_GET(c.sample, CS_ELAPSED).delta;
  peek_compute(c);
  std::memcpy(c.sample + CS_PEEK, c.peek_cur, UT_PEEK_LEN);
  const uint8_t* table = c.hooks.topic ? c.hooks.topic(2) : nullptr;
  if (table != nullptr && c.cpu >= 0 && c.cpu < 16)
    std::memcpy(c.sample + CS_NSKCOM, table + NSKCOM_ROW_LEN * c.cpu, NSKCOM_ROW_LEN);
  cpu_compute(c);
  if (c.osscpu_read) osscpu_compute(c);
  if (c.tmf_read) tmf_compute(c);
  UT_COLLECTOR_PROCESSINFO(c.process, first_pass, sample_time, clock, interval, c.t0, c.buffers, c.processes,
                           history_due, c.sample, c.block);
  COLLECTOR_COMPUTE_OSSNS(c.ossns_read, c.processes, history_due, clock, c.ossns, c.block, c.hooks.ossns);
  PLAT_PROC_REGISTRY_STAMP_HOLD(false);
  for (auto& [pin, p] : c.processes) {
    COLLECTOR_CPU_LOAD_PROCESS(c, p.rec);
    if (be_get_u16(p.rec, PR_FLAGS) & PRF_SEND) UT_MSG_BLOCK_LOAD(c.block, ENTRY_PROCESS, p.rec, PROCESS_RECORD_LEN);
  }
  if (c.hooks.consol_cpu) c.hooks.consol_cpu(c.sample, c.hist_cpu);
  if (c.osscpu_read && c.hooks.consol_osscpu) c.hooks.consol_osscpu(counters(c) + CC_OSSCPU, c.hist_osscpu);
  UT_MSG_BLOCK_LOAD(c.block, ENTRY_CPU_SAMPLE, c.sample, CPU_SAMPLE_LEN);
  if (history_due) add_interval_history(c);
  held.release();
  e = send_data(c);
  if (e != 0) c.last_error = e;
  return e;
}

void TASK_COLLECTOR_CPU_RUN(COLLECTOR_CPU& c) {
  auto master = [&](int16_t* id) {
    const uint8_t* t = c.hooks.topic ? c.hooks.topic(1) : nullptr;
    if (t == nullptr) return false;
    *id = be_get_i16(t, 2);
    return be_get_i16(t, 0) == 0;
  };
  // Until the master measurement is ready: a waiting sample every minute,
  // the topic looked at every second in between, so that a collector
  // started while there is none (one started again while the Measure
  // collector is down, or before it has its measurement) samples as soon
  // as there is one instead of a minute later.
  constexpr int32_t kLookCs = 100, kWaitingSampleCs = 6000;
  int16_t id = 0;
  for (int32_t waited = kWaitingSampleCs; !master(&id); waited += kLookCs) {
    if (waited >= kWaitingSampleCs) {
      if (COLLECTOR_CPU_STATUS_SAMPLE(c) != 0) return;
      waited = 0;
    }
    wait_cs(c, kLookCs);
  }
  // Whether the first sample of a measurement waits for an interval, and the
  // interval (node clock, 0 none) that the sample after it is taken at. A
  // collector started while the master measurement runs (a restarted one,
  // or the new family's after a takeover) samples at once.
  bool wait_first = true;
  int64_t then_at = 0;
  if (read_entity(c, 1, id, c.meas_cpu, sizeof c.meas_cpu, true) == 0) {
    then_at = first_sample_plan(c, JULIANTIMESTAMP() + int64_t{UT_DTIME_UNTIL_INTERVAL(c.interval_cs, 0)} * 10000);
    wait_first = false;
  }
  for (;;) {
    set_state(c, CPU_STATE_COLLECTING);
    COLLECTOR_CPU_LOOP_START(c);
    bool first = true;
    for (;;) {
      master(&id);  // the topic is read afresh at each use
      bool with_wait = first ? wait_first : true;
      if (!first && then_at != 0) {
        int64_t left = then_at - JULIANTIMESTAMP();
        if (left > 0) wait_cs(c, static_cast<int32_t>((left + 9999) / 10000));
        then_at = 0;
        with_wait = false;
      }
      if (COLLECTOR_CPU_INTERVAL(c, first, id, with_wait) != 0) break;
      first = false;
    }
    if (!c.measure_failed) return;
    // The master measurement has gone (its Measure collector ended; process
    // control starts a new one, which starts a new master measurement). The
    // counters begin again with the new one.
    std::memset(counters(c) + CC_BUSY, 0, static_cast<size_t>(CC_OSSCPU_VALID - CC_BUSY));
    std::memset(c.osscpu_interval, 0, sizeof c.osscpu_interval);
    std::memset(c.peek_prev, 0, sizeof c.peek_prev);
    // A waiting sample each interval, the topic looked at every second in
    // between; the first sample of the new measurement as soon as it reads.
    for (bool found = false; !found;) {
      if (COLLECTOR_CPU_STATUS_SAMPLE(c) != 0) return;
      int32_t left = UT_DTIME_UNTIL_INTERVAL(c.interval_cs, 300);
      const int64_t at = JULIANTIMESTAMP() + int64_t{left} * 10000;
      while (left > 0 && !found) {
        int32_t step = std::min(left, kLookCs);
        wait_cs(c, step);
        left -= step;
        found = master(&id) && read_entity(c, 1, id, c.meas_cpu, sizeof c.meas_cpu, true) == 0;
      }
      if (!found) continue;
      wait_first = false;
      then_at = first_sample_plan(c, at);
    }
  }
}
