// The history batching task of the main process.
#include "history/hs_batch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "history/hs_msg.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/time/time.h"
#include "platform/base/errors.h"
#include "platform/names/names.h"
#include "runtime/lb_xmem.h"
#include "runtime/tds.h"
#include "util/ut_codes.h"
#include "util/ut_log.h"

namespace {

void default_queue_data(int16_t queue, int16_t type, const void* data, int32_t length) {
  if (TDS_CURRENT_TCB() == nullptr || TDS_ITASK_FIND(queue) == nullptr) return;
  (void)type;
  const int16_t attrs[] = {-1, queue, -2, -7};
  TDS_ITASK_WRITE(attrs, const_cast<char*>(static_cast<const char*>(data)), length);
}

HISTORY_QUEUE_DATA_HOOK g_queue_data = default_queue_data;

// Inside the task: the records handed on in one turn of its loop (the
// blocks its messages finished, or an idle flush) go on together, back to
// back in messages of up to HST01DB_MESSAGE_MAX bytes, which the writer
// writes in one transaction each.
bool g_batching = false;
std::vector<uint8_t> g_batch;
int16_t g_batch_queue = -1;

void send_batch() {
  if (g_batch.empty()) return;
  g_queue_data(g_batch_queue, HISTORY_PCTRL_TYPE_WRITE, g_batch.data(), static_cast<int32_t>(g_batch.size()));
  g_batch.clear();
}

void queue_record(int16_t queue, const uint8_t* rec, int32_t length) {
  if (!g_batching) {
    g_queue_data(queue, HISTORY_PCTRL_TYPE_WRITE, rec, length);
    return;
  }
  if (g_batch_queue != queue || g_batch.size() + static_cast<size_t>(length) > static_cast<size_t>(HST01DB_MESSAGE_MAX))
    send_batch();
  g_batch_queue = queue;
  g_batch.insert(g_batch.end(), rec, rec + length);
}
HISTORY_DATA_CONTEXT* g_task_context = nullptr;
HISTORY_CHECKPOINT_WRITE g_checkpoint_write = nullptr;
HISTORY_CHECKPOINT_READ g_checkpoint_read = nullptr;

void push_latest(XQUEUE& q, const HISTORY_INFO_PROCESS& info) {
  LB_XQUEUE_PUSH(q, &info, sizeof info);
  while (LB_XQUEUE_INFO_QLEN(q) > HISTORY_STARTSTOP_KEEP) LB_XQUEUE_PULL(q);
}

void copy_text(const uint8_t* rec, int off, int limit, HIST_TEXT48& out) {
  int n = be_get_i16(rec, off);
  if (n < 0) n = 0;
  if (n > limit) n = limit;
  out.length = static_cast<int16_t>(n);
  std::memcpy(out.text, rec + off + 2, static_cast<size_t>(n));
}

}  // namespace

// An unpacked process record and the CPU whose collector sent it (a
// process that moved keeps the CPU it was first placed in, so its record's
// CPU need not be its sender's).
struct HISTORY_PENDING_PART {
  std::vector<uint8_t> rec;
  int16_t sender = -1;
};

struct HISTORY_PENDING_PROCESSES {
  int64_t interval = 0;
  std::vector<HISTORY_PENDING_PART> records;  // in the order they came
  std::unordered_map<std::string, size_t> by_key;
  // Records of the interval after, from CPUs whose collectors have ended
  // this one already (a process found gone since, or handed on by a CPU it
  // left): they wait until this interval's records are handed on, so that
  // the other CPUs' records of this interval still join theirs. Only while
  // records wait.
  int64_t next_interval = 0;
  std::vector<HISTORY_PENDING_PART> next;
};

