// Process control: the pool of child processes of the main process and the
// task that owns it.
//
// A child that cannot be started, or whose path broke, is not waited for in
// the write path: its entry gets a retry time 15 seconds ahead, the task's
// completion wait is limited to the nearest retry time, and the other
// children go on being served meanwhile. A request that can never be served
// (no child starts for a new entry, a full child queue, a child that rejects
// the message) gets a full error reply built from the request, never silence.
#include "core/core_pctrl.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/core.h"
#include "core/core_tasks.h"
#include "wire/wire_errmsg.h"
#include "wire/wire_header.h"
#include "wire/wire_pctrl.h"
#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/proc/proc.h"
#include "platform/proc/procinfo.h"
#include "platform/proc/registry.h"
#include "platform/time/time.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_xmem.h"
#include "util/ut_procinfo.h"
#include "util/ut_time.h"

PCTRL_COUNTERS PCTRL_STATS;

namespace {

const PCTRL_CONTROL* g_task_control = nullptr;
int32_t g_adoption_wait_ms = 0;

constexpr int64_t RETRY_US = int64_t{PCTRL_RETRY_CS} * 10000;

int64_t now_us() { return JULIANTIMESTAMP(JT_PROCESSOR); }

int16_t get16(const char* m, int32_t o) { return be_get_i16(m, static_cast<size_t>(o)); }
void put16(char* m, int32_t o, int16_t v) { be_put_i16(m, static_cast<size_t>(o), v); }

// Writes a message by pointer to a reply task without flow control: a
// connection whose client stops reading never holds up process control.
void write_reply(const PCTRL_CONTROL& c, char* m) {
  int16_t task = get16(m, PM_REPLY_TASK);
  if (task <= 0 || task == c.own_queue || TDS_ITASK_FIND(task) == nullptr) {
    FREE_PCTRL_MSG(m);
    return;
  }
  int16_t attrs[] = {-1, task, -2, -6, -7};
  TDS_ITASK_WRITE(attrs, m, PCTRL_MSG_TOTAL_LENGTH(m));
}

// Whether the message carries a client request someone waits for.
bool has_client_request(const char* m) {
  return get16(m, PM_REPLY_TASK) > 0 && PCTRL_MSG_DATA_LENGTH(m) > 0 &&
         (get16(m, PM_TYPE) == PCTRL_TYPE_GENERAL || get16(m, PM_TYPE) == PCTRL_TYPE_EXPAND ||
          get16(m, PM_TYPE) == PCTRL_TYPE_LOGON_ALTER);
}

// Answers the request in the message with the full error reply of the code
// (the message becomes the reply) or frees it when nobody waits for one.
void reply_error(const PCTRL_CONTROL& c, char* m, int16_t code) {
  if (!has_client_request(m)) {
    FREE_PCTRL_MSG(m);
    return;
  }
  int32_t off = std::clamp<int32_t>(PCTRL_MSG_REQUEST_OFFSET(m), 0, PCTRL_MSG_DATA_LENGTH(m));
  int32_t len = std::min<int32_t>(PCTRL_MSG_DATA_LENGTH(m) - off, HEADER_STD_LENGTH);
  char request[HEADER_STD_LENGTH];
  std::memcpy(request, PCTRL_MSG_DATA(m) + off, static_cast<size_t>(len));
  int16_t n = 0;
  ERRMSG_CREATE_FIXED(PCTRL_MSG_DATA(m), &n, request, len, Const_kavo_ei_nonfatal, code);
  PCTRL_MSG_SET_DATA_LENGTH(m, n);
  PCTRL_MSG_SET_REQUEST_OFFSET(m, 0);
  put16(m, PM_REROUTE, 0);
  ++PCTRL_STATS.error_replies;
  write_reply(c, m);
}

struct TYPE_VALUES {
  int16_t kind, role, lifetime, notice, priority;
};

int16_t priority_of(int o) { return o < 0 ? int16_t{-1} : SC_GET16(o); }

// The values a new entry takes from the message's type; false for a type
// outside the table. Type 5 and the history writer's code 243 change the
// message as they route it.
bool type_values(char* m, TYPE_VALUES* v) {
  int16_t type = get16(m, PM_TYPE);
  int16_t code = get16(m, PM_REQUEST_CODE);
  switch (type) {
    case PCTRL_TYPE_COLLECTOR_CPU: *v = {PCTRL_KIND_CPU, PCTRL_ROLE_NONE, PCTRL_PERSISTENT, 0, -1}; return true;
    case PCTRL_TYPE_COLLECTOR_MST:
      *v = {PCTRL_KIND_MST, PCTRL_ROLE_NONE, PCTRL_PERSISTENT, 0, priority_of(SC_PRIORITY_COLLECTOR_MST)};
      return true;
    case PCTRL_TYPE_GENERAL: {
      if (code == 243) {
        int32_t off = PCTRL_MSG_REQUEST_OFFSET(m);
        bool directed = off >= 0 && off + 37 <= PCTRL_MSG_DATA_LENGTH(m) && PCTRL_MSG_DATA(m)[off + 36] == '1';
        if (get16(m, PM_REROUTE) != 0 || directed) {
          // The writer's own entry: no key and no CPU, as the history writes come.
          put16(m, PM_KEY_LENGTH, 0);
          put16(m, PM_CPU, -1);
          if (off >= 0 && off + 37 <= PCTRL_MSG_DATA_LENGTH(m)) PCTRL_MSG_DATA(m)[off + 36] = '1';
          // The writer's process parks followers: it hears of their clients' disconnects.
          *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_HISTORY, PCTRL_PERSISTENT, -1, priority_of(SC_PRIORITY_HST_WRITE)};
          return true;
        }
        *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_NONE, PCTRL_TRANSIENT, 0, priority_of(SC_PRIORITY_HST_READ)};
        return true;
      }
      if (code == 206 || code == 380) {
        *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_NONE, PCTRL_TRANSIENT, 0, priority_of(SC_PRIORITY_EMS)};
        return true;
      }
      *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_NONE, PCTRL_TRANSIENT, -1, priority_of(SC_PRIORITY_BATCH)};
      return true;
    }
    case PCTRL_TYPE_EXPAND:
      put16(m, PM_CPU, -1);
      put16(m, PM_KEY_LENGTH, 0);
      *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_EXPAND, PCTRL_PERSISTENT, -1, priority_of(SC_PRIORITY_EXPAND)};
      return true;
    case PCTRL_TYPE_LOGON_ALTER:
      *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_NONE, PCTRL_TRANSIENT, -1, priority_of(SC_PRIORITY_PA)};
      return true;
    case PCTRL_TYPE_HISTORY_RECORD:
      *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_HISTORY, PCTRL_PERSISTENT, -1, priority_of(SC_PRIORITY_HST_WRITE)};
      return true;
    case PCTRL_TYPE_HISTORY_DELETE:
      *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_HISTORY_DELETE, PCTRL_PERSISTENT, 0, priority_of(SC_PRIORITY_HST_DELETE)};
      return true;
    case PCTRL_TYPE_CONSOLIDATE:
      *v = {PCTRL_KIND_GENERAL, PCTRL_ROLE_CONSOLIDATE, PCTRL_PERSISTENT, 0, priority_of(SC_PRIORITY_HST_CONSOL)};
      return true;
    default: return false;
  }
}

