// The task runtime's test program: runs one scenario named by its first
// argument and prints what happened on standard output, one "key value" a line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "platform/base/bigendian.h"
#include "platform/base/clock.h"
#include "platform/files/fileinfo.h"
#include "platform/io/fileio.h"
#include "platform/proc/pair.h"
#include "platform/time/time.h"
#include "runtime/tds.h"
#include "runtime/lb_logmsg.h"
#include "runtime/lb_otable.h"
#include "runtime/lb_vadaru.h"

namespace {

std::string g_log;
int32_t g_a = -1, g_b = -1;
int16_t g_queue = -1;

void out(const char* key, const std::string& v) { std::printf("%s %s\n", key, v.c_str()); }
void done() {
  std::fflush(stdout);
  std::exit(0);
}

void start_receive() { TDS_TASK_START(TDS_TASK_RECEIVE_THROWAWAY); }

void task_a() { g_log += "A"; }
void task_b() { g_log += "B"; }

void order() {
  start_receive();
  g_a = TDS_TASK_START(task_a);
  g_b = TDS_TASK_START(task_b);
  TDS_DELAY(5);
  out("order", g_log);
  out("state_a", std::to_string(TDS_TCB(g_a)->state));
  out("state_b", std::to_string(TDS_TCB(g_b)->state));
  done();
}

void instance() {
  int16_t a = 0, b = 0;
  TDS_STARTUP_MSG_READ({&a, &b});
  char s[10];
  int16_t n = TDS_STARTUP_MSG_READ_STRING(s, 10);
  TCB* t = TDS_CURRENT_TCB();
  g_log += std::to_string(t->number) + ":" + std::to_string(t->own_queue) + ":" + std::to_string(t->group_leader) +
           ":" + std::to_string(a) + "," + std::to_string(b) + "," + std::string(s, static_cast<size_t>(n)) + ";";
}

void instances() {
  start_receive();
  g_queue = -1;
  int32_t first = TDS_TASK_START(instance, &g_queue, 0, 0, 2);
  TDS_STARTUP_MSG_WRITE({7, 8});
  TDS_STARTUP_MSG_WRITE_STRING("four", 4);
  TDS_DELAY(5);
  out("queue", std::to_string(g_queue));
  out("first", std::to_string(first));
  out("tasks", g_log);
  done();
}

int16_t open_hometerm() {
  int16_t f = -1;
  const char* n = PLAT_HOMETERM_NAME();
  int16_t err = TDS_FILE_OPEN(n, static_cast<int16_t>(std::strlen(n)), &f);
  if (err != 0) {
    out("open_error", std::to_string(err));
    done();
  }
  return f;
}

void timeout() {
  start_receive();
  int16_t f = open_hometerm();
  char buf[80];
  READX(f, buf, sizeof(buf));  // nothing is ever typed
  int64_t t0 = PLAT_REAL_MONO_US();
  int16_t w = f;
  int16_t cc = TDS_AWAITIOX(&w, nullptr, nullptr, nullptr, 100);
  int64_t ms = (PLAT_REAL_MONO_US() - t0) / 1000;
  int16_t err = 0;
  TDS_FILE_GETINFO(f, &err);
  out("cc", std::to_string(cc));
  out("error", std::to_string(err));
  out("ms", std::to_string(ms));
  done();
}

void queued() {
  start_receive();
  int16_t f = open_hometerm();
  WRITEX(f, "hello", 5);
  TDS_DELAY(10);  // the completion arrives meanwhile
  int16_t w = f;
  int32_t count = -1;
  int16_t cc = TDS_AWAITIOX(&w, nullptr, &count, nullptr, 0);
  out("cc", std::to_string(cc));
  out("count", std::to_string(count));
  out("file_ok", w == f ? "yes" : "no");
  WRITEX(f, "again", 5);
  TDS_DELAY(10);
  w = -1;
  count = -1;
  cc = TDS_AWAITIOX(&w, nullptr, &count, nullptr, 0);
  out("any_cc", std::to_string(cc));
  out("any_count", std::to_string(count));
  done();
}

void reader() {
  char buf[16];
  for (int i = 0; i < 4; ++i) {  // the fourth read lets the last writer go on
    TDS_ITASK_READ(buf, sizeof(buf));
    int16_t w = TDS_CURRENT_TCB()->own_queue;
    int32_t n = 0;
    TDS_AWAITIOX(&w, nullptr, &n);
    g_log += "R" + std::string(buf, static_cast<size_t>(n)) + ";";
    TDS_DELAY(10);
  }
}

void writer() {
  for (int i = 1; i <= 3; ++i) {
    std::string m = "m" + std::to_string(i);
    int16_t q = g_queue;
    g_log += "W" + std::to_string(i) + ";";
    TDS_ITASK_WRITE(&q, m.data(), static_cast<int32_t>(m.size()));
    g_log += "w" + std::to_string(i) + ";";
  }
}

void full() {
  start_receive();
  g_queue = -1;
  TDS_TASK_START(reader, &g_queue, 0);
  TDS_TASK_START(writer);
  TDS_DELAY(80);
  out("log", g_log);
  done();
}

void server() {
  char buf[16];
  for (;;) {
    TDS_ITASK_READUPDATE(buf, sizeof(buf));
    int16_t w = TDS_CURRENT_TCB()->own_queue;
    int32_t n = 0;
    TDS_AWAITIOX(&w, nullptr, &n);
    for (int32_t i = 0; i < n; ++i) buf[i] = static_cast<char>(buf[i] - 32);
    TDS_ITASK_REPLY(buf, n + 4 > 16 ? 16 : n, nullptr, -1, 3);
  }
}

void plain_reader() {
  char buf[16];
  TDS_ITASK_READ(buf, sizeof(buf));
  int16_t w = TDS_CURRENT_TCB()->own_queue;
  TDS_AWAITIOX(&w);
}

void writeread() {
  start_receive();
  int16_t q = -1;
  TDS_TASK_START(server, &q);
  char buf[16] = "ping";
  int32_t n = -1;
  int16_t err = TDS_ITASK_WRITEREAD(q, buf, 4, 3, &n);
  out("reply", std::string(buf, static_cast<size_t>(n)));
  out("count", std::to_string(n));
  out("error", std::to_string(err));
  int16_t q2 = -1;
  TDS_TASK_START(plain_reader, &q2);
  TDS_DELAY(1);
  char b2[8] = "abc";
  n = -1;
  err = TDS_ITASK_WRITEREAD(q2, b2, 3, 8, &n);
  out("plain_count", std::to_string(n));
  out("plain_error", std::to_string(err));
  done();
}

void delayed() {
  int64_t t0 = PLAT_REAL_MONO_US();
  TDS_DELAY(50);
  g_log = std::to_string((PLAT_REAL_MONO_US() - t0) / 1000);
}

void stale() {
  start_receive();
  int32_t d = TDS_TASK_START(delayed);
  TDS_DELAY(1);  // the delayed task's own timer runs now
  // An expiry naming that task with a tag it does not wait for.
  int16_t tag = -1;
  SIGNALTIMEOUT(5, -1, reinterpret_cast<intptr_t>(TDS_TCB(d)), &tag);
  TDS_DELAY(100);
  out("delayed_ms", g_log);
  done();
}

// Delays counted from an instant: one 300 us ago, one 5 ms ago and one in
// the future (the last two count from the call). Each task keeps its
// deadline beside the instant and the call, and when it ended.
struct FROM {
  int64_t since_back = 0;  // the instant, before the call by this much (< 0: after it)
  int64_t call = 0, deadline = 0, ended = 0;
};
FROM g_from[3] = {{300}, {5000}, {-5000000}};
int g_from_next = 0;

void delayed_from() {
  FROM& f = g_from[g_from_next++];
  f.call = PLAT_MONO_US();
  TDS_DELAY_FROM(f.call - f.since_back, 2);
  f.ended = PLAT_MONO_US();
  f.deadline = TDS_CURRENT_TCB()->deadline;
}

void delayfrom() {
  start_receive();
  for (int i = 0; i < 3; ++i) TDS_TASK_START(delayed_from);
  for (int k = 0; k < 3000 && (g_from[0].ended == 0 || g_from[1].ended == 0 || g_from[2].ended == 0); ++k)
    TDS_DELAY(1);
  const char* names[3] = {"recent", "old", "future"};
  for (int i = 0; i < 3; ++i) {
    const FROM& f = g_from[i];
    const int64_t since = f.call - f.since_back;
    out(names[i], f.deadline == since + 20000 ? "from_instant" : f.deadline >= f.call + 20000 ? "from_call" : "other");
    out((std::string(names[i]) + "_on_time").c_str(), f.ended >= f.deadline ? "yes" : "early");
  }
  done();
}

void idle() {}

// A task that burns CPU under a limit of 20 percent: the process is delayed.
void cpulimit() {
  start_receive();
  TDS_DELAY(1);
  LB_OTABLE_CPU_LIMIT(20);
  int64_t t0 = PLAT_REAL_MONO_US(), c0 = MYPROCESSTIME();
  volatile uint64_t x = 0;
  while (PLAT_REAL_MONO_US() - t0 < 1500000) {
    int64_t b = MYPROCESSTIME();
    while (MYPROCESSTIME() - b < 20000) x = x + 1;
    TDS_DELAY(1);  // lets the $RECEIVE task see the process-time signals
  }
  int64_t wall = PLAT_REAL_MONO_US() - t0, cpu = MYPROCESSTIME() - c0;
  int64_t delayed = 0;
  LB_OTABLE_CPU_LIMIT_INFO(nullptr, nullptr, &delayed);
  out("delayed_ms", std::to_string(delayed / 1000));
  out("cpu_percent", std::to_string(cpu * 100 / wall));
  done();
}

void slow_reader() {
  char buf[16];
  for (;;) {
    TDS_ITASK_READ(buf, sizeof buf);
    int16_t w = TDS_CURRENT_TCB()->own_queue;
    TDS_AWAITIOX(&w);
    TDS_DELAY(2);
  }
}

void lock_holder() {
  TDS_RESOURCE_LOCK("DISKS", 5);
  TDS_TASK_SUSPEND();
}

// Queue figures while a slow reader drains three messages, and after a reset;
// a lock found by name with its owner and waiters.
void info() {
  start_receive();
  g_queue = -1;
  TDS_TASK_START(slow_reader, &g_queue, 10);
  TDS_DELAY(1);
  char m[4] = "abc";
  for (int i = 0; i < 3; ++i) {
    int16_t q = g_queue;
    TDS_ITASK_WRITE(&q, m, 3);
  }
  int32_t waiting = -1;
  TDS_INFO_ITASK(g_queue, &waiting);
  out("queued", std::to_string(TDS_ITASK_QUEUED(g_queue)) + " " + std::to_string(waiting) + " " +
                    std::to_string(TDS_ITASK_QUEUED(999)));
  TDS_DELAY(20);
  int32_t delivered = 0, from_queue = 0, periods = 0;
  int64_t busy = 0, period = 0;
  TDS_INFO_ITASK(g_queue, nullptr, nullptr, nullptr, nullptr, &delivered, &from_queue, nullptr, &periods, &busy,
                 &period);
  out("delivered", std::to_string(delivered));
  out("from_queue", std::to_string(from_queue));
  out("busy_periods", std::to_string(periods));
  out("busy_ms", std::to_string(busy / 1000));
  out("busy_within_period", busy > 0 && busy <= period ? "yes" : "no");
  TDS_INFO_ITASK_RESET(g_queue);
  TDS_INFO_ITASK(g_queue, nullptr, nullptr, nullptr, nullptr, &delivered, nullptr, nullptr, &periods, &busy, &period);
  out("after_reset", std::to_string(delivered) + " " + std::to_string(periods) + " " + std::to_string(busy));
  int32_t holder = TDS_TASK_START(lock_holder);
  TDS_DELAY(1);
  TDS_RESOURCE_INFO r{};
  out("find", std::to_string(TDS_RESOURCE_FIND("DISKS", 5, &r)));
  out("owner_is_holder", r.owner == holder ? "yes" : "no");
  out("waiters", std::to_string(r.waiters));
  out("find_other", std::to_string(TDS_RESOURCE_FIND("DISK", 4)));
  done();
}

void activate() {
  int32_t t = TDS_TASK_START(idle);
  TDS_TASK_ACTIVATE(t);  // ready, not suspended
  out("survived", "yes");
  done();
}

void unknown() {
  int16_t f = -1;
  const char* n = PLAT_HOMETERM_NAME();
  FILE_OPEN_(n, static_cast<int16_t>(std::strlen(n)), &f, 0, 0, 1, 0, PLAT_OPEN_NOWAIT);
  TDS_TASK_SUSPEND();
  out("survived", "yes");
  done();
}

void noio() {
  TDS_TASK_SUSPEND();
  out("survived", "yes");
  done();
}

}  // namespace

