// Timers and DELAY.
//
// Elapsed-time timers (SIGNALTIMEOUT) live in a heap ordered by expiry on the
// node's monotonic clock; the nearest expiry bounds the epoll wait, and each
// expiry becomes a -22 message on $RECEIVE. Process-time timers
// (SIGNALPROCESSTIMEOUT) are POSIX timers on CLOCK_PROCESS_CPUTIME_ID that
// signal the thread that set them with PLAT_CPU_TIMER_SIGNAL, which is blocked
// there and read through a signalfd in the epoll set; each expiry becomes a
// -26 message. Both kinds share one tag space, 1 to 32767. An elapsed-time
// timer set with PLAT_TIMER_CALL expires by a call made in the round of the
// loop that finds it due, with no message (a task runtime's waits and delays:
// the call readies the task).
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"

namespace {

const int PLAT_CPU_TIMER_SIGNAL_OFFSET = 5;  // SIGRTMIN + 5
constexpr int32_t TAGS = 32767;              // tags 1 to 32767

struct TIMER {
  bool used = false;
  bool cpu = false;
  int64_t deadline = 0;  // elapsed-time timers: node monotonic microseconds
  int16_t param1 = 0;
  intptr_t param2 = 0;
  PLAT_TIMER_FN call = nullptr;  // expires by this call instead of a message
  int32_t heap_at = -1;          // elapsed-time timers: place in the heap
  timer_t id{};
};

// Timers by tag (slot 0 unused), and the elapsed-time ones in a binary heap
// ordered by expiry, then tag: setting, cancelling and expiring one allocates
// nothing and costs a few steps of the heap.
struct HEAP_ENTRY {
  int64_t deadline;
  int32_t tag;
};

struct TIMER_STATE {
  std::vector<TIMER> timers = std::vector<TIMER>(TAGS + 1);
  std::vector<HEAP_ENTRY> heap;  // holds the deadlines: its steps touch only itself
  int32_t used = 0;
  int32_t calls = 0;  // elapsed-time timers that expire by a call
  int32_t last_tag = 0;
  int sigfd = -1;
};

TIMER_STATE* timer_state = nullptr;
TIMER_STATE& ts() {
  if (__builtin_expect(timer_state == nullptr, 0)) {
    static TIMER_STATE s;
    timer_state = &s;
  }
  return *timer_state;
}

bool before(const HEAP_ENTRY& a, const HEAP_ENTRY& b) {
  return a.deadline < b.deadline || (a.deadline == b.deadline && a.tag < b.tag);
}

void heap_set(size_t at, const HEAP_ENTRY& e) {
  ts().heap[at] = e;
  ts().timers[static_cast<size_t>(e.tag)].heap_at = static_cast<int32_t>(at);
}

void heap_up(size_t at) {
  auto& h = ts().heap;
  HEAP_ENTRY e = h[at];
  while (at > 0) {
    size_t parent = (at - 1) / 2;
    if (!before(e, h[parent])) break;
    heap_set(at, h[parent]);
    at = parent;
  }
  heap_set(at, e);
}

void heap_down(size_t at) {
  auto& h = ts().heap;
  HEAP_ENTRY e = h[at];
  for (;;) {
    size_t child = 2 * at + 1;
    if (child >= h.size()) break;
    if (child + 1 < h.size() && before(h[child + 1], h[child])) ++child;
    if (!before(h[child], e)) break;
    heap_set(at, h[child]);
    at = child;
  }
  heap_set(at, e);
}

void heap_remove(int32_t tag) {
  auto& h = ts().heap;
  TIMER& t = ts().timers[static_cast<size_t>(tag)];
  auto at = static_cast<size_t>(t.heap_at);
  t.heap_at = -1;
  HEAP_ENTRY last = h.back();
  h.pop_back();
  if (last.tag == tag) return;
  heap_set(at, last);
  if (at > 0 && before(last, h[(at - 1) / 2]))
    heap_up(at);
  else
    heap_down(at);
}

// A free tag, 0 when every tag is in use.
int32_t new_tag() {
  TIMER_STATE& s = ts();
  if (s.used >= TAGS) return 0;
  for (;;) {
    s.last_tag = s.last_tag % TAGS + 1;
    if (!s.timers[static_cast<size_t>(s.last_tag)].used) return s.last_tag;
  }
}

void release(int32_t tag) {
  TIMER_STATE& s = ts();
  TIMER& t = s.timers[static_cast<size_t>(tag)];
  if (t.call != nullptr) --s.calls;
  t = TIMER{};
  --s.used;
}

void post_expiry(int16_t number, int32_t tag, int16_t param1, intptr_t param2) {
  auto* m = new PLAT_RECEIVE_MSG;
  m->data.assign(PLAT_TIMEOUT_MSG_LEN, 0);
  auto* d = reinterpret_cast<uint8_t*>(m->data.data());
  be_put_i16(d, 0, number);
  be_put_i16(d, 2, param1);
  std::memcpy(d + PLAT_TIMEOUT_P2_OFFSET, &param2, sizeof param2);
  be_put_i32(d, PLAT_TIMEOUT_TAG_OFFSET, tag);
  m->error = FESYSMESS;
  m->timer_tag = tag;
  PLAT_RECEIVE_POST(m);
}

void on_cpu_signal(void*, int fd, uint32_t) {
  signalfd_siginfo si;
  while (read(fd, &si, sizeof si) == static_cast<ssize_t>(sizeof si)) {
    auto tag = static_cast<int32_t>(si.ssi_int);
    if (tag < 1 || tag > TAGS) continue;
    TIMER t = ts().timers[static_cast<size_t>(tag)];
    if (!t.used || !t.cpu) continue;  // cancelled meanwhile
    timer_delete(t.id);
    release(tag);
    post_expiry(PLAT_MSG_PROCESSTIMEOUT, tag, t.param1, t.param2);
  }
}

int cpu_signal() { return SIGRTMIN + PLAT_CPU_TIMER_SIGNAL_OFFSET; }

bool cpu_setup() {
  TIMER_STATE& s = ts();
  if (s.sigfd >= 0) return true;
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, cpu_signal());
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return false;
  s.sigfd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (s.sigfd < 0) return false;
  if (PLAT_IO_WATCH(s.sigfd, EPOLLIN, on_cpu_signal, nullptr) != 0) {
    close(s.sigfd);
    s.sigfd = -1;
    return false;
  }
  return true;
}