namespace {

void save_packed(HISTORY_DATA_CONTEXT& c, int64_t t, int16_t kind, const uint8_t* r, int16_t length);
void pend_unpacked(HISTORY_DATA_CONTEXT& c, int64_t t, HISTORY_PENDING_PART part);

// The records that waited for the interval after become the pending ones.
void promote_next(HISTORY_DATA_CONTEXT& c) {
  HISTORY_PENDING_PROCESSES* p = c.pending;
  if (p == nullptr || p->next.empty()) return;
  std::vector<HISTORY_PENDING_PART> waiting = std::move(p->next);
  p->next.clear();
  for (HISTORY_PENDING_PART& r : waiting) pend_unpacked(c, p->next_interval, std::move(r));
}

// The pending process records go into the blocks of their interval; those
// of the interval after are pending then.
void put_pending(HISTORY_DATA_CONTEXT& c) {
  HISTORY_PENDING_PROCESSES* p = c.pending;
  if (p == nullptr) return;
  uint8_t packed[HR_MAX_LENGTH + 64];
  for (const HISTORY_PENDING_PART& r : p->records) {
    KAVO_REC_HIST_MTD(HK_PROCESS, r.rec.data(), packed);
    save_packed(c, p->interval, HK_PROCESS, packed, be_get_i16(packed, HR_REC_LENGTH));
  }
  p->records.clear();
  p->by_key.clear();
  promote_next(c);
}

// An unpacked process record of interval t: joins the pending record of the
// same process (name, CPU, PIN and creation time) or is kept as a new one.
void pend_unpacked(HISTORY_DATA_CONTEXT& c, int64_t t, HISTORY_PENDING_PART part) {
  if (c.pending == nullptr) c.pending = new HISTORY_PENDING_PROCESSES;
  HISTORY_PENDING_PROCESSES& p = *c.pending;
  if (p.records.empty()) promote_next(c);
  while (!p.records.empty() && p.interval != t) put_pending(c);
  p.interval = t;
  const char* u = reinterpret_cast<const char*>(part.rec.data());
  std::string key(u + HP_NAME, u + HP_FLAGS);
  key.append(u + HP_CREATION_TIME, 8);
  auto [it, fresh] = p.by_key.emplace(std::move(key), p.records.size());
  if (fresh) {
    p.records.push_back(std::move(part));
  } else {
    HISTORY_CONSOL_DETAIL_PROCESS(part.rec.data(), p.records[it->second].rec.data());
    c.merged++;
  }
}

// A record of interval t from a CPU that has ended interval before: it
// waits while before's records are pending.
void pend_after(HISTORY_DATA_CONTEXT& c, int64_t before, int64_t t, HISTORY_PENDING_PART part) {
  HISTORY_PENDING_PROCESSES* p = c.pending;
  if (p != nullptr && !p->records.empty() && p->interval == before && (p->next.empty() || p->next_interval == t)) {
    p->next_interval = t;
    p->next.push_back(std::move(part));
    return;
  }
  pend_unpacked(c, t, std::move(part));
}

// after: the interval before t when the record's sender has ended that one
// already, else 0.
void pend_process(HISTORY_DATA_CONTEXT& c, int64_t t, const uint8_t* r, int16_t length, int64_t after,
                  int16_t sender) {
  HISTORY_PENDING_PART part{std::vector<uint8_t>(HR_MAX_LENGTH, 0), sender};
  KAVO_REC_HIST_DTM(r, part.rec.data(), HR_MAX_LENGTH, nullptr, -1, length);
  if (after != 0)
    pend_after(c, after, t, std::move(part));
  else
    pend_unpacked(c, t, std::move(part));
  c.saved++;
}

// The pending process records that one CPU's collector sent, filed under
// interval from, go to interval to. A record another collector began (of a
// process that ran in both CPUs) stays where it is, with the parts joined
// to it.
void refile_processes(HISTORY_DATA_CONTEXT& c, int16_t cpu, int64_t from, int64_t to) {
  HISTORY_PENDING_PROCESSES* p = c.pending;
  if (p == nullptr || p->records.empty() || p->interval != from || from == to) return;
  std::vector<HISTORY_PENDING_PART> moved, kept;
  for (HISTORY_PENDING_PART& r : p->records) (r.sender == cpu ? moved : kept).push_back(std::move(r));
  if (moved.empty()) {
    p->records = std::move(kept);
    return;
  }
  p->records.clear();
  p->by_key.clear();
  // Those waiting for the interval after (to) stay behind from's.
  std::vector<HISTORY_PENDING_PART> waiting = std::move(p->next);
  p->next.clear();
  for (HISTORY_PENDING_PART& r : kept) pend_unpacked(c, from, std::move(r));
  for (HISTORY_PENDING_PART& r : moved) pend_after(c, from, to, std::move(r));
  for (HISTORY_PENDING_PART& r : waiting) pend_after(c, from, to, std::move(r));
}

}  // namespace

HISTORY_QUEUE_DATA_HOOK HISTORY_SET_QUEUE_DATA(HISTORY_QUEUE_DATA_HOOK hook) {
  HISTORY_QUEUE_DATA_HOOK old = g_queue_data;
  g_queue_data = hook != nullptr ? hook : default_queue_data;
  return old;
}

HISTORY_DATA_CONTEXT* HISTORY_DATA_INIT_CONTEXT(int16_t pctrl_queue) {
  auto* c = static_cast<HISTORY_DATA_CONTEXT*>(LB_XMEM_GET_FIXED(sizeof(HISTORY_DATA_CONTEXT)));
  std::memset(c, 0, sizeof *c);
  c->pctrl_queue = pctrl_queue;
  return c;
}