// A server on the opener table: status pages come from the table ("PAGE"
// and a page request from a data opener: the page while two new tasks are
// ready); each other data request of another opener runs here once and is answered with the count of
// requests run so far.
void sleeper() {
  TDS_TASK_SETNAME("SLEEPER", 7);
  TDS_TASK_SUSPEND("NAPPING", 7);
}

// A server of status pages whose other task burns its CPU in slices of 20
// ms of process time, so that the pages are answered between them.
void burning() {
  TDS_TASK_SETNAME("BURNING", 7);
  volatile uint64_t x = 0;
  for (;;) {
    int64_t b = MYPROCESSTIME();
    while (MYPROCESSTIME() - b < 20000) x = x + 1;
    TDS_DELAY(1);
  }
}

void page_burner() {
  TDS_TASK_SETNAME("SERVER", 6);
  TDS_ITASK_INIT_RECEIVE(2000, 5);
  TDS_TASK_START(burning);
  static char buf[2000];
  for (;;) {
    TDS_ITASK_READ(buf, sizeof buf);
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    TDS_AWAITIOX(&q);
    int16_t tag = TDS_FILE_GETRECEIVEINFO_TAG();
    LB_OTABLE_REPLY(nullptr, 0, nullptr, &tag);
  }
}

void opener_server() {
  TDS_TASK_SETNAME("SERVER", 6);
  TDS_ITASK_INIT_RECEIVE(2000, 5);
  TDS_TASK_START(sleeper);
  static char buf[2000];
  int32_t runs = 0;
  for (;;) {
    TDS_ITASK_READ(buf, sizeof buf);
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    int32_t n = 0;
    TDS_AWAITIOX(&q, nullptr, &n);
    int16_t info[17];
    TDS_FILE_GETRECEIVEINFO(info);
    int16_t tag = info[2];
    if (info[0] == 0) {
      LB_OTABLE_REPLY(nullptr, 0, nullptr, &tag);
      continue;
    }
    if (n == 3 && std::memcmp(buf, "WHO", 3) == 0) {
      int16_t rc = 0;
      int32_t d = 0;
      TDS_INFO_OTABLE(&rc, &d);
      std::string r = "RC " + std::to_string(rc) + " D " + std::to_string(d);
      LB_OTABLE_REPLY(r.data(), static_cast<int16_t>(r.size()), nullptr, &tag);
      continue;
    }
    if (n >= 4 + 68 && std::memcmp(buf, "PAGE", 4) == 0) {
      // A status page built while two new tasks wait on the ready list.
      TDS_TASK_START(idle);
      TDS_TASK_START(idle);
      LB_VADARU_BRANCH(buf + 4, 68, &tag);
      continue;
    }
    std::string r = "RUN " + std::to_string(++runs) + " " + std::string(buf, static_cast<size_t>(std::min(n, 40)));
    LB_OTABLE_REPLY(r.data(), static_cast<int16_t>(r.size()), nullptr, &tag);
  }
}