int16_t key_length_of(const char* m) { return std::clamp<int16_t>(get16(m, PM_KEY_LENGTH), 0, 600); }

PCTRL_ENTRY* find_entry(const PCTRL_CONTROL& c, const TYPE_VALUES& v, int16_t cpu, const char* key, int16_t kl) {
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
    auto* e = static_cast<PCTRL_ENTRY*>(p);
    // The family has one Measure collector, whatever CPU asked for it (a
    // backup that took over asks from its own).
    bool same_cpu = e->cpu == cpu || v.kind == PCTRL_KIND_MST;
    if (e->kind == v.kind && e->role == v.role && same_cpu && e->key_length == kl &&
        std::memcmp(e->key, key, static_cast<size_t>(kl)) == 0)
      return e;
  }
  return nullptr;
}

void close_child(PCTRL_ENTRY& e) {
  if (e.file >= 0) TDS_FILE_CLOSE(&e.file);
  e.file = -1;
  e.write_outstanding = 0;
}

// A child's path broke or it never started: the next start in 15 seconds.
void arm_retry(PCTRL_ENTRY& e) {
  if (e.retry_at == 0) e.retry_at = now_us() + RETRY_US;
}

// Errors of a write-read that say the child or the path to it is gone (the
// child is started again and the request sent again); any other error is the
// child's answer to that one message.
bool path_error(int16_t error) {
  return error == FEPATHDOWN || error == FENOSUCHDEV || error == FETIMEDOUT || error == 60 || error == 66 ||
         error == 16;
}