namespace {

// The last sequence interval t of element e took, 0 for none.
int16_t recent_sequence(const HISTORY_DATA_ELEMENT& e, int64_t t) {
  for (int k = 0; k < HISTORY_RECENT_INTERVALS; ++k)
    if (e.recent_sequence[k] > 0 && e.recent_time[k] == t) return e.recent_sequence[k];
  return 0;
}

void remember_sequence(HISTORY_DATA_ELEMENT& e, int64_t t, int16_t sequence) {
  for (int k = 0; k < HISTORY_RECENT_INTERVALS; ++k)
    if (e.recent_sequence[k] > 0 && e.recent_time[k] == t) {
      e.recent_sequence[k] = sequence;
      return;
    }
  e.recent_time[e.recent_next] = t;
  e.recent_sequence[e.recent_next] = sequence;
  e.recent_next = static_cast<int16_t>((e.recent_next + 1) % HISTORY_RECENT_INTERVALS);
}

}  // namespace

void HISTORY_DATA_UT_FLUSH_REC(HISTORY_DATA_CONTEXT& c, uint8_t* rec) {
  int16_t dl = be_get_i16(rec, HX_DATA_LENGTH);
  if (dl <= 0) return;
  be_put_i16(rec, HX_SEQUENCE, static_cast<int16_t>(be_get_i16(rec, HX_SEQUENCE) + 1));
  const int16_t kind = be_get_i16(rec, HX_KIND);
  if (kind > 0 && kind < HISTORY_KIND_SLOTS && c.element[kind] != nullptr && c.element[kind]->record == rec)
    remember_sequence(*c.element[kind], c.element[kind]->block_time, be_get_i16(rec, HX_SEQUENCE));
  be_put_i16(rec, HX_RECORD_LENGTH, static_cast<int16_t>(dl + HX_DATA));
  queue_record(c.pctrl_queue, rec, dl + HX_DATA);
  be_put_i16(rec, HX_DATA_LENGTH, 0);
  c.flushed++;
}

void HISTORY_DATA_FLUSH(HISTORY_DATA_CONTEXT& c) {
  while (c.pending != nullptr && !c.pending->records.empty()) put_pending(c);
  for (int k = 1; k < HISTORY_KIND_SLOTS; ++k)
    if (c.element[k] != nullptr) HISTORY_DATA_UT_FLUSH_REC(c, c.element[k]->record);
}

bool HISTORY_DATA_FLUSH_IDLE(HISTORY_DATA_CONTEXT& c, int64_t now) {
  const int64_t i = HISTORY_CONFIG_BLOCK().level[0].dump_interval;
  HISTORY_PENDING_PROCESSES* p = c.pending;
  while (p != nullptr && !p->records.empty() && (i <= 0 || HISTORY_INTERVAL_OF(now, i) != p->interval)) put_pending(c);
  for (int k = 1; k < HISTORY_KIND_SLOTS; ++k)
    if (c.element[k] != nullptr) HISTORY_DATA_UT_FLUSH_REC(c, c.element[k]->record);
  return p != nullptr && !p->records.empty();
}

bool HISTORY_DATA_WAITING(const HISTORY_DATA_CONTEXT& c) {
  const HISTORY_PENDING_PROCESSES* p = c.pending;
  if (p != nullptr && (!p->records.empty() || !p->next.empty())) return true;
  for (int k = 1; k < HISTORY_KIND_SLOTS; ++k)
    if (c.element[k] != nullptr && be_get_i16(c.element[k]->record, HX_DATA_LENGTH) > 0) return true;
  return false;
}

namespace {

// after: for a process record, the interval before t when its sender has
// ended that one already (see process_record_interval), else 0; sender: the
// CPU whose collector sent it (-1: not known).
void save_record(HISTORY_DATA_CONTEXT& c, int64_t t, int16_t kind, const uint8_t* r, int16_t length,
                 int64_t after, int16_t sender) {
  const HISTORY_CONFIG& cfg = HISTORY_CONFIG_BLOCK();
  if (HISTORY_STARTED != -1 || cfg.history_flag != -1) {
    c.ignored++;
    return;
  }
  // A record that could never fit a block, or a kind outside the element
  // array, would overrun the block: it is refused.
  if (kind < 1 || kind >= HISTORY_KIND_SLOTS || length < HR_REC_FLAGS + 2 || length > HX_DATA_MAX) {
    char text[80];
    std::snprintf(text, sizeof text, "History record refused - kind %d, length %d", kind, length);
    UT_LOG_EVENT(text);
    c.refused++;
    return;
  }
  if (kind == HK_PROCESS) {
    pend_process(c, t, r, length, after, sender);
    return;
  }
  save_packed(c, t, kind, r, length);
  c.saved++;
}

}  // namespace