// A server held by a process pair: the primary makes its backup in the next
// CPU that answers and checkpoints the count of requests run; the backup
// waits in its start-up and, at the takeover, goes on from the checkpointed
// count and makes its own backup. Each data request is answered with
// "RUN <count> <pid>". "END" ends the server with its pair, as a fatal
// error of the server would.
char g_runs[4];

void LB_CHECKPOINT_BACKUP() { CHECKPOINTX(1, g_runs, sizeof g_runs); }

void pair_server() {
  PLAT_CHECKPOINT_AREA(1, g_runs, sizeof g_runs);
  bool primary = LB_OTABLE_NORMAL_STARTUP() != 0;
  TDS_TASK_SETNAME("PAIRSRV", 7);
  TDS_ITASK_INIT_RECEIVE(2000, 5);
  if (primary) LB_OTABLE_BACKUPCPU(-2);
  static char buf[2000];
  for (;;) {
    TDS_ITASK_READ(buf, sizeof buf);
    int16_t q = TDS_CURRENT_TCB()->own_queue;
    int32_t n = 0;
    TDS_AWAITIOX(&q, nullptr, &n);
    int16_t info[17];
    TDS_FILE_GETRECEIVEINFO(info);
    int16_t tag = info[2];
    if (info[0] == 0) {
      LB_OTABLE_REPLY(nullptr, 0, nullptr, &tag);
      continue;
    }
    if (n == 3 && std::memcmp(buf, "END", 3) == 0) LB_LOGMSG(3, "PAIRSRV ENDS", -1, nullptr, 0, LB_OMIT, 2);
    be_put_i32(g_runs, 0, be_get_i32(g_runs, 0) + 1);
    CHECKPOINTX(1, g_runs, sizeof g_runs);
    std::string r = "RUN " + std::to_string(be_get_i32(g_runs, 0)) + " " + std::to_string(getpid());
    LB_OTABLE_REPLY(r.data(), static_cast<int16_t>(r.size()), nullptr, &tag);
  }
}