void drop_timer(int32_t tag) {
  TIMER& t = ts().timers[static_cast<size_t>(tag)];
  if (t.cpu)
    timer_delete(t.id);
  else
    heap_remove(tag);
  release(tag);
}

// deadline: node monotonic microseconds.
int16_t set_elapsed_at(int64_t deadline, int16_t param1, intptr_t param2, PLAT_TIMER_FN call, int16_t* tag) {
  int32_t id = new_tag();
  if (id == 0) return PLAT_CCL;
  TIMER_STATE& s = ts();
  TIMER& t = s.timers[static_cast<size_t>(id)];
  t.used = true;
  t.deadline = deadline;
  t.param1 = param1;
  t.param2 = param2;
  t.call = call;
  ++s.used;
  if (call != nullptr) ++s.calls;
  s.heap.push_back(HEAP_ENTRY{t.deadline, id});
  heap_up(s.heap.size() - 1);
  if (tag) *tag = static_cast<int16_t>(id);
  return PLAT_CCE;
}

int16_t set_elapsed(int32_t timeout_cs, int16_t param1, intptr_t param2, PLAT_TIMER_FN call, int16_t* tag) {
  if (timeout_cs <= 0) return PLAT_CCG;
  return set_elapsed_at(PLAT_MONO_US() + int64_t{timeout_cs} * 10000, param1, param2, call, tag);
}

}  // namespace

void plat_timers_due() {
  TIMER_STATE& s = ts();
  if (s.heap.empty()) return;
  int64_t now = PLAT_MONO_US();
  while (!s.heap.empty() && s.heap.front().deadline <= now) {
    int32_t tag = s.heap.front().tag;
    heap_remove(tag);
    TIMER t = s.timers[static_cast<size_t>(tag)];
    release(tag);
    if (t.call != nullptr) {
      if (t.call(t.param2, tag)) PLAT_IO_WAKE();
    } else {
      post_expiry(PLAT_MSG_TIMEOUT, tag, t.param1, t.param2);
    }
  }
}

int64_t plat_timers_next_deadline() {
  TIMER_STATE& s = ts();
  return s.heap.empty() ? INT64_MAX : s.heap.front().deadline;
}

bool plat_timer_calls_pending() { return ts().calls > 0; }