void HISTORY_DATA_SAVE(HISTORY_DATA_CONTEXT& c, int64_t t, int16_t kind, const uint8_t* r, int16_t length) {
  save_record(c, t, kind, r, length, 0, -1);
}

namespace {

void save_packed(HISTORY_DATA_CONTEXT& c, int64_t t, int16_t kind, const uint8_t* r, int16_t length) {
  HISTORY_DATA_ELEMENT* e = c.element[kind];
  bool new_interval = false;
  if (e == nullptr) {
    e = static_cast<HISTORY_DATA_ELEMENT*>(LB_XMEM_GET_FIXED(sizeof(HISTORY_DATA_ELEMENT)));
    std::memset(e, 0, sizeof *e);
    be_put_i16(e->record, HX_KIND, kind);
    c.element[kind] = e;
    new_interval = true;
  } else if (e->block_time != t) {
    HISTORY_DATA_UT_FLUSH_REC(c, e->record);
    new_interval = true;
  } else if (be_get_i16(e->record, HX_DATA_LENGTH) + length > HX_DATA_MAX) {
    HISTORY_DATA_UT_FLUSH_REC(c, e->record);
  }
  if (new_interval) {
    e->block_time = t;
    HISTORY_INTERVAL_TEXT(t, reinterpret_cast<char*>(e->record + HX_INTERVAL_START));
    be_put_i16(e->record, HX_SEQUENCE, recent_sequence(*e, t));
  }
  int16_t dl = be_get_i16(e->record, HX_DATA_LENGTH);
  std::memcpy(e->record + HX_DATA + dl, r, static_cast<size_t>(length));
  be_put_i16(e->record, HX_DATA_LENGTH, static_cast<int16_t>(dl + length));
}

}  // namespace

int64_t HISTORY_INTERVAL_OF(int64_t now, int64_t interval) {
  return ((now + interval / 2) / interval) * interval - interval;
}

int32_t HISTORY_DUMP_AT(int64_t& due, int64_t now) {
  int64_t i = HISTORY_CONFIG_BLOCK().level[0].dump_interval;
  if (i <= 0) return -1;
  // The first due time is the interval boundary at or before the time
  // given, so that every interval ends on a boundary of the batching's
  // filing (HISTORY_INTERVAL_OF); a due time on any other minute (an odd
  // one with 2-minute intervals) puts the records of an interval's end half
  // way between two boundaries, and each lands in one or the other.
  if (due < 0) {
    due = -due / i * i;
    return 0;
  }
  if (due == 0) {
    due = now / i * i;
    return 0;
  }
  if (due - now > 3000000) return 0;
  // At least one interval on (a call up to 3 s early must not end the same
  // interval twice), whole intervals at once after a long pause.
  if (due <= now) due += ((now - due) / i) * i;
  do due += i;
  while (due <= now);
  return -1;
}

int32_t HISTORY_DUMP(int64_t& due) { return HISTORY_DUMP_AT(due, JULIANTIMESTAMP()); }

void HISTORY_STARTSTOP_INIT(HISTORY_STARTSTOP& lists) {
  LB_XQUEUE_INIT(lists.started, sizeof(HISTORY_INFO_PROCESS));
  LB_XQUEUE_INIT(lists.stopped, sizeof(HISTORY_INFO_PROCESS));
}