// Record locks: a task that waits for another task's record lock gives up
// control; the holder runs on, updates the record and unlocks it, and the
// waiter then gets the updated record.
const char* k_lockfile = "$DATA.LOCKS.RECS";

void reclock_holder() {
  int16_t f = -1;
  TDS_FILE_OPEN(k_lockfile, static_cast<int16_t>(std::strlen(k_lockfile)), &f);
  char buf[64];
  int32_t n = 0;
  TDS_KEYPOSITIONX(f, "K001");  // the key alone: the whole key field
  int16_t cc = TDS_READLOCKX(f, buf, sizeof buf, &n);
  g_log += "H1:" + std::to_string(cc) + ":" + std::string(buf, static_cast<size_t>(n)) + ",";
  TDS_DELAY(30);
  g_log += "H2,";
  cc = TDS_WRITEUPDATEUNLOCKX(f, "K001held", 8);
  g_log += "H3:" + std::to_string(cc) + ",";
}

void reclock_waiter() {
  int16_t f = -1;
  TDS_FILE_OPEN_CHECK_NOWAIT(100, k_lockfile, static_cast<int16_t>(std::strlen(k_lockfile)), &f);
  int16_t again = f;
  if (TDS_FILE_OPEN_CHECK_NOWAIT(100, k_lockfile, 0, &again) != 0 || again != f) g_log += "CHECK?,";
  char buf[64];
  int32_t n = 0;
  int16_t generic = 3;
  TDS_KEYPOSITIONX(f, "K001", 0, &generic, 1);  // generic on "K00": K000 first
  int16_t cc = TDS_READX(f, buf, sizeof buf, &n);
  g_log += "R:" + std::to_string(cc) + ":" + std::string(buf, static_cast<size_t>(n)) + ",";
  TDS_KEYPOSITIONX(f, "K001");
  g_log += "W0,";
  cc = TDS_READUPDATELOCKX(f, buf, sizeof buf, &n);
  g_log += "W:" + std::to_string(cc) + ":" + std::string(buf, static_cast<size_t>(n));
}