// Sends the head message when the child is open and idle.
void send_head(PCTRL_CONTROL& c, PCTRL_ENTRY& e) {
  (void)c;
  if (e.file < 0 || e.write_outstanding != 0 || e.queue.count == 0) return;
  void* p = nullptr;
  LB_MQUEUE_PEEK(e.queue, p, 1);
  auto* m = static_cast<char*>(p);
  int32_t total = std::clamp<int32_t>(PCTRL_MSG_TOTAL_LENGTH(m), PCTRL_HEADER_LENGTH, PCTRL_REPLY_READ_COUNT);
  WRITEREADX(e.file, m, total, PCTRL_REPLY_READ_COUNT, nullptr, e.index);
  int16_t err = 0;
  FILE_GETINFO_(e.file, &err);
  if (err != 0) {
    e.last_error = err;
    close_child(e);
    arm_retry(e);
    return;
  }
  e.write_outstanding = -1;
  e.sent_at = now_us();
}

void free_queue(PCTRL_ENTRY& e) {
  void* p = nullptr;
  while (LB_MQUEUE_PULL(e.queue, p)) FREE_PCTRL_MSG(static_cast<char*>(p));
}

}  // namespace

const char* PCTRL_RUN_TEXT(int16_t kind, int16_t role) {
  switch (kind) {
    case PCTRL_KIND_MST: return role == PCTRL_ROLE_NONE ? "COLLECTOR-MST" : nullptr;
    case PCTRL_KIND_CPU: return role == PCTRL_ROLE_NONE ? "COLLECTOR-CPU" : nullptr;
    case PCTRL_KIND_GENERAL:
      switch (role) {
        case PCTRL_ROLE_NONE: return "SERVER-GENERAL";
        case PCTRL_ROLE_HISTORY: return "SERVER-GENERAL,DB-HST01DB";
        case PCTRL_ROLE_HISTORY_DELETE: return "SERVER-GENERAL,DB-HST01DB-DEL";
        case PCTRL_ROLE_CONSOLIDATE: return "SERVER-GENERAL,DB-HSTXX-CON";
        case PCTRL_ROLE_EXPAND: return "SERVER-GENERAL,EXPAND";
        default: return nullptr;
      }
    default: return nullptr;
  }
}

void PCTRL_INIT(PCTRL_CONTROL& c, int16_t own_queue, char* start_stop) {
  c.own_queue = own_queue;
  c.start_stop = start_stop;
  LB_AMS_INIT(c.entries, AMS_NO_ABEND);
}

const PCTRL_CONTROL* PCTRL_TASK_CONTROL() { return g_task_control; }

void PCTRL_SET_ADOPTION_WAIT(int32_t wait_ms) { g_adoption_wait_ms = std::max<int32_t>(wait_ms, 0); }

int32_t PCTRL_ADOPTION_WAIT() { return g_adoption_wait_ms; }

PCTRL_ENTRY* PCTRL_ENTRY_AT(const PCTRL_CONTROL& c, int32_t index) {
  return static_cast<PCTRL_ENTRY*>(LB_AMS_ADDRESS(c.entries, index));
}

namespace {

// Said once, at the first start of a child in a CPU: the CPUs whose cores
// this server may not bind (a container's cpuset leaves them out). Their
// children run on the cores the server was given; every CPU is still
// monitored from the host's figures.
void say_unbindable_cpus() {
  static bool said = false;
  if (said) return;
  said = true;
  int16_t n = std::min<int16_t>(PLAT_PROC_CPU_COUNT(), PI_CPU_COUNT() > 0 ? PI_CPU_COUNT() : int16_t{16});
  // As ranges (0-12,14), so that the line fits the home terminal's width.
  std::string cpus;
  for (int16_t k = 0; k < n;) {
    if (PLAT_PROC_CPU_BINDABLE(k)) {
      ++k;
      continue;
    }
    int16_t last = k;
    while (last + 1 < n && !PLAT_PROC_CPU_BINDABLE(last + 1)) ++last;
    cpus += (cpus.empty() ? "" : ",") + std::to_string(k) + (last > k ? "-" + std::to_string(last) : "");
    k = static_cast<int16_t>(last + 1);
  }
  if (cpus.empty()) return;
  const std::string text = "CPU " + cpus + " cannot be bound here (CPU set)";
  LB_LOGMSG(3, text.c_str());
}

}  // namespace