void plat_timers_reset() {
  TIMER_STATE& s = ts();
  for (int32_t tag = 1; tag <= TAGS && s.used > 0; ++tag)
    if (s.timers[static_cast<size_t>(tag)].used) drop_timer(tag);
  s.heap.clear();
  if (s.sigfd >= 0) {
    PLAT_IO_UNWATCH(s.sigfd);
    close(s.sigfd);
    s.sigfd = -1;
  }
}

int16_t SIGNALTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int16_t* tag) {
  return set_elapsed(timeout_cs, param1, param2, nullptr, tag);
}

int16_t PLAT_TIMER_CALL(int32_t timeout_cs, PLAT_TIMER_FN call, intptr_t ctx, int16_t* tag) {
  if (call == nullptr) return PLAT_CCL;
  return set_elapsed(timeout_cs, 0, ctx, call, tag);
}

int16_t PLAT_TIMER_CALL_AT(int64_t deadline_node_us, PLAT_TIMER_FN call, intptr_t ctx, int16_t* tag) {
  if (call == nullptr) return PLAT_CCL;
  if (deadline_node_us <= PLAT_MONO_US()) return PLAT_CCG;
  return set_elapsed_at(deadline_node_us, 0, ctx, call, tag);
}

int16_t SIGNALPROCESSTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int32_t* tag) {
  if (timeout_cs <= 0) return PLAT_CCG;
  if (!cpu_setup()) return PLAT_CCL;
  int32_t id = new_tag();
  if (id == 0) return PLAT_CCL;
  TIMER t;
  t.used = true;
  t.cpu = true;
  t.param1 = param1;
  t.param2 = param2;
  sigevent ev{};
  ev.sigev_notify = SIGEV_THREAD_ID;
  ev.sigev_signo = cpu_signal();
  ev.sigev_value.sival_int = id;
  ev._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &ev, &t.id) != 0) return PLAT_CCL;
  int64_t real_us = PLAT_NODE_TO_REAL_US(int64_t{timeout_cs} * 10000);
  if (real_us < 1) real_us = 1;
  itimerspec spec{};
  spec.it_value.tv_sec = real_us / 1000000;
  spec.it_value.tv_nsec = (real_us % 1000000) * 1000;
  if (timer_settime(t.id, 0, &spec, nullptr) != 0) {
    timer_delete(t.id);
    return PLAT_CCL;
  }
  ts().timers[static_cast<size_t>(id)] = t;
  ++ts().used;
  if (tag) *tag = id;
  return PLAT_CCE;
}

int16_t CANCELPROCESSTIMEOUT(int32_t tag) {
  if (tag >= 1 && tag <= TAGS && ts().timers[static_cast<size_t>(tag)].used) {
    drop_timer(tag);
    return PLAT_CCE;
  }
  // Expired, but its message not yet read: it is withdrawn.
  return plat_receive_withdraw_timer(tag) ? PLAT_CCE : PLAT_CCG;
}

int16_t CANCELTIMEOUT(int16_t tag) { return CANCELPROCESSTIMEOUT(tag); }

bool PLAT_TIMEOUT_MSG_DECODE(const char* msg, int32_t len, int16_t* msg_number, int16_t* param1, intptr_t* param2,
                             int32_t* tag) {
  if (msg == nullptr || len < PLAT_TIMEOUT_MSG_LEN) return false;
  const auto* d = reinterpret_cast<const uint8_t*>(msg);
  int16_t n = be_get_i16(d, 0);
  if (n != PLAT_MSG_TIMEOUT && n != PLAT_MSG_PROCESSTIMEOUT) return false;
  if (msg_number) *msg_number = n;
  if (param1) *param1 = be_get_i16(d, 2);
  if (param2) std::memcpy(param2, d + PLAT_TIMEOUT_P2_OFFSET, sizeof *param2);
  if (tag) *tag = be_get_i32(d, PLAT_TIMEOUT_TAG_OFFSET);
  return true;
}

void DELAY(int32_t centiseconds) {
  if (centiseconds <= 0) return;
  int64_t real_us = PLAT_NODE_TO_REAL_US(int64_t{centiseconds} * 10000);
  timespec end{};
  clock_gettime(CLOCK_MONOTONIC, &end);
  end.tv_sec += real_us / 1000000;
  end.tv_nsec += (real_us % 1000000) * 1000;
  if (end.tv_nsec >= 1000000000) {
    end.tv_sec += 1;
    end.tv_nsec -= 1000000000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &end, nullptr) == EINTR) {
  }
}