void HISTORY_LOAD_INFO_PROCESS(const uint8_t* record, HISTORY_INFO_PROCESS& info, int16_t length) {
  uint8_t r[HR_PROCESS_LENGTH];
  KAVO_REC_HIST_DTM(record, r, HR_PROCESS_LENGTH, nullptr, -1, length);
  std::memset(&info, 0, sizeof info);
  info.lead = -1;
  info.cpu = be_get_i16(r, HP_CPU);
  info.pin = be_get_i16(r, HP_PIN);
  uint16_t pf = be_get_u16(r, HP_FLAGS);
  info.process_type = static_cast<char>('0' + ((pf & HPF_TYPE_MASK) >> HPF_TYPE_SHIFT));
  uint16_t f = 0;
  if (pf & HPF_NEW) f |= HIP_NEW;
  if (pf & HPF_GONE) f |= HIP_GONE;
  if (pf & HPF_PAGE_FAULTING) f |= HIP_PAGE_FAULTING;
  if (pf & HPF_PRIVILEGED) f |= HIP_PRIVILEGED;
  if (pf & HPF_IN_INSPECT) f |= HIP_IN_INSPECT;
  if (pf & HPF_STATE_3) f |= HIP_STATE_3;
  info.flags = f;
  info.history_flags = static_cast<uint16_t>(pf & (HPF_STARTED | HPF_STOPPED));
  if (r[HP_NAME] == '$') {
    int n = 8;
    while (n > 0 && r[HP_NAME + n - 1] == ' ') --n;
    std::memcpy(info.name, r + HP_NAME, static_cast<size_t>(n));
    std::memcpy(info.name2, r + HP_NAME, static_cast<size_t>(n));
    info.name_length = info.name2_length = static_cast<int16_t>(n);
  }
  copy_text(r, HP_PROGRAM_FILE, 47, info.program_file);
  copy_text(r, HP_HOME_TERMINAL, 47, info.home_terminal);
  copy_text(r, HP_ANCESTOR, 17, info.ancestor);
  copy_text(r, HP_LOGIN_NAME, 32, info.login_name);
  if (info.program_file.length > 0) {
    char piece[48];
    int16_t pl = 0;
    if (FILENAME_DECOMPOSE_(info.program_file.text, info.program_file.length, piece, sizeof piece, &pl, 2,
                            FILENAME_DECOMPOSE_NODEFAULTS) == 0 &&
        pl > 0) {
      if (pl > 8) pl = 8;
      std::memcpy(info.program_piece, piece, static_cast<size_t>(pl));
      info.program_piece_length = pl;
    }
  }
  info.device_type = be_get_i16(r, HP_DEVICE_TYPE);
  info.device_subtype = be_get_i16(r, HP_DEVICE_SUBTYPE);
  info.started_device_type = be_get_i16(r, HP_STARTED_DEVICE_TYPE);
  info.started_device_subtype = be_get_i16(r, HP_STARTED_DEVICE_SUBTYPE);
  UT_ACTUAL_DEVICE_TYPE_ASCII(info.device_type, info.device_subtype, -1, info.device_text,
                              static_cast<int16_t>(sizeof info.device_text), &info.device_text_length);
  info.job_id = be_get_i16(r, HP_JOB_ID);
  info.stop_time = be_get_i64(r, HP_STOP_TIME);
  info.creation_time = be_get_i64(r, HP_CREATION_TIME);
  info.user_id = be_get_i16(r, HP_USER_ID);
  int32_t samples = be_get_i32(r, HP_SAMPLE_COUNT);
  if (samples > 0) {
    info.priority_current = static_cast<int16_t>(be_get_i32(r, HP_PRIORITY_CURRENT_SUM) / samples);
    info.priority_initial = static_cast<int16_t>(be_get_i32(r, HP_PRIORITY_INITIAL_SUM) / samples);
  }
  info.primary = (pf & HPF_PRIMARY) ? 1 : 0;
}

void HISTORY_UPDATE_STARTSTOP(HISTORY_STARTSTOP& lists, const uint8_t* record, int16_t length) {
  HISTORY_INFO_PROCESS info;
  HISTORY_LOAD_INFO_PROCESS(record, info, length);
  bool raw = (be_get_u16(record, HR_REC_FLAGS) & HR_FLAG_RAW_COPY) != 0;
  if (raw && (info.history_flags & HPF_STARTED)) push_latest(lists.started, info);
  if (info.history_flags & HPF_STOPPED) push_latest(lists.stopped, info);
}