int16_t PCTRL_START(PCTRL_ENTRY& e) {
  const char* text = PCTRL_RUN_TEXT(e.kind, e.role);
  if (text == nullptr) LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
  // A child started again is told so (the Expand server then leaves out
  // its start-up's ten seconds, for the clients it had).
  const std::string run = std::string(text != nullptr ? text : "") + (e.starts > 0 ? ",RESTARTED" : "");
  int16_t cpu = e.cpu == -2 ? UT_COMPUTE_LOWEST_CPU_USAGE() : e.cpu;
  if (cpu >= 0) say_unbindable_cpus();
  char name[64];
  int16_t nl = 0, h[10];
  // Only the children in the table wait for the pair's adoption: the
  // backup that takes over knows no others.
  if (g_adoption_wait_ms > 0) PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR(g_adoption_wait_ms);
  int16_t err = CORE_CHILD_START(run.c_str(), cpu, e.priority, h, name, PCTRL_NAME_MAX, &nl);
  PLAT_PROC_SET_CHILDREN_WAIT_FOR_PAIR(0);
  if (err == 0) {
    std::string link = std::string(name, static_cast<size_t>(nl)) + ".#KAVO";
    int16_t f = -1;
    err = TDS_FILE_OPEN(link.data(), static_cast<int16_t>(link.size()), &f);
    if (err != 0) {
      if (f >= 0) TDS_FILE_CLOSE(&f);
      // Never opened, the child would not see its creator go: stop it.
      PROCESS_STOP_(h);
    } else {
      e.file = f;
      e.write_outstanding = 0;
      e.name_length = nl;
      std::memcpy(e.name, name, static_cast<size_t>(nl));
      std::memcpy(e.handle, h, sizeof h);
      e.started_at = now_us();
      if (e.starts++ > 0) ++PCTRL_STATS.restarts;
      if (g_task_control != nullptr) PCTRL_CHECKPOINT(*g_task_control);
    }
  }
  if (err != 0) {
    ++PCTRL_STATS.start_failures;
    ++GSTATS.pctrl_failed;
    LB_LOGMSG(1, "Process creation failed", -1, text, static_cast<int16_t>(std::strlen(text)), err);
  }
  return err;
}

void PCTRL_STORE_DATA(PCTRL_CONTROL& c, char* m) {
  int16_t type = get16(m, PM_TYPE);
  switch (type) {
    case PCTRL_TYPE_STOP_COLLECTOR: PCTRL_STOP_COLLECTOR(c, m); FREE_PCTRL_MSG(m); return;
    case PCTRL_TYPE_SYSTEM_MESSAGE: PCTRL_SYSTEM_MESSAGE(c, m); FREE_PCTRL_MSG(m); return;
    case PCTRL_TYPE_IDLE_CHECK: PCTRL_FREE_IDLE_PROCESSES(c, PCTRL_IDLE_LIMIT_US); FREE_PCTRL_MSG(m); return;
    case PCTRL_TYPE_DISCONNECT: PCTRL_FREE_DISCONNECT(c, PCTRL_MSG_CLIENT_ID(m)); FREE_PCTRL_MSG(m); return;
    default: break;
  }
  TYPE_VALUES v{};
  if (!type_values(m, &v)) {
    LB_LOGMSG(1, "UNEXPECTED OTHERWISE EXECUTED", -1, nullptr, 0, LB_OMIT, 1);
    FREE_PCTRL_MSG(m);
    return;
  }
  int16_t cpu = get16(m, PM_CPU);
  int16_t kl = key_length_of(m);
  const char* key = m + PM_ROUTING_KEY;
  PCTRL_ENTRY* e = find_entry(c, v, cpu, key, kl);
  if (e == nullptr) {
    int32_t index = -1;
    void* p = nullptr;
    if (!LB_AMS_ALLOCATE(c.entries, index, sizeof(PCTRL_ENTRY), p)) {
      reply_error(c, m, ERRMSG_MAX_ENTITIES);
      return;
    }
    e = static_cast<PCTRL_ENTRY*>(p);
    std::memset(e, 0, sizeof *e);
    e->index = index;
    e->type = type;
    e->request_code = get16(m, PM_REQUEST_CODE);
    e->kind = v.kind;
    e->role = v.role;
    e->cpu = cpu;
    e->key_length = kl;
    std::memcpy(e->key, key, static_cast<size_t>(kl));
    e->client_id = PCTRL_MSG_CLIENT_ID(m);
    e->lifetime = v.lifetime;
    e->notice = v.notice;
    e->priority = v.priority;
    e->file = -1;
    LB_MQUEUE_INIT(e->queue);
    if (PCTRL_START(*e) != 0) {
      // The requester hears of it: error 16, the general server failed to start.
      PCTRL_RELEASE(c, *e);
      reply_error(c, m, ERRMSG_GS_START_FAILED);
      return;
    }
  }
  e->last_use = now_us();
  if (PCTRL_MSG_DATA_LENGTH(m) == 0 && type != PCTRL_TYPE_DISCONNECT) {
    FREE_PCTRL_MSG(m);
    return;
  }
  if (e->lifetime == PCTRL_TRANSIENT && e->client_id != PCTRL_MSG_CLIENT_ID(m)) e->client_id = -1;
  PCTRL_PUSH_ON_QUEUE(c, *e, m);
}

