// Timers and DELAY.
//
// Elapsed-time timers (SIGNALTIMEOUT) live in a heap ordered by expiry on the
// node's monotonic clock; the nearest expiry bounds the epoll wait, and each
// expiry becomes a -22 message on $RECEIVE. Process-time timers
// (SIGNALPROCESSTIMEOUT) are POSIX timers on CLOCK_PROCESS_CPUTIME_ID that
// signal the thread that set them with PLAT_CPU_TIMER_SIGNAL, which is blocked
// there and read through a signalfd in the epoll set; each expiry becomes a
// -26 message. Both kinds share one tag space, 1 to 32767.
#include <sys/epoll.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/io/fileio.h"
#include "platform/io/filetable.h"

namespace {

const int PLAT_CPU_TIMER_SIGNAL_OFFSET = 5;  // SIGRTMIN + 5

struct TIMER {
  int64_t deadline = 0;  // elapsed-time timers: node monotonic microseconds
  int16_t param1 = 0;
  intptr_t param2 = 0;
  bool cpu = false;
  timer_t id{};
};

struct TIMER_STATE {
  std::map<int32_t, TIMER> timers;
  std::set<std::pair<int64_t, int32_t>> order;  // elapsed-time timers by expiry
  int32_t last_tag = 0;
  int sigfd = -1;
};

TIMER_STATE& ts() {
  static TIMER_STATE s;
  return s;
}

int32_t new_tag() {
  TIMER_STATE& s = ts();
  for (;;) {
    s.last_tag = s.last_tag % 32767 + 1;
    if (s.timers.count(s.last_tag) == 0) return s.last_tag;
  }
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
    auto it = ts().timers.find(tag);
    if (it == ts().timers.end() || !it->second.cpu) continue;  // cancelled meanwhile
    TIMER t = it->second;
    timer_delete(t.id);
    ts().timers.erase(it);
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

void drop_timer(std::map<int32_t, TIMER>::iterator it) {
  if (it->second.cpu)
    timer_delete(it->second.id);
  else
    ts().order.erase({it->second.deadline, it->first});
  ts().timers.erase(it);
}

}  // namespace

void plat_timers_due() {
  TIMER_STATE& s = ts();
  if (s.order.empty()) return;
  int64_t now = PLAT_MONO_US();
  while (!s.order.empty() && s.order.begin()->first <= now) {
    int32_t tag = s.order.begin()->second;
    s.order.erase(s.order.begin());
    auto it = s.timers.find(tag);
    TIMER t = it->second;
    s.timers.erase(it);
    post_expiry(PLAT_MSG_TIMEOUT, tag, t.param1, t.param2);
  }
}

int64_t plat_timers_next_deadline() { return ts().order.empty() ? INT64_MAX : ts().order.begin()->first; }

void plat_timers_reset() {
  TIMER_STATE& s = ts();
  while (!s.timers.empty()) drop_timer(s.timers.begin());
  if (s.sigfd >= 0) {
    PLAT_IO_UNWATCH(s.sigfd);
    close(s.sigfd);
    s.sigfd = -1;
  }
}

int16_t SIGNALTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int16_t* tag) {
  if (timeout_cs <= 0) return PLAT_CCG;
  TIMER t;
  t.deadline = PLAT_MONO_US() + int64_t{timeout_cs} * 10000;
  t.param1 = param1;
  t.param2 = param2;
  int32_t id = new_tag();
  ts().timers[id] = t;
  ts().order.insert({t.deadline, id});
  if (tag) *tag = static_cast<int16_t>(id);
  return PLAT_CCE;
}

int16_t SIGNALPROCESSTIMEOUT(int32_t timeout_cs, int16_t param1, intptr_t param2, int32_t* tag) {
  if (timeout_cs <= 0) return PLAT_CCG;
  if (!cpu_setup()) return PLAT_CCL;
  int32_t id = new_tag();
  TIMER t;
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
  ts().timers[id] = t;
  if (tag) *tag = id;
  return PLAT_CCE;
}

int16_t CANCELPROCESSTIMEOUT(int32_t tag) {
  auto it = ts().timers.find(tag);
  if (it != ts().timers.end()) {
    drop_timer(it);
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