namespace {

// The interval of a CPU record that came at now, by the nearest boundary
// (t). A collector that is late with an interval's record sends it after
// the half interval: it would be filed under the next interval, whose own
// record would then be dropped as a second one of its CPU. Such a record is
// the interval before's when its CPU has no record there yet but had one in
// the interval before that, most of the span since that one came lies
// before t, and the record covers either that whole span (the collector
// sampled late: its elapsed time is the span, in the node's clock or the
// real one, no new collector in between) or one whole interval (it sampled
// on time and its record reached this task late: a busy host that left the
// main process or the collector's send without a turn for more than half
// an interval). A new collector's first record covers less than either.
// What is known of the CPU of a record (unpacked into u, its CPU at
// cpu_at): nullptr for a CPU outside the slots.
HISTORY_CPU_SEEN* seen_of(HISTORY_DATA_CONTEXT& c, const uint8_t* r, int16_t length, int cpu_at, uint8_t* u,
                          int16_t* cpu) {
  KAVO_REC_HIST_DTM(r, u, HR_MAX_LENGTH, nullptr, -1, length);
  *cpu = be_get_i16(u, cpu_at);
  return *cpu >= 0 && *cpu < HISTORY_CPU_SLOTS ? &c.cpu_seen[*cpu] : nullptr;
}

int64_t cpu_record_interval(HISTORY_DATA_CONTEXT& c, int64_t t, int64_t i, int64_t now, const uint8_t* r,
                            int16_t length) {
  uint8_t u[HR_MAX_LENGTH];
  int16_t cpu = -1;
  HISTORY_CPU_SEEN* seen = seen_of(c, r, length, HC_CPU, u, &cpu);
  if (seen == nullptr) return t;
  HISTORY_CPU_SEEN& s = *seen;
  const int64_t real = PLAT_REAL_MONO_US();
  const int64_t elapsed = be_get_i64(u, HC_ELAPSED);
  auto whole = [&](int64_t span) { return span > 0 && elapsed * 4 >= span * 3 && elapsed * 4 <= span * 5; };
  bool late = false;
  if (s.node_at > 0 && s.interval == t - 2 * i) {
    int64_t span = now - s.node_at;
    const bool sampled_late = whole(span) || whole(real - s.real_at);
    const bool delivered_late = whole(i) || whole(PLAT_NODE_TO_REAL_US(i));
    late = (sampled_late || delivered_late) && now - span / 2 < t;
  }
  const int64_t processes_back = s.processes_back;
  s = HISTORY_CPU_SEEN{late ? t - i : t, now, real, 0};
  if (late) c.late++;
  // Its process records, which came just before it, looked late; a new
  // collector's first record (a short span) is not: they go back to t.
  if (!late && processes_back != 0 && processes_back == t - i) refile_processes(c, cpu, processes_back, t);
  return s.interval;
}

// The interval of a process record that came at now, by the nearest
// boundary (t). A CPU's collector sends its process records at the interval
// end just before its CPU record: when that CPU record is late (see above),
// so are they, and filed by the boundary they would fill the next interval,
// whose own records of the same processes would then be dropped with their
// start and stop marks. While the sender's CPU has no record of the
// interval before t yet but had one of the interval before that, and most
// of the span since lies before t, the record is the interval before's, and
// the CPU record that follows settles it. It is the sender that is late,
// not the record's CPU: a process that moved keeps the CPU it was first
// placed in, and the late collector's part of it goes with that
// collector's other records (by its first CPU it would land in the next
// interval, apart from the part sent in time by the first CPU's collector).
// A record that comes after its sender's CPU record of t (the collector has
// ended t: a process it found gone since, or one it handed on) is the next
// interval's, *after := t: filed by the boundary it would land in t, which
// had ended before the process stopped, or even before it was created.
int64_t process_record_interval(HISTORY_DATA_CONTEXT& c, int64_t t, int64_t i, int64_t now, int16_t sender,
                                const uint8_t* r, int16_t length, int64_t* after) {
  *after = 0;
  if (sender >= 0 && sender < HISTORY_CPU_SLOTS && c.cpu_seen[sender].node_at > 0 &&
      c.cpu_seen[sender].interval == t) {
    *after = t;
    return t + i;
  }
  uint8_t u[HR_MAX_LENGTH];
  int16_t cpu = -1;
  HISTORY_CPU_SEEN* seen = sender >= 0 && sender < HISTORY_CPU_SLOTS ? &c.cpu_seen[sender]
                                                                     : seen_of(c, r, length, HP_CPU, u, &cpu);
  if (seen == nullptr) return t;
  HISTORY_CPU_SEEN& s = *seen;
  if (s.node_at <= 0 || s.interval != t - 2 * i || now - (now - s.node_at) / 2 >= t) return t;
  s.processes_back = t - i;
  return t - i;
}

}  // namespace

int16_t HISTORY_PROCESS_MESSAGE(HISTORY_DATA_CONTEXT& c, HISTORY_STARTSTOP* lists, const uint8_t* m, int32_t length,
                                int64_t now) {
  int32_t rl = length >= HM_HEADER + HR_REC_FLAGS + 2 ? be_get_i16(m + HM_HEADER, HR_REC_LENGTH) : -1;
  if (m == nullptr || rl < HR_REC_FLAGS + 2 || rl > length - HM_HEADER) {
    UT_LOG_EVENT("History message refused - record length outside the message");
    c.refused++;
    return 0;
  }
  int64_t i = HISTORY_CONFIG_BLOCK().level[0].dump_interval;
  if (i <= 0) {
    c.ignored++;
    return 0;
  }
  int16_t kind = be_get_i16(m, HM_KIND);
  const uint8_t* r = m + HM_HEADER;
  int64_t t = HISTORY_INTERVAL_OF(now, i);
  int64_t after = 0;
  if (kind == HK_CPU) t = cpu_record_interval(c, t, i, now, r, static_cast<int16_t>(rl));
  if (kind == HK_PROCESS) {
    if (lists != nullptr) HISTORY_UPDATE_STARTSTOP(*lists, r, static_cast<int16_t>(rl));
    if (be_get_u16(r, HR_REC_FLAGS) & HR_FLAG_RAW_COPY) return 0;
    t = process_record_interval(c, t, i, now, be_get_i16(m, HM_CPU), r, static_cast<int16_t>(rl), &after);
  }
  int64_t before = c.saved;
  save_record(c, t, kind, r, static_cast<int16_t>(rl), after, be_get_i16(m, HM_CPU));
  return c.saved != before ? -1 : 0;
}