void PCTRL_PUSH_ON_QUEUE(PCTRL_CONTROL& c, PCTRL_ENTRY& e, char* m) {
  if (e.queue.count >= PCTRL_CHILD_QUEUE_MAX) {
    ++PCTRL_STATS.dropped;
    // Logged at a bounded rate: a child that stays down overflows again and
    // again (history records wait here while no writer runs).
    static LB_LOG_BOUND bound{};
    int64_t held = 0;
    if (LB_LOG_BOUND_EVENT(bound, now_us(), 60000000, &held)) {
      char text[120];
      std::snprintf(text, sizeof text,
                    "Messages for a child process dropped - its queue is full (%s, %lld dropped in all)",
                    PCTRL_RUN_TEXT(e.kind, e.role) != nullptr ? PCTRL_RUN_TEXT(e.kind, e.role) : "?",
                    static_cast<long long>(PCTRL_STATS.dropped));
      LB_LOGMSG(1, text);
    }
    reply_error(c, m, ERRMSG_MAX_ENTITIES);
  } else {
    LB_MQUEUE_PUSH(e.queue, m);
  }
  PCTRL_WRITE_ISSUE(c, e);
}

void PCTRL_WRITE_ISSUE(PCTRL_CONTROL& c, PCTRL_ENTRY& e) {
  if (e.file < 0) {
    if (e.retry_at == 0) {
      arm_retry(e);
      return;
    }
    if (now_us() < e.retry_at) return;
    e.retry_at = 0;
    e.last_error = PCTRL_START(e);
    if (e.last_error != 0) {
      arm_retry(e);
      return;
    }
    e.down = 0;
  }
  send_head(c, e);
}

void PCTRL_WRITE_COMPLETE(PCTRL_CONTROL& c, int16_t file, int32_t count, int16_t error, int32_t tag) {
  PCTRL_ENTRY* e = PCTRL_ENTRY_AT(c, tag);
  if (e == nullptr || e->file != file || e->write_outstanding == 0) return;
  e->write_outstanding = 0;
  // A notice that some client has gone is no use of the child: otherwise
  // every prober's connection would keep every idle server alive.
  void* head = nullptr;
  LB_MQUEUE_PEEK(e->queue, head, 1);
  if (head == nullptr || get16(static_cast<char*>(head), PM_TYPE) != PCTRL_TYPE_DISCONNECT) e->last_use = now_us();
  if (error != 0 && path_error(error)) {
    // The head message stays queued and goes again to the restarted child.
    e->last_error = error;
    close_child(*e);
    ++PCTRL_STATS.resent;
    arm_retry(*e);
    return;
  }
  void* p = nullptr;
  LB_MQUEUE_PULL(e->queue, p);
  auto* m = static_cast<char*>(p);
  if (m != nullptr) {
    if (error != 0) {
      // The child refused this message: its requester gets an error reply.
      e->last_error = error;
      reply_error(c, m, ERRMSG_UNEXPECTED);
    } else if (count > 0 && get16(m, PM_REROUTE) == -1) {
      PCTRL_STORE_DATA(c, m);
      e = PCTRL_ENTRY_AT(c, tag);  // storing may have started children, never released this one
      if (e == nullptr) return;
    } else if (count > 0 && PCTRL_MSG_DATA_LENGTH(m) > 0) {
      // A reply never claims more data than came back.
      if (PCTRL_HEADER_LENGTH + PCTRL_MSG_DATA_LENGTH(m) > count)
        PCTRL_MSG_SET_DATA_LENGTH(m, std::max<int32_t>(0, count - PCTRL_HEADER_LENGTH));
      if (PCTRL_MSG_DATA_LENGTH(m) > 0) write_reply(c, m);
      else FREE_PCTRL_MSG(m);
    } else {
      FREE_PCTRL_MSG(m);
    }
  }
  PCTRL_WRITE_ISSUE(c, *e);
}