void locks() {
  start_receive();
  int16_t len = static_cast<int16_t>(std::strlen(k_lockfile));
  if (FILE_CREATE_(k_lockfile, len, 0, 10, 10, 16, 3, 0, 64, 4096, 4, 0) != 0) {
    out("create", "failed");
    done();
  }
  int16_t f = -1;
  FILE_OPEN_(k_lockfile, len, &f);
  for (const char* r : {"K000zero", "K001one", "K002two"}) WRITEX(f, r, static_cast<int32_t>(std::strlen(r)));
  FILE_CLOSE_(f);
  TDS_TASK_START(reclock_holder);
  TDS_DELAY(5);  // the holder takes its lock
  TDS_TASK_START(reclock_waiter);
  TDS_DELAY(80);
  out("locks", g_log);
  done();
}

void TDS_USER_MAIN() {
  std::string s = TDS_MAIN_ARGC > 1 ? TDS_MAIN_ARGV[1] : "";
  // A process created by another one has no arguments: the scenario comes
  // from its environment.
  if (s.empty() && std::getenv("KAVO_TDSTEST_SCENARIO") != nullptr) s = std::getenv("KAVO_TDSTEST_SCENARIO");
  if (s == "server") opener_server();
  if (s == "pageburn") page_burner();
  if (s == "pair") pair_server();
  if (s == "order") order();
  if (s == "instances") instances();
  if (s == "timeout") timeout();
  if (s == "queued") queued();
  if (s == "full") full();
  if (s == "writeread") writeread();
  if (s == "stale") stale();
  if (s == "delayfrom") delayfrom();
  if (s == "activate") activate();
  if (s == "unknown") unknown();
  if (s == "noio") noio();
  if (s == "info") info();
  if (s == "cpulimit") cpulimit();
  if (s == "locks") locks();
  std::fprintf(stderr, "usage: kavo-tdstest order|instances|timeout|queued|full|writeread|stale|delayfrom|activate|unknown|noio|info|locks|server|pair\n");
  std::exit(2);
}