void HISTORY_SET_CHECKPOINT(HISTORY_CHECKPOINT_WRITE write, HISTORY_CHECKPOINT_READ read) {
  g_checkpoint_write = write;
  g_checkpoint_read = read;
}

void HISTORY_CHECKPOINT_BATCH_INIT(HISTORY_CHECKPOINT_BATCH& b) {
  b.length = 0;
  b.messages = 0;
}

bool HISTORY_CHECKPOINT_ADD(HISTORY_CHECKPOINT_BATCH& b, const uint8_t* m, int32_t length) {
  if (m == nullptr || length <= 0 || length > HM_MAX_LENGTH) return true;
  const int32_t used = b.length > 0 ? b.length : HISTORY_CHECKPOINT_HEADER;
  if (used + 2 + length > HISTORY_CHECKPOINT_AREA_MAX) return false;
  be_put_i16(b.area, used, static_cast<int16_t>(length));
  std::memcpy(b.area + used + 2, m, static_cast<size_t>(length));
  b.length = used + 2 + length;
  b.messages++;
  return true;
}

bool HISTORY_CHECKPOINT_ROOM(const HISTORY_CHECKPOINT_BATCH& b) {
  const int32_t used = b.length > 0 ? b.length : HISTORY_CHECKPOINT_HEADER;
  return used + 2 + HM_MAX_LENGTH <= HISTORY_CHECKPOINT_AREA_MAX;
}

void HISTORY_CHECKPOINT_SEND(HISTORY_DATA_CONTEXT& c, HISTORY_CHECKPOINT_BATCH& b, int64_t now) {
  const int32_t length = b.length, messages = b.messages;
  HISTORY_CHECKPOINT_BATCH_INIT(b);
  if (g_checkpoint_write == nullptr || messages == 0) return;
  if (HISTORY_STARTED != -1 || HISTORY_CONFIG_BLOCK().history_flag != -1) return;  // filed nowhere either
  be_put_i64(b.area, 0, c.checkpoint_sends + 1);
  be_put_i64(b.area, 8, now);
  const auto area = static_cast<int16_t>(HISTORY_CHECKPOINT_FIRST_AREA + c.checkpoint_next);
  if (g_checkpoint_write(area, b.area, length) != 0) return;  // no backup now
  c.checkpointed += messages;
  c.checkpoint_sends++;
  c.checkpoint_next = static_cast<int16_t>((c.checkpoint_next + 1) % HISTORY_CHECKPOINT_AREAS);
}

int32_t HISTORY_REPLAY_CHECKPOINTS(HISTORY_DATA_CONTEXT& c, HISTORY_STARTSTOP* lists, HISTORY_CHECKPOINT_READ read,
                                   int64_t now) {
  const int64_t i = HISTORY_CONFIG_BLOCK().level[0].dump_interval;
  if (read == nullptr || i <= 0) return 0;
  struct Area {
    int64_t sequence, at;
    std::vector<uint8_t> bytes;
  };
  std::vector<Area> areas;
  std::vector<uint8_t> b(HISTORY_CHECKPOINT_AREA_MAX);
  for (int16_t k = 0; k < HISTORY_CHECKPOINT_AREAS; ++k) {
    int32_t n = read(static_cast<int16_t>(HISTORY_CHECKPOINT_FIRST_AREA + k), b.data(), HISTORY_CHECKPOINT_AREA_MAX);
    if (n <= HISTORY_CHECKPOINT_HEADER) continue;
    const int64_t at = be_get_i64(b.data(), 8);
    if (at <= now - 3 * i || at > now) continue;
    areas.push_back({be_get_i64(b.data(), 0), at, std::vector<uint8_t>(b.begin(), b.begin() + n)});
  }
  std::sort(areas.begin(), areas.end(), [](const Area& x, const Area& y) { return x.sequence < y.sequence; });
  int32_t count = 0;
  for (const Area& a : areas) {
    const auto end = static_cast<int32_t>(a.bytes.size());
    for (int32_t pos = HISTORY_CHECKPOINT_HEADER; pos + 2 <= end;) {
      const int32_t length = be_get_i16(a.bytes.data(), pos);
      if (length <= 0 || pos + 2 + length > end) break;  // a damaged area: the rest of it is lost
      HISTORY_PROCESS_MESSAGE(c, lists, a.bytes.data() + pos + 2, length, a.at);
      pos += 2 + length;
      ++count;
    }
  }
  c.replayed += count;
  return count;
}