void PCTRL_MARK_DOWN(PCTRL_CONTROL& c, PCTRL_ENTRY& e, bool abnormal) {
  close_child(e);
  e.silenced = 0;
  e.down = -1;
  e.down_time = now_us();
  if (e.kind == PCTRL_KIND_CPU) RESET_CPU_COUNTERS(e.cpu, '5');
  if (e.kind == PCTRL_KIND_GENERAL && e.role == PCTRL_ROLE_EXPAND) {
    // Clients whose id (the time they connected) is earlier are cut off at
    // their next request: the same clock as the ids.
    if (c.start_stop != nullptr) be_put_i64(c.start_stop, 0, JULIANTIMESTAMP());
    // A stop of the family stops the Expand server too, maybe before this
    // process: that is no failure.
    if (abnormal) LB_LOGMSG(1, "Expand Server failed - will autorestart - clients disconnected");
  }
  // A request in work when the child died goes to the restarted child. The
  // collectors (every interval a CPU's collector is down is lost from that
  // CPU's history; the Measure collector's measurement feeds every CPU
  // collector) and the Expand server (whose clients it cut off, and who ask
  // again at once) are started again at the retry time, not at the minute
  // check. One that had run steadily is started again within a second: a
  // collector so that the interval after the one it took along is
  // collected, the Expand server so that its clients' requests are answered
  // within their time-out (its start-up and first pass take another ten
  // seconds and more). One that dies again soon after its start waits the
  // whole retry time. (A request sent to it as it died may have found its
  // path broken first and armed the whole retry time already.)
  bool at_once = e.kind == PCTRL_KIND_MST || e.kind == PCTRL_KIND_CPU ||
                 (e.kind == PCTRL_KIND_GENERAL && e.role == PCTRL_ROLE_EXPAND);
  const int64_t quick = e.down_time + int64_t{PCTRL_QUICK_RETRY_CS} * 10000;
  if (at_once && abnormal && e.down_time - e.started_at >= PCTRL_STEADY_US && (e.retry_at == 0 || e.retry_at > quick))
    e.retry_at = quick;
  if (e.queue.count > 0 || at_once) arm_retry(e);
  PCTRL_CHECKPOINT(c);
}

void PCTRL_RELEASE(PCTRL_CONTROL& c, PCTRL_ENTRY& e) {
  close_child(e);
  free_queue(e);
  LB_MQUEUE_RELEASE(e.queue);
  bool started = e.starts > 0;
  LB_AMS_DEALLOCATE(c.entries, e.index);
  if (started) PCTRL_CHECKPOINT(c);
}

namespace {

PCTRL_ENTRY* collector_of(const PCTRL_CONTROL& c, int16_t cpu) {
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
    auto* e = static_cast<PCTRL_ENTRY*>(p);
    if (e->type == PCTRL_TYPE_COLLECTOR_CPU && e->cpu == cpu) return e;
  }
  return nullptr;
}

}  // namespace

bool PCTRL_COLLECTOR_SUSPENDED(const PCTRL_CONTROL& c, int16_t cpu) {
  const PCTRL_ENTRY* e = collector_of(c, cpu);
  PLAT_PROC_REC r;
  if (e == nullptr || e->starts <= 0 || e->down != 0 || !PLAT_PROC_OF_HANDLE(e->handle, &r) ||
      !PLAT_PROC_ALIVE(r.pid, r.start))
    return false;
  // Its own state now: a listing of the node's processes may be one its
  // stopped collector made.
  const int fd = PLAT_PROC_STAT_OPEN(r.pid);
  if (fd < 0) return false;
  char buf[1024];
  ssize_t n;
  do n = pread(fd, buf, sizeof buf - 1, 0);
  while (n < 0 && errno == EINTR);
  close(fd);
  if (n <= 0) return false;
  const std::string_view stat(buf, static_cast<size_t>(n));
  const size_t end = stat.rfind(')');  // the state follows the name in parentheses
  return end != std::string_view::npos && end + 2 < stat.size() && stat[end + 2] == 'T' &&
         PLAT_PROC_ALIVE(r.pid, r.start);
}

int16_t PCTRL_STOP_COLLECTOR(PCTRL_CONTROL& c, const char* m) {
  PCTRL_ENTRY* e = collector_of(c, get16(m, PM_CPU));
  if (e == nullptr) return 0;
  int16_t pc = 0, pin = 0, err = 0;
  uint8_t rec[UT_PROCSUMMARY_LEN];
  if (UT_PROCESSINFO_TYPE_1(e->name, e->name_length, pc, pin, rec, err) == 0 && err == 0) {
    int16_t state = static_cast<int16_t>(be_get_i16(rec, 10) & 0x1f);
    if (state >= 5 && state <= 11) return -1;  // held in a debugger or saved: kept
  }
  // Ended at once: it has sent nothing for intervals, and one stopped by a
  // signal would take a stop's SIGTERM only when it goes on, sending then
  // the stale interval it holds. (The stop's grace also held this process.)
  // Its end is then no stop it asked for: it is started again as a
  // collector that died.
  PLAT_PROC_REC r;
  if (e->starts <= 0 || !PLAT_PROC_OF_HANDLE(e->handle, &r)) return 0;
  if (PLAT_PROC_KILL(r, 0) != 0) return 0;
  e->silenced = -1;
  return -1;
}