HISTORY_DATA_CONTEXT* HISTORY_TASK_CONTEXT() { return g_task_context; }

void TASK_HISTORY_BATCH() {
  TDS_TASK_SETNAME("TASK_COLLECTOR_HISTORY", 22);
  int16_t pq = -1;
  TDS_STARTUP_MSG_READ({&pq});
  int32_t lo = 0, hi = 0;
  TDS_STARTUP_MSG_READ32({&lo, &hi});
  auto* lists = reinterpret_cast<HISTORY_STARTSTOP*>(
      static_cast<uintptr_t>((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | static_cast<uint32_t>(lo)));
  TASK_HISTORY_BATCH_RUN(pq, lists);
}

void TASK_HISTORY_BATCH_RUN(int16_t pq, HISTORY_STARTSTOP* lists) {
  HISTORY_DATA_CONTEXT* c = HISTORY_DATA_INIT_CONTEXT(pq);
  g_task_context = c;
  g_batching = true;
  bool pending = false;
  auto* batch = static_cast<HISTORY_CHECKPOINT_BATCH*>(LB_XMEM_GET_FIXED(sizeof(HISTORY_CHECKPOINT_BATCH)));
  HISTORY_CHECKPOINT_BATCH_INIT(*batch);
  std::vector<std::pair<char*, int32_t>> taken;
  // After a takeover: the messages the primary had when it died, filed
  // again; the blocks go out with the first idle flush.
  if (g_checkpoint_read != nullptr && HISTORY_REPLAY_CHECKPOINTS(*c, lists, g_checkpoint_read, JULIANTIMESTAMP()) > 0) {
    char text[96];
    std::snprintf(text, sizeof text, "History - %lld messages of the former primary filed again",
                  static_cast<long long>(c->replayed));
    UT_LOG_EVENT(text);
    pending = true;
  }
  send_batch();
  for (;;) {
    TDS_ITASK_READ_PTR();
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    char* buf = nullptr;
    int32_t n = 0;
    int16_t cc = TDS_AWAITIOX(&q, &buf, &n, nullptr, pending ? HISTORY_IDLE_FLUSH_CS : -1);
    if (cc != 0 && TDS_CURRENT_TCB()->current.error == FETIMEDOUT) {
      pending = HISTORY_DATA_FLUSH_IDLE(*c, JULIANTIMESTAMP());
      send_batch();
      continue;
    }
    if (buf == nullptr) continue;
    const int64_t now = JULIANTIMESTAMP();
    // With a backup: this message and those queued behind it (the other
    // entries of its collector message, as a rule), as many as one area
    // holds, in one checkpoint; then each is filed.
    taken.clear();
    taken.push_back({buf, n});
    const bool checkpoint = g_checkpoint_write != nullptr;
    if (checkpoint) HISTORY_CHECKPOINT_ADD(*batch, reinterpret_cast<const uint8_t*>(buf), n);
    char* next = nullptr;
    int32_t next_n = 0;
    while (checkpoint && HISTORY_CHECKPOINT_ROOM(*batch) && TDS_ITASK_PEEK(&next, &next_n) == -1) {
      TDS_ITASK_READ_PTR();
      q = TDS_CURRENT_TCB()->own_queue;
      next = nullptr;
      next_n = 0;
      if (TDS_AWAITIOX(&q, &next, &next_n) != 0 && next == nullptr) break;
      if (next == nullptr) continue;
      taken.push_back({next, next_n});
      HISTORY_CHECKPOINT_ADD(*batch, reinterpret_cast<const uint8_t*>(next), next_n);
    }
    HISTORY_CHECKPOINT_SEND(*c, *batch, now);
    for (const auto& [m, length] : taken) {
      HISTORY_PROCESS_MESSAGE(*c, lists, reinterpret_cast<const uint8_t*>(m), length, now);
      LB_XMEM_PUT(m);
    }
    send_batch();
    // The idle flush only once something waits for it: while history is
    // off, or once every block went out, the task sleeps until the next
    // message instead of waking each interval to hand on nothing.
    pending = HISTORY_CONFIG_BLOCK().level[0].dump_interval > 0 && HISTORY_DATA_WAITING(*c);
  }
}