int16_t PCTRL_SYSTEM_MESSAGE(PCTRL_CONTROL& c, const char* m) {
  const char* d = PCTRL_MSG_DATA(m);
  int32_t n = PCTRL_MSG_DATA_LENGTH(m);
  if (n < 2) return 0;
  int16_t num = be_get_i16(d, 0);
  if (num == PLAT_MSG_DELETION && n >= 74) {
    int16_t off = be_get_i16(d, 70), len = be_get_i16(d, 72);
    if (off < 0 || len < 0 || off + len > n) len = 0;
    const char* name = d + off;
    int16_t h[10];
    for (int k = 0; k < 10; ++k) h[k] = be_get_i16(d, static_cast<size_t>(2 + 2 * k));
    int32_t i = -1;
    void* p = nullptr;
    while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
      auto* e = static_cast<PCTRL_ENTRY*>(p);
      bool same_name = len > 0 && e->name_length == len && std::memcmp(e->name, name, static_cast<size_t>(len)) == 0;
      bool same_handle = e->starts > 0 && PROCESSHANDLE_COMPARE_(e->handle, h) == 2;
      if (!same_name && !same_handle) continue;
      // A transient child with requests waiting is started again for them
      // (and released by the idle check later); without, it goes.
      if (e->lifetime == PCTRL_PERSISTENT || e->queue.count > 0)
        PCTRL_MARK_DOWN(c, *e, be_get_i16(d, 22) != 0 || e->silenced == -1);
      else PCTRL_RELEASE(c, *e);
      return -1;
    }
    return -1;
  }
  if (num == PLAT_MSG_CPU_UP && n >= 4) {
    // Stored at once: a write to the own queue could wait on itself.
    char* up = ALLOCATE_PCTRL_MSG();
    PCTRL_BUILD_QUEUE_MSG(up, c.own_queue, PCTRL_TYPE_COLLECTOR_CPU, PCTRL_OMIT, PCTRL_OMIT, PCTRL_OMIT_ID,
                          be_get_i16(d, 2));
    PCTRL_STORE_DATA(c, up);
    return -1;
  }
  return 0;
}

namespace {

// Whether a child's receive task answers: the open of its status pages,
// which its opener table answers itself, within the probe time (real time:
// a child that only waits for a turn of a busy host's cores is no stuck one).
bool child_answers(const PCTRL_ENTRY& e) {
  std::string name = std::string(e.name, static_cast<size_t>(std::max<int16_t>(e.name_length, 0))) + ".#VADARU";
  int16_t f = -1;
  auto limit_cs = static_cast<int32_t>(std::max<int64_t>(PLAT_REAL_TO_NODE_US(PCTRL_PROBE_REAL_US) / 10000, 1));
  int16_t err = TDS_FILE_OPEN_NOWAIT(limit_cs, name.data(), static_cast<int16_t>(name.size()), &f);
  if (f >= 0) TDS_FILE_CLOSE(&f);
  return err == 0;
}

// A server of client requests (not one of the history, consolidation or
// Expand roles, whose work may take long) whose write-read has been out for
// minutes while it does not answer the open of its own status pages is
// stuck inside that request (one that works on it in its tasks still
// answers at once): it is stopped, so that what it holds is freed. The
// stuck request is answered with an error (sent again it would stop the
// next server too); the requests queued behind it go to a new server.
void watch_stuck(PCTRL_CONTROL& c, PCTRL_ENTRY& e) {
  if (e.kind != PCTRL_KIND_GENERAL || e.role != PCTRL_ROLE_NONE || e.file < 0 || e.write_outstanding == 0 ||
      now_us() - e.sent_at <= PCTRL_STUCK_US)
    return;
  if (child_answers(e) || e.file < 0 || e.write_outstanding == 0) return;
  PLAT_PROC_REC r;
  if (PLAT_PROC_OF_HANDLE(e.handle, &r)) PLAT_PROC_KILL(r, 0);
  LB_LOGMSG(3, "General server stuck in a request - stopped");
  void* head = nullptr;
  LB_MQUEUE_PULL(e.queue, head);
  if (head != nullptr) reply_error(c, static_cast<char*>(head), ERRMSG_RELEASED);
  close_child(e);
  if (e.queue.count > 0 || e.lifetime == PCTRL_PERSISTENT) arm_retry(e);
}

}  // namespace

void PCTRL_FREE_IDLE_PROCESSES(PCTRL_CONTROL& c, int64_t idle_limit_us) {
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
    auto* e = static_cast<PCTRL_ENTRY*>(p);
    watch_stuck(c, *e);
    int64_t now = now_us();
    if (e->down != 0 && now - e->down_time > PCTRL_DOWN_RESTART_US && e->file < 0) {
      e->last_error = PCTRL_START(*e);
      if (e->last_error == 0) {
        e->down = 0;
        e->retry_at = 0;
        send_head(c, *e);
      }
    }
    if (e->lifetime == PCTRL_TRANSIENT && e->write_outstanding == 0 && e->queue.count == 0 &&
        e->last_use < now - idle_limit_us)
      PCTRL_RELEASE(c, *e);
  }
}

void PCTRL_FREE_DISCONNECT(PCTRL_CONTROL& c, int64_t client_id) {
  if (client_id == -1) return;
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
    auto* e = static_cast<PCTRL_ENTRY*>(p);
    if (e->lifetime == PCTRL_TRANSIENT && e->client_id == client_id) {
      PCTRL_RELEASE(c, *e);
      continue;
    }
    if (e->notice != -1) continue;
    char* m = ALLOCATE_PCTRL_MSG();
    PCTRL_BUILD_QUEUE_MSG(m, c.own_queue, PCTRL_TYPE_DISCONNECT, PCTRL_OMIT, PCTRL_OMIT, client_id);
    put16(m, PM_TOTAL_LENGTH, static_cast<int16_t>(PCTRL_REPLY_READ_COUNT));
    PCTRL_PUSH_ON_QUEUE(c, *e, m);
  }
}

int32_t PCTRL_RUN_TIMERS(PCTRL_CONTROL& c) {
  int64_t next = 0;
  int32_t i = -1;
  void* p = nullptr;
  while (LB_AMS_GET_NEXT_ELEMENT(c.entries, i, p)) {
    auto* e = static_cast<PCTRL_ENTRY*>(p);
    if (e->file < 0 && e->retry_at != 0 && now_us() >= e->retry_at) PCTRL_WRITE_ISSUE(c, *e);
    if (e->file < 0 && e->retry_at != 0 && (next == 0 || e->retry_at < next)) next = e->retry_at;
  }
  if (next == 0) return -1;
  int64_t cs = (next - now_us() + 9999) / 10000;
  return static_cast<int32_t>(std::clamp<int64_t>(cs, 1, PCTRL_RETRY_CS));
}

void TASK_PCTRL() {
  TDS_TASK_SETNAME_HERE();
  int32_t block = 0;
  TDS_STARTUP_MSG_READ32({&block});
  static PCTRL_CONTROL control;
  PCTRL_INIT(control, TDS_CURRENT_TCB()->own_queue, CORE_START_STOP_BLOCK);
  g_task_control = &control;
  // A backup that took over: the primary's live children are its own now.
  PCTRL_ADOPT_CHILDREN(control);
  TDS_ITASK_READ_PTR();
  int32_t limit = -1;
  for (;;) {
    int16_t f = -1;
    char* b = nullptr;
    int32_t n = 0, tag = 0;
    TDS_AWAITIOX(&f, &b, &n, &tag, limit);
    int16_t err = TDS_CURRENT_TCB()->current.error;
    if (f == control.own_queue) {
      if (b != nullptr) PCTRL_STORE_DATA(control, b);
      TDS_ITASK_READ_PTR();
    } else if (f >= 0) {
      PCTRL_WRITE_COMPLETE(control, f, n, err, tag);
    }
    limit = PCTRL_RUN_TIMERS(control);
  }
}

namespace {

char* startup_form(int16_t pctrl_queue, int16_t type, int16_t cpu, char* data, int32_t count) {
  if (pctrl_queue < 0 || TDS_ITASK_FIND(pctrl_queue) == nullptr) {
    if (data != nullptr) LB_XMEM_PUT(data);
    return nullptr;
  }
  char* m = ALLOCATE_PCTRL_MSG();
  PCTRL_BUILD_QUEUE_MSG(m, pctrl_queue, type, PCTRL_OMIT, PCTRL_OMIT, PCTRL_OMIT_ID, cpu, nullptr, 0, nullptr, 0,
                        nullptr, 0, nullptr, data, data != nullptr ? count : 0);
  if (data != nullptr) LB_XMEM_PUT(data);
  return m;
}

}  // namespace

void PCTRL_QUEUE_DATA(int16_t pctrl_queue, int16_t type, int16_t cpu, char* data, int32_t count) {
  char* m = startup_form(pctrl_queue, type, cpu, data, count);
  if (m != nullptr) TDS_ITASK_WRITE_PTR(pctrl_queue, m, PCTRL_MSG_TOTAL_LENGTH(m));
}

void PCTRL_QUEUE_DATA_NOWAIT(int16_t pctrl_queue, int16_t type, int16_t cpu, char* data, int32_t count) {
  char* m = startup_form(pctrl_queue, type, cpu, data, count);
  if (m == nullptr) return;
  int16_t attrs[] = {-1, pctrl_queue, -2, -6, -7};
  TDS_ITASK_WRITE(attrs, m, PCTRL_MSG_TOTAL_LENGTH(m));
}
